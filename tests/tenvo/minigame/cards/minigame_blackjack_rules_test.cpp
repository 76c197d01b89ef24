// The blackjack table's rules over a small table written here and the sample layout: totals and
// classes, the dealer's planned hands by mode, the payouts within the medal bounds, the streak's
// stars and the new hands.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "core/script/script_value.h"
#include "core/templates/vrx_array.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_manager.h"
#include "core/ui/ui_sprite.h"
#include "datatable/world/datatable_minigame.h"
#include "minigame/cards/minigame_blackjack.h"
#include "savedata/savedata_game_data.h"
#include "tenvo/support/game_fixture.h"
#include "tenvo/support/sample_content.h"
#include "support/output_capture.h"
#include "tools/table_writer/table_writer.h"

namespace minigame_blackjack_rules_test {
namespace {

using tenvo::minigame::BlackJack;
using tenvo::minigame::WagerCounters;
using Weights = std::vector<std::vector<uint32_t>>;

// Card ids of suit 0: rank index r is card r (0 the ace, 12 the king).
constexpr uint32_t kAce = 0;
constexpr uint32_t kKing = 12;
// Holds for two to ten only: Pips(10) is card 9. The ace and the king have constants of their own
// because their worth does not follow from the id, the king being card 12 and counting 10.
uint32_t Pips(uint32_t value) { return value - 1; }  // the card of two to ten pips

class BlackJackRulesTest : public game_test::GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    std::string error;
    ASSERT_TRUE(tenvo_test::UseSampleLayout(*ui_, "blackjack", BlackJack::kLayoutId, &error)) << error;
    // Leaves the id unregistered again, so the layout is not standing ready under it when a test
    // calls Load.
    ui_->UnregisterLayout(BlackJack::kLayoutId);
    tables_.CreateHolders();
  }
  // Release comes before the destructor, and the game goes before the UI manager is finalized. The
  // null check covers a test that ends before Open has made a game.
  void DestroyGameObjects() override {
    if (game_ != nullptr) game_->Release();
    game_.reset();
    gameUi_.Finalize();
  }

  // A table of stake 100, prizes 20-320 and these weight rows; made, loaded and set up as the
  // manager does.
  void Open(const Weights& weights, uint32_t medals = 0, int32_t currency = 0) {
    // The ASSERT lines in this helper return from the helper alone; the calling test runs on after
    // a failed Open.
    std::filesystem::create_directories("table");
    {
      // The inner scope closes the stream, so the whole text is on disk before WriteTableFile
      // reads it.
      std::ofstream text("table/t_minigame_blackjack.txt");
      text << "section BlackJackMessage 16\nsection BlackJackMedal 24\nrow\nu32 0 100\nu32 4 20\nu32 8 40\n"
              "u32 12 80\nu32 16 160\nu32 20 320\nsection BlackJackHelp 16\nsection BlackJackProb 28\n";
      for (const std::vector<uint32_t>& row : weights) {
        text << "row\n";
        // Weight k sits at byte 4 * k, so the seven weights fill offsets 0 to 24 of the 28-byte
        // row. Row order matters: the streak picks the row.
        for (uint32_t k = 0; k < row.size(); ++k) text << "u32 " << 4 * k << " " << row[k] << "\n";
      }
    }
    std::string error;
    ASSERT_TRUE(tools::table::WriteTableFile("table/t_minigame_blackjack.txt", "table/t_minigame_blackjack.tbl", {},
                                             &error))
        << error;
    // The medals are in the save before the game is built, so nothing it reads while loading sees
    // an older balance.
    Medals() = medals;
    vrx::Array<uint32_t> words;
    // The argument order is fixed: the dealer first, then the currency, where 0 stands for medals
    // and another value is an item id.
    words.PushBack(vrx::script::Value::FromInt(BlackJack::kNoDealer).GetWord());
    words.PushBack(vrx::script::Value::FromInt(currency).GetWord());
    // The game draws from the fixture's own engine through this pointer, which lets a test copy
    // the engine's state and foretell a shuffle.
    game_ = std::make_unique<BlackJack>(words, &engine_);
    game_->playSound = [](int32_t) {};
    game_->counters.playSound = [](int32_t) {};
    ASSERT_TRUE(game_->Load());
    game_->Setup();
    ASSERT_NE(game_->table, nullptr);
  }
  uint32_t& Medals() { return save_.counters[tenvo::savedata::kCounterMedals]; }
  // Runs the counters until Step reports the end, for one second at most, so a counter that never
  // finishes fails the next expectation instead of hanging the test.
  void Count() {
    for (int frame = 0; frame < 60 && !game_->counters.Step(1.0f / 60.0f); ++frame) {
    }
  }
  // Counts the assigned slots from the front and stops at the first free one, so it relies on the
  // dealer's hand being filled without gaps. The bound is tested first, which keeps a full hand
  // from being read past its last slot.
  uint32_t DealerAssigned() const {
    uint32_t n = 0;
    while (n < BlackJack::kHandSlots && (game_->dealerHand[n].bits & BlackJack::kAssigned) != 0) ++n;
    return n;
  }
  // Totals the planned cards whether or not they have been dealt or turned, unlike the totals the
  // table shows.
  uint32_t DealerPlanned() const { return BlackJack::HandTotal(game_->dealerHand, DealerAssigned()); }

  // A fixed seed gives the same draws on each run, which the limit on searched-through hands below
  // depends on.
  std::mt19937 engine_{7};
  std::unique_ptr<BlackJack> game_;
};

// Sets the card ids alone. Ids may repeat, since the total and the class depend on the ranks and
// the number of cards.
std::vector<BlackJack::CardSlot> Hand(const std::vector<uint32_t>& cards) {
  std::vector<BlackJack::CardSlot> hand(cards.size());
  for (size_t i = 0; i < cards.size(); ++i) hand[i].card = cards[i];
  return hand;
}

// The aces of a hand move together: all count 11 if that stays within 21, otherwise all count 1.
// Two aces are therefore 2 and not 12, and ace, ace, nine is 11 and not 21. Class 6 is a 21 of
// three cards, below the natural, and a total over 21 is a bust even with seven cards.
TEST(BlackJackHandTest, AcesCountAllHighOrAllLowAndClassesJudgeTheHands) {
  const struct {
    std::vector<uint32_t> cards;
    uint32_t total;
    uint32_t handClass;
  } cases[] = {
      {{kAce, kAce}, 2, BlackJack::kSixteenOrLess},
      {{kAce, kAce, Pips(9)}, 11, BlackJack::kSixteenOrLess},
      {{kAce, Pips(5), kAce}, 7, BlackJack::kSixteenOrLess},
      {{kAce, kKing}, 21, BlackJack::kNatural},
      {{Pips(10), Pips(5), Pips(6)}, 21, 6},
      {{kKing, Pips(8)}, 18, 3},
      {{kKing, Pips(7)}, 17, BlackJack::kSeventeen},
      {{kKing, Pips(6), Pips(6)}, 22, BlackJack::kBust},
      {{Pips(2), Pips(2), Pips(2), Pips(3), Pips(3), Pips(4), Pips(5)}, 21, BlackJack::kSevenCards},
      {{Pips(2), Pips(2), Pips(2), Pips(3), Pips(3), Pips(4), kKing}, 26, BlackJack::kBust},
  };
  // Total and class are checked separately, because ClassOf takes the card count and the total and
  // does not look at the cards.
  for (const auto& c : cases) {
    const std::vector<BlackJack::CardSlot> hand = Hand(c.cards);
    const uint32_t total = BlackJack::HandTotal(hand.data(), static_cast<uint32_t>(hand.size()));
    EXPECT_EQ(total, c.total) << c.cards.size();
    EXPECT_EQ(BlackJack::ClassOf(static_cast<uint32_t>(hand.size()), total), c.handClass) << c.total;
  }
  // Seven cards of 21 beat a natural; 12 and 16 are worth the same.
  EXPECT_GT(BlackJack::ClassOf(7, 21), BlackJack::ClassOf(2, 21));
  EXPECT_EQ(BlackJack::ClassOf(2, 12), BlackJack::ClassOf(3, 16));
}

TEST_F(BlackJackRulesTest, TheShownTotalsCountUpToTheHighestFaceShownAndItsHiddenCardsBelow) {
  Open({{100, 0, 0, 0, 0, 0, 0}});
  // Clears what the opening deal left in the slots, so a card counts only once the test marks it.
  for (BlackJack::CardSlot& slot : game_->player) slot.bits = 0;
  game_->player[0].card = kKing;
  game_->player[1].card = Pips(5);
  game_->player[2].card = kAce;
  game_->UpdateTotals();
  EXPECT_EQ(game_->playerTotal, 0u);
  // Both cards are dealt but only the second gets its face shown, so the highest shown slot is 1
  // and the sum runs over slots 0 and 1.
  game_->player[0].bits = game_->player[1].bits = BlackJack::kDealt;
  game_->player[1].bits |= BlackJack::kFaceShown;
  game_->UpdateTotals();
  EXPECT_EQ(game_->playerTotal, 15u);  // the king below the shown five counts
  EXPECT_EQ(game_->playerDealt, 2u);
  game_->player[2].bits = BlackJack::kDealt | BlackJack::kFaceShown;
  game_->UpdateTotals();
  EXPECT_EQ(game_->playerTotal, 16u);  // 10 + 5 + 11 passes 21: every ace at 1
  EXPECT_EQ(game_->playerClass, static_cast<uint32_t>(BlackJack::kSixteenOrLess));
}

// A single weight of 100 forces one mode per table, and the mixed row only checks that cards are
// not reserved twice. The streak stays 0 through all the hands, so row 0 is the one drawn from.
TEST_F(BlackJackRulesTest, ThePlannedDealerHandMeetsItsModeAndNoCardIsReservedTwice) {
  const struct {
    std::vector<uint32_t> weights;
    const char* name;
  } modes[] = {{{100, 0, 0, 0, 0, 0, 0}, "bust"}, {{0, 0, 0, 0, 0, 100, 0}, "21"}, {{0, 0, 0, 0, 0, 0, 100}, "meet"},
               {{40, 20, 10, 10, 10, 5, 5}, "mixed"}};
  for (const auto& mode : modes) {
    SCOPED_TRACE(mode.name);
    Open({mode.weights});
    // Counts the hands where the search for an exact total found no fitting card. The bust and
    // mixed tables leave it at 0.
    int searchedThrough = 0;
    for (int hand = 0; hand < 1000; ++hand) {
      // Keeping the run lets a thousand hands follow one another from the same engine without a
      // reset.
      game_->NewHand(true);
      const uint32_t n = DealerAssigned();
      const uint32_t total = DealerPlanned();
      if (mode.weights[0] == 100) {
        // A bust plan goes on drawing until it passes 21 or all seven slots are used, so low cards
        // can end it without a bust.
        EXPECT_TRUE(total > 21 || n == BlackJack::kHandSlots) << total;
      } else if (mode.weights[5] == 100) {
        // Unless the search runs through the deck, which then draws on to above 17 or seven cards.
        if (total != 21) ++searchedThrough;
        EXPECT_TRUE(total == 21 || total > 17 || n == BlackJack::kHandSlots) << total;
      } else if (mode.weights[6] == 100) {
        // Two cards below 17; at the dealer's turn the player's 19 is met, a 15 drawn against.
        ASSERT_EQ(n, 2u);
        EXPECT_LT(total, 17u);
        // Alternates the two outcomes: at 19 the dealer has a total to match, while at 15 drawing
        // to 17 or more is enough.
        const uint32_t playerStands = hand % 2 == 0 ? 19u : 15u;
        game_->playerTotal = playerStands;
        // The second planning, with false, completes the two-card hand against the player's final
        // total, which is why that total is set just before.
        game_->PlanDealerHand(false);
        EXPECT_EQ(game_->dealerMode, BlackJack::kModeDone);
        if (playerStands == 19) {
          // Only the even hands can get here, so at most 500 of the 1000 count towards the limit.
          if (DealerPlanned() != 19) ++searchedThrough;
          EXPECT_TRUE(DealerPlanned() == 19 || DealerPlanned() > 17 || DealerAssigned() == BlackJack::kHandSlots);
        } else {
          EXPECT_GE(DealerPlanned(), 17u);
        }
      }
      // The player's seven slots are all reserved from the start, dealt or not, so the dealer's
      // plan must avoid even cards the player may never draw.
      std::set<uint32_t> seen;
      for (uint32_t i = 0; i < BlackJack::kHandSlots; ++i) seen.insert(game_->player[i].card);
      // In the meet mode this also covers the cards added by the second planning.
      for (uint32_t i = 0; i < DealerAssigned(); ++i) {
        EXPECT_TRUE(seen.insert(game_->dealerHand[i].card).second) << "hand " << hand << " card "
                                                                   << game_->dealerHand[i].card;
      }
    }
    // Misses must stay rare: fewer than 30 in a table's thousand hands.
    EXPECT_LT(searchedThrough, 30);
    game_->Release();
    game_.reset();
  }
}

TEST_F(BlackJackRulesTest, AStreakPastTheRowsKeepsTheModeAndAResetHandPlansWithRowZero) {
  Open({{100, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 100, 0}});
  test::OutputCapture output;
  // Two rows serve streaks 0 and 1, so 5 has none. The mode is set to 3, which neither row can
  // produce, to show that it is left alone.
  game_->streak = 5;
  game_->dealerMode = 3;
  game_->PlanDealerHand(true);
  EXPECT_EQ(game_->dealerMode, 3u);
  const std::string log = output.Debugger();
  EXPECT_NE(log.find("no dealer weights for a streak of 5"), std::string::npos) << log;
  // Row 1 has its whole weight at index 5, so keeping the streak must give mode 5.
  game_->streak = 1;
  game_->NewHand(true);
  EXPECT_EQ(game_->dealerMode, 5u);
  // A reset clears the streak before the plan: row 0, the bust.
  game_->NewHand(false);
  EXPECT_EQ(game_->streak, 0);
  EXPECT_EQ(game_->dealerMode, 0u);
}

TEST_F(BlackJackRulesTest, PayoutsMoveTheCountersAndTheBalanceWithinTheMedalBounds) {
  // The balance equals the stake, the smallest amount that pays it in full.
  Open({{100, 0, 0, 0, 0, 0, 0}}, 100);
  // The stake of 100 leaves 0.
  game_->StartPayout(BlackJack::kPayStake);
  // The save is changed as soon as the payout starts; only the displayed counter takes time, so
  // this is checked before Count.
  EXPECT_EQ(Medals(), 0u);
  EXPECT_FLOAT_EQ(game_->counters.tweens[WagerCounters::kBalance].duration, WagerCounters::kMoveSeconds);
  EXPECT_EQ(game_->counters.tweens[WagerCounters::kBalance].easing, vrx::kEasingCosineInOut);
  Count();
  EXPECT_EQ(game_->counters.Current(WagerCounters::kBalance), 0);
  // A win moves the next prize into the prize; the take pays it and the ladder starts again.
  game_->counters.Set(WagerCounters::kNextPrize, 50);
  game_->StartPayout(BlackJack::kPayWin);
  Count();
  EXPECT_EQ(game_->counters.Current(WagerCounters::kPrize), 50);
  Medals() = 9999990;
  game_->StartPayout(BlackJack::kPayTake);
  Count();
  // 9999990 and 50 would make 10000040, which is cut to the seven-digit limit.
  EXPECT_EQ(Medals(), 9999999u);
  EXPECT_EQ(game_->counters.Current(WagerCounters::kPrize), 0);
  EXPECT_EQ(game_->counters.Current(WagerCounters::kNextPrize), 20);
  // A raise at streak 2 offers the third prize; a loss takes the prize and starts the ladder again.
  game_->streak = 2;
  game_->StartPayout(BlackJack::kPayRaise);
  Count();
  EXPECT_EQ(game_->counters.Current(WagerCounters::kNextPrize), 80);
  game_->counters.Set(WagerCounters::kPrize, 40);
  game_->StartPayout(BlackJack::kPayLoss);
  Count();
  EXPECT_EQ(game_->counters.Current(WagerCounters::kPrize), 0);
  EXPECT_EQ(game_->counters.Current(WagerCounters::kNextPrize), 20);
  // A forfeit with no prize moves nothing.
  game_->counters.Set(WagerCounters::kNextPrize, 80);
  game_->StartPayout(BlackJack::kPayForfeit);
  // Finished without a single Step, so the state that waits on the counters can go on at once.
  EXPECT_TRUE(game_->counters.IsFinished());
  EXPECT_EQ(game_->counters.Current(WagerCounters::kNextPrize), 80);
}

TEST_F(BlackJackRulesTest, AnItemCurrencyPastTheItemsLogsAndPaysNothing) {
  test::OutputCapture output;
  Open({{100, 0, 0, 0, 0, 0, 0}}, 100, 5000);
  // A prize above 0 gives the take something to pay, so the unchanged balance is the work of the
  // bad id.
  game_->counters.Set(WagerCounters::kPrize, 50);
  game_->StartPayout(BlackJack::kPayTake);
  Count();
  EXPECT_EQ(game_->counters.Current(WagerCounters::kBalance), 0);
  // The medals stay at 100: a currency that is not 0 must not fall back on them.
  EXPECT_EQ(Medals(), 100u);
  const std::string log = output.Debugger();
  EXPECT_NE(log.find("不正なアイテムIDでセーブデータにアクセスしようとしています(5000)"), std::string::npos) << log;
}

TEST_F(BlackJackRulesTest, FiveWinsShowNoNewPrizeAndNewHandsKeepOrResetTheRun) {
  Open({{100, 0, 0, 0, 0, 0, 0}});
  // Each call with true lights the next star and adds one to the streak.
  for (int win = 0; win < 5; ++win) game_->SetStars(true);
  EXPECT_EQ(game_->streak, 5);
  for (vrx::ui::Sprite* star : game_->stars) {
    ASSERT_NE(star, nullptr);
    // The lit picture lies one cell width to the right in the texture, so x equals the width z; a
    // dark star has x 0.
    EXPECT_FLOAT_EQ(star->textureRect.x, star->textureRect.z);
  }
  // The five prizes are used up at a streak of 5, so the win shows the notice in place of a
  // further prize, and the take hides it.
  game_->StartPayout(BlackJack::kPayWin);
  ASSERT_NE(game_->counters.noNewPrize, nullptr);
  EXPECT_FLOAT_EQ(game_->counters.noNewPrize->alpha.current, 1.0f);
  game_->StartPayout(BlackJack::kPayTake);
  EXPECT_FLOAT_EQ(game_->counters.noNewPrize->alpha.current, 0.0f);

  // Keep: one more round, the streak and its stars kept.
  game_->SetStars(false);
  EXPECT_FLOAT_EQ(game_->stars[4]->textureRect.x, 0.0f);
  // The call with false put the streak back to 0, so these two bring it to 2.
  game_->SetStars(true);
  game_->SetStars(true);
  game_->round = 3;
  game_->NewHand(true);
  EXPECT_EQ(game_->round, 4);
  EXPECT_EQ(game_->streak, 2);
  EXPECT_FLOAT_EQ(game_->stars[1]->textureRect.x, game_->stars[1]->textureRect.z);
  // Reset: round 0, the stars dark, and a deal from position 0 of the order shuffled from the last.
  tenvo::minigame::Deck expected = game_->deck;
  // The copy is taken before NewHand draws, so the foretold shuffle uses the same numbers and
  // leaves the game's engine where it was.
  std::mt19937 copy = engine_;
  tenvo::minigame::ShuffleDeck(expected, copy);
  game_->NewHand(false);
  EXPECT_EQ(game_->round, 0);
  EXPECT_EQ(game_->streak, 0);
  for (vrx::ui::Sprite* star : game_->stars) EXPECT_FLOAT_EQ(star->textureRect.x, 0.0f);
  // The player holds positions 0 to 6 of the deck and the dealer starts at 7. The bits equal
  // kAssigned exactly: reserved, but not yet dealt or shown.
  for (uint32_t i = 0; i < BlackJack::kHandSlots; ++i) {
    EXPECT_EQ(game_->player[i].card, expected.cards[i]) << i;
    EXPECT_EQ(game_->player[i].bits, static_cast<uint32_t>(BlackJack::kAssigned)) << i;
  }
  EXPECT_EQ(game_->dealerHand[0].card, expected.cards[7]);
}

}  // namespace
}  // namespace minigame_blackjack_rules_test
