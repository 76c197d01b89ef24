// The leader's rolls and just avoid: a forward or backward roll opens the avoid window, and an
// enemy attack met early in it fills the charge gauge and rewards the player.
#include <algorithm>
#include <cmath>

#include "achievement/achievement_manager.h"
#include "battle/manager/battle_hud.h"
#include "battle/manager/battle_manager.h"
#include "battle/combat/battle_object.h"
#include "chara/actor/chara_actor.h"
#include "chara/actor/chara_links.h"
#include "chara/motion/chara_move_controller.h"
#include "core/debug/debug_print.h"
#include "core/math/vrx_math.h"
#include "datatable/manager/datatable_manager.h"
#include "fieldmap/manager/fieldmap_ani_names.h"
#include "fieldmap/player/fieldmap_player.h"
#include "savedata/savedata_manager.h"
#include "scenario/scenario_flags.h"

namespace tenvo::fieldmap {
namespace {

using vmath::Vector3;
using Chara = chara::Actor;

// The roll is both played on this thread and polled on it, so the two calls in StateRoll have to
// keep using the same index.
constexpr uint32_t kRollBody = Chara::ANI_THREAD_0;
// Scenario flag that turns the just avoid off.
constexpr uint32_t kFlagJustAvoidOff = 45;
// Game constants in thousandths of a second: the just-avoid window, its follow-up, the avoid window.
constexpr uint32_t kConstantJustAvoidWindow = 81;
constexpr uint32_t kConstantJustAvoidAfter = 82;
constexpr uint32_t kConstantAvoidWindow = 84;
constexpr uint32_t kTacticalBonusJustAvoid = 11;
constexpr int32_t kAchievementWorkJustAvoid = 90;
// Categories of the field input during a roll, and without control.
constexpr uint32_t kInputDuringRoll = 0x1DF;
// This bit is also part of kInputDuringRoll: 0x1DF holds the low nine bits except 0x20.
constexpr uint32_t kInputRollNoControl = 0x40;
// Tested against inputMask, unlike the two values above, which are passed to HandleFieldInput.
constexpr int32_t kMaskRollInput = 0x02;
constexpr float kRollBlend = 0.1f;
constexpr float kRollSteerDelay = 0.1f;
constexpr float kRollSteerRate = 3.0f;
constexpr char kAniBtlRolling[] = "AniBtlRolling";
constexpr char kAniAvoidSuccess[] = "btlcom.AniBtlAvoidSuccess";

// The table value is scaled to seconds, so an entry of 250 gives 0.25.
float AvoidSeconds(uint32_t constant) { return static_cast<float>(datatable::GetConstantValue(constant)) * 0.001f; }

Vector3 RollFlat(const Vector3& v) { return Vector3(v.x, 0.0f, v.z); }

// Runs the chara's Ani function to its end; a missing one is logged.
void RunAvoidSuccess(Chara* chara) {
  uint32_t index = 0;
  // The lookup yields both the script and the function's index in it, and callSync needs the pair.
  vrx::script::Script* script = chara->FindAniFunction(kAniAvoidSuccess, &index);
  if (script == nullptr) {
    VRX_LOG(3, chara::kMessageAniNotFound, static_cast<int>(chara->chrId), kAniAvoidSuccess);
    return;
  }
  const chara::ScriptLink& link = chara::GetScriptLink();
  if (link.callSync != nullptr) link.callSync(chara, script, index, nullptr, 0);
}

// Turns the mover's destination toward the wanted direction by a share of the difference,
// keeping its distance; the new direction, or zero when the mover has no destination.
Vector3 SteerRoll(Chara* chara, const Vector3& wanted, float share) {
  chara::MoveController* mover = chara->moveController;
  // A zero vector tells StateRoll to leave the chara's facing alone this frame.
  if (mover == nullptr || !mover->IsMoving()) return Vector3(0.0f, 0.0f, 0.0f);
  const Vector3 own = chara->GetTransform()->position;
  const Vector3 offset = RollFlat(mover->target - own);
  const float distance = vmath::Length(offset);
  // Written as a negated test so that a NaN distance is turned away along with zero, before the
  // division below.
  if (!(distance > 0.0f)) return Vector3(0.0f, 0.0f, 0.0f);
  const Vector3 current = offset * (1.0f / distance);
  // The cap keeps a long frame from overshooting the wanted direction. With current (0, 0, 1),
  // wanted (1, 0, 0) and share 0.1 the blend is (0.1, 0, 0.9), which is then brought back to unit
  // length.
  const Vector3 blended = current + (wanted - current) * std::min(share, 1.0f);
  const float length = vmath::Length(blended);
  // Opposite directions at a share of 0.5 cancel to zero length; the current direction is kept
  // then.
  const Vector3 direction = length > 0.0f ? blended * (1.0f / length) : current;
  mover->target = Vector3(own.x + direction.x * distance, mover->target.y, own.z + direction.z * distance);
  return direction;
}

}  // namespace

// Refusals come before any change, so a refused roll leaves the mode as it was. Only input with a
// positive dot product against the facing rolls forward; no input, or input exactly sideways,
// rolls backward.
bool Player::StartRolling() {
  if (chara == nullptr || IsAttackButtonTaken(1)) return false;
  if (mode == kModeField) mode = kModeArmed;
  const bool forward = hasMoveInput && vmath::Dot(moveInput, chara->GetFacing()) > 0.0f;
  RestartState(forward ? kStateRolling : kStateBackRolling);
  return true;
}

// The support effect is a percentage: with a constant of 200 and an effect of 150 the window is
// 0.2 * 1.5 = 0.3 seconds. Without a battle object the scale stays 1.
float Player::GetJustAvoidWindowLength() const {
  float scale = 1.0f;
  if (chara != nullptr && chara->battleObject != nullptr) {
    scale = static_cast<float>(chara->battleObject->GetSupportEffect(battle::Object::kSupportAvoidScale)) / 100.0f;
  }
  return AvoidSeconds(kConstantJustAvoidWindow) * scale;
}

void Player::StartAvoidWindows() {
  avoidWindow = AvoidSeconds(kConstantAvoidWindow);
  justAvoidWindow = GetJustAvoidWindowLength();
}

void Player::CheckJustAvoid() {
  if (chara == nullptr || scenario::GetFlag(kFlagJustAvoidOff)) return;
  const battle::Object* entity = chara->battleObject;
  if (entity == nullptr) return;
  // The count is capped so the loop never indexes past kMaxReceivedHits entries.
  const uint32_t count = std::min(entity->receivedHitCount, battle::Object::kMaxReceivedHits);
  for (uint32_t i = 0; i < count; ++i) {
    if (entity->receivedHits[i].kind != battle::Object::kHitAvoided || !(justAvoidWindow > 0.0f)) continue;
    VRX_LOG(2, kMessageJustAvoid, static_cast<double>(justAvoidWindow),
            static_cast<double>(GetJustAvoidWindowLength()));
    battle::Manager* battles = battle::Manager::GetInstance();
    if (battles != nullptr && battles->hud != nullptr) battles->hud->AddChargeGauge(battle::Hud::kChargeGaugeMax);
    RunAvoidSuccess(chara);
    justAvoidAfterTime = AvoidSeconds(kConstantJustAvoidAfter);
    savedata::Manager* saves = savedata::Manager::GetInstance();
    // The bonus is withheld only when a battle manager exists and carries the flag; with no
    // manager it is still granted.
    if (saves != nullptr && (battles == nullptr || (battles->flags & battle::Manager::kFlagNoTacticalBonus) == 0)) {
      saves->AddTacticalBonus(kTacticalBonusJustAvoid, saves->NextTacticalBonusProgress(kTacticalBonusJustAvoid));
    }
    if (achievement::Manager* achievements = achievement::Manager::GetInstance()) {
      achievements->UpdateWork(kAchievementWorkJustAvoid, 0);
    }
  }
}

// Serves both roll states. The first frame sets up the facing, animation and windows, later frames
// look for the animation's end and for attack input, and both paths go on to the just-avoid check
// and steering unless an action returns early.
void Player::StateRoll(Player* self, float dt) {
  Chara* chara = self->chara;
  if (chara == nullptr) return;
  // Without control the whole roll update is skipped, the first-frame setup included.
  if (!self->IsControlEnabled()) {
    self->HandleFieldInput(kInputRollNoControl);
    return;
  }
  const bool back = self->states.GetCurrentState() == kStateBackRolling;
  const char* roll = back ? kAniBtlBackRolling : kAniBtlRolling;
  const float away = back ? -1.0f : 1.0f;
  if (self->states.GetFramesInState() == 0) {
    self->StopForAction();
    self->inputBufferWindow = 0;
    self->justAvoidAfterTime = 0.0f;
    self->bufferedInput = 0;
    const Vector3 input = RollFlat(self->moveInput) * away;
    // Zero input would make atan2 return 0 and snap the chara to yaw 0, so the present rotation is
    // kept instead. In a backward roll the input is negated: (0, 0, -1) gives a yaw of 0.
    if (self->hasMoveInput && vmath::LengthSqr(input) > 0.0f) {
      chara->GetTransform()->rotation = vmath::Quat::RotationY(std::atan2(input.x, input.z));
      chara->RefreshTransform();
    }
    chara->SetModelYaw(0.0f, 0.0f, 0.0f);
    chara->PlayAni(kRollBody, roll, kRollBlend, 1.0f, chara::AniFlag::kRestart);
    // Must run before CheckJustAvoid below, so that a hit avoided on the roll's first frame
    // already finds an open window.
    self->StartAvoidWindows();
  } else {
    if (!chara->IsAniRunning(kRollBody, roll)) self->states.ChangeState(kStateBtlWait);
    if (self->combiAttackPressed && self->FindCombiAttackPartner() != nullptr && self->StartCombiAttack()) return;
    // The window's bits name the attacks that may be buffered now; zero accepts none.
    if (const int32_t window = self->inputBufferWindow; window != 0) {
      int32_t pressed = 0;
      if ((window & kBufferedCombiAttack) != 0 && self->combiAttackPressed && self->FindCombiAttackPartner() != nullptr) {
        pressed |= kBufferedCombiAttack;
      }
      if ((window & kBufferedFieldAttack) != 0 && self->fieldAttackPressed && self->talkTarget == nullptr) {
        pressed |= kBufferedFieldAttack;
      }
      if ((window & kBufferedHardAttack) != 0 && self->hardAttackPressed) pressed |= kBufferedHardAttack;
      // A buffered attack ends the avoiding at once.
      if (pressed != 0) {
        // Presses are OR-ed in, so those from earlier frames of the roll are kept. Only
        // avoidWindow is cleared; justAvoidWindow, which CheckJustAvoid reads, is untouched.
        self->bufferedInput |= pressed;
        self->avoidWindow = 0.0f;
      }
    }
    if ((self->inputMask & kMaskRollInput) != 0 && self->HandleFieldInput(kInputDuringRoll)) return;
  }
  self->CheckJustAvoid();
  if (self->hasMoveInput && self->states.stateCounter > kRollSteerDelay) {
    const float length = vmath::Length(RollFlat(self->moveInput));
    if (length > 0.0f) {
      // Dividing by the length removes the input's strength: in a forward roll (0.3, 0, 0.4) has
      // length 0.5 and becomes (0.6, 0, 0.8).
      const Vector3 wanted = RollFlat(self->moveInput) * (away / length);
      // The share grows with frame time: at 1/30 second it is 3.0 / 30 = 0.1 of the remaining
      // difference.
      const Vector3 direction = SteerRoll(chara, wanted, kRollSteerRate * dt);
      if (vmath::LengthSqr(direction) > 0.0f) chara->TurnTowards(direction * away, 1.0f, dt, vrx::kPi);
    }
  }
}

}  // namespace tenvo::fieldmap
