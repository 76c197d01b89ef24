// The full-screen pass helpers: the targets, viewport, states and programs they bind.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/graphics/dx11/gpu_buffer_dx11.h"
#include "core/graphics/render_device.h"
#include "core/graphics/render_resource.h"
#include "graphics/manager/graphics_manager.h"
#include "platform/d3d11/d3d11_resource.h"
#include "tenvo/support/graphics/graphics_fixture.h"

namespace graphics_fullscreen_pass_test {
namespace {

namespace d3d = plat::d3d11;
namespace dxbc = mesh_test::dxbc;

// Holds two 640 x 360 colour targets. Each test starts in render states that differ from the ones
// a pass has to set, so a state the helper leaves alone shows up as a failure.
class FullScreenPassTest : public graphics_test::GraphicsFixture {
 protected:
  void SetUp() override {
    GraphicsFixture::SetUp();
    // The manager is shut down while the program containers are written and started again
    // afterwards, so the files are in place when Initialize runs.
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
    // Each index is the opposite of what ExpectPassStates wants: blend 1 against 0, rasterizer 1
    // against 0, depth-stencil 0 against 1.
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
    // The count below expects one draw, so the log must hold no earlier one when this runs. The
    // returned reference points into that log entry's snapshot; read it before the log is cleared.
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
  // The axes are clamped separately: the width is min(1000, 640) = 640, while the height of 200
  // already fits in 360 and is kept.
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
  // The smaller target comes first on purpose. The size asked for and the second target are both
  // 640 x 360, so a viewport of 100 x 50 can come from the first target alone.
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
  // The second case tells truncation from rounding: 640 * 0.999 = 639.36 gives 639, and 360 *
  // 0.333 = 119.88 gives 119 where rounding would give 120.
  for (const Case& c : {Case{0.5f, 0.75f, 320.0f, 270.0f}, Case{0.999f, 0.333f, 639.0f, 119.0f}}) {
    SCOPED_TRACE(c.scaleX);
    // DrawnState counts the draws in the log, so the previous case's draw has to go first.
    context_->ClearLog();
    tenvo::graphics::BeginScaledFullScreenPass(renderer_, targets_[0], 0, c.scaleX, c.scaleY);
    const d3d::BoundState& state = DrawnState();
    EXPECT_EQ(state.renderTargetCount, 1u);
    EXPECT_EQ(state.viewport.width, c.width);
    EXPECT_EQ(state.viewport.height, c.height);
    ExpectPassStates();
  }
}

// A pass's constant block is written into its buffer when any byte of it changed since the last
// write there; an equal block maps nothing. Another buffer, a forgotten block or a buffer whose
// size is not the block's is written in full.
TEST_F(FullScreenPassTest, UploadedConstantsWriteABlockWheneverAByteOfItChanged) {
  vrx::ConstantBuffer* buffers[2] = {device_->CreateConstantBuffer(16, 1, nullptr),
                                     device_->CreateConstantBuffer(16, 1, nullptr)};
  // Twice the size of the 16-byte block that UploadedConstants is instantiated for below, to reach
  // the path for a buffer of another size.
  vrx::ConstantBuffer* wide = device_->CreateConstantBuffer(32, 1, nullptr);
  ASSERT_TRUE(buffers[0] != nullptr && buffers[1] != nullptr && wide != nullptr);
  const auto contents = [](vrx::ConstantBuffer* buffer, uint32_t bytes) {
    const uint8_t* data = static_cast<vrx::ConstantBufferDX11*>(buffer)->GetBuffer()->GetSubresourceData(0);
    return std::vector<uint8_t>(data, data + bytes);
  };
  tenvo::graphics::UploadedConstants<16> uploaded;
  uint8_t block[32] = {};
  // The bytes run from 1 to 32 with no repeats, so a short or shifted copy differs from the block.
  // There are 32 of them because an upload to the wide buffer is compared over its full size.
  for (uint8_t i = 0; i < 32; ++i) block[i] = static_cast<uint8_t>(i + 1);
  // The contents are compared even when no map is expected: skipping a write is right only if the
  // buffer already holds the block.
  const auto upload = [&](vrx::ConstantBuffer* buffer, size_t expectedMaps) {
    context_->ClearLog();
    uploaded.Upload(renderer_, buffer, block);
    EXPECT_EQ(Logged(d3d::Command::Map).size(), expectedMaps);
    EXPECT_EQ(contents(buffer, buffer->GetSize()), std::vector<uint8_t>(block, block + buffer->GetSize()));
  };
  upload(buffers[0], 1);
  upload(buffers[0], 0);
  // Flips the top bit of one byte per round, 0x01 to 0x81 for the first, so a comparison that
  // misses a byte fails at that index. The repeated upload shows that the changed block became the
  // remembered one.
  for (uint32_t i = 0; i < 16; ++i) {
    SCOPED_TRACE(i);
    block[i] ^= 0x80;
    upload(buffers[0], 1);
    upload(buffers[0], 0);
  }
  // One buffer is remembered at a time. Going back to the first buffer writes again although its
  // contents already match.
  upload(buffers[1], 1);
  upload(buffers[0], 1);
  uploaded.Forget();
  upload(buffers[0], 1);
  // A 32-byte buffer does not match the 16-byte block, so nothing is remembered for it and the
  // second, identical upload maps again.
  upload(wide, 1);
  upload(wide, 1);
  // These buffers were not handed to Keep, so the test releases them itself.
  for (vrx::ConstantBuffer* buffer : {buffers[0], buffers[1], wide}) vrx::ReleaseGraphicsResource(buffer);
}

}  // namespace
}  // namespace graphics_fullscreen_pass_test
