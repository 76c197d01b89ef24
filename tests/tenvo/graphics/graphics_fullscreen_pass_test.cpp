// The full-screen pass helpers: the targets, viewport, states and programs they bind.
#include <gtest/gtest.h>

#include <vector>

#include "core/graphics/render_device.h"
#include "core/graphics/render_resource.h"
#include "graphics/manager/graphics_manager.h"
#include "tenvo/support/graphics_fixture.h"

namespace graphics_fullscreen_pass_test {
namespace {

namespace d3d = plat::d3d11;
namespace dxbc = mesh_test::dxbc;

class FullScreenPassTest : public graphics_test::GraphicsFixture {
 protected:
  void SetUp() override {
    GraphicsFixture::SetUp();
    Graphics().Finalize();
    for (const char* name : {"post_fullscreen", "post_smaa_final_v"}) {
      dxbc::ShaderDescription vertex = mesh_test::VertexShaderWith({{"POSITION", 0}, {"TEXCOORD", 0}});
      vertex.name = name;
      WriteFile(std::string("asset/dx11/shader/") + name + ".fxo", dxbc::WriteContainer(vertex));
    }
    for (const char* name : {"post_copy", "post_tonemap"}) {
      dxbc::ShaderDescription pixel = mesh_test::ShaderOf(dxbc::Stage::Pixel);
      pixel.name = name;
      WriteFile(std::string("asset/dx11/shader/") + name + ".fxo", dxbc::WriteContainer(pixel));
    }
    Graphics().Initialize();
    for (int i = 0; i < 2; ++i) targets_[i] = Keep(MakeTarget(640, 360));
    renderer_->SetBlendState(1);
    renderer_->SetRasterizerState(1);
    renderer_->SetDepthStencilState(0);
    context_->ClearLog();
  }

  vrx::RenderTarget* MakeTarget(uint32_t width, uint32_t height) {
    vrx::RenderTargetDesc desc;
    desc.format = vrx::RenderDataFormat::R8G8B8A8_UNORM;
    desc.width = width;
    desc.height = height;
    return device_->CreateRenderTarget(desc);
  }

  // The bound state of a draw of the full-screen quad after the helper ran.
  const d3d::BoundState& DrawnState() {
    renderer_->Draw(4);
    const std::vector<const d3d::LogEntry*> draws = Logged(d3d::Command::Draw);
    EXPECT_EQ(draws.size(), 1u);
    return draws.back()->snapshot->state;
  }

  void ExpectPassStates() const {
    EXPECT_EQ(renderer_->GetDepthStencilState(), 1u);
    EXPECT_EQ(renderer_->GetBlendState(), 0u);
    EXPECT_EQ(renderer_->GetRasterizerState(), 0u);
  }

  vrx::RenderTarget* targets_[2] = {};
};

TEST_F(FullScreenPassTest, OneTargetWithoutDepthAndTheSizeClampedToIt) {
  tenvo::graphics::BeginFullScreenPass(renderer_, targets_[0], 44, 1000, 200);
  const d3d::BoundState& state = DrawnState();
  EXPECT_EQ(state.renderTargetCount, 1u);
  EXPECT_NE(state.renderTargets[0], nullptr);
  EXPECT_EQ(state.depthStencil, nullptr);
  EXPECT_EQ(state.viewport.topLeftX, 0.0f);
  EXPECT_EQ(state.viewport.topLeftY, 0.0f);
  EXPECT_EQ(state.viewport.width, 640.0f);
  EXPECT_EQ(state.viewport.height, 200.0f);
  ExpectPassStates();
  EXPECT_NE(state.stages[static_cast<uint32_t>(d3d::ShaderStage::Vertex)].shader, nullptr);  // post_fullscreen
  EXPECT_NE(state.stages[static_cast<uint32_t>(d3d::ShaderStage::Pixel)].shader, nullptr);   // post_tonemap
}

TEST_F(FullScreenPassTest, SeveralTargetsTakeTheFirstOnesSizeAndTheChosenVertexProgram) {
  vrx::RenderTarget* small = Keep(MakeTarget(100, 50));
  vrx::RenderTarget* pair[2] = {small, targets_[1]};
  tenvo::graphics::BeginFullScreenPassTargets(renderer_, pair, 2, 0, 6, 640, 360);
  const d3d::BoundState& state = DrawnState();
  EXPECT_EQ(state.renderTargetCount, 2u);
  EXPECT_EQ(state.depthStencil, nullptr);
  EXPECT_EQ(state.viewport.width, 100.0f);
  EXPECT_EQ(state.viewport.height, 50.0f);
  ExpectPassStates();
  EXPECT_NE(state.stages[static_cast<uint32_t>(d3d::ShaderStage::Vertex)].shader, nullptr);  // post_smaa_final_v

  // A program that is not loaded binds none.
  context_->ClearLog();
  tenvo::graphics::BeginFullScreenPassTargets(renderer_, pair, 1, 1, 1, 640, 360);
  EXPECT_EQ(DrawnState().stages[static_cast<uint32_t>(d3d::ShaderStage::Pixel)].shader, nullptr);
}

TEST_F(FullScreenPassTest, TheScaledPassTruncatesTheTargetSizeTimesTheScale) {
  struct Case {
    float scaleX, scaleY, width, height;
  };
  for (const Case& c : {Case{0.5f, 0.75f, 320.0f, 270.0f}, Case{0.999f, 0.333f, 639.0f, 119.0f}}) {
    SCOPED_TRACE(c.scaleX);
    context_->ClearLog();
    tenvo::graphics::BeginScaledFullScreenPass(renderer_, targets_[0], 0, c.scaleX, c.scaleY);
    const d3d::BoundState& state = DrawnState();
    EXPECT_EQ(state.renderTargetCount, 1u);
    EXPECT_EQ(state.viewport.width, c.width);
    EXPECT_EQ(state.viewport.height, c.height);
    ExpectPassStates();
  }
}

}  // namespace
}  // namespace graphics_fullscreen_pass_test
