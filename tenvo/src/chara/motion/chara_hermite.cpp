// The Hermite curve: tangents, evaluation, the arc-length table, moving by distance, the nearest
// point, and the JSON and binary forms.
#include "chara/motion/chara_hermite.h"

#include <cfloat>
#include <cstdint>
#include <cstring>

#include "core/collision/collision_primitives.h"
#include "core/debug/debug_print.h"
#include "core/file/stream/file_io_stream.h"
#include "core/file/json/json_impl.h"

namespace tenvo {
namespace {

// Compared with a squared distance, so points closer than about 0.000345 units count as the same
// point.
constexpr float kMinPointDistanceSqr = 1.1920929e-7f;  // 2^-23
constexpr uint32_t kInitialCapacity = 2;

// v / |v|, or v itself when it has no length.
vmath::Vector3 Unit(const vmath::Vector3& v) {
  const float length = vmath::Length(v);
  return length > 0.0f ? v * (1.0f / length) : v;
}

// Copying the bytes lets the value sit at any alignment; it is taken in the machine's byte order.
uint32_t ReadU32(const uint8_t* bytes) {
  uint32_t value = 0;
  std::memcpy(&value, bytes, sizeof(value));
  return value;
}

float ReadF32(const uint8_t* bytes) {
  float value = 0.0f;
  std::memcpy(&value, bytes, sizeof(value));
  return value;
}

void PutU32(uint8_t* bytes, uint32_t value) { std::memcpy(bytes, &value, sizeof(value)); }
void PutF32(uint8_t* bytes, float value) { std::memcpy(bytes, &value, sizeof(value)); }

}  // namespace

Hermite::Hermite() { CtrlPoints.Reserve(kInitialCapacity); }

uint32_t Hermite::AddPoint(const vmath::Vector3& position) {
  const uint64_t count = CtrlPoints.GetCount();
  // The new point is compared with the last one alone, so a curve may return to an earlier
  // position, as closing a loop requires.
  if (count > 0 && vmath::LengthSqr(position - CtrlPoints[count - 1].Position()) <= kMinPointDistanceSqr) {
    return kRefused;
  }
  // An index equal to kRefused could not be told from a refusal.
  if (count >= kRefused) return kRefused;
  CtrlPoint point;
  point.pos[0] = position.x;
  point.pos[1] = position.y;
  point.pos[2] = position.z;
  if (CtrlPoints.PushBack(point) == count) return kRefused;  // no storage
  return static_cast<uint32_t>(count);
}

void Hermite::Resize(uint64_t count) { CtrlPoints.Resize(count); }

// The tangent at a point is the unit difference of the unit directions to its next and previous
// neighbours, so their spacing does not skew it. With the next point towards (0, 0, 1) and the
// previous towards (-1, 0, 0) it is (0.707, 0, 0.707). Where the curve doubles straight back the
// two cancel and the tangent is zero.
vmath::Vector3 Hermite::TangentDirection(uint64_t k) const {
  const uint64_t n = CtrlPoints.GetCount();
  const auto p = [this](uint64_t i) { return CtrlPoints[i].Position(); };
  if (n < 2) return vmath::Vector3(0.0f);
  const bool loop = (flag & kFlagLoop) != 0;
  if (k == 0 || k == n - 1) {
    // In a loop the last point repeats the first, so both ends use p(1) and p(n - 2) and get the
    // same tangent, which avoids a kink at the seam.
    if (loop) return Unit(Unit(p(1) - p(k)) - Unit(p(n - 2) - p(n - 1)));
    if (k == 0) return Unit(p(1) - p(0));
    // endDirection stands in for the next neighbour that the last point of an open curve lacks.
    if (vmath::LengthSqr(endDirection) > 0.0f) return Unit(Unit(endDirection) - Unit(p(n - 2) - p(n - 1)));
    return Unit(p(n - 1) - p(n - 2));
  }
  return Unit(Unit(p(k + 1) - p(k)) - Unit(p(k - 1) - p(k)));
}

vmath::Vector3 Hermite::Evaluate(uint32_t segment, float t) const {
  const uint64_t n = CtrlPoints.GetCount();
  if (n == 0) return vmath::Vector3(0.0f);
  // Widened before the addition, so segment 0xFFFFFFFF does not wrap to 0 and pass for an existing
  // one.
  if (static_cast<uint64_t>(segment) + 1 >= n) return CtrlPoints[n - 1].Position();
  const CtrlPoint& a = CtrlPoints[segment];
  const CtrlPoint& b = CtrlPoints[segment + 1];
  // Both lengths are stored at the segment's start point, so a point can have different tangent
  // lengths on its two sides. A negative one falls back to the straight distance, which is 0 until
  // Build has measured it or a load has filled it.
  const float lengthA = a.t0 < 0.0f ? a.dist : a.t0;
  const float lengthB = a.t1 < 0.0f ? a.dist : a.t1;
  const vmath::Vector3 tangentA = TangentDirection(segment) * lengthA;
  const vmath::Vector3 tangentB = TangentDirection(segment + 1) * lengthB;
  const float t2 = t * t;
  const float t3 = t2 * t;
  // The weights are 1, 0, 0, 0 at t = 0 and 0, 1, 0, 0 at t = 1, so neighbouring segments meet
  // exactly at their points. At t = 0.5 they are 0.5, 0.5, 0.125 and -0.125.
  return a.Position() * (2.0f * t3 - 3.0f * t2 + 1.0f) + b.Position() * (3.0f * t2 - 2.0f * t3) +
         tangentA * (t3 - 2.0f * t2 + t) + tangentB * (t3 - t2);
}

// Runs in two passes, because Evaluate needs the straight distances as default tangent lengths
// before the curve can be sampled. Has to be run again after a change to the points, tangent
// lengths, div or loop flag, or GetPosition works with the old lengths.
void Hermite::Build() {
  dist = 0.0f;
  curve_dist = 0.0f;
  arcLengths.RemoveAll();
  const uint64_t n = CtrlPoints.GetCount();
  if (n == 0) return;
  arcLengths.Reserve(static_cast<uint64_t>(div) * (n - 1));
  for (uint64_t k = 1; k < n; ++k) {
    CtrlPoint& previous = CtrlPoints[k - 1];
    previous.dist = vmath::Length(CtrlPoints[k].Position() - previous.Position());
    dist += previous.dist;
  }
  // Carried over from one segment to the next, so each chord starts where the previous one ended.
  vmath::Vector3 sample = CtrlPoints[0].Position();
  for (uint64_t i = 0; i + 1 < n; ++i) {
    float sum = 0.0f;
    for (uint32_t j = 1; j <= div; ++j) {
      const vmath::Vector3 q = Evaluate(static_cast<uint32_t>(i), static_cast<float>(j) / static_cast<float>(div));
      const float length = vmath::Length(q - sample);
      arcLengths.PushBack(length);
      sum += length;
      sample = q;
    }
    CtrlPoints[i].curve_dist = sum;
    curve_dist += sum;
  }
}

vmath::Vector3 Hermite::GetPosition(float distance, float* speed) const {
  const uint64_t n = CtrlPoints.GetCount();
  if (n == 0) return vmath::Vector3(0.0f);
  const float s = distance > 0.0f ? distance : 0.0f;
  float total = 0.0f;
  for (uint64_t i = 0; i + 1 < n; ++i) {
    const float segmentLength = CtrlPoints[i].curve_dist;
    // A distance exactly on a boundary belongs to the next segment, and segments without length
    // are passed over.
    if (!(total + segmentLength > s)) {
      total += segmentLength;
      continue;
    }
    // The samples of this segment; a table shorter than the points (points added since the last
    // Build) has none for it.
    const uint64_t first = i * div;
    for (uint32_t k = 0; k < div && first + k < arcLengths.GetCount(); ++k) {
      const float g = arcLengths[first + k];
      // total is at most s here, so passing this test means g is above 0 and can be divided by.
      if (total + g > s) {
        const float step = 1.0f / static_cast<float>(div);
        // Within a chord the distance maps linearly to t. With div 10, k = 4, total 3.0, g 0.5 and
        // s 3.2, t is 0.4 + 0.4 * 0.1 = 0.44.
        const float t = static_cast<float>(k) * step + (s - total) / g * step;
        if (speed != nullptr) *speed = CtrlPoints[i].spd + (CtrlPoints[i + 1].spd - CtrlPoints[i].spd) * t;
        return Evaluate(static_cast<uint32_t>(i), t);
      }
      total += g;
    }
    break;
  }
  // Reached past the end, and with a distance of 0 when no sample has a length, as with a single
  // point.
  if (speed != nullptr) *speed = (flag & kFlagLoop) != 0 ? CtrlPoints[0].spd : CtrlPoints[n - 1].spd;
  return s > 0.0f ? CtrlPoints[n - 1].Position() : CtrlPoints[0].Position();
}

vmath::Vector3 Hermite::GetClosestPosition(const vmath::Vector3& target, uint32_t, float* distance, uint32_t*) const {
  const uint64_t n = CtrlPoints.GetCount();
  if (n == 0) return vmath::Vector3(0.0f);
  if (n == 1) {
    if (distance != nullptr) *distance = 0.0f;
    return CtrlPoints[0].Position();
  }
  // The measure of a piece: its point nearest to the target and that point's distance to it.
  const auto measure = [&target](const vrx::collision::Line& piece, vmath::Vector3* closest, float* t) {
    *closest = piece.ClosestPoint(target, t, true);
    return vmath::Length(target - *closest);
  };
  float best = FLT_MAX;
  vmath::Vector3 result = CtrlPoints[0].Position();
  float resultDistance = 0.0f;
  vmath::Vector3 sample = CtrlPoints[0].Position();
  float along = 0.0f;  // sampled length up to `sample`
  for (uint64_t i = 0; i + 1 < n; ++i) {
    const float segmentStart = along;
    for (uint32_t j = 1; j <= div; ++j) {
      const vmath::Vector3 q = Evaluate(static_cast<uint32_t>(i), static_cast<float>(j) / static_cast<float>(div));
      const vrx::collision::Line piece{sample, q};
      vmath::Vector3 closest;
      float t = 0.0f;
      const float d = measure(piece, &closest, &t);
      // Letting an equal distance win means that a target on the seam of a loop is measured at the
      // full length instead of 0; StartCurve turns that back into 0.
      if (d <= best) {
        best = d;
        result = closest;
        // Measured along the same chords that Build sums, so the result can be handed to
        // GetPosition as a distance.
        resultDistance = along + vmath::Length(closest - sample);
      }
      along += vmath::Length(q - sample);
      sample = q;
      if (d <= 0.0f) {
        // On the curve: the rest of this segment cannot come nearer. The next segment starts
        // from this one's end, a whole segment along.
        along = segmentStart + CtrlPoints[i].curve_dist;
        sample = CtrlPoints[i + 1].Position();
        break;
      }
    }
  }
  if (distance != nullptr) *distance = resultDistance;
  return result;
}

// Each write is attempted even after a failure, and the results are gathered in one word. The
// sample table and endDirection are not part of this form.
bool Hermite::Save(vrx::JSONImpl& writer) const {
  int32_t failed = 0;
  failed |= writer.WriteInt("flag", static_cast<int32_t>(flag));
  failed |= writer.WriteInt("div", static_cast<int32_t>(div));
  failed |= writer.WriteFloat("dist", dist);
  failed |= writer.WriteFloat("curve_dist", curve_dist);
  failed |= writer.BeginArray("CtrlPoints");
  for (const CtrlPoint& point : CtrlPoints) {
    failed |= writer.BeginObject(nullptr);
    failed |= writer.BeginObject("pos");
    failed |= writer.WriteFloat("x", point.pos[0]);
    failed |= writer.WriteFloat("y", point.pos[1]);
    failed |= writer.WriteFloat("z", point.pos[2]);
    failed |= writer.EndObject();
    failed |= writer.WriteFloat("t0", point.t0);
    failed |= writer.WriteFloat("t1", point.t1);
    failed |= writer.WriteFloat("spd", point.spd);
    failed |= writer.WriteFloat("dist", point.dist);
    failed |= writer.WriteFloat("curve_dist", point.curve_dist);
    failed |= writer.EndObject();
  }
  failed |= writer.EndArray();
  return failed == 0;
}

void Hermite::Empty() {
  CtrlPoints.Clear();
  CtrlPoints.Reserve(kInitialCapacity);
  arcLengths.Clear();
  div = 10;
  flag = 0;
  dist = 0.0f;
  curve_dist = 0.0f;
}

uint64_t Hermite::BlockSize(uint64_t count, uint64_t samples) {
  if (count > 0xFFFFFFFFu || samples > 0xFFFFFFFFu) return 0;
  const uint64_t fixed = kBlockHeaderSize + kBlockPointSize * count;
  // Three points with 10 samples per segment take 32 + 144 + 4 * 20 = 256 bytes.
  const uint64_t values = count == 0 ? 0 : (count - 1) * samples;  // below 2^64
  // Tested by division, because 4 * values could itself overflow.
  if (values > (UINT64_MAX - fixed) / 4) return 0;
  return fixed + 4 * values;
}

// The curve is emptied first, and the header's div, flag and lengths are taken over only once the
// data has been read, so a refusal leaves no mixture of old and new state.
bool Hermite::LoadBlock(vrx::IOStream& stream, uint64_t blockSize) {
  Empty();
  const auto refuse = [blockSize](const char* reason) {
    VRX_LOG(3, kMessageHermiteBlockRefused, static_cast<unsigned long long>(blockSize), reason);
    return false;
  };
  if (blockSize < kBlockHeaderSize) return refuse("shorter than its header");
  uint8_t header[kBlockHeaderSize];
  if (stream.Read(header, kBlockHeaderSize) != kBlockHeaderSize) return refuse("cut inside its header");
  const uint32_t version = ReadU32(header);
  const uint32_t count = ReadU32(header + 4);
  const uint32_t samples = ReadU32(header + 8);
  if (version != kBlockVersion) return refuse("not version 1");
  // Both counts are below 2^32: the points' bytes and the number of table values fit 64 bits, and
  // the values are compared with the room left before they are multiplied again.
  const uint64_t pointBytes = kBlockPointSize * count;
  // Has to come before the next test, whose unsigned subtraction would wrap if the points did not
  // fit.
  if (kBlockHeaderSize + pointBytes > blockSize) return refuse("its points do not fit it");
  const uint64_t tableValues = count == 0 ? 0 : static_cast<uint64_t>(count - 1) * samples;
  if (tableValues > (blockSize - kBlockHeaderSize - pointBytes) / 4 ||
      kBlockHeaderSize + pointBytes + 4 * tableValues != blockSize) {
    return refuse("its size does not match its counts");
  }
  // A block without points is valid: nothing more is read, but its div, flag and lengths are still
  // taken over.
  if (count != 0) {
    if (!CtrlPoints.Resize(count) || !arcLengths.Resize(tableValues)) {
      Empty();
      return refuse("no memory for its points");
    }
    if (stream.Read(CtrlPoints.GetData(), pointBytes) != pointBytes ||
        (tableValues != 0 && stream.Read(arcLengths.GetData(), 4 * tableValues) != 4 * tableValues)) {
      Empty();
      return refuse("cut inside its data");
    }
  }
  div = samples;
  flag = ReadU32(header + 12);
  dist = ReadF32(header + 16);
  curve_dist = ReadF32(header + 20);
  return true;
}

bool Hermite::WriteBlock(vrx::IOStream& stream) const {
  uint8_t header[kBlockHeaderSize] = {};
  PutU32(header, kBlockVersion);
  PutU32(header + 4, static_cast<uint32_t>(CtrlPoints.GetCount()));
  PutU32(header + 8, div);
  PutU32(header + 12, flag);
  PutF32(header + 16, dist);
  PutF32(header + 20, curve_dist);
  if (stream.Write(header, kBlockHeaderSize) != kBlockHeaderSize) return false;
  const uint64_t n = CtrlPoints.GetCount();
  if (n == 0) return true;
  // The table holds exactly (count - 1) x div values, however many the curve has now.
  const uint64_t values = (n - 1) * div;
  if (stream.Write(CtrlPoints.GetData(), kBlockPointSize * n) != kBlockPointSize * n) return false;
  // A table longer than the points call for is cut, and a shorter one, as after adding points
  // without Build, is filled up with zeros. The size then matches what LoadBlock computes from the
  // counts.
  const uint64_t stored = values < arcLengths.GetCount() ? values : arcLengths.GetCount();
  if (stored != 0 && stream.Write(arcLengths.GetData(), 4 * stored) != 4 * stored) return false;
  const float zero = 0.0f;
  for (uint64_t i = stored; i < values; ++i) {
    if (stream.Write(&zero, 4) != 4) return false;
  }
  return true;
}

}  // namespace tenvo
