/*
 * Applies changes to a combat record's level, experience, gauges, permanent bonuses and support
 * points. Apply picks the change by number; level changes pass through ChangeLevel, which finds
 * the status row, to SetLevel, which rebuilds the parameters before refilling gauges. Experience
 * and level share one curve: AddExp stores the total and GetLevelForExp inverts GetLevelExp to
 * find the level. The support level is not stored but worked out from supportPoints and the
 * support table. CurrentBattleLevels holds state shared by all records, which must be filled
 * before monsters are set up for it to count.
 */
#include "battlestatus/battlestatus_record.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "core/debug/debug_print.h"
#include "datatable/chara/datatable_battle.h"
#include "datatable/manager/datatable_manager.h"
#include "datatable/text/datatable_name.h"

namespace tenvo::battle {
namespace {

constexpr uint8_t kRecordMonsterKind = 1;
constexpr int32_t kRecordMonsterLevelCap = 100;
constexpr int32_t kRecordLevelCap = 120;
// Both the size of the callers' row buffers and the limit handed to the table, so the two cannot
// drift apart.
constexpr uint32_t kRecordSupportRowLimit = 16;

int32_t RecordSaturate(int64_t value) {
  return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

// Adds in 64 bits and holds the result within 0 and the maximum: 90 plus 50 with a maximum of 120
// gives 120. A negative maximum counts as 0, which keeps the clamp's bounds in order.
int32_t RecordClampAdd(int32_t value, int32_t n, int32_t maximum) {
  return static_cast<int32_t>(std::clamp<int64_t>(int64_t{value} + n, 0, std::max(maximum, 0)));
}

int32_t RecordClampSet(int32_t n, int32_t maximum) { return std::clamp(n, 0, std::max(maximum, 0)); }

const datatable::SupportAbilityTable* RecordSupportTable() {
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  return tables != nullptr ? tables->GetSupportAbilityTable() : nullptr;
}

// The chara's first support level rows, in table order.
uint32_t RecordSupportRows(uint32_t charaId, const datatable::SupportLevelData** rows) {
  const datatable::SupportAbilityTable* table = RecordSupportTable();
  // The buffer stays unwritten in this case; callers read only as many rows as the count says.
  if (table == nullptr) return 0;
  return table->CollectSupportLevels(static_cast<int32_t>(charaId), rows, kRecordSupportRowLimit);
}

}  // namespace

// One instance for the whole program, created on first use with no rows and difficulty 0. The
// reference is writable, and a change affects the next monster set up.
BattleLevelRows& CurrentBattleLevels() {
  static BattleLevelRows rows;
  return rows;
}

// Goes from the chara id to its name row, from there to a status name, and by that name to the
// status row. A gap anywhere along the way gives null.
const datatable::StatusParam* Status::FindStatusRow(uint32_t charaId) {
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  if (tables == nullptr || charaId == kUnusedChrId) return nullptr;
  const datatable::NameTable* names = tables->GetNameTable();
  const datatable::StatusTable* statuses = tables->GetStatusTable();
  if (names == nullptr || statuses == nullptr) return nullptr;
  const datatable::NameTableData* name = names->FindData(charaId);
  const char* statusName = name != nullptr ? datatable::NameTable::GetStatusName(name) : nullptr;
  return statusName != nullptr ? statuses->FindParam(statusName) : nullptr;
}

void Status::Reset(int32_t rosterSlot) {
  *this = Status();
  // CopyForSummon passes 0 to get a blank record and then restores the chara id itself.
  if (rosterSlot <= 0) return;
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  const datatable::NameTable* names = tables != nullptr ? tables->GetNameTable() : nullptr;
  if (names == nullptr) return;
  for (uint32_t i = 0; i < names->GetCount(); ++i) {
    const datatable::NameTableData& row = names->GetRow(i);
    // The first name row with the slot wins. Without a match the id stays kUnusedChrId.
    if (row.rosterSlot != rosterSlot) continue;
    chrId = row.id;
    return;
  }
}

void Status::Apply(uint32_t kind, int32_t n) {
  // The bonus-set entries of kinds 20-27 and 30-39 (max HP, STR, DEF, ATS, ADF, AGL, DEX, SPD,
  // accuracy, critical, evasion, magic evasion are entries 0 to 11), with their caps.
  static constexpr uint8_t kBonus1Entries[] = {0, 1, 2, 3, 4, 6, 5, 7};
  // Entry and cap are both looked up by the kind's offset, so the arrays must stay in step. Kinds
  // 25 and 26 are crossed: DEX is entry 6 and AGL entry 5.
  static constexpr int32_t kBonus1Caps[] = {99999, 9999, 9999, 9999, 9999, 9999, 9999, 999};
  static constexpr uint8_t kBonus2Entries[] = {0, 1, 2, 3, 4, 7, 8, 9, 10, 11};
  static constexpr int32_t kBonus2Caps[] = {99999, 9999, 9999, 9999, 9999, 999, 999, 999, 999, 999};
  switch (kind) {
    case kStatusRaiseLevel:
      // Only ever raises; kStatusSetLevel is the change that can also lower the level.
      if (n > level) ChangeLevel(n, kRefillHp | kRefillEp | kRefillCp, true);
      return;
    case kStatusRefillHp: hp = maxHp; return;
    case kStatusRefillEp: ep = maxEp; return;
    case kStatusRefillCp: cp = maxCp; return;
    case kStatusRefillAll: hp = maxHp; ep = maxEp; cp = maxCp; return;
    case kStatusRefillHpEp: hp = maxHp; ep = maxEp; return;
    case kStatusRefillHpCp: hp = maxHp; cp = maxCp; return;
    case kStatusSetHp: hp = RecordClampSet(n, maxHp); return;
    case kStatusAddHp: hp = RecordClampAdd(hp, n, maxHp); return;
    case kStatusSetEp: ep = RecordClampSet(n, maxEp); return;
    case kStatusAddEp: ep = RecordClampAdd(ep, n, maxEp); return;
    case kStatusSetCp: cp = RecordClampSet(n, maxCp); return;
    case kStatusAddCp: cp = RecordClampAdd(cp, n, maxCp); return;
    case kStatusHpPercent:
      // Truncated, so 50 percent of 333 is 166. The product is made in 64 bits and the result held
      // within 0 and the maximum.
      hp = static_cast<int32_t>(std::max<int64_t>(std::min<int64_t>(int64_t{n} * maxHp / 100, maxHp), 0));
      return;
    case kStatusSetLevel: ChangeLevel(n, kRefillHp | kRefillEp | kRefillCp, true); return;
    case kStatusStunPercent:
      stunGauge = std::max(std::min(static_cast<float>(n) * stunThreshold / 100.0f, stunThreshold), 0.0f);
      return;
    case kStatusRaiseSupportLevel:
      // The current level is derived from the points, so a chara already at or above n keeps its
      // points.
      if (GetSupportLevel(chrId, supportPoints) < n) SetSupportLevel(n);
      return;
    case kStatusSetSupportLevel: SetSupportLevel(n); return;
    case kStatusAddSupportPoints:
    case kStatusAddSupportPoints2: AddSupportPoints(n); return;
    default: break;
  }
  if (kind >= kStatusBonus1First && kind <= kStatusBonus1Last) {
    const uint32_t i = kind - kStatusBonus1First;
    int32_t& bonus = bonusSet1[kBonus1Entries[i]];
    // The cap applies to the stored bonus and not to the resulting parameter. A negative n takes
    // some back, down to 0.
    bonus = static_cast<int32_t>(std::clamp<int64_t>(int64_t{bonus} + n, 0, kBonus1Caps[i]));
    // The bonus takes effect only through a rebuild. Current HP is not refilled when its maximum
    // rises; it is only cut if the maximum falls below it.
    UpdateParams(nullptr, true);
  } else if (kind >= kStatusBonus2First && kind <= kStatusBonus2Last) {
    const uint32_t i = kind - kStatusBonus2First;
    int32_t& bonus = bonusSet2[kBonus2Entries[i]];
    bonus = static_cast<int32_t>(std::clamp<int64_t>(int64_t{bonus} + n, 0, kBonus2Caps[i]));
    UpdateParams(nullptr, true);
  }
}

int32_t Status::PercentOf(int32_t value, int32_t percent) {
  return RecordSaturate(int64_t{value} * percent / 100);
}

void Status::ClampGauges() {
  // The maxima are raised to 0 first, since std::clamp needs an upper bound not below its lower
  // one.
  maxHp = std::max(maxHp, 0);
  maxEp = std::max(maxEp, 0);
  maxCp = std::max(maxCp, 0);
  hp = std::clamp(hp, 0, maxHp);
  ep = std::clamp(ep, 0, maxEp);
  cp = std::clamp(cp, 0, maxCp);
}

int32_t Status::GetValue(uint32_t kind) const {
  switch (kind) {
    case 0: return level;
    case 7: return hp;
    case 9: return ep;
    case 11: return cp;
    // Truncated, so 2 HP of 300 reads as 0 percent though the chara still lives. A maximum of 0 is
    // answered before the division.
    case 13: return maxHp != 0 ? RecordSaturate(int64_t{hp} * 100 / maxHp) : 0;
    case 16: return GetSupportLevel(chrId, supportPoints);
    case 80: return str;
    case 81: return def;
    case 82: return ats;
    case 83: return adf;
    case 84: return spd;
    default: return 0;
  }
}

// ---- Levels and experience ----

int32_t Status::GetLevelCap(uint32_t charaId) {
  const datatable::StatusParam* row = FindStatusRow(charaId);
  return row != nullptr && row->kind == kRecordMonsterKind ? kRecordMonsterLevelCap : kRecordLevelCap;
}

int32_t Status::GetLevelExp(uint32_t charaId, int32_t newLevel) {
  const datatable::StatusParam* row = FindStatusRow(charaId);
  const int32_t cap = row != nullptr && row->kind == kRecordMonsterKind ? kRecordMonsterLevelCap : kRecordLevelCap;
  const float rate = row != nullptr ? row->experienceRate : 1.0f;
  // Held to 0..cap first: the curve is not meant below level 0, where it would turn positive.
  const int64_t l = std::clamp(newLevel, 0, cap);
  // Level 10 costs 10 * 13 * 100 = 13000 in total, before the rate.
  const int64_t base = l * (l + 3) * 100;
  // The rate scales in single precision, as the curve's totals were made.
  const float extra = static_cast<float>(base) * rate - static_cast<float>(base);
  if (!std::isfinite(extra)) return RecordSaturate(base);
  return RecordSaturate(base + static_cast<int64_t>(std::clamp(std::trunc(extra), -1.0e15f, 1.0e15f)));
}

int32_t Status::GetNextLevelExp() const {
  if (level >= GetLevelCap(chrId)) return 0;
  // At level 10 with 13000 experience and a rate of 1, level 11 needs 15400, so 2400 remain.
  return RecordSaturate(int64_t{GetLevelExp(level + 1)} - exp);
}

// Finds the first level whose total is above the given one and steps back by one: at a rate of 1,
// 14000 lies between 13000 and 15400 and gives 10. Below level 1's total the result is 0, which
// SetLevel raises to 1.
int32_t Status::GetLevelForExp(int32_t total) const {
  const int32_t cap = GetLevelCap(chrId);
  const int32_t e = std::clamp(total, 0, std::max(GetLevelExp(cap), 0));
  // Bounded: the cap's total is never exceeded by e, so the scan ends at the cap + 1 at the latest.
  for (int32_t l = 1; l <= cap + 1; ++l) {
    if (GetLevelExp(l) > e) return std::min(l - 1, cap);
  }
  return cap;
}

bool Status::AddExp(int32_t n) {
  const int32_t before = level;
  // Held to the cap's total, so experience does not build up beyond the last level.
  exp = static_cast<int32_t>(std::clamp<int64_t>(int64_t{exp} + n, 0, std::max(GetLevelExp(GetLevelCap(chrId)), 0)));
  // The experience is not reset here, because that would replace the total with the level's exact
  // threshold and lose the surplus, 14000 becoming 13000. CP is left out of the refill.
  ChangeLevel(GetLevelForExp(exp), kRefillHp | kRefillEp, false);
  return level > before;
}

bool Status::SetLevel(const datatable::StatusParam* row, int32_t newLevel, uint32_t refill, bool resetExp) {
  if (row == nullptr) return false;
  if (row->kind == kRecordMonsterKind) {
    VRX_LOG(3, "SetLevelはモンスターには使えません(%s)", row->name != nullptr ? row->name : "");
    return false;
  }
  // Must use the requested level, as the record's own is still the old one at this point.
  if (resetExp && (row->kind == 0 || row->kind == 2)) exp = GetLevelExp(newLevel);
  const int32_t before = level;
  // Set before UpdateParams, which computes the parameters from it.
  level = std::clamp(newLevel, 1, kRecordLevelCap);
  UpdateParams(row, true);
  // Refilled after the rebuild so that the new maxima are used. Setting the same level again
  // refills nothing, yet still returns true.
  if (level != before) {
    if ((refill & kRefillHp) != 0) hp = maxHp;
    if ((refill & kRefillEp) != 0) ep = maxEp;
    if ((refill & kRefillCp) != 0) cp = maxCp;
  }
  return true;
}

bool Status::ChangeLevel(int32_t newLevel, uint32_t refill, bool resetExp) {
  if (chrId == kUnusedChrId) return false;
  const datatable::StatusParam* row = FindStatusRow(chrId);
  if (row == nullptr) return false;
  return SetLevel(row, newLevel, refill, resetExp);
}

// ---- Support points ----

int32_t Status::GetSupportLevel(uint32_t charaId, int32_t points) {
  const datatable::SupportLevelData* rows[kRecordSupportRowLimit];
  const uint32_t count = RecordSupportRows(charaId, rows);
  // Charas without support rows, and points below the first threshold, count as level 1.
  int32_t result = 1;
  for (uint32_t i = 0; i < count; ++i) {
    // The thresholds are compared unsigned, as the table stores them.
    if (static_cast<uint32_t>(rows[i]->points) <= static_cast<uint32_t>(points)) result = rows[i]->level;
  }
  return result;
}

void Status::SetSupportLevel(int32_t supportLevel) {
  const datatable::SupportLevelData* rows[kRecordSupportRowLimit];
  const uint32_t count = RecordSupportRows(chrId, rows);
  for (uint32_t i = 0; i < count; ++i) {
    // Sets the points to the exact threshold of the highest level not above the request, which can
    // also lower them. With no such row they stay unchanged.
    if (rows[i]->level <= supportLevel) supportPoints = rows[i]->points;
  }
}

bool Status::AddSupportPoints(int32_t n) {
  const int32_t before = GetSupportLevel(chrId, supportPoints);
  const datatable::SupportAbilityTable* table = RecordSupportTable();
  const int32_t maximum = table != nullptr ? table->GetMaxSupportPoints(static_cast<int32_t>(chrId)) : 0;
  supportPoints = RecordClampAdd(supportPoints, n, maximum);
  // Called after the points are stored and whether or not they changed. The hook gets the chara id
  // and no amount.
  if (reportProgress != nullptr) reportProgress(kWorkSupportPoints, static_cast<int32_t>(chrId));
  return GetSupportLevel(chrId, supportPoints) > before;
}

}  // namespace tenvo::battle
