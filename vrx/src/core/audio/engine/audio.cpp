/*
 * Turns game-side sound and music requests into self-contained command nodes for two queues, one
 * for effects and voices and one for music. A request passes through finite checks, takes a node
 * from the engine through NewCommand, gets its names, arrays and parameter block attached, and
 * ends in Submit, which hands the node over or frees it. Without an engine in impl_ there is no
 * node to fill, so a request ends silently. The level query bypasses the queues and asks the
 * engine directly. The engine is started with a pointer to configuration_, whose paths live in
 * pathPool_, so teardown removes the engine before that memory.
 */
#include "core/audio/engine/audio.h"

#include <cmath>
#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <new>

#include "core/audio/engine/audio_impl.h"
#include "core/audio/out/audio_impl_xaudio2.h"
#include "core/audio/engine/audio_utility_internal.h"
#include "core/debug/debug_print.h"
#include "core/memory/vrx_memory.h"

namespace vrx::audio {

namespace {

bool AllFinite(std::initializer_list<float> values) {
  for (float value : values) {
    // Rejects both infinities and not-a-number, so a bad float is stopped on the caller's thread
    // and does not reach a command handler.
    if (!std::isfinite(value)) return false;
  }
  return true;
}

bool IsFinite(const vmath::Vector3& v) { return AllFinite({v.x, v.y, v.z}); }

// The checks of a play: envelope values only with the envelope on, 3D values only with 3D on.
bool IsPlayFinite(const PlayParam& param) {
  if (!AllFinite({param.loadTimeout, param.volume, param.pitch, param.pan})) return false;
  const Envelope& envelope = param.envelope;
  if (envelope.enabled != 0 && !AllFinite({envelope.attackTime, envelope.attackLevel, envelope.decayTime,
                                           envelope.sustainLevel, envelope.releaseTime})) {
    return false;
  }
  const Audio3dParam& spatial = param.spatial;
  if (spatial.enabled == 0) return true;
  for (const vmath::Vector3& axis : spatial.axes) {
    if (!IsFinite(axis)) return false;
  }
  if (!IsFinite(spatial.position) || !AllFinite({spatial.nearDistance, spatial.farDistance})) return false;
  // A null array passes whatever pointCount says, because PlaySe then sets the count of its copy
  // to 0.
  if (spatial.points == nullptr) return true;
  for (uint32_t i = 0; i < spatial.pointCount; ++i) {
    if (!IsFinite(spatial.points[i])) return false;
  }
  return true;
}

bool IsReverbFinite(const ReverbParam& r) {
  return AllFinite({r.room, r.roomHF, r.hfReference, r.decayTime, r.decayHFRatio, r.reflections, r.reflectionsDelay,
                    r.reverb, r.reverbDelay, r.diffusion, r.density});
}

// 0 becomes 1 and a count above the limit the limit; true when it was above.
bool ClampCount(uint32_t* count, uint32_t limit) {
  // With a limit of 256, 0 becomes 1 and returns false, 256 stays and returns false, and 300
  // becomes 256 and returns true. Raising 0 to 1 is therefore not reported to the caller.
  if (*count == 0) *count = 1;
  if (*count <= limit) return false;
  *count = limit;
  return true;
}

// Points the selector at the command's own copy of its name; false when it cannot be had.
bool CopySelectorName(AudioCommand* command, SeSelector* selector) {
  // A null name means the criterion is not given, so it counts as success and nothing is stored.
  if (selector->name == nullptr) return true;
  selector->name = StoreCommandString(&command->storage, selector->name, kMaxCommandName);
  return selector->name != nullptr;
}

}  // namespace

Audio::~Audio() {
  // The engine goes first because it was started with configuration_, whose path pointers lead
  // into the pool freed next.
  DestroyImpl();
  FreeMemory(pathPool_);
}

void Audio::DestroyImpl() {
  if (impl_ == nullptr) return;
  impl_->Finalize();
  delete impl_;
  // Clearing the pointer makes a second call a no-op and lets Initialize start a new engine. The
  // configuration and its path pool stay in place.
  impl_ = nullptr;
}

// An override must also allocate with new, since DestroyImpl releases the engine with delete. The
// non-throwing form turns a lack of memory into the null that Initialize tests for.
AudioImpl* Audio::CreateImpl() { return new (std::nothrow) AudioImpl_XAudio2(); }

// Works in two passes: the first adds up the path lengths, the second packs the strings into one
// allocation and redirects each entry to its copy. Paths "se" and "bgm" need 3 + 4 = 7 bytes, with
// the second copy starting at offset 3. Both passes must skip the same null entries and count the
// terminator alike, or the writes would overrun the pool.
bool Audio::CopyBaseDirectories() {
  FreeMemory(pathPool_);
  pathPool_ = nullptr;
  uint64_t size = 0;
  for (const BaseDirectory& entry : configuration_.baseDirectories) {
    if (entry.path != nullptr) size += std::strlen(entry.path) + 1;
  }
  // Even an empty path adds its terminator, so the size is 0 only when no entry has a path. The
  // pool then stays null and the copy loop skips every entry.
  if (size > 0) {
    pathPool_ = static_cast<char*>(AllocateMemory(size));
    if (pathPool_ == nullptr) return false;
  }
  char* write = pathPool_;
  for (BaseDirectory& entry : configuration_.baseDirectories) {
    if (entry.path == nullptr) continue;
    const std::size_t length = std::strlen(entry.path);
    std::memcpy(write, entry.path, length + 1);
    entry.path = write;
    write += length + 1;
  }
  return true;
}

bool Audio::Initialize(const InitParam& configuration) {
  // This test comes before the assignment below, so a refused second call cannot replace the
  // configuration a running engine was started with.
  if (impl_ != nullptr) {
    VRX_LOG(2, "オーディオシステムは既に初期化済みです。");
    return false;
  }
  configuration_ = configuration;
  // A copy cut short by a lack of memory is no configuration to start with, and the paths must
  // not stay the caller's.
  if (configuration_.baseDirectories.GetCount() != configuration.baseDirectories.GetCount() ||
      configuration_.buses.GetCount() != configuration.buses.GetCount() || !CopyBaseDirectories()) {
    // If the path copy failed, the entries still hold the caller's pointers. Clearing them keeps
    // GetConfiguration from exposing memory the facade does not own.
    configuration_.baseDirectories.Clear();
    return false;
  }
  // The requested value is saved because ClampCount overwrites the field, and the message reports
  // both the request and the limit.
  const uint32_t maxSe = configuration_.maxSimultaneousSe;
  if (ClampCount(&configuration_.maxSimultaneousSe, kMaxSimultaneousSe)) {
    VRX_LOG(2, "SEの最大同時再生数に%dが指定されましたが、許容最大値は%dです", static_cast<int>(maxSe),
            static_cast<int>(kMaxSimultaneousSe));
  }
  const uint32_t lines = configuration_.streamLineCount;
  if (ClampCount(&configuration_.streamLineCount, kMaxStreamLines)) {
    VRX_LOG(2, "ストリーミングライン数に%dが指定されましたが、許容最大値は%dです", static_cast<int>(lines),
            static_cast<int>(kMaxStreamLines));
  }
  impl_ = CreateImpl();
  if (impl_ != nullptr && impl_->Initialize(&configuration_)) return true;
  // Also reached when the engine exists but its Initialize returned false, so Finalize has to cope
  // with an engine that never fully started.
  DestroyImpl();
  return false;
}

// The command interface -------------------------------------------------------------------------

AudioCommand* Audio::AllocateCommand(bool withKey) { return AllocateCommandNode(withKey); }

void Audio::FreeCommand(AudioCommand* command) { FreeCommandNode(command); }

bool Audio::AttachCommandBlock(AudioCommand* command, const void* data, uint32_t size) {
  return SetCommandBlock(command, data, size);
}

bool Audio::EnqueueCommand(uint32_t group, AudioCommand* command) {
  if (impl_ == nullptr || command == nullptr) return false;
  return impl_->EnqueueCommand(group, command);
}

AudioCommand* Audio::NewCommand(uint32_t group, uint32_t code, uint32_t flags, bool withKey) const {
  if (impl_ == nullptr) return nullptr;
  AudioCommand* command = impl_->AllocateCommand(withKey);
  if (command == nullptr) return nullptr;
  command->group = group;
  command->code = code;
  command->flags = flags;
  return command;
}

// Takes over the node in either case: the engine owns it on success and it is freed here on
// refusal, so callers must not touch it afterwards. There is no null check on impl_, because a
// node from NewCommand already proves that an engine exists.
bool Audio::Submit(uint32_t group, AudioCommand* command) const {
  if (impl_->EnqueueCommand(group, command)) return true;
  impl_->FreeCommand(command);
  return false;
}

// Without its block a command still goes: its handler then does nothing.
template <typename Block>
void Audio::QueueBlock(uint32_t group, uint32_t code, const Block& block, uint32_t flags) {
  AudioCommand* command = NewCommand(group, code, flags, false);
  if (command == nullptr) return;
  // The parameters are copied as raw bytes of the block's size, so a block type has to stay plain
  // data without owning members.
  AttachCommandBlock(command, &block, sizeof(block));
  Submit(group, command);
}

// A selector whose name could not be copied would match more than was asked: it is dropped.
template <typename Block>
void Audio::QueueSelectorBlock(uint32_t code, Block block) {
  // A larger count would lead a reader of the block past the end of the four-element tag array.
  if (block.selector.tagCount > SeSelector::kMaxTags) return;
  AudioCommand* command = NewCommand(kCommandGroupSe, code, 0, false);
  if (command == nullptr) return;
  if (!CopySelectorName(command, &block.selector)) {
    impl_->FreeCommand(command);
    return;
  }
  AttachCommandBlock(command, &block, sizeof(block));
  Submit(kCommandGroupSe, command);
}

// Voices and effects ----------------------------------------------------------------------------

void Audio::SetVoiceVolume(VoiceHandle voice, float volumeDb, float fade) {
  if (!AllFinite({volumeDb, fade})) return;
  // These blocks are filled by position, so the order of the values must follow the field order in
  // the header. The closing 0 is the curve.
  QueueBlock(kCommandGroupSe, kCommandSetVoiceVolume, VoiceVolumeBlock{voice, volumeDb, fade, 0});
}

void Audio::SetGroupVolume(int32_t port, float volumeDb, float fade) {
  if (!AllFinite({volumeDb, fade})) return;
  QueueBlock(kCommandGroupSe, kCommandSetGroupVolume, GroupVolumeBlock{port, volumeDb, fade, 0});
}

void Audio::SetReverbParam(VoiceHandle voice, const ReverbParam& reverb) {
  if (!IsReverbFinite(reverb)) return;
  QueueBlock(kCommandGroupSe, kCommandSetReverbParam, ReverbBlock{voice, reverb});
}

void Audio::SetCompressorParam(VoiceHandle voice, const CompressorParam& compressor, float fade) {
  const CompressorParam& c = compressor;
  if (!AllFinite({c.threshold, c.ratio, c.attackTime, c.releaseTime, c.makeUpGain, fade})) return;
  QueueBlock(kCommandGroupSe, kCommandSetCompressorParam, CompressorBlock{voice, compressor, fade, 0});
}

// Sound effects ---------------------------------------------------------------------------------

PlayId Audio::PlaySe(const PlayParam& param) {
  if (impl_ == nullptr || !IsPlayFinite(param) || param.tagCount > PlayParam::kMaxTags) return kNoPlayId;
  AudioCommand* command = NewCommand(kCommandGroupSe, kCommandPlaySe,
                                     kCommandFlagSelectorTarget | kCommandFlagPassesEquals | kCommandFlagEndsBatch, true);
  if (command == nullptr) return kNoPlayId;
  // Works on a copy because the name and points pointers are replaced by ones into the command's
  // storage, while the caller's parameters stay untouched.
  PlayParam copy = param;
  copy.name = StoreCommandString(&command->storage, param.name, kMaxCommandName);
  const Audio3dParam& spatial = param.spatial;
  const bool hasPoints = spatial.points != nullptr && spatial.pointCount > 0;
  // The points are copied even when 3D is off, in which case IsPlayFinite has not looked at them.
  // The count is widened to 64 bits first so that the byte size cannot wrap at 32 bits.
  copy.spatial.points = hasPoints ? static_cast<const vmath::Vector3*>(StoreCommandBlob(
                                        &command->storage, spatial.points,
                                        static_cast<uint64_t>(spatial.pointCount) * sizeof(vmath::Vector3)))
                                  : nullptr;
  // Keeps the pair consistent: a null array never travels with a count above 0.
  if (!hasPoints) copy.spatial.pointCount = 0;
  // A play that lost its name or points would sound as something else.
  if ((param.name != nullptr && copy.name == nullptr) || (hasPoints && copy.spatial.points == nullptr)) {
    impl_->FreeCommand(command);
    return kNoPlayId;
  }
  // The timeout counts from queueing, on the clock the command threads stamp with.
  if (param.loadTimeout > 0.0f) command->firstAttemptTime = CommandTime();
  AttachCommandBlock(command, &copy, sizeof(copy));
  // The engine may run and free the command as soon as it has it.
  const PlayId playId = command->key;
  if (!Submit(kCommandGroupSe, command)) return kNoPlayId;
  // Waits by key and not by node, since the node may already be freed. This blocks the calling
  // thread.
  if (param.waitUntilTaken != 0) impl_->WaitForCommand(kCommandGroupSe, playId);
  return playId;
}

void Audio::StopSe(const SeSelector& selector, uint32_t maxCount, float fade) {
  if (!std::isfinite(fade)) return;
  QueueSelectorBlock(kCommandStopSe, StopSeBlock{selector, maxCount, fade, 0});
}

void Audio::StopGroup(uint32_t group, float fade) {
  SeSelector selector;
  selector.tags[0] = group;
  selector.tagCount = 1;
  // One tag is the only criterion given, so group 7 selects the tracks carrying tag 7. The 0 for
  // maxCount stops all of them, and StopSe checks the fade.
  StopSe(selector, 0, fade);
}

void Audio::PauseSe(const SeSelector& selector, float fade) {
  if (!std::isfinite(fade)) return;
  QueueSelectorBlock(kCommandPauseSe, SeSelectorFadeBlock{selector, fade, 0});
}

void Audio::ResumeSe(const SeSelector& selector, float fade) {
  if (!std::isfinite(fade)) return;
  QueueSelectorBlock(kCommandResumeSe, SeSelectorFadeBlock{selector, fade, 0});
}

void Audio::QueueAllSeCommand(uint32_t code, float fade) {
  if (!std::isfinite(fade)) return;
  // A fade of 0 sets the flag and a fade of 0.5 leaves it off. The fade value itself is queued
  // unchanged, even when negative.
  QueueBlock(kCommandGroupSe, code, FadeBlock{fade, 0}, fade <= 0.0f ? kCommandFlagEndsBatch : 0);
}

void Audio::PauseAllSe(float fade) { QueueAllSeCommand(kCommandPauseAllSe, fade); }

void Audio::ResumeAllSe(float fade) { QueueAllSeCommand(kCommandResumeAllSe, fade); }

void Audio::SetSeVolume(const SeSelector& selector, float volumeDb, float fade) {
  if (!AllFinite({volumeDb, fade})) return;
  QueueSelectorBlock(kCommandSetSeVolume, SeVolumeBlock{selector, volumeDb, fade, 0});
}

void Audio::SetSePitch(const SeSelector& selector, float pitch, float fade, int32_t curve) {
  if (!AllFinite({pitch, fade})) return;
  // Unlike the other fading calls here, which queue 0, this one forwards the caller's curve.
  QueueSelectorBlock(kCommandSetSePitch, SePitchBlock{selector, pitch, fade, curve});
}

void Audio::SetListener(const vmath::Vector3& position, const vmath::Vector3& front) {
  if (!IsFinite(position) || !IsFinite(front)) return;
  QueueBlock(kCommandGroupSe, kCommandSetListener,
             ListenerBlock{{position.x, position.y, position.z}, {front.x, front.y, front.z}});
}

void Audio::SetSoundParams(const SoundParam* records, uint32_t count) {
  if (impl_ == nullptr) return;
  if (records != nullptr) {
    for (uint32_t i = 0; i < count; ++i) {
      const SoundDefaults& d = records[i].defaults;
      // One bad record drops the whole set before anything is queued, so the defaults already in
      // force remain. A null array skips the loop and goes on as a request to clear them.
      if (!AllFinite({d.minInterval, d.limitDistance, d.distanceWeight, d.ageWeight, d.stealFade})) return;
    }
  }
  AudioCommand* command = NewCommand(kCommandGroupSe, kCommandSetSoundParams, 0, false);
  if (command == nullptr) return;
  StoreSoundParamArray(command, records, count);
  Submit(kCommandGroupSe, command);
}

// Music -----------------------------------------------------------------------------------------

bool IsSameSoundName(const char* path, const char* soundName) {
  if (path == nullptr || soundName == nullptr) return false;
  char name[kSoundNameSize];
  MakeSoundName(name, path);
  return std::strcmp(name, soundName) == 0;
}

void Audio::PlayBgm(const StreamPlayParam& param) {
  if (impl_ == nullptr || !std::isfinite(param.startVolume)) return;
  // The command is keyed, but the key is not returned: later calls address the music by its stream
  // line.
  AudioCommand* command = NewCommand(kCommandGroupBgm, kCommandPlayBgm, 0, true);
  if (command == nullptr) return;
  StreamPlayParam copy = param;
  copy.name = StoreCommandString(&command->storage, param.name, kMaxCommandName);
  if (param.name != nullptr && copy.name == nullptr) {
    impl_->FreeCommand(command);
    return;
  }
  AttachCommandBlock(command, &copy, sizeof(copy));
  Submit(kCommandGroupBgm, command);
}

void Audio::PlayBgmMultiTrack(const StreamPlayParam* entries, uint32_t count) {
  if (impl_ == nullptr || entries == nullptr) return;
  for (uint32_t i = 0; i < count; ++i) {
    if (!std::isfinite(entries[i].startVolume)) return;
  }
  bool repeated = false;
  for (uint32_t i = 1; i < count; ++i) {
    for (uint32_t j = 0; j < i; ++j) {
      if (entries[j].line != entries[i].line) continue;
      VRX_LOG(2, "マルチトラック再生パラメータに、ストリームラインID(%d)を使用するトラックが複数あります",
              static_cast<int>(entries[i].line));
      repeated = true;
      break;
    }
  }
  if (repeated) return;
  AudioCommand* command = NewCommand(kCommandGroupBgm, kCommandPlayBgmMultiTrack, 0, true);
  if (command == nullptr) return;
  StoreMultiTrackArray(command, entries, count);
  Submit(kCommandGroupBgm, command);
}

void Audio::QueueBgmLineCommand(uint32_t code, StreamLineId line, float fade) {
  if (!std::isfinite(fade)) return;
  QueueBlock(kCommandGroupBgm, code, StreamLineFadeBlock{line, fade, 0});
}

void Audio::PauseBgm(StreamLineId line, float fade) { QueueBgmLineCommand(kCommandPauseBgm, line, fade); }

void Audio::ResumeBgm(StreamLineId line, float fade) { QueueBgmLineCommand(kCommandResumeBgm, line, fade); }

void Audio::StopBgm(StreamLineId line, float fade) { QueueBgmLineCommand(kCommandStopBgm, line, fade); }

void Audio::SetBgmVolume(StreamLineId line, float volumeDb, float fade) {
  if (!AllFinite({volumeDb, fade})) return;
  QueueBlock(kCommandGroupBgm, kCommandSetBgmVolume, BgmVolumeBlock{line, volumeDb, fade, 0});
}

// Queries ---------------------------------------------------------------------------------------

float Audio::GetVoiceLevelDb(uint32_t chrId) const {
  constexpr float kSilentDb = -120.0f;
  if (impl_ == nullptr) return kSilentDb;
  const float level = impl_->GetVoiceLevel(chrId);
  // Not-a-number fails the comparison and reads as silence too.
  if (!(level >= 1e-5f)) return kSilentDb;
  return 20.0f * std::log10(level);
}

}  // namespace vrx::audio
