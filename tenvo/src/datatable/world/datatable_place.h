// The place table ("table/t_place.tbl", holder 11): the named places of every map (a map's main
// place or one of its sub-areas) with their display names and settings, which rows under
// scenario-flag conditions override; and the marker table (holder 25), markers shown for a key.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/datatable/datatable_table.h"
#include "core/templates/vrx_array.h"
#include "datatable/manager/datatable_single_section.h"

namespace tenvo::datatable {

// A scenario-flag condition: every flag of list A set and none of list B. Two empty lists always
// hold; without a script manager a non-empty condition does not.
bool ScenarioConditionHolds(const uint16_t* listA, uint32_t countA, const uint16_t* listB, uint32_t countB);

// Place letters at 88.
inline constexpr uint32_t kPlaceLetterA = 0x1;
inline constexpr uint32_t kPlaceLetterD = 0x2;
inline constexpr uint32_t kPlaceLetterM = 0x4;
inline constexpr uint32_t kPlaceLetterT = 0x8;
inline constexpr uint32_t kPlaceLetterZ = 0x10;
inline constexpr uint32_t kPlaceLetterR = 0x20;
inline constexpr uint32_t kPlaceLetterC = 0x40;
inline constexpr uint32_t kPlaceLetterK = 0x80;
inline constexpr uint32_t kPlaceLetterN = 0x100;
inline constexpr uint32_t kPlaceLetterW = 0x200;

// The first 168 bytes of a place row after the build: what FindPlaceParam copies. A row with
// either flag list non-empty is conditional: an override of the place of the same id.
struct PlaceTableData {
  uint32_t id;
  uint32_t reserved4;
  const char* map;
  const char* subArea;  // empty for the map's main place
  const char* string24;
  // Where the place stands on its region's overview map (the minimap puts its name there).
  float mapPosition[3];
  uint8_t reserved44[4];
  const uint16_t* listA;
  uint32_t countA;
  uint32_t reserved60;
  const uint16_t* listB;
  uint32_t countB;
  float value;  // an override inherits its base's when its own is 0 or less
  int32_t regionId;        // the world-map region holding the place; 0 none
  int32_t entranceSpotId;  // the map-jump spot of the place's entrance; 0 none
  uint32_t letters;
  uint32_t lettersHigh;
  const char* displayName;
  const char* string104;
  uint64_t reserved112;
  const char* string120;
  float worldMapPosition[2];  // the place on the world-map picture, in its pixels
  uint8_t reserved136[24];
  uint64_t value160;
};
static_assert(sizeof(PlaceTableData) == 168);
static_assert(offsetof(PlaceTableData, mapPosition) == 32 && offsetof(PlaceTableData, listA) == 48 && offsetof(PlaceTableData, listB) == 64 &&
              offsetof(PlaceTableData, value) == 76 && offsetof(PlaceTableData, regionId) == 80 &&
              offsetof(PlaceTableData, worldMapPosition) == 128 && offsetof(PlaceTableData, letters) == 88 &&
              offsetof(PlaceTableData, displayName) == 96 && offsetof(PlaceTableData, string120) == 120);

class PlaceTable : public SingleSectionTable {
 public:
  PlaceTable(void* image, uint64_t size);

  const PlaceTableData& GetData(uint32_t index) const { return RowAt<PlaceTableData>(index); }
  static bool IsConditional(const PlaceTableData& row) { return row.countA != 0 || row.countB != 0; }
  static bool ConditionHolds(const PlaceTableData& row) {
    return ScenarioConditionHolds(row.listA, row.countA, row.listB, row.countB);
  }

  // The display name in force: a holding override's wherever it stands, else the last
  // unconditional row's; null when the place has neither.
  const char* GetPlaceName(uint32_t id) const;
  // The first row of a place id; null when none.
  const PlaceTableData* FindFirst(uint32_t id) const;
  // Copies the settings in force for a map's sub-area, or its main place when the map lacks that
  // sub-area; false, `out` unchanged, when the map has neither.
  bool FindPlaceParam(PlaceTableData* out, const char* map, const char* subArea) const;
};

// A row of "MarkerTableData" after the build.
struct MarkerTableData {
  uint64_t reserved0;
  const int32_t* keys;
  uint32_t keyCount;
  uint32_t reserved20;
  const char* string24;
  uint64_t reserved32;
  const char* string40;
  uint8_t reserved48[16];
  const char* string64;
};
static_assert(sizeof(MarkerTableData) == 72);

class MarkerTable : public SingleSectionTable {
 public:
  MarkerTable(void* image, uint64_t size);

  const MarkerTableData& GetData(uint32_t index) const { return RowAt<MarkerTableData>(index); }
  // Appends every row whose key list holds the key, once each, in row order.
  void CollectByKey(int32_t key, vrx::Array<const MarkerTableData*>& out) const;
};

}  // namespace tenvo::datatable
