// The shop screen over the field bench with scripted input: the field's own screen (made through
// the application's shop link), the sample layouts of the shop, the status panels and the chara
// tab strip, the game UI's screen bars, the item manager over the save data, a system script
// whose shop hooks record their arguments in global work, the menus' sound effects, a shop table
// of one shop and a party with roster records.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/script/script_value.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_manager.h"
#include "datatable/manager/datatable_manager.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "fieldmap/party/fieldmap_party.h"
#include "item/item_manager.h"
#include "script/manager/script_manager.h"
#include "shop/shop_menu.h"
#include "tenvo/support/field/field_bench.h"
#include "tenvo/support/ui/list_input_fixture.h"
#include "tenvo/support/sample_content.h"
#include "tools/json_binary_writer/json_binary_writer.h"
#include "tools/table_writer/table_writer_shop.h"
#include "ui/manager/ui_manager.h"

namespace shop_test {

using tenvo::shop::Menu;

// Global work the hooks write: 0 and 1 the open hook's shop and chara, 2 the top-menu hook's
// calls, 3 the close hook's calls; the close hook answers work 5 after waiting work 6 seconds.
inline constexpr char kSystemScript[] = R"(function ShopMenuOpen
  param shop
  command 25 1 0
  return
function OnShopOpen
  param shop
  param chara
  push_local -4
  push 0
  command 0 13 2
  drop_values 2
  push_local -8
  push 1
  command 0 13 2
  drop_values 2
  drop_values 2
  return
function OnShopTopMenu
  push 2
  command 0 12 1
  drop_values 1
  push_reg 0
  push 1
  add
  push 2
  command 0 13 2
  drop_values 2
  return
function OnShopClose
  push 3
  command 0 12 1
  drop_values 1
  push_reg 0
  push 1
  add
  push 3
  command 0 13 2
  drop_values 2
  push 6
  command 0 12 1
  drop_values 1
  push_reg 0
  command 0 6 1
  drop_values 1
  push 5
  command 0 12 1
  drop_values 1
  return
)";

inline constexpr float kFrameTime = 1.0f / 60.0f;
inline constexpr int32_t kConfirm = 20;
inline constexpr int32_t kEscapeKey = 27;
inline constexpr int32_t kTabRight = 29;  // "menu_right"
inline constexpr int32_t kScreenBarLayoutId = 90;
inline constexpr uint16_t kShopId = 1;
inline constexpr int32_t kUntouched = -7;

class ShopFixture : public test::ListInputFixtureOver<field_bench::FieldBench> {
 protected:
  void SetUp() override {
    ListInputFixtureOver::SetUp();
    tenvo::item::Manager::SetInstance(&items_);
    tenvo::item::Manager::ConnectSaveData(*save_);
    vrx::ui::Manager::SetInstance(&ui_);
    LoadSoundEffects({10000, 10001, 10002, 10004, 10019});
    std::string error;
    for (const char* layout : {"shop", "status_window", "chara_select"}) {
      ASSERT_TRUE(tenvo_test::WriteSampleLayout(layout, &error)) << error;
    }
    // The game UI's screen bars: four items of their own layout.
    ASSERT_NO_FATAL_FAILURE(WriteBars());
    ASSERT_TRUE(ui_.RegisterLayout("layout/shop_test_bars.lay", kScreenBarLayoutId));
    gameUi_.screenBars = ui_.CreateLayout(kScreenBarLayoutId, 2, true);
    ASSERT_NE(gameUi_.screenBars, nullptr);
    for (vrx::ui::Item* bar : gameUi_.screenBars->root->children) bar->alpha.Set(0.0f);
    tenvo::ui::Manager::SetInstance(&gameUi_);
    WriteScript("scena/system", SystemScript());
    ASSERT_NE(Scripts()->LoadScript("scena/system", tenvo::script::kOwnerKeyAny, 1, false), nullptr);
    for (uint32_t work = 0; work < 4; ++work) Scripts()->SetGlobalWork(work, Int(kUntouched));
    Scripts()->SetGlobalWork(5, Int(1));
    Scripts()->SetGlobalWork(6, vrx::script::Value::FromFloat(0.0f).GetWord());
    LoadShop({1, 2});
    ClearSoundEffects();
  }
  void TearDown() override {
    Field().DestroyShopMenu();
    tenvo::ui::Manager::SetInstance(nullptr);
    if (gameUi_.screenBars != nullptr) ui_.ReleaseLayout(gameUi_.screenBars);
    gameUi_.screenBars = nullptr;
    ui_.UnregisterLayout(kScreenBarLayoutId);
    RunLoadingJobs();
    vrx::ui::Manager::SetInstance(nullptr);
    tenvo::item::Manager::SetInstance(nullptr);
    ListInputFixtureOver::TearDown();
  }

  static void WriteBars() {
    const std::string bar = R"({"type": -1526526060, "name": "bar", "flag": 670, "alpha": 1})";
    const std::string json = R"({"Layout": {"width": 1920, "height": 1080}, "Root": {"flag": 0, "alpha": 1, "children": [)" +
                             bar + ", " + bar + ", " + bar + ", " + bar + "]}}";
    std::string error;
    ASSERT_TRUE(tools::WriteJSONBinary("layout/shop_test_bars.lay", json, {}, &error)) << error;
  }

  // The shop table: shop 1 ("Village Store", rate 100) of a type whose tab bytes are `tabs`, and
  // the texts of the tabs' help lines.
  void LoadShop(const std::vector<uint8_t>& tabs) {
    namespace shop = tools::table::shop;
    LoadSections(tenvo::datatable::kHolderShop,
                 {{"ShopInfo", shop::kInfoRowSize, {shop::InfoRow(kShopId, "Village Store", 1, 100)}, {}},
                  {"ShopTypeDesc", shop::kTypeRowSize, {shop::TypeRow(1, tabs)}, {}}});
  }

  // The system script the fixture loads; a test may add functions of its own.
  virtual std::string SystemScript() const { return kSystemScript; }

  static tenvo::script::Manager* Scripts() { return tenvo::script::Manager::GetInstance(); }
  static uint32_t Int(int32_t value) { return vrx::script::Value::FromInt(value).GetWord(); }
  int32_t Work(uint32_t index) const { return vrx::script::Value(Scripts()->GetGlobalWork(index)).GetInt(); }

  Menu* Shop() { return static_cast<Menu*>(Field().shopMenu); }
  // The field's screen prepared for shop 1 and opened, as the Shop command's menu opens it.
  bool OpenScreen(uint32_t shopId = kShopId) {
    if (!Field().PrepareShopMenu(nullptr, nullptr, shopId, 1)) return false;
    Shop()->Open();
    return true;
  }
  // One frame of the screen and its children, the layouts and the loading thread; the frame's
  // input is let go afterwards.
  void Frame() {
    Shop()->UpdateMenus(kFrameTime);
    ui_.Update(kFrameTime);
    RunLoadingJobs();
    ReleaseAll();
  }
  // Frames until the screen is in `state` (at most `limit`).
  bool RunUntil(int32_t state, int limit = 120) {
    for (int i = 0; i < limit; ++i) {
      if (Shop()->GetState() == state) return true;
      Frame();
    }
    return Shop()->GetState() == state;
  }
  // The screen open on its top menu, the tab strip taking input.
  void OpenOnTopMenu() {
    ASSERT_TRUE(OpenScreen());
    ASSERT_TRUE(RunUntil(Menu::kStateTopMenu)) << LogText();
    Frame();
    ClearSoundEffects();
  }
  void Decide() {
    Action(kConfirm, kFresh);
    Frame();
  }
  void Cancel() {
    Key(kEscapeKey, kFresh);
    Frame();
  }
  void NextTab() {
    Ext(kTabRight, kFresh);
    Frame();
  }
  std::vector<int32_t> TabTypes() {
    std::vector<int32_t> types;
    for (Menu::TabItem* tab : Shop()->tabs) types.push_back(tab->type);
    return types;
  }

  tenvo::item::Manager items_;
  vrx::ui::Manager ui_;
  tenvo::ui::Manager gameUi_;
};

}  // namespace shop_test
