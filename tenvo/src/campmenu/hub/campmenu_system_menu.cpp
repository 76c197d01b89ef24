/*
 * Runs the camp's system page as a state machine over a list of command rows. Init builds the
 * layout and list, open waits for the intro and the other pages, and main polls the list and hands
 * the chosen row to its own state. That state drives a save flow dialog, a child screen or a
 * confirmation, and mostly comes back to main, whose first frame turns the input on again. Leaving
 * for another map, the title or the desktop does not come back. The row index ties rows, text keys
 * and command states together, so their orders must agree.
 */
#include "campmenu/hub/campmenu_system_menu.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <utility>

#include "campmenu/hub/campmenu_camp_menu.h"
#include "campmenu/hub/campmenu_saving.h"
#include "campmenu/option/campmenu_option_link.h"
#include "campmenu/option/campmenu_option_menu.h"
#include "core/debug/debug_print.h"
#include "core/app/framework.h"
#include "core/input/input.h"
#include "core/ui/ui_animationclip.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_manager.h"
#include "core/ui/ui_number.h"
#include "core/ui/ui_text.h"
#include "core/ui/ui_window.h"
#include "core/text/vrx_hash.h"
#include "core/math/vrx_tween.h"
#include "datatable/manager/datatable_manager.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "notemenu/notemenu_note_menu.h"
#include "platform/vectormath/vectormath.h"
#include "savedata/savedata_manager.h"
#include "savedata/savedata_saveload_state.h"
#include "sound/sound_manager.h"
#include "ui/list/ui_menu.h"
#include "ui/manager/ui_manager.h"
#include "ui/message/ui_message.h"

namespace tenvo::campmenu {
namespace {

constexpr int32_t kSystemSeDecided = 10000;
constexpr int32_t kSystemSeCancelled = 10001;
constexpr int32_t kSystemSeCursor = 10002;
constexpr int32_t kSystemSeRefused = 10019;

// The row window's texture rows, unfocused and focused, on windows of the three-part type.
constexpr int32_t kRowWindowType = 2;
constexpr float kRowUvY = 704.0f;
constexpr float kFocusedRowUvY = 802.0f;

// The confirmations: the page dims behind a message at y 400 with the choice below it.
constexpr float kConfirmFadeAlpha = 0.25f;
constexpr float kConfirmFadeTime = 0.1f;
constexpr float kConfirmMessageY = 400.0f;
constexpr uint32_t kConfirmMessageFlags = 0x801D;
constexpr uint32_t kConfirmMenuSlot = 0;
constexpr int32_t kQuitButtonRows = 2;
constexpr int32_t kQuitButtonTextSize = 27;
constexpr int32_t kQuitButtonType = 2;
constexpr uint32_t kQuitButtonFlags = 3;
constexpr int32_t kAnswerYes = 1;
constexpr int32_t kAnswerNo = 0;
constexpr int32_t kAnswerCancelled = -1;
// Pending and cancelled are both negative but not alike: pending keeps a confirmation state
// polling, while cancelled ends it the way a no does.
constexpr int32_t kAnswerPending = -2;

// A loaded save hides the screen bars while the field loads its map.
constexpr float kLoadBarsTime = 1.5f;
constexpr int32_t kSystemBarsAll = 2;
constexpr float kSystemBarSize = 300.0f;

// The option screen's outro and last states: the page comes back as soon as it plays its outro.
constexpr int32_t kOptionsLeaving = OptionMenu::kStateClosing;

// From 1,000 hours on the page shows 999:59:59.
constexpr double kPlayTimeLimit = 1000.0 * 3600.0;

// Keys built from a row index with a fixed format.
void SystemCommandKey(char (&out)[48], const char* prefix, int32_t index) {
  // The longest prefix used here has 26 characters; with up to 11 for the number and the
  // terminator that makes 38, which fits the 48 of the buffer.
  std::snprintf(out, sizeof out, "%s%d", prefix, index);
}

// A null parent counts as a miss, so the result of one lookup can be passed straight into the
// next; a miss is logged by name and returned as null.
vrx::ui::Item* FindSystemItem(vrx::ui::Item* within, const char* name, int32_t depth) {
  vrx::ui::Item* item = within != nullptr ? within->Find(name, depth, false) : nullptr;
  if (item == nullptr) VRX_LOG(3, kMessageSystemItemMissing, name);
  return item;
}

// Compares the type hash before the static cast, so a missing item and one of another type both
// come back as null and callers need a single check.
template <typename T>
T* SystemItemAs(vrx::ui::Item* item, uint32_t typeHash) {
  return item != nullptr && item->GetTypeHash() == typeHash ? static_cast<T*>(item) : nullptr;
}

// Shows the text of a key in a text element, keeping the key for a language reload.
void SystemSetKeyText(vrx::ui::Text* text, uint32_t keyHash) {
  if (text == nullptr) return;
  text->strKeyHash = keyHash;
  text->SetText(datatable::Manager::FindText(keyHash));
}

// Lets a state ask for a clip that a layout may lack, as StateOpen does for "brink".
bool SystemHasClip(const vrx::ui::Layout& layout, const char* name) {
  for (const vrx::ui::AnimationClip* clip : layout.clips) {
    if (clip != nullptr && std::strcmp(clip->name.CStr(), name) == 0) return true;
  }
  return false;
}

// The game's own UI manager with messages, menus and screen bars; vrx::ui::Manager is another
// class, used here for layouts and cloned items.
ui::Manager* SystemGameUi() { return ui::Manager::GetInstance(); }

}  // namespace

// ---- The list ----

SystemMenu::ListMenu::ListMenu(vrx::ui::Item* listItem, std::function<void()> onCursorMoved)
    : onCursorMoved_(std::move(onCursorMoved)) {
  // On failure the constructor stops before making rows or opening, which leaves a list object the
  // page can still hold and update.
  if (!SetupList(listItem, kVisibleRows, kRowPitch)) {
    VRX_LOG(3, kMessageSystemItemMissing, "list>items");
    return;
  }
  rowHolder->flags |= vrx::ui::kItemFlagSpecularPlusParent;
  const vrx::ui::Item* rowTemplate = FindSystemItem(listItem, "item_template", vrx::ui::kFindWholeTree);
  ClearItems();
  vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance();
  // A missing template or UI manager ends the loop before its first pass, so the list opens
  // without rows; a single failed clone costs just that row.
  for (int32_t index = 0; index < kCommandCount && rowTemplate != nullptr && ui != nullptr; ++index) {
    vrx::ui::Item* copy = ui->CloneItem(rowTemplate, true);
    if (copy == nullptr) continue;
    auto* row = new (std::nothrow) ListItem(copy, index);
    if (row == nullptr) {
      // The row takes ownership of the copy when it is constructed; if its allocation failed, the
      // copy has no owner yet and must be freed here.
      delete copy;
      continue;
    }
    AddItem(row);
  }
  SetCursorIndex(0, 0, false);
  // Rows are built in the unfocused look, so the row under the cursor is given its focus by hand.
  if (ui::ListMenuItem* row = GetCursorItem()) row->OnFocus();
  Open(kOpenFlags);
}

SystemMenu::ListMenu::~ListMenu() { ClearItems(); }

// Runs the page's callback, which renews the help line and the greyed rows, before the cursor
// sound; other kinds of notification are ignored.
void SystemMenu::ListMenu::OnNotify(int32_t kind) {
  if (kind != kNotifyCursorMoved) return;
  if (onCursorMoved_) onCursorMoved_();
  sound::PlaySE(kSystemSeCursor);
}

SystemMenu::ListItem::ListItem(vrx::ui::Item* copy, int32_t rowIndex) : root(copy), index(rowIndex) {
  // The index serves as the row's id, its command number and the suffix of its text key: row 3
  // reads TXT_CAMP_SYSTEM_ITEM_3.
  id = rowIndex;
  root->SetHidden(false);
  window = SystemItemAs<vrx::ui::Window>(root->Find("window", vrx::ui::kFindWholeTree, false), vrx::ui::kWindowTypeHash);
  text = SystemItemAs<vrx::ui::Text>(root->Find("text", vrx::ui::kFindWholeTree, false), vrx::ui::kTextTypeHash);
  char key[48];
  SystemCommandKey(key, "TXT_CAMP_SYSTEM_ITEM_", index);
  SystemSetKeyText(text, vrx::NameHash(key));
  ShowFocus(false);
}

// Frees the cloned element tree the row took over in its constructor; window and text point into
// that tree and are not freed separately.
SystemMenu::ListItem::~ListItem() { delete root; }

void SystemMenu::ListItem::OnFocus() { ShowFocus(true); }

void SystemMenu::ListItem::OnUnfocus() { ShowFocus(false); }

void SystemMenu::ListItem::ShowFocus(bool focus) {
  // A window of another type keeps its texture rectangle, and the row then shows focus by the
  // specular flag alone.
  if (window != nullptr && window->GetWindowType() == kRowWindowType) {
    for (uint32_t part = 0; part < window->GetPartCount(); ++part) {
      vrx::ui::Window::PartRenderer* renderer = window->GetPart(part);
      // Only y differs between the two looks; w takes the window's height in both.
      renderer->textureRect.y = focus ? kFocusedRowUvY : kRowUvY;
      renderer->textureRect.w = window->height;
    }
  }
  if (focus) {
    root->flags |= vrx::ui::kItemFlagSpecularPlusParent;
  } else {
    root->flags &= ~vrx::ui::kItemFlagSpecularPlusParent;
  }
}

// ---- The page ----

SystemMenu::SystemMenu(CampMenu* hub) : PageMenu(kPageId, hub, kStateClose, "system") {
  stateMachine.states[kStateInit] = &StateInit;
  stateMachine.states[kStateOpen] = &StateOpen;
  stateMachine.states[kStateWaitScript] = &StateWaitScript;
  stateMachine.states[kStateMain] = &StateMain;
  stateMachine.states[kStateSave] = &StateSave;
  stateMachine.states[kStateLoadGame] = &StateLoadGame;
  stateMachine.states[kStateDelete] = &StateDelete;
  stateMachine.states[kStateNotebook] = &StateNotebook;
  stateMachine.states[kStateOptions] = &StateOptions;
  stateMachine.states[kStateReturnTitle] = &StateReturnTitle;
  stateMachine.states[kStateExitGame] = &StateExitGame;
  stateMachine.states[kStateExit] = &StateExit;
  stateMachine.states[kStateExitWait] = &StateExitWait;
  stateMachine.states[kStateCloseConfirm] = &StateCloseConfirm;
  stateMachine.states[kStateLeaveCheck] = &StateLeaveCheck;
  stateMachine.states[kStateClose] = &StateClose;
  // The finished state has no handler. StateClose ends here after the outro, and a successful load
  // comes here directly.
  stateMachine.states[kStateFinished] = nullptr;
}

SystemMenu::~SystemMenu() {
  DetachLoadJobs();
  // The page owns the list, and the list's callback holds a bare pointer to the page, so the list
  // must not outlive it.
  delete list;
  list = nullptr;
}

bool SystemMenu::Open() {
  // Going through the init state again on a reopening keeps an existing layout but makes a new
  // list.
  stateMachine.Reset(kStateInit);
  return true;
}

bool SystemMenu::Close() {
  stateMachine.Reset(kStateClose);
  return true;
}

void SystemMenu::Update(float dt) {
  PageMenu::Update(dt);
  if (list == nullptr) return;
  list->Update(dt);
  const int32_t state = stateMachine.GetCurrentState();
  // This is a range test on state numbers: a state that should show the running clock must be
  // numbered between kStateOpen and kStateClose.
  if (state >= kStateOpen && state <= kStateClose) ShowPlayTime();
}

void SystemMenu::LoadResources() {
  vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance();
  // The id is set only when registration succeeds; StateInit takes an id of 0 as having no layout
  // to create.
  if (ui != nullptr && ui->RegisterLayout(kLayoutPath, kLayoutId)) layoutId = kLayoutId;
}

menu::MenuBase* SystemMenu::NewMenu(int32_t id) {
  // Ids other than the two child screens give null, as does a failed allocation. StateMain opens
  // the screens, and the notebook and option states find them again, by the same ids.
  switch (id) {
    case kNotebookId: return new (std::nothrow) notemenu::NoteMenu(notemenu::NoteMenu::kTypeHelp, notemenu::NoteMenu::kNoPage);
    case kOptionsId: return new (std::nothrow) OptionMenu(0);
    default: return nullptr;
  }
}

// ---- Rows, help and play time ----

bool SystemMenu::IsCommandGreyed(int32_t command) {
  const savedata::Manager* save = savedata::Manager::GetInstance();
  switch (command) {
    case kCommandSave: return !IsSavingAllowed();
    // Loading and deleting need just an idle save flow. During a turn battle the save row is
    // therefore greyed while these two can stay available.
    case kCommandLoad:
    case kCommandDelete: return save == nullptr || !save->saveLoad.IsIdle();
    default: return false;
  }
}

void SystemMenu::RefreshGreyedRows() {
  if (list == nullptr) return;
  for (ui::ListMenuItem* row : list->rows) {
    const int32_t command = static_cast<ListItem*>(row)->index;
    // Rows numbered after delete have no greying condition, so the commands that have one must
    // keep the lowest numbers.
    if (command > kCommandDelete) continue;
    // The flag is cleared and the row refreshed before the test, so a row that has become
    // available again loses its greyed look.
    row->flags &= ~ui::ListMenuItem::kFlagGreyed;
    row->Refresh();
    if (!IsCommandGreyed(command)) continue;
    row->flags |= ui::ListMenuItem::kFlagGreyed;
    row->Refresh();
  }
}

void SystemMenu::UpdateHelpText() {
  // The help element belongs to the camp's layout, not to this page, and is skipped when there is
  // no camp.
  vrx::ui::Text* help = camp != nullptr ? camp->helpText : nullptr;
  if (help != nullptr && list != nullptr) {
    char key[48];
    SystemCommandKey(key, "TXT_CAMP_SYSTEM_MENU_HELP_", list->cursorIndex);
    help->SetHidden(false);
    SystemSetKeyText(help, vrx::NameHash(key));
  }
  // Greying is renewed along with the help text, so a change in the save flow shows when the
  // cursor moves or the main state starts, not at the very moment it happens.
  RefreshGreyedRows();
}

void SystemMenu::HideHelpText() {
  if (camp != nullptr && camp->helpText != nullptr) camp->helpText->SetHidden(true);
}

SystemMenu::PlayTime SystemMenu::SplitPlayTime(double seconds) {
  PlayTime time;
  // NaN, infinity and negative times leave here with a default PlayTime, because converting them
  // to an unsigned integer would not be defined.
  if (!std::isfinite(seconds) || seconds < 0.0) return time;
  // The limit is 3,600,000 seconds. Testing it before the conversion keeps the value in range and
  // the hours at three digits or fewer.
  if (seconds >= kPlayTimeLimit) return PlayTime{999, 59, 59};
  const auto whole = static_cast<uint64_t>(seconds);
  // For 3725.9 seconds, whole is 3725 and minutes is 62, which gives 1 hour, 2 minutes and 5
  // seconds; the fraction is cut off, not rounded.
  const uint64_t minutes = whole / 60;
  time.seconds = static_cast<uint32_t>(whole % 60);
  time.hours = static_cast<uint32_t>(minutes / 60);
  time.minutes = static_cast<uint32_t>(minutes % 60);
  return time;
}

void SystemMenu::ShowPlayTime() {
  const savedata::Manager* save = savedata::Manager::GetInstance();
  if (save == nullptr || timeItem == nullptr) return;
  const PlayTime time = SplitPlayTime(save->GetLiveImage().playTime);
  const uint32_t parts[3] = {time.hours, time.minutes, time.seconds};
  static constexpr const char* kDigits[3] = {"num_0", "num_1", "num_2"};
  for (int32_t i = 0; i < 3; ++i) {
    auto* number = SystemItemAs<vrx::ui::Number>(timeItem->Find(kDigits[i], vrx::ui::kFindWholeTree, false),
                                           vrx::ui::kNumberTypeHash);
    if (number == nullptr) continue;
    char digits[16];
    // Two digits are the minimum, not the limit: 7 hours read "07" and 123 hours read "123".
    std::snprintf(digits, sizeof digits, "%02u", parts[i]);
    // Update calls this every frame, so unchanged digits are skipped and a new layout is asked for
    // only when the text differs.
    if (std::strcmp(number->text.CStr(), digits) == 0) continue;
    number->text = digits;
    number->layoutNeeded = true;
  }
}

// ---- Helpers of the states ----

void SystemMenu::PlayClip(const char* name) {
  if (layout != nullptr) layout->PlayAnimationClip(name);
}

void SystemMenu::PlayHubClip(const char* name) {
  // Plays on the camp's layout, where the clips "gear_in" and "gear_out" are asked for; PlayClip
  // works on the page's own.
  vrx::ui::Layout* hubLayout = camp != nullptr ? camp->GetLayout() : nullptr;
  if (hubLayout != nullptr) hubLayout->PlayAnimationClip(name);
}

// Clears the page away for a dialog or the notebook. A state that calls this must call
// ReturnFromDialog before going back to main, or the page stays in its outro pose.
void SystemMenu::LeaveForDialog() {
  PlayClip("out");
  if (camp != nullptr) camp->ShowHelpLine(false);
  PlayHubClip("gear_out");
}

void SystemMenu::ReturnFromDialog() {
  PlayClip("in");
  if (camp != nullptr) camp->ShowHelpLine(true);
  PlayHubClip("gear_in");
}

bool SystemMenu::IsDialogClosed() {
  const savedata::Manager* save = savedata::Manager::GetInstance();
  // Without a manager the dialog counts as closed, matching RequestDialog, which then counts it as
  // requested; the state goes back to main instead of waiting for ever.
  return save == nullptr || save->saveLoad.dialogFinished != 0;
}

void SystemMenu::SetInputEnable(bool enable) {
  if (list != nullptr) list->SetInputEnable(enable);
}

void SystemMenu::FadeTo(float alpha) {
  // Callers pass 0.25 to dim the page behind a question and 0 to clear it again.
  if (fadeItem != nullptr) fadeItem->alpha.Start(alpha, kConfirmFadeTime, vrx::kEasingLinear);
}

menu::MenuBase* SystemMenu::FindChildMenu(int32_t id) const {
  // Null means that no child with this id is there; the notebook and option states take that as
  // the screen having closed.
  for (menu::MenuBase* child : GetChildren()) {
    if (child->GetMenuId() == id) return child;
  }
  return nullptr;
}

void SystemMenu::OpenConfirmation(const char* textKey, bool buttons) {
  // Both kinds of choice are read and closed through the same menu slot, so the states need not
  // know which one was opened.
  FadeTo(kConfirmFadeAlpha);
  ui::Manager* gameUi = SystemGameUi();
  if (gameUi == nullptr) return;
  float y = kConfirmMessageY;
  if (ui::Message* message = gameUi->GetMessage()) {
    message->ResetFlags();
    message->SetPosition(-1.0f, kConfirmMessageY);
    message->SetText(datatable::Manager::FindText(vrx::NameHash(textKey)));
    message->SetFlags(kConfirmMessageFlags);
    message->Open(nullptr);
    // The choice goes directly below the message: with a frame 120 high, y becomes 400 + 120 =
    // 520. Without a message or frame it stays at 400.
    if (message->GetFrame() != nullptr) y += message->GetFrame()->height;
  }
  if (!buttons) {
    gameUi->OpenYesNoMenu(kConfirmMenuSlot, y);
    return;
  }
  ui::Menu* menu = gameUi->CreateMenu(kConfirmMenuSlot, kQuitButtonRows, kQuitButtonTextSize, kQuitButtonType);
  if (menu == nullptr) return;
  // ReadConfirmation takes row id 0 as yes and other ids as no, so the ids given here must keep
  // that order.
  menu->AddItem(datatable::Manager::FindText(vrx::NameHash("TXT_YES")), 0, 0);
  menu->AddItem(datatable::Manager::FindText(vrx::NameHash("TXT_NO")), 1, 0);
  menu->Open(-1, static_cast<int32_t>(y), kQuitButtonFlags, 0, nullptr);
}

int32_t SystemMenu::ReadConfirmation() {
  ui::Manager* gameUi = SystemGameUi();
  const ui::Menu* menu = gameUi != nullptr ? gameUi->GetMenu(kConfirmMenuSlot) : nullptr;
  // Without a choice there is nothing to agree to.
  if (menu == nullptr) return kAnswerNo;
  // Cancelling is tested ahead of the decision, so a menu that reports both counts as cancelled.
  if (menu->cancelled) return kAnswerCancelled;
  if (!menu->decided) return kAnswerPending;
  const ui::ListMenuItem* row = menu->GetCursorItem();
  // A decided menu without a row under the cursor counts as no, so a missing row cannot quit the
  // game or drop the running session.
  return row != nullptr && row->id == 0 ? kAnswerYes : kAnswerNo;
}

void SystemMenu::PostWindowClose() {
  // StateExitWait calls this on each frame once the sound has ended; the latch lets a single close
  // request through.
  if (closePosted_) return;
  closePosted_ = true;
  OptionCloseMainWindow();
}

// ---- States ----

void SystemMenu::StateInit(Self* base, float) {
  auto* self = static_cast<SystemMenu*>(base);
  // Stays in this state, frame after frame, until the page's resources are loaded.
  if (!self->IsLoaded()) return;
  vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance();
  if (self->layout == nullptr && ui != nullptr && self->layoutId != 0) {
    self->layout = ui->CreateLayout(self->layoutId, kLayoutGroupMask, true);
  }
  vrx::ui::Item* root = self->layout != nullptr ? self->layout->root : nullptr;
  if (root == nullptr) {
    // Nothing to show or choose: the camp goes on without the page.
    VRX_LOG(3, kMessageSystemLayoutMissing, kLayoutId);
    // StateClose copes with a missing layout: its clips are skipped and it finishes on the frame
    // after its first.
    self->stateMachine.Reset(kStateClose);
    return;
  }
  self->listItem = FindSystemItem(root, "list", vrx::ui::kFindWholeTree);
  // Searched below the list element; if "list" was not found, this lookup just logs a second miss.
  self->timeItem = FindSystemItem(self->listItem, "time", 1);
  self->fadeItem = FindSystemItem(root, "fade", vrx::ui::kFindWholeTree);
  // A list from an earlier opening is dropped first, since its rows and its holder were set up
  // then.
  delete self->list;
  self->list = new (std::nothrow) ListMenu(self->listItem, [self] { self->UpdateHelpText(); });
  // Input stays off through the intro and a possible script; the first frame of StateMain turns it
  // on.
  self->SetInputEnable(false);
  self->RefreshGreyedRows();
  self->layout->ShowAnimationClipStart("in");
  self->PlayClip("gear0_loop");
  self->PlayClip("gear1_loop");
  self->PlayClip("gear2_loop");
  self->stateMachine.ChangeState(kStateOpen);
}

void SystemMenu::StateOpen(Self* base, float) {
  auto* self = static_cast<SystemMenu*>(base);
  if (self->IsFirstFrame()) {
    self->PlayClip("in");
    // The clip is optional, so the layout is asked for it first.
    if (self->layout != nullptr && SystemHasClip(*self->layout, "brink")) self->PlayClip("brink");
    self->PlayHubClip("gear_in");
    return;
  }
  if (self->layout != nullptr && self->layout->IsAnimationClipPlaying("in")) return;
  // The page takes input once every other camp page has finished closing.
  if (self->camp != nullptr && self->camp->CountOpenPages() != 1) return;
  self->stateMachine.ChangeState(kStateMain);
  // Main is set first and the script state pushed on top of it, so popping that state later lands
  // in main.
  if (self->camp != nullptr && self->camp->RunOnCampMenuOpen(kOpenHookTab)) self->stateMachine.PushState(kStateWaitScript);
}

void SystemMenu::StateWaitScript(Self* base, float) {
  auto* self = static_cast<SystemMenu*>(base);
  // Without a camp there is no script to wait for, and the state pops at once.
  if (self->camp != nullptr && self->camp->IsCampScriptRunning()) return;
  self->stateMachine.PopState();
}

void SystemMenu::StateMain(Self* base, float) {
  auto* self = static_cast<SystemMenu*>(base);
  if (self->IsFirstFrame()) {
    // States that go back to main rely on this: they left with the input off and do not turn it on
    // themselves.
    self->SetInputEnable(true);
    self->UpdateHelpText();
    return;
  }
  ListMenu* list = self->list;
  if (list == nullptr) return;
  // Cancelling is looked at before a decision and wins if the list reports both.
  if (list->cancelled) {
    self->SetInputEnable(false);
    self->stateMachine.PushState(kStateLeaveCheck);
    sound::PlaySE(kSystemSeCancelled);
    return;
  }
  if (!list->decided) return;
  self->SetInputEnable(false);
  const auto* row = static_cast<const ListItem*>(list->GetCursorItem());
  // A greyed row can still be picked with the cursor; the refusal happens here, and the list gets
  // its input back.
  if (row == nullptr || (row->flags & ui::ListMenuItem::kFlagGreyed) != 0) {
    self->SetInputEnable(true);
    sound::PlaySE(kSystemSeRefused);
    return;
  }
  // The row's index picks the entry at the same place, so index 3 leads to kStateNotebook. The
  // table must follow the order of the command numbers.
  static constexpr int32_t kCommandStates[kCommandCount] = {kStateSave,    kStateLoadGame,    kStateDelete,  kStateNotebook,
                                                             kStateOptions, kStateReturnTitle, kStateExitGame};
  const int32_t child = row->index == kCommandNotebook ? kNotebookId : row->index == kCommandOptions ? kOptionsId : -1;
  // The child screen is opened before the state changes, so a failure leaves the page in main with
  // nothing to undo.
  if (child >= 0 && !self->OpenMenu(child)) {
    // The screen could not be made: the list stays.
    self->SetInputEnable(true);
    sound::PlaySE(kSystemSeRefused);
    return;
  }
  self->stateMachine.ChangeState(kCommandStates[row->index]);
  sound::PlaySE(kSystemSeDecided);
}

bool SystemMenu::RequestDialog(int32_t state) {
  // The first frame clears the mark left by an earlier dialog, so a state has to call this from
  // its first frame on.
  if (IsFirstFrame()) dialogRequested_ = false;
  if (dialogRequested_) return true;
  savedata::Manager* save = savedata::Manager::GetInstance();
  // With no manager to ask, the request counts as made, and IsDialogClosed then lets the state
  // end.
  if (save == nullptr) {
    dialogRequested_ = true;
  } else if (save->IsFree()) {
    // While the flow is busy or turns the request down, the mark stays false and the next frame
    // tries again.
    if (state == kStateSave) {
      dialogRequested_ = save->RequestSave(0);
    } else if (state == kStateLoadGame) {
      dialogRequested_ = save->RequestLoad(0);
    } else {
      // The delete dialog is requested from the flow directly, so the finished mark and the result
      // are reset by hand; otherwise the end of an earlier dialog would be read as the end of this
      // one.
      save->saveLoad.dialogFinished = 0;
      save->saveLoad.lastResult = savedata::SaveLoadState::kResultFailure;
      save->saveLoad.Request(savedata::SaveLoadState::kDeleteDialog, true);
      dialogRequested_ = true;
    }
  }
  return dialogRequested_;
}

void SystemMenu::StateSave(Self* base, float) {
  auto* self = static_cast<SystemMenu*>(base);
  if (self->IsFirstFrame()) self->LeaveForDialog();
  // The dialog's result is only read once the flow took the request and has finished it.
  if (!self->RequestDialog(kStateSave) || self->IsFirstFrame()) return;
  if (!IsDialogClosed()) return;
  self->ReturnFromDialog();
  self->stateMachine.ChangeState(kStateMain);
}

void SystemMenu::StateLoadGame(Self* base, float) {
  auto* self = static_cast<SystemMenu*>(base);
  savedata::Manager* save = savedata::Manager::GetInstance();
  if (self->IsFirstFrame()) self->LeaveForDialog();
  // RequestDialog has to stand on the left: it must also run in the first frame, where it clears
  // the old mark. That frame then stops here without reading the dialog's end.
  if (!self->RequestDialog(kStateLoadGame) || self->IsFirstFrame()) return;
  if (!IsDialogClosed()) return;
  const bool loaded = save != nullptr && save->saveLoad.lastResult == savedata::SaveLoadState::kResultSuccess;
  fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  // A missing save-data manager makes loaded false, so past this point save is not null.
  if (!loaded || field == nullptr) {
    self->ReturnFromDialog();
    self->stateMachine.ChangeState(kStateMain);
    return;
  }
  // One byte longer than the saved field and filled with zeros, so the name is terminated even
  // when it takes up the whole field.
  char mapName[sizeof save->field.mapName + 1] = {};
  std::memcpy(mapName, save->field.mapName, sizeof save->field.mapName);
  field->LoadFromSaveData(mapName);
  // The page finishes without an outro or a return from the dialog, as the loaded map replaces the
  // camp's surroundings.
  self->stateMachine.ChangeState(kStateFinished);
  if (ui::Manager* gameUi = SystemGameUi()) gameUi->SetScreenBars(false, kLoadBarsTime, kSystemBarsAll, kSystemBarSize);
}

void SystemMenu::StateDelete(Self* base, float) {
  auto* self = static_cast<SystemMenu*>(base);
  if (self->IsFirstFrame()) self->LeaveForDialog();
  if (!self->RequestDialog(kStateDelete) || self->IsFirstFrame()) return;
  // The result of the deletion is not looked at: success, failure and cancelling all lead back to
  // the list.
  if (!IsDialogClosed()) return;
  self->ReturnFromDialog();
  self->stateMachine.ChangeState(kStateMain);
}

void SystemMenu::StateNotebook(Self* base, float) {
  auto* self = static_cast<SystemMenu*>(base);
  if (self->IsFirstFrame()) self->LeaveForDialog();
  menu::MenuBase* notebook = self->FindChildMenu(kNotebookId);
  // Waits only while the notebook exists and is unfinished; one that is already gone counts as
  // closed.
  if (notebook != nullptr && !notebook->IsFinished()) return;
  self->ReturnFromDialog();
  self->stateMachine.ChangeState(kStateMain);
}

void SystemMenu::StateOptions(Self* base, float) {
  auto* self = static_cast<SystemMenu*>(base);
  if (self->IsFirstFrame()) {
    // Unlike the dialogs, the option screen leaves the camp's gear clips and help line alone and
    // hides just the help text.
    self->PlayClip("out");
    self->HideHelpText();
    return;
  }
  auto* options = static_cast<OptionMenu*>(self->FindChildMenu(kOptionsId));
  // The comparison relies on the option menu numbering its outro and the states after it last.
  if (options != nullptr && options->stateMachine.GetCurrentState() < kOptionsLeaving) return;
  self->PlayClip("in");
  self->UpdateHelpText();
  self->stateMachine.ChangeState(kStateMain);
}

void SystemMenu::StateReturnTitle(Self* base, float) {
  auto* self = static_cast<SystemMenu*>(base);
  if (self->IsFirstFrame()) {
    self->OpenConfirmation("TXT_CAMP_SYSTEM_MENU_CONFIRM_RETURN_TITLE", false);
    return;
  }
  // After a yes the page stays in this state until it is taken down; without this check the same
  // answer would ask for the map jump again on the next frame.
  if (self->titleRequested_) return;
  const int32_t answer = ReadConfirmation();
  if (answer == kAnswerPending) return;
  if (answer != kAnswerYes) {
    self->stateMachine.ChangeState(kStateMain);
    // Main is put underneath and the closing state on top, so the list gets its input back only
    // after the message and choice are gone.
    self->stateMachine.PushState(kStateCloseConfirm);
    return;
  }
  self->titleRequested_ = true;
  self->FadeTo(0.0f);
  if (ui::Manager* gameUi = SystemGameUi()) {
    if (ui::Message* message = gameUi->FindMessage()) message->Close();
    if (ui::Menu* menu = gameUi->GetMenu(kConfirmMenuSlot)) menu->Close();
  }
  // The field takes the camp down with the map change.
  if (fieldmap::Manager* field = fieldmap::Manager::GetInstance()) {
    field->MapJump(nullptr, nullptr, vmath::Vector3(0.0f, 0.0f, 0.0f), 0.0f, fieldmap::Manager::kJumpToTitle);
  }
}

void SystemMenu::StateExitGame(Self* base, float) {
  auto* self = static_cast<SystemMenu*>(base);
  if (self->IsFirstFrame()) {
    self->OpenConfirmation("TXT_CAMP_SYSTEM_MENU_CONFIRM_EXIT_GAME", true);
    return;
  }
  const int32_t answer = ReadConfirmation();
  if (answer == kAnswerPending) return;
  if (answer == kAnswerYes) {
    sound::Manager* sound = sound::Manager::GetInstance();
    // The handle is kept so that the exit states can wait for the sound to end; without a sound
    // manager it is -1 and there is nothing to wait for.
    self->exitSound = sound != nullptr ? static_cast<int32_t>(sound->PlaySE(kSystemSeDecided)) : -1;
    self->stateMachine.PushState(kStateExit);
    return;
  }
  // A no is confirmed with the decision sound, while a cancelled choice gets no sound from this
  // state.
  if (answer == kAnswerNo) sound::PlaySE(kSystemSeDecided);
  self->stateMachine.ChangeState(kStateMain);
  self->stateMachine.PushState(kStateCloseConfirm);
}

void SystemMenu::StateExit(Self* base, float) {
  auto* self = static_cast<SystemMenu*>(base);
  // There is no early return after this block, so with no sound playing the state moves on in its
  // very first frame.
  if (self->IsFirstFrame()) {
    OptionSetQuitting(true);
    if (vrx::Input* input = vrx::Input::GetInstance()) input->keyboardMouseEnabled = 0;
    if (vrx::Framework* framework = vrx::Framework::GetInstance()) {
      framework->active.store(true);
      framework->runInBackground.store(true);
    }
  }
  const sound::Manager* sound = sound::Manager::GetInstance();
  if (sound != nullptr && sound->IsPlaying(self->exitSound)) return;
  self->stateMachine.ChangeState(kStateExitWait);
}

void SystemMenu::StateExitWait(Self* base, float) {
  auto* self = static_cast<SystemMenu*>(base);
  const sound::Manager* sound = sound::Manager::GetInstance();
  if (sound != nullptr && sound->IsPlaying(self->exitSound)) return;
  // The state does not change any more; the page stays here, repeating the call without effect,
  // until the program ends.
  self->PostWindowClose();
}

void SystemMenu::StateCloseConfirm(Self* base, float) {
  auto* self = static_cast<SystemMenu*>(base);
  ui::Manager* gameUi = SystemGameUi();
  ui::Message* message = gameUi != nullptr ? gameUi->FindMessage() : nullptr;
  ui::Menu* menu = gameUi != nullptr ? gameUi->GetMenu(kConfirmMenuSlot) : nullptr;
  // Closing is started once, in the first frame; later frames only wait for it to finish.
  if (self->IsFirstFrame()) {
    self->FadeTo(0.0f);
    if (message != nullptr) message->Close();
    if (menu != nullptr) menu->Close();
    return;
  }
  const bool closed = message == nullptr || message->GetState() == ui::WindowState::kIdle ||
                      message->GetState() == ui::WindowState::kClosed;
  // Both windows must be gone before main takes input again; a missing message or menu counts as
  // closed.
  if (!closed || (menu != nullptr && !menu->IsFinished())) return;
  self->stateMachine.PopState();
}

void SystemMenu::StateLeaveCheck(Self* base, float) {
  auto* self = static_cast<SystemMenu*>(base);
  // The hook is told whether this is the first frame of asking, and a wait answer repeats the
  // question on the next frame. Without a camp, leaving is granted.
  const CampMenu::CloseAnswer answer =
      self->camp != nullptr ? self->camp->AskCloseHook(self->IsFirstFrame()) : CampMenu::kCloseLeave;
  if (answer == CampMenu::kCloseWait) return;
  if (answer == CampMenu::kCloseKeep) {
    self->stateMachine.PopState();
    // StateMain turned the input off before pushing this state, so staying on the page means
    // turning it on again.
    self->SetInputEnable(true);
    return;
  }
  // This state lies on top of main, so the machine is reset to the close state instead of popping
  // back to the list.
  self->stateMachine.Reset(kStateClose);
}

void SystemMenu::StateClose(Self* base, float) {
  auto* self = static_cast<SystemMenu*>(base);
  if (self->IsFirstFrame()) {
    self->PlayClip("out");
    self->PlayHubClip("gear_out");
    self->HideHelpText();
    return;
  }
  // Checked from the second frame on, after the outro has been started; without a layout the page
  // finishes at once.
  if (self->layout != nullptr && self->layout->IsAnimationClipPlaying("out")) return;
  self->stateMachine.ChangeState(kStateFinished);
}

}  // namespace tenvo::campmenu
