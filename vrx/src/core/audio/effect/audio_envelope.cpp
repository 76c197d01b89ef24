/*
 * Computes an envelope's gain from a play position in frames. Setup sanitizes the times and levels
 * and restarts the phases; Step then tests the phases in order, so one call can run from attack
 * into release. Attack and decay are placed forward from `phaseStart` and evaluated afresh, while
 * the release is placed back from `endPosition` and advanced by the frames passed since the last
 * step.
 */
#include "core/audio/effect/audio_envelope.h"

#include <algorithm>

namespace vrx::audio {
namespace {

// The fade from `from` to `to` over `length` frames, evaluated `at` frames in.
void EnvelopeEvaluate(Tween<float>* fade, float from, float to, uint32_t length, uint64_t at, EasingType easing) {
  fade->start = from;
  fade->target = to;
  fade->duration = static_cast<float>(length);
  fade->elapsed = std::min(static_cast<float>(at), fade->duration);
  fade->easing = easing;
  // A zero length takes the target directly, which avoids dividing by zero.
  fade->current = length == 0 ? to : from + (to - from) * ApplyEasing(easing, fade->elapsed / fade->duration);
}

void EnvelopeHold(Tween<float>* fade, float value) { fade->Set(value); }

void EnvelopeClear(Tween<float>* fade) { *fade = Tween<float>{}; }

uint32_t EnvelopeFrames(uint32_t rate, float seconds) {
  const double frames = static_cast<double>(rate) * seconds;
  // Written as a negated test so that NaN also gives 0 frames.
  if (!(frames > 0.0)) return 0;
  // Saturates, because converting a larger double to uint32_t is undefined. 0.5 s at 48000 Hz
  // gives 24000.
  return frames >= 4294967295.0 ? UINT32_MAX : static_cast<uint32_t>(frames);
}

}  // namespace

void EnvelopeState::Setup(const Envelope& envelope, uint32_t rate, uint64_t end) {
  highestPosition = 0;
  phaseStart = 0;
  if (envelope.enabled == 0) {
    params = Envelope{};
    sampleRate = 0;
    endPosition = 0;
    phase = kEnvelopeOff;
    EnvelopeHold(&level, 1.0f);
    return;
  }
  params = envelope;
  params.attackTime = std::max(envelope.attackTime, 0.0f);
  params.attackLevel = std::max(envelope.attackLevel, 0.0f);
  params.decayTime = std::max(envelope.decayTime, 0.0f);
  params.sustainLevel = std::max(envelope.sustainLevel, 0.0f);
  params.releaseTime = std::max(envelope.releaseTime, 0.0f);
  sampleRate = rate;
  endPosition = end;
  phase = kEnvelopeAttack;
  EnvelopeClear(&level);
}

uint32_t EnvelopeState::Step(uint64_t position) {
  if (phase == kEnvelopeOff || phase == kEnvelopeFinished) return phase;
  const uint64_t previous = highestPosition;
  // After a backward seek the envelope holds its place until playback passes the highest position
  // again.
  const uint64_t p = std::max(highestPosition, position);
  highestPosition = p;

  if (phase == kEnvelopeAttack) {
    const uint32_t length = EnvelopeFrames(sampleRate, params.attackTime);
    if (phaseStart + length <= p) {
      // Advances by the nominal length, not to `p`, so late steps do not stretch the curve: with a
      // 4800-frame attack, a step to 5000 is already 200 frames into the decay.
      phaseStart += length;
      phase = kEnvelopeDecay;
      EnvelopeHold(&level, params.attackLevel);
    } else if (phaseStart <= p) {
      EnvelopeEvaluate(&level, 0.0f, params.attackLevel, length, p - phaseStart, kEasingLinear);
    }
  }
  if (phase == kEnvelopeDecay) {
    const uint32_t length = EnvelopeFrames(sampleRate, params.decayTime);
    if (phaseStart + length <= p) {
      phaseStart += length;
      phase = kEnvelopeSustain;
      EnvelopeHold(&level, params.sustainLevel);
    } else if (phaseStart <= p) {
      EnvelopeEvaluate(&level, params.attackLevel, params.sustainLevel, length, p - phaseStart,
                       kEasingQuadraticOut);
    }
  }
  // The release fade runs from the frame it was due at: a coarse step (or the first step of an
  // envelope set on a sound already near its end) must not count the frames before that frame.
  uint64_t releaseFrom = previous;
  // The release can cut into any earlier phase and fades from the level reached there.
  if (phase != kEnvelopeRelease && endPosition != kEnvelopeNoEnd) {
    const uint32_t length = EnvelopeFrames(sampleRate, params.releaseTime);
    // Adding to `p` avoids an underflow when the release is longer than the sound.
    if (endPosition <= p + length) {
      const float from = length == 0 ? 0.0f : level.current;
      level.start = from;
      level.current = from;
      level.target = 0.0f;
      level.duration = static_cast<float>(length);
      level.elapsed = 0.0f;
      level.easing = kEasingQuadraticOut;
      phase = kEnvelopeRelease;
      // With the end at 48000 and a 4800-frame release, a step from 40000 to 44000 counts from
      // 43200, so 800 frames.
      releaseFrom = std::max(previous, endPosition > length ? endPosition - length : 0);
    }
  }
  if (phase == kEnvelopeRelease) {
    if (endPosition <= p) {
      EnvelopeClear(&level);
    } else if (p >= releaseFrom) {
      level.Update(static_cast<float>(p - releaseFrom));
    }
    // A level already at zero finishes at once, without waiting for the end position.
    if (level.current <= 0.0f) {
      EnvelopeClear(&level);
      phase = kEnvelopeFinished;
    }
  }
  return phase;
}

}  // namespace vrx::audio
