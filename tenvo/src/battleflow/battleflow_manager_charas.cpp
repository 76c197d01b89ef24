// The battle manager's members that make and remove battle charas and step their actions, and the
// registry's queries the turn loop asks (the next chara, the enemies left, the party's defeat),
// which sit with the charas.
#include "battle/battle_condition.h"
#include "battle/battle_manager.h"
#include "battle/battle_object.h"
#include "battle/battle_turn_state.h"
#include "battleflow/battleflow_at_bar.h"
#include "battleflow/battleflow_chara.h"
#include "chara/actor/chara_actor.h"
#include "datatable/chara/datatable_battle.h"
#include "platform/plat_sync.h"

namespace tenvo::battle {
namespace {

// The status-row letter of a chara that does not count as an enemy.
constexpr uint32_t kRowNotAnEnemy = 0x2;
// Chara flag: left the turn order.
constexpr uint32_t kCharaLeftTurnOrder = 0x2;
// Chara flag: a fallen chara that still keeps its party from being wiped out.
constexpr uint32_t kCharaHoldsParty = 0x10;

bool RegistryDead(const Chara* chara) {
  const Object* object = chara->GetObject();
  return object != nullptr && object->IsDead();
}

bool RegistryFrozen(const Chara* chara) {
  const Object* object = chara->GetObject();
  return object != nullptr && object->conditions.Has(Chara::kConditionHeld);
}

bool RegistryReserve(const Chara* chara) {
  return chara->actor != nullptr && chara->actor->kind == chara::kCharaKindReserve && chara->IsPlayerSide(true) &&
         !chara->actor->IsGuestMember();
}

}  // namespace

Chara* Manager::AddChara(chara::Actor* actor, uint32_t flags) {
  if (actor == nullptr) return nullptr;
  if (actor->battleChara != nullptr) return actor->battleChara;
  {
    plat::ScopedLock lock(battleLock);
    if (charas.IsFull()) return nullptr;
  }
  // Made outside the lock: its set-up runs the chara's scripts.
  Chara* chara = (new Chara)->Initialize(actor, flags);
  plat::ScopedLock lock(battleLock);
  if (!charas.Add(chara)) {
    delete chara;
    return nullptr;
  }
  return chara;
}

void Manager::RemoveChara(Chara* chara) {
  if (chara == nullptr) return;
  {
    plat::ScopedLock lock(battleLock);
    for (auto* list : {&charas, &standbyCharas, &joinedCharas}) {
      for (uint32_t i = list->GetCount(); i-- > 0;) {
        if ((*list)[i] == chara) list->Erase(list->GetData() + i);
      }
    }
  }
  for (Chara* other : charas) other->OnCharaRemoved(chara, nullptr);
  for (Chara* other : standbyCharas) other->OnCharaRemoved(chara, nullptr);
  // Nothing may keep acting through a chara that is gone.
  if (actingChara == chara) actingChara = nullptr;
  if (atBar != nullptr) atBar->RemoveChara(chara);
  if (turnState != nullptr && turnState->chara == chara) turnState->chara = nullptr;
  delete chara;
}

void Manager::RemoveAllCharas() {
  while (!charas.IsEmpty()) RemoveChara(charas[charas.GetCount() - 1]);
  while (!standbyCharas.IsEmpty()) RemoveChara(standbyCharas[standbyCharas.GetCount() - 1]);
  joinedCharas.Clear();
}

Chara* Manager::GetNextTurnChara(bool useATBar) const {
  if (useATBar && atBar != nullptr) {
    for (const TurnATBar::Icon* icon : atBar->order) {
      Chara* chara = icon->chara;
      if (chara != nullptr && !RegistryDead(chara) && (chara->actionFlags & kCharaLeftTurnOrder) == 0 &&
          !RegistryFrozen(chara)) {
        return chara;
      }
    }
  }
  Chara* next = nullptr;
  plat::ScopedLock lock(battleLock);
  for (Chara* chara : charas) {
    if (RegistryDead(chara) || chara->IsStunned() || RegistryReserve(chara)) continue;
    if (useATBar && atBar != nullptr && !atBar->HasIcon(chara)) continue;
    if (next == nullptr || chara->atDelay < next->atDelay) next = chara;
  }
  return next;
}

bool Manager::EnemiesRemain() const {
  plat::ScopedLock lock(battleLock);
  for (const Chara* chara : charas) {
    const datatable::StatusParam* row = chara->actor != nullptr ? chara->actor->statusParam : nullptr;
    if (!chara->IsPlayerSide(true) && !RegistryDead(chara) && (row == nullptr || (row->letters & kRowNotAnEnemy) == 0)) {
      return true;
    }
  }
  BattleLog(0, kLogEnemiesWipedOut);
  return false;
}

int32_t Manager::CheckPartyDefeat() const {
  int32_t result = 1;
  plat::ScopedLock lock(battleLock);
  for (const Chara* chara : charas) {
    if (!chara->IsPlayerSide(true)) continue;
    const chara::Actor* actor = chara->actor;
    if (actor != nullptr && actor->IsEscortMember() && RegistryDead(chara)) {
      BattleLog(0, kLogEscortLost);
      return 2;
    }
    const bool guest = actor != nullptr && actor->IsGuestMember();
    const bool reserve = actor != nullptr && actor->kind == chara::kCharaKindReserve;
    if (!guest && !reserve && !RegistryFrozen(chara) &&
        (!RegistryDead(chara) || (chara->actionFlags & kCharaHoldsParty) != 0)) {
      result = 0;
    }
  }
  if (result == 1) BattleLog(0, kLogPartyWipedOut);
  return result;
}

// Waits on the support abilities: they queue their actions here once they come.
void Manager::RunPreAction() {}

}  // namespace tenvo::battle
