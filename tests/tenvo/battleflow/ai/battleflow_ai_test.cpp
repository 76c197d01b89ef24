/*
 * Feeds small script texts to the battle AI and checks what loading leaves in it: routines with
 * their algorithms, skill rows, summon entries and log messages. A text is written as an AI file,
 * a status row ties that file to a chara, and making the chara runs the script, so the file and
 * the row must exist before the chara does. Later tests drive the loaded AI directly, through turn
 * ends, the craft list, a think that finds nothing to use, and script commands run on an actor.
 */
#include "battleflow/ai/battleflow_ai.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "battleflow/chara/battleflow_chara.h"
#include "battleflow/script/battleflow_command_btl.h"
#include "chara/actor/chara_actor.h"
#include "tenvo/battleflow/battleflow_fixture.h"

namespace {

using battleflow_test::AlgoLine;
using battleflow_test::Command;
using battleflow_test::Function;
using battleflow_test::SkillLine;
using tenvo::battle::BattleAI;
using tenvo::script::CommandBtl;

// The AI that LoadAi returns belongs to its chara, and the next LoadAi removes that chara, so a
// test must finish with one AI before it loads another.
class BattleAITest : public battleflow_test::BattleFixture {
 protected:
  // The AI of a monster whose AI file has the text. Each call writes a file of its own (a loaded
  // script is shared by name), and the charas made before go.
  BattleAI* LoadAi(const std::string& text, uint32_t chrId = 100) {
    battles_.RemoveAllCharas();
    actors_.clear();
    // The rows for all eight names are loaded once, on the first call. Row "Ai3" leads to the file
    // ai/ai_testfile3, so later calls only need to write their file.
    if (files_ == 0) {
      std::vector<std::string> names;
      for (int i = 0; i < kFiles; ++i) names.push_back("testfile" + std::to_string(i));
      LoadAiRows(names);
    }
    // A ninth call would have no status row to point at its file, so it fails the test and returns
    // null before anything is written.
    if (files_ >= kFiles) {
      ADD_FAILURE() << "more AI files than status rows";
      return nullptr;
    }
    WriteScript("ai/ai_testfile" + std::to_string(files_), text);
    // The index grows only here, after the file name has used it, so file and row share one
    // number: the first call pairs ai_testfile0 with "Ai0". The script is written first because
    // the AI reads it while the chara is being made.
    tenvo::battle::Chara* chara = MakeChara(chrId, "Ai" + std::to_string(files_++));
    EXPECT_NE(chara, nullptr);
    return chara != nullptr ? chara->ai : nullptr;
  }
  static std::string Repeat(const std::string& line, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) text += line;
    return text;
  }

  // The count restarts with each test, since gtest builds a new fixture for each one; the limit is
  // therefore eight loads within a single test.
  static constexpr int kFiles = 8;
  int files_ = 0;
};

TEST_F(BattleAITest, RoutineFunctionsRegisterTheirRoutinesInOrder) {
  // In "3102" the file defines Routine03, Routine01, Routine00 and Routine02 in that order, yet
  // the expected ids are 0123: the list follows the id, not the place in the file. Routine04
  // registers nothing. The current routine is the first one listed, so "2" alone starts at routine
  // 2.
  const struct {
    const char* routines;  // digits of the routine functions the file defines
    const char* expected;  // routine ids after Load
    int current;           // -1: none
  } cases[] = {{"02", "02", 0}, {"2", "2", 2}, {"4", "", -1}, {"", "", -1}, {"3102", "0123", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.routines);
    std::string text = Function("SkillTable", "");
    for (const char* d = c.routines; *d != '\0'; ++d) text += Function(std::string("Routine0") + *d, AlgoLine(60));
    BattleAI* ai = LoadAi(text);
    ASSERT_NE(ai, nullptr);
    std::string ids;
    for (const BattleAI::Routine* routine : ai->routines) ids += std::to_string(routine->id);
    EXPECT_EQ(ids, c.expected);
    if (c.current < 0) {
      EXPECT_EQ(ai->currentRoutine, nullptr);
    } else {
      ASSERT_NE(ai->currentRoutine, nullptr);
      EXPECT_EQ(ai->currentRoutine->id, c.current);
    }
  }
}

TEST_F(BattleAITest, RoutineIdsComeFromTheDigitsAfterTheSeventhCharacter) {
  // Reading starts at the eighth character and stops at the first non-digit, so "Routine3x9" gives
  // 3 and "SkillTable", where "ble" follows, gives 0. Names with nothing there, and null, also
  // give 0. A number too large for 32 bits is held at UINT32_MAX instead of wrapping.
  const struct {
    const char* name;
    uint32_t id;
  } cases[] = {{"Routine00", 0}, {"Routine03", 3}, {"Routine3x9", 3}, {"Routine", 0}, {"Short", 0},
               {"SkillTable", 0}, {"Routine12", 12}, {"Routine99999999999", UINT32_MAX}, {nullptr, 0}};
  for (const auto& c : cases) EXPECT_EQ(BattleAI::RoutineIdFromName(c.name), c.id) << (c.name ? c.name : "null");
}

TEST_F(BattleAITest, AlgorithmsOfAnInvalidRoutineAreRefused) {
  // SkillTable enters "Routine9", whose command 34 names routine 9.
  const std::string text = "function SkillTable\n  push fn:SkillTable\n  push @back\n  enter Routine9\nback:\n  return\n" +
                           Function("Routine9", AlgoLine(60)) + Function("Routine01", AlgoLine(60));
  BattleAI* ai = LoadAi(text);
  ASSERT_NE(ai, nullptr);
  EXPECT_NE(Log().find("BattleAI::routine_id 9 is invalid"), std::string::npos) << Log();
  // Routine01 is still registered, so the refused line of routine 9 does not end the load.
  ASSERT_EQ(ai->routines.GetCount(), 1u);
  EXPECT_EQ(ai->routines[0]->id, 1);
}

TEST_F(BattleAITest, LimitsRefuseThe33rdSkillAndAlgorithmWithTheirMessages) {
  // Routine01 holds exactly 32 algorithms after Routine00 has already overflowed. Both must end at
  // 32, which shows that the limit counts per routine and that the 32nd entry is still accepted.
  const std::string text = Function("SkillTable", Repeat(SkillLine(500, 1), 33)) +
                           Function("Routine00", Repeat(AlgoLine(60), 33)) +
                           Function("Routine01", Repeat(AlgoLine(61), 32));
  BattleAI* ai = LoadAi(text);
  ASSERT_NE(ai, nullptr);
  EXPECT_EQ(ai->skills.GetCount(), 32u);
  ASSERT_EQ(ai->routines.GetCount(), 2u);
  EXPECT_EQ(ai->routines[0]->algos.GetCount(), 32u);
  EXPECT_EQ(ai->routines[1]->algos.GetCount(), 32u);
  EXPECT_NE(Log().find("AIファイル(ai/ai_testfile0): 登録できるスキルの上限を超えています。上限32"), std::string::npos) << Log();
  EXPECT_NE(Log().find("AIファイル(ai/ai_testfile0): 登録できるアルゴの上限を超えています。上限32"), std::string::npos) << Log();
}

TEST_F(BattleAITest, SkillRowsTakeTheirArgumentsLettersAndCopiedTexts) {
  const std::string text = Function("SkillTable", SkillLine(501, 2, "", "CM", "Blade") + SkillLine(502, 4, "", "M") +
                                                      Command(CommandBtl::kAddAiSkill, {"70000", "1.5"}));
  BattleAI* ai = LoadAi(text, 321);
  ASSERT_NE(ai, nullptr);
  ASSERT_EQ(ai->skills.GetCount(), 3u);
  const tenvo::datatable::SkillParam& blade = ai->skills[0]->row;
  EXPECT_EQ(blade.id, 501);
  EXPECT_EQ(blade.kind, 2);
  EXPECT_EQ(blade.chrId, 321);
  // "CM" sets two bits and the "M" of the next row gives 0x1, so C is 0x2 here. Algorithm letters
  // use other bits: the same "CM" gives 0x21 there.
  EXPECT_EQ(blade.useFlags, 0x3u);
  EXPECT_STREQ(blade.name, "Blade");
  // This compares pointers, not texts: the row's name points into the entry's own string, so the
  // row is usable only as long as that entry lives.
  EXPECT_EQ(blade.name, ai->skills[0]->texts[1].CStr());  // a copy the AI owns
  EXPECT_EQ(ai->skills[1]->row.useFlags, 0x1u);
  // A u16 is cut to its low bits; a float where a string is wanted reads as "".
  EXPECT_EQ(ai->skills[2]->row.id, 70000 & 0xFFFF);
  EXPECT_EQ(ai->skills[2]->row.letters, 0u);
  EXPECT_STREQ(ai->skills[2]->row.name, "");
}

TEST_F(BattleAITest, AlgorithmsTakeTheirLettersAndTheAttackSkill) {
  const std::string text = Function("SkillTable", SkillLine(700, 1)) +
                           Function("Routine00", AlgoLine(62, "CSAEMQPx") + AlgoLine(60, "CM") + AlgoLine(61));
  BattleAI* ai = LoadAi(text);
  ASSERT_NE(ai, nullptr);
  ASSERT_EQ(ai->routines.GetCount(), 1u);
  const auto& algos = ai->routines[0]->algos;
  ASSERT_EQ(algos.GetCount(), 3u);
  EXPECT_EQ(algos[0].skillId, 700u);  // 62: the monster's attack skill, its first AI skill of kind 1
  // The seven letters before the x set seven bits, 0xFB, leaving 0x4 clear; the unknown x adds
  // nothing and does not spoil the others.
  EXPECT_EQ(algos[0].flags, 0xFBu);
  EXPECT_EQ(algos[1].flags, 0x21u);
  EXPECT_EQ(algos[2].flags, 0u);
  EXPECT_EQ(algos[0].percent, 100u);
  EXPECT_EQ(algos[0].maxUses, 255u);
  // Without a skill of kind 1 a monster's attack stays 62.
  BattleAI* plain = LoadAi(Function("Routine00", AlgoLine(62)));
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(plain->routines[0]->algos[0].skillId, 62u);
}

TEST_F(BattleAITest, ADuplicateSummonIdIsLoggedWithTheDisplayNameAndChangesNothing) {
  const std::string text =
      Function("SummonTable", Command(CommandBtl::kAddSummon, {"1", "\"wolf\"", "5", "6"}) +
                                  Command(CommandBtl::kAddSummon, {"2", "\"bat\"", "0", "1"}) +
                                  Command(CommandBtl::kAddSummon, {"1", "\"bear\"", "7", "8"}));
  BattleAI* ai = LoadAi(text);
  ASSERT_NE(ai, nullptr);
  // The first entry with an id wins: "bear" repeats id 1 and is dropped, so "wolf" keeps its
  // values 5 and 6 and the table holds two entries.
  ASSERT_EQ(ai->summonTable.GetCount(), 2u);
  EXPECT_STREQ(ai->summonTable[0].name.CStr(), "wolf");
  EXPECT_EQ(ai->summonTable[0].value2, 5);
  EXPECT_EQ(ai->summonTable[0].value3, 6);
  const std::string expected = std::string(ai->owner->GetDisplayName()) + ":召喚キャラIDが重複しています";
  EXPECT_NE(Log().find(expected), std::string::npos) << Log();
}

TEST_F(BattleAITest, FindRoutineLogsAMissingRoutine) {
  // Only routine 2 exists, so asking for 0 must return null. The message carries the chara's id 77
  // and the routine id padded to two digits, "00".
  BattleAI* ai = LoadAi(Function("Routine02", AlgoLine(60)), 77);
  ASSERT_NE(ai, nullptr);
  ASSERT_NE(ai->FindRoutine(2), nullptr);
  EXPECT_EQ(ai->FindRoutine(0), nullptr);
  const std::string expected = "ターンバトル：77(" + std::string(ai->owner->GetDisplayName()) + ") 指定のルーチンID(00)がありません。";
  EXPECT_NE(Log().find(expected), std::string::npos) << Log();
}

TEST_F(BattleAITest, TurnEndsCountWaitingAndHostileTurns) {
  // This test loads its own single row, so "Ai0" leads to ai_testfile here and not to LoadAi's
  // ai_testfile0. The three actors share that row and stay alive together.
  WriteScript("ai/ai_testfile", Function("Routine00", AlgoLine(60, "", 21) + AlgoLine(61, "", 20)));
  LoadAiRows({"testfile"});
  tenvo::battle::Chara* monster = MakeChara(100, "Ai0");
  tenvo::chara::Actor* ally = MakeActor(101, "Ai0");
  tenvo::chara::Actor* opponent = MakeActor(102, "Ai0", tenvo::chara::kCharaKindPlayer);
  ASSERT_NE(monster, nullptr);
  BattleAI* ai = monster->ai;
  // waitTurns counts turn ends of others since the AI's own last turn, while hostileTurns counts
  // only an unbroken run of opponents. Opponent, ally, opponent gives waits of 1, 2, 3 and hostile
  // counts of 1, 0, 1.
  ai->OnTurnEnd(opponent);
  EXPECT_EQ(ai->waitTurns, 1);
  EXPECT_EQ(ai->hostileTurns, 1);
  ai->OnTurnEnd(ally);
  EXPECT_EQ(ai->waitTurns, 2);
  EXPECT_EQ(ai->hostileTurns, 0);
  ai->OnTurnEnd(opponent);
  ai->OnTurnEnd(nullptr);  // ignored
  EXPECT_EQ(ai->waitTurns, 3);
  EXPECT_EQ(ai->hostileTurns, 1);
  // The monster's own turn end clears both counters but still counts for condition 21, so elapsed
  // reaches 4: two opponent turns, one ally turn and this one, without the null call.
  ai->OnTurnEnd(monster->actor);
  EXPECT_EQ(ai->waitTurns, 0);
  EXPECT_EQ(ai->hostileTurns, 0);
  const auto& algos = ai->routines[0]->algos;
  EXPECT_EQ(algos[0].elapsed, 4);  // condition 21 counts every turn end
  EXPECT_EQ(algos[1].elapsed, 0);
}

TEST_F(BattleAITest, CollectCraftsListsAiCraftsFirstThenTableCraftsOnce) {
  LoadTable(tenvo::datatable::kHolderSkill, "SkillParam", 176,
            {table_test::Row().U16(0, 900).U16(2, 0xFFFF).U8(16, 2), table_test::Row().U16(0, 901).U16(2, 0xFFFF).U8(16, 4)});
  const std::string text = Function("SkillTable", SkillLine(800, 3) + SkillLine(801, 4) + SkillLine(802, 1)) +
                           Function("Routine00", AlgoLine(900) + AlgoLine(901)) + Function("Routine01", AlgoLine(900));
  BattleAI* ai = LoadAi(text);
  ASSERT_NE(ai, nullptr);
  vrx::Array<const tenvo::datatable::SkillParam*> crafts;
  ai->CollectCrafts(crafts);
  std::string ids;
  for (const tenvo::datatable::SkillParam* craft : crafts) ids += std::to_string(craft->id) + " ";
  // The AI's own skills come first, in table order, without 801 of kind 4. Of the algorithms'
  // skills 900 follows once although both routines use it, and 901, whose row has 4 in byte 16
  // where 900 has 2, is left out.
  EXPECT_EQ(ids, "800 802 900 ");
}

TEST_F(BattleAITest, AThinkWithoutAUsableAlgorithmEndsWithTheWaitAndReturnsToIdle) {
  BattleAI* ai = LoadAi(Function("Routine00", AlgoLine(60)));
  ASSERT_NE(ai, nullptr);
  // Starting at 3 makes the final zero meaningful: it must come from the think having ended in a
  // wait, not from the initial value.
  ai->waitTurns = 3;
  ai->states.ChangeState(BattleAI::kStateThink);
  for (int frame = 0; frame < 3; ++frame) ai->Update(1.0f / 30.0f);
  EXPECT_EQ(ai->states.GetCurrentState(), BattleAI::kStateIdle);
  EXPECT_EQ(ai->decision.actionKind, BattleAI::ActionKind::kWait);
  EXPECT_EQ(ai->waitTurns, 0);
}

TEST_F(BattleAITest, CommandsForACharaWithoutAiChangeNothing) {
  LoadAiRows({"testfile"});
  // MakeActor gives an actor without a battle chara, so there is no AI to receive these commands;
  // they must do nothing and must not create a battle chara either.
  tenvo::chara::Actor* plain = MakeActor(5, "Ai0");
  RunCommand(plain, 13, CommandBtl::kAddAiSkill, {"1"});
  RunCommand(plain, 13, CommandBtl::kAddAiRoutine, {"1"});
  RunCommand(plain, 13, CommandBtl::kSetAiPoint, {"0xFFFE", "1.0", "2.0", "3.0"});
  EXPECT_EQ(plain->battleChara, nullptr);
}

TEST_F(BattleAITest, SetAiPointMovesTheNamedCharasAi) {
  BattleAI* ai = LoadAi(Function("Routine00", AlgoLine(60)));
  ASSERT_NE(ai, nullptr);
  // The command runs on the owner and the point lands in the owner's AI, so 0xFFFE reaches the
  // running chara itself. The whole number "2" is read as the float 2.0.
  RunCommand(ai->owner, 13, CommandBtl::kSetAiPoint, {"0xFFFE", "1.5", "2", "-3.25"});
  EXPECT_FLOAT_EQ(ai->specifiedMovePos.x, 1.5f);
  EXPECT_FLOAT_EQ(ai->specifiedMovePos.y, 2.0f);
  EXPECT_FLOAT_EQ(ai->specifiedMovePos.z, -3.25f);
}

TEST_F(BattleAITest, BrokenFilesLoadNothingAndLeakNothing) {
  // A cut file loads no AI script: the chara's AI holds nothing.
  WriteFile("script/ai/ai_broken.dat", std::vector<uint8_t>{'#', 's', 'c', 'p', 1, 2});
  // files_ is still 0 after this, so the LoadAi call further down loads its own rows, and "Ai0"
  // then leads to ai_testfile0 instead of the cut file.
  LoadAiRows({"broken"});
  tenvo::battle::Chara* chara = MakeChara(100, "Ai0");
  ASSERT_NE(chara, nullptr);
  EXPECT_TRUE(chara->ai->skills.IsEmpty());
  EXPECT_TRUE(chara->ai->routines.IsEmpty());
  // Forty skills: eight refused, the rest freed with the chara.
  BattleAI* ai = LoadAi(Function("SkillTable", Repeat(SkillLine(500, 1), 40)));
  ASSERT_NE(ai, nullptr);
  EXPECT_EQ(ai->skills.GetCount(), 32u);
  EXPECT_NE(Log().find("登録できるスキルの上限を超えています。上限32"), std::string::npos) << Log();
}

}  // namespace
