/*
 * Builds the graphics preset rows and answers questions about them by scanning the one section
 * held in slot_. Build has to succeed before the lookups have rows to work on, because it sets
 * that slot and rewrites each row in place. The lookups walk the rows in file order, so the first
 * fitting row wins.
 */
#include "datatable/manager/datatable_graphics_preset_table.h"

#include <cstring>

#include "core/store/store_device.h"
#include "core/text/vrx_hash.h"

namespace tenvo::datatable {
namespace {

using vrx::datatable::FieldLayout;

constexpr vrx::datatable::Letter kPlatformLetters[] = {{'P', GraphicsPresetTable::kPlatformDesktop},
                                                       {'D', GraphicsPresetTable::kPlatformHandheld}};
// Offsets 8 and 16 are those of name and platformMask in GraphicsPresetTableData: id and reserved
// take 4 bytes each, then name takes 8.
constexpr FieldLayout kPresetFields[] = {vrx::datatable::StringField(8),
                                       vrx::datatable::FlagField(16, kPlatformLetters, 2)};
constexpr vrx::datatable::SectionLayout kPresetSection = {"GraphicsPresetTableData", sizeof(GraphicsPresetTableData),
                                                        kPresetFields, 2};

}  // namespace

bool GraphicsPresetTable::Build(const char* file) {
  if (!BuildSections(file, &kPresetSection, 1, &slot_)) return false;
  for (uint32_t i = 0; i < GetRowCount(slot_); ++i) {
    auto* row = reinterpret_cast<GraphicsPresetTableData*>(MutableRow(slot_, i));
    // After BuildSections the name field holds a pointer to the text. It must be read before the
    // hash overwrites it, and can't be read as text afterwards.
    const char* name = reinterpret_cast<const char*>(row->name);
    // The whole field takes the hash, so that a row compares as 40 plain bytes.
    row->name = vrx::ComputeNameHash(name != nullptr ? name : "");
  }
  return true;
}

const GraphicsPresetTableData* GraphicsPresetTable::GetDefaultPreset(int32_t* id) const {
  const uint64_t platform = vrx::store::IsDeviceQueryTrue() ? kPlatformHandheld : kPlatformDesktop;
  const uint32_t count = GetRowCount(slot_);
  if (count == 0) return nullptr;
  for (uint32_t i = 0; i < count; ++i) {
    const auto* row = reinterpret_cast<const GraphicsPresetTableData*>(GetRow(slot_, i));
    // One row may serve both platforms: a mask of 0x3 passes for desktop (0x1) and for handheld
    // (0x2), while a mask of 0 never passes.
    if ((row->platformMask & platform) == 0) continue;
    if (id != nullptr) *id = row->id;
    return row;
  }
  return reinterpret_cast<const GraphicsPresetTableData*>(GetRow(slot_, 0));
}

int32_t GraphicsPresetTable::FindMatchingPreset(const uint8_t* settings) const {
  if (settings == nullptr) return -1;
  GraphicsPresetTableData current;
  std::memset(&current, 0, sizeof current);
  std::memcpy(current.settings, settings, sizeof current.settings);
  // Only the settings are compared: the other fields are copied from each row, and the name
  // field is the whole 8-byte hash rather than a pointer half.
  for (uint32_t i = 0; i < GetRowCount(slot_); ++i) {
    const auto* row = reinterpret_cast<const GraphicsPresetTableData*>(GetRow(slot_, i));
    // All nine bytes must agree; one differing option moves the search on to the next row.
    if (std::memcmp(row->settings, current.settings, sizeof current.settings) == 0) return row->id;
  }
  return -1;
}

uint32_t GraphicsPresetTable::GetPresetCount() const { return GetRowCount(slot_); }

const GraphicsPresetTableData* GraphicsPresetTable::FindPreset(int32_t id) const {
  for (uint32_t i = 0; i < GetRowCount(slot_); ++i) {
    const auto* row = reinterpret_cast<const GraphicsPresetTableData*>(GetRow(slot_, i));
    if (row->id == id) return row;
  }
  return nullptr;
}

}  // namespace tenvo::datatable
