// The map-jump table ("table/t_mapjump.tbl", holder 28): the fast-travel areas and the jump spots
// with their destinations. A spot's scenario flags are 6000 + id (usable) and 6500 + id
// (announced), so the build refuses spot ids from 500 up, which would reach other flags.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/datatable/datatable_table.h"

namespace tenvo::datatable {

inline constexpr int32_t kMapJumpSpotIdLimit = 500;
inline constexpr uint32_t kMapJumpUnlockFlag = 6000;
inline constexpr uint32_t kMapJumpNoticeFlag = 6500;

// Area letters at 40.
inline constexpr uint32_t kMapJumpAreaLetterN = 0x1;
inline constexpr uint32_t kMapJumpAreaLetterF = 0x2;
inline constexpr uint32_t kMapJumpAreaLetterT = 0x4;

// Spot letters at 88.
inline constexpr uint32_t kMapJumpSpotLetterA = 0x1;
inline constexpr uint32_t kMapJumpSpotLetterN = 0x2;
inline constexpr uint32_t kMapJumpSpotLetterF = 0x4;
inline constexpr uint32_t kMapJumpSpotLetterE = 0x8;
inline constexpr uint32_t kMapJumpSpotLetterT = 0x10;
inline constexpr uint32_t kMapJumpSpotQuiet = 0x20;  // 'L': never announced
inline constexpr uint32_t kMapJumpSpotLetterP = 0x40;

// A row of "MapJumpAreaData" after the build.
struct MapJumpAreaData {
  int32_t areaId;  // 0: no area
  int32_t region;
  const char* string8;  // the area's name
  const char* map;  // the scene its marker stands on
  float position[3];
  uint32_t reserved36;
  uint32_t letters;
  uint32_t lettersHigh;
  const char* string48;
};
static_assert(sizeof(MapJumpAreaData) == 56 && offsetof(MapJumpAreaData, position) == 24 &&
              offsetof(MapJumpAreaData, letters) == 40);

// A row of "MapJumpSpotData" after the build.
struct MapJumpSpotData {
  int32_t spotId;
  int32_t region;
  int32_t areaId;
  uint32_t reserved12;
  const char* string16;
  uint64_t reserved24;
  const char* string32;
  uint8_t reserved40[16];
  const char* destinationMap;
  uint32_t reserved64;
  float position[3];
  float facingDegrees;
  uint32_t reserved84;
  uint32_t letters;
  uint32_t lettersHigh;
  uint8_t variant;
  uint8_t reserved97[7];
  const char* string104;
  const char* string112;
  uint64_t reserved120;
  const char* string128;
  uint64_t reserved136;
  const char* string144;
};
static_assert(sizeof(MapJumpSpotData) == 152);
static_assert(offsetof(MapJumpSpotData, destinationMap) == 56 && offsetof(MapJumpSpotData, position) == 68 &&
              offsetof(MapJumpSpotData, facingDegrees) == 80 && offsetof(MapJumpSpotData, letters) == 88 &&
              offsetof(MapJumpSpotData, variant) == 96 && offsetof(MapJumpSpotData, string144) == 144);

class MapJumpTable : public vrx::datatable::Table {
 public:
  enum Slot : uint32_t { kSlotArea, kSlotSpot, kSlotCount };

  using vrx::datatable::Table::Table;

  // Rewrites the rows; a spot id of 500 or more is logged and its rows are left out of every
  // lookup (see IsSpotIdAccepted).
  bool Build(const char* file) override;

  static bool IsSpotIdAccepted(int32_t id) { return id < kMapJumpSpotIdLimit; }

  uint32_t GetAreaCount() const { return GetRowCount(slots_[kSlotArea]); }
  const MapJumpAreaData& GetArea(uint32_t index) const {
    return *reinterpret_cast<const MapJumpAreaData*>(GetRow(slots_[kSlotArea], index));
  }
  uint32_t GetSpotCount() const { return GetRowCount(slots_[kSlotSpot]); }
  const MapJumpSpotData& GetSpot(uint32_t index) const {
    return *reinterpret_cast<const MapJumpSpotData*>(GetRow(slots_[kSlotSpot], index));
  }
  // Among the rows of the spot id, the first whose variant equals `variant`, else the first of
  // the id; null when none or the id is refused.
  const MapJumpSpotData* FindSpot(int32_t id, uint8_t variant) const;

 private:
  uint32_t slots_[kSlotCount] = {vrx::datatable::kNoSection, vrx::datatable::kNoSection};
};

}  // namespace tenvo::datatable
