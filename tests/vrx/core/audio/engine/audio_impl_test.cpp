/*
 * Checks AudioImpl's bookkeeping without a sound device: set-up, paths, voice handles, command
 * dispatch, track matching, the reordering of waiting commands and the thread loops.
 * ImplRecordingEngine overrides handlers to log their calls and return scripted answers, so a test
 * can see what ran, in which order and on which attempt. Commands made by the node builders go
 * straight to ExecuteCommand, into the working queue for promotion, or through EnqueueCommand to a
 * thread body that the test starts. The log is shared between those threads and the test and is
 * guarded by a mutex. Threads started by a test must be stopped before the engine goes away.
 */
#include "core/audio/engine/audio_impl.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "core/audio/engine/audio.h"
#include "core/audio/voice/audio_sampler_voice.h"
#include "core/audio/engine/audio_utility_internal.h"
#include "core/audio/voice/audio_voice.h"
#include "core/thread/vrx_thread.h"
#include "platform/plat_clock.h"
#include "support/output_capture.h"

namespace audio_impl_test {

namespace {

using vrx::audio::AudioCommand;
using vrx::audio::AudioImpl;
using vrx::audio::AudioSamplerVoice;
using vrx::audio::AudioThreadSlot;
using vrx::audio::AudioVoice;
using vrx::audio::FileReference;
using vrx::audio::PlayParam;
using vrx::audio::SeMatch;
using vrx::audio::SeSelector;
using vrx::audio::VoiceHandle;
using vrx::audio::kCommandDone;
using vrx::audio::kCommandGroupBgm;
using vrx::audio::kCommandGroupSe;
using vrx::audio::kCommandRetry;
using vrx::audio::kCommandWaitData;
using vrx::audio::kNoVoice;

// An upper limit, not a delay: a wait ends as soon as its condition holds, so only a failing test
// spends this long.
constexpr auto kPatience = std::chrono::seconds(20);
// Stops just before the digits, so checks for absence cover any handle, while a check for presence
// appends the digits it expects.
const char kInvalidHandle[] = "ボイスハンドルが無効です。(handle=0x";

// One entry of the log. Entries that do not come from a command, such as "streaming", keep 0 for
// both the attempts and the time.
struct Call {
  std::string handler;
  std::string name;  // the play's or the selector's sound
  uint32_t attempts = 0;
  double firstAttemptTime = 0.0;
};

// An engine whose handlers record their calls (and the after-pass work, when asked) and answer
// what the test scripted; it owns a sound-effect sampler with 48 tracks.
class ImplRecordingEngine : public AudioImpl {
 public:
  // 48 tracks is what the engine works out for the default limit of 32 sounds. This sampler keeps
  // that size whatever limit Start is given.
  ImplRecordingEngine() : sampler(48, AudioSamplerVoice::kTypeSe, "sys_se_sampler") {}
  // Finalize is called here because the sampler, the configuration and the overrides still exist;
  // in the base destructor they no longer would.
  ~ImplRecordingEngine() override { Finalize(); }

  void Start(uint32_t maxSe = 32) {
    configuration.maxSimultaneousSe = maxSe;
    ASSERT_TRUE(Initialize(&configuration));
    // Installed by hand, since there is no device here to build the system voices on.
    seSampler_ = &sampler;
  }

  int32_t PlaySe(AudioCommand& command) override {
    const PlayParam* play = static_cast<const PlayParam*>(command.block);
    // The dispatch test runs this handler without a block, so both the block and the name may be
    // null; either one is logged as an empty name.
    const std::string name = play != nullptr && play->name != nullptr ? play->name : "";
    Record(&command, "PlaySe", name);
    const auto waiting = waitDataAttempts.find(name);
    // Attempts are counted before the handler runs, so the first call sees 1. With 2 scripted,
    // attempts 1 and 2 ask to wait and attempt 3 is done; a name that is not in the map never
    // waits.
    return waiting != waitDataAttempts.end() && command.attempts <= waiting->second ? kCommandWaitData
                                                                                     : kCommandDone;
  }
  int32_t PrepareSe(AudioCommand& command) override { return Record(&command, "PrepareSe"); }
  int32_t StopSe(AudioCommand& command) override {
    SeSelector selector{};
    // The selector stands at the front of the block, so copying its size is enough for any
    // selector command. A block that is present must be at least that large.
    if (command.block != nullptr) std::memcpy(&selector, command.block, sizeof(selector));
    return Record(&command, "StopSe", selector.name != nullptr ? selector.name : "");
  }
  int32_t PauseSe(AudioCommand& command) override { return Record(&command, "PauseSe"); }
  int32_t PauseAllSe(AudioCommand& command) override { return Record(&command, "PauseAllSe"); }
  int32_t ResumeAllSe(AudioCommand& command) override { return Record(&command, "ResumeAllSe"); }
  int32_t StopAllSe(AudioCommand& command) override { return Record(&command, "StopAllSe"); }
  int32_t SetSeVolume(AudioCommand& command) override { return Record(&command, "SetSeVolume"); }
  int32_t SetSePitch(AudioCommand& command) override { return Record(&command, "SetSePitch"); }
  int32_t SetSoundParams(AudioCommand& command) override { return Record(&command, "SetSoundParams"); }
  int32_t BeginVoiceSetup(AudioCommand& command) override { return Record(&command, "BeginVoiceSetup"); }
  // Resolves its voice as every voice handler does.
  int32_t SetVoiceVolume(AudioCommand& command) override {
    Record(&command, "SetVoiceVolume");
    // RunWithBlock calls the lambda only when the command carries a whole record. The counter
    // therefore rises for a complete block whose handle resolves, and for nothing else.
    return RunWithBlock<vrx::audio::VoiceVolumeBlock>(command, [this](const vrx::audio::VoiceVolumeBlock& block) {
      if (ResolveVoiceHandleOrLog(block.voice) != nullptr) ++voiceChanges;
    });
  }
  int32_t PlayBgm(AudioCommand& command) override {
    Record(&command, "PlayBgm");
    // Works like the scripted waits of PlaySe: with 2 retries, the third attempt is the one that
    // finishes.
    return bgmRetries != 0 && command.attempts <= bgmRetries ? kCommandRetry : kCommandDone;
  }
  int32_t SetBgmVolume(AudioCommand& command) override { return Record(&command, "SetBgmVolume"); }
  void UpdateSeCommandRate(uint32_t) override {
    // Off by default, because these entries depend on how the thread divides its work and would
    // upset tests that compare the plain order of handlers.
    if (recordAfterPass) Record(nullptr, "after-pass");
  }
  bool UpdateStreaming(AudioSamplerVoice*, plat::RecursiveMutex*) override {
    // Shows that the streaming thread has made a pass; the false answer tells it that nothing was
    // read.
    Record(nullptr, "streaming");
    return false;
  }

  // Waits until the recorded calls satisfy `done`; false when they never do.
  bool WaitFor(const std::function<bool(const std::vector<Call>&)>& done) {
    std::unique_lock<std::mutex> lock(mutex_);
    // The condition is tested before the first sleep, so calls logged earlier count too. It runs
    // with the mutex held, so it must work on the list it is given and not call Calls(), which
    // would lock again.
    return changed_.wait_for(lock, kPatience, [&] { return done(calls_); });
  }
  bool WaitForHandler(const std::string& handler, size_t count = 1) {
    return WaitFor([&](const std::vector<Call>& calls) {
      size_t found = 0;
      for (const Call& call : calls) found += call.handler == handler ? 1 : 0;
      // At least the count, not exactly: further calls may arrive before the waiting thread gets
      // to look.
      return found >= count;
    });
  }
  std::vector<Call> Calls() {
    // Returns a copy made under the lock, so the test can read it while handlers go on adding
    // entries.
    std::lock_guard<std::mutex> lock(mutex_);
    return calls_;
  }
  std::vector<std::string> Handlers() {
    std::vector<std::string> names;
    for (const Call& call : Calls()) names.push_back(call.name.empty() ? call.handler : call.handler + " " + call.name);
    return names;
  }

  // A thread body of the engine on a thread of its own, stopped through its slot.
  struct Runner {
    // The thread body holds the address of this slot, so a Runner must stay in place and alive
    // until StopThread has joined it.
    AudioThreadSlot slot;
    vrx::Thread thread;
  };
  void StartThread(Runner* runner, void (ImplRecordingEngine::*body)(AudioThreadSlot*)) {
    vrx::ThreadStartParam param;
    param.body = [this, runner, body] { (this->*body)(&runner->slot); };
    ASSERT_TRUE(runner->thread.Start(param));
  }
  void StopThread(Runner* runner) {
    // The flag goes up before the wake-ups: a thread woken first could find no stop request and go
    // back to sleep, and Join would never return. The runner does not say which loop it runs, so
    // all of them are woken, and the loops must put up with waking for nothing.
    runner->slot.stop.store(1);
    WakeSeCommandThread();
    WakeBgmCommandThread();
    streamingEvent_->Set();
    seLoadingEvent_->Set();
    runner->thread.Join();
  }
  void RunSe(AudioThreadSlot* slot) { RunSeCommandThread(slot); }
  void RunBgm(AudioThreadSlot* slot) { RunBgmCommandThread(slot); }
  void RunLoading(AudioThreadSlot* slot) { RunSeLoadingThread(slot); }
  void RunStreaming(AudioThreadSlot* slot) { RunStreamingThread(slot); }

  // Direct access for the rules the threads apply.
  using AudioImpl::ForgetVoiceHandles;
  using AudioImpl::MakeCommandTarget;
  using AudioImpl::MakeSelectorMatch;
  using AudioImpl::PromoteIndependentCommand;
  using AudioImpl::SortTracksByAge;
  using AudioImpl::TrackMatches;
  vrx::audio::CommandQueue& WorkingSe() { return queues_[kWorkingSe]; }
  // The low 12 bits of a handle are its slot; the generation above them is not checked here, so
  // the caller must pass a current handle.
  void BindVoice(VoiceHandle handle, AudioVoice* voice) { voiceHandles_[handle & 0xFFF].voice = voice; }
  void SetRoot(AudioVoice* root) { rootVoice_ = root; }
  uint32_t Generation() const { return voiceSetupGeneration_.load(); }

  vrx::audio::Audio::InitParam configuration;
  AudioSamplerVoice sampler;
  // Read on the command thread without a lock, so it has to be filled before that thread starts.
  // The same goes for bgmRetries.
  std::map<std::string, uint32_t> waitDataAttempts;  // PlaySe of the name waits this many attempts
  uint32_t bgmRetries = 0;
  std::atomic<bool> recordAfterPass{false};
  // A plain int is enough, because the tests that count voice changes call ExecuteCommand on their
  // own thread.
  int voiceChanges = 0;

 private:
  int32_t Record(const AudioCommand* command, const char* handler, const std::string& name = "") {
    {
      // The lock covers the append alone and is released before the notification, so a woken test
      // thread does not run straight into a held mutex.
      std::lock_guard<std::mutex> lock(mutex_);
      calls_.push_back(Call{handler, name, command != nullptr ? command->attempts : 0,
                            command != nullptr ? command->firstAttemptTime : 0.0});
    }
    changed_.notify_all();
    // Always done, which lets a handler without a script return the result of this call directly.
    return kCommandDone;
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Call> calls_;
};

// Node builders, as the facade fills them.
AudioCommand* NewCommand(uint32_t group, uint32_t code, uint32_t flags = 0, bool keyed = false) {
  // A keyed node gets a key that WaitForCommand can look for; the others cannot be waited for one
  // by one.
  AudioCommand* command = vrx::audio::AllocateCommandNode(keyed);
  command->group = group;
  command->code = code;
  command->flags = flags;
  return command;
}

// The flags a play carries. With the selector target it is compared by the sound it names;
// commands without it are compared by the tracks that are playing.
constexpr uint32_t kPlayFlags = vrx::audio::kCommandFlagSelectorTarget | vrx::audio::kCommandFlagPassesEquals |
                                vrx::audio::kCommandFlagEndsBatch;

AudioCommand* NewPlay(const char* name, const uint32_t* tags = nullptr, uint32_t tagCount = 0) {
  AudioCommand* command = NewCommand(kCommandGroupSe, vrx::audio::kCommandPlaySe, kPlayFlags, true);
  PlayParam play;
  play.baseDirId = 1;
  // The name goes into the command's own storage, because the caller's string may be gone by the
  // time a thread runs the command. The block is a local here and is handed over by
  // SetCommandBlock below.
  play.name = vrx::audio::StoreCommandString(&command->storage, name, 260);
  // Not checked against the size of the tag array; the caller keeps the count within it.
  for (uint32_t i = 0; i < tagCount; ++i) play.tags[i] = tags[i];
  play.tagCount = tagCount;
  vrx::audio::SetCommandBlock(command, &play, sizeof(play));
  return command;
}

AudioCommand* NewSelectorCommand(uint32_t code, const char* name, uint32_t flags = 0) {
  AudioCommand* command = NewCommand(kCommandGroupSe, code, flags);
  // Used for any selector code a test needs, as the selector is what the matching rules look at.
  vrx::audio::StopSeBlock block{};
  block.selector.name = vrx::audio::StoreCommandString(&command->storage, name, 260);
  vrx::audio::SetCommandBlock(command, &block, sizeof(block));
  return command;
}

AudioCommand* NewPrepare(const char* name) {
  // Without flags or a key: what this command touches is judged by the tracks that play the sound,
  // which the promotion cases depend on.
  AudioCommand* command = NewCommand(kCommandGroupSe, vrx::audio::kCommandPrepareSe);
  FileReference reference{1, vrx::audio::StoreCommandString(&command->storage, name, 260)};
  vrx::audio::SetCommandBlock(command, &reference, sizeof(reference));
  return command;
}

void PlayOnTrack(AudioSamplerVoice* sampler, uint32_t track, const char* name, uint32_t playId, double startTime) {
  // Fills in the fields that matching and sorting read and starts no voice, so a track can pass
  // for playing without a device.
  vrx::audio::SamplerTrack& t = sampler->tracks[track];
  t.inUse = 1;
  vrx::audio::SetNameRecord(&t.name, name);
  t.playId = playId;
  t.startTime = startTime;
}

// The sound of a queued command, for reading orders.
std::string Describe(const AudioCommand* command) {
  SeMatch target;
  std::string text = std::to_string(command->code);
  // A command on all sounds has no block, so its code stands alone, as in "27"; the others read
  // like "23:a".
  if (command->block == nullptr) return text;
  if (command->code == vrx::audio::kCommandPlaySe) return text + ":" + static_cast<const PlayParam*>(command->block)->name;
  if (command->code == vrx::audio::kCommandPrepareSe) {
    return text + ":" + static_cast<const FileReference*>(command->block)->name;
  }
  // Any other code is taken to have a selector at the front of its block, so a command with a
  // different kind of block must not be described here.
  const auto* selector = static_cast<const SeSelector*>(command->block);
  return text + ":" + (selector->name != nullptr ? selector->name : "");
}

std::vector<std::string> Order(vrx::audio::CommandQueue& queue) {
  std::vector<std::string> order;
  // Follows the links without removing anything, so the queue can still be popped or promoted
  // afterwards.
  for (AudioCommand* node = queue.first; node != nullptr; node = node->next) order.push_back(Describe(node));
  return order;
}

// Set-up and paths ------------------------------------------------------------------------------

TEST(AudioImplSetup, TheSamplerHasHalfAgainOrSixteenMoreTracksThanSoundsAtMost256) {
  // The larger of the two sums counts, then the cap. For 8 sounds, 12 and 24 give 24; for 64, 96
  // and 80 give 96; for 200, 300 is cut to 256. The limit itself is also held at 256, as the last
  // row shows.
  const struct {
    uint32_t maxSe;
    uint32_t keptMax;
    uint32_t tracks;
  } cases[] = {{32, 32, 48}, {64, 64, 96}, {8, 8, 24}, {1, 1, 17}, {200, 200, 256}, {256, 256, 256}, {400, 256, 256}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.maxSe);
    ImplRecordingEngine engine;
    engine.Start(c.maxSe);
    EXPECT_EQ(engine.GetMaxSimultaneousSe(), c.keptMax);
    EXPECT_EQ(engine.GetSamplerTrackCount(), c.tracks);
  }
}

TEST(AudioImplSetup, TheCoreHasNoDeviceSoItsEngineFailsWithoutBeingWaitedFor) {
  AudioImpl engine;
  EXPECT_FALSE(engine.CreateEngine());
  // With no engine thread to finish, the wait has to come back with false at once, or this test
  // would hang. It must do so both before and after the shutdown.
  EXPECT_FALSE(engine.WaitForEngine());
  engine.ShutdownEngine();
  EXPECT_FALSE(engine.WaitForEngine());
  EXPECT_FALSE(engine.IsEngineRunning());
  EXPECT_FALSE(engine.CreateSystemVoices());
  EXPECT_FALSE(engine.CreateAudioOut());
}

TEST(AudioImplPaths, BaseDirectoriesEndInOneBackslashUntilTheEngineGoes) {
  // Slashes turn into backslashes and a missing one is added at the end, so "voice/jp" becomes
  // "voice\jp\". An empty path stays empty instead of turning into a lone backslash, and a null
  // one stays null but is still listed.
  const char* const given[] = {"bgm1", "se/", "se\\", "", "voice/jp"};
  ImplRecordingEngine engine;
  for (int32_t id = 0; id < 5; ++id) engine.configuration.baseDirectories.Add({id, given[id]});
  engine.configuration.baseDirectories.Add({5, nullptr});
  // The directories are added before this call, because Initialize is what takes them from the
  // configuration.
  engine.Start();
  const char* const normalised[] = {"bgm1\\", "se\\", "se\\", "", "voice\\jp\\"};
  vrx::Array<vrx::audio::Audio::BaseDirectory> listed;
  ASSERT_EQ(engine.GetBaseDirectories(&listed), 6u);
  for (uint32_t i = 0; i < 5; ++i) EXPECT_STREQ(listed[i].path, normalised[i]);
  EXPECT_EQ(listed[5].path, nullptr);

  // The configuration outlives the engine's copies: it gets its own paths back.
  engine.Finalize();
  // Compares addresses, not text: after Finalize the configuration must hold the very pointers it
  // was given, as the engine's own copies are gone.
  for (uint32_t i = 0; i < 5; ++i) EXPECT_EQ(engine.configuration.baseDirectories[i].path, given[i]);
  // An engine that was never initialised lists no directories.
  EXPECT_EQ(ImplRecordingEngine().GetBaseDirectories(&listed), 0u);
}

TEST(AudioImplPaths, SoundPathsAreFormedFromTheBaseDirectoryAndStayInsideTheDataFolders) {
  ImplRecordingEngine engine;
  engine.configuration.baseDirectories.Add({0, "bgm1"});
  engine.configuration.baseDirectories.Add({1, "se/"});
  engine.configuration.baseDirectories.Add({2, "voice"});
  engine.Start();
  // The size is what the engine is told, while the real buffer is 260 bytes in each case. An
  // unknown directory still yields a bare file name but counts as unresolved, and a refused name
  // leaves an empty string. With size 8, the seven characters of "se\wav\" and the terminator fit
  // exactly, and the cut path still counts as resolved.
  const struct {
    int32_t id;
    const char* name;
    uint32_t size;
    const char* path;
    bool resolved;
    const char* message;
  } cases[] = {
      {1, "n", 260, "se\\wav\\n.wav", true, nullptr},
      {2, "ch01/v_001", 260, "voice\\wav\\ch01/v_001.wav", true, nullptr},
      {7, "n", 260, "n.wav", false, "指定された基準ディレクトリID(7) は設定されていません (n)"},
      {1, "n", 8, "se\\wav\\", true, nullptr},  // cut at the buffer's end, terminated
      {1, "../save/data", 260, "", false, "Refused data path(../save/data)"},
      {1, "C:\\windows\\x", 260, "", false, "Refused data path"},
      {1, "\\root", 260, "", false, "Refused data path"},
      {1, nullptr, 260, "", false, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name != nullptr ? c.name : "(null)");
    test::OutputCapture capture;
    char buffer[260];
    // Filled with a visible character, so a missing terminator would show up in the string
    // comparison.
    std::memset(buffer, 'x', sizeof(buffer));
    EXPECT_EQ(engine.ResolvePath(buffer, FileReference{c.id, c.name}, c.size), c.resolved);
    EXPECT_STREQ(buffer, c.path);
    if (c.message != nullptr) {
      EXPECT_NE(capture.Debugger().find(c.message), std::string::npos) << capture.Debugger();
    }
  }
  EXPECT_FALSE(engine.BuildPath(nullptr, nullptr, FileReference{1, "n"}, 260));
  // With size 0 there is no room even for a terminator, so the byte must stay as it was.
  char one[1] = {'x'};
  EXPECT_FALSE(engine.ResolvePath(one, FileReference{1, "n"}, 0));
  EXPECT_EQ(one[0], 'x');
}

// Voice handles ---------------------------------------------------------------------------------

TEST(AudioImplVoiceHandles, The129thHandleFailsAndAFreedSlotIsGivenNext) {
  ImplRecordingEngine engine;
  engine.Start();
  std::vector<VoiceHandle> handles;
  for (uint32_t i = 0; i < 128; ++i) handles.push_back(engine.AllocateVoiceHandle());
  // In the first generation a handle equals its slot, so the handles run from 0 to 127.
  for (uint32_t i = 0; i < 128; ++i) EXPECT_EQ(handles[i], i);
  {
    test::OutputCapture capture;
    EXPECT_EQ(engine.AllocateVoiceHandle(), kNoVoice);
    EXPECT_NE(capture.Debugger().find("これ以上ボイスハンドルを作成できません。"), std::string::npos);
  }
  engine.FreeVoiceHandle(handles[37]);
  engine.FreeVoiceHandle(kNoVoice);
  // 0x1000 | 38 names slot 38 in generation 1, while the slot is held in generation 0. If it were
  // freed all the same, the last allocation below would succeed.
  engine.FreeVoiceHandle(0x1000 | 38);  // another generation frees nothing
  EXPECT_EQ(engine.AllocateVoiceHandle(), 37u);
  EXPECT_EQ(engine.AllocateVoiceHandle(), kNoVoice);
}

TEST(AudioImplVoiceHandles, AHandleOfAnEarlierSetupIsRejectedThoughItsSlotIsTakenAgain) {
  ImplRecordingEngine engine;
  engine.Start();
  AudioVoice before(1, "before");
  AudioVoice after(1, "after");
  const VoiceHandle old = engine.AllocateVoiceHandle();
  engine.BindVoice(old, &before);
  // Drops the bindings and moves on to the next generation. Slot 0 is given out again, now as 1 <<
  // 12 | 0, which is 0x1000.
  engine.ForgetVoiceHandles();
  const VoiceHandle fresh = engine.AllocateVoiceHandle();
  engine.BindVoice(fresh, &after);
  EXPECT_EQ(fresh & 0xFFF, old & 0xFFF);
  EXPECT_EQ(fresh, 0x1000u);

  // Goes through ExecuteCommand, so that dispatch, the check of the block and the lookup of the
  // handle are all exercised, and frees the node itself because no queue owns it.
  const auto setVolume = [&](VoiceHandle voice) {
    AudioCommand* command = NewCommand(kCommandGroupSe, vrx::audio::kCommandSetVoiceVolume);
    const vrx::audio::VoiceVolumeBlock block{voice, -6.0f, 0.0f, 0};
    vrx::audio::SetCommandBlock(command, &block, sizeof(block));
    const int32_t result = engine.ExecuteCommand(*command);
    vrx::audio::FreeCommandNode(command);
    return result;
  };
  test::OutputCapture capture;
  // A stale handle is reported but the command still counts as done; a retry could never make the
  // handle valid again.
  EXPECT_EQ(setVolume(old), kCommandDone);
  EXPECT_NE(capture.Debugger().find(std::string(kInvalidHandle) + "00000000, ptr="), std::string::npos)
      << capture.Debugger();
  EXPECT_EQ(engine.voiceChanges, 0);
  // Cleared so the checks that follow see only what the valid handle and the short block produce.
  capture.Clear();
  EXPECT_EQ(setVolume(fresh), kCommandDone);
  EXPECT_EQ(engine.voiceChanges, 1);
  EXPECT_EQ(capture.Debugger().find(kInvalidHandle), std::string::npos);
  // A block shorter than its record is no block: nothing is read past it.
  AudioCommand* shortBlock = NewCommand(kCommandGroupSe, vrx::audio::kCommandSetVoiceVolume);
  // Two bytes cannot hold the block, so the handler's lambda is not entered: no change is counted
  // and no handle is reported, though the command is done.
  vrx::audio::SetCommandBlock(shortBlock, &fresh, 2);
  EXPECT_EQ(engine.ExecuteCommand(*shortBlock), kCommandDone);
  vrx::audio::FreeCommandNode(shortBlock);
  EXPECT_EQ(engine.voiceChanges, 1);
  EXPECT_EQ(capture.Debugger().find(kInvalidHandle), std::string::npos);

  // Only the low 12 bits of the generation go into a handle, so handles work past 4096 setups.
  for (uint32_t i = 0; i < 5000; ++i) engine.ForgetVoiceHandles();
  const VoiceHandle late = engine.AllocateVoiceHandle();
  EXPECT_EQ(late, (engine.Generation() & 0xFFF) << 12);
  engine.BindVoice(late, &after);
  EXPECT_EQ(setVolume(late), kCommandDone);
  EXPECT_EQ(engine.voiceChanges, 2);
}

TEST(AudioImplVoiceHandles, ListedHandlesFollowTheVoicesBelowTheRoot) {
  ImplRecordingEngine engine;
  engine.Start();
  AudioVoice root(3, "*sys_root*");
  root.system = true;
  AudioVoice bus(1, "bus");
  AudioVoice reverb(1, "reverb");
  AudioVoice master(1, "master");
  master.system = true;
  AudioVoice unlisted(1, "unlisted");
  // The root feeds the bus and the master, and the bus feeds the reverb, which leads back to the
  // bus. The root's third port stays empty, and the unlisted voice has a handle but no route from
  // the root.
  root.ports[0].target = &bus;
  root.ports[1].target = &master;
  bus.ports[0].target = &reverb;
  reverb.ports[0].target = &bus;  // a cycle is walked once
  engine.SetRoot(&root);
  // Handed out in a different order from the walk, so the results below prove that listing follows
  // the routing and not the slots.
  const VoiceHandle masterHandle = engine.AllocateVoiceHandle();
  const VoiceHandle reverbHandle = engine.AllocateVoiceHandle();
  const VoiceHandle busHandle = engine.AllocateVoiceHandle();
  const VoiceHandle unlistedHandle = engine.AllocateVoiceHandle();
  engine.BindVoice(masterHandle, &master);
  engine.BindVoice(reverbHandle, &reverb);
  engine.BindVoice(busHandle, &bus);
  engine.BindVoice(unlistedHandle, &unlisted);

  VoiceHandle out[8] = {};
  // Without system voices the master is left out, though it hangs directly below the root.
  ASSERT_EQ(engine.ListVoiceHandles(out, 8, false), 2u);
  EXPECT_EQ(out[0], busHandle);
  EXPECT_EQ(out[1], reverbHandle);
  ASSERT_EQ(engine.ListVoiceHandles(out, 8, true), 3u);
  // The reverb comes before the master: the walk goes down through the first port to its end
  // before it takes the second.
  EXPECT_EQ(out[2], masterHandle);
  // The count is limited to the entries that fit, and without an output array it is 0.
  EXPECT_EQ(engine.ListVoiceHandles(out, 1, true), 1u);
  EXPECT_EQ(engine.ListVoiceHandles(nullptr, 8, true), 0u);
}

// Commands and dispatch -------------------------------------------------------------------------

TEST(AudioImplCommands, OnlyTheTwoGroupsAreQueuedAndWaitingForAnAbsentKeyReturns) {
  ImplRecordingEngine engine;
  engine.Start();
  AudioCommand* command = NewCommand(2, 1);
  EXPECT_FALSE(engine.EnqueueCommand(2, command));
  EXPECT_FALSE(engine.EnqueueCommand(kCommandGroupSe, nullptr));
  // A refused command stays with the caller, so it is freed here.
  vrx::audio::FreeCommandNode(command);
  // These keys are in no queue and the last group does not exist. Each call must return at once,
  // since no thread is running that could end the wait.
  engine.WaitForCommand(kCommandGroupSe, 12345);
  engine.WaitForCommand(kCommandGroupBgm, 12345);
  engine.WaitForCommand(5, 12345);
}

TEST(AudioImplCommands, FinalizeFreesEveryQueuedCommand) {
  // The sanitizer build's leak check fails the program for any node left behind.
  ImplRecordingEngine engine;
  engine.Start();
  AudioCommand* play = NewPlay("left");
  // The key is read before queuing, because from then on the node belongs to the engine, and
  // Finalize frees it.
  const uint32_t key = play->key;
  ASSERT_TRUE(engine.EnqueueCommand(kCommandGroupSe, play));
  ASSERT_TRUE(engine.EnqueueCommand(kCommandGroupSe, NewSelectorCommand(vrx::audio::kCommandStopSe, "left")));
  ASSERT_TRUE(engine.EnqueueCommand(kCommandGroupBgm, NewCommand(kCommandGroupBgm, vrx::audio::kCommandPlayBgm)));
  // The destructor calls Finalize again at the end of the test, so a second call has to be
  // harmless.
  engine.Finalize();
  engine.WaitForCommand(kCommandGroupSe, key);  // nothing is queued any more
}

TEST(AudioImplDispatch, EveryCodeReachesItsHandlerAndOthersAreDroppedSilently) {
  ImplRecordingEngine engine;
  engine.Start();
  const struct {
    uint32_t group;
    uint32_t code;
    const char* handler;  // null: none runs
  } cases[] = {
      {0, 1, "BeginVoiceSetup"}, {0, 22, "PrepareSe"},   {0, 23, "PlaySe"},     {0, 24, "StopSe"},
      {0, 26, "PauseSe"},        {0, 27, "PauseAllSe"},  {0, 29, "ResumeAllSe"}, {0, 30, "StopAllSe"},
      {0, 32, "SetSeVolume"},    {0, 34, "SetSePitch"},  {0, 41, "SetSoundParams"}, {1, 1, "PlayBgm"},
      {1, 7, "SetBgmVolume"},    {0, 0, nullptr},        {0, 42, nullptr},      {1, 0, nullptr},
      {1, 8, nullptr},           {2, 1, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.group << "/" << c.code);
    test::OutputCapture capture;
    // Built without a block, so the handlers that read one have to cope with null.
    AudioCommand* command = NewCommand(c.group, c.code);
    // The log grows over the whole loop, so each case compares against the length just before its
    // own call.
    const size_t before = engine.Calls().size();
    EXPECT_EQ(engine.ExecuteCommand(*command), kCommandDone);
    vrx::audio::FreeCommandNode(command);
    const std::vector<Call> calls = engine.Calls();
    if (c.handler == nullptr) {
      EXPECT_EQ(calls.size(), before);
      // An unknown code must leave no entry and no debug output, yet it still counts as done so
      // that it would not block a queue.
      EXPECT_EQ(capture.Debugger(), "");
    } else {
      ASSERT_EQ(calls.size(), before + 1);
      EXPECT_EQ(calls.back().handler, c.handler);
    }
  }
}

TEST(AudioImplDispatch, TheCoreCannotPlayOrDriveThePadSpeakerAndSaysSo) {
  // The plain engine, not the recording one: here the core's own handlers answer, and they do so
  // without Initialize having been called.
  AudioImpl engine;
  const struct {
    uint32_t code;
    const char* message;
  } cases[] = {{18, "SetPadSpeaker command is not implemented on this instance."},
               {19, "MutePadSpeaker command is not implemented on this instance."},
               {23, "PlaySe command is not implemented on this instance."}};
  for (const auto& c : cases) {
    test::OutputCapture capture;
    AudioCommand* command = NewCommand(kCommandGroupSe, c.code);
    EXPECT_EQ(engine.ExecuteCommand(*command), kCommandDone);
    vrx::audio::FreeCommandNode(command);
    EXPECT_NE(capture.Debugger().find(c.message), std::string::npos) << c.code;
  }
  // Handlers whose subject is not built yet are done without a word.
  test::OutputCapture capture;
  AudioCommand* command = NewSelectorCommand(vrx::audio::kCommandStopSe, "x");
  EXPECT_EQ(engine.ExecuteCommand(*command), kCommandDone);
  vrx::audio::FreeCommandNode(command);
  EXPECT_EQ(capture.Debugger(), "");
}

TEST(AudioImplDispatch, DecibelsBecomeGainsWithSilenceBelowMinus100) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // The gain is 10 to the power of decibels / 20: -20 gives 0.1 and 6 gives about 1.995. Exactly
  // -100 is still converted, to 0.00001, and anything lower is 0. NaN compares false with every
  // number, so a plain "below -100" test would let it through; it must come out as silence.
  const struct {
    float decibels;
    float gain;
  } cases[] = {{0.0f, 1.0f},         {-20.0f, 0.1f}, {6.0f, 1.9952623f}, {-100.0f, 0.00001f},
               {-100.01f, 0.0f},     {nan, 0.0f},    {-std::numeric_limits<float>::infinity(), 0.0f}};
  for (const auto& c : cases) EXPECT_FLOAT_EQ(vrx::audio::DecibelsToGain(c.decibels), c.gain) << c.decibels;
}

// Matching and promotion ------------------------------------------------------------------------

TEST(AudioImplMatching, TracksMatchEveryGivenCriterionAndOrderByAge) {
  ImplRecordingEngine engine;
  engine.Start();
  AudioVoice bus(1, "bus");
  AudioVoice reverb(1, "reverb");
  AudioVoice elsewhere(1, "elsewhere");
  bus.ports[0].target = &reverb;
  const VoiceHandle reverbHandle = engine.AllocateVoiceHandle();
  engine.BindVoice(reverbHandle, &reverb);
  const VoiceHandle elsewhereHandle = engine.AllocateVoiceHandle();
  engine.BindVoice(elsewhereHandle, &elsewhere);
  // Track 3 is the only one in use during the table below: sound "step", play 77, tag 9, routed to
  // the bus and from there to the reverb.
  PlayOnTrack(&engine.sampler, 3, "step", 77, 2.0);
  engine.sampler.tracks[3].tags[0] = 9;
  engine.sampler.tracks[3].tagCount = 1;
  engine.sampler.ports[3].target = &bus;

  // The given criteria must all hold: "step" with play 78 fails although the name fits. kNoVoice
  // in either number column means that the criterion is not given.
  const struct {
    const char* name;
    uint32_t playId;
    uint32_t tag;  // 0: none
    VoiceHandle voice;
    bool matches;
  } cases[] = {
      {"SE/Step.wav", kNoVoice, 0, kNoVoice, true},  // compared as a sound name
      {"step", 77, 0, kNoVoice, true},
      {"step", 78, 0, kNoVoice, false},
      {nullptr, kNoVoice, 9, kNoVoice, true},
      {nullptr, kNoVoice, 8, kNoVoice, false},
      {nullptr, kNoVoice, 0, reverbHandle, true},  // routed through the bus into the reverb
      {nullptr, kNoVoice, 0, elsewhereHandle, false},
      {nullptr, kNoVoice, 0, 0x7F, false},  // a handle that does not resolve matches nothing
      {nullptr, kNoVoice, 0, kNoVoice, false},  // no criterion matches nothing
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.name ? c.name : "-") << " " << c.playId << " " << c.tag << " " << c.voice);
    SeSelector selector;
    selector.name = c.name;
    selector.playId = c.playId;
    selector.tags[0] = c.tag;
    selector.tagCount = c.tag != 0 ? 1 : 0;
    selector.voice = c.voice;
    SeMatch match;
    // Resolves the selector once into a match, which is then tried against single tracks.
    engine.MakeSelectorMatch(selector, &match);
    EXPECT_EQ(engine.TrackMatches(3, match), c.matches);
    EXPECT_FALSE(engine.TrackMatches(4, match));  // not in use
  }
  SeMatch everything;
  AudioCommand* pauseAll = NewCommand(kCommandGroupSe, vrx::audio::kCommandPauseAllSe);
  // A command on all sounds gives a match that accepts a track without any criterion, unlike an
  // empty selector, which accepts none.
  engine.MakeCommandTarget(*pauseAll, &everything);
  vrx::audio::FreeCommandNode(pauseAll);
  EXPECT_TRUE(engine.TrackMatches(3, everything));

  PlayOnTrack(&engine.sampler, 1, "a", 1, 5.0);
  PlayOnTrack(&engine.sampler, 2, "b", 2, 1.0);
  // The start times are 1.0 for track 2, 2.0 for track 3 and 5.0 for track 1, so the oldest sound
  // comes first. 300 is beyond the 48 tracks and goes to the end instead of being looked up.
  uint32_t tracks[] = {1, 300, 3, 2};
  engine.SortTracksByAge(tracks, 4);
  EXPECT_EQ(std::vector<uint32_t>(tracks, tracks + 4), (std::vector<uint32_t>{2, 3, 1, 300}));
}

TEST(AudioImplPromotion, AWaitingHeadIsPassedOnlyByACommandIndependentOfAllBeforeIt) {
  const uint32_t tag = 4;
  const struct {
    const char* what;
    // A function rather than ready nodes, so the commands are allocated when the case runs and go
    // straight into that case's queue.
    std::function<std::vector<AudioCommand*>()> queue;
    // The mark of the command that moved to the front, or -1 when none could pass and the order
    // stays as it was.
    int32_t mark;
    std::vector<std::string> order;
  } cases[] = {
      {"another play passes",
       [] { return std::vector<AudioCommand*>{NewPlay("a"), NewPlay("b")}; }, 0, {"23:b", "23:a"}},
      {"a stop of the waiting sound does not",
       [] { return std::vector<AudioCommand*>{NewPlay("a"), NewSelectorCommand(24, "A")}; }, -1, {"23:a", "24:A"}},
      {"a play passes a stop of another sound too",
       [] { return std::vector<AudioCommand*>{NewPlay("a"), NewSelectorCommand(24, "a"), NewPlay("b")}; }, 0,
       {"23:b", "23:a", "24:a"}},
      {"exclusive commands of one code keep their order",
       [] {
         // With both flags set, two stops stay in order even though they name different sounds.
         constexpr uint32_t flags = vrx::audio::kCommandFlagSelectorTarget | vrx::audio::kCommandFlagExclusive;
         return std::vector<AudioCommand*>{NewSelectorCommand(24, "a", flags), NewSelectorCommand(24, "b", flags)};
       },
       -1, {"24:a", "24:b"}},
      {"commands on every sound never pass",
       [] { return std::vector<AudioCommand*>{NewPlay("a"), NewCommand(0, vrx::audio::kCommandPauseAllSe)}; }, -1,
       {"23:a", "27"}},
      // Without selector targets the tracks decide, from the first pass on.
      {"a stop of a sound being prepared while it plays does not pass",
       [] { return std::vector<AudioCommand*>{NewPrepare("a"), NewSelectorCommand(24, "a")}; }, -1,
       {"22:a", "24:a"}},
      {"a stop of another playing sound passes",
       [] { return std::vector<AudioCommand*>{NewPrepare("a"), NewSelectorCommand(24, "b")}; }, 0,
       {"24:b", "22:a"}},
      {"music commands never pass",
       [] { return std::vector<AudioCommand*>{NewPlay("a"), NewCommand(1, 1)}; }, -1, {"23:a", "1"}},
      {"tags shared with the waiting play hold a stop back",
       [tag] {
         AudioCommand* stop = NewSelectorCommand(24, nullptr);
         // Written into the command's own block after it was built, which works because the
         // selector stands at its front.
         static_cast<SeSelector*>(stop->block)->tags[0] = tag;
         static_cast<SeSelector*>(stop->block)->tagCount = 1;
         return std::vector<AudioCommand*>{NewPlay("a", &tag, 1), stop};
       },
       -1, {"23:a", "24:"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ImplRecordingEngine engine;
    engine.Start();
    // Both sounds are playing, which decides the cases that begin with a prepare: a stop of "b"
    // touches track 1 only and may pass, while a stop of "a" shares track 0 with the head and may
    // not.
    PlayOnTrack(&engine.sampler, 0, "a", 100, 1.0);
    PlayOnTrack(&engine.sampler, 1, "b", 101, 1.0);
    // Placed directly into the working queue, without EnqueueCommand or a thread, so the call
    // below is the only thing that can change the order.
    for (AudioCommand* command : c.queue()) vrx::audio::AppendCommands(&engine.WorkingSe(), command);
    EXPECT_EQ(engine.PromoteIndependentCommand(0), c.mark);
    EXPECT_EQ(Order(engine.WorkingSe()), c.order);
  }
}

TEST(AudioImplPromotion, TheWaitingHeadLetsACommandPassOnEveryOtherAttempt) {
  ImplRecordingEngine engine;
  engine.Start();
  for (const char* name : {"a", "b", "c"}) vrx::audio::AppendCommands(&engine.WorkingSe(), NewPlay(name));
  EXPECT_EQ(engine.PromoteIndependentCommand(0), 0);  // b passes a, whose mark turns to 1
  EXPECT_EQ(Order(engine.WorkingSe()), (std::vector<std::string>{"23:b", "23:a", "23:c"}));
  vrx::audio::PopCommand(&engine.WorkingSe());
  EXPECT_EQ(engine.PromoteIndependentCommand(1), -1);  // c still has mark 0: a's mark turns back
  EXPECT_EQ(engine.PromoteIndependentCommand(2), 0);
  EXPECT_EQ(Order(engine.WorkingSe()), (std::vector<std::string>{"23:c", "23:a"}));
  vrx::audio::PopCommand(&engine.WorkingSe());
  EXPECT_EQ(engine.PromoteIndependentCommand(3), -1);  // alone
  // One node is left, so both ends must name it; a last pointer left behind by the reordering
  // would break the next append.
  EXPECT_EQ(engine.WorkingSe().last, engine.WorkingSe().first);
}

// Threads ---------------------------------------------------------------------------------------

double g_clockSeconds = 0.0;
// Turns the test's seconds into ticks of the platform counter. The source is a plain function, so
// the time it reports has to be a global.
uint64_t ImplFakeCounter() { return static_cast<uint64_t>(g_clockSeconds * static_cast<double>(plat::GetPerformanceFrequency())); }

// Stops the clock at 40 seconds for the thread tests, so time stamps can be compared exactly. The
// log's waits use the standard library's clock and still time out.
class AudioImplThreads : public testing::Test {
 protected:
  void SetUp() override {
    g_clockSeconds = 40.0;
    plat::SetPerformanceCounterSourceForTests(ImplFakeCounter);
  }
  // Puts the real counter back, since the source is shared by the whole program and later tests
  // would otherwise run on a stopped clock.
  void TearDown() override { plat::SetPerformanceCounterSourceForTests(nullptr); }
};

TEST_F(AudioImplThreads, APlayWaitingForDataIsPassedByAnotherPlayButNotByAStopOfItsSound) {
  ImplRecordingEngine engine;
  engine.Start();
  engine.waitDataAttempts["a"] = 2;
  // All three are queued before the thread starts, so its first pass finds them together and the
  // order is predictable.
  for (AudioCommand* command : {NewPlay("a"), NewSelectorCommand(24, "a"), NewPlay("b")}) {
    ASSERT_TRUE(engine.EnqueueCommand(kCommandGroupSe, command));
  }
  ImplRecordingEngine::Runner runner;
  engine.StartThread(&runner, &ImplRecordingEngine::RunSe);
  // The stop runs last, so once it is logged the other calls are in the log too.
  ASSERT_TRUE(engine.WaitForHandler("StopSe"));
  engine.StopThread(&runner);
  // The first attempt at "a" waits and "b" passes it, being independent of both commands ahead.
  // The second attempt waits again, but the stop of "a" may not pass. The third attempt finishes,
  // and then the stop runs.
  EXPECT_EQ(engine.Handlers(),
            (std::vector<std::string>{"PlaySe a", "PlaySe b", "PlaySe a", "PlaySe a", "StopSe a"}));
  const std::vector<Call> calls = engine.Calls();
  EXPECT_EQ(calls[3].attempts, 3u);
  // Stamped on the injected clock, one second on, so that a stamp is never 0.
  for (const Call& call : calls) EXPECT_EQ(call.firstAttemptTime, 41.0);
}

TEST_F(AudioImplThreads, AnImmediatePauseOfAllSoundsEndsTheBatch) {
  // Without a fade the pass must end before the volume change is run, so the after-pass work comes
  // between the two. With a fade of 0.5 both run in the same pass.
  const struct {
    float fade;
    std::vector<std::string> handlers;
  } cases[] = {{0.0f, {"PauseAllSe", "after-pass", "SetSeVolume"}}, {0.5f, {"PauseAllSe", "SetSeVolume"}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fade);
    vrx::audio::Audio audio;
    auto* engine = new ImplRecordingEngine();
    // The engine is handed to the facade and not deleted here; the test keeps the pointer to drive
    // its thread and read the log.
    audio.SetImpl(engine);
    engine->Start();
    engine->recordAfterPass = true;
    audio.PauseAllSe(c.fade);
    SeSelector selector;
    selector.name = "b";
    audio.SetSeVolume(selector, -3.0f, 0.0f);
    ImplRecordingEngine::Runner runner;
    engine->StartThread(&runner, &ImplRecordingEngine::RunSe);
    ASSERT_TRUE(engine->WaitForHandler("SetSeVolume"));
    engine->StopThread(&runner);
    std::vector<std::string> handlers = engine->Handlers();
    // Cuts off later entries, whose number depends on timing. A log that is too short is padded
    // with empty names and fails the comparison.
    handlers.resize(c.handlers.size());
    EXPECT_EQ(handlers, c.handlers);
  }
}

TEST_F(AudioImplThreads, TheMusicThreadRetriesItsHeadAndDropsUnknownCodes) {
  ImplRecordingEngine engine;
  engine.Start();
  engine.bgmRetries = 2;
  // Codes 1, 8 and 7 in that order. The head keeps its place while it is retried, so the volume
  // change runs after the third attempt, and the unknown code 8 leaves no entry between them.
  for (uint32_t code : {1u, 8u, 7u}) ASSERT_TRUE(engine.EnqueueCommand(kCommandGroupBgm, NewCommand(1, code)));
  ImplRecordingEngine::Runner runner;
  engine.StartThread(&runner, &ImplRecordingEngine::RunBgm);
  ASSERT_TRUE(engine.WaitForHandler("SetBgmVolume"));
  engine.StopThread(&runner);
  EXPECT_EQ(engine.Handlers(), (std::vector<std::string>{"PlayBgm", "PlayBgm", "PlayBgm", "SetBgmVolume"}));
}

TEST_F(AudioImplThreads, CommandThreadsRunWhileFourGameThreadsQueueAndAllThreadsStop) {
  ImplRecordingEngine engine;
  engine.Start();
  ImplRecordingEngine::Runner se;
  ImplRecordingEngine::Runner bgm;
  ImplRecordingEngine::Runner loading;
  ImplRecordingEngine::Runner streaming;
  engine.StartThread(&se, &ImplRecordingEngine::RunSe);
  engine.StartThread(&bgm, &ImplRecordingEngine::RunBgm);
  engine.StartThread(&loading, &ImplRecordingEngine::RunLoading);
  engine.StartThread(&streaming, &ImplRecordingEngine::RunStreaming);
  constexpr uint32_t kPerThread = 40;
  vrx::Thread producers[4];
  for (uint32_t t = 0; t < 4; ++t) {
    vrx::ThreadStartParam param;
    param.body = [&engine, t] {
      for (uint32_t i = 0; i < kPerThread; ++i) {
        // Of 40 rounds, 10 queue a music command and 30 a play. An ASSERT in here leaves this
        // lambda alone, not the test.
        if (i % 4 == 3) {
          ASSERT_TRUE(engine.EnqueueCommand(kCommandGroupBgm, NewCommand(1, vrx::audio::kCommandSetBgmVolume)));
          continue;
        }
        AudioCommand* play = NewPlay(t % 2 == 0 ? "even" : "odd");
        // Read before queuing, because the command thread may run and free the node as soon as it
        // is in the queue.
        const uint32_t key = play->key;
        ASSERT_TRUE(engine.EnqueueCommand(kCommandGroupSe, play));
        // Five plays of each thread, at rounds 0, 8, 16, 24 and 32, are waited for. The play may
        // already be finished by then, in which case the key is absent and the call returns.
        if (i % 8 == 0) engine.WaitForCommand(kCommandGroupSe, key);
      }
    };
    ASSERT_TRUE(producers[t].Start(param));
  }
  for (vrx::Thread& producer : producers) producer.Join();
  // 4 threads with 30 plays each make 120, and the next line expects 4 times 10, or 40, music
  // commands. Nothing queued by the competing threads may be lost.
  ASSERT_TRUE(engine.WaitForHandler("PlaySe", 4 * kPerThread * 3 / 4));
  ASSERT_TRUE(engine.WaitForHandler("SetBgmVolume", 4 * kPerThread / 4));
  ASSERT_TRUE(engine.WaitForHandler("streaming"));
  // Each stop joins its thread before the next one begins, while the others are still running. The
  // loading thread logs nothing of its own, so its join is the check that it obeys its slot.
  for (ImplRecordingEngine::Runner* runner : {&se, &bgm, &loading, &streaming}) engine.StopThread(runner);
}

}  // namespace

}  // namespace audio_impl_test
