// One scrolling page of the message log: kind 0 lists the save data's message ring, kind 1 its
// active-voice history, oldest at the top and newest at the bottom. Set up once when the menu is
// built, the window turns the log into lines, measures every line, and shows them through a pool
// of 20 rows (messagelog_text_window_entry.h) bound on demand to the lines on screen. It owns a
// cursor on the current line, a scroll bar whose thumb drags, and the page's key, wheel and
// pointer input; the menu replays the voice of the cursor line.
//
// Layout coordinates: y grows downwards. The row holder's y is the scroll, from 0 (the first line
// at the top) down to -max scroll; the view lies between the page's "top_line" and "bottom_line".
#pragma once

#include <cstdint>

#include "core/ui/ui_mouse_action.h"
#include "core/templates/vrx_array.h"
#include "core/templates/vrx_state_machine.h"
#include "core/text/vrx_string.h"

namespace vrx {
class Texture;
}
namespace vrx::ui {
class Item;
class Layout;
class Window;
}  // namespace vrx::ui

namespace tenvo::messagelog {

class MessageLogMenu;

class TextWindow {
 public:
  class Entry;

  static constexpr int32_t kKindMessages = 0;
  static constexpr int32_t kKindActiveVoices = 1;
  static constexpr uint32_t kRowCount = 20;
  // The layout the rows, the cursor and the scroll bar are cloned from.
  static constexpr int32_t kTemplateLayoutId = 66;
  static constexpr uint32_t kTemplateGroupMask = 64;

  enum State : int32_t { kStateOpen = 0, kStateActive = 1, kStateClose = 2, kStateClosed = 3, kStateCount = 4 };
  // The modes of ComputeScrollTarget.
  enum ScrollMode : int32_t { kScrollToLine = 0, kScrollPage = 1, kScrollFromCurrent = 2 };

  // One listed message (or history record) while the lines are built: for kind 0 the ring index
  // of the message's last entry, for kind 1 the history index.
  struct Line {
    int32_t logIndex = -1;
    vrx::String text;
    vrx::String name;
  };
  // Where a line's row goes inside the row holder (x and z 0; y the heights of the lines above),
  // its width (the template window's) and its height.
  struct LineLayout {
    int32_t logIndex = -1;
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
  };

  // Closed (state 3), nothing built; the first opening will jump to the newest line.
  TextWindow(MessageLogMenu* owner, int32_t kind);
  // Releases the rows and the items the window added to the page, and the template instance.
  ~TextWindow();
  TextWindow(const TextWindow&) = delete;
  TextWindow& operator=(const TextWindow&) = delete;

  // Builds everything once under the page root ("message_text_root" or "active_voice_root").
  // Without a log entry, or when the page or the template lacks an item the window needs (logged
  // once with its name), the window has no lines: Open does nothing and no input runs.
  void Setup(vrx::ui::Item* pageRoot);
  // With lines: the list at alpha 1 at once and the opening slide (state 0).
  void Open();
  // With lines: the closing slide (state 2).
  void Close();
  // One frame: the state machine, then (with lines) the rows: freed off screen, bound on screen,
  // voice icons.
  void Update(float dt);

  // Moves the cursor to the line under the pointer when a row was pressed this frame.
  void SelectLineUnderPointer();
  // The owner's face texture of the name's hash; null for an empty name or none.
  vrx::Texture* FindFaceTexture(const char* name) const;

  // Cursor and scroll operations (no effect without lines).
  void MoveCursor(int32_t delta, bool wrap);
  void MovePage(int32_t direction);
  void JumpToEdge(int32_t direction);
  float ComputeScrollTarget(int32_t mode);
  void ScrollToCursor(int32_t mode);
  void UpdateVisibleRange();
  // Scrolls by whole lines (n < 0 towards the end of the log), the cursor following the pointer.
  void ScrollBy(int32_t n);
  void FollowPointer(int32_t direction, bool refocus);
  void ResetScroll();
  // Mouse callbacks of the rows' "window" and "play_voice" and of the thumb.
  void OnRowMouse(vrx::ui::Item* item, vrx::ui::MouseAction action, const void* userData);
  void OnThumbMouse(vrx::ui::Item* item, vrx::ui::MouseAction action, const void* userData);

  // Rows: bound to the lines on screen, freed off screen (unless focused).
  void UpdateRowBinding();
  // Binds the first free row to the line of `record`; nothing without a free row.
  void BindRow(const LineLayout& record);
  void UpdateVoiceIcons();
  // Deletes the rows, the row holder, the cursor and the scroll bar.
  void ReleaseRows();
  // The row showing the line of layout index `index`; null when none does.
  Entry* FindRowOfLine(int32_t index) const;
  // The layout index of the line a row shows; -1 when none.
  int32_t FindLineOfRow(const Entry& row) const;

  int32_t GetKind() const { return kind_; }
  int32_t GetLineCount() const { return lineCount_; }
  int32_t GetCursor() const { return cursor_; }
  int32_t GetMark() const { return mark_; }
  int32_t GetFirstVisible() const { return firstVisible_; }
  int32_t GetLastVisible() const { return lastVisible_; }
  float GetScroll() const { return scroll_; }
  float GetMaxScroll() const { return maxScroll_; }
  float GetTop() const { return top_; }
  float GetBottom() const { return bottom_; }
  bool IsActive() const { return active_ != 0; }
  const vrx::Array<LineLayout>& GetLayouts() const { return layouts_; }
  const vrx::Array<Line>& GetLines() const { return lines_; }
  uint32_t GetRowCount() const { return rowCount_; }
  Entry* GetRow(uint32_t index) const { return index < rowCount_ ? rows_[index] : nullptr; }
  vrx::ui::Item* GetList() const { return list_; }
  vrx::ui::Item* GetRowHolder() const { return rowHolder_; }
  vrx::ui::Item* GetCursorItem() const { return cursorItem_; }
  vrx::ui::Item* GetScrollBar() const { return scrollBar_; }
  vrx::ui::Window* GetBar() const { return bar_; }
  vrx::ui::Window* GetThumb() const { return thumb_; }
  vrx::ui::Layout* GetTemplateLayout() const { return templateLayout_; }
  int32_t GetPendingDrag() const { return pendingDrag_; }

  vrx::StateMachine<TextWindow, kStateCount> stateMachine;
  // The layout index whose row shows the playing look of the voice icon; -1 for none. The menu
  // sets it when it replays the cursor line.
  int32_t playingLine = -1;

 private:
  static void StateOpen(TextWindow* window, float dt);
  static void StateActive(TextWindow* window, float dt);
  static void StateClose(TextWindow* window, float dt);
  static void StateClosed(TextWindow* window, float dt);

  // Setup's steps.
  int32_t CountLines() const;
  bool FindLayoutItems(vrx::ui::Item* pageRoot);
  void SetupScrollBar();
  void SetupCursor();
  void BuildLines();
  void CreateRows();
  void MeasureLines();
  void PlaceLines();

  void HandleInput();
  // Unfocuses the row of the mark line and focuses the row of the cursor line, binding a row to
  // a line that has none.
  void MoveFocus();
  void FocusLine(int32_t index, bool focus);
  // The cursor item's and the thumb's glides for the current cursor and scroll.
  void GlideCursorAndThumb();
  float ThumbTravel() const;
  float PointerY() const;
  float ListTargetY() const;
  float HolderTargetY() const;
  void SetHolderAtOnce(float y);
  void StartHolder(float y);
  float ClampScroll(float scroll) const;
  int32_t Last() const { return lineCount_ - 1; }

  MessageLogMenu* owner_ = nullptr;
  vrx::ui::Layout* templateLayout_ = nullptr;
  vrx::ui::Item* templateRoot_ = nullptr;
  vrx::ui::Item* pageParent_ = nullptr;
  vrx::ui::Item* list_ = nullptr;
  vrx::ui::Item* rowHolder_ = nullptr;  // owned
  vrx::ui::Item* rowTemplate_ = nullptr;
  vrx::ui::Item* cursorItem_ = nullptr;  // owned
  vrx::ui::Item* scrollBarSlot_ = nullptr;
  vrx::ui::Item* scrollBar_ = nullptr;  // owned
  vrx::ui::Window* bar_ = nullptr;
  vrx::ui::Window* thumb_ = nullptr;
  // The page's and the template's items Setup found, until it has made its own.
  vrx::ui::Item* pageRootRoot_ = nullptr;
  const vrx::ui::Item* templateScrollBar_ = nullptr;
  const vrx::ui::Item* templateCursor_ = nullptr;
  vrx::Array<Line> lines_;
  vrx::Array<LineLayout> layouts_;
  Entry* rows_[kRowCount] = {};  // owned
  uint32_t rowCount_ = 0;
  int32_t mark_ = 0;
  int32_t cursor_ = 0;
  int32_t firstVisible_ = 0;
  int32_t lastVisible_ = 0;
  float scroll_ = 0.0f;
  float maxScroll_ = 0.0f;
  float top_ = 0.0f;
  float bottom_ = 0.0f;
  float viewHeight_ = 0.0f;
  int32_t kind_ = kKindMessages;
  int32_t lineCount_ = 0;
  uint8_t active_ = 0;
  uint8_t jumpOnOpen_ = 1;
  uint8_t clicked_ = 0;
  int32_t pendingDrag_ = 0;
  float dragPointerY_ = 0.0f;
  float dragTotal_ = 0.0f;
  float dragThumbY_ = 0.0f;
};

inline constexpr char kMessageLayoutItemMissing[] =
    "messagelog: the layout item \"%s\" is missing; the page stays empty";

}  // namespace tenvo::messagelog
