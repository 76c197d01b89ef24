// The shop's offer rules over an item table, a shop table and the save data written by the test:
// the shared price, the story conditions of an offer, the codes of the buy, trade and quartz
// checks in their order, when a customisation's base item is known, and the new-goods test with
// its display modes, tab rules and included shops.
#include "shop/shop_item_rules.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "battlestatus/battlestatus_record.h"
#include "datatable/items/datatable_item.h"
#include "datatable/items/datatable_shop.h"
#include "fieldmap/party/fieldmap_party.h"
#include "script/manager/script_manager.h"
#include "support/output_capture.h"
#include "tenvo/support/item_fixture.h"
#include "tools/table_writer/table_writer_orbment.h"
#include "tools/table_writer/table_writer_shop.h"

namespace shop_item_rules_test {
namespace {

using tenvo::datatable::ShopItem;
using table_test::Row;
namespace shop = tools::table::shop;
namespace rules = tenvo::shop;

// Items: 20 a salve (price 100, stack 99), 21 an accessory limited with the worn copies (stack 2),
// 22 a one-time buy, 30 a weapon (a customise material), 31 its customised form, 32 a trade good,
// 40 a quartz, 310-316 the sepith.
constexpr uint32_t kSalve = 20;
constexpr uint32_t kRing = 21;
constexpr uint32_t kOnce = 22;
constexpr uint32_t kSword = 30;
constexpr uint32_t kFineSword = 31;
constexpr uint32_t kGood = 32;
constexpr uint32_t kHerb = 33;
constexpr uint32_t kQuartz = 40;
constexpr uint32_t kMember = 1;

Row Item(uint32_t id, uint8_t category, uint32_t stack, int32_t price) {
  return Row().U32(0, id).U32(4, 0xFFFF).U8(24, category).U32(184, stack).I32(188, price).Str(200, "item");
}

class ShopItemRulesTest : public item_test::ItemFixture {
 protected:
  void SetUp() override {
    ItemFixture::SetUp();
    tenvo::script::Manager::SetInstance(&scripts_);
    std::vector<Row> items = {Item(kSalve, 1, 99, 100), Item(kRing, 14, 2, 10).Flags(16, "1"),
                              Item(kOnce, 1, 9, 10).Flags(16, "2"), Item(kSword, 11, 9, 50),
                              Item(kFineSword, 11, 9, 80), Item(kGood, 1, 9, 0), Item(kHerb, 1, 99, 0),
                              Item(kQuartz, 18, 5, 0)};
    for (uint32_t id = 310; id <= 317; ++id) items.push_back(Item(id, 20, 99999, 0));
    Load(tenvo::datatable::kHolderItem, {{"ItemTableData", sizeof(tenvo::datatable::ItemTableData), items, {}}});
    Load(tenvo::datatable::kHolderOrbment,
         {{"QuartzParam", tools::table::orbment::kQuartzRowSize, {tools::table::orbment::QuartzRow(kQuartz, {3, 0, 5})}, {}}});
    save_->roster[0].chrId = kMember;
    tenvo::fieldmap::Party& party = field_->parties[0];
    party.Clear();
    party.entries[party.count++] = tenvo::fieldmap::PartyMember{static_cast<int32_t>(kMember), 0};
    field_->partyIndex = 0;
  }
  void TearDown() override {
    tenvo::script::Manager::SetInstance(nullptr);
    ItemFixture::TearDown();
  }
  void LoadShops(const std::vector<Row>& infos, const std::vector<Row>& types, const std::vector<Row>& offers,
                 const std::vector<Row>& trades = {}) {
    Load(tenvo::datatable::kHolderShop, {{"ShopInfo", shop::kInfoRowSize, infos, {}},
                                         {"ShopItem", shop::kItemRowSize, offers, {}},
                                         {"ShopTypeDesc", shop::kTypeRowSize, types, {}},
                                         {"TradeItem", shop::kTradeRowSize, trades, {}}});
  }
  const ShopItem& Offer(uint32_t row) { return tables_.GetShopTable()->GetShopItem(row); }
  void Hold(uint32_t id, int32_t count) { save_->SetItemCount(id, count); }

  tenvo::script::Manager scripts_;
};

TEST_F(ShopItemRulesTest, APriceIsTheRatedBaseRoundedUpInIntegersAndASaleAQuarterRoundedUp) {
  struct Case {
    uint32_t rate;
    int32_t base;
    int64_t price;
  };
  for (const Case& c : {Case{90, 15, 14}, Case{100, 0, 0}, Case{85, 1000, 850}, Case{100, 671091, 671091},
                        Case{33, 10, 4}, Case{100, -5, 0}, Case{150, 2000000000, 3000000000}}) {
    EXPECT_EQ(rules::ShopPrice(c.rate, c.base), c.price) << c.rate << " " << c.base;
  }
  for (const auto& [base, paid] : std::vector<std::pair<int32_t, int64_t>>{{1001, 251}, {4, 1}, {1, 1}, {0, 0}}) {
    EXPECT_EQ(rules::ShopSellPrice(base), paid) << base;
  }
  // A deal of several pieces: the piece's price times the count, in 64 bits.
  EXPECT_EQ(rules::ShopBuyTotal(85, 1000, 3), 2550);
  EXPECT_EQ(rules::ShopBuyTotal(33, 10, 1), 4);
  EXPECT_EQ(rules::ShopBuyTotal(100, 9999999, 99999), int64_t{9999999} * 99999);
  EXPECT_EQ(rules::ShopSellTotal(1001, 2), 502);
  EXPECT_EQ(rules::ShopSellTotal(-10, 5), 0);
}

TEST_F(ShopItemRulesTest, AnOffersConditionWantsOneRequiredFlagAndNoExcludingOne) {
  constexpr uint16_t kA = 600;
  constexpr uint16_t kB = 601;
  scripts_.SetScenarioFlag(kB);
  struct Case {
    std::vector<uint16_t> required, excluding;
    bool holds;
  };
  const Case cases[] = {
      {{}, {}, true}, {{0}, {}, false}, {{kA, kB}, {}, true}, {{kA}, {}, false},
      {{}, {kB}, false}, {{kB}, {kA, 0}, true}, {{kA, kB}, {kB}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(rules::CheckShopItemFlags(c.required.data(), static_cast<uint32_t>(c.required.size()),
                                        c.excluding.data(), static_cast<uint32_t>(c.excluding.size())),
              c.holds)
        << c.required.size() << " " << c.excluding.size();
  }
  test::OutputCapture capture;
  const uint16_t outside[] = {0x8000};
  EXPECT_FALSE(rules::CheckShopItemFlags(outside, 1, nullptr, 0));
  EXPECT_NE(capture.Debugger().find("シナリオフラグ範囲外アクセス"), std::string::npos);
}

TEST_F(ShopItemRulesTest, TheBuyCheckAnswersTheFirstFailingTestInItsOrder) {
  LoadShops({shop::InfoRow(1, "s", 1, 100)}, {shop::TypeRow(1, {1})},
            {shop::ItemRow(1, kSalve, 1, 0), shop::ItemRow(1, kRing, 1, 0), shop::ItemRow(1, kOnce, 1, 0),
             shop::ItemRow(1, 999, 1, 0)});
  const tenvo::datatable::ShopInfo* info = tables_.GetShopTable()->FindShopInfo(1);
  save_->AddMira(1000);
  EXPECT_EQ(rules::CheckBuyItem(info, Offer(0), nullptr), rules::kOfferOk);
  EXPECT_EQ(rules::CheckBuyItem(info, Offer(3), nullptr), rules::kOfferNoItem);
  // The ring is limited with the copies the roster wears: one held and one worn fill its stack.
  Hold(kRing, 1);
  EXPECT_EQ(rules::CheckBuyItem(info, Offer(1), nullptr), rules::kOfferOk);
  save_->roster[0].equip[3] = kRing;
  EXPECT_EQ(rules::CheckBuyItem(info, Offer(1), nullptr), rules::kOfferLimit);
  save_->SetItemBought(kOnce);
  EXPECT_EQ(rules::CheckBuyItem(info, Offer(2), nullptr), rules::kOfferBoughtOnce);
  Hold(kSalve, 99);
  EXPECT_EQ(rules::CheckBuyItem(info, Offer(0), nullptr), rules::kOfferStackFull);
  // With the mira short, that decides before the full stack.
  save_->RemoveMira(save_->GetMira() - 99);
  EXPECT_EQ(rules::CheckBuyItem(info, Offer(0), nullptr), rules::kOfferShort);
  EXPECT_EQ(rules::CheckBuyItem(info, Offer(1), nullptr), rules::kOfferLimit);
  // A null shop prices at rate 100: a salve at 100 with 99 mira is short.
  EXPECT_EQ(rules::CheckBuyItem(nullptr, Offer(0), nullptr), rules::kOfferShort);
}

TEST_F(ShopItemRulesTest, AWornMaterialCountsAsOneHeldOnACustomiseRowOnly) {
  LoadShops({shop::InfoRow(1, "s", 1, 100)}, {shop::TypeRow(1, {6, 7})},
            {shop::ItemRow(1, kFineSword, 6, 0), shop::ItemRow(1, kFineSword, 7, 0), shop::ItemRow(1, kGood, 7, 0),
             shop::ItemRow(1, kHerb, 7, 0), shop::ItemRow(1, kSalve, 7, 0)},
            {shop::TradeRow(kFineSword, {{kSword, 1}, {kGood, 2}}), shop::TradeRow(kGood, {{kHerb, 3}}),
             shop::TradeRow(kHerb, {{777, 1}})});
  Hold(kGood, 2);
  save_->roster[0].equip[0] = kSword;
  EXPECT_EQ(rules::CheckTradeItem(Offer(0), nullptr), rules::kOfferOk);     // customise: the worn sword
  EXPECT_EQ(rules::CheckTradeItem(Offer(1), nullptr), rules::kOfferShort);  // trade: no sword held
  Hold(kSword, 1);
  EXPECT_EQ(rules::CheckTradeItem(Offer(1), nullptr), rules::kOfferOk);
  EXPECT_EQ(rules::CheckTradeItem(Offer(2), nullptr), rules::kOfferShort);  // 3 herbs wanted, none held
  Hold(kHerb, 3);
  EXPECT_EQ(rules::CheckTradeItem(Offer(2), nullptr), rules::kOfferOk);
  Hold(kGood, 9);
  EXPECT_EQ(rules::CheckTradeItem(Offer(2), nullptr), rules::kOfferStackFull);
  // A material the item table lacks is never paid; an item without a trade row is no offer.
  EXPECT_EQ(rules::CheckTradeItem(Offer(3), nullptr), rules::kOfferShort);
  EXPECT_EQ(rules::CheckTradeItem(Offer(4), nullptr), rules::kOfferLimit);
  // The customisation is known once its base item was obtained, or is worn in the party.
  EXPECT_TRUE(rules::IsTradeMaterialKnown(Offer(0), nullptr));
  save_->roster[0].equip[0] = 0;
  save_->GetItemRecord(kSword)->flags = 0;
  EXPECT_FALSE(rules::IsTradeMaterialKnown(Offer(0), nullptr));
  EXPECT_FALSE(rules::IsTradeMaterialKnown(Offer(4), nullptr));
}

TEST_F(ShopItemRulesTest, AQuartzWantsEverySepithKindAtItsCostAndRoomInItsStack) {
  LoadShops({shop::InfoRow(1, "s", 1, 100)}, {shop::TypeRow(1, {9})},
            {shop::ItemRow(1, kQuartz, 9, 0), shop::ItemRow(1, kSalve, 9, 0)});
  EXPECT_EQ(rules::CheckQuartzItem(Offer(1), nullptr), rules::kOfferLimit);
  Hold(310, 3);
  Hold(312, 4);
  EXPECT_EQ(rules::CheckQuartzItem(Offer(0), nullptr), rules::kOfferShort);
  Hold(312, 5);
  EXPECT_EQ(rules::CheckQuartzItem(Offer(0), nullptr), rules::kOfferOk);
  Hold(kQuartz, 5);
  EXPECT_EQ(rules::CheckQuartzItem(Offer(0), nullptr), rules::kOfferStackFull);
}

TEST_F(ShopItemRulesTest, NewGoodsFollowTheDisplayModesTheTabsAndTheIncludedShops) {
  // Shop 1 (tabs buy and sell) lists the salve (tab 1) and includes shop 2; shop 2 lists the herb
  // and a tab-3 good; shop 3 includes itself; shop 4 has no tabs and lists a tab-3 good; shop 5
  // offers the ring until obtained and the once-item while none is held.
  LoadShops({shop::InfoRow(1, "a", 1, 100), shop::InfoRow(2, "b", 1, 100), shop::InfoRow(3, "c", 1, 100),
             shop::InfoRow(4, "d", 2, 100), shop::InfoRow(5, "e", 1, 100)},
            {shop::TypeRow(1, {1, 2}), shop::TypeRow(2, {})},
            {shop::ItemRow(1, kSalve, 1, 0), shop::ItemRow(1, 2, 0, 5), shop::ItemRow(2, kHerb, 0, 0),
             shop::ItemRow(2, kGood, 3, 0), shop::ItemRow(3, 3, 0, 5), shop::ItemRow(3, kSalve, 0, 0),
             shop::ItemRow(4, kGood, 3, 0), shop::ItemRow(5, kRing, 0, 2), shop::ItemRow(5, kOnce, 0, 3)});
  EXPECT_TRUE(rules::HasNewShopItem(1));
  save_->SetItemSeen(kSalve);
  EXPECT_TRUE(rules::HasNewShopItem(1));  // the herb of the included shop
  save_->SetItemSeen(kHerb);
  // The tab-3 good is not among shop 1's tabs; a shop without tabs lists it.
  EXPECT_FALSE(rules::HasNewShopItem(1));
  EXPECT_TRUE(rules::HasNewShopItem(4));
  EXPECT_FALSE(rules::HasNewShopItem(9));
  // A shop that includes itself answers, and says so once.
  {
    test::OutputCapture capture;
    EXPECT_FALSE(rules::HasNewShopItem(3));
    EXPECT_FALSE(rules::HasNewShopItem(3));
    const std::string log = capture.Debugger();
    const size_t first = log.find("shop 3 includes itself");
    ASSERT_NE(first, std::string::npos);
    EXPECT_EQ(log.find("shop 3 includes itself", first + 1), std::string::npos);
  }
  // Display modes: the ring until it was obtained, the once-item while none is held.
  EXPECT_TRUE(rules::HasNewShopItem(5));
  save_->AddItem(kRing, 1);
  save_->RemoveItem(kRing, 1);
  Hold(kOnce, 1);
  EXPECT_FALSE(rules::HasNewShopItem(5));
  Hold(kOnce, 0);
  EXPECT_TRUE(rules::HasNewShopItem(5));
}

}  // namespace
}  // namespace shop_item_rules_test
