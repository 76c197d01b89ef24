/*
 * Owns the voices and runs the passes that mix them, a hundredth of a second of device frames at a
 * time. Passes come from a mixer thread that keeps an absolute schedule, or from StepPasses on a
 * manual engine. RunPass queues notices under mutex_, delivers them with no lock held, mixes, then
 * delivers what the mix queued. mutex_ guards voices, notices and deferred calls; controlMutex_
 * guards the little the mixer thread sleeps on and is taken inside mutex_, so the opposite order
 * would risk a deadlock. A mastering voice has to come first, because it sets the quantum and
 * device rate the other voices are built on.
 */
#include "platform/xaudio2/xaudio2_engine.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#include "platform/plat_clock.h"
#include "platform/xaudio2/xaudio2_environment.h"

namespace plat::xaudio2 {

namespace {

// A real-time mixer that falls this many quanta behind (a stalled machine) starts its schedule
// again from now rather than running the missed passes back to back.
constexpr uint64_t kMaxQuantaBehind = 10;

void RecordEngineCall(const char* call, uint32_t operationSet, Result result) {
  Environment& environment = Environment::Get();
  if (environment.IsRecording()) environment.RecordCall(0, call, operationSet, {}, result);
}

// Integer PCM of 8, 16, 24 or 32 bits, or 32-bit float, plain or in the extensible header.
bool ReadSourceFormat(const WaveFormat& format, WaveFormatExtensible* out, bool* isFloat) {
  *out = WaveFormatExtensible{};
  out->format = format;
  uint16_t tag = format.formatTag;
  if (tag == kFormatExtensible) {
    // The extensible header adds 22 bytes to the plain one. Without them the cast below would read
    // past the end of the caller's structure.
    if (format.extraBytes < 22) return false;
    const auto& extensible = reinterpret_cast<const WaveFormatExtensible&>(format);
    *out = extensible;
    if (extensible.subFormat == kSubFormatPcm) {
      tag = kFormatPcm;
    } else if (extensible.subFormat == kSubFormatFloat) {
      tag = kFormatFloat;
    } else {
      return false;
    }
  }
  const uint16_t bits = format.bitsPerSample;
  if (tag == kFormatPcm) {
    if (bits != 8 && bits != 16 && bits != 24 && bits != 32) return false;
    *isFloat = false;
  } else if (tag == kFormatFloat) {
    if (bits != 32) return false;
    *isFloat = true;
  } else {
    return false;
  }
  if (format.channels == 0 || format.channels > kMaxChannels) return false;
  if (format.samplesPerSecond < kMinSampleRate || format.samplesPerSecond > kMaxSampleRate) return false;
  // One frame across the channels: 24-bit stereo needs 2 * 3 = 6 bytes.
  return format.blockAlign == format.channels * (bits / 8);
}

// The record of one voice creation, logged with its result as the creation returns.
struct CreationRecord {
  VoiceRecord record;

  // Returns the result it was given, so a creation can log and leave in one expression on success
  // and failure alike.
  Result Finish(Result result) {
    record.result = result;
    Environment& environment = Environment::Get();
    if (environment.IsRecording()) environment.RecordVoice(record);
    return result;
  }
};

}  // namespace

Result CreateEngine(Engine** engine, uint32_t, uint32_t) {
  if (engine == nullptr) return kErrorInvalidArg;
  *engine = nullptr;
  Environment& environment = Environment::Get();
  const Result injected = environment.InjectedFailure(Fault::CreateEngine);
  if (Failed(injected)) {
    RecordEngineCall("CreateEngine", 0, injected);
    return injected;
  }
  Engine* created = new (std::nothrow) Engine(environment.IsManualPasses());
  if (created == nullptr) return kErrorOutOfMemory;
  if (!created->manual_) {
    const bool started = created->mixer_.Start([created] { created->MixerLoop(); }, "XAudio2 mixer", 0,
                                               kThreadPriorityAboveNormal);
    if (!started) {
      created->Release();
      return kErrorFail;
    }
  }
  environment.RegisterEngine(created);
  RecordEngineCall("CreateEngine", 0, kOk);
  *engine = created;
  return kOk;
}

Engine::Engine(bool manual) : manual_(manual) {}

Engine::~Engine() = default;

uint32_t Engine::AddRef() { return references_.fetch_add(1, std::memory_order_relaxed) + 1; }

// The call that drops the last reference tears the engine down: it unregisters the engine, stops
// the mixer thread, then removes the voices. The thread has to be joined before that, since a
// running pass reads them.
uint32_t Engine::Release() {
  const uint32_t left = references_.fetch_sub(1, std::memory_order_acq_rel) - 1;
  if (left != 0) return left;
  Environment::Get().UnregisterEngine(this);
  controlMutex_.Lock();
  shutdown_ = true;
  controlChanged_.NotifyAll();
  controlMutex_.Unlock();
  // The mixer loop sleeps on this event, not on the condition, so the notify alone would not wake
  // it.
  mixerWake_.Set();
  mixer_.Join();
  // In processing order: sources first, the mastering voice last.
  std::vector<Voice*> doomed;
  {
    plat::ScopedLock<plat::RecursiveMutex> lock(mutex_);
    SortVoices();
    doomed = order_;
    for (Voice* voice : doomed) RemoveVoice(voice, true);
  }
  for (Voice* voice : doomed) delete voice;
  delete this;
  return 0;
}

Result Engine::RegisterForCallbacks(EngineCallback* callback) {
  if (callback == nullptr) return kErrorInvalidArg;
  plat::ScopedLock<plat::RecursiveMutex> lock(mutex_);
  if (std::find(callbacks_.begin(), callbacks_.end(), callback) == callbacks_.end()) callbacks_.push_back(callback);
  RecordEngineCall("RegisterForCallbacks", 0, kOk);
  return kOk;
}

// Cancels the notices still waiting and then waits out a pass on another thread, so that no call
// into the callback is in progress there on return. The wait comes after mutex_ is released,
// because the pass needs that mutex to finish.
void Engine::UnregisterForCallbacks(EngineCallback* callback) {
  {
    plat::ScopedLock<plat::RecursiveMutex> lock(mutex_);
    callbacks_.erase(std::remove(callbacks_.begin(), callbacks_.end(), callback), callbacks_.end());
    for (Notice& notice : notices_) {
      if (notice.engineCallback == callback) notice.cancelled = true;
    }
  }
  WaitForPassElsewhere();
}

Result Engine::CreateSourceVoice(SourceVoice** voice, const WaveFormat* format, uint32_t flags,
                                 float maxFrequencyRatio, VoiceCallback* callback, const VoiceSends* sends,
                                 const EffectChain* effects) {
  if (voice == nullptr || format == nullptr) return kErrorInvalidArg;
  *voice = nullptr;
  CreationRecord creation{VoiceRecord{0, VoiceKind::Source, format->channels, format->samplesPerSecond, flags, 0,
                                      *format, kOk}};
  const auto finish = [&creation](Result result) { return creation.Finish(result); };
  Environment& environment = Environment::Get();
  Result result = environment.InjectedFailure(Fault::CreateSourceVoice);
  if (Failed(result)) return finish(result);
  WaveFormatExtensible parsed;
  bool isFloat = false;
  if (!ReadSourceFormat(*format, &parsed, &isFloat)) return finish(kErrorInvalidArg);
  // A NaN ratio fails this form of the test and is refused.
  if (!(maxFrequencyRatio >= kMinFrequencyRatio && maxFrequencyRatio <= kMaxFrequencyRatio)) {
    return finish(kErrorInvalidArg);
  }
  plat::ScopedLock<plat::RecursiveMutex> lock(mutex_);
  // The mastering voice supplies the quantum and the device rate that the sends and the effect
  // chain are set up with.
  if (mastering_ == nullptr) return finish(kErrorInvalidCall);
  auto* created = new (std::nothrow) SourceVoice(this, parsed, isFloat, flags, maxFrequencyRatio, callback);
  // Takes over the new voice, null included: it reports a failed allocation itself and deletes the
  // voice when the sends or the chain are refused.
  result = AttachVoice(created, sends, effects);
  if (Failed(result)) return finish(result);
  creation.record.voice = created->serial_;
  *voice = created;
  return finish(kOk);
}

Result Engine::CreateSubmixVoice(SubmixVoice** voice, uint32_t channels, uint32_t sampleRate, uint32_t flags,
                                 uint32_t processingStage, const VoiceSends* sends, const EffectChain* effects) {
  if (voice == nullptr) return kErrorInvalidArg;
  *voice = nullptr;
  CreationRecord creation{VoiceRecord{0, VoiceKind::Submix, channels, sampleRate, flags, processingStage, {}, kOk}};
  const auto finish = [&creation](Result result) { return creation.Finish(result); };
  if (channels == 0 || channels > kMaxChannels || sampleRate < kMinSampleRate || sampleRate > kMaxSampleRate) {
    return finish(kErrorInvalidArg);
  }
  plat::ScopedLock<plat::RecursiveMutex> lock(mutex_);
  if (mastering_ == nullptr) return finish(kErrorInvalidCall);
  auto* created = new (std::nothrow) SubmixVoice(this, channels, sampleRate, flags, processingStage);
  const Result result = AttachVoice(created, sends, effects);
  if (Failed(result)) return finish(result);
  creation.record.voice = created->serial_;
  *voice = created;
  return finish(kOk);
}

// The requested channels and rate are checked, but the voice takes the device's. Asking for 2
// channels at 44100 on a device of 6 at 48000 gives 6 at 48000, and the creation record is
// corrected to match. Zero is accepted for either.
Result Engine::CreateMasteringVoice(MasteringVoice** voice, uint32_t channels, uint32_t sampleRate, uint32_t flags,
                                    const char* deviceId, const EffectChain* effects, uint32_t) {
  if (voice == nullptr) return kErrorInvalidArg;
  *voice = nullptr;
  Environment& environment = Environment::Get();
  CreationRecord creation{VoiceRecord{0, VoiceKind::Mastering, channels, sampleRate, flags, 0, {}, kOk}};
  const auto finish = [&creation](Result result) { return creation.Finish(result); };
  Result result = environment.InjectedFailure(Fault::CreateMasteringVoice);
  if (Failed(result)) return finish(result);
  if (channels > kMaxChannels || (sampleRate != 0 && (sampleRate < kMinSampleRate || sampleRate > kMaxSampleRate))) {
    return finish(kErrorInvalidArg);
  }
  if (deviceId != nullptr && deviceId[0] != '\0') return finish(kErrorNotFound);
  const uint32_t deviceChannels = environment.GetDeviceChannels();
  const uint32_t deviceRate = environment.GetDeviceSampleRate();
  if (deviceChannels == 0 || deviceChannels > kMaxChannels || deviceRate < kMinSampleRate ||
      deviceRate > kMaxSampleRate) {
    return finish(kErrorNotFound);
  }
  plat::ScopedLock<plat::RecursiveMutex> lock(mutex_);
  if (mastering_ != nullptr) return finish(kErrorInvalidCall);
  auto* created = new (std::nothrow) MasteringVoice(this, deviceChannels, deviceRate, flags);
  if (created == nullptr) return finish(kErrorOutOfMemory);
  // The quantum decides every voice's buffer, so it is known before the chain is locked.
  quantum_ = deviceRate / 100;
  // 48000 Hz gives 480 frames, so a stereo mix holds 960 floats.
  created->mix_.assign(static_cast<size_t>(quantum_) * deviceChannels, 0.0f);
  std::vector<Voice::Effect> builtEffects;
  result = BuildChain(created, effects, &builtEffects);
  if (Failed(result)) {
    // The voice is not in voices_ yet and BuildChain has released what it locked, so a plain
    // delete is enough.
    delete created;
    return finish(result);
  }
  created->effects_ = std::move(builtEffects);
  mastering_ = created;
  AddVoice(created);
  creation.record.voice = created->serial_;
  creation.record.channels = deviceChannels;
  creation.record.sampleRate = deviceRate;
  *voice = created;
  controlMutex_.Lock();
  // With a 10 MHz counter, 10,000,000 * 480 / 48000 is 100,000 ticks, or 10 ms. The mixer loop
  // reads it under the same mutex and schedules no pass while it is 0.
  quantumTicks_ = plat::GetPerformanceFrequency() * quantum_ / deviceRate;
  controlMutex_.Unlock();
  UpdateRunnable();
  return finish(kOk);
}

// Refused once a critical error has gone through RunPass, which sets invalidated_.
Result Engine::StartEngine() {
  plat::ScopedLock<plat::RecursiveMutex> lock(mutex_);
  const Result result = invalidated_ ? kErrorDeviceInvalidated : kOk;
  if (Succeeded(result)) running_ = true;
  UpdateRunnable();
  RecordEngineCall("StartEngine", 0, result);
  return result;
}

void Engine::StopEngine() {
  {
    plat::ScopedLock<plat::RecursiveMutex> lock(mutex_);
    running_ = false;
    UpdateRunnable();
    RecordEngineCall("StopEngine", 0, kOk);
  }
  WaitForPassElsewhere();
}

Result Engine::CommitChanges(uint32_t operationSet) {
  plat::ScopedLock<plat::RecursiveMutex> lock(mutex_);
  uint32_t applied = 0;
  // The due calls leave the list before they run, so that one that ends a voice (which drops
  // that voice's deferred calls) does not pull the list from under the loop.
  std::vector<Deferred> kept;
  std::vector<Deferred> due;
  for (Deferred& deferred : deferred_) {
    if (operationSet == kCommitAll || deferred.operationSet == operationSet) {
      due.push_back(std::move(deferred));
    } else {
      kept.push_back(std::move(deferred));
    }
  }
  // Anything deferred while the due calls run goes into this new list and waits for a later
  // commit.
  deferred_ = std::move(kept);
  for (Deferred& deferred : due) {
    // The calls run in list order with mutex_ held throughout, so no mix sees half a commit.
    deferred.apply();
    ++applied;
  }
  Environment& environment = Environment::Get();
  if (environment.IsRecording()) environment.RecordCommit(CommitRecord{operationSet, applied});
  return kOk;
}

void Engine::GetPerformanceData(PerformanceData* data) {
  if (data == nullptr) return;
  plat::ScopedLock<plat::RecursiveMutex> lock(mutex_);
  *data = PerformanceData{};
  controlMutex_.Lock();
  const uint64_t quantumTicks = quantumTicks_;
  controlMutex_.Unlock();
  data->totalCyclesSinceLastQuery = passesSinceQuery_ * quantumTicks;
  data->audioCyclesSinceLastQuery = audioTicksSinceQuery_;
  data->minimumCyclesPerQuantum = minTicksPerPass_;
  data->maximumCyclesPerQuantum = maxTicksPerPass_;
  data->currentLatencyInSamples = quantum_;
  for (const Voice* voice : voices_) {
    if (voice->kind_ == VoiceKind::Source) {
      ++data->totalSourceVoiceCount;
      if (static_cast<const SourceVoice*>(voice)->started_) ++data->activeSourceVoiceCount;
    } else if (voice->kind_ == VoiceKind::Submix) {
      ++data->activeSubmixVoiceCount;
    }
  }
  // The figures cover the time since the last query. A minimum of 0 does not stick, as RunPass
  // overwrites it at the first pass counted after this.
  passesSinceQuery_ = 0;
  audioTicksSinceQuery_ = 0;
  minTicksPerPass_ = 0;
  maxTicksPerPass_ = 0;
}

// Does nothing on an engine with a mixer thread, which runs its own passes. The caller's thread id
// goes with each pass so that a callback that stops the engine does not wait for the pass it is
// in.
void Engine::StepPasses(uint32_t passes) {
  if (!manual_) return;
  const uint32_t self = plat::GetCurrentThreadId();
  for (uint32_t pass = 0; pass < passes; ++pass) RunPass(self);
}

void Engine::RaiseCriticalError(Result error) {
  {
    plat::ScopedLock<plat::RecursiveMutex> lock(mutex_);
    // Left for the next pass to deliver. A value that is not a failure is replaced by one, since
    // RunPass and UpdateRunnable recognise a pending error by its being a failure.
    criticalPending_ = Failed(error) ? error : kErrorDeviceInvalidated;
  }
  UpdateRunnable();
}

uint64_t Engine::GetPassCount() {
  plat::ScopedLock<plat::RecursiveMutex> lock(mutex_);
  return passes_;
}

uint32_t Engine::GetVoiceCount() {
  plat::ScopedLock<plat::RecursiveMutex> lock(mutex_);
  return static_cast<uint32_t>(voices_.size());
}

uint64_t Engine::GetClockFrames() {
  plat::ScopedLock<plat::RecursiveMutex> lock(mutex_);
  return passes_ * quantum_;
}

uint32_t Engine::GetQuantumFrames() {
  plat::ScopedLock<plat::RecursiveMutex> lock(mutex_);
  return quantum_;
}

// Compares pointers without reading through them, so it can be asked about a voice that is already
// gone.
bool Engine::IsLiveVoice(const Voice* voice) const {
  return std::find(voices_.begin(), voices_.end(), voice) != voices_.end();
}

uint32_t Engine::ProcessingRate(const Voice* voice) const {
  // Source voices are converted to the device's rate before their filter and effects.
  return voice->kind_ == VoiceKind::Source && mastering_ != nullptr ? mastering_->sampleRate_ : voice->sampleRate_;
}

// Writes the list once the whole of it has passed, so *out is empty after a failure. A null list
// means one send to the mastering voice, while a list of zero sends leaves the voice sending
// nowhere.
Result Engine::BuildSends(const Voice* from, const VoiceSends* sends, std::vector<Voice::Send>* out) const {
  out->clear();
  if (from->kind_ == VoiceKind::Mastering) return sends == nullptr ? kOk : kErrorInvalidCall;
  std::vector<Voice::Send> built;
  const auto add = [&](Voice* destination, uint32_t flags) {
    if (destination == nullptr || destination == from || !IsLiveVoice(destination) ||
        destination->kind_ == VoiceKind::Source) {
      return kErrorInvalidArg;
    }
    for (const Voice::Send& send : built) {
      if (send.destination == destination) return kErrorInvalidArg;
    }
    if (from->kind_ == VoiceKind::Submix) {
      // Stages have to rise along a path of submixes, which rules out a loop and lets a submix be
      // mixed before the one it feeds.
      if (destination->kind_ == VoiceKind::Submix && destination->stage_ <= from->stage_) return kErrorInvalidCall;
      if (destination->sampleRate_ != from->sampleRate_) return kErrorInvalidCall;
    }
    Voice::Send send;
    send.destination = destination;
    send.flags = flags;
    const uint32_t in = from->channels_;
    const uint32_t outChannels = destination->channels_;
    // The matrix holds one row of input levels per output channel. Stereo into six channels sets
    // entries 0 and 3 (2 * 1 + 1) to 1 and leaves the other four outputs silent; stereo into mono
    // gives both inputs 0.5.
    send.matrix.assign(static_cast<size_t>(in) * outChannels, 0.0f);
    // Same layouts map channel to channel; mono spreads to every channel; several channels
    // into mono share it.
    for (uint32_t d = 0; d < outChannels; ++d) {
      for (uint32_t s = 0; s < in; ++s) {
        float level = 0.0f;
        if (in == 1) {
          level = 1.0f;
        } else if (outChannels == 1) {
          level = 1.0f / static_cast<float>(in);
        } else if (s == d) {
          level = 1.0f;
        }
        send.matrix[static_cast<size_t>(in) * d + s] = level;
      }
    }
    built.push_back(std::move(send));
    return kOk;
  };
  if (sends == nullptr) {
    if (mastering_ == nullptr) return kErrorInvalidCall;
    const Result result = add(mastering_, 0);
    if (Failed(result)) return result;
  } else {
    if (sends->sendCount != 0 && sends->sends == nullptr) return kErrorInvalidArg;
    for (uint32_t i = 0; i < sends->sendCount; ++i) {
      const Result result = add(sends->sends[i].outputVoice, sends->sends[i].flags);
      if (Failed(result)) return result;
    }
  }
  *out = std::move(built);
  return kOk;
}

// Input and output get the same format: 32-bit float at the voice's channel count, with the
// quantum as the frame count. Stereo gives a block of 8 bytes.
Result Engine::LockEffect(const Voice* voice, Xapo* effect) const {
  WaveFormat format;
  format.formatTag = kFormatFloat;
  format.channels = static_cast<uint16_t>(voice->channels_);
  format.samplesPerSecond = ProcessingRate(voice);
  format.bitsPerSample = 32;
  format.blockAlign = static_cast<uint16_t>(voice->channels_ * 4);
  format.averageBytesPerSecond = format.samplesPerSecond * format.blockAlign;
  const LockParameters lock{&format, quantum_};
  return effect->LockForProcess(1, &lock, 1, &lock);
}

Result Engine::BuildChain(const Voice* voice, const EffectChain* chain, std::vector<Voice::Effect>* out) const {
  out->clear();
  if (chain == nullptr || chain->effectCount == 0) return kOk;
  if (chain->effects == nullptr || chain->effectCount > kMaxChannels) return kErrorInvalidArg;
  std::vector<Voice::Effect> built;
  Result result = kOk;
  for (uint32_t i = 0; i < chain->effectCount; ++i) {
    const EffectDescriptor& descriptor = chain->effects[i];
    if (descriptor.effect == nullptr || descriptor.outputChannels != voice->channels_) {
      result = kErrorInvalidArg;
      break;
    }
    result = LockEffect(voice, descriptor.effect);
    if (Failed(result)) break;
    Voice::Effect effect;
    effect.xapo = descriptor.effect;
    // The reference is taken after the lock succeeds, so an effect that refuses the lock needs no
    // undoing.
    effect.xapo->AddRef();
    effect.enabled = descriptor.initialState;
    void* parameters = nullptr;
    if (Succeeded(effect.xapo->QueryInterface(XapoInterface::Parameters, &parameters))) {
      effect.parameters = static_cast<XapoParameters*>(parameters);
      // The chain's reference on the object covers this view.
      effect.parameters->Release();
    }
    built.push_back(effect);
  }
  if (Failed(result)) {
    // If the third effect fails, the first two are unlocked and released here, and *out stays
    // empty.
    ReleaseChain(&built);
    return result;
  }
  *out = std::move(built);
  return kOk;
}

void Engine::RelockChain(const Voice* voice) const {
  // These effects were locked at these very settings a moment ago.
  for (const Voice::Effect& effect : voice->effects_) LockEffect(voice, effect.xapo);
}

void Engine::ReleaseChain(std::vector<Voice::Effect>* effects) {
  for (Voice::Effect& effect : *effects) {
    // Unlocked first, since the release may drop the last reference. The parameters view holds
    // none of its own, so it needs no release.
    effect.xapo->UnlockForProcess();
    effect.xapo->Release();
  }
  effects->clear();
}

// Owns the voice from here on: it is deleted on failure and joins voices_ on success. Sends and
// effects are built aside first, so a half-built voice does not reach a pass.
Result Engine::AttachVoice(Voice* voice, const VoiceSends* sends, const EffectChain* effects) {
  if (voice == nullptr) return kErrorOutOfMemory;
  std::vector<Voice::Send> builtSends;
  std::vector<Voice::Effect> builtEffects;
  Result result = BuildSends(voice, sends, &builtSends);
  if (Succeeded(result)) result = BuildChain(voice, effects, &builtEffects);
  if (Failed(result)) {
    delete voice;
    return result;
  }
  voice->sends_ = std::move(builtSends);
  voice->effects_ = std::move(builtEffects);
  AddVoice(voice);
  return kOk;
}

void Engine::AddVoice(Voice* voice) {
  voice->mix_.assign(static_cast<size_t>(quantum_) * voice->channels_, 0.0f);
  voices_.push_back(voice);
  order_.reserve(voices_.size());
  orderDirty_ = true;
}

// Takes the voice out of the engine but does not delete it; that is left to the caller. Unless
// forced, it refuses a mastering voice while another voice exists, and refuses one that another
// voice still sends to.
bool Engine::RemoveVoice(Voice* voice, bool force) {
  if (!IsLiveVoice(voice)) return false;
  if (!force) {
    for (const Voice* other : voices_) {
      if (other == voice) continue;
      if (voice->kind_ == VoiceKind::Mastering) return false;
      for (const Voice::Send& send : other->sends_) {
        if (send.destination == voice) return false;
      }
    }
  }
  voices_.erase(std::find(voices_.begin(), voices_.end(), voice));
  orderDirty_ = true;
  deferred_.erase(std::remove_if(deferred_.begin(), deferred_.end(),
                                 [voice](const Deferred& deferred) { return deferred.voice == voice; }),
                  deferred_.end());
  for (Notice& notice : notices_) {
    // Marked and not erased, because DeliverNotices walks the list by index with the lock released
    // between entries.
    if (notice.voice == voice->serial_) notice.cancelled = true;
  }
  ReleaseChain(&voice->effects_);
  voice->sends_.clear();
  if (voice == mastering_) {
    mastering_ = nullptr;
    UpdateRunnable();
  }
  return true;
}

void Engine::UpdateRunnable() {
  plat::ScopedLock<plat::RecursiveMutex> lock(mutex_);
  // A pending error makes a stopped engine runnable too, or the mixer thread would run no pass to
  // deliver it.
  const bool runnable = (running_ && mastering_ != nullptr) || Failed(criticalPending_);
  controlMutex_.Lock();
  runnable_ = runnable;
  controlChanged_.NotifyAll();
  controlMutex_.Unlock();
  mixerWake_.Set();
}

// Waits for the pass active at the time of the call, known by its serial, and not for later ones.
// On the pass's own thread it returns at once, as a callback that waited for its own pass would
// wait for ever. Must be called without mutex_, which the pass needs.
void Engine::WaitForPassElsewhere() {
  controlMutex_.Lock();
  const uint64_t pass = activePass_;
  if (pass != 0 && passThread_ != plat::GetCurrentThreadId()) {
    while (activePass_ == pass) controlChanged_.Wait(controlMutex_);
  }
  controlMutex_.Unlock();
}

void Engine::MixerLoop() {
  const uint32_t self = plat::GetCurrentThreadId();
  mixerThreadId_.store(self, std::memory_order_release);
  bool scheduled = false;
  uint64_t next = 0;
  // The loop sleeps on its own event, not on the control lock's condition: a thread woken from a
  // condition takes the lock back marked as contended, which costs a system call at every unlock
  // that follows.
  controlMutex_.Lock();
  // controlMutex_ is held at the top of each round and released around the sleeps and the passes,
  // so shutdown_ and runnable_ are read again after them.
  while (!shutdown_) {
    if (!runnable_ || quantumTicks_ == 0) {
      // Time spent idle must not count as missed passes, so the schedule starts afresh on the next
      // run.
      scheduled = false;
      controlMutex_.Unlock();
      mixerWake_.Wait();
      controlMutex_.Lock();
      continue;
    }
    const uint64_t now = plat::GetPerformanceCounter();
    // With a quantum of 100,000 ticks, being more than 1,000,000 ticks late moves the next pass to
    // one quantum from now.
    if (!scheduled || now > next + kMaxQuantaBehind * quantumTicks_) {
      next = now + quantumTicks_;
      scheduled = true;
    }
    const uint64_t passes = passesPerWake_.load(std::memory_order_relaxed);
    // Sleeps until the last pass of the batch is due: with 3 passes a wake, two quanta after next.
    // The count has to be at least 1, or the subtraction wraps.
    const uint64_t wakeAt = next + (passes - 1) * quantumTicks_;
    if (now < wakeAt) {
      // Whole milliseconds, rounded up: the schedule is absolute, so the rounding does not add
      // up from pass to pass.
      const uint64_t ticksPerMs = plat::GetPerformanceFrequency() / 1000;
      // At 10,000 ticks a millisecond, 94,500 ticks to go gives 10 ms. UpdateRunnable and Release
      // set the event and cut the sleep short, hence the return to the top to look at the state
      // again.
      const uint64_t ms = (wakeAt - now + ticksPerMs - 1) / ticksPerMs;
      controlMutex_.Unlock();
      mixerWake_.WaitFor(static_cast<uint32_t>(ms));
      controlMutex_.Lock();
      continue;
    }
    // Every pass due by the wake-up runs now. A wake-up of the usual length tells the callbacks
    // of each pass but its last that another follows at once; one that catches up after a stall
    // does not, so that whoever waits for passes is woken at each of them as before.
    const bool usual = now < next + passes * quantumTicks_;
    while (next <= now && !shutdown_ && runnable_) {
      next += quantumTicks_;
      passFollows_.store(usual && next <= now, std::memory_order_relaxed);
      controlMutex_.Unlock();
      RunPass(self);
      controlMutex_.Lock();
    }
    passFollows_.store(false, std::memory_order_relaxed);
  }
  controlMutex_.Unlock();
}

// The voice with the least queued decides how many passes one wake-up may run: 1440 frames at 480
// a pass last 3 passes, kept between the minimum and the maximum. It reads the voices, so mutex_
// must be held.
uint32_t Engine::PassesPerWake() const {
  if (mastering_ == nullptr) return kMinPassesPerWake;
  uint32_t passes = kMaxPassesPerWake;
  for (const Voice* voice : voices_) {
    if (voice->kind_ != VoiceKind::Source) continue;
    const auto* source = static_cast<const SourceVoice*>(voice);
    // A stopped voice reads nothing, a starved one has nothing to run short of, and one whose
    // queue ends its stream or loops for ever is not waiting to be fed.
    if (!source->started_ || source->count_ == 0) continue;
    const SourceVoice::Queued& last = source->queue_[(source->head_ + source->count_ - 1) % kMaxQueuedBuffers];
    if ((last.buffer.flags & kEndOfStream) != 0) continue;
    uint64_t frames = 0;
    bool endless = false;
    for (uint32_t i = 0; i < source->count_ && !endless; ++i) {
      const SourceVoice::Queued& queued = source->queue_[(source->head_ + i) % kMaxQueuedBuffers];
      endless = queued.loopsLeft == kLoopInfinite;
      // Repeats still to come from a finite loop are not added, which errs towards waking sooner.
      frames += queued.playEnd - queued.cursor;
    }
    if (endless) continue;
    // Frames of the device a pass reads from this voice.
    const double perPass = static_cast<double>(source->ratio_) * source->format_.format.samplesPerSecond /
                           mastering_->sampleRate_ * quantum_;
    const double lasts = static_cast<double>(frames) / perPass;
    // Rounded down: 2.7 passes' worth counts as 2, so the batch stays within what is queued unless
    // the minimum is higher.
    if (lasts < passes) passes = std::max(kMinPassesPerWake, static_cast<uint32_t>(lasts));
  }
  return passes;
}

void Engine::Notify(NoticeKind kind, VoiceCallback* callback, uint64_t voice, void* context, uint32_t value) {
  if (callback != nullptr) notices_.push_back(Notice{kind, nullptr, callback, voice, context, value, false});
}

void Engine::NotifyEngine(NoticeKind kind, uint32_t value) {
  for (EngineCallback* callback : callbacks_) notices_.push_back(Notice{kind, callback, nullptr, 0, nullptr, value, false});
}

// A pass has two halves. The first queues the start notices, or the critical error in place of a
// mix, and delivers them; the second mixes and delivers the rest. The thread given is the one
// running the pass, which WaitForPassElsewhere compares with its caller.
void Engine::RunPass(uint32_t thread) {
  controlMutex_.Lock();
  activePass_ = ++passSerial_;
  passThread_ = thread;
  controlMutex_.Unlock();

  bool mixing = false;
  {
    plat::ScopedLock<plat::RecursiveMutex> lock(mutex_);
    if (Failed(criticalPending_)) {
      const Result error = criticalPending_;
      criticalPending_ = kOk;
      invalidated_ = true;
      running_ = false;
      NotifyEngine(NoticeKind::CriticalError, static_cast<uint32_t>(error));
      UpdateRunnable();
    } else if (running_ && mastering_ != nullptr) {
      mixing = true;
      NotifyEngine(NoticeKind::PassStart);
      for (Voice* voice : voices_) {
        if (voice->kind_ != VoiceKind::Source) continue;
        auto* source = static_cast<SourceVoice*>(voice);
        if (source->callback_ == nullptr) continue;
        // What the queue lacks for this pass, in bytes.
        const double step = static_cast<double>(source->ratio_) * source->format_.format.samplesPerSecond /
                            mastering_->sampleRate_;
        // The extra frame rounds a fractional need up. At step 1 and 480 frames the voice needs
        // 481; with 400 queued it lacks 81, or 324 bytes at 4 bytes a frame.
        uint64_t needed = static_cast<uint64_t>(step * quantum_ + 1.0);
        for (uint32_t i = 0; i < source->count_ && needed != 0; ++i) {
          const SourceVoice::Queued& queued = source->queue_[(source->head_ + i) % kMaxQueuedBuffers];
          if (queued.loopsLeft == kLoopInfinite) needed = 0;
          const uint64_t left = queued.playEnd - queued.cursor;
          needed = needed > left ? needed - left : 0;
        }
        Notify(NoticeKind::VoicePassStart, source->callback_, source->serial_, nullptr,
               static_cast<uint32_t>(needed * source->format_.format.blockAlign));
      }
    }
  }
  // Delivered before the mix, with mutex_ free, so a callback can queue the data this pass lacks.
  DeliverNotices();

  if (mixing) {
    const uint64_t began = plat::GetPerformanceCounter();
    {
      plat::ScopedLock<plat::RecursiveMutex> lock(mutex_);
      // A stop between the two halves, or the mastering voice gone, ends the pass here.
      if (running_ && mastering_ != nullptr) {
        Mix();
        ++passes_;
        ++passesSinceQuery_;
        uint64_t ticks = plat::GetPerformanceCounter() - began;
        if (manual_) {
          controlMutex_.Lock();
          // A manual pass reports a simulated time and not the measured one: a load of 0.25 on
          // 100,000 ticks counts as 25,000.
          ticks = static_cast<uint64_t>(static_cast<double>(quantumTicks_) * Environment::Get().GetSimulatedLoad());
          controlMutex_.Unlock();
        }
        audioTicksSinceQuery_ += ticks;
        const auto passTicks = static_cast<uint32_t>(std::min<uint64_t>(ticks, UINT32_MAX));
        if (passesSinceQuery_ == 1 || passTicks < minTicksPerPass_) minTicksPerPass_ = passTicks;
        maxTicksPerPass_ = std::max(maxTicksPerPass_, passTicks);
        passesPerWake_.store(PassesPerWake(), std::memory_order_relaxed);
        NotifyEngine(NoticeKind::PassEnd);
      }
    }
    DeliverNotices();
  }

  controlMutex_.Lock();
  // Cleared after the last delivery, so whoever waits for the pass also waits for its callbacks.
  activePass_ = 0;
  controlChanged_.NotifyAll();
  controlMutex_.Unlock();
}

// Walks by index and copies each notice under the lock, because a callback may add to the list or
// cancel entries in it. Notices added meanwhile are delivered in the same sweep, and the list is
// cleared once the end is reached.
void Engine::DeliverNotices() {
  for (size_t i = 0;; ++i) {
    Notice notice;
    {
      plat::ScopedLock<plat::RecursiveMutex> lock(mutex_);
      if (i >= notices_.size()) {
        notices_.clear();
        return;
      }
      notice = notices_[i];
    }
    // The mark is read from the copy, so a cancellation that comes later does not stop this call,
    // which is why UnregisterForCallbacks has to wait out the pass.
    if (notice.cancelled) continue;
    // No lock of the stand-in is held here: a callback may call back into the engine.
    VoiceCallback* voice = notice.voiceCallback;
    switch (notice.kind) {
      case NoticeKind::PassStart:
        notice.engineCallback->OnProcessingPassStart();
        break;
      case NoticeKind::PassEnd:
        notice.engineCallback->OnProcessingPassEnd();
        break;
      case NoticeKind::CriticalError:
        notice.engineCallback->OnCriticalError(static_cast<Result>(notice.value));
        break;
      case NoticeKind::VoicePassStart:
        voice->OnVoiceProcessingPassStart(notice.value);
        break;
      case NoticeKind::VoicePassEnd:
        voice->OnVoiceProcessingPassEnd();
        break;
      case NoticeKind::BufferStart:
        voice->OnBufferStart(notice.context);
        break;
      case NoticeKind::BufferEnd:
        voice->OnBufferEnd(notice.context);
        break;
      case NoticeKind::LoopEnd:
        voice->OnLoopEnd(notice.context);
        break;
      case NoticeKind::StreamEnd:
        voice->OnStreamEnd();
        break;
    }
  }
}

}  // namespace plat::xaudio2
