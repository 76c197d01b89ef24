// The shop's item lists on the sample shop layout's "normal_window", over item, shop and orbment
// tables and save data written by the test: the buy rows' looks by the buy check's code, the
// quartz cost entries, the sell order, the strip and scroll bar geometry, and the rebuild after
// the last copy of the bottom row was sold.
#include "shop/shop_item_list.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/ui/ui_item.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_manager.h"
#include "core/ui/ui_sprite.h"
#include "core/ui/ui_text.h"
#include "datatable/items/datatable_item.h"
#include "datatable/items/datatable_shop.h"
#include "shop/shop_tab_type.h"
#include "tenvo/shop/shop_window_fixture.h"
#include "tenvo/support/item_fixture.h"
#include "tenvo/support/sample_content.h"
#include "tools/table_writer/table_writer_orbment.h"
#include "tools/table_writer/table_writer_shop.h"
#include "ui/list/ui_item_size.h"

namespace shop_item_list_test {
namespace {

using shop_window_test::ItemRow;
using tenvo::shop::NormalWindow;
using table_test::Row;
namespace shop = tools::table::shop;

constexpr int32_t kLayoutId = 59;

class ShopItemListTest : public item_test::ItemFixture {
 protected:
  void SetUp() override {
    ItemFixture::SetUp();
    vrx::ui::Manager::SetInstance(&ui_);
    std::string error;
    ASSERT_TRUE(tenvo_test::UseSampleLayout(ui_, "shop", kLayoutId, &error)) << error;
    layout_ = ui_.CreateLayout(kLayoutId, 1, true);
    ASSERT_NE(layout_, nullptr);
    root_ = layout_->root->Find("normal_window", vrx::ui::kFindWholeTree, false);
    ASSERT_NE(root_, nullptr);
  }
  void TearDown() override {
    list_.reset();
    ui_.ReleaseLayout(layout_);
    ui_.UnregisterLayout(kLayoutId);
    vrx::ui::Manager::SetInstance(nullptr);
    ItemFixture::TearDown();
  }
  void LoadItems(const std::vector<Row>& items) {
    std::vector<Row> all = items;
    for (uint32_t id = 310; id <= 317; ++id) all.push_back(ItemRow(id, 0, 0, 99999, 0, ""));
    Load(tenvo::datatable::kHolderItem, {{"ItemTableData", sizeof(tenvo::datatable::ItemTableData), all, {}},
                                         {"ItemShopTabType", 8, {Row().I32(0, 1).I32(4, 1), Row().I32(0, 8).I32(4, 2)}, {}}});
  }
  void LoadShop(const std::vector<Row>& offers, uint8_t rate = 100) {
    Load(tenvo::datatable::kHolderShop, {{"ShopInfo", shop::kInfoRowSize, {shop::InfoRow(1, "s", 1, rate)}, {}},
                                         {"ShopItem", shop::kItemRowSize, offers, {}},
                                         {"ShopTypeDesc", shop::kTypeRowSize, {shop::TypeRow(1, {1, 2, 9})}, {}}});
  }
  void MakeList(int32_t type) {
    list_ = std::make_unique<NormalWindow::ItemListMenu>(nullptr, type, root_, tables_.GetShopTable()->FindShopInfo(1),
                                                         [this] { ++changes_; });
  }
  std::vector<uint32_t> RowIds() const {
    std::vector<uint32_t> ids;
    for (tenvo::ui::ListMenuItem* row : list_->rows) {
      const auto* shown = static_cast<NormalWindow::ListItemBase*>(row);
      ids.push_back(shown->item != nullptr ? shown->item->id : 0);
    }
    return ids;
  }
  NormalWindow::ListItemBase* Row_(uint32_t index) const {
    return static_cast<NormalWindow::ListItemBase*>(list_->rows[index]);
  }
  static float Red(vrx::ui::Item* item) {
    return item->GetTypeHash() == vrx::ui::kTextTypeHash ? static_cast<vrx::ui::Text*>(item)->textColor[0]
                                                         : item->color.current.x;
  }

  vrx::ui::Manager ui_;
  vrx::ui::Layout* layout_ = nullptr;
  vrx::ui::Item* root_ = nullptr;
  std::unique_ptr<NormalWindow::ItemListMenu> list_;
  int changes_ = 0;
};

TEST_F(ShopItemListTest, ABuyRowLooksByItsBuyCheckAndOnlyAFullStackStaysDecidable) {
  // 20 full, 21 too dear, 22 limited with the roster's worn copy, 23 bought once, 24 buyable.
  LoadItems({ItemRow(20, 1, 1, 5, 10), ItemRow(21, 1, 1, 9, 5000), ItemRow(22, 14, 1, 1, 10, "L1"),
             ItemRow(23, 1, 1, 9, 10, "L2"), ItemRow(24, 1, 1, 9, 10)});
  LoadShop({shop::ItemRow(1, 20, 1, 0), shop::ItemRow(1, 21, 1, 0), shop::ItemRow(1, 22, 0, 0), shop::ItemRow(1, 23, 1, 0),
            shop::ItemRow(1, 24, 1, 0), shop::ItemRow(1, 25, 1, 0)});
  save_->AddMira(100);
  save_->SetItemCount(20, 5);
  save_->roster[0].chrId = 1;
  save_->roster[0].equip[3] = 22;
  save_->SetItemBought(23);
  MakeList(tenvo::shop::kTabBuy);
  // The accessory's category (14) comes after the others' (1); 25 has no item row.
  ASSERT_EQ(RowIds(), (std::vector<uint32_t>{0, 20, 21, 23, 24, 22}));
  struct Case {
    uint32_t row;
    bool blocked, greyed, shortPrice;
  };
  const float grey = 168.0f / 255.0f;
  for (const Case& c : {Case{1, false, true, false}, Case{2, true, true, true}, Case{3, true, true, false},
                        Case{4, false, false, false}, Case{5, true, true, false}}) {
    NormalWindow::ListItemBase* row = Row_(c.row);
    EXPECT_EQ(row->IsBlocked(), c.blocked) << c.row;
    EXPECT_EQ(Red(row->root->Find("name", 1, false)) == grey, c.greyed) << c.row;
    EXPECT_EQ(row->root->Find("icon", 1, false)->alpha.current, c.greyed ? 0.5f : 1.0f) << c.row;
    EXPECT_EQ(Red(row->root->Find("price", 1, false)) == 220.0f / 255.0f, c.shortPrice) << c.row;
  }
  // The price is the rated base rounded up: 10 at rate 100.
  EXPECT_STREQ(static_cast<vrx::ui::Text*>(Row_(4)->root->Find("price", 1, false))->GetText(), "10");
  // One sub-category: one heading and no strip; the cursor on the first item.
  EXPECT_TRUE(root_->Find("tab", 1, false)->IsHidden());
  EXPECT_EQ(list_->cursorIndex, 1);
}

TEST_F(ShopItemListTest, AQuartzListsItsOwnElementsCostFirstWithItsSepithIcon) {
  LoadItems({ItemRow(30, 18, 22, 9, 0), ItemRow(31, 18, 20, 9, 0)});
  Load(tenvo::datatable::kHolderOrbment,
       {{"QuartzParam",
         tools::table::orbment::kQuartzRowSize,
         {tools::table::orbment::QuartzRow(30, {3, 0, 5}), tools::table::orbment::QuartzRow(31, {0, 0, 0, 4, 0, 0, 2})},
         {}}});
  LoadShop({shop::ItemRow(1, 30, 9, 0), shop::ItemRow(1, 31, 0, 0)});
  save_->SetItemCount(312, 5);
  MakeList(tenvo::shop::kTabQuartz);
  // Quartz keep the offer's order under their headings.
  ASSERT_EQ(RowIds(), (std::vector<uint32_t>{0, 30, 0, 31}));
  auto* fire = static_cast<NormalWindow::QuartzItem*>(Row_(1));
  ASSERT_EQ(fire->costCount, 2u);
  EXPECT_EQ(fire->costs[0].element, 2u);  // its own element, sub-category 22 - 20
  EXPECT_EQ(fire->costs[0].amount, 5u);
  EXPECT_EQ(fire->costs[1].element, 0u);
  EXPECT_EQ(fire->costs[1].amount, 3u);
  vrx::ui::Item* costs = fire->root->Find("cost_sepith", 1, false);
  EXPECT_FALSE(costs->IsHidden());
  // The held fire covers its cost, the earth (none held) does not: the short one is tinted.
  EXPECT_FLOAT_EQ(costs->Find("1", 1, false)->Find("num", 1, false)->color.current.x, 26.0f / 255.0f);
  EXPECT_FLOAT_EQ(costs->Find("2", 1, false)->Find("num", 1, false)->color.current.x, 220.0f / 255.0f);
  // Short of earth: blocked.
  EXPECT_TRUE(fire->IsBlocked());
  // The quartz strip: all, then values 20-26.
  ASSERT_NE(list_->tabControll, nullptr);
  EXPECT_EQ(list_->tabControll->tabs.GetCount(), 8u);
  EXPECT_EQ(static_cast<NormalWindow::TabItem*>(list_->tabControll->tabs[3])->value, 22);
}

TEST_F(ShopItemListTest, TheSellListPutsQuartzFirstThenCategoryThenSortKeyKeepingTableOrderForEquals) {
  Load(tenvo::datatable::kHolderItem,
       {{"ItemTableData",
         sizeof(tenvo::datatable::ItemTableData),
         {ItemRow(40, 11, 8, 9, 1001, "L", 2), ItemRow(41, 11, 8, 9, 100, "L", 1), ItemRow(42, 18, 18, 9, 100, "L", 9),
          ItemRow(43, 11, 8, 9, 100, "L", 1), ItemRow(44, 11, 8, 9, 100, "", 0)},
         {}},
        {"ItemTabType", 12, {Row().I32(0, 11).I32(8, 2), Row().I32(0, 18).I32(8, 2)}, {}}});
  LoadShop({});
  for (uint32_t id : {40u, 41u, 42u, 43u, 44u}) save_->SetItemCount(id, 1);
  MakeList(tenvo::shop::kTabSell);
  // 44 is not sellable.
  EXPECT_EQ(RowIds(), (std::vector<uint32_t>{0, 42, 0, 41, 43, 40}));
  // The sale pays a quarter of the base rounded up: 1001 gives 251.
  EXPECT_STREQ(static_cast<vrx::ui::Text*>(Row_(5)->root->Find("price", 1, false))->GetText(), "251");
  // The seven sell tabs, laid out about the window's middle.
  ASSERT_NE(list_->tabControll, nullptr);
  EXPECT_EQ(list_->tabControll->tabs.GetCount(), 7u);
  const float width = list_->tabControll->GetTotalWidth();
  EXPECT_FLOAT_EQ(width, 7.0f * (90.0f + 25.0f));
  vrx::ui::Item* tab = root_->Find("tab", 1, false);
  EXPECT_FLOAT_EQ(tab->translation.current.x, 400.0f - width / 2.0f);
  EXPECT_FLOAT_EQ(tab->Find("button_r", 1, false)->translation.current.x, width + 50.0f);
}

TEST_F(ShopItemListTest, ALongListShowsItsBarAndSellingTheLastCopyOfTheBottomRowMovesTheCursorUp) {
  std::vector<Row> items;
  for (uint32_t i = 0; i < 14; ++i) items.push_back(ItemRow(50 + i, 1, 1, 9, 10, "L", static_cast<int32_t>(i)));
  Load(tenvo::datatable::kHolderItem, {{"ItemTableData", sizeof(tenvo::datatable::ItemTableData), items, {}},
                                       {"ItemTabType", 12, {Row().I32(0, 1).I32(8, 2)}, {}}});
  LoadShop({});
  for (uint32_t i = 0; i < 14; ++i) save_->SetItemCount(50 + i, 1);
  MakeList(tenvo::shop::kTabSell);
  ASSERT_EQ(list_->GetRowCount(), 15);  // a heading and 14 items
  EXPECT_FLOAT_EQ(list_->scrollBarLength, 500.0f);
  EXPECT_FALSE(list_->scrollBarRoot->IsHidden());
  EXPECT_GE(tenvo::ui::GetItemHeight(list_->scrollThumb), 70.0f);
  // The bottom row on the last page, sold out.
  list_->SetCursorIndex(14, 4, false);
  save_->SetItemCount(63, 0);
  list_->RefreshAfterTransaction(true);
  ASSERT_EQ(list_->GetRowCount(), 14);
  EXPECT_EQ(list_->cursorIndex, 13);
  EXPECT_EQ(list_->topIndex, 3);
  EXPECT_EQ(list_->GetCursorRow()->item->id, 62u);
  // A sale that leaves copies keeps the cursor where it was.
  list_->SetCursorIndex(5, 0, false);
  save_->SetItemCount(54, 0);
  save_->SetItemCount(54, 1);
  list_->RefreshAfterTransaction(true);
  EXPECT_EQ(list_->cursorIndex, 5);
}

}  // namespace
}  // namespace shop_item_list_test
