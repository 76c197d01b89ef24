/*
 * Carries the numeric core of a combat entity: reading parameters with conditions applied,
 * changing HP, recovering on the field, and resetting at battle boundaries. Reads go through
 * GetParam, which combines the raw status with the condition list, and GetEffectiveStatus builds a
 * whole status from it. HP changes from hits, field revival and regeneration meet in AddHP, which
 * applies the HP floors before it writes to the status and tells the passives. Results gather in a
 * list that Update empties, so they must be read before the next Update. Most methods accept an
 * entity without a status or without a chara and then skip the part that needs it.
 */
#include "battle/combat/battle_object.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>

#include "battle/manager/battle_flow_link.h"
#include "battle/manager/battle_hud.h"
#include "battle/manager/battle_manager.h"
#include "battlestatus/battlestatus_record.h"
#include "core/debug/debug_print.h"
#include "datatable/chara/datatable_battle.h"
#include "datatable/items/datatable_item.h"
#include "datatable/manager/datatable_manager.h"
#include "scenario/scenario_flags.h"

namespace tenvo::battle {
namespace {

// The parameters that conditions raise and lower, in the order of their up (27..31) and down
// (37..41) condition types and their overdrive bonus ids (1004..1008).
constexpr uint32_t kObjScaledParams[] = {11, 12, 13, 14, 17};
// A slot of kObjScaledParams is added to each of these bases, so parameter 13 (slot 2) uses
// condition types 29 and 39 and bonus id 1006. Reordering the parameter array alone would pair
// parameters with the wrong conditions.
constexpr uint32_t kObjFirstUp = 27;
constexpr uint32_t kObjFirstDown = 37;
constexpr uint32_t kObjFirstOverdriveBonus = 1004;
constexpr uint32_t kObjOverdriveAccuracy = 31;
constexpr uint32_t kObjMonsterKind = 3;
// The battle chara's action state in which a player-side chara cannot fall.
constexpr int32_t kObjStateCannotFall = 49;
constexpr uint16_t kObjEffectHpRegen = 1081;
constexpr uint16_t kObjEffectEpRegen = 1082;
constexpr uint8_t kObjOverdriveHigh = 90;
constexpr uint8_t kObjOverdriveLow = 50;

bool ObjTurnBattle() {
  const Manager* manager = Manager::GetInstance();
  return manager != nullptr && manager->turnBattleActive != 0;
}

// Saturates instead of wrapping; callers compute in 64 bits and narrow once at the end.
int32_t ObjNarrow(int64_t value) { return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX)); }

// The overdrive row's bonus of `id` for the chara.
int64_t ObjOverdriveBonus(uint32_t chrId, uint32_t id) {
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  const datatable::ConditionInfoTable* table = tables != nullptr ? tables->GetConditionInfoTable() : nullptr;
  const datatable::OverDriveEffect* row = table != nullptr ? table->FindOverDriveEffect(static_cast<int32_t>(chrId)) : nullptr;
  int64_t sum = 0;
  if (row == nullptr) return 0;
  // Pairs with the same id add up. A missing table or row counts as no bonus.
  for (const auto& pair : row->pairs) {
    if (pair.effect == id) sum += pair.value;
  }
  return sum;
}

// The first regeneration entry of `effect` among the equipped items and quartz; null when none.
const datatable::ItemEffect* ObjRegenEntry(const Status& status, uint16_t effect) {
  // The first match in GetEquipIds order wins, so two items with the same regeneration effect do
  // not stack.
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  const datatable::ItemTable* items = tables != nullptr ? tables->GetItemTable() : nullptr;
  if (items == nullptr) return nullptr;
  uint32_t ids[Status::kEquipSlotCount + Status::kQuartzSlotCount];
  const uint32_t count = status.GetEquipIds(ids, Status::kEquipSlotCount + Status::kQuartzSlotCount);
  for (uint32_t i = 0; i < count; ++i) {
    const datatable::ItemTableData* item = items->FindItem(ids[i]);
    if (item == nullptr) continue;
    for (const datatable::ItemEffect& entry : item->effects) {
      if (entry.id == effect) return &entry;
    }
  }
  return nullptr;
}

// One regeneration timer: `timer` gathers dt and each whole interval gives a part of `maximum`
// (hundredths of a percent, at least 1); the remainder waits for the next tick. 0 when the tick
// has not come or the entry has no interval.
int32_t ObjRegenTick(const datatable::ItemEffect* entry, float dt, float& timer, int32_t maximum) {
  if (entry == nullptr) return 0;
  const auto interval = static_cast<float>(entry->b);
  if (!(interval > 0.0f)) return 0;  // an interval of 0 would never leave a remainder
  timer += dt;
  if (timer < interval) return 0;
  // One call gives at most one tick: a timer at 12 with interval 5 keeps 2 and pays once. With `a`
  // 100 and a maximum of 5000 the tick is 100 * 5000 / 10000 = 50; with `a` 1 and a maximum of 500
  // it truncates to 0 and is raised to 1.
  timer = std::fmod(timer, interval);
  return ObjNarrow(std::max<int64_t>(1, int64_t{entry->a} * maximum / 10000));
}

}  // namespace

bool Object::IsHoldActive(const HoldHpEntry& entry) {
  // Flags of 0x8000 and above are refused and logged by the flag store; they read clear, so the
  // entry holds.
  return entry.scenarioFlag == 0 || !scenario::GetFlag(entry.scenarioFlag);
}

// An active hold with a minimum of 0 or below keeps the entity from counting as dead even at 0 HP.
// Holds with a positive minimum need no test here, as AddHP enforces them on the HP itself. A
// status whose maximum HP is below 1 is not dead either.
bool Object::IsDead() const {
  for (uint64_t i = 0; i < holdHp.GetCount(); ++i) {
    if (holdHp[i].minHp <= 0 && IsHoldActive(holdHp[i])) return false;
  }
  return status_ != nullptr && status_->maxHp >= 1 && status_->hp <= 0;
}

// Ids in kObjScaledParams take the percentage path and return from the loop; the other ids fall
// through to the switch. An unknown id or a null status reads 0.
int32_t Object::GetParam(uint32_t id) const {
  if (status_ == nullptr) return 0;
  const Status& s = *status_;
  const bool overdrive = chara_ != nullptr && conditions.Has(kConditionOverdrive);
  for (uint32_t slot = 0; slot < std::size(kObjScaledParams); ++slot) {
    if (kObjScaledParams[slot] != id) continue;
    // Must stay in the order of kObjScaledParams, since both are indexed by `slot`.
    const int32_t values[] = {s.str, s.def, s.ats, s.adf, s.spd};
    const int64_t base = values[slot];
    int64_t percent = 0;
    if (chara_ != nullptr) {
      if (const ConditionEntry* up = conditions.Find(kObjFirstUp + slot)) percent += up->value;
      // The down value is added, not subtracted, so it lowers the parameter only when it is
      // negative.
      if (const ConditionEntry* down = conditions.Find(kObjFirstDown + slot)) percent += down->value;
      if (overdrive) percent += ObjOverdriveBonus(s.chrId, kObjFirstOverdriveBonus + slot);
    }
    // The percentages are summed before they scale the base: 200 with +25 and -10 gives 200 + 15 *
    // 200 / 100 = 230. SPD keeps at least 1, the others at least 0.
    const int64_t value = std::max<int64_t>(base + percent * base / 100, id == kParamSpd ? 1 : 0);
    return ObjNarrow(value);
  }
  switch (id) {
    case kParamLevel: return s.level;
    case kParamHp: return s.hp;
    case kParamMaxHp: return s.maxHp;
    case kParamHpPercent: {
      const int64_t percent = s.maxHp != 0 ? int64_t{s.hp} * 100 / s.maxHp : 0;
      // Nonzero HP never reads as 0 percent: 3 of 500 truncates to 0 and returns 1. The EP
      // percentage below has no such rounding up.
      if (percent == 0) return s.hp != 0 ? 1 : 0;
      return ObjNarrow(percent);
    }
    case kParamEp: return s.ep;
    case 5: return s.maxEp;
    case 6: return s.maxEp != 0 ? ObjNarrow(int64_t{s.ep} * 100 / s.maxEp) : 0;
    case kParamCp: return s.cp;
    case 8: return s.maxCp;
    case 15: return s.dex;
    case 16: return s.agl;
    case kParamMov: {
      // Only a chara has conditions to move it further or shorter. Lowered MOV still leaves one
      // step; a status without MOV stands where it is (and never reads below 0).
      const int64_t modifier = chara_ != nullptr ? conditions.GetMoveModifier() : 0;
      return ObjNarrow(std::max<int64_t>(int64_t{s.mov} + modifier, s.mov > 0 ? 1 : 0));
    }
    case kParamItemReach: return s.attackReach;
    case 20: {
      int64_t accuracy = s.accuracy;
      // A flat addition from the constant table, unlike the percentage bonuses above.
      if (overdrive) accuracy += datatable::GetConstantValue(kObjOverdriveAccuracy);
      return ObjNarrow(std::max<int64_t>(accuracy, 0));
    }
    case 21: return std::max(s.evasion, 0);
    case 22: return std::max(s.magicEvasion, 0);
    case 23: return std::max(s.critical, 0);
    case kParamCounterRate: return std::max(s.extraParam, 0);
    default: return 0;
  }
}

// Starts from a full copy, so fields that are not overwritten below, such as the overdrive points,
// keep their raw values. `out` stays untouched when there is no status.
void Object::GetEffectiveStatus(Status* out) const {
  if (out == nullptr || status_ == nullptr) return;
  *out = *status_;
  out->hp = GetParam(kParamHp);
  out->maxHp = GetParam(kParamMaxHp);
  out->ep = GetParam(kParamEp);
  out->maxEp = GetParam(5);
  out->cp = GetParam(kParamCp);
  out->maxCp = GetParam(8);
  out->str = GetParam(kParamStr);
  out->def = GetParam(kParamDef);
  out->ats = GetParam(kParamAts);
  out->adf = GetParam(kParamAdf);
  out->spd = GetParam(kParamSpd);
  out->agl = GetParam(16);
  out->dex = GetParam(15);
  out->mov = GetParam(kParamMov);
  out->attackReach = GetParam(kParamItemReach);
  out->evasion = GetParam(21);
  out->magicEvasion = GetParam(22);
  out->critical = GetParam(23);
  out->extraParam = GetParam(kParamCounterRate);
}

Object::PartyMarks Object::GetPartyMarks() const {
  // With a chara and the callback set, the callback's answer replaces the entity's own fields.
  if (partyMarksOf != nullptr && chara_ != nullptr) return partyMarksOf(chara_);
  return PartyMarks{guest, partyFlag8};
}

// Player and reserve kinds count whatever `countGuests` says; party members and NPCs marked as
// player side count as guests do, by that argument.
bool Object::IsPlayerSide(bool countGuests) const {
  if (charaKind == kKindPlayer || charaKind == kKindReserve) return true;
  const bool byKind = charaKind == kKindPartyMember || (charaKind == kKindNpc && statusPlayerSide);
  return byKind && (countGuests || !GetPartyMarks().guest);
}

void Object::RefreshPlates() const {
  const Manager* manager = Manager::GetInstance();
  Hud* hud = manager != nullptr ? manager->hud : nullptr;
  if (hud == nullptr) return;
  const int32_t chrId = status_ != nullptr ? static_cast<int32_t>(status_->chrId) : Hud::kEmptyPlate;
  for (uint32_t i = 0; i < Hud::kStatusPlateCount + Hud::kAccompanyPlateCount; ++i) {
    const int32_t shown = i < Hud::kStatusPlateCount ? hud->statusPlates[i] : hud->accompanyPlates[i - Hud::kStatusPlateCount];
    // `plateRedraw` holds the status plates first and the accompany plates after them. An entity
    // without a chara has every plate redrawn.
    if (chara_ == nullptr || shown == chrId) hud->plateRedraw[i] = true;
  }
}

void Object::AddHP(int32_t delta, bool keepAlive) {
  if (status_ == nullptr) return;
  // -1 stands for no floor. The highest of the active holds and the rules below wins.
  int64_t floor = -1;
  for (uint64_t i = 0; i < holdHp.GetCount(); ++i) {
    if (IsHoldActive(holdHp[i])) floor = std::max<int64_t>(floor, holdHp[i].minHp);
  }
  if (ObjTurnBattle()) {
    RefreshPlates();
    if (charaKind != kObjMonsterKind && battleChara != nullptr && FlowCharaInfo(battleChara).state == kObjStateCannotFall) {
      floor = std::max<int64_t>(floor, 1);
    }
  } else if (chara_ != nullptr && IsPlayerSide(true) && !GetPartyMarks().escort) {
    // Party charas never fall on the field through damage.
    floor = std::max<int64_t>(floor, 1);
  }
  if (keepAlive) floor = std::max<int64_t>(floor, 1);
  // With 100 HP, a floor of 1 and delta -150, the delta becomes -99. The floor also lifts HP
  // already under it: 10 HP, floor 50 and delta -5 turn into +40. The passives below see this
  // adjusted delta, so a hit reduced to 0 triggers neither.
  if (floor != -1 && int64_t{status_->hp} + delta <= floor) delta = ObjNarrow(floor - status_->hp);
  status_->Apply(kStatusAddHp, delta);
  if (delta < 0) passive.OnDamaged();
  if (delta > 0) passive.OnHealed();
}

void Object::ApplyValueChange(int32_t kind, int32_t amount, bool addResult) {
  switch (kind) {
    // Negated in 64 bits because the lowest int32 has no positive counterpart.
    case DamageResult::kKindHpDamage: AddHP(ObjNarrow(-int64_t{amount}), false); break;
    case kResultCpDamage: AddCP(ObjNarrow(-int64_t{amount})); break;
    case DamageResult::kKindHpRecovery: AddHP(amount, false); break;
    case DamageResult::kKindEpRecovery: AddEP(amount); break;
    case DamageResult::kKindCpRecovery: AddCP(amount); break;
    default: return;
  }
  if (!addResult) return;
  DamageResult result;
  // The result shows the requested amount, not what AddHP let through after its floors.
  result.value = amount;
  result.flags = DamageResult::kFieldRandomRate;
  result.kind = kind;
  AddResult(result, nullptr);
}

void Object::AddResultCode(int32_t kind, Object* source) {
  // Keeps one result per kind until the list is cleared; a repeated code is dropped, even from
  // another source.
  for (uint64_t i = 0; i < results.GetCount(); ++i) {
    if (results[i].result.kind == kind) return;
  }
  DamageResult result;
  result.kind = kind;
  AddResult(result, source);
}

void Object::Update(float dt) {
  scriptTimer = std::max(0.0f, scriptTimer - dt);
  frameFlags = 0;
  results.Clear();
  if (chara_ != nullptr) conditions.UpdateVisuals();
  UpdateHitCooldowns(dt);
}

void Object::UpdateFieldRecovery(float dt) {
  // Advances even for entities that the next check turns away.
  fieldRecoveryTime += dt;
  if (status_ == nullptr || (chara_ != nullptr && GetPartyMarks().escort)) return;
  // Revival comes before regeneration, so a fallen chara can get 1 HP and a regeneration tick in
  // the same call.
  if (status_->hp == 0 && status_->maxHp != 0 && chara_ != nullptr && IsPlayerSide(true)) {
    const datatable::StatusParam* row = Status::FindStatusRow(status_->chrId);
    VRX_LOG(0, "フィールド：%s はHP=1で生き返った！", row != nullptr && row->name != nullptr ? row->name : "");
    AddHP(1, false);
    dropFlags = 0;
  }
  const int32_t hp = ObjRegenTick(ObjRegenEntry(*status_, kObjEffectHpRegen), dt, hpRegenTimer, status_->maxHp);
  if (hp != 0) AddHP(hp, false);
  const int32_t epGain = ObjRegenTick(ObjRegenEntry(*status_, kObjEffectEpRegen), dt, epRegenTimer, status_->maxEp);
  if (epGain != 0) AddEP(epGain);
}

void Object::SetStatus(const Status* source) {
  if (status_ == nullptr) return;
  // A null source or the entity's own status skips the copy, but the flags, conditions and stun
  // are still reset.
  if (source != nullptr && source != status_) *status_ = *source;
  RefreshPlates();
  flags = 0;
  dropFlags = 0;
  conditions.Reset();
  passive.pinchTriggers.Clear();
  EndStun(1);
}

void Object::ResetBattleState() {
  flags &= ~(kFlagDefending | kFlagBattleOnly);
  // Tested ahead of EndStun, so the flag reflects the stun as the battle left it.
  if (status_ != nullptr && status_->stunTurns > 0) flags |= kFlagStunPending;
  EndStun(1);
  if (status_ != nullptr && CanOverDrive()) {
    uint8_t& points = status_->overdrivePoints;
    // Must run before the conditions are removed below, as the remaining overdrive turns decide
    // the points: 2 turns give 90, 1 gives 50, and other counts leave them alone. Without
    // overdrive the points are capped, so 100 becomes 90.
    if (const ConditionEntry* overdrive = conditions.Find(kConditionOverdrive)) {
      if (overdrive->turns == 2) points = kObjOverdriveHigh;
      if (overdrive->turns == 1) points = kObjOverdriveLow;
    } else {
      points = std::min(points, kObjOverdriveHigh);
    }
  }
  // The types are copied first because Remove erases entries from the list being walked. Suspended
  // entries are left out and simply dropped by the Clear that follows.
  uint32_t types[ConditionList::kMaxEntries];
  uint32_t count = 0;
  for (const ConditionEntry& entry : conditions.entries) {
    if (entry.suspended == 0 && count < ConditionList::kMaxEntries) types[count++] = entry.type;
  }
  for (uint32_t i = 0; i < count; ++i) conditions.Remove(types[i], true);
  conditions.entries.Clear();
  passive.pinchTriggers.Clear();
  support.Clear();
  forcedValues.Clear();
  // A reflection queued in one battle has no attacker to go back to in the next.
  reflectQueue.Clear();
}

void Object::EndBattle() {
  flags &= ~(kFlagDefending | kFlagBattleOnly);
  EndStun(1);
  // Walks backwards because RemoveEntry closes the gap: after entry 2 goes, the old entry 3 sits
  // at index 2 and a forward walk would skip it. Permanent entries stay, unlike in
  // ResetBattleState.
  for (uint32_t i = conditions.entries.GetCount(); i-- > 0;) {
    if (conditions.entries[i].keep == 0) conditions.RemoveEntry(i);
  }
}

const Object::ReceivedHit* Object::FindReceivedHit(int32_t kind) const {
  // Bounded by the array size as well as the count, so a count above kMaxReceivedHits cannot read
  // past the array. The earliest hit of the kind is returned.
  for (uint32_t i = 0; i < receivedHitCount && i < kMaxReceivedHits; ++i) {
    if (receivedHits[i].kind == kind) return &receivedHits[i];
  }
  return nullptr;
}

}  // namespace tenvo::battle
