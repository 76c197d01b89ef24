/*
 * Computes turn-move times and camera distances from the arguments alone, keeping no state.
 * PreviewReach answers 0 where reach should not count, and PreviewDistance then returns the
 * framing distance unchanged.
 */
#include "battleflow/battleflow_camera_controller.h"

#include <algorithm>
#include <cmath>

namespace tenvo::battle {
namespace {

constexpr float kCameraNearest = 5.0f;
constexpr float kCameraFarthest = 40.0f;
constexpr uint8_t kCameraKindAttack = 1;
constexpr uint8_t kCameraKindOther = 5;

}  // namespace

float CameraController::TurnMoveTime(float distance) { return std::max(kMinTurnTime, distance / kTurnTravelSpeed); }

float CameraController::DistanceForSpan(float span, float fov) {
  // Half the extent to fit, over the tangent of half the angle in radians.
  return std::clamp(span / std::tan(fov / 2.0f), kCameraNearest, kCameraFarthest);
}

float CameraController::PreviewReach(float reach, uint8_t kind, float area, float monsterAreaSpan,
                                     float targetsExtent) {
  if (reach <= 1.0f || kind == kCameraKindAttack || kind == kCameraKindOther) return 0.0f;
  // Halved before the comparison: reach 12 becomes 6, so monsterAreaSpan 5 gives targetsExtent and
  // 6 gives 8.
  if (area > 0.0f) reach /= 2.0f;
  return reach > monsterAreaSpan ? targetsExtent : reach + 2.0f;
}

float CameraController::PreviewDistance(float framing, float reach, float fov) {
  if (reach <= 0.0f) return framing;
  return std::max(framing, DistanceForSpan(std::min(kMaxPreviewSpan, reach) / 2.0f, fov));
}

}  // namespace tenvo::battle
