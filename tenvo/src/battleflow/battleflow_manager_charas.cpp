// The battle manager's members that make and remove battle charas and step their actions, which
// sit with the charas.
#include "battle/battle_manager.h"
#include "battleflow/battleflow_chara.h"
#include "chara/actor/chara_actor.h"
#include "platform/plat_sync.h"

namespace tenvo::battle {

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
  delete chara;
}

void Manager::RemoveAllCharas() {
  while (!charas.IsEmpty()) RemoveChara(charas[charas.GetCount() - 1]);
  while (!standbyCharas.IsEmpty()) RemoveChara(standbyCharas[standbyCharas.GetCount() - 1]);
  joinedCharas.Clear();
}

// Waits on the support abilities: they queue their actions here once they come.
void Manager::RunPreAction() {}

}  // namespace tenvo::battle
