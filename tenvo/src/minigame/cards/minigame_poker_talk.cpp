// The poker table's talk and money flow: the dealer's balloon and what each message leads to, the
// medal state with its counts, the yes/no questions, the main and round menus and the help.
#include "core/debug/debug_print.h"
#include "core/text/vrx_hash.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_sprite.h"
#include "core/ui/ui_text.h"
#include "datatable/manager/datatable_manager.h"
#include "datatable/world/datatable_minigame.h"
#include "minigame/cards/minigame_poker.h"
#include "minigame/cards/minigame_poker_places.h"
#include "script/manager/script_manager.h"
#include "script/manager/script_thread.h"
#include "ui/list/ui_list_menu.h"
#include "ui/list/ui_menu.h"
#include "ui/manager/ui_manager.h"
#include "ui/message/ui_message.h"

namespace tenvo::minigame {
namespace {

using namespace poker_places;

constexpr uint32_t kMenuSlot = 0;
constexpr int32_t kQuestionRows = 2;
constexpr int32_t kListRows = 4;
constexpr int32_t kMenuTextSize = 28;
constexpr int32_t kMenuType = 0;
constexpr int32_t kListMenuY = 690;
constexpr float kQuestionY = 330.0f;
constexpr uint32_t kQuestionFlags = 0x801D;
constexpr float kBalloonRight = 1720.0f;
constexpr float kBalloonY = 235.0f;
constexpr int32_t kSoundAdvance = 10003;
// Kept apart from row ids, which start at 0, and from the cancel value -1, so one int can carry
// all three outcomes of TakeMenuAnswer.
constexpr int32_t kAnswerPending = -2;
constexpr int32_t kAnswerCancel = -1;
// StartHelp starts the help under this id and StateHelpWait finds it again by the same id; the two
// must stay in step.
constexpr uint32_t kHelpThread = 0xF0 + static_cast<uint32_t>(script::ThreadId::kThread1);
constexpr char kHelpFunction[] = "Poker_Help";

// The index of a key becomes the id of its row, and DecideMenu switches on that id. Reordering the
// keys here or in kRoundMenuKeys changes what a row does, not just its label.
constexpr const char* kMainMenuKeys[4] = {"TXT_MINIGAME_POKER_TEXT00", "TXT_MINIGAME_POKER_TEXT01",
                                          "TXT_MINIGAME_POKER_TEXT02", "TXT_MINIGAME_POKER_TEXT03"};
constexpr const char* kRoundMenuKeys[4] = {"TXT_MINIGAME_POKER_TEXT07", "TXT_MINIGAME_POKER_TEXT01",
                                           "TXT_MINIGAME_POKER_TEXT02", "TXT_MINIGAME_POKER_TEXT03"};
// Indexed by questionKind, so the order must match the kQuestion constants.
constexpr const char* kQuestionKeys[3] = {"TXT_MINIGAME_POKER_TEXT04", "TXT_MINIGAME_POKER_TEXT05",
                                          "TXT_MINIGAME_POKER_TEXT06"};

// A key without text in the tables comes back as the key itself, so the result is not null and a
// missing entry shows up on screen.
const char* Text(const char* key) {
  const char* text = datatable::Manager::FindText(vrx::NameHash(key));
  return text != nullptr ? text : key;
}

// The states below use this as their entry hook: menus and balloons are opened while the frame
// count is still 0, and answers are read in later frames.
bool FirstTalkFrame(const vrx::StateMachine<Poker, Poker::kMainStateCount>& machine) {
  return machine.GetFramesInState() == 0;
}

// A balloon without a text item, or whose text lacks the Sequence flag, counts as fully shown;
// otherwise StateDealerMessage would wait for letters that are not being counted.
bool BalloonTextShown(const ui::Popup& popup) {
  const vrx::ui::Text* text = popup.GetTextItem();
  if (text == nullptr || (text->textFlag & vrx::ui::Text::Sequence) == 0) return true;
  return text->shownLetters >= static_cast<float>(text->letterTotal);
}

}  // namespace

// Runs a medal action one level above the current state, unlike ApplyMessage's plain actions,
// which set medalAction and change over to kStateMedals. medalAction must be set before the push,
// as StateMedals reads it in its first frame.
void Poker::PushMedals(int32_t action) {
  medalAction = action;
  if (!mainMachine.PushState(kStateMedals)) {
    // All levels in use: the action runs its effect at once and nothing waits for its counts.
    VRX_LOG(3, "minigame: poker medal action %d could not be pushed; its counts are skipped", action);
    StartMedalAction(action);
  }
}

void Poker::DropLevel() { mainMachine.PopState(); }

// Starts the action in its first frame, then stays until counters.Step reports that the counting
// is done. Step already runs in that first frame, so an action with nothing to count can leave at
// once. The action number then picks the next state: a new run goes StartRun, message 17, action
// 0, kStateDeal.
void Poker::StateMedals(Poker* game, float dt) {
  if (FirstTalkFrame(game->mainMachine)) game->StartMedalAction(game->medalAction);
  if (!game->counters.Step(dt)) return;
  switch (game->medalAction) {
    case 0:
      game->mainMachine.ChangeState(kStateDeal);
      break;
    case 1:
    case 2:
      game->mainMachine.ChangeState(kStateHold);
      break;
    case 3:
      game->mainMachine.ChangeState(kStateFold);
      break;
    case 4:
      game->ResetRound();
      game->mainMachine.ChangeState(kStateMainMenu);
      break;
    default:
      // Other actions, such as 7 and 8, come in through PushMedals and have no next state of their
      // own, so the pushed level is taken off again.
      game->DropLevel();
      break;
  }
}

ui::Popup* Poker::FindDealerPopup() const {
  const ui::Manager* gameUi = ui::Manager::GetInstance();
  // Without a dealer no balloon is his: another speakerless balloon is left alone.
  if (gameUi == nullptr || dealerChrId == kNoDealer) return nullptr;
  for (ui::Popup* popup : gameUi->GetPopups()) {
    if (popup != nullptr && popup->GetSpeakerId() == dealerChrId) return popup;
  }
  return nullptr;
}

// Shows the balloon for messageId, waits for the player and hands over to ApplyMessage, which
// picks the next state. Callers set messageId before they change to this state. The balloon is
// looked up afresh in each frame, so no pointer to it is kept between frames.
void Poker::StateDealerMessage(Poker* game, float) {
  ui::Manager* gameUi = ui::Manager::GetInstance();
  ui::Popup* popup = game->FindDealerPopup();
  if (FirstTalkFrame(game->mainMachine)) {
    if (popup == nullptr && game->dealer != nullptr && gameUi != nullptr) popup = gameUi->GetPopup(game->dealer);
    if (popup == nullptr && game->dealer != nullptr) VRX_LOG(3, "ディーラーのポップアップが見つかりません。");
    const datatable::PokerMessage* row =
        game->table != nullptr ? game->table->FindMessage(static_cast<uint16_t>(game->dealerChrId), game->messageId)
                               : nullptr;
    if (popup == nullptr || row == nullptr || row->text == nullptr) {
      // Nothing to show: the message takes effect without waiting for a balloon.
      game->ApplyMessage(game->messageId);
      return;
    }
    // The text has to be set before the width is read, because the balloon is placed by its right
    // edge. A text 600 wide gives x = 1720 - 600 = 1120; without a text item x is 1720.
    popup->ResetFlags();
    popup->SetText("");
    popup->SetText(row->text);
    const vrx::ui::Text* text = popup->GetTextItem();
    gameUi->popupPosition[0] = kBalloonRight - (text != nullptr ? text->width : 0.0f);
    gameUi->popupPosition[1] = kBalloonY;
    popup->Open();
    // Goes back to 0 below, once the message has been advanced.
    gameUi->scriptWaiting = 1;
  }
  // The balloon has gone since the last frame. The message still takes effect, so the game does
  // not wait for a confirm that nothing on screen asks for.
  if (popup == nullptr) {
    game->ApplyMessage(game->messageId);
    return;
  }
  // The balloon may have taken the confirm itself and closed.
  const bool closed = popup->IsCloseRequested() || !popup->IsOpen();
  // Input is read only after the last letter has appeared, so a confirm pressed while the text is
  // still running does not advance the message here.
  if (!closed && !(BalloonTextShown(*popup) && game->ReadInput().confirm)) return;
  game->PlaySound(kSoundAdvance);
  if (gameUi != nullptr) gameUi->scriptWaiting = 0;
  if (!closed) popup->Close();
  game->ApplyMessage(game->messageId);
}

// Turns a message into the next state and sets what that state reads on entry: medalAction for
// kStateMedals, questionKind for kStateQuestion. The effect comes when the balloon is dismissed,
// or at once if there was none to show. An id without a case, such as 16, is logged and leads to
// the main menu.
void Poker::ApplyMessage(int32_t id) {
  int32_t next = kStateMainMenu;
  switch (id) {
    case 0:
    case 19:
      next = kStateMainMenu;
      break;
    case 1:
    case 2:
      // For these two messages the medal action has the same number as the message; both end in
      // kStateHold.
      medalAction = id;
      next = kStateMedals;
      break;
    case 3:
      FadeTo(selectItem, 0.0f, kFadeSeconds);
      medalAction = 3;
      next = kStateMedals;
      break;
    case 4:
      questionKind = kQuestionGiveUp;
      next = kStateQuestion;
      break;
    case 5:
      // questionKind is left as it stands here, while messages 4 and 20 set their own kind.
      next = kStateQuestion;
      break;
    case 6:
      next = kStateDealerTurn;
      break;
    case 7:
    case 8:
    case 9:
    case 10:
    case 11:
    case 12:
    case 13:
      // The result messages share one ending: both hands and both result items fade out before
      // kStateReset.
      for (vrx::ui::Item* item : {static_cast<vrx::ui::Item*>(playerHand), static_cast<vrx::ui::Item*>(playerResult),
                                  static_cast<vrx::ui::Item*>(dealerHand), static_cast<vrx::ui::Item*>(dealerResult)}) {
        FadeTo(item, 0.0f, kFadeSeconds);
      }
      next = kStateReset;
      break;
    case 14:
    case 18:
      medalAction = 4;
      next = kStateMedals;
      break;
    case 15:
      next = kStateDeal;
      break;
    case 17:
      medalAction = 0;
      next = kStateMedals;
      break;
    case 20:
      questionKind = kQuestionPlayOn;
      PushMedals(7);
      next = kStateQuestion;
      break;
    case 21:
      PushMedals(8);
      ResetRound();
      next = kStateMainMenu;
      break;
    case 22:
      next = kStateHold;
      break;
    default:
      VRX_LOG(3, "minigame: poker message %d leads nowhere; back to the main menu", id);
      break;
  }
  mainMachine.ChangeState(next);
}

// The slot is compared first because the ui manager may have given it to another menu; then the
// stored pointer is just dropped, without being followed or closed.
void Poker::CloseMenu() {
  if (menu == nullptr) return;
  ui::Manager* gameUi = ui::Manager::GetInstance();
  if (gameUi != nullptr && gameUi->GetMenu(kMenuSlot) == menu) menu->Close();
  menu = nullptr;
}

// Each row's id is its index in keys, which must hold kListRows entries. If no menu can be
// created, menu stays null and TakeMenuAnswer reports the first row in the next frame.
void Poker::OpenListMenu(const char* const* keys) {
  CloseMenu();
  ui::Manager* gameUi = ui::Manager::GetInstance();
  menu = gameUi != nullptr ? gameUi->CreateMenu(kMenuSlot, kListRows, kMenuTextSize, kMenuType) : nullptr;
  if (menu == nullptr) return;
  for (int32_t id = 0; id < kListRows; ++id) menu->AddItem(Text(keys[id]), id, 0);
  menu->Open(-1, kListMenuY, ui::ListMenuBase::kOpenCancellable, 0, nullptr);
}

// Reports kAnswerPending until the player decides or cancels. Any other answer also closes the
// menu and clears the pointer, so callers must act on it at once: a further call would read as row
// 0.
int32_t Poker::TakeMenuAnswer() {
  ui::Manager* gameUi = ui::Manager::GetInstance();
  // A menu taken from the slot by someone else reads as the first row.
  if (menu == nullptr || gameUi == nullptr || gameUi->GetMenu(kMenuSlot) != menu) {
    menu = nullptr;
    return 0;
  }
  int32_t answer = kAnswerPending;
  if (menu->cancelled) {
    answer = kAnswerCancel;
  } else if (menu->decided) {
    const ui::Menu::Item* row = menu->GetRow(static_cast<uint32_t>(menu->cursorIndex));
    answer = row != nullptr ? row->id : 0;
  }
  if (answer != kAnswerPending) CloseMenu();
  return answer;
}

void Poker::StateMainMenu(Poker* game, float) {
  if (FirstTalkFrame(game->mainMachine)) {
    // Marks that no round is running, so that StateHelpWait comes back to this menu and not to the
    // round menu.
    game->context = kContextIdle;
    game->OpenListMenu(kMainMenuKeys);
    return;
  }
  const int32_t answer = game->TakeMenuAnswer();
  if (answer != kAnswerPending) game->DecideMenu(false, answer);
}

// Leaves context alone on purpose of the way back: DecideMenu, AnswerQuestion and StateHelpWait
// read it to find the phase the menu was opened from.
void Poker::StateRoundMenu(Poker* game, float) {
  if (FirstTalkFrame(game->mainMachine)) {
    game->OpenListMenu(kRoundMenuKeys);
    return;
  }
  const int32_t answer = game->TakeMenuAnswer();
  if (answer != kAnswerPending) game->DecideMenu(true, answer);
}

// A run needs a medal row and a stake of at least the bet. With a bet of 10, a stake of 9 gives
// message 19 and the main menu again, while 10 gives message 17 and goes on to the deal. Nothing
// of the round is touched when the run is refused.
void Poker::StartRun() {
  const datatable::PokerMedal* medal = table != nullptr ? table->GetMedal() : nullptr;
  const int64_t bet = medal != nullptr ? medal->bet : 0;
  if (medal == nullptr || static_cast<int64_t>(GetStake()) < bet) {
    messageId = 19;
  } else {
    messageId = 17;
    SetRound(true);
    // The table needs no null test here: medal came from it and is known to be set in this branch.
    const datatable::PokerTrickLevel* trick = table->GetTrickLevel();
    trickLevel = trick != nullptr ? trick->startLevel : 0;
    cursor = 0;
    raised = folded = false;
  }
  mainMachine.ChangeState(kStateDealerMessage);
}

void Poker::StartHelp() {
  script::Manager* scripts = script::Manager::GetInstance();
  if (scripts == nullptr || script == nullptr ||
      !scripts->RunOnThread(kHelpThread, script, kHelpFunction, nullptr, nullptr, nullptr, 0)) {
    VRX_LOG(3, "minigame: the poker help \"%s\" did not start", kHelpFunction);
  }
  // Taken even when the help did not start: StateHelpWait then finds no running thread and returns
  // to the menu.
  mainMachine.ChangeState(kStateHelpWait);
}

// Rows 1 and 2 do the same in both menus; row 0 and the way out depend on roundMenu. A cancel
// arrives as -1 and falls into the default case together with row 3.
void Poker::DecideMenu(bool roundMenu, int32_t id) {
  switch (id) {
    case 0:
      if (!roundMenu) {
        StartRun();
        break;
      }
      // Giving up is asked first: message 4 sets kQuestionGiveUp and leads to kStateQuestion.
      messageId = 4;
      mainMachine.ChangeState(kStateDealerMessage);
      break;
    case 1:
      StartHelp();
      break;
    case 2:
      mainMachine.ChangeState(kStateTutorialOpen);
      break;
    default:
      // Row 3 or a cancel: the table is left, or the round goes on where it was.
      if (!roundMenu) {
        mainMachine.ChangeState(kStateClosing);
      } else {
        mainMachine.ChangeState(context == kContextHold ? kStateHold : kStateChooseFive);
      }
      break;
  }
}

// A thread that cannot be found counts as finished, just like one that has stopped running, so the
// wait cannot hang on a help that is gone.
void Poker::StateHelpWait(Poker* game, float) {
  const script::Manager* scripts = script::Manager::GetInstance();
  const script::Thread* thread = scripts != nullptr ? scripts->FindNamedThread(kHelpThread) : nullptr;
  if (thread != nullptr && (thread->GetRunState() & vrx::script::ThreadState::kRunning) != 0) return;
  game->mainMachine.ChangeState(game->context == kContextIdle ? kStateMainMenu : kStateRoundMenu);
}

// Opens the message and a two-row menu together, then polls the menu. Row 0 is yes; a cancel gives
// -1 and therefore counts as no.
void Poker::StateQuestion(Poker* game, float) {
  ui::Manager* gameUi = ui::Manager::GetInstance();
  if (FirstTalkFrame(game->mainMachine)) {
    game->CloseMenu();
    game->menu = gameUi != nullptr ? gameUi->CreateMenu(kMenuSlot, kQuestionRows, kMenuTextSize, kMenuType) : nullptr;
    if (game->menu == nullptr) return;
    game->menu->AddItem(Text("TXT_YES"), 0, 0);
    game->menu->AddItem(Text("TXT_NO"), 1, 0);
    // A kind outside the three keys falls back to the first text, which keeps the array index in
    // range.
    const int32_t kind = game->questionKind >= 0 && game->questionKind <= 2 ? game->questionKind : 0;
    ui::Message* message = gameUi->GetMessage();
    message->Reset();
    message->SetPosition(-1.0f, kQuestionY);
    message->SetFlags(kQuestionFlags);
    message->SetText(Text(kQuestionKeys[kind]));
    message->Open(nullptr);
    game->menu->Open(-1, -1, ui::ListMenuBase::kOpenCancellable, 0, nullptr);
    return;
  }
  const int32_t answer = game->TakeMenuAnswer();
  if (answer == kAnswerPending) return;
  if (gameUi != nullptr) gameUi->GetMessage()->Close();
  game->AnswerQuestion(answer == 0);
}

// Most answers go through a dealer message, which carries out the effect in ApplyMessage; a no to
// giving up or folding returns straight to the game.
void Poker::AnswerQuestion(bool yes) {
  switch (questionKind) {
    case kQuestionGiveUp:
      if (yes) {
        messageId = 21;
      } else {
        // Back to the phase the round menu was opened from, so that the run can go on.
        mainMachine.ChangeState(context == kContextHold ? kStateHold : kStateChooseFive);
        return;
      }
      break;
    case kQuestionPlayOn:
      if (yes) {
        // Playing on deals anew with message 15, which goes directly to kStateDeal. A fresh run
        // uses message 17 and passes through medal action 0 first. The trick level is not set back
        // here, as StartRun does.
        NewDeal();
        SetRound(true);
        cursor = 0;
        resetTurned = raised = false;
        messageId = 15;
      } else {
        messageId = 18;
      }
      break;
    default:
      // The fold question. Yes leads through message 3 to medal action 3 and then kStateFold; no
      // returns to the hold phase.
      if (!yes) {
        mainMachine.ChangeState(kStateHold);
        return;
      }
      messageId = 3;
      break;
  }
  mainMachine.ChangeState(kStateDealerMessage);
}

}  // namespace tenvo::minigame
