// The exchange and showdown steps of the poker table: the player's discards, close-up, refill,
// draw and reveal; the dealer's discards, refill and draw; the field's copy into both hands; then
// the dealer's five, the cleared table and the judgement.
#include <cstdio>

#include "core/ui/ui_item.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_sprite.h"
#include "core/ui/ui_text.h"
#include "minigame/cards/minigame_cards.h"
#include "minigame/cards/minigame_poker.h"
#include "minigame/cards/minigame_poker_places.h"

namespace tenvo::minigame {
namespace {

using namespace poker_places;

constexpr float kChooseSeconds = 0.1f;
constexpr float kClearSeconds = 0.5f;
constexpr int32_t kSoundDealerTurn = 43083;
constexpr int32_t kSoundClearTable = 43087;
// Indexed by the card's place in the dealer's hand, not by the order of choosing; neighbouring
// places lie 190 apart, running leftwards from 1449.
constexpr float kChosenX[6] = {1449.0f, 1259.0f, 1069.0f, 879.0f, 689.0f, 499.0f};
constexpr float kChosenY = 70.0f;
constexpr float kPlayerAwayX = 900.0f;
constexpr float kPlayerAwayY = 1300.0f;
constexpr float kDealerAwayX = 1000.0f;
constexpr float kDealerAwayY = -600.0f;
// Compared with the step's stateCounter, so these are times since the step began.
constexpr float kFieldCopyTimes[2] = {0.0f, 0.3f};

// True in a state's first call; the states do their entry work behind it and poll for completion
// in the calls that follow.
bool First(const vrx::StateMachine<Poker, Poker::kExchangeStateCount>& machine) {
  return machine.GetFramesInState() == 0;
}

// A missing item counts as at rest, so an incomplete layout can't hold a step up for ever.
bool Moving(const vrx::ui::Item* item) { return item != nullptr && !item->translation.IsFinished(); }
bool Scaling(const vrx::ui::Item* item) { return item != nullptr && !item->scale.IsFinished(); }

}  // namespace

// Enters the sequence at the given step. The state table is filled once, with a null user marking
// it as still empty; later calls just reset the machine.
void Poker::StartExchange(int32_t step) {
  if (exchangeMachine.user == nullptr) {
    exchangeMachine.user = this;
    exchangeMachine.states[kExchangeHideDiscards] = &Poker::StateHideDiscards;
    exchangeMachine.states[kExchangeTrashPlayer] = &Poker::StateTrashPlayer;
    exchangeMachine.states[kExchangeRefillPlayer] = &Poker::StateRefillPlayer;
    exchangeMachine.states[kExchangeDrawPlayer] = &Poker::StateDrawPlayer;
    exchangeMachine.states[kExchangeRevealPlayer] = &Poker::StateRevealPlayer;
    exchangeMachine.states[kExchangeDealerDiscard] = &Poker::StateDealerDiscard;
    exchangeMachine.states[kExchangeRefillDealer] = &Poker::StateRefillDealer;
    exchangeMachine.states[kExchangeDrawDealer] = &Poker::StateDrawDealer;
    exchangeMachine.states[kExchangeFieldCopy] = &Poker::StateFieldCopy;
    exchangeMachine.states[kExchangeDealerChooseFive] = &Poker::StateDealerChooseFive;
    exchangeMachine.states[kExchangeClearTable] = &Poker::StateClearTable;
    exchangeMachine.states[kExchangeJudge] = &Poker::StateJudge;
  }
  // The soundOnce flags are shared by the steps, so a flag left set by an interrupted run would
  // mute a card in this one.
  ClearSoundOnce();
  exchangeMachine.Reset(step);
}

// The state runs before dt is added, so its sound times are compared with the time gathered by
// earlier updates.
void Poker::UpdateExchange(float dt) {
  exchangeMachine.Update(dt);
  exchangeMachine.stateCounter += dt;
}

void Poker::StopExchange() { exchangeMachine.Reset(kExchangeNone); }

bool Poker::IsClipPlaying(const char* name) const {
  return layout != nullptr && layout->IsAnimationClipPlaying(name);
}

void Poker::PlayClip(const char* name) {
  if (layout != nullptr) layout->PlayAnimationClip(name);
}

// The clip name is the prefix plus the slot number within the hand: "card_trush_p" and slot 2 give
// "card_trush_p2". The array needs kOwnCards entries.
void Poker::PlaySlotClips(const char* prefix, const bool* which) {
  char name[32];
  for (uint32_t b = 0; b < kOwnCards; ++b) {
    if (!which[b]) continue;
    std::snprintf(name, sizeof(name), "%s%u", prefix, static_cast<unsigned>(b));
    PlayClip(name);
  }
}

// The steps use this as their exit test in the same call that starts the clips, so they rely on a
// started clip counting as playing at once. With no layout or no clip started it is false and the
// step moves straight on.
bool Poker::AnySlotClipPlaying(const char* prefix) const {
  char name[32];
  for (uint32_t b = 0; b < kOwnCards; ++b) {
    std::snprintf(name, sizeof(name), "%s%u", prefix, static_cast<unsigned>(b));
    if (IsClipPlaying(name)) return true;
  }
  return false;
}

// Meant to be called in each frame of a clip step. A slot sounds once, when its time has come and
// its clip is still running, so slots without a clip stay silent. The caller must clear soundOnce
// before the next step uses the same flags.
void Poker::PlaySlotClipSounds(const char* prefix, float base) {
  char name[32];
  for (uint32_t b = 0; b < kOwnCards; ++b) {
    std::snprintf(name, sizeof(name), "%s%u", prefix, static_cast<unsigned>(b));
    if (!IsClipPlaying(name)) continue;
    // Slots follow one another by a tenth of a second: with base 0.2, slot 2 sounds at 0.4.
    const float at = base + 0.1f * static_cast<float>(b);
    if (soundOnce[b] || exchangeMachine.stateCounter < at) continue;
    soundOnce[b] = true;
    PlaySound(43080);
  }
}

// Here "selected" means the card is kept. Kept cards go straight back to their home places, while
// the others start a turn that TurnAtZeroWidth finishes over the following frames.
void Poker::StateHideDiscards(Poker* game, float) {
  if (First(game->exchangeMachine)) {
    FadeTo(game->selectItem, 0.0f, kFadeSeconds);
    for (uint32_t i = 0; i < kOwnCards; ++i) {
      if (game->slots[i].selected) {
        FadeTo(game->holdMarkers[i], 0.0f, kFadeSeconds);
        PlaceAtOnce(game->slots[i].sprite, kPlayerHomeX + kCardPitch * static_cast<float>(i), kPlayerHomeY);
      } else {
        game->StartTurning(i);
      }
    }
  }
  bool settled = true;
  for (uint32_t i = 0; i < kOwnCards; ++i) {
    game->TurnAtZeroWidth(i, false);
    // A finished scale isn't enough: halfway through a turn the card can rest at zero width with
    // its second half still to come, so that case must hold the step as well.
    settled = settled && !Scaling(game->slots[i].sprite) && !game->IsAtZeroWidth(i);
  }
  if (settled) game->exchangeMachine.ChangeState(kExchangeTrashPlayer);
}

void Poker::StateTrashPlayer(Poker* game, float) {
  static constexpr const char* kClip = "card_trush_p";
  if (First(game->exchangeMachine)) {
    bool discarded[kOwnCards];
    for (uint32_t i = 0; i < kOwnCards; ++i) discarded[i] = !game->slots[i].selected;
    game->PlaySlotClips(kClip, discarded);
    FadeTo(game->help, 0.0f, kFadeSeconds);
  }
  // Polled before the exit test, because a slot's sound needs its clip to be still playing.
  game->PlaySlotClipSounds(kClip, 0.2f);
  if (game->AnySlotClipPlaying(kClip)) return;
  game->ClearSoundOnce();
  // Closing up waits until the discard clips are over; the next state then waits for the sprites
  // to stop moving.
  game->CloseUpKeptCards(true);
  game->exchangeMachine.ChangeState(kExchangeRefillPlayer);
}

void Poker::StateRefillPlayer(Poker* game, float) {
  // The sprites must be at rest first, since placing them at home would cut a slide short.
  // Everything below runs once, because the state is left in the same call.
  for (uint32_t i = 0; i < kOwnCards; ++i) {
    if (Moving(game->slots[i].sprite)) return;
  }
  for (uint32_t i = 0; i < kOwnCards; ++i) {
    CardSlot& slot = game->slots[i];
    // Every own sprite goes back to its home: a slot that took a later card shows it there.
    PlaceAtOnce(slot.sprite, kPlayerHomeX + kCardPitch * static_cast<float>(i), kPlayerHomeY);
    if (!game->tookCard[i]) continue;
    // The slot's card has changed but its sprite still shows the old one, so picture, face code
    // and scale are brought into line. Face 1 goes with ShowCardFace and 2 with ShowCardBack.
    ShowCardFace(slot.sprite, slot.card);
    slot.face = 1;
    if (slot.sprite != nullptr) slot.sprite->scale.Set(vmath::Vector3(kCardFlatScale, kCardFlatScale, 1.0f));
  }
  // The count is kept because the next two states derive from it which slots hold new cards.
  game->newPlayerCards = game->RefillOwnCards(true);
  game->exchangeMachine.ChangeState(kExchangeDrawPlayer);
}

void Poker::StateDrawPlayer(Poker* game, float) {
  static constexpr const char* kClip = "card_draw_p";
  if (First(game->exchangeMachine)) {
    bool drawn[kOwnCards] = {};
    // New cards fill the hand from its last place backwards, as the kept ones have closed up to
    // the front. With three own cards and two new ones, slots 2 and 1 are drawn. With none, no
    // clip starts and the step ends at once.
    for (uint32_t n = 0; n < game->newPlayerCards && n < kOwnCards; ++n) {
      const uint32_t slot = kOwnCards - 1 - n;
      drawn[slot] = true;
      // The back goes on before the draw clip, so the new card stays covered until
      // StateRevealPlayer turns it.
      ShowCardBack(game->slots[slot].sprite);
      game->slots[slot].face = 2;
    }
    game->PlaySlotClips(kClip, drawn);
  }
  game->PlaySlotClipSounds(kClip, 0.1f);
  if (game->AnySlotClipPlaying(kClip)) return;
  game->ClearSoundOnce();
  game->exchangeMachine.ChangeState(kExchangeRevealPlayer);
}

// Turns just the slots filled by the draw, found by the same count from the end. If nothing was
// drawn, no turn is started here and the step can settle in its first call.
void Poker::StateRevealPlayer(Poker* game, float) {
  if (First(game->exchangeMachine)) {
    for (uint32_t n = 0; n < game->newPlayerCards && n < kOwnCards; ++n) game->StartTurning(kOwnCards - 1 - n);
  }
  bool settled = true;
  for (uint32_t i = 0; i < kOwnCards; ++i) {
    game->TurnAtZeroWidth(i, true);
    settled = settled && !Scaling(game->slots[i].sprite) && !game->IsAtZeroWidth(i);
  }
  if (settled) game->exchangeMachine.ChangeState(kExchangeDealerDiscard);
}

void Poker::StateDealerDiscard(Poker* game, float) {
  static constexpr const char* kClip = "card_trush_d";
  if (First(game->exchangeMachine)) {
    game->PlaySound(kSoundDealerTurn);
    // The order matters: EvaluateDealer fills the table the decision reads and also clears the
    // dealer's selected flags, so running it second would wipe the keeps.
    game->EvaluateDealer();
    game->DecideDealerDiscards();
    bool discarded[kOwnCards];
    for (uint32_t i = 0; i < kOwnCards; ++i) discarded[i] = !game->slots[kDealerFirst + i].selected;
    game->PlaySlotClips(kClip, discarded);
  }
  game->PlaySlotClipSounds(kClip, 0.1f);
  if (game->AnySlotClipPlaying(kClip)) return;
  game->ClearSoundOnce();
  game->CloseUpKeptCards(false);
  game->exchangeMachine.ChangeState(kExchangeRefillDealer);
}

void Poker::StateRefillDealer(Poker* game, float) {
  CardSlot* own = &game->slots[kDealerFirst];
  for (uint32_t i = 0; i < kOwnCards; ++i) {
    if (Moving(own[i].sprite)) return;
  }
  const bool* took = &game->tookCard[kDealerFirst];
  // The player's sprites all go home in StateRefillPlayer; here just the places that took a card
  // are handed back, by showing one sprite and hiding another.
  if (took[0]) {
    // The sprite that slid into the first place gives way to slot 6's own sprite there.
    vrx::ui::Sprite* moved = own[1].sprite != nullptr && own[1].sprite->translation.current.x == kDealerHomeX[0]
                                 ? own[1].sprite
                                 : own[2].sprite;
    PlaceAtOnce(own[0].sprite, kDealerHomeX[0], kDealerHomeY);
    // Two sprites now lie on the first place, so the one that slid there is made transparent.
    if (moved != nullptr) moved->alpha.Set(0.0f);
  }
  // This has to follow the first place's step, which may have just hidden sprite 1. If card 0 was
  // discarded and 1 and 2 kept, sprite 0 takes over the first place, sprite 1 is hidden, then
  // shown again on the second place, and sprite 2 is hidden.
  if (took[1]) {
    PlaceAtOnce(own[1].sprite, kDealerHomeX[1], kDealerHomeY);
    if (own[1].sprite != nullptr) own[1].sprite->alpha.Set(1.0f);
    if (own[2].sprite != nullptr) own[2].sprite->alpha.Set(0.0f);
  }
  // Comes after DecideDealerDiscards, which may have rearranged the deck for this refill.
  game->newDealerCards = game->RefillOwnCards(false);
  game->exchangeMachine.ChangeState(kExchangeDrawDealer);
}

void Poker::StateDrawDealer(Poker* game, float) {
  static constexpr const char* kClip = "card_draw_d";
  if (First(game->exchangeMachine)) {
    bool drawn[kOwnCards] = {};
    // Same count from the end as the player's draw, but no face is set, since the dealer's own
    // cards are not turned up until ShowHands.
    for (uint32_t n = 0; n < game->newDealerCards && n < kOwnCards; ++n) drawn[kOwnCards - 1 - n] = true;
    game->PlaySlotClips(kClip, drawn);
  }
  game->PlaySlotClipSounds(kClip, 0.0f);
  if (game->AnySlotClipPlaying(kClip)) return;
  game->ClearSoundOnce();
  game->exchangeMachine.ChangeState(kExchangeFieldCopy);
}

void Poker::StateFieldCopy(Poker* game, float) {
  static constexpr const char* kClip = "card_field_copy";
  if (First(game->exchangeMachine)) {
    game->PlayClip(kClip);
    // Both hands keep their copies of the field cards behind their own cards, from index kOwnCards
    // on. The slots' card values must already be set; this gives them their pictures.
    for (const uint32_t first : {kPlayerFirst + kOwnCards, kDealerFirst + kOwnCards}) {
      for (uint32_t i = 0; i < kOwnCards; ++i) {
        CardSlot& slot = game->slots[first + i];
        ShowCardFace(slot.sprite, slot.card);
        slot.face = 1;
      }
    }
  }
  if (game->IsClipPlaying(kClip)) {
    game->PlayTimedCardSounds(kFieldCopyTimes, 2, game->exchangeMachine.stateCounter);
    return;
  }
  // Up to here the flags meant "kept"; from now on they mark the five cards to be judged, so the
  // player starts with a clear hand and the cursor at the front.
  for (uint32_t i = 0; i < kHandSize; ++i) game->slots[kPlayerFirst + i].selected = false;
  game->cursor = 0;
  game->ClearSoundOnce();
  game->exchangeMachine.ChangeState(kExchangeDone);
}

void Poker::StateDealerChooseFive(Poker* game, float) {
  if (First(game->exchangeMachine)) {
    game->PlaySound(kSoundDealerTurn);
    // Evaluated afresh because the refill has changed the hand since the discards were decided.
    // ChooseDealerFive reads the result and must come second.
    game->EvaluateDealer();
    game->ChooseDealerFive();
    for (uint32_t i = 0; i < kHandSize; ++i) {
      vrx::ui::Sprite* sprite = game->slots[kDealerFirst + i].sprite;
      if (!game->slots[kDealerFirst + i].selected || sprite == nullptr) continue;
      // The target goes by hand index, so the card left out leaves a gap: without card 2, the
      // place at 1069 stays empty.
      MoveTo(sprite, kChosenX[i], kChosenY, kChooseSeconds);
    }
  }
  for (uint32_t i = 0; i < kHandSize; ++i) {
    if (Moving(game->slots[kDealerFirst + i].sprite)) return;
  }
  // Started only when the chosen cards have arrived; StateClearTable waits for the fade to end.
  for (vrx::ui::Item* marker : game->holdMarkers) FadeTo(marker, 0.0f, kFadeSeconds);
  game->exchangeMachine.ChangeState(kExchangeClearTable);
}

void Poker::StateClearTable(Poker* game, float) {
  for (const vrx::ui::Item* marker : game->holdMarkers) {
    if (marker != nullptr && !marker->alpha.IsFinished()) return;
  }
  game->PlaySound(kSoundClearTable);
  // Stops before kFieldFirst, so both hands leave, including their field copies, while the field's
  // own slots stay.
  for (uint32_t i = 0; i < kFieldFirst; ++i) {
    vrx::ui::Sprite* sprite = game->slots[i].sprite;
    if (sprite == nullptr) continue;
    const bool player = i < kDealerFirst;
    MoveTo(sprite, player ? kPlayerAwayX : kDealerAwayX, player ? kPlayerAwayY : kDealerAwayY, kClearSeconds);
  }
  game->exchangeMachine.ChangeState(kExchangeJudge);
}

void Poker::StateJudge(Poker* game, float) {
  // ShowHands gives these sprites new pictures, so they must have finished leaving first.
  for (uint32_t i = 0; i < kFieldFirst; ++i) {
    if (Moving(game->slots[i].sprite)) return;
  }
  // Both classes must be taken before ShowHands, which writes the sorted cards into the first five
  // slots without touching the selected flags. Evaluated afterwards, the flags would pick the
  // wrong cards.
  game->playerClass = game->EvaluatePokerHand(true);
  game->dealerClass = game->EvaluatePokerHand(false);
  game->ShowHands();
  game->exchangeMachine.ChangeState(kExchangeDone);
}

}  // namespace tenvo::minigame
