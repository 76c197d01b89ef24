#include "core/audio/effect/audio_xapo_compressor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <thread>
#include <vector>

namespace audio_xapo_compressor_test {
namespace {

using vrx::audio::CompressorMeter;
using vrx::audio::XapoCompressor;
using vrx::audio::XapoCompressorParams;
using plat::xaudio2::BufferFlags;

// A compressor locked for stereo at 48000 Hz, fed buffers by hand.
class Compressor {
 public:
  Compressor() {
    effect_ = new XapoCompressor();
    effect_->Initialize(nullptr, 0);
    format_.formatTag = plat::xaudio2::kFormatFloat;
    format_.channels = 2;
    format_.samplesPerSecond = 48000;
    format_.bitsPerSample = 32;
    format_.blockAlign = 8;
    format_.averageBytesPerSecond = 48000 * 8;
    const plat::xaudio2::LockParameters lock{&format_, 480};
    EXPECT_EQ(effect_->LockForProcess(1, &lock, 1, &lock), plat::xaudio2::kOk);
  }
  ~Compressor() { effect_->Release(); }

  void Set(const XapoCompressorParams& params) { effect_->SetParameters(&params, sizeof(params)); }
  // Runs `frames` frames of constant `level` (or a silent buffer) through it; returns the output.
  std::vector<float> Run(uint32_t frames, float level, bool silent = false) {
    std::vector<float> samples(static_cast<size_t>(frames) * 2, level);
    Process(samples, silent);
    return samples;
  }
  void Process(std::vector<float>& samples, bool silent = false) {
    plat::xaudio2::ProcessBuffer buffer{samples.data(), silent ? BufferFlags::Silent : BufferFlags::Valid,
                                        static_cast<uint32_t>(samples.size() / 2)};
    effect_->Process(1, &buffer, 1, &buffer, true);
  }
  CompressorMeter Meter() { return effect_->GetMeter(); }
  XapoCompressor* effect() { return effect_; }

 private:
  XapoCompressor* effect_ = nullptr;
  plat::xaudio2::WaveFormat format_;
};

XapoCompressorParams Params(float threshold, float ratio, float attack = 0.0f, float release = 0.0f,
                            float makeUp = 1.0f) {
  XapoCompressorParams params;
  params.enabled = 1;
  params.threshold = threshold;
  params.ratio = ratio;
  params.attackTime = attack;
  params.releaseTime = release;
  params.makeUpGain = makeUp;
  return params;
}

TEST(XapoCompressor, RegistersAsTheEnginesOwnEffect) {
  Compressor compressor;
  plat::xaudio2::XapoRegistration registration;
  ASSERT_EQ(compressor.effect()->GetRegistrationProperties(&registration), plat::xaudio2::kOk);
  EXPECT_TRUE(registration.classId == vrx::audio::kXapoCompressorClassId);
  EXPECT_STREQ(registration.friendlyName, "AudioCompVRX");
  EXPECT_EQ(registration.flags, 0x1Fu);
  EXPECT_EQ(registration.majorVersion, 1u);
  void* parameters = nullptr;
  ASSERT_EQ(compressor.effect()->QueryInterface(plat::xaudio2::XapoInterface::Parameters, &parameters),
            plat::xaudio2::kOk);
  static_cast<plat::xaudio2::XapoParameters*>(parameters)->Release();
  XapoCompressorParams defaults;
  defaults.enabled = 7;
  static_cast<plat::xaudio2::XapoParameters*>(parameters)->GetParameters(&defaults, sizeof(defaults));
  EXPECT_EQ(defaults.enabled, 0);
  EXPECT_EQ(defaults.threshold, 1.0f);
  EXPECT_EQ(defaults.sideChainChannels, 1u);
}

TEST(XapoCompressor, SteadyLevelsGiveTheGainOfTheCurve) {
  const struct {
    float threshold, ratio, makeUp, level, gain;
  } cases[] = {
      {0.5f, 4.0f, 1.0f, 1.0f, 0.59460356f},  // (0.5 / 1)^(3/4)
      {0.5f, 4.0f, 2.0f, 1.0f, 0.59460356f},
      {0.5f, 4.0f, 1.0f, 0.4f, 1.0f},         // below the threshold
      {0.000001f, 4.0f, 1.0f, 0.000009f, 1.0f},  // near silence
      {0.5f, 0.5f, 1.0f, 1.0f, 1.0f},         // a ratio below 1 is 1: no compression
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.threshold << " " << c.ratio << " " << c.level);
    Compressor compressor;
    compressor.Set(Params(c.threshold, c.ratio, 0.0f, 0.0f, c.makeUp));
    compressor.Run(480, 0.0f, true);
    const std::vector<float> out = compressor.Run(480, c.level);
    EXPECT_NEAR(out[0], c.level * c.gain * c.makeUp, 1e-6f);  // from the first frame
    EXPECT_NEAR(out.back(), c.level * c.gain * c.makeUp, 1e-6f);
    const CompressorMeter meter = compressor.Meter();
    EXPECT_NEAR(meter.gain, c.gain, 1e-6f);
    EXPECT_NEAR(meter.level, c.level, 1e-7f);
    EXPECT_NEAR(meter.peak, c.level * c.gain * c.makeUp, 1e-6f);
  }
}

// The level is the loudest sample's magnitude, wherever the sample sits in the buffer: in either
// half of a run of eight, in a last run of four or among the last few samples.
TEST(XapoCompressor, TheLevelIsTheLoudestSampleWhereverItSits) {
  for (const size_t at : {0u, 3u, 4u, 7u, 8u, 13u, 16u, 19u, 20u, 21u}) {
    SCOPED_TRACE(at);
    Compressor compressor;
    compressor.Set(Params(0.5f, 4.0f));
    std::vector<float> samples(22, 0.25f);  // 11 frames: two runs of eight, one of four, two alone
    samples[at] = -0.875f;
    compressor.Process(samples);
    EXPECT_EQ(compressor.Meter().level, 0.875f);
  }
}

TEST(XapoCompressor, AttackIsLinearAndReleaseRunsThroughSilence) {
  Compressor compressor;
  // A buffer at the same level and times but without compression, then the threshold drops:
  // the target gain jumps from 1.0 to 0.5.
  compressor.Set(Params(1.0f, 2.0f, 0.01f, 0.1f));
  compressor.Run(480, 1.0f);
  EXPECT_EQ(compressor.Meter().gain, 1.0f);
  compressor.Set(Params(0.25f, 2.0f, 0.01f, 0.1f));
  const std::vector<float> out = compressor.Run(480, 1.0f);
  for (const uint32_t frame : {0u, 239u, 479u}) {
    SCOPED_TRACE(frame);
    const float expected = 1.0f - 0.5f * static_cast<float>(frame + 1) / 480.0f;
    EXPECT_NEAR(out[frame * 2], expected, 1e-5f);
    EXPECT_EQ(out[frame * 2 + 1], out[frame * 2]);
  }
  EXPECT_NEAR(compressor.Meter().gain, 0.5f, 1e-6f);
  // Silence: back towards 1.0 over the release time, one buffer's time per silent buffer.
  compressor.Run(480, 0.0f, true);
  EXPECT_NEAR(compressor.Meter().gain, 0.55f, 1e-5f);
  compressor.Run(480, 0.0f, true);
  EXPECT_NEAR(compressor.Meter().gain, 0.6f, 1e-5f);
}

TEST(XapoCompressor, NewTimesRestartTheRampFromTheCurrentGainEveryFrameOfTheirFirstBuffer) {
  Compressor compressor;
  compressor.Set(Params(0.25f, 2.0f, 0.01f, 0.1f));
  compressor.Run(480, 1.0f);
  EXPECT_NEAR(compressor.Meter().gain, 0.5f + 0.5f * std::pow(479.0f / 480.0f, 480.0f), 1e-4f);
  compressor.Run(480, 1.0f);  // the times are the last buffer's now: one linear ramp to the end
  EXPECT_NEAR(compressor.Meter().gain, 0.5f, 1e-6f);
}

TEST(XapoCompressor, TheLevelRampsOverTheFirstMillisecond) {
  Compressor compressor;
  compressor.Set(Params(0.25f, 2.0f));
  compressor.Run(480, 1.0f);
  const std::vector<float> out = compressor.Run(480, 0.25f);  // down to the threshold: gain 1
  // Frame 24 of the 48-frame ramp hears level 0.625: gain sqrt(0.25 / 0.625).
  EXPECT_NEAR(out[24 * 2] / 0.25f, std::sqrt(0.25f / 0.625f), 1e-5f);
  EXPECT_NEAR(out[48 * 2], 0.25f, 1e-6f);
}

TEST(XapoCompressor, DisabledMisfedAndNaNBuffersLeaveSamplesOrGainAlone) {
  Compressor compressor;
  XapoCompressorParams off = Params(0.1f, 10.0f);
  off.enabled = 0;
  compressor.Set(off);
  std::vector<float> samples = {0.9f, -0.3f, std::numeric_limits<float>::denorm_min(), 1.5f};
  const std::vector<float> before = samples;
  compressor.Process(samples);
  EXPECT_EQ(std::memcmp(samples.data(), before.data(), samples.size() * sizeof(float)), 0);
  EXPECT_EQ(compressor.Meter().gain, 1.0f);

  compressor.Set(Params(0.5f, 4.0f));
  std::vector<float> input(8, 1.0f), output(8, 0.0f);
  plat::xaudio2::ProcessBuffer in{input.data(), BufferFlags::Valid, 4}, out{output.data(), BufferFlags::Valid, 4};
  compressor.effect()->Process(1, &in, 1, &out, true);  // not in place: nothing happens
  EXPECT_EQ(input[0], 1.0f);
  EXPECT_EQ(output[0], 0.0f);

  compressor.Run(480, 1.0f);
  const float gain = compressor.Meter().gain;
  std::vector<float> broken(960, 0.1f);
  broken[5] = std::numeric_limits<float>::quiet_NaN();
  compressor.Process(broken);
  EXPECT_EQ(compressor.Meter().gain, gain);
  EXPECT_NEAR(broken[0], 0.1f * gain, 1e-6f);
}

// Blocks written on another thread while passes run: every pass sees one whole block, so the
// output factor is 2 (enabled, make-up 2) or 1 (disabled, make-up 4), never 4.
TEST(XapoCompressor, ParametersSetFromAnotherThreadAreNeverTorn) {
  Compressor compressor;
  XapoCompressorParams on = Params(1.0f, 1.0f, 0.0f, 0.0f, 2.0f);
  XapoCompressorParams off = Params(1.0f, 1.0f, 0.0f, 0.0f, 4.0f);
  off.enabled = 0;
  std::atomic<bool> done{false};
  std::thread writer([&] {
    for (int i = 0; i < 4000; ++i) compressor.Set(i % 2 == 0 ? on : off);
    done.store(true);
  });
  int passes = 0;
  while (!done.load() || passes < 10) {
    std::vector<float> samples(64, 0.25f);
    compressor.Process(samples);
    ASSERT_TRUE(samples[0] == 0.5f || samples[0] == 0.25f) << samples[0];
    ++passes;
  }
  writer.join();
}

}  // namespace
}  // namespace audio_xapo_compressor_test
