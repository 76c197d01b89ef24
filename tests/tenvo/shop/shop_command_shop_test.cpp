// The Shop command group run from scripts: without a shop screen every command does nothing and
// answers its default; with one, opening a shop through the system script, the values the
// commands set and read, the waits through the screen's states, and the shop's camera.
#include "shop/shop_command_shop.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "application/links/application_shop_menu_link.h"
#include "camera/camera_controller.h"
#include "core/math/vrx_math.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "shop/shop_menu.h"
#include "tenvo/support/ui/ui_command_fixture.h"
#include "tools/table_writer/table_writer_shop.h"

namespace shop_command_shop_test {
namespace {

using tenvo::shop::Menu;
using ui_test::Row;
using ui_test::Thread;
using ui_test::Value;

constexpr uint32_t kShop = 25;

class ShopCommandTest : public ui_test::UiCommandFixture {
 protected:
  void SetUp() override {
    UiCommandFixture::SetUp();
    tenvo::InstallShopMenuLink();
  }
  void DestroyGameObjects() override {
    field_.DestroyShopMenu();
    tenvo::RemoveShopMenuLink();
    UiCommandFixture::DestroyGameObjects();
  }

  void LoadShop(Row info) {
    LoadTable(tenvo::datatable::kHolderShop,
              {{"ShopInfo", tools::table::shop::kInfoRowSize, {info.U8(tools::table::shop::kInfoType, 1)}, {}},
               {"ShopTypeDesc", tools::table::shop::kTypeRowSize, {tools::table::shop::TypeRow(1, {1, 2})}, {}}});
  }
  Menu* Shop() { return static_cast<Menu*>(field_.shopMenu); }
  // The screen in a state as its machine would stand there.
  void Put(int32_t state) {
    Shop()->stateMachine.stack[0].current = state;
    Shop()->stateMachine.stack[0].requested = state;
  }
};

TEST_F(ShopCommandTest, WithoutAShopScreenTheCommandsDoNothingAndAnswerTheirDefaults) {
  tenvo::RemoveShopMenuLink();
  EXPECT_EQ(Int(kShop, 7, {}), 0xFFFF);
  EXPECT_EQ(Int(kShop, 8, {}), 0);
  EXPECT_FALSE(Waiting(Start(kShop, 1, {})));
  Thread* waitClose = Start(kShop, 3, {});
  EXPECT_TRUE(Waiting(waitClose));
  Frame(waitClose);
  EXPECT_FALSE(Waiting(waitClose));
  Start(kShop, 9, {"4"});
  Start(kShop, 5, {"0", "77"});
  LoadShop(Row().U16(0, 12).Str(8, "Arms"));
  Start(kShop, 0, {"12", "240", "1"});
  EXPECT_EQ(field_.shopMenu, nullptr);
  EXPECT_EQ(Count(Logged(), "no shop screen is linked"), 1u);
}

TEST_F(ShopCommandTest, AShopOpensThroughTheSystemScriptAndTheMenuWaitsThroughTheScreensStates) {
  LoadShop(Row().U16(0, 12).Str(8, "Arms").Flags(24, "C").U32(tools::table::shop::kInfoCloseVoice, 55));
  EXPECT_EQ(Int(kShop, 6, {"12"}), 1);
  EXPECT_EQ(Int(kShop, 6, {"13"}), 0);

  Start(kShop, 0, {"12", "240", "1"});
  EXPECT_EQ(Count(Logged(), "スクリプト関数名が不正 (system.ShopMenuOpen)"), 1u);  // no system script here
  ASSERT_NE(Shop(), nullptr);
  Menu& shop = *Shop();
  EXPECT_EQ(shop.shopId, 12u);
  EXPECT_EQ(shop.layoutGroupMask, 4u);
  EXPECT_EQ(shop.closeVoice, 55u);
  ASSERT_NE(shop.shopRow, nullptr);
  Start(kShop, 0, {"12", "240", "0"});
  EXPECT_EQ(shop.layoutGroupMask, 1u);
  // A shop the table lacks does not open and its system script is not asked for.
  Start(kShop, 0, {"13", "240", "1"});
  EXPECT_EQ(Count(Logged(), "ショップが見つかりません(id = 13)"), 1u);
  EXPECT_EQ(Count(Logged(), "スクリプト関数名が不正 (system.ShopMenuOpen)"), 2u);
  EXPECT_EQ(shop.shopId, 12u);

  Start(kShop, 9, {"1"});
  Start(kShop, 9, {"4"});
  EXPECT_EQ(Int(kShop, 8, {}), 5);
  Start(kShop, 5, {"0", "321"});
  EXPECT_EQ(shop.closeVoice, 321u);
  EXPECT_EQ(Int(kShop, 7, {}), 0xFFFF);
  for (uint32_t chr : {3u, 4u, 9u}) shop.shownCharas.PushBack(chr);
  EXPECT_EQ(Int(kShop, 7, {}), 9);

  // In the shop: the menu waits through the screen's own states until it closes.
  Thread* menu = Start(kShop, 1, {});
  EXPECT_TRUE(Waiting(menu));
  EXPECT_EQ(shop.stateMachine.GetRequestedState(), Menu::kStateLoad);
  EXPECT_EQ(gameUi_.systemLog->closed, 1);
  for (int32_t state : {1, 5, 19}) {
    Put(state);
    Frame(menu);
    EXPECT_TRUE(Waiting(menu)) << state;
  }
  Start(kShop, 2, {});
  EXPECT_EQ(shop.stateMachine.GetRequestedState(), Menu::kStateClose);
  EXPECT_EQ(gameUi_.systemLog->closed, 0);
  EXPECT_EQ(gameUi_.systemLog->layoutGroupMask, 2049u);
  Put(Menu::kStateClose);
  Thread* waitClose = Start(kShop, 3, {});
  Frame(menu);
  EXPECT_FALSE(Waiting(menu));
  Frame(waitClose);
  EXPECT_TRUE(Waiting(waitClose));  // closing is not finished
  Put(Menu::kStateEnd);
  Frame(waitClose);
  EXPECT_FALSE(Waiting(waitClose));
  Start(kShop, 2, {});  // finished: stays finished
  EXPECT_EQ(shop.stateMachine.GetRequestedState(), Menu::kStateEnd);
}

TEST_F(ShopCommandTest, TheShopCameraPutsTheFieldCameraAtOnceWhereTheShopsRowSays) {
  using tenvo::camera::CameraData;
  CameraData camera;
  field_.fieldCamera.data = &camera;
  // Without a shop screen nothing moves.
  Start(kShop, 4, {});
  EXPECT_EQ(camera.distance.current, CameraData::kDefaultDistance);

  const tools::table::shop::Camera row{{1.0f, 2.0f, 3.0f}, {90.0f, 180.0f, 0.0f}, 4.0f, 30.0f};
  Row info = Row().U16(0, 12).Str(8, "Arms");
  LoadShop(tools::table::shop::InfoCamera(info, row));
  Start(kShop, 0, {"12", "240", "0"});
  ASSERT_NE(field_.shopMenu, nullptr);
  // A move under way is replaced, not eased from.
  field_.fieldCamera.SetDistance(9.0f, 2.0f, 0);
  Start(kShop, 4, {});
  EXPECT_EQ(camera.lookAt.current.x, 1.0f);
  EXPECT_EQ(camera.lookAt.current.z, 3.0f);
  EXPECT_NEAR(camera.pitch.current.x, std::sqrt(0.5f), 1e-6f);  // 90 degrees about x
  EXPECT_NEAR(camera.yaw.current.y, 1.0f, 1e-6f);               // 180 degrees about y
  EXPECT_NEAR(camera.roll.current.w, 1.0f, 1e-6f);
  EXPECT_EQ(camera.distance.current, 4.0f);
  EXPECT_TRUE(camera.distance.IsFinished());
  EXPECT_FLOAT_EQ(camera.fov.current, 30.0f * vrx::kDegreesToRadians);
  field_.fieldCamera.data = nullptr;
}

}  // namespace
}  // namespace shop_command_shop_test
