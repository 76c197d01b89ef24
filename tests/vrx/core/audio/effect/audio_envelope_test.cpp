/*
 * Checks how an envelope turns a playback position in frames into a phase and a gain. Setup takes
 * the settings, sample rate and end position; each Step then moves the state to a position,
 * returns the phase and leaves the gain in level.current. Phases run from 1 for the attack through
 * decay, sustain and release to 5 when finished, with 0 for a disabled envelope.
 */
#include "core/audio/effect/audio_envelope.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace audio_envelope_test {
namespace {

using vrx::audio::Envelope;
using vrx::audio::EnvelopeState;

Envelope Adsr() {
  Envelope envelope;
  envelope.enabled = 1;
  envelope.attackTime = 0.1f;
  envelope.attackLevel = 1.0f;
  envelope.decayTime = 0.2f;
  envelope.sustainLevel = 0.5f;
  envelope.releaseTime = 0.5f;
  return envelope;
}

TEST(AudioEnvelope, PhasesAndGainsByPosition) {
  // Attack 4800 frames, decay 9600 (easing 2), release 24000 before the end at 96000.
  const struct {
    uint64_t position;
    uint32_t phase;
    float gain;
  } steps[] = {
      {0, 1, 0.0f},          {2400, 1, 0.5f},        {4800, 2, 1.0f},    {9600, 2, 0.625f},
      {14400, 3, 0.5f},      {50000, 3, 0.5f},       {72000, 4, 0.5f},   {84000, 4, 0.125f},
      {80000, 4, 0.125f},  // the position never goes back
      {96000, 5, 0.0f},      {120000, 5, 0.0f},
  };
  // One state serves all rows, so their order matters: 80000 after 84000 repeats the gain of
  // 84000.
  EnvelopeState state;
  state.Setup(Adsr(), 48000, 96000);
  for (const auto& step : steps) {
    SCOPED_TRACE(step.position);
    EXPECT_EQ(state.Step(step.position), step.phase);
    EXPECT_NEAR(state.level.current, step.gain, 1e-5f);
  }
}

TEST(AudioEnvelope, OneCoarseStepCountsTheReleaseFromItsStartOnly) {
  const struct {
    uint64_t position;
    uint32_t phase;
    float gain;
  } cases[] = {
      {72000, 4, 0.5f},    // the release is due right here
      {84000, 4, 0.125f},  // half-way through it
      {96000, 5, 0.0f},
      {14400, 3, 0.5f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.position);
    // A fresh state per case jumps over the earlier phases in one step. At 84000 the release is
    // (84000 - 72000) / 24000 = half done, giving 0.5 * 0.5^2 = 0.125.
    EnvelopeState state;
    state.Setup(Adsr(), 48000, 96000);
    EXPECT_EQ(state.Step(c.position), c.phase);
    EXPECT_NEAR(state.level.current, c.gain, 1e-5f);
  }
}

TEST(AudioEnvelope, DisabledNegativeAndEndlessEnvelopes) {
  EnvelopeState state;
  Envelope off = Adsr();
  off.enabled = 0;
  state.Setup(off, 48000, 1000);
  EXPECT_EQ(state.Step(5000), 0u);
  EXPECT_EQ(state.level.current, 1.0f);
  // A disabled envelope's times are not taken over: 0.1 was passed in.
  EXPECT_EQ(state.params.attackTime, 0.0f);

  Envelope negative = Adsr();
  negative.attackTime = -1.0f;
  negative.sustainLevel = -0.5f;
  state.Setup(negative, 48000, vrx::audio::kEnvelopeNoEnd);
  EXPECT_EQ(state.params.attackTime, 0.0f);
  EXPECT_EQ(state.params.sustainLevel, 0.0f);
  EXPECT_EQ(state.Step(0), 2u);  // no attack: straight into the decay
  EXPECT_EQ(state.level.current, 1.0f);
  EXPECT_EQ(state.Step(1u << 30), 3u);  // no end: sustained for ever
  EXPECT_EQ(state.level.current, 0.0f);

  Envelope instant = Adsr();
  instant.releaseTime = 0.0f;
  state.Setup(instant, 48000, 20000);
  // Without a release time the sustain holds up to the last frame, and phase 4 is skipped.
  EXPECT_EQ(state.Step(19999), 3u);
  EXPECT_EQ(state.Step(20000), 5u);
}

}  // namespace
}  // namespace audio_envelope_test
