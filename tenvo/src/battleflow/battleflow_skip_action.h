// The battle presentation skip: whether the player skips the staging now. Its states (slots 1, 3
// and 4; 0 and 2 stay empty) come with the presentation skip.
#pragma once

#include "core/vrx_state_machine.h"

namespace tenvo::battle {

class SkipAction {
 public:
  static constexpr int32_t kStateCount = 5;

  SkipAction() {
    stateMachine.user = this;
    stateMachine.Reset(0);
  }
  SkipAction(const SkipAction&) = delete;
  SkipAction& operator=(const SkipAction&) = delete;

  // At rest: not skipping and in state 0 (or before its first step).
  bool IsIdle() const { return !skipping && stateMachine.GetCurrentState() <= 0; }

  vrx::StateMachine<SkipAction, kStateCount> stateMachine;
  bool skipping = false;
};

}  // namespace tenvo::battle
