// The blackjack table of the casino (mini-game type 2): up to seven cards against a dealer whose
// hand is planned for every deal by the player's win streak, judged by hand class alone, with a
// prize that grows over five wins in a row. The rules and money in minigame_blackjack_rules.cpp,
// the table's flow in minigame_blackjack_states.cpp, its lifecycle, talk and menus here.
#pragma once

#include <cstdint>
#include <memory>
#include <random>

#include "core/math/vrx_tween.h"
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
class MinigameBlackJackTable;
}

namespace tenvo::ui {
class Menu;
}

namespace vrx::script {
class Script;
}

namespace tenvo::minigame {

class BlackJack : public Base {
 public:
  static constexpr uint32_t kHandSlots = 7;
  static constexpr uint32_t kNoDealer = 0xFFFF;
  static constexpr int32_t kLayoutId = 87;
  static constexpr int32_t kMusic = 400;
  static constexpr int32_t kTopStreak = 5;

  enum State : int32_t {
    kStateNone,
    kStateOpen,
    kStateMainMenu,
    kStateDeal,
    kStateOpenCards,
    kStateHitOrStand,
    kStatePlayerDraws,
    kStateDealerDraws,
    kStateReveal,
    kStateFaceUp,
    kStateResult,
    kStateBacks,
    kStateCollect,
    kStatePauseMenu,
    kStateAccounting,
    kStateHelp,
    kStateDealerSpeaks,
    kStateQuestion,
    kStateWaitFade,
    kStateLeave,
    kStateFinished,
    kStateCount,
  };
  enum Payout : int32_t { kPayStake, kPayTake, kPayWin, kPayLoss, kPayRaise, kPayForfeit };
  enum Question : int32_t { kQuestionGiveUp, kQuestionPlayOn };
  // The dealer's plans: 0 bust, 1-5 stand on 17-21, 6 below 17 and then meet the player, 7 done.
  static constexpr uint32_t kModeMeetPlayer = 6;
  static constexpr uint32_t kModeDone = 7;

  enum SlotBits : uint32_t { kAssigned = 1u << 0, kDealt = 1u << 1, kFaceShown = 1u << 2 };
  struct CardSlot {
    vrx::ui::Sprite* sprite = nullptr;
    uint32_t card = 0;
    uint32_t bits = 0;
  };

  // Hand classes, judged by class alone.
  enum HandClass : uint32_t { kBust, kSixteenOrLess, kSeventeen, kNatural = 7, kSevenCards = 8 };

  // Words: the dealer's chr id (0xFFFF none, looked up on the field), the currency (0 the casino
  // medals, else an item id). The deck is filled and shuffled once with `engine`, the field's
  // generator unless a test gives its own.
  explicit BlackJack(const vrx::Array<uint32_t>& arguments, std::mt19937* engine = nullptr);
  ~BlackJack() override;

  // The table file, the layout template and the script; false (logged) without the table or the
  // layout, so that the manager ends the game at once.
  bool Load() override;
  void Setup() override;
  void Release() override;
  void Update(float dt) override;
  bool IsFinished() override { return machine.GetCurrentState() == kStateFinished; }

  // The rules (minigame_blackjack_rules.cpp).
  // Ace 11 (or 1, see HandTotal), two to ten their pips, faces 10.
  static uint32_t CardValue(uint32_t card);
  // The first `count` slots with every ace at 11, or every ace at 1 when that passes 21.
  static uint32_t HandTotal(const CardSlot* hand, uint32_t count);
  static uint32_t ClassOf(uint32_t dealt, uint32_t total);
  // Both sides' shown totals (slots 0 to the highest face shown), dealt counts and classes.
  void UpdateTotals();
  // The player's seven cards from the deck position, then the dealer's first planning.
  void DealHand();
  // Reserves the dealer's cards for its mode (drawn from the streak's weights at the first
  // planning); a replanning at the dealer's turn meets the player's total in mode 6.
  void PlanDealerHand(bool firstPlanning);
  // The accounting step of `payout` on the counters and the balance.
  void StartPayout(int32_t payout);
  // A win lights the streak's star and counts it; a loss darkens the lit ones and clears it.
  void SetStars(bool win);
  // Shuffle from the current order, deal and plan; the round counter one up (keep) or 0 with the
  // streak cleared first (reset).
  void NewHand(bool keepRun);
  // Prize `index` (0 the first win) of the stake row; 0 past the row.
  uint32_t PrizeAt(int32_t index) const;
  uint32_t Stake() const;
  uint32_t GetBalance() const { return ReadBalance(currency); }

  // The table's display (minigame_blackjack.cpp).
  void ShowTotals();
  void UpdateSelect();
  void ShowRound();
  // The result labels after the reveal.
  void JudgeHands();
  // The table's input of one frame: the hook when a test sets one, else the pad, keys and actions.
  CardTableInput ReadInput() const;
  // The effect and next state of the current message.
  void ApplyMessage();
  // State 14 one level up, its payout before the state asked for below.
  void PushPayout(int32_t payout);

  vrx::StateMachine<BlackJack, kStateCount> machine;
  vrx::ui::Layout* layout = nullptr;
  chara::Actor* dealer = nullptr;
  std::unique_ptr<DealerPortrait> portrait;
  vrx::script::Script* script = nullptr;
  ui::Menu* menu = nullptr;
  vrx::ui::Text* dealerName = nullptr;
  vrx::ui::Item* help = nullptr;
  vrx::ui::Item* selectItem = nullptr;
  vrx::ui::Sprite* buttons[2] = {};
  vrx::ui::Sprite* playerResult = nullptr;
  vrx::ui::Sprite* dealerResult = nullptr;
  vrx::ui::Item* roundNumber = nullptr;
  vrx::ui::Sprite* stars[kTopStreak] = {};
  CardSlot player[kHandSlots];
  CardSlot dealerHand[kHandSlots];
  vrx::ui::Item* playerCount = nullptr;
  vrx::ui::Text* playerSum = nullptr;
  vrx::ui::Item* dealerCount = nullptr;
  vrx::ui::Text* dealerSum = nullptr;
  sound::BGMState savedMusic;
  int32_t message = 3;
  int32_t question = kQuestionGiveUp;
  int32_t payout = kPayStake;
  int32_t cursor = 0;
  int32_t round = 0;
  int32_t streak = 0;
  bool playerTurn = false;
  WagerCounters counters;
  Deck deck;
  uint32_t playerDealt = 0;
  uint32_t dealerDealt = 0;
  uint32_t playerTotal = 0;
  uint32_t dealerTotal = 0;
  uint32_t playerClass = 0;
  uint32_t dealerClass = 0;
  uint32_t dealerMode = 0;
  uint32_t currentSlot = 0;
  int32_t revealStep = 0;
  uint32_t currency = 0;
  bool dealSounds[4] = {};

  uint32_t dealerChrId = kNoDealer;
  const datatable::MinigameBlackJackTable* table = nullptr;
  std::mt19937* engine = nullptr;
  // Where each card sprite lies on the table, as the layout placed it.
  vmath::Vector3 playerHome[kHandSlots];
  vmath::Vector3 dealerHome[kHandSlots];
  // Test hooks: this frame's input, the card and menu sounds.
  CardTableInput (*inputSource)() = nullptr;
  void (*playSound)(int32_t id) = nullptr;

  void PlaySound(int32_t id) const;
  void PlayClip(const char* name);
  bool IsClipPlaying(const char* name) const;

 private:
  static void StateOpen(BlackJack* game, float dt);
  static void StateWaitFade(BlackJack* game, float dt);
  static void StateMainMenu(BlackJack* game, float dt);
  static void StateDeal(BlackJack* game, float dt);
  static void StateOpenCards(BlackJack* game, float dt);
  static void StateHitOrStand(BlackJack* game, float dt);
  static void StatePlayerDraws(BlackJack* game, float dt);
  static void StateDealerDraws(BlackJack* game, float dt);
  static void StateReveal(BlackJack* game, float dt);
  static void StateFaceUp(BlackJack* game, float dt);
  static void StateResult(BlackJack* game, float dt);
  static void StateBacks(BlackJack* game, float dt);
  static void StateCollect(BlackJack* game, float dt);
  static void StatePauseMenu(BlackJack* game, float dt);
  static void StateAccounting(BlackJack* game, float dt);
  static void StateHelp(BlackJack* game, float dt);
  static void StateDealerSpeaks(BlackJack* game, float dt);
  static void StateQuestion(BlackJack* game, float dt);
  static void StateLeave(BlackJack* game, float dt);

  void BindLayout(vrx::ui::Layout* made);
  void OpenListMenu(const char* const* keys);
  // The menu's row id once decided (an empty menu reads 0), -1 a cancel, -2 while undecided.
  int32_t TakeMenuAnswer();
  void CloseMenu();
  void StartHelp();
  void Speak(int32_t index);
  void Stand();
  // The slot counts as dealt once its sprite lies left of the screen's edge with its move ended
  // (a slot without a sprite at once); `atClipEnd` marks it whatever the sprite shows.
  void MarkArrived(CardSlot& slot, bool atClipEnd);
  void ShowDealt(CardSlot& slot);
  // The face shown and the return from zero width begun, with the turn's sound.
  void TurnFaceUp(CardSlot& slot, int32_t easing, float endZ);
  bool DealerPopupExists() const;
  bool balloonShown_ = false;
  bool backsTurned_ = false;
};

}  // namespace tenvo::minigame
