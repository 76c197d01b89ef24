// The battle HUD's assembly and modes on a small HUD layout: the widgets built on their items in
// order (the plate and skill-list copies, the ring on the item list's copy, the gauges on the
// record's values), a layout without items that leaves them out with one message each, the field
// column hidden until state 0's entry, the turn battle's opening that waits for "cmd_gear_in" and
// its closing through state 21, the HUD hidden under scenario flag 10 with a fade that waits, the
// reset to the field mode, the notice sign faded by a switch, and the UI frame stepping the AT bar
// and the panels once.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "battle/manager/battle_hud.h"
#include "battle/manager/battle_hud_slot.h"
#include "battle/manager/battle_manager.h"
#include "battleflow/atbar/battleflow_at_bar.h"
#include "battleflow/brave/battleflow_brave_attack.h"
#include "battleflow/hud/battleflow_hud_charge.h"
#include "battleflow/hud/battleflow_hud_command.h"
#include "battleflow/hud/battleflow_hud_overdrive.h"
#include "battleflow/hud/battleflow_hud_panels.h"
#include "battleflow/hud/battleflow_hud_plates.h"
#include "battleflow/hud/battleflow_hud_skill_list.h"
#include "battleflow/hud/battleflow_hud_turn.h"
#include "battleflow/hud/battleflow_item_menu.h"
#include "battleflow/hudinput/battleflow_enemy_info_panel.h"
#include "battleflow/hudinput/battleflow_hud_sub_info.h"
#include "battleflow/hudinput/battleflow_sbreak_bar.h"
#include "battleflow/turn/battleflow_presentation.h"
#include "chara/actor/chara_actor.h"
#include "core/ui/ui_animationclip.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_layout.h"
#include "core/math/vrx_tween.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "support/output_capture.h"
#include "tenvo/support/game_fixture.h"
#include "tenvo/support/sample_content.h"

namespace battleflow_hud_test {
namespace {

using tenvo::battle::Hud;

constexpr int32_t kHudLayoutId = 14;
constexpr int32_t kConditionIconLayoutId = 25;
constexpr float kFrame = 0.05f;
constexpr const char* kNumberType = "1858332061";

std::string Node(const char* type, const std::string& name, const std::string& children = "") {
  std::string node = std::string(R"({"type": )") + type + R"(, "name": ")" + name + R"(", "flag": 654, "alpha": 1)";
  if (!children.empty()) node += R"(, "children": [)" + children + "]";
  return node + "}";
}

std::string Null(const std::string& name, const std::string& children = "") {
  return Node(game_test::kNullType, name, children);
}

// Every item the HUD finds itself, with the little its widgets need to come up; the skill list's
// and the ring's own items are left out (their widgets take them as missing).
std::string HudLayout() {
  const std::string field = Null("field", Null("quest_list", Null("main", Node(game_test::kTextType, "text"))));
  const std::string plates = Null("party_list", Null("status_plates", Null("0")));
  const std::string menu =
      Null("pivot_menu", Null("menu", Null("items")) + ", " +
                             Null("damage_bonus", Null("base") + ", " + Node(kNumberType, "num")));
  const std::string command = Null("command", Null("pivot_main", Null("weak") + ", " + Null("button_b", Null("hold") + ", " + Null("gauge_root", Null("gauge")))) + ", " + Null("pivot_sub") + ", " + menu);
  const std::string root = field + ", " + Node(game_test::kSpriteType, "pinch") + ", " + Null("item_menu", Null("items")) + ", " + plates + ", " +
                           Null("accompany_0") + ", " + command + ", " + Null("brave_gauge") + ", " +
                           Null("charge_gauge", Null("slide")) + ", " + Null("charge_gauge_attach");
  return R"({"Layout": {"width": 1920, "height": 1080}, "Root": {"name": "root", "flag": 0, "alpha": 1, "children": [)" +
         root + R"(]}, "AnimationClips": [{"name": "cmd_in", "end_time": 0.3}, {"name": "cmd_out", "end_time": 0.2},
            {"name": "cmd_gear_in", "end_time": 0.2}, {"name": "atbar_in", "end_time": 0.5},
            {"name": "fbtl_to_cbtl", "end_time": 0.3}, {"name": "cbtl_to_fbtl", "end_time": 0.3}]})";
}

const std::string kEmptyLayout =
    R"({"Layout": {"width": 1920, "height": 1080}, "Root": {"name": "root", "flag": 0, "alpha": 1}})";

class HudAssemblyTest : public game_test::GameFixture {
 protected:
  void Build(const std::string& json) {
    if (!json.empty()) WriteLayout("layout/btl_hud.lay", json);
    ASSERT_TRUE(ui_->RegisterLayout("layout/btl_hud.lay", kHudLayoutId));
    battles_.hud = &hud_;
    tenvo::battle::MakeHudTurnWidgets(battles_);
    ASSERT_NE(hud_.layout, nullptr);
  }
  void DestroyGameObjects() override {
    tenvo::battle::ReleaseHudTurnWidgets(battles_);
    battles_.hud = nullptr;
  }
  void Frame(float dt = kFrame) {
    hud_.Update(dt);
    ui_->Update(dt);
  }
  vrx::ui::Item* Item(const char* name) const { return hud_.layout->root->Find(name, vrx::ui::kFindWholeTree, false); }
  const vrx::ui::AnimationClipPlayer* Clip(const char* name) const {
    for (const vrx::ui::AnimationClipPlayer& player : hud_.layout->players) {
      if (std::strcmp(player.clip->name.CStr(), name) == 0) return &player;
    }
    return nullptr;
  }
  static std::vector<std::string> Names(const vrx::ui::Item* parent) {
    std::vector<std::string> names;
    for (const vrx::ui::Item* child : parent->children) names.emplace_back(child->name.CStr());
    return names;
  }
  // Lets the turn battle's opening play out; the frames it took.
  int OpenTurnBattle() {
    hud_.BeginTurnBattle();
    int frames = 0;
    while (hud_.state != Hud::kStateIdle && frames < 40) {
      Frame();
      ++frames;
    }
    return frames;
  }

  Hud hud_;
};

TEST_F(HudAssemblyTest, TheWidgetsAreBuiltOnTheirItemsAndTheCopiesInOrder) {
  test::OutputCapture capture;
  Build(HudLayout());
  // The party plates: "0" copied as "1" to "3" beside it, "accompany_0" as "accompany_1".
  ASSERT_NE(hud_.plates, nullptr);
  EXPECT_EQ(Names(Item("status_plates")), (std::vector<std::string>{"0", "1", "2", "3"}));
  EXPECT_NE(Item("accompany_1"), nullptr);
  EXPECT_EQ(hud_.statusPlatesItem, Item("status_plates"));
  // The skill lists: crafts on "pivot_menu", arts on the copy before it, the item on the copy
  // before that; the ring takes the item list's copy and is given to each list.
  vrx::ui::Item* command = Item("command");
  const std::vector<std::string> children = Names(command);
  ASSERT_EQ(children.size(), 5u);
  EXPECT_EQ(children[2], "pivot_menu");
  EXPECT_EQ(children[3], "pivot_menu");
  EXPECT_EQ(children[4], "pivot_menu");
  ASSERT_NE(hud_.ring, nullptr);
  for (uint32_t i = 0; i < Hud::kSkillListCount; ++i) {
    ASSERT_NE(hud_.skillLists[i], nullptr);
    EXPECT_EQ(hud_.skillLists[i]->listRoot, command->children[4 - i]) << i;
    EXPECT_EQ(hud_.skillLists[i]->mode, static_cast<int32_t>(i));
    EXPECT_EQ(hud_.skillLists[i]->ring, hud_.ring);
  }
  EXPECT_EQ(hud_.ring->command, command);
  EXPECT_EQ(hud_.ring->itemList, command->children[2]);
  // The damage bonus is the original list's; the copies carry their own.
  EXPECT_EQ(hud_.damageBonus.root->parent, command->children[4]);
  EXPECT_NE(hud_.damageBonus.base, nullptr);
  EXPECT_NE(hud_.damageBonus.num, nullptr);
  EXPECT_EQ(hud_.weakItem, Item("weak"));
  ASSERT_NE(hud_.overdriveButton, nullptr);
  EXPECT_EQ(hud_.overdriveButton->gaugeRoot, Item("gauge_root"));
  EXPECT_EQ(hud_.pinchItem, Item("pinch"));
  ASSERT_NE(hud_.itemMenu, nullptr);
  EXPECT_EQ(hud_.itemMenu->list.root, Item("item_menu"));
  // The gauges: the brave gauge shows the record's points, the charge gauge is up.
  ASSERT_NE(hud_.braveGaugeWidget, nullptr);
  EXPECT_EQ(hud_.braveGaugeWidget->root, Item("brave_gauge"));
  EXPECT_EQ(hud_.braveGaugeWidget->effectBase, 100);
  hud_.AddBravePoints(230);
  EXPECT_EQ(hud_.braveGaugeWidget->GetPoints(), 230);
  ASSERT_NE(hud_.chargeGaugeWidget, nullptr);
  EXPECT_EQ(hud_.chargeGaugeWidget->gauge, Item("charge_gauge"));
  EXPECT_NE(hud_.atBar, nullptr);
  EXPECT_EQ(battles_.atBar, hud_.atBar);
  ASSERT_NE(hud_.panels, nullptr);
  // The four clips stand at their first pose.
  for (const char* name : {"cmd_in", "cmd_gear_in", "atbar_in", "fbtl_to_cbtl"}) {
    const vrx::ui::AnimationClipPlayer* clip = Clip(name);
    ASSERT_NE(clip, nullptr) << name;
    EXPECT_EQ(static_cast<uint32_t>(clip->flags), vrx::ui::kClipPlayingClamped) << name;
    EXPECT_FLOAT_EQ(clip->time, 0.0f) << name;
  }
  // Nothing the HUD finds itself was missing.
  EXPECT_EQ(capture.StandardOutput().find("バトルHUDのアイテムが見つかりません"), std::string::npos);

  // A fresh HUD shows no field column until state 0 runs, which fades it in.
  EXPECT_TRUE(hud_.fieldItem->IsHidden());
  EXPECT_EQ(hud_.state, -1);
  Frame();
  EXPECT_EQ(hud_.state, Hud::kStateFieldIdle);
  EXPECT_FALSE(hud_.fieldItem->IsHidden());
  EXPECT_FLOAT_EQ(hud_.fieldItem->alpha.target, 1.0f);
  EXPECT_FLOAT_EQ(hud_.fieldItem->alpha.duration, 0.2f);

  // Each widget goes once with the layout.
  tenvo::battle::ReleaseHudTurnWidgets(battles_);
  EXPECT_EQ(hud_.layout, nullptr);
  EXPECT_EQ(hud_.ring, nullptr);
  EXPECT_EQ(hud_.plates, nullptr);
  EXPECT_EQ(hud_.braveGaugeWidget, nullptr);
  EXPECT_EQ(hud_.chargeGaugeWidget, nullptr);
  for (const tenvo::battle::SkillSelectCommand* list : hud_.skillLists) EXPECT_EQ(list, nullptr);
  EXPECT_EQ(battles_.atBar, nullptr);
  tenvo::battle::ReleaseHudTurnWidgets(battles_);
}

TEST_F(HudAssemblyTest, TheSampleLayoutGivesEveryBuiltWidgetItsItemsAndPlaysBothModes) {
  std::string error;
  ASSERT_TRUE(tenvo_test::WriteSampleLayout("btl_hud", &error)) << error;
  // The plates' condition rows copy the resident condition icon layout.
  ASSERT_TRUE(tenvo_test::WriteSampleLayout("btl_condition_icon", &error)) << error;
  ASSERT_TRUE(ui_->RegisterLayout("layout/btl_condition_icon.lay", kConditionIconLayoutId));
  // The field monsters' HP gauges take the resident HP gauge layout.
  ASSERT_TRUE(tenvo_test::UseSampleLayout(*ui_, "btl_hp_gauge", tenvo::battle::HPGauge::kLayoutId, &error)) << error;
  // The S-break bar takes its own resident layout.
  ASSERT_TRUE(tenvo_test::UseSampleLayout(*ui_, "btl_sbreak", tenvo::battle::SBreakBar::kLayoutId, &error)) << error;
  test::OutputCapture capture;
  Build("");
  EXPECT_EQ(hud_.hpGaugeCount, tenvo::battle::Hud::kHpGaugeCount);
  for (const auto* widget :
       {static_cast<const void*>(hud_.plates), static_cast<const void*>(hud_.ring),
        static_cast<const void*>(hud_.braveGaugeWidget), static_cast<const void*>(hud_.chargeGaugeWidget),
        static_cast<const void*>(hud_.skillLists[0]), static_cast<const void*>(hud_.skillLists[1]),
        static_cast<const void*>(hud_.skillLists[2]), static_cast<const void*>(hud_.panels),
        static_cast<const void*>(hud_.fieldItem), static_cast<const void*>(hud_.weakItem),
        static_cast<const void*>(hud_.pinchItem), static_cast<const void*>(hud_.damageBonus.num)}) {
    EXPECT_NE(widget, nullptr);
  }
  for (int i = 0; i < 3; ++i) Frame();
  EXPECT_GT(OpenTurnBattle(), 3);
  hud_.EndTurnBattle(0);
  for (int i = 0; i < 2; ++i) Frame();
  EXPECT_EQ(hud_.state, Hud::kStateFieldIdle);
  EXPECT_EQ(capture.StandardOutput(), "");
  // The command input's widgets stand on the root's own items; the battle names through the HUD's
  // window.
  ASSERT_NE(hud_.actionName, nullptr);
  EXPECT_EQ(battles_.actionNameWindow, hud_.actionName);
  EXPECT_EQ(hud_.actionName->root, hud_.layout->root->Find("skill_name", 1, false));
  EXPECT_NE(hud_.actionName->textItem, nullptr);
  ASSERT_NE(hud_.subInfo, nullptr);
  EXPECT_EQ(hud_.subInfo->panel, hud_.layout->root->Find("sub_info", 1, false));
  ASSERT_NE(hud_.enemyInfoPanel, nullptr);
  EXPECT_NE(hud_.enemyInfoPanel->weakIcons[6], nullptr);
  ASSERT_NE(hud_.sbreakBar, nullptr);
  EXPECT_NE(hud_.sbreakBar->buttons[3]->cpGauge.number, nullptr);
}

TEST_F(HudAssemblyTest, ALayoutWithoutTheItemsLeavesTheirWidgetsOutWithOneMessageEach) {
  test::OutputCapture capture;
  Build(kEmptyLayout);
  for (const auto* widget : {static_cast<const void*>(hud_.plates), static_cast<const void*>(hud_.ring),
                             static_cast<const void*>(hud_.braveGaugeWidget),
                             static_cast<const void*>(hud_.chargeGaugeWidget), static_cast<const void*>(hud_.skillLists[0]),
                             static_cast<const void*>(hud_.fieldItem), static_cast<const void*>(hud_.pinchItem)}) {
    EXPECT_EQ(widget, nullptr);
  }
  EXPECT_NE(hud_.atBar, nullptr);
  const std::string built = capture.StandardOutput();
  for (const char* name : {"field", "party_list", "pinch", "brave_gauge", "charge_gauge", "charge_gauge_attach", "command"}) {
    const std::string line = std::string("バトルHUDのアイテムが見つかりません(") + name + ")";
    const size_t at = built.find(line);
    EXPECT_NE(at, std::string::npos) << name;
    EXPECT_EQ(built.find(line, at + 1), std::string::npos) << name;
  }
  // Nothing is searched under a missing parent.
  EXPECT_EQ(built.find("(pivot_menu)"), std::string::npos);

  // The HUD runs without them; a missing "cmd_gear_in" ends the opening at once, logged.
  for (int i = 0; i < 3; ++i) Frame();
  EXPECT_EQ(hud_.state, Hud::kStateFieldIdle);
  EXPECT_EQ(OpenTurnBattle(), 3);  // the entry, the pop, TurnIdle
  EXPECT_TRUE(hud_.IsIdle());
  EXPECT_NE(capture.StandardOutput().find("UIアニメーションクリップが見つかりません(cmd_gear_in)"), std::string::npos);
  hud_.EndTurnBattle(1);
  for (int i = 0; i < 2; ++i) Frame();
  EXPECT_EQ(hud_.state, Hud::kStateFieldIdle);
}

TEST_F(HudAssemblyTest, TheTurnBattleOpensOnceTheGearClipStopsAndClosesThroughStateTwentyOne) {
  Build(HudLayout());
  Frame();
  ASSERT_EQ(hud_.state, Hud::kStateFieldIdle);
  hud_.pinchItem->alpha.Set(1.0f);
  hud_.BeginTurnBattle();
  EXPECT_EQ(hud_.machine.depth, 1);
  Frame();
  EXPECT_EQ(hud_.state, Hud::kStateFieldToTurn);
  EXPECT_FALSE(hud_.IsIdle());
  EXPECT_FLOAT_EQ(hud_.fieldItem->alpha.target, 0.0f);
  EXPECT_FLOAT_EQ(hud_.pinchItem->alpha.target, 0.0f);
  EXPECT_FLOAT_EQ(hud_.pinchItem->alpha.duration, 2.0f);
  EXPECT_TRUE((Clip("fbtl_to_cbtl")->flags & vrx::ui::kClipPlaying) != 0u);
  // "cmd_gear_in" (0.2 s) plays on: the opening waits for it, then TurnIdle begins.
  int frames = 1;
  while (hud_.state == Hud::kStateFieldToTurn && frames < 40) {
    Frame();
    ++frames;
  }
  EXPECT_GE(frames, 4);
  EXPECT_LE(frames, 7);
  EXPECT_EQ(hud_.state, Hud::kStateIdle);
  EXPECT_TRUE(hud_.IsIdle());
  EXPECT_EQ(hud_.machine.depth, 0);
  EXPECT_TRUE(hud_.fieldItem->IsHidden());

  // The closing: state 21 starts both clips and asks for 0 in the same frame.
  hud_.EndTurnBattle(0);
  Frame();
  EXPECT_EQ(hud_.state, Hud::kStateTurnToField);
  EXPECT_EQ(hud_.machine.GetRequestedState(), Hud::kStateFieldIdle);
  EXPECT_FLOAT_EQ(Clip("cmd_gear_in")->speed, -1.0f);
  EXPECT_TRUE((Clip("cbtl_to_fbtl")->flags & vrx::ui::kClipPlaying) != 0u);
  EXPECT_TRUE(hud_.fieldItem->IsHidden());
  Frame();
  EXPECT_EQ(hud_.state, Hud::kStateFieldIdle);
  EXPECT_FALSE(hud_.fieldItem->IsHidden());

  // An end that leaves the battle puts the clips at their rest poses at once.
  OpenTurnBattle();
  hud_.EndTurnBattle(2);
  EXPECT_EQ(static_cast<uint32_t>(Clip("cmd_gear_in")->flags), vrx::ui::kClipPlayingClamped);
  EXPECT_FLOAT_EQ(Clip("cmd_gear_in")->time, 0.0f);
  EXPECT_FLOAT_EQ(Clip("cbtl_to_fbtl")->time, 0.3f);
}

TEST_F(HudAssemblyTest, ScenarioFlagTenHidesTheHudAndHoldsAFadeUntilItClears) {
  std::string error;
  ASSERT_TRUE(tenvo_test::UseSampleLayout(*ui_, "btl_hp_gauge", tenvo::battle::HPGauge::kLayoutId, &error)) << error;
  Build(HudLayout());
  for (int i = 0; i < 3; ++i) Frame();
  vrx::ui::Item* root = hud_.layout->root;
  EXPECT_FLOAT_EQ(root->alpha.current, 1.0f);
  scripts_.SetScenarioFlag(Hud::kHideHudFlag);
  Frame();
  hud_.FadeHud(0.5f, 1.0f, -1);
  for (int i = 0; i < 6; ++i) Frame();
  EXPECT_EQ(hud_.visibility.GetCurrentState(), Hud::kHudHidden);
  EXPECT_FLOAT_EQ(root->alpha.current, 0.0f);
  EXPECT_FLOAT_EQ(hud_.fades[0].elapsed, 0.0f);
  EXPECT_FLOAT_EQ(hud_.fades[0].current, 1.0f);
  // Cleared: the fade goes on from where it stood and the root follows it.
  ASSERT_GT(hud_.hpGaugeCount, 0u);
  hud_.hpGauges[0]->root->SetHidden(false);
  scripts_.ClearScenarioFlag(Hud::kHideHudFlag);
  Frame();
  EXPECT_EQ(hud_.visibility.GetRequestedState(), Hud::kHudShown);
  EXPECT_FLOAT_EQ(hud_.fades[0].elapsed, kFrame);
  EXPECT_FLOAT_EQ(root->alpha.target, hud_.fades[0].current);
  EXPECT_LT(hud_.fades[0].current, 1.0f);

  // A fade of no time jumps, and the ring's root fades with the HUD.
  hud_.FadeHud(0.25f, 0.0f, -1);
  EXPECT_FLOAT_EQ(hud_.fades[0].current, 0.25f);
  EXPECT_FLOAT_EQ(hud_.ring->command->alpha.current, 0.25f);
  hud_.FadeHud(1.0f, 0.2f, vrx::kEasingCosineInOut);
  EXPECT_EQ(hud_.fades[0].easing, vrx::kEasingCosineInOut);
  EXPECT_FLOAT_EQ(hud_.ring->command->alpha.target, 1.0f);
  EXPECT_EQ(hud_.ring->command->alpha.easing, vrx::kEasingLinear);
  // Shown again, every HP gauge starts hidden.
  Frame();
  EXPECT_EQ(hud_.visibility.GetCurrentState(), Hud::kHudShown);
  EXPECT_TRUE(hud_.hpGauges[0]->root->IsHidden());
}

TEST_F(HudAssemblyTest, AnInactiveLayoutOrHiddenRootRunsNothingAndHoldsNothingUp) {
  Build(HudLayout());
  for (const bool hideRoot : {false, true}) {
    if (hideRoot) {
      hud_.layout->root->SetHidden(true);
    } else {
      hud_.layout->visible = 0;
    }
    hud_.BeginTurnBattle();
    for (int i = 0; i < 3; ++i) hud_.Update(kFrame);
    EXPECT_EQ(hud_.machine.GetCurrentState(), -1) << hideRoot;
    EXPECT_TRUE(hud_.IsIdle()) << hideRoot;
    hud_.layout->visible = 1;
    hud_.layout->root->SetHidden(false);
  }
}

TEST_F(HudAssemblyTest, TheMainMachineIgnoresStatesBeyondItsTableAndAFullOrEmptyStack) {
  Build(HudLayout());
  Frame();
  hud_.ChangeState(22);
  hud_.ChangeState(-1);
  EXPECT_EQ(hud_.machine.GetRequestedState(), Hud::kStateFieldIdle);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(hud_.machine.PushState(Hud::kStateIdle));
  EXPECT_FALSE(hud_.machine.PushState(Hud::kStateIdle));
  EXPECT_EQ(hud_.machine.depth, 3);
  hud_.ChangeState(Hud::kStateTurnAction);
  EXPECT_EQ(hud_.machine.stack[3].requested, Hud::kStateTurnAction);
  for (int i = 0; i < 4; ++i) hud_.machine.PopState();
  EXPECT_EQ(hud_.machine.depth, 0);
}

TEST_F(HudAssemblyTest, ResetReturnsEveryPartToTheFieldMode) {
  Build(HudLayout());
  OpenTurnBattle();
  hud_.pinchItem->SetHidden(false);
  hud_.pinchItem->alpha.Start(0.5f, 1.0f, vrx::kEasingLinear);
  hud_.pinchLevel = 2;
  hud_.statusPlates[0] = 7;
  hud_.skillLists[0]->crafts.Add(nullptr);
  hud_.skillLists[1]->arts.Add(nullptr);
  hud_.statusPlatesItem->alpha.Set(0.0f);
  hud_.statusPlatesItem->translation.Set(vmath::Vector3(30.0f, 0.0f, 0.0f));
  hud_.Reset();
  EXPECT_EQ(hud_.statusPlates[0], Hud::kEmptyPlate);
  EXPECT_TRUE(hud_.pinchItem->IsHidden());
  EXPECT_FLOAT_EQ(hud_.pinchItem->alpha.duration, 0.0f);
  EXPECT_FLOAT_EQ(hud_.pinchItem->alpha.current, 0.0f);
  EXPECT_EQ(hud_.pinchLevel, 0);
  EXPECT_FALSE(hud_.fieldItem->IsHidden());
  EXPECT_TRUE(hud_.skillLists[0]->crafts.IsEmpty());
  EXPECT_TRUE(hud_.skillLists[1]->arts.IsEmpty());
  EXPECT_FLOAT_EQ(hud_.statusPlatesItem->alpha.current, 1.0f);
  EXPECT_FLOAT_EQ(hud_.statusPlatesItem->translation.target.x, 0.0f);
  EXPECT_EQ(hud_.ring->openClose.GetRequestedState(), tenvo::battle::CommandRing::kClosed);
  EXPECT_EQ(hud_.machine.depth, 0);
  Frame();
  EXPECT_EQ(hud_.state, Hud::kStateFieldIdle);
}

TEST_F(HudAssemblyTest, ASwitchOutsideTheNoticeStatesFadesANoticeSignOut) {
  Build(HudLayout());
  OpenTurnBattle();
  hud_.ShowCommandNoticeSign(0, false);
  ASSERT_NE(hud_.panels->noticeSign, nullptr);
  // Into a notice state: the sign stays.
  hud_.ChangeState(Hud::kStateFirstNotice);
  Frame();
  EXPECT_FALSE(hud_.panels->noticeSign->leaving);
  // Out of it: still kept; between two other states it fades out.
  hud_.ChangeState(Hud::kStateIdle);
  Frame();
  EXPECT_FALSE(hud_.panels->noticeSign->leaving);
  hud_.ChangeState(Hud::kStateTurnAction);
  Frame();
  ASSERT_NE(hud_.panels->noticeSign, nullptr);
  EXPECT_TRUE(hud_.panels->noticeSign->leaving);
  EXPECT_FLOAT_EQ(hud_.panels->noticeSign->root->alpha.duration, 0.2f);
}

TEST_F(HudAssemblyTest, TheUiFrameStepsTheBarAndThePanelsOnce) {
  Build(HudLayout());
  tenvo::battle::TurnATBar* bar = hud_.atBar;
  battles_.UpdateUi(kFrame);
  const int32_t barFrames = bar->stateMachine.GetFramesInState();
  const int32_t panelFrames = hud_.panels->questNavi.stateMachine.GetFramesInState();
  battles_.UpdateUi(kFrame);
  EXPECT_EQ(bar->stateMachine.GetFramesInState(), barFrames + 1);
  EXPECT_EQ(hud_.panels->questNavi.stateMachine.GetFramesInState(), panelFrames + 1);
  // A HUD that cannot show leaves the bar to the frame, once still.
  hud_.layout->visible = 0;
  battles_.UpdateUi(kFrame);
  EXPECT_EQ(bar->stateMachine.GetFramesInState(), barFrames + 2);
  EXPECT_EQ(hud_.panels->questNavi.stateMachine.GetFramesInState(), panelFrames + 1);
}

TEST_F(HudAssemblyTest, ThePlatesWaitWhileAFieldJobMayWriteTheLeaderAndTheCharas) {
  Build(HudLayout());
  tenvo::chara::Actor leader;
  field_.player.chara = &leader;
  hud_.plateRedraw[0] = true;
  field_.loadJobId = 7;  // a map load queued on the loading thread
  EXPECT_EQ(tenvo::battle::PlateWorld::Read().leader, nullptr);
  Frame();
  EXPECT_TRUE(hud_.plateRedraw[0]);
  field_.loadJobId = 0;
  EXPECT_EQ(tenvo::battle::PlateWorld::Read().leader, &leader);
  Frame();
  EXPECT_FALSE(hud_.plateRedraw[0]);
  field_.player.chara = nullptr;
}

}  // namespace
}  // namespace battleflow_hud_test
