// The poker table's money and streak: the prize ladder, the stars, the round counter, the
// judgement of a round and the medal actions of the accounting state.
#include <cstdio>

#include "core/ui/ui_number.h"
#include "core/ui/ui_sprite.h"
#include "datatable/world/datatable_minigame.h"
#include "minigame/cards/minigame_cards.h"
#include "minigame/cards/minigame_poker.h"

namespace tenvo::minigame {
namespace {

// The dealer's messages of a judgement.
constexpr int32_t kMessageRoyalWin = 7;
constexpr int32_t kMessageStraightFlushWin = 8;
constexpr int32_t kMessageFourWin = 9;
constexpr int32_t kMessageWin = 10;
constexpr int32_t kMessageLoss = 11;
constexpr int32_t kMessageDrawHighCards = 12;
constexpr int32_t kMessageDraw = 13;
constexpr int32_t kSoundWin = 43084;
constexpr int32_t kSoundLoss = 43085;
constexpr int32_t kSoundDraw = 43086;

}  // namespace

// Any index off the ladder, and a missing table or medal row, gives 0, so callers may pass streak
// + 1 without checking it first.
int32_t Poker::PrizeAt(int32_t index) const {
  const datatable::PokerMedal* medal = table != nullptr ? table->GetMedal() : nullptr;
  if (medal == nullptr || index < 0 || index >= static_cast<int32_t>(datatable::PokerMedal::kPrizeCount)) return 0;
  return medal->prize[index];
}

// A win lights the next star, or the next two when the round was raised: a streak of 3 with a
// raise lights stars[3] and stars[4] and becomes 5. The streak goes on counting past the last
// star, where only the sprite write is skipped. A loss uses the old streak to know which stars to
// put out, so it is zeroed last.
void Poker::SetStars(bool win) {
  if (win) {
    const int32_t lit = raised ? 2 : 1;
    for (int32_t i = 0; i < lit; ++i) {
      if (streak >= 0 && streak < static_cast<int32_t>(kStarCount)) SetSpriteCell(stars[streak], 1, 0);
      ++streak;
    }
    return;
  }
  for (int32_t i = 0; i < streak && i < static_cast<int32_t>(kStarCount); ++i) SetSpriteCell(stars[i], 0, 0);
  streak = 0;
}

void Poker::SetRound(bool keep) {
  round = keep ? round + 1 : 0;
  if (auto* number = dynamic_cast<vrx::ui::Number*>(roundNumber)) number->SetValue(round);
}

void Poker::ResetRound() {
  NewDeal();
  SetRound(false);
  cursor = 0;
  resetTurned = raised = folded = false;
  SetStars(false);
}

// Compares the two hand classes, the greater one winning; both must be set before the call. It
// returns true when medals have to move, with medalAction set for the caller to push. A draw
// returns false and leaves streak, trickLevel and medalAction alone. Call it once a round, since a
// win raises the streak and trickLevel each time.
bool Poker::JudgeRound() {
  if (dealerClass < playerClass) {
    messageId = playerClass == kRoyalFlush       ? kMessageRoyalWin
                : playerClass == kStraightFlush  ? kMessageStraightFlushWin
                : playerClass == kFourOfAKind    ? kMessageFourWin
                                                 : kMessageWin;
    SetStars(true);
    ++trickLevel;
    medalAction = 5;
    PlaySound(kSoundWin);
    return true;
  }
  if (playerClass < dealerClass) {
    SetStars(false);
    messageId = kMessageLoss;
    medalAction = 6;
    PlaySound(kSoundLoss);
    return true;
  }
  messageId = playerClass == kHighCard ? kMessageDrawHighCards : kMessageDraw;
  PlaySound(kSoundDraw);
  return false;
}

void Poker::StartMedalAction(int32_t action) {
  const datatable::PokerMedal* medal = table != nullptr ? table->GetMedal() : nullptr;
  medalAction = action;
  const auto pay = [this](int32_t cost) {
    if (cost > 0) PayBalance(stakeItem, static_cast<uint32_t>(cost));
    counters.MoveTo(WagerCounters::kBalance, static_cast<int32_t>(GetStake()));
  };
  switch (action) {
    case 0:
      pay(medal != nullptr ? medal->bet : 0);
      break;
    case 1:
      pay(medal != nullptr ? medal->raiseCost : 0);
      // The raise shows the prize one step further up. With a streak of 2 the next prize goes from
      // prize[2] to prize[3], and a win then lights two stars.
      counters.MoveTo(WagerCounters::kNextPrize, PrizeAt(streak + 1));
      break;
    case 2:
      // A withdrawn raise gives its cost back.
      if (medal != nullptr && medal->raiseCost > 0) WinBalance(stakeItem, static_cast<uint32_t>(medal->raiseCost));
      counters.MoveTo(WagerCounters::kBalance, static_cast<int32_t>(GetStake()));
      counters.MoveTo(WagerCounters::kNextPrize, PrizeAt(streak));
      break;
    case 3:
      pay(medal != nullptr ? medal->foldCost : 0);
      break;
    case 4: {
      // The counter's target is read, not the number on show, which may still be running. It must
      // be read before the prize is sent to 0 below.
      const int32_t prize = counters.Target(WagerCounters::kPrize);
      if (prize > 0) WinBalance(stakeItem, static_cast<uint32_t>(prize));
      counters.MoveTo(WagerCounters::kBalance, static_cast<int32_t>(GetStake()));
      counters.MoveTo(WagerCounters::kPrize, 0);
      counters.MoveTo(WagerCounters::kNextPrize, PrizeAt(0));
      counters.ShowNoNewPrize(false);
      break;
    }
    case 5:
      // The next prize replaces the prize and is not added to it. SetStars has already counted
      // this win when JudgeRound chose action 5, so the streak test sees the new value.
      counters.MoveTo(WagerCounters::kPrize, counters.Target(WagerCounters::kNextPrize));
      if (streak >= static_cast<int32_t>(kStarCount)) counters.ShowNoNewPrize(true);
      break;
    case 6:
      counters.MoveTo(WagerCounters::kPrize, 0);
      counters.MoveTo(WagerCounters::kNextPrize, PrizeAt(0));
      break;
    case 7:
      counters.MoveTo(WagerCounters::kNextPrize, PrizeAt(streak));
      break;
    case 8:
      // Nothing is started when both counters already head for their opening values.
      if (counters.Target(WagerCounters::kPrize) == 0 && counters.Target(WagerCounters::kNextPrize) == PrizeAt(0)) break;
      counters.MoveTo(WagerCounters::kPrize, 0);
      counters.MoveTo(WagerCounters::kNextPrize, PrizeAt(0));
      break;
    default:
      break;
  }
}

}  // namespace tenvo::minigame
