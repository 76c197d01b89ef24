/*
 * Turns a listener and an emitter into a pan angle, a pan blend and a distance gain. Setup must
 * come first; Update then picks a path by shape, reducing a polyline or volume to the point
 * nearest the listener before it works out the results. DampRear scales the gain by the pan
 * values, so it has to follow them. The points and the listener's floats are held by pointer and
 * must stay alive while updates run.
 */
#include "core/audio/engine/audio_3d_module.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "core/memory/vrx_memory.h"

namespace vrx::audio {
namespace {

constexpr float k3dPi = 3.14159265f;
constexpr float k3dTwoPi = 2.0f * k3dPi;

// Into (-pi, pi]: first into [0, 2 pi), then the upper half down by 2 pi. NaN stays NaN.
float Wrap3dAngle(float angle) {
  // One turn is enough, since callers pass a yaw or the difference of two yaws. A difference of 3
  // pi/2 becomes -pi/2, and -pi becomes pi.
  if (angle < 0.0f) angle += k3dTwoPi;
  if (angle >= k3dTwoPi) angle -= k3dTwoPi;
  if (angle > k3dPi) angle -= k3dTwoPi;
  return angle;
}

float Horizontal3dDistance(const vmath::Vector3& a, const vmath::Vector3& b) {
  const float dx = b.x - a.x, dz = b.z - a.z;
  return std::sqrt(dx * dx + dz * dz);
}

vmath::Vector3 ClosestOnSegment(const vmath::Vector3& a, const vmath::Vector3& b, const vmath::Vector3& p) {
  const vmath::Vector3 ab = b - a;
  const float lengthSqr = vmath::LengthSqr(ab);
  // A segment shorter than about 0.001 counts as a point, which avoids dividing by a length near
  // zero.
  if (lengthSqr < 1.0000001e-6f) return (a + b) * 0.5f;
  const float t = std::clamp(vmath::Dot(p - a, ab) / lengthSqr, 0.0f, 1.0f);
  return a + ab * t;
}

}  // namespace

void Audio3dModule::Setup(const Audio3dParam& param, const float* listenerPositionIn, const float* listenerFrontIn) {
  mode = param.mode;
  enabled = param.enabled;
  noPan = param.noPan;
  useNear = param.useNear;
  points = param.points;
  pointCount = param.pointCount;
  nearDistance = param.nearDistance;
  farDistance = param.farDistance;
  if (enabled != 0 && ComputeEmitterBounds(points, pointCount, &centre, &radius, &outerRadius)) {
    position = centre;
  } else {
    position = param.position;
    SetTransform(param.axes);
  }
  listenerPosition = listenerPositionIn;
  listenerFront = listenerFrontIn;
}

void Audio3dModule::SetTransform(const vmath::Vector3 (&newAxes)[3]) {
  if (mode != Audio3dParam::kModeBox && mode != Audio3dParam::kModeCylinder) return;
  for (int i = 0; i < 3; ++i) axes[i] = newAxes[i];
  inverseAxes = vmath::Inverse(vmath::Matrix3(axes[0], axes[1], axes[2]));
}

vmath::Vector3 Audio3dModule::ListenerPosition() const {
  if (listenerPosition == nullptr) return vmath::Vector3(0.0f, 0.0f, 0.0f);
  return vmath::Vector3(listenerPosition[0], listenerPosition[1], listenerPosition[2]);
}

vmath::Vector3 Audio3dModule::ListenerFront() const {
  if (listenerFront == nullptr) return vmath::Vector3(0.0f, 0.0f, -1.0f);
  return vmath::Vector3(listenerFront[0], listenerFront[1], listenerFront[2]);
}

float Audio3dModule::Yaw(const vmath::Vector3& direction) { return Wrap3dAngle(-std::atan2(direction.x, -direction.z)); }

// Multiplies two shares. Inside the blend radius the first is a square root, so a quarter of the
// way out gives 0.5. The second is horizontal over full distance: a target 3 across and 4 up gives
// 0.6.
float Audio3dModule::Blend(const vmath::Vector3& listener, const vmath::Vector3& target, float blendRadius) {
  const float distance = vmath::Length(target - listener);
  float blend = 1.0f;
  if (blendRadius >= 0.001f && distance < blendRadius) blend = std::sqrt(distance / blendRadius);
  if (distance >= 0.001f) return blend * (Horizontal3dDistance(listener, target) / distance);
  return blend;
}

float Audio3dModule::Attenuation(float distance, float farDistance, float nearDistance) {
  if (std::isnan(distance)) return 0.0f;
  // Near is cut to far and then to no less than 0, and the range is at least 0.001, so the
  // divisors below stay above zero.
  const float nearClamped = std::max(std::min(nearDistance, farDistance), 0.0f);
  const float range = std::max(farDistance - nearClamped, 0.001f);
  const float knee = 0.75f * range;
  const float x = std::max(distance - nearClamped, 0.0f);
  // With near 0 and far 40 the knee is 30 and the reference 3: the gain is 1 up to 3, 0.5 at 6,
  // 0.1 at 30 and 0.05 at 35.
  if (x < knee) {
    const float reference = std::max(0.001f, 0.1f * knee);
    const float decibels = -20.0f * std::log10(std::max(reference, x) / reference);
    return decibels >= -100.0f ? std::pow(10.0f, decibels / 20.0f) : 0.0f;
  }
  if (x < range) return (range - x) / (range - knee) * 0.1f;
  return 0.0f;
}

void Audio3dModule::DampRear() {
  // Straight behind, the cosine is -1, so a fully panned source keeps 0.631 of its gain, about -4
  // dB. The gain is changed in place, so this may run only once per computed gain.
  const float facing = std::cos(panAngle) * panBlend;
  if (facing < 0.0f) gain *= 1.0f - 0.369f * std::fabs(facing);
}

void Audio3dModule::UpdatePoint(const vmath::Vector3& source, float blendRadius, float gainNear) {
  const vmath::Vector3 listener = ListenerPosition();
  if (noPan != 0) {
    panAngle = 0.0f;
    panBlend = 0.0f;
  } else {
    // The difference of the two yaws is the angle from where the listener faces. Facing +x (-pi/2)
    // with the source along -z (0) gives pi/2, to the left.
    panAngle = Wrap3dAngle(Yaw(source - listener) - Yaw(ListenerFront()));
    panBlend = Blend(listener, source, blendRadius);
  }
  gain = Attenuation(vmath::Length(source - listener), farDistance, gainNear);
  if (noPan == 0) DampRear();
}

void Audio3dModule::UpdatePolyline() {
  // The radius is horizontal, so points stacked in a vertical line also end up here and sound from
  // their centre.
  if (radius < 0.001f) {
    UpdatePoint(position, nearDistance, useNear != 0 ? nearDistance : 0.0f);
    return;
  }
  const vmath::Vector3 listener = ListenerPosition();
  vmath::Vector3 closest = ClosestOnSegment(points[0], points[1], listener);
  float closestSqr = vmath::LengthSqr(closest - listener);
  for (uint32_t i = 1; i + 1 < pointCount; ++i) {
    const vmath::Vector3 candidate = ClosestOnSegment(points[i], points[i + 1], listener);
    const float candidateSqr = vmath::LengthSqr(candidate - listener);
    if (candidateSqr < closestSqr) {
      closest = candidate;
      closestSqr = candidateSqr;
    }
  }
  const bool volume = mode == Audio3dParam::kModeBox || mode == Audio3dParam::kModeCylinder;
  gain = Attenuation(vmath::Length(closest - listener), farDistance, volume || useNear == 0 ? 0.0f : nearDistance);
  if (noPan != 0) {
    panAngle = 0.0f;
    panBlend = 0.0f;
    return;
  }
  // Inside the area the points cover the sound comes from all around; the pan grows to full
  // between the radius and the outer radius.
  panAngle = Wrap3dAngle(Yaw(centre - listener) - Yaw(ListenerFront()));
  const float blend = Blend(listener, closest, nearDistance);
  const float toCentre = vmath::Length(centre - listener);
  float share = 1.0f;
  // A radius of 3 has an outer radius of about 4.91, so at 3.955 from the centre the share is 0.5.
  if (toCentre <= radius) {
    share = 0.0f;
  } else if (toCentre < outerRadius) {
    share = (toCentre - radius) / (outerRadius - radius);
  }
  panBlend = share * blend;
  DampRear();
}

void Audio3dModule::UpdateVolume() {
  const vmath::Vector3 listener = ListenerPosition();
  // In local space the shape spans -0.5 to 0.5 along each axis, so an axis vector carries the full
  // edge length. Clamping leaves a listener inside where it is, which makes the distance about 0.
  vmath::Vector3 local = inverseAxes * (listener - position);
  if (mode == Audio3dParam::kModeBox) {
    local = vmath::Vector3(std::clamp(local.x, -0.5f, 0.5f), std::clamp(local.y, -0.5f, 0.5f),
                           std::clamp(local.z, -0.5f, 0.5f));
  } else {
    const float across = std::sqrt(local.x * local.x + local.z * local.z);
    const float scale = across > 0.5f ? 0.5f / across : 1.0f;
    local = vmath::Vector3(local.x * scale, std::clamp(local.y, -0.5f, 0.5f), local.z * scale);
  }
  const vmath::Vector3 closest = position + axes[0] * local.x + axes[1] * local.y + axes[2] * local.z;
  UpdatePoint(closest, farDistance, 0.0f);
  // A NaN in any result silences the emitter and zeroes its angle; a blend that is still a number
  // is halved.
  if (std::isnan(panAngle) || std::isnan(panBlend) || std::isnan(gain)) {
    panAngle = 0.0f;
    gain = 0.0f;
    panBlend = std::isnan(panBlend) ? 0.0f : panBlend / 2.0f;
  }
}

void Audio3dModule::Update() {
  if (enabled == 0) return;
  // Points take precedence over the mode. A single point has no segment and falls through to the
  // branches below.
  if (points != nullptr && pointCount > 1) {
    UpdatePolyline();
  } else if (mode == Audio3dParam::kModeBox || mode == Audio3dParam::kModeCylinder) {
    UpdateVolume();
  } else {
    UpdatePoint(position, nearDistance, useNear != 0 ? nearDistance : 0.0f);
  }
}

bool Audio3dModule::ComputeEmitterBounds(const vmath::Vector3* points, uint32_t count, vmath::Vector3* centre,
                                         float* radius, float* outerRadius) {
  *centre = vmath::Vector3(0.0f, 0.0f, 0.0f);
  *radius = 0.0f;
  *outerRadius = 0.0f;
  // The outs are already zeroed here, so a caller may read them after false.
  if (points == nullptr || count == 0) return false;
  vmath::Vector3 low = points[0], high = points[0];
  for (uint32_t i = 1; i < count; ++i) {
    low = vmath::Vector3(std::min(low.x, points[i].x), std::min(low.y, points[i].y), std::min(low.z, points[i].z));
    high = vmath::Vector3(std::max(high.x, points[i].x), std::max(high.y, points[i].y), std::max(high.z, points[i].z));
  }
  *centre = (low + high) * 0.5f;
  float largest = 0.0f;
  for (uint32_t i = 0; i < count; ++i) {
    const float dx = points[i].x - centre->x, dz = points[i].z - centre->z;
    largest = std::max(largest, dx * dx + dz * dz);
  }
  *radius = std::sqrt(largest);
  *outerRadius = *radius + 2.0f * *radius / k3dPi;
  return true;
}

bool Audio3dModule::GetLineBounds(const vmath::Vector3* points, uint32_t count, vmath::Vector3* centre,
                                  float* radius, float* reach) {
  return ComputeEmitterBounds(points, count, centre, radius, reach);
}

void Audio3dModule::ClearParamPoints(Audio3dParam& param) {
  // The list must come from AllocateMemory, as SetParamPoints makes it. Setup keeps just the
  // pointer, so a module holding this list must not be updated afterwards.
  FreeMemory(const_cast<vmath::Vector3*>(param.points));
  param.points = nullptr;
  param.pointCount = 0;
}

void Audio3dModule::SetParamPoints(Audio3dParam& param, const vmath::Vector3* source, uint32_t count, bool freeOld) {
  if (source == nullptr || count == 0) return;
  // The old list goes before the copy is made, so the source must not be that list. Without
  // freeOld the old pointer is overwritten and its owner has to hold it elsewhere.
  if (freeOld) ClearParamPoints(param);
  void* memory = AllocateMemory(sizeof(vmath::Vector3) * count);
  if (memory == nullptr) {
    param.points = nullptr;
    param.pointCount = 0;
    return;
  }
  auto* copy = static_cast<vmath::Vector3*>(memory);
  for (uint32_t i = 0; i < count; ++i) new (&copy[i]) vmath::Vector3(source[i]);
  param.points = copy;
  param.pointCount = count;
}

}  // namespace vrx::audio
