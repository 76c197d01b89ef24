// The voice-graph commands: the voice setup that creates and connects the game's voices under
// handles, the volumes, effects and flags of voices by handle, and the listener.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>

#include "core/audio/effect/audio_effect_modules.h"
#include "core/audio/engine/audio_impl.h"
#include "core/audio/effect/audio_voice_efx_delay.h"
#include "core/audio/effect/audio_voice_efx_reverb.h"
#include "core/audio/voice/audio_voice_submix.h"
#include "core/debug/debug_print.h"

namespace vrx::audio {

namespace {

using GraphLock = plat::ScopedLock<plat::RecursiveMutex>;

// Shared by the two connecting commands, which refuse to work outside a voice setup.
constexpr char kGraphSetupOnlyConnect[] = "ボイスの接続はボイスセットアップ中のみ可能です。";

// Copies the command's block into a typed local. A block longer than the type is accepted and its
// tail ignored; a null or shorter one gives false with the output untouched, and the callers then
// finish the command. The copy asks no alignment of the block, but needs Block to be trivially
// copyable.
template <typename Block>
bool ReadGraphBlock(const AudioCommand& command, Block* out) {
  if (command.block == nullptr || command.blockSize < sizeof(Block)) return false;
  std::memcpy(out, command.block, sizeof(Block));
  return true;
}

}  // namespace

int32_t AudioImpl::BeginVoiceSetup(AudioCommand& command) {
  // A second run would tear the graph down again, so the work belongs to the first attempt alone.
  if (command.attempts > 1) return kCommandDone;
  // Raised before the lock is waited for. CreateVoice and the two connecting commands do nothing
  // while it is 0.
  voiceSetupFlag_.exchange(1);
  // Every line lets go of its file and ring once its track, stopped below, is gone.
  for (uint32_t line = 0; line < streamLineCount_; ++line) RequestStreamStop(line);
  GraphLock lock(voiceLock_);
  // The order matters from here: tracks stop while the voices they play into still exist, handles
  // are forgotten before the voices behind them are destroyed, and the master mix gives up its
  // native voice after the voices that may feed it.
  if (seSampler_ != nullptr) seSampler_->StopAllTracks();
  if (bgmSampler_ != nullptr) bgmSampler_->StopAllTracks();
  ForgetVoiceHandles();
  if (rootVoice_ != nullptr) DestroyChildVoices(rootVoice_, false, false);
  if (masterMix_ != nullptr) masterMix_->DestroyNativeVoice();
  return kCommandDone;
}

// Closes the setup over several attempts. The first raises setupCommitRequest_ and asks for a
// retry; later ones retry until the request has been set back to 0 elsewhere, and then lower the
// flag. For example, attempt 1 sets the request, attempt 2 still reads 1 and retries, attempt 3
// reads 0 and finishes. With no setup open the command is done at once.
int32_t AudioImpl::EndVoiceSetup(AudioCommand& command) {
  if (voiceSetupFlag_.load() == 0) return kCommandDone;
  // Let go on each return, so whoever answers the request can take the lock between two attempts.
  GraphLock lock(voiceLock_);
  if (command.attempts <= 1) {
    setupCommitRequest_ = 1;
    return kCommandRetry;
  }
  if (setupCommitRequest_ != 0) return kCommandRetry;
  voiceSetupFlag_.exchange(0);
  return kCommandDone;
}

int32_t AudioImpl::CreateVoice(AudioCommand& command) {
  CreateVoiceBlock block;
  if (!ReadGraphBlock(command, &block)) return kCommandDone;
  if (voiceSetupFlag_.load() == 0) {
    VRX_LOG(3, "ボイスの作成はボイスセットアップ中のみ可能です。");
    return kCommandDone;
  }
  if (rootVoice_ == nullptr) return kCommandDone;
  // These kinds belong to the engine and are refused with a message. Other kinds the switch does
  // not know end in its default without one.
  if (block.kind >= kVoiceKindBase && block.kind <= kVoiceKindMasterMix) {
    VRX_LOG(3, "システム系のボイスは作成できません。");
    return kCommandDone;
  }
  VoiceContext* context = &voiceContext_;
  AudioVoice* voice = nullptr;
  switch (block.kind) {
    case kVoiceKindSubmix:
      // The nothrow form gives null when memory runs out, which is tested after the switch, before
      // the voice is touched.
      voice = new (std::nothrow) AudioSubmixVoiceXAudio2(context, kSubmixPortCount, block.name);
      break;
    case kVoiceKindEfxReverb:
      voice = new (std::nothrow) AudioEfxReverbVoiceXAudio2(context, kEfxPortCount, block.name);
      break;
    case kVoiceKindEfxDelay:
      voice = new (std::nothrow) AudioEfxDelayVoiceXAudio2(context, kEfxPortCount, block.name);
      break;
    default:
      return kCommandDone;
  }
  if (voice == nullptr) return kCommandDone;
  GraphLock lock(voiceLock_);
  // A handle carries its slot in the low 12 bits and the setup generation in the next 12:
  // 0x00005003 is slot 3 of generation 5. The running generation is cut to 12 bits as well, since
  // a handle has no room for more.
  const uint32_t slot = block.handle & 0xFFF;
  const bool current = ((block.handle >> 12) & 0xFFF) == (voiceSetupGeneration_.load() & 0xFFF);
  // A handle from an earlier setup must not claim a slot of the present one. Its voice is still
  // created and connected to the root, but is not filed under the handle. The last test bounds the
  // slot, which 12 bits let run up to 4095.
  if (block.handle != kNoVoice && current && slot < kVoiceHandleCount) {
    voiceHandles_[slot].voice = voice;
    voiceHandles_[slot].inUse = 1;
  }
  voice->sideChainCapable = block.sideChain != 0;
  // Hangs the voice below the root, where BeginVoiceSetup starts when it destroys the graph. This
  // link matters most for a voice without a filed handle, which has no other pointer kept here.
  rootVoice_->Connect(-1, 1.0f, voice, 0);
  return kCommandDone;
}

int32_t AudioImpl::ConnectVoice(AudioCommand& command) {
  ConnectVoiceBlock block;
  if (!ReadGraphBlock(command, &block)) return kCommandDone;
  if (voiceSetupFlag_.load() == 0) {
    VRX_LOG(3, "%s", kGraphSetupOnlyConnect);
    return kCommandDone;
  }
  // Held from the lookup to the end of the connection, because BeginVoiceSetup destroys voices
  // under the same lock and a resolved pointer is good only while it is held.
  GraphLock lock(voiceLock_);
  AudioVoice* source = ResolveVoiceHandle(block.source);
  AudioVoice* destination = ResolveVoiceHandle(block.destination);
  if (source == nullptr || destination == nullptr) {
    VRX_LOG(3, "ボイスハンドルが無効です。(handle1=0x%08x, ptr=%p, handle2:0x%08x, ptr=%p)",
            static_cast<unsigned>(block.source), static_cast<void*>(source), static_cast<unsigned>(block.destination),
            static_cast<void*>(destination));
  } else if (source == destination) {
    VRX_LOG(3, "接続元ボイスと接続先ボイスが同じです");
  } else if (source->kind == kVoiceKindMasterMix) {
    VRX_LOG(3, "マスターミックスボイスから他のボイスへの接続はできません");
  } else {
    // Blocks carry volumes in decibels while voices work with linear gain, so the conversion is
    // made here, at the border between the two.
    source->Connect(block.sourcePort, DecibelsToGain(block.volume), destination, block.destinationPort);
  }
  return kCommandDone;
}

int32_t AudioImpl::ConnectVoiceToMaster(AudioCommand& command) {
  ConnectToMasterBlock block;
  if (!ReadGraphBlock(command, &block)) return kCommandDone;
  if (voiceSetupFlag_.load() == 0) {
    VRX_LOG(3, "%s", kGraphSetupOnlyConnect);
    return kCommandDone;
  }
  GraphLock lock(voiceLock_);
  AudioVoice* voice = ResolveVoiceHandleOrLog(block.voice);
  // A handle that does not resolve is reported by the lookup; a missing master mix is passed over
  // without a message.
  if (voice != nullptr && masterMix_ != nullptr) {
    voice->Connect(block.port, DecibelsToGain(block.volume), masterMix_, block.masterPort);
  }
  return kCommandDone;
}

// Volumes ----------------------------------------------------------------------------------------

int32_t AudioImpl::SetVoiceVolume(AudioCommand& command) {
  // The work sits in a lambda that receives the block already typed, and RunWithBlock's result is
  // the command's. The volume handlers below follow the same pattern.
  return RunWithBlock<VoiceVolumeBlock>(command, [&](const VoiceVolumeBlock& block) {
    if (AudioVoice* voice = ResolveVoiceHandleOrLog(block.voice)) {
      voice->SetVolume(DecibelsToGain(block.volume), block.fade, block.curve);
    }
  });
}

// Sets one output of the voice, where SetVoiceVolume sets the voice as a whole, so a voice feeding
// two targets can be turned down towards one of them.
int32_t AudioImpl::SetVoicePortVolume(AudioCommand& command) {
  return RunWithBlock<VoicePortVolumeBlock>(command, [&](const VoicePortVolumeBlock& block) {
    if (AudioVoice* voice = ResolveVoiceHandleOrLog(block.voice)) {
      voice->SetOutputVolume(static_cast<uint32_t>(block.port), DecibelsToGain(block.volume), block.fade, block.curve);
    }
  });
}

// A group is an output port of the master mix, so no handle is looked up. Without a master mix the
// command ends with nothing changed.
int32_t AudioImpl::SetGroupVolume(AudioCommand& command) {
  return RunWithBlock<GroupVolumeBlock>(command, [&](const GroupVolumeBlock& block) {
    if (masterMix_ != nullptr) {
      masterMix_->SetOutputVolume(static_cast<uint32_t>(block.port), DecibelsToGain(block.volume), block.fade,
                                  block.curve);
    }
  });
}

int32_t AudioImpl::SetMasterVolume(AudioCommand& command) {
  return RunWithBlock<MasterVolumeBlock>(command, [&](const MasterVolumeBlock& block) {
    if (masterMix_ != nullptr) masterMix_->SetVolume(DecibelsToGain(block.volume), block.fade, block.curve);
  });
}

// Effects ----------------------------------------------------------------------------------------

namespace {

// The voice of the handle when it passes the test; otherwise the invalid-handle message or the
// handler's own, with the voice's address, and null.
template <typename Test>
AudioVoice* GraphVoiceOfKind(AudioVoice* voice, VoiceHandle handle, const char* message, Test test) {
  if (voice == nullptr) return nullptr;
  if (test(voice)) return voice;
  // The message serves as the format string, so a new one has to take an unsigned and then a
  // pointer, as the four below do.
  VRX_LOG(3, message, static_cast<unsigned>(handle), static_cast<void*>(voice));
  return nullptr;
}

constexpr char kGraphNotReverb[] = "指定されたボイスはEFXリバーブボイスではありません。(handle=0x%08x, ptr=%p)";
constexpr char kGraphNotDelay[] = "指定されたボイスはEFXディレイボイスではありません。(handle=0x%08x, ptr=%p)";
constexpr char kGraphNoFilter[] = "指定されたボイスはフィルタモジュールを持っていません。(handle=0x%08x, ptr=%p)";
constexpr char kGraphNoCompressor[] =
    "指定されたボイスはコンプレッサモジュールを持っていません。(handle=0x%08x, ptr=%p)";

bool IsGraphReverb(AudioVoice* voice) { return voice->kind == kVoiceKindEfxReverb; }
bool IsGraphDelay(AudioVoice* voice) { return voice->kind == kVoiceKindEfxDelay; }
// Used as the test for filters: SetFilterParam and DisableFilter cast to AudioSubmixVoice, and the
// cast checks nothing at run time, so the kind has to be settled first.
bool IsGraphSubmix(AudioVoice* voice) { return voice->kind == kVoiceKindSubmix; }
// Asks for the module and not the kind, as the compressor calls go through AudioVoice itself and
// need no cast.
bool HasGraphCompressor(AudioVoice* voice) { return voice->GetCompressor() != nullptr; }

}  // namespace

int32_t AudioImpl::SetReverbParam(AudioCommand& command) {
  return RunWithBlock<ReverbBlock>(command, [&](const ReverbBlock& block) {
    AudioVoice* voice = GraphVoiceOfKind(ResolveVoiceHandleOrLog(block.voice), block.voice, kGraphNotReverb, IsGraphReverb);
    if (voice != nullptr) static_cast<AudioEfxReverbVoice*>(voice)->SetReverbParam(block.reverb);
  });
}

int32_t AudioImpl::DisableReverb(AudioCommand& command) {
  return RunWithBlock<VoiceBlock>(command, [&](const VoiceBlock& block) {
    AudioVoice* voice = GraphVoiceOfKind(ResolveVoiceHandleOrLog(block.voice), block.voice, kGraphNotReverb, IsGraphReverb);
    if (voice != nullptr) static_cast<AudioEfxReverbVoice*>(voice)->DisableReverb();
  });
}

int32_t AudioImpl::SetDelayParam(AudioCommand& command) {
  return RunWithBlock<DelayParamBlock>(command, [&](const DelayParamBlock& block) {
    AudioVoice* voice = GraphVoiceOfKind(ResolveVoiceHandleOrLog(block.voice), block.voice, kGraphNotDelay, IsGraphDelay);
    // The braces fill DelayParam by position, so the order of feedback and delay here has to
    // follow its members.
    if (voice != nullptr) static_cast<AudioEfxDelayVoice*>(voice)->SetDelayParam(DelayParam{block.feedback, block.delay});
  });
}

int32_t AudioImpl::DisableDelay(AudioCommand& command) {
  return RunWithBlock<VoiceBlock>(command, [&](const VoiceBlock& block) {
    AudioVoice* voice = GraphVoiceOfKind(ResolveVoiceHandleOrLog(block.voice), block.voice, kGraphNotDelay, IsGraphDelay);
    if (voice != nullptr) static_cast<AudioEfxDelayVoice*>(voice)->DisableDelay();
  });
}

int32_t AudioImpl::SetFilterParam(AudioCommand& command) {
  return RunWithBlock<FilterParamBlock>(command, [&](const FilterParamBlock& block) {
    AudioVoice* voice = GraphVoiceOfKind(ResolveVoiceHandleOrLog(block.voice), block.voice, kGraphNoFilter, IsGraphSubmix);
    // A negative module is dropped before the cast to unsigned, which would turn -1 into
    // 4294967295.
    if (voice == nullptr || block.module < 0) return;
    static_cast<AudioSubmixVoice*>(voice)->SetFilterParam(static_cast<uint32_t>(block.module),
                                                          FilterParam{block.kind, block.cutoff, block.q}, block.fade,
                                                          block.curve);
  });
}

// Takes a fade and a curve, unlike the commands that disable reverb, delay and compressor, which
// pass none on.
int32_t AudioImpl::DisableFilter(AudioCommand& command) {
  return RunWithBlock<FilterFadeBlock>(command, [&](const FilterFadeBlock& block) {
    AudioVoice* voice = GraphVoiceOfKind(ResolveVoiceHandleOrLog(block.voice), block.voice, kGraphNoFilter, IsGraphSubmix);
    if (voice == nullptr || block.module < 0) return;
    static_cast<AudioSubmixVoice*>(voice)->DisableFilter(static_cast<uint32_t>(block.module), block.fade, block.curve);
  });
}

int32_t AudioImpl::SetCompressorParam(AudioCommand& command) {
  return RunWithBlock<CompressorBlock>(command, [&](const CompressorBlock& block) {
    AudioVoice* voice =
        GraphVoiceOfKind(ResolveVoiceHandleOrLog(block.voice), block.voice, kGraphNoCompressor, HasGraphCompressor);
    if (voice != nullptr) voice->SetCompressorParam(block.compressor, block.fade, block.curve);
  });
}

int32_t AudioImpl::DisableCompressor(AudioCommand& command) {
  return RunWithBlock<VoiceBlock>(command, [&](const VoiceBlock& block) {
    AudioVoice* voice =
        GraphVoiceOfKind(ResolveVoiceHandleOrLog(block.voice), block.voice, kGraphNoCompressor, HasGraphCompressor);
    if (voice != nullptr) voice->BypassCompressor();
  });
}

// Flags and the listener -------------------------------------------------------------------------

int32_t AudioImpl::SetVoiceFlags(AudioCommand& command) {
  return RunWithBlock<VoiceFlagsBlock>(command, [&](const VoiceFlagsBlock& block) {
    if (AudioVoice* voice = ResolveVoiceHandleOrLog(block.voice)) voice->AddFlags(block.bits);
  });
}

int32_t AudioImpl::ClearVoiceFlags(AudioCommand& command) {
  return RunWithBlock<VoiceFlagsBlock>(command, [&](const VoiceFlagsBlock& block) {
    if (AudioVoice* voice = ResolveVoiceHandleOrLog(block.voice)) voice->RemoveFlags(block.bits);
  });
}

// Keeps the listener twice: for the sampler under the voice lock, with the front brought to length
// 1, and in listener_ under its own lock, with the front as it was given. GetListener reads the
// second copy and so does not wait for the voice lock.
int32_t AudioImpl::SetListener(AudioCommand& command) {
  ListenerBlock block;
  if (!ReadGraphBlock(command, &block)) return kCommandDone;
  {
    GraphLock lock(voiceLock_);
    if (seSampler_ != nullptr) {
      const float* f = block.front;
      const float length = std::sqrt(f[0] * f[0] + f[1] * f[1] + f[2] * f[2]);
      for (int i = 0; i < 3; ++i) seSampler_->listenerPosition[i] = block.position[i];
      // A front of zeros has no direction, and dividing it by its length would give 0/0, so the
      // sampler gets the negative z axis instead.
      if (f[0] == 0.0f && f[1] == 0.0f && f[2] == 0.0f) {
        seSampler_->listenerFront[0] = 0.0f;
        seSampler_->listenerFront[1] = 0.0f;
        seSampler_->listenerFront[2] = -1.0f;
      } else {
        // Scales the front to unit length: (0, 3, 4) has length 5 and becomes (0, 0.6, 0.8).
        for (int i = 0; i < 3; ++i) seSampler_->listenerFront[i] = f[i] / length;
      }
    }
  }
  // Taken after the voice lock has been released, so the two are not nested, and position and
  // front change together for a reader.
  listenerLock_.Lock();
  listener_.position = vmath::Vector3(block.position[0], block.position[1], block.position[2]);
  listener_.front = vmath::Vector3(block.front[0], block.front[1], block.front[2]);
  listenerLock_.Unlock();
  return kCommandDone;
}

}  // namespace vrx::audio
