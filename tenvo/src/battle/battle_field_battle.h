// The field battle: the battle flow's handling of fights that start on the field map. This is its
// state record, whose state number fast-forward reads; the states themselves and what they do
// come with the battle flow.
#pragma once

#include "core/vrx_state_machine.h"

namespace tenvo::fieldmap::monster {
class Monster;
}

namespace tenvo::battle {

class FieldBattle {
 public:
  static constexpr int32_t kStateCount = 3;

  FieldBattle() { stateMachine.user = this; }
  FieldBattle(const FieldBattle&) = delete;
  FieldBattle& operator=(const FieldBattle&) = delete;

  vrx::StateMachine<FieldBattle, kStateCount> stateMachine;

  // The monsters fighting on the field, each with whether it engages the party now.
  static constexpr uint32_t kCombatantCount = 32;
  struct Combatant {
    fieldmap::monster::Monster* monster = nullptr;  // not owned
    bool engaging = false;
  };
  Combatant combatants[kCombatantCount];
};

}  // namespace tenvo::battle
