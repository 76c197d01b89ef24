// The battle manager's insert queue as the battle charas fill it: the actions that run out of
// turn, kept in the order of their kinds.
#include <algorithm>
#include <cstdint>

#include "battle/battle_manager.h"
#include "battleflow/battleflow_chara.h"
#include "chara/actor/chara_actor.h"
#include "datatable/chara/datatable_skill.h"

namespace tenvo::battle {

void Manager::SortInsertQueue() {
  std::stable_sort(insertQueue.begin(), insertQueue.end(),
                   [](const InsertEntry& a, const InsertEntry& b) { return a.kind < b.kind; });
}

bool Manager::AppendInsert(const InsertEntry& entry) {
  if (insertQueue.IsFull()) {
    BattleLog(3, kLogInsertQueueFull, static_cast<int>(entry.kind));
    return false;
  }
  insertQueue.Add(entry);
  SortInsertQueue();
  return true;
}

bool Manager::InsertSkill(Chara* chara, const datatable::SkillParam* skill, const void* data) {
  if (!AppendInsert(InsertEntry{chara, data, kInsertSkill, skill})) return false;
  const char* name = chara != nullptr && chara->actor != nullptr ? chara->actor->GetDisplayName() : nullptr;
  BattleLog(0, kLogSkillInserted, name != nullptr ? name : "", skill != nullptr ? static_cast<int>(skill->id) : 0,
            skill != nullptr && skill->name != nullptr ? skill->name : "");
  return true;
}

}  // namespace tenvo::battle
