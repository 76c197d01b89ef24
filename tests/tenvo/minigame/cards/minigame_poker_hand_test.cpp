// Poker hands and the dealer: the classes of a table of hands, draws by class, the dealer's keeps,
// the stacking of the deck by the trick level, the deal and the close-up of kept cards.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "core/script/script_value.h"
#include "core/templates/vrx_array.h"
#include "core/ui/ui_sprite.h"
#include "minigame/cards/minigame_cards.h"
#include "minigame/cards/minigame_poker.h"

namespace minigame_poker_hand_test {
namespace {

using tenvo::minigame::Poker;

// The script's words of a table without a dealer, played for casino medals.
const vrx::Array<uint32_t>& NoDealer() {
  // The lambda runs on the first call alone, and the static keeps the array alive for the whole
  // run, so the returned reference never dangles, even while a fixture's member initialiser is
  // using it.
  static const vrx::Array<uint32_t> words = [] {
    vrx::Array<uint32_t> w;
    w.PushBack(vrx::script::Value::FromInt(Poker::kNoDealer).GetWord());
    w.PushBack(vrx::script::Value::FromInt(0).GetWord());
    return w;
  }();
  return words;
}

// A card of a rank index (0 ace ... 12 king) and a suit row.
constexpr uint32_t C(uint32_t rank, uint32_t suit) { return suit * 13 + rank; }

// Lays cards straight into the slots of a table without a dealer or layout, so that a test can
// call one step of the game without playing the steps before it. GoogleTest builds a new fixture
// for each test, so slots, deck and engine do not carry over.
class PokerHandTest : public ::testing::Test {
 protected:
  // The cards into the side's first slots, selected.
  void Hand(bool player, const std::vector<uint32_t>& cards) {
    // Slots past the given cards are deselected and set to card 0, so nothing stays from an
    // earlier hand. With four cards, the fifth and sixth slots become unselected aces of suit row
    // 0.
    const uint32_t first = player ? Poker::kPlayerFirst : Poker::kDealerFirst;
    for (uint32_t i = 0; i < Poker::kHandSize; ++i) {
      game_.slots[first + i].selected = i < cards.size();
      game_.slots[first + i].card = i < cards.size() ? cards[i] : 0;
    }
  }
  // The dealer's own cards 6-8 and the field 12-14 (copied into 9-11).
  void Dealer(const std::vector<uint32_t>& own, const std::vector<uint32_t>& field) {
    // Field cards are written twice because the dealer's hand is read from its own six slots,
    // where the last three repeat the field. The selected flags are left as they were, and both
    // vectors need at least three entries, as the indices are not checked.
    for (uint32_t i = 0; i < 3; ++i) {
      game_.slots[Poker::kDealerFirst + i].card = own[i];
      game_.slots[Poker::kFieldFirst + i].card = field[i];
      game_.slots[Poker::kDealerFirst + 3 + i].card = field[i];
    }
  }
  // A selected own slot means a kept card once DecideDealerDiscards has run; before that the flags
  // say nothing about keeping.
  std::vector<bool> DealerKept() const {
    return {game_.slots[6].selected, game_.slots[7].selected, game_.slots[8].selected};
  }

  // Declared before game_, which takes its address: members are built in this order and destroyed
  // in reverse, so the engine outlives the table. Tests reseed this same object to steer the
  // game's draws.
  std::mt19937 engine_;
  Poker game_{NoDealer(), &engine_};
};

// The ace has rank index 0 but closes a straight at either end: ranks 0 to 4 count, and so do 9 to
// 12 with 0, while 10, 11, 12, 0, 1 do not. Hands that fit several rules take the higher class:
// five cards of one suit in sequence are a straight flush, not a flush or a straight. The two full
// houses hold the same five cards in a different slot order, so order must not matter.
TEST_F(PokerHandTest, HandsTakeTheClassOfTheFirstRuleThatApplies) {
  const struct {
    const char* name;
    std::vector<uint32_t> cards;
    uint32_t expected;
  } cases[] = {
      {"ace to five mixed", {C(0, 0), C(1, 1), C(2, 2), C(3, 3), C(4, 0)}, Poker::kStraight},
      {"ten to ace mixed", {C(9, 0), C(10, 1), C(11, 2), C(12, 3), C(0, 1)}, Poker::kStraight},
      {"jack to two wraps nothing", {C(10, 0), C(11, 1), C(12, 2), C(0, 3), C(1, 0)}, Poker::kHighCard},
      {"ten to ace one suit", {C(0, 2), C(12, 2), C(9, 2), C(11, 2), C(10, 2)}, Poker::kRoyalFlush},
      {"nine to king one suit", {C(8, 1), C(9, 1), C(10, 1), C(11, 1), C(12, 1)}, Poker::kStraightFlush},
      {"six to ten one suit", {C(9, 3), C(5, 3), C(7, 3), C(6, 3), C(8, 3)}, Poker::kStraightFlush},
      {"kings over fives", {C(12, 0), C(12, 1), C(12, 2), C(4, 0), C(4, 1)}, Poker::kFullHouse},
      {"fives under kings", {C(4, 0), C(12, 1), C(4, 1), C(12, 0), C(12, 2)}, Poker::kFullHouse},
      {"four of a kind", {C(6, 0), C(6, 1), C(2, 2), C(6, 2), C(6, 3)}, Poker::kFourOfAKind},
      {"flush", {C(1, 2), C(5, 2), C(7, 2), C(9, 2), C(12, 2)}, Poker::kFlush},
      {"three of a kind", {C(3, 0), C(3, 1), C(3, 2), C(8, 0), C(11, 1)}, Poker::kThreeOfAKind},
      {"two pairs", {C(3, 0), C(3, 1), C(7, 0), C(7, 2), C(11, 0)}, Poker::kTwoPairs},
      {"one pair", {C(3, 0), C(3, 1), C(7, 0), C(9, 2), C(11, 0)}, Poker::kOnePair},
      {"high card", {C(1, 0), C(3, 1), C(7, 0), C(9, 2), C(11, 0)}, Poker::kHighCard},
      // Four selected: the fifth place is card 0, the first ace, which pairs the ace held.
      {"four with an ace", {C(0, 1), C(4, 0), C(7, 1), C(10, 2)}, Poker::kOnePair},
  };
  // Both sides get the same cards because EvaluatePokerHand reads a different range of slots for
  // each; a wrong first slot would show up on one side only.
  for (const auto& c : cases) {
    Hand(true, c.cards);
    EXPECT_EQ(game_.EvaluatePokerHand(true), c.expected) << c.name;
    Hand(false, c.cards);
    EXPECT_EQ(game_.EvaluatePokerHand(false), c.expected) << c.name;
  }
  // Only the first five selected count, in slot order.
  Hand(true, {C(1, 0), C(3, 1), C(7, 0), C(9, 2), C(11, 0), C(11, 1)});
  // The fifth and sixth cards are both queens (rank 11). Had the sixth been counted, the result
  // would be a pair, so a high card proves that it was left out.
  EXPECT_EQ(game_.EvaluatePokerHand(true), Poker::kHighCard);
}

// The player holds a pair of aces and the dealer a pair of twos. Both evaluate to one pair, and
// the result must be a draw, as neither the pair's rank nor the side cards break the tie.
TEST_F(PokerHandTest, EqualClassesDrawWhateverTheirRanks) {
  vrx::ui::Sprite cells[4];
  // The rectangle's w of 60 is the height of one cell, and rows are chosen by moving y in steps of
  // it: row 2 is y 120.
  for (vrx::ui::Sprite& cell : cells) cell.textureRect = vmath::Vector4(0.0f, 0.0f, 300.0f, 60.0f);
  game_.playerHand = &cells[0];
  game_.playerResult = &cells[1];
  game_.dealerHand = &cells[2];
  game_.dealerResult = &cells[3];
  Hand(true, {C(0, 0), C(0, 1), C(4, 2), C(7, 3), C(10, 0)});
  Hand(false, {C(1, 0), C(1, 1), C(5, 2), C(8, 3), C(11, 0)});
  // ShowHands compares the stored classes, so they have to be set from the laid hands before the
  // call.
  game_.playerClass = game_.EvaluatePokerHand(true);
  game_.dealerClass = game_.EvaluatePokerHand(false);
  game_.ShowHands();
  EXPECT_EQ(cells[0].textureRect.y, 60.0f);  // row 1: one pair
  EXPECT_EQ(cells[2].textureRect.y, 60.0f);
  EXPECT_EQ(cells[1].textureRect.y, 120.0f);  // row 2: a draw on both sides
  EXPECT_EQ(cells[3].textureRect.y, 120.0f);
  for (uint32_t i = 0; i < Poker::kFieldFirst; ++i) EXPECT_EQ(game_.slots[i].face, 1) << i;

  // A win: the winner's row 0, the loser's row 1; the hands sorted into their first five slots.
  Hand(true, {C(12, 0), C(4, 1), C(12, 2), C(4, 3), C(12, 1)});
  // Only the player's class is taken again; the dealer's is still the pair from above, so a full
  // house beats one pair. Its row is 6, which puts y at 360.
  game_.playerClass = game_.EvaluatePokerHand(true);
  game_.ShowHands();
  EXPECT_EQ(cells[0].textureRect.y, 6 * 60.0f);
  EXPECT_EQ(cells[1].textureRect.y, 0.0f);
  EXPECT_EQ(cells[3].textureRect.y, 60.0f);
  const std::vector<uint32_t> sorted = {game_.slots[0].card, game_.slots[1].card, game_.slots[2].card,
                                        game_.slots[3].card, game_.slots[4].card};
  // Sorting goes by rank first and by suit within a rank, not by card number: C(4, 1) is 17 and
  // C(4, 3) is 43, yet both come before C(12, 0), which is 12.
  EXPECT_EQ(sorted, (std::vector<uint32_t>{C(4, 1), C(4, 3), C(12, 0), C(12, 1), C(12, 2)}));
}

// A pair alone does not make the dealer keep a card. When one own card pairs with the field,
// nothing is kept; when two own cards form the pair, those two are kept and the third goes. In the
// straight 3 to 7, the three own cards are all needed and all stay.
TEST_F(PokerHandTest, TheDealerKeepsByWhatItCanDropAndStillHold) {
  const struct {
    const char* name;
    std::vector<uint32_t> own;
    std::vector<uint32_t> field;
    std::vector<bool> kept;
  } cases[] = {
      {"a pair only in the field", {C(0, 0), C(6, 1), C(11, 2)}, {C(4, 0), C(4, 1), C(9, 2)}, {false, false, false}},
      {"a pair of one own card and the field", {C(4, 0), C(0, 1), C(11, 2)}, {C(4, 1), C(7, 2), C(9, 3)},
       {false, false, false}},
      {"two own cards make the pair", {C(4, 0), C(4, 2), C(11, 2)}, {C(1, 1), C(7, 2), C(9, 3)}, {true, true, false}},
      {"a dealt straight", {C(2, 0), C(3, 1), C(4, 2)}, {C(5, 3), C(6, 0), C(11, 1)}, {true, true, true}},
      {"nothing at all", {C(0, 0), C(3, 1), C(8, 2)}, {C(5, 3), C(10, 0), C(12, 1)}, {false, false, false}},
  };
  for (const auto& c : cases) {
    Dealer(c.own, c.field);
    // Level 0 is below the 3 from which the deck is stacked, so this test sees the keeping
    // decision without any card being moved.
    game_.trickLevel = 0;
    game_.EvaluateDealer();
    // EvaluateDealer has to leave all six dealer slots deselected; otherwise a flag left by the
    // previous case could pass for a kept card below.
    for (uint32_t i = 6; i < 12; ++i) EXPECT_FALSE(game_.slots[i].selected) << c.name;
    game_.DecideDealerDiscards();
    EXPECT_EQ(DealerKept(), c.kept) << c.name;
  }
}

// The expected deck is worked out here from a copy of the engine and compared with the real one,
// so the test fixes both the rule and the order in which random numbers are drawn. Changing the
// number or order of draws in DecideDealerDiscards breaks it.
TEST_F(PokerHandTest, TheStackingMovesACardOnlyFromLevelThreeAndOnlyPastTheDealtCards) {
  // Own 3, 4, 5 all kept (a straight); field ranks 6, 7 and queen: a list of six ranks.
  const std::vector<uint32_t> own = {C(2, 0), C(3, 1), C(4, 2)};
  const std::vector<uint32_t> field = {C(5, 3), C(6, 0), C(11, 1)};
  int swaps = 0;
  int stays = 0;
  for (const int32_t level : {2, 3, 10}) {
    for (uint32_t seed = 1; seed <= 60; ++seed) {
      SCOPED_TRACE(seed);
      engine_.seed(seed);
      // Filled and shuffled again on every pass, since a swap made by the previous one would
      // otherwise remain in the deck.
      game_.deck.Fill();
      tenvo::minigame::ShuffleDeck(game_.deck, engine_);
      // The position is the next card to be drawn: indices 0 to 14 count as dealt, and 15 is where
      // a stacked card has to land.
      game_.deck.position = 15;
      Dealer(own, field);
      game_.trickLevel = level;
      game_.EvaluateDealer();
      const tenvo::minigame::Deck before = game_.deck;
      // Copied after the shuffle and before the call, so that the copy yields the very numbers the
      // game is about to draw.
      std::mt19937 copy = engine_;
      game_.DecideDealerDiscards();
      const std::vector<uint32_t> after(game_.deck.cards, game_.deck.cards + 52);
      std::vector<uint32_t> expected(before.cards, before.cards + 52);
      if (level >= 3) {
        ASSERT_EQ(game_.rankListCount, 6);
        // Six ranks are listed but the draw is modulo 7, so an index of 6 names no rank and leaves
        // the deck alone.
        const uint32_t index = copy() % 7;
        const uint32_t second = copy();
        if (index < 6) {
          const int32_t target = game_.rankList[index];
          uint32_t l = 15;
          // The search runs from index 51 down to 15 and stops at the last card of the wanted
          // rank. If that is index 15 itself, or no such card is left, l stays 15 and nothing is
          // swapped.
          for (uint32_t k = 52; k-- > 15;) {
            if (static_cast<int32_t>(before.cards[k] % 13) == target) {
              l = k;
              break;
            }
          }
          // The level is a chance in tens: at 3, remainders 0, 1 and 2 allow the swap; at 10,
          // every remainder does.
          if (l != 15 && static_cast<int32_t>(second % 10) < level) std::swap(expected[15], expected[l]);
        }
      }
      EXPECT_EQ(after, expected) << level;
      (after == std::vector<uint32_t>(before.cards, before.cards + 52) ? stays : swaps) += 1;
      // No dealt card moves.
      for (uint32_t k = 0; k < 15; ++k) EXPECT_EQ(after[k], before.cards[k]);
    }
  }
  EXPECT_GT(swaps, 0);
  // Level 2 accounts for exactly 60 stays, one per seed, so a count above 60 shows that a higher
  // level sometimes left the deck alone too.
  EXPECT_GT(stays, 60);  // level 2 never moves a card

  // A list of three ranks draws its index from 0 to 3, and 3 moves nothing.
  Dealer({C(2, 0), C(3, 1), C(4, 2)}, {C(2, 1), C(3, 2), C(4, 3)});
  int nothing = 0;
  for (uint32_t seed = 1; seed <= 40; ++seed) {
    engine_.seed(seed);
    game_.deck.Fill();
    game_.deck.position = 9;
    // Set by hand in place of an EvaluateDealer call. The six dealer cards hold just three
    // different ranks, 2, 3 and 4, and a repeated rank is listed once.
    for (uint32_t& e : game_.dealerEvaluations) e = Poker::kStraight;  // keeps all three
    // At 10 the chance test always passes, so an unchanged deck for index 3 comes from the index
    // and not from the chance.
    game_.trickLevel = 10;
    std::mt19937 copy = engine_;
    const tenvo::minigame::Deck before = game_.deck;
    game_.DecideDealerDiscards();
    ASSERT_EQ(game_.rankListCount, 3);
    if (copy() % 4 == 3) {
      ++nothing;
      EXPECT_TRUE(std::equal(before.cards, before.cards + 52, game_.deck.cards)) << seed;
    }
  }
  // Guards the loop itself: without one seed that draws index 3, the comparison above would never
  // have run.
  EXPECT_GT(nothing, 0);
}

TEST_F(PokerHandTest, TheDealerPicksItsBestFiveOrWithANegativeLevelItsWeakest) {
  // Own 3, 4, 5 and field 6, 7, queen: leaving out the queen makes the straight.
  Dealer({C(2, 0), C(3, 1), C(4, 2)}, {C(5, 3), C(6, 0), C(11, 1)});
  game_.trickLevel = 0;
  game_.EvaluateDealer();
  game_.ChooseDealerFive();
  // Index 5 is slot 11, the copied queen; the other five slots make 3 to 7 and must be selected.
  for (uint32_t i = 0; i < 6; ++i) EXPECT_EQ(game_.slots[6 + i].selected, i != 5) << i;
  EXPECT_EQ(game_.EvaluatePokerHand(false), Poker::kStraight);

  // Negative: the weakest five not below what the field holds alone (a pair here).
  Dealer({C(2, 0), C(9, 1), C(12, 2)}, {C(5, 3), C(5, 0), C(11, 1)});
  // The field's two sixes are a pair by themselves. Leaving out one of them would give a high
  // card, which is below that pair and so not allowed; leaving out any other card gives one pair.
  game_.trickLevel = -1;
  game_.EvaluateDealer();
  game_.ChooseDealerFive();
  EXPECT_EQ(game_.EvaluatePokerHand(false), Poker::kOnePair);
}

TEST_F(PokerHandTest, TheDealTakesNineCardsInTurnAndCopiesTheFieldIntoBothHands) {
  game_.deck.Fill();
  game_.DealCards();
  EXPECT_EQ(game_.deck.position, 9u);
  // Cards go round in threes: a player slot, a field slot, a dealer slot. The filled deck is in
  // number order, so the card number equals its place in the deal; card 4, for example, lands in
  // slot 13.
  const uint32_t order[9] = {0, 12, 6, 1, 13, 7, 2, 14, 8};
  for (uint32_t i = 0; i < 9; ++i) {
    EXPECT_EQ(game_.slots[order[i]].card, i) << order[i];
    EXPECT_EQ(game_.slots[order[i]].face, 0);
  }
  for (uint32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(game_.slots[3 + i].card, game_.slots[12 + i].card);
    EXPECT_EQ(game_.slots[9 + i].card, game_.slots[12 + i].card);
  }
}

// The three slots start with cards 10, 20 and 30. Kept cards move down without changing order, so
// keeping the first and third gives 10, 30 in slots 0 and 1.
TEST_F(PokerHandTest, KeptCardsCloseUpTowardTheFirstSlotInTheirOrder) {
  const struct {
    std::vector<bool> kept;
    std::vector<uint32_t> cards;  // slots 0-2 after, the kept ones first
    std::vector<bool> occupied;
  } cases[] = {
      {{false, false, true}, {30, 20, 30}, {true, false, false}},
      {{true, false, true}, {10, 30, 30}, {true, true, false}},
      {{false, true, true}, {20, 30, 30}, {true, true, false}},
      {{true, true, true}, {10, 20, 30}, {true, true, true}},
      {{false, true, false}, {20, 20, 30}, {true, false, false}},
  };
  vrx::ui::Sprite sprites[3];
  for (const auto& c : cases) {
    for (uint32_t i = 0; i < 3; ++i) {
      game_.slots[i].card = 10 * (i + 1);
      game_.slots[i].selected = c.kept[i];
      game_.slots[i].sprite = &sprites[i];
      // The places are set again for each case, at x 193, 383 and 573, because closing up slides
      // the sprites away from them.
      sprites[i].translation.Set(vmath::Vector3(193.0f + 190.0f * i, 734.0f, 0.0f));
    }
    game_.CloseUpKeptCards(true);
    for (uint32_t i = 0; i < 3; ++i) {
      EXPECT_EQ(game_.slots[i].selected, c.occupied[i]) << i;
      // An unoccupied slot still holds a stale card number until it is refilled, so its card is
      // not compared.
      if (c.occupied[i]) {
        EXPECT_EQ(game_.slots[i].card, c.cards[i]) << i;
      }
    }
  }
  // Keeping only card 2: its sprite slides to the first place over 0.5 s.
  EXPECT_EQ(sprites[1].translation.target.x, 193.0f);
  EXPECT_FLOAT_EQ(sprites[1].translation.duration, 0.5f);
}

TEST_F(PokerHandTest, TheExchangeRefillsTheFreedSlotsFromTheDeckInSlotOrder) {
  const struct {
    std::vector<bool> kept;
    std::vector<uint32_t> cards;  // slots 0-2 after the exchange
    uint32_t taken;
  } cases[] = {
      {{false, false, true}, {2, 100, 101}, 2},
      {{true, false, true}, {0, 2, 100}, 1},
      {{true, true, true}, {0, 1, 2}, 0},
      {{false, false, false}, {100, 101, 102}, 3},
  };
  for (const auto& c : cases) {
    game_.deck.Fill();
    // Undealt cards get numbers from 100 up, so a drawn card can be told from a dealt one: index 9
    // is 100, index 10 is 101.
    for (uint32_t i = 0; i < 52; ++i) game_.deck.cards[i] = i < 9 ? i : 100 + (i - 9);
    game_.DealCards();  // own cards 0, 3, 6 in slots 0-2
    for (uint32_t i = 0; i < 3; ++i) {
      game_.slots[i].card = i;
      game_.slots[i].selected = c.kept[i];
    }
    // Closing up has to come before the refill, as it gathers the free slots behind the kept
    // cards. Keeping only card 2 puts it in slot 0, and slots 1 and 2 then take 100 and 101.
    game_.CloseUpKeptCards(true);
    EXPECT_EQ(game_.RefillOwnCards(true), c.taken);
    EXPECT_EQ((std::vector<uint32_t>{game_.slots[0].card, game_.slots[1].card, game_.slots[2].card}), c.cards);
    EXPECT_EQ(game_.deck.position, 9 + c.taken);
  }
  // Both sides exchanging everything leaves the position at 15.
  for (uint32_t i = 0; i < 3; ++i) game_.slots[6 + i].selected = false;
  game_.RefillOwnCards(false);
  // The last case left the position at 9 + 3 = 12, and the dealer's three cards bring it to 15.
  EXPECT_EQ(game_.deck.position, 15u);
}

TEST_F(PokerHandTest, TheButtonsShowTheUsedFoldAndTheLastRaise) {
  vrx::ui::Sprite buttons[4];
  for (uint32_t k = 0; k < 4; ++k) game_.buttons[k] = &buttons[k];
  game_.cursor = 5;  // the raise button
  game_.UpdateHoldCursor(true);
  // x tells whether the cursor is on a button, 820 if so and 560 if not, and y is the button's
  // row, 70 apart from 1584.
  EXPECT_EQ(buttons[2].textureRect.x, 820.0f);
  EXPECT_EQ(buttons[2].textureRect.y, 1584.0f + 140.0f);
  EXPECT_EQ(buttons[0].textureRect.x, 560.0f);
  EXPECT_EQ(buttons[3].textureRect.y, 1584.0f + 210.0f);
  game_.folded = true;
  game_.streak = 6;
  game_.cursor = 0;
  game_.UpdateHoldCursor(true);
  // The two special cells follow the four normal rows: 1864 is 1584 + 4 * 70 for the last raise,
  // and 1934 is one row further for the used fold.
  EXPECT_EQ(buttons[3].textureRect.y, 1934.0f);
  EXPECT_EQ(buttons[2].textureRect.y, 1864.0f);
  EXPECT_EQ(buttons[2].textureRect.w, 70.0f);
}

}  // namespace
}  // namespace minigame_poker_hand_test

namespace minigame_poker_hand_test {
namespace {

// The sound callbacks capture nothing and reach the list through this function. It is shared by
// the tests below, so each clears it before counting.
std::vector<int32_t>& Sounds() {
  static std::vector<int32_t> sounds;
  return sounds;
}

TEST(PokerTableTest, TimedSoundsPlayEachEntryOnceAlsoWhenOneFrameSpansThem) {
  std::mt19937 engine;
  Poker game(NoDealer(), &engine);
  game.playSound = [](int32_t id) { Sounds().push_back(id); };
  // "card_reset": five slides from 1.0 s; one frame of 1.0 s reaches the first alone, the next
  // frame's time passes the rest at once.
  const float reset[5] = {1.0f, 1.1f, 1.2f, 1.3f, 1.4f};
  Sounds().clear();
  game.PlayTimedCardSounds(reset, 5, 0.7f);
  EXPECT_TRUE(Sounds().empty());
  game.PlayTimedCardSounds(reset, 5, 1.0f);
  EXPECT_EQ(Sounds().size(), 1u);
  game.PlayTimedCardSounds(reset, 5, 2.0f);
  // Nothing is left to play at 3.0 s; the total of five below would exceed itself if an entry
  // could sound twice.
  game.PlayTimedCardSounds(reset, 5, 3.0f);
  EXPECT_EQ(Sounds(), std::vector<int32_t>(5, 43080));
  // Forgets which entries have sounded. Without it the first entries of the next series would
  // still count as played.
  game.ClearSoundOnce();
  Sounds().clear();
  // "card_deal": nine entries from 0.1 s.
  float deal[9];
  for (uint32_t j = 0; j < 9; ++j) deal[j] = 0.1f * static_cast<float>(j) + 0.1f;
  // Frames of 1/60 s run past the last entry at 0.9 s, and several frames follow each entry, so
  // nine sounds mean one for each.
  for (float t = 0.0f; t < 1.2f; t += 1.0f / 60.0f) game.PlayTimedCardSounds(deal, 9, t);
  EXPECT_EQ(Sounds().size(), 9u);
}

// A turn has two halves: the width shrinks to 0, then the cell changes and the width grows back.
// TurnAtZeroWidth is polled every frame and returns true on the one that makes the change.
TEST(PokerTableTest, ATurnClosesTheWidthShowsTheNewCellAndOpensAgain) {
  std::mt19937 engine;
  Poker game(NoDealer(), &engine);
  Sounds().clear();
  game.playSound = [](int32_t id) { Sounds().push_back(id); };
  vrx::ui::Sprite sprite;
  sprite.scale.Set(vmath::Vector3(0.7f, 0.7f, 1.0f));
  game.slots[12].sprite = &sprite;
  game.slots[12].card = 40;
  EXPECT_TRUE(game.IsCardOpen(12));
  game.StartTurning(12);
  int frames = 0;
  bool turned = false;
  // The limit of 60 frames ends the loop if the width never reaches 0, and the assertion after it
  // then fails.
  while (!turned && frames < 60) {
    sprite.scale.Update(0.125f);
    turned = game.TurnAtZeroWidth(12, true);
    ++frames;
  }
  ASSERT_TRUE(turned);
  // One step of 0.125 s is short of 0.2 s; the second reaches 0.25 s.
  EXPECT_EQ(frames, 2);  // the 0.2 s closing has ended
  EXPECT_EQ(game.slots[12].face, 1);
  // Card 40 is 3 * 13 + 1, so its cell is column 1 of row 3.
  EXPECT_EQ(sprite.textureRect.x, 1 * 268.0f);
  EXPECT_EQ(sprite.textureRect.y, 3 * 418.0f);
  EXPECT_EQ(Sounds(), std::vector<int32_t>{43081});
  EXPECT_FALSE(game.IsCardOpen(12));
  for (int i = 0; i < 2; ++i) sprite.scale.Update(0.125f);
  EXPECT_TRUE(game.IsCardOpen(12));
  // The back keeps the face's row.
  game.StartTurning(12);
  for (int i = 0; i < 2; ++i) sprite.scale.Update(0.125f);
  ASSERT_TRUE(game.TurnAtZeroWidth(12, false));
  // 3484 is 13 * 268, the column after the thirteen ranks.
  EXPECT_EQ(sprite.textureRect.x, 3484.0f);
  EXPECT_EQ(sprite.textureRect.y, 3 * 418.0f);
  EXPECT_EQ(game.slots[12].face, 2);
}

}  // namespace
}  // namespace minigame_poker_hand_test
