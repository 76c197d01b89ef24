// The combat entity's hit check and skill hit: sure hits, evasion and accuracy rolls, the DEX/AGL
// roll, criticals and the defence step, stored per target for an action; field hit ids with their
// cooldown ring and warding; the damage effects summed into one result, overkill and CP.
#include <algorithm>
#include <cstdint>
#include <iterator>

#include "battle/manager/battle_manager.h"
#include "battle/manager/battle_flow_link.h"
#include "battle/manager/battle_hud.h"
#include "battle/combat/battle_object.h"
#include "battlestatus/battlestatus_record.h"
#include "datatable/chara/datatable_skill.h"
#include "datatable/manager/datatable_manager.h"
#include "savedata/savedata_manager.h"
#include "scenario/scenario_flags.h"

namespace tenvo::battle {
namespace {

// Both bits have to be set for a match, which is why the tests below compare against the whole
// mask: a type with 0x20 but without 0x1 is not physical, although it still counts as damaging.
constexpr uint32_t kHitsTypePhysical = 0x21;
constexpr uint32_t kHitsTypeMagical = 0x22;
constexpr uint32_t kHitsSureHitFlag = 74;
constexpr uint32_t kHitsNoCriticalFlag = 78;
constexpr uint32_t kHitsEffectUnblockable = 23;
constexpr uint32_t kHitsEffectElementFirst = 41;
constexpr uint32_t kHitsSkillUnwardable = 0x2000;
constexpr uint32_t kHitsMonsterKind = 3;
constexpr uint32_t kHitsStartNoTactics = 1u << 19;
// The brave attack's burst: hits earn half the points meanwhile.
constexpr int32_t kHitsBraveBurst = 4;
constexpr uint32_t kHitsConditionSureHit = 26;
constexpr uint32_t kHitsConditionAccuracy = 10;
constexpr uint32_t kHitsConditionAccuracy2 = 8;
constexpr uint32_t kHitsConditionCritical = 47;
constexpr uint32_t kHitsConditionCritical2 = 48;
constexpr uint32_t kHitsConditionPhysicalCritical = 51;
constexpr uint32_t kHitsConditionBuffGuard = 43;
constexpr uint32_t kHitsEffectBuffCancel = 94;
constexpr int32_t kHitsAtBonusCritical = 4;
constexpr int32_t kHitsAtBonusForce = 7;
constexpr uint32_t kHitsSkillNoBonusTheft = 0x40000000;
constexpr int32_t kHitsResultBonusStolen = 47;
constexpr uint8_t kHitsKindArts = 4;
// The tactical bonuses a hit counts in the play data.
constexpr uint32_t kHitsTacticalOverkill = 6;
constexpr uint32_t kHitsTacticalArtsWeakness = 8;

// Chooses between the two rule sets in this code. Without a manager it answers false, so callers
// then take the field branch.
bool HitsTurnBattle() {
  const Manager* manager = Manager::GetInstance();
  return manager != nullptr && manager->turnBattleActive != 0;
}

// Without a manager each draw is 0, and a "r < rate" test on it passes for a rate above 0.
uint32_t HitsDraw() {
  Manager* manager = Manager::GetInstance();
  return manager != nullptr ? manager->Draw() : 0;
}

bool HitsHasEffect(const datatable::SkillParam& skill, uint32_t type) {
  return std::any_of(std::begin(skill.effects), std::end(skill.effects),
                     [type](const datatable::SkillEffect& effect) { return effect.id == type; });
}

int64_t HitsEquipmentSum(const Object& object, uint16_t id) { return PassiveEffect::SumOf(&object, id); }

// Adds in 64 bits and saturates, so a running total stops at INT32_MAX instead of wrapping, and a
// sum below zero becomes 0.
int32_t HitsAdd(int32_t value, int64_t amount) {
  return static_cast<int32_t>(std::clamp<int64_t>(int64_t{value} + amount, 0, INT32_MAX));
}

// The attacker's AT bonus of effect 7 forces one condition of a shuffled list on the target: the
// first one it does not nullify.
void HitsForceCondition(Object* attacker, Object& target) {
  int32_t value = 0;
  if (attacker == nullptr || attacker->battleChara == nullptr || !FlowAtBonus(attacker->battleChara, kHitsAtBonusForce, &value)) {
    return;
  }
  uint32_t types[] = {1, 2, 5, 6, 7, 8, 3, 9};
  // A Fisher-Yates shuffle: i runs from 7 down to 1, so the list costs seven draws, whichever
  // condition is picked afterwards.
  for (uint32_t i = std::size(types) - 1; i > 0; --i) std::swap(types[i], types[HitsDraw() % (i + 1)]);
  for (const uint32_t type : types) {
    // Only full nullification passes on to the next type. If the target nullifies the whole list,
    // the loop runs out and nothing is added.
    if (target.conditions.CheckResist(type, 100, false) == ConditionList::kNullified) continue;
    target.conditions.AddCondition(attacker, nullptr, type, 1, ConditionList::kForcedChance, 0, 0, 0, 0, 0, nullptr);
    return;
  }
}

// The critical roll of a turn-battle hit: HitEntry::kCritical or 0.
uint32_t HitsCriticalRoll(const Object& attacker, const Object& target, const datatable::SkillParam& skill,
                          uint32_t type) {
  // These exits come before the draw, so a skill that cannot become critical takes nothing from
  // the random sequence. A type with neither 0x20 nor 0x40 counts as such a skill.
  if (skill.kind == 12 || scenario::GetFlag(kHitsNoCriticalFlag) || (type & (0x20 | 0x40)) == 0) return 0;
  // Drawn before the rate is known, so one number is spent even when the rate ends at 0 or 100. r
  // lies in 0..99: a rate of 15 succeeds on 0 to 14 and fails from 15 up.
  const auto r = static_cast<int64_t>(HitsDraw() % 100);
  // Only kinds 1 to 3 start from the attacker's own critical parameter. Other kinds start at 0 and
  // depend on the conditions and equipment added below.
  int64_t rate = skill.kind >= 1 && skill.kind <= 3 ? attacker.GetParam(23) : 0;
  if ((type & kHitsTypePhysical) == kHitsTypePhysical) {
    if (const ConditionEntry* focus = attacker.conditions.Find(kHitsConditionPhysicalCritical)) rate += focus->value2;
  }
  int32_t atBonus = 0;
  // The AT bonus replaces what was summed so far, while the terms after it still add to the 100.
  if (attacker.battleChara != nullptr && FlowAtBonus(attacker.battleChara, kHitsAtBonusCritical, &atBonus)) rate = 100;
  for (const uint32_t condition : {kHitsConditionCritical, kHitsConditionCritical2}) {
    if (const ConditionEntry* raised = attacker.conditions.Find(condition)) rate += raised->value;
  }
  if (attacker.conditions.Has(Object::kConditionOverdrive)) rate += datatable::GetConstantValue(32);
  if (skill.kind == 4) rate += HitsEquipmentSum(attacker, 1072);
  if (attacker.GetParam(Object::kParamHpPercent) >= 100) rate += HitsEquipmentSum(attacker, 1083);
  // Assigned after the sums, so no earlier term can change it: a target with condition 4 is hit
  // critically whatever the attacker's rate.
  if (target.conditions.Has(4)) rate = 100;
  return r < rate ? HitEntry::kCritical : 0;
}

// The defence step of a turn-battle hit on `target`: effect 94's buff cancel, then guard stance or
// the first defending condition.
void HitsDefenceStep(Object& target, const datatable::SkillParam& skill, uint32_t type, HitEntry& entry) {
  const bool guarding = (target.flags & Object::kFlagDefending) != 0;
  for (const datatable::SkillEffect& effect : skill.effects) {
    if (effect.id != kHitsEffectBuffCancel) continue;
    // Leaving the loop, here or on a failed roll, does not end the step; the ordinary defence
    // checks below still run.
    if (target.conditions.Has(kHitsConditionBuffGuard)) break;
    // An amount of 0 means there is no roll and the cancel goes ahead. Otherwise a is a
    // percentage: with 30, draws 0 to 29 succeed.
    if (effect.a != 0 && static_cast<int64_t>(HitsDraw() % 100) >= effect.a) break;
    // The types are gathered first and removed afterwards, so the walk over the target's entries
    // is finished before Remove changes the list. Suspended and innate entries are left alone.
    uint32_t cancelled[ConditionList::kMaxEntries];
    uint32_t count = 0;
    for (const ConditionEntry& condition : target.conditions.entries) {
      const bool buff = ConditionList::InGroup(condition.type, 1) || ConditionList::InGroup(condition.type, 3);
      if (buff && condition.suspended == 0 && (condition.flags & ConditionEntry::kInnate) == 0 &&
          count < ConditionList::kMaxEntries) {
        cancelled[count++] = condition.type;
      }
    }
    bool removed = false;
    // Remove stands on the left of || so that it runs for each gathered type. With the operands
    // swapped, the first success would short-circuit the rest and leave those buffs in place.
    for (uint32_t i = 0; i < count; ++i) removed = target.conditions.Remove(cancelled[i], true) || removed;
    // With nothing removed, the hit meets the normal defence. With at least one buff gone, the
    // return below skips the defending conditions, and only guard stance is noted beside the
    // cancel.
    if (!removed) break;
    entry.flags |= HitEntry::kBuffsCancelled | (guarding ? HitEntry::kTargetGuarding : 0);
    return;
  }
  // Kind 12 passes by conditions 15 to 18; only guard stance is recorded against it.
  if (skill.kind == 12) {
    if (guarding) entry.flags |= HitEntry::kTargetGuarding;
    return;
  }
  // A reflecting defence sets kDefended as well, because ApplySkillHit looks for kReflected only
  // inside its kDefended branch.
  const uint32_t reflecting = HitEntry::kDefended | HitEntry::kReflected;
  // The order is the priority: 16, 17, 18, then 15, and one condition at most is recorded and
  // later consumed. If 16 is present but not effective against this skill, the check moves on to
  // the others. Guard stance counts only when none of them applies.
  if (target.conditions.Has(16) && target.conditions.IsConditionEffective(16, &skill)) {
    entry.flags |= reflecting;
    entry.defenceCondition = 16;
  } else if (target.conditions.Has(17) && (type & kHitsTypePhysical) == kHitsTypePhysical) {
    entry.flags |= reflecting;
    entry.defenceCondition = 17;
  } else if (target.conditions.Has(18) && (type & kHitsTypeMagical) == kHitsTypeMagical) {
    entry.flags |= reflecting;
    entry.defenceCondition = 18;
  } else if (target.conditions.Has(15)) {
    entry.flags |= HitEntry::kDefended;
    entry.defenceCondition = 15;
  } else if (guarding) {
    entry.flags |= HitEntry::kTargetGuarding;
  }
}

}  // namespace

// Returns 0 for a miss. In a turn battle a hit returns the entry's flags with kHit set, and in the
// field it returns 1. Called on the attacker, whose table keeps the outcome for each target.
uint32_t Object::CheckHit(Object* target, const datatable::SkillParam* skill, uint32_t hitFlags, bool noCheck) {
  if (target == nullptr) return 0;
  const bool turn = HitsTurnBattle();
  if (turn) {
    // The first roll against a target stands: later calls return it without drawing again and
    // ignore the skill and flags passed in. A stored miss has flags 0, so it too is returned as a
    // miss.
    if (const HitEntry* stored = FindHitEntry(target)) return stored->flags;
  }
  // With noCheck the call is a pure query: it reports a stored result, or 0 if there is none, and
  // rolls nothing.
  if (noCheck || skill == nullptr) return 0;
  Manager::BattleLog(2, "+--- 命中判定（for %s） --------------------", "");
  const uint32_t type = GetSkillTypeOf(*skill);
  const Status* targetStatus = target->GetStatus();
  bool hit = false;
  // A sure hit skips the rolls but not the two overrides further down, so a target flagged
  // kFlagAlwaysMissed still escapes it. The target's state counts too: one that is stunned or
  // cannot take a turn is hit without a roll.
  const bool sure = (hitFlags & kHitSure) != 0 || scenario::GetFlag(kHitsSureHitFlag) || skill->kind == 6 ||
                    skill->kind == 11 || conditions.Has(kHitsConditionSureHit) ||
                    (targetStatus != nullptr && targetStatus->stunTurns > 0) || !target->conditions.CanTakeTurn() ||
                    target == this || (type & (0x40 | 0x80)) != 0;
  // The type decides which evasion is used: parameter 22 when bit 0x2 is set, otherwise 21. The
  // type comes from GetSkillTypeOf, so the attacker's weapon class can change the choice.
  int64_t evasion = target->GetParam((type & 0x2) != 0 ? 22 : 21);
  if (sure) {
    hit = true;
  } else if (skill->kind == 4) {
    // Kind 4 ignores the attacker's accuracy and rolls against evasion alone. An evasion of 20
    // misses on draws 0 to 19; at 0 or below the skill hits without a draw.
    evasion = std::max<int64_t>(0, evasion + target->passive.GetEvasionBonus(true));
    if (evasion == 0) {
      hit = true;
    } else {
      const auto r = static_cast<int64_t>(HitsDraw() % 100);
      hit = r >= evasion;
      Manager::BattleLog(2, "| rand(%d) < 回避率(%d) = %s", static_cast<int>(r), static_cast<int>(evasion),
                         hit ? "hit" : "miss");
    }
  } else {
    // Accuracy and evasion are compared first, and only their difference is rolled. With accuracy
    // 100 against evasion 130, a draw below 30 misses outright and the rest go on to the DEX/AGL
    // roll. With 120 against 100, a draw below 20 hits outright and the rest go on. Equal values
    // go straight to the DEX/AGL roll.
    int64_t accuracy = GetParam(20);
    if (turn) {
      // Accuracy conditions: the attacker's first value aims, the target's second value dodges.
      for (const uint32_t condition : {kHitsConditionAccuracy, kHitsConditionAccuracy2}) {
        if (const ConditionEntry* own = conditions.Find(condition)) accuracy += own->value;
        if (const ConditionEntry* theirs = target->conditions.Find(condition)) evasion += theirs->value2;
      }
    }
    evasion += target->passive.GetEvasionBonus(false);
    bool rollDexterity = accuracy == evasion;
    if (accuracy < evasion) {
      const int64_t chance = evasion - accuracy;
      const auto r = static_cast<int64_t>(HitsDraw() % 100);
      Manager::BattleLog(2, "| rand(%d) < 回避率(%d) = %s", static_cast<int>(r), static_cast<int>(chance),
                         r < chance ? "miss" : "hit");
      rollDexterity = r >= chance;
    } else if (accuracy > evasion) {
      const int64_t chance = accuracy - evasion;
      const auto r = static_cast<int64_t>(HitsDraw() % 100);
      Manager::BattleLog(2, "| rand(%d) < 命中率(%d) = %s", static_cast<int>(r), static_cast<int>(chance),
                         r < chance ? "hit" : "miss");
      hit = r < chance;
      rollDexterity = !hit;
    }
    if (rollDexterity) {
      const int64_t dex = GetParam(15);
      const int64_t agl = target->GetParam(16);
      const int64_t span = 5 * std::max<int64_t>(dex, 0);
      // The + 1 makes the range 0..span inclusive and keeps the divisor from being 0 when DEX is
      // 0. With DEX 40 and AGL 50, r runs from 0 to 200 and 50 or more hits, which is 151 of 201
      // values. With DEX 0, r is 0 and only an AGL of 0 or less is hit.
      const auto r = static_cast<int64_t>(HitsDraw() % static_cast<uint64_t>(span + 1));
      hit = agl <= r;
      Manager::BattleLog(2, "| rand(DEX%d * 5)=(%d) >= AGL(%d) = %s (ミス確率%d％)", static_cast<int>(dex),
                         static_cast<int>(r), static_cast<int>(agl), hit ? "hit" : "miss",
                         span != 0 ? static_cast<int>(agl * 100 / span) : 0);
    }
  }
  // The order of these two lines matters: kFlagAlwaysMissed beats each roll and sure hit above,
  // and the unblockable effect then beats that flag.
  if ((target->flags & kFlagAlwaysMissed) != 0) hit = false;
  if (HitsHasEffect(*skill, kHitsEffectUnblockable)) hit = true;
  if (!turn) return hit ? 1 : 0;

  // Misses are stored as well, with flags 0, so that asking again does not give the target a
  // second roll.
  HitEntry entry{0, 0, target};
  if (hit) {
    // The critical draw comes before the defence step's possible draw; swapping them would change
    // which random number each one gets.
    entry.flags = HitEntry::kHit | HitsCriticalRoll(*this, *target, *skill, type);
    const bool skipDefence = (hitFlags & kHitNoDefence) != 0 || ((hitFlags & kHitNoSelfDefence) != 0 && target == this) ||
                             HitsHasEffect(*skill, kHitsEffectUnblockable);
    if (!skipDefence) HitsDefenceStep(*target, *skill, type, entry);
  }
  if (hitCount < kMaxHitEntries) hits[hitCount++] = entry;
  return entry.flags;
}

void Object::UpdateHitCooldowns(float dt) {
  for (HitCooldown& cooldown : hitCooldowns) {
    // An id of -1 marks a free slot.
    if (cooldown.hitId == -1) continue;
    cooldown.elapsed += dt;
    if (cooldown.elapsed >= cooldown.duration) cooldown = HitCooldown{};
  }
}

// A target already at 0 HP is measured against a percentage of its maximum HP, and the damage must
// exceed it. A living target is measured against a multiple of the HP it had, and reaching that is
// enough: if constant 16 were 2, a target with 300 HP would need 600 damage. Both products are
// formed in 64 bits.
bool Object::IsOverkill(int32_t hpBefore, int32_t maxHp, int32_t damage) {
  if (hpBefore == 0) return damage > int64_t{datatable::GetConstantValue(17)} * maxHp / 100;
  return damage >= int64_t{datatable::GetConstantValue(16)} * hpBefore;
}

// For kinds 0 and 1 the wielder's weapon class decides between bits 0x1 and 0x2, and the other
// bits stay. A skill of type 0x21 used with weapon class 2 becomes (0x21 | 0x2) & ~0x1 = 0x22, so
// it meets magical evasion and magical defences.
uint32_t Object::GetSkillTypeOf(const datatable::SkillParam& skill) const {
  uint32_t type = datatable::GetSkillType(skill);
  if (status_ != nullptr && skill.kind <= 1) {
    if (status_->weaponClass == 1) type = (type | 0x1) & ~0x2u;
    if (status_->weaponClass == 2) type = (type | 0x2) & ~0x1u;
  }
  return type;
}

// Called on the target. The hit passes the roll or the field filters, then reflection and defence,
// then the effects, and only after that HP, records, CP and brave points. Returns kHitApplied only
// if an effect took hold.
int32_t Object::ApplySkillHit(Object* attacker, const datatable::SkillParam* skill, uint32_t hitFlags, int32_t hitId,
                              float hitInterval, int32_t bonusRate, uint32_t resultFlags) {
  if (skill == nullptr) return kHitMissed;
  const bool turn = HitsTurnBattle();
  if (turn && chara_ == nullptr) return kHitMissed;
  // Remembers where this hit's results begin, so finish stamps resultFlags on those added from
  // here on and leaves results of earlier hits alone. Exits made after a result was added must
  // therefore go through finish.
  const uint64_t resultsBefore = results.GetCount();
  auto finish = [&](int32_t outcome) {
    for (uint64_t i = resultsBefore; i < results.GetCount(); ++i) results[i].result.flags |= resultFlags;
    return outcome;
  };

  if (turn && attacker != nullptr) {
    // If the action has already rolled against this target, this returns the stored outcome, so
    // the hit agrees with what was decided earlier.
    const bool missed = attacker->CheckHit(this, skill, hitFlags, false) == 0;
    if ((skill->kind == 1 || skill->kind == 2) && battleChara != nullptr) {
      FlowOnHit(battleChara, attacker, missed ? kOnHitEvaded : kOnHitNotEvaded, 0);
    }
    if (missed) {
      DamageResult miss;
      miss.kind = kResultMiss;
      AddResult(miss, attacker);
      return finish(kHitMissed);
    }
  } else if (!turn) {
    // A hit sent back by ReflectDamage carries the original's id, and it passes over both the
    // cannot-be-hit flag and the cooldowns.
    if ((hitFlags & kHitReflected) == 0) {
      if ((flags & kFlagCannotBeHit) != 0) return kHitMissed;
      for (const HitCooldown& cooldown : hitCooldowns) {
        if (hitId != -1 && cooldown.hitId == hitId && cooldown.elapsed < cooldown.duration) return kHitMissed;
      }
    }
    // The leader's avoid window wards off as an evading target does; its first blocked hit is also
    // the received hit the just-avoid check looks for.
    const bool avoiding = (avoidFlags & kAvoiding) != 0;
    const bool blocked = attacker != nullptr && (skill->letters & kHitsSkillUnwardable) == 0 &&
                         ((flags & kFlagWarded) != 0 || avoiding);
    if (blocked) {
      DamageResult blockedResult;
      uint32_t& reported = avoiding ? avoidFlags : flags;
      const uint32_t reportedBit = avoiding ? kAvoidEnded : kFlagGuard;
      // The bit is set on the first blocked hit, so the evade result is shown once while it stays
      // set. The miss result for a player-side attacker below has no such limit and appears for
      // each blocked hit.
      if ((reported & reportedBit) == 0) {
        reported |= reportedBit;
        blockedResult.kind = kResultFieldEvade;
        AddResult(blockedResult, attacker);
        if (avoiding && receivedHitCount < kMaxReceivedHits) {
          receivedHits[receivedHitCount++] = ReceivedHit{kHitAvoided, attacker};
        }
      }
      if (attacker->IsPlayerSide(true)) {
        blockedResult.kind = kResultMiss;
        AddResult(blockedResult, attacker);
      }
    }
    // A field hit without an id ends here: warding may have been reported, but no cooldown starts
    // and no effect runs.
    if (hitId == -1) return finish(kHitMissed);
    // The ring position is only the fallback; the loop prefers the first free slot. With the ring
    // full and the position at 2, slot 2 is overwritten and the position moves to 3.
    uint32_t slot = hitCooldownNext;
    for (uint32_t i = 0; i < kMaxHitCooldowns; ++i) {
      if (hitCooldowns[i].hitId == -1) {
        slot = i;
        break;
      }
    }
    hitCooldowns[slot] = HitCooldown{hitId, 0.0f, hitInterval};
    hitCooldownNext = (slot + 1) % kMaxHitCooldowns;
    // Tested after the cooldown is stored, so a warded hit also starts its interval and the same
    // id is not judged again until it has run out.
    if (blocked) return finish(kHitMissed);
  }

  Manager::BattleLog(8, "| [%d]%s(%s) -> [%d]%s (HP:%d)",
                     attacker != nullptr && attacker->GetStatus() != nullptr ? static_cast<int>(attacker->GetStatus()->chrId)
                                                                              : 0xFFFF,
                     "", skill->name != nullptr ? skill->name : "",
                     status_ != nullptr ? static_cast<int>(status_->chrId) : 0xFFFF, "", GetParam(kParamHp));
  // These three values are taken before the effects run, as CheckEff and AddHP can change them.
  // Overkill, the kill test and the start of a stun each compare against them.
  const int32_t hpBefore = GetParam(kParamHp);
  const bool deadBefore = IsDead();
  const int32_t stunBefore = status_ != nullptr ? status_->stunTurns : 0;

  bool nullified = false;
  if (!turn) {
    // A true return means the hit was thrown back and landed on the attacker, so this target takes
    // none of its effects and only shows a guard result.
    if (ReflectDamage(attacker, skill, hitFlags, hitId, hitInterval)) {
      DamageResult reflected;
      reflected.kind = DamageResult::kKindGuard;
      AddResult(reflected, attacker);
      return finish(kHitReflectedBack);
    }
  } else if (chara_ != nullptr) {
    const HitEntry* entry = attacker != nullptr ? attacker->FindHitEntry(this) : nullptr;
    if (entry != nullptr && (entry->flags & HitEntry::kDefended) != 0) {
      const auto defence = static_cast<uint32_t>(entry->defenceCondition);
      // A hit sent back is not queued again: its skill is a copy that lives only for the hit.
      if ((entry->flags & HitEntry::kReflected) != 0 && (hitFlags & kHitReflected) == 0) {
        const ConditionEntry* reflecting = conditions.Find(defence);
        // The condition's value is read before Consume below, which may use the condition up. If
        // the condition is no longer there, 100 is queued.
        reflectQueue.Add(ReflectEntry{attacker->GetChara(), skill, reflecting != nullptr ? reflecting->value : 100});
      }
      // Skips the effects, so applied stays false: the hit returns kHitMissed, after the passives
      // have run, and without the extra miss result.
      nullified = true;
      conditions.Consume(defence);
      DamageResult guarded;
      guarded.kind = DamageResult::kKindGuard;
      AddResult(guarded, nullptr);
    }
    if (battleChara != nullptr) FlowOnHit(battleChara, attacker, kOnHitAttackHook, entry != nullptr ? entry->flags : 0);
  }

  bool applied = false;
  int32_t total = 0;
  int64_t damage = 0;
  int64_t damageResult = -1;  // index of the hit's HP damage result
  if (!nullified) {
    // A copy, because the skill is const and the order changes: effects of id 41 move to the front
    // while the rest keep their relative order. The array must be at least as long as
    // skill->effects.
    datatable::SkillEffect effects[5];
    std::copy(std::begin(skill->effects), std::end(skill->effects), effects);
    std::stable_partition(std::begin(effects), std::end(effects),
                          [](const datatable::SkillEffect& e) { return e.id == kHitsEffectElementFirst; });
    for (const datatable::SkillEffect& effect : effects) {
      if (effect.id == 0) continue;
      DamageResult result;
      const int32_t values[3] = {effect.a, effect.b, effect.c};
      const int32_t r = CheckEff(attacker, skill, effect.id, values, &result, hitFlags | skill->letters, bonusRate, 0, 1);
      total |= r;
      // Only the bits in 0x13 count as the effect taking hold. Other bits still make total
      // nonzero, which prevents the "nothing happened" miss further down.
      if ((r & 0x13) != 0) applied = true;
      if (result.kind == DamageResult::kKindHpDamage) {
        const int64_t amount = std::max<int64_t>(result.value, 0);
        // Every entry's value and extras count into the hit; a later entry shows only its value.
        damage += amount;
        for (uint32_t i = 0; i < result.extraCount; ++i) damage += std::max(result.extras[i].amount, 0);
        if (damageResult < 0) {
          // An index is kept, not a pointer, because results added later in the loop may move the
          // stored ones. It is read before AddResult, when the count equals the new entry's
          // position.
          damageResult = static_cast<int64_t>(results.GetCount());
          AddResult(result, attacker);
        } else {
          // Later damage of the same hit shows in the first result, under extra id 0.
          DamageResult& first = results[static_cast<uint64_t>(damageResult)].result;
          // Three damage entries of 500, 120 and 80 show as a first result of 500 with one id 0
          // extra of 200, while damage holds 700. When the extras are full, the later value is not
          // shown but still counts in damage.
          DamageResult::Extra* merged = std::find_if(first.extras, first.extras + first.extraCount,
                                                     [](const DamageResult::Extra& e) { return e.id == 0; });
          if (merged == first.extras + first.extraCount && first.extraCount < DamageResult::kMaxExtras) {
            merged = &first.extras[first.extraCount++];
            *merged = DamageResult::Extra{0, 0};
          }
          if (merged != first.extras + first.extraCount) merged->amount = HitsAdd(merged->amount, amount);
        }
      } else if (result.kind == kResultMiss || result.kind == kResultFieldEvade) {
        // A miss ends the whole skill: later effects are not tried, and the hit counts as not
        // applied even if an earlier effect took hold.
        AddResult(result, attacker);
        applied = false;
        break;
      } else if (result.kind == DamageResult::kKindGuard) {
        AddResult(result, attacker);
        // Unlike a miss, a guard result lets the loop continue, so a later effect can set applied
        // again.
        applied = false;
      } else if (result.kind != 0) {
        AddResult(result, attacker);
      }
    }
  }
  // Placed before the applied test, so passives also react to hits that were nullified or had no
  // effect. Hits that failed the roll, were warded or were thrown back in the field have returned
  // already.
  if (attacker != nullptr) {
    passive.OnHitTaken(attacker, skill);
    attacker->passive.OnHitDealt(this, skill);
  }
  // Covers a skill that should harm without dealing damage and achieved nothing: it would
  // otherwise leave no sign. No second miss is added if this hit already produced a miss or a
  // result of kind 13.
  if (total == 0 && !nullified) {
    bool harmful = false;
    bool damaging = false;
    for (const datatable::SkillEffect& effect : skill->effects) {
      const uint32_t bits = datatable::FindSkillTypeByEffect(effect.id);
      harmful = harmful || (bits & 0x100) != 0;
      damaging = damaging || (bits & 0x20) != 0;
    }
    bool resisted = false;
    for (uint64_t i = resultsBefore; i < results.GetCount(); ++i) {
      resisted = resisted || results[i].result.kind == 13 || results[i].result.kind == kResultMiss;
    }
    if (harmful && !damaging && !resisted) {
      DamageResult miss;
      miss.kind = kResultMiss;
      AddResult(miss, attacker);
    }
  }
  if (!applied) return finish(kHitMissed);
  if (receivedHitCount < kMaxReceivedHits) receivedHits[receivedHitCount++] = ReceivedHit{kHitAttack, attacker};
  ++actionHitCount;
  // The battle chara hears of the hit, with the HP it took, once its effects are on the entity.
  int32_t recordedAmount = 0;
  // Captures recordedAmount by reference, so the notice carries the value it has at the call: 0 on
  // the two early exits below, the HP amount once that has been taken off.
  auto finishApplied = [&]() {
    if (battleChara != nullptr) FlowOnHit(battleChara, attacker, kHitAttack, hitFlags, recordedAmount);
    return finish(kHitApplied);
  };
  // Types with 0x40 or 0x80 stop before the HP step. The table's own type is enough here, because
  // the weapon class changes only bits 0x1 and 0x2.
  if ((datatable::GetSkillType(*skill) & (0x40 | 0x80)) != 0) return finishApplied();

  const auto dealt = static_cast<int32_t>(std::min<int64_t>(damage, INT32_MAX));
  lastHitOverkill = false;
  // Reached only in the field, since a turn-battle target without a character has already
  // returned. Such an object loses HP and can earn the attacker brave points, but gives no CP and
  // has no overkill.
  if (chara_ == nullptr) {
    AddHP(-dealt, false);
    AddBravePoints(attacker, !deadBefore && IsDead());
    return finishApplied();
  }
  int32_t taken = dealt;
  if (turn) {
    HitsForceCondition(attacker, *this);
    if (conditions.Has(Object::kConditionPierce)) {
      conditions.EndCondition(Object::kConditionPierce, true);
      flags |= kFlagLethalPierce;
      // Pierce raises the damage to at least the HP left and uses the condition up: 300 dealt to a
      // target with 1200 HP becomes 1200, while 1500 stays 1500.
      taken = std::max(taken, GetParam(kParamHp));
    }
    if (attacker != nullptr && attacker->conditions.Has(kHitsConditionSureHit) &&
        (skill->letters & kHitsSkillNoBonusTheft) == 0 && FlowStealAtBonus(battleChara, attacker->battleChara, true)) {
      DamageResult stolen;
      stolen.kind = kHitsResultBonusStolen;
      AddResult(stolen, attacker);
    }
  }
  AddHP(-taken, false);
  // This is the full amount, not cut down to the HP that was left; the overkill test depends on
  // that excess.
  recordedAmount = taken;
  savedata::Manager* save = savedata::Manager::GetInstance();
  if (!turn && damageResult >= 0 && charaKind == kKindPlayer && save != nullptr) save->damageTaken = true;
  if (turn && damageResult >= 0) {
    const Manager* manager = Manager::GetInstance();
    const bool tactics = manager != nullptr && (manager->startFlags & kHitsStartNoTactics) == 0 && save != nullptr;
    // Hits by guests earn no weakness bonus and do not mark the player side as having taken
    // damage. Damage without an attacker does mark it.
    if (attacker == nullptr || !attacker->GetPartyMarks().guest) {
      if (tactics && attacker != nullptr && attacker->IsPlayerSide(true) && skill->kind == kHitsKindArts &&
          IsElementWeak(skill)) {
        save->AddTacticalBonus(kHitsTacticalArtsWeakness, save->NextTacticalBonusProgress(kHitsTacticalArtsWeakness));
      }
      if (IsPlayerSide(true) && save != nullptr) {
        save->damageTaken = true;
        save->battleRecord.flags |= savedata::kBattleFlagPlayerHit;
      }
    }
    if (attacker != nullptr) attacker->damageDealt = HitsAdd(attacker->damageDealt, taken);
    // Read after AddHP, so it sees the HP that remains, while IsOverkill gets the HP from before
    // the hit. Targets of other kinds never count as overkill.
    if (GetParam(kParamHp) == 0 && charaKind == kHitsMonsterKind) {
      lastHitOverkill = IsOverkill(hpBefore, GetParam(kParamMaxHp), taken);
    }
    if (battleChara != nullptr) {
      // The flow's hit notice also bursts the overkill effect where the target stands.
      if (lastHitOverkill) FlowOnHit(battleChara, attacker, kRecordOverkill, resultFlags);
      if (GetParam(kParamHp) == 0) FlowOnHit(battleChara, attacker, kRecordDefeated, resultFlags);
    }
    if (lastHitOverkill) {
      DropSepith(4, 0, 0, false);
      if (tactics) save->AddTacticalBonus(kHitsTacticalOverkill, save->NextTacticalBonusProgress(kHitsTacticalOverkill));
    }
  }
  // Only the change from alive to dead counts, so further hits on a fallen target earn no second
  // kill reward.
  const bool killed = !deadBefore && IsDead();
  // Hitting oneself gives neither CP nor brave points. Otherwise both sides gain CP: the attacker
  // for dealing the hit, the target for taking it.
  if (attacker != nullptr && attacker != this) {
    attacker->AddCPOnHit(skill, true, killed, lastHitOverkill);
    AddCPOnHit(skill, false, false, false);
    AddBravePoints(attacker, killed);
  }
  // Marks only a stun that began with this hit; one that was already running does not set the flag
  // again.
  if (stunBefore <= 0 && status_ != nullptr && status_->stunTurns > 0) flags |= kFlagStunBegan;
  return finishApplied();
}

bool Object::ReflectDamage(Object* attacker, const datatable::SkillParam* skill, uint32_t hitFlags, int32_t hitId,
                           float hitInterval) {
  // The kHitReflected test ends the exchange after one return. Without it, two characters that
  // both reflect would keep calling each other.
  if (attacker == nullptr || skill == nullptr || chara_ == nullptr || (hitFlags & kHitReflected) != 0) return false;
  const uint32_t type = attacker->GetSkillTypeOf(*skill);
  // -1 means no reflection applies. A constant of 0 is still a reflection, one that returns no
  // damage. The magical case is tested first.
  int64_t percent = -1;
  if ((statusLetters & kReflectMagical) != 0 && (type & kHitsTypeMagical) == kHitsTypeMagical) {
    percent = datatable::GetConstantValue(111);
  } else if ((statusLetters & kReflectPhysical) != 0 && (type & kHitsTypePhysical) == kHitsTypePhysical) {
    percent = datatable::GetConstantValue(110);
  }
  if (percent < 0) return false;
  // The damage this hit would deal: every entry in test mode (no draws, nothing changed), the HP
  // damage of each summed.
  int64_t predicted = 0;
  for (const datatable::SkillEffect& effect : skill->effects) {
    if (effect.id == 0) continue;
    DamageResult preview;
    const int32_t values[3] = {effect.a, effect.b, effect.c};
    CheckEff(attacker, skill, effect.id, values, &preview, hitFlags | skill->letters, 0, kEffTest, 0);
    // Only each preview's main value is summed; its extras are left out, unlike in ApplySkillHit.
    if (preview.kind == DamageResult::kKindHpDamage) predicted += std::max(preview.value, 0);
  }
  // A stand-alone skill with a single fixed-damage effect, so the attacker suffers none of the
  // original's other effects. With 50 percent of a predicted 800 it deals 400. It lives on this
  // stack frame, so nothing may keep a pointer to it after the call.
  datatable::SkillParam returned{};
  returned.id = skill->id;
  returned.name = skill->name;
  returned.effects[0].id = kEffectFixedDamage;
  returned.effects[0].a = static_cast<int32_t>(std::clamp<int64_t>(percent * predicted / 100, 0, INT32_MAX));
  // Only a returned hit that lands counts as reflected. If the attacker wards it off, this returns
  // false and the caller goes on to apply the original hit to this target.
  return attacker->ApplySkillHit(this, &returned, hitFlags | kHitReflected, hitId, hitInterval, 0, 0) == kHitApplied;
}

// Called on the one who was hit; the attacker's side and this object's kind select the constant.
// The points go to the HUD, and are dropped when there is none.
void Object::AddBravePoints(Object* attacker, bool killed) {
  if (attacker == nullptr) return;
  const Manager* manager = Manager::GetInstance();
  Hud* hud = manager != nullptr ? manager->hud : nullptr;
  int64_t points = 0;
  if (!HitsTurnBattle()) {
    if (attacker->charaKind == kKindPlayer) {
      if (chara_ != nullptr) {
        points = datatable::GetConstantValue(killed ? 55 : 54);
      } else if (killed) {
        // An object without a character earns points only when the hit destroys it.
        points = datatable::GetConstantValue(52);
      }
    } else if (!attacker->IsPlayerSide(true) && charaKind == kKindPlayer) {
      points = datatable::GetConstantValue(56);
    }
  } else {
    if (manager == nullptr || (manager->startFlags & kHitsStartNoTactics) != 0) return;
    if (attacker->IsPlayerSide(true)) {
      if (chara_ == nullptr) {
        points = killed ? datatable::GetConstantValue(61) : 0;
      } else if (killed) {
        points = datatable::GetConstantValue(60);
      } else {
        // In a turn battle, the attacker's chosen target earns constant 58, and others caught in
        // the same action earn constant 59.
        const bool first = attacker->battleChara != nullptr && FlowCharaInfo(attacker->battleChara).target == chara_;
        points = datatable::GetConstantValue(first ? 58 : 59);
      }
      if (points > 0 && manager != nullptr && FlowBraveAttackMode(*manager) == kHitsBraveBurst) {
        // Integer halving, with a floor so that a hit worth points still gives one: 5 becomes 2
        // and 1 stays 1.
        points = std::max<int64_t>(points / 2, 1);
      }
    } else if (!attacker->IsPlayerSide(true) && IsPlayerSide(false)) {
      points = datatable::GetConstantValue(56);
    }
  }
  if (hud != nullptr && points != 0) hud->AddBravePoints(static_cast<int32_t>(std::clamp<int64_t>(points, INT32_MIN, INT32_MAX)));
}

// Called on the one who gains CP: dealt is true for the attacker and false for the target. The
// kill and overkill extras go only to the dealing side, and overkill counts only in turn battles.
void Object::AddCPOnHit(const datatable::SkillParam* skill, bool dealt, bool killed, bool overkill) {
  const bool turn = HitsTurnBattle();
  int64_t gain = 0;
  if (turn) {
    if (!dealt) {
      gain = datatable::GetConstantValue(3);
    } else {
      const bool brave = skill != nullptr && skill->id >= 69 && skill->id <= 71;
      gain = brave ? datatable::GetConstantValue(118)
                   : datatable::GetConstantValue(skill != nullptr && skill->kind == 1 ? 7 : 2);
      if (killed) gain += datatable::GetConstantValue(5);
      if (overkill) gain += datatable::GetConstantValue(4);
    }
  } else {
    gain = dealt ? datatable::GetConstantValue(0) : datatable::GetConstantValue(1);
    if (dealt && killed) gain += datatable::GetConstantValue(5);
  }
  if (IsPlayerSide(true)) {
    int64_t e = 100;
    PassiveEffect::Entry entries[PassiveEffect::kMaxEntries];
    const uint32_t count = PassiveEffect::CollectEntries(this, entries);
    for (uint32_t i = 0; i < count; ++i) {
      // Percentages are added, not multiplied: two entries of 150 give 100 + 50 + 50 = 200. Id
      // 1076 applies to both sides of a hit, 1075 only when taking one.
      if (entries[i].id == 1076 || (entries[i].id == 1075 && !dealt)) e += entries[i].a - 100;
    }
    if (turn && skill != nullptr && skill->kind == 3) e += datatable::GetConstantValue(8) - 100;
    e = std::max<int64_t>(e, 0);
    const int64_t scaled = gain * e / 100;
    // Keeps rounding from swallowing a bonus or a small gain: 5 at 110 percent computes to 5 and
    // is raised to 6, and 1 at 50 percent computes to 0 and is held at 1.
    gain = scaled == gain && gain != 0 && e > 100 ? gain + 1 : std::max<int64_t>(1, scaled);
  }
  if (gain != 0) AddCP(static_cast<int32_t>(std::clamp<int64_t>(gain, INT32_MIN, INT32_MAX)));
}

// Without a status no CP is stored, though the plates are still refreshed in a turn battle.
void Object::AddCP(int32_t amount) {
  if (HitsTurnBattle()) RefreshPlates();
  if (status_ != nullptr) status_->Apply(kStatusAddCp, amount);
}

void Object::AddEP(int32_t amount) {
  if (HitsTurnBattle()) RefreshPlates();
  if (status_ != nullptr) status_->Apply(kStatusAddEp, amount);
}

// Drops the references held in both lists. A null actor changes nothing, even if an object is
// given, and without an object the targets are left as they are.
void Object::ForgetActor(const chara::Actor* actor, const Object* actorObject) {
  if (actor == nullptr) return;
  // Walks from the end, so erasing an element cannot make the loop skip the one that moves into
  // its place. Duplicates are removed too.
  for (uint64_t i = targets.GetCount(); i-- > 0;) {
    if (actorObject != nullptr && targets[i] == actorObject) targets.Erase(&targets[i]);
  }
  for (uint64_t i = actors.GetCount(); i-- > 0;) {
    if (actors[i] == actor) actors.Erase(&actors[i]);
  }
}

}  // namespace tenvo::battle
