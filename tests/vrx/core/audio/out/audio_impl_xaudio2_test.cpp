/*
 * Exercises the XAudio2 back end against xa::Environment, which supplies the device, injects
 * failures and records voices, buffers, calls and commits for the assertions. Most tests drive the
 * back end by hand: StartDevice brings it up, Advance moves time on, RunSystemStep does one round
 * of the system thread's work and StepPasses lets the mixer consume audio. The tests of a failed
 * start and of the threads go through Initialize and Finalize instead. The play tests add a wave
 * file on disk and follow it through loader and cache to a source voice. A test that calls
 * StartDevice has to end with StopDevice.
 */
#include "core/audio/out/audio_impl_xaudio2.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <cstdint>
#include <string>
#include <vector>

#include "core/audio/engine/audio.h"
#include "core/audio/engine/audio_utility_internal.h"
#include "core/audio/out/audio_out.h"
#include "core/audio/voice/audio_voice_mastermix.h"
#include "platform/plat_clock.h"
#include "platform/xaudio2/xaudio2_engine.h"
#include "platform/xaudio2/xaudio2_environment.h"
#include "platform/xaudio2/xaudio2_voice.h"
#include "support/audio_back_end_fixture.h"
#include "support/output_capture.h"
#include "support/temp_dir.h"
#include "tools/audio_writer/audio_writer.h"

namespace audio_impl_xaudio2_test {
namespace {

using namespace vrx::audio;
namespace xa = plat::xaudio2;

using test::AudioBackEndTest;
using test::TestBackEnd;

TEST_F(AudioBackEndTest, WithoutAnAudioEndpointNothingStartsAndTheFacadeStaysIdle) {
  test::OutputCapture capture;
  // The fault is injected before either object exists and is not cleared, so it also meets the
  // Audio facade initialized at the end of the test.
  xa::Environment::Get().SetFailure(xa::Fault::CreateMasteringVoice, xa::kErrorNotFound);
  TestBackEnd backEnd;
  EXPECT_FALSE(backEnd.Initialize(&configuration));
  EXPECT_EQ(backEnd.GetThreadSlot(kAudioThreadSeCommand).native, nullptr);
  EXPECT_EQ(backEnd.GetThreadSlot(kAudioThreadBgmCommand).native, nullptr);
  const std::string log = capture.Debugger();
  const size_t device = log.find("既定のオーディオデバイスが見つかりませんでした");
  ASSERT_NE(device, std::string::npos);
  // Searching from the position of the device message proves the order as well: the specific cause
  // is logged first, the general start-up failure after it.
  EXPECT_NE(log.find("オーディオシステムの初期化に失敗しました", device), std::string::npos);
  // Finalize must be callable after a failed Initialize and must leave no engine behind, although
  // the start got as far as asking for a mastering voice.
  backEnd.Finalize();
  EXPECT_EQ(xa::Environment::Get().GetLiveEngineCount(), 0u);

  Audio audio;
  EXPECT_FALSE(audio.Initialize(Audio::InitParam{}));
  EXPECT_EQ(audio.GetImpl(), nullptr);
}

// 6 channels at 44100 Hz is a format the other tests do not set, so a hard-coded stereo or 48000
// Hz value on the way to the submix voices would show up here.
TEST_F(AudioBackEndTest, TheDeviceFormatReachesTheContextAndEverySubmixVoice) {
  xa::Environment::Get().SetDevice(6, 44100);
  TestBackEnd backEnd;
  StartDevice(backEnd);
  EXPECT_EQ(backEnd.GetVoiceContext().channelCount, 6u);
  EXPECT_EQ(backEnd.GetVoiceContext().sampleRate, 44100u);
  uint32_t submixes = 0;
  for (const xa::VoiceRecord& voice : xa::Environment::Get().GetVoices()) {
    if (voice.kind != xa::VoiceKind::Submix) continue;
    ++submixes;
    EXPECT_EQ(voice.channels, 6u);
    EXPECT_EQ(voice.sampleRate, 44100u);
  }
  // Guards the loop above: without the count, a run that created no submix voice would pass with
  // nothing compared.
  EXPECT_EQ(submixes, kMasterMixPortCount);
  AudioStatistics statistics;
  ASSERT_TRUE(backEnd.GetStatistics(&statistics));
  EXPECT_EQ(statistics.channelCount, 6u);
  EXPECT_EQ(statistics.maxSimultaneousSe, 64u);
  StopDevice(backEnd);
  // Statistics are refused once the device is stopped, so callers have to check the result before
  // reading the structure.
  EXPECT_FALSE(backEnd.GetStatistics(&statistics));
  EXPECT_EQ(xa::Environment::Get().GetLiveEngineCount(), 0u);
}

TEST_F(AudioBackEndTest, TheMasterFadesOutAndStopsTheMixerWhileInaudibleAndFadesBackIn) {
  TestBackEnd backEnd;
  StartDevice(backEnd);
  const uint64_t masterVoice = backEnd.GetMasteringVoice()->GetSerial();
  // Scans the whole call log and keeps the last SetVolume on the mastering voice. The -1 start
  // value can't be mistaken for a real level, so a volume that was never set fails the
  // comparisons.
  auto lastMasterVolume = [&] {
    float volume = -1.0f;
    for (const xa::CallRecord& call : xa::Environment::Get().GetCalls()) {
      if (call.voice == masterVoice && std::string(call.call) == "SetVolume") volume = call.values[0];
    }
    return volume;
  };
  backEnd.audible = false;
  double elapsed = 0.0;
  // The 0.5 s bound ends the loop if the mixer never stops. The fade itself takes 0.1 s, as the
  // half level after 0.05 s further down shows, and the 0.14 s limit leaves two spare steps of
  // 0.02 s.
  while (backEnd.IsMixerRunning() && elapsed < 0.5) {
    Advance(0.02);
    elapsed += 0.02;
    backEnd.RunSystemStep();
  }
  EXPECT_FALSE(backEnd.IsMixerRunning());
  EXPECT_LE(elapsed, 0.14);
  EXPECT_EQ(backEnd.GetMasterLevel(), 0.0f);
  EXPECT_EQ(lastMasterVolume(), 0.0f);
  // A stopped mixer runs no passes, so asking for three must leave the count where it was.
  const uint64_t passes = backEnd.GetEngine()->GetPassCount();
  backEnd.GetEngine()->StepPasses(3);
  EXPECT_EQ(backEnd.GetEngine()->GetPassCount(), passes);

  backEnd.audible = true;
  Advance(0.05);
  backEnd.RunSystemStep();
  // The mixer has to be running again in the same step that starts the fade-in, otherwise the
  // first part of the fade would not be heard.
  EXPECT_TRUE(backEnd.IsMixerRunning());
  // 0.05 s is half of the 0.1 s fade, giving level 0.5, and the voice receives 0.5 x 0.5 = 0.25.
  EXPECT_NEAR(backEnd.GetMasterLevel(), 0.5f, 1e-5f);
  EXPECT_NEAR(lastMasterVolume(), 0.25f, 1e-5f);  // applied as the square
  Advance(0.05);
  backEnd.RunSystemStep();
  EXPECT_EQ(backEnd.GetMasterLevel(), 1.0f);
  // Steps are never longer than 0.125 s.
  backEnd.audible = false;
  // Even held to 0.125 s, one step is longer than the 0.1 s fade, so a single system step after a
  // long pause takes the level from 1 to 0.
  Advance(5.0);
  backEnd.RunSystemStep();
  EXPECT_EQ(backEnd.GetMasterLevel(), 0.0f);
  StopDevice(backEnd);
}

TEST_F(AudioBackEndTest, TheMixerStopsBeforeTheShutDownTakesTheStreamBuffersAndTheVoices) {
  // The music's source voices hold the stream lines' buffers until they are destroyed: a mixer
  // still running while the lines let their buffers go would read freed memory.
  TestBackEnd backEnd;
  StartDevice(backEnd);
  ASSERT_TRUE(backEnd.IsMixerRunning());
  // Calls made during start-up are excluded by remembering the log size here; only what the
  // shutdown adds is examined.
  const size_t before = xa::Environment::Get().GetCalls().size();
  StopDevice(backEnd);
  const std::vector<xa::CallRecord>& calls = xa::Environment::Get().GetCalls();
  // calls.size() stands for not found in both indices. The loop stores the first match of each
  // call, so later destroys don't move firstDestroy.
  size_t stop = calls.size();
  size_t firstDestroy = calls.size();
  for (size_t i = before; i < calls.size(); ++i) {
    const std::string call = calls[i].call;
    if (call == "StopEngine" && stop == calls.size()) stop = i;
    if (call == "DestroyVoice" && firstDestroy == calls.size()) firstDestroy = i;
  }
  ASSERT_LT(stop, calls.size()) << "the mixer was left running";
  EXPECT_LT(stop, firstDestroy);
  EXPECT_FALSE(backEnd.IsMixerRunning());
}

TEST_F(AudioBackEndTest, SoundQueuedOnAnExternalPortKeepsTheMixerRunningUntilPlayed) {
  TestBackEnd backEnd;
  StartDevice(backEnd);
  // Master mix port 4, two channels, float samples, 256 frames per buffer at 48000 Hz. The data
  // below is 256 x 2 x 3 floats, which is exactly three full buffers, so nothing stays behind in a
  // partly filled one.
  const uint32_t uid = backEnd.OpenExternalPort(ExternalPortFormat{4, 2, kPcmFloat32, 256, 48000});
  ASSERT_NE(uid, kNoExternalPort);
  const std::vector<float> frames(256 * 2 * 3, 0.25f);
  backEnd.SubmitExternalPort(uid, frames.data(), frames.size() * sizeof(float));
  backEnd.audible = false;
  // Ten steps of 0.02 s are twice the length of the fade. The level is therefore 0 well before the
  // end, and what keeps the mixer running is the queued sound alone.
  for (int i = 0; i < 10; ++i) {
    Advance(0.02);
    backEnd.RunSystemStep();
  }
  EXPECT_EQ(backEnd.GetMasterLevel(), 0.0f);
  EXPECT_TRUE(backEnd.IsMixerRunning());
  backEnd.GetEngine()->StepPasses(4);  // the three buffers play out
  Advance(0.02);
  // The mixer is not stopped by the last buffer ending but by the next system step that finds the
  // queue empty.
  backEnd.RunSystemStep();
  EXPECT_FALSE(backEnd.IsMixerRunning());
  backEnd.CloseExternalPort(uid);
  StopDevice(backEnd);
}

TEST(AudioBackEndAudibility, BackgroundAudioKeepsTheSoundWhateverTheWindow) {
  struct Case {
    bool active, minimized, background, audible;
  };
  // The rows read active, minimized, background, then the expected result. A window must be active
  // and not minimized to be heard, and the background setting overrides both, as the last row
  // shows.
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
  // The flag of RunPortCommand selects muting: false enables the port, true mutes it, as the
  // requested states at the end confirm.
  EXPECT_EQ(RunPortCommand(backEnd, false, 6), kCommandDone);
  backEnd.RunSystemStep();
  EXPECT_TRUE(mix->IsPortEnabled(6));
  // Enabling is done at once, but muting asks to be retried until a system step has run. The
  // second call shows that repeating the command does not by itself complete it.
  EXPECT_EQ(RunPortCommand(backEnd, true, 6), kCommandRetry);
  EXPECT_EQ(RunPortCommand(backEnd, true, 6), kCommandRetry);
  backEnd.RunSystemStep();
  EXPECT_EQ(RunPortCommand(backEnd, true, 6), kCommandDone);

  // A port that is not for a pad speaker is refused with a log message, yet the result is done
  // rather than retry: trying again could never succeed, and the command would be repeated
  // forever.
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
  // Between BeginDeferred and CommitDeferred the changes are collected, so both ports switch in
  // the same mixer pass instead of one after the other.
  mix->EnablePort(7);
  mix->EnablePort(8);
  mix->ApplyOutputMatrix(kMasterMixPortCount, false);
  // Copied just before the commit, so the comparison below counts what CommitDeferred adds: one
  // record, in which two operations were applied.
  const std::vector<xa::CommitRecord> before = xa::Environment::Get().GetCommits();
  backEnd.CommitDeferred();
  const std::vector<xa::CommitRecord> after = xa::Environment::Get().GetCommits();
  ASSERT_EQ(after.size(), before.size() + 1);
  EXPECT_EQ(after.back().applied, 2u);
  EXPECT_FALSE(backEnd.GetVoiceContext().deferred);
  StopDevice(backEnd);
}

TEST_F(AudioBackEndTest, ALostDeviceIsReportedOnceAndReleasesWhatWaitsOnItsPasses) {
  test::OutputCapture capture;
  TestBackEnd backEnd;
  StartDevice(backEnd);
  xa::Environment::Get().RaiseCriticalError(xa::kErrorDeviceInvalidated);
  // Two passes run after the error, so a report repeated per pass would show up as a second
  // occurrence of the code in the log.
  backEnd.GetEngine()->StepPasses(2);
  EXPECT_FALSE(backEnd.IsEngineRunning());
  const std::string log = capture.Debugger();
  const size_t first = log.find("0x88960004");
  ASSERT_NE(first, std::string::npos);
  EXPECT_EQ(log.find("0x88960004", first + 1), std::string::npos);
  // No pass will apply the mute: the command does not wait for one.
  EXPECT_EQ(RunPortCommand(backEnd, true, 6), kCommandDone);
  Advance(0.125);
  // A system step and a shutdown must still work on an engine that is no longer running.
  backEnd.RunSystemStep();
  StopDevice(backEnd);
}

TEST_F(AudioBackEndTest, TheFiveThreadsRunNamedAndStopInOrder) {
  TestBackEnd backEnd;
  // Here the real threads are started, unlike in the tests that use StartDevice and call
  // RunSystemStep themselves.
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
  // The second sound loading slot stays empty with this configuration, which is why five threads
  // run and not six.
  EXPECT_EQ(backEnd.GetThreadSlot(kAudioThreadSeLoading2).native, nullptr);
  backEnd.Finalize();
  // The threads that read files stop first, then the two command threads they serve, and the
  // system thread last.
  EXPECT_EQ(backEnd.stopped, (std::vector<int32_t>{kAudioThreadSeLoading, kAudioThreadStreaming,
                                                   kAudioThreadSeCommand, kAudioThreadBgmCommand,
                                                   kAudioThreadSystem}));
  EXPECT_EQ(xa::Environment::Get().GetLiveEngineCount(), 0u);
}

// Sounds of the "se" folder (base directory 1) played on the device as the system thread has it.
class AudioBackEndPlayTest : public AudioBackEndTest {
 protected:
  // The directory and the cache limits go into the configuration before StartDevice.
  // ApplyVoiceSetup has to run before the handles are listed, and the single handle found becomes
  // the output of each request.
  void SetUp() override {
    AudioBackEndTest::SetUp();
    std::filesystem::create_directories(dir.Join("wav"));
    directories[0] = Audio::BaseDirectory{1, dir.Path().c_str()};
    configuration.baseDirectories.Add(directories[0]);
    configuration.cacheCapacity = 1 << 20;
    configuration.cacheEntryLimit = 8;
    StartDevice(backEnd);
    VoiceHandle handles[1] = {};
    backEnd.ApplyVoiceSetup();
    ASSERT_EQ(backEnd.ListVoiceHandles(handles, 1, true), 1u);
    masterHandle = handles[0];
  }
  // The back end is stopped before the base fixture is torn down, the reverse of the order in
  // SetUp.
  void TearDown() override {
    StopDevice(backEnd);
    AudioBackEndTest::TearDown();
  }
  // A 16-bit stereo file of `frames` frames at 44100 Hz.
  void Write(const char* name, uint32_t frames, std::vector<tools::audio::Loop> loops = {}) {
    tools::audio::WaveDescription description;
    // Four bytes per frame, two channels of two bytes each: 100 frames give the 400 bytes that the
    // first play test expects in the buffer.
    description.data.resize(static_cast<size_t>(frames) * 4, 0x11);
    // Read before loops is moved from on the next line; afterwards the vector could no longer tell
    // whether there were any.
    description.writeSmpl = !loops.empty();
    description.loops = std::move(loops);
    const std::vector<uint8_t> bytes = tools::audio::WriteWave(description);
    std::ofstream(dir.Join("wav/") + name + ".wav", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  // Runs one play command directly on the calling thread and returns its result. waited is the
  // time between the first and the latest attempt, which is what the load timeout is measured
  // against. The key is saved before the command is freed, so a test can find its track later.
  int32_t Play(const PlayParam& param, double waited = 0.0) {
    AudioCommand* command = backEnd.AllocateCommand(true);
    SetCommandBlock(command, &param, sizeof(param));
    command->firstAttemptTime = 1.0;
    command->lastAttemptTime = 1.0 + waited;
    playId = command->key;
    const int32_t result = backEnd.PlaySe(*command);
    backEnd.FreeCommand(command);
    return result;
  }
  PlayParam Request(const char* name) const {
    PlayParam param;
    param.baseDirId = 1;
    param.name = name;
    param.outputVoice = masterHandle;
    param.volume = -6.0f;
    return param;
  }
  static std::vector<xa::BufferRecord> Buffers() { return xa::Environment::Get().GetBuffers(); }

  test::TempDir dir;
  Audio::BaseDirectory directories[1] = {};
  TestBackEnd backEnd;
  VoiceHandle masterHandle = kNoVoice;
  uint32_t playId = 0;
};

TEST_F(AudioBackEndPlayTest, ASoundWaitsForItsDataThenPlaysTheFileOnOneSourceVoice) {
  Write("bell", 100);
  const PlayParam request = Request("bell");
  // The first attempt finds nothing in the cache, requests the load and submits no buffer.
  // LoadNext then does the loading thread's work, and the second attempt plays.
  EXPECT_EQ(Play(request), kCommandWaitData);
  EXPECT_TRUE(Buffers().empty());
  ASSERT_NE(backEnd.seLoader_->LoadNext(), 0u);
  ASSERT_EQ(Play(request), kCommandDone);
  const std::vector<xa::BufferRecord> buffers = Buffers();
  ASSERT_EQ(buffers.size(), 1u);
  EXPECT_EQ(buffers[0].result, xa::kOk);
  EXPECT_EQ(buffers[0].buffer.audioBytes, 400u);
  EXPECT_EQ(buffers[0].buffer.flags, xa::kEndOfStream);
  EXPECT_EQ(buffers[0].buffer.loopCount, 0u);
  uint32_t sources = 0;
  for (const xa::VoiceRecord& voice : xa::Environment::Get().GetVoices()) {
    if (voice.kind != xa::VoiceKind::Source) continue;
    ++sources;
    EXPECT_EQ(voice.format.samplesPerSecond, 44100u);
    EXPECT_EQ(voice.format.channels, 2u);
  }
  EXPECT_EQ(sources, 1u);
  AudioSamplerVoice* sampler = backEnd.GetSeSampler();
  // kMaxSamplerTracks is one past the last valid index and means that no track carries the play id
  // of the latest command.
  uint32_t track = kMaxSamplerTracks;
  for (uint32_t i = 0; i < sampler->trackCount; ++i) {
    if (sampler->tracks[i].playId == playId) track = i;
  }
  ASSERT_NE(track, kMaxSamplerTracks);
  EXPECT_EQ(sampler->tracks[track].started, 1);
  EXPECT_FLOAT_EQ(sampler->GetOutputVolume(track), DecibelsToGain(-6.0f));
  EXPECT_EQ(sampler->ports[track].target, backEnd.GetMasterMix());
  EXPECT_EQ(backEnd.seCache_->GetEntry(0)->playing, 1);
}

TEST_F(AudioBackEndPlayTest, DataReadyOnlyAfterTheLoadTimeoutIsNotPlayed) {
  Write("late", 100);
  PlayParam request = Request("late");
  request.loadTimeout = 0.5f;
  EXPECT_EQ(Play(request), kCommandWaitData);
  backEnd.seLoader_->LoadNext();
  // 0.6 s exceeds the timeout of 0.5 s, so the command ends as done without a buffer. The next
  // attempt, with 0.1 s, plays the same data, which shows that the late load stayed in the cache.
  EXPECT_EQ(Play(request, 0.6), kCommandDone);
  EXPECT_TRUE(Buffers().empty());
  EXPECT_EQ(Play(request, 0.1), kCommandDone);
  EXPECT_EQ(Buffers().size(), 1u);
}

TEST_F(AudioBackEndPlayTest, AnEndlessFileLoopReachesTheMixerAndMarksTheCachedData) {
  // The loop starts at frame 100 and has a count of 0, which the file uses for endless; it must
  // arrive as kLoopInfinite, not as no loop.
  Write("hum", 1000, {tools::audio::Loop{100, 900, 0}});
  PlayParam request = Request("hum");
  // A negative start position is raised to 0, as playBegin shows below.
  request.startPosition = -5;
  Play(request);
  backEnd.seLoader_->LoadNext();
  ASSERT_EQ(Play(request), kCommandDone);
  const std::vector<xa::BufferRecord> buffers = Buffers();
  ASSERT_EQ(buffers.size(), 1u);
  EXPECT_EQ(buffers[0].result, xa::kOk);
  EXPECT_EQ(buffers[0].buffer.playBegin, 0u);
  EXPECT_EQ(buffers[0].buffer.loopCount, xa::kLoopInfinite);
  EXPECT_EQ(buffers[0].buffer.loopBegin, 100u);
  EXPECT_EQ(backEnd.seCache_->GetEntry(0)->looping, 1);
  // An endless sound has no length to count down, so the track holds -1.
  EXPECT_EQ(backEnd.GetSeSampler()->tracks[0].playLength, -1);
}

}  // namespace
}  // namespace audio_impl_xaudio2_test
