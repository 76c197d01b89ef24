// The trail renderer: its keys and defaults, the trail a particle takes from both trail pools (or
// flies without), the layout of point_count points (none for a count a trail cannot hold), the
// ribbon's axis, the points following the head at 30 and 60 frames a second, the works handed
// back with the particle, and an effect whose trails the GPU particle manager is asked to draw.
#include "core/vfx/module/vfx_module_trail_renderer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/collision/collision_primitives.h"
#include "core/graphics/mesh/mesh.h"
#include "core/vfx/vfx_gpu_particle_manager.h"
#include "core/vfx/vfx_trail_work.h"
#include "platform/d3d11/d3d11_context.h"
#include "vfx_module_fixture.h"
#include "vfx_renderer_fixture.h"

namespace vfx_module_trail_renderer_test {

namespace {

using vrx::vfx::Particle;
using vrx::vfx::TrailWork;
using vrx::vfx::module::TrailRenderer;

constexpr const char kNoGpuTrail[] = "GPUトレイルワークが確保できません";
constexpr const char kNoTrail[] = "トレイルワークが確保できません";

class VfxTrailRendererTest : public vfx_renderer_test_support::RendererFixture {
 protected:
  std::unique_ptr<TrailRenderer> MadeWith(const std::string& keys) {
    return Made<TrailRenderer>(
        R"({"type": "TrailRenderer", "shader_name": "vfx_trail_basic", "texture": [{"filename": "fx/spark"}])" + keys +
        "}");
  }
  vrx::vfx::GPUParticleManager& Gpu() { return manager_.GetGPUParticleManager(); }
};

TEST_F(VfxTrailRendererTest, AbsentKeysReadAsZeroButTheWidthBiasAndSaveWritesThemBack) {
  const TrailRenderer built;
  EXPECT_EQ(built.kind, TrailRenderer::kKindTrail);
  EXPECT_EQ(built.cullMode, 0);
  EXPECT_EQ(built.pointCount, 16);
  EXPECT_EQ(built.subdivCount, 1);
  EXPECT_EQ(built.width, 0.5f);

  const std::unique_ptr<TrailRenderer> absent = MadeWith("");
  EXPECT_EQ(absent->pointCount, 0);
  EXPECT_EQ(absent->subdivCount, 0);
  EXPECT_EQ(absent->width, 0.0f);
  EXPECT_EQ(absent->widthBias, 0.5f);
  const std::unique_ptr<TrailRenderer> set = MadeWith(
      R"(, "point_count": 24, "subdiv_count": 2, "width": 0.25, "width_bias": 0.0, "width_axis": 2, "trail_flag": 1)");
  const std::string saved = vfx_module_test_support::SavedText(*set);
  const std::unique_ptr<TrailRenderer> again = Made<TrailRenderer>(saved);
  ASSERT_NE(again, nullptr) << saved;
  EXPECT_EQ(again->pointCount, 24);
  EXPECT_EQ(again->subdivCount, 2);
  EXPECT_EQ(again->width, 0.25f);
  EXPECT_EQ(again->widthBias, 0.0f);
  EXPECT_EQ(again->widthAxis, 2);
  EXPECT_EQ(again->trailFlag, 1);
  EXPECT_NE(again->materialInstance, nullptr);
  vrx::collision::AABB bounds;
  again->GetLocalBounds(bounds);
  EXPECT_EQ(bounds.max.z, 0.125f);
}

TEST_F(VfxTrailRendererTest, APointCountATrailCannotHoldLaysOutNoPoints) {
  struct Case {
    int32_t pointCount;
    uint32_t laidOut;
  };
  for (const Case c : {Case{64, 64}, Case{16, 16}, Case{1, 1}, Case{0, 0}, Case{65, 0}, Case{-1, 0}}) {
    vrx::vfx::Emitter emitter;
    auto* renderer = new TrailRenderer;
    renderer->pointCount = c.pointCount;
    emitter.AppendModule(renderer);
    vrx::vfx::EmitterInstance running;
    running.emitter = &emitter;
    running.instance = &instance_;
    Particle particle;
    particle.emitter = &running;
    particle.life = 10.0f;
    renderer->InitParticle(particle);
    particle.BuildTransform(true);
    renderer->PostInitParticle(particle);
    ASSERT_NE(particle.trailWork, nullptr) << c.pointCount;
    EXPECT_EQ(particle.trailWork->pointCount, c.laidOut) << c.pointCount;
    // Steps over a trail of no points write nothing.
    for (int frame = 0; frame < 3; ++frame) renderer->UpdateParticle(particle);
    EXPECT_EQ(particle.trailWork->pointCount, c.laidOut) << c.pointCount;
    particle.Release(&manager_);
    running.instance = nullptr;
  }
  EXPECT_EQ(Gpu().GetLiveTrailCount(), 0u);
}

TEST_F(VfxTrailRendererTest, TheLayoutPutsEveryPointAtTheParticleWithOnlyTheHeadWeighted) {
  auto* renderer = new TrailRenderer;
  renderer->pointCount = 5;
  renderer->widthAxis = 1;
  running_.worldMatrix = vmath::Matrix4::Translation(vmath::Vector3(1.0f, 2.0f, 3.0f)) *
                         vmath::Matrix4::Scale(vmath::Vector3(1.0f, 0.0f, 1.0f));
  const Particle& particle = Spawned(renderer);
  const TrailWork& trail = *particle.trailWork;
  for (uint32_t i = 0; i < 5; ++i) {
    EXPECT_EQ(trail.points[i].position.x, 1.0f) << i;
    EXPECT_EQ(trail.points[i].position.z, 3.0f) << i;
    // The y axis has no length: the ribbon spreads along the unit y axis.
    EXPECT_EQ(trail.points[i].axis.x, 0.0f) << i;
    EXPECT_EQ(trail.points[i].axis.y, 1.0f) << i;
    EXPECT_EQ(trail.points[i].weight, i == 0 ? 1.0f : 0.0f) << i;
  }
  // A scaled axis is normalised; an axis number outside 0 to 2 reads the x axis, never a row past
  // the matrix.
  for (const int32_t number : {0, 7, -1}) {
    renderer->widthAxis = number;
    const vmath::Vector3 axis = renderer->GetWidthAxis(particle);
    EXPECT_EQ(axis.x, 1.0f) << number;
    EXPECT_EQ(axis.y, 0.0f) << number;
  }
}

TEST_F(VfxTrailRendererTest, AtThirtyFramesTheTrailShiftsAPointAFrameAndAtSixtyTheTailLags) {
  auto* renderer = new TrailRenderer;
  renderer->pointCount = 4;
  Particle& particle = Spawned(renderer);
  particle.speed = 3.0f;
  particle.direction = vmath::Vector3(1.0f, 0.0f, 0.0f);
  // 0.1 along x per frame of 1/30 s: every k is 1, so point i > 0 holds where the head was i - 1
  // frames ago (point 1 follows the head it was just moved to).
  for (int frame = 1; frame <= 3; ++frame) ASSERT_TRUE(particle.Update(kStep));
  const TrailWork& trail = *particle.trailWork;
  EXPECT_NEAR(trail.points[0].position.x, 0.3f, 1e-5f);
  EXPECT_NEAR(trail.points[1].position.x, 0.3f, 1e-5f);
  EXPECT_NEAR(trail.points[2].position.x, 0.2f, 1e-5f);
  EXPECT_NEAR(trail.points[3].position.x, 0.1f, 1e-5f);
  EXPECT_EQ(trail.points[1].weight, 1.0f);
  EXPECT_EQ(trail.points[3].weight, 1.0f);  // the head's weight reached the tail

  // At 1/60 s the last point moves 0.75 of the way to its predecessor; the one before it
  // (f = 1.5 + 1/3) 11/12 of the way.
  const float tail = trail.points[3].position.x;
  const float beforeTail = trail.points[2].position.x;
  const float second = trail.points[1].position.x;
  ASSERT_TRUE(particle.Update(1.0f / 60.0f));
  EXPECT_NEAR(trail.points[3].position.x, tail + 0.75f * (beforeTail - tail), 1e-5f);
  EXPECT_NEAR(trail.points[2].position.x, beforeTail + (11.0f / 12.0f) * (second - beforeTail), 1e-5f);
}

TEST_F(VfxTrailRendererTest, ALoneHeadFollowsTheParticleWithNothingBehindIt) {
  auto* renderer = new TrailRenderer;
  renderer->pointCount = 1;
  Particle& particle = Spawned(renderer);
  particle.speed = 3.0f;
  particle.direction = vmath::Vector3(0.0f, 0.0f, 1.0f);
  ASSERT_TRUE(particle.Update(kStep));
  EXPECT_NEAR(particle.trailWork->points[0].position.z, 0.1f, 1e-5f);
  EXPECT_EQ(particle.trailWork->points[1].position.z, 0.0f);  // never written
}

TEST_F(VfxTrailRendererTest, AParticleFliesWithoutATrailWhenEitherPoolIsEmpty) {
  std::vector<vrx::vfx::GPUTrailWork*> taken;
  for (uint32_t i = 0; i < trailCapacity_; ++i) taken.push_back(Gpu().AllocateTrailWork(nullptr, nullptr));
  ASSERT_EQ(Gpu().GetLiveTrailCount(), trailCapacity_);
  capture_.Clear();
  Particle& first = Spawned(new TrailRenderer);
  EXPECT_EQ(first.trailWork, nullptr);
  EXPECT_NE(capture_.Debugger().find(kNoGpuTrail), std::string::npos) << capture_.Debugger();
  EXPECT_EQ(manager_.GetTrailWorksInUse(), 0u);
  EXPECT_TRUE(first.Update(kStep));

  // The GPU work of a particle that finds no trail work goes back.
  Gpu().ReleaseTrailWork(taken.back());
  std::vector<TrailWork*> cpu;
  for (uint32_t i = 0; i < trailCapacity_; ++i) cpu.push_back(manager_.AllocateTrailWork());
  capture_.Clear();
  auto* renderer = new TrailRenderer;
  emitter_.AppendModule(renderer);
  Particle second;
  second.emitter = &running_;
  renderer->InitParticle(second);
  EXPECT_EQ(second.trailWork, nullptr);
  EXPECT_NE(capture_.Debugger().find(kNoTrail), std::string::npos) << capture_.Debugger();
  EXPECT_EQ(capture_.Debugger().find(kNoGpuTrail), std::string::npos);
  EXPECT_EQ(Gpu().GetLiveTrailCount(), trailCapacity_ - 1);
  for (TrailWork* work : cpu) manager_.ReleaseTrailWork(work);
  taken.pop_back();
  for (vrx::vfx::GPUTrailWork* work : taken) Gpu().ReleaseTrailWork(work);
  EXPECT_EQ(Gpu().GetLiveTrailCount(), 0u);
}

TEST_F(VfxTrailRendererTest, TheParticleLinksBothWorksAndHandsThemBackOnRelease) {
  auto* renderer = new TrailRenderer;
  Particle& particle = Spawned(renderer);
  ASSERT_NE(particle.trailWork, nullptr);
  const vrx::vfx::GPUTrailWork* gpuWork = particle.trailWork->gpuWork;
  ASSERT_NE(gpuWork, nullptr);
  EXPECT_EQ(gpuWork->renderer, renderer);
  EXPECT_EQ(gpuWork->particle, &particle);
  EXPECT_LT(gpuWork->index, trailCapacity_);
  EXPECT_EQ(manager_.GetTrailWorksInUse(), 1u);
  EXPECT_EQ(Gpu().GetLiveTrailCount(), 1u);
  running_.particles.RemoveAll();
  manager_.ReleaseParticle(&particle);
  EXPECT_EQ(manager_.GetTrailWorksInUse(), 0u);
  EXPECT_EQ(Gpu().GetLiveTrailCount(), 0u);
}

TEST_F(VfxTrailRendererTest, AnEffectsTrailsAreDrawnThroughTheGpuParticleManager) {
  vrx::vfx::Instance* effect = Play(vfx_renderer_test_support::EffectWith(
      R"({"type": "TrailRenderer", "shader_name": "vfx_trail_basic", "texture": [{"filename": "fx/spark"}],
          "point_count": 8, "subdiv_count": 1, "width": 0.5})",
      2));
  ASSERT_NE(effect, nullptr);
  Step(3);
  ASSERT_EQ(effect->activeEmitters.GetCount(), 1u);
  const vrx::vfx::EmitterInstance* running = effect->activeEmitters[0];
  ASSERT_EQ(running->particles.GetCount(), 2u);
  EXPECT_EQ(running->particles[0]->trailWork->pointCount, 8u);
  EXPECT_EQ(Gpu().GetLiveTrailCount(), 2u);
  manager_.Update(renderer_);
  context_->ClearLog();
  manager_.RenderLayer(renderer_, 0);
  // One strip per trail.
  EXPECT_EQ(Logged(plat::d3d11::Command::Draw).size(), 2u);
  EXPECT_EQ(capture_.Debugger(), "");
  effect->Stop(0);
  manager_.DestroyReleasedEmitterInstances();
  EXPECT_EQ(Gpu().GetLiveTrailCount(), 0u);
  EXPECT_EQ(manager_.GetTrailWorksInUse(), 0u);
}

}  // namespace

}  // namespace vfx_module_trail_renderer_test
