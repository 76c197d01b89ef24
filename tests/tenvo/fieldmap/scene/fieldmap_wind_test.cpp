// The field's wind: a source's fade stages and render data, the reach and direction of a sample,
// keyed sources, the frame scaling, following a character, and the steady wind and phase of the
// environment in force.
#include "fieldmap/scene/fieldmap_wind.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tenvo/support/field/field_bench.h"
#include "fieldmap/scene/fieldmap_environment.h"
#include "fieldmap/scene/fieldmap_scene.h"

namespace fieldmap_wind_test {
namespace {

using tenvo::fieldmap::WindManager;
using tenvo::fieldmap::WindSource;

constexpr float kFrame = 1.0f / 60.0f;
// With a spatial frequency and phase speed of 0 and phases 0, the gust factor of strength 1 is
// 0.75 + (1/3 - 0.75) / 2 and its lift sin(1.5 F).
constexpr float kGust = 0.75f + (1.0f / 3.0f - 0.75f) * 0.5f;

// A source of strength 1 and lift 1 at the origin with radius 4 that holds for 10 s.
WindSource Calm(int32_t mode, float falloff) {
  WindSource source;
  source.mode = mode;
  source.radius = 4.0f;
  source.power = falloff;
  source.strength = 1.0f;
  source.lift = 1.0f;
  source.fullTime = 10.0f;
  return source;
}

class FieldWindTest : public field_bench::FieldBench {};

TEST_F(FieldWindTest, ASourceTakesItsWeightAtItsFirstStepAndEachStageHandsOverWithinTheStep) {
  struct Case {
    const char* what;
    float fadeIn, hold, fadeOut;
    std::vector<float> weights;  // after each step of 0.25 s; the step after the last removes it
  };
  const Case cases[] = {
      {"no fade-in", 0.0f, 2.0f, 1.0f, {1, 1, 1, 1, 1, 1, 1, 0.75f, 0.5f, 0.25f}},
      // The hold starts counting in the step that ends the fade-in.
      {"fade-in", 1.0f, 0.5f, 0.5f, {0.25f, 0.5f, 0.75f, 1, 0.5f}},
      {"no time at all", 0.0f, 0.0f, 0.0f, {}},
      {"negative fade-in", -1.0f, 0.5f, 0.0f, {1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WindManager wind;
    WindSource source = Calm(0, 1.0f);
    source.fadeInTime = c.fadeIn;
    source.fullTime = c.hold;
    source.fadeOutTime = c.fadeOut;
    source.position = vmath::Vector3(1.0f, 2.0f, 3.0f);
    ASSERT_TRUE(wind.AddSource(source));
    EXPECT_EQ(wind.GetSources()[0].weight, 0.0f);
    EXPECT_EQ(wind.GetSources()[0].stage, WindSource::kStageFadeIn);
    EXPECT_FLOAT_EQ(wind.GetSources()[0].renderData[3], 4.0f);
    float before = 0.0f;
    for (const float expected : c.weights) {
      wind.Update(0.25f);
      ASSERT_EQ(wind.GetSources().GetCount(), 1u);
      const WindSource& added = wind.GetSources()[0];
      EXPECT_FLOAT_EQ(added.weight, expected);
      // The render data carry the weight before the step.
      EXPECT_FLOAT_EQ(added.renderData[4], 0.2f * before);
      EXPECT_FLOAT_EQ(added.renderData[1], 2.0f);
      before = added.weight;
    }
    wind.Update(0.25f);
    EXPECT_TRUE(wind.GetSources().IsEmpty());
  }
  // Nothing would reach a sample: a radius that is not above 0 is refused.
  WindManager wind;
  WindSource source = Calm(0, 1.0f);
  source.radius = 0.0f;
  EXPECT_FALSE(wind.AddSource(source));
  EXPECT_TRUE(wind.GetSources().IsEmpty());
}

TEST_F(FieldWindTest, ASampleFallsOffWithDistanceAndTakesTheSourcesDirection) {
  WindManager wind;  // no environment: no steady wind
  ASSERT_TRUE(wind.AddSource(Calm(0, 0.0f)));
  wind.Update(0.0f);  // full weight without moving the time
  const float lift = std::sin(1.5f * kGust) * kGust;
  const struct {
    const char* name;
    int32_t mode;
    float falloff;
    vmath::Vector3 at;
    vmath::Vector3 expected;
  } cases[] = {
      {"push", 0, 0.0f, {2.0f, 0.0f, 0.0f}, {kGust, lift, 0.0f}},
      {"half radius, falloff 2", 0, 2.0f, {2.0f, 0.0f, 0.0f}, {0.25f * kGust, 0.25f * lift, 0.0f}},
      {"at the source: no direction", 0, 0.0f, {0.0f, 0.0f, 0.0f}, {0.0f, lift, 0.0f}},
      {"at the radius", 0, 0.0f, {4.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}},
      {"swirl left", 1, 0.0f, {0.0f, 0.0f, 2.0f}, {-0.70710678f * kGust, lift, 0.70710678f * kGust}},
      {"swirl right", 2, 0.0f, {0.0f, 0.0f, 2.0f}, {0.70710678f * kGust, lift, 0.70710678f * kGust}},
      {"swirl straight above", 1, 0.0f, {0.0f, 2.0f, 0.0f}, {0.0f, lift, 0.0f}},
      {"raw offset", 7, 0.0f, {0.0f, 0.0f, 0.5f}, {0.0f, lift, 0.5f * kGust}},
  };
  for (const auto& c : cases) {
    WindManager one;
    ASSERT_TRUE(one.AddSource(Calm(c.mode, c.falloff)));
    one.Update(0.0f);
    const vmath::Vector3 got = one.Sample(kFrame, c.at, 0.0f, 0.0f, WindManager::kKeyMapObjects);
    EXPECT_NEAR(got.x, c.expected.x, 1e-5f) << c.name;
    EXPECT_NEAR(got.y, c.expected.y, 1e-5f) << c.name;
    EXPECT_NEAR(got.z, c.expected.z, 1e-5f) << c.name;
  }
  // The falloff factor is scaled by the weight; samples scale by dt x 60.
  WindSource fading = Calm(0, 2.0f);
  fading.fadeInTime = 2.0f;
  WindManager weighed;
  ASSERT_TRUE(weighed.AddSource(fading));
  weighed.Update(1.0f);
  EXPECT_NEAR(weighed.Sample(kFrame, {2.0f, 0.0f, 0.0f}, 0.0f, 0.0f, 0).x, 0.125f * kGust, 1e-5f);
  EXPECT_NEAR(wind.Sample(3.0f * kFrame, {2.0f, 0.0f, 0.0f}, 0.0f, 0.0f, 0).x, 3.0f * kGust, 1e-5f);
}

TEST_F(FieldWindTest, AKeyedSourceMovesOnlyItsOwnKeyAndAFollowingOneStaysWhereItsCharaWasLost) {
  tenvo::chara::Actor chara;
  chara.GetTransform()->position = vmath::Vector3(10.0f, 0.0f, 0.0f);
  chara.GetTransform()->rotation = vmath::Quat::RotationY(1.57079633f);
  WindSource source = Calm(0, 0.0f);
  source.key = 5;
  source.flags = WindSource::kFlagOwnKeyOnly | WindSource::kFlagFollow;
  source.offset = vmath::Vector3(0.0f, 0.0f, 1.0f);
  source.chara = &chara;
  WindManager wind;
  ASSERT_TRUE(wind.AddSource(source));
  wind.Update(kFrame);
  const vmath::Vector3 at(13.0f, 0.0f, 0.0f);
  EXPECT_EQ(wind.Sample(kFrame, at, 0.0f, 0.0f, WindManager::kKeyMapObjects).x, 0.0f);
  EXPECT_GT(wind.Sample(kFrame, at, 0.0f, 0.0f, 5).x, 0.0f);
  // The offset turns with the chara: 1 along its facing (x).
  EXPECT_NEAR(wind.GetSources()[0].position.x, 11.0f, 1e-5f);
  EXPECT_NEAR(wind.GetSources()[0].renderData[0], 11.0f, 1e-5f);
  wind.ForgetChara(&chara);
  chara.GetTransform()->position = vmath::Vector3(50.0f, 0.0f, 0.0f);
  wind.Update(kFrame);
  EXPECT_NEAR(wind.GetSources()[0].position.x, 11.0f, 1e-5f);
}

TEST_F(FieldWindTest, TheSteadyWindAndThePhaseFollowTheEnvironmentInForce) {
  WindManager bare;
  bare.Update(1.0f);
  EXPECT_FLOAT_EQ(bare.time, 1.0f);
  EXPECT_EQ(bare.phase, 0.0f);
  const vmath::Vector3 none = bare.EnvironmentWind(0.3f, 0.2f, nullptr);
  EXPECT_EQ(none.x + none.y + none.z, 0.0f);

  WindManager& wind = Field().wind;
  tenvo::fieldmap::Environment* environment = Field().GetScene()->GetEnvironmentInForce();
  ASSERT_NE(environment, nullptr);
  environment->windForce = 1.0f;
  environment->windWaveSpeed = 2.0f;
  environment->windWaveFrequency = 0.0f;
  environment->windDirection = vmath::Vector3(0.0f, 0.0f, 1.0f);
  wind.Update(1.0f);
  // The calm floor: |sin 0| is below 0.1.
  EXPECT_FLOAT_EQ(wind.phase, 0.2f);
  // With both phases 0 and the time at 0 the steady wind of force 1 is the gust along z, lifted
  // by the first wave (of length 0).
  wind.time = 0.0f;
  const vmath::Vector3 steady = wind.EnvironmentWind(0.0f, 0.0f, nullptr);
  EXPECT_NEAR(steady.z, kGust, 1e-5f);
  EXPECT_NEAR(steady.y, 0.0f, 1e-6f);
  EXPECT_NEAR(wind.Sample(kFrame, {5.0f, 0.0f, 0.0f}, 0.0f, 0.0f, 0).z, kGust, 1e-5f);
  // A map release restarts the time.
  wind.Clear();
  EXPECT_EQ(wind.time, 0.0f);
}

}  // namespace
}  // namespace fieldmap_wind_test
