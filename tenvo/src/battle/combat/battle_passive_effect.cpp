/*
 * Turns the effect entries of equipped items into battle rules by flattening the equipment into a
 * local array, picking entries by id, and folding their values into a ratio, a sum or a yes/no
 * answer. Nothing collected is cached, so a change of equipment counts from the next call. The
 * state kept between calls is the two trigger lists: CheckPinch fills and re-arms one, OnHitDealt
 * fills the other. OnHitTaken and OnHitDealt read the results recorded on the object that was hit
 * or healed, so they must run after those results are in place. Sums are built in 64 bits and
 * narrowed at the end.
 */
#include "battle/combat/battle_passive_effect.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <numeric>

#include "battle/combat/battle_condition.h"
#include "battle/manager/battle_flow_link.h"
#include "battle/manager/battle_manager.h"
#include "battle/combat/battle_object.h"
#include "battlestatus/battlestatus_record.h"
#include "datatable/items/datatable_item.h"
#include "datatable/manager/datatable_manager.h"

namespace tenvo::battle {
namespace {

constexpr uint8_t kPassiveKindSecondCraft = 2;
constexpr uint8_t kPassiveKindSCraft = 3;
constexpr uint8_t kPassiveKindArts = 4;
constexpr uint8_t kPassiveKindItemSkill = 6;
constexpr int32_t kWholePercent = 100;
// Multiply keeps both halves of a pair at or below this bound, so the next product with a 32-bit
// factor stays under 2^51 and fits in 64 bits.
constexpr int64_t kRatioBound = 1 << 20;
constexpr uint32_t kPassiveMonsterKind = 3;
// The share of the max HP at or below which the pinch effects fire.
constexpr int64_t kPinchPercent = 20;
// Skill flag bit 31: the hit takes no conditions and runs no on-hit equipment hook.
constexpr uint32_t kPassiveNoHitHooks = 0x80000000u;
constexpr uint32_t kPassiveTypeDamage = 0x20;
constexpr uint32_t kPassiveTypeSupport = 0x40;
constexpr uint32_t kPassiveClassPhysical = 0x1;
constexpr uint32_t kPassiveClassMagical = 0x2;
constexpr uint16_t kPassiveTargetArea = 0x4;

// A missing manager counts as no turn battle, so callers that test this first can rely on the
// manager existing afterwards.
bool InTurnBattle() {
  const Manager* manager = Manager::GetInstance();
  return manager != nullptr && manager->turnBattleActive != 0;
}

// Saturates instead of wrapping, so a huge sum of entries cannot change sign on the way to 32
// bits.
int32_t PassiveNarrow(int64_t value) { return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX)); }

// Gives 0 to 99, so a test of the form roll < A succeeds for A of 100 or more and fails for A of
// 0.
uint32_t PassiveRoll() {
  Manager* manager = Manager::GetInstance();
  return manager != nullptr ? manager->Draw() % 100u : 0;
}

// The skill's damage class (0x1 physical, 0x2 magical) for `user`.
uint32_t PassiveClass(const Object* user, const datatable::SkillParam& skill) {
  // The mask leaves just the two class bits; a skill with neither gives 0 and matches no
  // class-bound entry.
  return (user != nullptr ? user->GetSkillTypeOf(skill) : datatable::GetSkillType(skill)) &
         (kPassiveClassPhysical | kPassiveClassMagical);
}

// The condition an entry inflicts when its holder is in a pinch: type, level, chance, turns and
// first value; false for other ids.
bool PinchCondition(const PassiveEffect::Entry& entry, uint32_t* type, int32_t* level, int32_t* chance,
                    int32_t* value1) {
  *level = entry.c;
  *chance = entry.a;
  *value1 = 0;
  // Ids 1059 to 1063 map in order onto types 27 to 31, so 1061 gives 29. For 1064 and 1065, A is
  // the condition's first value rather than its chance, hence the fixed chance of 100 and level 0.
  if (entry.id >= 1059 && entry.id <= 1063) {
    *type = 27u + (entry.id - 1059u);
  } else if (entry.id == 1088) {
    *type = 32;
  } else if (entry.id == 1064 || entry.id == 1065) {
    *type = entry.id == 1064 ? 20 : 22;
    *level = 0;
    *chance = 100;
    *value1 = entry.a;
  } else if (entry.id == 1066) {
    *type = 10;
  } else {
    // Level, chance and value1 are already written at this point and type is not, so the outputs
    // mean something only when the result is true.
    return false;
  }
  return true;
}

}  // namespace

void Ratio::MultiplyPercent(int32_t percent) {
  if (percent == 0) {
    Multiply(0, 1);
    return;
  }
  // std::gcd works on absolute values, so the divisor is positive and the denominator keeps its
  // sign. For 150 it is 50, giving the factor 3/2.
  const int32_t g = std::gcd(percent, kWholePercent);
  Multiply(percent / g, kWholePercent / g);
}

// The product is not reduced to lowest terms: 3/2 times 2/3 is stored as 6/6. Use the pair as a
// quotient rather than comparing its fields.
void Ratio::Multiply(int32_t a, int32_t b) {
  int64_t n = int64_t{num} * a;
  int64_t d = int64_t{den} * b;
  // Many stacked factors would overflow; past the bound the pair keeps its value approximately.
  while (std::max(std::abs(n), d) > kRatioBound) {
    // Halving both sides keeps the quotient roughly the same: 1500001/1000000 becomes
    // 750000/500000 in one pass.
    n /= 2;
    // The floor of 1 keeps the denominator from reaching 0, which would make the pair unusable as
    // a divisor.
    d = std::max<int64_t>(d / 2, 1);
  }
  num = static_cast<int32_t>(n);
  den = static_cast<int32_t>(d);
}

bool PassiveEffect::TriggerList::Contains(uint32_t itemId, uint32_t slot) const {
  return std::any_of(pairs, pairs + count,
                     [&](const Pair& pair) { return pair.itemId == itemId && pair.slot == slot; });
}

void PassiveEffect::TriggerList::Add(uint32_t itemId, uint32_t slot) {
  if (count < kCapacity) pairs[count++] = Pair{itemId, slot};
}

// Takes out the first match only. That is enough because both callers of Add test Contains first,
// so a pair is never stored twice.
void PassiveEffect::TriggerList::Remove(uint32_t itemId, uint32_t slot) {
  for (uint32_t i = 0; i < count; ++i) {
    if (pairs[i].itemId != itemId || pairs[i].slot != slot) continue;
    // Closes the gap by shifting the rest down one place; std::copy allows this overlap because
    // the destination starts before the source.
    std::copy(pairs + i + 1, pairs + count, pairs + i);
    --count;
    return;
  }
}

// The caller's buffer must hold kMaxEntries, since no size is passed in. A null object, a missing
// status or missing tables yield 0 entries, which lets callers pass an unchecked object.
uint32_t PassiveEffect::CollectEntries(const Object* object, Entry* out) {
  const Status* status = object != nullptr ? object->GetStatus() : nullptr;
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  const datatable::ItemTable* items = tables != nullptr ? tables->GetItemTable() : nullptr;
  if (status == nullptr || items == nullptr) return 0;
  uint32_t ids[Status::kEquipSlotCount + Status::kQuartzSlotCount];
  const uint32_t idCount = status->GetEquipIds(ids, Status::kEquipSlotCount + Status::kQuartzSlotCount);
  uint32_t count = 0;
  for (uint32_t slot = 0; slot < idCount; ++slot) {
    const datatable::ItemTableData* item = items->FindItem(ids[slot]);
    // Only the first effect decides whether the item is skipped. Later empty effects of a kept
    // item are still copied with id 0, so readers have to select by id.
    if (item == nullptr || item->effects[0].id == 0) continue;
    for (const datatable::ItemEffect& effect : item->effects) {
      // A full buffer ends the whole walk, even in the middle of an item.
      if (count == kMaxEntries) return count;
      // The slot is stored next to the item id so that two copies of one item remain separate for
      // the trigger lists.
      out[count++] = Entry{effect.id, effect.a, effect.b, effect.c, ids[slot], slot, item->element};
    }
  }
  return count;
}

int64_t PassiveEffect::SumOf(const Object* object, uint16_t id) {
  Entry entries[kMaxEntries];
  const uint32_t count = CollectEntries(object, entries);
  int64_t sum = 0;
  for (uint32_t i = 0; i < count; ++i) {
    if (entries[i].id == id) sum += entries[i].a;
  }
  return sum;
}

void PassiveEffect::OnDamaged() { CheckPinch(true); }

void PassiveEffect::OnHealed() { CheckPinch(false); }

// Damage may fire the effects, healing may not; both re-arm them once the owner is out of the
// pinch.
void PassiveEffect::CheckPinch(bool mayFire) {
  const Status* status = owner != nullptr ? owner->GetStatus() : nullptr;
  if (status == nullptr || !InTurnBattle()) return;
  // The threshold is rounded down and included: with 1001 max HP it is 200, so 200 HP is a pinch
  // and 201 is not. The 64-bit product avoids overflow on large HP values.
  const bool pinch = int64_t{status->maxHp} * kPinchPercent / 100 >= status->hp;
  // A heal that leaves the owner in the pinch changes nothing: it neither fires the effects nor
  // re-arms them.
  if (pinch && !mayFire) return;
  Entry entries[kMaxEntries];
  const uint32_t count = Collect(entries);
  for (uint32_t first = 0; first < count;) {
    // The entries of one item are adjacent; the trigger is kept per item and slot.
    uint32_t end = first;
    while (end < count && entries[end].slot == entries[first].slot) ++end;
    const uint32_t itemId = entries[first].itemId;
    const uint32_t slot = entries[first].slot;
    if (!pinch) {
      // Run for every equipped item, whether or not it has fired; removing an absent pair does
      // nothing.
      pinchTriggers.Remove(itemId, slot);
    } else if (!pinchTriggers.Contains(itemId, slot)) {
      bool fired = false;
      for (uint32_t i = first; i < end; ++i) {
        uint32_t type = 0;
        int32_t level = 0;
        int32_t chance = 0;
        int32_t value1 = 0;
        if (!PinchCondition(entries[i], &type, &level, &chance, &value1)) continue;
        // There is no attacker or skill behind a pinch condition, so both are null. B is passed as
        // the number of turns.
        owner->conditions.AddCondition(nullptr, nullptr, type, level, chance, entries[i].b, value1, 0, 0, 0, nullptr);
        // Set on the attempt, without looking at what AddCondition achieved, so a failed chance
        // also uses up the trigger until the next re-arm.
        fired = true;
      }
      // Recorded after the item's entries are done, so several pinch entries on one item fire
      // together. Items without such entries take no room in the list.
      if (fired) pinchTriggers.Add(itemId, slot);
    }
    first = end;
  }
}

// Here the owner is the one being hit, while the entries come from the attacker's equipment.
void PassiveEffect::OnHitTaken(Object* attacker, const datatable::SkillParam* skill) {
  if (owner == nullptr || attacker == nullptr || skill == nullptr || !InTurnBattle()) return;
  if ((skill->letters & kPassiveNoHitHooks) != 0 || (datatable::GetSkillType(*skill) & kPassiveTypeDamage) == 0) return;
  // An attacker without a chara cannot be told apart by source, so any HP damage among the owner's
  // results counts for it.
  const bool anySource = attacker->GetChara() == nullptr;
  bool damaged = false;
  // A result without a source is also credited to the attacker. With no HP damage found, the
  // equipment does not react at all.
  for (const ResultEntry& entry : owner->results) {
    damaged = damaged || (entry.result.kind == DamageResult::kKindHpDamage &&
                          (anySource || entry.source == nullptr || entry.source == attacker));
  }
  if (!damaged) return;
  Entry entries[kMaxEntries];
  const uint32_t count = CollectEntries(attacker, entries);
  const bool craft = skill->kind >= 1 && skill->kind <= kPassiveKindSCraft;
  for (uint32_t i = 0; i < count; ++i) {
    const Entry& entry = entries[i];
    if (craft && entry.id >= 1047 && entry.id <= 1056) {
      // Ids 1047 to 1055 map to types 1 to 9, so 1050 gives 4; 1056 breaks the sequence and gives
      // 11.
      const uint32_t type = entry.id == 1056 ? 11u : 1u + (entry.id - 1047u);
      owner->conditions.AddCondition(attacker, skill, type, 0, entry.a, entry.b, 0, 0, 0, 0, nullptr);
    }
    const int32_t values[3] = {entry.a, entry.b, entry.c};
    // A fresh result for each entry, discarded afterwards: what matters is the effect CheckEff has
    // on the owner.
    DamageResult result;
    owner->CheckEff(attacker, skill, entry.id, values, &result, skill->letters, 0, Object::kEffApply, 1);
  }
}

void PassiveEffect::OnHitDealt(Object* target, const datatable::SkillParam* skill) {
  if (owner == nullptr || target == nullptr || target == owner || skill == nullptr || !InTurnBattle()) return;
  if ((datatable::GetSkillType(*skill) & kPassiveTypeSupport) == 0) return;
  // Comparing charas as well as objects also rules out a target that is another object for the
  // owner's own chara.
  if (owner->GetChara() == nullptr || target->GetChara() == nullptr || owner->GetChara() == target->GetChara()) return;
  // Two objects are on the same side when both are of the monster kind or neither is.
  if ((owner->charaKind == kPassiveMonsterKind) != (target->charaKind == kPassiveMonsterKind)) return;
  const bool healed = std::any_of(target->results.begin(), target->results.end(), [](const ResultEntry& entry) {
    return entry.result.kind == DamageResult::kKindHpRecovery;
  });
  if (!healed) return;
  Entry entries[kMaxEntries];
  const uint32_t count = Collect(entries);
  for (uint32_t i = 0; i < count; ++i) {
    const Entry& entry = entries[i];
    // The trigger is noted right after the first payment, so a second 1087 entry on the same item
    // and slot is skipped, while the same item in another slot still pays.
    if (entry.id != 1087 || healTriggers.Contains(entry.itemId, entry.slot)) continue;
    owner->AddCP(entry.a);
    healTriggers.Add(entry.itemId, entry.slot);
  }
}

bool PassiveEffect::TryAbsorb(Object* attacker, const datatable::SkillParam* skill, int32_t damage) {
  if (owner == nullptr || skill == nullptr || !InTurnBattle()) return false;
  const uint32_t skillClass = PassiveClass(attacker, *skill);
  Entry entries[kMaxEntries];
  const uint32_t count = Collect(entries);
  bool absorbed = false;
  int64_t amount = 0;
  for (uint32_t i = 0; i < count; ++i) {
    const Entry& entry = entries[i];
    const bool matches = (entry.id == 1038 && (skillClass & kPassiveClassPhysical) != 0) ||
                         (entry.id == 1039 && (skillClass & kPassiveClassMagical) != 0);
    // The roll is made only for a matching entry. Clamping A at 0 matters because a negative value
    // cast to unsigned would become huge and beat every roll.
    if (!matches || PassiveRoll() >= static_cast<uint32_t>(std::max(entry.a, 0))) continue;
    // Assigned, not added: when several entries succeed, the last one sets the heal. With 250
    // damage and B of 30 it is 75.
    amount = int64_t{damage} * entry.b / 100;
    absorbed = true;
  }
  // Healing is applied once, after the loop. The damage itself is not touched here; the return
  // value tells the caller that the hit was absorbed.
  if (absorbed) owner->ApplyValueChange(DamageResult::kKindHpRecovery, PassiveNarrow(amount), true);
  return absorbed;
}

Ratio PassiveEffect::GetStiffnessRatio(const datatable::SkillParam* skill) const {
  Ratio ratio;
  if (skill == nullptr || !InTurnBattle()) return ratio;
  Entry entries[kMaxEntries];
  const uint32_t count = Collect(entries);
  for (uint32_t i = 0; i < count; ++i) {
    const Entry& entry = entries[i];
    // Matching entries multiply instead of adding: A of 50 and A of 80 give 1/2 times 4/5, which
    // is 4/10.
    if ((entry.id == kEffectSCraftStiffness && skill->kind == kPassiveKindSCraft) ||
        (entry.id == 1086 && skill->kind == kPassiveKindSecondCraft) || entry.id == 1028) {
      ratio.MultiplyPercent(entry.a);
    } else if (entry.id == 1027 && skill->kind == kPassiveKindArts && skill->element == entry.element && entry.b > 0) {
      ratio.Multiply(entry.a, entry.b);
    }
  }
  return ratio;
}

Ratio PassiveEffect::GetDriveTimeRatio(const datatable::SkillParam* skill) const {
  Ratio ratio;
  if (skill == nullptr || skill->kind != kPassiveKindArts || !InTurnBattle()) return ratio;
  Entry entries[kMaxEntries];
  const uint32_t count = Collect(entries);
  for (uint32_t i = 0; i < count; ++i) {
    if (entries[i].id == kEffectDriveTime) ratio.MultiplyPercent(entries[i].a);
  }
  return ratio;
}

float PassiveEffect::ModifySkillRange(const datatable::SkillParam* skill, float range) const {
  if (skill == nullptr || skill->kind != kPassiveKindArts || (skill->targetShape & kPassiveTargetArea) == 0 ||
      !InTurnBattle()) {
    return range;
  }
  // Half a unit per point, so a total A of 3 lengthens the range by 1.5.
  return range + 0.5f * static_cast<float>(SumOf(owner, 1035));
}

float PassiveEffect::ModifySkillArea(const datatable::SkillParam* skill, float area) const {
  if (skill == nullptr || skill->kind != kPassiveKindItemSkill ||
      (datatable::GetSkillType(*skill) & kPassiveTypeSupport) == 0 || !InTurnBattle()) {
    return area;
  }
  return area + static_cast<float>(SumOf(owner, 1033));
}

int32_t PassiveEffect::GetStunDamageBonus(const Object* object) {
  return PassiveNarrow(SumOf(object, kEffectStunDamage));
}

// The attacker's equipment and HP set the bonus; the owner is the target and contributes only its
// stun state.
int32_t PassiveEffect::GetDamageBonus(const Object* attacker, const datatable::SkillParam* skill) const {
  if (attacker == nullptr || skill == nullptr || !InTurnBattle()) return 0;
  const uint32_t skillClass = PassiveClass(attacker, *skill);
  const int64_t maxHp = attacker->GetParam(Object::kParamMaxHp);
  float r = 1.0f;
  if (maxHp > 0) {
    // One point is added to the current HP and capped at the maximum. With 249 of 1000 HP this
    // gives 250, a share of 25 whole percent and r = 0.25.
    const int64_t hp = std::min<int64_t>(int64_t{attacker->GetParam(Object::kParamHp)} + 1, maxHp);
    r = static_cast<float>(hp * 100 / maxHp) / 100.0f;
  }
  const Status* own = owner != nullptr ? owner->GetStatus() : nullptr;
  const bool stunned = own != nullptr && own->stunTurns > 0;
  Entry entries[kMaxEntries];
  const uint32_t count = CollectEntries(attacker, entries);
  int64_t sum = 0;
  for (uint32_t i = 0; i < count; ++i) {
    const Entry& entry = entries[i];
    const auto a = static_cast<float>(entry.a);
    const bool physical = (skillClass & kPassiveClassPhysical) != 0;
    const bool magical = (skillClass & kPassiveClassMagical) != 0;
    // Uses B of 1028, whose A is the stiffness factor in GetStiffnessRatio.
    if (entry.id == 1028) sum += entry.b;
    if (entry.id == 1067 && stunned) sum += entry.a;
    // Grows as HP falls: A of 40 at r = 0.25 adds 30, and at full HP it adds nothing.
    if ((entry.id == 1068 && physical) || (entry.id == 1070 && magical)) sum += static_cast<int64_t>(std::floor(a - a * r));
    // The opposite scale, strongest at full HP: A of 40 at r = 0.25 adds 10.
    if ((entry.id == 1069 && physical) || (entry.id == 1071 && magical)) sum += static_cast<int64_t>(std::floor(a * r));
  }
  return PassiveNarrow(sum);
}

int32_t PassiveEffect::GetRecoveryBonus(const Object* caster, const datatable::SkillParam* skill) {
  if (skill == nullptr || skill->kind != kPassiveKindArts || !InTurnBattle()) return 0;
  // A null caster needs no check here, because SumOf then finds no entries and returns 0.
  return PassiveNarrow(SumOf(caster, 1032));
}

int32_t PassiveEffect::GetPartyATBonusBoost(const Object* const* members, uint32_t count) {
  if (!InTurnBattle()) return 0;
  int64_t sum = 0;
  for (uint32_t i = 0; i < count; ++i) {
    // The list may contain null places; these and dead members are skipped.
    if (members[i] != nullptr && !members[i]->IsDead()) sum += SumOf(members[i], kEffectPartyATBonusBoost);
  }
  return PassiveNarrow(sum);
}

bool PassiveEffect::ResistCondition(uint32_t type, int32_t chance) const {
  if (!InTurnBattle()) return false;
  Entry entries[kMaxEntries];
  const uint32_t count = Collect(entries);
  bool resisted = false;
  for (uint32_t i = 0; i < count; ++i) {
    const Entry& entry = entries[i];
    bool byChance = false;
    bool byValue = false;
    if (entry.id >= 1100 && entry.id <= 1108) {
      // The offset turns the id into its condition type, so 1103 wards off type 4.
      byChance = type == static_cast<uint32_t>(entry.id - 1099);
    } else if (entry.id == 1110) {
      byChance = type == 11;
    } else if (entry.id == 1112) {
      byChance = type == 12;
    } else if (entry.id == 1111) {
      byValue = ConditionList::InGroup(type, 2);
    } else if (entry.id == 1114) {
      byValue = ConditionList::InGroup(type, 0);
    } else if (entry.id == kEffectDelayResist) {
      byValue = type == 49;
    }
    if (!byChance && !byValue) continue;
    // Rolled even when an earlier entry has already resisted, so the number of draws depends on
    // the matching entries and not on their outcome.
    const int64_t roll = PassiveRoll();
    if (byChance) {
      // The resistance scales the incoming chance down: A of 30 against a chance of 50 leaves 35,
      // and rolls of 36 to 99 resist. A chance of 1000 or more gives 100, which no roll exceeds,
      // so these entries cannot stop it.
      const int64_t e = chance < 1000 ? int64_t{kWholePercent - entry.a} * chance / 100 : 100;
      resisted = resisted || e < roll;
    } else {
      // These entries ignore the incoming chance and resist on their own A percent.
      resisted = resisted || roll < entry.a;
    }
  }
  return resisted;
}

int32_t PassiveEffect::GetEvasionBonus(bool arts) const {
  if (owner == nullptr || owner->GetChara() == nullptr) return 0;
  Entry entries[kMaxEntries];
  const uint32_t count = Collect(entries);
  int64_t sum = 0;
  // The arts case returns before HP and casting are looked at, so 1084 and 1085 never count
  // towards it.
  if (arts) {
    for (uint32_t i = 0; i < count; ++i) {
      if (entries[i].id == 1019) sum += entries[i].a;
    }
    return PassiveNarrow(sum);
  }
  const int32_t hpPercent = owner->GetParam(Object::kParamHpPercent);
  bool casting = false;
  if (owner->battleChara != nullptr) {
    // Casting means that the skill pending in the battle flow is an art; without a battle chara
    // the flag stays false.
    const datatable::SkillParam* pending = FlowCharaInfo(owner->battleChara).pendingSkill;
    casting = pending != nullptr && pending->kind == kPassiveKindArts;
  }
  for (uint32_t i = 0; i < count; ++i) {
    // A is the HP limit and B the bonus: with A of 30 and B of 20, an owner at 30 percent gains 20
    // and one at 31 gains nothing.
    if (entries[i].id == 1084 && entries[i].a >= hpPercent) sum += entries[i].b;
    if (entries[i].id == 1085 && casting) sum += entries[i].a;
  }
  return PassiveNarrow(sum);
}

float PassiveEffect::GetMoveSpeedRatio() const {
  Entry entries[kMaxEntries];
  const uint32_t count = Collect(entries);
  float ratio = 1.0f;
  for (uint32_t i = 0; i < count; ++i) {
    // Percentages add up rather than compound: two entries of 20 give 1.4, not 1.44.
    if (entries[i].id == 1079) ratio += static_cast<float>(entries[i].a) / 100.0f;
    if (entries[i].id == 1080) ratio -= static_cast<float>(entries[i].a) / 100.0f;
  }
  return ratio;
}

int32_t PassiveEffect::GetEffectRate(uint16_t id, uint32_t valueIndex) const {
  Entry entries[kMaxEntries];
  const uint32_t count = Collect(entries);
  int64_t rate = kWholePercent;
  for (uint32_t i = 0; i < count; ++i) {
    const Entry& entry = entries[i];
    if (entry.id != id) continue;
    const int32_t value = valueIndex == 0 ? entry.a : valueIndex == 1 ? entry.b : entry.c;
    // Each entry contributes its distance from 100, so values of 80 and 90 give 70. Without a
    // matching entry the rate stays at 100.
    rate += int64_t{value} - kWholePercent;
  }
  return PassiveNarrow(rate);
}

}  // namespace tenvo::battle
