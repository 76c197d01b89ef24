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
  uint8_t reserved80[8];
  uint32_t letters;
  uint32_t lettersHigh;
  const char* displayName;
  const char* string104;
  uint64_t reserved112;
  const char* string120;
  uint8_t reserved128[32];
  uint64_t value160;
};
static_assert(sizeof(PlaceTableData) == 168);
static_assert(offsetof(PlaceTableData, mapPosition) == 32 && offsetof(PlaceTableData, listA) == 48 && offsetof(PlaceTableData, listB) == 64 &&
              offsetof(PlaceTableData, value) == 76 && offsetof(PlaceTableData, letters) == 88 &&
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

// Marker-table icons: main, quest and sub events.
inline constexpr int16_t kMarkerIconMainEvent = 426;
inline constexpr int16_t kMarkerIconQuestEvent = 427;
inline constexpr int16_t kMarkerIconSubEvent = 428;
// Where a marker row stands.
inline constexpr uint8_t kMarkerAtNpc = 1;
inline constexpr uint8_t kMarkerAtPosition = 2;
inline constexpr uint8_t kMarkerAtEventBox = 3;
inline constexpr uint8_t kMarkerAtLookPoint = 4;

// A row of "MarkerTableData" after the build: an event marker shown on the places of its key
// list while its scenario-flag condition holds.
struct MarkerTableData {
  int16_t iconId;
  uint8_t placement;  // kMarkerAt*
  uint8_t reserved3;
  int16_t npcId;
  uint16_t areaId;  // map-jump area; 0 none
  const int32_t* keys;  // place ids
  uint32_t keyCount;
  int32_t questId;  // 0 none
  const uint16_t* listA;
  uint32_t countA;
  uint16_t spotId;  // map-jump spot; 0 none
  uint16_t reserved38;
  const uint16_t* listB;
  uint32_t countB;
  float radius;  // 0 or less: none
  float innerRadius;  // -1: the radius
  float heightLimit;  // -1: none
  const char* target;  // the event box or look point it stands at
  float position[3];  // an offset from the event box
  uint32_t reserved84;
};
static_assert(sizeof(MarkerTableData) == 88 && offsetof(MarkerTableData, keys) == 8 &&
              offsetof(MarkerTableData, listA) == 24 && offsetof(MarkerTableData, spotId) == 36 &&
              offsetof(MarkerTableData, listB) == 40 && offsetof(MarkerTableData, radius) == 52 &&
              offsetof(MarkerTableData, target) == 64 && offsetof(MarkerTableData, position) == 72);

class MarkerTable : public SingleSectionTable {
 public:
  MarkerTable(void* image, uint64_t size);

  const MarkerTableData& GetData(uint32_t index) const { return RowAt<MarkerTableData>(index); }
  // Appends every row whose key list holds the key, once each, in row order.
  void CollectByKey(int32_t key, vrx::Array<const MarkerTableData*>& out) const;
};

}  // namespace tenvo::datatable
