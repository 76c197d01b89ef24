/*
 * Runs the engine's life cycle and the parts that need no device: the base-directory pool, the
 * command queues and the voice-handle table. Initialize releases an old pool, resets the fields,
 * then builds paths, events, cache and loader; Finalize takes these down again. A queued command
 * wakes its group's command thread. The handle table and its setup generation are guarded by the
 * voice lock, which some lookups expect the caller to hold. The device hooks here fail or do
 * nothing, for a back end to override.
 */
#include "core/audio/engine/audio_impl.h"

#include <cmath>
#include <cstddef>
#include <cstring>

#include "core/debug/debug_print.h"
#include "core/file/path/file_path_check.h"
#include "core/thread/vrx_clock.h"
#include "core/memory/vrx_memory.h"
#include "platform/plat_thread.h"

namespace vrx::audio {

namespace {

using ImplVoiceLock = plat::ScopedLock<plat::RecursiveMutex>;

constexpr uint32_t kMaxEngineSeTracks = 256;
constexpr uint32_t kEnginePollMilliseconds = 4;
// A handle keeps its slot in the low 12 bits and the generation in the 12 above, so this mask
// serves both: generation 2 and slot 7 make 0x2007.
constexpr uint32_t kHandleSlotMask = 0xFFF;
constexpr uint32_t kHandleGenerationShift = 12;

// Appends `text` at `*length`, cut at the buffer's end; the buffer stays terminated.
void AppendPathBounded(char* buffer, uint32_t size, uint32_t* length, const char* text) {
  // The loop below stops one short of the size to leave room for the terminator, so the length
  // must start below the size.
  if (text == nullptr) return;
  while (*text != '\0' && *length + 1 < size) buffer[(*length)++] = *text++;
  buffer[*length] = '\0';
}

// The slot of a handle made in the current setup generation, or kVoiceHandleCount. Only the low
// 12 bits of the generation are kept in a handle and compared.
uint32_t CurrentHandleSlot(VoiceHandle handle, uint32_t generation) {
  if (handle == kNoVoice) return kVoiceHandleCount;
  const uint32_t slot = handle & kHandleSlotMask;
  const bool current = ((handle >> kHandleGenerationShift) & kHandleSlotMask) == (generation & kHandleSlotMask);
  return current && slot < kVoiceHandleCount ? slot : kVoiceHandleCount;
}

std::unique_ptr<plat::Event> NewAutoResetEvent() { return std::make_unique<plat::Event>(false, false); }

void SetAudioEvent(const std::unique_ptr<plat::Event>& event) {
  // The events are null before Initialize and after Finalize, when a wake-up does nothing.
  if (event != nullptr) event->Set();
}

}  // namespace

float DecibelsToGain(float decibels) {
  // NaN fails the comparison and is silence too.
  if (!(decibels >= -100.0f)) return 0.0f;
  return std::pow(10.0f, decibels * 0.05f);
}

double CommandTime() { return GetTimeSeconds() + 1.0; }

// Between tries the spin count doubles from 1 up to 64. The acquire pairs with the release in
// Unlock, so the last holder's writes are seen. The lock is not recursive: a thread taking it
// twice spins for ever.
void AudioSpinLock::Lock() {
  uint32_t spins = 1;
  while (flag_.test_and_set(std::memory_order_acquire)) {
    for (uint32_t i = 0; i < spins; ++i) {
#if defined(__x86_64__) || defined(__i386__)
      __builtin_ia32_pause();
#endif
    }
    if (spins < 64) spins *= 2;
  }
}

// Construction and life --------------------------------------------------------------------------

AudioImpl::AudioImpl() {
  // Reset leaves the queues alone, so they are set up just once, here.
  for (CommandQueue& queue : queues_) InitCommandQueue(&queue);
  Reset();
}

AudioImpl::~AudioImpl() {
  for (CommandQueue& queue : queues_) ClearCommandQueue(&queue);
  // After Finalize the loader and cache objects still exist, so both are closed a second time here
  // and must bear that.
  if (seLoader_ != nullptr) seLoader_->FinalizeLoader();
  if (seCache_ != nullptr) {
    ImplVoiceLock lock(voiceLock_);
    seCache_->Finalize();
  }
  ReleasePathPool();
}

void AudioImpl::Reset() {
  configuration_ = nullptr;
  pathPool_ = nullptr;
  configuredPaths_.Clear();
  audioOut_ = nullptr;
  maxSimultaneousSe_ = 0;
  samplerTrackCount_ = 0;
  voiceContext_ = VoiceContext{};
  rootVoice_ = nullptr;
  seSampler_ = nullptr;
  bgmSampler_ = nullptr;
  masterMix_ = nullptr;
  voiceSetupFlag_.store(0);
  setupCommitRequest_ = 0;
  {
    // The shared records are cleared under their own locks, one after another, so no two of these
    // locks are held together.
    ImplVoiceLock lock(voiceLock_);
    for (VoiceHandleEntry& entry : voiceHandles_) entry = VoiceHandleEntry{};
    voiceSetupGeneration_.store(0);
  }
  deviceLoad_.store(0);
  {
    plat::ScopedLock<AudioSpinLock> lock(passTimingLock_);
    passTiming_ = PassTimingRecord{};
  }
  {
    plat::ScopedLock<AudioSpinLock> lock(seCommandRateLock_);
    seCommandRate_ = CommandRateRecord{};
  }
  {
    plat::ScopedLock<AudioSpinLock> lock(bgmCommandRateLock_);
    bgmCommandRate_ = CommandRateRecord{};
  }
  {
    plat::ScopedLock<AudioSpinLock> lock(cacheStatisticsLock_);
    cacheStatistics_ = CacheStatisticsRecord{};
  }
}

bool AudioImpl::Initialize(Audio::InitParam* configuration) {
  // Has to precede Reset, which merely forgets the pool and configuration pointers; the other way
  // round the pool would leak and the old configuration would keep pointing into it.
  ReleasePathPool();
  Reset();
  configuration_ = configuration;
  BuildPathPool();
  const uint32_t configured = configuration != nullptr ? configuration->maxSimultaneousSe : 0;
  maxSimultaneousSe_ = configured < kMaxEngineSeTracks ? configured : kMaxEngineSeTracks;
  // Allows half as many tracks again or 16 more, whichever is greater, up to 256: 20 sounds get 36
  // tracks, 64 get 96 and 200 get 256.
  const uint32_t wanted = maxSimultaneousSe_ * 3 / 2 > maxSimultaneousSe_ + 16 ? maxSimultaneousSe_ * 3 / 2
                                                                                 : maxSimultaneousSe_ + 16;
  samplerTrackCount_ = wanted < kMaxEngineSeTracks ? wanted : kMaxEngineSeTracks;
  systemEvent_ = NewAutoResetEvent();
  seCommandEvent_ = NewAutoResetEvent();
  bgmCommandEvent_ = NewAutoResetEvent();
  seLoadingEvent_ = NewAutoResetEvent();
  streamingEvent_ = NewAutoResetEvent();
  seCache_ = std::make_unique<AudioDataCache>();
  seLoader_ = std::make_unique<AudioAsyncLoader>();
  const uint64_t capacity = configuration != nullptr ? configuration->cacheCapacity : 0;
  // Neither failing stops the engine: sounds then fail to load, one by one, with their messages.
  seCache_->Initialize(capacity, configuration != nullptr ? configuration->cacheEntryLimit : 0);
  seLoader_->InitializeLoader(kSeLoadRequestCount, capacity);
  return true;
}

void AudioImpl::Finalize() {
  systemEvent_.reset();
  seCommandEvent_.reset();
  bgmCommandEvent_.reset();
  seLoadingEvent_.reset();
  streamingEvent_.reset();
  // The qualified name runs this class's version even when a back end overrides it.
  AudioImpl::DestroyStreamLines();
  // Commands nobody will run any more are freed now, not with the engine.
  for (CommandQueue& queue : queues_) ClearCommandQueue(&queue);
  if (seLoader_ != nullptr) seLoader_->FinalizeLoader();
  if (seCache_ != nullptr) {
    ImplVoiceLock lock(voiceLock_);
    seCache_->Finalize();
  }
  soundParams_.Clear();
  ReleasePathPool();
}

// Base directories -------------------------------------------------------------------------------

void AudioImpl::BuildPathPool() {
  if (configuration_ == nullptr) return;
  uint64_t size = 0;
  for (const Audio::BaseDirectory& entry : configuration_->baseDirectories) {
    // The two extra bytes are for a separator that may be added and for the terminator.
    if (entry.path != nullptr) size += strnlen(entry.path, kMaxPathLength) + 2;
  }
  if (size == 0) return;
  pathPool_ = static_cast<char*>(AllocateMemory(size));
  // Without a pool the paths stay as configured, only not normalised.
  if (pathPool_ == nullptr) return;
  char* write = pathPool_;
  for (Audio::BaseDirectory& entry : configuration_->baseDirectories) {
    // Null paths are recorded too, so that an index here matches the same index in the directories
    // on release. This must happen before entry.path is replaced.
    configuredPaths_.Add(entry.path);
    if (entry.path == nullptr) continue;
    std::size_t length = strnlen(entry.path, kMaxPathLength);
    std::memcpy(write, entry.path, length);
    // BuildPath appends "wav\" straight after the path, so a separator has to end it. "data/se"
    // becomes "data\se\", 8 characters and a terminator, which fills the 7 + 2 bytes counted
    // above.
    if (length > 0 && write[length - 1] != '/' && write[length - 1] != '\\') write[length++] = '\\';
    write[length] = '\0';
    for (std::size_t i = 0; i < length; ++i) {
      if (write[i] == '/') write[i] = '\\';
    }
    entry.path = write;
    write += length + 1;
  }
}

// The configuration outlives the engine: its paths must not keep pointing into a freed pool.
void AudioImpl::ReleasePathPool() {
  if (pathPool_ == nullptr) return;
  // Paths are restored by index, so this is skipped when the list has changed its length. The
  // configuration must still be alive here.
  if (configuration_ != nullptr && configuredPaths_.GetCount() == configuration_->baseDirectories.GetCount()) {
    for (uint64_t i = 0; i < configuredPaths_.GetCount(); ++i) {
      configuration_->baseDirectories[i].path = configuredPaths_[i];
    }
  }
  configuredPaths_.Clear();
  FreeMemory(pathPool_);
  pathPool_ = nullptr;
}

bool AudioImpl::BuildPath(char* buffer, const Audio::BaseDirectory* entry, const FileReference& reference,
                          uint32_t size) {
  if (buffer == nullptr || size == 0) return false;
  buffer[0] = '\0';
  // Names come from tables and scripts: nothing outside the data folders is opened for them.
  if (!CheckDataPath(reference.name)) return false;
  uint32_t length = 0;
  // The directory "data\se\" and the name "door" give "data\se\wav\door.wav"; without a directory
  // the result is just "door.wav".
  if (entry != nullptr) {
    AppendPathBounded(buffer, size, &length, entry->path);
    AppendPathBounded(buffer, size, &length, "wav\\");
  }
  AppendPathBounded(buffer, size, &length, reference.name);
  AppendPathBounded(buffer, size, &length, ".wav");
  return entry != nullptr;
}

bool AudioImpl::ResolvePath(char* buffer, const FileReference& reference, uint32_t size) {
  if (configuration_ != nullptr) {
    for (const Audio::BaseDirectory& entry : configuration_->baseDirectories) {
      if (entry.id == reference.baseDirId) return BuildPath(buffer, &entry, reference, size);
    }
  }
  VRX_LOG(3, "指定された基準ディレクトリID(%d) は設定されていません (%s)", static_cast<int>(reference.baseDirId),
          reference.name != nullptr ? reference.name : "");
  return BuildPath(buffer, nullptr, reference, size);
}

uint32_t AudioImpl::GetBaseDirectories(Array<Audio::BaseDirectory>* out) const {
  if (configuration_ == nullptr) return 0;
  // Where a pool exists these paths point into it, so they are good only until ReleasePathPool
  // frees it.
  if (out != nullptr) *out = configuration_->baseDirectories;
  return static_cast<uint32_t>(configuration_->baseDirectories.GetCount());
}

// Commands ---------------------------------------------------------------------------------------

AudioCommand* AudioImpl::AllocateCommand(bool withKey) { return AllocateCommandNode(withKey); }

void AudioImpl::FreeCommand(AudioCommand* command) { FreeCommandNode(command); }

bool AudioImpl::EnqueueCommand(uint32_t group, AudioCommand* command) {
  if (group > kCommandGroupBgm || command == nullptr) return false;
  // Appending comes before the wake-up; otherwise the thread could look, find nothing and wait
  // again. From here the command belongs to the queue and the caller must not touch it.
  AppendCommands(&queues_[group == kCommandGroupSe ? kIncomingSe : kIncomingBgm], command);
  if (group == kCommandGroupSe) {
    WakeSeCommandThread();
  } else {
    WakeBgmCommandThread();
  }
  return true;
}

void AudioImpl::WaitForCommand(uint32_t group, uint32_t key) {
  if (group > kCommandGroupBgm) return;
  CommandQueue& incoming = queues_[group == kCommandGroupSe ? kIncomingSe : kIncomingBgm];
  CommandQueue& working = queues_[group == kCommandGroupSe ? kWorkingSe : kWorkingBgm];
  // Incoming is searched first, so a command moved to working between the two looks is still
  // found. Handlers using RunWithBlock take the voice lock, so a caller holding it could wait for
  // ever.
  while (FindCommand(&incoming, key) != nullptr || FindCommand(&working, key) != nullptr) {
    plat::SleepMilliseconds(1);
  }
}

void AudioImpl::WakeSeCommandThread() { SetAudioEvent(seCommandEvent_); }

void AudioImpl::WakeBgmCommandThread() { SetAudioEvent(bgmCommandEvent_); }

// Voice handles ----------------------------------------------------------------------------------

VoiceHandle AudioImpl::AllocateVoiceHandle() {
  ImplVoiceLock lock(voiceLock_);
  for (uint32_t slot = 0; slot < kVoiceHandleCount; ++slot) {
    if (voiceHandles_[slot].inUse != 0) continue;
    // The slot is taken but has no voice yet; until one is bound the handle resolves to null.
    voiceHandles_[slot].inUse = 1;
    return ((voiceSetupGeneration_.load() & kHandleSlotMask) << kHandleGenerationShift) | slot;
  }
  VRX_LOG(3, "これ以上ボイスハンドルを作成できません。");
  return kNoVoice;
}

void AudioImpl::FreeVoiceHandle(VoiceHandle handle) {
  if (handle == kNoVoice) return;
  ImplVoiceLock lock(voiceLock_);
  // A handle from an earlier setup gets no slot here, so it cannot free an entry that a newer
  // handle has taken over. The voice itself is not destroyed.
  const uint32_t slot = CurrentHandleSlot(handle, voiceSetupGeneration_.load());
  if (slot < kVoiceHandleCount) voiceHandles_[slot] = VoiceHandleEntry{};
}

AudioVoice* AudioImpl::ResolveVoiceHandle(VoiceHandle handle) const {
  const uint32_t slot = CurrentHandleSlot(handle, voiceSetupGeneration_.load());
  return slot < kVoiceHandleCount ? voiceHandles_[slot].voice : nullptr;
}

AudioVoice* AudioImpl::ResolveVoiceHandleOrLog(VoiceHandle handle) const {
  AudioVoice* voice = ResolveVoiceHandle(handle);
  if (voice == nullptr) {
    VRX_LOG(3, "ボイスハンドルが無効です。(handle=0x%08x, ptr=%p)", static_cast<unsigned>(handle),
            static_cast<void*>(nullptr));
  }
  return voice;
}

void AudioImpl::ForgetVoiceHandles() {
  ImplVoiceLock lock(voiceLock_);
  // Clearing and advancing share one lock, so a lock holder sees both or neither. Slot 5 was
  // 0x0005 in generation 0 and is handed out as 0x1005 in the next.
  for (VoiceHandleEntry& entry : voiceHandles_) entry = VoiceHandleEntry{};
  voiceSetupGeneration_.fetch_add(1);
}

uint32_t AudioImpl::ListVoiceHandles(VoiceHandle* out, uint32_t capacity, bool includeSystem) {
  if (out == nullptr) return 0;
  ImplVoiceLock lock(voiceLock_);
  if (rootVoice_ == nullptr) return 0;
  AudioVoice* voices[kMaxCollectedVoices] = {};
  const uint32_t voiceCount = rootVoice_->CollectVoices(voices, includeSystem, 0);
  const uint32_t generation = (voiceSetupGeneration_.load() & kHandleSlotMask) << kHandleGenerationShift;
  uint32_t written = 0;
  for (uint32_t i = 0; i < voiceCount && written < capacity; ++i) {
    for (uint32_t slot = 0; slot < kVoiceHandleCount; ++slot) {
      // Voices without a handle are left out, so fewer handles may be written than voices were
      // collected.
      if (voiceHandles_[slot].inUse == 0 || voiceHandles_[slot].voice != voices[i]) continue;
      out[written++] = generation | slot;
      break;
    }
  }
  return written;
}

VoiceHandle AudioImpl::FindVoiceHandle(const AudioVoice* voice) const {
  // An entry taken but not yet bound holds a null voice, so a search for null would match it.
  if (voice == nullptr) return kNoVoice;
  const uint32_t generation = (voiceSetupGeneration_.load() & kHandleSlotMask) << kHandleGenerationShift;
  for (uint32_t slot = 0; slot < kVoiceHandleCount; ++slot) {
    if (voiceHandles_[slot].inUse != 0 && voiceHandles_[slot].voice == voice) return generation | slot;
  }
  return kNoVoice;
}

// Engine hooks -----------------------------------------------------------------------------------

void AudioImpl::SignalSystemEvent() { SetAudioEvent(systemEvent_); }

bool AudioImpl::CreateEngine() {
  // Leaving the starting state is what ends the polling in WaitForEngine, which then returns
  // false.
  engineState_.store(kEngineStateFailed);
  return false;
}

bool AudioImpl::WaitForEngine() {
  while (engineState_.load() == kEngineStateStarting) plat::SleepMilliseconds(kEnginePollMilliseconds);
  return IsEngineRunning();
}

bool AudioImpl::IsEngineRunning() const { return engineState_.load() == kEngineStateRunning; }

void AudioImpl::ShutdownEngine() { engineState_.store(kEngineStateShutDown); }

bool AudioImpl::CreateSystemVoices() { return false; }

void AudioImpl::DestroySystemVoices() {}

bool AudioImpl::CreateAudioOut() { return false; }

void AudioImpl::DestroyAudioOut() {}

void AudioImpl::RunSystemThread(AudioThreadSlot*) {}


}  // namespace vrx::audio
