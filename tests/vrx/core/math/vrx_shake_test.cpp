#include "core/math/vrx_shake.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/math/vrx_math.h"
#include "core/math/vrx_random.h"
#include "platform/vectormath/vectormath_expect.h"

namespace vrx_shake_test {

namespace {

using vrx::kPi;

vrx::ShakeGenerator MakeShake(float duration, float period) {
  vrx::ShakeGenerator shake;
  shake.duration = duration;
  shake.period = period;
  shake.amplitude[0] = 0.2f;
  shake.amplitude[1] = 0.4f;
  shake.amplitude[2] = 0.1f;
  shake.amplitude[3] = 0.05f;
  return shake;
}

TEST(ShakeGenerator, SeededShakeReplaysAndEndsAfterItsTime) {
  std::vector<vmath::Vector4> runs[2];
  for (auto& run : runs) {
    vrx::MersenneTwister random(1234);
    vrx::ShakeGenerator shake = MakeShake(1.0f, 0.05f);
    shake.RollAmplitudes(random);
    const float firstAmplitude = shake.currentAmplitude[0];
    for (int frame = 0; frame < 70; ++frame) run.push_back(shake.Update(1.0f / 60.0f, random));
    EXPECT_FALSE(shake.IsActive());
    // Every two periods the amplitudes are drawn again.
    EXPECT_NE(shake.currentAmplitude[0], firstAmplitude);
  }
  ASSERT_EQ(runs[0].size(), runs[1].size());
  for (size_t i = 0; i < runs[0].size(); ++i)
    EXPECT_TRUE(test::Near(runs[0][i], runs[1][i], 0.0f)) << i;

  // Moving while the time lasts (60 frames of 1/60 s, allowing for rounding), still after.
  int moving = 0;
  for (size_t i = 0; i < 59; ++i) moving += runs[0][i].x != 0.0f ? 1 : 0;
  EXPECT_GE(moving, 50);
  for (size_t i = 61; i < runs[0].size(); ++i)
    EXPECT_TRUE(test::Near(runs[0][i], vmath::Vector4(), 0.0f)) << i;
}

TEST(ShakeGenerator, AmplitudesAreDrawnWithinTheirRanges) {
  vrx::MersenneTwister random(99), reference(99);
  vrx::ShakeGenerator shake = MakeShake(1.0f, 0.1f);
  shake.amplitude[2] = 0.0f;
  shake.currentAmplitude[2] = 0.7f;
  shake.RollAmplitudes(random);
  // Half the amplitude either way for x and y, all of it for w; z within the epsilon is kept
  // without taking a draw.
  EXPECT_EQ(shake.currentAmplitude[0], reference.NextFloat(-0.1f, 0.1f));
  EXPECT_EQ(shake.currentAmplitude[1], reference.NextFloat(-0.2f, 0.2f));
  EXPECT_EQ(shake.currentAmplitude[2], 0.7f);
  EXPECT_EQ(shake.currentAmplitude[3], reference.NextFloat(-0.05f, 0.05f));
  EXPECT_EQ(random.Next(), reference.Next());

  shake.flags = vrx::ShakeGenerator::kFlagFixedAmplitudes;
  shake.RollAmplitudes(random);
  EXPECT_TRUE(test::Near(vmath::Vector4(shake.currentAmplitude[0], shake.currentAmplitude[1],
                                        shake.currentAmplitude[2], shake.currentAmplitude[3]),
                         vmath::Vector4(0.2f, 0.4f, 0.0f, 0.05f), 0.0f));
}

TEST(ShakeGenerator, WaveFadesInAndOut) {
  vrx::MersenneTwister random(1);
  vrx::ShakeGenerator shake;
  shake.flags = vrx::ShakeGenerator::kFlagFixedAmplitudes;
  shake.duration = 3.0f;
  shake.period = 1.0f;
  shake.fadeIn = 0.5f;
  shake.fadeOut = 0.5f;
  for (float& a : shake.amplitude) a = 1.0f;
  shake.RollAmplitudes(random);
  struct Step {
    float dt;
    float expected;
  };
  // At 0.25 s: cos(2 pi 0.25 / 2) at half the fade-in; 1.0 s: the full swing the other way;
  // 2.25 s: the phase passed two periods and starts over at 0.25; 2.75 s: phase 0.75 at half the
  // fade-out.
  const float cos45 = std::cos(kPi / 4);
  const Step steps[] = {
      {0.25f, cos45 * 0.5f}, {0.75f, -1.0f}, {1.25f, cos45}, {0.5f, -cos45 * 0.5f}};
  for (const Step& step : steps) {
    const vmath::Vector4 offset = shake.Update(step.dt, random);
    EXPECT_TRUE(test::Near(
        offset, vmath::Vector4(step.expected, step.expected, step.expected, step.expected)));
  }
  EXPECT_TRUE(test::Near(shake.Update(0.25f, random), vmath::Vector4()));
  EXPECT_EQ(shake.duration, 0.0f);

  // Without a period there is nothing to shake: it ends at once.
  vrx::ShakeGenerator still = MakeShake(1.0f, 0.0f);
  EXPECT_TRUE(test::Near(still.Update(0.1f, random), vmath::Vector4()));
  EXPECT_FALSE(still.IsActive());
}

TEST(ShakeGenerator, LoopingShakeStartsOver) {
  vrx::MersenneTwister random(5);
  vrx::ShakeGenerator shake = MakeShake(1.0f, 0.1f);
  shake.flags = vrx::ShakeGenerator::kFlagLoop;
  // Landing exactly on the end starts the next round rather than ending the shake.
  for (int i = 0; i < 4; ++i) shake.Update(0.25f, random);
  EXPECT_TRUE(shake.IsActive());
  EXPECT_EQ(shake.elapsed, 0.0f);
  shake.Update(1.5f, random);
  EXPECT_TRUE(shake.IsActive());
  EXPECT_FLOAT_EQ(shake.elapsed, 0.5f);
}

TEST(ShakeGenerator, PeriodFarBelowTheStepStillCompletes) {
  vrx::MersenneTwister random(5);
  vrx::ShakeGenerator shake = MakeShake(10.0f, 1e-12f);
  shake.Update(0.5f, random);
  EXPECT_LE(shake.phase, 2e-12f);
  EXPECT_TRUE(shake.IsActive());
}

}  // namespace

}  // namespace vrx_shake_test
