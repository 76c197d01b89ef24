// The blackjack table's lifecycle and talk: the load, set-up and release in their order, the
// layout's items, the totals and hit/stand display, the result labels, the dealer's lines in his
// balloon with what each leads to, the menus and the help.
#include "minigame/cards/minigame_blackjack.h"

#include <cstdio>

#include "chara/actor/chara_actor.h"
#include "core/debug/debug_print.h"
#include "core/script/script_value.h"
#include "core/text/vrx_hash.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_manager.h"
#include "core/ui/ui_number.h"
#include "core/ui/ui_sprite.h"
#include "core/ui/ui_text.h"
#include "datatable/manager/datatable_manager.h"
#include "datatable/world/datatable_minigame.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "minigame/minigame_manager.h"
#include "script/manager/script_manager.h"
#include "script/manager/script_thread.h"
#include "sound/sound_manager.h"
#include "ui/list/ui_list_menu.h"
#include "ui/list/ui_menu.h"
#include "ui/manager/ui_manager.h"
#include "ui/message/ui_message.h"

namespace tenvo::minigame {
namespace {

// These constants fix the table's resources and on-screen geometry; the thread id, menu slot and
// row counts are shared by several methods, so the code that opens something and the code that
// later looks for it must use the same one.
constexpr char kTableTablePath[] = "table/t_minigame_blackjack.tbl";
constexpr char kTableLayoutPath[] = "layout/blackjack.lay";
constexpr char kTableScriptName[] = "minigame/blackjack";
constexpr char kTableHelpFunction[] = "BlackJack_Help";
// StartHelp runs the help function under this id and StateHelp looks the thread up by it, so the
// two must agree or the help would seem to end at once.
constexpr uint32_t kTableHelpThread = 0xF0 + static_cast<uint32_t>(script::ThreadId::kThread1);
constexpr uint32_t kTableLayoutGroups = 4;
constexpr float kTableRootFadeSeconds = 0.2f;
constexpr uint32_t kTableMenuSlot = 0;
constexpr int32_t kTableListRows = 3;
constexpr int32_t kTableQuestionRows = 2;
constexpr int32_t kTableMenuTextSize = 28;
constexpr int32_t kTableMenuType = 0;
constexpr int32_t kTableListMenuY = 690;
constexpr float kTableQuestionY = 330.0f;
constexpr uint32_t kTableQuestionFlags = 0x801D;
constexpr float kTableBalloonRight = 1720.0f;
constexpr float kTableBalloonY = 235.0f;
constexpr int32_t kTableSoundAdvance = 10003;
// Both special answers are negative because row ids start at 0, so neither can be mistaken for a
// chosen row.
constexpr int32_t kTableAnswerPending = -2;
constexpr int32_t kTableAnswerCancel = -1;
// The hit and stand buttons' cells: u 825 under the cursor, else 565; v = 1129 + 70 r.
constexpr float kTableButtonOnU = 825.0f;
constexpr float kTableButtonOffU = 565.0f;
constexpr float kTableButtonV = 1129.0f;
constexpr float kTableButtonPitch = 70.0f;
constexpr float kTableButtonWidth = 260.0f;
constexpr float kTableButtonHeight = 70.0f;
constexpr float kTableBustGrey = 0.8f;

// The position in this list is the row's id and so its meaning: StateMainMenu takes 0 as starting
// a round, 1 as the help and 2 as leaving. Reordering the keys without changing that method would
// put labels on the wrong actions.
constexpr const char* kTableMainMenuKeys[kTableListRows] = {"TXT_MINIGAME_BLACKJACK_TEXT00", "TXT_MINIGAME_BLACKJACK_TEXT01",
                                                  "TXT_MINIGAME_BLACKJACK_TEXT02"};
// Same layout of ids as the main menu, but StatePauseMenu reads 0 as giving up the hand, 1 as the
// help and 2 as going back to hit or stand.
constexpr const char* kTablePauseMenuKeys[kTableListRows] = {"TXT_MINIGAME_BLACKJACK_TEXT05", "TXT_MINIGAME_BLACKJACK_TEXT01",
                                                   "TXT_MINIGAME_BLACKJACK_TEXT02"};
// Entry 0 is the give-up question and entry 1 the play-on question; StateQuestion picks by that
// index.
constexpr const char* kTableQuestionKeys[2] = {"TXT_MINIGAME_BLACKJACK_TEXT03", "TXT_MINIGAME_BLACKJACK_TEXT04"};

// A key with no text gives an empty string, never null, so callers can hand the result straight to
// a menu or window.
const char* TableText(const char* key) {
  const char* text = datatable::Manager::FindText(vrx::NameHash(key));
  return text != nullptr ? text : "";
}

datatable::Manager::TableHolder* BlackJackHolder() {
  datatable::Manager* tables = datatable::Manager::GetInstance();
  return tables != nullptr ? tables->GetHolder(datatable::kHolderMinigameBlackJack) : nullptr;
}

// Among the root's children, each searched itself and down to `depth` below it; a missing item is
// logged once and its writes are skipped.
template <typename T>
T* BindItem(vrx::ui::Item* root, const char* name, int32_t depth) {
  // Find starts at the root itself, one level above the children that depth is counted from, hence
  // the extra one: depth 0 becomes 1. A depth at or above kFindWholeTree is passed on unchanged,
  // because it is a marker and not a count.
  vrx::ui::Item* item = nullptr;
  if (root != nullptr) item = root->Find(name, depth >= vrx::ui::kFindWholeTree ? depth : depth + 1, false);
  // The cast of a null item is also null, so one test covers both a missing item and one of the
  // wrong type; item itself then tells the log which of the two it was.
  T* typed = dynamic_cast<T*>(item);
  if (typed == nullptr) VRX_LOG(3, "minigame: the blackjack layout has no %s \"%s\"", item == nullptr ? "item" : "item of its kind", name);
  return typed;
}

// Text without the Sequence flag is not spelled out letter by letter and counts as shown at once;
// otherwise the letters shown so far must have reached the total. StateDealerSpeaks uses this to
// ignore a confirm that comes before the line is complete.
bool DealerTextShown(const ui::Popup& popup) {
  const vrx::ui::Text* text = popup.GetTextItem();
  if (text == nullptr || (text->textFlag & vrx::ui::Text::Sequence) == 0) return true;
  return text->shownLetters >= static_cast<float>(text->letterTotal);
}

}  // namespace

// Both words are optional and a missing one leaves the member's default. A given engine is kept by
// pointer and not owned, so it must outlive the table; without one the shared CardEngine is used.
BlackJack::BlackJack(const vrx::Array<uint32_t>& words, std::mt19937* givenEngine)
    : engine(givenEngine != nullptr ? givenEngine : &CardEngine()) {
  // Only the low 16 bits are kept, so a value of 0x12345 would become 0x2345. The result is
  // compared with kNoDealer and with popup speaker ids.
  if (words.GetCount() >= 1) dealerChrId = static_cast<uint32_t>(vrx::script::Value(words[0]).AsInt()) & 0xFFFF;
  if (words.GetCount() >= 2) currency = static_cast<uint32_t>(vrx::script::Value(words[1]).AsInt());
  ShuffleDeck(deck, *engine);
  if (dealerChrId != kNoDealer) {
    // The character is looked up once and may be null even with a valid id, so later code tests
    // dealer as well as dealerChrId.
    if (fieldmap::Manager* field = fieldmap::Manager::GetInstance()) dealer = field->FindChara(static_cast<int32_t>(dealerChrId));
  }
  // The handlers are static functions that receive the table through this user pointer, so the
  // object must stay at the same address while the machine runs.
  machine.user = this;
  machine.states[kStateOpen] = &BlackJack::StateOpen;
  machine.states[kStateMainMenu] = &BlackJack::StateMainMenu;
  machine.states[kStateDeal] = &BlackJack::StateDeal;
  machine.states[kStateOpenCards] = &BlackJack::StateOpenCards;
  machine.states[kStateHitOrStand] = &BlackJack::StateHitOrStand;
  machine.states[kStatePlayerDraws] = &BlackJack::StatePlayerDraws;
  machine.states[kStateDealerDraws] = &BlackJack::StateDealerDraws;
  machine.states[kStateReveal] = &BlackJack::StateReveal;
  machine.states[kStateFaceUp] = &BlackJack::StateFaceUp;
  machine.states[kStateResult] = &BlackJack::StateResult;
  machine.states[kStateBacks] = &BlackJack::StateBacks;
  machine.states[kStateCollect] = &BlackJack::StateCollect;
  machine.states[kStatePauseMenu] = &BlackJack::StatePauseMenu;
  machine.states[kStateAccounting] = &BlackJack::StateAccounting;
  machine.states[kStateHelp] = &BlackJack::StateHelp;
  machine.states[kStateDealerSpeaks] = &BlackJack::StateDealerSpeaks;
  machine.states[kStateQuestion] = &BlackJack::StateQuestion;
  machine.states[kStateWaitFade] = &BlackJack::StateWaitFade;
  machine.states[kStateLeave] = &BlackJack::StateLeave;
  // The table waits here without play; Setup enters kStateOpen once the layout is bound and the
  // first hand is dealt.
  machine.Reset(-1);
}

// Nothing is handed back explicitly here; Release does that and has to be called before the table
// is destroyed.
BlackJack::~BlackJack() = default;

// The data table and the layout are both required for true. The script is not: without it
// StartHelp only logs and play goes on. A false result leaves whatever did load in place, and
// Release is the method that gives it back.
bool BlackJack::Load() {
  datatable::Manager::TableHolder* holder = BlackJackHolder();
  if (holder != nullptr) holder->Load(kTableTablePath);
  const bool tableLoaded = holder != nullptr && holder->GetTable() != nullptr;
  vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance();
  const bool layoutRegistered = ui != nullptr && ui->RegisterLayout(kTableLayoutPath, kLayoutId);
  if (script::Manager* scripts = script::Manager::GetInstance()) {
    script = scripts->LoadScript(kTableScriptName, script::kOwnerKeyAny, script::ScriptKind::kMinigame, true);
  }
  if (!tableLoaded || !layoutRegistered) {
    VRX_LOG(3, "minigame: the blackjack table cannot be played without \"%s\" and \"%s\"", kTableTablePath, kTableLayoutPath);
    return false;
  }
  return true;
}

// A null layout is accepted and leaves the item pointers null, which is why the display methods
// test an item before writing to it.
void BlackJack::BindLayout(vrx::ui::Layout* made) {
  layout = made;
  vrx::ui::Item* root = made != nullptr ? made->root : nullptr;
  dealerName = BindItem<vrx::ui::Text>(root, "dealer_name", 2);
  counters.Bind(root);
  help = BindItem<vrx::ui::Text>(root, "help", 0);
  selectItem = BindItem<vrx::ui::Item>(root, "select_item", 0);
  playerResult = BindItem<vrx::ui::Sprite>(root, "player_result", 1);
  dealerResult = BindItem<vrx::ui::Sprite>(root, "dealer_result", 1);
  playerSum = BindItem<vrx::ui::Text>(root, "player_sum", 1);
  dealerSum = BindItem<vrx::ui::Text>(root, "dealer_sum", 1);
  playerCount = BindItem<vrx::ui::Number>(root, "player_card_num", 1);
  dealerCount = BindItem<vrx::ui::Number>(root, "dealer_card_num", 1);
  roundNumber = BindItem<vrx::ui::Number>(root, "round_num", vrx::ui::kFindWholeTree);
  char name[32];
  for (uint32_t r = 0; r < 2; ++r) {
    std::snprintf(name, sizeof(name), "select_%u", static_cast<unsigned>(r));
    buttons[r] = BindItem<vrx::ui::Sprite>(root, name, 1);
  }
  for (int32_t i = 0; i < kTopStreak; ++i) {
    std::snprintf(name, sizeof(name), "star%d", static_cast<int>(i));
    stars[i] = BindItem<vrx::ui::Sprite>(root, name, vrx::ui::kFindWholeTree);
  }
  for (uint32_t i = 0; i < kHandSlots; ++i) {
    std::snprintf(name, sizeof(name), "player%u", static_cast<unsigned>(i));
    player[i].sprite = BindItem<vrx::ui::Sprite>(root, name, 1);
    std::snprintf(name, sizeof(name), "dealer%u", static_cast<unsigned>(i));
    dealerHand[i].sprite = BindItem<vrx::ui::Sprite>(root, name, 1);
    // The layout's own card positions are remembered before anything moves the sprites, since they
    // could not be read back from a sprite that has been moved.
    if (player[i].sprite != nullptr) playerHome[i] = player[i].sprite->translation.current;
    if (dealerHand[i].sprite != nullptr) dealerHome[i] = dealerHand[i].sprite->translation.current;
  }
}

// The order matters: the data table comes first because the help line is read from it, the layout
// is bound before the counters and cards write to its items, and the state machine starts last,
// when everything it touches exists.
void BlackJack::Setup() {
  SetCardTableFlags(true);
  if (datatable::Manager::TableHolder* holder = BlackJackHolder()) {
    table = dynamic_cast<const datatable::MinigameBlackJackTable*>(holder->GetTable());
  }
  vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance();
  vrx::ui::Layout* made = ui != nullptr ? ui->CreateLayout(kLayoutId, kTableLayoutGroups, true) : nullptr;
  if (made != nullptr && made->root != nullptr) {
    // The root is set fully transparent and then faded to 1 over 0.2 seconds, so the set-up below
    // is not seen at full strength.
    made->root->alpha.Set(0.0f);
    made->root->alpha.Start(1.0f, kTableRootFadeSeconds, vrx::kEasingLinear);
  }
  BindLayout(made);
  // The portrait is made even without a dealer, but it is opened only when there is a character to
  // show.
  portrait = std::make_unique<DealerPortrait>(made, "dealer_face", "dealer_frame");
  if (dealer != nullptr) {
    portrait->Open(dealer);
    if (dealerName != nullptr) dealerName->SetText(dealer->GetDisplayName());
  }
  counters.Set(WagerCounters::kBalance, static_cast<int32_t>(GetBalance()));
  counters.Set(WagerCounters::kPrize, 0);
  counters.Set(WagerCounters::kNextPrize, static_cast<int32_t>(PrizeAt(0)));
  const datatable::MinigameTextRow* line = FindHelpRow(table, 0);
  // Unlike UpdateSelect, which keeps the old text when a row is missing, this clears it, so no
  // placeholder text from the layout remains.
  if (auto* text = dynamic_cast<vrx::ui::Text*>(help)) text->SetText(line != nullptr && line->text != nullptr ? line->text : "");
  if (help != nullptr) help->alpha.Set(0.0f);
  // The first hand on the deck shuffled at construction.
  DealHand();
  // The hand is already dealt as data, but its sprites start invisible and at the flat scale until
  // the states bring them in.
  for (uint32_t i = 0; i < kHandSlots; ++i) {
    for (CardSlot* slot : {&player[i], &dealerHand[i]}) {
      if (slot->sprite == nullptr) continue;
      slot->sprite->alpha.Set(0.0f);
      slot->sprite->scale.Set(vmath::Vector3(kCardFlatScale, kCardFlatScale, 1.0f));
    }
  }
  if (selectItem != nullptr) selectItem->alpha.Set(0.0f);
  PlayClip("card_reset");
  machine.Reset(kStateOpen);
}

// What stands on other things goes first: the portrait was built on the layout and is closed
// before the layout is released. Pointers are cleared as their targets go, so a second call skips
// the menu, portrait, script and layout that are already gone.
void BlackJack::Release() {
  CloseMenu();
  if (ui::Manager* gameUi = ui::Manager::GetInstance()) {
    if (DealerPopupExists()) gameUi->ClosePopups(dealerChrId);
    // The balloon position belongs to the shared UI manager, so it is put back to -1 only if this
    // table's balloon had set it.
    if (balloonShown_) gameUi->popupPosition[0] = gameUi->popupPosition[1] = -1.0f;
  }
  balloonShown_ = false;
  if (portrait != nullptr) {
    portrait->Close();
    portrait.reset();
  }
  if (script != nullptr) {
    if (script::Manager* scripts = script::Manager::GetInstance()) scripts->UnloadScripts(script);
    script = nullptr;
  }
  SetCardTableFlags(false);
  if (datatable::Manager::TableHolder* holder = BlackJackHolder()) holder->Release();
  // This pointer came from the holder that has just been released, so it must not be kept.
  table = nullptr;
  if (vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance()) {
    ui->UnregisterLayout(kLayoutId);
    if (layout != nullptr) ui->ReleaseLayout(layout);
  }
  layout = nullptr;
  for (uint32_t i = 0; i < kHandSlots; ++i) player[i].sprite = dealerHand[i].sprite = nullptr;
}

// The state runs first and the totals are worked out and drawn after it, so the display follows
// what the state did in the same frame. stateCounter also grows after the state, which therefore
// sees the time without the current dt.
void BlackJack::Update(float dt) {
  machine.Update(dt);
  machine.stateCounter += dt;
  UpdateTotals();
  ShowTotals();
  if (portrait != nullptr) {
    const Manager* games = Manager::GetInstance();
    portrait->Update(dt, games != nullptr && games->pauseFlags != 0);
  }
}

// A set inputSource replaces the real controls entirely; PlaySound lets playSound replace the
// sound output in the same way.
CardTableInput BlackJack::ReadInput() const { return inputSource != nullptr ? inputSource() : ReadCardTableInput(); }

void BlackJack::PlaySound(int32_t id) const {
  if (playSound != nullptr) {
    playSound(id);
  } else {
    sound::PlaySE(id);
  }
}

void BlackJack::PlayClip(const char* name) {
  if (layout != nullptr) layout->PlayAnimationClip(name);
}

// Without a layout this is false, so a state that waits for a clip to end goes on and does not
// hang.
bool BlackJack::IsClipPlaying(const char* name) const { return layout != nullptr && layout->IsAnimationClipPlaying(name); }

void BlackJack::ShowTotals() {
  if (auto* number = dynamic_cast<vrx::ui::Number*>(playerCount)) number->SetValue(static_cast<int32_t>(playerDealt));
  if (auto* number = dynamic_cast<vrx::ui::Number*>(dealerCount)) number->SetValue(static_cast<int32_t>(dealerDealt));
  char text[16];
  for (const auto& [item, total] : {std::pair{playerSum, playerTotal}, std::pair{dealerSum, dealerTotal}}) {
    if (item == nullptr) continue;
    // Totals have at least two digits: 7 is shown as 07 and 15 as 15.
    std::snprintf(text, sizeof(text), "%02u", static_cast<unsigned>(total));
    item->SetText(text);
    // A total of 21 keeps full white, while 22 and above is dimmed to 0.8 in all three channels.
    const float grey = total <= 21 ? 1.0f : kTableBustGrey;
    item->color.Set(vmath::Vector3(grey, grey, grey));
  }
}

// The cursor serves both as the help row's number and as the index of the lit button. A missing
// help row leaves the previous text standing.
void BlackJack::UpdateSelect() {
  const datatable::MinigameTextRow* line = FindHelpRow(table, static_cast<uint16_t>(cursor));
  if (auto* text = dynamic_cast<vrx::ui::Text*>(help)) {
    if (line != nullptr && line->text != nullptr) text->SetText(line->text);
  }
  for (int32_t r = 0; r < 2; ++r) {
    if (buttons[r] == nullptr) continue;
    // With the cursor on 1, button 0 gets u 565 and v 1129, and button 1 gets u 825 and v 1199.
    buttons[r]->textureRect = vmath::Vector4(r == cursor ? kTableButtonOnU : kTableButtonOffU,
                                             kTableButtonV + kTableButtonPitch * static_cast<float>(r), kTableButtonWidth, kTableButtonHeight);
  }
}

// Picks a label row for each side: 0 for the higher class, 1 for the lower, 2 for equal classes. A
// natural then replaces its side's row with 4 and a bust with 3, whatever the comparison gave. A
// player's natural against a bust dealer thus shows rows 4 and 3, and two naturals show 4 on both
// sides.
void BlackJack::JudgeHands() {
  if (playerResult == nullptr || dealerResult == nullptr) return;
  uint32_t playerRow = 2;
  uint32_t dealerRow = 2;
  if (playerClass > dealerClass) {
    playerRow = 0;
    dealerRow = 1;
  } else if (dealerClass > playerClass) {
    playerRow = 1;
    dealerRow = 0;
  }
  if (playerClass == kNatural) playerRow = 4;
  if (dealerClass == kNatural) dealerRow = 4;
  if (playerClass == kBust) playerRow = 3;
  if (dealerClass == kBust) dealerRow = 3;
  SetSpriteCell(playerResult, 0, playerRow);
  SetSpriteCell(dealerResult, 0, dealerRow);
}

// For a payout that runs on top of another state. Where the accounting is itself the next step,
// ApplyMessage sets payout and changes state directly. payout is stored before the push because
// the accounting state is given no argument.
void BlackJack::PushPayout(int32_t step) {
  payout = step;
  if (!machine.PushState(kStateAccounting)) {
    // All levels in use: the step moves its money at once and nothing waits for its counts.
    VRX_LOG(3, "minigame: blackjack payout %d could not be pushed; its counts are skipped", step);
    StartPayout(step);
  }
}

// Looks for the dealer by speaker id among the open popups, so Release closes popups only when one
// of them is his.
bool BlackJack::DealerPopupExists() const {
  const ui::Manager* gameUi = ui::Manager::GetInstance();
  if (gameUi == nullptr || dealerChrId == kNoDealer) return false;
  for (const ui::Popup* popup : gameUi->GetPopups()) {
    if (popup != nullptr && popup->GetSpeakerId() == dealerChrId) return true;
  }
  return false;
}

// The index decides two things: the text found in the data table and, once the line is over, the
// next state chosen by ApplyMessage. A caller therefore steers the game by the line it picks, and
// should return afterwards because the state has been changed.
void BlackJack::Speak(int32_t index) {
  message = index;
  machine.ChangeState(kStateDealerSpeaks);
}

// The first frame fills and opens the balloon; later frames wait for it to be read and then apply
// the line's effect. The popup is looked up again each frame and not stored, because the UI
// manager may have dropped it in between.
void BlackJack::StateDealerSpeaks(BlackJack* game, float) {
  ui::Manager* gameUi = ui::Manager::GetInstance();
  ui::Popup* popup = nullptr;
  if (game->dealer != nullptr && gameUi != nullptr) {
    for (ui::Popup* each : gameUi->GetPopups()) {
      if (each != nullptr && each->GetSpeakerId() == game->dealerChrId) popup = each;
    }
  }
  if (game->machine.GetFramesInState() == 0) {
    game->balloonShown_ = false;
    if (popup == nullptr && game->dealer != nullptr && gameUi != nullptr) popup = gameUi->GetPopup(game->dealer);
    if (popup == nullptr) {
      // No balloon to be had: the line's effect follows on the next frame.
      VRX_LOG(3, "ディーラーのポップアップが見つかりません。");
      return;
    }
    const datatable::BlackJackMessage* row =
        game->table != nullptr ? game->table->FindMessage(static_cast<uint16_t>(game->dealerChrId),
                                                          static_cast<uint32_t>(game->message))
                               : nullptr;
    popup->ResetFlags();
    if (row == nullptr || row->text == nullptr) return;  // the balloon stays closed; confirm goes on
    popup->SetText("");
    popup->SetText(row->text);
    const vrx::ui::Text* text = popup->GetTextItem();
    // The balloon is placed by its right edge: x is 1720 less the text's width, so a width of 400
    // gives 1320. The line is set before the width is read, since the position depends on that
    // line.
    gameUi->popupPosition[0] = kTableBalloonRight - (text != nullptr ? text->width : 0.0f);
    gameUi->popupPosition[1] = kTableBalloonY;
    popup->Open();
    // Raised while the balloon is open and lowered again below when the line is finished.
    gameUi->scriptWaiting = 1;
    game->balloonShown_ = true;
    return;
  }
  // With no dealer or no UI manager there is nobody to speak, so the line's effect comes without
  // any confirm and the game still moves on.
  if (game->dealer == nullptr || gameUi == nullptr) {
    game->ApplyMessage();
    return;
  }
  // A dealer is present but no balloon was opened, for want of a popup, a row or its text; the
  // player's confirm is still needed to go on.
  if (!game->balloonShown_) {
    if (game->ReadInput().confirm) game->ApplyMessage();
    return;
  }
  // The balloon may have taken the confirm itself and closed.
  const bool closed = popup == nullptr || popup->IsCloseRequested() || !popup->IsOpen();
  // The order of the tests matters: popup may be null when closed is true, and it is dereferenced
  // only when closed is false. An open balloon needs both its full text and a confirm.
  if (!closed && !(DealerTextShown(*popup) && game->ReadInput().confirm)) return;
  game->PlaySound(kTableSoundAdvance);
  gameUi->popupPosition[0] = gameUi->popupPosition[1] = -1.0f;
  gameUi->scriptWaiting = 0;
  if (!closed) popup->Close();
  game->balloonShown_ = false;
  // Comes last because it changes the state; the balloon and the shared UI values are already put
  // back by then.
  game->ApplyMessage();
}

void BlackJack::ApplyMessage() {
  int32_t next = kStateMainMenu;
  switch (message) {
    case 0:
    case 1:
    case 2:
      next = kStateDealerDraws;
      break;
    case 3:
    case 16:
    case 23:
      next = kStateMainMenu;
      break;
    case 4:
      question = kQuestionGiveUp;
      next = kStateQuestion;
      break;
    case 15:
    case 21:
      payout = kPayTake;
      next = kStateAccounting;
      break;
    case 17:
      next = kStateDeal;
      break;
    case 19:
      next = kStateHitOrStand;
      break;
    case 20:
      payout = kPayStake;
      next = kStateAccounting;
      break;
    case 22:
      question = kQuestionPlayOn;
      // The raise is pushed and not changed to, because the state that follows this line is the
      // question and not the accounting.
      PushPayout(kPayRaise);
      next = kStateQuestion;
      break;
    default:
      if (message >= 5 && message <= 14) {
        next = kStateBacks;
      } else {
        VRX_LOG(3, "minigame: blackjack message %d leads nowhere; back to the main menu", message);
      }
      break;
  }
  machine.ChangeState(next);
}

// The menu is closed only if the slot still holds it. Otherwise the pointer may be stale, so it is
// compared, never dereferenced, and simply dropped.
void BlackJack::CloseMenu() {
  if (menu == nullptr) return;
  ui::Manager* gameUi = ui::Manager::GetInstance();
  if (gameUi != nullptr && gameUi->GetMenu(kTableMenuSlot) == menu) menu->Close();
  menu = nullptr;
}

// keys must point to at least kTableListRows entries. Each row's id is its index, which is what
// TakeMenuAnswer returns.
void BlackJack::OpenListMenu(const char* const* keys) {
  CloseMenu();
  ui::Manager* gameUi = ui::Manager::GetInstance();
  menu = gameUi != nullptr ? gameUi->CreateMenu(kTableMenuSlot, kTableListRows, kTableMenuTextSize, kTableMenuType) : nullptr;
  if (menu == nullptr) return;
  for (int32_t id = 0; id < kTableListRows; ++id) menu->AddItem(TableText(keys[id]), id, 0);
  menu->Open(-1, kTableListMenuY, ui::ListMenuBase::kOpenCancellable, 0, nullptr);
}

// Returns the pending value until the player decides, then -1 for a cancel or the chosen row's id.
// The menu is closed and forgotten with the answer, and a further call would return 0, so callers
// must leave their state as soon as they get one.
int32_t BlackJack::TakeMenuAnswer() {
  ui::Manager* gameUi = ui::Manager::GetInstance();
  // A menu taken from the slot by someone else reads as the first row.
  if (menu == nullptr || gameUi == nullptr || gameUi->GetMenu(kTableMenuSlot) != menu) {
    menu = nullptr;
    return 0;
  }
  int32_t answer = kTableAnswerPending;
  // Cancel is tested first and wins if both flags are set.
  if (menu->cancelled) {
    answer = kTableAnswerCancel;
  } else if (menu->decided) {
    const ui::Menu::Item* row = menu->GetRow(static_cast<uint32_t>(menu->cursorIndex));
    answer = row != nullptr ? row->id : 0;
  }
  if (answer != kTableAnswerPending) CloseMenu();
  return answer;
}

void BlackJack::StartHelp() {
  script::Manager* scripts = script::Manager::GetInstance();
  if (scripts == nullptr || script == nullptr ||
      !scripts->RunOnThread(kTableHelpThread, script, kTableHelpFunction, nullptr, nullptr, nullptr, 0)) {
    VRX_LOG(3, "スクリプト関数名が不正 (%s)", kTableHelpFunction);
  }
  // The state changes even when the script could not be started; StateHelp then finds no running
  // help thread and returns to the menu.
  machine.ChangeState(kStateHelp);
}

void BlackJack::StateMainMenu(BlackJack* game, float) {
  if (game->machine.GetFramesInState() == 0) {
    for (uint32_t i = 0; i < kHandSlots; ++i) {
      ShowCardBack(game->player[i].sprite);
      ShowCardBack(game->dealerHand[i].sprite);
    }
    // Tells StateHelp to come back to this menu and not to the pause menu.
    game->playerTurn = false;
    game->OpenListMenu(kTableMainMenuKeys);
    return;
  }
  const int32_t answer = game->TakeMenuAnswer();
  if (answer == kTableAnswerPending) return;
  if (answer == 0) {
    if (game->GetBalance() < game->Stake()) {
      game->Speak(23);
      return;
    }
    ++game->round;
    game->ShowRound();
    game->cursor = 0;
    game->Speak(20);
  } else if (answer == 1) {
    game->StartHelp();
  } else {
    // Reached by row 2 and by cancel, which is -1.
    game->machine.ChangeState(kStateLeave);
  }
}

void BlackJack::StatePauseMenu(BlackJack* game, float) {
  if (game->machine.GetFramesInState() == 0) {
    game->OpenListMenu(kTablePauseMenuKeys);
    return;
  }
  const int32_t answer = game->TakeMenuAnswer();
  if (answer == kTableAnswerPending) return;
  if (answer == 0) {
    game->Speak(4);
  } else if (answer == 1) {
    game->StartHelp();
  } else {
    // Row 2 and cancel both go back to the hand, which this menu has not changed.
    game->machine.ChangeState(kStateHitOrStand);
  }
}

void BlackJack::StateHelp(BlackJack* game, float) {
  const script::Manager* scripts = script::Manager::GetInstance();
  const script::Thread* thread = scripts != nullptr ? scripts->FindNamedThread(kTableHelpThread) : nullptr;
  if (thread != nullptr && (thread->GetRunState() & vrx::script::ThreadState::kRunning) != 0) return;
  // Help can be opened from two menus, and playerTurn tells which of them to return to.
  game->machine.ChangeState(game->playerTurn ? kStatePauseMenu : kStateMainMenu);
}

void BlackJack::StateQuestion(BlackJack* game, float) {
  ui::Manager* gameUi = ui::Manager::GetInstance();
  if (game->machine.GetFramesInState() == 0) {
    game->CloseMenu();
    game->menu = gameUi != nullptr ? gameUi->CreateMenu(kTableMenuSlot, kTableQuestionRows, kTableMenuTextSize, kTableMenuType) : nullptr;
    if (game->menu == nullptr) return;
    game->menu->AddItem(TableText("TXT_YES"), 0, 0);
    game->menu->AddItem(TableText("TXT_NO"), 1, 0);
    ui::Message* window = gameUi->GetMessage();
    window->Reset();
    window->SetPosition(-1.0f, kTableQuestionY);
    window->SetFlags(kTableQuestionFlags);
    // The window holds only the question; the answers are the two rows of the separate menu opened
    // just after it.
    window->SetText(TableText(kTableQuestionKeys[game->question == kQuestionPlayOn ? 1 : 0]));
    window->Open(nullptr);
    game->menu->Open(-1, -1, ui::ListMenuBase::kOpenCancellable, 0, nullptr);
    return;
  }
  const int32_t answer = game->TakeMenuAnswer();
  if (answer == kTableAnswerPending) return;
  // The menu was closed by TakeMenuAnswer, but the question window is separate and has to be
  // closed here for every answer.
  if (gameUi != nullptr) gameUi->GetMessage()->Close();
  // Cancel is -1 and so counts as no, the same as row 1.
  const bool yes = answer == 0;
  if (game->question == kQuestionGiveUp) {
    if (yes) {
      game->PushPayout(kPayForfeit);
      game->NewHand(false);
      game->machine.ChangeState(kStateMainMenu);
    } else {
      game->Speak(19);
    }
    return;
  }
  if (yes) {
    game->NewHand(true);
    game->Speak(17);
  } else {
    game->Speak(21);
  }
}

}  // namespace tenvo::minigame
