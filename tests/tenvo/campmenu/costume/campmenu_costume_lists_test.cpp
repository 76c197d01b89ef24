// The costume page's lists over the sample layout "layout/camp_costume.lay" and a small item,
// costume and party fixture: the slot rows, which costumes a slot lists in what order with what
// counts, marks and looks, which rows can be chosen, where the candidate cursor starts, and which
// members the wearer list shows.
#include "campmenu/costume/campmenu_costume_lists.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "battlestatus/battlestatus_record.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_manager.h"
#include "core/ui/ui_number.h"
#include "core/ui/ui_text.h"
#include "datatable/chara/datatable_battle.h"
#include "datatable/chara/datatable_chara.h"
#include "datatable/items/datatable_item.h"
#include "datatable/text/datatable_name.h"
#include "fieldmap/party/fieldmap_party.h"
#include "tenvo/support/item_fixture.h"
#include "tenvo/support/sample_content.h"

namespace campmenu_costume_lists_test {
namespace {

using item_test::Row;
using tenvo::campmenu::CostumeMenu;
using tenvo::datatable::ItemTableData;
using tenvo::fieldmap::Party;

constexpr int32_t kLayoutId = 40;

// Tests fill this by position, so the field order matters: {521, 16, 1, 5} is id 521, category 16,
// sort key 1 and a stack limit of 5. What is left out falls back to sort key 0, a limit of 9 and
// no letters.
struct Costume {
  uint32_t id;
  uint8_t category;
  int32_t sortKey = 0;
  uint32_t stack = 9;
  const char* letters = "";
};

// Charas 1, 2, 5 and 6 with roster records; 1 and 6 regulars, 2 on the bench, 5 a guest; the
// member limit stops before 6.
class CostumeListsTest : public item_test::ItemFixture {
 protected:
  void SetUp() override {
    ItemFixture::SetUp();
    // The UI manager has to be the current instance before the layout is made from it, and the
    // layout has to exist before a test looks up list roots in it.
    ui_ = std::make_unique<vrx::ui::Manager>();
    vrx::ui::Manager::SetInstance(ui_.get());
    std::string error;
    ASSERT_TRUE(tenvo_test::UseSampleLayout(*ui_, "camp_costume", kLayoutId, &error)) << error;
    layout_ = ui_->CreateLayout(kLayoutId, 4, true);
    ASSERT_NE(layout_, nullptr);
    std::vector<Row> names;
    for (uint16_t chr : {1, 2, 5, 6}) names.push_back(Row().U16(0, chr).U8(56, static_cast<uint8_t>(chr)).Str(64, "rean"));
    Load(tenvo::datatable::kHolderName, {{"NameTableData", sizeof(tenvo::datatable::NameTableData), names, {}}});
    Load(tenvo::datatable::kHolderStatus,
         {{"StatusParam", sizeof(tenvo::datatable::StatusParam), {Row().Str(0, "rean").Flags(8, "M")}, {}}});
    const int32_t charas[] = {1, 2, 5, 6};
    // The roster follows this order, not the order of joining below; tests reach the records by
    // chara id through Record().
    for (uint32_t i = 0; i < 4; ++i) save_->roster[i].chrId = static_cast<uint32_t>(charas[i]);
    Party& party = field_->parties[0];
    ASSERT_TRUE(party.Join(1, 0));
    ASSERT_TRUE(party.Join(6, 0));
    ASSERT_TRUE(party.Join(2, Party::kReserve));
    ASSERT_TRUE(party.Join(5, Party::kGuest));
    // Chara 1 fills the one regular place, so 6 falls past it. The limit bears on the wearer list
    // only: costumes worn by 6 still count among the candidates, and the benched 2 is still listed
    // as a wearer.
    party.memberLimit = 1;
    LoadTexts({{"TXT_CAMP_REMOVE_EQUIP", "Take off"},
               {"TXT_CAMP_BACK", "Back"},
               {"TXT_CAMP_COSTUME_HAIR_DDTSG3T", "Hair"},
               {"TXT_CAMP_COSTUME_ATTACH_AGCDCDK", "Attachments"}});
  }
  void TearDown() override {
    // The lists were built on items of the layout, so they go before the layout is released and
    // before its manager is destroyed.
    slots_.reset();
    candidates_.reset();
    wearers_.reset();
    ui_->ReleaseLayout(layout_);
    ui_.reset();
    vrx::ui::Manager::SetInstance(nullptr);
    ItemFixture::TearDown();
  }
  // Every attached part (category 17) gets an attach row for anyone on part "head".
  void LoadCostumes(const std::vector<Costume>& costumes) {
    std::vector<Row> rows;
    std::vector<Row> attach;
    for (const Costume& c : costumes) {
      rows.push_back(Row()
                         .U32(0, c.id)
                         .U32(4, 0xFFFF)
                         .Flags(8, c.letters)
                         .U8(24, c.category)
                         .U32(184, c.stack)
                         .Str(200, "costume" + std::to_string(c.id))
                         .I32(220, c.sortKey));
      if (c.category == 17) {
        // Since the attached parts share "head", two different ones such as 540 and 541 compete
        // for the same place on the body. The test of attached parts relies on that clash.
        attach.push_back(Row().U16(0, 0xFFFF).U8(2, 1).U16(4, static_cast<uint16_t>(c.id)).Str(32, "head"));
      }
    }
    Load(tenvo::datatable::kHolderItem, {{"ItemTableData", sizeof(ItemTableData), rows, {}}});
    Load(tenvo::datatable::kHolderCostume,
         {{"CostumeParam", sizeof(tenvo::datatable::CostumeParam), attach, {}}});
  }
  vrx::ui::Item* Find(const char* name) { return layout_->root->Find(name, vrx::ui::kFindWholeTree, false); }
  // Dereferences the lookup unchecked, so it is only for the charas given a roster record in
  // SetUp: 1, 2, 5 and 6.
  tenvo::battle::Status& Record(int32_t chrId) { return *save_->FindCharaRecord(static_cast<uint16_t>(chrId)); }
  // Sets the held count outright instead of adding to it, so Own(500, 0) takes the spare copies
  // away. Copies being worn live in the roster records and are not touched.
  void Own(uint32_t id, uint32_t count) { save_->GetItemRecord(id)->count = count; }

  // Builds a new list on each call and destroys the previous one, so row references taken before a
  // call must not be used after it. A chara without a roster record is set up as wearing 0, that
  // is, nothing.
  CostumeMenu::ItemListMenu& Candidates(int32_t chr, uint32_t slot) {
    candidates_ = std::make_unique<CostumeMenu::ItemListMenu>(Find("item_list"), [this] { ++callbacks_; });
    const tenvo::battle::Status* record = save_->FindCharaRecord(static_cast<uint16_t>(chr));
    candidates_->SetupItems(chr, slot, record != nullptr ? record->equip[slot] : 0);
    return *candidates_;
  }
  CostumeMenu::ItemListItem& Candidate(int32_t index) const {
    return *static_cast<CostumeMenu::ItemListItem*>(candidates_->rows[static_cast<uint64_t>(index)]);
  }
  // The candidate rows: "-" for the remove row, else the item id.
  std::vector<std::string> Listed() const {
    std::vector<std::string> out;
    for (int32_t i = 0; i < candidates_->GetRowCount(); ++i) {
      out.push_back(Candidate(i).IsRemoveRow() ? "-" : std::to_string(Candidate(i).row->id));
    }
    return out;
  }
  static std::string NumberText(vrx::ui::Item* item) {
    // A missing item gives "?", which makes a comparison fail with a readable text instead of
    // crashing on a null pointer.
    return item != nullptr ? std::string(static_cast<vrx::ui::Number*>(item)->text.CStr()) : "?";
  }
  std::string HeaderText(const char* list) {
    return static_cast<vrx::ui::Text*>(Find(list)->Find("header", 1, false)->Find("name", 1, false))->GetText();
  }

  std::unique_ptr<vrx::ui::Manager> ui_;
  vrx::ui::Layout* layout_ = nullptr;
  std::unique_ptr<CostumeMenu::CostumeListMenu> slots_;
  std::unique_ptr<CostumeMenu::ItemListMenu> candidates_;
  std::unique_ptr<CostumeMenu::CharaListMenu> wearers_;
  // Counts the calls from whichever list was given the counting callback. It is never reset within
  // a test, so a check on it covers what has run so far.
  int32_t callbacks_ = 0;
};

TEST_F(CostumeListsTest, SlotRowsAreSlotsFiveToNineAndMarkNamesOfCharasOutsideTheParty) {
  // Icons are not the categories: slot 5 lists category 15 under icon 16, slots 6 to 8 list 17
  // under 17, and slot 9 lists 16 under 18. The array is indexed by slot - 5.
  const uint32_t icons[] = {16, 17, 17, 17, 18};
  for (uint32_t slot = 5; slot <= 9; ++slot) EXPECT_EQ(tenvo::campmenu::GetCostumeSlotIcon(slot), icons[slot - 5]);
  // Slot 4 lies just below the costume slots and must answer "no category".
  EXPECT_EQ(tenvo::campmenu::GetCostumeSlotCategory(4), 0u);
  LoadCostumes({{500, 15}, {520, 16}});
  Record(1).equip[5] = 500;
  Record(1).equip[9] = 520;
  // The constructor fills the five rows by itself and reports once through the callback; no set-up
  // call follows, unlike with the candidate and wearer lists.
  slots_ = std::make_unique<CostumeMenu::CostumeListMenu>(Find("costume_root"), 0, [this] { ++callbacks_; }, 1);
  ASSERT_EQ(slots_->GetRowCount(), 5);
  EXPECT_EQ(callbacks_, 1);
  const char* names[] = {"costume500", "", "", "", "costume520"};
  for (int32_t i = 0; i < 5; ++i) {
    auto* row = static_cast<CostumeMenu::CostumeListItem*>(slots_->rows[static_cast<uint64_t>(i)]);
    EXPECT_EQ(row->slot, static_cast<uint32_t>(5 + i));
    ASSERT_NE(row->itemName, nullptr);
    EXPECT_STREQ(row->itemName->GetText(), names[i]) << i;
    EXPECT_FLOAT_EQ(row->itemName->textColor[1], 1.0f);
  }
  // The cursor starts on row 0, which is slot 5, and the focused row is already shifted to its
  // focus position.
  EXPECT_EQ(slots_->GetCursorSlot(), 5u);
  EXPECT_EQ(slots_->GetCursorItemId(), 500u);
  EXPECT_FLOAT_EQ(slots_->GetCursorRow()->root->translation.current.x, CostumeMenu::CostumeListItem::kFocusX);

  // Not in party list 0, no chara, or a party-list index past the four lists.
  for (auto [list, chr] : std::vector<std::pair<int32_t, int32_t>>{{0, 9}, {0, 0xFFFF}, {4, 1}}) {
    slots_ = std::make_unique<CostumeMenu::CostumeListMenu>(Find("costume_root"), list, nullptr, chr);
    auto* row = static_cast<CostumeMenu::CostumeListItem*>(slots_->rows[0]);
    // 0.9254902 is 236/255 and 0.5882353 is 150/255; a party member's name has 1.0 in the first of
    // these two components, as checked above. The pair {4, 1} shows that chara 1 counts as outside
    // when the list index itself is out of range.
    EXPECT_FLOAT_EQ(row->itemName->textColor[1], 0.9254902f) << list << " " << chr;
    EXPECT_FLOAT_EQ(row->itemName->textColor[2], 0.5882353f);
  }
}

TEST_F(CostumeListsTest, CandidatesAreTheSlotsOwnedOrWornCostumesBySortKeyInTableOrderOnTies) {
  LoadCostumes({{520, 16, 5, 9},              // owned
                {521, 16, 1, 5},              // owned 4, worn by 1, 2 (benched) and 6: total capped at 5
                {522, 16, 0},                 // only a guest wears it
                {523, 16, 0, 9, "T"},         // kept out of lists
                {524, 16, 5, 9},              // owned, same key as 520: after it
                {525, 16, 2, 9},              // worn by 6 only, none held
                {500, 15, 0}});               // another slot's category
  // 523 and 500 are held on purpose: their absence from the list then comes from the letter "T"
  // and the other category, not from there being no copy.
  for (uint32_t id : {520u, 523u, 524u, 500u}) Own(id, 1);
  Own(521, 4);
  Record(1).equip[9] = 521;
  Record(2).equip[9] = 521;
  Record(6).equip[5] = 521;  // a slot-9 costume held in another slot still counts as worn
  Record(6).equip[9] = 525;
  Record(5).equip[9] = 522;  // a guest's costumes do not count
  CostumeMenu::ItemListMenu& list = Candidates(1, 9);
  // Keys put 521 (1) before 525 (2) and then 520 and 524, which tie on 5 and keep their table
  // order. Row 0 is the remove row, so the candidates start at row 1.
  EXPECT_EQ(Listed(), (std::vector<std::string>{"-", "521", "525", "520", "524"}));
  EXPECT_EQ(HeaderText("item_list"), "Hair");
  EXPECT_EQ(list.cursorIndex, 1) << "on the worn costume";
  EXPECT_EQ(callbacks_, 1);

  CostumeMenu::ItemListItem& worn = Candidate(1);
  // Four spare copies and three worn by 1, 2 and 6 make 7, which the stack limit cuts to 5. The
  // held number shows the spares alone.
  EXPECT_EQ(NumberText(worn.ownedNum), "4");
  EXPECT_EQ(NumberText(worn.totalNum), "5");
  EXPECT_TRUE(worn.IsDisabled()) << "the slot holds it";
  EXPECT_NE(worn.flags & CostumeMenu::ItemListItem::kFlagDisabled, 0u);
  EXPECT_FALSE(worn.cover->IsHidden());
  EXPECT_FALSE(worn.equipedIcon->IsHidden());
  EXPECT_FLOAT_EQ(worn.name->textColor[0], 168.0f / 255.0f);

  // Nobody holds a spare 525, but 6 wears one, so the row can still be chosen; only its name
  // colour differs, 236/255 here against 26/255 for a costume in stock and 168/255 for a disabled
  // row.
  CostumeMenu::ItemListItem& noneHeld = Candidate(2);
  EXPECT_FALSE(noneHeld.IsDisabled());
  EXPECT_EQ(NumberText(noneHeld.ownedNum), "0");
  EXPECT_FLOAT_EQ(noneHeld.name->textColor[0], 236.0f / 255.0f);
  EXPECT_TRUE(noneHeld.cover->IsHidden());
  EXPECT_TRUE(noneHeld.equipedIcon->IsHidden());
  EXPECT_FLOAT_EQ(Candidate(3).name->textColor[0], 26.0f / 255.0f);

  auto& remove = Candidate(0);
  EXPECT_STREQ(remove.name->GetText(), "Take off");
  EXPECT_FALSE(remove.IsDisabled()) << "the slot holds a costume";
  // With the slot emptied, 521 stays listed thanks to its four spares, but the remove row has
  // nothing to act on. The list is built anew to show this, so the rows are fetched again.
  Record(1).equip[9] = 0;
  Candidates(1, 9);
  EXPECT_TRUE(Candidate(0).IsDisabled()) << "nothing to take off";
  EXPECT_EQ(candidates_->cursorIndex, 1) << "an empty slot starts on the first candidate";
  EXPECT_EQ(Candidates(9, 9).GetRowCount(), 1) << "a chara without a name row may wear nothing";
  EXPECT_TRUE(Candidate(0).IsDisabled());

  // With nothing to list, the cursor rests on the remove row.
  Candidates(1, 5);
  // Chara 6 still holds 521 in slot 5, yet it does not show up here: a slot lists costumes by
  // their category, not by where they are worn.
  EXPECT_EQ(Listed(), (std::vector<std::string>{"-", "500"}));
  Own(500, 0);
  Candidates(1, 5);
  EXPECT_EQ(Listed(), (std::vector<std::string>{"-"}));
  EXPECT_EQ(candidates_->cursorIndex, 0);
}

TEST_F(CostumeListsTest, AnAttachedPartInOneSlotIsDisabledInTheOthersAndMarkedOnlyWhereItIs) {
  LoadCostumes({{540, 17, 0}, {541, 17, 1}});
  Own(540, 1);
  // 541 is worn by nobody, so it needs a spare copy to be listed at all.
  Own(541, 1);
  Record(1).equip[6] = 540;
  // Slot 7 is empty while slot 6 holds 540 on "head". Wearing either part here would put a second
  // one on "head", so both rows are disabled, and the empty slot disables the remove row too.
  Candidates(1, 7);
  EXPECT_EQ(Listed(), (std::vector<std::string>{"-", "540", "541"}));
  EXPECT_EQ(HeaderText("item_list"), "Attachments");
  EXPECT_TRUE(Candidate(1).IsDisabled()) << "worn in slot 6 already";
  EXPECT_TRUE(Candidate(1).equipedIcon->IsHidden());
  EXPECT_TRUE(Candidate(2).IsDisabled()) << "the same part as the one in slot 6";
  EXPECT_TRUE(Candidate(0).IsDisabled());
  // Seen from slot 6, 540 is the part in the slot, so it is disabled and marked as equipped.
  // Choosing 541 would free "head" first, so that row is open.
  Candidates(1, 6);
  EXPECT_TRUE(Candidate(1).IsDisabled());
  EXPECT_FALSE(Candidate(1).equipedIcon->IsHidden());
  EXPECT_FALSE(Candidate(2).IsDisabled()) << "replaces the part in the same slot";
}

TEST_F(CostumeListsTest, FocusingACandidateMarksItSeenAndItsNewMarkGoesWhenTheCursorLeaves) {
  LoadCostumes({{500, 15, 0}, {501, 15, 1}});
  Own(500, 1);
  Own(501, 1);
  // 501 is seen beforehand and 500 is not, so the two rows differ only in their new mark.
  save_->SetItemSeen(501);
  Candidates(1, 5);
  CostumeMenu::ItemListItem& fresh = Candidate(1);
  EXPECT_TRUE(Candidate(2).newIcon->IsHidden());
  // The slot is empty, so set-up focuses row 1 and writes 500 as seen to the save at once. The
  // row's icon is separate from that record and stays until the row loses the focus.
  EXPECT_TRUE(save_->IsItemSeen(500)) << "focused on set-up";
  EXPECT_FALSE(fresh.newIcon->IsHidden()) << "still marked while the cursor is on it";
  fresh.OnUnfocus();
  EXPECT_TRUE(fresh.newIcon->IsHidden());
}

TEST_F(CostumeListsTest, WearersAreTheEligibleMembersOnceForEachSlotTheyWearTheCostumeIn) {
  // 540 may be worn in slots 6 to 8 and 520 in slot 9, while 300 has a category that no costume
  // slot takes.
  LoadCostumes({{540, 17}, {520, 16}, {300, 20}});
  Record(1).equip[6] = 540;
  Record(1).equip[8] = 540;
  Record(2).equip[7] = 540;  // on the bench: listed
  Record(5).equip[6] = 540;  // a guest: never listed
  Record(6).equip[6] = 540;  // past the member limit
  wearers_ = std::make_unique<CostumeMenu::CharaListMenu>(Find("equip_chara_list"), 0, [this] { ++callbacks_; });
  wearers_->Setup(540);
  std::vector<std::pair<int32_t, uint32_t>> rows;
  for (tenvo::ui::ListMenuItem* row : wearers_->rows) {
    auto* wearer = static_cast<CostumeMenu::CharaListItem*>(row);
    rows.emplace_back(wearer->chrId, wearer->slot);
  }
  // The back row comes first with chara 0xFFFF and slot 0. Chara 1 appears twice, once for slot 6
  // and once for slot 8, since taking a costume over has to know which slot to empty.
  EXPECT_EQ(rows, (std::vector<std::pair<int32_t, uint32_t>>{{0xFFFF, 0}, {1, 6}, {1, 8}, {2, 7}}));
  EXPECT_TRUE(wearers_->GetCursorRow()->IsBackRow());
  EXPECT_EQ(callbacks_, 1);
  EXPECT_EQ(HeaderText("equip_chara_list"), "Attachments");

  Record(6).equip[9] = 520;
  Record(1).equip[9] = 520;
  // Setting up again replaces the rows: 6 wears 520 as well but is past the member limit, which
  // leaves the back row and chara 1.
  wearers_->Setup(520);
  EXPECT_EQ(wearers_->GetRowCount(), 2) << "the back row and chara 1";
  // No item, an item that is no costume, and an id without a table row each clear the list
  // completely; not even the back row remains.
  for (uint32_t none : {0u, 300u, 777u}) {
    wearers_->Setup(none);
    EXPECT_EQ(wearers_->GetRowCount(), 0) << none;
  }
}

}  // namespace
}  // namespace campmenu_costume_lists_test
