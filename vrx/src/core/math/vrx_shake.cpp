#include "core/math/vrx_shake.h"

#include <cmath>

#include "core/math/vrx_math.h"
#include "core/math/vrx_random.h"

namespace vrx {
namespace {

// Amplitudes this close to zero are left alone rather than drawn from an empty range.
constexpr float kAmplitudeEpsilon = 1.0f / 8388608.0f;

}  // namespace

void ShakeGenerator::RollAmplitudes(MersenneTwister& random) {
  if (flags & kFlagFixedAmplitudes) {
    for (int i = 0; i < 4; ++i) currentAmplitude[i] = amplitude[i];
    return;
  }
  for (int i = 0; i < 4; ++i) {
    const float a = amplitude[i];
    if (std::fabs(a) <= kAmplitudeEpsilon) continue;
    const float half = i < 3 ? a * 0.5f : a;
    currentAmplitude[i] = random.NextFloat(-half, half);
  }
}

vmath::Vector4 ShakeGenerator::Update(float dt, MersenneTwister& random) {
  if (!(duration > 0.0f)) return vmath::Vector4();
  elapsed += dt;
  // A looping shake that lands exactly on its end starts over rather than stopping.
  if ((flags & kFlagLoop) && elapsed >= duration) elapsed = std::fmod(elapsed, duration);
  if (!(elapsed < duration && period > 0.0f)) {
    duration = 0.0f;
    return vmath::Vector4();
  }

  const float cycle = 2.0f * period;
  phase += dt;
  if (phase > cycle) {
    RollAmplitudes(random);
    phase -= cycle;
    // Several cycles in one step: fmod, since subtracting a cycle far below the phase's precision
    // would never get there.
    if (phase > cycle) phase = std::fmod(phase, cycle);
  }

  const float remaining = duration - elapsed;
  const float fadeOutFactor = (fadeOut > 0.0f && remaining < fadeOut) ? remaining / fadeOut : 1.0f;
  const float fadeInFactor = (fadeIn > 0.0f && elapsed < fadeIn) ? elapsed / fadeIn : 1.0f;
  const float wave = std::cos(2.0f * kPi * phase / cycle) * fadeInFactor * fadeOutFactor;
  return vmath::Vector4(wave * currentAmplitude[0], wave * currentAmplitude[1],
                        wave * currentAmplitude[2], wave * currentAmplitude[3]);
}

}  // namespace vrx
