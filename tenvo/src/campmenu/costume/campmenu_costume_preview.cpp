#include "campmenu/costume/campmenu_costume_preview.h"

#include <algorithm>
#include <cmath>

namespace tenvo::campmenu {
namespace {

constexpr float kPreviewTwoPi = 6.28318530718f;
constexpr float kPreviewStepDegrees = 5.0f * 3.14159265358979f / 180.0f;
constexpr float kPreviewHeightStep = 2.0f * 3.14159265358979f / 180.0f;
constexpr float kPreviewPanStep = 0.05f;
constexpr float kPreviewZoomStep = 0.1f;
constexpr float kPreviewTicksPerSecond = 30.0f;

float PreviewWrap(float radians) {
  if (!std::isfinite(radians)) return 0.0f;
  float wrapped = std::fmod(radians, kPreviewTwoPi);
  if (wrapped < 0.0f) wrapped += kPreviewTwoPi;
  return wrapped >= kPreviewTwoPi ? 0.0f : wrapped;
}

}  // namespace

bool StepCostumeCamera(CostumeCamera& camera, const CostumeCameraInput& input, bool modelView, float dt, float rightX,
                       float rightZ) {
  const float ticks = dt * kPreviewTicksPerSecond;
  bool changed = false;
  const float h = std::clamp(input.h, -1.0f, 1.0f);
  const float v = std::clamp(input.v, -1.0f, 1.0f);
  if (h * h + v * v > 0.0f) {
    camera.yaw = PreviewWrap(camera.yaw + h * kPreviewStepDegrees * ticks);
    camera.pitch = std::clamp(camera.pitch + v * kPreviewStepDegrees * ticks, CostumeCamera::kMinPitch, CostumeCamera::kMaxPitch);
    changed = true;
  }
  if (!modelView) return changed;
  const float panH = std::clamp(input.panH, -1.0f, 1.0f);
  const float panV = std::clamp(input.panV, -1.0f, 1.0f);
  if (panH != 0.0f || panV != 0.0f) {
    camera.x = std::clamp(camera.x + panH * rightX * kPreviewPanStep * ticks, -CostumeCamera::kMaxOffset,
                          CostumeCamera::kMaxOffset);
    camera.z += panH * rightZ * kPreviewPanStep * ticks;
    camera.height = std::clamp(camera.height + panV * kPreviewHeightStep * ticks, CostumeCamera::kMinHeight,
                               CostumeCamera::kMaxHeight);
    changed = true;
  }
  if (input.zoom != 0) {
    camera.distance = std::clamp(camera.distance + static_cast<float>(input.zoom) * kPreviewZoomStep * ticks,
                                 CostumeCamera::kMinDistance, CostumeCamera::kMaxDistance);
    changed = true;
  }
  return changed;
}

}  // namespace tenvo::campmenu
