// What the EFX reverb and EFX delay voices share on the mixer: one submix voice whose chain is
// input meter, the voice's effect, compressor and output meter, with the messages that name the
// kind of voice.
#pragma once

#include <cstdint>

#include "core/audio/audio_effect_modules.h"
#include "core/audio/audio_voice.h"

namespace plat::xaudio2 {
class SubmixVoice;
class Voice;
class Xapo;
}  // namespace plat::xaudio2

namespace vrx::audio {

inline constexpr uint32_t kEfxPortCount = 8;
// Places in the EFX voice's chain.
inline constexpr uint32_t kEfxInputMeterIndex = 0;
inline constexpr uint32_t kEfxEffectIndex = 1;
inline constexpr uint32_t kEfxCompressorIndex = 2;
inline constexpr uint32_t kEfxOutputMeterIndex = 3;

struct EfxVoiceMessages {
  const char* createVoice;
  const char* inputMeter;
  const char* outputMeter;
  const char* chain;
  const char* connect;
  const char* sendsLabel;
};

// The native side of an EFX voice; its owner hands it the effect and the compressor modules.
class EfxNativeVoice {
 public:
  EfxNativeVoice() = default;
  EfxNativeVoice(const EfxNativeVoice&) = delete;
  EfxNativeVoice& operator=(const EfxNativeVoice&) = delete;
  ~EfxNativeVoice() { Destroy(); }

  // Makes the voice at stage depth + 1 and creates both modules on it; what was made before a
  // failure stays for Destroy. The owner's side chain is enabled and its ports sent.
  template <typename EffectModule>
  bool Create(AudioVoice& owner, EffectModule* effect, AudioCompressorModule* compressor,
              const EfxVoiceMessages& messages) {
    if (!CreateVoice(owner, messages)) return false;
    if (effect == nullptr || !effect->Create() || compressor == nullptr || !compressor->Create()) return false;
    return Finish(owner, effect->GetEffect(), compressor->GetEffect(), messages);
  }
  void Destroy();

  plat::xaudio2::Voice* GetVoice() const;
  float ReadInputLevel(const VoiceContext* context) const;
  float ReadOutputLevel(const VoiceContext* context) const;

 private:
  bool CreateVoice(AudioVoice& owner, const EfxVoiceMessages& messages);
  bool Finish(AudioVoice& owner, plat::xaudio2::Xapo* effect, plat::xaudio2::Xapo* compressor,
              const EfxVoiceMessages& messages);

  plat::xaudio2::SubmixVoice* voice_ = nullptr;
  plat::xaudio2::Xapo* inputMeter_ = nullptr;
  plat::xaudio2::Xapo* outputMeter_ = nullptr;
};

}  // namespace vrx::audio
