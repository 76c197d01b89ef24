/*
 * Steers the field camera around the party leader, once per frame. Update reads the input, moves
 * the look-at point after the leader, then turns userPitch and userYaw by automatic tracking,
 * lock-on, reset and input before WriteRotation eases them into the shared camera data. The base
 * controller's Update runs last and works on what was written there. First-person view and the
 * switched-off state leave Update early by their own paths. A placement request is a one-shot: it
 * makes the eased values jump to their goals for one frame and is then cleared. PushState and
 * PopState keep a stack of field values beside the base controller's own.
 */
#include "fieldmap/camera/fieldmap_camera_controller.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "battle/field/battle_field_battle.h"
#include "battle/manager/battle_manager.h"
#include "battle/manager/battle_target_cursor.h"
#include "camera/camera_field_link.h"
#include "chara/actor/chara_actor.h"
#include "chara/actor/chara_links.h"
#include "core/debug/debug_print.h"
#include "core/input/input.h"
#include "core/math/vrx_math.h"
#include "datatable/chara/datatable_battle.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "fieldmap/player/fieldmap_player.h"
#include "fieldmap/scene/fieldmap_scene.h"
#include "savedata/savedata_manager.h"
#include "scenario/scenario_flags.h"
#include "sound/sound_manager.h"

namespace tenvo::fieldmap {
namespace {

using vmath::Quat;
using vmath::Vector3;

constexpr char kMessageNoFieldState[] = "カメラ状態がスタックされていません";

// Starts out with no functions set. Each reader tests its pointer first, so without an installed
// link the actions read as 0 and the mouse counts as not blocked.
CameraInputLink gInputLink;

// The change a goal must exceed before an ease is started again. Without this test the same goal
// would restart its ease every frame.
constexpr float kEpsilon = 1.1920929e-7f;
constexpr float kDegree = vrx::kDegreesToRadians;

// Scenario flags the camera reads.
constexpr uint32_t kFlagCameraOff = 3;
constexpr uint32_t kFlagFastFollowA = 4;
constexpr uint32_t kFlagFastFollowB = 6;
constexpr uint32_t kFlagKeepDistance = 19;
constexpr uint32_t kFlagNoCameraInput = 27;
constexpr uint32_t kFlagHoldLookAt = 89;

// Actions: the reset is basic, the four camera keys extended.
constexpr int32_t kActionCameraReset = 7;
// The target lock, whose pad button the player may give to the camera reset as well.
constexpr int32_t kActionLockOnTarget = 8;
constexpr int32_t kActionCameraUp = 20;
constexpr int32_t kActionCameraDown = 21;
constexpr int32_t kActionCameraLeft = 22;
constexpr int32_t kActionCameraRight = 23;
constexpr uint8_t kInputPressed = 0x1;
constexpr uint8_t kInputHeld = 0x4;

constexpr float kFollowSpeedField = 7.0f;
constexpr float kFollowSpeedFast = 16.0f;
constexpr float kFollowSpeedChangeTime = 3.0f;
constexpr float kDistanceChangeTime = 1.0f;
constexpr int32_t kEasingCosine = 3;
constexpr float kEngagedMinimumDistance = 7.0f;
constexpr int32_t kFieldBattleEngaged = 2;
// Looking up from below this pitch pulls the camera in, reaching the leader at 30 degrees more.
constexpr float kPullInStart = -10.0f * kDegree;
constexpr float kPullInRange = 30.0f * kDegree;
// Until the field scene carries its own pitch limits: 40 degrees up and 60 down.
constexpr float kPitchMin = -40.0f * kDegree;
constexpr float kPitchMax = 60.0f * kDegree;
// Input: a vertical push from this on re-arms the automatic pitch delay.
constexpr float kVerticalDeadZone = 0.25f;
// Radians per unit of mouse motion, before the speed option. At the middle speed of 0.7, a motion
// of 100 turns the camera 0.154 rad, nearly 9 degrees.
constexpr float kMouseTurnScale = 0.0022f;
// Turns the leader's horizontal speed into a small blend weight: 6 units per second become 0.015.
constexpr float kMovingScale = 0.0025f;
// The elevation option value that switches the automatic pitch off altogether.
constexpr uint8_t kElevationOff = 10;
constexpr float kResetTime = 0.4f;
// Per 1/60 s: the distance eases to its goal, the user rotation to its record, the look height to
// its goal, the side shift's free fraction to its measure, the first-person eye to the head.
constexpr float kDistanceKeep = 0.9f;
constexpr float kRotationKeep = 0.8f;
constexpr float kLookHeightKeep = 0.9f;
constexpr float kSideFreeKeep = 0.95f;
constexpr float kEyeKeep = 0.8666667f;
constexpr float kSideSweepRadius = 0.4f;
constexpr uint32_t kSideSweepGroups = 0x48;
constexpr uint32_t kSideSweepStepsPerRadius = 2;
constexpr float kSideReturnTime = 2.0f;
constexpr float kLookCollisionFloor = 0.01f;
// The lock-on's turn limits.
constexpr float kLockFullAngle = 40.0f * kDegree;
constexpr float kLockFadeAngle = 10.0f * kDegree;
constexpr float kLockIdleAngle = 5.0f * kDegree;
constexpr float kLockPitchLow = -20.0f * kDegree;
constexpr float kLockPitchHigh = 30.0f * kDegree;
constexpr float kTargetHeightShare = 0.75f;

bool Flag(uint32_t flag) { return scenario::GetFlag(flag); }

const savedata::SystemSaveData* SystemData() {
  const savedata::Manager* save = savedata::Manager::GetInstance();
  return save != nullptr ? &save->GetSystemData() : nullptr;
}

// With the camera reset and the target lock on one pad button, the button is the target lock's
// while the cursor holds a target or the leader has one to lock on to.
bool ResetButtonLocksOn(const chara::Actor* leader) {
  // Missing save data or two different buttons give false, so the reset then keeps its button
  // without a target search.
  const savedata::SystemSaveData* options = SystemData();
  if (options == nullptr ||
      options->PadButtonOption(kActionCameraReset) != options->PadButtonOption(kActionLockOnTarget)) {
    return false;
  }
  const battle::Manager* battles = battle::Manager::GetInstance();
  if (battles == nullptr) return false;
  const battle::TargetCursor& cursor = battles->targetCursor;
  if (cursor.GetTarget() != nullptr) return true;
  return battles->FindLockOnTarget(leader, cursor.targetFlags, cursor.areaFlags, FLT_MAX, true) != nullptr;
}

bool TurnBattle() {
  const battle::Manager* battles = battle::Manager::GetInstance();
  return battles != nullptr && battles->turnBattleActive != 0;
}

bool FieldBattleEngaged() {
  const battle::Manager* battles = battle::Manager::GetInstance();
  return battles != nullptr && battles->fieldBattle != nullptr &&
         battles->fieldBattle->stateMachine.GetCurrentState() == kFieldBattleEngaged;
}

// Update divides by this, so a missing callback and a factor of zero or less both become 1. At
// factor 2, a step of 1/30 s gives the camera 1/60 s.
float GameSpeedFactor() {
  const chara::GameLink& game = chara::GetGameLink();
  const float factor = game.gameSpeedFactor != nullptr ? game.gameSpeedFactor() : 1.0f;
  return factor > 0.0f ? factor : 1.0f;
}

// Both keys held cancel out to 0. The result is added to the stick, so a key and a full stick
// together can pass 1.
float KeyAxis(int32_t negative, int32_t positive) {
  float value = 0.0f;
  if ((ReadExtActionInput(negative) & kInputHeld) != 0) value -= 1.0f;
  if ((ReadExtActionInput(positive) & kInputHeld) != 0) value += 1.0f;
  return value;
}

// Two straight pieces that meet at option 14: 0 gives 0.15, 7 gives 0.425, 14 gives 0.7 and 20
// gives 1.5.
float MouseSpeed(uint8_t option) {
  const float u = static_cast<float>(option);
  return u > 13.0f ? (u - 14.0f) / 6.0f * 0.8f + 0.7f : u / 14.0f * 0.55f + 0.15f;
}

// The leader's facing as a turn about y alone. Taking it from the rotated forward vector drops any
// lean, so a tilted leader doesn't tilt the camera.
Quat Heading(const chara::Actor* leader) {
  const Vector3 forward = vmath::Rotate(const_cast<chara::Actor*>(leader)->GetTransform()->rotation,
                                        Vector3(0.0f, 0.0f, 1.0f));
  return Quat::RotationY(std::atan2(forward.x, forward.z));
}

// Weight 0 gives the first rotation and 1 the second. The result is normalized because it is fed
// back in frame after frame, where rounding errors would add up.
Quat Blend(const Quat& from, const Quat& to, float weight) { return vmath::Normalize(vmath::Slerp(weight, from, to)); }

// Keeps a rotation about x between two angles, comparing the quaternions' x parts.
Quat ClampPitch(const Quat& pitch, float low, float high) {
  // The x part is the sine of half the angle, so it rises with the angle: -40 degrees is -0.342
  // and 60 degrees is 0.5. This holds for a pure turn about x whose w part is positive.
  const Quat lowest = Quat::RotationX(low);
  const Quat highest = Quat::RotationX(high);
  if (pitch.x < lowest.x) return lowest;
  if (pitch.x > highest.x) return highest;
  return pitch;
}

Vector3 Horizontal(const Vector3& v) { return Vector3(v.x, 0.0f, v.z); }

// A point of an actor to look at: its position raised by a share of its height.
Vector3 TargetPoint(chara::Actor* actor) {
  // An actor without status parameters counts as having no height, so its own position is used.
  // With height 2 and scale 1 the point lies 1.5 above it.
  const vrx::Transform* transform = actor->GetTransform();
  const float height = actor->statusParam != nullptr ? actor->statusParam->height : 0.0f;
  return transform->position + Vector3(0.0f, kTargetHeightShare * height * transform->scale.y, 0.0f);
}

// A null actor gives 0 because a lock may hold a bare point instead of an actor. A radius that
// isn't positive falls back to the map radius.
float ActorRadius(chara::Actor* actor) {
  if (actor == nullptr || actor->statusParam == nullptr) return 0.0f;
  const float radius = actor->statusParam->radius > 0.0f ? actor->statusParam->radius : actor->statusParam->mapRadius;
  return radius * actor->GetTransform()->scale.x;
}

// The camera's input of one frame, with the reverse options applied.
struct CameraInput {
  // Stick and keys together, as a rate: TurnByInput multiplies them by the frame time.
  float vertical = 0.0f;
  float horizontal = 0.0f;
  // The motion of the whole frame, so it is applied without the frame time. Scaling it again would
  // make the mouse depend on the frame rate.
  Vector3 mouse{0.0f, 0.0f, 0.0f};
  bool mouseMoved = false;
};

CameraInput ReadInput() {
  CameraInput in;
  const bool noInput = Flag(kFlagNoCameraInput);
  const vrx::Input* input = vrx::Input::GetInstance();
  if (input != nullptr && !noInput) {
    const vrx::InputVector& stick = input->GetRightStick();
    in.vertical = stick.y;
    in.horizontal = stick.x;
  }
  // The action keys are added outside the no-input test above, which covers the stick; the mouse
  // is tested for the same flag further down.
  in.vertical += KeyAxis(kActionCameraUp, kActionCameraDown);
  in.horizontal += KeyAxis(kActionCameraLeft, kActionCameraRight);
  // Without a pad the mouse counts even if another device was recorded last; with a pad it must
  // belong to the device used last.
  const bool mouseInUse = input != nullptr && input->mouse != nullptr &&
                          (input->lastInputDevice == vrx::kLastInputKeyboardMouse || !input->HasPad());
  const bool blocked = gInputLink.mouseBlocked != nullptr && gInputLink.mouseBlocked();
  if (!noInput && mouseInUse && !blocked) {
    // The input system keeps no per-axis scale yet, so the motion counts as it is.
    const vrx::InputVector motion = input->GetMouseMotion();
    in.mouse = Vector3(motion.x, motion.y, 0.0f);
  }
  const savedata::SystemSaveData* options = SystemData();
  // TurnByInput negates both axes. Negating the vertical here first makes a positive push raise
  // the pitch, which looks down, unless the option reverses it. Missing options behave like
  // options without reversal.
  if (options == nullptr || !options->ReversesPitch()) {
    in.vertical = -in.vertical;
    in.mouse.y = -in.mouse.y;
  }
  if (options != nullptr && options->ReversesYaw()) {
    in.horizontal = -in.horizontal;
    in.mouse.x = -in.mouse.x;
  }
  in.mouseMoved = in.mouse.x != 0.0f || in.mouse.y != 0.0f;
  return in;
}

// Turns the camera's own rotation by one frame of input.
void TurnByInput(Quat& pitch, Quat& yaw, const CameraInput& in, float dtf, bool turnPitch) {
  // One axis per call, because Update has to clamp the pitch and run the lock-on and reset between
  // the two.
  if (turnPitch) {
    pitch = vmath::Normalize(pitch * Quat::RotationX(-in.vertical * dtf * GetPadPitchSpeed()) *
                             Quat::RotationX(-in.mouse.y * GetMousePitchSpeed() * kMouseTurnScale));
    return;
  }
  yaw = vmath::Normalize(yaw * Quat::RotationY(-in.horizontal * dtf * GetPadYawSpeed()) *
                         Quat::RotationY(-in.mouse.x * GetMouseYawSpeed() * kMouseTurnScale));
}

}  // namespace

// Copies the link, so the caller's struct need not outlive the call, though the functions it
// points to must. Null puts back the empty link.
void InstallCameraInputLink(const CameraInputLink* link) {
  gInputLink = link != nullptr ? *link : CameraInputLink{};
}

uint8_t ReadActionInput(int32_t action) { return gInputLink.actionInput != nullptr ? gInputLink.actionInput(action) : 0; }

uint8_t ReadExtActionInput(int32_t action) {
  return gInputLink.extActionInput != nullptr ? gInputLink.extActionInput(action) : 0;
}

uint8_t ReadExtActionKeys(int32_t action) {
  return gInputLink.extActionKeys != nullptr ? gInputLink.extActionKeys(action) : 0;
}

// Radians per second in two pieces meeting at option 3: 0 gives 25 degrees, 3 gives 45 and 10
// gives 90. Without save data it is the 45.
float GetPadPitchSpeed() {
  const savedata::SystemSaveData* options = SystemData();
  const float u = options != nullptr ? options->PadPitchSpeed() : 3.0f;
  return u > 2.0f ? (u - 3.0f) / 7.0f * 0.7853982f + 0.7853982f : u / 3.0f * 0.34906587f + 0.43633232f;
}

// The same scheme with the join at option 5: 0 gives 120 degrees per second, 5 gives 160 and 10
// gives 200.
float GetPadYawSpeed() {
  const savedata::SystemSaveData* options = SystemData();
  const float u = options != nullptr ? options->PadYawSpeed() : 5.0f;
  return u > 4.0f ? (u - 5.0f) / 5.0f * 0.6981318f + 2.7925267f : u / 5.0f * 0.69813156f + 2.0943952f;
}

float GetMousePitchSpeed() {
  const savedata::SystemSaveData* options = SystemData();
  return MouseSpeed(options != nullptr ? options->MousePitchSpeed() : 14);
}

float GetMouseYawSpeed() {
  const savedata::SystemSaveData* options = SystemData();
  return MouseSpeed(options != nullptr ? options->MouseYawSpeed() : 14);
}

// The distance comes from the default, then the scene's settings, then a positive value of the
// place found, each replacing the one before. The player's option is added last: 0 takes away 1, 3
// changes nothing and 10 adds 2.
float GetCameraCharaDistance() {
  float distance = CameraController::kDefaultDistance;
  const Manager* field = Manager::GetInstance();
  const Scene* scene = field != nullptr ? field->GetScene() : nullptr;
  if (scene != nullptr) {
    distance = scene->currentSettings.charaDistance;
    // The active scene may be of another type or null. The cast then yields null and the field
    // scene's own place is used.
    const auto* active = dynamic_cast<const Scene*>(scene->GetActiveScene());
    const Scene* placeScene = active != nullptr ? active : scene;
    if (placeScene->placeFound && placeScene->place.value > 0.0f) distance = placeScene->place.value;
  }
  const savedata::SystemSaveData* options = SystemData();
  const float c = options != nullptr ? options->CameraDistance() : 3.0f;
  return distance + (c > 2.0f ? (c - 3.0f) / 7.0f * 2.0f : c / 3.0f - 1.0f);
}

CameraController::CameraController() {
  charaDistance.Set(kDefaultDistance);
  lookOffset.Set(Vector3(0.0f, kDefaultLookHeight, 0.0f));
  followSpeed.Set(kDefaultFollowSpeed);
  maxTurnRate.Set(2.0f * vrx::kPi);
}

// Update divides this by 60 to get the share of the gap to the look-at point closed per 1/60 s:
// about 12 percent at 7 and 27 percent at 16.
float CameraController::DefaultFollowSpeed() {
  return TurnBattle() || Flag(kFlagFastFollowA) || Flag(kFlagFastFollowB) ? kFollowSpeedFast : kFollowSpeedField;
}

// May be null either because no player is set or because the player has no character, so callers
// test the result.
chara::Actor* CameraController::Leader() const { return player != nullptr ? player->chara : nullptr; }

void CameraController::SetAtOnce(float distance, const Vector3& offset, float pitch) {
  charaDistance.Start(distance, 0.0f, vrx::kKeepEasing);
  lookOffset.Start(offset, 0.0f, vrx::kKeepEasing);
  restPitch.Start(pitch, 0.0f, vrx::kKeepEasing);
}

void CameraController::Reset() {
  camera::Controller::Reset();
  // Must come before the lock is dropped below. The blend is advanced only in UpdateLockOn, so
  // this ramp from 0 to 1 waits there for the next lock.
  if (lockTarget != nullptr) {
    lockBlend.Set(0.0f);
    lockBlend.Start(1.0f, 0.25f, vrx::kKeepEasing);
  }
  lockTarget = nullptr;
  lockPoint = nullptr;
  lockPitch = 0.0f;
  followSpeed.Set(DefaultFollowSpeed());
  maxTurnRate.Set(2.0f * vrx::kPi);
  controlFlags &= ~kFirstPerson;
  resetBlend.Set(0.0f);
  // Drops a side shift still easing back, so the next look position starts from the present
  // offset.
  sideOffset.Set(lookOffset.current);
  if (data == nullptr) return;
  // The assignment below replaces the whole struct, so the two settings that must outlive a reset
  // are saved first and put back.
  const int32_t mode = data->mode;
  const bool collision = data->collision;
  *data = camera::CameraData();
  data->eye.Set(Vector3(0.0f, 0.0f, 1.0f));
  data->distance.Set(1.0f);
  data->mode = mode;
  data->collision = collision;
}

// Advances charaDistance toward its goal and returns it, shortened when the camera looks up. The
// shortening applies to the result alone, so the full distance is back once the pitch drops.
float CameraController::CalcDistance(float dtf) {
  // In a turn battle the goal is left as it stands, so a distance set for the battle isn't
  // overwritten by the map's.
  if (!TurnBattle()) {
    float goal = GetCameraCharaDistance();
    if (FieldBattleEngaged()) goal = std::max(goal, kEngagedMinimumDistance);
    if (std::fabs(goal - charaDistance.target) > kEpsilon) charaDistance.Start(goal, kDistanceChangeTime, kEasingCosine);
  }
  charaDistance.Update(dtf);
  if (placement != kPlaceNone) charaDistance.Set(charaDistance.target);
  const float distance = charaDistance.current;
  if (data == nullptr) return distance;
  const Vector3 forward = vmath::Rotate(data->pitch.current, Vector3(0.0f, 0.0f, 1.0f));
  // The clamp keeps rounding in the rotated vector from handing asin a value beyond 1, which would
  // give NaN.
  const float pitch = std::asin(std::clamp(-forward.y, -1.0f, 1.0f));
  if (pitch > kPullInStart) return distance;
  // c runs from 0 at -10 degrees to 1 at -40, and c * (2 - c) flattens the end of the curve. With
  // distance 4 at -25 degrees, c is 0.5, the weight 0.75 and the result 1.75; at -40 it is 1.
  const float c = (std::fabs(pitch) + kPullInStart) / kPullInRange;
  return distance + (1.0f - distance) * c * (2.0f - c);
}

// Finds the point to look at: above the leader, moved sideways by the shoulder offset as far as
// the surroundings allow. It also advances lookHeight, sideOffset and sideFreeFraction. A dt of 0
// keeps the current height unless a placement is pending, which is how PopState and ClearStates
// use it.
Vector3 CameraController::CalcLookPos(float dt) {
  chara::Actor* leader = Leader();
  if (data == nullptr) return lookPos;
  if (leader == nullptr) return data->lookAt.current;
  const Vector3 base = leader->GetTransform()->position;
  // A camera pushed in by collision looks from the leader's eyes rather than over them.
  camera::CameraData probe = *data;
  // The test changes the look-at of the copy, so the live camera data stays as it was.
  probe.lookAt.Set(base + Vector3(0.0f, lookOffset.current.y, 0.0f));
  const float free = CalcCollisionDistance(probe, nullptr, kLookCollisionFloor);
  // l goes from -1 with no free room to 0 with all of it, and the cube holds the height near the
  // look offset until the room is nearly gone. With eyes at 1.5, offset 1.7 and half the distance
  // free, the factor is 0.875 and the height 1.675.
  const float l = charaDistance.current > 0.0f ? std::min(free / charaDistance.current, 1.0f) - 1.0f : 0.0f;
  const float eyeHeight = leader->headHeight;
  const float wanted = eyeHeight + (lookOffset.current.y - eyeHeight) * (l * l * l + 1.0f);
  // Raising the share to 60 * dt makes the easing independent of the frame rate: 0.9 is kept after
  // 1/60 s, 0.81 after 1/30 s. The other pow calls with 60 * dt work the same way.
  const float keep = placement != kPlaceNone ? 0.0f : std::pow(kLookHeightKeep, 60.0f * dt);
  lookHeight = wanted + (lookHeight - wanted) * keep;
  Vector3 point = base + Vector3(0.0f, lookHeight, 0.0f) + eventOffset;

  // No field attack frames a homing target yet: an ended framing eases back to the look offset.
  if (TurnBattle()) controlFlags &= ~kHomingFraming;
  if ((controlFlags & kHomingFraming) != 0) {
    if (vmath::LengthSqr(sideOffset.target - lookOffset.current) > kEpsilon) {
      sideOffset.Start(lookOffset.current, kSideReturnTime, kEasingCosine);
    }
    controlFlags &= ~kHomingFraming;
  } else if (sideOffset.IsFinished()) {
    // With no return ease running the shift simply tracks the look offset; a running one is left
    // to finish.
    sideOffset.Set(lookOffset.current);
  }
  sideOffset.Update(dt);

  // Just the x part is turned and shifted here, since the height is already in lookHeight.
  const Vector3 shift = vmath::Rotate(userYaw, Vector3(sideOffset.current.x, 0.0f, 0.0f));
  const float shiftLength = vmath::Length(shift);
  if (shiftLength > 0.0f) {
    bool hit = false;
    // The sweep goes as far as last frame's free fraction, and the point uses what it reached, so
    // an obstacle takes effect at once. With the way clear the shift grows back slowly: a fraction
    // of 0.5 becomes 0.525 after 1/60 s.
    const Vector3 reached = camera::SweepFieldSphere(point, point + shift * sideFreeFraction, kSideSweepRadius, &hit,
                                                     kSideSweepGroups, kSideSweepStepsPerRadius);
    const float measured = hit ? vmath::Length(reached - point) / shiftLength : 1.0f;
    const float keepFree = placement != kPlaceNone ? 0.0f : std::pow(kSideFreeKeep, 60.0f * dt);
    sideFreeFraction = measured + (sideFreeFraction - measured) * keepFree;
    point = reached;
  } else {
    // Without a shift there is no path to sweep, so the sphere is pushed out of the field geometry
    // where it stands.
    point = camera::PushFieldSphereOut(point, kSideSweepRadius, kSideSweepGroups);
  }
  return point;
}

// Turns pitch and yaw in place toward the locked actor or, without one, the locked point; snap
// jumps there instead of easing. lookPoint is a copy because it is moved below. With no lock it
// returns at once, as in a turn battle that has no target yet.
void CameraController::UpdateLockOn(Quat& pitch, Quat& yaw, Vector3 lookPoint, float sideShift, float dt, bool snap) {
  if (lockTarget == nullptr && lockPoint == nullptr) return;
  maxTurnRate.Update(dt);
  const Vector3 target = lockTarget != nullptr ? TargetPoint(lockTarget) : *lockPoint;
  const bool turnBattle = TurnBattle();
  const Vector3 forward = vmath::Rotate(yaw, Vector3(0.0f, 0.0f, 1.0f));
  if (lockTarget != nullptr && lockTarget->kind == chara::kCharaKindMonster && !turnBattle) {
    lockBlend.Update(dt);
    if (snap) lockBlend.Set(lockBlend.target);
    const float c = vmath::Length(target - lookPoint);
    // Fades the turn with nearness, since a close target swings quickly around the view: none
    // within 1 unit, half at 2.5, full from 4.
    const float e = std::min(1.0f, (c - 1.0f) / 3.0f);
    if (e <= 0.0f) return;
    const Vector3 toTarget = vmath::Normalize(target - lookPoint);
    const float angle = std::acos(std::clamp(vmath::Dot(forward, toTarget), -1.0f, 1.0f));
    // With lockBlend at 1 the camera rests while the target is within 30 degrees, turns at half
    // strength at 35 and fully from 40. At lockBlend 0 the resting zone is gone, so a fresh lock
    // pulls the target toward the middle from any angle.
    const float m = std::max(0.0f, kLockFullAngle - angle) / kLockFadeAngle;
    const float r = (1.0f - std::min(m, 1.0f) * lockBlend.current) * 0.2f * e;
    const Quat wanted = Quat::RotationY(std::atan2(toTarget.x, toTarget.z));
    yaw = snap ? wanted : Blend(yaw, wanted, 1.0f - std::pow(1.0f - r, 60.0f * dt));
    return;
  }
  lockBlend.Update(dt);
  if (snap) lockBlend.Set(lockBlend.target);
  chara::Actor* leader = Leader();
  float sideAngle = 0.0f;
  const Vector3 leaderPosition = leader != nullptr ? leader->GetTransform()->position : lookPoint;
  const float horizontalDistance = vmath::Length(Horizontal(target - leaderPosition));
  if (leader != nullptr && std::fabs(sideShift) > 0.0f && horizontalDistance > 0.0f) {
    const float b = std::fabs(sideShift);
    // l is the gap between the two bodies over 8 units, and the angle is 45 * (1 - l)^2 degrees,
    // capped at 20. A gap of 4 gives 11.25 degrees, 8 or more gives none. The turn battle branch
    // below is what uses it.
    const float l = std::clamp(
        (horizontalDistance - ActorRadius(lockTarget) - ActorRadius(leader)) * 0.125f, 0.0f, 1.0f);
    sideAngle = std::clamp(45.0f - (2.0f - l) * l * 45.0f, 0.0f, 20.0f) * kDegree;
    // Moves the look point away from a near target: by the full shift when the target is no
    // farther than the shift is long, fading to nothing at twice that.
    const Vector3 away = Horizontal(leaderPosition - target) / horizontalDistance;
    lookPoint += away * (b * std::clamp(1.0f - (horizontalDistance - b) / b, 0.0f, 1.0f));
  }
  Vector3 toTarget = target - lookPoint;
  if (lockPoint != nullptr) {
    // Measures the slope from at least 0.2 of the distance above the leader's position, so a far
    // point tilts the view less. At 10 units that is 2 units up.
    toTarget.y = target.y - std::max(lookPoint.y, leaderPosition.y + 0.2f * horizontalDistance);
    const float length = vmath::Length(toTarget);
    float angle = lockPitch;
    // A lockPitch of 0 means to work the angle out from the slope, held between -20 and 30
    // degrees. Any other value is taken as the angle itself.
    if (angle == 0.0f && length > 0.0f) {
      angle = std::max(kLockPitchLow, std::min(kLockPitchHigh, std::asin(std::clamp(-toTarget.y / length, -1.0f, 1.0f))));
    }
    const Quat wanted = Quat::RotationX(angle);
    pitch = snap ? wanted : Blend(pitch, wanted, std::min(1.0f, 0.05f * 30.0f * dt));
  }
  const Vector3 flat = Horizontal(toTarget);
  // A target straight above or below gives no direction to turn to, and normalizing a zero vector
  // must be avoided.
  if (vmath::Length(flat) <= 0.0f) return;
  const Vector3 direction = vmath::Normalize(flat);
  const float angle = std::acos(std::clamp(vmath::Dot(forward, direction), -1.0f, 1.0f));
  if (turnBattle) {
    const Quat wanted = Quat::RotationY(std::atan2(direction.x, direction.z) + sideAngle);
    if (snap) {
      yaw = wanted;
      return;
    }
    float r = (1.0f - std::min(std::max(0.0f, kLockFullAngle - angle) / kLockFadeAngle, 1.0f)) * 0.05f *
              lockBlend.current;
    // Caps the step per 1/60 s. At a full turn per second that is 6 degrees: a target 180 degrees
    // away would get 0.05 * 180 = 9, so r drops to 6 / 180.
    if (r * angle > maxTurnRate.current / 60.0f && angle > 0.0f) r = maxTurnRate.current / 60.0f / angle;
    yaw = Blend(yaw, wanted, 1.0f - std::pow(1.0f - r, 60.0f * dt));
    return;
  }
  // Outside a turn battle a target within 5 degrees of the view leaves the yaw alone, also when
  // snapping.
  if (angle <= kLockIdleAngle) return;
  const Quat wanted = Quat::RotationY(std::atan2(direction.x, direction.z));
  yaw = snap ? wanted : Blend(yaw, wanted, std::min(1.0f, 0.2f * 30.0f * dt));
}

// Replaces the orbit steps of Update, which has already checked data. The eye glides to the
// leader's head and the look-at point is placed one unit ahead of it.
void CameraController::UpdateFirstPerson(float dtf) {
  const CameraInput in = ReadInput();
  // Mouse motion makes the kept share 0, so the view follows the hand without lag; stick and keys
  // are smoothed.
  const float smoothing = in.mouseMoved ? 0.0f : kRotationKeep;
  userPitch = ClampPitch(userPitch, kPitchMin, kPitchMax);
  TurnByInput(userPitch, userYaw, in, dtf, true);
  TurnByInput(userPitch, userYaw, in, dtf, false);
  const float keep = std::pow(smoothing, 60.0f * dtf);
  data->pitch.Set(Blend(userPitch, data->pitch.current, keep));
  data->yaw.Set(Blend(userYaw, data->yaw.current, keep));
  if (chara::Actor* leader = Leader()) {
    const Vector3 head = leader->GetTransform()->position + Vector3(0.0f, leader->headHeight, 0.0f);
    data->eye.Set(head + (data->eye.current - head) * std::pow(kEyeKeep, 60.0f * dtf));
  }
  const Vector3 eye = data->eye.current;
  data->lookAt.Set(eye + vmath::Rotate(data->yaw.current * data->pitch.current, Vector3(0.0f, 0.0f, 1.0f)));
  data->up.Set(Vector3(0.0f, 1.0f, 0.0f));
  data->mode = camera::CameraData::kModeFree;
  const float reach = vmath::Length(data->lookAt.current - eye);
  // Keeps the orbit distances equal to the short reach, so leaving first person moves the camera
  // back out from here.
  charaDistance.Set(reach);
  data->distance.Set(reach);
  collisionDistance = reach;
  collisionActive = false;
  // Moving ends the mode, but this frame is still finished in first person; the next Update takes
  // the orbit path.
  if (player != nullptr && player->hasMoveInput) controlFlags &= ~kFirstPerson;
  camera::Controller::Update(dtf);
}

// The blend is the weight of the old rotation, falling from 1 to 0. The heading is stored at the
// press, so a leader who turns meanwhile doesn't shift the goal.
void CameraController::StartReset(const Quat& heading) {
  sound::PlaySE(kResetSound);
  resetBlend.Set(1.0f);
  resetBlend.Start(0.0f, kResetTime, kEasingCosine);
  resetYaw = heading;
}

void CameraController::Update(float dt) {
  if (data == nullptr) return;
  // A loading-thread job that rewrites the field scene also places the party (the leader's chara)
  // and starts the follow speed: the camera stands still until the job has ended rather than read
  // them while they change. Nothing is drawn from the field while such a job runs.
  if (const Manager* field = Manager::GetInstance(); field != nullptr && field->IsSceneChanging()) return;
  // Undoes the game speed, so turning and easing keep their pace when the game runs faster or
  // slower.
  const float dtf = dt / GameSpeedFactor();
  targetHoldTime = std::max(0.0f, targetHoldTime - dt);
  chara::Actor* leader = Leader();
  if (leader == nullptr || Flag(kFlagCameraOff) || (controlFlags & kInactive) != 0) {
    if (Flag(kFlagKeepDistance)) data->distance.Set(CalcDistance(dtf));
    resetBlend.Set(0.0f);
    // A placement is honoured even while the camera is off or has no leader, and is cleared below
    // so it can't act again later.
    if (placement != kPlaceNone) {
      data->yaw.Set(userYaw);
      data->pitch.Set(userPitch);
      charaDistance.Set(charaDistance.target);
      data->distance = charaDistance;
      lookOffset.Set(lookOffset.target);
      lookPos = CalcLookPos(0.0f);
      data->lookAt.Set(lookPos);
      pitchOffset = 0.0f;
    }
    if ((controlFlags & kFitting) != 0) UpdateFitTargets(dt);
    placement = kPlaceNone;
    camera::Controller::Update(dt);
    return;
  }
  if ((controlFlags & kFirstPerson) != 0) {
    UpdateFirstPerson(dtf);
    return;
  }
  const bool turnBattle = TurnBattle();
  // The share of the look-at gap left after this frame: at speed 7 it is 0.883 for 1/60 s and
  // about 0.78 for 1/30 s. A speed of 60 or more leaves none.
  const float follow = std::pow(1.0f - std::min(followSpeed.current / 60.0f, 1.0f), 60.0f * dtf);
  // The mouse-targeting option is not kept yet: a turn battle always holds its lock.
  const bool locked = turnBattle || lockTarget != nullptr || lockPoint != nullptr;

  // Waits for a running ease to end, so a speed change started elsewhere isn't cut short.
  if (followSpeed.IsFinished()) {
    const float goal = DefaultFollowSpeed();
    if (std::fabs(followSpeed.target - goal) > kEpsilon) followSpeed.Start(goal, kFollowSpeedChangeTime, kEasingCosine);
  }
  followSpeed.Update(dtf);
  restPitch.Update(dtf);
  lookOffset.Update(dtf);

  const Quat heading = Heading(leader);
  lookPos = CalcLookPos(dtf);

  float moving = 0.0f;
  // While the look-at is held, moving stays 0 as well, which also stops the automatic pitch and
  // yaw below.
  if ((controlFlags & kLookAtFrozen) == 0 && !Flag(kFlagHoldLookAt)) {
    if (placement != kPlaceNone) {
      data->lookAt.Set(lookPos);
      if (placement != kPlaceKeepRotation) {
        userPitch = Quat::Identity();
        userYaw = Quat::Identity();
      }
    } else {
      data->lookAt.Set(lookPos + (data->lookAt.current - lookPos) * follow);
    }
    // player can't be null here because a leader was found through it. The test on dt avoids a
    // division by zero.
    if (dt > 0.0f) moving = vmath::Length(Horizontal(player->moveDelta)) / dt * kMovingScale;
  }

  const CameraInput in = ReadInput();
  const Vector3 toLook = data->lookAt.current - data->eye.current;
  const Vector3 forward = vmath::Length(toLook) > 0.0f ? vmath::Normalize(toLook) : Vector3(0.0f);

  const savedata::SystemSaveData* options = SystemData();
  const uint8_t elevation = options != nullptr ? options->CameraElevation() : 5;
  const float e = static_cast<float>(elevation);
  float strength = 0.0f;
  if (std::fabs(in.vertical) < kVerticalDeadZone && elevation != kElevationOff) {
    if (autoPitchDelay <= 0.0f) {
      // Lower elevation options pull toward the rest pitch harder: 0 gives 0.2, 2 gives 0.144 and
      // 5 or more 0.06.
      strength = elevation < 5 ? 0.2f - e / 5.0f * 0.14f : 0.06f;
    } else if (moving > 0.0f) {
      // The delay runs down only while the leader moves, so standing still doesn't bring the
      // automatic pitch closer.
      autoPitchDelay -= dtf;
    }
  } else {
    // Seconds of movement to wait after a vertical push: option 0 waits 0.1, 2 waits 0.86, 5 waits
    // 2 and 7 waits 3.2.
    autoPitchDelay = elevation < 5 ? e / 5.0f * 1.9f + 0.1f : (e - 5.0f) / 5.0f * 3.0f + 2.0f;
  }

  if (!turnBattle && placement == kPlaceNone && !locked) {
    if ((controlFlags & kNoAutoPitch) == 0 && strength > 0.0f) {
      userPitch = Blend(userPitch, Quat::RotationX(restPitch.current), std::min(1.0f, strength * moving * dtf * 30.0f));
    }
    const vrx::Input* input = vrx::Input::GetInstance();
    const bool leftIdle = input == nullptr || (input->GetLeftStick().x == 0.0f && input->GetLeftStick().y == 0.0f);
    // With this option set and the left stick at rest, the yaw doesn't follow the leader.
    const bool keyboardHolds = leftIdle && options != nullptr && options->TracksWithKeyboard();
    if ((controlFlags & kNoAutoYaw) == 0 && !keyboardHolds) {
      const Vector3 leaderForward = vmath::Rotate(leader->GetTransform()->rotation, Vector3(0.0f, 0.0f, 1.0f));
      const float d = vmath::Dot(leaderForward, forward);
      // The pull is strongest when the leader runs across the view and vanishes when running
      // straight away from or toward the camera, so running at the camera doesn't swing it around.
      const float w = (1.0f - std::fabs(d)) * moving;
      userYaw = Blend(userYaw, heading, std::min(1.0f, w * dtf * 30.0f));
    }
  }
  if (placement == kPlaceBehind) {
    userPitch = Quat::RotationX(restPitch.target);
    userYaw = heading;
  }

  const bool userTurns = (controlFlags & kNoUserRotation) == 0;
  // Pitch input goes in before the lock-on, reset and clamp, so the limits cover it. Yaw input
  // follows after them and adds to whatever turn they made.
  if (userTurns) TurnByInput(userPitch, userYaw, in, dtf, true);
  // Read before the update below; otherwise the frame in which the blend reaches 0 would look
  // finished and its last step would be skipped.
  const bool resetRunning = !resetBlend.IsFinished();
  resetBlend.Update(dtf);

  if (locked) {
    UpdateLockOn(userPitch, userYaw, lookPos, lookOffset.current.x, dtf, false);
  } else if (!turnBattle && userTurns && (controlFlags & kNoCameraReset) == 0) {
    // A reset begun here comes after the blend's update, so this frame still uses weight 1 and the
    // rotation starts without a jump.
    if ((ReadActionInput(kActionCameraReset) & kInputPressed) != 0 && !ResetButtonLocksOn(leader)) {
      StartReset(heading);
    }
    if (resetRunning || !resetBlend.IsFinished()) {
      // The frame the reset ends lands it exactly.
      const float k = std::pow(resetBlend.current, 60.0f * dtf);
      userPitch = Blend(Quat::RotationX(restPitch.current), userPitch, k);
      userYaw = Blend(resetYaw, userYaw, k);
    }
  }

  // WriteRotation adds pitchOffset afterwards, so the limits are moved by it to keep the sum
  // between -40 and 60 degrees. An offset of 10 allows -50 to 50 here.
  userPitch = ClampPitch(userPitch, kPitchMin - pitchOffset, kPitchMax - pitchOffset);
  if (userTurns) TurnByInput(userPitch, userYaw, in, dtf, false);
  WriteRotation(dtf, in.mouseMoved);

  if ((controlFlags & kFitting) != 0) UpdateFitTargets(dt);
  placement = kPlaceNone;
  camera::Controller::Update(dt);
}

// Hands the user rotation and the distance to the camera data, jumping for a placement and easing
// otherwise. Update must clear placement after this call, not before.
void CameraController::WriteRotation(float dtf, bool mouseMoved) {
  if (placement != kPlaceNone) {
    data->yaw.Set(userYaw);
    data->pitch.Set(userPitch);
    charaDistance.Set(charaDistance.target);
    lookOffset.Set(lookOffset.target);
    pitchOffset = 0.0f;
  } else {
    const float keep = std::pow(mouseMoved ? 0.0f : kRotationKeep, 60.0f * dtf);
    // A script's turn wins while it runs.
    if (!data->pitch.IsFinished()) {
      // Copying the running turn back into the user rotation lets the camera carry on from where
      // the turn ends instead of swinging back.
      userPitch = data->pitch.current;
    } else {
      data->pitch.Set(Blend(userPitch * Quat::RotationX(pitchOffset), data->pitch.current, keep));
    }
    if (!data->yaw.IsFinished()) {
      userYaw = data->yaw.current;
    } else {
      data->yaw.Set(Blend(userYaw, data->yaw.current, keep));
    }
  }
  // A framing of fit targets owns the distance.
  const bool framing = (controlFlags & kFitting) != 0 && fitTargetCount != 0;
  if (!Flag(kFlagHoldLookAt)) {
    // Called even when a framing keeps the result from being used, so the ease of charaDistance
    // goes on.
    const float distance = CalcDistance(dtf);
    const float eased = placement != kPlaceNone
                            ? distance
                            : distance + (data->distance.current - distance) * std::pow(kDistanceKeep, 60.0f * dtf);
    if (!framing) data->distance.Set(eased);
  }
  data->mode = camera::CameraData::kModeOrbit;
}

void CameraController::OnActorRemoved(vrx::Actor* actor) {
  // Following is the owner's to end: the lock lets go here and a fit target keeps its box.
  if (actor == nullptr) return;
  if (lockTarget != nullptr && static_cast<vrx::Actor*>(lockTarget) == actor) lockTarget = nullptr;
  // The count stays as it is, so code that walks fitTargets must accept entries with a null actor.
  for (uint32_t i = 0; i < fitTargetCount; ++i) {
    if (fitTargets[i].actor != nullptr && static_cast<vrx::Actor*>(fitTargets[i].actor) == actor) {
      fitTargets[i].actor = nullptr;
    }
  }
}

// An immediate turn is copied to the user rotation, or WriteRotation would ease the camera back to
// the old angles. A timed turn needs no copy here, as WriteRotation takes it over while it runs.
void CameraController::Rotate(const Vector3& angles, float time, int32_t easing) {
  camera::Controller::Rotate(angles, time, easing);
  if (data == nullptr || recordingPath || time > 0.0f) return;
  userPitch = data->pitch.current;
  userYaw = data->yaw.current;
}

void CameraController::RotatePitchTo(const Quat& rotation, float time, int32_t easing) {
  camera::Controller::RotatePitchTo(rotation, time, easing);
  if (data != nullptr && !recordingPath && time <= 0.0f) userPitch = data->pitch.current;
}

void CameraController::RotateYawTo(const Quat& rotation, float time, int32_t easing) {
  camera::Controller::RotateYawTo(rotation, time, easing);
  if (data != nullptr && !recordingPath && time <= 0.0f) userYaw = data->yaw.current;
}

// Pushes on the base stack and on this one together, so both stay equally deep. The pitch saved is
// the final one, with pitchOffset included.
void CameraController::PushState() {
  if (data == nullptr) return;
  camera::Controller::PushState();
  FieldState state;
  state.pitch = data->pitch.current;
  state.yaw = data->yaw.current;
  state.lookOffset = lookOffset.current;
  state.charaDistance = charaDistance.current;
  state.collisionDistance = collisionDistance;
  state.controlFlags = controlFlags;
  if (savedFieldStates.IsEmpty()) {
    // The bottom of the stack returns to the map's own framing.
    const Manager* field = Manager::GetInstance();
    if (const Scene* scene = field != nullptr ? field->GetScene() : nullptr) {
      state.lookOffset = Vector3(scene->currentSettings.lookOffsetX, scene->currentSettings.lookOffsetY, 0.0f);
    }
    state.charaDistance = GetCameraCharaDistance();
  }
  savedFieldStates.PushBack(state);
}

void CameraController::PopState(uint32_t flags, float time, int32_t easing) {
  // Tested before the base call, so an unmatched pop leaves both stacks untouched.
  if (savedFieldStates.IsEmpty()) {
    VRX_LOG(3, kMessageNoFieldState);
    return;
  }
  camera::Controller::PopState(flags, time, easing);
  // Taken by value because the entry is removed on the next line.
  const FieldState state = savedFieldStates[savedFieldStates.GetCount() - 1];
  savedFieldStates.RemoveLast();
  if ((flags & kPartRotation) != 0) {
    userPitch = state.pitch;
    userYaw = state.yaw;
  } else if (data != nullptr) {
    // Without the rotation part the camera keeps its present angles, and the user rotation is
    // matched to them so nothing drifts back.
    userPitch = data->pitch.current;
    userYaw = data->yaw.current;
  }
  if ((flags & kPartDistance) != 0) {
    charaDistance.Start(state.charaDistance, time, easing);
    collisionDistance = state.collisionDistance;
  }
  // The look offset and the control flags return whatever parts were asked for. pitchOffset is
  // zeroed because the saved pitch already contains it.
  lookOffset.Start(state.lookOffset, time, easing);
  pitchOffset = 0.0f;
  controlFlags = state.controlFlags;
  // Tests the restored flags, not the ones in force before the pop, so this must follow the
  // assignment above.
  if ((controlFlags & kLookAtFrozen) == 0 && data != nullptr) data->lookAt.Start(CalcLookPos(0.0f), time, easing);
}

// Drops the saved states without restoring any and clears every control flag, so first person,
// freezing and fitting end too. The look-at then jumps to the leader instead of easing there.
void CameraController::ClearStates() {
  camera::Controller::ClearStates();
  savedFieldStates.RemoveAll();
  controlFlags = 0;
  if (data != nullptr) data->lookAt.Set(CalcLookPos(0.0f));
}

}  // namespace tenvo::fieldmap
