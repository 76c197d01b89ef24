/*
 * Loads, saves and samples a curve of timed keys. A curve comes from a JSON node through Load or
 * from a model block through Read, and Save writes the JSON form Load takes. EvaluateKeys first
 * treats a time outside the keys by the pre or post mode, then finds the two keys around it and
 * blends them by their interp kinds. The attr decides how many of a key's four components are
 * stored, and whether a linear blend is a rotation. Sampling relies on keys in ascending time
 * order; both readers keep the order they find.
 */
#include "core/animation/animation_curve.h"

#include <cmath>

#include "core/debug/debug_print.h"
#include "core/resource/vrx_model_block_reader.h"
#include "core/text/vrx_hash.h"
#include "platform/vectormath/vectormath.h"

namespace vrx {
namespace {

// A member that is not a string leaves the old text in place instead of clearing it.
void ReadStringMember(const JSON& object, const char* key, String* out) {
  const JSON member = object.impl->Find(object, key);
  if (object.impl->GetType(member) == kJSONTypeString) *out = object.impl->GetString(member);
}

bool IsNumber(uint8_t type) { return type == kJSONTypeNumber || type == kJSONTypeFloat || type == kJSONTypeInt; }

// A binary document may hold numbers that are not finite; a key reads them as 0, so that a curve
// is always saved as it was read (a text document has no place for them).
float Finite(float value) { return std::isfinite(value) ? value : 0.0f; }

// The key is reset first, so an element that is not valid or lacks members gives default values
// and still takes its place in the list.
void ReadKey(const JSON& element, AnimationCurve::Key* key) {
  *key = AnimationCurve::Key();
  if (!element.IsValid()) return;
  key->time = Finite(JSON::GetFloat(element, "time", 0.0f));
  key->interp = JSON::GetInt(element, "interp", 0);
  key->in_x = Finite(JSON::GetFloat(element, "in_x", 0.0f));
  key->in_y = Finite(JSON::GetFloat(element, "in_y", 0.0f));
  key->out_x = Finite(JSON::GetFloat(element, "out_x", 0.0f));
  key->out_y = Finite(JSON::GetFloat(element, "out_y", 0.0f));
  const JSON value = element.impl->Find(element, "value");
  if (element.impl->GetType(value) != kJSONTypeArray) return;
  const uint32_t count = element.impl->GetCount(value);
  // A key has four components; numbers beyond them are ignored.
  for (uint32_t i = 0; i < count && i < 4; ++i) {
    const JSON number = element.impl->GetElement(value, i);
    // An entry that is no number becomes 0 and keeps its position, so the components after it do
    // not shift.
    key->value[i] = IsNumber(element.impl->GetType(number)) ? Finite(element.impl->GetFloat(number)) : 0.0f;
  }
}

// Where the segment search lands: the first key whose time is not less than t.
uint64_t FindSegmentEnd(const Array<AnimationCurve::Key>& keys, float t) {
  // Halves the range until fewer than four keys are left, then walks. For times 0, 1, 2, 3, 4 and
  // t = 2.5, the middle key 2 is too early, low becomes 3, and the walk stops there at once. The
  // result is the key count when all keys are earlier than t.
  uint64_t low = 0;
  uint64_t high = keys.GetCount();
  while (high - low >= 4) {
    const uint64_t middle = low + (high - low) / 2;
    if (keys[middle].time < t) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  while (low < high && keys[low].time < t) ++low;
  return low;
}

void SetValue(float out[4], const float value[4], const float offset[4]) {
  for (int i = 0; i < 4; ++i) out[i] = value[i] + offset[i];
}

float ClampFactor(float span, float handle) {
  // A handle on the key itself would divide by zero: it stands for the steepest factor.
  const float factor = handle != 0.0f ? span / handle : 100.0f;
  return std::fmax(std::fmin(factor, 100.0f), 0.01f);
}

}  // namespace

// The number of components a key stores in a model block and in saved JSON. In memory a key has
// four in any case, and an attr not listed here stores one.
int32_t AnimationCurve::GetComponentCount(int32_t attr) {
  switch (attr) {
    case kAttrTranslation: case kAttrScale: case 14: return 3;
    case kAttrRotation: case 15: return 4;
    case 13: return 2;
    default: return 1;
  }
}

// Returns true in every case: a missing node or a missing Keys member leaves the present content
// as it is, Keys of another type gives an empty list, and so does a lack of memory.
bool AnimationCurve::Load(const JSON& node) {
  if (!node.IsValid()) return true;
  ReadStringMember(node, "name", &name);
  ReadStringMember(node, "target", &target);
  attr = JSON::GetInt(node, "attr", 0);
  pre = JSON::GetInt(node, "pre", 0);
  post = JSON::GetInt(node, "post", 0);
  const JSON keys = node.impl->Find(node, "Keys");
  if (!keys.IsValid()) return true;
  const uint32_t count = node.impl->GetType(keys) == kJSONTypeArray ? node.impl->GetCount(keys) : 0;
  if (!Keys.Resize(count)) {
    VRX_LOG(3, "AnimationCurve: no memory for %u keys", count);
    Keys.Clear();
    return true;
  }
  for (uint32_t i = 0; i < count; ++i) ReadKey(node.impl->GetElement(keys, i), &Keys[i]);
  return true;
}

bool AnimationCurve::Save(JSONImpl& document, const char* key) const {
  document.BeginObject(key);
  document.WriteString("name", name.CStr());
  document.WriteString("target", target.CStr());
  document.WriteInt("attr", attr);
  document.WriteInt("pre", pre);
  document.WriteInt("post", post);
  document.BeginArray("Keys");
  const int32_t components = GetComponentCount(attr);
  for (const Key& k : Keys) {
    document.BeginObject(nullptr);
    document.WriteFloat("time", k.time);
    document.WriteInt("interp", k.interp);
    document.WriteFloat("in_x", k.in_x);
    document.WriteFloat("in_y", k.in_y);
    document.WriteFloat("out_x", k.out_x);
    document.WriteFloat("out_y", k.out_y);
    document.BeginArray("value");
    // Only the components of the attr are written, so further numbers that Load accepted are
    // dropped on saving. Array elements have no name, hence the null key.
    for (int32_t i = 0; i < components; ++i) document.WriteFloat(nullptr, k.value[i]);
    document.EndArray();
    document.EndObject();
  }
  document.EndArray();
  document.EndObject();
  return true;
}

// Returns 0 on success and 1 on failure, the reverse of Load and Save. A failure can leave the
// curve partly filled.
int32_t AnimationCurve::Read(ModelBlockReader& in) {
  uint32_t count = 0;
  if (!in.ReadString(&name) || !in.ReadString(&target) || !in.ReadI32(&attr) || !in.ReadI32(&pre) ||
      !in.ReadI32(&post) || !in.ReadU32(&count)) {
    return 1;
  }
  const int32_t components = GetComponentCount(attr);
  // The fixed part is six 4-byte fields: time, interp and the four handle numbers. A rotation key
  // has 24 + 4 * 4 = 40 bytes.
  const uint64_t keyBytes = 24 + 4 * static_cast<uint64_t>(components);
  // The count comes from the data, so it is checked before memory is asked for by it.
  if (!in.Holds(count, keyBytes)) {
    VRX_LOG(3, "invalid mdl: key_count=%d", static_cast<int32_t>(count));
    return 1;
  }
  if (!Keys.Resize(count)) return 1;
  for (Key& key : Keys) {
    key = Key();
    // In the block the value follows the time directly, ahead of interp, unlike the order Save
    // uses.
    if (!in.ReadFloat(&key.time) || !in.Read(key.value, 4 * static_cast<uint64_t>(components)) ||
        !in.ReadI32(&key.interp) || !in.ReadFloat(&key.in_x) || !in.ReadFloat(&key.in_y) ||
        !in.ReadFloat(&key.out_x) || !in.ReadFloat(&key.out_y)) {
      return 1;
    }
  }
  targetHash = ComputeNameHash(target.CStr());
  return 0;
}

// Needs at least one key, and at least two when the mode that applies is linear, since that reads
// a neighbour of the end key.
void AnimationCurve::EvaluateKeys(const AnimationCurve& curve, float t, float out[4]) {
  const Array<Key>& keys = curve.Keys;
  const uint64_t n = keys.GetCount();
  const float zero[4] = {};
  const Key& first = keys[0];
  const Key& last = keys[n - 1];

  const float t0 = first.time;
  const float tN = last.time;
  const float length = tN - t0;
  float offset[4] = {};
  // Straight continuation through two end keys; a pair sharing one time holds the end value.
  auto extend = [out](const Key& end, const Key& a, const Key& b, float distance) {
    const float span = b.time - a.time;
    const float scale = span != 0.0f ? distance / span : 0.0f;
    for (int i = 0; i < 4; ++i) out[i] = end.value[i] + (b.value[i] - a.value[i]) * scale;
  };
  // Cycling over a range of length 0 has nothing to repeat: those modes hold the end value.
  auto mode = [length](int32_t m) {
    if (m == kLinear) return m;
    // The length is also a divisor below, so this test keeps a single key, or keys at one time,
    // from dividing by zero. Unknown modes hold the end value too.
    if ((m == kCycle || m == kCycleOffset || m == kOscillate) && length > 0.0f) return m;
    return static_cast<int32_t>(kConstant);
  };

  if (t < t0) {
    const float d = t0 - t;
    switch (mode(curve.pre)) {
      case kLinear: return extend(first, first, keys[1], t - t0);
      // Whole lengths are added until t is inside: with keys from 0 to 2 and t = -3, ceil(3 / 2) =
      // 2 lengths give t = 1.
      case kCycle: t += std::ceil(d / length) * length; break;
      case kCycleOffset: {
        const float k = std::ceil(d / length);
        t += k * length;
        // Each repeat before the start lies one full rise lower, so the curve joins up with itself
        // at the seams.
        for (int i = 0; i < 4; ++i) offset[i] = -k * (last.value[i] - first.value[i]);
        break;
      }
      case kOscillate: {
        const float k = std::ceil(d / (2.0f * length));
        // One swing there and back is two lengths long, and fabs mirrors about the last key. With
        // keys from 0 to 2 and t = -1, k is 1 and t becomes 2 - |-1 + 4 - 2| = 1.
        t = tN - std::fabs(t + 2.0f * k * length - tN);
        break;
      }
      default: return SetValue(out, first.value, zero);
    }
  } else if (t >= tN) {
    const float c = t - tN;
    switch (mode(curve.post)) {
      case kLinear: return extend(last, keys[n - 2], last, c);
      // Rounding up makes a seam show the last key and not the first: with keys from 0 to 2, t = 4
      // gives one length and t = 2. At the last key itself nothing is subtracted.
      case kCycle: t -= std::ceil(c / length) * length; break;
      case kCycleOffset: {
        const float k = std::ceil(c / length);
        t -= k * length;
        for (int i = 0; i < 4; ++i) offset[i] = k * (last.value[i] - first.value[i]);
        break;
      }
      case kOscillate: {
        const float k = std::ceil(c / (2.0f * length));
        // Mirrors about the first key: with keys from 0 to 2 and t = 3, k is 1 and t becomes |3 -
        // 4| = 1, on the way back.
        t = t0 + std::fabs(t - 2.0f * k * length - t0);
        break;
      }
      default: return SetValue(out, last.value, zero);
    }
  }

  // A time equal to a key's lands on that key as b, so r is 1 there and not 0 in the segment after
  // it.
  const uint64_t b = FindSegmentEnd(keys, t);
  if (b == 0) return SetValue(out, first.value, offset);
  if (b >= n) return SetValue(out, last.value, offset);
  const uint64_t a = b - 1;
  const Key& A = keys[a];
  const Key& B = keys[b];
  float gap = B.time - A.time;
  float r = 0.0f;
  if (gap > 0.0f) {
    r = (t - A.time) / gap;
  } else {
    gap = 0.0f;
  }

  int32_t kind = A.interp;
  // Tangent and spline need both keys to agree; otherwise the later key's kind decides the
  // segment.
  if ((A.interp == kInterpTangent || A.interp == kInterpSpline) && B.interp != A.interp) {
    kind = B.interp;
  } else if (A.interp == kInterpEaseIn || A.interp == kInterpEaseOut || A.interp == kInterpEaseInOut) {
    // Easing only bends r and then blends linearly. At r = 0.5 ease-in gives 0.25, ease-out 0.75,
    // and ease-in-out 0.5, where its two halves meet.
    if (A.interp == kInterpEaseIn) {
      r = r * r;
    } else if (A.interp == kInterpEaseOut) {
      r = r * (2.0f - r);
    } else {
      r = r < 0.5f ? 2.0f * r * r : (4.0f - 2.0f * r) * r - 1.0f;
    }
    kind = kInterpLinear;
  }

  switch (kind) {
    case kInterpLinear: {
      // Components of a quaternion cannot be blended one by one and stay a rotation of even speed,
      // so these go through Slerp.
      if (curve.attr == kAttrRotation) {
        const vmath::Quat q = vmath::Slerp(r, vmath::Quat(A.value[0], A.value[1], A.value[2], A.value[3]),
                                           vmath::Quat(B.value[0], B.value[1], B.value[2], B.value[3]));
        out[0] = q.x;
        out[1] = q.y;
        out[2] = q.z;
        out[3] = q.w;
        return;
      }
      for (int i = 0; i < 4; ++i) out[i] = A.value[i] + r * (B.value[i] - A.value[i]) + offset[i];
      return;
    }
    case kInterpTangent: {
      const float s = 1.0f - r;
      // The handles are absolute times and values. A handle at a third of the gap gives the factor
      // 3 of a plain cubic Bezier: for keys at 0 and 3 with out_x = 1, 3 / 1 = 3. Nearer handles
      // weigh more, up to 100.
      const float kOut = ClampFactor(gap, A.out_x - A.time);
      const float kIn = ClampFactor(gap, B.time - B.in_x);
      out[0] = s * s * s * A.value[0] + kOut * A.out_y * s * s * r + kIn * B.in_y * s * r * r +
               r * r * r * B.value[0] + offset[0];
      // Handles carry one value, so tangent curves animate the first component alone.
      for (int i = 1; i < 4; ++i) out[i] = offset[i];
      return;
    }
    case kInterpSpline: {
      for (int i = 0; i < 4; ++i) {
        const float p0 = A.value[i];
        const float p1 = B.value[i];
        // The slope at a key is half the difference of its neighbours, and at either end of the
        // curve the plain difference of the segment. Around neighbours 0 and 4 it is 2. Key
        // spacing in time is not considered.
        const float t0v = a == 0 ? p1 - p0 : (p1 - keys[a - 1].value[i]) * 0.5f;
        const float t1v = b + 1 >= n ? p1 - p0 : (keys[b + 1].value[i] - p0) * 0.5f;
        out[i] = p0 + t0v * r + (3.0f * p1 - 3.0f * p0 - 2.0f * t0v - t1v) * r * r +
                 (2.0f * p0 - 2.0f * p1 + t0v + t1v) * r * r * r + offset[i];
      }
      return;
    }
    // Other kinds step: A's value holds until t reaches B, where r is 1.
    default: return SetValue(out, r < 1.0f ? A.value : B.value, offset);
  }
}

}  // namespace vrx
