// One frame of the game scene renderer over the Direct3D 11 stand-in, read from the context's log:
// the pass order under its markers, the targets, programs, textures, samplers and constant bytes
// the passes bind, the frame preparation's buffers, and the lifetime of the renderer's objects.
// A probe drawable gathered with the scene issues one draw in every mesh pass it is asked for, so
// that the log holds a snapshot of the state each pass draws with.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "chara/motion/chara_interaction_sphere.h"
#include "core/graphics/camera.h"
#include "core/graphics/dx11/gpu_buffer_dx11.h"
#include "core/graphics/light.h"
#include "core/graphics/mesh/mesh_batch.h"
#include "core/graphics/dx11/render_state_dx11.h"
#include "core/graphics/dx11/shader_dx11.h"
#include "core/graphics/shadow/shadowmap_renderer.h"
#include "core/graphics/dx11/texture_dx11.h"
#include "core/scene/scene.h"
#include "core/scene/scene_actor.h"
#include "core/scene/scene_environment.h"
#include "core/ui/ui_manager.h"
#include "core/vfx/vfx_data.h"
#include "core/vfx/vfx_emitter.h"
#include "core/vfx/vfx_emitter_instance.h"
#include "core/vfx/module/vfx_module.h"
#include "core/vfx/vfx_manager.h"
#include "graphics/manager/graphics_frame_constants.h"
#include "graphics/post/graphics_glow.h"
#include "graphics/lighting/graphics_godray.h"
#include "graphics/post/graphics_outline.h"
#include "graphics/lighting/graphics_ssao.h"
#include "graphics/lighting/graphics_ssr.h"
#include "graphics/post/graphics_tone_mapping.h"
#include "graphics/post/graphics_antialiasing.h"
#include "graphics/visibility/graphics_area_masks.h"
#include "graphics/post/graphics_dof.h"
#include "graphics/post/graphics_motion_blur.h"
#include "graphics/scene/graphics_negaposi_renderer.h"
#include "graphics/manager/graphics_render_quality.h"
#include "graphics/post/graphics_screen_capture_filter.h"
#include "graphics/post/graphics_screen_filters.h"
#include "graphics/scene/graphics_scene_renderer.h"
#include "graphics/visibility/graphics_instance_feedback.h"
#include "tenvo/support/graphics/graphics_draw_log.h"
#include "tenvo/support/graphics/graphics_fixture.h"
#include "platform/d3d11/d3d11_frame_trace.h"

namespace graphics_scene_renderer_frame_test {
namespace {

namespace d3d = plat::d3d11;
namespace dxbc = mesh_test::dxbc;
using tenvo::graphics::SceneRenderer;
using graphics_test::Floats;
using graphics_test::FormatOf;
using graphics_test::ResourceOf;
using vrx::RenderDataFormat;

constexpr uint32_t kPixel = static_cast<uint32_t>(d3d::ShaderStage::Pixel);
constexpr uint32_t kVertex = static_cast<uint32_t>(d3d::ShaderStage::Vertex);

// Draws once in every pass but the shadow ones, so that each pass leaves a snapshot in the log.
class PassProbe : public vrx::MeshBatchRendererInterface {
 public:
  float GetSortDepth() override { return 0.0f; }
  void UpdateSortDepth(const vrx::Camera&) override {}
  const vrx::BoundingBox* GetBounds() override { return nullptr; }
  bool GetShadowBounds(vrx::BoundingBox*) override { return false; }
  bool IsCullEnabled() override { return false; }
  bool IsPassEnabled(uint32_t pass) override { return pass != 2 && pass != 3; }
  void UpdateGPUBuffer(vrx::Renderer*) override {}
  void Draw(vrx::MeshDrawContext& context, uint32_t, uint32_t, uint32_t) override {
    passes.push_back(context.subPass);
    context.renderer->Draw(3);
  }

  std::vector<uint32_t> passes;
};

// Gathers the probe and, when asked, a mirror, turn areas and an outline request.
class FrameActor : public vrx::Actor {
 public:
  const char* GetTypeName() const override { return "FrameActor"; }
  uint32_t GetTypeHash() const override { return 0x46524D45; }
  uint32_t GetTypeId() const override { return 42; }
  void Accumulate(vrx::SceneElementsAccumulator* accumulator) override {
    auto* game = static_cast<tenvo::graphics::SceneAccumulator*>(accumulator);
    game->customRenderers.PushBack(&probe);
    if (mirror != nullptr) {
      game->mirrorCamera = mirror;
      game->mirrorPlane = vmath::Vector4(0.0f, 1.0f, 0.0f, 0.0f);
    }
    for (const tenvo::graphics::TurnAreaRecord& area : areas) game->turnAreas.PushBack(&area);
    if (!areas.empty()) game->activeTurnArea = &areas.back();
    game->outline = outline ? 1 : 0;
    if (godRay != nullptr) game->godRays.PushBack(godRay);
    for (tenvo::chara::InteractionSphere& sphere : spheres) sphere.Submit(game->interactionSpheres);
  }

  PassProbe probe;
  // Handed over as the charas hand theirs.
  std::vector<tenvo::chara::InteractionSphere> spheres;
  const vrx::Camera* mirror = nullptr;
  std::vector<tenvo::graphics::TurnAreaRecord> areas;
  bool outline = false;
  const tenvo::graphics::GodRayParam* godRay = nullptr;
};

// An effect module that notes the draw alpha of the emitter instance it was gathered for.
class AlphaModule : public vrx::vfx::Module {
 public:
  AlphaModule() {
    static vrx::vfx::ModuleTypeInfo row;
    row.name = "AlphaProbe";
    row.flags = vrx::vfx::kModuleCallsAccumulate;
    typeInfo = &row;
  }
  const char* GetTypeName() const override { return "AlphaProbe"; }
  uint32_t GetTypeHash() const override { return 0; }
  void Accumulate(vrx::vfx::EmitterInstance& emitter, vrx::SceneElementsAccumulator& accumulator) const override {
    alphas.push_back(emitter.GetDrawAlpha());
    into = &accumulator;
  }
  mutable std::vector<float> alphas;
  mutable vrx::SceneElementsAccumulator* into = nullptr;
};

class SceneFrameTest : public graphics_test::GraphicsFixture {
 protected:
  static constexpr uint32_t kWidth = 64;
  static constexpr uint32_t kHeight = 36;

  void SetUp() override {
    GraphicsFixture::SetUp();
    Graphics().Finalize();
    WritePrograms(dxbc::Stage::Vertex, {"post_fullscreen"});
    WritePrograms(dxbc::Stage::Pixel,
                  {"post_deferred", "post_deferred_ex_outline", "post_depthcopy", "post_depthcopy_downsample",
                   "post_negaposi", "post_refraction", "post_copy_u32", "post_ssr", "post_ssao", "post_outline_ex_source",
                   "post_tonemap", "post_glowcombine", "post_godraycombine", "post_dof_bokeh",
                   "post_motion_blur_radial", "post_monotone", "post_fxaa_opaque", "post_copy_blend", "post_taa",
                   "post_smaa_final_p", "post_map_mask", "post_colorcorrect", "post_copy",
                   "post_volumetric_fog_combine"});
    Graphics().Initialize();
    ui_ = std::make_unique<vrx::ui::Manager>();
    vrx::ui::Manager::SetInstance(ui_.get());
    // The frame's output: the device's main colour target, which the framework composes into the
    // window's back buffer.
    backBuffer_ = MakeTarget(RenderDataFormat::R8G8B8A8_UNORM, kWidth, kHeight);
    device_->AdoptMainColorTarget(backBuffer_);

    scene_ = std::make_unique<vrx::Scene>();
    scene_->SetupEnvironments();
    camera_.eye = vmath::Vector3(0.0f, 2.0f, 10.0f);
    camera_.Update();
    scene_->SetCamera(&camera_);
    actor_ = new FrameActor();
    scene_->AddActor(actor_, vrx::kSceneAddNoNode);
    mirrorCamera_.eye = vmath::Vector3(0.0f, -2.0f, 10.0f);
    mirrorCamera_.Update();

    view_.renderWidth = view_.viewWidth = view_.displayWidth = kWidth;
    view_.renderHeight = view_.viewHeight = view_.displayHeight = kHeight;
    Initialize();
  }

  void TearDown() override {
    renderer_.Finalize();
    scene_.reset();
    vrx::ui::Manager::SetInstance(nullptr);
    ui_.reset();
    GraphicsFixture::TearDown();
  }

  void Initialize(int32_t ssrQuality = 0) {
    SceneRenderer::InitParam param;
    param.ssrQuality = ssrQuality;
    param.scene = scene_.get();
    param.renderWidth = kWidth;
    param.renderHeight = kHeight;
    renderer_.Initialize(param);
  }

  vrx::RenderTarget* MakeTarget(RenderDataFormat format, uint32_t width, uint32_t height, bool depth = false) {
    vrx::RenderTargetDesc desc;
    desc.format = format;
    desc.width = width;
    desc.height = height;
    desc.depth = depth ? 1 : 0;
    return device_->CreateRenderTarget(desc);
  }

  void Prepare() {
    renderer_.Reset();
    renderer_.Prepare(renderer_ptr(), view_);
  }
  // Gathers, prepares and renders one frame; the log then holds the frame alone.
  void Frame() {
    Prepare();
    actor_->probe.passes.clear();
    context_->ClearLog();
    renderer_.Render(renderer_ptr());
  }
  vrx::Renderer* renderer_ptr() { return device_->GetImmediateRenderer(); }

  // The names of the markers begun, in order.
  std::vector<std::string> Markers() const {
    std::vector<std::string> names;
    for (const d3d::LogEntry& entry : context_->GetLog()) {
      if (entry.command == d3d::Command::BeginEvent) names.push_back(entry.name);
    }
    return names;
  }
  // The snapshots of the draws made inside the marker (its first occurrence).
  std::vector<const d3d::StateSnapshot*> DrawsIn(const std::string& marker) const {
    std::vector<const d3d::StateSnapshot*> draws;
    int depth = -1;
    for (const d3d::LogEntry& entry : context_->GetLog()) {
      if (entry.command == d3d::Command::BeginEvent) {
        if (depth >= 0) ++depth;
        if (depth < 0 && entry.name == marker) depth = 0;
      } else if (entry.command == d3d::Command::EndEvent && depth >= 0) {
        if (depth-- == 0) break;
      } else if (depth >= 0 && entry.snapshot != nullptr && entry.command == d3d::Command::Draw) {
        draws.push_back(entry.snapshot.get());
      }
    }
    return draws;
  }
  std::vector<const d3d::StateSnapshot*> DrawsWith(const std::string& program) const {
    return graphics_test::DrawsWith(*context_, program);
  }

  static const d3d::ShaderResourceView* View(vrx::Texture* texture) {
    return static_cast<vrx::TextureDX11*>(texture)->GetShaderView();
  }
  static const d3d::ShaderResourceView* View(vrx::GPUBuffer* buffer) {
    return static_cast<vrx::GPUBufferDX11*>(buffer)->GetObjects().shaderView;
  }
  static const d3d::Buffer* Native(vrx::ConstantBuffer* buffer) {
    return static_cast<vrx::ConstantBufferDX11*>(buffer)->GetBuffer();
  }
  const d3d::SamplerState* Sampler(uint32_t handle) {
    d3d::SamplerState* state = device_->GetStates().AcquireSamplerState(handle);
    state->Release();  // the cache keeps its own reference
    return state;
  }
  std::unique_ptr<vrx::ui::Manager> ui_;
  vrx::RenderTarget* backBuffer_ = nullptr;
  std::unique_ptr<vrx::Scene> scene_;
  vrx::Camera camera_;
  vrx::Camera mirrorCamera_;
  FrameActor* actor_ = nullptr;
  tenvo::ViewRecord view_;
  SceneRenderer renderer_;
};

TEST_F(SceneFrameTest, AFrameRunsItsMarkedPassesInOrderAndEndsWithTheCopyToTheBackBuffer) {
  actor_->mirror = &mirrorCamera_;
  Frame();
  EXPECT_EQ(Markers(), (std::vector<std::string>{"SceneRenderer::Render", "ShadowMap", "MirrorOpaque", "MirrorDeferred",
                                                 "MirrorTransparent", "ZPrePass", "OpaqueNormal", "HiZBuild", "SSAO",
                                                 "Deferred", "Transparent0", "ToneMap", "Transparent2", "Glow"}));
  // Everything runs inside the frame's marker.
  const std::deque<d3d::LogEntry>& log = context_->GetLog();
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.front().command, d3d::Command::BeginEvent);
  EXPECT_EQ(log.back().command, d3d::Command::EndEvent);
  // The mesh passes in their order: the mirror's opaque and transparent parts, the depth pre-pass,
  // the opaque G-buffer, the two transparent stages.
  EXPECT_EQ(actor_->probe.passes, (std::vector<uint32_t>{0, 1, 4, 0, 6, 1, 7}));

  // The frame as a person reads it lists the same markers, nested in the frame's.
  const std::string trace = d3d::FormatFrameTrace(log);
  std::vector<std::string> traced;
  std::istringstream lines(trace);
  for (std::string line; std::getline(lines, line);) {
    const size_t start = line.find_first_not_of(' ');
    if (start != std::string::npos && line[start] == '[') traced.push_back(line.substr(start));
  }
  EXPECT_EQ(traced.size(), Markers().size());
  EXPECT_EQ(traced.front(), "[SceneRenderer::Render]");
  EXPECT_NE(trace.find("  [Deferred]\n    draw 4 vertices\n"), std::string::npos);
  EXPECT_NE(trace.find("shaders: vs post_fullscreen, ps post_deferred"), std::string::npos);

  // The depth is copied at half size once, and at full size after the lighting and after the
  // first transparent stage.
  EXPECT_EQ(DrawsWith("post_depthcopy_downsample").size(), 1u);
  EXPECT_EQ(DrawsWith("post_depthcopy").size(), 2u);

  // UI layer 10 drew with the scene depth and had the white texture given back.
  EXPECT_EQ(ui_->auxiliaryTexture, device_->GetWhiteTexture());

  // The last draw: the image into the back buffer over the display size, alpha forced to 1, by
  // point while the display has the view's size and filtered when it scales.
  for (uint32_t display : {kWidth, 2 * kWidth}) {
    view_.displayWidth = display;
    view_.displayHeight = display * kHeight / kWidth;
    Frame();
    const d3d::LogEntry* last = nullptr;
    for (const d3d::LogEntry& entry : context_->GetLog()) {
      if (entry.command == d3d::Command::Draw) last = &entry;
    }
    ASSERT_NE(last, nullptr);
    const d3d::BoundState& state = last->snapshot->state;
    EXPECT_EQ(state.stages[kPixel].shader->GetDebugName(), "copy_target_alpha1_ps");
    EXPECT_EQ(state.renderTargetCount, 1u);
    EXPECT_EQ(ResourceOf(state.renderTargets[0]), ResourceOf(View(backBuffer_->GetTexture())));
    EXPECT_EQ(state.viewport.width, static_cast<float>(display));
    EXPECT_EQ(state.stages[kPixel].samplers[0], Sampler(display == kWidth ? 0 : 2)) << display;
    EXPECT_EQ(FormatOf(state.stages[kPixel].resources[0]), d3d::FORMAT_R16G16B16A16_FLOAT);
  }
}

TEST_F(SceneFrameTest, TheShadowPassHookRunsOnceAFrameInsideTheShadowMarker) {
  struct Seen {
    const d3d::DeviceContext* context;
    std::vector<std::string> open;  // the marker each call ran in
    vrx::Renderer* renderer = nullptr;
  } seen{context_, {}};
  renderer_.shadowPassHookContext = &seen;
  renderer_.shadowPassHook = [](void* context, vrx::Renderer* renderer) {
    auto* s = static_cast<Seen*>(context);
    s->renderer = renderer;
    std::string last;
    for (const d3d::LogEntry& entry : s->context->GetLog()) {
      if (entry.command == d3d::Command::BeginEvent) last = entry.name;
    }
    s->open.push_back(last);
  };
  Frame();
  EXPECT_EQ(seen.open, std::vector<std::string>{"ShadowMap"});
  EXPECT_EQ(seen.renderer, renderer_ptr());
  renderer_.shadowPassHook = nullptr;
  Frame();
  EXPECT_EQ(seen.open.size(), 1u);
}

TEST_F(SceneFrameTest, TheGBufferTakesCurrentSceneTargetZeroAndTwoTemporariesWithTheDepth) {
  Frame();
  const std::vector<const d3d::StateSnapshot*> prePass = DrawsIn("ZPrePass");
  ASSERT_EQ(prePass.size(), 1u);
  const d3d::BoundState& state = prePass[0]->state;
  ASSERT_EQ(state.renderTargetCount, 4u);
  const d3d::Format formats[4] = {d3d::FORMAT_R16G16B16A16_FLOAT, d3d::FORMAT_R16G16B16A16_UINT,
                                  d3d::FORMAT_R8G8B8A8_UINT, d3d::FORMAT_R16G16_UINT};
  for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(FormatOf(state.renderTargets[i]), formats[i]) << i;
  EXPECT_EQ(ResourceOf(state.renderTargets[1]), ResourceOf(View(renderer_.GetSceneTarget(0)->GetTexture())));
  // The device has no depth buffer of the view's size: a pooled 32-bit float one serves.
  ASSERT_NE(state.depthStencil, nullptr);
  EXPECT_EQ(FormatOf(state.depthStencil), d3d::FORMAT_R32_TYPELESS);
  EXPECT_EQ(state.depthStencil->PeekResource()->GetSubresourceLayout(0).width, kWidth);
  EXPECT_EQ(state.viewport.width, static_cast<float>(kWidth));

  // Before the passes: the depth is cleared to 0 alone, and without a sky current starts grey.
  bool depthCleared = false;
  bool grey = false;
  for (const d3d::LogEntry& entry : context_->GetLog()) {
    if (entry.command == d3d::Command::BeginEvent && entry.name == "ZPrePass") break;
    if (entry.command == d3d::Command::ClearDepthStencilView && entry.objects[0] == state.depthStencil) {
      EXPECT_EQ(entry.args[0], static_cast<uint32_t>(d3d::CLEAR_DEPTH));
      EXPECT_EQ(entry.values[0], 0.0f);
      depthCleared = true;
    }
    if (entry.command == d3d::Command::ClearRenderTargetView && entry.objects[0] == state.renderTargets[0]) {
      grey = entry.values[0] == 0.5f && entry.values[1] == 0.5f && entry.values[2] == 0.5f && entry.values[3] == 1.0f;
    }
  }
  EXPECT_TRUE(depthCleared);
  EXPECT_TRUE(grey);

  // Every temporary went back to the pool: the next frame makes none.
  const uint32_t pooled = Graphics().GetPooledCount();
  Frame();
  EXPECT_EQ(Graphics().GetPooledCount(), pooled);

  // A device depth buffer of the view's size is used as it is.
  vrx::RenderTarget* mainDepth = MakeTarget(RenderDataFormat::R32_FLOAT, kWidth, kHeight, true);
  device_->AdoptMainDepthTarget(mainDepth);
  Frame();
  ASSERT_EQ(DrawsIn("ZPrePass").size(), 1u);
  EXPECT_EQ(DrawsIn("ZPrePass")[0]->state.depthStencil,
            static_cast<vrx::RenderTargetDX11*>(mainDepth)->GetDepthView(0, false));
}

TEST_F(SceneFrameTest, DeferredLightingBindsTheGBufferAndStandsInWhatTheFrameLacks) {
  renderer_.flags &= ~SceneRenderer::kFlagOutline;
  Frame();
  // The shadow mask's term and disk blur come first, then the lighting that reads the mask.
  const std::vector<const d3d::StateSnapshot*> lighting = DrawsIn("Deferred");
  ASSERT_EQ(lighting.size(), 3u);
  EXPECT_EQ(FormatOf(lighting[1]->state.renderTargets[0]), d3d::FORMAT_R8_UNORM);
  const d3d::BoundState& state = lighting[2]->state;
  EXPECT_EQ(ResourceOf(state.stages[kPixel].resources[9]), ResourceOf(lighting[1]->state.renderTargets[0]));
  const d3d::StageBindings& pixel = state.stages[kPixel];
  EXPECT_EQ(pixel.shader->GetDebugName(), "post_deferred");
  EXPECT_EQ(state.stages[kVertex].shader->GetDebugName(), "post_fullscreen");
  ASSERT_EQ(state.renderTargetCount, 3u);
  EXPECT_EQ(FormatOf(state.renderTargets[0]), d3d::FORMAT_R16G16B16A16_FLOAT);
  EXPECT_EQ(ResourceOf(state.renderTargets[1]), ResourceOf(View(renderer_.GetSceneTarget(1)->GetTexture())));
  EXPECT_EQ(ResourceOf(state.renderTargets[2]), ResourceOf(View(renderer_.GetSceneTarget(2)->GetTexture())));
  EXPECT_EQ(state.depthStencil, nullptr);
  EXPECT_EQ(FormatOf(pixel.resources[0]), d3d::FORMAT_R16G16B16A16_FLOAT);  // the G-buffer colour
  EXPECT_EQ(pixel.resources[1], View(renderer_.GetSceneTarget(0)->GetTexture()));
  EXPECT_EQ(FormatOf(pixel.resources[2]), d3d::FORMAT_R8G8B8A8_UINT);
  EXPECT_EQ(FormatOf(pixel.resources[3]), d3d::FORMAT_R16G16_UINT);
  EXPECT_EQ(FormatOf(pixel.resources[4]), d3d::FORMAT_R32_TYPELESS);  // the depth
  vrx::Texture* white = device_->GetWhiteTexture();
  vrx::Texture* black = device_->GetBlackTexture();
  EXPECT_EQ(pixel.resources[5], View(renderer_.GetSSAO()->GetResult()->GetTexture()));
  EXPECT_EQ(pixel.resources[6], View(Deferred().GetGPUBuffer()));
  EXPECT_EQ(pixel.resources[7], View(renderer_.GetTurnAreaBuffer()));
  EXPECT_EQ(pixel.resources[8], View(white));  // no turn area
  EXPECT_EQ(pixel.resources[10], nullptr);
  EXPECT_EQ(pixel.resources[21], View(black));  // no mirror
  EXPECT_EQ(pixel.resources[24], View(black));  // no reflections
  EXPECT_EQ(pixel.resources[12], View(renderer_.GetClusterLightIndexBuffer()));
  EXPECT_EQ(pixel.constantBuffers[4], Native(renderer_.GetViewConstants()));
  EXPECT_EQ(pixel.samplers[0], Sampler(0));
  EXPECT_EQ(pixel.samplers[1], Sampler(2));

  // With a mirror its image stands at 21; with an active turn area its mask is the area mask.
  vrx::RenderTarget* mask = Keep(MakeTarget(RenderDataFormat::R8G8B8A8_UNORM, 4, 4));
  actor_->mirror = &mirrorCamera_;
  actor_->areas.resize(1);
  actor_->areas[0].mask = mask->GetTexture();
  Frame();
  const std::vector<const d3d::StateSnapshot*> withMirror = DrawsIn("Deferred");
  ASSERT_EQ(withMirror.size(), 3u);
  const d3d::StageBindings& mirrored = withMirror[2]->state.stages[kPixel];
  EXPECT_EQ(FormatOf(mirrored.resources[21]), d3d::FORMAT_R8G8B8A8_UNORM);
  EXPECT_NE(mirrored.resources[21], View(black));
  EXPECT_EQ(mirrored.resources[8], View(mask->GetTexture()));

  // An outline target picks the outline variant and stands at 10; a shadow mask at 9.
  vrx::RenderTarget* lit = Keep(MakeTarget(RenderDataFormat::R16G16B16A16_FLOAT, kWidth, kHeight));
  tenvo::graphics::DeferredLightingInputs in;
  in.litTarget = lit;
  in.outline = mask->GetTexture();
  in.shadowMask = black;
  context_->ClearLog();
  renderer_.RenderDeferredLighting(renderer_ptr(), in);
  ASSERT_EQ(DrawsWith("post_deferred_ex_outline").size(), 1u);
  const d3d::StageBindings& outlined = DrawsWith("post_deferred_ex_outline")[0]->state.stages[kPixel];
  EXPECT_EQ(outlined.resources[10], View(mask->GetTexture()));
  EXPECT_EQ(outlined.resources[9], View(black));
  EXPECT_TRUE(DrawsWith("post_deferred").empty());
}

TEST_F(SceneFrameTest, TheScreenPassesRunInTheirStepsOnTheTargetsTheFrameGivesThem) {
  // With reflections, god rays and the outline: every screen pass in its place.
  renderer_.Finalize();
  Initialize(1);
  tenvo::graphics::GodRayParam rays;
  ASSERT_TRUE(rays.Create(kWidth / 2, kHeight / 2));
  actor_->godRay = &rays;
  Frame();
  EXPECT_EQ(Markers(), (std::vector<std::string>{"SceneRenderer::Render", "ShadowMap", "ZPrePass", "OpaqueNormal", "HiZBuild",
                                                 "SSAO", "Deferred", "SSR", "Transparent0", "ToneMap", "Transparent2", "Glow",
                                                 "GodRay"}));
  // The outline target joins the lighting, which reads the occlusion and the reflections.
  const std::vector<const d3d::StateSnapshot*> deferred = DrawsIn("Deferred");
  ASSERT_EQ(deferred.size(), 4u);  // after the shadow mask's two draws
  EXPECT_EQ(deferred[2]->state.stages[kPixel].shader->GetDebugName(), "post_outline_ex_source");
  const d3d::StageBindings& lit = deferred[3]->state.stages[kPixel];
  EXPECT_EQ(lit.shader->GetDebugName(), "post_deferred_ex_outline");
  EXPECT_EQ(FormatOf(lit.resources[10]), d3d::FORMAT_R16G16_FLOAT);
  EXPECT_EQ(lit.resources[5], View(renderer_.GetSSAO()->GetResult()->GetTexture()));
  EXPECT_EQ(lit.resources[24], View(renderer_.GetSSR()->GetResult()->GetTexture()));
  EXPECT_EQ(lit.constantBuffers[2], Native(renderer_.GetOutline()->GetConstants()));
  EXPECT_EQ(lit.resources[25], View(renderer_.GetToneMapping()->GetExposureTexture()));
  // The reflections trace at half size after the reflection inputs were drawn with passes 5 and 1.
  const std::vector<const d3d::StateSnapshot*> trace = DrawsWith("post_ssr");
  ASSERT_EQ(trace.size(), 1u);
  EXPECT_EQ(trace[0]->state.renderTargets[0]->PeekResource()->GetSubresourceLayout(0).width, kWidth / 2);
  EXPECT_EQ(actor_->probe.passes, (std::vector<uint32_t>{4, 0, 5, 1, 6, 1, 7}));
  // The tone map reads current and writes spare; the glow and the god rays follow on the swapped pair.
  ASSERT_EQ(DrawsWith("post_tonemap").size(), 1u);
  ASSERT_EQ(DrawsWith("post_glowcombine").size(), 1u);
  ASSERT_EQ(DrawsWith("post_godraycombine").size(), 1u);
  const d3d::StateSnapshot* glow = DrawsWith("post_glowcombine")[0];
  const d3d::StateSnapshot* rays0 = DrawsWith("post_godraycombine")[0];
  EXPECT_EQ(ResourceOf(rays0->state.stages[kPixel].resources[0]), ResourceOf(glow->state.renderTargets[0]));
  EXPECT_NE(ResourceOf(rays0->state.renderTargets[0]), ResourceOf(glow->state.renderTargets[0]));

  // Without the SSAO flag the result is cleared unoccluded; without the sky, no god rays; SSR
  // quality 0 leaves "black" at 24.
  renderer_.flags &= ~(SceneRenderer::kFlagSSAO);
  renderer_.sceneDrawEnabled = false;
  renderer_.RecreateSSR(0);
  EXPECT_EQ(renderer_.GetSSR(), nullptr);
  Frame();
  const std::vector<std::string> markers = Markers();
  EXPECT_EQ(std::count(markers.begin(), markers.end(), "SSAO"), 0);
  EXPECT_EQ(std::count(markers.begin(), markers.end(), "GodRay"), 0);
  EXPECT_EQ(std::count(markers.begin(), markers.end(), "SSR"), 0);
  bool cleared = false;
  for (const d3d::LogEntry& entry : context_->GetLog()) {
    if (entry.command == d3d::Command::ClearRenderTargetView &&
        ResourceOf(static_cast<const d3d::View*>(entry.objects[0])) ==
            ResourceOf(View(renderer_.GetSSAO()->GetResult()->GetTexture()))) {
      cleared = entry.values[0] == 1.0f && entry.values[3] == 0.0f;
    }
  }
  EXPECT_TRUE(cleared);
  ASSERT_EQ(DrawsIn("Deferred").size(), 4u);
  EXPECT_EQ(DrawsIn("Deferred")[3]->state.stages[kPixel].resources[24], View(device_->GetBlackTexture()));
  // Every pass gave its targets back: the next frame makes none.
  const uint32_t pooled = Graphics().GetPooledCount();
  Frame();
  EXPECT_EQ(Graphics().GetPooledCount(), pooled);
  actor_->godRay = nullptr;
}

TEST_F(SceneFrameTest, TheVolumeFogRendersAfterTheReflectionsAndClearsOnceWhileOff) {
  renderer_.Finalize();
  Initialize(1);
  ASSERT_NE(renderer_.GetVolumeFog(), nullptr);
  renderer_.volumeFogEnvironment.enable = 1.0f;
  Frame();
  std::vector<std::string> markers = Markers();
  const auto ssr = std::find(markers.begin(), markers.end(), "SSR");
  ASSERT_NE(ssr, markers.end());
  ASSERT_NE(ssr + 1, markers.end());
  EXPECT_EQ(*(ssr + 1), "VolumeFogRender");
  EXPECT_EQ(renderer_.GetVolumeFog()->intensity, 1.0f);
  // A map mask at 0.25 leaves three quarters of the fog.
  ASSERT_NE(renderer_.GetMapMask(), nullptr);
  renderer_.GetMapMask()->intensity = vrx::Tween<float>{0.25f, 0.25f, 0.25f};
  Prepare();
  EXPECT_EQ(renderer_.GetVolumeFog()->intensity, 0.75f);
  renderer_.GetMapMask()->intensity = vrx::Tween<float>{};
  Frame();
  // The composite draws from current into spare over the frame's depth.
  ASSERT_EQ(DrawsWith("post_volumetric_fog_combine").size(), 1u);
  const d3d::StateSnapshot* combine = DrawsWith("post_volumetric_fog_combine")[0];
  EXPECT_EQ(combine->state.stages[kPixel].resources[2], View(renderer_.GetVolumeFog()->GetScattering()));
  EXPECT_NE(ResourceOf(combine->state.stages[kPixel].resources[0]), ResourceOf(combine->state.renderTargets[0]));

  // Without flag 0x200000 the fog is off: no pass, and the scattering volume cleared once.
  const auto scatteringClears = [&] {
    const d3d::Resource* scattering = static_cast<vrx::TextureDX11*>(renderer_.GetVolumeFog()->GetScattering())->GetResource();
    uint32_t clears = 0;
    for (const d3d::LogEntry& entry : context_->GetLog()) {
      clears += entry.command == d3d::Command::Dispatch && ResourceOf(entry.snapshot->state.computeUavs[0]) == scattering;
    }
    return clears;
  };
  renderer_.flags &= ~SceneRenderer::kFlagVolumeFog;
  Frame();
  markers = Markers();
  EXPECT_EQ(std::count(markers.begin(), markers.end(), "VolumeFogRender"), 0);
  EXPECT_EQ(renderer_.GetVolumeFog()->intensity, 0.0f);
  EXPECT_EQ(scatteringClears(), 1u);
  Frame();
  EXPECT_EQ(scatteringClears(), 0u);
  // A new volumetric quality makes the fog again, which clears once more.
  renderer_.RecreateVolumeFog(0);
  Frame();
  EXPECT_EQ(scatteringClears(), 1u);
}

TEST_F(SceneFrameTest, AResizeOrAQualityChangeMakesThePassesAgainAtTheirSizeWithAWhiteOcclusion) {
  ASSERT_NE(renderer_.GetSSAO(), nullptr);
  EXPECT_EQ(renderer_.GetSSAO()->GetWidth(), kWidth / 2);  // quality 0: half size
  EXPECT_EQ(renderer_.GetSSR(), nullptr);
  const auto whiteClears = [&] {
    uint32_t clears = 0;
    const d3d::Resource* result = ResourceOf(View(renderer_.GetSSAO()->GetResult()->GetTexture()));
    for (const d3d::LogEntry& entry : context_->GetLog()) {
      if (entry.command == d3d::Command::ClearRenderTargetView &&
          ResourceOf(static_cast<const d3d::View*>(entry.objects[0])) == result && entry.values[0] == 1.0f &&
          entry.values[3] == 0.0f) {
        ++clears;
      }
    }
    return clears;
  };
  context_->ClearLog();
  renderer_.RecreateSSAO(3);
  EXPECT_EQ(renderer_.GetSSAO()->GetWidth(), kWidth);
  EXPECT_EQ(renderer_.GetSSAO()->GetSampleCount(), 16);
  EXPECT_EQ(whiteClears(), 1u);

  renderer_.RecreateSSR(2);
  context_->ClearLog();
  renderer_.OnResize(2 * kWidth, 2 * kHeight);
  EXPECT_EQ(renderer_.GetSSAO()->GetWidth(), 2 * kWidth);  // the quality stays
  EXPECT_EQ(whiteClears(), 1u);
  ASSERT_NE(renderer_.GetGlow(), nullptr);
  EXPECT_EQ(renderer_.GetGlow()->GetHalfWidth(), kWidth);
  ASSERT_NE(renderer_.GetSSR(), nullptr);
  EXPECT_EQ(renderer_.GetSSR()->GetWidth(), kWidth);
  EXPECT_EQ(renderer_.GetSSR()->GetSteps(), 64);
}

TEST_F(SceneFrameTest, ResetsAskTheOcclusionAndToneMapToStartAgainUnlessAnEventKeepsThem) {
  tenvo::graphics::ToneMapping* tone = renderer_.GetToneMapping();
  tenvo::graphics::SSAORenderer* ssao = renderer_.GetSSAO();
  ASSERT_NE(tone, nullptr);
  ASSERT_NE(ssao, nullptr);
  Prepare();
  Prepare();
  EXPECT_EQ(tone->GetConstantWords()[tenvo::graphics::ToneMapping::kWordReset], 0.0f);
  tone->lowPercentile = 10.0f;
  ssao->lightVector = vmath::Vector3(0.0f, 1.0f, 0.0f);
  renderer_.ResetForEvent(true);
  Prepare();
  EXPECT_EQ(tone->GetConstantWords()[tenvo::graphics::ToneMapping::kWordReset], 0.0f);
  EXPECT_EQ(tone->lowPercentile, 70.0f);
  EXPECT_EQ(ssao->lightVector.x, 0.5f);
  renderer_.ResetForMap();
  Prepare();
  EXPECT_EQ(tone->GetConstantWords()[tenvo::graphics::ToneMapping::kWordReset], 1.0f);
  Prepare();
  EXPECT_EQ(tone->GetConstantWords()[tenvo::graphics::ToneMapping::kWordReset], 0.0f);
}

// The charas' interaction spheres in running frames: the gathered spheres become the instance
// culling's colliders, the frame that asked hands its feedback slot to the culling, and what the
// GPU writes there reaches each sphere as contact bits once the slot's label is done.
TEST_F(SceneFrameTest, TheFramesSpheresAreTheCullingsCollidersAndTheirContactBitsComeBackFramesLater) {
  tenvo::graphics::InstanceCollisionFeedback* feedback = renderer_.GetCollisionFeedback();
  ASSERT_NE(feedback, nullptr);
  actor_->spheres.resize(2);
  actor_->spheres[0].record = {vmath::Vector3(1.0f, 2.0f, 3.0f), 0.5f, 0.1f};
  actor_->spheres[1].record = {vmath::Vector3(4.0f, 5.0f, 6.0f), 0.25f, 0.3f};
  uint32_t frame = 99;
  Prepare();
  const uint32_t* colliders = graphics_test::BufferWords(renderer_.GetColliderBuffer());
  const std::vector<float> expected = {1.0f, 2.0f, 3.0f, 0.5f, 0.1f, 0.0f, 0.0f, 0.0f,
                                       4.0f, 5.0f, 6.0f, 0.25f, 0.3f, 0.0f, 0.0f, 0.0f, 0.0f};
  for (size_t i = 0; i < expected.size(); ++i) {
    float value = 0.0f;
    std::memcpy(&value, colliders + i, sizeof value);
    EXPECT_EQ(value, expected[i]) << i;
  }
  // Both spheres asked in frame 0's slot, which went on its way with the frame.
  EXPECT_EQ(actor_->spheres[0].requestId, 0u);
  EXPECT_EQ(actor_->spheres[1].requestId, 1u);
  vrx::GPUBuffer* const* buffers = feedback->GetSignalledBuffers(&frame);
  ASSERT_NE(buffers, nullptr);
  EXPECT_EQ(frame, 0u);
  EXPECT_EQ(feedback->GetRingCounter(), 1u);
  // The culling found a ground of material 140 under the first and 130 under the second.
  graphics_test::BufferWords(buffers[0])[0] = 0x2000000;
  graphics_test::BufferWords(buffers[0])[1] = 0x1000000;

  // While the GPU works, the spheres wait and the frame asks nothing: no slot for the culling.
  Prepare();
  EXPECT_EQ(feedback->GetSignalledBuffers(&frame), nullptr);
  EXPECT_EQ(actor_->spheres[0].contactBits, 0u);
  d3d::Environment::Get().AdvanceGpu();
  Prepare();
  EXPECT_EQ(actor_->spheres[0].contactBits, 0u);
  EXPECT_EQ(actor_->spheres[1].contactBits, 0u);
  // Read back at the end of that frame, answered at the next gathering, which asks again.
  Prepare();
  EXPECT_EQ(actor_->spheres[0].contactBits, 0x2000000u);
  EXPECT_EQ(actor_->spheres[1].contactBits, 0x1000000u);
  EXPECT_EQ(actor_->spheres[0].GetContactMaterial(), 140);
  EXPECT_EQ(actor_->spheres[1].GetContactMaterial(), 130);
  EXPECT_EQ(actor_->spheres[1].requestId, (1u << 16) | 1u);
  ASSERT_NE(feedback->GetSignalledBuffers(&frame), nullptr);
  EXPECT_EQ(frame, 1u);
}

TEST_F(SceneFrameTest, TheMirrorPassesDrawWithTheMirrorConstantsAndNoClusteredLightsThenRestore) {
  actor_->mirror = &mirrorCamera_;
  Frame();
  const std::vector<const d3d::StateSnapshot*> opaque = DrawsIn("MirrorOpaque");
  ASSERT_EQ(opaque.size(), 1u);
  const d3d::Buffer* mirrorConstants = Native(renderer_.GetMirrorConstants());
  for (const d3d::StageBindings& stage : opaque[0]->state.stages) EXPECT_EQ(stage.constantBuffers[0], mirrorConstants);
  EXPECT_EQ(opaque[0]->state.stages[kPixel].resources[12], View(renderer_.GetEmptyLightIndexBuffer()));
  EXPECT_EQ(opaque[0]->state.stages[kVertex].resources[12], View(renderer_.GetEmptyLightIndexBuffer()));
  EXPECT_EQ(opaque[0]->state.renderTargetCount, 4u);
  EXPECT_EQ(FormatOf(opaque[0]->state.renderTargets[0]), d3d::FORMAT_R8G8B8A8_UNORM);
  // The mirror's constants hold its camera and plane.
  const std::vector<uint8_t>& bytes = opaque[0]->Constants(d3d::ShaderStage::Pixel, 0);
  EXPECT_EQ(Floats(bytes, tenvo::graphics::frame_constants::kClipPlane, 4),
            (std::vector<float>{0.0f, 1.0f, 0.0f, 0.0f}));
  EXPECT_EQ(Floats(bytes, 3, 1)[0], mirrorCamera_.view.col[3].x);
  ASSERT_EQ(DrawsIn("MirrorDeferred").size(), 1u);
  EXPECT_EQ(DrawsIn("MirrorDeferred")[0]->state.stages[kPixel].resources[12],
            View(renderer_.GetEmptyLightIndexBuffer()));

  // After the mirror the frame's constants and the cluster buffer are back.
  const std::vector<const d3d::StateSnapshot*> prePass = DrawsIn("ZPrePass");
  ASSERT_EQ(prePass.size(), 1u);
  const d3d::Buffer* frameConstants = Native(renderer_.GetFrameConstants());
  for (const d3d::StageBindings& stage : prePass[0]->state.stages) EXPECT_EQ(stage.constantBuffers[0], frameConstants);
  EXPECT_EQ(prePass[0]->state.stages[kPixel].resources[12], View(renderer_.GetClusterLightIndexBuffer()));
  EXPECT_EQ(prePass[0]->state.stages[kVertex].resources[12], View(renderer_.GetClusterLightIndexBuffer()));
}

TEST_F(SceneFrameTest, TheFrameConstantsReachTheDrawsWholeAndKeepTheLightFloatsWithoutALightButNotTheScale) {
  view_.renderScaleX = 0.5f;
  view_.renderScaleY = 0.75f;
  Frame();
  const std::vector<const d3d::StateSnapshot*> opaque = DrawsIn("OpaqueNormal");
  ASSERT_EQ(opaque.size(), 1u);
  const std::vector<uint8_t>& bytes = opaque[0]->Constants(d3d::ShaderStage::Pixel, 0);
  ASSERT_EQ(bytes.size(), SceneRenderer::kFrameConstantBytes);
  EXPECT_EQ(std::memcmp(bytes.data(), renderer_.GetFrameConstantsCopy(), bytes.size()), 0);
  EXPECT_EQ(Floats(bytes, 132, 16), std::vector<float>(tenvo::graphics::kSampleOffsets, tenvo::graphics::kSampleOffsets + 16));
  EXPECT_EQ(Floats(bytes, 96, 4),
            (std::vector<float>{64.0f, 36.0f, 1.0f / 64.0f, 1.0f / 36.0f}));
  EXPECT_EQ(Floats(bytes, 192, 6), (std::vector<float>{0.0f, 0.0f, 0.0f, -1.0f, 0.5f, 0.75f}));

  // A frame without a directional light keeps the light's floats of the last one, but not the
  // render scale of the last one.
  const std::vector<float> before = Floats(bytes, 100, 7);
  view_.renderScaleX = 1.0f;
  renderer_.Reset();
  renderer_.GetLightList()->directionalLights.RemoveAll();
  renderer_.Prepare(renderer_ptr(), view_);
  const float* copy = renderer_.GetFrameConstantsCopy();
  EXPECT_EQ(std::vector<float>(copy + 100, copy + 107), before);
  EXPECT_EQ(copy[196], 1.0f);
}

TEST_F(SceneFrameTest, PreparationWritesTheTurnAreasViewConstantsQuadAndColourFilter) {
  actor_->areas.resize(3);
  const int32_t keys[3] = {2, 1, 2};
  for (uint32_t i = 0; i < 3; ++i) {
    actor_->areas[i].key = keys[i];
    actor_->areas[i].values[0] = static_cast<float>(i);
  }
  actor_->areas[2].minX = 1.0f;
  actor_->areas[2].minZ = 2.0f;
  actor_->areas[2].maxX = 3.0f;
  actor_->areas[2].maxZ = 6.0f;
  view_.renderScaleX = 0.5f;
  view_.renderScaleY = 0.75f;
  Prepare();
  EXPECT_FALSE(renderer_.IsColorFilterActive());  // white, and no map mask

  vrx::Renderer* renderer = renderer_ptr();
  auto* views = static_cast<vrx::ConstantBufferDX11*>(renderer_.GetViewConstants())->GetBuffer();
  uint32_t words[16];
  std::memcpy(words, views->GetSubresourceData(0), sizeof words);
  float floats[16];
  std::memcpy(floats, words, sizeof words);
  EXPECT_EQ(words[0], 3u);
  EXPECT_EQ(std::vector<float>(floats + 4, floats + 8), (std::vector<float>{1.0f, 2.0f, 0.5f, 0.25f}));
  // The areas by key, equal keys in gathering order.
  auto* areas = static_cast<vrx::GPUBufferDX11*>(renderer_.GetTurnAreaBuffer())->GetObjects().buffer;
  const auto* records = reinterpret_cast<const float*>(areas->GetSubresourceData(0));
  EXPECT_EQ(records[16], 1.0f);
  EXPECT_EQ(records[32 + 16], 0.0f);
  EXPECT_EQ(records[64 + 16], 2.0f);

  // The full-screen quad samples only the part the frame draws.
  auto* quad = static_cast<vrx::VertexBufferDX11*>(renderer_.GetQuad())->GetObjects().buffer;
  std::vector<float> vertices(16);
  std::memcpy(vertices.data(), quad->GetSubresourceData(0), 16 * sizeof(float));
  EXPECT_EQ(vertices, (std::vector<float>{1, 1, 0.5f, 0, -1, 1, 0, 0, 1, -1, 0.5f, 0.75f, -1, -1, 0, 0.75f}));

  renderer_.sceneColor.Start(vmath::Vector4(1.0f, 0.5f, 1.0f, 1.0f), 0.0f, vrx::kEasingLinear);
  renderer_.Reset();
  renderer_.Prepare(renderer, view_);
  EXPECT_TRUE(renderer_.IsColorFilterActive());
}

TEST_F(SceneFrameTest, TheTurnAreaBufferFollowsAreasThatComeGoAndComeBack) {
  auto* areas = static_cast<vrx::GPUBufferDX11*>(renderer_.GetTurnAreaBuffer())->GetObjects().buffer;
  const auto record = [areas](uint32_t index) {
    const auto* floats = reinterpret_cast<const float*>(areas->GetSubresourceData(0));
    return std::vector<float>(floats + 32 * index, floats + 32 * (index + 1));
  };
  const std::vector<float> empty(32, 0.0f);
  Prepare();
  Prepare();
  EXPECT_EQ(record(0), empty);

  actor_->areas.resize(2);
  actor_->areas[0].key = 1;
  actor_->areas[0].values[0] = 5.0f;
  actor_->areas[1].key = 2;
  actor_->areas[1].values[0] = 6.0f;
  Prepare();
  EXPECT_EQ(record(0)[16], 5.0f);
  EXPECT_EQ(record(1)[16], 6.0f);

  // One area goes: its record is cleared; then the other.
  actor_->areas.resize(1);
  Prepare();
  EXPECT_EQ(record(0)[16], 5.0f);
  EXPECT_EQ(record(1), empty);
  actor_->areas.clear();
  Prepare();
  Prepare();
  EXPECT_EQ(record(0), empty);
  EXPECT_EQ(record(1), empty);

  actor_->areas.resize(1);
  actor_->areas[0].values[0] = 7.0f;
  Prepare();
  EXPECT_EQ(record(0)[16], 7.0f);
  EXPECT_EQ(record(1), empty);
}

TEST_F(SceneFrameTest, SplitsWaitingForARefreshGetTheFrameBudgetUnlessConfiguredBelowIt) {
  vrx::ShadowMapRenderer shadow;
  vrx::ShadowMapRenderer::InitParam settings;
  settings.splitCount = 3;
  settings.splits[0].budget = 16;
  settings.splits[1].budget = 128;
  settings.splits[2].budget = 128;
  shadow.Initialize(settings);
  shadow.GetSplit(0).dirty = 1;
  shadow.GetSplit(1).dirty = 1;
  const uint32_t low = shadow.GetSplit(0).budget;
  const uint32_t kept = shadow.GetSplit(2).budget;
  for (int frame = 0; frame < 2; ++frame) {
    capture_.Clear();
    SceneRenderer::ApplySplitBudget(shadow, SceneRenderer::kSplitBudget, true);
    EXPECT_EQ(shadow.GetSplit(0).budget, low);
    EXPECT_EQ(shadow.GetSplit(1).budget, 32u);
    EXPECT_EQ(shadow.GetSplit(2).budget, kept);  // nothing to refresh
    EXPECT_NE(Logged().find(SceneRenderer::kBudgetMessage), std::string::npos) << frame;
  }
  shadow.Finalize();
}

TEST_F(SceneFrameTest, ResettingForAMapBringsBackTheDefaultsAndNegaPosiDrawsOnlyWhileAbove0) {
  renderer_.sceneColor.Start(vmath::Vector4(0.4f, 0.4f, 0.4f, 1.0f), 0.0f, vrx::kEasingLinear);
  renderer_.selfVariation = true;
  renderer_.sunAngles.Start(vrx::Vector2{0.1f, 0.2f}, 0.0f, vrx::kEasingLinear);
  renderer_.sceneDrawEnabled = false;
  Prepare();
  EXPECT_TRUE(renderer_.IsColorFilterActive());
  renderer_.ResetForMap();
  EXPECT_EQ(renderer_.sceneColor.current.x, 1.0f);
  EXPECT_EQ(renderer_.sceneColor.target.y, 1.0f);
  EXPECT_FALSE(renderer_.selfVariation);
  EXPECT_EQ(renderer_.sunAngles.current.x, SceneRenderer::kSunElevation);
  EXPECT_EQ(renderer_.sunAngles.current.y, SceneRenderer::kSunAzimuth);
  EXPECT_TRUE(renderer_.sceneDrawEnabled);
  EXPECT_FALSE(renderer_.IsColorFilterActive());

  tenvo::graphics::NegaPosiRenderer* negaPosi = renderer_.GetNegaPosi();
  ASSERT_NE(negaPosi, nullptr);
  Frame();
  EXPECT_TRUE(DrawsWith("post_negaposi").empty());
  negaPosi->StartFade(0.6f, 0.0f, vrx::kKeepEasing);
  Frame();
  const std::vector<const d3d::StateSnapshot*> inverted = DrawsWith("post_negaposi");
  ASSERT_EQ(inverted.size(), 1u);
  EXPECT_EQ(Floats(inverted[0]->Constants(d3d::ShaderStage::Pixel, 2), 0, 1)[0], 0.6f);
  EXPECT_EQ(inverted[0]->state.stages[kPixel].samplers[0], Sampler(0));
  EXPECT_EQ(FormatOf(inverted[0]->state.stages[kPixel].resources[0]), d3d::FORMAT_R16G16B16A16_FLOAT);
  renderer_.ResetForMap();
  EXPECT_FALSE(negaPosi->IsActive());
}

TEST_F(SceneFrameTest, TheLateScreenPassesRunInTheirStepsWhenTheirSwitchesAllow) {
  renderer_.flags &= ~SceneRenderer::kFlagOutline;
  tenvo::graphics::RenderQuality quality;
  renderer_.renderQuality = &quality;
  tenvo::graphics::DOFRenderer* dof = renderer_.GetDOF();
  tenvo::graphics::MotionBlurRenderer* blur = renderer_.GetMotionBlur();
  tenvo::graphics::MonotoneRenderer* monotone = renderer_.GetMonotone();
  ASSERT_NE(dof, nullptr);
  ASSERT_NE(blur, nullptr);
  ASSERT_NE(monotone, nullptr);
  // Everything asked for, but the options are off: depth of field and FXAA wait for them.
  dof->active = true;
  blur->mode = tenvo::graphics::MotionBlurRenderer::kModeRadial;
  blur->layer = tenvo::graphics::MotionBlurRenderer::kLayerApplication;
  blur->SetFade(0.0f, 0.0f, 0.0f);
  monotone->strength.Start(0.5f, 0.0f, vrx::kEasingLinear);
  Frame();
  EXPECT_TRUE(DrawsWith("post_dof_bokeh").empty());
  EXPECT_TRUE(DrawsWith("post_fxaa_opaque").empty());
  // A blur of the application's layer is not the scene's to draw, nor part of what goes over the
  // frame image before the UI: the application draws it once UI layers 20 and 21 are on.
  EXPECT_TRUE(DrawsWith("post_motion_blur_radial").empty());
  renderer_.RenderOverFrame(renderer_ptr(), backBuffer_);
  EXPECT_TRUE(DrawsWith("post_motion_blur_radial").empty());
  EXPECT_TRUE(renderer_.RenderBlurOverUi(renderer_ptr(), backBuffer_));
  EXPECT_EQ(DrawsWith("post_motion_blur_radial").size(), 1u);
  ASSERT_EQ(DrawsWith("post_monotone").size(), 1u);

  quality.depthOfField = quality.fxaa = true;
  blur->layer = tenvo::graphics::MotionBlurRenderer::kLayerScene;
  Frame();
  const std::vector<std::string> markers = Markers();
  EXPECT_NE(std::find(markers.begin(), markers.end(), "MotionBlur"), markers.end());
  const std::vector<const d3d::StateSnapshot*> bokeh = DrawsIn("Transparent2");
  ASSERT_FALSE(bokeh.empty());
  EXPECT_EQ(bokeh.back()->state.stages[kPixel].shader->GetDebugName(), "post_dof_bokeh");
  // Motion blur, monotone, FXAA: in that order, the last before the copy to the back buffer.
  std::vector<std::string> late;
  for (const d3d::LogEntry& entry : context_->GetLog()) {
    if (entry.snapshot == nullptr || entry.command != d3d::Command::Draw) continue;
    const d3d::Shader* shader = entry.snapshot->state.stages[kPixel].shader;
    const std::string name = shader != nullptr ? shader->GetDebugName() : "";
    if (name == "post_motion_blur_radial" || name == "post_monotone" || name == "post_fxaa_opaque") late.push_back(name);
  }
  EXPECT_EQ(late, (std::vector<std::string>{"post_motion_blur_radial", "post_monotone", "post_fxaa_opaque"}));

  // With SMAA too, SMAA wins over FXAA; the temporal resolve runs before it.
  quality.smaa = quality.taa = true;
  Frame();
  std::vector<std::string> antiAliasing;
  for (const d3d::LogEntry& entry : context_->GetLog()) {
    if (entry.snapshot == nullptr || entry.command != d3d::Command::Draw) continue;
    const d3d::Shader* shader = entry.snapshot->state.stages[kPixel].shader;
    const std::string name = shader != nullptr ? shader->GetDebugName() : "";
    if (name == "post_taa" || name == "post_smaa_final_p" || name == "post_fxaa_opaque") antiAliasing.push_back(name);
  }
  EXPECT_EQ(antiAliasing, (std::vector<std::string>{"post_taa", "post_smaa_final_p"}));

  // The map mask draws only while the colour filter is on: its intensity turns the filter on.
  EXPECT_TRUE(DrawsWith("post_map_mask").empty());
  renderer_.GetMapMask()->intensity.Start(0.5f, 0.0f, vrx::kEasingLinear);
  Frame();
  EXPECT_TRUE(renderer_.IsColorFilterActive());
  EXPECT_EQ(DrawsWith("post_map_mask").size(), 1u);

  // A map reset puts the depth of field, the blur and the monotone at rest and drops the history.
  renderer_.ResetForMap();
  EXPECT_FALSE(dof->active);
  EXPECT_EQ(blur->mode, tenvo::graphics::MotionBlurRenderer::kModeOff);
  EXPECT_EQ(monotone->strength.current, 0.0f);
  EXPECT_TRUE(renderer_.GetTAA()->IsResetPending());
  renderer_.renderQuality = nullptr;
}

TEST_F(SceneFrameTest, ResetGathersEffectsAtTheirDrawAlphaAndTheSunIntoTheAccumulator) {
  vrx::vfx::Manager effects;
  vrx::vfx::Manager::SetInstance(&effects);
  effects.ambientColor[3] = 0.5f;
  vrx::vfx::Instance instance;
  // An effect whose alpha follows the ambient alpha fully.
  vrx::vfx::Data ambientData;
  ambientData.ambientColorRatio = 1.0f;
  vrx::vfx::Instance weighted;
  weighted.manager = &effects;
  weighted.data = &ambientData;
  vrx::vfx::RenderLayerInfo fadedLayer;
  fadedLayer.opacity.current = 0.0f;
  vrx::vfx::Emitter data[4];
  AlphaModule* modules[4];
  vrx::vfx::EmitterInstance emitters[4];
  // Plain, ambient-weighted, hidden, and in a faded-out layer.
  emitters[0].alpha = 0.8f;
  emitters[1].alpha = 0.8f;
  emitters[1].instance = &weighted;
  emitters[2].flags = vrx::vfx::EmitterInstance::kFlagHidden;
  emitters[3].layer = &fadedLayer;
  for (uint32_t i = 0; i < 4; ++i) {
    modules[i] = new AlphaModule;
    data[i].AppendModule(modules[i]);  // owned by the emitter
    emitters[i].emitter = &data[i];
    (i == 1 ? weighted : instance).activeEmitters.PushBack(&emitters[i]);
  }
  ASSERT_TRUE(effects.AddInstance(&instance));
  ASSERT_TRUE(effects.AddInstance(&weighted));
  renderer_.Reset();
  vrx::vfx::Manager::SetInstance(nullptr);
  effects.RemoveInstance(&instance);
  effects.RemoveInstance(&weighted);
  weighted.data = nullptr;
  emitters[1].instance = nullptr;
  EXPECT_EQ(modules[0]->alphas, std::vector<float>{0.8f});
  EXPECT_EQ(modules[0]->into, &renderer_.GetAccumulator());
  EXPECT_EQ(modules[1]->alphas, std::vector<float>{0.4f});
  EXPECT_TRUE(modules[2]->alphas.empty());
  EXPECT_TRUE(modules[3]->alphas.empty());

  const vmath::Vector3 sun =
      tenvo::graphics::SunDirection(SceneRenderer::kSunElevation, SceneRenderer::kSunAzimuth, vmath::Inverse(camera_.view));
  const float* direction = renderer_.GetAccumulator().lightDirection;
  EXPECT_EQ(std::vector<float>(direction, direction + 3), (std::vector<float>{sun.x, sun.y, sun.z}));
}

TEST_F(SceneFrameTest, AFilterThatCoversTheScreenWithACaptureReplacesTheScene) {
  tenvo::graphics::ScreenCaptureFilter* filter = renderer_.GetCaptureFilter();
  tenvo::graphics::CrossFadeRenderer* crossFade = renderer_.GetCrossFade();
  ASSERT_NE(filter, nullptr);
  ASSERT_NE(crossFade, nullptr);
  vrx::ShadowMapRenderer* shadow = renderer_.GetShadowMapRenderer();
  ASSERT_NE(shadow, nullptr);
  // Covering without a capture: the frame is drawn as usual.
  filter->cover.Set(1.0f);
  Frame();
  EXPECT_EQ(Markers()[2], "ZPrePass");
  EXPECT_EQ(shadow->disabled, 0);
  // Fading in asks for a capture, which the frame's cross-fade step takes; the filter then draws
  // over the image inside the scene.
  filter->cover.Set(0.0f);
  filter->requestState = tenvo::graphics::ScreenCaptureFilter::kRequesting;
  filter->cover.Start(1.0f, 1.0f, vrx::kEasingLinear);
  Frame();
  EXPECT_TRUE(filter->HasCapture());
  EXPECT_EQ(DrawsWith("post_colorcorrect").size(), 1u);

  // Covering with the capture: no scene pass, the filter's image copied into the back buffer.
  const auto expectReplaced = [&] {
    EXPECT_EQ(Markers(), (std::vector<std::string>{"SceneRenderer::Render", "ShadowMap"}));
    const std::vector<const d3d::LogEntry*> draws = Logged(d3d::Command::Draw);
    ASSERT_FALSE(draws.empty());
    const d3d::BoundState& last = draws.back()->snapshot->state;
    EXPECT_EQ(ResourceOf(last.renderTargets[0]), ResourceOf(View(backBuffer_->GetTexture())));
    EXPECT_EQ(last.viewport.width, static_cast<float>(kWidth));
    EXPECT_EQ(last.viewport.height, static_cast<float>(kHeight));
    EXPECT_EQ(DrawsWith("post_colorcorrect").size(), 1u);
  };
  filter->requestState = 0;  // the cover's target is 1: it covers before it gets there
  Frame();
  expectReplaced();
  // No one sees the scene's shadows meanwhile: they are not drawn.
  EXPECT_EQ(shadow->disabled, 1);
  filter->cover.Set(1.0f);
  Frame();
  expectReplaced();
  // The frame of a field that does not draw shows the filter too.
  context_->ClearLog();
  renderer_.RenderWithoutScene(renderer_ptr());
  ASSERT_FALSE(Logged(d3d::Command::Draw).empty());
  EXPECT_EQ(ResourceOf(Logged(d3d::Command::Draw).back()->snapshot->state.renderTargets[0]),
            ResourceOf(View(backBuffer_->GetTexture())));

  // A map reset puts the filter back at rest.
  renderer_.ResetForMap();
  EXPECT_FALSE(filter->Covers());
  Frame();
  EXPECT_EQ(Markers()[2], "ZPrePass");
  EXPECT_EQ(shadow->disabled, 0);
}

TEST_F(SceneFrameTest, TheApplicationTakesAndDrawsTheFilterOfVariantsOneAndTwoOverTheWholeFrame) {
  tenvo::graphics::ScreenCaptureFilter* filter = renderer_.GetCaptureFilter();
  tenvo::graphics::CrossFadeRenderer* crossFade = renderer_.GetCrossFade();
  ASSERT_NE(filter, nullptr);
  ASSERT_NE(crossFade, nullptr);
  // The last draw into the frame is the tint, over all of it, after a copy of what lies under it.
  const auto expectDrawnOverFrame = [&](const d3d::Resource* under) {
    const std::vector<const d3d::StateSnapshot*> tint = DrawsWith("post_monotone");
    ASSERT_EQ(tint.size(), 1u);
    EXPECT_EQ(ResourceOf(tint[0]->state.renderTargets[0]), ResourceOf(View(backBuffer_->GetTexture())));
    EXPECT_EQ(tint[0]->state.viewport.width, static_cast<float>(kWidth));
    EXPECT_EQ(tint[0]->state.viewport.height, static_cast<float>(kHeight));
    const std::vector<const d3d::StateSnapshot*> copies = DrawsWith("post_copy");
    ASSERT_FALSE(copies.empty());
    EXPECT_EQ(ResourceOf(copies.back()->state.renderTargets[0]), ResourceOf(View(backBuffer_->GetTexture())));
    EXPECT_EQ(ResourceOf(copies.back()->state.stages[kPixel].resources[0]), under);
  };
  for (const int32_t variant : {1, 2}) {
    SCOPED_TRACE(variant);
    renderer_.ResetForMap();
    filter->variant = variant;
    filter->requestState = tenvo::graphics::ScreenCaptureFilter::kRequesting;
    filter->cover.Start(1.0f, 1.0f, vrx::kEasingLinear);
    // Fading in: the scene neither takes the capture nor draws the filter; the application's
    // step does both, the capture first, so that the filter is not in it.
    Frame();
    EXPECT_FALSE(filter->HasCapture());
    EXPECT_TRUE(DrawsWith("post_colorcorrect").empty());
    context_->ClearLog();
    renderer_.RenderOverFrame(renderer_ptr(), backBuffer_);
    EXPECT_TRUE(filter->HasCapture());
    EXPECT_EQ(DrawsWith("post_colorcorrect").size(), 1u);
    // The live frame shows through: it is read through a copy, never in the pass that writes it.
    const d3d::Resource* frame = ResourceOf(View(backBuffer_->GetTexture()));
    const std::vector<const d3d::StateSnapshot*> copies = DrawsWith("post_copy");
    ASSERT_FALSE(copies.empty());
    const d3d::Resource* under = ResourceOf(copies.back()->state.stages[kPixel].resources[0]);
    EXPECT_NE(under, frame);
    expectDrawnOverFrame(under);
    const std::vector<const d3d::LogEntry*> draws = Logged(d3d::Command::Draw);
    EXPECT_TRUE(std::any_of(draws.begin(), draws.end(), [&](const d3d::LogEntry* draw) {
      const d3d::BoundState& state = draw->snapshot->state;
      return ResourceOf(state.renderTargets[0]) == under && ResourceOf(state.stages[kPixel].resources[0]) == frame;
    }));

    // Covering: no scene pass; the application draws the filter over the capture.
    filter->cover.Set(1.0f);
    filter->requestState = 0;
    Frame();
    EXPECT_EQ(Markers(), (std::vector<std::string>{"SceneRenderer::Render", "ShadowMap"}));
    EXPECT_TRUE(Logged(d3d::Command::Draw).empty());
    context_->ClearLog();
    renderer_.RenderOverFrame(renderer_ptr(), backBuffer_);
    expectDrawnOverFrame(ResourceOf(View(crossFade->GetCapture()->GetTexture())));
  }
  // In variant 0 the application leaves the filter to the scene.
  renderer_.ResetForMap();
  filter->cover.Set(1.0f);
  Frame();
  context_->ClearLog();
  renderer_.RenderOverFrame(renderer_ptr(), backBuffer_);
  EXPECT_TRUE(DrawsWith("post_colorcorrect").empty());
}

TEST_F(SceneFrameTest, AFrameWithoutTheFieldClearsTheBackBufferWithTheFrameConstantsBound) {
  context_->ClearLog();
  renderer_.RenderWithoutScene(renderer_ptr());
  uint32_t stages = 0;
  bool cleared = false;
  for (const d3d::LogEntry& entry : context_->GetLog()) {
    if (entry.command == d3d::Command::SetConstantBuffers && entry.args[0] == 0 &&
        entry.objects[0] == Native(renderer_.GetFrameConstants())) {
      stages |= 1u << static_cast<uint32_t>(entry.stage);
    }
    if (entry.command == d3d::Command::ClearRenderTargetView &&
        ResourceOf(static_cast<const d3d::View*>(entry.objects[0])) == ResourceOf(View(backBuffer_->GetTexture()))) {
      cleared = entry.values[0] == 0.0f && entry.values[3] == 1.0f;
    }
  }
  EXPECT_EQ(stages, (1u << d3d::kShaderStageCount) - 1);
  EXPECT_TRUE(cleared);
  EXPECT_TRUE(Logged(d3d::Command::Draw).empty());
}

TEST_F(SceneFrameTest, FinalizeReleasesEachObjectOnceAfterAPartialInitializeAndAgain) {
  renderer_.Finalize();
  renderer_.Finalize();
  EXPECT_EQ(renderer_.GetFrameConstants(), nullptr);
  EXPECT_EQ(renderer_.GetQuad(), nullptr);
  EXPECT_EQ(renderer_.GetNegaPosi(), nullptr);
  // Creations failing at different points of Initialize leave a renderer that renders what it
  // can and lets go of what it made, once.
  struct Case {
    d3d::Call call;
    uint32_t skip;
  };
  const Case cases[] = {{d3d::Call::CreateBuffer, 0},  {d3d::Call::CreateBuffer, 3},
                        {d3d::Call::CreateBuffer, 9},  {d3d::Call::CreateTexture2D, 1},
                        {d3d::Call::CreateTexture2D, 4}, {d3d::Call::CreateShaderResourceView, 6}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.call) * 100 + static_cast<int>(c.skip));
    d3d::Environment::Get().FailCall(c.call, c.skip);
    Initialize();
    Frame();
    renderer_.Finalize();
    renderer_.Finalize();
  }
  Initialize();
}

}  // namespace
}  // namespace graphics_scene_renderer_frame_test
