// The orbment cover list on the sample layout: which covers a chara is offered in what order, the
// current cover's mark and grey following a change without a rebuild, the cursor kept by a rebuild
// without reset, and the cover id's place in the roster record.
#include "campmenu/orbment/campmenu_orbment_cover_list.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "battlestatus/battlestatus_record.h"
#include "datatable/chara/datatable_chara.h"
#include "datatable/manager/datatable_manager.h"
#include "tenvo/campmenu/orbment/orbment_lists_fixture.h"

namespace campmenu_orbment_cover_list_test {
namespace {

using orbment_lists_test::kHero;
using orbment_lists_test::Row;
using tenvo::campmenu::OrbmentMenu;
using CoverRow = OrbmentMenu::CoverSelectMenu::ListMenuItem;

// Pins the cover id's byte offset and the record's total size, so a field added or resized before
// it stops the build instead of shifting where the id is read.
static_assert(offsetof(tenvo::battle::Status, orbmentCover) == 644 && sizeof(tenvo::battle::Status) == 664);

// Builds an item row of category bytes 19 and 17. The default 0xFFFF ties the cover to no chara,
// while a chara id limits it to that one. A later setter on the returned row overwrites the byte,
// as Cover(606).U8(25, 16) does.
Row Cover(uint32_t id, uint32_t chr = 0xFFFF, const char* letters = "") {
  return Row().U32(0, id).U32(4, chr).Flags(8, letters).U8(24, 19).U8(25, 17).U32(184, 9).Str(200, "cover" + std::to_string(id));
}

// Loads the tables and the owned counts but builds no list, so a test can still change the hero's
// record or the counts before SetupItems reads them.
class OrbmentCoverListTest : public orbment_lists_test::OrbmentListsFixture {
 protected:
  void SetUp() override {
    OrbmentListsFixture::SetUp();
    // 600, 601 (for chara 2 by its item row), 602 (for chara 2 by its costume row), 603 (kept out
    // of the lists), 604 (not owned), 605, 606 (sub-category 16), 607.
    LoadItems({Cover(600), Cover(601, 2), Cover(602), Cover(603, 0xFFFF, "T"), Cover(604), Cover(605),
               Cover(606).U8(25, 16), Cover(607)});
    // The first row ties 602 to chara 2, which drops it for the hero. The second names 605 with
    // 0xFFFF, so having a costume row does not by itself hide a cover.
    Load(tenvo::datatable::kHolderCostume,
         {{"CostumeParam", sizeof(tenvo::datatable::CostumeParam),
           {Row().U16(0, 2).U8(2, 3).U16(4, 602), Row().U16(0, 0xFFFF).U8(2, 3).U16(4, 605)},
           {}}});
    for (uint32_t id : {600u, 601u, 602u, 603u, 605u, 606u, 607u}) save_->GetItemRecord(id)->count = 1;
  }
  // Left to the member alone, the list would live until the fixture object is destroyed, which
  // gtest does only after TearDown.
  void DestroyLists() override { list_.reset(); }
  // Each call replaces the list, so a reference from an earlier call dangles. The callback
  // captures the fixture, which must outlive the list.
  OrbmentMenu::CoverSelectMenu& Make() {
    list_ = std::make_unique<OrbmentMenu::CoverSelectMenu>(Find("orbment_cover_list"), [this] { ++moves_; });
    return *list_;
  }
  // Gives the ids in display order, with "-" for a row that has no item row behind it.
  std::vector<std::string> Listed() const {
    std::vector<std::string> out;
    for (tenvo::ui::ListMenuItem* item : list_->rows) {
      const auto* row = static_cast<const CoverRow*>(item);
      out.push_back(row->row == nullptr ? "-" : std::to_string(row->row->id));
    }
    return out;
  }
  // The index is not checked: it must be from 0 to below the row count, as a negative one turns
  // into a huge unsigned value.
  const CoverRow& At(int32_t i) const { return *static_cast<const CoverRow*>(list_->rows[static_cast<uint64_t>(i)]); }

  std::unique_ptr<OrbmentMenu::CoverSelectMenu> list_;
  int32_t moves_ = 0;
};

TEST_F(OrbmentCoverListTest, OwnedCoversForTheCharaInTableOrder) {
  OrbmentMenu::CoverSelectMenu& list = Make();
  list.SetupItems(kHero, true);
  EXPECT_EQ(Listed(), (std::vector<std::string>{"-", "600", "605", "607"}));
  EXPECT_EQ(list.cursorIndex, 0);
  // No roster record: the list stays as it was.
  list.SetupItems(77, true);
  EXPECT_EQ(list.GetRowCount(), 4);
}

TEST_F(OrbmentCoverListTest, TheCurrentCoversMarkAndGreyFollowAChangeOnTheNextFrame) {
  Hero().orbmentCover = 600;
  OrbmentMenu::CoverSelectMenu& list = Make();
  list.SetupItems(kHero, true);
  list.Open(0);
  // Row 0 is the "-" row, so 600 sits at 1 and 605 at 2.
  EXPECT_TRUE((At(1).flags & tenvo::ui::ListMenuItem::kFlagGreyed) != 0);
  EXPECT_FALSE(At(1).equipIcon->IsHidden());
  EXPECT_EQ(TextColor(At(1).name), Unit(168, 162, 145));
  Hero().orbmentCover = 605;
  // SetupItems is not called again, so Update alone has to notice the new id, and must also
  // restore the row that lost the mark.
  list.Update(1.0f / 60.0f);
  EXPECT_TRUE((At(2).flags & tenvo::ui::ListMenuItem::kFlagGreyed) != 0);
  EXPECT_FALSE(At(2).equipIcon->IsHidden());
  EXPECT_FALSE(At(2).cover->IsHidden());
  EXPECT_FALSE((At(1).flags & tenvo::ui::ListMenuItem::kFlagGreyed) != 0);
  EXPECT_TRUE(At(1).equipIcon->IsHidden());
  EXPECT_EQ(TextColor(At(1).name), Unit(26, 1, 1));
  // An id that is no cover greys nothing.
  Hero().orbmentCover = 9999;
  list.Update(1.0f / 60.0f);
  for (int32_t i = 0; i < list.GetRowCount(); ++i) EXPECT_EQ(At(i).flags & tenvo::ui::ListMenuItem::kFlagGreyed, 0u) << i;
}

TEST_F(OrbmentCoverListTest, ARebuildWithoutResetKeepsTheCursorWithinTheRows) {
  save_->GetItemRecord(602)->count = 0;
  OrbmentMenu::CoverSelectMenu& list = Make();
  list.SetupItems(kHero, true);
  ASSERT_EQ(list.GetRowCount(), 4);
  list.SetCursorIndex(2, 0, false);
  list.SetupItems(kHero, false);
  EXPECT_EQ(list.cursorIndex, 2);
  list.SetCursorIndex(3, 0, false);
  // Leaves "-" and 607, so the cursor at 3 has to come down to the last row, 1.
  for (uint32_t id : {600u, 605u}) save_->GetItemRecord(id)->count = 0;
  list.SetupItems(kHero, false);
  ASSERT_EQ(list.GetRowCount(), 2);
  EXPECT_EQ(list.cursorIndex, 1);
  list.SetupItems(kHero, true);
  EXPECT_EQ(list.cursorIndex, 0);
  tenvo::ui::ListMenuBase empty;
  // With no rows, limiting the cursor to count - 1 would give -1; both indexes must end at 0
  // instead.
  tenvo::campmenu::orbment::RestoreCursor(empty, 4, 2, false);
  EXPECT_EQ(empty.cursorIndex, 0);
  EXPECT_EQ(empty.topIndex, 0);
}

TEST_F(OrbmentCoverListTest, ARecordSavedWithoutACoverReadsTheInitialLook) {
  unsigned char image[sizeof(tenvo::battle::Status)] = {};
  tenvo::battle::Status record;
  // Copying zero bytes over the whole record makes the result independent of any default the
  // constructor sets.
  std::memcpy(&record, image, sizeof(image));
  EXPECT_EQ(record.orbmentCover, 0);
}

}  // namespace
}  // namespace campmenu_orbment_cover_list_test
