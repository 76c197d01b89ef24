// The script choice menu of the game UI: a list menu of text rows (list rows for types 0 and 1,
// buttons for types 2 and 3) that a script fills, opens and waits on in one of the UI's four
// choice-menu slots. Each time the cursor comes to a row it runs the script function named at
// opening with the row id, through a runner the script module installs.
#pragma once

#include <cstdint>

#include "core/ui/ui_item.h"
#include "ui/ui_list_menu.h"

namespace tenvo::ui {

class Menu : public ListMenuBase {
 public:
  static constexpr uint32_t kFunctionCapacity = 64;
  // Row height of the layout, for placing the mouse pointer on the cursor row.
  static constexpr float kRowHeight = 48.0f;
  // Runs a cursor function by name with the row id as its one argument.
  using CursorFunctionRunner = void (*)(const char* function, int32_t rowId);

  // A text row. Its item stands alone until the menu has a layout (waits on the choice menu's
  // window and rows).
  class ListItem : public ListMenuItem {
   public:
    static constexpr uint32_t kTextCapacity = 256;
    vrx::ui::Item* GetItem() override { return &rowItem; }
    void OnFocus() override { focused = 1; }
    void OnUnfocus() override { focused = 0; }
    void Refresh() override {
      ListMenuItem::Refresh();
      ++refreshes;
    }

    vrx::ui::NullItem rowItem;
    char text[kTextCapacity] = {};
    float width = 0.0f;
    uint8_t focused = 0;
    // Counts the refreshes that redrew the row with its flags.
    uint32_t refreshes = 0;
  };

  Menu(int32_t newVisibleRows, int32_t newWidth, int32_t newType);

  // Appends a row; the menu's width goes to the row.
  void AddItem(const char* text, int32_t rowId, uint32_t flags);
  // Opens at (x, y) (-1: the default on that axis) with the flags and the cursor, and runs the
  // cursor function once. Open flag 0x80 leaves the menu inactive.
  void Open(float x, float y, uint32_t flags, int32_t cursor, const char* cursorFunction);
  // Fades the menu out; it has finished at the next step.
  void Close() override;
  void Update(float dt) override;
  // Moves the mouse pointer onto the cursor row.
  void WarpMouseToCursor() const;
  bool IsButtonType() const { return type >= 2; }
  ListItem* GetRow(uint32_t index) const;

  static void SetCursorFunctionRunner(CursorFunctionRunner runner);

  int32_t width = 0;
  int32_t type = 0;
  float x = -1.0f;
  float y = -1.0f;
  char cursorFunction[kFunctionCapacity] = {};
  uint8_t closing = 0;

 protected:
  void OnNotify(int32_t kind) override;

 private:
  void RunCursorFunction() const;
};

}  // namespace tenvo::ui
