// Group 15, the choice-menu commands: a script creates one of the game UI's four choice menus,
// fills it with rows, opens it, waits for the player's choice and reads the result, the flags and
// the cursor. A slot above 3 makes any of them do nothing (or answer 0). The group installs the
// runner through which the menus call their cursor functions.
#pragma once

#include <cstdint>

#include "core/script/script_command.h"
#include "script/manager/script_thread.h"

namespace tenvo::ui {
class Menu;
}

namespace tenvo::script {

class CommandMenu : public vrx::script::command::Command<CommandMenu, Thread, 12> {
 public:
  CommandMenu();

  // Runs a cursor function to its end with the row id; "スクリプト関数名が不正 (%s)" when the
  // name does not resolve.
  static void RunCursorFunction(const char* function, int32_t rowId);

 private:
  // The menu in the slot of argument 1; null when empty or above 3.
  static ui::Menu* SlotMenu(const Thread* thread);
  // Gives every row with the row id of argument 2 the flags and refreshes each.
  static void FlagRows(const Thread* thread, uint32_t flags);

  void ScpMenuCreate(Thread* thread);
  void ScpMenuAddItem(Thread* thread);
  void ScpMenuOpen(Thread* thread);
  void ScpMenuClose(Thread* thread);
  void ScpMenuWait(Thread* thread);
  void ScpMenuIsCancelled(Thread* thread);
  void ScpMenuDisableItem(Thread* thread);
  void ScpMenuGreyItem(Thread* thread);
  void ScpMenuSetCursor(Thread* thread);
  void ScpMenuGetCursor(Thread* thread);
  void ScpMenuIsDecided(Thread* thread);
  void ScpMenuActivate(Thread* thread);
};

}  // namespace tenvo::script
