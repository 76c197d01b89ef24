// The EFX delay voice and its delay module: the mixer library's echo effect with the voice's
// feedback and delay. A disabled delay silences its voice.
#pragma once

#include <cstdint>
#include <memory>

#include "core/audio/effect/audio_effect_modules.h"
#include "core/audio/engine/audio_impl.h"
#include "core/audio/effect/audio_voice_efx.h"
#include "platform/xaudio2/xaudio2_effects.h"

namespace vrx::audio {

class AudioDelayModule {
 public:
  AudioDelayModule() = default;
  virtual ~AudioDelayModule() = default;
  AudioDelayModule(const AudioDelayModule&) = delete;
  AudioDelayModule& operator=(const AudioDelayModule&) = delete;

  virtual bool Create() = 0;
  virtual void Destroy() = 0;
  virtual plat::xaudio2::Xapo* GetEffect() = 0;
  virtual void Apply(const VoiceContext& context, const EffectSlot& slot, bool enabled, const DelayParam& param) = 0;

  // Written by the voice.
  uint8_t enabled = 0;
  uint8_t changed = 0;
  DelayParam param;
};

class AudioDelayModuleXAudio2 final : public AudioDelayModule {
 public:
  ~AudioDelayModuleXAudio2() override { Destroy(); }

  // The echo, made for the longest delay of 2000 ms.
  bool Create() override;
  void Destroy() override;
  plat::xaudio2::Xapo* GetEffect() override { return effect_; }
  // Enabled: feedback within 0..0.9 and delay within 1..2000 ms at full wet mix; disabled: the
  // effect off and the voice silent.
  void Apply(const VoiceContext& context, const EffectSlot& slot, bool enabled, const DelayParam& param) override;

 private:
  plat::xaudio2::Xapo* effect_ = nullptr;  // one reference
};

// The EFX delay voice (kind 5): a bus whose echo and compressor modules process what is sent to it.
class AudioEfxDelayVoice : public AudioEfxVoice<AudioDelayModule, DelayParam> {
 public:
  AudioEfxDelayVoice(VoiceContext* context, uint32_t portCount, const char* name)
      : AudioEfxVoice(context, portCount, name, kVoiceKindEfxDelay) {}

  virtual AudioDelayModule* SetDelayParam(const DelayParam& param) { return SetEffectParam(param); }
  virtual bool GetDelayParam(DelayParam* out) { return GetEffectParam(out); }
  virtual void DisableDelay() { DisableEffect(); }
  virtual bool IsDelayDisabled() { return IsEffectDisabled(); }
};

class AudioEfxDelayVoiceXAudio2 final : public AudioEfxVoiceXAudio2<AudioEfxDelayVoice> {
 public:
  AudioEfxDelayVoiceXAudio2(VoiceContext* context, uint32_t portCount, const char* name);
};

}  // namespace vrx::audio
