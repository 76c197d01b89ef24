// The master mix voice, the last voice of the graph: 13 ports, each a submix voice on the mixer
// whose volume is the port's (the group volumes) times the voice's (the master volume). Ports 0-8
// feed the mastering voice, 9-12 nothing; ports 5-8 are the pad speaker's, at -9 dB. A port is on
// or muted as requested, and the request reaches the mixer at the next apply.
#pragma once

#include <cstdint>
#include <memory>

#include "core/audio/voice/audio_voice.h"

namespace plat::xaudio2 {
class SubmixVoice;
class Voice;
class Xapo;
}  // namespace plat::xaudio2

namespace vrx::audio {

inline constexpr uint32_t kMasterMixPortCount = 13;
inline constexpr uint32_t kMasterMixFirstPadPort = 5;
inline constexpr uint32_t kMasterMixLastPadPort = 8;
inline constexpr float kMasterMixPadGain = 0.3548134f;

inline constexpr int32_t kPortStateNone = 0;
inline constexpr int32_t kPortStateMuted = 1;
inline constexpr int32_t kPortStateOn = 2;

class AudioMasterMixVoice : public AudioVoice {
 public:
  AudioMasterMixVoice(VoiceContext* context, uint32_t portCount, const char* name);

  // Every port requested muted and not applied.
  virtual void ResetPortStates();
  virtual void EnablePort(uint32_t port);
  virtual void MutePort(uint32_t port);
  // The states applied to the mixer.
  virtual bool IsPortEnabled(uint32_t port) const;
  virtual bool IsPortMuted(uint32_t port) const;
  // The next apply sends every port again.
  virtual void InvalidatePorts();

  int32_t requested[kMasterMixPortCount] = {};
  int32_t applied[kMasterMixPortCount] = {};
};

class AudioMasterMixVoiceXAudio2 final : public AudioMasterMixVoice {
 public:
  AudioMasterMixVoiceXAudio2(VoiceContext* context, uint32_t portCount, const char* name);
  ~AudioMasterMixVoiceXAudio2() override;

  // The volumes of the ports whose state, volume or pan changed (all when forced).
  bool ApplyOutputMatrix(uint32_t port, bool force) override;
  // Input n enters port n's voice.
  plat::xaudio2::Voice* GetInputVoice(uint32_t inputPort) override;
  plat::xaudio2::Voice* GetOutputVoice(uint32_t port) override;
  bool CreateNativeVoice() override;
  void DestroyNativeVoice() override;
  // The port's meter peak, unscaled.
  float GetOutputLevel(int32_t port, bool raw) override;

 private:
  std::unique_ptr<plat::xaudio2::SubmixVoice*[]> voices_;
  uint32_t voiceCount_ = 0;
  std::unique_ptr<plat::xaudio2::Xapo*[]> meters_;
};

}  // namespace vrx::audio
