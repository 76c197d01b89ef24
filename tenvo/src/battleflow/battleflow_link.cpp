/*
 * Gathers the battle flow's entry points into one constant table of function pointers, which
 * GetFlowLink hands out. The entries are thin functions that pass a call on to the manager or the
 * chara, or copy a chara's state into plain structs. They keep nothing between calls. Apart from
 * the AT bar lookups, which allow for a missing manager or bar, they use their arguments
 * unchecked, so a caller must pass a live chara.
 */
#include "battleflow/battleflow_link.h"

#include "battle/battle_manager.h"
#include "battleflow/battleflow_at_bar.h"
#include "battleflow/battleflow_chara.h"
#include "battleflow/battleflow_condition_hooks.h"

namespace tenvo::battle {
namespace {

constexpr int32_t kRecordDefeated = 12;

void Finalize(Manager& manager) { manager.RemoveAllCharas(); }

// Waits on the battle flow's states: for now the frame runs the listed charas while a battle runs.
void Update(Manager& manager, float dt) {
  if (manager.running == 0) return;
  for (Chara* chara : manager.charas) chara->Update(dt);
}

void ActorReleased(Manager& manager, chara::Actor* actor) {
  // The removal is told by actor with no chara, the reverse of what Manager::RemoveChara sends.
  // Standby charas are told as well.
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
  info.object = chara->GetObject();
  info.atDelay = chara->atDelay;
  const Manager* manager = Manager::GetInstance();
  info.onAtBar = manager != nullptr && manager->atBar != nullptr && manager->atBar->HasIcon(chara);
  info.pendingSkill = chara->chargedSkill;
  info.currentSkill = chara->currentSkill;
  info.attackSkill = chara->GetAttackSkill();
  // Scans from the last record to the first, so of several defeat records the one nearest the end
  // names the defeater. A defeat record without an attacker is passed over.
  for (uint32_t i = chara->damageRecords.GetCount(); i-- > 0;) {
    const DamageRecord& record = chara->damageRecords[i];
    if (record.kind == kRecordDefeated && record.attacker != nullptr) {
      info.defeatedBy = record.attacker;
      break;
    }
  }
  // The escort mark waits on the party flags of the chara actor.
  return info;
}

uint32_t Targets(const Chara* chara, CharaTarget* out, uint32_t capacity) {
  uint32_t count = 0;
  for (const TargetEntry& entry : chara->targets) {
    // Targets beyond the capacity are dropped, and the count returned is what was written, not how
    // many the chara has.
    if (count == capacity) break;
    out[count++] = CharaTarget{entry.chara, static_cast<uint8_t>(entry.side)};
  }
  return count;
}

void SetAtDelay(Chara* chara, float delay) { chara->atDelay = delay; }

float CalcDelay(const Chara* chara, uint16_t skillId) {
  const datatable::SkillParam* skill = chara->FindSkill(skillId);
  // An unknown skill starts from 0 but still goes to the bar, which gets the delay's address and
  // so can replace the computed value.
  float delay = skill != nullptr ? chara->ComputeDelay(skill, false, false, nullptr) : 0.0f;
  const Manager* manager = Manager::GetInstance();
  if (manager != nullptr && manager->atBar != nullptr) manager->atBar->GetFixedOrderDelay(chara->chrId, &delay);
  return delay;
}

// Waits on the battle flow's states, the combat rules' hooks and the charas' own functions: their
// entries stay empty until they come.
FlowLink MakeLink() {
  FlowLink link;
  link.finalize = &Finalize;
  link.update = &Update;
  link.actorReleased = &ActorReleased;
  link.onHit = &OnHit;
  link.cancelAria = &CancelAria;
  link.charaInfo = &Info;
  link.charaFunction = &RunCharaFunction;
  link.charaVisual = &ApplyCharaLook;
  link.conditionEnded = &OnCharaConditionEnded;
  link.setAtDelay = &SetAtDelay;
  link.calcDelay = &CalcDelay;
  link.charaTargets = &Targets;
  return link;
}

const FlowLink kLink = MakeLink();

}  // namespace

const FlowLink& GetFlowLink() { return kLink; }

}  // namespace tenvo::battle
