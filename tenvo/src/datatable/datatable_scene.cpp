/*
 * Rewrites the strings of the scene and footstep rows and finds sky settings by id.
 * SceneSettingTable::Build fills slots_, in the order of the Slot enum, and FindSkyRow needs it to
 * have run.
 */
#include "datatable/datatable_scene.h"

#include <iterator>

namespace tenvo::datatable {
namespace {

using vrx::datatable::FieldLayout;
using vrx::datatable::SectionLayout;
using vrx::datatable::StringField;

constexpr FieldLayout kSkyFields[] = {StringField(8)};
constexpr SectionLayout kSceneSections[SceneSettingTable::kSlotCount] = {
    {"SceneCommonSetting", 0, nullptr, 0}, {"SceneSkySetting", 16, kSkyFields, std::size(kSkyFields)}};

constexpr FieldLayout kFootStepFields[] = {StringField(8), StringField(24)};
constexpr SectionLayout kFootStepSection = {"CollisionFootStepInfo", 32, kFootStepFields, std::size(kFootStepFields)};

}  // namespace

bool SceneSettingTable::Build(const char* file) {
  return BuildSections(file, kSceneSections, kSlotCount, slots_);
}

const uint8_t* SceneSettingTable::FindSkyRow(int32_t id) const {
  const uint32_t section = slots_[kSlotSky];
  // The layout above asks for 16 bytes, enough for the string at 8, but readers use 18 fields of 4
  // bytes, so rows under 72 bytes are refused here.
  if (GetRowSize(section) < kSkyRowFields * sizeof(uint32_t)) return nullptr;
  return FindRowByLeadingKey(section, sizeof(uint32_t), static_cast<uint32_t>(id));
}

CollisionInfoTable::CollisionInfoTable(void* image, uint64_t size)
    : SingleSectionTable(image, size, kFootStepSection) {}

}  // namespace tenvo::datatable
