// The shadow-map renderer over the stand-in: cascade fitting and passes, static box caches,
// local spot-light slots and the shared caster registry.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

#include "core/graphics/dx11/gpu_buffer_dx11.h"
#include "core/graphics/light.h"
#include "core/graphics/shadow/shadow_caster.h"
#include "core/graphics/shadow/shadow_tile_cache.h"
#include "core/graphics/shadow/shadowmap_renderer.h"
#include "vrx/core/graphics/mesh_batch_test_fixture.h"

namespace shadowmap_renderer_test {

namespace {

namespace d3d = plat::d3d11;
using batch_test::BatchFixture;
using vrx::ShadowMapRenderer;

// Runs whole shadow frames against a recording D3D11 context and judges them by the logged
// commands, the buffer contents and the states of splits, slots and tiles. A frame is Prepare,
// which fits the matrices and decides what has to be drawn, followed by Render, which clears and
// draws within the budgets. Tests clear the log at the point where their counting starts, so its
// place between the two calls matters. The fixtures for local lights and for tiles derive from
// this one and initialize the same renderer with other parameters.
class ShadowMapRendererTest : public BatchFixture {
 protected:
  // The renderer lets go of its resources before the base fixture is torn down. Finalize therefore
  // also runs on a renderer that was never initialized or was finalized by the test, and has to
  // accept both.
  void TearDown() override {
    shadow_.Finalize();
    BatchFixture::TearDown();
  }

  static ShadowMapRenderer::InitParam Cascade(uint32_t size, uint32_t splits) {
    ShadowMapRenderer::InitParam param;
    param.cascadeWidth = param.cascadeHeight = size;
    param.splitCount = splits;
    return param;
  }

  // Depth clears to `depth` in the stand-in's log since it was last cleared.
  uint32_t DepthClears(float depth) const {
    uint32_t count = 0;
    for (const d3d::LogEntry& entry : context_->GetLog()) {
      // Comparing floats exactly works here because the clear value is logged as it was passed.
      if (entry.command == d3d::Command::ClearDepthStencilView && entry.values[0] == depth) ++count;
    }
    return count;
  }

  void Prepare() {
    // The near distance 0.1 is the one projection_ was built with; the two have to stay equal.
    shadow_.Prepare(renderer_, nullptr, direction_, view_, projection_, 0.1f, vmath::Vector3(0, 1, 0));
  }

  ShadowMapRenderer shadow_;
  vmath::Vector3 direction_ = vmath::Normalize(vmath::Vector3(0.3f, -1.0f, 0.2f));
  vmath::Matrix4 view_ = vmath::Matrix4::LookAt(vmath::Point3(0, 5, 10), vmath::Point3(0, 0, 0), vmath::Vector3(0, 1, 0));
  vmath::Matrix4 projection_ = vmath::Matrix4::Perspective(0.8f, 1.5f, 0.1f, 100.0f);
};

// 0 and 5 lie just outside the accepted split counts. A refused Initialize leaves no map and no
// registry, and the calls after it have to do nothing.
TEST_F(ShadowMapRendererTest, ABadSplitCountCreatesNothing) {
  for (const uint32_t splits : {0u, 5u}) {
    SCOPED_TRACE(splits);
    // Cleared on each pass, so the message found below comes from this renderer and not from the
    // pass before.
    capture_.Clear();
    ShadowMapRenderer shadow;
    shadow.Initialize(Cascade(256, splits));
    EXPECT_NE(capture_.Debugger().find("invalid shadow split count"), std::string::npos);
    EXPECT_EQ(shadow.GetCascadeMap(), nullptr);
    EXPECT_EQ(shadow.GetRegistry(), nullptr);
    // Nothing is checked after these two calls; the test is that they get through without a map or
    // a registry.
    shadow.Prepare(renderer_, nullptr, direction_, view_, projection_, 0.1f, vmath::Vector3(0, 1, 0));
    shadow.Render(renderer_, nullptr);
  }
}

TEST_F(ShadowMapRendererTest, TheFarCascadeEndsWithTheSecondToLastSplit) {
  shadow_.Initialize(Cascade(256, 3));
  // Far distances 20, 40 and 60; the expected 40 is that of split 1.
  for (uint32_t i = 0; i < 3; ++i) shadow_.GetSplit(i).farDistance = 20.0f * float(i + 1);
  EXPECT_FLOAT_EQ(shadow_.GetFarCascadeDistance(), 40.0f);
  ShadowMapRenderer single;
  single.Initialize(Cascade(256, 1));
  // With a single split there is no second-to-last one, and the distance is 0.
  EXPECT_FLOAT_EQ(single.GetFarCascadeDistance(), 0.0f);
  single.Finalize();
}

// Initialize corrects unusable settings instead of failing: method 2 becomes 1 with a message, and
// a budget of 0 becomes 1, as a slot with no budget would never finish.
TEST_F(ShadowMapRendererTest, LocalSlotsRefuseTheAdaptiveSelection) {
  ShadowMapRenderer::InitParam param = Cascade(64, 1);
  param.localSize = 32;
  param.localCount = 2;
  param.localBudget = 0;
  param.localSelectMethod = 2;
  shadow_.Initialize(param);
  EXPECT_NE(capture_.Debugger().find("bake_local_shadow_select_methodにkAdaptiveClipDistanceは使用できません"),
            std::string::npos);
  EXPECT_EQ(shadow_.GetSettings().localSelectMethod, 1u);
  EXPECT_EQ(shadow_.GetSettings().localBudget, 1u);
  EXPECT_EQ(shadow_.GetLocalSlotCount(), 2u);
  // One scratch target is made up front, whatever the number of slots; background refreshes borrow
  // it.
  EXPECT_EQ(shadow_.GetScratchPoolSize(), 1u);
  ASSERT_NE(shadow_.GetLocalMap(), nullptr);
  // The local map is a texture array with one slice per slot.
  EXPECT_EQ(shadow_.GetLocalMap()->GetTexture()->GetDesc().arraySize, 2u);
}

// Size 0 turns the cascade off but still makes a 1 by 1 texture with a slice per split. The slices
// are cleared once to depth 1, the far plane, so a lookup finds no shadow.
TEST_F(ShadowMapRendererTest, ADisabledCascadeIsClearedOnce) {
  shadow_.Initialize(Cascade(0, 2));
  ASSERT_NE(shadow_.GetCascadeMap(), nullptr);
  const vrx::TextureDesc& desc = shadow_.GetCascadeMap()->GetTexture()->GetDesc();
  EXPECT_EQ(desc.width, 1u);
  EXPECT_EQ(desc.height, 1u);
  EXPECT_EQ(desc.arraySize, 2u);
  context_->ClearLog();
  // Rendered without a Prepare: the single clear does not depend on fitted splits.
  shadow_.Render(renderer_, nullptr);
  EXPECT_EQ(DepthClears(1.0f), 2u);
  // This flag is what keeps the second Render below from clearing again.
  EXPECT_EQ(shadow_.cascadesCleared, 1);
  context_->ClearLog();
  shadow_.Render(renderer_, nullptr);
  EXPECT_EQ(DepthClears(1.0f), 0u);
}

// Projects the eight corners of each split's slice of the view through the fitted matrix and
// checks that they land inside the clip box.
TEST_F(ShadowMapRendererTest, ViewFittedSplitsCoverTheirSliceOfTheView) {
  shadow_.Initialize(Cascade(512, 2));
  // A split without shadows is still fitted and cleared; just its strength in the constants
  // becomes 0.
  shadow_.GetSplit(1).noShadow = 1;
  Prepare();
  const vmath::Matrix4 inverseView = vmath::Inverse(view_);
  // The scales of the projection. At depth d the view reaches d / sx to each side and d / sy up
  // and down.
  const float sx = projection_.col[0].x, sy = projection_.col[1].y;
  // Near and far of each split. The test sets no far distances, so 10 and 50 are the defaults, and
  // split 1 begins where split 0 ends.
  const float ranges[2][2] = {{0.1f, 10.0f}, {10.0f, 50.0f}};
  for (uint32_t s = 0; s < 2; ++s) {
    SCOPED_TRACE(s);
    const vmath::Matrix4& vp = shadow_.GetSplit(s).viewProjection;
    for (uint32_t corner = 0; corner < 8; ++corner) {
      // The bits of corner pick the side in x, the side in y and the near or far end: corner 5 is
      // right, bottom, far.
      const float depth = ranges[s][(corner & 4) ? 1 : 0];
      const vmath::Vector4 viewPoint((corner & 1) ? depth / sx : -depth / sx, (corner & 2) ? depth / sy : -depth / sy,
                                     -depth, 1.0f);
      const vmath::Vector4 clip = vp * (inverseView * viewPoint);
      // Snapping may cut up to one texel at the upper edges.
      EXPECT_GE(clip.x, -1.0f);
      // Clip space is 2 wide over 512 texels, so a texel is 2 / 512, about 0.004; the last term
      // allows for rounding.
      EXPECT_LE(clip.x, 1.0f + 2.0f / 512.0f + 1e-3f);
      EXPECT_GE(clip.y, -1.0f);
      EXPECT_LE(clip.y, 1.0f + 2.0f / 512.0f + 1e-3f);
      EXPECT_GT(clip.z, 0.0f);  // the caster margin lies in front
      EXPECT_LE(clip.z, 1.0f);
    }
    // The texture matrix maps clip x, y to u, v with v downwards.
    const vmath::Vector4 centre = shadow_.GetSplit(s).textureMatrix * vmath::Vector4(0, 0, 0, 1);
    // The same world point goes through both matrices, so the two results can be compared
    // directly.
    const vmath::Vector4 clipCentre = vp * vmath::Vector4(0, 0, 0, 1);
    EXPECT_NEAR(centre.x, 0.5f * clipCentre.x + 0.5f, 1e-5f);
    // The sign turns y over: clip y 1 becomes v 0, and -1 becomes v 1.
    EXPECT_NEAR(centre.y, -0.5f * clipCentre.y + 0.5f, 1e-5f);
  }

  context_->ClearLog();
  shadow_.Render(renderer_, nullptr);
  EXPECT_EQ(DepthClears(1.0f), 2u);
  for (uint32_t s = 0; s < 2; ++s) {
    const std::vector<uint8_t> constants = Bytes(shadow_.GetSplit(s).passConstants);
    // 64 bytes of matrix, then the strength at byte 64, padded to the multiple of 16 that Direct3D
    // 11 asks of constant buffers.
    ASSERT_EQ(constants.size(), 80u);
    // The constants hold the matrix transposed, so the bytes are compared with a transposed copy.
    const vmath::Matrix4 transposed = vmath::Transpose(shadow_.GetSplit(s).viewProjection);
    EXPECT_EQ(std::memcmp(constants.data(), &transposed, 64), 0);
    EXPECT_EQ(At<float>(constants, 64), s == 0 ? 1.0f : 0.0f);  // split 1 has its no-shadow byte
  }
}

// Counts the buffer updates, and also compares the contents, so an upload that was wrongly left
// out shows up as stale constants.
TEST_F(ShadowMapRendererTest, PassConstantsAreUploadedAgainOnlyWhenTheyChange) {
  shadow_.Initialize(Cascade(512, 2));
  Prepare();
  shadow_.Render(renderer_, nullptr);
  auto uploads = [](d3d::DeviceContext* context) {
    size_t count = 0;
    for (const d3d::LogEntry& entry : context->GetLog()) count += entry.command == d3d::Command::UpdateSubresource;
    return count;
  };
  auto expectConstants = [this](uint32_t s, float strength) {
    const std::vector<uint8_t> constants = Bytes(shadow_.GetSplit(s).passConstants);
    const vmath::Matrix4 transposed = vmath::Transpose(shadow_.GetSplit(s).viewProjection);
    EXPECT_EQ(std::memcmp(constants.data(), &transposed, 64), 0) << s;
    EXPECT_EQ(At<float>(constants, 64), strength) << s;
  };
  // Cleared before Prepare, so the count of 0 covers both halves of the frame.
  context_->ClearLog();
  Prepare();
  shadow_.Render(renderer_, nullptr);
  EXPECT_EQ(uploads(context_), 0u);

  // Each input reaches the constants: the shadow strength and the view.
  shadow_.GetSplit(1).noShadow = 1;
  context_->ClearLog();
  // Render alone, without a new Prepare, has to pick up the changed byte. Split 0 is unchanged,
  // hence one upload.
  shadow_.Render(renderer_, nullptr);
  EXPECT_EQ(uploads(context_), 1u);
  expectConstants(1, 0.0f);
  view_ = vmath::Matrix4::LookAt(vmath::Point3(1, 5, 10), vmath::Point3(0, 0, 0), vmath::Vector3(0, 1, 0));
  Prepare();
  // Cleared after Prepare, so the two uploads counted below belong to Render.
  context_->ClearLog();
  shadow_.Render(renderer_, nullptr);
  // Both matrices depend on the view, so both splits are uploaded.
  EXPECT_EQ(uploads(context_), 2u);
  expectConstants(0, 1.0f);
  // The strength set earlier has to survive the upload that the new matrix caused.
  expectConstants(1, 0.0f);
}

// The light runs parallel to the y axis. A frame built from their cross product would have a
// zero-length axis, and normalizing that would fill the matrix with NaN.
TEST_F(ShadowMapRendererTest, AStraightDownLightStillHasALightFrame) {
  shadow_.Initialize(Cascade(256, 1));
  direction_ = vmath::Vector3(0, -1, 0);
  Prepare();
  const vmath::Matrix4& vp = shadow_.GetSplit(0).viewProjection;
  for (int i = 0; i < 4; ++i) {
    EXPECT_TRUE(std::isfinite(vp.col[i].x) && std::isfinite(vp.col[i].y) && std::isfinite(vp.col[i].z));
  }
}

// Prepare sets skip for a split whose far distance is 0, and Render then neither clears nor draws
// it.
TEST_F(ShadowMapRendererTest, ASplitWithoutFarDistanceIsSkipped) {
  shadow_.Initialize(Cascade(256, 2));
  shadow_.GetSplit(1).farDistance = 0.0f;
  Prepare();
  EXPECT_EQ(shadow_.GetSplit(0).skip, 0);
  EXPECT_EQ(shadow_.GetSplit(1).skip, 1);
  context_->ClearLog();
  shadow_.Render(renderer_, nullptr);
  EXPECT_EQ(DepthClears(1.0f), 1u);
}

// A static box split draws its casters over several frames and then keeps the result until it is
// invalidated.
TEST_F(ShadowMapRendererTest, StaticBoxSplitsCacheUntilInvalidated) {
  ShadowMapRenderer::InitParam param = Cascade(256, 1);
  param.splits[0].mode = ShadowMapRenderer::kModeStaticBox;
  // One part per frame, so the mesh of two parts registered below cannot be finished in one
  // Render.
  param.splits[0].budget = 1;
  shadow_.Initialize(param);
  ShadowMapRenderer::Split& split = shadow_.GetSplit(0);
  // The box is set on the live split after Initialize and before the first Prepare, which fits the
  // split to it.
  split.boxMin = vmath::Vector3(-10, -10, -10);
  split.boxMax = vmath::Vector3(10, 10, 10);
  shadow_.GetRegistry()->Register(nullptr, Instance(AddMesh(opaque_, 0, 2)), -1, -1, 1, nullptr, nullptr, 0);
  std::vector<uint32_t> states;
  std::vector<uint32_t> clears;
  for (int frame = 0; frame < 4; ++frame) {
    Prepare();
    context_->ClearLog();
    shadow_.Render(renderer_, nullptr);
    // Read after Render, unlike the check after the invalidation, which looks at the state between
    // Prepare and Render.
    states.push_back(split.state);
    clears.push_back(DepthClears(1.0f));
  }
  // Two parts at one a frame: full render, one more portion, done, then cached.
  EXPECT_EQ(states, (std::vector<uint32_t>{2, 3, 0, 0}));
  // Just the first portion clears. A clear in the second frame would wipe out the part drawn in
  // the first.
  EXPECT_EQ(clears, (std::vector<uint32_t>{1, 0, 0, 0}));

  shadow_.InvalidateCachedShadows();
  Prepare();
  // State 1 asks for a full render, which clears again even though the casters are the same.
  EXPECT_EQ(split.state, 1u);
  context_->ClearLog();
  shadow_.Render(renderer_, nullptr);
  EXPECT_EQ(DepthClears(1.0f), 1u);
}

// A scene with its own cache takes the renderer over for a while: the renderer's own cache must
// survive the switch, and each switch redraws what was cached from the other one.
TEST_F(ShadowMapRendererTest, SwitchingCachesKeepsTheOwnOneAndRedrawsTheStaticSplits) {
  ShadowMapRenderer::InitParam param = Cascade(256, 1);
  param.splits[0].mode = ShadowMapRenderer::kModeStaticBox;
  shadow_.Initialize(param);
  ShadowMapRenderer::Split& split = shadow_.GetSplit(0);
  split.boxMin = vmath::Vector3(-10, -10, -10);
  split.boxMax = vmath::Vector3(10, 10, 10);
  vrx::ShadowCasterRegistry* own = shadow_.GetRegistry();
  vrx::ShadowCasterRegistry space(nullptr);
  // The own registry comes last, so the local one has no renderer attached when it is destroyed at
  // the end of the test.
  for (vrx::ShadowCasterRegistry* next : {&space, own}) {
    for (int frame = 0; frame < 3; ++frame) {
      Prepare();
      shadow_.Render(renderer_, nullptr);
    }
    // The split must be cached before the switch; otherwise state 1 afterwards would not show that
    // the switch caused it.
    ASSERT_EQ(split.state, 0u);
    shadow_.AttachRegistry(next);
    EXPECT_EQ(shadow_.GetRegistry(), next);
    EXPECT_EQ(next->GetRenderers().GetCount(), 1u);
    // Picks the registry that was just left, which must no longer list the renderer.
    EXPECT_EQ((next == own ? space : *own).GetRenderers().GetCount(), 0u);
    Prepare();
    EXPECT_EQ(split.state, 1u);
  }
  // The own registry still takes casters after it was detached and attached again.
  EXPECT_NE(own->Register(nullptr, Instance(AddMesh(opaque_, 0, 1)), -1, -1, 1, nullptr, nullptr, 0), nullptr);
}

// Two slots for three lights, and a budget of one part per frame, so that both running out of
// slots and drawing in portions can be seen.
class LocalShadowTest : public ShadowMapRendererTest {
 protected:
  void SetUp() override {
    // The base has to run first, because Initialize needs the device it sets up.
    ShadowMapRendererTest::SetUp();
    ShadowMapRenderer::InitParam param = Cascade(64, 1);
    param.localSize = 64;
    param.localCount = 2;
    param.localBudget = 1;
    shadow_.Initialize(param);
    for (vrx::SpotLight& light : lights_) {
      // In this mode a slot renders into a target of its own, so the shared flag of its slot stays
      // false.
      light.shadowMode = 2;
      light.distance = 20.0f;
    }
  }

  // Call AssignLocalSlot before this for each light seen in the frame. A light left out counts as
  // not seen and in the end loses its slot.
  void Frame() {
    device_->Present(0);
    Prepare();
    shadow_.Render(renderer_, nullptr);
  }

  vrx::SpotLight lights_[3];
};

TEST_F(LocalShadowTest, SlotsAreHeldWhileTheirLightIsSeen) {
  EXPECT_EQ(shadow_.AssignLocalSlot(&lights_[0]), 0);
  EXPECT_EQ(shadow_.AssignLocalSlot(&lights_[1]), 1);
  EXPECT_EQ(shadow_.AssignLocalSlot(&lights_[2]), -1);  // every slot is held
  EXPECT_EQ(shadow_.AssignLocalSlot(&lights_[0]), 0);   // found again
  // A newly assigned slot has nothing drawn yet, whatever it held before.
  EXPECT_EQ(shadow_.GetLocalSlot(0).state, ShadowMapRenderer::kLocalRenderNeeded);
  EXPECT_FALSE(shadow_.GetLocalSlot(0).shared);  // mode 2 renders into a target of its own

  // Light 1 stays seen; light 0 is not seen for three frames and loses its slot.
  for (int frame = 0; frame < 3; ++frame) {
    // Assigning again is how a light is reported as seen; it keeps its slot and does not take a
    // second one.
    shadow_.AssignLocalSlot(&lights_[1]);
    Frame();
  }
  // The slot is freed without any call for light 0: three frames of silence are enough.
  EXPECT_EQ(shadow_.GetLocalSlot(0).light, nullptr);
  EXPECT_EQ(shadow_.GetLocalSlot(0).state, ShadowMapRenderer::kLocalFree);
  EXPECT_EQ(shadow_.GetLocalSlot(1).light, &lights_[1]);
  EXPECT_EQ(shadow_.AssignLocalSlot(&lights_[0]), 0);
  // Light 0 gets the same slot back, but its old picture no longer counts and it must be drawn
  // anew.
  EXPECT_EQ(shadow_.GetLocalSlot(0).state, ShadowMapRenderer::kLocalRenderNeeded);
}

// Follows one slot through its first rendering, a background refresh and an invalidation.
TEST_F(LocalShadowTest, ASlotDrawsItsCastersByBudgetAndCaches) {
  lights_[0].matrix.SetTranslation(vmath::Vector3(0, 0, -10));  // shining along +z at the caster
  // Five parts at one per frame take five frames.
  shadow_.GetRegistry()->Register(nullptr, Instance(AddMesh(opaque_, 0, 5)), -1, -1, 1, nullptr, nullptr, 0);
  std::vector<uint32_t> states;
  for (int frame = 0; frame < 6; ++frame) {
    shadow_.AssignLocalSlot(&lights_[0]);
    Frame();
    states.push_back(shadow_.GetLocalSlot(0).state);
  }
  // Four frames leave parts over and stay in state 2. The fifth draws the last part and moves to
  // 3, where the sixth finds nothing to do.
  EXPECT_EQ(states, (std::vector<uint32_t>{2, 2, 2, 2, 3, 3}));

  // The matrix buffer holds the slot's texture matrix, transposed.
  shadow_.AssignLocalSlot(&lights_[0]);
  // Prepare alone writes the matrix buffer; no Render is needed before reading it.
  Prepare();
  const std::vector<uint8_t> matrices = Bytes(shadow_.GetLocalMatrixBuffer());
  // Two slots with a matrix of 64 bytes each.
  ASSERT_EQ(matrices.size(), 128u);
  const vmath::Matrix4 transposed = vmath::Transpose(shadow_.GetLocalSlot(0).textureMatrix);
  EXPECT_EQ(std::memcmp(matrices.data(), &transposed, 64), 0);

  // A background refresh draws into the scratch target and hands it back when done.
  shadow_.refreshLocal = 1;
  shadow_.AssignLocalSlot(&lights_[0]);
  Frame();
  EXPECT_EQ(shadow_.GetLocalSlot(0).state, ShadowMapRenderer::kLocalRefreshing);
  // The only scratch target is in use by this slot, so the pool is empty.
  EXPECT_EQ(shadow_.GetScratchPoolSize(), 0u);
  shadow_.refreshLocal = 0;
  // One part was drawn in the frame above, and four more frames finish the five.
  for (int frame = 0; frame < 4; ++frame) {
    shadow_.AssignLocalSlot(&lights_[0]);
    Frame();
  }
  EXPECT_EQ(shadow_.GetLocalSlot(0).state, ShadowMapRenderer::kLocalCached);
  EXPECT_EQ(shadow_.GetScratchPoolSize(), 1u);

  // Unlike a refresh, an invalidation sends the slot back to rendering from the start, and Prepare
  // already does so.
  shadow_.invalidateLocal = 1;
  shadow_.AssignLocalSlot(&lights_[0]);
  Prepare();
  EXPECT_EQ(shadow_.GetLocalSlot(0).state, ShadowMapRenderer::kLocalRenderNeeded);
}

// A slot can lose its light in the middle of a refresh, while it holds the scratch target. Freeing
// it must give the target back, or the pool would stay empty for the other slots.
TEST_F(LocalShadowTest, AFreedSlotReturnsItsScratchTarget) {
  shadow_.GetRegistry()->Register(nullptr, Instance(AddMesh(opaque_, 0, 3)), -1, -1, 1, nullptr, nullptr, 0);
  // Three parts need three frames; the fourth leaves the slot cached.
  for (int frame = 0; frame < 4; ++frame) {
    shadow_.AssignLocalSlot(&lights_[0]);
    Frame();
  }
  ASSERT_EQ(shadow_.GetLocalSlot(0).state, ShadowMapRenderer::kLocalCached);
  shadow_.refreshLocal = 1;
  shadow_.AssignLocalSlot(&lights_[0]);
  Frame();
  // If the target were not out at this point, the last check would pass without testing anything.
  ASSERT_EQ(shadow_.GetScratchPoolSize(), 0u);
  for (int frame = 0; frame < 3; ++frame) Frame();  // the light is not seen any more
  EXPECT_EQ(shadow_.GetLocalSlot(0).light, nullptr);
  EXPECT_EQ(shadow_.GetScratchPoolSize(), 1u);
}

// The renderer that was given no registry makes and owns one; the other merely attaches to it. The
// test finalizes them in both orders.
TEST_F(ShadowMapRendererTest, ASharedRegistryOutlivesNoRenderer) {
  shadow_.Initialize(Cascade(64, 1));
  ShadowMapRenderer::InitParam param = Cascade(64, 1);
  param.registry = shadow_.GetRegistry();
  ShadowMapRenderer other;
  other.Initialize(param);
  EXPECT_EQ(shadow_.GetRegistry()->GetRenderers().GetCount(), 2u);

  // The one that does not own the registry just detaches, and the registry lives on for shadow_.
  other.Finalize();
  EXPECT_EQ(shadow_.GetRegistry()->GetRenderers().GetCount(), 1u);
  // The registry in param is still alive here, so the finalized renderer can be initialized with
  // it again.
  other.Initialize(param);
  shadow_.Finalize();  // deletes the registry it made: the other renderer forgets it
  EXPECT_EQ(other.GetRegistry(), nullptr);
  // The pointer in the settings is cleared as well, so neither place still points to the deleted
  // registry.
  EXPECT_EQ(other.GetSettings().registry, nullptr);
  // Finalize has to work for a renderer whose registry is already gone.
  other.Finalize();
}

}  // namespace

namespace {

// A cascade of nine cached tiles, three by three around the camera's cell, which are composed into
// the split's map. The scene is 200 units wide, so the tiles cannot cover it and have to follow
// the camera.
class TiledShadowTest : public ShadowMapRendererTest {
 protected:
  void SetUp() override {
    ShadowMapRendererTest::SetUp();
    shadow_.Initialize(Param());
    // The bounds are fields of the renderer, not parameters, and have to be set before the first
    // Prepare.
    shadow_.sceneMin = vmath::Vector3(-100, -5, -100);
    shadow_.sceneMax = vmath::Vector3(100, 5, 100);
  }
  static ShadowMapRenderer::InitParam Param() {
    ShadowMapRenderer::InitParam param = Cascade(256, 1);
    param.splits[0].mode = ShadowMapRenderer::kModeTiled;
    param.splits[0].tileResolution = 64;
    param.splits[0].budget = 4;
    // Anchors the grid on the centre of the scene bounds.
    param.gridAnchor = 1;
    return param;
  }

  vrx::ShadowTileCache& Cache() { return *shadow_.GetTileCache(0); }
  std::vector<uint32_t> States() {
    std::vector<uint32_t> states;
    for (const vrx::ShadowTile& tile : Cache().tiles) states.push_back(tile.state);
    return states;
  }
  uint32_t Count(uint32_t state) {
    const std::vector<uint32_t> states = States();
    return static_cast<uint32_t>(std::count(states.begin(), states.end(), state));
  }
  // Moves the eye and its target together, so the view direction stays the same: an eye at (1, 5,
  // 10) looks at (1, 0, 0).
  void MoveCamera(const vmath::Vector3& by) {
    eye_ = eye_ + by;
    view_ = vmath::Matrix4::LookAt(vmath::Point3(eye_), vmath::Point3(eye_ - vmath::Vector3(0, 5, 10)),
                                   vmath::Vector3(0, 1, 0));
  }
  void Frame() {
    Prepare();
    shadow_.Render(renderer_, nullptr);
  }
  // Each tile's cell of the compose constants holds the transposed inverse of its projection now.
  void ExpectComposeInverses() {
    const auto* constants = static_cast<vrx::ConstantBufferDX11*>(Cache().composeConstants);
    ASSERT_NE(constants, nullptr);
    vrx::ShadowComposeConstants compose;
    std::memcpy(&compose, constants->GetBuffer()->GetSubresourceData(0), sizeof compose);
    for (const vrx::ShadowTile& tile : Cache().tiles) {
      // Turns offsets from -1 to 1 into a cell from 0 to 8, with the rows running from offsetY 1
      // downwards: (-1, 1) gives 0, (0, 0) gives 4 and (1, -1) gives 8.
      const int32_t cell = tile.offsetX - 3 * tile.offsetY + 4;
      const vmath::Matrix4 expected = vmath::Transpose(vmath::Inverse(tile.projection));
      // Compared byte by byte, so the cell must come from the tile's present projection and not
      // from an earlier one.
      EXPECT_EQ(std::memcmp(compose.gridProjectionInverse[cell], &expected, sizeof expected), 0) << cell;
    }
  }

  vmath::Vector3 eye_{0, 5, 10};
  // Used by the test that varies the near distance; Prepare and Frame of the fixtures pass 0.1.
  float cameraNear_ = 0.1f;
};

TEST_F(TiledShadowTest, TilesFollowTheCameraCellByCell) {
  ASSERT_NE(shadow_.GetTileCache(0), nullptr);
  Prepare();
  EXPECT_EQ(Count(vrx::ShadowTile::kFullRender), 9u);
  EXPECT_EQ(Cache().wholeScene, 0);
  std::vector<std::pair<int32_t, int32_t>> offsets;
  for (const vrx::ShadowTile& tile : Cache().tiles) offsets.emplace_back(tile.offsetX, tile.offsetY);
  // Which tile serves which offset is left open, so the pairs are sorted before comparing.
  std::sort(offsets.begin(), offsets.end());
  EXPECT_EQ(offsets, (std::vector<std::pair<int32_t, int32_t>>{
                         {-1, -1}, {-1, 0}, {-1, 1}, {0, -1}, {0, 0}, {0, 1}, {1, -1}, {1, 0}, {1, 1}}));
  context_->ClearLog();
  shadow_.Render(renderer_, nullptr);
  EXPECT_EQ(DepthClears(1.0f), 9u);  // every tile drawn in full
  // The registry is empty, so a tile is done as soon as it is cleared.
  EXPECT_EQ(Count(vrx::ShadowTile::kCached), 9u);
  ExpectComposeInverses();

  // One tile width along the grid's first axis: the column left behind is drawn again.
  const int32_t cellX = Cache().cellX;
  // Exactly one cell along axisA. Three tiles leave the window and are reused on the far side; the
  // other six keep their picture and just change their offset.
  MoveCamera(Cache().axisA * Cache().tileWidth);
  Prepare();
  EXPECT_EQ(Cache().cellX, cellX + 1);
  EXPECT_EQ(Count(vrx::ShadowTile::kFullRender), 3u);
  EXPECT_EQ(Count(vrx::ShadowTile::kCached), 6u);
  shadow_.Render(renderer_, nullptr);
  // The column drawn again has new projections: the compose constants follow them.
  ExpectComposeInverses();

  // Invalidating sends every tile back to a full render.
  shadow_.InvalidateCachedShadows();
  Prepare();
  EXPECT_EQ(Count(vrx::ShadowTile::kFullRender), 9u);
}

// Two frames with the same input settle the caches. After that a frame may write no buffer, until
// the view moves.
TEST_F(TiledShadowTest, StillFramesUploadNothingAndAMovedViewReachesTheComposition) {
  Frame();
  Frame();
  context_->ClearLog();
  Frame();
  EXPECT_TRUE(Logged(d3d::Command::UpdateSubresource).empty());
  // Map is checked too, because a buffer can also be written that way and it would not show up as
  // an update.
  EXPECT_TRUE(Logged(d3d::Command::Map).empty());

  // A step within the camera's cell moves the split's box: its constants, the composition's
  // cascade projection and the quad's texture coordinates follow.
  const int32_t cellX = Cache().cellX;
  // A tenth of a tile. Staying in the cell is asserted below, since crossing into the next would
  // redraw tiles and blur what is tested.
  MoveCamera(Cache().axisA * (0.1f * Cache().tileWidth));
  context_->ClearLog();
  Frame();
  ASSERT_EQ(Cache().cellX, cellX);
  EXPECT_FALSE(Logged(d3d::Command::UpdateSubresource).empty());
  const vmath::Matrix4 viewProjection = vmath::Transpose(shadow_.GetSplit(0).viewProjection);
  EXPECT_EQ(std::memcmp(Bytes(shadow_.GetSplit(0).passConstants).data(), &viewProjection, 64), 0);
  ExpectComposeInverses();
  vrx::ShadowComposeConstants compose;
  std::memcpy(&compose, Bytes(Cache().composeConstants).data(), sizeof compose);
  const vmath::Matrix4 cascade = vmath::Transpose(shadow_.GetSplit(0).projection);
  EXPECT_EQ(std::memcmp(compose.cascadeProjection, &cascade, 64), 0);
  const vrx::ShadowTile* first = nullptr;
  for (const vrx::ShadowTile& tile : Cache().tiles) {
    // Offsets (-1, 1) belong to cell 0 of the composition, and the quad's coordinates are computed
    // with that tile's texture matrix.
    if (tile.offsetX == -1 && tile.offsetY == 1) first = &tile;
  }
  ASSERT_NE(first, nullptr);
  const auto& quad = static_cast<vrx::VertexBufferDX11*>(Cache().quad)->GetObjects();
  const float* vertices = reinterpret_cast<const float*>(quad.buffer->GetSubresourceData(0));
  // The vertices of the quad run in another order than the corners of the split: vertex 0 takes
  // corner 1 and vertex 1 takes corner 0.
  const uint32_t corner[4] = {1, 0, 2, 3};
  for (uint32_t v = 0; v < 4; ++v) {
    const vmath::Vector4 uv = first->textureMatrix * vmath::Vector4(Cache().splitCorners[corner[v]], 1.0f);
    // A vertex has four floats, and its texture coordinates are the last two: floats 14 and 15 for
    // vertex 3.
    EXPECT_FLOAT_EQ(vertices[v * 4 + 2], uv.x) << v;
    EXPECT_FLOAT_EQ(vertices[v * 4 + 3], uv.y) << v;
  }
}

// A renderer given the same frame twice keeps its grid fit; whatever input then changes, it ends
// up where a renderer that saw the frame once does.
TEST_F(TiledShadowTest, AGridFitIsKeptOnlyWhileItsInputsStayTheSame) {
  struct Case {
    const char* name;
    // Applied once: to the fixture's frame, or to each renderer's fields.
    std::function<void(ShadowMapRenderer&)> change;
    // False for a change to the fixture's frame, which both renderers share. Applying it to each
    // would move the camera twice.
    bool perRenderer;
  };
  const std::vector<Case> cases = {
      {"eye", [this](ShadowMapRenderer&) { MoveCamera(vmath::Vector3(0.7f, 0.0f, -0.4f)); }, false},
      {"far cell", [this](ShadowMapRenderer&) { MoveCamera(vmath::Vector3(60.0f, 0.0f, 0.0f)); }, false},
      {"light", [this](ShadowMapRenderer&) {
         direction_ = vmath::Normalize(vmath::Vector3(0.2f, -1.0f, 0.3f));
       }, false},
      {"projection", [this](ShadowMapRenderer&) {
         projection_ = vmath::Matrix4::Perspective(0.8f, 1.2f, 0.1f, 100.0f);
       }, false},
      {"near", [this](ShadowMapRenderer&) { cameraNear_ = 0.2f; }, false},
      {"scene", [](ShadowMapRenderer& s) { s.sceneMax = vmath::Vector3(100, 9, 100); }, true},
      {"small scene", [](ShadowMapRenderer& s) {
         s.sceneMin = vmath::Vector3(-5, -5, -5);
         s.sceneMax = vmath::Vector3(5, 5, 5);
       }, true},
      {"far", [](ShadowMapRenderer& s) { s.GetSplit(0).farDistance = 20.0f; }, true},
      {"back", [](ShadowMapRenderer& s) { s.GetSplit(0).backExtension = 3.0f; }, true},
      {"forward", [](ShadowMapRenderer& s) { s.GetSplit(0).forwardExtension = 3.0f; }, true},
      {"invalidated", [](ShadowMapRenderer& s) { s.InvalidateCachedShadows(); }, true},
  };
  // Stands in place of the fixture's Prepare because the near distance varies here.
  auto prepare = [this](ShadowMapRenderer& shadow) {
    shadow.Prepare(renderer_, nullptr, direction_, view_, projection_, cameraNear_, vmath::Vector3(0, 1, 0));
  };
  // Compares bits, not values within a tolerance: the same inputs have to give exactly the same
  // fit.
  auto same = [](const auto& a, const auto& b) { return std::memcmp(&a, &b, sizeof a) == 0; };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases change members of the fixture, so all inputs go back to their start; otherwise a
    // case would inherit the one before.
    eye_ = vmath::Vector3(0, 5, 10);
    // A move by zero rebuilds view_ from the eye that was just reset.
    MoveCamera(vmath::Vector3());
    direction_ = vmath::Normalize(vmath::Vector3(0.3f, -1.0f, 0.2f));
    projection_ = vmath::Matrix4::Perspective(0.8f, 1.5f, 0.1f, 100.0f);
    cameraNear_ = 0.1f;
    ShadowMapRenderer kept, fresh;
    for (ShadowMapRenderer* shadow : {&kept, &fresh}) {
      shadow->Initialize(Param());
      shadow->sceneMin = vmath::Vector3(-100, -5, -100);
      shadow->sceneMax = vmath::Vector3(100, 5, 100);
      prepare(*shadow);
    }
    // The second Prepare with unchanged input is what lets this renderer keep its fit. The other
    // one does not get it.
    prepare(kept);
    c.change(kept);
    if (c.perRenderer) c.change(fresh);
    // A kept fit that missed the change would now differ from the fit of the other renderer.
    prepare(kept);
    prepare(fresh);

    const vrx::ShadowTileCache& a = *kept.GetTileCache(0);
    const vrx::ShadowTileCache& b = *fresh.GetTileCache(0);
    EXPECT_TRUE(same(kept.GetSplit(0).viewProjection, fresh.GetSplit(0).viewProjection));
    EXPECT_TRUE(same(kept.GetSplit(0).textureMatrix, fresh.GetSplit(0).textureMatrix));
    EXPECT_EQ(a.wholeScene, b.wholeScene);
    EXPECT_TRUE(same(a.splitCorners, b.splitCorners));
    EXPECT_TRUE(same(a.axisA, b.axisA) && same(a.axisB, b.axisB) && same(a.anchor, b.anchor));
    EXPECT_EQ(a.tileWidth, b.tileWidth);
    EXPECT_EQ(a.depthExtent, b.depthExtent);
    EXPECT_EQ(a.cellX, b.cellX);
    EXPECT_EQ(a.cellY, b.cellY);
    EXPECT_TRUE(same(a.rect, b.rect));
    for (uint32_t t = 0; t < 9; ++t) {
      SCOPED_TRACE(t);
      EXPECT_EQ(a.tiles[t].gridX, b.tiles[t].gridX);
      EXPECT_EQ(a.tiles[t].gridY, b.tiles[t].gridY);
      EXPECT_EQ(a.tiles[t].offsetX, b.tiles[t].offsetX);
      // Nothing was rendered, so the states are those Prepare chose, and they have to agree as
      // well.
      EXPECT_EQ(a.tiles[t].state, b.tiles[t].state);
      EXPECT_TRUE(same(a.tiles[t].viewProjection, b.tiles[t].viewProjection));
      EXPECT_TRUE(same(a.tiles[t].corners, b.tiles[t].corners));
      EXPECT_TRUE(same(a.tiles[t].planes, b.tiles[t].planes));
    }
    // TearDown finalizes shadow_ alone, so these two are finalized here while the device still
    // exists.
    kept.Finalize();
    fresh.Finalize();
  }
}

// Anchored on the scene's centre, a tile's box runs along the light only as far as the scene's
// bounds reach on the axis the light runs most along (here y, from -5 to 5), not across the whole
// sphere around the scene.
TEST_F(TiledShadowTest, TileBoxesOfTheCentreAnchorAreCutToTheSceneBounds) {
  Prepare();
  uint32_t boxes = 0;
  for (const vrx::ShadowTile& tile : Cache().tiles) {
    // The boxes are checked for the tiles about to be drawn; the count at the end makes sure that
    // this was all nine and the loop did not pass by skipping.
    if (tile.state != vrx::ShadowTile::kFullRender) continue;
    ++boxes;
    for (const vmath::Vector3& corner : tile.corners) {
      EXPECT_GE(corner.y, -5.0f - 1e-3f);
      EXPECT_LE(corner.y, 5.0f + 1e-3f);
    }
    // Near and far faces still differ: the box keeps a depth.
    EXPECT_GT(vmath::Length(tile.corners[4] - tile.corners[0]), 1.0f);
  }
  EXPECT_EQ(boxes, 9u);
}

// A late caster is added on top of the cached depth. The tiles it touches go to drawing and not to
// a full render, so what they already hold is kept.
TEST_F(TiledShadowTest, ANewCasterIsDrawnIntoCachedTilesWithoutClearing) {
  // With an empty registry this frame leaves nine cached tiles.
  Frame();
  ASSERT_EQ(Count(vrx::ShadowTile::kCached), 9u);
  shadow_.GetRegistry()->Register(nullptr, Instance(AddMesh(opaque_), vmath::Vector3(0, 0, 0), 1.0f), -1, -1, 1,
                                  nullptr, nullptr, 0);
  Prepare();
  // At least one, because the box may lie across the border between tiles.
  EXPECT_GE(Count(vrx::ShadowTile::kDrawing), 1u);
  EXPECT_EQ(Count(vrx::ShadowTile::kFullRender), 0u);
  // Register sets this mark to 1; Prepare takes it back once the tiles know of the caster, so it
  // is not handed out again in the next frame.
  EXPECT_EQ(shadow_.GetRegistry()->GetCasters()[0]->isNew, 0);
  context_->ClearLog();
  shadow_.Render(renderer_, nullptr);
  EXPECT_EQ(DepthClears(1.0f), 0u);
  // A single part fits the budget of 4, so one Render brings the tiles back to cached.
  EXPECT_EQ(Count(vrx::ShadowTile::kCached), 9u);
}

// A scene 10 units wide fits into one tile, so the grid is not used and the other tiles stay idle.
TEST_F(TiledShadowTest, ASmallSceneIsCoveredByTileZeroAlone) {
  shadow_.sceneMin = vmath::Vector3(-5, -5, -5);
  shadow_.sceneMax = vmath::Vector3(5, 5, 5);
  Prepare();
  EXPECT_EQ(Cache().wholeScene, 1);
  EXPECT_EQ(Cache().tiles[0].state, vrx::ShadowTile::kFullRender);
  context_->ClearLog();
  shadow_.Render(renderer_, nullptr);
  EXPECT_EQ(DepthClears(1.0f), 1u);  // only tile 0 works
  EXPECT_EQ(Cache().tiles[0].state, vrx::ShadowTile::kCached);
}

}  // namespace

}  // namespace shadowmap_renderer_test
