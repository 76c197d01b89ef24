// The model step's ground handling: ground following. Falls and pushes move the chara by its fall
// velocity, gravity pulls that velocity down, and the chara eases onto the ground below it, settling
// at once when it lands and easing gently when the ground only drops a little under it.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "chara/actor/chara_actor.h"
#include "chara/body/chara_foot_ik_controller.h"
#include "chara/motion/chara_move_controller.h"
#include "core/vrx_transform.h"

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

}  // namespace

void Actor::UpdateGround(float s) {
  if ((charaFlags & CharaFlags::kNoGround) != 0) return;
  if (moveController != nullptr && (moveController->flags & kGroundJumping) != 0) return;
  // Modes 1 to 3 (the plane fit and following with a tilt) come with whatever sets a move mode.
  if (moveMode != 0 || parentTransform != nullptr || attachedToChara) return;
  vrx::Transform& transform = transform_;
  const vmath::Vector3 from = transform.position;
  const vmath::Vector3 candidate = from + fallVelocity * s;
  // A chara thrown upwards (a slanted push) rises under gravity without looking at the ground,
  // which it follows again once it comes down.
  if (fallVelocity.y > 0.0f) {
    fallVelocity.y -= kFallGravity * s;
    transform.position = candidate;
    RefreshTransform();
    return;
  }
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

}  // namespace tenvo::chara
