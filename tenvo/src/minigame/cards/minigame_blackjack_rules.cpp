// The blackjack table's rules: card values and hand totals, the hand classes, the deal, the
// dealer's planned hand, the payouts on the counters, the streak's stars and a new hand.
#include <cstdio>

#include "core/debug/debug_print.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_number.h"
#include "core/ui/ui_sprite.h"
#include "datatable/world/datatable_minigame.h"
#include "minigame/cards/minigame_blackjack.h"
#include "minigame/cards/minigame_cards.h"

namespace tenvo::minigame {
namespace {

// Turns a shuffled deck into a planned hand and settles its outcome on the counters and the
// balance. NewHand clears the streak if asked, shuffles and rewinds the deck, then DealHand
// reserves seven player cards and PlanDealerHand searches the cards behind them for a hand that
// fits the dealer's mode. Slot bits carry the progress: planning sets kAssigned, the table's
// states add kDealt and kFaceShown, and UpdateTotals derives totals and classes from them. Both
// plannings share the deck position and the mode, so the second continues where the first stopped.
// StartPayout starts the counter moves, and StateAccounting steps them to their end.
constexpr uint32_t kRuleAceHigh = 11;
constexpr uint32_t kRuleAceLow = 1;
constexpr uint32_t kRuleFaceValue = 10;
constexpr uint32_t kRuleTwentyOne = 21;
constexpr uint32_t kRuleDealerStands = 17;
constexpr uint32_t kRuleRollRange = 100;
constexpr float kRuleFadeSeconds = 0.1f;

// Whether the search takes the card that makes `total`, and whether that ends the plan, for a
// mode 0-5 (0 bust, 1-5 stand on 17-21).
bool SearchTakes(uint32_t mode, uint32_t total, bool* finished) {
  // A bust plan skips every card that would leave the dealer at 17 to 21. From 15, a six (21) is
  // passed over and a nine (24) ends the plan.
  if (mode == 0) {
    *finished = total > kRuleTwentyOne;
    return total < kRuleDealerStands || total > kRuleTwentyOne;
  }
  // Mode 1 aims at 17 and mode 5 at 21. In mode 3 the goal is 19: from 12, a four (16) is taken
  // and the search goes on, a six (18) is skipped and a seven ends it.
  const uint32_t goal = kRuleDealerStands - 1 + mode;
  *finished = total == goal;
  return total < kRuleDealerStands || total == goal;
}

}  // namespace

uint32_t BlackJack::CardValue(uint32_t card) {
  const uint32_t rank = CardRankIndex(card);
  if (rank == 0) return kRuleAceHigh;
  return rank <= 9 ? rank + 1 : kRuleFaceValue;
}

// Ace, ace and nine give 31 high and 11 low, so the total is 11: one ace is not kept at 11 while
// the other drops to 1. Ace and king stay at 21.
uint32_t BlackJack::HandTotal(const CardSlot* hand, uint32_t count) {
  uint32_t high = 0;
  uint32_t low = 0;
  for (uint32_t i = 0; i < count && i < kHandSlots; ++i) {
    const uint32_t value = CardValue(hand[i].card);
    high += value;
    // Eleven marks an ace here, as no other card is worth more than ten.
    low += value == kRuleAceHigh ? kRuleAceLow : value;
  }
  return high > kRuleTwentyOne ? low : high;
}

// The order of the tests ranks the hands, since the result is found by comparing classes as plain
// numbers. Seven cards within 21 give 8 whatever their total, and two cards at 21 give 7. The rest
// go by total, 17 to class 2 and 20 to class 5, so a 21 of three cards is 6 and loses to a
// natural.
uint32_t BlackJack::ClassOf(uint32_t dealt, uint32_t total) {
  if (dealt == kHandSlots && total <= kRuleTwentyOne) return kSevenCards;
  if (dealt == 2 && total == kRuleTwentyOne) return kNatural;
  if (total > kRuleTwentyOne) return kBust;
  if (total < kRuleDealerStands) return kSixteenOrLess;
  return total - kRuleDealerStands + kSeventeen;
}

void BlackJack::UpdateTotals() {
  const auto side = [](const CardSlot* hand, uint32_t* dealt, uint32_t* total, uint32_t* handClass) {
    int32_t highest = -1;
    *dealt = 0;
    for (uint32_t i = 0; i < kHandSlots; ++i) {
      // A face-down card below the highest shown one enters the total as well, while the dealt
      // count goes by kDealt alone.
      if ((hand[i].bits & kFaceShown) != 0) highest = static_cast<int32_t>(i);
      if ((hand[i].bits & kDealt) != 0) ++*dealt;
    }
    *total = highest < 0 ? 0 : HandTotal(hand, static_cast<uint32_t>(highest) + 1);
    *handClass = ClassOf(*dealt, *total);
  };
  side(player, &playerDealt, &playerTotal, &playerClass);
  side(dealerHand, &dealerDealt, &dealerTotal, &dealerClass);
}

void BlackJack::DealHand() {
  for (uint32_t i = 0; i < kHandSlots; ++i) {
    const uint32_t at = deck.position + i;
    player[i].card = at < kCardCount ? deck.cards[at] : 0;
    player[i].bits = kAssigned;
  }
  // All seven cards are passed even if the player stands early, so the dealer's cards begin at
  // position 7 after NewHand's rewind.
  deck.position += kHandSlots;
  PlanDealerHand(true);
}

void BlackJack::PlanDealerHand(bool firstPlanning) {
  if (firstPlanning) {
    const uint32_t roll = static_cast<uint32_t>((*engine)() % kRuleRollRange) + 1;
    const datatable::BlackJackProb* weights = table != nullptr ? table->GetProb(static_cast<uint32_t>(streak)) : nullptr;
    if (weights == nullptr) {
      VRX_LOG(3, "minigame: blackjack has no dealer weights for a streak of %d; the mode %u is kept", streak,
              static_cast<unsigned>(dealerMode));
    } else {
      uint32_t sum = 0;
      for (uint32_t k = 0; k < datatable::BlackJackProb::kModeCount; ++k) {
        const uint32_t below = sum;
        sum += weights->weight[k];
        // The roll runs from 1 to 100 and falls into one weight's band. Weights of 10 and 20 make
        // the bands 1-10 and 11-30, so a roll of 25 gives mode 1. A roll above the row's sum
        // leaves dealerMode as it was.
        if (weights->weight[k] != 0 && below < roll && roll <= sum) {
          dealerMode = k;
          break;
        }
      }
    }
  }
  // The card at the position goes to slot 0 at the first planning and is passed over at a
  // replanning, where slot 0 keeps its card.
  if (firstPlanning) {
    for (CardSlot& slot : dealerHand) slot.bits = 0;
    dealerHand[0].card = deck.position < kCardCount ? deck.cards[deck.position] : 0;
    dealerHand[0].bits = kAssigned;
  }
  ++deck.position;

  // A card the search takes is swapped to the deck position, which then passes it: no card is
  // reserved twice, and the cards the search tries stay those of the deck's order.
  const auto take = [this](uint32_t slot, uint32_t index) {
    if (deck.position < kCardCount && index < kCardCount) {
      const uint32_t card = deck.cards[index];
      deck.cards[index] = deck.cards[deck.position];
      deck.cards[deck.position] = card;
    }
    dealerHand[slot].card = deck.position < kCardCount ? deck.cards[deck.position] : 0;
    dealerHand[slot].bits |= kAssigned;
    ++deck.position;
  };
  const bool meetPlayer = !firstPlanning && dealerMode == kModeMeetPlayer;
  const uint32_t playerShown = playerTotal;
  // Mode 6 against a player outside 17-21, and a mode outside 0-6 at a first planning (only when a
  // row's weights missed the roll after a mode 7): the ordinary rule, drawing to 17 or more.
  const bool ordinary = (meetPlayer && (playerShown < kRuleDealerStands || playerShown > kRuleTwentyOne)) ||
                        (firstPlanning && dealerMode > kModeMeetPlayer);
  // Meeting a total reuses the stand modes: a player at 20 gives 20 - 16 = 4, whose goal in
  // SearchTakes is 20 again.
  const uint32_t searchMode = meetPlayer && !ordinary ? playerShown - (kRuleDealerStands - 1) : dealerMode;
  uint32_t s = deck.position;
  bool finished = false;
  while (!finished) {
    uint32_t n = 0;
    while (n < kHandSlots && (dealerHand[n].bits & kAssigned) != 0) ++n;
    // Once the search has tried the last card, the skipped ones still lie from the deck position
    // on, and the hand is filled from there without regard to the mode. An exhausted deck ends the
    // plan with the cards already reserved.
    if (s >= kCardCount || deck.position >= kCardCount) {
      if (n >= kHandSlots || deck.position >= kCardCount) break;
      take(n, deck.position);
      finished = HandTotal(dealerHand, n + 1) > kRuleDealerStands || n + 1 == kHandSlots;
    } else if (n == kHandSlots) {
      finished = true;
    } else if (ordinary) {
      take(n, deck.position);
      if (s < deck.position) s = deck.position;
      if (HandTotal(dealerHand, n + 1) >= kRuleDealerStands) {
        finished = true;
        dealerMode = kModeDone;
      }
    } else {
      // HandTotal reads the slots, so the candidate is laid in the slot for the trial and the old
      // card put back. Only take() makes the choice lasting.
      const uint32_t saved = dealerHand[n].card;
      dealerHand[n].card = deck.cards[s];
      const uint32_t total = HandTotal(dealerHand, n + 1);
      dealerHand[n].card = saved;
      bool ends = false;
      bool takes = false;
      if (searchMode == kModeMeetPlayer) {
        // At the first planning mode 6 reserves one more card that keeps the hand below 17 and
        // ends there; the rest waits for the player's final total.
        takes = total < kRuleDealerStands;
        ends = takes;
      } else {
        takes = SearchTakes(searchMode, total, &ends);
      }
      if (takes) {
        take(n, s);
        finished = ends;
      }
      ++s;
    }
  }
  // StateDealerDraws re-enters itself for each card and replans while the mode is 6, so leaving
  // that mode here holds the replanning to once a hand.
  if (!firstPlanning) dealerMode = kModeDone;
}

uint32_t BlackJack::Stake() const {
  const datatable::BlackJackMedal* medal = table != nullptr ? table->GetMedal() : nullptr;
  return medal != nullptr ? medal->stake : 0;
}

uint32_t BlackJack::PrizeAt(int32_t index) const {
  const datatable::BlackJackMedal* medal = table != nullptr ? table->GetMedal() : nullptr;
  if (medal == nullptr || index < 0 || index >= static_cast<int32_t>(datatable::BlackJackMedal::kPrizeCount)) return 0;
  return medal->prize[index];
}

void BlackJack::StartPayout(int32_t step) {
  payout = step;
  const auto lose = [this] {
    counters.MoveTo(WagerCounters::kPrize, 0);
    counters.MoveTo(WagerCounters::kNextPrize, static_cast<int32_t>(PrizeAt(0)));
  };
  switch (step) {
    case kPayStake:
      PayBalance(currency, Stake());
      counters.MoveTo(WagerCounters::kBalance, static_cast<int32_t>(GetBalance()));
      break;
    case kPayTake: {
      // Read first, since lose() below sends this counter towards 0.
      const int32_t prize = counters.Current(WagerCounters::kPrize);
      if (prize > 0) WinBalance(currency, static_cast<uint32_t>(prize));
      counters.MoveTo(WagerCounters::kBalance, static_cast<int32_t>(GetBalance()));
      lose();
      counters.ShowNoNewPrize(false);
      break;
    }
    case kPayWin:
      // Copies the next prize as the counter shows it, so an earlier move must have ended;
      // StateAccounting waits for that before it leaves.
      counters.MoveTo(WagerCounters::kPrize, counters.Current(WagerCounters::kNextPrize));
      if (streak >= kTopStreak) counters.ShowNoNewPrize(true);
      break;
    case kPayLoss:
      lose();
      break;
    case kPayRaise:
      // The streak is also the index of the prize that follows: after one win PrizeAt(1) is the
      // second win's prize. From five wins on the counter goes to 0.
      counters.MoveTo(WagerCounters::kNextPrize, streak > 4 ? 0 : static_cast<int32_t>(PrizeAt(streak)));
      break;
    case kPayForfeit:
      if (counters.Current(WagerCounters::kPrize) != 0) lose();
      break;
    default:
      VRX_LOG(3, "minigame: blackjack payout %d is not one of 0-5", step);
      break;
  }
}

void BlackJack::SetStars(bool win) {
  if (win) {
    // The index is the streak before this win, so the first win lights star 0. Wins past the fifth
    // still count but light nothing.
    if (streak >= 0 && streak < kTopStreak) SetSpriteCell(stars[streak], 1, 0);
    ++streak;
    return;
  }
  for (int32_t i = 0; i < streak && i < kTopStreak; ++i) SetSpriteCell(stars[i], 0, 0);
  streak = 0;
}

void BlackJack::ShowRound() {
  if (auto* number = dynamic_cast<vrx::ui::Number*>(roundNumber)) number->SetValue(round);
}

void BlackJack::NewHand(bool keepRun) {
  // The streak goes first, so that the hand is planned with the weights of a fresh run.
  if (!keepRun) SetStars(false);
  ShuffleDeck(deck, *engine);
  deck.position = 0;
  for (uint32_t i = 0; i < kHandSlots; ++i) player[i].bits = dealerHand[i].bits = 0;
  DealHand();
  for (uint32_t i = 0; i < kHandSlots; ++i) {
    for (CardSlot* slot : {&player[i], &dealerHand[i]}) {
      vrx::ui::Sprite* sprite = slot->sprite;
      if (sprite == nullptr) continue;
      // The cards stay faded out until ShowDealt sets their alpha back to 1 on arrival.
      sprite->alpha.Start(0.0f, kRuleFadeSeconds, vrx::kEasingLinear);
      sprite->scale.Set(vmath::Vector3(kCardFlatScale, kCardFlatScale, 1.0f));
      // Back where the layout placed it, from wherever the last hand was collected to.
      sprite->translation.Set(slot == &player[i] ? playerHome[i] : dealerHome[i]);
    }
  }
  if (selectItem != nullptr) selectItem->alpha.Start(0.0f, kRuleFadeSeconds, vrx::kEasingLinear);
  PlayClip("card_reset");
  round = keepRun ? round + 1 : 0;
  ShowRound();
  cursor = 0;
}

}  // namespace tenvo::minigame
