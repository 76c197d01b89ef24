// The shop's list window in the shop screen over the sample shop layout: the quantities offered
// for a purchase and a trade, the count window with the running cost in the mira window, the
// stack-full message, the checks of quartz and customise decisions, the way back to the top menu,
// and the state machine's refusal of states it does not have.
#include "shop/shop_normal_window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/ui/ui_item.h"
#include "core/ui/ui_text.h"
#include "datatable/items/datatable_item.h"
#include "datatable/items/datatable_shop.h"
#include "shop/shop_cost_windows.h"
#include "shop/shop_count_window.h"
#include "shop/shop_item_list.h"
#include "shop/shop_tab_type.h"
#include "tenvo/shop/shop_fixture.h"
#include "tenvo/shop/shop_window_fixture.h"
#include "tenvo/support/ui/message_layout.h"
#include "tools/table_writer/table_writer_orbment.h"
#include "tools/table_writer/table_writer_shop.h"
#include "ui/message/ui_message.h"

namespace shop_normal_window_test {
namespace {

using shop_test::Menu;
using shop_window_test::ItemRow;
using table_test::Row;
using tenvo::shop::CountWindow;
using tenvo::shop::NormalWindow;
namespace shop = tools::table::shop;

// Up raises the digit under the count window's cursor and down lowers it: the tests below go from
// 1 to 3 with two ups, and from 3 to 2 with one down.
constexpr int32_t kPadUp = 259, kPadDown = 261;
// The scenario flag that the full quartz stack test sets for its second pass, to show that the
// refusal is the same with it and without it.
constexpr uint32_t kStackFlag = 311;

// Each test loads its tables with LoadGoods and fills the save before it calls EnterList, so the
// screen opens on goods, mira and stacks that are already in place.
class NormalWindowTest : public shop_test::ShopFixture {
 protected:
  void SetUp() override {
    ShopFixture::SetUp();
    ASSERT_NO_FATAL_FAILURE(message_test::RegisterMessageLayout(ui_));
    // The only text row these tests need; the item's name takes the place of %s, as the stack-full
    // test checks with item 21.
    LoadTable(tenvo::datatable::kHolderText, "TextTableData", 16,
              {Row().Str(0, "TXT_SHOP_BUY_ITEM_FULL").Str(8, "You cannot carry any more %s.")});
  }
  // The item table with the sepith rows, and shop 1 offering `offers` on the five list tabs.
  void LoadGoods(const std::vector<Row>& items, const std::vector<Row>& offers, const std::vector<Row>& trades = {},
                 uint16_t rate = 100) {
    std::vector<Row> all = items;
    // The sepith rows go in with every set of goods, so a test that pays in sepith only has to set
    // the held count of, say, item 310. Their stack of 99999 keeps room from being the limit.
    for (uint32_t id = 310; id <= 317; ++id) all.push_back(ItemRow(id, 0, 0, 99999, 0, ""));
    LoadSections(tenvo::datatable::kHolderItem, {{"ItemTableData", sizeof(tenvo::datatable::ItemTableData), all, {}},
                                                 {"ItemTabType", 12, {Row().I32(0, 1).I32(8, 2)}, {}}});
    // The type row names the tab types 1, 2, 9, 6 and 7. An offer appears on the tab whose type
    // its third value gives: 1 for buying, 9 for quartz, 7 for trades.
    LoadSections(tenvo::datatable::kHolderShop,
                 {{"ShopInfo", shop::kInfoRowSize, {shop::InfoRow(shop_test::kShopId, "Village Store", 1, rate)}, {}},
                  {"ShopItem", shop::kItemRowSize, offers, {}},
                  {"ShopTypeDesc", shop::kTypeRowSize, {shop::TypeRow(1, {1, 2, 9, 6, 7})}, {}},
                  {"TradeItem", shop::kTradeRowSize, trades, {}}});
  }
  NormalWindow* Window() { return Shop()->itemWindow; }
  CountWindow* Count() { return Window()->countWindow; }
  int32_t WindowState() { return Window()->stateMachine.GetCurrentState(); }
  // The screen on the list of the tab type, its opening clip over.
  void EnterList(int32_t type) {
    ASSERT_NO_FATAL_FAILURE(OpenOnTopMenu());
    // The bound of eight steps makes a missing tab fail at the assertion below instead of looping
    // forever.
    for (int i = 0; i < 8 && Shop()->GetCurrentTabType() != type; ++i) NextTab();
    ASSERT_EQ(Shop()->GetCurrentTabType(), type);
    Decide();
    for (int i = 0; i < 20; ++i) Frame();
    ASSERT_TRUE(Window()->active);
    // Each tab type has its own list state, so the expected state is asked of the window rather
    // than fixed to the buy list.
    ASSERT_EQ(WindowState(), NormalWindow::GetStartState(type));
    // Stepping the tabs and entering the list make sounds of their own; without this they would
    // stand in front of those a test compares.
    ClearSoundEffects();
  }
  // A decision on the cursor row and the frame in which the window checks it.
  void DecideRow() {
    // After these two steps the sound of the check can be read, but a change of state shows only
    // one frame later. That is why callers run another Frame() before they look at WindowState().
    Decide();
    Frame();
  }
  void Press(int32_t pad) {
    Pad(pad, kFresh);
    Frame();
  }
  const tenvo::datatable::ItemTableData* CursorItem() { return Window()->list->GetCursorRow()->item; }
  vrx::ui::Text* MiraLine(const char* name) {
    return static_cast<vrx::ui::Text*>(Shop()->miraWindow->Find(name, 1, false));
  }
  tenvo::ui::Message* MessageWindow() { return gameUi_.GetMessage(); }
};

// The maximum is the smaller of the stack room and the mira divided by the price at the shop's
// rate, rounded down, and never below 1. Worn copies take up room only in the case whose
// attributes are "L1".
TEST_F(NormalWindowTest, TheBuyMaximumIsTheStackRoomThatTheMiraPayFor) {
  struct Case {
    const char* what;
    uint32_t stack, held;
    int32_t mira, price;
    uint16_t rate;
    const char* attributes;
    uint32_t worn;
    uint32_t expected;
  };
  // Worked values: 500 / 100 gives 5; 99 - 10 gives 89; 1000 at a rate of 85 costs 850, so 2550
  // mira pay for 3. 99,999 copies at 40000 would total 3,999,960,000, more than a signed 32-bit
  // number holds, while 9,999,999 / 40000 gives 249. With one copy held and one worn, a stack of 3
  // has room for 1.
  const Case cases[] = {
      {"mira for five", 99, 10, 500, 100, 100, "L", 0, 5},
      {"the room", 99, 10, 1000000, 100, 100, "L", 0, 89},
      {"price 1 at 99,999 copies", 99999, 0, 9999999, 1, 100, "L", 0, 99999},
      {"a total past 32 bits", 99999, 0, 9999999, 40000, 100, "L", 0, 249},
      {"at the rate's ceiling", 99, 0, 2550, 1000, 85, "L", 0, 3},
      {"a full stack still offers one", 9, 9, 1000, 10, 100, "L", 0, 1},
      {"too dear still offers one", 9, 0, 50, 100, 100, "L", 0, 1},
      {"free goods", 5, 2, 0, 0, 100, "L", 0, 3},
      {"worn copies count", 3, 1, 1000, 10, 100, "L1", 1, 1},
      {"worn copies of another kind do not", 3, 1, 1000, 10, 100, "L", 1, 2},
  };
  for (const Case& c : cases) {
    LoadGoods({ItemRow(20, 11, 8, c.stack, c.price, c.attributes)}, {}, {}, c.rate);
    save_->SetItemCount(20, static_cast<int32_t>(c.held));
    // AddMira takes a difference, so the amount left by the previous case is subtracted to land
    // exactly on c.mira.
    save_->AddMira(c.mira - static_cast<int32_t>(save_->GetMira()));
    save_->roster[0].chrId = 1;
    // The slot is written in every case; writing 0 takes off what an earlier case put on.
    save_->roster[0].equip[0] = c.worn != 0 ? 20 : 0;
    // The quantity depends on the shop's row, which carries the rate, and on the save, so no open
    // screen is needed here.
    NormalWindow window(nullptr, nullptr, tables_.GetShopTable()->FindShopInfo(shop_test::kShopId), {});
    EXPECT_EQ(window.GetMaxBuyCount(tables_.GetItemTable()->FindItem(20)), c.expected) << c.what;
    EXPECT_EQ(window.GetMaxBuyCount(nullptr), 1u);
  }
}

// The maximum is the smallest of the stack room and, for each material, the held count divided by
// the count one round needs.
TEST_F(NormalWindowTest, TheTradeMaximumIsTheRoundsTheHeldMaterialsPayWithinTheStackRoom) {
  LoadGoods({ItemRow(50, 1, 1, 9, 100), ItemRow(51, 1, 1, 9, 100), ItemRow(52, 1, 1, 9, 100), ItemRow(60, 0, 2, 99, 5),
             ItemRow(61, 0, 2, 99, 5)},
            {}, {shop::TradeRow(50, {{60, 3}, {61, 1}}), shop::TradeRow(51, {})});
  save_->SetItemCount(50, 2);
  save_->SetItemCount(60, 10);
  save_->SetItemCount(61, 20);
  const auto* items = tables_.GetItemTable();
  // Item 60 pays for 10 / 3 = 3 rounds and item 61 for 20, while the stack has room for 9 - 2 = 7,
  // so 3 is the limit.
  EXPECT_EQ(NormalWindow::GetMaxTradeCount(items->FindItem(50)), 3u);
  save_->SetItemCount(60, 99);
  EXPECT_EQ(NormalWindow::GetMaxTradeCount(items->FindItem(50)), 7u);  // the room of the stack
  save_->SetItemCount(61, 0);
  // Unlike a purchase, a trade has no floor of one: a single missing material brings the maximum
  // to 0.
  EXPECT_EQ(NormalWindow::GetMaxTradeCount(items->FindItem(50)), 0u);
  // No materials, or no trade row: the stack room.
  EXPECT_EQ(NormalWindow::GetMaxTradeCount(items->FindItem(51)), 9u);
  EXPECT_EQ(NormalWindow::GetMaxTradeCount(items->FindItem(52)), 9u);
  EXPECT_EQ(NormalWindow::GetMaxTradeCount(nullptr), 1u);
}

TEST_F(NormalWindowTest, APurchaseAsksTheQuantityWithItsRunningCostAndReportsTheDecision) {
  LoadGoods({ItemRow(20, 1, 1, 99, 250)}, {shop::ItemRow(shop_test::kShopId, 20, 1, 0)});
  save_->AddMira(10000);
  ASSERT_NO_FATAL_FAILURE(EnterList(tenvo::shop::kTabBuy));
  ASSERT_EQ(CursorItem()->id, 20u);
  DecideRow();
  EXPECT_EQ(SoundEffects(), std::vector<int32_t>{10000});
  Frame();
  ASSERT_EQ(WindowState(), NormalWindow::kStateBuyCount);
  ASSERT_TRUE(Count()->active);
  EXPECT_EQ(Count()->maximum, 40u);  // 10,000 mira at 250
  // The window shows as many digits as the maximum has: two for 40.
  EXPECT_EQ(Count()->digitCount, 2u);
  EXPECT_EQ(Count()->minimum, 1u);
  EXPECT_FALSE(Window()->list->inputEnabled);
  Press(kPadUp);
  Press(kPadUp);
  EXPECT_EQ(Count()->value, 3u);
  EXPECT_FALSE(MiraLine("sub_value")->IsHidden());
  // The cost is the quantity times the price, 3 x 250, shown as a deduction.
  EXPECT_STREQ(MiraLine("sub_value")->GetText(), "-750");
  // Cancelling the quantity takes the cost away and the list takes input again.
  Cancel();
  // The cost and the count window go in the frame of the cancel; the list state and its input come
  // back one frame later.
  EXPECT_TRUE(MiraLine("sub_value")->IsHidden());
  EXPECT_FALSE(Count()->active);
  Frame();
  EXPECT_EQ(WindowState(), NormalWindow::kStateBuyList);
  EXPECT_TRUE(Window()->list->inputEnabled);
  EXPECT_EQ(Shop()->GetState(), Menu::kStateItemList);
  ClearSoundEffects();
  // Decided: the window reports it and the screen goes on to the question over the deal.
  DecideRow();
  Frame();
  Press(kPadUp);
  Decide();
  EXPECT_EQ(SoundEffects(), (std::vector<int32_t>{10000, 10002, 10000}));
  EXPECT_EQ(Window()->GetCount(), 2u);
  // Right after the decision nothing is reported yet. The next frame both reports it and moves the
  // screen to the question.
  EXPECT_EQ(Window()->result, NormalWindow::kResultNone);
  Frame();
  EXPECT_EQ(Shop()->GetState(), Menu::kStateConfirm);
  EXPECT_FALSE(Window()->active);
}

// GetMaxBuyCount still offers one for a full stack, so the refusal has to come from the check of
// the decision, before a quantity is asked.
TEST_F(NormalWindowTest, AStackFullPurchaseShowsTheMessageOverTheDimmedShopAndReturnsToTheList) {
  LoadGoods({ItemRow(21, 1, 1, 99, 10)}, {shop::ItemRow(shop_test::kShopId, 21, 1, 0)});
  save_->AddMira(1000);
  save_->SetItemCount(21, 99);
  ASSERT_NO_FATAL_FAILURE(EnterList(tenvo::shop::kTabBuy));
  DecideRow();
  EXPECT_EQ(SoundEffects(), std::vector<int32_t>{10019});
  Frame();
  EXPECT_EQ(WindowState(), NormalWindow::kStateMessageWait);
  EXPECT_STREQ(MessageWindow()->GetText(), "You cannot carry any more item 21.");
  EXPECT_TRUE(Menu::IsMessageShowing());
  EXPECT_FLOAT_EQ(Shop()->topFade->alpha.target, 0.3f);
  EXPECT_FALSE(Window()->list->inputEnabled);
  // Another frame with the message still open must not end the wait.
  Frame();
  EXPECT_EQ(WindowState(), NormalWindow::kStateMessageWait);
  // The player closes the message: the shop brightens and the list takes input.
  MessageWindow()->Reset();
  Frame();
  EXPECT_FLOAT_EQ(Shop()->topFade->alpha.target, 0.0f);
  Frame();
  EXPECT_EQ(WindowState(), NormalWindow::kStateBuyList);
  EXPECT_TRUE(Window()->list->inputEnabled);
  // The refused decision is cleared, so the list comes back with none pending.
  EXPECT_FALSE(Window()->list->decided);
  EXPECT_EQ(Window()->result, NormalWindow::kResultNone);
}

TEST_F(NormalWindowTest, AFullQuartzStackIsRefusedWithTheMessageWhateverTheStoryFlagSays) {
  LoadGoods({ItemRow(30, 18, 22, 1, 0)}, {shop::ItemRow(shop_test::kShopId, 30, 9, 0)});
  LoadSections(tenvo::datatable::kHolderOrbment,
               {{"QuartzParam", tools::table::orbment::kQuartzRowSize, {tools::table::orbment::QuartzRow(30, {3})}, {}}});
  save_->SetItemCount(30, 1);
  // Ten sepith cover the cost of 3, which leaves the full stack of 1 as the only ground for
  // refusal.
  save_->SetItemCount(310, 10);
  ASSERT_NO_FATAL_FAILURE(EnterList(tenvo::shop::kTabQuartz));
  for (bool flag : {false, true}) {
    if (flag) {
      Scripts()->SetScenarioFlag(kStackFlag);
      // The first pass ended on the top menu, so the second has to enter the quartz list again.
      Decide();
      for (int i = 0; i < 20; ++i) Frame();
      ASSERT_EQ(WindowState(), NormalWindow::kStateQuartzList);
      ClearSoundEffects();
    }
    ASSERT_EQ(CursorItem()->id, 30u);
    DecideRow();
    EXPECT_EQ(SoundEffects(), std::vector<int32_t>{10019}) << flag;
    Frame();
    EXPECT_EQ(WindowState(), NormalWindow::kStateMessageWait) << flag;
    EXPECT_EQ(Window()->result, NormalWindow::kResultNone) << flag;
    EXPECT_EQ(save_->GetItemCount(310), 10u);
    MessageWindow()->Reset();
    Frame();
    Frame();
    // Cancel leaves the list for the top menu.
    ClearSoundEffects();
    Cancel();
    EXPECT_EQ(SoundEffects(), std::vector<int32_t>{10001});
    Frame();
    EXPECT_EQ(Shop()->GetState(), Menu::kStateTopMenu) << flag;
    EXPECT_FALSE(Window()->active);
    EXPECT_EQ(WindowState(), NormalWindow::kStateIdle);
    for (int i = 0; i < 20; ++i) Frame();
  }
}

TEST_F(NormalWindowTest, AQuartzShortOfSepithIsRefusedAndOneWithEnoughIsDecided) {
  LoadGoods({ItemRow(30, 18, 22, 9, 0)}, {shop::ItemRow(shop_test::kShopId, 30, 9, 0)});
  LoadSections(tenvo::datatable::kHolderOrbment,
               {{"QuartzParam", tools::table::orbment::kQuartzRowSize, {tools::table::orbment::QuartzRow(30, {3})}, {}}});
  // One short of the 3 that the quartz costs.
  save_->SetItemCount(310, 2);
  ASSERT_NO_FATAL_FAILURE(EnterList(tenvo::shop::kTabQuartz));
  DecideRow();
  EXPECT_EQ(SoundEffects(), std::vector<int32_t>{10019});
  EXPECT_TRUE(Window()->list->inputEnabled);
  ClearSoundEffects();
  save_->SetItemCount(310, 3);
  Decide();
  // The window's check of this frame accepts; a cancel pressed with it is dropped.
  Key(shop_test::kEscapeKey, kFresh);
  // Only the window is updated, not the whole screen, so its result can be read before the screen
  // acts on it.
  Shop()->itemWindow->Update(shop_test::kFrameTime);
  ReleaseAll();
  EXPECT_EQ(Window()->result, NormalWindow::kResultDecided);
  // The cancel sound 10001 is absent, which shows that the key pressed in the same frame had no
  // effect.
  EXPECT_EQ(SoundEffects(), std::vector<int32_t>{10000});
}

TEST_F(NormalWindowTest, CancellingATradeQuantityPutsTheMaterialsBackToOne) {
  LoadGoods({ItemRow(50, 1, 1, 9, 100), ItemRow(60, 0, 2, 99, 5)}, {shop::ItemRow(shop_test::kShopId, 50, 7, 0)},
            {shop::TradeRow(50, {{60, 2}})});
  save_->SetItemCount(60, 10);
  ASSERT_NO_FATAL_FAILURE(EnterList(tenvo::shop::kTabTrade));
  tenvo::shop::TradeCostWindow* materials = Shop()->tradeCostWindow;
  const auto need = [&] { return shop_window_test::NumberText(materials->rows[0]->Find("need_num", 1, false)); };
  ASSERT_EQ(materials->rows.GetCount(), 1u);
  DecideRow();
  Frame();
  ASSERT_EQ(WindowState(), NormalWindow::kStateTradeCount);
  // Ten held at two a round pay for 5 rounds, fewer than the stack room of 9.
  EXPECT_EQ(Count()->maximum, 5u);
  Press(kPadUp);
  Press(kPadUp);
  // The materials follow the quantity: 3 rounds x 2 here, then 2 x 2 after the step down, and 1 x
  // 2 once cancelled.
  EXPECT_EQ(need(), "6");
  Press(kPadDown);
  EXPECT_EQ(need(), "4");
  Cancel();
  EXPECT_EQ(need(), "2");
  Frame();
  EXPECT_EQ(WindowState(), NormalWindow::kStateTradeList);
}

TEST_F(NormalWindowTest, ACountTooLongForTheWindowSendsThePlayerBackToTheList) {
  // Free goods of a stack of 999,999: six digits.
  LoadGoods({ItemRow(40, 1, 1, 999999, 0)}, {shop::ItemRow(shop_test::kShopId, 40, 1, 0)});
  ASSERT_NO_FATAL_FAILURE(EnterList(tenvo::shop::kTabBuy));
  ASSERT_EQ(CursorItem()->id, 40u);
  DecideRow();
  Frame();
  // The count window does not open for six digits, and the list state returns in the following
  // frame without any input.
  EXPECT_FALSE(Count()->active);
  Frame();
  EXPECT_EQ(WindowState(), NormalWindow::kStateBuyList);
  EXPECT_TRUE(Window()->list->inputEnabled);
}

TEST_F(NormalWindowTest, AStateTheMachineLacksIsRefused) {
  LoadGoods({}, {});
  ASSERT_NO_FATAL_FAILURE(EnterList(tenvo::shop::kTabBuy));
  // A refused state leaves the current one running, so the list stays usable after each attempt.
  for (int32_t state : {10, -1, 99}) {
    EXPECT_FALSE(Window()->StartState(state)) << state;
    EXPECT_EQ(WindowState(), NormalWindow::kStateBuyList) << state;
  }
  EXPECT_TRUE(Window()->StartState(NormalWindow::kStateIdle));
  // StartState only accepts the request at once; the state is checked after a frame has run.
  Frame();
  EXPECT_EQ(WindowState(), NormalWindow::kStateIdle);
}

}  // namespace
}  // namespace shop_normal_window_test
