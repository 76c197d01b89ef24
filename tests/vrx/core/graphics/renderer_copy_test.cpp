// The renderer's GPU markers and its two full-screen copies (colour with the 16:9 crop, depth)
// over the Direct3D 11 stand-in.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/graphics/dx11/render_state_dx11.h"
#include "core/graphics/renderer.h"
#include "core/graphics/dx11/shader_dx11.h"
#include "core/graphics/dx11/texture_dx11.h"
#include "dx11_test_device.h"

namespace renderer_copy_test {
namespace {

namespace d3d = plat::d3d11;
using vrx::RenderDataFormat;

// Supplies the quad and the render targets for the copies, and helpers that turn the engine's
// objects into the native ones found in the logged state.
class RendererCopyTest : public test::DX11DeviceTest {
 protected:
  void SetUp() override {
    DX11DeviceTest::SetUp();
    vrx::BufferDesc desc;
    desc.size = 64;
    desc.stride = 16;
    desc.dynamic = 1;
    const float quad[16] = {1, 1, 1, 0, -1, 1, 0, 0, 1, -1, 1, 1, -1, -1, 0, 1};
    quad_.reset(device_->CreateVertexBuffer(desc, quad));
    ASSERT_NE(quad_, nullptr);
  }
  // The quad and the targets are freed before the base fixture takes down the device that made
  // them.
  void TearDown() override {
    quad_.reset();
    targets_.clear();
    DX11DeviceTest::TearDown();
  }

  // The fixture owns the target and the caller borrows it until TearDown. Growing the vector moves
  // the unique_ptrs but not the targets, so earlier pointers stay valid.
  vrx::RenderTarget* Target(RenderDataFormat format, uint32_t width, uint32_t height, bool depth = false) {
    vrx::RenderTargetDesc desc;
    desc.format = format;
    desc.width = width;
    desc.height = height;
    desc.depth = depth ? 1 : 0;
    targets_.emplace_back(device_->CreateRenderTarget(desc));
    return targets_.back().get();
  }

  // The state of the one draw logged since the last ClearLog.
  const d3d::BoundState& Drawn() {
    // The snapshot holds the bindings at the moment of the draw, so whatever the copy unbinds or
    // restores afterwards does not hide what it drew with. It belongs to a log entry, so the tests
    // finish with it before they clear the log again.
    const std::vector<const d3d::LogEntry*> draws = Logged(d3d::Command::Draw);
    EXPECT_EQ(draws.size(), 1u);
    return draws.back()->snapshot->state;
  }

  static const d3d::Shader* Native(vrx::PixelShader* shader) {
    return static_cast<vrx::PixelShaderDX11*>(shader)->GetShader();
  }
  static const d3d::ShaderResourceView* View(vrx::RenderTarget* target) {
    return static_cast<vrx::TextureDX11*>(target->GetTexture())->GetShaderView();
  }
  // The cache keeps its own reference to each state.
  const d3d::SamplerState* Sampler(uint32_t handle) {
    // Acquiring adds a reference, which is given back at once. The returned pointer is meant for
    // comparing addresses, not for keeping.
    d3d::SamplerState* state = device_->GetStates().AcquireSamplerState(handle);
    state->Release();
    return state;
  }
  const d3d::BlendState* Blend(uint32_t handle) {
    d3d::BlendState* state = device_->GetStates().AcquireBlendState(handle);
    state->Release();
    return state;
  }

  std::unique_ptr<vrx::VertexBuffer> quad_;
  std::vector<std::unique_ptr<vrx::RenderTarget>> targets_;
};

TEST_F(RendererCopyTest, MarkersReachTheContextWithTheirNames) {
  context_->ClearLog();
  renderer_->BeginMarker("SceneRenderer::Render");
  { vrx::ScopedMarker marker(renderer_, "ShadowMap"); }
  renderer_->EndMarker();
  std::vector<std::string> seen;
  for (const d3d::LogEntry& entry : context_->GetLog()) {
    if (entry.command == d3d::Command::BeginEvent) seen.push_back("begin " + entry.name);
    if (entry.command == d3d::Command::EndEvent) seen.push_back("end");
  }
  // The inner marker closes at its brace, before the explicit EndMarker, so the two ends arrive in
  // nesting order.
  EXPECT_EQ(seen, (std::vector<std::string>{"begin SceneRenderer::Render", "begin ShadowMap", "end", "end"}));
}

TEST_F(RendererCopyTest, TheCropKeepsTheSourcesShapeAndCutsTheExcessEquallyFromBothSides) {
  struct Case {
    float aspect;
    vrx::Renderer::Viewport expected;
  };
  // On a 160x90 target a 4:3 source keeps the width and needs a height of 160 / (4 / 3) = 120; the
  // excess of 30 is split, hence y = -15. A 21:9 source keeps the height and needs a width of 210,
  // hence x = -25.
  const Case cases[] = {
      {4.0f / 3.0f, {0, -15, 160, 120}},  // strips at top and bottom
      {21.0f / 9.0f, {-25, 0, 210, 90}},  // strips at the sides
      {16.0f / 9.0f, {0, 0, 160, 90}},
  };
  for (const Case& c : cases) {
    const vrx::Renderer::Viewport got = vrx::Renderer::CropToWide(c.aspect, 160, 90);
    EXPECT_EQ(got.x, c.expected.x) << c.aspect;
    EXPECT_EQ(got.y, c.expected.y) << c.aspect;
    EXPECT_EQ(got.width, c.expected.width) << c.aspect;
    EXPECT_EQ(got.height, c.expected.height) << c.aspect;
  }
  // Just inside the 16:9 band nothing scales; just outside it does (on a target large enough to
  // show a difference that small).
  const int32_t width = 16000000;
  const int32_t height = 9000000;
  // 16:9 is about 1.7777778, and these two lie roughly 0.000009 to either side of it. The pair
  // checked afterwards is about twice as far away, so the tolerance must fall in between. At
  // 1.77776 the height grows by about 90 in 9000000, which would vanish in rounding at 160x90.
  for (float inside : {1.7777690f, 1.7777870f}) {
    const vrx::Renderer::Viewport got = vrx::Renderer::CropToWide(inside, width, height);
    EXPECT_EQ(got.width, width) << inside;
    EXPECT_EQ(got.height, height) << inside;
  }
  EXPECT_GT(vrx::Renderer::CropToWide(1.7777600f, width, height).height, height);
  EXPECT_GT(vrx::Renderer::CropToWide(1.7778000f, width, height).width, width);
}

TEST_F(RendererCopyTest, CopyToTargetDrawsTheSourceAloneIntoTheTargetWithTheCopyPrograms) {
  vrx::RenderTarget* target = Target(RenderDataFormat::R8G8B8A8_UNORM, 160, 90);
  // A 4:3 source on a 16:9 target, so the crop gives the viewport of the first case above: y = -15
  // and height 120.
  vrx::RenderTarget* source = Target(RenderDataFormat::R16G16B16A16_FLOAT, 120, 90);
  // Both programs are tried on the same renderer, so the second round also shows that the pixel
  // shader is really replaced.
  for (bool alphaOne : {true, false}) {
    context_->ClearLog();
    renderer_->CopyToTarget(quad_.get(), target, source->GetTexture(), alphaOne, 160, 90, 2, true);
    const d3d::BoundState& state = Drawn();
    EXPECT_EQ(state.renderTargetCount, 1u);
    EXPECT_EQ(state.depthStencil, nullptr);
    EXPECT_EQ(state.viewport.topLeftY, -15.0f);
    EXPECT_EQ(state.viewport.height, 120.0f);
    EXPECT_EQ(state.topology, d3d::PRIMITIVE_TOPOLOGY_TRIANGLESTRIP);
    EXPECT_EQ(state.vertexStrides[0], 16u);
    const d3d::StageBindings& pixel = state.stages[static_cast<uint32_t>(d3d::ShaderStage::Pixel)];
    EXPECT_EQ(pixel.shader, Native(alphaOne ? device_->GetCopyTargetAlpha1PS() : device_->GetCopyTargetPS()));
    EXPECT_EQ(pixel.shader->GetDebugName(), alphaOne ? "copy_target_alpha1_ps" : "copy_target_ps");
    EXPECT_EQ(pixel.resources[0], View(source));
    EXPECT_EQ(pixel.samplers[0], Sampler(2));
    // Depth testing is off and the blend opaque, so neither old depth nor old colour affects the
    // result.
    EXPECT_EQ(renderer_->GetDepthStencilState(), 1u);
    EXPECT_EQ(renderer_->GetBlendState(), 0u);
    EXPECT_EQ(renderer_->GetRasterizerState(), 0u);
  }
  // Without the crop the viewport is the size given.
  context_->ClearLog();
  // The 100x50 given is used as it stands, though it matches neither the target's size nor the
  // source's shape.
  renderer_->CopyToTarget(quad_.get(), target, source->GetTexture(), true, 100, 50, 0, false);
  const d3d::BoundState& plain = Drawn();
  EXPECT_EQ(plain.viewport.topLeftY, 0.0f);
  EXPECT_EQ(plain.viewport.width, 100.0f);
  EXPECT_EQ(plain.viewport.height, 50.0f);
}

TEST_F(RendererCopyTest, CopyDepthPicksThePlainCopyForEqualWidthsWhateverTheHeights) {
  vrx::RenderTarget* source = Target(RenderDataFormat::R32_FLOAT, 64, 32, true);
  // The choice between the two pixel shaders is what is tested, so any two different ones will do;
  // the built-in copies are at hand.
  vrx::Renderer::DepthCopyPass pass;
  pass.vertexShader = device_->GetCopyTargetVS();
  pass.sameWidth = device_->GetCopyTargetPS();
  pass.downsample = device_->GetCopyTargetAlpha1PS();
  pass.depthState = 0;
  struct Case {
    uint32_t width, height;
    vrx::PixelShader* expected;
  };
  // The second case halves the height alone and still expects the plain copy; only the third, with
  // another width, calls for downsampling.
  const Case cases[] = {{64, 32, pass.sameWidth}, {64, 16, pass.sameWidth}, {32, 16, pass.downsample}};
  for (const Case& c : cases) {
    // Packs the size into one number for the failure message: 64x32 shows as 64032.
    SCOPED_TRACE(c.width * 1000 + c.height);
    vrx::RenderTarget* destination = Target(RenderDataFormat::R32_FLOAT, c.width, c.height, true);
    pass.color = Target(RenderDataFormat::R8G8B8A8_UNORM, c.width, c.height);
    // Starts from a blend state that is neither the one used during the copy nor the one expected
    // after it, so finding 0 at the end proves that CopyDepth set it.
    renderer_->SetBlendState(1);
    context_->ClearLog();
    // The two factors scale the viewport separately: 0.5 halves the width, so 64 becomes 32, and
    // 1.0 leaves the height alone.
    renderer_->CopyDepth(quad_.get(), source->GetTexture(), destination, 0.5f, 1.0f, pass);
    const d3d::BoundState& state = Drawn();
    EXPECT_EQ(state.stages[static_cast<uint32_t>(d3d::ShaderStage::Pixel)].shader, Native(c.expected));
    EXPECT_EQ(state.renderTargetCount, 1u);
    EXPECT_NE(state.depthStencil, nullptr);
    EXPECT_EQ(state.viewport.width, static_cast<float>(c.width / 2));
    EXPECT_EQ(state.viewport.height, static_cast<float>(c.height));
    EXPECT_EQ(state.stages[static_cast<uint32_t>(d3d::ShaderStage::Pixel)].samplers[0], Sampler(0));
    EXPECT_EQ(renderer_->GetDepthStencilState(), 0u);
    // No colour is written during the copy, and the opaque blend is back after it.
    EXPECT_EQ(state.blendState, Blend(2));
    EXPECT_EQ(renderer_->GetBlendState(), 0u);
  }
  // Without a colour target nothing is drawn.
  pass.color = nullptr;
  // The cleared log makes sure that the draws of the earlier cases are not counted.
  context_->ClearLog();
  renderer_->CopyDepth(quad_.get(), source->GetTexture(), Target(RenderDataFormat::R32_FLOAT, 8, 8, true), 1.0f, 1.0f,
                       pass);
  EXPECT_TRUE(Logged(d3d::Command::Draw).empty());
}

}  // namespace
}  // namespace renderer_copy_test
