// The field camera's controller: the three values scripts and map loads steer (the distance from
// the followed character, the look offset and the pitch), each a tween along the camera's own
// curve; the camera manager runs it as the controller of slot 0, whose record it then steps as
// every controller does. Following the character with them comes with the field camera.
#pragma once

#include "camera/camera_controller.h"
#include "core/vrx_tween.h"
#include "platform/vectormath/vectormath.h"

namespace tenvo::fieldmap {

class CameraController : public camera::Controller {
 public:
  static constexpr float kDefaultDistance = 5.0f;
  static constexpr float kDefaultLookHeight = 1.6f;

  // Advances the three tweens, then the slot's record.
  void Update(float dt) override;
  // Puts all three at the values at once (a map load, a skipped story event).
  void SetAtOnce(float newDistance, const vmath::Vector3& newLookOffset, float newPitch);

  vrx::Tween<float> distance{kDefaultDistance, kDefaultDistance, kDefaultDistance};
  vrx::Tween<vmath::Vector3> lookOffset{vmath::Vector3(0.0f, kDefaultLookHeight, 0.0f),
                                        vmath::Vector3(0.0f, kDefaultLookHeight, 0.0f),
                                        vmath::Vector3(0.0f, kDefaultLookHeight, 0.0f)};
  // Radians, a rotation about the camera's x axis.
  vrx::Tween<float> pitch;
};

}  // namespace tenvo::fieldmap
