// Writes path-curve blocks, the curve a scene's path actor carries in the scene data stream: a
// 32-byte header {u32 version, u32 point count, u32 samples per segment, u32 flag, f32 straight
// length, f32 sampled length, 8 zero bytes}, 48-byte control points, then (count - 1) x samples
// f32 sample lengths. It places a block in a scene data stream and makes broken variants, so that
// every refusal of the reader is tested.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tools::path_curve {

struct Point {
  float pos[3] = {0.0f, 0.0f, 0.0f};
  float dist = 0.0f;
  float curveDist = 0.0f;
  float t0 = -1.0f;
  float t1 = -1.0f;
  float spd = 1.0f;
};

struct Curve {
  uint32_t div = 10;
  uint32_t flag = 0;
  float dist = 0.0f;
  float curveDist = 0.0f;
  std::vector<Point> points;
  std::vector<float> samples;  // (points - 1) x div, segment after segment
};

enum class Damage {
  None,
  WrongVersion,     // version 2
  HeaderCut,        // the block ends inside its header
  CountTooLarge,    // the header claims one point more than follow
  CountTooSmall,    // the header claims one point fewer than follow
  DivTooLarge,      // the header claims one sample per segment more than follow
  SamplesCut,       // the block ends one sample short
  TrailingBytes,    // four bytes follow the last sample
  CountOverflows,   // count and samples per segment 0xFFFFFFFF: the size overflows 64 bits unless checked
  EmptyWithData,    // count 0 while points follow
};

const std::vector<Damage>& AllDamages();
const char* DamageName(Damage damage);
// The damage of a DamageName; false for a name that is none.
bool FindDamage(const std::string& name, Damage* damage);

// A curve through the points with `div` samples per segment: straight lengths between them, the
// sample lengths of straight segments (a segment's length / div each), and the totals.
Curve StraightCurve(const std::vector<std::vector<float>>& positions, uint32_t div);

// The block. A damage that needs points or samples does nothing without them.
std::vector<uint8_t> WriteBlock(const Curve& curve, Damage damage = Damage::None);

// The type hash of "Path" blocks.
uint32_t PathTypeHash();

// A scene data stream (with its index when `indexed`) holding the curve's block for the actor id.
std::vector<uint8_t> WriteSceneData(const Curve& curve, uint32_t actorId, bool indexed, Damage damage = Damage::None);

}  // namespace tools::path_curve
