/*
 * Checks calls made on voices and turns the accepted ones into changes of voice state. Most
 * setters take the engine's mutex, validate, and hand a small closure to the engine's
 * ApplyOrDefer, which gets the operation set along with it; the outcome is then recorded, refusals
 * included. Since a closure may run later, it carries copies of its values and looks up effects
 * and sends again when it runs. Source voices add a ring of queued buffers, filled here at the
 * tail under that same mutex.
 */
#include "platform/xaudio2/xaudio2_voice.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <utility>

#include "platform/xaudio2/xaudio2_engine.h"

namespace plat::xaudio2 {

namespace {

// Starts at 1, which leaves 0 free to mean "no target voice" in recorded calls. Relaxed order is
// enough, as the numbers need only be unique.
std::atomic<uint64_t> g_nextSerial{1};

// Negative levels pass, since only the magnitude is limited; NaN fails the comparison and is
// refused.
bool IsLevel(float value) { return std::fabs(value) <= kMaxVolumeLevel; }

}  // namespace

Voice::Voice(Engine* engine, VoiceKind kind, uint32_t channels, uint32_t sampleRate, uint32_t flags, uint32_t stage)
    : engine_(engine),
      kind_(kind),
      serial_(g_nextSerial.fetch_add(1, std::memory_order_relaxed)),
      channels_(channels),
      sampleRate_(sampleRate),
      flags_(flags),
      stage_(stage),
      filterLow_(channels, 0.0f),
      filterBand_(channels, 0.0f) {}

Voice::~Voice() = default;

void Voice::Record(const char* call, uint32_t operationSet, std::initializer_list<float> values, Result result,
                   uint64_t target) const {
  Record(call, operationSet, values.begin(), values.size(), result, target);
}

// Recording is tested before the vector is built, so a call costs no allocation while it is off.
void Voice::Record(const char* call, uint32_t operationSet, const float* values, size_t count, Result result,
                   uint64_t target) const {
  Environment& environment = Environment::Get();
  if (!environment.IsRecording()) return;
  environment.RecordCall(serial_, call, operationSet, std::vector<float>(values, values + count), result, target);
}

void Voice::GetVoiceDetails(VoiceDetails* details) {
  if (details == nullptr) return;
  details->creationFlags = flags_;
  details->activeFlags = flags_;
  details->inputChannels = channels_;
  details->inputSampleRate = sampleRate_;
}

Result Voice::SetOutputVoices(const VoiceSends* sends) {
  plat::ScopedLock<plat::RecursiveMutex> lock(engine_->mutex_);
  std::vector<Send> built;
  const Result result = engine_->BuildSends(this, sends, &built);
  // The new list is built aside and moved in only on success, so a refused call leaves the old
  // sends and their matrices untouched.
  if (Succeeded(result)) sends_ = std::move(built);
  Record("SetOutputVoices", kCommitNow, {static_cast<float>(sends == nullptr ? 1 : sends->sendCount)}, result);
  return result;
}

Result Voice::SetEffectChain(const EffectChain* chain) {
  plat::ScopedLock<plat::RecursiveMutex> lock(engine_->mutex_);
  // An injected failure is taken before any effect is unlocked, so the current chain needs no
  // repair in that case.
  Result result = Environment::Get().InjectedFailure(Fault::SetEffectChain);
  if (Succeeded(result)) {
    // The old chain is unlocked first, so that an effect may stay in the new chain; a chain that
    // cannot be built leaves the old one in place.
    for (const Effect& effect : effects_) effect.xapo->UnlockForProcess();
    std::vector<Effect> built;
    result = engine_->BuildChain(this, chain, &built);
    if (Succeeded(result)) {
      // The old references go only after the new chain holds its own, so an effect found in both
      // chains never drops to zero references in between.
      for (const Effect& effect : effects_) effect.xapo->Release();
      effects_ = std::move(built);
    } else {
      // The old effects were unlocked above but stay in use, so they have to be locked again
      // before they process anything.
      engine_->RelockChain(this);
    }
  }
  Record("SetEffectChain", kCommitNow, {static_cast<float>(chain == nullptr ? 0 : chain->effectCount)}, result);
  return result;
}

Result Voice::EnableEffect(uint32_t index, uint32_t operationSet) { return SetEffectState(index, true, operationSet); }

Result Voice::DisableEffect(uint32_t index, uint32_t operationSet) {
  return SetEffectState(index, false, operationSet);
}

Result Voice::SetEffectState(uint32_t index, bool enabled, uint32_t operationSet) {
  plat::ScopedLock<plat::RecursiveMutex> lock(engine_->mutex_);
  Result result = kErrorInvalidArg;
  if (index < effects_.size()) {
    result = engine_->ApplyOrDefer(this, operationSet, [this, index, enabled] {
      // The index is tested again because a deferred change may run after SetEffectChain has
      // installed a shorter chain.
      if (index < effects_.size()) effects_[index].enabled = enabled;
    });
  }
  Record(enabled ? "EnableEffect" : "DisableEffect", operationSet, {static_cast<float>(index)}, result);
  return result;
}

// Locks by hand instead of by scope, because an immediate call must let go of the mutex before it
// enters the effect. A null pointer or bad index gives kErrorInvalidArg, an effect without a
// parameter interface kErrorInvalidCall.
Result Voice::SetEffectParameters(uint32_t index, const void* parameters, uint32_t bytes, uint32_t operationSet) {
  engine_->mutex_.Lock();
  Result result = kOk;
  XapoParameters* target = nullptr;
  if (index >= effects_.size() || parameters == nullptr) {
    result = kErrorInvalidArg;
  } else if (effects_[index].parameters == nullptr) {
    result = kErrorInvalidCall;
  } else if (operationSet != kCommitNow) {
    // The caller's block need not outlive this call, so a deferred change keeps its own bytes.
    std::vector<uint8_t> copy(static_cast<const uint8_t*>(parameters), static_cast<const uint8_t*>(parameters) + bytes);
    result = engine_->ApplyOrDefer(this, operationSet, [this, index, copy = std::move(copy)] {
      if (index < effects_.size() && effects_[index].parameters != nullptr) {
        effects_[index].parameters->SetParameters(copy.data(), static_cast<uint32_t>(copy.size()));
      }
    });
  } else {
    target = effects_[index].parameters;
    // This reference keeps the effect alive once the mutex is released, when another thread may
    // replace the chain and drop the chain's reference.
    target->AddRef();
  }
  Record("SetEffectParameters", operationSet, {static_cast<float>(index), static_cast<float>(bytes)}, result);
  engine_->mutex_.Unlock();
  // Outside the engine lock: the effect's blocks let the writer go on while a pass reads.
  if (target != nullptr) {
    target->SetParameters(parameters, bytes);
    target->Release();
  }
  return result;
}

// Follows the immediate path of SetEffectParameters: find the target and take a reference under
// the mutex, then read outside it.
Result Voice::GetEffectParameters(uint32_t index, void* parameters, uint32_t bytes) {
  engine_->mutex_.Lock();
  XapoParameters* target = nullptr;
  Result result = kOk;
  if (index >= effects_.size() || parameters == nullptr) {
    result = kErrorInvalidArg;
  } else if (effects_[index].parameters == nullptr) {
    result = kErrorInvalidCall;
  } else {
    target = effects_[index].parameters;
    target->AddRef();
  }
  engine_->mutex_.Unlock();
  if (target != nullptr) {
    target->GetParameters(parameters, bytes);
    target->Release();
  }
  return result;
}

Result Voice::SetFilterParameters(const FilterParameters* parameters, uint32_t operationSet) {
  plat::ScopedLock<plat::RecursiveMutex> lock(engine_->mutex_);
  Result result = kOk;
  // The range tests below are written as "not within" so that NaN, which fails every ordered
  // comparison, is refused too. Frequency may be 0, but oneOverQ must be above it.
  if ((flags_ & kVoiceUseFilter) == 0) {
    result = kErrorInvalidCall;
  } else if (parameters == nullptr || static_cast<uint32_t>(parameters->type) > 5 ||
             !(parameters->frequency >= 0.0f && parameters->frequency <= kMaxFilterFrequency) ||
             !(parameters->oneOverQ > 0.0f && parameters->oneOverQ <= kMaxFilterOneOverQ)) {
    result = kErrorInvalidArg;
  } else {
    const FilterParameters copy = *parameters;
    result = engine_->ApplyOrDefer(this, operationSet, [this, copy] { filter_ = copy; });
  }
  // A null argument is recorded as default parameters, with the error in the result telling the
  // two apart.
  const FilterParameters shown = parameters != nullptr ? *parameters : FilterParameters{};
  Record("SetFilterParameters", operationSet,
         {static_cast<float>(shown.type), shown.frequency, shown.oneOverQ}, result);
  return result;
}

Result Voice::SetVolume(float volume, uint32_t operationSet) {
  plat::ScopedLock<plat::RecursiveMutex> lock(engine_->mutex_);
  Result result = kErrorInvalidArg;
  if (IsLevel(volume)) result = engine_->ApplyOrDefer(this, operationSet, [this, volume] { volume_ = volume; });
  Record("SetVolume", operationSet, {volume}, result);
  return result;
}

Result Voice::SetOutputMatrix(Voice* destination, uint32_t sourceChannels, uint32_t destinationChannels,
                              const float* levels, uint32_t operationSet) {
  plat::ScopedLock<plat::RecursiveMutex> lock(engine_->mutex_);
  Result result = kOk;
  // With no sends or several, a null destination stays null and is refused below, since it would
  // be ambiguous.
  if (destination == nullptr && sends_.size() == 1) destination = sends_[0].destination;
  // Captures only the voice, so a copy can go into the deferred closure and search the sends as
  // they are at that time.
  const auto find = [this](const Voice* target) -> Send* {
    for (Send& send : sends_) {
      if (send.destination == target) return &send;
    }
    return nullptr;
  };
  // Widened before multiplying, so that two 32-bit counts cannot wrap. A stereo voice into a mono
  // destination gives 2 levels. In the test below the order matters: the channel counts must match
  // before all_of reads that many levels.
  const size_t count = static_cast<size_t>(sourceChannels) * destinationChannels;
  if (destination == nullptr || find(destination) == nullptr || levels == nullptr || sourceChannels != channels_ ||
      destinationChannels != destination->channels_ || !std::all_of(levels, levels + count, IsLevel)) {
    result = kErrorInvalidArg;
  } else if (operationSet == kCommitNow) {
    find(destination)->matrix.assign(levels, levels + count);
  } else {
    std::vector<float> matrix(levels, levels + count);
    result = engine_->ApplyOrDefer(this, operationSet, [find, destination, matrix = std::move(matrix)] {
      // A send dropped before the commit takes nothing.
      if (Send* send = find(destination)) send->matrix = matrix;
    });
  }
  if (Environment::Get().IsRecording()) {
    std::vector<float> values{static_cast<float>(sourceChannels), static_cast<float>(destinationChannels)};
    if (levels != nullptr) values.insert(values.end(), levels, levels + count);
    Record("SetOutputMatrix", operationSet, values.data(), values.size(), result,
           destination != nullptr ? destination->serial_ : 0);
  }
  return result;
}

void Voice::DestroyVoice() {
  // Kept in a local because engine_ is gone once the voice is deleted.
  Engine* engine = engine_;
  bool removed = false;
  {
    plat::ScopedLock<plat::RecursiveMutex> lock(engine->mutex_);
    removed = engine->RemoveVoice(this, false);
    // Recorded while the voice still exists, as Record reads its serial.
    Record("DestroyVoice", kCommitNow, {}, removed ? kOk : kErrorInvalidCall);
  }
  if (!removed) return;
  delete this;
  engine->WaitForPassElsewhere();
}

// Stage 0 puts source voices before any later-stage submix they send to. Bytes per sample come
// from the container size: 16 bits give 2.
SourceVoice::SourceVoice(Engine* engine, const WaveFormatExtensible& format, bool isFloat, uint32_t flags,
                         float maxRatio, VoiceCallback* callback)
    : Voice(engine, VoiceKind::Source, format.format.channels, format.format.samplesPerSecond, flags, 0),
      format_(format),
      isFloat_(isFloat),
      bytesPerSample_(format.format.bitsPerSample / 8u),
      maxRatio_(maxRatio),
      callback_(callback) {}

// Needs a non-empty queue, as count_ is unsigned and would wrap below 0. Resetting the slot drops
// the old context and data pointer; the head goes from 63 back to 0.
void SourceVoice::PopFront() {
  queue_[head_] = Queued{};
  head_ = (head_ + 1) % kMaxQueuedBuffers;
  --count_;
}

Result SourceVoice::Start(uint32_t flags, uint32_t operationSet) {
  plat::ScopedLock<plat::RecursiveMutex> lock(engine_->mutex_);
  Result result = kErrorInvalidArg;
  // Only the flag changes; queue and cursor stay as they are, so a stopped voice resumes where it
  // was.
  if (flags == 0) result = engine_->ApplyOrDefer(this, operationSet, [this] { started_ = true; });
  Record("Start", operationSet, {static_cast<float>(flags)}, result);
  return result;
}

Result SourceVoice::Stop(uint32_t flags, uint32_t operationSet) {
  plat::ScopedLock<plat::RecursiveMutex> lock(engine_->mutex_);
  Result result = kErrorInvalidArg;
  if ((flags & ~kPlayTails) == 0) result = engine_->ApplyOrDefer(this, operationSet, [this] { started_ = false; });
  Record("Stop", operationSet, {static_cast<float>(flags)}, result);
  return result;
}

// Validates without the mutex and takes it just to append to the ring. The Buffer record is copied
// but not the audio it points to, so the caller must keep those bytes valid until the buffer has
// left the queue.
Result SourceVoice::SubmitSourceBuffer(const Buffer* buffer) {
  Environment& environment = Environment::Get();
  const auto finish = [&](Result result) {
    if (environment.IsRecording()) {
      environment.RecordBuffer(BufferRecord{serial_, buffer != nullptr ? *buffer : Buffer{}, result});
    }
    return result;
  };
  const Result injected = environment.InjectedFailure(Fault::SubmitSourceBuffer);
  if (Failed(injected)) return finish(injected);
  if (buffer == nullptr || (buffer->flags & ~kEndOfStream) != 0 || buffer->audioData == nullptr ||
      buffer->audioBytes == 0 || buffer->audioBytes > kMaxBufferBytes ||
      buffer->audioBytes % format_.format.blockAlign != 0) {
    return finish(kErrorInvalidArg);
  }
  // Whole frames, as the size was checked to be a multiple of blockAlign: 4000 bytes at 4 bytes a
  // frame make 1000.
  const uint64_t total = buffer->audioBytes / format_.format.blockAlign;
  Queued queued;
  queued.buffer = *buffer;
  // Regions are compared in 64 bits so that begin + length cannot wrap past the checks.
  uint64_t playEnd = total;
  if (buffer->playLength == 0) {
    // Length 0 means the whole buffer, so a non-zero start contradicts it.
    if (buffer->playBegin != 0) return finish(kErrorInvalidArg);
  } else {
    playEnd = static_cast<uint64_t>(buffer->playBegin) + buffer->playLength;
    if (playEnd > total) return finish(kErrorInvalidArg);
  }
  uint64_t loopEnd = 0;
  if (buffer->loopCount == 0) {
    if (buffer->loopBegin != 0 || buffer->loopLength != 0) return finish(kErrorInvalidArg);
  } else {
    if (buffer->loopCount > kMaxLoopCount && buffer->loopCount != kLoopInfinite) return finish(kErrorInvalidArg);
    // With 1000 frames, playBegin 100 and playLength 500, playEnd is 600. A loop from 200 with
    // length 0 ends at 600; with length 500 it would end at 700 and is refused. A loop may begin
    // before playBegin as long as it ends after it: begin 50, length 100 ends at 150 and passes.
    loopEnd = buffer->loopLength == 0 ? playEnd : static_cast<uint64_t>(buffer->loopBegin) + buffer->loopLength;
    if (buffer->loopBegin >= playEnd || loopEnd <= buffer->playBegin || loopEnd > playEnd) {
      return finish(kErrorInvalidArg);
    }
  }
  // Narrowing loses nothing: both ends are at most the frame count, which is no more than
  // kMaxBufferBytes.
  queued.playEnd = static_cast<uint32_t>(playEnd);
  queued.loopBegin = buffer->loopBegin;
  queued.loopEnd = static_cast<uint32_t>(loopEnd);
  queued.loopsLeft = buffer->loopCount;
  queued.cursor = buffer->playBegin;
  plat::ScopedLock<plat::RecursiveMutex> lock(engine_->mutex_);
  if (count_ == kMaxQueuedBuffers) return finish(kErrorInvalidCall);
  // The tail slot follows from head and count: head 60 with 10 queued writes slot 6.
  queue_[(head_ + count_) % kMaxQueuedBuffers] = queued;
  ++count_;
  return finish(kOk);
}

void SourceVoice::GetState(VoiceState* state, uint32_t flags) {
  if (state == nullptr) return;
  plat::ScopedLock<plat::RecursiveMutex> lock(engine_->mutex_);
  state->buffersQueued = count_;
  // Null for an empty queue, but also when the front buffer was submitted with a null context;
  // buffersQueued tells these apart.
  state->currentBufferContext = count_ != 0 ? queue_[head_].buffer.context : nullptr;
  state->samplesPlayed = (flags & kVoiceNoSamplesPlayed) != 0 ? 0 : samplesPlayed_;
}

Result SourceVoice::SetFrequencyRatio(float ratio, uint32_t operationSet) {
  plat::ScopedLock<plat::RecursiveMutex> lock(engine_->mutex_);
  Result result = kErrorInvalidArg;
  if (!std::isnan(ratio)) {
    // NaN is kept out above because clamp would pass it through. With a maximum of 2, a ratio of 4
    // is stored as 2 while the record keeps 4. clamp requires maxRatio_ to be no lower than
    // kMinFrequencyRatio.
    const float clamped = std::clamp(ratio, kMinFrequencyRatio, maxRatio_);
    result = engine_->ApplyOrDefer(this, operationSet, [this, clamped] { ratio_ = clamped; });
  }
  Record("SetFrequencyRatio", operationSet, {ratio}, result);
  return result;
}

}  // namespace plat::xaudio2
