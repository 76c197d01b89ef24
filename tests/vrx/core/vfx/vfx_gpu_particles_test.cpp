// The GPU particles over the stand-in device: the capacities, the buffers Initialize makes, the
// emitter records and the spawn acceptance of an upload, the dispatch sequence with the bitonic
// sort's indirect offsets, the ring of read-back slots, and the GPU particle renderer's works
// (none for a shader that is no GPU particle shader; a released slot kept for the frames in
// flight).
#include "core/vfx/vfx_gpu_particle_manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/graphics/camera.h"
#include "core/graphics/dx11/gpu_buffer_dx11.h"
#include "core/vfx/module/vfx_module_gpu_particle_renderer.h"
#include "core/vfx/module/vfx_module_spawn.h"
#include "core/vfx/vfx_emitter.h"
#include "core/vfx/vfx_emitter_instance.h"
#include "core/vfx/vfx_gpu_emitter_params.h"
#include "core/vfx/vfx_instance.h"
#include "core/vfx/vfx_manager.h"
#include "core/math/vrx_random.h"
#include "platform/d3d11/d3d11_environment.h"
#include "platform/d3d11/d3d11_resource.h"
#include "vrx/core/vfx/module/vfx_renderer_fixture.h"

namespace vfx_gpu_particles_test {

namespace {

namespace d3d = plat::d3d11;
using vrx::vfx::GPUParticleManager;

TEST(VfxGpuCapacityTest, ParticlesRoundUpToAPowerOfTwoAndEmittersStopAt2048) {
  const std::pair<uint32_t, uint32_t> particles[] = {
      {0x8000, 32768}, {0x8001, 65536}, {0x200000, 1u << 20}, {1, 1}, {0, 1}, {3, 4}};
  for (const auto& [requested, capacity] : particles) {
    EXPECT_EQ(GPUParticleManager::ComputeParticleCapacity(requested), capacity) << requested;
  }
  EXPECT_EQ(GPUParticleManager::ComputeEmitterCapacity(3000), 2048u);
  EXPECT_EQ(GPUParticleManager::ComputeEmitterCapacity(1500), 1500u);
}

uint8_t* Bytes(vrx::GPUBuffer* buffer) {
  auto* dx11 = static_cast<vrx::GPUBufferDX11*>(buffer);
  return dx11->GetCpuShadow() != nullptr ? const_cast<uint8_t*>(dx11->GetCpuShadow())
                                         : dx11->GetObjects().buffer->GetSubresourceData(0);
}

template <typename T>
T ValueAt(vrx::GPUBuffer* buffer, uint32_t offset) {
  T value{};
  std::memcpy(&value, Bytes(buffer) + offset, sizeof value);
  return value;
}

class VfxGpuParticlesTest : public vfx_renderer_test_support::RendererFixture {
 protected:
  void SetUp() override {
    RendererFixture::SetUp();
    WritePair("vfx_gpu_basic");
  }

  // The effect manager again with these capacities and a basic and a GPU particle shader.
  void Restart(uint32_t emitterInstances, uint32_t particles) {
    manager_.Finalize();
    static const vrx::vfx::ShaderEntry kShaders[] = {{"vfx_basic", vrx::vfx::kShaderBasic},
                                                     {"vfx_gpu_basic", vrx::vfx::kShaderGpu}};
    vrx::vfx::InitParam param;
    param.shaders = kShaders;
    param.shaderCount = 2;
    param.capacities[vrx::vfx::Manager::kCapacityEmitterInstances] = emitterInstances;
    param.capacities[vrx::vfx::Manager::kCapacityGpuParticles] = particles;
    param.capacities[vrx::vfx::Manager::kCapacityParticles] = 16;
    ASSERT_TRUE(manager_.Initialize(param));
  }

  GPUParticleManager& Gpu() { return manager_.GetGPUParticleManager(); }

  // The compute shader and the indirect offset (-1 for a direct dispatch) of every dispatch the
  // context logged since the last ClearLog.
  std::vector<std::pair<std::string, int64_t>> Dispatches() const {
    std::vector<std::pair<std::string, int64_t>> out;
    for (const d3d::LogEntry& entry : context_->GetLog()) {
      if (entry.command != d3d::Command::Dispatch && entry.command != d3d::Command::DispatchIndirect) continue;
      const d3d::Shader* shader = entry.snapshot != nullptr ? entry.snapshot->Stage(d3d::ShaderStage::Compute).shader : nullptr;
      std::string name = shader != nullptr ? shader->GetDebugName() : "";
      if (name.rfind("vfx_", 0) == 0) name = name.substr(4);
      out.emplace_back(name, entry.command == d3d::Command::DispatchIndirect ? int64_t{entry.args[0]} : -1);
    }
    return out;
  }

  // One render preparation and one dispatch.
  void Frame() {
    Gpu().PrepareFrame(renderer_, manager_);
    Gpu().Dispatch(renderer_, manager_);
  }
};

TEST_F(VfxGpuParticlesTest, InitializeMakesEveryBufferWithItsSizeAndStride) {
  Restart(1500, 0x8000);
  EXPECT_EQ(Gpu().GetEmitterCapacity(), 1500u);
  EXPECT_EQ(Gpu().GetParticleCapacity(), 32768u);
  const GPUParticleManager::Buffers& b = Gpu().GetBuffers();
  struct Case {
    const char* name;
    vrx::GPUBuffer* buffer;
    uint32_t size;
    uint32_t stride;
  };
  const Case cases[] = {
      {"emitters", b.emitters, 1632 * 1500, 1632},
      {"emitter_instances", b.emitterInstances, 224 * 1500, 224},
      {"particles", b.particles, 352 * 32768, 352},
      {"particle_headers", b.particleHeaders, 8 * 32769, 8},
      {"trails", b.trails, 144 * 256, 144},
      {"trail_points", b.trailPoints, 32 * 256 * 64, 32},
      {"trail_vertices", b.trailVertices, 64 * 256 * 128, 64},
      {"point_cloud_vertices", b.pointCloudVertices, 16 * 4096, 16},
      {"particle_counts", Gpu().GetReadbackCounts(7), 16, 0},
      {"particle_counts2", b.particleCounts2, 16, 0},
      {"zero", b.zero16, 16, 0},
      {"staging", b.staging, 16, 0},
      {"sort indirect_args", b.sortArguments, 3036, 0},
      {"draw indirect_args", b.drawArguments, 20 * 1500, 0},
      {"instance_offsets", b.instanceOffsets, 4 * 1500, 4},
      {"particle_ranges", b.particleRanges, 16 * 1500, 0},
      {"camera_params", b.cameraParams, 576 * 32, 576},
  };
  for (const Case& c : cases) {
    ASSERT_NE(c.buffer, nullptr) << c.name;
    EXPECT_EQ(c.buffer->GetDesc().size, c.size) << c.name;
    EXPECT_EQ(c.buffer->GetDesc().stride, c.stride) << c.name;
  }
  EXPECT_EQ(b.staging->GetDesc().cpuRead, 1);
  EXPECT_EQ(b.sortArguments->GetDesc().dispatchIndirectArgs, 1);
  EXPECT_EQ(b.drawArguments->GetDesc().drawIndirectArgs, 1);
  EXPECT_EQ(b.particleRanges->GetDesc().raw, 1);
  EXPECT_EQ(b.common->GetSize(), 64u);
  EXPECT_EQ(capture_.Debugger().find("could not be made"), std::string::npos) << capture_.Debugger();
}

TEST_F(VfxGpuParticlesTest, AnUploadWritesTheModuleBlocksAndAcceptsOnlySpawnsThatFit) {
  Restart(16, 0x8000);
  std::unique_ptr<vrx::vfx::Module> spawn(vrx::vfx::FindModuleType("Spawn")->factory());
  spawn->typeInfo = vrx::vfx::FindModuleType("Spawn");
  vrx::vfx::Emitter emitter;
  emitter.space = 1;
  emitter.flags = vrx::vfx::Emitter::kFlagScreenSpace;
  emitter.AppendModule(spawn.release());
  auto* timed = static_cast<vrx::vfx::module::Spawn*>(emitter.spawn);
  timed->minTime = 0.5f;
  timed->maxTime = 1.5f;
  vrx::vfx::GPUEmitterWork* emitterWork = Gpu().AcquireEmitterWork(&emitter);
  ASSERT_NE(emitterWork, nullptr);
  EXPECT_EQ(emitter.gpuWork, emitterWork);
  vrx::vfx::GPUEmitterInstanceWork* work = Gpu().AllocateEmitterInstanceWork();
  ASSERT_NE(work, nullptr);
  vrx::vfx::EmitterInstance running;
  running.emitter = &emitter;
  work->emitterInstance = &running;
  work->emitterWork = emitterWork;

  Gpu().SetLiveParticleCount(32000);
  work->spawnRequest = 1000;
  // Stale flags everywhere: every record but the taken one must read as free afterwards.
  for (uint32_t i = 0; i < 16; ++i) {
    const uint32_t stale = 0xFFFFu;
    std::memcpy(Bytes(Gpu().GetBuffers().emitterInstances) + 224 * i, &stale, sizeof stale);
  }
  Gpu().PrepareFrame(renderer_, manager_);
  const uint32_t record = 224 * work->index;
  EXPECT_EQ(ValueAt<uint32_t>(Gpu().GetBuffers().emitterInstances, record), 1u);  // live
  for (uint32_t i = 0; i < 16; ++i) {
    if (i == work->index) continue;
    EXPECT_EQ(ValueAt<uint32_t>(Gpu().GetBuffers().emitterInstances, 224 * i), vrx::vfx::kGpuInstanceFree) << i;
  }
  EXPECT_EQ(ValueAt<uint32_t>(Gpu().GetBuffers().emitterInstances, record + 12), 0u);
  EXPECT_EQ(Gpu().GetLiveParticleCount(), 32000u);
  EXPECT_EQ(work->spawnRequest, 0u);
  work->spawnRequest = 700;
  Gpu().PrepareFrame(renderer_, manager_);
  EXPECT_EQ(ValueAt<uint32_t>(Gpu().GetBuffers().emitterInstances, record + 12), 700u);
  EXPECT_EQ(Gpu().GetLiveParticleCount(), 32700u);
  EXPECT_EQ(work->remainingLife, 1.5f);

  // The emitter record: the screen-space bit, the Spawn block at bytes 16 to 24.
  const uint32_t at = vrx::vfx::GPUEmitterParams::kSize * emitterWork->index;
  vrx::GPUBuffer* emitters = Gpu().GetBuffers().emitters;
  EXPECT_EQ(ValueAt<uint32_t>(emitters, at), 0x20000000u | vrx::vfx::kGpuParamsSpawn);
  EXPECT_EQ(ValueAt<float>(emitters, at + 16), 0.5f);
  EXPECT_EQ(ValueAt<float>(emitters, at + 20), 1.5f);
  Gpu().ReleaseEmitterInstanceWork(work);
  Gpu().ReleaseEmitterWork(emitterWork);
  EXPECT_EQ(emitter.gpuWork, nullptr);
}

// A discarding map hands back storage whose bytes mean nothing: after an upload every record's
// flags tell its work's state (free 0, pending 2, live 1) and a live record is written whole,
// for free runs of every length, one of them past eight, and a free tail.
TEST_F(VfxGpuParticlesTest, EveryRecordOfAnUploadIsWrittenOverWhatTheDiscardedBufferHeld) {
  Restart(37, 64);
  std::vector<vrx::vfx::GPUEmitterInstanceWork*> works;
  for (int i = 0; i < 30; ++i) works.push_back(Gpu().AllocateEmitterInstanceWork());
  ASSERT_EQ(works.back()->index, 29u);
  for (uint32_t index : {0u, 3u, 4u, 5u, 6u, 7u, 8u, 9u, 10u, 11u, 12u, 20u}) {
    Gpu().ReleaseEmitterInstanceWork(works[index]);
  }
  Gpu().RecycleEmitterInstanceWorks(true);
  for (uint32_t index : {2u, 15u, 29u}) Gpu().ReleaseEmitterInstanceWork(works[index]);
  d3d::Environment::Get().SetPoisonDiscardedMaps(true);
  Gpu().PrepareFrame(renderer_, manager_);
  d3d::Environment::Get().SetPoisonDiscardedMaps(false);
  vrx::GPUBuffer* buffer = Gpu().GetBuffers().emitterInstances;
  for (uint32_t i = 0; i < 37; ++i) {
    const bool pending = i == 2 || i == 15 || i == 29;
    const bool free = i == 0 || (i >= 3 && i <= 12) || i == 20 || i >= 30;
    const bool live = !pending && !free;
    const uint32_t expected = pending ? vrx::vfx::kGpuInstancePending : live ? vrx::vfx::kGpuInstanceLive
                                                                             : vrx::vfx::kGpuInstanceFree;
    EXPECT_EQ(ValueAt<uint32_t>(buffer, 224 * i), expected) << i;
    if (!live) continue;
    std::vector<uint8_t> rest(Bytes(buffer) + 224 * i + 4, Bytes(buffer) + 224 * (i + 1));
    EXPECT_EQ(std::count(rest.begin(), rest.end(), uint8_t{0xCD}), 0) << i;
  }
}

// The camera records go up when a camera moves or a slot gains or loses one; a frame in which
// nothing of them changed leaves the buffer holding the last ones, unmapped.
TEST_F(VfxGpuParticlesTest, TheCameraRecordsAreMappedAgainOnlyWhenACameraOrTheSlotsChange) {
  Restart(16, 1024);
  vrx::GPUBuffer* buffer = Gpu().GetBuffers().cameraParams;
  const d3d::Buffer* storage = static_cast<vrx::GPUBufferDX11*>(buffer)->GetObjects().buffer;
  auto maps = [&] {
    uint32_t count = 0;
    for (const d3d::LogEntry* entry : Logged(d3d::Command::Map)) count += entry->objects[0] == storage ? 1 : 0;
    return count;
  };
  vrx::Camera first;
  first.eye = vmath::Vector3(1.0f, 2.0f, 3.0f);
  first.Update();
  vrx::Camera second = first;
  ASSERT_TRUE(manager_.SetCamera(2, &first));
  // What a frame uploads: the slot views as the render preparation leaves them, then the records.
  auto frame = [&] {
    context_->ClearLog();
    manager_.UpdateCameras();
    Gpu().PrepareFrame(renderer_, manager_);
    return maps();
  };
  auto viewX = [&](uint32_t slot) {
    // The view's translation x, transposed into the record's first row.
    return ValueAt<float>(buffer, slot * sizeof(vrx::vfx::GPUCameraParams) + 3 * sizeof(float));
  };
  struct Step {
    const char* what;
    void (*change)(vrx::vfx::Manager&, vrx::Camera&, vrx::Camera&);
    uint32_t maps;
  };
  const Step kSteps[] = {
      {"first frame", [](vrx::vfx::Manager&, vrx::Camera&, vrx::Camera&) {}, 1},
      {"nothing moved", [](vrx::vfx::Manager&, vrx::Camera&, vrx::Camera&) {}, 0},
      {"the camera moved",
       [](vrx::vfx::Manager&, vrx::Camera& a, vrx::Camera&) {
         a.eye = vmath::Vector3(4.0f, 2.0f, 3.0f);
         a.Update();
       },
       1},
      {"still again", [](vrx::vfx::Manager&, vrx::Camera&, vrx::Camera&) {}, 0},
      {"a slot gained a camera", [](vrx::vfx::Manager& m, vrx::Camera&, vrx::Camera& b) { m.SetCamera(5, &b); }, 1},
      {"a slot lost it", [](vrx::vfx::Manager& m, vrx::Camera&, vrx::Camera&) { m.SetCamera(5, nullptr); }, 1},
  };
  for (const Step& step : kSteps) {
    step.change(manager_, first, second);
    EXPECT_EQ(frame(), step.maps) << step.what;
    EXPECT_EQ(viewX(2), first.view.col[3].x) << step.what;
  }
  // A buffer made again starts without records: the next frame fills it.
  Restart(16, 1024);
  buffer = Gpu().GetBuffers().cameraParams;
  storage = static_cast<vrx::GPUBufferDX11*>(buffer)->GetObjects().buffer;
  ASSERT_TRUE(manager_.SetCamera(2, &first));
  EXPECT_EQ(frame(), 1u);
  EXPECT_EQ(viewX(2), first.view.col[3].x);
}

TEST_F(VfxGpuParticlesTest, TheSortRunsOneStagePerMergeAtGrowingArgumentOffsets) {
  using Sequence = std::vector<std::pair<std::string, int64_t>>;
  const Sequence head = {{"update_emitter_instance_cs", -1}, {"update_particle_cs", -1}, {"sort_particle_setup_cs", -1}};
  const Sequence tail = {{"count_particle_cs", -1}, {"build_draw_args_cs", -1}};
  struct Case {
    uint32_t particles;
    Sequence sort;
  };
  const Case cases[] = {
      {2048, {{"sort_particle_pre_cs", 0}}},
      {8192,
       {{"sort_particle_pre_cs", 0}, {"sort_particle_outer_cs", 12}, {"sort_particle_inner_cs", 24},
        {"sort_particle_outer_cs", 36}, {"sort_particle_outer_cs", 48}, {"sort_particle_inner_cs", 60}}},
  };
  for (const Case& c : cases) {
    Restart(16, c.particles);
    Gpu().SetLiveParticleCount(1);
    Gpu().PrepareFrame(renderer_, manager_);
    context_->ClearLog();
    Gpu().Dispatch(renderer_, manager_);
    Sequence expected = head;
    expected.insert(expected.end(), c.sort.begin(), c.sort.end());
    expected.insert(expected.end(), tail.begin(), tail.end());
    EXPECT_EQ(Dispatches(), expected) << c.particles;
  }
  // The outer merges read (k, j) from the sort's cb_local at b1.
  std::vector<std::pair<uint32_t, uint32_t>> merges;
  for (const d3d::LogEntry& entry : context_->GetLog()) {
    if (entry.command != d3d::Command::DispatchIndirect || entry.snapshot == nullptr) continue;
    const std::vector<uint8_t>& local = entry.snapshot->Constants(d3d::ShaderStage::Compute, 1);
    const d3d::Shader* shader = entry.snapshot->Stage(d3d::ShaderStage::Compute).shader;
    if (shader == nullptr || shader->GetDebugName() != "vfx_sort_particle_outer_cs" || local.size() < 8) continue;
    uint32_t kj[2];
    std::memcpy(kj, local.data(), sizeof kj);
    merges.emplace_back(kj[0], kj[1]);
  }
  EXPECT_EQ(merges, (std::vector<std::pair<uint32_t, uint32_t>>{{4096, 2048}, {8192, 4096}, {8192, 2048}}));
}

// The dispatch seed comes from the render side's own generator: however many frames dispatch
// (the read-back decides it), the draws the update takes for spawns and lifetimes stay the same.
TEST_F(VfxGpuParticlesTest, PreparingFramesLeavesTheEffectsGeneratorAlone) {
  Restart(16, 0x8000);
  Gpu().SetLiveParticleCount(1);
  vrx::MersenneTwister before = manager_.GetRandom();
  for (int frame = 0; frame < 3; ++frame) Frame();
  EXPECT_EQ(manager_.GetRandom().Next(), before.Next());
}

TEST_F(VfxGpuParticlesTest, EightOutstandingReadbacksHoldTheDispatchUntilALabelIsDone) {
  Restart(16, 0x8000);
  Gpu().SetLiveParticleCount(1);
  for (int frame = 0; frame < 8; ++frame) Frame();
  context_->ClearLog();
  Frame();
  EXPECT_TRUE(Dispatches().empty());
  // Every slot's dispatch completes; the last slot's count (5) goes to the staging buffer and is
  // read one preparation later.
  for (uint32_t slot = 0; slot < GPUParticleManager::kReadbackSlotCount; ++slot) {
    const uint32_t counts[4] = {5, 0, 0, 0};
    std::memcpy(Bytes(Gpu().GetReadbackCounts(slot)), counts, sizeof counts);
  }
  d3d::Environment::Get().AdvanceGpu();
  Gpu().PrepareFrame(renderer_, manager_);
  EXPECT_EQ(Gpu().GetLiveParticleCount(), 1u);
  context_->ClearLog();
  Gpu().Dispatch(renderer_, manager_);
  EXPECT_FALSE(Dispatches().empty());
  Gpu().PrepareFrame(renderer_, manager_);
  EXPECT_EQ(Gpu().GetLiveParticleCount(), 5u);
}

TEST_F(VfxGpuParticlesTest, OnlyAGpuShaderTakesWorksAndAReleasedSlotWaitsFourDispatchedFrames) {
  Restart(2, 0x8000);
  const std::string common = R"({"type": "GPUParticleRenderer", "texture": [{"filename": "fx/spark"}], "shader_name": )";
  const std::unique_ptr<vrx::vfx::module::GPUParticleRenderer> cpu =
      Made<vrx::vfx::module::GPUParticleRenderer>(common + R"("vfx_basic"})");
  ASSERT_NE(cpu, nullptr);
  EXPECT_EQ(cpu->kind, vrx::vfx::module::Renderer::kKindGpu);
  vrx::vfx::EmitterInstance onCpu;
  onCpu.instance = &instance_;
  EXPECT_TRUE(cpu->SetupEmitterInstance(onCpu));
  EXPECT_EQ(onCpu.gpuWork, nullptr);
  EXPECT_EQ(Gpu().GetEmitterInstanceWorksInUse(), 0u);

  vrx::vfx::Emitter emitter;
  auto* gpu = Made<vrx::vfx::module::GPUParticleRenderer>(common + R"("vfx_gpu_basic"})").release();
  emitter.AppendModule(gpu);
  vrx::vfx::EmitterInstance first;
  first.instance = &instance_;
  first.emitter = &emitter;
  ASSERT_TRUE(gpu->SetupEmitterInstance(first));
  ASSERT_NE(first.gpuWork, nullptr);
  EXPECT_EQ(first.gpuWork->emitterInstance, &first);
  EXPECT_EQ(emitter.gpuWork->references, 1);

  // The emitter pool empty: the emitter-instance work goes back at once.
  vrx::vfx::Emitter other;
  vrx::vfx::GPUEmitterWork* occupied = Gpu().AcquireEmitterWork(&other);
  ASSERT_NE(occupied, nullptr);
  vrx::vfx::Emitter third;
  auto* refused = Made<vrx::vfx::module::GPUParticleRenderer>(common + R"("vfx_gpu_basic"})").release();
  third.AppendModule(refused);
  vrx::vfx::EmitterInstance noEmitterWork;
  noEmitterWork.instance = &instance_;
  capture_.Clear();
  EXPECT_FALSE(refused->SetupEmitterInstance(noEmitterWork));
  EXPECT_NE(capture_.Debugger().find("GPUエミッターワークが確保できません"), std::string::npos) << capture_.Debugger();
  Gpu().RecycleEmitterInstanceWorks(true);
  EXPECT_EQ(Gpu().GetEmitterInstanceWorksInUse(), 1u);
  vrx::vfx::EmitterInstance second;
  second.instance = &instance_;
  second.emitter = &emitter;
  ASSERT_TRUE(gpu->SetupEmitterInstance(second));
  EXPECT_EQ(emitter.gpuWork->references, 2);
  vrx::vfx::EmitterInstance none;
  none.instance = &instance_;
  capture_.Clear();
  EXPECT_FALSE(gpu->SetupEmitterInstance(none));
  EXPECT_NE(capture_.Debugger().find("GPUエミッターインスタンスワークが確保できません"), std::string::npos);

  // Released, a work keeps its slot until four recycles that follow dispatches.
  const vrx::vfx::GPUEmitterInstanceWork* released = first.gpuWork;
  first.Destroy(&manager_);
  EXPECT_EQ(emitter.gpuWork->references, 1);
  EXPECT_EQ(Gpu().GetEmitterInstanceWorksInUse(), 2u);
  Gpu().SetLiveParticleCount(1);
  Gpu().RecycleEmitterInstanceWorks(false);  // no dispatch yet: not counted
  for (int frame = 1; frame <= 4; ++frame) {
    Frame();
    Gpu().RecycleEmitterInstanceWorks(false);
    Gpu().ClearDispatched();
    EXPECT_EQ(Gpu().GetEmitterInstanceWorksInUse(), frame < 4 ? 2u : 1u) << frame;
  }
  EXPECT_FALSE(released->pendingRelease);
  second.Destroy(&manager_);
  EXPECT_EQ(emitter.gpuWork, nullptr);
  Gpu().ReleaseEmitterWork(occupied);
  EXPECT_EQ(other.gpuWork, nullptr);
  EXPECT_EQ(Gpu().GetLiveEmitterWorkCount(), 0u);
  third.DestroyModules();
  emitter.DestroyModules();
}

TEST_F(VfxGpuParticlesTest, EveryReleasedWorkComesBackOnItsOwnFourthCountedRecycle) {
  Restart(12, 64);
  std::vector<vrx::vfx::GPUEmitterInstanceWork*> works;
  for (int i = 0; i < 12; ++i) works.push_back(Gpu().AllocateEmitterInstanceWork());
  ASSERT_EQ(works.back()->index, 11u);
  Gpu().SetLiveParticleCount(0);  // no particle lives: every recycle counts a frame
  // Released on the frame given, between and after works that stay: the last one, one among the
  // first, two together, and one released twice (the second release changes nothing).
  struct Release {
    uint32_t index;
    int frame;
  };
  const Release releases[] = {{11, 0}, {2, 1}, {5, 2}, {6, 2}, {11, 1}, {0, 5}};
  std::vector<int> freedOn(12, -1);
  for (int frame = 0; frame < 12; ++frame) {
    for (const Release& release : releases) {
      if (release.frame == frame) Gpu().ReleaseEmitterInstanceWork(works[release.index]);
    }
    Gpu().RecycleEmitterInstanceWorks(false);
    // A work that waited and no longer does went back.
    for (uint32_t i = 0; i < 12; ++i) {
      if (freedOn[i] < 0 && !works[i]->pendingRelease && works[i]->framesWaited > 0) freedOn[i] = frame;
    }
  }
  // Released on frame f, a work is counted on frames f to f + 3 and goes back on f + 3.
  const std::vector<int> expected = {8, -1, 4, -1, -1, 5, 5, -1, -1, -1, -1, 3};
  EXPECT_EQ(freedOn, expected);
  EXPECT_EQ(Gpu().GetEmitterInstanceWorksInUse(), 7u);

  // A forced recycle frees what waits at once; the freed works are taken again first in, first out.
  Gpu().ReleaseEmitterInstanceWork(works[9]);
  Gpu().ReleaseEmitterInstanceWork(works[1]);
  Gpu().RecycleEmitterInstanceWorks(true);
  EXPECT_FALSE(works[9]->pendingRelease);
  EXPECT_FALSE(works[1]->pendingRelease);
  EXPECT_EQ(Gpu().GetEmitterInstanceWorksInUse(), 5u);
  // Taken again and released, a work waits its full four frames anew.
  std::vector<vrx::vfx::GPUEmitterInstanceWork*> again;
  for (int i = 0; i < 7; ++i) again.push_back(Gpu().AllocateEmitterInstanceWork());
  EXPECT_EQ(Gpu().AllocateEmitterInstanceWork(), nullptr);
  Gpu().ReleaseEmitterInstanceWork(again.back());
  for (int frame = 1; frame <= 4; ++frame) {
    Gpu().RecycleEmitterInstanceWorks(false);
    EXPECT_EQ(Gpu().GetEmitterInstanceWorksInUse(), frame < 4 ? 12u : 11u) << frame;
  }
}

// An emitter's data freed while instances still hold its GPU work (an effect unloaded before its
// released instances are destroyed): the work forgets the emitter, so the instances' later
// release writes nothing into the freed data.
TEST_F(VfxGpuParticlesTest, AnEmitterFreedBeforeItsInstancesLeavesItsWorkWithoutIt) {
  Restart(2, 0x8000);
  vrx::vfx::Manager* previous = vrx::vfx::Manager::GetInstance();
  vrx::vfx::Manager::SetInstance(&manager_);
  auto emitter = std::make_unique<vrx::vfx::Emitter>();
  vrx::vfx::GPUEmitterWork* work = Gpu().AcquireEmitterWork(emitter.get());
  ASSERT_NE(work, nullptr);
  EXPECT_EQ(Gpu().AcquireEmitterWork(emitter.get()), work);
  emitter.reset();
  EXPECT_EQ(work->emitter, nullptr);
  Gpu().ReleaseEmitterWork(work);
  Gpu().ReleaseEmitterWork(work);
  // The work went back to the pool: a new emitter takes a fresh one.
  vrx::vfx::Emitter next;
  vrx::vfx::GPUEmitterWork* again = Gpu().AcquireEmitterWork(&next);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->emitter, &next);
  EXPECT_EQ(again->references, 1);
  Gpu().ReleaseEmitterWork(again);
  vrx::vfx::Manager::SetInstance(previous);
}

}  // namespace

}  // namespace vfx_gpu_particles_test
