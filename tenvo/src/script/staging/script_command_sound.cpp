/*
 * Turns numbered script commands into audio work. The constructor registers each entry, and a
 * command then reads its numbered arguments from the thread and passes them to the sound manager,
 * the music, a chara or the audio engine. Voice-graph commands name voices by bus number; the
 * sound manager's bus map turns that number into an engine handle, so a script begins a setup,
 * creates voices on buses, connects them and ends the setup before other commands refer to those
 * buses. Most graph changes are queued for the engine, while beginning and ending a setup also
 * wait for it.
 */
#include "script/staging/script_command_sound.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/audio/engine/audio.h"
#include "core/audio/engine/audio_impl.h"
#include "core/audio/effect/audio_reverb_param.h"
#include "core/audio/engine/audio_utility_internal.h"
#include "battle/manager/battle_script_command.h"
#include "chara/actor/chara_actor.h"
#include "core/debug/debug_print.h"
#include "core/graphics/model/dag_node.h"
#include "core/graphics/model/model_instance.h"
#include "core/scene/scene_env_sound_actor.h"
#include "datatable/manager/datatable_manager.h"
#include "datatable/world/datatable_place.h"
#include "datatable/world/datatable_sound.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "fieldmap/manager/fieldmap_places.h"
#include "fieldmap/objects/fieldmap_object_actor.h"
#include "sound/sound_manager.h"
#include "sound/sound_music.h"

namespace tenvo::script {
namespace {

using vrx::audio::Audio;
using vrx::audio::AudioCommand;
using vrx::audio::VoiceHandle;
constexpr uint32_t kSoundNormal = vrx::script::command::CommandFlag::kNormal;
// The bus number scripts pass for "no bus". The selector then leaves its voice unset, and the
// voice flag commands do nothing.
constexpr int32_t kSoundNoBus = -1;
constexpr uint32_t kSoundVoiceName = 64;
constexpr float kSoundVoiceStopFade = 0.1f;

// Looks the bus up at the moment a command is issued, so the handle sent is the one bound then. A
// bus not yet filled by ScpSoundCreateVoice, or cleared by a new setup, gives no live voice, and a
// missing sound manager reads as kNoVoice.
VoiceHandle SoundBusVoice(int32_t bus) {
  const sound::Manager* sounds = sound::Manager::GetInstance();
  return sounds != nullptr ? sounds->GetBusVoice(bus) : vrx::audio::kNoVoice;
}

// Queues one voice-graph or sound-effect command with its block; nothing without an engine.
template <typename Block>
void SoundQueue(uint32_t code, const Block& block) {
  Audio* audio = Audio::GetInstance();
  if (audio == nullptr || audio->GetImpl() == nullptr) return;
  // The false asks for a command without a key: nobody waits for it, unlike the setup commands,
  // which request a key and block on it.
  AudioCommand* command = Audio::AllocateCommand(false);
  if (command == nullptr) return;
  command->group = vrx::audio::kCommandGroupSe;
  command->code = code;
  // Until the queue accepts it, the command belongs to this function, so a failure of either step
  // must give it back here. The short circuit keeps a command without its block out of the queue.
  // After a successful enqueue it must not be touched again.
  if (!Audio::AttachCommandBlock(command, &block, sizeof(block)) ||
      !audio->EnqueueCommand(vrx::audio::kCommandGroupSe, command)) {
    Audio::FreeCommand(command);
  }
}

// A selector of the given tag and bus (-1: not given); with neither it matches nothing.
vrx::audio::SeSelector SoundSelector(int32_t tag, int32_t bus) {
  // Conditions that are not given keep the selector's defaults. Tag 7 with bus -1 gives one tag,
  // 7, and an untouched voice; tag -1 with bus 2 gives no tag and the voice bound to bus 2.
  vrx::audio::SeSelector selector;
  if (tag != -1) {
    selector.tags[0] = static_cast<uint32_t>(tag);
    selector.tagCount = 1;
  }
  if (bus != kSoundNoBus) selector.voice = SoundBusVoice(bus);
  return selector;
}

const datatable::SETableData* SoundSeRow(int32_t id) {
  // Id 0 means no sound effect and returns quietly; a missing table or an unknown id is logged.
  // Callers must test for null in both cases.
  if (id == 0) return nullptr;
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  const datatable::SETable* table = tables != nullptr ? tables->GetSETable() : nullptr;
  const datatable::SETableData* row = table != nullptr ? table->Find(static_cast<uint32_t>(id)) : nullptr;
  if (row == nullptr) VRX_LOG(3, "SEパラメータが見つかりません(id = %d)", id);
  return row;
}

// Sets the thread's wait while `waiting`, clears it otherwise.
void SoundHold(Thread* thread, bool waiting) {
  if (waiting) {
    thread->AddRunState(vrx::script::ThreadState::kCommandWait);
  } else {
    // Clearing matters as much as setting: a later run of the same wait command that finds the
    // sound finished releases the thread here.
    thread->ClearRunState(vrx::script::ThreadState::kCommandWait);
  }
}

}  // namespace

// Entries below kVirtualCount get flags but no handler, because they are reached through
// VirtualCommand. The others bind a member function directly. The number given to SetHandler is
// the entry number that scripts use, so moving a line to another number changes what existing
// scripts call.
CommandSound::CommandSound() {
  for (uint32_t i = 0; i < kVirtualCount; ++i) AddFlags(i, kSoundNormal);
  SetHandler(27, &CommandSound::ScpSoundPlaySEOnObject, kSoundNormal);
  // Entry 28 stays registered with an empty handler, so the entries after it keep their numbers
  // and a script that calls it gets no effect.
  SetEmptyHandler(28, kSoundNormal);
  SetHandler(29, &CommandSound::ScpSoundPlayBGM, kSoundNormal);
  SetHandler(30, &CommandSound::ScpSoundStopBGMLine, kSoundNormal);
  SetHandler(31, &CommandSound::ScpSoundWaitBGM, kSoundNormal);
  SetHandler(32, &CommandSound::ScpSoundPlayVoice, kSoundNormal);
  SetHandler(33, &CommandSound::ScpSoundPlayVoiceAt, kSoundNormal);
  SetHandler(34, &CommandSound::ScpSoundPlayRandomVoice, kSoundNormal);
  SetHandler(35, &CommandSound::ScpSoundPlayRandomVoiceAt, kSoundNormal);
  SetHandler(36, &CommandSound::ScpSoundStopCharaVoice, kSoundNormal);
  SetHandler(37, &CommandSound::ScpSoundWaitVoice, kSoundNormal);
  SetHandler(38, &CommandSound::ScpSoundSetEnvSEEnabled, kSoundNormal);
  SetHandler(39, &CommandSound::ScpSoundSetEnvSEPlace, kSoundNormal);
  SetHandler(40, &CommandSound::ScpSoundPlayMapBGMByPlace, kSoundNormal);
  SetHandler(41, &CommandSound::ScpSoundSetBGMLineVolume, kSoundNormal);
  SetHandler(42, &CommandSound::ScpSoundPlayBattleBGM, kSoundNormal);
  SetHandler(43, &CommandSound::ScpSoundIsBGMPlaying, kSoundNormal);
  SetHandler(44, &CommandSound::ScpSoundIsVoicePlaying, kSoundNormal);
}

void CommandSound::VirtualCommand(uint32_t slot, Thread* thread) {
  using Handler = void (CommandSound::*)(Thread*);
  // The order is the contract here: position in the table equals entry number. With the first
  // virtual slot at 5, slot 21 gives index 16, which is ScpSoundPlaySE. Inserting a row in the
  // middle would shift every later command.
  static constexpr Handler kHandlers[kVirtualCount] = {
      &CommandSound::ScpSoundBeginVoiceSetup,   &CommandSound::ScpSoundEndVoiceSetup,
      &CommandSound::ScpSoundCreateVoice,       &CommandSound::ScpSoundConnectVoice,
      &CommandSound::ScpSoundConnectVoiceToMaster, &CommandSound::ScpSoundSetFilterParam,
      &CommandSound::ScpSoundDisableFilter,     &CommandSound::ScpSoundSetReverbParam,
      &CommandSound::ScpSoundSetReverbPreset,   &CommandSound::ScpSoundDisableReverb,
      &CommandSound::ScpSoundSetDelayParam,     &CommandSound::ScpSoundDisableDelay,
      &CommandSound::ScpSoundSetCompressorParam, &CommandSound::ScpSoundDisableCompressor,
      &CommandSound::ScpSoundSetVoiceVolume,    &CommandSound::ScpSoundSetVoicePortVolume,
      &CommandSound::ScpSoundPlaySE,            &CommandSound::ScpSoundPlaySEEnvelope,
      &CommandSound::ScpSoundPlaySEOnChara,     &CommandSound::ScpSoundPlaySEOnCharaEnvelope,
      &CommandSound::ScpSoundStopSE,            &CommandSound::ScpSoundStopSEBySelector,
      &CommandSound::ScpSoundSetSEVolume,       &CommandSound::ScpSoundSetSEVolumeBySelector,
      &CommandSound::ScpSoundSetSEPitch,        &CommandSound::ScpSoundSetVoiceFlags,
      &CommandSound::ScpSoundClearVoiceFlags,
  };
  // The lower bound is tested first because the subtraction is unsigned: slot 4 minus 5 would wrap
  // to a huge value instead of going negative.
  if (slot < kFirstVirtualSlot || slot - kFirstVirtualSlot >= kVirtualCount) return;
  // These members are virtual, so calling through the pointer still reaches an override in a
  // derived class. The null test covers table positions left without an initializer should
  // kVirtualCount grow past the listed rows.
  if (const Handler handler = kHandlers[slot - kFirstVirtualSlot]) (this->*handler)(thread);
}

// The voice graph ----------------------------------------------------------------------------------

namespace {

// Queues a keyed setup command that ends its batch and returns once the engine has run it.
void SoundRunSetupCommand(uint32_t code) {
  Audio* audio = Audio::GetInstance();
  if (audio == nullptr || audio->GetImpl() == nullptr) return;
  // The true requests a keyed command; the key is what the wait at the end recognises it by.
  AudioCommand* command = Audio::AllocateCommand(true);
  if (command == nullptr) return;
  command->group = vrx::audio::kCommandGroupSe;
  command->code = code;
  command->flags = vrx::audio::kCommandFlagEndsBatch;
  // The key is copied before queuing, since the command belongs to the engine afterwards and may
  // already have been run and reused by the time the wait starts.
  const uint32_t key = command->key;
  if (!audio->EnqueueCommand(vrx::audio::kCommandGroupSe, command)) {
    Audio::FreeCommand(command);
    // Returning here skips the wait: a command that was not queued will not run, so waiting for
    // its key would have nothing to end it.
    return;
  }
  audio->GetImpl()->WaitForCommand(vrx::audio::kCommandGroupSe, key);
}

}  // namespace

void CommandSound::ScpSoundBeginVoiceSetup(Thread*) {
  // The engine's new setup makes every earlier voice handle stale: the bus map forgets them, so
  // that the setup's voices can be bound again.
  if (sound::Manager* sounds = sound::Manager::GetInstance()) {
    for (int32_t bus = 0; bus < sound::Manager::kBusCount; ++bus) sounds->SetBusVoice(bus, vrx::audio::kNoVoice);
  }
  // Because this blocks until the engine has begun the setup, the create and connect commands that
  // the script issues next are queued after that point. The bus map is cleared first, even when
  // there is no engine to run the command.
  SoundRunSetupCommand(vrx::audio::kCommandBeginVoiceSetup);
}

// Blocks like the begin command, so the script goes on once the engine has processed the end of
// the setup. The bus map is left as the create commands filled it.
void CommandSound::ScpSoundEndVoiceSetup(Thread*) { SoundRunSetupCommand(vrx::audio::kCommandEndVoiceSetup); }

// Creates a voice and binds it to the bus of argument 1. The handle is reserved here on the script
// side and sent along with the creation command, so the bus can be used by the next connect or
// effect command without waiting for the engine to build the voice.
void CommandSound::ScpSoundCreateVoice(Thread* thread) {
  sound::Manager* sounds = sound::Manager::GetInstance();
  const int32_t bus = thread->GetArgInt(1);
  if (sounds == nullptr) return;
  // The range is checked before the bus number is used as a map position, as it comes straight
  // from the script.
  if (bus < 0 || bus >= sound::Manager::kBusCount) {
    VRX_LOG(3, "ボイスIDが範囲外です(id = %d)", bus);
    return;
  }
  // A bus holds one voice per setup. Replacing the handle would lose the way to reach the first
  // voice, so a second creation is refused until ScpSoundBeginVoiceSetup clears the map.
  if (sounds->GetBusVoice(bus) != vrx::audio::kNoVoice) {
    VRX_LOG(3, kMessageVoiceMadeAlready, bus);
    return;
  }
  VoiceHandle handle = vrx::audio::kNoVoice;
  Audio* audio = Audio::GetInstance();
  vrx::audio::AudioImpl* impl = audio != nullptr ? audio->GetImpl() : nullptr;
  AudioCommand* command = impl != nullptr ? Audio::AllocateCommand(false) : nullptr;
  if (command != nullptr) {
    handle = impl->AllocateVoiceHandle();
    command->group = vrx::audio::kCommandGroupSe;
    command->code = vrx::audio::kCommandCreateVoice;
    // The name goes into the command's own storage, limited by kSoundVoiceName, because the engine
    // reads it after this function has returned and cannot depend on the script's argument string.
    const char* name = vrx::audio::StoreCommandString(&command->storage, thread->GetArgString(4), kSoundVoiceName);
    const vrx::audio::CreateVoiceBlock block{name, thread->GetArgInt(2), handle,
                                             static_cast<uint8_t>(thread->GetArgInt(3) != 0 ? 1 : 0)};
    // All three failures share one cleanup: the command is freed, the handle too if one was
    // obtained, and the local handle goes back to kNoVoice so that the bus is not bound to a voice
    // that will not exist.
    if (handle == vrx::audio::kNoVoice || !Audio::AttachCommandBlock(command, &block, sizeof(block)) ||
        !audio->EnqueueCommand(vrx::audio::kCommandGroupSe, command)) {
      Audio::FreeCommand(command);
      if (handle != vrx::audio::kNoVoice) impl->FreeVoiceHandle(handle);
      handle = vrx::audio::kNoVoice;
    }
  }
  // Reached on failure as well, where it stores kNoVoice: the bus remains free and a later create
  // command for it can try again.
  sounds->SetBusVoice(bus, handle);
}

// Both ends of the connection are looked up in the bus map now, not when the engine runs the
// command, so both voices must have been created earlier in the script.
void CommandSound::ScpSoundConnectVoice(Thread* thread) {
  const float volume = thread->GetArgFloat(3);
  // An infinite or NaN volume drops the whole connection rather than making it with a substitute
  // level.
  if (!std::isfinite(volume)) return;
  SoundQueue(vrx::audio::kCommandConnectVoice,
             vrx::audio::ConnectVoiceBlock{SoundBusVoice(thread->GetArgInt(1)), thread->GetArgInt(2), volume,
                                           SoundBusVoice(thread->GetArgInt(4)), thread->GetArgInt(5)});
}

void CommandSound::ScpSoundConnectVoiceToMaster(Thread* thread) {
  const float volume = thread->GetArgFloat(3);
  if (!std::isfinite(volume)) return;
  SoundQueue(vrx::audio::kCommandConnectVoiceToMaster,
             vrx::audio::ConnectToMasterBlock{SoundBusVoice(thread->GetArgInt(1)), thread->GetArgInt(2), volume,
                                              thread->GetArgInt(4)});
}

void CommandSound::ScpSoundSetFilterParam(Thread* thread) {
  const float frequency = thread->GetArgFloat(4);
  const float q = thread->GetArgFloat(5);
  const float fade = thread->GetArgFloat(6);
  // One bad value rejects all three, so the filter keeps its former settings instead of receiving
  // a partly changed set.
  if (!std::isfinite(frequency) || !std::isfinite(q) || !std::isfinite(fade)) return;
  SoundQueue(vrx::audio::kCommandSetFilterParam,
             vrx::audio::FilterParamBlock{SoundBusVoice(thread->GetArgInt(1)), thread->GetArgInt(2),
                                          static_cast<uint32_t>(thread->GetArgInt(3)), frequency, q, fade, 0});
}

void CommandSound::ScpSoundDisableFilter(Thread* thread) {
  // The fade is fixed at 0 here; scripts that want a gradual change have the fade argument of
  // ScpSoundSetFilterParam.
  SoundQueue(vrx::audio::kCommandDisableFilter,
             vrx::audio::FilterFadeBlock{SoundBusVoice(thread->GetArgInt(1)), thread->GetArgInt(2), 0.0f, 0});
}

void CommandSound::ScpSoundSetReverbParam(Thread* thread) {
  vrx::audio::ReverbParam reverb;
  struct Range {
    float vrx::audio::ReverbParam::*field;
    float low;
    float high;
  };
  // Row order is argument order: row 0 takes argument 2 and the last, row 10, takes argument 12. A
  // new field therefore has to go at the end, or existing scripts would feed their values to the
  // wrong fields.
  static constexpr Range kRanges[] = {
      {&vrx::audio::ReverbParam::room, -10000.0f, 0.0f},
      {&vrx::audio::ReverbParam::roomHF, -10000.0f, 0.0f},
      {&vrx::audio::ReverbParam::hfReference, 20.0f, 20000.0f},
      {&vrx::audio::ReverbParam::decayTime, 0.1f, 20.0f},
      {&vrx::audio::ReverbParam::decayHFRatio, 0.1f, 2.0f},
      {&vrx::audio::ReverbParam::reflections, -10000.0f, 1000.0f},
      {&vrx::audio::ReverbParam::reflectionsDelay, 0.001f, 0.3f},
      {&vrx::audio::ReverbParam::reverb, -10000.0f, 2000.0f},
      {&vrx::audio::ReverbParam::reverbDelay, 0.0f, 0.1f},
      {&vrx::audio::ReverbParam::diffusion, 0.1f, 100.0f},
      {&vrx::audio::ReverbParam::density, 0.1f, 100.0f},
  };
  for (uint32_t i = 0; i < std::size(kRanges); ++i) {
    // Out-of-range values are moved to the nearest limit instead of refusing the command. Decay
    // time is row 3 and so reads argument 5: a script's 50 becomes 20, and a missing argument,
    // read as 0, becomes 0.1.
    reverb.*kRanges[i].field = std::clamp(thread->GetArgFloat(2 + i), kRanges[i].low, kRanges[i].high);
  }
  if (Audio* audio = Audio::GetInstance()) audio->SetReverbParam(SoundBusVoice(thread->GetArgInt(1)), reverb);
}

void CommandSound::ScpSoundSetReverbPreset(Thread* thread) {
  const int32_t preset = thread->GetArgInt(2);
  // An unknown preset would send an all-zero record: the command is refused.
  if (preset < 0 || preset >= vrx::audio::kReverbPresetCount) return;
  if (Audio* audio = Audio::GetInstance()) {
    // Builds the full record from the preset number, so no single value from the script needs
    // clamping as in ScpSoundSetReverbParam.
    audio->SetReverbParam(SoundBusVoice(thread->GetArgInt(1)), vrx::audio::ReverbParam(preset));
  }
}

void CommandSound::ScpSoundDisableReverb(Thread* thread) {
  SoundQueue(vrx::audio::kCommandDisableReverb, vrx::audio::VoiceBlock{SoundBusVoice(thread->GetArgInt(1))});
}

void CommandSound::ScpSoundSetDelayParam(Thread* thread) {
  const float delay = thread->GetArgFloat(2);
  const float feedback = thread->GetArgFloat(3);
  if (!std::isfinite(delay) || !std::isfinite(feedback)) return;
  // The block holds feedback before delay, the reverse of the script's argument order, and the
  // delay is scaled by 1000: a script's 0.25 is sent as 250.
  SoundQueue(vrx::audio::kCommandSetDelayParam,
             vrx::audio::DelayParamBlock{SoundBusVoice(thread->GetArgInt(1)), feedback, delay * 1000.0f});
}

void CommandSound::ScpSoundDisableDelay(Thread* thread) {
  SoundQueue(vrx::audio::kCommandDisableDelay, vrx::audio::VoiceBlock{SoundBusVoice(thread->GetArgInt(1))});
}

void CommandSound::ScpSoundSetCompressorParam(Thread* thread) {
  vrx::audio::CompressorParam compressor;
  compressor.threshold = thread->GetArgFloat(2);
  compressor.ratio = thread->GetArgFloat(3);
  compressor.attackTime = thread->GetArgFloat(4);
  compressor.releaseTime = thread->GetArgFloat(5);
  compressor.makeUpGain = thread->GetArgFloat(6);
  compressor.detectionMode = static_cast<uint32_t>(thread->GetArgInt(7));
  compressor.sideChain = thread->GetArgInt(8) != 0 ? 1 : 0;
  if (Audio* audio = Audio::GetInstance()) {
    // Arguments 2 to 8 fill the record, while argument 9 travels beside it as a separate
    // parameter. This goes through the engine's own method, not through SoundQueue.
    audio->SetCompressorParam(SoundBusVoice(thread->GetArgInt(1)), compressor, thread->GetArgFloat(9));
  }
}

void CommandSound::ScpSoundDisableCompressor(Thread* thread) {
  SoundQueue(vrx::audio::kCommandDisableCompressor, vrx::audio::VoiceBlock{SoundBusVoice(thread->GetArgInt(1))});
}

void CommandSound::ScpSoundSetVoiceVolume(Thread* thread) {
  if (Audio* audio = Audio::GetInstance()) {
    audio->SetVoiceVolume(SoundBusVoice(thread->GetArgInt(1)), thread->GetArgFloat(2), thread->GetArgFloat(3));
  }
}

void CommandSound::ScpSoundSetVoicePortVolume(Thread* thread) {
  const float volume = thread->GetArgFloat(3);
  const float fade = thread->GetArgFloat(4);
  if (!std::isfinite(volume) || !std::isfinite(fade)) return;
  SoundQueue(vrx::audio::kCommandSetVoicePortVolume,
             vrx::audio::VoicePortVolumeBlock{SoundBusVoice(thread->GetArgInt(1)), thread->GetArgInt(2), volume,
                                              fade, 0});
}

uint32_t CommandSound::PackVoiceFlags(int32_t bits) {
  const uint32_t b = static_cast<uint32_t>(bits) & 0xFFu;
  // Bit 3 wins over bits 1-2. Input 5 (binary 101) gives m = 2 and the word 0x02000001; input 9
  // (binary 1001) gives m = 3 and 0x03000001. Bits 4 and above have no influence on the result.
  const uint32_t m = (b & 0x8u) != 0 ? 3u : (b >> 1) & 3u;
  return (m << 24) | (b & 1u);
}

void CommandSound::ScpSoundSetVoiceFlags(Thread* thread) {
  const int32_t bus = thread->GetArgInt(1);
  // Bus -1 names no voice, so the command ends before any lookup in the bus map.
  if (bus == kSoundNoBus) return;
  SoundQueue(vrx::audio::kCommandSetVoiceFlags,
             vrx::audio::VoiceFlagsBlock{SoundBusVoice(bus), PackVoiceFlags(thread->GetArgInt(2))});
}

void CommandSound::ScpSoundClearVoiceFlags(Thread* thread) {
  const int32_t bus = thread->GetArgInt(1);
  if (bus == kSoundNoBus) return;
  // Uses the same packing as ScpSoundSetVoiceFlags, so a script clears flags with the same bits it
  // used to set them. A change to the packing must serve both commands.
  SoundQueue(vrx::audio::kCommandClearVoiceFlags,
             vrx::audio::VoiceFlagsBlock{SoundBusVoice(bus), PackVoiceFlags(thread->GetArgInt(2))});
}

// Sound effects -------------------------------------------------------------------------------------

void CommandSound::ScpSoundPlaySE(Thread* thread) {
  // Scripts pass pitch 1.0 and bus -1 themselves: missing arguments read as 0.
  if (sound::Manager* sounds = sound::Manager::GetInstance()) {
    sounds->PlaySE(thread->GetArgInt(1), thread->GetArgFloat(2), thread->GetArgFloat(3), thread->GetArgFloat(4),
                   thread->GetArgFloat(5), thread->GetArgInt(6), thread->GetArgInt(7), thread->GetArgInt(8), 0);
  }
}

namespace {

// As a chara number this means no chara: the position arguments are then world coordinates, and a
// voice has no speaker to look up.
constexpr uint32_t kSoundWorldChr = 0xFFFF;
// Stands for the thread's own chara when passed to GetActor.
constexpr uint32_t kSoundSelfChr = 0xFFFE;

vmath::Vector3 SoundArgVector(const Thread* thread, uint32_t first) {
  return vmath::Vector3(thread->GetArgFloat(first), thread->GetArgFloat(first + 1), thread->GetArgFloat(first + 2));
}

// The envelope of arguments first .. first + 4: attack time and level, decay time, sustain level,
// release time.
vrx::audio::Envelope SoundArgEnvelope(const Thread* thread, uint32_t first) {
  vrx::audio::Envelope envelope;
  envelope.enabled = 1;
  envelope.attackTime = thread->GetArgFloat(first);
  envelope.attackLevel = thread->GetArgFloat(first + 1);
  envelope.decayTime = thread->GetArgFloat(first + 2);
  envelope.sustainLevel = thread->GetArgFloat(first + 3);
  envelope.releaseTime = thread->GetArgFloat(first + 4);
  return envelope;
}

// (x, y, z, 1) through the node's world matrix.
vmath::Vector3 SoundOnNode(const vrx::DAGNode* node, const vmath::Vector3& offset) {
  // The fourth component of 1 makes the matrix's translation count. For an unrotated, unscaled
  // node at (10, 0, 0), offset (0, 2, 0) gives (10, 2, 0); with 0 it would stay (0, 2, 0).
  return (node->transform.worldMatrix * vmath::Vector4(offset, 1.0f)).GetXYZ();
}

// Where a chara's sound effect plays, from (chr, x, y, z, node) at arguments 2-6: the point itself
// for no chara; a named node of the chara's loaded model; else the battle's target of the code for
// the thread's chara, else the chara's own position. False when nothing is found (the missing node
// reported; the report of a script error keeps no text, so it is logged too).
bool SoundCharaPoint(Thread* thread, vmath::Vector3* out) {
  const uint32_t chr = static_cast<uint32_t>(thread->GetArgInt(2));
  const vmath::Vector3 offset = SoundArgVector(thread, 3);
  const char* node = thread->GetArgString(6);
  if (chr == kSoundWorldChr) {
    *out = offset;
    return true;
  }
  // A node name takes priority over the battle target. Once one is given there is no fallback: a
  // missing actor, model or node ends in false, and the sound is not played at the chara's feet
  // instead.
  if (node[0] != '\0') {
    const chara::Actor* actor = thread->GetActor(chr);
    const vrx::ModelInstance* model = actor != nullptr ? actor->modelInstance : nullptr;
    vrx::DAGNode* root = model != nullptr ? model->GetRoot() : nullptr;
    // An absent chara or a model that is not loaded is not reported, in contrast to a misspelt
    // node name below.
    if (root == nullptr) return false;
    const vrx::DAGNode* found = root->Find(node);
    if (found == nullptr) {
      thread->ScriptError(kMessageSoundNodeMissing, node);
      VRX_LOG(3, kMessageSoundNodeMissing, node);
      return false;
    }
    *out = SoundOnNode(found, offset);
    return true;
  }
  // The thread's own chara needs no target lookup and goes straight to its position.
  if (chr != kSoundSelfChr) {
    chara::Actor* self = thread->GetActor(kSoundSelfChr);
    // The pointer refers into the actor's transform and is used just for the call below; it is
    // null when the thread has no chara.
    const vmath::Quat* reference = self != nullptr ? &self->GetTransform()->rotation : nullptr;
    // A resolved battle target has already been written to the output, so the function can return
    // at once. Otherwise the number is treated as an ordinary chara below.
    if (battle::ScriptCommand::ResolveTarget(chr, reference, out, nullptr, nullptr, self)) return true;
  }
  chara::Actor* actor = thread->GetActor(chr);
  if (actor == nullptr) return false;
  *out = actor->GetTransform()->position;
  return true;
}

}  // namespace

void CommandSound::ScpSoundPlaySEEnvelope(Thread* thread) {
  // Arguments 10-14 are left for later use by the scripts.
  if (sound::Manager* sounds = sound::Manager::GetInstance()) {
    // The envelope occupies arguments 3 to 7, which is why the next value read is argument 8.
    sounds->PlaySEEnvelope(thread->GetArgInt(1), thread->GetArgFloat(2), SoundArgEnvelope(thread, 3),
                           thread->GetArgFloat(8), thread->GetArgFloat(9), thread->GetArgInt(15), thread->GetArgInt(16),
                           thread->GetArgInt(17));
  }
}

void CommandSound::ScpSoundPlaySEOnChara(Thread* thread) {
  sound::Manager* sounds = sound::Manager::GetInstance();
  vmath::Vector3 point;
  // The manager is tested first, so without one no point is worked out and no script error is
  // raised for a missing node.
  if (sounds == nullptr || !SoundCharaPoint(thread, &point)) return;
  sounds->PlaySE3D(thread->GetArgInt(1), point, thread->GetArgFloat(7), thread->GetArgFloat(8), thread->GetArgFloat(9),
                   thread->GetArgFloat(10), thread->GetArgFloat(11), thread->GetArgInt(12), thread->GetArgInt(13),
                   thread->GetArgInt(14));
}

void CommandSound::ScpSoundPlaySEOnCharaEnvelope(Thread* thread) {
  sound::Manager* sounds = sound::Manager::GetInstance();
  vmath::Vector3 point;
  if (sounds == nullptr || !SoundCharaPoint(thread, &point)) return;
  // Arguments 16-20 are left for later use by the scripts.
  const vrx::audio::Envelope envelope = SoundArgEnvelope(thread, 9);
  // The envelope read from arguments 9 to 13 is passed on value by value, because PlaySEAt takes
  // separate numbers where PlaySEEnvelope takes the record.
  sounds->PlaySEAt(thread->GetArgInt(1), point, thread->GetArgFloat(7), thread->GetArgFloat(8), envelope.attackTime,
                   envelope.attackLevel, envelope.decayTime, envelope.sustainLevel, envelope.releaseTime,
                   thread->GetArgFloat(14), thread->GetArgFloat(15), thread->GetArgInt(21), thread->GetArgInt(22),
                   thread->GetArgInt(23));
}

void CommandSound::ScpSoundPlaySEOnObject(Thread* thread) {
  sound::Manager* sounds = sound::Manager::GetInstance();
  if (sounds == nullptr) return;
  const char* name = thread->GetArgString(2);
  fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  // An empty name selects the object the thread itself belongs to; any other name is searched in
  // the field map. Both routes can yield null, including a thread without an object, and share the
  // error report below.
  const fieldmap::ObjectActor* object = name[0] == '\0' ? thread->object
                                        : field != nullptr ? field->FindObject(name)
                                                           : nullptr;
  if (object == nullptr) {
    thread->ScriptError(fieldmap::kMessageObjectNotFound, name);
    VRX_LOG(3, fieldmap::kMessageObjectNotFound, name);
    return;
  }
  // An object whose model is not loaded has no nodes to play from.
  vrx::DAGNode* root = object->modelInstance != nullptr ? object->modelInstance->GetRoot() : nullptr;
  // A model still unloaded is a normal state and ends quietly; the errors here are kept for names
  // that do not exist.
  if (root == nullptr) return;
  const char* nodeName = thread->GetArgString(6);
  // Without a node name the root is used, so the offset is then relative to the object as a whole.
  const vrx::DAGNode* node = nodeName[0] == '\0' ? root : root->Find(nodeName);
  if (node == nullptr) {
    thread->ScriptError(fieldmap::kMessageNodeNotFound, object->GetName(), nodeName);
    VRX_LOG(3, fieldmap::kMessageNodeNotFound, object->GetName(), nodeName);
    return;
  }
  // The node's world position is taken once, at this moment. The manager receives a point and not
  // the node, so an object that moves afterwards does not carry the sound with it.
  sounds->PlaySE3D(thread->GetArgInt(1), SoundOnNode(node, SoundArgVector(thread, 3)), thread->GetArgFloat(7),
                   thread->GetArgFloat(8), thread->GetArgFloat(9), thread->GetArgFloat(10), thread->GetArgFloat(11),
                   thread->GetArgInt(12), thread->GetArgInt(13), thread->GetArgInt(14));
}

void CommandSound::ScpSoundStopSE(Thread* thread) {
  if (const sound::Manager* sounds = sound::Manager::GetInstance()) {
    sounds->StopSE(thread->GetArgInt(1), thread->GetArgFloat(2));
  }
}

void CommandSound::ScpSoundStopCharaVoice(Thread* thread) {
  if (const sound::Manager* sounds = sound::Manager::GetInstance()) {
    // The chara number itself serves as the tag to stop by, and the fade is the fixed 0.1 rather
    // than a value from the script.
    sounds->StopByTag(static_cast<uint32_t>(thread->GetArgInt(1)), kSoundVoiceStopFade);
  }
}

namespace {

constexpr uint32_t kSoundAnySpeaker = 0xFFFF;

// Whether the voice of the script's (chr, voice id) plays: for no speaker any play of the voice
// row, else the chara's kept voice; a chara that is not found has none.
bool SoundVoiceBusy(const Thread* thread) {
  const uint32_t chr = static_cast<uint32_t>(thread->GetArgInt(1));
  if (chr == kSoundAnySpeaker) {
    const sound::Manager* sounds = sound::Manager::GetInstance();
    // The voice id of argument 2 matters just in this branch, where there is no chara whose state
    // could be asked.
    return sounds != nullptr && sounds->IsVoicePlaying(thread->GetArgInt(2));
  }
  const chara::Actor* actor = thread->GetActor(chr);
  // A handle of -1 means that no voice is held. The voice id is not compared, so a chara counts as
  // busy while its first handle is taken, whichever line it is speaking.
  return actor != nullptr && actor->voiceHandles[0] != -1;
}

}  // namespace

// Voices ------------------------------------------------------------------------------------------

namespace {

// The voice plays of 32-35 after their arguments are read: the chara's own voice when chr names a
// found chara, else the sound manager's with chr as the speaker. `at` plays from the point (or
// the chara's head) within `farDistance`.
struct SoundVoicePlay {
  // The defaults are a neutral mix: 0 dB, pan 0, pitch 1 and no bus. The random voice commands
  // rely on them, since they fill in just the speaker, the id and, for the positioned form, the
  // point and distance.
  uint32_t chr = kSoundWorldChr;
  int32_t id = 0;
  // Null selects flat playback, anything else positioned playback. The pointer is borrowed from
  // the caller's local variable, which must live until SoundPlayVoice returns.
  const vmath::Vector3* at = nullptr;
  float farDistance = 0.0f;
  float volumeDb = 0.0f;
  float pan = 0.0f;
  float pitch = 1.0f;
  int32_t bus = kSoundNoBus;
  int32_t busPort = 0;
};

void SoundPlayVoice(const Thread* thread, const SoundVoicePlay& play) {
  // Id 0 is also what SoundDrawVoice returns when it has nothing to draw from, so a failed draw
  // ends here without a sound.
  if (play.id == 0) return;
  chara::Actor* actor = play.chr != kSoundWorldChr ? thread->GetActor(play.chr) : nullptr;
  if (actor != nullptr) {
    if (play.at != nullptr) {
      // For a found chara the pointer is just a switch: the chara's own method gets the far
      // distance but not the coordinates, which are used when the manager plays the voice.
      actor->PlayVoice(play.id, play.farDistance, play.volumeDb, play.pan, play.pitch, play.bus, play.busPort);
    } else {
      actor->PlayVoice2D(play.id, play.volumeDb, play.pan, play.pitch, play.bus, play.busPort);
    }
    return;
  }
  sound::Manager* sounds = sound::Manager::GetInstance();
  if (sounds == nullptr) return;
  // A chara that was not found does not silence the voice: its number is still handed over as the
  // speaker. The no-chara value 0xFFFF fits in 16 bits unchanged.
  const auto speaker = static_cast<uint16_t>(play.chr);
  if (play.at != nullptr) {
    sounds->PlayVoiceAt(play.id, speaker, *play.at, play.farDistance, play.volumeDb, play.pan, play.pitch, play.bus,
                        play.busPort);
  } else {
    sounds->PlayVoice(play.id, speaker, play.volumeDb, play.pan, play.pitch, play.bus, play.busPort, 0);
  }
}

// dB, pan, pitch, bus and bus port from arguments first .. first + 4.
void SoundArgVoiceMix(const Thread* thread, uint32_t first, SoundVoicePlay* play) {
  play->volumeDb = thread->GetArgFloat(first);
  play->pan = thread->GetArgFloat(first + 1);
  play->pitch = thread->GetArgFloat(first + 2);
  play->bus = thread->GetArgInt(first + 3);
  play->busPort = thread->GetArgInt(first + 4);
}

// The voice id of one of the arguments first .. count, drawn uniformly with the field map's
// generator; 0 (nothing to play) when there is none to draw from or no field map.
int32_t SoundDrawVoice(const Thread* thread, uint32_t first) {
  const uint32_t count = thread->GetArgCount();
  fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  // This must come before the draw: with one argument fewer than first, the divisor below would be
  // 0, and with fewer still the unsigned subtraction would wrap.
  if (count < first || field == nullptr) return 0;
  // The unsigned cast keeps the remainder from being negative, so the index cannot fall below
  // first. Each draw also advances the generator that the field map's other users share.
  const uint32_t r = static_cast<uint32_t>(field->random());
  // Arguments first and count are both included. With first = 2 and count = 4 there are three
  // candidates; r = 7 gives 7 % 3 = 1 and picks argument 3. Listing an id twice doubles its
  // chance.
  return thread->GetArgInt(first + r % (count - first + 1));
}

}  // namespace

void CommandSound::ScpSoundPlayVoice(Thread* thread) {
  SoundVoicePlay play;
  play.chr = static_cast<uint32_t>(thread->GetArgInt(1));
  play.id = thread->GetArgInt(2);
  SoundArgVoiceMix(thread, 3, &play);
  SoundPlayVoice(thread, play);
}

void CommandSound::ScpSoundPlayVoiceAt(Thread* thread) {
  const vmath::Vector3 point = SoundArgVector(thread, 3);
  SoundVoicePlay play;
  play.chr = static_cast<uint32_t>(thread->GetArgInt(1));
  play.id = thread->GetArgInt(2);
  // The point is a local of this function, which outlives the call below; the record must not be
  // kept beyond it.
  play.at = &point;
  play.farDistance = thread->GetArgFloat(6);
  SoundArgVoiceMix(thread, 7, &play);
  SoundPlayVoice(thread, play);
}

void CommandSound::ScpSoundPlayRandomVoice(Thread* thread) {
  SoundVoicePlay play;
  play.chr = static_cast<uint32_t>(thread->GetArgInt(1));
  // Every argument from 2 onward is a candidate id, so this command has no room for volume, pan or
  // bus arguments and plays with the record's defaults.
  play.id = SoundDrawVoice(thread, 2);
  SoundPlayVoice(thread, play);
}

void CommandSound::ScpSoundPlayRandomVoiceAt(Thread* thread) {
  const vmath::Vector3 point = SoundArgVector(thread, 2);
  SoundVoicePlay play;
  play.chr = static_cast<uint32_t>(thread->GetArgInt(1));
  play.at = &point;
  play.farDistance = thread->GetArgFloat(5);
  // The candidates begin at 6, behind the point in 2 to 4 and the far distance in 5.
  play.id = SoundDrawVoice(thread, 6);
  SoundPlayVoice(thread, play);
}

// Shares its test with ScpSoundIsVoicePlaying, so waiting and asking agree on when a voice has
// ended. An unknown chara counts as silent and does not hold the thread.
void CommandSound::ScpSoundWaitVoice(Thread* thread) { SoundHold(thread, SoundVoiceBusy(thread)); }

void CommandSound::ScpSoundIsVoicePlaying(Thread* thread) { thread->SetResultInt(SoundVoiceBusy(thread) ? 1 : 0); }

void CommandSound::ScpSoundStopSEBySelector(Thread* thread) {
  if (Audio* audio = Audio::GetInstance()) {
    audio->StopSe(SoundSelector(thread->GetArgInt(1), thread->GetArgInt(2)), 0, thread->GetArgFloat(3));
  }
}

void CommandSound::ScpSoundSetSEVolume(Thread* thread) {
  const datatable::SETableData* row = SoundSeRow(thread->GetArgInt(1));
  Audio* audio = Audio::GetInstance();
  if (row == nullptr || audio == nullptr) return;
  vrx::audio::SeSelector selector;
  // The selector carries the file name, not the table id, so plays started from another row with
  // the same file are matched too.
  selector.name = row->fileName;
  // The script's volume is relative to the row's own: with -6 in the table, a script's -3 is sent
  // as -9, and 0 restores the table level.
  audio->SetSeVolume(selector, thread->GetArgFloat(2) + row->volume, thread->GetArgFloat(3));
}

void CommandSound::ScpSoundSetSEVolumeBySelector(Thread* thread) {
  if (Audio* audio = Audio::GetInstance()) {
    // A selector can cover effects from many rows, so no table volume is added here; the script's
    // value is sent as it is.
    audio->SetSeVolume(SoundSelector(thread->GetArgInt(1), thread->GetArgInt(2)), thread->GetArgFloat(3),
                       thread->GetArgFloat(4));
  }
}

void CommandSound::ScpSoundSetSEPitch(Thread* thread) {
  const datatable::SETableData* row = SoundSeRow(thread->GetArgInt(1));
  Audio* audio = Audio::GetInstance();
  if (row == nullptr || audio == nullptr) return;
  vrx::audio::SeSelector selector;
  selector.name = row->fileName;
  // Unlike the volume, the pitch is passed on without being combined with a value from the row;
  // the row supplies just the file name.
  audio->SetSePitch(selector, thread->GetArgFloat(2), thread->GetArgFloat(3), thread->GetArgInt(4));
}

// Ambience -----------------------------------------------------------------------------------------

namespace {

// An ambient actor's mute after its entry changed; a muted actor's playing sound fades out.
void SoundApplyAmbientMute(sound::Manager::AmbientEntry& entry, bool mute) {
  // The flag is set before the stop request, which depends on the actor's new state. Callers must
  // have checked that the entry has an actor.
  entry.actor->mute = mute;
  entry.actor->StopIfSuppressed();
}

}  // namespace

void CommandSound::ScpSoundSetEnvSEEnabled(Thread* thread) {
  sound::Manager* sounds = sound::Manager::GetInstance();
  if (sounds == nullptr) return;
  const char* name = thread->GetArgString(1);
  const bool enable = thread->GetArgInt(2) != 0;
  sounds->ForEachAmbient([name, enable](sound::Manager::AmbientEntry& entry) {
    // Entries without an actor are skipped before the name is read. The walk goes on after a
    // match, so all actors of that name are switched together.
    if (entry.actor == nullptr || std::strcmp(entry.actor->GetName(), name) != 0) return;
    entry.enabled = enable ? 1 : 0;
    // Two switches are kept apart: the script's enable and the mute by place. An actor sounds when
    // both allow it, so enabling one that belongs to another place records the wish but leaves it
    // muted.
    SoundApplyAmbientMute(entry, entry.placeMuted != 0 || !enable);
  });
}

void CommandSound::ScpSoundSetEnvSEPlace(Thread* thread) {
  sound::Manager* sounds = sound::Manager::GetInstance();
  if (sounds == nullptr) return;
  const int32_t place = thread->GetArgInt(1);
  sounds->ForEachAmbient([place](sound::Manager::AmbientEntry& entry) {
    const datatable::PlaceTableData* row =
        entry.actor != nullptr ? fieldmap::PlaceOf(entry.actor->GetScene()) : nullptr;
    // Actors whose scene has no place keep their present state, so this command affects just
    // sounds that are tied to a place.
    if (row == nullptr) return;
    const bool here = static_cast<int32_t>(row->id) == place;
    // The result is stored in the entry as well as applied, because ScpSoundSetEnvSEEnabled reads
    // it later to decide whether enabling may unmute the actor.
    entry.placeMuted = here ? 0 : 1;
    // Arriving at the right place does not undo a script's disable. With enabled = 0 the actor
    // stays muted here, and a later enable makes it audible since placeMuted is already 0.
    SoundApplyAmbientMute(entry, !here || entry.enabled == 0);
  });
}

// Music ---------------------------------------------------------------------------------------------

void CommandSound::ScpSoundPlayBGM(Thread* thread) {
  if (sound::Music* music = sound::Music::GetInstance()) {
    music->PlayBGM(thread->GetArgInt(1), thread->GetArgFloat(2), thread->GetArgInt(3), thread->GetArgFloat(4),
                   thread->GetArgInt(5), thread->GetArgInt(6));
  }
}

void CommandSound::ScpSoundStopBGMLine(Thread* thread) {
  if (sound::Music* music = sound::Music::GetInstance()) music->StopBGMLine(thread->GetArgFloat(1), thread->GetArgInt(2));
}

void CommandSound::ScpSoundWaitBGM(Thread* thread) {
  const sound::Music* music = sound::Music::GetInstance();
  // Without a music object the condition is false, which clears the wait, so a thread is not left
  // waiting for music that cannot end.
  SoundHold(thread, music != nullptr && music->IsBGMPlaying(0, thread->GetArgInt(1)));
}

void CommandSound::ScpSoundPlayMapBGMByPlace(Thread* thread) {
  if (sound::Music* music = sound::Music::GetInstance()) music->PlayMapBGMByPlace(thread->GetArgInt(1));
}

void CommandSound::ScpSoundSetBGMLineVolume(Thread* thread) {
  const sound::Music* music = sound::Music::GetInstance();
  const int32_t track = thread->GetArgInt(3);
  // The track number comes from the script, so it has to be accepted before it is used for the row
  // lookup and for the engine index below.
  if (music == nullptr || !music->IsTrackAccepted(track)) return;
  const datatable::BGMTableData* row = music->GetLineRowData(track);
  Audio* audio = Audio::GetInstance();
  if (row == nullptr || audio == nullptr) return;
  // Each bank spans three consecutive engine numbers: bank 0 with track 2 gives 2, bank 1 with
  // track 0 gives 3 and bank 1 with track 2 gives 5. The volume is relative to the row, so -4 in
  // the table and a script's -2 send -6.
  audio->SetBgmVolume(static_cast<int32_t>(music->bank) * 3 + track, thread->GetArgFloat(1) + row->volume,
                      thread->GetArgFloat(2));
}

void CommandSound::ScpSoundPlayBattleBGM(Thread* thread) {
  if (sound::Music* music = sound::Music::GetInstance()) {
    music->PlayBattleBGM(thread->GetArgInt(1), thread->GetArgFloat(2), thread->GetArgInt(3) != 0,
                         thread->GetArgInt(4) != 0);
  }
}

void CommandSound::ScpSoundIsBGMPlaying(Thread* thread) {
  const sound::Music* music = sound::Music::GetInstance();
  // The conditional applies to the whole test, so the script gets a result of 0 also when there is
  // no music object, instead of finding the result unset.
  thread->SetResultInt(music != nullptr && music->IsBGMPlaying(thread->GetArgInt(1), thread->GetArgInt(2)) ? 1 : 0);
}

}  // namespace tenvo::script
