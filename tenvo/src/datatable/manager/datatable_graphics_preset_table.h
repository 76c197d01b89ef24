// The graphics presets ("table/t_graphics_preset.tbl", holder 52): rows of nine graphics option
// values each, one of them the default of the platform the game runs on.
#pragma once

#include <cstdint>

#include "core/datatable/datatable_table.h"

namespace tenvo::datatable {

// The first 40 bytes of a "GraphicsPresetTableData" row, in file layout after the build.
struct GraphicsPresetTableData {
  // The order of the nine option values.
  static constexpr uint32_t kDrawDistance = 0;
  static constexpr uint32_t kLodDistance = 1;
  static constexpr uint32_t kLightDistance = 2;
  static constexpr uint32_t kShadowMap = 3;
  static constexpr uint32_t kVolumetricLight = 4;
  static constexpr uint32_t kAnisotropicFiltering = 5;
  static constexpr uint32_t kSsao = 6;
  static constexpr uint32_t kSsr = 7;
  static constexpr uint32_t kAntiAliasing = 8;
  static constexpr uint32_t kSettingCount = 9;

  int32_t id;
  uint32_t reserved;
  uint64_t name;          // the name hash of the preset's name
  uint64_t platformMask;  // kPlatformDesktop ('P'), kPlatformHandheld ('D')
  uint8_t settings[kSettingCount];
  uint8_t padding[7];
};
static_assert(sizeof(GraphicsPresetTableData) == 40);

class GraphicsPresetTable : public vrx::datatable::Table {
 public:
  static constexpr uint64_t kPlatformDesktop = 0x1;
  static constexpr uint64_t kPlatformHandheld = 0x2;

  using vrx::datatable::Table::Table;

  // Rewrites the rows; each row's name becomes its name hash (an absent name hashes as "").
  bool Build(const char* file) override;

  // The first row made for the running platform (the handheld device when the store manager
  // runs and its device query says so, else the desktop), with its id written to `id` (may be null); the first
  // row, with `id` unchanged, when no row is; null when there are no rows.
  const GraphicsPresetTableData* GetDefaultPreset(int32_t* id) const;

  // The id of the first row whose nine settings equal `current` (the save data's, in the preset
  // order); -1 when none does (custom settings) or without settings (null: none read yet).
  int32_t FindMatchingPreset(const uint8_t* current) const;

  // The number of rows, and the first row of an id (null when none has it).
  uint32_t GetPresetCount() const;
  const GraphicsPresetTableData* FindPreset(int32_t id) const;

 private:
  uint32_t slot_ = vrx::datatable::kNoSection;
};

}  // namespace tenvo::datatable
