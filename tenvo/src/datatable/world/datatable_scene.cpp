/*
 * Sets up the scene and footstep sections and looks up their rows by linear scans. Scene settings
 * keep one slot per named section, filled by Build and needed by FindSkyRow. Footsteps are chosen
 * by material and set, and the chosen entry's sound ids are parsed from text on each request.
 */
#include "datatable/world/datatable_scene.h"

#include <climits>
#include <cstdlib>
#include <iterator>

namespace tenvo::datatable {
namespace {

using vrx::datatable::FieldLayout;
using vrx::datatable::SectionLayout;
using vrx::datatable::StringField;

constexpr FieldLayout kSkyFields[] = {StringField(8)};
// The order must follow the Slot enum, since slots_ is indexed by it. The sky size of 16 reaches
// only to the end of the string pointer; FindSkyRow checks for the full 18 * 4 = 72 bytes.
constexpr SectionLayout kSceneSections[SceneSettingTable::kSlotCount] = {
    {"SceneCommonSetting", 0, nullptr, 0}, {"SceneSkySetting", 16, kSkyFields, std::size(kSkyFields)}};

constexpr FieldLayout kFootStepFields[] = {StringField(8), StringField(24)};
constexpr SectionLayout kFootStepSection = {"CollisionFootStepInfo", sizeof(CollisionFootStepInfo), kFootStepFields, std::size(kFootStepFields),
                                           alignof(CollisionFootStepInfo)};

}  // namespace

bool SceneSettingTable::Build(const char* file) {
  return BuildSections(file, kSceneSections, kSlotCount, slots_);
}

const uint8_t* SceneSettingTable::FindSkyRow(int32_t id) const {
  const uint32_t section = slots_[kSlotSky];
  if (GetRowSize(section) < kSkyRowFields * sizeof(uint32_t)) return nullptr;
  return FindRowByLeadingKey(section, sizeof(uint32_t), static_cast<uint32_t>(id));
}

CollisionInfoTable::CollisionInfoTable(void* image, uint64_t size)
    : SingleSectionTable(image, size, kFootStepSection) {}

const CollisionFootStepInfo* CollisionInfoTable::FindFootStep(int32_t materialId, int32_t footstepSet) const {
  const CollisionFootStepInfo* fallback = nullptr;
  for (uint32_t i = 0; i < GetCount(); ++i) {
    const CollisionFootStepInfo& row = RowAt<CollisionFootStepInfo>(i);
    if (row.materialId != materialId) continue;
    if (row.footstepSet == footstepSet) return &row;
    // Overwritten by each later row of set 0, so the last one stands, while an exact match returns
    // at once.
    if (row.footstepSet == 0) fallback = &row;
  }
  return fallback;
}

int32_t CollisionInfoTable::GetSoundId(const CollisionFootStepEntry& entry, uint32_t index) {
  const char* text = entry.soundIds;
  if (text == nullptr) return 0;
  uint32_t at = 0;
  while (*text != '\0') {
    // Any non-digit is a separator, a minus sign included, so ids are never negative. In "12, 7"
    // index 0 gives 12, index 1 gives 7 and index 2 gives 0.
    if (*text < '0' || *text > '9') {
      ++text;
      continue;
    }
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (at++ == index) return value > INT32_MAX ? 0 : static_cast<int32_t>(value);
    text = end;
  }
  return 0;
}

}  // namespace tenvo::datatable
