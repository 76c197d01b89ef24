#include "battleflow/battleflow_link.h"

#include "battle/battle_manager.h"
#include "battleflow/battleflow_chara.h"
#include "battleflow/battleflow_manager.h"

namespace tenvo::battle {
namespace {

bool Initialize(Manager& manager) { return InitializeFlowParts(manager); }

void Finalize(Manager& manager) { FinalizeFlowParts(manager); }


void ActorReleased(Manager& manager, chara::Actor* actor) {
  for (Chara* chara : manager.charas) chara->OnCharaRemoved(nullptr, actor);
  for (Chara* chara : manager.standbyCharas) chara->OnCharaRemoved(nullptr, actor);
}

void OnHit(Chara* chara, Object* attacker, int32_t kind, uint32_t hitFlags) {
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
