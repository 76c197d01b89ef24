// The action-name window on a small "skill_name": what a show names and on which plate, the plate's
// times from show to hidden stepped with a fixed frame, the other side's plate widening without a
// reset, a show restarting a running plate, and the presentation skip's end closing a showing
// plate at once.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "battle/manager/battle_manager.h"
#include "battleflow/turn/battleflow_presentation.h"
#include "battleflow/turn/battleflow_skip_stage.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_manager.h"
#include "core/ui/ui_text.h"
#include "core/ui/ui_window.h"
#include "datatable/chara/datatable_skill.h"
#include "tenvo/support/game_fixture.h"
#include "tenvo/support/ui/help_window_fixture.h"

namespace battleflow_presentation_test {
namespace {

using help_window_test::Node;
using help_window_test::NullNode;
using tenvo::battle::ActionNameWindow;

constexpr const char* kWindowType = "1941373716";
// An exact binary fraction, so that the times add up without rounding.
constexpr float kFrame = 0.125f;

class ActionNameWindowTest : public game_test::GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    const std::string plate = R"("window_type": 1, "width": 500, "height": 64)";
    WriteLayout("layout/btl_hud.lay",
                std::string(R"({"Layout": {"width": 1920, "height": 1080}, "Root": {"flag": 0, "alpha": 1, "children": [)") +
                    NullNode("skill_name", Node(kWindowType, "party_window", plate) + ", " +
                                               Node(kWindowType, "enemy_window", plate) + ", " +
                                               help_window_test::TextNode("text")) +
                    R"(]}, "AnimationClips": []})");
    ASSERT_TRUE(ui_->RegisterLayout("layout/btl_hud.lay", 14));
    layout_ = ui_->CreateLayout(14, 1, true);
    ASSERT_NE(layout_, nullptr);
    window_ = std::make_unique<ActionNameWindow>(layout_->root->Find("skill_name", vrx::ui::kFindWholeTree, false));
    ASSERT_NE(window_->partyWindow, nullptr);
    ASSERT_NE(window_->enemyWindow, nullptr);
    ASSERT_NE(window_->textItem, nullptr);
  }
  void DestroyGameObjects() override {
    battles_.actionNameWindow = nullptr;
    window_.reset();
  }
  void Frame() {
    window_->Update(kFrame);
    ui_->Update(kFrame);
  }
  // Frames from now until the plate is hidden again (at most 100).
  int FramesUntilHidden() {
    int frames = 0;
    while (!window_->IsClosed() && frames < 100) {
      Frame();
      ++frames;
    }
    return frames;
  }
  int32_t State() const { return window_->stateMachine.GetCurrentState(); }
  bool RootShown() const { return !window_->root->IsHidden(); }

  vrx::ui::Layout* layout_ = nullptr;
  std::unique_ptr<ActionNameWindow> window_;
};

tenvo::datatable::SkillParam Skill(const char* name, uint32_t letters) {
  tenvo::datatable::SkillParam skill{};
  skill.name = name;
  skill.letters = letters;
  return skill;
}

TEST_F(ActionNameWindowTest, ANameShowsOnTheSidesPlateAndAnUnnamedSkillOnlyWithItsText) {
  // Nothing to name: nothing shows.
  window_->Show(nullptr, true, nullptr, 0.0f, 0.0f);
  EXPECT_EQ(window_->showCount, 0u);
  EXPECT_TRUE(window_->IsClosed());
  const tenvo::datatable::SkillParam unnamed = Skill("Slash", ActionNameWindow::kUnnamedSkill);
  const tenvo::datatable::SkillParam empty = Skill("", 0);
  window_->Show(&unnamed, true, nullptr, 0.0f, 0.0f);
  window_->Show(&empty, true, nullptr, 0.0f, 0.0f);
  EXPECT_EQ(window_->showCount, 0u);

  // A text alone shows on the enemies' plate for an enemy.
  window_->Show(nullptr, false, "Guard", 0.0f, 0.0f);
  EXPECT_STREQ(window_->textItem->GetText(), "Guard");
  EXPECT_TRUE(RootShown());
  EXPECT_FLOAT_EQ(window_->root->alpha.current, 0.0f);
  EXPECT_TRUE(window_->partyWindow->IsHidden());
  EXPECT_FALSE(window_->enemyWindow->IsHidden());
  // The unnamed skill shows its name when the caller passes it; a named one by itself.
  window_->Show(&unnamed, true, "Slash", 0.0f, 0.0f);
  EXPECT_STREQ(window_->textItem->GetText(), "Slash");
  EXPECT_FALSE(window_->partyWindow->IsHidden());
  EXPECT_TRUE(window_->enemyWindow->IsHidden());
  const tenvo::datatable::SkillParam named = Skill("Arc Slash", 0);
  window_->Show(&named, true, nullptr, 0.0f, 0.0f);
  EXPECT_STREQ(window_->textItem->GetText(), "Arc Slash");
  EXPECT_EQ(window_->showCount, 3u);
}

TEST_F(ActionNameWindowTest, FromShowToHiddenTakesTheOpeningTheDisplayTimeAndTheClosing) {
  struct Case {
    float given;
    float shown;
    float delay;
  };
  // Per case: 0.25 s of opening frames, the display time and the frame after it and the frame that
  // finds it past, 0.375 s of closing frames (the fade runs on the UI's step) and one frame for the
  // hidden state; a delay adds its frames and one for its state.
  for (const Case& c : {Case{0.0f, 2.0f, 0.0f}, Case{-1.0f, 2.0f, 0.0f}, Case{0.5f, 0.5f, 0.0f},
                        Case{0.5f, 0.5f, 0.25f}}) {
    window_->Show(nullptr, true, "Guard", c.delay, c.given);
    EXPECT_FLOAT_EQ(window_->duration, c.shown);
    const int expected = 2 + static_cast<int>(c.shown / kFrame) + 2 + 3 + 1 +
                         (c.delay > 0.0f ? static_cast<int>(c.delay / kFrame) + 1 : 0);
    EXPECT_EQ(FramesUntilHidden(), expected) << c.given << " " << c.delay;
    EXPECT_FALSE(RootShown());
  }
}

TEST_F(ActionNameWindowTest, TheHiddenPlateWidensWithTheShownOneAndKeepsItsWidth) {
  window_->Show(nullptr, true, "Guard", 0.0f, 0.0f);
  EXPECT_FLOAT_EQ(window_->partyWindow->width, ActionNameWindow::kClosedWidth);
  Frame();
  Frame();
  EXPECT_EQ(State(), ActionNameWindow::kStateOpen);
  EXPECT_FLOAT_EQ(window_->partyWindow->width, ActionNameWindow::kOpenWidth);
  EXPECT_FLOAT_EQ(window_->enemyWindow->width, ActionNameWindow::kOpenWidth);
  EXPECT_FLOAT_EQ(window_->root->alpha.target, 1.0f);
  // The enemy's show resets its own plate only; a show while showing starts over.
  Frame();
  EXPECT_EQ(State(), ActionNameWindow::kStateShowing);
  window_->Show(nullptr, false, "Counter", 0.0f, 0.0f);
  EXPECT_FLOAT_EQ(window_->enemyWindow->width, ActionNameWindow::kClosedWidth);
  EXPECT_FLOAT_EQ(window_->partyWindow->width, ActionNameWindow::kOpenWidth);
  Frame();
  EXPECT_EQ(State(), ActionNameWindow::kStateOpen);
}

TEST_F(ActionNameWindowTest, TheSkipsEndClosesAnOpeningOrShowingPlateAtOnce) {
  battles_.actionNameWindow = window_.get();
  tenvo::battle::FieldSkipStage stage;
  // Waiting out a delay, the plate is left alone.
  window_->Show(nullptr, true, "Guard", 1.0f, 0.0f);
  Frame();
  stage.OnSkipEnded();
  Frame();
  EXPECT_EQ(State(), ActionNameWindow::kStateDelay);
  // Showing: it closes over 0.2 s from the next frame.
  window_->Show(nullptr, true, "Guard", 0.0f, 0.0f);
  for (int i = 0; i < 3; ++i) Frame();
  ASSERT_EQ(State(), ActionNameWindow::kStateShowing);
  stage.OnSkipEnded();
  Frame();
  EXPECT_EQ(State(), ActionNameWindow::kStateClose);
  EXPECT_FLOAT_EQ(window_->root->alpha.target, 0.0f);
  EXPECT_FLOAT_EQ(window_->root->alpha.duration, ActionNameWindow::kCloseTime);
  // About to open (shown this frame): it goes straight to closing.
  window_->Show(nullptr, true, "Guard", 0.0f, 0.0f);
  stage.OnSkipEnded();
  Frame();
  EXPECT_EQ(State(), ActionNameWindow::kStateClose);
}

}  // namespace
}  // namespace battleflow_presentation_test
