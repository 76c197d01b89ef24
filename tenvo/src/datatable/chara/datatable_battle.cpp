/*
 * Describes the row layouts of the battle data tables and answers lookups on their rows. A table's
 * Build hands its layouts to BuildSections, which fills the section slots the getters read
 * through, so Build has to succeed before the getters are of use. Some lookups go by a leading
 * key, others by row index, and the threshold lookups scan the whole section and let the last
 * matching row win, which makes the row order in the file part of the data. Getters that return a
 * row point into the table, while FindATBonusSet copies its row out.
 */
#include "datatable/chara/datatable_battle.h"

#include <cstring>

#include "datatable/manager/datatable_sectioned.h"

namespace tenvo::datatable {
namespace {

using vrx::datatable::FieldLayout;
using vrx::datatable::FlagField;
using vrx::datatable::Letter;
using vrx::datatable::SectionLayout;
using vrx::datatable::StringField;

// Takes the count from the array's type, so a field added to a layout is counted without further
// edits.
template <size_t N>
constexpr uint32_t CountOf(const FieldLayout (&)[N]) {
  return N;
}

// Status: letters S1 at 8 (bit 0x400 has no letter) and S2 at 144.
constexpr Letter kStatusLetters[] = {{'E', 0x1},    {'B', 0x2},     {'S', 0x4},     {'H', 0x8},     {'P', 0x10},
                                     {'A', 0x20},   {'F', 0x40},    {'M', 0x80},    {'C', 0x100},   {'O', 0x200},
                                     {'7', kStatusLetter7}, {'L', 0x1000}, {'K', 0x2000}, {'R', 0x4000},
                                     {'N', 0x8000}, {'D', 0x10000}, {'X', 0x20000}, {'Z', 0x40000}, {'U', 0x80000}};
constexpr Letter kStatusLetters2[] = {{'T', 0x1},   {'P', 0x2},   {'S', 0x10}, {'D', 0x20},
                                      {'M', 0x100}, {'R', 0x200}, {'A', 0x400}};
// The numbers are byte offsets in the row and have to agree with StatusParam. The letter counts 19
// and 7 are written by hand, so a new letter needs its count raised as well.
constexpr FieldLayout kStatusFields[] = {
    StringField(0),  StringField(24), StringField(32),  StringField(40), StringField(48), StringField(56),
    StringField(64), StringField(400), StringField(408), FlagField(8, kStatusLetters, 19),
    FlagField(144, kStatusLetters2, 7)};
constexpr SectionLayout kStatusSection = {"StatusParam", sizeof(StatusParam), kStatusFields, CountOf(kStatusFields)};

constexpr Letter kSupportLetters[] = {{'1', 0x1}, {'C', 0x2}, {'S', 0x4}, {'N', 0x8}};
constexpr FieldLayout kSupportFields[] = {FlagField(32, kSupportLetters, 4), StringField(40), StringField(48),
                                          StringField(56)};
// The getters pick a section through the kSlot constants, so the order of these entries has to
// match them.
constexpr SectionLayout kSupportSections[] = {
    {"SupportAbilityParam", 64, kSupportFields, CountOf(kSupportFields)},
    RowsOf<SupportLevelData>("SupportLevelData"),
};

constexpr Letter kATBonusLetters[] = {{'A', 0x1}, {'S', 0x4}};
constexpr FieldLayout kATBonusFields[] = {FlagField(8, kATBonusLetters, 2), StringField(32)};
constexpr FieldLayout kFirstStringField[] = {StringField(0)};
constexpr FieldLayout kStringAt8Field[] = {StringField(8)};
// ATBonusSet and BattleEnemyDamageAdjust rows are read by copy (i32 threshold at 0, i32
// percentage at 4), so they keep their natural size at any offset. BattleEnemyLevelAdjust: enemy
// name at 0, scenario flag at 8, level change at 12.
constexpr SectionLayout kBattleSysSections[] = {
    {"ATBonusParam", sizeof(ATBonusParam), kATBonusFields, CountOf(kATBonusFields)},
    Section("ATBonusSet", sizeof(ATBonusSet)),
    Section("BattleLevelField", 0),
    Section("BattleLevelTurn", 0),
    Section("BattleEnemyDamageAdjust", 2 * sizeof(int32_t)),
    Section("BattleEnemyLevelStatusAdjust", 0),
    {"BattleEnemyLevelAdjust", 16, kFirstStringField, 1},
    Section("BattleSCraftDamageRatio", 0),
    {"TacticalBonus", 16, kStringAt8Field, 1},
};
// Catches a section added or dropped, but not two that changed places; the order still has to
// follow the slot constants.
static_assert(sizeof kBattleSysSections / sizeof kBattleSysSections[0] == BattleSysTable::kSlotCount);

constexpr Letter kConditionLetters[] = {{'Z', 0x1}, {'1', 0x2}, {'N', 0x4}, {'P', 0x8}, {'C', 0x20}};
constexpr FieldLayout kConditionFields[] = {FlagField(80, kConditionLetters, 5), StringField(8)};
constexpr FieldLayout kOverDriveFields[] = {StringField(96), StringField(48), StringField(56), StringField(64),
                                            StringField(72), StringField(80), StringField(88)};
// ConditionTypeParam rows are read byte by byte: condition id at 0, type at 4.
constexpr uint32_t kConditionTypeRowSize = 5;
constexpr SectionLayout kConditionSections[] = {
    {"ConditionInfoTableData", sizeof(ConditionInfoTableData), kConditionFields, CountOf(kConditionFields)},
    Section("ConditionTypeParam", kConditionTypeRowSize),
    {"OverDriveEffect", sizeof(OverDriveEffect), kOverDriveFields, CountOf(kOverDriveFields)},
};

// Copies the bytes because a row can start at an address that is not aligned for int32_t, where a
// direct read through a cast pointer would be undefined.
int32_t ReadI32(const uint8_t* at) {
  int32_t value;
  std::memcpy(&value, at, sizeof value);
  return value;
}

}  // namespace

// Reads 32-bit values packed from byte 304, so index 2 is at 312. An index out of range gives 0.
int32_t StatusParam::GetFixedValue(uint32_t index) const {
  if (index >= kFixedValueCount) return 0;
  return ReadI32(reinterpret_cast<const uint8_t*>(this) + 304 + index * sizeof(int32_t));
}

// Elements count from 1: element 1 is the 16-bit value at byte 350 and element 7 the one at 362.
// Any other number, 0 included, gives 100.
int32_t StatusParam::GetElementEfficacy(uint32_t element) const {
  if (element < 1 || element > 7) return 100;
  uint16_t value;
  std::memcpy(&value, reinterpret_cast<const uint8_t*>(this) + 348 + element * sizeof(uint16_t), sizeof value);
  return value;
}

// One byte per index from byte 336, so a stored value lies between 0 and 255; an index out of
// range gives 100.
int32_t StatusParam::GetResistance(uint32_t index) const {
  if (index >= kResistanceCount) return 100;
  return reinterpret_cast<const uint8_t*>(this)[336 + index];
}

bool StatusTable::Build(const char* file) {
  if (!BuildSections(file, &kStatusSection, 1, &slot_)) return false;
  for (uint32_t i = 0; i < GetCount(); ++i) {
    auto* row = reinterpret_cast<StatusParam*>(MutableRow(slot_, i));
    // Rows with this letter keep the values read from the file; in the others the loop below
    // overwrites them with the default. This needs the finished rows, so it comes after
    // BuildSections.
    if ((row->letters & kStatusLetter7) != 0) continue;
    for (uint16_t& value : row->values358) value = kStatusDefaultValue;
  }
  return true;
}

bool SupportAbilityTable::Build(const char* file) {
  return BuildSections(file, kSupportSections, kSlotCount, slots_);
}

// Writes pointers to the matching rows in file order and stops when capacity is reached. A result
// equal to capacity therefore does not tell whether more rows matched. The pointers refer to the
// table's own rows, so they are valid no longer than those.
uint32_t SupportAbilityTable::CollectSupportLevels(int32_t chrId, const SupportLevelData** out,
                                                   uint32_t capacity) const {
  const uint32_t section = slots_[kSlotLevel];
  uint32_t found = 0;
  for (uint32_t i = 0; i < GetRowCount(section) && found < capacity; ++i) {
    const auto* row = reinterpret_cast<const SupportLevelData*>(GetRow(section, i));
    if (row->chrId == chrId) out[found++] = row;
  }
  return found;
}

// Takes the level of the chara's last row rather than comparing levels, so it relies on the rows
// being in ascending order. A chara without rows gives 0.
int32_t SupportAbilityTable::GetHighestSupportLevel(int32_t chrId) const {
  const uint32_t section = slots_[kSlotLevel];
  int32_t level = 0;
  for (uint32_t i = 0; i < GetRowCount(section); ++i) {
    const auto* row = reinterpret_cast<const SupportLevelData*>(GetRow(section, i));
    if (row->chrId == chrId) level = row->level;
  }
  return level;
}

// With rows of 0, 100 and 250 points for levels 1, 2 and 3, 120 points give level 2. The scan does
// not stop at the first row out of reach, so rows out of order would change the answer. Below the
// first threshold the level is 0.
int32_t SupportAbilityTable::GetSupportLevel(int32_t chrId, int32_t points) const {
  const uint32_t section = slots_[kSlotLevel];
  int32_t level = 0;
  for (uint32_t i = 0; i < GetRowCount(section); ++i) {
    const auto* row = reinterpret_cast<const SupportLevelData*>(GetRow(section, i));
    if (row->chrId == chrId && row->points <= points) level = row->level;
  }
  return level;
}

// The points of the chara's last row, by the same reliance on row order; 0 without rows.
int32_t SupportAbilityTable::GetMaxSupportPoints(int32_t chrId) const {
  const uint32_t section = slots_[kSlotLevel];
  int32_t points = 0;
  for (uint32_t i = 0; i < GetRowCount(section); ++i) {
    const auto* row = reinterpret_cast<const SupportLevelData*>(GetRow(section, i));
    if (row->chrId == chrId) points = row->points;
  }
  return points;
}

const SupportAbilityParam* SupportAbilityTable::FindAbility(uint8_t id) const {
  return reinterpret_cast<const SupportAbilityParam*>(FindRowByLeadingKey(slots_[kSlotParam], 1, id));
}

uint8_t SupportAbilityTable::GetUnlockedAbility(const SupportLevelData* row) const {
  constexpr uint32_t kAbilityOffset = 8;
  // The byte at offset 8 exists just in rows longer than 8 bytes, so the section's row size is
  // checked first. The row has to come from this table, since the size is taken from its level
  // section. 0 stands for no ability.
  if (row == nullptr || GetRowSize(slots_[kSlotLevel]) <= kAbilityOffset) return 0;
  return reinterpret_cast<const uint8_t*>(row)[kAbilityOffset];
}

bool BattleSysTable::Build(const char* file) { return BuildSections(file, kBattleSysSections, kSlotCount, slots_); }

const ATBonusParam* BattleSysTable::FindATBonus(uint8_t id) const {
  return reinterpret_cast<const ATBonusParam*>(FindRowByLeadingKey(slots_[kSlotATBonusParam], 1, id));
}

int32_t BattleSysTable::GetSCraftDamageRatio(int32_t cp, int32_t fallback) const {
  const uint32_t section = slots_[kSlotSCraftDamageRatio];
  // The layout gives this section no row size (0), so the size is checked here before four bytes
  // are copied from a row.
  if (GetRowSize(section) < 2 * sizeof(int16_t)) return fallback;
  int32_t ratio = fallback;
  for (uint32_t i = 0; i < GetRowCount(section); ++i) {
    int16_t pair[2];
    std::memcpy(pair, GetRow(section, i), sizeof pair);
    // The pair is a cp threshold and its ratio. With rows (100, 120) and (200, 150), cp 150 gives
    // 120 and cp 50 gives the fallback.
    if (pair[0] <= cp) ratio = pair[1];
  }
  return ratio;
}

// The kind is the row's index, not a key, so reordering the rows changes what a kind means; past
// the end the answer is null.
const TacticalBonusRow* BattleSysTable::GetTacticalBonus(uint32_t kind) const {
  const uint32_t section = slots_[kSlotTacticalBonus];
  return kind < GetRowCount(section) ? reinterpret_cast<const TacticalBonusRow*>(GetRow(section, kind)) : nullptr;
}

// Tells how two bonuses follow one another. If bonus 2 names 1 as its predecessor and 3 names 2,
// then (1, 2) gives 1, (2, 1) gives -1 and (1, 3) gives 0, as only direct neighbours count. Equal
// ids give 10 before any lookup, even when both are 0.
int32_t BattleSysTable::CompareATBonus(int32_t a, int32_t b) const {
  if (a == b) return 10;
  if (a == 0 || b == 0) return 0;
  const uint32_t section = slots_[kSlotATBonusParam];
  const auto* rowA = reinterpret_cast<const ATBonusParam*>(FindRowByLeadingKey(section, 1, static_cast<uint32_t>(a)));
  const auto* rowB = reinterpret_cast<const ATBonusParam*>(FindRowByLeadingKey(section, 1, static_cast<uint32_t>(b)));
  if (rowA == nullptr || rowB == nullptr) return 0;
  if (rowB->predecessor == a) return 1;
  if (rowA->predecessor == b) return -1;
  return 0;
}

bool BattleSysTable::FindATBonusSet(ATBonusSet* out, int32_t key, bool flag) const {
  const uint32_t section = slots_[kSlotATBonusSet];
  // The selector byte is inverted against the flag: true looks for 0, false for 1.
  const uint8_t selector = flag ? 0 : 1;
  for (uint32_t i = 0; i < GetRowCount(section); ++i) {
    const uint8_t* row = GetRow(section, i);
    if (ReadI32(row) != key || row[4] != selector) continue;
    // The first match is copied to the caller, which must pass a valid pointer; without a match
    // *out stays untouched.
    std::memcpy(out, row, sizeof(ATBonusSet));
    return true;
  }
  return false;
}

// The last row whose threshold is not above v decides: with rows (0, 10) and (5, 20), v 3 gives 10
// and v 7 gives 20. Below every threshold the result is 0.
int32_t BattleSysTable::GetEnemyDamageAdjust(int32_t v) const {
  const uint32_t section = slots_[kSlotEnemyDamageAdjust];
  int32_t percentage = 0;
  for (uint32_t i = 0; i < GetRowCount(section); ++i) {
    const uint8_t* row = GetRow(section, i);
    if (ReadI32(row) <= v) percentage = ReadI32(row + 4);
  }
  return percentage;
}

bool ConditionInfoTable::Build(const char* file) {
  if (!BuildSections(file, kConditionSections, kSlotCount, slots_)) return false;
  const uint32_t section = slots_[kSlotType];
  for (uint32_t i = 0; i < GetRowCount(section); ++i) {
    const uint8_t* row = GetRow(section, i);
    // Groups the condition ids by type: a row with id 3 and type 2 adds 3 to conditions_[2]. The
    // bound keeps a type from the file from indexing past the array; such rows are skipped.
    if (row[4] < kConditionTypeCount) conditions_[row[4]].Add(row[0]);
  }
  return true;
}

// The key is compared as four unsigned bytes, so a negative id is looked up by its bit pattern, -1
// as 0xFFFFFFFF.
const ConditionInfoTableData* ConditionInfoTable::FindInfo(int32_t id) const {
  return reinterpret_cast<const ConditionInfoTableData*>(
      FindRowByLeadingKey(slots_[kSlotInfo], 4, static_cast<uint32_t>(id)));
}

const OverDriveEffect* ConditionInfoTable::FindOverDriveEffect(int32_t chrId) const {
  return reinterpret_cast<const OverDriveEffect*>(
      FindRowByLeadingKey(slots_[kSlotOverDrive], 4, static_cast<uint32_t>(chrId)));
}

}  // namespace tenvo::datatable
