// The shop's deals driven through the screen over the sample shop layout, with scripted input:
// what a buy, a sale and a trade take and give, a buy refused at the counter, the bought flag and
// the got-item hook, a bought ring put on a member through the slot window, and a customised
// weapon that takes the place of the worn one.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "achievement/achievement_manager.h"
#include "battlestatus/battlestatus_record.h"
#include "datatable/chara/datatable_battle.h"
#include "datatable/items/datatable_item.h"
#include "datatable/text/datatable_name.h"
#include "savedata/savedata_manager.h"
#include "scenario/scenario_flags.h"
#include "shop/shop_chara_list.h"
#include "shop/shop_chara_windows.h"
#include "shop/shop_check_window.h"
#include "shop/shop_count_window.h"
#include "shop/shop_item_list.h"
#include "shop/shop_normal_window.h"
#include "shop/shop_tab_type.h"
#include "tenvo/shop/shop_fixture.h"
#include "tenvo/shop/shop_window_fixture.h"
#include "tenvo/support/ui/message_layout.h"
#include "ui/manager/ui_manager.h"
#include "ui/message/ui_message.h"

namespace shop_menu_deals_test {
namespace {

using shop_test::Menu;
using table_test::Row;
namespace shop = tools::table::shop;

constexpr uint32_t kSalve = 1;     // base 1,000
constexpr uint32_t kPebble = 2;    // base 10
constexpr uint32_t kTrinket = 3;   // base 1,001, stacks to 5
constexpr uint32_t kMedal = 4;     // one purchase only
// The third number of these rows puts a weapon at equip index 0, where the sword tests read it
// back. 501 is reached by customising one 500, and 502 has a stack limit of 1 so that a single
// held copy already fills the bag.
constexpr uint32_t kSword = 500;   // a weapon anyone may wear
constexpr uint32_t kFineSword = 501;
constexpr uint32_t kOldBlade = 502;  // stacks to 1
constexpr uint32_t kRing = 600;
constexpr uint32_t kOre = 700;     // material A
constexpr uint32_t kWood = 701;    // material B
constexpr uint32_t kTool = 702;    // traded for 3 ore and 1 wood
// These are shop ids, not rates: SetUp gives shop 2 a rate of 85 and shop 3 a rate of 33, while
// kShopId sells at 100.
constexpr uint16_t kRate85 = 2;
constexpr uint16_t kRate33 = 3;
constexpr int32_t kHookWork = 10;  // 10 to 12: the got-item hook's arguments
constexpr int32_t kAchievementFlag = 300;

// The got-item hook writes its three arguments into global work 10 to 12.
constexpr char kGetItemHook[] = R"(function OnShopGetItem
  param item
  param chara
  param customized
  push_local -4
  push 10
  command 0 13 2
  drop_values 2
  push_local -8
  push 11
  command 0 13 2
  drop_values 2
  push_local -12
  push 12
  command 0 13 2
  drop_values 2
  drop_values 3
  return
)";

// Loads the tables for three shops with the same goods, three members at level 1 and a script hook
// whose arguments can be read back. A test then walks the real screen in a fixed order: Open,
// EnterList, Ask, Agree and, where it visits again, Leave. Each helper starts in the state the one
// before it waited for. The helpers assert inside void functions, which ends just the helper, so
// calls need ASSERT_NO_FATAL_FAILURE to stop the test as well.
class ShopDealsTest : public shop_test::ShopFixture {
 protected:
  // The hook is appended to the shared system script, so the fixture's own hooks stay available.
  std::string SystemScript() const override { return std::string(shop_test::kSystemScript) + kGetItemHook; }
  void SetUp() override {
    ShopFixture::SetUp();
    ASSERT_NO_FATAL_FAILURE(message_test::RegisterMessageLayout(ui_));
    LoadSoundEffects({10000, 10001, 10002, 10004, 10009, 10014, 10019, 10023, 10024, 10026, 40349});
    achievements_.Initialize();
    // The global instance points at a member of this fixture, so TearDown must clear it before the
    // fixture is destroyed.
    tenvo::achievement::Manager::SetInstance(&achievements_);
    tenvo::scenario::SetFlag(kAchievementFlag);
    LoadRows(tenvo::datatable::kHolderStatus, "StatusParam", sizeof(tenvo::datatable::StatusParam),
             {Row().Str(0, "member").Flags(8, "M")});
    std::vector<Row> names;
    for (uint16_t id = 0; id < 3; ++id) names.push_back(Row().U16(0, id).Str(8, "member").U8(56, static_cast<uint8_t>(id + 1)).Str(64, "member"));
    LoadSections(tenvo::datatable::kHolderName, {{"NameTableData", sizeof(tenvo::datatable::NameTableData), names, {}}});
    using shop_window_test::ItemRow;
    LoadSections(tenvo::datatable::kHolderItem,
                 {{"ItemTableData",
                   sizeof(tenvo::datatable::ItemTableData),
                   {ItemRow(kSalve, 1, 1, 99, 1000), ItemRow(kPebble, 1, 1, 99, 10), ItemRow(kTrinket, 1, 1, 5, 1001),
                    ItemRow(kMedal, 1, 1, 9, 100, "L2"), ItemRow(kSword, 11, 8, 9, 100).I32(136, 5),
                    ItemRow(kFineSword, 11, 8, 9, 100).I32(136, 9), ItemRow(kOldBlade, 11, 8, 1, 100), ItemRow(kRing, 14, 11, 9, 100).I32(148, 4),
                    ItemRow(kOre, 19, 19, 99, 10), ItemRow(kWood, 19, 19, 99, 10), ItemRow(kTool, 19, 19, 99, 10)},
                   {}},
                  // The sell list's first tab is the camp's tab 2, the usable items.
                  {"ItemTabType", 12, {Row().I32(0, 1).I32(4, 1).I32(8, 2)}, {}}});
    // All three shops offer the same rows, so a price difference between them comes from the rate
    // alone. The third argument picks the list: 1 for the goods to buy, 6 for the customised sword
    // and 7 for the traded tool, matching the tabs {1, 2, 6, 7} of the shop type below.
    std::vector<Row> shopItems;
    for (uint16_t id : {shop_test::kShopId, kRate85, kRate33}) {
      for (uint32_t item : {kSalve, kPebble, kTrinket, kMedal, kSword, kRing}) {
        shopItems.push_back(shop::ItemRow(id, static_cast<uint16_t>(item), 1, 0));
      }
      shopItems.push_back(shop::ItemRow(id, kFineSword, 6, 0));
      shopItems.push_back(shop::ItemRow(id, kTool, 7, 0));
    }
    // The last argument of InfoRow is the rate in percent: base 1,000 costs 850 at rate 85. The
    // trade rows name the materials for one piece, and customising uses the same table: one kSword
    // makes one kFineSword.
    LoadSections(tenvo::datatable::kHolderShop,
                 {{"ShopInfo",
                   shop::kInfoRowSize,
                   {shop::InfoRow(shop_test::kShopId, "Store", 1, 100), shop::InfoRow(kRate85, "Dear", 1, 85),
                    shop::InfoRow(kRate33, "Cheap", 1, 33)},
                   {}},
                  {"ShopTypeDesc", shop::kTypeRowSize, {shop::TypeRow(1, {1, 2, 6, 7})}, {}},
                  {"ShopItem", shop::kItemRowSize, shopItems, {}},
                  {"TradeItem", shop::kTradeRowSize,
                   {shop::TradeRow(kTool, {{kOre, 3}, {kWood, 1}}), shop::TradeRow(kFineSword, {{kSword, 1}})}, {}}});
    LoadRows(tenvo::datatable::kHolderText, "TextTableData", 16,
             {Row().Str(0, "TXT_SHOP_BUY_MIRA_SHORT").Str(8, "No mira for %s."),
              Row().Str(0, "TXT_SHOP_BUY_ITEM_FULL").Str(8, "No room for %s."),
              Row().Str(0, "TXT_CAMP_EQUIP_REMOVE_ITEM_MAX").Str(8, "No room for the old piece.")});
    // The roster index equals the chrId here, and the party below lists the same three ids, so
    // Record(0) is the member in the first party place.
    for (uint32_t i = 0; i < 3; ++i) {
      tenvo::battle::Status& record = save_->roster[i];
      record.chrId = i;
      record.level = 1;
      record.UpdateParams(nullptr, true);
    }
    tenvo::fieldmap::Party* party = Field().GetCurrentParty();
    ASSERT_NE(party, nullptr);
    party->count = 3;
    party->memberLimit = 4;
    for (uint32_t i = 0; i < 3; ++i) party->entries[i] = tenvo::fieldmap::PartyMember{static_cast<int32_t>(i), 0};
    // The marker value shows whether the hook ran at all: a refused deal must leave it standing,
    // whereas a zero could also be a real argument.
    for (uint32_t work = kHookWork; work < kHookWork + 3; ++work) Scripts()->SetGlobalWork(work, Int(shop_test::kUntouched));
  }
  // Clears the global pointer first, so that nothing in the base teardown can reach the manager
  // through it.
  void TearDown() override {
    tenvo::achievement::Manager::SetInstance(nullptr);
    ShopFixture::TearDown();
  }

  // The extra frame lets the top menu run once before the first input arrives.
  void Open(uint16_t shopId) {
    ASSERT_TRUE(OpenScreen(shopId));
    ASSERT_TRUE(RunUntil(Menu::kStateTopMenu)) << LogText();
    Frame();
  }
  void Frames(int count) {
    for (int i = 0; i < count; ++i) Frame();
  }
  // From the top menu into the list of tab `type`, the cursor on `item`.
  void EnterList(int32_t type, int32_t listState, uint32_t item) {
    // The tabs stand in the order of the type row, so Trade is three steps from Buy and eight
    // tries are ample. A tab that is missing fails the assertion instead of looping on.
    for (int i = 0; i < 8 && Shop()->GetCurrentTabType() != type; ++i) NextTab();
    ASSERT_EQ(Shop()->GetCurrentTabType(), type);
    Decide();
    ASSERT_TRUE(RunUntil(listState)) << LogText();
    Frames(20);
    tenvo::shop::NormalWindow::ItemListMenu* list = Shop()->itemWindow->list;
    // Stays -1 when no row holds the item, which the assertion below turns into a failure naming
    // the item id. Rows without an item are passed over.
    int32_t index = -1;
    for (int32_t i = 0; i < list->GetRowCount(); ++i) {
      const auto* row = static_cast<tenvo::shop::NormalWindow::ListItemBase*>(list->rows[static_cast<uint64_t>(i)]);
      if (row->item != nullptr && row->item->id == item) index = i;
    }
    ASSERT_GE(index, 0) << item;
    // The cursor is set directly rather than by key presses, so the shop has to be told by hand
    // that it moved; otherwise its notion of the chosen row would not be refreshed by this jump.
    list->SetCursorIndex(index, -1, false);
    Shop()->OnListCursorMoved();
    Frame();
  }
  // A decision on the cursor row, `count` pieces, up to the question.
  void Ask(uint32_t count) {
    // The first decision picks the row and the second accepts the count. The count is written
    // straight into the counter, and skipped if there is no active one. This helper does not suit
    // customising, where the question comes after the first decision and a second one could
    // already answer it.
    Decide();
    Frames(3);
    tenvo::shop::CountWindow* counter = Shop()->itemWindow->countWindow;
    if (counter != nullptr && counter->active) counter->value = count;
    Decide();
    ASSERT_TRUE(RunUntil(Menu::kStateConfirm, 10)) << LogText();
    Frames(5);
  }
  // "Yes" to the question, then frames until the screen is in `state`.
  void Agree(int32_t state) {
    // The state to wait for tells the outcome: the list again after a plain deal, kStateEquipChara
    // after buying something to wear, and kStateMessage after a refusal.
    Decide();
    ASSERT_TRUE(RunUntil(state, 60)) << LogText();
  }
  void Leave() {
    // One cancel leaves one level, from the list to the top menu and from there out of the shop.
    // The frames between give each change time to finish, and the loop stops as soon as the end
    // state is reached.
    for (int i = 0; i < 4 && Shop()->GetState() != Menu::kStateEnd; ++i) {
      Cancel();
      Frames(30);
    }
    ASSERT_TRUE(RunUntil(Menu::kStateEnd)) << LogText();
  }
  // Gives the live record, not a copy, so changes made by a deal show up at once. The id must be
  // in the roster, 0 to 2, because the result of the lookup is dereferenced directly.
  tenvo::battle::Status& Record(uint32_t chrId) { return *save_->FindCharaRecord(static_cast<uint16_t>(chrId)); }
  // Empties the purse before filling it, so the balance is exact whatever an earlier deal left:
  // after the first case below 7,450 remain, and the next still starts at 10,000.
  void SetMira(uint32_t mira) {
    save_->RemoveMira(static_cast<int32_t>(save_->GetMira()));
    save_->AddMira(static_cast<int32_t>(mira));
  }

  tenvo::achievement::Manager achievements_;
};

TEST_F(ShopDealsTest, EachDealTakesAndGivesForWhatTheInventoryReallyTookOrGave) {
  struct Case {
    uint16_t shop;
    int32_t tab;
    uint32_t item, held, count;
    // Signed, as a purchase is negative and a sale positive.
    int64_t mira;    // the change
    uint32_t after;  // held afterwards
    const char* why;
  };
  // The first case is 3 x 850 = 2,550. In the third, 4 of 5 are held, so one of the three asked
  // for fits and one is paid for. The sale shows that rounding is done per piece: a quarter of
  // 1,001 is 250.25, rounded up to 251, and twice that is 502, while rounding the total of 500.5
  // would give 501.
  const Case cases[] = {
      {kRate85, tenvo::shop::kTabBuy, kSalve, 0, 3, -2550, 3, "3 at base 1,000 and rate 85"},
      {kRate33, tenvo::shop::kTabBuy, kPebble, 0, 1, -4, 1, "1 at base 10 and rate 33: 3.3 rounded up"},
      {shop_test::kShopId, tenvo::shop::kTabBuy, kTrinket, 4, 3, -1001, 5, "a stack of 5 takes one more"},
      {shop_test::kShopId, tenvo::shop::kTabSell, kTrinket, 3, 2, 502, 1, "2 of base 1,001: a quarter rounded up"},
  };
  for (const Case& c : cases) {
    SetMira(10000);
    // Set anew for each case, since the trinket appears twice and the purchase leaves 5 where the
    // sale needs 3.
    save_->SetItemCount(c.item, c.held);
    ASSERT_NO_FATAL_FAILURE(Open(c.shop)) << c.why;
    ASSERT_NO_FATAL_FAILURE(EnterList(c.tab, Menu::kStateItemList, c.item)) << c.why;
    ASSERT_NO_FATAL_FAILURE(Ask(c.count)) << c.why;
    ASSERT_NO_FATAL_FAILURE(Agree(Menu::kStateItemList)) << c.why;
    EXPECT_EQ(static_cast<int64_t>(save_->GetMira()) - 10000, c.mira) << c.why;
    EXPECT_EQ(save_->GetItemCount(c.item), c.after) << c.why;
    EXPECT_EQ(Shop()->lastDeal.mira, c.mira) << c.why;
    ASSERT_NO_FATAL_FAILURE(Leave()) << c.why;
  }
}

TEST_F(ShopDealsTest, ATradeOfTwoTakesTheMaterialsTwice) {
  // Two tools cost 6 ore and 2 wood, so one of each material must be left over. Taking the
  // materials once would leave 4 ore and 2 wood.
  save_->SetItemCount(kOre, 7);
  save_->SetItemCount(kWood, 3);
  const uint32_t mira = save_->GetMira();
  ASSERT_NO_FATAL_FAILURE(Open(shop_test::kShopId));
  ASSERT_NO_FATAL_FAILURE(EnterList(tenvo::shop::kTabTrade, Menu::kStateTradeList, kTool));
  ClearSoundEffects();
  ASSERT_NO_FATAL_FAILURE(Ask(2));
  ASSERT_NO_FATAL_FAILURE(Agree(Menu::kStateTradeList));
  EXPECT_EQ(save_->GetItemCount(kTool), 2u);
  EXPECT_EQ(save_->GetItemCount(kOre), 1u);
  EXPECT_EQ(save_->GetItemCount(kWood), 1u);
  EXPECT_EQ(save_->GetMira(), mira);
  const std::vector<int32_t> sounds = SoundEffects();
  // Searches for the deal's sound instead of comparing the whole list, because the decisions made
  // since the clearing may have sounds of their own.
  EXPECT_NE(std::find(sounds.begin(), sounds.end(), 10009), sounds.end());
}

TEST_F(ShopDealsTest, ABuyWhoseMiraWentAfterTheDecisionIsRefusedWithItsMessageAndNoHook) {
  SetMira(1000);
  ASSERT_NO_FATAL_FAILURE(Open(shop_test::kShopId));
  ASSERT_NO_FATAL_FAILURE(EnterList(tenvo::shop::kTabBuy, Menu::kStateItemList, kSalve));
  ASSERT_NO_FATAL_FAILURE(Ask(1));
  // Taken between the question and the answer: 1,000 was exactly enough when the row was chosen,
  // and 999 is one short when the deal is made. The shop must therefore check the price again at
  // that point.
  save_->RemoveMira(1);
  ClearSoundEffects();
  ASSERT_NO_FATAL_FAILURE(Agree(Menu::kStateMessage));
  const tenvo::ui::Message* message = gameUi_.GetMessage();
  ASSERT_NE(message, nullptr);
  EXPECT_STREQ(message->GetText(), "No mira for item 1.");
  EXPECT_EQ(save_->GetItemCount(kSalve), 0u);
  EXPECT_EQ(save_->GetMira(), 999u);
  EXPECT_FALSE(save_->IsItemBought(kSalve));
  EXPECT_EQ(Shop()->lastDeal.serial, 0u);
  // First the sound of the accepted "yes", then that of the refusal.
  EXPECT_EQ(SoundEffects(), (std::vector<int32_t>{10000, 10019}));
  EXPECT_EQ(Work(kHookWork), shop_test::kUntouched);
}

TEST_F(ShopDealsTest, TheFirstCopyOfAOneTimeItemIsMarkedBoughtAndTheHookHearsOfIt) {
  SetMira(1000);
  ASSERT_NO_FATAL_FAILURE(Open(shop_test::kShopId));
  ASSERT_NO_FATAL_FAILURE(EnterList(tenvo::shop::kTabBuy, Menu::kStateItemList, kMedal));
  ASSERT_NO_FATAL_FAILURE(Ask(1));
  ASSERT_NO_FATAL_FAILURE(Agree(Menu::kStateItemList));
  EXPECT_EQ(save_->GetItemCount(kMedal), 1u);
  EXPECT_TRUE(save_->IsItemBought(kMedal));
  EXPECT_EQ(Work(kHookWork), static_cast<int32_t>(kMedal));
  // The hook's second argument is the first chara shown in the shop, not the member who leads the
  // party.
  EXPECT_EQ(Work(kHookWork + 1), static_cast<int32_t>(Shop()->GetFirstShownChara()));
  // A purchase, not a customisation.
  EXPECT_EQ(Work(kHookWork + 2), 0);
}

TEST_F(ShopDealsTest, TwoBoughtRingsGoIntoBothAccessorySlotsThroughTheSlotWindow) {
  SetMira(1000);
  ASSERT_NO_FATAL_FAILURE(Open(shop_test::kShopId));
  ASSERT_NO_FATAL_FAILURE(EnterList(tenvo::shop::kTabBuy, Menu::kStateItemList, kRing));
  ASSERT_NO_FATAL_FAILURE(Ask(2));
  ASSERT_NO_FATAL_FAILURE(Agree(Menu::kStateEquipChara));
  // Counts the bought pieces still to be put on. It falls by one with each ring placed, and the
  // chara list stays open until it reaches zero.
  EXPECT_EQ(Shop()->pendingCount, 2);
  EXPECT_EQ(save_->GetItemCount(kRing), 2u);
  Frames(2);
  ASSERT_EQ(Shop()->charaList->GetCursorChara(), 0u);
  // The first decision picks the member and the second the slot. No cursor movement is sent, so
  // the window itself must offer slot 3 first and, once that is filled, slot 4.
  for (uint32_t slot : {3u, 4u}) {
    Decide();
    ASSERT_TRUE(RunUntil(Menu::kStateEquipSlot, 5)) << LogText();
    Frames(2);
    EXPECT_EQ(Shop()->equipSlotWindow->GetChosenSlot(), slot);
    ClearSoundEffects();
    Decide();
    Frames(2);
    EXPECT_EQ(Record(0).equip[slot], kRing) << slot;
    const std::vector<int32_t> sounds = SoundEffects();
    EXPECT_NE(std::find(sounds.begin(), sounds.end(), 10026), sounds.end()) << slot;
    EXPECT_EQ(Shop()->lastEquip.slot, slot);
    if (slot == 3) {
      EXPECT_EQ(Shop()->pendingCount, 1);
    }
  }
  // All placed: the list comes back.
  ASSERT_TRUE(RunUntil(Menu::kStateItemList, 10)) << LogText();
  EXPECT_EQ(save_->GetItemCount(kRing), 0u);
}

TEST_F(ShopDealsTest, APieceWhoseOldOneFindsNoRoomStaysBoughtAndThePlayerMayLeave) {
  // Member 0's old blade cannot go back: the one copy it stacks to is held.
  save_->SetItemCount(kOldBlade, 1);
  ASSERT_TRUE(tenvo::item::Manager::GetInstance()->SetEquip(0, 0, kOldBlade, false));
  // Set again after the equipping, so that the bag holds exactly one blade whatever SetEquip did
  // to the count.
  save_->SetItemCount(kOldBlade, 1);
  SetMira(1000);
  ASSERT_NO_FATAL_FAILURE(Open(shop_test::kShopId));
  ASSERT_NO_FATAL_FAILURE(EnterList(tenvo::shop::kTabBuy, Menu::kStateItemList, kSword));
  ASSERT_NO_FATAL_FAILURE(Ask(1));
  ASSERT_NO_FATAL_FAILURE(Agree(Menu::kStateEquipChara));
  Frames(2);
  ASSERT_EQ(Shop()->charaList->GetCursorChara(), 0u);
  ClearSoundEffects();
  // A weapon needs no slot window: this single decision already tries to put the sword on.
  Decide();
  Frame();
  EXPECT_EQ(Shop()->GetState(), Menu::kStateMessage);
  EXPECT_STREQ(gameUi_.GetMessage()->GetText(), "No room for the old piece.");
  EXPECT_EQ(SoundEffects(), std::vector<int32_t>{10019});
  EXPECT_EQ(Record(0).equip[0], kOldBlade);
  // The failed attempt does not use up the piece, so the player can still choose another member or
  // cancel.
  EXPECT_EQ(Shop()->pendingCount, 1);
  EXPECT_FALSE(Shop()->charaList->list.inputEnabled);
  // Read: the list takes the choice again; a cancel leaves the sword in the bag.
  gameUi_.GetMessage()->Reset();
  Frames(2);
  EXPECT_EQ(Shop()->GetState(), Menu::kStateEquipChara);
  EXPECT_TRUE(Shop()->charaList->list.inputEnabled);
  Cancel();
  ASSERT_TRUE(RunUntil(Menu::kStateItemList, 10)) << LogText();
  EXPECT_EQ(save_->GetItemCount(kSword), 1u);
  EXPECT_EQ(Shop()->lastEquip.serial, 0u);
}

TEST_F(ShopDealsTest, ACustomisedWornSwordTakesItsPlaceInTheWearersHand) {
  save_->SetItemCount(kSword, 1);
  // Member 1 wears the shop's one material sword, so the result has to go to that member and not
  // to the first in the party.
  ASSERT_TRUE(tenvo::item::Manager::GetInstance()->SetEquip(1, 0, kSword, false));
  const int32_t made = tenvo::achievement::ReadWork(60);
  ASSERT_NO_FATAL_FAILURE(Open(shop_test::kShopId));
  ASSERT_NO_FATAL_FAILURE(EnterList(tenvo::shop::kTabCustomize, Menu::kStateCustomizeList, kFineSword));
  ClearSoundEffects();
  // No count to choose: the question comes at once.
  Decide();
  ASSERT_TRUE(RunUntil(Menu::kStateConfirm, 10)) << LogText();
  Frames(5);
  ASSERT_NO_FATAL_FAILURE(Agree(Menu::kStateCustomizeList));
  EXPECT_EQ(Record(1).equip[0], kFineSword);
  EXPECT_EQ(save_->GetItemCount(kSword), 0u);
  // Zero because the new sword went into the hand and not into the bag.
  EXPECT_EQ(save_->GetItemCount(kFineSword), 0u);
  // Compared with the value read before the visit, so the test does not depend on where the
  // counter starts.
  EXPECT_EQ(tenvo::achievement::ReadWork(60), made + 1);
  EXPECT_EQ(Work(kHookWork + 2), 1);
}

}  // namespace
}  // namespace shop_menu_deals_test
