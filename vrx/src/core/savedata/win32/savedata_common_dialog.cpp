#include "core/savedata/win32/savedata_common_dialog.h"

#include "core/debug/debug_print.h"

namespace vrx::savedata {

void AccessorCommonDialog::Open(int32_t, const SaveDataList*, const SlotListParam*, int32_t initialSlot) {
  if (!reported_) {
    VRX_LOG(2, "savedata: the slot dialog is not built; it closes at once.");
    reported_ = true;
  }
  chosenSlot_ = initialSlot;
  open_ = true;
}

void AccessorCommonDialog::Update(float) {}

AccessorCommonDialog::Input AccessorCommonDialog::TakeInput() {
  // Nothing to choose from: the dialog is cancelled as soon as it is shown.
  return open_ ? Input::kCancel : Input::kNone;
}

}  // namespace vrx::savedata
