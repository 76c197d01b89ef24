// The combat entity's damage and recovery formulas: base damage from attack and defence with its
// variance, the field and turn-battle modifiers as percentages of the base, guard, rates, extra
// element damage, shields and forced values; and the S-craft power ratio.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "battle/manager/battle_flow_link.h"
#include "battle/manager/battle_manager.h"
#include "battle/combat/battle_object.h"
#include "battle/combat/battle_support_ability.h"
#include "battlestatus/battlestatus_record.h"
#include "datatable/chara/datatable_battle.h"
#include "datatable/chara/datatable_skill.h"
#include "datatable/manager/datatable_manager.h"
#include "datatable/manager/datatable_progress.h"

namespace tenvo::battle {
namespace {

constexpr uint32_t kDamageSkillFieldAttack = 3;
constexpr uint16_t kDamageEffectFieldPower = 261;
constexpr uint16_t kDamageEffectCraftCritical = 1057;
constexpr uint32_t kDamageEffectElement = 21;
// The battle chara's action state while it covers another, and the support-ability kind of a cover.
constexpr int32_t kDamageStateCovering = 49;
constexpr uint8_t kDamageSupportCover = 2;
constexpr uint32_t kDamageEffectUnblockable = 23;
constexpr uint8_t kDamageKindSCraft = 3;
constexpr uint8_t kDamageKindArts = 4;
constexpr uint32_t kDamageTypeBit = 0x20;
constexpr int32_t kDamageMissingRange = 10;

// x % of d, the product in 64 bits first, truncated toward zero.
int64_t DamagePercentOf(int64_t x, int64_t d) { return x * d / 100; }

// Saturates at the 32-bit limits, so an oversized intermediate stays large instead of changing
// sign.
int32_t DamageNarrow(int64_t value) { return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX)); }

int32_t DamageConstant(uint32_t id) { return datatable::GetConstantValue(id); }

bool DamageTurnBattle() {
  const Manager* manager = Manager::GetInstance();
  return manager != nullptr && manager->turnBattleActive != 0;
}

// Without a manager the draw is 0, which makes the range helpers below return their low end.
uint32_t DamageDraw() {
  Manager* manager = Manager::GetInstance();
  return manager != nullptr ? manager->Draw() : 0;
}

// lo + draw mod (hi - lo + 1) over the two bounds in either order.
int64_t DamageDrawBetween(int64_t a, int64_t b) {
  // For bounds 5 and -5 the span is 11: a draw of 13 leaves 2 and gives -3. Equal bounds still use
  // up one draw, so skipping the call for them would shift the battle's random sequence.
  const int64_t lo = std::min(a, b);
  const int64_t hi = std::max(a, b);
  return lo + static_cast<int64_t>(DamageDraw() % static_cast<uint64_t>(hi - lo + 1));
}

// The field random rate of a constant's range; a missing row keeps the rate of 10. A fixed hit
// takes the range's low end without a draw.
int64_t DamageFieldRate(uint32_t constant, bool fixed) {
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  const datatable::ConstantValueTable* constants = tables != nullptr ? tables->GetConstantValueTable() : nullptr;
  int32_t low = 0;
  int32_t high = 0;
  if (constants == nullptr || !constants->GetValuePair(constant, &low, &high)) return kDamageMissingRange;
  return fixed ? std::min(low, high) : DamageDrawBetween(low, high);
}

// Returns percentage points to add to the damage, so the 0 of a missing table means no adjustment.
int32_t DamageEnemyAdjust(int32_t levelDifference) {
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  const datatable::BattleSysTable* battle = tables != nullptr ? tables->GetBattleSysTable() : nullptr;
  return battle != nullptr ? battle->GetEnemyDamageAdjust(levelDifference) : 0;
}

// The sum of the values of the entity's equipment entries of `id`.
int64_t DamageEquipmentSum(const Object& object, uint16_t id) { return PassiveEffect::SumOf(&object, id); }

bool DamageHasEffect(const datatable::SkillParam* skill, uint32_t type) {
  if (skill == nullptr) return false;
  return std::any_of(std::begin(skill->effects), std::end(skill->effects),
                     [type](const datatable::SkillEffect& effect) { return effect.id == type; });
}

// The field damage rate the target's equipment sets (100: unchanged).
constexpr uint16_t kDamageEffectFieldTaken = 260;

constexpr int32_t kDamageAtBonusCritical = 4;
constexpr int32_t kDamageAtBonusArts = 6;

// The AT bonus of `effect` the entity's battle chara holds, into `value`; false when none.
bool DamageAtBonus(const Object& object, int32_t effect, int64_t* value) {
  // `value` is written only on success; callers keep their own default otherwise.
  int32_t held = 0;
  if (object.battleChara == nullptr || !FlowAtBonus(object.battleChara, effect, &held)) return false;
  *value = held;
  return true;
}

}  // namespace

// Looks up what this entity, as attacker, recorded about its hit on `target`; the damage and
// recovery formulas read the critical and buff-cancel flags from it, so the entry must exist
// before they run. Null when there is none. The pointer leads into the `hits` array itself.
const HitEntry* Object::FindHitEntry(const Object* target) const {
  for (uint32_t i = 0; i < hitCount && i < kMaxHitEntries; ++i) {
    if (hits[i].target == target) return &hits[i];
  }
  return nullptr;
}

void Object::AddResult(const DamageResult& result, Object* source) { results.Add(ResultEntry{result, source}); }

// Scales `value` by this entity's efficacy for elements 1 to 7: 400 at an efficacy of 150 becomes
// 600. Outside that range, or without an owner, status or table row, the value comes back
// unchanged.
int32_t Object::GetElementRate(uint32_t element, int32_t value) const {
  if (chara_ == nullptr || status_ == nullptr || element < 1 || element > 7) return value;
  const datatable::StatusParam* row = Status::FindStatusRow(status_->chrId);
  if (row == nullptr) return value;
  return DamageNarrow(int64_t{value} * row->GetElementEfficacy(element) / 100);
}

// Weak means an efficacy strictly above 100, and only for skills whose type carries the bit tested
// here; at exactly 100 the element is neutral.
bool Object::IsElementWeak(const datatable::SkillParam* skill) const {
  if (skill == nullptr || status_ == nullptr || (datatable::GetSkillType(*skill) & kDamageTypeBit) == 0) return false;
  if (skill->element < 1 || skill->element > 7) return false;
  const datatable::StatusParam* row = Status::FindStatusRow(status_->chrId);
  return row != nullptr && row->GetElementEfficacy(skill->element) > 100;
}

// Works out a hit on this entity without touching its HP: attack and defence give a base, variance
// gives D, the field or turn branch adds its modifiers, then shields, `rate` and forced values
// settle the final number. `power` is a percentage of the attack. With `fixed` set no draw is made
// and neither shields nor forced values are used up, which is what previews rely on.
int32_t Object::CalcDamage(Object* attacker, const datatable::SkillParam* skill, int32_t damageType, int32_t power,
                           int32_t rate, DamageResult* result, uint32_t damageFlags, bool fixed) {
  // Leaves before `result` is touched, so the caller's previous contents remain in it.
  if (chara_ == nullptr || attacker == nullptr || attacker->chara_ == nullptr || status_ == nullptr ||
      attacker->status_ == nullptr) {
    return 0;
  }
  DamageResult scratch;
  DamageResult& out = result != nullptr ? *result : scratch;

  // Attack and defence.
  int64_t base = 0;
  int64_t defence = 0;
  const bool physical = damageType == kDamageFieldPhysical || (damageType >= 12 && damageType <= 14);
  const bool magical = damageType == kDamageFieldMagical || (damageType >= 15 && damageType <= kDamageTurnLast);
  if (physical || magical) {
    int64_t attack = attacker->GetParam(physical ? kParamStr : kParamAts);
    defence = GetParam(physical ? kParamDef : kParamAdf);
    if (magical) out.flags |= DamageResult::kMagical;
    // The charge flags count only for their own damage types: 13 and 16 take the weak charge's
    // percentage, 14 and 17 the strong one's. The attack is raised before `power` is applied.
    if ((damageType == 13 || damageType == 16) && (damageFlags & kDamageChargedWeak) != 0) {
      attack = DamagePercentOf(attack, DamageConstant(21));
    } else if ((damageType == 14 || damageType == 17) && (damageFlags & kDamageChargedStrong) != 0) {
      attack = DamagePercentOf(attack, DamageConstant(22));
    }
    base = DamagePercentOf(attack, power);
  }

  // Base damage with its variance, in single precision as the formula was tuned.
  const float raw = (static_cast<float>(base) * 5.0f - static_cast<float>(defence) * 2.5f) * 0.5f;
  // Infinity and NaN become 0, and the clamp keeps the value inside what a 64-bit integer can
  // hold, because converting an out-of-range float is undefined.
  const int64_t e = std::isfinite(raw) ? static_cast<int64_t>(std::clamp(std::trunc(raw), -1.0e15f, 1.0e15f)) : 0;
  // The swing is a tenth either way: E = 375 gives -37 to 37, so D lies between 338 and 412. A
  // fixed hit takes the low end, 338.
  const int64_t variance = fixed ? e / -10 : DamageDrawBetween(e / 10, e / -10);
  const int64_t d = std::max<int64_t>(0, e + variance);
  Manager::BattleLog(0, "CalcDamage: base %lld, defence %lld, E %lld, D %lld", static_cast<long long>(base),
                     static_cast<long long>(defence), static_cast<long long>(e), static_cast<long long>(d));

  int64_t m = 0;
  bool absorbed = false;
  bool nullified = false;
  if (damageType == kDamageFieldPhysical || damageType == kDamageFieldMagical) {
    int64_t dmg = d;
    if ((damageFlags & kDamageFieldBoost) != 0) {
      // Bonuses here are percentages of D, not of the running total, so they add up instead of
      // compounding. A constant of 120 with D = 500 adds 100.
      dmg = d + DamagePercentOf(DamageConstant(85) - 100, d);
      out.flags |= DamageResult::kFieldBoost;
    }
    if ((damageFlags & kDamageStunBonus) != 0 && status_->IsStunFull()) dmg += DamagePercentOf(DamageConstant(73) - 100, d);
    int64_t r = 100;
    if (skill != nullptr && skill->id == kDamageSkillFieldAttack) {
      r = attacker->passive.GetEffectRate(kDamageEffectFieldPower, 0);
    }
    // Both rates are neutral at 100, but they pull in opposite directions: the attacker's surplus
    // adds damage, while a target's rate of 120 takes off 20 % of D.
    dmg += DamagePercentOf(r - 100, d) - DamagePercentOf(passive.GetEffectRate(kDamageEffectFieldTaken, 0) - 100, d);
    m = std::max<int64_t>(0, dmg);
    if ((damageFlags & kDamageFieldBoost) == 0) {
      // At most one random rate applies, and the attacking party member is checked first, so a
      // party member hitting another uses range 76. Boosted hits skip this block altogether.
      if (attacker->charaKind == kKindPartyMember) {
        m = DamageFieldRate(76, fixed) * m / 100;
        out.flags |= DamageResult::kFieldRandomRate;
      } else if (charaKind == kKindPartyMember) {
        m = DamageFieldRate(status_->controlMode == 2 ? 75 : 74, fixed) * m / 100;
        out.flags |= DamageResult::kFieldRandomRate;
      }
    }
    // The difference is attacker level minus target level, so level 20 against level 15 looks up
    // 5. Only player-side attackers get it, and a letter on the target can switch it off.
    if (attacker->IsPlayerSide(true) && (statusLetters & kLetterNoLevelAdjust) == 0) {
      m += DamagePercentOf(DamageEnemyAdjust(DamageNarrow(int64_t{attacker->status_->level} - status_->level)), d);
    }
    // This rate multiplies the total reached so far, unlike the additive bonuses above it, so it
    // has to stay after them.
    if (IsPlayerSide(true)) m = DamagePercentOf(m, attacker->status_->damageRate[0]);
  } else if (damageType >= kDamageTurnFirst && damageType <= kDamageTurnLast) {
    const uint8_t kind = skill != nullptr ? skill->kind : 0;
    // Extra element damage is left to skill kinds 1 to 4 and is withheld from the last turn damage
    // type.
    const bool extra = damageType != kDamageTurnLast && kind >= 1 && kind <= 4;
    const uint32_t element = skill != nullptr ? skill->element : 0;
    // Only the starting value carries the element rate; the bonuses below are taken from plain D.
    // D = 1000 with efficacy 150 and a 20 % bonus gives 1500 + 200 = 1700, not 1800.
    int64_t f = GetElementRate(element, DamageNarrow(d));
    if (kind == kDamageKindArts) {
      out.flags |= DamageResult::kArts;
      out.element = static_cast<uint16_t>(element);
      if (IsElementWeak(skill)) out.flags |= DamageResult::kElementWeak;
    }
    // A target that stands in for another (action state 49) takes more from each cover ability
    // that fired for it this battle.
    int64_t cover = 0;
    if (battleChara != nullptr && FlowCharaInfo(battleChara).state == kDamageStateCovering) {
      for (const SupportActivation& activation : support.activations) {
        if (activation.row == nullptr || activation.row->kind != kDamageSupportCover) continue;
        // The stored bonus is neutral at 100, so a row with 130 contributes 30 points, and several
        // fired rows add together.
        cover += int64_t{activation.row->bonus} - 100;
      }
    }
    f += DamagePercentOf(passive.GetDamageBonus(attacker, skill), d) +
         DamagePercentOf(attacker->support.GetSkillBonus(skill), d) + DamagePercentOf(cover, d);
    const bool attackerPlayer = attacker->IsPlayerSide(true);
    // The ratio is the one UpdateSCraftRatio last stored on the attacker; it is not recomputed for
    // the hit.
    if (attackerPlayer && kind == kDamageKindSCraft && attacker->sCraftRatio > 100) {
      f += DamagePercentOf(attacker->sCraftRatio - 100, d);
    }
    if (attackerPlayer && (statusLetters & kLetterNoLevelAdjust) == 0) {
      f += DamagePercentOf(DamageEnemyAdjust(DamageNarrow(int64_t{attacker->status_->level} - status_->level)), d);
    }
    if (status_->stunTurns > 0) f += DamagePercentOf(DamageConstant(19) - 100, d);
    const HitEntry* hit = attacker->FindHitEntry(this);
    // The critical was decided earlier and is only read here. A fixed hit ignores it, so a preview
    // shows the ordinary damage.
    if (!fixed && hit != nullptr && (hit->flags & HitEntry::kCritical) != 0) {
      int64_t c = DamageConstant(20);
      // The equipment's critical bonus goes to the three craft kinds, not to arts, and only in a
      // turn battle. It raises the percentage itself, before 100 is subtracted.
      if (DamageTurnBattle() && kind >= 1 && kind <= 3) c += DamageEquipmentSum(*attacker, kDamageEffectCraftCritical);
      int64_t bonus = 0;
      if (DamageAtBonus(*attacker, kDamageAtBonusCritical, &bonus)) c += bonus;
      f += DamagePercentOf(c - 100, d);
      out.flags |= DamageResult::kCritical;
    }
    int64_t artsBonus = 0;
    // The test for a positive bonus matters because a held value of 0 would otherwise subtract the
    // whole of D.
    if (kind == kDamageKindArts && DamageAtBonus(*attacker, kDamageAtBonusArts, &artsBonus) && artsBonus > 0) {
      f += DamagePercentOf(artsBonus - 100, d);
    }
    // Halves everything gathered so far, so guarding also weakens the critical and support
    // bonuses. Through truncation 301 loses 150 and leaves 151.
    if ((flags & kFlagDefending) != 0) f += f * -50 / 100;
    // Exactly one of three rates closes the sum: the target's own for enemies, the battle level's
    // for a confused player-side attacker hitting its own side, and the attacker's otherwise.
    if (!IsPlayerSide(true)) {
      f = DamagePercentOf(f, status_->damageRate[3]);
    } else if (attackerPlayer && attacker->conditions.Has(kConditionConfused)) {
      const BattleLevelRows& levels = CurrentBattleLevels();
      f = DamagePercentOf(f, levels.hasTurn ? levels.turn[2] : 100);
    } else {
      f = DamagePercentOf(f, attacker->status_->damageRate[2]);
    }
    const int64_t q = f;
    if (extra && !fixed && skill != nullptr) {
      for (const datatable::SkillEffect& effect : skill->effects) {
        if (effect.id != kDamageEffectElement) continue;
        // Taken from the modified damage before shields, then scaled by the target's efficacy for
        // that element. With 1000 damage, neutral efficacy and `effect.b` of 20 it comes to 200.
        const int64_t x = std::max<int64_t>(0, DamagePercentOf(GetElementRate(static_cast<uint32_t>(effect.a), DamageNarrow(q)), effect.b));
        if (out.extraCount < DamageResult::kMaxExtras) {
          // Amounts for an element already listed are merged into its slot, so each id appears
          // once.
          DamageResult::Extra* slot = std::find_if(out.extras, out.extras + out.extraCount,
                                                   [&effect](const DamageResult::Extra& e) { return e.id == effect.a; });
          if (slot == out.extras + out.extraCount) {
            slot = &out.extras[out.extraCount++];
            *slot = DamageResult::Extra{effect.a, 0};
          }
          slot->amount = DamageNarrow(int64_t{slot->amount} + x);
        }
        // Only the first extra-element effect of a skill counts.
        break;
      }
    }
    m = std::max<int64_t>(0, q);
    const bool pierce = conditions.Has(kConditionPierce) || DamageHasEffect(skill, kDamageEffectUnblockable);
    // A shield is skipped when the target is pierced, when the skill is unblockable, or when this
    // hit has cancelled the target's buffs; the last is known only through the hit entry.
    if (!pierce && (hit == nullptr || (hit->flags & HitEntry::kBuffsCancelled) == 0)) {
      for (uint32_t i = 0; i < conditions.entries.GetCount(); ++i) {
        ConditionEntry& shield = conditions.entries[i];
        if (shield.type != kConditionShield || shield.suspended != 0) continue;
        // The barrier keeps what is left of it in `shield`, where the plates read it too.
        const int64_t amount = shield.shield;
        // A shield of 300 against 500 damage drops to 0 and lets 200 through; against 200 it keeps
        // 100 and lets nothing through. The strength is read into `amount` first because ending
        // the condition may remove the entry that `shield` refers to.
        if (!fixed) {
          shield.shield = DamageNarrow(std::max<int64_t>(0, amount - m));
          if (shield.shield == 0) conditions.EndCondition(kConditionShield, true);
        }
        const int64_t passes = std::max<int64_t>(0, m - amount);
        if (passes == 0) {
          out.kind = DamageResult::kKindGuard;
          // A fully blocked hit loses its extra element damage too. The blocked amount is posted
          // as a result of its own, while `out` reports the guard.
          out.extraCount = 0;
          DamageResult taken;
          taken.value = DamageNarrow(m);
          taken.kind = DamageResult::kKindHpDamage;
          AddResult(taken, nullptr);
          absorbed = true;
        }
        m = passes;
        // Only the first active shield absorbs. Leaving the loop here also avoids walking the list
        // after EndCondition may have changed it.
        break;
      }
    }
    // TryAbsorb comes last in the condition, so it is not asked about a piercing or unblockable
    // hit, and it is given the damage left after the shield.
    if (!conditions.Has(kConditionPierce) && !DamageHasEffect(skill, kDamageEffectUnblockable) &&
        passive.TryAbsorb(attacker, skill, DamageNarrow(m))) {
      m = 0;
      nullified = true;
    }
  }

  // A `rate` of 0 means that no rate was given, not that the damage is nil.
  if (rate != 0) m = DamagePercentOf(rate, m);
  int64_t value = std::max<int64_t>(0, m);
  // The coin is for hits whose D was already 0, which then deal 0 or 1. Damage brought to 0 by
  // later modifiers stays 0, and so does an absorbed or nullified hit.
  if (value < 1 && d == 0 && !absorbed && !nullified) {
    // A preview takes the coin's low side: it never draws from the battle's generator.
    value = fixed ? 0 : DamageDraw() & 1;
    out.kind = DamageResult::kKindHpDamage;
  } else if (!absorbed && !nullified) {
    out.kind = DamageResult::kKindHpDamage;
  }
  // A queued value replaces the computed one, even after a block, and is consumed from the front.
  // Previews leave the queue alone, so the real hit finds it.
  if (DamageTurnBattle() && !fixed && !forcedValues.IsEmpty()) {
    value = forcedValues[0];
    forcedValues.Erase(&forcedValues[0]);
  }
  out.value = DamageNarrow(value);
  return out.value;
}

namespace {

// The recovery of one kind before the target receives it; `forced` takes a forced value for HP.
int64_t DamageRecoveryAmount(Object& target, Object* caster, const datatable::SkillParam* skill, int64_t amount,
                             DamageResult& out, bool forced) {
  // Without a caster there are no bonuses to look up, and the amount passes through as it is.
  if (caster == nullptr) return amount;
  int64_t d = amount + amount * PassiveEffect::GetRecoveryBonus(caster, skill) / 100;
  const HitEntry* hit = caster->FindHitEntry(&target);
  const bool turn = DamageTurnBattle();
  if (hit != nullptr && (hit->flags & HitEntry::kCritical) != 0) {
    int64_t c = DamageConstant(20);
    int64_t bonus = 0;
    if (turn && DamageAtBonus(*caster, kDamageAtBonusCritical, &bonus)) c += bonus;
    out.flags |= DamageResult::kCritical;
    // Like the damage bonuses, this is a share of the original amount: a constant of 150 adds 100
    // to a recovery of 200.
    d += amount * (c - 100) / 100;
  }
  // Outside a turn battle the calculation ends here, leaving out AT bonuses, forced values and the
  // caster's support bonus.
  if (!turn) return d;
  int64_t artsBonus = 0;
  if (skill != nullptr && skill->kind == kDamageKindArts && DamageAtBonus(*caster, kDamageAtBonusArts, &artsBonus) &&
      artsBonus > 0) {
    d += amount * (artsBonus - 100) / 100;
  }
  // Forced values share one queue with damage. Callers pass `forced` for HP only, so an EP or CP
  // recovery does not use up a value meant for HP.
  if (forced && !target.forcedValues.IsEmpty()) {
    const int64_t value = target.forcedValues[0];
    target.forcedValues.Erase(&target.forcedValues[0]);
    return value;
  }
  return d + amount * caster->support.GetSkillBonus(skill) / 100;
}

}  // namespace

// Computes the recovery, writes it to `result` and gives it to this entity at once, unlike
// CalcDamage. Modes other than 0 return before any of that, so a forced value is never consumed by
// a preview. It does not post to `results`; that is left to the caller.
int32_t Object::Recover(Object* caster, const datatable::SkillParam* skill, int32_t amount, DamageResult* result,
                       uint8_t mode, int32_t kind) {
  // A map object takes no recovery; an entity on a roster record has no owner but does.
  if (mode != 0 || (chara_ == nullptr && !onRosterRecord)) return 0;
  DamageResult scratch;
  DamageResult& out = result != nullptr ? *result : scratch;
  const bool hp = kind == DamageResult::kKindHpRecovery;
  const int32_t given = DamageNarrow(DamageRecoveryAmount(*this, caster, skill, amount, out, hp));
  // This is the computed amount. What AddHP, AddEP or AddCP makes of it is not read back, so it is
  // not a measure of the gauge's change.
  out.value = given;
  out.kind = kind;
  if (hp) {
    AddHP(given, false);
  } else if (kind == DamageResult::kKindEpRecovery) {
    AddEP(given);
  } else {
    // Kinds that are neither HP nor EP end up as CP.
    AddCP(given);
  }
  return given;
}

// Stores the power ratio for the CP held at this moment. It must run before the S-craft's cost is
// taken, or the ratio would reflect the emptied gauge. Without a table it is 100, which CalcDamage
// treats as no bonus.
int32_t Object::UpdateSCraftRatio() {
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  const datatable::BattleSysTable* battle = tables != nullptr ? tables->GetBattleSysTable() : nullptr;
  sCraftRatio = battle != nullptr ? battle->GetSCraftDamageRatio(GetParam(kParamCp), 100) : 100;
  return sCraftRatio;
}

}  // namespace tenvo::battle
