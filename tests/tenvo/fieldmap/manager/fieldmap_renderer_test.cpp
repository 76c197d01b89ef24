// The field's pictures in the application's composition stages, its overlay, and the second
// renderer whose output the circle element shows.
#include "fieldmap/manager/fieldmap_renderer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/graphics/camera.h"
#include "core/graphics/render_flow.h"
#include "core/graphics/render_resource.h"
#include "core/ui/ui_sprite.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "fieldmap/scene/fieldmap_scene.h"
#include "graphics/post/graphics_screen_capture_filter.h"
#include "graphics/post/graphics_screen_filters.h"
#include "vrx/core/graphics/dx11_test_device.h"

namespace fieldmap_renderer_test {
namespace {

using tenvo::fieldmap::FieldComposition;
using tenvo::fieldmap::RememberedSize;
using tenvo::fieldmap::SecondRenderer;

// One entry per draw, kept in call order, so a test can check which pictures were drawn, in what
// order and at what scale.
struct DrawCall {
  std::string name;
  float scaleX;
  float scaleY;
};

// Puts nothing on screen: Draw only appends its name and scales to the log. It ignores the
// renderer, which is why the tests can pass nullptr for it. The log is borrowed through a raw
// pointer and must outlive the picture.
class Picture : public tenvo::fieldmap::StageImage {
 public:
  Picture(const char* name, std::vector<DrawCall>* log) : name_(name), log_(log) {}
  void Draw(vrx::Renderer*, float scaleX, float scaleY) override { log_->push_back({name_, scaleX, scaleY}); }

 private:
  std::string name_;
  std::vector<DrawCall>* log_;
};

class CompositionTest : public ::testing::Test {
 protected:
  // Empties the log first, so the result covers this one call, and returns a copy that a later
  // call cannot alter. remembered_ is not reset here: it carries over from call to call, which the
  // scale test depends on.
  std::vector<DrawCall> Compose(int32_t stage, uint32_t width, uint32_t height) {
    log_.clear();
    tenvo::fieldmap::ComposeStage(composition_, stage, nullptr, width, height, &remembered_);
    return log_;
  }

  // Declared ahead of the pictures that hold its address, so it is constructed before them and
  // destroyed after them.
  std::vector<DrawCall> log_;
  Picture postProcess_{"post", &log_};
  Picture subScreen_{"sub", &log_};
  Picture overlay_{"overlay", &log_};
  FieldComposition composition_;
  RememberedSize remembered_;
};

TEST_F(CompositionTest, EachStageDrawsOnlyTheActivePicturesAssignedToIt) {
  composition_.postProcess = &postProcess_;
  composition_.subScreen = &subScreen_;
  struct Case {
    int32_t postStage;
    bool postActive;
    int32_t subStage;
    bool subActive;
    int32_t stage;
    std::vector<std::string> drawn;
  };
  // The vectors compare in order, so the first row also fixes that the post-process picture comes
  // before the sub-screen. In the third row the post-process output belongs to stage 2, so
  // composing stage 1 draws "sub" alone; in the last row both belong to stage 0 and stage 1 stays
  // empty.
  const Case cases[] = {
      {1, true, 1, true, 1, {"post", "sub"}},
      {1, true, 1, true, 2, {}},
      {2, true, 1, true, 1, {"sub"}},
      {2, true, 1, true, 2, {"post"}},
      {1, false, 1, true, 1, {"sub"}},
      {1, true, 2, false, 2, {}},
      {0, true, 0, true, 1, {}},
  };
  // All rows share one composition, so each sets all four stage and active fields and inherits
  // nothing from the row before.
  for (const Case& c : cases) {
    composition_.postProcessStage = c.postStage;
    composition_.postProcessActive = c.postActive;
    composition_.subScreenStage = c.subStage;
    composition_.subScreenActive = c.subActive;
    std::vector<std::string> drawn;
    for (const DrawCall& draw : Compose(c.stage, 1920, 1080)) drawn.push_back(draw.name);
    EXPECT_EQ(drawn, c.drawn) << c.postStage << c.postActive << c.subStage << c.subActive << " stage " << c.stage;
  }
}

TEST_F(CompositionTest, TheSubScreenScalesByTheBackBufferOverTheSizeRememberedWhenPostProcessBegan) {
  composition_.subScreen = &subScreen_;
  composition_.subScreenStage = 2;
  composition_.subScreenActive = true;
  // Nothing remembered yet: scale 1.
  std::vector<DrawCall> drawn = Compose(2, 1280, 720);
  ASSERT_EQ(drawn.size(), 1u);
  EXPECT_EQ(drawn[0].scaleX, 1.0f);
  EXPECT_EQ(drawn[0].scaleY, 1.0f);

  // The post-process output becomes active at 1920 x 1080: that size is remembered, once.
  composition_.postProcess = &postProcess_;
  composition_.postProcessStage = 2;
  composition_.postProcessActive = true;
  // Called for its effect on remembered_; the draws it returns are not needed.
  Compose(2, 1920, 1080);
  EXPECT_EQ(remembered_.width, 1920u);
  EXPECT_EQ(remembered_.height, 1080u);
  // The sub-screen's scale is now 960 / 1920 = 0.5 across and 540 / 1080 = 0.5 down, while the
  // post-process picture, drawn first, stays at 1.
  drawn = Compose(2, 960, 540);
  EXPECT_EQ(remembered_.width, 1920u);  // still active: not taken again
  ASSERT_EQ(drawn.size(), 2u);
  EXPECT_EQ(drawn[0].name, "post");
  EXPECT_EQ(drawn[0].scaleX, 1.0f);
  EXPECT_EQ(drawn[1].scaleX, 0.5f);
  EXPECT_EQ(drawn[1].scaleY, 0.5f);

  // Inactive for a frame, then active again: the new back-buffer size is remembered.
  composition_.postProcessActive = false;
  // This inactive frame is what allows a new size to be taken: without it the output would count
  // as still active and 1920 x 1080 would stay remembered, as checked above.
  Compose(2, 960, 540);
  composition_.postProcessActive = true;
  Compose(2, 960, 540);
  EXPECT_EQ(remembered_.width, 960u);
  EXPECT_EQ(remembered_.height, 540u);
}

TEST_F(CompositionTest, TheOverlayIsDrawnOnlyWhileActiveInModeTwo) {
  composition_.overlay = &overlay_;
  struct Case {
    bool active;
    int32_t mode;
    bool drawn;
  };
  for (const Case& c : {Case{true, 2, true}, Case{true, 1, false}, Case{false, 2, false}, Case{true, 0, false}}) {
    // DrawOverlay is called directly, not through Compose, so the log has to be emptied here for
    // each case.
    log_.clear();
    composition_.overlayActive = c.active;
    composition_.overlayMode = c.mode;
    tenvo::fieldmap::DrawOverlay(composition_, nullptr);
    EXPECT_EQ(log_.size(), c.drawn ? 1u : 0u) << c.active << " " << c.mode;
  }
}

class CountingFlow : public vrx::RenderFlow {
 public:
  void Render(vrx::Renderer*) override { ++renders; }
  int renders = 0;
};

// The context must point to an int, which is incremented on each call.
void CountHook(void* context, vrx::Renderer*) { ++*static_cast<int*>(context); }

class SecondRendererTest : public ::testing::Test {
 protected:
  // A fatal failure here makes the test framework skip the test body, so no test runs without a
  // device.
  void SetUp() override { ASSERT_EQ(device_.Initialize(), 0); }
  // Finalizes the renderer while the device and the circle sprite, both members of this fixture,
  // still exist.
  void TearDown() override { second_.Finalize(); }

  test::DX11TestDevice device_;
  vrx::ui::Sprite circle_;
  SecondRenderer second_;
};

TEST_F(SecondRendererTest, AResizeMakesTheOutputAtItsFactorsAndPointsTheCircleAtIt) {
  int hooked = 0;
  second_.hook = CountHook;
  second_.hookContext = &hooked;
  second_.circle = &circle_;
  second_.factorX = 2.0f;
  second_.factorY = 1.5f;
  second_.Resize();
  ASSERT_NE(second_.GetOutput(), nullptr);
  const vrx::TextureDesc& desc = second_.GetOutput()->GetTexture()->GetDesc();
  // The factors multiply a base of 256: 256 * 2.0 = 512 and 256 * 1.5 = 384. The circle's texel
  // scale below is the inverse ratio, 256 / 512 = 0.5 and 256 / 384, about 0.667.
  EXPECT_EQ(desc.width, 512u);
  EXPECT_EQ(desc.height, 384u);
  EXPECT_EQ(circle_.texture, second_.GetOutput()->GetTexture());
  // The circle only borrows the texture; the output it belongs to stays with the second renderer.
  EXPECT_FALSE(circle_.textureOwned);
  EXPECT_FLOAT_EQ(circle_.effectiveTexelScale.x, 0.5f);
  EXPECT_FLOAT_EQ(circle_.effectiveTexelScale.y, 256.0f / 384.0f);

  // The flow draws when there is one; the hook only without it.
  second_.Render(nullptr);
  EXPECT_EQ(hooked, 1);
  CountingFlow flow;
  second_.flow = &flow;
  second_.Render(nullptr);
  EXPECT_EQ(flow.renders, 1);
  // The hook is still installed at this point, so an unchanged count shows that the flow takes
  // precedence over it.
  EXPECT_EQ(hooked, 1);

  // With nothing to draw there is no output and the circle shows no texture of ours.
  vrx::Texture* old = circle_.texture;
  second_.flow = nullptr;
  second_.hook = nullptr;
  second_.Resize();
  EXPECT_EQ(second_.GetOutput(), nullptr);
  EXPECT_NE(circle_.texture, old);
}

class FieldRendererTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(device_.Initialize(), 0);
    camera_.Update();
    tenvo::graphics::SceneRenderer::InitParam param;
    // The render size differs from the 24 x 12 view used in the test below, so a view width of 24
    // can only have come from the view record passed in.
    param.renderWidth = 32;
    param.renderHeight = 16;
    field_.Initialize(param);
  }

  test::DX11TestDevice device_;
  vrx::Camera camera_;
  tenvo::fieldmap::Manager field_;
};

TEST_F(FieldRendererTest, TheRendererGathersTheFieldSceneOnlyWhileTheFieldHasOne) {
  // The field is made with its scene, which its renderer gathers from.
  ASSERT_NE(field_.GetScene(), nullptr);
  EXPECT_EQ(field_.sceneRenderer.GetScene(), field_.GetScene());
  field_.SetScene(nullptr);
  tenvo::ViewRecord view;
  view.viewWidth = 24;
  view.viewHeight = 12;
  // Without a scene the call leaves the busy hold untaken, so no EndSceneDraw has to follow it.
  field_.RenderField(device_.Immediate(), view);
  EXPECT_FALSE(field_.RendersField());
  EXPECT_EQ(field_.sceneRenderer.camera, nullptr);
  EXPECT_FALSE(field_.sceneRenderBusy.IsHeld());

  auto* scene = new tenvo::fieldmap::Scene();
  scene->SetCamera(&camera_);
  field_.SetScene(scene);
  ASSERT_TRUE(field_.RendersField());
  EXPECT_EQ(field_.sceneRenderer.GetScene(), scene);
  // The earlier call without a scene did not pass its view on. This also makes the later check for
  // 24 meaningful, as the value was not there before.
  EXPECT_NE(field_.sceneRenderer.GetViewRecord().viewWidth, 24u);
  // The gathering holds the scene against loading-thread changes until the frame's drawing ends.
  field_.RenderField(device_.Immediate(), view);
  EXPECT_EQ(field_.sceneRenderer.camera, &camera_);
  EXPECT_TRUE(field_.sceneRenderBusy.IsHeld());
  // The application's view record reaches the renderer's preparation.
  EXPECT_EQ(field_.sceneRenderer.GetViewRecord().viewWidth, 24u);
  EXPECT_EQ(field_.sceneRenderer.GetViewRecord().viewHeight, 12u);
  // Releases the hold taken by RenderField; each call that gathers a scene is paired with this
  // one.
  field_.EndSceneDraw();
  EXPECT_FALSE(field_.sceneRenderBusy.IsHeld());

  // Without its scene the field stops drawing and the renderer forgets the scene.
  field_.SetScene(nullptr);
  EXPECT_FALSE(field_.RendersField());
  EXPECT_EQ(field_.sceneRenderer.GetScene(), nullptr);
  EXPECT_EQ(field_.sceneRenderer.camera, nullptr);
}

TEST_F(FieldRendererTest, TheFieldFadeDrivesTheCrossFadeAndTheMenuBackgroundFadesTheCaptureFilter) {
  auto* scene = new tenvo::fieldmap::Scene();
  scene->SetCamera(&camera_);
  field_.SetScene(scene);
  tenvo::graphics::CrossFadeRenderer* crossFade = field_.sceneRenderer.GetCrossFade();
  ASSERT_NE(crossFade, nullptr);
  // A fade that starts asks the cross-fade for a capture at alpha 1; its fall lowers the alpha.
  crossFade->hidden = 2;
  crossFade->captured = true;
  field_.fadeParameter.SetValue(1.0f);
  field_.fadeParameter.restart = true;
  field_.RenderField(device_.Immediate(), tenvo::ViewRecord());
  field_.EndSceneDraw();
  EXPECT_TRUE(crossFade->captureRequest);
  EXPECT_FALSE(crossFade->captured);
  EXPECT_EQ(crossFade->hidden, 0);
  EXPECT_EQ(crossFade->GetAlpha(), 1.0f);
  EXPECT_FALSE(field_.fadeParameter.restart);
  // Only the value changes this time, with no restart, so the alpha simply follows it to 0.5. The
  // pass also clears the changed flag.
  field_.fadeParameter.SetValue(0.5f);
  field_.RenderField(device_.Immediate(), tenvo::ViewRecord());
  field_.EndSceneDraw();
  EXPECT_EQ(crossFade->GetAlpha(), 0.5f);
  EXPECT_FALSE(field_.fadeParameter.changed);

  tenvo::graphics::ScreenCaptureFilter* filter = field_.sceneRenderer.GetCaptureFilter();
  ASSERT_NE(filter, nullptr);
  // On at once: dimmed and blurred; a variant beyond the three keeps the capture's mode.
  crossFade->captureRequest = false;
  // A request waits for the render preparation, which runs apart from the update.
  field_.SetMenuBackgroundEffect(true, 0.0f, 7);
  EXPECT_EQ(filter->requestState, 0);
  field_.ApplyPendingMenuBackground();
  EXPECT_EQ(filter->variant, 0);
  EXPECT_FALSE(crossFade->captureRequest);
  EXPECT_EQ(filter->requestState, tenvo::graphics::ScreenCaptureFilter::kRequesting);
  const float on[] = {filter->amount.current, filter->blurAmount.current, filter->colorBlurStrength.current,
                      filter->cover.current};
  EXPECT_EQ(std::vector<float>(on, on + 4), (std::vector<float>{0.8f, 4.0f, 1.0f, 0.5f}));
  // Variant 2, unlike the fallback to 0, also involves the cross-fade: hidden goes from 0 to 2 and
  // a new capture is requested.
  field_.SetMenuBackgroundEffect(true, 0.0f, 2);
  field_.ApplyPendingMenuBackground();
  EXPECT_EQ(filter->variant, 2);
  EXPECT_EQ(crossFade->hidden, 2);
  EXPECT_TRUE(crossFade->captureRequest);
  EXPECT_FALSE(crossFade->captured);
  // Off over 0.3 s: eased back from where it stands.
  field_.SetMenuBackgroundEffect(false, 0.3f, 0);
  field_.ApplyPendingMenuBackground();
  EXPECT_EQ(filter->requestState, 0);
  // Applying the request only sets target, duration and easing; the value stays at 0.5 until
  // Update runs.
  EXPECT_EQ(filter->cover.current, 0.5f);
  EXPECT_EQ(filter->cover.target, 0.0f);
  // The amount returns to 1, not 0, unlike the two blur values and the cover.
  EXPECT_EQ(filter->amount.target, 1.0f);
  EXPECT_EQ(filter->blurAmount.target, 0.0f);
  EXPECT_EQ(filter->colorBlurStrength.target, 0.0f);
  EXPECT_EQ(filter->cover.duration, 0.3f);
  EXPECT_EQ(filter->cover.easing, vrx::kEasingQuadraticOut);
  // One step of the full 0.3 s duration takes the cover from 0.5 exactly to its target of 0.
  filter->cover.Update(0.3f);
  EXPECT_EQ(filter->cover.current, 0.0f);
}

}  // namespace
}  // namespace fieldmap_renderer_test
