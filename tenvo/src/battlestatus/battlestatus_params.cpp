// The status record's derived parameters: the status row, bonuses, orbment slots, equipment and
// quartz, the bounds every value is kept in, and the monster levels of the battle levels.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <cstring>

#include "battlestatus/battlestatus_record.h"
#include "core/debug/debug_print.h"
#include "datatable/chara/datatable_battle.h"
#include "datatable/chara/datatable_skill.h"
#include "datatable/items/datatable_item.h"
#include "datatable/items/datatable_item_orbment.h"
#include "datatable/manager/datatable_manager.h"
#include "scenario/scenario_flags.h"

namespace tenvo::battle {
namespace {

constexpr uint8_t kParamsPartyKind = 0;
constexpr uint8_t kParamsMonsterKind = 1;
// A row of kind 0 gets this cap in ClampParams; other kinds, and a record without a row, get the
// larger one below.
constexpr int32_t kParamsPartyHpCap = 99999;
constexpr int32_t kParamsHpCap = 9999999;
constexpr float kParamsStunCap = 999999.0f;
constexpr uint32_t kParamsWeaponEffect1 = 1044;
constexpr uint32_t kParamsWeaponEffect2 = 1045;
// Flag numbers from 32768 up are skipped before scenario::GetFlag is asked about them.
constexpr uint32_t kParamsFlagLimit = 0x8000;
constexpr uint32_t kParamsHardModeFlag = 308;
constexpr int32_t kParamsHardModeLevels = 50;

// A percentage of a value, the product in 64 bits and truncated toward zero.
int32_t ParamsPercent(int32_t value, int64_t percent) {
  // The quotient is clamped too, so a large result saturates instead of wrapping: 2000000000 at
  // 200 percent gives 2147483647, and -7 at 50 percent gives -3.
  return static_cast<int32_t>(std::clamp<int64_t>(int64_t{value} * percent / 100, INT32_MIN, INT32_MAX));
}

// Saturates at the 32-bit limits. The addend is 64 bits wide so that callers can pass a sum or
// product of 32-bit values without narrowing it first.
int32_t ParamsAdd(int32_t value, int64_t n) {
  return static_cast<int32_t>(std::clamp<int64_t>(int64_t{value} + n, INT32_MIN, INT32_MAX));
}

// A float made whole by truncation, held within 32 bits.
int32_t ParamsTrunc(float value) {
  // NaN would pass through std::clamp unchanged, and converting it to an integer is undefined.
  if (!std::isfinite(value)) return 0;
  // The upper bound is the largest float below 2^31. 2147483647 would round up to 2^31 as a float
  // and overflow the cast.
  return static_cast<int32_t>(std::clamp(std::trunc(value), -2147483648.0f, 2147483520.0f));
}

const datatable::Manager* ParamsTables() { return datatable::Manager::GetInstance(); }

// The stun threshold of the row's percentage of `maxHp`, in single precision.
float ParamsStunThreshold(const datatable::StatusParam& row, int32_t maxHp) {
  // A stunPercent of 50 with 3000 max HP gives a threshold of 1500.
  return std::min(static_cast<float>(row.stunPercent) / 100.0f * static_cast<float>(maxHp), kParamsStunCap);
}

// The turn row's values, neutral where the battle has no row yet.
void ParamsTurnRow(int32_t (&out)[7]) {
  const BattleLevelRows& rows = CurrentBattleLevels();
  // Entries 1 to 5 are used as percentages, so 100 changes nothing; entry 6 is added to a level,
  // so its neutral value is 0.
  static constexpr int32_t kNeutral[7] = {0, 100, 100, 100, 100, 100, 0};
  // out is a reference to an array, so sizeof is the full 28 bytes and not the size of a pointer.
  std::memcpy(out, rows.hasTurn ? rows.turn : kNeutral, sizeof out);
}

// A 32-bit value of a battle-system row; 0 past the row's end.
int32_t ParamsRowValue(const datatable::BattleSysTable& table, uint32_t section, uint32_t index, uint32_t offset,
                       uint32_t width) {
  // Only the row's size is checked here. The index must already be below GetRowCount, which the
  // callers' loops ensure.
  if (offset + width > table.GetRowSize(section)) return 0;
  const uint8_t* at = table.GetRow(section, index) + offset;
  // Two-byte values are sign-extended, so a stored -1 can match a key of -1; any other width reads
  // four bytes. The copies avoid relying on the alignment of the row data.
  if (width == sizeof(int16_t)) {
    int16_t value;
    std::memcpy(&value, at, sizeof value);
    return value;
  }
  int32_t value;
  std::memcpy(&value, at, sizeof value);
  return value;
}

// The chara's craft or art row of the id; null without one.
const datatable::SkillParam* ParamsFindSkill(uint32_t chrId, uint16_t id) {
  // Null also comes back when the manager or the skill table is absent, so a caller that must tell
  // this from an unknown id has to check for the table first.
  const datatable::Manager* tables = ParamsTables();
  const datatable::SkillTable* skills = tables != nullptr ? tables->GetSkillTable() : nullptr;
  return skills != nullptr ? skills->FindSkill(id, chrId, datatable::kAnySkillKind) : nullptr;
}

bool ParamsHasEffect(const datatable::ItemTableData& item, uint32_t id) {
  return std::any_of(std::begin(item.effects), std::end(item.effects),
                     [id](const datatable::ItemEffect& effect) { return effect.id == id; });
}

}  // namespace

// Starts over from the row on each call, so repeated calls do not pile up bonuses. The order
// matters: row values, permanent bonuses, orbment slots, flat item bonuses, then percentages of
// that whole sum. The level must be set beforehand. HP, EP and CP change only through the final
// clamp.
void Status::UpdateParams(const datatable::StatusParam* row, bool clamp) {
  if (row == nullptr) row = FindStatusRow(chrId);
  if (row == nullptr) return;
  ApplyStatusRow(*row);
  AddBonuses();

  const datatable::Manager* tables = ParamsTables();
  const datatable::OrbmentTable* orbment = tables != nullptr ? tables->GetOrbmentTable() : nullptr;
  if (orbment != nullptr) {
    for (uint32_t i = 0; i < kQuartzSlotCount; ++i) {
      const datatable::OrbmentSlotParam* slot = orbment->FindSlotParam(static_cast<int32_t>(chrId), static_cast<int32_t>(i));
      // A closed slot (level 0) gives nothing, and the bonus does not grow with the slot's level.
      // The quartz in the slot is counted later, with the items.
      if (slotLevel[i] > 0 && slot != nullptr) maxEp = ParamsAdd(maxEp, slot->epBonus);
    }
    for (uint32_t i = 0; i < kQuartzSlotCount; ++i) {
      const datatable::OrbmentSlotParam* slot = orbment->FindSlotParam(static_cast<int32_t>(chrId), static_cast<int32_t>(i));
      if (slotLevel[i] > 0 && slot != nullptr) ats = ParamsAdd(ats, slot->atsBonus);
    }
  }

  const datatable::ItemTable* items = tables != nullptr ? tables->GetItemTable() : nullptr;
  const datatable::ItemTableData* weapon = items != nullptr && equip[0] != 0 ? items->FindItem(equip[0]) : nullptr;
  // Reset first so that removing the weapon clears the class. Only equipment slot 0 is examined,
  // and effect 1044 wins when an item carries both effects.
  weaponClass = 0;
  if (weapon != nullptr && ParamsHasEffect(*weapon, kParamsWeaponEffect1)) {
    weaponClass = 1;
  } else if (weapon != nullptr && ParamsHasEffect(*weapon, kParamsWeaponEffect2)) {
    weaponClass = 2;
  }

  // Percentage sums of max HP, max EP, STR, DEF, ATS, ADF, SPD.
  int64_t percent[7] = {};
  // Room for all equipment and quartz slots, so GetEquipIds has no id to drop.
  uint32_t ids[kEquipSlotCount + kQuartzSlotCount];
  const uint32_t idCount = GetEquipIds(ids, kEquipSlotCount + kQuartzSlotCount);
  // The order must match the item table's bonus columns. The assertion below checks only the
  // count, so a swapped pair would compile and feed the wrong parameters.
  int32_t* const flat[] = {&maxHp, &maxEp, &str, &def, &ats, &adf, &agl, &dex,
                           &accuracy, &evasion, &magicEvasion, &critical, &spd, &mov};
  static_assert(sizeof flat / sizeof flat[0] == datatable::ItemTableData::kBonusCount);
  for (uint32_t n = 0; n < idCount && items != nullptr; ++n) {
    const datatable::ItemTableData* item = items->FindItem(ids[n]);
    if (item == nullptr) continue;
    for (uint32_t b = 0; b < datatable::ItemTableData::kBonusCount; ++b) *flat[b] = ParamsAdd(*flat[b], item->bonuses[b]);
    // Floored rather than truncated, which matters below zero: 1.5 adds 1, while -0.5 takes away
    // 1.
    if (std::isfinite(item->value36)) range = ParamsAdd(range, ParamsTrunc(std::floor(item->value36)));
    for (const datatable::ItemEffect& effect : item->effects) {
      // Percentages are only collected here and applied once after the last item, so the order of
      // the items does not matter. Effects 1010 and 1011 lower the DEF and ADF sums that 1005 and
      // 1007 raise.
      switch (effect.id) {
        case 1001: percent[0] += effect.a; break;
        case 1002: percent[1] += effect.a; break;
        case 1004: percent[2] += effect.a; break;
        case 1005: percent[3] += effect.a; break;
        case 1006: percent[4] += effect.a; break;
        case 1007: percent[5] += effect.a; break;
        case 1008: percent[6] += effect.a; break;
        case 1010: percent[3] -= effect.a; break;
        case 1011: percent[5] -= effect.a; break;
        default: break;
      }
    }
  }
  // Same order as the percent array above; the two are matched by index.
  int32_t* const scaled[] = {&maxHp, &maxEp, &str, &def, &ats, &adf, &spd};
  // With STR at 200 after flat bonuses, two items of 10 percent each give 200 + 200 * 20 / 100 =
  // 240, not the 242 that compounding would give.
  for (uint32_t i = 0; i < 7; ++i) *scaled[i] = ParamsAdd(*scaled[i], int64_t{*scaled[i]} * percent[i] / 100);

  // SetupMonsterLevel passes false because it still scales the values afterwards. Clamping here
  // would cut them before the difficulty percentages are applied.
  if (clamp) ClampParams(row);
}

// Overwrites the derived values from the row and the current level, which discards earlier
// bonuses; UpdateParams adds those back afterwards.
void Status::ApplyStatusRow(const datatable::StatusParam& row) {
  // For a monster exp and the sepith drops come from its level and row. For other kinds exp is the
  // total earned so far and must survive a rebuild.
  if (row.kind == kParamsMonsterKind) {
    exp = ParamsAdd(ParamsTrunc(std::floor(static_cast<float>(level) * row.experienceRate)), row.experienceBase);
    for (uint32_t k = 0; k < kSepithKinds; ++k) {
      sepithDrop[k] = static_cast<int16_t>(level * row.sepithPerLevel[k] + row.sepithBase[k]);
    }
  }
  // The growth part is truncated before the base is added: level 10 with 12.55 per level gives 125
  // plus the base.
  maxHp = ParamsAdd(ParamsTrunc(static_cast<float>(level) * row.hpPerLevel), row.hpBase);
  maxEp = row.maxEp;
  maxCp = row.maxCp;
  // Matched by index with the row's growth entries. The order differs from the lists in
  // UpdateParams and AddBonuses, so these arrays cannot be swapped for one another.
  int32_t* const grown[] = {&str, &def, &ats, &adf, &spd, &agl, &dex};
  for (uint32_t i = 0; i < 7; ++i) {
    *grown[i] = ParamsAdd(ParamsTrunc(static_cast<float>(level) * row.growth[i].perLevel), row.growth[i].base);
  }
  int32_t* const fixed[] = {&mov, &range, &attackReach, &magicEvasion, &accuracy, &evasion, &critical, &extraParam};
  // GetFixedValue(i) fills the i-th pointer, so a new fixed value needs an entry at the same
  // position here.
  for (uint32_t i = 0; i < datatable::StatusParam::kFixedValueCount; ++i) *fixed[i] = row.GetFixedValue(i);
  // 100 percent is neutral. For monsters ApplyEnemyAdjust later replaces entries 0, 2 and 3.
  for (int32_t& rate : damageRate) rate = 100;
  std::memset(reserved332, 0, sizeof reserved332);
  // Taken from the row's own max HP, before bonuses and equipment are added. ApplyEnemyAdjust
  // computes it again for monsters once their max HP is final.
  stunThreshold = ParamsStunThreshold(row, maxHp);
}

void Status::AddBonuses() {
  // Entry i of both bonus sets belongs to fields[i]. Status::Apply writes the sets by these same
  // indices, so a change of order here must be made there as well.
  int32_t* const fields[kBonusCount] = {&maxHp, &str, &def, &ats, &adf, &agl,
                                        &dex,   &spd, &accuracy, &critical, &evasion, &magicEvasion};
  for (uint32_t i = 0; i < kBonusCount; ++i) *fields[i] = ParamsAdd(*fields[i], int64_t{bonusSet1[i]} + bonusSet2[i]);
}

// With neither a given row nor one found for the chara, the limits are level 120 and the larger HP
// cap.
void Status::ClampParams(const datatable::StatusParam* row) {
  if (row == nullptr) row = FindStatusRow(chrId);
  const int32_t hpCap = row != nullptr && row->kind == kParamsPartyKind ? kParamsPartyHpCap : kParamsHpCap;
  const int32_t levelCap = row != nullptr && row->kind == kParamsMonsterKind ? 100 : 120;
  level = std::clamp(level, 0, levelCap);
  // The maxima come first because the gauges below are held to them. A negative maximum would also
  // give std::clamp an upper bound below its lower one.
  maxHp = std::clamp(maxHp, 0, hpCap);
  maxEp = std::clamp(maxEp, 0, 99999);
  maxCp = std::clamp(maxCp, 0, 200);
  hp = std::clamp(hp, 0, maxHp);
  ep = std::clamp(ep, 0, maxEp);
  cp = std::clamp(cp, 0, maxCp);
  for (int32_t* value : {&spd, &mov, &accuracy, &evasion, &critical}) *value = std::clamp(*value, 0, 999);
  for (int32_t* value : {&str, &def, &ats, &adf}) *value = std::clamp(*value, 0, 9999);
  // A record read from a save may hold anything: non-finite stun values start over.
  if (!std::isfinite(stunThreshold)) stunThreshold = 0;
  // Needed before the clamps, as NaN compares false with both bounds and would come through them
  // unchanged.
  if (!std::isfinite(stunGauge)) stunGauge = 0;
  // The threshold is settled before the gauge, since it is the gauge's upper bound.
  stunThreshold = std::clamp(stunThreshold, 0.0f, kParamsStunCap);
  stunGauge = std::clamp(stunGauge, 0.0f, stunThreshold);
  controlMode = std::min<uint8_t>(controlMode, 2);
  overdrivePoints = std::min<uint8_t>(overdrivePoints, 100);

  // The lists keep only skills that have rows; without a skill table nothing can be told apart.
  const datatable::Manager* tables = ParamsTables();
  // Without this return each lookup below would give null and both lists would be wiped.
  if (tables == nullptr || tables->GetSkillTable() == nullptr) return;
  for (uint16_t& id : crafts) {
    if (id != 0 && ParamsFindSkill(chrId, id) == nullptr) id = 0;
  }
  for (uint16_t& id : arts) {
    if (id != 0 && ParamsFindSkill(chrId, id) == nullptr) id = 0;
  }
  // Clearing ids leaves gaps in the middle; sorting moves the empty entries to the end again.
  SortSkillList(crafts, kCraftCount);
  SortSkillList(arts, kArtsCount);
}

// Ids beyond the capacity are dropped without notice, and the result counts only those written.
uint32_t Status::GetEquipIds(uint32_t* out, uint32_t capacity) const {
  uint32_t count = 0;
  for (uint32_t id : equip) {
    if (id != 0 && count < capacity) out[count++] = id;
  }
  for (uint32_t id : quartz) {
    if (id != 0 && count < capacity) out[count++] = id;
  }
  return count;
}

// ---- Monsters ----

int32_t Status::GetAdjustedEnemyLevel(int32_t newLevel, const char* name) {
  const datatable::Manager* tables = ParamsTables();
  const datatable::BattleSysTable* battle = tables != nullptr ? tables->GetBattleSysTable() : nullptr;
  int64_t result = newLevel;
  if (battle != nullptr && name != nullptr) {
    const uint32_t section = battle->GetSection(datatable::BattleSysTable::kSlotEnemyLevelAdjust);
    for (uint32_t i = 0; i < battle->GetRowCount(section); ++i) {
      const uint8_t* row = battle->GetRow(section, i);
      const char* rowName;
      // The row begins with a pointer to the name, so its bytes are copied out as a pointer rather
      // than compared as text.
      std::memcpy(&rowName, row, sizeof rowName);
      if (rowName == nullptr || std::strcmp(rowName, name) != 0) continue;
      const auto flag = static_cast<uint32_t>(ParamsRowValue(*battle, section, i, 8, 4));
      // The cast to unsigned lets this one test reject negative flag numbers too. The search goes
      // on with the next row.
      if (flag >= kParamsFlagLimit) {
        VRX_LOG(3, "シナリオフラグ範囲外アクセス");
        continue;
      }
      // Flag 0 means the row applies unconditionally.
      if (flag != 0 && !scenario::GetFlag(flag)) continue;
      result += ParamsRowValue(*battle, section, i, 12, 4);
      break;
    }
  }
  // Added even when no row matched or the tables are absent.
  if (scenario::GetFlag(kParamsHardModeFlag)) result += kParamsHardModeLevels;
  return static_cast<int32_t>(std::clamp<int64_t>(result, INT32_MIN, INT32_MAX));
}

// Runs in a fixed order: settle the level, remember the old gauges, rebuild the parameters without
// clamping, apply the battle's adjustments, then clamp. The level is shifted for the calculation
// and put back at the end.
void Status::SetupMonsterLevel(const datatable::StatusParam* row, int32_t newLevel, int32_t newLevelOffset,
                               int32_t adjustType, int32_t weaken, bool applyLevelAdjust) {
  if (row == nullptr || row->kind != kParamsMonsterKind) return;
  if (newLevelOffset != kKeepLevel) levelOffset = static_cast<int8_t>(newLevelOffset);
  // A level below 1 asks for the row's own level. The offset must be stored by then, because it is
  // added here.
  if (newLevel < 1) newLevel = row->baseLevel + levelOffset;
  if (applyLevelAdjust) newLevel = GetAdjustedEnemyLevel(newLevel, row->name);
  // Taken before UpdateParams overwrites maxHp and stunThreshold; without the old values the HP
  // and stun shares could not be carried over.
  const Snapshot before{hp, maxHp, stunGauge, stunThreshold};
  const int32_t shown = std::clamp(newLevel, 1, 100);
  level = shown;
  const BattleLevelRows& rows = CurrentBattleLevels();
  // A shown level of 95 with a shift of 10 is calculated as 100, the top of the range.
  if (rows.hasTurn) level = static_cast<int32_t>(std::clamp<int64_t>(int64_t{shown} + rows.turn[6], 1, 100));
  UpdateParams(row, false);
  ApplyEnemyAdjust(row, before, adjustType, weaken);
  ClampParams(row);
  // The parameters follow the difficulty's level while the shown level stays the requested one.
  level = shown;
}

// Scales the stats in place, so it expects values freshly built by UpdateParams; a second call on
// the same values would compound the percentages. The level must still be the shifted one, since
// it selects the adjustment row.
void Status::ApplyEnemyAdjust(const datatable::StatusParam* row, const Snapshot& before, int32_t adjustType,
                              int32_t weaken) {
  if (row == nullptr || row->kind != kParamsMonsterKind) return;
  int32_t turn[7];
  ParamsTurnRow(turn);
  const BattleLevelRows& rows = CurrentBattleLevels();
  maxHp = ParamsPercent(maxHp, turn[3]);
  spd = ParamsPercent(spd, turn[5]);

  const datatable::Manager* tables = ParamsTables();
  const datatable::BattleSysTable* battle = tables != nullptr ? tables->GetBattleSysTable() : nullptr;
  if (battle != nullptr) {
    const uint32_t section = battle->GetSection(datatable::BattleSysTable::kSlotEnemyLevelStatusAdjust);
    const uint32_t count = battle->GetRowCount(section);
    // The difficulty is the key only if some row carries it; otherwise the rows keyed -1 serve as
    // the fallback.
    int32_t key = -1;
    for (uint32_t i = 0; i < count; ++i) {
      if (ParamsRowValue(*battle, section, i, 0, 2) == rows.difficulty) key = rows.difficulty;
    }
    int64_t chosen = -1;
    for (uint32_t i = 0; i < count; ++i) {
      if (ParamsRowValue(*battle, section, i, 0, 2) != key) continue;
      // Takes the last row whose level is not above the monster's, which relies on ascending
      // levels within a key. With rows at 1, 20 and 50, level 30 picks 20. Below the first row's
      // level, that first row is used.
      if (ParamsRowValue(*battle, section, i, 2, 2) <= level) {
        chosen = i;
        continue;
      }
      if (chosen < 0) chosen = i;
      break;
    }
    if (chosen >= 0) {
      const auto i = static_cast<uint32_t>(chosen);
      maxHp = ParamsPercent(maxHp, ParamsRowValue(*battle, section, i, 4, 4));
      str = ParamsPercent(str, ParamsRowValue(*battle, section, i, 8, 4));
      ats = ParamsPercent(ats, ParamsRowValue(*battle, section, i, 12, 4));
      spd = ParamsPercent(spd, ParamsRowValue(*battle, section, i, 16, 4));
    }
  }

  if (weaken != 0) {
    // A weaken of 3 leaves 70 percent, and from 9 upward the share stays at 10 percent.
    const int64_t m = std::max<int64_t>(100 - 10 * int64_t{weaken}, 10);
    for (int32_t* value : {&maxHp, &spd, &str, &def, &ats, &adf}) *value = ParamsPercent(*value, m);
  }

  // Types 1 and 3 fill HP and EP and clear the stun gauge, differing only in CP. Type 2 carries
  // over the old shares. Other values leave the gauges alone apart from the limits below.
  if (adjustType == 1 || adjustType == 3) {
    hp = maxHp;
    ep = maxEp;
    cp = adjustType == 1 ? maxCp : row->initialCp;
    stunGauge = 0;
  } else if (adjustType == 2) {
    // A monster at 0 HP is not brought back by the adjustment.
    if (before.hp != 0) {
      // A snapshot without a maximum counts as full rather than dividing by zero.
      const float share = before.maxHp != 0 ? static_cast<float>(before.hp) * 100.0f / static_cast<float>(before.maxHp)
                                            : 100.0f;
      // 500 of 1000 HP is 50 percent; with a new maximum of 1501 that is 750.5, rounded to 751.
      const float scaledHp = std::round(share * static_cast<float>(maxHp) / 100.0f);
      // A living monster keeps at least 1 HP after rounding. The inner max keeps the clamp's upper
      // bound from falling below 1.
      hp = std::clamp(ParamsTrunc(scaledHp), 1, std::max(maxHp, 1));
    }
    if (before.stunGauge != 0) {
      // 30 of 120 is 25 percent, which gives 50 on a threshold of 200.
      const float ratio = before.stunThreshold != 0 ? before.stunGauge * 100.0f / before.stunThreshold : 100.0f;
      float gauge = ratio * stunThreshold / 100.0f;
      // Written as a negation so that NaN is caught as well as zero and negative results.
      if (!(gauge > 0)) gauge = 1;
      stunGauge = std::min(gauge, stunThreshold);
    }
  }

  // Entry 1 is left out because it belongs to the battle scripts.
  damageRate[2] = turn[2];
  damageRate[0] = rows.hasField ? rows.field[2] : 100;
  damageRate[3] = turn[1];
  hp = std::min(hp, maxHp);
  // Weakening is subtracted from the turn row's percentage instead of multiplied with it: 100 with
  // a weaken of 3 gives 70. The threshold built below already starts from the weakened max HP.
  const int64_t stunShare = std::max<int64_t>(int64_t{turn[4]} - 10 * int64_t{weaken}, 10);
  stunThreshold = ParamsStunThreshold(*row, maxHp) * static_cast<float>(stunShare) / 100.0f;
  stunGauge = std::min(stunGauge, stunThreshold);
}

// Gives the summon the master's level, stats and gauges under its own chara id, with HP full at
// the scaled maximum. Quartz, equipment and arts stay empty after the reset.
void Status::CopyForSummon(const Status& master, int32_t hpPercent, const datatable::StatusParam* row) {
  const uint32_t own = chrId;
  Reset(0);
  chrId = own;
  // Copies the block from level up to, but not including, damageRate, both bonus sets included. It
  // depends on the field order, so a field placed between the two is copied as well.
  const size_t from = offsetof(Status, level);
  const size_t to = offsetof(Status, damageRate);
  std::memcpy(reinterpret_cast<uint8_t*>(this) + from, reinterpret_cast<const uint8_t*>(&master) + from, to - from);
  maxHp = ParamsPercent(maxHp, hpPercent);
  hp = maxHp;
  ClampParams(row);
  // Copied after ClampParams on purpose: that call clears ids without a skill row for the record's
  // own chara, and these are the master's crafts.
  std::memcpy(crafts, master.crafts, sizeof crafts);
  // A summon deals and takes damage like any combatant; left at 0 it would do neither.
  for (int32_t& rate : damageRate) rate = 100;
}

// True as soon as one effect would change something on this record. Effects not listed do not
// count, so a skill made only of those gives false.
bool Status::CanSkillAffect(const datatable::SkillParam& skill) const {
  // A record without max HP counts as alive, so that its missing HP does not block the EP and CP
  // effects below.
  const bool alive = maxHp < 1 || hp > 0;
  for (const datatable::SkillEffect& effect : skill.effects) {
    switch (effect.id) {
      case 22:
      case 27:
        // At 1 HP these effects count as having nothing left to take.
        if (hp > 1) return true;
        break;
      case 26:
        if (ep > 0) return true;
        break;
      case 28:
        if (ep > 1) return true;
        break;
      case 120:
      case 121:
      case 127:
        // No check for being alive, so these also count on a target at 0 HP, unlike the group
        // below.
        if (hp < maxHp) return true;
        break;
      case 122:
      case 123:
      case 128:
      case 129:
        if (alive && hp < maxHp) return true;
        break;
      case 124:
      case 125:
      case 130:
        if (alive && ep < maxEp) return true;
        break;
      case 126:
      case 131:
        if (alive && cp < maxCp) return true;
        break;
      case 150:
      case 151:
      case 152:
      case 153:
      case 154:
      case 155: return true;
      default: break;
    }
  }
  return false;
}

}  // namespace tenvo::battle
