// The blackjack table's flow: the opening with its music, the deal and the turning of the cards,
// hit or stand, the dealer's draws and reveal, the result, the collected cards, the accounting
// and the leaving.
#include <cmath>
#include <cstdio>

#include "core/ui/ui_item.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_sprite.h"
#include "minigame/cards/minigame_blackjack.h"
#include "minigame/cards/minigame_cards.h"
#include "sound/sound_music.h"
#include "ui/staging/ui_fade_manager.h"

namespace tenvo::minigame {
namespace {

// Runs the table frame by frame: states start their clips and tweens on their first frame and poll
// them afterwards. A hand goes from the deal through the opened cards to hit or stand, looping
// through the player's draws, then on to the dealer's draws, the reveal and the result, until the
// cards are collected for a new hand. StateOpenCards and StateDealerDraws re-enter themselves with
// Reset for the next card, while StateReveal and StateFaceUp alternate. The slot bits tell which
// card is next, and currentSlot and revealStep carry the choice between frames and from
// StateReveal to StateFaceUp.
constexpr float kFlowScreenFadeSeconds = 0.2f;
constexpr float kFlowRootFadeSeconds = 0.2f;
constexpr float kFlowMusicFadeIn = 1.0f;
constexpr float kFlowMusicFadeOut = 0.5f;
constexpr float kFlowPanelFadeIn = 0.2f;
constexpr float kFlowPanelFadeOut = 0.1f;
constexpr float kFlowTurnSeconds = 0.2f;
constexpr float kFlowEpsilon = 1.1920929e-7f;
constexpr float kFlowFlatTop = 0.7000001f;
constexpr float kFlowDesignWidth = 1920.0f;
constexpr float kFlowLiftX = 20.0f;
constexpr float kFlowLiftY = -50.0f;
constexpr float kFlowDealSoundTimes[4] = {0.0f, 0.5f, 1.0f, 1.5f};
constexpr int32_t kFlowSoundChoose = 10000;
constexpr int32_t kFlowSoundPause = 10001;
constexpr int32_t kFlowSoundCursor = 10002;
constexpr int32_t kFlowSoundSlide = 43080;
constexpr int32_t kFlowSoundTurn = 43081;
constexpr int32_t kFlowSoundWin = 43084;
constexpr int32_t kFlowSoundLoss = 43085;
constexpr int32_t kFlowSoundPush = 43086;
constexpr int32_t kFlowSoundNaturalWin = 43089;
constexpr uint32_t kFlowTwentyOne = 21;

bool FirstFlowFrame(const vrx::StateMachine<BlackJack, BlackJack::kStateCount>& machine) {
  return machine.GetFramesInState() == 0;
}

bool FlowFading(const vrx::ui::Item* item) { return item != nullptr && !item->alpha.IsFinished(); }

void FlowFade(vrx::ui::Item* item, float alpha, float seconds) {
  if (item != nullptr) item->alpha.Start(alpha, seconds, vrx::kEasingLinear);
}

// First half of a card's turn: the width shrinks to zero at full height. The picture is swapped at
// zero width, where the change cannot be seen, and a second tween widens the card again.
void StartCardTurn(vrx::ui::Sprite* sprite, int32_t easing) {
  if (sprite != nullptr) sprite->StartScale(vmath::Vector3(0.0f, kCardFlatScale, 1.0f), kFlowTurnSeconds, easing);
}

// False for a missing sprite, so callers test for null themselves before they turn a slot's face
// up.
bool CardAtZeroWidth(const vrx::ui::Sprite* sprite) {
  return sprite != nullptr && sprite->scale.IsFinished() && std::fabs(sprite->scale.current.x) <= kFlowEpsilon;
}

// True for a missing sprite, so that a slot without one does not hold its state forever. The small
// margins allow for rounding at the end of the tween.
bool CardAtFlatWidth(const vrx::ui::Sprite* sprite) {
  return sprite == nullptr || (sprite->scale.IsFinished() && sprite->scale.current.x >= kCardFlatScale - kFlowEpsilon &&
                               sprite->scale.current.x <= kFlowFlatTop);
}

bool FaceShown(const BlackJack::CardSlot& slot) { return (slot.bits & BlackJack::kFaceShown) != 0; }
bool SlotDealt(const BlackJack::CardSlot& slot) { return (slot.bits & BlackJack::kDealt) != 0; }

}  // namespace

void BlackJack::ShowDealt(CardSlot& slot) {
  slot.bits |= kDealt;
  // The card lies on the table from here on; a clip that fades it in ends at the same alpha.
  if (slot.sprite != nullptr) slot.sprite->alpha.Set(1.0f);
}

// Callers pass the end of the clip as `atClipEnd`, so a card counts as dealt at the latest when
// they are about to move on. The early return keeps a dealt card's alpha from being set again each
// frame.
void BlackJack::MarkArrived(CardSlot& slot, bool atClipEnd) {
  if (SlotDealt(slot)) return;
  const vrx::ui::Sprite* sprite = slot.sprite;
  if (atClipEnd || sprite == nullptr ||
      (sprite->translation.current.x < kFlowDesignWidth && sprite->translation.IsFinished())) {
    ShowDealt(slot);
  }
}

// Call it at zero width, because the picture changes at once. The bit is set before the sprite
// test, so a slot without a sprite still counts in UpdateTotals and the flow goes on.
void BlackJack::TurnFaceUp(CardSlot& slot, int32_t easing, float endZ) {
  slot.bits |= kFaceShown;
  if (slot.sprite == nullptr) return;
  ShowCardFace(slot.sprite, slot.card);
  PlaySound(kFlowSoundTurn);
  slot.sprite->StartScale(vmath::Vector3(kCardFlatScale, kCardFlatScale, endZ), kFlowTurnSeconds, easing);
}

void BlackJack::StateOpen(BlackJack* game, float) {
  if (FlowFading(game->layout != nullptr ? game->layout->root : nullptr)) return;
  if (FadeManager* fades = FadeManager::GetInstance()) fades->SetFade(0, kFadeBlack, kFlowScreenFadeSeconds, 0.0f);
  if (sound::Music* music = sound::Music::GetInstance()) {
    // The running music must be saved before the table's own starts, since StateLeave restores it
    // from savedMusic.
    music->GetBGMState(game->savedMusic, true);
    music->PlayBGM(kMusic, kFlowMusicFadeIn, 0);
  }
  game->machine.ChangeState(kStateWaitFade);
}

void BlackJack::StateWaitFade(BlackJack* game, float) {
  const FadeManager* fades = FadeManager::GetInstance();
  // Waits for the layer 0 fade that StateOpen started; without a fade manager the dealer speaks at
  // once.
  if (fades != nullptr && fades->IsLayerFading(0)) return;
  game->Speak(3);
}

void BlackJack::StateLeave(BlackJack* game, float) {
  vrx::ui::Item* root = game->layout != nullptr ? game->layout->root : nullptr;
  if (FirstFlowFrame(game->machine)) {
    if (sound::Music* music = sound::Music::GetInstance()) music->RestoreBGMState(game->savedMusic, kFlowMusicFadeOut);
    FlowFade(root, 0.0f, kFlowRootFadeSeconds);
  }
  // Holds the state until the fade begun on the first frame has ended. With no root there is
  // nothing to wait for, and the game finishes in the same frame.
  if (FlowFading(root)) return;
  game->machine.Reset(kStateFinished);
}

void BlackJack::StateDeal(BlackJack* game, float) {
  static constexpr const char* kClip = "card_deal";
  if (FirstFlowFrame(game->machine)) game->PlayClip(kClip);
  CardSlot* brought[4] = {&game->player[0], &game->player[1], &game->dealerHand[0], &game->dealerHand[1]};
  const bool playing = game->IsClipPlaying(kClip);
  // The clip brings two cards to each side. Each is marked as it arrives, and once the clip has
  // stopped all four are marked whatever their position, so the next state finds them dealt.
  for (CardSlot* slot : brought) game->MarkArrived(*slot, !playing);
  for (uint32_t i = 0; i < 4; ++i) {
    // Each slide sound plays once, in the first frame whose state counter is past its time. The
    // flags are cleared when the clip ends, ready for the next deal.
    if (game->dealSounds[i] || game->machine.stateCounter <= kFlowDealSoundTimes[i]) continue;
    game->dealSounds[i] = true;
    game->PlaySound(kFlowSoundSlide);
  }
  if (playing) return;
  for (bool& once : game->dealSounds) once = false;
  game->machine.ChangeState(kStateOpenCards);
}

// Turns three cards in three passes: the dealer's up card, then the player's slot 0, then slot 1.
// Each pass reads from the face bits what is already open, so Reset is enough to move on to the
// next card.
void BlackJack::StateOpenCards(BlackJack* game, float) {
  CardSlot* dealer = game->dealerHand;
  if (FirstFlowFrame(game->machine)) {
    if (FaceShown(dealer[0]) || FaceShown(dealer[1])) {
      game->revealStep = FaceShown(game->player[0]) ? 1 : 0;
      game->currentSlot = static_cast<uint32_t>(game->revealStep);
      StartCardTurn(game->player[game->currentSlot].sprite, vrx::kEasingCosineInOut);
    } else {
      // The dealer's up card: slot 0, or slot 1 when that is an ace under a card of two to ten.
      const uint32_t rank0 = CardRankIndex(dealer[0].card);
      // A ten has rank index 9 and the faces start at 10. A ten over an ace therefore shows the
      // ace in slot 1, while a king over an ace shows the king in slot 0.
      const bool first = rank0 == 0 || rank0 > 9 || CardRankIndex(dealer[1].card) != 0;
      game->revealStep = -1;
      game->currentSlot = first ? 0 : 1;
      StartCardTurn(dealer[game->currentSlot].sprite, vrx::kEasingCosineInOut);
    }
  }
  // A revealStep of -1 marks the dealer's pass; 0 and 1 are the player's slots.
  if (game->revealStep < 0) {
    CardSlot& slot = dealer[game->currentSlot];
    if (slot.sprite == nullptr || (!FaceShown(slot) && CardAtZeroWidth(slot.sprite))) {
      game->TurnFaceUp(slot, vrx::kEasingCosineInOut, kCardFlatScale);
    }
    if (FaceShown(slot) && CardAtFlatWidth(slot.sprite) && CardAtFlatWidth(dealer[0].sprite)) game->machine.Reset(kStateOpenCards);
    return;
  }
  CardSlot& slot = game->player[game->currentSlot];
  if (slot.sprite == nullptr || (!FaceShown(slot) && CardAtZeroWidth(slot.sprite))) {
    game->TurnFaceUp(slot, vrx::kEasingCosineInOut, kCardFlatScale);
  }
  if (!FaceShown(slot) || !CardAtFlatWidth(slot.sprite)) return;
  if (game->currentSlot == 0) {
    game->machine.Reset(kStateOpenCards);
  } else {
    game->machine.ChangeState(kStateHitOrStand);
  }
}

// Picks the dealer's line by the cards held: message 0 for two cards, 1 for three to six, 2 for
// seven. It reads playerDealt, so UpdateTotals must have run since the last card arrived. A bust
// hand comes through here too.
void BlackJack::Stand() {
  message = playerDealt <= 2 ? 0 : playerDealt >= kHandSlots ? 2 : 1;
  FlowFade(selectItem, 0.0f, kFlowPanelFadeOut);
  FlowFade(help, 0.0f, kFlowPanelFadeOut);
  machine.ChangeState(kStateDealerSpeaks);
}

void BlackJack::StateHitOrStand(BlackJack* game, float) {
  if (FirstFlowFrame(game->machine)) {
    game->cursor = 0;
    game->playerTurn = true;
    game->UpdateSelect();
    FlowFade(game->selectItem, 1.0f, kFlowPanelFadeIn);
    FlowFade(game->help, 1.0f, kFlowPanelFadeIn);
  }
  game->UpdateTotals();
  // At 21 or more, or with seven cards, there is no choice left and the turn ends without input. A
  // natural, a bust and a full hand all take this way, before any key is read.
  if (game->playerTotal >= kFlowTwentyOne || game->playerDealt >= kHandSlots) {
    game->Stand();
    return;
  }
  const CardTableInput input = game->ReadInput();
  if (input.confirm) {
    game->PlaySound(kFlowSoundChoose);
    // Cursor 0 is the hit row and 1 the stand row.
    if (game->cursor == 0) {
      game->machine.ChangeState(kStatePlayerDraws);
    } else {
      game->Stand();
    }
  } else if (input.cancel) {
    game->PlaySound(kFlowSoundPause);
    game->machine.ChangeState(kStatePauseMenu);
  } else if (input.move != 0) {
    game->PlaySound(kFlowSoundCursor);
    // With two rows, a move in either direction goes to the other one.
    game->cursor = 1 - game->cursor;
    game->UpdateSelect();
  }
}

// Draws one card in two phases. The clip carries it in first, and revealStep then goes from 0 to 1
// so that the turn starts just once. The total is not updated here: StateHitOrStand does it on
// return and decides whether the player may go on.
void BlackJack::StatePlayerDraws(BlackJack* game, float) {
  char clip[32];
  if (FirstFlowFrame(game->machine)) {
    game->currentSlot = kHandSlots;
    for (uint32_t i = 0; i < kHandSlots && game->currentSlot == kHandSlots; ++i) {
      if (!SlotDealt(game->player[i])) game->currentSlot = i;
    }
    if (game->currentSlot == kHandSlots) {
      game->machine.ChangeState(kStateHitOrStand);
      return;
    }
    // The clip is named by slot, so the third card plays card_draw_p2.
    std::snprintf(clip, sizeof(clip), "card_draw_p%u", static_cast<unsigned>(game->currentSlot));
    game->PlayClip(clip);
    game->PlaySound(kFlowSoundSlide);
    game->revealStep = 0;
  }
  if (game->currentSlot >= kHandSlots) return;
  CardSlot& slot = game->player[game->currentSlot];
  std::snprintf(clip, sizeof(clip), "card_draw_p%u", static_cast<unsigned>(game->currentSlot));
  const bool playing = game->IsClipPlaying(clip);
  game->MarkArrived(slot, !playing);
  if (playing) return;
  if (game->revealStep == 0) {
    game->revealStep = 1;
    StartCardTurn(slot.sprite, vrx::kEasingCosineInOut);
  }
  if (slot.sprite == nullptr || (!FaceShown(slot) && CardAtZeroWidth(slot.sprite))) {
    game->TurnFaceUp(slot, vrx::kEasingCosineInOut, kCardFlatScale);
  }
  if (FaceShown(slot) && CardAtFlatWidth(slot.sprite)) game->machine.ChangeState(kStateHitOrStand);
}

// Brings in one reserved card per pass, then re-enters itself until no assigned slot is left
// undealt. A dealer with slots 0 to 3 assigned plays card_draw_d2, then card_draw_d3, and goes on
// to the reveal.
void BlackJack::StateDealerDraws(BlackJack* game, float) {
  char clip[32];
  const auto nextSlot = [game] {
    for (uint32_t i = 0; i < kHandSlots; ++i) {
      const CardSlot& slot = game->dealerHand[i];
      if ((slot.bits & kAssigned) != 0 && !SlotDealt(slot)) return i;
    }
    return kHandSlots;
  };
  // False when the player is bust. The dealer then draws nothing and shows the two dealt cards,
  // which cannot pass 21, so the bust hand loses.
  const bool playerStands = game->playerTotal <= kFlowTwentyOne;
  if (FirstFlowFrame(game->machine)) {
    // Planned this late because mode 6 needs the player's final total. It must come before
    // nextSlot(), which looks for the slots the planning assigns.
    if (game->dealerMode == kModeMeetPlayer) game->PlanDealerHand(false);
    game->currentSlot = nextSlot();
    game->revealStep = 0;
    if (game->currentSlot < kHandSlots) {
      game->PlaySound(kFlowSoundSlide);
      if (game->currentSlot >= 2 && playerStands) {
        std::snprintf(clip, sizeof(clip), "card_draw_d%u", static_cast<unsigned>(game->currentSlot));
        game->PlayClip(clip);
        game->revealStep = 1;
      }
    }
  }
  // A revealStep of 1 means that this pass started a draw clip, so currentSlot is a valid slot
  // here.
  if (game->revealStep == 1) {
    CardSlot& slot = game->dealerHand[game->currentSlot];
    std::snprintf(clip, sizeof(clip), "card_draw_d%u", static_cast<unsigned>(game->currentSlot));
    const bool playing = game->IsClipPlaying(clip);
    game->MarkArrived(slot, !playing);
    if (playing) return;
  }
  if (playerStands && nextSlot() < kHandSlots) {
    game->machine.Reset(kStateDealerDraws);
  } else {
    game->machine.ChangeState(kStateReveal);
  }
}

// Closes the lowest dealt card that still lies face down and hands it to StateFaceUp, which opens
// it and comes back. When none is left, the hands are judged.
void BlackJack::StateReveal(BlackJack* game, float) {
  if (FirstFlowFrame(game->machine)) {
    uint32_t last = kHandSlots;
    game->currentSlot = kHandSlots;
    for (uint32_t i = 0; i < kHandSlots; ++i) {
      const CardSlot& slot = game->dealerHand[i];
      if (SlotDealt(slot)) last = i;
      if (SlotDealt(slot) && !FaceShown(slot) && game->currentSlot == kHandSlots) game->currentSlot = i;
    }
    if (game->currentSlot == kHandSlots) {
      // The totals reach up to the highest face shown, so they are final only now that every dealt
      // card is open. StateResult compares the classes set here.
      game->UpdateTotals();
      game->JudgeHands();
      game->machine.ChangeState(kStateResult);
      return;
    }
    vrx::ui::Sprite* sprite = game->dealerHand[game->currentSlot].sprite;
    StartCardTurn(sprite, vrx::kEasingLinear);
    // A card below the highest dealt slot is lifted aside while it turns, and revealStep 1 tells
    // StateFaceUp to put it back. The last card turns in place.
    game->revealStep = game->currentSlot != last ? 1 : 0;
    if (sprite != nullptr && game->revealStep == 1) {
      const vmath::Vector3 at = sprite->translation.current;
      sprite->StartTranslation(vmath::Vector3(at.x + kFlowLiftX, at.y + kFlowLiftY, at.z), kFlowTurnSeconds, vrx::kEasingLinear);
    }
  }
  if (game->currentSlot >= kHandSlots) return;
  const vrx::ui::Sprite* sprite = game->dealerHand[game->currentSlot].sprite;
  if (sprite == nullptr || sprite->scale.IsFinished()) game->machine.ChangeState(kStateFaceUp);
}

void BlackJack::StateFaceUp(BlackJack* game, float) {
  CardSlot& slot = game->dealerHand[game->currentSlot < kHandSlots ? game->currentSlot : 0];
  if (FirstFlowFrame(game->machine)) {
    game->TurnFaceUp(slot, vrx::kEasingLinear, 1.0f);
    if (slot.sprite != nullptr && game->revealStep == 1) {
      // Starts from the target of the lift and not the current position, so the card returns
      // exactly where it lay: x + 20 - 20.
      const vmath::Vector3 at = slot.sprite->translation.target;
      slot.sprite->StartTranslation(vmath::Vector3(at.x - kFlowLiftX, at.y - kFlowLiftY, at.z), kFlowTurnSeconds, vrx::kEasingLinear);
    }
  }
  if (slot.sprite == nullptr || slot.sprite->scale.IsFinished()) game->machine.ChangeState(kStateReveal);
}

// Compares classes, not totals. A player's 20 against 19 is class 5 against 4 and wins with
// message 5; 18 against 18 is a push with message 10, which leaves streak and counters alone.
void BlackJack::StateResult(BlackJack* game, float) {
  static constexpr const char* kClip = "card_result";
  if (FirstFlowFrame(game->machine)) {
    game->PlayClip(kClip);
    const uint32_t p = game->playerClass;
    const uint32_t d = game->dealerClass;
    if (p > d) {
      // The first match wins, so seven cards or a natural are named even if the dealer is bust.
      game->message = p == kSevenCards ? 8 : p == kNatural ? 6 : d == kBust ? 12 : 5;
      // The streak rises before the payout runs, because kPayWin tests it: the fifth win must
      // already read 5 to show that no new prize follows.
      game->SetStars(true);
      game->PushPayout(kPayWin);
      game->PlaySound(p == kNatural ? kFlowSoundNaturalWin : kFlowSoundWin);
    } else if (d > p) {
      game->message = d == kNatural ? 7 : p == kBust ? 11 : 9;
      game->SetStars(false);
      game->PushPayout(kPayLoss);
      game->PlaySound(kFlowSoundLoss);
    } else {
      game->message = p == kSevenCards ? 14 : p == kNatural ? 13 : 10;
      game->PlaySound(kFlowSoundPush);
    }
    return;
  }
  if (!game->IsClipPlaying(kClip)) game->machine.ChangeState(kStateDealerSpeaks);
}

// Turns the table's cards face down in two halves, with the player's slot 0 as the clock for all
// of them. Without that sprite the turn is skipped.
void BlackJack::StateBacks(BlackJack* game, float) {
  if (FirstFlowFrame(game->machine)) {
    game->backsTurned_ = false;
    for (uint32_t i = 0; i < kHandSlots; ++i) {
      for (CardSlot* slot : {&game->player[i], &game->dealerHand[i]}) {
        vrx::ui::Sprite* sprite = slot->sprite;
        if (sprite != nullptr && CardAtFlatWidth(sprite)) StartCardTurn(sprite, vrx::kEasingCosineInOut);
      }
    }
    FlowFade(game->playerResult, 0.0f, kFlowPanelFadeOut);
    FlowFade(game->dealerResult, 0.0f, kFlowPanelFadeOut);
  }
  const vrx::ui::Sprite* first = game->player[0].sprite;
  if (first == nullptr) {
    game->machine.ChangeState(kStateCollect);
    return;
  }
  if (!first->scale.IsFinished()) return;
  // The first card's tween ends twice, at zero width and again when widened. The flag tells the
  // two apart, so the backs are set once and the second end leads on to collecting.
  if (!game->backsTurned_ && std::fabs(first->scale.current.x) <= kFlowEpsilon) {
    game->backsTurned_ = true;
    for (uint32_t i = 0; i < kHandSlots; ++i) {
      for (CardSlot* slot : {&game->player[i], &game->dealerHand[i]}) {
        if (slot->sprite == nullptr) continue;
        ShowCardBack(slot->sprite);
        slot->sprite->StartScale(vmath::Vector3(kCardFlatScale, kCardFlatScale, kCardFlatScale), kFlowTurnSeconds,
                                 vrx::kEasingCosineInOut);
        game->PlaySound(kFlowSoundTurn);
      }
    }
    return;
  }
  game->machine.ChangeState(kStateCollect);
}

void BlackJack::StateCollect(BlackJack* game, float) {
  if (FirstFlowFrame(game->machine)) {
    for (uint32_t i = 0; i < kHandSlots; ++i) {
      // Higher slots travel faster: slot 0 takes 1 second and slot 6 takes 0.4.
      const float seconds = 1.0f - 0.1f * static_cast<float>(i);
      if (SlotDealt(game->player[i]) && game->player[i].sprite != nullptr) {
        game->player[i].sprite->StartTranslation(vmath::Vector3(1100.0f, 1300.0f, game->player[i].sprite->translation.current.z),
                                                 seconds, vrx::kEasingCosineInOut);
      }
      if (SlotDealt(game->dealerHand[i]) && game->dealerHand[i].sprite != nullptr) {
        game->dealerHand[i].sprite->StartTranslation(vmath::Vector3(900.0f, -600.0f, 0.0f), seconds,
                                                     vrx::kEasingCosineInOut);
      }
    }
    game->PlaySound(kFlowSoundSlide);
  }
  for (uint32_t i = 0; i < kHandSlots; ++i) {
    for (const CardSlot* slot : {&game->player[i], &game->dealerHand[i]}) {
      // All dealt cards must have landed first, since NewHand sets their sprites back to their
      // home places at once.
      if (SlotDealt(*slot) && slot->sprite != nullptr && !slot->sprite->translation.IsFinished()) return;
    }
  }
  // Tested before any NewHand, while the classes still belong to the finished hand. After a win
  // the new hand is not made here; the dealer speaks first, with message 15 from five wins on and
  // 22 before that.
  if (game->playerClass > game->dealerClass) {
    game->Speak(game->streak >= kTopStreak ? 15 : 22);
  } else if (game->playerClass == game->dealerClass) {
    // A push keeps the streak and goes straight to the deal, past the accounting, so no second
    // stake is paid.
    game->NewHand(true);
    game->machine.ChangeState(kStateDeal);
  } else {
    game->NewHand(false);
    game->Speak(16);
  }
}

// Starts the payout once and waits until the counters have settled. The stake leads to the deal,
// while the win and loss payouts were pushed over StateResult and pop back to it.
void BlackJack::StateAccounting(BlackJack* game, float dt) {
  if (FirstFlowFrame(game->machine)) game->StartPayout(game->payout);
  if (!game->counters.Step(dt)) return;
  if (game->payout == kPayStake) {
    game->machine.ChangeState(kStateDeal);
  } else if (game->payout == kPayTake) {
    // Taking the prize ends the run, so the next hand is planned with a streak of 0 before the
    // main menu opens.
    game->NewHand(false);
    game->machine.ChangeState(kStateMainMenu);
  } else if (game->machine.depth > 0) {
    game->machine.PopState();
  } else {
    game->machine.ChangeState(kStateMainMenu);
  }
}

}  // namespace tenvo::minigame
