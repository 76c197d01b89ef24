// The skill selection list over a HUD layout built here: the S-break form, the cost and grey
// states of crafts and arts with their refusals, the item mode's single row, the element jump on
// a built list and the command's script hook with its fallback.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "battle/combat/battle_condition.h"
#include "battle/combat/battle_object.h"
#include "battle/manager/battle_target_cursor.h"
#include "battleflow/ai/battleflow_ai.h"
#include "battleflow/chara/battleflow_chara.h"
#include "battleflow/hud/battleflow_hud_skill_list.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_manager.h"
#include "core/ui/ui_text.h"
#include "datatable/items/datatable_item.h"
#include "datatable/manager/datatable_manager.h"
#include "support/output_capture.h"
#include "tenvo/battleflow/hud/battleflow_hud_widget_fixture.h"
#include "tenvo/support/game_fixture.h"

namespace battleflow_hud_skill_select_test {
namespace {

using battleflow_hud_widget_test::Node;
using tenvo::battle::SkillSelectCommand;
using tenvo::datatable::SkillParam;

// Seconds per frame. Ten frames, the limit the waiting loops use, give a list half a second to
// open or close.
constexpr float kFrame = 0.05f;
constexpr int32_t kConfirm = 20;

// Builds the pivot with one row template and the four title nodes. The list fills menu/items with
// copies of item_template, so a part a test looks up in a row has to be in the template here.
std::string ListLayout() {
  using game_test::kNullType;
  using game_test::kSpriteType;
  using game_test::kTextType;
  const std::string row = Node(kSpriteType, "base_sel") + ", " + Node(kSpriteType, "base") + ", " +
                          Node(kTextType, "name") + ", " + Node(kSpriteType, "weak") + ", " +
                          Node(kSpriteType, "icon") + ", " + Node(kSpriteType, "attr_icon") + ", " +
                          Node(kSpriteType, "consume_txt") + ", " + Node(kTextType, "consume") + ", " +
                          Node(kSpriteType, "power_icon") + ", " + Node(kSpriteType, "range_icon") + ", " +
                          Node(kNullType, "ctrl");
  const std::string pivot =
      Node(kNullType, "menu", Node(kNullType, "items")) + ", " + Node(kNullType, "item_template", row) + ", " +
      Node(kNullType, "main", Node(kNullType, "base")) + ", " + Node(kNullType, "info_window", Node(kTextType, "txt")) +
      ", " + Node(kNullType, "key_help", Node(kNullType, "base")) + ", " + Node(kNullType, "craft") + ", " +
      Node(kNullType, "arts") + ", " + Node(kNullType, "item") + ", " + Node(kNullType, "sbreak");
  return battleflow_hud_widget_test::Layout(Node(kNullType, "pivot_menu", pivot));
}

class SkillSelectTest : public battleflow_hud_widget_test::HudWidgetFixture {
 protected:
  // The widgets come first because Find needs the layout, and the skills are loaded before a test
  // asks for a Row. The numbers given to SetUpWidgets match the names Played() reports, as 10019
  // and se10019.
  void SetUp() override {
    HudWidgetFixture::SetUp();
    SetUpWidgets(ListLayout(), {10000, 10001, 10002, 10004, 10019});
    pivot_ = Find("pivot_menu");
    // Crafts 100 (CP 40) and 101; S-crafts 70 and 71; arts 300, 301, 302 and 303 (EP 5); the
    // normal attack 62.
    LoadSkills({{100, 0xFFFF, 2, "", 0, 0, 40}, {101, 0xFFFF, 2}, {70, 0xFFFF, 3}, {71, 0xFFFF, 3},
                {300, 0xFFFF, 4}, {301, 0xFFFF, 4}, {302, 0xFFFF, 4}, {303, 0xFFFF, 4, "", 0, 0, 5},
                {62, 0xFFFF, 1}});
    chara_ = MakePlain(1, kParty);
    // The target cursor marks something the skills may be used on.
    battles_.targetCursor.validity = tenvo::battle::TargetCursor::kValidityUsable;
  }
  // The list is destroyed while the layout that holds its rows still exists. Only then are the
  // widgets taken down.
  void TearDown() override {
    list_.reset();
    TearDownWidgets();
    HudWidgetFixture::TearDown();
  }

  // Replaces the current list. Assigning without the reset would build the new list before the old
  // one is destroyed, and both would have rows in the layout for a moment. The returned reference
  // lasts until the next Make or TearDown.
  SkillSelectCommand& Make(int32_t mode) {
    list_.reset();  // its rows, copies of the template, go first
    list_ = std::make_unique<SkillSelectCommand>(&hud_, nullptr, pivot_, mode);
    return *list_;
  }
  // One frame of UI and list, after which the input is released. A press therefore lasts a single
  // frame unless the test issues it again.
  void Frame() {
    ui_->Update(kFrame);
    list_->Update(kFrame);
    ReleaseAll();
  }
  // Opened and taking input.
  void OpenShown(uint16_t preselected = 0) {
    ASSERT_TRUE(list_->BeginSelect(preselected, chara_));
    for (int i = 0; i < 10 && list_->GetState() != SkillSelectCommand::kStateInput; ++i) Frame();
    ASSERT_EQ(list_->GetState(), SkillSelectCommand::kStateInput);
    Frame();
    ForgetPlayed();
  }
  void Press(int32_t action) {
    Action(action, kFresh);
    Frame();
  }
  // The rows are stored under a base type and cast back here. The index has to be below
  // GetRowCount().
  SkillSelectCommand::MenuItem* RowAt(int32_t i) {
    return static_cast<SkillSelectCommand::MenuItem*>(list_->rows[static_cast<uint64_t>(i)]);
  }
  static vrx::ui::Item* Part(SkillSelectCommand::MenuItem* row, const char* name) {
    return row->row->Find(name, vrx::ui::kFindWholeTree, false);
  }

  vrx::ui::Item* pivot_ = nullptr;
  tenvo::battle::Chara* chara_ = nullptr;
  std::unique_ptr<SkillSelectCommand> list_;
};

// While sbreakTurn is set, craft mode lists the S-crafts alone, so craft 100 is absent and skill
// 71 is found at row 1. The same list is then reopened with the flag cleared to show the ordinary
// form.
TEST_F(SkillSelectTest, AnSBreakShowsItsTitleAndSCraftsWithTheCursorOnItsSkillAndRefusesCancel) {
  SkillSelectCommand& list = Make(SkillSelectCommand::kModeCraft);
  list.crafts.PushBack(Row(100));
  list.sCrafts.PushBack(Row(70));
  list.sCrafts.PushBack(Row(71));
  // Set before opening, because the form of the list is chosen when it opens.
  chara_->sbreakTurn = 1;
  OpenShown(71);
  EXPECT_FALSE(list.titles[3]->IsHidden());
  EXPECT_TRUE(list.titles[0]->IsHidden());
  ASSERT_EQ(list.GetRowCount(), 2);
  EXPECT_EQ(RowAt(0)->skill, Row(70));
  EXPECT_EQ(list.cursorIndex, 1);
  EXPECT_EQ(list.openFlags, SkillSelectCommand::kOpenFlagsSBreak);
  // The second frame gives a wrongly accepted cancel time to show as a change of state or result.
  Ext(25, kFresh);  // the cancel keys
  Frame();
  Frame();
  EXPECT_EQ(list.GetState(), SkillSelectCommand::kStateInput);
  EXPECT_EQ(list.result, SkillSelectCommand::kResultNone);

  // Outside an S-break the crafts show under their own title and cancel closes the list.
  list.Close();
  // The list has to reach the closed state before it is opened again.
  for (int i = 0; i < 10 && list.GetState() != SkillSelectCommand::kStateClosed; ++i) Frame();
  chara_->sbreakTurn = 0;
  OpenShown();
  EXPECT_FALSE(list.titles[0]->IsHidden());
  EXPECT_TRUE(list.titles[3]->IsHidden());
  EXPECT_EQ(RowAt(0)->skill, Row(100));
  Ext(25, kFresh);
  Frame();
  EXPECT_EQ(Played(), std::vector<std::string>{"se10001"});
  EXPECT_EQ(list.result, SkillSelectCommand::kResultCancelled);
  // The cancelled result is already set when the key is handled, but IsFinished holds only after
  // the closing has run.
  for (int i = 0; i < 10 && list.GetState() != SkillSelectCommand::kStateClosed; ++i) Frame();
  EXPECT_TRUE(list.IsFinished());
}

// Both refusals dim the row in the same way, with alpha 0.5 and colour 0.7. Only the missing cost
// also turns the number red. Confirming plays the refusal sound and leaves the list open with
// nothing chosen.
TEST_F(SkillSelectTest, ShortCostIsRedAndGreySealedArtsAreGreyOnlyAndBothAreRefused) {
  const struct {
    const char* what;
    int32_t mode;
    uint16_t skill;
    bool sealArts;
    bool red;
  } cases[] = {
      {"craft above the chara's CP", SkillSelectCommand::kModeCraft, 100, false, true},
      {"art sealed by condition 7", SkillSelectCommand::kModeArts, 300, true, false},
  };
  // Below the cost of 40 for craft 100. Art 300 is not short of anything, so its refusal comes
  // from the condition alone.
  chara_->GetObject()->cp = 30;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The condition stays on the chara for the rest of the test. The last craft is unaffected,
    // since condition 7 blocks arts.
    if (c.sealArts) chara_->GetObject()->conditions.Add(7, 100, 3, 0);
    SkillSelectCommand& list = Make(c.mode);
    (c.mode == SkillSelectCommand::kModeArts ? list.arts : list.crafts).PushBack(Row(c.skill));
    OpenShown();
    SkillSelectCommand::MenuItem* row = RowAt(0);
    const vmath::Vector3 cost = Part(row, "consume")->color.current;
    // A low green channel stands for red here, as a white or grey number would have green above
    // 0.5.
    EXPECT_EQ(cost.y < 0.5f, c.red);
    EXPECT_FLOAT_EQ(Part(row, "ctrl")->alpha.current, 0.5f);
    EXPECT_FLOAT_EQ(Part(row, "ctrl")->color.current.x, 0.7f);
    EXPECT_FLOAT_EQ(Part(row, "base_sel")->color.current.x, 0.7f);
    Press(kConfirm);
    EXPECT_EQ(Played(), std::vector<std::string>{"se10019"});
    EXPECT_EQ(list.GetState(), SkillSelectCommand::kStateInput);
    EXPECT_EQ(list.chosenSkill, nullptr);
  }
  // Within its CP the craft is chosen.
  chara_->GetObject()->cp = 40;
  SkillSelectCommand& list = Make(SkillSelectCommand::kModeCraft);
  list.crafts.PushBack(Row(100));
  OpenShown();
  EXPECT_GT(Part(RowAt(0), "consume")->color.current.y, 0.5f);
  Press(kConfirm);
  EXPECT_EQ(Played(), std::vector<std::string>{"se10000"});
  EXPECT_EQ(list.result, SkillSelectCommand::kResultDecided);
  EXPECT_EQ(list.chosenSkill, Row(100));
}

// Without a selected item the list refuses to open and asks for the closed state. With one it
// opens with a single row, and confirming ends in a decision that carries no skill.
TEST_F(SkillSelectTest, TheItemModeHoldsOneRowJudgedByTheTargetCursorAndChoosesNoSkill) {
  SkillSelectCommand& list = Make(SkillSelectCommand::kModeItem);
  EXPECT_FALSE(list.BeginSelect(0, chara_));
  EXPECT_EQ(list.machine.GetRequestedState(), SkillSelectCommand::kStateClosed);
  tenvo::datatable::ItemTableData item{};
  item.id = 5;
  item.name = "Tear Balm";
  // The list is given the address, so the item has to outlive the frames that follow.
  list.selectedItem = &item;
  // The target cursor was set to usable in SetUp, so this flag alone causes the refusal.
  list.itemTargetValid = false;
  OpenShown();
  ASSERT_EQ(list.GetRowCount(), 1);
  Press(kConfirm);
  EXPECT_EQ(Played(), std::vector<std::string>{"se10019"});
  list.itemTargetValid = true;
  Press(kConfirm);
  // Nothing clears the log between the two presses, yet only the second sound is expected, so
  // reading Played() also empties it.
  EXPECT_EQ(Played(), std::vector<std::string>{"se10000"});
  EXPECT_EQ(list.result, SkillSelectCommand::kResultDecided);
  EXPECT_EQ(list.chosenSkill, nullptr);
}

TEST_F(SkillSelectTest, TheArtsListJumpsBetweenElementGroups) {
  // Rows 300 and 301 have element 0 in these rows; 302 is given element 2 here.
  SkillParam fire = *Row(302);
  fire.element = 2;
  SkillSelectCommand& list = Make(SkillSelectCommand::kModeArts);
  list.arts.PushBack(Row(300));
  list.arts.PushBack(Row(301));
  list.arts.PushBack(&fire);
  OpenShown(301);
  ASSERT_EQ(list.cursorIndex, 1);
  // From row 1, inside the element 0 group, a jump back goes to that group's first row. A held key
  // is enough, since only a jump past either end needs a fresh press.
  Action(SkillSelectCommand::kActionGroupBack, kRepeatHeld);
  Frame();
  EXPECT_EQ(list.cursorIndex, 0);
  // From row 0 the next group starts at row 2, so the jump skips row 1.
  Action(SkillSelectCommand::kActionGroupNext, kFresh);
  Frame();
  EXPECT_EQ(list.cursorIndex, 2);
  EXPECT_EQ(Played(), (std::vector<std::string>{"se10002", "se10002"}));
}

// The hook is observed through debugger output that names the system script's function. A battle
// script with its own function must suppress that line. The last part removes the script and
// expects the line again, which shows that its absence was due to the script.
TEST_F(SkillSelectTest, OpeningRunsTheBattleScriptsHookOrFallsBackToTheSystemScript) {
  test::OutputCapture capture;
  Make(SkillSelectCommand::kModeArts).arts.PushBack(Row(300));
  OpenShown();
  EXPECT_NE(capture.Debugger().find("(btlsys.BattleCommandArts)"), std::string::npos);
  // Drops the output of the first opening, so the next search covers the craft command only.
  capture.Clear();
  battles_.battleScript = AssembleScript("function BattleCommandCraft\n  return\n");
  Make(SkillSelectCommand::kModeCraft).crafts.PushBack(Row(101));
  OpenShown();
  EXPECT_EQ(capture.Debugger().find("btlsys.BattleCommandCraft"), std::string::npos);
  battles_.battleScript = nullptr;
  Make(SkillSelectCommand::kModeCraft).crafts.PushBack(Row(101));
  OpenShown();
  EXPECT_NE(capture.Debugger().find("(btlsys.BattleCommandCraft)"), std::string::npos);
}

// The answers fall into four groups: 0 is usable, 1 is no skill or too little CP or EP, 2 is a
// sealed id or a scenario hold, and 3 is a blocking condition or stun. Each case changes little
// besides its cause, and its neighbours show the limit: 39 CP fails for a cost of 40, while 40 CP
// passes even with 0 EP.
TEST_F(SkillSelectTest, UsabilityAnswersFollowCostsConditionsSealsAndScenarioHolds) {
  const struct {
    const char* what;
    uint16_t skill;  // 0: none
    int32_t cp;
    int32_t ep;
    uint32_t condition;
    int32_t stunTurns;
    int32_t sealedId;
    uint32_t flag;
    int32_t answer;
  } cases[] = {
      {"no skill", 0, 100, 100, 0, 0, 0, 0, 1},
      {"CP short", 100, 39, 100, 0, 0, 0, 0, 1},
      {"CP exact", 100, 40, 0, 0, 0, 0, 0, 0},
      {"EP short", 303, 0, 4, 0, 0, 0, 0, 1},
      {"art under condition 7", 303, 0, 5, 7, 0, 0, 0, 3},
      {"art under condition 6", 303, 0, 5, 6, 0, 0, 0, 0},
      {"craft under condition 6", 101, 0, 0, 6, 0, 0, 0, 3},
      {"stunned S-craft", 70, 0, 0, 0, 1, 0, 0, 3},
      {"stunned craft", 101, 0, 0, 0, 1, 0, 0, 0},
      {"sealed id", 101, 0, 0, 0, 0, 101, 0, 2},
      {"flag 75 holds crafts", 101, 0, 0, 0, 0, 0, 75, 2},
      {"flag 75 leaves the attack", 62, 0, 0, 0, 0, 0, 75, 0},
      {"flag 61 holds the attack", 62, 0, 0, 0, 0, 0, 61, 2},
      {"flag 86 holds what does no damage", 101, 0, 0, 0, 0, 0, 86, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets a new chara, so conditions and seals do not carry over. The position in the
    // table makes the id, from 10 upwards, which works only because c is a reference into cases.
    tenvo::battle::Chara* chara = MakePlain(static_cast<uint32_t>(10 + (&c - cases)), kParty);
    chara->GetObject()->cp = c.cp;
    chara->GetObject()->ep = c.ep;
    if (c.condition != 0) chara->GetObject()->conditions.Add(c.condition, 100, 3, 0);
    StatusOf(chara).stunTurns = c.stunTurns;
    if (c.sealedId != 0) chara->sealedSkillIds.PushBack(c.sealedId);
    if (c.flag != 0) scripts_->SetScenarioFlag(c.flag);
    EXPECT_EQ(tenvo::battle::CheckSkillUsable(chara, c.skill != 0 ? Row(c.skill) : nullptr, false), c.answer);
    // Scenario flags belong to the shared script side and not to the chara, so a flag left set
    // would change the cases after it.
    if (c.flag != 0) scripts_->ClearScenarioFlag(c.flag);
  }
}

// A condition the condition table lists in its S-craft-blocking group (5) holds the S-crafts and
// leaves the other crafts usable; a condition of another group holds nothing.
TEST_F(SkillSelectTest, AConditionOfTheSCraftBlockingGroupHoldsOnlyTheSCrafts) {
  // In the type rows byte 0 is the condition and byte 4 its group: condition 12 is in group 5 and
  // condition 13 in group 0.
  LoadSections(tenvo::datatable::kHolderConditionInfo,
               {{"ConditionInfoTableData", 88, {}, {}},
                {"ConditionTypeParam", 8,
                 {table_test::Row().U8(0, 12).U8(4, 5), table_test::Row().U8(0, 13).U8(4, 0)},
                 {}}});
  tenvo::battle::ConditionList& conditions = chara_->GetObject()->conditions;
  conditions.Add(13, 100, 3, 0);
  EXPECT_EQ(tenvo::battle::CheckSkillUsable(chara_, Row(70), false), 0);
  // Added beside condition 13, which stays. One blocking condition in the list is enough to hold
  // the S-craft.
  conditions.Add(12, 100, 3, 0);
  EXPECT_EQ(tenvo::battle::CheckSkillUsable(chara_, Row(70), false), 3);
  EXPECT_EQ(tenvo::battle::CheckSkillUsable(chara_, Row(101), false), 0);
}

// A summon of the summoner's copy (effect 135 with the copy bit) is refused while the chara the AI's
// copy entry names fights; a summon without the copy bit, or with the chara gone, stays usable.
TEST_F(SkillSelectTest, ACopySummonIsRefusedWhileItsCopyFights) {
  tenvo::battle::Chara* summoner = MakePlain(20, kMonster, 100, "Brains");
  ASSERT_NE(summoner->ai, nullptr);
  // Ties the copy id to the name Fighter. No such chara exists yet, so the first check below finds
  // the summon usable.
  ASSERT_TRUE(summoner->ai->AddSummonEntry(tenvo::battle::BattleAI::kSummonCopyId, "Fighter", 0, 0));
  SkillParam copy{};
  copy.kind = 2;
  // The effect is put in the second slot, so the check has to look past the first one.
  copy.effects[1].id = tenvo::battle::BattleAI::kEffectSummon;
  copy.effects[1].a = tenvo::battle::BattleAI::kSummonCopyId;
  SkillParam plain = copy;
  plain.effects[1].a = 0x1;
  EXPECT_EQ(tenvo::battle::CheckSkillUsable(summoner, &copy, false), 0);
  tenvo::battle::Chara* fighter = MakePlain(21, kMonster, 100, "Fighter");
  EXPECT_EQ(tenvo::battle::CheckSkillUsable(summoner, &copy, false), 2);
  EXPECT_EQ(tenvo::battle::CheckSkillUsable(summoner, &plain, false), 0);
  // Taking the fighter off the list frees the summon again, although the AI's entry is still
  // there.
  RemoveListed(fighter);
  EXPECT_EQ(tenvo::battle::CheckSkillUsable(summoner, &copy, false), 0);
}

}  // namespace
}  // namespace battleflow_hud_skill_select_test
