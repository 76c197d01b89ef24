// The chara's small shared operations: stepping and turning toward a target, yaws, placing a
// popup-face double for its view, angles and surface distances between charas, the starts of its
// tweens, voices, copying a pose, the slope speed factor and the re-settling of swaying bones.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "chara/actor/chara_actor.h"
#include "chara/body/chara_arm_ik_controller.h"
#include "chara/body/chara_face_controller.h"
#include "chara/body/chara_foot_ik_controller.h"
#include "chara/model/chara_attach_object.h"
#include "chara/actor/chara_links.h"
#include "core/collision/collision_collider.h"
#include "core/graphics/model/dag_node.h"
#include "core/graphics/model/model_animation.h"
#include "core/graphics/model/model_dynamic_bone.h"
#include "core/graphics/model/model_ik_solver.h"
#include "core/graphics/model/model_instance.h"
#include "core/math/vrx_math.h"
#include "datatable/chara/datatable_battle.h"
#include "datatable/chara/datatable_chara.h"
#include "sound/sound_manager.h"

namespace tenvo::chara {
namespace {

constexpr float kFullTurn = 6.2831855f;
constexpr float kRadiansToDegrees = 57.29578f;
// How far a chara turned away from another turns back past the way to it.
constexpr float kBackTurn = 140.0f * 0.017453292f;
// Rates of turning are given per 1/30 s frame.
constexpr float kRateFrames = 30.0f;
// The ground probe of a step: its reach below and the collision mask it tests.
constexpr float kGroundProbeDown = 1000.0f;
constexpr float kGroundProbeRise = 1.5f;
constexpr uint32_t kGroundProbeMask = 0x40;
// A ground collider with this flag slows the charas on its slopes.
constexpr uint32_t kColliderSlopeSlows = 0x40;
constexpr int32_t kMaterialSlowGround = 140;
constexpr float kSlowGroundFactor = 0.65f;
// Charas this far apart in height do not stand on the same level.
constexpr float kSameLevelHeight = 10.0f;

// The quaternion of a turn by `angle` about the y axis.
vmath::Quat YawQuat(float angle) { return vmath::Quat(0.0f, std::sin(angle * 0.5f), 0.0f, std::cos(angle * 0.5f)); }

// The weight of one frame's turn by a rate per 1/30 s.
float TurnWeight(float rate, float dt) { return std::min(rate * dt * kRateFrames, 1.0f); }

// Both vectors must be unit length. Rounding can bring the dot product of equal directions to
// slightly above 1, where acos gives NaN, hence the clamp. The result runs from 0 to pi and
// carries no sign.
float AngleBetween(const vmath::Vector3& a, const vmath::Vector3& b) {
  return std::acos(std::clamp(vmath::Dot(a, b), -1.0f, 1.0f));
}

// The slope speed table: from `lo` (value `at`) to `hi` (value `to`), first row that holds.
struct SlopeRow {
  float lo;
  float hi;
  float at;
  float to;
};
// Neighbouring rows share the value at their common edge, so the speed does not jump there. A
// slope of 25 falls in the third row: 0.8 + (0.5 - 0.8) * 5 / 10 = 0.65.
constexpr SlopeRow kSlopeRows[] = {
    {0.0f, 10.0f, 1.0f, 1.0f}, {10.0f, 20.0f, 1.0f, 0.8f}, {20.0f, 30.0f, 0.8f, 0.5f},
    {30.0f, 40.0f, 0.5f, 0.0f}, {40.0f, 180.0f, 0.0f, 0.0f},
};

// A row includes `lo` but not `hi`, so 10 belongs to the second row. A slope below 0, at 180 or
// above, or NaN matches no row and gives 0.
float SlopeValue(float slope) {
  for (const SlopeRow& row : kSlopeRows) {
    if (slope >= row.lo && slope < row.hi) return row.at + (row.to - row.at) * (slope - row.lo) / (row.hi - row.lo);
  }
  return 0.0f;
}

// The popup-face row's yaw (degrees) and height offset for an off-screen mode; false for the
// modes that leave the double where it stands. Only variant 1 picks the alternative yaw, except
// in modes 4 and 6, where any variant does.
bool GetViewPlacement(const datatable::PopupFaceParam& row, uint32_t mode, int32_t variant, float* yaw,
                      float* height) {
  switch (mode) {
    case 1:
      *yaw = variant == 1 ? row.alternativeYawA : row.yaw1;
      *height = row.heightOffsetA;
      return true;
    case 2:
      *yaw = variant == 1 ? row.alternativeYawB : row.yaw2;
      *height = row.heightOffsetA;
      return true;
    case 3:
    case 5:
      *yaw = variant == 1 ? row.alternativeYawA : row.yaw3;
      *height = row.heightOffsetB;
      return true;
    case 4:
    case 6:
      *yaw = variant != 0 ? row.alternativeYawB : row.yaw4;
      *height = row.heightOffsetB;
      return true;
    // Neither output is written here, so the caller's starting values stand.
    default:
      return false;
  }
}

}  // namespace

// Returns the distance before this step, not what is left: 3 away at speed 6 with dt 0.1, the
// chara moves 0.6 and the result is 3. With `groundSnap` the distance is horizontal only.
float Actor::MoveTowards(const vmath::Vector3& target, float speed, float turnRate, float dt, bool groundSnap) {
  vmath::Vector3 d = target - transform_.position;
  if (groundSnap) d.y = 0.0f;
  const float dist = vmath::Length(d);
  // Guards the division by `dist` below. With `groundSnap` a chara straight above or below its
  // target also ends here, and is neither set on the ground nor turned.
  if (!(dist > 0.0f)) return dist;
  const float step = std::min(speed * dt, dist);
  vmath::Vector3 p = transform_.position + d * (step / dist);
  // Landing exactly: the last step goes to the target itself, not to a rounded neighbour.
  if (step >= dist) {
    p.x = target.x;
    p.z = target.z;
    if (!groundSnap) p.y = target.y;
  }
  if (groundSnap) {
    const FieldLink& field = GetFieldLink();
    float height = 0.0f;
    if (field.rayCastGround == nullptr) {
      ReportMissingLink("ground ray");
    } else if (field.rayCastGround(p, std::fabs(p.y - target.y) + kGroundProbeRise, kGroundProbeDown,
                                   kGroundProbeMask, nullptr, &height)) {
      p.y = height;
    }
  }
  transform_.position = p;
  // A purely vertical move has no heading, and atan2(0, 0) would turn the chara toward +z. The
  // goal is a pure yaw, so turning also takes out any tilt in the rotation.
  if (turnRate > 0.0f && std::fabs(d.x) + std::fabs(d.z) > 0.0f) {
    transform_.rotation = vmath::Normalize(
        vmath::Slerp(TurnWeight(turnRate, dt), transform_.rotation, YawQuat(std::atan2(d.x, d.z))));
  }
  return dist;
}

// Returns the angle still left after the turn. `turnRate` is the share of the remaining angle
// taken per 1/30 s, and `maxAngle`, in radians, caps the turn over that same time. A direction
// without a horizontal part turns nothing and returns 0.
float Actor::TurnTowards(const vmath::Vector3& direction, float turnRate, float dt, float maxAngle) {
  vmath::Vector3 u(direction.x, 0.0f, direction.z);
  if (!(vmath::LengthSqr(u) > 0.0f)) return 0.0f;
  u = vmath::Normalize(u);
  const float a = AngleBetween(GetFacing(), u);
  // With 2 rad to go, rate 0.5 and a cap of 0.3, the wanted 1.0 is too much and t becomes 0.15; a
  // 1/60 s frame then turns 0.15 rad. When `a` is 0 and the cap is not negative, the test fails
  // and nothing is divided by 0.
  const float t = turnRate * a > maxAngle ? maxAngle / a : turnRate;
  transform_.rotation =
      vmath::Normalize(vmath::Slerp(std::min(dt * t * kRateFrames, 1.0f), transform_.rotation, YawQuat(std::atan2(u.x, u.z))));
  return AngleBetween(GetFacing(), u);
}

// The quaternion has only a z part, so `angle`, in radians, turns about the z axis. It is kept in
// `modelYaw`, apart from the transform's rotation. A rate of 0 or less takes the angle at once.
void Actor::SetModelYaw(float angle, float rate, float dt) {
  const vmath::Quat q(0.0f, 0.0f, std::sin(angle * 0.5f), std::cos(angle * 0.5f));
  modelYaw = rate <= 0.0f ? q : vmath::Slerp(TurnWeight(rate, dt), modelYaw, q);
}

void Actor::PlaceForView(uint32_t mode, int32_t variant) {
  if (popupFaceParam == nullptr || popupFaceNode == nullptr) return;
  float yaw = 0.0f;
  float height = 0.0f;
  const vrx::DAGNode* root = modelInstance != nullptr ? modelInstance->GetRoot() : nullptr;
  // GetViewPlacement stands first in the condition so that `yaw` is filled in even when there is
  // no root; the rotation below is set in either case. A mode without a placement leaves yaw 0,
  // which turns the double to face +z.
  if (GetViewPlacement(*popupFaceParam, mode, variant, &yaw, &height) && root != nullptr) {
    // The node is measured against the placement the model was last advanced at, not against the
    // actor: the first frame of a view follows an advance at the owner's placement, and measuring
    // that against the double's own would shift the double by where the owner stands. A model
    // advanced at a placement scaled to nothing has no frame to measure in; the double stays.
    const vmath::Matrix4& rootWorld = root->transform.worldMatrix;
    if (vmath::Determinant(rootWorld) != 0.0f) {
      const vmath::Vector3 node =
          (root->transform.localMatrix * vmath::Inverse(rootWorld) * popupFaceNode->transform.worldMatrix)
              .GetTranslation();
      // Moves the double so that the node comes to the origin, lowered by `height`: at unit scale,
      // a node at (0.1, 1.5, 0) with height 0.2 gives (-0.1, -1.7, 0), which puts the node at
      // height -0.2.
      transform_.position = vmath::Vector3(-node.x, -node.y - height, -node.z);
      // Both positions are set together so that the jump leaves no displacement between them.
      transform_.previousPosition = transform_.position;
    }
  }
  transform_.rotation = YawQuat(yaw * vrx::kDegreesToRadians);
}

// The result is not flattened: a pitched rotation gives it a vertical part, which GetYaw leaves
// out by reading x and z alone.
vmath::Vector3 Actor::GetFacing() const { return vmath::Rotate(transform_.rotation, vmath::Vector3(0.0f, 0.0f, 1.0f)); }

float Actor::GetYaw() const {
  const vmath::Vector3 facing = GetFacing();
  float yaw = std::atan2(facing.x, facing.z);
  if (yaw < 0.0f) yaw += kFullTurn;
  // A tiny negative yaw plus a full turn can round to exactly a full turn; this brings it back to
  // 0, so the result stays at or above 0 and below kFullTurn.
  if (yaw >= kFullTurn) yaw -= kFullTurn;
  return yaw;
}

// The two results have different ranges: toward a point the yaw lies within -pi to pi, while the
// fallback for a point straight above, below or at the chara is GetYaw's 0 to 2 pi. Wrap before
// comparing yaws.
float Actor::GetYawTo(const vmath::Vector3& point) const {
  const vmath::Vector3 d = point - transform_.position;
  if (d.x * d.x + d.z * d.z > 0.0f) return std::atan2(d.x, d.z);
  return GetYaw();
}

float Actor::GetAngleTo(const vmath::Vector3& direction, bool absolute) const {
  vmath::Vector3 u(direction.x, 0.0f, direction.z);
  if (!(vmath::LengthSqr(u) > 0.0f)) return 0.0f;
  u = vmath::Normalize(u);
  const vmath::Vector3 facing = GetFacing();
  const float a = AngleBetween(facing, u);
  if (absolute) return a;
  // Positive means toward a larger yaw: facing +z, a direction along +x gives +pi/2 and one along
  // -x gives -pi/2.
  return u.x * facing.z - u.z * facing.x < 0.0f ? -a : a;
}

float Actor::GetAngleToYaw(float yaw) const {
  return AngleBetween(GetFacing(), vmath::Vector3(std::sin(yaw), 0.0f, std::cos(yaw)));
}

// Gives a yaw only when the chara faces more than 90 degrees away from the other; otherwise, or
// when neither stands apart horizontally, it returns false and leaves `outYaw` as it was.
bool Actor::GetBackTurnYaw(const Actor& other, float* outYaw) const {
  const vmath::Vector3 d = other.transform_.position - transform_.position;
  if (!(d.x * d.x + d.z * d.z > 0.0f)) return false;
  const float toward = std::atan2(d.x, d.z);
  float away = GetYaw() - toward;
  const float halfTurn = 0.5f * kFullTurn;
  // Wraps the difference into -pi up to pi, so that 340 degrees counts as -20.
  away -= kFullTurn * std::floor((away + halfTurn) / kFullTurn);
  if (std::fabs(away) <= 0.5f * halfTurn) return false;
  // The new yaw lies 40 degrees beyond the way to the other, on the far side from where the chara
  // faced. With the other at yaw 0 and the chara at 120, 0 + 140 + 180 gives 320, that is -40.
  float yaw = toward + (away > 0.0f ? kBackTurn : -kBackTurn) + halfTurn;
  yaw -= kFullTurn * std::floor(yaw / kFullTurn);
  *outYaw = yaw;
  return true;
}

// The unscaled radius: `mapRadius` stands in when `radius` is 0 or less, and a chara without a
// status row has none.
float Actor::GetStatusRadius() const {
  if (statusParam == nullptr) return 0.0f;
  return statusParam->radius > 0.0f ? statusParam->radius : statusParam->mapRadius;
}

// Only the x scale counts, so a chara scaled unevenly still gets a single radius.
float Actor::GetCollisionRadius() const { return GetStatusRadius() * transform_.scale.x; }

// Negative when the two overlap: centres 3 apart with radii 2 and 1.5 give -0.5.
float Actor::GetSurfaceDistance(const Actor& other) const {
  return vmath::Length(other.transform_.position - transform_.position) - (GetCollisionRadius() + other.GetCollisionRadius());
}

float Actor::GetHorizontalSurfaceDistance(const Actor& other, float* outHeightDifference) const {
  if (outHeightDifference != nullptr) *outHeightDifference = std::fabs(other.transform_.position.y - transform_.position.y);
  return vrx::HorizontalDistance(transform_.position, other.transform_.position) -
         (GetCollisionRadius() + other.GetCollisionRadius());
}

float Actor::GetSurfaceDistanceXZ(const Actor& other, bool* outSameLevel) const {
  float height = 0.0f;
  const float distance = GetHorizontalSurfaceDistance(other, &height);
  if (outSameLevel != nullptr) *outSameLevel = height <= kSameLevelHeight;
  return distance;
}

// The push starts at `fraction` of its damped strength and is tweened to the remaining share. With
// v of length 10, damping 0.2 and fraction 0.75, it starts at 6 and goes to 2. A new push takes
// over the same tween instead of adding to the one under way.
void Actor::StartPush(const vmath::Vector3& v, float duration, int32_t easing, float fraction) {
  vmath::Vector3 push = v;
  if (statusParam != nullptr) {
    push = push * (1.0f - statusParam->pushDamping);
    // A push damped to nothing returns before the tween is touched, so a push already under way
    // goes on.
    if (!(vmath::LengthSqr(push) > 0.0f)) return;
  }
  velocity.tween.Set(push * fraction);
  velocity.tween.Start(push * (1.0f - fraction), duration, easing);
  velocity.duration = duration;
  velocity.elapsed = 0.0f;
}

void Actor::ApplyCollisionRadius() {
  const vrx::Array<vrx::Collider*>& extra = GetExtraColliders();
  // The first extra collider is preferred to the main one. Only capsules and cylinders are
  // resized; another kind keeps its shape and its matrix.
  vrx::Collider* collider = !extra.IsEmpty() ? extra[0] : GetMainCollider();
  if (collider == nullptr) return;
  const float radius = colliderRadius.current;
  float lift = 0.0f;
  if (collider->kind == vrx::Collider::kKindCapsule) {
    auto* capsule = static_cast<vrx::CapsuleCollider*>(collider);
    capsule->radius = radius;
    // The lift raises the collider's centre so that it stands on the offset point rather than
    // being centred on it. A capsule of height 1 and radius 0.8 is lifted by 0.8, not 0.5.
    lift = std::max(capsule->height * 0.5f, radius);
  } else if (collider->kind == vrx::Collider::kKindCylinder) {
    auto* cylinder = static_cast<vrx::CylinderCollider*>(collider);
    cylinder->radius = radius;
    lift = cylinder->height * 0.5f;
  } else {
    return;
  }
  const vmath::Vector3& offset = colliderOffset.current;
  // The matrix is rebuilt from identity, so any rotation or scale set on the collider before is
  // lost.
  collider->localMatrix = vmath::Matrix4::Identity();
  collider->localMatrix.col[3] = vmath::Vector4(offset.x, offset.y + lift, offset.z, 1.0f);
}

void Actor::ResetCollisionRadius(float duration, int32_t easing) {
  // The goal is the radius without the chara's scale, unlike GetCollisionRadius.
  // ApplyCollisionRadius reads the tween's current value, so the tween has to be started before
  // it.
  if (statusParam != nullptr) colliderRadius.Start(GetStatusRadius(), duration, easing);
  if (duration <= 0.0f) ApplyCollisionRadius();
}

void Actor::StartTimeScale(float target, float delay, float duration, int32_t easing) {
  speedTween.pendingTarget = target;
  speedTween.pendingDuration = duration;
  speedTween.pendingEasing = easing;
  // With a delay only the pending values are stored, and the tween is not started here.
  if (delay > 0.0f) {
    speedTween.pendingDelay = delay;
    return;
  }
  // Drops the wait that an earlier delayed call may have left; its other pending values were
  // overwritten above.
  speedTween.pendingDelay = 0.0f;
  speedTween.tween.Start(target, duration, easing);
}

void Actor::SetPointLightColor(const vmath::Vector3& rgb, float duration, int32_t easing) {
  // With no duration the colour is written directly as well, with alpha 1, and does not wait for
  // the tween to be advanced.
  if (duration <= 0.0f) pointLight.color = vmath::Vector4(rgb, 1.0f);
  pointLight.colorTween.Start(rgb, duration, easing);
}

void Actor::SetLightAngle(vrx::Vector2 angles, float duration, int32_t easing) {
  materialDirectionAngles.Start(angles, duration, easing);
}

void Actor::FadeOverlay(float value, float duration, int32_t easing) {
  materialTweenA.Start(value, duration, easing);
  // The attach objects get the same value, duration and easing, so that they fade in step with the
  // body.
  for (AttachObject* object : attachObjects) {
    object->paramATween.Start(value, duration, easing);
    object->materialFlagsDirty = true;
  }
  partSetDirty |= 0x4;
}

int32_t Actor::PlayVoice2D(int32_t voiceId, float volumeDb, float pan, float pitch, int32_t bus, int32_t busPort) {
  if ((charaFlags & CharaFlags::kDisabled) != 0) return -1;
  sound::Manager* sounds = sound::Manager::GetInstance();
  if (sounds == nullptr) return -1;
  const int32_t handle = sounds->PlayVoice(voiceId, static_cast<uint16_t>(chrId), volumeDb, pan, pitch, bus, busPort, 0);
  // A voice that did not start leaves the handles of the previous one in place and does not begin
  // the lip sync.
  if (handle == -1) return -1;
  voiceHandles[0] = handle;
  voiceHandles[1] = -1;
  if (faceController != nullptr) faceController->BeginLipSync();
  return handle;
}

int32_t Actor::PlayVoice(int32_t voiceId, float farDistance, float volumeDb, float pan, float pitch, int32_t bus,
                         int32_t busPort) {
  if ((charaFlags & CharaFlags::kDisabled) != 0) return -1;
  sound::Manager* sounds = sound::Manager::GetInstance();
  if (sounds == nullptr) return -1;
  // The voice sounds from the head node when the model has one, else from the status height above
  // the chara's position, else from that position itself.
  vmath::Vector3 head = transform_.position;
  if (modelInstance != nullptr && headNode != nullptr) {
    head = vrx::PositionOf(headNode);
  } else if (statusParam != nullptr) {
    head += vmath::Vector3(0.0f, statusParam->height, 0.0f);
  }
  const int32_t handle = sounds->PlayVoiceAt(voiceId, static_cast<uint16_t>(chrId), head, farDistance, volumeDb, pan,
                                             pitch, bus, busPort);
  if (handle == -1) return -1;
  voiceHandles[0] = handle;
  voiceHandles[1] = -1;
  if (faceController != nullptr) faceController->BeginLipSync();
  return handle;
}

// Bit 0x2 copies the placement and bit 0x1 the animation, each independently of the other. Bit 0x4
// matters only with 0x1: the clips are still taken over, but every slot's weight becomes 0.
void Actor::CopyPoseFrom(const Actor& other, uint32_t flags) {
  if ((flags & 0x2) != 0) {
    transform_.position = other.transform_.position;
    // Takes the other's current position, not its previous one, so that the jump does not look
    // like movement. The swaying bones are reset below for the same reason.
    transform_.previousPosition = other.transform_.position;
    transform_.rotation = other.transform_.rotation;
    ResetDynamicBone(1, 1);
  }
  if ((flags & 0x1) == 0 || animationController == nullptr) return;
  // Stopping everything first leaves a slot idle when the other has nothing playing in it.
  animationController->StopAll();
  const AnimationController* theirs = other.animationController;
  for (uint32_t i = 0; i < animationController->slotCount; ++i) {
    const AnimationController::Slot* source = nullptr;
    if (theirs != nullptr) source = theirs->GetSlot(i);  // logs a slot beyond the other's
    const vrx::ModelAnimation* sourceSet = theirs != nullptr ? theirs->GetAnimation() : nullptr;
    const bool playing = source != nullptr && source->clip >= 0 && theirs->IsSlotPlaying(i) && sourceSet != nullptr;
    if (playing) {
      const float time = theirs->GetTime(i);
      const vrx::ModelAnimation::Clip* clip = sourceSet->GetClip(source->clip);
      // The clip is found again by name because the index belongs to the other's animation set,
      // and this chara's set may order its clips differently. The time is copied only if the clip
      // started here.
      if (clip != nullptr && animationController->Play(clip->name.CStr(), 0.0f, 0, i, true)) {
        animationController->SetTime(i, time);
      }
    }
    AnimationController::Slot* mine = animationController->GetSlot(i);
    if (mine == nullptr) continue;
    // Set after Play so that the copied weight is the one that stays. A slot that holds a clip but
    // is not playing still passes on its weight.
    mine->weight = (source != nullptr && source->clip >= 0 && (flags & 0x4) == 0) ? source->weight : 0.0f;
  }
}

float Actor::GetSlopeSpeedFactor(const vmath::Vector3& direction) const {
  float f = 1.0f;
  const vrx::Collider* ground = groundHit.groundCollider;
  if (ground != nullptr && (ground->flags & kColliderSlopeSlows) != 0 && vmath::LengthSqr(direction) > 0.0f &&
      vmath::LengthSqr(groundHit.normal) > 0.0f) {
    const float along = std::fabs(vmath::Dot(vmath::Normalize(groundHit.normal), vmath::Normalize(direction)));
    // For a level direction this is the slope met along the way: straight up or down a 25 degree
    // slope gives 25, a table value of 0.65 and a factor of 0.825, while walking across it gives 0
    // and full speed.
    const float slope = 90.0f - std::acos(std::min(along, 1.0f)) * kRadiansToDegrees;
    f = SlopeValue(slope) * 0.5f + 0.5f;
  }
  if (interactionSphere.GetContactMaterial() == kMaterialSlowGround) f *= kSlowGroundFactor;
  return f;
}

// The name must match the leg solver's exactly, including case, and the first match wins; null
// comes back for a null or unknown name.
FootIKController* Actor::FindFootIKController(const char* name) const {
  if (name == nullptr) return nullptr;
  for (FootIKController* foot : footIKControllers) {
    if (std::strcmp(foot->legSolver->GetName(), name) == 0) return foot;
  }
  return nullptr;
}

ArmIKController* Actor::FindArmIKController(const char* name) const {
  if (name == nullptr) return nullptr;
  for (ArmIKController* arm : armIKControllers) {
    if (std::strcmp(arm->armSolver->GetName(), name) == 0) return arm;
  }
  return nullptr;
}

void Actor::ResetDynamicBone(uint32_t frames, int32_t mode) {
  if (!loaded.load() || modelInstance == nullptr) return;
  // A shorter request never cuts a longer one short: with 5 frames pending, asking for 1 keeps 5.
  // The mode, however, is the latest caller's.
  dynamicBoneReset.frames =
      static_cast<int32_t>(std::max(static_cast<uint32_t>(dynamicBoneReset.frames), frames));
  dynamicBoneReset.mode = mode;
  // The attach objects' chains and attached charas settle with the attach objects.
}

// True disables the joints and false enables them again. A null or empty name means all of the
// model's chains. The result tells only whether the model was ready: an unknown name changes
// nothing and still returns true.
bool Actor::SetDynamicBoneSwitch(const char* chainName, bool value) {
  if (!loaded.load() || modelInstance == nullptr) return false;
  const auto setChain = [value](vrx::DynamicBone* chain) {
    for (vrx::DynamicBone::Joint& joint : chain->GetJoints()) joint.disabled = value;
  };
  if (chainName != nullptr && chainName[0] != '\0') {
    if (vrx::DynamicBone* chain = modelInstance->FindDynamicBone(chainName)) setChain(chain);
    return true;
  }
  for (vrx::DynamicBone* chain : modelInstance->GetDynamicBones()) setChain(chain);
  return true;
}

}  // namespace tenvo::chara
