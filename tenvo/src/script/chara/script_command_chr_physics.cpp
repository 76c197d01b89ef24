// The character group's physical commands: pushes away from another chara (in a battle only when
// the pusher's current skill hits), model shakes, the chara's delayed time scale and its
// collision radius.
#include <cstdint>

#include "battle/combat/battle_object.h"
#include "battle/manager/battle_flow_link.h"
#include "battle/manager/battle_manager.h"
#include "chara/actor/chara_actor.h"
#include "datatable/chara/datatable_battle.h"
#include "platform/plat_thread.h"
#include "platform/vectormath/vectormath.h"
#include "script/chara/script_command_chr.h"
#include "script/manager/script_thread.h"

namespace tenvo::script {
namespace {

// The hit-check bits that must read exactly a plain hit: hit (0x1) without the bits that turn it
// into something else (0x4, 0x20).
constexpr uint32_t kPushHitMask = 0x25;
constexpr uint32_t kPushPlainHit = 0x1;

// The battle chara of the running battle's list that stands for `actor`; null when none.
battle::Chara* PushBattleChara(battle::Manager& battles, const chara::Actor* actor) {
  for (battle::Chara* candidate : battles.charas) {
    if (battle::FlowCharaInfo(candidate).actor == actor) return candidate;
  }
  return nullptr;
}

// Outside a battle every push lands; in one, only the pusher's current skill hitting the pushed
// chara lets it.
bool PushLands(const chara::Actor* pushed, const chara::Actor* pusher) {
  battle::Manager* battles = battle::Manager::GetInstance();
  if (battles == nullptr || battles->running == 0) return true;
  battle::CharaInfo by;
  battle::CharaInfo on;
  {
    plat::ScopedLock lock(battles->battleLock);
    battle::Chara* pusherChara = PushBattleChara(*battles, pusher);
    battle::Chara* pushedChara = PushBattleChara(*battles, pushed);
    if (pusherChara == nullptr || pushedChara == nullptr) return false;
    by = battle::FlowCharaInfo(pusherChara);
    on = battle::FlowCharaInfo(pushedChara);
  }
  if (by.object == nullptr || on.object == nullptr) return false;
  return (by.object->CheckHit(on.object, by.currentSkill, 0, false) & kPushHitMask) == kPushPlainHit;
}

// The share of a push or shake that the chara's push resistance lets through.
float PushShare(const chara::Actor& chara) {
  return chara.statusParam != nullptr ? 1.0f - chara.statusParam->pushDamping : 1.0f;
}

}  // namespace

void CommandChr::ScpChrPush(Thread* thread) {
  chara::Actor* pushed = ArgChara(thread, 1);
  chara::Actor* pusher = ArgChara(thread, 2);
  if (pushed == nullptr || pusher == nullptr) return;
  vmath::Vector3 away = pushed->GetTransform()->position - pusher->GetTransform()->position;
  away.y = 0.0f;
  const float length = vmath::Length(away);
  if (!(length > 0.0f)) return;
  if (!PushLands(pushed, pusher)) return;
  pushed->StartPush(away * (thread->GetArgFloat(3) / length), thread->GetArgFloat(4), thread->GetArgInt(5),
                    thread->GetArgFloat(6));
}

void CommandChr::ScpChrShake(Thread* thread) {
  chara::Actor* chara = ArgChara(thread, 1);
  if (chara == nullptr) return;
  const vmath::Vector3 amplitude(thread->GetArgFloat(2), thread->GetArgFloat(3), thread->GetArgFloat(4));
  chara->StartShake(amplitude * PushShare(*chara), thread->GetArgFloat(5));
}

void CommandChr::ScpChrSetTimeScale(Thread* thread) {
  chara::Actor* chara = ArgChara(thread, 1);
  if (chara == nullptr) return;
  chara->StartTimeScale(thread->GetArgFloat(2), thread->GetArgFloat(3), thread->GetArgFloat(4), thread->GetArgInt(5));
}

void CommandChr::ScpChrSetCollisionRadius(Thread* thread) {
  chara::Actor* chara = ArgChara(thread, 1);
  if (chara == nullptr) return;
  const float time = thread->GetArgFloat(3);
  chara->colliderRadius.Start(thread->GetArgFloat(2), time, thread->GetArgInt(4));
  if (time <= 0.0f) chara->ApplyCollisionRadius();
}

void CommandChr::ScpChrResetCollisionRadius(Thread* thread) {
  chara::Actor* chara = ArgChara(thread, 1);
  if (chara != nullptr) chara->ResetCollisionRadius(thread->GetArgFloat(2), thread->GetArgInt(3));
}

void CommandChr::SetPhysicsHandlers() {
  Bind(kPush, &CommandChr::ScpChrPush);
  Bind(kShake, &CommandChr::ScpChrShake);
  Bind(kSetTimeScale, &CommandChr::ScpChrSetTimeScale);
  Bind(kSetCollisionRadius, &CommandChr::ScpChrSetCollisionRadius);
  Bind(kResetCollisionRadius, &CommandChr::ScpChrResetCollisionRadius);
}

}  // namespace tenvo::script
