// The model step's ground handling by the chara's ground-fit mode. Mode 0 follows the ground: falls
// and pushes move the chara by its fall velocity, gravity pulls that velocity down, and the chara
// eases onto the ground below it, settling at once when it lands and easing gently when the ground
// only drops a little under it. Mode 1 sets the chara on the plane under four probes around it,
// without gravity; modes 2 and 3 follow the ground as mode 0 does and lean the model toward the
// slope under it (mode 2 only partly, the more the chara faces along the slope).
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "chara/actor/chara_actor.h"
#include "chara/actor/chara_links.h"
#include "chara/body/chara_foot_ik_controller.h"
#include "chara/motion/chara_move_controller.h"
#include "core/graphics/model/model_instance.h"
#include "core/math/vrx_transform.h"
#include "platform/vectormath/vectormath.h"

namespace tenvo::chara {
namespace {

// The ground is looked for from this far above the chara's height.
constexpr float kGroundProbeUp = 1.5f;
// A drop under the chara of at least this much is a fall (the second while it follows the leader).
constexpr float kGroundAirborneGap = 0.5f;
constexpr float kGroundAirborneGapFollowing = 1.0f;
// A foot counts when its ground lies within this of the probed ground; with feet the chara may
// sink this far below the probed ground.
constexpr float kGroundFootReach = 0.5f;
constexpr float kGroundMinWeight = 0.25f;
// Rates per 1/30 s frame, and the rate the easing weight follows its target at per second.
constexpr float kGroundRateFrames = 30.0f;
constexpr float kGroundWeightRate = 6.0f;
constexpr uint32_t kGroundJumping = MoveController::MoveFlags::CHR_MOVE_FLAG_JUMP;

// The fitted modes' probes: the ground class only, down this far below their start.
constexpr uint32_t kFitGroundMask = 0x40;
constexpr float kFitProbeDown = 10.0f;
// Modes 2 and 3 lean the model a quarter of the way to the slope each frame; mode 2 leans by
// this share of the slope, plus the rest as the chara faces along it.
constexpr float kTiltStep = 0.25f;
constexpr float kPartTiltBase = 0.2f;
constexpr float kPartTiltAlong = 0.7f;

const vmath::Vector3 kUp(0.0f, 1.0f, 0.0f);

// The turn that takes the up axis onto the unit normal.
vmath::Quat TiltOnto(const vmath::Vector3& normal) {
  const vmath::Vector3 axis = vmath::Cross(kUp, normal);
  const float sine = vmath::Length(axis);
  if (!(sine > 1e-6f)) return vmath::Quat::Identity();
  return vmath::Quat::Rotation(std::atan2(sine, vmath::Dot(kUp, normal)), axis * (1.0f / sine));
}

// The four probe points around `centre` at plus and minus the footprint's offsets, turned by
// `turn`, each at the centre's height.
void FootprintCorners(const float (&footprint)[2], const vmath::Vector3& centre, const vmath::Quat& turn,
                      vmath::Vector3 (&corners)[4]) {
  const float signs[4][2] = {{1.0f, 1.0f}, {-1.0f, 1.0f}, {-1.0f, -1.0f}, {1.0f, -1.0f}};
  for (int i = 0; i < 4; ++i) {
    const vmath::Vector3 local(signs[i][0] * footprint[0], 0.0f, signs[i][1] * footprint[1]);
    const vmath::Vector3 turned = vmath::Rotate(turn, local);
    corners[i] = vmath::Vector3(centre.x + turned.x, centre.y, centre.z + turned.z);
  }
}

// The plane of the three higher corners: its upward unit normal (up when they do not span one).
vmath::Vector3 PlaneOfHigherCorners(const vmath::Vector3 (&corners)[4]) {
  int lowest = 0;
  for (int i = 1; i < 4; ++i) {
    if (corners[i].y < corners[lowest].y) lowest = i;
  }
  vmath::Vector3 kept[3];
  int n = 0;
  for (int i = 0; i < 4; ++i) {
    if (i != lowest) kept[n++] = corners[i];
  }
  vmath::Vector3 normal = vmath::Cross(kept[1] - kept[0], kept[2] - kept[0]);
  const float length = vmath::Length(normal);
  if (!(length > 1e-6f)) return kUp;
  normal = normal * (1.0f / length);
  return normal.y < 0.0f ? -normal : normal;
}

// Casts the field's ground ray down through each corner from `up` above it; a corner without
// ground keeps its height. False when the field casts no ground rays.
bool ProbeCorners(const Actor& chara, float up, vmath::Vector3 (&corners)[4]) {
  const FieldLink& field = GetFieldLink();
  if (field.rayCastGround == nullptr) return false;
  for (vmath::Vector3& corner : corners) {
    float height = 0.0f;
    if (field.rayCastGround(corner, up, up + kFitProbeDown, kFitGroundMask, &chara, &height)) corner.y = height;
  }
  return true;
}

}  // namespace

void Actor::UpdateGround(float s) {
  // The plane fit holds the chara to its plane whatever else moves it.
  if (moveMode == kGroundFitPlane) {
    FitToGroundPlane();
    return;
  }
  if ((charaFlags & CharaFlags::kNoGround) != 0) return;
  if (moveController != nullptr && (moveController->flags & kGroundJumping) != 0) return;
  if (moveMode == kGroundFitTilt || moveMode == kGroundFitPartTilt) {
    if (!RiseUnderGravity(s)) FollowGroundTilted(s);
    return;
  }
  if (moveMode != kGroundFollow || parentTransform != nullptr || attachedToChara) return;
  vrx::Transform& transform = transform_;
  const vmath::Vector3 from = transform.position;
  const vmath::Vector3 candidate = from + fallVelocity * s;
  if (RiseUnderGravity(s)) return;
  // 1.
  float ground = 0.0f;
  if (!ProbeGround(vmath::Vector3(candidate.x, from.y, candidate.z), &ground, kGroundProbeUp, &groundHit)) return;
  // 2.
  fallVelocity.y -= kFallGravity * s;
  // 3.
  const bool landed = candidate.y < ground;
  const float gap = following != 0 ? kGroundAirborneGapFollowing : kGroundAirborneGap;
  const bool airborne = !landed && from.y - ground >= gap;
  if (landed) fallVelocity = vmath::Vector3(0.0f, 0.0f, 0.0f);
  // 4. How fast the height follows the ground: the steeper the ground under the way moved, the
  // faster.
  float targetWeight = kGroundMinWeight;
  if (!airborne) {
    groundHeightHistory[groundHeightIndex] = std::fabs(ground - from.y);
    groundHeightIndex = (groundHeightIndex + 1) % 4;
    groundHeightCount = std::min<uint32_t>(groundHeightCount + 1, 4);
    float sum = 0.0f;
    for (uint32_t i = 0; i < groundHeightCount; ++i) sum += groundHeightHistory[i];
    const float average = sum / static_cast<float>(groundHeightCount);
    const float dx = candidate.x - lastModelPosition.x;
    const float dz = candidate.z - lastModelPosition.z;
    const float h = std::sqrt(dx * dx + dz * dz) * kGroundRateFrames * s;
    if (h > 0.0f) targetWeight = std::clamp(average / (kGroundMinWeight * h), kGroundMinWeight, 1.0f);
  }
  // 5.
  groundWeight += (targetWeight - groundWeight) * std::min(kGroundWeightRate * s, 1.0f);
  // 6. Feet standing near the ground let the body settle between them and the ground.
  bool feet = false;
  float lowestFoot = 0.0f;
  for (const FootIKController* foot : footIKControllers) {
    if (!foot->grounded || std::fabs(foot->groundHeight - ground) > kGroundFootReach) continue;
    lowestFoot = feet ? std::min(lowestFoot, foot->groundHeight) : foot->groundHeight;
    feet = true;
  }
  float target = candidate.y;
  if (feet && airborneTimer == 0.0f) {
    target = lowestFoot + (ground - lowestFoot) * groundWeight;
  } else if (!airborne) {
    target = ground;
  } else {
    airborneTimer += s;
  }
  // 7. Touching the ground ends a fall before the height settles, so that a landing chara stands
  // on the ground rather than where its last step of the fall would have taken it.
  if (ground >= candidate.y) {
    airborneTimer = 0.0f;
    fallVelocity = vmath::Vector3(0.0f, 0.0f, 0.0f);
  }
  float height = candidate.y;
  if (airborneTimer == 0.0f) {
    height += (target - height) * std::min(groundWeight * kGroundRateFrames * s, 1.0f);
    height = std::max(height, footIKControllers.IsEmpty() ? ground : ground - kGroundFootReach);
  }
  // 8.
  transform.position = vmath::Vector3(candidate.x, height, candidate.z);
  RefreshTransform();
}

bool Actor::RiseUnderGravity(float s) {
  // A chara thrown upwards (a slanted push) rises under gravity without looking at the ground,
  // which it follows again once it comes down.
  if (!(fallVelocity.y > 0.0f)) return false;
  transform_.position += fallVelocity * s;
  fallVelocity.y -= kFallGravity * s;
  RefreshTransform();
  return true;
}

float Actor::GroundProbeRise(bool halfDiagonal) const {
  // From the top of the model's bounds (or half their diagonal above the chara), when they reach
  // above the usual probe start; bounds not gathered yet do not count.
  float rise = 0.0f;
  if (modelInstance != nullptr) {
    const vmath::Vector3 low = modelInstance->boundsMin;
    const vmath::Vector3 high = modelInstance->boundsMax;
    rise = halfDiagonal ? 0.5f * vmath::Length(high - low) : high.y - transform_.position.y;
  }
  return std::isfinite(rise) ? std::max(kGroundProbeUp, rise) : kGroundProbeUp;
}

void Actor::FitToGroundPlane() {
  vrx::Transform& transform = transform_;
  // The yaw under the tilt already taken, so that refitting every frame does not turn the chara.
  const vmath::Quat upright = TiltOnto(vmath::Rotate(transform.rotation, kUp));
  const vmath::Vector3 forward = vmath::Rotate(vmath::Conj(upright) * transform.rotation, vmath::Vector3(0.0f, 0.0f, 1.0f));
  const float yaw = std::atan2(forward.x, forward.z);
  vmath::Vector3 corners[4];
  FootprintCorners(footprint, transform.position, vmath::Quat::RotationY(yaw), corners);
  if (!ProbeCorners(*this, GroundProbeRise(false), corners)) return;
  float height = 0.0f;
  for (const vmath::Vector3& corner : corners) height += corner.y * 0.25f;
  transform.rotation = vmath::Normalize(TiltOnto(PlaneOfHigherCorners(corners)) * vmath::Quat::RotationY(yaw));
  transform.position.y = height;
  fallVelocity = vmath::Vector3(0.0f, 0.0f, 0.0f);
  RefreshTransform();
}

void Actor::FollowGroundTilted(float s) {
  vrx::Transform& transform = transform_;
  const vmath::Vector3 from = transform.position;
  const vmath::Vector3 candidate = from + fallVelocity * s;
  // 1.
  float ground = 0.0f;
  if (!ProbeGround(from, &ground, kGroundProbeUp, &groundHit)) return;
  // 2. Near the ground the model leans toward the slope under its footprint, else it straightens.
  vmath::Quat target = vmath::Quat::Identity();
  if (std::fabs(from.y - ground) <= kGroundAirborneGap) {
    vmath::Vector3 corners[4];
    FootprintCorners(footprint, vmath::Vector3(candidate.x, candidate.y, candidate.z), transform.rotation, corners);
    if (ProbeCorners(*this, GroundProbeRise(true), corners)) {
      const vmath::Vector3 normal = PlaneOfHigherCorners(corners);
      vmath::Quat world = TiltOnto(normal);
      if (moveMode == kGroundFitPartTilt) {
        const vmath::Vector3 slope(normal.x, 0.0f, normal.z);
        const float length = vmath::Length(slope);
        const float along = length > 1e-6f ? std::fabs(vmath::Dot(GetFacing(), slope * (1.0f / length))) : 0.0f;
        world = vmath::Slerp(along * kPartTiltAlong + kPartTiltBase, vmath::Quat::Identity(), world);
      }
      // The tilt is applied in the chara's own frame, after its rotation.
      target = vmath::Normalize(vmath::Conj(transform.rotation) * world * transform.rotation);
    }
  }
  groundTilt = vmath::Normalize(vmath::Slerp(kTiltStep, groundTilt, target));
  // 3. Gravity, landing and the height as mode 0 has them.
  fallVelocity.y -= kFallGravity * s;
  const bool landed = candidate.y < ground;
  const float gap = following != 0 ? kGroundAirborneGapFollowing : kGroundAirborneGap;
  const bool airborne = !landed && from.y - ground >= gap;
  if (landed) fallVelocity = vmath::Vector3(0.0f, 0.0f, 0.0f);
  float factor = kGroundMinWeight;
  if (airborne) {
    airborneTimer += s;
  } else {
    airborneTimer = 0.0f;
  }
  if (airborneTimer > 0.0f) {
    factor = 1.0f;
  } else {
    groundHeightHistory[groundHeightIndex] = std::fabs(ground - from.y) * kGroundRateFrames * s;
    groundHeightIndex = (groundHeightIndex + 1) % 4;
    groundHeightCount = std::min<uint32_t>(groundHeightCount + 1, 4);
    float sum = 0.0f;
    for (uint32_t i = 0; i < groundHeightCount; ++i) sum += groundHeightHistory[i];
    const float average = sum / static_cast<float>(groundHeightCount);
    const float dx = candidate.x - lastModelPosition.x;
    const float dz = candidate.z - lastModelPosition.z;
    const float h = std::sqrt(dx * dx + dz * dz) * kGroundRateFrames * s;
    if (h > 0.0f) factor = std::clamp(average / (kGroundMinWeight * h), kGroundMinWeight, 1.0f);
  }
  const float height = candidate.y + (ground - candidate.y) * std::min(factor * kGroundRateFrames * s, 1.0f);
  // 4.
  transform.position = vmath::Vector3(candidate.x, height, candidate.z);
  RefreshTransform();
}

}  // namespace tenvo::chara
