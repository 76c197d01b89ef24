// The AI's choice of an interrupt skill: at battle start, after a turn, at the owner's death and
// after slip damage, routine 0 (and the routines it calls) is scanned for an algorithm made for
// that moment.
#include <cstdint>

#include "battle/combat/battle_condition.h"
#include "battle/manager/battle_manager.h"
#include "battle/combat/battle_object.h"
#include "battlestatus/battlestatus_record.h"
#include "battleflow/ai/battleflow_ai.h"
#include "battleflow/chara/battleflow_chara.h"
#include "chara/actor/chara_actor.h"
#include "core/debug/debug_print.h"
#include "core/templates/vrx_array.h"
#include "datatable/chara/datatable_battle.h"
#include "datatable/manager/datatable_manager.h"

namespace tenvo::battle {
namespace {

// Conditions of this group keep skill 1074 back unless its algorithm carries letter A.
constexpr uint32_t kInterruptHoldGroup = 5;
// Charas of this actor kind in an S-break turn keep every interrupt back.
constexpr uint32_t kInterruptSBreakKind = chara::kCharaKindMonster;

bool InterruptCarriesGroup(const Object* object, uint32_t group) {
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  const datatable::ConditionInfoTable* info = tables != nullptr ? tables->GetConditionInfoTable() : nullptr;
  if (object == nullptr || info == nullptr) return false;
  for (const uint8_t condition : info->GetConditions(group)) {
    if (object->conditions.Has(condition)) return true;
  }
  return false;
}

// The conditions an interrupt choice is made for: the script check and the after-turn kinds.
bool InterruptConditionKind(uint32_t condition) {
  return condition == BattleAI::Use::kCheckFunction ||
         (condition >= BattleAI::Use::kTurnEndHp && condition <= BattleAI::Use::kTurnEndSelfCondition);
}

bool InterruptIsCall(uint32_t skillId) {
  return skillId >= BattleAI::kSkillCallFirst && skillId <= BattleAI::kSkillGate;
}

}  // namespace

const datatable::SkillParam* BattleAI::ChooseInterrupt(chara::Actor* actor, uint32_t context, Chara** target) {
  if (target != nullptr) *target = nullptr;
  if (routines.IsEmpty()) return nullptr;
  Chara* chara = owner != nullptr ? owner->battleChara : nullptr;
  Object* object = chara != nullptr ? chara->GetObject() : nullptr;
  Manager* manager = Manager::GetInstance();
  if (chara == nullptr || manager == nullptr) return nullptr;

  if (context != Context::kOwnerDied) {
    if (object != nullptr && object->IsDead()) return nullptr;
    for (const Manager::InsertEntry& entry : manager->insertQueue) {
      if (entry.skill != nullptr && entry.skill->id == kSkillInterrupt) return nullptr;
    }
    for (const Chara* other : manager->charas) {
      if (other->actor != nullptr && other->actor->kind == kInterruptSBreakKind && other->sbreakTurn != 0) {
        return nullptr;
      }
    }
  }

  bool wanted = false;
  for (const Routine* routine : routines) {
    for (const Algo& algo : routine->algos) wanted = wanted || InterruptConditionKind(algo.useCondition);
  }
  if (!wanted) return nullptr;

  Routine* scanned = FindRoutine(0);
  if (scanned == nullptr) return nullptr;
  manager->TraceAI(0, kTraceAiInterruptStart, owner->GetDisplayName(),
                   object != nullptr ? object->GetParam(Object::kParamHpPercent) : 0);

  vrx::FixedArray<RoutineReturn, kMaxSuspended> stack;
  uint32_t index = 0;
  uint32_t switches = 0;
  bool strict = true;
  bool closed = false;
  for (;;) {
    if (index >= scanned->algos.GetCount()) {
      if (stack.IsEmpty()) return nullptr;
      const RoutineReturn back = stack[stack.GetCount() - 1];
      stack.Erase(stack.GetData() + stack.GetCount() - 1);
      scanned = back.routine;
      index = back.algoIndex + 1;
      strict = true;
      continue;
    }
    Algo& algo = scanned->algos[index];
    const uint32_t at = index++;
    if ((algo.flags & AlgoFlag::kWhileHolding) != 0 && chara->FindHeldChara() == nullptr) continue;
    if ((algo.flags & AlgoFlag::kWhileNoneHeld) != 0 && chara->FindHeldChara() != nullptr) continue;
    const bool endsConditions = (algo.flags & AlgoFlag::kEndConditions) != 0;
    if (algo.skillId == kSkillInterrupt) {
      if (manager->GetNextTurnChara(true) == chara) continue;
      if (!endsConditions && InterruptCarriesGroup(object, kInterruptHoldGroup)) continue;
    }
    const datatable::SkillParam* skill = chara->FindSkill(algo.skillId);
    if (skill == nullptr) continue;
    if (closed) {
      closed = algo.skillId == kSkillGate;
      strict = true;
      continue;
    }
    manager->TraceAI(0, kTraceAiAlgo, static_cast<int>(at), static_cast<int>(algo.skillId),
                     static_cast<int>(algo.percent), static_cast<int>(algo.uses), static_cast<int>(algo.maxUses),
                     static_cast<int>(algo.elapsed), skill->name != nullptr ? skill->name : "");
    if (algo.skillId == kSkillGate) closed = true;
    const bool stunned = chara->IsStunned();
    if (stunned && !endsConditions) continue;
    const bool call = InterruptIsCall(algo.skillId);
    if (!CheckAlgo(actor, skill, &algo, &algo, call ? false : strict, context, false) || !CanUseSummonSkill(skill)) {
      strict = true;
      continue;
    }
    ++algo.uses;
    algo.elapsed = 0;
    if (algo.skillId == kSkillGate) {
      closed = false;
      strict = false;
      continue;
    }
    if (call) {
      const auto id = static_cast<int32_t>(algo.skillId - kSkillCallFirst);
      if (id == scanned->id) {
        index = scanned->algos.GetCount();  // calling itself ends the routine
        continue;
      }
      Routine* called = FindRoutine(id);
      if (called == nullptr) return nullptr;
      if (++switches > kMaxRoutineSwitches) {
        VRX_LOG(3, kMessageAiRoutineCycle, GetScriptName());
        return nullptr;
      }
      if (!stack.IsFull()) stack.Add(RoutineReturn{scanned, at});
      scanned = called;
      index = 0;
      continue;
    }

    uint32_t function = 0;
    const char* aniName = skill->string144 != nullptr ? skill->string144 : "";
    if (owner->FindAniFunction(aniName, &function) == nullptr) {
      VRX_LOG(3, kMessageAiAniMissing, owner->GetDisplayName(), aniName);
      continue;
    }
    bool dropped = false;
    switch (algo.targetKind) {
      case Target::kSelf:
      case Target::kNone: break;
      case Target::kTurnChara: {
        if ((skill->targetShape & Chara::kShapeSingle) == 0) break;
        Chara* acting = manager->actingChara;
        if (acting == nullptr || acting->actor == nullptr) {
          dropped = true;
          break;
        }
        float reach = skill->value36;
        const int32_t itemReach = object != nullptr ? object->GetParam(Object::kParamItemReach) : 0;
        if (skill->kind == Chara::kKindItem && itemReach != 0) reach = static_cast<float>(itemReach);
        if (reach < owner->GetSurfaceDistance(*acting->actor)) {
          dropped = true;
          break;
        }
        if (target != nullptr) *target = acting;
        break;
      }
      default:
        VRX_LOG(3, kMessageAiInterruptTarget, GetScriptName(), skill->name != nullptr ? skill->name : "");
        dropped = true;
        break;
    }
    if (endsConditions) EndRemovableConditions();
    if (dropped) {
      if (target != nullptr) *target = nullptr;
      return nullptr;
    }
    if (stunned && object != nullptr) object->EndStun(0);
    return skill;
  }
}

}  // namespace tenvo::battle
