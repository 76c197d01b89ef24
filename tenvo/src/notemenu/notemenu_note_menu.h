// The notebook: the full-screen menu that hosts one notebook page at a time (the main note, the
// monster, cooking and books pages, the help notes), chosen by its type. It fades the HUD's layout
// group out (and, opened from the field, the menu background in), makes and opens the page as its
// child menu, waits until the page has closed itself, fades back, runs its exit hooks and then
// reports finished. The pages call back into it for the script hooks "system.OnNoteMenuOpen" and
// "system.OnNoteMenuClose", which run on its own "notemenu" script thread, and for the list of
// books shown. Its result flags tell the script what the pages did (bit 0 from the main note).
//
// The field map makes it through its notebook link as the root of a menu tree; the camp's system
// page makes it as its child (menu id 0) on the help notes.
#pragma once

#include <cstdint>

#include "core/templates/vrx_array.h"
#include "core/templates/vrx_state_machine.h"
#include "menu/menu_menubase.h"

namespace tenvo::script {
class Thread;
}

namespace tenvo::notemenu {

class NoteMenu : public menu::MenuBase {
 public:
  // The menu id under the system page.
  static constexpr int32_t kMenuId = 0;
  // Notebook types: main, battle, cooking and books note, help note for the field and for battle.
  static constexpr int32_t kTypeMain = 0;
  static constexpr int32_t kTypeBattle = 1;
  static constexpr int32_t kTypeCook = 2;
  static constexpr int32_t kTypeBooks = 3;
  static constexpr int32_t kTypeHelp = 4;
  static constexpr int32_t kTypeBattleHelp = 5;
  // Page ids: the child menu id of each type's page.
  static constexpr int32_t kPageMain = 1;
  static constexpr int32_t kPageBattle = 2;
  static constexpr int32_t kPageCook = 3;
  static constexpr int32_t kPageBooks = 4;
  // The page numbers the hooks pass to the scripts.
  static constexpr int32_t kHookBattle = 1;
  static constexpr int32_t kHookCook = 2;
  static constexpr int32_t kHookBooks = 3;
  // The value that names no particular page.
  static constexpr int32_t kNoPage = -1;

  static constexpr char kThreadName[] = "notemenu";
  static constexpr char kOpenHook[] = "system.OnNoteMenuOpen";
  static constexpr char kCloseHook[] = "system.OnNoteMenuClose";

  // States: 1 fade out and make the page, 2 open it, 3-8 wait for the page of type 0-5, 9 fade
  // back, 10 exit hooks, 11 finished.
  enum State : int32_t {
    kStateIdle = 0,
    kStateOpening = 1,
    kStateOpenPage = 2,
    kStateWaitFirst = 3,
    kStateWaitLast = 8,
    kStateClosing = 9,
    kStateExitHooks = 10,
    kStateFinished = 11,
    kStateCount = 12,
  };
  static constexpr char kMainCloseHook[] = "system.OnMainNoteClose";
  static constexpr char kBooksCloseHook[] = "system.OnBooksNoteClose";

  NoteMenu(int32_t type, int32_t value);
  ~NoteMenu() override;

  // Requests the opening state; a type outside 0-5 has no page: it is logged and the notebook
  // goes straight to its closing states.
  bool Open() override;
  // Requests the closing state without waiting for the page, which goes with the notebook.
  bool Close() override;
  bool IsFinished() override { return machine_.GetCurrentState() == kStateFinished; }
  // One step of the states, then one update of the "notemenu" thread with the same dt.
  void Update(float dt) override;
  // The page of a page id, constructed with the notebook and its initial selection; null (logged)
  // for a page that is not built, or an id that names none.
  MenuBase* NewMenu(int32_t id) override;
  int32_t GetState() const { return machine_.GetCurrentState(); }

  // Start "system.OnNoteMenuOpen" / "system.OnNoteMenuClose" with the page number on the
  // "notemenu" thread; true when the call started and the hook still runs after it (it waits).
  // A hook that no loaded script defines is skipped: false, with register 0 left as it was.
  bool RunOpenHook(int32_t page);
  bool RunCloseHook(int32_t page);
  // Whether the last hook call started at all (false for a missing hook or a refused call).
  bool LastHookStarted() const { return lastHookStarted_; }
  bool IsScriptRunning() const;
  // Register 0 of the "notemenu" thread as a number: an integer, a float truncated, else 0.
  int32_t GetScriptResult() const;
  script::Thread* GetThread() const { return thread_; }

  // The closing hooks: type 0 "system.OnMainNoteClose" with the main-note flag, type 3
  // "system.OnBooksNoteClose" once per book shown (each started once the one before has ended,
  // see StepExitHooks); other types none. True when a call was accepted.
  bool RunExitHook();

  // The books page appends each book it shows, once per id, in the order first shown.
  void AddShownBook(int32_t book);
  const vrx::Array<int32_t>& GetShownBooks() const { return shownBooks_; }

  int32_t GetType() const { return type_; }
  // The opener's initial selection, handed to the page.
  int32_t GetValue() const { return value_; }
  // The page id of the notebook's type; 0 for a type without a page.
  int32_t GetPageId() const;

  uint32_t resultFlags = 0;

 private:
  bool RunHook(const char* name, const int32_t* arguments, uint32_t count);
  bool RunHook(const char* name, int32_t page) { return RunHook(name, &page, 1); }
  // Starts the books hook of the next book shown that has a title row and is not skipped; false
  // once none is left.
  bool RunNextBooksHook();
  bool HasPage() const;

  static void StateOpening(NoteMenu* self, float dt);
  static void StateOpenPage(NoteMenu* self, float dt);
  static void StateWaitPage(NoteMenu* self, float dt);
  static void StateClosing(NoteMenu* self, float dt);
  static void StateExitHooks(NoteMenu* self, float dt);

  vrx::StateMachine<NoteMenu, kStateCount> machine_;
  int32_t type_;
  int32_t value_;
  // Handed to the help pages as their second selection.
  int32_t helpSelection_ = -1;
  bool lastHookStarted_ = false;
  // The next book of shownBooks_ whose closing hook is to run.
  uint32_t nextExitBook_ = 0;
  vrx::Array<int32_t> shownBooks_;
  script::Thread* thread_ = nullptr;
};

inline constexpr char kMessageBadType[] = "notemenu: the notebook type %d has no page";
inline constexpr char kMessagePageNotBuilt[] = "notemenu: the notebook page %d is not built yet";

}  // namespace tenvo::notemenu
