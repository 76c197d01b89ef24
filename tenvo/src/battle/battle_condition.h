// The conditions a combat entity carries (poison, seal, the innate conditions of its status row
// and the rest), one entry per active condition in the order they came, with the per-battle
// counters the battle start clears. What each condition does comes with the battle rules.
#pragma once

#include <cstdint>

#include "core/vrx_array.h"

namespace tenvo::battle {

struct ConditionEntry {
  // Bits of `flags`: the entry was added by the battle start from the status row.
  static constexpr uint32_t kInnate = 0x20;
  uint32_t type = 0;
  uint32_t flags = 0;
  int32_t value = 0;
  int32_t rate = 0;
  int32_t turns = 0;
  uint8_t keep = 0;
  uint8_t suspended = 0;
  uint32_t sourceChrId = 0xFFFF;  // who applied it (type 23)
};

class ConditionList {
 public:
  static constexpr uint32_t kMaxEntries = 64;

  // Adds an active condition; null when the list is full.
  ConditionEntry* Add(uint32_t type, int32_t rate, int32_t turns, int32_t value);
  // The first active entry of the type, or null.
  const ConditionEntry* Find(uint32_t type) const;
  bool Has(uint32_t type) const { return Find(type) != nullptr; }
  // The first entry of the type, suspended or not, or null.
  const ConditionEntry* FindFirst(uint32_t type) const;
  // The first entry of the type when it is not suspended (a suspended first entry hides later
  // ones), or null.
  const ConditionEntry* FindFirstActive(uint32_t type) const;
  // The turn gate: none of the types that hold a chara's turn (2, 3, 4, 23) is active.
  bool CanTakeTurn() const;
  // Ends the conditions of the type, removing their entries when `remove`; whether one was active.
  // The end effects come with the battle rules.
  bool EndCondition(uint32_t type, bool remove);
  // Removes entry `index`, keeping the order of the rest.
  void RemoveEntry(uint32_t index);
  // The counters and the flag byte one battle keeps.
  void ClearBattleCounters() {
    battleCounters[0] = 0;
    battleCounters[1] = 0;
    battleFlags = 0;
  }

  vrx::FixedArray<ConditionEntry, kMaxEntries> entries;
  // The type of the sealing condition that refused the last action; 0 none.
  uint32_t blockingTypes = 0;
  int32_t battleCounters[2] = {};
  uint8_t battleFlags = 0;
};

}  // namespace tenvo::battle
