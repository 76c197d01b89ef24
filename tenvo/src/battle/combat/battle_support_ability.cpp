/*
 * Decides which of an entity's support abilities fire at a trigger and for whom, and answers later
 * questions from the record of those firings. Rebuild and Add fill the entries, kept in priority
 * order. Trigger filters them, asks CollectTargets for chr ids and GetRate for a chance, then
 * stores an activation and may queue an insert for the battle flow. The entities read each other's
 * activations: they block related firings, silence a side after a cover, and feed the bonus sums.
 * Targets are kept as chr ids and turned back into objects when asked for.
 */
#include "battle/combat/battle_support_ability.h"

#include <algorithm>
#include <cstdint>

#include "battle/combat/battle_condition.h"
#include "battle/manager/battle_flow_link.h"
#include "battle/manager/battle_manager.h"
#include "battle/combat/battle_object.h"
#include "battlestatus/battlestatus_record.h"
#include "datatable/chara/datatable_battle.h"
#include "datatable/chara/datatable_skill.h"
#include "datatable/manager/datatable_manager.h"
#include "scenario/scenario_flags.h"

namespace tenvo::battle {
namespace {

// Whether a battle script lets the entity fall: every cannot-die entry's scenario flag is set (a
// flag of 0, unset or out of range keeps it alive).
bool SupCanDie(const Object& target) {
  // An entity without entries can die; one entry with an unset flag is enough to keep it alive,
  // whatever the others say.
  for (const Object::HoldHpEntry& entry : target.holdHp) {
    if (entry.scenarioFlag == 0 || !scenario::GetFlag(entry.scenarioFlag)) return false;
  }
  return true;
}

constexpr uint32_t kSupOncePerBattle = 0x1;
constexpr uint32_t kSupMonsterKind = 3;
constexpr uint32_t kSupCondOverdrive = 53;
constexpr uint32_t kSupCondRateUp = 26;
constexpr int32_t kSupEscortLeastRate = 60;
constexpr int32_t kSupLowHpPercent = 20;
constexpr uint32_t kSupMaxRelatedFinishers = 3;
constexpr uint32_t kSupStrikeLetters = 0x40002020u;
// A mask of two bits; either one is enough for the test in Trigger.
constexpr uint32_t kSupSkillTypeSupport = 0xC0;
// Sizes the local object arrays, and equals SupportActivation::kMaxTargets.
constexpr uint32_t kSupMaxCharas = 70;

using SupTargets = vrx::FixedArray<int32_t, SupportActivation::kMaxTargets>;

const datatable::SupportAbilityTable* SupTable() {
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  return tables != nullptr ? tables->GetSupportAbilityTable() : nullptr;
}

// Two rows are related when they are the same or one names the other as its superior.
bool SupRelated(const datatable::SupportAbilityParam* a, const datatable::SupportAbilityParam* b) {
  if (a == nullptr || b == nullptr) return false;
  // A superiorId of 0 means no superior, so it must not match a row whose id is 0. The relation
  // reaches one step only: if A names B and B names C, A and C are not related through B.
  return a == b || (a->superiorId != 0 && a->superiorId == b->id) || (b->superiorId != 0 && b->superiorId == a->id);
}

// The -1 for a missing object or status lets callers pass either without a check of their own.
int32_t SupChrId(const Object* object) {
  return object != nullptr && object->GetStatus() != nullptr ? static_cast<int32_t>(object->GetStatus()->chrId) : -1;
}

// Only a mix of a monster and a non-monster is opposed; two monsters, or two charas of other
// kinds, are on the same side.
bool SupOpponents(const Object& a, const Object& b) {
  return (a.charaKind == kSupMonsterKind) != (b.charaKind == kSupMonsterKind);
}

bool SupLowHp(const Object& object) {
  // The threshold itself counts as low: if 20 percent of the maximum comes to 200, then 200 HP is
  // low and 201 is not.
  return object.GetParam(Object::kParamHp) <= Status::PercentOf(object.GetParam(Object::kParamMaxHp), kSupLowHpPercent);
}

// The battle charas' entities in list order.
uint32_t SupCharaObjects(Object** out, uint32_t capacity) {
  const Manager* manager = Manager::GetInstance();
  uint32_t count = 0;
  if (manager == nullptr) return 0;
  for (const Chara* chara : manager->charas) {
    Object* object = FlowCharaInfo(chara).object;
    if (object != nullptr && count < capacity) out[count++] = object;
  }
  return count;
}

Object* SupFindByChrId(int32_t chrId) {
  Object* objects[kSupMaxCharas];
  const uint32_t count = SupCharaObjects(objects, kSupMaxCharas);
  for (uint32_t i = 0; i < count; ++i) {
    if (SupChrId(objects[i]) == chrId) return objects[i];
  }
  return nullptr;
}

bool SupHasTarget(const SupportActivation& activation, int32_t chrId) {
  return std::find(activation.targets.begin(), activation.targets.end(), chrId) != activation.targets.end();
}

}  // namespace

void SupportAbility::Rebuild() {
  // Both lists are emptied before the checks below, so a missing table or status leaves no
  // abilities from an earlier build.
  activations.Clear();
  entries.Clear();
  const datatable::SupportAbilityTable* table = SupTable();
  const Status* status = owner != nullptr ? owner->GetStatus() : nullptr;
  if (table == nullptr || status == nullptr) return;
  const datatable::SupportLevelData* rows[kMaxLevelRows] = {};
  const uint32_t count = table->CollectSupportLevels(static_cast<int32_t>(status->chrId), rows, kMaxLevelRows);
  const int32_t level = Status::GetSupportLevel(status->chrId, status->supportPoints);
  // Looks at all collected rows up to the current level, not just those already visited, so the
  // result does not depend on the order of the rows.
  const auto reached = [&](uint8_t abilityId) {
    for (uint32_t i = 0; i < count; ++i) {
      if (rows[i]->level <= level && table->GetUnlockedAbility(rows[i]) == abilityId) return true;
    }
    return false;
  };
  for (uint32_t i = 0; i < count && !entries.IsFull(); ++i) {
    if (rows[i]->level > level) continue;
    const datatable::SupportAbilityParam* row = table->FindAbility(table->GetUnlockedAbility(rows[i]));
    if (row == nullptr) continue;
    // If ability 5 unlocks at level 1 and names 6 as superior, and 6 unlocks at level 3, level 2
    // holds 5 and level 3 holds only 6.
    if (row->superiorId != 0 && reached(row->superiorId)) continue;
    entries.Add(SupportAbilityEntry{row, 0, -1, -1});
  }
  SortEntries();
}

void SupportAbility::Add(uint8_t id, int32_t targetFilter, int32_t value) {
  const datatable::SupportAbilityTable* table = SupTable();
  const datatable::SupportAbilityParam* row = table != nullptr ? table->FindAbility(id) : nullptr;
  if (row == nullptr || entries.IsFull()) return;
  // A row already held keeps its use count, target filter and value; the new arguments are
  // dropped.
  for (const SupportAbilityEntry& entry : entries) {
    if (entry.row == row) return;
  }
  entries.Add(SupportAbilityEntry{row, 0, targetFilter, value});
  SortEntries();
}

void SupportAbility::SortEntries() {
  // Highest priority first. The stable sort leaves equal priorities in the order they were added,
  // so a script's ability is tried after an unlocked one of the same priority.
  std::stable_sort(entries.begin(), entries.end(), [](const SupportAbilityEntry& a, const SupportAbilityEntry& b) {
    return a.row->priority > b.row->priority;
  });
}

// The gates run in a fixed order: trigger, use limit, activations of others, targets, then the
// roll. A random number is therefore drawn only for an ability that has somebody to fire for.
bool SupportAbility::Trigger(int32_t reason) {
  if (owner == nullptr) return false;
  const CharaInfo self = FlowCharaInfo(owner->battleChara);
  // An own action that ended with a skill of kind 2 or 4 carrying one of the support type bits
  // sets off none of the abilities that wait for the end of the owner's action.
  if (reason == kSupportOwnActionEnd && self.currentSkill != nullptr &&
      (self.currentSkill->kind == 2 || self.currentSkill->kind == 4) &&
      (datatable::GetSkillType(*self.currentSkill) & kSupSkillTypeSupport) != 0) {
    return false;
  }
  Object* others[kSupMaxCharas];
  // The list includes the owner, so its own cover counts below; the related count leaves it out
  // explicitly.
  const uint32_t otherCount = SupCharaObjects(others, kSupMaxCharas);
  bool fired = false;
  for (SupportAbilityEntry& entry : entries) {
    const datatable::SupportAbilityParam& row = *entry.row;
    if (row.trigger != reason) continue;
    // Uses grow only on a firing, so a failed roll or an empty target list does not spend the
    // single use.
    if ((row.letters & kSupOncePerBattle) != 0 && entry.uses != 0) continue;
    // One cover on a side silences the aid and revival of that whole side for the battle.
    bool covered = false;
    uint32_t related = 0;
    for (uint32_t i = 0; i < otherCount; ++i) {
      const Object& other = *others[i];
      for (const SupportActivation& activation : other.support.activations) {
        if (!SupOpponents(other, *owner) && activation.row->kind == 2) covered = true;
        if (&other != owner && SupRelated(activation.row, &row)) ++related;
      }
    }
    if ((row.kind == 4 || row.kind == 5) && covered) continue;
    // A finishing blow (kind 1) tolerates three related activations held by other entities and is
    // blocked at four; for the other kinds a single one blocks.
    if (row.kind == 1 ? related > kSupMaxRelatedFinishers : related != 0) continue;
    SupportActivation activation;
    activation.row = &row;
    CollectTargets(entry, activation.targets);
    // An empty list is how CollectTargets says that the situation does not suit the ability.
    if (activation.targets.IsEmpty()) continue;
    Manager* manager = Manager::GetInstance();
    const uint32_t roll = manager != nullptr ? manager->Draw() : 0;
    // The roll is 0 to 99, so a rate of 30 passes for 0 to 29, 100 always passes and 0 never does.
    // The signed 64-bit comparison also makes a negative rate fail.
    if (static_cast<int64_t>(roll % 100) >= GetRate(row)) continue;
    if ((row.kind == 1 || row.kind == 3) && self.attackSkill != nullptr) {
      datatable::SkillParam& copy = row.kind == 1 ? finishingSkill : strikeSkill;
      // The letters are added to the entity's own copy because the attack's skill data must stay
      // as it is for ordinary use. Each firing of the same kind overwrites the previous copy.
      copy = *self.attackSkill;
      copy.letters |= kSupStrikeLetters;
    }
    // Stored even when the row has no script: such an ability queues nothing but still lends its
    // bonus through SumSkillBonus.
    activations.Add(activation);
    if (row.script != nullptr && row.script[0] != '\0' && manager != nullptr) {
      // The flow's support-ability states read the row from the entry.
      Manager::InsertEntry insert;
      insert.chara = owner->battleChara;
      insert.ability = &row;
      // The queue is sorted by ascending kind, so abilities from the end of the owner's own action
      // (5) come after the others (1).
      insert.kind = reason == kSupportOwnActionEnd ? kInsertSupportAbilitySelf : kInsertSupportAbility;
      if (manager->insertQueue.Add(insert)) {
        // Stability keeps inserts of equal kind in the order they fired. If the queue does not
        // take the insert, the activation and the use still count.
        std::stable_sort(manager->insertQueue.begin(), manager->insertQueue.end(),
                         [](const Manager::InsertEntry& a, const Manager::InsertEntry& b) { return a.kind < b.kind; });
      }
      Manager::BattleLog(0, "サポートアビリティ挿入(%s)(%d:%s)", owner->GetStatusName(), row.id,
                         row.name != nullptr ? row.name : "");
    }
    ++entry.uses;
    fired = true;
    // A hit on an ally is answered by one ability of this owner at most, the first in priority
    // order that passes; other triggers go on through the remaining entries.
    if (reason == kSupportAllyHit) return true;
  }
  return fired;
}

// Cover and revival (kinds 2 and 5) take their chance from the state of the acting chara's
// targets, the other kinds from the owner's conditions.
int32_t SupportAbility::GetRate(const datatable::SupportAbilityParam& row) const {
  if (row.kind == 2 || row.kind == 5) {
    const Manager* manager = Manager::GetInstance();
    // With nobody acting there are no targets to judge, so the plain rate holds.
    if (manager == nullptr || manager->actingChara == nullptr) return row.rate;
    CharaTarget targets[SupportActivation::kMaxTargets];
    const uint32_t count = FlowCharaTargets(manager->actingChara, targets, SupportActivation::kMaxTargets);
    bool weak = false;
    bool escort = false;
    for (uint32_t i = 0; i < count; ++i) {
      if (targets[i].flags != 0) continue;
      const CharaInfo info = FlowCharaInfo(targets[i].chara);
      // The fallen do not count as weak, so a revival gets rate2 only when a living target is low
      // on HP.
      if (info.object == nullptr || info.object->IsDead()) continue;
      weak = weak || SupLowHp(*info.object);
      escort = escort || (info.object->IsPlayerSide(true) && info.escort);
    }
    // One weak target is enough. Here rate2 is taken even when it is 0, unlike in the last line of
    // the method.
    int32_t rate = weak ? row.rate2 : row.rate;
    // For a cover, an escort among the targets sets a floor: a rate of 40 becomes 60, one of 75
    // stays 75.
    if (row.kind == 2 && escort) rate = std::max(rate, kSupEscortLeastRate);
    return rate;
  }
  const bool boosted = owner != nullptr && (owner->conditions.Has(kSupCondOverdrive) || owner->conditions.Has(kSupCondRateUp));
  // A rate2 of 0 means there is no boosted rate, so the plain rate stays in force under either
  // condition.
  return row.rate2 != 0 && boosted ? row.rate2 : row.rate;
}

void SupportAbility::CollectTargets(const SupportAbilityEntry& entry, SupTargets& out) const {
  // Cleared before the early returns, so without an owner or an acting entity the result is empty
  // and Trigger skips the entry.
  out.Clear();
  const Manager* manager = Manager::GetInstance();
  if (owner == nullptr || manager == nullptr || manager->actingChara == nullptr) return;
  const datatable::SupportAbilityParam& row = *entry.row;
  const CharaInfo acting = FlowCharaInfo(manager->actingChara);
  Object* actor = acting.object;
  if (actor == nullptr) return;
  CharaTarget targets[SupportActivation::kMaxTargets];
  const uint32_t targetCount = FlowCharaTargets(manager->actingChara, targets, SupportActivation::kMaxTargets);
  // The filter is applied to covers and aid (kinds 2 and 4) alone; the other kinds ignore it.
  const auto matches = [&](const Object& object) {
    return entry.targetFilter == -1 || SupChrId(&object) == entry.targetFilter;
  };
  // Tests against the skill the acting chara is using now, so being on its target list is not
  // enough by itself.
  const auto hitByActor = [&](Object& object) {
    return actor->CheckHit(&object, acting.currentSkill, 0, false) != 0;
  };
  Object* others[kSupMaxCharas];
  const uint32_t otherCount = SupCharaObjects(others, kSupMaxCharas);

  switch (row.kind) {
    // Finishing blow: the first living opponent in target order that the actor's skill hits, that
    // no related activation already claims, and that the owner's normal attack is predicted to
    // kill.
    case 1: {
      const datatable::SkillParam* attack = FlowCharaInfo(owner->battleChara).attackSkill;
      for (uint32_t i = 0; i < targetCount; ++i) {
        Object* target = FlowCharaInfo(targets[i].chara).object;
        if (target == nullptr || target == owner || target->IsDead() || !SupOpponents(*target, *owner)) continue;
        if (!hitByActor(*target)) continue;
        bool taken = false;
        // The owner's earlier activations are searched too, so related finishers never pick the
        // same opponent twice while those records last.
        for (uint32_t j = 0; j < otherCount && !taken; ++j) {
          for (const SupportActivation& activation : others[j]->support.activations) {
            taken = taken || (SupRelated(activation.row, &row) && SupHasTarget(activation, SupChrId(target)));
          }
        }
        if (taken || !SupCanDie(*target)) continue;
        DamageResult predicted;
        target->PreviewSkillEffects(owner, attack, &predicted, 0, false);
        // With 500 HP left, a predicted 500 qualifies and 499 does not. The subtraction is done in
        // 64 bits so that a large prediction cannot overflow.
        if (int64_t{target->GetParam(Object::kParamHp)} - predicted.value >= 1) continue;
        out.Add(SupChrId(target));
        break;
      }
      break;
    }
    // Cover against an opponent's action. An owner low on HP declines unless the entry's value is
    // 1.
    case 2: {
      if (!SupOpponents(*actor, *owner)) break;
      if (entry.value != 1 && SupLowHp(*owner)) break;
      Object* allies[kSupMaxCharas];
      uint32_t allyCount = 0;
      for (uint32_t i = 0; i < otherCount; ++i) {
        Object* ally = others[i];
        if (ally == owner || ally->IsDead() || SupOpponents(*ally, *owner) || !matches(*ally)) continue;
        allies[allyCount++] = ally;
      }
      std::stable_sort(allies, allies + allyCount, [](const Object* a, const Object* b) {
        return a->GetParam(Object::kParamHp) < b->GetParam(Object::kParamHp);
      });
      // Runs after the HP sort and is stable, so escorts move to the front and both groups stay
      // ordered by HP. Allies with 300 and 100 HP and an escort with 500 come out as 500, 100,
      // 300.
      std::stable_partition(allies, allies + allyCount, [](const Object* ally) {
        return ally->IsPlayerSide(true) && FlowCharaInfo(ally->battleChara).escort;
      });
      for (uint32_t i = 0; i < allyCount && !out.IsFull(); ++i) out.Add(SupChrId(allies[i]));
      break;
    }
    case 3:
    case 6:
    case 7:
    case 8:
      // These kinds serve the acting chara itself. When that is the owner, nothing is added here
      // and only the last line of the method can supply a target.
      if (actor != owner) out.Add(SupChrId(actor));
      break;
    // Aid for one living ally hit by the opponent's skill: the one with the least HP in absolute
    // terms, the earlier target on a tie.
    case 4: {
      if (!SupOpponents(*actor, *owner)) break;
      const Object* weakest = nullptr;
      for (uint32_t i = 0; i < targetCount; ++i) {
        Object* target = FlowCharaInfo(targets[i].chara).object;
        if (target == nullptr || target == owner || target->IsDead() || SupOpponents(*target, *owner)) continue;
        if (!matches(*target) || !hitByActor(*target)) continue;
        if (weakest == nullptr || target->GetParam(Object::kParamHp) < weakest->GetParam(Object::kParamHp)) {
          weakest = target;
        }
      }
      if (weakest != nullptr) out.Add(SupChrId(weakest));
      break;
    }
    case 5: {
      // When the actor is on the owner's side, the revival is meant for the actor itself and the
      // target list is not searched.
      if (!SupOpponents(*actor, *owner)) {
        out.Add(SupChrId(actor));
        break;
      }
      const float ownDelay = FlowCharaInfo(owner->battleChara).atDelay;
      const Object* closest = nullptr;
      float closestGap = 0.0f;
      for (uint32_t i = 0; i < targetCount; ++i) {
        const CharaInfo info = FlowCharaInfo(targets[i].chara);
        Object* target = info.object;
        if (target == nullptr || target == owner || !target->IsDead() || SupOpponents(*target, *owner)) continue;
        if (!hitByActor(*target)) continue;
        // The distance counts in both directions: with an own delay of 40, fallen allies at 10 and
        // 55 have gaps of 30 and 15, so the second is chosen.
        const float gap = info.atDelay > ownDelay ? info.atDelay - ownDelay : ownDelay - info.atDelay;
        if (closest == nullptr || gap < closestGap) {
          closest = target;
          closestGap = gap;
        }
      }
      if (closest != nullptr) out.Add(SupChrId(closest));
      break;
    }
    default: break;
  }
  // Abilities fired by the end of the owner's action are also for the owner, which gives them a
  // target even when the search above found nobody.
  if (row.trigger == kSupportOwnActionEnd && !out.IsFull()) out.Add(SupChrId(owner));
}

uint32_t SupportAbility::GetActivationTargets(const datatable::SupportAbilityParam* row, Object** out,
                                              uint32_t capacity) const {
  uint32_t count = 0;
  for (const SupportActivation& activation : activations) {
    if (activation.row != row) continue;
    for (const int32_t chrId : activation.targets) {
      // Looked up anew on each call, so a chr id whose chara is no longer in the battle is passed
      // over.
      Object* target = SupFindByChrId(chrId);
      if (target == nullptr || count >= capacity) continue;
      // Alive or dead is judged now, not at the firing: a target that fell since then drops out of
      // every kind but a revival.
      if (target->IsDead() == (row->kind == 5)) out[count++] = target;
    }
  }
  return count;
}

uint32_t SupportAbility::CollectAbilitiesTargetingOwner(const datatable::SupportAbilityParam** out,
                                                        uint32_t capacity) const {
  if (owner == nullptr) return 0;
  const int32_t ownId = SupChrId(owner);
  Object* others[kSupMaxCharas];
  const uint32_t otherCount = SupCharaObjects(others, kSupMaxCharas);
  uint32_t count = 0;
  for (uint32_t i = 0; i < otherCount; ++i) {
    const Object& ally = *others[i];
    if (ally.IsDead() || SupOpponents(ally, *owner)) continue;
    for (const SupportActivation& activation : ally.support.activations) {
      // A row appears once for each activation that names the owner, so repeated firings stack in
      // the bonus sum.
      if (count < capacity && SupHasTarget(activation, ownId)) out[count++] = activation.row;
    }
  }
  return count;
}

// Maps the skill's kind to the ability kind that supports it: 2 and 3 to 6, 4 to 7, and 6 to 8.
// Skills of other kinds get no bonus.
int32_t SupportAbility::SumSkillBonus(const datatable::SkillParam* skill, bool turns) const {
  if (skill == nullptr) return 0;
  uint8_t kind;
  if (skill->kind == 2 || skill->kind == 3) {
    kind = 6;
  } else if (skill->kind == 4) {
    kind = 7;
  } else if (skill->kind == 6) {
    kind = 8;
  } else {
    return 0;
  }
  const datatable::SupportAbilityParam* rows[kMaxRowsTargetingOwner];
  const uint32_t count = CollectAbilitiesTargetingOwner(rows, kMaxRowsTargetingOwner);
  int64_t sum = 0;
  for (uint32_t i = 0; i < count; ++i) {
    // Firings add up: bonuses of 10 and 20 give 30. The 64-bit sum is clamped at the end, so large
    // values saturate instead of wrapping.
    if (rows[i]->kind == kind) sum += turns ? rows[i]->bonus2 : rows[i]->bonus;
  }
  return static_cast<int32_t>(std::clamp<int64_t>(sum, INT32_MIN, INT32_MAX));
}

}  // namespace tenvo::battle
