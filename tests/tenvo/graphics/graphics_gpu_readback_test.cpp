// The two GPU-to-CPU channels over the Direct3D 11 stand-in: the instance-collision feedback's
// ring of slots and the depth-height query's items, with the GPU's results written straight into
// their buffers and the dispatch labels completed by hand.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/graphics/dx11/gpu_buffer_dx11.h"
#include "core/graphics/dx11/texture_dx11.h"
#include "graphics/visibility/graphics_depth_height_query.h"
#include "graphics/visibility/graphics_instance_feedback.h"
#include "tenvo/support/graphics/graphics_draw_log.h"
#include "tenvo/support/graphics/graphics_fixture.h"
#include "platform/d3d11/d3d11_environment.h"

namespace graphics_gpu_readback_test {
namespace {

namespace d3d = plat::d3d11;
namespace dxbc = mesh_test::dxbc;
namespace g = tenvo::graphics;
using Feedback = g::InstanceCollisionFeedback;

constexpr uint32_t kCompute = static_cast<uint32_t>(d3d::ShaderStage::Compute);

class ReadbackTest : public graphics_test::GraphicsFixture {
 protected:
  void SetUp() override {
    GraphicsFixture::SetUp();
    Graphics().Finalize();
    WritePrograms(dxbc::Stage::Compute, {"compute_depth_height"});
    Graphics().Initialize();
    context_->ClearLog();
  }
  static d3d::Buffer* Native(vrx::GPUBuffer* buffer) { return static_cast<vrx::GPUBufferDX11*>(buffer)->GetObjects().buffer; }
  static uint32_t* Words(vrx::GPUBuffer* buffer) { return reinterpret_cast<uint32_t*>(Native(buffer)->GetSubresourceData(0)); }
  static void AdvanceGpu() { d3d::Environment::Get().AdvanceGpu(); }
};

class FeedbackTest : public ReadbackTest {
 protected:
  void SetUp() override {
    ReadbackTest::SetUp();
    feedback_.Initialize(renderer_);
  }
  void TearDown() override {
    feedback_.Finalize();
    ReadbackTest::TearDown();
  }
  Feedback feedback_;
};

TEST_F(FeedbackTest, TheFirstRequestOfAFrameGetsTheTicketAndTheValuesArriveAfterTheLabel) {
  // The zero buffer holds zeros from its creation.
  for (uint32_t i = 0; i < Feedback::kValueCount; ++i) EXPECT_EQ(Words(feedback_.GetZeroBuffer())[i], 0u);
  EXPECT_EQ(feedback_.Request(Feedback::kValueCount), Feedback::kNoTicket);
  const uint32_t ticket = feedback_.Request(3);
  EXPECT_EQ(ticket, 3u);
  // The colliders of one frame share its slot, which carries a value for each of them.
  EXPECT_EQ(feedback_.Request(4), 4u);
  // The requested slot starts from zeros before the culling writes it.
  uint32_t* values = Words(feedback_.GetCurrentBuffer());
  values[3] = 99;
  feedback_.ResetCurrent(renderer_);
  EXPECT_EQ(values[3], 0u);
  values[3] = 42;  // what the culling found
  feedback_.Update(renderer_);
  EXPECT_EQ(feedback_.GetRing().slots[0].state, Feedback::kSignalled);
  EXPECT_EQ(feedback_.GetRingCounter(), 1u);
  uint32_t value = 0;
  EXPECT_FALSE(feedback_.Read(ticket, &value));

  d3d::Environment::Get().SetMapsStillDrawing(1);
  AdvanceGpu();
  feedback_.Update(renderer_);
  EXPECT_EQ(feedback_.GetRing().slots[0].state, Feedback::kCopied);
  EXPECT_FALSE(feedback_.Read(ticket, &value));
  feedback_.Update(renderer_);
  ASSERT_TRUE(feedback_.Read(ticket, &value));
  EXPECT_EQ(value, 42u);
  // A slot not requested is not reset.
  Words(feedback_.GetCurrentBuffer())[0] = 5;
  feedback_.ResetCurrent(renderer_);
  EXPECT_EQ(Words(feedback_.GetCurrentBuffer())[0], 5u);
}

TEST_F(FeedbackTest, ASlotInFlightTakesNoRequestAndAReusedSlotYieldsNothing) {
  const uint32_t first = feedback_.Request(0);
  feedback_.Update(renderer_);
  // Six frames later the same slot is still signalled: no request that frame.
  feedback_.SetRingCounter(6);
  EXPECT_EQ(feedback_.Request(0), Feedback::kNoTicket);
  AdvanceGpu();
  feedback_.GetRing().slots[0].state = Feedback::kSignalled;  // copied but not read: state 3 next
  d3d::Environment::Get().SetMapsStillDrawing(1);
  feedback_.Update(renderer_);
  EXPECT_EQ(feedback_.GetRing().slots[0].state, Feedback::kCopied);
  EXPECT_EQ(feedback_.Request(0), Feedback::kNoTicket);
  feedback_.Update(renderer_);
  uint32_t value = 0;
  EXPECT_TRUE(feedback_.Read(first, &value));
  // Reused for frame 6: the ticket of frame 0 yields nothing.
  EXPECT_EQ(feedback_.Request(1), (6u << 16) | 1u);
  feedback_.Update(renderer_);
  AdvanceGpu();
  feedback_.Update(renderer_);
  EXPECT_FALSE(feedback_.Read(first, &value));
  EXPECT_TRUE(feedback_.Read((6u << 16) | 1u, &value));

  feedback_.SetRingCounter(59999);
  EXPECT_EQ(feedback_.Request(2), (59999u << 16) | 2u);
  feedback_.Update(renderer_);
  EXPECT_EQ(feedback_.GetRingCounter(), 0u);
}

TEST_F(FeedbackTest, WithoutAFenceNoTicketIsIssued) {
  capture_.Clear();
  d3d::Environment::Get().FailCall(d3d::Call::CreateFence);
  Feedback feedback;
  feedback.Initialize(renderer_);
  EXPECT_NE(capture_.StandardOutput().find("failed to allocate dispatch label"), std::string::npos);
  EXPECT_EQ(feedback.Request(0), Feedback::kNoTicket);
  feedback.Update(renderer_);
  EXPECT_EQ(feedback.GetRingCounter(), 0u);
  EXPECT_EQ(feedback.GetRing().slots[0].state, Feedback::kFree);
}

class DepthHeightTest : public ReadbackTest {
 protected:
  void SetUp() override {
    ReadbackTest::SetUp();
    query_.Initialize(renderer_);
    vrx::RenderTargetDesc desc;
    desc.format = vrx::RenderDataFormat::R32_FLOAT;
    desc.width = 8;
    desc.height = 8;
    desc.depth = 1;
    depth_ = device_->CreateRenderTarget(desc);
  }
  void TearDown() override {
    vrx::ReleaseAndClear(depth_);
    query_.Finalize();
    ReadbackTest::TearDown();
  }
  // The item of the last dispatch in the log: its result buffer's native object.
  const d3d::Resource* LastDispatchedResult() const {
    const d3d::Resource* result = nullptr;
    for (const d3d::LogEntry& entry : context_->GetLog()) {
      if (entry.command == d3d::Command::Dispatch) result = graphics_test::ResourceOf(entry.snapshot->state.computeUavs[0]);
    }
    return result;
  }
  void SetResult(const d3d::Resource* native, float height) {
    for (uint32_t i = 0; i < g::DepthHeightQuery::kItemCount; ++i) {
      vrx::GPUBuffer* result = query_.GetItem(i).result;
      if (Native(result) == native) std::memcpy(Native(result)->GetSubresourceData(0), &height, sizeof height);
    }
  }

  g::DepthHeightQuery query_;
  vrx::RenderTarget* depth_ = nullptr;
};

TEST_F(DepthHeightTest, ARequestIsDispatchedOnTheDepthAndItsHeightReadBackAfterTheLabel) {
  query_.Request(1.0f, 2.0f, 3.0f);
  EXPECT_EQ(query_.GetResult(), 0.0f);  // no gap yet: the result stays
  query_.Update(renderer_);
  EXPECT_EQ(query_.GetPendingCount(), 1u);
  EXPECT_TRUE(query_.HasUndispatched());
  context_->ClearLog();
  query_.Dispatch(renderer_, depth_->GetTexture());
  EXPECT_FALSE(query_.HasUndispatched());
  std::vector<const d3d::LogEntry*> dispatches;
  for (const d3d::LogEntry& entry : context_->GetLog()) {
    if (entry.command == d3d::Command::Dispatch) dispatches.push_back(&entry);
  }
  ASSERT_EQ(dispatches.size(), 1u);
  const d3d::StateSnapshot& state = *dispatches[0]->snapshot;
  EXPECT_EQ(state.state.stages[kCompute].shader->GetDebugName(), "compute_depth_height");
  EXPECT_EQ((std::vector<uint32_t>{dispatches[0]->args[0], dispatches[0]->args[1], dispatches[0]->args[2]}),
            (std::vector<uint32_t>{1, 1, 1}));
  EXPECT_EQ(graphics_test::ResourceOf(state.state.stages[kCompute].resources[1]),
            static_cast<vrx::TextureDX11*>(depth_->GetTexture())->GetResource());
  EXPECT_EQ(graphics_test::Floats(state.Constants(d3d::ShaderStage::Compute, 2), 0, 3),
            (std::vector<float>{1.0f, 2.0f, 3.0f}));
  SetResult(LastDispatchedResult(), 7.5f);
  query_.Update(renderer_);  // the label is not done yet
  EXPECT_EQ(query_.GetResult(), 0.0f);
  EXPECT_EQ(query_.GetPendingCount(), 1u);
  AdvanceGpu();
  query_.Update(renderer_);
  EXPECT_EQ(query_.GetResult(), 7.5f);
  EXPECT_EQ(query_.GetFreeCount(), 4u);
}

TEST_F(DepthHeightTest, FourItemsAtMostAGapResetsTheResultAndAMissedDispatchIsDropped) {
  for (int i = 0; i < 5; ++i) query_.Request(0.0f, 1.0f, 0.0f);
  EXPECT_EQ(query_.GetRequestCount(), 4u);  // the fifth found the free list empty
  EXPECT_EQ(query_.GetFreeCount(), 0u);
  query_.Update(renderer_);
  // Nothing drew with depth this frame: the items go back to the free list unanswered.
  query_.Update(renderer_);
  EXPECT_EQ(query_.GetPendingCount(), 0u);
  EXPECT_EQ(query_.GetFreeCount(), 4u);
  EXPECT_EQ(query_.GetResult(), 0.0f);
  // Two frames after the last request: the result starts from the position's height.
  query_.Request(0.0f, 12.0f, 0.0f);
  EXPECT_EQ(query_.GetResult(), 12.0f);
  query_.Update(renderer_);
  query_.Request(0.0f, 20.0f, 0.0f);  // the next frame: no reset
  EXPECT_EQ(query_.GetResult(), 12.0f);
}

TEST_F(DepthHeightTest, AnItemWithoutAFenceStaysOutOfTheFreeList) {
  capture_.Clear();
  d3d::Environment::Get().FailCall(d3d::Call::CreateFence);
  g::DepthHeightQuery query;
  query.Initialize(renderer_);
  EXPECT_NE(capture_.StandardOutput().find("failed to allocate dispatch label"), std::string::npos);
  EXPECT_EQ(query.GetFreeCount(), 3u);
}

}  // namespace
}  // namespace graphics_gpu_readback_test
