// The choice-menu and mini-game commands run from scripts: the remembered cursor, the results of a
// decision and a cancel, disabled and greyed rows, the cursor function, and starting and waiting
// for a mini-game.
#include "script/menu/script_command_menu.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/ui/ui_item.h"
#include "core/ui/ui_text.h"
#include "core/math/vrx_math.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "minigame/cards/minigame_poker.h"
#include "minigame/fishing/minigame_fishing.h"
#include "minigame/minigame_command.h"
#include "ui/list/ui_menu.h"
#include "tenvo/support/ui/menu_layout_fixture.h"
#include "tenvo/support/ui/ui_command_fixture.h"

namespace script_command_menu_test {
namespace {

using tenvo::ui::ListMenuItem;
using tenvo::ui::Menu;
using ui_test::Row;
using ui_test::Thread;
using ui_test::Value;

constexpr uint32_t kMenu = 15;
constexpr uint32_t kMinigame = 26;

class MenuCommandTest : public ui_test::UiCommandFixture {
 protected:
  void SetUp() override {
    UiCommandFixture::SetUp();
    menu_layout_test::RegisterMenuLayouts(ui_.get());
  }
  // A list menu in the slot with rows of these ids, opened with the flags and faded in (the menus
  // take input from then on).
  Menu* Open(uint32_t slot, const std::vector<int32_t>& ids, const std::string& flags = "1",
             const std::string& function = "") {
    Start(kMenu, 0, {std::to_string(slot), "0", "5", "400"});
    for (int32_t id : ids) Start(kMenu, 1, {std::to_string(slot), Str("row" + std::to_string(id)), std::to_string(id)});
    Start(kMenu, 2, {std::to_string(slot), "-1", "-1", flags, Str(function)});
    ui_->Update(Menu::kFadeInTime);
    gameUi_.Update(0.0f);
    return gameUi_.GetMenu(slot);
  }
};

TEST_F(MenuCommandTest, AnOpeningStartsAtTheRememberedCursorOnceThenAt0) {
  Menu* menu = Open(1, {10, 20, 30});
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->cursorIndex, 0);
  EXPECT_EQ(menu->openFlags, 1u | 8u);
  // The width the script gives is the rows' text size.
  EXPECT_EQ(static_cast<Menu::ListItem*>(menu->GetRow(1))->textItem->fontSize, 400u);
  Start(kMenu, 8, {"1", "2"});
  EXPECT_EQ(Int(kMenu, 9, {"1"}), 0);  // remembered for the next opening only
  Start(kMenu, 2, {"1", "-1", "-1", "1", Str("")});
  EXPECT_EQ(Int(kMenu, 9, {"1"}), 2);
  Start(kMenu, 2, {"1", "-1", "-1", "1", Str("")});
  EXPECT_EQ(Int(kMenu, 9, {"1"}), 0);
  // A new menu in the slot replaces the old one; the remembered index belongs to the slot.
  Start(kMenu, 8, {"1", "1"});
  menu = Open(1, {5, 6});
  EXPECT_EQ(menu->cursorIndex, 1);
  EXPECT_EQ(menu->rows.GetCount(), 2u);
}

TEST_F(MenuCommandTest, TheWaitAnswersTheRowIdOfTheDecisionAnd0ForACancel) {
  Menu* menu = Open(0, {10, 20, 0});
  Thread* wait = Start(kMenu, 4, {"0"});
  EXPECT_TRUE(Waiting(wait));
  menu->SetCursorIndex(1, -1, false);
  Frame(wait);
  EXPECT_TRUE(Waiting(wait));
  ASSERT_TRUE(menu->Decide());
  Frame(wait);
  EXPECT_FALSE(Waiting(wait));
  EXPECT_EQ(Value(wait->GetRegister(0)).GetInt(), 20);
  EXPECT_EQ(Int(kMenu, 10, {"0"}), 1);
  EXPECT_EQ(Int(kMenu, 5, {"0"}), 0);

  // A cancel and a decision on a row of id 0 both answer 0; only the flags tell them apart.
  menu = Open(0, {10, 0});
  menu->SetCursorIndex(1, -1, false);
  menu->Decide();
  EXPECT_EQ(Int(kMenu, 4, {"0"}), 0);
  EXPECT_EQ(Int(kMenu, 10, {"0"}), 1);
  menu = Open(0, {10, 20});
  ASSERT_TRUE(menu->Cancel());
  EXPECT_EQ(Int(kMenu, 4, {"0"}), 0);
  EXPECT_EQ(Int(kMenu, 5, {"0"}), 1);
  EXPECT_EQ(Int(kMenu, 10, {"0"}), 0);
  // Without open flag 1 the player cannot cancel.
  menu = Open(0, {10}, "0");
  EXPECT_FALSE(menu->Cancel());
  // A decision on a menu without rows answers 0.
  menu = Open(0, {});
  menu->Decide();
  EXPECT_EQ(Int(kMenu, 4, {"0"}), 0);
}

TEST_F(MenuCommandTest, EmptySlotsAndSlotsAbove3AnswerTheirDefaults) {
  Open(3, {7});
  for (const char* slot : {"2", "4", "-1"}) {
    Thread* wait = Start(kMenu, 4, {slot});
    EXPECT_FALSE(Waiting(wait)) << slot;
    EXPECT_EQ(Value(wait->GetRegister(0)).GetInt(), 0) << slot;
    EXPECT_EQ(Int(kMenu, 5, {slot}), 0) << slot;
    EXPECT_EQ(Int(kMenu, 9, {slot}), 0) << slot;
    EXPECT_EQ(Int(kMenu, 10, {slot}), 0) << slot;
    Start(kMenu, 1, {slot, Str("x"), "1"});
    Start(kMenu, 8, {slot, "3"});
  }
  Start(kMenu, 0, {"4", "0", "5", "400"});
  EXPECT_EQ(gameUi_.GetMenu(4), nullptr);
  EXPECT_EQ(gameUi_.menuCursorMemory[2], 0);
}

TEST_F(MenuCommandTest, DisablingAndGreyingFlagEveryRowOfTheIdAndBlockDecisions) {
  Menu* menu = Open(2, {1, 2, 1, 3});
  Start(kMenu, 6, {"2", "1"});
  Start(kMenu, 7, {"2", "3"});
  const uint32_t want[] = {3, 0, 3, 2};
  for (uint32_t i = 0; i < 4; ++i) {
    EXPECT_EQ(menu->GetRow(i)->flags, want[i]) << i;
    // Greyed rows are drawn at half brightness.
    EXPECT_FLOAT_EQ(menu->GetRow(i)->GetItem()->color.current.x, want[i] != 0 ? 0.5f : 1.0f) << i;
  }
  EXPECT_FALSE(menu->Decide());  // row 0 cannot be chosen
  menu->SetCursorIndex(3, -1, false);
  EXPECT_TRUE(menu->Decide());  // a greyed row can
  EXPECT_EQ(Int(kMenu, 4, {"2"}), 3);
}

TEST_F(MenuCommandTest, AnInactiveOpeningWaitsForActivationAndClosingFinishesTheMenu) {
  Menu* menu = Open(0, {4, 5}, "129");  // 0x80 | 1
  EXPECT_FALSE(menu->inputEnabled);
  EXPECT_FALSE(menu->Decide());
  EXPECT_FALSE(menu->selfUpdate);
  Start(kMenu, 11, {"0"});
  EXPECT_TRUE(menu->inputEnabled);
  EXPECT_TRUE(menu->selfUpdate);
  EXPECT_EQ(menu->openFlags & 0x80u, 0u);
  EXPECT_TRUE(menu->Decide());
  Start(kMenu, 3, {"0"});
  EXPECT_FALSE(menu->IsFinished());
  ui_->Update(Menu::kFadeOutTime);
  gameUi_.Update(0.0f);  // faded out: the UI deletes it
  EXPECT_EQ(gameUi_.GetMenu(0), nullptr);
}

std::vector<std::pair<std::string, int32_t>> gCursorCalls;

TEST_F(MenuCommandTest, TheCursorFunctionRunsWithTheRowIdOnOpeningAndOnEachMove) {
  Menu::SetCursorFunctionRunner([](const char* function, int32_t rowId) { gCursorCalls.emplace_back(function, rowId); });
  gCursorCalls.clear();
  Menu* menu = Open(0, {40, 50, 60}, "1", "menucb.OnCursor");
  menu->MoveCursor(+2, true);
  menu->MoveCursor(0, true);  // no move: no call
  menu->MoveCursor(+1, true);  // wraps to the first row
  using Call = std::pair<std::string, int32_t>;
  EXPECT_EQ(gCursorCalls, (std::vector<Call>{{"menucb.OnCursor", 40}, {"menucb.OnCursor", 60}, {"menucb.OnCursor", 40}}));
  gCursorCalls.clear();
  menu = Open(1, {1, 2}, "5");  // clamps instead of wrapping; no function runs nothing
  menu->MoveCursor(-1, true);
  EXPECT_EQ(menu->cursorIndex, 0);
  menu->MoveCursor(+1, true);
  menu->MoveCursor(+1, true);
  EXPECT_EQ(menu->cursorIndex, 1);
  EXPECT_TRUE(gCursorCalls.empty());
  Menu::SetCursorFunctionRunner(&tenvo::script::CommandMenu::RunCursorFunction);

  // The group's runner runs the script function to its end with the row id.
  WriteScript("menucb", "global seen\nfunction OnCursor\n  param row\n  push_local -4\n  pop_global 0\n"
                        "  drop_values 1\n  return\n");
  vrx::script::Script* script = scripts_.LoadScript("menucb", 0xFFFF, tenvo::script::ScriptKind::kChara, true);
  ASSERT_NE(script, nullptr);
  tenvo::script::CommandMenu::RunCursorFunction("menucb.OnCursor", 55);
  EXPECT_EQ(Value(script->GetGlobalValues()[0]).GetInt(), 55);
  tenvo::script::CommandMenu::RunCursorFunction("nowhere.Function", 1);
  EXPECT_EQ(Count(Logged(), "スクリプト関数名が不正 (nowhere.Function)"), 1u);
  scripts_.UnloadScripts(script);
}

TEST_F(MenuCommandTest, MiniGamesStartOnlyForTheirTypesAndTheWaitFollowsTheManager) {
  Start(kMinigame, 0, {"3", "1", "2"});
  EXPECT_FALSE(games_.IsBusy());
  EXPECT_FALSE(Waiting(Start(kMinigame, 1, {})));

  Start(kMinigame, 0, {"1", "10", Str("x"), "2.5"});
  const auto* poker = dynamic_cast<const tenvo::minigame::Poker*>(games_.GetGame());
  ASSERT_NE(poker, nullptr);
  // The words after the type: the dealer's chara id, then the stake item (a text reads 0).
  EXPECT_EQ(poker->dealerChrId, 10u);
  EXPECT_EQ(poker->stakeItem, 0u);
  Thread* wait = Start(kMinigame, 1, {});
  EXPECT_TRUE(Waiting(wait));
  // Without its table and layout the table does not load: the manager ends it within a few frames
  // and the wait returns.
  for (int frame = 0; frame < 8 && games_.IsBusy(); ++frame) games_.Update(0.0f);
  EXPECT_FALSE(games_.IsBusy());
  EXPECT_EQ(games_.GetGame(), nullptr);
  constexpr char kPokerRefused[] =
      "minigame: the poker table cannot be played without \"table/t_minigame_poker.tbl\" and \"layout/poker.lay\"";
  EXPECT_EQ(Count(Logged(), kPokerRefused), 1u);
  wait->Run(0.0f);
  EXPECT_FALSE(Waiting(wait));

  // Each game through the two commands: the wait holds until the game has ended (fishing: its
  // script is missing here, so its load fails and it ends without a set-up).
  const struct {
    const char* type;
    const char* message;
  } kGames[] = {{"0", "minigame: the fishing script \"minigame/fishing\" could not be loaded"},
                {"1", kPokerRefused},
                {"2", "minigame: the blackjack table cannot be played without \"table/t_minigame_blackjack.tbl\" and "
                       "\"layout/blackjack.lay\""}};
  for (const auto& game : kGames) {
    SCOPED_TRACE(game.type);
    Start(kMinigame, 0, {game.type, "4"});
    if (std::string(game.type) == "0") {
      EXPECT_NE(dynamic_cast<const tenvo::minigame::Fishing*>(games_.GetGame()), nullptr);
    }
    Thread* waiting = Start(kMinigame, 1, {});
    EXPECT_TRUE(Waiting(waiting));
    for (int frame = 0; frame < 8 && Waiting(waiting); ++frame) {
      games_.Update(0.0f);
      waiting->Run(0.0f);
    }
    EXPECT_FALSE(Waiting(waiting));
    EXPECT_NE(Logged().find(game.message), std::string::npos);
  }
}

}  // namespace
}  // namespace script_command_menu_test
