// The equipment page's model window: how far the model turns and from what input, the framing
// read from the ChrData row, a window without a member, and over the camp hub's loaded charas and
// a live off-screen renderer the fade-out, set-up and fade-in of a chara change with the camera
// read back from the screen's controller.
#include "campmenu/equip/campmenu_equip_model_view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "camera/camera_controller.h"
#include "campmenu/hub/campmenu_camp_menu.h"
#include "chara/actor/chara_actor.h"
#include "core/ui/ui_sprite.h"
#include "core/math/vrx_transform.h"
#include "datatable/chara/datatable_chara.h"
#include "datatable/manager/datatable_manager.h"
#include "graphics/manager/graphics_manager.h"
#include "graphics/scene/graphics_offscreen_renderer.h"
#include "platform/vectormath/vectormath.h"
#include "tenvo/campmenu/campmenu_fixture.h"
#include "tenvo/campmenu/model_view_fixture.h"
#include "tenvo/support/game_fixture.h"
#include "tenvo/support/ui/list_input_fixture.h"
#include "vrx/core/datatable/table_fixture.h"

namespace campmenu_equip_model_view_test {
namespace {

using tenvo::campmenu::CampMenu;
using tenvo::campmenu::EquipModelView;
using tenvo::graphics::OffScreenRenderer;

constexpr float kDegrees = 3.14159265358979f / 180.0f;

class EquipModelViewTest : public test::ListInputFixtureOver<game_test::GameFixture> {
 protected:
  void SetUp() override {
    ListInputFixtureOver::SetUp();
    tables_.CreateHolders();
  }
  void DestroyGameObjects() override {
    if (chrDataLoaded_) tables_.GetHolder(tenvo::datatable::kHolderChrData)->Release();
  }
  // One ChrData row: chara, model x, camera height, distance, pitch and yaw in degrees.
  void LoadChrData(uint16_t chrId, float x, float height, float distance, float pitch, float yaw) {
    table_test::Row row;
    row.U16(0, chrId).F32(4, x).F32(8, height).F32(12, distance).F32(16, pitch).F32(20, yaw);
    WriteFile("table/t_chrdata_test.tbl",
              table_test::TableBytes({{"ChrDataParam", sizeof(tenvo::datatable::ChrDataParam), {row}, {}}}));
    tables_.GetHolder(tenvo::datatable::kHolderChrData)->Load("table/t_chrdata_test.tbl");
    ASSERT_NE(tables_.GetTable(tenvo::datatable::kHolderChrData), nullptr);
    chrDataLoaded_ = true;
  }
  static float Turned(float fromDegrees, float h, float seconds, float dt) {
    float yaw = fromDegrees * kDegrees;
    for (int i = 0; i < static_cast<int>(std::lround(seconds / dt)); ++i) yaw = EquipModelView::TurnYaw(yaw, h, dt);
    return yaw / kDegrees;
  }
  bool chrDataLoaded_ = false;
};

TEST_F(EquipModelViewTest, TheModelTurnsFiveDegreesATickAndWrapsIntoOneTurn) {
  EXPECT_NEAR(Turned(0.0f, 1.0f, 1.0f, 1.0f / 30.0f), 150.0f, 1e-3f);
  EXPECT_NEAR(Turned(350.0f, 1.0f, 4.0f / 30.0f, 1.0f / 30.0f), 10.0f, 1e-3f);
  EXPECT_NEAR(Turned(5.0f, -1.0f, 2.0f / 30.0f, 1.0f / 30.0f), 355.0f, 1e-3f);
  EXPECT_NEAR(Turned(90.0f, 0.5f, 1.0f / 30.0f, 1.0f / 30.0f), 92.5f, 1e-3f);
  // Past a whole turn the yaw wraps on, in both directions.
  EXPECT_NEAR(Turned(359.0f, 1.0f, 1.0f / 30.0f, 1.0f / 30.0f), 4.0f, 1e-3f);
  EXPECT_NEAR(Turned(1.0f, -1.0f, 1.0f / 30.0f, 1.0f / 30.0f), 356.0f, 1e-3f);
  // A huge frame time never leaves [0, 360).
  const float yaw = EquipModelView::TurnYaw(0.0f, 1.0f, 1000.0f) / kDegrees;
  EXPECT_GE(yaw, 0.0f);
  EXPECT_LT(yaw, 360.0f);
}

TEST_F(EquipModelViewTest, OnlyTheHorizontalInputsTurnAndTheMouseOnlyWhileAllowed) {
  struct Case {
    const char* what;
    int32_t heldAction;  // -1 none
    float stickX;
    float mouseX;
    bool mouseTurns;
    float h;
    float v;
  };
  const Case cases[] = {
      {"camera_up alone", EquipModelView::kActionCameraUp, 0.0f, 0.0f, true, 0.0f, -1.0f},
      {"camera_down alone", EquipModelView::kActionCameraDown, 0.0f, 0.0f, true, 0.0f, 1.0f},
      {"camera_left", EquipModelView::kActionCameraLeft, 0.0f, 0.0f, false, -1.0f, 0.0f},
      {"camera_right and the stick clamp", EquipModelView::kActionCameraRight, 0.7f, 0.0f, false, 1.0f, 0.0f},
      {"the right stick", -1, -0.4f, 0.0f, false, -0.4f, 0.0f},
      {"the mouse while the slot list takes input", -1, 0.0f, 3.0f, true, 0.3f, 0.0f},
      {"the mouse while it does not", -1, 0.0f, 3.0f, false, 0.0f, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ReleaseAll();
    if (c.heldAction >= 0) Ext(c.heldAction, kRepeatHeld);
    RightStick(c.stickX, 0.0f);
    MouseMotion(c.mouseX, 0.0f);
    float h = 9.0f;
    float v = 9.0f;
    EquipModelView::ReadTurnInput(c.mouseTurns ? EquipModelView::MouseTurn::kDrag : EquipModelView::MouseTurn::kOff, &h, &v);
    EXPECT_NEAR(h, c.h, 1e-5f);
    EXPECT_NEAR(v, c.v, 1e-5f);
  }
  RightStick(0.0f, 0.0f);
}

TEST_F(EquipModelViewTest, TheFramingComesFromTheChrDataRowWithDefaultsWithoutOne) {
  EquipModelView view(nullptr);
  view.chrId = 7;
  view.ReadChrData();
  EXPECT_EQ(view.modelX, 0.0f);
  EXPECT_EQ(view.cameraHeight, 0.0f);
  EXPECT_EQ(view.cameraPitch, 0.0f);
  EXPECT_EQ(view.modelYaw, 0.0f);
  EXPECT_FLOAT_EQ(view.cameraDistance, EquipModelView::kDefaultDistance);

  LoadChrData(7, 0.25f, 1.1f, 3.5f, -10.0f, -30.0f);
  view.ReadChrData();
  EXPECT_FLOAT_EQ(view.modelX, 0.25f);
  EXPECT_FLOAT_EQ(view.cameraHeight, 1.1f);
  EXPECT_FLOAT_EQ(view.cameraDistance, 3.5f);
  EXPECT_NEAR(view.cameraPitch, -10.0f * kDegrees, 1e-6f);
  EXPECT_NEAR(view.modelYaw, 330.0f * kDegrees, 1e-5f);
  EXPECT_EQ(view.modelZ, 0.0f);
}

TEST_F(EquipModelViewTest, WithoutAMemberNoScreenIsSetUp) {
  EquipModelView view(nullptr);
  view.ShowChara(EquipModelView::kNoChara);
  for (int i = 0; i < 3; ++i) view.Update(1.0f / 60.0f, EquipModelView::MouseTurn::kDrag);
  EXPECT_EQ(view.machine.GetCurrentState(), EquipModelView::kStateIdle);
  EXPECT_EQ(view.screen, -1);
  // A member whose model never loads keeps the window in set-up, without a screen.
  view.ShowChara(7);
  view.Update(1.0f / 60.0f, EquipModelView::MouseTurn::kDrag);
  EXPECT_EQ(view.machine.GetCurrentState(), EquipModelView::kStateSetup);
  EXPECT_EQ(view.screen, -1);
}


// The view over the hub's chara cache and a live off-screen renderer.
class EquipModelViewSequenceTest : public campmenu_test::ModelViewFixture<EquipModelView> {
 protected:
  static constexpr uint32_t kHero = 7;
  static constexpr uint32_t kMage = 8;

  void SetUp() override {
    ModelViewFixture::SetUp();
    // The hero stands 0.25 right, framed from 3.5 at height 1.1, 10 degrees down, turned -30; the
    // mage has no row.
    LoadRows(tenvo::datatable::kHolderChrData, "ChrDataParam", sizeof(tenvo::datatable::ChrDataParam),
             {table_test::Row().U16(0, kHero).F32(4, 0.25f).F32(8, 1.1f).F32(12, 3.5f).F32(16, -10.0f).F32(20, -30.0f)});
    MakeView();
  }
  tenvo::chara::Actor* ActorOf(uint32_t chrId) const {
    for (const tenvo::campmenu::CampChara* entry : camp_->charas) {
      if (entry->chrId == chrId) return entry->actor;
    }
    return nullptr;
  }
  // The screens in use whose release is not pending, and which of them list the actor.
  int ScreensHeld() const {
    int held = 0;
    for (uint32_t i = 0; i < OffScreenRenderer::kScreenCount; ++i) {
      const OffScreenRenderer::Screen* screen = renderer_.GetScreen(i);
      held += screen->InUse() && screen->releaseRequested == 0 ? 1 : 0;
    }
    return held;
  }
  bool Shows(uint32_t screen, const tenvo::chara::Actor* actor) const {
    const OffScreenRenderer::Screen* record = renderer_.GetScreen(screen);
    for (const tenvo::chara::Actor* listed : record->drawList) {
      if (listed == actor) return record->InUse() && record->releaseRequested == 0;
    }
    return false;
  }
  tenvo::camera::Controller& Camera() {
    return *renderer_.GetCameraController(static_cast<uint32_t>(view_->screen));
  }
  static float YawDegreesOf(const tenvo::chara::Actor* actor) {
    const vmath::Quat& q = const_cast<tenvo::chara::Actor*>(actor)->GetTransform()->rotation;
    float degrees = 2.0f * std::atan2(q.y, q.w) / kDegrees;
    if (degrees < 0.0f) degrees += 360.0f;
    return degrees;
  }

};

TEST_F(EquipModelViewSequenceTest, AChangeOfCharaFadesOutSetsUpTheNewScreenFramedByItsRowAndFadesIn) {
  view_->ShowChara(kHero);
  ASSERT_TRUE(RunUntilControl());
  // The first chara goes straight to set-up, which waits for the hub's load.
  EXPECT_EQ(states_, (std::vector<int32_t>{EquipModelView::kStateSetup, EquipModelView::kStateFadeIn,
                                           EquipModelView::kStateControl}));
  tenvo::chara::Actor* hero = ActorOf(kHero);
  ASSERT_NE(hero, nullptr);
  const int32_t heroScreen = view_->screen;
  ASSERT_GE(heroScreen, 0);
  EXPECT_TRUE(Shows(static_cast<uint32_t>(heroScreen), hero));
  EXPECT_EQ(renderer_.GetScreen(static_cast<uint32_t>(heroScreen))->width, 1280);
  EXPECT_EQ(sprite_.texture, renderer_.GetScreenTexture(static_cast<uint32_t>(heroScreen)).texture);
  EXPECT_FLOAT_EQ(sprite_.alpha.current, 1.0f);
  // The camera read back from the screen's controller takes the hero's row.
  EXPECT_NEAR(Camera().data->lookAt.current.x, 0.0f, 1e-5f);
  EXPECT_FLOAT_EQ(Camera().data->lookAt.current.y, 1.1f);
  EXPECT_NEAR(Camera().data->lookAt.current.z, 0.0f, 1e-5f);
  EXPECT_FLOAT_EQ(Camera().data->distance.current, 3.5f);
  EXPECT_NEAR(Camera().GetEulerAngles().x, -10.0f * kDegrees, 1e-4f);
  EXPECT_FLOAT_EQ(hero->GetTransform()->position.x, 0.25f);
  EXPECT_FLOAT_EQ(hero->GetTransform()->position.z, 0.0f);
  EXPECT_NEAR(YawDegreesOf(hero), 330.0f, 1e-3f);

  states_.clear();
  view_->ShowChara(kMage);
  Run(1);
  EXPECT_EQ(view_->machine.GetCurrentState(), EquipModelView::kStateFadeOut);
  // The old model stays on its screen while it fades.
  EXPECT_TRUE(Shows(static_cast<uint32_t>(heroScreen), hero));
  EXPECT_LT(sprite_.alpha.current, 1.0f);
  ASSERT_TRUE(RunUntilControl());
  EXPECT_EQ(states_, (std::vector<int32_t>{EquipModelView::kStateFadeOut, EquipModelView::kStateSetup,
                                           EquipModelView::kStateFadeIn, EquipModelView::kStateControl}));
  tenvo::chara::Actor* mage = ActorOf(kMage);
  ASSERT_NE(mage, nullptr);
  EXPECT_FALSE(Shows(static_cast<uint32_t>(heroScreen), hero));
  EXPECT_TRUE(Shows(static_cast<uint32_t>(view_->screen), mage));
  EXPECT_EQ(ScreensHeld(), 1);
  EXPECT_FLOAT_EQ(sprite_.alpha.current, 1.0f);
  // Without a row: level, from 2.8, at the origin, unturned.
  EXPECT_FLOAT_EQ(Camera().data->lookAt.current.y, 0.0f);
  EXPECT_FLOAT_EQ(Camera().data->distance.current, EquipModelView::kDefaultDistance);
  EXPECT_NEAR(Camera().GetEulerAngles().x, 0.0f, 1e-5f);
  EXPECT_FLOAT_EQ(mage->GetTransform()->position.x, 0.0f);
  EXPECT_NEAR(YawDegreesOf(mage), 0.0f, 1e-3f);
}

TEST_F(EquipModelViewSequenceTest, TurningTurnsTheModelAndKeepsTheCameraOnIt) {
  view_->ShowChara(kHero);
  ASSERT_TRUE(RunUntilControl());
  tenvo::chara::Actor* hero = ActorOf(kHero);
  ASSERT_NE(hero, nullptr);
  const vmath::Vector3 lookAt = Camera().data->lookAt.current;
  const vmath::Vector3 eye = Camera().data->eye.current;
  RightStick(1.0f, 0.0f);
  Run(6);  // 6 ticks of 5 degrees from 330
  RightStick(0.0f, 0.0f);
  EXPECT_NEAR(YawDegreesOf(hero), 0.0f, 1e-2f);
  // The model turns where it stands; the camera neither moves nor backs away while it turns.
  EXPECT_FLOAT_EQ(hero->GetTransform()->position.x, 0.25f);
  EXPECT_NEAR(Camera().data->lookAt.current.x, lookAt.x, 1e-4f);
  EXPECT_NEAR(Camera().data->lookAt.current.z, lookAt.z, 1e-4f);
  EXPECT_NEAR(Camera().data->eye.current.x, eye.x, 1e-4f);
  EXPECT_NEAR(Camera().data->eye.current.z, eye.z, 1e-4f);
  EXPECT_NEAR(vmath::Length(Camera().data->eye.current - Camera().data->lookAt.current), 3.5f, 1e-4f);
}

TEST_F(EquipModelViewSequenceTest, QuickChangesNeverLeaveTwoModelsOnScreen) {
  view_->ShowChara(kHero);
  ASSERT_TRUE(RunUntilControl());
  // No member and at once another one: the hero's screen still fades out first.
  view_->ShowChara(EquipModelView::kNoChara);
  Run(1);
  view_->ShowChara(kMage);
  ASSERT_TRUE(RunUntilControl());
  EXPECT_EQ(ScreensHeld(), 1);
  EXPECT_TRUE(Shows(static_cast<uint32_t>(view_->screen), ActorOf(kMage)));
  for (uint32_t i = 0; i < OffScreenRenderer::kScreenCount; ++i) EXPECT_FALSE(Shows(i, ActorOf(kHero))) << i;

  // A change during the fade-out goes on fading and sets up only the last chara.
  view_->ShowChara(kMage + 1);
  Run(2);
  view_->ShowChara(kMage + 2);
  ASSERT_TRUE(RunUntilControl());
  EXPECT_EQ(ScreensHeld(), 1);
  EXPECT_TRUE(Shows(static_cast<uint32_t>(view_->screen), ActorOf(kMage + 2)));
}

TEST_F(EquipModelViewSequenceTest, WithoutAFreeScreenTheWindowStaysEmptyWithOneLog) {
  for (uint32_t i = 0; i < OffScreenRenderer::kScreenCount; ++i) renderer_.CreateScreen(64, 64, OffScreenRenderer::kAnySlot);
  ClearLog();
  view_->ShowChara(kHero);
  Run(10);
  EXPECT_EQ(view_->machine.GetCurrentState(), EquipModelView::kStateIdle);
  EXPECT_EQ(view_->screen, -1);
  EXPECT_EQ(sprite_.alpha.current, 0.0f);
  char line[128];
  std::snprintf(line, sizeof(line), tenvo::campmenu::kMessageEquipNoScreen, static_cast<int32_t>(kHero));
  const std::vector<std::string> lines = LogLines();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), std::string(line)), 1);
}

}  // namespace
}  // namespace campmenu_equip_model_view_test
