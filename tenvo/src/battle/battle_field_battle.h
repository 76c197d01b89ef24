// The field battle watch: decides each frame which field monsters fight the party on the field
// and switches between calm, near and alert. This is its state record, which the fast-forward
// mode reads; the monster slots and the per-frame refresh come with the battle flow.
#pragma once

#include <cstdint>

#include "core/vrx_state_machine.h"

namespace tenvo::battle {

class FieldBattle {
 public:
  static constexpr int32_t kStateCalm = 0;
  static constexpr int32_t kStateNear = 1;
  static constexpr int32_t kStateAlert = 2;

  FieldBattle() { stateMachine.user = this; }
  FieldBattle(const FieldBattle&) = delete;
  FieldBattle& operator=(const FieldBattle&) = delete;

  vrx::StateMachine<FieldBattle, 3> stateMachine;
};

}  // namespace tenvo::battle
