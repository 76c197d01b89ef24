// The Velocity module: its keys with their absent and construction defaults, the directions of
// each shape (the cone's axis, shapes without directions), speeds between reversed bounds, the
// acceleration per frame floored at 0, the draws' order, the GPU block and the saved keys.
#include "core/vfx/module/vfx_module_velocity.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "core/vfx/module/vfx_module_position.h"
#include "core/vfx/vfx_gpu_emitter_params.h"
#include "core/vfx/vfx_particle.h"
#include "vfx_module_fixture.h"

namespace vfx_module_velocity_test {

namespace {

using vfx_module_test_support::RecordValueAt;
using vrx::vfx::module::Velocity;

// Draws per case in the random tests. Each draw is checked against its bounds, so one stray value
// fails the case.
constexpr int kDraws = 500;

class VfxVelocityTest : public vfx_module_test_support::ModuleFixture {
 protected:
  // Builds the module directly, without a registry row, and only reads its keys. A failed Load is
  // recorded but does not stop the test, and the module is still returned.
  std::unique_ptr<Velocity> Loaded(const std::string& text) {
    auto velocity = std::make_unique<Velocity>();
    EXPECT_TRUE(velocity->Load(Object(text)));
    return velocity;
  }
};

TEST_F(VfxVelocityTest, LoadReadsAbsentKeysAsZeroAndSaveAndTheGpuBlockCarryThem) {
  // Construction gives axis 2 and flags 1, but Load overwrites both with 0 when their keys are
  // absent. An element that needs the constructed values must therefore spell them out.
  Velocity built;
  EXPECT_EQ(built.axis, 2);
  EXPECT_EQ(built.flags, 1);
  const std::unique_ptr<Velocity> loaded = Loaded(R"({"shape": 2})");
  EXPECT_EQ(loaded->axis, 0);
  EXPECT_EQ(loaded->flags, 0);
  const std::unique_ptr<Velocity> full = Loaded(
      R"({"shape": 2, "shape_param": {"x": 30, "y": 1, "z": 2, "w": 3}, "axis": 4, "min_speed": 1, "max_speed": 2,)"
      R"( "acceleration": -0.5, "gravity": 0.25, "flags": 7})");
  // The text is compared whole, so key order and number form count: flags is saved straight after
  // axis although the input had it last, and 30 comes back as 30.0.
  EXPECT_EQ(SavedCompact(*full),
            R"({"type":"Velocity","shape":2,"shape_param":{"x":30.0,"y":1.0,"z":2.0,"w":3.0},"axis":4,"flags":7,)"
            R"("min_speed":1.0,"max_speed":2.0,"acceleration":-0.5,"gravity":0.25})");
  vrx::vfx::GPUEmitterParams params;
  full->SetupGPUParams(params);
  // This word says which module filled the block. The module's own flags value, 7 here, does not
  // show up in it.
  EXPECT_EQ(params.flags, vrx::vfx::kGpuParamsVelocity);
  EXPECT_EQ(RecordValueAt<int32_t>(params, 80), 2);
  EXPECT_EQ(RecordValueAt<int32_t>(params, 84), 4);
  // The four shape_param floats lie side by side: x at 96, w twelve bytes on at 108, then the
  // speeds from 112.
  EXPECT_EQ(RecordValueAt<float>(params, 96), 30.0f);
  EXPECT_EQ(RecordValueAt<float>(params, 108), 3.0f);
  EXPECT_EQ(RecordValueAt<float>(params, 112), 1.0f);
  EXPECT_EQ(RecordValueAt<float>(params, 116), 2.0f);
  EXPECT_EQ(RecordValueAt<float>(params, 120), -0.5f);
  EXPECT_EQ(RecordValueAt<float>(params, 124), 0.25f);
}

TEST_F(VfxVelocityTest, DirectionsAndSpeedsKeepToTheirShapesAndBounds) {
  // A cone of 0 degrees, and a shape with no directions, give the turned axis itself.
  for (const char* text : {R"({"shape": 2, "shape_param": {"x": 0}, "axis": 4})", R"({"shape": 5, "axis": 4})"}) {
    const std::unique_ptr<Velocity> velocity = Loaded(text);
    // The expected axis comes from the same turning helper, so exact equality is fair. Which way
    // an axis number points is pinned by the literal vectors in the cases below.
    const vmath::Vector3 axis = vrx::vfx::TurnToAxis(vmath::Vector3(0.0f, 1.0f, 0.0f), 4);
    for (int i = 0; i < 20; ++i) {
      const vmath::Vector3 d = velocity->DrawDirection(Random());
      ASSERT_EQ(d.x, axis.x) << text;
      ASSERT_EQ(d.y, axis.y) << text;
      ASSERT_EQ(d.z, axis.z) << text;
    }
  }
  // A cone of 30 degrees about -Y; a hemisphere about +X; any direction.
  struct Case {
    const char* text;
    vmath::Vector3 axis;
    // Least allowed cosine between a draw and the axis. For 30 degrees (0.5235988 rad) it is about
    // 0.866, for a hemisphere 0, and for any direction -1, which leaves only the length check to
    // bite. The 1e-6 absorbs rounding.
    float minCosine;
  };
  const Case cases[] = {
      {R"({"shape": 2, "shape_param": {"x": 30}, "axis": 3})", {0.0f, -1.0f, 0.0f}, std::cos(0.5235988f) - 1e-6f},
      {R"({"shape": 1})", {1.0f, 0.0f, 0.0f}, -1e-6f},
      {R"({"shape": 0, "axis": 3})", {0.0f, 1.0f, 0.0f}, -1.0f - 1e-6f},
  };
  for (const Case& c : cases) {
    const std::unique_ptr<Velocity> velocity = Loaded(c.text);
    for (int i = 0; i < kDraws; ++i) {
      const vmath::Vector3 d = velocity->DrawDirection(Random());
      ASSERT_NEAR(vmath::Length(d), 1.0f, 1e-5f) << c.text;
      ASSERT_GE(vmath::Dot(d, c.axis), c.minCosine) << c.text;
    }
  }
  // Reversed bounds: speeds in (1, 5]; the gravity factor is copied.
  const std::unique_ptr<Velocity> reversed = Loaded(R"({"min_speed": 5, "max_speed": 1, "gravity": 2})");
  // The draw runs from the first bound towards the second: an output of 0 gives 5, and one of 2^31
  // gives 5 - 4 / 2 = 3.
  for (int i = 0; i < kDraws; ++i) {
    vrx::vfx::Particle particle;
    reversed->InitParticle(particle);
    ASSERT_GT(particle.speed, 1.0f);
    ASSERT_LE(particle.speed, 5.0f);
    ASSERT_EQ(particle.gravityFactor, 2.0f);
  }
}

TEST_F(VfxVelocityTest, DrawsTakeTheConeThenTheSpeedFromTheManagersStream) {
  const std::unique_ptr<Velocity> velocity = Loaded(R"({"shape": 1, "axis": 2, "min_speed": 1, "max_speed": 3})");
  vrx::vfx::Particle particle;
  velocity->InitParticle(particle);
  // Each reference_() call advances the generator, so these three statements must stay in this
  // order. An output of 2^31 would give theta pi, phi pi/4 and speed 2.
  const float theta = static_cast<float>(reference_()) / static_cast<float>(4294967296.0 / (2.0 * 3.14159265358979323846));
  const float phi = static_cast<float>(reference_()) * (vrx::vfx::kModulePi / 2.0f) / 4294967296.0f;
  const float speed = 1.0f + static_cast<float>(reference_()) * 2.0f / 4294967296.0f;
  // Phi is measured from +Y, the direction of axis 2, so phi 0 gives (0, 1, 0). The components
  // pass through trigonometry and get a tolerance; the speed repeats plain arithmetic and must
  // match exactly.
  EXPECT_NEAR(particle.direction.x, -std::cos(theta) * std::sin(phi), 1e-5f);
  EXPECT_NEAR(particle.direction.y, std::cos(phi), 1e-5f);
  EXPECT_NEAR(particle.direction.z, std::sin(theta) * std::sin(phi), 1e-5f);
  EXPECT_EQ(particle.speed, speed);
}

TEST_F(VfxVelocityTest, AccelerationChangesTheSpeedPerThirtiethAndStopsAtZero) {
  const std::unique_ptr<Velocity> braking = Loaded(R"({"acceleration": -1})");
  vrx::vfx::Particle particle;
  particle.speed = 3.0f;
  // One thirtieth of a second applies the acceleration once in full: 3, 2, 1, 0, and the fourth
  // step would reach -1 without the floor.
  particle.frameTime = 1.0f / 30.0f;
  for (float expected : {2.0f, 1.0f, 0.0f, 0.0f}) {
    braking->UpdateParticle(particle);
    EXPECT_NEAR(particle.speed, expected, 1e-6f);
    // The tolerance above would let a tiny negative speed through; this does not.
    EXPECT_GE(particle.speed, 0.0f);
  }
  // A huge acceleration holds at the largest float.
  const std::unique_ptr<Velocity> flung = Loaded(R"({"acceleration": 3e38})");
  // A full second counts as thirty steps, so the plain sum would be about 9.3e39, far beyond the
  // float range, and would become infinity.
  particle.speed = 3e38f;
  particle.frameTime = 1.0f;
  flung->UpdateParticle(particle);
  EXPECT_TRUE(std::isfinite(particle.speed));
}

}  // namespace

}  // namespace vfx_module_velocity_test
