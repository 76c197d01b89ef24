// The audio engine's 3D module: how a sound placed in the world reaches the listener. Each sampler
// track has one; per update it turns the listener and the emitter (a point, a polyline, a box or a
// cylinder) into a pan angle, a pan blend and a distance gain. Scene sounds also use the bounds of
// a line source to decide when the listener is near.
#pragma once

#include <cstdint>

#include "core/audio/engine/audio.h"
#include "platform/vectormath/vectormath.h"

namespace vrx::audio {

class Audio3dModule {
 public:
  Audio3dModule() = default;
  virtual ~Audio3dModule() = default;

  // Takes the parameters; the points stay the caller's. With points the position is their
  // centre, else the param's position with its axes. The listener fields are read at each
  // update; null reads as the origin facing (0, 0, -1).
  void Setup(const Audio3dParam& param, const float* listenerPosition, const float* listenerFront);
  // Box and cylinder only: the axes and the inverse of their matrix.
  void SetTransform(const vmath::Vector3 (&axes)[3]);
  // Recomputes the results while enabled; a disabled module keeps its last ones.
  void Update();

  // The centre of the points' axis-aligned bounds, the largest horizontal (x, z) distance of a
  // point from it, and the outer radius radius + 2 radius / pi. One point gives that point and
  // zeros; none gives zeros and false.
  static bool ComputeEmitterBounds(const vmath::Vector3* points, uint32_t count, vmath::Vector3* centre,
                                   float* radius, float* outerRadius);
  // The same bounds under the name scene sounds know.
  static bool GetLineBounds(const vmath::Vector3* points, uint32_t count, vmath::Vector3* centre, float* radius,
                            float* reach);

  // The yaw of a direction, -atan2(x, -z) in (-pi, pi]: 0 along -z, -pi/2 along +x.
  static float Yaw(const vmath::Vector3& direction);
  // How much a source is panned: less above or below the listener, and less inside `radius`.
  static float Blend(const vmath::Vector3& listener, const vmath::Vector3& target, float radius);
  // The distance gain: 1 up to a tenth of the knee (three quarters of the range), falling with
  // the distance beyond it to 0.1 at the knee, then linearly to 0 at the range. NaN gives 0.
  static float Attenuation(float distance, float farDistance, float nearDistance);

  // The track copy's point list: freed, or replaced by a fresh copy (nothing for no source
  // points). A copy that cannot be had leaves no points.
  static void ClearParamPoints(Audio3dParam& param);
  static void SetParamPoints(Audio3dParam& param, const vmath::Vector3* points, uint32_t count, bool freeOld);

  uint8_t enabled = 0;
  uint8_t noPan = 0;
  uint8_t useNear = 0;
  int32_t mode = Audio3dParam::kModePoint;
  vmath::Vector3 axes[3] = {vmath::Vector3(1.0f, 0.0f, 0.0f), vmath::Vector3(0.0f, 1.0f, 0.0f),
                            vmath::Vector3(0.0f, 0.0f, 1.0f)};
  vmath::Matrix3 inverseAxes = vmath::Matrix3::Identity();
  vmath::Vector3 position{0.0f, 0.0f, 0.0f};
  float nearDistance = 0.0f;
  float farDistance = 50.0f;
  const vmath::Vector3* points = nullptr;
  uint32_t pointCount = 0;
  vmath::Vector3 centre{0.0f, 0.0f, 0.0f};
  float radius = 0.0f;
  float outerRadius = 0.0f;
  const float* listenerPosition = nullptr;
  const float* listenerFront = nullptr;
  float panAngle = 0.0f;  // radians, negative to the right
  float panBlend = 1.0f;
  float gain = 1.0f;

 private:
  vmath::Vector3 ListenerPosition() const;
  vmath::Vector3 ListenerFront() const;
  // Pan, blend (within `blendRadius`) and gain of a point source, with the rear damping.
  void UpdatePoint(const vmath::Vector3& source, float blendRadius, float gainNear);
  void UpdatePolyline();
  void UpdateVolume();
  void DampRear();
};

}  // namespace vrx::audio
