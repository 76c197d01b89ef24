// The mixer stand-in's engine: makes voices, runs a mixing pass every quantum (rate / 100 frames,
// 10 ms) while started, applies deferred calls at CommitChanges between passes, and calls its
// engine and voice callbacks on the mixer thread with no lock of its own held. Passes run on a
// mixer thread paced by the platform clock, or, when the environment asks for manual passes,
// only inside StepPasses on the caller's thread, each advancing a virtual clock by one quantum.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "platform/plat_sync.h"
#include "platform/plat_thread.h"
#include "platform/xaudio2/xaudio2_types.h"
#include "platform/xaudio2/xaudio2_voice.h"

namespace plat::xaudio2 {

class Engine {
 public:
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  uint32_t AddRef();
  // The last reference stops the mixer thread and destroys every voice left. Never from a
  // callback.
  uint32_t Release();

  Result RegisterForCallbacks(EngineCallback* callback);
  // Waits for a pass in progress on another thread, so that the callback is not called after.
  void UnregisterForCallbacks(EngineCallback* callback);

  // Needs the mastering voice. Accepts integer PCM (8, 16, 24, 32 bits), 32-bit float and the
  // extensible header with either sub-format; refuses every other format.
  Result CreateSourceVoice(SourceVoice** voice, const WaveFormat* format, uint32_t flags, float maxFrequencyRatio,
                           VoiceCallback* callback, const VoiceSends* sends, const EffectChain* effects);
  Result CreateSubmixVoice(SubmixVoice** voice, uint32_t channels, uint32_t sampleRate, uint32_t flags,
                           uint32_t processingStage, const VoiceSends* sends, const EffectChain* effects);
  // One at a time. Whatever is asked, the voice takes the device's channels and rate
  // (GetVoiceDetails tells them); only the default device (null or empty id) exists.
  Result CreateMasteringVoice(MasteringVoice** voice, uint32_t channels, uint32_t sampleRate, uint32_t flags,
                              const char* deviceId, const EffectChain* effects, uint32_t category);

  // An engine runs from its creation. While stopped there are no passes, so no consumption and
  // no callbacks; StopEngine waits for a pass in progress on another thread.
  Result StartEngine();
  void StopEngine();
  // Applies the deferred calls of the set (kCommitAll: of every set), in the order they were
  // made, all between the same two passes.
  Result CommitChanges(uint32_t operationSet);
  // Time in performance-counter ticks since the last query: spent mixing, and in all.
  void GetPerformanceData(PerformanceData* data);

  // Stand-in only.
  // Runs that many passes on the calling thread, which is the mixer thread for their length;
  // nothing for an engine of real-time passes.
  void StepPasses(uint32_t passes);
  // The callbacks hear OnCriticalError at the next pass slot and the engine stops for good.
  void RaiseCriticalError(Result error);
  bool IsManual() const { return manual_; }
  // Passes run so far, and the virtual clock in device frames (passes x quantum).
  uint64_t GetPassCount();
  // Voices alive on the engine, the mastering voice included.
  uint32_t GetVoiceCount();
  uint64_t GetClockFrames();
  uint32_t GetQuantumFrames();
  // Stand-in only, for a callback of a pass: whether the mixer runs another pass at once after
  // this one, in the same wake-up. Always false for manual passes.
  bool IsAnotherPassFollowing() const { return passFollows_.load(std::memory_order_relaxed); }
  // Passes the real-time mixer runs per wake-up, as the last pass found the queues.
  uint32_t GetPassesPerWake() const { return passesPerWake_.load(std::memory_order_relaxed); }
  // The system id of the real-time mixer thread; 0 in manual mode.
  uint32_t GetMixerThreadId() const { return mixerThreadId_.load(std::memory_order_acquire); }

 private:
  friend class Voice;
  friend class SourceVoice;
  friend Result CreateEngine(Engine** engine, uint32_t flags, uint32_t processor);

  enum class NoticeKind {
    PassStart,
    PassEnd,
    CriticalError,
    VoicePassStart,
    VoicePassEnd,
    BufferStart,
    BufferEnd,
    LoopEnd,
    StreamEnd,
  };
  struct Notice {
    NoticeKind kind = NoticeKind::PassEnd;
    EngineCallback* engineCallback = nullptr;
    VoiceCallback* voiceCallback = nullptr;
    uint64_t voice = 0;
    void* context = nullptr;
    uint32_t value = 0;
    bool cancelled = false;
  };
  struct Deferred {
    Voice* voice = nullptr;
    uint32_t operationSet = 0;
    std::function<void()> apply;
  };

  explicit Engine(bool manual);
  ~Engine();

  // Engine-locked helpers for the voices.
  // A call for now runs at once, with nothing allocated; a deferred one is kept for its commit.
  template <typename Apply>
  Result ApplyOrDefer(Voice* voice, uint32_t operationSet, Apply&& apply) {
    if (operationSet == kCommitNow) {
      apply();
    } else {
      deferred_.push_back(Deferred{voice, operationSet, std::function<void()>(std::forward<Apply>(apply))});
    }
    return kOk;
  }
  bool IsLiveVoice(const Voice* voice) const;
  Result BuildSends(const Voice* from, const VoiceSends* sends, std::vector<Voice::Send>* out) const;
  Result BuildChain(const Voice* voice, const EffectChain* chain, std::vector<Voice::Effect>* out) const;
  Result LockEffect(const Voice* voice, Xapo* effect) const;
  void RelockChain(const Voice* voice) const;
  static void ReleaseChain(std::vector<Voice::Effect>* effects);
  uint32_t ProcessingRate(const Voice* voice) const;
  // Gives a new voice its sends and chain and puts it in the graph; deletes it when either is
  // refused. A null voice is an allocation that failed.
  Result AttachVoice(Voice* voice, const VoiceSends* sends, const EffectChain* effects);
  void AddVoice(Voice* voice);
  // Takes the voice out of the graph; false (nothing done) while it may not go.
  bool RemoveVoice(Voice* voice, bool force);
  void UpdateRunnable();
  void WaitForPassElsewhere();
  // How many passes the real-time mixer runs per wake-up: as many as the queues of the playing
  // voices last without a new buffer, between kMinPassesPerWake and kMaxPassesPerWake.
  uint32_t PassesPerWake() const;

  // Passes.
  void MixerLoop();
  // `thread` is the caller's system id, asked once by the loop rather than at every pass.
  void RunPass(uint32_t thread);
  void DeliverNotices();
  void Notify(NoticeKind kind, VoiceCallback* callback, uint64_t voice, void* context = nullptr,
              uint32_t value = 0);
  void NotifyEngine(NoticeKind kind, uint32_t value = 0);
  void Mix();
  void SortVoices();
  void RenderSource(SourceVoice* voice);
  void AdvanceSource(SourceVoice* voice, uint64_t frames);
  void ApplyFilter(Voice* voice);
  void ApplyEffects(Voice* voice);
  void SendOut(Voice* voice);

  const bool manual_;
  std::atomic<uint32_t> references_{1};

  // The engine lock: voices, callbacks, deferred calls and the graph. Recursive, because an
  // effect may read another voice's effect during a pass.
  plat::RecursiveMutex mutex_;
  std::vector<Voice*> voices_;     // creation order
  std::vector<Voice*> order_;      // processing order: sources, submixes by stage, mastering
  bool orderDirty_ = false;
  MasteringVoice* mastering_ = nullptr;
  uint32_t quantum_ = 0;
  std::vector<EngineCallback*> callbacks_;
  std::vector<Deferred> deferred_;
  std::vector<Notice> notices_;
  bool running_ = true;
  bool invalidated_ = false;
  Result criticalPending_ = kOk;
  uint64_t passes_ = 0;
  uint64_t passesSinceQuery_ = 0;
  uint64_t audioTicksSinceQuery_ = 0;
  uint32_t minTicksPerPass_ = 0;
  uint32_t maxTicksPerPass_ = 0;

  // The pass in progress and the mixer thread's control, under their own lock, never held
  // while the engine lock is taken.
  plat::Mutex controlMutex_;
  plat::ConditionVariable controlChanged_;
  uint64_t passSerial_ = 0;
  uint64_t activePass_ = 0;  // 0: none
  uint32_t passThread_ = 0;
  bool runnable_ = false;
  bool shutdown_ = false;
  uint64_t quantumTicks_ = 0;
  // Set whenever the control state changes; the real-time mixer sleeps on it between wake-ups.
  plat::Event mixerWake_{false, false};
  // A wake-up costs the system more than a pass over a few voices, so the real-time mixer wakes
  // once for several passes and runs them back to back. A voice fed just in time (a few short
  // buffers queued) keeps it to the fewest, so that its producer, which refills as buffers end,
  // never finds the queue run dry in the middle of a wake-up.
  static constexpr uint32_t kMinPassesPerWake = 2;
  static constexpr uint32_t kMaxPassesPerWake = 4;
  std::atomic<uint32_t> passesPerWake_{kMinPassesPerWake};
  std::atomic<bool> passFollows_{false};
  plat::Thread mixer_;
  std::atomic<uint32_t> mixerThreadId_{0};
};

// What the library's creation entry points call: a new engine with one reference, started,
// clocked as the environment says.
Result CreateEngine(Engine** engine, uint32_t flags, uint32_t processor);

}  // namespace plat::xaudio2
