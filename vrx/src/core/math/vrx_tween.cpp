/*
 * Moves a value towards a target by turning elapsed time into an eased fraction and blending start
 * and target with it. Update and Step both go through Advance, which moves the clock and reports
 * whether the leg was still running; once it was not, the target itself is the result, free of
 * rounding.
 */
#include "core/math/vrx_tween.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace vrx {
namespace {

float Blend(float start, float target, float e) { return (target - start) * e + start; }
Vector2 Blend(const Vector2& start, const Vector2& target, float e) {
  return Vector2(Blend(start.x, target.x, e), Blend(start.y, target.y, e));
}
vmath::Vector3 Blend(const vmath::Vector3& start, const vmath::Vector3& target, float e) {
  return (target - start) * e + start;
}
vmath::Vector4 Blend(const vmath::Vector4& start, const vmath::Vector4& target, float e) {
  return (target - start) * e + start;
}
vmath::Quat Blend(const vmath::Quat& start, const vmath::Quat& target, float e) {
  return vmath::Slerp(e, start, target);
}

// Moves the clock on and gives the eased fraction; false once the time is used up.
bool Advance(float& elapsed, float duration, EasingType easing, float dt, float& eased) {
  // Tested before the division below, so a duration of 0 is not divided by.
  if (elapsed >= duration) return false;
  // Capped so the last step gives t = 1: in a leg of 1 second, 0.9 + 0.2 counts as 1.
  elapsed = std::min(elapsed + dt, duration);
  eased = ApplyEasing(easing, elapsed / duration);
  return true;
}

// Rounds down; values beyond the 32-bit range (only reachable through broken records) saturate.
int32_t FloorToInt32(float value) {
  const float floored = std::floor(value);
  // INT32_MAX has no exact float, so the test is against 2^31. NaN fails both tests and gives
  // INT32_MIN.
  if (floored >= 2147483648.0f) return INT32_MAX;
  if (floored >= -2147483648.0f) return static_cast<int32_t>(floored);
  return INT32_MIN;
}

}  // namespace

float ApplyEasing(EasingType easing, float t) {
  switch (easing) {
    case kEasingQuadraticIn:
      return t * t;
    case kEasingQuadraticOut:
      return 1.0f - (1.0f - t) * (1.0f - t);
    case kEasingCosineInOut:
      return 0.5f * std::cos(kPi * t + kPi) + 0.5f;
    case kEasingSineInOut:
      return t < 0.5f ? 0.5f * std::sin(kPi * t) : 1.0f - 0.5f * std::sin(kPi * t);
    case kEasingStepAtEnd:
      return t < 1.0f ? 0.0f : 1.0f;
    default:
      return t;
  }
}

template <typename T>
void Tween<T>::Update(float dt) {
  float e = 0.0f;
  current = Advance(elapsed, duration, easing, dt, e) ? Blend(start, target, e) : target;
}

template <typename T>
void Tween<T>::Start(const T& newTarget, float newDuration, int32_t newEasing) {
  // Done before start is copied, so start, target and current agree when no time is given.
  if (newDuration <= 0.0f) current = newTarget;
  start = current;
  target = newTarget;
  duration = newDuration;
  elapsed = 0.0f;
  if (newEasing != kKeepEasing) easing = static_cast<EasingType>(newEasing);
}

template struct Tween<float>;
template struct Tween<Vector2>;
template struct Tween<vmath::Vector3>;
template struct Tween<vmath::Vector4>;
template struct Tween<vmath::Quat>;

int32_t TweenInt::Step(float dt) {
  float e = 0.0f;
  // Floor, not truncation: halfway from 0 to -5 is -2.5, which gives -3.
  current = Advance(elapsed, duration, easing, dt, e)
                ? FloorToInt32(Blend(static_cast<float>(start), static_cast<float>(target), e))
                : target;
  return current;
}

}  // namespace vrx
