// Tweens: plain records that move a value from a start to a target over a duration along an
// easing curve, advanced once per frame by their owner. Floats and vectors move per component,
// quaternions along the shorter arc. A zero-filled record is a finished linear tween.
#pragma once

#include <cstdint>

#include "core/math/vrx_math.h"
#include "platform/vectormath/vectormath.h"

namespace vrx {

// Curves over the elapsed fraction t in [0, 1]; any other value is linear.
enum EasingType : int32_t {
  kEasingLinear = 0,
  kEasingQuadraticIn = 1,   // t^2
  kEasingQuadraticOut = 2,  // 1 - (1 - t)^2
  kEasingCosineInOut = 3,   // 0.5 cos(pi t + pi) + 0.5
  kEasingSineInOut = 4,     // 0.5 sin(pi t) below t = 0.5, then 1 - 0.5 sin(pi t)
  kEasingStepAtEnd = 5,     // 0 until t reaches 1
};

// Passed as the easing of a new leg to keep the easing of the previous one.
inline constexpr int32_t kKeepEasing = -1;

float ApplyEasing(EasingType easing, float t);

// Defined for float, Vector2, vmath::Vector3, vmath::Vector4 and vmath::Quat.
template <typename T>
struct Tween {
  T start{};
  T target{};
  T current{};
  float duration = 0.0f;
  float elapsed = 0.0f;
  EasingType easing = kEasingLinear;

  // Advances by dt seconds; once the time is used up the value is the target.
  void Update(float dt);
  // A new leg from the current value. A duration of 0 or less reaches the target at once.
  void Start(const T& newTarget, float newDuration, int32_t newEasing);
  // The value at once: start, target and current, with no leg running and linear easing.
  void Set(const T& value) {
    start = value;
    target = value;
    current = value;
    duration = 0.0f;
    elapsed = 0.0f;
    easing = kEasingLinear;
  }
  bool IsFinished() const { return elapsed >= duration; }
};

// The integer form: the eased value is rounded down.
struct TweenInt {
  int32_t start = 0;
  int32_t target = 0;
  int32_t current = 0;
  float duration = 0.0f;
  float elapsed = 0.0f;
  EasingType easing = kEasingLinear;

  // Advances by dt seconds and returns the current value.
  int32_t Step(float dt);
  bool IsFinished() const { return elapsed >= duration; }
};

}  // namespace vrx
