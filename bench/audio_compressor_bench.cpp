// The compressor effect over a 480-frame stereo buffer (10 ms at 48000 Hz), compressing a steady
// signal and passing a quiet one, beside a plain per-sample gain loop over the same buffer as the
// reference. The compressor scans the buffer for its level and applies its gain in place, so it
// should stay within a few times the reference.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "core/audio/audio_xapo_compressor.h"

namespace {

constexpr uint32_t kBenchFrames = 480;

std::vector<float> BenchSignal(float amplitude) {
  std::vector<float> samples(kBenchFrames * 2);
  for (uint32_t i = 0; i < samples.size(); ++i) samples[i] = (i / 48) % 2 == 0 ? amplitude : -amplitude;
  return samples;
}

void BM_XapoCompressorProcess(benchmark::State& state) {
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
  const bool compressing = state.range(0) != 0;
  compressor->SetParameters(&params, sizeof(params));
  const std::vector<float> signal = BenchSignal(compressing ? 0.9f : 0.2f);
  std::vector<float> samples = signal;
  for (auto _ : state) {
    // The same buffer every time (the copy is timed in the reference too): after the first
    // passes the gain has settled.
    std::copy(signal.begin(), signal.end(), samples.begin());
    plat::xaudio2::ProcessBuffer buffer{samples.data(), plat::xaudio2::BufferFlags::Valid, kBenchFrames};
    compressor->Process(1, &buffer, 1, &buffer, true);
    benchmark::DoNotOptimize(samples.data());
  }
  compressor->Release();
}

void BM_PlainGainLoop(benchmark::State& state) {
  const std::vector<float> signal = BenchSignal(0.9f);
  std::vector<float> samples = signal;
  float gain = 0.5946f;
  for (auto _ : state) {
    std::copy(signal.begin(), signal.end(), samples.begin());
    benchmark::DoNotOptimize(gain);
    for (float& sample : samples) sample *= gain;
    benchmark::DoNotOptimize(samples.data());
    benchmark::ClobberMemory();
  }
}

BENCHMARK(BM_XapoCompressorProcess)->Arg(1)->Arg(0);
BENCHMARK(BM_PlainGainLoop);

}  // namespace

BENCHMARK_MAIN();
