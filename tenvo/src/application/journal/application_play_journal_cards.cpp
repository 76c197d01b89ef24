/*
 * Turns the state of the running card game into journal lines by comparing it with what the
 * previous call remembered. Step handles blackjack first and poker second, each with its own
 * remembered table, states and count. A line is written when a compared value differs, and the new
 * value is then stored, so a state that lasts many frames is reported once. When a table stops
 * running, its memory is reset for the next one.
 */
#include "application/journal/application_play_journal_cards.h"

#include "application/journal/application_play_journal.h"
#include "datatable/world/datatable_minigame.h"
#include "minigame/cards/minigame_blackjack.h"
#include "minigame/cards/minigame_poker.h"
#include "minigame/minigame_manager.h"

namespace tenvo {
namespace {

constexpr const char* kHandNames[] = {"high card", "one pair",       "two pair",       "three of a kind",
                                      "straight",  "flush",          "full house",     "four of a kind",
                                      "straight flush", "royal flush"};

// The class is the index into the names; a value past the last one, such as 10, gives "?" instead
// of reading beyond the array.
const char* HandName(uint32_t handClass) {
  return handClass < sizeof(kHandNames) / sizeof(kHandNames[0]) ? kHandNames[handClass] : "?";
}

}  // namespace

void CardTableJournal::StepBlackJack(PlayJournal& journal) {
  using minigame::BlackJack;
  const minigame::Manager* games = minigame::Manager::GetInstance();
  // The cast gives null when the current game is of another kind, which counts here as no
  // blackjack table running.
  const auto* table = games != nullptr ? dynamic_cast<const BlackJack*>(games->GetGame()) : nullptr;
  // A table counts from its set-up, which asks for its first state.
  const bool running = table != nullptr && table->machine.stack[0].requested != -1;
  if (!running) {
    if (blackJack_ != nullptr) journal.Write("blackjack ended");
    blackJack_ = nullptr;
    // Back to -1, so a later table starts fresh even if it is allocated at the same address.
    blackJackBottom_ = blackJackState_ = -1;
    blackJackBalance_ = -1;
    return;
  }
  if (blackJack_ != table) {
    blackJack_ = table;
    // Taken along with the table, so the balance it opens with gives no medals line below.
    blackJackBalance_ = table->GetBalance();
    journal.Write("blackjack started: dealer %u, stake %lld", table->dealerChrId, static_cast<long long>(blackJackBalance_));
  }
  // The judgement runs on the result state's first frame; the bet's payout is the accounting's
  // first step.
  const int32_t bottom = table->machine.stack[0].current;
  if (bottom == BlackJack::kStateResult && blackJackBottom_ != bottom) {
    // The classes decide the result, not the totals printed beside it: 21 against 21 still reads
    // "won" if the player's class is higher.
    const char* result = table->playerClass > table->dealerClass   ? "won"
                         : table->playerClass < table->dealerClass ? "lost"
                                                                   : "push";
    journal.Write("blackjack hand: %u against %u %s", table->playerTotal, table->dealerTotal, result);
  }
  // Stored on every call, so leaving the result state arms the check for the next hand.
  blackJackBottom_ = bottom;
  const int32_t state = table->machine.GetCurrentState();
  if (state != blackJackState_ && state == BlackJack::kStateAccounting && table->payout == BlackJack::kPayStake) {
    journal.Write("blackjack bet: %u", table->Stake());
  }
  blackJackState_ = state;
  const int64_t balance = table->GetBalance();
  // Compares once per call: 500 to 450 to 470 between two calls gives the single line "500 ->
  // 470".
  if (balance != blackJackBalance_) {
    journal.Write("medals: %lld -> %lld", static_cast<long long>(blackJackBalance_), static_cast<long long>(balance));
    blackJackBalance_ = balance;
  }
}

void CardTableJournal::Step(PlayJournal& journal) {
  // Has to come before the poker part, which returns early when no poker game runs.
  StepBlackJack(journal);
  const minigame::Manager* games = minigame::Manager::GetInstance();
  const auto* poker = games != nullptr ? dynamic_cast<const minigame::Poker*>(games->GetGame()) : nullptr;
  // A game counts from its set-up (which binds its machine), so that the load's pace on the loading
  // thread writes nothing.
  const bool running = poker != nullptr && poker->mainMachine.user != nullptr;
  if (!running) {
    if (game_ != nullptr) journal.Write("poker ended");
    game_ = nullptr;
    state_ = -1;
    bottomState_ = -1;
    stake_ = -1;
    return;
  }
  if (game_ != poker) {
    game_ = poker;
    stake_ = poker->GetStake();
    journal.Write("poker started: dealer %u, stake %lld", poker->dealerChrId, static_cast<long long>(stake_));
  }
  // The judgement runs on the result state's first frame, and its medal count runs a level above.
  const int32_t state = poker->mainMachine.GetCurrentState();
  const int32_t bottom = poker->mainMachine.stack[0].current;
  if (bottom == minigame::Poker::kStateResult && bottomState_ != bottom) {
    journal.Write("poker hand: %s against %s", HandName(poker->playerClass), HandName(poker->dealerClass));
  }
  bottomState_ = bottom;
  // Both conditions are tested on the call that first sees the state; a medalAction that becomes 0
  // later in the same state writes nothing.
  if (state != state_ && state == minigame::Poker::kStateMedals && poker->medalAction == 0) {
    const datatable::PokerMedal* medal = poker->table != nullptr ? poker->table->GetMedal() : nullptr;
    journal.Write("poker bet: %d", medal != nullptr ? medal->bet : 0);
  }
  state_ = state;
  const int64_t stake = poker->GetStake();
  if (stake != stake_) {
    journal.Write("medals: %lld -> %lld", static_cast<long long>(stake_), static_cast<long long>(stake));
    stake_ = stake;
  }
}

}  // namespace tenvo
