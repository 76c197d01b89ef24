// The brave-attack record: whether a brave attack runs, which holds back much of the battle's
// work meanwhile. Its three states (slot 0 stays empty) and its cut-in come with the brave attack.
#pragma once

#include "core/vrx_state_machine.h"

namespace tenvo::battle {

class BraveAttack {
 public:
  static constexpr int32_t kStateCount = 4;

  BraveAttack() { stateMachine.user = this; }
  BraveAttack(const BraveAttack&) = delete;
  BraveAttack& operator=(const BraveAttack&) = delete;

  vrx::StateMachine<BraveAttack, kStateCount> stateMachine;
  bool active = false;
};

}  // namespace tenvo::battle
