// The scene-setting table ("table/t_scene_setting.tbl", holder 48: common and sky settings of
// scenes) and the collision-information table ("table/t_collision_info.tbl", holder 16: footstep
// information per collision material). The scene and field code read their rows in place.
#pragma once

#include <cstdint>

#include "core/datatable/datatable_table.h"
#include "datatable/datatable_single_section.h"

namespace tenvo::datatable {

class SceneSettingTable : public vrx::datatable::Table {
 public:
  enum Slot : uint32_t { kSlotCommon, kSlotSky, kSlotCount };

  using vrx::datatable::Table::Table;

  // Rewrites the sky rows' string at 8; the common rows have no string fields.
  bool Build(const char* file) override;
  uint32_t GetSection(Slot slot) const { return slots_[slot]; }
  // A sky row holds 18 32-bit fields (the id first); the environments read fields 4 to 17.
  static constexpr uint32_t kSkyRowFields = 18;
  // The first sky row whose leading field is `id`; null when none, or when the rows are too short
  // to hold every field.
  const uint8_t* FindSkyRow(int32_t id) const;

 private:
  uint32_t slots_[kSlotCount] = {vrx::datatable::kNoSection, vrx::datatable::kNoSection};
};

// Its build rewrites the strings at 8 and 24 of every "CollisionFootStepInfo" row.
class CollisionInfoTable : public SingleSectionTable {
 public:
  CollisionInfoTable(void* image, uint64_t size);
};

}  // namespace tenvo::datatable
