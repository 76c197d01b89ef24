// The shop's quartz and trade cost windows on the sample layout: the sepith rows' costs and tints
// for a quartz, another item and an orbment slot, and the trade materials times the quantity with
// the short ones marked and the window's height and rise.
#include "shop/shop_cost_windows.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/ui/ui_window.h"
#include "datatable/items/datatable_item.h"
#include "datatable/items/datatable_item_orbment.h"
#include "tenvo/shop/shop_window_fixture.h"
#include "tools/table_writer/table_writer_orbment.h"
#include "tools/table_writer/table_writer_shop.h"

namespace shop_cost_windows_test {
namespace {

using shop_window_test::NumberText;
using shop_window_test::Red;
using shop_window_test::ItemRow;
using tenvo::shop::QuartzCostWindow;
using tenvo::shop::TradeCostWindow;
namespace shop = tools::table::shop;

// The tests tell the tints apart by these values of Red alone, so two tints that give the same
// value here would pass as equal.
constexpr int kShort = 220, kEnough = 0, kGrey = 168;

class CostWindowsTest : public shop_window_test::ShopWindowFixture {
 protected:
  // Rows 310 to 317 are appended to whatever the test passes, so the sepith have item rows even
  // for an empty list. A test that added one of these ids itself would load it twice.
  void LoadItems(const std::vector<table_test::Row>& items) {
    std::vector<table_test::Row> all = items;
    for (uint32_t id = 310; id <= 317; ++id) all.push_back(ItemRow(id, 0, 0, 99999, 0, ""));
    Load(tenvo::datatable::kHolderItem, {{"ItemTableData", sizeof(tenvo::datatable::ItemTableData), all, {}}});
  }
  void LoadTrades(const std::vector<table_test::Row>& trades) {
    Load(tenvo::datatable::kHolderShop, {{"TradeItem", shop::kTradeRowSize, trades, {}}});
  }
  const tenvo::datatable::ItemTableData* Row_(uint32_t id) const { return tables_.GetItemTable()->FindItem(id); }
  // The number counts from one and the list from zero, so sepith 1 is rows[0]. Zero is not a valid
  // argument: the unsigned subtraction would wrap to 4294967295. The cast is unchecked and relies
  // on the list holding nothing but ListItem rows.
  static QuartzCostWindow::ListItem* Sepith(QuartzCostWindow& window, uint32_t number) {
    return static_cast<QuartzCostWindow::ListItem*>(window.list.rows[number - 1]);
  }
  // The cost a sepith row shows and its tint.
  static std::pair<std::string, int> Cost(QuartzCostWindow& window, uint32_t number) {
    vrx::ui::Item* row = Sepith(window, number)->root;
    return {NumberText(row->Find("cost_num", 1, false)), Red(row->Find("cost_num", 1, false))};
  }
};

TEST_F(CostWindowsTest, TheQuartzWindowListsTheSevenSepithWithTheHeldAmount) {
  LoadItems({});
  // Item 310 is sepith 1 and item 316 is sepith 7, so the item id is 309 plus the number. Item 317
  // also has a row in the table but gets none in this window.
  save_->SetItemCount(310, 12);
  save_->SetItemCount(316, 3);
  QuartzCostWindow window(Find("quartz_cost_window"));
  ASSERT_TRUE(window.Setup());
  ASSERT_EQ(window.list.GetRowCount(), 7);
  for (uint32_t number = 1; number <= 7; ++number) EXPECT_EQ(Sepith(window, number)->number, number);
  vrx::ui::Item* first = Sepith(window, 1)->root;
  EXPECT_EQ(NumberText(first->Find("have_num", 1, false)), "12");
  EXPECT_EQ(NumberText(first->Find("have_num_shadow", 1, false)), "12");
  EXPECT_EQ(NumberText(Sepith(window, 7)->root->Find("have_num", 1, false)), "3");
  // After Setup alone the cost reads 0 in a tint that is none of the three constants, because no
  // Show call has compared a cost with the held amount yet.
  EXPECT_EQ(Cost(window, 1), (std::pair<std::string, int>{"0", 26}));
  EXPECT_FALSE(window.list.inputEnabled);
  EXPECT_FALSE(first->IsHidden());
}

TEST_F(CostWindowsTest, AQuartzCostIsTintedShortEnoughOrNotNeededAndAnotherItemGreysEveryRow) {
  LoadItems({ItemRow(30, 18, 22, 9, 0), ItemRow(40, 1, 1, 9, 10)});
  Load(tenvo::datatable::kHolderOrbment, {{"QuartzParam",
                                           tools::table::orbment::kQuartzRowSize,
                                           {tools::table::orbment::QuartzRow(30, {3, 0, 5})},
                                           {}}});
  // Held against cost: sepith 1 has 2 of 3, sepith 2 has 0 of 0 and sepith 3 has 5 of 5. This
  // covers short, not needed and exactly enough. A cost of zero is grey rather than enough, and
  // equality counts as enough.
  save_->SetItemCount(310, 2);
  save_->SetItemCount(312, 5);
  QuartzCostWindow window(Find("quartz_cost_window"));
  ASSERT_TRUE(window.Setup());
  window.ShowQuartzCost(Row_(30));
  EXPECT_EQ(Cost(window, 1), (std::pair<std::string, int>{"3", kShort}));
  EXPECT_EQ(Cost(window, 2), (std::pair<std::string, int>{"0", kGrey}));
  EXPECT_EQ(Cost(window, 3), (std::pair<std::string, int>{"5", kEnough}));
  EXPECT_EQ(NumberText(Sepith(window, 3)->root->Find("cost_num_shadow", 1, false)), "5");
  // The held amount is read again on every show.
  save_->SetItemCount(310, 3);
  window.ShowQuartzCost(Row_(30));
  // The item is the same as before and just the save changed, so a Show that returned early for an
  // unchanged item would still give the short tint here.
  EXPECT_EQ(Cost(window, 1), (std::pair<std::string, int>{"3", kEnough}));
  // Item 40 comes first, while the rows still hold the costs of item 30, so it proves that old
  // costs are cleared. The null needs its cast because the braced list must have one element type.
  for (const tenvo::datatable::ItemTableData* other : {Row_(40), static_cast<const tenvo::datatable::ItemTableData*>(nullptr)}) {
    window.ShowQuartzCost(other);
    for (uint32_t number = 1; number <= 7; ++number) {
      EXPECT_EQ(Cost(window, number), (std::pair<std::string, int>{"0", kGrey})) << number;
    }
  }
}

TEST_F(CostWindowsTest, ASlotThatCannotBeOpenedShowsItsCostsInGrey) {
  LoadItems({});
  save_->SetItemCount(310, 50);
  QuartzCostWindow window(Find("quartz_cost_window"));
  ASSERT_TRUE(window.Setup());
  // The braces zero the costs that are not set below, which is why sepith 3 reads 0. Both set
  // costs are 20, but just sepith 1 is held, with 50, so the same cost gives enough in one row and
  // short in the other.
  tenvo::datatable::OrbmentSlotParam slot{};
  slot.sepithCosts[0] = 20;
  slot.sepithCosts[1] = 20;
  window.ShowSlotCost(&slot, true);
  EXPECT_EQ(Cost(window, 1), (std::pair<std::string, int>{"20", kEnough}));
  EXPECT_EQ(Cost(window, 2), (std::pair<std::string, int>{"20", kShort}));
  EXPECT_EQ(Cost(window, 3), (std::pair<std::string, int>{"0", kGrey}));
  // With false the grey replaces both enough and short, while the numbers stay at 20. The slot's
  // costs remain readable, unlike the null slot below, which sets them to 0.
  window.ShowSlotCost(&slot, false);
  EXPECT_EQ(Cost(window, 1), (std::pair<std::string, int>{"20", kGrey}));
  EXPECT_EQ(Cost(window, 2), (std::pair<std::string, int>{"20", kGrey}));
  window.ShowSlotCost(nullptr, true);
  EXPECT_EQ(Cost(window, 1), (std::pair<std::string, int>{"0", kGrey}));
}

class TradeCostWindowTest : public CostWindowsTest {
 protected:
  void SetUp() override {
    CostWindowsTest::SetUp();
    root_ = Find("trade_cost_window");
    base_ = root_->Find("base", 1, false);
    window_ = std::make_unique<TradeCostWindow>(root_, base_, base_->Find("item_holder", 1, false));
  }
  void TearDown() override {
    // The window holds raw pointers to items found in the base fixture's layout, so it is
    // destroyed before the base fixture is torn down.
    window_.reset();
    CostWindowsTest::TearDown();
  }
  // This searches the whole row, which suits names that occur once. The name have_num occurs under
  // both type_item and type_equip, so the tests find the right part first and read it from there.
  std::string Text(uint32_t row, const char* name) const {
    return NumberText(window_->rows[row]->Find(name, vrx::ui::kFindWholeTree, false));
  }
  // A null part looks directly under the row; otherwise the named part is found first and the cell
  // under it.
  int Tint(uint32_t row, const char* part, const char* name) const {
    vrx::ui::Item* holder = part != nullptr ? window_->rows[row]->Find(part, 1, false) : window_->rows[row];
    return Red(holder->Find(name, 1, false));
  }
  float Height() const { return static_cast<vrx::ui::Window*>(base_)->height; }

  vrx::ui::Item* root_ = nullptr;
  vrx::ui::Item* base_ = nullptr;
  std::unique_ptr<TradeCostWindow> window_;
};

TEST_F(TradeCostWindowTest, TheMaterialsAreNeededTimesTheQuantityAndAWornPieceCountsAsOneHeld) {
  // 60 a plain material, 61 a sword (sub-category 8) one member wears.
  LoadItems({ItemRow(50, 1, 1, 9, 100), ItemRow(60, 0, 2, 99, 5), ItemRow(61, 11, 8, 9, 50)});
  LoadTrades({shop::TradeRow(50, {{60, 3}, {61, 1}})});
  save_->SetItemCount(60, 5);
  save_->SetItemCount(61, 1);
  save_->roster[0].chrId = 1;
  save_->roster[0].equip[0] = 61;
  field_->parties[0].entries[0] = {1, 0};
  field_->parties[0].count = 1;
  // Quantity 2 doubles the trade row: 3 x 2 = 6 of item 60 against 5 held, and 1 x 2 = 2 of item
  // 61 against 1 held plus 1 worn.
  window_->Show(Row_(50), 2);
  ASSERT_EQ(window_->rows.GetCount(), 2u);
  EXPECT_EQ(Text(0, "need_num"), "6");
  EXPECT_EQ(Text(0, "need_num_shadow"), "6");
  EXPECT_EQ(Text(1, "need_num"), "2");
  EXPECT_EQ(NumberText(window_->rows[0]->Find("item_name", 1, false)), "item 60");
  // The plain material: its own held count, short of 6.
  EXPECT_FALSE(window_->rows[0]->Find("type_item", 1, false)->IsHidden());
  EXPECT_TRUE(window_->rows[0]->Find("type_equip", 1, false)->IsHidden());
  EXPECT_EQ(NumberText(window_->rows[0]->Find("type_item", 1, false)->Find("have_num", 1, false)), "5");
  EXPECT_EQ(Tint(0, nullptr, "need_num"), kShort);
  EXPECT_EQ(Tint(0, "type_item", "have_num"), kShort);
  EXPECT_EQ(Tint(0, nullptr, "item_name"), kGrey);
  // The sword: one held and one worn make the two needed.
  vrx::ui::Item* equip = window_->rows[1]->Find("type_equip", 1, false);
  EXPECT_FALSE(equip->IsHidden());
  EXPECT_EQ(NumberText(equip->Find("have_num", 1, false)), "1");
  EXPECT_EQ(NumberText(equip->Find("equip_num", 1, false)), "1");
  EXPECT_NE(Tint(1, nullptr, "need_num"), kShort);
  // Three of each are too many for the sword.
  window_->Show(Row_(50), 3);
  // Still two rows: a second Show replaces the rows of the first instead of adding to them.
  ASSERT_EQ(window_->rows.GetCount(), 2u);
  EXPECT_EQ(Text(0, "need_num"), "9");
  EXPECT_EQ(Tint(1, nullptr, "need_num"), kShort);
  EXPECT_EQ(Tint(1, "type_equip", "equip_num"), kShort);
  // The slash between the two counts is an item of its own and has to be tinted along with them.
  EXPECT_EQ(Tint(1, "type_equip", "/"), kShort);
  EXPECT_FLOAT_EQ(window_->rows[1]->translation.current.y, window_->rows[0]->translation.current.y + 50.0f);
  // Rows stand 50 apart. Two materials give 180 and the five of the next test 330, which is 80
  // plus 50 for each material.
  EXPECT_FLOAT_EQ(Height(), 180.0f);
  EXPECT_FLOAT_EQ(base_->translation.current.y, 0.0f);
}

TEST_F(TradeCostWindowTest, FiveMaterialsRaiseTheWindowAndAnItemWithoutATradeRowLeavesIt) {
  LoadItems({ItemRow(50, 1, 1, 9, 100), ItemRow(51, 1, 1, 9, 100), ItemRow(52, 1, 1, 9, 100),
             ItemRow(60, 0, 2, 99, 5)});
  // 70 has no item row: it gives no row but counts among the materials.
  LoadTrades({shop::TradeRow(50, {{60, 1}, {60, 2}, {60, 3}, {70, 1}, {60, 5}}), shop::TradeRow(52, {})});
  // Item 60 is listed four times and each entry gets its own row; equal materials are not merged.
  // With item 70 skipped that makes four rows, yet the height is that of five, 80 + 5 x 50 = 330,
  // where four would give 280.
  window_->Show(Row_(50), 1);
  EXPECT_EQ(window_->rows.GetCount(), 4u);
  EXPECT_FLOAT_EQ(Height(), 330.0f);
  EXPECT_FLOAT_EQ(base_->translation.current.y, -50.0f);
  EXPECT_EQ(base_->Find("item_holder", 1, false)->children.GetCount(), 4u);
  // Item 51 has an item row but no trade row. Both this call and the null one must return before
  // touching the rows, so the four from item 50 remain.
  window_->Show(Row_(51), 1);
  window_->Show(nullptr, 1);
  EXPECT_EQ(window_->rows.GetCount(), 4u);
  // A row without materials hides the window and keeps its height.
  window_->Show(Row_(52), 1);
  EXPECT_EQ(window_->rows.GetCount(), 0u);
  // The root is hidden, not the base, and the next Show with materials has to bring it back.
  EXPECT_TRUE(root_->IsHidden());
  EXPECT_FLOAT_EQ(Height(), 330.0f);
  window_->Show(Row_(50), 1);
  EXPECT_FALSE(root_->IsHidden());
  window_->Clear();
  EXPECT_EQ(base_->Find("item_holder", 1, false)->children.GetCount(), 0u);
}

TEST_F(TradeCostWindowTest, ANeedPastThirtyTwoBitsStaysShortAndShowsTheLargestCount) {
  LoadItems({ItemRow(50, 1, 1, 9, 100), ItemRow(60, 0, 2, 99, 5)});
  // 0x80000000 x 4 is 2^33, whose low 32 bits are all zero. A product kept in 32 bits would need
  // 0, and the 99 held would wrongly look like enough.
  LoadTrades({shop::TradeRow(50, {{60, 0x80000000u}})});
  save_->SetItemCount(60, 99);
  window_->Show(Row_(50), 4);
  ASSERT_EQ(window_->rows.GetCount(), 1u);
  // 2^33 is far more than held: short, and shown as the largest count a cell holds.
  EXPECT_EQ(Tint(0, nullptr, "need_num"), kShort);
  // The shown number is clamped to the largest signed 32-bit value, apart from the comparison,
  // which uses the full need.
  EXPECT_EQ(Text(0, "need_num"), "2147483647");
}

}  // namespace
}  // namespace shop_cost_windows_test
