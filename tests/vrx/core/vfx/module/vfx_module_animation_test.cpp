// The Animation module: default and empty curves, the local and orbit matrices at a particle's
// normalised age, the per-particle randoms in their order, the GPU block's samples and ranges, and
// the saved keys.
#include "core/vfx/module/vfx_module_animation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "core/vfx/vfx_gpu_emitter_params.h"
#include "core/vfx/vfx_particle.h"
#include "vfx_module_fixture.h"

namespace vfx_module_animation_test {

namespace {

using vrx::vfx::module::Animation;

class VfxAnimationTest : public vfx_module_test_support::ModuleFixture {
 protected:
  std::unique_ptr<Animation> Loaded(const std::string& text) {
    auto animation = std::make_unique<Animation>();
    EXPECT_TRUE(animation->Load(Object(text)));
    return animation;
  }
  float NextSymmetric(float v) { return -v + static_cast<float>(reference_()) * (2.0f * v) / 4294967296.0f; }
};

// One key of three values at time 0, as a curve object of an effect file.
std::string OneKey(const char* key, float x, float y, float z) {
  return std::string("\"") + key + "\": {\"attr\": 14, \"Keys\": [{\"time\": 0, \"value\": [" + std::to_string(x) + ", " +
         std::to_string(y) + ", " + std::to_string(z) + "]}]}";
}

void ExpectMatrixNear(const vmath::Matrix4& actual, const vmath::Matrix4& expected, const char* what) {
  for (int c = 0; c < 4; ++c) {
    const vmath::Vector4& a = actual.col[c];
    const vmath::Vector4& e = expected.col[c];
    const float difference[4] = {a.x - e.x, a.y - e.y, a.z - e.z, a.w - e.w};
    for (int r = 0; r < 4; ++r) EXPECT_NEAR(difference[r], 0.0f, 1e-6f) << what << " " << c << r;
  }
}

TEST_F(VfxAnimationTest, DefaultCurvesLeaveTheParticleAsItIsAndEmptyOnesEvaluateAsZero) {
  vrx::vfx::Particle particle;
  particle.life = 2.0f;
  particle.age = 0.5f;
  const std::unique_ptr<Animation> plain = Loaded("{}");
  ExpectMatrixNear(plain->ComputeLocalMatrix(particle), vmath::Matrix4::Identity(), "local");
  ExpectMatrixNear(plain->ComputeOrbitMatrix(particle), vmath::Matrix4::Identity(), "orbit");
  // A "scale" present without keys scales the particle to nothing.
  const std::unique_ptr<Animation> empty = Loaded(R"({"scale": {"attr": 14}})");
  const vmath::Matrix4 local = empty->ComputeLocalMatrix(particle);
  EXPECT_EQ(local.col[0].x, 0.0f);
  EXPECT_EQ(local.col[1].y, 0.0f);
}

TEST_F(VfxAnimationTest, TheLocalMatrixTurnsTheOffsetWithTheParticleAndTheOrbitTurnsItsPosition) {
  vrx::vfx::Particle particle;
  particle.life = 1.0f;
  const std::unique_ptr<Animation> turned =
      Loaded("{" + OneKey("rotation", 0.0f, 0.0f, 90.0f) + R"(, "position_offset": {"x": 0, "y": 1, "z": 0}})");
  const vmath::Vector4 origin = turned->ComputeLocalMatrix(particle) * vmath::Vector4(0.0f, 0.0f, 0.0f, 1.0f);
  EXPECT_NEAR(origin.x, -1.0f, 1e-6f);
  EXPECT_NEAR(origin.y, 0.0f, 1e-6f);
  EXPECT_NEAR(origin.z, 0.0f, 1e-6f);
  // P is added after the turn; with apply_orbit_rot the orbit curve turns the particle instead.
  const std::unique_ptr<Animation> orbiting = Loaded("{" + OneKey("position", 1.0f, 0.0f, 0.0f) + ", " +
                                                     OneKey("orbit_rotation", 0.0f, 90.0f, 0.0f) + ", " +
                                                     OneKey("position_scale", 2.0f, 2.0f, 2.0f) +
                                                     R"(, "apply_orbit_rot": true})");
  const vmath::Matrix4 local = orbiting->ComputeLocalMatrix(particle);
  EXPECT_NEAR(local.col[3].x, 1.0f, 1e-6f);
  EXPECT_NEAR(local.col[0].z, -1.0f, 1e-6f);  // +X turned about Y to -Z
  const vmath::Vector4 orbited = orbiting->ComputeOrbitMatrix(particle) * vmath::Vector4(1.0f, 0.0f, 0.0f, 1.0f);
  EXPECT_NEAR(orbited.x, 0.0f, 1e-6f);
  EXPECT_NEAR(orbited.z, -2.0f, 1e-6f);
  // A particle without a life is at its start, not at NaN.
  const std::unique_ptr<Animation> moving = Loaded(
      R"({"position": {"attr": 14, "Keys": [{"time": 0, "value": [0, 0, 0]}, {"time": 1, "value": [10, 0, 0]}]}})");
  particle.life = 0.0f;
  particle.age = 5.0f;
  EXPECT_EQ(moving->ComputeLocalMatrix(particle).col[3].x, 0.0f);
  particle.life = 1.0f;
  particle.age = 0.5f;
  EXPECT_NEAR(moving->ComputeLocalMatrix(particle).col[3].x, 5.0f, 1e-5f);
}

TEST_F(VfxAnimationTest, RandomsAreDrawnPerParticleInTheirOrder) {
  // One scale factor for all axes, in [0.5, 1.5); three different ones per axis.
  const std::unique_ptr<Animation> uniform = Loaded(R"({"scale_random": {"x": 0.5, "y": 9, "z": 9}})");
  const std::unique_ptr<Animation> perAxis =
      Loaded(R"({"scale_random": {"x": 0.5, "y": 0.5, "z": 0.5}, "scale_random_xyz": true})");
  for (int i = 0; i < 200; ++i) {
    vrx::vfx::Particle particle;
    uniform->InitParticle(particle);
    ASSERT_GE(particle.scaleFactor.x, 0.5f);
    ASSERT_LT(particle.scaleFactor.x, 1.5f);
    ASSERT_EQ(particle.scaleFactor.y, particle.scaleFactor.x);
    ASSERT_EQ(particle.scaleFactor.z, particle.scaleFactor.x);
    perAxis->InitParticle(particle);
    ASSERT_NE(particle.scaleFactor.x, particle.scaleFactor.y);
    ASSERT_NE(particle.scaleFactor.y, particle.scaleFactor.z);
  }
  // The order: position, rotation, scale (one draw here), orbit, position scale.
  const std::unique_ptr<Animation> all = Loaded(
      R"({"position_random": {"x": 1, "y": 2, "z": 3}, "rotation_random": {"x": 10, "y": 20, "z": 30},)"
      R"( "scale_random": {"x": 0.5}, "orbit_rotation_random": {"x": 4, "y": 5, "z": 6},)"
      R"( "position_scale_random": {"x": 0.1, "y": 0.2, "z": 0.3}})");
  // Past the draws above: 13 and 15 a particle.
  for (int i = 0; i < 200 * (13 + 15); ++i) reference_();
  vrx::vfx::Particle particle;
  all->InitParticle(particle);
  const float p[3] = {NextSymmetric(1.0f), NextSymmetric(2.0f), NextSymmetric(3.0f)};
  const float r[3] = {NextSymmetric(10.0f), NextSymmetric(20.0f), NextSymmetric(30.0f)};
  const float s = NextSymmetric(0.5f);
  const float o[3] = {NextSymmetric(4.0f), NextSymmetric(5.0f), NextSymmetric(6.0f)};
  const float q[3] = {NextSymmetric(0.1f), NextSymmetric(0.2f), NextSymmetric(0.3f)};
  EXPECT_EQ(particle.positionRandom.x, p[0]);
  EXPECT_EQ(particle.positionRandom.z, p[2]);
  EXPECT_EQ(particle.rotationRandom.y, r[1]);
  EXPECT_EQ(particle.scaleFactor.z, 1.0f + s);
  EXPECT_EQ(particle.orbitRotationRandom.x, o[0]);
  EXPECT_EQ(particle.positionScaleFactor.z, 1.0f + q[2]);
  // A reused particle keeps the draws until the next spawn writes them.
  particle.Reset();
  EXPECT_EQ(particle.scaleFactor.z, 1.0f + s);
}

TEST_F(VfxAnimationTest, TheGpuBlockSamplesEachCurveEightTimesAndSaveWritesEveryKey) {
  const std::unique_ptr<Animation> animation =
      Loaded("{" + OneKey("scale", 2.0f, 2.0f, 2.0f) + ", " + OneKey("rotation", 0.0f, 0.0f, 180.0f) +
             R"(, "rotation_random": {"x": 90}, "scale_random": {"x": 0.5, "y": 0.25, "z": 0.125},)"
             R"( "position_scale_random": {"x": 1, "y": 2, "z": 3}, "apply_orbit_rot": true})");
  vrx::vfx::GPUEmitterParams params;
  animation->SetupGPUParams(params);
  EXPECT_EQ(params.flags, vrx::vfx::kGpuParamsAnimation);
  const auto at = [&params](uint32_t offset) { return vfx_module_test_support::RecordValueAt<float>(params, offset); };
  for (uint32_t i = 0; i < 8; ++i) {
    EXPECT_EQ(at(384 + 16 * i), 2.0f) << i;
    EXPECT_EQ(at(392 + 16 * i), 2.0f) << i;
    EXPECT_FLOAT_EQ(at(264 + 16 * i), 3.14159265f) << i;  // rotation in radians
    EXPECT_EQ(at(640 + 16 * i), 1.0f) << i;  // the default position scale
  }
  EXPECT_FLOAT_EQ(at(800), 1.5707963f);
  // Without scale_random_xyz the x range stands for all three axes.
  EXPECT_EQ(at(816), 0.5f);
  EXPECT_EQ(at(820), 0.5f);
  EXPECT_EQ(at(824), 0.5f);
  EXPECT_EQ(at(856), 3.0f);
  EXPECT_EQ(vfx_module_test_support::RecordValueAt<uint32_t>(params, 860), 0x1u);

  // A new module keeps scale_sync; a loaded one without the key writes it false.
  Animation fresh;
  EXPECT_NE(fresh.flags & Animation::kFlagScaleSync, 0u);
  const std::string saved = SavedCompact(*Loaded("{}"));
  EXPECT_NE(saved.find(R"("apply_orbit_rot":false,"scale_random_xyz":false,"scale_sync":false})"), std::string::npos)
      << saved;
  const char* order[] = {"\"type\":\"Animation\"", "\"position\":",      "\"rotation\":",
                         "\"scale\":",              "\"orbit_rotation\":", "\"position_scale\":",
                         "\"position_random\":",   "\"position_offset\":", "\"rotation_random\":",
                         "\"scale_random\":",      "\"orbit_rotation_random\":", "\"position_scale_random\":"};
  size_t last = 0;
  for (const char* key : order) {
    const size_t found = saved.find(key, last);
    ASSERT_NE(found, std::string::npos) << key;
    last = found;
  }
  // What it saves loads back to the same samples.
  const std::unique_ptr<Animation> again = Loaded(Saved(*animation));
  vrx::vfx::GPUEmitterParams reloaded;
  again->SetupGPUParams(reloaded);
  EXPECT_EQ(std::memcmp(&reloaded, &params, sizeof(params)), 0);
}

}  // namespace

}  // namespace vfx_module_animation_test
