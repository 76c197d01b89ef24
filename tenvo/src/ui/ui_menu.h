// The script choice menu of the game UI: a list menu of text rows (list rows for types 0 and 1,
// buttons for types 2 and 3) that a script fills, opens and waits on in one of the UI's four
// choice-menu slots. Each time the cursor comes to a row it runs the script function named at
// opening with the row id, through a runner the script module installs.
#pragma once

#include <cstdint>

#include "ui/ui_list_menu.h"

namespace tenvo::ui {

class Menu : public ListMenuBase {
 public:
  static constexpr uint32_t kFunctionCapacity = 64;
  // Row height of the layout, for placing the mouse pointer on the cursor row.
  static constexpr float kRowHeight = 48.0f;
  // Runs a cursor function by name with the row id as its one argument.
  using CursorFunctionRunner = void (*)(const char* function, int32_t rowId);

  Menu(int32_t newVisibleRows, int32_t newWidth, int32_t newType);

  // Appends a row; the menu's width goes to the row.
  void AddItem(const char* text, int32_t rowId, uint32_t flags);
  // Opens at (x, y) (-1: the default on that axis) with the flags and the cursor, and runs the
  // cursor function once. Open flag 0x80 leaves the menu inactive.
  void Open(float x, float y, uint32_t flags, int32_t cursorIndex, const char* cursorFunction);
  // Moves the mouse pointer onto the cursor row.
  void WarpMouseToCursor() const;
  bool IsButtonType() const { return type >= 2; }

  static void SetCursorFunctionRunner(CursorFunctionRunner runner);

  int32_t visibleRows = 0;
  int32_t width = 0;
  int32_t type = 0;
  float x = -1.0f;
  float y = -1.0f;
  char cursorFunction[kFunctionCapacity] = {};

 protected:
  void OnCursorChanged() override;
};

}  // namespace tenvo::ui
