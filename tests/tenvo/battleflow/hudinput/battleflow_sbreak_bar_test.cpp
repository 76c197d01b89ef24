// The S-break bar over its own small layout and a party of three: the key order of the buttons,
// the fourth button left empty, the dimming of a chara short of CP that buzzes and brightens as
// soon as its CP rises, the face pop the bar waits for before it closes, a release of the S-break
// key closing it without a pick, and the pick going to the front of the turn order.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "battle/manager/battle_hud.h"
#include "battle/manager/battle_manager.h"
#include "battleflow/atbar/battleflow_at_bar.h"
#include "battleflow/chara/battleflow_chara.h"
#include "battleflow/hudinput/battleflow_sbreak_bar.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_manager.h"
#include "tenvo/battleflow/battleflow_turn_fixture.h"
#include "tenvo/support/ui/help_window_fixture.h"
#include "tenvo/support/ui/list_input_fixture.h"
#include "tools/json_binary_writer/json_binary_writer.h"
#include "ui/list/ui_list_input.h"

namespace battleflow_sbreak_bar_test {
namespace {

using help_window_test::Node;
using help_window_test::NullNode;
using tenvo::battle::Chara;
using tenvo::battle::SBreakBar;
using tenvo::battle::SBreakButton;

constexpr float kFrame = 0.025f;
constexpr uint16_t kSCraft = 200;
constexpr const char* kCircleType = "753180592";

std::string SBreakLayout() {
  std::string children;
  for (int i = 0; i < 4; ++i) {
    const std::string plate = NullNode(
        std::to_string(i),
        NullNode("face_root", help_window_test::SpriteNode("face")) + ", " +
            NullNode("name_root", NullNode("name", help_window_test::SpriteNode("icon") + ", " +
                                                       help_window_test::TextNode("text"))) +
            ", " + NullNode("effect") + ", " +
            NullNode("cp_gauge", Node(kCircleType, "100") + ", " + Node(kCircleType, "200") + ", " +
                                     Node(help_window_test::kNumberType, "num")) +
            ", " + NullNode("cond_point"));
    children += (i > 0 ? ", " : "") + plate + ", " + help_window_test::SpriteNode("button_" + std::to_string(i));
  }
  return std::string(R"({"Layout": {"width": 1920, "height": 1080}, "Root": {"flag": 0, "alpha": 1, "children": [)") +
         children + R"(]}, "AnimationClips": []})";
}

class SBreakBarTest : public test::ListInputFixtureOver<battleflow_test::TurnFixture> {
 protected:
  void SetUp() override {
    ListInputFixtureOver::SetUp();
    ui_ = std::make_unique<vrx::ui::Manager>();
    vrx::ui::Manager::SetInstance(ui_.get());
    std::string error;
    ASSERT_TRUE(tools::WriteJSONBinary("layout/btl_sbreak.lay", SBreakLayout(), {}, &error)) << error;
    ASSERT_TRUE(ui_->RegisterLayout("layout/btl_sbreak.lay", SBreakBar::kLayoutId));
    LoadSkills({{kSCraft, 0xFFFF, Chara::kKindSCraft, "", 0, 0, 100}});
    for (uint32_t i = 0; i < 3; ++i) {
      Chara* chara = MakeTurnTaker(i + 1, kParty, 1.0f + static_cast<float>(i));
      chara->sbreakSkill = Row(kSCraft);
      StatusOf(chara).maxCp = 200;
      StatusOf(chara).cp = 200;
      party_[i] = chara;
    }
    bar_.SetupForBattle();
    sbreak_ = std::make_unique<SBreakBar>(&hud_);
    ASSERT_NE(sbreak_->layout, nullptr);
    hud_.sbreakBar = sbreak_.get();
    sbreak_->Arm();
  }
  void TearDown() override {
    hud_.sbreakBar = nullptr;
    sbreak_.reset();
    vrx::ui::Manager::SetInstance(nullptr);
    ui_.reset();
    ListInputFixtureOver::TearDown();
  }
  // One frame as the HUD runs it, with this frame's keys.
  void Frame() {
    if (sbreak_->IsSelecting()) sbreak_->UpdateButtons(kFrame);
    sbreak_->Update(kFrame);
    ui_->Update(kFrame);
  }
  // Holds the S-break key until the buttons take input.
  void OpenBar() {
    Ext(SBreakBar::kOpenAction, tenvo::ui::kKeyHeld);
    for (int i = 0; i < 20 && sbreak_->stateMachine.GetCurrentState() != SBreakBar::kStateSelect; ++i) Frame();
    ASSERT_EQ(sbreak_->stateMachine.GetCurrentState(), SBreakBar::kStateSelect);
  }
  // Presses the extended action for one frame, the S-break key still held.
  void Press(int32_t action) {
    Ext(action, tenvo::ui::kKeyPressed | tenvo::ui::kKeyHeld);
    Frame();
    Ext(action, 0);
  }
  float Brightness(uint32_t button) const { return sbreak_->buttons[button]->plateRoot->color.current.x; }
  // The state the bar runs from the next frame on.
  int32_t BarState() const { return sbreak_->stateMachine.GetRequestedState(); }

  std::unique_ptr<vrx::ui::Manager> ui_;
  std::unique_ptr<SBreakBar> sbreak_;
  Chara* party_[3] = {};
};

TEST_F(SBreakBarTest, TheKeysPickInTheirOrderAndTheBarWaitsForTheFacePop) {
  OpenBar();
  EXPECT_NE(sbreak_->layout->visible, 0);
  for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(sbreak_->buttons[i]->chara, party_[i]) << i;
  // A party of three leaves the fourth button empty, hidden and dimmed; its key only buzzes.
  EXPECT_EQ(sbreak_->buttons[3]->chara, nullptr);
  EXPECT_TRUE(sbreak_->buttons[3]->plateRoot->IsHidden());
  EXPECT_FLOAT_EQ(Brightness(3), SBreakButton::kDimmed);
  Press(SBreakButton::kActions[3]);
  EXPECT_EQ(BarState(), SBreakBar::kStateSelect);

  // Action 47 is the third button's: the chara of party slot 3.
  Press(47);
  EXPECT_EQ(BarState(), SBreakBar::kStateChosen);
  EXPECT_EQ(sbreak_->chosen, party_[2]);
  // The face pops to 2 and back (0.05 s and 0.1 s) before the bar closes over 0.2 s.
  int frames = 0;
  while (BarState() == SBreakBar::kStateChosen && frames < 40) {
    Frame();
    ++frames;
  }
  EXPECT_GE(static_cast<float>(frames) * kFrame, 0.15f - 1e-4f);
  EXPECT_FLOAT_EQ(sbreak_->buttons[2]->faceRoot->scale.current.x, 1.0f);
  EXPECT_EQ(BarState(), SBreakBar::kStateClose);
  Frame();
  EXPECT_FLOAT_EQ(sbreak_->layout->root->alpha.target, 0.0f);

  // The pick goes to the front of the turn order as the chara's S-break turn, once.
  hud_.state = tenvo::battle::Hud::kStateCommandSelect;
  sbreak_->stateMachine.stack[0].current = SBreakBar::kStateChosen;
  EXPECT_TRUE(hud_.ApplySBreakPick());
  EXPECT_EQ(party_[2]->sbreakTurn, 1);
  EXPECT_NE(party_[2]->insertedTurn, 0);
  EXPECT_FALSE(hud_.ApplySBreakPick());
}

TEST_F(SBreakBarTest, ACharaShortOfCpIsDimmedBuzzesAndBrightensWhenItsCpRises) {
  StatusOf(party_[1]).cp = 50;
  OpenBar();
  Frame();
  EXPECT_FLOAT_EQ(Brightness(1), SBreakButton::kDimmed);
  EXPECT_FLOAT_EQ(Brightness(0), 1.0f);
  // Action 48 is the second button's: refused.
  Press(48);
  EXPECT_EQ(BarState(), SBreakBar::kStateSelect);
  EXPECT_EQ(sbreak_->chosen, nullptr);
  StatusOf(party_[1]).cp = 150;
  Frame();
  EXPECT_FLOAT_EQ(Brightness(1), 1.0f);
  Press(48);
  EXPECT_EQ(sbreak_->chosen, party_[1]);
}

// A chara marked with no S-break reads as unavailable however full its CP; an excluded one gets no
// button.
TEST_F(SBreakBarTest, TheNoSBreakMarkReadsUnavailableAndTheExclusionLeavesTheButtonEmpty) {
  party_[0]->noSBreak = 1;
  party_[2]->sbreakExcluded = 1;
  OpenBar();
  Frame();
  EXPECT_EQ(sbreak_->buttons[0]->sbreakState, SBreakButton::kUnavailable);
  EXPECT_FLOAT_EQ(Brightness(0), SBreakButton::kDimmed);
  EXPECT_EQ(sbreak_->buttons[1]->sbreakState, SBreakButton::kReady);
  EXPECT_EQ(sbreak_->buttons[2]->chara, nullptr);
  Press(SBreakButton::kActions[0]);
  EXPECT_EQ(sbreak_->chosen, nullptr);
  party_[0]->noSBreak = 0;
  Frame();
  EXPECT_EQ(sbreak_->buttons[0]->sbreakState, SBreakButton::kReady);
}

TEST_F(SBreakBarTest, ReleasingTheKeyBeforeAPressClosesWithoutAPick) {
  OpenBar();
  Ext(SBreakBar::kOpenAction, 0);
  Frame();
  EXPECT_EQ(BarState(), SBreakBar::kStateClose);
  Frame();
  EXPECT_FLOAT_EQ(sbreak_->layout->root->alpha.target, 0.0f);
  EXPECT_FLOAT_EQ(sbreak_->layout->root->alpha.duration, SBreakBar::kCloseFade);
  for (int i = 0; i < 12; ++i) Frame();
  EXPECT_EQ(BarState(), SBreakBar::kStateWait);
  EXPECT_EQ(sbreak_->layout->visible, 0);
  EXPECT_EQ(sbreak_->chosen, nullptr);
  EXPECT_FALSE(hud_.ApplySBreakPick());
}

}  // namespace
}  // namespace battleflow_sbreak_bar_test
