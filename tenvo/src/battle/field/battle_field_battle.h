// The field battle watch: which field monsters fight the party around the player outside turn
// battles, kept in up to 32 slots the HUD reads, and the calm, near and alert states. The record
// and its slots live here; the refresh and the states are defined with the battle flow
// (battleflow_field_battle.cpp), which runs them from its frame.
#pragma once

#include <cstdint>

#include "core/templates/vrx_state_machine.h"

namespace tenvo::chara {
class Actor;
}
namespace tenvo::fieldmap::monster {
class Monster;
}

namespace tenvo::battle {

class FieldBattle {
 public:
  static constexpr int32_t kStateCount = 3;
  static constexpr int32_t kStateCalm = 0;
  static constexpr int32_t kStateNear = 1;
  static constexpr int32_t kStateAlert = 2;

  FieldBattle() { stateMachine.user = this; }
  FieldBattle(const FieldBattle&) = delete;
  FieldBattle& operator=(const FieldBattle&) = delete;

  vrx::StateMachine<FieldBattle, kStateCount> stateMachine;

  // The monsters taking part, used from the front without gaps; a slot without a monster is
  // free. The chr id and actor are set only for a monster whose chara has a combat entity.
  static constexpr uint32_t kCombatantCount = 32;
  struct Combatant {
    uint32_t chrId = 0xFFFF;
    chara::Actor* actor = nullptr;                // not owned
    fieldmap::monster::Monster* monster = nullptr;  // not owned
    float distance = 0.0f;  // surface distance to the player
    uint8_t far = 0;        // listed from beyond the near reach (out of reach for the voices)
  };
  Combatant combatants[kCombatantCount];
  // Some monster was listed by the last refresh; some listed monster is on alert.
  uint8_t anyListed = 0;
  uint8_t anyAlert = 0;

  // ---- Defined with the battle flow ----
  // Nothing during a turn battle; otherwise Refresh, then the state machine's step.
  void Update(float dt);
  void Refresh();
  // The slots behind `index` move forward; with no slot left in use outside a turn battle the
  // watch calms.
  void RemoveSlot(uint32_t index);
  // Some slot's monster attacks (field-monster state 4) while the watch is near or alert.
  bool IsAnyMonsterInState4() const;
  // Restarts the state machine in the calm state.
  void ResetState() { stateMachine.Reset(kStateCalm); }
  // Fills the state slots.
  void InstallStates();
  static void StateCalm(FieldBattle* self, float dt);
  static void StateNear(FieldBattle* self, float dt);
  static void StateAlert(FieldBattle* self, float dt);
  // The slots in use.
  uint32_t CountUsed() const {
    uint32_t count = 0;
    while (count < kCombatantCount && combatants[count].monster != nullptr) ++count;
    return count;
  }
};

}  // namespace tenvo::battle
