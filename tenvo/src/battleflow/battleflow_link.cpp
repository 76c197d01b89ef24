#include "battleflow/battleflow_link.h"

#include <cstring>

#include "battle/battle_manager.h"
#include "battle/battle_object.h"
#include "battleflow/battleflow_chara.h"
#include "battleflow/battleflow_manager.h"
#include "chara/actor/chara_actor.h"
#include "core/debug/debug_print.h"
#include "core/script/script_file.h"
#include "core/script/script_value.h"
#include "script/manager/script_manager.h"

namespace tenvo::battle {
namespace {

bool Initialize(Manager& manager) { return InitializeFlowParts(manager); }

void Finalize(Manager& manager) { FinalizeFlowParts(manager); }

void ActorReleased(Manager& manager, chara::Actor* actor) {
  for (Chara* chara : manager.charas) chara->OnCharaRemoved(nullptr, actor);
  for (Chara* chara : manager.standbyCharas) chara->OnCharaRemoved(nullptr, actor);
}

constexpr char kLinkAttackHook[] = "btlcom.OnAttackHit";

// The hit hook of the chara's scripts with the hit entry's flags: the function of the chara's id,
// else its own Ani script's.
void LinkRunAttackHook(chara::Actor* actor, uint32_t entryFlags) {
  script::Manager* scripts = script::Manager::GetInstance();
  if (actor == nullptr || scripts == nullptr) return;
  uint32_t index = vrx::script::kNoFunction;
  vrx::script::Script* script = scripts->FindFunction(kLinkAttackHook, nullptr, &index, actor->chrId);
  if ((script == nullptr || index == vrx::script::kNoFunction) && actor->aniScript != nullptr) {
    index = actor->aniScript->FindFunctionIndex(std::strchr(kLinkAttackHook, '.') + 1);
    script = index != vrx::script::kNoFunction ? actor->aniScript : nullptr;
  }
  if (script == nullptr || index == vrx::script::kNoFunction) {
    VRX_LOG(3, script::kMessageBadFunctionName, kLinkAttackHook);
    return;
  }
  const uint32_t argument = vrx::script::Value::FromInt(static_cast<int32_t>(entryFlags)).GetWord();
  scripts->CallFunctionSync(actor, nullptr, script, index, &argument, 1);
}

void OnHit(Chara* chara, Object* attacker, int32_t kind, uint32_t hitFlags) {
  if (kind == Object::kOnHitAttackHook) {
    LinkRunAttackHook(chara->actor, hitFlags);
    return;
  }
  if (kind == Object::kOnHitEvaded || kind == Object::kOnHitNotEvaded) {
    // The evaded record of the battle chara comes with its counters.
    return;
  }
  chara->AddDamageRecord(attacker, kind, hitFlags);
}

void CancelAria(Chara* chara, bool goIdle) { chara->CancelAria(goIdle, 0); }

CharaInfo Info(const Chara* chara) {
  CharaInfo info;
  info.playerSide = chara->IsPlayerSide();
  info.acting = chara->acting;
  info.skipped = chara->skipped;
  info.state = chara->GetState();
  info.actor = chara->actor;
  info.target = chara->targetActor;
  return info;
}

// Waits on the battle flow's states, the combat rules' hooks and the charas' own functions: their
// entries stay empty until they come.
FlowLink MakeLink() {
  FlowLink link;
  link.initialize = &Initialize;
  link.finalize = &Finalize;
  link.update = &UpdateFlowParts;
  link.reset = &ResetFlowParts;
  link.closeWindows = &CloseFlowWindows;
  link.actorReleased = &ActorReleased;
  link.onHit = &OnHit;
  link.cancelAria = &CancelAria;
  link.charaInfo = &Info;
  return link;
}

const FlowLink kLink = MakeLink();

}  // namespace

const FlowLink& GetFlowLink() { return kLink; }

}  // namespace tenvo::battle
