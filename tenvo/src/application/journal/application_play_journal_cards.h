// The card tables' lines of the play journal: a poker or blackjack table opened and left, each bet
// placed, each hand judged (poker: both classes; blackjack: both totals and the result), and the stake's count as it changes while the table runs. It only
// reads the mini-game manager's game and the stake, once a frame, and writes through the journal.
#pragma once

#include <cstdint>

namespace tenvo {

class PlayJournal;

class CardTableJournal {
 public:
  void Step(PlayJournal& journal);

 private:
  void StepBlackJack(PlayJournal& journal);

  const void* game_ = nullptr;
  int32_t state_ = -1;
  int32_t bottomState_ = -1;
  int64_t stake_ = -1;
  const void* blackJack_ = nullptr;
  int32_t blackJackBottom_ = -1;
  int32_t blackJackState_ = -1;
  int64_t blackJackBalance_ = -1;
};

}  // namespace tenvo
