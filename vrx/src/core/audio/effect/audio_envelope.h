// The release envelope of a sampler track: attack, decay, sustain and release, stepped by the
// track's play position in frames so that the envelope follows the sound rather than the clock.
#pragma once

#include <cstdint>

#include "core/audio/engine/audio.h"
#include "core/math/vrx_tween.h"

namespace vrx::audio {

inline constexpr uint32_t kEnvelopeOff = 0;
inline constexpr uint32_t kEnvelopeAttack = 1;
inline constexpr uint32_t kEnvelopeDecay = 2;
inline constexpr uint32_t kEnvelopeSustain = 3;
inline constexpr uint32_t kEnvelopeRelease = 4;
inline constexpr uint32_t kEnvelopeFinished = 5;

// An end position of a sound that plays until it is stopped.
inline constexpr uint64_t kEnvelopeNoEnd = UINT64_MAX;

struct EnvelopeState {
  Envelope params;
  uint32_t sampleRate = 0;
  uint64_t highestPosition = 0;  // frames
  uint64_t phaseStart = 0;       // frames
  uint64_t endPosition = 0;      // frames, kEnvelopeNoEnd for none
  uint32_t phase = kEnvelopeOff;
  // Its current value is the envelope's gain; durations and elapsed times count frames.
  Tween<float> level = {1.0f, 1.0f, 1.0f};

  // An enabled envelope starts its attack at position 0 (times and levels below 0 taken as 0); a
  // disabled one stays off at gain 1.0.
  void Setup(const Envelope& envelope, uint32_t rate, uint64_t end);
  // Moves to the play position (never back) and returns the phase reached; one step may pass
  // through several phases.
  uint32_t Step(uint64_t position);
};

}  // namespace vrx::audio
