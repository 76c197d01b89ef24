// The poker table's cards on screen: the deal, the start look of the sprites and markers, the hold
// markers, the two cursor displays and the close-up of kept cards.
#include <cmath>
#include <utility>

#include "core/ui/ui_item.h"
#include "core/ui/ui_sprite.h"
#include "core/ui/ui_text.h"
#include "datatable/world/datatable_minigame.h"
#include "minigame/cards/minigame_cards.h"
#include "minigame/cards/minigame_poker.h"
#include "minigame/cards/minigame_poker_places.h"
#include "sound/sound_manager.h"

namespace tenvo::minigame {
namespace {

using namespace poker_places;

constexpr float kCloseUpSeconds = 0.5f;
constexpr float kMarkerX = 107.0f;
constexpr float kMarkerY = 815.0f;
constexpr float kCursorY = 717.0f;
// Twenty above kCursorY, the same distance by which a selected card rises, so the cursor stays
// aligned with the card.
constexpr float kCursorSelectedY = 697.0f;
// The buttons' cells: x 820 under the cursor, else 560; row y = 1584 + 70 k.
constexpr float kButtonOnU = 820.0f;
constexpr float kButtonOffU = 560.0f;
constexpr float kButtonV = 1584.0f;
constexpr float kButtonPitch = 70.0f;
constexpr float kButtonWidth = 260.0f;
constexpr float kButtonHeight = 70.0f;
// These rows follow the four buttons in the texture: 1584 + 70 * 4 = 1864 and 1584 + 70 * 5 =
// 1934.
constexpr float kRaiseStandsV = 1864.0f;
constexpr float kRaiseDisabledV = 1934.0f;
constexpr float kFoldUsedV = 1934.0f;
constexpr uint32_t kHoldHelpLine = 4;
constexpr uint32_t kChooseHelpLine = 5;
constexpr uint32_t kButtonPlaces = 4;
constexpr int32_t kLastStreakForRaise = 6;
constexpr float kTurnSeconds = 0.2f;
constexpr float kWidthEpsilon = 1.1920929e-7f;
constexpr int32_t kSoundTurn = 43081;
constexpr int32_t kSoundSlide = 43080;
constexpr uint32_t kSoundOnceCount = 9;

void ShowHelp(vrx::ui::Text* help, const datatable::MinigamePokerTable* table, uint32_t line) {
  const datatable::MinigameTextRow* row = FindHelpRow(table, static_cast<uint16_t>(line));
  if (help != nullptr && row != nullptr && row->text != nullptr) help->SetText(row->text);
}

}  // namespace

void Poker::ShowHelpLine(uint32_t line) { ShowHelp(help, table, line); }

// Takes nine cards from the deck's present position and neither shuffles nor rewinds it; that is
// up to the caller. From position 0 the player's first slot gets card 0, the field's card 1 and
// the dealer's card 2, and card 1 is also copied to the fourth slot of both hands. Past the end of
// the deck a slot gets card 0.
void Poker::DealCards() {
  // Player, field, dealer in turn, three times; each field card also into both hands.
  for (uint32_t i = 0; i < kOwnCards; ++i) {
    for (const uint32_t first : {kPlayerFirst, kFieldFirst, kDealerFirst}) {
      CardSlot& slot = slots[first + i];
      slot.card = deck.position < kCardCount ? deck.cards[deck.position] : 0;
      ++deck.position;
      slot.face = 0;
    }
    slots[kPlayerFirst + kOwnCards + i].card = slots[kFieldFirst + i].card;
    slots[kDealerFirst + kOwnCards + i].card = slots[kFieldFirst + i].card;
  }
}

// Fades the cards, cursors and markers out and puts scale and rotation back at once. The holds of
// both hands are cleared too; the field's slots lie after them and are not included.
void Poker::ResetCardSprites() {
  FadeTo(selectCard, 0.0f, kFadeSeconds);
  FadeTo(selectItem, 0.0f, kFadeSeconds);
  for (CardSlot& slot : slots) {
    if (slot.sprite != nullptr) {
      FadeTo(slot.sprite, 0.0f, kFadeSeconds);
      slot.sprite->scale.Set(vmath::Vector3(kCardFlatScale, kCardFlatScale, 1.0f));
      slot.sprite->StartRotationZ(0.0f, 0.0f, vrx::kEasingLinear);
    }
  }
  for (uint32_t i = 0; i < kFieldFirst; ++i) slots[i].selected = false;
  for (vrx::ui::Item* marker : holdMarkers) FadeTo(marker, 0.0f, kFadeSeconds);
}

void Poker::SetCardSelected(uint32_t slot, bool selected) {
  if (slot >= kHandSize) return;
  // The hold is recorded before the marker is looked up, so it counts even without a marker. The
  // card itself is raised later, when a cursor update reads this flag.
  slots[kPlayerFirst + slot].selected = selected;
  vrx::ui::Item* marker = holdMarkers[slot];
  if (marker == nullptr) return;
  if (!selected) {
    FadeTo(marker, 0.0f, kFadeSeconds);
    return;
  }
  FadeTo(marker, 1.0f, kFadeSeconds);
  // The marker jumps to 1.1 times its size and shrinks back to normal while it fades in.
  marker->scale.Set(vmath::Vector3(1.1f, 1.1f, 1.0f));
  marker->StartScale(vmath::Vector3(1.0f, 1.0f, 1.0f), kFadeSeconds, vrx::kEasingLinear);
}

// Rebuilds the whole display from cursor, holds, raise, fold and streak, so it can run every
// frame. With visibility false the cursor item's alpha is left alone, which lets a fade that is
// under way finish.
void Poker::UpdateHoldCursor(bool visibility) {
  const bool onCard = cursor < kOwnCards;
  ShowHelp(help, table, onCard ? kHoldHelpLine : cursor - kOwnCards);
  if (onCard) {
    PlaceAtOnce(selectCard, kPlayerHomeX + kCardPitch * static_cast<float>(cursor),
                slots[cursor].selected ? kCursorSelectedY : kCursorY);
    if (visibility && selectCard != nullptr) selectCard->alpha.Set(1.0f);
  } else if (visibility && selectCard != nullptr) {
    selectCard->alpha.Set(0.0f);
  }
  for (uint32_t i = 0; i < kOwnCards; ++i) {
    PlaceAtOnce(holdMarkers[i], kMarkerX + kCardPitch * static_cast<float>(i), kMarkerY);
    if (vrx::ui::Sprite* sprite = slots[i].sprite) {
      PlaceAtOnce(sprite, sprite->translation.current.x, slots[i].selected ? kPlayerSelectedY : kPlayerHomeY);
    }
  }
  for (uint32_t k = 0; k < kButtonPlaces; ++k) {
    vrx::ui::Sprite* button = buttons[k];
    if (button == nullptr) continue;
    const bool on = cursor == kOwnCards + k;
    float u = on ? kButtonOnU : kButtonOffU;
    float v = kButtonV + kButtonPitch * static_cast<float>(k);
    // A standing raise swaps the picture: the column is 820 either way, and the row alone shows
    // whether the cursor is on the button.
    if (k == 2 && raised) {
      u = kButtonOnU;
      v = on ? kRaiseStandsV : kRaiseDisabledV;
    }
    if (k == 2 && streak == kLastStreakForRaise) v = kRaiseStandsV;
    if (k == 3 && folded) v = kFoldUsedV;
    button->textureRect = vmath::Vector4(u, v, kButtonWidth, kButtonHeight);
  }
}

void Poker::UpdateChooseCursor() {
  ShowHelp(help, table, kChooseHelpLine);
  // The cursor may still hold a place outside the hand, and it is then shown on the first card.
  const uint32_t at = cursor < kHandSize ? cursor : 0;
  PlaceAtOnce(selectCard, kPlayerHomeX + kCardPitch * static_cast<float>(at),
              slots[at].selected ? kCursorSelectedY : kCursorY);
  for (uint32_t i = 0; i < kHandSize; ++i) {
    PlaceAtOnce(holdMarkers[i], kMarkerX + kCardPitch * static_cast<float>(i), kMarkerY);
    if (vrx::ui::Sprite* sprite = slots[i].sprite) {
      PlaceAtOnce(sprite, sprite->translation.current.x, slots[i].selected ? kPlayerSelectedY : kPlayerHomeY);
    }
  }
}

// Closes the gaps so that the kept cards fill the slots from 0 upwards. Keeping 1 and 2 moves them
// to 0 and 1, keeping 0 and 2 moves 2 to 1, and keeping all three moves nothing. A slot that gave
// its card away loses its hold, so RefillOwnCards draws for it.
void Poker::CloseUpKeptCards(bool player) {
  const uint32_t first = player ? kPlayerFirst : kDealerFirst;
  const float homeX[2] = {player ? kPlayerHomeX : kDealerHomeX[0],
                          player ? kPlayerHomeX + kCardPitch : kDealerHomeX[1]};
  const float homeY = player ? kPlayerHomeY : kDealerHomeY;
  CardSlot* own = &slots[first];
  // Marks the slots whose card came from a neighbour. The neighbour's sprite travels to the new
  // place, while the card value is copied into the slot.
  bool* took = &tookCard[first];
  took[0] = took[1] = took[2] = false;
  const bool kept0 = own[0].selected;
  const bool kept1 = own[1].selected;
  // Slot 1 moves into a free slot 0.
  if (!kept0 && kept1) {
    MoveTo(own[1].sprite, homeX[0], homeY, kCloseUpSeconds);
    own[0].card = own[1].card;
    own[0].selected = true;
    own[1].selected = false;
    took[0] = true;
  }
  if (own[2].selected) {
    if (!kept0 && !kept1) {
      MoveTo(own[2].sprite, homeX[0], homeY, kCloseUpSeconds);
      own[0].card = own[2].card;
      own[0].selected = true;
      own[2].selected = false;
      took[0] = true;
    } else if (kept0 != kept1) {
      MoveTo(own[2].sprite, homeX[1], homeY, kCloseUpSeconds);
      own[1].card = own[2].card;
      own[1].selected = true;
      own[2].selected = false;
      took[1] = true;
    }
  }
}

// First half of a turn: the width shrinks to zero while the height stays. TurnAtZeroWidth does the
// second half.
void Poker::StartTurning(uint32_t slot) {
  vrx::ui::Sprite* sprite = slot < kSlotCount ? slots[slot].sprite : nullptr;
  if (sprite != nullptr) sprite->StartScale(vmath::Vector3(0.0f, kCardFlatScale, 1.0f), kTurnSeconds, vrx::kEasingCosineInOut);
}

bool Poker::IsAtZeroWidth(uint32_t slot) const {
  const vrx::ui::Sprite* sprite = slot < kSlotCount ? slots[slot].sprite : nullptr;
  return sprite != nullptr && sprite->scale.IsFinished() && std::fabs(sprite->scale.current.x) <= kWidthEpsilon;
}

bool Poker::IsCardOpen(uint32_t slot) const {
  const vrx::ui::Sprite* sprite = slot < kSlotCount ? slots[slot].sprite : nullptr;
  // A missing sprite counts as open, the opposite of IsAtZeroWidth, so that waiting for it ends.
  if (sprite == nullptr) return true;
  return sprite->scale.IsFinished() && std::fabs(sprite->scale.current.x - kCardFlatScale) <= kWidthEpsilon;
}

// Swaps the picture while the card has no width and then widens it again. It returns false until
// the narrowing is done, so it can be called every frame; once the widening has begun the width
// test fails and the turn is not repeated.
bool Poker::TurnAtZeroWidth(uint32_t slot, bool face) {
  if (!IsAtZeroWidth(slot)) return false;
  CardSlot& card = slots[slot];
  if (face) {
    ShowCardFace(card.sprite, card.card);
    card.face = 1;
  } else {
    ShowCardBack(card.sprite);
    card.face = 2;
  }
  PlaySound(kSoundTurn);
  card.sprite->StartScale(vmath::Vector3(kCardFlatScale, kCardFlatScale, 1.0f), kTurnSeconds, vrx::kEasingCosineInOut);
  return true;
}

void Poker::PlayTimedCardSounds(const float* entryTimes, uint32_t count, float timeInState) {
  for (uint32_t i = 0; i < count && i < kSoundOnceCount; ++i) {
    if (soundOnce[i] || timeInState < entryTimes[i]) continue;
    soundOnce[i] = true;
    PlaySound(kSoundSlide);
  }
}

void Poker::PlaySound(int32_t id) const {
  if (playSound != nullptr) {
    playSound(id);
  } else {
    sound::PlaySE(id);
  }
}

void Poker::ClearSoundOnce() {
  for (bool& once : soundOnce) once = false;
}

uint32_t Poker::RefillOwnCards(bool player) {
  CardSlot* own = &slots[player ? kPlayerFirst : kDealerFirst];
  uint32_t taken = 0;
  for (uint32_t i = 0; i < kOwnCards; ++i) {
    // Held cards stay, and once the deck is used up the others keep their old card and are not
    // counted. With two cards held the result is 1.
    if (own[i].selected || deck.position >= kCardCount) continue;
    own[i].card = deck.cards[deck.position++];
    own[i].face = 0;
    ++taken;
  }
  return taken;
}

// The position goes back to 0 before dealing, so the nine cards come from the top of the newly
// shuffled deck.
void Poker::NewDeal() {
  ShuffleDeck(deck, *engine);
  deck.position = 0;
  DealCards();
  ResetCardSprites();
}

}  // namespace tenvo::minigame
