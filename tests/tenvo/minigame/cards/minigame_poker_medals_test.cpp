// The poker table's money and streak over the sample table and layout: the costs and payouts of
// the medal actions within the medal bounds, the refunded raise, the judgement's messages, stars
// and trick level.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "core/script/script_value.h"
#include "core/templates/vrx_array.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_sprite.h"
#include "core/ui/ui_text.h"
#include "datatable/world/datatable_minigame.h"
#include "minigame/cards/minigame_poker.h"
#include "savedata/savedata_game_data.h"
#include "tenvo/support/game_fixture.h"
#include "tenvo/support/sample_content.h"
#include "tools/table_writer/table_writer.h"

namespace minigame_poker_medals_test {
namespace {

using tenvo::minigame::Poker;
using tenvo::minigame::WagerCounters;

// Joins the three things that the money rules depend on: the sample table for costs and prizes,
// the layout for counters and stars, and the save data for the medals.
class PokerMedalsTest : public game_test::GameFixture {
 protected:
  void SetUp() override {
    // The base comes first, because ui_, tables_ and save_ used below belong to it.
    GameFixture::SetUp();
    const std::filesystem::path source =
        std::filesystem::path(tenvo_test::SampleTablesFolder()) / "t_minigame_poker.txt";
    std::string error;
    std::filesystem::create_directories("table");
    // The text table is converted into the binary form that the holder loads, under the working
    // directory.
    ASSERT_TRUE(tools::table::WriteTableFile(source.string(), "table/t_minigame_poker.tbl", {}, &error)) << error;
    tables_.CreateHolders();
    tables_.GetHolder(tenvo::datatable::kHolderMinigamePoker)->Load("table/t_minigame_poker.tbl");
    ASSERT_TRUE(tenvo_test::UseSampleLayout(*ui_, "poker", 86, &error)) << error;
    layout_ = ui_->CreateLayout(86, 4, true);
    ASSERT_NE(layout_, nullptr);
    vrx::Array<uint32_t> words;
    words.PushBack(vrx::script::Value::FromInt(Poker::kNoDealer).GetWord());
    words.PushBack(vrx::script::Value::FromInt(0).GetWord());
    game_ = std::make_unique<Poker>(words, &engine_);
    // The cast gives null if the holder's table is of another type, which the assertion after it
    // catches before any test uses it.
    game_->table =
        dynamic_cast<const tenvo::datatable::MinigamePokerTable*>(tables_.GetTable(tenvo::datatable::kHolderMinigamePoker));
    ASSERT_NE(game_->table, nullptr);
    ASSERT_NE(game_->table->GetMedal(), nullptr);
    ASSERT_TRUE(game_->BindLayout(layout_));
    game_->playSound = [](int32_t) {};
    // The counters have a sound callback of their own, apart from the table's, so both are
    // silenced.
    game_->counters.playSound = [](int32_t) {};
  }
  void DestroyGameObjects() override {
    // The table goes first, as it points at items of the layout and at the loaded data, which are
    // released after it.
    game_.reset();
    ui_->ReleaseLayout(layout_);
    ui_->UnregisterLayout(86);
    tables_.GetHolder(tenvo::datatable::kHolderMinigamePoker)->Release();
  }

  // A reference into the save data, so tests can set the balance as well as read it. The value is
  // unsigned and would wrap if a cost went below 0.
  uint32_t& Medals() { return save_.counters[tenvo::savedata::kCounterMedals]; }
  const tenvo::datatable::PokerMedal& Medal() const { return *game_->table->GetMedal(); }
  // The accounting state's frames until its counters have ended.
  void Count() {
    // The work is done in the condition: Step returns true once the counters have ended, and 60
    // frames, one second, is the limit.
    for (int frame = 0; frame < 60 && !game_->counters.Step(1.0f / 60.0f); ++frame) {
    }
  }

  std::mt19937 engine_;
  vrx::ui::Layout* layout_ = nullptr;
  std::unique_ptr<Poker> game_;
};

TEST_F(PokerMedalsTest, CostsAndPayoutsStayWithinTheMedalBounds) {
  Medals() = static_cast<uint32_t>(Medal().bet);
  // The shown balance is a separate value from the saved medals, so both are set to the bet before
  // it is paid.
  game_->counters.Set(WagerCounters::kBalance, static_cast<int32_t>(Medals()));
  game_->StartMedalAction(0);
  Count();
  EXPECT_EQ(Medals(), 0u);
  EXPECT_EQ(game_->counters.Current(WagerCounters::kBalance), 0);

  // A raise and its withdrawal: the cost comes back; the next prize follows the ladder.
  Medals() = 100;
  // The next prize is one place up the ladder after a raise: with streak 2 it moves from prize[2]
  // to prize[3], and the withdrawal moves it back.
  game_->streak = 2;
  game_->StartMedalAction(1);
  Count();
  EXPECT_EQ(Medals(), 100u - static_cast<uint32_t>(Medal().raiseCost));
  EXPECT_EQ(game_->counters.Current(WagerCounters::kNextPrize), Medal().prize[3]);
  game_->StartMedalAction(2);
  Count();
  EXPECT_EQ(Medals(), 100u);
  EXPECT_EQ(game_->counters.Current(WagerCounters::kNextPrize), Medal().prize[2]);
  // Past the ladder the next prize is 0.
  game_->streak = 6;
  game_->StartMedalAction(1);
  Count();
  EXPECT_EQ(game_->counters.Current(WagerCounters::kNextPrize), 0);

  // The payout is capped at 9,999,999 and empties the prize.
  Medals() = 9999990;
  // 9,999,990 + 100 would pass the limit, so just 9 medals are added, yet the whole prize is used
  // up.
  game_->counters.Set(WagerCounters::kPrize, 100);
  game_->StartMedalAction(4);
  Count();
  EXPECT_EQ(Medals(), 9999999u);
  EXPECT_EQ(game_->counters.Current(WagerCounters::kPrize), 0);
  // After a payout the ladder starts again at its first prize, although the streak was 6.
  EXPECT_EQ(game_->counters.Current(WagerCounters::kNextPrize), Medal().prize[0]);

  // The fold's cost never takes the medals below 0.
  Medals() = 2;
  // With 2 medals left, the cost stops at what is there.
  game_->StartMedalAction(3);
  Count();
  EXPECT_EQ(Medals(), 0u);
}

// The winning message depends on the player's class, with 10 for an ordinary win such as one pair.
// Draws have two messages, 12 when both sides hold a high card and 13 otherwise, and JudgeRound
// returns false for them.
TEST_F(PokerMedalsTest, TheJudgementGivesItsMessageStarsAndTrickLevel) {
  const struct {
    uint32_t player;
    uint32_t dealer;
    int32_t message;
    bool counted;
  } cases[] = {
      {Poker::kRoyalFlush, Poker::kHighCard, 7, true},     {Poker::kStraightFlush, Poker::kOnePair, 8, true},
      {Poker::kFourOfAKind, Poker::kFlush, 9, true},        {Poker::kOnePair, Poker::kHighCard, 10, true},
      {Poker::kHighCard, Poker::kOnePair, 11, true},        {Poker::kHighCard, Poker::kHighCard, 12, false},
      {Poker::kThreeOfAKind, Poker::kThreeOfAKind, 13, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    // Set again for every case, because JudgeRound changes the streak and the level. Starting at
    // 2, a win gives 3, a loss 0, and a draw leaves 2.
    game_->streak = 2;
    game_->trickLevel = 1;
    game_->raised = false;
    game_->playerClass = c.player;
    game_->dealerClass = c.dealer;
    EXPECT_EQ(game_->JudgeRound(), c.counted);
    EXPECT_EQ(game_->messageId, c.message);
    const bool win = c.player > c.dealer;
    const bool loss = c.player < c.dealer;
    EXPECT_EQ(game_->streak, win ? 3 : loss ? 0 : 2);
    // A win raises the trick level by one; a loss or a draw does not lower it.
    EXPECT_EQ(game_->trickLevel, win ? 2 : 1);
    // After a draw no medal action is due, so the field is not checked then.
    if (c.counted) {
      EXPECT_EQ(game_->medalAction, win ? 5 : 6);
    }
  }
}

TEST_F(PokerMedalsTest, TwoRaisedWinsLightFourStarsAndTheSeventhEndsTheLadder) {
  game_->raised = true;
  game_->playerClass = Poker::kOnePair;
  game_->dealerClass = Poker::kHighCard;
  game_->JudgeRound();
  // The raise still counts at the second judgement, so each win adds two: 0, 2, 4.
  game_->JudgeRound();
  EXPECT_EQ(game_->streak, 4);
  for (uint32_t i = 0; i < 7; ++i) {
    const vrx::ui::Sprite* star = game_->stars[i];
    // A lit star shows the second cell, one cell width (z) to the right; a dark one shows the cell
    // at 0.
    EXPECT_EQ(star->textureRect.x, i < 4 ? star->textureRect.z : 0.0f) << i;
  }
  // The seventh star: the next prize's item gives way to "no_new_prize".
  game_->raised = false;
  game_->streak = 6;
  // The classes are still those of a win, so the streak goes from 6 to 7, by one this time since
  // the raise is off.
  game_->JudgeRound();
  game_->counters.Set(WagerCounters::kNextPrize, Medal().prize[6]);
  game_->StartMedalAction(5);
  EXPECT_EQ(game_->streak, 7);
  EXPECT_FLOAT_EQ(game_->counters.noNewPrize->alpha.current, 1.0f);
  EXPECT_FLOAT_EQ(game_->counters.items[WagerCounters::kNextPrize]->alpha.current, 0.0f);
  // A loss darkens every lit star.
  game_->playerClass = Poker::kHighCard;
  game_->dealerClass = Poker::kOnePair;
  game_->JudgeRound();
  for (const vrx::ui::Sprite* star : game_->stars) EXPECT_EQ(star->textureRect.x, 0.0f);
  EXPECT_EQ(game_->streak, 0);

  // The round counter runs on through a run and starts again with the next.
  game_->SetRound(true);
  game_->SetRound(true);
  EXPECT_EQ(game_->round, 2);
  // Both flags are set first, so that the reset has something to clear.
  game_->folded = game_->raised = true;
  game_->ResetRound();
  EXPECT_EQ(game_->round, 0);
  EXPECT_FALSE(game_->folded || game_->raised);
  // The reset also deals the next round, which takes nine cards.
  EXPECT_EQ(game_->deck.position, 9u);
}

}  // namespace
}  // namespace minigame_poker_medals_test
