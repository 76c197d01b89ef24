// The battle camera over the field camera: its distances for the turn battle. Following and
// framing the charas come with the battle camera.
#pragma once

namespace tenvo::battle {

class CameraController {
 public:
  float nearDistance = 4.5f;
  float farDistance = 40.0f;
  float defaultDistance = 5.0f;
};

}  // namespace tenvo::battle
