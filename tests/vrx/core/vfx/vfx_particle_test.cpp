// The CPU particle: ageing to its life (held, or wrapped under a looping Spawn module) with the
// modules' per-frame update seeing the last age, motion by speed and gravity, noise turning, its
// transform in the emitter's space or left in the world (Animation matrices, alignment to its
// motion, billboards), hits that end it, and the works it hands back on release.
#include "core/vfx/vfx_particle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/animation/animation_curve.h"
#include "core/collision/collision_collider.h"
#include "core/collision/collision_ray.h"
#include "core/graphics/mesh/mesh_batch.h"
#include "core/graphics/camera.h"
#include "core/graphics/light.h"
#include "core/vfx/module/vfx_module.h"
#include "core/vfx/module/vfx_module_animation.h"
#include "core/vfx/module/vfx_module_collider.h"
#include "core/vfx/module/vfx_module_event.h"
#include "core/vfx/module/vfx_module_renderer.h"
#include "core/vfx/module/vfx_module_spawn.h"
#include "core/vfx/vfx_emitter.h"
#include "core/vfx/vfx_emitter_instance.h"
#include "core/vfx/vfx_instance.h"
#include "core/vfx/vfx_manager.h"
#include "core/text/vrx_hash.h"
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
  // Mutable because UpdateParticle is const. Entry n belongs to frame n + 1, counted from the last
  // clear.
  mutable std::vector<float> ages;
};

// The row is static because modules hold a bare pointer to it, which must stay valid for every
// test. Filling it again on each call writes the same values.
const vrx::vfx::ModuleTypeInfo& ProbeRow() {
  static vrx::vfx::ModuleTypeInfo row;
  row.name = "AgeProbe";
  row.flags = vrx::vfx::kModuleCallsUpdateParticle;
  return row;
}

// A particle of an emitter instance of its own emitter.
class VfxParticleTest : public ::testing::Test {
 protected:
  // Links particle, emitter instance and emitter by hand, with no effect instance or manager
  // behind them. The module gets its row before it is appended, so the emitter never holds a
  // module without type information.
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
    // Frames count from 1, so 0 can only mean that the particle outlived the limit.
    return 0;
  }

  // The order matters: members are destroyed last to first, so the particle goes before the
  // emitter instance it points to, and that before the emitter.
  vrx::vfx::Emitter emitter_;
  vrx::vfx::EmitterInstance running_;
  AgeProbe* probe_ = nullptr;  // owned by the emitter
  Particle particle_;
};

TEST_F(VfxParticleTest, ItEndsInTheFrameItsAgeReachesItsLifeUnlessItsSpawnLoops) {
  particle_.life = 1.0f;
  EXPECT_EQ(LiveOut(40), 30);
  // Exact equality is intended. The age is held at the life, so the rounding of thirty added steps
  // must not show.
  EXPECT_EQ(particle_.age, 1.0f);
  EXPECT_EQ(probe_->ages.back(), 1.0f);  // the modules saw the end
  EXPECT_EQ(particle_.stateFlags & Particle::kStateNew, 0u);

  auto* spawn = new vrx::vfx::module::Spawn;
  spawn->isLoop = true;
  emitter_.AppendModule(spawn);
  // The emitter and life are set again after each Reset, before an update reads them. The emitter
  // instance still carries the probe and now the looping Spawn as well.
  particle_.Reset();
  particle_.emitter = &running_;
  particle_.life = 1.0f;
  probe_->ages.clear();
  EXPECT_EQ(LiveOut(40), 0);
  // Entry 28 is frame 29, at 29 / 30 = 0.9667. One frame later the age would reach 1.0 and starts
  // over at 0 instead of being held there.
  EXPECT_NEAR(probe_->ages[28], 0.9667f, 1e-4f);
  EXPECT_NEAR(probe_->ages[29], 0.0f, 1e-6f);  // wrapped
  // A stopped emitter instance that ends its particles at once ends it.
  running_.flags |= vrx::vfx::EmitterInstance::kFlagStopped | vrx::vfx::EmitterInstance::kFlagEndParticlesAtOnce;
  // After 40 frames the wrapped age is about 10 / 30, far from the life, and the Spawn still
  // loops. Only the stop flags can end the particle here.
  EXPECT_FALSE(particle_.Update(kStep));
}

TEST_F(VfxParticleTest, SpeedMovesItAlongItsDirectionAndGravityPullsItDown) {
  particle_.life = 10.0f;
  particle_.gravityFactor = 1.0f;
  ASSERT_TRUE(particle_.Update(kStep));
  // The speed changes first and the place follows from the new speed: -9.8 / 30 = -0.3267, then
  // -0.3267 / 30 = -0.01089. Moving before accelerating would leave the first frame at 0.
  EXPECT_NEAR(particle_.fallSpeed, -0.3267f, 1e-4f);
  EXPECT_NEAR(particle_.position.y, -0.01089f, 1e-5f);

  particle_.Reset();
  particle_.emitter = &running_;
  particle_.life = 10.0f;
  particle_.speed = 1.0f;
  particle_.direction = vmath::Vector3(0.0f, 1.0f, 0.0f);
  for (int i = 0; i < 30; ++i) ASSERT_TRUE(particle_.Update(kStep));
  // Thirty steps of 1/30 at speed 1 add up to one unit. A gravity factor surviving the Reset would
  // pull this below 1.
  EXPECT_NEAR(particle_.position.y, 1.0f, 1e-5f);
  EXPECT_NEAR(particle_.worldMatrix.GetTranslation().y, 1.0f, 1e-5f);
}

TEST_F(VfxParticleTest, AWorldSpaceParticleStaysWhereItWasBornALocalOneMovesWithItsEmitter) {
  struct Case {
    int32_t space;
    float xAfterMove;
  };
  // Both particles start at x = 2, from emitter 1 plus position 1. When the emitter moves to 11,
  // the one in space 0 lands at 11 + 1 = 12, while the one in space 1 stays at 2.
  for (const Case& c : {Case{0, 12.0f}, Case{1, 2.0f}}) {
    emitter_.space = c.space;
    running_.worldMatrix = vmath::Matrix4::Translation(vmath::Vector3(1.0f, 0.0f, 0.0f));
    particle_.Reset();
    particle_.emitter = &running_;
    particle_.life = 10.0f;
    particle_.position = vmath::Vector3(1.0f, 0.0f, 0.0f);
    // Done once at birth, and only in space 1: it moves the emitter's place into the particle's
    // own position. In space 0 each transform applies the emitter matrix anyway, so doing it there
    // would count the emitter twice.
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
  // Key values are x, y, z angles in degrees, so this is a quarter turn about Z, which takes the
  // offset (0, 1, 0) to (-1, 0, 0). The curves already come with a first key, so changing it in
  // place is enough.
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
  // The same particle is built again without a reset, so the new offset must be noticed although
  // the matrices of the first build were kept.
  particle_.BuildTransform(false);
  EXPECT_NEAR(particle_.worldMatrix.GetTranslation().x, 0.0f, 1e-6f);
  EXPECT_NEAR(particle_.worldMatrix.GetTranslation().z, 4.0f, 1e-6f);
}

// The Animation matrices are kept from one transform to the next while what they are made of holds
// still; a change of any of it must reach the transform, which then matches bit for bit that of a
// particle building it afresh.
TEST_F(VfxParticleTest, EveryChangeOfWhatTheAnimationMatricesAreMadeOfReachesTheTransform) {
  using vrx::vfx::module::Animation;
  auto* animation = new Animation;
  animation->positionOffset = vmath::Vector3(0.0f, 0.5f, 0.0f);
  // A copy of the first key, moved to the end of the life with another scale. The scale now
  // depends on the age, without which the age case below would change nothing.
  vrx::AnimationCurve::Key late = animation->curves[Animation::kScale].Keys[0];
  late.time = 1.0f;
  late.value[0] = late.value[1] = late.value[2] = 3.0f;
  animation->curves[Animation::kScale].Keys.PushBack(late);
  emitter_.AppendModule(animation);
  running_.worldMatrix = vmath::Matrix4::Translation(vmath::Vector3(0.0f, 0.0f, 5.0f));
  particle_.life = 1.0f;
  particle_.position = vmath::Vector3(1.0f, 0.0f, 0.0f);
  particle_.rotationRandom = vmath::Vector3(0.0f, 0.0f, 45.0f);

  struct Case {
    const char* what;
    // A plain function pointer, so the lambdas cannot capture and receive the module and the
    // particle as arguments.
    void (*change)(Animation&, Particle&);
  };
  // The changes pile up, so their order matters. For example, the last case takes over a turn from
  // the orbit, and there is one to take because the orbit draw was set to 90 before it.
  const Case kCases[] = {
      {"position curve", [](Animation& a, Particle&) { a.curves[Animation::kPosition].Keys[0].value[1] = 2.0f; }},
      {"rotation draw", [](Animation&, Particle& p) { p.rotationRandom.z = 30.0f; }},
      {"scale draw", [](Animation&, Particle& p) { p.scaleFactor = vmath::Vector3(2.0f); }},
      {"age on a moving curve", [](Animation&, Particle& p) { p.age = 0.5f; }},
      {"position offset", [](Animation& a, Particle&) { a.positionOffset = vmath::Vector3(1.0f, 0.0f, 0.0f); }},
      {"orbit draw", [](Animation&, Particle& p) { p.orbitRotationRandom.y = 90.0f; }},
      {"position scale draw", [](Animation&, Particle& p) { p.positionScaleFactor = vmath::Vector3(0.5f); }},
      {"rotation taken from the orbit", [](Animation& a, Particle&) { a.flags |= Animation::kFlagApplyOrbitRotation; }},
  };
  particle_.BuildTransform(true);
  for (const Case& c : kCases) {
    const vmath::Matrix4 before = particle_.worldMatrix;
    c.change(*animation, particle_);
    particle_.BuildTransform(false);
    // The reference is a copy with both memos emptied, so it has to compute its matrices from the
    // same inputs that the original may answer from memory.
    Particle fresh = particle_;
    fresh.localMemo = vrx::vfx::MatrixMemo{};
    fresh.orbitMemo = vrx::vfx::MatrixMemo{};
    fresh.BuildTransform(false);
    EXPECT_EQ(std::memcmp(&particle_.worldMatrix, &fresh.worldMatrix, sizeof fresh.worldMatrix), 0) << c.what;
    // Guards the case itself: if the change had no visible effect, a stale memo would pass the
    // comparison above unnoticed.
    EXPECT_NE(std::memcmp(&before, &fresh.worldMatrix, sizeof before), 0) << c.what << " changed nothing";
    // Nothing changed: the kept matrices give the same transform.
    particle_.BuildTransform(false);
    EXPECT_EQ(std::memcmp(&particle_.worldMatrix, &fresh.worldMatrix, sizeof fresh.worldMatrix), 0) << c.what;
  }
}

// Stricter than comparing floats in one way and looser in another: +0 and -0 differ, while two
// NaNs of the same pattern match, which == could never report.
bool SameBits(const vmath::Matrix4& a, const vmath::Matrix4& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The short form of a translation on the left agrees bit for bit with the full product for every
// plain matrix; a -0, an infinity or a NaN is where the two part, and those (and subnormals, which
// may be flushed) are not plain.
TEST(VfxPlainMatrixTest, ATranslationOnTheLeftOfAPlainMatrixOnlyAddsToIt) {
  const float inf = INFINITY;
  const float nan = NAN;
  const vmath::Matrix4 turned = vmath::Matrix4::Translation(vmath::Vector3(1.0f, -2.0f, 0.5f)) *
                                vmath::Matrix4::RotationZYX(vmath::Vector3(0.3f, -1.1f, 2.0f)) *
                                vmath::Matrix4::Scale(vmath::Vector3(2.0f, 0.5f, 3.0f));
  vmath::Matrix4 projective = turned;
  // A bottom row other than 0, 0, 0, 1 makes the move scale with each column's w. Moving x by 3
  // adds 3 * -0.25 = -0.75 to column 2 and 3 * 3 = 9 to column 3; a short form that touched only
  // the last column would fail.
  projective.col[2].w = -0.25f;
  projective.col[3].w = 3.0f;
  const vmath::Matrix4 plain[] = {vmath::Matrix4::Identity(), turned, projective, vmath::Matrix4::Scale(vmath::Vector3(0.0f))};
  // Infinite and NaN moves are included because infinity times a w of 0 is NaN in the full
  // product. The short form therefore may not skip the columns whose w is 0.
  const vmath::Vector3 moves[] = {vmath::Vector3(), vmath::Vector3(-0.0f, 0.0f, -0.0f), vmath::Vector3(3.0f, -1e30f, 1e-30f),
                                  vmath::Vector3(inf, 1.0f, 2.0f), vmath::Vector3(nan, -inf, 0.0f)};
  for (const vmath::Matrix4& m : plain) {
    ASSERT_TRUE(vrx::vfx::IsPlainMatrix(m));
    for (const vmath::Vector3& t : moves) {
      EXPECT_TRUE(SameBits(vrx::vfx::TranslateOnLeft(t, m), vmath::Matrix4::Translation(t) * m))
          << t.x << " " << t.y << " " << t.z;
    }
  }
  // Each kind of element that is not plain, anywhere in the matrix.
  const float unplain[] = {-0.0f, inf, -inf, nan, 1e-40f, -1e-40f};
  for (int element = 0; element < 16; ++element) {
    for (const float value : unplain) {
      vmath::Matrix4 m = turned;
      // Treats the matrix as 16 floats in a row. The matrix was accepted as plain before, so this
      // one element is what causes the refusal.
      reinterpret_cast<float*>(&m)[element] = value;
      EXPECT_FALSE(vrx::vfx::IsPlainMatrix(m)) << element << " " << value;
    }
  }
  // Why: the product turns a -0 into +0 where the short form would keep it.
  vmath::Matrix4 negativeZero = vmath::Matrix4::Identity();
  negativeZero.col[0].y = -0.0f;
  // The element becomes 0 * 1 + 1 * -0 + 0 * 0 + 0 * 0, and +0 plus -0 rounds to +0. Multiplying
  // by the identity is thus not neutral bit for bit.
  EXPECT_FALSE(SameBits(vmath::Matrix4::Identity() * negativeZero, negativeZero));
}

// The particle's transform with the short form, for local matrices plain or not, in both spaces,
// matches the transform made of full products.
TEST_F(VfxParticleTest, ItsTransformMatchesTheFullProductsWhetherItsLocalMatrixIsPlainOrNot) {
  using vrx::vfx::module::Animation;
  auto* animation = new Animation;
  emitter_.AppendModule(animation);
  running_.worldMatrix = vmath::Matrix4::RotationY(0.4f) * vmath::Matrix4::Translation(vmath::Vector3(0.0f, 1.0f, 5.0f));
  particle_.life = 1.0f;
  particle_.position = vmath::Vector3(1.0f, -2.0f, 0.25f);
  struct Case {
    const char* what;
    vmath::Vector3 rotation;  // degrees
    vmath::Vector3 scale;
  };
  // Turns whose sines and cosines meet -0 and tiny values; collapsed and flipped axes; an infinite
  // scale and a NaN turn leave infinities and NaNs in the local matrix.
  const Case kCases[] = {
      {"turned", vmath::Vector3(10.0f, 20.0f, 30.0f), vmath::Vector3(1.0f, 2.0f, 3.0f)},
      {"half turn", vmath::Vector3(0.0f, 180.0f, 0.0f), vmath::Vector3(1.0f)},
      {"no turn", vmath::Vector3(), vmath::Vector3(1.0f)},
      {"collapsed", vmath::Vector3(0.0f, 0.0f, 90.0f), vmath::Vector3(0.0f, -1.0f, 0.0f)},
      {"infinite", vmath::Vector3(0.0f, 90.0f, 0.0f), vmath::Vector3(INFINITY, 1.0f, 1.0f)},
      {"not a number", vmath::Vector3(NAN, 0.0f, 0.0f), vmath::Vector3(1.0f)},
  };
  bool sawUnplain = false;
  for (const int space : {0, 1}) {
    emitter_.space = space;
    for (const Case& c : kCases) {
      // The module's curves keep their defaults, so each case shapes the local matrix through the
      // particle's own draws alone.
      particle_.rotationRandom = c.rotation;
      particle_.scaleFactor = c.scale;
      particle_.BuildTransform(false);
      const vmath::Matrix4 local = animation->ComputeLocalMatrix(particle_);
      // Remembers whether a case left the plain range. Without one, only the short form would have
      // been exercised and the comparison would say nothing about the other path.
      sawUnplain = sawUnplain || !vrx::vfx::IsPlainMatrix(local);
      vmath::Matrix4 expected;
      if (space == 0) {
        expected = vmath::Matrix4::Translation(particle_.position) * local;
        // The orbit acts on the place only: the translation is turned as a point and written back,
        // and the axes stay as the local matrix made them. The emitter matrix comes last, over
        // both.
        const vmath::Vector4 orbited = animation->ComputeOrbitMatrix(particle_) * vmath::Vector4(expected.GetTranslation(), 1.0f);
        expected.SetTranslation(orbited.GetXYZ());
        expected = running_.worldMatrix * expected;
      } else {
        // In space 1 the emitter gives its axes but not its place, since the particle's position
        // is already in the world. The orbit has no part here.
        vmath::Matrix4 placed = running_.worldMatrix;
        placed.SetTranslation(particle_.position);
        // The product with the identity looks idle but belongs to the expected bits: it turns each
        // -0 of the local matrix into +0.
        expected = placed * (vmath::Matrix4::Identity() * local);
      }
      EXPECT_TRUE(SameBits(particle_.worldMatrix, expected)) << c.what << " in space " << space;
    }
  }
  EXPECT_TRUE(sawUnplain);
}

TEST_F(VfxParticleTest, NoiseTurnsTheDirectionTowardsItsTargetByTheRatePerThirtieth) {
  // The share of the angle covered in one step of 1/30 s equals the rate. For 1/9 of 90 degrees
  // that is 10, while a normalized linear blend would give atan(0.125), about 7.1, so the turn has
  // to be by angle.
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
    // Halfway between opposite directions the blend is the zero vector, and normalizing it would
    // give NaN. The direction has to stay as it was instead.
    ASSERT_TRUE(std::isfinite(d.x) && std::isfinite(d.y) && std::isfinite(d.z)) << c.rate;
    EXPECT_NEAR(vmath::Length(d), 1.0f, 1e-6f) << c.rate;
    // The start is (1, 0, 0), so x alone is the cosine of the angle turned. The fmin keeps a
    // rounding just above 1 from making acos return NaN; the factor turns radians into degrees.
    EXPECT_NEAR(std::acos(std::fmin(d.x, 1.0f)) * 57.29578f, c.degreesTurned, 1e-3f) << c.rate;
  }
}

TEST_F(VfxParticleTest, AlignedToItsMotionItFacesWhereItGoesAndKeepsThatWhenItStops) {
  emitter_.flags |= vrx::vfx::Emitter::kFlagAlignToMotion;
  particle_.life = 10.0f;
  particle_.speed = 1.0f;
  particle_.direction = vmath::Vector3(1.0f, 0.0f, 0.0f);
  ASSERT_TRUE(particle_.Update(kStep));
  // Column 2, the Z axis, is the one that points along the motion.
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
  // The X axis has to flip together with Z. Turning Z alone would mirror the particle instead of
  // rotating it.
  EXPECT_NEAR(particle_.worldMatrix.col[0].x, -1.0f, 1e-6f);
}

TEST_F(VfxParticleTest, AHitEndsItOnlyWhenItsEmitterEndsParticlesOnHitsAndOnlyOnce) {
  vrx::collision::HitResult hit;
  particle_.life = 10.0f;
  // Called directly, with a hit but without the emitter's flag: the events count as fired, yet the
  // particle is not marked as ended and its next update goes on.
  Particle::FireEndEvents(&particle_, &hit);
  EXPECT_TRUE(particle_.endEventsFired);
  EXPECT_EQ(particle_.stateFlags & Particle::kStateEndedByHit, 0u);
  EXPECT_TRUE(particle_.Update(kStep));

  emitter_.flags |= vrx::vfx::Emitter::kFlagEndOnHit;
  // The end events were already marked as fired above, and that must not keep this hit from ending
  // the particle.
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
  // Lights are compared with a count taken beforehand, so lights already in use do not disturb the
  // check.
  const uint32_t lights = manager_.GetLightsInUse();
  particle->light = manager_.AllocateLight(vrx::kLightPoint);
  particle->trailWork = manager_.AllocateTrailWork();
  bool deleted = false;
  // Ownership passes to the particle with this raw pointer, and releasing the particle deletes the
  // collider. The light and the trail work are different: they go back to their pools.
  particle->collider = new Watched(&deleted);
  EXPECT_EQ(manager_.GetLightsInUse(), lights + 1);
  manager_.ReleaseParticle(particle);
  EXPECT_EQ(manager_.GetLightsInUse(), lights);
  EXPECT_EQ(manager_.GetTrailWorksInUse(), 0u);
  EXPECT_TRUE(deleted);
  // The storage still belongs to the pool and can be read. The pointers must be null, or the next
  // life of this particle would delete or return the same things again.
  EXPECT_EQ(particle->collider, nullptr);
  EXPECT_EQ(particle->light, nullptr);
  EXPECT_EQ(manager_.GetParticlesInUse(), 0u);
}

TEST_F(VfxParticlePoolTest, ABillboardFacesTheCameraWhateverTheEmittersTurn) {
  vrx::Camera camera;
  camera.eye = vmath::Vector3(0.0f, 0.0f, 10.0f);
  camera.Update();
  ASSERT_TRUE(manager_.SetCamera(0, &camera));
  // Runs after the camera is set and before the transform is built, so the manager has taken in
  // this camera by the time the billboard needs it.
  manager_.UpdateCameras();
  vrx::vfx::Emitter emitter;
  emitter.flags = vrx::vfx::Emitter::kFlagBillboard;
  vrx::vfx::Instance instance;
  instance.manager = &manager_;
  vrx::vfx::EmitterInstance running;
  running.instance = &instance;
  running.emitter = &emitter;
  running.worldMatrix = vmath::Matrix4::RotationY(0.7f);
  // Set by hand because nothing else derives it here, and it must match the matrix above. For a
  // pure rotation the transpose is the inverse, so the billboard can cancel the 0.7 turn and end
  // on the world's axes.
  running.rotationInverse = vmath::Transpose(vmath::Matrix3::RotationY(0.7f));
  Particle particle;
  particle.emitter = &running;
  particle.BuildTransform(true);
  EXPECT_NEAR(particle.worldMatrix.col[0].x, 1.0f, 1e-6f);
  EXPECT_NEAR(particle.worldMatrix.col[2].z, 1.0f, 1e-6f);
  // The fixture's manager outlives this local camera, so its slot is emptied before the camera
  // goes out of scope.
  manager_.SetCamera(0, nullptr);
  running.instance = nullptr;
}


// A renderer of the base's settings, drawn as a mesh.
class StubRenderer : public vrx::vfx::module::Renderer {
 public:
  const char* GetTypeName() const override { return "MeshRenderer"; }
  uint32_t GetTypeHash() const override { return vrx::ComputeNameHash("MeshRenderer"); }
};

// Separate from the registered row of the same name, with only the renderer flag set. Static for
// the same reason as the probe's row: modules point to it.
const vrx::vfx::ModuleTypeInfo& RendererRow() {
  static vrx::vfx::ModuleTypeInfo row;
  row.name = "MeshRenderer";
  row.flags = vrx::vfx::kModuleRenderer;
  return row;
}

// A particle of an emitter with a renderer, inside an instance of the fixture's manager.
class VfxParticleRenderTest : public vfx_module_test_support::ModuleFixture {
 protected:
  // The base runs first so that the manager is set up before the instance is linked to it. Unlike
  // the plain fixture, this one completes the chain from particle to manager, which the screen
  // size, cameras and events need.
  void SetUp() override {
    ModuleFixture::SetUp();
    renderer_ = new StubRenderer;
    renderer_->typeInfo = &RendererRow();
    emitter_.AppendModule(renderer_);
    instance_.manager = &manager_;
    running_.instance = &instance_;
    running_.emitter = &emitter_;
    particle_.emitter = &running_;
    particle_.life = 10.0f;
  }
  void TearDown() override {
    // Unlinked before the base tears the manager down, so nothing reaches it through the emitter
    // instance afterwards.
    running_.instance = nullptr;
    ModuleFixture::TearDown();
  }
  // The 71 values as the shaders read them, from a record the batch hands over.
  std::vector<float> Written() {
    // One float more than is written, all preset to -7. A slot still at -7 was not touched, which
    // shows both an overrun into the last float and a write that should not have happened.
    std::vector<float> record(72, -7.0f);
    particle_.WriteInstance(reinterpret_cast<vrx::ShaderConst::Instance*>(record.data()));
    return record;
  }
  // A capsule of the Collider module, offset 1 up, on the emitter and the particle.
  void AttachCollider() {
    auto* shape = new vrx::vfx::module::Collider;
    // A failed ASSERT leaves only this helper, not the test calling it, so callers check the
    // particle's collider themselves.
    ASSERT_TRUE(shape->Load(Object(R"({"shape": 1, "shape_param": {"x": 0.5, "y": 2}, "offset": {"y": 1}})")));
    emitter_.AppendModule(shape);
    // The particle was never spawned, so the module's start-up step is called by hand; it is what
    // gives the particle its collider.
    shape->InitParticle(particle_);
  }
  // Some slots carry integer bits in a float. Copying the bytes gives them back unchanged, whereas
  // a conversion would read 0x880 as a tiny number and yield 0.
  static uint32_t Bits(float value) {
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
  }

  vrx::vfx::Emitter emitter_;
  StubRenderer* renderer_ = nullptr;  // owned by the emitter
  vrx::vfx::Instance instance_;
  vrx::vfx::EmitterInstance running_;
  Particle particle_;
};

TEST_F(VfxParticleRenderTest, ScreenSpaceParticlesWidenWithTheScreensAspect) {
  emitter_.flags |= vrx::vfx::Emitter::kFlagScreenSpace;
  struct Case {
    uint32_t width;
    uint32_t height;
    bool scaling;
    float widening;
  };
  // The widening is the screen's aspect divided by 16/9. For 2520 x 1080 that is (7/3) * (9/16) =
  // 21/16, and for 2560 x 1080 it is 4/3. At 16:9, or with the scaling off, it is 1.
  const Case cases[] = {
      {2520, 1080, true, 21.0f / 16.0f}, {2560, 1080, true, 4.0f / 3.0f}, {1920, 1080, true, 1.0f},
      {2520, 1080, false, 1.0f},
  };
  for (const Case& c : cases) {
    manager_.screenWidth = c.width;
    manager_.screenHeight = c.height;
    emitter_.isScalingForWidescreen = c.scaling;
    particle_.BuildTransform(true);
    EXPECT_NEAR(particle_.renderMatrix.col[0].x, c.widening, 1e-5f) << c.width;
    EXPECT_EQ(particle_.renderMatrix.col[1].y, 1.0f) << c.width;
    EXPECT_EQ(particle_.worldMatrix.col[0].x, 1.0f) << c.width;  // the world matrix stays
  }
}

TEST_F(VfxParticleRenderTest, TheInstanceBlockCarriesTheRenderBlockAndTheEffectsSettings) {
  emitter_.flags |= vrx::vfx::Emitter::kFlagScreenSpace;
  instance_.positionOffset = vmath::Vector3(0.0f, 2.0f, 0.0f);
  particle_.color = vmath::Vector4(0.1f, 0.2f, 0.3f, 0.4f);
  // Four different numbers in the third vector, so a shift by one slot or one vector shows up at
  // 48 and 51.
  particle_.uv[2] = vmath::Vector4(5.0f, 6.0f, 7.0f, 8.0f);
  particle_.dissolve = 0.25f;
  particle_.rimAlpha = 0.75f;
  particle_.textureBits = 0x880;
  renderer_->depthFadeWidth = 0.5f;
  particle_.BuildTransform(true);
  std::vector<float> values = Written();
  // The matrix is written column by column, so slot 13 is the y of its translation.
  EXPECT_EQ(values[13], 2.0f);  // the render matrix, moved by the instance's offset
  EXPECT_EQ(values[35], 0.4f);
  EXPECT_EQ(values[48], 5.0f);
  EXPECT_EQ(values[51], 8.0f);
  EXPECT_EQ(values[56], 0.25f);
  EXPECT_EQ(values[57], 1.0f);  // distortion (1, 1) from the pool
  EXPECT_EQ(values[59], 0.0f);
  EXPECT_EQ(values[60], 1.0f);  // screen space
  EXPECT_EQ(Bits(values[61]), 0x880u);
  EXPECT_EQ(values[62], 0.75f);
  // The slot holds the reciprocal of the fade width, 1 / 0.5 = 2. A width of 0 is written as 0
  // further down, not as infinity.
  EXPECT_EQ(values[63], 2.0f);
  EXPECT_EQ(values[68], 0.0f);
  EXPECT_EQ(values[71], -7.0f);  // nothing past the 71 values

  instance_.playFlags |= vrx::vfx::kPlayHsvActive;
  instance_.SetHSV(0.5f, 0.25f, 2.0f, 0.0f, -1);
  renderer_->depthFadeWidth = 0.0f;
  values = Written();
  // The HSV mark is added to the particle's own bits in the written record. The three values set
  // on the instance follow at 68 to 70, where slot 68 read 0 before.
  EXPECT_EQ(Bits(values[61]), 0x880u | Particle::kTextureBitHsv);
  EXPECT_EQ(values[63], 0.0f);
  EXPECT_EQ(values[68], 0.5f);
  EXPECT_EQ(values[69], 0.25f);
  EXPECT_EQ(values[70], 2.0f);
}

TEST_F(VfxParticleRenderTest, ADecalCarriesTheInverseOfItsViewAndRenderMatrixTransposed) {
  vrx::Camera camera;
  camera.eye = vmath::Vector3(0.0f, 0.0f, 10.0f);
  camera.Update();
  ASSERT_TRUE(manager_.SetCamera(0, &camera));
  renderer_->kind = vrx::vfx::module::Renderer::kKindDecal;
  particle_.position = vmath::Vector3(1.0f, 2.0f, 0.0f);
  particle_.BuildTransform(true);
  const std::vector<float> values = Written();
  // Computed here from the same view and render matrix, so any difference lies in what was written
  // or in its layout.
  const vmath::Matrix4 inverse = vmath::Inverse(camera.view * particle_.renderMatrix);
  // Row r of the inverse at 16 + 4r: its translation ends the first three rows.
  for (int row = 0; row < 3; ++row) {
    // The three comparisons pick x, y or z of column 0, which is the first element of row 0, 1 or
    // 2. Read by rows, the translation falls on slots 19, 23 and 27 instead of 28 to 30.
    EXPECT_NEAR(values[16 + 4 * row], inverse.col[0].x * (row == 0) + inverse.col[0].y * (row == 1) + inverse.col[0].z * (row == 2), 1e-5f) << row;
  }
  EXPECT_NEAR(values[16 + 3], inverse.col[3].x, 1e-5f);
  EXPECT_NEAR(values[16 + 7], inverse.col[3].y, 1e-5f);
  EXPECT_NEAR(values[16 + 11], inverse.col[3].z, 1e-5f);
  EXPECT_NEAR(values[16 + 15], 1.0f, 1e-5f);
  renderer_->kind = vrx::vfx::module::Renderer::kKindMesh;
  // The same particle drawn as a mesh leaves this block at zero, so the inverse is written for
  // decals only.
  EXPECT_EQ(Written()[16], 0.0f);
  manager_.SetCamera(0, nullptr);
}

TEST_F(VfxParticleRenderTest, TheCameraFadeDistancesAreOrderedAndNeverEqual) {
  struct Case {
    float x, z;
    float nearFade, farFade;
  };
  const Case cases[] = {{5.0f, 2.0f, 2.0f, 5.0f}, {2.0f, 5.0f, 2.0f, 5.0f}, {3.0f, 3.0f, 3.0f, 3.0f + FLT_EPSILON}};
  for (const Case& c : cases) {
    // Elements 0 and 2 are the distances and may change places to put the smaller first. Elements
    // 1 and 3 stay where they are: {5, 0.25, 2, 0.75} is written as {2, 0.25, 5, 0.75}.
    const float fade[4] = {c.x, 0.25f, c.z, 0.75f};
    std::copy(fade, fade + 4, renderer_->cameraFadeParam);
    const std::vector<float> values = Written();
    EXPECT_EQ(values[64], c.nearFade) << c.x;
    EXPECT_EQ(values[65], 0.25f) << c.x;
    EXPECT_EQ(values[66], c.farFade) << c.x;
    EXPECT_EQ(values[67], 0.75f) << c.x;
  }
}

TEST_F(VfxParticleRenderTest, WithoutARendererItWritesNothingAndIsCulledAsUsual) {
  EXPECT_TRUE(particle_.IsCullEnabled());
  renderer_->flags |= vrx::vfx::module::Renderer::kFlagNoCull;
  EXPECT_FALSE(particle_.IsCullEnabled());
  EXPECT_FALSE(particle_.IsPassEnabled(0));
  EXPECT_TRUE(particle_.IsPassEnabled(1));

  vrx::vfx::Emitter bare;
  // Only the emitter instance is pointed elsewhere. The renderer stays in the fixture's emitter,
  // so its no-cull flag must no longer count.
  running_.emitter = &bare;
  EXPECT_TRUE(particle_.IsCullEnabled());
  EXPECT_EQ(particle_.GetMaterialInstance(), nullptr);
  const std::vector<float> values = Written();
  // Still the preset value, so the record was left alone and not filled with zeros.
  EXPECT_EQ(values[0], -7.0f);
  bare.flags |= vrx::vfx::Emitter::kFlagScreenSpace;
  // Screen space alone turns culling off, even without a renderer.
  EXPECT_FALSE(particle_.IsCullEnabled());
}

TEST_F(VfxParticleRenderTest, ItsSortDepthIsTheViewDepthOfItsBoundsPlusThePriorityOffset) {
  vrx::Camera camera;
  camera.eye = vmath::Vector3(0.0f, 0.0f, 10.0f);
  camera.Update();
  renderer_->prioOffset = 0.5f;
  particle_.UpdateSortDepth(camera);
  // Empty bounds have no usable centre, so the depth is just the offset and not something computed
  // from their limits.
  EXPECT_EQ(particle_.GetSortDepth(), 0.5f);  // no bounds yet
  particle_.bounds.minimum = vmath::Vector4(-1.0f, -1.0f, 1.0f, 0.0f);
  particle_.bounds.maximum = vmath::Vector4(1.0f, 1.0f, 3.0f, 0.0f);
  particle_.UpdateSortDepth(camera);
  // The centre of the bounds is at z = (1 + 3) / 2 = 2, which is 8 in front of an eye at z = 10;
  // the offset brings it to 8.5.
  EXPECT_NEAR(particle_.GetSortDepth(), 8.5f, 1e-5f);
}

TEST_F(VfxParticleRenderTest, RendererBillboardsAndCameraBiasShapeOnlyTheRenderMatrix) {
  vrx::Camera camera;
  camera.eye = vmath::Vector3(0.0f, 0.0f, 10.0f);
  // The view runs along X while the eye lies along Z from the particle. At right angles, a bias
  // towards the eye cannot be mistaken for one along the view direction.
  camera.target = vmath::Vector3(10.0f, 0.0f, 10.0f);  // looking along +X
  camera.Update();
  ASSERT_TRUE(manager_.SetCamera(0, &camera));
  manager_.UpdateCameras();
  renderer_->flags |= vrx::vfx::module::Renderer::kFlagBillboardY;
  renderer_->cameraDirBias = 1.0f;
  particle_.BuildTransform(true);
  // Towards the eye at (0, 0, 10) by one unit; the axes face the camera but keep the world's up.
  EXPECT_NEAR(particle_.renderMatrix.GetTranslation().z, 1.0f, 1e-5f);
  EXPECT_NEAR(particle_.renderMatrix.col[1].y, 1.0f, 1e-5f);
  // The absolute value leaves open which way along X the axis points; only its line is checked.
  EXPECT_NEAR(std::fabs(particle_.renderMatrix.col[2].x), 1.0f, 1e-5f);
  EXPECT_EQ(particle_.worldMatrix.GetTranslation().z, 0.0f);
  manager_.SetCamera(0, nullptr);
}

TEST_F(VfxParticleRenderTest, ItsColliderFollowsItWithTheModulesOffsetAndItsPreviousPlace) {
  AttachCollider();
  ASSERT_NE(particle_.collider, nullptr);
  particle_.position = vmath::Vector3(3.0f, 0.0f, 0.0f);
  // The true marks a first build: the previous place is set to the present one, so the collider
  // does not seem to have travelled from the origin. The later build with false keeps 3 as the
  // previous place while the new one is 4.
  particle_.BuildTransform(true);
  EXPECT_EQ(particle_.colliderTransform.position.x, 3.0f);
  EXPECT_EQ(particle_.colliderTransform.position.y, 1.0f);
  EXPECT_EQ(particle_.colliderTransform.previousPosition.x, 3.0f);
  particle_.position = vmath::Vector3(4.0f, 0.0f, 0.0f);
  particle_.BuildTransform(false);
  EXPECT_EQ(particle_.colliderTransform.position.x, 4.0f);
  EXPECT_EQ(particle_.colliderTransform.previousPosition.x, 3.0f);
  EXPECT_EQ(particle_.collider->bounds.IsEmpty(), false);
  // A collapsed particle keeps a finite transform.
  particle_.scaleFactor = vmath::Vector3(0.0f);
  // Added because the Animation module is what brings the scale factor into the matrix. With all
  // axes at zero length, a rotation derived from them would divide by zero.
  auto* animation = new vrx::vfx::module::Animation;
  emitter_.AppendModule(animation);
  particle_.BuildTransform(false);
  const vmath::Quat turn = particle_.colliderTransform.rotation;
  EXPECT_TRUE(std::isfinite(turn.x) && std::isfinite(turn.w));
  particle_.scaleFactor = vmath::Vector3(1.0f);

  // Its turn and scale follow every change of the particle's axes, and a turn set from outside is
  // placed over again.
  particle_.BuildTransform(false);
  // Taken after the scale is back at 1, as the reference for the turned state and for the return
  // to it.
  const vrx::Transform still = particle_.colliderTransform;
  running_.worldMatrix = vmath::Matrix4::RotationZ(1.5707964f) * vmath::Matrix4::Scale(vmath::Vector3(2.0f));
  particle_.BuildTransform(false);
  const vrx::Transform turned = particle_.colliderTransform;
  EXPECT_NEAR(turned.scale.y, 2.0f * still.scale.y, 1e-5f);
  const vmath::Vector3 before = vmath::Rotate(still.rotation, vmath::Vector3(1.0f, 0.0f, 0.0f));
  const vmath::Vector3 after = vmath::Rotate(turned.rotation, vmath::Vector3(1.0f, 0.0f, 0.0f));
  // A quarter turn about z takes (x, y) to (-y, x). Checking the turn on a rotated vector avoids
  // comparing quaternions, whose opposite signs mean the same rotation.
  EXPECT_NEAR(after.x, -before.y, 1e-5f);  // a quarter turn about z
  EXPECT_NEAR(after.y, before.x, 1e-5f);
  particle_.colliderTransform.rotation = vmath::Quat::Identity();
  particle_.BuildTransform(false);
  EXPECT_EQ(std::memcmp(&particle_.colliderTransform.rotation, &turned.rotation, sizeof turned.rotation), 0);
  running_.worldMatrix = vmath::Matrix4::Identity();
  particle_.BuildTransform(false);
  // Back at the first emitter matrix the rotation must have its first bits again, so no error may
  // build up from one change to the next.
  EXPECT_EQ(std::memcmp(&particle_.colliderTransform.rotation, &still.rotation, sizeof still.rotation), 0);
  EXPECT_EQ(particle_.colliderTransform.scale.y, still.scale.y);
}

// The collider's local matrix keeps its turn and scale while they hold still and moves only its
// translation; every change of the particle's place, its axes, the extra turn or the pivot still
// gives what a full build of the local matrix gives.
TEST_F(VfxParticleRenderTest, ItsCollidersLocalMatrixMatchesAFullBuildThroughEveryChange) {
  AttachCollider();
  ASSERT_NE(particle_.collider, nullptr);
  // Static because the steps are captureless lambdas and because the transform keeps only a
  // pointer to it.
  static const vmath::Vector3 kPivot(0.5f, 0.0f, -1.0f);
  struct Step {
    const char* what;
    void (*change)(Particle&, vrx::vfx::EmitterInstance&);
  };
  // The steps build on each other. Each change of axes, extra turn or pivot is followed by a plain
  // move, which is where a kept turn and scale that was not refreshed would show.
  const Step kSteps[] = {
      {"first", [](Particle&, vrx::vfx::EmitterInstance&) {}},
      {"still", [](Particle&, vrx::vfx::EmitterInstance&) {}},
      {"moved", [](Particle& p, vrx::vfx::EmitterInstance&) { p.position = vmath::Vector3(2.0f, -1.0f, 0.5f); }},
      {"turned", [](Particle&, vrx::vfx::EmitterInstance& e) { e.worldMatrix = vmath::Matrix4::RotationX(0.6f); }},
      {"moved while turned", [](Particle& p, vrx::vfx::EmitterInstance&) { p.position.x += 1.0f; }},
      {"scaled", [](Particle&, vrx::vfx::EmitterInstance& e) { e.worldMatrix = e.worldMatrix * vmath::Matrix4::Scale(vmath::Vector3(2.0f)); }},
      {"extra turn", [](Particle& p, vrx::vfx::EmitterInstance&) { p.colliderTransform.extraRotation = vmath::Quat::RotationY(0.3f); }},
      {"moved with the extra turn", [](Particle& p, vrx::vfx::EmitterInstance&) { p.position.z -= 2.0f; }},
      {"pivot", [](Particle& p, vrx::vfx::EmitterInstance&) { p.colliderTransform.pivot = &kPivot; }},
      {"moved with the pivot", [](Particle& p, vrx::vfx::EmitterInstance&) { p.position.y += 3.0f; }},
      {"pivot gone", [](Particle& p, vrx::vfx::EmitterInstance&) { p.colliderTransform.pivot = nullptr; }},
      {"moved again", [](Particle& p, vrx::vfx::EmitterInstance&) { p.position.y -= 1.0f; }},
  };
  bool first = true;
  for (const Step& step : kSteps) {
    step.change(particle_, running_);
    const vmath::Matrix4 before = particle_.colliderTransform.localMatrix;
    particle_.BuildTransform(first);
    first = false;
    // The reference is a copy whose local matrix is built from scratch out of the same position,
    // rotation, scale and pivot.
    vrx::Transform full = particle_.colliderTransform;
    full.UpdateLocalMatrix();
    EXPECT_EQ(std::memcmp(&particle_.colliderTransform.localMatrix, &full.localMatrix, sizeof full.localMatrix), 0)
        << step.what;
    // The collider's world matrix equals its local one, so the shortcut has to update both
    // together.
    EXPECT_EQ(std::memcmp(&particle_.colliderTransform.worldMatrix, &full.localMatrix, sizeof full.localMatrix), 0)
        << step.what;
    // These two steps are not required to alter the matrix; the others are, so that a step without
    // effect cannot pass as a success.
    if (std::strcmp(step.what, "still") != 0 && std::strcmp(step.what, "pivot gone") != 0) {
      EXPECT_NE(std::memcmp(&before, &full.localMatrix, sizeof before), 0) << step.what << " changed nothing";
    }
  }
  particle_.colliderTransform.pivot = nullptr;
}

TEST_F(VfxParticleRenderTest, HitEventsFireOncePerInvalidTimeAndNotOnAnEndedParticle) {
  auto* event = new vrx::vfx::module::Event;
  ASSERT_TRUE(event->Load(Object(R"({"condition": 4, "invalid_time": 0.2, "event_type": 2})")));
  emitter_.AppendModule(event);
  int fired = 0;
  // Counts only events that carry a hit, so an event fired for another reason would not raise the
  // number.
  manager_.SetUserEventCallback([&fired](const vrx::vfx::UserEventArgs& args) { fired += args.hit != nullptr ? 1 : 0; });
  vrx::collision::HitResult hit;
  particle_.OnHit(hit);  // new this frame
  EXPECT_EQ(fired, 1);
  for (int frame = 0; frame < 3; ++frame) ASSERT_TRUE(particle_.Update(kStep));  // 0.1 s
  particle_.OnHit(hit);
  EXPECT_EQ(fired, 1);
  // With these four, seven frames have passed since the first event: 7 / 30 = 0.233 s, beyond the
  // 0.2 s in which further hits are ignored. After three frames it was still 0.1 s.
  for (int frame = 0; frame < 4; ++frame) ASSERT_TRUE(particle_.Update(kStep));
  particle_.OnHit(hit);
  EXPECT_EQ(fired, 2);
  emitter_.flags |= vrx::vfx::Emitter::kFlagEndOnHit;
  // Seven more frames let the invalid time run out again. The updates still return true with the
  // flag set, since the flag takes effect only at a hit.
  for (int frame = 0; frame < 7; ++frame) ASSERT_TRUE(particle_.Update(kStep));
  particle_.OnHit(hit);
  // The hit that ends the particle still fires its event; the ended state holds back only the
  // later ones.
  EXPECT_EQ(fired, 3);
  particle_.OnHit(hit);  // ended by the hit before
  EXPECT_EQ(fired, 3);
  EXPECT_FALSE(particle_.Update(kStep));
}

// A particle from the pool again after a life that left every per-frame field set (its matrix
// memos, render block, bounds and collider frame) updates to the same values as one never used.
TEST_F(VfxParticleRenderTest, AParticleTakenAgainFromThePoolUpdatesLikeANewOne) {
  using vrx::vfx::module::Animation;
  auto* animation = new Animation;
  animation->positionOffset = vmath::Vector3(0.0f, 0.5f, 0.0f);
  animation->curves[Animation::kOrbitRotation].Keys[0].value[1] = 30.0f;
  emitter_.AppendModule(animation);
  auto* shape = new vrx::vfx::module::Collider;
  ASSERT_TRUE(shape->Load(Object(R"({"shape": 1, "shape_param": {"x": 0.5, "y": 2}, "offset": {"y": 1}})")));
  emitter_.AppendModule(shape);
  running_.worldMatrix = vmath::Matrix4::Translation(vmath::Vector3(0.0f, 0.0f, 5.0f));
  // What a spawn sets.
  const auto spawn = [&](Particle& p) {
    p.emitter = &running_;
    p.life = 2.0f;
    p.speed = 1.0f;
    p.direction = vmath::Vector3(0.0f, 1.0f, 0.0f);
    p.gravityFactor = 0.5f;
    // The spawn sets a target but no rate. A rate left over from the first life would turn the
    // direction towards +X, which the direction comparison below would catch.
    p.noiseTarget = vmath::Vector3(1.0f, 0.0f, 0.0f);  // where it turns while it has a noise rate
    p.positionRandom = vmath::Vector3(0.25f, 0.0f, 0.0f);
    p.rotationRandom = vmath::Vector3(0.0f, 0.0f, 20.0f);
    p.scaleFactor = vmath::Vector3(1.5f);
    p.orbitRotationRandom = vmath::Vector3(0.0f, 10.0f, 0.0f);
    p.positionScaleFactor = vmath::Vector3(0.75f);
    shape->InitParticle(p);
  };
  Particle* used = manager_.AllocateParticle();
  ASSERT_NE(used, nullptr);
  spawn(*used);
  // From here on the first life gets values that the spawn does not set, so each one left behind
  // by the release can show up in the comparison.
  used->noiseRate = 0.5f;
  // A full second outlasts the five frames below, so some of it would still be there if the
  // release did not clear it.
  used->hitCooldown = 1.0f;
  used->color = vmath::Vector4(0.5f, 0.5f, 0.5f, 0.5f);
  used->uv[2] = vmath::Vector4(0.5f, 0.5f, 0.5f, 0.5f);
  used->rendererVector = vmath::Vector4(2.0f, 2.0f, 2.0f, 2.0f);
  used->textureBits = 5;
  used->bounds.minimum = vmath::Vector4(-1.0f, -1.0f, -1.0f, 0.0f);
  used->bounds.maximum = vmath::Vector4(1.0f, 1.0f, 1.0f, 0.0f);
  for (int frame = 0; frame < 5; ++frame) ASSERT_TRUE(used->Update(kStep));
  manager_.ReleaseParticle(used);
  // The pool hands it out again once every other free particle went before it.
  std::vector<Particle*> taken;
  // Free works are handed out oldest first, so the one just released comes last. The capacity
  // bounds the loop, and the assertion after it confirms that the right particle was reached.
  const uint32_t capacity = manager_.GetCapacity(vrx::vfx::Manager::kCapacityParticles);
  while (taken.size() < capacity && (taken.empty() || taken.back() != used)) taken.push_back(manager_.AllocateParticle());
  ASSERT_EQ(taken.back(), used);
  spawn(*used);
  // Never part of the pool and never used, but spawned by the same lambda under the same emitter
  // instance, so only its past tells it from the other.
  Particle fresh;
  spawn(fresh);
  // Three frames rather than one: the first has to build the matrices and the later ones may reuse
  // what was kept, and the two particles must agree in both situations.
  for (int frame = 0; frame < 3; ++frame) {
    ASSERT_TRUE(used->Update(kStep));
    ASSERT_TRUE(fresh.Update(kStep));
    // Neither array is preset, so comparing all their bytes relies on every value being written.
    float usedValues[Particle::kInstanceValueCount];
    float freshValues[Particle::kInstanceValueCount];
    used->WriteInstanceValues(usedValues);
    fresh.WriteInstanceValues(freshValues);
    EXPECT_EQ(std::memcmp(usedValues, freshValues, sizeof usedValues), 0) << frame;
    EXPECT_TRUE(SameBits(used->worldMatrix, fresh.worldMatrix)) << frame;
    EXPECT_TRUE(SameBits(used->renderMatrix, fresh.renderMatrix)) << frame;
    EXPECT_EQ(std::memcmp(&used->bounds, &fresh.bounds, sizeof fresh.bounds), 0) << frame;
    EXPECT_EQ(std::memcmp(&used->direction, &fresh.direction, sizeof fresh.direction), 0) << frame;
    EXPECT_EQ(used->hitCooldown, fresh.hitCooldown) << frame;
    EXPECT_TRUE(SameBits(used->colliderTransform.worldMatrix, fresh.colliderTransform.worldMatrix)) << frame;
    EXPECT_EQ(std::memcmp(&used->colliderTransform.previousPosition, &fresh.colliderTransform.previousPosition,
                          sizeof fresh.colliderTransform.previousPosition),
              0)
        << frame;
  }
  // The list ends with the reused particle, so this returns it together with the others.
  for (Particle* particle : taken) manager_.ReleaseParticle(particle);
}

}  // namespace

}  // namespace vfx_particle_test
