/*
 * Reads slot numbers out of directory names and fills in the save menu's fixed layout paths and
 * ids.
 */
#include "core/savedata/savedata_accessor.h"

#include <cstdint>

namespace vrx::savedata {

int32_t Accessor::ParseSlotNumber(const char* name) const {
  if (name == nullptr) return -1;
  const uint32_t prefixLength = request_.slotPrefix.GetLength();
  // Makes sure name is at least as long as the prefix before digit points past it.
  for (uint32_t i = 0; i < prefixLength; ++i) {
    if (name[i] == '\0') return -1;
  }
  const char* digit = name + prefixLength;
  if (*digit < '0' || *digit > '9') return -1;
  int64_t number = 0;
  for (; *digit >= '0' && *digit <= '9'; ++digit) {
    number = number * 10 + (*digit - '0');
    // Checked after each digit, so the 64-bit value cannot overflow first; 2147483647 is accepted,
    // 2147483648 gives -1.
    if (number > INT32_MAX) return -1;
  }
  // Text after the digits is ignored, and the number is not compared with kSlotCount.
  return static_cast<int32_t>(number);
}

void SetSaveMenuLayouts(CommonDialogLayoutParam& param) {
  param.baseLayout = "layout/savemenu_base.lay";
  param.itemLayout = "layout/savemenu_item.lay";
  param.yesNoLayout = "layout/savemenu_yesno.lay";
  param.layoutIds[0] = 3;
  param.layoutIds[1] = 4;
  param.layoutIds[2] = 5;
  param.layoutsSet = 1;
}

}  // namespace vrx::savedata
