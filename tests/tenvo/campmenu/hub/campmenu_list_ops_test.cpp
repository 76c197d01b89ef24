// The camp lists' shared operations: where each list shape puts its cursor item, when a scroll
// arrow shows, the cursor points at the end of a glide, and the out-of-stock test of a row's item.
#include "campmenu/hub/campmenu_list_ops.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/ui/ui_item.h"
#include "datatable/items/datatable_item.h"
#include "support/output_capture.h"
#include "tenvo/support/item_fixture.h"
#include "tenvo/support/ui/list_input_fixture.h"
#include "ui/list/ui_list_menu.h"

namespace campmenu_list_ops_test {
namespace {

using tenvo::campmenu::ListShape;

class Row : public tenvo::ui::ListMenuItem {
 public:
  Row() : root_(std::make_unique<vrx::ui::NullItem>()) {}
  vrx::ui::Item* GetItem() override { return root_.get(); }

 private:
  std::unique_ptr<vrx::ui::NullItem> root_;
};

// A list of `rows` rows, `visible` shown at a pitch of 50, with a cursor item and a scroll arrow.
struct List {
  explicit List(int32_t rows, int32_t visible) {
    test::AddItemsChild(root);
    list.SetupList(&root, visible, 50.0f);
    for (int32_t i = 0; i < rows; ++i) list.AddItem(new Row());
    cursor->name = "cursor";
    cursor->translation.Set(vmath::Vector3(12.0f, 0.0f, 3.0f));
    root.AddChild(cursor, nullptr);
    auto* pivot = new vrx::ui::NullItem();
    pivot->name = "pivot";
    pivot->translation.Set(vmath::Vector3(-5.0f, 7.0f, 0.0f));
    cursor->AddChild(pivot, nullptr);
    root.AddChild(arrow, nullptr);
  }
  ~List() { list.ClearItems(); }
  vrx::ui::NullItem root;
  tenvo::ui::ListMenuBase list;
  vrx::ui::NullItem* cursor = new vrx::ui::NullItem();  // owned by the root
  vrx::ui::NullItem* arrow = new vrx::ui::NullItem();
};

TEST(CampListOps, EachShapePlacesItsCursorAndOnlyCandidateAndWearerListsShowTheirArrow) {
  List fits(4, 11);
  fits.list.SetCursorIndex(3, -1, false);
  tenvo::campmenu::MoveCursorItem(fits.list, ListShape::kCandidate, fits.cursor, fits.arrow, 0.0f);
  EXPECT_FLOAT_EQ(fits.cursor->translation.current.y, 150.0f);
  EXPECT_FLOAT_EQ(fits.cursor->translation.current.x, 12.0f);
  EXPECT_TRUE(fits.arrow->IsHidden());  // every row fits

  List longer(20, 11);
  longer.list.SetCursorIndex(0, 0, false);
  tenvo::campmenu::MoveCursorItem(longer.list, ListShape::kWearer, longer.cursor, longer.arrow, 0.1f);
  EXPECT_FALSE(longer.arrow->IsHidden());
  EXPECT_FLOAT_EQ(longer.cursor->translation.target.y, 0.0f);
  longer.list.SetCursorIndex(19, 9, false);  // the last page
  tenvo::campmenu::MoveCursorItem(longer.list, ListShape::kCandidate, longer.cursor, longer.arrow, 0.1f);
  EXPECT_TRUE(longer.arrow->IsHidden());
  // A glide: the cursor point is where it ends, the pivot point that plus the pivot.
  EXPECT_FLOAT_EQ(longer.cursor->translation.target.y, 500.0f);
  EXPECT_FLOAT_EQ(tenvo::campmenu::GetListCursorPoint(longer.cursor).y, 500.0f);
  EXPECT_FLOAT_EQ(tenvo::campmenu::GetPivotListCursorPoint(longer.cursor).y, 507.0f);
  EXPECT_FLOAT_EQ(tenvo::campmenu::GetPivotListCursorPoint(longer.cursor).x, 7.0f);

  // A slot list: 40 below the row, and its arrow left alone.
  longer.arrow->SetHidden(false);
  longer.list.SetCursorIndex(2, 0, false);
  tenvo::campmenu::MoveCursorItem(longer.list, ListShape::kSlot, longer.cursor, longer.arrow, 0.0f);
  EXPECT_FLOAT_EQ(longer.cursor->translation.current.y, 100.0f + 40.0f);
  EXPECT_FALSE(longer.arrow->IsHidden());
}

class CampListOpsItems : public item_test::ItemFixture {};

TEST_F(CampListOpsItems, ARemoveRowIsInStockAndAnItemIsOutOfStockWhileNoneIsHeld) {
  Load(tenvo::datatable::kHolderItem,
       {{"ItemTableData",
         sizeof(tenvo::datatable::ItemTableData),
         {table_test::Row().U32(0, 5).U32(184, 9), table_test::Row().U32(0, 312).U32(184, 99999),
          table_test::Row().U32(0, 6000).U32(184, 9)},
         {}}});
  const tenvo::datatable::ItemTable* items = tables_.GetItemTable();
  EXPECT_FALSE(tenvo::campmenu::IsItemOutOfStock(nullptr));
  EXPECT_TRUE(tenvo::campmenu::IsItemOutOfStock(items->FindItem(5)));
  save_->SetItemCount(5, 1);
  EXPECT_FALSE(tenvo::campmenu::IsItemOutOfStock(items->FindItem(5)));
  // Sepith follow their counter.
  EXPECT_TRUE(tenvo::campmenu::IsItemOutOfStock(items->FindItem(312)));
  save_->AddItem(312, 4);
  EXPECT_FALSE(tenvo::campmenu::IsItemOutOfStock(items->FindItem(312)));
  // An id the save data keeps no record of is said and out of stock.
  test::OutputCapture capture;
  EXPECT_TRUE(tenvo::campmenu::IsItemOutOfStock(items->FindItem(6000)));
  EXPECT_NE(capture.Debugger().find("不正なアイテムIDでセーブデータにアクセスしようとしています(6000)"), std::string::npos);
}

}  // namespace
}  // namespace campmenu_list_ops_test
