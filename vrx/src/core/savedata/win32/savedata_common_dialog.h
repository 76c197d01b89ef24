// The slot dialog the accessor's dialog states drive, through the few calls they make: open over
// a list, take input, close. Its grid, layouts and thumbnails wait on the save and load slot
// dialog; until then it shows nothing and reports "closed" at once.
#pragma once

#include <cstdint>

#include "core/savedata/savedata_accessor.h"

namespace vrx::savedata {

class AccessorCommonDialog {
 public:
  enum class Input { kNone, kCancel, kDecide };

  // mode: 1 save, 2 load, 3 delete. The first open logs that the dialog is not built.
  void Open(int32_t mode, const SaveDataList* list, const SlotListParam* param, int32_t initialSlot);
  // One step of the dialog's own machine.
  void Update(float dt);
  // The player's decision of this frame.
  Input TakeInput();
  // The slot the cursor is on.
  int32_t GetChosenSlot() const { return chosenSlot_; }
  // Back in its browsing state after a confirmation.
  bool IsBrowsing() const { return true; }
  void BeginClose() { open_ = false; }
  bool IsClosed() const { return !open_; }
  void Release() { open_ = false; }

 private:
  bool open_ = false;
  bool reported_ = false;
  int32_t chosenSlot_ = 0;
};

}  // namespace vrx::savedata
