/*
 * Searches and edits a list that can hold several entries of one type, since Add appends without
 * looking for an earlier one.
 */
#include "battle/battle_condition.h"

#include <initializer_list>

namespace tenvo::battle {

ConditionEntry* ConditionList::Add(uint32_t type, int32_t rate, int32_t turns, int32_t value) {
  ConditionEntry entry;
  entry.type = type;
  entry.rate = rate;
  entry.turns = turns;
  entry.value = value;
  if (!entries.Add(entry)) return nullptr;
  // Points into the list's own storage, so don't keep it across a removal, which moves later
  // entries.
  return &entries[entries.GetCount() - 1];
}

const ConditionEntry* ConditionList::Find(uint32_t type) const {
  for (const ConditionEntry& entry : entries) {
    if (entry.type == type && entry.suspended == 0) return &entry;
  }
  return nullptr;
}

const ConditionEntry* ConditionList::FindFirst(uint32_t type) const {
  for (const ConditionEntry& entry : entries) {
    if (entry.type == type) return &entry;
  }
  return nullptr;
}

// With two entries of type 3, the first suspended and the second active, this gives null while
// Find gives the second.
const ConditionEntry* ConditionList::FindFirstActive(uint32_t type) const {
  const ConditionEntry* entry = FindFirst(type);
  return entry != nullptr && entry->suspended == 0 ? entry : nullptr;
}

bool ConditionList::CanTakeTurn() const {
  for (const uint32_t type : {2u, 3u, 4u, 23u}) {
    if (Has(type)) return false;
  }
  return true;
}

bool ConditionList::EndCondition(uint32_t type, bool remove) {
  bool active = false;
  // Runs from the back: a removal moves later entries down, and a forward walk would skip the one
  // that fills the gap.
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
