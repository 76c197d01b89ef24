#include "camera/camera_path.h"

#include <cmath>

#include "core/math/vrx_math.h"

namespace tenvo::camera {
namespace {

// Times closer than this are one time: a key of negative duration shares the time of the key
// before it, and dividing by their difference would give infinities.
constexpr float kTimeEpsilon = 1.1920929e-7f;

vmath::Vector3 Mix(const vmath::Vector3& a, const vmath::Vector3& b, float w) { return a + (b - a) * w; }

// The natural spline of the segment starting at `key`, at u in [0, 1].
vmath::Vector3 Spline(const CameraPathKey& key, float u) {
  return ((key.c3 * u + key.c2) * u + key.c1) * u + key.value;
}

vmath::Vector3 Hermite(const CameraPathKey& from, const CameraPathKey& to, float span, float u) {
  const float u2 = u * u;
  const float u3 = u2 * u;
  return from.value * (2.0f * u3 - 3.0f * u2 + 1.0f) + to.value * (3.0f * u2 - 2.0f * u3) +
         from.outTangent * (span * (u3 - 2.0f * u2 + u)) + to.inTangent * (span * (u3 - u2));
}

}  // namespace

void CameraPath::Build() {
  const uint64_t n = keys.GetCount();
  built = n > 0;
  if (n == 0) return;
  const vmath::Vector3 zero(0.0f);
  for (uint64_t k = 0; k < n; ++k) {
    CameraPathKey& key = keys[k];
    key.outTangent = zero;
    key.inTangent = zero;
    key.c1 = zero;
    key.c2 = zero;
    key.c3 = zero;
  }
  for (uint64_t k = 1; k + 1 < n; ++k) {
    const float span = keys[k + 1].time - keys[k - 1].time;
    if (span > kTimeEpsilon) {
      keys[k].outTangent = (keys[k + 1].value - keys[k - 1].value) / span;
      keys[k].inTangent = keys[k].outTangent;
    }
  }
  // Natural cubic spline over the key index: c2[k-1] + 4 c2[k] + c2[k+1] = 3 (v[k+1] - 2 v[k] +
  // v[k-1]) for the inner keys, c2 zero at both ends. Forward elimination keeps the reduced
  // super-diagonal in c3.x and the reduced right side in c2, so no scratch storage is needed.
  for (uint64_t k = 1; k + 1 < n; ++k) {
    const float previousUpper = k > 1 ? keys[k - 1].c3.x : 0.0f;
    const vmath::Vector3 previousRight = k > 1 ? keys[k - 1].c2 : zero;
    const float pivot = 4.0f - previousUpper;
    const vmath::Vector3 right = (keys[k + 1].value - keys[k].value * 2.0f + keys[k - 1].value) * 3.0f;
    keys[k].c3.x = 1.0f / pivot;
    keys[k].c2 = (right - previousRight) / pivot;
  }
  for (uint64_t k = n - 1; k-- > 1;) {
    keys[k].c2 = keys[k].c2 - keys[k + 1].c2 * keys[k].c3.x;
  }
  for (uint64_t k = 0; k + 1 < n; ++k) {
    keys[k].c3 = (keys[k + 1].c2 - keys[k].c2) / 3.0f;
    keys[k].c1 = (keys[k + 1].value - keys[k].value) - keys[k].c2 - keys[k].c3;
  }
  keys[n - 1].c1 = zero;
  keys[n - 1].c3 = zero;
  if (n == 2) {
    // Two keys play linearly; the first keeps the slope and intercept over time.
    const float span = keys[1].time - keys[0].time;
    const vmath::Vector3 slope = span > kTimeEpsilon ? (keys[1].value - keys[0].value) / span : zero;
    keys[0].c1 = slope;
    keys[0].c2 = keys[0].value - slope * keys[0].time;
  }
}

bool CameraPath::Evaluate(float time, vmath::Vector3* out) const {
  const uint64_t n = keys.GetCount();
  if (n == 0) return false;
  for (uint64_t i = 0; i < n; ++i) {
    const CameraPathKey& key = keys[i];
    if (key.time < time) continue;
    // On a key, or before the first one.
    if (std::fabs(time - key.time) <= kTimeEpsilon || i == 0) {
      *out = key.value;
      return true;
    }
    const CameraPathKey& previous = keys[i - 1];
    const float span = key.time - previous.time;
    if (span < 0.0f) continue;
    if (span <= kTimeEpsilon) {
      // Reached only after skipping a reversed segment: the two keys share a time.
      *out = key.value;
      return true;
    }
    const float u = (time - previous.time) / span;
    switch (key.interpolation) {
      case kPathLinear:
        *out = Mix(previous.value, key.value, u);
        break;
      case kPathQuadraticIn:
        *out = Mix(previous.value, key.value, u * u);
        break;
      case kPathQuadraticOut:
        *out = Mix(previous.value, key.value, 1.0f - (u - 1.0f) * (u - 1.0f));
        break;
      case kPathStep:
        *out = previous.value;
        break;
      case kPathHermite:
      case kPathSpline: {
        if (n == 2) {
          *out = Mix(previous.value, key.value, u);
          break;
        }
        const bool hermite = key.interpolation == kPathHermite;
        const vmath::Vector3 own = hermite ? Hermite(previous, key, span, u) : Spline(previous, u);
        const int32_t otherKind = hermite ? kPathSpline : kPathHermite;
        if (previous.interpolation != otherKind) {
          *out = own;
          break;
        }
        // A change of curve blends from the earlier key's curve into this key's.
        const vmath::Vector3 other = hermite ? Spline(previous, u) : Hermite(previous, key, span, u);
        *out = other * (1.0f - u) + own * u;
        break;
      }
      default:
        *out = Mix(previous.value, key.value, 0.5f + 0.5f * std::cos(vrx::kPi * u + vrx::kPi));
        break;
    }
    return true;
  }
  *out = keys[n - 1].value;
  return false;
}

}  // namespace tenvo::camera
