// The option screen's frame: its clips by where it was opened from, the wait for its layout, the
// list running until the player leaves it, Close in each phase, and the graphics re-creation from
// the render-quality snapshot; and the system page that makes it by id.
#include "campmenu/option/campmenu_option_menu.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "campmenu/hub/campmenu_system_menu.h"
#include "campmenu/option/campmenu_option_link.h"
#include "campmenu/option/campmenu_option_list.h"
#include "support/output_capture.h"
#include "core/ui/ui_layout.h"
#include "graphics/manager/graphics_render_quality.h"
#include "tenvo/support/game_fixture.h"
#include "tenvo/support/sample_content.h"

namespace campmenu_option_menu_test {
namespace {

using tenvo::campmenu::OptionMenu;

// Steps an option menu frame by frame over a sample layout, with a stubbed save call and a
// render-quality pair that the fixture owns. Make builds the menu, LoadRequest and Open start it,
// and Frame or RunUntil carries it through its states until the checks read the menu, the save
// counter, or the field's pending graphics options. The link has to be installed before a menu is
// made and is taken away after the menu is gone.
constexpr float kDt = 1.0f / 30.0f;

int gSaves = 0;
bool SaveSettingsStub() {
  ++gSaves;
  return true;
}

class OptionMenuTest : public game_test::GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    std::string error;
    ASSERT_TRUE(tenvo_test::WriteSampleLayout("option_menu", &error)) << error;
    tenvo::campmenu::OptionLink link;
    link.renderQuality = quality_;
    link.saveSettings = &SaveSettingsStub;
    link.displayChanged = [] { return false; };
    tenvo::campmenu::InstallOptionLink(&link);
    gSaves = 0;
  }
  void DestroyGameObjects() override {
    menu_.reset();
    tenvo::campmenu::InstallOptionLink(nullptr);
  }

  // The new menu is constructed before the old one is destroyed, and references from an earlier
  // Make dangle afterwards.
  OptionMenu& Make(int32_t fromTitle) {
    menu_ = std::make_unique<OptionMenu>(fromTitle);
    return *menu_;
  }
  void Frame() {
    menu_->Update(kDt);
    ui_->Update(kDt);
  }
  // Frames until the menu is in `state` (at most 60).
  bool RunUntil(int32_t state) {
    // The state is tested before each frame, so a menu already there costs none; 60 frames of 1/30
    // s allow two seconds for a clip to end.
    for (int i = 0; i < 60 && menu_->stateMachine.GetCurrentState() != state; ++i) Frame();
    return menu_->stateMachine.GetCurrentState() == state;
  }

  tenvo::graphics::RenderQuality quality_[2];
  std::unique_ptr<OptionMenu> menu_;
};

TEST_F(OptionMenuTest, FromTheTitleItPlaysInAndOutAndFromTheCampCoverInAndCoverOut) {
  struct Case {
    int32_t fromTitle;
    const char* intro;
    const char* outro;
  };
  for (const Case& c : {Case{1, "in", "out"}, Case{0, "cover_in", "cover_out"}}) {
    OptionMenu& menu = Make(c.fromTitle);
    EXPECT_FALSE(menu.IsFinished());
    menu.LoadRequest();
    menu.Open();
    Frame();
    ASSERT_NE(menu.GetLayout(), nullptr);
    EXPECT_STREQ(menu.GetIntroClip(), c.intro);
    // The first frame brings the layout and requests the opening state; the request becomes
    // current one frame later.
    Frame();
    EXPECT_EQ(menu.stateMachine.GetCurrentState(), OptionMenu::kStateOpening);
    EXPECT_TRUE(menu.GetLayout()->IsAnimationClipPlaying(c.intro));
    EXPECT_EQ(menu.GetList()->isTitle, c.fromTitle != 0);
    ASSERT_TRUE(RunUntil(OptionMenu::kStateRunning));
    EXPECT_FALSE(menu.IsFinished());

    menu.GetList()->Cancel();
    Frame();
    Frame();
    EXPECT_EQ(gSaves, 1);
    EXPECT_TRUE(save_.systemDataDirty);
    Frame();
    EXPECT_EQ(menu.stateMachine.GetCurrentState(), OptionMenu::kStateClosing);
    EXPECT_TRUE(menu.GetLayout()->IsAnimationClipPlaying(c.outro));
    EXPECT_FALSE(menu.IsFinished());
    ASSERT_TRUE(RunUntil(OptionMenu::kStateFinished));
    EXPECT_TRUE(menu.IsFinished());
    // Both turns of the loop share the counter and the dirty flag, so without this reset the
    // second turn would count two saves.
    gSaves = 0;
    save_.systemDataDirty = false;
  }
}

TEST_F(OptionMenuTest, OpenBeforeTheLoadWaitsInStateOneWithoutALayout) {
  OptionMenu& menu = Make(0);
  menu.Open();
  for (int i = 0; i < 3; ++i) Frame();
  EXPECT_EQ(menu.stateMachine.GetCurrentState(), OptionMenu::kStateOpen);
  EXPECT_EQ(menu.GetLayout(), nullptr);
  menu.LoadRequest();
  Frame();
  EXPECT_NE(menu.GetLayout(), nullptr);
  EXPECT_EQ(menu.stateMachine.GetRequestedState(), OptionMenu::kStateOpening);
}

TEST_F(OptionMenuTest, OnlyAChangedRenderQualityIsHandedToTheFieldOnce) {
  for (bool change : {false, true}) {
    field_.graphicsOptionsPending = false;
    OptionMenu& menu = Make(0);
    menu.LoadRequest();
    menu.Open();
    ASSERT_TRUE(RunUntil(OptionMenu::kStateRunning));
    // Changed once the list is running, so the live quality differs from the snapshot the menu
    // compares with on leaving.
    if (change) quality_[0].renderingScale += 0.25f;
    menu.GetList()->Cancel();
    ASSERT_TRUE(RunUntil(OptionMenu::kStateFinished));
    EXPECT_EQ(field_.graphicsOptionsPending, change);
    if (change) {
      // The pair arrives swapped: entry 0, raised by 0.25, lands in pending entry 1, and entry 1
      // in pending entry 0.
      EXPECT_EQ(field_.pendingQuality[1].renderingScale, quality_[0].renderingScale);
      EXPECT_EQ(field_.pendingQuality[0].renderingScale, quality_[1].renderingScale);
      // Clears the flag as if the request had been taken; another frame in the finished state must
      // not raise it again.
      field_.graphicsOptionsPending = false;
      Frame();
      EXPECT_FALSE(field_.graphicsOptionsPending);
    }
  }
}

TEST_F(OptionMenuTest, CloseBeforeTheScreenIsUpFinishesWithoutAClipOrARecreation) {
  test::OutputCapture capture;
  OptionMenu& menu = Make(1);
  menu.LoadRequest();
  menu.Close();
  Frame();
  EXPECT_TRUE(menu.IsFinished());
  EXPECT_FALSE(field_.graphicsOptionsPending);
  // No clip message in the debugger output shows that closing early did not even try to play an
  // outro.
  EXPECT_EQ(capture.Debugger().find("UIアニメーションクリップ"), std::string::npos);

  // Close while the list runs: the list commits before the outro.
  OptionMenu& running = Make(0);
  running.LoadRequest();
  running.Open();
  ASSERT_TRUE(RunUntil(OptionMenu::kStateRunning));
  running.Close();
  // Checked before any frame runs: Close commits at once. A count of one also shows that the first
  // menu's early Close saved nothing.
  EXPECT_EQ(gSaves, 1);
  EXPECT_TRUE(save_.systemDataDirty);
  Frame();
  EXPECT_EQ(running.stateMachine.GetCurrentState(), OptionMenu::kStateClosing);
}

TEST_F(OptionMenuTest, TheSystemPageMakesTheOptionScreenById) {
  tenvo::campmenu::SystemMenu system(nullptr);
  // NewMenu returns a raw pointer that the caller owns, hence the unique_ptr.
  std::unique_ptr<tenvo::menu::MenuBase> child(system.NewMenu(OptionMenu::kMenuId));
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(child->GetMenuId(), OptionMenu::kMenuId);
  // Zero means opened from the camp, which selects the cover clips.
  EXPECT_EQ(static_cast<OptionMenu*>(child.get())->GetOpenedFromTitle(), 0);
  EXPECT_EQ(system.NewMenu(3), nullptr);
}

}  // namespace
}  // namespace campmenu_option_menu_test
