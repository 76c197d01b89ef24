// The poker table's lifecycle and main flow: the load, the set-up and release in their order, the
// opening and closing with the music, the deal and the turning of the cards, the hold and
// five-of-six input, the exchange and showdown, the round's reset, the fold and the tutorial.
#include <cstdio>

#include "chara/actor/chara_actor.h"
#include "core/debug/debug_print.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_manager.h"
#include "core/ui/ui_sprite.h"
#include "core/ui/ui_text.h"
#include "datatable/manager/datatable_manager.h"
#include "datatable/world/datatable_minigame.h"
#include "minigame/cards/minigame_cards.h"
#include "minigame/cards/minigame_poker.h"
#include "minigame/cards/minigame_poker_places.h"
#include "minigame/minigame_manager.h"
#include "script/manager/script_manager.h"
#include "sound/sound_manager.h"
#include "sound/sound_music.h"
#include "ui/manager/ui_manager.h"
#include "ui/staging/ui_fade_manager.h"
#include "ui/staging/ui_portrait_manager.h"

namespace tenvo::minigame {
namespace {

using namespace poker_places;

constexpr char kTablePath[] = "table/t_minigame_poker.tbl";
constexpr char kLayoutPath[] = "layout/poker.lay";
constexpr char kScriptName[] = "minigame/poker";
constexpr char kTutorialPath[] = "layout/poker_tutorial.lay";
constexpr uint32_t kTutorialPortrait = 0;
constexpr uint32_t kLayoutGroups = 4;
constexpr float kRootFadeSeconds = 0.2f;
constexpr float kScreenFadeSeconds = 0.2f;
constexpr float kMusicFadeIn = 1.0f;
constexpr float kMusicFadeOut = 0.5f;
constexpr float kHelpFadeSeconds = 0.2f;
constexpr float kHoldCursorX = 193.0f;
constexpr float kHoldCursorY = 717.0f;
constexpr float kResetBacksAt = 0.7f;
// Cursor places 0 to 2 are the player's own cards and 3 to 6 the buttons, in the order of the
// constants below.
constexpr uint32_t kHoldPlaces = 7;
constexpr uint32_t kFirstButton = 3;
constexpr uint32_t kExchangeButton = 3;
constexpr uint32_t kKeepAllButton = 4;
constexpr uint32_t kRaiseButton = 5;
constexpr uint32_t kFoldButton = 6;
constexpr uint32_t kChooseCount = 5;
// Has to agree with kLastStreakForRaise in the table code, which picks the raise button's picture
// for the same streak.
constexpr int32_t kTopRaiseStreak = 6;
constexpr int32_t kSoundSelect = 10000;
constexpr int32_t kSoundCancel = 10001;
constexpr int32_t kSoundMove = 10002;
constexpr int32_t kSoundRefused = 10019;
constexpr int32_t kSoundOpened = 43082;
constexpr int32_t kSoundShowdown = 43088;
constexpr int32_t kSoundCardBack = 43081;
constexpr int32_t kMessageRaise = 1;
constexpr int32_t kMessageWithdraw = 2;
constexpr int32_t kMessageChosen = 6;
constexpr int32_t kMessageSeventhStar = 14;
constexpr int32_t kMessageWinOn = 20;
constexpr int32_t kMessageTooLittle = 22;
// Seconds in the state at which the slide sounds fall due, one for each of the nine cards
// DealCards takes from the deck. PlayTimedCardSounds keeps nine played flags, so a longer list
// would be cut off.
constexpr float kDealSounds[9] = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 0.9f};
constexpr float kResetSounds[5] = {1.0f, 1.1f, 1.2f, 1.3f, 1.4f};
constexpr float kFoldSounds[3] = {0.0f, 0.1f, 0.2f};

// True while a state has not yet completed a frame; the state functions do their entry work under
// it. Resetting the machine into the state it is already in makes it true again, which
// StateOpenCards uses for its second pass.
bool FirstMainFrame(const vrx::StateMachine<Poker, Poker::kMainStateCount>& machine) {
  return machine.GetFramesInState() == 0;
}

// A missing item counts as not fading, so a state waiting for it moves on instead of hanging.
bool Fading(const vrx::ui::Item* item) { return item != nullptr && !item->alpha.IsFinished(); }

const datatable::PokerMedal* MedalRow(const datatable::MinigamePokerTable* table) {
  return table != nullptr ? table->GetMedal() : nullptr;
}

datatable::Manager::TableHolder* TableHolder() {
  datatable::Manager* tables = datatable::Manager::GetInstance();
  return tables != nullptr ? tables->GetHolder(datatable::kHolderMinigamePoker) : nullptr;
}

}  // namespace

Poker::~Poker() = default;

// The table and the layout are both required, and either one missing makes the load fail. The
// script is optional: its result is stored but does not affect the return value.
bool Poker::Load() {
  datatable::Manager::TableHolder* holder = TableHolder();
  if (holder != nullptr) holder->Load(kTablePath);
  const bool tableLoaded = holder != nullptr && holder->GetTable() != nullptr;
  vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance();
  const bool layoutRegistered = ui != nullptr && ui->RegisterLayout(kLayoutPath, kLayoutId);
  if (script::Manager* scripts = script::Manager::GetInstance()) {
    script = scripts->LoadScript(kScriptName, script::kOwnerKeyAny, script::ScriptKind::kMinigame, true);
  }
  if (!tableLoaded || !layoutRegistered) {
    VRX_LOG(3, "minigame: the poker table cannot be played without \"%s\" and \"%s\"", kTablePath, kLayoutPath);
    return false;
  }
  return true;
}

void Poker::Setup() {
  SetCardTableFlags(true);
  // The state functions are entered only while the machine has no user yet; a later Setup finds
  // them in place and skips this block.
  if (mainMachine.user == nullptr) {
    mainMachine.user = this;
    mainMachine.states[kStateOpening] = &Poker::StateOpening;
    mainMachine.states[kStateMainMenu] = &Poker::StateMainMenu;
    mainMachine.states[kStateDeal] = &Poker::StateDeal;
    mainMachine.states[kStateOpenCards] = &Poker::StateOpenCards;
    mainMachine.states[kStateHold] = &Poker::StateHold;
    mainMachine.states[kStateExchange] = &Poker::StateExchange;
    mainMachine.states[kStateChooseFive] = &Poker::StateChooseFive;
    mainMachine.states[kStateDealerTurn] = &Poker::StateDealerTurn;
    mainMachine.states[kStateShowdown] = &Poker::StateShowdown;
    mainMachine.states[kStateResult] = &Poker::StateResult;
    mainMachine.states[kStateReset] = &Poker::StateReset;
    mainMachine.states[kStateRoundMenu] = &Poker::StateRoundMenu;
    mainMachine.states[kStateMedals] = &Poker::StateMedals;
    mainMachine.states[kStateFold] = &Poker::StateFold;
    mainMachine.states[kStateHelpWait] = &Poker::StateHelpWait;
    mainMachine.states[kStateDealerMessage] = &Poker::StateDealerMessage;
    mainMachine.states[kStateQuestion] = &Poker::StateQuestion;
    mainMachine.states[kStateWaitFade] = &Poker::StateWaitFade;
    mainMachine.states[kStateTutorialOpen] = &Poker::StateTutorialOpen;
    mainMachine.states[kStateTutorialClose] = &Poker::StateTutorialClose;
    mainMachine.states[kStateClosing] = &Poker::StateClosing;
  }
  // The table comes first because the opening prize, the help line and the trick level further
  // down are all read from it.
  if (datatable::Manager::TableHolder* holder = TableHolder()) {
    table = dynamic_cast<const datatable::MinigamePokerTable*>(holder->GetTable());
  }
  vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance();
  vrx::ui::Layout* made = ui != nullptr ? ui->CreateLayout(kLayoutId, kLayoutGroups, true) : nullptr;
  if (made != nullptr && made->root != nullptr) {
    // The root starts invisible and fades in over 0.2 seconds; StateOpening waits for this fade
    // before it does anything else.
    made->root->alpha.Set(0.0f);
    made->root->alpha.Start(1.0f, kRootFadeSeconds, vrx::kEasingLinear);
  }
  // A missing item is logged once here; its writes are skipped from then on.
  BindLayout(made);
  portrait = std::make_unique<DealerPortrait>(made, "dealer", "frame");
  if (dealer != nullptr) {
    portrait->Open(dealer);
    if (dealerName != nullptr) dealerName->SetText(dealer->GetDisplayName());
  }
  counters.Set(WagerCounters::kBalance, static_cast<int32_t>(GetStake()));
  counters.Set(WagerCounters::kPrize, 0);
  counters.Set(WagerCounters::kNextPrize, PrizeAt(0));
  ShowHelpLine(0);
  if (help != nullptr) help->alpha.Set(0.0f);
  const datatable::PokerTrickLevel* trick = table != nullptr ? table->GetTrickLevel() : nullptr;
  trickLevel = trick != nullptr ? trick->startLevel : 0;
  DealCards();
  ResetCardSprites();
  // Comes last, since the opening state relies on the layout and the cards prepared above.
  mainMachine.Reset(kStateOpening);
}

// Takes down what Setup and Load made. The portrait was built on the layout, so it is closed and
// destroyed before the layout is released, and the table pointer is dropped together with the
// holder's data.
void Poker::Release() {
  SetCardTableFlags(false);
  CloseMenu();
  if (ui::Manager* gameUi = ui::Manager::GetInstance()) {
    if (FindDealerPopup() != nullptr) gameUi->ClosePopups(dealerChrId);
  }
  if (portrait != nullptr) {
    if (portrait->holder != nullptr) portrait->holder->alpha.Set(0.0f);
    portrait->Close();
    portrait.reset();
  }
  if (script != nullptr) {
    if (script::Manager* scripts = script::Manager::GetInstance()) scripts->UnloadScripts(script);
    script = nullptr;
  }
  if (datatable::Manager::TableHolder* holder = TableHolder()) holder->Release();
  table = nullptr;
  if (vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance()) {
    ui->UnregisterLayout(kLayoutId);
    if (layout != nullptr) ui->ReleaseLayout(layout);
  }
  layout = nullptr;
  for (vrx::ui::Item*& marker : holdMarkers) marker = nullptr;
  for (CardSlot& slot : slots) slot.sprite = nullptr;
}

void Poker::Update(float dt) {
  // The state function runs before dt is added, so the time it reads in stateCounter does not yet
  // include the current frame.
  mainMachine.Update(dt);
  mainMachine.stateCounter += dt;
  if (portrait != nullptr) {
    const Manager* games = Manager::GetInstance();
    // The portrait is updated during a pause as well and is told of it through the flag. Without a
    // manager the game counts as not paused.
    portrait->Update(dt, games != nullptr && games->pauseFlags != 0);
  }
}

// An input source that has been set replaces the card table's own input completely.
Poker::Input Poker::ReadInput() const { return inputSource != nullptr ? inputSource() : ReadCardTableInput(); }

void Poker::StateOpening(Poker* game, float) {
  if (Fading(game->layout != nullptr ? game->layout->root : nullptr)) return;
  if (FadeManager* fades = FadeManager::GetInstance()) fades->SetFade(0, kFadeBlack, kScreenFadeSeconds, 0.0f);
  if (sound::Music* music = sound::Music::GetInstance()) {
    // The running music is saved before the poker music starts; the other way round, StateClosing
    // would restore the table's own tune.
    music->GetBGMState(game->savedMusic, true);
    music->PlayBGM(kMusic, kMusicFadeIn, 0);
  }
  game->mainMachine.ChangeState(kStateWaitFade);
}

void Poker::StateWaitFade(Poker* game, float) {
  const FadeManager* fades = FadeManager::GetInstance();
  if (fades != nullptr && fades->IsLayerFading(0)) return;
  game->mainMachine.ChangeState(kStateDealerMessage);
}

// The first frame hands the saved music back and starts the fade-out, and the state then waits for
// the root to vanish. Setup registers no function for kStateFinished, the state it ends in.
void Poker::StateClosing(Poker* game, float) {
  vrx::ui::Item* root = game->layout != nullptr ? game->layout->root : nullptr;
  if (FirstMainFrame(game->mainMachine)) {
    if (sound::Music* music = sound::Music::GetInstance()) music->RestoreBGMState(game->savedMusic, kMusicFadeOut);
    FadeTo(root, 0.0f, kRootFadeSeconds);
  }
  if (Fading(root)) return;
  game->mainMachine.Reset(kStateFinished);
}

// Plays the deal clip with its slide sounds. When the clip ends, the played flags are cleared for
// the next timed list and the field cards begin to narrow; StateOpenCards swaps their pictures
// once they have no width. The dealer's cards stay as they are.
void Poker::StateDeal(Poker* game, float) {
  static constexpr const char* kClip = "card_deal";
  if (FirstMainFrame(game->mainMachine)) game->PlayClip(kClip);
  if (game->IsClipPlaying(kClip)) {
    game->PlayTimedCardSounds(kDealSounds, 9, game->mainMachine.stateCounter);
    return;
  }
  game->ClearSoundOnce();
  for (uint32_t i = kFieldFirst; i < kSlotCount; ++i) game->StartTurning(i);
  game->mainMachine.ChangeState(kStateOpenCards);
}

void Poker::StateOpenCards(Poker* game, float) {
  if (FirstMainFrame(game->mainMachine)) {
    game->context = kContextHold;
    game->UpdateHoldCursor(false);
    FadeTo(game->help, 1.0f, kHelpFadeSeconds);
    // The state runs twice: first for the field's cards, then, begun again with the field face
    // up, for the player's own.
    game->ownCardsTurning = game->slots[kFieldFirst].face == 1;
    // The first face-up field card tells the passes apart. The choice is made once on entry and
    // kept in ownCardsTurning, because the faces change while the pass runs.
    if (game->ownCardsTurning) {
      for (uint32_t i = 0; i < kOwnCards; ++i) game->StartTurning(kPlayerFirst + i);
    }
  }
  const vrx::ui::Sprite* first = game->slots[kPlayerFirst].sprite;
  const bool firstCounted = first == nullptr || first->scale.IsFinished();
  if (!game->ownCardsTurning) {
    // The field's pass: each field card shows its face at zero width; then the state begins again
    // for the player's own cards.
    for (uint32_t i = kFieldFirst; i < kSlotCount; ++i) {
      // A slot without a sprite can never reach zero width, so it is marked face up directly;
      // otherwise the pass would wait for it forever.
      if (game->slots[i].sprite == nullptr) game->slots[i].face = 1;
      if (game->slots[i].face != 1) game->TurnAtZeroWidth(i, true);
    }
    // The field must be back at full width, not merely swapped, before the player's cards start.
    // Reset begins this same state anew, so its entry code runs again and now finds the field face
    // up.
    if (game->slots[kFieldFirst].face == 1 && game->IsCardOpen(kFieldFirst) && firstCounted) {
      game->mainMachine.Reset(kStateOpenCards);
    }
    return;
  }
  // The three own cards began narrowing in the same frame, so the first one's scale speaks for
  // them all. Once its face is 1 this block is not entered again, and the widening plays out
  // undisturbed.
  if (firstCounted && game->slots[kPlayerFirst].face != 1) {
    for (uint32_t i = 0; i < kOwnCards; ++i) {
      if (game->slots[kPlayerFirst + i].sprite == nullptr) game->slots[kPlayerFirst + i].face = 1;
      game->TurnAtZeroWidth(kPlayerFirst + i, true);
    }
  }
  if (game->slots[kPlayerFirst].face == 1 && game->IsCardOpen(kPlayerFirst)) {
    game->PlaySound(kSoundOpened);
    game->PlayClip("card_open");
    game->mainMachine.ChangeState(kStateHold);
  }
}

// The cursor keeps its place on entry, so the player returns to the same button after a dealer's
// message or a question. Input waits until the help line has faded in.
void Poker::StateHold(Poker* game, float) {
  if (FirstMainFrame(game->mainMachine)) {
    game->context = kContextHold;
    game->UpdateHoldCursor(false);
    FadeTo(game->help, 1.0f, kHelpFadeSeconds);
    FadeTo(game->selectCard, 1.0f, kFadeSeconds);
    PlaceAtOnce(game->selectCard, kHoldCursorX, kHoldCursorY);
  }
  if (Fading(game->help)) return;
  game->HandleHoldInput(game->ReadInput());
  // Drawn after the input, so a move or a selection shows in the same frame.
  game->UpdateHoldCursor(true);
}

// Handles one action a frame, with confirm before cancel and cancel before movement. Raising and
// folding are only prepared here, through the message, the raised flag or the question; no medals
// are moved in this method.
void Poker::HandleHoldInput(const Input& input) {
  const datatable::PokerMedal* medal = MedalRow(table);
  const int64_t stake = GetStake();
  if (input.confirm) {
    if (cursor < kFirstButton) {
      const bool now = !slots[kPlayerFirst + cursor].selected;
      SetCardSelected(kPlayerFirst + cursor, now);
      PlaySound(now ? kSoundSelect : kSoundCancel);
    } else if (cursor == kExchangeButton) {
      PlaySound(kSoundSelect);
      mainMachine.ChangeState(kStateExchange);
    } else if (cursor == kKeepAllButton) {
      PlaySound(kSoundSelect);
      for (uint32_t i = 0; i < kOwnCards; ++i) {
        if (!slots[kPlayerFirst + i].selected) SetCardSelected(kPlayerFirst + i, true);
      }
    } else if (cursor == kRaiseButton) {
      // A raise that stands can be withdrawn whatever the stake is, as this test comes before the
      // checks on streak and cost.
      if (raised) {
        PlaySound(kSoundCancel);
        messageId = kMessageWithdraw;
        raised = false;
        mainMachine.ChangeState(kStateDealerMessage);
      } else if (streak >= kTopRaiseStreak) {
        // The ladder has no step past the seventh star: the raise is refused.
        PlaySound(kSoundRefused);
      } else {
        PlaySound(kSoundSelect);
        // A stake equal to the cost is enough. Without a medal row the cost is unknown and the
        // answer is the same as for too small a stake.
        if (medal == nullptr || stake < medal->raiseCost) {
          messageId = kMessageTooLittle;
        } else {
          messageId = kMessageRaise;
          raised = true;
        }
        mainMachine.ChangeState(kStateDealerMessage);
      }
    } else if (cursor == kFoldButton) {
      // Folding needs the full cost in hand, and a missing medal row refuses it. When it can be
      // paid, the player is asked first and the state changes to the question.
      if (medal != nullptr && stake >= medal->foldCost) {
        PlaySound(kSoundSelect);
        questionKind = kQuestionFold;
        mainMachine.ChangeState(kStateQuestion);
      } else {
        PlaySound(kSoundRefused);
        messageId = kMessageTooLittle;
        mainMachine.ChangeState(kStateDealerMessage);
      }
    }
    return;
  }
  if (input.cancel) {
    PlaySound(kSoundCancel);
    // Cancel on a button goes back to the first card; only a second cancel, now on a card, opens
    // the round menu.
    if (cursor >= kFirstButton) {
      cursor = 0;
    } else {
      mainMachine.ChangeState(kStateRoundMenu);
    }
    return;
  }
  if (input.move < 0) {
    PlaySound(kSoundMove);
    // Adding kHoldPlaces - 1 steps back without going below zero, which matters because the cursor
    // is compared with unsigned places. From 0 it gives 6, and after a fold, when that button is
    // skipped, 5. Going right from 5 after a fold leads to 0.
    cursor = (cursor + kHoldPlaces - 1) % kHoldPlaces;
    if (folded && cursor == kFoldButton) cursor = kRaiseButton;
  } else if (input.move > 0) {
    PlaySound(kSoundMove);
    cursor = (cursor + 1) % kHoldPlaces;
    if (folded && cursor == kFoldButton) cursor = 0;
  }
}

// Drives the exchange that starts with hiding the discards. UpdateExchange already runs in the
// entry frame, and the exchange is stopped before the player goes on to choose five cards.
void Poker::StateExchange(Poker* game, float dt) {
  if (FirstMainFrame(game->mainMachine)) game->StartExchange(kExchangeHideDiscards);
  game->UpdateExchange(dt);
  if (!game->IsExchangeDone()) return;
  game->StopExchange();
  game->PlaySound(kSoundOpened);
  game->mainMachine.ChangeState(kStateChooseFive);
}

// Both the help line and the cursor must finish fading in before input is read. The cursor item
// starts at the first card's place and is moved to the real one by UpdateChooseCursor.
void Poker::StateChooseFive(Poker* game, float) {
  if (FirstMainFrame(game->mainMachine)) {
    game->context = kContextChoose;
    game->ShowHelpLine(5);
    FadeTo(game->help, 1.0f, kFadeSeconds);
    FadeTo(game->selectCard, 1.0f, kFadeSeconds);
    PlaceAtOnce(game->selectCard, kHoldCursorX, kHoldCursorY);
  }
  if (Fading(game->help) || Fading(game->selectCard)) return;
  game->HandleChooseInput(game->ReadInput());
}

void Poker::HandleChooseInput(const Input& input) {
  // The count is taken before the input, so the fifth card ends the choice on the following call
  // without another confirm. That also keeps a sixth from being selected: with 4 chosen a confirm
  // makes 5, and the next call leaves here.
  uint32_t chosen = 0;
  for (uint32_t i = 0; i < kHandSize; ++i) chosen += slots[kPlayerFirst + i].selected ? 1 : 0;
  if (chosen == kChooseCount) {
    messageId = kMessageChosen;
    FadeTo(selectCard, 0.0f, kFadeSeconds);
    FadeTo(help, 0.0f, kFadeSeconds);
    mainMachine.ChangeState(kStateDealerMessage);
    return;
  }
  if (input.confirm) {
    const bool now = !slots[kPlayerFirst + cursor].selected;
    SetCardSelected(kPlayerFirst + cursor, now);
    PlaySound(now ? kSoundSelect : kSoundCancel);
  } else if (input.cancel) {
    PlaySound(kSoundCancel);
    mainMachine.ChangeState(kStateRoundMenu);
  } else if (input.move != 0) {
    PlaySound(kSoundMove);
    // Wraps over the whole hand of six, the three field cards included: left from 0 gives 5 and
    // right from 5 gives 0.
    cursor = (cursor + (input.move < 0 ? kHandSize - 1 : 1)) % kHandSize;
  }
  UpdateChooseCursor();
}

void Poker::StateDealerTurn(Poker* game, float dt) {
  if (FirstMainFrame(game->mainMachine)) game->StartExchange(kExchangeDealerChooseFive);
  game->UpdateExchange(dt);
  if (!game->IsExchangeDone()) return;
  game->StopExchange();
  game->mainMachine.ChangeState(kStateShowdown);
}

void Poker::StateShowdown(Poker* game, float) {
  static constexpr const char* kClip = "card_battle";
  if (FirstMainFrame(game->mainMachine)) {
    game->PlayClip(kClip);
    game->PlaySound(kSoundShowdown);
  }
  if (!game->IsClipPlaying(kClip)) game->mainMachine.ChangeState(kStateResult);
}

void Poker::StateResult(Poker* game, float) {
  static constexpr const char* kClip = "card_result";
  if (FirstMainFrame(game->mainMachine)) {
    game->PlayClip(kClip);
    // Judging happens in the entry frame only, because it changes the streak. A draw pushes no
    // medals, but its message is still shown after the clip.
    if (game->JudgeRound()) game->PushMedals(game->medalAction);
    return;
  }
  if (!game->IsClipPlaying(kClip)) game->mainMachine.ChangeState(kStateDealerMessage);
}

// Clears the table after a round and picks the way on from the same two classes that JudgeRound
// compared: a win leads to a dealer's message, a loss to the main menu and a draw straight into
// the next deal.
void Poker::StateReset(Poker* game, float) {
  static constexpr const char* kClip = "card_reset";
  if (FirstMainFrame(game->mainMachine)) game->PlayClip(kClip);
  // The backs are shown once, part way through the clip. Without resetTurned the swap and its
  // sounds would repeat in every frame after 0.7 seconds.
  if (!game->resetTurned && game->mainMachine.stateCounter > kResetBacksAt) {
    for (CardSlot& slot : game->slots) {
      ShowCardBack(slot.sprite);
      slot.face = 2;
      game->PlaySound(kSoundCardBack);
    }
    game->resetTurned = true;
  }
  if (game->IsClipPlaying(kClip)) {
    game->PlayTimedCardSounds(kResetSounds, 5, game->mainMachine.stateCounter);
    return;
  }
  game->ClearSoundOnce();
  const uint32_t p = game->playerClass;
  const uint32_t d = game->dealerClass;
  // A win leaves the cards, the cursor and the flags as they are and only chooses the message,
  // depending on whether the last star is lit.
  if (d < p) {
    game->messageId = game->streak >= static_cast<int32_t>(kStarCount) ? kMessageSeventhStar : kMessageWinOn;
    game->mainMachine.ChangeState(kStateDealerMessage);
    return;
  }
  game->NewDeal();
  game->cursor = 0;
  game->resetTurned = false;
  game->raised = false;
  // A loss starts over with round 0, no stars and the fold available again. A draw keeps the
  // streak and the used fold and adds one to the round, so round 2 becomes 3.
  if (p < d) {
    game->SetRound(false);
    game->folded = false;
    game->SetStars(false);
    game->mainMachine.ChangeState(kStateMainMenu);
  } else {
    game->SetRound(true);
    game->mainMachine.ChangeState(kStateDeal);
  }
}

// Swaps the folded hand for fresh cards once the clip is over and deals again within the same
// round. The streak and the round number are not touched, and the fold's cost is not charged here.
void Poker::StateFold(Poker* game, float) {
  static constexpr const char* kClip = "card_fold";
  if (FirstMainFrame(game->mainMachine)) game->PlayClip(kClip);
  if (game->IsClipPlaying(kClip)) {
    game->PlayTimedCardSounds(kFoldSounds, 3, game->mainMachine.stateCounter);
    return;
  }
  // A fresh deal from where the deck stands: the position is not set back.
  ShuffleDeck(game->deck, *game->engine);
  game->DealCards();
  for (uint32_t i = 0; i < kSlotCount; ++i) {
    // The dealer's slots receive new card values from DealCards, but their sprites and face marks
    // are left alone.
    if (i >= kDealerFirst && i < kFieldFirst) continue;
    ShowCardBack(game->slots[i].sprite);
    game->slots[i].face = 2;
  }
  // The holds were the folded hand's: the fresh cards start with none, their markers gone.
  for (uint32_t i = 0; i < kHandSize; ++i) {
    if (game->slots[kPlayerFirst + i].selected) game->SetCardSelected(i, false);
  }
  // The flag and the cursor are set before UpdateHoldCursor, which reads both to show the fold
  // button as used and the first card as the current place.
  game->folded = true;
  game->cursor = 0;
  game->UpdateHoldCursor(false);
  game->ClearSoundOnce();
  game->mainMachine.ChangeState(kStateDeal);
}

void Poker::StateTutorialOpen(Poker* game, float) {
  ui::Manager* gameUi = ui::Manager::GetInstance();
  ui::PortraitManager* portraits = gameUi != nullptr ? gameUi->GetPortraitManager() : nullptr;
  if (FirstMainFrame(game->mainMachine)) {
    if (portraits != nullptr && portraits->AddLayout(kTutorialPortrait, kTutorialPath)) {
      portraits->PlayLayoutClip(kTutorialPortrait, "open", 0.0f);
    }
    // Input is not read in the entry frame, so the press that opened the tutorial cannot close it
    // at once.
    return;
  }
  if (game->ReadInput().confirm) game->mainMachine.ChangeState(kStateTutorialClose);
}

// Starts the closing clip in the first frame and removes the layout only after the clip has ended.
// The context tells where the tutorial was opened: kContextIdle returns to the main menu, any
// other to the round menu.
void Poker::StateTutorialClose(Poker* game, float) {
  ui::Manager* gameUi = ui::Manager::GetInstance();
  ui::PortraitManager* portraits = gameUi != nullptr ? gameUi->GetPortraitManager() : nullptr;
  if (FirstMainFrame(game->mainMachine)) {
    if (portraits != nullptr) portraits->PlayLayoutClip(kTutorialPortrait, "close", 0.0f);
    return;
  }
  if (portraits != nullptr && portraits->IsLayoutClipPlaying(kTutorialPortrait, "close")) return;
  if (portraits != nullptr) portraits->RemoveLayout(kTutorialPortrait);
  game->mainMachine.ChangeState(game->context == kContextIdle ? kStateMainMenu : kStateRoundMenu);
}

}  // namespace tenvo::minigame
