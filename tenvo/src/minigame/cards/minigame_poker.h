// The poker table of the casino (mini-game type 1): three own cards each and three shared field
// cards, one exchange per round, the best five of six judged by hand class alone; the dealer's
// trick level lets it stack the deck. Hands and the dealer in minigame_poker_hand.cpp, the card
// table in minigame_poker_table.cpp.
#pragma once

#include <cstdint>
#include <memory>
#include <random>

#include "core/templates/vrx_array.h"
#include "core/templates/vrx_state_machine.h"
#include "minigame/cards/minigame_cards.h"
#include "minigame/minigame_base.h"
#include "sound/sound_music.h"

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

namespace tenvo::ui {
class Menu;
class Popup;
}  // namespace tenvo::ui

namespace vrx::script {
class Script;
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

  // The exchange and showdown steps: 1-9 the exchange of both sides and the field's copy into the
  // hands, 10-12 the dealer's five, the cleared table and the judgement; 0 and 13 idle.
  enum ExchangeState : int32_t {
    kExchangeNone,
    kExchangeHideDiscards,
    kExchangeTrashPlayer,
    kExchangeRefillPlayer,
    kExchangeDrawPlayer,
    kExchangeRevealPlayer,
    kExchangeDealerDiscard,
    kExchangeRefillDealer,
    kExchangeDrawDealer,
    kExchangeFieldCopy,
    kExchangeDealerChooseFive,
    kExchangeClearTable,
    kExchangeJudge,
    kExchangeDone,
    kExchangeStateCount,
  };

  struct CardSlot {
    vrx::ui::Sprite* sprite = nullptr;
    uint32_t card = 0;
    bool selected = false;
    int32_t face = 0;  // 0 just dealt, 1 face up, 2 back shown
  };

  // The table's flow (minigame_poker_states.cpp; the talk, menus and medals in
  // minigame_poker_talk.cpp).
  enum MainState : int32_t {
    kStateNone,
    kStateOpening,
    kStateMainMenu,
    kStateDeal,
    kStateOpenCards,
    kStateHold,
    kStateExchange,
    kStateChooseFive,
    kStateDealerTurn,
    kStateShowdown,
    kStateResult,
    kStateReset,
    kStateRoundMenu,
    kStateMedals,
    kStateFold,
    kStateHelpWait,
    kStateDealerMessage,
    kStateQuestion,
    kStateWaitFade,
    kStateTutorialOpen,
    kStateTutorialClose,
    kStateClosing,
    kStateFinished,
    kMainStateCount,
  };
  // The round menu and the help return to: 0 between rounds, 1 the hold, 2 the five of six.
  enum Context : int32_t { kContextIdle, kContextHold, kContextChoose };
  enum QuestionKind : int32_t { kQuestionGiveUp, kQuestionPlayOn, kQuestionFold };
  static constexpr int32_t kLayoutId = 86;
  static constexpr int32_t kMusic = 400;

  using Input = CardTableInput;

  // Words: the dealer's chara id (0xFFFF none), the stake item (0 the casino medals). The deck is
  // filled and shuffled with `engine`, the field's generator unless a test gives its own.
  explicit Poker(const vrx::Array<uint32_t>& arguments, std::mt19937* engine = nullptr);
  ~Poker() override;

  // The table file, the layout template and the script; false (logged) without the table or the
  // layout, so that the manager ends the game at once.
  bool Load() override;
  void Setup() override;
  void Release() override;
  void Update(float dt) override;
  bool IsFinished() override { return mainMachine.GetCurrentState() == kStateFinished; }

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

  // The stakes and the streak (minigame_poker_medals.cpp).
  // The first PokerMedal row's prize for a ladder index; 0 past the ladder or without a row.
  int32_t PrizeAt(int32_t index) const;
  // A win lights the star of the streak (and the next one when raised) and counts it; a loss
  // darkens the lit stars and clears the streak.
  void SetStars(bool win);
  // The round counter, one up when kept, else 0, shown in "round_num".
  void SetRound(bool keep);
  // NewDeal, round 0, cursor 0, raise, fold and turned cleared, stars dark.
  void ResetRound();
  // The judgement of the round's classes: the message, the stars and trick level of a win, the
  // medal action of a win (5) or a loss (6), the sound. True when that medal action is to run.
  bool JudgeRound();
  // The medal action's effect on its first frame: costs paid, payouts won, the counters' moves.
  void StartMedalAction(int32_t action);

  // The exchange machine (minigame_poker_exchange.cpp): reset to level 0 with the step asked for
  // (1 the exchange, 10 the showdown); one frame with dt, its time in step advanced; done at 13.
  void StartExchange(int32_t step);
  void UpdateExchange(float dt);
  bool IsExchangeDone() const { return exchangeMachine.GetCurrentState() == kExchangeDone; }
  // Set back to idle once the main state that ran it ends.
  void StopExchange();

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

  // The talk, menus and medals (minigame_poker_talk.cpp).
  // State 13 one level up; the next state is then asked for on the level that was current.
  void PushMedals(int32_t action);
  // Back to the level below (when above 0).
  void DropLevel();
  // The effect of a dealer message and the state it leads to.
  void ApplyMessage(int32_t id);
  // Start of a run from the main menu: the bet's message, the round and the trick level.
  void StartRun();
  // The answer to the question of the current kind.
  void AnswerQuestion(bool yes);
  // A row of the main menu (or the round menu) decided; -1 a cancel.
  void DecideMenu(bool roundMenu, int32_t id);
  // The hold phase's and the five-of-six phase's input of one frame (minigame_poker_states.cpp).
  void HandleHoldInput(const Input& input);
  void HandleChooseInput(const Input& input);
  // This frame's input: the hook when a test sets one, else the pad, keys and actions.
  Input ReadInput() const;
  // The balloon of the dealer's chara id among the UI manager's balloons; null when none.
  ui::Popup* FindDealerPopup() const;
  // PokerHelp line `line` in the help item (minigame_poker_table.cpp).
  void ShowHelpLine(uint32_t line);

  vrx::StateMachine<Poker, kMainStateCount> mainMachine;
  std::unique_ptr<DealerPortrait> portrait;
  vrx::script::Script* script = nullptr;
  ui::Menu* menu = nullptr;
  sound::BGMState savedMusic;
  int32_t questionKind = 0;
  int32_t context = kContextIdle;
  // State 4's second run: the player's own cards turn.
  bool ownCardsTurning = false;
  Input (*inputSource)() = nullptr;

  chara::Actor* dealer = nullptr;
  // The loaded table (its help lines); not owned.
  const datatable::MinigamePokerTable* table = nullptr;
  static constexpr uint32_t kStarCount = 7;
  vrx::StateMachine<Poker, kExchangeStateCount> exchangeMachine;
  // The table's layout instance, set by BindLayout; not owned.
  vrx::ui::Layout* layout = nullptr;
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
  int32_t messageId = 0;
  int32_t medalAction = 0;
  uint32_t cursor = 0;
  int32_t round = 0;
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
  bool resetTurned = false;
  bool soundOnce[9] = {};
  // Own slots 0-2 (player) and 6-8 (dealer) that took a card from a later slot at the close-up.
  bool tookCard[kSlotCount] = {};
  // The cards the last refill of each side took.
  uint32_t newPlayerCards = 0;
  uint32_t newDealerCards = 0;
  std::mt19937* engine = nullptr;
  // The card sounds; a test may listen in their place.
  void (*playSound)(int32_t id) = nullptr;

 private:
  static void StateOpening(Poker* game, float dt);
  static void StateMainMenu(Poker* game, float dt);
  static void StateDeal(Poker* game, float dt);
  static void StateOpenCards(Poker* game, float dt);
  static void StateHold(Poker* game, float dt);
  static void StateExchange(Poker* game, float dt);
  static void StateChooseFive(Poker* game, float dt);
  static void StateDealerTurn(Poker* game, float dt);
  static void StateShowdown(Poker* game, float dt);
  static void StateResult(Poker* game, float dt);
  static void StateReset(Poker* game, float dt);
  static void StateRoundMenu(Poker* game, float dt);
  static void StateMedals(Poker* game, float dt);
  static void StateFold(Poker* game, float dt);
  static void StateHelpWait(Poker* game, float dt);
  static void StateDealerMessage(Poker* game, float dt);
  static void StateQuestion(Poker* game, float dt);
  static void StateWaitFade(Poker* game, float dt);
  static void StateTutorialOpen(Poker* game, float dt);
  static void StateTutorialClose(Poker* game, float dt);
  static void StateClosing(Poker* game, float dt);
  // The four-row list menu of the main menu or the round menu, made anew in slot 0.
  void OpenListMenu(const char* const* keys);
  // The menu's answer once decided or cancelled: the row id (an empty menu or a row without an
  // item reads 0), -1 a cancel; -2 while undecided. The menu is closed once answered.
  int32_t TakeMenuAnswer();
  void CloseMenu();
  void StartHelp();
  static void StateHideDiscards(Poker* game, float dt);
  static void StateTrashPlayer(Poker* game, float dt);
  static void StateRefillPlayer(Poker* game, float dt);
  static void StateDrawPlayer(Poker* game, float dt);
  static void StateRevealPlayer(Poker* game, float dt);
  static void StateDealerDiscard(Poker* game, float dt);
  static void StateRefillDealer(Poker* game, float dt);
  static void StateDrawDealer(Poker* game, float dt);
  static void StateFieldCopy(Poker* game, float dt);
  static void StateDealerChooseFive(Poker* game, float dt);
  static void StateClearTable(Poker* game, float dt);
  static void StateJudge(Poker* game, float dt);
  // The clip plays; a clip the layout lacks (or no layout) counts as not playing.
  bool IsClipPlaying(const char* name) const;
  void PlayClip(const char* name);
  // "<prefix><b>" for each own card b of a side that the mask names: play, or whether any plays.
  void PlaySlotClips(const char* prefix, const bool* which);
  bool AnySlotClipPlaying(const char* prefix) const;
  // SE 43080 at base + 0.1 s b for each own-card clip b still playing, once each.
  void PlaySlotClipSounds(const char* prefix, float base);
  void PlaySound(int32_t id) const;

  // Six selected cards' first five, in slot order; empty places card 0.
  void SelectedCards(uint32_t first, uint32_t out[5]) const;
};

}  // namespace tenvo::minigame
