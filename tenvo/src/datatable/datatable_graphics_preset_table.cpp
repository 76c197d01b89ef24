#include "datatable/datatable_graphics_preset_table.h"

#include "platform/store/plat_store.h"

namespace tenvo::datatable {

const GraphicsPresetTableData* GraphicsPresetTable::GetDefaultPreset(int32_t* id) const {
  const uint64_t platform =
      plat::store::IsRunning() && plat::store::GetDeviceQuery() ? kPlatformHandheld : kPlatformDesktop;
  if (rows_ == nullptr || count_ == 0) return nullptr;
  for (uint32_t i = 0; i < count_; ++i) {
    if ((rows_[i].platformMask & platform) == 0) continue;
    if (id != nullptr) *id = rows_[i].id;
    return &rows_[i];
  }
  return &rows_[0];
}

}  // namespace tenvo::datatable
