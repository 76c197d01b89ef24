// The follower's field battle: the armed wait that every fight returns to, the chase, the chained
// field attacks and counter-attacks, the steps and back rolls, the regroup beside the leader, the
// combination attack with the leader, and the flinch, the fall and the stand-aside of a turn
// battle. The attacks only play Ani functions; hits and damage come back from the battle.
#include <algorithm>
#include <cmath>

#include "battle/field/battle_field_battle.h"
#include "battle/manager/battle_manager.h"
#include "battle/combat/battle_object.h"
#include "battlestatus/battlestatus_record.h"
#include "chara/actor/chara_actor.h"
#include "chara/actor/chara_links.h"
#include "chara/body/chara_look_ik_controller.h"
#include "chara/motion/chara_move_controller.h"
#include "chara/motion/chara_turn_controller.h"
#include "core/scene/scene_navigation_path.h"
#include "core/math/vrx_math.h"
#include "core/math/vrx_transform.h"
#include "datatable/chara/datatable_battle.h"
#include "datatable/manager/datatable_manager.h"
#include "scenario/scenario_event_kind_link.h"
#include "fieldmap/manager/fieldmap_ani_names.h"
#include "fieldmap/party/fieldmap_follower.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "fieldmap/monster/fieldmap_monster.h"
#include "fieldmap/ai/fieldmap_navi_manager.h"
#include "fieldmap/actors/fieldmap_navigation_path_actor.h"
#include "fieldmap/player/fieldmap_player.h"
#include "chara/motion/chara_hermite.h"
#include "savedata/savedata_manager.h"
#include "scenario/scenario_flags.h"

namespace tenvo::fieldmap {
namespace {

constexpr uint32_t kBattleEventKind = 2;
// Scenario flag that keeps the weapons drawn after a fight.
constexpr uint32_t kFlagKeepArmed = 32;
// The field battle's state in which the weapons stay drawn.
constexpr int32_t kFieldBattleHoldState = 2;
// The attack interval without its table row, and the chance (of 101) of half of it.
constexpr float kDefaultAttackInterval = 5.0f;
constexpr uint32_t kHalfIntervalPercent = 25;
// The wait's delay before it acts on a target out of reach or out of line is 0.85 plus a random
// part below 0.45, so it lies between 0.85 and just under 1.3. StateBattleWait draws it on entry,
// which keeps followers from setting off in step.
constexpr float kApproachWaitMin = 0.85f;
constexpr float kApproachWaitRange = 0.45f;
constexpr float kTurnSpeedScale = 0.75f;
constexpr float kSideStepDistance = 3.5f;
// Bits 6, 7 and 8 are the facing turned by 67.5, 78.75 and 90 degrees: the side itself and two
// directions slightly forward of it. They all lie within kSideMaskA, so StateBattleStep treats the
// move as a side step.
constexpr uint32_t kClearLineStepA = 0x1C0;
constexpr uint32_t kClearLineStepB = 0xD000000;
// The dodge: its chance (of 101) on an even stagger tick, and how far off the facing (radians) a
// threatening monster may stand.
constexpr uint32_t kDodgePercent = 70;
// This is 110 degrees, so a monster a little behind the shoulder still counts as a threat, while
// one well behind the follower does not.
constexpr float kDodgeAngle = 1.9198622f;
// Blends of the wait Ani by the HP left, and of the attacks.
constexpr float kWaitBlend = 0.3f;
constexpr float kWeakWaitBlend = 0.6f;
constexpr float kAttackBlend = 0.1f;
constexpr float kBattleStopBlend = 0.3f;
// Chase: failed routes before a warp; a route walk counts as close enough after this long.
constexpr int32_t kMaxRouteFails = 20;
constexpr float kRouteSettleTime = 0.5f;
constexpr int32_t kStuckLimit = 10;
// Chain chances: base for the second and third blow, the bonus before the first chain, and the
// back roll's chance when the leader is not beside the follower.
constexpr uint32_t kChainPercent = 35;
constexpr uint32_t kFirstChainBonus = 30;
constexpr uint32_t kThirdChainPercent = 15;
constexpr uint32_t kRollAfterChainPercent = 15;
constexpr uint32_t kRollAfterFirstPercent = 30;
constexpr float kSizeChainScale = 10.0f;
constexpr float kAttackPauseMin = 0.1f;
constexpr float kAttackPauseRange = 0.2f;
// Turning while striking and rolling, per unit of the status row's turn value.
constexpr float kStrikeTurnRate = 0.16f;
// This is 8 degrees. StrikeTurn multiplies it by the turn value as well, so a chara with a turn
// value of 2 is capped at 16 degrees per call.
constexpr float kStrikeTurnCap = 0.13962634f;
constexpr float kArmedTurnRate = 0.1f;
// Steps: speeds for side and other steps and the step Ani blend.
constexpr uint32_t kSideMasks = 0x1F0001F0u;
constexpr float kSideStepSpeed = 2.3f;
constexpr float kStepSpeed = 2.0f;
constexpr float kStepAniBlend = 0.2f;
// Back roll: its yaw spread (degrees), the share of the move taken over, its speed spread, its
// turn speed and the deceleration share.
constexpr float kRollYawSpread = 15.0f;
constexpr float kRollAimScale = 2.0f;
constexpr float kRollMoveShare = 0.65f;
constexpr float kRollSpeedMin = 0.7f;
constexpr float kRollSpeedRange = 0.1f;
constexpr float kRollTurnSpeed = 5.0f;
constexpr float kRollDecelShare = 0.65f;
// Regroup: its speeds, the stand-point search around the leader (window margin, reach and
// nearest spot), the move there and the turn to the leader.
constexpr float kRegroupSpeed = 5.0f;
constexpr float kRegroupFailedSpeed = 0.1f;
constexpr float kRegroupWindowMargin = 5.0f;
constexpr float kRegroupSearchDistance = 8.0f;
constexpr float kRegroupMinDistance = 2.0f;
constexpr uint32_t kRegroupMoveFlags = 137;
constexpr float kRegroupStopBlend = 0.2f;
constexpr float kRegroupTurnSpeed = 4.0142574f;
constexpr uint32_t kRegroupTurnFlags = 2;
constexpr int32_t kRegroupTurnEasing = 3;
constexpr float kRegroupTurnThreshold = 0.017453292f;
constexpr float kRegroupWaitBlend = 0.5f;
constexpr float kDisarmTurnAngle = 0.87266463f;  // 50 degrees
// The look controller's bits the armed state changes.
constexpr uint32_t kLookAuto = chara::LookIKController::kAutoPlayerOnly;
constexpr uint32_t kLookHeld = chara::LookIKController::kAutoDisabled;
// Ani flags of the fall.
constexpr int32_t kDeadAniFlags = 14;

constexpr char kAniFieldAttack2[] = "AniFieldAttack2";
// IsPlayingFieldAttack looks for these names. The attack states start kAniFieldAttackEntry and
// test that one separately, so a new attack function has to be added here or the states take the
// attack for finished while it plays.
constexpr const char* kFieldAttackAnis[] = {kAniFieldAttack, kAniFieldAttack2, "AniFieldAttack3",
                                           "AniFieldChargeAttack", "AniFieldAttackJump"};
// StateDamage picks by index: 0 in field mode, 1 in battle with healthy HP, 2 when weak. The order
// therefore matters.
constexpr const char* kDamageAnis[] = {"AniDamage", kAniBtlDamage, kAniBtlDamageWeak};

battle::Manager* BattleManager() { return battle::Manager::GetInstance(); }

int32_t Tick() {
  const battle::Manager* battles = BattleManager();
  return battles != nullptr ? battles->fieldTick : 0;
}
// A number in [0, 1) from a draw.
float Unit(uint32_t draw) { return static_cast<float>(draw >> 8) * (1.0f / 16777216.0f); }

bool InEvent() { return eventlink::CurrentKind() == kBattleEventKind; }

const Player* LeaderController() {
  const Manager* field = Manager::GetInstance();
  return field != nullptr ? &field->player : nullptr;
}

// The HP is above a fifth of the maximum (the chara is not weak).
bool IsHealthy(const chara::Actor* chara) {
  // The HP is multiplied in 64 bits, which avoids both overflow and the rounding of a division.
  // With a maximum of 1000, 201 HP is healthy and 200 is weak. A chara without a battle status
  // counts as healthy.
  const battle::Status* status = chara->battleObject != nullptr ? chara->battleObject->GetStatus() : nullptr;
  return status == nullptr || int64_t{status->hp} * 5 > int64_t{status->maxHp};
}

// The fight is over: no monster engages, the field battle does not hold the weapons drawn and
// no scenario keeps them drawn.
bool FightIsOver() {
  // Without a battle manager the first two tests are skipped and the scenario flag alone decides.
  const battle::Manager* battles = BattleManager();
  if (battles != nullptr && battles->HasEngagingMonster()) return false;
  if (battles != nullptr && battles->fieldBattle != nullptr &&
      battles->fieldBattle->stateMachine.GetCurrentState() == kFieldBattleHoldState) {
    return false;
  }
  return !scenario::GetFlag(kFlagKeepArmed);
}

bool RunsAni(const chara::Actor* chara, const char* name) {
  return chara->IsAniRunning(chara::Actor::ANI_THREAD_0, name);
}

void StopThread(chara::Actor* chara, uint32_t index) {
  const chara::ScriptLink& link = chara::GetScriptLink();
  if (chara->scriptThreads[index] != nullptr && link.stop != nullptr) link.stop(chara->scriptThreads[index]);
}

void StopTurn(chara::Actor* chara) {
  if (chara->turnController == nullptr) return;
  chara->turnController->StopTurnAni();
  chara->turnController->flags = 0;
}

// Without a status row the value is 0, which gives StrikeTurn a zero rate and a zero cap.
float TurnValue(const chara::Actor* chara) { return chara->statusParam != nullptr ? chara->statusParam->turnSpeed : 0.0f; }

// The strike's turn toward a point: a share of the turn value per frame, capped per call.
void StrikeTurn(chara::Actor* chara, const vmath::Vector3& point, float dt) {
  const float value = TurnValue(chara);
  chara->TurnTowards(point - chara->GetTransform()->position, kStrikeTurnRate * value, dt, kStrikeTurnCap * value);
}

// Where a running move is headed.
vmath::Vector3 MoveDestination(const chara::MoveController& mover, const vmath::Vector3& fallback) {
  using Flags = chara::MoveController::MoveFlags;
  // A curve ends at its last control point, or at its first when it is run backwards. An empty
  // curve, or a move with neither a curve nor a point, yields the fallback; UpdateBackRoll passes
  // the chara's own position there, so its roll vector becomes zero.
  if ((mover.flags & Flags::CHR_MOVE_FLAG_CURVE) != 0 && mover.currentPath != nullptr) {
    const auto& points = mover.currentPath->CtrlPoints;
    if (points.GetCount() == 0) return fallback;
    const bool backwards = (mover.flags & Flags::CHR_MOVE_FLAG_BACKWARD) != 0;
    return points[backwards ? 0 : points.GetCount() - 1].Position();
  }
  if ((mover.flags & Flags::CHR_MOVE_FLAG_POINT) != 0) return mover.target;
  return fallback;
}

// The height is kept. A positive angle turns +z toward +x: (0, 0, 1) by 90 degrees gives (1, 0,
// 0).
vmath::Vector3 RotateY(const vmath::Vector3& v, float degrees) {
  const float a = degrees * vrx::kDegreesToRadians;
  const float c = std::cos(a), s = std::sin(a);
  return vmath::Vector3(c * v.x + s * v.z, v.y, -s * v.x + c * v.z);
}

}  // namespace

// ---- The field attack ----

bool Follower::IsPlayingFieldAttack() const {
  if (chara == nullptr) return false;
  return std::any_of(std::begin(kFieldAttackAnis), std::end(kFieldAttackAnis),
                     [this](const char* name) { return RunsAni(chara, name); });
}

// Common start of the field attack and the counter-attack, called on the state's first frame
// before the entry Ani is played. It ends the running move, turn and second-thread animation so
// that none of them goes on under the strike.
void Follower::BeginFieldAttack() {
  if (chara == nullptr) return;
  StopMove(kBattleStopBlend);
  StopTurn(chara);
  StopDisarmAni();
  StopThread(chara, chara::Actor::ANI_THREAD_1);
  workAttack.comboOpen = 0;
  workAttack.attackHit = 0;
  // StateFieldAttack tests this signal in the same frame it begins, so an open window left over
  // from an earlier animation would count as the new blow's chain window if it stayed set.
  chainSignal = 0;
  savedata::Manager* save = savedata::Manager::GetInstance();
  if (save != nullptr && chara->battleObject != nullptr) {
    const int32_t last = static_cast<int32_t>(savedata::GameState::kAttackIntervalCount) - 1;
    // The action index is clamped to the save data's array, so a negative result lands in slot 0
    // and one past the end in the last slot. EndFieldAttack zeroes the slot again by the same
    // rule, so the count starts over at the end of the attack too.
    save->gameState.attackIntervals[std::clamp(chara->battleObject->CheckFieldAction(true), 0, last)] = 0.0f;
  }
}

void Follower::EndFieldAttack() {
  savedata::Manager* save = savedata::Manager::GetInstance();
  if (save != nullptr && chara != nullptr && chara->battleObject != nullptr) {
    const int32_t last = static_cast<int32_t>(savedata::GameState::kAttackIntervalCount) - 1;
    save->gameState.attackIntervals[std::clamp(chara->battleObject->CheckFieldAction(true), 0, last)] = 0.0f;
  }
  SelectTarget(kSelectAfterAttack);
  // Zero makes the next entry of StateBattleWait draw a new interval. That state keeps a positive
  // value, so steps and chases between two attacks do not draw again.
  workAttack.attackInterval = 0.0f;
}

void Follower::UpdateBackRoll(float dt) {
  if (chara == nullptr) return;
  chara::MoveController* mover = chara->moveController;
  const vmath::Vector3 own = chara->GetTransform()->position;
  // StateBackRoll starts only the animation and no move, so this waits until the mover runs with a
  // positive speed. The rollStarted latch limits the takeover to one per roll; without it the
  // distance and speed would shrink again with each frame.
  if (workMove.rollStarted == 0 && mover != nullptr && mover->IsMoving() && mover->speed > 0.0f) {
    vmath::Vector3 v = MoveDestination(*mover, own) - own;
    if (workMove.rollYawOffset != 0.0f) {
      v = RotateY(v, workMove.rollYawOffset);
      // The aim point lies opposite the roll, twice its length away, so the chara keeps its front
      // toward it while going backwards. With the chara at the origin and a turned roll vector of
      // (0, 0, -4), the aim point is (0, 0, 8).
      workMove.rollAimPoint = own - v * kRollAimScale;
    }
    // The old move's values are read before Stop ends it, because the replacement move below is
    // built from them.
    const float speed = mover->speed;
    const uint32_t flags = mover->flags;
    const float accel = mover->accelTime;
    const float decel = mover->decelTime;
    const int32_t aniMode = mover->aniMode;
    mover->Stop(0.0f);
    // The roll covers 65 percent of the planned way at 70 to just under 80 percent of its speed. A
    // move of 4 units at speed 10 becomes 2.6 units at a speed from 7 to just under 8.
    mover->target = own + v * kRollMoveShare;
    mover->SetAccelDecel(accel, kRollDecelShare * decel);
    mover->Move((kRollSpeedMin + kRollSpeedRange * Unit(DrawFieldRandom())) * speed, kRollTurnSpeed, aniMode, flags);
    workMove.rollStarted = 1;
  }
  // The aim point is set only for a roll with a yaw offset. With an offset of zero it would be
  // left from an earlier roll, so the turn is skipped then.
  if (workMove.rollYawOffset != 0.0f && CanTurn()) StrikeTurn(chara, workMove.rollAimPoint, dt);
  // A counter-attack may break into the roll before its animation ends. The test runs on each
  // frame of the roll, whether or not the move has been taken over yet.
  if (CanCounterAttack()) stateMachine.ChangeState(kStateCounterAttack);
}

// The caller must have checked the chara, which is used here without a test. StateBattleWait calls
// this before it aims or attacks, so a dodge takes precedence over both.
bool Follower::DodgeThreateningAttack() {
  const battle::Manager* battles = BattleManager();
  // The stagger tick includes the chara's place in the party, so neighbouring members test on
  // alternate ticks. The number is drawn only on an even tick. As 70 of 101 values pass, a threat
  // that lasts over three such ticks passes this test at least once in about 97 percent of cases.
  if (battles == nullptr || GetStaggerTick() % 2 != 0 || DrawBattleRandom() % 101u >= kDodgePercent) return false;
  monster::Monster* near[battle::Manager::kMaxNearMonsters];
  const uint32_t count = battles->GetMonstersNearPlayer(near);
  const vmath::Vector3 own = chara->GetTransform()->position;
  for (uint32_t i = 0; i < count; ++i) {
    // The battle registers its monsters through the field's link; only a field monster's attack
    // can threaten.
    auto* foe = dynamic_cast<monster::Monster*>(battle::GetMonsterAi(near[i]));
    if (foe == nullptr || !foe->IsAttackThreatening(chara)) continue;
    // The angle and the free space behind are tested per monster, so one that fails either is
    // passed over and the next one near may still cause the roll.
    if (!(chara->GetAngleTo(foe->GetChara()->GetTransform()->position - own, true) < kDodgeAngle)) continue;
    if (!CanStep(kDirBehind, kStepLine)) continue;
    workMove.dodgePlanned = 1;
    stateMachine.ChangeState(kStateBackRoll);
    return true;
  }
  return false;
}

// ---- States ----

void Follower::StateArmed(Follower* self, float dt) {
  // This state is stacked on top of another one: it turns toward the leader's target while the
  // weapons come out and then pops. Like the other states it sets itself up on frame 0 and works
  // from the next frame on.
  chara::Actor* chara = self->chara;
  if (chara == nullptr) return;
  if (self->stateMachine.GetFramesInState() == 0) {
    self->StopMove(kBattleStopBlend);
    // The look controller's held bit replaces the automatic one here, and StateDisarm clears the
    // held bit again.
    if (chara->lookIK != nullptr) chara->lookIK->flags = (chara->lookIK->flags & ~kLookAuto) | kLookHeld;
    self->chainSignal = 0;
    chara->PlayAni(chara::Actor::ANI_THREAD_0, kAniBtlArmed, kBattleStopBlend, 1.0f, 0);
    return;
  }
  const battle::Manager* battles = BattleManager();
  if (battles != nullptr && battles->turnBattleActive == 0) {
    const Player* leader = LeaderController();
    const chara::Actor* aim = leader != nullptr ? battles->GetTargetOf(leader->chara) : nullptr;
    if (aim != nullptr) {
      chara->TurnTowards(const_cast<chara::Actor*>(aim)->GetTransform()->position - chara->GetTransform()->position,
                         kArmedTurnRate, dt, vrx::kPi);
    }
  }
  // Any nonzero signal from the animation ends the state early, not only kChainOpen. Without a
  // signal it ends when the animation stops running.
  if (RunsAni(chara, kAniBtlArmed) && self->chainSignal == 0) return;
  // Back to whatever the level below holds.
  self->stateMachine.PopState();
}

// The hub of the fight. In this order it checks for lost weapons, an event, a missing target and a
// threat to dodge. Then it turns to the target, and only once the angle fits does it attack, step
// or chase. A branch that requests another state returns at once, so later ones cannot replace the
// request.
void Follower::StateBattleWait(Follower* self, float dt) {
  chara::Actor* chara = self->chara;
  if (chara == nullptr) return;
  if (self->stateMachine.GetFramesInState() == 0) {
    self->StopMove(0.0f);
    chara->PlayBtlWaitAni(IsHealthy(chara) ? kWaitBlend : kWeakWaitBlend, 0);
    if (!(self->workAttack.attackInterval > 0.0f)) {
      int32_t minimum = 0;
      int32_t maximum = 0;
      float interval = kDefaultAttackInterval;
      if (datatable::GetFollowerAttackInterval(&minimum, &maximum)) {
        interval = static_cast<float>(minimum);
        // Both ends are included: a row of 3 to 6 gives 3 plus a remainder of 0 to 3. A maximum
        // not above the minimum leaves the minimum, which also keeps the unsigned range from
        // wrapping. The value may then be halved, so the default of 5 can become 2.5.
        if (maximum > minimum) {
          interval += static_cast<float>(DrawBattleRandom() % static_cast<uint32_t>(maximum - minimum + 1));
        }
      }
      if (DrawBattleRandom() % 101u < kHalfIntervalPercent) interval *= 0.5f;
      self->workAttack.attackInterval = interval;
    }
    self->approachTime = kApproachWaitMin + kApproachWaitRange * Unit(DrawBattleRandom());
  }
  if (!self->IsArmed() && !chara->IsEscortMember()) {
    self->stateMachine.ChangeState(kStateIdle);
    return;
  }
  if (InEvent()) {
    self->ChangeActionMode(kActionField);
    return;
  }
  if (self->target == nullptr) {
    // The follow check comes first: it may ask for a move after the leader.
    if (self->CheckFollowDistance() && FightIsOver()) self->ChangeActionMode(kActionField);
    return;
  }
  if (self->DodgeThreateningAttack()) return;
  vmath::Vector3 aim;
  self->TurnToward(*self->GetTargetPos(&aim), dt, kTurnSpeedScale, false);
  // Until the turn above has brought the target within the angle, nothing below runs, and the
  // follower stays here turning.
  if (!self->CanSeeTarget(kCheckAngle)) return;
  const bool reach = self->CanSeeTarget(kCheckRange);
  const bool line = self->CanSeeTarget(kCheckLine);
  // With the target in reach and in line, the follower strikes once its interval has passed and no
  // other follower of the shared target is striking. Until then it may reposition itself by a
  // battle step, and if none is due it stays in this state.
  if (reach && line) {
    if (self->CanSeeTarget(kCheckInterval | kCheckNoStrike)) {
      self->stateMachine.ChangeState(kStateFieldAttack);
    } else {
      self->DecideBattleStep();
    }
    return;
  }
  // The counter runs from the entry of the wait, not from the moment the target went out of reach
  // or line. With an approach time of 1.0, a target lost at 0.2 is acted on at 1.0, but one lost
  // at 3.0 in the same frame.
  if (self->stateMachine.stateCounter < self->approachTime) return;
  if (reach) {
    // In reach but without a clear line: a step aside, else another target.
    uint32_t mask = 0;
    // Only the direction straight to the side is probed here; the mask chosen then offers its
    // neighbours as well. Side A is preferred when both are free.
    if (self->CanStep(kDirSideA, kStepTargetLine)) {
      mask = kClearLineStepA;
    } else if (self->CanStep(kDirSideB, kStepTargetLine)) {
      mask = kClearLineStepB;
    }
    if (mask != 0) {
      // Radius and mask must be set before the state change, because StateBattleStep reads the
      // mask on its first frame to record the step and choose the speed.
      self->workMove.standRadius = kSideStepDistance;
      self->workMove.standDirMask = mask;
      self->stateMachine.ChangeState(kStateBattleStep);
      return;
    }
    // With no free side, another target is tried. If one is found, control falls through to the
    // chase of that target; if not, the follower goes back to following.
    if (!self->SelectTarget(kSelectOther)) {
      self->stateMachine.ChangeState(kStateFollow);
      return;
    }
  }
  self->stateMachine.ChangeState(kStateBattleChase);
}

// moveStarted serves as the step number: 0 requests a stand point, 1 waits for it, 2 waits for a
// route, 3 walks, 4 starts the turn to the leader and 5 waits for the turn to end. One step is
// handled per frame.
void Follower::StateBattleRegroup(Follower* self, float) {
  chara::Actor* chara = self->chara;
  if (chara == nullptr) return;
  WorkMoveFollower& work = self->workMove;
  if (self->stateMachine.GetFramesInState() == 0) {
    self->CancelRoute();
    self->moveStarted = 0;
    work.regroupSpeed = kRegroupSpeed;
  }
  // This closes a fifth of the gap to 5, the regroup speed, per frame and regardless of dt: from 0
  // it goes 1, 1.8, 2.44 and so on.
  self->smoothedSpeed = 0.8f * self->smoothedSpeed + 1.0f;
  work.speed = kRegroupSpeed;
  const Player* leader = LeaderController();
  const chara::Actor* leaderChara = leader != nullptr ? leader->chara : nullptr;
  chara::MoveController* mover = chara->moveController;
  Manager* field = Manager::GetInstance();
  NaviManager* navi = field != nullptr ? field->naviManager : nullptr;
  // The low regroupSpeed left behind marks an attempt that failed, in contrast to the 5 set on
  // entry. The callers break out of the switch afterwards, so the check at the end of the state
  // can still replace the wait it requests.
  const auto fail = [self, &work] {
    work.regroupSpeed = kRegroupFailedSpeed;
    self->stateMachine.ChangeState(kStateBattleWait);
  };
  switch (self->moveStarted) {
    case 0: {
      const battle::Manager* battles = BattleManager();
      // Without a leader or engaged monsters the state stays in step 0 and asks again next frame.
      // A request that was refused is repeated in the same way.
      if (leaderChara == nullptr || battles == nullptr || battles->engagedMonsterCount == 0) break;
      const vmath::Vector3 point = const_cast<chara::Actor*>(leaderChara)->GetTransform()->position;
      const float d = vmath::Length(point - chara->GetTransform()->position);
      // The search looks 2 to 8 units from the leader, in a window 5 wider than the gap to it so
      // that it takes in the follower's own position: 12 units away gives a window of 17.
      const int32_t id =
          self->RequestStandPoint(point, kRegroupSearchDistance, kRegroupMinDistance, d + kRegroupWindowMargin);
      if (id != kNoRequest) {
        self->regroupRequest = id;
        self->moveStarted = 1;
      }
      break;
    }
    case 1: {
      NaviManager::Result result;
      if (navi == nullptr || self->regroupRequest == kNoRequest) {
        fail();
        break;
      }
      // A result that is not there yet is no failure; the step simply asks again next frame.
      if (!navi->GetResult(static_cast<uint32_t>(self->regroupRequest), &result)) break;
      if (result.result != 1 || result.context == nullptr || result.context->goal == nullptr ||
          result.path == nullptr) {
        fail();
        break;
      }
      // The goal is copied out before CancelRoute, which releases the stand-point search this path
      // belongs to.
      const vmath::Vector3 goal = result.path->GetNodePosition(*result.context->goal);
      self->CancelRoute();
      work.targetPos = goal;
      work.targetPosValid = true;
      const vmath::Vector3 own = chara->GetTransform()->position;
      // If the straight way is blocked for the chara's radius, a route is searched first;
      // otherwise the walk starts directly and step 2 is skipped.
      if (self->IsHitLine(own, goal, chara, chara->GetCollisionRadius(), 0, nullptr)) {
        if (self->StartRouteSearch(goal, 0)) self->moveStarted = 2;
      } else {
        if (mover != nullptr) mover->target = goal;
        self->StartMove(kRegroupMoveFlags);
        self->moveStarted = 3;
      }
      self->stateMachine.stateCounter = 0.0f;
      break;
    }
    case 2: {
      const int32_t result = self->UpdateRouteSearch();
      // From the route search, kMoveStarted is handled as a failure, here and in StateBattleChase,
      // unlike the same value from MoveToTarget. The other two results tested mean that the walk
      // can be watched in step 3.
      if (result == kMoveNothing || result == kMoveDone) {
        self->moveStarted = 3;
      } else if (result == kMoveStarted) {
        fail();
      }
      break;
    }
    case 3:
      // The speed is written anew on each frame of the walk. A chara stuck for too long is stopped
      // where it stands, and the turn to the leader follows once the mover no longer moves.
      if (mover != nullptr && mover->IsMoving()) {
        mover->speed = work.speed;
        if (work.stuckCount > kStuckLimit) mover->Stop(kRegroupStopBlend);
      } else {
        self->moveStarted = 4;
      }
      break;
    case 4:
      if (chara->turnController != nullptr && leaderChara != nullptr) {
        chara->turnController->TurnToYaw(
            chara->GetYawTo(const_cast<chara::Actor*>(leaderChara)->GetTransform()->position), kRegroupTurnSpeed,
            kRegroupTurnFlags, kRegroupTurnEasing, kRegroupTurnThreshold);
      }
      chara->PlayBtlWaitAni(kRegroupWaitBlend, 0);
      self->moveStarted = 5;
      break;
    default:
      if (chara->turnController == nullptr || !chara->turnController->IsTurning()) {
        self->stateMachine.ChangeState(kStateBattleWait);
      }
      break;
  }
  // Checked after the switch in each frame, so the end of the fight overrides whatever a step has
  // just requested. The follow is requested last, after the mode change.
  if (InEvent() || FightIsOver()) {
    self->ChangeActionMode(kActionField);
    self->stateMachine.ChangeState(kStateFollow);
  }
}

// routeMode 0 heads straight for the target through MoveToTarget; routeMode 1 walks a searched
// route until the straight line is clear again. The wait state decides afterwards whether to
// strike, so the chase itself does not start an attack.
void Follower::StateBattleChase(Follower* self, float dt) {
  chara::Actor* chara = self->chara;
  if (chara == nullptr) return;
  WorkMoveFollower& work = self->workMove;
  const bool first = self->stateMachine.GetFramesInState() == 0;
  if (first) {
    self->routeMode = 0;
    work.routeFailCount = 0;
  }
  if (self->routeMode == 0) {
    // Only failures in a row within one chase add up, since entering the state, a clear line or a
    // working route resets the count. The 21st failure brings the follower back beside the leader
    // on the next frame.
    if (work.routeFailCount > kMaxRouteFails) {
      work.routeFailCount = 0;
      self->WarpToLeader(kWarpFadeIn);
      self->stateMachine.ChangeState(kStateBattleWait);
      return;
    }
    vmath::Vector3 aim;
    switch (self->MoveToTarget(dt, first, 0)) {
      case kMoveNothing:
        self->TurnToward(*self->GetTargetPos(&aim), dt, kTurnSpeedScale, false);
        break;
      case kMoveDone:
        self->stateMachine.ChangeState(kStateBattleWait);
        break;
      case kMoveStarted:
      case kMoving:
        // Rather than cross the leader's line of attack, the follower picks another target and
        // returns to the wait, even when no other one is found.
        if (!self->IsClearOfLeaderLine()) {
          self->SelectTarget(kSelectOther);
          self->stateMachine.ChangeState(kStateBattleWait);
        }
        break;
      case kMoveSearchStarted:
        self->routeMode = 1;
        break;
      case kMoveNoRoute:
        self->stateMachine.ChangeState(self->GetNavigationPath() != nullptr ? kStateBattleUnstick : kStateBattleWait);
        break;
      default:
        break;
    }
    return;
  }

  const vmath::Vector3 goal = self->ReadTargetPos();
  const vmath::Vector3 own = chara->GetTransform()->position;
  // The test runs each frame with the chara's own radius, so a route is given up as soon as the
  // direct way opens, even while its search is still running.
  if (!self->IsHitLine(own, goal, chara, chara->GetCollisionRadius(), 0, nullptr)) {
    self->routeMode = 0;
    work.routeFailCount = 0;
    return;
  }
  const int32_t result = self->UpdateRouteSearch();
  if (result == kMoveNothing || result == kMoveDone) {
    work.routeFailCount = 0;
    chara::MoveController* mover = chara->moveController;
    // The route has been walked to its end, so the next frame tries the direct move again.
    if (mover == nullptr || !mover->IsMoving()) {
      self->routeMode = 0;
    } else if (self->CanSeeTarget(kCheckRange | kCheckLine) && self->stateMachine.stateCounter >= kRouteSettleTime) {
      self->stateMachine.ChangeState(kStateBattleWait);
    } else if (work.stuckCount > kStuckLimit) {
      // A follower stuck right at its target rolls away if nothing is behind it; elsewhere it
      // moves to a free spot first.
      self->stateMachine.ChangeState(self->IsTargetClose(0.0f) && self->IsBackClear() ? kStateBackRoll
                                                                                       : kStateBattleUnstick);
    } else {
      self->UpdateRouteAhead(dt, 1);
      if (!self->IsClearOfLeaderLine()) {
        self->SelectTarget(kSelectOther);
        self->stateMachine.ChangeState(kStateBattleWait);
      }
    }
  } else if (result == kMoveStarted) {
    // Going back to the direct move makes the next frame either find a way or start a new search,
    // and the failure count keeps this from repeating without end.
    ++work.routeFailCount;
    self->routeMode = 0;
  }
}

void Follower::StateFieldAttack(Follower* self, float dt) {
  chara::Actor* chara = self->chara;
  if (chara == nullptr) return;
  WorkAttackFollower& attack = self->workAttack;
  if (self->stateMachine.GetFramesInState() == 0) {
    self->BeginFieldAttack();
    chara->PlayAni(chara::Actor::ANI_THREAD_0, kAniFieldAttackEntry, kAttackBlend, 1.0f, 0);
    self->approachTime = 0.0f;
    self->workMove.attackedSinceStep = 1;
  }
  if (self->chainSignal == kChainOpen) {
    // Smaller charas chain more often. A size factor of 0.25 gives 0.75 and a bonus of 7, so the
    // first blow chains at 72 percent, or 42 when it has chained before, and the second at 22. A
    // factor of 1 or more gives no bonus.
    const float share = std::clamp(1.0f - self->sizeFactor, 0.0f, 1.0f);
    const uint32_t e = static_cast<uint32_t>(std::floor(kSizeChainScale * share));
    // The first blow chains more readily until the follower has chained once.
    const bool afterFirst = RunsAni(chara, kAniFieldAttack);
    bool chain = false;
    if (afterFirst && attack.comboOpen != 0) {
      chain = DrawBattleRandom() % 100u < e + kChainPercent + (attack.chainedOnce == 0 ? kFirstChainBonus : 0u);
    } else if (RunsAni(chara, kAniFieldAttack2) && attack.comboOpen != 0 && attack.attackHit != 0) {
      // Unlike the first blow, the second one chains only if attackHit is set, which
      // BeginFieldAttack cleared at the start of the attack.
      chain = DrawBattleRandom() % 100u < e + kThirdChainPercent;
    }
    // Signal and combo flag are used up before the result is known, so one window decides once.
    // Otherwise the draw would be repeated on the following frames until it succeeded.
    self->chainSignal = 0;
    attack.comboOpen = 0;
    if (chain && self->CanSeeTarget(kCheckLine)) {
      // A chain plays the entry function again instead of naming the next blow here.
      chara->PlayAni(chara::Actor::ANI_THREAD_0, kAniFieldAttackEntry, kAttackBlend, 1.0f, 0);
      if (afterFirst) attack.chainedOnce = 1;
      return;
    }
    const bool alongside = self->IsLeaderAlongside();
    // A free back is needed in either case. With the leader alongside the roll follows without a
    // draw; with only the target close it is left to chance. If no roll is requested, the current
    // blow plays on to its end.
    if ((alongside || self->IsTargetClose(0.0f)) && self->IsBackClear() &&
        (alongside || DrawBattleRandom() % 100u < (afterFirst ? kRollAfterChainPercent : kRollAfterFirstPercent))) {
      self->EndFieldAttack();
      self->stateMachine.ChangeState(kStateBackRoll);
    }
    // A first blow that ends its window without a chain brings the first-chain bonus back for the
    // next attack.
    if (afterFirst) attack.chainedOnce = 0;
    return;
  }
  if (self->IsPlayingFieldAttack()) {
    if (self->target != nullptr && self->CanTurn()) StrikeTurn(chara, self->target->GetTransform()->position, dt);
    return;
  }
  if (RunsAni(chara, kAniFieldAttackEntry)) return;
  // approachTime serves here as the pause clock: zero means the attack has just ended. That frame
  // closes the attack once and draws a pause from 0.1 to just under 0.3; the dt added below makes
  // the clock positive, so later frames only wait it out.
  if (!(self->approachTime > 0.0f)) {
    self->EndFieldAttack();
    attack.attackPause = kAttackPauseMin + kAttackPauseRange * Unit(DrawBattleRandom());
    if (self->IsLeaderAlongside()) {
      self->stateMachine.ChangeState(kStateBackRoll);
      return;
    }
  } else if (self->approachTime >= attack.attackPause) {
    self->stateMachine.ChangeState(kStateBattleWait);
  }
  self->approachTime += dt;
}

void Follower::StateCounterAttack(Follower* self, float dt) {
  chara::Actor* chara = self->chara;
  if (chara == nullptr) return;
  if (self->stateMachine.GetFramesInState() == 0) {
    self->BeginFieldAttack();
    chara->PlayAni(chara::Actor::ANI_THREAD_0, kAniFieldAttackEntry, kAttackBlend, 1.0f, 0);
    self->moveStarted = 0;
    return;
  }
  if (self->IsPlayingFieldAttack()) {
    // Notes that a blow really played. If the entry function ends without one, lastAttackTick
    // stays as it was below.
    self->moveStarted = 1;
    const chara::MoveController* mover = chara->moveController;
    // The turn is left out while the mover runs, so a counter-attack that carries the chara along
    // keeps its heading.
    if (self->target != nullptr && (mover == nullptr || !mover->IsMoving()) && self->CanTurn()) {
      StrikeTurn(chara, self->target->GetTransform()->position, dt);
    }
    return;
  }
  if (RunsAni(chara, kAniFieldAttackEntry)) return;
  self->EndFieldAttack();
  if (self->moveStarted != 0) self->workAttack.lastAttackTick = Tick();
  self->stateMachine.ChangeState(self->IsTargetClose(0.0f) && self->IsBackClear() ? kStateBackRoll
                                                                                   : kStateBattleWait);
}

void Follower::StateBattleStep(Follower* self, float dt) {
  chara::Actor* chara = self->chara;
  if (chara == nullptr) return;
  WorkMoveFollower& work = self->workMove;
  const bool first = self->stateMachine.GetFramesInState() == 0;
  const uint32_t mask = work.standDirMask;
  if (first) {
    // Side A has to be tested before the back: bit 8, straight to the side, is in both kSideMaskA
    // and kBackMask. A mask of 0x1C0 would otherwise be recorded as a back step.
    if ((mask & kSideMaskA) != 0) {
      work.sideStepTickA = Tick();
    } else if ((mask & kSideMaskB) != 0) {
      work.sideStepTickB = Tick();
    } else if ((mask & kBackMask) != 0) {
      work.backStepTick = Tick();
    }
    work.attackedSinceStep = 0;
  }
  const bool side = (mask & kSideMasks) != 0;
  switch (self->MoveToStandPos(dt, first, side ? kSideStepSpeed : kStepSpeed, chara::MoveController::kAniModeNone)) {
    // No stand position means the target has to be chased. A finished step strikes at once,
    // without going through the wait and its interval check.
    case kMoveNothing:
      self->stateMachine.ChangeState(kStateBattleChase);
      break;
    case kMoveDone:
      self->stateMachine.ChangeState(kStateFieldAttack);
      break;
    case kMoveWaiting:
      self->stateMachine.ChangeState(kStateBattleWait);
      break;
    case kMoveStarted: {
      const char* name = "AniBtlWalk";
      if (side) {
        const vmath::Vector3 toGoal = work.targetPos - chara->GetTransform()->position;
        const vmath::Vector3 forward = chara->GetFacing();
        // The sign tells on which side of the facing the goal lies. Facing (0, 0, 1) with the goal
        // at (-1, 0, 0) gives 1 and the walk to the right; a goal at (1, 0, 0) gives -1 and the
        // left.
        const float cross = toGoal.z * forward.x - toGoal.x * forward.z;
        name = cross >= 0.0f ? "AniBtlWalkRight" : "AniBtlWalkLeft";
      } else if ((mask & kBackMask) != 0) {
        name = "AniBtlWalkBack";
      }
      chara->PlayAni(chara::Actor::ANI_THREAD_0, name, kStepAniBlend, 1.0f, 0);
      break;
    }
    default:
      break;
  }
}

void Follower::StateBattleUnstick(Follower* self, float dt) {
  switch (self->MoveSafePos(dt, self->stateMachine.GetFramesInState() == 0)) {
    case kMoveDone:
      self->stateMachine.ChangeState(kStateBattleWait);
      break;
    case kMoveWaiting:
      self->stateMachine.ChangeState(kStateBattleChase);
      break;
    default:
      break;
  }
}

void Follower::StateBackRoll(Follower* self, float dt) {
  chara::Actor* chara = self->chara;
  if (chara == nullptr) return;
  WorkMoveFollower& work = self->workMove;
  if (self->stateMachine.GetFramesInState() == 0) {
    StopThread(chara, chara::Actor::ANI_THREAD_1);
    self->StopMove(0.0f);
    chara->SetModelYaw(0.0f, 0.0f, 0.0f);
    chara->PlayAni(chara::Actor::ANI_THREAD_0, kAniBtlBackRolling, kAttackBlend, 1.0f, chara::AniFlag::kRestart);
    // The roll counts as a back step for the step timing.
    work.backStepTick = Tick();
    // The draw is spread over -15 to just under 15 degrees: 0.5 gives 0 and 0.75 gives 7.5.
    // UpdateBackRoll uses the offset both to skew the move and to turn the chara.
    work.rollYawOffset = -kRollYawSpread + 2.0f * kRollYawSpread * Unit(DrawFieldRandom());
    work.rollStarted = 0;
    return;
  }
  if (RunsAni(chara, kAniBtlBackRolling)) {
    self->UpdateBackRoll(dt);
    return;
  }
  work.attackedSinceStep = 0;
  self->stateMachine.ChangeState(kStateBattleWait);
}

namespace {

// Everything stands still for the leader's combination attack.
void HoldStill(chara::Actor* chara) {
  StopThread(chara, chara::Actor::ANI_THREAD_0);
  StopThread(chara, chara::Actor::ANI_THREAD_1);
  if (chara->moveController != nullptr) chara->moveController->Stop(0.0f);
  StopTurn(chara);
  chara->SetModelYaw(0.0f, 0.0f, 0.0f);
}

}  // namespace

// The state requests no other one, so the follower stands here until it is moved on from outside.
void Follower::StateCombiStandby(Follower* self, float) {
  if (self->chara != nullptr && self->stateMachine.GetFramesInState() == 0) HoldStill(self->chara);
}

void Follower::StateCombiAttack(Follower* self, float) {
  chara::Actor* chara = self->chara;
  if (chara == nullptr) return;
  if (self->stateMachine.GetFramesInState() == 0) {
    HoldStill(chara);
    vrx::Transform* transform = chara->GetTransform();
    // combiYaw must be set before this state is entered. The chara is turned at once and its
    // transform refreshed before the attack starts, which is also played without a blend.
    transform->rotation = vmath::Quat::RotationY(self->combiYaw);
    chara->RefreshTransform();
    self->chainSignal = 0;
    chara->PlayAni(chara::Actor::ANI_THREAD_0, kAniFieldCombiAttackSingle, 0.0f, 1.0f, 0);
    return;
  }
  // Keeps the target selection up to date until the chain window opens or the animation ends. The
  // signal is not cleared on leaving; BeginFieldAttack does that before the next attack reads it.
  if (RunsAni(chara, kAniFieldCombiAttackSingle) && self->chainSignal != kChainOpen) {
    self->SelectTarget(kSelectKeep);
    return;
  }
  self->stateMachine.ChangeState(kStateBattleWait);
}

void Follower::StateDisarm(Follower* self, float) {
  chara::Actor* chara = self->chara;
  if (chara == nullptr) return;
  if (self->stateMachine.GetFramesInState() == 0) {
    self->StopMove(kBattleStopBlend);
    if (chara->lookIK != nullptr) chara->lookIK->flags &= ~kLookHeld;
    chara->PlayAni(chara::Actor::ANI_THREAD_0, kAniWait, kBattleStopBlend, 1.0f, 0);
    // The weapons are put away on the second thread over the wait animation on the first, so the
    // state need not wait for it to finish. BeginFieldAttack ends it if a strike comes in between.
    chara->PlayAni(chara::Actor::ANI_THREAD_1, kAniBtlDisarm, kBattleStopBlend, 1.0f, 0);
    return;
  }
  // False means that a move after the leader has already been requested, and a state change below
  // would replace it.
  if (!self->CheckFollowDistance()) return;
  const Player* leader = LeaderController();
  const chara::Actor* leaderChara = leader != nullptr ? leader->chara : nullptr;
  const bool looksAtLeader = chara->lookIK != nullptr && leaderChara != nullptr &&
                             chara->lookIK->targetActor == leaderChara;
  const float angle = leaderChara != nullptr
                          ? chara->GetAngleTo(const_cast<chara::Actor*>(leaderChara)->GetTransform()->position -
                                                  chara->GetTransform()->position,
                                              true)
                          : 0.0f;
  self->stateMachine.ChangeState(angle > kDisarmTurnAngle && looksAtLeader ? kStateTurnToLeader : kStateIdle);
}

void Follower::StateDamage(Follower* self, float) {
  chara::Actor* chara = self->chara;
  if (chara == nullptr) return;
  if (self->stateMachine.GetFramesInState() == 0) {
    self->StopMove(kBattleStopBlend);
    const char* name = self->actionMode == kActionField ? kDamageAnis[0]
                       : IsHealthy(chara)                ? kDamageAnis[1]
                                                         : kDamageAnis[2];
    chara->PlayAni(chara::Actor::ANI_THREAD_0, name, kBattleStopBlend, 1.0f, 0);
    self->workMove.regroupSpeed = 0.0f;
    return;
  }
  // All the flinch names are tested, not just the one played, so a change of mode or HP during the
  // flinch does not cut it short.
  if (std::any_of(std::begin(kDamageAnis), std::end(kDamageAnis), [chara](const char* n) { return RunsAni(chara, n); })) {
    return;
  }
  self->stateMachine.ChangeState(self->actionMode == kActionField ? kStateIdle : kStateBattleWait);
}

// Like the fall below, this state acts once on entry and does not leave by itself.
void Follower::StateTurnBattle(Follower* self, float) {
  if (self->chara != nullptr && self->stateMachine.GetFramesInState() == 0) self->StopMove(0.0f);
}

void Follower::StateDead(Follower* self, float) {
  chara::Actor* chara = self->chara;
  if (chara == nullptr || self->stateMachine.GetFramesInState() != 0) return;
  self->StopMove(0.0f);
  StopTurn(chara);
  chara->PlayAni(chara::Actor::ANI_THREAD_0, kAniBtlDead, 0.0f, 1.0f, kDeadAniFlags);
}

}  // namespace tenvo::fieldmap
