// The application's use of the graphics managers: the deferred upload before the frame, the
// low-resolution effect layer through the target pool, the pool's release at the end of the
// frame and on size changes.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "application/application.h"
#include "tenvo/support/application_fixture.h"
#include "core/graphics/dx11/gpu_buffer_dx11.h"
#include "core/graphics/mesh/material.h"
#include "core/graphics/dx11/render_device_dx11.h"
#include "core/graphics/dx11/texture_dx11.h"
#include "core/text/vrx_hash.h"
#include "scenario/scenario_event_kind_link.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "graphics/scene/graphics_deferred_manager.h"
#include "graphics/manager/graphics_manager.h"
#include "platform/d3d11/d3d11_context.h"
#include "platform/d3d11/d3d11_environment.h"
#include "savedata/savedata_manager.h"

namespace application_graphics_test {
namespace {

using application_test::ApplicationTest;
namespace d3d = plat::d3d11;

// Adds a view of the Direct3D layer to the application fixture, so tests can check which targets
// were drawn to and not just the managers' own state. The helpers cast to the DX11 classes without
// a check and go through the device instance, so they are to be called after Start.
class ApplicationGraphicsTest : public ApplicationTest {
 protected:
  static d3d::DeviceContext* Context() {
    return static_cast<vrx::RenderDeviceDX11*>(vrx::RenderDevice::GetInstance())->GetImmediateContext();
  }
  // Keeps the order of the log and leaves out every command but Draw. The result points into the
  // log itself, so use it before the log is cleared or another frame is recorded.
  static std::vector<const d3d::LogEntry*> Draws() {
    std::vector<const d3d::LogEntry*> draws;
    for (const d3d::LogEntry& entry : Context()->GetLog()) {
      if (entry.command == d3d::Command::Draw) draws.push_back(&entry);
    }
    return draws;
  }
  // Returns the first colour view; the tests compare its address with the one bound in a draw's
  // snapshot to tell which target was hit.
  static const d3d::RenderTargetView* View(vrx::RenderTarget* target) {
    return static_cast<vrx::RenderTargetDX11*>(target)->GetColorView(0);
  }
};

// A material with one parameter, as the deferred table reads it.
class EmissiveMaterial : public vrx::Material {
 public:
  explicit EmissiveMaterial(float emissive) {
    vrx::MaterialParam param;
    // The table finds the value by this name: a different one would leave the emissive field of
    // the record without the number the test expects.
    param.name = "emissive_g";
    param.type = 0;
    // The parameter's value is raw storage, so the float goes in as its bytes, with no conversion.
    std::memcpy(param.value, &emissive, sizeof(emissive));
    params_.PushBack(std::move(param));
  }
};

TEST_F(ApplicationGraphicsTest, PreRenderUploadsTheDeferredTableAfterAFill) {
  ASSERT_EQ(Start(), 0);
  auto* deferred = tenvo::graphics::DeferredManager::GetInstance();
  ASSERT_NE(deferred, nullptr);
  const int32_t slot = deferred->AllocateSlot();
  // The first slot handed out is 1, not 0, so the record read back below does not lie at the start
  // of the buffer.
  ASSERT_EQ(slot, 1);
  // The material is a temporary that is gone after this statement, so the later upload has to work
  // from what Fill stored in the table.
  deferred->Fill(slot, EmissiveMaterial(2.5f));
  ASSERT_TRUE(deferred->IsDirty());
  application_->PreRender(0.0f);
  EXPECT_FALSE(deferred->IsDirty());
  const uint8_t* gpu =
      static_cast<vrx::GPUBufferDX11*>(deferred->GetGPUBuffer())->GetObjects().buffer->GetSubresourceData(0);
  tenvo::graphics::DeferredMaterialParam uploaded;
  // Records lie kRecordBytes apart, so slot 1 starts one record into the buffer. Copying into a
  // local struct avoids reading the bytes through a pointer of another type.
  std::memcpy(&uploaded, gpu + static_cast<size_t>(slot) * tenvo::graphics::DeferredManager::kRecordBytes,
              sizeof(uploaded));
  EXPECT_FLOAT_EQ(uploaded.emissive, 2.5f);
}

TEST_F(ApplicationGraphicsTest, LowResolutionEffectsGoThroughAPooledTargetAtTheBaseRenderSize) {
  ASSERT_EQ(Start(), 0);
  application_->renderSuspended.store(0);
  tenvo::graphics::Manager* graphics = tenvo::graphics::Manager::GetInstance();
  ASSERT_NE(graphics, nullptr);
  // The draws are judged by the state snapshot in their log entries, so recording has to be on
  // before the frames run. The environment is shared by the whole process, which is why the end of
  // the test turns it off again.
  d3d::Environment::Get().SetRecordCapacity(d3d::kRecordEverything);

  // Off: effect layer 20 is drawn directly, nothing is pooled.
  application_->Render();
  EXPECT_EQ(graphics->GetPooledCount(), 0u);
  EXPECT_TRUE(Draws().empty());

  application_->lowResolutionEffects = true;
  application_->baseRenderWidth = 1280;
  application_->baseRenderHeight = 720;
  // Drops what the frame without the effect layer logged, so the two draws counted below belong to
  // the next Render alone.
  Context()->ClearLog();
  application_->Render();
  ASSERT_EQ(graphics->GetPooledCount(), 1u);
  // Asking with the format, size and flag the frame is expected to have used returns its target if
  // that is free. A target still in use, or one of another size, would make the pool grow to two.
  tenvo::graphics::PooledRenderTarget* pooled = graphics->AcquireRenderTarget(8, 1280, 720, false);
  ASSERT_NE(pooled->target, nullptr);
  EXPECT_EQ(graphics->GetPooledCount(), 1u);  // the frame gave its target back
  // Gives the target back by hand, as this test took it outside a frame. Without this the second
  // frame would need a new target and the count at the end would be 2.
  pooled->inUse = false;

  // The back buffer seeds the pooled target; the pooled target is copied back onto it.
  const std::vector<const d3d::LogEntry*> draws = Draws();
  ASSERT_EQ(draws.size(), 2u);
  vrx::RenderTarget* backBuffer = vrx::RenderDevice::GetInstance()->GetMainColorTarget();
  EXPECT_EQ(draws[0]->snapshot->state.renderTargets[0], View(pooled->target));
  EXPECT_FLOAT_EQ(draws[0]->snapshot->state.viewport.width, 1280.0f);
  EXPECT_EQ(draws[1]->snapshot->state.renderTargets[0], View(backBuffer));
  EXPECT_FLOAT_EQ(draws[1]->snapshot->state.viewport.width, static_cast<float>(application_->backBufferWidth));

  // A second frame reuses the target.
  application_->Render();
  EXPECT_EQ(graphics->GetPooledCount(), 1u);
  d3d::Environment::Get().SetRecordCapacity(d3d::kRecordNothing);
}

TEST_F(ApplicationGraphicsTest, SizeChangesSetTheTargetLimitAndDropThePool) {
  ASSERT_EQ(Start(), 0);
  tenvo::graphics::Manager* graphics = tenvo::graphics::Manager::GetInstance();
  ASSERT_NE(graphics, nullptr);
  // The window size and scale go in, the limit on the manager comes out. 2560 by 1440 at scale 1
  // exceeds the limit and gives 1920 by 1080; 1920 by 1080 at 0.5 gives 960 by 540, which passes
  // unchanged.
  struct Case {
    const char* label;
    uint32_t windowWidth, windowHeight;
    float scale;
    uint32_t limitWidth, limitHeight;
  };
  const Case cases[] = {
      {"a large window is clamped", 2560, 1440, 1.0f, 1920, 1080},
      {"a scaled window", 1920, 1080, 0.5f, 960, 540},
  };
  for (const Case& c : cases) {
    // Puts a target in the pool before each case, so a count of zero afterwards shows a release
    // and not a pool that was empty all along. The target is not given back first.
    graphics->AcquireRenderTarget(8, 64, 64, false);
    application_->windowWidth = c.windowWidth;
    application_->windowHeight = c.windowHeight;
    application_->ApplyRenderingScale(c.scale);
    // The base render size itself is not clamped: the first case keeps 2560 here while the
    // graphics manager stops at 1920.
    EXPECT_EQ(application_->baseRenderWidth, static_cast<uint32_t>(static_cast<float>(c.windowWidth) * c.scale))
        << c.label;
    EXPECT_EQ(graphics->GetRenderWidth(), c.limitWidth) << c.label;
    EXPECT_EQ(graphics->GetRenderHeight(), c.limitHeight) << c.label;
    EXPECT_EQ(graphics->GetPooledCount(), 0u) << c.label;
  }
  graphics->AcquireRenderTarget(8, 64, 64, false);
  // Both sides exceed the limit with a ratio other than 16:9. The expected 1920 by 1080 shows each
  // side clamped by itself, without keeping the ratio; scaling 3840 by 1600 down evenly would have
  // given a height of 800.
  application_->baseRenderWidth = 3840;
  application_->baseRenderHeight = 1600;
  application_->OnResizeFinished();
  EXPECT_EQ(graphics->GetRenderWidth(), 1920u);
  EXPECT_EQ(graphics->GetRenderHeight(), 1080u);
  EXPECT_EQ(graphics->GetPooledCount(), 0u);
}

// The render size follows the dynamic resolution only while the field plays.
TEST_F(ApplicationGraphicsTest, TheDynamicResolutionStepsOnlyWhileTheFieldPlays) {
  ASSERT_EQ(Start(), 0);
  tenvo::fieldmap::Manager* field = tenvo::fieldmap::Manager::GetInstance();
  ASSERT_NE(field, nullptr);
  // Shut-down destroys it with the other managers.
  auto* save = new tenvo::savedata::Manager();
  tenvo::savedata::Manager::SetInstance(save);
  // Only the first hook is filled in, and its answer of 1 stands for an event showing its scene.
  // The hooks are static because Install is given their address.
  static const tenvo::eventlink::Hooks storyHooks{[](const void*) -> uint32_t { return 1; }, nullptr, nullptr};
  // Only the address of this integer matters: it is the identity that Install and Uninstall are
  // called with.
  int eventManager = 0;

  struct Case {
    const char* label;
    // Called with true to bring the condition about and with false to undo it. A null setter marks
    // the event case, which goes through the installed hooks instead.
    void (*set)(tenvo::fieldmap::Manager& field, tenvo::savedata::Manager& save, bool on);
    bool steps;
  };
  // The first case changes nothing and is the baseline. States 3 and 6 hold the resolution but 7
  // does not, so the rule is about particular states and not a threshold; each of these setters
  // returns the field to state 2.
  const Case cases[] = {
      {"the field plays", [](tenvo::fieldmap::Manager&, tenvo::savedata::Manager&, bool) {}, true},
      {"a field menu holds the world", [](tenvo::fieldmap::Manager& f, tenvo::savedata::Manager&, bool on) { f.worldPaused = on; }, false},
      {"field state 3", [](tenvo::fieldmap::Manager& f, tenvo::savedata::Manager&, bool on) { f.stateMachine.stack[0].current = on ? 3 : 2; }, false},
      {"field state 6", [](tenvo::fieldmap::Manager& f, tenvo::savedata::Manager&, bool on) { f.stateMachine.stack[0].current = on ? 6 : 2; }, false},
      {"field state 7", [](tenvo::fieldmap::Manager& f, tenvo::savedata::Manager&, bool on) { f.stateMachine.stack[0].current = on ? 7 : 2; }, true},
      {"a full-screen sub-screen", [](tenvo::fieldmap::Manager& f, tenvo::savedata::Manager&, bool on) { f.composition.subScreenActive = on; }, false},
      {"a save runs", [](tenvo::fieldmap::Manager&, tenvo::savedata::Manager& s, bool on) {
         s.saveLoad.Request(on ? tenvo::savedata::SaveLoadState::kSaveSlot : tenvo::savedata::SaveLoadState::kIdle);
       }, false},
      {"an event shows its scene", nullptr, false},
  };
  for (const Case& c : cases) {
    if (c.set != nullptr) {
      c.set(*field, *save, true);
    } else {
      tenvo::eventlink::Install(&eventManager, &storyHooks);
    }
    // The record's size is half the base: a step that runs takes it as the render scale.
    application_->renderScaleX = application_->renderScaleY = 1.0f;
    // With the scale reset to 1, the result tells the outcomes apart: a step that runs turns half
    // the base width into 0.5, and a step held back leaves 1.
    application_->dynamicResolution.currentWidth = application_->dynamicResolution.baseWidth / 2;
    application_->UpdateRenderSize();
    EXPECT_EQ(application_->renderScaleX, c.steps ? 0.5f : 1.0f) << c.label;
    if (c.set != nullptr) {
      // Each condition is undone before the next case; otherwise a later case could be held back
      // by an earlier one, and the state 7 case would fail.
      c.set(*field, *save, false);
    } else {
      tenvo::eventlink::Uninstall(&eventManager);
    }
  }
}

// The field renderer starts at the shadow quality of the options, and a rendering scale the
// option menu changes reaches the application's render size through the field.
TEST_F(ApplicationGraphicsTest, TheFieldRendererFollowsTheRenderQualityOfTheOptions) {
  ASSERT_EQ(Start(), 0);
  tenvo::fieldmap::Manager* field = tenvo::fieldmap::Manager::GetInstance();
  ASSERT_NE(field, nullptr);
  // Set before InitializeField, which is the call that hands the quality to the field renderer.
  application_->renderQuality[0].shadowQuality = 2;
  ASSERT_TRUE(application_->InitializeField());
  EXPECT_EQ(field->sceneRenderer.GetShadowQuality(), 2);
  const tenvo::graphics::RenderQuality previous = application_->renderQuality[0];
  tenvo::graphics::RenderQuality current = previous;
  current.renderingScale = previous.renderingScale * 0.5f;
  application_->windowWidth = 1600;
  application_->windowHeight = 900;
  // Asked by the option menu, the change is made at the next render preparation.
  tenvo::graphics::RenderQuality between = current;
  // An intermediate setting makes two changes arrive before one render preparation. The last must
  // win: if the previous scale were 1, the 1600 by 900 window would end at 800 by 450 and not at
  // the 3200 by 1800 of the step between.
  between.renderingScale = 2.0f;
  field->ApplyGraphicsOptionSettingIfChanged(previous, between);
  field->ApplyGraphicsOptionSettingIfChanged(between, current);
  // Checked before PreRender to show that the request alone does not resize anything yet.
  EXPECT_NE(application_->baseRenderWidth, static_cast<uint32_t>(1600.0f * current.renderingScale));
  application_->PreRender(0.0f);
  EXPECT_EQ(application_->baseRenderWidth, static_cast<uint32_t>(1600.0f * current.renderingScale));
  EXPECT_EQ(application_->baseRenderHeight, static_cast<uint32_t>(900.0f * current.renderingScale));
}

}  // namespace
}  // namespace application_graphics_test
