// The field battle's services and watch: hits that engage and alert the listed monsters, the
// refresh of the listed monsters and their slots, the calm and alert states, the monsters' reset
// and respawn, the dying monsters, the voices and the stage-point moves.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "battle/field/battle_field_battle.h"
#include "battle/manager/battle_flow_link.h"
#include "battle/manager/battle_manager.h"
#include "battle/manager/battle_result_dialog.h"
#include "battleflow/field/battleflow_field_battle.h"
#include "datatable/chara/datatable_battle.h"
#include "savedata/savedata_manager.h"
#include "support/output_capture.h"
#include "tenvo/support/field/scenario_flag_store.h"

namespace battleflow_field_battle_test {
namespace {

using tenvo::battle::FieldBattle;
using tenvo::battle::FieldMonsterFacts;
using tenvo::battle::FieldMonsterLink;
using tenvo::battle::Manager;
using tenvo::fieldmap::monster::Monster;

// Stand-ins: monster i is entry i of g_monsters, its chara byte i of g_charas; the player stands
// at x = 0 and a monster's distance to it is its x.
struct FakeMonster {
  float x = 0.0f;
  // What monsterFacts returns. The link's markMonster writes the engaged and alerted marks back
  // into it, so a mark made by the code under test shows up in the next facts it reads.
  FieldMonsterFacts facts;
  // These inputs are set by a test: inView, heightOk and alwaysListed go out through measure, and
  // blocked through sightBlocked.
  bool inView = true;
  bool heightOk = true;
  bool alwaysListed = false;
  bool blocked = false;
  // Written only by the link, like measured and updates below, so a test can see what the watch
  // did to this monster.
  bool sightMark = false;
  bool measured = false;
  bool done = false;
  int32_t updates = 0;
  // -1 means that no reset reached this monster; a reset stores its flags here, and the tests pass
  // none that would read as -1.
  int32_t resetFlags = -1;
  tenvo::battle::VoiceFacts voice;
};
// More than the 64 candidates and the 32 slots, so the tests can overrun both limits.
constexpr uint32_t kMonsterCount = 80;
FakeMonster g_monsters[kMonsterCount];
// Only the addresses count: a byte stands for a chara and is never read as an actor.
char g_charas[kMonsterCount + 1];  // the last one is the player
char g_areas[4];
float g_areaSize = 10.0f;
bool g_dialogAllowed = true;
bool g_promptFound = true;
bool g_pinch = false;
// The log of the link's calls, in order. Tests compare it whole, so an extra call or a changed
// order fails as well.
std::vector<std::string> g_calls;

// Turns the pointer back into its index by subtraction, which works only for pointers that came
// from MonsterAt.
uint32_t Index(const Monster* monster) {
  return static_cast<uint32_t>(reinterpret_cast<const FakeMonster*>(monster) - g_monsters);
}
// The pointer is just a handle. The code under test must reach a monster through the link alone,
// as there is no real Monster behind it.
Monster* MonsterAt(uint32_t i) { return reinterpret_cast<Monster*>(&g_monsters[i]); }
FakeMonster& Fake(const Monster* monster) { return g_monsters[Index(monster)]; }
tenvo::chara::Actor* CharaAt(uint32_t i) { return reinterpret_cast<tenvo::chara::Actor*>(&g_charas[i]); }
tenvo::chara::Actor* Player() { return CharaAt(kMonsterCount); }
// The area's offset in g_areas is also its index in kAreaNames: 0 is north and 1 is south.
tenvo::fieldmap::MonsterAreaActor* AreaAt(uint32_t i) {
  return reinterpret_cast<tenvo::fieldmap::MonsterAreaActor*>(&g_areas[i]);
}
const char* const kAreaNames[] = {"north", "south", "east", "west"};

// The lambdas capture nothing, so everything they report or record has to live in the globals
// above.
FieldMonsterLink MakeMonsterLink() {
  FieldMonsterLink link;
  // Registration yields no monster here; the tests put theirs into the groups with Place.
  link.newMonster = [](tenvo::chara::Actor*, const uint8_t*) -> Monster* { return nullptr; };
  link.deleteMonster = [](Monster*) {};
  link.monsterChara = [](const Monster* monster) -> const tenvo::chara::Actor* { return CharaAt(Index(monster)); };
  link.monsterObject = [](Monster*) -> tenvo::battle::Object* { return nullptr; };
  link.monsterDefeated = [](tenvo::fieldmap::MonsterAreaActor*, const tenvo::battle::Object*) {};
  link.updateMonster = [](Monster* monster, float) { ++Fake(monster).updates; };
  link.monsterLeaving = [](const Monster* monster) { return Fake(monster).facts.leaving; };
  link.monsterDone = [](const Monster* monster) { return Fake(monster).done; };
  link.finishMonster = [](Monster* monster) { g_calls.push_back("finish " + std::to_string(Index(monster))); };
  link.monsterFacts = [](const Monster* monster) { return Fake(monster).facts; };
  // Each call carries one mark, compared by equality. A mark other than these three would be
  // ignored.
  link.markMonster = [](Monster* monster, uint32_t mark, bool on) {
    FakeMonster& fake = Fake(monster);
    if (mark == FieldMonsterLink::kMarkEngaged) fake.facts.engaged = on;
    if (mark == FieldMonsterLink::kMarkAlerted) fake.facts.alerted = on;
    if (mark == FieldMonsterLink::kMarkSight) fake.sightMark = on;
  };
  link.resetMonster = [](Monster* monster, uint32_t flags) { Fake(monster).resetFlags = static_cast<int32_t>(flags); };
  return link;
}
// Kept at namespace scope because the installer is given its address and the link must live as
// long as it is installed.
const FieldMonsterLink kMonsterLink = MakeMonsterLink();

// The player's index is kMonsterCount, one past the end of g_monsters, so it is answered with 0
// before the array is read.
float CharaX(const tenvo::chara::Actor* chara) {
  const uint32_t i = static_cast<uint32_t>(reinterpret_cast<const char*>(chara) - g_charas);
  return i == kMonsterCount ? 0.0f : g_monsters[i].x;
}

// Tells the player from the monsters by kind and measures along x only, so monsters at 5 and 13
// are 8 apart.
tenvo::battle::FieldAiLink MakeAiLink() {
  tenvo::battle::FieldAiLink link;
  link.charaKind = [](const tenvo::chara::Actor* chara) -> uint32_t { return chara == Player() ? 1u : 3u; };
  link.surfaceDistance = [](const tenvo::chara::Actor* a, const tenvo::chara::Actor* b) {
    return std::fabs(CharaX(a) - CharaX(b));
  };
  link.partyAttacked = [] { g_calls.push_back("party attacked"); };
  return link;
}
const tenvo::battle::FieldAiLink kAiLink = MakeAiLink();

tenvo::battle::MonsterAreaLink MakeAreaLink() {
  tenvo::battle::MonsterAreaLink link;
  link.areaName = [](const tenvo::fieldmap::MonsterAreaActor* area) {
    return kAreaNames[reinterpret_cast<const char*>(area) - g_areas];
  };
  return link;
}
const tenvo::battle::MonsterAreaLink kAreaLink = MakeAreaLink();

tenvo::battle::FieldBattleLink MakeWatchLink() {
  tenvo::battle::FieldBattleLink link;
  link.playerChara = [] { return Player(); };
  link.areaSize = [] { return g_areaSize; };
  link.playerOnLadder = [] { return false; };
  // Records that the monster was looked at, which is how a test tells the candidates from the
  // monsters beyond the limit.
  link.measure = [](Monster* monster, const tenvo::chara::Actor*) {
    FakeMonster& fake = Fake(monster);
    fake.measured = true;
    tenvo::battle::WatchMeasure measure;
    measure.distance = fake.x;
    measure.heightOk = fake.heightOk;
    measure.inView = fake.inView;
    measure.alwaysListed = fake.alwaysListed;
    return measure;
  };
  // The distance between two monsters, not to the player: monsters at 23 and 20 are 3 apart,
  // although both are far from the player.
  link.monsterDistance = [](Monster* a, Monster* b) { return std::fabs(Fake(a).x - Fake(b).x); };
  link.sightBlocked = [](Monster* monster, const tenvo::chara::Actor*) { return Fake(monster).blocked; };
  link.combatChrId = [](Monster* monster) { return Fake(monster).facts.chrId; };
  link.resultDialogAllowed = [] { return g_dialogAllowed; };
  link.clearPlayerTarget = [] { g_calls.push_back("clear player target"); };
  link.playPlaceMusic = [] { g_calls.push_back("place music"); };
  // std::to_string prints a float with six decimals, so a fade of 0.25 is logged as "0.250000".
  link.playBattleMusic = [](int32_t variant, float fade) {
    g_calls.push_back("battle music " + std::to_string(variant) + " " + std::to_string(fade));
  };
  link.setBattleFlags = [](uint32_t bits) { g_calls.push_back("battle flags " + std::to_string(bits)); };
  link.forgetMonsterTargets = [] { g_calls.push_back("forget targets"); };
  link.clearAreaMonsters = [](tenvo::fieldmap::MonsterAreaActor* area) {
    g_calls.push_back(std::string("clear ") + kAreaNames[reinterpret_cast<const char*>(area) - g_areas]);
  };
  link.placeMapMonsters = [] { g_calls.push_back("place monsters"); };
  link.fieldIdle = [] { return true; };
  link.voiceFacts = [](Monster* monster) { return Fake(monster).voice; };
  // A negative timer stands for a result dialog that is not running. Tests that need a running one
  // take the game's own function instead.
  link.resultTimer = [] { return -1.0f; };
  link.voiceCooldown = [] { return 1.0f; };
  link.partyInPinch = [] { return g_pinch; };
  link.requestActiveVoice = [](uint32_t trigger) { g_calls.push_back("voice " + std::to_string(trigger)); };
  // The call is logged before it answers, so a prompt that is not found still appears in the log.
  link.playCommandPrompt = [](int32_t prompt) {
    g_calls.push_back("prompt " + std::to_string(prompt));
    return g_promptFound;
  };
  link.showBattleArea = [](bool show) { g_calls.push_back(show ? "show area" : "hide area"); };
  link.moveToStagePoint = [](Manager&) { g_calls.push_back("to stage point"); };
  link.restoreFromStagePoint = [](Manager&) { g_calls.push_back("from stage point"); };
  return link;
}
const tenvo::battle::FieldBattleLink kWatchLink = MakeWatchLink();

// Sets up a manager whose monsters, areas and player are all fakes reached through links. A test
// sets the fakes' values, puts monsters into a group with Place, runs the watch or a service of
// the manager, and then reads the slots, the fakes and the call log.
class FieldBattleWatch : public ::testing::Test {
 protected:
  void SetUp() override {
    tenvo::battle::InstallFlowLink(nullptr);
    tenvo::battle::InstallFieldMonsterLink(&kMonsterLink);
    tenvo::battle::InstallFieldAiLink(&kAiLink);
    tenvo::battle::InstallMonsterAreaLink(&kAreaLink);
    tenvo::battle::InstallFieldBattleLink(&kWatchLink);
    scenario_test::InstallFlagStore();
    // The fakes are globals shared by all tests, so each one is put back to its defaults. A fresh
    // monster is 5 from the player, targetable and in view, so it is listed unless the test
    // changes it. Its chr id is 1000 plus its index, which lets a slot's id be traced back to its
    // monster.
    for (uint32_t i = 0; i < kMonsterCount; ++i) {
      g_monsters[i] = FakeMonster{};
      g_monsters[i].x = 5.0f;
      g_monsters[i].facts.targetable = true;
      g_monsters[i].facts.state = 1;
      g_monsters[i].facts.chrId = 1000 + i;
    }
    g_areaSize = 10.0f;
    g_dialogAllowed = true;
    g_promptFound = true;
    g_pinch = false;
    g_calls.clear();
    // Both managers are made the current instances before Initialize and the watch run.
    Manager::SetInstance(&battles_);
    tenvo::savedata::Manager::SetInstance(save_.get());
    // fieldBattle is dereferenced on the next line, so a failed initialization has to stop the
    // test here.
    ASSERT_TRUE(battles_.Initialize());
    battles_.fieldBattle->InstallStates();
    // Two groups, with the areas north and south. Place uses the first one unless told otherwise.
    for (uint32_t i = 0; i < 2; ++i) {
      tenvo::battle::MonsterAreaRecord group;
      group.area = AreaAt(i);
      battles_.monsterAreas.PushBack(std::move(group));
    }
  }
  void TearDown() override {
    // The manager is a member and outlives TearDown, so its lists are emptied while the links are
    // still installed and no fake pointers are left in them for its destructor.
    battles_.monsterAreas.RemoveAll();
    battles_.releasedMonsters.RemoveAll();
    Manager::SetInstance(nullptr);
    tenvo::savedata::Manager::SetInstance(nullptr);
    tenvo::battle::InstallFieldBattleLink(nullptr);
    tenvo::battle::InstallFieldMonsterLink(nullptr);
    tenvo::battle::InstallFieldAiLink(nullptr);
    tenvo::battle::InstallMonsterAreaLink(nullptr);
    scenario_test::RemoveFlagStore();
  }

  // Monsters [first, first + count) join group `group`.
  void Place(uint32_t first, uint32_t count, uint32_t group = 0) {
    // Appends without looking for duplicates, so a test that places the same monster again empties
    // the group first.
    for (uint32_t i = first; i < first + count; ++i) battles_.monsterAreas[group].monsters.PushBack(MonsterAt(i));
  }
  // Looks through all slots, so the answer does not depend on the order of the list.
  bool Listed(uint32_t i) const {
    for (const FieldBattle::Combatant& slot : battles_.fieldBattle->combatants) {
      if (slot.monster == MonsterAt(i)) return true;
    }
    return false;
  }
  FieldBattle& Watch() { return *battles_.fieldBattle; }

  // Declared before battles_, so it is destroyed after it.
  std::unique_ptr<tenvo::savedata::Manager> save_ = std::make_unique<tenvo::savedata::Manager>();
  Manager battles_;
};

// Covers the two ways onto the list. A near monster needs a free line of sight or its keep mark; a
// far one needs to be within the area's reach, close to a listed monster, in view and not behind a
// wall.
TEST_F(FieldBattleWatch, ListsNearMonstersAndFarOnesOnlyInReachNearAListedOneAndInSight) {
  struct Case {
    const char* what;
    float x;
    float area;
    bool neighbour;  // a second monster at 20
    bool inView;
    bool blocked;
    bool keep;
    bool listed;
  };
  // 21 counts as near and 23 as far. At 23 the monster gets in only with the neighbour at 20,
  // which is near, listed and 3 away from it. An area size of 0 takes that away again, and so does
  // being out of view. The keep mark beats a wall for the near monster at 10 but not for the far
  // one at 23.
  const Case cases[] = {
      {"near", 21.0f, 10.0f, false, true, false, false, true},
      {"far alone", 23.0f, 10.0f, false, true, false, false, false},
      {"far near a listed one", 23.0f, 10.0f, true, true, false, false, true},
      {"far beyond the area's reach", 23.0f, 0.0f, true, true, false, false, false},
      {"far out of view", 23.0f, 10.0f, true, false, false, false, false},
      {"near behind a wall", 10.0f, 10.0f, false, true, true, false, false},
      {"near behind a wall, kept", 10.0f, 10.0f, false, true, true, true, true},
      {"far behind a wall, kept", 23.0f, 10.0f, true, true, true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from an empty group and empty slots, so a monster listed by the case before
    // cannot stay on or serve as a neighbour.
    battles_.monsterAreas[0].monsters.RemoveAll();
    for (FieldBattle::Combatant& slot : Watch().combatants) slot = FieldBattle::Combatant{};
    g_areaSize = c.area;
    g_monsters[0].x = c.x;
    g_monsters[0].inView = c.inView;
    g_monsters[0].blocked = c.blocked;
    g_monsters[0].facts.keepListed = c.keep;
    g_monsters[1].x = 20.0f;
    // Monster 1 always gets its position but joins the group only in the cases that want a
    // neighbour.
    Place(0, c.neighbour ? 2 : 1);
    Watch().Refresh();
    EXPECT_EQ(Listed(0), c.listed);
    // A wall clears the sight mark even when the keep mark holds the monster on the list.
    if (c.blocked) {
      EXPECT_FALSE(g_monsters[0].sightMark);
    }
  }
}

// The slots are limited to 32, but the state is worked out from the whole list.
TEST_F(FieldBattleWatch, StoresThirtyTwoInOrderWhileEveryListedMonsterCountsForTheState) {
  // One more than the slots can hold. Monster 32 has no slot, and as the only alerted one it still
  // has to bring about the alert state.
  Place(0, 33);
  g_monsters[32].facts.alerted = true;
  g_monsters[3].facts.chrId = 0xFFFF;  // no combat entity: listed without chr id and actor
  Watch().Refresh();
  for (uint32_t i = 0; i < FieldBattle::kCombatantCount; ++i) EXPECT_EQ(Watch().combatants[i].monster, MonsterAt(i));
  EXPECT_FALSE(Listed(32));
  EXPECT_EQ(Watch().anyAlert, 1);
  // Refresh only requests the state; it is entered when the watch is updated.
  EXPECT_EQ(Watch().stateMachine.GetRequestedState(), FieldBattle::kStateAlert);
  EXPECT_EQ(Watch().combatants[1].chrId, 1001u);
  EXPECT_EQ(Watch().combatants[1].actor, CharaAt(1));
  EXPECT_EQ(Watch().combatants[3].chrId, 0xFFFFu);
  EXPECT_EQ(Watch().combatants[3].actor, nullptr);

  // One that leaves the list gives up its slot and the others move forward.
  g_monsters[1].facts.targetable = false;
  Watch().Refresh();
  EXPECT_EQ(Watch().combatants[1].monster, MonsterAt(2));
  EXPECT_EQ(Watch().combatants[31].monster, MonsterAt(32));
}

// The limit counts across groups, not for each one.
TEST_F(FieldBattleWatch, GathersSixtyFourCandidatesAtMost) {
  Place(0, 40);
  // 66 monsters in two groups. All 40 of the first are gathered and 24 of the second, so monster
  // 63 is the last one measured, and monster 64 is neither measured nor marked.
  Place(40, 26, 1);
  Watch().Refresh();
  EXPECT_TRUE(g_monsters[63].measured);
  EXPECT_TRUE(g_monsters[63].sightMark);
  EXPECT_FALSE(g_monsters[64].measured);
  EXPECT_FALSE(g_monsters[64].sightMark);
}

// Goes from alert to calm twice, with and without permission to show a result.
TEST_F(FieldBattleWatch, CalmsWhenNothingIsListedAndKeepsTheTacticalCountersForAnAllowedResult) {
  for (const bool allowed : {true, false}) {
    SCOPED_TRACE(allowed);
    g_dialogAllowed = allowed;
    g_calls.clear();
    // A count other than 0, so that a reset of the counter can be seen.
    save_->tacticalBonuses[4].times = 3;
    battles_.monsterAreas[0].monsters.RemoveAll();
    Place(0, 1);
    g_monsters[0].facts.alerted = true;
    // ResetState makes the second pass start afresh instead of from the calm state the first one
    // ended in.
    Watch().ResetState();
    Watch().Update(0.1f);
    EXPECT_EQ(Watch().stateMachine.GetCurrentState(), FieldBattle::kStateAlert);
    // Drops the calls made on going to alert, so that the log below holds only those of going
    // calm.
    g_calls.clear();
    battles_.fieldBattleVoiceTimer = 4.0f;
    battles_.monsterAreas[0].monsters.RemoveAll();
    // With the group empty, the watch gets two updates to leave the alert state and reach the calm
    // one.
    Watch().Update(0.1f);
    Watch().Update(0.1f);
    EXPECT_EQ(Watch().stateMachine.GetCurrentState(), FieldBattle::kStateCalm);
    EXPECT_EQ(Watch().combatants[0].monster, nullptr);
    EXPECT_EQ(battles_.fieldBattleVoiceTimer, 0.0f);
    // The counters are needed for the result, so they stay at 3 when it may be shown and go to 0
    // when it may not.
    EXPECT_EQ(save_->tacticalBonuses[4].times, allowed ? 3u : 0u);
    const std::vector<std::string> expected =
        allowed ? std::vector<std::string>{"place music"}
                : std::vector<std::string>{"clear player target", "place music"};
    EXPECT_EQ(g_calls, expected);
  }
}

// The stand-in field with the game's own answers from the result dialog and the save work.
tenvo::battle::FieldBattleLink WatchLinkWithGameRecords() {
  // A copy of the fake link in which four functions are replaced by the game's own, so the
  // decisions about the result come from the save data and the dialog. The link is returned by
  // value, and the caller has to keep it alive while it is installed.
  tenvo::battle::FieldBattleLink link = kWatchLink;
  const tenvo::battle::FieldBattleLink& game = tenvo::battle::GetGameFieldBattleLink();
  link.resultDialogAllowed = game.resultDialogAllowed;
  link.clearFieldBattleTally = game.clearFieldBattleTally;
  link.setBattleFlags = game.setBattleFlags;
  link.resultTimer = game.resultTimer;
  return link;
}

// Fills the battle record in different ways and checks whether it counts as something to show. The
// same run checks which bytes of the saved field battle block the calm clears.
TEST_F(FieldBattleWatch, GoingCalmAfterAnAlertKeepsTheTacticalCountersOnlyForAResultToShow) {
  const tenvo::battle::FieldBattleLink link = WatchLinkWithGameRecords();
  tenvo::battle::InstallFieldBattleLink(&link);
  struct Case {
    const char* what;
    void (*fill)(tenvo::savedata::Manager::BattleRecord&);
    bool kept;
  };
  // A defeated enemy counts only with experience: 12 is shown, none is not. The sepith gains are
  // judged by their sum, so 2 counts while 3 and -3 add up to 0 and do not.
  const Case cases[] = {
      {"nothing to show", [](tenvo::savedata::Manager::BattleRecord&) {}, false},
      {"an item", [](tenvo::savedata::Manager::BattleRecord& r) { r.items[0].itemId = 5; }, true},
      {"a defeated enemy",
       [](tenvo::savedata::Manager::BattleRecord& r) {
         r.defeatedEnemies[0].chrId = 2000;
         r.defeatedEnemies[0].experience = 12;
       },
       true},
      {"a defeated enemy without experience",
       [](tenvo::savedata::Manager::BattleRecord& r) { r.defeatedEnemies[0].chrId = 2000; }, false},
      {"a skill's experience", [](tenvo::savedata::Manager::BattleRecord& r) { r.experience[0].chrId = 1; }, true},
      {"sepith", [](tenvo::savedata::Manager::BattleRecord& r) { r.sepithGains[7] = 2; }, true},
      {"sepith gains that cancel out",
       [](tenvo::savedata::Manager::BattleRecord& r) {
         r.sepithGains[0] = 3;
         r.sepithGains[1] = -3;
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    save_->battleRecord.Reset();
    c.fill(save_->battleRecord);
    // Every byte of the field-battle block marked, the flag word clear.
    auto* block = reinterpret_cast<uint8_t*>(&save_->gameState);
    // A pattern other than 0 makes each cleared byte visible. The flag word and the counter are
    // set after this fill, so that it cannot overwrite them.
    std::memset(block, 0x5A, sizeof(tenvo::savedata::GameState));
    save_->fightFlags = 0;
    save_->tacticalBonuses[4].times = 3;
    battles_.monsterAreas[0].monsters.RemoveAll();
    Place(0, 1);
    g_monsters[0].facts.alerted = true;
    Watch().ResetState();
    Watch().Update(0.1f);
    ASSERT_EQ(Watch().stateMachine.GetCurrentState(), FieldBattle::kStateAlert);
    // The flag word started at 0, so going to alert sets exactly this flag. The same value is
    // expected again at the end, since the calm does not clear it.
    EXPECT_EQ(save_->fightFlags, tenvo::savedata::Manager::kFightFlagFieldAlert);
    battles_.monsterAreas[0].monsters.RemoveAll();
    Watch().Update(0.1f);
    Watch().Update(0.1f);
    ASSERT_EQ(Watch().stateMachine.GetCurrentState(), FieldBattle::kStateCalm);
    EXPECT_EQ(save_->tacticalBonuses[4].times, c.kept ? 3u : 0u);
    // The calm clears the attack counts and intervals (+0..+1, +4..+55) and nothing else.
    for (uint32_t i = 0; i < sizeof(tenvo::savedata::GameState); ++i) {
      // These four bytes hold the flag word, which is checked by its own name below.
      if (i >= 56 && i < 60) continue;
      // Two cleared ranges with a gap between them: bytes 2 and 3 must still hold the pattern.
      const bool cleared = i < 2 || (i >= 4 && i < 56);
      EXPECT_EQ(block[i], cleared ? 0 : 0x5A) << "byte " << i;
    }
    EXPECT_EQ(save_->fightFlags, tenvo::savedata::Manager::kFightFlagFieldAlert);
  }
  // The link above is local to this test, so another one is installed before it goes out of scope.
  tenvo::battle::InstallFieldBattleLink(&kWatchLink);
}

// The pinch voice depends on the pinch itself and on how long the result dialog has been running.
TEST_F(FieldBattleWatch, APinchIsVoicedOnceTheResultDialogHasRunFiveSeconds) {
  const tenvo::battle::FieldBattleLink link = WatchLinkWithGameRecords();
  tenvo::battle::InstallFieldBattleLink(&link);
  // The field voices are tested in the manager's field state; the update with no time passing
  // makes the requested state the current one.
  battles_.stateMachine.ChangeState(Manager::kStateField);
  battles_.stateMachine.Update(0.0f);
  tenvo::battle::ResultDialog& dialog = *battles_.resultDialog;
  // Runs one voice update on an empty log and is true only when the pinch voice is the single call
  // made.
  auto voiced = [this] {
    g_calls.clear();
    battles_.UpdateFieldBattleVoices(0.1f);
    return g_calls == std::vector<std::string>{"voice 4"};
  };
  g_pinch = true;
  EXPECT_FALSE(voiced());  // not running
  // The update by 0 enters the requested state, and the next one brings the timer to 5. The limit
  // has to be exceeded, so 5 is still silent and 5.5 is voiced.
  dialog.Request(2);
  dialog.Update(0.0f);
  dialog.Update(5.0f);
  EXPECT_FALSE(voiced());  // exactly 5
  dialog.Update(0.5f);
  EXPECT_TRUE(voiced());
  g_pinch = false;
  EXPECT_FALSE(voiced());
  g_pinch = true;
  // Back in its idle state the timer stops; a new opening starts it from 0.
  dialog.Request(0);
  dialog.Update(0.5f);
  // A negative timer marks a dialog that is not running, so the earlier 5.5 seconds do not carry
  // over.
  EXPECT_LT(dialog.runningTimer, 0.0f);
  EXPECT_FALSE(voiced());
  dialog.Request(2);
  dialog.Update(1.0f);
  // A new opening counts from 0: one second has passed, not 6.5.
  EXPECT_FLOAT_EQ(dialog.runningTimer, 1.0f);
  tenvo::battle::InstallFieldBattleLink(&kWatchLink);
}

// The music and the flags belong to entering the alert state, not to staying in it.
TEST_F(FieldBattleWatch, AlertPlaysTheBattleMusicInVariantZeroUnlessTheScenarioHoldsIt) {
  Place(0, 1);
  g_monsters[0].facts.alerted = true;
  Watch().Update(0.1f);
  // The log is compared in order: the music with variant 0 and a fade of 0.25, then the flags.
  EXPECT_EQ(g_calls, (std::vector<std::string>{"battle music 0 0.250000", "battle flags 2"}));
  g_calls.clear();
  // The state stays alert, so a second update makes no further call.
  Watch().Update(0.1f);
  EXPECT_TRUE(g_calls.empty());
  EXPECT_FALSE(Watch().IsAnyMonsterInState4());
  // The facts are changed without another refresh, so the answer comes from the monsters' present
  // state.
  g_monsters[0].facts.state = FieldMonsterFacts::kStateStunned;
  EXPECT_TRUE(Watch().IsAnyMonsterInState4());

  // With this scenario flag set the music is left out, but the battle flags are still set.
  scenario_test::Flags().insert(7);
  // Leaves the alert state so that the next update enters it again.
  Watch().ResetState();
  g_calls.clear();
  Watch().Update(0.1f);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"battle flags 2"}));
}

// A hit engages its target, alerts the listed monsters close to the target, and engages those that
// are fighting the party already.
TEST_F(FieldBattleWatch, AHitEngagesAndAlertsTheListedMonstersOnlyWhenThePartyIsInvolved) {
  Place(0, 4);
  // The list is made while all four stand at 5, and only then are they moved, so the distances
  // below affect the hit and not the listing.
  Watch().Refresh();
  g_monsters[0].x = 5.0f;   // the target
  g_monsters[1].x = 13.0f;  // 8 from it: alerted
  g_monsters[2].x = 14.0f;  // 9 from it: too far
  // The monster at 30 is 25 from the target, far beyond the alert distance, yet it gets engaged
  // because of its engaging fact.
  g_monsters[3].x = 30.0f;  // engages the party already
  g_monsters[3].facts.engaging = true;
  // Two characters for each monster, E for engaged and A for alerted. "E--A--E-" reads as monster
  // 0 engaged, 1 alerted, 2 unmarked and 3 engaged.
  auto marks = [] {
    std::string out;
    for (uint32_t i = 0; i < 4; ++i) out += std::string(g_monsters[i].facts.engaged ? "E" : "-") + (g_monsters[i].facts.alerted ? "A" : "-");
    return out;
  };
  // One monster hits another without the flag for it, so the hit leaves no marks. With the flag on
  // the next call, the same hit marks them as a hit by the player would.
  battles_.OnFieldAttackHit(CharaAt(2), CharaAt(0), 0);
  EXPECT_EQ(marks(), "--------");
  battles_.OnFieldAttackHit(CharaAt(2), CharaAt(0), Manager::kHitMonsterOnMonster);
  EXPECT_EQ(marks(), "E--A--E-");
  EXPECT_TRUE(g_calls.empty());

  // Clears both marks on all monsters, so that the player's hit has to set them again by itself.
  for (FakeMonster& fake : g_monsters) fake.facts.engaged = fake.facts.alerted = false;
  battles_.OnFieldAttackHit(Player(), CharaAt(0), 0);
  EXPECT_EQ(marks(), "E--A--E-");
  // A hit on the player is reported to the party's side, once. The hits before it made no such
  // call.
  battles_.OnFieldAttackHit(CharaAt(1), Player(), 0);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"party attacked"}));
}

// Starts with six listed monsters and rules out three of them, each for a different reason.
TEST_F(FieldBattleWatch, EngagedMonstersLeaveOutTheFinishedLeavingAndFadedOnes) {
  Place(0, 6);
  Watch().Refresh();
  g_monsters[0].facts.state = FieldMonsterFacts::kStateFinished;
  g_monsters[1].facts.leaving = true;
  g_monsters[2].facts.state = FieldMonsterFacts::kStateDying;  // its end has played
  g_monsters[3].facts.state = FieldMonsterFacts::kStateDying;
  // Also in the dying state, but with its dying and fading facts set, so unlike monster 2 it still
  // counts.
  g_monsters[3].facts.dying = g_monsters[3].facts.fading = true;
  g_monsters[4].facts.engaged = true;
  vrx::FixedArray<Monster*, Manager::kMaxEngagedMonsters> out;
  // An entry that does not belong, to show that the call empties the list before filling it.
  out.Add(MonsterAt(9));
  battles_.GetEngagedMonsters(out, false);
  EXPECT_EQ(std::vector<Monster*>(out.begin(), out.end()), (std::vector<Monster*>{MonsterAt(3), MonsterAt(4), MonsterAt(5)}));
  // The second argument narrows the result to the monsters marked as engaged, which leaves monster
  // 4 alone.
  battles_.GetEngagedMonsters(out, true);
  EXPECT_EQ(std::vector<Monster*>(out.begin(), out.end()), (std::vector<Monster*>{MonsterAt(4)}));

  // Stores the wider list of three, and from it the charas can be read without asking for the
  // monsters again.
  battles_.PublishEngagedMonsters();
  EXPECT_TRUE(battles_.IsFieldBattleActive());
  uint32_t count = 0;
  EXPECT_EQ(battles_.GetEngagedMonsters(&count)[0], CharaAt(3));
  EXPECT_EQ(count, 3u);
  EXPECT_FALSE(battles_.HasEngagingMonster());
  // Set after the publishing and without a new one, so the question is answered from the monsters'
  // present facts.
  g_monsters[5].facts.engaging = true;
  EXPECT_TRUE(battles_.HasEngagingMonster());
}

// Monsters 0 and 1 are in north, 2 and 3 in south. Each case resets a selection and reads which
// monsters received the flags.
TEST_F(FieldBattleWatch, ResetSelectsAreasByNameAndRespawnEmptiesTheSlots) {
  Place(0, 2, 0);
  Place(2, 2, 1);
  struct Case {
    const char* name;
    uint32_t chrId;
    std::vector<int32_t> flags;
  };
  // 5 is passed through unchanged, and -1 marks a monster that was not selected. A name can pick
  // one group, both or neither; chr id 1003 narrows the reset down to monster 3.
  const Case cases[] = {
      {nullptr, 0xFFFF, {5, 5, 5, 5}},
      {"n", 0xFFFF, {5, 5, 5, 5}},
      {"south", 0xFFFF, {-1, -1, 5, 5}},
      {"nowhere", 0xFFFF, {-1, -1, -1, -1}},
      {"", 1003, {-1, -1, -1, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name != nullptr ? c.name : "(null)");
    for (FakeMonster& fake : g_monsters) fake.resetFlags = -1;
    battles_.ResetMonsters(5, c.chrId, c.name);
    EXPECT_EQ((std::vector<int32_t>{g_monsters[0].resetFlags, g_monsters[1].resetFlags, g_monsters[2].resetFlags,
                                    g_monsters[3].resetFlags}),
              c.flags);
  }

  Watch().Refresh();
  ASSERT_TRUE(Listed(0));
  // Only south is respawned, but slot 0, which holds a monster of north, is emptied as well. The
  // targets are forgotten before the area is cleared, and new monsters are placed last.
  battles_.ResetMonsters(Manager::kResetRespawn, 0xFFFF, "south");
  EXPECT_EQ(Watch().combatants[0].monster, nullptr);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"forget targets", "clear south", "place monsters"}));
}

// In normal running a released monster is updated until it is done and then finished. With the
// second argument true, all are finished at once.
TEST_F(FieldBattleWatch, DyingMonstersPlayOutUnlessAllAreReleased) {
  battles_.releasedMonsters.PushBack(MonsterAt(0));
  battles_.releasedMonsters.PushBack(MonsterAt(1));
  // Only monster 1 is done, so it is finished and leaves the list while monster 0 stays for
  // another update. The cursor, set to its chara, lets go of it.
  g_monsters[1].done = true;
  battles_.targetCursor.SetTarget(CharaAt(1));
  battles_.UpdateDyingMonsters(0.1f, false);
  EXPECT_EQ(g_monsters[0].updates, 1);
  EXPECT_EQ(battles_.targetCursor.GetTarget(), nullptr);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"finish 1"}));
  ASSERT_EQ(battles_.releasedMonsters.GetCount(), 1u);

  battles_.releasedMonsters.PushBack(MonsterAt(2));
  g_calls.clear();
  // Released all at once, the cursor lets go of a chara that is destroyed as well.
  battles_.targetCursor.SetTarget(CharaAt(2));
  battles_.UpdateDyingMonsters(0.1f, true);
  EXPECT_EQ(battles_.targetCursor.GetTarget(), nullptr);
  EXPECT_TRUE(battles_.releasedMonsters.IsEmpty());
  // The count is still 1 from the call before, and monster 2 stays at 0: releasing all at once
  // does not update them first.
  EXPECT_EQ(g_monsters[0].updates, 1);
  EXPECT_EQ(g_monsters[2].updates, 0);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"finish 0", "finish 2"}));
}

// Checks which voice is asked for, depending on the number of near monsters and on a boss or a
// strong one among them.
TEST_F(FieldBattleWatch, VoicesCommentOnTheListedMonsters) {
  struct Case {
    const char* what;
    uint32_t nearCount;
    bool boss;
    bool strong;
    std::vector<std::string> calls;
  };
  // Four near monsters bring voice 15 and three do not. A boss among the four changes it to voice
  // 17, and a strong monster brings voice 16 even when it is the only one near.
  const Case cases[] = {
      {"four near", 4, false, false, {"voice 15"}},
      {"three near", 3, false, false, {}},
      {"four near with a boss", 4, true, false, {"voice 17"}},
      {"a strong one", 1, false, true, {"voice 16"}},
  };
  battles_.stateMachine.ChangeState(Manager::kStateField);
  battles_.stateMachine.Update(0.0f);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The slots are emptied with the group, so the case before leaves no listed monsters behind.
    for (FieldBattle::Combatant& slot : Watch().combatants) slot = FieldBattle::Combatant{};
    battles_.monsterAreas[0].monsters.RemoveAll();
    for (uint32_t i = 0; i < 5; ++i) {
      // 8 counts as near for the voices and 12 does not, though all five are close enough to be
      // listed.
      g_monsters[i].x = i < c.nearCount ? 8.0f : 12.0f;
      g_monsters[i].voice.boss = c.boss && i == 0;
      g_monsters[i].voice.strong = c.strong && i == 0;
    }
    Place(0, 5);
    Watch().Refresh();
    g_calls.clear();
    battles_.UpdateFieldBattleVoices(0.1f);
    EXPECT_EQ(g_calls, c.calls);
  }
  // This scenario flag silences the voices: the strong monster of the last case is still listed
  // and would otherwise be commented on.
  scenario_test::Flags().insert(4);
  g_calls.clear();
  battles_.UpdateFieldBattleVoices(0.1f);
  EXPECT_TRUE(g_calls.empty());
}

// Needs no fixture, as the function works on a row and a facts object that the test fills itself.
TEST(FieldBattleVoiceRow, TheStatusRowTellsBossStrongSpecialAndAHitSeenBelowItsLimit) {
  struct Case {
    const char* what;
    uint32_t letters;
    uint32_t letters2;
    float special;
    int32_t limit;
    int32_t percent;
    uint32_t scale;
    bool tookHit;
    bool boss, strong, isSpecial, hitSeen;
  };
  // The percentage is scaled before it is compared: 40 at a scale of 120 gives 48. That is below a
  // limit of 50, so the hit is seen, but not below a limit of 48. Without a hit taken, even 48
  // against 50 does not count. The special state starts at 8.0, and 7.9 is not enough.
  const Case cases[] = {
      {"plain", 0, 0, 0.0f, 0, 0, 100, true, false, false, false, false},
      {"boss bit", 0, 0x2, 0.0f, 0, 0, 100, false, true, false, false, false},
      {"strong bit", 0x4, 0, 0.0f, 0, 0, 100, false, false, true, false, false},
      {"other bits", 0x3, 0x5, 7.9f, 0, 0, 100, false, false, false, false, false},
      {"special at 8", 0, 0, 8.0f, 0, 0, 100, false, false, false, true, false},
      {"scaled below the limit", 0, 0, 0.0f, 50, 40, 120, true, false, false, false, true},
      {"scaled at the limit", 0, 0, 0.0f, 48, 40, 120, true, false, false, false, false},
      {"below the limit without a hit", 0, 0, 0.0f, 50, 40, 120, false, false, false, false, false},
      // A scale that would wrap 32 bits must not fall below the limit.
      {"huge scale", 0, 0, 0.0f, 1000, 100, 0xFFFFFFFFu, true, false, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    tenvo::datatable::StatusParam row{};
    row.letters = c.letters;
    row.letters2 = c.letters2;
    row.specialState = c.special;
    row.growth[1].base = c.limit;
    row.growth[3].base = c.percent;
    tenvo::battle::VoiceFacts facts;
    // Set before the call, because the function reads this fact as an input while it fills in the
    // others.
    facts.tookHit = c.tookHit;
    tenvo::battle::ReadVoiceRowFacts(row, c.scale, &facts);
    EXPECT_EQ(facts.boss, c.boss);
    EXPECT_EQ(facts.strong, c.strong);
    EXPECT_EQ(facts.special, c.isSpecial);
    EXPECT_EQ(facts.hitSeen, c.hitSeen);
  }
}

// The prompts share one timer, while the voice requests go on at each update.
TEST_F(FieldBattleWatch, ACommandPromptComesAtMostEveryTwentySeconds) {
  battles_.stateMachine.ChangeState(Manager::kStateField);
  battles_.stateMachine.Update(0.0f);
  Place(0, 1);
  g_monsters[0].voice.strong = true;
  g_monsters[0].facts.engagedTime = 11.0f;
  Watch().Refresh();
  battles_.UpdateFieldBattleVoices(0.5f);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"voice 16", "prompt 22"}));
  // The prompt set the timer to 20, and this update's 0.5 has already been taken off.
  EXPECT_FLOAT_EQ(battles_.fieldBattleVoiceTimer, 19.5f);
  EXPECT_EQ(battles_.fieldBattleVoiceActive, 1);
  g_calls.clear();
  // Uses up the remaining 19.5. The voice comes again, but this update still brings no prompt; the
  // next one may.
  battles_.UpdateFieldBattleVoices(19.5f);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"voice 16"}));

  // A monster that would survive the player's attack with little HP left, alone near the party.
  g_monsters[0].voice = {};
  g_monsters[0].voice.tookHit = true;
  g_monsters[0].voice.hp = 10;
  g_monsters[0].voice.maxHp = 100;
  // 10 HP minus the predicted 9 leaves 1 of 100, so the monster would survive with little HP.
  g_monsters[0].voice.predictedDamage = 9;
  g_monsters[0].facts.state = FieldMonsterFacts::kStateStunned;
  // The prompt is asked for and logged but reported as not found, which is what brings about the
  // message checked below.
  g_promptFound = false;
  g_calls.clear();
  // Created before the call, so that it catches what the call prints.
  test::OutputCapture capture;
  battles_.UpdateFieldBattleVoices(0.5f);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"prompt 24"}));
  EXPECT_NE(capture.StandardOutput().find("スクリプト関数名が不正 (btlsys.PlayCommandPromptAVoice)"), std::string::npos);
}

// atStagePoint guards both directions, so repeated calls do not repeat the work.
TEST_F(FieldBattleWatch, TheBattleReturnsFromTheStagePointOnlyAfterAMove) {
  // No move has been made, so there is none to undo: the call returns false and reaches no link
  // function.
  EXPECT_FALSE(battles_.RestoreBattleFromStagePoint());
  EXPECT_TRUE(g_calls.empty());
  EXPECT_EQ(battles_.atStagePoint, 0);
  EXPECT_FALSE(battles_.MoveBattleToStagePoint());
  EXPECT_FALSE(battles_.MoveBattleToStagePoint());
  // Two calls, but one pair of entries: the second call found the battle already moved. The area
  // display is hidden before the move.
  EXPECT_EQ(g_calls, (std::vector<std::string>{"hide area", "to stage point"}));
  EXPECT_TRUE(battles_.RestoreBattleFromStagePoint());
  EXPECT_EQ(battles_.atStagePoint, 0);
  EXPECT_EQ(g_calls.back(), "from stage point");
}

}  // namespace
}  // namespace battleflow_field_battle_test
