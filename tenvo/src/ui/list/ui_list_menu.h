// The base of every selectable list of the game UI and of its rows. A list is bound to a subtree
// of a layout; the owner supplies rows, each with its own layout item, and the list moves the
// cursor, keeps a window of visible rows with margins, pages, loops endlessly in loop mode, fades
// rows in and out at the window's edges, reads keys and pad by one of eight input modes and the
// pointer (hover, click, wheel, a draggable scroll-bar thumb), drives an optional tab strip, and
// reports everything through one notification. It plays no sound and shows no cursor: derived
// lists do that in their notification and row-animation hooks.
#pragma once

#include <cstdint>
#include <functional>

#include "core/ui/ui_mouse_action.h"
#include "core/templates/vrx_array.h"

namespace vrx::ui {
class Item;
class NullItem;
}  // namespace vrx::ui

namespace tenvo::ui {

class TabControll;

// A row of a list; owned by the list once added.
class ListMenuItem {
 public:
  // The cursor may rest on the row, but deciding on it is refused.
  static constexpr uint32_t kFlagNotSelectable = 0x1;
  // Drawn at half brightness.
  static constexpr uint32_t kFlagGreyed = 0x2;
  // The cursor never rests on the row and the row takes no pointer input.
  static constexpr uint32_t kFlagSkipped = 0x4;
  // A row that a held left click decides with the confirm action's id (kIdConfirmAction) rather
  // than kIdMouseDecide.
  static constexpr uint32_t kFlagConfirmAction = 0x40;
  static constexpr int32_t kIdMouseDecide = 10000;
  static constexpr int32_t kIdConfirmAction = 24;

  ListMenuItem() = default;
  ListMenuItem(const ListMenuItem&) = delete;
  ListMenuItem& operator=(const ListMenuItem&) = delete;
  virtual ~ListMenuItem() = default;
  virtual vrx::ui::Item* GetItem() = 0;
  virtual void OnFocus() {}
  virtual void OnUnfocus() {}
  // Greys the row item or restores it at once, and takes skipped rows out of pointer input.
  virtual void Refresh();

  uint32_t flags = 0;
  // What the row stands for to its owner; the held-click confirm reads it too.
  int32_t id = 0;
};

class ListMenuBase {
 public:
  // Open flags read by the base; derived lists define others.
  static constexpr uint32_t kOpenCancellable = 0x1;
  // A fresh single step stops at the first and last row instead of wrapping.
  static constexpr uint32_t kOpenClamp = 0x4;
  static constexpr uint32_t kOpenScript = 0x8;
  static constexpr uint32_t kOpenNoPaging = 0x20;
  static constexpr uint32_t kOpenInactive = 0x80;
  static constexpr uint32_t kOpenNoWheel = 0x100;
  // Pointer movement over rows does not move the cursor.
  static constexpr uint32_t kOpenNoHoverMove = 0x200;
  // Up and down read extended actions 42 and 41 instead of 26 and 27 (input modes 0 and 3).
  static constexpr uint32_t kOpenAltVerticalKeys = 0x400;
  // Pointer movement does not move the cursor while the left mouse button is held.
  static constexpr uint32_t kOpenNoHoverWhileHeld = 0x800;

  enum Notify : int32_t {
    kNotifyCursorMoved = 0,
    kNotifyTabChanged = 1,
    kNotifyOpened = 2,
    kNotifyClosed = 3,
    kNotifyFinished = 4,
    kNotifyDecided = 5,
    kNotifyRefused = 6,
    kNotifyCancelled = 7,
  };

  // Input modes: which inputs drive the four directions. The vertical modes leave left and right
  // to the rows (menu keys only, or with the pad's fallback directions).
  static constexpr int32_t kInputModeVerticalKeys = 3;
  static constexpr int32_t kInputModeVertical = 4;
  static constexpr int32_t kInputModeView = 7;

  using RowLess = std::function<bool(const ListMenuItem*, const ListMenuItem*)>;

  ListMenuBase() = default;
  ListMenuBase(const ListMenuBase&) = delete;
  ListMenuBase& operator=(const ListMenuBase&) = delete;
  virtual ~ListMenuBase();

  virtual void Open(uint32_t flags);
  virtual void Close();
  virtual void Update(float dt);
  // Called each frame for every row inside the window (and the fade bands) with its focus, 1 on
  // the cursor row falling to 0 one row away.
  virtual void UpdateItemAnimation(vrx::ui::Item* rowItem, float focus, float y, int32_t index);
  virtual void OnNotify(int32_t kind);
  virtual bool IsFinished() const { return finished; }
  virtual void SetInputEnable(bool enable);
  // Key and pad input of this frame; true when it was consumed.
  virtual bool HandleInput();
  // A relative move; with freshPress a single step past an end wraps (or clamps under kOpenClamp),
  // while a held key stops there.
  virtual void MoveCursor(int32_t delta, bool freshPress);
  virtual void MovePage(int32_t direction);

  // Binds the direct child "items" of `newRoot`; false, with nothing bound, when there is none.
  bool SetupList(vrx::ui::Item* newRoot, int32_t newVisibleRows, float newRowPitch);
  // The list's tab strip, made once; null when it has no "items" item to hang the tabs on.
  TabControll* SetupTabControll(vrx::ui::Item* tabRoot, float tabPitch);
  // Takes ownership.
  void AddItem(ListMenuItem* row);
  void ClearItems();
  // A stable sort of the first n rows; n above the row count does nothing.
  void SortItems(const RowLess& less, uint32_t n);
  // An absolute move; top -1 derives the window from the cursor and the top margin. Raises nothing.
  void SetCursorIndex(int32_t newCursor, int32_t top, bool animate);
  void UpdateLayout(float dt);
  float GetCursorOffsetY() const;
  int32_t GetLastVisibleIndex(int32_t top) const;
  uint8_t GetDirectionInput(int32_t padCode) const;
  int32_t FindSelectableRow(int32_t start, int32_t step, bool wrap) const;
  void UpdateInputState();

  // The player's decision on the cursor row: refused (false) on a row that is not selectable.
  bool Decide();
  // A cancel; false, with nothing done, without kOpenCancellable.
  bool Cancel();
  // Makes the list take input again and focuses the cursor row.
  void Activate();
  // The row under the cursor; null without rows.
  ListMenuItem* GetCursorItem() const;
  int32_t GetRowCount() const { return static_cast<int32_t>(rows.GetCount()); }

  // The scroll bar under `barRoot`, whose thumb is the first item named "cursor" below one of its
  // children; placed at `x`, `y`, with a track of `barLength` (thumb included) and a thumb no
  // shorter than `minThumbHeight`. Call it once the rows are there: the thumb's height and whether
  // the bar shows are decided here. False, without a thumb, when there is no "cursor".
  bool SetupScrollBar(vrx::ui::Item* barRoot, float x, float y, float barLength, float minThumbHeight);
  // Moves the thumb to the window's top row over `time` (at once for 0 or less).
  void UpdateScrollBar(float time);
  // The item whose area scrolls the list by the wheel; not owned.
  void SetMouseWheelItem(vrx::ui::Item* item);
  // A press (or its repeat) on the arrow asks for one step down, which the next HandleInput
  // applies before the keys, as the wheel moves the window. Nothing for an arrow without a mouse
  // control.
  void BindScrollArrow(vrx::ui::Item* arrow);
  // Scrolls the window by whole rows and carries the cursor along so that it keeps its place in
  // the window; with followPointer, a wheel turned over a row takes the cursor to that row.
  void ScrollByWheel(int32_t steps, bool followPointer);
  // The pointer over a list whose root reports the hit row, and over one row with its own control.
  bool HandleMouse();
  bool HandleRowMouse(uint32_t row);
  // The thumb's mouse callback: a press starts a drag, movement while held asks for a new window.
  void OnScrollThumbMouse(vrx::ui::Item* item, vrx::ui::MouseAction action, const void* userData);

  vrx::ui::Item* root = nullptr;
  vrx::ui::Item* itemsItem = nullptr;
  vrx::ui::NullItem* rowHolder = nullptr;
  // Bound by the scroll bar's set-up.
  vrx::ui::Item* scrollBarRoot = nullptr;
  vrx::ui::Item* scrollThumb = nullptr;
  vrx::Array<ListMenuItem*> rows;
  TabControll* tabControll = nullptr;
  int32_t cursorIndex = 0;
  int32_t topIndex = 0;
  int32_t topMargin = 0;
  int32_t bottomMargin = 0;
  uint32_t openFlags = 0;
  int32_t visibleRows = 0;
  int32_t loopRowsAbove = 0;
  int32_t loopRowsBelow = 0;
  vrx::ui::Item* wrapCopies[2] = {};
  bool loopMode = false;
  float scrollBarLength = 0.0f;
  float scrollTime = 0.1f;
  float rowPitch = 0.0f;
  float rowSpacing = 0.0f;
  bool finished = false;
  bool skipFirstUpdate = false;
  bool decided = false;
  bool cancelled = false;
  bool inputEnabled = false;
  int32_t inputMode = 1;
  // The thumb drag: the pointer's y at the last step, its travel since the press, and the thumb's
  // y at the press (layout units).
  float dragPointerY = 0.0f;
  float dragOffset = 0.0f;
  float dragStartY = 0.0f;
  vrx::ui::Item* wheelItem = nullptr;
  // The thumb moved under the pointer this frame.
  bool thumbDragged = false;
  // What the drag asks of the window and of the cursor; the next input step applies both.
  int32_t dragTopDelta = 0;
  int32_t dragCursorDelta = 0;
  // Steps the scroll arrow asked for since the last input step.
  int32_t arrowScrollSteps = 0;
  // Wheel steps the cursor could not follow yet; any MoveCursor drops them.
  int32_t pendingCursorSteps = 0;

 protected:
  float Step() const { return rowPitch + rowSpacing; }
  // Moves the holder to y: glides over scrollTime, or at once.
  void MoveHolder(float y, bool animate);

 private:
  // The pointer's part of HandleInput, after the keys found nothing.
  bool HandlePointer();
  // Hover filtered by the open flags.
  uint32_t FilterHover(uint32_t state) const;
  // A click on a row inside the window: moves there unless it is skipped, then decides or refuses.
  bool ClickRow(int32_t row);
  // The row whose item is the holder's child `index`; the index itself when no row owns it.
  int32_t RowOfHolderChild(int32_t index) const;
  bool IsSkipped(int32_t row) const;
  // The row inside the window under the pointer; -1 for none.
  int32_t RowUnderPointer() const;
  bool HeldByModeSources() const;
  void ChangeCursorFrom(int32_t oldCursor);
  void UpdateRows(const vrx::Array<vrx::ui::Item*>* copyChildren, float offset, float fullTop, float fullBottom,
                  float fadeTop, float fadeBottom);
  void DeleteWrapCopies();
  void BuildWrapCopies();
};

}  // namespace tenvo::ui
