// The slot dialog's list, cursor, confirmation and the changes a save or a delete makes to it.
#include "core/savedata/win32/savedata_common_dialog.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "core/ui/ui_item.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_sprite.h"
#include "core/text/vrx_safe_format.h"

namespace vrx::savedata {

// Splits a decimal key into year, month, day, hour, minute and second: 20240315142530 gives 2024,
// 3, 15, 14, 25 and 30. A part whose bit is clear in parts is passed as 0 in its own place, so
// later arguments keep their positions in the format. A negative key counts as 0.
void FormatSlotDate(char* out, uint32_t size, const char* format, uint32_t parts, int64_t timeKey) {
  const int64_t key = timeKey < 0 ? 0 : timeKey;
  const int64_t values[6] = {(key / 10000000000LL) % 10000, (key / 100000000LL) % 100, (key / 1000000LL) % 100,
                             (key / 10000LL) % 100,          (key / 100LL) % 100,       key % 100};
  FormatArg args[6] = {0, 0, 0, 0, 0, 0};
  for (uint32_t i = 0; i < 6; ++i) {
    if ((parts & (1u << i)) != 0) args[i] = FormatArg(static_cast<long long>(values[i]));
  }
  SafeFormat(out, size, format != nullptr ? format : AccessorCommonDialog::kDefaultDateFormat, args, 6);
}

AccessorCommonDialog::AccessorCommonDialog() {
  // The machine keeps this object's address and hands it to the static state handlers as self.
  machine_.user = this;
  machine_.states[kStateNone] = StateNone;
  machine_.states[kStateOpening] = StateOpening;
  machine_.states[kStateBrowsing] = StateBrowsing;
  machine_.states[kStateConfirm] = StateConfirm;
  machine_.states[kStateConfirmClosing] = StateConfirmClosing;
  machine_.states[kStateClosing] = StateClosing;
  machine_.states[kStateRelease] = StateRelease;
  machine_.states[kStateClosed] = StateClosed;
  machine_.Reset(kStateClosed);
}

AccessorCommonDialog::~AccessorCommonDialog() { ReleaseLayouts(); }

// The requested state counts too: with an opening already requested, the dialog is not closed even
// if the current state still reads closed.
bool AccessorCommonDialog::IsClosed() const {
  const int32_t state = GetState();
  const int32_t requested = GetRequestedState();
  return (state == kStateNone || state == kStateClosed || state == Machine::kNoState) &&
         (requested == state || requested == kStateNone || requested == kStateClosed);
}

// Sets what later opens rely on: the slot count and the function that turns a save name into a
// slot number. The cursor and selected slot restart here only; Open and Reset leave them, so a
// reopened dialog returns to the slot last selected.
void AccessorCommonDialog::Prepare(int32_t slotCount, std::function<int32_t(const char*)> slotNumber) {
  names_.Clear();
  details_.Clear();
  thumbnails_.Clear();
  thumbnailHanded_.Clear();
  lines_.Clear();
  cursor_ = 0;
  selectedSlot_ = -1;
  // FindNewDataSlot indexes an array of kSlotCount flags with slots below this count, so it must
  // not exceed kSlotCount.
  slotCount_ = std::clamp(slotCount, 0, kSlotCount);
  slotNumber_ = std::move(slotNumber);
  mode_ = kModeNone;
  machine_.Reset(kStateClosed);
}

void AccessorCommonDialog::Reset() {
  ReleaseLayouts();
  names_.Clear();
  details_.Clear();
  thumbnails_.Clear();
  thumbnailHanded_.Clear();
  lines_.Clear();
  rows_.Clear();
  mode_ = kModeNone;
  machine_.Reset(kStateNone);
}

void AccessorCommonDialog::BeginClose() {
  const int32_t state = GetState();
  // Relies on the order of the state constants, opening first and confirm closing last. A repeated
  // call while closing changes nothing, so the fade out is not restarted.
  if (state >= kStateOpening && state <= kStateConfirmClosing) machine_.ChangeState(kStateClosing);
}

bool AccessorCommonDialog::OpenSave(const CommonDialogLayoutParam& layout, const SaveDataList& list,
                                    Texture* newDataIcon, const SlotListParam& slotList) {
  return Open(kModeSave, layout, list, newDataIcon, slotList);
}

bool AccessorCommonDialog::OpenLoad(const CommonDialogLayoutParam& layout, const SaveDataList& list,
                                    const SlotListParam& slotList) {
  return Open(kModeLoad, layout, list, nullptr, slotList);
}

bool AccessorCommonDialog::OpenDelete(const CommonDialogLayoutParam& layout, const SaveDataList& list,
                                      const SlotListParam& slotList) {
  return Open(kModeDelete, layout, list, nullptr, slotList);
}

// Refuses while another dialog is up. When the layouts can't be built, the mode goes back to none
// and the machine is left alone, so a later open can still succeed.
bool AccessorCommonDialog::Open(int32_t mode, const CommonDialogLayoutParam& layout, const SaveDataList& list,
                                Texture* newDataIcon, const SlotListParam& slotList) {
  const int32_t state = GetState();
  if (state != kStateNone && state != kStateClosed && state != Machine::kNoState) return false;
  slotList_ = slotList;
  // Callers of ActiveRanges pass arrays of kMaxSlotRanges entries, and this bound keeps the copy
  // within them.
  slotList_.rangeCount = std::min(slotList_.rangeCount, kMaxSlotRanges);
  mode_ = mode;
  newDataIcon_ = newDataIcon;
  names_ = list.names;
  details_ = list.details;
  thumbnails_.Clear();
  thumbnailHanded_.Clear();
  // Index i means the same save in names_, details_, thumbnails_ and thumbnailHanded_, so the four
  // must keep equal lengths and be reordered together.
  thumbnails_.Resize(names_.GetCount());
  thumbnailHanded_.Resize(names_.GetCount());
  if (!BuildLayouts(layout)) {
    mode_ = kModeNone;
    return false;
  }
  BuildDisplayList();
  static const char* const kModeClips[] = {"SetSaveMode", "SetLoadMode", "SetDeleteMode"};
  // The clip table follows the mode constants, with save as 1, load as 2 and delete as 3. A new
  // mode needs an entry at the matching place.
  base_->PlayAnimationClip(kModeClips[mode - 1]);
  machine_.Reset(kStateOpening);
  return true;
}

void AccessorCommonDialog::Sound(int32_t operation) const {
  if (soundCallback_ != nullptr) soundCallback_(operation);
}

// ---- The list

uint32_t AccessorCommonDialog::ActiveRanges(SlotRange* out, bool givenOrder) const {
  // Returns 0 when no ranges are set, which callers treat as the whole slot span. With 10 slots, a
  // range 8 to 20 becomes 8 to 9, while 12 to 15 becomes 12 to 9, which is still counted but makes
  // the callers' loops run zero times.
  const uint32_t count = slotList_.rangeCount;
  for (uint32_t i = 0; i < count; ++i) {
    // Bounded to real slots, so that no range makes the list longer than the slot count.
    out[i] = slotList_.ranges[i];
    out[i].first = std::max(out[i].first, 0);
    out[i].last = std::min(out[i].last, slotCount_ - 1);
  }
  if (!givenOrder) {
    std::stable_sort(out, out + count, [](const SlotRange& a, const SlotRange& b) { return a.first < b.first; });
  }
  return count;
}

// Gives an index into names_, not a line. Each lookup converts the names again, and without a
// slotNumber_ function the answer is always -1.
int32_t AccessorCommonDialog::FindSaveOfSlot(int32_t slot) const {
  for (uint64_t i = 0; i < names_.GetCount(); ++i) {
    if (slotNumber_ && slotNumber_(names_[i].CStr()) == slot) return static_cast<int32_t>(i);
  }
  return -1;
}

// Gives an index into lines_. The new-save line carries its free slot, so it can be found this way
// as well.
int32_t AccessorCommonDialog::FindLineOfSlot(int32_t slot) const {
  for (uint64_t i = 0; i < lines_.GetCount(); ++i) {
    if (lines_[i].slot == slot) return static_cast<int32_t>(i);
  }
  return -1;
}

// With groupByRanges set, ranges are searched as given, otherwise by their first slot. For empty
// ranges 5 to 6 and 0 to 3 that means slot 5 or slot 0. A result of -1 means there is nothing
// free, and the list then gets no new-save line.
int32_t AccessorCommonDialog::FindNewDataSlot() const {
  bool taken[kSlotCount] = {};
  for (const StaticString<32>& name : names_) {
    const int32_t slot = slotNumber_ ? slotNumber_(name.CStr()) : -1;
    if (slot >= 0 && slot < kSlotCount) taken[slot] = true;
  }
  SlotRange ranges[kMaxSlotRanges];
  uint32_t count = ActiveRanges(ranges, slotList_.groupByRanges != 0);
  if (count == 0) {
    ranges[0] = SlotRange{0, slotCount_ - 1, 1};
    count = 1;
  }
  for (uint32_t r = 0; r < count; ++r) {
    for (int32_t slot = ranges[r].first; slot <= ranges[r].last; ++slot) {
      if (!taken[slot]) return slot;
    }
  }
  return -1;
}

// Must run after each insertion or removal, because lines hold indexes into the save arrays. With
// saves in slots 0 and 2 of 4, sort key 2 gives one line per slot, the empty ones with save -1.
// Other keys give one line per save, and in save mode a line for free slot 1 comes first.
void AccessorCommonDialog::BuildDisplayList() {
  lines_.RemoveAll();
  if (slotList_.sortKey != 2) {
    if (mode_ == kModeSave) {
      const int32_t free = FindNewDataSlot();
      if (free >= 0) lines_.PushBack(Line{-1, free});
    }
    for (uint64_t i = 0; i < names_.GetCount(); ++i) {
      lines_.PushBack(Line{static_cast<int32_t>(i), slotNumber_ ? slotNumber_(names_[i].CStr()) : -1});
    }
    return;
  }
  SlotRange ranges[kMaxSlotRanges];
  uint32_t count = ActiveRanges(ranges, true);
  if (count == 0) {
    ranges[0] = SlotRange{0, slotCount_ - 1, 1};
    count = 1;
  }
  for (uint32_t r = 0; r < count; ++r) {
    for (int32_t slot = ranges[r].first; slot <= ranges[r].last; ++slot) {
      lines_.PushBack(Line{FindSaveOfSlot(slot), slot});
    }
  }
}

// The pointer leads into details_, whose entries move when a save is inserted or erased, so don't
// keep it across such a change.
const SaveDetail* AccessorCommonDialog::GetSave(int32_t save) const {
  return save >= 0 && static_cast<uint64_t>(save) < details_.GetCount() ? &details_[static_cast<uint64_t>(save)]
                                                                         : nullptr;
}

// Accepts any first line and bounds it, so callers may pass negative or too large values. With 10
// lines and 4 rows, SetPage(9) shows 6 to 9. lastLine_ is inclusive, and an empty list gives 0 for
// both.
void AccessorCommonDialog::SetPage(int32_t first) {
  const int32_t count = static_cast<int32_t>(lines_.GetCount());
  firstLine_ = std::clamp(first, 0, std::max(count - rowsPerPage_, 0));
  lastLine_ = std::max(std::min(firstLine_ + rowsPerPage_ - 1, count - 1), 0);
}

void AccessorCommonDialog::CursorChanged() {
  selectedSlot_ = cursor_ >= 0 && static_cast<uint64_t>(cursor_) < lines_.GetCount()
                      ? lines_[static_cast<uint64_t>(cursor_)].slot
                      : -1;
}

// The slot wins if it has a line; otherwise the line number is used, bounded to the list. On an
// empty list the cursor is 0 and the selected slot -1.
void AccessorCommonDialog::SelectSlot(int32_t slot, int32_t line) {
  const int32_t count = static_cast<int32_t>(lines_.GetCount());
  int32_t target = slot >= 0 ? FindLineOfSlot(slot) : -1;
  if (target < 0) target = std::clamp(line, 0, std::max(count - 1, 0));
  cursor_ = target;
  CursorChanged();
  // Behind the new-save line the cursor keeps that line in view.
  int32_t shown = cursor_;
  if (mode_ == kModeSave && shown == 1 && count > 0 && lines_[0].save < 0) shown = 0;
  if (shown < firstLine_ || shown >= firstLine_ + rowsPerPage_) {
    SetPage(shown);
  } else {
    // Even an unmoved page is set again, since the list may have shrunk. Going from 10 lines to 9
    // with 4 rows, a page starting at 6 must start at 5.
    SetPage(firstLine_);
  }
  firstTween_.Set(static_cast<float>(firstLine_));
  lastTween_.Set(static_cast<float>(lastLine_));
}

// While the confirmation is open, each direction just flips the answer. In the list, up and down
// wrap round the ends only on a fresh press.
void AccessorCommonDialog::MoveCursor(Direction direction, bool fresh) {
  const int32_t state = GetState();
  if (state == kStateConfirm) {
    SetConfirmChoice(!yesChosen_);
    return;
  }
  const int32_t count = static_cast<int32_t>(lines_.GetCount());
  if (state != kStateBrowsing || count == 0) return;
  const int32_t oldCursor = cursor_;
  const int32_t oldFirst = firstLine_;
  int32_t sound = CommonDialogLayoutParam::kCursorMoved;
  switch (direction) {
    case kDown:
      if (cursor_ < count - 1) {
        ++cursor_;
        if (cursor_ > lastLine_) SetPage(firstLine_ + 1);
      } else if (fresh) {
        cursor_ = 0;
        SetPage(0);
        sound = CommonDialogLayoutParam::kPageTurned;
      }
      break;
    case kUp:
      if (cursor_ > 0) {
        --cursor_;
        if (cursor_ < firstLine_) SetPage(firstLine_ - 1);
      } else if (fresh) {
        cursor_ = count - 1;
        SetPage(count - rowsPerPage_);
        sound = CommonDialogLayoutParam::kPageTurned;
      }
      break;
    case kLeft:
      if (cursor_ != firstLine_) {
        cursor_ = firstLine_;
      } else {
        SetPage(firstLine_ - rowsPerPage_);
        cursor_ = firstLine_;
        sound = CommonDialogLayoutParam::kPageTurned;
      }
      break;
    case kRight:
      if (cursor_ != lastLine_) {
        cursor_ = lastLine_;
      } else {
        // The last page stays full instead of starting at a multiple of the row count: with 10
        // lines and 4 rows, the page after 4 to 7 is 6 to 9, with the cursor on 9.
        const int32_t last = std::min(lastLine_ + rowsPerPage_, count - 1);
        SetPage(last - rowsPerPage_ + 1);
        cursor_ = lastLine_;
        sound = CommonDialogLayoutParam::kPageTurned;
      }
      break;
  }
  // At an end of the list nothing may have moved, and then no sound is played.
  if (cursor_ == oldCursor && firstLine_ == oldFirst) return;
  CursorChanged();
  Sound(sound);
}

// Returns true only when an open confirmation is answered with yes chosen. Opening the
// confirmation returns false, so the caller acts on the second decision.
bool AccessorCommonDialog::Decide() {
  const int32_t state = GetState();
  if (state == kStateConfirm) return CloseConfirm(true);
  if (state != kStateBrowsing) return false;
  const Line line = GetLine(static_cast<uint32_t>(cursor_));
  // A line without a save can be chosen only in save mode. The empty-list test is needed there, as
  // the mode alone would let the choice through.
  if (!lines_.IsEmpty() && (line.save >= 0 || mode_ == kModeSave)) {
    OpenConfirm();
    Sound(CommonDialogLayoutParam::kDecideAccepted);
  } else {
    Sound(CommonDialogLayoutParam::kDecideRefused);
  }
  return false;
}

void AccessorCommonDialog::OpenConfirm() {
  SetFocus(-1);
  const Line line = GetLine(static_cast<uint32_t>(cursor_));
  yesChosen_ = yesPreselected_ != 0;
  if (yesNo_ != nullptr) {
    yesNo_->visible = 1;
    yesNo_->PlayAnimationClip("Fade");
    yesNo_->PlayAnimationClip("SelectLoop");
    // The start of the yes-to-no clip is the pose with yes chosen, so the preselected answer
    // appears without a transition.
    yesNo_->ShowAnimationClipStart(yesChosen_ ? "SelectYesToNo" : "SelectNoToYes");
    const bool newSave = mode_ == kModeSave && line.save < 0;
    const char* text = newSave                ? "SetSaveNewText"
                       : mode_ == kModeSave   ? "SetSaveOverwriteText"
                       : mode_ == kModeLoad   ? "SetLoadText"
                                              : "SetDeleteText";
    yesNo_->PlayAnimationClip(text);
    if (newSave) {
      yesNo_->ShowAnimationClipEnd("ShowNewSaveDataText");
    } else {
      yesNo_->ShowAnimationClipStart("ShowNewSaveDataText");
    }
    FillLineView(confirmView_, cursor_);
  }
  // Stays true until the fade out has ended, so that closing the dialog meanwhile also waits for
  // the confirmation.
  confirmShown_ = true;
  machine_.ChangeState(kStateConfirm);
}

void AccessorCommonDialog::SetConfirmChoice(bool yes) {
  if (GetState() != kStateConfirm || yes == yesChosen_) return;
  yesChosen_ = yes;
  if (yesNo_ != nullptr) yesNo_->PlayAnimationClip(yes ? "SelectNoToYes" : "SelectYesToNo");
  Sound(CommonDialogLayoutParam::kCursorMoved);
}

// With decided false the answer is no, whichever choice is highlighted. The result is true only
// for a yes.
bool AccessorCommonDialog::CloseConfirm(bool decided) {
  if (GetState() != kStateConfirm) return false;
  const bool yes = decided && yesChosen_;
  if (yesNo_ != nullptr) yesNo_->PlayAnimationClipReverse("Fade");
  if (mode_ != kModeLoad) {
    for (Row& row : rows_) {
      row.layout->ShowAnimationClipStart("SelectLoop");
      row.layout->ShowAnimationClipEnd("SelectOff");
      // Holds the rows at the start of their fade in, which OnSlotSaved plays once the list has
      // its new contents.
      if (yes) row.layout->ShowAnimationClipStart("InitialFade");
    }
  }
  focusedRow_ = -1;
  machine_.ChangeState(kStateConfirmClosing);
  Sound(yes ? CommonDialogLayoutParam::kAnsweredYes : CommonDialogLayoutParam::kAnsweredNo);
  return yes;
}

// ---- Thumbnails, saves and deletes

int32_t AccessorCommonDialog::NextThumbnailLine() const {
  // Starts at the top of the page and wraps, so visible lines come first: with 6 lines and
  // firstLine_ 4 the order is 4, 5, 0, 1, 2, 3.
  const uint64_t count = lines_.GetCount();
  for (uint64_t k = 0; k < count; ++k) {
    const uint64_t line = (static_cast<uint64_t>(firstLine_) + k) % count;
    const int32_t save = lines_[line].save;
    if (save >= 0 && thumbnailHanded_[static_cast<uint64_t>(save)] == 0) return static_cast<int32_t>(line);
  }
  return -1;
}

// The line must come from the current list, since a rebuild can put another save on it. A null
// thumbnail is marked as handed too, so NextThumbnailLine won't offer that save again.
void AccessorCommonDialog::SetThumbnail(int32_t line, Texture* thumbnail) {
  const int32_t save = GetLine(static_cast<uint32_t>(line)).save;
  if (save < 0) return;
  thumbnails_[static_cast<uint64_t>(save)] = thumbnail;
  thumbnailHanded_[static_cast<uint64_t>(save)] = 1;
  // The rows show it from their next fill.
  for (Row& row : rows_) {
    if (row.line == line) row.line = -2;
  }
}

void AccessorCommonDialog::InsertSave(const StaticString<32>& name, const SaveDetail& detail, Texture* thumbnail) {
  uint64_t position = names_.GetCount();
  if (slotList_.sortKey == 0 || slotList_.sortKey == 2) {
    // The search's order: before the first name whose order against the new one differs from
    // the direction.
    for (uint64_t i = 0; i < names_.GetCount(); ++i) {
      // For ascending names A and C, a new B passes A and stops at C, giving position 1. For
      // descending C and A it passes C and stops at A, again position 1.
      const bool before = std::strcmp(names_[i].CStr(), name.CStr()) < 0;
      if (before != (slotList_.ascending != 0)) {
        position = i;
        break;
      }
    }
  } else if (slotList_.sortKey == 1 && slotList_.ascending == 0) {
    position = 0;
  }
  names_.PushBack(name);
  details_.PushBack(detail);
  thumbnails_.PushBack(thumbnail);
  thumbnailHanded_.PushBack(1);
  // Swapping the new entry down keeps the other saves in their relative order. All four arrays
  // move in step, or details and pictures would end up with the wrong names.
  for (uint64_t i = names_.GetCount() - 1; i > position; --i) {
    std::swap(names_[i], names_[i - 1]);
    std::swap(details_[i], details_[i - 1]);
    std::swap(thumbnails_[i], thumbnails_[i - 1]);
    std::swap(thumbnailHanded_[i], thumbnailHanded_[i - 1]);
  }
}

// The index must be valid. Lines still refer to the old indexes until BuildDisplayList runs.
void AccessorCommonDialog::EraseSave(int32_t save) {
  const uint64_t i = static_cast<uint64_t>(save);
  names_.Erase(&names_[i]);
  details_.Erase(&details_[i]);
  thumbnails_.Erase(&thumbnails_[i]);
  thumbnailHanded_.Erase(&thumbnailHanded_[i]);
}

void AccessorCommonDialog::OnSlotSaved(int32_t slot, const SaveDetail& detail, Texture* thumbnail, const char* name) {
  const int32_t save = FindSaveOfSlot(slot);
  // Overwriting leaves the place in the list unchanged except under sort key 1, where the save is
  // taken out and inserted again at the end its direction calls for.
  if (save >= 0 && slotList_.sortKey != 1) {
    details_[static_cast<uint64_t>(save)] = detail;
    thumbnails_[static_cast<uint64_t>(save)] = thumbnail;
    thumbnailHanded_[static_cast<uint64_t>(save)] = 1;
  } else {
    StaticString<32> savedName(name != nullptr ? name : "");
    if (save >= 0) {
      // The existing name is kept over the one passed in, and must be copied before EraseSave
      // removes it.
      savedName = names_[static_cast<uint64_t>(save)];
      EraseSave(save);
    }
    InsertSave(savedName, detail, thumbnail);
  }
  BuildDisplayList();
  // Selects by slot because the line can change: a new save leaves the new-save line for its
  // sorted place, and the cursor follows it.
  SelectSlot(slot, 0);
  for (Row& row : rows_) {
    row.line = -2;
    row.layout->PlayAnimationClip("InitialFade");
  }
  // The confirmation, fading out, showed the slot's old picture, which the accessor releases next.
  FillLineView(confirmView_, cursor_);
}

void AccessorCommonDialog::OnSlotDeleted(int32_t slot) {
  const int32_t save = FindSaveOfSlot(slot);
  if (save < 0) return;
  // Needs the line count from before the rebuild.
  const bool onLast = cursor_ == static_cast<int32_t>(lines_.GetCount()) - 1;
  EraseSave(save);
  BuildDisplayList();
  // Deleting the last of 5 lines moves the cursor from 4 to 3. With one line per slot the count
  // stays the same, and the cursor remains on the slot that is now empty.
  const int32_t line = onLast && cursor_ > 0 && static_cast<uint64_t>(cursor_) >= lines_.GetCount() ? cursor_ - 1 : cursor_;
  SelectSlot(-1, line);
  for (Row& row : rows_) row.line = -2;
  // The confirmation, fading out, showed the deleted save's picture, which the accessor releases
  // next.
  if (confirmView_.icon != nullptr) {
    confirmView_.icon->ClearTexture();
    confirmView_.icon->SetHidden(true);
  }
}

// ---- States

void AccessorCommonDialog::StateOpening(AccessorCommonDialog* self, float) {
  self->base_->PlayAnimationClip("Fade");
  // Brings back the slot selected before the last close, or the nearest valid line if that slot is
  // no longer listed.
  self->SelectSlot(self->selectedSlot_, self->cursor_);
  for (Row& row : self->rows_) row.layout->PlayAnimationClip("InitialFade");
  self->machine_.ChangeState(kStateBrowsing);
}

void AccessorCommonDialog::StateBrowsing(AccessorCommonDialog* self, float dt) { self->UpdateRows(dt); }

void AccessorCommonDialog::StateConfirmClosing(AccessorCommonDialog* self, float) {
  // CloseConfirm started this fade in reverse. The texts are cleared only after it, so they don't
  // vanish while still visible.
  if (self->yesNo_ != nullptr && self->yesNo_->IsAnimationClipPlaying("Fade")) return;
  self->ClearConfirmTexts();
  self->confirmShown_ = false;
  self->machine_.ChangeState(kStateBrowsing);
}

void AccessorCommonDialog::StateClosing(AccessorCommonDialog* self, float) {
  // The fades are started once, in the state's first frame; the checks below run in every frame
  // until all have ended.
  if (self->machine_.GetFramesInState() == 0) {
    self->dragging_ = false;
    self->base_->PlayAnimationClipReverse("Fade");
    if (self->confirmShown_ && self->yesNo_ != nullptr) self->yesNo_->PlayAnimationClipReverse("Fade");
    self->SetFocus(-1);
    for (Row& row : self->rows_) {
      if (row.layout->visible == 0) continue;
      const float alpha = row.layout->root->alpha.current;
      // The time scales with the current alpha, so a half-faded row takes half of kRowFadeTime and
      // all rows fade at the same speed.
      row.layout->root->alpha.Start(0.0f, kRowFadeTime * alpha, kEasingLinear);
    }
  }
  auto faded = [](ui::Layout* layout) {
    // Not playing is not enough, as a clip that finished forwards has stopped as well; a time of 0
    // shows that it ran back to its start.
    return layout == nullptr || (!layout->IsAnimationClipPlaying("Fade") && layout->GetAnimationClipTime("Fade") <= 0.0f);
  };
  if (!faded(self->base_) || (self->confirmShown_ && !faded(self->yesNo_))) return;
  for (const Row& row : self->rows_) {
    if (!row.layout->root->alpha.IsFinished()) return;
  }
  self->machine_.ChangeState(kStateRelease);
}

void AccessorCommonDialog::StateRelease(AccessorCommonDialog* self, float) {
  // Layouts are released before the closed state is requested, so IsClosed can't report true while
  // they are still held.
  self->ReleaseLayouts();
  self->machine_.ChangeState(kStateClosed);
}

void AccessorCommonDialog::Update(float dt) { machine_.Update(dt); }

}  // namespace vrx::savedata
