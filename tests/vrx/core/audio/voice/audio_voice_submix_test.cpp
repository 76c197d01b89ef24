/*
 * Checks submix voices and the reverb and delay voices built like them, from the graph down to
 * native calls. The fixture chains a bus into a sink, and tests create the bus's native voices
 * when they need them. Settings are stored at once but reach the engine only through
 * ApplyOutputMatrix, so tests set values, apply, and then read recorded matrices, voice stages,
 * effect calls or meter levels.
 */
#include "core/audio/voice/audio_voice_submix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "core/audio/effect/audio_voice_efx_delay.h"
#include "core/audio/effect/audio_voice_efx_reverb.h"
#include "support/audio_mixer_context.h"

namespace audio_voice_submix_test {
namespace {

using namespace vrx::audio;
namespace xa = plat::xaudio2;

class AudioSubmixVoiceTest : public test::AudioMixerContext {
 protected:
  // Source -> bus (depth 10) -> sink (depth 20) -> mastering voice.
  void Build() {
    bus = std::make_unique<AudioSubmixVoiceXAudio2>(&context, 8, "bus");
    sink = std::make_unique<AudioSubmixVoiceXAudio2>(&context, 8, "sink");
    // The depths have to be set before the native voices are made, because their processing stages
    // come from them. XAudio2 lets a voice send only to a higher stage, so the sink lies deeper
    // than the bus.
    bus->depth = 10;
    sink->depth = 20;
    ASSERT_TRUE(bus->Connect(0, 1.0f, sink.get(), 0));
    // The sink's native voices come first: the bus needs an existing input voice to send to.
    // Connect before that is fine, as it only records the graph.
    ASSERT_TRUE(sink->CreateNativeVoice());
  }
  void TearDown() override {
    // The bus sends into the sink, so it has to go before its target.
    bus.reset();
    sink.reset();
    test::AudioMixerContext::TearDown();
  }
  // The last matrix the bus set into the sink.
  std::vector<float> LastMatrix() {
    const auto calls = Calls("SetOutputMatrix");
    EXPECT_FALSE(calls.empty());
    if (calls.empty()) return {};
    // The first two recorded values precede the coefficients and are dropped.
    return std::vector<float>(calls.back().values.begin() + 2, calls.back().values.end());
  }

  std::unique_ptr<AudioSubmixVoiceXAudio2> bus;
  std::unique_ptr<AudioSubmixVoiceXAudio2> sink;
};

TEST_F(AudioSubmixVoiceTest, PortMatricesFollowVolumeAndPanOnceTheNativeVoicesExist) {
  Build();
  bus->SetVolume(0.5f, 0.0f, 0);
  bus->SetOutputVolume(0, 0.8f, 0.0f, 0);
  // Without native voices there is nothing to send to, so even a forced apply reports false. The
  // volumes are kept and take effect below.
  EXPECT_FALSE(bus->ApplyOutputMatrix(8, true));
  ASSERT_TRUE(bus->CreateNativeVoice());
  const float g = 0.4f;
  struct Case {
    float pan;
    float left;
    float right;
  };
  // The gain is 0.5 * 0.8 = 0.4. Full pan doubles one side to 0.8 and silences the other. Entries
  // 0 and 3 carry left to left and right to right; the two between would cross the channels and
  // stay 0.
  for (const Case& c : {Case{0.0f, g, g}, Case{-1.0f, 2 * g, 0.0f}, Case{1.0f, 0.0f, 2 * g}}) {
    SCOPED_TRACE(c.pan);
    bus->SetOutputPan(0, c.pan, 0.0f, 0);
    ASSERT_TRUE(bus->ApplyOutputMatrix(8, false));
    const std::vector<float> matrix = LastMatrix();
    ASSERT_EQ(matrix.size(), 4u);
    EXPECT_NEAR(matrix[0], c.left, 1e-5f);
    EXPECT_NEAR(matrix[3], c.right, 1e-5f);
    EXPECT_EQ(matrix[1], 0.0f);
    EXPECT_EQ(matrix[2], 0.0f);
  }
  // Nothing changed: nothing is sent unless forced.
  EXPECT_FALSE(bus->ApplyOutputMatrix(8, false));
  EXPECT_TRUE(bus->ApplyOutputMatrix(8, true));
}

TEST_F(AudioSubmixVoiceTest, NativeVoicesAreMadeAtTheirStagesAndAllGoWithTheVoice) {
  Build();
  ASSERT_TRUE(bus->CreateNativeVoice());
  std::vector<uint32_t> stages;
  for (const xa::VoiceRecord& voice : Voices(xa::VoiceKind::Submix)) {
    EXPECT_EQ(voice.flags, xa::kVoiceUseFilter);
    EXPECT_EQ(voice.channels, 2u);
    stages.push_back(voice.stage);
  }
  // A voice of depth d makes two native voices at d + 2 and d + 1. The higher stage comes first in
  // each pair since the lower one sends to it, and the sink was created before the bus.
  EXPECT_EQ(stages, (std::vector<uint32_t>{22, 21, 12, 11}));
  bus.reset();
  // Repeated creation and destruction would let any voice left behind pile up in the final count.
  // Recording is switched off after the first round so that the records do not grow with it.
  for (int i = 0; i < 1000; ++i) {
    AudioSubmixVoiceXAudio2 voice(&context, 8, "again");
    voice.depth = 10;
    voice.Connect(0, 1.0f, sink.get(), 0);
    ASSERT_TRUE(voice.CreateNativeVoice());
    if (i == 0) xa::Environment::Get().SetRecording(false);
  }
  sink.reset();
  EXPECT_EQ(engine->GetVoiceCount(), 1u);  // the mastering voice
}

TEST_F(AudioSubmixVoiceTest, OutputLevelIsTheMeterPeakScaledByThePortAndTheVoice) {
  Build();
  ASSERT_TRUE(bus->CreateNativeVoice());
  bus->SetVolume(0.5f, 0.0f, 0);
  bus->SetOutputVolume(7, 0.25f, 0.0f, 0);
  bus->ApplyOutputMatrix(8, true);
  xa::SourceVoice* source = ConstantSource(2, 0.8f, 4800, bus->GetInputVoice(0));
  engine->StepPasses(2);
  EXPECT_NEAR(bus->GetInputLevel(0), 0.8f, 1e-5f);
  // Port -1 stands for the voice itself, before any port volume. For port 7 the second argument
  // leaves out the voice's volume: 0.8 * 0.25 = 0.2 with it set, 0.1 without. The port has no
  // target, yet its volume still counts.
  EXPECT_NEAR(bus->GetOutputLevel(-1, true), 0.8f, 1e-5f);
  EXPECT_NEAR(bus->GetOutputLevel(7, false), 0.8f * 0.25f * 0.5f, 1e-5f);
  EXPECT_NEAR(bus->GetOutputLevel(7, true), 0.8f * 0.25f, 1e-5f);
  EXPECT_EQ(bus->GetOutputLevel(8, false), 0.0f);
  EXPECT_EQ(bus->GetInputLevel(1), 0.0f);  // no side chain
  source->DestroyVoice();
}

TEST_F(AudioSubmixVoiceTest, FiltersFadeOutAndDisableOnlyOnceTheirFadesAreDone) {
  AudioSubmixVoiceXAudio2 voice(&context, 8, "bus");
  voice.SetFilterParam(1, FilterParam{kFilterLowPass, 500.0f, 0.7f}, 0.0f, 0);
  FilterParam read;
  ASSERT_TRUE(voice.GetFilterParam(1, &read));
  EXPECT_EQ(read.cutoff, 500.0f);
  EXPECT_FALSE(voice.IsFilterDisabled(1));
  EXPECT_FALSE(voice.GetFilterParam(2, &read));
  // Disabling is a fade of 1 s: half-way the filter still works, and the second update of 0.5 s
  // ends it. No native voice is involved, so the filter's change flag stays set.
  voice.DisableFilter(1, 1.0f, 0);
  voice.UpdateFades(8, 0.5f, false);
  EXPECT_FALSE(voice.IsFilterDisabled(1));
  voice.UpdateFades(8, 0.5f, false);
  EXPECT_TRUE(voice.IsFilterDisabled(1));
  EXPECT_EQ(voice.GetFilterModule(1)->changed, 1);
}

TEST_F(AudioSubmixVoiceTest, EfxVoicesChainFourEffectsAndApplyTheirParametersAtTheNextApply) {
  Build();
  // Both voices are locals and so are destroyed before TearDown resets the sink they send to.
  AudioEfxReverbVoiceXAudio2 reverb(&context, 8, "rev");
  AudioEfxDelayVoiceXAudio2 delay(&context, 8, "dly");
  DelayParam initial;
  ASSERT_TRUE(delay.GetDelayParam(&initial));
  EXPECT_EQ(initial.feedback, 0.5f);
  EXPECT_EQ(initial.delay, 500.0f);
  // The casts give the two types one common pointer type, which the braced list needs. Unlike the
  // plain bus, each of these voices makes a single native voice, at depth + 1.
  for (AudioVoice* voice : {static_cast<AudioVoice*>(&reverb), static_cast<AudioVoice*>(&delay)}) {
    voice->depth = 10;
    voice->Connect(0, 1.0f, sink.get(), 0);
    xa::Environment::Get().ClearRecords();
    ASSERT_TRUE(voice->CreateNativeVoice());
    const auto created = Voices(xa::VoiceKind::Submix);
    ASSERT_EQ(created.size(), 1u);
    EXPECT_EQ(created[0].stage, 11u);
    const auto chains = Calls("SetEffectChain", created[0].voice);
    ASSERT_EQ(chains.size(), 1u);
    EXPECT_EQ(chains[0].values[0], 4.0f);
  }
  EXPECT_TRUE(reverb.IsReverbDisabled());
  // The forced apply sends what is still pending, so that after the records are cleared only the
  // new reverb parameters can show up.
  reverb.ApplyOutputMatrix(8, true);
  xa::Environment::Get().ClearRecords();
  ASSERT_NE(reverb.SetReverbParam(ReverbParam{}), nullptr);
  EXPECT_FALSE(reverb.IsReverbDisabled());
  EXPECT_TRUE(Calls("SetEffectParameters").empty());
  reverb.ApplyOutputMatrix(8, false);
  const auto parameters = Calls("SetEffectParameters");
  ASSERT_EQ(parameters.size(), 1u);
  EXPECT_EQ(parameters[0].values[0], 1.0f);  // the reverb's place in the chain
}

}  // namespace
}  // namespace audio_voice_submix_test
