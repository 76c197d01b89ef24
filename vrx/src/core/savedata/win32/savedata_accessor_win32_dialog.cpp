// The desktop accessor's side of its dialogs: the player's input each frame, the decision on a
// slot, cancelling, and the thumbnails handed to the layout dialog one per frame.
#include <cstdint>

#include "core/input/input.h"
#include "core/savedata/win32/savedata_accessor_win32.h"
#include "core/ui/ui_manager.h"
#include "core/ui/ui_mouse_dispatcher.h"

namespace vrx::savedata {
namespace {

// The Enter key, which decides as the input's decide button does.
constexpr int32_t kKeyEnter = 13;

}  // namespace

void AccessorWin32::UpdateDialogInput() {
  KeyboardDialogControlParam keys;
  if (layout_.keyboardCallback != nullptr) layout_.keyboardCallback(keys);
  const Input* input = Input::GetInstance();
  auto state = [input](int32_t code) -> uint8_t { return input != nullptr ? input->GetKeyState(code, false) : 0; };
  // Two sets of pad directions (up, right, down, left), and the game's keys.
  const uint8_t up = state(kPadUp) | state(kPadLeftStickUp) | keys.up;
  const uint8_t right = state(kPadRight) | state(kPadLeftStickUp + 1) | keys.right;
  const uint8_t down = state(kPadDown) | state(kPadLeftStickUp + 2) | keys.down;
  const uint8_t left = state(kPadLeft) | state(kPadLeftStickUp + 3) | keys.left;
  struct Press {
    uint8_t bits;
    AccessorCommonDialog::Direction direction;
  };
  const Press presses[] = {{left, AccessorCommonDialog::kLeft},
                           {right, AccessorCommonDialog::kRight},
                           {down, AccessorCommonDialog::kDown},
                           {up, AccessorCommonDialog::kUp}};
  const int32_t confirmCode = input != nullptr ? input->confirmPadCode : kPadB;
  const int32_t cancelCode = confirmCode == kPadA ? kPadB : kPadA;
  const ui::Manager* ui = ui::Manager::GetInstance();
  const bool mouseActive = ui != nullptr && ui->GetMouseDispatcher() != nullptr && ui->GetMouseDispatcher()->IsEnabled();
  // A click is the pointer's to handle, not the game's decide key.
  const bool clicked = mouseActive && (state(kInputMouseLeft) & kKeyStatePressed) != 0;
  const bool decide = ((state(confirmCode) | state(kKeyEnter)) & kKeyStatePressed) != 0 ||
                      ((keys.decide & kKeyStatePressed) != 0 && !clicked);
  const bool cancel = ((state(cancelCode) | keys.cancel) & kKeyStatePressed) != 0;

  bool handled = false;
  for (const Press& press : presses) {
    if ((press.bits & kKeyStateRepeat) == 0) continue;
    const bool fresh = (press.bits & kKeyStatePressed) != 0;
    if (!useGrid_) {
      dialog_.MoveCursor(press.direction, fresh);
    } else if (press.direction == AccessorCommonDialog::kUp || press.direction == AccessorCommonDialog::kDown) {
      grid_.MoveRow(press.direction == AccessorCommonDialog::kUp ? -1 : 1, fresh);
    } else {
      grid_.MoveColumn(press.direction == AccessorCommonDialog::kLeft ? -1 : 1);
    }
    handled = true;
    break;
  }
  if (!handled && decide) {
    DecideSlot();
  } else if (!handled && cancel) {
    CancelDialog();
  } else if (!handled && !useGrid_ && dialog_.HandleMouse()) {
    RunDialogOperation();
  }
  CursorSlotChanged();
}

void AccessorWin32::DecideSlot() {
  // The layout dialog asks first; its confirmation answers later.
  if (!useGrid_ && !dialog_.Decide()) return;
  RunDialogOperation();
}

void AccessorWin32::RunDialogOperation() {
  if (!InActiveRange(GetChosenSlot())) return;
  const int32_t operation = dialogMode_ == 1 ? kStateDialogSave : dialogMode_ == 2 ? kStateDialogLoad : kStateDialogDelete;
  machine_.ChangeState(operation);
  // The operation waits for the confirmation's close animation; without room to wait it runs
  // at once.
  machine_.PushState(kStateDialogWait);
}

void AccessorWin32::CancelDialog() {
  if (!useGrid_) {
    const int32_t state = dialog_.GetState();
    if (state == AccessorCommonDialog::kStateConfirm) {
      dialog_.CloseConfirm(false);
      return;
    }
    if (state != AccessorCommonDialog::kStateBrowsing) return;
    if (layout_.soundCallback != nullptr) layout_.soundCallback(CommonDialogLayoutParam::kCancelled);
  }
  if (result_ == kAccessNone) result_ = kAccessCancelled;
  machine_.ChangeState(kStateDialogClose);
}

void AccessorWin32::CursorSlotChanged() {
  const int32_t slot = GetChosenSlot();
  if (slot == cursorSlot_) return;
  cursorSlot_ = slot;
  const JSONImplText* document = LoadSaveDetail(slot);
  if (!useGrid_) return;
  if (document == nullptr) {
    grid_.ShowSlotTexts(nullptr, request_.newDataTitle.CStr());
    return;
  }
  SaveDetail detail;
  ReadSaveDetail(*document, detail);
  grid_.ShowSlotTexts(&detail, request_.newDataTitle.CStr());
}

void AccessorWin32::UpdateSlotIcons() {
  if (useGrid_) return;
  const int32_t line = dialog_.NextThumbnailLine();
  if (line < 0) return;
  const int32_t slot = dialog_.GetLine(static_cast<uint32_t>(line)).slot;
  // A save without a picture, or outside the ranges, is handed over as "none" once, so that the
  // hand-over moves on to the next one.
  Texture* thumbnail = slot >= 0 && slot < kSlotCount && InActiveRange(slot) ? slots_[static_cast<uint64_t>(slot)].thumbnail
                                                                            : nullptr;
  dialog_.SetThumbnail(line, thumbnail);
}

}  // namespace vrx::savedata
