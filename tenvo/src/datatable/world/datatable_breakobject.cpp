/*
 * Builds the break-object and treasure-box tables, looks their rows up by map and name, and
 * supplies game flags for rows that carry none. The two tables number differently: break objects
 * get their flags once, in Build, from a counter per map, and keep them in an array parallel to
 * the rows, while a box's flags are worked out in GetFlags from the row's position. Row order
 * therefore matters in both: it decides which duplicate a lookup returns and which computed flag a
 * row receives.
 */
#include "datatable/world/datatable_breakobject.h"

#include <cstring>

#include "core/debug/debug_print.h"
#include "core/text/vrx_hash.h"
#include "core/templates/vrx_sorted.h"

namespace tenvo::datatable {
namespace {

using vrx::datatable::ArrayField;
using vrx::datatable::FieldLayout;
using vrx::datatable::FlagField;
using vrx::datatable::SectionLayout;
using vrx::datatable::StringField;

constexpr vrx::datatable::Letter kBreakObjectLetters[] = {{'E', 0x1}};
// The numbers are byte offsets into BreakObjectTableData, so a member that moves there needs its
// offset changed here too.
constexpr FieldLayout kBreakObjectFields[] = {StringField(8),  StringField(0),  StringField(16),
                                              StringField(24), StringField(40), FlagField(48, kBreakObjectLetters, 1)};
constexpr FieldLayout kWeedingFields[] = {StringField(0), StringField(8), StringField(16)};
constexpr SectionLayout kBreakObjectSections[] = {
    {"BreakObjectTableData", sizeof(BreakObjectTableData), kBreakObjectFields,
     sizeof kBreakObjectFields / sizeof kBreakObjectFields[0]},
    {"WeedingTableData", sizeof(WeedingTableData), kWeedingFields, 3},
};

constexpr vrx::datatable::Letter kTBoxLetters[] = {
    {'R', 0x1}, {'N', kTBoxNotFoundByName}, {'M', 0x4}, {'V', 0x8}, {'D', 0x80000000u}};
// ArrayField takes the offset of the pointer, the offset of the count and the element size: items
// at 48 with its count at 56, alternativeItems at 72 with its count at 80, both of u16 values.
constexpr FieldLayout kTBoxFields[] = {StringField(0),   StringField(8),   ArrayField(48, 56, 2),
                                       FlagField(24, kTBoxLetters, 5), StringField(32), ArrayField(72, 80, 2)};
constexpr SectionLayout kTBoxSection = {"TBoxParam", sizeof(TBoxParam), kTBoxFields,
                                        sizeof kTBoxFields / sizeof kTBoxFields[0]};

// Names from rows may be null (offset 0); they compare as "".
bool NamesEqual(const char* a, const char* b) {
  return std::strcmp(a != nullptr ? a : "", b != nullptr ? b : "") == 0;
}

// How many objects without an explicit flag a map (by name hash) has had so far.
struct MapCount {
  uint32_t hash;
  uint32_t count;
};

// One flag alone does not count: row 4 with flagA 700 and flagB 0 still gets the computed 1504,
// 1837 and 2170.
bool HasExplicitFlags(const TBoxParam& row) { return row.flagA != 0 && row.flagB != 0; }

}  // namespace

bool BreakObjectTable::Build(const char* file) {
  if (!BuildSections(file, kBreakObjectSections, kSlotCount, slots_)) return false;
  const uint32_t count = GetCount();
  gameFlags_.RemoveAll();
  highestFlag_ = 0;
  if (!gameFlags_.Resize(count)) {
    VRX_LOG(3, "datatable: %s: no memory for the break objects' game flags", file);
    return false;
  }
  vrx::Array<MapCount> counters;  // sorted by hash
  for (uint32_t k = 0; k < count; ++k) {
    const BreakObjectTableData& row = GetData(k);
    // Explicit rows use up no number: three objects of one map with flags 0, 40, 0 end up with
    // 2500, 40, 2501.
    if (row.gameFlag != 0) {
      gameFlags_[k] = row.gameFlag;
      continue;
    }
    const uint32_t hash = vrx::ComputeNameHash(row.map);
    const uint64_t at = vrx::LowerBound(counters.GetCount(), [&](uint64_t i) { return counters[i].hash < hash; });
    if (at == counters.GetCount() || counters[at].hash != hash) {
      // The new entry is appended, then moved to its sorted place, since the binary search relies
      // on ascending hashes. With hashes 10 and 30, adding 20 gives at = 1 and the order 10, 20,
      // 30, so `at` still names the new entry below.
      counters.Add({hash, 0});
      vrx::MoveLastTo(counters.GetData(), counters.GetCount(), at);
    }
    uint32_t flag = kFirstBreakObjectFlag + counters[at].count++;
    if (flag > kLastBreakObjectFlag) {
      // Every further object of the map shares the last flag: one broken, all read as broken.
      VRX_LOG(3, "ブレイクオブジェクト置きすぎでGFが足りません(map = %s)", row.map != nullptr ? row.map : "");
      flag = kLastBreakObjectFlag;
    }
    // The cast loses nothing because the value was capped at 3499 first.
    gameFlags_[k] = static_cast<uint16_t>(flag);
    if (flag > highestFlag_) highestFlag_ = flag;
  }
  return true;
}

uint32_t BreakObjectTable::FindIndex(const char* map, const char* name) const {
  for (uint32_t k = 0; k < GetCount(); ++k) {
    const BreakObjectTableData& row = GetData(k);
    if (NamesEqual(row.map, map) && NamesEqual(row.name, name)) return k;
  }
  return kNoBreakObject;
}

bool TBoxTable::Build(const char* file) {
  if (!BuildSections(file, &kTBoxSection, 1, &slot_)) return false;
  // Starts at row 333 (1833 - 1500), so shorter tables skip the loop. A row without flags is only
  // logged and does not fail the build.
  for (uint32_t i = kTBoxComputedRows; i < GetCount(); ++i) {
    if (HasExplicitFlags(GetParam(i))) continue;
    VRX_LOG(3, "datatable: %s: treasure box row %u has no flags of its own and rows from %u on have none computed",
            file, static_cast<unsigned>(i), static_cast<unsigned>(kTBoxComputedRows));
  }
  return true;
}

const TBoxParam* TBoxTable::FindParam(const char* map, const char* name) const {
  for (uint32_t i = 0; i < GetCount(); ++i) {
    const TBoxParam& row = GetParam(i);
    // An 'N' row is passed over here but keeps its position, so IndexOf and the computed flags
    // still count it.
    if ((row.letters & kTBoxNotFoundByName) == 0 && NamesEqual(row.map, map) && NamesEqual(row.name, name)) {
      return &row;
    }
  }
  return nullptr;
}

bool TBoxTable::GetFlags(const TBoxParam* row, uint32_t& a, uint32_t& b, uint32_t& c) const {
  a = b = c = 0;
  if (row == nullptr) return false;
  if (HasExplicitFlags(*row)) {
    a = row->flagA;
    b = row->flagB;
    return true;
  }
  const int32_t index = IndexOf(row);
  // Row 332 gets 1832, 2165 and 2498, the last set that fits; row 333 would get 1833, which is
  // already row 0's second flag.
  if (index < 0 || static_cast<uint32_t>(index) >= kTBoxComputedRows) return false;
  a = kTBoxFlagA + static_cast<uint32_t>(index);
  b = kTBoxFlagB + static_cast<uint32_t>(index);
  c = kTBoxFlagC + static_cast<uint32_t>(index);
  return true;
}

int32_t TBoxTable::IndexOf(const TBoxParam* row) const {
  const uint32_t count = GetCount();
  // The empty table must be caught here, as count - 1 would wrap around below.
  if (row == nullptr || count == 0) return -1;
  const auto first = reinterpret_cast<uintptr_t>(GetRow(slot_, 0));
  const auto last = reinterpret_cast<uintptr_t>(GetRow(slot_, count - 1));
  const auto at = reinterpret_cast<uintptr_t>(row);
  if (at < first || at > last) return -1;
  // The directory's row size is the stride, whatever the struct's size.
  return static_cast<int32_t>((at - first) / GetRowSize(slot_));
}

}  // namespace tenvo::datatable
