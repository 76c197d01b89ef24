// Key-framed camera paths: a controller records keys (a value, the curve into it and its time)
// and plays them back by time, with linear, quadratic, step, cosine, Hermite and natural-spline
// segments. Rotation paths hold pitch, yaw and roll in radians; distance and fov paths use x.
#pragma once

#include <cstdint>

#include "core/templates/vrx_array.h"
#include "platform/vectormath/vectormath.h"

namespace tenvo::camera {

// Segment curves, named by the kind stored in the later key of a segment; every other kind (the
// easings 3 and 4, and -1) plays as the cosine ease-in-out.
enum PathInterpolation : int32_t {
  kPathLinear = 0,
  kPathQuadraticIn = 1,
  kPathQuadraticOut = 2,
  kPathStep = 5,
  kPathHermite = 6,
  kPathSpline = 7,
};

struct CameraPathKey {
  vmath::Vector3 value;
  // Natural-spline coefficients of the segment that starts at this key.
  vmath::Vector3 c1;
  vmath::Vector3 c2;
  vmath::Vector3 c3;
  vmath::Vector3 outTangent;
  vmath::Vector3 inTangent;
  int32_t interpolation = kPathLinear;
  float time = 0.0f;  // seconds from the path's start
};

class CameraPath {
 public:
  void AddKey(const CameraPathKey& key) { keys.PushBack(key); }
  // Forgets the keys (the storage stays for the next recording).
  void Empty() {
    keys.RemoveAll();
    built = false;
  }
  // Works out the tangents and the spline coefficients of the recorded keys.
  void Build();
  // The value at `time`: true while the time lies within the keys, false (with the last key's
  // value) past the last one and (with `out` untouched) on an empty path.
  bool Evaluate(float time, vmath::Vector3* out) const;

  vrx::Array<CameraPathKey> keys;
  bool built = false;
};

}  // namespace tenvo::camera
