// The battle manager's difficulty and battle levels, the battle script's hooks on named threads,
// and the game-over menu's retry into the manager's states.
#include <gtest/gtest.h>

#include <string>

#include "battle/manager/battle_manager.h"
#include "battlestatus/battlestatus_record.h"
#include "core/script/script_file.h"
#include "core/script/script_value.h"
#include "datatable/manager/datatable_manager.h"
#include "scenario/scenario_flags.h"
#include "script/manager/script_manager.h"
#include "tenvo/battleflow/battleflow_fixture.h"

namespace battleflow_manager_difficulty_test {
namespace {

using tenvo::battle::Manager;

// SetDifficulty sets this scenario flag when the stored level really changes and either the old or
// the new one is 4, the highest.
constexpr uint32_t kCrossFlag = 303;

// Script globals hold tagged value words, so a plain integer has to be wrapped like this before it
// is stored in one or compared with one.
uint32_t Int(int32_t value) { return vrx::script::Value::FromInt(value).GetWord(); }

class BattleManagerDifficulty : public battleflow_test::BattleFixture {
 protected:
  // Level rows keyed 1 to 3 (field) and 0 to 4 (turn), their second value the key times 10.
  void LoadLevels() {
    // The field rows have no key 0, unlike the turn rows, so a field level below 1 must be clamped
    // to 1 to find a row.
    std::vector<table_test::Row> field;
    for (int32_t key = 1; key <= 3; ++key) field.push_back(table_test::Row().I32(0, key).I32(4, key * 10));
    std::vector<table_test::Row> turn;
    for (int32_t key = 0; key <= 4; ++key) turn.push_back(table_test::Row().I32(0, key).I32(4, key * 10));
    LoadSections(tenvo::datatable::kHolderBattleSys,
                 {{"BattleLevelField", 28, field, {}}, {"BattleLevelTurn", 28, turn, {}}});
  }
};

TEST_F(BattleManagerDifficulty, TheDifficultyIsClampedAndCrossingTheHighestLevelSetsItsFlag) {
  // A word that is neither an integer nor a float stands for a global never set.
  constexpr uint32_t kUnset = 0;
  // If this word counted as a number, the unset cases below would only repeat the integer ones.
  ASSERT_FALSE(vrx::script::Value(kUnset).IsInt() || vrx::script::Value(kUnset).IsFloat());
  struct Case {
    uint32_t before;
    int32_t level;
    int32_t stored;
    bool flag;
  };
  // The flag follows the levels after clamping: 0 to 9 stores 4 and crosses upwards, 4 to -1
  // stores 0 and crosses downwards, while 4 to 4 changes nothing and 0 to 3 stays below. An unset
  // global counts as 0, so going to 4 from there crosses too.
  for (const Case& c : {Case{Int(0), 9, 4, true}, Case{Int(4), -1, 0, true}, Case{Int(3), 4, 4, true},
                        Case{Int(4), 2, 2, true}, Case{kUnset, 4, 4, true}, Case{Int(0), 3, 3, false},
                        Case{Int(1), 2, 2, false}, Case{Int(4), 4, 4, false}, Case{kUnset, 1, 1, false}}) {
    // The flag outlives an iteration; left set, it would fail the later cases that expect none.
    scripts_->ClearScenarioFlag(kCrossFlag);
    tenvo::scenario::SetGlobalWork(Manager::kDifficultyGlobal, c.before);
    battles_.SetDifficulty(c.level);
    EXPECT_EQ(Manager::GetDifficulty(), c.stored) << c.level;
    // GetDifficulty also accepts a float, so only the raw word shows that an integer was stored.
    EXPECT_EQ(tenvo::scenario::GetGlobalWork(Manager::kDifficultyGlobal), Int(c.stored)) << c.level;
    EXPECT_EQ(tenvo::scenario::GetFlag(kCrossFlag), c.flag) << c.before << " -> " << c.level;
  }
  // A float global reads truncated; anything else as 0.
  tenvo::scenario::SetGlobalWork(Manager::kDifficultyGlobal, vrx::script::Value::FromFloat(3.7f).GetWord());
  EXPECT_EQ(Manager::GetDifficulty(), 3);
  tenvo::scenario::SetGlobalWork(Manager::kDifficultyGlobal, kUnset);
  EXPECT_EQ(Manager::GetDifficulty(), 0);
}

TEST_F(BattleManagerDifficulty, TheFieldLevelAndDifficultyPickTheirRows) {
  // A reference to the shared rows: RefreshBattleLevels writes them and the checks read its result
  // through this name.
  tenvo::battle::BattleLevelRows& rows = tenvo::battle::CurrentBattleLevels();
  rows = tenvo::battle::BattleLevelRows{};
  battles_.RefreshBattleLevels(false);
  EXPECT_FALSE(rows.hasField);  // no table: no rows
  LoadLevels();
  struct Case {
    uint32_t fieldLevel;
    int32_t difficulty;
    int32_t fieldKey;
    int32_t turnKey;
  };
  // Field levels are held to 1 to 3, so -2 takes row 1 and 7 takes row 3; the float 2.9 is
  // truncated to 2. The difficulty picks its turn row directly, 0 included.
  for (const Case& c : {Case{Int(-2), 0, 1, 0}, Case{Int(7), 4, 3, 4}, Case{Int(2), 3, 2, 3},
                        Case{vrx::script::Value::FromFloat(2.9f).GetWord(), 1, 2, 1}}) {
    // Emptied each time, so rows found by the previous case cannot pass for this one's.
    rows = tenvo::battle::BattleLevelRows{};
    tenvo::scenario::SetGlobalWork(Manager::kFieldLevelGlobal, c.fieldLevel);
    tenvo::scenario::SetGlobalWork(Manager::kDifficultyGlobal, Int(c.difficulty));
    battles_.RefreshBattleLevels(false);
    ASSERT_TRUE(rows.hasField && rows.hasTurn) << c.fieldKey;
    EXPECT_EQ(rows.field[0], c.fieldKey);
    EXPECT_EQ(rows.field[1], c.fieldKey * 10);
    EXPECT_EQ(rows.turn[0], c.turnKey);
    EXPECT_EQ(rows.difficulty, c.difficulty);
  }
  // The rows are not part of the fixture, so they are emptied here for whatever test runs next.
  rows = tenvo::battle::BattleLevelRows{};
}

TEST_F(BattleManagerDifficulty, BattleScriptHooksNeedAGoodThreadIdAnIdleThreadAndTheFunction) {
  // "Loop" waits a frame at a time for ever; "Once" ends at once.
  WriteScript("battle/testhooks", "function Loop\nloop_Loop:\n  push 1.0\n  command 0 7 1\n  drop_values 1\n"
                                  "  jump loop_Loop\n  return\nfunction Once\n  return\n");
  vrx::script::Script* script =
      scripts_->LoadScript("battle/testhooks", tenvo::script::kOwnerKeyAny, tenvo::script::ScriptKind::kResident, false);
  ASSERT_NE(script, nullptr);
  // The id and function name are ones that could work; the call fails because the manager has no
  // script yet.
  EXPECT_FALSE(battles_.CallCharaScript(0xF8, "Once", nullptr));  // no battle script
  battles_.battleScript = script;
  struct Case {
    uint32_t thread;
    const char* function;
    bool started;
    bool logged;
  };
  // The order matters: "Loop" occupies its thread from the fourth case on, so "Once" is then
  // refused on 0xF8, and on 0x98 as well, without an id error. 0x37 reaches an idle thread and
  // starts. Only a bad id is logged; a missing function or a busy thread just returns false.
  for (const Case& c : {Case{0x08, "Once", false, true}, Case{0xFB, "Once", false, true},
                        Case{0xF8, "Missing", false, false}, Case{0xF8, "Loop", true, false},
                        Case{0xF8, "Once", false, false}, Case{0x98, "Once", false, false},
                        Case{0x37, "Once", true, false}}) {
    capture_.Clear();
    EXPECT_EQ(battles_.CallCharaScript(c.thread, c.function, nullptr), c.started) << std::hex << c.thread;
    EXPECT_EQ(Log().find("スレッドIDが不正です") != std::string::npos, c.logged) << std::hex << c.thread;
  }
  // "Loop" never ends by itself, so its thread is stopped before the script is detached from the
  // manager.
  if (tenvo::script::Thread* thread = scripts_->FindNamedThread(0xF8)) thread->Stop();
  battles_.battleScript = nullptr;
}

TEST_F(BattleManagerDifficulty, TheGameOverRetryWaitsUnderAFadeAndWeakensTheEnemies) {
  battles_.stateMachine.Reset(Manager::kStateGameOver);
  // Reset only requests the state; this update enters it, so the retry starts from a running
  // game-over menu.
  battles_.stateMachine.Update(0.0f);
  battles_.enemyWeakenCount = 1;
  battles_.RetryBattle(1);
  EXPECT_EQ(battles_.enemyWeakenCount, 2);
  EXPECT_EQ(battles_.retryInProgress, 1);
  // The fade is pushed on level 1 while level 0 already has the wait requested, its current state
  // being -1 and no longer the game-over menu. Popping the fade therefore leads into the wait.
  EXPECT_EQ(battles_.stateMachine.depth, 1);
  EXPECT_EQ(battles_.stateMachine.GetRequestedState(), Manager::kStateFadeOut);
  EXPECT_EQ(battles_.stateMachine.stack[0].current, -1);
  EXPECT_EQ(battles_.stateMachine.stack[0].requested, Manager::kStateRetryWait);
}

}  // namespace
}  // namespace battleflow_manager_difficulty_test
