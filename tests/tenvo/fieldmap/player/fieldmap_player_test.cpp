// The leader's controller on the field bench: the party controllers the field hands out, control
// switched off while the machine runs, the incapacitated leader, leader changes with their avoid
// collider and script call, the reset, the ladder answer, the camera's hand-over on state changes
// and the last position with its trail.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "battle/manager/battle_flow_link.h"
#include "battle/manager/battle_hud.h"
#include "battle/manager/battle_manager.h"
#include "battle/combat/battle_object.h"
#include "battleflow/chara/battleflow_chara.h"
#include "battleflow/manager/battleflow_link.h"
#include "battlestatus/battlestatus_record.h"
#include "chara/motion/chara_move_controller.h"
#include "chara/motion/chara_turn_controller.h"
#include "core/collision/collision_collider.h"
#include "core/graphics/model/dag_node.h"
#include "core/graphics/model/model_instance.h"
#include "core/script/script_file.h"
#include "core/script/script_value.h"
#include "core/math/vrx_math.h"
#include "datatable/chara/datatable_battle.h"
#include "datatable/manager/datatable_manager.h"
#include "tenvo/support/field/field_bench.h"
#include "fieldmap/ai/fieldmap_ai_chara.h"
#include "fieldmap/camera/fieldmap_camera_controller.h"
#include "fieldmap/party/fieldmap_follower.h"
#include "fieldmap/player/fieldmap_player.h"
#include "savedata/savedata_manager.h"
#include "script/manager/script_manager.h"

namespace fieldmap_player_test {
namespace {

using field_bench::CharaDecl;
using tenvo::chara::Actor;
using tenvo::fieldmap::CameraController;
using tenvo::fieldmap::CharaInterface;
using tenvo::fieldmap::EventBox;
using tenvo::fieldmap::Follower;
using tenvo::fieldmap::Manager;
using tenvo::fieldmap::Player;

constexpr uint32_t kLeaderId = 1;
constexpr uint32_t kOtherId = 2;
// The field divides this constant by 1000, so 400 gives the avoid capsule a radius of 0.4, the
// value the collider tests expect.
constexpr int32_t kAvoidRadius = 400;  // constant 83, thousandths
// Stored as 250, this comes back as a walkSpeed of 2.5 after ResetState.
constexpr int32_t kWalkSpeed = 250;    // constant 112, hundredths

// The second chara notes in global 1 which weapon function ran: 1 attach, 2 detach, 3 attach and
// put away.
constexpr char kWeaponScript[] = R"(global is_armed
global weapon
function AniAttachWeapon
  push 1
  pop_global 1
  return
function AniDetachWeapon
  push 2
  pop_global 1
  return
function AniAttachWeaponDisarm
  push 3
  pop_global 1
  return
)";

// What the field asked the script runtime to call, by name and first argument.
std::vector<std::pair<std::string, int32_t>> g_calls;
// Stands in for the runtime's call entry. It notes -1 when a call has no arguments, leaves the
// result pointer untouched and reports success, so no script code runs for these calls.
bool RecordCall(vrx::script::Script*, const char* name, const int32_t* arguments, uint32_t count, int32_t*) {
  g_calls.emplace_back(name, count > 0 ? arguments[0] : -1);
  return true;
}
// Manager::scriptLink holds a pointer, so the link has static storage and stays valid for as long
// as a test has it installed. Members other than callFunction keep their defaults.
const Manager::ScriptLink kRecordingLink = [] {
  Manager::ScriptLink link;
  link.callFunction = &RecordCall;
  return link;
}();

// A state function that counts its runs and its entries.
int g_runs = 0;
// Counts the runs made at frame 0 of the state, which is how a restart of the same state can be
// told from one that simply goes on.
int g_entries = 0;
void CountingState(Player* self, float) {
  ++g_runs;
  if (self->states.GetFramesInState() == 0) ++g_entries;
}

// Fixture with two loaded charas on a flat map, a player chara as leader and a party member. Tests
// choose the leader themselves through SetChara or by setting player().chara. The counters and the
// call list are globals, so SetUp clears them to keep one test's counts out of the next.
class PlayerTest : public field_bench::FieldBench {
 protected:
  void SetUp() override {
    FieldBench::SetUp();
    LoadConstantValues({{83, kAvoidRadius}, {112, kWalkSpeed}});
    // Both scripts declare is_armed first, so it is global 0 in either one, which SetArmed relies
    // on. The second chara alone has the weapon global and the AniBtlDisarmShort entry, so tests
    // about weapon functions or the short disarm make it the leader.
    DeclareCharas({{kLeaderId, tenvo::chara::kCharaKindPlayer, {0.0f, 0.0f, 0.0f}, false, false, {},
                    "global is_armed\n"},
                   {kOtherId, tenvo::chara::kCharaKindPartyMember, {2.0f, 0.0f, 0.0f}, false, false,
                    {"AniBtlDisarmShort"}, kWeaponScript}});
    LoadFlatMap();
    leader_ = MakeChara(kLeaderId);
    other_ = MakeChara(kOtherId);
    ASSERT_NE(leader_, nullptr);
    ASSERT_NE(other_, nullptr);
    EnterField();
    // The recording link goes in after EnterField, and the list is cleared as well, so a test sees
    // just the calls it caused itself.
    previousLink_ = Manager::scriptLink;
    Manager::scriptLink = &kRecordingLink;
    g_calls.clear();
    g_runs = 0;
    g_entries = 0;
  }
  // The link is restored first, then followers that a test allocated are freed and the count is
  // zeroed while the field still exists. The base TearDown comes last because this code still
  // reaches through field_. Deleting an empty slot does nothing.
  void TearDown() override {
    Manager::scriptLink = previousLink_;
    for (Follower*& follower : field_->followers) {
      delete follower;
      follower = nullptr;
    }
    field_->followerCount = 0;
    FieldBench::TearDown();
  }

  Player& player() { return field_->player; }
  // Writes the stance straight into the script's global 0 as an encoded value word. It does not
  // touch player().mode, so tests that depend on the mode set it separately.
  static void SetArmed(Actor* chara, bool armed) {
    chara->aniScript->GetGlobalValues()[0] = vrx::script::Value::FromInt(armed ? 1 : 0).GetWord();
  }
  // Counts by name instead of testing for presence, so a rebuild that left the old collider in the
  // list would show up as 2.
  static size_t AvoidColliders(const Actor* chara) {
    size_t count = 0;
    for (const vrx::Collider* collider : chara->GetExtraColliders()) {
      count += std::string(collider->name.CStr()) == "avoid" ? 1 : 0;
    }
    return count;
  }
  // Compares whole lines, so the expected text has to match the log exactly.
  size_t CountLogged(const std::string& line) const {
    size_t count = 0;
    for (const std::string& logged : LogLines()) count += logged == line ? 1 : 0;
    return count;
  }

  Actor* leader_ = nullptr;
  Actor* other_ = nullptr;
  const Manager::ScriptLink* previousLink_ = nullptr;
};

TEST_F(PlayerTest, PartyCharasAreTheLeaderAndAtMostFiveFollowersAndNoneInATurnBattle) {
  player().chara = leader_;
  std::vector<Follower*> made;
  for (uint32_t i = 0; i < Manager::kMaxFollowers; ++i) {
    made.push_back(new Follower(i));
    // The follower at index 1 gets no chara. It lands in party[2], because the player's own
    // controller takes slot 0.
    if (i != 1) made.back()->chara = other_;
    field_->followers[i] = made.back();
  }
  // With five follower slots filled, a count of 7 still has to give 6 controllers: the leader plus
  // five. The party array has no room for more.
  field_->followerCount = 7;  // more members than the list holds

  CharaInterface* party[Manager::kMaxPartyCharas] = {};
  ASSERT_EQ(field_->GetPartyCharas(party), 6u);
  EXPECT_EQ(party[0], &player());
  EXPECT_EQ(party[0]->GetChara(), leader_);
  for (uint32_t i = 0; i < Manager::kMaxFollowers; ++i) EXPECT_EQ(party[i + 1], made[i]);
  EXPECT_EQ(party[2]->GetChara(), nullptr);  // not loaded yet
  // Calls one interface method on all six controllers, including the one without a chara, and then
  // checks that the leader is unchanged.
  for (CharaInterface* controller : party) controller->Reserved8();
  EXPECT_EQ(player().chara, leader_);

  // During a turn battle the query returns 0 and logs one line. The log is cleared first so that
  // the comparison with a one-line list holds.
  battles_.turnBattleActive = 1;
  ClearLog();
  EXPECT_EQ(field_->GetPartyCharas(party), 0u);
  EXPECT_EQ(LogLines(), std::vector<std::string>{"fieldmap::Manager::GetPartyCharas Cant Use TurnBattle"});
  battles_.turnBattleActive = 0;
}

TEST_F(PlayerTest, WithoutControlTheInputIsZeroWhileTheMachineRuns) {
  player().SetChara(leader_);
  player().SetControlEnabled(true);
  player().states.states[Player::kStateWait] = &CountingState;
  Step();
  // Sets the baseline: with control on, a step marks the controller as updated, which makes the
  // false value checked later meaningful.
  EXPECT_TRUE(player().updated);

  player().SetControlEnabled(false);
  // Fills the input fields with non-zero values, since they would otherwise pass the zero checks
  // without anything having cleared them.
  player().moveInput = vmath::Vector3(1.0f, 0.0f, 0.0f);
  player().hasMoveInput = true;
  player().decidePressed = true;
  player().avoidPressed = true;
  player().bufferedInput = 5;
  player().fieldAttackHoldTime = 0.5f;
  // Moves the chara while control is off. The last position still has to follow to x = 3, with no
  // move delta left after the second step.
  leader_->GetTransform()->position = vmath::Vector3(3.0f, 0.0f, 1.0f);
  // Two steps must add exactly two runs, which shows that the state machine goes on running
  // without control.
  const int runs = g_runs;
  Step(2);
  EXPECT_EQ(g_runs, runs + 2);
  EXPECT_FALSE(player().updated);
  EXPECT_FLOAT_EQ(player().moveInput.x, 0.0f);
  EXPECT_FALSE(player().hasMoveInput);
  EXPECT_FALSE(player().decidePressed);
  EXPECT_FALSE(player().avoidPressed);
  EXPECT_EQ(player().bufferedInput, 0);
  EXPECT_FLOAT_EQ(player().fieldAttackHoldTime, 0.0f);
  EXPECT_FLOAT_EQ(player().moveDelta.x, 0.0f);
  EXPECT_FLOAT_EQ(player().moveDelta.z, 0.0f);
  EXPECT_FLOAT_EQ(player().lastPosition.x, 3.0f);

  player().SetControlEnabled(true);
  EXPECT_TRUE(player().IsControlEnabled());
  // Scenario flag 1 overrides the controller's own switch: control was just turned on, yet the
  // query answers false while the flag is set.
  scripts_->SetScenarioFlag(1);
  EXPECT_FALSE(player().IsControlEnabled());
  scripts_->ClearScenarioFlag(1);
}

TEST_F(PlayerTest, ALeaderThatDiesOutsideBattleEntersTheDeadStateOnceWithOneLine) {
  player().SetChara(leader_);
  player().SetControlEnabled(true);
  leader_->CreateBattleObject(nullptr);
  tenvo::battle::Status* status = leader_->battleObject->GetStatus();
  status->maxHp = 100;
  // Zero hp out of a maximum of 100 is what makes the leader count as incapacitated. The battle
  // object has to be created first, because the status belongs to it.
  status->hp = 0;
  leader_->displayName = "Rean";
  player().states.states[Player::kStateDead] = &CountingState;
  ClearLog();
  // Five steps with hp still at 0 must give one entry and one log line, so the check may not
  // restart the dead state on each update.
  Step(5);
  EXPECT_EQ(player().states.GetCurrentState(), Player::kStateDead);
  EXPECT_EQ(g_entries, 1);
  EXPECT_EQ(CountLogged("フィールド：操作キャラ(Rean)が戦闘不能"), 1u);
  EXPECT_FALSE(player().updated);  // no control while down
}

TEST_F(PlayerTest, SetCharaRebuildsTheAvoidColliderAndTellsScriptsOnlyOfANewLeader) {
  // Sets both bits beforehand so the later mask check proves that SetChara cleared them: 0x4 | 0x8
  // is 0xC.
  leader_->SetCharaFlags(leader_->charaFlags | 0x4 | 0x8);
  player().SetChara(leader_);
  EXPECT_EQ(g_calls, (std::vector<std::pair<std::string, int32_t>>{{"system.OnLeaderChanged", kLeaderId}}));
  EXPECT_EQ(leader_->charaFlags & 0xCu, 0u);
  ASSERT_EQ(AvoidColliders(leader_), 1u);
  // The actor keeps the avoid capsule in monsterCollider as well as in its extra colliders. The
  // kind is asserted before any capsule field is read through the cast pointer.
  auto* avoid = static_cast<vrx::CapsuleCollider*>(leader_->monsterCollider);
  ASSERT_EQ(avoid->kind, vrx::Collider::kKindCapsule);
  EXPECT_FLOAT_EQ(avoid->radius, 0.4f);
  // Marks this collider with an impossible radius. If SetChara kept the old one instead of
  // building a new one, the later check for 0.4 would read 9.
  avoid->radius = 9.0f;

  // The same chara re-enters its moving state and gets a fresh collider, without the call.
  player().states.states[Player::kStateRun] = &CountingState;
  // Puts the machine in a moving state with one counted entry, so the second SetChara has
  // something to re-enter and the count must go from 1 to 2.
  player().RestartState(Player::kStateRun);
  Step();
  ASSERT_EQ(g_entries, 1);
  g_calls.clear();
  player().SetChara(leader_);
  Step();
  EXPECT_EQ(g_entries, 2);
  EXPECT_TRUE(g_calls.empty());
  ASSERT_EQ(AvoidColliders(leader_), 1u);
  EXPECT_FLOAT_EQ(static_cast<vrx::CapsuleCollider*>(leader_->monsterCollider)->radius, 0.4f);

  // A new leader: the old one loses its collider, the new one is announced once.
  player().SetChara(other_);
  // The old leader must lose both the list entry and the monsterCollider pointer, since a pointer
  // left behind would refer to a collider that is no longer attached.
  EXPECT_EQ(AvoidColliders(leader_), 0u);
  EXPECT_EQ(leader_->monsterCollider, nullptr);
  EXPECT_EQ(AvoidColliders(other_), 1u);
  EXPECT_EQ(g_calls, (std::vector<std::pair<std::string, int32_t>>{{"system.OnLeaderChanged", kOtherId}}));
}

TEST_F(PlayerTest, SetCharaStopsTheNewLeadersMoveAndTurn) {
  using tenvo::chara::MoveController;
  using tenvo::chara::TurnController;
  player().SetChara(leader_);
  // The member walks away and turns, as a follower does when it is made leader.
  other_->moveController->target = vmath::Vector3(2.0f, 0.0f, 20.0f);
  // Starts a real walk towards the point 20 units along z. The two asserts below confirm that move
  // and turn are under way, otherwise the idle checks would pass without SetChara doing anything.
  other_->moveController->Move(2.0f, 10.0f, MoveController::kAniModeWalk, MoveController::MoveFlags::CHR_MOVE_FLAG_POINT);
  other_->turnController->TurnToYaw(1.5f, 2.0f, TurnController::TurnFlag::kDuration, -1, 10.0f);
  ASSERT_NE(other_->moveController->flags & MoveController::MoveFlags::kMoving, 0u);
  ASSERT_TRUE(other_->turnController->IsTurning());

  player().SetChara(other_);
  // Stopping clears all move flags at once, while the idle state is a request that the move
  // controller's own machine takes up later.
  EXPECT_EQ(other_->moveController->flags, 0u);
  EXPECT_EQ(other_->moveController->stateMachine.GetRequestedState(), MoveController::kStateIdle);
  EXPECT_FALSE(other_->turnController->IsTurning());
}

TEST_F(PlayerTest, SetCharaFromAnIdleStateRestartsInTheIdleOfTheOldLeadersStance) {
  player().SetChara(leader_);
  SetArmed(leader_, true);
  // The old leader is armed here, so the new one starts in the battle idle.
  player().SetChara(other_);
  EXPECT_EQ(player().states.GetRequestedState(), Player::kStateBtlWait);
  SetArmed(other_, false);
  // Now other_ is the old leader and unarmed, while leader_ still has its armed value. The plain
  // idle that follows shows that the stance is read from the outgoing chara, not the incoming one.
  player().SetChara(leader_);
  EXPECT_EQ(player().states.GetRequestedState(), Player::kStateWait);
  SetArmed(leader_, false);
}

TEST_F(PlayerTest, ResetStateRestartsByStanceAndKeepsWhatOutlivesIt) {
  player().SetChara(leader_);
  const struct {
    // Either an armed script global or scenario flag 32 is enough for the battle idle and the
    // armed mode; with neither, the reset gives the field idle and field mode.
    bool armed;
    bool flag32;
    int32_t state;
    int32_t mode;
  } cases[] = {{false, false, Player::kStateWait, Player::kModeField},
               {true, false, Player::kStateBtlWait, Player::kModeArmed},
               {false, true, Player::kStateBtlWait, Player::kModeArmed}};
  for (const auto& c : cases) {
    SetArmed(leader_, c.armed);
    if (c.flag32) scripts_->SetScenarioFlag(32);
    // A made-up address that is compared and not dereferenced. It is set back to null at the end
    // of each pass so nothing later follows it.
    auto* box = reinterpret_cast<tenvo::fieldmap::ObjectActor*>(0x1000);
    player().openedTreasureBox = box;
    player().fieldHitChara = other_;
    player().useFixedHoming = true;
    player().noteShortcutLatch = true;
    player().talkTarget = other_;
    player().attackTarget = other_;
    player().contactTarget = other_;
    player().contactByHit = true;
    player().ladderState = 2;
    // Starts from a mask that blocks all input, so the check for kAllInput shows that a reset
    // opens it again.
    player().inputMask = 0;
    player().ResetState();
    EXPECT_EQ(player().states.GetRequestedState(), c.state);
    EXPECT_EQ(player().mode, c.mode);
    EXPECT_EQ(player().openedTreasureBox, box);
    EXPECT_EQ(player().fieldHitChara, other_);
    EXPECT_TRUE(player().useFixedHoming);
    EXPECT_TRUE(player().noteShortcutLatch);
    EXPECT_EQ(player().talkTarget, nullptr);
    EXPECT_EQ(player().attackTarget, nullptr);
    EXPECT_EQ(player().contactTarget, nullptr);
    EXPECT_FALSE(player().contactByHit);
    EXPECT_EQ(player().ladderState, 0);
    EXPECT_EQ(player().inputMask, Player::kAllInput);
    EXPECT_FLOAT_EQ(player().walkSpeed, 2.5f);
    EXPECT_TRUE(player().resetLastPosition);
    scripts_->ClearScenarioFlag(32);
    player().openedTreasureBox = nullptr;
  }
  SetArmed(leader_, false);
}

TEST_F(PlayerTest, DisablingControlKeepsAnArmedLeaderArmed) {
  player().SetChara(leader_);
  SetArmed(leader_, true);
  // The mode is set by hand because SetArmed changes the script global alone. Both have to agree
  // for the leader to count as armed here.
  player().mode = Player::kModeArmed;
  player().SetControlEnabled(false);
  EXPECT_EQ(player().states.GetRequestedState(), Player::kStateBtlWait);
  EXPECT_EQ(player().mode, Player::kModeArmed);
  SetArmed(leader_, false);
}

TEST_F(PlayerTest, DashIsKeptAcrossAResetOnlyInTheKeptToggleMode) {
  player().SetChara(leader_);
  uint8_t* dashMode = &save_->GetSystemData().body[tenvo::savedata::SystemSaveData::kDashModeOffset];
  // Modes 0 and 1 drop the dash on a reset, 2 keeps it, and the larger value 7 is treated like 2.
  for (uint8_t mode : {0, 1, 2, 7}) {
    *dashMode = mode;
    player().dash = true;
    player().ResetState();
    EXPECT_EQ(player().dash, mode >= 2) << int{mode};
  }
  *dashMode = 0;
}

TEST_F(PlayerTest, RestartingTheCurrentStateRunsItsEntryAgain) {
  player().SetChara(leader_);
  player().states.states[Player::kStateWait] = &CountingState;
  player().RestartState(Player::kStateWait);
  // Three steps give three runs but one entry. The restart and one more step bring the totals to 4
  // runs and 2 entries, so RestartState does not run the function itself; the next update does.
  Step(3);
  EXPECT_EQ(g_entries, 1);
  player().RestartState(Player::kStateWait);
  Step();
  EXPECT_EQ(g_entries, 2);
  EXPECT_EQ(g_runs, 4);
}

TEST_F(PlayerTest, TheLadderIsAnsweredWhileClimbingOrStillBound) {
  auto* box = reinterpret_cast<EventBox*>(0x2000);
  // A stored ladder alone is not reported. Either the still-bound state or the onLadder flag is
  // needed, and the test tries each without the other.
  player().ladder = box;
  EXPECT_EQ(player().GetLadder(), nullptr);
  player().ladderState = Player::kLadderStillBound;
  EXPECT_EQ(player().GetLadder(), box);
  EXPECT_EQ(player().GetLadderState(), Player::kLadderStillBound);
  player().ladderState = 0;
  player().onLadder = true;
  EXPECT_EQ(player().GetLadder(), box);
  EXPECT_TRUE(player().IsOnLadder());
  // Clears the flag and the made-up pointer before teardown, so the field does not shut down with
  // a leader on a ladder that does not exist.
  player().onLadder = false;
  player().ladder = nullptr;
}

TEST_F(PlayerTest, DisarmChangesNothingOnAnUnarmedLeaderAndPicksTheShortFormWhenThereIsOne) {
  player().SetChara(other_);
  // One step lets the requested idle become the current state, which gives the unarmed case a real
  // state to compare against.
  Step();
  const int32_t state = player().states.GetCurrentState();
  player().Disarm(false);
  EXPECT_EQ(player().states.GetRequestedState(), state);
  SetArmed(other_, true);
  player().mode = Player::kModeArmed;
  // Once armed, the same call requests the short disarm, because this chara lists
  // AniBtlDisarmShort, and the mode drops back to field at once, before the state has been
  // entered.
  player().Disarm(false);
  EXPECT_EQ(player().states.GetRequestedState(), Player::kStateDisarmShort);
  EXPECT_EQ(player().mode, Player::kModeField);
  SetArmed(other_, false);
}

TEST_F(PlayerTest, LeavingAnIdleStateHandsTheCameraANewFollowSpeed) {
  player().SetChara(leader_);
  CameraController& camera = field_->fieldCamera;
  const struct {
    int32_t from;
    int32_t to;
    // Scenario flag 4 goes with the larger follow target: the row that sets it expects 16, the
    // idle row without it expects 7.
    bool eventFlag;
    bool firstPersonKept;
    float followTarget;  // 0: not restarted
  } cases[] = {{Player::kStateWait, Player::kStateRun, false, false, 7.0f},
               {Player::kStateBtlWait, Player::kStateBtlWalk, true, false, 16.0f},
               {Player::kStateRun, Player::kStateStopRun, false, true, 0.0f},
               {Player::kStateRun, Player::kStateDisarm, false, true, 0.0f}};
  for (const auto& c : cases) {
    player().RestartState(c.from);
    Step();
    if (c.eventFlag) scripts_->SetScenarioFlag(4);
    // Gives the follow speed a known value of 3. A restarted blend must begin there, and in the
    // rows that leave a run state the target must still be 3 afterwards.
    camera.followSpeed.Set(3.0f);
    camera.controlFlags = CameraController::kFirstPerson | CameraController::kNoAutoPitch;
    player().useFixedHoming = true;
    player().states.ChangeState(c.to);
    // Updates the machine directly with zero time, so the state change is applied without a whole
    // field step and the new blend can be checked from its start.
    player().states.Update(0.0f);
    EXPECT_FALSE(player().useFixedHoming);
    // Leaving an idle state drops the first-person bit, leaving a run state keeps it. The other
    // control flag must survive in both cases, so the bit has to be cleared by itself.
    EXPECT_EQ((camera.controlFlags & CameraController::kFirstPerson) != 0, c.firstPersonKept) << c.to;
    EXPECT_NE(camera.controlFlags & CameraController::kNoAutoPitch, 0u);
    if (c.followTarget > 0.0f) {
      EXPECT_FLOAT_EQ(camera.followSpeed.target, c.followTarget) << c.from;
      EXPECT_FLOAT_EQ(camera.followSpeed.start, 3.0f);
      EXPECT_FLOAT_EQ(camera.followSpeed.duration, 2.0f);
      EXPECT_EQ(camera.followSpeed.easing, vrx::kEasingQuadraticIn);
    } else {
      EXPECT_FLOAT_EQ(camera.followSpeed.target, 3.0f) << c.from;
    }
    scripts_->ClearScenarioFlag(4);
  }
}

TEST_F(PlayerTest, TheAvoidColliderFollowsTheSupportValueAndTheStatusHeight) {
  player().SetChara(leader_);
  player().SetControlEnabled(true);
  leader_->CreateBattleObject(nullptr);
  // The support value is a percentage of the base radius: 150 percent of 0.4 is 0.6, and the
  // capsule's height is twice the radius, 1.2. The step is needed because the change arrives after
  // SetChara built the collider.
  leader_->battleObject->avoidScalePercent = 150;
  Step();
  auto* avoid = static_cast<vrx::CapsuleCollider*>(leader_->monsterCollider);
  ASSERT_NE(avoid, nullptr);
  EXPECT_FLOAT_EQ(avoid->radius, 0.6f);
  EXPECT_FLOAT_EQ(avoid->height, 1.2f);
  // The capsule is centred at the status centre height plus half the status height, with no
  // sideways offset.
  const float expected = leader_->statusParam->centerHeight + 0.5f * leader_->statusParam->height;
  EXPECT_FLOAT_EQ(avoid->localMatrix.col[3].y, expected);
  EXPECT_FLOAT_EQ(avoid->localMatrix.col[3].x, 0.0f);
}

TEST_F(PlayerTest, TheLastPositionFeedsTheTrailUnlessTheFieldForcesAPosition) {
  player().SetChara(leader_);
  player().SetControlEnabled(true);
  tenvo::savedata::PositionTrail& trail = save_->positionTrail;
  trail.Clear();
  Step();
  ASSERT_EQ(trail.count, 1u);
  EXPECT_FLOAT_EQ(trail.GetNewest(0).x, player().lastPosition.x);
  EXPECT_FLOAT_EQ(trail.GetNewest(0).z, player().lastPosition.z);

  // A chara id in trailCharaId stops the trail from growing. The leader moves 3 units so that the
  // unchanged count cannot be put down to it standing still.
  field_->trailCharaId = kOtherId;
  leader_->GetTransform()->position = leader_->GetTransform()->position + vmath::Vector3(0.0f, 0.0f, 3.0f);
  Step(2);
  EXPECT_EQ(trail.count, 1u);
  // With no forced position the next step adds a point again, taking the count from 1 to 2.
  field_->trailCharaId = Player::kNoForcedPosition;
  Step();
  EXPECT_EQ(trail.count, 2u);
}

TEST_F(PlayerTest, TheLastYawWrapsIntoOneTurnAndTheDeltaFollowsTheRoot) {
  player().SetChara(leader_);
  vrx::DAGNode* root = leader_->modelInstance->GetRoot();
  ASSERT_NE(root, nullptr);
  // An identity matrix puts the root at the origin, and the call with true stores that as the
  // starting point, so the next delta equals the new translation: 0.3 in x and -0.2 in z.
  root->transform.worldMatrix = vmath::Matrix4::Identity();
  player().UpdateLastPosition(true);
  root->transform.worldMatrix.col[3] = vmath::Vector4(0.3f, 0.0f, -0.2f, 1.0f);
  // A forward axis a hair left of +z is a yaw just below 2pi, which wraps to 0.
  root->transform.worldMatrix.col[2] = vmath::Vector4(-1e-9f, 0.0f, 1.0f, 0.0f);
  player().UpdateLastPosition(false);
  EXPECT_FLOAT_EQ(player().moveDelta.x, 0.3f);
  EXPECT_FLOAT_EQ(player().moveDelta.z, -0.2f);
  EXPECT_EQ(player().lastYaw, 0.0f);
  // Facing straight along -x is a yaw of minus a quarter turn, which wraps to three quarters, 1.5
  // pi. Passing true also zeroes the earlier delta of 0.3 and leaves resetLastPosition set.
  root->transform.worldMatrix.col[2] = vmath::Vector4(-1.0f, 0.0f, 0.0f, 0.0f);
  player().UpdateLastPosition(true);
  EXPECT_NEAR(player().lastYaw, 1.5f * vrx::kPi, 1e-5f);
  EXPECT_FLOAT_EQ(player().moveDelta.x, 0.0f);
  EXPECT_TRUE(player().resetLastPosition);
}

TEST_F(PlayerTest, ANewLeaderInAMovingStateKeepsItAndRunsTheWeaponFunctionOfTheStance) {
  const struct {
    int32_t state;
    bool flag55;
    // The value comes from the new leader's script: the battle run attaches, the plain run
    // attaches and puts away, the plain run under scenario flag 55 detaches, and an idle state
    // calls none of the three.
    int32_t weapon;  // 0: none ran
  } cases[] = {{Player::kStateBtlRun, false, 1},
               {Player::kStateRun, false, 3},  // the flat map is an armed area
               {Player::kStateRun, true, 2},
               {Player::kStateWait, false, 0}};
  for (const auto& c : cases) {
    player().SetChara(leader_);
    player().RestartState(c.state);
    Step();
    if (c.flag55) scripts_->SetScenarioFlag(55);
    // Zeroes the global before the change, so the value left by the previous row cannot satisfy
    // this one.
    other_->aniScript->GetGlobalValues()[1] = vrx::script::Value::FromInt(0).GetWord();
    player().SetChara(other_);
    EXPECT_EQ(vrx::script::Value(other_->aniScript->GetGlobalValues()[1]).GetInt(), c.weapon) << c.state;
    EXPECT_EQ(player().states.GetRequestedState(), c.state);
    EXPECT_EQ(player().states.GetCurrentState(), -1);  // entered afresh at the next update
    scripts_->ClearScenarioFlag(55);
  }
}

TEST_F(PlayerTest, InATurnBattleControlNeedsAPlayerSideCharaAtAnOpenCommandInput) {
  player().SetChara(leader_);
  player().SetControlEnabled(true);
  // The field reads the battle side through the flow's link.
  tenvo::battle::InstallFlowLink(&tenvo::battle::GetFlowLink());
  tenvo::battle::Chara side;
  tenvo::battle::Hud hud;
  // The battle side and the HUD are locals of this test, so the previous HUD is kept here and put
  // back before they go out of scope.
  tenvo::battle::Hud* previousHud = battles_.hud;
  battles_.hud = &hud;
  battles_.turnBattleActive = 1;
  const struct {
    bool hasSide;
    bool playerSide;
    bool acting;
    bool skipped;
    bool inputOpen;
    // The first row meets all the conditions and each later row breaks exactly one of them, so a
    // failing row points at the condition that is not being checked.
    bool enabled;
  } cases[] = {{true, true, false, false, true, true},  {false, true, false, false, true, false},
               {true, false, false, false, true, false}, {true, true, true, false, true, false},
               {true, true, false, true, true, false},  {true, true, false, false, false, false}};
  for (const auto& c : cases) {
    leader_->battleChara = c.hasSide ? &side : nullptr;
    side.playerSide = c.playerSide;
    side.acting = c.acting;
    side.skipped = c.skipped;
    hud.commandInputOpen = c.inputOpen;
    EXPECT_EQ(player().IsControlEnabled(), c.enabled)
        << c.hasSide << c.playerSide << c.acting << c.skipped << c.inputOpen;
  }
  // Undoes the set-up so that neither the leader nor the battle manager is left pointing at a
  // local, and the turn battle is off again before teardown.
  leader_->battleChara = nullptr;
  battles_.turnBattleActive = 0;
  battles_.hud = previousHud;
  tenvo::battle::InstallFlowLink(nullptr);
}

TEST_F(PlayerTest, ADestroyedCharaLeavesNoReferenceInTheController) {
  player().SetChara(leader_);
  player().talkTarget = other_;
  player().fieldHitChara = other_;
  player().homingTarget = other_;
  player().contactTarget = other_;
  player().contactByHit = true;
  // The battle's target cursor refers to the same chara, so destroying it has to clear that
  // reference along with the controller's own.
  battles_.targetCursor.target = other_;
  // Destroying a chara that is not the leader clears the targets that named it and the
  // contactByHit mark, but leaves the controller's own chara in place.
  field_->DestroyChara(other_);
  other_ = nullptr;
  EXPECT_EQ(battles_.targetCursor.GetTarget(), nullptr);
  EXPECT_EQ(player().chara, leader_);
  EXPECT_EQ(player().talkTarget, nullptr);
  EXPECT_EQ(player().fieldHitChara, nullptr);
  EXPECT_EQ(player().homingTarget, nullptr);
  EXPECT_EQ(player().contactTarget, nullptr);
  EXPECT_FALSE(player().contactByHit);
  // Destroying the leader itself empties the controller's chara. The fixture pointer is nulled
  // too, since the actor is gone.
  field_->DestroyChara(leader_);
  leader_ = nullptr;
  EXPECT_EQ(player().chara, nullptr);
}

}  // namespace
}  // namespace fieldmap_player_test
