// The game-over menu: the rows by battle kind, difficulty and start flags, the load of the latest
// save that fails back to the menu's first row, and the manager's game-over state, which destroys
// the menu in the frame its release runs and acts on the choice.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "battle/manager/battle_flow_link.h"
#include "battle/manager/battle_manager.h"
#include "battleflow/turn/battleflow_game_over.h"
#include "battleflow/manager/battleflow_link.h"
#include "core/script/script_file.h"
#include "core/script/script_value.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "savedata/savedata_manager.h"
#include "scenario/scenario_flags.h"
#include "script/manager/script_manager.h"
#include "tenvo/battleflow/battleflow_fixture.h"
#include "ui/manager/ui_manager.h"
#include "ui/list/ui_menu.h"
#include "ui/message/ui_message.h"

namespace battleflow_game_over_test {
namespace {

using tenvo::battle::GameOver;
using tenvo::battle::Manager;

// The release hook counts its runs in global 0.
const std::string kSystemScript =
    "global released\nfunction BattleGameOverRelease\n  push_global 0\n  push 1\n  add\n  pop_global 0\n  return\n";

// Each test runs against an initialised battle manager, with its own UI manager to find menus and
// messages in and a real script whose release hook can be counted. The save manager is stepped by
// hand, so a test decides how far a load gets.
class GameOverTest : public battleflow_test::BattleFixture {
 protected:
  void SetUp() override {
    BattleFixture::SetUp();
    tenvo::ui::Manager::SetInstance(&gameUi_);
    WriteScript("battle/btlsys", kSystemScript);
    system_ = scripts_->LoadScript("battle/btlsys", tenvo::script::kOwnerKeyAny, tenvo::script::ScriptKind::kResident,
                                   false);
    ASSERT_NE(system_, nullptr);
    tenvo::battle::InstallFlowLink(&tenvo::battle::GetFlowLink());
    ASSERT_TRUE(battles_.Initialize());
  }
  // Undoes SetUp in reverse: the battle manager is finalised while the flow link and the UI
  // manager are still installed. The instance pointer must be cleared here because gameUi_ is a
  // member and is destroyed before the base fixture's own members.
  void TearDown() override {
    battles_.Finalize();
    tenvo::battle::InstallFlowLink(nullptr);
    tenvo::ui::Manager::SetInstance(nullptr);
    BattleFixture::TearDown();
  }
  // A frame of the game over and of the save manager's flow.
  void Step(GameOver& gameOver) {
    gameOver.Update(0.1f);
    save_->Update(0.1f);
  }
  // Decides the row with the id on the open menu.
  static void Decide(tenvo::ui::Menu* menu, int32_t id) {
    ASSERT_NE(menu, nullptr);
    for (int32_t i = 0; i < menu->GetRowCount(); ++i) {
      if (menu->GetRow(static_cast<uint32_t>(i))->id == id) menu->cursorIndex = i;
    }
    menu->decided = true;
  }
  // A missing menu gives an empty list, so a comparison with expected rows fails instead of
  // crashing.
  static std::vector<int32_t> RowIds(const tenvo::ui::Menu* menu) {
    std::vector<int32_t> ids;
    for (int32_t i = 0; menu != nullptr && i < menu->GetRowCount(); ++i) {
      ids.push_back(menu->GetRow(static_cast<uint32_t>(i))->id);
    }
    return ids;
  }
  int32_t Released() const { return vrx::script::Value(system_->GetGlobalValues()[0]).GetInt(); }

  tenvo::ui::Manager gameUi_;
  vrx::script::Script* system_ = nullptr;
};

TEST_F(GameOverTest, TheRowsFollowTheBattleKindTheDifficultyAndTheGoAheadFlag) {
  struct Case {
    bool turnBattle;
    int32_t difficulty;
    uint32_t flags;
    std::vector<int32_t> rows;
  };
  // The first case sets 0x2000 and still gets only 5 and 6, since outside a turn battle the flag
  // adds nothing. In a turn battle row 2 is there at difficulties 0 and 2 but gone from 3 on, and
  // row 3 comes only with 0x2000.
  const Case cases[] = {{false, 0, 0x2000, {5, 6}},
                        {true, 2, 0x2000, {1, 2, 3, 5, 6}},
                        {true, 3, 0x2000, {1, 3, 5, 6}},
                        {true, 4, 0, {1, 5, 6}},
                        {true, 0, 0, {1, 2, 5, 6}}};
  for (const Case& c : cases) {
    int32_t ids[GameOver::kMaxRows];
    const uint32_t count = GameOver::CollectRows(c.turnBattle, c.difficulty, c.flags, ids);
    // Only the first count entries are compared; the rest of ids is never initialised.
    EXPECT_EQ(std::vector<int32_t>(ids, ids + count), c.rows) << c.turnBattle << " " << c.difficulty;
  }
  // The menu the game over opens holds them, read from the manager and the difficulty global.
  battles_.turnBattleActive = 1;
  battles_.startFlags = 0;
  // Difficulty 3 without the flag must give 1, 5, 6. Difficulty 0 would add row 2, and a field
  // battle would leave only 5 and 6, so the result shows that both values were read.
  tenvo::scenario::SetGlobalWork(Manager::kDifficultyGlobal, vrx::script::Value::FromInt(3).GetWord());
  GameOver gameOver;
  Step(gameOver);
  Step(gameOver);
  EXPECT_EQ(gameOver.stateMachine.GetCurrentState(), GameOver::kStateMenu);
  EXPECT_EQ(RowIds(gameOver.GetMenu()), (std::vector<int32_t>{1, 5, 6}));
}

TEST_F(GameOverTest, LoadingWithoutASaveShowsTheFailureAndReturnsToTheFirstRow) {
  LoadTable(tenvo::datatable::kHolderText, "TextTableData", 16,
            {chara_test::Row().Str(0, "TXT_GAMEOVER_LOAD_SAVE_FAILED").Str(8, "no save")});
  GameOver gameOver;
  Step(gameOver);
  Step(gameOver);
  Decide(gameOver.GetMenu(), GameOver::kRowLoadLatest);
  Step(gameOver);
  EXPECT_EQ(gameOver.choice, GameOver::kRowLoadLatest);
  // The search, its answer, the message.
  for (int i = 0; i < 3; ++i) Step(gameOver);
  EXPECT_EQ(gameOver.stateMachine.GetCurrentState(), GameOver::kStateLoadFailed);
  const tenvo::ui::Message* message = gameUi_.FindMessage();
  ASSERT_NE(message, nullptr);
  EXPECT_STREQ(message->GetText(), "no save");
  // Without the window's layout the message is over at once; the menu comes back anew.
  Step(gameOver);
  Step(gameOver);
  EXPECT_EQ(gameOver.stateMachine.GetCurrentState(), GameOver::kStateMenu);
  ASSERT_NE(gameOver.GetMenu(), nullptr);
  EXPECT_EQ(gameOver.GetMenu()->cursorIndex, 0);
  EXPECT_EQ(RowIds(gameOver.GetMenu()), (std::vector<int32_t>{5, 6}));
  // The failed load must also clear the choice, which was kRowLoadLatest until then.
  EXPECT_EQ(gameOver.choice, 0);
}

TEST_F(GameOverTest, TheManagerDropsTheMenuInTheFrameItsReleaseRunsAndActsOnTheChoice) {
  struct Case {
    int32_t row;
    int32_t requested;  // the manager's bottom level after the release
    int32_t gameOverChoice;
    int32_t weaken;
  };
  const Case cases[] = {{GameOver::kRowRetry, Manager::kStateRetryWait, 0, 0},
                        {GameOver::kRowRetryEasier, Manager::kStateRetryWait, 0, 1},
                        {GameOver::kRowGoAhead, Manager::kStateEnd, 0, 0},
                        {GameOver::kRowTitle, Manager::kStateEnd, 2, 0}};
  int32_t released = 0;
  for (const Case& c : cases) {
    // The manager is shared by all cases, so everything a choice may change is set back first. The
    // -1 marks a choice that was never written, and the zero count lets one weakening show as 1.
    battles_.turnBattleActive = 1;
    battles_.startFlags = tenvo::battle::TurnBattleStartFlag::kGoAheadChoice;
    battles_.gameOverChoice = -1;
    battles_.enemyWeakenCount = 0;
    battles_.stateMachine.Reset(Manager::kStateGameOver);
    battles_.Update(0.1f);
    ASSERT_NE(battles_.gameOver, nullptr);
    EXPECT_EQ(battles_.gameOver->choice, 0) << c.row;
    EXPECT_EQ(battles_.gameOverActive, 1);
    // The first update created the game over; these two bring it to its open menu, like the two
    // steps in the tests above.
    battles_.Update(0.1f);
    battles_.Update(0.1f);
    Decide(battles_.gameOver->GetMenu(), c.row);
    int frames = 0;
    // The limit of ten frames turns a menu that is never destroyed into a failed check below
    // instead of an endless loop.
    while (battles_.gameOver != nullptr && frames++ < 10) {
      // The menu stands in its release state only within the frame that destroys it.
      ASSERT_NE(battles_.gameOver->stateMachine.GetCurrentState(), GameOver::kStateRelease);
      battles_.Update(0.1f);
    }
    EXPECT_EQ(battles_.gameOver, nullptr) << c.row;
    // The script stays loaded across the cases, so its count runs on: exactly one more release per
    // case, and a hook run twice or skipped fails here.
    EXPECT_EQ(Released(), ++released) << c.row;
    EXPECT_EQ(battles_.gameOverActive, 0) << c.row;
    // The bottom level already holds the state belonging to the choice while the level on top
    // requests the fade-out, hence the two separate checks.
    EXPECT_EQ(battles_.stateMachine.stack[0].requested, c.requested) << c.row;
    EXPECT_EQ(battles_.stateMachine.GetRequestedState(), Manager::kStateFadeOut) << c.row;
    // Both retries must leave the -1 from the start of the case untouched, so the table's
    // gameOverChoice is compared only for the other rows.
    EXPECT_EQ(battles_.gameOverChoice, c.row == GameOver::kRowRetry || c.row == GameOver::kRowRetryEasier
                                           ? -1
                                           : c.gameOverChoice)
        << c.row;
    EXPECT_EQ(battles_.enemyWeakenCount, c.weaken) << c.row;
  }
}

TEST_F(GameOverTest, AGameOverOnTheFieldGoesToTheMapOfTheLoadedSave) {
  auto field = std::make_unique<tenvo::fieldmap::Manager>();
  tenvo::fieldmap::Manager::SetInstance(field.get());
  // Six bytes are the five characters and the terminating zero.
  std::memcpy(save_->field.mapName, "t0010", 6);
  battles_.turnBattleActive = 0;
  GameOver gameOver;
  gameOver.choice = GameOver::kRowLoadLatest;
  // Starts directly in the release state with the choice set by hand, so neither a menu nor an
  // actual load is needed to reach the map change.
  gameOver.stateMachine.Reset(GameOver::kStateRelease);
  gameOver.Update(0.1f);
  EXPECT_EQ(field->loadMode, tenvo::fieldmap::MapLoadMode::FromSaveData);
  EXPECT_STREQ(field->nextMapName.CStr(), "t0010");
  // Must come before field goes out of scope, or the instance pointer would dangle. The checks
  // above are EXPECTs, so a failure still gets here.
  tenvo::fieldmap::Manager::SetInstance(nullptr);
}

}  // namespace
}  // namespace battleflow_game_over_test
