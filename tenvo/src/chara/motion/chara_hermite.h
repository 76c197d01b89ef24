// The curve characters walk along: a piecewise cubic Hermite spline through control points with
// automatic tangent directions, per-point tangent lengths and speed factors, a sampled arc-length
// table for moving by distance, and a search for the curve point nearest to a position. Its JSON
// form and its binary block (the path actors' scene data) are read and written here too.
#pragma once

#include <cstdint>

#include "core/templates/vrx_array.h"
#include "platform/vectormath/vectormath.h"

namespace vrx {
class IOStream;
class JSONImpl;
}  // namespace vrx

namespace tenvo {

class Hermite {
 public:
  // Stored byte for byte in the binary block, so the layout is fixed.
  struct CtrlPoint {
    float pos[3] = {0.0f, 0.0f, 0.0f};
    float padding = 0.0f;
    float dist = 0.0f;        // straight distance to the next point (Build)
    float curve_dist = 0.0f;  // sampled length of the segment that starts here (Build)
    float t0 = -1.0f;         // tangent length here for this segment; negative: `dist`
    float t1 = -1.0f;         // tangent length at the next point for this segment; negative: `dist`
    float spd = 1.0f;         // speed factor at this point
    uint32_t reserved[3] = {0, 0, 0};

    vmath::Vector3 Position() const { return vmath::Vector3(pos[0], pos[1], pos[2]); }
  };

  // AddPoint's answer for a point refused as too close to the last one.
  static constexpr uint32_t kRefused = 0xFFFFFFFFu;
  // `flag` bit 0: a closed loop (the last point repeats the first).
  static constexpr uint32_t kFlagLoop = 0x1;
  static constexpr uint32_t kBlockVersion = 1;
  static constexpr uint64_t kBlockHeaderSize = 32;
  static constexpr uint64_t kBlockPointSize = 48;

  Hermite();

  // The index of the new point, or kRefused when it lies within 2^-23 (squared distance) of the
  // last point.
  uint32_t AddPoint(const vmath::Vector3& position);
  // Grows with default points at the origin or drops points from the end.
  void Resize(uint64_t count);
  // The straight and sampled lengths and the sample table, from the points.
  void Build();
  // The point at parameter t of segment i (from point i to i + 1); the last point for a segment
  // past the end, the origin without points.
  vmath::Vector3 Evaluate(uint32_t segment, float t) const;
  // The point `distance` along the curve (a negative distance counts as 0); past the end the last
  // point. `speed`, when given and there are points, gets the speed factor there.
  vmath::Vector3 GetPosition(float distance, float* speed) const;
  // The curve point nearest to `target`, of two equally near sample pieces the later; `distance`,
  // when given and there are points, gets its distance along the curve. The u32 arguments are
  // kept for the callers and not used.
  vmath::Vector3 GetClosestPosition(const vmath::Vector3& target, uint32_t unused, float* distance,
                                    uint32_t* unusedOut) const;
  // The JSON form: "flag", "div", "dist", "curve_dist" and "CtrlPoints". False when the writer
  // refused a write.
  bool Save(vrx::JSONImpl& writer) const;

  // The binary block: a 32-byte header {u32 version 1, u32 point count, u32 div, u32 flag, f32
  // dist, f32 curve_dist, 8 zero bytes}, the 48-byte points, then (count - 1) x div f32 sample
  // lengths. A block of another version or whose size does not match its counts is refused
  // (logged) and leaves the curve empty; nothing is read past `blockSize`.
  bool LoadBlock(vrx::IOStream& stream, uint64_t blockSize);
  // The size a block of these counts has; 0 when it cannot be stored (a count over 32 bits).
  static uint64_t BlockSize(uint64_t count, uint64_t div);
  // Writes the block of the curve as it stands; false when the stream took less.
  bool WriteBlock(vrx::IOStream& stream) const;

  vrx::Array<CtrlPoint> CtrlPoints;
  vrx::Array<float> arcLengths;  // `div` sample lengths per segment, segment after segment
  uint32_t div = 10;
  float dist = 0.0f;
  float curve_dist = 0.0f;
  uint32_t flag = 0;
  vmath::Vector3 endDirection{0.0f, 0.0f, 0.0f};  // open curve: the direction it leaves its last point

 private:
  vmath::Vector3 TangentDirection(uint64_t k) const;
  // Back to a curve without points or samples, keeping `div` 10 and `flag` 0.
  void Empty();
};

static_assert(sizeof(Hermite::CtrlPoint) == 48);

inline constexpr char kMessageHermiteBlockRefused[] = "hermite: a path block of %llu bytes is refused (%s)";

}  // namespace tenvo
