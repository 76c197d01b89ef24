// The Noise module: the angle and rate of each new target, when a particle picks one (every
// period, or only at birth without a period), the guards of a zero or vertical direction, the GPU
// block and the saved keys.
#include "core/vfx/module/vfx_module_noise.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "core/vfx/vfx_gpu_emitter_params.h"
#include "core/vfx/vfx_particle.h"
#include "vfx_module_fixture.h"

namespace vfx_module_noise_test {

namespace {

using vfx_module_test_support::RecordValueAt;
using vrx::vfx::module::Noise;

// Radians to degrees, 180 / pi, since acos answers in radians while param y holds its angle in
// degrees.
constexpr float kDegrees = 57.29578f;

class VfxNoiseTest : public vfx_module_test_support::ModuleFixture {
 protected:
  std::unique_ptr<Noise> Loaded(const std::string& text) {
    auto noise = std::make_unique<Noise>();
    EXPECT_TRUE(noise->Load(Object(text)));
    return noise;
  }
  // Both vectors must have unit length, because their dot product is taken as the cosine unscaled.
  // The clamp catches rounding: a dot product just above 1 would make acos return NaN.
  static float AngleBetween(const vmath::Vector3& a, const vmath::Vector3& b) {
    return std::acos(std::clamp(vmath::Dot(a, b), -1.0f, 1.0f)) * kDegrees;
  }
};

TEST_F(VfxNoiseTest, TargetsLeanBetweenSevenTenthsAndTheWholeAngleAtARateOfTenDegreesAFrame) {
  struct Case {
    float largest;
    vmath::Vector3 direction;
  };
  // 9 degrees lies under the ten degree step, so each of its draws must give a rate of 1. The two
  // rows of 45 degrees cover the vertical directions, up and down.
  const Case cases[] = {{90.0f, {1.0f, 0.0f, 0.0f}}, {9.0f, {0.0f, 0.0f, 1.0f}}, {45.0f, {0.0f, 1.0f, 0.0f}},
                        {45.0f, {0.0f, -1.0f, 0.0f}}};
  for (const Case& c : cases) {
    const std::unique_ptr<Noise> noise = Loaded(R"({"param": {"x": 0.3, "y": )" + std::to_string(c.largest) + "}}");
    for (int draw = 0; draw < 200; ++draw) {
      vrx::vfx::Particle particle;
      particle.direction = c.direction;
      noise->PickTarget(Random(), particle);
      const float angle = AngleBetween(c.direction, particle.noiseTarget);
      // For 90 the drawn angle must lie between 63 and 90, for 9 between 6.3 and 9. The 0.01
      // allows for rounding in acos.
      ASSERT_GE(angle, c.largest * 0.7f - 0.01f) << c.largest;
      ASSERT_LE(angle, c.largest + 0.01f) << c.largest;
      EXPECT_NEAR(vmath::Length(particle.noiseTarget), 1.0f, 1e-5f);
      // The rate is the share of the whole turn made in one frame: 10 / 80 = 0.125 for a target 80
      // degrees away, and 1 for a target nearer than 10 degrees.
      const float rate = angle < 10.0f ? 1.0f : 10.0f / angle;
      EXPECT_NEAR(particle.noiseRate, rate, 1e-3f) << angle;
    }
  }
}

TEST_F(VfxNoiseTest, APeriodRetargetsAsTheAgeEntersItAndNoPeriodOnlyAtBirth) {
  struct Case {
    const char* text;
    float previousAge, age;
    bool picks;
  };
  // With a period of 0.3, ages 0.283 and 0.316 fall in periods 0 and 1 and so pick, as do 0.95 and
  // 0.01 in periods 3 and 0, while 0.25 and 0.283 share period 0. A previous age of 0 picks too,
  // even without a period.
  const Case cases[] = {
      {R"({"param": {"x": 0.3, "y": 90}})", 0.0f, 0.0f, true},  // birth
      {R"({"param": {"x": 0.3, "y": 90}})", 0.0f, 0.033f, true},  // the first update
      {R"({"param": {"x": 0.3, "y": 90}})", 0.25f, 0.283f, false},
      {R"({"param": {"x": 0.3, "y": 90}})", 0.283f, 0.316f, true},
      {R"({"param": {"x": 0.3, "y": 90}})", 0.95f, 0.01f, true},  // a looping wrap
      {R"({"param": {"x": 0, "y": 90}})", 0.0f, 0.033f, true},
      {R"({"param": {"x": 0, "y": 90}})", 0.3f, 0.333f, false},
      {R"({"param": {"x": -1, "y": 90}})", 5.0f, 5.033f, false},
      {R"({"noise_type": 1, "param": {"x": 0.3, "y": 90}})", 0.0f, 0.0f, false},  // GPU only
  };
  for (const Case& c : cases) {
    const std::unique_ptr<Noise> noise = Loaded(c.text);
    vrx::vfx::Particle particle;
    particle.direction = vmath::Vector3(1.0f, 0.0f, 0.0f);
    particle.previousAge = c.previousAge;
    particle.age = c.age;
    noise->UpdateParticle(particle);
    // A pick shows as a positive rate, which needs the direction set above: with a zero direction
    // the rate would stay 0.
    EXPECT_EQ(particle.noiseRate > 0.0f, c.picks) << c.text << " " << c.previousAge;
  }
}

TEST_F(VfxNoiseTest, AZeroDirectionKeepsAZeroTargetAndEveryTargetStaysFinite) {
  const std::unique_ptr<Noise> noise = Loaded(R"({"param": {"x": 0.3, "y": 90}})");
  vrx::vfx::Particle particle;
  noise->InitParticle(particle);
  EXPECT_EQ(particle.noiseRate, 0.0f);
  EXPECT_EQ(vmath::Length(particle.noiseTarget), 0.0f);
  // Nearly zero and vertical at once, so normalising or crossing it carelessly could divide by
  // almost nothing.
  particle.direction = vmath::Vector3(0.0f, 1e-9f, 0.0f);
  noise->PickTarget(Random(), particle);
  EXPECT_TRUE(std::isfinite(particle.noiseTarget.x) && std::isfinite(particle.noiseTarget.y));
}

TEST_F(VfxNoiseTest, LoadClampsThePeriodOfTurbulenceAndTheGpuBlockAndSaveCarryTheKeys) {
  Noise built;
  EXPECT_EQ(built.param[0], 0.3f);
  EXPECT_EQ(built.param[1], 90.0f);
  // An absent y loads as 0 instead of keeping the 90 of construction.
  EXPECT_EQ(Loaded("{}")->param[1], 0.0f);
  // Without a noise_type the period is raised to one thirtieth; type 2 keeps the same 0.001 as
  // written.
  EXPECT_EQ(Loaded(R"({"param": {"x": 0.001}})")->param[0], 1.0f / 30.0f);
  EXPECT_EQ(Loaded(R"({"noise_type": 2, "param": {"x": 0.001}})")->param[0], 0.001f);
  const std::unique_ptr<Noise> noise = Loaded(R"({"noise_type": 1, "param": {"x": 1, "y": 2, "z": 3, "w": 4}})");
  vrx::vfx::GPUEmitterParams params;
  noise->SetupGPUParams(params);
  EXPECT_EQ(params.flags & 0x20u, 0x20u);
  // The type sits at byte 1584 and the four params are consecutive floats from 1600, which puts w
  // at 1600 + 3 * 4 = 1612.
  EXPECT_EQ(RecordValueAt<int32_t>(params, 1584), 1);
  EXPECT_EQ(RecordValueAt<float>(params, 1600), 1.0f);
  EXPECT_EQ(RecordValueAt<float>(params, 1612), 4.0f);
  EXPECT_EQ(SavedCompact(*noise), R"({"type":"Noise","noise_type":1,"param":{"x":1.0,"y":2.0,"z":3.0,"w":4.0}})");
}

}  // namespace

}  // namespace vfx_module_noise_test
