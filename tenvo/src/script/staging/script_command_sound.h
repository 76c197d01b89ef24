// Group 6, the sound commands: scripts build the game's voice graph and fill the sound manager's
// bus map with its voices, adjust the voices' effects, volumes and flags, play sound effects and
// voices (flat, enveloped, on charas and map objects, picked at random), switch the field's ambient
// sounds and drive the music. Every entry runs in normal thread runs only.
#pragma once

#include <cstdint>

#include "core/script/script_command.h"
#include "script/manager/script_thread.h"

namespace tenvo::script {

class CommandSound : public vrx::script::command::Sound<CommandSound, Thread, 45> {
 public:
  CommandSound();

  // Entries 0-26, through slots 5-31.
  virtual void ScpSoundBeginVoiceSetup(Thread* thread);
  virtual void ScpSoundEndVoiceSetup(Thread* thread);
  virtual void ScpSoundCreateVoice(Thread* thread);
  virtual void ScpSoundConnectVoice(Thread* thread);
  virtual void ScpSoundConnectVoiceToMaster(Thread* thread);
  virtual void ScpSoundSetFilterParam(Thread* thread);
  virtual void ScpSoundDisableFilter(Thread* thread);
  virtual void ScpSoundSetReverbParam(Thread* thread);
  virtual void ScpSoundSetReverbPreset(Thread* thread);
  virtual void ScpSoundDisableReverb(Thread* thread);
  virtual void ScpSoundSetDelayParam(Thread* thread);
  virtual void ScpSoundDisableDelay(Thread* thread);
  virtual void ScpSoundSetCompressorParam(Thread* thread);
  virtual void ScpSoundDisableCompressor(Thread* thread);
  virtual void ScpSoundSetVoiceVolume(Thread* thread);
  virtual void ScpSoundSetVoicePortVolume(Thread* thread);
  virtual void ScpSoundPlaySE(Thread* thread);
  virtual void ScpSoundPlaySEEnvelope(Thread* thread);
  virtual void ScpSoundPlaySEOnChara(Thread* thread);
  virtual void ScpSoundPlaySEOnCharaEnvelope(Thread* thread);
  virtual void ScpSoundStopSE(Thread* thread);
  virtual void ScpSoundStopSEBySelector(Thread* thread);
  virtual void ScpSoundSetSEVolume(Thread* thread);
  virtual void ScpSoundSetSEVolumeBySelector(Thread* thread);
  virtual void ScpSoundSetSEPitch(Thread* thread);
  virtual void ScpSoundSetVoiceFlags(Thread* thread);
  virtual void ScpSoundClearVoiceFlags(Thread* thread);

  // Entries 27-44 (28 does nothing).
  void ScpSoundPlaySEOnObject(Thread* thread);
  void ScpSoundPlayVoice(Thread* thread);
  void ScpSoundPlayVoiceAt(Thread* thread);
  void ScpSoundPlayRandomVoice(Thread* thread);
  void ScpSoundPlayRandomVoiceAt(Thread* thread);
  void ScpSoundStopCharaVoice(Thread* thread);
  void ScpSoundWaitVoice(Thread* thread);
  void ScpSoundIsVoicePlaying(Thread* thread);
  void ScpSoundSetEnvSEEnabled(Thread* thread);
  void ScpSoundSetEnvSEPlace(Thread* thread);
  void ScpSoundPlayBGM(Thread* thread);
  void ScpSoundStopBGMLine(Thread* thread);
  void ScpSoundWaitBGM(Thread* thread);
  void ScpSoundPlayMapBGMByPlace(Thread* thread);
  void ScpSoundSetBGMLineVolume(Thread* thread);
  void ScpSoundPlayBattleBGM(Thread* thread);
  void ScpSoundIsBGMPlaying(Thread* thread);

  // The voice flag word of a script's bits: bit 0 stays bit 0; bits 1-2 (or bit 3 for both)
  // become bits 24-25.
  static uint32_t PackVoiceFlags(int32_t bits);

 protected:
  void VirtualCommand(uint32_t slot, Thread* thread) override;
};

inline constexpr char kMessageVoiceMadeAlready[] = "既に作成済みのボイスです(id = %d)";
inline constexpr char kMessageSoundNodeMissing[] = "ノードが見つかりません(%s)";

}  // namespace tenvo::script
