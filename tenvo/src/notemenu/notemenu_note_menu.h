// The notebook: the full-screen menu that hosts one notebook page at a time (the main note, the
// monster, cooking and books pages, the help notes), chosen by its type. It makes the page as its
// child menu, steps it and finishes once the page has closed itself; the pages call back into it
// for the script hooks "system.OnNoteMenuOpen" and "system.OnNoteMenuClose", which run on its own
// "notemenu" script thread, and for the list of books shown. Its result flags tell the script
// what the pages did (bit 0 from the main note).
//
// The field map makes it through its notebook link as the root of a menu tree; the camp's system
// page makes it as its child (menu id 0) on the help notes.
#pragma once

#include <cstdint>

#include "core/templates/vrx_array.h"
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

  NoteMenu(int32_t type, int32_t value);
  ~NoteMenu() override;

  // Opens the notebook on its page: the monster, cooking and books notes open their page as the
  // child menu; the other types are not built yet and finish at once with a log line.
  bool Open() override;
  // Closes the notebook without waiting for its page, which goes with it.
  bool Close() override;
  bool IsFinished() override { return finished_; }
  // The page host, then the "notemenu" thread.
  void Update(float dt) override;
  // The page of a page id, constructed with the notebook and its initial selection; null (logged)
  // for a page that is not built, or an id that names none.
  MenuBase* NewMenu(int32_t id) override;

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
  bool RunHook(const char* name, int32_t page);

  int32_t type_;
  int32_t value_;
  bool finished_ = false;
  // Set once the page has been opened as a child; the notebook then waits for it to go.
  bool pageOpened_ = false;
  bool lastHookStarted_ = false;
  vrx::Array<int32_t> shownBooks_;
  script::Thread* thread_ = nullptr;
};

inline constexpr char kMessagePagesNotBuilt[] = "notemenu: the notebook pages are not built yet (type %d)";
inline constexpr char kMessagePageNotBuilt[] = "notemenu: the notebook page %d is not built yet";

}  // namespace tenvo::notemenu
