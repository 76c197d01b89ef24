// The battle manager's frame and its answers to the field and the events: the monsters near the
// player, the place names it shows, the map load out of a pushed state, its frame without the
// battle flow, its reset and the windows an event closes.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "battle/field/battle_field_battle.h"
#include "battle/manager/battle_flow_link.h"
#include "battle/manager/battle_hud.h"
#include "battle/manager/battle_manager.h"
#include "battle/manager/battle_result_dialog.h"
#include "savedata/savedata_manager.h"
#include "support/output_capture.h"

namespace battle_manager_frame_test {
namespace {

using tenvo::battle::Manager;
using tenvo::fieldmap::monster::Monster;

// Stand-ins: a monster and its chara are slots of these arrays, placed by the test.
constexpr uint32_t kSlots = 48;
// One byte per monster: its address is its identity and its offset is its slot number. Nothing may
// read a Monster through these pointers.
char g_monsters[kSlots];
char g_charas[kSlots + 1];  // the last one is the leader
// Indexed like g_charas, so the element at kSlots is the leader's position.
vmath::Vector3 g_positions[kSlots + 1];
uint32_t g_states[kSlots];
// Slots in the order clearTargets was called, so a test can check the order as well as the set.
std::vector<uint32_t> g_cleared;
std::vector<std::pair<const void*, int32_t>> g_placeCalls;

// Turns a pointer from MonsterAt back into its index. The elements are chars, so the byte
// difference is the slot: &g_monsters[5] gives 5.
uint32_t Slot(const Monster* monster) { return static_cast<uint32_t>(reinterpret_cast<const char*>(monster) - g_monsters); }
Monster* MonsterAt(uint32_t i) { return reinterpret_cast<Monster*>(&g_monsters[i]); }
const tenvo::chara::Actor* CharaAt(uint32_t i) { return reinterpret_cast<const tenvo::chara::Actor*>(&g_charas[i]); }
// Areas borrow the addresses of the monster slots. Area 3 and monster 3 are therefore the same
// address, which does no harm as long as areas are compared with areas.
tenvo::fieldmap::MonsterAreaActor* AreaAt(uint32_t i) {
  return reinterpret_cast<tenvo::fieldmap::MonsterAreaActor*>(&g_monsters[i]);
}

tenvo::battle::FieldMonsterLink MakeMonsterLink() {
  tenvo::battle::FieldMonsterLink link;
  link.monsterChara = [](const Monster* monster) { return CharaAt(Slot(monster)); };
  link.monsterState = [](const Monster* monster) { return g_states[Slot(monster)]; };
  link.clearTargets = [](Monster* monster) { g_cleared.push_back(Slot(monster)); };
  return link;
}
const tenvo::battle::FieldMonsterLink kMonsterLink = MakeMonsterLink();

tenvo::battle::FieldAiLink MakeAiLink() {
  tenvo::battle::FieldAiLink link;
  link.leaderChara = [] { return CharaAt(kSlots); };
  // The leader's pointer lies kSlots bytes past the start of g_charas, so the same subtraction
  // finds the leader's position too.
  link.charaPosition = [](const tenvo::chara::Actor* chara) {
    return g_positions[reinterpret_cast<const char*>(chara) - g_charas];
  };
  return link;
}
const tenvo::battle::FieldAiLink kAiLink = MakeAiLink();

tenvo::battle::MonsterAreaLink MakeAreaLink() {
  tenvo::battle::MonsterAreaLink link;
  link.placeChanged = [](tenvo::fieldmap::MonsterAreaActor* area, int32_t placeId) {
    g_placeCalls.emplace_back(area, placeId);
  };
  return link;
}
const tenvo::battle::MonsterAreaLink kAreaLink = MakeAreaLink();

class BattleManagerFrame : public ::testing::Test {
 protected:
  void SetUp() override {
    // Has to come before Initialize, so that the manager is set up and later updated without the
    // battle flow.
    tenvo::battle::InstallFlowLink(nullptr);
    tenvo::battle::InstallFieldMonsterLink(&kMonsterLink);
    tenvo::battle::InstallFieldAiLink(&kAiLink);
    tenvo::battle::InstallMonsterAreaLink(&kAreaLink);
    // Runs up to and including kSlots to cover the leader as well. The arrays are global and keep
    // what the previous test wrote.
    for (uint32_t i = 0; i <= kSlots; ++i) g_positions[i] = vmath::Vector3(0.0f, 0.0f, 0.0f);
    for (uint32_t& state : g_states) state = tenvo::battle::FieldMonsterLink::kActive;
    g_cleared.clear();
    g_placeCalls.clear();
    // The tests dereference hud, fieldBattle and resultDialog without a check, so a failed
    // Initialize must stop the test here.
    ASSERT_TRUE(battles_.Initialize());
  }
  void TearDown() override {
    battles_.monsterAreas.Clear();
    tenvo::battle::InstallMonsterAreaLink(nullptr);
    tenvo::battle::InstallFieldAiLink(nullptr);
    tenvo::battle::InstallFieldMonsterLink(nullptr);
  }
  // Lists monsters [first, last) in a new group of area slot `area`.
  void AddGroup(uint32_t area, uint32_t first, uint32_t last) {
    // `last` is exclusive. With first equal to last the group has an area but no monsters, which
    // the place name test uses.
    tenvo::battle::MonsterAreaRecord record;
    record.area = AreaAt(area);
    for (uint32_t i = first; i < last; ++i) record.monsters.PushBack(MonsterAt(i));
    battles_.monsterAreas.PushBack(std::move(record));
  }

  Manager battles_;
};

TEST_F(BattleManagerFrame, MonstersNearThePlayerKeepTheirDistancesAndStopAtForty) {
  // The leader stands away from the origin, so a distance measured from the origin instead of from
  // the leader would fail the cases.
  g_positions[kSlots] = vmath::Vector3(100.0f, 5.0f, 100.0f);
  struct Case {
    float dx, dy, dz;
    uint32_t state;
    bool near;
  };
  // Both limits are exclusive: 59.9 is near and 60.0 is not, a height of 9.9 is near and -10.0 is
  // not. The pair 42.5, 42.5 is about 60.1 away, so it is out although each axis alone is below
  // 60, which shows a circle and not a square. The last monster is about 1.4 away and fails on its
  // state alone.
  const Case cases[] = {{0.0f, 0.0f, 0.0f, tenvo::battle::FieldMonsterLink::kActive, true},
                        {59.9f, 0.0f, 0.0f, tenvo::battle::FieldMonsterLink::kActive, true},
                        {60.0f, 0.0f, 0.0f, tenvo::battle::FieldMonsterLink::kActive, false},
                        {42.5f, 0.0f, 42.5f, tenvo::battle::FieldMonsterLink::kActive, false},
                        {0.0f, 9.9f, 0.0f, tenvo::battle::FieldMonsterLink::kActive, true},
                        {0.0f, -10.0f, 0.0f, tenvo::battle::FieldMonsterLink::kActive, false},
                        {1.0f, 0.0f, 1.0f, 0, false}};
  constexpr uint32_t kCaseCount = sizeof cases / sizeof cases[0];
  for (uint32_t i = 0; i < kCaseCount; ++i) {
    g_positions[i] = g_positions[kSlots] + vmath::Vector3(cases[i].dx, cases[i].dy, cases[i].dz);
    g_states[i] = cases[i].state;
  }
  AddGroup(0, 0, kCaseCount);
  // Sized for the largest possible answer. Just the first `count` entries are read back.
  Monster* out[Manager::kMaxNearMonsters];
  std::vector<uint32_t> expected;
  for (uint32_t i = 0; i < kCaseCount; ++i) {
    if (cases[i].near) expected.push_back(i);
  }
  std::vector<uint32_t> got;
  const uint32_t count = battles_.GetMonstersNearPlayer(out);
  for (uint32_t i = 0; i < count; ++i) got.push_back(Slot(out[i]));
  EXPECT_EQ(got, expected);

  // More near monsters than the list holds, over two groups: the first forty in group order.
  battles_.monsterAreas.Clear();
  // The cases above moved some monsters and made one inactive; now each one stands on the leader
  // and is active, so the limit alone decides.
  for (uint32_t i = 0; i < kSlots; ++i) {
    g_positions[i] = g_positions[kSlots];
    g_states[i] = tenvo::battle::FieldMonsterLink::kActive;
  }
  // Groups of 30 and 18 make 48 near monsters. The first forty are the whole first group and slots
  // 30 to 39 of the second.
  AddGroup(0, 0, 30);
  AddGroup(1, 30, kSlots);
  // A fatal check, because the loop below reads all forty entries.
  ASSERT_EQ(battles_.GetMonstersNearPlayer(out), Manager::kMaxNearMonsters);
  for (uint32_t i = 0; i < Manager::kMaxNearMonsters; ++i) EXPECT_EQ(Slot(out[i]), i);
}

TEST_F(BattleManagerFrame, NamedPlacesShowOnceUntilAnUnnamedOneComesBetween) {
  tenvo::datatable::PlaceTableData town{};
  town.id = 10;
  town.displayName = "Town";
  tenvo::datatable::PlaceTableData road{};
  road.id = 11;
  road.displayName = "";
  tenvo::datatable::PlaceTableData gate{};
  gate.id = 12;
  gate.displayName = "Gate";
  tenvo::datatable::PlaceTableData quiet{};
  quiet.id = 13;
  quiet.displayName = "Quiet";
  // This place has a name but carries the letter N, so it is not shown. Unlike the unnamed road,
  // it also leaves the last shown place as it was.
  quiet.letters = tenvo::datatable::kPlaceLetterN;
  tenvo::battle::Hud::PlaceName& panel = battles_.hud->placeName;
  // The town shows, then not again while it is still the last place. The unnamed road resets that,
  // so the town shows once more; the gate and the town after it each differ from the last place.
  // The quiet place shows nothing and resets nothing, so the town that follows it stays hidden.
  struct Step {
    const tenvo::datatable::PlaceTableData* place;
    bool shown;
  };
  // The panel rests between steps, as its animation would leave it.
  for (const Step& step : {Step{&town, true}, Step{&town, false}, Step{&road, false}, Step{&town, true},
                           Step{&gate, true}, Step{&town, true}, Step{&quiet, false}, Step{&town, false}}) {
    panel.state = tenvo::battle::Hud::PlaceName::kResting;
    // Cleared before each step, so that a place shown by an earlier step cannot pass for this
    // one's.
    panel.shown = nullptr;
    battles_.OnEnterArea(step.place, false);
    EXPECT_EQ(panel.shown == step.place, step.shown) << step.place->id;
    EXPECT_EQ(panel.state, step.shown ? tenvo::battle::Hud::PlaceName::kIn : tenvo::battle::Hud::PlaceName::kResting);
  }
  // The first unnamed place is kept; a panel still showing takes nothing; a turn battle shows
  // nothing.
  EXPECT_EQ(panel.firstArea, &road);
  // The gate differs from the last place and would show on a resting panel. That lastArea is still
  // the town proves that the call left the panel's memory alone.
  panel.state = tenvo::battle::Hud::PlaceName::kIn;
  battles_.OnEnterArea(&gate, false);
  EXPECT_EQ(panel.lastArea, &town);
  panel.state = tenvo::battle::Hud::PlaceName::kResting;
  // The panel rests again here, so the running turn battle is the one thing that holds the gate
  // back.
  battles_.turnBattleActive = 1;
  battles_.OnEnterArea(&gate, false);
  EXPECT_EQ(panel.lastArea, &town);
  battles_.turnBattleActive = 0;

  // A change tells every area the place; without a place nothing happens.
  AddGroup(3, 0, 0);
  AddGroup(4, 0, 0);
  battles_.OnEnterArea(nullptr, true);
  EXPECT_TRUE(g_placeCalls.empty());
  // The road has no display name and still reaches both areas in list order with its id 11, so
  // telling the areas does not depend on the panel showing anything.
  battles_.OnEnterArea(&road, true);
  const std::vector<std::pair<const void*, int32_t>> told = {{AreaAt(3), 11}, {AreaAt(4), 11}};
  EXPECT_EQ(g_placeCalls, told);
}

TEST_F(BattleManagerFrame, AMapLoadReturnsAPushedStateToTheField) {
  std::vector<int32_t> ran;
  // The state handlers are lambdas without a capture, so they reach the local vector through this
  // static pointer. It is set to null at the end, because `ran` dies with the test.
  static std::vector<int32_t>* s_ran = nullptr;
  s_ran = &ran;
  // Each state is replaced by a recorder of its own id, so `ran` becomes the list of states in the
  // order they were updated.
  for (int32_t i = 0; i < Manager::kStateCount; ++i) {
    battles_.stateMachine.states[i] = [](Manager* self, float) { s_ran->push_back(self->stateMachine.GetCurrentState()); };
  }
  // Reset only requests the state; the next Update enters and runs it.
  battles_.stateMachine.Reset(Manager::kStateTurnBattle);
  battles_.Update(0.1f);
  // The fade out now lies on top of the turn battle, which gives the map load a pushed state to
  // drop.
  ASSERT_TRUE(battles_.stateMachine.PushState(Manager::kStateFadeOut));
  battles_.Update(0.1f);
  // Values a new map must not inherit, each different from its resting value so that the clearing
  // is visible.
  battles_.frameCounter = 9;
  battles_.turnBattleTime = 3.0f;
  battles_.gameOverActive = 1;
  battles_.entryRecords.Add(Manager::EntryRecord{});
  battles_.OnMapLoaded();
  // The stack is already empty, but no state is current (-1) until the next Update enters the
  // field state.
  EXPECT_EQ(battles_.stateMachine.depth, 0);
  EXPECT_EQ(battles_.stateMachine.GetCurrentState(), -1);
  battles_.Update(0.1f);
  EXPECT_EQ(ran, (std::vector<int32_t>{Manager::kStateTurnBattle, Manager::kStateFadeOut, Manager::kStateField}));
  // Read after one more frame, so the cleared values also have to survive the Update that entered
  // the field.
  EXPECT_EQ(battles_.frameCounter, 0u);
  EXPECT_EQ(battles_.turnBattleTime, 0.0f);
  EXPECT_EQ(battles_.gameOverActive, 0);
  EXPECT_TRUE(battles_.entryRecords.IsEmpty());
  s_ran = nullptr;
}

TEST_F(BattleManagerFrame, WithoutTheFlowTheFrameRunsTheBattleStepsAndLogsTheMissingLinkOnce) {
  // Must exist before the first Update, or the one log line about the missing link would be lost.
  test::OutputCapture capture;
  // Static so that the handler without a capture can count in it. The assignment below starts the
  // count anew if the test runs again in the same process, as a static is initialized once.
  static int s_watchFrames = 0;
  s_watchFrames = 0;
  battles_.fieldBattle->stateMachine.states[0] = [](tenvo::battle::FieldBattle*, float) { ++s_watchFrames; };
  battles_.fieldBattle->stateMachine.Reset(0);
  static int s_reads = 0;
  s_reads = 0;
  // A static hook of Manager, shared by all managers; it is set back to null below so that later
  // tests do not call into this one.
  Manager::readMapMusic = [](Manager::SavedMusicState* state) {
    ++s_reads;
    state->ids[0] = 7;
    state->priority = 3;
    state->variant = 0;
    return true;
  };
  // Outside a turn battle the field battle's watch runs, while the battle's time stands still and
  // no map music is read.
  battles_.Update(0.5f);
  EXPECT_EQ(s_watchFrames, 1);
  EXPECT_EQ(battles_.turnBattleTime, 0.0f);
  EXPECT_TRUE(battles_.savedMusic.IsEmpty());

  // A turn battle: the watch rests, the map music is kept once and the battle's time runs.
  battles_.turnBattleActive = 1;
  // The first of these frames finds no kept music and reads it; the second finds it kept and does
  // not read again. The time adds up to 0.5 + 0.25 = 0.75, without the 0.5 of the frame before the
  // battle.
  battles_.Update(0.5f);
  battles_.Update(0.25f);
  EXPECT_EQ(s_watchFrames, 1);
  EXPECT_EQ(s_reads, 1);
  EXPECT_EQ(battles_.savedMusic.ids[0], 7u);
  EXPECT_FLOAT_EQ(battles_.turnBattleTime, 0.75f);
  // A retry keeps the first battle's music even when none is kept.
  battles_.savedMusic = Manager::SavedMusicState{};
  battles_.retryInProgress = 1;
  battles_.Update(0.25f);
  EXPECT_EQ(s_reads, 1);
  Manager::readMapMusic = nullptr;

  const std::string log = capture.StandardOutput();
  const std::string missing = "entry update is not installed";
  // Four frames have run by now. The second search starts one character after the first match, so
  // any repeat of the message is found.
  const size_t first = log.find(missing);
  EXPECT_NE(first, std::string::npos) << log;
  EXPECT_EQ(log.find(missing, first + 1), std::string::npos) << log;
}

TEST_F(BattleManagerFrame, ResetClearsTheMapsMonstersAndTheBattlesRestingState) {
  AddGroup(0, 0, 3);
  // A combatant that still points at a monster of the map. Reset drops the map's monsters, so this
  // pointer has to go with them.
  battles_.fieldBattle->combatants[5].monster = MonsterAt(1);
  // A request other than 0, so that going back to state 0 can be seen.
  battles_.fieldBattle->stateMachine.Reset(2);
  battles_.hud->statusPlates[0] = 4;
  // Any non-null address will do. It is compared with null and not read as a place.
  battles_.hud->placeName.lastArea = reinterpret_cast<const tenvo::datatable::PlaceTableData*>(&g_charas[0]);
  battles_.frameCounter = 3;
  battles_.turnBattleTime = 2.0f;
  battles_.enemyWeakenCount = 2;
  battles_.resultDialog->showing = 1;
  battles_.resultDialog->skip = 1;
  battles_.Reset();
  EXPECT_TRUE(battles_.monsterAreas.IsEmpty());
  EXPECT_EQ(battles_.fieldBattle->combatants[5].monster, nullptr);
  EXPECT_EQ(battles_.fieldBattle->stateMachine.GetRequestedState(), 0);
  EXPECT_EQ(battles_.hud->statusPlates[0], tenvo::battle::Hud::kEmptyPlate);
  EXPECT_EQ(battles_.hud->placeName.lastArea, nullptr);
  EXPECT_EQ(battles_.frameCounter, 0u);
  EXPECT_EQ(battles_.turnBattleTime, 0.0f);
  EXPECT_EQ(battles_.enemyWeakenCount, 0);
  EXPECT_EQ(battles_.resultDialog->showing, 0);
  EXPECT_EQ(battles_.resultDialog->skip, 0);
}

TEST_F(BattleManagerFrame, AnEventClosesTheWindowsAndItsEndClearsTheMonstersTargets) {
  // The first two fields are the starting states and the others what CloseWindows leaves. Dialog
  // state 1 goes back to 0, states 2 and 6 go on to 7, and 0 and 7 stay. Tips in state 1 or 3 go
  // to 2, while 0 and 2 stay.
  struct Case {
    int32_t dialogState;
    int32_t tipsState;
    int32_t dialogNext;
    uint8_t showing;
    int32_t tipsNext;
    bool recordKept;  // a result cut short is not shown later
  };
  // The singleton is exchanged for a local save and put back after the loop; left in place, it
  // would point at a destroyed object once the test ends.
  tenvo::savedata::Manager* kept = tenvo::savedata::Manager::GetInstance();
  tenvo::savedata::Manager save;
  tenvo::savedata::Manager::SetInstance(&save);
  // The wait mode stays: the dialog's closing knows from it that no end hook runs.
  for (const Case& c : {Case{0, 0, 0, 1, 0, true}, Case{1, 1, 0, 1, 2, true}, Case{2, 3, 7, 1, 2, false},
                        Case{6, 2, 7, 1, 2, false}, Case{7, 0, 7, 1, 0, true}}) {
    // Filled anew for each case, because closing the dialog in state 2 or 6 drops the record.
    save.battleRecord.defeatedEnemies[0].chrId = 9;
    save.battleRecord.defeatedEnemies[0].experience = 9;
    tenvo::battle::ResultDialog& dialog = *battles_.resultDialog;
    // State and next state start equal, so a difference afterwards is a change that CloseWindows
    // asked for.
    dialog.state = c.dialogState;
    dialog.nextState = c.dialogState;
    dialog.showing = 1;
    // Cleared so that the plates bit checked below can come from this case alone.
    dialog.pending = 0;
    dialog.startFlags = 0x8;
    battles_.hud->tips.state = c.tipsState;
    battles_.hud->realtimeHelp.state = tenvo::battle::Hud::RealtimeHelp::kIn;
    battles_.CloseWindows();
    EXPECT_EQ(dialog.nextState, c.dialogNext) << c.dialogState;
    EXPECT_EQ(dialog.showing, c.showing) << c.dialogState;
    EXPECT_EQ(battles_.hud->tips.state, c.tipsNext) << c.tipsState;
    EXPECT_EQ(battles_.hud->realtimeHelp.state, tenvo::battle::Hud::RealtimeHelp::kOut);
    EXPECT_EQ(save.battleRecord.HoldsResult(), c.recordKept) << c.dialogState;
    // A closing dialog, or one sliding the HUD out, forgets the battle's start flags; the plates
    // slide back at the dialog's next frame.
    EXPECT_EQ(dialog.startFlags, c.dialogState >= 1 && c.dialogState <= 6 ? 0u : 0x8u) << c.dialogState;
    EXPECT_EQ((dialog.pending & tenvo::battle::ResultDialog::kPendingPlatesBack) != 0, c.dialogState == 1)
        << c.dialogState;
  }
  tenvo::savedata::Manager::SetInstance(kept);

  AddGroup(0, 0, 2);
  // The range 5 to 6 holds slot 5 alone, so the second group is told apart from the first in
  // g_cleared.
  AddGroup(1, 5, 6);
  battles_.fieldBattle->stateMachine.Reset(2);
  // Reset merely requests state 2. This frame makes it current, so the check below can tell a
  // machine left alone from one that was reset.
  battles_.fieldBattle->stateMachine.Update(0.0f);
  // The argument decides about the field battle: 2 clears the targets and leaves its state alone,
  // 1 also resets the machine, which then has no current state and state 0 requested.
  battles_.ClearMonsterTargets(2);
  EXPECT_EQ(g_cleared, (std::vector<uint32_t>{0, 1, 5}));
  EXPECT_EQ(battles_.fieldBattle->stateMachine.GetCurrentState(), 2);
  battles_.ClearMonsterTargets(1);
  EXPECT_EQ(battles_.fieldBattle->stateMachine.GetCurrentState(), -1);
  EXPECT_EQ(battles_.fieldBattle->stateMachine.GetRequestedState(), 0);
}

}  // namespace
}  // namespace battle_manager_frame_test
