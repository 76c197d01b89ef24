// The battle commands of a skill's staging: the target list and its cursor, the sort and shuffle,
// the skill facts, the skill executed by id, the sub skill and its restore, the selection list
// and the extra and blocked skills, all through scripts calling group 13.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "battle/manager/battle_hud_slot.h"
#include "battle/manager/battle_manager.h"
#include "battleflow/chara/battleflow_chara.h"
#include "battleflow/script/battleflow_command_btl.h"
#include "chara/actor/chara_actor.h"
#include "core/script/script_value.h"
#include "core/math/vrx_transform.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "script/manager/script_thread.h"
#include "tenvo/battleflow/battleflow_turn_fixture.h"

namespace battleflow_command_btl_skills_test {
namespace {

using tenvo::battle::Chara;
using tenvo::battle::TargetEntry;
using tenvo::script::CommandBtl;

// The charas of a test are found by chr id through the field's list, and the commands change the
// battle chara itself, so most checks read the owner's lists, cursor and current skill directly
// after a Run.
class CommandBtlSkillsTest : public battleflow_test::TurnFixture {
 protected:
  void SetUp() override {
    TurnFixture::SetUp();
    field_ = std::make_unique<tenvo::fieldmap::Manager>();
    tenvo::fieldmap::Manager::SetInstance(field_.get());
  }
  void TearDown() override {
    // The threads and the field's list are let go before the base fixture is torn down, since the
    // list holds plain pointers to the actors of the charas made here.
    threads_.clear();
    field_->charas.RemoveAll();
    TurnFixture::TearDown();
  }

  // A listed chara on the field at (x, 0, z), where chr ids find it.
  Chara* Make(uint32_t chrId, uint32_t kind, float x = 0.0f, float z = 0.0f, const std::string& row = "Plain") {
    // The row decides what the chara comes with: "Plain" gives none of the AI that the skill
    // execution needs, while "Brains" does.
    Chara* chara = MakePlain(chrId, kind, 100, row);
    chara->actor->GetTransform()->position = vmath::Vector3(x, 0.0f, z);
    field_->charas.PushBack(chara->actor);
    return chara;
  }
  // Runs command 13 `index` with the arguments on a new thread (the script's command on line 42);
  // register 0 starts at 77 so that a command storing nothing shows it.
  tenvo::script::Thread* Run(uint32_t index, const std::vector<std::string>& arguments) {
    vrx::script::Script* script = AssembleScript(
        battleflow_test::Function("Main", "  line 42\n" + battleflow_test::Command(index, arguments)));
    threads_.push_back(std::make_unique<tenvo::script::Thread>("test", nullptr));
    tenvo::script::Thread* thread = threads_.back().get();
    thread->SetRegister(0, vrx::script::Value::FromInt(77));
    EXPECT_TRUE(thread->Call(script, 0, nullptr, 0));
    return thread;
  }
  // A result of 77 from here means that the command left register 0 untouched, which is different
  // from storing 0.
  int32_t RunInt(uint32_t index, const std::vector<std::string>& arguments) {
    return vrx::script::Value(Run(index, arguments)->GetRegister(0)).GetInt();
  }
  // The ids come in list order, so comparing them checks the order of the targets as well as who
  // is in the list.
  static std::vector<uint32_t> Ids(const Chara* chara) {
    std::vector<uint32_t> ids;
    for (const TargetEntry& entry : chara->targets) ids.push_back(entry.chara->actor->chrId);
    return ids;
  }
  static std::vector<uint32_t> Selected(const tenvo::battle::ScriptCharaSelection& selection) {
    std::vector<uint32_t> ids;
    for (const Chara* chara : selection.charas) ids.push_back(chara->actor->chrId);
    return ids;
  }

  std::vector<std::unique_ptr<tenvo::script::Thread>> threads_;
};

TEST_F(CommandBtlSkillsTest, TheCursorWalksPastTheEndWithoutReadingBeyondTheList) {
  Chara* owner = Make(1, kParty);
  Chara* first = Make(100, kMonster, 0.0f, 2.0f);
  Chara* second = Make(101, kMonster, 0.0f, 3.0f);
  // Chara 102 stands on the field but is in nobody's list, so the membership test can ask for
  // someone who exists and is still no target.
  Make(102, kMonster, 0.0f, 4.0f);
  owner->targets.Add(TargetEntry{first});
  owner->targets.Add(TargetEntry{second});
  EXPECT_EQ(RunInt(CommandBtl::kGetTargetRest, {"1"}), 2);
  // Three steps over two entries take the cursor to 3. It is not held at the end, and the rest is
  // plain count minus cursor: 2 - 3 = -1.
  for (int i = 0; i < 3; ++i) Run(CommandBtl::kNextTarget, {"1"});
  EXPECT_EQ(owner->subTargetIndex, 3);
  EXPECT_EQ(RunInt(CommandBtl::kGetTargetRest, {"1"}), -1);
  // Membership reads the whole list, never at the cursor.
  EXPECT_EQ(RunInt(CommandBtl::kIsTarget, {"1", "102"}), 0);
  EXPECT_EQ(RunInt(CommandBtl::kIsTarget, {"1", "101"}), 1);
  // For membership an unknown id stores 0, whereas the rest command further down leaves the marker
  // 77 for the same id.
  EXPECT_EQ(RunInt(CommandBtl::kIsTarget, {"1", "55"}), 0);
  // Chara 100 has no targets of its own, so an empty list answers 0.
  EXPECT_EQ(RunInt(CommandBtl::kIsTarget, {"100", "101"}), 0);
  // A chara without a battle chara counts 0; an id that names nobody stores nothing.
  tenvo::chara::Actor* loner = MakeActor(60, "Plain", kParty);
  // The actor is listed in the field, so the id finds it, but no battle chara was made for it.
  field_->charas.PushBack(loner);
  EXPECT_EQ(RunInt(CommandBtl::kGetTargetRest, {"60"}), 0);
  EXPECT_EQ(RunInt(CommandBtl::kGetTargetRest, {"55"}), 77);
}

TEST_F(CommandBtlSkillsTest, TheSortIsStableAndResetsTheCursorAndTheShuffleDrawsFromTheBattle) {
  Chara* owner = Make(1, kParty);
  Chara* near = Make(100, kMonster, 0.0f, 2.0f);
  Chara* tieA = Make(101, kMonster, 3.0f, 0.0f);
  Chara* tieB = Make(102, kMonster, -3.0f, 0.0f);
  Chara* far = Make(103, kMonster, 0.0f, 5.0f);
  // Seen from the owner at the origin the distances are 5, 3, 2 and 3 in this order. The two at
  // distance 3 go in as 101 before 102, and that order must survive the sorting.
  for (Chara* chara : {far, tieA, near, tieB}) owner->targets.Add(TargetEntry{chara});
  // The cursor is moved off 0 so that the reset by the sort can be seen.
  owner->subTargetIndex = 2;
  Run(CommandBtl::kSortTargets, {"1", "0"});
  EXPECT_EQ(Ids(owner), (std::vector<uint32_t>{100, 101, 102, 103}));
  EXPECT_EQ(owner->subTargetIndex, 0);
  // Mode 1 puts the farthest first but keeps 101 before 102, so it is not simply the nearest-first
  // list turned round.
  Run(CommandBtl::kSortTargets, {"1", "1"});
  EXPECT_EQ(Ids(owner), (std::vector<uint32_t>{103, 101, 102, 100}));

  uint32_t draws = 0;
  // The source counts its calls and returns 0, which makes the number of draws visible. The order
  // after the shuffle is not checked, just that no entry is lost.
  battles_.randomSource = [&draws] {
    ++draws;
    return 0u;
  };
  // One entry: nothing to swap, nothing drawn.
  Chara* single = Make(2, kParty);
  single->targets.Add(TargetEntry{near});
  Run(CommandBtl::kSortTargets, {"2", "2"});
  EXPECT_EQ(Ids(single), (std::vector<uint32_t>{100}));
  EXPECT_EQ(draws, 0u);
  Run(CommandBtl::kSortTargets, {"1", "2"});
  // Four entries need three draws, one fewer than the count, which agrees with the single entry
  // above drawing nothing.
  EXPECT_EQ(draws, 3u);
  EXPECT_EQ(owner->targets.GetCount(), 4u);
  // An unknown mode leaves the order.
  const std::vector<uint32_t> before = Ids(owner);
  Run(CommandBtl::kSortTargets, {"1", "7"});
  EXPECT_EQ(Ids(owner), before);
}

TEST_F(CommandBtlSkillsTest, TheSkillFactsReadTheCurrentSkillAndTheChara) {
  LoadSkills({{900, 0xFFFF, 3}});
  Chara* owner = Make(1, kParty);
  Chara* partner = Make(2, kParty);
  // These three are set on the chara and not on the skill, so kinds 12, 13 and 16 give 2, 1 and 5
  // whether or not a skill is current.
  owner->partner = partner;
  owner->insertedTurn = 1;
  owner->recipeItemId = 5;
  struct Case {
    int32_t kind;
    int32_t withSkill;
    int32_t without;
  };
  // Kinds 2 and 3 read the current skill's id and kind and fall to 0 without one. Kind 99 is not
  // known and gives 0.
  const Case cases[] = {{2, 900, 0}, {3, 3, 0}, {12, 2, 2}, {13, 1, 1}, {14, 0, 0}, {15, 0xFFFF, 0xFFFF},
                        {16, 5, 5},  {99, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    owner->currentSkill = Row(900);
    EXPECT_EQ(RunInt(CommandBtl::kGetSkillInfo, {"1", std::to_string(c.kind)}), c.withSkill);
    owner->currentSkill = nullptr;
    EXPECT_EQ(RunInt(CommandBtl::kGetSkillInfo, {"1", std::to_string(c.kind)}), c.without);
  }
  // The last pass of the loop has left the chara without a current skill. The register is compared
  // as a raw word here, because the exact bits matter for this kind.
  EXPECT_EQ(vrx::script::Value(Run(CommandBtl::kGetSkillInfo, {"1", "5"})->GetRegister(0)).GetWord(), 0x80000000u);
  EXPECT_EQ(RunInt(CommandBtl::kGetSkillInfo, {"55", "2"}), 0);
}

TEST_F(CommandBtlSkillsTest, ASubSkillIsTakenOnceAndTheRestoreBringsBackTheSkillAndTargets) {
  // The two rows with id 900 share the id and differ in kind: 2 for the skill itself and 9 for its
  // sub skill. Skill 901 has a single row and therefore no sub skill.
  LoadSkills({{900, 0xFFFF, 2}, {900, 0xFFFF, 9}, {901, 0xFFFF, 2}});
  Chara* owner = Make(1, kParty);
  Chara* target = Make(100, kMonster, 0.0f, 2.0f);
  Chara* subTarget = Make(101, kMonster, 0.0f, 3.0f);
  const tenvo::datatable::SkillParam* main = Row(900);
  owner->currentSkill = main;
  owner->targets.Add(TargetEntry{target});
  owner->subTargets.Add(TargetEntry{subTarget});
  // Starting from 1 shows that the change sets the cursor back to 0; the same is done again before
  // the restore.
  owner->subTargetIndex = 1;

  // An id of 0 asks about the chara's current skill, here 900. The last check of this test gives 0
  // for the same question once no skill is current.
  EXPECT_EQ(RunInt(CommandBtl::kHasSubSkill, {"1", "0"}), 1);
  EXPECT_EQ(RunInt(CommandBtl::kHasSubSkill, {"1", "901"}), 0);
  // Kind 9 is asked for, and the final 1 lets the sub targets take over the list: 100 makes way
  // for 101.
  Run(CommandBtl::kChangeSubSkill, {"1", "9", "1"});
  const tenvo::datatable::SkillParam* sub = owner->currentSkill;
  ASSERT_NE(sub, nullptr);
  EXPECT_EQ(sub->kind, 9);
  EXPECT_EQ(Ids(owner), (std::vector<uint32_t>{101}));
  EXPECT_EQ(owner->subTargetIndex, 0);
  capture_.Clear();
  // The expected message says that change_sub_skill() cannot be done twice over. The refused call
  // leaves the sub skill current, so the saved main skill is not overwritten by it.
  Run(CommandBtl::kChangeSubSkill, {"1", "9", "0"});
  EXPECT_NE(Log().find("２重にchange_sub_skill()を行うことは出来ません。"), std::string::npos) << Log();
  EXPECT_EQ(owner->currentSkill, sub);

  owner->subTargetIndex = 1;
  // A kind of -1 is the way back: the main skill, its target 100 and a cursor at 0 return
  // together.
  Run(CommandBtl::kChangeSubSkill, {"1", "-1", "1"});
  EXPECT_EQ(owner->currentSkill, main);
  EXPECT_EQ(Ids(owner), (std::vector<uint32_t>{100}));
  EXPECT_EQ(owner->subTargetIndex, 0);
  // The emptied saved skill is what allows another change. The next attempt is refused for having
  // no sub skill of the kind, not for being a second change.
  EXPECT_EQ(owner->savedContexts[1].skill, nullptr);

  // A skill without a sub skill of the kind keeps the current skill, and is logged by name.
  owner->currentSkill = Row(901);
  capture_.Clear();
  Run(CommandBtl::kChangeSubSkill, {"1", "9", "0"});
  EXPECT_NE(Log().find("「skill901」のサブスキルを見つけられません。"), std::string::npos) << Log();
  EXPECT_EQ(owner->currentSkill, Row(901));
  owner->currentSkill = nullptr;
  EXPECT_EQ(RunInt(CommandBtl::kHasSubSkill, {"1", "0"}), 0);
}

TEST_F(CommandBtlSkillsTest, AnExecutedSkillBecomesCurrentAndAnUnknownOneIsLogged) {
  Chara* owner = Make(1, kMonster, 0.0f, 0.0f, "Brains");
  ASSERT_NE(owner->ai, nullptr);
  Chara* other = Make(100, kParty, 0.0f, 2.0f);
  owner->targets.Add(TargetEntry{other});
  capture_.Clear();
  // Skill 777 does not exist. The command logs that and changes neither the current skill nor the
  // one target, so a wrong id does no harm to the chara's state.
  Run(CommandBtl::kExecSkill, {"1", "777"});
  EXPECT_NE(Log().find("btl_exec_skill: スキル777はありません。"), std::string::npos) << Log();
  EXPECT_EQ(owner->currentSkill, nullptr);
  EXPECT_EQ(owner->targets.GetCount(), 1u);
  Run(CommandBtl::kExecSkill, {"1", "400"});
  ASSERT_NE(owner->currentSkill, nullptr);
  EXPECT_EQ(owner->currentSkill->id, 400);
  // The art of the sample row has no area: its list is replaced by the nobody it hits.
  EXPECT_TRUE(owner->targets.IsEmpty());
  // Without an AI nothing runs.
  Chara* plain = Make(2, kParty);
  // The id is the one that just worked for chara 1, so the missing AI is what makes the difference
  // here.
  Run(CommandBtl::kExecSkill, {"2", "400"});
  EXPECT_EQ(plain->currentSkill, nullptr);
}

TEST_F(CommandBtlSkillsTest, TheSelectionListIsFilledWalkedAndCounted) {
  Chara* owner = Make(1, kParty);
  Make(2, kParty);
  Make(100, kMonster);
  Make(101, kMonster);
  tenvo::battle::ScriptCharaSelection selection;
  // The chara points to a local of this test, so the pointer is cleared again at the end, before
  // the local is gone.
  owner->scriptSelection = &selection;
  Run(CommandBtl::kSelectTargets, {"1", std::to_string(tenvo::battle::Manager::kSelectMonsters)});
  EXPECT_EQ(Selected(selection), (std::vector<uint32_t>{100, 101}));
  EXPECT_EQ(RunInt(CommandBtl::kGetSelectRest, {"1"}), 2);
  Run(CommandBtl::kSkipTarget, {"1"});
  Run(CommandBtl::kSkipTarget, {"1"});
  Run(CommandBtl::kSkipTarget, {"1"});
  // Three skips over two entries stop at 2. This cursor is held at the end, unlike the one of the
  // target list, so the rest never falls below 0 here.
  EXPECT_EQ(selection.cursor, 2);
  EXPECT_EQ(RunInt(CommandBtl::kGetSelectRest, {"1"}), 0);
  // Appending keeps the cursor and adds each chara once; the rewind starts over.
  Run(CommandBtl::kAppendTargets, {"1", std::to_string(tenvo::battle::Manager::kSelectParty |
                                                       tenvo::battle::Manager::kSelectMonsters)});
  // The monsters are already in the list and keep their places; the party members follow them.
  // With the cursor still at 2 the rest is 4 - 2 = 2.
  EXPECT_EQ(Selected(selection), (std::vector<uint32_t>{100, 101, 1, 2}));
  EXPECT_EQ(RunInt(CommandBtl::kGetSelectRest, {"1"}), 2);
  Run(CommandBtl::kRewindTargets, {"1"});
  EXPECT_EQ(RunInt(CommandBtl::kGetSelectRest, {"1"}), 4);
  // A new selection empties the list first; a chara without a battle chara stores nothing.
  Run(CommandBtl::kSelectTargets, {"1", std::to_string(tenvo::battle::Manager::kSelectGiven)});
  // kSelectGiven yields the chara named by the command, so the four earlier entries are replaced
  // by the owner alone.
  EXPECT_EQ(Selected(selection), (std::vector<uint32_t>{1}));
  EXPECT_EQ(RunInt(CommandBtl::kGetSelectRest, {"55"}), 77);
  owner->scriptSelection = nullptr;
}

TEST_F(CommandBtlSkillsTest, ExtraAndBlockedSkillsAreListedOnce) {
  Chara* owner = Make(1, kParty);
  // 500 is given twice but listed once, at the place of its first addition, so 501 stays second.
  for (const char* id : {"500", "501", "500"}) Run(CommandBtl::kAddExtraSkill, {"1", id});
  for (const char* id : {"600", "600"}) Run(CommandBtl::kBlockSkill, {"1", id});
  // The count is asserted before the entries are read by index, so a short list ends the test here
  // and is not read past its end.
  ASSERT_EQ(owner->extraSkillIds.GetCount(), 2u);
  EXPECT_EQ(owner->extraSkillIds[0], 500);
  EXPECT_EQ(owner->extraSkillIds[1], 501);
  ASSERT_EQ(owner->sealedSkillIds.GetCount(), 1u);
  EXPECT_EQ(owner->sealedSkillIds[0], 600);
  // Each list has its own clearing command, and both must run to empty the two lists.
  Run(CommandBtl::kClearExtraSkills, {"1"});
  Run(CommandBtl::kClearBlockedSkills, {"1"});
  EXPECT_TRUE(owner->extraSkillIds.IsEmpty());
  EXPECT_TRUE(owner->sealedSkillIds.IsEmpty());
}

}  // namespace
}  // namespace battleflow_command_btl_skills_test
