/*
 * Runs the notebook as a menu that hosts one page, chosen by the notebook's type, from opening to
 * the scripts run on exit. The state machine dims the HUD, creates the page, opens it one state
 * later, then waits until that page is no longer among its children before restoring the HUD and
 * running the exit hooks. Pages and exit hooks share a single script thread, and the running state
 * of that thread paces the hooks. Books shown during the session are collected by AddShownBook and
 * consumed in order on exit.
 */
#include "notemenu/notemenu_note_menu.h"

#include <new>

#include "core/app/application.h"
#include "core/debug/debug_print.h"
#include "core/script/script_file.h"
#include "core/script/script_value.h"
#include "core/ui/ui_manager.h"
#include "datatable/manager/datatable_manager.h"
#include "datatable/text/datatable_notebook.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "notemenu/main/notemenu_main_note.h"
#include "notemenu/notemenu_battle_note.h"
#include "notemenu/notemenu_books_note.h"
#include "notemenu/notemenu_cook_note.h"
#include "notemenu/notemenu_help_note.h"
#include "savedata/savedata_manager.h"
#include "script/manager/script_manager.h"
#include "script/manager/script_thread.h"
#include "sound/sound_manager.h"

namespace tenvo::notemenu {
namespace {

// The page id of each notebook type, in type order; the page's waiting state is kStateWaitFirst
// plus the type.
constexpr int32_t kPageOfType[] = {NoteMenu::kPageMain, NoteMenu::kPageBattle, NoteMenu::kPageCook,
                                   NoteMenu::kPageBooks, 5, 6};
constexpr int32_t kTypeCount = static_cast<int32_t>(sizeof(kPageOfType) / sizeof(kPageOfType[0]));

// The HUD's layout group, faded out while the notebook is up.
constexpr uint32_t kHudGroup = 1;
constexpr float kHudFadeTime = 0.2f;
constexpr float kBackgroundOnTime = 0.25f;
constexpr float kBackgroundOffTime = 0.2f;
constexpr int32_t kSeNotePage = 10029;
constexpr int32_t kSeHelpPage = 10030;

// Both directions use the same fade time: 0 hides the HUD group on opening, 1 brings it back on
// closing.
void FadeHud(float alpha) {
  if (vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance()) ui->SetGroupAlpha(kHudGroup, alpha, kHudFadeTime);
}

// Opened from the field (no parent menu), the notebook stands over the menu background effect.
void SetBackground(const NoteMenu& note, bool on) {
  // With a parent menu neither the on nor the off call touches the effect, so the two stay paired.
  if (note.GetParent() != nullptr) return;
  if (fieldmap::Manager* field = fieldmap::Manager::GetInstance()) {
    field->SetMenuBackgroundEffect(on, on ? kBackgroundOnTime : kBackgroundOffTime, 0);
  }
}

}  // namespace

NoteMenu::NoteMenu(int32_t type, int32_t value) : MenuBase(kMenuId), type_(type), value_(value) {
  machine_.user = this;
  machine_.states[kStateOpening] = &NoteMenu::StateOpening;
  machine_.states[kStateOpenPage] = &NoteMenu::StateOpenPage;
  // All waiting states share one handler, which finds its page through the type. Each type needs a
  // state in this range, since StateOpenPage enters kStateWaitFirst plus the type.
  for (int32_t state = kStateWaitFirst; state <= kStateWaitLast; ++state) machine_.states[state] = &NoteMenu::StateWaitPage;
  machine_.states[kStateClosing] = &NoteMenu::StateClosing;
  machine_.states[kStateExitHooks] = &NoteMenu::StateExitHooks;
  // The machine starts idle, and nothing happens until Open or Close requests a state.
  machine_.stack[0].requested = kStateIdle;
  thread_ = new (std::nothrow) script::Thread(kThreadName);
}

NoteMenu::~NoteMenu() {
  // The page goes with the base afterwards; no page reads the thread while it is destroyed.
  delete thread_;
  thread_ = nullptr;
  shownBooks_.Clear();
}

// An out-of-range type gives 0, which Open takes as "no page". The range check also protects the
// array access for negative types.
int32_t NoteMenu::GetPageId() const { return type_ >= 0 && type_ < kTypeCount ? kPageOfType[type_] : 0; }

bool NoteMenu::HasPage() const {
  for (const MenuBase* child : children) {
    if (child->GetMenuId() == GetPageId()) return true;
  }
  return false;
}

bool NoteMenu::Open() {
  if (GetPageId() == 0) {
    // An opener that passed no notebook type: no page, the field and a waiting script go on.
    VRX_LOG(3, kMessageBadType, type_);
    // Goes through the closing states instead of stopping here, so the menu still reaches
    // kStateFinished and does not remain open without a page. The call still reports success.
    machine_.ChangeState(kStateClosing);
    return true;
  }
  machine_.ChangeState(kStateOpening);
  return true;
}

bool NoteMenu::Close() {
  machine_.ChangeState(kStateClosing);
  return true;
}

void NoteMenu::Update(float dt) {
  // The thread is updated after the state machine, so a hook started by a state this frame is
  // already the thread's work when it updates.
  machine_.Update(dt);
  machine_.stateCounter += dt;
  if (thread_ != nullptr) thread_->Update(dt);
}

void NoteMenu::StateOpening(NoteMenu* self, float) {
  if (self->machine_.GetFramesInState() != 0) return;
  FadeHud(0.0f);
  SetBackground(*self, true);
  // The page is created here and opened in the next state. If none comes into being, HasPage finds
  // no child with the id and the waiting state moves on to closing.
  self->CreateMenu(self->GetPageId());
  self->machine_.ChangeState(kStateOpenPage);
}

void NoteMenu::StateOpenPage(NoteMenu* self, float) {
  if (self->machine_.GetFramesInState() != 0) return;
  const int32_t page = self->GetPageId();
  self->OpenMenu(page);
  if (sound::Manager* sounds = sound::Manager::GetInstance()) sounds->PlaySE(page <= kPageBooks ? kSeNotePage : kSeHelpPage);
  vrx::Application* app = vrx::Application::GetInstance();
  if (app != nullptr && !app->cursorShown) app->WarpCursorToCenter();
  self->machine_.ChangeState(kStateWaitFirst + self->type_);
}

void NoteMenu::StateWaitPage(NoteMenu* self, float) {
  // The page's disappearance from the children is the only signal used; the page does not have to
  // report back.
  if (!self->HasPage()) self->machine_.ChangeState(kStateClosing);
}

void NoteMenu::StateClosing(NoteMenu* self, float) {
  if (self->machine_.GetFramesInState() != 0) return;
  FadeHud(1.0f);
  SetBackground(*self, false);
  self->machine_.ChangeState(kStateExitHooks);
}

void NoteMenu::StateExitHooks(NoteMenu* self, float) {
  // Starts the exit hook on the first frame only. The loop below also runs in that frame, so a
  // type without an exit hook finishes immediately.
  if (self->machine_.GetFramesInState() == 0) self->RunExitHook();
  // The books' hooks run one after another: each to its end (or its wait) before the next starts.
  while (!self->IsScriptRunning()) {
    if (self->type_ != kTypeBooks || !self->RunNextBooksHook()) {
      self->machine_.ChangeState(kStateFinished);
      return;
    }
  }
}

bool NoteMenu::RunExitHook() {
  if (type_ == kTypeMain) {
    // Reduces the result flags to their lowest bit: flags of 3 pass 1 to the script, flags of 2
    // pass 0.
    const int32_t flag = (resultFlags & 1u) != 0 ? 1 : 0;
    RunHook(kMainCloseHook, &flag, 1);
    return lastHookStarted_;
  }
  if (type_ == kTypeBooks) {
    nextExitBook_ = 0;
    return RunNextBooksHook();
  }
  return false;
}

// Finds the next shown book that needs a hook and calls it. True means a book was handled, not
// that its script started or is still running; the caller checks that with IsScriptRunning.
bool NoteMenu::RunNextBooksHook() {
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  const datatable::BooksTable* books = tables != nullptr ? tables->GetBooksTable() : nullptr;
  savedata::Manager* save = savedata::Manager::GetInstance();
  while (books != nullptr && nextExitBook_ < shownBooks_.GetCount()) {
    // The index advances before the book is examined, so skipped books and books whose hook fails
    // are not visited twice.
    const datatable::BooksTitle* title = books->FindTitle(shownBooks_[nextExitBook_++]);
    if (title == nullptr) continue;
    // Item ids of 5000 or more are logged by the save data and count as never obtained.
    const bool unread = save == nullptr || !save->IsItemObtained(title->item);
    // A book is passed over only if its item is already obtained and its value is 0. With value 0
    // and the item not obtained, the script receives 0, 0, the item id and 1.
    if (!unread && title->value == 0) continue;
    const int32_t arguments[4] = {title->value, title->value != 0 ? 1 : 0, title->item, unread ? 1 : 0};
    RunHook(kBooksCloseHook, arguments, 4);
    return true;
  }
  return false;
}

// Gives null for an unknown id or when allocation fails. The help pages take the help selection as
// their start topic, while the others receive the value given to the notebook.
menu::MenuBase* NoteMenu::NewMenu(int32_t id) {
  switch (id) {
    case kPageMain: return new (std::nothrow) MainNote(this, value_);
    case kPageBattle: return new (std::nothrow) BattleNote(this, value_);
    case kPageCook: return new (std::nothrow) CookNote(this, value_);
    case kPageBooks: return new (std::nothrow) BooksNote(this, value_);
    case HelpNote::kMenuIdField: return new (std::nothrow) HelpNote(this, 0, helpSelection_);
    case HelpNote::kMenuIdBattle: return new (std::nothrow) HelpNote(this, 1, helpSelection_);
    default:
      VRX_LOG(3, kMessagePageNotBuilt, id);
      return nullptr;
  }
}

// Returns true only while the called script is still running afterwards. Whether it started at all
// is kept in lastHookStarted_, which is cleared first so that an early return cannot leave an
// older result behind.
bool NoteMenu::RunHook(const char* name, const int32_t* arguments, uint32_t count) {
  lastHookStarted_ = false;
  script::Manager* scripts = script::Manager::GetInstance();
  if (scripts == nullptr || thread_ == nullptr) return false;
  uint32_t index = vrx::script::kNoFunction;
  vrx::script::Script* script = scripts->FindFunction(name, nullptr, &index, script::kOwnerKeyAny);
  if (script == nullptr || index == vrx::script::kNoFunction) return false;
  constexpr uint32_t kMaxArguments = 4;
  uint32_t words[kMaxArguments] = {};
  // Arguments beyond the fourth are dropped, so the copy cannot run past the fixed array.
  if (count > kMaxArguments) count = kMaxArguments;
  for (uint32_t i = 0; i < count; ++i) words[i] = vrx::script::Value::FromInt(arguments[i]).GetWord();
  lastHookStarted_ = thread_->Call(script, index, words, count);
  return lastHookStarted_ && IsScriptRunning();
}

bool NoteMenu::RunOpenHook(int32_t page) { return RunHook(kOpenHook, page); }

bool NoteMenu::RunCloseHook(int32_t page) { return RunHook(kCloseHook, page); }

bool NoteMenu::IsScriptRunning() const { return thread_ != nullptr && thread_->GetRunState() != 0; }

// Reads the thread's register 0 as an integer, or 0 without a thread. A later hook uses the same
// thread, so the result should be read before another one is started.
int32_t NoteMenu::GetScriptResult() const {
  return thread_ != nullptr ? vrx::script::Value(thread_->GetRegister(0)).AsInt() : 0;
}

// Keeps each book once, in the order first shown, so its exit hook runs at most once. Adding 7, 3,
// 7 leaves 7, 3.
void NoteMenu::AddShownBook(int32_t book) {
  for (int32_t shown : shownBooks_) {
    if (shown == book) return;
  }
  shownBooks_.Add(book);
}

}  // namespace tenvo::notemenu
