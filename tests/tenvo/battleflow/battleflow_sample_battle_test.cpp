// A turn battle on the sample world, end to end: the field bench's real loading thread, tables,
// scripts and scenes of the sample content as the build writes them, with the battle started as
// the application starts it (tests/tenvo/support/field/field_world.h) and nothing of the battle
// registered by hand. After a new game the party walks up to the beetle of "sample01" and starts
// the battle with the monsters engaging it; the battle runs on the spot, the player's side by its
// AI, speaking its battle lines, to its result, and the field takes over again; a lost battle
// retried from the game-over menu starts again with the party as it began. On "sample02" the
// warden's talk starts an event battle against the beetle it makes.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "battle/combat/battle_object.h"
#include "battle/manager/battle_manager.h"
#include "battle/manager/battle_result_dialog.h"
#include "battle/manager/battle_turn_state.h"
#include "battleflow/turn/battleflow_game_over.h"
#include "battleflow/chara/battleflow_chara.h"
#include "battleflow/result/battleflow_result_plate.h"
#include "chara/actor/chara_actor.h"
#include "core/input/input.h"
#include "core/scene/scene_actor.h"
#include "event/event_manager.h"
#include "event/event_que.h"
#include "fieldmap/actors/fieldmap_monster_area_actor.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "fieldmap/party/fieldmap_party.h"
#include "platform/vectormath/vectormath.h"
#include "savedata/savedata_manager.h"
#include "script/manager/script_manager.h"
#include "ui/list/ui_menu.h"
#include "ui/manager/ui_manager.h"
#include "ui/message/ui_message.h"
#include "tenvo/support/field/field_bench.h"
#include "tenvo/support/field/field_world.h"

namespace battleflow_sample_battle_test {
namespace {

// The party of a new game, leader first, and the beetle of sample01.
constexpr uint32_t kParty[] = {0, 1, 2};
constexpr uint32_t kBeetle = 300;
// The warden of sample02, whose talk starts the event battle, and the beetle that battle makes; the
// named script thread the talk runs on.
constexpr uint32_t kWarden = 101;
constexpr uint32_t kEventBeetle = 301;
constexpr uint32_t kTalkThread = 0xF1;
// The party's craft, paid with CP.
constexpr uint16_t kRisingEdge = 1;
// A battle ends well within a minute of frames.
constexpr int kBattleFrames = 60 * 60;
// The pad action that decides a menu's row.
constexpr int32_t kActionConfirm = 20;

using tenvo::battle::Manager;
using BattleRun = field_world::World::BattleRun;

class SampleBattleTest : public field_bench::FieldBench {
 protected:
  void SetUp() override {
    FieldBench::SetUp();
    ASSERT_NO_FATAL_FAILURE(StartSampleGame());
  }

  void TearDown() override {
    input_.leftStick = vrx::InputVector{};
    FieldBench::TearDown();
  }
  std::string error_;

  void MeetTheBeetle(const std::vector<uint32_t>& lineup = {}) {
    std::string error;
    ASSERT_TRUE(world_.MeetSampleBeetle(lineup, &error)) << error << "\n" << LogText();
  }

  // Aster meets the beetle alone, at 1 HP and without the EP to heal; the log starts empty.
  void MeetTheBeetleAloneAtOneHp(tenvo::battle::Status** leader) {
    ClearLog();
    ASSERT_NO_FATAL_FAILURE(MeetTheBeetle({0}));
    *leader = save_->FindCharaRecord(0);
    ASSERT_NE(*leader, nullptr);
    (*leader)->hp = 1;
    (*leader)->ep = 0;
  }

  // The lines logged at the warning level and above, the field's progress lines left out.
  std::string LoggedWarnings() const {
    std::string text;
    for (const std::string& line : LogLines()) {
      if (line.rfind("Map Load", 0) != 0 && line != "Scene Load Finish") text += line + "\n";
    }
    return text;
  }
};

TEST_F(SampleBattleTest, ThePartyMeetsTheBeetleAndWins) {
  ClearLog();
  ASSERT_NO_FATAL_FAILURE(MeetTheBeetle());
  // A new game's party took up its roster records at level 1, and the battle entered it with the
  // beetle.
  for (uint32_t chrId : kParty) {
    const tenvo::battle::Status* roster = save_->FindCharaRecord(chrId);
    ASSERT_NE(roster, nullptr) << chrId;
    EXPECT_EQ(roster->level, 1) << chrId;
  }
  std::vector<uint32_t> entered;
  for (const tenvo::battle::Chara* chara : battles_.charas) entered.push_back(chara->actor->chrId);
  EXPECT_EQ(entered, (std::vector<uint32_t>{0, 1, 2, kBeetle}));
  tenvo::fieldmap::MonsterAreaActor* area = field_->FindChara(kBeetle)->monsterArea;
  ASSERT_NE(area, nullptr);
  ASSERT_FALSE(area->entries.IsEmpty());
  const int32_t alive = area->entries[0].alive;

  size_t played = world_.engine->commands.size();
  const BattleRun run = world_.RunTurnBattle(kBattleFrames);
  // The party spoke its battle lines from the content's voice table: Aster's greeting and the
  // members' turn starts.
  size_t battleLines = 0;
  for (const std::string& name : world_.engine->TakePlayedNames(&played)) {
    battleLines += name.find("battle_voice") != std::string::npos ? 1 : 0;
  }
  EXPECT_GE(battleLines, 2u);
  // Encounter, the battle's begin and its turns, the result, the end, and the field again.
  EXPECT_EQ(run.states, (std::vector<int32_t>{Manager::kStateEncounter, Manager::kStateBattleBegin,
                                              Manager::kStateTurnBattle, Manager::kStatePreEnd, Manager::kStateEnd,
                                              Manager::kStateField}))
      << LogText();
  // Everybody acted, each turn went to the chara whose AT delay came first, and the beetle fought
  // back more than once.
  std::map<uint32_t, int> turns;
  for (const field_world::World::BattleTurn& turn : run.turns) {
    ++turns[turn.chrId];
    EXPECT_TRUE(turn.soonest) << turn.chrId;
  }
  for (uint32_t chrId : {0u, 1u, 2u, kBeetle}) EXPECT_GT(turns[chrId], 0) << chrId;
  EXPECT_GT(turns[kBeetle], 1);
  // A craft was paid from CP: whoever used it ends below its CP maximum, which its hits alone
  // would have kept full.
  bool craftPaid = false;
  for (uint32_t chrId : kParty) {
    const auto found = run.skills.find(chrId);
    if (found == run.skills.end() || std::find(found->second.begin(), found->second.end(), kRisingEdge) == found->second.end()) {
      continue;
    }
    const tenvo::battle::Status* roster = save_->FindCharaRecord(chrId);
    craftPaid |= roster->cp < roster->maxCp;
  }
  EXPECT_TRUE(craftPaid);
  EXPECT_TRUE(run.popupShown);

  // The beetle fell and is gone, counted against its area; the battle's record holds it and the
  // sepith it dropped.
  EXPECT_EQ(field_->FindChara(kBeetle), nullptr);
  EXPECT_EQ(area->entries[0].alive, alive - 1);
  EXPECT_EQ(area->entries[0].defeated, 1);
  EXPECT_EQ(save_->battleRecord.defeatedEnemies[0].chrId, kBeetle);
  int32_t sepith = 0;
  for (const int32_t gain : save_->battleRecord.sepithGains) sepith += gain;
  EXPECT_GT(sepith, 0);

  // Once the field has been calm for two seconds the result dialog opens by itself from its
  // layout: it tallies the record into the party's experience and the result log, counts on its
  // plates, ends after its display time and runs its end hook, and is idle again.
  const tenvo::battle::ResultDialog& dialog = *battles_.resultDialog;
  ASSERT_NE(dialog.layout, nullptr);
  const int32_t expBefore = save_->FindCharaRecord(0)->exp;
  std::vector<int32_t> dialogStates{dialog.state};
  bool platesShown = false;
  played = world_.engine->commands.size();
  for (int frame = 0; frame < 20 * 60 && !(dialogStates.size() > 1 && dialog.state == 0); ++frame) {
    world_.frame();
    if (dialog.state != dialogStates.back()) dialogStates.push_back(dialog.state);
    platesShown |= dialog.plates[0] != nullptr && dialog.plates[0]->HoldsChara() && !dialog.plates[0]->root->IsHidden();
  }
  EXPECT_EQ(dialogStates, (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 7, 0})) << LogText();
  EXPECT_TRUE(platesShown);
  // The dialog's opening had the battle voices speak: the victory line, or a level-up line when
  // somebody rose a level.
  size_t resultLines = 0;
  for (const std::string& name : world_.engine->TakePlayedNames(&played)) {
    resultLines += name.find("battle_voice") != std::string::npos ? 1 : 0;
  }
  EXPECT_GE(resultLines, 1u);
  EXPECT_GT(save_->FindCharaRecord(0)->exp, expBefore);
  EXPECT_FALSE(save_->battleRecord.HoldsResult());
  ASSERT_TRUE(save_->HasBattleResultLog());
  EXPECT_EQ(save_->battleResultLog.defeatedEnemies[0].chrId, kBeetle);
  std::vector<int32_t> logged;
  for (const tenvo::savedata::BattleResultChara& line : save_->battleResultCharas) {
    if (line.chrId != tenvo::savedata::kBattleResultNoChara) logged.push_back(line.chrId);
  }
  EXPECT_EQ(logged, (std::vector<int32_t>{0, 1, 2}));

  // The field again: the leader under the player's control, the party beside it, the battle gone.
  EXPECT_EQ(battles_.turnBattleActive, 0);
  EXPECT_TRUE(battles_.charas.IsEmpty());
  ASSERT_NE(field_->player.chara, nullptr);
  EXPECT_EQ(field_->player.chara->chrId, 0u);
  EXPECT_EQ(field_->followerCount, 2u);
  for (uint32_t chrId : kParty) {
    tenvo::chara::Actor* member = field_->FindChara(chrId);
    ASSERT_NE(member, nullptr);
    EXPECT_LT(vmath::Length(member->GetTransform()->position - field_->player.chara->GetTransform()->position), 12.0f);
  }
  EXPECT_EQ(LoggedWarnings(), "");
}

TEST_F(SampleBattleTest, ALeaderAloneAtOneHpFallsAndTheGameOverMenuOpens) {
  tenvo::battle::Status* leader = nullptr;
  ASSERT_NO_FATAL_FAILURE(MeetTheBeetleAloneAtOneHp(&leader));
  const BattleRun run = world_.RunTurnBattle(kBattleFrames);
  EXPECT_EQ(run.states, (std::vector<int32_t>{Manager::kStateEncounter, Manager::kStateBattleBegin,
                                              Manager::kStateTurnBattle, Manager::kStateGameOver}))
      << LogText();
  EXPECT_EQ(leader->hp, 0);
  EXPECT_EQ(battles_.turnState->result, tenvo::battle::TurnState::kResultDefeat);
  EXPECT_NE(battles_.turnBattleActive, 0);
  EXPECT_NE(field_->FindChara(kBeetle), nullptr);
  // The game-over menu's first frame.
  world_.frame();
  EXPECT_NE(battles_.gameOver, nullptr);
  EXPECT_EQ(LoggedWarnings(), "");
}

TEST_F(SampleBattleTest, TheWardensTalkOnSample02StartsTheEventBattleAgainstTheBeetleItMakes) {
  // A new game on sample02: the warden stands there, and no beetle yet.
  std::string error;
  ASSERT_TRUE(world_.NewGame(&error)) << error;
  EnterField();
  field_->MapJump("sample02", nullptr, vmath::Vector3(0.0f), 0.0f, 0);
  for (int i = 0; i < 600 && (field_->busy != 0 || !PushedStates().empty()); ++i) world_.frame();
  ASSERT_EQ(std::string(field_->currentMapName.CStr()), "sample02");
  tenvo::chara::Actor* warden = field_->FindChara(kWarden);
  ASSERT_NE(warden, nullptr);
  EXPECT_EQ(field_->FindChara(kEventBeetle), nullptr);
  // The story events, as the application makes them once the field is up.
  tenvo::event::EventQue queue;
  tenvo::event::Manager events;
  events.queue = &queue;
  ClearLog();

  // His talk function, as a talk with him runs it: a story event of its own with his line,
  // confirmed, then the battle's start, which makes the beetle of the area's row (the row belongs
  // to the talk's event, whose id stays the current one after its end) and waits for its load.
  ASSERT_TRUE(scripts_->RunFunctionOnThread(kTalkThread, "map.TalkRell", warden, nullptr, nullptr, 0));
  tenvo::ui::Message* message = nullptr;
  for (int i = 0; i < 60 && (message == nullptr || !message->IsOpen()); ++i) {
    world_.frame();
    message = world_.gameUi->FindMessage();
  }
  ASSERT_NE(message, nullptr);
  EXPECT_STREQ(message->GetText(), "A beetle crawled out by the steps. Stand ready!");
  for (int press = 0; press < 4 && message->IsOpen(); ++press) {
    for (int i = 0; i < 15; ++i) world_.frame();
    world_.Press(field_world::World::PadOf(tenvo::ui::Message::kActionConfirm));
  }
  for (int i = 0; i < 120 && battles_.turnBattleActive == 0; ++i) world_.frame();
  ASSERT_NE(battles_.turnBattleActive, 0) << LogText();
  tenvo::chara::Actor* beetle = field_->FindChara(kEventBeetle);
  ASSERT_NE(beetle, nullptr);
  EXPECT_TRUE(beetle->loaded.load());
  ASSERT_NE(beetle->monsterArea, nullptr);
  EXPECT_STREQ(beetle->monsterArea->GetName(), "area02");
  EXPECT_EQ(events.GetEventId(), 6);
  EXPECT_EQ(events.GetKind(), 0u);
  EXPECT_EQ(battles_.lastTurnBattleStart.flags,
            Manager::TurnBattleStartFlag::kEventBattle | Manager::TurnBattleStartFlag::kResultDialog);
  std::vector<uint32_t> entered;
  for (const tenvo::battle::Chara* chara : battles_.charas) entered.push_back(chara->actor->chrId);
  EXPECT_EQ(entered, (std::vector<uint32_t>{0, 1, 2, kEventBeetle}));

  // The battle runs to its result, whose dialog (the start's flag) waits for a confirm; the talk,
  // which waited for the battle's end, is over with it.
  const BattleRun run = world_.RunTurnBattle(kBattleFrames);
  EXPECT_EQ(run.states.back(), Manager::kStateEventBattleEnd) << LogText();
  for (int press = 0; press < 20 && battles_.turnBattleActive != 0; ++press) {
    for (int i = 0; i < 15; ++i) world_.frame();
    world_.Press(field_world::World::PadOf(kActionConfirm));
  }
  for (int i = 0; i < 60 && battles_.turnBattleActive != 0; ++i) world_.frame();
  EXPECT_EQ(battles_.turnBattleActive, 0) << LogText();
  EXPECT_EQ(battles_.stateMachine.GetCurrentState(), Manager::kStateField) << LogText();
  EXPECT_EQ(field_->FindChara(kEventBeetle), nullptr);
  for (int i = 0; i < 5; ++i) world_.frame();
  const std::vector<std::string> running = RunningFunctions();
  EXPECT_EQ(std::find(running.begin(), running.end(), "TalkRell"), running.end());
  EXPECT_EQ(LoggedWarnings(), "");
}

// The story events of sample02 that hand the field back (the errand, row 2; the tree found, row 3;
// the errand's time run out, row 4, which the battle's end serves from the event queue when the
// time ran out during the battle): each begin hides the party, and each script has to show the
// whole party again before its end. A member left hidden is not stepped: the leader's script
// threads stand still, so a field attack started after the event waits in its Ani function for
// ever and the leader can no longer move or open a menu. The rows run in the story's order.
TEST_F(SampleBattleTest, TheStoryEventsOfSample02ShowThePartyAgainAndTheLeadersFieldAttackThenEnds) {
  ASSERT_TRUE(world_.NewGame(&error_)) << error_;
  EnterField();
  field_->MapJump("sample02", nullptr, vmath::Vector3(0.0f), 0.0f, 0);
  for (int i = 0; i < 600 && (field_->busy != 0 || !PushedStates().empty()); ++i) world_.frame();
  ASSERT_EQ(std::string(field_->currentMapName.CStr()), "sample02");
  tenvo::event::EventQue queue;
  tenvo::event::Manager events;
  events.queue = &queue;

  for (const uint32_t row : {2u, 3u, 4u}) {
    SCOPED_TRACE(row);
    // Started as the queue starts it; whatever it shows confirmed until it is over.
    ASSERT_TRUE(events.SetNextEvent(row));
    ASSERT_TRUE(events.StartEvent());
    ASSERT_EQ(events.GetKind(), 1u);
    for (int press = 0; press < 40 && events.GetKind() != 0; ++press) {
      for (int i = 0; i < 15 && events.GetKind() != 0; ++i) world_.frame();
      if (events.GetKind() != 0) world_.Press(field_world::World::PadOf(tenvo::ui::Message::kActionConfirm));
    }
    ASSERT_EQ(events.GetKind(), 0u) << LogText();
    for (int i = 0; i < 10; ++i) world_.frame();

    for (uint32_t chrId : kParty) {
      const tenvo::chara::Actor* chara = field_->FindChara(chrId);
      ASSERT_NE(chara, nullptr) << chrId;
      EXPECT_EQ(chara->charaFlags & tenvo::chara::Actor::kCharaFlagDisable, 0u) << chrId;
      EXPECT_EQ(chara->GetFlags() & vrx::kActorNoUpdate, 0u) << chrId;
    }
    // The strike is over well within a second.
    world_.Press(field_world::World::PadOf(0));
    ASSERT_TRUE(world_.LeaderSwinging()) << LogText();
    for (int i = 0; i < 60 && world_.LeaderSwinging(); ++i) world_.frame();
    EXPECT_FALSE(world_.LeaderSwinging()) << LogText();
  }
}

TEST_F(SampleBattleTest, ARetryAfterTheFallPutsThePartyBackAsTheBattleBegan) {
  tenvo::battle::Status* leader = nullptr;
  ASSERT_NO_FATAL_FAILURE(MeetTheBeetleAloneAtOneHp(&leader));
  // The party and the leader's place once the battle has begun and taken its snapshot.
  for (int i = 0; i < kBattleFrames && battles_.stateMachine.GetCurrentState() != Manager::kStateTurnBattle; ++i) {
    world_.frame();
  }
  ASSERT_EQ(battles_.stateMachine.GetCurrentState(), Manager::kStateTurnBattle) << LogText();
  const uint32_t partyIndex = field_->partyIndex;
  std::vector<std::vector<int32_t>> lists;
  std::vector<int32_t> limits;
  for (const tenvo::fieldmap::Party& party : field_->parties) {
    std::vector<int32_t> members;
    for (uint32_t i = 0; i < party.count; ++i) members.push_back(party.entries[i].chrId);
    lists.push_back(members);
    limits.push_back(party.memberLimit);
  }
  ASSERT_FALSE(lists[partyIndex].empty());
  tenvo::chara::Actor* aster = field_->FindChara(0);
  ASSERT_NE(aster, nullptr);
  const vmath::Vector3 began = aster->GetTransform()->position;

  const BattleRun lost = world_.RunTurnBattle(kBattleFrames);
  ASSERT_EQ(lost.states.back(), Manager::kStateGameOver) << LogText();
  // The game-over menu opens with its cursor on the retry, which the player confirms once the menu
  // takes input.
  for (int i = 0; i < 600 && (battles_.gameOver == nullptr || battles_.gameOver->GetMenu() == nullptr); ++i) {
    world_.frame();
  }
  ASSERT_NE(battles_.gameOver, nullptr);
  ASSERT_NE(battles_.gameOver->GetMenu(), nullptr);
  for (int i = 0; i < 120 && battles_.gameOver->GetMenu() != nullptr && !battles_.gameOver->GetMenu()->decided; ++i) {
    world_.Press(field_world::World::PadOf(kActionConfirm));
  }
  // Frames until the retry's restore has run.
  bool restored = false;
  for (int i = 0; i < kBattleFrames && !restored; ++i) {
    restored = battles_.stateMachine.GetCurrentState() == Manager::kStateRetry;
    world_.frame();
  }
  ASSERT_TRUE(restored) << LogText();
  EXPECT_EQ(field_->partyIndex, partyIndex);
  for (uint32_t list = 0; list < lists.size(); ++list) {
    const tenvo::fieldmap::Party& party = field_->parties[list];
    std::vector<int32_t> members;
    for (uint32_t i = 0; i < party.count; ++i) members.push_back(party.entries[i].chrId);
    EXPECT_EQ(members, lists[list]) << list;
    EXPECT_EQ(party.memberLimit, limits[list]) << list;
  }
  ASSERT_NE(field_->player.chara, nullptr);
  EXPECT_EQ(field_->player.chara, aster);
  EXPECT_LT(vmath::Length(aster->GetTransform()->position - began), 0.01f);
  // The fallen leader stands again for the new attempt.
  EXPECT_GT(leader->hp, 0);
  EXPECT_EQ(LoggedWarnings(), "");
}

// The leader's field attack at a unit from the beetle lands: the strike's particle meets it and the
// field skill takes HP off it and fills its stun gauge. Struck until stunned, the beetle gives the
// encounter that follows the first strike.
TEST_F(SampleBattleTest, TheFieldStrikeLandsAndAStunnedBeetleGivesTheFirstStrike) {
  ASSERT_TRUE(world_.StartEffects(&error_)) << error_;
  ClearLog();
  ASSERT_TRUE(world_.NewGame(&error_));
  world_.EnterField();
  world_.RunMapChange();
  tenvo::chara::Actor* beetle = field_->FindChara(kBeetle);
  ASSERT_NE(beetle, nullptr);
  ASSERT_NE(beetle->battleObject, nullptr);
  const tenvo::battle::Status& status = *beetle->battleObject->GetStatus();
  const int32_t full = status.hp;
  world_.WalkTo(vmath::Vector3(3.0f, 0.0f, -1.0f), 0.3f, 600, 0.5f);
  bool landed = false;
  for (int tries = 0; tries < 8 && !landed; ++tries) {
    world_.WalkTo(beetle->GetTransform()->position, 1.0f, 900, 0.5f);
    world_.Press(field_world::World::PadOf(0));
    for (int i = 0; i < 40 && !landed; ++i) {
      world_.frame();
      landed = status.hp < full;
    }
  }
  ASSERT_TRUE(landed) << LogText();
  EXPECT_GT(status.stunGauge, 0.0f);
  EXPECT_EQ(battles_.turnBattleActive, 0);

  for (int tries = 0; tries < 12 && !world_.SampleBeetleStunned() && battles_.turnBattleActive == 0; ++tries) {
    world_.WalkTo(beetle->GetTransform()->position, 1.0f, 120, 0.5f);
    world_.Press(field_world::World::PadOf(0));
    for (int i = 0; i < 30 && !world_.SampleBeetleStunned(); ++i) world_.frame();
  }
  ASSERT_TRUE(world_.SampleBeetleStunned()) << world_.SampleBeetleFieldState() << "\n" << LogText();
  for (int i = 0; i < 120 && (battles_.CanStartTurnBattle() != 0 || world_.LeaderSwinging()); ++i) world_.frame();
  ASSERT_TRUE(world_.SampleBeetleStunned()) << world_.SampleBeetleFieldState();
  world_.Press(field_world::World::PadOf(2));
  ASSERT_NE(battles_.turnBattleActive, 0) << LogText();
  EXPECT_NE(battles_.startFlags & 0x02u, 0u) << std::hex << battles_.startFlags;
}

// Whatever the draws of the battle and the field, the encounter's beetle joins the battle it
// starts, is fought turn by turn and falls, and the result dialog opens on the win.
class SampleBattleSeedTest : public SampleBattleTest, public ::testing::WithParamInterface<uint32_t> {};

TEST_P(SampleBattleSeedTest, TheBeetleJoinsIsFoughtAndTheResultOpens) {
  battles_.random.seed(GetParam());
  field_->random.seed(GetParam());
  ClearLog();
  // Up to the beetle with the field attack first, then the encounter.
  std::string error;
  ASSERT_TRUE(world_.MeetSampleBeetle({}, &error, true)) << error << "\n" << LogText();
  bool beetleListed = false;
  for (const tenvo::battle::Chara* chara : battles_.charas) beetleListed |= chara->actor->chrId == kBeetle;
  ASSERT_TRUE(beetleListed) << LogText();
  const BattleRun run = world_.RunTurnBattle(kBattleFrames);
  size_t partyTurns = 0;
  for (const field_world::World::BattleTurn& turn : run.turns) partyTurns += turn.chrId != kBeetle ? 1 : 0;
  EXPECT_GT(partyTurns, 0u);
  EXPECT_EQ(field_->FindChara(kBeetle), nullptr) << LogText();
  EXPECT_EQ(save_->battleRecord.defeatedEnemies[0].chrId, kBeetle);
  const tenvo::battle::ResultDialog& dialog = *battles_.resultDialog;
  bool opened = false;
  for (int frame = 0; frame < 10 * 60 && !opened; ++frame) {
    world_.frame();
    opened = dialog.state >= tenvo::battle::ResultDialog::kStateIn;
  }
  EXPECT_TRUE(opened) << LogText();
}

INSTANTIATE_TEST_SUITE_P(Seeds, SampleBattleSeedTest,
                         ::testing::Values(1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 9u, 10u, 11u, 99u, 12345u, 0xBEEFu, 0xC0FFEEu,
                                           0x5EEDu));

// Two worlds made anew, as two runs of the program, play the same battle.
TEST(SampleBattleRunsTest, TheSameSeedGivesTheSameBattleTwice) {
  std::vector<std::vector<field_world::World::BattleTurn>> played;
  for (int attempt = 0; attempt < 2; ++attempt) {
    SCOPED_TRACE(attempt);
    field_world::Environment environment;
    field_world::World world;
    std::string error;
    const bool started = environment.Start(false, &error) && world.Start(false, &error) &&
                         world.LoadSampleContent(&error) && world.StartBattle(&error) &&
                         world.MeetSampleBeetle({}, &error);
    if (started) played.push_back(world.RunTurnBattle(kBattleFrames).turns);
    world.Stop();
    environment.Stop();
    ASSERT_TRUE(started) << error;
  }
  EXPECT_GT(played[0].size(), 4u);
  EXPECT_TRUE(played[0] == played[1]);
}

}  // namespace
}  // namespace battleflow_sample_battle_test
