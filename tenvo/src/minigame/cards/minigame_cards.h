// What the two card games share: card ids 0-51 and their cells on the card sheet, the deck and its
// shuffle, the help-row lookup, the wager's currency (casino medals or an item) with its three
// animated counters, and the dealer's portrait rendered on an off-screen screen.
#pragma once

#include <cstdint>
#include <random>

#include "core/math/vrx_tween.h"
#include "core/templates/vrx_state_machine.h"
#include "platform/vectormath/vectormath.h"

namespace vrx::ui {
class Item;
class Layout;
class NullItem;
class Sprite;
class Text;
}  // namespace vrx::ui

namespace tenvo::chara {
class Actor;
}

namespace tenvo::datatable {
class SectionedTable;
struct MinigameTextRow;
}  // namespace tenvo::datatable

namespace tenvo::minigame {

inline constexpr uint32_t kCardCount = 52;
inline constexpr uint32_t kCardRanks = 13;
inline constexpr float kCardCellWidth = 268.0f;
inline constexpr float kCardCellHeight = 418.0f;
inline constexpr float kCardBackU = 3484.0f;  // column 13, right of the kings
inline constexpr float kCardFlatScale = 0.7f;

// 0 ace, 1-8 the two to the nine, 9 the ten, 10 jack, 11 queen, 12 king.
constexpr uint32_t CardRankIndex(uint32_t card) { return card % kCardRanks; }
// The face's row on the sheet (its suit).
constexpr uint32_t CardRow(uint32_t card) { return card / kCardRanks; }
// The face's cell (u, v, width, height).
vmath::Vector4 CardFaceRect(uint32_t card);
// Writes the face's cell into the sprite's rectangle; nothing for null.
void ShowCardFace(vrx::ui::Sprite* sprite, uint32_t card);
// The back: u, width and height only, so the row of the face last shown stays.
void ShowCardBack(vrx::ui::Sprite* sprite);

// The cell (column, row) of a sprite sheet of cells the size of the sprite's rectangle.
void SetSpriteCell(vrx::ui::Sprite* sprite, uint32_t column, uint32_t row);

// A game's cards: filled 0..51 once and only ever reordered.
struct Deck {
  uint32_t cards[kCardCount];
  uint32_t position = 0;  // the next card to deal

  Deck() { Fill(); }
  void Fill();
};

// For i = 0..51: j = next engine output % 52, swap cards i and j (also when j is i). Works on the
// current order; the games pass the field's engine and never seed it.
void ShuffleDeck(Deck& deck, std::mt19937& engine);
// The field's engine; a game-wide stand-in (logged once) while no field exists.
std::mt19937& CardEngine();

// The help section (slot 2) row whose leading u32 is the id; null when none.
const datatable::MinigameTextRow* FindHelpRow(const datatable::SectionedTable* table, uint16_t id);
// "%07d" into the text item, marked dirty; nothing for null.
void SetCounterText(vrx::ui::Text* item, uint32_t value);

// One frame's input at a card table outside its menus: confirm (action 20), cancel (the pad
// button or a key of action 21, or Escape), and a move: -1 up or left, +1 down or right (repeat
// pulses), 0 none.
struct CardTableInput {
  bool confirm = false;
  bool cancel = false;
  int32_t move = 0;
};
CardTableInput ReadCardTableInput();

// The scenario flags a card table holds while it is open (1-3 and 10, 11, 13: the player's input,
// the followers, the event boxes and the talks wait on them); set at the table's set-up and
// cleared at its release. Nothing without a script manager.
void SetCardTableFlags(bool set);

// The stake's resource: 0 the casino medals, else an item id (310-317 the sepith counters). An id
// of 5000 or more logs on each read and reads 0, and paying or winning it writes nothing.
uint32_t ReadBalance(uint32_t currency);
// The medals never drop below 0 and never rise above 9,999,999; items go through the save data's
// RemoveItem and AddItem, which keep them within the item's limit.
void PayBalance(uint32_t currency, uint32_t amount);
void WinBalance(uint32_t currency, uint32_t amount);

// The balance, prize and next-prize counters with their text items ("medal_num", "prize_num",
// "new_prize_num") and the "no_new_prize" item, as the accounting state animates them.
class WagerCounters {
 public:
  static constexpr float kMoveSeconds = 0.4f;
  static constexpr int32_t kSoundCount = 43090;
  enum Counter : uint32_t { kBalance, kPrize, kNextPrize, kCounterCount };

  // Looks the four items up among the root's children and theirs; a missing one is logged
  // once and its writes skipped.
  void Bind(vrx::ui::Item* root);
  // The counter holds the value at once and shows it.
  void Set(Counter counter, int32_t value);
  // A 0.4 s move (easing 3) from the current value to the target.
  void MoveTo(Counter counter, int32_t target);
  // One frame of the accounting state: every counter steps by dt, SE 43090 plays, the texts show
  // the current values. True once all three have reached their duration.
  bool Step(float dt);
  bool IsFinished() const;
  // Whether "new_prize_num" or "no_new_prize" shows.
  void ShowNoNewPrize(bool noNewPrize);
  int32_t Current(Counter counter) const { return tweens[counter].current; }
  int32_t Target(Counter counter) const { return tweens[counter].target; }

  vrx::TweenInt tweens[kCounterCount];
  vrx::ui::Text* items[kCounterCount] = {};
  vrx::ui::Item* noNewPrize = nullptr;
  // The accounting state's sound; a test may listen in its place.
  void (*playSound)(int32_t id) = nullptr;
};

// The dealer's face in the game's layout: a sprite showing an off-screen screen that renders the
// dealer, under a holder that fades in.
class DealerPortrait {
 public:
  enum State : int32_t { kStateIdle, kStateFadeIn, kStateShown, kStateCount };
  static constexpr float kScreenSize = 512.0f;
  static constexpr float kSpriteSize = 400.0f;
  static constexpr float kFadeSeconds = 0.2f;

  // Attaches the holder under the layout root's child `faceName` and its child `frameName`; when
  // either is missing the holder stays detached (and invisible).
  DealerPortrait(vrx::ui::Layout* layout, const char* faceName, const char* frameName);
  // Closes first when still open, then detaches and deletes the holder with its sprite: the game
  // deletes its portrait before it releases its layout.
  ~DealerPortrait();
  DealerPortrait(const DealerPortrait&) = delete;
  DealerPortrait& operator=(const DealerPortrait&) = delete;

  // Takes a screen (when none is held) for the actor and starts the fade-in afresh. Without a free
  // screen the sprite shows nothing and the fade still runs.
  void Open(chara::Actor* dealer);
  // The fade, then (when `stepActor`, the application's pause flags being set) the dealer's own
  // states, update and model.
  void Update(float dt, bool stepActor);
  // Hidden, the actor's markers hidden and dropped, the screen released, the texture cleared.
  void Close();

  int32_t GetState() const { return stateMachine.stack[stateMachine.depth].current; }
  chara::Actor* GetActor() const { return actor_; }
  int32_t GetScreen() const { return screen_; }

  vrx::StateMachine<DealerPortrait, kStateCount> stateMachine;
  vrx::ui::NullItem* holder = nullptr;
  vrx::ui::Sprite* sprite = nullptr;

 private:
  static void StateFadeIn(DealerPortrait* portrait, float dt);

  vrx::ui::Layout* layout_ = nullptr;
  chara::Actor* actor_ = nullptr;
  int32_t screen_ = -1;
};

}  // namespace tenvo::minigame
