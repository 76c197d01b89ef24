/*
 * Plays constant-valued sounds through a real sampler and master mix and checks what arrives at
 * the device. The fixture wires sampler tracks to master-mix port 0. Tests submit a buffer, start
 * the track and step the engine by hand, so audio moves on only when a test says so. They then
 * read the device output, the recorded native calls or the track's own state. Setup, start, update
 * and apply are separate steps, and several tests look at the state between two of them.
 */
#include "core/audio/out/audio_voice_sampler_xaudio2.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/audio/voice/audio_voice_mastermix.h"
#include "support/audio_mixer_context.h"
#include "support/output_capture.h"

namespace audio_voice_sampler_xaudio2_test {
namespace {

using namespace vrx::audio;
namespace xa = plat::xaudio2;

constexpr uint32_t kFoldLeft = 1u << 24;
// Both fold constants are values of one field that starts at bit 24, not independent flags: 3 <<
// 24 also contains the bit of kFoldLeft.
constexpr uint32_t kFoldMono = 3u << 24;

// A sampler of four tracks feeding master-mix port 0, which reaches the device unchanged.
class AudioSamplerXAudio2Test : public test::AudioMixerContext {
 protected:
  void SetUp() override {
    test::AudioMixerContext::SetUp();
    mix = std::make_unique<AudioMasterMixVoiceXAudio2>(&context, kMasterMixPortCount, "sys_mastermix");
    mix->depth = 10;
    ASSERT_TRUE(mix->CreateNativeVoice());
    // EnablePort only notes the request; the forced ApplyOutputMatrix below sends it to the port
    // voices. Passing the port count instead of a port index covers all ports.
    mix->EnablePort(0);
    mix->ApplyOutputMatrix(kMasterMixPortCount, true);
    sampler = std::make_unique<AudioSamplerVoiceXAudio2>(&context, 4, AudioSamplerVoice::kTypeSe, "sys_se_sampler");
    sampler->system = true;
  }
  void TearDown() override {
    // The tracks' source voices send into the mix, and XAudio2 does not destroy a voice that
    // another still sends to, so the sampler goes first and the engine's context last.
    sampler.reset();
    mix.reset();
    test::AudioMixerContext::TearDown();
  }

  // Sets the track up with `frames` frames of `value` on every channel, connected to the mix.
  bool Setup(uint32_t track, uint16_t channels, float value, uint32_t frames, uint32_t routeFlags,
             uint32_t bufferFlags = xa::kEndOfStream) {
    // The buffer below only points at these samples, so they must stay in place while the track
    // plays. Setting up a track again may move the vector's storage, hence tests free a track
    // before reusing it.
    data[track].assign(static_cast<size_t>(frames) * channels, value);
    xa::Buffer buffer;
    buffer.flags = bufferFlags;
    buffer.audioData = reinterpret_cast<const uint8_t*>(data[track].data());
    // The size is in bytes: 960 stereo frames are 1920 floats, or 7680 bytes.
    buffer.audioBytes = static_cast<uint32_t>(data[track].size() * sizeof(float));
    const xa::WaveFormat format = FloatFormat(channels);
    if (!sampler->SetupTrack(track, "se/Sound_A.wav", 100 + track, -1, 0, nullptr, 0, routeFlags, &format, &buffer)) {
      return false;
    }
    // Connect records the target in the sampler, and ApplyTrackSends passes it on to the source
    // voice. That voice exists only after SetupTrack has succeeded, which is why a refused setup
    // returns before this point.
    sampler->Connect(static_cast<int32_t>(track), 1.0f, mix.get(), 0);
    return sampler->ApplyTrackSends(track);
  }
  // The device's last frame.
  static std::vector<float> LastFrame() {
    const std::vector<float> out = xa::Environment::Get().GetOutput();
    const uint32_t channels = xa::Environment::Get().GetOutputChannels();
    // Output is interleaved, so the last frame is the last `channels` values. With less than one
    // frame the empty result fails the comparison instead of reading before the start.
    if (out.size() < channels) return {};
    return std::vector<float>(out.end() - channels, out.end());
  }

  std::unique_ptr<AudioMasterMixVoiceXAudio2> mix;
  std::unique_ptr<AudioSamplerVoiceXAudio2> sampler;
  std::vector<float> data[4];
};

TEST_F(AudioSamplerXAudio2Test, FoldModesAndMonoSoundsReachTheDeviceAsRouted) {
  struct Case {
    uint16_t channels;
    uint32_t route;
    float left;
    float right;
  };
  const Case cases[] = {
      {2, kFoldLeft, 0.5f, 0.0f},   // both channels on the left at full level
      {2, kFoldMono, 0.25f, 0.25f},  // the mono mix at half level on both sides
      {1, 0, 0.25f, 0.25f},         // a mono sound at the centre: half on each side
      {2, 0, 0.25f, 0.25f},
  };
  // The 4800 frames outlast the two passes, so the last frame still carries sound. Freeing the
  // track at the end of a round lets the next case set it up with another channel count.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.channels << " channels, route " << std::hex << c.route);
    ASSERT_TRUE(Setup(0, c.channels, 0.5f, 4800, c.route));
    ASSERT_TRUE(sampler->StartTrack(0, false));
    engine->StepPasses(2);
    EXPECT_EQ(LastFrame(), (std::vector<float>{c.left, c.right}));
    sampler->FreeTrack(0);
  }
}

// The end of a track takes two steps: the update notices that the last buffer has played and
// clears `started`, and applying the outputs then destroys the voice and frees the slot.
// UpdateFades and ApplyOutputs are called one by one to show the state in between.
TEST_F(AudioSamplerXAudio2Test, ATrackEndsWhenItsLastBufferHasPlayedAndIsFreedAtTheNextUpdate) {
  ASSERT_TRUE(Setup(1, 2, 0.5f, 960, 0));
  // The reference outlives the free because the slot stays in the sampler; the last check reads
  // inUse through it.
  const SamplerTrack& track = sampler->tracks[1];
  EXPECT_EQ(track.inUse, 1);
  EXPECT_EQ(track.playLength, 960);
  EXPECT_EQ(track.playId, 101u);
  // The stored name has lost its folder, extension and capitals: "se/Sound_A.wav" becomes
  // "sound_a".
  EXPECT_STREQ(track.name.name, "sound_a");
  ASSERT_TRUE(sampler->StartTrack(1, false));
  engine->StepPasses(1);
  sampler->Update(0.01f, false);
  EXPECT_EQ(track.started, 1);
  // XAudio2 works in passes of 10 ms, 480 frames at 48000 Hz, so 960 frames are used up after the
  // second pass and the third finds the track ended.
  engine->StepPasses(2);
  sampler->UpdateFades(1, 0.01f, false);
  EXPECT_EQ(track.started, 0);
  EXPECT_TRUE(sampler->HasNativeVoice(1));
  EXPECT_EQ(track.position, 960u);
  sampler->ApplyOutputs(false);
  EXPECT_FALSE(sampler->HasNativeVoice(1));
  EXPECT_EQ(track.inUse, 0);
}

// The frames a track plays in all: its play region, and every repeat of a finite loop again.
TEST_F(AudioSamplerXAudio2Test, ATracksLengthCountsEveryRepeatOfItsLoop) {
  struct Case {
    uint32_t playBegin, loopBegin, loopLength, loopCount;
    int64_t length;
  };
  // The length is the play region plus loopCount times the loop. For the second case that is (1000
  // - 100) + 2 * 300 = 1500. A loopLength of 0 stands for the whole sound, so one repeat gives
  // 1000 + 1000 = 2000. An infinite loop has no length and yields -1.
  for (const Case& c : {Case{0, 0, 0, 0, 1000}, Case{100, 200, 300, 2, 1500}, Case{0, 0, 0, 1, 2000},
                        Case{0, 200, 300, xa::kLoopInfinite, -1}}) {
    data[0].assign(2000, 0.0f);  // 1000 stereo frames
    xa::Buffer buffer;
    buffer.audioData = reinterpret_cast<const uint8_t*>(data[0].data());
    buffer.audioBytes = static_cast<uint32_t>(data[0].size() * sizeof(float));
    buffer.playBegin = c.playBegin;
    buffer.playLength = 1000 - c.playBegin;
    buffer.loopBegin = c.loopBegin;
    buffer.loopLength = c.loopLength;
    buffer.loopCount = c.loopCount;
    const xa::WaveFormat format = FloatFormat(2);
    // SetupTrack is called directly because the fixture's helper has no way to pass a loop region.
    // The length is known at setup, so the track is neither connected nor started.
    ASSERT_TRUE(sampler->SetupTrack(0, "loop", 1, -1, 0, nullptr, 0, 0, &format, &buffer));
    EXPECT_EQ(sampler->tracks[0].playLength, c.length) << c.loopCount;
    sampler->FreeTrack(0);
  }
}

// A track started as paused counts as started, but its source voice gets no Start call until the
// resume. The play cursor at 0 after three passes and the empty call list both show it.
TEST_F(AudioSamplerXAudio2Test, APausedStartKeepsTheVoiceStoppedUntilResumed) {
  EXPECT_FALSE(sampler->PauseTrackImmediate(2));
  ASSERT_TRUE(Setup(2, 2, 0.5f, 48000, 0, 0));
  EXPECT_FALSE(sampler->PauseTrackImmediate(2));  // set up, not started
  ASSERT_TRUE(sampler->StartTrack(2, true));
  EXPECT_EQ(sampler->tracks[2].paused, 1);
  // The serial number picks this voice's entries out of the recorded calls.
  const uint64_t voice = sampler->GetSourceVoice(2)->GetSerial();
  engine->StepPasses(3);
  xa::VoiceState state;
  sampler->GetSourceVoice(2)->GetState(&state);
  EXPECT_EQ(state.samplesPlayed, 0u);
  EXPECT_TRUE(Calls("Start", voice).empty());
  ASSERT_TRUE(sampler->ResumeTrackImmediate(2));
  EXPECT_FALSE(sampler->ResumeTrackImmediate(2));
  engine->StepPasses(1);
  sampler->GetSourceVoice(2)->GetState(&state);
  EXPECT_GT(state.samplesPlayed, 0u);
  ASSERT_TRUE(sampler->PauseTrackImmediate(2));
  // Exactly one Stop means that the pause refused before the start did not reach the voice.
  EXPECT_EQ(Calls("Stop", voice).size(), 1u);
}

TEST_F(AudioSamplerXAudio2Test, RefusedFormatsAndBuffersLeaveTheTrackWithoutAVoice) {
  test::OutputCapture capture;
  // The count taken here must be met again at the end, which shows that a failed setup gives back
  // any voice it had made.
  const uint32_t before = engine->GetVoiceCount();
  xa::WaveFormat opus = FloatFormat(2);
  opus.formatTag = 0x3039;
  EXPECT_FALSE(sampler->SetupTrack(0, "bgm", 1, -1, 0, nullptr, 0, 0, &opus, nullptr));
  EXPECT_NE(capture.Debugger().find(
                "サンプラーボイス(sys_se_sampler) port:0 生成に失敗しました。データ形式を確認してください。"),
            std::string::npos);
  // This failure strikes later than the one above: the source voice already exists when the buffer
  // is refused, so SetupTrack has to undo its creation.
  xa::Environment::Get().SetFailure(xa::Fault::SubmitSourceBuffer, xa::kErrorInvalidArg);
  EXPECT_FALSE(Setup(0, 2, 0.5f, 960, kFoldLeft));
  EXPECT_NE(capture.Debugger().find("サンプラーボイス(sys_se_sampler) port:0 波形の設定に失敗しました"),
            std::string::npos);
  EXPECT_FALSE(sampler->HasNativeVoice(0));
  EXPECT_EQ(sampler->tracks[0].inUse, 0);
  // Freeing a track that is not in use must change nothing.
  sampler->FreeTrack(0);
  EXPECT_EQ(engine->GetVoiceCount(), before);
}

TEST_F(AudioSamplerXAudio2Test, AMeteredTrackReportsItsLevelWhilePlaying) {
  ASSERT_TRUE(Setup(3, 1, 0.5f, 48000, 0));
  // The meter kind is chosen before the meter is made; kind 1 reads the peak.
  sampler->trackStates[3].meterKind = 1;
  ASSERT_TRUE(sampler->CreateTrackMeter(3));
  EXPECT_EQ(sampler->GetTrackLevel(3), 0.0f);  // not started
  ASSERT_TRUE(sampler->StartTrack(3, false));
  engine->StepPasses(1);
  // The meter sits on the source voice, ahead of the routing levels: it reads 0.5, though a
  // centred mono sound reaches the device at 0.25 on each side.
  EXPECT_FLOAT_EQ(sampler->GetTrackLevel(3), 0.5f);
}

}  // namespace
}  // namespace audio_voice_sampler_xaudio2_test
