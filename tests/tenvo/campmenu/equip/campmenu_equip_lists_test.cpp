// The equipment page's lists over the sample layout "layout/camp_equip.lay" and a small item table
// and party: the slot rows, which candidates a slot lists in what order with what counts, marks and
// looks, where the candidate cursor starts, and which members the wearer list shows.
#include "campmenu/equip/campmenu_equip_lists.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "battlestatus/battlestatus_record.h"
#include "campmenu/equip/campmenu_equip_rules.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_manager.h"
#include "core/ui/ui_mouse_action.h"
#include "core/ui/ui_number.h"
#include "core/ui/ui_text.h"
#include "datatable/chara/datatable_battle.h"
#include "datatable/items/datatable_item.h"
#include "datatable/text/datatable_name.h"
#include "fieldmap/party/fieldmap_party.h"
#include "tenvo/support/item_fixture.h"
#include "tenvo/support/sample_content.h"

namespace campmenu_equip_lists_test {
namespace {

using item_test::Row;
using tenvo::campmenu::EquipMenu;
using tenvo::datatable::ItemTableData;
using tenvo::fieldmap::Party;

// In an item's chara column this value lets any chara wear it; another value, such as 2, limits
// the item to that chara.
constexpr uint32_t kAnyone = 0xFFFF;
// The sample layout is registered under this id and then created by it, so both calls must use the
// same one.
constexpr int32_t kLayoutId = 35;

// One row of the item table, cut down to what the lists read. The defaults describe a plain item:
// sort key 0, up to 9 in a stack, wearable by anyone and with no flag letters.
struct Gear {
  uint32_t id;
  // Decides which slot takes the item: in these tests 11 goes to slot 0, 12 to slot 1, and 14 to
  // both slots 3 and 4.
  uint8_t category;
  int32_t sortKey = 0;
  uint32_t stack = 9;
  uint32_t chr = kAnyone;
  const char* letters = "";
};

// Charas 1, 2, 5 and 6 with roster records; 1 and 6 regulars, 2 on the bench, 5 a guest; the
// member limit stops before 6.
class EquipListsTest : public item_test::ItemFixture {
 protected:
  void SetUp() override {
    ItemFixture::SetUp();
    ui_ = std::make_unique<vrx::ui::Manager>();
    vrx::ui::Manager::SetInstance(ui_.get());
    std::string error;
    // The layout has to be registered before CreateLayout can find it by its id.
    ASSERT_TRUE(tenvo_test::UseSampleLayout(*ui_, "camp_equip", kLayoutId, &error)) << error;
    layout_ = ui_->CreateLayout(kLayoutId, 4, true);
    ASSERT_NE(layout_, nullptr);
    std::vector<Row> names;
    // All four name rows carry the string "rean", the same as the single StatusParam row loaded
    // next, so that one row serves every chara.
    for (uint16_t chr : {1, 2, 5, 6}) names.push_back(Row().U16(0, chr).U8(56, static_cast<uint8_t>(chr)).Str(64, "rean"));
    Load(tenvo::datatable::kHolderName, {{"NameTableData", sizeof(tenvo::datatable::NameTableData), names, {}}});
    Load(tenvo::datatable::kHolderStatus,
         {{"StatusParam", sizeof(tenvo::datatable::StatusParam), {Row().Str(0, "rean").Flags(8, "M")}, {}}});
    const int32_t charas[] = {1, 2, 5, 6};
    // Roster entries are filled by position, not by chara id: chara 5 sits in entry 2. Record
    // looks them up by id.
    for (uint32_t i = 0; i < 4; ++i) save_->roster[i].chrId = static_cast<uint32_t>(charas[i]);
    Party& party = field_->parties[0];
    ASSERT_TRUE(party.Join(1, 0));
    ASSERT_TRUE(party.Join(6, 0));
    ASSERT_TRUE(party.Join(2, Party::kReserve));
    ASSERT_TRUE(party.Join(5, Party::kGuest));
    // The regulars joined in the order 1, 6, so a limit of 1 keeps chara 1 and cuts off chara 6.
    party.memberLimit = 1;
    LoadTexts({{"TXT_CAMP_REMOVE_EQUIP", "Take off"}, {"TXT_CAMP_BACK", "Back"}});
  }
  void TearDown() override {
    // The menus were built on items of the layout, so they go first, then the layout, and the
    // manager that made it last.
    slots_.reset();
    candidates_.reset();
    wearers_.reset();
    ui_->ReleaseLayout(layout_);
    ui_.reset();
    vrx::ui::Manager::SetInstance(nullptr);
    ItemFixture::TearDown();
  }
  void LoadGear(const std::vector<Gear>& gear) {
    std::vector<Row> rows;
    for (const Gear& g : gear) {
      rows.push_back(Row()
                         .U32(0, g.id)
                         .U32(4, g.chr)
                         .Flags(8, g.letters)
                         .U8(24, g.category)
                         .U32(184, g.stack)
                         .Str(200, "item" + std::to_string(g.id))
                         .I32(220, g.sortKey));
    }
    std::vector<Row> kinds;
    // Kinds 8, 9 and 11 get a heading text and 10 does not, which leaves slot 2 without a heading
    // for the test that expects an empty one.
    for (int32_t kind : {8, 9, 11}) kinds.push_back(Row().I32(0, kind).Str(8, "kind" + std::to_string(kind)));
    Load(tenvo::datatable::kHolderItem,
         {{"ItemTableData", sizeof(ItemTableData), rows, {}}, {"ItemKindParam2", 16, kinds, {}}});
  }
  vrx::ui::Item* Find(const char* name) { return layout_->root->Find(name, vrx::ui::kFindWholeTree, false); }
  // The lookup is dereferenced unchecked, so only charas with a roster record, 1, 2, 5 and 6, may
  // be asked for.
  tenvo::battle::Status& Record(int32_t chrId) { return *save_->FindCharaRecord(static_cast<uint16_t>(chrId)); }
  void Own(uint32_t id, uint32_t count) { save_->GetItemRecord(id)->count = count; }

  // Builds a new candidate menu in place of the last one and hands it the item the chara wears
  // now, so equipment and owned counts must be set before the call. The returned reference ends
  // with the next call, which destroys that menu.
  EquipMenu::ItemListMenu& Candidates(int32_t chr, uint32_t slot) {
    candidates_ = std::make_unique<EquipMenu::ItemListMenu>(Find("item_list"), [this] { ++callbacks_; });
    candidates_->Setup(chr, slot, Record(chr).equip[slot]);
    return *candidates_;
  }
  // The candidate rows: "-" for the remove row, else the item id.
  std::vector<std::string> Listed() const {
    std::vector<std::string> out;
    for (tenvo::ui::ListMenuItem* row : candidates_->rows) {
      auto* item = static_cast<EquipMenu::ItemListItem*>(row);
      out.push_back(item->IsRemoveRow() ? "-" : std::to_string(item->row->id));
    }
    return out;
  }
  // A missing number item gives "?", so the comparison fails with a readable value instead of
  // crashing on null.
  static std::string NumberText(vrx::ui::Item* item) {
    return item != nullptr ? std::string(static_cast<vrx::ui::Number*>(item)->text.CStr()) : "?";
  }

  std::unique_ptr<vrx::ui::Manager> ui_;
  vrx::ui::Layout* layout_ = nullptr;
  std::unique_ptr<EquipMenu::EquipListMenu> slots_;
  std::unique_ptr<EquipMenu::ItemListMenu> candidates_;
  std::unique_ptr<EquipMenu::CharaListMenu> wearers_;
  // Counts the calls of the callback given to each menu; the tests expect one for each set-up they
  // check.
  int32_t callbacks_ = 0;
};

TEST_F(EquipListsTest, SlotIconsFollowTheSlotAndTheWeaponsChara) {
  // The weapon icon depends on the chara, 21 for chara 0 and 24 for chara 3, while slots 3 and 4
  // share icon 4. A chara or slot past the end, such as chara 8 or slot 5, gives 0.
  const uint32_t chara3[] = {24, 2, 3, 4, 4};
  for (uint32_t slot = 0; slot < 5; ++slot) EXPECT_EQ(tenvo::campmenu::GetEquipSlotIcon(slot, 3), chara3[slot]);
  EXPECT_EQ(tenvo::campmenu::GetEquipSlotIcon(0, 0), 21u);
  EXPECT_EQ(tenvo::campmenu::GetEquipSlotIcon(0, 8), 0u);
  EXPECT_EQ(tenvo::campmenu::GetEquipSlotIcon(5, 3), 0u);
}

TEST_F(EquipListsTest, SlotRowsShowTheWornItemsAndMarkNamesOfCharasOutsideTheParty) {
  LoadGear({{100, 11}, {130, 14}});
  Record(1).equip[0] = 100;
  Record(1).equip[4] = 130;
  // This menu fills its rows for chara 1 while it is constructed, so the worn items are recorded
  // first and the callback has already run once without a call to Setup.
  slots_ = std::make_unique<EquipMenu::EquipListMenu>(Find("equip_root"), 0, [this] { ++callbacks_; }, 1);
  ASSERT_EQ(slots_->GetRowCount(), 5);
  EXPECT_EQ(callbacks_, 1);
  const char* names[] = {"item100", "", "", "", "item130"};
  for (int32_t i = 0; i < 5; ++i) {
    auto* row = static_cast<EquipMenu::EquipListItem*>(slots_->rows[static_cast<uint64_t>(i)]);
    EXPECT_EQ(row->slot, static_cast<uint32_t>(i));
    ASSERT_NE(row->itemName, nullptr);
    EXPECT_STREQ(row->itemName->GetText(), names[i]) << i;
    EXPECT_FLOAT_EQ(row->itemName->textColor[0], 1.0f);
  }
  EXPECT_EQ(slots_->GetCursorItemId(), 100u);
  // The row under the cursor is shifted sideways to kFocusX, and the current value is already
  // there with no frame run.
  EXPECT_FLOAT_EQ(slots_->GetCursorRow()->root->translation.current.x, EquipMenu::EquipListItem::kFocusX);

  // A chara outside the selected party list shows its slot names in yellow.
  for (int32_t outside : {9, 0xFFFF}) {
    // Neither 9 nor 0xFFFF has a roster record, so the row must fall back to item 0 instead of
    // reading one.
    slots_->Setup(outside);
    auto* row = static_cast<EquipMenu::EquipListItem*>(slots_->rows[0]);
    EXPECT_EQ(row->itemId, 0u);
    // Yellow shows in the blue channel, so index 2 is checked here and not the red one used above.
    EXPECT_FLOAT_EQ(row->itemName->textColor[2], 150.0f / 255.0f) << outside;
  }
}

TEST_F(EquipListsTest, CandidatesAreTheOwnedOrWornItemsTheCharaMayWearBySortKey) {
  LoadGear({{110, 12, 5, 9},                        // owned
            {111, 12, 1, 2},                        // only worn by chara 6: owned 0
            {112, 12, 0},                           // nobody has it
            {113, 12, 0, 9, kAnyone, "T"},          // kept out of lists
            {114, 12, 0, 9, 2},                     // for chara 2 only
            {115, 12, 3, 9},                        // owned
            {120, 13, 0}});                         // another slot's category
  // 113, 114 and 120 are owned on purpose: the flag letter, the chara limit and the category must
  // each keep an item out even when there is a copy to wear.
  for (uint32_t id : {110u, 113u, 114u, 115u, 120u}) Own(id, 1);
  Own(111, 0);
  // Chara 6 lies past the member limit, yet the copy worn there is enough to bring item 111 into
  // the list.
  Record(6).equip[1] = 111;
  Record(1).equip[1] = 0;
  EquipMenu::ItemListMenu& list = Candidates(1, 1);
  // After the remove row the order follows the sort keys, not the ids: 111 has 1, 115 has 3 and
  // 110 has 5.
  EXPECT_EQ(Listed(), (std::vector<std::string>{"-", "111", "115", "110"}));
  EXPECT_EQ(list.cursorIndex, 1) << "an empty slot starts below the remove row";
  EXPECT_EQ(list.topIndex, 0);
  EXPECT_EQ(callbacks_, 1);

  auto* remove = static_cast<EquipMenu::ItemListItem*>(list.rows[0]);
  EXPECT_STREQ(remove->name->GetText(), "Take off");
  EXPECT_TRUE(remove->IsCurrentEquip()) << "nothing to take off";
  EXPECT_EQ(remove->flags & EquipMenu::ItemListItem::kFlagCurrent, 0u) << "the remove row never looks current";

  auto* wornOnly = static_cast<EquipMenu::ItemListItem*>(list.rows[1]);
  EXPECT_EQ(NumberText(wornOnly->ownedNum), "0");
  // The total adds worn copies to owned ones: 0 owned plus the 1 on chara 6.
  EXPECT_EQ(NumberText(wornOnly->totalNum), "1");
  EXPECT_FLOAT_EQ(wornOnly->name->textColor[0], 236.0f / 255.0f) << "not owned";
  auto* owned = static_cast<EquipMenu::ItemListItem*>(list.rows[2]);
  EXPECT_FLOAT_EQ(owned->name->textColor[0], 26.0f / 255.0f);
  EXPECT_FALSE(owned->IsCurrentEquip());

  // The heading belongs to the layout and not to the menu, so this pointer stays good when
  // Candidates replaces the menu below.
  auto* header = static_cast<vrx::ui::Text*>(Find("item_list")->Find("header", 1, false)->Find("name", 1, false));
  EXPECT_STREQ(header->GetText(), "kind9");
  Candidates(1, 2);
  EXPECT_STREQ(header->GetText(), "") << "no heading row for slot 2's kind";

  // With nothing to list, the cursor rests on the remove row.
  Record(6).equip[1] = 0;
  // With 111 taken off chara 6 and these two counts at 0, what is still owned, 113, 114 and 120,
  // is barred from this slot for chara 1.
  for (uint32_t id : {110u, 115u}) Own(id, 0);
  Candidates(1, 1);
  EXPECT_EQ(Listed(), (std::vector<std::string>{"-"}));
  EXPECT_EQ(candidates_->cursorIndex, 0);
}

TEST_F(EquipListsTest, TheWeaponSlotListsNoRemoveRowAndStartsOnTheWornItem) {
  // The sort keys run against the ids, so the worn item 100 comes last. The cursor then has to
  // move to row 2 to find it, which a plain start at row 0 would not pass.
  LoadGear({{100, 11, 2, 3}, {101, 11, 1, 3}, {102, 11, 0, 3}});
  Own(100, 3);
  Own(101, 1);
  Own(102, 1);
  Record(1).equip[0] = 100;
  Record(6).equip[0] = 100;
  Record(2).equip[0] = 100;  // on the bench: still counted as the current party's
  EquipMenu::ItemListMenu& list = Candidates(1, 0);
  EXPECT_EQ(Listed(), (std::vector<std::string>{"102", "101", "100"}));
  EXPECT_EQ(list.cursorIndex, 2);
  auto* worn = static_cast<EquipMenu::ItemListItem*>(list.rows[2]);
  EXPECT_TRUE(worn->IsCurrentEquip());
  EXPECT_NE(worn->flags & EquipMenu::ItemListItem::kFlagCurrent, 0u);
  ASSERT_NE(worn->cover, nullptr);
  EXPECT_FALSE(worn->cover->IsHidden());
  EXPECT_FALSE(worn->equipedIcon->IsHidden());
  // Three owned copies and the worn ones exceed the item's stack limit of 3, so the number stays
  // at 3 instead of reaching 6.
  EXPECT_EQ(NumberText(worn->totalNum), "3") << "owned and worn copies, at most the stack limit";
  // The current item has a third text colour, apart from the 26 of an owned item and the 236 of
  // one that is not owned.
  EXPECT_FLOAT_EQ(worn->name->textColor[0], 168.0f / 255.0f);
  auto* other = static_cast<EquipMenu::ItemListItem*>(list.rows[0]);
  EXPECT_TRUE(other->cover->IsHidden());
  EXPECT_TRUE(other->equipedIcon->IsHidden());

  // A worn item that is not listed puts the cursor on row 0.
  Record(1).equip[0] = 999;
  // The menu has to be set up again, because it is given the worn item only then. 999 is not in
  // the item table, so no row matches it.
  Candidates(1, 0);
  EXPECT_EQ(candidates_->cursorIndex, 0);
}

TEST_F(EquipListsTest, TheScrollArrowShowsWhileRowsLieBelowAndAPressScrollsOneRow) {
  std::vector<Gear> gear;
  // Fourteen items are more than the window shows at once, which is what makes the arrow appear.
  // Using the id as sort key fixes their order.
  for (uint32_t id = 100; id < 114; ++id) gear.push_back({id, 11, static_cast<int32_t>(id)});
  LoadGear(gear);
  for (const Gear& g : gear) Own(g.id, 1);
  EquipMenu::ItemListMenu& list = Candidates(1, 0);
  ASSERT_EQ(list.GetRowCount(), 14);
  ASSERT_NE(list.scrollArrow, nullptr);
  EXPECT_FALSE(list.scrollArrow->IsHidden());
  ASSERT_NE(list.scrollArrow->mouseControl, nullptr);
  // The press is delivered by calling the mouse callback directly. HandleInput then acts on it,
  // returns true for the one-row scroll and uses it up, so the second call returns false and the
  // top row stays.
  list.scrollArrow->mouseControl->callback(list.scrollArrow, vrx::ui::kMousePressPulse, nullptr);
  EXPECT_TRUE(list.HandleInput());
  EXPECT_EQ(list.topIndex, 1);
  EXPECT_FALSE(list.HandleInput()) << "one step per press";
  EXPECT_EQ(list.topIndex, 1);
}

TEST_F(EquipListsTest, TheNewMarkGoesWhenTheCursorLeavesTheRow) {
  LoadGear({{100, 11}, {101, 11}});
  Own(100, 1);
  Own(101, 1);
  // Only 101 is marked as seen, so the two rows differ in nothing but their new mark.
  save_->SetItemSeen(101);
  EquipMenu::ItemListMenu& list = Candidates(1, 0);
  auto* fresh = static_cast<EquipMenu::ItemListItem*>(list.rows[0]);
  auto* seen = static_cast<EquipMenu::ItemListItem*>(list.rows[1]);
  EXPECT_TRUE(seen->newIcon->IsHidden());
  EXPECT_FALSE(fresh->newIcon->IsHidden());
  // Setting up the list puts the cursor on row 0, and that alone records item 100 as seen in the
  // save. The icon does not follow the record at once; it waits for the cursor to leave.
  EXPECT_TRUE(save_->IsItemSeen(100)) << "focused on set-up";
  EXPECT_FALSE(fresh->newIcon->IsHidden()) << "still marked while the cursor is on it";
  // Called directly in place of moving the cursor, so the test covers the row's own handling and
  // not the menu's.
  fresh->OnUnfocus();
  EXPECT_TRUE(fresh->newIcon->IsHidden());
}

TEST_F(EquipListsTest, WearersAreTheEligibleMembersOnceForEachSlotTheyWearTheItemIn) {
  // 130 fits slots 3 and 4, so one member can wear it twice, while 300 is in a category that none
  // of these tests puts in a slot.
  LoadGear({{130, 14}, {100, 11}, {300, 20}});
  Record(1).equip[3] = 130;
  Record(1).equip[4] = 130;
  Record(2).equip[4] = 130;  // on the bench: listed
  Record(5).equip[3] = 130;  // a guest: never listed
  Record(6).equip[3] = 130;  // past the member limit
  // The second argument picks the party list, here list 0, which SetUp filled.
  wearers_ = std::make_unique<EquipMenu::CharaListMenu>(Find("equip_chara_list"), 0, [this] { ++callbacks_; });
  wearers_->Setup(130);
  std::vector<std::pair<int32_t, uint32_t>> rows;
  for (tenvo::ui::ListMenuItem* row : wearers_->rows) {
    auto* wearer = static_cast<EquipMenu::CharaListItem*>(row);
    rows.emplace_back(wearer->chrId, wearer->slot);
  }
  // The back row comes first, with 0xFFFF for its chara. Chara 1 then appears twice, once for slot
  // 3 and once for slot 4, and chara 2 follows from the bench.
  EXPECT_EQ(rows, (std::vector<std::pair<int32_t, uint32_t>>{{0xFFFF, 0}, {1, 3}, {1, 4}, {2, 4}}));
  EXPECT_TRUE(static_cast<EquipMenu::CharaListItem*>(wearers_->rows[0])->IsBackRow());
  EXPECT_EQ(wearers_->cursorIndex, 0);
  EXPECT_EQ(callbacks_, 1);
  auto* header = static_cast<vrx::ui::Text*>(
      Find("equip_chara_list")->Find("header", 1, false)->Find("name", 1, false));
  EXPECT_STREQ(header->GetText(), "kind11");

  // No item, an item of another category and an id missing from the table each give an entirely
  // empty list, without even the back row.
  for (uint32_t none : {0u, 300u, 777u}) {
    wearers_->Setup(none);
    EXPECT_EQ(wearers_->GetRowCount(), 0) << none;
  }
  // Index 4 names no party list, so the same item that gave four rows above now gives none.
  wearers_ = std::make_unique<EquipMenu::CharaListMenu>(Find("equip_chara_list"), 4, [this] { ++callbacks_; });
  wearers_->Setup(130);
  EXPECT_EQ(wearers_->GetRowCount(), 0) << "no party list";
}

}  // namespace
}  // namespace campmenu_equip_lists_test
