/*
 * Turns sound requests into heap-allocated command nodes and hands them to the engine object
 * behind the facade. A request is checked first, then its parameters are copied into a block owned
 * by the node, so nothing in the queue depends on the caller's stack. Most requests pass through
 * QueueCommand; PlaySe builds its own node because it needs a key to return as the play id. A node
 * belongs to the engine once EnqueueCommand returns true; until then this code must free it.
 * Requests that fail a check are dropped without reaching the queue.
 */
#include "core/audio/audio.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <new>

#include "core/debug/debug_print.h"
#include "core/vrx_memory.h"

namespace vrx::audio {

Audio::~Audio() { DestroyImpl(); }

void Audio::DestroyImpl() {
  if (impl_ == nullptr) return;
  // Finalize runs before the delete because it stops the engine's threads, which could otherwise
  // still be using the object. Clearing the pointer afterwards makes a second call, such as the
  // destructor's, do nothing.
  impl_->Finalize();
  delete impl_;
  impl_ = nullptr;
}

AudioCommand* Audio::AllocateCommand() {
  void* memory = AllocateMemory(sizeof(AudioCommand));
  // Built in place in framework memory, so a node must go back through FreeCommand and not through
  // delete.
  return memory != nullptr ? new (memory) AudioCommand() : nullptr;
}

void Audio::FreeCommand(AudioCommand* command) {
  if (command == nullptr) return;
  // Only the block's memory is released and no destructor runs for its contents, so a block type
  // must not own anything.
  FreeMemory(command->block);
  command->~AudioCommand();
  FreeMemory(command);
}

bool Audio::AttachCommandBlock(AudioCommand* command, const void* data, uint32_t size) {
  if (command == nullptr || data == nullptr || size == 0) return false;
  void* block = AllocateMemory(size);
  if (block == nullptr) return false;
  // The copy is finished before the old block is released, so a failed allocation leaves the node
  // as it was, and the data may even lie inside the old block.
  std::memcpy(block, data, size);
  FreeMemory(command->block);
  command->block = block;
  command->blockSize = size;
  return true;
}

bool Audio::EnqueueCommand(uint32_t group, AudioCommand* command) {
  if (impl_ == nullptr || command == nullptr) return false;
  return impl_->EnqueueCommand(group, command);
}

void Audio::QueueSeCommand(uint32_t code, const void* block, uint32_t size, uint32_t flags) {
  QueueCommand(kCommandGroupSe, code, block, size, flags);
}

void Audio::QueueCommand(uint32_t group, uint32_t code, const void* block, uint32_t size, uint32_t flags) {
  if (impl_ == nullptr) return;
  AudioCommand* command = AllocateCommand();
  if (command == nullptr) return;
  command->group = group;
  command->code = code;
  command->flags = flags;
  // Without its block the command still goes: its handler then does nothing.
  AttachCommandBlock(command, block, size);
  // After a successful enqueue the node must not be touched here, since a command thread may
  // already have run it.
  if (!EnqueueCommand(group, command)) FreeCommand(command);
}

void Audio::SetVoiceVolume(VoiceHandle voice, float volumeDb, float fade) {
  if (!std::isfinite(volumeDb) || !std::isfinite(fade)) return;
  const VoiceVolumeBlock block{voice, volumeDb, fade, 0};
  QueueSeCommand(kCommandSetVoiceVolume, &block, sizeof(block));
}

// These base versions leave the output untouched, so a caller may read it only after a true
// result.
bool AudioImpl::GetListenerPosition(vmath::Vector3*) const { return false; }

bool AudioImpl::QuerySe(PlayId, SeStatus*) const { return false; }

float AudioImpl::GetVoiceLevel(uint32_t) const { return 0.0f; }

float Audio::GetVoiceLevelDb(uint32_t chrId) const {
  constexpr float kSilentDb = -120.0f;
  if (impl_ == nullptr) return kSilentDb;
  const float level = impl_->GetVoiceLevel(chrId);
  // Not-a-number fails the comparison and reads as silence too.
  if (!(level >= 1e-5f)) return kSilentDb;
  // A level of 1 gives 0 dB, 0.5 about -6 dB and the smallest accepted level, 1e-5, gives -100 dB;
  // anything lower drops straight to -120.
  return 20.0f * std::log10(level);
}

namespace {

// A selector's name would point outside the command once queued; a tag count past the array
// would make the engine read beyond it.
bool IsCarried(const SeSelector& selector, const char* command) {
  // Four tags pass and five are refused, this case without a message.
  if (selector.tagCount > SeSelector::kMaxTags) return false;
  if (selector.name == nullptr) return true;
  VRX_LOG(3, "Audio::%s: sound names in selectors are not supported", command);
  return false;
}

}  // namespace

void Audio::StopSe(const SeSelector& selector, uint32_t maxCount, float fade) {
  if (!std::isfinite(fade) || !IsCarried(selector, "StopSe")) return;
  const StopSeBlock block{selector, maxCount, fade, 0};
  QueueSeCommand(kCommandStopSe, &block, sizeof(block));
}

void Audio::StopGroup(uint32_t group, float fade) {
  SeSelector selector;
  selector.tags[0] = group;
  selector.tagCount = 1;
  // A count of 0 means no limit, so every sound carrying the tag stops.
  StopSe(selector, 0, fade);
}

void Audio::SetSeVolume(const SeSelector& selector, float volumeDb, float fade) {
  if (!std::isfinite(volumeDb) || !std::isfinite(fade) || !IsCarried(selector, "SetSeVolume")) return;
  const SeVolumeBlock block{selector, volumeDb, fade, 0};
  QueueSeCommand(kCommandSetSeVolume, &block, sizeof(block));
}

void Audio::SetGroupVolume(int32_t port, float volumeDb, float fade) {
  if (!std::isfinite(volumeDb) || !std::isfinite(fade)) return;
  const GroupVolumeBlock block{port, volumeDb, fade, 0};
  QueueSeCommand(kCommandSetGroupVolume, &block, sizeof(block));
}

// The command name serves only the refusal message; the code selects what the engine does.
void Audio::QueueSelectorCommand(uint32_t code, const SeSelector& selector, float fade, const char* command) {
  if (!std::isfinite(fade) || !IsCarried(selector, command)) return;
  const SeSelectorFadeBlock block{selector, fade, 0};
  QueueSeCommand(code, &block, sizeof(block));
}

uint32_t Audio::NextCommandKey() {
  static std::atomic<uint32_t> counter{0};
  // Relaxed order is enough because only the uniqueness of the number matters. Keys start at 0, so
  // 0 is a valid play id; when the counter reaches 0xFFFFFFFF that value is skipped and the next
  // key is 0 again.
  uint32_t key = counter.fetch_add(1, std::memory_order_relaxed);
  while (key == kNoPlayId) key = counter.fetch_add(1, std::memory_order_relaxed);
  return key;
}

PlayId Audio::PlaySe(const PlayParam& param) {
  if (impl_ == nullptr) return kNoPlayId;
  bool finite = std::isfinite(param.volume) && std::isfinite(param.pitch) && std::isfinite(param.pan);
  const Envelope& envelope = param.envelope;
  // Envelope and position values are checked only when their part is enabled, so a disabled part
  // may hold anything.
  if (envelope.enabled != 0) {
    for (float value : {envelope.attackTime, envelope.attackLevel, envelope.decayTime, envelope.sustainLevel,
                        envelope.releaseTime}) {
      finite = finite && std::isfinite(value);
    }
  }
  const Audio3dParam& spatial = param.spatial;
  if (spatial.enabled != 0) {
    for (const vmath::Vector3& v : {spatial.axes[0], spatial.axes[1], spatial.axes[2], spatial.position}) {
      finite = finite && std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
    }
    finite = finite && std::isfinite(spatial.radius) && std::isfinite(spatial.range);
  }
  if (!finite || param.tagCount > SeSelector::kMaxTags) return kNoPlayId;
  if (spatial.points != nullptr || spatial.pointCount != 0) {
    VRX_LOG(3, "Audio::PlaySe: 3D points are not supported");
    return kNoPlayId;
  }
  const size_t nameLength = param.name != nullptr ? std::strlen(param.name) : 0;
  // A name that is too long is refused, not cut, because a shortened name could match another
  // sound.
  if (nameLength > PlaySeBlock::kMaxName) return kNoPlayId;

  AudioCommand* command = AllocateCommand();
  if (command == nullptr) return kNoPlayId;
  command->key = NextCommandKey();
  command->group = kCommandGroupSe;
  command->code = kCommandPlaySe;
  command->flags = 0x1 | 0x2 | kCommandFlagEndsBatch;
  auto* block = static_cast<PlaySeBlock*>(AllocateMemory(sizeof(PlaySeBlock)));
  if (block != nullptr) {
    // The empty braces zero the whole name array. With at most 260 bytes copied into 261, the last
    // byte stays zero and the name is always terminated.
    new (block) PlaySeBlock{param, {}};
    // The caller's string may be gone by the time the command runs, so the pointer is dropped and
    // the copy in the block stands in for it.
    block->param.name = nullptr;
    if (nameLength > 0) std::memcpy(block->name, param.name, nameLength);
    command->block = block;
    command->blockSize = sizeof(PlaySeBlock);
  }
  // The key is read before the enqueue because the engine may have freed the node by the time that
  // call returns.
  const PlayId id = command->key;
  if (!EnqueueCommand(kCommandGroupSe, command)) {
    FreeCommand(command);
    return kNoPlayId;
  }
  return id;
}

void Audio::PauseSe(const SeSelector& selector, float fade) { QueueSelectorCommand(kCommandPauseSe, selector, fade, "PauseSe"); }

void Audio::ResumeSe(const SeSelector& selector, float fade) { QueueSelectorCommand(kCommandResumeSe, selector, fade, "ResumeSe");
}

void Audio::QueueAllSeCommand(uint32_t code, float fade) {
  if (!std::isfinite(fade)) return;
  const FadeBlock block{fade, 0};
  // A fade of 0 or -1 sets the batch-ending flag, while 0.5 queues the command without it.
  QueueSeCommand(code, &block, sizeof(block), fade <= 0.0f ? kCommandFlagEndsBatch : 0);
}

void Audio::PauseAllSe(float fade) { QueueAllSeCommand(kCommandPauseAllSe, fade); }

void Audio::ResumeAllSe(float fade) { QueueAllSeCommand(kCommandResumeAllSe, fade); }

void Audio::QueueBgmLineCommand(uint32_t code, int32_t line, float fade) {
  if (!std::isfinite(fade)) return;
  const StreamLineFadeBlock block{line, fade, 0};
  QueueCommand(kCommandGroupBgm, code, &block, sizeof(block), 0);
}

void Audio::PauseBgm(int32_t line, float fade) { QueueBgmLineCommand(kCommandPauseBgm, line, fade); }

void Audio::ResumeBgm(int32_t line, float fade) { QueueBgmLineCommand(kCommandResumeBgm, line, fade); }

}  // namespace vrx::audio
