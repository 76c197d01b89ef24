// What the EFX reverb and EFX delay voices share: the effect's parameters and state with a
// compressor, and on the mixer one submix voice whose chain is input meter, the voice's effect,
// compressor and output meter, with the messages that name the kind of voice.
#pragma once

#include <cstdint>
#include <memory>
#include <new>

#include "core/audio/effect/audio_effect_modules.h"
#include "core/audio/voice/audio_voice.h"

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

// An EFX voice's effect module and compressor: parameters change without fades and reach the
// mixer at the voice's next apply.
template <typename Module, typename Param>
class AudioEfxVoice : public AudioVoice {
 public:
  AudioEfxVoice(VoiceContext* context, uint32_t portCount, const char* name, int32_t voiceKind)
      : AudioVoice(context, portCount, name) {
    kind = voiceKind;
  }

  void UpdateFades(uint32_t port, float dt, bool force) override {
    AudioVoice::UpdateFades(port, dt, force);
    UpdateCompressor(dt);
  }
  AudioCompressorModule* GetCompressor() override { return compressor.get(); }
  virtual Module* GetEffectModule() { return effect.get(); }

  std::unique_ptr<Module> effect;
  std::unique_ptr<AudioCompressorModule> compressor;

 protected:
  // Takes the values and enables the effect; the module, or null without one.
  Module* SetEffectParam(const Param& param) {
    if (effect == nullptr) return nullptr;
    effect->param = param;
    effect->enabled = 1;
    effect->changed = 1;
    return effect.get();
  }
  bool GetEffectParam(Param* out) {
    if (effect == nullptr || out == nullptr) return false;
    *out = effect->param;
    return true;
  }
  // Disables an enabled effect.
  void DisableEffect() {
    if (effect == nullptr || effect->enabled == 0) return;
    effect->enabled = 0;
    effect->changed = 1;
  }
  bool IsEffectDisabled() { return effect != nullptr && effect->enabled == 0; }
};

// The mixer side of an EFX voice of the base class `Base` (an AudioEfxVoice).
template <typename Base>
class AudioEfxVoiceXAudio2 : public Base {
 public:
  AudioEfxVoiceXAudio2(VoiceContext* context, uint32_t portCount, const char* name, const EfxVoiceMessages& messages)
      : Base(context, portCount, name), messages_(messages) {
    this->compressor.reset(new (std::nothrow) AudioCompressorModuleXAudio2(context, this->name));
  }
  ~AudioEfxVoiceXAudio2() override { AudioEfxVoiceXAudio2::DestroyNativeVoice(); }

  // The effect and the compressor when forced or changed, then the port matrices; false without
  // a native voice.
  bool ApplyOutputMatrix(uint32_t port, bool force) override {
    plat::xaudio2::Voice* voice = native_.GetVoice();
    if (voice == nullptr || this->context == nullptr) return false;
    if (this->effect != nullptr && (force || this->effect->changed != 0)) {
      this->effect->Apply(*this->context, EffectSlot{voice, kEfxEffectIndex, nullptr, 0}, this->effect->enabled != 0,
                          this->effect->param);
      this->effect->changed = 0;
    }
    if (this->compressor != nullptr) {
      this->compressor->Update(EffectSlot{voice, kEfxCompressorIndex, this->GetSideChainVoice(), 0}, force);
    }
    return this->ApplyPortMatrices(voice, port, force);
  }
  // Input 0 is the voice, input 1 the side chain's.
  plat::xaudio2::Voice* GetInputVoice(uint32_t inputPort) override {
    if (inputPort == 0) return native_.GetVoice();
    return inputPort == 1 ? this->GetSideChainVoice() : nullptr;
  }
  plat::xaudio2::Voice* GetOutputVoice(uint32_t) override { return native_.GetVoice(); }
  bool CreateNativeVoice() override {
    DestroyNativeVoice();
    return native_.Create(*this, this->effect.get(), this->compressor.get(), messages_);
  }
  void DestroyNativeVoice() override {
    this->DisableSideChain();
    if (this->effect != nullptr) this->effect->Destroy();
    if (this->compressor != nullptr) this->compressor->Destroy();
    native_.Destroy();
  }
  float GetInputLevel(uint32_t inputPort) override {
    if (inputPort == 0) return native_.ReadInputLevel(this->context);
    if (inputPort != 1 || this->context == nullptr) return 0.0f;
    return AudioVoice::ReadMeterLevel(this->GetSideChainVoice(), this->context->channelCount, 0, 1);
  }
  float GetOutputLevel(int32_t port, bool raw) override {
    return this->ScaleOutputLevel(native_.ReadOutputLevel(this->context), port, raw);
  }

 private:
  const EfxVoiceMessages& messages_;
  EfxNativeVoice native_;
};

}  // namespace vrx::audio
