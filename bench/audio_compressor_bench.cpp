// The compressor effect over a 480-frame stereo buffer (10 ms at 48000 Hz), compressing a steady
// signal and passing a quiet one, beside a plain per-sample gain loop over the same buffer as the
// reference. The compressor scans the buffer for its level and applies its gain in place, so it
// should stay within a few times the reference.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <vector>

#include "core/audio/effect/audio_xapo_compressor.h"

namespace {

constexpr uint32_t kBenchFrames = 480;

std::vector<float> BenchSignal(float amplitude) {
  std::vector<float> samples(kBenchFrames * 2);
  for (uint32_t i = 0; i < samples.size(); ++i) samples[i] = (i / 48) % 2 == 0 ? amplitude : -amplitude;
  return samples;
}

// A compressor locked for the bench buffer: threshold 0.5, ratio 4.
vrx::audio::XapoCompressor* MakeCompressor() {
  auto* compressor = new vrx::audio::XapoCompressor();
  compressor->Initialize(nullptr, 0);
  plat::xaudio2::WaveFormat format;
  format.formatTag = plat::xaudio2::kFormatFloat;
  format.channels = 2;
  format.samplesPerSecond = 48000;
  format.bitsPerSample = 32;
  format.blockAlign = 8;
  format.averageBytesPerSecond = 48000 * 8;
  const plat::xaudio2::LockParameters lock{&format, kBenchFrames};
  compressor->LockForProcess(1, &lock, 1, &lock);
  vrx::audio::XapoCompressorParams params;
  params.enabled = 1;
  params.threshold = 0.5f;
  params.ratio = 4.0f;
  params.attackTime = 0.01f;
  params.releaseTime = 0.1f;
  compressor->SetParameters(&params, sizeof(params));
  return compressor;
}

// One pass of the compressor over the bench buffer. The same buffer every time (the copy is
// timed in the reference too): after the first passes the gain has settled.
void CompressOnce(vrx::audio::XapoCompressor* compressor, const std::vector<float>& signal,
                  std::vector<float>& samples) {
  std::copy(signal.begin(), signal.end(), samples.begin());
  plat::xaudio2::ProcessBuffer buffer{samples.data(), plat::xaudio2::BufferFlags::Valid, kBenchFrames};
  compressor->Process(1, &buffer, 1, &buffer, true);
  benchmark::DoNotOptimize(samples.data());
}

// The reference: the copy and a plain per-sample gain.
void GainOnce(const std::vector<float>& signal, std::vector<float>& samples) {
  float gain = 0.5946f;
  std::copy(signal.begin(), signal.end(), samples.begin());
  benchmark::DoNotOptimize(gain);
  for (float& sample : samples) sample *= gain;
  benchmark::DoNotOptimize(samples.data());
  benchmark::ClobberMemory();
}

void BM_XapoCompressorProcess(benchmark::State& state) {
  const bool compressing = state.range(0) != 0;
  vrx::audio::XapoCompressor* compressor = MakeCompressor();
  const std::vector<float> signal = BenchSignal(compressing ? 0.9f : 0.2f);
  std::vector<float> samples = signal;
  for (auto _ : state) CompressOnce(compressor, signal, samples);
  compressor->Release();
}

void BM_PlainGainLoop(benchmark::State& state) {
  const std::vector<float> signal = BenchSignal(0.9f);
  std::vector<float> samples = signal;
  for (auto _ : state) GainOnce(signal, samples);
}

// Both in turns, a batch of passes each, the order swapped every turn: the speed of a shared
// machine's processor drifts over seconds (its sibling's load, its clock), so two benchmarks run
// apart can meet different machines while the two halves of a turn meet the same one. "ratio"
// is the compressor's time over the gain loop's, summed over the turns.
void BM_PairedCompressor(benchmark::State& state) {
  constexpr int kPassesPerTurn = 64;
  const bool compressing = state.range(0) != 0;
  vrx::audio::XapoCompressor* compressor = MakeCompressor();
  const std::vector<float> signal = BenchSignal(compressing ? 0.9f : 0.2f);
  const std::vector<float> reference = BenchSignal(0.9f);
  std::vector<float> samples = signal;
  using Clock = std::chrono::steady_clock;
  Clock::duration compressorTime{};
  Clock::duration gainTime{};
  bool compressorFirst = false;
  for (auto _ : state) {
    compressorFirst = !compressorFirst;
    for (const bool compressorTurn : {compressorFirst, !compressorFirst}) {
      const Clock::time_point start = Clock::now();
      for (int i = 0; i < kPassesPerTurn; ++i) {
        if (compressorTurn) {
          CompressOnce(compressor, signal, samples);
        } else {
          GainOnce(reference, samples);
        }
      }
      (compressorTurn ? compressorTime : gainTime) += Clock::now() - start;
    }
  }
  compressor->Release();
  state.counters["ratio"] = gainTime.count() > 0 ? static_cast<double>(compressorTime.count()) /
                                                       static_cast<double>(gainTime.count())
                                                 : 0.0;
}

BENCHMARK(BM_XapoCompressorProcess)->Arg(1)->Arg(0);
BENCHMARK(BM_PlainGainLoop);
BENCHMARK(BM_PairedCompressor)->Arg(1)->Arg(0);

}  // namespace

BENCHMARK_MAIN();
