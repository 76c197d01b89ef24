// A scene renderer set up over the Direct3D 11 stand-in with a scene, its camera and an actor
// that gathers what a test hands it (light probes, a global cube), and the programs of the sky,
// the light culling and the cube blending written as named containers, so that the context's log
// tells the passes apart. Readers of the log's dispatches and draws by program name (the shared
// readers of views and constant bytes are graphics_draw_log.h's).
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/graphics/camera.h"
#include "core/graphics/dx11/gpu_buffer_dx11.h"
#include "core/graphics/dx11/shader_dx11.h"
#include "core/graphics/dx11/texture_dx11.h"
#include "core/scene/scene.h"
#include "core/scene/scene_actor.h"
#include "graphics/scene/graphics_scene_renderer.h"
#include "tenvo/support/graphics/graphics_draw_log.h"
#include "tenvo/support/graphics/graphics_fixture.h"

namespace graphics_test {

namespace d3d = plat::d3d11;

// Gathers the light probes and the global cube the test gives it.
class ProbeActor : public vrx::Actor {
 public:
  const char* GetTypeName() const override { return "ProbeActor"; }
  uint32_t GetTypeHash() const override { return 0x50524F42; }
  uint32_t GetTypeId() const override { return 43; }
  void Accumulate(vrx::SceneElementsAccumulator* accumulator) override {
    auto* game = static_cast<tenvo::graphics::SceneAccumulator*>(accumulator);
    for (const auto& [probe, depth] : probes) game->lightProbes.PushBack({&probe, depth});
    if (globalCube != nullptr) game->globalCubemap = globalCube;
    game->environmentCube = environmentCube;
  }

  // Each probe with the view depth it is gathered at.
  std::vector<std::pair<tenvo::graphics::LightProbeRecord, float>> probes;
  vrx::Texture* globalCube = nullptr;
  tenvo::graphics::EnvironmentCube* environmentCube = nullptr;
};

class SceneRendererFixture : public GraphicsFixture {
 protected:
  static constexpr uint32_t kWidth = 64;
  static constexpr uint32_t kHeight = 36;

  void SetUp() override {
    GraphicsFixture::SetUp();
    Graphics().Finalize();
    WritePrograms(mesh_test::dxbc::Stage::Vertex, {"post_fullscreen", "post_sky_star_v"});
    WritePrograms(mesh_test::dxbc::Stage::Pixel, {"post_sky_particle_density", "post_skydome", "post_sky_star_p"});
    WritePrograms(mesh_test::dxbc::Stage::Compute, {"light_cull", "cubemap_blend", "cubemap_copy",
                                                    "compute_atmosphere_scatter", "compute_skydome"});
    Graphics().Initialize();
    scene_ = std::make_unique<vrx::Scene>();
    scene_->SetupEnvironments();
    camera_.eye = vmath::Vector3(0.0f, 2.0f, 10.0f);
    camera_.Update();
    scene_->SetCamera(&camera_);
    actor_ = new ProbeActor();
    scene_->AddActor(actor_, vrx::kSceneAddNoNode);
    view_.renderWidth = view_.viewWidth = view_.displayWidth = kWidth;
    view_.renderHeight = view_.viewHeight = view_.displayHeight = kHeight;
    tenvo::graphics::SceneRenderer::InitParam param;
    param.scene = scene_.get();
    param.renderWidth = kWidth;
    param.renderHeight = kHeight;
    renderer_.Initialize(param);
  }

  void TearDown() override {
    renderer_.Finalize();
    scene_.reset();
    GraphicsFixture::TearDown();
  }

  vrx::Renderer* Immediate() { return device_->GetImmediateRenderer(); }
  // Gathers and prepares a frame; the log then holds the preparation alone.
  void Prepare() {
    context_->ClearLog();
    renderer_.Reset();
    renderer_.Prepare(Immediate(), view_);
  }
  // Gathers, prepares and renders a frame; the log holds both.
  void Frame() {
    Prepare();
    renderer_.Render(Immediate());
  }

  vrx::Texture* MakeCube(uint32_t size, uint32_t mips) {
    vrx::TextureDesc desc;
    desc.format = vrx::RenderDataFormat::R8G8B8A8_UNORM;
    desc.width = desc.height = size;
    desc.mipLevels = mips;
    desc.arraySize = 1;
    desc.cube = 1;
    desc.shaderResource = 1;
    desc.unorderedAccess = 1;
    return Keep(device_->CreateTexture(desc));
  }

  static const d3d::Resource* Native(vrx::Texture* texture) {
    return static_cast<vrx::TextureDX11*>(texture)->GetResource();
  }
  static d3d::Buffer* Native(vrx::GPUBuffer* buffer) { return static_cast<vrx::GPUBufferDX11*>(buffer)->GetObjects().buffer; }
  static d3d::Buffer* Native(vrx::ConstantBuffer* buffer) {
    return static_cast<vrx::ConstantBufferDX11*>(buffer)->GetBuffer();
  }
  // `count` floats from float `first` of a resource's bytes.
  static std::vector<float> FloatsAt(const uint8_t* bytes, uint32_t first, uint32_t count) {
    std::vector<float> floats(count);
    std::memcpy(floats.data(), bytes + first * sizeof(float), count * sizeof(float));
    return floats;
  }

  // The log's entries of a command whose program at `stage` has this name.
  std::vector<const d3d::LogEntry*> Calls(d3d::Command command, d3d::ShaderStage stage, const std::string& program) const {
    std::vector<const d3d::LogEntry*> calls;
    for (const d3d::LogEntry& entry : context_->GetLog()) {
      if (entry.command != command || entry.snapshot == nullptr) continue;
      const d3d::Shader* shader = entry.snapshot->Stage(stage).shader;
      if (shader != nullptr && shader->GetDebugName() == program) calls.push_back(&entry);
    }
    return calls;
  }
  std::vector<const d3d::LogEntry*> Dispatches(const std::string& program) const {
    return Calls(d3d::Command::Dispatch, d3d::ShaderStage::Compute, program);
  }
  // Maps of a buffer in the log (each write of a CPU-written buffer maps it once).
  size_t MapsOf(const d3d::Object* object) const {
    size_t count = 0;
    for (const d3d::LogEntry& entry : context_->GetLog()) {
      if (entry.command == d3d::Command::Map && entry.objects[0] == object) ++count;
    }
    return count;
  }

  std::unique_ptr<vrx::Scene> scene_;
  vrx::Camera camera_;
  ProbeActor* actor_ = nullptr;
  tenvo::ViewRecord view_;
  tenvo::graphics::SceneRenderer renderer_;
};

}  // namespace graphics_test
