// The submix voice of the graph: a bus that mixes what is sent to it through two filters and a
// compressor. The base keeps the filter and compressor modules; the mixer class owns the native
// primary voice (input meter, compressor, first filter) feeding the secondary voice (second filter,
// output meter) whose sends carry the ports.
#pragma once

#include <cstdint>
#include <memory>

#include "core/audio/effect/audio_effect_modules.h"
#include "core/audio/voice/audio_voice.h"

namespace plat::xaudio2 {
class SubmixVoice;
class Voice;
class Xapo;
}  // namespace plat::xaudio2

namespace vrx::audio {

inline constexpr uint32_t kSubmixPortCount = 8;
inline constexpr uint32_t kSubmixFilterCount = 2;

class AudioSubmixVoice : public AudioVoice {
 public:
  AudioSubmixVoice(VoiceContext* context, uint32_t portCount, const char* name);
  ~AudioSubmixVoice() override;

  void UpdateFades(uint32_t port, float dt, bool force) override;
  AudioCompressorModule* GetCompressor() override { return compressor.get(); }

  // Module 0 filters the primary voice, module 1 the secondary one; other numbers do nothing.
  virtual void SetFilterParam(uint32_t module, const FilterParam& param, float fadeTime, int32_t easing);
  // The kind and the cutoff and Q being faded to.
  virtual bool GetFilterParam(uint32_t module, FilterParam* out);
  virtual void DisableFilter(uint32_t module, float fadeTime, int32_t easing);
  virtual bool IsFilterDisabled(uint32_t module);
  // Steps an enabled filter's fades; a disabling one whose fades are done becomes disabled.
  virtual void UpdateFilter(uint32_t module, float dt);
  virtual AudioFilterModule* GetFilterModule(uint32_t module);

  std::unique_ptr<AudioFilterModule> filters[kSubmixFilterCount];
  std::unique_ptr<AudioCompressorModule> compressor;
};

class AudioSubmixVoiceXAudio2 final : public AudioSubmixVoice {
 public:
  AudioSubmixVoiceXAudio2(VoiceContext* context, uint32_t portCount, const char* name);
  ~AudioSubmixVoiceXAudio2() override;

  // Filters and compressor when forced or changed, then the port matrices; false without native
  // voices.
  bool ApplyOutputMatrix(uint32_t port, bool force) override;
  // Input 0 is the primary voice, input 1 the side chain's.
  plat::xaudio2::Voice* GetInputVoice(uint32_t inputPort) override;
  plat::xaudio2::Voice* GetOutputVoice(uint32_t port) override;
  // Replaces whatever native objects exist; what was made before a failure stays for the next
  // destroy.
  bool CreateNativeVoice() override;
  void DestroyNativeVoice() override;
  float GetInputLevel(uint32_t inputPort) override;
  float GetOutputLevel(int32_t port, bool raw) override;

 private:
  plat::xaudio2::SubmixVoice* primary_ = nullptr;
  plat::xaudio2::SubmixVoice* secondary_ = nullptr;
  plat::xaudio2::Xapo* inputMeter_ = nullptr;
  plat::xaudio2::Xapo* outputMeter_ = nullptr;
};

}  // namespace vrx::audio
