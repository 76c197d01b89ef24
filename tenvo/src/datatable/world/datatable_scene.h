// The scene-setting table ("table/t_scene_setting.tbl", holder 48: common and sky settings of
// scenes) and the collision-information table ("table/t_collision_info.tbl", holder 16: footstep
// information per collision material). The scene and field code read their rows in place.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/datatable/datatable_table.h"
#include "datatable/manager/datatable_single_section.h"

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

// One footstep of a ground material: the sound ids (a list of decimal numbers in the text, the
// first `soundCount` of them used), and the effect id (0 none).
struct CollisionFootStepEntry {
  const char* soundIds;
  int32_t soundCount;
  int32_t effectId;
};
static_assert(sizeof(CollisionFootStepEntry) == 16);

// A row of "CollisionFootStepInfo": the entry used on most ground, and the one used where the
// ground collider's environment switch is on.
struct CollisionFootStepInfo {
  int32_t materialId;
  int32_t footstepSet;
  CollisionFootStepEntry entries[2];
};
static_assert(sizeof(CollisionFootStepInfo) == 40);
static_assert(offsetof(CollisionFootStepInfo, entries) == 8);

// Its build rewrites the strings at 8 and 24 of every "CollisionFootStepInfo" row.
class CollisionInfoTable : public SingleSectionTable {
 public:
  CollisionInfoTable(void* image, uint64_t size);
  // The first row of the material and the set, else the material's last row of set 0; null when
  // neither exists.
  const CollisionFootStepInfo* FindFootStep(int32_t materialId, int32_t footstepSet) const;
  // Sound id `index` of an entry's list; 0 past its end.
  static int32_t GetSoundId(const CollisionFootStepEntry& entry, uint32_t index);
};

}  // namespace tenvo::datatable
