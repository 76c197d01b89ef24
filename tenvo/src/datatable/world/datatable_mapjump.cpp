/*
 * Builds the fast-travel areas and jump spots and finds a spot by id and variant. Build only
 * reports spot ids that are too high, while FindSpot is what refuses them, both through
 * IsSpotIdAccepted.
 */
#include "datatable/world/datatable_mapjump.h"

#include <iterator>

#include "core/debug/debug_print.h"

namespace tenvo::datatable {
namespace {

using vrx::datatable::FieldLayout;
using vrx::datatable::FlagField;
using vrx::datatable::Letter;
using vrx::datatable::SectionLayout;
using vrx::datatable::StringField;

constexpr Letter kAreaLetters[] = {{'N', kMapJumpAreaLetterN}, {'F', kMapJumpAreaLetterF}, {'T', kMapJumpAreaLetterT}};
constexpr FieldLayout kAreaFields[] = {StringField(8), StringField(16), FlagField(40, kAreaLetters, std::size(kAreaLetters)),
                                       StringField(48)};

constexpr Letter kSpotLetters[] = {{'A', kMapJumpSpotLetterA}, {'N', kMapJumpSpotLetterN}, {'F', kMapJumpSpotLetterF},
                                   {'E', kMapJumpSpotLetterE}, {'T', kMapJumpSpotLetterT}, {'L', kMapJumpSpotQuiet},
                                   {'P', kMapJumpSpotLetterP}};
constexpr FieldLayout kSpotFields[] = {StringField(16),  StringField(32),  StringField(56),
                                       FlagField(88, kSpotLetters, std::size(kSpotLetters)),
                                       StringField(104), StringField(112), StringField(128), StringField(144)};

// The order must match MapJumpTable::Slot, by which the accessors choose their section.
constexpr SectionLayout kMapJumpSections[MapJumpTable::kSlotCount] = {
    {"MapJumpAreaData", sizeof(MapJumpAreaData), kAreaFields, std::size(kAreaFields)},
    {"MapJumpSpotData", sizeof(MapJumpSpotData), kSpotFields, std::size(kSpotFields)}};

}  // namespace

bool MapJumpTable::Build(const char* file) {
  if (!BuildSections(file, kMapJumpSections, kSlotCount, slots_)) return false;
  for (uint32_t i = 0; i < GetSpotCount(); ++i) {
    const int32_t id = GetSpot(i).spotId;
    // Id 500 would have 6500 as its usable flag, which is the announced flag of spot 0. Such rows
    // stay in the table, so code that walks GetSpot still meets them and must test the id itself.
    if (!IsSpotIdAccepted(id)) {
      VRX_LOG(3, "datatable: %s: map-jump spot %d is not below %d; the row is ignored", file, id,
              kMapJumpSpotIdLimit);
    }
  }
  return true;
}

const MapJumpSpotData* MapJumpTable::FindSpot(int32_t id, uint8_t variant) const {
  if (!IsSpotIdAccepted(id)) return nullptr;
  const MapJumpSpotData* first = nullptr;
  for (uint32_t i = 0; i < GetSpotCount(); ++i) {
    const MapJumpSpotData& row = GetSpot(i);
    if (row.spotId != id) continue;
    if (row.variant == variant) return &row;
    // Remembered rather than returned, because a later row may match exactly. With variants 0 and
    // 2 for one id, asking for 2 gives the second row and asking for 5 gives the first.
    if (first == nullptr) first = &row;
  }
  return first;
}

}  // namespace tenvo::datatable
