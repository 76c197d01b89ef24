// The AT bar on the HUD layout: its icons cloned from the template, the arc around the gear's
// pivot, what an icon shows, and the appearing and disappearing states with and without the clip.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "battleflow/atbar/battleflow_at_bar.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_number.h"
#include "ui/panels/ui_plugin.h"
#include "tenvo/battleflow/atbar/battleflow_at_bar_layout.h"
#include "tenvo/support/game_fixture.h"

namespace battleflow_at_bar_layout_test {
namespace {

using tenvo::battle::TurnATBar;

using battleflow_test::kHudLayoutId;

// Checks a bar against a layout loaded from the generated JSON. Each test calls Build first, which
// writes and registers the layout, creates it and constructs the bar on it; the tests then drive
// icons directly or step the UI and the bar by hand. DestroyGameObjects undoes this in reverse,
// and the clip test also calls it ahead of each of its passes.
class AtBarLayoutTest : public game_test::GameFixture {
 protected:
  void Build(bool withClip) {
    WriteLayout("layout/btl_hud.lay", battleflow_test::AtBarLayout(withClip));
    ASSERT_TRUE(ui_->RegisterLayout("layout/btl_hud.lay", kHudLayoutId));
    layout_ = ui_->CreateLayout(kHudLayoutId, 1, true);
    ASSERT_NE(layout_, nullptr);
    bar_ = std::make_unique<TurnATBar>(layout_);
  }
  void DestroyGameObjects() override {
    // The bar goes before the layout it was built on. Nulling both pointers lets this run again,
    // or before the first Build, as the clip test does.
    bar_.reset();
    if (layout_ != nullptr) ui_->ReleaseLayout(layout_);
    layout_ = nullptr;
    ui_->UnregisterLayout(kHudLayoutId);
  }

  vrx::ui::Layout* layout_ = nullptr;
  std::unique_ptr<TurnATBar> bar_;
};

TEST_F(AtBarLayoutTest, EveryIconIsAHiddenCloneOfTheTemplateUnderTheBar) {
  Build(true);
  ASSERT_NE(bar_->atbarItem, nullptr);
  uint32_t clones = 0;
  for (const vrx::ui::Item* child : bar_->atbarItem->children) clones += std::string(child->name.CStr()) == "icon_template" ? 1u : 0u;
  // The template and one clone per icon of the pool.
  EXPECT_EQ(clones, TurnATBar::kMaxIcons + 1);
  for (const TurnATBar::Icon& icon : bar_->pool) {
    ASSERT_NE(icon.root, nullptr);
    EXPECT_TRUE(icon.root->IsHidden());
    EXPECT_NE(icon.delayNumberItem, nullptr);
    EXPECT_NE(icon.arrowAnime, nullptr);
  }
}

TEST_F(AtBarLayoutTest, IconsStandOnTheArcAroundTheGearsPivot) {
  Build(true);
  // Slot 0 is "bar_root"; an angle turns it about the pivot.
  const vmath::Vector3 front = bar_->PointOnArc(0.0f);
  EXPECT_NEAR(front.x, 100.0f, 1e-4f);
  EXPECT_NEAR(front.y, 0.0f, 1e-4f);
  // The pivot is at (0, 50), so slot 0 lies at offset (100, -50) from it; a quarter turn makes
  // that (50, 100), and adding the pivot gives (50, 150).
  const vmath::Vector3 quarter = bar_->PointOnArc(1.5707964f);
  EXPECT_NEAR(quarter.x, 50.0f, 1e-3f);
  EXPECT_NEAR(quarter.y, 150.0f, 1e-3f);

  TurnATBar::Icon* icon = bar_->NewIcon(nullptr);
  ASSERT_NE(icon, nullptr);
  // The number drops the fraction: 37.9 is expected as 37 below, not rounded to 38.
  icon->previewDelay = 37.9f;
  icon->highlight = 1.0f;
  icon->SetSlot(3, true, 0.0f, 0);
  icon->Update(0.0f);
  const vmath::Vector3 at = bar_->PointOnArc(TurnATBar::SlotAngle(3, true));
  EXPECT_NEAR(icon->root->translation.current.x, at.x, 1e-3f);
  EXPECT_NEAR(icon->root->translation.current.y, at.y, 1e-3f);
  EXPECT_FALSE(icon->root->IsHidden());
  EXPECT_FLOAT_EQ(icon->root->depthOffset, 5000.0f);
  EXPECT_FLOAT_EQ(icon->delayItem->alpha.target, 1.0f);
  EXPECT_EQ(icon->delayNumber, 37);
}

TEST_F(AtBarLayoutTest, TheDelayArrowPointsInOnTheLandingTurnAndOutOnTheOneItLeaves) {
  Build(true);
  TurnATBar::Icon* live = bar_->NewIcon(nullptr);
  TurnATBar::Icon* ghost = bar_->NewIcon(nullptr);
  // The flag picks the arrow: false shows the out item with mode 4, true the in item with mode 3.
  live->ShowArrow(false);
  ghost->ShowArrow(true);
  EXPECT_EQ(live->arrowAnime->mode, 4);
  EXPECT_EQ(ghost->arrowAnime->mode, 3);
  EXPECT_TRUE(live->arrowIn->IsHidden());
  EXPECT_FALSE(live->arrowOut->IsHidden());
  EXPECT_FALSE(ghost->arrowIn->IsHidden());
  EXPECT_TRUE(ghost->arrowOut->IsHidden());
  EXPECT_FLOAT_EQ(ghost->delayArrow->alpha.target, 1.0f);
  EXPECT_FLOAT_EQ(ghost->highlight, 1.0f);
  // Hiding also takes back the highlight that came with the arrow.
  ghost->HideArrow();
  EXPECT_FLOAT_EQ(ghost->delayArrow->alpha.target, 0.0f);
  EXPECT_FLOAT_EQ(ghost->highlight, 0.0f);
}

TEST_F(AtBarLayoutTest, TheBarAppearsAndDisappearsWithItsClipOrWithoutIt) {
  for (const bool withClip : {true, false}) {
    DestroyGameObjects();
    // Text from the pass before must not count, since the message is expected in only one of the
    // two.
    capture_.Clear();
    Build(withClip);
    bar_->SetupForBattle();
    // A zero step is enough to enter the state SetupForBattle requested, without moving time.
    bar_->Update(0.0f);
    EXPECT_EQ(bar_->stateMachine.GetCurrentState(), TurnATBar::kStateAppearing);
    bar_->Update(0.1f);
    // With its clip the bar waits for it; without, the layout reports it and the bar goes on.
    EXPECT_EQ(bar_->stateMachine.GetRequestedState(), withClip ? TurnATBar::kStateAppearing : TurnATBar::kStateIdle)
        << withClip;
    // Either output may carry the message; comparing with !withClip also fails the test if it
    // appears although the clip exists.
    EXPECT_EQ(capture_.Debugger().find("UIアニメーションクリップが見つかりません(atbar_in)") != std::string::npos ||
                  capture_.StandardOutput().find("UIアニメーションクリップが見つかりません(atbar_in)") != std::string::npos,
              !withClip);
    // Ten steps of 0.1 make about one second, past the clip's end time of 0.5, with the UI stepped
    // before the bar each time.
    for (int i = 0; i < 10; ++i) {
      ui_->Update(0.1f);
      bar_->Update(0.1f);
    }
    EXPECT_EQ(bar_->stateMachine.GetCurrentState(), TurnATBar::kStateIdle) << withClip;
    bar_->Close();
    for (int i = 0; i < 10; ++i) {
      ui_->Update(0.1f);
      bar_->Update(0.1f);
    }
    EXPECT_EQ(bar_->stateMachine.GetCurrentState(), TurnATBar::kStateHidden) << withClip;
  }
}

}  // namespace
}  // namespace battleflow_at_bar_layout_test
