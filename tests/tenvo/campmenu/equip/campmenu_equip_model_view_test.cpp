// The equipment page's model window: how far the model turns and from what input, the framing
// read from the ChrData row, and a window without a member.
#include "campmenu/equip/campmenu_equip_model_view.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "datatable/chara/datatable_chara.h"
#include "datatable/manager/datatable_manager.h"
#include "tenvo/support/game_fixture.h"
#include "tenvo/support/list_input_fixture.h"
#include "vrx/core/datatable/table_fixture.h"

namespace campmenu_equip_model_view_test {
namespace {

using tenvo::campmenu::EquipModelView;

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
    EquipModelView::ReadTurnInput(c.mouseTurns, &h, &v);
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
  for (int i = 0; i < 3; ++i) view.Update(1.0f / 60.0f, true);
  EXPECT_EQ(view.machine.GetCurrentState(), EquipModelView::kStateIdle);
  EXPECT_EQ(view.screen, -1);
  // A member whose model never loads keeps the window in set-up, without a screen.
  view.ShowChara(7);
  view.Update(1.0f / 60.0f, true);
  EXPECT_EQ(view.machine.GetCurrentState(), EquipModelView::kStateSetup);
  EXPECT_EQ(view.screen, -1);
}

}  // namespace
}  // namespace campmenu_equip_model_view_test
