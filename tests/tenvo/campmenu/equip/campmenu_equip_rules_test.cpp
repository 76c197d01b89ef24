// The equipment page's rules over a small item table and party: who may change equipment, which
// slots may be emptied, when the inventory is full, the preferred item and the automatic choice.
#include "campmenu/equip/campmenu_equip_rules.h"

#include <gtest/gtest.h>

#include <vector>

#include "battlestatus/battlestatus_record.h"
#include "datatable/chara/datatable_battle.h"
#include "datatable/items/datatable_item.h"
#include "datatable/text/datatable_name.h"
#include "tenvo/support/item_fixture.h"

namespace campmenu_equip_rules_test {
namespace {

using item_test::Row;
using tenvo::battle::Status;
using tenvo::datatable::ItemTableData;
namespace campmenu = tenvo::campmenu;

constexpr uint32_t kAnyone = 0xFFFF;
constexpr int32_t kNoChara = 0xFFFF;

// An equipment row: id, category, stack limit, auto-equip priority, and its STR, ATS and SPD bonuses.
struct Gear {
  uint32_t id;
  uint8_t category;
  int32_t priority = 0;
  int32_t str = 0;
  int32_t ats = 0;
  int32_t spd = 0;
  uint32_t stack = 9;
  uint32_t chr = kAnyone;
};

Row GearRow(const Gear& g) {
  return Row()
      .U32(0, g.id)
      .U32(4, g.chr)
      .U8(24, g.category)
      .I32(136, g.str)
      .I32(144, g.ats)
      .I32(176, g.spd)
      .U32(184, g.stack)
      .I32(216, g.priority);
}

// Charas 1 and 2 (saved, in party list 0 with 2 as a guest), 3 (a roster record, no name row) and 7
// (a name row without a roster slot, in the party).
class EquipRulesTest : public item_test::ItemFixture {
 protected:
  void SetUp() override {
    ItemFixture::SetUp();
    Load(tenvo::datatable::kHolderName,
         {{"NameTableData",
           sizeof(tenvo::datatable::NameTableData),
           {Row().U16(0, 1).U8(56, 1).Str(64, "rean"), Row().U16(0, 2).U8(56, 2).Str(64, "rean"),
            Row().U16(0, 7).Str(64, "rean")},
           {}}});
    Load(tenvo::datatable::kHolderStatus,
         {{"StatusParam", sizeof(tenvo::datatable::StatusParam), {Row().Str(0, "rean").Flags(8, "M")}, {}}});
    for (uint32_t i = 0; i < 3; ++i) save_->roster[i].chrId = i + 1;
    field_->partyIndex = 0;
    ASSERT_TRUE(field_->parties[0].Join(1, 0));
    ASSERT_TRUE(field_->parties[0].Join(2, tenvo::fieldmap::Party::kGuest));
    ASSERT_TRUE(field_->parties[0].Join(7, 0));
  }
  void LoadGear(const std::vector<Gear>& gear) {
    std::vector<Row> rows;
    for (const Gear& g : gear) rows.push_back(GearRow(g));
    for (uint32_t id = 310; id <= 317; ++id) rows.push_back(Row().U32(0, id).U8(24, 20));
    Load(tenvo::datatable::kHolderItem, {{"ItemTableData", sizeof(ItemTableData), rows, {}}});
  }
  void Own(uint32_t id, uint32_t count) { save_->GetItemRecord(id)->count = count; }
  uint32_t Count(uint32_t id) { return save_->GetItemCount(id); }
  Status& Record(int32_t chrId) { return *save_->FindCharaRecord(static_cast<uint16_t>(chrId)); }
};

TEST_F(EquipRulesTest, ChangingNeedsAListedMemberWithARecordAndASavedName) {
  struct Case {
    int32_t list;
    int32_t chr;
    bool allowed;
  };
  const Case cases[] = {
      {-1, 1, true},  {0, 1, true},          {0, 2, true},  // a guest is still a member
      {1, 1, false},  {4, 1, false},         {-2, 1, false}, {0, kNoChara, false},
      {0, 3, false},  // not in the list, no name row
      {0, 7, false},  // no roster record, no roster slot
  };
  for (const Case& c : cases) EXPECT_EQ(campmenu::CanChangeEquip(c.list, c.chr), c.allowed) << c.list << " " << c.chr;
  field_->partyIndex = 9;
  EXPECT_FALSE(campmenu::CanChangeEquip(-1, 1)) << "no current party list";
}

TEST_F(EquipRulesTest, OnlyFilledSlotsOneToFourMayBeEmptied) {
  LoadGear({{100, 11}, {101, 12}, {102, 14}});
  Record(1).equip[0] = 100;
  Record(1).equip[1] = 101;
  Record(1).equip[4] = 102;
  EXPECT_FALSE(campmenu::CanRemoveEquip(-1, 1, 0)) << "the weapon slot is never emptied";
  EXPECT_TRUE(campmenu::CanRemoveEquip(-1, 1, 1));
  EXPECT_FALSE(campmenu::CanRemoveEquip(-1, 1, 2));
  EXPECT_TRUE(campmenu::CanRemoveEquip(-1, 1, 4));
  EXPECT_FALSE(campmenu::CanRemoveEquip(-1, 1, 5));
  EXPECT_FALSE(campmenu::CanRemoveEquip(1, 1, 1)) << "not in that party list";
}

TEST_F(EquipRulesTest, TheStockIsFullWhenOneMoreCopyPassesTheLimit) {
  LoadGear({{100, 11, 0, 0, 0, 0, 3}});
  Own(100, 2);
  EXPECT_FALSE(campmenu::IsStockFull(100));
  Own(100, 3);
  EXPECT_TRUE(campmenu::IsStockFull(100));
  EXPECT_FALSE(campmenu::IsStockFull(555)) << "an item without a row is never full";
  save_->counters[0] = 99998;
  EXPECT_FALSE(campmenu::IsStockFull(310));
  save_->counters[0] = 99999;
  EXPECT_TRUE(campmenu::IsStockFull(310));
}

TEST_F(EquipRulesTest, ThePreferredItemIsTheOwnedWearableOneOfHighestPriorityFirstOnTies) {
  LoadGear({{100, 11, -5},                        // never: below 0
            {101, 11, 3},                         // first of the two highest
            {102, 11, 3},                         // tie: the earlier row stays
            {103, 11, 9},                         // not owned
            {104, 11, 9, 0, 0, 0, 9, 2},          // for chara 2 only
            {105, 12, 50},                        // another category
            {106, 11, 1}});
  for (uint32_t id : {100u, 101u, 102u, 104u, 105u, 106u}) Own(id, 1);
  EXPECT_EQ(campmenu::FindPreferredEquip(1, 11, 0), 101u);
  EXPECT_EQ(campmenu::FindPreferredEquip(2, 11, 0), 104u);
  Own(101, 0);
  Own(102, 0);
  Own(106, 0);
  EXPECT_EQ(campmenu::FindPreferredEquip(1, 11, 0), 0u) << "a priority below 0 is never chosen";
  EXPECT_EQ(campmenu::FindPreferredEquip(1, 13, 2), 0u);
}

TEST_F(EquipRulesTest, AutoEquipFillsEmptySlotsOnlyAndUsesOneCopyOnce) {
  LoadGear({{100, 11, 1}, {101, 11, 5}, {110, 12, 1}, {120, 13, 1}, {130, 14, 2}, {131, 14, 8}, {132, 14, 4}});
  for (uint32_t id : {100u, 101u, 110u, 120u, 130u, 131u, 132u}) Own(id, 1);
  Record(1).equip[0] = 100;
  Own(100, 0);
  campmenu::AutoEquip(1, campmenu::kAutoEquipPreferred);
  const uint32_t expected[] = {100, 110, 120, 131, 132};
  for (uint32_t slot = 0; slot < 5; ++slot) EXPECT_EQ(Record(1).equip[slot], expected[slot]) << slot;
  EXPECT_EQ(Count(131), 0u);
  EXPECT_EQ(Count(101), 1u) << "the filled weapon slot was not touched";
  EXPECT_EQ(Count(130), 1u);

  // A chara whose five slots are filled is unchanged by every mode.
  for (int32_t mode = 0; mode <= 3; ++mode) {
    campmenu::AutoEquip(1, mode);
    for (uint32_t slot = 0; slot < 5; ++slot) EXPECT_EQ(Record(1).equip[slot], expected[slot]) << mode;
  }
}

TEST_F(EquipRulesTest, ValueModesTakeTheCandidateThatRaisesTheValueMostElseThePreferredOne) {
  // Weapons: 100 preferred but weak, 101 and 102 tie on STR (the earlier wins), 103 best on ATS.
  LoadGear({{100, 11, 9, 1, 0, 0}, {101, 11, 0, 7, 0, 0}, {102, 11, 0, 7, 0, 0}, {103, 11, 0, 2, 6, 0},
            {110, 12, 5, 0, 0, 0}, {111, 12, 0, 0, 0, -3}, {140, 14, -1, 0, 0, 10}});
  for (uint32_t id : {100u, 101u, 102u, 103u, 110u, 111u}) Own(id, 1);
  campmenu::AutoEquip(1, campmenu::kAutoEquipStrength);
  EXPECT_EQ(Record(1).equip[0], 101u);
  EXPECT_EQ(Record(1).equip[1], 110u) << "no armour raises STR: the preferred one is taken";
  EXPECT_EQ(Record(1).equip[2], 0u) << "nothing owned for slot 2";
  EXPECT_EQ(Count(101), 0u);

  campmenu::AutoEquip(2, campmenu::kAutoEquipArts);
  EXPECT_EQ(Record(2).equip[0], 103u);
  EXPECT_EQ(Record(2).equip[1], 111u) << "the only armour left is the preferred one";
  // SPD 10 from an accessory; of the armour 110 keeps it and 111, the last tried, lowers it: no
  // candidate raised SPD, so the preferred 110 is taken whatever the last one did.
  Record(2).equip[1] = 0;
  Record(2).equip[3] = 140;
  Own(110, 1);
  Own(111, 1);
  campmenu::AutoEquip(2, campmenu::kAutoEquipSpeed);
  EXPECT_EQ(Record(2).equip[1], 110u);
  EXPECT_EQ(Record(2).equip[3], 140u);
}

TEST_F(EquipRulesTest, AutoEquipWithoutARecordOrWithAnUnknownModeChangesNothing) {
  LoadGear({{100, 11, 1}});
  Own(100, 1);
  campmenu::AutoEquip(7, campmenu::kAutoEquipPreferred);
  campmenu::AutoEquip(1, 4);
  campmenu::AutoEquip(1, -1);
  EXPECT_EQ(Record(1).equip[0], 0u);
  EXPECT_EQ(Count(100), 1u);
}

}  // namespace
}  // namespace campmenu_equip_rules_test
