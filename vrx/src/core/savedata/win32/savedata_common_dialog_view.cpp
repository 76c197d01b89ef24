// The slot dialog's layouts: building and releasing the instances, placing and filling the rows,
// the detail pane, the scroll bar and the pointer.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/debug/debug_print.h"
#include "core/input/input.h"
#include "core/savedata/win32/savedata_common_dialog.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_manager.h"
#include "core/ui/ui_mouse_dispatcher.h"
#include "core/ui/ui_sprite.h"
#include "core/ui/ui_text.h"
#include "core/text/vrx_safe_format.h"

namespace vrx::savedata {
namespace {

constexpr char kMessageItemMissing[] = "savedata: the slot dialog's %s finds no item \"%s\"";
constexpr char kMessageLayoutFailed[] = "savedata: the slot dialog's layout \"%s\" could not be registered (id %u)";
constexpr char kMessageClipMissing[] = "UIアニメーションクリップが見つかりません(%s)";

// Searches the whole tree below the root. A null layout, a layout without a root and an unknown
// name all give null after a log entry, so every caller must cope with a missing item.
ui::Item* FindItem(ui::Layout* layout, const char* name, const char* operation) {
  ui::Item* item = layout != nullptr && layout->root != nullptr ? layout->root->Find(name, ui::kFindWholeTree, false)
                                                                : nullptr;
  if (item == nullptr) VRX_LOG(2, kMessageItemMissing, operation, name);
  return item;
}

// An item of another kind is left alone, as a missing one is.
ui::Text* FindText(ui::Layout* layout, const char* name, const char* operation) {
  ui::Item* item = FindItem(layout, name, operation);
  // The names are looked up in layouts the game supplies, so the type hash is checked before the
  // cast; a sprite named "TitleText" gives null here and is then skipped by SetText.
  return item != nullptr && item->GetTypeHash() == ui::kTextTypeHash ? static_cast<ui::Text*>(item) : nullptr;
}

// Clips played every frame are checked once when the layouts are built and then used silently.
bool HasClip(const ui::Layout* layout, const char* name) {
  if (layout == nullptr) return false;
  for (const ui::AnimationClip* clip : layout->clips) {
    if (clip != nullptr && std::strcmp(clip->name.CStr(), name) == 0) return true;
  }
  return false;
}

void CheckClips(const ui::Layout* layout, const char* const* names, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) {
    if (!HasClip(layout, names[i])) VRX_LOG(3, kMessageClipMissing, names[i]);
  }
}

// The place of an item in its layout: its translation and its ancestors' below the root.
bool ItemPosition(ui::Item* item, float* x, float* y) {
  // On a null item x and y stay untouched. BuildLayouts relies on this: it fills in defaults first
  // and lets a found marker overwrite them.
  if (item == nullptr) return false;
  float sumX = 0.0f;
  float sumY = 0.0f;
  // The loop stops at the item without a parent, so the root's own translation is not counted. An
  // item at (10, 5) in a group at (100, 40) directly below the root gives (110, 45).
  for (const ui::Item* at = item; at != nullptr && at->parent != nullptr; at = at->parent) {
    sumX += at->translation.current.x;
    sumY += at->translation.current.y;
  }
  *x = sumX;
  *y = sumY;
  return true;
}

// A clip held at `time`, as the scroll bar's ratio clips are.
void HoldClipAt(ui::Layout* layout, const char* name, float time) {
  if (!HasClip(layout, name)) return;
  // The clip is started once and paused at once, so it does not advance by itself; its time then
  // comes from the call below, made again every frame.
  if (!layout->IsAnimationClipPlaying(name)) {
    layout->PlayAnimationClip(name);
    layout->PauseAnimationClip(name);
  }
  layout->SetAnimationClipTime(name, time);
}

// Lets the fill functions write to texts the layout does not have.
void SetText(ui::Text* text, const char* value) {
  if (text != nullptr) text->SetText(value);
}

}  // namespace

// Uses groupMask_ and renderLayer_, so both must be copied from the parameter before the first
// instance is created. May return null.
ui::Layout* AccessorCommonDialog::CreateInstance(uint32_t id) {
  ui::Manager* ui = ui::Manager::GetInstance();
  ui::Layout* layout = ui != nullptr ? ui->CreateLayout(static_cast<int32_t>(id), groupMask_, true) : nullptr;
  if (layout != nullptr && layout->root != nullptr) layout->root->SetRenderLayer(static_cast<int32_t>(renderLayer_));
  return layout;
}

AccessorCommonDialog::LineView AccessorCommonDialog::FindLineView(ui::Layout* layout, const char* operation) const {
  LineView view;
  ui::Item* icon = FindItem(layout, "Icon", operation);
  view.icon = icon != nullptr && icon->GetTypeHash() == ui::kSpriteTypeHash ? static_cast<ui::Sprite*>(icon) : nullptr;
  view.title = FindText(layout, "TitleText", operation);
  view.subtitle = FindText(layout, "SubTitleText", operation);
  view.date = FindText(layout, "DateText", operation);
  return view;
}

// Works in a fixed order: copy the parameter, register the three layouts, create the instances,
// look up their items, measure the list area, then make the rows. On failure it returns false and
// holds no instance or registration of its own attempt.
bool AccessorCommonDialog::BuildLayouts(const CommonDialogLayoutParam& layout) {
  // These refusals come before ReleaseLayouts, so a parameter without all three names leaves
  // existing instances as they are.
  if (layout.baseLayout.IsEmpty() || layout.itemLayout.IsEmpty() || layout.yesNoLayout.IsEmpty()) return false;
  ui::Manager* ui = ui::Manager::GetInstance();
  if (ui == nullptr) return false;
  // Must run before layoutIds_ is overwritten, because the old registrations are released by the
  // ids stored there.
  ReleaseLayouts();
  layoutNames_[0] = layout.baseLayout;
  layoutNames_[1] = layout.itemLayout;
  layoutNames_[2] = layout.yesNoLayout;
  pageFormat_ = String(layout.pageFormat != nullptr ? layout.pageFormat : kDefaultPageFormat);
  dateFormat_ = String(layout.dateFormat != nullptr ? layout.dateFormat : kDefaultDateFormat);
  dateParts_ = layout.dateParts;
  yesPreselected_ = layout.yesPreselected;
  soundCallback_ = layout.soundCallback;
  groupMask_ = layout.groupMask;
  renderLayer_ = layout.renderLayer;
  for (uint32_t k = 0; k < 3; ++k) {
    layoutIds_[k] = layout.layoutIds[k];
    if (!ui->RegisterLayout(layoutNames_[k].CStr(), static_cast<int32_t>(layoutIds_[k]))) {
      VRX_LOG(3, kMessageLayoutFailed, layoutNames_[k].CStr(), layoutIds_[k]);
      // registered_[k] is still false for the layout that failed, so only the ones registered
      // before it are undone.
      ReleaseLayouts();
      return false;
    }
    registered_[k] = true;
  }
  base_ = CreateInstance(layoutIds_[0]);
  ui::Layout* firstRow = CreateInstance(layoutIds_[1]);
  yesNo_ = CreateInstance(layoutIds_[2]);
  if (base_ == nullptr || firstRow == nullptr || yesNo_ == nullptr) {
    // The first row is not in rows_ yet, so ReleaseLayouts would not reach it and it has to be
    // released here.
    if (firstRow != nullptr) ui->ReleaseLayout(firstRow);
    ReleaseLayouts();
    return false;
  }

  base_->ShowAnimationClipStart("Fade");
  base_->ShowAnimationClipStart("ShowDataNothingText");
  static const char* const kBaseClips[] = {"ScrollBarSizeRatio", "ScrollBarPosRatio", "ShowDataNothingText"};
  CheckClips(base_, kBaseClips, 3);
  scrollBar_ = FindItem(base_, "ScrollBar", "scroll bar");
  if (scrollBar_ != nullptr) {
    // The callback holds a plain pointer to this dialog, so the base instance must not outlive it.
    ui::MouseCallback callback = [this](ui::Item* item, ui::MouseAction action, const void* user) {
      OnScrollBarMouse(item, action, user);
    };
    // An existing mouse control keeps its other settings and only gets the callback; a new record
    // is made only when the item has none.
    if (scrollBar_->mouseControl != nullptr) {
      scrollBar_->mouseControl->callback = callback;
    } else {
      ui::Item::MouseControl record;
      record.callback = callback;
      scrollBar_->SetMouseControl(record);
    }
  }
  // Searched directly and not through FindItem, because this item is optional and its absence
  // should not be logged.
  if (ui::Item* debug = base_->root->Find("DebugSlotNoText", ui::kFindWholeTree, false)) debug->SetHidden(true);
  static const char* const kDetailNames[] = {"DetailText", "DetailText2", "DetailText3"};
  for (uint32_t i = 0; i < 3; ++i) detailTexts_[i] = FindText(base_, kDetailNames[i], "detail pane");
  pageText_ = FindText(base_, "SlotNoText", "page counter");

  // Defaults for a base layout without markers: the list area is then the whole layout. The row
  // size below works the same way, from the row layout's own size.
  left_ = 0.0f;
  top_ = 0.0f;
  right_ = static_cast<float>(base_->width);
  bottom_ = static_cast<float>(base_->height);
  ItemPosition(FindItem(base_, "LeftTop", "list area"), &left_, &top_);
  ItemPosition(FindItem(base_, "RightBottom", "list area"), &right_, &bottom_);
  rowWidth_ = static_cast<float>(firstRow->width);
  rowHeight_ = static_cast<float>(firstRow->height);
  ItemPosition(FindItem(firstRow, "RightBottom", "slot row"), &rowWidth_, &rowHeight_);
  // Without a row height nothing is divided: one row, no scrolling by rows.
  rowsPerPage_ = rowHeight_ > 0.0f ? std::max(static_cast<int32_t>(std::floor((bottom_ - top_) / rowHeight_ + 0.001f)), 1)
                                   : 1;

  rows_.Clear();
  // One spare row above the page and one below it show the partly visible lines during a scroll.
  // An area 600 high with rows of 100 gives floor(6.001) = 6 rows per page and 8 instances; the
  // small addend keeps a quotient such as 5.9999 from losing a row.
  const int32_t rowCount = rowsPerPage_ + 2;
  for (int32_t i = 0; i < rowCount; ++i) {
    Row row;
    // The instance measured above becomes row 0, so it is owned by rows_ from here on.
    row.layout = i == 0 ? firstRow : CreateInstance(layoutIds_[1]);
    // Only rows with a layout enter rows_, which is why UpdateRows and SetFocus use row.layout
    // without a check.
    if (row.layout == nullptr) continue;
    row.layout->ShowAnimationClipStart("InitialFade");
    row.layout->ShowAnimationClipStart("ShowNewSaveDataText");
    row.layout->ShowAnimationClipEnd("SelectOff");
    row.layout->root->translation.Set(vmath::Vector3(left_, top_ + static_cast<float>(i - 1) * rowHeight_, 0.0f));
    row.view = FindLineView(row.layout, "slot row");
    rows_.PushBack(row);
  }
  yesNo_->ShowAnimationClipStart("Fade");
  confirmView_ = FindLineView(yesNo_, "confirmation");
  buttons_[0] = FindItem(yesNo_, "YesButton", "confirmation");
  buttons_[1] = FindItem(yesNo_, "NoButton", "confirmation");
  cursor_ = 0;
  firstLine_ = 0;
  lastLine_ = 0;
  firstTween_.Set(0.0f);
  lastTween_.Set(0.0f);
  focusedRow_ = -1;
  confirmShown_ = false;
  dragging_ = false;
  return true;
}

// Also serves half-built state and repeated calls: null instances and unregistered ids are
// skipped, and everything is cleared afterwards. Instances are released before the layouts they
// were created from are unregistered.
void AccessorCommonDialog::ReleaseLayouts() {
  ui::Manager* ui = ui::Manager::GetInstance();
  if (ui != nullptr) {
    for (Row& row : rows_) {
      if (row.layout != nullptr) ui->ReleaseLayout(row.layout);
    }
    if (base_ != nullptr) ui->ReleaseLayout(base_);
    if (yesNo_ != nullptr) ui->ReleaseLayout(yesNo_);
    for (uint32_t k = 0; k < 3; ++k) {
      if (registered_[k]) ui->UnregisterLayout(static_cast<int32_t>(layoutIds_[k]));
    }
  }
  for (bool& registered : registered_) registered = false;
  rows_.Clear();
  base_ = nullptr;
  yesNo_ = nullptr;
  // These views, texts and items belong to the instances just released, so no pointer to them may
  // be kept.
  confirmView_ = LineView{};
  for (ui::Text*& text : detailTexts_) text = nullptr;
  pageText_ = nullptr;
  scrollBar_ = nullptr;
  buttons_[0] = nullptr;
  buttons_[1] = nullptr;
  focusedRow_ = -1;
  dragging_ = false;
}

// Used for list rows and for the confirmation. A negative line becomes a huge unsigned index, for
// which GetLine answers an empty Line, so it is shown like a line without a save.
void AccessorCommonDialog::FillLineView(const LineView& view, int32_t line) const {
  const Line shown = GetLine(static_cast<uint32_t>(line));
  const SaveDetail* save = GetSave(shown.save);
  if (view.icon != nullptr) {
    Texture* texture = save != nullptr ? thumbnails_[static_cast<uint64_t>(shown.save)]
                       : mode_ == kModeSave ? newDataIcon_
                                            : nullptr;
    // A save without a thumbnail shows none; an empty line the new-data icon or the plain white.
    view.icon->SetHidden(save != nullptr && texture == nullptr);
    if (texture != nullptr) {
      view.icon->SetTexture(texture, false);
    } else {
      view.icon->ClearTexture();
    }
  }
  // Stays empty for a line without a save, which also wipes the date of the save a reused row
  // showed before.
  char date[64] = "";
  if (save != nullptr) FormatSlotDate(date, sizeof date, dateFormat_.CStr(), dateParts_, save->timeKey);
  SetText(view.title, save != nullptr ? save->title.CStr() : "");
  SetText(view.subtitle, save != nullptr ? save->subtitle.CStr() : "");
  SetText(view.date, date);
}

void AccessorCommonDialog::ClearConfirmTexts() {
  SetText(confirmView_.title, "");
  SetText(confirmView_.subtitle, "");
  SetText(confirmView_.date, "");
}

// The focus belongs to a row instance, not to a line. When the list scrolls, the cursor's line
// passes to another instance, so the times of the focus clips are carried over and the highlight
// runs on instead of starting again.
void AccessorCommonDialog::SetFocus(int32_t row) {
  // UpdateRows calls this every frame; without the early return the clips would be restarted each
  // time.
  if (row == focusedRow_) return;
  static const char* const kFocusClips[] = {"SelectLoop", "SelectOn"};
  float times[2] = {};
  if (focusedRow_ >= 0 && static_cast<uint64_t>(focusedRow_) < rows_.GetCount()) {
    ui::Layout* old = rows_[static_cast<uint64_t>(focusedRow_)].layout;
    for (uint32_t i = 0; i < 2; ++i) times[i] = HasClip(old, kFocusClips[i]) ? old->GetAnimationClipTime(kFocusClips[i]) : 0.0f;
    old->StopAnimationClip("SelectOn");
    old->ShowAnimationClipEnd("SelectOff");
  }
  // Stored before the range check, so that -1 is remembered as no focus and the old row is not
  // switched off again next frame.
  focusedRow_ = row;
  if (row < 0 || static_cast<uint64_t>(row) >= rows_.GetCount()) return;
  ui::Layout* focused = rows_[static_cast<uint64_t>(row)].layout;
  focused->StopAnimationClip("SelectOff");
  // The times are zero when no row had the focus, so the clips then start from their beginning.
  for (uint32_t i = 0; i < 2; ++i) {
    focused->PlayAnimationClip(kFocusClips[i]);
    if (HasClip(focused, kFocusClips[i])) focused->SetAnimationClipTime(kFocusClips[i], times[i]);
  }
}

// Rows are a fixed window over the list. Each frame the scroll position decides where every
// instance stands and which line it shows; an instance is refilled only when its line changes.
void AccessorCommonDialog::UpdateRows(float dt) {
  const int32_t count = static_cast<int32_t>(lines_.GetCount());
  // During a drag DragTo places both tweens itself, at fractions of a line; starting them here
  // toward whole lines would work against it.
  if (!dragging_) {
    // Compares the target and not the current value, so a running scroll is not started again
    // every frame.
    if (firstTween_.target != static_cast<float>(firstLine_)) {
      firstTween_.Start(static_cast<float>(firstLine_), kScrollTime, kEasingQuadraticOut);
    }
    if (lastTween_.target != static_cast<float>(lastLine_)) {
      lastTween_.Start(static_cast<float>(lastLine_), kScrollTime, kEasingQuadraticOut);
    }
  }
  firstTween_.Update(dt);
  lastTween_.Update(dt);
  // Kept from going negative so that the whole part is a valid line and the fraction lies in 0 to
  // 1.
  const float position = std::max(firstTween_.current, 0.0f);
  const float whole = std::floor(position);
  const float fraction = position - whole;

  int32_t focus = -1;
  for (uint64_t i = 0; i < rows_.GetCount(); ++i) {
    Row& row = rows_[i];
    const float y = top_ + (static_cast<float>(i) - 1.0f - fraction) * rowHeight_;
    row.layout->root->translation.Set(vmath::Vector3(left_, y, 0.0f));
    float alpha = 1.0f;
    if (rowHeight_ > 0.0f) {
      // Rows fade by the part that sticks out of the area. With top 50, bottom 650 and rows of
      // 100, a row at 25 gets 0.75 and one at 625 gets 0.25; a row wholly outside goes below zero
      // and is clamped.
      if (y < top_) alpha = 1.0f - (top_ - y) / rowHeight_;
      if (y > bottom_ - rowHeight_) alpha = (bottom_ - y) / rowHeight_;
    }
    row.layout->root->alpha.Set(std::clamp(alpha, 0.0f, 1.0f));
    const int32_t line = static_cast<int32_t>(whole) + static_cast<int32_t>(i) - 1;
    const bool shown = line >= 0 && line < count;
    row.layout->visible = shown ? 1 : 0;
    if (!shown) {
      // Forgets the line, so the instance is filled afresh when it comes back into the list.
      row.line = -1;
      continue;
    }
    if (line == cursor_) focus = static_cast<int32_t>(i);
    // Changed data of a line already shown is not picked up here; row.line has to differ from the
    // line for a refill.
    if (row.line == line) continue;
    row.line = line;
    FillLineView(row.view, line);
    if (lines_[static_cast<uint64_t>(line)].save < 0) {
      row.layout->ShowAnimationClipEnd("ShowNewSaveDataText");
    } else {
      row.layout->ShowAnimationClipStart("ShowNewSaveDataText");
    }
  }
  // Stays -1 when no instance shows the cursor's line, and the highlight is then switched off.
  SetFocus(focus);

  // The bar: its size is the share of the list a page shows, its place the scroll position's.
  HoldClipAt(base_, "ScrollBarSizeRatio",
             count > 0 ? std::min(static_cast<float>(rowsPerPage_) / static_cast<float>(count), 1.0f) : 1.0f);
  // Divided by the line count, like the size, so the two ratios add up to 1 at the end of the
  // list: 20 lines with 5 per page give size 0.25 and, at position 15, place 0.75.
  HoldClipAt(base_, "ScrollBarPosRatio", count > 0 ? position / static_cast<float>(count) : 0.0f);
  UpdateDetail();
}

void AccessorCommonDialog::UpdateDetail() {
  const int32_t count = static_cast<int32_t>(lines_.GetCount());
  // With an empty list GetLine answers a Line without a save, so the detail texts are emptied
  // below.
  const SaveDetail* save = GetSave(GetLine(static_cast<uint32_t>(cursor_)).save);
  // The first three lines of the detail, each ended by a line break (or the text's end).
  const char* at = save != nullptr ? save->detail.CStr() : "";
  // Once the detail has run out, `at` rests on its terminating zero, so the remaining texts are
  // set empty and do not keep lines of the previous save.
  for (ui::Text* text : detailTexts_) {
    const char* end = std::strchr(at, '\n');
    const size_t length = end != nullptr ? static_cast<size_t>(end - at) : std::strlen(at);
    char line[1024];
    // A longer line is cut to 1023 bytes to leave room for the terminator.
    const size_t kept = std::min(length, sizeof line - 1);
    std::memcpy(line, at, kept);
    line[kept] = '\0';
    SetText(text, line);
    at = end != nullptr ? end + 1 : at + length;
  }
  char page[64];
  // The page format receives the cursor counted from one and the line count. Cursor 4 of 20 lines
  // gives 5 and 20; an empty list gives 0 and 0 because of the minimum.
  SafeFormat(page, sizeof page, pageFormat_.CStr(), {std::min(cursor_ + 1, count), count});
  SetText(pageText_, page);
  if (HasClip(base_, "ShowDataNothingText")) {
    if (count == 0) {
      base_->ShowAnimationClipEnd("ShowDataNothingText");
    } else {
      base_->ShowAnimationClipStart("ShowDataNothingText");
    }
  }
}

// ---- The pointer

int32_t AccessorCommonDialog::LineAtPointer(const Pointer& pointer) const {
  // The width tested is the row's, not the list area's, so the space right of the rows hits no
  // line.
  if (rowHeight_ <= 0.0f || pointer.x < left_ || pointer.x > left_ + rowWidth_) return -1;
  const float position = std::max(firstTween_.current, 0.0f);
  const int32_t line = static_cast<int32_t>(std::floor(position + (pointer.y - top_) / rowHeight_));
  // Only lines of the current page can be hit, not those in the spare rows.
  if (line < firstLine_ || line > lastLine_ || line >= static_cast<int32_t>(lines_.GetCount())) return -1;
  return line;
}

int32_t AccessorCommonDialog::ButtonAtPointer(const Pointer& pointer) const {
  const ui::Manager* ui = ui::Manager::GetInstance();
  const ui::MouseDispatcher* dispatcher = ui != nullptr ? ui->GetMouseDispatcher() : nullptr;
  if (dispatcher == nullptr) return -1;
  const float point[2] = {pointer.x, pointer.y};
  for (int32_t i = 0; i < 2; ++i) {
    if (dispatcher->IsPointInItem(buttons_[i], point, nullptr, yesNo_)) return i;
  }
  return -1;
}

bool AccessorCommonDialog::HandlePointer(const Pointer& pointer) {
  const int32_t state = GetState();
  if (!pointer.active) return false;
  if (state == kStateConfirm) {
    const int32_t button = ButtonAtPointer(pointer);
    if (button < 0) return false;
    // The choice is set before Decide, so a click answers with the button under the pointer. A
    // resting pointer changes nothing, which leaves the choice to the keys.
    if (pointer.moved || pointer.pressed) SetConfirmChoice(button == 0);
    return pointer.pressed && Decide();
  }
  if (state != kStateBrowsing) return false;
  if (pointer.x < left_ || pointer.x > right_ || pointer.y < top_ || pointer.y > bottom_) return false;
  const int32_t count = static_cast<int32_t>(lines_.GetCount());
  if (pointer.wheel != 0) {
    // A whole step inside the list, or nothing.
    const int32_t first = firstLine_ - pointer.wheel;
    if (first < 0 || first + rowsPerPage_ > count) return false;
    SetPage(first);
    // The cursor moves by as many lines as the page and so keeps its place on it.
    cursor_ = std::clamp(cursor_ - pointer.wheel, 0, count - 1);
    CursorChanged();
    Sound(CommonDialogLayoutParam::kPageTurned);
    return false;
  }
  // While the list is still scrolling the line under the pointer keeps changing, so hovering and
  // clicks wait until it has come to rest.
  if (!firstTween_.IsFinished() || dragging_) return false;
  const int32_t line = LineAtPointer(pointer);
  if (line < 0) return false;
  // Only a moved or pressed pointer takes the cursor; one lying still over the list would
  // otherwise pull it back after every key press.
  if ((pointer.moved || pointer.pressed) && line != cursor_) {
    cursor_ = line;
    CursorChanged();
    Sound(CommonDialogLayoutParam::kCursorMoved);
  }
  // While browsing, Decide only opens the confirmation, so its answer is not passed on.
  if (pointer.pressed) Decide();
  return false;
}

bool AccessorCommonDialog::HandleMouse() {
  ui::Manager* ui = ui::Manager::GetInstance();
  ui::MouseDispatcher* dispatcher = ui != nullptr ? ui->GetMouseDispatcher() : nullptr;
  if (dispatcher == nullptr || !dispatcher->IsEnabled() || base_ == nullptr) return false;
  // Ends the drag when the dispatcher no longer reports a mouse state for the bar, even if
  // OnScrollBarPointer got no release.
  if (dragging_ && scrollBar_ != nullptr && dispatcher->GetItemMouseState(scrollBar_) == 0) dragging_ = false;
  Pointer pointer;
  float point[2] = {};
  dispatcher->GetPointerInLayout(point, base_);
  pointer.active = true;
  pointer.x = point[0];
  pointer.y = point[1];
  // Compared with the position stored by the previous call, so this function should run once per
  // frame for `moved` to mean this frame.
  pointer.moved = point[0] != lastPointer_[0] || point[1] != lastPointer_[1];
  lastPointer_[0] = point[0];
  lastPointer_[1] = point[1];
  // Without an input object the press and wheel keep their defaults and the pointer can still
  // hover.
  if (const Input* input = Input::GetInstance()) {
    pointer.pressed = (input->GetKeyState(kInputMouseLeft, false) & kKeyStatePressed) != 0;
    if (input->mouse != nullptr && input->mouseCount > 0) pointer.wheel = input->mouse->wheel;
  }
  return HandlePointer(pointer);
}

void AccessorCommonDialog::OnScrollBarMouse(ui::Item*, ui::MouseAction action, const void*) {
  const ui::Manager* ui = ui::Manager::GetInstance();
  ui::MouseDispatcher* dispatcher = ui != nullptr ? ui->GetMouseDispatcher() : nullptr;
  float point[2] = {};
  if (dispatcher != nullptr) dispatcher->GetPointerInLayout(point, base_);
  // Passes the height in the base layout, the coordinates top_ and bottom_ are in. Without a
  // dispatcher it is 0.
  OnScrollBarPointer(action, point[1]);
}

void AccessorCommonDialog::OnScrollBarPointer(ui::MouseAction action, float y) {
  if (GetState() != kStateBrowsing) return;
  // Remembers where the drag began; DragTo works from this start each time and not from the last
  // step, so rounding does not add up.
  if ((action & ui::kMouseButtonDown) != 0) {
    dragging_ = true;
    dragStartY_ = y;
    dragStartPosition_ = firstTween_.current;
    return;
  }
  if ((action & ui::kMouseReleased) != 0) {
    dragging_ = false;
    return;
  }
  if (dragging_) DragTo(y);
}

// The pointer's way as a share of the area's height is the same share of the list. With 21 lines,
// 5 per page, height 400 and a start at position 0, moving down 100 gives 100 / 400 * 20 = 5; the
// highest position is 16.
void AccessorCommonDialog::DragTo(float y) {
  const int32_t count = static_cast<int32_t>(lines_.GetCount());
  const float height = bottom_ - top_;
  if (!dragging_ || height <= 0.0f || count <= 1) return;
  const float highest = static_cast<float>(std::max(count - rowsPerPage_, 0));
  const float position =
      std::clamp(dragStartPosition_ + (y - dragStartY_) / height * static_cast<float>(count - 1), 0.0f, highest);
  // Set directly, without easing, so the rows follow the pointer between whole lines.
  firstTween_.Set(position);
  lastTween_.Set(position + static_cast<float>(rowsPerPage_ - 1));
  const int32_t first = static_cast<int32_t>(std::lround(position));
  if (first == firstLine_) return;
  // Taken before SetPage changes firstLine_, so that the cursor keeps its place on the page.
  const int32_t distance = cursor_ - firstLine_;
  SetPage(first);
  cursor_ = std::clamp(firstLine_ + distance, 0, count - 1);
  CursorChanged();
  Sound(CommonDialogLayoutParam::kCursorMoved);
}

}  // namespace vrx::savedata
