// Particle fog over the Direct3D 11 stand-in: the manager's buffers and their initial contents,
// the slot table with its limit, one initialisation a frame in list order, the parameter block,
// the material values, the fog texture and the indirect draw of a fog's slot.
#include "graphics/lighting/graphics_particlefogrenderer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/graphics/dx11/gpu_buffer_dx11.h"
#include "core/graphics/mesh/material.h"
#include "core/graphics/dx11/texture_dx11.h"
#include "tenvo/support/graphics/graphics_draw_log.h"
#include "tenvo/support/graphics/graphics_fixture.h"

namespace graphics_particle_fog_test {
namespace {

namespace d3d = plat::d3d11;
namespace dxbc = mesh_test::dxbc;
namespace g = tenvo::graphics;
using Manager = g::ParticleFogManager;
using Fog = g::ParticleFogRenderer;

// Runs particle fogs against a recording Direct3D 11 context and checks what lands in its log and
// buffers. The fixture writes the shader programs, initialises the manager and keeps a list of
// fogs. A fog becomes ready through CreateResources(), gets its slot during a later Compute() and
// can be drawn only after that, so most tests follow that order. The helpers read the context's
// log, the captured output and the native buffers. Clearing the log or the capture marks where the
// next measurement starts.
constexpr uint32_t kCompute = static_cast<uint32_t>(d3d::ShaderStage::Compute);

class ParticleFogTest : public graphics_test::GraphicsFixture {
 protected:
  void SetUp() override {
    GraphicsFixture::SetUp();
    // The graphics go down while the program files are written and come up again afterwards, so
    // that Initialize() runs with all the files in place.
    Graphics().Finalize();
    WritePrograms(dxbc::Stage::Compute,
                  {"particle_fog", "particle_fog_sort", "particle_fog_init", "particle_fog_block_init"});
    WritePrograms(dxbc::Stage::Vertex, {"particle_fog_v"});
    WritePrograms(dxbc::Stage::Pixel, {"particle_fog_volume_p", "particle_fog_tex"});
    // The fog's pixel program carries the material values the renderer writes.
    dxbc::ShaderDescription pixel = mesh_test::ShaderOf(dxbc::Stage::Pixel);
    pixel.name = "particle_fog_p";
    // The three values fill the 32 bytes without a gap: color_g takes 0 to 15, shadowColor_g 16 to
    // 27 and depthFadeWidthInv_g 28 to 31. Param() looks the values up by these names, so a
    // renamed entry makes it return an empty vector.
    pixel.constantBuffers.push_back(mesh_test::MaterialConstants(
        32, {{"color_g", 0, 16}, {"shadowColor_g", 16, 12}, {"depthFadeWidthInv_g", 28, 4}}));
    WriteFile("asset/dx11/shader/particle_fog_p.fxo", dxbc::WriteContainer(pixel));
    Graphics().Initialize();
    ASSERT_TRUE(manager_.Initialize());
    // Drops the commands recorded during set-up, so a test's log starts empty.
    context_->ClearLog();
  }
  void TearDown() override {
    // Each fog was built with a pointer to the manager, so the fogs are destroyed while the
    // manager is still initialised. list_ keeps its raw pointers, so no Compute() may follow.
    fogs_.clear();
    manager_.Finalize();
    GraphicsFixture::TearDown();
  }

  // fogs_ owns the fog and list_ holds the same pointer in the order of the calls, which is the
  // order the manager sees. Growing fogs_ moves only the unique_ptrs, so pointers returned earlier
  // stay valid.
  Fog* AddFog() {
    fogs_.push_back(std::make_unique<Fog>(&manager_));
    list_.PushBack(fogs_.back().get());
    return fogs_.back().get();
  }
  // One frame's compute work; the log then holds it alone.
  void Compute() {
    context_->ClearLog();
    // Clearing the captured output too makes SlotLimitLogs() count the messages of the latest
    // frame alone.
    capture_.Clear();
    manager_.Compute(renderer_, list_, 1.0f / 30.0f);
  }
  // Finds dispatches by the debug name of the compute shader bound in each entry's snapshot. The
  // pointers lead into the context's log, so use them before the next Compute() or ClearLog().
  std::vector<const d3d::LogEntry*> Dispatches(const std::string& program) const {
    std::vector<const d3d::LogEntry*> found;
    for (const d3d::LogEntry& entry : context_->GetLog()) {
      if (entry.command != d3d::Command::Dispatch || entry.snapshot == nullptr) continue;
      const d3d::Shader* shader = entry.snapshot->state.stages[kCompute].shader;
      if (shader != nullptr && shader->GetDebugName() == program) found.push_back(&entry);
    }
    return found;
  }
  // Copies `count` floats out of the material instance. The count isn't checked against the
  // parameter's size, so it must match the layout given in SetUp(). The fog needs its resources,
  // since the instance is null after ReleaseResources().
  static std::vector<float> Param(Fog* fog, const char* name, uint32_t count) {
    vrx::MaterialInstance::ParamEntry* entry = fog->GetMaterialInstance()->FindParam(name);
    if (entry == nullptr) return {};
    std::vector<float> values(count);
    std::memcpy(values.data(), entry->value, count * sizeof(float));
    return values;
  }
  static const d3d::Resource* NativeTexture(vrx::RenderTarget* target) {
    return static_cast<vrx::TextureDX11*>(target->GetTexture())->GetResource();
  }
  static std::string PixelProgram(const d3d::LogEntry* entry) {
    const d3d::Shader* shader = entry->snapshot->state.stages[static_cast<uint32_t>(d3d::ShaderStage::Pixel)].shader;
    return shader != nullptr ? shader->GetDebugName() : "";
  }
  static d3d::Buffer* Native(vrx::GPUBuffer* buffer) { return static_cast<vrx::GPUBufferDX11*>(buffer)->GetObjects().buffer; }
  // Counts the occurrences of the message in the captured output; each search resumes one
  // character past the last hit.
  uint32_t SlotLimitLogs() const {
    const std::string out = capture_.StandardOutput();
    uint32_t count = 0;
    for (size_t at = out.find(Fog::kSlotLimitMessage); at != std::string::npos;
         at = out.find(Fog::kSlotLimitMessage, at + 1)) {
      ++count;
    }
    return count;
  }

  // Members are destroyed in reverse order, so the manager, declared first, outlives the fogs that
  // point to it.
  Manager manager_;
  std::vector<std::unique_ptr<Fog>> fogs_;
  vrx::Array<Fog*> list_;
};

TEST_F(ParticleFogTest, TheParticleBufferStartsWithTheDataModelsContents) {
  const uint8_t* particles = Native(manager_.GetParticles())->GetSubresourceData(0);
  // 511 and 512 lie on either side of the edge between the first two slots of 512 particles, and
  // 32767 is the last particle of 64 such slots.
  for (uint32_t index : {0u, 1u, 511u, 512u, 32767u}) {
    SCOPED_TRACE(index);
    float values[32];
    std::memcpy(values, particles + static_cast<size_t>(index) * Manager::kParticleBytes, sizeof values);
    // The time restarts with each slot: particle 511 has 511 * 0.016 = 8.176 and particle 512 has
    // 0 again. The comparisons below are exact, so the product must be formed in float as it is
    // here.
    const float t = static_cast<float>(index % 512) * 0.016f;
    EXPECT_EQ(values[15], 1.0f);
    EXPECT_EQ(values[12], 0.0f);
    EXPECT_EQ(values[24], t);
    EXPECT_EQ(values[25], t);
    EXPECT_EQ(values[26], 0.0f);
  }
  uint32_t arguments[10];
  std::memcpy(arguments, Native(manager_.GetInitialDrawArguments())->GetSubresourceData(0), sizeof arguments);
  // Two sets of the five words an indexed indirect draw takes. Each starts with 6 indices and 0
  // instances, so drawing from these initial arguments would produce nothing.
  EXPECT_EQ((std::vector<uint32_t>(arguments, arguments + 10)), (std::vector<uint32_t>{6, 0, 0, 0, 0, 6, 0, 0, 0, 0}));
  // The sort size is the next power of two, and at least 2: 300 gives 512, 513 gives 1024, 512
  // stays as it is and 1 is raised to 2.
  EXPECT_EQ(Manager::SortSize(512), 512);
  EXPECT_EQ(Manager::SortSize(300), 512);
  EXPECT_EQ(Manager::SortSize(513), 1024);
  EXPECT_EQ(Manager::SortSize(1), 2);
  EXPECT_EQ(Manager::SortSize(2), 2);
}

TEST_F(ParticleFogTest, EachFrameSimulatesAndSortsAndInitialisesOneReadyFogInListOrder) {
  Fog* first = AddFog();
  Fog* second = AddFog();
  Fog* idle = AddFog();  // never made ready
  first->CreateResources();
  second->CreateResources();
  Compute();
  ASSERT_EQ(Dispatches("particle_fog_block_init").size(), 1u);
  EXPECT_EQ(Dispatches("particle_fog_block_init")[0]->args[0], 1u);
  const std::vector<const d3d::LogEntry*> init = Dispatches("particle_fog_init");
  ASSERT_EQ(init.size(), 1u);
  EXPECT_EQ(init[0]->args[0], 256u);
  int32_t slot = -1;
  // The first word of the init program's constants in register 2 is the slot being filled.
  std::memcpy(&slot, init[0]->snapshot->Constants(d3d::ShaderStage::Compute, 2).data(), sizeof slot);
  EXPECT_EQ(slot, 0);
  EXPECT_EQ(first->GetSlot(), 0);
  // Both fogs are ready, but a frame initialises just one, so the second in the list still has no
  // slot.
  EXPECT_EQ(second->GetSlot(), -1);
  const std::vector<const d3d::LogEntry*> simulate = Dispatches("particle_fog");
  const std::vector<const d3d::LogEntry*> sort = Dispatches("particle_fog_sort");
  ASSERT_EQ(simulate.size(), 1u);
  ASSERT_EQ(sort.size(), 1u);
  EXPECT_EQ((std::vector<uint32_t>{simulate[0]->args[0], simulate[0]->args[1], simulate[0]->args[2]}),
            (std::vector<uint32_t>{16, 64, 1}));
  EXPECT_EQ(sort[0]->args[0], 64u);
  // Compared exactly: the first float is 1/60, not the 1/30 that Compute() passes in.
  EXPECT_EQ(graphics_test::Floats(simulate[0]->snapshot->Constants(d3d::ShaderStage::Compute, 2), 0, 2),
            (std::vector<float>{1.0f / 60.0f, 1.0f}));
  // The slot flags reach the buffer.
  const auto* flags = reinterpret_cast<const uint32_t*>(Native(manager_.GetSlotFlags())->GetSubresourceData(0));
  // One word per slot: slot 0 is taken, and slot 1 stays clear until the second fog's turn in the
  // next frame.
  EXPECT_EQ(flags[0], 1u);
  EXPECT_EQ(flags[1], 0u);

  Compute();
  EXPECT_EQ(second->GetSlot(), 1);
  Compute();
  // By the third frame both ready fogs have slots, and the idle one asks for none, so no init is
  // dispatched.
  EXPECT_TRUE(Dispatches("particle_fog_init").empty());
  EXPECT_EQ(idle->GetSlot(), -1);
}

TEST_F(ParticleFogTest, The65thFogLogsEveryFrameUntilASlotFreesThenInitialisesNextFrame) {
  std::vector<Fog*> fogs;
  for (uint32_t i = 0; i < Manager::kSlotCount; ++i) {
    ASSERT_TRUE(manager_.TakeSlot() >= 0);
  }
  // Every slot taken directly is handed back, so the fogs below start again from slot 0.
  for (uint32_t i = 0; i < Manager::kSlotCount; ++i) manager_.FreeSlot(static_cast<int32_t>(i));
  for (uint32_t i = 0; i < Manager::kSlotCount; ++i) {
    Fog* fog = AddFog();
    fog->CreateResources();
    // One Compute() per fog, because a frame initialises only one; fog i therefore gets slot i.
    Compute();
    ASSERT_EQ(fog->GetSlot(), static_cast<int32_t>(i));
  }
  Fog* late = AddFog();
  late->CreateResources();
  // Two frames show that the message is repeated each frame, once, and that the waiting fog keeps
  // its request.
  for (int frame = 0; frame < 2; ++frame) {
    Compute();
    EXPECT_EQ(SlotLimitLogs(), 1u);
    EXPECT_EQ(late->GetSlot(), -1);
    EXPECT_TRUE(late->NeedsGpuInitialisation());
    EXPECT_TRUE(Dispatches("particle_fog_init").empty());
  }
  // Fog 10 holds slot 10, and releasing its resources frees it. The fog stays in list_ but is no
  // longer ready, so it doesn't compete with the late one for the slot.
  fogs_[10]->ReleaseResources();
  EXPECT_FALSE(manager_.IsSlotTaken(10));
  Compute();
  EXPECT_EQ(SlotLimitLogs(), 0u);
  EXPECT_EQ(late->GetSlot(), 10);
  EXPECT_EQ(Dispatches("particle_fog_init").size(), 1u);
}

TEST_F(ParticleFogTest, TheBlockCarriesTheSettingsWithBoundedCountsAndSafeFadeFactors) {
  Fog* fog = AddFog();
  fog->SetParticleCount(300);
  // An empty fade range would divide by zero. The factor expected below is 1 / 1.1920929e-7 =
  // 8388608, while the far range gives 1 / (50 - 40) = 0.1.
  fog->nearFadeBegin = 5.0f;
  fog->nearFadeEnd = 5.0f;
  fog->farFadeBegin = 40.0f;
  fog->farFadeEnd = 50.0f;
  fog->lifeMin = 2.0f;
  fog->box = vmath::Matrix4::Translation(vmath::Vector3(1.0f, 2.0f, 3.0f));
  fog->CreateResources();
  uint8_t block[Manager::kBlockBytes];
  ASSERT_TRUE(fog->WriteComputeParams(renderer_, block, nullptr, nullptr, nullptr));
  int32_t words[2];
  std::memcpy(words, block, sizeof words);
  EXPECT_EQ(words[0], 300);
  EXPECT_EQ(words[1], 512);
  float values[36];
  std::memcpy(values, block, sizeof values);
  EXPECT_EQ(values[12], 2.0f);
  EXPECT_EQ(values[14], 5.0f);
  EXPECT_EQ(values[15], 1.0f / 1.1920929e-7f);
  EXPECT_EQ(values[16], 50.0f);
  EXPECT_FLOAT_EQ(values[17], 0.1f);
  EXPECT_EQ(values[20 + 3], 1.0f);  // the box, transposed: the translation in row 0's last float
  int32_t slotWords[2];
  // Byte 72 is word 18, right after the far fade factor and before the box at word 20. The two
  // words are integers: slot 3 would give 1536, its first particle, and 3.
  std::memcpy(slotWords, block + 72, sizeof slotWords);
  EXPECT_EQ(slotWords[0], fog->GetSlot() * 512);
  EXPECT_EQ(slotWords[1], fog->GetSlot());

  // Counts outside 1..512 are bounded once each, with a message; a count of 1 sorts 2.
  capture_.Clear();
  fog->SetParticleCount(0);
  EXPECT_EQ(fog->GetParticleCount(), 1);
  fog->SetParticleCount(513);
  EXPECT_EQ(fog->GetParticleCount(), 512);
  EXPECT_EQ(LoggedLines("").size(), 2u);
  fog->SetParticleCount(1);
  ASSERT_TRUE(fog->WriteComputeParams(renderer_, block, nullptr, nullptr, nullptr));
  std::memcpy(words, block, sizeof words);
  EXPECT_EQ(words[1], 2);

  fog->SetDepthFadeWidth(4.0f);
  EXPECT_EQ(Param(fog, "depthFadeWidthInv_g", 1), std::vector<float>{0.25f});
  // A width of 0 has no inverse, so the parameter is set to 0; a width of 4 gives 0.25.
  fog->SetDepthFadeWidth(0.0f);
  EXPECT_EQ(Param(fog, "depthFadeWidthInv_g", 1), std::vector<float>{0.0f});
  fog->SetColor(0.1f, 0.2f, 0.3f, 0.5f);
  fog->SetDensity(0.7f);
  fog->SetShadowColor(0.4f, 0.5f, 0.6f, 0.9f);
  // The fourth float ends as the density, 0.7, not as the 0.5 given to SetColor(). The fourth
  // argument of SetShadowColor() doesn't show up in the three floats of shadowColor_g.
  EXPECT_EQ(Param(fog, "color_g", 4), (std::vector<float>{0.1f, 0.2f, 0.3f, 0.7f}));
  EXPECT_EQ(Param(fog, "shadowColor_g", 3), (std::vector<float>{0.4f, 0.5f, 0.6f}));
  EXPECT_TRUE(fog->GetMaterialInstance()->IsDirty());
}

TEST_F(ParticleFogTest, ADirtyFogTextureIsClearedAndDrawnOnceWithTheRoughness) {
  graphics_test::GraphicsFixture::Quad* quad = KeepQuad();
  Fog* fog = AddFog();
  // Set before CreateResources(), which makes the texture 128 wide from this value.
  fog->resolution = 128;
  fog->roughness = 0.75f;
  fog->CreateResources();
  ASSERT_NE(fog->GetTexture(), nullptr);
  EXPECT_EQ(fog->GetTexture()->GetTexture()->GetDesc().width, 128u);
  ASSERT_TRUE(fog->textureDirty);
  context_->ClearLog();
  fog->DrawTexture(renderer_, quad->buffer);
  EXPECT_FALSE(fog->textureDirty);
  const std::vector<const d3d::LogEntry*> clears = Logged(d3d::Command::ClearRenderTargetView);
  ASSERT_EQ(clears.size(), 1u);
  // The clear and the draw must hit the same texture, the fog's own.
  EXPECT_EQ(graphics_test::ResourceOf(static_cast<const d3d::View*>(clears[0]->objects[0])),
            NativeTexture(fog->GetTexture()));
  const std::vector<const d3d::StateSnapshot*> draws = graphics_test::DrawsWith(*context_, "particle_fog_tex");
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(graphics_test::ResourceOf(draws[0]->state.renderTargets[0]), NativeTexture(fog->GetTexture()));
  EXPECT_EQ(graphics_test::Floats(draws[0]->Constants(d3d::ShaderStage::Pixel, 2), 0, 1), std::vector<float>{0.75f});

  context_->ClearLog();
  fog->DrawTexture(renderer_, quad->buffer);  // no longer dirty
  // With textureDirty reset by the first call, the second records no command at all.
  EXPECT_TRUE(context_->GetLog().empty());
}

TEST_F(ParticleFogTest, AFogDrawsItsSlotIndirectlyOnlyWhileReadyWithASlot) {
  Fog* first = AddFog();
  Fog* fog = AddFog();
  vrx::MeshDrawContext context;
  context.renderer = renderer_;
  first->CreateResources();
  fog->CreateResources();
  fog->Draw(context, 0, 4, 5);  // ready, no slot yet
  EXPECT_TRUE(Logged(d3d::Command::DrawIndexedInstancedIndirect).empty());
  Compute();
  // The second frame is needed for the second fog, which then holds slot 1.
  Compute();
  ASSERT_EQ(fog->GetSlot(), 1);
  EXPECT_TRUE(fog->IsPassEnabled(1));
  EXPECT_FALSE(fog->IsPassEnabled(0));
  context_->ClearLog();
  fog->Draw(context, 0, 4, 5);
  const std::vector<const d3d::LogEntry*> draws = Logged(d3d::Command::DrawIndexedInstancedIndirect);
  ASSERT_EQ(draws.size(), 1u);
  // The byte offset of the slot's arguments: slot 1 * 5 words * 4 bytes = 20. Slot 0 would give 0
  // and couldn't show that the slot is used.
  EXPECT_EQ(draws[0]->args[0], 20u);
  EXPECT_EQ(draws[0]->objects[0], Native(manager_.GetDrawArguments()));
  const d3d::StageBindings& vertex = draws[0]->snapshot->state.stages[static_cast<uint32_t>(d3d::ShaderStage::Vertex)];
  EXPECT_EQ(graphics_test::ResourceOf(vertex.resources[4]), Native(manager_.GetParticles()));
  EXPECT_EQ(graphics_test::ResourceOf(vertex.resources[2]), Native(manager_.GetSortBuffer()));
  // The material samples the fog's own texture and carries the material values.
  EXPECT_EQ(PixelProgram(draws[0]), "particle_fog_p");
  const d3d::StageBindings& pixel = draws[0]->snapshot->state.stages[static_cast<uint32_t>(d3d::ShaderStage::Pixel)];
  EXPECT_EQ(graphics_test::ResourceOf(pixel.resources[0]), NativeTexture(fog->GetTexture()));
  // The buffer bound must be the one belonging to this fog's material instance.
  EXPECT_EQ(pixel.constantBuffers[vrx::Material::kConstantRegister],
            static_cast<vrx::ConstantBufferDX11*>(fog->GetMaterialInstance()->GetConstantBuffer())->GetBuffer());
  fog->ReleaseResources();
  EXPECT_EQ(fog->GetMaterialInstance(), nullptr);
  EXPECT_EQ(fog->GetTexture(), nullptr);
  context_->ClearLog();
  // Without resources the draw returns without recording an indirect draw.
  fog->Draw(context, 0, 4, 5);
  EXPECT_TRUE(Logged(d3d::Command::DrawIndexedInstancedIndirect).empty());

  // A fog using the volume fog draws with the other pixel program.
  first->useVolumeFog = true;
  first->CreateResources();
  Compute();
  // Only a valid slot is required here, not a particular one, because the fog had slot 0 before
  // CreateResources() was called again.
  ASSERT_GE(first->GetSlot(), 0);
  context_->ClearLog();
  first->Draw(context, 0, 4, 5);
  const std::vector<const d3d::LogEntry*> volume = Logged(d3d::Command::DrawIndexedInstancedIndirect);
  ASSERT_EQ(volume.size(), 1u);
  EXPECT_EQ(PixelProgram(volume[0]), "particle_fog_volume_p");
}

}  // namespace
}  // namespace graphics_particle_fog_test
