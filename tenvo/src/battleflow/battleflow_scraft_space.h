// The S-craft space: the scene an S-craft is staged in. Loading it, its states and restoring the
// field scene come with the S-craft space.
#pragma once

#include "core/vrx_state_machine.h"

namespace tenvo::battle {

class SCraftSpace {
 public:
  static constexpr int32_t kStateCount = 1;

  SCraftSpace() { stateMachine.user = this; }
  SCraftSpace(const SCraftSpace&) = delete;
  SCraftSpace& operator=(const SCraftSpace&) = delete;

  vrx::StateMachine<SCraftSpace, kStateCount> stateMachine;
};

}  // namespace tenvo::battle
