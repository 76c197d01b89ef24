// The costume page's camera over the member's model: the values the player turns, tilts, pans,
// raises and zooms, and one step of them from this frame's input, within the view's limits.
#pragma once

#include <cstdint>

namespace tenvo::campmenu {

struct CostumeCamera {
  static constexpr float kMinPitch = -0.08726646f;  // -5 degrees
  static constexpr float kMaxPitch = 1.3089969f;    // 75 degrees
  static constexpr float kMaxOffset = 0.5f;
  static constexpr float kMinHeight = 0.5f;
  static constexpr float kMaxHeight = 1.5f;
  static constexpr float kMinDistance = 2.25f;
  static constexpr float kMaxDistance = 6.5f;

  float x = 0.0f;
  float height = 1.0f;
  float z = 0.0f;
  float pitch = 0.0f;  // radians
  float yaw = 0.0f;    // radians, [0, 2 pi)
  float distance = 3.5f;
};

// One frame's input to the camera: turn (h) and tilt (v), each -1 to 1; in the model view also
// pan (panH across the screen, panV up and down) and a zoom step (+1 out, -1 in, 0 none).
struct CostumeCameraInput {
  float h = 0.0f;
  float v = 0.0f;
  float panH = 0.0f;
  float panV = 0.0f;
  int32_t zoom = 0;
};

// Steps the camera by the input over dt (full input: 5 degrees of turn and tilt, 0.05 of pan
// along (rightX, rightZ), 2 degrees' worth of height and 0.1 of distance per 1/30 s); pan and
// zoom only in the model view. True when a value changed.
bool StepCostumeCamera(CostumeCamera& camera, const CostumeCameraInput& input, bool modelView, float dt,
                       float rightX = 1.0f, float rightZ = 0.0f);

}  // namespace tenvo::campmenu
