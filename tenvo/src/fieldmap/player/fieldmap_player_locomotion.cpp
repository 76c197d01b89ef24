// How the leader walks, runs, dashes, turns on the spot and brakes, unarmed and in the armed
// stance: the camera-relative move vector, the dash switch and the locomotion states. The states
// turn and move the chara themselves, at a speed a tween eases between the movement speeds.
#include <algorithm>
#include <cmath>

#include "battle/manager/battle_manager.h"
#include "camera/camera_manager.h"
#include "chara/actor/chara_actor.h"
#include "chara/body/chara_look_ik_controller.h"
#include "core/input/input.h"
#include "core/math/vrx_math.h"
#include "fieldmap/manager/fieldmap_ani_names.h"
#include "fieldmap/camera/fieldmap_camera_controller.h"
#include "fieldmap/player/fieldmap_player.h"
#include "savedata/savedata_manager.h"
#include "scenario/scenario_flags.h"

namespace tenvo::fieldmap {
namespace {

using vmath::Vector3;
using Chara = chara::Actor;

// Actions of the key configuration: the dash is basic, the movement keys extended.
constexpr int32_t kActionDash = 6;
constexpr int32_t kActionMoveForward = 34;
constexpr int32_t kActionMoveBack = 35;
constexpr int32_t kActionMoveLeft = 36;
constexpr int32_t kActionMoveRight = 37;
// Held together with a movement key, this walks: UpdateMoveInput shortens the key vector and
// UpdateDashSwitch turns the dash off.
constexpr int32_t kActionMoveWalk = 38;
// While this pad button is held the dash action is not read.
constexpr int32_t kPadDashBlocked = vrx::kPadRightShoulder;

// Scenario flags of the locomotion.
constexpr uint32_t kFlagLocoInputLocked = 1;
// Bars the dash armed and unarmed, but forces the walk in RunFrame only for the unarmed run.
constexpr uint32_t kFlagLocoWalkOnly = 5;
constexpr uint32_t kFlagLocoKeepArmed = 32;

// Compared with the summed stick and key vector, before it is turned to the camera.
constexpr float kMoveDeadZone = 0.3f;
constexpr float kMinScaledInput = 0.7f;
// Overlaps the walk limit below: input between 0.6 and 0.8 runs when roughly facing its direction,
// yet still turns in place when it points far enough away.
constexpr float kTurnInPlaceMaxInput = 0.8f;
constexpr float kWalkMaxInput = 0.6f;
constexpr float kBtlWalkRunInput = 0.8f;
constexpr float kDashIdleLimit = 0.6f;
constexpr float kBrakeRunTime = 0.4f;
// The cap bounds how long a past run is remembered. From 0.7, about 0.3 seconds of walking bring
// the run time down to kBrakeRunTime, after which a release goes straight to the idle.
constexpr float kRunTimeCap = 0.70000005f;
constexpr float kCos30 = 0.8660254f;
constexpr float kDashMinFactor = 0.4f;
constexpr float kMaxLean = 0.43633232f;  // 25 degrees
constexpr float kSpeedLeg = 0.2f;
constexpr float kSpeedEpsilon = 1.1920929e-7f;
constexpr float kBrakeTime = 0.5f;
constexpr float kLookResetTime = 0.2f;
constexpr float kDisarmIdleTime = 1.0f;
constexpr float kStrafeMaxDistance = 6.0f;

constexpr float kFieldRunSpeed = 6.0f;
constexpr float kFieldRunSpeedUnarmed = 3.6f;
constexpr float kFieldDashSpeed = 12.0f;
constexpr float kFieldDashSpeedUnarmed = 9.6f;
constexpr float kArmedWalkSpeed = 2.0f;
constexpr float kArmedStrafeSpeed = 5.0f;
constexpr float kArmedRunSpeed = 6.0f;
constexpr float kArmedDashSpeed = 12.0f;

// Categories the states hand to HandleFieldInput.
constexpr uint32_t kInputIdle = 0x1BF;
// Lacks bit 0x20, which kInputIdle has, and bit 0x40, which kInputArmedIdle has; the other bits
// are the same in all three.
constexpr uint32_t kInputMoving = 0x19F;
constexpr uint32_t kInputArmedIdle = 0x1DF;

constexpr uint32_t kLookIdle = chara::LookIKController::kAuto2 | chara::LookIKController::kAuto4;

constexpr char kAniStopRun[] = "AniStopRun";
constexpr char kAniBtlStopRun[] = "AniBtlStopRun";
constexpr char kAniBtlWalk[] = "AniBtlWalk";
constexpr char kAniBtlRun[] = "AniBtlRun";

constexpr uint32_t kBody = Chara::ANI_THREAD_0;
constexpr uint32_t kWeapon = Chara::ANI_THREAD_1;
// The lever turns play with the function's own defaults.
constexpr int32_t kAniDefaults = chara::AniFlag::kDefaultValue1 | chara::AniFlag::kDefaultValue2 |
                                 chara::AniFlag::kDefaultFlags;

bool LocoFlag(uint32_t flag) { return scenario::GetFlag(flag); }

// The flag is tested here as well as in UpdateDashSwitch, so a flag set after the switch was last
// updated still stops the dash.
bool DashAllowed(const Player* self) { return self->dash && !LocoFlag(kFlagLocoWalkOnly); }

void PlayBody(Chara* chara, const char* name, float blend, int32_t flags = 0) {
  chara->PlayAni(kBody, name, blend, 1.0f, flags);
}

// Entering a moving state: the idle look-around stops and the head turns back.
void StopIdleLook(const Player* self) {
  // chara is read without a test, here and in StartIdleLook, so a state must have checked it
  // before calling.
  chara::LookIKController* look = self->chara->lookIK;
  if (!self->IsControlEnabled() || look == nullptr) return;
  look->flags &= ~kLookIdle;
  look->Reset(kLookResetTime);
}

void StartIdleLook(const Player* self) {
  chara::LookIKController* look = self->chara->lookIK;
  if (self->IsControlEnabled() && look != nullptr) look->flags |= kLookIdle;
}

Vector3 Flat(const Vector3& v) { return Vector3(v.x, 0.0f, v.z); }

// The unit direction of a vector, or zero.
Vector3 Direction(const Vector3& v) {
  const float length = vmath::Length(v);
  return length > 0.0f ? v * (1.0f / length) : Vector3(0.0f, 0.0f, 0.0f);
}

// Positive when the direction lies to the left of the facing.
float SideOf(const Vector3& fwd, const Vector3& d) { return fwd.z * d.x - fwd.x * d.z; }

// The share of the speed the facing makes good along the input: full within 30 degrees.
float ForwardFactor(const Vector3& fwd, const Vector3& scaledInput, float minimum) {
  // The input's length counts too. Full input 60 degrees off the facing gives 0.5 / 0.866 = 0.58,
  // and input of length 0.7 straight ahead gives 0.81. Past 90 degrees the product is negative and
  // the minimum applies: 0 for the runs, 0.4 for the dashes.
  const float k = vmath::Dot(fwd, scaledInput) / kCos30;
  return std::min(std::max(k, minimum), 1.0f);
}

// Moves the transform directly, without the move controller. The direction is not normalised, so
// its length scales the step; StateBtlWalk relies on this to strafe slower on light input.
void Slide(Chara* chara, const Vector3& direction, float distance) {
  vrx::Transform* transform = chara->GetTransform();
  transform->position = transform->position + direction * distance;
}

// The angle between two unit vectors, in radians.
float AngleBetweenUnits(const Vector3& a, const Vector3& b) {
  // Rounding can push the product of two unit vectors slightly past 1, where acos returns NaN,
  // hence the clamp.
  return std::acos(std::min(std::max(vmath::Dot(a, b), -1.0f), 1.0f));
}

// Braking: the speed from what was applied last down to 0.
void StartBrake(Player* self) {
  // currentSpeed already includes the facing and slope factors, while the tween's value does not.
  // A run at tween speed 6 with factor 0.5 moved at 3, so braking from 6 would make the leader
  // jump forward.
  self->speed.current = self->currentSpeed;
  self->speed.Start(0.0f, kBrakeTime, vrx::kEasingQuadraticOut);
}

void SlideOn(Player* self, float dt) {
  // The direction is the facing alone, so input does not steer a brake. Once the tween is at 0 the
  // step is 0 and further calls do no harm.
  self->speed.Update(dt);
  Slide(self->chara, self->chara->GetFacing(), dt * self->speed.current);
}

// The walk-or-run choice of the run states, by state: unarmed (1) or armed (7). The turn blend
// and flags are the lever turns'.
struct RunStyle {
  // The two constants below fill this struct by position, so a field added or moved here must be
  // added or moved in both.
  const char* turnWait;
  const char* turnLeft;
  const char* turnRight;
  float turnBlend;
  int32_t turnFlags;
  int32_t turnEasing;
  // The three rates are handed to TurnTowards and, when armed, to SetModelYaw as well.
  float turnRate;
  const char* walk;
  float walkBlend;
  float walkRate;
  const char* run;
  float runBlend;
  float runRate;
};

constexpr RunStyle kFieldRun = {kAniWait, "AniTurnLLever", "AniTurnRLever", 0.0f, kAniDefaults,
                                vrx::kEasingQuadraticOut, 0.2f, "AniWalk", 0.6f, 0.15f, "AniRun", 0.3f, 0.25f};
constexpr RunStyle kArmedRun = {kAniBtlWait, "AniBtlTurnLLever", "AniBtlTurnRLever", 0.3f, 0,
                                vrx::kEasingQuadraticIn, 0.4f, kAniBtlWalk, 0.3f, 0.15f, kAniBtlRun, 0.2f, 0.25f};

}  // namespace

// Keeps the direction but raises short input to length 0.7: a length of 0.5 is multiplied by 1.4.
// Longer input passes unchanged, even above 1. The walk, run and turn choices use the unscaled
// moveInput instead, since scaling would hide light input from them.
Vector3 Player::GetScaledMoveInput() const {
  const float length = vmath::Length(moveInput);
  if (!(length > 0.0f)) return Vector3(0.0f, 0.0f, 0.0f);
  return moveInput * (std::max(kMinScaledInput, length) / length);
}

// Eases the lean toward the side being turned to. Growing or changing sides uses rate 0.8; easing
// back from a deeper lean on the same side uses 0.1. At 30 frames a second a lean of 0.2 heading
// for 0.4 reaches 0.36 in one frame, while 0.4 heading for 0.2 only drops to 0.38. The step is
// capped at 1 so a long frame cannot overshoot.
float Player::UpdateLean(float dt, float target, float side) {
  const float wanted = target * -side;
  const bool beyond = (lean > 0.0f && wanted > 0.0f && lean > wanted) || (lean < 0.0f && wanted < 0.0f && lean < wanted);
  const float rate = beyond ? 0.1f : 0.8f;
  lean += (wanted - lean) * std::min(rate * dt * 30.0f, 1.0f);
  return lean;
}

float Player::RunSpeed() const { return chara != nullptr && chara->IsUnarmedMember() ? kFieldRunSpeedUnarmed : kFieldRunSpeed; }

float Player::DashSpeed() const {
  return chara != nullptr && chara->IsUnarmedMember() ? kFieldDashSpeedUnarmed : kFieldDashSpeed;
}

uint8_t Player::DashMode() {
  const savedata::Manager* saves = savedata::Manager::GetInstance();
  // Without a save manager the dash key has to be held.
  return saves != nullptr ? saves->GetSystemData().DashMode() : savedata::SystemSaveData::kDashModeHold;
}

// RunFrame calls this on each of its frames, so an unchanged target must not restart the tween: a
// leg begun anew each time would not get to its end.
void Player::SetSpeedTarget(float target, int32_t easing) {
  if (std::fabs(speed.target - target) > kSpeedEpsilon) speed.Start(target, kSpeedLeg, easing);
}

// Negative y is forward. Opposite keys cancel to 0, and a diagonal has length 1.41 because it is
// not normalised.
void ReadMoveKeys(float* x, float* y) {
  const auto held = [](int32_t action) { return (ReadExtActionInput(action) & vrx::kKeyStateHeld) != 0; };
  float kx = 0.0f;
  float ky = 0.0f;
  if (held(kActionMoveForward)) ky = -1.0f;
  if (held(kActionMoveBack)) ky += 1.0f;
  if (held(kActionMoveRight)) kx = 1.0f;
  if (held(kActionMoveLeft)) kx -= 1.0f;
  *x = kx;
  *y = ky;
}

// Turns stick and keys into moveInput, which the locomotion and ladder states read, then runs the
// idle clock of the toggled dash. Without control the input counts as released, but that clock
// still runs.
void Player::UpdateMoveInput(float dt, bool control) {
  const vrx::Input* input = vrx::Input::GetInstance();
  const vrx::InputVector stick = input != nullptr ? input->GetLeftStick() : vrx::InputVector{};
  const auto held = [](int32_t action) { return (ReadExtActionInput(action) & vrx::kKeyStateHeld) != 0; };
  float kx = 0.0f;
  float ky = 0.0f;
  ReadMoveKeys(&kx, &ky);
  const float keyLength = std::sqrt(kx * kx + ky * ky);
  // Length 0.5 clears the dead zone of 0.3 and stays under the walk limit of 0.6, so keys alone
  // give a walk. The length test also avoids dividing by zero with no key down. The stick's share
  // is not shortened.
  if (held(kActionMoveWalk) && keyLength >= 0.5f) {
    kx *= 0.5f / keyLength;
    ky *= 0.5f / keyLength;
  }
  const float x = stick.x + kx;
  const float y = stick.y + ky;

  if (control && std::sqrt(x * x + y * y) > kMoveDeadZone && chara != nullptr) {
    if (IsOnLadder()) {
      // The ladder states read the sign of y alone, negative for up, so the camera plays no part
      // and sideways input is dropped.
      moveInput = Vector3(0.0f, y, 0.0f);
    } else {
      // Toward the camera on the ground. A camera straight above or below the leader has no such
      // direction: it counts as standing behind the leader, so that forward stays forward.
      Vector3 toEye(0.0f, 0.0f, 0.0f);
      if (const camera::Manager* cameras = camera::Manager::GetInstance()) {
        toEye = Flat(cameras->camera.eye - cameras->camera.target);
      }
      // f points from the camera's target to its eye, so forward input, y = -1, moves away from
      // the camera. With the eye toward +z, f is (0, 0, 1), forward gives (0, 0, -1) and right
      // gives (1, 0, 0).
      const Vector3 f = vmath::LengthSqr(toEye) > 1e-8f ? Direction(toEye) : Direction(Flat(-chara->GetFacing()));
      moveInput = f * y + Vector3(f.z, 0.0f, -f.x) * x;
    }
    hasMoveInput = true;
  } else {
    moveInput = Vector3(0.0f, 0.0f, 0.0f);
    hasMoveInput = false;
  }

  // In hold mode UpdateDashSwitch sets the dash from the key, so the idle clock matters to the
  // toggle alone.
  if (DashMode() != savedata::SystemSaveData::kDashModeToggle) return;
  if (hasMoveInput) {
    dashIdleTime = 0.0f;
    return;
  }
  // Standing or braking for 0.6 seconds without input ends a toggled dash. In other states the
  // clock pauses without being reset, and movement input puts it back to 0, so a brief stop keeps
  // the dash on.
  const int32_t state = states.GetCurrentState();
  if (state == kStateWait || state == kStateStopRun || state == kStateBtlWait || state == kStateBtlStopRun) {
    dashIdleTime = std::min(dashIdleTime + dt, kDashIdleLimit);
    if (dashIdleTime >= kDashIdleLimit) dash = false;
  }
}

// Sets the wish to dash; the states act on it through DashAllowed. While the blocking pad button
// is held, the dash keeps its last value instead of switching off.
void Player::UpdateDashSwitch() {
  if (LocoFlag(kFlagLocoWalkOnly)) {
    dash = false;
    return;
  }
  const vrx::Input* input = vrx::Input::GetInstance();
  const bool blocked = input != nullptr && (input->GetKeyState(kPadDashBlocked, false) & vrx::kKeyStateHeld) != 0;
  if (!blocked) {
    const uint8_t bits = ReadActionInput(kActionDash);
    if (DashMode() == savedata::SystemSaveData::kDashModeHold) {
      dash = (bits & vrx::kKeyStateHeld) != 0;
    } else if ((bits & vrx::kKeyStatePressed) != 0) {
      dash = !dash;
    }
  }
  // Comes last so that the walk key wins over the dash key in both modes, and also while the pad
  // button blocks it. A toggled dash cleared here stays off after the walk key is released.
  if ((ReadExtActionInput(kActionMoveWalk) & vrx::kKeyStateHeld) != 0) dash = false;
}

// ---- The states ----

void Player::StateWait(Player* self, float) {
  if (self->chara == nullptr) return;
  if (self->states.GetFramesInState() == 0) {
    self->inputMask = kAllInput;
    StartIdleLook(self);
    // Speed 0 also matters to the next run: RunFrame sees a standing leader and turns in place at
    // smaller angles.
    self->speed.Set(0.0f);
    PlayBody(self->chara, kAniWait, 0.4f, chara::AniFlag::kRestart);
  }
  // The idle requests no state itself, so leaving it rests on HandleFieldInput.
  self->HandleFieldInput(kInputIdle);
}

namespace {

// One frame of the run states with input: turn in place, walk or run, then turn and move. The
// state's own transitions are the caller's.
void RunFrame(Player* self, float dt, const RunStyle& style, float walkSpeed, float runSpeed, bool armed) {
  Chara* chara = self->chara;
  const float inputLength = vmath::Length(self->moveInput);
  const Vector3 scaled = self->GetScaledMoveInput();
  const Vector3 d = Direction(scaled);
  const Vector3 fwd = chara->GetFacing();
  const float facing = vmath::Dot(d, fwd);
  const float side = SideOf(fwd, d);
  // A moving leader turns in place only for input more than 90 degrees off its facing; a standing
  // one already does so beyond 60 degrees.
  const float limit = self->speed.current > 0.0f ? 0.0f : 0.5f;
  float rate = style.runRate;
  if (facing < limit && inputLength < kTurnInPlaceMaxInput) {
    if (facing > 0.95f) {
      PlayBody(chara, style.turnWait, 0.3f);
    } else {
      PlayBody(chara, side > 0.0f ? style.turnLeft : style.turnRight, style.turnBlend, style.turnFlags);
    }
    // The speed eases out instead of being cut, while clearing the run time makes a release during
    // the turn go to the idle without a brake.
    self->SetSpeedTarget(0.0f, style.turnEasing);
    self->runTime = 0.0f;
    if (armed) self->lean = 0.0f;
    rate = style.turnRate;
  } else if ((!armed && !self->dash && LocoFlag(kFlagLocoWalkOnly)) || inputLength <= kWalkMaxInput) {
    PlayBody(chara, style.walk, style.walkBlend);
    self->SetSpeedTarget(walkSpeed, vrx::kEasingQuadraticIn);
    // Counts down instead of clearing, so slowing to a walk just before letting go can still end
    // in the brake.
    self->runTime = std::max(self->runTime - dt, 0.0f);
    rate = style.walkRate;
  } else {
    PlayBody(chara, style.run, style.runBlend);
    self->SetSpeedTarget(runSpeed, vrx::kEasingQuadraticIn);
    self->runTime = std::min(self->runTime + dt, kRunTimeCap);
  }
  // The lean is 0 throughout the armed run, so this brings the model back from the yaw a dash gave
  // it.
  if (armed) chara->SetModelYaw(self->lean, rate, dt);
  // The turn comes before the facing is read again, so both the speed factor and the step use the
  // new facing. The leader moves along its facing, not along the input, and so runs in a curve.
  chara->TurnTowards(d, rate, dt, vrx::kPi);
  self->speed.Update(dt);
  const Vector3 turned = chara->GetFacing();
  const float factor = ForwardFactor(turned, scaled, 0.0f) * chara->GetSlopeSpeedFactor(turned);
  Slide(chara, turned, dt * self->speed.current * factor);
  self->currentSpeed = factor * self->speed.current;
}

// Released input in a moving state: a brake after a run, else the idle.
void StopMoving(Player* self, float dt, int32_t brake, int32_t idle) {
  // The brake needs more than 0.4 seconds of run time; shorter runs and a leader without control
  // go to the idle.
  if (self->runTime > kBrakeRunTime && self->IsControlEnabled()) {
    self->states.ChangeState(brake);
    // The callers do not move the leader without input, so the brake's first frame is run at once;
    // otherwise the leader would stand still for a frame between run and slide.
    self->states.Update(dt);
  } else {
    self->states.ChangeState(idle);
  }
}

}  // namespace

void Player::StateRun(Player* self, float dt) {
  if (self->chara == nullptr) return;
  if (self->states.GetFramesInState() == 0) {
    StopIdleLook(self);
    // The speed tween is left alone here, so a run entered from a dash eases down from the dash
    // speed when RunFrame sets its target.
    self->runTime = 0.0f;
    self->currentSpeed = 0.0f;
    self->inputMask = kAllInput;
  }
  if (self->HandleFieldInput(kInputMoving)) return;
  if (!self->hasMoveInput) {
    StopMoving(self, dt, kStateStopRun, kStateWait);
    return;
  }
  // The frame goes on after the request, so the leader still turns and moves in the frame that
  // switches to the dash.
  if (DashAllowed(self)) self->states.ChangeState(kStateDash);
  RunFrame(self, dt, kFieldRun, self->walkSpeed, self->RunSpeed(), false);
}

void Player::StateDash(Player* self, float dt) {
  if (self->chara == nullptr) return;
  Chara* chara = self->chara;
  if (self->states.GetFramesInState() == 0) {
    StopIdleLook(self);
    // From a standstill the speed takes 0.3 seconds to build up, from a run 0.2.
    const float leg = self->speed.current <= 0.0f ? 0.3f : 0.2f;
    self->speed.Start(self->DashSpeed(), leg, vrx::kEasingQuadraticIn);
    self->runTime = 0.0f;
    self->currentSpeed = 0.0f;
    self->lean = 0.0f;
    self->inputMask = kAllInput;
  }
  const float run = self->RunSpeed();
  const float dashSpeed = self->DashSpeed();
  if (self->hasMoveInput) {
    const Vector3 scaled = self->GetScaledMoveInput();
    const Vector3 fwd = chara->GetFacing();
    const float side = SideOf(fwd, Direction(scaled));
    const float factor = ForwardFactor(fwd, scaled, kDashMinFactor);
    self->speed.Update(dt);
    // Compares the speed applied in the previous frame, which is 0 on entry, so the dash opens
    // with the run animation until it outpaces a run.
    PlayBody(chara, self->currentSpeed > run ? "AniDash" : "AniRun", 0.3f);
    const float ratio = run / dashSpeed;
    // Maps dashScale 0 to 1 onto run speed to dash speed. With 6 and 12 the ratio is 0.5: a scale
    // of 0.5 gives 0.75, a speed of 9, and a scale of 0 leaves the run speed.
    const float acceleration = (1.0f - ratio) * self->dashScale + ratio;
    self->currentSpeed = factor * chara->GetSlopeSpeedFactor(fwd) * acceleration * self->speed.current;
    chara->TurnTowards(scaled, 0.25f, dt, vrx::kPi);
    if (!chara->IsUnarmedMember()) {
      chara->SetModelYaw(self->lean, 0.4f, dt);
      // The lean grows with speed, 25 degrees at full dash and half that at half speed, times how
      // far to the side the input points. The yaw above was set first, so it shows the previous
      // frame's lean.
      self->UpdateLean(dt, self->currentSpeed / dashSpeed * kMaxLean, side);
    }
    Slide(chara, chara->GetFacing(), dt * self->currentSpeed);
  }
  // Checked after the move, unlike in StateRun, so a frame whose input starts something else has
  // still carried the leader on.
  if (!self->HandleFieldInput(kInputMoving)) {
    if (self->hasMoveInput) {
      if (!DashAllowed(self)) self->states.ChangeState(kStateRun);
    } else {
      StopMoving(self, dt, kStateStopRun, kStateWait);
    }
  }
  self->runTime += dt;
}

void Player::StateStopRun(Player* self, float dt) {
  if (self->chara == nullptr) return;
  Chara* chara = self->chara;
  if (self->states.GetFramesInState() == 0) {
    StopIdleLook(self);
    StartBrake(self);
    PlayBody(chara, kAniStopRun, 0.2f);
  }
  // While the disarm still plays on the weapon thread, the leader is offered the unarmed
  // categories, even if IsArmed holds.
  const bool armed = self->IsArmed() && !chara->IsAniRunning(kWeapon, kAniBtlDisarm);
  const bool handled = self->HandleFieldInput(armed ? kInputArmedIdle : kInputIdle);
  if (!handled && !chara->IsAniRunning(kBody, kAniStopRun)) {
    self->states.ChangeState(self->mode == kModeArmed ? kStateBtlWait : kStateWait);
  }
  // Runs after a transition is requested too, so the slide has no gap in the state's last frame.
  SlideOn(self, dt);
}

void Player::StateBtlArmed(Player* self, float) {
  if (self->chara == nullptr) return;
  Chara* chara = self->chara;
  if (self->states.GetFramesInState() == 0) {
    if (chara->lookIK != nullptr) chara->lookIK->flags |= chara::LookIKController::kAutoDisabled;
    PlayBody(chara, kAniBtlArmed, 0.3f);
  }
  // Input can cut the draw animation short; otherwise the armed idle follows when it ends.
  if (!self->HandleFieldInput(kInputArmedIdle) && !chara->IsAniRunning(kBody, kAniBtlArmed)) {
    self->states.ChangeState(kStateBtlWait);
  }
}

void Player::StateBtlWait(Player* self, float dt) {
  if (self->chara == nullptr) return;
  Chara* chara = self->chara;
  if (self->states.GetFramesInState() == 0) {
    StartIdleLook(self);
    self->speed.Set(0.0f);
    self->idleTime = 0.0f;
    chara->PlayBtlWaitAni(0.4f, chara::AniFlag::kRestart);
    self->inputMask = kAllInput;
  }
  const battle::Manager* battles = battle::Manager::GetInstance();
  // A field battle stops the clock without resetting it.
  if (battles == nullptr || !battles->IsFieldBattleActive()) self->idleTime += dt;
  // The keep-armed flag wins over the input lock below. The clock runs on meanwhile, so once the
  // flag is cleared a leader idle for a second or more disarms at once.
  if (self->HandleFieldInput(kInputArmedIdle) || LocoFlag(kFlagLocoKeepArmed)) return;
  const bool locked = LocoFlag(kFlagLocoInputLocked);
  // Locked input disarms without the one-second wait, and by the short animation if the chara has
  // it.
  if (self->idleTime >= kDisarmIdleTime || locked) {
    self->mode = kModeField;
    const bool shortForm = locked && chara->HasAniFunction(kAniBtlDisarmShort);
    self->states.ChangeState(shortForm ? kStateDisarmShort : kStateDisarm);
  }
}

void Player::StateBtlWalk(Player* self, float dt) {
  if (self->chara == nullptr) return;
  Chara* chara = self->chara;
  if (self->states.GetFramesInState() == 0) {
    self->speed.Start(kArmedStrafeSpeed, 0.1f, vrx::kEasingQuadraticIn);
    self->inputMask = kAllInput;
  }
  if (self->HandleFieldInput(kInputMoving)) return;
  if (!self->hasMoveInput) {
    self->states.ChangeState(kStateBtlWait);
    return;
  }
  const battle::Manager* battles = battle::Manager::GetInstance();
  Chara* target = battles != nullptr ? battles->targetCursor.GetTarget() : nullptr;
  if (DashAllowed(self)) {
    // This and the run below only request a state; the rest of the frame still turns, moves and
    // animates the strafe.
    self->states.ChangeState(kStateBtlDash);
  } else if (target == nullptr || chara->GetSurfaceDistance(*target) > kStrafeMaxDistance) {
    self->states.ChangeState(kStateBtlRun);
  }

  const Vector3 scaled = self->GetScaledMoveInput();
  const Vector3 toTarget =
      target != nullptr ? Direction(Flat(target->GetTransform()->position - chara->GetTransform()->position))
                        : Vector3(0.0f, 0.0f, 0.0f);
  // Faces the target while the step below follows the input, which is what makes this a strafe.
  // The slope factor is therefore taken along the movement, not the facing.
  chara->TurnTowards(target != nullptr ? toTarget : scaled, 0.2f, dt, vrx::kPi);
  self->speed.Update(dt);
  Slide(chara, scaled, dt * self->speed.current * chara->GetSlopeSpeedFactor(scaled));

  bool runToward = false;
  const char* name = self->StrafeAnimation(target != nullptr ? toTarget : Vector3(0.0f, 0.0f, 0.0f), &runToward);
  if (runToward) self->states.ChangeState(kStateBtlRun);
  PlayBody(chara, name, 0.3f);
}

// Picks the animation from the input's direction relative to the target, in four sectors of 90
// degrees. runToward reports input above 0.8 that points at the target, or in whatever direction
// when there is no target.
const char* Player::StrafeAnimation(const Vector3& toTarget, bool* runToward) const {
  const bool runInput = vmath::Length(moveInput) > kBtlWalkRunInput;
  *runToward = false;
  if (vmath::LengthSqr(toTarget) <= 0.0f) {
    *runToward = runInput;
    return kAniBtlWalk;
  }
  const Vector3 d = Direction(GetScaledMoveInput());
  const float a = AngleBetweenUnits(d, toTarget);
  // The second vector is the target direction turned a quarter to the right. Input straight to the
  // right gives a = 90 and b = 0 degrees, so neither test on a matches and the right strafe is
  // chosen.
  const float b = AngleBetweenUnits(d, Vector3(-toTarget.z, 0.0f, toTarget.x));
  constexpr float k45 = 0.25f * vrx::kPi;
  constexpr float k135 = 0.75f * vrx::kPi;
  if (a < k45) {
    *runToward = runInput;
  } else if (a > k135) {
    return "AniBtlWalkBack";
  } else if (b < k45) {
    return "AniBtlWalkRight";
  } else if (b > k135) {
    return "AniBtlWalkLeft";
  }
  return kAniBtlWalk;
}

void Player::StateBtlRun(Player* self, float dt) {
  if (self->chara == nullptr) return;
  if (self->states.GetFramesInState() == 0) {
    self->runTime = 0.0f;
    // Cleared because RunFrame applies the lean without updating it; a dash's leftover would keep
    // the model turned.
    self->lean = 0.0f;
    self->inputMask = kAllInput;
  }
  if (self->HandleFieldInput(kInputMoving)) return;
  if (!self->hasMoveInput) {
    StopMoving(self, dt, kStateBtlStopRun, kStateBtlWait);
    return;
  }
  RunFrame(self, dt, kArmedRun, kArmedWalkSpeed, kArmedRunSpeed, true);
  if (DashAllowed(self)) self->states.ChangeState(kStateBtlDash);
}

void Player::StateBtlDash(Player* self, float dt) {
  if (self->chara == nullptr) return;
  Chara* chara = self->chara;
  if (self->states.GetFramesInState() == 0) {
    self->runTime = 0.0f;
    self->lean = 0.0f;
    self->inputMask = kAllInput;
    self->speed.Start(kArmedDashSpeed, kSpeedLeg, vrx::kEasingQuadraticIn);
    PlayBody(chara, kAniBtlDash, 0.2f);
  }
  if (self->hasMoveInput) {
    const Vector3 scaled = self->GetScaledMoveInput();
    const Vector3 fwd = chara->GetFacing();
    const float side = SideOf(fwd, Direction(scaled));
    // Unlike the unarmed dash, dashScale has no part here. The minimum of 0.4 applies to the
    // facing alone, and the slope factor can lower the speed further.
    const float factor = ForwardFactor(fwd, scaled, kDashMinFactor) * chara->GetSlopeSpeedFactor(fwd);
    self->speed.Update(dt);
    self->currentSpeed = factor * self->speed.current;
    PlayBody(chara, self->currentSpeed > kArmedRunSpeed ? kAniBtlDash : kAniBtlRun, 0.3f);
    // Updated before SetModelYaw, so the model shows this frame's lean.
    self->UpdateLean(dt, self->currentSpeed / kArmedDashSpeed * kMaxLean, side);
    self->runTime += dt;
    chara->TurnTowards(scaled, 0.25f, dt, vrx::kPi);
    chara->SetModelYaw(self->lean, 0.4f, dt);
    Slide(chara, chara->GetFacing(), dt * self->currentSpeed);
  }
  // The move is already done, so taken input skips just the state's own transitions.
  if (self->HandleFieldInput(kInputMoving)) return;
  if (!self->hasMoveInput) {
    StopMoving(self, dt, kStateBtlStopRun, kStateBtlWait);
  } else if (!DashAllowed(self)) {
    self->states.ChangeState(kStateBtlRun);
  }
}

void Player::StateBtlStopRun(Player* self, float dt) {
  if (self->chara == nullptr) return;
  Chara* chara = self->chara;
  if (self->states.GetFramesInState() == 0) {
    StopIdleLook(self);
    StartBrake(self);
    PlayBody(chara, kAniBtlStopRun, 0.3f);
  }
  // The animation decides when the brake ends, while the speed reaches 0 after kBrakeTime; if the
  // animation is longer, the leader stands for the rest of it.
  if (!self->HandleFieldInput(kInputArmedIdle) && !chara->IsAniRunning(kBody, kAniBtlStopRun)) {
    self->states.ChangeState(kStateBtlWait);
  }
  SlideOn(self, dt);
}

}  // namespace tenvo::fieldmap
