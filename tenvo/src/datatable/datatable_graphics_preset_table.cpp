/*
 * Prepares the graphics preset rows in place and picks the one to start with on the current
 * platform. Build has to succeed first: it fills slot_, through which the rows are reached, and
 * turns each row's name from a string pointer into a hash. GetDefaultPreset walks the rows in
 * table order, so an earlier row wins over a later one that fits as well.
 */
#include "datatable/datatable_graphics_preset_table.h"

#include "core/vrx_hash.h"
#include "platform/store/plat_store.h"

namespace tenvo::datatable {
namespace {

using vrx::datatable::FieldLayout;

constexpr vrx::datatable::Letter kPlatformLetters[] = {{'P', GraphicsPresetTable::kPlatformDesktop},
                                                       {'D', GraphicsPresetTable::kPlatformHandheld}};
constexpr FieldLayout kPresetFields[] = {vrx::datatable::StringField(8),
                                       vrx::datatable::FlagField(16, kPlatformLetters, 2)};
constexpr vrx::datatable::SectionLayout kPresetSection = {"GraphicsPresetTableData", sizeof(GraphicsPresetTableData),
                                                        kPresetFields, 2};

}  // namespace

bool GraphicsPresetTable::Build(const char* file) {
  if (!BuildSections(file, &kPresetSection, 1, &slot_)) return false;
  for (uint32_t i = 0; i < GetRowCount(slot_); ++i) {
    auto* row = reinterpret_cast<GraphicsPresetTableData*>(MutableRow(slot_, i));
    // The field still holds the string pointer left by BuildSections; the hash overwrites it, so
    // the text can no longer be reached from the row.
    const char* name = reinterpret_cast<const char*>(row->name);
    // The whole field takes the hash, so that a row compares as 40 plain bytes.
    row->name = vrx::ComputeNameHash(name != nullptr ? name : "");
  }
  return true;
}

const GraphicsPresetTableData* GraphicsPresetTable::GetDefaultPreset(int32_t* id) const {
  const uint64_t platform =
      plat::store::IsRunning() && plat::store::GetDeviceQuery() ? kPlatformHandheld : kPlatformDesktop;
  const uint32_t count = GetRowCount(slot_);
  if (count == 0) return nullptr;
  for (uint32_t i = 0; i < count; ++i) {
    const auto* row = reinterpret_cast<const GraphicsPresetTableData*>(GetRow(slot_, i));
    if ((row->platformMask & platform) == 0) continue;
    if (id != nullptr) *id = row->id;
    return row;
  }
  // Without a match the first row serves, and *id keeps the caller's value.
  return reinterpret_cast<const GraphicsPresetTableData*>(GetRow(slot_, 0));
}

}  // namespace tenvo::datatable
