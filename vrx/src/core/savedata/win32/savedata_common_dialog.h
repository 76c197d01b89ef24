// The slot dialog of the desktop accessor's save, load and delete dialogs: a scrolling list of
// slots drawn from three UI layouts of the game's choosing (base, one row, yes/no confirmation),
// its cursor, paging, scroll bar and confirmation, and the sound callback told of every step.
// The accessor reads the player's input and calls the operations below; the dialog's own eight
// states are stepped once per frame after the accessor's.
#pragma once

#include <cstdint>
#include <functional>

#include "core/savedata/savedata_accessor.h"
#include "core/ui/ui_mouse_action.h"
#include "core/templates/vrx_array.h"
#include "core/templates/vrx_state_machine.h"
#include "core/text/vrx_string.h"
#include "core/math/vrx_tween.h"

namespace vrx {
class Texture;
}

namespace vrx::ui {
class Item;
class Layout;
class Sprite;
class Text;
}  // namespace vrx::ui

namespace vrx::savedata {

// The date of a time key YYYYMMDDhhmmss through `format` (null: the default date format): always
// six integers, year to second, each 0 when `parts` leaves it out (1 year ... 32 second).
void FormatSlotDate(char* out, uint32_t size, const char* format, uint32_t parts, int64_t timeKey);

class AccessorCommonDialog {
 public:
  enum State : int32_t {
    kStateNone,
    kStateOpening,
    kStateBrowsing,
    kStateConfirm,
    kStateConfirmClosing,
    kStateClosing,
    kStateRelease,
    kStateClosed,
    kStateCount
  };
  enum Mode : int32_t { kModeNone = 0, kModeSave = 1, kModeLoad = 2, kModeDelete = 3 };
  enum Direction : int32_t { kUp, kDown, kLeft, kRight };

  // One line of the list: the save it shows (an index into the search result; -1 for an empty
  // slot or the new-save line) and its slot.
  struct Line {
    int32_t save = -1;
    int32_t slot = -1;
  };

  // The pointer as the dialog reads it: in the base layout's coordinates, whether it moved this
  // frame, a left-button press this frame and the wheel's notches (up positive).
  struct Pointer {
    bool active = false;
    float x = 0.0f;
    float y = 0.0f;
    bool moved = false;
    bool pressed = false;
    int32_t wheel = 0;
  };

  static constexpr float kScrollTime = 0.3f;
  static constexpr float kRowFadeTime = 0.2f;
  static constexpr char kDefaultPageFormat[] = "%d / %d";
  static constexpr char kDefaultDateFormat[] = "%04d/%2d/%2d %2d:%02d:%02d";

  AccessorCommonDialog();
  // Releases what is still held.
  ~AccessorCommonDialog();
  AccessorCommonDialog(const AccessorCommonDialog&) = delete;
  AccessorCommonDialog& operator=(const AccessorCommonDialog&) = delete;

  // Empties the lists, clears cursor and selection, keeps the slot-number function; mode none,
  // closed.
  void Prepare(int32_t slotCount, std::function<int32_t(const char*)> slotNumber);
  // Refused (false) unless none or closed, or when the layouts cannot be built (the accessor then
  // uses its built-in grid). `newDataIcon` stays the caller's.
  bool OpenSave(const CommonDialogLayoutParam& layout, const SaveDataList& list, Texture* newDataIcon,
                const SlotListParam& slotList);
  bool OpenLoad(const CommonDialogLayoutParam& layout, const SaveDataList& list, const SlotListParam& slotList);
  bool OpenDelete(const CommonDialogLayoutParam& layout, const SaveDataList& list, const SlotListParam& slotList);
  // One step of the dialog's machine.
  void Update(float dt);

  // The cursor to the line of `slot` (slot -1: to `line`, clamped), scrolled into view at once.
  void SelectSlot(int32_t slot, int32_t line);
  // A direction key's repeat pulse; `fresh` when it was pressed this frame (only then does the
  // list wrap). Moves the cursor while browsing, toggles the choice in the confirmation.
  void MoveCursor(Direction direction, bool fresh);
  // Browsing: opens the confirmation for a save line (any line when saving) and answers false.
  // Confirmation: closes it, true when answered Yes.
  bool Decide();
  void SetConfirmChoice(bool yes);
  // Closes the confirmation; true (sound 4) for Yes when decided, else false (sound 5).
  bool CloseConfirm(bool decided);
  // The pointer over the list or the confirmation's buttons; true when a click answered Yes.
  bool HandlePointer(const Pointer& pointer);
  // Reads the pointer from the UI's mouse dispatcher and the input's wheel, then HandlePointer.
  bool HandleMouse();
  // The "ScrollBar" item's mouse callback: a press starts a drag, movement scrolls by lines.
  void OnScrollBarMouse(ui::Item* item, ui::MouseAction action, const void* user);
  // The same with the pointer's height in the base layout given.
  void OnScrollBarPointer(ui::MouseAction action, float y);

  // After a save through the dialog: the slot's entry is updated or inserted and the cursor put on
  // it. `thumbnail` stays the caller's.
  void OnSlotSaved(int32_t slot, const SaveDetail& detail, Texture* thumbnail, const char* name);
  // After a delete: the save leaves the lists; a cursor on the last line moves back by one.
  void OnSlotDeleted(int32_t slot);
  // The line whose save waits for its thumbnail, from the first visible line on and wrapping;
  // -1 when every save has one.
  int32_t NextThumbnailLine() const;
  // Hands over the thumbnail of the save on `line` (null: it has none). Not owned.
  void SetThumbnail(int32_t line, Texture* thumbnail);
  Texture* GetThumbnail(int32_t save) const {
    return save >= 0 && static_cast<uint64_t>(save) < thumbnails_.GetCount() ? thumbnails_[static_cast<uint64_t>(save)] : nullptr;
  }

  // Starts closing (state 5).
  void BeginClose();
  // Releases all instances and lists; state none.
  void Reset();

  int32_t GetState() const { return machine_.GetCurrentState(); }
  int32_t GetRequestedState() const { return machine_.GetRequestedState(); }
  int32_t GetMode() const { return mode_; }
  bool IsBrowsing() const { return GetState() == kStateBrowsing && GetRequestedState() == kStateBrowsing; }
  // Closed, released or never opened.
  bool IsClosed() const;
  int32_t GetCursor() const { return cursor_; }
  int32_t GetSelectedSlot() const { return selectedSlot_; }
  int32_t GetFirstLine() const { return firstLine_; }
  int32_t GetLastLine() const { return lastLine_; }
  int32_t GetRowsPerPage() const { return rowsPerPage_; }
  float GetScrollPosition() const { return firstTween_.current; }
  bool IsYesChosen() const { return yesChosen_; }
  uint32_t GetLineCount() const { return static_cast<uint32_t>(lines_.GetCount()); }
  Line GetLine(uint32_t i) const { return i < lines_.GetCount() ? lines_[i] : Line{}; }
  const SaveDetail* GetSave(int32_t save) const;
  // The directory name of a save of the list.
  const char* GetSaveName(int32_t save) const {
    return save >= 0 && static_cast<uint64_t>(save) < names_.GetCount() ? names_[static_cast<uint64_t>(save)].CStr() : "";
  }
  ui::Layout* GetBaseLayout() const { return base_; }
  ui::Layout* GetYesNoLayout() const { return yesNo_; }
  ui::Layout* GetRowLayout(uint32_t i) const { return i < rows_.GetCount() ? rows_[i].layout : nullptr; }
  uint32_t GetRowCount() const { return static_cast<uint32_t>(rows_.GetCount()); }
  // The line a row instance shows (-1 none) and the row that has the focus (-1 none).
  int32_t GetRowLine(uint32_t i) const { return i < rows_.GetCount() ? rows_[i].line : -1; }
  int32_t GetFocusedRow() const { return focusedRow_; }

 private:
  using Machine = StateMachine<AccessorCommonDialog, kStateCount>;

  // The texts and icon of one instance that shows a line (a row or the confirmation).
  struct LineView {
    ui::Sprite* icon = nullptr;
    ui::Text* title = nullptr;
    ui::Text* subtitle = nullptr;
    ui::Text* date = nullptr;
  };
  struct Row {
    ui::Layout* layout = nullptr;
    LineView view;
    int32_t line = -2;  // the line shown; -2 before the first fill
  };

  static void StateNone(AccessorCommonDialog*, float) {}
  static void StateOpening(AccessorCommonDialog* self, float dt);
  static void StateBrowsing(AccessorCommonDialog* self, float dt);
  static void StateConfirm(AccessorCommonDialog*, float) {}
  static void StateConfirmClosing(AccessorCommonDialog* self, float dt);
  static void StateClosing(AccessorCommonDialog* self, float dt);
  static void StateRelease(AccessorCommonDialog* self, float dt);
  static void StateClosed(AccessorCommonDialog*, float) {}

  bool Open(int32_t mode, const CommonDialogLayoutParam& layout, const SaveDataList& list, Texture* newDataIcon,
            const SlotListParam& slotList);
  void Sound(int32_t operation) const;
  // The list (savedata_common_dialog.cpp).
  void BuildDisplayList();
  int32_t FindNewDataSlot() const;
  int32_t FindSaveOfSlot(int32_t slot) const;
  int32_t FindLineOfSlot(int32_t slot) const;
  uint32_t ActiveRanges(SlotRange* out, bool givenOrder) const;
  // The first and last visible lines after the cursor or the page moved; the tweens follow.
  void SetPage(int32_t first);
  void CursorChanged();
  void InsertSave(const StaticString<32>& name, const SaveDetail& detail, Texture* thumbnail);
  void EraseSave(int32_t save);
  void OpenConfirm();

  // The layouts (savedata_common_dialog_view.cpp).
  bool BuildLayouts(const CommonDialogLayoutParam& layout);
  void ReleaseLayouts();
  ui::Layout* CreateInstance(uint32_t id);
  LineView FindLineView(ui::Layout* layout, const char* operation) const;
  void FillLineView(const LineView& view, int32_t line) const;
  void UpdateRows(float dt);
  void UpdateDetail();
  void SetFocus(int32_t row);
  void ClearConfirmTexts();
  // The row under the pointer's line, -1 when none.
  int32_t LineAtPointer(const Pointer& pointer) const;
  // The item under the pointer in the confirmation: 0 Yes, 1 No, -1 none.
  int32_t ButtonAtPointer(const Pointer& pointer) const;
  void DragTo(float y);

  Machine machine_;
  int32_t mode_ = kModeNone;
  int32_t slotCount_ = kSlotCount;
  std::function<int32_t(const char*)> slotNumber_;

  // Copies of the layout parameter.
  StaticString<1024> layoutNames_[3];
  uint32_t layoutIds_[3] = {};
  bool registered_[3] = {};
  String pageFormat_;
  String dateFormat_;
  uint32_t dateParts_ = CommonDialogLayoutParam::kAllDateParts;
  uint8_t yesPreselected_ = 0;
  void (*soundCallback_)(int32_t) = nullptr;
  uint32_t groupMask_ = 0;
  uint32_t renderLayer_ = 0;
  Texture* newDataIcon_ = nullptr;  // the caller's

  // The search result and its thumbnails (handed over one by one; not owned).
  SlotListParam slotList_;
  Array<StaticString<32>> names_;
  Array<SaveDetail> details_;
  Array<Texture*> thumbnails_;
  Array<uint8_t> thumbnailHanded_;
  Array<Line> lines_;

  ui::Layout* base_ = nullptr;
  ui::Layout* yesNo_ = nullptr;
  Array<Row> rows_;
  LineView confirmView_;
  ui::Text* detailTexts_[3] = {};
  ui::Text* pageText_ = nullptr;
  ui::Item* scrollBar_ = nullptr;
  ui::Item* buttons_[2] = {};
  float left_ = 0.0f;
  float top_ = 0.0f;
  float right_ = 0.0f;
  float bottom_ = 0.0f;
  float rowWidth_ = 0.0f;
  float rowHeight_ = 0.0f;
  int32_t rowsPerPage_ = 1;

  int32_t cursor_ = 0;
  int32_t selectedSlot_ = -1;
  int32_t firstLine_ = 0;
  int32_t lastLine_ = 0;
  Tween<float> firstTween_;
  Tween<float> lastTween_;
  int32_t focusedRow_ = -1;
  bool yesChosen_ = false;
  bool confirmShown_ = false;
  bool dragging_ = false;
  float dragStartY_ = 0.0f;
  float dragStartPosition_ = 0.0f;
  float lastPointer_[2] = {-1.0f, -1.0f};
};

}  // namespace vrx::savedata
