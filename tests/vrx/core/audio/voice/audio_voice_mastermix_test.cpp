/*
 * Checks how the master mix turns port requests into native volumes and which ports are heard.
 * Enabling, muting and volume changes are only noted until ApplyOutputMatrix sends them, so the
 * tests clear the call records, apply, and look at what was sent. A second test plays a source
 * into single ports and compares the device output with the port meters.
 */
#include "core/audio/voice/audio_voice_mastermix.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "support/audio_mixer_context.h"

namespace audio_voice_mastermix_test {
namespace {

using namespace vrx::audio;
namespace xa = plat::xaudio2;

class AudioMasterMixVoiceTest : public test::AudioMixerContext {
 protected:
  // The volume last sent to the port's voice, or -1 when none was sent.
  float SentVolume(AudioMasterMixVoiceXAudio2& mix, uint32_t port) {
    // Calls are filtered by the port voice's serial number, and the latest one counts.
    const auto calls = Calls("SetVolume", mix.GetInputVoice(port)->GetSerial());
    return calls.empty() ? -1.0f : calls.back().values[0];
  }
};

TEST_F(AudioMasterMixVoiceTest, PortsAreAppliedAsRequestedWithThePadSpeakerAttenuated) {
  AudioMasterMixVoiceXAudio2 mix(&context, kMasterMixPortCount, "sys_mastermix");
  ASSERT_TRUE(mix.CreateNativeVoice());
  // Ports 0-8 feed the mastering voice, 9-12 nothing.
  EXPECT_EQ(Voices(xa::VoiceKind::Submix).size(), kMasterMixPortCount);
  mix.EnablePort(2);
  mix.EnablePort(6);
  mix.EnablePort(12);
  xa::Environment::Get().ClearRecords();
  ASSERT_TRUE(mix.ApplyOutputMatrix(kMasterMixPortCount, false));
  EXPECT_FLOAT_EQ(SentVolume(mix, 2), 1.0f);
  EXPECT_FLOAT_EQ(SentVolume(mix, 6), 0.3548134f);
  EXPECT_FLOAT_EQ(SentVolume(mix, 3), 0.0f);
  EXPECT_TRUE(mix.IsPortEnabled(6));
  EXPECT_TRUE(mix.IsPortMuted(3));
  // Applied: nothing more is sent until something changes or the ports are invalidated.
  xa::Environment::Get().ClearRecords();
  EXPECT_FALSE(mix.ApplyOutputMatrix(kMasterMixPortCount, false));
  mix.SetVolume(0.5f, 0.0f, 0);
  mix.SetOutputVolume(2, 0.5f, 0.0f, 0);
  EXPECT_TRUE(mix.ApplyOutputMatrix(kMasterMixPortCount, false));
  // The voice's volume and the port's multiply, 0.5 * 0.5. Port 6 has kept its own volume of 1, so
  // only the voice's half and the fixed attenuation act on it.
  EXPECT_FLOAT_EQ(SentVolume(mix, 2), 0.25f);
  EXPECT_FLOAT_EQ(SentVolume(mix, 6), 0.5f * 0.3548134f);
  xa::Environment::Get().ClearRecords();
  // Invalidating forgets what was applied but keeps what was requested: the next apply sends all
  // ports again, and port 6 comes back enabled without a new request.
  mix.InvalidatePorts();
  EXPECT_FALSE(mix.IsPortEnabled(2));
  EXPECT_TRUE(mix.ApplyOutputMatrix(kMasterMixPortCount, false));
  EXPECT_EQ(Calls("SetVolume").size(), kMasterMixPortCount);
  mix.MutePort(6);
  EXPECT_TRUE(mix.IsPortEnabled(6));  // until applied
  mix.ApplyOutputMatrix(kMasterMixPortCount, false);
  EXPECT_TRUE(mix.IsPortMuted(6));
  EXPECT_FLOAT_EQ(SentVolume(mix, 6), 0.0f);
}

TEST_F(AudioMasterMixVoiceTest, OnlyTheFirstNinePortsReachTheDevice) {
  AudioMasterMixVoiceXAudio2 mix(&context, kMasterMixPortCount, "sys_mastermix");
  ASSERT_TRUE(mix.CreateNativeVoice());
  for (uint32_t port : {0u, 8u, 9u, 12u}) mix.EnablePort(port);
  mix.ApplyOutputMatrix(kMasterMixPortCount, true);
  const uint32_t frames = 960;
  // Port 9 shows the difference between metering and routing: its meter moves while the device
  // stays silent.
  for (uint32_t port : {0u, 9u}) {
    SCOPED_TRACE(port);
    xa::Environment::Get().ClearRecords();
    xa::SourceVoice* source = ConstantSource(2, 0.5f, frames, mix.GetInputVoice(port));
    engine->StepPasses(1);
    const std::vector<float> out = xa::Environment::Get().GetOutput();
    ASSERT_FALSE(out.empty());
    EXPECT_FLOAT_EQ(out.back(), port == 0 ? 0.5f : 0.0f);
    EXPECT_GT(mix.GetOutputLevel(static_cast<int32_t>(port), false), 0.0f);
    // The source has frames left after one pass; if it stayed, port 0 would still be heard while
    // port 9 is tested.
    source->DestroyVoice();
  }
  // The ports end at 12, and a level asked for beyond them is 0.
  EXPECT_EQ(mix.GetOutputLevel(13, false), 0.0f);
}

}  // namespace
}  // namespace audio_voice_mastermix_test
