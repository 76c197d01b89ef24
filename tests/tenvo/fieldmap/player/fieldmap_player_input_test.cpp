// The leader's field input on the field bench: the category gates, the note shortcut and the
// captured UI leaving only movement, the ladder cancel, the battle without contact, the menus,
// the examined look points and treasure boxes, and the target lock with its switching.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "battle/manager/battle_manager.h"
#include "battle/combat/battle_object.h"
#include "application/links/application_camp_menu_link.h"
#include "campmenu/hub/campmenu_camp_menu.h"
#include "chara/actor/chara_actor.h"
#include "core/input/input_records.h"
#include "core/script/script_value.h"
#include "datatable/world/datatable_breakobject.h"
#include "datatable/manager/datatable_manager.h"
#include "tenvo/support/field/field_battle_enemy.h"
#include "tenvo/support/field/field_bench.h"
#include "fieldmap/camera/fieldmap_camera_controller.h"
#include "fieldmap/actors/fieldmap_event_box.h"
#include "fieldmap/objects/fieldmap_healing.h"
#include "fieldmap/actors/fieldmap_look_point.h"
#include "fieldmap/objects/fieldmap_object_actor.h"
#include "fieldmap/player/fieldmap_player.h"
#include "fieldmap/objects/fieldmap_tbox.h"
#include "savedata/savedata_manager.h"
#include "script/manager/script_manager.h"

namespace fieldmap_player_input_test {
namespace {

using field_bench::CharaDecl;
using tenvo::chara::Actor;
using tenvo::fieldmap::EventBox;
using tenvo::fieldmap::LookPoint;
using tenvo::fieldmap::Manager;
using tenvo::fieldmap::ObjectActor;
using tenvo::fieldmap::Player;
using tenvo::savedata::SystemSaveData;
using vmath::Vector3;

// These ids tie the declarations in SetUp to the characters the tests make. The leader and the npc
// are made in SetUp, while the three monsters, ids 3 to 5, are declared there but made only by the
// target lock test.
constexpr uint32_t kLeaderId = 1;
constexpr uint32_t kNpcId = 2;
constexpr uint32_t kFirstMonsterId = 3;
// A fresh press carries both bits, so code that looks for the press and code that looks for the
// hold both see the button. Tests that need a button merely down set the held bit alone.
constexpr uint8_t kPressed = vrx::kKeyStatePressed | vrx::kKeyStateHeld;

// Actions the tests press.
constexpr int32_t kActionEncount = 2;
constexpr int32_t kActionTargetLock = 8;
// Read from the key states, not from the actions, so a test presses it through g_keys.
constexpr int32_t kExtMainNote = 68;

// The action states the application would answer: all inputs, and keys alone.
std::map<int32_t, uint8_t> g_actions;
std::map<int32_t, uint8_t> g_keys;
// Looks the action up with find, so a query adds no entry, and an action the test has not set
// reads as 0, neither pressed nor held.
uint8_t ActionBits(int32_t action) {
  const auto found = g_actions.find(action);
  return found != g_actions.end() ? found->second : 0;
}
uint8_t KeyBits(int32_t action) {
  const auto found = g_keys.find(action);
  return found != g_keys.end() ? found->second : 0;
}

// Answers the marker link that SetUp installs. The flag outlives a test, so SetUp puts it back to
// false.
bool g_uiCaptured = false;
bool UiCaptured() { return g_uiCaptured; }

// What the field started on script threads.
struct ScriptRun {
  uint32_t thread;
  std::string name;
  // The owner and object are kept as bare pointers for comparing identity; the record owns
  // neither.
  const Actor* owner;
  const ObjectActor* object;
  int32_t firstArgument;
};
std::vector<ScriptRun> g_runs;
// Stands in for the script system: it notes the request and runs nothing. Returning true tells the
// field that the script started, which is what lets HandleFieldInput report the press as taken.
bool RecordRun(uint32_t thread, const char* name, Actor* owner, ObjectActor* object, const uint32_t* arguments,
               uint32_t count) {
  // Arguments arrive as raw 32-bit words and are read back through the script value type. A call
  // without arguments is recorded as -1, so the first word is never read when the count is 0.
  const int32_t first = count > 0 ? vrx::script::Value(arguments[0]).GetInt() : -1;
  g_runs.push_back({thread, name, owner, object, first});
  return true;
}
// Only the run entry is filled in; the rest of the link keeps its defaults. The talk test copies
// this link and adds a busy check of its own.
const Manager::ScriptLink kRecordingLink = [] {
  Manager::ScriptLink link;
  link.runWithObject = &RecordRun;
  return link;
}();

// The event thread as the test sets it, and the threads the field asked about.
bool g_threadBusy = false;
// SetUp does not clear this list, so a test that compares it has to empty it first.
std::vector<uint32_t> g_busyAsked;
bool ThreadBusy(uint32_t thread) {
  g_busyAsked.push_back(thread);
  return g_threadBusy;
}

std::vector<std::pair<uint32_t, uint32_t>> g_pauses;
void RecordPause(uint32_t flags, uint32_t groups) { g_pauses.emplace_back(flags, groups); }

// Puts a leader with control enabled on a flat map and replaces the outside world with recorders:
// buttons come from the global maps, and script starts and pauses go to global lists. Tests either
// set the player's flags and call HandleFieldInput directly, or fill the maps and step whole
// frames.
class PlayerInputTest : public field_bench::FieldBench {
 protected:
  void SetUp() override {
    FieldBench::SetUp();
    // The field opens the game's camp menu, as the application links it.
    tenvo::InstallCampMenuLink();
    // The recorders are globals shared by the tests of this program, so whatever an earlier test
    // left in them would otherwise show up in this one's comparisons.
    g_actions.clear();
    g_keys.clear();
    g_runs.clear();
    g_pauses.clear();
    g_uiCaptured = false;
    // The sounds the tests expect by number: 10019 for a refusal, 10020 for the camp menu opening,
    // 1002 for taking a lock and 1009 for letting it go.
    LoadSoundEffects({10019, 10020, 1002, 1009});
    // The leader stands at the origin with the npc 2 ahead of it. Of the monsters, the middle one
    // at (0, 0, 5) is 5 away and the outer two at x -3 and 3, z 6 are about 6.7 away, which makes
    // the middle one the nearest.
    DeclareCharas({{kLeaderId, tenvo::chara::kCharaKindPlayer, {0.0f, 0.0f, 0.0f}, false, false, {}, "global is_armed\n"},
                   {kNpcId, tenvo::chara::kCharaKindNpc, {0.0f, 0.0f, 2.0f}},
                   {kFirstMonsterId, tenvo::chara::kCharaKindNpc, {-3.0f, 0.0f, 6.0f}},
                   {kFirstMonsterId + 1, tenvo::chara::kCharaKindNpc, {0.0f, 0.0f, 5.0f}},
                   {kFirstMonsterId + 2, tenvo::chara::kCharaKindNpc, {3.0f, 0.0f, 6.0f}}});
    LoadFlatMap();
    leader_ = MakeChara(kLeaderId);
    npc_ = MakeChara(kNpcId);
    ASSERT_NE(leader_, nullptr);
    ASSERT_NE(npc_, nullptr);
    EnterField();
    // The same function fills the first two entries, so an action set in g_actions reads alike
    // through both. Keys alone go through KeyBits, which lets a test press a key without pressing
    // an action.
    const tenvo::fieldmap::CameraInputLink input = {&ActionBits, &ActionBits, nullptr, &KeyBits};
    tenvo::fieldmap::InstallCameraInputLink(&input);
    tenvo::fieldmap::LookPointMarkerLink marker;
    marker.inputCaptured = &UiCaptured;
    tenvo::fieldmap::InstallLookPointMarkerLink(&marker);
    // The link is a static pointer that outlives the fixture, so the old value is kept for
    // TearDown to put back.
    previousLink_ = Manager::scriptLink;
    Manager::scriptLink = &kRecordingLink;
    Field().setPause = &RecordPause;
    SetCamera(Vector3(0.0f, 2.0f, -10.0f), Vector3(0.0f, 0.0f, 5.0f));
    // The leader is handed over before the reset and control is switched on last, so a test starts
    // from a reset player that already has its character and accepts input.
    player().SetChara(leader_);
    player().ResetState();
    player().SetControlEnabled(true);
    // Sounds and log lines from the set-up are dropped here, because the tests compare the
    // complete list of sounds and not just its last entry.
    ClearSoundEffects();
    ClearLog();
  }
  // Undoes the links and clears the pointers into test objects before the base bench is taken
  // down. A new test that points the player, the field or the battles at an object of its own
  // needs its pointer cleared here as well.
  void TearDown() override {
    Field().DestroyMenus();
    Field().setPause = nullptr;
    Manager::scriptLink = previousLink_;
    tenvo::fieldmap::InstallLookPointMarkerLink(nullptr);
    tenvo::fieldmap::InstallCameraInputLink(nullptr);
    tenvo::RemoveCampMenuLink();
    battles_.targetCursor.target = nullptr;
    battles_.turnBattleStarting = 0;
    battles_.TurnBattleEnd();
    // The areas may hold characters cast to monster pointers by the target lock test, so they are
    // emptied before the link that knows how to read them is removed.
    battles_.monsterAreas.Clear();
    tenvo::battle::InstallFieldMonsterLink(nullptr);
    input_.rightStick = vrx::InputVector{};
    player().talkTarget = nullptr;
    player().lookPoint = nullptr;
    // The ladder test uses a box local to its body, which no longer exists at this point, so the
    // pointer must not reach the base TearDown.
    player().ladder = nullptr;
    FieldBench::TearDown();
  }

  Player& player() { return field_->player; }
  // Every input flag of the frame cleared, then the input handed a full set of categories.
  void ClearFlags() {
    // Only button and movement flags return to false. The input mask, the shortcut latch, the talk
    // target and the ladder keep their values, so a case that depends on one of them sets it
    // itself.
    Player& p = player();
    p.decidePressed = p.actionPressed = p.shopPressed = p.cancelPressed = p.encountPressed = false;
    p.mainMenuPressed = p.mapMenuPressed = p.logMenuPressed = p.itemPressed = p.artsPressed = false;
    p.helpPressed = p.noteShortcutHeld = p.leaderChangePressed = p.hasMoveInput = false;
  }
  // Gives the state asked for by the input, which the state machine need not have entered yet.
  // That lets a test check the request right after HandleFieldInput without stepping a frame.
  int32_t Requested() { return player().states.GetRequestedState(); }
  // The position is written straight into the transform, so the refresh has to follow for the
  // character to take it up.
  static void PlaceAt(Actor* chara, const Vector3& at) {
    chara->GetTransform()->position = at;
    chara->RefreshTransform();
  }

  Actor* leader_ = nullptr;
  Actor* npc_ = nullptr;
  const Manager::ScriptLink* previousLink_ = nullptr;
};

// Two sets of bits are tried against each other: the player's own input mask and the categories
// passed by the caller. For example 0x1BB is the usual 0x1BF without 0x04, so encount is refused
// although the mask allows it, and 0x13F lacks 0x80, so the item menu stays shut even under mask
// 0xFFFF.
TEST_F(PlayerInputTest, EachCategoryNeedsItsBitsInTheStateMask) {
  const field_battle_enemy::Enemy enemy(battles_);
  npc_->talkFunction = "npc.Talk";
  const struct {
    const char* what;
    int32_t mask;
    uint32_t categories;
    void (*press)(Player&);
    bool taken;
  } cases[] = {
      {"encount", 0x04, 0x04, [](Player& p) { p.encountPressed = true; }, true},
      {"encount without its mask bit", 0x02, 0x04, [](Player& p) { p.encountPressed = true; }, false},
      {"encount without its category", 0x04, 0x1BB, [](Player& p) { p.encountPressed = true; }, false},
      {"talk", 0x02, 0x10, [](Player& p) { p.decidePressed = true; }, true},
      {"talk without its mask bit", 0x08, 0x10, [](Player& p) { p.decidePressed = true; }, false},
      {"item menu needs no mask bit", 0x01, 0x80, [](Player& p) { p.itemPressed = true; }, true},
      {"item menu without its category", 0xFFFF, 0x13F, [](Player& p) { p.itemPressed = true; }, false},
      {"walk with mask bit 0x08", 0x08, 0x20, [](Player& p) { p.hasMoveInput = true; }, true},
      {"walk without a move bit", 0x05, 0x20, [](Player& p) { p.hasMoveInput = true; }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ClearFlags();
    // The npc is the talk target in every case, so a refused talk is refused by the mask and not
    // for want of someone to talk to.
    player().talkTarget = npc_;
    player().inputMask = c.mask;
    c.press(player());
    EXPECT_EQ(player().HandleFieldInput(c.categories), c.taken);
    // A taken case may leave a menu, a pushed field state or a running battle behind. All three
    // are undone so the next case is judged by its own bits.
    Field().DestroyMenus();
    Field().stateMachine.depth = 0;
    battles_.TurnBattleEnd();
  }
}

// The press that answers a talk's choice menu reaches the field too: while the talk runs it must
// not start the talk over on the thread that waits for the menu.
TEST_F(PlayerInputTest, ATalkStillRunningKeepsItsThreadAndOneEndedStartsAgain) {
  npc_->talkFunction = "npc.Talk";
  // The static link points at this local copy for the length of the test, so it must point
  // elsewhere before the copy goes out of scope. The last line does that, and TearDown does it
  // when a failed ASSERT leaves the test early.
  Manager::ScriptLink link = kRecordingLink;
  link.threadBusy = &ThreadBusy;
  Manager::scriptLink = &link;
  g_busyAsked.clear();
  for (const bool busy : {true, false}) {
    SCOPED_TRACE(busy ? "running" : "ended");
    g_threadBusy = busy;
    g_runs.clear();
    ClearFlags();
    player().talkTarget = npc_;
    player().inputMask = 0x02;
    player().decidePressed = true;
    // While the thread is busy the press is not taken and nothing is started; once it is free the
    // same press is taken and runs the npc's talk function on the event thread.
    EXPECT_EQ(player().HandleFieldInput(0x10), !busy);
    ASSERT_EQ(g_runs.size(), busy ? 0u : 1u);
    if (!busy) {
      EXPECT_EQ(g_runs[0].thread, Player::kEventThread);
      EXPECT_EQ(g_runs[0].name, "npc.Talk");
    }
  }
  // Two passes, two questions: the field asks once per press, and about the event thread alone.
  EXPECT_EQ(g_busyAsked, (std::vector<uint32_t>{Player::kEventThread, Player::kEventThread}));
  Manager::scriptLink = &kRecordingLink;
}

// Each case presses encount and movement together. When the battle gate is open a battle starts;
// when only movement is left the same input is still taken, but as a request to run. The latch is
// what separates the first two cases: with it set, a held shortcut neither opens the ring nor
// blocks the battle.
TEST_F(PlayerInputTest, TheNoteShortcutAndACapturedUiLeaveOnlyMovement) {
  const struct {
    const char* what;
    bool shortcut;
    bool latch;
    bool captured;
    bool onlyMovement;
    int32_t shortcutState;
  } cases[] = {
      {"shortcut held", true, false, false, true, Manager::kNoteShortcutOpening},
      {"shortcut held after a battle", true, true, false, false, Manager::kNoteShortcutClosed},
      {"ui captured", false, false, true, true, Manager::kNoteShortcutClosed},
      {"neither", false, false, false, false, Manager::kNoteShortcutClosed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The end of each battle restarts the watch: the enemy is put in its slot again.
    const field_battle_enemy::Enemy enemy(battles_);
    ClearFlags();
    // Set back to closed, because the first case leaves the ring opening and the later ones expect
    // it to stay closed.
    Field().noteShortcutState = Manager::kNoteShortcutClosed;
    player().inputMask = Player::kAllInput;
    player().noteShortcutHeld = c.shortcut;
    player().noteShortcutLatch = c.latch;
    g_uiCaptured = c.captured;
    player().encountPressed = true;
    player().hasMoveInput = true;
    EXPECT_TRUE(player().HandleFieldInput(0x1BF));
    EXPECT_EQ(battles_.turnBattleActive != 0, !c.onlyMovement);
    if (c.onlyMovement) {
      EXPECT_EQ(Requested(), Player::kStateRun);
    }
    EXPECT_EQ(Field().noteShortcutState, c.shortcutState);
    battles_.TurnBattleEnd();
  }

  // Letting go closes the shortcut and lifts the latch.
  ClearFlags();
  g_uiCaptured = false;
  Field().noteShortcutState = Manager::kNoteShortcutOpening;
  player().noteShortcutLatch = true;
  // ClearFlags has dropped the held flag, so this call sees the shortcut let go while the ring is
  // still opening. It turns the ring to closing and lifts the latch at once.
  player().HandleFieldInput(0x1BF);
  EXPECT_EQ(Field().noteShortcutState, Manager::kNoteShortcutClosing);
  EXPECT_FALSE(player().noteShortcutLatch);
  // The field frame carries a closing ring to closed (an opening one to open).
  Field().StepNoteShortcut(0.0f);
  EXPECT_EQ(Field().noteShortcutState, Manager::kNoteShortcutClosed);
  // A step of zero time is enough for either change: closing to closed above, and opening to open
  // here.
  Field().OpenNoteShortcut();
  Field().StepNoteShortcut(0.0f);
  EXPECT_EQ(Field().noteShortcutState, Manager::kNoteShortcutOpen);
}

TEST_F(PlayerInputTest, CancelLetsGoOfTheLadderOrDropsPastItsTop) {
  EventBox ladder;
  // The box is scaled to a height of 4, which gives the cases their meaning: 3.5 counts as near
  // the top and 0.5 as near the foot. The refresh makes the new scale take effect.
  ladder.GetTransform()->scale = Vector3(1.0f, 4.0f, 1.0f);
  ladder.RefreshTransform();
  const struct {
    const char* what;
    bool climbing;
    float height;
    uint32_t flag;
    bool taken;
    // The -1 of the refused cases is a filler that is never compared, since the state is checked
    // only when the press was taken.
    int32_t state;
  } cases[] = {
      {"climbing", true, 1.0f, 0, true, Player::kStateLadderFall},
      {"near the top", false, 3.5f, 0, true, Player::kStateLadderDrop},
      {"near the foot", false, 0.5f, 0, false, -1},
      {"near the top of a ladder that leads away", false, 3.5f, EventBox::kFlagLadderLeadsAway, false, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ClearFlags();
    // Goes back to waiting and lets the state machine settle, so a fall or drop requested by one
    // case is not mistaken for the answer of the next.
    player().RestartState(Player::kStateWait);
    player().states.Update(0.0f);
    PlaceAt(leader_, Vector3(0.0f, c.height, 0.0f));
    player().ladder = &ladder;
    ladder.flag = c.flag;
    player().onLadder = c.climbing;
    player().cancelPressed = true;
    EXPECT_EQ(player().HandleFieldInput(0x1BF), c.taken);
    if (c.taken) {
      EXPECT_EQ(Requested(), c.state);
    }
  }
  player().onLadder = false;
}

// A refusal must leave everything but the sound alone, including the combination partner. A battle
// that does start clears the partner, plays no refusal and passes no contact character, because it
// comes from the button and not from touching an enemy.
TEST_F(PlayerInputTest, EncountPlaysTheRefusalOrStartsABattleWithoutContact) {
  // Refused with no monster around, and while a battle is starting: only the refusal sound.
  player().encountPressed = true;
  EXPECT_FALSE(player().HandleFieldInput(0x1BF));
  EXPECT_EQ(SoundEffects(), std::vector<int32_t>{10019});
  EXPECT_EQ(battles_.turnBattleActive, 0);
  ClearSoundEffects();
  // From here an enemy is present, so the second refusal is owed to the battle already starting
  // and not to an empty field.
  const field_battle_enemy::Enemy enemy(battles_);
  battles_.turnBattleStarting = 1;
  player().combiPartnerChara = npc_;
  player().encountPressed = true;
  EXPECT_FALSE(player().HandleFieldInput(0x1BF));
  EXPECT_EQ(SoundEffects(), std::vector<int32_t>{10019});
  EXPECT_EQ(player().combiPartnerChara, npc_);
  EXPECT_EQ(battles_.turnBattleActive, 0);
  battles_.turnBattleStarting = 0;

  const struct {
    uint8_t dashMode;
    bool dashAfter;
  } cases[] = {{SystemSaveData::kDashModeHold, false}, {SystemSaveData::kDashModeToggleKept, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.dashMode));
    // The end of each battle restarts the watch: the enemy is put in its slot again.
    const field_battle_enemy::Enemy again(battles_);
    // The dash mode is written directly into the saved system data. With the hold mode the dash
    // ends when the battle starts; with the kept toggle it is still on afterwards.
    save_->GetSystemData().body[SystemSaveData::kDashModeOffset] = c.dashMode;
    ClearSoundEffects();
    player().dash = true;
    player().combiPartnerChara = npc_;
    player().encountPressed = true;
    EXPECT_TRUE(player().HandleFieldInput(0x1BF));
    EXPECT_EQ(player().combiPartnerChara, nullptr);
    EXPECT_EQ(battles_.lastTurnBattleStart.contact, nullptr);
    EXPECT_EQ(battles_.lastTurnBattleStart.arg, 0);
    EXPECT_EQ(battles_.lastTurnBattleStart.flags, 0x11u);
    EXPECT_EQ(player().dash, c.dashAfter);
    EXPECT_TRUE(SoundEffects().empty());
    battles_.TurnBattleEnd();
  }
}

// Covers the path the direct tests skip: the button bits are read during a frame, become the
// player's encount flag and then reach the battle, with the same start flags as a direct call.
TEST_F(PlayerInputTest, TheEncountButtonReadOnTheFieldStartsTheBattle) {
  const field_battle_enemy::Enemy enemy(battles_);
  g_actions[kActionEncount] = kPressed;
  Step();
  EXPECT_EQ(battles_.turnBattleActive, 1);
  EXPECT_EQ(battles_.lastTurnBattleStart.flags, 0x11u);
  battles_.TurnBattleEnd();
}

TEST_F(PlayerInputTest, MenuButtonsOpenTheirMenus) {
  const struct {
    const char* what;
    // Zero means that the case sets no scenario flag. The others set theirs before the press and
    // clear it afterwards, as flag 85 changes the tab that opens and flags 11 and 90 refuse the
    // map.
    uint32_t flag;
    void (*press)(Player&);
    int32_t campTab;  // -1: no camp menu
    std::vector<int32_t> pushed;
    std::vector<int32_t> sounds;
    bool taken;
  } cases[] = {
      // The field's camp menu plays its open sound.
      {"item", 0, [](Player& p) { p.itemPressed = true; }, 4, {Manager::kStateCampMenu}, {10020}, true},
      {"arts", 0, [](Player& p) { p.artsPressed = true; }, 9, {Manager::kStateCampMenu}, {10020}, true},
      {"main", 0, [](Player& p) { p.mainMenuPressed = true; }, 1, {Manager::kStateCampMenu}, {10020}, true},
      {"main under flag 85", 85, [](Player& p) { p.mainMenuPressed = true; }, 11, {Manager::kStateCampMenu}, {10020}, true},
      {"map", 0, [](Player& p) { p.mapMenuPressed = true; }, -1, {Manager::kStateMapMenu}, {}, true},
      {"map under flag 11", 11, [](Player& p) { p.mapMenuPressed = true; }, -1, {}, {10019}, false},
      {"map under flag 90", 90, [](Player& p) { p.mapMenuPressed = true; }, -1, {}, {10019}, false},
      {"locked main note", 0, [](Player&) { g_keys[kExtMainNote] = kPressed; }, -1, {}, {10019}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ClearFlags();
    // ClearFlags touches the player alone, so keys pressed by a case have to be dropped
    // separately.
    g_keys.clear();
    g_pauses.clear();
    ClearSoundEffects();
    if (c.flag != 0) scripts_->SetScenarioFlag(c.flag);
    c.press(player());
    EXPECT_EQ(player().HandleFieldInput(0x1BF), c.taken);
    if (c.campTab >= 0) {
      ASSERT_NE(Field().campMenu, nullptr);
      EXPECT_EQ(Field().campMenu->openTab, c.campTab);
    } else {
      EXPECT_EQ(Field().campMenu, nullptr);
    }
    EXPECT_EQ(PushedStates(), c.pushed);
    EXPECT_EQ(SoundEffects(), c.sounds);
    // A menu that opens pushes its state and asks for exactly one pause. Refused presses push
    // nothing and are told apart by their sound.
    if (!c.pushed.empty()) {
      EXPECT_EQ(g_pauses, (std::vector<std::pair<uint32_t, uint32_t>>{{0x77u, 0u}}));
    }
    if (c.flag != 0) scripts_->ClearScenarioFlag(c.flag);
    Field().DestroyMenus();
    // PushedStates is compared as a whole list, so the stack is emptied for the next case.
    Field().stateMachine.depth = 0;
  }
}

TEST_F(PlayerInputTest, TheArmedReaderKeepsTheFieldAttackHoldTime) {
  constexpr int32_t kActionFieldAttack = 0;
  player().mode = Player::kModeArmed;
  g_actions[kActionFieldAttack] = vrx::kKeyStateHeld;
  // Three held frames add up to three frame times. On release the running time moves to
  // lastFieldAttackHoldTime and returns to zero, so the length of the hold can still be read in
  // the frame that reports the release.
  Step(3);
  EXPECT_NEAR(player().fieldAttackHoldTime, 3.0f * field_bench::kFrame, 1e-5f);
  g_actions[kActionFieldAttack] = vrx::kKeyStateReleased;
  Step();
  EXPECT_TRUE(player().fieldAttackReleased);
  EXPECT_EQ(player().fieldAttackHoldTime, 0.0f);
  EXPECT_NEAR(player().lastFieldAttackHoldTime, 3.0f * field_bench::kFrame, 1e-5f);
  // The field reader keeps no hold time.
  player().mode = Player::kModeField;
  g_actions[kActionFieldAttack] = vrx::kKeyStateHeld;
  Step(2);
  EXPECT_EQ(player().fieldAttackHoldTime, 0.0f);
}

// Half frames keep each expiry clear of a frame boundary. The avoid window of 2.5 frames goes 1.5,
// 0.5, then ends in the third step; the after time of 1.5 frames ends in the second and takes the
// follow-up bit with it; the cooldown of 0.5 stops at exactly 0 in the first.
TEST_F(PlayerInputTest, TheTimersRunDownAndDriveTheAvoidFlags) {
  // The avoid flags live on the battle object, so the leader needs one before the timers have
  // anything to drive.
  leader_->CreateBattleObject(nullptr);
  tenvo::battle::Object* entity = leader_->battleObject;
  ASSERT_NE(entity, nullptr);
  constexpr uint32_t kAvoidBits = tenvo::battle::Object::kAvoiding | tenvo::battle::Object::kAvoidEnded;
  player().avoidWindow = 2.5f * field_bench::kFrame;
  // Too long to run out by itself in three frames, so finding it at zero at the end shows that the
  // end of the avoid window closed it.
  player().justAvoidWindow = 10.0f;
  player().justAvoidAfterTime = 1.5f * field_bench::kFrame;
  player().encountCooldown = 0.5f * field_bench::kFrame;
  player().staggerTime = 10.0f;
  entity->avoidFlags = tenvo::battle::Object::kAvoidEnded;
  Step();
  EXPECT_EQ(entity->avoidFlags, kAvoidBits | tenvo::battle::Object::kJustAvoidFollowUp);
  EXPECT_EQ(player().encountCooldown, 0.0f);
  Step();
  EXPECT_EQ(entity->avoidFlags, kAvoidBits);
  Step();
  // The avoid window has run out: avoiding and its companion end, and so does the just-avoid window.
  EXPECT_EQ(entity->avoidFlags, 0u);
  EXPECT_EQ(player().avoidWindow, 0.0f);
  EXPECT_EQ(player().justAvoidWindow, 0.0f);
  EXPECT_NEAR(player().staggerTime, 10.0f - 3.0f * field_bench::kFrame, 1e-4f);
}

// ---- Look points and treasure boxes ----

class PlayerInteractTest : public PlayerInputTest {
 protected:
  void SetUp() override {
    PlayerInputTest::SetUp();
    // Row 0 a plain box, row 1 a monster box with its battle function.
    LoadRows(tenvo::datatable::kHolderTBox, "TBoxParam", sizeof(tenvo::datatable::TBoxParam),
             {table_test::Row().Str(0, "m").Str(8, "chest").Flags(24, ""),
              table_test::Row().Str(0, "m").Str(8, "mimic").Flags(24, "M").Str(32, "battle.Mimic")});
    table_ = tenvo::datatable::Manager::GetInstance()->GetTBoxTable();
    ASSERT_NE(table_, nullptr);
    ASSERT_EQ(table_->GetCount(), 2u);
  }
  void TearDown() override {
    // The points go before the boxes because each may be bound to an object that boxes_ owns. The
    // field destroys the points, so this has to come before the base TearDown.
    for (LookPoint* point : points_) Field().DestroyLookPoint(point);
    points_.clear();
    boxes_.clear();
    PlayerInputTest::TearDown();
  }
  // A look point of the kind, bound to a new map object of `objectKind` (0: none) with the row.
  LookPoint* MakePoint(uint32_t kind, uint32_t objectKind, const tenvo::datatable::TBoxParam* row) {
    LookPoint* point = Field().CreateLookPoint("lp", Vector3(0.0f, 0.0f, 1.0f), 1.0f, 1.0f);
    point->lp_type = kind;
    if (objectKind != 0) {
      // Every object has its own allocation, so the pointer kept by a look point stays good when
      // the vector grows.
      boxes_.push_back(std::make_unique<ObjectActor>());
      ObjectActor* object = boxes_.back().get();
      object->SetObjectType(objectKind);
      // The behavior comes with the object type, so the type is set first. Only a treasure box has
      // a place for the row; for another kind the cast gives null and the row is ignored.
      if (auto* box = dynamic_cast<tenvo::fieldmap::TBoxBehavior*>(object->behavior)) box->param = row;
      point->Bind(object);
    }
    points_.push_back(point);
    return point;
  }

  const tenvo::datatable::TBoxTable* table_ = nullptr;
  // Points made by MakePoint, listed so TearDown can hand them back to the field that created
  // them.
  std::vector<LookPoint*> points_;
  std::vector<std::unique_ptr<ObjectActor>> boxes_;
};

TEST_F(PlayerInteractTest, AHealingPointWithoutItsDeviceIsReported) {
  player().lookPoint = MakePoint(LookPoint::kTypeHealMachine, 0, nullptr);
  player().actionPressed = true;
  EXPECT_FALSE(player().HandleFieldInput(0x1BF));
  EXPECT_TRUE(Logged("マップスクリプトにＬＰイベントが設定されていません。"));
  EXPECT_TRUE(g_runs.empty());
}

TEST_F(PlayerInteractTest, AHealingDeviceRunsItsProcessWithItsValuesAndObject) {
  LookPoint* point = MakePoint(LookPoint::kTypeHealMachine, ObjectActor::kKindHealMachine, nullptr);
  // MakePoint bound an ObjectActor here, which is what makes the plain downcast valid.
  auto* device = static_cast<ObjectActor*>(point->boundActor);
  auto* heal = dynamic_cast<tenvo::fieldmap::HealMachineBehavior*>(device->behavior);
  ASSERT_NE(heal, nullptr);
  // The recorder keeps the first argument alone, so the 7 set here is the value expected back
  // below.
  heal->processArg1 = 7;
  heal->processArg2 = 9;
  player().lookPoint = point;
  player().actionPressed = true;
  EXPECT_TRUE(player().HandleFieldInput(0x1BF));
  ASSERT_EQ(g_runs.size(), 1u);
  EXPECT_EQ(g_runs[0].name, "system.HealObjProcess");
  EXPECT_EQ(g_runs[0].thread, 240u);
  EXPECT_EQ(g_runs[0].owner, leader_);
  EXPECT_EQ(g_runs[0].object, device);
  EXPECT_EQ(g_runs[0].firstArgument, 7);
}

// The row decides which script runs: the plain box uses the common process, while the monster box
// runs the battle function named in its row, on the same thread. The box opened last is the one
// remembered.
TEST_F(PlayerInteractTest, ATreasureBoxRunsItsProcessAndIsRemembered) {
  const tenvo::datatable::TBoxParam* chest = &table_->GetParam(0);
  const tenvo::datatable::TBoxParam* mimic = &table_->GetParam(1);
  LookPoint* chestPoint = MakePoint(LookPoint::kTypeTBox, ObjectActor::kKindTBox, chest);
  LookPoint* mimicPoint = MakePoint(LookPoint::kTypeTBox, ObjectActor::kKindTBox, mimic);

  player().lookPoint = chestPoint;
  EXPECT_TRUE(player().UseLadderOrObject());
  EXPECT_EQ(player().openedTreasureBox, chestPoint->boundActor);
  player().lookPoint = mimicPoint;
  EXPECT_TRUE(player().UseLadderOrObject());
  EXPECT_EQ(player().openedTreasureBox, mimicPoint->boundActor);
  ASSERT_EQ(g_runs.size(), 2u);
  EXPECT_EQ(g_runs[0].name, "system.TBoxProcess");
  EXPECT_EQ(g_runs[0].thread, 240u);
  EXPECT_EQ(g_runs[0].firstArgument, 0);
  EXPECT_EQ(g_runs[1].name, "battle.Mimic");
  EXPECT_EQ(g_runs[1].thread, 240u);

  // A box point whose object is no treasure box hands nothing over.
  player().lookPoint = MakePoint(LookPoint::kTypeTBox, ObjectActor::kKindHealMachine, nullptr);
  EXPECT_FALSE(player().UseLadderOrObject());
  // A row no box holds clears the box found before.
  tenvo::datatable::TBoxParam stray = *chest;
  EXPECT_FALSE(player().OpenTreasureBox(&stray));
  EXPECT_EQ(player().openedTreasureBox, nullptr);
  EXPECT_EQ(g_runs.size(), 2u);
}

// ---- The target lock ----

struct FakeMonsters {
  static const Actor* Chara(const tenvo::fieldmap::monster::Monster* monster) {
    return reinterpret_cast<const Actor*>(monster);
  }
  // Every fake monster is active and can be targeted, so the choice between them rests on where
  // they stand.
  static uint32_t State(const tenvo::fieldmap::monster::Monster*) {
    return tenvo::battle::FieldMonsterLink::kActive | tenvo::battle::FieldMonsterLink::kTargetable;
  }
};
const tenvo::battle::FieldMonsterLink kFakeMonsters = [] {
  tenvo::battle::FieldMonsterLink link;
  link.monsterChara = &FakeMonsters::Chara;
  link.monsterState = &FakeMonsters::State;
  return link;
}();

TEST_F(PlayerInputTest, TheLockToggleLocksTheNearestAndTheStickSwitchesOncePerHold) {
  std::vector<Actor*> monsters;
  battles_.monsterAreas.PushBack(tenvo::battle::MonsterAreaRecord{});
  for (uint32_t i = 0; i < 3; ++i) {
    Actor* chara = MakeChara(kFirstMonsterId + i);
    ASSERT_NE(chara, nullptr);
    monsters.push_back(chara);
    battles_.monsterAreas[0].monsters.PushBack(reinterpret_cast<tenvo::fieldmap::monster::Monster*>(chara));
  }
  tenvo::battle::InstallFieldMonsterLink(&kFakeMonsters);
  SetCamera(Vector3(0.0f, 2.0f, -10.0f), Vector3(0.0f, 0.0f, 5.0f));
  // The new charas fade in before the lock-on sees them in view.
  Step(10);

  g_actions[kActionTargetLock] = kPressed;
  Step();
  // Cleared after one frame so that the button does not count as pressed again in the frames that
  // follow.
  g_actions.clear();
  EXPECT_EQ(SoundEffects(), std::vector<int32_t>{1002});
  ASSERT_EQ(battles_.targetCursor.GetTarget(), monsters[1]);
  EXPECT_EQ(Field().fieldCamera.lockTarget, monsters[1]);

  // Held to one side for several frames: one step.
  input_.rightStick = vrx::InputVector{0.8f, 0.0f};
  // Which neighbour is reached is left open; what matters is that the lock has left the middle one
  // and still has a target.
  Step(5);
  Actor* switched = battles_.targetCursor.GetTarget();
  EXPECT_NE(switched, monsters[1]);
  EXPECT_NE(switched, nullptr);
  // A stick close to the centre counts as let go and allows the next switch. The five frames to
  // the other side must then move one step, back to the middle monster, and not carry on to the
  // far one.
  input_.rightStick = vrx::InputVector{0.1f, 0.0f};
  Step();
  input_.rightStick = vrx::InputVector{-0.8f, 0.0f};
  Step(5);
  EXPECT_EQ(battles_.targetCursor.GetTarget(), monsters[1]);
  input_.rightStick = vrx::InputVector{};

  ClearSoundEffects();
  // The same button lets go of a lock that is held: the cursor and the field camera both lose
  // their target, and the release sound plays.
  g_actions[kActionTargetLock] = kPressed;
  Step();
  EXPECT_EQ(SoundEffects(), std::vector<int32_t>{1009});
  EXPECT_EQ(battles_.targetCursor.GetTarget(), nullptr);
  EXPECT_EQ(Field().fieldCamera.lockTarget, nullptr);
}

}  // namespace
}  // namespace fieldmap_player_input_test
