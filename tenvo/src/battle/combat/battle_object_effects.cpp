// The skill effect table: what one effect entry of a skill does to the entity it hits (damage,
// recovery, conditions, AT delay, revival, drains and the rest) in apply, test and no-random
// modes, and the two previews that predict damage and delay.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>

#include "battle/combat/battle_condition.h"
#include "battle/manager/battle_flow_link.h"
#include "battle/manager/battle_hud.h"
#include "battle/manager/battle_manager.h"
#include "battle/combat/battle_object.h"
#include "battle/combat/battle_skill_effect.h"
#include "battlestatus/battlestatus_record.h"
#include "core/debug/debug_print.h"
#include "datatable/chara/datatable_battle.h"
#include "datatable/chara/datatable_skill.h"
#include "datatable/manager/datatable_manager.h"
#include "datatable/text/datatable_name.h"
#include "platform/vectormath/vectormath.h"
#include "savedata/savedata_manager.h"
#include "scenario/scenario_flags.h"

namespace tenvo::battle {
namespace {

constexpr char kEffRefusedOnField[] = "CheckEff:: this skill dont use on field";
constexpr char kEffRefusedInTurn[] = "CheckEff:: this skill dont use on turn battle";
constexpr char kEffRecoveryAcrossSides[] = "SKILL_EFF_DAMAGE_RECOVERY_シリーズは、ダメージと同時には使えません";
constexpr char kEffFlagOutOfRange[] = "シナリオフラグ範囲外アクセス";
constexpr char kEffAniMissing[] = "Ani関数が見つかりません (chrid=%d)(%s)";

constexpr int32_t kEffLastType = 1046;
// Puts a chara at the front of the AT bar while keeping its delay just above zero.
constexpr float kEffZeroDelay = 0.00001f;
constexpr uint32_t kEffSkillNoConditions = 0x80000000u;
constexpr uint8_t kEffKindPowerFromCost = 12;
// A reflected skill comes back whatever wards the original attacker holds.
constexpr uint32_t kEffReflectedSkillLetters = 0x2000;
constexpr uint8_t kEffKindArts = 4;
constexpr uint8_t kEffKindSCraft = 3;
// Letter of the status row that makes EffDelayFactor read its factor from the condition table.
constexpr int32_t kEffOneTurnLetter = 0x200;
constexpr int32_t kEffDelayScaleRow = 49;
constexpr uint16_t kEffRevivalSkill = 60;
constexpr int32_t kEffMaxFlag = 0x7FFF;
constexpr uint32_t kEffMonsterKind = 3;

// Result kinds the effects add besides damage and recovery.
constexpr int32_t kEffResultEpLoss = 2;
constexpr int32_t kEffResultCpLoss = 3;
constexpr int32_t kEffResultResisted = 13;
constexpr int32_t kEffResultDelayed = 38;
constexpr int32_t kEffResultFirstTurn = 39;
constexpr int32_t kEffResultBuffsCancelled = 40;
constexpr int32_t kEffResultBonusStolen = 47;
// The equipment's rate of the charge a skill adds.
constexpr uint16_t kEffChargeRate = 263;
// The tactical bonus of a cancelled command.
constexpr uint32_t kEffTacticalCommandCancel = 4;

// Conditions the effects read or end.
constexpr uint32_t kEffCondStone = 3;
constexpr uint32_t kEffCondSleep = 4;
constexpr uint32_t kEffCondPierce = 11;
constexpr uint32_t kEffCondQuickTurn = 19;
constexpr uint32_t kEffCondCarried = 23;
constexpr uint32_t kEffCondClearsAilments = 26;
constexpr uint32_t kEffCondDelayResist = 49;
constexpr uint32_t kEffCondShield = 14;

bool EffTurnBattle() {
  const Manager* manager = Manager::GetInstance();
  return manager != nullptr && manager->turnBattleActive != 0;
}

uint32_t EffDraw() {
  Manager* manager = Manager::GetInstance();
  return manager != nullptr ? manager->Draw() : 0;
}

// lo + draw mod (hi − lo + 1); lo when the range is empty.
int32_t EffDrawRange(int32_t lo, int32_t hi) {
  // An empty range returns without a draw, unlike DamageDrawBetween, which uses one up even for
  // equal bounds. Swapping one helper for the other would shift the random sequence.
  if (hi <= lo) return lo;
  const auto span = static_cast<uint64_t>(int64_t{hi} - lo + 1);
  return static_cast<int32_t>(lo + static_cast<int64_t>(EffDraw() % span));
}

// A chance in percent: drawn only in apply mode; 0 always succeeds.
bool EffRolled(int32_t chance, uint8_t mode) {
  if (mode != Object::kEffApply || chance == 0) return true;
  // The draw is 0 to 99, so a chance of 30 succeeds on 0 to 29. A chance of 100 cannot fail but
  // still uses a draw, and a negative one never succeeds.
  return static_cast<int64_t>(EffDraw() % 100) < chance;
}

int32_t EffNarrow(int64_t value) { return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX)); }

int32_t EffPercent(int64_t value, int64_t percent) { return EffNarrow(value * percent / 100); }

// Posts a result that carries just a kind, for outcomes that are shown but have no number.
void EffAddCode(Object& target, int32_t kind, Object* source) {
  DamageResult code;
  code.kind = kind;
  target.AddResult(code, source);
}

// How much a delay of the owner stretches: the one-turn letter's chara takes the factor of
// condition row 49.
float EffDelayFactor(const Object& owner) {
  // A missing status, table row or condition row falls back to 1.0, which leaves the delay as it
  // is.
  const Status* status = owner.GetStatus();
  const datatable::StatusParam* row = status != nullptr ? Status::FindStatusRow(status->chrId) : nullptr;
  if (row == nullptr || (row->letters & kEffOneTurnLetter) == 0) return 1.0f;
  const datatable::ConditionInfoTableData* info = ConditionList::FindInfo(kEffDelayScaleRow);
  return info != nullptr ? info->hpLossFactor : 1.0f;
}

// The push of a delay effect of `base`: at least to just behind the next turn.
float EffDelayPush(const Object& owner, const CharaInfo& info, int32_t base) {
  // Speed comes from the entity in the battle's chara info when there is one, otherwise from the
  // owner. The factor is applied before the speed scaling.
  const float scaled = ScaleDelayBySpeed(static_cast<float>(base) * EffDelayFactor(owner),
                                         info.object != nullptr ? info.object->GetParam(Object::kParamSpd)
                                                                : owner.GetParam(Object::kParamSpd));
  return std::max(scaled, FlowTurnTiming(owner.battleChara));
}

bool EffSameSideKind(const Object& a, const Object& b) {
  // Compares only monster against non-monster, so the different player-side kinds count as one
  // side.
  return (a.charaKind == kEffMonsterKind) == (b.charaKind == kEffMonsterKind);
}

}  // namespace

// Carries out one skill effect on this entity and returns its class (damage, recovery, harmful and
// so on), or 0 when it did nothing worth reporting. kEffApply rolls chances, kEffNoRandom applies
// without these rolls, and kEffTest serves the previews. For most damage types only `result` is
// filled and HP is not taken here; 22 and 27 are the exceptions. The meaning of the three `values`
// changes with the type.
int32_t Object::CheckEff(Object* attacker, const datatable::SkillParam* skill, int32_t type, const int32_t values[3],
                         DamageResult* result, uint32_t effFlags, int32_t bonusRate, uint8_t mode,
                         uint8_t /*stunMode*/) {
  // The stun mode the skill hit passes holds nothing back: every damage type feeds the gauge by
  // the call mode, so a test never fills it and an applied hit always does.
  if (type <= 0 || type > kEffLastType) return 0;
  DamageResult scratch;
  DamageResult& out = result != nullptr ? *result : scratch;
  const bool turn = EffTurnBattle();
  const bool test = mode == kEffTest;
  // Both test and no-random modes compute damage without draws; they differ in whether state may
  // change, which `test` decides.
  const bool fixed = mode != kEffApply;
  const int32_t a = values[0];
  const int32_t b = values[1];
  const int32_t c = values[2];
  Status* const status = status_;
  const int32_t maxHp = GetParam(kParamMaxHp);
  const int32_t maxEp = status != nullptr ? status->maxEp : 0;

  // Turn-only types log the field refusal outside a turn battle and answer 0.
  const auto refusedOnField = [&]() {
    if (turn) return false;
    VRX_LOG(2, kEffRefusedOnField);
    return true;
  };
  const auto logTurnRefusal = [&]() {
    if (turn) VRX_LOG(2, kEffRefusedInTurn);
  };
  const auto inflict = [&](uint32_t condition, int32_t level, int32_t chance, int32_t turns, int32_t v1 = 0,
                           int32_t v2 = 0, int32_t v3 = 0) {
    // `sureChances` is set around the call for no-random mode and then put back, so the setting
    // does not leak into conditions added later.
    const uint8_t sure = conditions.sureChances;
    if (mode == kEffNoRandom) conditions.sureChances = 1;
    const bool added =
        conditions.AddCondition(attacker, skill, condition, level, chance, turns, v1, v2, v3, 0, nullptr) != nullptr;
    conditions.sureChances = sure;
    return added;
  };
  const auto feedStun = [&](int64_t amount, uint8_t stunStep) {
    AddStunGauge(attacker, skill, EffNarrow(amount), stunStep);
  };
  // Called after EP has been taken: a chant is cancelled once the chanter can no longer pay for
  // it. With a cost of 200 EP, a loss that leaves 150 ends it.
  const auto artsCheck = [&]() {
    if (battleChara == nullptr) return;
    const CharaInfo info = FlowCharaInfo(battleChara);
    if (info.pendingSkill == nullptr || info.pendingSkill->kind != kEffKindArts) return;
    int32_t cost[2] = {};
    GetSkillCost(info.pendingSkill, cost);
    if (GetParam(kParamCp) < cost[0] || GetParam(kParamEp) < cost[1]) FlowCancelAria(battleChara, true);
  };
  // Recover accepts only its apply mode, so no-random is passed on as apply; a test keeps its mode
  // and gets nothing.
  const auto recover = [&](int32_t amount, int32_t kind) {
    return Recover(attacker, skill, amount, &out, test ? mode : kEffApply, kind);
  };
  // The dead state is read before the recovery because only a change from dead to alive may place
  // the chara on the AT bar. On a living target this is an ordinary heal.
  const auto revive = [&](int32_t amount) {
    const bool wasDead = IsDead();
    recover(amount, DamageResult::kKindHpRecovery);
    if (!test && wasDead != IsDead() && !IsDead()) PlaceRevivedOnAtBar();
    return kEffRecovery;
  };

  switch (type) {
    case 3:
    case 4: {
      if (turn) {
        VRX_LOG(2, kEffRefusedInTurn);
        return 0;
      }
      // A skill whose type is plainly physical or magical decides over the effect's own type.
      const uint32_t skillType = attacker != nullptr && skill != nullptr ? attacker->GetSkillTypeOf(*skill) : 0;
      // Skill type 1 forces physical and 2 forces magical. Otherwise effect 3 is physical and
      // effect 4 magical.
      const bool physical = skillType == 0x1 || (skillType != 0x2 && type == 3);
      // CalcDamage returns 0 without an owner, so map objects get the same formula here, reading
      // defence straight from the status. Attack 100 at power 100 against defence 40 gives (500 -
      // 100) * 0.5 = 200.
      if (chara_ == nullptr) {
        // A map object: its status's defence against the attacker's power, without variance.
        if (attacker == nullptr || status == nullptr) return kEffDamage;
        const int64_t attack = attacker->GetParam(physical ? kParamStr : kParamAts);
        const float base = static_cast<float>(attack * a / 100);
        const float defence = static_cast<float>(physical ? status->def : status->adf);
        const float raw = std::trunc((base * 5.0f - defence * 2.5f) * 0.5f);
        out.value = std::isfinite(raw) ? EffNarrow(static_cast<int64_t>(std::clamp(raw, -2.0e9f, 2.0e9f))) : 0;
        out.kind = DamageResult::kKindHpDamage;
      } else {
        // Flag 0x8 without flag 0x1 selects the third value as the damage rate; in other cases it
        // is the second.
        const int32_t rate = (effFlags & 0x8) != 0 && (effFlags & 0x1) == 0 ? c : b;
        CalcDamage(attacker, skill, physical ? kDamageFieldPhysical : kDamageFieldMagical, a, rate, &out, effFlags,
                   fixed);
      }
      // Field hits feed the stun gauge only when really applied, and only if the hit came out as
      // HP damage.
      if (mode == kEffApply && out.kind == DamageResult::kKindHpDamage) feedStun(out.value, kEffApply);
      return kEffDamage;
    }
    case 5:
    case 6:
      logTurnRefusal();
      frameFlags |= type == 5 ? kFieldEffect5 : kFieldOnlySkillEffect;
      return 0;
    case 8: frameFlags |= kFieldEffect8; return 0;
    case 9: {
      logTurnRefusal();
      Manager* manager = Manager::GetInstance();
      // Only the player character fills the charge gauge. The equipment's rate is neutral at 100,
      // so 10 points at rate 150 become 15.
      if (attacker != nullptr && attacker->charaKind == kKindPlayer && manager != nullptr && manager->hud != nullptr) {
        const int64_t rate = attacker->passive.GetEffectRate(kEffChargeRate, 0);
        manager->hud->AddChargeGauge(EffNarrow(int64_t{a} * rate / 100));
      }
      return 0;
    }
    case 12:
    case 13:
    case 14:
    case 15:
    case 16:
    case 17:
    case 18:
    case 210: {
      if (refusedOnField()) return 0;
      // A skill of kind 12 carries its damage rate in the cost field; ReleaseReflections builds
      // its copies that way. For the rest the rate is 100, and `bonusRate` is added to either.
      const int32_t power = skill != nullptr && skill->kind == kEffKindPowerFromCost ? skill->cost : 100;
      // Types 12 to 18 double as damage types and are passed straight through; the draining type
      // 210 borrows the first turn type.
      CalcDamage(attacker, skill, type == 210 ? kDamageTurnFirst : type, a, power + bonusRate, &out, effFlags, fixed);
      int64_t dealt = out.value;
      // Extra element damage counts toward both stun and drain: 500 plus an extra of 100 with a
      // drain of 50 % returns 300 HP.
      for (uint32_t i = 0; i < out.extraCount; ++i) dealt += out.extras[i].amount;
      if (type == 210) {
        feedStun(dealt, mode);
        if (!test && attacker != nullptr) {
          DamageResult drained;
          // The attacker is its own caster here, so its own recovery bonuses apply. Recover only
          // fills `drained`, hence the separate AddResult for it.
          attacker->Recover(attacker, skill, EffPercent(dealt, b), &drained, kEffApply, DamageResult::kKindHpRecovery);
          attacker->AddResult(drained, attacker);
        }
      } else if (type != 18) {
        feedStun(dealt, mode);
      }
      if (!test && type != 210) {
        // Striking a petrified target gives a chance of 30 to add the pierce condition. That is no
        // part of the skill, so it is added with neither attacker nor skill.
        if (conditions.Has(kEffCondStone)) {
          conditions.AddCondition(nullptr, nullptr, kEffCondPierce, 0, 30, 0, 0, 0, 0, 0, nullptr);
        }
        // Being hit ends sleep. A test must not do this, or previewing a target would wake it.
        conditions.Remove(kEffCondSleep, true);
      }
      return kEffDamage;
    }
    case 20:
    case 23: {
      if (refusedOnField()) return 0;
      // A share of maximum HP, so defence plays no part. With 5000 HP and `a` of 10 it is 500, and
      // a nonzero `b` adds 0 to 50 more when applied.
      int64_t damage = int64_t{maxHp} * a / 100;
      if (b != 0 && mode == kEffApply) damage += std::max(0, EffDrawRange(0, EffNarrow(damage / 10)));
      out.value = EffNarrow(damage);
      out.kind = DamageResult::kKindHpDamage;
      feedStun(out.value, mode);
      return kEffDamage;
    }
    case 21:
      // The extra element damage itself is worked out in CalcDamage, which searches the skill for
      // this type; here only the class is reported.
      if (refusedOnField()) return 0;
      return kEffDamage;
    case 22:
    case 27: {
      // Type 22 takes a share of maximum HP, type 27 half of the current HP. Halving rounds down,
      // so 1 HP loses nothing.
      const int32_t loss = type == 22 ? EffPercent(maxHp, a) : GetParam(kParamHp) / 2;
      if (test) {
        out.value = loss;
        out.kind = DamageResult::kKindHpDamage;
        return kEffDamage;
      }
      // HP is taken right here, so the loss is posted as its own result and `out` is left alone.
      // Only a test reports it through `out`.
      AddHP(-loss, true);
      if (turn) {
        DamageResult lost;
        lost.value = loss;
        lost.kind = DamageResult::kKindHpDamage;
        AddResult(lost, attacker);
      }
      return kEffDamage;
    }
    case 24:
      out.value = a;
      out.kind = DamageResult::kKindHpDamage;
      return kEffDamage;
    case 25:
      logTurnRefusal();
      // The facing needs both positions, so a map object or a missing attacker keeps its yaw. The
      // frame flag is raised either way.
      if (chara_ != nullptr && attacker != nullptr) FaceKnockBackFrom(*attacker);
      frameFlags |= kKnockDownHit;
      return 0;
    case 26:
    case 28: {
      const int32_t loss = type == 26 ? EffPercent(maxEp, a) : GetParam(kParamEp) / 2;
      if (test) {
        out.value = loss;
        out.kind = kEffResultEpLoss;
        return kEffDamage;
      }
      AddEP(-loss);
      if (turn && battleChara != nullptr) {
        DamageResult lost;
        lost.value = loss;
        lost.kind = kEffResultEpLoss;
        AddResult(lost, attacker);
        // Must follow AddEP, because the check compares the cost with the EP that remains.
        artsCheck();
      }
      return kEffDamage;
    }
    case 31:
    case 32:
    case 33:
    case 34:
    case 35:
    case 36:
    case 37:
      if (refusedOnField() || test) return 0;
      // Subtracting 30 turns types 31 to 37 into conditions 1 to 7: type 33 is stone, 34 is sleep.
      // `a` is the chance, `b` the turns and `c` the level.
      return inflict(static_cast<uint32_t>(type - 30), c, a, b) ? kEffHarmful : 0;
    case 38:
    case 40:
      if (refusedOnField() || test) return 0;
      // Here `c` is no level but goes in as the third extra value. Conditions 8 and 10 differ in
      // class: 38 counts as harmful, 40 as positive.
      if (!inflict(static_cast<uint32_t>(type - 30), 0, a, b, 0, 0, c)) return 0;
      return type == 38 ? kEffHarmful : kEffPositive;
    case 39:
    case 50:
      if (refusedOnField() || test) return 0;
      if (!inflict(type == 39 ? 9u : 24u, 0, a, b)) return 0;
      return type == 39 ? kEffHarmful : 0;
    case 41:
    case 48:
      if (refusedOnField() || test) return 0;
      return inflict(type == 41 ? kEffCondPierce : kEffCondCarried, 0, a, 0) ? kEffHarmful : 0;
    case 43: {
      if (refusedOnField() || test) return 0;
      // Both results are stored before they are joined; putting the calls into the `||` would skip
      // condition 42 whenever 41 took hold.
      const bool first = inflict(41, c, a, b);
      const bool second = inflict(42, c, a, b);
      return first || second ? kEffHarmful : 0;
    }
    case 45: return ApplyDelay(attacker, skill, a, b, mode);
    case 46: {
      if (refusedOnField() || test || !EffRolled(a, mode)) return 0;
      if (battleChara != nullptr) FlowSetAtDelay(battleChara, kEffZeroDelay);
      // The quick-turn condition is added only when a chara uses this on itself, not when it moves
      // another forward.
      if (attacker == this) inflict(kEffCondQuickTurn, 0, 100, 0);
      EffAddCode(*this, kEffResultFirstTurn, attacker);
      return kEffPositive;
    }
    case 47: {
      if (refusedOnField() || test) return 0;
      if (skill != nullptr && (skill->letters & kEffSkillNoConditions) != 0) return 0;
      // Only a target with a skill pending can be interrupted. This comes before the roll, so an
      // idle target uses no draw.
      if (battleChara == nullptr || FlowCharaInfo(battleChara).pendingSkill == nullptr) return 0;
      if (!EffRolled(a, mode)) return 0;
      // The effect's own chance has already been rolled, so the resistance check is made at 100. A
      // resisted attempt is shown, while a failed roll above stays silent.
      if (conditions.CheckResistRate(11, 100, fixed) != ConditionList::kInflicted) {
        EffAddCode(*this, kEffResultResisted, attacker);
        return 0;
      }
      FlowCancelAria(battleChara, true);
      // Only player-side attackers earn the tactical bonus, and a manager flag can turn it off for
      // a battle.
      if (attacker != nullptr && attacker->IsPlayerSide(true)) {
        const Manager* manager = Manager::GetInstance();
        savedata::Manager* save = savedata::Manager::GetInstance();
        if (save != nullptr && (manager == nullptr || (manager->flags & Manager::kFlagNoTacticalBonus) == 0)) {
          save->AddTacticalBonus(kEffTacticalCommandCancel, save->NextTacticalBonusProgress(kEffTacticalCommandCancel));
        }
      }
      return kEffHarmful;
    }
    case 49:
      if (refusedOnField() || test) return 0;
      return conditions.Remove(kEffCondCarried, true) ? kEffHarmful : 0;
    case 80:
    case 81:
    case 82:
    case 83:
    case 84:
    case 85:
      if (refusedOnField() || test) return 0;
      // Types 80 to 85 become conditions 27 to 32. They report positive even if nothing was added,
      // unlike the group 86 to 91 below, which needs a success.
      inflict(static_cast<uint32_t>(type - 53), c, a, b);
      return kEffPositive;
    case 86:
    case 87:
    case 88:
    case 89:
    case 90:
    case 91:
      if (refusedOnField() || test) return 0;
      return inflict(static_cast<uint32_t>(type - 49), c, a, b) ? kEffHarmful : 0;
    case 92:
    case 93: {
      if (refusedOnField() || test || !EffRolled(a, mode)) return 0;
      const uint32_t first = type == 92 ? 27 : 37;
      bool any = false;
      // One roll covers all six conditions, which are then added with chance 100. The call stands
      // left of `||` so that it runs for each of them even after one succeeded.
      for (uint32_t condition = first; condition < first + 6; ++condition) any = inflict(condition, c, 100, b) || any;
      if (type == 92) return kEffPositive;
      return any ? kEffHarmful : 0;
    }
    case 94: {
      if (refusedOnField() || test) return 0;
      const HitEntry* entry = attacker != nullptr ? attacker->FindHitEntry(this) : nullptr;
      // Whether the buffs were cancelled is read from the attacker's hit entry, where CalcDamage
      // also looks before it lets a shield block. This branch only shows the outcome and plays the
      // animation.
      if (entry == nullptr || (entry->flags & HitEntry::kBuffsCancelled) == 0) {
        EffAddCode(*this, kEffResultResisted, attacker);
        return 0;
      }
      EffAddCode(*this, kEffResultBuffsCancelled, attacker);
      if (chara_ != nullptr && !FlowCharaFunction(battleChara, "btlcom.AniBtlBuffCancel")) {
        VRX_LOG(3, kEffAniMissing, status != nullptr ? static_cast<int>(status->chrId) : -1, "btlcom.AniBtlBuffCancel");
      }
      return kEffHarmful;
    }
    case 95:
    case 96:
      if (refusedOnField() || test || !EffRolled(a, mode)) return 0;
      RemoveConditionGroups(type == 95 ? 0x1u : 0x4u);
      return kEffRecovery;
    case 97:
    case 99:
      if (refusedOnField() || test) return 0;
      inflict(type == 97 ? 43u : 47u, type == 97 ? 0 : c, a, b);
      return kEffPositive;
    case 98:
    case 100:
      if (refusedOnField() || test) return 0;
      return inflict(type == 98 ? 44u : 48u, type == 98 ? 0 : c, a, b) ? kEffHarmful : 0;
    case 101:
      if (refusedOnField() || test) return 0;
      // 101 stores `c` as the first extra value and takes `b` as turns, while 102 passes 0 turns
      // and stores `b` as that value.
      inflict(45, 0, a, b, c);
      return kEffLasting;
    case 102:
      if (refusedOnField() || test) return 0;
      inflict(46, 0, a, 0, b);
      return kEffLasting;
    case 103:
      if (refusedOnField() || test) return 0;
      // The new condition goes in first, and existing ailments are cleared only if it took hold.
      if (inflict(kEffCondClearsAilments, 0, a, b)) RemoveConditionGroups(0x1u | 0x4u);
      return kEffLasting;
    case 110:
    case 111:
    case 112:
    case 113:
    case 114:
    case 115:
    case 116:
    case 117:
    case 118:
      if (refusedOnField() || test || !EffRolled(a, mode)) return 0;
      // Types 110 to 118 remove conditions 1 to 9, matching the types that inflict 31 to 39.
      // Finding nothing to remove returns 0.
      return conditions.Remove(static_cast<uint32_t>(type - 109), true) ? kEffRecovery : 0;
    case 120: return revive(EffPercent(maxHp, a));
    case 121: return revive(ArtsRecoveryAmount(attacker, a, b, mode));
    case 127: return revive(a);
    case 122:
    case 123:
    case 128:
      // These heals do not revive: a dead target keeps its state but the recovery class is still
      // returned. Revival is left to 120, 121 and 127.
      if (IsDead()) return kEffRecovery;
      recover(type == 122 ? a : type == 123 ? EffPercent(maxHp, a) : ArtsRecoveryAmount(attacker, a, b, mode),
              DamageResult::kKindHpRecovery);
      return kEffRecovery;
    case 124: recover(a, DamageResult::kKindEpRecovery); return kEffRecovery;
    case 125: recover(EffPercent(maxEp, a), DamageResult::kKindEpRecovery); return kEffRecovery;
    case 126: recover(a, DamageResult::kKindCpRecovery); return kEffRecovery;
    case 129:
    case 130:
    case 131:
      if (refusedOnField()) return 0;
      if (test) return 0;
      // Types 129 to 131 become conditions 20 to 22, with `a` as the first extra value and `b` as
      // turns.
      inflict(static_cast<uint32_t>(type - 109), 0, 100, b, a);
      return kEffRecovery | kEffPositive;
    case 140:
      if (refusedOnField() || test || !EffRolled(a, mode)) return 0;
      DropSepith(3, 0, b, false);
      return 0;
    case 141: {
      if (refusedOnField() || test || chara_ == nullptr) return 0;
      Manager* manager = Manager::GetInstance();
      if (manager == nullptr) return 0;
      // The manager keeps this flag between calls, so when an item runs on several targets the
      // later calls see what an earlier one did.
      bool done = manager->experienceItemApplied != 0;
      FlowGrantPartyLevelExperience(&done, a, b);
      manager->experienceItemApplied = done ? 1 : 0;
      return 16;
    }
    case 150:
    case 151:
    case 152:
    case 153:
    case 154:
      if (test || status == nullptr) return 0;
      // Types 150 to 154 are consecutive, and so must be the status codes counted from
      // kStatusBonus1First.
      status->Apply(static_cast<uint32_t>(kStatusBonus1First + (type - 150)), a);
      return kEffLasting;
    case 155:
      if (turn) {
        VRX_LOG(2, kEffRefusedInTurn);
        return 0;
      }
      if (test || status == nullptr) return 0;
      status->AddExp(a);
      return kEffLasting;
    case 200:
    case 201:
    case 202: {
      if (attacker != nullptr && !EffSameSideKind(*this, *attacker)) VRX_LOG(3, kEffRecoveryAcrossSides);
      // Uses the damage the attacker has already dealt, so the damaging hits must be added up
      // before this effect runs. Without an attacker the amount is 0.
      const int32_t amount = attacker != nullptr ? EffPercent(attacker->damageDealt, a) : 0;
      recover(amount, type == 200   ? DamageResult::kKindHpRecovery
                      : type == 201 ? DamageResult::kKindEpRecovery
                                    : DamageResult::kKindCpRecovery);
      return kEffRecovery;
    }
    case 211:
    case 212: {
      if (refusedOnField()) return 0;
      const bool ep = type == 211;
      const HitEntry* entry = attacker != nullptr ? attacker->FindHitEntry(this) : nullptr;
      // No more than the target holds can be drained: 30 EP against an `a` of 50 gives 30. The
      // block below makes it 0 for map objects and for a defended hit.
      int32_t amount = std::min(GetParam(ep ? kParamEp : kParamCp), a);
      if (chara_ == nullptr || attacker == nullptr || attacker->GetChara() == nullptr ||
          (entry != nullptr && (entry->flags & HitEntry::kDefended) != 0)) {
        amount = 0;
      }
      amount = std::max(amount, 0);
      out.value = amount;
      out.kind = ep ? kEffResultEpLoss : kEffResultCpLoss;
      if (mode == kEffApply) {
        if (ep) {
          AddEP(-amount);
        } else {
          AddCP(-amount);
        }
      }
      if (!test && attacker != nullptr) {
        DamageResult gained;
        attacker->Recover(attacker, skill, amount, &gained, kEffApply,
                          ep ? DamageResult::kKindEpRecovery : DamageResult::kKindCpRecovery);
        attacker->AddResult(gained, attacker);
      }
      if (ep && !test) artsCheck();
      return kEffDamage;
    }
    case 221:
      if (refusedOnField() || test || !EffRolled(a, mode)) return 0;
      if (attacker != nullptr && FlowStealAtBonus(battleChara, attacker->battleChara, true)) {
        EffAddCode(*this, kEffResultBonusStolen, attacker);
      }
      return 0;
    case 222:
    case 223:
    case 224:
      if (refusedOnField() || test) return 0;
      // Types 222 to 224 become conditions 16 to 18, with chance 100, `a` as turns and `b` as the
      // first extra value.
      inflict(static_cast<uint32_t>(type - 206), 0, 100, a, b);
      return kEffPositive;
    case 225: {
      if (refusedOnField()) return 0;
      int64_t amount = a;
      // The shield's strength grows with the caster's support bonus and then with the S-craft
      // ratio, which compound here: 1000 with 20 % becomes 1200, and a ratio of 150 makes that
      // 1800.
      if (attacker != nullptr) amount += int64_t{a} * attacker->support.GetSkillBonus(skill) / 100;
      if (attacker != nullptr && attacker->IsPlayerSide(true) && skill != nullptr && skill->kind == kEffKindSCraft &&
          attacker->sCraftRatio > 100) {
        amount += amount * (attacker->sCraftRatio - 100) / 100;
      }
      if (!test) inflict(kEffCondShield, 0, 100, 0, 0, EffNarrow(amount));
      return kEffPositive;
    }
    case 226:
      if (refusedOnField() || test) return 0;
      inflict(15, 0, 100, a);
      return kEffPositive;
    case 251:
      if (refusedOnField() || test || attacker == nullptr) return 0;
      ReleaseReflections(*attacker);
      return 0;
    case 254:
      if (refusedOnField() || test) return 0;
      if (a > kEffMaxFlag) {
        // A flag number that is too high is only logged, and 0 or less is ignored in silence; the
        // class returned is the same in each case.
        VRX_LOG(3, kEffFlagOutOfRange);
      } else if (a >= 1) {
        scenario::SetFlag(static_cast<uint32_t>(a));
      }
      return kEffLasting;
    case 255:
      if (refusedOnField() || test) return 0;
      FlowActiveVoice(a);
      return 0;
    case 256:
    case 257:
      if (refusedOnField() || test || attacker == nullptr || attacker->battleChara == nullptr || a < 0) return 0;
      FlowCharaCounter(attacker->battleChara, static_cast<uint32_t>(a), b, type == 257);
      return 0;
    case 1046:
      if (refusedOnField()) return 0;
      // Works only as a self-revival: the user must be the target and must be dead. It uses the
      // plain recovery, so there is no placement on the AT bar as with the other revivals.
      if (attacker != this || !IsDead()) return 0;
      recover(EffPercent(maxHp, a), DamageResult::kKindHpRecovery);
      {
        // EP and CP get their own results because `out` already holds the HP recovery, which they
        // would overwrite.
        DamageResult scratchEp;
        Recover(attacker, skill, EffPercent(maxEp, b), &scratchEp, test ? mode : kEffApply,
                DamageResult::kKindEpRecovery);
        DamageResult scratchCp;
        Recover(attacker, skill, c, &scratchCp, test ? mode : kEffApply, DamageResult::kKindCpRecovery);
      }
      return kEffRecovery;
    default: return 0;
  }
}

// Pushes this chara back on the AT bar if it passes the checks, in this order: mode and owner, the
// skill's letter, a waiting S-break, the condition resistance, then the equipment. The order
// matters, since a check that ends early saves the draws of the later ones.
int32_t Object::ApplyDelay(Object* attacker, const datatable::SkillParam* skill, int32_t chance, int32_t base,
                           uint8_t mode) {
  if (!EffTurnBattle()) {
    VRX_LOG(2, kEffRefusedOnField);
    return 0;
  }
  if (mode == kEffTest || battleChara == nullptr) return 0;
  if (skill != nullptr && (skill->letters & kEffSkillNoConditions) != 0) return 0;
  const CharaInfo info = FlowCharaInfo(battleChara);
  // A queued S-break keeps its place on the AT bar.
  if (info.sbreakWaiting) return 0;
  const int32_t r = conditions.CheckResistRate(12, chance, mode != kEffApply);
  // Only a nullified delay is shown as resisted; one that merely missed its chance returns without
  // a message.
  if (r == ConditionList::kNullified) EffAddCode(*this, kEffResultResisted, attacker);
  if (r != ConditionList::kInflicted) return 0;
  // The equipment's resistance is a roll of its own, which an application without draws skips.
  if ((mode == kEffApply && passive.ResistCondition(kEffCondDelayResist, chance)) || conditions.AlwaysResists()) {
    EffAddCode(*this, kEffResultResisted, attacker);
    return 0;
  }
  // The push is added to the delay the chara already has, so repeated delays build up.
  const float delay = EffDelayPush(*this, info, base);
  FlowSetAtDelay(battleChara, std::max(0.0f, delay + info.atDelay));
  EffAddCode(*this, kEffResultDelayed, attacker);
  // A delay that lands also tries to take over the target's AT bonus for the attacker.
  if (attacker != nullptr && FlowStealAtBonus(battleChara, attacker->battleChara, true)) {
    EffAddCode(*this, kEffResultBonusStolen, attacker);
  }
  return kEffHarmful;
}

// The recovery is `a` plus ATS * b * a / 1000. With ATS 500, `b` 10 and `a` 100 that is 500 + 100
// = 600, varied by up to 60 either way when applied. Other modes return the middle value, and no
// caster means `a` alone before the variation.
int32_t Object::ArtsRecoveryAmount(const Object* caster, int32_t a, int32_t b, uint8_t mode) const {
  const int32_t ats = caster != nullptr ? caster->GetParam(kParamAts) : 0;
  const auto scaled = static_cast<int64_t>(static_cast<float>(int64_t{ats} * b * a) / 1000.0f);
  const int32_t base = EffNarrow(std::max<int64_t>(0, scaled) + a);
  const int32_t spread = base / 10;
  const int32_t varied = mode == kEffApply ? base + EffDrawRange(-spread, spread) : base;
  return std::max(varied, 0);
}

// Turns this entity's knock-down facing toward the attacker, using only the horizontal offset. The
// angle is 0 along +z and grows toward +x, so an attacker straight along +x gives a quarter turn.
void Object::FaceKnockBackFrom(const Object& attacker) {
  const FieldAiLink* field = GetFieldAiLink();
  if (field == nullptr || field->charaPosition == nullptr || attacker.GetChara() == nullptr) return;
  const vmath::Vector3 offset = field->charaPosition(attacker.GetChara()) - field->charaPosition(chara_);
  const float length = std::sqrt(offset.x * offset.x + offset.z * offset.z);
  // Standing on the same spot gives no direction: the last facing stays.
  if (!(length > 0.0f)) return;
  knockDownYaw = std::atan2(offset.x / length, offset.z / length);
}

// Runs on the chara whose skill was reflected; `reflector` holds the queue. Entries aimed at other
// charas stay for their own call.
void Object::ReleaseReflections(Object& reflector) {
  if (chara_ == nullptr) return;
  for (uint64_t i = 0; i < reflector.reflectQueue.GetCount();) {
    // Copied by value, because the entry is still needed after its slot has been erased.
    const ReflectEntry entry = reflector.reflectQueue[i];
    if (entry.attacker != chara_ || entry.skill == nullptr) {
      ++i;
      continue;
    }
    // Taken off the queue before the hit, which may queue again.
    reflector.reflectQueue.Erase(reflector.reflectQueue.begin() + i);
    datatable::SkillParam copy = *entry.skill;
    copy.letters |= kEffReflectedSkillLetters;
    // Kind 12 makes CheckEff read `cost` as the damage rate, so a reflected power of 120 deals 120
    // %. The clamp keeps the value within the 16-bit field.
    copy.kind = kEffKindPowerFromCost;
    copy.cost = static_cast<int16_t>(std::clamp<int32_t>(entry.power, INT16_MIN, INT16_MAX));
    for (datatable::SkillEffect& effect : copy.effects) {
      // The release effect is blanked so that the returning hit does not release reflections
      // again, and the bonus theft so that it does not steal.
      if (effect.id == 251 || effect.id == 221) effect = datatable::SkillEffect{};
    }
    // The entity is passed as attacker to its own hit function, so the reflected skill strikes it
    // with its own values.
    ApplySkillHit(this, &copy, kHitReflected, -1, 0.0f, 0, 0);
  }
}

void Object::RemoveConditionGroups(uint32_t groupBits) {
  // Walks backwards so that removing an entry does not shift the ones still to be visited. One
  // Remove may take out several entries, hence the second bounds check.
  for (uint32_t i = conditions.entries.GetCount(); i-- > 0;) {
    if (i >= conditions.entries.GetCount()) continue;
    const uint32_t type = conditions.entries[i].type;
    // Bit 0x1 selects condition group 0 and bit 0x4 group 2; other bits select nothing.
    const bool listed = ((groupBits & 0x1) != 0 && ConditionList::InGroup(type, 0)) ||
                        ((groupBits & 0x4) != 0 && ConditionList::InGroup(type, 2));
    if (listed) conditions.Remove(type, true);
  }
}

void Object::PlaceRevivedOnAtBar() {
  if (battleChara == nullptr) return;
  // This snapshot is taken before FlowCharaRevived, so the test at the end asks whether the chara
  // was on the bar before the revival.
  const CharaInfo info = FlowCharaInfo(battleChara);
  float candidate = FlowCalcDelay(battleChara, kEffRevivalSkill);
  const Manager* manager = Manager::GetInstance();
  if (IsPlayerSide(true)) dropFlags = 0;
  if (manager != nullptr) {
    for (const Chara* other : manager->charas) {
      const CharaInfo otherInfo = FlowCharaInfo(other);
      const Status* otherStatus = otherInfo.object != nullptr ? otherInfo.object->GetStatus() : nullptr;
      // Moves the place behind each chara that is not stunned. Starting at 20, delays of 25 and 30
      // give 26 and then 31; met in reverse order they give 31 at once. As the candidate only
      // grows, one pass is enough in either order.
      if (otherStatus != nullptr && otherStatus->stunTurns == 0 && otherInfo.atDelay >= candidate) {
        candidate = otherInfo.atDelay + 1.0f;
      }
    }
  }
  FlowCharaRevived(battleChara);
  if (info.onAtBar) FlowSetAtDelay(battleChara, candidate);
}

// Runs the skill's effects in test mode into one shared `result`. Effects that write a value
// replace the earlier one, so the last of them is what the caller sees.
void Object::PreviewSkillEffects(Object* attacker, const datatable::SkillParam* skill, DamageResult* result,
                                 uint32_t effFlags, bool log) {
  if (skill == nullptr) return;
  const Status* targetStatus = status_;
  const Status* attackerStatus = attacker != nullptr ? attacker->GetStatus() : nullptr;
  Manager::BattleLog(log ? 2 : 0, "| [%d]%s(%s）-> [%d]%s (HP:%d)",
                     targetStatus != nullptr ? static_cast<int>(targetStatus->chrId) : -1, GetStatusName(),
                     skill->name != nullptr ? skill->name : "",
                     attackerStatus != nullptr ? static_cast<int>(attackerStatus->chrId) : -1,
                     attacker != nullptr ? attacker->GetStatusName() : "",
                     GetParam(kParamHp));
  for (const datatable::SkillEffect& effect : skill->effects) {
    const int32_t values[3] = {effect.a, effect.b, effect.c};
    CheckEff(attacker, skill, effect.id, values, result, effFlags, 0, kEffTest, 0);
  }
}

// Gives an empty string instead of null when the table, status or row is missing, so the result
// can go straight into a formatted log.
const char* Object::GetStatusName() const {
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  const datatable::NameTable* names = tables != nullptr ? tables->GetNameTable() : nullptr;
  const datatable::NameTableData* row = names != nullptr && status_ != nullptr ? names->FindData(status_->chrId) : nullptr;
  const char* name = row != nullptr ? datatable::NameTable::GetStatusName(row) : nullptr;
  return name != nullptr ? name : "";
}

// Estimates the place on the AT bar after `skill` as if its delays succeed, ignoring chance and
// resistance, and moves nothing. A null skill gives the current delay, and an entity outside the
// battle gives 0.
float Object::PredictDelay(const datatable::SkillParam* skill) const {
  if (battleChara == nullptr) return 0.0f;
  const CharaInfo info = FlowCharaInfo(battleChara);
  float delay = info.atDelay;
  if (skill == nullptr) return delay;
  for (const datatable::SkillEffect& effect : skill->effects) {
    if (effect.id == 45) delay += EffDelayPush(*this, info, effect.b);
  }
  // A second pass, so that a move to the front wins over delays wherever the two stand in the
  // skill's effect list.
  for (const datatable::SkillEffect& effect : skill->effects) {
    if (effect.id == 46) delay = kEffZeroDelay;
  }
  return delay;
}

}  // namespace tenvo::battle
