// Rotations handed to cameras as quaternions: a turn about the X axis (pitch) or the Y axis (yaw).
#pragma once

#include <cmath>

#include "platform/vectormath/vectormath.h"

namespace tenvo::camera {

inline vmath::Quat RotationAboutX(float angle) {
  return vmath::Quat(std::sin(angle * 0.5f), 0.0f, 0.0f, std::cos(angle * 0.5f));
}

inline vmath::Quat RotationAboutY(float angle) {
  return vmath::Quat(0.0f, std::sin(angle * 0.5f), 0.0f, std::cos(angle * 0.5f));
}

}  // namespace tenvo::camera
