// The item rules over the save data: icons, add limits, equipment slots and changes with their
// inventory bookkeeping, quartz checks, orbment slots, party counts and cooking flags.
#include "item/item_manager.h"

#include <gtest/gtest.h>

#include "battlestatus/battlestatus_record.h"
#include "datatable/chara/datatable_battle.h"
#include "datatable/chara/datatable_chara.h"
#include "datatable/items/datatable_item.h"
#include "datatable/text/datatable_notebook.h"
#include "datatable/text/datatable_name.h"
#include "tenvo/support/item_fixture.h"

namespace item_manager_test {
namespace {

using item_test::Row;
using tenvo::battle::Status;
using tenvo::datatable::ItemTableData;
using tenvo::item::Manager;

// Owner value of an item row that is restricted to nobody; item 103 of the fixture holds 2
// instead.
constexpr uint32_t kAnyone = 0xFFFF;

// Sets the fields that the rules read most: id at 0, owner at 4, category at 24 and stack limit at
// 184. Tests chain further setters onto the returned row for flags or an icon.
Row Item(uint32_t id, uint8_t category, uint32_t stack = 99, uint32_t chr = kAnyone) {
  return Row().U32(0, id).U32(4, chr).U8(24, category).U32(184, stack);
}

// Characters 1 (male, saved), 2 (female, saved) and 7 (no roster slot); items of every kind.
class ItemManagerTest : public item_test::ItemFixture {
 protected:
  // A character's sex is found in two steps: the name row gives the string at 64, and the status
  // row of that string carries M or F. Character 7 shares the string of character 1, so when it is
  // refused the cause is its missing record and not a missing row.
  void SetUp() override {
    ItemFixture::SetUp();
    Load(tenvo::datatable::kHolderName,
         {{"NameTableData",
           sizeof(tenvo::datatable::NameTableData),
           {Row().U16(0, 1).U8(56, 1).Str(64, "rean"), Row().U16(0, 2).U8(56, 2).Str(64, "alisa"),
            Row().U16(0, 7).Str(64, "rean")},
           {}}});
    Load(tenvo::datatable::kHolderStatus, {{"StatusParam",
                                            sizeof(tenvo::datatable::StatusParam),
                                            {Row().Str(0, "rean").Flags(8, "M"), Row().Str(0, "alisa").Flags(8, "F")},
                                            {}}});
    // Equipment stacks to 5 and quartz to 9, low enough to fill in one assignment. The category
    // decides the slot: 11 and 12 are slots 0 and 1, 15 is slot 5, 18 is quartz.
    std::vector<Row> items = {Item(100, 11, 5), Item(101, 12, 5), Item(102, 15, 5), Item(103, 11, 5, 2),
                              Item(200, 18, 9), Item(201, 18, 9), Item(202, 18, 9), Item(203, 18, 9),
                              Item(204, 18, 9)};
    items.push_back(Item(104, 12, 5).Flags(16, "M"));
    // Sepith rows have a stack limit of 0, since their amounts are kept in the save data's
    // counters under a cap of their own.
    for (uint32_t id = 310; id <= 318; ++id) items.push_back(Item(id, 20, 0));
    Load(tenvo::datatable::kHolderItem, {{"ItemTableData", sizeof(ItemTableData), items, {}}});
    // Slot i holds character i + 1, so slot index and character id differ by one. Character 3 gets
    // a record too, though it has no name row.
    for (uint32_t i = 0; i < 3; ++i) {
      save_->roster[i].chrId = static_cast<int32_t>(i + 1);
    }
  }
  // Orbment slots of character 1: (line, position, element, initial state, cost of sepith 310);
  // with `opened` its record's slots open as a new game's slot command opens them, by the initial
  // states.
  void LoadOrbment(const std::vector<std::tuple<uint8_t, uint8_t, uint8_t, uint8_t, uint16_t>>& slots,
                   const std::vector<Row>& quartz, bool opened = false) {
    // A slot's number is its place in the list, so the order of the tuples fixes the slot numbers
    // that the tests use.
    std::vector<Row> rows;
    uint32_t slot = 0;
    for (const auto& [line, position, element, initial, cost] : slots) {
      rows.push_back(Row().I32(0, 1).U8(4, line).U8(5, position).U8(6, element).U8(7, initial).U16(12, cost));
      // Table and record are separate: the table says how a slot starts, the record whether it is
      // open now. Without this copy the record stays as the fixture left it. The bound keeps a
      // longer list from writing past the record's slots.
      if (opened && slot < Status::kQuartzSlotCount) Record(1).slotLevel[slot] = initial;
      ++slot;
    }
    // Slots and quartz share one holder and are loaded together, even where a test needs only one
    // of the two.
    Load(tenvo::datatable::kHolderOrbment, {{"OrbmentSlotParam", 32, rows, {}}, {"QuartzParam", 40, quartz, {}}});
  }
  const ItemTableData* Find(uint32_t id) const { return tables_.GetItemTable()->FindItem(id); }
  uint32_t Count(uint32_t id) { return save_->GetItemCount(id); }
  // Dereferences the lookup without a check, so it is only for characters with a record, here 1 to
  // 3.
  Status& Record(int32_t chrId) { return *save_->FindCharaRecord(static_cast<uint16_t>(chrId)); }
};

// A value at offset 26 wins: item 5 is otherwise the same as item 1 but shows 77, not 24. Sepith
// go by id, 112 + (id - 310), so 317 gives 119. For category 11 the icon depends on the owner, 24
// for character 3 and 0 for character 9. The rest follow their category, and a null row gives 0.
TEST_F(ItemManagerTest, IconsComeFromTheRowTheSepithIdOrTheCategory) {
  Load(tenvo::datatable::kHolderItem,
       {{"ItemTableData",
         sizeof(ItemTableData),
         {Item(1, 11, 1, 3), Item(2, 11, 1, 9), Item(3, 12), Item(4, 18), Item(5, 11, 1, 3).U16(26, 77), Item(6, 1),
          Item(7, 2), Item(8, 15), Item(9, 16), Item(10, 17), Item(11, 19), Item(12, 13), Item(13, 14), Item(310, 0),
          Item(317, 0)},
         {}}});
  const std::pair<uint32_t, uint32_t> cases[] = {{1, 24},  {2, 0},  {3, 2},  {4, 0},   {5, 77},  {6, 1},
                                                 {7, 5},   {8, 16}, {9, 18}, {10, 17}, {11, 14}, {12, 3},
                                                 {13, 4},  {310, 112}, {317, 119}};
  for (const auto& [id, icon] : cases) EXPECT_EQ(items_.GetIconId(Find(id)), icon) << id;
  EXPECT_EQ(items_.GetIconId(nullptr), 0u);
}

// Sepith 317 is counter 7, capped at 99999: one more fits at 99998 and none at the cap. Item 100
// goes by its limit of 5, so with 4 held 1 fits and 2 don't. A null row is refused even for an
// amount of 0.
TEST_F(ItemManagerTest, AddLimitsAreTheSepithCapOrTheStackLimit) {
  save_->counters[7] = 99998;
  EXPECT_TRUE(items_.CanAddItem(Find(317), 1));
  save_->counters[7] = 99999;
  EXPECT_FALSE(items_.CanAddItem(Find(317), 1));
  save_->GetItemRecord(100)->count = 4;
  EXPECT_TRUE(items_.CanAddItem(Find(100), 1));
  EXPECT_FALSE(items_.CanAddItem(Find(100), 2));
  EXPECT_FALSE(items_.CanAddItem(nullptr, 0));
}

// The ids equal the categories here, so each pair reads as category and slot. The result 10 is one
// past the last slot and means none, for quartz as well as for an id without a row.
TEST_F(ItemManagerTest, EquipSlotFollowsTheCategory) {
  Load(tenvo::datatable::kHolderItem,
       {{"ItemTableData",
         sizeof(ItemTableData),
         {Item(11, 11), Item(12, 12), Item(13, 13), Item(14, 14), Item(15, 15), Item(16, 16), Item(17, 17),
          Item(18, 18)},
         {}}});
  const std::pair<int32_t, uint32_t> cases[] = {{11, 0}, {12, 1}, {13, 2}, {14, 3}, {15, 5},
                                                {16, 9}, {17, 6}, {18, 10}, {99, 10}};
  for (const auto& [id, slot] : cases) EXPECT_EQ(items_.GetEquipSlot(id, nullptr), slot) << id;
  // A row that is passed in decides and the id is not looked up: 99 has no row, yet the answer is
  // the slot of category 15.
  EXPECT_EQ(items_.GetEquipSlot(99, Find(15)), 5u);
}

TEST_F(ItemManagerTest, OnlySavedCharactersTakeEquipmentOrQuartz) {
  save_->GetItemRecord(100)->count = 1;
  // Three ways to have no record: names but no roster slot, no rows at all, and the value that
  // stands for nobody. The log is cleared each round so that a message can't be left over from the
  // character before.
  for (int32_t chr : {7, 9, 0xFFFF}) {
    capture_.Clear();
    EXPECT_FALSE(items_.SetEquip(chr, 0, 100, false));
    EXPECT_NE(Log().find("SetEquip:セーブ対象のキャラではありません(chrid = " + std::to_string(chr) + ")"),
              std::string::npos)
        << Log();
    EXPECT_FALSE(items_.SetOrbmentQuartz(chr, 0, 200, true));
    EXPECT_NE(Log().find("SetOrbmentQuartz:セーブ対象のキャラではありません(chrid = " + std::to_string(chr) + ")"),
              std::string::npos);
  }
  // A refusal must come before any bookkeeping, or the item would leave the inventory without
  // being worn.
  EXPECT_EQ(Count(100), 1u);
  // No item or a slot out of range fails quietly.
  capture_.Clear();
  // Character 7 would be logged, so the empty log shows that item and slot are checked before the
  // character.
  EXPECT_FALSE(items_.SetEquip(7, 0, 0, false));
  EXPECT_FALSE(items_.SetEquip(7, 10, 100, false));
  EXPECT_EQ(Log(), "");
}

// With the last argument false the inventory moves along. Item 100 goes from 1 in stock to 0 and
// onto the character; putting on 101 takes one of its 2 and returns 100 to 1. Items of categories
// 11 and 12 both go into slot 0, as the slot is not compared with the category.
TEST_F(ItemManagerTest, EquippingTakesFromTheInventoryAndGivesTheOldItemBack) {
  save_->GetItemRecord(100)->count = 1;
  ASSERT_TRUE(items_.SetEquip(1, 0, 100, false));
  EXPECT_EQ(Record(1).equip[0], 100u);
  EXPECT_EQ(Count(100), 0u);
  EXPECT_FALSE(items_.SetEquip(1, 0, 100, false)) << "none left in stock";

  save_->GetItemRecord(101)->count = 2;
  ASSERT_TRUE(items_.SetEquip(1, 0, 101, false));
  EXPECT_EQ(Record(1).equip[0], 101u);
  EXPECT_EQ(Count(100), 1u);
  EXPECT_EQ(Count(101), 1u);

  EXPECT_EQ(items_.RemoveEquip(1, 0), Manager::kRemoved);
  EXPECT_EQ(Record(1).equip[0], 0u);
  EXPECT_EQ(Count(101), 2u);
  EXPECT_EQ(items_.RemoveEquip(1, 0), Manager::kNothingToRemove);
  // A slot out of range and an unknown character give the same code as an empty slot.
  EXPECT_EQ(items_.RemoveEquip(1, 10), Manager::kNothingToRemove);
  EXPECT_EQ(items_.RemoveEquip(9, 0), Manager::kNothingToRemove);
  // Written straight into the record, since SetEquip would not put on an item without a row.
  // Removal has no stack limit to check then and reports the missing row.
  Record(1).equip[4] = 999;
  EXPECT_EQ(items_.RemoveEquip(1, 4), Manager::kNoItemRow);
}

// Taking off item 100 would make 6 of a stack of 5. The swap is refused before anything moves: the
// slot and both counts stay as they were.
TEST_F(ItemManagerTest, AFullStackKeepsTheOldItemOnUnlessItIsAnAccessory) {
  // Item 100 (weapon) and 102 (category 15) at their stack limit of 5, one of each worn.
  Record(1).equip[0] = 100;
  Record(1).equip[5] = 102;
  save_->GetItemRecord(100)->count = 5;
  save_->GetItemRecord(102)->count = 5;
  save_->GetItemRecord(101)->count = 1;
  EXPECT_FALSE(items_.SetEquip(1, 0, 101, false));
  EXPECT_EQ(Record(1).equip[0], 100u);
  EXPECT_EQ(Count(100), 5u);
  EXPECT_EQ(Count(101), 1u);
  EXPECT_EQ(items_.RemoveEquip(1, 0), Manager::kInventoryFull);

  // For the worn item of category 15 the swap goes through instead. Its count stays at the limit
  // of 5, and item 101 is taken from stock as usual.
  ASSERT_TRUE(items_.SetEquip(1, 5, 101, false));
  EXPECT_EQ(Record(1).equip[5], 101u);
  EXPECT_EQ(Count(102), 5u) << "the surplus copy is dropped";
  EXPECT_EQ(Count(101), 0u);
}

// True as the last argument leaves the inventory alone: item 101 goes on although none is held,
// and item 100 is replaced without being given back.
TEST_F(ItemManagerTest, WithoutInventoryOnlyTheSlotIsRewritten) {
  Record(1).equip[0] = 100;
  ASSERT_TRUE(items_.SetEquip(1, 0, 101, true));
  EXPECT_EQ(Record(1).equip[0], 101u);
  EXPECT_EQ(Count(100), 0u);
  EXPECT_EQ(Count(101), 0u);
}

// Item 104 is flagged M, so character 1 may wear it and character 2 not; item 103 names character
// 2 as its owner. No stock is set up here, as the question is whether an item may be worn and not
// whether one is at hand.
TEST_F(ItemManagerTest, RestrictionsOfCharacterAndSexDecideWhoMayEquip) {
  EXPECT_TRUE(items_.CanEquip(1, 1, 104));
  EXPECT_FALSE(items_.CanEquip(2, 1, 104)) << "male only";
  EXPECT_TRUE(items_.CanEquip(2, 0, 103));
  EXPECT_FALSE(items_.CanEquip(1, 0, 103)) << "restricted to character 2";
  EXPECT_FALSE(items_.CanEquip(1, 10, 100));
  EXPECT_FALSE(items_.CanEquip(1, 0, 999));
  EXPECT_FALSE(items_.CanEquip(5, 0, 100)) << "no name row";
  // Any slot: the menus choose it, the rule does not compare it with the category.
  EXPECT_TRUE(items_.CanEquip(1, 9, 100));
}

TEST_F(ItemManagerTest, QuartzChecksGiveTheirCodes) {
  // Slots 0-3 open on lines 0, 0, 1, 1; slot 4 closed; slot 5 only for element 3.
  LoadOrbment({{0, 0, 0, 1, 0}, {0, 1, 0, 1, 0}, {1, 1, 0, 1, 0}, {1, 2, 0, 1, 0}, {2, 1, 0, 0, 0}, {2, 2, 3, 1, 0}},
              {Row().U16(0, 200).U8(2, 1).Flags(8, "L"), Row().U16(0, 201).U8(2, 1).Flags(8, "L"),
               Row().U16(0, 202).U8(2, 2).Flags(8, "S"), Row().U16(0, 203).U8(2, 2).Flags(8, "S"),
               Row().U16(0, 204).U8(2, 3)},
              true);
  Record(1).quartz[0] = 200;
  EXPECT_EQ(items_.CheckQuartz(1, 1, 201), Manager::kQuartzGroupInLine);
  EXPECT_EQ(items_.CheckQuartz(1, 2, 201), Manager::kQuartzAllowed);
  Record(1).quartz[3] = 202;
  EXPECT_EQ(items_.CheckQuartz(1, 1, 203), Manager::kQuartzGroupInOrbment);
  EXPECT_EQ(items_.CheckQuartz(1, 0, 200), Manager::kQuartzRefused) << "already in this slot";
  EXPECT_EQ(items_.CheckQuartz(1, 5, 204), Manager::kQuartzRefused) << "element";
  EXPECT_EQ(items_.CheckQuartz(1, 6, 204), Manager::kQuartzRefused);
  EXPECT_EQ(items_.CheckQuartz(1, 1, 100), Manager::kQuartzRefused) << "no quartz row";

  EXPECT_EQ(items_.CheckQuartz(1, 4, 204), Manager::kQuartzRefused) << "closed slot";
  // Opening the slot changes the record, and the same check then passes without the table being
  // loaded again.
  items_.SetOrbmentSlotState(1, 4, 1);
  EXPECT_EQ(Record(1).slotLevel[4], 1u);
  EXPECT_EQ(items_.CheckQuartz(1, 4, 204), Manager::kQuartzAllowed);
  // The record decides, not the table: a slot open from the start that the record has closed.
  items_.SetOrbmentSlotState(1, 2, 0);
  EXPECT_EQ(items_.CheckQuartz(1, 2, 201), Manager::kQuartzRefused) << "closed in the record";
}

// Setting 201 over 200 takes one 201 and returns the 200, so the counts end at 0 and 1. With 9 of
// 201 in stock, its limit, the worn one can't go back: removal reports a full inventory and a swap
// is refused with the slot unchanged.
TEST_F(ItemManagerTest, SettingQuartzMovesItBetweenInventoryAndSlot) {
  LoadOrbment({{0, 0, 0, 1, 0}}, {Row().U16(0, 200).U8(2, 1), Row().U16(0, 201).U8(2, 2)}, true);
  save_->GetItemRecord(200)->count = 1;
  save_->GetItemRecord(201)->count = 1;
  // Refused even though the last argument takes the inventory out of play: an item must have a
  // quartz row.
  EXPECT_FALSE(items_.SetOrbmentQuartz(1, 0, 100, true)) << "not a quartz";
  ASSERT_TRUE(items_.SetOrbmentQuartz(1, 0, 200, false));
  ASSERT_TRUE(items_.SetOrbmentQuartz(1, 0, 201, false));
  EXPECT_EQ(Record(1).quartz[0], 201u);
  EXPECT_EQ(Count(200), 1u);
  EXPECT_EQ(Count(201), 0u);
  save_->GetItemRecord(201)->count = 9;
  EXPECT_EQ(items_.RemoveOrbmentQuartz(1, 0), Manager::kInventoryFull);
  EXPECT_FALSE(items_.SetOrbmentQuartz(1, 0, 200, false)) << "the old quartz has no room";
  EXPECT_EQ(Record(1).quartz[0], 201u);
  save_->GetItemRecord(201)->count = 0;
  EXPECT_EQ(items_.RemoveOrbmentQuartz(1, 0), Manager::kRemoved);
  EXPECT_EQ(Count(201), 1u);
  EXPECT_EQ(items_.RemoveOrbmentQuartz(1, 0), Manager::kNothingToRemove);
}

// Slots open in order along their line. The records are left closed here, so slot 1 is refused
// even though the table starts slot 0 open; only the stored state counts. Slot 2 waits for slot 1
// in the same way.
TEST_F(ItemManagerTest, ASlotOpensAfterItsPredecessorAndChecksButKeepsTheSepith) {
  // Slot 0 the centre, slots 1 and 2 positions 1 and 2 of line 1 (slot 2 costs 5 of sepith 310).
  LoadOrbment({{0, 0, 0, 1, 0}, {1, 1, 0, 0, 0}, {1, 2, 0, 0, 5}}, {});
  EXPECT_TRUE(items_.CanOpenOrbmentSlot(1, 0, true));
  EXPECT_FALSE(items_.CanOpenOrbmentSlot(1, 1, false)) << "slot 0 was never stored open";
  items_.SetOrbmentSlotState(1, 0, 1);
  EXPECT_TRUE(items_.CanOpenOrbmentSlot(1, 1, false));
  EXPECT_FALSE(items_.CanOpenOrbmentSlot(1, 2, false));
  items_.SetOrbmentSlotState(1, 1, 1);
  EXPECT_TRUE(items_.CanOpenOrbmentSlot(1, 2, false));
  // The last argument brings in the cost: 4 of sepith 310 are short of 5, and exactly 5 are
  // enough. The check only answers the question, and paying is left to whoever opens the slot.
  save_->counters[0] = 4;
  EXPECT_FALSE(items_.CanOpenOrbmentSlot(1, 2, true));
  save_->counters[0] = 5;
  EXPECT_TRUE(items_.CanOpenOrbmentSlot(1, 2, true));
  EXPECT_EQ(save_->counters[0], 5u);
  EXPECT_FALSE(items_.CanOpenOrbmentSlot(1, 3, false));
  EXPECT_FALSE(items_.CanOpenOrbmentSlot(9, 0, false));
}

// Party 0 counts two quartz of character 1 and one of character 2, which makes 3. Character 3 is
// listed twice, and its first entry has flag 0x2, so the later unflagged entry doesn't bring it
// back. The roster count ignores parties and flags and arrives at 4.
TEST_F(ItemManagerTest, PartyCountsSkipFlaggedMembersAndCountEverySlot) {
  Record(1).quartz[0] = 200;
  Record(1).quartz[4] = 200;
  Record(2).quartz[1] = 200;
  Record(3).quartz[1] = 200;
  Record(1).equip[0] = 100;
  Record(1).level = 30;
  Record(2).level = 45;
  Record(3).level = 90;
  tenvo::fieldmap::Party& party = field_->parties[0];
  party.entries[0] = {1, 0};
  party.entries[1] = {3, 0x2};
  party.entries[2] = {2, 0};
  party.entries[3] = {3, 0};  // the first entry of character 3 decides
  party.count = 4;
  // The index -1 stands for the current party. Other indexes outside the list, such as -2 and 4,
  // count nothing.
  EXPECT_EQ(items_.CountEquippedInParty(-1, Find(200)), 3u);
  EXPECT_EQ(items_.CountEquippedInParty(0, Find(100)), 1u);
  EXPECT_EQ(items_.CountEquippedInParty(1, Find(200)), 0u);
  EXPECT_EQ(items_.CountEquippedInParty(4, Find(200)), 0u);
  EXPECT_EQ(items_.CountEquippedInParty(-2, Find(200)), 0u);
  EXPECT_EQ(items_.CountEquippedInParty(-1, Find(310)), 0u) << "not equipment";
  EXPECT_EQ(items_.CountEquippedInRoster(Find(200)), 4u);
  // The level 90 of the flagged character 3 is left out, which leaves 45.
  EXPECT_EQ(items_.GetPartyMaxLevel(), 45);
  // A party without members has the maximum level 0.
  field_->partyIndex = 2;
  EXPECT_EQ(items_.GetPartyMaxLevel(), 0);
}

// A dish row names three items, at 4, 8 and 12, and the cooked flag is kept only on the first.
// Marking 400 therefore answers for 401 and 402 too. An item in no dish row, such as 404, is
// simply not cooked.
TEST_F(ItemManagerTest, CookingFlagsComeFromTheDishRecord) {
  Load(tenvo::datatable::kHolderNoteMenu,
       {{"NoteCookItem", sizeof(tenvo::datatable::NoteCookItem), {Row().I32(4, 400).I32(8, 401).I32(12, 402), Row().I32(4, 5000).I32(8, 403)}, {}},
        {"NoteCookRecipe", sizeof(tenvo::datatable::NoteCookRecipe), {Row().I32(0, 410)}, {}}});
  EXPECT_TRUE(items_.IsCookRecipe(410));
  EXPECT_FALSE(items_.IsCookRecipe(400));
  EXPECT_FALSE(items_.GetCookItemFlag(402));
  save_->GetItemRecord(400)->flags = tenvo::savedata::kItemFlagCooked;
  for (int32_t id : {400, 401, 402}) EXPECT_TRUE(items_.GetCookItemFlag(id)) << id;
  EXPECT_FALSE(items_.GetCookItemFlag(404));
  capture_.Clear();
  // Item 403 belongs to a row whose first id is 5000, which the save data has no record for. The
  // lookup logs that id, not 403, and the answer is false.
  EXPECT_FALSE(items_.GetCookItemFlag(403));
  EXPECT_NE(Log().find("不正なアイテムIDでセーブデータにアクセスしようとしています(5000)"), std::string::npos);
}

TEST_F(ItemManagerTest, CostumesOfOnePartExcludeEachOther) {
  Load(tenvo::datatable::kHolderItem,
       {{"ItemTableData", sizeof(ItemTableData), {Item(500, 17), Item(501, 17), Item(502, 17), Item(503, 17)}, {}}});
  // One costume row: character at 0, item at 4, flags at 8, part at 32. The character 0xFFFF makes
  // a row fit everyone.
  auto costume = [](uint16_t chr, uint16_t item, const char* part, const char* flags) {
    return Row().U16(0, chr).U8(2, 1).U16(4, item).Flags(8, flags).Str(32, part);
  };
  Load(tenvo::datatable::kHolderCostume,
       {{"CostumeParam",
         sizeof(tenvo::datatable::CostumeParam),
         {costume(0xFFFF, 500, "head", ""), costume(1, 501, "head", ""), costume(1, 502, "head", "M"),
          costume(1, 503, "back", "")},
         {}}});
  // Item 500 occupies the part "head" from slot 6. Item 501 clashes with it in slot 7 but not in
  // slot 6, where it would take its place. The flag M on a costume row lifts the part rule; on an
  // item row the same letter limits the sex.
  Record(1).equip[6] = 500;
  EXPECT_FALSE(items_.CanEquipAttach(1, 7, 501)) << "same part";
  EXPECT_TRUE(items_.CanEquipAttach(1, 6, 501)) << "replaces the worn one";
  EXPECT_TRUE(items_.CanEquipAttach(1, 7, 502)) << "free of part conflicts";
  EXPECT_TRUE(items_.CanEquipAttach(1, 7, 503));
  EXPECT_FALSE(items_.CanEquipAttach(1, 7, 500)) << "already worn";
  EXPECT_FALSE(items_.CanEquipAttach(2, 7, 501)) << "no costume row for character 2";
}

// Item 318 raises several sepith counters at once: 99998 + 5 stops at 99999, while counter 7 gets
// its full 5. Removing more than is held succeeds and stops at 0 instead of wrapping round. Adding
// 9 of item 100 also succeeds, but keeps only the 5 of its stack limit and marks the item as
// obtained.
TEST_F(ItemManagerTest, ConnectedSaveDataCapsCountsAndFindsRosterSlots) {
  save_->counters[2] = 99998;
  ASSERT_TRUE(save_->AddItem(318, 5));
  EXPECT_EQ(save_->counters[2], 99999u);
  EXPECT_EQ(save_->counters[7], 5u);
  ASSERT_TRUE(save_->RemoveItem(310, 10));
  EXPECT_EQ(save_->counters[0], 0u);
  ASSERT_TRUE(save_->AddItem(100, 9));
  EXPECT_EQ(Count(100), 5u);
  EXPECT_EQ(save_->GetItemRecord(100)->flags & tenvo::savedata::kItemFlagObtained, tenvo::savedata::kItemFlagObtained);
  capture_.Clear();
  EXPECT_FALSE(save_->AddItem(999, 1));
  EXPECT_NE(Log().find("不正なアイテムIDでセーブデータにアクセスしようとしています(999)"), std::string::npos);
  // Without a record of its own a character takes the record at its roster slot.
  for (uint32_t i = 0; i < 3; ++i) save_->roster[i].chrId = Status::kUnusedChrId;
  EXPECT_EQ(save_->FindCharaRecord(1), &save_->roster[1]);
  EXPECT_EQ(save_->FindCharaRecord(7), nullptr);
  EXPECT_EQ(save_->FindCharaRecord(0xFFFF), nullptr);
}

}  // namespace
}  // namespace item_manager_test
