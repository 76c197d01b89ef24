// The battle commands on the battle's state: the state queries, the battle flags with the sound
// hold behind 0x1000, the forced result, the party's gauges kept around a scene, the side and
// weakness tests, entity flags and cooldowns, the skip control and the end of an action.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "battle/combat/battle_object.h"
#include "battle/manager/battle_hud.h"
#include "battle/manager/battle_turn_state.h"
#include "battleflow/chara/battleflow_chara.h"
#include "battleflow/script/battleflow_command_btl.h"
#include "battleflow/turn/battleflow_skip_action.h"
#include "core/audio/engine/audio.h"
#include "datatable/world/datatable_sound.h"
#include "fieldmap/party/fieldmap_party.h"
#include "savedata/savedata_manager.h"
#include "sound/sound_manager.h"
#include "support/audio_test_engine.h"
#include "tenvo/support/sound_fixture.h"
#include "tenvo/battleflow/script/battleflow_command_btl_fixture.h"

namespace battleflow_command_btl_flags_test {
namespace {

using tenvo::battle::Chara;
using tenvo::battle::TurnState;
using tenvo::script::CommandBtl;

// Adds one helper to the shared battle fixture, so a test can place a state machine directly in a
// state instead of driving it there through updates.
class CommandBtlFlagsTest : public battleflow_test::CommandBtlFixture {
 protected:
  // The machine standing in `state`, as after the frame that entered it.
  template <typename Machine>
  static void Stand(Machine& machine, int32_t state) {
    // With current and requested equal, no change is pending. A later look at GetRequestedState
    // then shows whether a command asked for a new state. The bottom entry of the stack is the one
    // written.
    machine.stack[0].current = machine.stack[0].requested = state;
  }
};

TEST_F(CommandBtlFlagsTest, TheBattleInfoKindsReadTheBattlesState) {
  Chara* acting = Listed(1, kParty, "Hero");
  Listed(100, kMonster);
  battles_.flags = 0x1006;
  battles_.turnCount = 7;
  battles_.defeatedEnemyCount = 3;
  battles_.previousTurnChrId = 100;
  battles_.actingChara = acting;
  struct Case {
    int32_t kind;
    int32_t expected;
  };
  // Kinds 1 and 5 read the same word, 0x1006: kind 5 gives it whole, while kind 1 gives 0x6 and so
  // leaves 0x1000 out. Kind 2 is the acting chara's chr id, 3 the previous one's, 7 the turn count
  // and 8 the defeated count; 4 and 12 answer 0.
  const Case reads[] = {{1, 0x6}, {2, 1}, {3, 100}, {5, 0x1006}, {7, 7}, {8, 3}, {4, 0}, {12, 0}};
  for (const Case& c : reads) {
    SCOPED_TRACE(c.kind);
    EXPECT_EQ(Result(CommandBtl::kGetBattleInfo, {std::to_string(c.kind)}), c.expected);
  }
  // The chara that acted before must still be listed.
  battles_.previousTurnChrId = 55;
  // Chara 55 was not listed, so the answer is 0xFFFF, the number for nobody, and not the id that
  // is still stored.
  EXPECT_EQ(Result(CommandBtl::kGetBattleInfo, {"3"}), 0xFFFF);
  // The result code as the scripts number it.
  const Case results[] = {{TurnState::kResultVictory, 1}, {TurnState::kResultDefeat, 2},
                          {TurnState::kResultAllowedDefeat, 2}, {TurnState::kResultEscape, 4},
                          {TurnState::kResultForcedEnd, 6}, {TurnState::kResultRunning, 3}};
  // Here Case::kind holds the turn state's result while the argument stays 6. Both defeats answer
  // 2, so a script cannot tell them apart through this kind; a battle still running answers 3.
  for (const Case& c : results) {
    SCOPED_TRACE(c.kind);
    turnState_.result = c.kind;
    EXPECT_EQ(Result(CommandBtl::kGetBattleInfo, {"6"}), c.expected);
  }
  // Outside a turn battle without an acting chara: the next turn's chara, else none.
  battles_.actingChara = nullptr;
  battles_.turnBattleActive = 0;
  const int32_t next = Result(CommandBtl::kGetBattleInfo, {"2"});
  // The expected id comes from the manager itself, so the test holds whichever of charas 1 and 100
  // is next in the order.
  const Chara* expected = battles_.GetNextTurnChara(true);
  EXPECT_EQ(next, expected != nullptr ? static_cast<int32_t>(expected->actor->chrId) : 0xFFFF);
  battles_.RemoveAllCharas();
  EXPECT_EQ(Result(CommandBtl::kGetBattleInfo, {"2"}), 0xFFFF);
}

TEST_F(CommandBtlFlagsTest, ALinkedAttackQueuedBehindAStartedOneIsReported) {
  Chara* chara = Listed(1, kParty, "Hero");
  tenvo::datatable::SkillParam link{};
  // Id 1071 is what the query has to recognise in the second entry; the same queue with id 20 in
  // that place answers 0.
  link.id = 1071;
  tenvo::datatable::SkillParam other{};
  other.id = 20;
  // Rebuilds the insert queue from pairs of state and skill, all for the same chara, and returns
  // the answer of kind 9. Emptying the queue first keeps entries of the preceding case from
  // counting.
  const auto queue = [&](std::vector<std::pair<int32_t, const tenvo::datatable::SkillParam*>> entries) {
    battles_.insertQueue.RemoveAll();
    for (const auto& [state, skill] : entries) {
      tenvo::battle::Manager::InsertEntry entry;
      entry.chara = chara;
      entry.state = state;
      entry.skill = skill;
      battles_.insertQueue.PushBack(entry);
    }
    return Result(CommandBtl::kGetBattleInfo, {"9"});
  };
  // An answer of 1 takes a first entry in state 1 and behind it one in state 0 with skill 1071.
  // The three checks that follow break one condition each: the second entry's skill, the first
  // entry's state, and there being a second entry at all.
  EXPECT_EQ(queue({{1, &link}, {0, &link}}), 1);
  EXPECT_EQ(queue({{1, &link}, {0, &other}}), 0);
  EXPECT_EQ(queue({{0, &link}, {0, &link}}), 0);
  EXPECT_EQ(queue({{1, &link}}), 0);
  // The entries point at link and other, which are locals of this test, so they have to leave the
  // queue before the body returns.
  battles_.insertQueue.RemoveAll();
}

// Runs the sound manager on an audio object whose engine records commands, so a test can count
// what a battle flag makes it send. TearDown undoes the steps of SetUp in reverse order.
class CommandBtlSoundHoldTest : public battleflow_test::CommandBtlFixture {
 protected:
  void SetUp() override {
    CommandBtlFixture::SetUp();
    LoadTable(tenvo::datatable::kHolderSE, "SETableData", sizeof(tenvo::datatable::SETableData),
              {sound_test::SERow(10002, "cursor", 1)});
    // There is no delete for this engine in the fixture; it is handed to audio_ and goes with
    // DestroyImpl. The raw pointer is kept for reading the recorded commands.
    engine_ = new test::AudioTestEngine();
    audio_.SetImpl(engine_);
    vrx::audio::Audio::SetInstance(&audio_);
    tenvo::sound::Manager::SetInstance(&sounds_);
    // Recording has to run before the first PlaySE, since the hold stops the sounds recorded so
    // far.
    sounds_.SetSECaptureMode(tenvo::sound::Manager::kCaptureStart);
  }
  void TearDown() override {
    // Both instances are cleared while the objects behind them still exist, so nothing can reach a
    // half destroyed manager through them.
    tenvo::sound::Manager::SetInstance(nullptr);
    vrx::audio::Audio::SetInstance(nullptr);
    audio_.DestroyImpl();
    CommandBtlFixture::TearDown();
  }
  // The stops of single plays queued so far.
  size_t Stops() const {
    size_t count = 0;
    for (const vrx::audio::AudioCommand* command : engine_->commands) {
      // The code tells which kind of block a command carries, so this check has to come before the
      // cast below.
      if (command->code != vrx::audio::kCommandStopSe) continue;
      const auto* block = static_cast<const vrx::audio::StopSeBlock*>(command->block);
      // A selector without a play id does not address a single play, so such a stop is left out of
      // the count.
      if (block->selector.playId != vrx::audio::kNoPlayId) ++count;
    }
    return count;
  }
  // While this flag is set the sound manager refuses new plays, and PlaySE answers kNoPlayId.
  bool Blocked() const { return (sounds_.GetFlags() & tenvo::sound::Manager::kFlagBlocked) != 0; }

  vrx::audio::Audio audio_;
  test::AudioTestEngine* engine_ = nullptr;
  tenvo::sound::Manager sounds_;
};

TEST_F(CommandBtlSoundHoldTest, SettingTheHoldStopsTheRecordedSoundsOnceAndClearingItLetsPlaysThrough) {
  // This is the one recorded play that the single stop counted further down belongs to.
  ASSERT_NE(sounds_.PlaySE(10002), vrx::audio::kNoPlayId);
  // Set again while set: nothing stops and plays go on.
  battles_.flags = 0x1000;
  // The bit was written straight into the word, so the command finds the hold already on. What
  // acts on the sounds is the change from clear to set, not the call.
  Run(nullptr, CommandBtl::kSetFlags, {"0x1000"});
  EXPECT_EQ(Stops(), 0u);
  EXPECT_FALSE(Blocked());

  battles_.flags = 0;
  // Two bits go in with one call. Bit 0x1 has to outlast the clearing of 0x1000 below, which takes
  // 0x1001 to 0x1.
  Run(nullptr, CommandBtl::kSetFlags, {"0x1001"});
  EXPECT_EQ(battles_.flags, 0x1001u);
  EXPECT_EQ(Stops(), 1u);
  EXPECT_TRUE(Blocked());
  EXPECT_EQ(sounds_.PlaySE(10002), vrx::audio::kNoPlayId);
  EXPECT_EQ(Result(CommandBtl::kTestFlags, {"0x1000"}), 1);

  // A string changes nothing either way.
  Run(nullptr, CommandBtl::kClearFlags, {"\"x\""});
  Run(nullptr, CommandBtl::kSetFlags, {"\"x\""});
  EXPECT_EQ(battles_.flags, 0x1001u);

  Run(nullptr, CommandBtl::kClearFlags, {"0x1000"});
  EXPECT_EQ(battles_.flags, 0x1u);
  EXPECT_FALSE(Blocked());
  EXPECT_NE(sounds_.PlaySE(10002), vrx::audio::kNoPlayId);
  EXPECT_EQ(Result(CommandBtl::kTestFlags, {"0x1000"}), 0);
  // Still the one stop from before: clearing the hold lifts the block and stops nothing.
  EXPECT_EQ(Stops(), 1u);
}

TEST_F(CommandBtlFlagsTest, TheResultKindKeepsOnlyTheForcedOutcomes) {
  struct Case {
    const char* code;
    int32_t expected;
    uint32_t flags;
  };
  // 1, 2 and 5 are kept, and 5 also raises battle flag 0x400. Other numbers store 0, and so does a
  // 5 passed as a string, which leaves the flag clear as well.
  const Case cases[] = {{"1", 1, 0}, {"2", 2, 0}, {"3", 0, 0}, {"5", 5, 0x400}, {"\"5\"", 0, 0}, {"9", 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    battles_.flags = 0;
    // 7 is not among the expected outcomes, so the cases that expect 0 also prove that the command
    // wrote the field and did not just leave it alone.
    turnState_.forcedResult = 7;
    Run(nullptr, CommandBtl::kSetResultKind, {c.code});
    EXPECT_EQ(turnState_.forcedResult, c.expected);
    EXPECT_EQ(battles_.flags, c.flags);
  }
}

TEST_F(CommandBtlFlagsTest, RestoredGaugesKeepTheirSharesOfTheNewMaxima) {
  tenvo::savedata::Manager save;
  // The save manager is a local of this test, so the last line of the body sets the instance back
  // to null before the object goes out of scope.
  tenvo::savedata::Manager::SetInstance(&save);
  tenvo::battle::Status& first = save.roster[1];
  tenvo::battle::Status& second = save.roster[2];
  first.chrId = 5;
  second.chrId = 6;
  // Chr ids 5 and 6 are the ones just given to the two roster entries; joining makes those entries
  // the party whose gauges are kept.
  ASSERT_TRUE(field_->GetCurrentParty()->Join(5, 0));
  ASSERT_TRUE(field_->GetCurrentParty()->Join(6, 0));
  const auto set = [](tenvo::battle::Status& status, int32_t hp, int32_t maxHp, int32_t ep, int32_t maxEp) {
    status.hp = hp;
    status.maxHp = maxHp;
    status.ep = ep;
    status.maxEp = maxEp;
  };
  // Without a snapshot nothing changes.
  set(first, 300, 1000, 0, 0);
  Run(nullptr, CommandBtl::kRestorePartyGauges, {});
  EXPECT_EQ(first.hp, 300);

  set(first, 300, 1000, 20, 0);
  set(second, 1, 1000, 10, 40);
  // What is kept is a share, not a number: 300 of 1000 HP for the first member, 1 of 1000 HP and
  // 10 of 40 EP for the second.
  Run(nullptr, CommandBtl::kSavePartyGauges, {});
  set(first, 300, 2000, 20, 50);
  set(second, 1, 50, 10, 80);
  // Each share is applied to the maximum that holds now: 30 percent of 2000 gives 600 HP, and a
  // quarter of 80 gives 20 EP.
  Run(nullptr, CommandBtl::kRestorePartyGauges, {});
  EXPECT_EQ(first.hp, 600);
  // A recorded maximum of 0 carries no share.
  EXPECT_EQ(first.ep, 0);
  // One thousandth of 50 is 0.05, which would cut down to 0. A member who had HP left must not
  // come back fallen, so 1 remains.
  EXPECT_EQ(second.hp, 1);
  EXPECT_EQ(second.ep, 20);
  // The snapshot is used up.
  set(first, 10, 2000, 0, 0);
  // If the 30 percent share were still stored, this call would bring the HP back to 600.
  Run(nullptr, CommandBtl::kRestorePartyGauges, {});
  EXPECT_EQ(first.hp, 10);
  tenvo::savedata::Manager::SetInstance(nullptr);
}

TEST_F(CommandBtlFlagsTest, TheSideTestsCombineAndFlagsZeroAlsoAskForALivingChara) {
  Listed(1, kParty, "Hero");
  Chara* monster = Listed(100, kMonster);
  Chara* fallen = Listed(101, kMonster);
  // With no HP left, chara 101 is still listed as a monster, which separates the test for a side
  // from the test for life.
  StatusOf(fallen).hp = 0;
  struct Case {
    const char* chara;
    const char* tests;
    int32_t expected;
  };
  // 0x1 accepts the party member and 0x8 the monsters. The tests must all hold: 101 passes 0x8,
  // but 0x18 adds the demand for life and fails. Tests of 0 ask for life alone, and 55, which
  // names nobody, answers 0.
  const Case cases[] = {
      {"1", "0x1", 1},    {"1", "0x8", 0},   {"100", "0x8", 1}, {"100", "0x1", 0},
      {"100", "0", 1},    {"101", "0", 0},   {"101", "0x8", 1}, {"101", "0x18", 0},
      {"1", "0", 1},      {"55", "0", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.chara << " " << c.tests);
    EXPECT_EQ(Result(CommandBtl::kIsSide, {c.chara, c.tests}), c.expected);
  }
  // A number that names no actor is compared with the listed charas' chr ids.
  field_->charas.RemoveAll();
  // The field no longer knows any actor, so 100 can be found only through the battle's own list,
  // which still holds the monster.
  EXPECT_EQ(Result(CommandBtl::kIsSide, {"100", "0x8"}), 1);
  EXPECT_EQ(monster->actor->chrId, 100u);
}

TEST_F(CommandBtlFlagsTest, CharaQueriesAndFlags) {
  Chara* hero = Listed(1, kParty, "Hero");
  Chara* bare = Listed(2, kParty, "Bare");
  Chara* monster = Listed(100, kMonster);
  // 20 lies exactly on the threshold: the hero counts as weak here and no longer does at 21
  // further down.
  StatusOf(hero).hp = 20;
  StatusOf(bare).hp = 20;
  StatusOf(monster).hp = 20;
  struct Case {
    const char* what;
    uint32_t index;
    std::vector<std::string> arguments;
    int32_t expected;
  };
  // For kIsOpponent the order of the arguments matters. An unknown second chara still counts as an
  // opponent, so 100 against 55 gives 1, while an unknown first chara gives no result at all.
  const Case cases[] = {
      {"weak at a fifth of its HP", CommandBtl::kIsWeak, {"1"}, 1},
      {"weak without the animation", CommandBtl::kIsWeak, {"2"}, 0},
      {"a weak monster", CommandBtl::kIsWeak, {"100"}, 0},
      {"weak: nobody", CommandBtl::kIsWeak, {"55"}, 0},
      {"a monster against a member", CommandBtl::kIsOpponent, {"1", "100"}, 1},
      {"two members", CommandBtl::kIsOpponent, {"1", "2"}, 0},
      {"a monster against nobody", CommandBtl::kIsOpponent, {"100", "55"}, 1},
      {"nobody against a monster", CommandBtl::kIsOpponent, {"55", "100"}, kNoResult},
      {"mode in a turn battle", CommandBtl::kSelectByMode, {"1"}, 1},
      {"the other mode in a turn battle", CommandBtl::kSelectByMode, {"2"}, 0},
      {"zero", CommandBtl::kReturnZero, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Result(c.index, c.arguments), c.expected);
  }
  StatusOf(hero).hp = 21;
  EXPECT_EQ(Result(CommandBtl::kIsWeak, {"1"}), 0);

  Run(nullptr, CommandBtl::kSetObjectFlags, {"1", "0x30"});
  Run(nullptr, CommandBtl::kClearObjectFlags, {"1", "0x10"});
  // Setting 0x30 and then clearing 0x10 leaves 0x20, so both commands touch just the bits they are
  // given.
  EXPECT_EQ(hero->GetObject()->flags, 0x20u);
  // The word holds 0x20 and the test asks for 0x21: one shared bit is enough for 1, the whole mask
  // need not be set.
  EXPECT_EQ(Result(CommandBtl::kTestObjectFlags, {"1", "0x21"}), 1);
  EXPECT_EQ(Result(CommandBtl::kTestObjectFlags, {"1", "0x10"}), 0);
  EXPECT_EQ(Result(CommandBtl::kTestObjectFlags, {"55", "0x10"}), kNoResult);

  // The cooldown starts only when the last one ran out.
  EXPECT_EQ(Result(CommandBtl::kSetCooldown, {"1", "2.5"}), 1);
  EXPECT_EQ(Result(CommandBtl::kSetCooldown, {"1", "9.0"}), 0);
  // The refused start changes nothing, and the timer keeps the 2.5 of the first call.
  EXPECT_FLOAT_EQ(hero->GetObject()->scriptTimer, 2.5f);
  // An unknown chara answers 1 just as a started cooldown does, so a script cannot take 1 as proof
  // that the chara exists.
  EXPECT_EQ(Result(CommandBtl::kSetCooldown, {"55", "9.0"}), 1);

  // The number is stored as given, a negative one included, and clearing puts kNoMarkerEffect
  // back.
  Run(nullptr, CommandBtl::kSetHideEffect, {"1", "-1"});
  EXPECT_EQ(hero->markerEffect, -1);
  Run(nullptr, CommandBtl::kClearHideEffect, {"1"});
  EXPECT_EQ(hero->markerEffect, Chara::kNoMarkerEffect);
  Run(nullptr, CommandBtl::kSetActionFlag, {"1", "5"});
  // An argument of 5 leaves 1 in the field: it is a yes or no mark and does not keep the number
  // passed.
  EXPECT_EQ(hero->actionFinished, 1);
  EXPECT_EQ(Result(CommandBtl::kTestStatusFlags, {"1", "0xFF"}), 0);
}

TEST_F(CommandBtlFlagsTest, SkipIsAllowedByScriptsAndReportedByItsState) {
  Run(nullptr, CommandBtl::kAllowSkip, {"1"});
  EXPECT_EQ(skip_.skipArmed, 1);
  // Allowing a skip arms it without starting one, so the query still answers 0.
  EXPECT_EQ(Result(CommandBtl::kIsSkipping, {}), 0);
  // The flag alone is enough for 1. It is cleared again below so that the end state has to bring
  // about the same answer by itself.
  skip_.skipping = 1;
  EXPECT_EQ(Result(CommandBtl::kIsSkipping, {}), 1);
  skip_.skipping = 0;
  Stand(skip_.stateMachine, tenvo::battle::SkipAction::kStateEnd);
  EXPECT_EQ(Result(CommandBtl::kIsSkipping, {}), 1);
  // The damage step counts only under the system option, which no save data sets.
  Stand(skip_.stateMachine, tenvo::battle::SkipAction::kStateDamage);
  EXPECT_EQ(Result(CommandBtl::kIsSkipping, {}), 0);
  Stand(skip_.stateMachine, tenvo::battle::SkipAction::kStateIdle);
  Run(nullptr, CommandBtl::kAllowSkip, {"0"});
  EXPECT_EQ(skip_.skipArmed, 0);
}

TEST_F(CommandBtlFlagsTest, EndingAnActionMarksItOnceAndHandsTheTurnOn) {
  Chara* chara = Listed(1, kParty, "Hero");
  Stand(chara->stateMachine, Chara::kStateExecSkill);
  // This bit is set beforehand to show that ending the action drops it: afterwards the word equals
  // kEndedByScript alone.
  chara->actionFlags = tenvo::battle::ActionFlags::kChargeTargetsCollected;
  Stand(turnState_.machine, TurnState::kSlotAction);
  Run(nullptr, CommandBtl::kEndAction, {"1"});
  EXPECT_EQ(chara->actionFlags, tenvo::battle::ActionFlags::kEndedByScript);
  // The turn is handed on through the chara's brave attack state, and its chr id is noted as the
  // previous actor.
  EXPECT_EQ(chara->stateMachine.GetRequestedState(), Chara::kStateBraveAttack);
  EXPECT_EQ(battles_.previousActorId, 1u);
  // Ended already: nothing more.
  Stand(chara->stateMachine, Chara::kStateExecSkill);
  // The ended mark of the first call is still set, so this call requests no state and the chara
  // stays in kStateExecSkill.
  Run(nullptr, CommandBtl::kEndAction, {"1"});
  EXPECT_EQ(chara->stateMachine.GetRequestedState(), Chara::kStateExecSkill);
  // A counter ends without handing on.
  chara->actionFlags = 0;
  // With the mark cleared above, the command acts again. It sets the mark for a counter too but
  // leaves the requested state as it was.
  Stand(chara->stateMachine, Chara::kStateCounter);
  Run(nullptr, CommandBtl::kEndAction, {"1"});
  EXPECT_EQ(chara->actionFlags, tenvo::battle::ActionFlags::kEndedByScript);
  EXPECT_EQ(chara->stateMachine.GetRequestedState(), Chara::kStateCounter);
  // Outside the turn loop the HUD comes back.
  Stand(turnState_.machine, TurnState::kSlotNone);
  hud_.fades[0].current = 0.0f;
  chara->actionFlags = 0;
  Run(nullptr, CommandBtl::kEndAction, {"1"});
  // The command starts a fade and no update runs here, so the check reads the target and not the
  // current value.
  EXPECT_FLOAT_EQ(hud_.fades[0].target, 1.0f);
}

}  // namespace
}  // namespace battleflow_command_btl_flags_test
