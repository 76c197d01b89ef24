// Save data compression: a 2,048,008-byte game image compressed in one call at the game's level
// and read back, through the engine's wrappers (which size the frame by zstd's bound and cut it
// to fit, and read the recorded content size before decoding) and through zstd's own one-call
// functions on the same bytes, side by side. The ratio is Engine/<step> over Zstd/<step>:
//   savedata_zstd_bench --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true
#include <benchmark/benchmark.h>
#include <zstd.h>

#include <cstdint>
#include <vector>

#include "core/compression/compression_zstd.h"

namespace {

constexpr size_t kImageSize = 2'048'008;

// Shaped like a play image: a header, records of small numbers and text, and long zero runs.
const std::vector<uint8_t>& Image() {
  static const std::vector<uint8_t> image = [] {
    std::vector<uint8_t> bytes(kImageSize, 0);
    bytes[0] = 6;
    uint32_t seed = 12345;
    for (size_t i = 16; i < kImageSize / 3; i += 1 + (seed >> 28)) {
      seed = seed * 1664525u + 1013904223u;
      bytes[i] = static_cast<uint8_t>((seed >> 24) % 24 == 0 ? seed >> 16 : (seed >> 20) % 8);
    }
    return bytes;
  }();
  return image;
}

void EngineCompress(benchmark::State& state) {
  const int level = static_cast<int>(state.range(0));
  vrx::Array<uint8_t> frame;
  for (auto _ : state) {
    vrx::Compressor::CompressZstd(Image().data(), Image().size(), level, frame);
    benchmark::DoNotOptimize(frame.GetData());
  }
  state.counters["bytes"] = static_cast<double>(frame.GetCount());
}

void ZstdCompress(benchmark::State& state) {
  const int level = static_cast<int>(state.range(0));
  size_t written = 0;
  for (auto _ : state) {
    std::vector<uint8_t> frame(ZSTD_compressBound(Image().size()));
    written = ZSTD_compress(frame.data(), frame.size(), Image().data(), Image().size(), level);
    frame.resize(written);
    benchmark::DoNotOptimize(frame.data());
  }
  state.counters["bytes"] = static_cast<double>(written);
}

std::vector<uint8_t> Frame(int level) {
  std::vector<uint8_t> frame(ZSTD_compressBound(Image().size()));
  frame.resize(ZSTD_compress(frame.data(), frame.size(), Image().data(), Image().size(), level));
  return frame;
}

void EngineDecompress(benchmark::State& state) {
  const std::vector<uint8_t> frame = Frame(static_cast<int>(state.range(0)));
  vrx::Array<uint8_t> image;
  for (auto _ : state) {
    vrx::Decompressor::DecompressZstd(frame.data(), frame.size(), kImageSize, image);
    benchmark::DoNotOptimize(image.GetData());
  }
}

void ZstdDecompress(benchmark::State& state) {
  const std::vector<uint8_t> frame = Frame(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    std::vector<uint8_t> image(ZSTD_getFrameContentSize(frame.data(), frame.size()));
    ZSTD_decompress(image.data(), image.size(), frame.data(), frame.size());
    benchmark::DoNotOptimize(image.data());
  }
}

}  // namespace

BENCHMARK(EngineCompress)->Arg(22)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(ZstdCompress)->Arg(22)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(EngineDecompress)->Arg(22)->Unit(benchmark::kMillisecond);
BENCHMARK(ZstdDecompress)->Arg(22)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
