// The GPU trails over the stand-in device: the upload of the trail records and points (tail
// first), which trails get a draw and of how many vertices, the mesh dispatch and its group
// count, the strip draws of an emitter instance with their bindings, a material with a missing
// texture, and an empty draw-argument pool.
#include "core/vfx/vfx_gpu_particle_manager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/graphics/dx11/gpu_buffer_dx11.h"
#include "core/graphics/mesh/material.h"
#include "core/vfx/module/vfx_module_trail_renderer.h"
#include "core/vfx/vfx_emitter.h"
#include "core/vfx/vfx_emitter_instance.h"
#include "core/vfx/vfx_instance.h"
#include "core/vfx/vfx_manager.h"
#include "core/vfx/vfx_particle.h"
#include "core/vfx/vfx_trail_work.h"
#include "platform/d3d11/d3d11_context.h"
#include "platform/d3d11/d3d11_resource.h"
#include "vrx/core/vfx/module/vfx_renderer_fixture.h"

namespace vfx_gpu_trails_test {

namespace {

namespace d3d = plat::d3d11;
using vrx::vfx::GPUParticleManager;
using vrx::vfx::GPUTrailParams;
using vrx::vfx::GPUTrailPoint;
using vrx::vfx::Particle;
using vrx::vfx::TrailDrawArgs;
using vrx::vfx::module::TrailRenderer;

// Logged when an upload finds no free draw argument for a trail. The last test counts its
// occurrences, so one match stands for one skipped trail.
constexpr const char kNoDrawArgs[] = "トレイル描画引数ワークが確保できません";

uint8_t* Bytes(vrx::GPUBuffer* buffer) {
  auto* dx11 = static_cast<vrx::GPUBufferDX11*>(buffer);
  return dx11->GetCpuShadow() != nullptr ? const_cast<uint8_t*>(dx11->GetCpuShadow())
                                         : dx11->GetObjects().buffer->GetSubresourceData(0);
}

// Bindings are compared by the identity of this view, so it has to be fetched from the buffer the
// manager holds now, not from one held before a Restart.
const d3d::ShaderResourceView* ViewOf(vrx::GPUBuffer* buffer) {
  return static_cast<vrx::GPUBufferDX11*>(buffer)->GetObjects().shaderView;
}

// The tests set up trailing particles, call UpdateTrails and read back three things: the bytes of
// the trail and point buffers, the draw arguments left on the emitter instance, and the commands
// in the context's log.
class VfxGpuTrailsTest : public vfx_renderer_test_support::RendererFixture {
 protected:
  GPUParticleManager& Gpu() { return manager_.GetGPUParticleManager(); }

  // The index is the slot of the GPU trail work, not the particle's position in its emitter. The
  // record is copied out, so it keeps its values when a later upload rewrites the buffer.
  GPUTrailParams Record(uint32_t index) {
    GPUTrailParams record;
    std::memcpy(&record, Bytes(Gpu().GetBuffers().trails) + sizeof(GPUTrailParams) * index, sizeof record);
    return record;
  }
  GPUTrailPoint Point(uint32_t index, uint32_t m) {
    GPUTrailPoint point;
    // Every trail owns a fixed run of points, however few it uses. With 64 points of 32 bytes,
    // point 3 of trail 2 lies at (2 * 64 + 3) * 32 = 4192. The index is widened first so the
    // product is not formed in 32 bits.
    const size_t at = (static_cast<size_t>(index) * GPUParticleManager::kTrailPointsPerTrail + m) * sizeof point;
    std::memcpy(&point, Bytes(Gpu().GetBuffers().trailPoints) + at, sizeof point);
    return point;
  }

  // A trailing particle of the fixture's emitter instance, its renderer the emitter's (added to
  // the emitter on first use).
  Particle& Trail(TrailRenderer* renderer) {
    // The first particle goes through the fixture, which also appends the renderer to the emitter.
    // Later ones are set up by hand below, because a second append would put the same module into
    // the emitter twice.
    if (emitter_.moduleCount == 0) return Spawned(renderer);
    Particle* particle = manager_.AllocateParticle();
    EXPECT_NE(particle, nullptr);
    // The emitter instance is set before InitParticle, and the transform is built between
    // InitParticle and PostInitParticle. Keep this order when adding steps.
    particle->emitter = &running_;
    particle->life = 100.0f;
    running_.particles.PushBack(particle);
    renderer->InitParticle(*particle);
    particle->BuildTransform(true);
    renderer->PostInitParticle(*particle);
    return *particle;
  }

  // The trail-mesh dispatches the context logged since the last ClearLog: their group counts.
  std::vector<uint32_t> TrailDispatches() const {
    std::vector<uint32_t> groups;
    for (const d3d::LogEntry* entry : Logged(d3d::Command::Dispatch)) {
      // An entry without a snapshot has no known shader and is passed over, as are the dispatches
      // of other compute shaders. A dispatch counts through its shader's debug name.
      const d3d::Shader* shader = entry->snapshot != nullptr ? entry->snapshot->Stage(d3d::ShaderStage::Compute).shader : nullptr;
      if (shader != nullptr && shader->GetDebugName() == "vfx_generate_trail_mesh_cs") groups.push_back(entry->args[0]);
    }
    return groups;
  }

  // The effect manager again with `trails` trail works.
  void Restart(uint32_t trails) {
    // Whatever may still hold works goes before the pools do: the played effects first, then the
    // fixture's own emitter instance, then those waiting to be destroyed, and Finalize last.
    for (vrx::vfx::Instance* instance : played_) manager_.DestroyInstance(instance);
    // The pointers are dead after the loop above; left in the list, they would be destroyed a
    // second time by the next Restart.
    played_.clear();
    running_.Destroy(&manager_);
    manager_.DestroyReleasedEmitterInstances();
    manager_.Finalize();
    static const vrx::vfx::ShaderEntry kShaders[] = {{"vfx_basic", vrx::vfx::kShaderBasic},
                                                     {"vfx_trail_basic", vrx::vfx::kShaderTrail}};
    vrx::vfx::InitParam param;
    param.shaders = kShaders;
    param.shaderCount = 2;
    param.capacities[vrx::vfx::Manager::kCapacityParticles] = 64;
    param.capacities[vrx::vfx::Manager::kCapacityTrailWorks] = trails;
    ASSERT_TRUE(manager_.Initialize(param));
  }
};

// The upload takes the smaller of the renderer's and the trail's point counts, and none when the
// renderer's count is negative or above 64. A draw needs at least 4 points and a positive
// subdivision, and has (2 * points - 2) * subdiv vertices, stopped at the trail's 128. So 10
// points at 1 give 18, while 64 points at 2 would give 252 and get 128.
TEST_F(VfxGpuTrailsTest, OnlyTrailsOfMoreThanThreePointsDrawAndNoDrawLeavesItsRegion) {
  struct Case {
    // Signed, as is subdiv, so that the table can hold the negative settings a renderer may carry.
    int32_t rendererPoints;
    uint32_t cpuPoints;
    int32_t subdiv;
    uint32_t uploaded;
    uint32_t vertices;  // 0: no draw
  };
  const Case cases[] = {
      {3, 3, 1, 3, 0},     {4, 4, 1, 4, 6},     {4, 4, 3, 4, 18},  {16, 10, 1, 10, 18},
      {6, 10, 1, 6, 10},   {64, 64, 2, 64, 128}, {65, 64, 1, 0, 0},  {8, 8, 0, 8, 0},
      {8, 8, -1, 8, 0},    {-1, 8, 1, 0, 0},
  };
  for (const Case& c : cases) {
    auto* renderer = new TrailRenderer;
    renderer->pointCount = c.rendererPoints;
    renderer->subdivCount = c.subdiv;
    vrx::vfx::Emitter emitter;
    emitter.AppendModule(renderer);
    vrx::vfx::EmitterInstance running;
    running.emitter = &emitter;
    running.instance = &instance_;
    Particle particle;
    particle.emitter = &running;
    renderer->InitParticle(particle);
    ASSERT_NE(particle.trailWork, nullptr) << c.rendererPoints;
    // Overwrites the count InitParticle left, so a case can pair any trail length with any
    // renderer setting, such as 10 points under a renderer that asks for 16.
    particle.trailWork->pointCount = c.cpuPoints;
    const uint32_t index = particle.trailWork->gpuWork->index;

    Gpu().UpdateTrails(renderer_);
    const GPUTrailParams record = Record(index);
    EXPECT_EQ(record.pointCount, c.uploaded) << c.rendererPoints << " " << c.subdiv;
    EXPECT_EQ(particle.trailWork->gpuWork->pointsInUse, c.uploaded) << c.rendererPoints;
    // A negative subdivision reaches the record as 0 and not as a huge unsigned number. The points
    // are uploaded all the same; it is the draw that is left out.
    EXPECT_EQ(record.subdivCount, c.subdiv > 0 ? static_cast<uint32_t>(c.subdiv) : 0u);
    if (c.vertices == 0) {
      EXPECT_TRUE(running.trailDrawArgs.IsEmpty()) << c.rendererPoints << " " << c.subdiv;
    } else {
      ASSERT_EQ(running.trailDrawArgs.GetCount(), 1u) << c.rendererPoints;
      EXPECT_EQ(running.trailDrawArgs[0]->trailIndex, index);
      EXPECT_EQ(running.trailDrawArgs[0]->vertexCount, c.vertices) << c.rendererPoints << " " << c.subdiv;
    }
    // UpdateTrails hangs the arguments on the emitter instance and they stay taken until released
    // here. Without this the local instance would go out of scope with them and the pool would
    // shrink from case to case.
    running.ReleaseTrailDrawArgs();
    EXPECT_EQ(Gpu().GetTrailDrawArgsInUse(), 0u);
    particle.Release(&manager_);
    // The fixture's instance is shared by all cases, so the local emitter instance lets go of it
    // before it is destroyed.
    running.instance = nullptr;
  }
  // A trail without a draw is an ordinary result, not an error: the cases with 3 points, 65 points
  // or a negative count must log nothing either.
  EXPECT_EQ(capture_.Debugger(), "");
}

TEST_F(VfxGpuTrailsTest, TheRecordCarriesTheParticleAndThePointsGoTailFirst) {
  auto* renderer = new TrailRenderer;
  renderer->pointCount = 5;
  renderer->subdivCount = 2;
  renderer->width = 0.5f;
  renderer->widthBias = 0.25f;
  renderer->trailFlag = TrailRenderer::kTrailWidthByScale;
  emitter_.flags |= vrx::vfx::Emitter::kFlagScreenSpace;
  // Gives the x axis a length of 3. With the width-by-scale flag set above, the width of 0.5 is
  // uploaded as 1.5, while the width bias stays at 0.25.
  running_.worldMatrix = vmath::Matrix4::Scale(vmath::Vector3(3.0f, 1.0f, 1.0f));
  instance_.playFlags |= vrx::vfx::kPlayHsvActive;
  instance_.hsv.current = vmath::Vector3(0.1f, 0.2f, 0.3f);
  Particle& particle = Trail(renderer);
  vrx::vfx::TrailWork& trail = *particle.trailWork;
  // Position and weight both differ from point to point, so a reversed or shifted copy shows up: x
  // runs 0 to 4 and the weight falls from 1.0 to 0.2.
  for (uint32_t i = 0; i < 5; ++i) {
    trail.points[i].position = vmath::Vector3(static_cast<float>(i), 0.0f, 0.0f);
    trail.points[i].axis = vmath::Vector3(0.0f, 1.0f, 0.0f);
    trail.points[i].weight = 1.0f - 0.2f * static_cast<float>(i);
  }
  particle.color = vmath::Vector4(0.5f, 0.25f, 1.0f, 0.75f);
  particle.textureBits = 0x1001;
  particle.dissolve = 0.4f;
  const uint32_t index = trail.gpuWork->index;
  // Stale bytes in every slot: each free slot's record comes back with no points, before and
  // after the live one.
  std::memset(Bytes(Gpu().GetBuffers().trails), 0xAB, sizeof(GPUTrailParams) * trailCapacity_);

  Gpu().UpdateTrails(renderer_);
  const GPUTrailParams record = Record(index);
  EXPECT_EQ(record.pointCount, 5u);
  EXPECT_EQ(record.maxPointCount, 5u);
  EXPECT_EQ(record.flags, vrx::vfx::kGpuTrailBillboard);  // the renderer's default flags
  // The particle's own texture bits are kept and the HSV bit is added to them; it comes from the
  // play flag set on the instance, not from the particle.
  EXPECT_EQ(record.uvMask, 0x1001u | Particle::kTextureBitHsv);
  EXPECT_EQ(record.param2[0], 0.4f);
  EXPECT_EQ(record.color[3], 0.75f);
  EXPECT_FLOAT_EQ(record.width, 1.5f);  // scaled by the x axis's length
  EXPECT_EQ(record.widthBias, 0.25f);
  EXPECT_EQ(record.cameraType, 0x100u);
  EXPECT_FLOAT_EQ(record.hsv[2], 0.3f);
  for (uint32_t other = 0; other < trailCapacity_; ++other) {
    if (other != index) {
      EXPECT_EQ(Record(other).pointCount, 0u) << other;
    }
  }
  for (uint32_t m = 0; m < 5; ++m) {
    // Uploaded point m is the trail's point 4 - m. The first one uploaded has x = 4 and weight
    // 0.2, the last x = 0 and weight 1.0. The weight travels in the fourth component of the
    // normal.
    const GPUTrailPoint point = Point(index, m);
    EXPECT_EQ(point.position[0], static_cast<float>(4 - m)) << m;
    EXPECT_EQ(point.position[3], 0.0f) << m;
    EXPECT_EQ(point.normal[1], 1.0f) << m;
    EXPECT_FLOAT_EQ(point.normal[3], trail.points[4 - m].weight) << m;
  }
  ASSERT_EQ(running_.trailDrawArgs.GetCount(), 1u);
  // (2 * 5 - 2) * 2 = 16.
  EXPECT_EQ(running_.trailDrawArgs[0]->vertexCount, 16u);
}

TEST_F(VfxGpuTrailsTest, TheMeshShaderRunsOnlyWithLiveTrailsInGroupsOf256) {
  // With no live trail the upload returns without mapping a buffer or dispatching, so an idle
  // frame costs the context nothing.
  context_->ClearLog();
  Gpu().UpdateTrails(renderer_);
  EXPECT_TRUE(Logged(d3d::Command::Map).empty());
  EXPECT_TRUE(TrailDispatches().empty());

  // The group count follows the pool's capacity, not the live trails: one live trail takes 1 group
  // at a capacity of 256 and 2 at 257, the capacity over 256 rounded up. A live slot can lie
  // anywhere in the pool, so the shader has to cover all of it.
  for (const uint32_t capacity : {256u, 257u}) {
    Restart(capacity);
    // A work with neither particle nor emitter still counts as live, which is enough to make the
    // dispatch run.
    vrx::vfx::GPUTrailWork* work = Gpu().AllocateTrailWork(nullptr, nullptr);
    ASSERT_NE(work, nullptr);
    context_->ClearLog();
    Gpu().UpdateTrails(renderer_);
    EXPECT_EQ(TrailDispatches(), std::vector<uint32_t>{capacity == 256 ? 1u : 2u}) << capacity;
    const std::vector<const d3d::LogEntry*> dispatches = Logged(d3d::Command::Dispatch);
    ASSERT_EQ(dispatches.size(), 1u);
    const d3d::StateSnapshot& state = *dispatches[0]->snapshot;
    const GPUParticleManager::Buffers& b = Gpu().GetBuffers();
    const d3d::StageBindings& compute = state.Stage(d3d::ShaderStage::Compute);
    EXPECT_EQ(compute.resources[0], ViewOf(b.trails));
    EXPECT_EQ(compute.resources[1], ViewOf(b.trailPoints));
    EXPECT_EQ(compute.resources[2], ViewOf(b.cameraParams));
    EXPECT_NE(state.state.computeUavs[3], nullptr);
    uint32_t maxTrails = 0;
    // The shader learns the number of slots from the first four bytes of its constants at slot 0.
    // It is the full capacity again, not the number of live trails.
    const std::vector<uint8_t>& local = state.Constants(d3d::ShaderStage::Compute, 0);
    ASSERT_GE(local.size(), sizeof maxTrails);
    std::memcpy(&maxTrails, local.data(), sizeof maxTrails);
    EXPECT_EQ(maxTrails, capacity);
    // Handed back while its pool still exists; the next pass of the loop finalizes the manager.
    Gpu().ReleaseTrailWork(work);
  }
}

TEST_F(VfxGpuTrailsTest, AnEffectsTrailsDrawAsStripsFromTheRibbonVerticesEveryFrame) {
  vrx::vfx::Instance* effect = Play(vfx_renderer_test_support::EffectWith(
      R"({"type": "TrailRenderer", "shader_name": "vfx_trail_basic", "texture": [{"filename": "fx/spark"}],
          "point_count": 8, "subdiv_count": 1, "width": 0.5})",
      2));
  ASSERT_NE(effect, nullptr);
  Step(3);
  ASSERT_EQ(effect->activeEmitters.GetCount(), 1u);
  const vrx::vfx::EmitterInstance* running = effect->activeEmitters[0];
  ASSERT_EQ(running->particles.GetCount(), 2u);
  const GPUParticleManager::Buffers& b = Gpu().GetBuffers();
  for (int frame = 0; frame < 3; ++frame) {
    manager_.Update(renderer_);
    // Last frame's arguments came back: two trails, two arguments, however many frames.
    EXPECT_EQ(Gpu().GetTrailDrawArgsInUse(), 2u) << frame;
    // Cleared after Update, so that the draws counted below are those of RenderLayer alone.
    context_->ClearLog();
    manager_.RenderLayer(renderer_, 0);
    const std::vector<const d3d::LogEntry*> draws = Logged(d3d::Command::Draw);
    ASSERT_EQ(draws.size(), 2u) << frame;
    // Draws come in the order of the emitter instance's arguments, which lets draw i be checked
    // against argument i.
    for (size_t i = 0; i < draws.size(); ++i) {
      EXPECT_EQ(draws[i]->args[0], 14u);  // (2 x 8 - 2) x 1
      const d3d::StateSnapshot& state = *draws[i]->snapshot;
      EXPECT_EQ(state.state.topology, d3d::PRIMITIVE_TOPOLOGY_TRIANGLESTRIP);
      // No layout and no vertex buffer: the vertex shader fetches the ribbon vertices itself from
      // the buffer bound at slot 11, which the mesh dispatch filled.
      EXPECT_EQ(state.state.inputLayout, nullptr);
      EXPECT_EQ(state.state.vertexBuffers[0], nullptr);
      EXPECT_EQ(state.Stage(d3d::ShaderStage::Vertex).resources[11], ViewOf(b.trailVertices));
      EXPECT_EQ(state.Stage(d3d::ShaderStage::Pixel).resources[12], ViewOf(b.trails));
      uint32_t constant[2] = {};
      const std::vector<uint8_t>& bytes = state.Constants(d3d::ShaderStage::Vertex, 3);
      ASSERT_GE(bytes.size(), sizeof constant);
      std::memcpy(constant, bytes.data(), sizeof constant);
      // The two constants are the trail's slot and its vertex count, in this order. They differ
      // per draw, while the buffers bound are the same for all trails.
      EXPECT_EQ(constant[0], running->trailDrawArgs[i]->trailIndex);
      EXPECT_EQ(constant[1], 14u);
    }
  }
  EXPECT_EQ(capture_.Debugger(), "");
  // Stopping alone does not give the works back; the counts are read after the released emitter
  // instances are destroyed. The pointer to the running one is not used past this point.
  effect->Stop(0);
  manager_.DestroyReleasedEmitterInstances();
  EXPECT_EQ(Gpu().GetTrailDrawArgsInUse(), 0u);
  EXPECT_EQ(Gpu().GetLiveTrailCount(), 0u);
}

TEST_F(VfxGpuTrailsTest, AMissingTextureSkipsTheTrailsOfThatFrameWithOneMessage) {
  std::unique_ptr<TrailRenderer> loaded = Made<TrailRenderer>(
      R"({"type": "TrailRenderer", "shader_name": "vfx_trail_basic", "texture": [{"filename": "fx/spark"}],
          "point_count": 6, "subdiv_count": 1})");
  ASSERT_NE(loaded, nullptr);
  ASSERT_NE(loaded->materialInstance, nullptr);
  // The emitter takes the module over when Trail appends it, so the unique pointer must give it up
  // first or it would be deleted twice.
  TrailRenderer* module = loaded.release();
  Particle& particle = Trail(module);
  ASSERT_EQ(particle.trailWork->pointCount, 6u);
  vrx::MaterialInstance* material = module->materialInstance;
  ASSERT_FALSE(material->GetTextures().IsEmpty());
  // A copy, not a reference: the entry in the list loses its texture on the next line, and the one
  // kept here is put back further down.
  const vrx::MaterialInstance::TextureEntry entry = material->GetTextures()[0];
  ASSERT_TRUE(material->SetTexture(entry.slot, nullptr));

  Gpu().UpdateTrails(renderer_);
  // The upload does not look at textures, so the trail still gets its argument; the missing
  // texture is noticed when drawing.
  ASSERT_EQ(running_.trailDrawArgs.GetCount(), 1u);
  vrx::MeshDrawContext context;
  context.renderer = renderer_;
  context.pass = 1;
  capture_.Clear();
  context_->ClearLog();
  module->DrawEmitterInstance(running_, context);
  EXPECT_TRUE(Logged(d3d::Command::Draw).empty());
  const std::string logged = capture_.Debugger();
  const std::string message = "texture is null (material : " + std::string(material->GetMaterial()->GetName()) +
                              ", filename : " + material->GetMaterial()->GetTextures()[entry.materialTexture].fileName.CStr() + ")";
  EXPECT_NE(logged.find(message), std::string::npos) << logged;
  // The search starts one character past the first match, so a second message anywhere in the log
  // would be found.
  EXPECT_EQ(logged.find("texture is null", logged.find(message) + 1), std::string::npos) << logged;

  ASSERT_TRUE(material->SetTexture(entry.slot, entry.texture));
  context_->ClearLog();
  // Drawn again without another upload: the skipped draw left the argument on the emitter
  // instance, and with the texture back it gives the one draw expected.
  module->DrawEmitterInstance(running_, context);
  EXPECT_EQ(Logged(d3d::Command::Draw).size(), 1u);
}

TEST_F(VfxGpuTrailsTest, AnEmptyDrawArgumentPoolSkipsTheTrailUntilTheArgumentsComeBack) {
  auto* renderer = new TrailRenderer;
  renderer->pointCount = 4;
  renderer->subdivCount = 1;
  // All particles share one renderer and one emitter instance, so the arguments of every trail
  // gather in a single list.
  for (uint32_t i = 0; i < trailCapacity_; ++i) Trail(renderer);
  ASSERT_EQ(Gpu().GetLiveTrailCount(), trailCapacity_);
  Gpu().UpdateTrails(renderer_);
  // The pool holds exactly one argument per trail work: this upload succeeds for all trails and
  // leaves nothing for the next.
  ASSERT_EQ(running_.trailDrawArgs.GetCount(), trailCapacity_);
  EXPECT_EQ(capture_.Debugger().find(kNoDrawArgs), std::string::npos);

  // Arguments never handed back leave none for the next upload: every trail is skipped, logged.
  capture_.Clear();
  Gpu().UpdateTrails(renderer_);
  // Still the arguments of the first upload; the second one added none and removed none.
  EXPECT_EQ(running_.trailDrawArgs.GetCount(), trailCapacity_);
  const std::string logged = capture_.Debugger();
  size_t messages = 0;
  for (size_t at = logged.find(kNoDrawArgs); at != std::string::npos; at = logged.find(kNoDrawArgs, at + 1)) ++messages;
  EXPECT_EQ(messages, trailCapacity_);

  // Puts the arguments back into the pool, so the next upload serves every trail again and logs
  // nothing.
  running_.ReleaseTrailDrawArgs();
  capture_.Clear();
  Gpu().UpdateTrails(renderer_);
  EXPECT_EQ(running_.trailDrawArgs.GetCount(), trailCapacity_);
  EXPECT_EQ(capture_.Debugger(), "");
}

}  // namespace

}  // namespace vfx_gpu_trails_test
