// The Hi-Z pyramid and the occlusion queries over the Direct3D 11 stand-in: the pyramid's levels,
// views, constants and draws, and the query slots' tickets, dispatches and read-backs, with the
// GPU's answers written straight into the result buffers and the labels completed by hand.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/graphics/dx11/gpu_buffer_dx11.h"
#include "core/graphics/dx11/texture_dx11.h"
#include "graphics/visibility/graphics_hiz.h"
#include "graphics/visibility/graphics_occlusion_query.h"
#include "tenvo/support/graphics/graphics_draw_log.h"
#include "tenvo/support/graphics/graphics_fixture.h"
#include "platform/d3d11/d3d11_environment.h"

namespace graphics_gpu_culling_test {
namespace {

namespace d3d = plat::d3d11;
namespace dxbc = mesh_test::dxbc;
namespace g = tenvo::graphics;
using Query = g::OcclusionQueryRenderer;

constexpr uint32_t kPixel = static_cast<uint32_t>(d3d::ShaderStage::Pixel);
constexpr uint32_t kCompute = static_cast<uint32_t>(d3d::ShaderStage::Compute);

// Restarts the graphics manager with just the programs that culling needs: the full-screen vertex
// program, the pyramid's pixel program and the query's compute program. Its helpers read the
// command log and reach the native memory behind the engine's buffers.
class GpuCullingTest : public graphics_test::GraphicsFixture {
 protected:
  void SetUp() override {
    GraphicsFixture::SetUp();
    Graphics().Finalize();
    WritePrograms(dxbc::Stage::Vertex, {"post_fullscreen"});
    WritePrograms(dxbc::Stage::Pixel, {"post_hiz"});
    WritePrograms(dxbc::Stage::Compute, {"occlusion_query"});
    Graphics().Initialize();
    quad_ = KeepQuad();
    context_->ClearLog();
  }

  // Gives a graphics resource a destructor that releases it, so that Keep can own a render target
  // through a plain object.
  template <typename T>
  struct Held {
    ~Held() { vrx::ReleaseAndClear(object); }
    T* object;
  };

  // Returns the texture of a single-channel float target. The target itself stays with Keep, so
  // the caller releases nothing.
  vrx::Texture* Depth(uint32_t width, uint32_t height) {
    vrx::RenderTargetDesc desc;
    desc.format = vrx::RenderDataFormat::R32_FLOAT;
    desc.width = width;
    desc.height = height;
    desc.depth = 1;
    return Keep(new Held<vrx::RenderTarget>{device_->CreateRenderTarget(desc)})->object->GetTexture();
  }
  static d3d::Resource* Native(vrx::Texture* texture) { return static_cast<vrx::TextureDX11*>(texture)->GetResource(); }
  static d3d::Buffer* Native(vrx::GPUBuffer* buffer) { return static_cast<vrx::GPUBufferDX11*>(buffer)->GetObjects().buffer; }
  // The pointer leads straight into the buffer's memory. A test writes through it what the GPU
  // program would have produced, and a later read-back picks it up.
  static uint32_t* Words(vrx::GPUBuffer* buffer) { return reinterpret_cast<uint32_t*>(Native(buffer)->GetSubresourceData(0)); }
  // The snapshots belong to the log entries, so use the result before the next ClearLog.
  std::vector<const d3d::StateSnapshot*> Dispatches(const std::string& program) const {
    std::vector<const d3d::StateSnapshot*> found;
    for (const d3d::LogEntry& entry : context_->GetLog()) {
      if (entry.command != d3d::Command::Dispatch || entry.snapshot == nullptr) continue;
      const d3d::Shader* shader = entry.snapshot->state.stages[kCompute].shader;
      if (shader != nullptr && shader->GetDebugName() == program) found.push_back(entry.snapshot.get());
    }
    return found;
  }
  // Returns the first dispatch whatever its program, for the group counts in its args, which a
  // snapshot from Dispatches does not give.
  const d3d::LogEntry* DispatchEntry() const {
    for (const d3d::LogEntry& entry : context_->GetLog()) {
      if (entry.command == d3d::Command::Dispatch) return &entry;
    }
    return nullptr;
  }
  static std::vector<uint32_t> WordsOf(const std::vector<uint8_t>& bytes) {
    std::vector<uint32_t> words(bytes.size() / 4);
    std::memcpy(words.data(), bytes.data(), words.size() * 4);
    return words;
  }

  Quad* quad_ = nullptr;
};

TEST_F(GpuCullingTest, ThePyramidHasOneLevelPerHalvingOfHalfTheWidthUpToTen) {
  // Counts the widths until the shift reaches 0: 960, 480 and so on down to 1 make 10 levels, and
  // 400, 200, 100, 50, 25, 12, 6, 3, 1 make 9. A width of 4096 would give 13 and is capped at 10.
  EXPECT_EQ(g::HiZRenderer::LevelCountFor(960), 10);
  EXPECT_EQ(g::HiZRenderer::LevelCountFor(400), 9);
  EXPECT_EQ(g::HiZRenderer::LevelCountFor(4096), 10);
  EXPECT_EQ(g::HiZRenderer::LevelCountFor(1), 1);
  EXPECT_EQ(g::HiZRenderer::LevelCountFor(0), 0);

  g::HiZRenderer hiz;
  ASSERT_TRUE(hiz.Initialize(1920, 1080, quad_->buffer));
  EXPECT_EQ(hiz.GetLevelCount(), 10);
  EXPECT_TRUE(hiz.IsClearRequested());
  const vrx::TextureDesc& desc = hiz.GetTexture()->GetDesc();
  EXPECT_EQ(desc.width, 960u);
  EXPECT_EQ(desc.height, 540u);
  EXPECT_EQ(Native(hiz.GetTexture())->GetMipLevels(), 10u);
  // Each level view reads its one mip of the pyramid.
  for (int32_t level = 0; level < 10; ++level) {
    ASSERT_NE(hiz.GetLevelView(level), nullptr) << level;
    EXPECT_EQ(Native(hiz.GetLevelView(level)), Native(hiz.GetTexture()));
    EXPECT_NE(hiz.GetLevelConstants(level), nullptr);
  }
  // Initializing again replaces the pyramid: half of 800 is 400, hence 9 levels, and index 9,
  // valid a moment ago, now yields null.
  ASSERT_TRUE(hiz.Initialize(800, 450, quad_->buffer));
  EXPECT_EQ(hiz.GetLevelCount(), 9);
  EXPECT_EQ(hiz.GetLevelView(9), nullptr);

  // The clear request clears every level once.
  hiz.ClearIfRequested(renderer_);
  // The second call must add nothing. A request left standing would bring the count below to 18
  // instead of 9.
  hiz.ClearIfRequested(renderer_);
  uint32_t clears = 0;
  for (const d3d::LogEntry& entry : context_->GetLog()) clears += entry.command == d3d::Command::ClearRenderTargetView;
  EXPECT_EQ(clears, 9u);
  EXPECT_FALSE(hiz.IsClearRequested());
}

TEST_F(GpuCullingTest, EachLevelDrawsPostHiZIntoItsMipFromTheOneBelowAtTheScaledSize) {
  g::HiZRenderer hiz;
  ASSERT_TRUE(hiz.Initialize(64, 36, quad_->buffer));  // 32 x 18, six levels
  ASSERT_EQ(hiz.GetLevelCount(), 6);
  vrx::Texture* depth = Depth(64, 36);
  // The scale applies to the pyramid's level 0 as well as to the depth: 32 x 18 at 0.5 fills 16 x
  // 9 of it, and the rest of the mip stays outside the viewport.
  hiz.Build(renderer_, depth, 0.5f, 0.5f);
  EXPECT_EQ(hiz.GetLevel0Width(), 16);
  EXPECT_EQ(hiz.GetLevel0Height(), 9);
  // 16, 8, 4, 2, 1: the build stops where the shifted width reaches 0.
  EXPECT_EQ(hiz.GetLevelsBuilt(), 5);
  const std::vector<const d3d::StateSnapshot*> draws = graphics_test::DrawsWith(*context_, "post_hiz");
  ASSERT_EQ(draws.size(), 5u);
  for (uint32_t level = 0; level < draws.size(); ++level) {
    SCOPED_TRACE(level);
    const d3d::BoundState& state = draws[level]->state;
    ASSERT_EQ(state.renderTargetCount, 1u);
    EXPECT_EQ(graphics_test::ResourceOf(state.renderTargets[0]), Native(hiz.GetTexture()));
    d3d::RenderTargetViewDesc target;
    state.renderTargets[0]->GetDesc(&target);
    EXPECT_EQ(target.mipSlice, level);
    EXPECT_EQ(state.depthStencil, nullptr);
    // The height runs out before the width: at level 4, 16 >> 4 is 1 but 9 >> 4 is 0, so the size
    // is held at 1.
    EXPECT_EQ(state.viewport.width, static_cast<float>(std::max(16u >> level, 1u)));
    EXPECT_EQ(state.viewport.height, static_cast<float>(std::max(9u >> level, 1u)));
    const d3d::ShaderResourceView* source = state.stages[kPixel].resources[0];
    ASSERT_NE(source, nullptr);
    if (level == 0) {
      EXPECT_EQ(graphics_test::ResourceOf(source), Native(depth));
    } else {
      EXPECT_EQ(graphics_test::ResourceOf(source), Native(hiz.GetTexture()));
      d3d::ShaderResourceViewDesc view;
      source->GetDesc(&view);
      // The view covers just the mip below the one being drawn. Direct3D 11 does not let a
      // subresource be read while it is bound as a render target.
      EXPECT_EQ(view.mostDetailedMip, level - 1);
      EXPECT_EQ(view.mipLevels, 1u);
    }
    // The source is the depth's 64 x 36 at scale 0.5: 32 x 18 shifted by the level.
    const std::vector<uint32_t> words = WordsOf(draws[level]->Constants(d3d::ShaderStage::Pixel, 2));
    ASSERT_EQ(words.size(), 8u);
    // At level 2 the source is 32 >> 2 = 8 by 18 >> 2 = 4, so the words start 7, 3, 0 and the size
    // 8, 4 follows at index 4. The first pair is the last valid texel coordinate.
    const uint32_t width = std::max(32u >> level, 1u);
    const uint32_t height = std::max(18u >> level, 1u);
    EXPECT_EQ(words[0], width - 1);
    EXPECT_EQ(words[1], height - 1);
    EXPECT_EQ(words[2], 0u);
    EXPECT_EQ(words[4], width);
    EXPECT_EQ(words[5], height);
  }
  // Without a depth texture nothing is drawn.
  context_->ClearLog();
  hiz.Build(renderer_, nullptr, 1.0f, 1.0f);
  EXPECT_TRUE(graphics_test::DrawsWith(*context_, "post_hiz").empty());
}

// The level constants are written when their words change: a build at the size of the last one
// maps none and draws with the words it holds, while a new scale, a new depth size or a new
// pyramid reaches every level again.
TEST_F(GpuCullingTest, LevelConstantsAreWrittenOnlyWhenTheScaledSourceSizeChanges) {
  g::HiZRenderer hiz;
  ASSERT_TRUE(hiz.Initialize(64, 36, quad_->buffer));
  vrx::Texture* depth = Depth(64, 36);
  vrx::Texture* smaller = Depth(48, 30);
  // Builds once, then checks both the number of maps and the words each draw saw, so a skipped
  // write that leaves stale constants fails as surely as a needless one.
  const auto build = [&](vrx::Texture* source, float scale, uint32_t expectedMaps) {
    context_->ClearLog();
    hiz.Build(renderer_, source, scale, scale);
    uint32_t maps = 0;
    for (const d3d::LogEntry& entry : context_->GetLog()) maps += entry.command == d3d::Command::Map ? 1 : 0;
    EXPECT_EQ(maps, expectedMaps);
    // Each level draws with the words of the scaled source it was built from now.
    const auto width = static_cast<uint32_t>(static_cast<float>(source->GetDesc().width) * scale);
    const auto height = static_cast<uint32_t>(static_cast<float>(source->GetDesc().height) * scale);
    const std::vector<const d3d::StateSnapshot*> draws = graphics_test::DrawsWith(*context_, "post_hiz");
    ASSERT_EQ(draws.size(), static_cast<size_t>(hiz.GetLevelsBuilt()));
    for (int32_t level = 0; level < hiz.GetLevelsBuilt(); ++level) {
      uint32_t expected[8];
      // The expected words come from the renderer's own routine, so this checks which words reach
      // each level. The arithmetic itself is checked in the test above.
      g::HiZRenderer::WriteLevelConstants(width, height, level, expected);
      EXPECT_EQ(WordsOf(draws[level]->Constants(d3d::ShaderStage::Pixel, 2)),
                std::vector<uint32_t>(expected, expected + 8))
          << level;
    }
  };
  // At scale 0.5 level 0 is 16 wide, which gives 5 levels and 5 maps; at 1.0 it is 32 wide and
  // gives 6.
  build(depth, 0.5f, 5);
  build(depth, 0.5f, 0);
  build(depth, 1.0f, 6);
  build(depth, 1.0f, 0);
  // The level count follows the pyramid and the scale, not the depth: 48 x 30 still builds 6
  // levels, but each has new source words.
  build(smaller, 1.0f, 6);
  // This size was written at the start, but the buffers have held other words since, so all 5
  // levels are written again.
  build(depth, 0.5f, 5);
  // A pyramid made anew has new buffers: each is written.
  ASSERT_TRUE(hiz.Initialize(64, 36, quad_->buffer));
  build(depth, 0.5f, 5);
}

// Adds a built pyramid of 32 x 18 with six levels and a query renderer whose slots are all free.
class OcclusionQueryTest : public GpuCullingTest {
 protected:
  void SetUp() override {
    GpuCullingTest::SetUp();
    ASSERT_TRUE(hiz_.Initialize(64, 36, quad_->buffer));
    hiz_.Build(renderer_, Depth(64, 36), 1.0f, 1.0f);
    queries_.Initialize(renderer_);
    context_->ClearLog();
  }
  void TearDown() override {
    // The queries and the pyramid are finalized before the base fixture is torn down, since their
    // resources were created through its renderer.
    queries_.Finalize();
    hiz_.Finalize();
    GpuCullingTest::TearDown();
  }
  uint32_t Submit() { return queries_.Submit(kMin, kMax); }
  // One frame's preparation after the GPU finished everything before it.
  void Finish() {
    // The order matters: the labels of earlier dispatches complete first, so Update can collect
    // their answers. A dispatch made by this same Update stays unfinished until the next Finish.
    d3d::Environment::Get().AdvanceGpu();
    queries_.Update(renderer_, &hiz_);
  }

  // The box spans -1 to 1 in x and z and 0 to 2 in y. The fourth component is 1 in both corners.
  static constexpr float kMin[4] = {-1.0f, 0.0f, -1.0f, 1.0f};
  static constexpr float kMax[4] = {1.0f, 2.0f, 1.0f, 1.0f};
  g::HiZRenderer hiz_;
  Query queries_;
};

TEST_F(OcclusionQueryTest, ASlotTakes512RequestsAndDispatchesThemAgainstThePyramid) {
  // A ticket holds the ring counter in its high 16 bits and the request's index in the low 16.
  // With the counter at 0, the tickets are simply 0 to 511.
  for (uint32_t i = 0; i < Query::kRequestsPerSlot; ++i) ASSERT_EQ(Submit(), i);
  EXPECT_EQ(Submit(), Query::kNoTicket);  // the 513th
  queries_.Update(renderer_, &hiz_);
  const std::vector<const d3d::StateSnapshot*> dispatches = Dispatches("occlusion_query");
  ASSERT_EQ(dispatches.size(), 1u);
  const d3d::LogEntry* entry = DispatchEntry();
  // 512 requests in 8 groups come to 64 requests per group.
  EXPECT_EQ(entry->args[0], 8u);
  EXPECT_EQ(entry->args[1], 1u);
  EXPECT_EQ(entry->args[2], 1u);
  const Query::Slot& slot = queries_.GetSlot(0);
  EXPECT_EQ(graphics_test::ResourceOf(dispatches[0]->state.computeUavs[0]), Native(slot.resultBuffer));
  EXPECT_EQ(graphics_test::ResourceOf(dispatches[0]->state.stages[kCompute].resources[1]), Native(slot.requestBuffer));
  EXPECT_EQ(graphics_test::ResourceOf(dispatches[0]->state.stages[kCompute].resources[2]), Native(hiz_.GetTexture()));
  // The request count, the index of the last built level (6 - 1 = 5), then the size of level 0.
  EXPECT_EQ(WordsOf(dispatches[0]->Constants(d3d::ShaderStage::Compute, 2)),
            (std::vector<uint32_t>{512, static_cast<uint32_t>(hiz_.GetLevelsBuilt() - 1), 32, 18}));
  // The records reached the request buffer as the boxes.
  float record[8];
  // Each record is 32 bytes, the minimum's four floats followed by the maximum's. Request 511, the
  // last one, therefore starts at byte 16352; record[3] is the minimum's fourth component and
  // record[4] the maximum's x.
  std::memcpy(record, Native(slot.requestBuffer)->GetSubresourceData(0) + 511 * 32, sizeof record);
  EXPECT_EQ(record[3], 1.0f);
  EXPECT_EQ(record[4], 1.0f);
  EXPECT_EQ(queries_.GetRingCounter(), 1u);
  // A frame without requests dispatches nothing and keeps the ring.
  context_->ClearLog();
  queries_.Update(renderer_, &hiz_);
  EXPECT_TRUE(Dispatches("occlusion_query").empty());
  EXPECT_EQ(queries_.GetRingCounter(), 1u);
}

TEST_F(OcclusionQueryTest, AnswersArriveOnlyAfterTheLabelAndAFailedMapIsReadNextFrame) {
  const uint32_t visible = Submit();
  const uint32_t hidden = Submit();
  EXPECT_EQ(queries_.Query(hidden), Query::Answer::kWait);  // collected, not dispatched
  queries_.Update(renderer_, &hiz_);
  // Word 1 belongs to the second request. A nonzero word means hidden, while word 0 is left as it
  // is and reads as visible.
  Words(queries_.GetSlot(0).resultBuffer)[1] = 7;  // what the program found
  // The GPU has not advanced, so the label is still open and the slot must stay dispatched even
  // though its result is already in memory.
  queries_.Update(renderer_, &hiz_);
  EXPECT_EQ(queries_.GetSlot(0).state, Query::kDispatched);
  EXPECT_EQ(queries_.Query(hidden), Query::Answer::kWait);

  // Makes one map report that the GPU is still busy. The slot gets as far as its copy and waits
  // there; the next Update reads it without another copy or a GPU step.
  d3d::Environment::Get().SetMapsStillDrawing(1);
  Finish();
  EXPECT_EQ(queries_.GetSlot(0).state, Query::kCopied);
  EXPECT_EQ(queries_.Query(hidden), Query::Answer::kWait);
  queries_.Update(renderer_, &hiz_);
  EXPECT_EQ(queries_.GetSlot(0).state, Query::kReady);
  EXPECT_EQ(queries_.Query(visible), Query::Answer::kVisible);
  EXPECT_EQ(queries_.Query(hidden), Query::Answer::kHidden);
}

TEST_F(OcclusionQueryTest, AReusedSlotLosesItsOldTicketsAndTheRingWrapsAt60000) {
  const uint32_t first = Submit();
  // Slot 0 is reused by the seventh frame's dispatch.
  for (uint32_t frame = 0; frame <= Query::kSlotCount; ++frame) {
    if (frame > 0) Submit();
    Finish();
  }
  EXPECT_EQ(queries_.Query(first), Query::Answer::kLost);
  // The character whose ticket was lost submits again.
  uint32_t ticket = first;
  // Starts as true so that the return value of Track shows whether the previous answer survives a
  // lost ticket.
  bool hidden = true;
  EXPECT_TRUE(queries_.Track(&ticket, &hidden, kMin, kMax));  // keeps its last answer
  EXPECT_EQ(ticket >> 16, queries_.GetRingCounter());

  // The last counter value before the wrap. It still fits in the ticket's high 16 bits, and the
  // next dispatch takes the counter to 0, not 60000.
  queries_.SetRingCounter(59999);
  ticket = Submit();
  EXPECT_EQ(ticket, 59999u << 16);
  Finish();
  EXPECT_EQ(queries_.GetRingCounter(), 0u);
  // The first Finish dispatched the request; this one completes its label and reads the answer,
  // which the wrapped counter must not turn into a lost ticket.
  Finish();
  EXPECT_EQ(queries_.Query(ticket), Query::Answer::kVisible);
}

TEST_F(OcclusionQueryTest, AHiddenCharacterSkipsItsDrawAndSubmitsAgain) {
  uint32_t ticket = Query::kNoTicket;
  bool hidden = false;
  // Without a ticket, Track submits a request and returns the stored answer, so a character not
  // yet tested is drawn.
  EXPECT_FALSE(queries_.Track(&ticket, &hidden, kMin, kMax));
  ASSERT_NE(ticket, Query::kNoTicket);
  queries_.Update(renderer_, &hiz_);
  const uint32_t asked = ticket;
  EXPECT_FALSE(queries_.Track(&ticket, &hidden, kMin, kMax));  // waiting: no new request
  EXPECT_EQ(ticket, asked);
  Words(queries_.GetSlot(0).resultBuffer)[0] = 1;
  Finish();
  // Reading the answer and asking again happen in one call: the hidden result is returned and the
  // ticket is replaced by one for the current slot.
  EXPECT_TRUE(queries_.Track(&ticket, &hidden, kMin, kMax));
  EXPECT_NE(ticket, asked);  // submitted again
  EXPECT_EQ(queries_.GetSlot(queries_.GetRingCounter()).requestCount, 1u);
  Words(queries_.GetSlot(1).resultBuffer)[0] = 0;
  // Two rounds are needed, one to dispatch the new request and one to collect its answer.
  Finish();
  Finish();
  EXPECT_FALSE(queries_.Track(&ticket, &hidden, kMin, kMax));
}

TEST_F(OcclusionQueryTest, ASlotWithoutAFenceTakesNoRequests) {
  capture_.Clear();
  // The failure is set just before Initialize, so it hits the fence of the first slot. The test
  // uses a local object because the fixture's queries already have their fences.
  d3d::Environment::Get().FailCall(d3d::Call::CreateFence);
  Query queries;
  queries.Initialize(renderer_);
  EXPECT_NE(capture_.StandardOutput().find("failed to allocate dispatch label"), std::string::npos);
  EXPECT_EQ(queries.Submit(kMin, kMax), Query::kNoTicket);
  queries.Update(renderer_, &hiz_);
  // Nothing was collected, so the counter stays on the slot that has no fence.
  EXPECT_EQ(queries.GetRingCounter(), 0u);
  // Slot 1 did get its fence and accepts a request: counter 1 in the high half, index 0 in the low
  // half.
  queries.SetRingCounter(1);
  EXPECT_EQ(queries.Submit(kMin, kMax), 1u << 16);
}

}  // namespace
}  // namespace graphics_gpu_culling_test
