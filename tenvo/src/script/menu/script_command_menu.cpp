/*
 * Gives scripts list menus held in numbered slots of the UI manager. A script creates a menu in a
 * slot, adds rows, may flag rows or choose a starting cursor, then opens it, waits for a choice
 * and closes it. The handlers look the menu up again by slot each time, and an empty slot makes a
 * command do nothing or answer 0. In the other direction, menus call back into scripts through a
 * static runner that the constructor installs.
 */
#include "script/menu/script_command_menu.h"

#include "core/debug/debug_print.h"
#include "core/input/input.h"
#include "script/manager/script_manager.h"
#include "ui/manager/ui_manager.h"
#include "ui/list/ui_menu.h"

namespace tenvo::script {
namespace {

using vrx::script::ThreadState;
using vrx::script::command::CommandFlag;

// Argument 1 is the slot in every menu command. The cursor memory is indexed with it only after
// SlotMenu has found a menu there.
uint32_t Slot(const Thread* thread) { return static_cast<uint32_t>(thread->GetArgInt(1)); }

// The player drives the UI with the mouse when the last input came from keyboard and mouse.
bool IsMouseInUse() {
  const vrx::Input* input = vrx::Input::GetInstance();
  return input != nullptr && input->lastInputDevice == vrx::kLastInputKeyboardMouse;
}

}  // namespace

CommandMenu::CommandMenu() {
  SetHandler(0, &CommandMenu::ScpMenuCreate, CommandFlag::kNormal);
  SetHandler(1, &CommandMenu::ScpMenuAddItem, CommandFlag::kNormal);
  SetHandler(2, &CommandMenu::ScpMenuOpen, CommandFlag::kNormal);
  SetHandler(3, &CommandMenu::ScpMenuClose, CommandFlag::kNormal);
  SetHandler(4, &CommandMenu::ScpMenuWait, CommandFlag::kNormal);
  SetHandler(5, &CommandMenu::ScpMenuIsCancelled, CommandFlag::kNormal);
  SetHandler(6, &CommandMenu::ScpMenuDisableItem, CommandFlag::kNormal);
  SetHandler(7, &CommandMenu::ScpMenuGreyItem, CommandFlag::kNormal);
  SetHandler(8, &CommandMenu::ScpMenuSetCursor, CommandFlag::kNormal);
  SetHandler(9, &CommandMenu::ScpMenuGetCursor, CommandFlag::kNormal);
  SetHandler(10, &CommandMenu::ScpMenuIsDecided, CommandFlag::kNormal);
  SetHandler(11, &CommandMenu::ScpMenuActivate, CommandFlag::kNormal);
  // The runner is a static function, so a menu can call it without holding a CommandMenu.
  ui::Menu::SetCursorFunctionRunner(&CommandMenu::RunCursorFunction);
}

void CommandMenu::RunCursorFunction(const char* function, int32_t rowId) {
  Manager* scripts = Manager::GetInstance();
  if (scripts == nullptr || function == nullptr || function[0] == '\0') return;
  // The index starts as kNoFunction so that a search that leaves it unset is caught below, even if
  // a script was returned.
  uint32_t index = kNoFunction;
  vrx::script::Script* script = scripts->FindFunction(function, nullptr, &index, kOwnerKeyAny);
  if (script == nullptr || index == kNoFunction) {
    VRX_LOG(3, kMessageBadFunctionName, function);
    return;
  }
  // The script function gets one argument, the row id packed as a tagged integer word. The call is
  // synchronous, so the local variable outlives its use as the argument array.
  const uint32_t argument = vrx::script::Value::FromInt(rowId).GetWord();
  scripts->CallFunctionSync(nullptr, nullptr, script, index, &argument, 1);
}

ui::Menu* CommandMenu::SlotMenu(const Thread* thread) {
  const ui::Manager* gameUi = ui::Manager::GetInstance();
  return gameUi != nullptr ? gameUi->GetMenu(Slot(thread)) : nullptr;
}

// Replaces a row's flags instead of adding to them: greying a row that was disabled drops
// kFlagNotSelectable again. The loop does not stop at the first match, so rows sharing an id all
// change.
void CommandMenu::FlagRows(const Thread* thread, uint32_t flags) {
  ui::Menu* menu = SlotMenu(thread);
  if (menu == nullptr) return;
  const int32_t rowId = thread->GetArgInt(2);
  for (ui::ListMenuItem* row : menu->rows) {
    if (row->id != rowId) continue;
    row->flags = flags;
    row->Refresh();
  }
}

void CommandMenu::ScpMenuCreate(Thread* thread) {
  if (ui::Manager* gameUi = ui::Manager::GetInstance()) {
    gameUi->CreateMenu(Slot(thread), thread->GetArgInt(3), thread->GetArgInt(4), thread->GetArgInt(2));
  }
}

void CommandMenu::ScpMenuAddItem(Thread* thread) {
  if (ui::Menu* menu = SlotMenu(thread)) menu->AddItem(thread->GetArgString(2), thread->GetArgInt(3), 0);
}

// Opens with the cursor remembered for the slot, then resets that memory to 0. One
// ScpMenuSetCursor thus serves one opening, and must come before it.
void CommandMenu::ScpMenuOpen(Thread* thread) {
  ui::Manager* gameUi = ui::Manager::GetInstance();
  ui::Menu* menu = SlotMenu(thread);
  if (menu == nullptr) return;
  int32_t& remembered = gameUi->menuCursorMemory[Slot(thread)];
  menu->Open(thread->GetArgInt(2), thread->GetArgInt(3),
             static_cast<uint32_t>(thread->GetArgInt(4)) | ui::ListMenuBase::kOpenScript, remembered,
             thread->GetArgString(5));
  remembered = 0;
  // With a pad in use the pointer is moved to the cursor's row; for a mouse player it is left
  // where it is.
  if (!IsMouseInUse()) menu->WarpMouseToCursor();
}

void CommandMenu::ScpMenuClose(Thread* thread) {
  if (ui::Menu* menu = SlotMenu(thread)) menu->Close();
}

// Runs again while the menu is undecided, and every run tests the menu afresh. If the menu
// disappears in the meantime, the wait ends with 0 instead of lasting forever.
void CommandMenu::ScpMenuWait(Thread* thread) {
  ui::Menu* menu = SlotMenu(thread);
  if (menu == nullptr) {
    thread->SetResultInt(0);
    thread->ClearRunState(ThreadState::kCommandWait);
    return;
  }
  if (!menu->decided && !menu->cancelled) {
    thread->AddRunState(ThreadState::kCommandWait);
    return;
  }
  // Cancelling wins if both marks are set. The answer is the row's id, and 0 also stands for a
  // cancel, no item or no menu; ScpMenuIsCancelled tells a cancel from a row whose id is 0.
  const ui::ListMenuItem* item = !menu->cancelled ? menu->GetCursorItem() : nullptr;
  thread->SetResultInt(item != nullptr ? item->id : 0);
  thread->ClearRunState(ThreadState::kCommandWait);
}

void CommandMenu::ScpMenuIsCancelled(Thread* thread) {
  const ui::Menu* menu = SlotMenu(thread);
  thread->SetResultInt(menu != nullptr && menu->cancelled ? 1 : 0);
}

void CommandMenu::ScpMenuIsDecided(Thread* thread) {
  const ui::Menu* menu = SlotMenu(thread);
  thread->SetResultInt(menu != nullptr && menu->decided ? 1 : 0);
}

void CommandMenu::ScpMenuDisableItem(Thread* thread) {
  FlagRows(thread, ui::ListMenuItem::kFlagNotSelectable | ui::ListMenuItem::kFlagGreyed);
}

void CommandMenu::ScpMenuGreyItem(Thread* thread) { FlagRows(thread, ui::ListMenuItem::kFlagGreyed); }

// Stores the position for the next opening and does not move the cursor of a menu already open.
// The slot must hold a menu, so creation comes first.
void CommandMenu::ScpMenuSetCursor(Thread* thread) {
  ui::Manager* gameUi = ui::Manager::GetInstance();
  if (SlotMenu(thread) != nullptr) gameUi->menuCursorMemory[Slot(thread)] = thread->GetArgInt(2);
}

// Answers the cursor's index, not the row id that ScpMenuWait gives; 0 also means there is no
// menu.
void CommandMenu::ScpMenuGetCursor(Thread* thread) {
  const ui::Menu* menu = SlotMenu(thread);
  thread->SetResultInt(menu != nullptr ? menu->cursorIndex : 0);
}

void CommandMenu::ScpMenuActivate(Thread* thread) {
  if (ui::Menu* menu = SlotMenu(thread)) menu->Activate();
}

}  // namespace tenvo::script
