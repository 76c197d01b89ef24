// The battle manager: the one battle object of the game, alive from the loading state to
// shut-down whether or not a battle runs. This is the part the application shell reads: whether
// a turn battle runs and the field battle's state. Battles themselves come with the battle flow.
#pragma once

#include <cstdint>

#include "core/vrx_singleton.h"

namespace tenvo::battle {

class FieldBattle;

class Manager : public vrx::Singleton<Manager> {
 public:
  Manager() = default;
  // Finalize.
  ~Manager() override;
  Manager(const Manager&) = delete;
  Manager& operator=(const Manager&) = delete;

  // Creates the parts of the battle; false when one could not be made.
  bool Initialize();
  void Finalize();

  // Set by the turn-battle start, cleared by its end.
  uint8_t turnBattleActive = 0;
  // Owned; made by Initialize.
  FieldBattle* fieldBattle = nullptr;
};

}  // namespace tenvo::battle
