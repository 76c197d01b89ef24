// The shop's orbment slot service over the sample shop layout: the party's rows by their party
// place, the help line's four keys, and the opening of a slot for sepith, checked again right
// before paying.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "battlestatus/battlestatus_record.h"
#include "datatable/items/datatable_item.h"
#include "datatable/text/datatable_name.h"
#include "core/ui/ui_item.h"
#include "savedata/savedata_manager.h"
#include "tenvo/shop/shop_fixture.h"
#include "ui/list/ui_item_ops.h"

namespace shop_menu_slots_test {
namespace {

using shop_test::Menu;
using table_test::Row;

constexpr uint32_t kEarth = 310;
constexpr uint32_t kWater = 311;

// The cases fall in order of precedence: an open slot is named as such, then one that can be
// opened. For the rest the predecessor decides: if it is open, sepith is what is lacking,
// otherwise the line is blocked.
TEST(SlotHelpKeyTest, TheHelpLineNamesOneOfFourCases) {
  struct Case {
    bool open, canOpen, predecessorOpen;
    const char* key;
  };
  const Case cases[] = {
      {true, false, true, "TXT_SHOP_SLOT_UNLOCKED"},
      {false, true, true, "TXT_SHOP_SLOT_CAN_UNLOCK"},
      {false, false, true, "TXT_SHOP_SLOT_CANNOT_UNLOCK_SEPITH"},
      {false, false, false, "TXT_SHOP_SLOT_CANNOT_UNLOCK_LINE"},
  };
  for (const Case& c : cases) {
    EXPECT_STREQ(tenvo::shop::GetSlotHelpKey(c.open, c.canOpen, c.predecessorOpen), c.key) << c.key;
  }
}

// Sets up one orbment line with the centre open, slot 1 within reach and slot 2 behind it, and
// opens the shop on its top menu. The tests then call the slot service directly, without going
// through its tab.
class ShopSlotsTest : public shop_test::ShopFixture {
 protected:
  void SetUp() override {
    ShopFixture::SetUp();
    LoadSoundEffects({10000, 10001, 10002, 10004, 10013, 10019});
    // Chara 0's orbment: the centre open, slot 1 after it on line 0 for 5 earth and 3 water, and
    // slot 2 after slot 1.
    LoadSections(tenvo::datatable::kHolderOrbment,
                 {{"OrbmentSlotParam",
                   28,
                   {Row().I32(0, 0).U8(4, 0xFF).U8(7, 1), Row().I32(0, 0).U8(5, 1).U16(12, 5).U16(14, 3),
                    Row().I32(0, 0).U8(5, 2).U16(12, 1)},
                   {}}});
    std::vector<Row> sepith;
    for (uint32_t id = 310; id <= 317; ++id) sepith.push_back(Row().U32(0, id).U32(4, 0xFFFF).U32(184, 99999));
    LoadSections(tenvo::datatable::kHolderItem, {{"ItemTableData", sizeof(tenvo::datatable::ItemTableData), sepith, {}}});
    // The chara strip lists the members the name table has.
    std::vector<Row> names;
    for (uint16_t id = 0; id < 4; ++id) names.push_back(Row().U16(0, id).Str(64, "member " + std::to_string(id)));
    LoadSections(tenvo::datatable::kHolderName, {{"NameTableData", sizeof(tenvo::datatable::NameTableData), names, {}}});
    for (uint32_t i = 0; i < 4; ++i) save_->roster[i].chrId = static_cast<int32_t>(i);
    // Marks the centre as open. Slot 1 follows it and can be bought, while slot 2 stays blocked as
    // long as slot 1 is closed.
    save_->roster[0].slotLevel[0] = 1;
    tenvo::fieldmap::Party* party = Field().GetCurrentParty();
    ASSERT_NE(party, nullptr);
    party->count = 4;
    party->memberLimit = 4;
    for (uint32_t i = 0; i < 4; ++i) {
      party->entries[i] = tenvo::fieldmap::PartyMember{};
      party->entries[i].chrId = i;
    }
    // Entry 2 is a guest: the service does not list it.
    party->entries[2].flags = tenvo::fieldmap::Party::kGuest;
    // Comes after the tables, roster and party are filled, so the screen opens on finished data.
    // The check below it matters because the tests read chara 0's record.
    ASSERT_NO_FATAL_FAILURE(OpenOnTopMenu());
    ASSERT_EQ(Shop()->GetSlotChara(), 0u);
  }
  tenvo::battle::Status& Record(uint32_t chrId) { return *save_->FindCharaRecord(static_cast<uint16_t>(chrId)); }
};

TEST_F(ShopSlotsTest, ThePartysRowsKeepTheirPartyPlaces) {
  Shop()->BuildSlotCharaList();
  vrx::ui::Item* window = Shop()->orbmentSlotWindow;
  ASSERT_NE(window, nullptr);
  vrx::ui::Item* items = tenvo::ui::FindChildItem(window, "items");
  ASSERT_NE(items, nullptr);
  // Heights are taken relative to the template, so the test does not depend on where the layout
  // places the list.
  const float origin = tenvo::ui::ItemPosition(tenvo::ui::FindChildItem(window, "item_template")).y;
  std::vector<float> rows;
  for (vrx::ui::Item* row : items->children) rows.push_back(tenvo::ui::ItemPosition(row).y - origin);
  // A row stands at 50 times its party index. The guest at index 2 leaves a gap at 100, and member
  // 3 stays at 150 instead of moving up.
  EXPECT_EQ(rows, (std::vector<float>{0.0f, 50.0f, 150.0f}));
  // Built again, the rows are not doubled.
  Shop()->BuildSlotCharaList();
  EXPECT_EQ(items->children.GetCount(), 3u);
}

TEST_F(ShopSlotsTest, AnAffordableSlotOpensForItsSevenCosts) {
  // Slot 1 costs 5 earth and 3 water, so 3 earth remain and the water is used up to the last
  // piece: holding exactly the price is enough.
  save_->SetItemCount(kEarth, 8);
  save_->SetItemCount(kWater, 3);
  Shop()->selectedSlot = 1;
  ClearSoundEffects();
  // Kept for comparison, because a successful opening must raise the serial by exactly one.
  const uint32_t serial = Shop()->lastSlot.serial;
  ASSERT_TRUE(Shop()->OpenOrbmentSlot());
  EXPECT_EQ(SoundEffects(), std::vector<int32_t>{10013});
  EXPECT_EQ(save_->GetItemCount(kEarth), 3u);
  EXPECT_EQ(save_->GetItemCount(kWater), 0u);
  EXPECT_TRUE(Record(0).IsSlotOpen(1));
  EXPECT_EQ(Shop()->lastSlot.serial, serial + 1);
  EXPECT_EQ(Shop()->lastSlot.slot, 1);
  // Open now: asking again takes nothing.
  ClearSoundEffects();
  EXPECT_FALSE(Shop()->OpenOrbmentSlot());
  EXPECT_EQ(SoundEffects(), std::vector<int32_t>{10019});
  EXPECT_EQ(save_->GetItemCount(kEarth), 3u);
}

TEST_F(ShopSlotsTest, ASlotThatCannotBeOpenedNowTakesNothing) {
  struct Case {
    int32_t slot;
    uint32_t earth, water;
    const char* why;
  };
  // Each case has one reason to fail. In the first, the water is exactly enough and the earth one
  // short of 5. In the second, 50 earth easily covers the cost of 1, so the closed slot 1 alone
  // forbids it. The last two numbers match no slot, and the call must refuse them without paying.
  const Case cases[] = {
      {1, 4, 3, "a script spent one earth sepith after the preview"},
      {2, 50, 50, "the slot before it on its line is closed"},
      {6, 50, 50, "no seventh slot"},
      {-1, 50, 50, "no slot under the cursor"},
  };
  for (const Case& c : cases) {
    save_->SetItemCount(kEarth, c.earth);
    save_->SetItemCount(kWater, c.water);
    Shop()->selectedSlot = c.slot;
    ClearSoundEffects();
    EXPECT_FALSE(Shop()->OpenOrbmentSlot()) << c.why;
    EXPECT_EQ(SoundEffects(), std::vector<int32_t>{10019}) << c.why;
    EXPECT_EQ(save_->GetItemCount(kEarth), c.earth) << c.why;
    EXPECT_EQ(save_->GetItemCount(kWater), c.water) << c.why;
    // Starts at 1 because SetUp opened slot 0. Checking all the others also catches a refusal that
    // opened the wrong slot.
    for (uint32_t s = 1; s < tenvo::battle::Status::kQuartzSlotCount; ++s) EXPECT_FALSE(Record(0).IsSlotOpen(s)) << c.why;
  }
}

TEST_F(ShopSlotsTest, ThePreviewShowsTheOpenedStatusOnACopy) {
  // A copy by value, so later changes to the record would show up as a difference.
  const tenvo::battle::Status before = Record(0);
  Shop()->ShowSlotStatus(0, 1);
  // Slot 7 lies past the last one, and asking for its preview must leave the record alone too.
  Shop()->ShowSlotStatus(0, 7);
  // The record itself is untouched.
  EXPECT_EQ(Record(0).slotLevel[1], before.slotLevel[1]);
  EXPECT_EQ(Record(0).maxEp, before.maxEp);
}

}  // namespace
}  // namespace shop_menu_slots_test
