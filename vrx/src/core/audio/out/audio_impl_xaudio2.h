// The engine on the mixer library: loads it, creates the engine and the mastering voice, starts the
// five audio threads, owns the system voices, steps the voice graph once per mixing pass on the
// system thread, fades the master volume with the application's activity, measures the mixer's
// load, and starts sounds on the sound-effect sampler.
#pragma once

#include <atomic>
#include <cstdint>

#include "core/audio/engine/audio_impl.h"
#include "core/thread/vrx_thread.h"
#include "platform/xaudio2/xaudio2_types.h"

namespace plat::xaudio2 {
class Engine;
class MasteringVoice;
}  // namespace plat::xaudio2

namespace vrx::audio {

class AudioImpl_XAudio2;

// Answers whether the application may be heard now; the frame driver, which keeps the
// application's activity flags, registers it (null: always audible).
using AudibilityQuery = bool (*)();
void SetAudibilityQuery(AudibilityQuery query);

// What a slot knows of its running thread.
class NativeThreadInfo {
 public:
  virtual ~NativeThreadInfo() = default;
};

class NativeThreadInfoXAudio2 final : public NativeThreadInfo {
 public:
  Thread thread;
  const wchar_t* description = nullptr;
  uint64_t stackSize = 0;
  int32_t priority = 0;
  uint32_t affinityMask = 0;
};

using AudioThreadEntry = void (*)(AudioThreadSlot* slot);

struct AudioThreadParam {
  const char* name = nullptr;
  const wchar_t* description = nullptr;  // may be null
  int32_t type = kAudioThreadFree;
  AudioThreadEntry entry = nullptr;
  uint64_t stackSize = 0;  // 0: 1 MiB
  int32_t priority = 0;    // -2 lowest .. 2 highest, 15 and -15 the extremes
  uint32_t affinityMask = 0;  // 0 keeps the current affinity
};

// Tells the system thread when a mixing pass has ended, and the engine when the device failed.
class VRXXAudio2EngineCallback final : public plat::xaudio2::EngineCallback {
 public:
  explicit VRXXAudio2EngineCallback(AudioImpl_XAudio2* owner) : owner_(owner) {}
  void OnProcessingPassStart() override {}
  void OnProcessingPassEnd() override;
  void OnCriticalError(plat::xaudio2::Result error) override;

 private:
  AudioImpl_XAudio2* owner_;
};

class AudioImpl_XAudio2 : public AudioImpl {
 public:
  static constexpr uint64_t kDefaultStackSize = 0x100000;
  static constexpr float kMasterFadeSeconds = 0.1f;
  static constexpr float kMaxSystemStep = 0.125f;
  static constexpr uint32_t kSystemWaitMilliseconds = 125;

  AudioImpl_XAudio2();
  ~AudioImpl_XAudio2() override;

  // Starts the system thread, waits for the device, then starts the other four threads. False when
  // the device could not be had or a thread not started; the threads started run until Finalize.
  bool Initialize(Audio::InitParam* configuration) override;
  // Stops the threads (loading, streaming, the two command threads, the system thread last, which
  // takes the device down), then finalises the core.
  void Finalize() override;
  bool GetStatistics(AudioStatistics* out) override;

  bool CreateEngine() override;
  void ShutdownEngine() override;
  bool CreateSystemVoices() override;
  void DestroySystemVoices() override;
  bool CreateAudioOut() override;
  void DestroyAudioOut() override;
  void RunSystemThread(AudioThreadSlot* slot) override;
  void BeginDeferred() override;
  void CommitDeferred() override;

  // The mixer's load over the last pass and the peak of the last four windows of 32 passes.
  virtual void UpdateEngineLoad();
  int32_t SetPadSpeaker(AudioCommand& command) override;
  int32_t MutePadSpeaker(AudioCommand& command) override;
  // Starts a sound on a track of the sound-effect sampler once its data is in the cache: WaitData
  // while it loads; Done when it started, and when it cannot (no data, too late, no track).
  int32_t PlaySe(AudioCommand& command) override;
  // Music: asks the line to open the request's file, then sets its track up paused (in one
  // batch) once the line is open; the pause pass lets it play when its data is ready.
  int32_t StartStreamTrack(uint32_t requestKey, bool multitrack, const StreamPlayParam& param,
                           AudioSamplerVoice* bgmSampler) override;
  // Queues each line's oldest filled blocks on its voice, never more than four at a time.
  void SubmitStreamBuffers(AudioSamplerVoice* bgmSampler) override;
  // The mixer's format of a cached sound.
  static plat::xaudio2::WaveFormatExtensible MakeSourceFormat(const AudioFormatInfo& info);

  virtual bool StartThread(const AudioThreadParam& param, AudioThreadSlot* slot);
  // Fades the master level out over 0.1 s while the application is inaudible and in again when it
  // is audible; the mastering voice gets the level squared.
  virtual void UpdateMasterFade(float dt);
  // One step of the system thread between its waits: starts or stops the mixer for the
  // application's audibility, then updates the voices, the master fade, the external ports, the
  // load and the pass timing.
  void RunSystemStep();
  // The registered audibility query's answer; always audible without one.
  virtual bool IsApplicationAudible() const;
  // Sound is heard while (active or allowed in the background) and (not minimized or allowed in
  // the background).
  static bool IsAudible(bool active, bool minimized, bool background) {
    return (active || background) && (!minimized || background);
  }

  // The device failed: the state becomes lost and waits on its passes are released.
  void OnDeviceLost(plat::xaudio2::Result error);

  plat::xaudio2::Engine* GetEngine() const { return engine_; }
  plat::xaudio2::MasteringVoice* GetMasteringVoice() const { return mastering_; }
  const VoiceContext& GetVoiceContext() const { return voiceContext_; }
  float GetMasterLevel() const { return masterLevel_; }
  bool IsMixerRunning() const { return mixerRunning_; }
  AudioThreadSlot& GetThreadSlot(int32_t type) { return threads_[type]; }
  AudioVoice* GetMasterMix() const { return masterMix_; }
  AudioSamplerVoice* GetSeSampler() const { return seSampler_; }
  AudioVoice* GetRootVoice() const { return rootVoice_; }

 protected:
  // True while the mixer plays passes (started and not lost).
  bool DoesMixerPlay() const { return mixerPlays_.load(); }
  // Called as Finalize stops each thread, in the order they stop.
  virtual void OnThreadStopped(int32_t type);

 private:
  void ResetBackEnd();
  void StopThread(AudioThreadSlot* slot);
  static void ThreadEntry(AudioThreadSlot* slot);
  void RunThreadBody(AudioThreadSlot* slot);

  AudioThreadSlot threads_[kAudioThreadSlotCount];
  plat::xaudio2::Engine* engine_ = nullptr;
  VRXXAudio2EngineCallback callback_{this};
  plat::xaudio2::MasteringVoice* mastering_ = nullptr;
  float masterLevel_ = 1.0f;
  uint32_t deviceChannels_ = 2;
  uint32_t deviceRate_ = 48000;
  // The load figures.
  float currentLoad_ = 0.0f;
  float windowPeak_ = 0.0f;
  uint32_t windowPasses_ = 0;
  float peakRing_[4] = {};
  uint32_t peakRingIndex_ = 0;
  // The system thread's own.
  bool mixerRunning_ = true;
  // Whether the mixer plays passes: not while stopped or after the device was lost.
  std::atomic<bool> mixerPlays_{false};
  double previousStepTime_ = 0.0;
};

}  // namespace vrx::audio
