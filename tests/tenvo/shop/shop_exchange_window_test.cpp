// The shop's sepith exchange on the sample layout's "exchange_window": the mira per row, the
// preset of kind 7, the count window's decide and cancel, the exchange with its one payment and
// sound, and an exchange that would pass the mira cap.
#include "shop/shop_exchange_window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "datatable/items/datatable_item.h"
#include "datatable/items/datatable_shop.h"
#include "datatable/world/datatable_sound.h"
#include "savedata/savedata_manager.h"
#include "shop/shop_count_window.h"
#include "tenvo/shop/shop_window_fixture.h"
#include "tools/table_writer/table_writer_shop.h"

namespace shop_exchange_window_test {
namespace {

using shop_window_test::ItemRow;
using shop_window_test::NumberText;
using tenvo::shop::ExchangePlan;
using tenvo::shop::ExchangeWindow;
namespace shop = tools::table::shop;

// These belong to three different inputs: the confirm value goes to Action, the escape value to
// Key and the pad value to Pad. They can't be swapped between those calls.
constexpr int32_t kConfirm = 20;
constexpr int32_t kEscape = 27;
constexpr int32_t kPadUp = 259;
// Rows in list order: kind 7, then kinds 0-6, then the button.
constexpr int32_t kRowOfKind0 = 1;
// Kind 7 takes row 0, so kinds 0 to 6 sit one row below their number and kind 2 is row 3. The
// button follows the eight sepith rows at index 8.
constexpr int32_t kRowOfKind2 = 3;
constexpr int32_t kButtonRow = 8;

// The fraction is dropped, not rounded: 3 x 12.5 = 37.5 gives 37, and 1 x 0.4 gives 0, so a small
// exchange can pay nothing.
TEST(ExchangeCashTest, TheMiraOfARowIsTheProductTruncated) {
  struct Case {
    uint32_t count;
    float rate;
    uint32_t cash;
  };
  const Case cases[] = {{3, 12.5f, 37}, {10, 12.5f, 125}, {0, 12.5f, 0}, {1, 0.4f, 0},
                        {99999, 10.0f, 999990}, {7, 0.0f, 0}, {3, 1.1f, 3}};
  for (const Case& c : cases) EXPECT_EQ(tenvo::shop::ExchangeCash(c.count, c.rate), c.cash) << c.count << " x " << c.rate;
}

TEST(ExchangeCashTest, AnExchangeTakesWhatIsHeldAndOnlyWhatTheRoomBelowTheCapPaysFor) {
  // The arrays here are indexed by kind, so kind 7 is last, unlike in the window's list where it
  // comes first. Entries left out of a case are zero.
  const float rates[8] = {12.5f, 1.0f, 10.0f, 0, 0, 0, 0, 5.0f};
  struct Case {
    uint32_t counts[8];
    uint32_t held[8];
    uint64_t room;
    uint32_t taken[8];
    uint64_t mira;
  };
  // In the first case each row is truncated before adding: 37 + 100 = 137. With a room of 30,
  // three of kind 0 would pay 37, so two go for 25, and the 5 left pay for five of kind 1 at a
  // rate of 1.
  const Case cases[] = {
      // Enough room: everything set aside goes.
      {{3, 0, 10}, {5, 0, 20}, 1000, {3, 0, 10}, 137},
      // A stale preset: only what is held.
      {{0, 0, 0, 0, 0, 0, 0, 40}, {0, 0, 0, 0, 0, 0, 0, 25}, 1000, {0, 0, 0, 0, 0, 0, 0, 25}, 125},
      // 37 mira of kind 0 into a room of 9: none of it fits.
      {{3}, {3}, 9, {0}, 0},
      // Row order: kind 0 takes what fits, the next row the rest of the room.
      {{3, 20}, {3, 20}, 30, {2, 5}, 30},
      {{3, 20}, {3, 20}, 0, {0, 0}, 0},
  };
  for (const Case& c : cases) {
    const ExchangePlan plan = tenvo::shop::PlanExchange(c.counts, c.held, rates, c.room);
    EXPECT_EQ(plan.mira, c.mira) << "room " << c.room;
    // The plan may pay less than the room but must not exceed it, whatever is set aside.
    EXPECT_LE(plan.mira, c.room);
    for (uint32_t r = 0; r < 8; ++r) EXPECT_EQ(plan.taken[r], c.taken[r]) << "room " << c.room << " row " << r;
  }
}

class ExchangeWindowTest : public shop_window_test::ShopWindowFixture {
 protected:
  void SetUp() override {
    ShopWindowFixture::SetUp();
    std::vector<table_test::Row> sounds;
    for (int32_t id : {10000, 10001, 10002, 10019, 40349}) {
      sounds.push_back(table_test::Row().U32(0, id).Str(8, "se_" + std::to_string(id)));
    }
    Load(tenvo::datatable::kHolderSE, {{"SETableData", sizeof(tenvo::datatable::SETableData), sounds, {}}});
    std::vector<table_test::Row> items;
    // Kind k is item 310 + k, so 310 is kind 0, 312 is kind 2 and 317 is kind 7.
    for (uint32_t id = 310; id <= 317; ++id) items.push_back(ItemRow(id, 0, 0, 99999, 0, ""));
    Load(tenvo::datatable::kHolderItem, {{"ItemTableData", sizeof(tenvo::datatable::ItemTableData), items, {}}});
    table_test::Row info = shop::InfoRow(1, "Store", 1, 100);
    // The shop row names exchange table 4, which must match the id of the ShopConv row loaded
    // below. Without that match Setup fails, as the last test shows.
    info.U8(shop::kInfoExchangeTable, 4);
    Load(tenvo::datatable::kHolderShop,
         {{"ShopInfo", shop::kInfoRowSize, {info}, {}},
          {"ShopConv", shop::kConvRowSize, {shop::ConvRow(4, {12.5f, 1.0f, 10.0f, 1, 1, 1, 1, 5.0f})}, {}}});
  }
  const tenvo::datatable::ShopInfo* Info() const { return tables_.GetShopTable()->FindShopInfo(1); }
  // The cast is valid for rows 0 to 7; row 8 is the button and has to be read through ItemBase.
  ExchangeWindow::Sepith* Row(ExchangeWindow& window, int32_t index) {
    return static_cast<ExchangeWindow::Sepith*>(window.list.rows[static_cast<uint64_t>(index)]);
  }
  // Input is released after each update, so a press lasts one frame. Otherwise one confirm could
  // act again in the state it has just opened.
  void Frame(ExchangeWindow& window) {
    window.Update(shop_window_test::kFrameTime);
    ReleaseAll();
  }
  void Decide(ExchangeWindow& window) {
    Action(kConfirm, kFresh);
    Frame(window);
  }
  // This writes the count past the count window, so the test itself must keep it within what is
  // held. The row's amounts and the window's total are then refreshed by hand.
  void SetAside(ExchangeWindow& window, int32_t row, uint32_t count) {
    Row(window, row)->exchangeCount = count;
    Row(window, row)->UpdateAmounts();
    window.UpdateTotal();
  }
  static std::string Shown(ExchangeWindow::Sepith* row, const char* name) {
    return NumberText(row->root->Find(name, vrx::ui::kFindWholeTree, false));
  }
};

TEST_F(ExchangeWindowTest, KindSevenOpensSetAsideAndTheRowsShowTheirRateAndMira) {
  save_->SetItemCount(317, 40);
  save_->SetItemCount(310, 10);
  ExchangeWindow window(Find("exchange_window"), Info(), nullptr);
  ASSERT_TRUE(window.Setup());
  ASSERT_EQ(window.list.GetRowCount(), 9);
  EXPECT_EQ(Row(window, 0)->sepith, 7u);
  // Setup sets aside all 40 held of kind 7, worth 40 x 5 = 200, while kind 0 stays at 0 although
  // 10 are held.
  EXPECT_EQ(Row(window, 0)->exchangeCount, 40u);
  EXPECT_EQ(Row(window, kRowOfKind0)->exchangeCount, 0u);
  EXPECT_EQ(window.total, 200u);
  // The rate cell drops the fraction of 12.5, but the mira below uses the full rate: 10 x 12.5 =
  // 125, where the shown 12 would give 120.
  EXPECT_EQ(Shown(Row(window, kRowOfKind0), "rate"), "12");
  EXPECT_EQ(Shown(Row(window, kRowOfKind0), "have_num"), "10");
  SetAside(window, kRowOfKind0, 10);
  EXPECT_EQ(Shown(Row(window, kRowOfKind0), "cash_price"), "125");
  EXPECT_EQ(window.total, 325u);
  EXPECT_EQ(static_cast<ExchangeWindow::ItemBase*>(window.list.rows[kButtonRow])->kind, ExchangeWindow::kRowButton);
}

TEST_F(ExchangeWindowTest, TheButtonSellsWhatTheRowsSetAsideInOnePayment) {
  save_->SetItemCount(310, 5);
  save_->SetItemCount(312, 20);
  ExchangeWindow window(Find("exchange_window"), Info(), nullptr);
  ASSERT_TRUE(window.Setup());
  window.Enter();
  // The list's first frame with input takes none.
  Frame(window);
  // The cursor starts on the button, so the confirm below goes straight to the exchange without
  // moving through the rows.
  ASSERT_EQ(window.list.cursorIndex, kButtonRow);
  SetAside(window, kRowOfKind0, 3);
  SetAside(window, kRowOfKind2, 10);
  // Reading the played sounds also empties the record, so the check after the exchange sees just
  // what the exchange caused.
  Played();
  Decide(window);
  EXPECT_EQ(save_->GetItemCount(310), 2u);
  EXPECT_EQ(save_->GetItemCount(312), 10u);
  // 3 x 12.5 truncated plus 10 x 10 is 37 + 100 = 137. Two kinds are sold, yet the sound 40349
  // comes once, since they are paid for together.
  EXPECT_EQ(save_->GetMira(), 137u);
  EXPECT_EQ(Played(), (std::vector<int32_t>{10000, 40349}));
  EXPECT_EQ(window.notice, ExchangeWindow::kNoticeExchanged);
  EXPECT_EQ(window.total, 0u);
  EXPECT_EQ(Row(window, kRowOfKind0)->exchangeCount, 0u);
  // Nothing set aside: the exchange pays nothing and plays nothing beyond the decision.
  window.notice = ExchangeWindow::kNoticeNone;
  Decide(window);
  EXPECT_EQ(save_->GetMira(), 137u);
  EXPECT_EQ(Played(), (std::vector<int32_t>{10000}));
  // The notice was cleared before this second confirm, so finding it set again shows that an
  // exchange of nothing still reports itself.
  EXPECT_EQ(window.notice, ExchangeWindow::kNoticeExchanged);
}

TEST_F(ExchangeWindowTest, CancelInARowsCountWindowRestoresItsCountAndDecideKeepsTheNewOne) {
  save_->SetItemCount(310, 30);
  ExchangeWindow window(Find("exchange_window"), Info(), nullptr);
  ASSERT_TRUE(window.Setup());
  window.Enter();
  // The list's first frame with input takes none.
  Frame(window);
  SetAside(window, kRowOfKind0, 4);
  window.list.SetCursorIndex(kRowOfKind0, -1, false);
  // The first pass cancels and the second decides, both going from 4 to 5, so the same steps
  // differ in the final key alone.
  for (bool cancel : {true, false}) {
    Decide(window);
    ASSERT_EQ(window.machine.GetRequestedState(), ExchangeWindow::kStateCount);
    // The count state is so far just requested; this frame without input lets the machine run
    // before the pad is pressed.
    Frame(window);
    Pad(kPadUp, kFresh);
    Frame(window);
    EXPECT_EQ(Row(window, kRowOfKind0)->exchangeCount, 5u);
    // The row and the total follow the count while its window is still open: 5 x 12.5 = 62.5,
    // truncated to 62.
    EXPECT_EQ(window.total, 62u);
    if (cancel) {
      Key(kEscape, kFresh);
    } else {
      Action(kConfirm, kFresh);
    }
    Frame(window);
    EXPECT_EQ(window.machine.GetRequestedState(), ExchangeWindow::kStateSelect);
    // Cancel goes back to the 4 the row had when the count window opened, not to zero. The changed
    // notice is raised on both ways out.
    EXPECT_EQ(Row(window, kRowOfKind0)->exchangeCount, cancel ? 4u : 5u) << cancel;
    EXPECT_EQ(window.notice, ExchangeWindow::kNoticeChanged);
    Frame(window);
    if (cancel) SetAside(window, kRowOfKind0, 4);
  }
  // Escape on the list closes the window.
  Key(kEscape, kFresh);
  Frame(window);
  EXPECT_EQ(window.notice, ExchangeWindow::kNoticeClosed);
}

TEST_F(ExchangeWindowTest, MiraAboveTheCapIsNeverLostAndANothingSoldIsRefused) {
  save_->SetItemCount(310, 3);
  // One piece of kind 0 pays 12, and 9999990 + 12 = 10000002 would pass the cap, so not even a
  // single piece can be sold.
  save_->AddMira(9999990);
  ExchangeWindow window(Find("exchange_window"), Info(), nullptr);
  ASSERT_TRUE(window.Setup());
  window.Enter();
  // The list's first frame with input takes none.
  Frame(window);
  SetAside(window, kRowOfKind0, 3);
  Played();
  Decide(window);
  EXPECT_EQ(save_->GetItemCount(310), 3u);
  EXPECT_EQ(save_->GetMira(), 9999990u);
  // The confirm sound still plays, followed by 10019 in place of the payment sound 40349.
  EXPECT_EQ(Played(), (std::vector<int32_t>{10000, 10019}));
  // What was not sold stays set aside.
  EXPECT_EQ(Row(window, kRowOfKind0)->exchangeCount, 3u);
  EXPECT_EQ(window.lastSepith, 0u);
}

TEST_F(ExchangeWindowTest, AShopWithoutRatesGetsNoWindow) {
  table_test::Row info = shop::InfoRow(1, "Store", 1, 100);
  // No ShopConv row has the id 9, so Setup finds no rates and returns false without adding any
  // row, not even the button.
  info.U8(shop::kInfoExchangeTable, 9);
  Load(tenvo::datatable::kHolderShop, {{"ShopInfo", shop::kInfoRowSize, {info}, {}}});
  ExchangeWindow window(Find("exchange_window"), Info(), nullptr);
  EXPECT_FALSE(window.Setup());
  EXPECT_EQ(window.list.GetRowCount(), 0);
  // Entering after a failed Setup must leave the window inactive, and the update that follows has
  // to cope with an empty list.
  window.Enter();
  // The list's first frame with input takes none.
  Frame(window);
  EXPECT_FALSE(window.active);
}

}  // namespace
}  // namespace shop_exchange_window_test
