// The Position module and what it shares with the Velocity module: its keys with their absent
// and construction defaults, where each shape starts particles (ranges, the axis turn, the cone
// draw's order in the manager's stream, a negative inner radius), the GPU block and the saved keys.
#include "core/vfx/module/vfx_module_position.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "core/vfx/vfx_gpu_emitter_params.h"
#include "core/vfx/vfx_particle.h"
#include "vfx_module_fixture.h"

namespace vfx_module_position_test {

namespace {

using vfx_module_test_support::RecordValueAt;
using vrx::vfx::module::Position;

constexpr int kDraws = 500;
constexpr float kTwoPow32 = 4294967296.0f;

class VfxPositionTest : public vfx_module_test_support::ModuleFixture {
 protected:
  std::unique_ptr<Position> Loaded(const std::string& text) {
    auto position = std::make_unique<Position>();
    EXPECT_TRUE(position->Load(Object(text)));
    return position;
  }
  // The reference stream's next uniform value between a and b.
  float NextUniform(float a, float b) { return a + static_cast<float>(reference_()) * (b - a) / kTwoPow32; }
};

TEST_F(VfxPositionTest, LoadReadsAbsentKeysAsZeroAndSaveWritesThemInOrder) {
  Position built;
  EXPECT_EQ(built.axis, 2);
  EXPECT_EQ(built.flags, 1);
  const std::unique_ptr<Position> loaded = Loaded(R"({"shape": 1})");
  EXPECT_EQ(loaded->shape, 1);
  EXPECT_EQ(loaded->axis, 0);  // +X, not the construction default
  EXPECT_EQ(loaded->flags, 0);
  const std::unique_ptr<Position> full = Loaded(
      R"({"shape": 2, "shape_param": {"x": 4, "y": 1, "z": 2, "w": 7}, "axis": 5, "offset": {"x": 1, "y": 2, "z": 3},)"
      R"( "flags": 9})");
  EXPECT_EQ(SavedCompact(*full),
            R"({"type":"Position","shape":2,"shape_param":{"x":4.0,"y":1.0,"z":2.0,"w":7.0},"axis":5,"flags":9,)"
            R"("offset":{"x":1.0,"y":2.0,"z":3.0}})");

  vrx::vfx::GPUEmitterParams params;
  full->SetupGPUParams(params);
  EXPECT_EQ(params.flags, vrx::vfx::kGpuParamsPosition);
  EXPECT_EQ(RecordValueAt<int32_t>(params, 32), 2);
  EXPECT_EQ(RecordValueAt<float>(params, 48), 4.0f);
  EXPECT_EQ(RecordValueAt<float>(params, 60), 7.0f);
  EXPECT_EQ(RecordValueAt<int32_t>(params, 64), 5);
  EXPECT_EQ(RecordValueAt<float>(params, 68), 1.0f);
  EXPECT_EQ(RecordValueAt<float>(params, 76), 3.0f);
}

TEST_F(VfxPositionTest, TheAxisTurnSendsUpToEachAxis) {
  const vmath::Vector3 p(1.0f, 2.0f, 3.0f);
  const vmath::Vector3 expected[] = {
      {2.0f, -1.0f, 3.0f}, {-2.0f, 1.0f, 3.0f}, {1.0f, 2.0f, 3.0f},
      {1.0f, -2.0f, -3.0f}, {1.0f, -3.0f, 2.0f}, {1.0f, 3.0f, -2.0f},
      {1.0f, 2.0f, 3.0f},  // not an axis: unturned
  };
  for (int32_t axis = 0; axis < 7; ++axis) {
    const vmath::Vector3 turned = vrx::vfx::TurnToAxis(p, axis);
    EXPECT_NEAR(turned.x, expected[axis].x, 1e-6f) << axis;
    EXPECT_NEAR(turned.y, expected[axis].y, 1e-6f) << axis;
    EXPECT_NEAR(turned.z, expected[axis].z, 1e-6f) << axis;
  }
}

TEST_F(VfxPositionTest, EachShapeStartsParticlesWithinItsBounds) {
  struct Case {
    const char* what;
    const char* text;
    float minDistance;  // from the offset, in the shape's own measure below
    float maxDistance;
  };
  const vmath::Vector3 offset(1.0f, 2.0f, 3.0f);
  // Spheres: distance from the offset.
  const Case spheres[] = {
      {"shell of 1 to 2", R"({"shape": 0, "shape_param": {"x": 2, "y": 1}, "offset": {"x": 1, "y": 2, "z": 3}})", 1.0f, 2.0f},
      {"radius exactly 3", R"({"shape": 0, "shape_param": {"x": 3, "y": 3}, "offset": {"x": 1, "y": 2, "z": 3}})", 3.0f, 3.0f},
  };
  for (const Case& c : spheres) {
    const std::unique_ptr<Position> position = Loaded(c.text);
    for (int i = 0; i < kDraws; ++i) {
      const float distance = vmath::Length(position->DrawPosition(Random()) - offset);
      ASSERT_GE(distance, c.minDistance - 1e-5f) << c.what;
      if (c.minDistance == c.maxDistance) {
        ASSERT_NEAR(distance, c.maxDistance, 1e-5f) << c.what;
      } else {
        ASSERT_LT(distance, c.maxDistance) << c.what;
      }
    }
  }
  // A hemisphere turned to -Y starts every particle below its base.
  const std::unique_ptr<Position> dome = Loaded(R"({"shape": 1, "shape_param": {"x": 1, "y": 1}, "axis": 3})");
  for (int i = 0; i < kDraws; ++i) ASSERT_LE(dome->DrawPosition(Random()).y, 0.0f);
  // Without an axis the dome points to +X.
  const std::unique_ptr<Position> east = Loaded(R"({"shape": 1, "shape_param": {"x": 1, "y": 1}})");
  for (int i = 0; i < kDraws; ++i) ASSERT_GE(east->DrawPosition(Random()).x, -1e-6f);

  struct Cylinder {
    const char* text;
    float maxRadius;
    float halfHeight;
  };
  const Cylinder cylinders[] = {
      {R"({"shape": 2, "shape_param": {"x": 4, "y": 0, "z": 2}, "axis": 2})", 2.0f, 1.0f},
      {R"({"shape": 2, "shape_param": {"x": 4, "y": 0, "z": 0}, "axis": 2})", 2.0f, 0.0f},
      // An inner bound below 0 starts some particles on the axis, never at NaN.
      {R"({"shape": 2, "shape_param": {"x": 1, "y": -1, "z": 2}, "axis": 2})", 1.0f, 1.0f},
  };
  for (const Cylinder& c : cylinders) {
    const std::unique_ptr<Position> cylinder = Loaded(c.text);
    for (int i = 0; i < kDraws; ++i) {
      const vmath::Vector3 p = cylinder->DrawPosition(Random());
      ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) << c.text;
      ASSERT_LT(std::sqrt(p.x * p.x + p.z * p.z), c.maxRadius) << c.text;
      if (c.halfHeight == 0.0f) {
        ASSERT_EQ(p.y, 0.0f) << c.text;
      } else {
        ASSERT_GE(p.y, -c.halfHeight) << c.text;
        ASSERT_LT(p.y, c.halfHeight) << c.text;
      }
    }
  }
  // A point, and a shape that has no start position, start at the offset.
  for (const char* text : {R"({"shape": 3, "offset": {"x": 1, "y": 2, "z": 3}, "axis": 4})",
                           R"({"shape": 9, "offset": {"x": 1, "y": 2, "z": 3}, "axis": 4})"}) {
    const std::unique_ptr<Position> point = Loaded(text);
    vrx::vfx::Particle particle;
    point->InitParticle(particle);
    EXPECT_EQ(particle.position.x, 1.0f) << text;
    EXPECT_EQ(particle.position.y, 2.0f) << text;
    EXPECT_EQ(particle.position.z, 3.0f) << text;
  }
}

TEST_F(VfxPositionTest, DrawsComeFromTheManagersStreamInTheirOrder) {
  // Sphere: the cone's turn and tilt, then the radius.
  const std::unique_ptr<Position> sphere = Loaded(R"({"shape": 0, "shape_param": {"x": 2, "y": 1}})");
  const vmath::Vector3 drawn = sphere->DrawPosition(Random());
  const float theta = static_cast<float>(reference_()) / static_cast<float>(4294967296.0 / (2.0 * 3.14159265358979323846));
  const float phi = NextUniform(0.0f, vrx::vfx::kModulePi);
  const float radius = NextUniform(1.0f, 2.0f);
  const vmath::Vector3 expected(-std::cos(theta) * std::sin(phi), std::cos(phi), std::sin(theta) * std::sin(phi));
  EXPECT_NEAR(drawn.x, expected.x * radius, 1e-5f);
  EXPECT_NEAR(drawn.y, expected.y * radius, 1e-5f);
  EXPECT_NEAR(drawn.z, expected.z * radius, 1e-5f);
  // Cylinder: the radius value, the angle, then the height.
  const std::unique_ptr<Position> cylinder = Loaded(R"({"shape": 2, "shape_param": {"x": 4, "y": 0, "z": 2}, "axis": 2})");
  const vmath::Vector3 placed = cylinder->DrawPosition(Random());
  const float r = std::sqrt(NextUniform(0.0f, 4.0f));
  const float alpha = static_cast<float>(reference_()) * (1.0f / kTwoPow32) * (2.0f * vrx::vfx::kModulePi);
  const float h = NextUniform(-1.0f, 1.0f);
  EXPECT_NEAR(placed.x, r * std::cos(alpha), 1e-5f);
  EXPECT_EQ(placed.y, h);
  EXPECT_NEAR(placed.z, r * std::sin(alpha), 1e-5f);
}

}  // namespace

}  // namespace vfx_module_position_test
