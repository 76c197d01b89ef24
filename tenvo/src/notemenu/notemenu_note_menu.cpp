#include "notemenu/notemenu_note_menu.h"

#include <new>

#include "core/debug/debug_print.h"
#include "core/script/script_file.h"
#include "core/script/script_value.h"
#include "notemenu/notemenu_battle_note.h"
#include "notemenu/notemenu_books_note.h"
#include "notemenu/notemenu_cook_note.h"
#include "script/manager/script_manager.h"
#include "script/manager/script_thread.h"

namespace tenvo::notemenu {
namespace {

// The page id of each notebook type, in type order.
constexpr int32_t kPageOfType[] = {1, NoteMenu::kPageBattle, NoteMenu::kPageCook, NoteMenu::kPageBooks, 5, 6};

}  // namespace

NoteMenu::NoteMenu(int32_t type, int32_t value) : MenuBase(kMenuId), type_(type), value_(value) {
  thread_ = new (std::nothrow) script::Thread(kThreadName);
}

NoteMenu::~NoteMenu() {
  // The page goes with the base afterwards; no page reads the thread while it is destroyed.
  delete thread_;
  thread_ = nullptr;
  shownBooks_.Clear();
}

int32_t NoteMenu::GetPageId() const {
  constexpr int32_t kTypes = static_cast<int32_t>(sizeof(kPageOfType) / sizeof(kPageOfType[0]));
  return type_ >= 0 && type_ < kTypes ? kPageOfType[type_] : 0;
}

bool NoteMenu::Open() {
  const int32_t page = GetPageId();
  if (page == kPageBattle || page == kPageCook || page == kPageBooks) {
    // A page that cannot be made leaves no child: the notebook closes at once.
    pageOpened_ = OpenMenu(page);
    finished_ = !pageOpened_;
    return true;
  }
  // Waits on the main note and the help notes.
  VRX_LOG(3, kMessagePagesNotBuilt, type_);
  finished_ = true;
  return true;
}

bool NoteMenu::Close() {
  finished_ = true;
  return true;
}

void NoteMenu::Update(float dt) {
  if (pageOpened_ && !finished_) {
    bool pageLeft = true;
    for (const MenuBase* child : children) {
      if (child->GetMenuId() == GetPageId()) pageLeft = false;
    }
    finished_ = pageLeft;
  }
  if (thread_ != nullptr) thread_->Update(dt);
}

menu::MenuBase* NoteMenu::NewMenu(int32_t id) {
  switch (id) {
    case kPageBattle: return new (std::nothrow) BattleNote(this, value_);
    case kPageCook: return new (std::nothrow) CookNote(this, value_);
    case kPageBooks: return new (std::nothrow) BooksNote(this, value_);
    default:
      VRX_LOG(3, kMessagePageNotBuilt, id);
      return nullptr;
  }
}

bool NoteMenu::RunHook(const char* name, int32_t page) {
  lastHookStarted_ = false;
  script::Manager* scripts = script::Manager::GetInstance();
  if (scripts == nullptr || thread_ == nullptr) return false;
  uint32_t index = vrx::script::kNoFunction;
  vrx::script::Script* script = scripts->FindFunction(name, nullptr, &index, script::kOwnerKeyAny);
  if (script == nullptr || index == vrx::script::kNoFunction) return false;
  const uint32_t argument = vrx::script::Value::FromInt(page).GetWord();
  lastHookStarted_ = thread_->Call(script, index, &argument, 1);
  return lastHookStarted_ && IsScriptRunning();
}

bool NoteMenu::RunOpenHook(int32_t page) { return RunHook(kOpenHook, page); }

bool NoteMenu::RunCloseHook(int32_t page) { return RunHook(kCloseHook, page); }

bool NoteMenu::IsScriptRunning() const { return thread_ != nullptr && thread_->GetRunState() != 0; }

int32_t NoteMenu::GetScriptResult() const {
  return thread_ != nullptr ? vrx::script::Value(thread_->GetRegister(0)).AsInt() : 0;
}

void NoteMenu::AddShownBook(int32_t book) {
  for (int32_t shown : shownBooks_) {
    if (shown == book) return;
  }
  shownBooks_.Add(book);
}

}  // namespace tenvo::notemenu
