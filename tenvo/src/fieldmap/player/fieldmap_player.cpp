/*
 * Runs the field leader under the player's hands: each Update decides whether the player has
 * control, reads or clears the input, and then lets a table of state handlers act on it. A
 * separate mode (field, armed or turn battle) chooses which actions are read and which stance a
 * reset returns to. SetChara hands the role to another chara and carries a movement or stance
 * over, while ResetState brings the state, mode and targets back to a standing start. The last
 * position, yaw and movement are shared by these paths, and a jump in place has to go through the
 * reset flag so that it does not count as movement.
 */
#include "fieldmap/player/fieldmap_player.h"

#include <cmath>

#include "battle/manager/battle_flow_link.h"
#include "battle/manager/battle_hud.h"
#include "battle/manager/battle_manager.h"
#include "battle/combat/battle_object.h"
#include "chara/actor/chara_actor.h"
#include "chara/body/chara_look_ik_controller.h"
#include "chara/motion/chara_move_controller.h"
#include "chara/motion/chara_turn_controller.h"
#include "core/collision/collision_collider.h"
#include "core/debug/debug_print.h"
#include "core/graphics/model/dag_node.h"
#include "core/graphics/model/model_instance.h"
#include "core/math/vrx_math.h"
#include "core/math/vrx_transform.h"
#include "datatable/chara/datatable_battle.h"
#include "datatable/manager/datatable_manager.h"
#include "fieldmap/manager/fieldmap_ani_names.h"
#include "fieldmap/camera/fieldmap_camera_controller.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "fieldmap/scene/fieldmap_scene.h"
#include "savedata/savedata_manager.h"
#include "scenario/scenario_flags.h"
#include "shell/shell_update_context.h"

namespace tenvo::fieldmap {
namespace {

constexpr float kYawFullTurn = 2.0f * vrx::kPi;
// Scenario flags the controller tests.
constexpr uint32_t kFlagInputLocked = 1;
// While this flag is set, ResetState chooses the armed stance even for a chara that is not armed.
constexpr uint32_t kFlagKeepWeaponDrawn = 32;
constexpr uint32_t kFlagWeaponsAwayInField = 55;
// Chara flag that keeps the leader out of the player's hands while set.
constexpr uint32_t kCharaFlagNoControl = 0x10000;
// Chara flags a new leader loses.
constexpr uint32_t kLeaderClearedFlags = chara::CharaFlags::kNoCollision | chara::CharaFlags::kNoGround;
// Game constants: the avoid collider's radius in thousandths, the walking speed in hundredths.
constexpr uint32_t kConstantAvoidRadius = 83;
constexpr uint32_t kConstantWalkSpeed = 112;
constexpr float kModelYawReturnRate = 0.2f;
constexpr float kDisableBlend = 0.4f;
// The field camera's follow speed after the leader leaves an idle state.
constexpr float kCameraFollowSpeed = 7.0f;
// Used in place of the slower speed while a turn battle or an event is running.
constexpr float kCameraFollowSpeedFast = 16.0f;
constexpr float kCameraFollowSpeedTime = 2.0f;
constexpr int32_t kCameraFollowSpeedEasing = vrx::kEasingQuadraticIn;
constexpr char kOnLeaderChanged[] = "system.OnLeaderChanged";

bool TurnBattleRunning() {
  const battle::Manager* battles = battle::Manager::GetInstance();
  return battles != nullptr && battles->turnBattleActive != 0;
}

bool IsMovingState(int32_t state) {
  // The armed moves are tested as a range, so the state numbers from kStateBtlWalk to
  // kStateBtlDash must stay consecutive and hold nothing but moves.
  return state == Player::kStateRun || state == Player::kStateDash ||
         (state >= Player::kStateBtlWalk && state <= Player::kStateBtlDash);
}

// The armed or plain idle on the body channel.
void PlayWaitAni(chara::Actor* chara, bool armed, float blend, int32_t flags) {
  chara->PlayAni(chara::Actor::ANI_THREAD_0, armed ? kAniBtlWait : kAniWait, blend, 1.0f, flags);
}

// Into [0, 2pi); a value that rounds up to 2pi becomes 0.
float WrapYaw(float yaw) {
  // The remainder keeps the sign of its input, so -0.5 becomes about 5.783 after the added turn. A
  // tiny negative value such as -1e-9 rounds up to the full turn when it is added, and the last
  // line turns that into 0.
  yaw = std::fmod(yaw, kYawFullTurn);
  if (yaw < 0.0f) yaw += kYawFullTurn;
  return yaw < kYawFullTurn ? yaw : 0.0f;
}

}  // namespace

Player::Player() {
  homingMaxAngle = vrx::kPi;
  homingTurnRate = vrx::kPi;
  // The states fill in with the locomotion, input, attack and ladder work; an empty one runs
  // nothing.
  states.user = this;
  // The hook takes the player as an argument, like the state handlers; the user pointer above
  // supplies it.
  states.onEnter = &Player::OnStateChanged;
  states.states[kStateWait] = &Player::StateWait;
  states.states[kStateRun] = &Player::StateRun;
  states.states[kStateDash] = &Player::StateDash;
  states.states[kStateStopRun] = &Player::StateStopRun;
  states.states[kStateBtlArmed] = &Player::StateBtlArmed;
  states.states[kStateBtlWait] = &Player::StateBtlWait;
  states.states[kStateBtlWalk] = &Player::StateBtlWalk;
  states.states[kStateBtlRun] = &Player::StateBtlRun;
  states.states[kStateBtlDash] = &Player::StateBtlDash;
  states.states[kStateBtlStopRun] = &Player::StateBtlStopRun;
  // Both attack states share one handler, as do the two rolls and the two damage states below, so
  // a change to a shared handler affects both of its states.
  states.states[kStateFieldAttack] = &Player::StateAttack;
  states.states[kStateChargeAttack] = &Player::StateAttack;
  states.states[kStateRolling] = &Player::StateRoll;
  states.states[kStateBackRolling] = &Player::StateRoll;
  states.states[kStateCombiAttack] = &Player::StateCombiAttack;
  states.states[kStateCombiAttackFollow] = &Player::StateCombiAttackFollow;
  states.states[kStateDamage] = &Player::StateDamage;
  states.states[kStateFieldKnockDown] = &Player::StateDamage;
  states.states[kStateKnockBack] = &Player::StateKnockBack;
  states.states[kStateKnockBackEnd] = &Player::StateKnockBackEnd;
  states.states[kStateLadderUpStart] = &Player::StateLadderUpStart;
  states.states[kStateLadderUpEnd] = &Player::StateLadderUpEnd;
  states.states[kStateLadderDownStart] = &Player::StateLadderDownStart;
  states.states[kStateLadderDownEnd] = &Player::StateLadderDownEnd;
  states.states[kStateLadderIdle] = &Player::StateLadderIdle;
  states.states[kStateLadderUp] = &Player::StateLadderUp;
  states.states[kStateLadderDown] = &Player::StateLadderDown;
  states.states[kStateLadderFall] = &Player::StateLadderFall;
  states.states[kStateLadderDrop] = &Player::StateLadderDrop;
  states.states[kStateLadderEvent] = &Player::StateLadderEvent;
  states.states[kStateFall] = &Player::StateFall;
  states.states[kStateLand] = &Player::StateLand;
  states.states[kStateDisarm] = &Player::StateDisarm;
  states.states[kStateDisarmShort] = &Player::StateDisarmShort;
  states.states[kStateDead] = &Player::StateDead;
  states.states[kStateDeadWait] = &Player::StateDeadWait;
  states.states[kStateBattleIdle] = &Player::StateBattleIdle;
  states.states[kStateBattleWait] = &Player::StateBattleWait;
  states.states[kStateBattleWalk] = &Player::StateBattleWalk;
  states.states[kStateBattleDash] = &Player::StateBattleDash;
  states.states[kStateBattleTurn] = &Player::StateBattleTurn;
}

bool Player::EventRunning() { return scenario::GetFlag(4) || scenario::GetFlag(6); }

// A ladder can still be bound after the chara has left it, and until that ends callers go on
// getting it. Otherwise the result is null, whatever the pointer holds.
EventBox* Player::GetLadder() const { return onLadder || ladderState == kLadderStillBound ? ladder : nullptr; }

void Player::Disarm(bool) {
  if (!IsArmed()) return;
  // The mode changes at once, while the weapon is still being put away. For that time the mode
  // says field although the chara may still be armed, so stance checks ask IsArmed and not the
  // mode.
  mode = kModeField;
  RestartState(chara->HasAniFunction(kAniBtlDisarmShort) ? kStateDisarmShort : kStateDisarm);
}

bool Player::IsArmed() const { return chara != nullptr && chara->IsArmed(); }

void Player::ClearInput() {
  moveInput = vmath::Vector3(0.0f, 0.0f, 0.0f);
  hasMoveInput = false;
  decidePressed = false;
  fieldAttackPressed = false;
  hardAttackPressed = false;
  fieldAttackReleased = false;
  actionPressed = false;
  shopPressed = false;
  mapMenuPressed = false;
  avoidPressed = false;
  contactLineHeld = false;
  cancelPressed = false;
  encountPressed = false;
  mainMenuPressed = false;
  logMenuPressed = false;
  leaderChangePressed = false;
  combiAttackPressed = false;
  noteShortcutHeld = false;
  helpPressed = false;
  artsPressed = false;
  itemPressed = false;
  // Hold times and the buffered input go too, so a button held when control was lost does not turn
  // into an action when it returns.
  fieldAttackHoldTime = 0.0f;
  lastFieldAttackHoldTime = 0.0f;
  bufferedInput = 0;
}

void Player::Update(const UpdateContext& context) {
  // Stays false for a frame without a chara or without control; the controlled branch sets it.
  updated = false;
  if (chara == nullptr) return;
  const bool unscaled = (chara->charaFlags & chara::CharaFlags::kNoGameSpeed) != 0;
  // A chara exempt from game speed advances by the real step, the others by the field step. All
  // timers below use this one value.
  const float dt = context.steps[unscaled ? UpdateContext::kRealStep : UpdateContext::kFieldStep];
  const bool turnBattle = TurnBattleRunning();
  battle::Object* entity = chara->battleObject;

  bool control = IsControlEnabled();
  if (!turnBattle && entity != nullptr && entity->IsDead()) {
    const int32_t state = states.GetCurrentState();
    // The requested state is tested as well as the current one, so a death that is still pending
    // is not requested and logged again.
    if (state != kStateDead && state != kStateDeadWait && states.GetRequestedState() != kStateDead) {
      states.ChangeState(kStateDead);
      VRX_LOG(2, kMessageLeaderIncapacitated, chara->GetDisplayName());
    }
    control = false;
  } else if ((chara->charaFlags & kCharaFlagNoControl) != 0) {
    control = false;
  } else if (const Manager* field = Manager::GetInstance(); field != nullptr && field->IsShopShowing()) {
    // The shop screen takes the player's input.
    control = false;
  }

  if (!control) {
    ClearInput();
    // The position is followed without control too. Otherwise the first controlled frame would
    // measure its movement from where control was lost.
    lastPosition = chara->GetTransform()->position;
    moveDelta = vmath::Vector3(0.0f, 0.0f, 0.0f);
  } else {
    if (mode == kModeField) {
      ReadFieldActions();
    } else if (mode == kModeArmed) {
      ReadArmedActions(dt);
    }
    if (!turnBattle && entity != nullptr) entity->UpdateFieldRecovery(dt);
    UpdateLastPosition(resetLastPosition);
    // The flag must be cleared after the call, because UpdateLastPosition sets it again when it is
    // told to reset. Cleared before, it would stay set and the movement would be zero in every
    // frame.
    resetLastPosition = false;
    updated = true;
    const int32_t state = states.GetCurrentState();
    // Outside the dash and the armed run, the model's extra yaw is led back to zero. Those three
    // states are left out so that this does not work against them.
    if (state != kStateDash && state != kStateBtlRun && state != kStateBtlDash) {
      chara->SetModelYaw(0.0f, kModelYawReturnRate, dt);
    }
    UpdateAvoidCollider();
    const Manager* field = Manager::GetInstance();
    savedata::Manager* saves = savedata::Manager::GetInstance();
    // The trail is recorded only while no chara is set for it in the field manager.
    if (field != nullptr && field->trailCharaId == kNoForcedPosition && saves != nullptr) {
      saves->RecordPositionTrail(lastPosition);
    }
  }

  // Runs with or without control and is told which. It has to come before the state handlers, so
  // that they see this frame's input.
  UpdateMoveInput(dt, control);
  if (control && !turnBattle && (mode == kModeField || mode == kModeArmed)) {
    UpdateDashSwitch();
    UpdateTargetLockAndTimers(dt);
  }

  CheckFieldDamage();
  states.Update(dt);
  // Counted up after the handlers have run, so they see the time that passed before this frame.
  states.stateCounter += dt;
  // The frame's hits are answered once (the damage check and the roll's just avoid have read
  // them): a hit kept to the next frame would flinch the leader again, and a full list would drop
  // every later hit.
  if (battle::Object* hits = chara->battleObject) hits->receivedHitCount = 0;
  // The ladder is let go only when the chara is off it and it is no longer bound, the same two
  // conditions under which GetLadder returns null.
  if (!IsOnLadder() && ladderState != kLadderStillBound) ladder = nullptr;
  FindAttackTarget(dt, false);
  supportValue = entity != nullptr ? entity->supportValue : 0.0f;
}

void Player::UpdateAvoidCollider() {
  vrx::Collider* avoid = chara->monsterCollider;
  if (avoid == nullptr) return;
  // The radius is rebuilt from the constant each time, so the support scale does not pile up from
  // frame to frame: a constant of 500 with a scale of 120 gives 0.5 and then 0.6.
  float radius = static_cast<float>(datatable::GetConstantValue(kConstantAvoidRadius)) / 1000.0f;
  if (const battle::Object* entity = chara->battleObject) {
    radius *= static_cast<float>(entity->GetSupportEffect(battle::Object::kSupportAvoidScale)) / 100.0f;
  }
  if (avoid->kind == vrx::Collider::kKindSphere) {
    static_cast<vrx::SphereCollider*>(avoid)->radius = radius;
  } else if (avoid->kind == vrx::Collider::kKindCapsule) {
    auto* capsule = static_cast<vrx::CapsuleCollider*>(avoid);
    capsule->radius = radius;
    // The height follows the radius, while the chara's own height affects only where the capsule's
    // centre lies.
    capsule->height = 2.0f * radius;
    const datatable::StatusParam* row = chara->statusParam;
    const float offset = row != nullptr ? row->centerHeight : 0.0f;
    const float height = row != nullptr ? row->height : 1.0f;
    // The centre lies half the chara's height above the row's offset: an offset of 0.1 and a
    // height of 1.6 put it at 0.9. Without a row the defaults give 0.5.
    capsule->localMatrix = vmath::Matrix4::Translation(vmath::Vector3(0.0f, offset + 0.5f * height, 0.0f));
  }
}

void Player::ResetState() {
  ClearInput();
  // Decided first, so that the state restarted below and the mode agree on the same stance. With
  // no chara, the scenario flag alone decides.
  const bool armed = IsArmed() || scenario::GetFlag(kFlagKeepWeaponDrawn);
  RestartState(armed ? kStateBtlWait : kStateWait);
  mode = armed ? kModeArmed : kModeField;
  talkTarget = nullptr;
  reactionChara = nullptr;
  lookPoint = nullptr;
  ladder = nullptr;
  ladderState = 0;
  ladderDirection = 0;
  attackTarget = nullptr;
  homingTarget = nullptr;
  attackTargetAtStart = nullptr;
  attackObjectTarget = nullptr;
  attackObjectPart = nullptr;
  combiPartnerChara = nullptr;
  slowMotion = false;
  fieldAttackHold = false;
  contactTarget = nullptr;
  contactByHit = false;
  onLadder = false;
  ladderFromAbove = false;
  contactStarted = false;
  supportValue = 0.0f;
  attackEffectFlags = 0;
  updated = false;
  // The dash switch survives a reset only in the save setting that keeps the toggle.
  if (DashMode() != savedata::SystemSaveData::kDashModeToggleKept) dash = false;
  if (chara != nullptr) {
    // The next controlled Update then records the position without a movement, which covers a
    // chara that is placed elsewhere right after the reset, as the party application does.
    resetLastPosition = true;
    moveDelta = vmath::Vector3(0.0f, 0.0f, 0.0f);
  }
  // A mask narrowed by an earlier state is opened again, so that no input stays blocked after the
  // reset.
  inputMask = kAllInput;
  inputBufferWindow = 0;
  chainWindow = 0;
  encountCooldown = 0.0f;
  justAvoidAfterTime = 0.0f;
  staggerTime = 0.0f;
  EndProtection();
  walkSpeed = static_cast<float>(datatable::GetConstantValue(kConstantWalkSpeed)) / 100.0f;
}

void Player::SetControlEnabled(bool enabled) {
  // Stored before the early return, so the setting holds without a chara and applies to the next
  // one. Enabling changes nothing else; disabling also brings the leader to rest.
  controlEnabled = enabled;
  if (enabled || chara == nullptr) return;
  chara->SetModelYaw(0.0f, 0.0f, 0.0f);
  if (mode == kModeArmed) {
    ResetState();
  } else if (mode == kModeField) {
    // The ladder test must come before ResetState, which clears the ladder fields. On a ladder the
    // wait animation is left out, but the reset still follows.
    if (!IsOnLadder()) PlayWaitAni(chara, IsArmed(), kDisableBlend, 0);
    ResetState();
  }
}

bool Player::IsControlEnabled() const {
  if (scenario::GetFlag(kFlagInputLocked)) return false;
  const battle::Manager* battles = battle::Manager::GetInstance();
  // Outside a turn battle the stored switch decides. Within one, the leader must also be on the
  // player's side, neither acting nor skipped, and the HUD must be open for commands.
  if (battles == nullptr || battles->turnBattleActive == 0) return controlEnabled;
  if (chara == nullptr) return false;
  if (chara->battleChara == nullptr) return false;
  const battle::CharaInfo side = battle::FlowCharaInfo(chara->battleChara);
  if (!side.playerSide || side.acting || side.skipped) return false;
  if (battles->hud == nullptr || !battles->hud->IsCommandInputOpen()) return false;
  return controlEnabled;
}

void Player::SetChara(chara::Actor* newChara) {
  // Kept because the stance to carry over and the collider to remove both belong to the old
  // leader. Either chara may be null.
  chara::Actor* oldChara = chara;
  // The guard belongs to the leader it was given to.
  EndProtection();
  chara = newChara;
  avoidWindow = 0.0f;
  justAvoidAfterTime = 0.0f;
  staggerTime = 0.0f;
  fieldAttackHoldTime = 0.0f;
  // A chara taken over mid-move or mid-turn (a follower made leader) stands still at once: a move
  // with a locomotion Ani ends in the wait Ani of its stance, and a turn Ani ends with the turn.
  if (newChara != nullptr) {
    // Stopping has to come before the state restart below, since ending a move can start a wait
    // animation, which would otherwise replace what the restarted state plays.
    if (newChara->moveController != nullptr) newChara->moveController->Stop(0.0f);
    if (chara::TurnController* turn = newChara->turnController) {
      turn->StopTurnAni();
      turn->flags &= ~chara::TurnController::TurnFlag::kTurning;
    }
    if (newChara->lookIK != nullptr) newChara->lookIK->Reset(0.0f);
  }

  // Read before any restart, so it is still the state the old leader was in.
  const int32_t state = states.GetCurrentState();
  StopDisarmAnimation();
  // A leader change during a run or dash goes on in the same state with the new chara, whose
  // weapon is then drawn or put away to match. Other states end in a wait, except in turn battle
  // mode, which is left untouched.
  if (IsMovingState(state)) {
    RestartState(state);
    if (oldChara != nullptr && newChara != nullptr) {
      newChara->CallAniFunctionSync(state >= kStateBtlWalk ? "AniAttachWeapon" : WeaponAwayFunction(newChara));
    }
  } else if (mode != kModeTurnBattle) {
    // The stance comes from the old leader, not the new one. Without an old leader it counts as
    // unarmed.
    const bool wasArmed = oldChara != nullptr && oldChara->IsArmed();
    if (newChara != nullptr) PlayWaitAni(newChara, wasArmed, 0.0f, chara::AniFlag::kRestart);
    RestartState(wasArmed ? kStateBtlWait : kStateWait);
  }

  // The avoid collider moves from the old leader to the new one. When both are the same chara, it
  // is removed first and then built again.
  if (oldChara != nullptr) oldChara->DestroyAvoidCollider();
  if (newChara != nullptr && !TurnBattleRunning()) {
    newChara->CreateAvoidCollider();
    newChara->SetCharaFlags(newChara->charaFlags & ~kLeaderClearedFlags);
  }
  // The script hears of a real change to an existing chara; setting the same leader again or
  // clearing it makes no call.
  if (newChara != nullptr && newChara != oldChara && Manager::scriptLink != nullptr &&
      Manager::scriptLink->callFunction != nullptr) {
    const int32_t chrId = static_cast<int32_t>(newChara->chrId);
    Manager::scriptLink->callFunction(nullptr, kOnLeaderChanged, &chrId, 1, nullptr);
  }
  // Recorded for the new leader with zero movement, since the distance between the two charas is
  // not a step.
  UpdateLastPosition(true);
}

const char* Player::WeaponAwayFunction(const chara::Actor* leader) {
  const Manager* field = Manager::GetInstance();
  const Scene* scene = field != nullptr ? field->GetScene() : nullptr;
  // Without a scene the area counts as armed, so the result then depends on the member and the
  // scenario flag.
  const bool armedArea = scene == nullptr || scene->IsArmedArea();
  if (armedArea && !leader->IsUnarmedMember() && !scenario::GetFlag(kFlagWeaponsAwayInField)) {
    return "AniAttachWeaponDisarm";
  }
  return "AniDetachWeapon";
}

void Player::UpdateLastPosition(bool resetDelta) {
  if (chara == nullptr) return;
  const vmath::Vector3 previous = lastPosition;
  // The model's root is used once the chara is loaded, and the chara's transform stands in until
  // then.
  const vrx::DAGNode* root =
      chara->loaded && chara->modelInstance != nullptr ? chara->modelInstance->GetRoot() : nullptr;
  if (root != nullptr) {
    lastPosition = vrx::PositionOf(root);
    const vmath::Vector3 forward = root->transform.worldMatrix.col[2].GetXYZ();
    // The yaw is measured from the z axis towards x: a forward of (0, 0, 1) gives 0 and (1, 0, 0)
    // gives pi/2. WrapYaw is needed because atan2 returns negative angles for the other half.
    lastYaw = WrapYaw(std::atan2(forward.x, forward.z));
  } else {
    lastPosition = chara->GetTransform()->position;
    lastYaw = WrapYaw(chara->GetYaw());
  }
  if (resetDelta) {
    // The flag carries the reset on to the next controlled Update, so a move made between this
    // call and that frame is left out too.
    resetLastPosition = true;
    moveDelta = vmath::Vector3(0.0f, 0.0f, 0.0f);
  } else {
    moveDelta = lastPosition - previous;
  }
}

void Player::RemoveActorReferences(const chara::Actor* actor) {
  if (actor == nullptr) return;
  // The leader is cleared directly and not through SetChara, which would still work on the actor
  // being removed. Update and most of the other methods here then return early on the null
  // pointer.
  if (chara == actor) chara = nullptr;
  if (talkTarget == actor) talkTarget = nullptr;
  if (reactionChara == actor) reactionChara = nullptr;
  if (combiPartnerChara == actor) combiPartnerChara = nullptr;
  if (fieldHitChara == actor) fieldHitChara = nullptr;
  if (attackTargetAtStart == actor) attackTargetAtStart = nullptr;
  if (attackTarget == actor) attackTarget = nullptr;
  if (homingTarget == actor) homingTarget = nullptr;
  if (contactTarget == actor) {
    // The hit mark describes the contact target, so it goes together with it.
    contactTarget = nullptr;
    contactByHit = false;
  }
}

void Player::StopDisarmAnimation() {
  // The clip's last key comes with the weapon channel's animation; the channel stops here.
  if (chara != nullptr) chara->StopAni(chara::Actor::ANI_THREAD_1, kAniBtlDisarm);
}

void Player::OnStateChanged(Player* self, int32_t oldState, int32_t newState) {
  if (self->chara == nullptr) return;
  // Fixed homing does not outlast a state, so a state that wants it has to set it after it has
  // been entered.
  self->useFixedHoming = false;
  Manager* field = Manager::GetInstance();
  if (field == nullptr) return;
  CameraController& camera = field->fieldCamera;
  // First person view survives standing still, coming to a stop and putting the weapon away.
  // Entering any other state ends it.
  if (newState != kStateWait && newState != kStateStopRun && newState != kStateBtlWait && newState != kStateDisarm) {
    camera.controlFlags &= ~CameraController::kFirstPerson;
  }
  // The old state is what counts, so leaving a wait for any state starts the follow speed change,
  // including a switch from one wait to the other.
  if (oldState == kStateWait || oldState == kStateBtlWait) {
    const bool fast = TurnBattleRunning() || EventRunning();
    camera.followSpeed.Start(fast ? kCameraFollowSpeedFast : kCameraFollowSpeed, kCameraFollowSpeedTime,
                             kCameraFollowSpeedEasing);
  }
}

}  // namespace tenvo::fieldmap
