/*
 * Answers which place settings and which markers are in force under the current scenario flags. An
 * unconditional place row acts as the base, and conditional rows of the same id override it while
 * their flag lists hold. The lookups scan the rows in file order and test the conditions on each
 * call, so an answer can change as flags change. Markers are gathered by key alone, without
 * testing their conditions, which is left to the caller.
 */
#include "datatable/world/datatable_place.h"

#include <cstring>
#include <iterator>

#include "scenario/scenario_flags.h"

namespace tenvo::datatable {
namespace {

using vrx::datatable::ArrayField;
using vrx::datatable::FieldLayout;
using vrx::datatable::FlagField;
using vrx::datatable::Letter;
using vrx::datatable::SectionLayout;
using vrx::datatable::StringField;

constexpr Letter kPlaceLetters[] = {{'A', kPlaceLetterA}, {'D', kPlaceLetterD}, {'M', kPlaceLetterM},
                                    {'T', kPlaceLetterT}, {'Z', kPlaceLetterZ}, {'R', kPlaceLetterR},
                                    {'C', kPlaceLetterC}, {'K', kPlaceLetterK}, {'N', kPlaceLetterN},
                                    {'W', kPlaceLetterW}};
// The offsets must match PlaceTableData: the text at 88 becomes the kPlaceLetter bits, and the u16
// lists at 48 and 64 have their counts at 56 and 72.
constexpr FieldLayout kPlaceFields[] = {
    StringField(8),   StringField(16), StringField(24), FlagField(88, kPlaceLetters, std::size(kPlaceLetters)),
    StringField(96),  StringField(104), ArrayField(48, 56, sizeof(uint16_t)), ArrayField(64, 72, sizeof(uint16_t)),
    StringField(120)};
// The single unnamed section: directory entry 0.
constexpr SectionLayout kPlaceSection = {nullptr, sizeof(PlaceTableData), kPlaceFields, std::size(kPlaceFields)};

constexpr FieldLayout kMarkerFields[] = {ArrayField(8, 16, sizeof(int32_t)), ArrayField(24, 32, sizeof(uint16_t)),
                                         ArrayField(40, 48, sizeof(uint16_t)), StringField(64)};
constexpr SectionLayout kMarkerSection = {"MarkerTableData", sizeof(MarkerTableData), kMarkerFields,
                                          std::size(kMarkerFields)};

// Null equals nothing, not even another null, so a row without a map never matches.
bool Equal(const char* a, const char* b) { return a != nullptr && b != nullptr && std::strcmp(a, b) == 0; }
bool Empty(const char* text) { return text == nullptr || text[0] == '\0'; }

}  // namespace

bool ScenarioConditionHolds(const uint16_t* listA, uint32_t countA, const uint16_t* listB, uint32_t countB) {
  // Answered before the flag check so that rows without a condition hold even when there is no
  // script manager.
  if (countA == 0 && countB == 0) return true;
  return scenario::CheckFlags(listA, countA, listB, countB);
}

PlaceTable::PlaceTable(void* image, uint64_t size) : SingleSectionTable(image, size, kPlaceSection) {}

const char* PlaceTable::GetPlaceName(uint32_t id) const {
  const char* name = nullptr;
  for (uint32_t i = 0; i < GetCount(); ++i) {
    const PlaceTableData& row = GetData(i);
    if (row.id != id) continue;
    // An unconditional name is only remembered, because an override further down may still replace
    // it; a holding override ends the search at once.
    if (!IsConditional(row)) {
      name = row.displayName;
    } else if (ConditionHolds(row)) {
      return row.displayName;
    }
  }
  return name;
}

// Conditions are not tested, so the row returned may be an override that does not hold at the
// moment.
const PlaceTableData* PlaceTable::FindFirst(uint32_t id) const {
  return reinterpret_cast<const PlaceTableData*>(FindRowByLeadingKey(slot_, sizeof(uint32_t), id));
}

bool PlaceTable::FindPlaceParam(PlaceTableData* out, const char* map, const char* subArea) const {
  if (out == nullptr || map == nullptr) return false;
  const char* wanted = subArea != nullptr ? subArea : "";
  const PlaceTableData* base = nullptr;
  const PlaceTableData* mainPlace = nullptr;
  // Looks for the base among unconditional rows only. The map's first row with an empty sub-area
  // is kept as a fallback while the scan goes on for the exact sub-area; a null or empty `subArea`
  // asks for the main place itself.
  for (uint32_t i = 0; i < GetCount() && base == nullptr; ++i) {
    const PlaceTableData& row = GetData(i);
    if (IsConditional(row) || !Equal(row.map, map)) continue;
    const char* rowSub = row.subArea != nullptr ? row.subArea : "";
    if (mainPlace == nullptr && rowSub[0] == '\0') mainPlace = &row;
    if (std::strcmp(rowSub, wanted) == 0) base = &row;
  }
  if (base == nullptr) base = mainPlace;
  if (base == nullptr) return false;
  for (uint32_t i = 0; i < GetCount(); ++i) {
    const PlaceTableData& row = GetData(i);
    // Overrides are tied to the base by id alone, and the first one that holds wins.
    if (row.id != base->id || !IsConditional(row) || !ConditionHolds(row)) continue;
    std::memcpy(out, &row, sizeof *out);
    // The copy is patched, never the table's row: with a base value of 30, an override value of 0
    // gives 30. The copied pointers still refer to the row's own strings and lists.
    if (out->value <= 0.0f) out->value = base->value;
    if (Empty(out->displayName)) out->displayName = base->displayName;
    return true;
  }
  std::memcpy(out, base, sizeof *out);
  return true;
}

MarkerTable::MarkerTable(void* image, uint64_t size) : SingleSectionTable(image, size, kMarkerSection) {}

void MarkerTable::CollectByKey(int32_t key, vrx::Array<const MarkerTableData*>& out) const {
  for (uint32_t i = 0; i < GetCount(); ++i) {
    const MarkerTableData& row = GetData(i);
    // A null list counts as empty whatever its count says.
    const uint32_t count = row.keys != nullptr ? row.keyCount : 0;
    for (uint32_t k = 0; k < count; ++k) {
      if (row.keys[k] != key) continue;
      out.Add(&row);
      // Leaving at the first match keeps a row that lists the key twice from being added twice.
      break;
    }
  }
}

}  // namespace tenvo::datatable
