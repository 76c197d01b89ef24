// The game scene renderer over the Direct3D stand-in: its shadow settings per quality, the
// cascades, the scene-bounds invalidation, the scene targets across resizes and the bake progress
// it reads from its own shadow-map renderer (the frame it renders: graphics_scene_renderer_frame_test).
#include "graphics/scene/graphics_scene_renderer.h"

#include <gtest/gtest.h>

#include <cfloat>

#include "core/graphics/camera.h"
#include "core/graphics/light.h"
#include "core/graphics/mesh/mesh_batch.h"
#include "core/graphics/render_resource.h"
#include "core/graphics/shadow/shadow_tile_cache.h"
#include "core/scene/scene.h"
#include "core/scene/scene_actor.h"
#include "vrx/core/graphics/dx11_test_device.h"

namespace graphics_scene_renderer_test {
namespace {

namespace d3d = plat::d3d11;
using tenvo::graphics::SceneRenderer;
using vrx::ShadowMapRenderer;

// Places its point lights in the frame it is drawn in.
class LightActor : public vrx::Actor {
 public:
  const char* GetTypeName() const override { return "LightActor"; }
  uint32_t GetTypeHash() const override { return 0x4C494748; }
  uint32_t GetTypeId() const override { return 41; }
  void Accumulate(vrx::SceneElementsAccumulator* accumulator) override {
    // The entries point into the actor, so it has to outlive the lists. They all carry the same
    // 0.0f and 0, so the nearest-first order a test finds must come from the renderer's work on
    // the positions.
    for (vrx::PointLight& light : lights) accumulator->lights.pointLights.PushBack({&light, 0.0f, 0});
  }
  vrx::PointLight lights[3];
};

// SetUp starts the device but not the renderer, so a test can look at the renderer before
// Initialize or do without it. Tests that need the shadow-map renderer and the scene targets call
// Initialize themselves.
class SceneRendererTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(device_.Initialize(), 0); }
  // This also runs for a renderer that was never initialized or was already finalized by its test,
  // so Finalize has to cope with both.
  void TearDown() override { renderer_.Finalize(); }

  // An ASSERT in a helper leaves just the helper, so callers wrap this in ASSERT_NO_FATAL_FAILURE
  // to stop before they use a missing shadow-map renderer.
  void Initialize(uint32_t width = 64, uint32_t height = 32) {
    SceneRenderer::InitParam param;
    param.scene = &scene_;
    param.renderWidth = width;
    param.renderHeight = height;
    renderer_.Initialize(param);
    ASSERT_NE(renderer_.GetShadowMapRenderer(), nullptr);
  }

  // Whether a cached shadow was asked to redraw since the last ClearInvalidation.
  bool Invalidated() {
    ShadowMapRenderer* shadow = renderer_.GetShadowMapRenderer();
    for (uint32_t i = 0; i < shadow->GetSettings().splitCount; ++i) {
      // A split may have no tile cache, so the pointer is checked before its flag is read.
      if (shadow->GetTileCache(i) != nullptr && shadow->GetTileCache(i)->invalidate != 0) return true;
    }
    return false;
  }
  void ClearInvalidation() {
    ShadowMapRenderer* shadow = renderer_.GetShadowMapRenderer();
    // The loop covers all possible splits, not just the configured ones, so no flag is left over
    // in a cache beyond splitCount.
    for (uint32_t i = 0; i < ShadowMapRenderer::kMaxSplits; ++i) {
      if (shadow->GetTileCache(i) != nullptr) shadow->GetTileCache(i)->invalidate = 0;
    }
    // The local shadows have their own flag outside the tile caches. Without this reset the resize
    // check could pass on an older request.
    shadow->invalidateLocal = 0;
  }

  // Members are destroyed in reverse order, so the renderer goes first, then the scene, and the
  // device they were used with last.
  test::DX11TestDevice device_;
  vrx::Scene scene_;
  SceneRenderer renderer_;
};

TEST(SceneRendererShadowSettingsTest, EachQualityBuildsTiledSplitsAndLocalShadowsFromItsRow) {
  // Qualities 1 and 2 share a map size of 4096 and differ in split resolution and local size, so
  // the map size alone would not tell their rows apart.
  struct Case {
    int32_t quality;
    uint32_t mapSize;
    uint32_t splitResolution;
    uint32_t localSize;
  };
  // Qualities outside 0-2 take the nearest row.
  const Case cases[] = {{0, 2048, 1024, 1024}, {1, 4096, 2048, 2048}, {2, 4096, 4096, 4096},
                        {-1, 2048, 1024, 1024}, {7, 4096, 4096, 4096}};
  for (const Case& c : cases) {
    ShadowMapRenderer::InitParam settings;
    SceneRenderer::BuildShadowSettings(c.quality, &settings);
    EXPECT_EQ(settings.cascadeWidth, c.mapSize) << c.quality;
    EXPECT_EQ(settings.cascadeHeight, c.mapSize) << c.quality;
    EXPECT_EQ(settings.splitCount, 3u) << c.quality;
    for (uint32_t i = 0; i < 3; ++i) {
      EXPECT_EQ(settings.splits[i].mode, ShadowMapRenderer::kModeTiled) << c.quality;
      EXPECT_EQ(settings.splits[i].tileResolution, c.splitResolution) << c.quality;
      EXPECT_EQ(settings.splits[i].budget, 128u);
      EXPECT_EQ(settings.splits[i].tileBoneCapacity, 1000u);
    }
    EXPECT_TRUE(settings.halfPrecision);
    EXPECT_EQ(settings.gridAnchor, 1u);
    EXPECT_EQ(settings.localSize, c.localSize) << c.quality;
    EXPECT_EQ(settings.localCount, 16u);
    EXPECT_EQ(settings.localBudget, 32u);
    EXPECT_EQ(settings.localBoneCapacity, 1000u);
  }
  // Three splits end at 15, 80 and 800; four at 8, 30, 160 and 800.
  EXPECT_EQ(SceneRenderer::GetSplitDistances(3)[2], 800.0f);
  EXPECT_EQ(SceneRenderer::GetSplitDistances(4)[0], 8.0f);
}

TEST_F(SceneRendererTest, InitializeSetsUpTheFlowTheCascadesAndTheSceneTargets) {
  ASSERT_NO_FATAL_FAILURE(Initialize(64, 32));
  EXPECT_EQ(renderer_.flags, 0x01FF8C04u);
  ASSERT_NE(renderer_.GetMeshBatch(), nullptr);
  ASSERT_NE(renderer_.GetFrameConstants(), nullptr);

  ShadowMapRenderer* shadow = renderer_.GetShadowMapRenderer();
  // These are the distances for three splits. Each one is where that cascade ends, so the last is
  // also the end of all cascaded shadows.
  const float fars[3] = {15.0f, 80.0f, 800.0f};
  const float slopes[3] = {1.0f, 1.0f, 2.0f};
  for (uint32_t i = 0; i < 3; ++i) {
    const ShadowMapRenderer::Split& split = shadow->GetSplit(i);
    EXPECT_EQ(split.farDistance, fars[i]) << i;
    EXPECT_EQ(split.backExtension, 5.0f) << i;
    EXPECT_EQ(split.forwardExtension, i == 2 ? 0.0f : 5.0f) << i;
    EXPECT_EQ(split.slopeScaledBias, slopes[i]) << i;
    EXPECT_EQ(split.depthBias, 1) << i;
    EXPECT_EQ(split.biasDirty, 1) << i;
    EXPECT_EQ(split.dirty, 1) << i;
    // Only the far split leaves the dynamic casters out and draws its cache twice.
    EXPECT_EQ(split.noDynamicCasters, i == 2 ? 1 : 0) << i;
    EXPECT_EQ(split.drawTwice, i == 2 ? 1 : 0) << i;
    EXPECT_EQ(split.noShadow, 0) << i;
  }
  // The fade takes up the last tenth of the shadow distance: it starts at 800 * 0.9 = 720 and ends
  // with the far split.
  EXPECT_FLOAT_EQ(shadow->fadeStart, 720.0f);
  EXPECT_FLOAT_EQ(shadow->fadeEnd, 800.0f);

  // A second configuration with nothing changed marks nothing.
  for (uint32_t i = 0; i < 3; ++i) shadow->GetSplit(i).dirty = shadow->GetSplit(i).biasDirty = 0;
  // Initialize left both marks at 1, so they are cleared first. Otherwise this call could not be
  // shown to add none.
  renderer_.ConfigureCascades();
  for (uint32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(shadow->GetSplit(i).dirty, 0) << i;
    EXPECT_EQ(shadow->GetSplit(i).biasDirty, 0) << i;
  }
  // A split changed behind its back is restored and marked.
  shadow->GetSplit(1).farDistance = 70.0f;
  // The values are compared split by split: the 70 in split 1 goes back to 80 and marks that
  // split, while split 0 already matches and stays unmarked.
  renderer_.ConfigureCascades();
  EXPECT_EQ(shadow->GetSplit(1).farDistance, 80.0f);
  EXPECT_EQ(shadow->GetSplit(1).dirty, 1);
  EXPECT_EQ(shadow->GetSplit(0).dirty, 0);

  const vrx::RenderDataFormat formats[3] = {vrx::RenderDataFormat::R16G16B16A16_UINT,
                                            vrx::RenderDataFormat::R8G8B8A8_UINT, vrx::RenderDataFormat::R16G16_UINT};
  for (uint32_t i = 0; i < 3; ++i) {
    // The target is dereferenced just below, so a missing one has to end the test here.
    ASSERT_NE(renderer_.GetSceneTarget(i), nullptr) << i;
    const vrx::TextureDesc& desc = renderer_.GetSceneTarget(i)->GetTexture()->GetDesc();
    EXPECT_EQ(desc.format, formats[i]) << i;
    EXPECT_EQ(desc.width, 64u) << i;
    EXPECT_EQ(desc.height, 32u) << i;
  }
}

TEST_F(SceneRendererTest, ResetGathersTheSceneLightsNearestFirstAndPrepareItsBounds) {
  ASSERT_NO_FATAL_FAILURE(Initialize());
  vrx::Camera camera;  // at (0, 0, 10) looking at the origin
  camera.Update();
  scene_.SetCamera(&camera);
  auto* actor = new LightActor();
  ASSERT_NE(actor, nullptr);
  // With the camera at z = 10 the lights are 10, 2 and 30 units away, so nearest first is light 1,
  // then 0, then 2. That differs from the order in which the actor adds them.
  const float depths[3] = {0.0f, 8.0f, -20.0f};
  for (uint32_t i = 0; i < 3; ++i) actor->lights[i].position = vmath::Vector3(0.0f, 0.0f, depths[i]);
  scene_.AddActor(actor, vrx::kSceneAddNoNode);
  vrx::SceneGridCellRecord cell;
  cell.bounds.min = vmath::Vector3(-4.0f, 0.0f, -4.0f);
  cell.bounds.max = vmath::Vector3(4.0f, 2.0f, 4.0f);
  scene_.GetGridCellRecords().PushBack(cell);
  cell.bounds.min = vmath::Vector3(0.0f, -1.0f, 0.0f);
  cell.bounds.max = vmath::Vector3(9.0f, 1.0f, 1.0f);
  // The same variable is filled twice, so the list must hold its own copy of the first cell. The
  // union of both runs from (-4, -1, -4) to (9, 2, 4), with corners taken from either cell.
  scene_.GetGridCellRecords().PushBack(cell);

  renderer_.Reset();
  EXPECT_EQ(renderer_.camera, &camera);
  const vrx::LightList* lights = renderer_.GetLightList();
  ASSERT_EQ(lights->pointLights.GetCount(), 3u);
  EXPECT_EQ(lights->pointLights[0].light, &actor->lights[1]);
  EXPECT_EQ(lights->pointLights[1].light, &actor->lights[0]);
  EXPECT_EQ(lights->pointLights[2].light, &actor->lights[2]);
  // Reset gathers the lights, but the bounds reach the shadow-map renderer in Prepare, so they are
  // checked after this call.
  renderer_.Prepare(device_.Immediate(), tenvo::ViewRecord{});
  ShadowMapRenderer* shadow = renderer_.GetShadowMapRenderer();
  EXPECT_EQ(shadow->sceneMin.y, -1.0f);
  EXPECT_EQ(shadow->sceneMin.x, -4.0f);
  EXPECT_EQ(shadow->sceneMax.x, 9.0f);
  EXPECT_EQ(shadow->sceneMax.y, 2.0f);

  // The next frame starts from empty lists.
  renderer_.Reset();
  // The count is still 3 and not 6, so Reset empties the lists before it gathers again.
  EXPECT_EQ(lights->pointLights.GetCount(), 3u);
  renderer_.ClearElements();
  EXPECT_EQ(lights->pointLights.GetCount(), 0u);
  // The camera is a local of this test while the scene is a member that outlives it, so the scene
  // must let go of the pointer before the test returns.
  scene_.SetCamera(nullptr);
}

TEST_F(SceneRendererTest, ACornerMovingFurtherThanTheToleranceRedrawsTheCachedShadows) {
  ASSERT_NO_FATAL_FAILURE(Initialize());
  ShadowMapRenderer* shadow = renderer_.GetShadowMapRenderer();
  const vmath::Vector3 low(-10.0f, -2.0f, -10.0f);
  const vmath::Vector3 high(10.0f, 5.0f, 10.0f);
  renderer_.UpdateShadowFrame(low, high);
  EXPECT_TRUE(Invalidated());  // the first bounds replace the empty ones
  EXPECT_EQ(shadow->refreshLocal, 1);

  struct Case {
    vmath::Vector3 low;
    vmath::Vector3 high;
    bool invalidates;
  };
  // The tolerance lies between 0.009 and 0.011. In the last case each axis moves by 0.008, which
  // is below it, but the corner moves by sqrt(2) * 0.008, about 0.0113, which is above it.
  const Case cases[] = {
      {low, high, false},
      {low + vmath::Vector3(0.009f, 0.0f, 0.0f), high, false},
      {low, high - vmath::Vector3(0.0f, 0.0f, 0.009f), false},
      {low + vmath::Vector3(0.0f, 0.011f, 0.0f), high, true},
      {low, high + vmath::Vector3(0.0f, 0.0f, 0.011f), true},
      // The distance counts, not each axis alone.
      {low + vmath::Vector3(0.008f, 0.008f, 0.0f), high, true},
  };
  for (const Case& c : cases) {
    // Going back to the base bounds can itself invalidate the caches after a case that moved far.
    // The flags are therefore cleared after this call and before the case's own move.
    renderer_.UpdateShadowFrame(low, high);
    ClearInvalidation();
    renderer_.UpdateShadowFrame(c.low, c.high);
    EXPECT_EQ(Invalidated(), c.invalidates) << c.low.x << " " << c.low.y << " " << c.high.z;
    EXPECT_EQ(shadow->sceneMin.y, c.low.y);
    // The bounds are stored even when nothing is redrawn: the third case gives 10 - 0.009 = 9.991
    // here without an invalidation.
    EXPECT_EQ(shadow->sceneMax.z, c.high.z);
  }

  // The disabled byte follows the switch every frame.
  renderer_.shadowsEnabled = false;
  // Setting shadowsEnabled does nothing to the shadow-map renderer by itself. The value is carried
  // over by this call.
  renderer_.UpdateShadowFrame(low, high);
  EXPECT_EQ(shadow->disabled, 1);
  renderer_.shadowsEnabled = true;
  renderer_.UpdateShadowFrame(low, high);
  EXPECT_EQ(shadow->disabled, 0);

  // A resize drops every cache and asks for a full update of the local shadows.
  ClearInvalidation();
  renderer_.InvalidateShadowsForResize();
  EXPECT_TRUE(Invalidated());
  EXPECT_EQ(shadow->invalidateLocal, 1);
}

TEST_F(SceneRendererTest, AResizeReplacesTheSceneTargetsAtTheNewSize) {
  ASSERT_NO_FATAL_FAILURE(Initialize(64, 32));
  const int64_t bytesBefore = device_.GetTextureBytes();
  // The old pointer is kept just to be compared with the new one. It must not be dereferenced
  // after the resize, which gives the old target back.
  vrx::RenderTarget* before = renderer_.GetSceneTarget(0);
  renderer_.OnResize(128, 72);
  EXPECT_EQ(renderer_.GetRenderWidth(), 128u);
  for (uint32_t i = 0; i < SceneRenderer::kSceneTargetCount; ++i) {
    ASSERT_NE(renderer_.GetSceneTarget(i), nullptr);
    EXPECT_EQ(renderer_.GetSceneTarget(i)->GetTexture()->GetDesc().width, 128u);
    EXPECT_EQ(renderer_.GetSceneTarget(i)->GetTexture()->GetDesc().height, 72u);
  }
  EXPECT_NE(renderer_.GetSceneTarget(0), before);
  // The old targets were given back: resizing back restores the texture memory.
  EXPECT_GT(device_.GetTextureBytes(), bytesBefore);
  renderer_.OnResize(64, 32);
  for (int frame = 0; frame < 3; ++frame) {  // the release ring empties after its presents
    device_.Present(0);
    device_.RunReleasePass();
  }
  // The count matches exactly only if both the first targets and the larger ones were released. A
  // target left over from either resize would keep it higher.
  EXPECT_EQ(device_.GetTextureBytes(), bytesBefore);

  // Finalize gives everything back and a later Finalize is harmless.
  renderer_.Finalize();
  EXPECT_EQ(renderer_.GetSceneTarget(0), nullptr);
  EXPECT_EQ(renderer_.GetShadowMapRenderer(), nullptr);
  renderer_.Finalize();
}

TEST_F(SceneRendererTest, TheBakeWaitReadsTheSplitsOfItsOwnShadowMapRenderer) {
  bool disabled = false;
  // Without a shadow-map renderer the slot reads 0 and is reported as disabled, so a caller has to
  // look at the flag and not take the 0 for progress.
  EXPECT_EQ(renderer_.ShadowSlotValue(0, &disabled), 0.0f);
  EXPECT_TRUE(disabled);  // nothing linked before Initialize

  ASSERT_NO_FATAL_FAILURE(Initialize());
  ShadowMapRenderer* shadow = renderer_.GetShadowMapRenderer();
  ASSERT_NE(shadow->GetTileCache(1), nullptr);
  // The progress is written straight into the cache of split 1, so reading 0.25 from slot 1 shows
  // that slots and splits share their index.
  shadow->GetTileCache(1)->bakeProgress = 0.25f;
  EXPECT_EQ(renderer_.ShadowSlotValue(1, &disabled), 0.25f);
  EXPECT_FALSE(disabled);

  shadow->GetSplit(2).skip = 1;
  // The flag was false after the previous call, so the skip on split 2 is what turns it on here.
  renderer_.ShadowSlotValue(2, &disabled);
  EXPECT_TRUE(disabled);
  shadow->disabled = 1;
  // Slot 1 was enabled above and its split has not changed, so this checks the switch for the
  // whole shadow-map renderer.
  renderer_.ShadowSlotValue(1, &disabled);
  EXPECT_TRUE(disabled);
  renderer_.ShadowSlotValue(3, &disabled);
  EXPECT_TRUE(disabled);

  renderer_.Finalize();
  renderer_.ShadowSlotValue(1, &disabled);
  EXPECT_TRUE(disabled);
}

TEST_F(SceneRendererTest, UpdateAdvancesTheSceneColourAndTheSunAndKeepsTheFrameTime) {
  // Both animations are started on a renderer without Initialize, since Update moves them without
  // needing the scene targets or the shadow-map renderer.
  renderer_.sceneColor.Start(vmath::Vector4(0.0f, 0.0f, 0.0f, 1.0f), 1.0f, vrx::kEasingLinear);
  renderer_.sunAngles.Start(vrx::Vector2{0.0f, 0.0f}, 2.0f, vrx::kEasingLinear);
  renderer_.Update(0.5f);
  // Half of the one-second fade has passed, so a colour that began at 1 is halfway to 0.
  EXPECT_FLOAT_EQ(renderer_.sceneColor.current.x, 0.5f);
  // 0.5 of 2 seconds is a quarter of the way from kSunElevation to 0, which leaves three quarters
  // of it.
  EXPECT_FLOAT_EQ(renderer_.sunAngles.current.x, SceneRenderer::kSunElevation * 0.75f);
  EXPECT_EQ(renderer_.GetFrameTime(), 0.5f);
}

}  // namespace
}  // namespace graphics_scene_renderer_test
