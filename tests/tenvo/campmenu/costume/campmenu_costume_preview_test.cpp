// The costume page's camera steps at dt 1/30 from held input: the tilt and turn on the slot list,
// and the pan, height and zoom of the model view, each held until it reaches its limit; and the
// model window's framing from the member's menu camera, kept for a member without one; a new
// outfit's reload, a member change while one is pending, and the reset.
#include "campmenu/costume/campmenu_costume_preview.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

#include <memory>
#include <vector>

#include "camera/camera_controller.h"
#include "campmenu/hub/campmenu_camp_menu.h"
#include "core/ui/ui_sprite.h"
#include "datatable/chara/datatable_chara.h"
#include "datatable/manager/datatable_manager.h"
#include "graphics/manager/graphics_manager.h"
#include "graphics/scene/graphics_offscreen_renderer.h"
#include "tenvo/campmenu/campmenu_fixture.h"
#include "tenvo/campmenu/model_view_fixture.h"

namespace campmenu_costume_preview_test {
namespace {

using tenvo::campmenu::CostumeCamera;
using tenvo::campmenu::CostumeCameraInput;
using tenvo::campmenu::StepCostumeCamera;

// Full input turns the camera by kStep in one frame of this length, so the frame counts below
// convert straight to degrees.
constexpr float kDt = 1.0f / 30.0f;
constexpr float kStep = 5.0f * 3.14159265f / 180.0f;

// The camera is taken by value and stepped as a copy, so a caller's camera is untouched and a call
// without one starts from the default. The result of each step is dropped, since only the camera
// after the last frame matters here.
CostumeCamera Hold(const CostumeCameraInput& input, bool modelView, int frames, CostumeCamera camera = {}) {
  for (int i = 0; i < frames; ++i) StepCostumeCamera(camera, input, modelView, kDt);
  return camera;
}

TEST(CostumeCameraTest, TiltStopsAtItsLimitsAndTheTurnWrapsPastAFullCircle) {
  CostumeCameraInput down;
  down.v = 1.0f;
  CostumeCamera camera = Hold(down, false, 1);
  EXPECT_NEAR(camera.pitch, kStep, 1e-5f) << "5 degrees a frame";
  // Thirty frames would add 150 degrees if nothing stopped them, so landing exactly on kMaxPitch
  // shows the clamp.
  EXPECT_FLOAT_EQ(Hold(down, false, 30).pitch, CostumeCamera::kMaxPitch);
  CostumeCameraInput up;
  up.v = -2.0f;  // clamped to -1
  EXPECT_FLOAT_EQ(Hold(up, false, 30).pitch, CostumeCamera::kMinPitch);
  CostumeCameraInput right;
  right.h = 1.0f;
  camera = Hold(right, false, 73);  // 365 degrees
  // 73 frames of 5 degrees make 365, which wraps to 5. The tolerance is wider than for the single
  // tilt step because 73 float additions build up rounding error.
  EXPECT_NEAR(camera.yaw, kStep, 1e-4f);
  EXPECT_GE(camera.yaw, 0.0f);
  CostumeCameraInput none;
  // The return value tells whether the step changed the camera. Model view is on here, so pan and
  // zoom are covered by the empty input as well.
  EXPECT_FALSE(StepCostumeCamera(camera, none, true, kDt)) << "no input changes nothing";
}

TEST(CostumeCameraTest, PanHeightAndZoomMoveOnlyInTheModelViewWithinTheirLimits) {
  // One held input and the camera value it drives: hold sets a single axis, value reads the
  // matching field, and limit is where that field must stop.
  struct Case {
    const char* what;
    std::function<void(CostumeCameraInput&)> hold;
    std::function<float(const CostumeCamera&)> value;
    float limit;
  };
  const Case cases[] = {
      {"right", [](CostumeCameraInput& in) { in.panH = 1.0f; }, [](const CostumeCamera& c) { return c.x; }, 0.5f},
      {"left", [](CostumeCameraInput& in) { in.panH = -1.0f; }, [](const CostumeCamera& c) { return c.x; }, -0.5f},
      {"up", [](CostumeCameraInput& in) { in.panV = 1.0f; }, [](const CostumeCamera& c) { return c.height; }, 1.5f},
      {"down", [](CostumeCameraInput& in) { in.panV = -1.0f; }, [](const CostumeCamera& c) { return c.height; }, 0.5f},
      {"out", [](CostumeCameraInput& in) { in.zoom = CostumeCameraInput::kZoomKeys; }, [](const CostumeCamera& c) { return c.distance; }, 6.5f},
      {"in", [](CostumeCameraInput& in) { in.zoom = -CostumeCameraInput::kZoomKeys; }, [](const CostumeCamera& c) { return c.distance; }, 2.25f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CostumeCameraInput input;
    c.hold(input);
    // 200 frames are far more than any row needs: zooming out from 3.5 to 6.5 at 0.1 a frame takes
    // about 30. The value therefore has to rest on the limit, not merely pass near it.
    EXPECT_FLOAT_EQ(c.value(Hold(input, true, 200)), c.limit);
    // The same input outside the model view must leave the field at its default, which is read
    // from a fresh camera so that the check holds if the default changes.
    const CostumeCamera still = Hold(input, false, 200);
    EXPECT_FLOAT_EQ(c.value(still), c.value(CostumeCamera{})) << "the slot list only turns and tilts";
  }
  CostumeCameraInput zoom;
  zoom.zoom = CostumeCameraInput::kZoomKeys;
  // The default distance is 3.5, so one frame of the keys gives 3.5 + 0.1 = 3.6, and one frame of
  // the wheel towards the model gives 3.5 - 0.15 = 3.35.
  EXPECT_NEAR(Hold(zoom, true, 1).distance, 3.6f, 1e-5f) << "0.1 a frame";
  zoom.zoom = -CostumeCameraInput::kZoomWheel;
  EXPECT_NEAR(Hold(zoom, true, 1).distance, 3.35f, 1e-5f) << "0.15 a frame by the wheel";
}

class CostumeModelViewTest : public campmenu_test::CampFixture {
 protected:
  // Counts log lines equal to the whole text, so a line with other wording or another member id is
  // not counted.
  int32_t CountLogged(const std::string& line) const {
    int32_t count = 0;
    for (const std::string& logged : LogLines()) count += logged == line ? 1 : 0;
    return count;
  }
};

TEST_F(CostumeModelViewTest, TheMenuCameraFramesTheMemberAndOneWithoutARowKeepsTheLastFraming) {
  using tenvo::campmenu::CostumeModelView;
  // Offsets 24, 28, 32 and 36 supply height, distance, pitch and yaw, with both angles in degrees.
  // The values at 4 and 8 match none of the framing checked below, so reading a wrong column would
  // show up.
  LoadRows(tenvo::datatable::kHolderChrData, "ChrDataParam", sizeof(tenvo::datatable::ChrDataParam),
           {table_test::Row().U16(0, 7).F32(4, 0.4f).F32(8, 9.0f).F32(24, 1.2f).F32(28, 3.0f).F32(32, 10.0f).F32(36, 370.0f)});
  // Before any row is read the view has its own framing, height 1.0 and distance 3.5. Both differ
  // from the row's values, so the later checks prove that the row was applied.
  CostumeModelView view(nullptr);
  EXPECT_STREQ(view.idleAnimation, "AniCampWait");
  EXPECT_FLOAT_EQ(view.cameraHeight, 1.0f);
  EXPECT_FLOAT_EQ(view.cameraDistance, 3.5f);
  view.chrId = 7;
  // Moved off centre first, so that the 0 expected after the read can only come from the read
  // itself.
  view.modelX = 0.3f;
  view.ReadChrData();
  EXPECT_FLOAT_EQ(view.modelX, 0.0f);
  EXPECT_FLOAT_EQ(view.cameraHeight, 1.2f);
  EXPECT_FLOAT_EQ(view.cameraDistance, 3.0f);
  EXPECT_NEAR(view.cameraPitch, 0.17453293f, 1e-6f);
  // The row's 370 degrees wrap to 10, which is 0.1745 radians, the same angle as the pitch.
  EXPECT_NEAR(view.modelYaw, 0.17453293f, 1e-5f);
  // Member 8 has no row: the framing stays, and the page says so once.
  view.chrId = 8;
  // A pitch that row 7 does not hold tells keeping the current framing apart from applying the
  // last row again, which would bring back 0.1745.
  view.cameraPitch = 0.5f;
  view.ReadChrData();
  view.ReadChrData();
  EXPECT_FLOAT_EQ(view.cameraHeight, 1.2f);
  EXPECT_FLOAT_EQ(view.cameraPitch, 0.5f);
  EXPECT_EQ(CountLogged("campmenu: chara 8 has no ChrData row; the costume page keeps its camera"), 1);
}

// The model window over the hub's chara cache and a live off-screen renderer; the hero's menu
// camera frames him from 3.0 at height 1.2.
class CostumeModelViewSequenceTest : public campmenu_test::ModelViewFixture<tenvo::campmenu::CostumeModelView> {
 protected:
  static constexpr uint32_t kHero = 7;
  // The mage has no ChrData row, so setting up this member leaves the framing as it was.
  static constexpr uint32_t kMage = 8;
  using View = tenvo::campmenu::CostumeModelView;

  void SetUp() override {
    ModelViewFixture::SetUp();
    LoadRows(tenvo::datatable::kHolderChrData, "ChrDataParam", sizeof(tenvo::datatable::ChrDataParam),
             {table_test::Row().U16(0, kHero).F32(24, 1.2f).F32(28, 3.0f).F32(32, 10.0f).F32(36, 0.0f)});
    MakeView();
  }
  // The view's screen must be 0 or more before this is called: a negative one would turn into a
  // huge index, and the result is dereferenced unchecked. The tests assert it first.
  const Renderer::Screen& Screen() const { return *renderer_.GetScreen(static_cast<uint32_t>(view_->screen)); }
  int32_t ScreensInUse() const {
    int32_t count = 0;
    for (uint32_t i = 0; i < Renderer::kScreenCount; ++i) {
      const Renderer::Screen* screen = renderer_.GetScreen(i);
      count += screen != nullptr && screen->InUse() ? 1 : 0;
    }
    return count;
  }
  // Reports on the first cache entry with this id, and gives false when the cache has no such
  // entry at all.
  bool Loaded(uint32_t chrId) const {
    for (const tenvo::campmenu::CampChara* entry : camp_->charas) {
      if (entry->chrId == chrId) return entry->state.load() == tenvo::campmenu::CampChara::kLoaded;
    }
    return false;
  }

};

TEST_F(CostumeModelViewSequenceTest, ANewOutfitPausesTheScreenReloadsTheModelAndShowsItAgain) {
  view_->ShowChara(kHero);
  ASSERT_TRUE(RunUntilControl());
  // Kept to check later that the reload goes on using this screen instead of taking another.
  const int32_t screen = view_->screen;
  ASSERT_GE(screen, 0);
  EXPECT_FLOAT_EQ(view_->cameraHeight, 1.2f);
  EXPECT_FLOAT_EQ(view_->cameraDistance, 3.0f);
  // An attached part dresses the model in place: no fade, no pause.
  view_->RefreshPreviewCostume(7);
  Run(1);
  EXPECT_EQ(view_->machine.GetCurrentState(), View::kStateControl);
  EXPECT_EQ(Screen().paused, 0);
  EXPECT_FLOAT_EQ(sprite_.alpha.current, 1.0f);

  // Cleared so that the first entry below is the first state entered after the outfit request.
  states_.clear();
  view_->RefreshPreviewCostume(View::kOutfitSlot);
  // The pause is already in place before a single frame runs, while the state change is still only
  // a request.
  EXPECT_NE(Screen().paused, 0);
  EXPECT_EQ(view_->machine.GetRequestedState(), View::kStateResume);
  // Another chara's load queued behind the reload completes as well.
  camp_->CreateChara(kMage, {});
  // One frame lets the requested state take over before the wait for Control begins.
  Run(1);
  ASSERT_TRUE(RunUntilControl());
  ASSERT_FALSE(states_.empty());
  EXPECT_EQ(states_.front(), View::kStateResume);
  EXPECT_EQ(view_->screen, screen);
  EXPECT_EQ(Screen().paused, 0);
  EXPECT_TRUE(Loaded(kHero));
  EXPECT_TRUE(Loaded(kMage));
  // The sprite's alpha is checked only after eight more frames, which give the fade-in time to
  // finish.
  Run(8);
  EXPECT_FLOAT_EQ(sprite_.alpha.current, 1.0f);
}

TEST_F(CostumeModelViewSequenceTest, AMemberChangeDuringAPendingOutfitReloadEndsInTheNewMembersSetup) {
  view_->ShowChara(kHero);
  ASSERT_TRUE(RunUntilControl());
  // The hero's actor is kept for comparing pointers only: it must be neither the one found for the
  // new member nor the one on the screen.
  const tenvo::chara::Actor* hero = view_->FindLoadedActor();
  ASSERT_NE(hero, nullptr);
  view_->RefreshPreviewCostume(View::kOutfitSlot);
  ASSERT_EQ(view_->machine.GetRequestedState(), View::kStateResume);
  // The tab moves on before the reload has run.
  states_.clear();
  // This call comes while the Resume request is still pending and has to replace it. Otherwise the
  // view would wait for the hero's reload before setting up the mage.
  view_->ShowChara(kMage);
  Run(1);
  ASSERT_TRUE(RunUntilControl());
  EXPECT_EQ(view_->chrId, kMage);
  EXPECT_EQ(std::count(states_.begin(), states_.end(), View::kStateResume), 0) << "the hero's reload is not waited on";
  EXPECT_NE(std::find(states_.begin(), states_.end(), View::kStateSetup), states_.end());
  ASSERT_GE(view_->screen, 0);
  const tenvo::chara::Actor* mage = view_->FindLoadedActor();
  ASSERT_NE(mage, nullptr);
  EXPECT_NE(mage, hero);
  // The count is asserted before the first entry is read, and being exactly 1 it also shows that
  // the hero was not left in the list beside the mage.
  ASSERT_EQ(Screen().drawList.GetCount(), 1u);
  EXPECT_EQ(Screen().drawList[0], mage) << "the screen shows the new member, not the reloaded hero";
  EXPECT_EQ(Screen().paused, 0);
  EXPECT_EQ(ScreensInUse(), 1) << "the paused screen was released";
  EXPECT_TRUE(renderer_.IsCharaUnused(hero)) << "no screen holds the hero, so the hub may drop him";
  Run(8);
  EXPECT_FLOAT_EQ(sprite_.alpha.current, 1.0f);
}

TEST_F(CostumeModelViewSequenceTest, AResetFadesOutFramesTheMemberAsItsRowSaysAndFadesIn) {
  view_->ShowChara(kHero);
  ASSERT_TRUE(RunUntilControl());
  // Distance and position are moved off the row's 3.0 and the centred 0, so that both the delay
  // and the final reset can be seen.
  view_->cameraDistance = 6.0f;
  view_->modelX = 0.5f;
  states_.clear();
  view_->RequestReset();
  Run(1);
  EXPECT_EQ(view_->machine.GetCurrentState(), View::kStateReset);
  EXPECT_LT(sprite_.alpha.current, 1.0f);
  EXPECT_FLOAT_EQ(view_->cameraDistance, 6.0f) << "the framing changes once the model has faded out";
  ASSERT_TRUE(RunUntilControl());
  EXPECT_FLOAT_EQ(view_->cameraDistance, 3.0f);
  EXPECT_FLOAT_EQ(view_->modelX, 0.0f);
  // The renderer's own camera must follow too, not just the view's field. The current value is
  // checked, so the camera has to be at 3.0 already when Control is reached.
  EXPECT_FLOAT_EQ(renderer_.GetCameraController(static_cast<uint32_t>(view_->screen))->data->distance.current, 3.0f);
  Run(8);
  EXPECT_FLOAT_EQ(sprite_.alpha.current, 1.0f);
}

}  // namespace
}  // namespace campmenu_costume_preview_test
