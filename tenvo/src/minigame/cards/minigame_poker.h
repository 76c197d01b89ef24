// The poker table of the casino (mini-game type 1): three own cards each and three shared field
// cards, one exchange per round, the best five of six judged by hand class alone; the dealer's
// trick level lets it stack the deck. Hands and the dealer in minigame_poker_hand.cpp, the card
// table in minigame_poker_table.cpp.
#pragma once

#include <cstdint>
#include <random>

#include "core/templates/vrx_array.h"
#include "minigame/cards/minigame_cards.h"
#include "minigame/minigame_base.h"

namespace vrx::ui {
class Item;
class Layout;
class Sprite;
class Text;
}  // namespace vrx::ui

namespace tenvo::chara {
class Actor;
}

namespace tenvo::datatable {
class MinigamePokerTable;
}

namespace tenvo::minigame {

class Poker : public Base {
 public:
  static constexpr uint32_t kSlotCount = 15;
  static constexpr uint32_t kPlayerFirst = 0;  // own 0-2, field copies 3-5
  static constexpr uint32_t kDealerFirst = 6;  // own 6-8, field copies 9-11
  static constexpr uint32_t kFieldFirst = 12;  // 12-14
  static constexpr uint32_t kHandSize = 6;
  static constexpr uint32_t kOwnCards = 3;
  static constexpr uint32_t kNoDealer = 0xFFFF;

  enum HandClass : uint32_t {
    kHighCard,
    kOnePair,
    kTwoPairs,
    kThreeOfAKind,
    kStraight,
    kFlush,
    kFullHouse,
    kFourOfAKind,
    kStraightFlush,
    kRoyalFlush,
  };

  struct CardSlot {
    vrx::ui::Sprite* sprite = nullptr;
    uint32_t card = 0;
    bool selected = false;
    int32_t face = 0;  // 0 just dealt, 1 face up, 2 back shown
  };

  // Words: the dealer's chara id (0xFFFF none), the stake item (0 the casino medals). The deck is
  // filled and shuffled with `engine`, the field's generator unless a test gives its own.
  explicit Poker(const vrx::Array<uint32_t>& arguments, std::mt19937* engine = nullptr);

  // Until the table's states, layout and messages are built (the poker game's flow), logs that the
  // poker game is not built yet and answers false, so that the manager ends it at once.
  bool Load() override;

  // Hands and the dealer (minigame_poker_hand.cpp).
  // The class of the side's selected cards (up to five; empty places count as card 0).
  uint32_t EvaluatePokerHand(bool player) const;
  // e[i]: the dealer's class without slot 6 + i.
  void EvaluateDealer();
  // Kept flags of slots 6-8 from the evaluations, then the stacking from trick level 3.
  void DecideDealerDiscards();
  // Five of slots 6-11 selected from the evaluations.
  void ChooseDealerFive();
  // Both hands sorted into their first five slots, faces up, class and result cells.
  void ShowHands();

  // The items of the table's layout (minigame_poker_layout.cpp): each looked up among the root's
  // children to its depth; a missing one is logged once and its writes are skipped. Then six copies
  // of "hold" appended to the root as the hold markers. False when any item was missing.
  bool BindLayout(vrx::ui::Layout* layout);

  // The card table (minigame_poker_table.cpp).
  void DealCards();
  void ResetCardSprites();
  void SetCardSelected(uint32_t slot, bool selected);
  void UpdateHoldCursor(bool visibility);
  void UpdateChooseCursor();
  // Moves the kept own cards of one side toward its first slot, their order kept.
  void CloseUpKeptCards(bool player);

  // After the close-up: each own slot of the side left free takes the card at the deck position,
  // in slot order, and counts as held again. The number of new cards.
  uint32_t RefillOwnCards(bool player);
  // Shuffle, position 0, DealCards, ResetCardSprites.
  void NewDeal();
  // The slot's sprite starts its turn: its width closes to 0 over 0.2 s.
  void StartTurning(uint32_t slot);
  // At zero width, once the closing has ended: the face (or the back) is shown, SE 43081 plays and
  // the width opens again over 0.2 s. True when it turned in this call.
  bool TurnAtZeroWidth(uint32_t slot, bool face);
  // The sprite's turn has ended at the flat width (a slot without a sprite counts as open).
  bool IsCardOpen(uint32_t slot) const;
  bool IsAtZeroWidth(uint32_t slot) const;
  // SE 43080 once for each entry whose time `timeInState` has passed, each entry on its own, so
  // that a long frame plays every entry it passes; the sound-once flags keep each to one play.
  void PlayTimedCardSounds(const float* entryTimes, uint32_t count, float timeInState);
  void ClearSoundOnce();

  uint32_t GetStake() const { return ReadBalance(stakeItem); }

  chara::Actor* dealer = nullptr;
  // The loaded table (its help lines); not owned.
  const datatable::MinigamePokerTable* table = nullptr;
  static constexpr uint32_t kStarCount = 7;
  WagerCounters counters;
  vrx::ui::Text* dealerName = nullptr;
  vrx::ui::Item* dealerFrame = nullptr;
  vrx::ui::Sprite* stars[kStarCount] = {};
  vrx::ui::Item* roundNumber = nullptr;
  vrx::ui::Text* help = nullptr;
  vrx::ui::Item* selectCard = nullptr;
  vrx::ui::Item* selectItem = nullptr;
  vrx::ui::Sprite* playerHand = nullptr;
  vrx::ui::Sprite* playerResult = nullptr;
  vrx::ui::Sprite* dealerHand = nullptr;
  vrx::ui::Sprite* dealerResult = nullptr;
  vrx::ui::Sprite* buttons[4] = {};
  CardSlot slots[kSlotCount];
  vrx::ui::Item* holdMarkers[kHandSize] = {};
  uint32_t cursor = 0;
  int32_t streak = 0;
  Deck deck;
  uint32_t dealerEvaluations[kHandSize] = {};
  uint32_t playerClass = 0;
  uint32_t dealerClass = 0;
  uint32_t dealerChrId = kNoDealer;
  uint32_t stakeItem = 0;
  int32_t trickLevel = 0;
  int32_t rankListCount = 0;
  int32_t rankList[kHandSize] = {-1, -1, -1, -1, -1, -1};
  bool raised = false;
  bool folded = false;
  bool soundOnce[9] = {};
  std::mt19937* engine = nullptr;
  // The card sounds; a test may listen in their place.
  void (*playSound)(int32_t id) = nullptr;

 private:
  // Six selected cards' first five, in slot order; empty places card 0.
  void SelectedCards(uint32_t first, uint32_t out[5]) const;
};

}  // namespace tenvo::minigame
