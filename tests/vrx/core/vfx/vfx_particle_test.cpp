// The CPU particle: ageing to its life (held, or wrapped under a looping Spawn module) with the
// modules' per-frame update seeing the last age, motion by speed and gravity, and its transform in
// the emitter's space or left in the world, through the Animation module's matrices.
#include "core/vfx/vfx_particle.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/vfx/module/vfx_module.h"
#include "core/vfx/module/vfx_module_animation.h"
#include "core/vfx/module/vfx_module_spawn.h"
#include "core/vfx/vfx_emitter.h"
#include "core/vfx/vfx_emitter_instance.h"
#include "core/vrx_hash.h"

namespace vfx_particle_test {

namespace {

using vrx::vfx::Particle;

constexpr float kStep = 1.0f / 30.0f;

// Records the age each per-frame update saw.
class AgeProbe : public vrx::vfx::Module {
 public:
  const char* GetTypeName() const override { return "AgeProbe"; }
  uint32_t GetTypeHash() const override { return vrx::ComputeNameHash("AgeProbe"); }
  void UpdateParticle(Particle& particle) const override { ages.push_back(particle.age); }
  mutable std::vector<float> ages;
};

const vrx::vfx::ModuleTypeInfo& ProbeRow() {
  static vrx::vfx::ModuleTypeInfo row;
  row.name = "AgeProbe";
  row.flags = vrx::vfx::kModuleCallsUpdateParticle;
  return row;
}

// A particle of an emitter instance of its own emitter.
class VfxParticleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    probe_ = new AgeProbe;
    probe_->typeInfo = &ProbeRow();
    emitter_.AppendModule(probe_);
    running_.emitter = &emitter_;
    particle_.emitter = &running_;
  }
  // Frames of 1/30 s until the particle ends; the frame it ended in.
  int LiveOut(int limit) {
    for (int frame = 1; frame <= limit; ++frame) {
      if (!particle_.Update(kStep)) return frame;
    }
    return 0;
  }

  vrx::vfx::Emitter emitter_;
  vrx::vfx::EmitterInstance running_;
  AgeProbe* probe_ = nullptr;  // owned by the emitter
  Particle particle_;
};

TEST_F(VfxParticleTest, ItEndsInTheFrameItsAgeReachesItsLifeUnlessItsSpawnLoops) {
  particle_.life = 1.0f;
  EXPECT_EQ(LiveOut(40), 30);
  EXPECT_EQ(particle_.age, 1.0f);
  EXPECT_EQ(probe_->ages.back(), 1.0f);  // the modules saw the end
  EXPECT_EQ(particle_.stateFlags & Particle::kStateNew, 0u);

  auto* spawn = new vrx::vfx::module::Spawn;
  spawn->isLoop = true;
  emitter_.AppendModule(spawn);
  particle_.Reset();
  particle_.emitter = &running_;
  particle_.life = 1.0f;
  probe_->ages.clear();
  EXPECT_EQ(LiveOut(40), 0);
  EXPECT_NEAR(probe_->ages[28], 0.9667f, 1e-4f);
  EXPECT_NEAR(probe_->ages[29], 0.0f, 1e-6f);  // wrapped
  // A stopped emitter instance that ends its particles at once ends it.
  running_.flags |= vrx::vfx::EmitterInstance::kFlagStopped | vrx::vfx::EmitterInstance::kFlagEndParticlesAtOnce;
  EXPECT_FALSE(particle_.Update(kStep));
}

TEST_F(VfxParticleTest, SpeedMovesItAlongItsDirectionAndGravityPullsItDown) {
  particle_.life = 10.0f;
  particle_.gravityFactor = 1.0f;
  ASSERT_TRUE(particle_.Update(kStep));
  EXPECT_NEAR(particle_.fallSpeed, -0.3267f, 1e-4f);
  EXPECT_NEAR(particle_.position.y, -0.01089f, 1e-5f);

  particle_.Reset();
  particle_.emitter = &running_;
  particle_.life = 10.0f;
  particle_.speed = 1.0f;
  particle_.direction = vmath::Vector3(0.0f, 1.0f, 0.0f);
  for (int i = 0; i < 30; ++i) ASSERT_TRUE(particle_.Update(kStep));
  EXPECT_NEAR(particle_.position.y, 1.0f, 1e-5f);
  EXPECT_NEAR(particle_.worldMatrix.GetTranslation().y, 1.0f, 1e-5f);
}

TEST_F(VfxParticleTest, AWorldSpaceParticleStaysWhereItWasBornALocalOneMovesWithItsEmitter) {
  struct Case {
    int32_t space;
    float xAfterMove;
  };
  for (const Case& c : {Case{0, 12.0f}, Case{1, 2.0f}}) {
    emitter_.space = c.space;
    running_.worldMatrix = vmath::Matrix4::Translation(vmath::Vector3(1.0f, 0.0f, 0.0f));
    particle_.Reset();
    particle_.emitter = &running_;
    particle_.life = 10.0f;
    particle_.position = vmath::Vector3(1.0f, 0.0f, 0.0f);
    if (c.space == 1) particle_.ApplyEmitterSpace();
    particle_.BuildTransform(true);
    EXPECT_EQ(particle_.worldMatrix.GetTranslation().x, 2.0f) << c.space;
    running_.worldMatrix = vmath::Matrix4::Translation(vmath::Vector3(11.0f, 0.0f, 0.0f));
    ASSERT_TRUE(particle_.Update(kStep));
    EXPECT_EQ(particle_.worldMatrix.GetTranslation().x, c.xAfterMove) << c.space;
  }
}

TEST_F(VfxParticleTest, TheAnimationModulesMatricesShapeItsTransform) {
  auto* animation = new vrx::vfx::module::Animation;
  animation->positionOffset = vmath::Vector3(0.0f, 1.0f, 0.0f);
  animation->curves[vrx::vfx::module::Animation::kRotation].Keys[0].value[2] = 90.0f;
  animation->curves[vrx::vfx::module::Animation::kOrbitRotation].Keys[0].value[1] = 90.0f;
  emitter_.AppendModule(animation);
  running_.worldMatrix = vmath::Matrix4::Translation(vmath::Vector3(0.0f, 0.0f, 5.0f));
  particle_.life = 1.0f;
  particle_.position = vmath::Vector3(1.0f, 0.0f, 0.0f);
  particle_.BuildTransform(true);
  // (1, 0, 0) plus the turned offset (-1, 0, 0) is the origin of the orbit; the emitter adds z 5.
  const vmath::Vector3 placed = particle_.worldMatrix.GetTranslation();
  EXPECT_NEAR(placed.x, 0.0f, 1e-6f);
  EXPECT_NEAR(placed.z, 5.0f, 1e-6f);
  // Without the offset the orbit turns (1, 0, 0) about Y to (0, 0, -1).
  animation->positionOffset = vmath::Vector3();
  particle_.BuildTransform(false);
  EXPECT_NEAR(particle_.worldMatrix.GetTranslation().x, 0.0f, 1e-6f);
  EXPECT_NEAR(particle_.worldMatrix.GetTranslation().z, 4.0f, 1e-6f);
}

}  // namespace

}  // namespace vfx_particle_test
