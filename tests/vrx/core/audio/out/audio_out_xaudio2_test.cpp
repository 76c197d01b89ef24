/*
 * Tests the external output ports, through which a producer hands PCM to the mixer. Submit
 * converts the data to the device rate, gathers it in the port's three buffers and queues each one
 * as it fills; when all three are queued it waits for the mixer to play one. The tests step the
 * mixer by hand, so they decide when a buffer becomes free, and use a second thread where a
 * producer has to wait. A wait can end by a played buffer, by a close or by the plays flag being
 * false.
 */
#include "core/audio/out/audio_out_xaudio2.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/audio/voice/audio_voice_mastermix.h"
#include "support/audio_mixer_context.h"
#include "support/output_capture.h"

namespace audio_out_xaudio2_test {
namespace {

using namespace vrx::audio;
namespace xa = plat::xaudio2;

constexpr char kOpenFailed[] = "外部入力オーディオ出力ポートを開けませんでした。パラメータを確認してください。";

class AudioOutXAudio2Test : public test::AudioMixerContext {
 protected:
  // The master mix needs its native voice before the ports are connected to it. The third argument
  // of Initialize is a hundredth of the sample rate, 480 frames at 48000 Hz, which is the length
  // of one pass.
  void SetUp() override {
    test::AudioMixerContext::SetUp();
    mix = std::make_unique<AudioMasterMixVoiceXAudio2>(&context, kMasterMixPortCount, "sys_mastermix");
    mix->depth = 10;
    ASSERT_TRUE(mix->CreateNativeVoice());
    out = std::make_unique<AudioOutXAudio2>(&context, &plays);
    out->Initialize(context.channelCount, context.sampleRate, context.sampleRate / 100);
    out->SetMasterMix(mix.get());
  }
  // out holds a plain pointer to the mix, so it goes first, and both go before the base tears down
  // the context they were built on.
  void TearDown() override {
    out.reset();
    mix.reset();
    test::AudioMixerContext::TearDown();
  }
  // Takes the master port last so that it can default to 4, whereas ExternalPortFormat has it as
  // its first field.
  static ExternalPortFormat Format(uint32_t channels, uint32_t sampleFormat, uint32_t hint, uint32_t rate,
                                   uint32_t masterPort = 4) {
    return ExternalPortFormat{masterPort, channels, sampleFormat, hint, rate};
  }
  // Float stereo frames at the device rate, as many as `buffers` port buffers of 256 frames hold.
  std::vector<float> Frames(uint32_t buffers) { return std::vector<float>(256 * 2 * buffers, 0.25f); }
  // Counts submissions since the start of the test. Played buffers stay in the count, so it never
  // goes down when the mixer advances.
  size_t SubmittedBuffers() { return xa::Environment::Get().GetBuffers().size(); }

  // Shared with out by address. Clearing it tells a waiting producer that the mixer can no longer
  // play.
  std::atomic<bool> plays{true};
  std::unique_ptr<AudioMasterMixVoiceXAudio2> mix;
  std::unique_ptr<AudioOutXAudio2> out;
};

TEST(AudioOutXAudio2Frames, TheHintIsScaledToTheDeviceRateAndHeldToWholeBlocks) {
  struct Case {
    uint32_t hint, device, producer, frames;
  };
  // 1024 frames at 44100 Hz scale to about 1114 at 48000 Hz and are cut to 4 x 256 = 1024. 100 is
  // raised to the minimum of 256 and 7680 held to the maximum of 2048. With a device rate of 0 the
  // hint is not scaled: 1000 becomes 3 x 256 = 768.
  for (const Case& c : {Case{1024, 48000, 44100, 1024}, Case{100, 48000, 48000, 256}, Case{7680, 48000, 48000, 2048},
                        Case{1000, 0, 44100, 768}}) {
    EXPECT_EQ(AudioOutXAudio2::FramesPerBuffer(c.hint, c.device, c.producer), c.frames) << c.hint;
  }
}

TEST_F(AudioOutXAudio2Test, APortOpensOnceAndRefusesFormatsItCannotPlay) {
  test::OutputCapture capture;
  ASSERT_TRUE(out->Open(1, Format(2, kPcmInt16, 1024, 44100)));
  EXPECT_EQ(out->GetPort(1).format.framesPerBuffer, 1024u);
  EXPECT_TRUE(out->IsOpen(1));
  out->SetVolume(1, 1.0f);
  const auto volumes = Calls("SetVolume", out->GetPort(1).voice->GetSerial());
  ASSERT_FALSE(volumes.empty());
  // The voice gets half of the port volume, so a port at 2.0 plays at full level.
  EXPECT_EQ(volumes.back().values[0], 0.5f);

  EXPECT_FALSE(out->Open(1, Format(2, kPcmInt16, 1024, 44100)));
  const std::string log = capture.Debugger();
  const size_t already = log.find("Audioout port(Ext1) is already opened.");
  ASSERT_NE(already, std::string::npos);
  EXPECT_NE(log.find(kOpenFailed, already), std::string::npos);
  EXPECT_TRUE(out->IsOpen(1));

  // The first format has too many channels; the second is playable but names master port 5. Either
  // way the port must stay closed.
  for (const ExternalPortFormat& bad : {Format(6, kPcmInt16, 1024, 48000), Format(2, kPcmInt16, 1024, 48000, 5)}) {
    capture.Clear();
    EXPECT_FALSE(out->Open(2, bad));
    EXPECT_NE(capture.Debugger().find(kOpenFailed), std::string::npos);
    EXPECT_FALSE(out->IsOpen(2));
  }
}

TEST_F(AudioOutXAudio2Test, PcmReachesTheMixerInThePortsSampleFormatAtTheDeviceRate) {
  ASSERT_TRUE(out->Open(0, Format(2, kPcmInt16, 256, 44100)));
  // 400 frames become about 435 at the device rate: one full buffer of 256 is queued and the rest
  // waits in the next one. The constant sample value survives interpolation unchanged, so it can
  // be compared exactly.
  const uint32_t frames = 400;  // at 44100 Hz, more than 256 at 48000 Hz
  std::vector<int16_t> pcm(frames * 2, 16384);
  out->Submit(0, pcm.data(), pcm.size() * sizeof(int16_t));
  uint32_t sources = 0;
  for (const xa::VoiceRecord& voice : xa::Environment::Get().GetVoices()) {
    if (voice.kind != xa::VoiceKind::Source) continue;
    ++sources;
    EXPECT_EQ(voice.format.formatTag, xa::kFormatPcm);  // the producer's 16-bit samples stay 16-bit
    EXPECT_EQ(voice.format.samplesPerSecond, 48000u);
  }
  EXPECT_EQ(sources, 1u);
  const std::vector<xa::BufferRecord> buffers = xa::Environment::Get().GetBuffers();
  ASSERT_EQ(buffers.size(), 1u);
  EXPECT_EQ(buffers[0].buffer.audioBytes, 256u * 2 * 2);
  EXPECT_EQ(reinterpret_cast<const int16_t*>(buffers[0].buffer.audioData)[10], 16384);

  ASSERT_TRUE(out->Open(3, Format(2, kPcmFloat32, 256, 48000)));
  std::vector<float> floats(256 * 2, 0.5f);
  out->Submit(3, floats.data(), floats.size() * sizeof(float));
  const std::vector<xa::BufferRecord> after = xa::Environment::Get().GetBuffers();
  ASSERT_EQ(after.size(), 2u);
  EXPECT_EQ(reinterpret_cast<const float*>(after[1].buffer.audioData)[7], 0.5f);
}

TEST_F(AudioOutXAudio2Test, AProducerAheadOfTheMixerWaitsForAPlayedBuffer) {
  ASSERT_TRUE(out->Open(0, Format(2, kPcmFloat32, 256, 48000)));
  out->SetVolume(0, 1.0f);
  const std::vector<float> three = Frames(3);
  out->Submit(0, three.data(), three.size() * sizeof(float));
  EXPECT_EQ(SubmittedBuffers(), 3u);
  EXPECT_TRUE(out->HasQueuedBuffers());
  std::atomic<bool> done{false};
  const std::vector<float> one = Frames(1);
  std::thread producer([&] {
    out->Submit(0, one.data(), one.size() * sizeof(float));
    done = true;
  });
  // The volume never waits behind the producer.
  out->SetVolume(0, 0.5f);
  while (!done.load()) engine->StepPasses(1);
  producer.join();
  EXPECT_EQ(SubmittedBuffers(), 4u);
}

// A submit that does not fill a buffer leaves the rest of it for the next submit, which continues
// in that same buffer even when an earlier buffer was played meanwhile: every sample reaches the
// mixer once, in order. Continuing in the first free buffer instead played frames 0-127 twice and
// lost frames 512-639.
TEST_F(AudioOutXAudio2Test, APartlyFilledBufferIsContinuedInPlaceSoEverySampleIsHeardOnceInOrder) {
  ASSERT_TRUE(out->Open(0, Format(2, kPcmFloat32, 256, 48000)));
  out->SetVolume(0, 2.0f);  // the voice at 1.0
  constexpr uint32_t kFrames = 1024;
  std::vector<float> pcm;
  // Each frame has its own value, from 1/4096 up to 0.25, so a repeated, lost or swapped frame can
  // be told apart. None is 0, which lets the search below skip leading silence.
  for (uint32_t frame = 0; frame < kFrames; ++frame) pcm.insert(pcm.end(), 2, static_cast<float>(frame + 1) / 4096.0f);
  // Two and a half buffers: buffers 0 and 1 queued, buffer 2 filled up to frame 639.
  out->Submit(0, pcm.data(), 640 * 2 * sizeof(float));
  EXPECT_EQ(SubmittedBuffers(), 2u);
  // 512 frames are queued and 480 played, so 32 are left and the second submit arrives before the
  // mixer runs dry.
  engine->StepPasses(1);  // 480 frames: buffer 0 is played and free again
  // Of these 384 frames, 128 complete buffer 2 and 256 fill buffer 0 again, bringing the count to
  // 4.
  out->Submit(0, pcm.data() + 640 * 2, (kFrames - 640) * 2 * sizeof(float));
  EXPECT_EQ(SubmittedBuffers(), 4u);
  engine->StepPasses(3);

  const std::vector<float> output = xa::Environment::Get().GetOutput();
  ASSERT_EQ(xa::Environment::Get().GetOutputChannels(), 2u);
  size_t first = 0;
  while (first < output.size() && output[first] == 0.0f) ++first;
  ASSERT_GE(output.size(), first + kFrames * 2);
  // The gain along the mix path is measured on the first sample, so the comparison checks content
  // and order without depending on the level.
  const float gain = output[first] / pcm[0];
  EXPECT_GT(gain, 0.1f);
  size_t mismatches = 0;
  for (size_t i = 0; i < kFrames * 2; ++i) {
    if (std::fabs(output[first + i] - gain * pcm[i]) > 1e-6f) ++mismatches;
  }
  EXPECT_EQ(mismatches, 0u);
  // Only silence may follow the last frame; a buffer played twice at the end would show here.
  for (size_t i = first + kFrames * 2; i < output.size(); ++i) ASSERT_EQ(output[i], 0.0f) << i;
}

TEST_F(AudioOutXAudio2Test, AClosePassesEveryWaitAndDropsTheData) {
  ASSERT_TRUE(out->Open(0, Format(2, kPcmFloat32, 256, 48000)));
  const std::vector<float> three = Frames(3);
  out->Submit(0, three.data(), three.size() * sizeof(float));
  std::atomic<bool> done{false};
  const std::vector<float> one = Frames(1);
  std::thread producer([&] {
    out->Submit(0, one.data(), one.size() * sizeof(float));
    done = true;
  });
  // No pass runs: only the close releases the producer.
  out->RequestClose(0);
  std::vector<float> hundred(25, 0.5f);
  // A submit that comes after the close request returns without waiting and queues nothing.
  out->Submit(0, hundred.data(), 100);
  producer.join();
  EXPECT_TRUE(done.load());
  EXPECT_FALSE(out->IsOpen(0));
  EXPECT_EQ(SubmittedBuffers(), 3u);
}

TEST_F(AudioOutXAudio2Test, AProducerGivesUpOnceTheMixerCanNoLongerPlay) {
  ASSERT_TRUE(out->Open(0, Format(2, kPcmFloat32, 256, 48000)));
  const std::vector<float> four = Frames(4);
  // Three buffers still fit without a wait; the fourth finds none free. Giving up drops that data
  // but leaves the port open.
  plays = false;
  out->Submit(0, four.data(), four.size() * sizeof(float));  // one bounded wait, then the rest is dropped
  EXPECT_EQ(SubmittedBuffers(), 3u);
  EXPECT_TRUE(out->IsOpen(0));
}

TEST_F(AudioOutXAudio2Test, ARefusedBufferIsFreedAgain) {
  test::OutputCapture capture;
  ASSERT_TRUE(out->Open(0, Format(2, kPcmFloat32, 256, 48000)));
  xa::Environment::Get().SetFailure(xa::Fault::SubmitSourceBuffer, xa::kErrorInvalidArg);
  const std::vector<float> four = Frames(4);
  // No pass runs here, so buffers that stayed marked as queued after the failure would leave the
  // fourth one waiting for a free place.
  out->Submit(0, four.data(), four.size() * sizeof(float));
  EXPECT_NE(capture.Debugger().find("*** Audio *** SubmitSourceBuffer() failed (result = 0x80070057)"),
            std::string::npos);
  EXPECT_FALSE(out->HasQueuedBuffers());
}

TEST(AudioOutPlatformPorts, ThisPlatformHasNone) {
  test::OutputCapture capture;
  // Both pointers are null, so the platform port calls have to answer without touching the context
  // or the plays flag.
  AudioOutXAudio2 out(nullptr, nullptr);
  EXPECT_FALSE(out.OpenPlatformPort());
  EXPECT_NE(capture.Debugger().find("このプラットフォームではオーディオポートに対応していません。"), std::string::npos);
  EXPECT_FALSE(out.IsPlatformPortOpen());
}

}  // namespace
}  // namespace audio_out_xaudio2_test
