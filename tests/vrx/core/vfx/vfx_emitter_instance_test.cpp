// The emitter instance: its clock (start delay, loop restarts), bursts (spawn rate, held-back
// bursts, an exhausted particle pool), end rules (cycle end, particles living out, children that
// stop with or stop their parent), following a parent particle that is released, placement and
// rotation inverse, draw alpha, and its entry in a render layer's batch.
#include "core/vfx/vfx_emitter_instance.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/graphics/camera.h"
#include "core/graphics/mesh/mesh_batch.h"
#include "core/vfx/module/vfx_module.h"
#include "core/vfx/module/vfx_module_mesh_renderer.h"
#include "core/vfx/module/vfx_module_renderer.h"
#include "core/vfx/module/vfx_module_spawn.h"
#include "core/vfx/vfx_data.h"
#include "core/vfx/vfx_emitter.h"
#include "core/vfx/vfx_gpu_emitter_instance_work.h"
#include "core/vfx/vfx_instance.h"
#include "core/vfx/vfx_manager.h"
#include "core/vfx/vfx_particle.h"
#include "core/vfx/vfx_render_types.h"
#include "core/text/vrx_hash.h"
#include "core/math/vrx_transform.h"
#include "vrx/core/vfx/module/vfx_module_fixture.h"

namespace vfx_emitter_instance_test {

namespace {

using vrx::vfx::Emitter;
using vrx::vfx::EmitterInstance;
using vrx::vfx::Particle;

constexpr float kStep = 1.0f / 30.0f;
constexpr const char* kNoParticleWork = "パーティクルワークが確保できません";

// Within `tolerance` on every axis.
::testing::AssertionResult Near(const vmath::Vector3& actual, const vmath::Vector3& expected, float tolerance = 0.0f) {
  const vmath::Vector3 d = actual - expected;
  if (std::fabs(d.x) <= tolerance && std::fabs(d.y) <= tolerance && std::fabs(d.z) <= tolerance) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "(" << actual.x << ", " << actual.y << ", " << actual.z << ") is not ("
                                       << expected.x << ", " << expected.y << ", " << expected.z << ")";
}

// Counts the particles spawned in each frame and records what they looked like when their
// modules first saw them.
class Probe : public vrx::vfx::Module {
 public:
  static constexpr const char* kName = "Probe";
  const char* GetTypeName() const override { return kName; }
  uint32_t GetTypeHash() const override { return vrx::ComputeNameHash(kName); }
  void InitParticle(Particle& particle) const override {
    ++spawned[*frame];
    initSawSpawned = initSawSpawned || (particle.stateFlags & Particle::kStateSpawned) != 0;
  }
  void PostInitParticle(Particle& particle) const override { placed.push_back(particle.worldMatrix.GetTranslation()); }
  const int* frame = nullptr;
  mutable std::map<int, int> spawned;
  mutable std::vector<vmath::Vector3> placed;
  mutable bool initSawSpawned = false;
};

const vrx::vfx::ModuleTypeInfo& ProbeRow() {
  static vrx::vfx::ModuleTypeInfo row;
  row.name = Probe::kName;
  row.flags = vrx::vfx::kModuleCallsInitParticle | vrx::vfx::kModuleCallsPostInitParticle;
  return row;
}

// A Spawn module whose bursts wait a fixed delay.
class DelayedSpawn : public vrx::vfx::module::Spawn {
 public:
  uint32_t GetSpawnCount(EmitterInstance& emitterInstance, float& delayOut) const override {
    const uint32_t drawn = Spawn::GetSpawnCount(emitterInstance, delayOut);
    delayOut = fixedDelay;
    return drawn;
  }
  float fixedDelay = 0.0f;
};

// A renderer that draws whole emitter instances and records which it drew.
class WholeRenderer : public vrx::vfx::Module {
 public:
  static constexpr const char* kName = "WholeRenderer";
  const char* GetTypeName() const override { return kName; }
  uint32_t GetTypeHash() const override { return vrx::ComputeNameHash(kName); }
  int32_t GetRenderLayer() const override { return 3; }
  void DrawEmitterInstance(EmitterInstance& emitterInstance, vrx::MeshDrawContext&) const override {
    drawn.push_back(&emitterInstance);
  }
  mutable std::vector<EmitterInstance*> drawn;
};

const vrx::vfx::ModuleTypeInfo& WholeRendererRow() {
  static vrx::vfx::ModuleTypeInfo row;
  row.name = WholeRenderer::kName;
  row.flags = vrx::vfx::kModuleRenderer | vrx::vfx::kModuleCallsDrawEmitterInstance;
  return row;
}

struct SpawnSettings {
  float interval = 0.0f;  // 0: a burst only when the emitter instance asks for one
  int32_t count = 1;
  float life = 10.0f;
  bool isLoop = false;
  float delay = 0.0f;  // a fixed wait before each burst
};

class EmitterInstanceTest : public vfx_module_test_support::ModuleFixture {
 protected:
  void SetUp() override {
    ModuleFixture::SetUp();
    instance_.manager = &manager_;
    instance_.data = &data_;
    probe_.typeInfo = &ProbeRow();
    probe_.frame = &frame_;
  }
  void TearDown() override {
    instance_.Stop(0);
    manager_.DestroyReleasedEmitterInstances();
    EXPECT_EQ(manager_.GetParticlesInUse(), 0u);
    // The probe is shared: no emitter owns it.
    for (Emitter* emitter : data_.emitters) {
      for (uint32_t i = 0; i < emitter->moduleCount; ++i) {
        if (emitter->modules[i] == &probe_) emitter->modules[i] = nullptr;
      }
    }
    ModuleFixture::TearDown();
  }

  Emitter* AddEmitter(uint32_t flags, float duration, const SpawnSettings* settings) {
    auto* emitter = new Emitter;
    emitter->name = "e";
    emitter->flags = flags;
    emitter->duration = duration;
    emitter->data = &data_;
    if (settings != nullptr) {
      auto* spawn = new DelayedSpawn;
      spawn->typeInfo = vrx::vfx::FindModuleType("Spawn");
      spawn->interval = settings->interval;
      spawn->count = spawn->maxCount = settings->count;
      spawn->minTime = spawn->maxTime = settings->life;
      spawn->isLoop = settings->isLoop;
      spawn->fixedDelay = settings->delay;
      emitter->AppendModule(spawn);
    }
    emitter->AppendModule(&probe_);
    data_.emitters.PushBack(emitter);
    return emitter;
  }

  EmitterInstance* Start(Emitter* emitter, Particle* parent = nullptr) {
    EmitterInstance* created = instance_.CreateEmitterInstance(emitter, parent, nullptr);
    EXPECT_NE(created, nullptr);
    return created;
  }

  // One frame of 1/30 s (the first one runs the new emitter instances at dt 0), then the render
  // preparation destroys the released emitter instances. True while the given one is active.
  bool Frame(const EmitterInstance* watched = nullptr) {
    ++frame_;
    instance_.Update(kStep, true);
    manager_.DestroyReleasedEmitterInstances();
    for (const EmitterInstance* entry : instance_.activeEmitters) {
      if (entry == watched) return true;
    }
    return false;
  }

  // Frames until `watched` ends (at most `limit`); the number of the frame it ended in.
  int RunUntilEnd(const EmitterInstance* watched, int limit) {
    while (frame_ < limit && Frame(watched)) {
    }
    return frame_;
  }

  vrx::vfx::Data data_;
  vrx::vfx::Instance instance_;
  Probe probe_;
  int frame_ = -1;  // frame 0 is the one in which new emitter instances first run
};

TEST_F(EmitterInstanceTest, TheClockTimesTheBursts) {
  struct Case {
    const char* what;
    uint32_t flags;
    float duration;
    float startDelay;
    SpawnSettings spawn;
    float spawnRate;
    int frames;
    std::map<int, int> bursts;  // frame -> particles spawned
  };
  const Case cases[] = {
      // Frame 14 is 0.4667 s; the delay of 0.5 s runs out in frame 15.
      {"start delay 0.5 s", 0, 2.0f, 0.5f, {}, 1.0f, 20, {{15, 1}}},
      {"loop of 1 s bursting every 1 s", Emitter::kFlagLoop, 1.0f, 0.0f, {1.0f}, 1.0f, 61, {{0, 1}, {30, 1}, {60, 1}}},
      {"interval 0.25 s within a 1 s cycle", 0, 1.0f, 0.0f, {0.25f}, 1.0f, 40, {{0, 1}, {8, 1}, {15, 1}, {23, 1}}},
      {"3 at spawn rate 0.5", 0, 1.0f, 0.0f, {0.0f, 3}, 0.5f, 5, {{0, 1}}},
      {"a delay of 0.2 s holds the burst", 0, 1.0f, 0.0f, {0.0f, 2, 10.0f, false, 0.2f}, 1.0f, 10, {{6, 2}}},
      {"no burst after a one-shot cycle", 0, 0.1f, 0.0f, {kStep}, 1.0f, 10, {{0, 1}, {1, 1}, {2, 1}}},
  };
  for (const Case& c : cases) {
    Emitter* emitter = AddEmitter(c.flags, c.duration, &c.spawn);
    emitter->spawnDelayMin = emitter->spawnDelayMax = c.startDelay;
    instance_.spawnRate.Set(c.spawnRate);
    frame_ = -1;
    probe_.spawned.clear();
    EmitterInstance* running = Start(emitter);
    while (frame_ < c.frames) Frame(running);
    EXPECT_EQ(probe_.spawned, c.bursts) << c.what;
    EXPECT_FALSE(probe_.initSawSpawned) << c.what;
    instance_.Stop(0);
    manager_.DestroyReleasedEmitterInstances();
  }
}

TEST_F(EmitterInstanceTest, OneShotsEndTheirParticlesOrLetThemLiveOut) {
  struct Case {
    const char* what;
    uint32_t flags;
    int endFrame;  // the frame the emitter instance ends in
  };
  // Cycle 0.5 s (frame 15), particles of 1 s (frame 30).
  const Case cases[] = {
      // Stopped at the cycle's end; its particles end in the next frame and go in the one after.
      {"ends its particles with its cycle", Emitter::kFlagEndOnCycleEnd, 17},
      {"lets them live out", 0, 31},
  };
  SpawnSettings spawn;
  spawn.count = 3;
  spawn.life = 1.0f;
  for (const Case& c : cases) {
    EmitterInstance* running = Start(AddEmitter(c.flags, 0.5f, &spawn));
    frame_ = -1;
    EXPECT_EQ(RunUntilEnd(running, 100), c.endFrame) << c.what;
    EXPECT_EQ(manager_.GetParticlesInUse(), 0u) << c.what;
  }
}

TEST_F(EmitterInstanceTest, ChildrenStopWithTheirParentParticleOrStopTheirParent) {
  // A parent whose particles live 0.1 s (3 frames), one burst.
  SpawnSettings shortLived;
  shortLived.life = 0.1f;
  EmitterInstance* parent = Start(AddEmitter(Emitter::kFlagLoop, 10.0f, &shortLived));
  Frame();
  ASSERT_EQ(parent->particles.GetCount(), 1u);
  SpawnSettings everyFrame;
  everyFrame.interval = kStep;
  Emitter* follower = AddEmitter(Emitter::kFlagChild | Emitter::kFlagLoop | Emitter::kFlagStopWithParentParticle, 10.0f,
                                 &everyFrame);
  EmitterInstance* child = Start(follower, parent->particles[0]);
  uint64_t spawnedWhenStopped = 0;
  for (int i = 0; i < 6; ++i) {
    Frame();
    if ((child->flags & EmitterInstance::kFlagStopped) != 0 && spawnedWhenStopped == 0) {
      spawnedWhenStopped = child->particles.GetCount();
    }
  }
  EXPECT_EQ(child->parentParticle, nullptr);
  EXPECT_EQ(child->flags & (EmitterInstance::kFlagDetached | EmitterInstance::kFlagStopped),
            EmitterInstance::kFlagDetached | EmitterInstance::kFlagStopped);
  EXPECT_GT(spawnedWhenStopped, 0u);
  EXPECT_EQ(child->particles.GetCount(), spawnedWhenStopped);
  instance_.Stop(0);
  manager_.DestroyReleasedEmitterInstances();

  // A child that ends after 0.1 s stops its parent, whose particles end at once.
  SpawnSettings longLived;
  parent = Start(AddEmitter(Emitter::kFlagLoop, 10.0f, &longLived));
  frame_ = -1;
  Frame();
  ASSERT_EQ(parent->particles.GetCount(), 1u);
  child = Start(AddEmitter(Emitter::kFlagChild | Emitter::kFlagStopParentOnEnd | Emitter::kFlagEndParentParticles,
                           0.1f, nullptr),
                parent->particles[0]);
  EXPECT_EQ(RunUntilEnd(child, 20), 4);
  EXPECT_EQ(parent->flags & (EmitterInstance::kFlagStopped | EmitterInstance::kFlagEndParticlesAtOnce),
            EmitterInstance::kFlagStopped | EmitterInstance::kFlagEndParticlesAtOnce);
  Frame(parent);
  EXPECT_TRUE(parent->particles.IsEmpty());
  EXPECT_EQ(parent->endedParticles.GetCount(), 1u);
  EXPECT_EQ(RunUntilEnd(parent, 20), 6);
}

TEST_F(EmitterInstanceTest, AChildOfAReleasedParticleKeepsItsPoseAndNeverFollowsTheNextOwner) {
  vrx::Transform place;
  place.worldMatrix = vmath::Matrix4::Translation(vmath::Vector3(1.0f, 2.0f, 3.0f));
  instance_.parentTransform = &place;
  SpawnSettings longLived;
  EmitterInstance* parent = Start(AddEmitter(Emitter::kFlagLoop, 10.0f, &longLived));
  Frame();
  ASSERT_EQ(parent->particles.GetCount(), 1u);
  Particle* followed = parent->particles[0];
  EmitterInstance* child = Start(AddEmitter(Emitter::kFlagChild | Emitter::kFlagLoop, 10.0f, nullptr), followed);
  Frame();
  EXPECT_TRUE(Near(child->worldMatrix.GetTranslation(), vmath::Vector3(1.0f, 2.0f, 3.0f)));

  // Released by a stop that keeps children: its particle goes back to the pool unended.
  instance_.Stop(2);
  manager_.DestroyReleasedEmitterInstances();
  ASSERT_EQ(instance_.activeEmitters.GetCount(), 1u);
  std::vector<Particle*> taken;
  const uint32_t capacity = manager_.GetCapacity(vrx::vfx::Manager::kCapacityParticles);
  while (taken.size() < capacity && (taken.empty() || taken.back() != followed)) {
    taken.push_back(manager_.AllocateParticle());
  }
  ASSERT_EQ(taken.back(), followed);
  followed->worldMatrix = vmath::Matrix4::Translation(vmath::Vector3(100.0f, 0.0f, 0.0f));
  Frame();
  EXPECT_EQ(child->parentParticle, nullptr);
  EXPECT_NE(child->flags & EmitterInstance::kFlagDetached, 0u);
  EXPECT_EQ(child->flags & EmitterInstance::kFlagStopped, 0u);  // no 0x40
  EXPECT_TRUE(Near(child->worldMatrix.GetTranslation(), vmath::Vector3(1.0f, 2.0f, 3.0f)));
  // Detached in the effect's space, it moves with the effect from there on.
  place.worldMatrix = vmath::Matrix4::Translation(vmath::Vector3(1.0f, 2.0f, 8.0f));
  Frame();
  EXPECT_TRUE(Near(child->worldMatrix.GetTranslation(), vmath::Vector3(1.0f, 2.0f, 8.0f)));
  for (Particle* particle : taken) manager_.ReleaseParticle(particle);
  instance_.parentTransform = nullptr;
}

TEST_F(EmitterInstanceTest, AnExhaustedPoolSpawnsWhatItHoldsAndLogsOncePerBurst) {
  const uint32_t capacity = manager_.GetCapacity(vrx::vfx::Manager::kCapacityParticles);
  std::vector<Particle*> taken;
  for (uint32_t i = 0; i + 2 < capacity; ++i) taken.push_back(manager_.AllocateParticle());
  SpawnSettings five;
  five.count = 5;
  EmitterInstance* running = Start(AddEmitter(Emitter::kFlagLoop, 10.0f, &five));
  const size_t logged = capture_.Debugger().size();
  EXPECT_TRUE(Frame(running));
  EXPECT_EQ(running->particles.GetCount(), 2u);
  const std::string log = capture_.Debugger().substr(logged);
  const size_t first = log.find(kNoParticleWork);
  ASSERT_NE(first, std::string::npos);
  EXPECT_EQ(log.find(kNoParticleWork, first + 1), std::string::npos);
  EXPECT_TRUE(Frame(running));
  for (Particle* particle : taken) manager_.ReleaseParticle(particle);
}

TEST_F(EmitterInstanceTest, ComposedMatricesTakeWhatTheFlagsInherit) {
  const vmath::Matrix4 parent = vmath::Matrix4::Translation(vmath::Vector3(1.0f, 2.0f, 3.0f)) *
                                vmath::Matrix4::RotationZ(1.5707964f) * vmath::Matrix4::Scale(vmath::Vector3(2.0f));
  const vmath::Vector3 turnedX = parent.col[0].GetXYZ();
  struct Case {
    uint32_t flags;
    vmath::Vector3 x;
    vmath::Vector3 translation;
  };
  const Case cases[] = {
      {0, vmath::Vector3(1.0f, 0.0f, 0.0f), vmath::Vector3(1.0f, 2.0f, 3.0f)},
      {Emitter::kFlagNoParentPosition, vmath::Vector3(1.0f, 0.0f, 0.0f), vmath::Vector3()},
      {Emitter::kFlagParentRotation, turnedX * 0.5f, vmath::Vector3(1.0f, 2.0f, 3.0f)},
      {Emitter::kFlagParentScale, vmath::Vector3(2.0f, 0.0f, 0.0f), vmath::Vector3(1.0f, 2.0f, 3.0f)},
      {Emitter::kFlagParentRotation | Emitter::kFlagParentScale, turnedX, vmath::Vector3(1.0f, 2.0f, 3.0f)},
  };
  for (const Case& c : cases) {
    const vmath::Matrix4 composed = vrx::vfx::ComposeEmitterMatrix(parent, c.flags);
    EXPECT_TRUE(Near(composed.col[0].GetXYZ(), c.x, 1e-6f)) << c.flags;
    EXPECT_TRUE(Near(composed.GetTranslation(), c.translation)) << c.flags;
  }
  // Normalising a collapsed parent gives the identity's axes, not NaN.
  vmath::Matrix4 collapsed = parent;
  collapsed.col[1] = vmath::Vector4(0.0f, 0.0f, 0.0f, 0.0f);
  EXPECT_TRUE(Near(vrx::vfx::ComposeEmitterMatrix(collapsed, Emitter::kFlagParentRotation).col[1].GetXYZ(),
                   vmath::Vector3(0.0f, 1.0f, 0.0f)));

  // The rotation inverse undoes the effect's turn without its scale; a zero scale gives the identity.
  vrx::Transform place;
  instance_.parentTransform = &place;
  EmitterInstance* placed = Start(AddEmitter(Emitter::kFlagParentRotation | Emitter::kFlagParentScale, 1.0f, nullptr));
  for (float scale : {2.0f, 0.0f}) {
    place.worldMatrix = vmath::Matrix4::RotationZ(0.5f) * vmath::Matrix4::Scale(vmath::Vector3(scale));
    placed->UpdateTransform();
    const vmath::Matrix3 undone = placed->rotationInverse * vmath::Matrix3::RotationZ(scale > 0.0f ? 0.5f : 0.0f);
    for (int i = 0; i < 3; ++i) {
      const vmath::Vector3 expected(i == 0 ? 1.0f : 0.0f, i == 1 ? 1.0f : 0.0f, i == 2 ? 1.0f : 0.0f);
      EXPECT_TRUE(Near(undone.col[i], expected, 1e-6f)) << scale;
    }
  }
  // Following the camera: at the eye of the layer's camera slot.
  vrx::Camera camera;
  camera.eye = vmath::Vector3(4.0f, 5.0f, 6.0f);
  ASSERT_TRUE(manager_.SetCamera(0, &camera));
  EmitterInstance* eyed = Start(AddEmitter(Emitter::kFlagFollowCamera, 1.0f, nullptr));
  EXPECT_TRUE(Near(eyed->worldMatrix.GetTranslation(), camera.eye));
  manager_.SetCamera(0, nullptr);
  instance_.parentTransform = nullptr;
}

TEST_F(EmitterInstanceTest, TheDrawAlphaMultipliesLayerOpacityEffectAlphaAndAlphaFactor) {
  struct Case {
    float opacity;
    float fade;
    float alpha;
    float factor;
    float ambientRatio;
    float expected;
  };
  const Case cases[] = {
      {0.5f, 1.0f, 0.8f, 0.5f, 0.0f, 0.2f},
      {1.0f, 0.5f, 1.0f, 1.0f, 1.0f, 0.25f},  // ambient alpha 0.5, followed fully
      {1.0f, 1.0f, 1.0f, 0.75f, 0.5f, 0.5625f},
  };
  manager_.ambientColor[3] = 0.5f;
  vrx::vfx::RenderLayerInfo layer;
  EmitterInstance* running = Start(AddEmitter(0, 1.0f, nullptr));
  running->layer = &layer;
  for (const Case& c : cases) {
    layer.opacity.current = c.opacity;
    instance_.distanceFade = c.fade;
    instance_.SetAlpha(c.alpha);
    data_.ambientColorRatio = c.ambientRatio;
    running->alpha = c.factor;
    EXPECT_NEAR(running->GetDrawAlpha(), c.expected, 1e-6f) << c.expected;
  }
  running->layer = nullptr;
}

TEST_F(EmitterInstanceTest, AWholeEmitterDrawIsOneBatchEntrySortedAndCulledByItsBounds) {
  ASSERT_TRUE(manager_.RegisterRenderLayer(3, "whole"));
  auto* renderer = new WholeRenderer;
  renderer->typeInfo = &WholeRendererRow();
  Emitter* emitter = AddEmitter(Emitter::kFlagLoop, 1.0f, nullptr);
  emitter->AppendModule(renderer);
  EmitterInstance* whole = Start(emitter);
  Frame();
  vrx::MeshBatch batch;
  EXPECT_EQ(instance_.AddToRenderLayer(&batch, 3), 1u);
  ASSERT_EQ(batch.GetHolders().GetCount(), 1u);
  EXPECT_EQ(batch.GetHolders()[0].drawable, whole);
  vrx::MeshDrawContext context;
  whole->Draw(context, 0, 0, 0);
  EXPECT_EQ(renderer->drawn, std::vector<EmitterInstance*>{whole});
  EXPECT_TRUE(whole->IsPassEnabled(1));
  EXPECT_FALSE(whole->IsPassEnabled(0));
  EXPECT_FALSE(whole->GetShadowBounds(nullptr));

  // Without a GPU work the bounds stay empty and the depth is 0, not NaN.
  vrx::Camera camera;
  camera.eye = vmath::Vector3(0.0f, 0.0f, 10.0f);
  camera.Update();
  whole->UpdateSortDepth(camera);
  EXPECT_EQ(whole->GetSortDepth(), 0.0f);
  // A GPU emitter instance's bounds are the box of +-100000 around it.
  vrx::vfx::GPUEmitterInstanceWork work;
  work.remainingLife = 1.0f;
  whole->gpuWork = &work;
  vrx::Transform place;
  place.worldMatrix = vmath::Matrix4::Translation(vmath::Vector3(0.0f, 0.0f, -5.0f));
  instance_.parentTransform = &place;
  Frame();
  EXPECT_EQ(whole->GetBounds()->minimum.z, -100005.0f);
  EXPECT_EQ(whole->GetBounds()->maximum.x, 100000.0f);
  EXPECT_FLOAT_EQ(work.remainingLife, 1.0f - kStep);
  whole->UpdateSortDepth(camera);
  EXPECT_FLOAT_EQ(whole->GetSortDepth(), 15.0f);
  EXPECT_TRUE(whole->IsCullEnabled());
  // A renderer base adds its priority offset to the depth, and its no_cull keeps the entry from
  // the frustum test.
  vrx::vfx::module::MeshRenderer base;
  base.prioOffset = 2.0f;
  emitter->rendererBase = &base;
  whole->UpdateSortDepth(camera);
  EXPECT_FLOAT_EQ(whole->GetSortDepth(), 17.0f);
  EXPECT_TRUE(whole->IsCullEnabled());
  base.flags |= vrx::vfx::module::Renderer::kFlagNoCull;
  EXPECT_FALSE(whole->IsCullEnabled());
  emitter->rendererBase = nullptr;
  emitter->flags |= Emitter::kFlagScreenSpace;
  EXPECT_FALSE(whole->IsCullEnabled());
  whole->gpuWork = nullptr;
  instance_.parentTransform = nullptr;
}

TEST_F(EmitterInstanceTest, AGpuWorkSpawnsByRequestAndRunsOutWhenStopped) {
  SpawnSettings four;
  four.count = 4;
  four.interval = 0.0f;
  EmitterInstance* running = Start(AddEmitter(Emitter::kFlagEndOnCycleEnd, 0.1f, &four));
  vrx::vfx::GPUEmitterInstanceWork work;
  work.remainingLife = 5.0f;
  running->gpuWork = &work;
  Frame();
  EXPECT_EQ(work.spawnRequest, 4u);
  EXPECT_TRUE(running->particles.IsEmpty());
  EXPECT_EQ(work.lastTimeStep, 0.0f);
  // While catching up the GPU is asked for nothing.
  running->flags |= EmitterInstance::kFlagSpawnNow;
  instance_.stepFlags |= vrx::vfx::Instance::kStepCatchingUp;
  Frame();
  EXPECT_EQ(work.spawnRequest, 0u);
  instance_.stepFlags = 0;
  // The cycle ends in frame 3 and stops it; with 0x10000 its particles have no time left.
  Frame();
  Frame();
  EXPECT_NE(running->flags & EmitterInstance::kFlagStopped, 0u);
  EXPECT_FALSE(Frame(running));
  EXPECT_EQ(work.remainingLife, 0.0f);
}

}  // namespace

}  // namespace vfx_emitter_instance_test
