// The parts the orbment screen's lists share: when the scroll arrow shows, quartz counts against
// the stack limit, the element strip and its overflow, the new-item mark and the slide-in frame.
#include "campmenu/orbment/campmenu_orbment_lists.h"

#include <gtest/gtest.h>

#include <string>

#include "core/ui/ui_item.h"
#include "datatable/items/datatable_item.h"
#include "datatable/manager/datatable_manager.h"
#include "savedata/savedata_manager.h"
#include "support/output_capture.h"
#include "tenvo/campmenu/orbment/orbment_lists_fixture.h"
#include "ui/list/ui_item_access.h"

namespace campmenu_orbment_lists_test {
namespace {

namespace orbment = tenvo::campmenu::orbment;

// With 10 rows and a window of 4, the last top row is 6: at 5 one row still lies below, at 6 none
// does. Up to 4 rows fit the window entirely, so the arrow stays hidden, also for an empty list.
TEST(OrbmentScrollArrowTest, ShowsWhileRowsLieBelowTheWindow) {
  for (int32_t top = 0; top <= 6; ++top) EXPECT_EQ(orbment::IsScrollArrowShown(10, 4, top), top < 6) << top;
  for (int32_t rows = 0; rows <= 4; ++rows) EXPECT_FALSE(orbment::IsScrollArrowShown(rows, 4, 0)) << rows;
}

// Tests that need a list row work on a clone of the item template. row_ remembers one clone for
// DestroyLists, so CloneRow is meant to be called once per test.
class OrbmentSharedPartsTest : public orbment_lists_test::OrbmentListsFixture {
 protected:
  // The result of FindItem is dereferenced unchecked, so the id must be in the loaded item table.
  const tenvo::datatable::ItemTableData& Item(uint32_t id) {
    return *tenvo::datatable::Manager::GetInstance()->GetItemTable()->FindItem(id);
  }
  vrx::ui::Item* CloneRow() {
    row_ = tenvo::ui::CloneShownItem(Under(Find("quartz_arts_list"), "item_template"));
    return row_;
  }
  void DestroyLists() override { tenvo::ui::DeleteItem(row_); }
  vrx::ui::Item* row_ = nullptr;
};

// For 500, 3 free and 2 set copies make 5, which is cut to 4, while the free count stays 3. For
// 501, 1 and 1 make 2, below the limit.
TEST_F(OrbmentSharedPartsTest, TotalsCountThePartysCopiesUpToTheStackLimit) {
  save_->GetItemRecord(500)->count = 3;
  save_->GetItemRecord(501)->count = 1;
  Hero().quartz[1] = 500;
  Hero().quartz[2] = 500;
  Hero().quartz[3] = 501;
  const orbment::Counts capped = orbment::CountItem(Item(500));
  EXPECT_EQ(capped.free, 3u);
  EXPECT_EQ(capped.total, 4u);
  const orbment::Counts plain = orbment::CountItem(Item(501));
  EXPECT_EQ(plain.free, 1u);
  EXPECT_EQ(plain.total, 2u);
}

TEST_F(OrbmentSharedPartsTest, ElementStripShowsTheOwnElementFirstAndLogsAFifthElementOnce) {
  vrx::ui::Item* strip = Under(CloneRow(), "element");
  ASSERT_NE(strip, nullptr);
  // Index i stands for element i + 1 in both arrays. Five needs are above zero but the strip has
  // four cells, which forces the overflow.
  const uint8_t needs[7] = {1, 2, 0, 4, 5, 0, 7};
  const int32_t line[7] = {1, 1, 0, 9, 9, 0, 9};
  // Capturing has to begin before the strip is filled, since the message is written during that
  // call.
  test::OutputCapture capture;
  EXPECT_EQ(orbment::FillElementStrip(strip, 4, needs, line, "Wide Art"), 4u);
  const std::string out = capture.StandardOutput();
  const std::string message = "アーツの必要属性数が多すぎます（Wide Art）";
  ASSERT_NE(out.find(message), std::string::npos) << out;
  // The second search starts one past the first hit, so finding nothing proves that the message
  // was logged once.
  EXPECT_EQ(out.find(message, out.find(message) + 1), std::string::npos);
  // Element 4 first, then 1, 2 and 5 (each need equals its element); 7 is dropped. The line lacks
  // one of element 2, so that need is red.
  const struct {
    const char* value;
    std::vector<float> color;
  } cells[] = {{"4", Unit(255, 255, 255)}, {"1", Unit(255, 255, 255)}, {"2", Unit(220, 65, 65)},
               {"5", Unit(255, 255, 255)}};
  for (int i = 0; i < 4; ++i) {
    vrx::ui::Item* cell = Under(strip, ("elem" + std::to_string(i)).c_str());
    ASSERT_NE(cell, nullptr);
    EXPECT_FALSE(cell->IsHidden()) << i;
    vrx::ui::Item* num = Under(cell, "num");
    EXPECT_EQ(NumberText(num), cells[i].value) << i;
    const vmath::Vector3 color = num->color.current;
    EXPECT_EQ((std::vector<float>{color.x, color.y, color.z}), cells[i].color) << i;
  }
  // Only its own element: one cell.
  const uint8_t single[7] = {0, 0, 3, 0, 0, 0, 0};
  // The same strip is filled again, so elem1, visible a moment ago, must be hidden by this call. A
  // null line means there is nothing to compare the needs with.
  EXPECT_EQ(orbment::FillElementStrip(strip, 3, single, nullptr, "Single"), 1u);
  EXPECT_TRUE(Under(strip, "elem1")->IsHidden());
}

TEST_F(OrbmentSharedPartsTest, NewMarkShowsUntilTheItemIsSeen) {
  vrx::ui::Item* mark = Under(CloneRow(), "icon");
  orbment::ShowNewMark(mark, 500);
  EXPECT_FALSE(mark->IsHidden());
  orbment::MarkSeen(500);
  EXPECT_NE(save_->GetItemRecord(500)->flags & tenvo::savedata::kItemFlagSeen, 0u);
  // MarkSeen receives only the item id and sets the flag in the save record; the mark follows when
  // ShowNewMark reads the record again.
  orbment::ShowNewMark(mark, 500);
  EXPECT_TRUE(mark->IsHidden());
}

TEST_F(OrbmentSharedPartsTest, SlideInMovesFromFiftyRightOverAFifthOfASecondAndBack) {
  vrx::ui::Item* root = Find("quartz_arts_list");
  root->translation.Set(vmath::Vector3(100.0f, 20.0f, 0.0f));
  orbment::SlideFrame slide;
  // Bind takes the current position, x = 100, as the place of rest and makes the frame
  // transparent. The position must therefore be set before it.
  slide.Bind(root);
  EXPECT_EQ(root->alpha.current, 0.0f);
  slide.SlideIn();
  // The start offset applies at once, before any update: 100 + 50 = 150.
  EXPECT_FLOAT_EQ(root->translation.current.x, 150.0f);
  // No layout update runs here, so the test steps position and alpha by hand. Two steps of 0.1
  // make up the full 0.2 seconds.
  root->translation.Update(0.1f);
  root->alpha.Update(0.1f);
  // Halfway, the frame only has to be right of its resting place, which leaves the shape of the
  // movement open.
  EXPECT_GT(root->translation.current.x, 100.0f);
  root->translation.Update(0.1f);
  root->alpha.Update(0.1f);
  EXPECT_FLOAT_EQ(root->translation.current.x, 100.0f);
  EXPECT_FLOAT_EQ(root->translation.current.y, 20.0f);
  EXPECT_FLOAT_EQ(root->alpha.current, 1.0f);
  slide.SlideOut();
  // SlideOut only starts the movement; IsOut turns true once it has run its 0.2 seconds.
  EXPECT_FALSE(slide.IsOut());
  root->translation.Update(0.2f);
  root->alpha.Update(0.2f);
  EXPECT_FLOAT_EQ(root->translation.current.x, 150.0f);
  EXPECT_TRUE(slide.IsOut());
}

}  // namespace
}  // namespace campmenu_orbment_lists_test
