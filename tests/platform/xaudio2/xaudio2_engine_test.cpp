/*
 * Drives an XAudio2-style engine from library loading through voices, buffers and callbacks, and
 * compares what it reports with exact frame counts. A test usually submits a buffer, starts the
 * voice, steps a number of passes, then reads the voice state, the callback log or the records.
 * One pass covers 10 ms, so 480 frames at 48 kHz, and most expected numbers follow from that.
 * Environment::Get() is shared by the tests and holds the faults, device settings and records, so
 * the tests that use no fixture reset it themselves. The last test lets the engine's own mixer
 * thread run instead of stepping.
 */
#include "platform/xaudio2/xaudio2_engine.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "platform/plat_clock.h"
#include "platform/plat_thread.h"
#include "platform/xaudio2/xaudio2_environment.h"
#include "platform/xaudio2/xaudio2_module.h"
#include "tests/platform/xaudio2/xaudio2_test_fixture.h"

namespace xaudio2_engine_test {

namespace {

using namespace plat::xaudio2;
using test::CallbackLog;
using test::MixerTest;

// Serves as a buffer context in two ways: the log turns its text into events such as
// "start:first", while the voice state is compared with its address.
char kFirst[] = "first";

// Uses plain TEST because it makes its engine through the looked-up entry point, so it has to
// reset the environment before and after itself.
TEST(MixerLibrary, EntryPointsAndCreationFaults) {
  Environment& environment = Environment::Get();
  environment.Reset();
  environment.SetManualPasses(true);

  // The library answers by its file name only, in any case.
  EXPECT_EQ(LoadModule("xaudio2_8.dll", kLoadFromSystemFolder), 0u);
  const ModuleHandle module = LoadModule("XAudio2_9.DLL", kLoadFromSystemFolder);
  ASSERT_NE(module, 0u);
  EXPECT_NE(FindEntry(module, kEntryCreateWithVersionInfo), nullptr);
  EXPECT_EQ(FindEntry(module, "XAudio2CreateSomething"), nullptr);
  for (uint16_t ordinal : {kOrdinalCreateReverb, kOrdinalCreateVolumeMeter, kOrdinalCreateEffect}) {
    EXPECT_NE(FindEntryByOrdinal(module, ordinal), nullptr) << ordinal;
  }
  EXPECT_EQ(FindEntryByOrdinal(module, 5), nullptr);

  // Without the versioned entry the plain one still makes an engine.
  environment.SetVersionedCreateOffered(false);
  // The module handle loaded earlier stays in use, so the switch affects lookups in a module that
  // is already loaded.
  EXPECT_EQ(FindEntry(module, kEntryCreateWithVersionInfo), nullptr);
  const auto create = EntryAs<CreateProc>(FindEntry(module, kEntryCreate));
  ASSERT_NE(create, nullptr);
  Engine* engine = nullptr;
  ASSERT_EQ(create(&engine, 0, kDefaultProcessor), kOk);
  EXPECT_EQ(environment.GetLiveEngineCount(), 1u);

  // No endpoint: the mastering voice fails with the code the back end tells apart.
  environment.SetFailure(Fault::CreateMasteringVoice, kErrorNotFound);
  MasteringVoice* master = nullptr;
  // The failing call must leave no voice pointer behind, which the null check after it confirms.
  EXPECT_EQ(engine->CreateMasteringVoice(&master, 2, 48000, 0, nullptr, nullptr, kCategoryGameEffects),
            kErrorNotFound);
  EXPECT_EQ(master, nullptr);
  // Clears the injected fault, so that the next kErrorNotFound can come only from the device name
  // "speakers".
  environment.SetFailure(Fault::CreateMasteringVoice, kOk);
  // Only the default device exists.
  EXPECT_EQ(engine->CreateMasteringVoice(&master, 2, 48000, 0, "speakers", nullptr, kCategoryGameEffects),
            kErrorNotFound);
  engine->Release();
  EXPECT_EQ(environment.GetLiveEngineCount(), 0u);

  environment.SetFailure(Fault::CreateEngine, kErrorFail);
  // The variable still holds the address of the released engine here, so the null check that
  // follows proves that a failed create overwrites the output pointer.
  EXPECT_EQ(create(&engine, 0, kDefaultProcessor), kErrorFail);
  EXPECT_EQ(engine, nullptr);
  environment.SetLibraryPresent(false);
  EXPECT_EQ(LoadModule(kLibraryName, kLoadFromSystemFolder), 0u);
  // Puts the library and the engine creation back in working order; otherwise these faults would
  // carry over into whichever test runs next.
  environment.Reset();
}

TEST_F(MixerTest, MasteringVoiceTakesTheDeviceFormat) {
  // What was asked (2 channels, 48000 Hz) gives way to the device.
  engine_->Release();
  // Releasing the engine also ends the fixture's mastering voice, so master_ must not be used
  // until CreateMasteringVoice below fills it again.
  engine_ = nullptr;
  Environment::Get().SetDevice(6, 44100);
  ASSERT_EQ(MakeEngine(&engine_), kOk);
  EXPECT_EQ(engine_->CreateMasteringVoice(&master_, 2, 48000, 0, nullptr, nullptr, kCategoryGameEffects), kOk);
  VoiceDetails details;
  master_->GetVoiceDetails(&details);
  EXPECT_EQ(details.inputChannels, 6u);
  EXPECT_EQ(details.inputSampleRate, 44100u);
  // A pass stays 10 ms long whatever the rate: 44100 / 100 = 441 frames.
  EXPECT_EQ(engine_->GetQuantumFrames(), 441u);
  // One at a time.
  MasteringVoice* second = nullptr;
  EXPECT_EQ(engine_->CreateMasteringVoice(&second, 2, 48000, 0, nullptr, nullptr, kCategoryGameEffects),
            kErrorInvalidCall);
}

// The buffer holds 48000 frames and a pass takes 480, so it lasts exactly 100 passes. Stopping at
// 99 passes (99 * 480 = 47520) catches an end that is reported one pass too early.
TEST_F(MixerTest, OneSecondBufferEndsAfterAHundredPasses) {
  CallbackLog log;
  SourceVoice* voice = FloatSource(1, &log);
  const std::vector<float> second(48000, 0.25f);
  // Whole takes a size in bytes, hence the factor of 4 for 32-bit float mono: 48000 frames make
  // 192000 bytes.
  ASSERT_EQ(Submit(voice, Whole(second.data(), second.size() * 4, kFirst)), kOk);
  ASSERT_EQ(voice->Start(), kOk);

  engine_->StepPasses(99);
  EXPECT_EQ(State(voice).buffersQueued, 1u);
  EXPECT_EQ(State(voice).samplesPlayed, 47520u);
  EXPECT_EQ(State(voice).currentBufferContext, kFirst);
  EXPECT_EQ(log.Count("end:first"), 0u);

  engine_->StepPasses(1);
  const VoiceState state = State(voice);
  EXPECT_EQ(state.buffersQueued, 0u);
  EXPECT_EQ(state.samplesPlayed, 48000u);
  // With nothing queued there is no current buffer, so the context goes back to null rather than
  // keeping the last one.
  EXPECT_EQ(state.currentBufferContext, nullptr);
  EXPECT_EQ(log.Events(), (std::vector<std::string>{"start:first", "end:first"}));
  // Manual passes run on the caller, which is the mixer thread for their length.
  for (uint32_t thread : log.Threads()) EXPECT_EQ(thread, plat::GetCurrentThreadId());
  EXPECT_EQ(engine_->GetClockFrames(), 48000u);

  // An empty queue starves silently.
  engine_->StepPasses(10);
  // Passes over an empty queue add nothing to samplesPlayed: it counts frames read from buffers,
  // not time spent running.
  EXPECT_EQ(State(voice).samplesPlayed, 48000u);
  EXPECT_EQ(log.Events().size(), 2u);
}

// Ten passes' worth of sound (4800 frames) is split 3 + 7 around a stop, which shows that stopping
// freezes the position instead of losing or skipping data.
TEST_F(MixerTest, StoppedEngineRunsNoPassesAndCallsNothing) {
  CallbackLog engineLog;
  CallbackLog voiceLog;
  ASSERT_EQ(engine_->RegisterForCallbacks(&engineLog), kOk);
  SourceVoice* voice = FloatSource(1, &voiceLog);
  const std::vector<float> samples(4800, 0.5f);
  Submit(voice, Whole(samples.data(), samples.size() * 4, kFirst));
  voice->Start();

  engine_->StepPasses(3);
  EXPECT_EQ(engineLog.Count("pass-start"), 3u);
  EXPECT_EQ(engineLog.Count("pass-end"), 3u);
  EXPECT_EQ(State(voice).samplesPlayed, 1440u);

  engine_->StopEngine();
  // These 20 passes would be more than enough to finish the buffer if the stop were ignored.
  engine_->StepPasses(20);
  EXPECT_EQ(engineLog.Count("pass-end"), 3u);
  EXPECT_EQ(State(voice).samplesPlayed, 1440u);
  EXPECT_EQ(voiceLog.Count("end:first"), 0u);
  EXPECT_EQ(engine_->GetPassCount(), 3u);

  EXPECT_EQ(engine_->StartEngine(), kOk);
  // Playback resumes where it stopped: 1440 + 7 * 480 = 4800, so the buffer ends on the tenth
  // counted pass.
  engine_->StepPasses(7);
  EXPECT_EQ(engineLog.Count("pass-end"), 10u);
  EXPECT_EQ(State(voice).samplesPlayed, 4800u);
  EXPECT_EQ(voiceLog.Count("end:first"), 1u);

  // Unregistered, the callback hears nothing more.
  engine_->UnregisterForCallbacks(&engineLog);
  engine_->StepPasses(2);
  EXPECT_EQ(engineLog.Count("pass-end"), 10u);
}

// Streams the way the external ports do: each buffer end hands the next buffer over from the
// callback, and a thread of its own asks for the voice's state meanwhile, which it gets only if
// the stand-in holds no lock while calling back.
class Refiller final : public CallbackLog {
 public:
  // Takes the address of the voice variable because the callback object must exist before the
  // voice that is created with it.
  Refiller(SourceVoice** voice, const std::vector<float>* block) : voice_(voice), block_(block) {}
  void OnBufferEnd(void* context) override {
    // Logs before the early return, so the last buffer end, which brings no refill, is counted
    // too.
    CallbackLog::OnBufferEnd(context);
    if (refills_ == 0) return;
    --refills_;
    const Buffer next = MixerTest::Whole(block_->data(), block_->size() * 4);
    refused_ += Failed((*voice_)->SubmitSourceBuffer(&next)) ? 1 : 0;
    plat::Event answered(true, false);
    plat::Thread asker;
    // Another thread has to ask, since a lock that its owner may take again would let a call from
    // this callback through and hide the problem.
    asker.Start([&] {
      VoiceState state;
      (*voice_)->GetState(&state);
      answered.Set();
    });
    unanswered_ += answered.WaitFor(10000) ? 0 : 1;
    // The lambda captures the event by reference, so the thread must be finished before this
    // function returns.
    asker.Join();
  }

  int refills_ = 3;
  int refused_ = 0;
  int unanswered_ = 0;

 private:
  SourceVoice** voice_;
  const std::vector<float>* block_;
};

TEST_F(MixerTest, CallbacksMayCallBackIntoTheStandIn) {
  const std::vector<float> block(480, 0.5f);
  SourceVoice* voice = nullptr;
  Refiller refiller(&voice, &block);
  // Fills the variable whose address the refiller already holds; no pass runs before this, so the
  // callback never sees it null.
  voice = FloatSource(1, &refiller);
  ASSERT_EQ(Submit(voice, Whole(block.data(), block.size() * 4)), kOk);
  voice->Start();
  // One submitted block plus three refills makes four passes of 480 frames, 1920 in all; the other
  // two passes find the queue empty.
  engine_->StepPasses(6);
  EXPECT_EQ(refiller.refused_, 0);
  EXPECT_EQ(refiller.unanswered_, 0);
  // Four blocks back to back, then the queue ran dry.
  EXPECT_EQ(State(voice).samplesPlayed, 1920u);
  EXPECT_EQ(refiller.Count("end:null"), 4u);
}

// Ends its voice from the voice's own buffer end; what the pass had still to say about the
// voice is not said.
class SelfDestroyer final : public CallbackLog {
 public:
  void OnBufferEnd(void* context) override {
    // Logging comes first so that the end event is recorded before the voice is gone.
    CallbackLog::OnBufferEnd(context);
    if (voice != nullptr) voice->DestroyVoice();
    // Clearing the pointer prevents a second DestroyVoice and lets the test see that the callback
    // ran.
    voice = nullptr;
  }
  SourceVoice* voice = nullptr;
};

TEST_F(MixerTest, VoiceEndedFromItsOwnCallbackHearsNothingMore) {
  SelfDestroyer log;
  log.voice = FloatSource(1, &log);
  // Half a pass long, so the buffer ends in the middle of the first pass, while the mixer still
  // has the rest of that pass to deal with for this voice.
  const std::vector<float> block(240, 0.5f);
  Submit(log.voice, Whole(block.data(), block.size() * 4, kFirst, kEndOfStream));
  log.voice->Start();
  engine_->StepPasses(2);
  EXPECT_EQ(log.Events(), (std::vector<std::string>{"start:first", "end:first"}));
  EXPECT_EQ(log.voice, nullptr);
}

// The last argument of these calls names an operation set, and a call tagged with one waits until
// that set is committed. Set 1 collects three calls (both starts and the volume) and set 2
// collects one, the frequency ratio.
TEST_F(MixerTest, DeferredCallsWaitForTheirCommit) {
  SourceVoice* first = FloatSource(1);
  SourceVoice* second = FloatSource(1);
  const std::vector<float> samples(48000, 0.5f);
  Submit(first, Whole(samples.data(), samples.size() * 4));
  Submit(second, Whole(samples.data(), samples.size() * 4));

  ASSERT_EQ(first->Start(0, 1), kOk);
  engine_->StepPasses(2);
  ASSERT_EQ(second->Start(0, 1), kOk);
  ASSERT_EQ(first->SetVolume(0.5f, 1), kOk);
  ASSERT_EQ(second->SetFrequencyRatio(2.0f, 2), kOk);
  // Passes alone must not release deferred calls, so both voices still stand at 0.
  engine_->StepPasses(2);
  EXPECT_EQ(State(first).samplesPlayed, 0u);
  EXPECT_EQ(State(second).samplesPlayed, 0u);

  // Another set leaves set 1 waiting.
  ASSERT_EQ(engine_->CommitChanges(3), kOk);
  engine_->StepPasses(1);
  EXPECT_EQ(State(first).samplesPlayed, 0u);

  ASSERT_EQ(engine_->CommitChanges(1), kOk);
  engine_->StepPasses(1);
  EXPECT_EQ(State(first).samplesPlayed, 480u);
  EXPECT_EQ(State(second).samplesPlayed, 480u);  // the ratio of set 2 is not in force yet
  const std::vector<float> output = Environment::Get().GetOutput();
  ASSERT_GE(output.size(), 2u);
  // Both at 0.5 spread to both channels, the first at half volume: 0.25 + 0.5.
  EXPECT_FLOAT_EQ(output[output.size() - 1], 0.75f);

  ASSERT_EQ(engine_->CommitChanges(kCommitAll), kOk);
  engine_->StepPasses(1);
  // At ratio 2 a pass of 480 output frames reads 960 source frames, on top of the 480 read before.
  EXPECT_EQ(State(second).samplesPlayed, 480u + 960u);
  const std::vector<CommitRecord> commits = Environment::Get().GetCommits();
  // One record is kept per commit, in order: set 3 matched nothing, set 1 applied its three calls,
  // and kCommitAll applied the one left in set 2.
  ASSERT_EQ(commits.size(), 3u);
  EXPECT_EQ(commits[0].applied, 0u);
  EXPECT_EQ(commits[1].applied, 3u);
  EXPECT_EQ(commits[2].applied, 1u);
}

// The commit still succeeds but applies nothing, because a pending call must not reach a voice
// that no longer exists.
TEST_F(MixerTest, DestroyedVoiceDropsItsDeferredCalls) {
  SourceVoice* voice = FloatSource(1);
  ASSERT_EQ(voice->Start(0, 1), kOk);
  voice->DestroyVoice();
  EXPECT_EQ(engine_->CommitChanges(1), kOk);
  EXPECT_EQ(Environment::Get().GetCommits().back().applied, 0u);
}

TEST_F(MixerTest, CriticalErrorStopsTheEngineForGood) {
  CallbackLog log;
  engine_->RegisterForCallbacks(&log);
  Environment::Get().RaiseCriticalError(kErrorDeviceInvalidated);
  engine_->StepPasses(3);
  // Comparing the whole event list shows that the error is reported once, not once per pass, and
  // that no pass starts or ends afterwards.
  EXPECT_EQ(log.Events(), (std::vector<std::string>{"critical:" + std::to_string(kErrorDeviceInvalidated)}));
  // A restart is refused with the same code that was raised, so recovery takes a new engine.
  EXPECT_EQ(engine_->StartEngine(), kErrorDeviceInvalidated);
  engine_->StepPasses(3);
  EXPECT_EQ(log.Count("pass-end"), 0u);
}

TEST_F(MixerTest, PerformanceDataCoversThePassesSinceTheLastQuery) {
  Environment::Get().SetSimulatedLoad(0.25f);
  SourceVoice* playing = FloatSource(1);
  // Never started, so it counts towards the total of source voices but not the active ones. The
  // submix counts as active although nothing is sent to it.
  FloatSource(2);
  SubmixVoice* submix = nullptr;
  ASSERT_EQ(engine_->CreateSubmixVoice(&submix, 2, 48000, 0, 0, nullptr, nullptr), kOk);
  playing->Start();
  engine_->StepPasses(4);

  PerformanceData data;
  engine_->GetPerformanceData(&data);
  // Ticks in one 10 ms pass. Four passes give 4 * quantumTicks in total, and a load of 0.25 makes
  // the audio share exactly one quantumTicks.
  const uint64_t quantumTicks = plat::GetPerformanceFrequency() / 100;
  EXPECT_EQ(data.totalCyclesSinceLastQuery, 4 * quantumTicks);
  EXPECT_EQ(data.audioCyclesSinceLastQuery, quantumTicks);
  EXPECT_EQ(data.totalSourceVoiceCount, 2u);
  EXPECT_EQ(data.activeSourceVoiceCount, 1u);
  EXPECT_EQ(data.activeSubmixVoiceCount, 1u);
  EXPECT_EQ(data.currentLatencyInSamples, 480u);

  engine_->GetPerformanceData(&data);
  // The query above it took the counts and reset them, and no pass has run since.
  EXPECT_EQ(data.totalCyclesSinceLastQuery, 0u);
}

TEST_F(MixerTest, RecordsOnlyWhileRecordingIsOn) {
  Environment& environment = Environment::Get();
  SourceVoice* voice = FloatSource(1);
  const std::vector<float> samples(480, 0.5f);
  Submit(voice, Whole(samples.data(), samples.size() * 4));
  voice->SetVolume(0.5f);
  voice->Start();
  engine_->StepPasses(1);
  ASSERT_FALSE(environment.GetVoices().empty());
  EXPECT_EQ(environment.GetBuffers().size(), 1u);
  // One pass of 480 frames, interleaved in two channels, gives 960 samples.
  EXPECT_EQ(environment.GetOutput().size(), 960u);
  const std::vector<CallRecord> calls = environment.GetCalls();
  ASSERT_GE(calls.size(), 2u);
  // Start was the last call on the voice, so SetVolume sits one place before it.
  EXPECT_STREQ(calls[calls.size() - 2].call, "SetVolume");
  EXPECT_EQ(calls[calls.size() - 2].values, std::vector<float>{0.5f});
  EXPECT_EQ(calls[calls.size() - 2].voice, voice->GetSerial());

  // A long run with recording off keeps nothing.
  environment.SetRecording(false);
  std::vector<float> loop(4800, 0.5f);
  Buffer endless = Whole(loop.data(), loop.size() * 4);
  endless.loopCount = kLoopInfinite;
  // The first buffer ran out exactly at the end of its pass, but the voice is still started, so
  // this one plays without another Start.
  voice->SubmitSourceBuffer(&endless);
  for (int second = 0; second < 10; ++second) {
    voice->SetVolume(0.25f);
    engine_->StepPasses(100);
  }
  // The records checked above are gone as well, so turning recording off also drops what was kept
  // before.
  EXPECT_TRUE(environment.GetVoices().empty());
  EXPECT_TRUE(environment.GetCalls().empty());
  EXPECT_TRUE(environment.GetBuffers().empty());
  EXPECT_TRUE(environment.GetOutput().empty());
  // The state counts on without recording: 480 frames of the first buffer, then 10 * 100 passes of
  // 480 from the loop, each repeat counted.
  EXPECT_EQ(State(voice).samplesPlayed, 480u + 1000u * 480u);
}

// Capacity is given in frames, not samples. Two passes produce 960 frames, so the first 480 are
// pushed out and the output starts at ramp[480].
TEST_F(MixerTest, OutputRingKeepsTheNewestFrames) {
  Environment::Get().SetOutputCapacity(480);
  SourceVoice* voice = FloatSource(1);
  std::vector<float> ramp(960);
  for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<float>(i) / 1000.0f;
  Submit(voice, Whole(ramp.data(), ramp.size() * 4));
  voice->Start();
  engine_->StepPasses(2);
  const std::vector<float> output = Environment::Get().GetOutput();
  ASSERT_EQ(output.size(), 960u);  // 480 stereo frames
  EXPECT_FLOAT_EQ(output[0], ramp[480]);
  // Index 959 is the right channel of the ring's frame 479, which is source frame 480 + 479 = 959;
  // the mono source reaches both channels at full level.
  EXPECT_FLOAT_EQ(output[959], ramp[959]);
}

// The real-time mixer sleeps through several passes only while no playing voice's queue would run
// dry meanwhile: a producer feeding a voice just in time keeps it to two.
TEST_F(MixerTest, PassesPerWakeFollowTheShortestQueueAwaitingData) {
  struct Case {
    const char* name;
    uint32_t frames;  // one buffer of a 48 kHz mono voice, before a pass of 480 frames
    uint32_t flags;
    uint32_t loopCount;
    float ratio;
    bool started;
    uint32_t expected;
  };
  // Four is the ceiling and two the floor; in between, the count is the whole passes left after
  // the one that is run. For 480 * 4 frames, three are left. At ratio 2, 2400 - 960 = 1440 frames
  // remain, one and a half passes of 960, which gives the floor of two. A voice that has already
  // starved no longer holds the count down.
  const Case cases[] = {
      {"stopped", 960, 0, 0, 1.0f, false, 4},
      {"three passes left", 480 * 4, 0, 0, 1.0f, true, 3},
      {"one pass left", 480 * 2, 0, 0, 1.0f, true, 2},
      {"a long queue", 48000, 0, 0, 1.0f, true, 4},
      {"the stream's end queued", 480 * 2, kEndOfStream, 0, 1.0f, true, 4},
      {"looping for ever", 480 * 2, 0, kLoopInfinite, 1.0f, true, 4},
      {"read twice as fast", 480 * 5, 0, 0, 2.0f, true, 2},
      {"starved", 480, 0, 0, 1.0f, true, 4},
  };
  for (const Case& c : cases) {
    SourceVoice* voice = FloatSource(1);
    const std::vector<float> samples(c.frames, 0.25f);
    Buffer buffer = Whole(samples.data(), samples.size() * 4, nullptr, c.flags);
    if (c.loopCount != 0) buffer.loopCount = c.loopCount;
    ASSERT_EQ(Submit(voice, buffer), kOk) << c.name;
    // Set before the start so that the first pass already reads at this ratio, as the remaining
    // length depends on it.
    ASSERT_EQ(voice->SetFrequencyRatio(c.ratio), kOk) << c.name;
    if (c.started) {
      ASSERT_EQ(voice->Start(), kOk) << c.name;
    }
    engine_->StepPasses(1);
    EXPECT_EQ(engine_->GetPassesPerWake(), c.expected) << c.name;
    // The shortest queue of the playing voices decides, so a voice left over from one case would
    // distort the next.
    voice->DestroyVoice();
  }
}

// The one real-time check: a second of sound takes about a second, and its end is heard on the
// mixer thread.
TEST(MixerRealTime, BufferEndsAboutOneSecondAfterSubmissionOnTheMixerThread) {
  Environment& environment = Environment::Get();
  environment.Reset();
  Engine* engine = nullptr;
  ASSERT_EQ(CreateEngine(&engine, 0, kDefaultProcessor), kOk);
  // Confirms that Reset switched manual passes off; nothing here steps the engine, so otherwise
  // the buffer would never end.
  EXPECT_FALSE(engine->IsManual());
  MasteringVoice* master = nullptr;
  ASSERT_EQ(engine->CreateMasteringVoice(&master, 2, 48000, 0, nullptr, nullptr, kCategoryGameEffects), kOk);
  CallbackLog log;
  // Whether another pass followed at once, as each pass's end heard it.
  struct FollowLog final : EngineCallback {
    explicit FollowLog(const Engine* engine) : engine(engine) {}
    void OnProcessingPassStart() override {}
    void OnProcessingPassEnd() override {
      const std::lock_guard<std::mutex> lock(mutex);
      // The answer holds only for the pass that is ending, so it has to be asked for inside the
      // callback.
      follows.push_back(engine->IsAnotherPassFollowing());
    }
    void OnCriticalError(Result) override {}
    const Engine* engine;
    std::mutex mutex;
    std::vector<bool> follows;
  } follow(engine);
  ASSERT_EQ(engine->RegisterForCallbacks(&follow), kOk);
  const WaveFormat format = MixerTest::Float32(1, 48000);
  SourceVoice* voice = nullptr;
  ASSERT_EQ(engine->CreateSourceVoice(&voice, &format, 0, 4.0f, &log, nullptr, nullptr), kOk);
  const std::vector<float> second(48000, 0.25f);
  // Taken before the submission, so the measured time cannot miss the beginning of playback.
  const auto began = std::chrono::steady_clock::now();
  ASSERT_EQ(MixerTest::Submit(voice, MixerTest::Whole(second.data(), second.size() * 4, kFirst)), kOk);
  ASSERT_EQ(voice->Start(), kOk);
  ASSERT_TRUE(log.WaitForBufferEnd(20000));
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
  // Only the lower bound is strict, since a busy machine may take longer, up to the limit of the
  // wait. The 50 ms of slack is more than the 40 ms that a wake-up of four passes covers.
  EXPECT_GE(seconds, 0.95);
  VoiceState state;
  voice->GetState(&state);
  EXPECT_EQ(state.buffersQueued, 0u);
  EXPECT_EQ(state.samplesPlayed, 48000u);
  EXPECT_EQ(log.Count("end:first"), 1u);
  const std::vector<uint32_t> threads = log.Threads();
  ASSERT_FALSE(threads.empty());
  // A zero id would mean that no mixer thread had been recorded, so this is checked before the
  // logged threads are compared with it.
  EXPECT_NE(engine->GetMixerThreadId(), 0u);
  for (uint32_t thread : threads) EXPECT_EQ(thread, engine->GetMixerThreadId());
  EXPECT_NE(engine->GetMixerThreadId(), plat::GetCurrentThreadId());
  // A wake-up runs at most four passes: no more than three in a row hear that another follows.
  engine->UnregisterForCallbacks(&follow);
  // Counts consecutive "another follows" answers: a full wake-up of four passes gives true, true,
  // true, false, so run goes 1, 2, 3, 0.
  uint32_t run = 0;
  for (bool follows : follow.follows) {
    run = follows ? run + 1 : 0;
    ASSERT_LE(run, 3u);
  }
  // A second of sound needs 100 passes; the margin allows for ends not yet logged when the
  // callback was unregistered.
  EXPECT_GE(follow.follows.size(), 95u);
  // The voice was created with a pointer to log, so the engine has to go before log leaves scope.
  engine->Release();
  environment.Reset();
}

}  // namespace

}  // namespace xaudio2_engine_test
