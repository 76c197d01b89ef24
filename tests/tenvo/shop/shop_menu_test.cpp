// The shop screen over the sample shop layout: preparing a shop and its refusals, the tab strip
// (its tabs, greyed tabs, the focused tab and its pulse, the help line and the windows that follow
// the current tab), the open, top-menu and close hooks with the close hook's answers, the camp
// hub as the screen's child menus, and visits over and over on the one screen.
#include "shop/shop_menu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "campmenu/hub/campmenu_camp_menu.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_sprite.h"
#include "core/ui/ui_text.h"
#include "core/text/vrx_hash.h"
#include "scenario/scenario_flags.h"
#include "script/manager/script_thread.h"
#include "tenvo/shop/shop_fixture.h"
#include "ui/list/ui_tab_control.h"

namespace shop_menu_test {
namespace {

using shop_test::Menu;
using tenvo::shop::TabType;

constexpr uint32_t kExchangeFlag = 52;

class ShopMenuTest : public shop_test::ShopFixture {
 protected:
  float TabX(uint64_t index) { return Shop()->tabs[index]->root->translation.current.x; }
  vrx::ui::Sprite* TabImage(uint64_t index) { return static_cast<vrx::ui::Sprite*>(Shop()->tabs[index]->image); }
  bool Greyed(uint64_t index) { return (Shop()->tabs[index]->flags & tenvo::ui::TabControllItem::kFlagGreyed) != 0; }
  int32_t CurrentTab() { return Shop()->tabStrip->currentTab; }
  void MoveToTab(int32_t type) {
    for (int i = 0; i < 8 && Shop()->GetCurrentTabType() != type; ++i) NextTab();
    ASSERT_EQ(Shop()->GetCurrentTabType(), type);
    ClearSoundEffects();
  }
  // The bars' alpha once their fade has run.
  float BarAlpha() {
    for (int i = 0; i < 10; ++i) ui_.Update(kFrame);
    return gameUi_.screenBars->root->children[0]->alpha.current;
  }
  static constexpr float kFrame = shop_test::kFrameTime;
};

TEST_F(ShopMenuTest, AShopOrShopTypeTheTablesLackIsRefusedWithNothingMade) {
  ClearLog();
  EXPECT_FALSE(Field().PrepareShopMenu(nullptr, nullptr, 9999, 1));
  EXPECT_TRUE(Logged("ショップが見つかりません(id = 9999)")) << LogText();
  ASSERT_NE(Shop(), nullptr);
  EXPECT_EQ(Shop()->shopThread, nullptr);
  EXPECT_EQ(Shop()->voiceThread, nullptr);
  EXPECT_EQ(Shop()->shopRow, nullptr);
  namespace shop = tools::table::shop;
  LoadSections(tenvo::datatable::kHolderShop, {{"ShopInfo", shop::kInfoRowSize, {shop::InfoRow(5, "Odd", 7, 100)}, {}}});
  EXPECT_FALSE(Field().PrepareShopMenu(nullptr, nullptr, 5, 1));
  EXPECT_TRUE(Logged("ショップタイプが不正です(id = 5)")) << LogText();
  EXPECT_EQ(Shop()->shopThread, nullptr);
  EXPECT_TRUE(Shop()->IsFinished());
}

TEST_F(ShopMenuTest, TheTabsAreTheLeadingTabBytesThenExit162Apart) {
  struct Case {
    std::vector<uint8_t> bytes;
    std::vector<int32_t> tabs;
  };
  const Case cases[] = {
      {{1, 0, 2}, {TabType::kTabBuy, TabType::kTabExit}},
      {{1, 2, 3}, {TabType::kTabBuy, TabType::kTabSell, TabType::kTabExchange, TabType::kTabExit}},
      {{4, 100, 13}, {TabType::kTabEquip, TabType::kTabExit, TabType::kTabOrbment}},
      {{1, 2, 3, 4, 6, 7, 9}, {1, 2, 3, 4, 6, 7, 9, TabType::kTabExit}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tabs.size());
    LoadShop(c.bytes);
    ASSERT_NO_FATAL_FAILURE(OpenOnTopMenu());
    EXPECT_EQ(TabTypes(), c.tabs);
    for (uint64_t i = 1; i < Shop()->tabs.GetCount(); ++i) EXPECT_FLOAT_EQ(TabX(i) - TabX(i - 1), 162.0f) << i;
    // The strip is centred: its content moved left by half its width.
    vrx::ui::Item* content = Shop()->GetLayout()->root->Find("content", vrx::ui::kFindWholeTree, false);
    EXPECT_FLOAT_EQ(content->translation.current.x, -81.0f * static_cast<float>(c.tabs.size()));
    Cancel();
    ASSERT_TRUE(RunUntil(Menu::kStateEnd));
  }
}

TEST_F(ShopMenuTest, TheCurrentTabIsFocusedPulsesAndItsHelpWindowAndHeaderFollowIt) {
  LoadShop({1, 2, 4});
  LoadTable(tenvo::datatable::kHolderText, "TextTableData", 16,
            {table_test::Row().Str(0, "TXT_SHOP_TOP_BUY").Str(8, "Buy goods."),
             table_test::Row().Str(0, "TXT_SHOP_TOP_EQUIP").Str(8, "Change equipment.")});
  ASSERT_NO_FATAL_FAILURE(OpenOnTopMenu());
  // The first tab is current: its image raised on the highlighted row of the sheet, the others on
  // the plain row; each tab's image shows its type's icon cell.
  EXPECT_EQ(CurrentTab(), 0);
  EXPECT_FLOAT_EQ(TabImage(0)->textureRect.y, 125.0f);
  EXPECT_FLOAT_EQ(TabImage(0)->translation.current.y, 16.0f);
  EXPECT_FLOAT_EQ(TabImage(1)->textureRect.y, 0.0f);
  EXPECT_FLOAT_EQ(TabImage(1)->textureRect.x, 150.0f);  // Sell, cell 1
  EXPECT_FLOAT_EQ(TabImage(2)->textureRect.x, 450.0f);  // Equip, cell 3
  EXPECT_STREQ(Shop()->helpText->GetText(), "Buy goods.");
  EXPECT_EQ(Shop()->helpText->strKeyHash, vrx::NameHash("TXT_SHOP_TOP_BUY"));
  EXPECT_FLOAT_EQ(Shop()->normalWindow->alpha.target, 1.0f);
  EXPECT_FLOAT_EQ(Shop()->iconWindow->alpha.target, 0.0f);
  // The pulse: the current tab's image breathes from dark brown to black and back.
  for (int i = 0; i < 65; ++i) Frame();
  EXPECT_NEAR(TabImage(0)->color.target.x, 0.0f, 1e-6f);
  for (int i = 0; i < 65; ++i) Frame();
  EXPECT_NEAR(TabImage(0)->color.target.x, 92.0f / 255.0f, 1e-6f);
  EXPECT_NEAR(TabImage(1)->color.target.x, 0.0f, 1e-6f);
  // Two tabs right: Equip, with its sound, its help line and the icon window at its cell.
  NextTab();
  NextTab();
  EXPECT_EQ(SoundEffects(), (std::vector<int32_t>{10004, 10004}));
  EXPECT_EQ(Shop()->GetCurrentTabType(), TabType::kTabEquip);
  EXPECT_FLOAT_EQ(TabImage(0)->textureRect.y, 0.0f);
  EXPECT_FLOAT_EQ(TabImage(2)->textureRect.y, 125.0f);
  EXPECT_STREQ(Shop()->helpText->GetText(), "Change equipment.");
  EXPECT_FLOAT_EQ(Shop()->iconWindow->alpha.target, 1.0f);
  EXPECT_FLOAT_EQ(Shop()->normalWindow->alpha.target, 0.0f);
  auto* icon = static_cast<vrx::ui::Sprite*>(Shop()->iconWindow->Find("icon", 1, false));
  EXPECT_FLOAT_EQ(icon->textureRect.x, 920.0f + 1.0f * icon->textureRect.z);
  vrx::ui::Item* header = Shop()->GetLayout()->root->Find("content_header", 1, false);
  auto* headerIcon = static_cast<vrx::ui::Sprite*>(header->Find("icon", 1, false));
  auto* headerText = static_cast<vrx::ui::Sprite*>(header->Find("text_image", vrx::ui::kFindWholeTree, false));
  EXPECT_FLOAT_EQ(headerIcon->textureRect.x, 500.0f + 3.0f * headerIcon->textureRect.z);
  EXPECT_FLOAT_EQ(headerText->textureRect.y, 300.0f + 3.0f * headerText->textureRect.w);
  // Exit: the icon window's first cell, and no text of its own in this table.
  NextTab();
  EXPECT_EQ(Shop()->GetCurrentTabType(), TabType::kTabExit);
  EXPECT_FLOAT_EQ(icon->textureRect.x, 920.0f);
  EXPECT_STREQ(Shop()->helpText->GetText(), "");
}

TEST_F(ShopMenuTest, AGreyedTabIsRefusedUntilItsFlagClearsAndTheTopMenuBeginsAgain) {
  LoadShop({3, 1});
  Scripts()->SetScenarioFlag(kExchangeFlag);
  ASSERT_NO_FATAL_FAILURE(OpenOnTopMenu());
  EXPECT_TRUE(Greyed(0));
  EXPECT_FALSE(Greyed(1));
  // The strip made the first tab that is not greyed current.
  EXPECT_EQ(Shop()->GetCurrentTabType(), TabType::kTabBuy);
  ASSERT_NO_FATAL_FAILURE(MoveToTab(TabType::kTabExchange));
  Decide();
  EXPECT_EQ(SoundEffects(), std::vector<int32_t>{10019});
  Frame();
  EXPECT_EQ(Shop()->GetState(), Menu::kStateTopMenu);
  // A hook cleared the flag meanwhile: the tabs are built again when the top menu begins.
  Scripts()->ClearScenarioFlag(kExchangeFlag);
  Frame();
  EXPECT_TRUE(Greyed(0));
  Shop()->stateMachine.Reset(Menu::kStateTopMenu);
  Frame();
  EXPECT_FALSE(Greyed(0));
  EXPECT_EQ(Shop()->GetCurrentTabType(), TabType::kTabExchange);
}

TEST_F(ShopMenuTest, TheHooksRunInOrderAndTheCloseHooksAnswerKeepsOrClosesTheShop) {
  ASSERT_NO_FATAL_FAILURE(OpenOnTopMenu());
  EXPECT_EQ(Work(0), shop_test::kShopId);
  EXPECT_EQ(Work(1), 0xFFFF);  // no chara stands in the shop
  EXPECT_EQ(Work(2), shop_test::kUntouched + 1);
  EXPECT_EQ(Work(3), shop_test::kUntouched);
  // A close hook answering 0 keeps the shop on its top menu, its tabs taking input.
  Scripts()->SetGlobalWork(5, Int(0));
  Cancel();
  EXPECT_EQ(Work(3), shop_test::kUntouched + 1);
  Frame();
  EXPECT_EQ(Shop()->GetState(), Menu::kStateTopMenu);
  NextTab();
  EXPECT_EQ(SoundEffects(), std::vector<int32_t>{10004});
  ClearSoundEffects();
  EXPECT_EQ(CurrentTab(), 1);
  // A close hook that goes on running is waited for; its answer once it has ended closes.
  Scripts()->SetGlobalWork(5, Int(1));
  Scripts()->SetGlobalWork(6, vrx::script::Value::FromFloat(0.1f).GetWord());
  Cancel();
  Frame();
  EXPECT_EQ(Shop()->GetState(), Menu::kStateWaitScript);
  ASSERT_TRUE(RunUntil(Menu::kStateClose, 30));
  // The close: its sound, the "out" clip, then the screen finished with the bars hidden.
  EXPECT_EQ(SoundEffects(), std::vector<int32_t>{10001});
  ASSERT_TRUE(RunUntil(Menu::kStateEnd));
  EXPECT_TRUE(Shop()->IsFinished());
  EXPECT_EQ(Shop()->GetLayout(), nullptr);
  EXPECT_EQ(Shop()->shopThread, nullptr);
  EXPECT_FLOAT_EQ(BarAlpha(), 0.0f);
}

TEST_F(ShopMenuTest, DecideAndCancelInOneFrameTakeTheDecisionOnly) {
  LoadShop({1, 4});
  ASSERT_NO_FATAL_FAILURE(OpenOnTopMenu());
  Action(shop_test::kConfirm, kFresh);
  Key(shop_test::kEscapeKey, kFresh);
  Frame();
  // The Buy list opens, and no close was asked.
  EXPECT_EQ(SoundEffects(), std::vector<int32_t>{10000});
  EXPECT_EQ(Work(3), shop_test::kUntouched);
  Frame();
  EXPECT_EQ(Shop()->GetState(), Menu::kStateItemList);
}

TEST_F(ShopMenuTest, ExitAndAMissingCloseHookClose) {
  LoadShop({1, 2});
  ASSERT_NO_FATAL_FAILURE(OpenOnTopMenu());
  ASSERT_NO_FATAL_FAILURE(MoveToTab(TabType::kTabExit));
  Decide();
  EXPECT_EQ(Work(3), shop_test::kUntouched + 1);
  ASSERT_TRUE(RunUntil(Menu::kStateEnd));
  // Without a close hook nothing keeps the shop open.
  WriteScript("scena/system", "function ShopMenuOpen\n  param shop\n  return\n");
  Scripts()->UnloadScriptsOfKind(1);
  ASSERT_NE(Scripts()->LoadScript("scena/system", tenvo::script::kOwnerKeyAny, 1, false), nullptr);
  ASSERT_NO_FATAL_FAILURE(OpenOnTopMenu());
  Cancel();
  ASSERT_TRUE(RunUntil(Menu::kStateEnd));
}

TEST_F(ShopMenuTest, TheChildMenusAreTheCampHubOnItsEquipmentAndOrbmentScreens) {
  ASSERT_TRUE(Field().PrepareShopMenu(nullptr, nullptr, shop_test::kShopId, 1));
  struct Case {
    int32_t id;
    int32_t screen;
  };
  for (const Case& c : {Case{0, 2}, Case{1, 10}}) {
    ClearSoundEffects();
    tenvo::menu::MenuBase* child = Shop()->NewMenu(c.id);
    ASSERT_NE(child, nullptr);
    auto* camp = static_cast<tenvo::campmenu::CampMenu*>(child);
    EXPECT_EQ(camp->GetMenuId(), c.id);
    EXPECT_EQ(camp->currentTab, c.screen);
    EXPECT_TRUE(camp->closeScript.IsEmpty());
    EXPECT_EQ(SoundEffects(), std::vector<int32_t>{});  // no open sound
    delete child;
  }
  EXPECT_EQ(Shop()->NewMenu(2), nullptr);
}

TEST_F(ShopMenuTest, EquipOpensTheCampHubAsChild0AndTheTopMenuBeginsAgainOnceItHasClosed) {
  LoadShop({4, 13});
  constexpr uint32_t kEquipFlag = 68;
  Scripts()->SetScenarioFlag(kEquipFlag);
  ASSERT_NO_FATAL_FAILURE(OpenOnTopMenu());
  ASSERT_NO_FATAL_FAILURE(MoveToTab(TabType::kTabEquip));
  Decide();
  EXPECT_EQ(SoundEffects(), std::vector<int32_t>{10019});
  ClearSoundEffects();
  Scripts()->ClearScenarioFlag(kEquipFlag);
  Shop()->stateMachine.Reset(Menu::kStateTopMenu);
  Frame();
  Decide();
  EXPECT_EQ(SoundEffects(), std::vector<int32_t>{10000});
  Frame();
  EXPECT_EQ(Shop()->GetState(), Menu::kStateEquipMenu);
  ASSERT_EQ(Shop()->GetChildren().GetCount(), 1u);
  tenvo::menu::MenuBase* camp = Shop()->GetChildren()[0];
  EXPECT_EQ(camp->GetMenuId(), Menu::kChildEquip);
  const int32_t topMenus = Work(2);
  camp->Close();
  ASSERT_TRUE(RunUntil(Menu::kStateTopMenu, 120)) << LogText();
  EXPECT_EQ(Shop()->GetChildren().GetCount(), 0u);
  EXPECT_EQ(Work(2), topMenus + 1);
}

TEST_F(ShopMenuTest, FiftyVisitsOnTheOneScreenMakeAndFreeEverythingEachTime) {
  ClearLog();
  for (int visit = 0; visit < 50; ++visit) {
    ASSERT_TRUE(OpenScreen()) << visit;
    for (int i = 0; i < 60 && Shop()->GetState() != Menu::kStateTopMenu; ++i) {
      Shop()->UpdateMenus(0.2f);
      ui_.Update(0.2f);
      RunLoadingJobs();
    }
    ASSERT_EQ(Shop()->GetState(), Menu::kStateTopMenu) << visit << LogText();
    ASSERT_NE(Shop()->shopThread, nullptr);
    Cancel();
    for (int i = 0; i < 60 && Shop()->GetState() != Menu::kStateEnd; ++i) {
      Shop()->UpdateMenus(0.2f);
      ui_.Update(0.2f);
    }
    ASSERT_EQ(Shop()->GetState(), Menu::kStateEnd) << visit;
    EXPECT_EQ(Shop()->GetLayout(), nullptr);
  }
  // Layout 59 was registered once a visit and is free again.
  EXPECT_FALSE(LogText().find("UIのIDが重複しています") != std::string::npos) << LogText();
  EXPECT_TRUE(ui_.RegisterLayout("layout/shop.lay", Menu::kLayoutId));
  ui_.UnregisterLayout(Menu::kLayoutId);
}

}  // namespace
}  // namespace shop_menu_test
