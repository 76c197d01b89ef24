// The Hermite block reader over random blocks (the whole input is the block), then the walks over
// what loaded: positions by distance, the nearest point, a rebuild and the block written back. A
// refused block leaves an empty curve; a loaded one is read and written within its own tables.
// fuzz/make_seeds.cpp writes the seeds with tools/path_curve_writer.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/file/stream/file_memory_stream.h"
#include "fuzz_support.h"
#include "chara/motion/chara_hermite.h"

namespace {

using fuzz::Require;
using tenvo::Hermite;

// Walks evaluate every sample again; larger curves get the block checks only, so that each input
// stays quick.
constexpr uint64_t kMaxWalkedSamples = 1 << 16;

void CheckWalks(Hermite& curve) {
  const uint64_t n = curve.CtrlPoints.GetCount();
  if (n == 0 || (n - 1) * static_cast<uint64_t>(curve.div) > kMaxWalkedSamples) return;
  const float total = curve.curve_dist;
  for (float s : {-1.0f, 0.0f, 0.5f, total * 0.5f, total, total + 1.0f}) {
    float speed = 0.0f;
    curve.GetPosition(s, &speed);
  }
  float along = -1.0f;
  curve.GetClosestPosition(curve.CtrlPoints[n / 2].Position(), 0, &along, nullptr);
  curve.Build();
  Require(curve.arcLengths.GetCount() == (n - 1) * static_cast<uint64_t>(curve.div));
  curve.GetPosition(curve.curve_dist * 0.25f, nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::Start(argc, argv, fuzz::kQuiet);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> block(data, data + size);  // exactly the block's bytes
  vrx::MemoryStream stream(block.data(), block.size());
  Require(stream.Open(nullptr, vrx::kStreamModeReadBinary) == 0);
  Hermite curve;
  if (!curve.LoadBlock(stream, block.size())) {
    Require(curve.CtrlPoints.IsEmpty() && curve.arcLengths.IsEmpty() && curve.div == 10);
    return 0;
  }
  Require(stream.Tell() == block.size());
  const uint64_t n = curve.CtrlPoints.GetCount();
  Require(Hermite::BlockSize(n, curve.div) == block.size());
  // Written back, the block is the same bytes but for the header's reserved ones, written as 0.
  for (size_t i = 24; i < 32; ++i) block[i] = 0;
  std::vector<uint8_t> again(block.size());
  vrx::MemoryStream out(again.data(), again.size());
  Require(out.Open(nullptr, vrx::kStreamModeWriteBinary) == 0);
  Require(curve.WriteBlock(out) && out.Tell() == block.size() && again == block);
  CheckWalks(curve);
  return 0;
}
