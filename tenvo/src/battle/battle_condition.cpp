#include "battle/battle_condition.h"

namespace tenvo::battle {

ConditionEntry* ConditionList::Add(uint32_t type, int32_t rate, int32_t turns, int32_t value) {
  ConditionEntry entry;
  entry.type = type;
  entry.rate = rate;
  entry.turns = turns;
  entry.value = value;
  if (!entries.Add(entry)) return nullptr;
  return &entries[entries.GetCount() - 1];
}

const ConditionEntry* ConditionList::Find(uint32_t type) const {
  for (const ConditionEntry& entry : entries) {
    if (entry.type == type && entry.suspended == 0) return &entry;
  }
  return nullptr;
}

bool ConditionList::EndCondition(uint32_t type, bool remove) {
  bool active = false;
  for (uint32_t i = entries.GetCount(); i-- > 0;) {
    if (entries[i].type != type) continue;
    active = active || entries[i].suspended == 0;
    if (remove) RemoveEntry(i);
  }
  return active;
}

void ConditionList::RemoveEntry(uint32_t index) {
  if (index < entries.GetCount()) entries.Erase(entries.GetData() + index);
}

}  // namespace tenvo::battle
