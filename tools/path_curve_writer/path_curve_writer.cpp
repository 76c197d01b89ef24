/*
 * Builds a curve from a list of positions and turns it into the bytes of a block, intact or broken
 * in one chosen way. StraightCurve derives the lengths and samples, WriteBlock lays the curve out,
 * and WriteSceneData hands that block to the scene data writer under an actor id. Damage acts in
 * two stages: false header values are chosen before the writing, while cuts and extra bytes are
 * made to the finished buffer. The points and samples in between therefore come unchanged from the
 * curve.
 */
#include "tools/path_curve_writer/path_curve_writer.h"

#include <cmath>
#include <cstring>

#include "tools/scene_data_writer/scene_data_writer.h"

namespace tools::path_curve {
namespace {

constexpr size_t kHeaderSize = 32;
// WriteBlock fills bytes 0-11 and 16-35 of a point; the gap at 12 and the tail from 36 keep the
// zeros the buffer starts with.
constexpr size_t kPointSize = 48;

// Copies exactly four bytes in the host's byte order without a bounds check, so the buffer must
// already reach offset + 4.
void Put(std::vector<uint8_t>& out, size_t offset, const void* value) { std::memcpy(out.data() + offset, value, 4); }

void PutU32(std::vector<uint8_t>& out, size_t offset, uint32_t value) { Put(out, offset, &value); }

void PutF32(std::vector<uint8_t>& out, size_t offset, float value) { Put(out, offset, &value); }

}  // namespace

// Leaves out None, so a loop over the list yields broken variants only.
const std::vector<Damage>& AllDamages() {
  static const std::vector<Damage> all = {Damage::WrongVersion,  Damage::HeaderCut,    Damage::CountTooLarge,
                                          Damage::CountTooSmall, Damage::DivTooLarge,  Damage::SamplesCut,
                                          Damage::TrailingBytes, Damage::CountOverflows, Damage::EmptyWithData};
  return all;
}

const char* DamageName(Damage damage) {
  switch (damage) {
    case Damage::None: return "none";
    case Damage::WrongVersion: return "wrong-version";
    case Damage::HeaderCut: return "header-cut";
    case Damage::CountTooLarge: return "count-too-large";
    case Damage::CountTooSmall: return "count-too-small";
    case Damage::DivTooLarge: return "div-too-large";
    case Damage::SamplesCut: return "samples-cut";
    case Damage::TrailingBytes: return "trailing-bytes";
    case Damage::CountOverflows: return "count-overflows";
    case Damage::EmptyWithData: return "empty-with-data";
  }
  return "?";
}

// Writes *damage only on a match, so a caller's default survives an unknown name.
bool FindDamage(const std::string& name, Damage* damage) {
  for (Damage candidate : AllDamages()) {
    if (name == DamageName(candidate)) {
      *damage = candidate;
      return true;
    }
  }
  // None is not in AllDamages, so its name needs a test of its own.
  if (name == DamageName(Damage::None)) {
    *damage = Damage::None;
    return true;
  }
  return false;
}

Curve StraightCurve(const std::vector<std::vector<float>>& positions, uint32_t div) {
  Curve curve;
  curve.div = div;
  for (const std::vector<float>& p : positions) {
    Point point;
    // Missing coordinates stay 0 and extra ones are ignored: {1, 2} becomes (1, 2, 0).
    for (size_t i = 0; i < 3 && i < p.size(); ++i) point.pos[i] = p[i];
    curve.points.push_back(point);
  }
  // A segment's length is kept on its starting point, so the last point keeps dist 0. Fewer than
  // two positions give no segments and no samples.
  for (size_t k = 1; k < curve.points.size(); ++k) {
    Point& a = curve.points[k - 1];
    const Point& b = curve.points[k];
    const float dx = b.pos[0] - a.pos[0];
    const float dy = b.pos[1] - a.pos[1];
    const float dz = b.pos[2] - a.pos[2];
    a.dist = std::sqrt(dx * dx + dy * dy + dz * dz);
    // With div 0 no samples are written, so the sampled length is 0 while the straight length
    // stays.
    a.curveDist = div == 0 ? 0.0f : a.dist;
    curve.dist += a.dist;
    curve.curveDist += a.curveDist;
    // From (0,0,0) to (3,4,0) with div 10, dist is 5 and ten samples of 0.5 follow. For div 0 the
    // loop body, and so the division, is never reached.
    for (uint32_t j = 0; j < div; ++j) curve.samples.push_back(a.dist / static_cast<float>(div));
  }
  return curve;
}

std::vector<uint8_t> WriteBlock(const Curve& curve, Damage damage) {
  // count and div are copies for the header alone; the loops and the buffer size below use the
  // vectors, so a false claim never changes what is written.
  uint32_t count = static_cast<uint32_t>(curve.points.size());
  uint32_t div = curve.div;
  uint32_t version = 1;
  switch (damage) {
    case Damage::WrongVersion: version = 2; break;
    case Damage::CountTooLarge: ++count; break;
    // Stopping at 1 keeps this apart from EmptyWithData, and keeps a count of 0 from wrapping to
    // 0xFFFFFFFF.
    case Damage::CountTooSmall: if (count > 1) --count; break;
    // With fewer than two points there is no segment, so a larger div would claim no additional
    // sample.
    case Damage::DivTooLarge: if (count > 1) ++div; break;
    // (2^32 - 2) segments times (2^32 - 1) samples times 4 bytes is close to 2^66, beyond 64 bits.
    case Damage::CountOverflows: count = div = 0xFFFFFFFFu; break;
    case Damage::EmptyWithData: if (!curve.points.empty()) count = 0; break;
    default: break;
  }
  // Two points with div 10 take 32 + 96 + 40 = 168 bytes.
  std::vector<uint8_t> out(kHeaderSize + kPointSize * curve.points.size() + 4 * curve.samples.size(), 0);
  PutU32(out, 0, version);
  PutU32(out, 4, count);
  PutU32(out, 8, div);
  PutU32(out, 12, curve.flag);
  PutF32(out, 16, curve.dist);
  PutF32(out, 20, curve.curveDist);
  size_t at = kHeaderSize;
  for (const Point& point : curve.points) {
    for (size_t i = 0; i < 3; ++i) PutF32(out, at + 4 * i, point.pos[i]);
    PutF32(out, at + 16, point.dist);
    PutF32(out, at + 20, point.curveDist);
    PutF32(out, at + 24, point.t0);
    PutF32(out, at + 28, point.t1);
    PutF32(out, at + 32, point.spd);
    at += kPointSize;
  }
  for (float sample : curve.samples) {
    PutF32(out, at, sample);
    at += 4;
  }
  // The buffer holds at least the 32 header bytes here, so this resize to 31 always shortens it.
  if (damage == Damage::HeaderCut) out.resize(kHeaderSize - 1);
  // Without the check for samples, a curve that has none would lose the end of its last point or
  // of the header.
  if (damage == Damage::SamplesCut && !curve.samples.empty()) out.resize(out.size() - 4);
  if (damage == Damage::TrailingBytes) out.resize(out.size() + 4, 0);
  return out;
}

uint32_t PathTypeHash() { return scene_data::TypeHash("Path"); }

std::vector<uint8_t> WriteSceneData(const Curve& curve, uint32_t actorId, bool indexed, Damage damage) {
  return scene_data::WriteSceneData({{PathTypeHash(), actorId, WriteBlock(curve, damage)}}, indexed);
}

}  // namespace tools::path_curve
