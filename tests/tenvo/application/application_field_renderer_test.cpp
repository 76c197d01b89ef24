// The application's frame around the field renderer: its set-up at start-up, the shadow drop of
// the frame after a resize, the sizes OnResizeFinished hands it and its second renderer, and the
// composition stages of Render.
#include <gtest/gtest.h>

#include "tenvo/support/application_fixture.h"
#include "core/graphics/render_resource.h"
#include "core/graphics/shadow/shadow_tile_cache.h"
#include "fieldmap/manager/fieldmap_manager.h"

namespace application_test {
namespace {

// Counts its draws and ignores the renderer and both floats, so a test learns that a stage ran but
// nothing about where or how large it was drawn.
class StagePicture : public tenvo::fieldmap::StageImage {
 public:
  void Draw(vrx::Renderer*, float, float) override { ++draws; }
  int draws = 0;
};

// Gives the second renderer a hook that is set but draws nothing, so its output can be checked
// without any scene content.
void NoDraw(void*, vrx::Renderer*) {}

// Looks only at the splits in use and skips splits without a cache; one flagged cache is enough.
// The local shadow flag is separate, so the resize test checks invalidateLocal on its own.
bool AnyTileInvalidated(vrx::ShadowMapRenderer* shadow) {
  for (uint32_t i = 0; i < shadow->GetSettings().splitCount; ++i) {
    if (shadow->GetTileCache(i) != nullptr && shadow->GetTileCache(i)->invalidate != 0) return true;
  }
  return false;
}

TEST_F(ApplicationTest, TheFieldRendererFollowsTheResizesOfTheWindow) {
  ASSERT_EQ(Start(), 0);
  tenvo::fieldmap::Manager* field = tenvo::fieldmap::Manager::GetInstance();
  ASSERT_NE(field, nullptr);
  // The load state initialises the field at the render size.
  tenvo::graphics::SceneRenderer::InitParam param;
  param.renderWidth = application_->renderWidth;
  param.renderHeight = application_->renderHeight;
  field->Initialize(param);
  ASSERT_TRUE(field->sceneRenderer.IsInitialized());
  ASSERT_NE(field->sceneRenderer.GetSceneTarget(0), nullptr);
  EXPECT_EQ(field->sceneRenderer.GetRenderWidth(), application_->renderWidth);

  vrx::ShadowMapRenderer* shadow = field->sceneRenderer.GetShadowMapRenderer();
  ASSERT_NE(shadow, nullptr);
  // Clears every possible split, not just the ones in use, so that no flag left by the
  // initialisation can pass for the effect of the resize.
  for (uint32_t i = 0; i < vrx::ShadowMapRenderer::kMaxSplits; ++i) {
    if (shadow->GetTileCache(i) != nullptr) shadow->GetTileCache(i)->invalidate = 0;
  }
  shadow->invalidateLocal = 0;
  // Without a resize the frame keeps the caches.
  application_->BeginFrame();
  EXPECT_FALSE(AnyTileInvalidated(shadow));
  ASSERT_TRUE(application_->OnResize(1280, 720));
  application_->BeginFrame();
  EXPECT_TRUE(AnyTileInvalidated(shadow));
  EXPECT_EQ(shadow->invalidateLocal, 1);

  field->secondRenderer.hook = NoDraw;
  // Only the X factor is changed, and the expected output of 128 by 256 shows the width following
  // it while the height does not.
  field->secondRenderer.factorX = 0.5f;
  // Until here the renderer had the render size passed to Initialize; from here on it must report
  // the base render size instead.
  application_->OnResizeFinished();
  EXPECT_EQ(field->sceneRenderer.GetRenderWidth(), application_->baseRenderWidth);
  EXPECT_EQ(field->sceneRenderer.GetSceneTarget(2)->GetTexture()->GetDesc().height, application_->baseRenderHeight);
  ASSERT_NE(field->secondRenderer.GetOutput(), nullptr);
  EXPECT_EQ(field->secondRenderer.GetWidth(), 128u);
  EXPECT_EQ(field->secondRenderer.GetHeight(), 256u);
  field->secondRenderer.hook = nullptr;
}

TEST_F(ApplicationTest, RenderComposesTheFieldStagesAndRemembersTheBackBufferSize) {
  ASSERT_EQ(Start(), 0);
  tenvo::fieldmap::Manager* field = tenvo::fieldmap::Manager::GetInstance();
  ASSERT_NE(field, nullptr);
  StagePicture post;
  StagePicture overlay;
  field->composition.postProcess = &post;
  field->composition.postProcessActive = true;
  field->composition.postProcessStage = 2;
  field->composition.overlay = &overlay;
  field->composition.overlayActive = true;
  field->composition.overlayMode = 2;
  // Zero lifts the suspension, so that the direct call of Render below reaches the composition.
  application_->renderSuspended.store(0);
  // The remembered size starts at zero, so the equality after Render can only come from Render
  // having stored it.
  EXPECT_EQ(application_->rememberedBackBuffer.width, 0u);
  application_->Render();
  EXPECT_EQ(post.draws, 1);
  EXPECT_EQ(overlay.draws, 1);
  EXPECT_EQ(application_->rememberedBackBuffer.width, application_->backBufferWidth);
  EXPECT_EQ(application_->rememberedBackBuffer.height, application_->backBufferHeight);
  // The composition holds plain pointers to the two pictures on this stack frame. Resetting it
  // here keeps the field manager, which outlives the test body, from drawing through them later.
  field->composition = tenvo::fieldmap::FieldComposition();
}

}  // namespace
}  // namespace application_test
