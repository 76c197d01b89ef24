/*
 * Runs the XAudio2 back end against a simulated platform whose passes, device format and failures
 * the tests control. Most tests call StartDevice, which builds the engine on the test's own
 * thread, then advance the clock and call RunSystemStep by hand, so that each fade or port change
 * happens at a known moment. Results are read from the back end or from the voices, calls and
 * commits the environment recorded. The environment and the clock are global, so the fixture
 * resets the environment around each test, and StopDevice must follow StartDevice before the back
 * end goes away.
 */
#include "core/audio/audio_impl_xaudio2.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "core/audio/audio.h"
#include "core/audio/audio_utility_internal.h"
#include "core/audio/audio_voice_mastermix.h"
#include "platform/plat_clock.h"
#include "platform/xaudio2/xaudio2_engine.h"
#include "platform/xaudio2/xaudio2_environment.h"
#include "platform/xaudio2/xaudio2_voice.h"
#include "support/output_capture.h"

namespace audio_impl_xaudio2_test {
namespace {

using namespace vrx::audio;
namespace xa = plat::xaudio2;

// Counts nanoseconds, starting at one second. It is not set back between tests, so they rely on
// elapsed time and not on absolute values.
std::atomic<uint64_t> g_backEndClock{1'000'000'000};
uint64_t BackEndClock() { return g_backEndClock.load(); }

// The back end with the application's audibility in the test's hands, recording the order its
// threads stop in.
class TestBackEnd : public AudioImpl_XAudio2 {
 public:
  bool IsApplicationAudible() const override { return audible.load(); }
  // Atomic because the system step reads it, and that step runs on another thread once Initialize
  // has started the real ones.
  std::atomic<bool> audible{true};
  // Has no lock of its own, so it is read after Finalize has returned.
  std::vector<int32_t> stopped;

 protected:
  void OnThreadStopped(int32_t type) override { stopped.push_back(type); }
};

class AudioBackEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    xa::Environment::Get().Reset();
    // With manual passes the mixer moves on when a test steps it, which keeps pass counts and
    // pending changes predictable.
    xa::Environment::Get().SetManualPasses(true);
    xa::Environment::Get().SetRecording(true);
  }
  void TearDown() override {
    // The counter source is global too. Left in place, it would freeze time for whatever test runs
    // next.
    plat::SetPerformanceCounterSourceForTests(nullptr);
    xa::Environment::Get().Reset();
  }
  // The device and the system voices as the system thread makes them, on this thread, with the
  // clock in the test's hands.
  void StartDevice(TestBackEnd& backEnd) {
    plat::SetPerformanceCounterSourceForTests(&BackEndClock);
    // The qualified call skips the back end's own Initialize, which would start the five threads
    // and let them compete with the steps made here.
    ASSERT_TRUE(backEnd.AudioImpl::Initialize(&configuration));
    ASSERT_TRUE(backEnd.CreateEngine());
    backEnd.RunSystemStep();
  }
  static void StopDevice(TestBackEnd& backEnd) {
    // Undoes StartDevice in reverse: first the engine, then the base state it was built on.
    backEnd.ShutdownEngine();
    backEnd.AudioImpl::Finalize();
  }
  static void Advance(double seconds) { g_backEndClock += static_cast<uint64_t>(seconds * 1e9); }
  static int32_t RunPortCommand(TestBackEnd& backEnd, bool mute, uint32_t port) {
    // Calls the handler directly instead of going through a queue, so the caller sees its raw
    // result. A command answered with retry is freed like any other, and the next attempt builds a
    // new one.
    AudioCommand* command = backEnd.AllocateCommand(false);
    SetCommandBlock(command, &port, sizeof(port));
    const int32_t result = mute ? backEnd.MutePadSpeaker(*command) : backEnd.SetPadSpeaker(*command);
    backEnd.FreeCommand(command);
    return result;
  }

  // A fixture member, so it outlives the back ends that the tests create as locals and initialize
  // with its address.
  Audio::InitParam configuration;
};

TEST_F(AudioBackEndTest, WithoutAnAudioEndpointNothingStartsAndTheFacadeStaysIdle) {
  test::OutputCapture capture;
  // Failing the mastering voice with "not found" stands for a machine that has no output device.
  xa::Environment::Get().SetFailure(xa::Fault::CreateMasteringVoice, xa::kErrorNotFound);
  TestBackEnd backEnd;
  EXPECT_FALSE(backEnd.Initialize(&configuration));
  EXPECT_EQ(backEnd.GetThreadSlot(kAudioThreadSeCommand).native, nullptr);
  EXPECT_EQ(backEnd.GetThreadSlot(kAudioThreadBgmCommand).native, nullptr);
  const std::string log = capture.Debugger();
  const size_t device = log.find("既定のオーディオデバイスが見つかりませんでした");
  ASSERT_NE(device, std::string::npos);
  // Searching from the first message onwards also checks the order: the cause comes before the
  // general failure.
  EXPECT_NE(log.find("オーディオシステムの初期化に失敗しました", device), std::string::npos);
  // Finalize must also work after a failed Initialize and leave no engine alive.
  backEnd.Finalize();
  EXPECT_EQ(xa::Environment::Get().GetLiveEngineCount(), 0u);

  Audio audio;
  EXPECT_FALSE(audio.Initialize(Audio::InitParam{}));
  EXPECT_EQ(audio.GetImpl(), nullptr);
}

TEST_F(AudioBackEndTest, TheDeviceFormatReachesTheContextAndEverySubmixVoice) {
  // Has to come before StartDevice, since the format is picked up while the engine is being
  // created.
  xa::Environment::Get().SetDevice(6, 44100);
  TestBackEnd backEnd;
  StartDevice(backEnd);
  EXPECT_EQ(backEnd.GetVoiceContext().channelCount, 6u);
  EXPECT_EQ(backEnd.GetVoiceContext().sampleRate, 44100u);
  // The count keeps the loop from passing when there is no submix voice to look at.
  uint32_t submixes = 0;
  for (const xa::VoiceRecord& voice : xa::Environment::Get().GetVoices()) {
    if (voice.kind != xa::VoiceKind::Submix) continue;
    ++submixes;
    EXPECT_EQ(voice.channels, 6u);
    EXPECT_EQ(voice.sampleRate, 44100u);
  }
  EXPECT_EQ(submixes, kMasterMixPortCount);
  AudioStatistics statistics;
  ASSERT_TRUE(backEnd.GetStatistics(&statistics));
  EXPECT_EQ(statistics.channelCount, 6u);
  EXPECT_EQ(statistics.maxSimultaneousSe, 64u);
  StopDevice(backEnd);
  // Once the device is shut down the query reports failure rather than handing out old numbers.
  EXPECT_FALSE(backEnd.GetStatistics(&statistics));
  EXPECT_EQ(xa::Environment::Get().GetLiveEngineCount(), 0u);
}

TEST_F(AudioBackEndTest, TheMasterFadesOutAndStopsTheMixerWhileInaudibleAndFadesBackIn) {
  TestBackEnd backEnd;
  StartDevice(backEnd);
  const uint64_t masterVoice = backEnd.GetMasteringVoice()->GetSerial();
  // Walks the whole call log and keeps the last volume set on the mastering voice. A result of -1
  // means that none was set.
  auto lastMasterVolume = [&] {
    float volume = -1.0f;
    for (const xa::CallRecord& call : xa::Environment::Get().GetCalls()) {
      if (call.voice == masterVoice && std::string(call.call) == "SetVolume") volume = call.values[0];
    }
    return volume;
  };
  backEnd.audible = false;
  double elapsed = 0.0;
  // The level needs 0.1 s from 1 to 0, or five steps of 0.02 s. The 0.5 s limit only keeps the
  // loop from running forever if the mixer never stops.
  while (backEnd.IsMixerRunning() && elapsed < 0.5) {
    Advance(0.02);
    elapsed += 0.02;
    backEnd.RunSystemStep();
  }
  EXPECT_FALSE(backEnd.IsMixerRunning());
  EXPECT_LE(elapsed, 0.14);
  EXPECT_EQ(backEnd.GetMasterLevel(), 0.0f);
  EXPECT_EQ(lastMasterVolume(), 0.0f);
  const uint64_t passes = backEnd.GetEngine()->GetPassCount();
  // A stopped mixer ignores the request for three passes, so the count stays where it was.
  backEnd.GetEngine()->StepPasses(3);
  EXPECT_EQ(backEnd.GetEngine()->GetPassCount(), passes);

  backEnd.audible = true;
  Advance(0.05);
  backEnd.RunSystemStep();
  EXPECT_TRUE(backEnd.IsMixerRunning());
  // Half of the 0.1 s fade has passed, so the level is 0.5. The voice receives 0.5 * 0.5 = 0.25.
  EXPECT_NEAR(backEnd.GetMasterLevel(), 0.5f, 1e-5f);
  EXPECT_NEAR(lastMasterVolume(), 0.25f, 1e-5f);  // applied as the square
  Advance(0.05);
  backEnd.RunSystemStep();
  EXPECT_EQ(backEnd.GetMasterLevel(), 1.0f);
  // Steps are never longer than 0.125 s.
  backEnd.audible = false;
  // Even when cut to 0.125 s, the step is longer than the 0.1 s fade, so one step takes the level
  // from 1 to 0.
  Advance(5.0);
  backEnd.RunSystemStep();
  EXPECT_EQ(backEnd.GetMasterLevel(), 0.0f);
  StopDevice(backEnd);
}

TEST(AudioBackEndAudibility, BackgroundAudioKeepsTheSoundWhateverTheWindow) {
  struct Case {
    bool active, minimized, background, audible;
  };
  // The four cases agree with: background, or active and not minimized. In the last one the
  // background setting wins although the window is both inactive and minimized.
  for (const Case& c : {Case{true, false, false, true}, Case{false, false, false, false},
                        Case{true, true, false, false}, Case{false, true, true, true}}) {
    EXPECT_EQ(AudioImpl_XAudio2::IsAudible(c.active, c.minimized, c.background), c.audible);
  }
}

TEST_F(AudioBackEndTest, PadSpeakerPortsSwitchThroughTheSystemStep) {
  test::OutputCapture capture;
  TestBackEnd backEnd;
  StartDevice(backEnd);
  auto* mix = static_cast<AudioMasterMixVoice*>(backEnd.GetMasterMix());
  // Switching a port on is done as soon as it is requested. Muting answers retry until a system
  // step has run, and asking again without such a step changes nothing.
  EXPECT_EQ(RunPortCommand(backEnd, false, 6), kCommandDone);
  backEnd.RunSystemStep();
  EXPECT_TRUE(mix->IsPortEnabled(6));
  EXPECT_EQ(RunPortCommand(backEnd, true, 6), kCommandRetry);
  EXPECT_EQ(RunPortCommand(backEnd, true, 6), kCommandRetry);
  backEnd.RunSystemStep();
  EXPECT_EQ(RunPortCommand(backEnd, true, 6), kCommandDone);

  // A port of the wrong kind is reported and answered with done, not retry, because repeating the
  // command could never succeed.
  EXPECT_EQ(RunPortCommand(backEnd, false, 4), kCommandDone);
  EXPECT_NE(capture.Debugger().find(
                "指定されたマスターミックスボイスポート(4)はパッドスピーカー用のポートではありません。"),
            std::string::npos);
  EXPECT_EQ(mix->requested[4], kPortStateOn);  // as the start-up left it
  EXPECT_EQ(mix->requested[6], kPortStateMuted);
  StopDevice(backEnd);
}

TEST_F(AudioBackEndTest, ADeferredBatchReachesTheMixerInOneCommit) {
  TestBackEnd backEnd;
  StartDevice(backEnd);
  auto* mix = static_cast<AudioMasterMixVoice*>(backEnd.GetMasterMix());
  backEnd.BeginDeferred();
  mix->EnablePort(7);
  mix->EnablePort(8);
  mix->ApplyOutputMatrix(kMasterMixPortCount, false);
  // Copied just before the commit, so whatever the batch had sent early would already be in it,
  // and the difference is the commit alone.
  const std::vector<xa::CommitRecord> before = xa::Environment::Get().GetCommits();
  backEnd.CommitDeferred();
  const std::vector<xa::CommitRecord> after = xa::Environment::Get().GetCommits();
  ASSERT_EQ(after.size(), before.size() + 1);
  // Two changes, matching the two ports enabled above, arrive together. The deferred flag must be
  // clear again afterwards, or later changes would keep waiting for a commit.
  EXPECT_EQ(after.back().applied, 2u);
  EXPECT_FALSE(backEnd.GetVoiceContext().deferred);
  StopDevice(backEnd);
}

TEST_F(AudioBackEndTest, ALostDeviceIsReportedOnceAndReleasesWhatWaitsOnItsPasses) {
  test::OutputCapture capture;
  TestBackEnd backEnd;
  StartDevice(backEnd);
  xa::Environment::Get().RaiseCriticalError(xa::kErrorDeviceInvalidated);
  // Two passes give the error a second chance to be reported. The search from first + 1 shows that
  // it was not.
  backEnd.GetEngine()->StepPasses(2);
  EXPECT_FALSE(backEnd.IsEngineRunning());
  const std::string log = capture.Debugger();
  const size_t first = log.find("0x88960004");
  ASSERT_NE(first, std::string::npos);
  EXPECT_EQ(log.find("0x88960004", first + 1), std::string::npos);
  // No pass will apply the mute: the command does not wait for one.
  EXPECT_EQ(RunPortCommand(backEnd, true, 6), kCommandDone);
  Advance(0.125);
  // The system step and the shutdown must still get through with the engine lost.
  backEnd.RunSystemStep();
  StopDevice(backEnd);
}

TEST_F(AudioBackEndTest, TheFiveThreadsRunNamedAndStopInOrder) {
  TestBackEnd backEnd;
  // Uses the full Initialize instead of StartDevice, so real threads run and the counter is the
  // platform's own.
  ASSERT_TRUE(backEnd.Initialize(&configuration));
  EXPECT_TRUE(backEnd.IsEngineRunning());
  const std::vector<std::pair<int32_t, std::string>> names = {{kAudioThreadSystem, "AudioSystemThread"},
                                                              {kAudioThreadSeCommand, "AudioSeCommandThread"},
                                                              {kAudioThreadSeLoading, "AudioSeLoadingThread1"},
                                                              {kAudioThreadBgmCommand, "AudioBgmCommandThread"},
                                                              {kAudioThreadStreaming, "AudioBgmStreamingThread"}};
  for (const auto& [type, name] : names) {
    EXPECT_EQ(backEnd.GetThreadSlot(type).name, name);
    EXPECT_NE(backEnd.GetThreadSlot(type).native, nullptr);
  }
  // The default configuration starts one loading thread, so the slot of the second stays empty.
  EXPECT_EQ(backEnd.GetThreadSlot(kAudioThreadSeLoading2).native, nullptr);
  backEnd.Finalize();
  // The loading and streaming threads end before the command threads, and the system thread goes
  // last.
  EXPECT_EQ(backEnd.stopped, (std::vector<int32_t>{kAudioThreadSeLoading, kAudioThreadStreaming,
                                                   kAudioThreadSeCommand, kAudioThreadBgmCommand,
                                                   kAudioThreadSystem}));
  EXPECT_EQ(xa::Environment::Get().GetLiveEngineCount(), 0u);
}

}  // namespace
}  // namespace audio_impl_xaudio2_test
