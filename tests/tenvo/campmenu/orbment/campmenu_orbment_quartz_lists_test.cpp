// The quartz choice for a slot and the list of the members holding a quartz, on the sample
// layout: the opening tab and cursor, which quartz are offered, how blocked and misplaced quartz
// look, and which members and slots the holders list shows in what order.
#include "campmenu/orbment/campmenu_orbment_quartz_lists.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "fieldmap/party/fieldmap_party.h"
#include "item/item_manager.h"
#include "tenvo/campmenu/orbment/orbment_lists_fixture.h"
#include "ui/list/ui_tab_control.h"

namespace campmenu_orbment_quartz_lists_test {
namespace {

using orbment_lists_test::kHero;
using tenvo::campmenu::OrbmentMenu;
using tenvo::fieldmap::Party;
using QuartzRow = OrbmentMenu::QuartzSelectMenu::ListMenuItem;

class OrbmentQuartzListsTest : public orbment_lists_test::OrbmentListsFixture {
 protected:
  void SetUp() override {
    OrbmentListsFixture::SetUp();
    // 502 and 503 of element 3 (503 first by sort key), 504 of element 1 owned by nobody, 505 of
    // element 1 worn only outside the party lists, 506 of element 1 for chara 2 only.
    LoadItems({Quartz(502, 3, 20), Quartz(503, 3, 10), Quartz(504, 1), Quartz(505, 1), Quartz(506, 1, 0, 9, 2)});
    for (uint32_t id : {500u, 501u, 502u, 503u, 506u}) save_->GetItemRecord(id)->count = 1;
  }
  void DestroyLists() override {
    quartz_.reset();
    wearers_.reset();
  }
  OrbmentMenu::QuartzSelectMenu& Open(uint32_t slot) {
    quartz_ = std::make_unique<OrbmentMenu::QuartzSelectMenu>(Find("quartz_list"), kHero, slot, Hero().quartz[slot],
                                                              [this] { ++moves_; });
    return *quartz_;
  }
  std::vector<std::string> Listed() const {
    std::vector<std::string> out;
    for (tenvo::ui::ListMenuItem* item : quartz_->rows) {
      const auto* row = static_cast<const QuartzRow*>(item);
      out.push_back(row->IsRemoveRow() ? "-" : std::to_string(row->row->id));
    }
    return out;
  }
  const QuartzRow& RowOf(uint32_t id) const {
    for (tenvo::ui::ListMenuItem* item : quartz_->rows) {
      const auto* row = static_cast<const QuartzRow*>(item);
      if (!row->IsRemoveRow() && row->row->id == id) return *row;
    }
    ADD_FAILURE() << id << " not listed";
    return *static_cast<const QuartzRow*>(quartz_->rows[0]);
  }
  // A roster record for the chara, joined to party list 0 with the flags when `flags` is set.
  tenvo::battle::Status& Member(uint16_t chrId, uint32_t slot) {
    tenvo::battle::Status& record = save_->roster[slot];
    record.chrId = chrId;
    return record;
  }

  std::unique_ptr<OrbmentMenu::QuartzSelectMenu> quartz_;
  std::unique_ptr<OrbmentMenu::CharaListMenu> wearers_;
  int32_t moves_ = 0;
};

TEST_F(OrbmentQuartzListsTest, ASlotOfAnElementOpensOnItsTabWithTheCursorOnItsQuartz) {
  Hero().quartz[3] = 502;
  OrbmentMenu::QuartzSelectMenu& list = Open(3);
  ASSERT_NE(list.tabControll, nullptr);
  EXPECT_EQ(list.tabControll->currentTab, 3);
  EXPECT_EQ(Listed(), (std::vector<std::string>{"-", "503", "502"}));
  EXPECT_EQ(list.cursorIndex, 2);
  EXPECT_EQ(moves_, 0);
  // Focusing the row marked the quartz seen.
  EXPECT_TRUE(save_->IsItemSeen(502));
  EXPECT_FALSE(save_->IsItemSeen(503));
  // An empty slot of any element: every quartz on tab 0, the cursor on the first quartz.
  OrbmentMenu::QuartzSelectMenu& any = Open(2);
  EXPECT_EQ(any.tabControll->currentTab, 0);
  EXPECT_EQ(any.cursorIndex, 1);
  EXPECT_EQ(Listed().front(), "-");
  EXPECT_EQ(Listed().size(), 6u);
  any.SetupItems(0, 2);
  EXPECT_EQ(Listed(), (std::vector<std::string>{"-", "501"}));
  EXPECT_EQ(moves_, 1);
}

TEST_F(OrbmentQuartzListsTest, AnUnownedQuartzIsOfferedOnlyWhenAPartyListWearsIt) {
  Party& party = field_->parties[0];
  ASSERT_TRUE(party.Join(2, 0));
  Member(2, 1).quartz[2] = 504;
  // Chara 9 has a record but is in no party list.
  Member(9, 7).quartz[0] = 505;
  Open(1);
  const std::vector<std::string> listed = Listed();
  EXPECT_NE(std::find(listed.begin(), listed.end(), "504"), listed.end());
  EXPECT_EQ(std::find(listed.begin(), listed.end(), "505"), listed.end());
  const QuartzRow& worn = RowOf(504);
  EXPECT_EQ(NumberText(worn.freeNum), "0");
  EXPECT_EQ(NumberText(worn.totalNum), "1");
  EXPECT_EQ(TextColor(worn.name), Unit(236, 86, 52));
}

TEST_F(OrbmentQuartzListsTest, QuartzChecksBlockAsTheirAnswersSay) {
  using tenvo::item::Manager;
  const struct {
    int32_t check;
    bool elsewhere, sameLine, blocked;
  } cases[] = {
      {Manager::kQuartzAllowed, false, false, false},
      {Manager::kQuartzGroupInOrbment, false, false, true},
      {Manager::kQuartzGroupInOrbment, true, false, false},
      {Manager::kQuartzGroupInLine, false, false, true},
      {Manager::kQuartzGroupInLine, true, false, true},
      {Manager::kQuartzGroupInLine, true, true, false},
      {Manager::kQuartzRefused, true, true, true},
      {4, false, false, true},
      {-1, true, true, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(QuartzRow::Blocks(c.check, c.elsewhere, c.sameLine), c.blocked)
        << c.check << " " << c.elsewhere << " " << c.sameLine;
  }
}

TEST_F(OrbmentQuartzListsTest, BlockedQuartzAreGreyAndQuartzSetElsewhereWarn) {
  Hero().quartz[1] = 500;
  Open(2);
  // Refused: reserved for chara 2.
  const QuartzRow& refused = RowOf(506);
  EXPECT_TRUE(refused.IsBlocked());
  EXPECT_EQ(TextColor(refused.name), Unit(168, 162, 145));
  EXPECT_FALSE(refused.cover->IsHidden());
  // Set in slot 1: offered (it would move), in the warning colour with the equip mark.
  const QuartzRow& moved = RowOf(500);
  EXPECT_FALSE(moved.IsBlocked());
  EXPECT_TRUE(moved.IsSetInOtherSlot());
  EXPECT_EQ(TextColor(moved.name), Unit(236, 86, 52));
  EXPECT_FALSE(moved.equipIcon->IsHidden());
  EXPECT_TRUE(moved.cover->IsHidden());
  const QuartzRow& plain = RowOf(501);
  EXPECT_EQ(TextColor(plain.name), Unit(26, 1, 1));
  EXPECT_TRUE(plain.equipIcon->IsHidden());
}

TEST_F(OrbmentQuartzListsTest, HoldersAreListedByMemberThenSlot) {
  Party& party = field_->parties[0];
  ASSERT_TRUE(party.Join(2, 0));
  ASSERT_TRUE(party.Join(3, Party::kCompanion));
  ASSERT_TRUE(party.Join(4, Party::kReserve));
  party.memberLimit = 2;
  Hero().quartz[4] = 500;
  Hero().quartz[1] = 500;
  Member(2, 1).quartz[0] = 500;
  Member(3, 2).quartz[0] = 500;
  Member(4, 3).quartz[5] = 500;
  wearers_ = std::make_unique<OrbmentMenu::CharaListMenu>(Find("equip_chara_list"), -1, [this] { ++moves_; });
  wearers_->SetupItems(nullptr, 500, 3);
  std::vector<std::string> listed;
  for (tenvo::ui::ListMenuItem* item : wearers_->rows) {
    const auto* row = static_cast<const OrbmentMenu::CharaListMenu::ListMenuItem*>(item);
    listed.push_back(std::to_string(row->chrId) + ":" + std::to_string(row->slot));
  }
  EXPECT_EQ(listed, (std::vector<std::string>{"65535:3", "1:1", "1:4", "2:0", "4:5"}));
  EXPECT_EQ(wearers_->cursorIndex, 0);
  EXPECT_EQ(moves_, 1);
  wearers_->SetupItems(nullptr, 0, 3);
  EXPECT_EQ(wearers_->GetRowCount(), 0);
}

}  // namespace
}  // namespace campmenu_orbment_quartz_lists_test
