// The delay formula the skill effects and the battle charas share: a base time scaled by the
// speed of the one who waits.
#pragma once

#include <cstdint>

namespace tenvo::battle {

// The constant that scales every delay, and the delay of a chara without speed.
inline constexpr uint32_t kConstantDelayScale = 23;
inline constexpr float kDelayWithoutSpeed = 100.0f;

// base / speed × constant 23; kDelayWithoutSpeed for a speed of 0; results between 0 and 1 become 1.
float ScaleDelayBySpeed(float base, int32_t speed);

}  // namespace tenvo::battle
