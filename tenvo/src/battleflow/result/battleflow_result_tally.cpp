// The result dialog's tally: the battle record turned into the party's experience, support
// points, crafts and support abilities, sepith and items, the plates and the sepith panel filled,
// the result log written and the record emptied.
#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "achievement/achievement_manager.h"
#include "battle/combat/battle_object.h"
#include "battle/manager/battle_manager.h"
#include "battle/manager/battle_result_dialog.h"
#include "battleflow/result/battleflow_result_overkill.h"
#include "battleflow/result/battleflow_result_plate.h"
#include "battlestatus/battlestatus_record.h"
#include "chara/actor/chara_actor.h"
#include "core/debug/debug_print.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_text.h"
#include "datatable/chara/datatable_battle.h"
#include "datatable/manager/datatable_manager.h"
#include "datatable/text/datatable_name.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "savedata/savedata_manager.h"

namespace tenvo::battle {
namespace {

// Party entry bits as the tally reads them.
constexpr uint32_t kTallyFront = 0x1;
constexpr uint32_t kTallyBack = 0x2;
constexpr uint32_t kTallyReserve = 0x4;
constexpr uint32_t kTallyGuest = 0x8;
constexpr uint32_t kTallyRecoverOnly = 0x10;
constexpr uint32_t kTallyIgnored = 0x20;
// An entry with none of these four bits is skipped by ApplyResult before its roster record is
// looked up.
constexpr uint32_t kTallyCredited = kTallyFront | kTallyBack | kTallyReserve | kTallyGuest;
// ConstantValue rows.
constexpr uint32_t kCvFloorBelow = 9;
constexpr uint32_t kCvCapAbove = 10;
// The level, reserve and support rows are percentages: ComputeExp and ApplyResult divide by 100
// after multiplying by them.
constexpr uint32_t kCvPerLevelBelow = 11;
constexpr uint32_t kCvPerLevelAbove = 12;
constexpr uint32_t kCvReserveRate = 13;
constexpr uint32_t kCvSupportRate = 14;
constexpr uint32_t kCvHpRestore = 116;
constexpr uint32_t kCvEpRestore = 117;
constexpr uint32_t kTallyVictoryBonus = 10;
constexpr int32_t kTallyWorkRate = 84;
constexpr int32_t kTallyLevelCap = 120;
constexpr uint32_t kTallyMaxCrafts = 16;
constexpr uint32_t kTallyMaxSupportLevels = 16;
constexpr float kTallyPlateRow = 121.0f;

// Values beyond 32 bits stick at the nearest limit instead of wrapping, so a huge gain cannot turn
// negative.
int32_t TallyClamp(int64_t value) { return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX)); }

int64_t TallyConstant(uint32_t id) { return datatable::GetConstantValue(id); }

// Products and sums of 32-bit values from stored records and tables, held within 64 bits.
int64_t TallyMul(int64_t a, int64_t b) {
  int64_t product = 0;
  if (!__builtin_mul_overflow(a, b, &product)) return product;
  // An overflowing product has two non-zero factors, so comparing their signs is enough to choose
  // the limit.
  return (a < 0) != (b < 0) ? INT64_MIN : INT64_MAX;
}

int64_t TallyAdd(int64_t a, int64_t b) {
  int64_t sum = 0;
  if (!__builtin_add_overflow(a, b, &sum)) return sum;
  // A sum overflows only when both terms have the same sign, so the sign of b alone tells the
  // direction.
  return b < 0 ? INT64_MIN : INT64_MAX;
}

// The first party entry of the chara: whether it is a reserve member.
bool TallyIsReserve(const savedata::Manager& save, uint32_t chrId) {
  // The first matching entry decides; the reserve bit of a later duplicate is not consulted.
  for (const savedata::BattleResultChara& entry : save.battleRecord.party) {
    if (static_cast<uint32_t>(entry.chrId) == chrId) return (static_cast<uint32_t>(entry.reserved16) & kTallyReserve) != 0;
  }
  return false;
}

// Bit 4: the chara on the field escorted by the party gets HP and EP back.
void TallyRecover(uint32_t chrId) {
  fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  const chara::Actor* actor = field != nullptr ? field->FindChara(chrId) : nullptr;
  if (actor == nullptr || !actor->IsEscortMember()) return;
  const Object* object = actor->battleObject;
  Status* status = object != nullptr ? object->GetStatus() : nullptr;
  if (status == nullptr) return;
  // The rows are percentages of the maximum: a row of 30 with a maxHp of 2000 would add 600.
  status->Apply(kStatusAddHp, TallyClamp(TallyConstant(kCvHpRestore) * status->maxHp / 100));
  status->Apply(kStatusAddEp, TallyClamp(TallyConstant(kCvEpRestore) * status->maxEp / 100));
}

bool TallyNameExcluded(uint32_t chrId) {
  constexpr uint32_t kNoResult = datatable::kNameFlagL;
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  const datatable::NameTable* names = tables != nullptr ? tables->GetNameTable() : nullptr;
  const datatable::NameTableData* row = names != nullptr ? names->FindData(chrId) : nullptr;
  // A missing table or row counts as not excluded, so the chara is still credited.
  return row != nullptr && (row->flags & kNoResult) != 0;
}

// The support abilities whose level `before` < L <= `after` reaches, in table order.
void TallyQueueSupport(StatusPlate& plate, uint32_t chrId, int32_t before, int32_t after) {
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  const datatable::SupportAbilityTable* abilities = tables != nullptr ? tables->GetSupportAbilityTable() : nullptr;
  if (abilities == nullptr) return;
  const datatable::SupportLevelData* rows[kTallyMaxSupportLevels] = {};
  const uint32_t count =
      std::min(abilities->CollectSupportLevels(static_cast<int32_t>(chrId), rows, kTallyMaxSupportLevels), kTallyMaxSupportLevels);
  for (uint32_t i = 0; i < count; ++i) {
    const int32_t level = rows[i]->level;
    // The range leaves out the old level and includes the new one: going from 2 to 4 queues the
    // rows of levels 3 and 4. A full queue drops further abilities from the presentation; the
    // support points themselves are set by ApplyResult.
    if (level > before && level <= after && !plate.supportQueue.IsFull()) {
      plate.supportQueue.Add(abilities->GetUnlockedAbility(rows[i]));
    }
  }
}

void TallySepith(savedata::Manager& save) {
  const savedata::Manager::BattleRecord& record = save.battleRecord;
  int64_t baseSum = 0;
  for (const int32_t count : record.sepithGains) baseSum += count;
  // The base gains decide whether anything is credited: when they sum to zero, the bonus gains are
  // passed over too.
  if (baseSum == 0) return;
  for (uint32_t k = 0; k < savedata::kSepithKindCount; ++k) {
    const uint32_t id = savedata::kFirstSepithItem + k;
    const int64_t credit = int64_t{record.sepithGains[k]} + record.bonusSepithGains[k];
    // The counter's own cap and floor hold it within 0..99,999.
    if (credit > 0) save.AddItem(id, TallyClamp(credit));
    // A negative total takes sepith away. Negating in 64 bits keeps even the lowest 32-bit value
    // representable.
    if (credit < 0) save.RemoveItem(id, TallyClamp(-credit));
  }
}

}  // namespace

// Adjusts each defeated enemy's experience by its level difference to the character, sums the
// results, then applies the bonus rate and, for reserves, the reserve percentage. The record's own
// amounts for the character are added last, so neither factor scales them. It changes nothing, so
// it must run before AddExp, while the status still has its old level.
int32_t ResultDialog::ComputeExp(const Status& status, int32_t rate, bool reserve) {
  const savedata::Manager* save = savedata::Manager::GetInstance();
  if (save == nullptr) return 0;
  const int64_t level = status.level;
  const int64_t floorBelow = TallyConstant(kCvFloorBelow);
  const int64_t capAbove = TallyConstant(kCvCapAbove);
  const int64_t perBelow = TallyConstant(kCvPerLevelBelow);
  const int64_t perAbove = TallyConstant(kCvPerLevelAbove);
  int64_t sum = 0;
  for (const savedata::DefeatedEnemyEntry& enemy : save->battleRecord.defeatedEnemies) {
    const int64_t x = enemy.experience;
    // Skipped here, an enemy worth nothing adds nothing to the sum.
    if (x == 0) continue;
    const int64_t e = enemy.level;
    int64_t gain = x;
    if (e < level) {
      // The per-level row is added, so it lowers the gain only when negative. With -10 per level,
      // a floor of 20 and x = 200, a gap of 3 gives 200 - 60 = 140, while a gap of 10 gives 0 and
      // is lifted to the floor of 40.
      gain = std::max(TallyAdd(x, TallyMul(TallyMul(level - e, perBelow), x) / 100), TallyMul(x, floorBelow) / 100);
    } else if (e > level) {
      // Mirrors the case above with a ceiling: 5 per level, a cap of 200 and x = 200 give 240 at a
      // gap of 4, and never more than 400.
      gain = std::min(TallyAdd(x, TallyMul(TallyMul(e - level, perAbove), x) / 100), TallyMul(x, capAbove) / 100);
    }
    // Integer division can cut a small gain to nothing: 3 points at 20 percent is 60 / 100 = 0,
    // which becomes 1.
    if (gain == 0 && x > 0) gain = 1;
    sum = TallyAdd(sum, gain);
  }
  // The rate is in tenths: 25 multiplies by 2.5, turning a sum of 400 into 1000.
  double scaled = static_cast<double>(sum) * (static_cast<double>(rate) / 10.0);
  // Casting a double outside the 64-bit range is undefined, and INT64_MAX itself rounds up out of
  // range as a double. A quarter of the limits stays well inside.
  scaled = std::clamp(scaled, static_cast<double>(INT64_MIN / 4), static_cast<double>(INT64_MAX / 4));
  int64_t total = static_cast<int64_t>(scaled);
  if (reserve) total = TallyMul(total, TallyConstant(kCvReserveRate)) / 100;
  for (const savedata::BattleRecord::Experience& entry : save->battleRecord.experience) {
    if (static_cast<uint32_t>(entry.chrId) == status.chrId) total = TallyAdd(total, entry.amount);
  }
  // At the level cap the whole result is zero, including the record's own amounts. ApplyResult
  // still grants such a character its minimum support point.
  return status.level < kTallyLevelCap ? TallyClamp(total) : 0;
}

// Credits the roster at once; the plates merely replay the change from copies of the old values.
// The order matters: the bonus is settled before experience is computed, old values are saved
// before they are overwritten, and plates are cleared before they are filled.
void ResultDialog::ApplyResult() {
  // Reset ahead of the early return, so a refused call does not leave the flags of an earlier
  // result standing.
  resultFlags = 0;
  savedata::Manager* save = savedata::Manager::GetInstance();
  if (save == nullptr || !IsAllowed()) return;
  savedata::Manager::BattleRecord& record = save->battleRecord;
  const Manager* battles = Manager::GetInstance();
  const bool noBonus = battles != nullptr && (battles->flags & Manager::kFlagNoTacticalBonus) != 0;
  if ((record.flags & savedata::kBattleFlagPlayerHit) == 0 && !noBonus) {
    // Added before the total is read below, so that this bonus can count towards the experience of
    // the same battle.
    save->AddTacticalBonus(kTallyVictoryBonus, save->NextTacticalBonusProgress(kTallyVictoryBonus));
  }
  const int32_t rate = save->GetTacticalBonusTotal();
  if (achievement::Manager* works = achievement::Manager::GetInstance()) works->SetWorkMax(kTallyWorkRate, rate);
  if (bonusNumber != nullptr) {
    char text[16];
    std::snprintf(text, sizeof text, "%.1f", static_cast<double>(rate) / 10.0);
    bonusNumber->SetText(text);
  }
  for (StatusPlate* plate : plates) {
    if (plate != nullptr) plate->Clear();
  }
  if (panel != nullptr) panel->Reset();
  gainedItems.Clear();

  savedata::BattleResultChara logEntries[savedata::kBattleResultCharaCount];
  uint32_t logCount = 0;
  uint32_t platesUsed = 0;
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  const datatable::SupportAbilityTable* abilities = tables != nullptr ? tables->GetSupportAbilityTable() : nullptr;
  for (const savedata::BattleResultChara& entry : record.party) {
    const auto bits = static_cast<uint32_t>(entry.reserved16);
    const auto chrId = static_cast<uint32_t>(entry.chrId);
    if (entry.chrId == savedata::kBattleResultNoChara) continue;
    // Tested before the ignored bit, so an entry carrying both still recovers. It gets no
    // experience, plate or log line.
    if ((bits & kTallyRecoverOnly) != 0) {
      TallyRecover(chrId);
      continue;
    }
    if ((bits & kTallyIgnored) != 0 || (bits & kTallyCredited) == 0) continue;
    Status* status = save->FindCharaRecord(chrId);
    if (status == nullptr) {
      VRX_LOG(3, "result: party entry %u has no roster record; it is not credited", chrId);
      continue;
    }
    if (TallyNameExcluded(chrId)) continue;
    StatusPlate* plate = nullptr;
    // Front and guest entries take plates in party order until they run out. Others, and those
    // left over, are credited with a null plate, which is why later uses test it.
    if ((bits & (kTallyFront | kTallyGuest)) != 0 && platesUsed < kPlateCount) plate = plates[platesUsed++];
    // A copy, because status points at the live record that AddExp is about to change; the plate
    // needs the values from before.
    const Status before = *status;
    const int32_t oldSupport = status->supportPoints;
    const int32_t gain = ComputeExp(*status, rate, TallyIsReserve(*save, chrId));
    if (status->AddExp(gain)) resultFlags |= kResultLevelUp;
    const int64_t rawPoints = TallyMul(gain, TallyConstant(kCvSupportRate)) / 100;
    const int64_t maxPoints = abilities != nullptr ? abilities->GetMaxSupportPoints(static_cast<int32_t>(chrId)) : 0;
    // At least one point is added even for a gain of zero, then the total is held to the chara's
    // maximum. A gain of 1000 at 5 percent adds 50.
    const int64_t points = std::min(int64_t{oldSupport} + std::max<int64_t>(1, rawPoints), maxPoints);
    status->supportPoints = static_cast<int32_t>(std::max<int64_t>(points, 0));
    if (achievement::Manager* works = achievement::Manager::GetInstance()) {
      works->UpdateWork(Status::kWorkSupportPoints, static_cast<int32_t>(chrId));
    }
    const int32_t oldLevel = Status::GetSupportLevel(chrId, oldSupport);
    const int32_t newLevel = Status::GetSupportLevel(chrId, status->supportPoints);
    if (newLevel > oldLevel) resultFlags |= kResultSupport;
    // Comes after AddExp and the support points, because the plate counts up to what the roster
    // record holds now.
    if (plate != nullptr) plate->Setup(chrId, before);
    if ((bits & kTallyReserve) == 0) {
      Status::CraftChange learned[kTallyMaxCrafts] = {};
      uint32_t learnedCount = 0;
      // Called without a plate as well, so back members go through it too; the flag and the queue
      // below are for plated characters. Reserve entries do not get here.
      status->LearnCrafts(learned, &learnedCount);
      for (uint32_t i = 0; plate != nullptr && i < std::min(learnedCount, kTallyMaxCrafts); ++i) {
        resultFlags |= kResultCraft;
        // The flag is raised even when the queue is full; the craft is then just not presented.
        if (!plate->craftQueue.IsFull()) plate->craftQueue.Add(learned[i]);
      }
      if (plate != nullptr) TallyQueueSupport(*plate, chrId, oldLevel, newLevel);
    }
    if ((bits & (kTallyFront | kTallyBack)) != 0 && logCount < savedata::kBattleResultCharaCount) {
      savedata::BattleResultChara& line = logEntries[logCount++];
      line = savedata::BattleResultChara{};
      line.chrId = static_cast<int32_t>(chrId);
      line.level = status->level;
      line.expToNext = status->GetNextLevelExp();
      line.expGained = gain;
      // The experience between this level and the next: totals of 5000 and 5600 give 600. Widening
      // the first term keeps the subtraction from overflowing.
      line.levelSpan = TallyClamp(int64_t{status->GetLevelExp(status->level + 1)} - status->GetLevelExp(status->level));
      line.supportPointsBefore = oldSupport;
    } else if ((bits & (kTallyFront | kTallyBack)) != 0) {
      ++logCount;  // counted so that the result log reports the line it lost
    }
  }

  TallySepith(*save);
  if (panel != nullptr) panel->SetCounts(record.sepithGains, record.bonusSepithGains);
  // An empty first slot means the list is not read at all; empty slots further on are skipped one
  // by one.
  if (record.items[0].itemId != 0) {
    for (const savedata::BattleRecord::Drop& drop : record.items) {
      if (drop.itemId == 0 || drop.count == 0) continue;
      save->AddItem(static_cast<uint32_t>(drop.itemId), drop.count);
      // The item is already in the inventory by now, so a full list costs only its line in the
      // dialog.
      if (!gainedItems.IsFull()) {
        gainedItems.Add(GainedItem{static_cast<uint32_t>(drop.itemId), static_cast<uint32_t>(drop.count)});
      }
    }
  }
  save->UpdateResultLog(logEntries, logCount);
  if (platesUsed > 0) {
    // Each unused plate shifts the plates and the title by one row, so two unused plates give 242.
    // Both get the same offset, which keeps them aligned.
    const vmath::Vector3 offset(0.0f, static_cast<float>(kPlateCount - platesUsed) * kTallyPlateRow, 0.0f);
    if (statusPlates != nullptr) statusPlates->StartTranslation(offset, 0.0f, vrx::kEasingLinear);
    if (title != nullptr) title->StartTranslation(offset, 0.0f, vrx::kEasingLinear);
  }
}

}  // namespace tenvo::battle
