// The battle commands that stage hits: a scripted hit of the current skill on a group, the hit
// reactions and bonus sepith of the targets it hits, the pull of its targets toward a point and
// the wait for the pull, the hit check and its cache, and the values that preset a battle's
// outcome (survival floors and fixed damage or heal values).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "battle/combat/battle_object.h"
#include "battle/manager/battle_manager.h"
#include "battle/manager/battle_script_command.h"
#include "battleflow/chara/battleflow_chara.h"
#include "battleflow/script/battleflow_command_btl.h"
#include "chara/actor/chara_actor.h"
#include "core/math/vrx_transform.h"

namespace tenvo::script {

namespace {

// The states in which a hit's bonus lifts the chara (it is down), and the reaction it restarts.
constexpr int32_t kLiftStates[] = {battle::Chara::kStateCharging, battle::Chara::kStateStun};
// A check result counts as a hit with the plain-hit bit and neither the defended nor the
// reflected bit.
constexpr uint32_t kHitTestMask = battle::HitEntry::kHit | battle::HitEntry::kDefended | battle::HitEntry::kReflected;
// The pull's angles lie within this many degrees either side.
constexpr float kAbsorbAngleLimit = 90.0f;

bool HitsIsTurnBattle() {
  const battle::Manager* manager = battle::Manager::GetInstance();
  return manager != nullptr && manager->turnBattleActive != 0;
}

// The hit check of `attacker`'s current skill on `target`; 0 without either's combat entity.
uint32_t HitsCheck(battle::Chara* attacker, battle::Chara* target) {
  battle::Object* own = attacker->GetObject();
  battle::Object* other = target->GetObject();
  if (own == nullptr || other == nullptr) return 0;
  return own->CheckHit(other, attacker->currentSkill, attacker->GetSkillFlagsForTarget(target), false);
}

bool HitsLands(battle::Chara* attacker, battle::Chara* target) {
  return (HitsCheck(attacker, target) & kHitTestMask) == battle::HitEntry::kHit;
}

bool HitsIsLifted(int32_t state) {
  return std::find(std::begin(kLiftStates), std::end(kLiftStates), state) != std::end(kLiftStates);
}

// The combat entity of the actor a chr id names; null without either.
battle::Object* HitsObjectOf(const Thread* thread, uint32_t chrId) {
  const chara::Actor* actor = thread->GetActor(chrId);
  return actor != nullptr ? actor->battleObject : nullptr;
}

// `value` percent of the entity's maximum HP, truncated; products beyond the int range are kept
// at its ends.
int32_t HitsPercentOfMaxHp(const battle::Object& object, int32_t value) {
  const int64_t share = int64_t{value} * object.GetParam(battle::Object::kParamMaxHp) / 100;
  return static_cast<int32_t>(std::clamp<int64_t>(share, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

}  // namespace

void CommandBtl::ScpBtlScriptAttack(Thread* thread) {
  battle::Manager* manager = battle::Manager::GetInstance();
  battle::Chara* attacker = FindBattleChara(thread, ArgId(thread, 2));
  if (manager == nullptr || attacker == nullptr) return;
  CharaGroup group;
  GetGroupCharas(thread, ArgId(thread, 1), group);
  const int32_t value = thread->GetArgInt(3);
  const auto value2 = static_cast<int32_t>(int64_t{thread->GetArgInt(4)} - 100);
  for (battle::Chara* member : group) manager->ApplyScriptAttack(attacker, member, value, value2);
}

void CommandBtl::ScpBtlDamageAnime(Thread* thread) {
  battle::Chara* attacker = FindBattleChara(thread, ChrId::kSelf);
  if (attacker == nullptr) return;
  CharaGroup group;
  GetGroupCharas(thread, ArgId(thread, 1), group);
  const int32_t reaction = thread->GetArgInt(2);
  bool told = false;
  for (battle::Chara* member : group) {
    if (member == attacker) {
      if (!told) LogScriptMisuse(thread, kMessageDamageAnimeSelf);
      told = true;
      continue;
    }
    if (HitsLands(attacker, member)) member->StartDamageReaction(attacker, reaction);
  }
}

void CommandBtl::ScpBtlDamageBonus(Thread* thread) {
  battle::Chara* attacker = FindBattleChara(thread, ChrId::kSelf);
  if (attacker == nullptr) return;
  CharaGroup group;
  GetGroupCharas(thread, ArgId(thread, 1), group);
  const float liftTime = thread->GetArgFloat(2);
  const int32_t bonus = thread->GetArgInt(3);
  for (battle::Chara* member : group) {
    if (!HitsLands(attacker, member)) continue;
    member->GiveHitBonus(attacker, bonus);
    const auto& states = member->stateMachine;
    if (HitsIsLifted(states.GetCurrentState()) && HitsIsLifted(states.GetRequestedState())) {
      member->knockDownMinTime = liftTime;
      member->reactionMachine.Reset(battle::Chara::kReactionKnockDown);
    }
  }
}

void CommandBtl::ScpBtlCheckHit(Thread* thread) {
  battle::Chara* attacker = FindBattleChara(thread, ArgId(thread, 1));
  battle::Chara* target = FindBattleChara(thread, ArgId(thread, 2));
  const uint32_t result = attacker != nullptr && target != nullptr ? HitsCheck(attacker, target) : 0;
  thread->SetResultInt(static_cast<int32_t>(result));
}

void CommandBtl::ScpBtlClearHitCache(Thread* thread) {
  if (battle::Object* object = HitsObjectOf(thread, ArgId(thread, 1))) object->hitCount = 0;
}

void CommandBtl::ScpBtlAbsorb(Thread* thread) {
  float angle1 = thread->GetArgFloat(5);
  float angle2 = thread->GetArgFloat(6);
  if (std::fabs(angle1) > kAbsorbAngleLimit || std::fabs(angle2) > kAbsorbAngleLimit) {
    LogScriptMisuse(thread, kMessageAbsorbAngle);
    angle1 = std::clamp(angle1, -kAbsorbAngleLimit, kAbsorbAngleLimit);
    angle2 = std::clamp(angle2, -kAbsorbAngleLimit, kAbsorbAngleLimit);
  }
  battle::Chara* chara = FindBattleChara(thread, ArgId(thread, 1));
  if (!HitsIsTurnBattle() || chara == nullptr) return;
  const uint32_t code = ArgId(thread, 2);
  vmath::Vector3 point(0.0f, 0.0f, 0.0f);
  if (code == ChrId::kSelf && thread->owner == nullptr) {
    point = chara->actor->GetTransform()->position;
  } else {
    GetOperandPosition(thread, code, chara->actor, &point);
  }
  battle::ScriptCommand::SetTargetsPull(chara, point, thread->GetArgFloat(4), thread->GetArgFloat(3), angle1, angle2,
                                        static_cast<uint32_t>(thread->GetArgInt(7)), true);
}

void CommandBtl::ScpBtlWaitAbsorb(Thread* thread) {
  battle::Chara* chara = FindBattleChara(thread, ArgId(thread, 1));
  if (!HitsIsTurnBattle() || chara == nullptr) {
    SetWaiting(thread, false);
    return;
  }
  // The targets' update runs their pulls out (UpdateKnockBack); the wait lasts while one runs.
  WaitArmAndTest(thread, [chara] {
    return !battle::ScriptCommand::SetTargetsPull(chara, vmath::Vector3(0.0f, 0.0f, 0.0f), 0.0f, 0.0f, 0.0f, 0.0f, 0,
                                                  false);
  });
}

void CommandBtl::ScpBtlSetSurvival(Thread* thread) {
  battle::Object* object = HitsObjectOf(thread, ArgId(thread, 2));
  if (object == nullptr) return;
  const int32_t value = thread->GetArgInt(3);
  const auto flag = static_cast<uint32_t>(thread->GetArgInt(4));
  switch (thread->GetArgInt(1)) {
    case 0:
      object->AddHoldHp(value, flag);
      break;
    case 1:
      object->AddHoldHp(HitsPercentOfMaxHp(*object, value), flag);
      break;
    case 2:
      object->holdHp.RemoveAll();
      break;
    default:
      break;
  }
}

void CommandBtl::ScpBtlQueueFixedValue(Thread* thread) {
  battle::Object* object = HitsObjectOf(thread, ArgId(thread, 1));
  if (object == nullptr) return;
  const int32_t value = thread->GetArgInt(2);
  object->forcedValues.PushBack(thread->GetArgInt(3) != 0 ? HitsPercentOfMaxHp(*object, value) : value);
}

}  // namespace tenvo::script
