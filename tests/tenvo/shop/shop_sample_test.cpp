// The village store of the sample world, end to end: the field bench's real loading thread and the
// sample content's tables, scripts, layouts and maps as the build writes them, with the input read
// as the application reads it (tests/tenvo/support/field/field_world.h). After a new game the leader
// walks up to the shopkeeper of "sample01" and presses the shop button: the field opens his shop,
// "system.ShopMenuOpen" shows the screen on the sample shop layout, and the player leaves it again.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "chara/actor/chara_actor.h"
#include "core/input/input.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_text.h"
#include "battlestatus/battlestatus_record.h"
#include "datatable/items/datatable_item.h"
#include "datatable/world/datatable_npc.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "fieldmap/player/fieldmap_player.h"
#include "item/item_manager.h"
#include "platform/vectormath/vectormath.h"
#include "shop/shop_check_window.h"
#include "shop/shop_cost_windows.h"
#include "shop/shop_count_window.h"
#include "shop/shop_item_list.h"
#include "shop/shop_menu.h"
#include "shop/shop_normal_window.h"
#include "tenvo/support/field/field_bench.h"
#include "tenvo/support/field/field_world.h"
#include "ui/list/ui_item_ops.h"
#include "ui/manager/ui_manager.h"
#include "ui/message/ui_message.h"

namespace shop_sample_test {
namespace {

using tenvo::shop::Menu;

// The shopkeeper of sample01 and his shop.
constexpr uint32_t kShopkeeper = 102;
constexpr uint32_t kVillageStore = 1;
// The key index of the shop button's default key, and of Escape.
constexpr int32_t kShopKey = 25;
constexpr int32_t kEscapeKey = 102;
constexpr float kWalkTilt = 0.5f;
// The pad's right, which steps the tab strip.
constexpr int32_t kPadRight = 260;
// The pad's up, which raises the digit under the count window's cursor.
constexpr int32_t kPadUp = 259;
constexpr int32_t kConfirmAction = 20;
constexpr int32_t kCancelAction = 21;

class ShopSampleTest : public field_bench::FieldBench {
 protected:
  void SetUp() override {
    FieldBench::SetUp();
    ASSERT_NO_FATAL_FAILURE(LoadSampleContent());
    std::string error;
    ASSERT_TRUE(world_.StartBattle(&error)) << error << "\n" << LogText();
    world_.frame = [this] {
      Step();
      RunLoadingJobs();
    };
    ASSERT_TRUE(world_.NewGame(&error)) << error << "\n" << LogText();
  }
  void TearDown() override {
    input_.leftStick = vrx::InputVector{};
    FieldBench::TearDown();
  }

  Menu* Shop() { return static_cast<Menu*>(field_->shopMenu); }
  // A press of a pad direction, as the pad reports it: pressed, its repeat pulse and held.
  void PressPad(int32_t code) {
    input_.states[{code, false}] = vrx::kKeyStatePressed | vrx::kKeyStateRepeat | vrx::kKeyStateHeld;
    world_.frame();
    input_.states.erase({code, false});
  }
  void Frames(int count) {
    for (int i = 0; i < count; ++i) world_.frame();
  }
  // The top menu's tab of the type, stepping right from where it is.
  void GoToTab(int32_t type) {
    for (int i = 0; i < 8 && Shop()->GetCurrentTabType() != type; ++i) {
      PressPad(kPadRight);
      Frames(2);
    }
    ASSERT_EQ(Shop()->GetCurrentTabType(), type);
    Frames(10);
  }
  // A decision on the list's first goods with no count to choose (a quartz or a customisation),
  // then "yes" to the question.
  void DealWithoutCount(int32_t listState) {
    world_.Press(field_world::World::PadOf(kConfirmAction));
    ASSERT_TRUE(RunUntilShop(listState)) << LogText();
    Frames(20);
    world_.Press(field_world::World::PadOf(kConfirmAction));
    ASSERT_TRUE(RunUntilShop(Menu::kStateConfirm, 10)) << LogText();
    Frames(5);
    world_.Press(field_world::World::PadOf(kConfirmAction));
    ASSERT_TRUE(RunUntilShop(listState, 30)) << LogText();
  }
  // From the top menu: into the current tab's list, a decision on its first goods and the count
  // raised `raises` times and decided; the screen then asks.
  void AskFirstRow(int32_t listState, int raises) {
    world_.Press(field_world::World::PadOf(kConfirmAction));
    ASSERT_TRUE(RunUntilShop(listState)) << LogText();
    Frames(20);
    world_.Press(field_world::World::PadOf(kConfirmAction));
    Frames(3);
    for (int i = 0; i < raises; ++i) PressPad(kPadUp);
    world_.Press(field_world::World::PadOf(kConfirmAction));
    ASSERT_TRUE(RunUntilShop(Menu::kStateConfirm, 10)) << LogText();
    Frames(5);
  }
  // The answer to the question; the screen returns to the list.
  void Answer(int32_t action, int32_t listState) {
    world_.Press(field_world::World::PadOf(action));
    ASSERT_TRUE(RunUntilShop(listState, 30)) << LogText();
  }
  void DealFirstRow(int32_t listState, int raises) {
    ASSERT_NO_FATAL_FAILURE(AskFirstRow(listState, raises));
    ASSERT_NO_FATAL_FAILURE(Answer(kConfirmAction, listState));
  }
  // The shop button by the shopkeeper: his store on its top menu.
  void OpenTheStore() {
    world_.Press(field_world::World::Key(kShopKey));
    ASSERT_TRUE(RunUntilShop(Menu::kStateTopMenu)) << LogText();
    world_.frame();
  }
  int32_t ShopState() { return Shop() != nullptr ? Shop()->GetState() : -1; }
  bool RunUntilShop(int32_t state, int limit = 300) {
    for (int i = 0; i < limit && ShopState() != state; ++i) world_.frame();
    return ShopState() == state;
  }
  // To the shopkeeper, who stands facing east in the meadow's south-west corner.
  void WalkToTheShopkeeper() {
    tenvo::chara::Actor* keeper = field_->FindChara(kShopkeeper);
    ASSERT_NE(keeper, nullptr) << LogText();
    const vmath::Vector3 at = keeper->GetTransform()->position;
    ASSERT_TRUE(world_.WalkTo(at + vmath::Vector3(1.4f, 0.0f, 0.0f), 0.3f, 900, kWalkTilt));
    ASSERT_TRUE(world_.WalkTo(at, 1.1f, 120, kWalkTilt));
    ASSERT_EQ(field_->player.talkTarget, keeper);
  }
};

TEST_F(ShopSampleTest, TheShopkeeperOpensTheVillageStoreAndTheShopClosesBackToTheField) {
  tenvo::chara::Actor* keeper = field_->FindChara(kShopkeeper);
  ASSERT_NE(keeper, nullptr);
  ASSERT_NE(keeper->npcPlacement, nullptr);
  ASSERT_EQ(keeper->npcPlacement->shopIdCount, 1u);
  EXPECT_EQ(keeper->npcPlacement->shopIds[0], kVillageStore);
  // His goods are new to the party: his mark says so.
  keeper->UpdateShopMarkerState();
  EXPECT_TRUE(keeper->shopMarker);

  ASSERT_NO_FATAL_FAILURE(WalkToTheShopkeeper());
  ClearLog();
  world_.Press(field_world::World::Key(kShopKey));
  // "system.ShopMenuOpen" shows the screen and waits on it.
  ASSERT_TRUE(RunUntilShop(Menu::kStateTopMenu)) << LogText();
  EXPECT_NE(std::find(FunctionsRun().begin(), FunctionsRun().end(), "ShopMenuOpen"), FunctionsRun().end());
  EXPECT_EQ(Shop()->npc, keeper);
  EXPECT_EQ(field_->GetShopNpc(), keeper);
  ASSERT_NE(Shop()->GetLayout(), nullptr);
  ASSERT_NE(Shop()->helpText, nullptr);
  EXPECT_STREQ(Shop()->helpText->GetText(), "Buy goods.");
  std::vector<int32_t> tabs;
  for (const Menu::TabItem* tab : Shop()->tabs) tabs.push_back(tab->type);
  EXPECT_EQ(tabs, (std::vector<int32_t>{1, 2, 9, 6, 7, 3, 12, 100}));
  // The deal windows come with the screen: the seven sepith rows of the quartz costs, the question
  // and the materials' window.
  ASSERT_NE(Shop()->quartzCostWindow, nullptr);
  EXPECT_EQ(Shop()->quartzCostWindow->list.GetRowCount(), 7);
  ASSERT_NE(Shop()->checkWindow, nullptr);
  EXPECT_EQ(Shop()->checkWindow->root, Shop()->selectWindow);
  ASSERT_NE(Shop()->tradeCostWindow, nullptr);
  EXPECT_NE(Shop()->tradeCostWindow->holder, nullptr);
  // Each list service shows its list of the store's goods as its tab becomes current.
  struct ListCase {
    int32_t tab;
    std::vector<uint32_t> rows;  // 0 a heading
  };
  for (const ListCase& c : {ListCase{1, {0, 1, 2, 0, 404, 0, 405}}, ListCase{2, {0, 1}}, ListCase{9, {0, 402}}, ListCase{6, {}},
                            ListCase{7, {0, 403}}}) {
    for (int i = 0; i < 8 && Shop()->GetCurrentTabType() != c.tab; ++i) {
      // A press, as the pad reports it: pressed, its repeat pulse and held.
      input_.states[{kPadRight, false}] = vrx::kKeyStatePressed | vrx::kKeyStateRepeat | vrx::kKeyStateHeld;
      world_.frame();
      input_.states.erase({kPadRight, false});
    }
    ASSERT_EQ(Shop()->GetCurrentTabType(), c.tab);
    std::vector<uint32_t> rows;
    for (tenvo::ui::ListMenuItem* row : Shop()->itemWindow->list->rows) {
      const auto* shown = static_cast<tenvo::shop::NormalWindow::ListItemBase*>(row);
      rows.push_back(shown->item != nullptr ? shown->item->id : 0);
    }
    EXPECT_EQ(rows, c.rows) << c.tab;
  }
  // While the shop shows, the leader stays where it stands.
  const vmath::Vector3 before = field_->player.chara->GetTransform()->position;
  world_.Walk(0.0f, -kWalkTilt, 30);
  EXPECT_NEAR(vmath::Length(field_->player.chara->GetTransform()->position - before), 0.0f, 1e-4f);
  // Cancel: the sample scripts keep no close hook, so the shop closes, and the field takes over.
  world_.Press(field_world::World::Key(kEscapeKey));
  ASSERT_TRUE(RunUntilShop(Menu::kStateEnd)) << LogText();
  EXPECT_EQ(field_->GetShopNpc(), nullptr);
  for (int i = 0; i < 10; ++i) world_.frame();
  EXPECT_EQ(field_->GetCurrentState(), tenvo::fieldmap::Manager::kStateField);
  EXPECT_EQ(field_->campMenu, nullptr);
  // Once each of the goods he shows was looked at, his goods are no longer new (the sword to
  // customise shows only once an Iron Sword was had).
  for (uint32_t item : {1u, 2u, 402u, 404u, 405u}) save_->SetItemSeen(item);
  keeper->UpdateShopMarkerState();
  EXPECT_TRUE(keeper->shopMarker);
  save_->SetItemSeen(403);
  keeper->UpdateShopMarkerState();
  EXPECT_FALSE(keeper->shopMarker);
}

// Buy: the list takes the player's input and a decision asks how many salves, as many as the
// mira pay for; cancelling twice goes back to the top menu.
TEST_F(ShopSampleTest, TheVillageStoreAsksHowManySalvesToBuy) {
  ASSERT_NO_FATAL_FAILURE(WalkToTheShopkeeper());
  save_->AddMira(120 - static_cast<int32_t>(save_->GetMira()));
  const int32_t held = static_cast<int32_t>(save_->GetItemCount(1));
  world_.Press(field_world::World::Key(kShopKey));
  ASSERT_TRUE(RunUntilShop(Menu::kStateTopMenu)) << LogText();
  world_.frame();
  world_.Press(field_world::World::PadOf(kConfirmAction));
  ASSERT_TRUE(RunUntilShop(Menu::kStateItemList)) << LogText();
  for (int i = 0; i < 20; ++i) world_.frame();
  tenvo::shop::NormalWindow* window = Shop()->itemWindow;
  ASSERT_EQ(window->stateMachine.GetCurrentState(), tenvo::shop::NormalWindow::kStateBuyList);
  ASSERT_EQ(window->list->GetCursorRow()->item->id, 1u);
  world_.Press(field_world::World::PadOf(kConfirmAction));
  for (int i = 0; i < 3; ++i) world_.frame();
  ASSERT_EQ(window->stateMachine.GetCurrentState(), tenvo::shop::NormalWindow::kStateBuyCount);
  ASSERT_TRUE(window->countWindow->active);
  // 120 mira at 50 a salve.
  EXPECT_EQ(window->countWindow->maximum, std::min<uint32_t>(2u, static_cast<uint32_t>(99 - held)));
  world_.Press(field_world::World::PadOf(kCancelAction));
  world_.frame();
  EXPECT_EQ(window->stateMachine.GetCurrentState(), tenvo::shop::NormalWindow::kStateBuyList);
  world_.Press(field_world::World::PadOf(kCancelAction));
  ASSERT_TRUE(RunUntilShop(Menu::kStateTopMenu)) << LogText();
  EXPECT_FALSE(window->active);
  EXPECT_EQ(save_->GetMira(), 120u);
}

// Buy two salves, then sell one back: the question, the mira and the counts, the bought flag, the
// sounds of the deals and the deal the screen reports.
TEST_F(ShopSampleTest, BuyingTwoSalvesAndSellingOneBackMovesTheMiraAndTheCounts) {
  ASSERT_NO_FATAL_FAILURE(WalkToTheShopkeeper());
  save_->AddMira(120 - static_cast<int32_t>(save_->GetMira()));
  const uint32_t held = save_->GetItemCount(1);
  ASSERT_LE(held, 97u);
  LoadSoundEffects({40349});
  ASSERT_NO_FATAL_FAILURE(OpenTheStore());
  ClearSoundEffects();
  ASSERT_NO_FATAL_FAILURE(DealFirstRow(Menu::kStateItemList, 1));
  EXPECT_EQ(save_->GetItemCount(1), held + 2);
  EXPECT_EQ(save_->GetMira(), 20u);
  EXPECT_TRUE(save_->IsItemBought(1));
  std::vector<int32_t> sounds = SoundEffects();
  EXPECT_NE(std::find(sounds.begin(), sounds.end(), 40349), sounds.end());
  EXPECT_EQ(Shop()->lastDeal.serial, 1u);
  EXPECT_EQ(Shop()->lastDeal.count, 2u);
  EXPECT_EQ(Shop()->lastDeal.mira, -100);
  // The question named the count, the goods and the price; the list takes input again.
  Frames(2);
  const vrx::ui::Text* question = tenvo::ui::AsText(Shop()->checkWindow->checkText);
  ASSERT_NE(question, nullptr);
  const std::string asked = question->GetText();
  EXPECT_EQ(asked.rfind("Buy 2 <I", 0), 0u) << asked;
  EXPECT_NE(asked.find(">Healing Salve for 100 mira?"), std::string::npos) << asked;
  EXPECT_EQ(Shop()->itemWindow->stateMachine.GetCurrentState(), tenvo::shop::NormalWindow::kStateBuyList);
  // Back to the top menu, over to Sell, one salve sold at a quarter of 50, rounded up.
  world_.Press(field_world::World::PadOf(kCancelAction));
  ASSERT_TRUE(RunUntilShop(Menu::kStateTopMenu)) << LogText();
  Frames(10);
  PressPad(kPadRight);
  ASSERT_EQ(Shop()->GetCurrentTabType(), 2);
  Frames(10);
  ASSERT_NO_FATAL_FAILURE(DealFirstRow(Menu::kStateItemList, 0));
  EXPECT_EQ(save_->GetItemCount(1), held + 1);
  EXPECT_EQ(save_->GetMira(), 33u);
  EXPECT_EQ(Shop()->lastDeal.serial, 2u);
  EXPECT_EQ(Shop()->lastDeal.mira, 13);
}

// The player says no: nothing changes.
TEST_F(ShopSampleTest, NoToTheQuestionBuysNothing) {
  ASSERT_NO_FATAL_FAILURE(WalkToTheShopkeeper());
  save_->AddMira(500 - static_cast<int32_t>(save_->GetMira()));
  const uint32_t held = save_->GetItemCount(1);
  ASSERT_NO_FATAL_FAILURE(OpenTheStore());
  ASSERT_NO_FATAL_FAILURE(AskFirstRow(Menu::kStateItemList, 0));
  ASSERT_NO_FATAL_FAILURE(Answer(kCancelAction, Menu::kStateItemList));
  EXPECT_EQ(save_->GetItemCount(1), held);
  EXPECT_EQ(save_->GetMira(), 500u);
  EXPECT_EQ(Shop()->lastDeal.serial, 0u);
}

// The store's other services: a tonic traded for two salves, a Blaze Quartz made from 10 earth
// and 30 fire sepith, and the Iron Sword Aster wears customised into a Fine Sword in his hand.
TEST_F(ShopSampleTest, TheStoreTradesATonicMakesAQuartzAndCustomisesTheWornSword) {
  constexpr uint32_t kTonic = 403;
  constexpr uint32_t kBlazeQuartz = 402;
  constexpr uint32_t kIronSword = 10;
  constexpr uint32_t kFineSword = 401;
  constexpr uint16_t kAster = 0;
  ASSERT_NO_FATAL_FAILURE(WalkToTheShopkeeper());
  ASSERT_TRUE(save_->AddItem(kIronSword, 1));
  ASSERT_TRUE(tenvo::item::Manager::GetInstance()->SetEquip(kAster, 0, kIronSword, false));
  ASSERT_EQ(save_->GetItemCount(kIronSword), 0u);
  ASSERT_TRUE(save_->AddItem(310, 30));  // 10 for the quartz, 20 for the sword
  ASSERT_TRUE(save_->AddItem(312, 30));
  // The new game's pouch holds earth and fire sepith of its own.
  const uint32_t earth = save_->GetItemCount(310) - 30;
  const uint32_t fire = save_->GetItemCount(312) - 30;
  const uint32_t salves = save_->GetItemCount(1);
  ASSERT_GE(salves, 2u);
  const uint32_t mira = save_->GetMira();
  LoadSoundEffects({10009, 10012, 10014});
  ASSERT_NO_FATAL_FAILURE(OpenTheStore());
  ClearSoundEffects();

  ASSERT_NO_FATAL_FAILURE(GoToTab(9));
  ASSERT_NO_FATAL_FAILURE(DealWithoutCount(Menu::kStateQuartzList));
  EXPECT_EQ(save_->GetItemCount(kBlazeQuartz), 1u);
  EXPECT_EQ(save_->GetItemCount(310), earth + 20);
  EXPECT_EQ(save_->GetItemCount(312), fire);
  world_.Press(field_world::World::PadOf(kCancelAction));
  ASSERT_TRUE(RunUntilShop(Menu::kStateTopMenu)) << LogText();

  ASSERT_NO_FATAL_FAILURE(GoToTab(6));
  ASSERT_NO_FATAL_FAILURE(DealWithoutCount(Menu::kStateCustomizeList));
  const tenvo::battle::Status* aster = save_->FindCharaRecord(kAster);
  ASSERT_NE(aster, nullptr);
  EXPECT_EQ(aster->equip[0], kFineSword);
  EXPECT_EQ(save_->GetItemCount(kFineSword), 0u);
  EXPECT_EQ(save_->GetItemCount(kIronSword), 0u);
  EXPECT_EQ(save_->GetItemCount(310), earth);
  world_.Press(field_world::World::PadOf(kCancelAction));
  ASSERT_TRUE(RunUntilShop(Menu::kStateTopMenu)) << LogText();

  ASSERT_NO_FATAL_FAILURE(GoToTab(7));
  ASSERT_NO_FATAL_FAILURE(DealFirstRow(Menu::kStateTradeList, 0));
  EXPECT_EQ(save_->GetItemCount(kTonic), 1u);
  EXPECT_EQ(save_->GetItemCount(1), salves - 2);
  // None of these takes mira.
  EXPECT_EQ(save_->GetMira(), mira);
  const std::vector<int32_t> sounds = SoundEffects();
  for (int32_t sound : {10012, 10014, 10009}) {
    EXPECT_NE(std::find(sounds.begin(), sounds.end(), sound), sounds.end()) << sound;
  }
  EXPECT_EQ(Shop()->lastDeal.serial, 3u);
}

// A purchase whose mira a script spent between the decision and the deal is refused: nothing
// changes and the refusal sounds.
TEST_F(ShopSampleTest, ABuyWhoseMiraWentBeforeTheDealIsRefused) {
  ASSERT_NO_FATAL_FAILURE(WalkToTheShopkeeper());
  save_->AddMira(100 - static_cast<int32_t>(save_->GetMira()));
  const uint32_t held = save_->GetItemCount(1);
  LoadSoundEffects({10000, 10019});
  ASSERT_NO_FATAL_FAILURE(OpenTheStore());
  ASSERT_NO_FATAL_FAILURE(AskFirstRow(Menu::kStateItemList, 0));
  save_->RemoveMira(80);
  ClearSoundEffects();
  // The refusal says why; the list takes input again once the message is read.
  ASSERT_NO_FATAL_FAILURE(Answer(kConfirmAction, Menu::kStateMessage));
  const tenvo::ui::Message* message = tenvo::ui::Manager::GetInstance()->FindMessage();
  ASSERT_NE(message, nullptr);
  EXPECT_STREQ(message->GetText(), "You do not have enough mira for Healing Salve.");
  EXPECT_EQ(save_->GetItemCount(1), held);
  EXPECT_EQ(save_->GetMira(), 20u);
  EXPECT_FALSE(save_->IsItemBought(1));
  EXPECT_EQ(Shop()->lastDeal.serial, 0u);
  EXPECT_EQ(SoundEffects(), (std::vector<int32_t>{10000, 10019}));
  Frames(40);
  world_.Press(field_world::World::PadOf(kConfirmAction));
  ASSERT_TRUE(RunUntilShop(Menu::kStateItemList, 60)) << LogText();
}

}  // namespace
}  // namespace shop_sample_test
