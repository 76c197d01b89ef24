// The camp item list over an item table, save data and party written by the test, on a layout
// subtree with the templates the list copies: which items each tab lists and in what order, the
// headings, the counts, the strip's geometry, the new mark on focus, and the refresh after a use.
#include "campmenu/item/campmenu_item_list.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "battlestatus/battlestatus_record.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_manager.h"
#include "core/ui/ui_number.h"
#include "core/ui/ui_text.h"
#include "core/ui/ui_window.h"
#include "datatable/items/datatable_item.h"
#include "fieldmap/party/fieldmap_party.h"
#include "tenvo/support/item_fixture.h"
#include "tenvo/support/sample_content.h"
#include "tools/json_binary_writer/json_binary_writer.h"
#include "tools/table_writer/table_writer.h"
#include "ui/list/ui_tab_control.h"

namespace campmenu_item_list_test {
namespace {

using tenvo::campmenu::ItemMenu;
using table_test::Row;

constexpr int32_t kLayoutId = 600;
constexpr uint32_t kMember = 1;

std::string Node(int32_t type, const std::string& name, const std::string& extra = "", const std::string& kids = "",
                 bool hidden = false) {
  std::string node = R"({"type": )" + std::to_string(type) + R"(, "name": ")" + name + R"(", "flag": )" +
                     (hidden ? "671" : "670") + R"(, "alpha": 1)" + extra;
  if (!kids.empty()) node += R"(, "children": [)" + kids + "]";
  return node + "}";
}
constexpr int32_t kNull = -1526526060;
constexpr int32_t kSprite = -850496169;
constexpr int32_t kText = 1682372358;
constexpr int32_t kNumber = 1858332061;
constexpr int32_t kWindow = 1941373716;

// The list's subtree: its rows' and headings' templates, cursor with pivot, scroll bar and arrow,
// the tab strip and the wheel area.
std::string ListLayout() {
  const std::string sprite = R"(, "sprite_flag": 0, "width": 64, "height": 64)";
  const std::string row = Node(kSprite, "item_icon", sprite) + ", " + Node(kText, "name") + ", " +
                          Node(kSprite, "new_icon", sprite) + ", " + Node(kSprite, "recipe_icon", sprite) + ", " +
                          Node(kSprite, "effect", sprite) + ", " + Node(kSprite, "range", sprite) + ", " +
                          Node(kNumber, "no_equip_num") + ", " + Node(kNumber, "num");
  const std::string heading = Node(kText, "name") + ", " + Node(kNull, "effect") + ", " + Node(kNull, "range") + ", " +
                              Node(kNull, "no_equip");
  const std::string tab = Node(kNull, "items") + ", " +
                          Node(kNull, "item_template", "", Node(kSprite, "image", sprite), true) + ", " +
                          Node(kSprite, "l_button", sprite) + ", " + Node(kSprite, "r_button", sprite) + ", " +
                          Node(kWindow, "base", R"(, "window_type": 2, "width": 100, "height": 40)");
  const std::string list =
      Node(kNull, "items") + ", " + Node(kNull, "item_template", "", row, true) + ", " +
      Node(kNull, "separator_template", "", heading, true) + ", " +
      Node(kNull, "cursor", "", Node(kNull, "pivot", R"(, "pos": {"x": 10, "y": 5, "z": 0})")) + ", " +
      Node(kNull, "scroll_bar", "", Node(kNull, "bar", "", Node(kNull, "cursor"))) + ", " +
      Node(kNull, "scroll_arrow", "", Node(kSprite, "arrow", sprite)) + ", " + Node(kNull, "tab", "", tab) + ", " +
      Node(kNull, "window");
  return R"({"Layout": {"width": 1920, "height": 1080}, "Root": {"flag": 0, "alpha": 1, "children": [)" +
         Node(kNull, "item_list", "", list) + "]}}";
}

// Items: an id, its category, sub-category, stack and sort number.
Row Item(uint32_t id, uint8_t category, uint8_t kind, uint32_t stack, int32_t sort) {
  return Row().U32(0, id).U32(4, 0xFFFF).U8(24, category).U8(25, kind).U32(184, stack).Str(200, "item " + std::to_string(id)).I32(220, sort);
}

class ItemListTest : public item_test::ItemFixture {
 protected:
  void SetUp() override {
    ItemFixture::SetUp();
    vrx::ui::Manager::SetInstance(&ui_);
    std::string error;
    ASSERT_TRUE(tools::WriteJSONBinary("layout/item_list_test.lay", ListLayout(), {}, &error)) << error;
    ASSERT_TRUE(ui_.RegisterLayout("layout/item_list_test.lay", kLayoutId));
    layout_ = ui_.CreateLayout(kLayoutId, 1, true);
    ASSERT_NE(layout_, nullptr);
    // Tab 2 takes categories 1 and 18, tab 4 category 11.
    Load(tenvo::datatable::kHolderItem,
         {{"ItemTableData",
           sizeof(tenvo::datatable::ItemTableData),
           {Item(10, 1, 3, 99, 5), Item(11, 1, 0, 99, 2), Item(12, 18, 18, 9, 7), Item(13, 1, 3, 99, 1),
            Item(14, 1, 0, 99, 2), Item(15, 1, 3, 99, 9).Flags(8, "T"), Item(20, 11, 8, 99, 1),
            Item(21, 11, 8, 9, 0)},
           {}},
          {"ItemKindParam2", 16, {Row().I32(0, 3).Str(8, "Medicine"), Row().I32(0, 18).Str(8, "Quartz")}, {}},
          {"ItemTabType", 12, {Row().I32(0, 1).I32(8, 2), Row().I32(0, 18).I32(8, 2), Row().I32(0, 11).I32(8, 4)}, {}}});
    save_->roster[0].chrId = kMember;
    tenvo::fieldmap::Party& party = field_->parties[0];
    party.Clear();
    party.entries[party.count++] = tenvo::fieldmap::PartyMember{static_cast<int32_t>(kMember), 0};
    field_->partyIndex = 0;
  }
  void TearDown() override {
    list_.reset();
    ui_.ReleaseLayout(layout_);
    ui_.UnregisterLayout(kLayoutId);
    vrx::ui::Manager::SetInstance(nullptr);
    ItemFixture::TearDown();
  }
  void MakeList() {
    list_ = std::make_unique<ItemMenu::ItemListMenu>(layout_->root->Find("item_list", 1, false), [this] { ++moves_; },
                                                     [] {});
  }
  // The rows by item id, 0 for a heading.
  std::vector<uint32_t> RowIds() const {
    std::vector<uint32_t> ids;
    for (tenvo::ui::ListMenuItem* row : list_->rows) ids.push_back(static_cast<ItemMenu::ItemBase*>(row)->GetItemId());
    return ids;
  }
  uint32_t CursorId() const { return list_->GetCursorRow()->GetItemId(); }
  std::string Num(uint32_t row, const char* name) const {
    auto* number = static_cast<vrx::ui::Number*>(list_->rows[row]->GetItem()->Find(name, 1, false));
    return number->IsHidden() ? "hidden" : number->text.CStr();
  }
  void Hold(uint32_t id, int32_t count) { save_->SetItemCount(id, count); }

  vrx::ui::Manager ui_;
  vrx::ui::Layout* layout_ = nullptr;
  std::unique_ptr<ItemMenu::ItemListMenu> list_;
  int moves_ = 0;
};

TEST_F(ItemListTest, ATabListsItsHeldItemsQuartzFirstUnderAHeadingPerSubCategoryAndTheCursorOnAnItem) {
  for (uint32_t id : {10u, 11u, 12u, 13u, 14u, 15u, 20u}) Hold(id, 1);
  MakeList();
  // Quartz (18) leads with its heading, then sub-category 0 without one, then 3 with one; equal
  // sort numbers (11 and 14) keep table order; the item kept out of lists (15) is not there.
  EXPECT_EQ(RowIds(), (std::vector<uint32_t>{0, 12, 11, 14, 0, 13, 10}));
  EXPECT_EQ(list_->cursorIndex, 1);
  EXPECT_EQ(CursorId(), 12u);
  EXPECT_EQ(moves_, 0);  // the constructor's build tells nobody
  auto* heading = static_cast<ItemMenu::SeparatorItem*>(list_->rows[4]);
  EXPECT_EQ(heading->subCategory, 3);
  EXPECT_NE(heading->flags & tenvo::ui::ListMenuItem::kFlagSkipped, 0u);
  EXPECT_STREQ(static_cast<vrx::ui::Text*>(heading->root->Find("name", 1, false))->GetText(), "Medicine");
  // Without quartz the first row is an item of sub-category 0: no heading, the cursor on it.
  Hold(12, 0);
  list_->SetupList(2);
  EXPECT_EQ(RowIds(), (std::vector<uint32_t>{11, 14, 0, 13, 10}));
  EXPECT_EQ(list_->cursorIndex, 0);
  EXPECT_EQ(moves_, 1);
  // Tab 10 is always empty; tab 4 holds the sword.
  list_->SetupList(10);
  EXPECT_TRUE(RowIds().empty());
  list_->SetupList(4);
  EXPECT_EQ(RowIds(), (std::vector<uint32_t>{0, 20}));
}

TEST_F(ItemListTest, AWornItemIsListedAndItsCountIsTheHeldAndWornTotalAtMostTheStack) {
  Hold(20, 98);
  save_->roster[0].equip[0] = 21;  // worn, none held
  tenvo::battle::Status& record = save_->roster[0];
  MakeList();
  list_->SetupList(4);
  EXPECT_EQ(RowIds(), (std::vector<uint32_t>{0, 21, 20}));
  EXPECT_EQ(Num(1, "num"), "1");
  EXPECT_EQ(Num(1, "no_equip_num"), "0");
  EXPECT_EQ(Num(2, "num"), "98");
  record.equip[1] = 20;
  record.equip[2] = 20;
  record.equip[3] = 20;
  list_->SetupList(4);
  EXPECT_EQ(Num(2, "num"), "99");  // 98 held and 3 worn, at most the stack of 99
  EXPECT_EQ(Num(2, "no_equip_num"), "98");
}

TEST_F(ItemListTest, TheNineTabsAreCentredWithTheirButtonsAndBase) {
  MakeList();
  ASSERT_NE(list_->tabControll, nullptr);
  EXPECT_EQ(list_->tabControll->tabs.GetCount(), 9u);
  EXPECT_FLOAT_EQ(list_->tabControll->tabHolder->translation.current.x, -517.5f);
  EXPECT_FLOAT_EQ(list_->leftButton->translation.current.x, -554.5f);
  EXPECT_FLOAT_EQ(list_->rightButton->translation.current.x, 554.5f);
  auto* base = static_cast<vrx::ui::Window*>(layout_->root->Find("base", vrx::ui::kFindWholeTree, false));
  EXPECT_FLOAT_EQ(base->width, 1255.0f);
  EXPECT_EQ(list_->GetCurrentTabId(), 2);
}

TEST_F(ItemListTest, AFocusedItemIsSeenAndItsNewMarkGoesWhenTheCursorLeaves) {
  Hold(11, 1);
  Hold(14, 1);
  MakeList();
  EXPECT_TRUE(save_->IsItemSeen(11));  // the cursor row is focused
  EXPECT_FALSE(save_->IsItemSeen(14));
  vrx::ui::Item* mark = static_cast<ItemMenu::NormalItem*>(list_->rows[0])->newIcon;
  EXPECT_FALSE(mark->IsHidden());
  list_->rows[0]->OnUnfocus();
  EXPECT_TRUE(mark->IsHidden());
}

TEST_F(ItemListTest, ARefreshKeepsTheCursorOnItsItemAndClampsItWhenTheItemIsGone) {
  for (uint32_t id : {10u, 11u, 13u, 14u}) Hold(id, 2);
  MakeList();
  ASSERT_EQ(RowIds(), (std::vector<uint32_t>{11, 14, 0, 13, 10}));
  list_->SetCursorIndex(4, 0, false);
  Hold(10, 1);
  list_->RefreshItem(tables_.GetItemTable()->FindItem(10), true);
  EXPECT_EQ(CursorId(), 10u);
  EXPECT_EQ(Num(4, "num"), "1");
  // The last one used up: the list is built again and the cursor stays within it, on an item.
  Hold(10, 0);
  list_->RefreshItem(tables_.GetItemTable()->FindItem(10), true);
  EXPECT_EQ(RowIds(), (std::vector<uint32_t>{11, 14, 0, 13}));
  EXPECT_EQ(CursorId(), 13u);
}

TEST_F(ItemListTest, EverySampleItemIsOnOneOfTheNineTabs) {
  std::string error;
  ASSERT_TRUE(tools::table::WriteTableFile(std::string(tenvo_test::SampleTablesFolder()) + "/t_item.txt",
                                           "table/t_item_sample.tbl", {}, &error))
      << error;
  tables_.GetHolder(tenvo::datatable::kHolderItem)->Load("table/t_item_sample.tbl");
  const tenvo::datatable::ItemTable* items = tables_.GetItemTable();
  ASSERT_NE(items, nullptr);
  ASSERT_GT(items->GetItemCount(), 0u);
  for (uint32_t i = 0; i < items->GetItemCount(); ++i) {
    const int32_t tab = items->GetItemTab(items->GetItem(i).id);
    EXPECT_GE(tab, ItemMenu::ItemListMenu::kFirstTab) << items->GetItem(i).id;
    EXPECT_LT(tab, ItemMenu::ItemListMenu::kEmptyTab) << items->GetItem(i).id;
  }
}

}  // namespace
}  // namespace campmenu_item_list_test
