// The mixing pass against a plain frame-by-frame model of the same graph: sources in every sample
// format, at several rates and ratios, with loops and buffers that end inside a pass, through
// submixes, voice volumes and level matrices of every shape. The output must match to the bit.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <vector>

#include "platform/xaudio2/xaudio2_engine.h"
#include "platform/xaudio2/xaudio2_environment.h"
#include "platform/xaudio2/xaudio2_voice.h"
#include "tests/platform/xaudio2/xaudio2_test_fixture.h"

namespace xaudio2_mix_test {

namespace {

using namespace plat::xaudio2;
using test::MixerTest;

constexpr uint32_t kDeviceRate = 48000;
constexpr uint32_t kPasses = 10;
constexpr uint32_t kFrames = kPasses * kDeviceRate / 100;

// Deterministic bytes for the sample data.
class Noise {
 public:
  explicit Noise(uint32_t seed) : state_(seed) {}
  uint8_t Byte() {
    state_ = state_ * 1664525u + 1013904223u;
    return static_cast<uint8_t>(state_ >> 24);
  }

 private:
  uint32_t state_;
};

// One queued buffer of a source: its data and the region it plays.
struct Region {
  uint32_t frames = 0;
  uint32_t playBegin = 0;
  uint32_t playLength = 0;
  uint32_t loopBegin = 0;
  uint32_t loopLength = 0;
  uint32_t loopCount = 0;
};

struct SourceCase {
  uint16_t formatTag;
  uint16_t bits;
  uint16_t channels;
  uint32_t rate;
  float ratio;
  std::vector<Region> regions;
};

// A sample's value as the device hears it.
float Decode(const SourceCase& source, const uint8_t* at) {
  if (source.formatTag == kFormatFloat) {
    float value;
    std::memcpy(&value, at, sizeof(value));
    return value;
  }
  switch (source.bits) {
    case 8:
      return (static_cast<float>(at[0]) - 128.0f) / 128.0f;
    case 16: {
      int16_t value;
      std::memcpy(&value, at, sizeof(value));
      return static_cast<float>(value) / 32768.0f;
    }
    case 24: {
      const int32_t value = static_cast<int32_t>((static_cast<uint32_t>(at[0]) << 8) |
                                                 (static_cast<uint32_t>(at[1]) << 16) |
                                                 (static_cast<uint32_t>(at[2]) << 24));
      return static_cast<float>(value) / 2147483648.0f;
    }
    default: {
      int32_t value;
      std::memcpy(&value, at, sizeof(value));
      return static_cast<float>(value) / 2147483648.0f;
    }
  }
}

// A voice of the model: what it holds over the whole run, interleaved.
struct ModelVoice {
  uint32_t channels = 0;
  float volume = 1.0f;
  std::vector<float> mix;
};

// Adds `from` (after its volume) into `to` through `matrix` (to channels x from channels), one
// output sum per destination channel, as a mixer does.
void ModelSend(const ModelVoice& from, const std::vector<float>& matrix, ModelVoice* to) {
  for (uint32_t frame = 0; frame < kFrames; ++frame) {
    for (uint32_t d = 0; d < to->channels; ++d) {
      float sum = 0.0f;
      for (uint32_t s = 0; s < from.channels; ++s) {
        sum += matrix[static_cast<size_t>(from.channels) * d + s] * from.mix[static_cast<size_t>(frame) * from.channels + s];
      }
      to->mix[static_cast<size_t>(frame) * to->channels + d] += sum;
    }
  }
}

void ModelVolume(ModelVoice* voice) {
  if (voice->volume == 1.0f) return;
  for (float& sample : voice->mix) sample *= voice->volume;
}

TEST_F(MixerTest, MixedOutputMatchesAFrameByFrameModel) {
  // Buffers end and loops wrap inside passes, and two buffers of one voice follow each other.
  const SourceCase cases[] = {
      {kFormatFloat, 32, 2, 48000, 1.0f, {{700}, {1300}}},
      {kFormatPcm, 16, 2, 44100, 1.0f, {{3000}}},
      {kFormatPcm, 16, 1, 48000, 1.5f, {{900, 0, 0, 200, 300, 2}, {400}}},
      {kFormatPcm, 24, 2, 48000, 0.75f, {{2000, 100, 1500}}},
      {kFormatPcm, 8, 1, 22050, 1.0f, {{1500}}},
      {kFormatPcm, 32, 2, 48000, 1.25f, {{2500, 0, 0, 1000, 0, 1}}},
      {kFormatFloat, 32, 2, 48000, 1.0f, {{480}, {4800, 0, 0, 1000, 960, kLoopInfinite}}},
      {kFormatFloat, 32, 4, 32000, 1.0f, {{3000}}},
      {kFormatPcm, 16, 1, 48000, 1.0f, {{5000}}},
  };
  // Where each source sends: the mastering voice, the stereo submix, or the mono submix; with
  // the voice's volume and, unless empty, its level matrix into that destination.
  enum Target { kMaster, kStereoSubmix, kMonoSubmix };
  struct Route {
    Target target;
    float volume;
    std::vector<float> matrix;
  };
  const Route routes[] = {
      {kMaster, 1.0f, {}},
      {kStereoSubmix, 1.0f, {}},
      {kStereoSubmix, 1.0f, {}},
      {kMaster, 0.9f, {0.3f, 0.7f, 0.2f, 0.9f}},
      {kMaster, 1.0f, {0.25f, 0.5f}},
      {kMonoSubmix, 1.0f, {}},
      {kMaster, 1.0f, {0.0f, 0.0f, 0.0f, 1.0f}},
      {kMaster, 1.0f, {}},
      {kMonoSubmix, 1.0f, {0.7f}},
  };
  static_assert(std::size(cases) == std::size(routes));

  SubmixVoice* stereo = nullptr;
  ASSERT_EQ(engine_->CreateSubmixVoice(&stereo, 2, kDeviceRate, 0, 1, nullptr, nullptr), kOk);
  SubmixVoice* mono = nullptr;
  ASSERT_EQ(engine_->CreateSubmixVoice(&mono, 1, kDeviceRate, 0, 1, nullptr, nullptr), kOk);
  const std::vector<float> stereoToMaster = {0.8f, 0.0f, 0.0f, 0.6f};
  ASSERT_EQ(stereo->SetOutputMatrix(master_, 2, 2, stereoToMaster.data()), kOk);
  ASSERT_EQ(stereo->SetVolume(0.5f), kOk);
  ASSERT_EQ(mono->SetVolume(1.5f), kOk);
  ASSERT_EQ(master_->SetVolume(0.8f), kOk);

  ModelVoice modelMaster{2, 0.8f, std::vector<float>(kFrames * 2, 0.0f)};
  ModelVoice modelStereo{2, 0.5f, std::vector<float>(kFrames * 2, 0.0f)};
  ModelVoice modelMono{1, 1.5f, std::vector<float>(kFrames, 0.0f)};
  const auto destination = [&](Target target) {
    return target == kMaster ? &modelMaster : target == kStereoSubmix ? &modelStereo : &modelMono;
  };
  // Default matrices: channel to channel, mono spread, several channels shared into mono.
  const auto defaultMatrix = [](uint32_t in, uint32_t out) {
    std::vector<float> matrix(static_cast<size_t>(in) * out, 0.0f);
    for (uint32_t d = 0; d < out; ++d) {
      for (uint32_t s = 0; s < in; ++s) {
        matrix[static_cast<size_t>(in) * d + s] = in == 1 ? 1.0f : out == 1 ? 1.0f / static_cast<float>(in) : s == d ? 1.0f : 0.0f;
      }
    }
    return matrix;
  };

  std::vector<std::vector<uint8_t>> data;
  Noise noise(12345);
  for (size_t i = 0; i < std::size(cases); ++i) {
    const SourceCase& c = cases[i];
    const Route& route = routes[i];
    WaveFormat format = Float32(c.channels, c.rate);
    format.formatTag = c.formatTag;
    format.bitsPerSample = c.bits;
    format.blockAlign = static_cast<uint16_t>(c.channels * c.bits / 8);
    format.averageBytesPerSecond = c.rate * format.blockAlign;
    Voice* target = route.target == kMaster ? static_cast<Voice*>(master_)
                                            : route.target == kStereoSubmix ? static_cast<Voice*>(stereo) : mono;
    const SendDescriptor send{0, target};
    const VoiceSends sends{1, &send};
    SourceVoice* voice = nullptr;
    ASSERT_EQ(engine_->CreateSourceVoice(&voice, &format, 0, 2.0f, nullptr, &sends, nullptr), kOk) << i;
    ASSERT_EQ(voice->SetFrequencyRatio(c.ratio), kOk);
    ASSERT_EQ(voice->SetVolume(route.volume), kOk);
    ModelVoice* to = destination(route.target);
    const std::vector<float> matrix = route.matrix.empty() ? defaultMatrix(c.channels, to->channels) : route.matrix;
    if (!route.matrix.empty()) {
      ASSERT_EQ(voice->SetOutputMatrix(target, c.channels, to->channels, matrix.data()), kOk) << i;
    }

    // The source frames in the order the voice plays them.
    std::vector<float> played;
    for (const Region& region : c.regions) {
      std::vector<uint8_t>& bytes = data.emplace_back(static_cast<size_t>(region.frames) * format.blockAlign);
      for (uint8_t& byte : bytes) byte = noise.Byte();
      if (c.formatTag == kFormatFloat) {
        // Finite values in [-1, 1).
        for (size_t at = 0; at < bytes.size(); at += 4) {
          uint32_t word;
          std::memcpy(&word, &bytes[at], sizeof(word));
          const float value = static_cast<float>(static_cast<int32_t>(word)) / 2147483648.0f;
          std::memcpy(&bytes[at], &value, sizeof(value));
        }
      }
      Buffer buffer = Whole(bytes.data(), bytes.size());
      buffer.playBegin = region.playBegin;
      buffer.playLength = region.playLength;
      buffer.loopBegin = region.loopBegin;
      buffer.loopLength = region.loopLength;
      buffer.loopCount = region.loopCount;
      ASSERT_EQ(Submit(voice, buffer), kOk) << i;
      const uint32_t playEnd = region.playLength != 0 ? region.playBegin + region.playLength : region.frames;
      const uint32_t loopEnd = region.loopLength != 0 ? region.loopBegin + region.loopLength : playEnd;
      const auto play = [&](uint32_t from, uint32_t to) {
        for (uint32_t frame = from; frame < to; ++frame) {
          for (uint32_t channel = 0; channel < c.channels; ++channel) {
            played.push_back(Decode(c, bytes.data() + static_cast<size_t>(frame) * format.blockAlign + channel * (c.bits / 8)));
          }
        }
      };
      if (region.loopCount == 0) {
        play(region.playBegin, playEnd);
        continue;
      }
      play(region.playBegin, loopEnd);
      // An endless loop plays longer than the run.
      const uint32_t loops = region.loopCount == kLoopInfinite ? kFrames : region.loopCount;
      for (uint32_t loop = 0; loop < loops && played.size() < kFrames * 4 * c.channels; ++loop) play(region.loopBegin, loopEnd);
      play(loopEnd, playEnd);
    }

    // Output frame f reads the source frame under the read position, which moves by
    // ratio x source rate / device rate per frame, in the mixer's fixed point.
    ModelVoice model{c.channels, route.volume, std::vector<float>(static_cast<size_t>(kFrames) * c.channels, 0.0f)};
    const uint64_t denominator = static_cast<uint64_t>(kDeviceRate) << 34;
    const uint64_t numerator = c.rate * static_cast<uint64_t>(std::ldexp(static_cast<double>(c.ratio), 34));
    for (uint32_t frame = 0; frame < kFrames; ++frame) {
      const uint64_t position = frame * numerator / denominator;
      if ((position + 1) * c.channels > played.size()) break;
      for (uint32_t channel = 0; channel < c.channels; ++channel) {
        model.mix[static_cast<size_t>(frame) * c.channels + channel] = played[position * c.channels + channel];
      }
    }
    ModelVolume(&model);
    ModelSend(model, matrix, to);
    ASSERT_EQ(voice->Start(), kOk);
  }
  // Submixes after the sources, in creation order; the mastering voice last.
  ModelVolume(&modelStereo);
  ModelSend(modelStereo, stereoToMaster, &modelMaster);
  ModelVolume(&modelMono);
  ModelSend(modelMono, defaultMatrix(1, 2), &modelMaster);
  ModelVolume(&modelMaster);

  Environment::Get().ClearRecords();
  engine_->StepPasses(kPasses);
  const std::vector<float> output = Environment::Get().GetOutput();
  ASSERT_EQ(output.size(), modelMaster.mix.size());
  for (size_t i = 0; i < output.size(); ++i) {
    ASSERT_EQ(output[i], modelMaster.mix[i]) << "frame " << i / 2 << " channel " << i % 2;
  }
}

}  // namespace

}  // namespace xaudio2_mix_test
