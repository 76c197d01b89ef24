// The dispatch of commands to their handlers, and the handlers the engine core answers itself.
#include <cstdint>
#include <iterator>

#include "core/audio/engine/audio_impl.h"
#include "core/debug/debug_print.h"

namespace vrx::audio {

namespace {

using CommandHandler = int32_t (AudioImpl::*)(AudioCommand&);

// Group 0 by code, 1 to 41.
constexpr CommandHandler kSeCommandHandlers[] = {
    &AudioImpl::BeginVoiceSetup,    &AudioImpl::EndVoiceSetup,         &AudioImpl::CreateVoice,
    &AudioImpl::ConnectVoice,       &AudioImpl::ConnectVoiceToMaster,  &AudioImpl::SetVoiceVolume,
    &AudioImpl::SetVoicePortVolume, &AudioImpl::SetGroupVolume,        &AudioImpl::SetMasterVolume,
    &AudioImpl::SetReverbParam,     &AudioImpl::DisableReverb,         &AudioImpl::SetDelayParam,
    &AudioImpl::DisableDelay,       &AudioImpl::SetFilterParam,        &AudioImpl::DisableFilter,
    &AudioImpl::SetCompressorParam, &AudioImpl::DisableCompressor,     &AudioImpl::SetPadSpeaker,
    &AudioImpl::MutePadSpeaker,     &AudioImpl::SetVoiceFlags,         &AudioImpl::ClearVoiceFlags,
    &AudioImpl::PrepareSe,          &AudioImpl::PlaySe,                &AudioImpl::StopSe,
    &AudioImpl::ReleaseSe,          &AudioImpl::PauseSe,               &AudioImpl::PauseAllSe,
    &AudioImpl::ResumeSe,           &AudioImpl::ResumeAllSe,           &AudioImpl::StopAllSe,
    &AudioImpl::UnloadSeData,       &AudioImpl::SetSeVolume,           &AudioImpl::SetSePan,
    &AudioImpl::SetSePitch,         &AudioImpl::SetSePosition,         &AudioImpl::SetSePositions,
    &AudioImpl::SetSePositionsByHandle, &AudioImpl::SetSeEmitterPoints, &AudioImpl::SetSeEmitterAxes,
    &AudioImpl::SetListener,        &AudioImpl::SetSoundParams,
};
// Holds the table to the codes: as the last code has to equal the number of entries, a handler
// added or removed without its code stops the build instead of moving later commands onto their
// neighbours' handlers. A swap of two entries passes unseen, so their order has to be kept by
// hand.
static_assert(std::size(kSeCommandHandlers) == kCommandSetSoundParams);

// Group 1 by code, 1 to 7.
constexpr CommandHandler kBgmCommandHandlers[] = {
    &AudioImpl::PlayBgm, &AudioImpl::PlayBgmMultiTrack, &AudioImpl::PauseBgm,     &AudioImpl::ResumeBgm,
    &AudioImpl::StopBgm, &AudioImpl::StopAllBgm,        &AudioImpl::SetBgmVolume,
};
// The same tie for the second table, whose last entry has to answer kCommandSetBgmVolume.
static_assert(std::size(kBgmCommandHandlers) == kCommandSetBgmVolume);

}  // namespace

// Turns group and code into a call through the matching table and passes the handler's result
// back, so a kCommandRetry reaches the caller unchanged. Codes count from 1 and tables from 0:
// code 3 in the first group picks entry 2, CreateVoice. The test for code >= 1 comes before the
// subtraction, as 0 - 1 in uint32_t is 4294967295.
int32_t AudioImpl::ExecuteCommand(AudioCommand& command) {
  const uint32_t code = command.code;
  if (command.group == kCommandGroupSe && code >= 1 && code <= std::size(kSeCommandHandlers)) {
    return (this->*kSeCommandHandlers[code - 1])(command);
  }
  if (command.group == kCommandGroupBgm && code >= 1 && code <= std::size(kBgmCommandHandlers)) {
    return (this->*kBgmCommandHandlers[code - 1])(command);
  }
  // An unknown group or a code out of range counts as done, so such a command does not ask to be
  // tried again.
  return kCommandDone;
}

int32_t AudioImpl::SetPadSpeaker(AudioCommand&) {
  VRX_LOG(3, "SetPadSpeaker command is not implemented on this instance.");
  return kCommandDone;
}

int32_t AudioImpl::MutePadSpeaker(AudioCommand&) {
  VRX_LOG(3, "MutePadSpeaker command is not implemented on this instance.");
  return kCommandDone;
}

int32_t AudioImpl::PlaySe(AudioCommand&) {
  VRX_LOG(3, "PlaySe command is not implemented on this instance.");
  return kCommandDone;
}

}  // namespace vrx::audio
