// Poker hands and the dealer: the hand class of five selected cards, the dealer's keeps and final
// five, the stacking of the deck by the trick level, and the showdown's sorting and cells.
#include <algorithm>
#include <cstdint>

#include "core/ui/ui_sprite.h"
#include "minigame/cards/minigame_cards.h"
#include "minigame/cards/minigame_poker.h"

namespace tenvo::minigame {
namespace {

constexpr uint32_t kFive = 5;
// Group codes of a rank's count in the hand: a pair, three, four.
constexpr uint32_t kPairCode = 1;
constexpr uint32_t kThreeCode = 3;
constexpr uint32_t kFourCode = 7;

// Ace 1 ... king 13.
uint32_t Rank(uint32_t card) { return CardRankIndex(card) + 1; }

// Ascending by rank, then card number (selection sort), then A,10,J,Q,K becomes 10,J,Q,K,A.
void SortHand(uint32_t cards[kFive]) {
  for (uint32_t i = 0; i + 1 < kFive; ++i) {
    uint32_t best = i;
    for (uint32_t j = i + 1; j < kFive; ++j) {
      // The tie on card number gives equal ranks a fixed order, so the same five cards come out
      // alike whatever order they came in.
      const bool lower = Rank(cards[j]) < Rank(cards[best]) ||
                         (Rank(cards[j]) == Rank(cards[best]) && cards[j] < cards[best]);
      if (lower) best = j;
    }
    std::swap(cards[i], cards[best]);
  }
  // An ace sorts first as rank 1. Moving it to the end here makes the hand start with the ten,
  // which is how ClassOf recognises the high straight.
  if (Rank(cards[0]) == 1 && Rank(cards[1]) == 10 && Rank(cards[2]) == 11 && Rank(cards[3]) == 12 &&
      Rank(cards[4]) == 13) {
    const uint32_t ace = cards[0];
    for (uint32_t i = 0; i + 1 < kFive; ++i) cards[i] = cards[i + 1];
    cards[4] = ace;
  }
}

// The first two rank groups' codes, walking the cards in order.
void Groups(const uint32_t* cards, uint32_t count, uint32_t* a, uint32_t* b) {
  *a = *b = 0;
  uint32_t found = 0;
  uint32_t lastRank = 0;
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t rank = Rank(cards[i]);
    // Skips further cards of the group just recorded. The second code can therefore only come from
    // another rank, so the first two are distinct groups even when the cards are unsorted.
    if (found > 0 && rank == lastRank) continue;
    uint32_t same = 0;
    for (uint32_t j = 0; j < count; ++j) same += j != i && Rank(cards[j]) == rank ? 1 : 0;
    // "same" counts the other cards of the rank, so one means a pair. For 4,4,K,K,K the codes are
    // a pair and then a three; with the ranks swapped they come the other way round, hence the
    // tests in both orders in ClassOf.
    const uint32_t code = same == 1 ? kPairCode : same == 2 ? kThreeCode : same == 3 ? kFourCode : 0;
    if (code == 0) continue;
    lastRank = rank;
    if (found == 0) *a = code;
    if (found == 1) *b = code;
    ++found;
  }
}

// Sorts the caller's array in place. The class values are compared by size elsewhere, so their
// numeric order matters.
uint32_t ClassOf(uint32_t cards[kFive]) {
  SortHand(cards);
  uint32_t a = 0;
  uint32_t b = 0;
  Groups(cards, kFive, &a, &b);
  bool flush = true;
  for (uint32_t i = 1; i < kFive; ++i) flush = flush && CardRow(cards[i]) == CardRow(cards[0]);
  // Zero-based rank of the hand's first card after sorting, while Rank and "running" count from
  // one.
  const uint32_t r = CardRankIndex(cards[0]);
  bool straight = false;
  if (r <= 8) {
    // Rises by one for each card that continues the run. For 5,6,7,8,9, r is 4 and running goes
    // from 5 to 9, which is r + 5. For 5,6,6,7,8 it stops at 8. Ace to five passes too, with r at
    // 0.
    uint32_t running = r + 1;
    for (uint32_t i = 1; i < kFive; ++i) {
      if (Rank(cards[i]) == running + 1) ++running;
    }
    straight = running == r + 5;
  } else if (r == 9) {
    // A hand starting with a ten can end in an ace only if SortHand moved it there, and that
    // already proves the ten, jack, queen and king.
    straight = CardRankIndex(cards[4]) == 0;
  }
  // Tested from the strongest class down, as a hand can meet several: a full house would also pass
  // as three of a kind.
  if (flush && straight) return r == 9 ? Poker::kRoyalFlush : Poker::kStraightFlush;
  if (a == kFourCode || b == kFourCode) return Poker::kFourOfAKind;
  if ((a == kThreeCode && b == kPairCode) || (a == kPairCode && b == kThreeCode)) return Poker::kFullHouse;
  if (flush) return Poker::kFlush;
  if (straight) return Poker::kStraight;
  if (a == kThreeCode || b == kThreeCode) return Poker::kThreeOfAKind;
  if (a == kPairCode && b == kPairCode) return Poker::kTwoPairs;
  if (a == kPairCode) return Poker::kOnePair;
  return Poker::kHighCard;
}

}  // namespace

// Takes the first five selected slots in hand order. The zeros just keep the array defined when
// fewer are selected; a meaningful class needs five.
void Poker::SelectedCards(uint32_t first, uint32_t out[5]) const {
  uint32_t count = 0;
  for (uint32_t i = 0; i < kHandSize && count < kFive; ++i) {
    if (slots[first + i].selected) out[count++] = slots[first + i].card;
  }
  for (; count < kFive; ++count) out[count] = 0;
}

uint32_t Poker::EvaluatePokerHand(bool player) const {
  uint32_t cards[kFive];
  SelectedCards(player ? kPlayerFirst : kDealerFirst, cards);
  return ClassOf(cards);
}

// Entry i becomes the class of the hand without card i. This uses the selected flags as scratch
// space and leaves them cleared, so earlier keeps or choices are lost.
void Poker::EvaluateDealer() {
  for (uint32_t i = 0; i < kHandSize; ++i) {
    for (uint32_t j = 0; j < kHandSize; ++j) slots[kDealerFirst + j].selected = j != i;
    dealerEvaluations[i] = EvaluatePokerHand(false);
  }
  for (uint32_t j = 0; j < kHandSize; ++j) slots[kDealerFirst + j].selected = false;
}

void Poker::DecideDealerDiscards() {
  uint32_t c = dealerEvaluations[0];
  for (uint32_t i = 1; i < kHandSize; ++i) {
    // From level 0 up the dealer aims for the highest class within reach, below 0 for the lowest.
    if (trickLevel >= 0 ? dealerEvaluations[i] > c : dealerEvaluations[i] < c) c = dealerEvaluations[i];
  }
  bool droppable[kOwnCards];
  uint32_t droppableCount = 0;
  for (uint32_t i = 0; i < kOwnCards; ++i) {
    // An own card is droppable if the hand still reaches the target class without it.
    droppable[i] = dealerEvaluations[i] == c;
    droppableCount += droppable[i] ? 1 : 0;
  }
  for (uint32_t i = 0; i < kOwnCards; ++i) {
    bool keep = false;
    if (c >= kStraight) {
      keep = true;
    } else if (c >= kOnePair) {
      // With 7,7,2 in hand and K,J,4 on the field, the target is one pair and only the 2 is
      // droppable, so the sevens stay. With two or three droppable cards nothing is kept, and
      // below one pair all three go.
      keep = droppableCount == 0 || (droppableCount == 1 && !droppable[i]);
    }
    slots[kDealerFirst + i].selected = keep;
  }
  // The rest may move one card within the deck, and lower levels leave it untouched.
  if (trickLevel < 3) return;

  rankListCount = 0;
  std::fill(std::begin(rankList), std::end(rankList), -1);
  // Collects distinct ranks, up to kHandSize of them.
  const auto add = [this](uint32_t card) {
    const auto rank = static_cast<int32_t>(CardRankIndex(card));
    if (rankListCount >= static_cast<int32_t>(kHandSize)) return;
    if (std::find(rankList, rankList + rankListCount, rank) != rankList + rankListCount) return;
    rankList[rankListCount++] = rank;
  };
  for (uint32_t i = 0; i < kOwnCards; ++i) {
    if (slots[kDealerFirst + i].selected) add(slots[kDealerFirst + i].card);
  }
  // The field's ranks count only if the dealer kept something; otherwise the list stays empty.
  if (rankListCount > 0) {
    for (uint32_t i = 0; i < kOwnCards; ++i) add(slots[kFieldFirst + i].card);
  }
  // One result more than there are ranks, and that extra one means no stacking. Four ranks give 0
  // to 4, with 4 leaving the deck alone; an empty list gives 0, which also returns.
  const uint32_t index = static_cast<uint32_t>((*engine)()) % static_cast<uint32_t>(rankListCount + 1);
  if (index == static_cast<uint32_t>(rankListCount)) return;
  const int32_t target = rankList[index];
  const uint32_t n = std::max<uint32_t>(12, deck.position);
  if (n >= kCardCount) return;
  uint32_t l = n;
  bool found = false;
  // The test compares before the decrement, so k runs from the last card down to n without
  // wrapping below zero.
  for (uint32_t k = kCardCount; k-- > n;) {
    if (static_cast<int32_t>(CardRankIndex(deck.cards[k])) == target) {
      l = k;
      found = true;
      break;
    }
  }
  if (!found || l == n) return;
  // Succeeds in trickLevel cases out of ten: at level 3 the results 0, 1 and 2 swap. Swapping
  // keeps the deck's set of cards unchanged.
  if (static_cast<int32_t>(static_cast<uint32_t>((*engine)()) % 10) < trickLevel) std::swap(deck.cards[n], deck.cards[l]);
}

// Here b is the card to leave out. Comparisons are strict, so among equal classes the lowest index
// wins. EvaluateDealer must have run on the present hand.
void Poker::ChooseDealerFive() {
  uint32_t b = 0;
  if (trickLevel >= 0) {
    for (uint32_t i = 1; i < kHandSize; ++i) {
      if (dealerEvaluations[i] > dealerEvaluations[b]) b = i;
    }
  } else {
    uint32_t field[kOwnCards];
    for (uint32_t i = 0; i < kOwnCards; ++i) field[i] = slots[kFieldFirst + i].card;
    uint32_t a = 0;
    uint32_t second = 0;
    Groups(field, kOwnCards, &a, &second);
    // The floor is what the three field cards make by themselves. With a pair on the field,
    // leaving out one of its cards could give a mere high card, and that is passed over. Starting
    // from b = 0 meets the floor, since it drops an own card and keeps the field whole.
    const uint32_t f = a == kThreeCode ? kThreeOfAKind : a == kPairCode ? kOnePair : kHighCard;
    for (uint32_t i = 1; i < kHandSize; ++i) {
      if (dealerEvaluations[i] < dealerEvaluations[b] && dealerEvaluations[i] >= f) b = i;
    }
  }
  for (uint32_t i = 0; i < kHandSize; ++i) slots[kDealerFirst + i].selected = i != b;
}

void Poker::ShowHands() {
  for (const uint32_t first : {kPlayerFirst, kDealerFirst}) {
    uint32_t cards[kFive];
    SelectedCards(first, cards);
    SortHand(cards);
    // The sorted five go into the first five slots and the last slot keeps its old card. The flags
    // no longer match afterwards, so this must not run twice on one hand.
    for (uint32_t i = 0; i < kFive; ++i) slots[first + i].card = cards[i];
  }
  for (uint32_t i = 0; i < kFieldFirst; ++i) {
    ShowCardFace(slots[i].sprite, slots[i].card);
    slots[i].face = 1;
  }
  SetSpriteCell(playerHand, 0, playerClass);
  SetSpriteCell(dealerHand, 0, dealerClass);
  // Only the classes are compared: a pair of kings against a pair of twos counts as equal and
  // gives row 2.
  const uint32_t playerRow = playerClass > dealerClass ? 0 : playerClass < dealerClass ? 1 : 2;
  // Swaps rows 0 and 1 for the other side. Row 2 is handled apart because 1 - 2 would wrap in
  // unsigned arithmetic.
  const uint32_t dealerRow = playerRow == 2 ? 2 : 1 - playerRow;
  SetSpriteCell(playerResult, 0, playerRow);
  SetSpriteCell(dealerResult, 0, dealerRow);
}

}  // namespace tenvo::minigame
