// The CPU particle: ageing to its life (held, or wrapped under a looping Spawn module) with the
// modules' per-frame update seeing the last age, motion by speed and gravity, noise turning, its
// transform in the emitter's space or left in the world (Animation matrices, alignment to its
// motion, billboards), hits that end it, and the works it hands back on release.
#include "core/vfx/vfx_particle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "core/collision/collision_collider.h"
#include "core/collision/collision_ray.h"
#include "core/graphics/camera.h"
#include "core/graphics/light.h"
#include "core/vfx/module/vfx_module.h"
#include "core/vfx/module/vfx_module_animation.h"
#include "core/vfx/module/vfx_module_spawn.h"
#include "core/vfx/vfx_emitter.h"
#include "core/vfx/vfx_emitter_instance.h"
#include "core/vfx/vfx_instance.h"
#include "core/vfx/vfx_manager.h"
#include "core/vrx_hash.h"
#include "vrx/core/vfx/module/vfx_module_fixture.h"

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

TEST_F(VfxParticleTest, NoiseTurnsTheDirectionTowardsItsTargetByTheRatePerThirtieth) {
  struct Case {
    float rate;
    vmath::Vector3 target;
    float degreesTurned;
  };
  const Case cases[] = {
      {1.0f, {0.0f, 1.0f, 0.0f}, 90.0f},         // t = 1: onto the target in one frame
      {1.0f / 9.0f, {0.0f, 1.0f, 0.0f}, 10.0f},  // one ninth of the angle
      {0.5f, {-1.0f, 0.0f, 0.0f}, 0.0f},  // opposite: halfway the linear blend has no length
  };
  for (const Case& c : cases) {
    particle_.Reset();
    particle_.emitter = &running_;
    particle_.life = 10.0f;
    particle_.direction = vmath::Vector3(1.0f, 0.0f, 0.0f);
    particle_.noiseTarget = c.target;
    particle_.noiseRate = c.rate;
    ASSERT_TRUE(particle_.Update(kStep));
    const vmath::Vector3 d = particle_.direction;
    ASSERT_TRUE(std::isfinite(d.x) && std::isfinite(d.y) && std::isfinite(d.z)) << c.rate;
    EXPECT_NEAR(vmath::Length(d), 1.0f, 1e-6f) << c.rate;
    EXPECT_NEAR(std::acos(std::fmin(d.x, 1.0f)) * 57.29578f, c.degreesTurned, 1e-3f) << c.rate;
  }
}

TEST_F(VfxParticleTest, AlignedToItsMotionItFacesWhereItGoesAndKeepsThatWhenItStops) {
  emitter_.flags |= vrx::vfx::Emitter::kFlagAlignToMotion;
  particle_.life = 10.0f;
  particle_.speed = 1.0f;
  particle_.direction = vmath::Vector3(1.0f, 0.0f, 0.0f);
  ASSERT_TRUE(particle_.Update(kStep));
  vmath::Vector3 facing = particle_.worldMatrix.col[2].GetXYZ();
  EXPECT_NEAR(facing.x, 1.0f, 1e-6f);
  // Neither speed nor direction: the axes stay, never NaN.
  particle_.speed = 0.0f;
  particle_.direction = vmath::Vector3();
  ASSERT_TRUE(particle_.Update(kStep));
  facing = particle_.worldMatrix.col[2].GetXYZ();
  EXPECT_NEAR(facing.x, 1.0f, 1e-6f);
  // Straight back along -Z: a half turn about Y.
  particle_.speed = 1.0f;
  particle_.direction = vmath::Vector3(0.0f, 0.0f, -1.0f);
  ASSERT_TRUE(particle_.Update(kStep));
  facing = particle_.worldMatrix.col[2].GetXYZ();
  EXPECT_NEAR(facing.z, -1.0f, 1e-6f);
  EXPECT_NEAR(particle_.worldMatrix.col[0].x, -1.0f, 1e-6f);
}

TEST_F(VfxParticleTest, AHitEndsItOnlyWhenItsEmitterEndsParticlesOnHitsAndOnlyOnce) {
  vrx::collision::HitResult hit;
  particle_.life = 10.0f;
  Particle::FireEndEvents(&particle_, &hit);
  EXPECT_TRUE(particle_.endEventsFired);
  EXPECT_EQ(particle_.stateFlags & Particle::kStateEndedByHit, 0u);
  EXPECT_TRUE(particle_.Update(kStep));

  emitter_.flags |= vrx::vfx::Emitter::kFlagEndOnHit;
  particle_.OnHit(hit);
  EXPECT_NE(particle_.stateFlags & Particle::kStateEndedByHit, 0u);
  EXPECT_FALSE(particle_.Update(kStep));
  // A hit on an ended particle changes nothing.
  const uint32_t before = particle_.stateFlags;
  particle_.OnHit(hit);
  EXPECT_EQ(particle_.stateFlags, before);
}

// Particles from a manager's pool, with its camera slots.
class VfxParticlePoolTest : public vfx_module_test_support::ModuleFixture {};

TEST_F(VfxParticlePoolTest, ReleaseHandsItsWorksBackAndDeletesWhatItOwns) {
  // Its collider reports its deletion.
  struct Watched : vrx::SphereCollider {
    explicit Watched(bool* deleted) : deleted_(deleted) {}
    ~Watched() override { *deleted_ = true; }
    bool* deleted_;
  };
  Particle* particle = manager_.AllocateParticle();
  ASSERT_NE(particle, nullptr);
  const uint32_t lights = manager_.GetLightsInUse();
  particle->light = manager_.AllocateLight(vrx::kLightPoint);
  particle->trailWork = manager_.AllocateTrailWork();
  bool deleted = false;
  particle->collider = new Watched(&deleted);
  EXPECT_EQ(manager_.GetLightsInUse(), lights + 1);
  manager_.ReleaseParticle(particle);
  EXPECT_EQ(manager_.GetLightsInUse(), lights);
  EXPECT_EQ(manager_.GetTrailWorksInUse(), 0u);
  EXPECT_TRUE(deleted);
  EXPECT_EQ(particle->collider, nullptr);
  EXPECT_EQ(particle->light, nullptr);
  EXPECT_EQ(manager_.GetParticlesInUse(), 0u);
}

TEST_F(VfxParticlePoolTest, ABillboardFacesTheCameraWhateverTheEmittersTurn) {
  vrx::Camera camera;
  camera.eye = vmath::Vector3(0.0f, 0.0f, 10.0f);
  camera.Update();
  ASSERT_TRUE(manager_.SetCamera(0, &camera));
  manager_.UpdateCameras();
  vrx::vfx::Emitter emitter;
  emitter.flags = vrx::vfx::Emitter::kFlagBillboard;
  vrx::vfx::Instance instance;
  instance.manager = &manager_;
  vrx::vfx::EmitterInstance running;
  running.instance = &instance;
  running.emitter = &emitter;
  running.worldMatrix = vmath::Matrix4::RotationY(0.7f);
  running.rotationInverse = vmath::Transpose(vmath::Matrix3::RotationY(0.7f));
  Particle particle;
  particle.emitter = &running;
  particle.BuildTransform(true);
  EXPECT_NEAR(particle.worldMatrix.col[0].x, 1.0f, 1e-6f);
  EXPECT_NEAR(particle.worldMatrix.col[2].z, 1.0f, 1e-6f);
  manager_.SetCamera(0, nullptr);
  running.instance = nullptr;
}

}  // namespace

}  // namespace vfx_particle_test
