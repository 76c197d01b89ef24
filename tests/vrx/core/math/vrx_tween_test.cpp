/*
 * Checks the easing curves by sampling them, then the tweens that use them to move a value from
 * start to target. Start begins a leg at the current value, and each Update adds its time step and
 * recomputes the current value from the eased fraction of the duration. Expected values are
 * therefore the start plus the span times the curve's value.
 */
#include "core/math/vrx_tween.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/math/vrx_math.h"
#include "platform/vectormath/vectormath_expect.h"

namespace vrx_tween_test {

namespace {

using vrx::kPi;

TEST(Easing, Curves) {
  struct Case {
    int32_t easing;
    float at25;
    float at50;
    float at75;
  };
  // Half of sin(45 degrees), about 0.354. The cosine curve is thus at 0.146 after a quarter of the
  // time and the sine curve at 0.354, so the first is slow at its ends and the second slow in its
  // middle.
  const float sine25 = 0.5f * std::sin(kPi * 0.25f);
  const Case cases[] = {
      {vrx::kEasingLinear, 0.25f, 0.5f, 0.75f},
      {vrx::kEasingQuadraticIn, 0.0625f, 0.25f, 0.5625f},
      {vrx::kEasingQuadraticOut, 0.4375f, 0.75f, 0.9375f},
      {vrx::kEasingCosineInOut, 0.5f - sine25, 0.5f, 0.5f + sine25},
      {vrx::kEasingSineInOut, sine25, 0.5f, 1.0f - sine25},
      {vrx::kEasingStepAtEnd, 0.0f, 0.0f, 0.0f},
      {17, 0.25f, 0.5f, 0.75f},  // unknown values are linear
  };
  for (const Case& c : cases) {
    const auto easing = static_cast<vrx::EasingType>(c.easing);
    // Every curve, the step included, must give 0 at 0 and 1 at 1, so that a leg begins at its
    // start and ends on its target.
    EXPECT_NEAR(vrx::ApplyEasing(easing, 0.0f), 0.0f, 1e-6f) << c.easing;
    EXPECT_NEAR(vrx::ApplyEasing(easing, 0.25f), c.at25, 1e-6f) << c.easing;
    EXPECT_NEAR(vrx::ApplyEasing(easing, 0.5f), c.at50, 1e-6f) << c.easing;
    EXPECT_NEAR(vrx::ApplyEasing(easing, 0.75f), c.at75, 1e-6f) << c.easing;
    EXPECT_NEAR(vrx::ApplyEasing(easing, 1.0f), 1.0f, 1e-6f) << c.easing;
  }
}

TEST(Tween, AdvancesAlongTheEasingAndStopsAtTheTarget) {
  vrx::Tween<float> tween;
  tween.current = 2.0f;
  tween.Start(6.0f, 1.0f, vrx::kEasingQuadraticOut);
  tween.Update(0.5f);
  // Quadratic out at half time is 1 - 0.5 * 0.5 = 0.75, so the value is 5.
  EXPECT_FLOAT_EQ(tween.current, 2.0f + 4.0f * 0.75f);
  EXPECT_FALSE(tween.IsFinished());
  tween.Update(10.0f);
  EXPECT_FLOAT_EQ(tween.current, 6.0f);
  // Elapsed time is clamped to the duration, not left at 10.5.
  EXPECT_FLOAT_EQ(tween.elapsed, 1.0f);
  EXPECT_TRUE(tween.IsFinished());

  // The step easing holds the start until the very end.
  tween.Start(0.0f, 1.0f, vrx::kEasingStepAtEnd);
  tween.Update(0.999f);
  EXPECT_FLOAT_EQ(tween.current, 6.0f);
  tween.Update(0.001f);
  EXPECT_FLOAT_EQ(tween.current, 0.0f);
}

TEST(Tween, StartingALeg) {
  vrx::Tween<float> tween;
  // A zero-filled record is finished.
  EXPECT_TRUE(tween.IsFinished());
  // The duration is zero here, yet updating must leave the value at 0.
  tween.Update(0.1f);
  EXPECT_EQ(tween.current, 0.0f);

  tween.Start(10.0f, 2.0f, vrx::kEasingQuadraticIn);
  tween.Update(1.0f);
  // A new leg starts where the value is and keeps the easing when given -1.
  tween.Start(20.0f, 4.0f, vrx::kKeepEasing);
  // Half of the first leg under quadratic in covers 0.25 of 10, so the new leg starts at 2.5 and
  // spans 17.5.
  EXPECT_FLOAT_EQ(tween.start, 2.5f);
  EXPECT_EQ(tween.easing, vrx::kEasingQuadraticIn);
  EXPECT_EQ(tween.elapsed, 0.0f);
  tween.Update(2.0f);
  EXPECT_FLOAT_EQ(tween.current, 2.5f + 17.5f * 0.25f);

  // A zero or negative duration jumps to the target inside Start, without waiting for an Update,
  // and later updates leave it there.
  for (float duration : {0.0f, -1.0f}) {
    tween.Start(-3.0f, duration, vrx::kEasingLinear);
    EXPECT_EQ(tween.current, -3.0f);
    EXPECT_EQ(tween.start, -3.0f);
    EXPECT_TRUE(tween.IsFinished());
    tween.Update(0.5f);
    EXPECT_EQ(tween.current, -3.0f);
  }
}

TEST(Tween, IntegerTweenRoundsDown) {
  vrx::TweenInt up{0, 10, 0, 1.0f, 0.0f, vrx::kEasingLinear};
  // The exact value is 5.5.
  EXPECT_EQ(up.Step(0.55f), 5);
  EXPECT_EQ(up.current, 5);
  vrx::TweenInt down{10, 0, 10, 1.0f, 0.0f, vrx::kEasingLinear};
  // The exact value is 4.5. Truncating the change of -5.5 to -5 before adding it would give 5
  // instead.
  EXPECT_EQ(down.Step(0.55f), 4);
  EXPECT_EQ(down.Step(1.0f), 0);
  EXPECT_TRUE(down.IsFinished());
}

TEST(Tween, VectorsMovePerComponentAndRotationsAlongTheArc) {
  vrx::Tween<vrx::Vector2> flat;
  flat.Start(vrx::Vector2(4, -2), 1.0f, vrx::kEasingLinear);
  flat.Update(0.25f);
  // No current value was set, so the leg starts from zero and a quarter of (4, -2) is expected.
  EXPECT_FLOAT_EQ(flat.current.x, 1.0f);
  EXPECT_FLOAT_EQ(flat.current.y, -0.5f);

  vrx::Tween<vmath::Vector3> position;
  position.current = vmath::Vector3(1, 1, 1);
  position.Start(vmath::Vector3(3, -1, 1), 2.0f, vrx::kEasingLinear);
  position.Update(0.5f);
  EXPECT_TRUE(test::Near(position.current, vmath::Vector3(1.5f, 0.5f, 1)));

  // Four-component values such as colours blend per component, not along an arc.
  vrx::Tween<vmath::Vector4> colour;
  colour.current = vmath::Vector4(1, 1, 1, 1);
  colour.Start(vmath::Vector4(0, 0, 0, 1), 1.0f, vrx::kEasingLinear);
  colour.Update(0.5f);
  // Normalising the blend would break this: the expected value is longer than 1, and w stays at 1
  // because both ends share it.
  EXPECT_TRUE(test::Near(colour.current, vmath::Vector4(0.5f, 0.5f, 0.5f, 1)));

  vrx::Tween<vmath::Quat> turn;
  turn.current = vmath::Quat::Identity();
  turn.Start(vmath::Quat::RotationZ(kPi / 2), 1.0f, vrx::kEasingLinear);
  turn.Update(0.5f);
  // Half of a quarter turn is an eighth turn at unit length. A plain component blend would shrink
  // the quaternion to about 0.92.
  EXPECT_TRUE(test::Near(turn.current, vmath::Quat::RotationZ(kPi / 4)));
  turn.Update(0.5f);
  EXPECT_TRUE(test::Near(turn.current, vmath::Quat::RotationZ(kPi / 2)));
}

}  // namespace

}  // namespace vrx_tween_test
