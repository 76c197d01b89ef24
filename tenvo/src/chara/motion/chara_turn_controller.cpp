/*
 * Turns a chara and keeps a matching Ani in step with the turn. TurnToYaw works out a duration and
 * hands over to StartTurn, which fixes the goal, starts the Ani and sets kTurning; Update then
 * moves the owner's rotation until both the rotation and the Ani are done. The flags decide which
 * tween Update reads and which thread the Ani uses, and turnAniName ties the turn to the script
 * function it started. A new turn overwrites both, so one turn runs at a time.
 */
#include "chara/motion/chara_turn_controller.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "chara/actor/chara_actor.h"
#include "chara/actor/chara_links.h"
#include "core/math/vrx_math.h"

namespace tenvo::chara {
namespace {

constexpr float kTurnRadiansToDegrees = 57.2957764f;
constexpr float kOneDegree = 0.0174532924f;
// Two unit facings that are the same give a cosine a rounding below 1.
constexpr float kSameFacing = 1.0f - 1e-6f;
// A rate turn is over once this close, in degrees.
constexpr float kRateTurnDoneDegrees = 2.0f;
constexpr float kTurnAniBlend = 0.3f;
constexpr float kWaitAniBlend = 0.3f;
// PlayTurnAni's Ani flags: 0x40 asks for the battle turn; 0x4 and 0x20 keep the play speed at 1.
constexpr uint32_t kAniFlagBattle = 0x40;
constexpr uint32_t kAniFlagsFixedSpeed = 0x20 | 0x4;
constexpr float kMinAniSpeed = 0.25f;
constexpr float kMaxAniSpeed = 2.0f;

// The chara's forward is +z, so an identity rotation faces (0, 0, 1).
vmath::Vector3 FacingOf(const vmath::Quat& rotation) { return vmath::Rotate(rotation, vmath::Vector3(0.0f, 0.0f, 1.0f)); }

// The turn Ani for one side: the battle turn, the short and long turns when the chara has them,
// else the plain one, each with the time it plays in at speed 1.
struct TurnChoice {
  const char* name;
  float baseTime;
};

// A battle turn ignores the angle. Otherwise 40 degrees takes the 35 Ani and 120 degrees the 140
// Ani if the chara has them; 50 to 105 degrees, or a missing function, falls back to the plain
// turn.
TurnChoice ChooseTurnAni(const Actor& chara, bool left, float degrees, bool battle) {
  if (battle) return {left ? "AniBtlTurnL" : "AniBtlTurnR", 1.0f};
  const char* shortTurn = left ? "AniTurnL35" : "AniTurnR35";
  if (degrees < 50.0f && chara.HasAniFunction(shortTurn)) return {shortTurn, 0.46666667f};
  const char* longTurn = left ? "AniTurnL140" : "AniTurnR140";
  if (degrees > 105.0f && chara.HasAniFunction(longTurn)) return {longTurn, 1.0f};
  return {left ? "AniTurnL" : "AniTurnR", 0.7f};
}

}  // namespace

TurnController::TurnController(Actor* chara) : owner(chara) {}

void TurnController::TurnToYaw(float yaw, float speedOrTime, uint32_t turnFlags, int32_t easing, float aniThreshold) {
  vmath::Quat wanted = vmath::Quat::RotationY(yaw);
  if ((turnFlags & TurnFlag::kRelative) != 0) yawTween.Set(owner->GetYaw());
  flags = turnFlags;
  if (speedOrTime <= 0.0f) {
    // With time 0 StartTurn sets the rotation and returns before it reads the easing or the
    // threshold.
    StartTurn(wanted, 0.0f, turnFlags, vrx::kEasingCosineInOut, kOneDegree);
    return;
  }
  if ((turnFlags & (TurnFlag::kDuration | TurnFlag::kRelative)) != 0) {
    // A relative yaw of pi/2 at pi radians per second takes 0.5 s. The size of the yaw counts
    // here, not the angle between facings, so a full 2 pi turn still gets its time.
    const float time = (turnFlags & TurnFlag::kDuration) != 0 ? speedOrTime : std::fabs(yaw) / speedOrTime;
    const float current = owner->GetYaw();
    yawTween.start = current;
    yawTween.current = current;
    yawTween.target = current + yaw;
    yawTween.duration = time;
    yawTween.elapsed = 0.0f;
    if (easing != vrx::kKeepEasing) yawTween.easing = static_cast<vrx::EasingType>(easing);
    StartTurn(wanted, time, turnFlags, easing, aniThreshold);
    return;
  }
  const vmath::Vector3 g = FacingOf(wanted);
  // Rounding can push the cosine slightly past 1, where acos would give NaN; the clamp prevents
  // that.
  const float c = std::clamp(vmath::Dot(owner->GetFacing(), g / vmath::Length(g)), -1.0f, 1.0f);
  // Within about 0.08 degrees the rotation is set directly and no turn starts, so IsTurning is
  // false right after the call.
  if (c >= kSameFacing) {
    owner->GetTransform()->rotation = wanted;
    flags &= ~TurnFlag::kTurning;
    return;
  }
  turnRate = speedOrTime;
  StartTurn(wanted, std::acos(c) / speedOrTime, turnFlags, easing, aniThreshold);
}

void TurnController::StartTurn(vmath::Quat& wanted, float time, uint32_t turnFlags, int32_t easing, float aniThreshold) {
  flags = turnFlags;
  // Cleared before an Ani may be chosen, or a turn without one would make Update wait for the Ani
  // of the turn before.
  turnAniName = "";
  vmath::Quat& rotation = owner->GetTransform()->rotation;
  // Multiplying on the right applies the wanted rotation in the chara's own space; normalizing
  // keeps rounding from building up over repeated turns.
  if ((turnFlags & TurnFlag::kRelative) != 0) wanted = vmath::Normalize(rotation * wanted);
  if (time <= 0.0f) {
    rotation = wanted;
    flags &= ~TurnFlag::kTurning;
    return;
  }
  if ((turnFlags & TurnFlag::kNoAni) == 0) {
    const vmath::Vector3 v = FacingOf(wanted);
    if (owner->GetAngleTo(v, true) > aniThreshold) {
      // Must run before the rotation changes, because PlayTurnAni measures the angle and side from
      // the chara's present facing.
      PlayTurnAni(owner, v, kTurnAniBlend, time, AniFlag::kRestart, static_cast<int32_t>(AniThread()), &turnAniName);
    }
  }
  if ((turnFlags & TurnFlag::kByRate) != 0) {
    rotationTween.Set(wanted);
    turnRate = time;
  } else {
    rotationTween.start = rotation;
    rotationTween.current = rotation;
    rotationTween.target = wanted;
    rotationTween.duration = time;
    rotationTween.elapsed = 0.0f;
    if (easing != vrx::kKeepEasing) rotationTween.easing = static_cast<vrx::EasingType>(easing);
  }
  flags |= TurnFlag::kTurning;
}

void TurnController::Update(float dt) {
  if (!IsTurning()) return;
  vmath::Quat& rotation = owner->GetTransform()->rotation;
  bool finished = false;
  if ((flags & TurnFlag::kRelative) != 0) {
    yawTween.Update(dt);
    // Rebuilds the rotation from yaw alone, so any pitch or roll is dropped. This branch comes
    // first and wins over kByRate when both are set.
    rotation = vmath::Quat::RotationY(yawTween.current);
    finished = yawTween.IsFinished();
  } else if ((flags & TurnFlag::kByRate) != 0) {
    // The tween is not stepped here; its current value serves as the goal. A remainder of 0.03
    // radians (1.7 degrees) ends the turn, 0.04 (2.3 degrees) does not.
    const float remaining = owner->TurnTowards(FacingOf(rotationTween.current), turnRate, dt, vrx::kPi);
    finished = remaining * kTurnRadiansToDegrees < kRateTurnDoneDegrees;
  } else {
    rotationTween.Update(dt);
    rotation = rotationTween.current;
    finished = rotationTween.IsFinished();
  }
  // The turn lasts as long as its Ani.
  if (!turnAniName.IsEmpty() && IsTurnAniRunning()) return;
  if (!finished) return;
  StopTurnAni();
  flags &= ~TurnFlag::kTurning;
}

// Update steps the rotation tween just for turns with neither kRelative nor kByRate, so this does
// not follow the other two kinds.
float TurnController::GetTurnProgress() const {
  if (rotationTween.duration <= 0.0f) return rotationTween.elapsed == rotationTween.duration ? 1.0f : 0.0f;
  return rotationTween.elapsed / rotationTween.duration;
}

uint32_t TurnController::AniThread() const {
  return (flags & TurnFlag::kAniThread1) != 0 ? Actor::ANI_THREAD_1 : Actor::ANI_THREAD_0;
}

bool TurnController::IsTurnAniRunning() const {
  const script::Thread* thread = owner->scriptThreads[AniThread()];
  const ScriptLink& link = GetScriptLink();
  if (thread == nullptr || link.isRunning == nullptr || link.currentFunctionName == nullptr) return false;
  const char* name = link.currentFunctionName(thread);
  return link.isRunning(thread) && name != nullptr && std::strcmp(name, turnAniName.CStr()) == 0;
}

void TurnController::StopTurnAni() {
  if ((flags & (TurnFlag::kNoAni | TurnFlag::kKeepAni)) != 0) return;
  script::Thread* thread = owner->scriptThreads[AniThread()];
  const ScriptLink& link = GetScriptLink();
  if (thread == nullptr) return;
  if (link.currentFunctionName == nullptr || link.stop == nullptr) {
    ReportMissingLink("script thread");
    return;
  }
  const char* name = link.currentFunctionName(thread);
  // Another function may have taken the thread since the turn began; the name check keeps this
  // from cutting it off. Empty names are refused because they would equal an empty turnAniName.
  if (name == nullptr || name[0] == '\0' || std::strcmp(name, turnAniName.CStr()) != 0) return;
  if ((flags & TurnFlag::kAniThread1) != 0) {
    link.stop(thread);
  } else {
    owner->PlayAni(Actor::ANI_THREAD_0, owner->IsArmed() ? "AniBtlWait" : "AniWait", kWaitAniBlend, 1.0f, 0);
  }
}

void TurnController::PlayTurnAni(Actor* chara, const vmath::Vector3& direction, float blendTime, float time,
                                 uint32_t aniFlags, int32_t thread, vrx::StaticString<32>* nameOut) {
  const vmath::Vector3 d(direction.x, 0.0f, direction.z);
  const float length = vmath::Length(d);
  // A direction straight up or down has no side to turn to, so nothing plays and *nameOut stays as
  // it was.
  if (!(length > 0.0f)) return;
  const vmath::Vector3 f = chara->GetFacing();
  const float degrees = std::acos(std::clamp(vmath::Dot(f, d / length), -1.0f, 1.0f)) * kTurnRadiansToDegrees;
  // The y part of the cross product of facing and direction: facing +z, a direction of +x gives 1
  // and counts as left. Straight behind gives 0 and also turns left.
  const bool left = f.z * d.x - f.x * d.z >= 0.0f;
  const bool battle =
      (chara->IsArmed() || (aniFlags & kAniFlagBattle) != 0) && chara->HasAniFunction("AniBtlTurnL");
  const TurnChoice choice = ChooseTurnAni(*chara, left, degrees, battle);
  float speed = 1.0f;
  // A 0.7 s Ani for a 1.4 s turn plays at 0.5. A 1 s Ani for an 8 s turn would need 0.125 and is
  // held at 0.25, so it ends before the turn does.
  if (time > 0.0f && (aniFlags & kAniFlagsFixedSpeed) == 0) speed = std::clamp(choice.baseTime / time, kMinAniSpeed, kMaxAniSpeed);
  if (nameOut != nullptr) *nameOut = choice.name;
  chara->PlayAni(static_cast<uint32_t>(thread), choice.name, blendTime, speed, static_cast<int32_t>(aniFlags));
}

}  // namespace tenvo::chara
