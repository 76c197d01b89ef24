// The game's generic choice menu: a window of text rows (types 0 and 1, layout 30) or a column of
// large buttons (types 2 and 3, layout 31) on a layout instance of its own, with its fades, sounds
// and an optional script function run with the row id whenever the cursor comes to a row. Scripts
// and yes/no questions open it in one of the game UI's four menu slots and wait on it.
#pragma once

#include <cstdint>

#include "ui/list/ui_list_menu.h"

namespace vrx::ui {
class Item;
class Layout;
class Sprite;
class Text;
}  // namespace vrx::ui

namespace tenvo::ui {

class Menu : public ListMenuBase {
 public:
  static constexpr int32_t kLayoutList = 30;    // "layout/menu0.lay"
  static constexpr int32_t kLayoutButton = 31;  // "layout/button_menu.lay"
  // Open flags of the menu besides the base's: no decide sound; the UI may hide the menu (the
  // base's kOpenScript); the arrow beside the cursor (list types). kOpenInactive (0x80) keeps the
  // menu from updating itself and, for buttons, from showing one selected.
  static constexpr uint32_t kOpenNoDecideSound = 0x2;
  static constexpr uint32_t kOpenHideable = kOpenScript;
  static constexpr uint32_t kOpenArrow = 0x40;
  // While it takes input the game UI shows the key-help strip in its menu form.
  static constexpr uint32_t kOpenKeyHelp = 0x10;
  static constexpr uint32_t kFunctionCapacity = 128;
  // Sound-effect rows.
  static constexpr int32_t kSoundCursor = 10002;
  static constexpr int32_t kSoundDecide = 10000;
  static constexpr int32_t kSoundRefuse = 10019;
  static constexpr int32_t kSoundCancel = 10001;
  static constexpr float kFadeInTime = 0.2f;
  static constexpr float kFadeOutTime = 0.2f;
  static constexpr float kHideFadeTime = 0.1f;
  static constexpr float kButtonPitch = 85.0f;
  static constexpr float kButtonSpacing = 1.0f;
  // The selected art sits this far below the normal one in the button texture.
  static constexpr float kSelectedArtOffset = 98.0f;
  // Runs a cursor function by name with the row id as its one argument (the script module installs
  // it: the UI sits below the scripts).
  using CursorFunctionRunner = void (*)(const char* function, int32_t rowId);

  // A row of the menu, with the id it answers to the owner.
  class Item : public ListMenuItem {
   public:
    virtual void SetSelected(bool) {}
    virtual void SetText(const char*) {}
    // Focus is selection: the rows show it when the menu activates or moves the cursor.
    void OnFocus() override { SetSelected(true); }
    void OnUnfocus() override { SetSelected(false); }
  };

  // A text row (list types); dark text on type 0, white on type 1.
  class ListItem : public Item {
   public:
    ListItem(const char* text, int32_t rowId, int32_t textSize, int32_t menuType, uint32_t rowFlags);
    ~ListItem() override;
    vrx::ui::Item* GetItem() override;
    void SetText(const char* text) override;

    vrx::ui::Text* textItem = nullptr;  // owned
  };

  // A button (button types), a clone of the layout's "item_template".
  class ButtonItem : public Item {
   public:
    ButtonItem(const char* text, int32_t rowId, int32_t textSize, vrx::ui::Item* itemTemplate, int32_t menuType,
               uint32_t rowFlags);
    ~ButtonItem() override;
    vrx::ui::Item* GetItem() override { return buttonRoot; }
    // A greyed button is drawn in monotone.
    void Refresh() override;
    void SetSelected(bool on) override;
    void SetText(const char* text) override;

    int32_t menuType = 0;
    // The button sprite's normal texture position.
    float uvOrigin[2] = {};
    vrx::ui::Item* buttonRoot = nullptr;  // owned
    vrx::ui::Text* textItem = nullptr;
    vrx::ui::Sprite* buttonSprite = nullptr;
  };

  // Creates the layout instance of the type, hidden and transparent. Without the layout the menu
  // still keeps rows and answers decisions, but shows nothing.
  Menu(int32_t newVisibleRows, int32_t newTextSize, int32_t newMenuType);
  ~Menu() override;

  // Appends a list row or a button by the menu's type.
  void AddItem(const char* text, int32_t rowId, uint32_t rowFlags);
  // Opens at (x, y) (-1 centres on that axis) with the flags, the cursor and the cursor function,
  // fading in over 0.2 s; input starts once the fade-in has ended.
  void Open(int32_t x, int32_t y, uint32_t flags, int32_t cursor, const char* function);
  // Fades out over 0.2 s; finished once the fade has ended.
  void Close() override;
  void Update(float dt) override;
  bool IsFinished() const override;
  // Takes input and updates again after an inactive opening, and shows the cursor row selected.
  void Activate();
  // The game UI's hide request of this frame, which reaches only a menu opened hideable that takes
  // input.
  void OfferHideRequest(bool hide);
  // Moves the system mouse pointer onto the cursor row.
  void WarpMouseToCursor() const;
  // Runs the cursor function with the cursor row's id (0 without rows).
  void CallCursorScript() const;
  bool IsButtonType() const { return menuType >= 2; }
  // The row at the index; null past the end.
  Item* GetRow(uint32_t index) const;

  static void SetCursorFunctionRunner(CursorFunctionRunner runner);

  int32_t menuType = 0;
  int32_t textSize = 0;
  vrx::ui::Layout* layout = nullptr;  // owned instance
  vrx::ui::Item* windowItem = nullptr;
  vrx::ui::Item* cursorItem = nullptr;
  vrx::ui::Item* itemTemplate = nullptr;
  vrx::ui::Item* arrowItem = nullptr;
  // The row last shown selected.
  int32_t lastCursor = 0;
  char scriptFunction[kFunctionCapacity] = {};
  // Set each frame by the game UI while it asks the menu to hide; Update consumes it.
  bool hideRequested = false;
  bool selfUpdate = true;
  bool inputStarted = false;
  // A widescreen anchor the owner forces on the root; -1 for none.
  int32_t anchorOverride = -1;

 protected:
  void OnNotify(int32_t kind) override;

 private:
  void LayoutList(int32_t cursor, uint32_t flags);
  void LayoutButtons(int32_t cursor, uint32_t flags);
  void PlaceRoot(int32_t x, int32_t y);
  int32_t FitVisibleRows() const;
};

}  // namespace tenvo::ui
