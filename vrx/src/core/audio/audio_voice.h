// A node of the engine's voice graph: its kind, whether the engine owns it as a system voice, its
// numbered output ports and the voices they feed. The engine walks these links to find where a
// sound is routed and which voices hang below the root.
#pragma once

#include <cstdint>
#include <memory>

#include "core/audio/audio_utility_internal.h"

namespace vrx::audio {

inline constexpr int32_t kVoiceKindBase = 0;
inline constexpr int32_t kVoiceKindSampler = 1;
inline constexpr int32_t kVoiceKindMasterMix = 2;
inline constexpr int32_t kVoiceKindSubmix = 3;
inline constexpr int32_t kVoiceKindEfxReverb = 4;
inline constexpr int32_t kVoiceKindEfxDelay = 5;

// The longest list CollectVoices fills: the voice-handle table's size.
inline constexpr uint32_t kMaxCollectedVoices = 128;

// Fades, flags, native voices and effect hooks wait on the voice graph.
class AudioVoice {
 public:
  struct OutputPort {
    AudioVoice* target = nullptr;  // null: the port is free
    int32_t targetInputPort = 0;   // 0 the target's main input, 1 its side-chain input
  };

  AudioVoice(uint32_t portCount, const char* name);
  virtual ~AudioVoice();
  AudioVoice(const AudioVoice&) = delete;
  AudioVoice& operator=(const AudioVoice&) = delete;

  // True when this is `voice` or a voice this one feeds reaches it; false for null.
  bool Reaches(const AudioVoice* voice) const;
  // Appends this voice (system voices only when asked; a voice already among list[0 .. count-1]
  // is not appended again) and then, depth first, every voice its ports feed. `list` holds
  // kMaxCollectedVoices entries; returns the number appended.
  uint32_t CollectVoices(AudioVoice** list, bool includeSystem, uint32_t count);

  // The volume and pan of one output port; the fades and the native matrix wait on the voice
  // graph, so the base does nothing.
  virtual void SetOutputVolume(uint32_t port, float volume, float fadeTime, int32_t easing);
  virtual void SetOutputPan(uint32_t port, float pan, float fadeTime, int32_t easing);

  int32_t kind = kVoiceKindBase;
  bool system = false;
  std::unique_ptr<OutputPort[]> ports;
  uint32_t portCount = 0;
  NameRecord name = {};
  double clock = 0.0;  // seconds of the voice's updates since construction

 private:
  bool ReachesWithin(const AudioVoice* voice, uint32_t depth) const;
};

}  // namespace vrx::audio
