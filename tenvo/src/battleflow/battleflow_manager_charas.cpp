// The battle manager's members that make and remove battle charas and step their actions, and the
// registry's queries the turn loop asks (the next chara, the enemies left, the party's defeat),
// which sit with the charas.
#include "battle/battle_condition.h"
#include "battle/battle_hud.h"
#include "battle/battle_manager.h"
#include "battle/battle_object.h"
#include "battle/battle_turn_state.h"
#include "battleflow/battleflow_at_bar.h"
#include "battleflow/battleflow_chara.h"
#include "battlestatus/battlestatus_record.h"
#include "chara/actor/chara_actor.h"
#include "datatable/chara/datatable_battle.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "platform/plat_sync.h"

namespace tenvo::battle {
namespace {

// The status-row letter of a chara that does not count as an enemy.
constexpr uint32_t kRowNotAnEnemy = 0x2;
// Chara flag: left the turn order.
constexpr uint32_t kCharaLeftTurnOrder = 0x2;
// Chara flag: a fallen chara that still keeps its party from being wiped out.
constexpr uint32_t kCharaHoldsParty = 0x10;
// A member at this share of its max HP or below is low.
constexpr int32_t kRegistryPinchPercent = 20;
// The monster level set-up's "keep the stored level offset".
constexpr int32_t kRegistryKeepLevelOffset = 255;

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

bool RegistryMonster(const Chara* chara) {
  return chara->actor != nullptr && chara->actor->kind == chara::kCharaKindMonster;
}

// A member of the party's line-up: the player or a party member whose entry is no guest's or
// companion's.
bool RegistryPartyMember(const Chara* chara) {
  const chara::Actor* actor = chara->actor;
  return actor != nullptr && (actor->kind == chara::kCharaKindPlayer || actor->kind == chara::kCharaKindPartyMember) &&
         !actor->IsGuestMember();
}

// The player, party and reserve members and the NPCs whose status row is a party chara's count
// towards a pinch.
bool RegistryCountsForPinch(const chara::Actor* actor) {
  switch (actor->kind) {
    case chara::kCharaKindPlayer:
    case chara::kCharaKindPartyMember:
    case chara::kCharaKindReserve:
      return true;
    case chara::kCharaKindNpc:
      return actor->statusParam != nullptr && actor->statusParam->kind == 0;
    default:
      return false;
  }
}

}  // namespace

Chara* Manager::AddChara(chara::Actor* actor, uint32_t flags) {
  if (actor == nullptr) return nullptr;
  Chara* chara = actor->battleChara;
  if (chara == nullptr) {
    {
      plat::ScopedLock lock(battleLock);
      if (charas.IsFull()) return nullptr;
    }
    // Made outside the lock: its set-up runs the chara's scripts.
    chara = (new Chara)->Initialize(actor, flags);
    plat::ScopedLock lock(battleLock);
    if (!charas.Add(chara)) {
      delete chara;
      return nullptr;
    }
  }
  // A monster joining a retried battle at lower difficulty is weakened again, also when it was
  // listed before.
  Object* object = chara->GetObject();
  Status* status = object != nullptr ? object->GetStatus() : nullptr;
  if (enemyWeakenCount != 0 && RegistryMonster(chara) && status != nullptr) {
    status->SetupMonsterLevel(actor->statusParam, -1, kRegistryKeepLevelOffset, 0, enemyWeakenCount, true);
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
  if (hud != nullptr) hud->ForgetActor(chara);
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

bool Manager::IsPartyInPinch() const {
  vrx::FixedArray<const chara::Actor*, kMaxCharas> party;
  if (turnBattleActive != 0) {
    plat::ScopedLock lock(battleLock);
    for (const Chara* chara : charas) {
      if (RegistryPartyMember(chara)) party.Add(chara->actor);
    }
  } else if (const fieldmap::Manager* field = fieldmap::Manager::GetInstance()) {
    // The party followers' charas join the field player's with the field's party followers.
    if (field->player.chara != nullptr) party.Add(field->player.chara);
  }
  int32_t counted = 0;
  int32_t low = 0;
  for (const chara::Actor* actor : party) {
    const Object* object = actor->battleObject;
    if (object == nullptr || !RegistryCountsForPinch(actor)) continue;
    if (object->IsDead()) return true;
    ++counted;
    const Status* status = object->GetStatus();
    if (status != nullptr && status->hp <= status->maxHp * kRegistryPinchPercent / 100) ++low;
  }
  return low > 0 && low >= counted / 2;
}

bool Manager::IsPartyCharaReacting() const {
  plat::ScopedLock lock(battleLock);
  for (const Chara* chara : charas) {
    if (!chara->IsPlayerSide(true) || chara->actor == nullptr || chara->actor->IsGuestMember() ||
        chara->actor->kind == chara::kCharaKindReserve || RegistryFrozen(chara)) {
      continue;
    }
    const int32_t reaction = chara->reactionMachine.GetCurrentState();
    if (reaction == Chara::kReactionKnockDown || reaction == Chara::kReactionGetUp) return true;
  }
  return false;
}

bool Manager::IsBattleActor(const chara::Actor* actor) const {
  if (actor == nullptr) return false;
  plat::ScopedLock lock(battleLock);
  for (const auto* list : {&charas, &standbyCharas}) {
    for (const Chara* chara : *list) {
      if (chara->actor == actor) return true;
    }
  }
  return false;
}

Chara* Manager::FindNearestEnemy(const Chara* from) const {
  if (from == nullptr || from->actor == nullptr) return nullptr;
  Chara* nearest = nullptr;
  float best = 0.0f;
  plat::ScopedLock lock(battleLock);
  for (Chara* chara : charas) {
    if (chara == from || chara->actor == nullptr || RegistryMonster(chara) == RegistryMonster(from) ||
        RegistryReserve(chara)) {
      continue;
    }
    const float distance = from->actor->GetSurfaceDistance(*chara->actor);
    if (nearest == nullptr || distance < best) {
      nearest = chara;
      best = distance;
    }
  }
  return nearest;
}

// Waits on the support abilities: they queue their actions here once they come.
void Manager::RunPreAction() {}

}  // namespace tenvo::battle
