// The EFX reverb voice and its reverb module: the mixer library's reverb effect, given the voice's
// I3DL2 record converted to the effect's own parameters. A disabled reverb silences its voice.
#pragma once

#include <cstdint>
#include <memory>

#include "core/audio/effect/audio_effect_modules.h"
#include "core/audio/engine/audio_impl.h"
#include "core/audio/effect/audio_voice_efx.h"
#include "core/audio/effect/audio_reverb_param.h"
#include "platform/xaudio2/xaudio2_effects.h"

namespace vrx::audio {

class AudioReverbModule {
 public:
  AudioReverbModule() = default;
  virtual ~AudioReverbModule() = default;
  AudioReverbModule(const AudioReverbModule&) = delete;
  AudioReverbModule& operator=(const AudioReverbModule&) = delete;

  virtual bool Create() = 0;
  virtual void Destroy() = 0;
  virtual plat::xaudio2::Xapo* GetEffect() = 0;
  virtual void Apply(const VoiceContext& context, const EffectSlot& slot, bool enabled, const ReverbParam& param) = 0;

  // Written by the voice.
  uint8_t enabled = 0;
  uint8_t changed = 0;
  ReverbParam param;
};

class AudioReverbModuleXAudio2 final : public AudioReverbModule {
 public:
  ~AudioReverbModuleXAudio2() override { Destroy(); }

  bool Create() override;
  void Destroy() override;
  plat::xaudio2::Xapo* GetEffect() override { return effect_; }
  // Enabled: resets the effect, sends the converted parameters, enables it and opens the voice;
  // disabled: disables it and sets the voice's volume to 0.
  void Apply(const VoiceContext& context, const EffectSlot& slot, bool enabled, const ReverbParam& param) override;

  // The I3DL2 record (at full wet mix, millibels taken as whole numbers) as the effect's
  // parameters for 7.1 output.
  static plat::xaudio2::ReverbParameters ConvertReverb(const ReverbParam& param);

 private:
  plat::xaudio2::Xapo* effect_ = nullptr;  // one reference
};

// The EFX reverb voice (kind 4): a bus whose reverb and compressor modules process what is sent to it.
class AudioEfxReverbVoice : public AudioEfxVoice<AudioReverbModule, ReverbParam> {
 public:
  AudioEfxReverbVoice(VoiceContext* context, uint32_t portCount, const char* name)
      : AudioEfxVoice(context, portCount, name, kVoiceKindEfxReverb) {}

  virtual AudioReverbModule* SetReverbParam(const ReverbParam& param) { return SetEffectParam(param); }
  virtual bool GetReverbParam(ReverbParam* out) { return GetEffectParam(out); }
  virtual void DisableReverb() { DisableEffect(); }
  virtual bool IsReverbDisabled() { return IsEffectDisabled(); }
};

class AudioEfxReverbVoiceXAudio2 final : public AudioEfxVoiceXAudio2<AudioEfxReverbVoice> {
 public:
  AudioEfxReverbVoiceXAudio2(VoiceContext* context, uint32_t portCount, const char* name);
};

}  // namespace vrx::audio
