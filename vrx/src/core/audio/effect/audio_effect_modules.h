// The small objects through which a voice of the graph owns one effect or filter of the mixer and
// turns its parameter record into the mixer's parameters: the side-chain input, the compressor
// and the voice filter (the reverb and echo modules live with their EFX voices). Each has a base
// that keeps the parameters and fades and a mixer class that owns the native object. All run
// under the voice-graph lock.
#pragma once

#include <cstdint>

#include "core/audio/engine/audio.h"
#include "core/audio/engine/audio_impl.h"
#include "core/audio/engine/audio_utility_internal.h"
#include "core/audio/effect/audio_xapo_compressor.h"
#include "core/math/vrx_tween.h"
#include "platform/xaudio2/xaudio2_module.h"
#include "platform/xaudio2/xaudio2_types.h"

namespace plat::xaudio2 {
class SubmixVoice;
class Voice;
class Xapo;
}  // namespace plat::xaudio2

namespace vrx::audio {

// Where a module's effect sits: the native voice and the effect's place in its chain; for the
// compressor also the side-chain voice (or null) and the place of its volume meter.
struct EffectSlot {
  plat::xaudio2::Voice* voice = nullptr;
  uint32_t effectIndex = 0;
  plat::xaudio2::Voice* sideChainVoice = nullptr;
  uint32_t sideChainMeterIndex = 0;
};

inline constexpr uint32_t kFilterLowPass = 0;
inline constexpr uint32_t kFilterHighPass = 1;
inline constexpr uint32_t kFilterBandPass = 2;
inline constexpr uint32_t kFilterNotch = 3;

struct FilterParam {
  uint32_t kind = kFilterLowPass;
  float cutoff = 10000.0f;  // Hz
  float q = 1.0f;
};

struct DelayParam {
  float feedback = 0.0f;  // 0 .. 0.9
  float delay = 1.0f;     // ms, 1 .. 2000
};

// The operation set the context's calls go to: deferred ones wait for the engine's commit.
uint32_t ContextOperationSet(const VoiceContext* context);
// The mixer library's effect factory with that ordinal, or null.
plat::xaudio2::ModuleProc FindEffectFactory(uint16_t ordinal);

// A new volume meter from the mixer library (one reference), or null.
plat::xaudio2::Xapo* CreateVolumeMeterEffect();
// Drops the reference held and clears the pointer.
void ReleaseEffect(plat::xaudio2::Xapo** effect);
// Gives the native voice an empty send list, destroys it and clears the pointer, so that no voice
// it fed is kept alive by it.
void DestroyNativeVoiceAndSends(plat::xaudio2::Voice** voice);

// The failure messages of an EFX voice's effect: parameters, enabling, disabling.
struct EfxEffectMessages {
  const char* parameters;
  const char* enable;
  const char* disable;
};
// Enabled: resets the effect, sends the parameter block, enables the effect and opens the voice;
// disabled: disables the effect and silences the voice. Nothing without a native voice.
void ApplyEfxEffect(const VoiceContext& context, const EffectSlot& slot, plat::xaudio2::Xapo* effect, bool enabled,
                    const void* parameters, uint32_t bytes, const EfxEffectMessages& messages);

// Side chain: a submix voice without outputs whose volume meter tells what is sent to it.
class AudioSideChainModule {
 public:
  AudioSideChainModule(VoiceContext* context, const NameRecord& name) : context(context), name(name) {}
  virtual ~AudioSideChainModule() = default;
  AudioSideChainModule(const AudioSideChainModule&) = delete;
  AudioSideChainModule& operator=(const AudioSideChainModule&) = delete;

  virtual bool Create(uint32_t processingStage, uint32_t unused) = 0;
  virtual void Destroy() = 0;
  virtual plat::xaudio2::Voice* GetVoice() = 0;

  VoiceContext* context = nullptr;
  uint32_t processingStage = 0;
  NameRecord name = {};
};

class AudioSideChainModuleXAudio2 final : public AudioSideChainModule {
 public:
  using AudioSideChainModule::AudioSideChainModule;
  ~AudioSideChainModuleXAudio2() override { Destroy(); }

  // The voice at the context's channels and rate feeding nothing, with an enabled meter. What was
  // made before a failure stays for Destroy.
  bool Create(uint32_t processingStage, uint32_t unused) override;
  void Destroy() override;
  plat::xaudio2::Voice* GetVoice() override;

 private:
  plat::xaudio2::SubmixVoice* voice_ = nullptr;
  plat::xaudio2::Xapo* meter_ = nullptr;
};

// Compressor: five fades (threshold dB, ratio, attack s, release s, make-up gain dB), detection
// mode and side-chain flag; disabled until the first SetParam.
class AudioCompressorModule {
 public:
  AudioCompressorModule(VoiceContext* context, const NameRecord& name) : context(context), name(name) {}
  virtual ~AudioCompressorModule() = default;
  AudioCompressorModule(const AudioCompressorModule&) = delete;
  AudioCompressorModule& operator=(const AudioCompressorModule&) = delete;

  virtual bool Create() = 0;
  virtual void Destroy() = 0;
  virtual plat::xaudio2::Xapo* GetEffect() = 0;
  virtual bool GetMeter(CompressorMeter*) { return false; }
  // Applies the parameters when forced or changed.
  void Update(const EffectSlot& slot, bool force);
  virtual void Apply(const EffectSlot& slot) = 0;

  // An enabled module fades from where it is; otherwise (first use, after a bypass, no fade) the
  // values are taken at once and the module is enabled.
  void SetParam(const CompressorParam& param, float fadeTime, int32_t easing);

  VoiceContext* context = nullptr;
  NameRecord name = {};
  Tween<float> threshold = {};
  Tween<float> ratio = {1.0f, 1.0f, 1.0f};
  Tween<float> attack = {};
  Tween<float> release = {};
  Tween<float> makeUpGain = {};
  uint32_t detectionMode = 0;
  uint8_t sideChain = 0;
  uint8_t enabled = 0;
  uint8_t changed = 0;
};

class AudioCompressorModuleXAudio2 final : public AudioCompressorModule {
 public:
  using AudioCompressorModule::AudioCompressorModule;
  ~AudioCompressorModuleXAudio2() override { Destroy(); }

  bool Create() override;
  void Destroy() override;
  plat::xaudio2::Xapo* GetEffect() override;
  bool GetMeter(CompressorMeter* out) override;
  // Sends the clamped values as the effect's block and enables or disables the effect.
  void Apply(const EffectSlot& slot) override;

 private:
  XapoCompressor* compressor_ = nullptr;  // one reference
};

// Voice filter: a kind and cutoff and Q fades; enabled, disabling (fading back to neutral) and
// disabled again by its voice once the fades end.
class AudioFilterModule {
 public:
  explicit AudioFilterModule(VoiceContext* context) : context(context) {}
  virtual ~AudioFilterModule() = default;
  AudioFilterModule(const AudioFilterModule&) = delete;
  AudioFilterModule& operator=(const AudioFilterModule&) = delete;

  virtual bool Create() { return true; }
  virtual void Destroy() {}
  virtual plat::xaudio2::Xapo* GetEffect() { return nullptr; }
  virtual void Apply(plat::xaudio2::Voice* voice, bool enabled, uint32_t kind, float cutoff, float q) = 0;
  virtual float GetMinFrequency() const { return 0.0f; }
  virtual float GetMaxFrequency(float sampleRate) const;

  // A disabled module starts from neutral (low-pass 10000 Hz, high-pass 0 Hz, Q 1.0); a new kind
  // on an enabled one is taken at once.
  void SetParam(const FilterParam& param, float fadeTime, int32_t easing);
  // Disables at once without a fade, else fades back to neutral first.
  void Release(float fadeTime, int32_t easing);

  VoiceContext* context = nullptr;
  uint8_t enabled = 0;
  uint8_t changed = 0;
  uint8_t disabling = 0;
  uint32_t kind = kFilterLowPass;
  Tween<float> cutoff = {10000.0f, 10000.0f, 10000.0f};
  Tween<float> q = {1.0f, 1.0f, 1.0f};
};

class AudioFilterModuleXAudio2 final : public AudioFilterModule {
 public:
  using AudioFilterModule::AudioFilterModule;
  // At the context's rate: the cutoff within the module's range, Frequency at most 0.9999, Q held
  // to 0.5..1; a disabled filter is an open low-pass.
  void Apply(plat::xaudio2::Voice* voice, bool enabled, uint32_t kind, float cutoff, float q) override;
};

}  // namespace vrx::audio
