// The wave controller: enemies that join a turn battle in waves. Its two states (slot 0 stays
// empty) come with the enemy waves.
#pragma once

#include "core/vrx_state_machine.h"

namespace tenvo::battle {

class WaveController {
 public:
  static constexpr int32_t kStateCount = 3;

  WaveController() {
    stateMachine.user = this;
    stateMachine.Reset(0);
  }
  WaveController(const WaveController&) = delete;
  WaveController& operator=(const WaveController&) = delete;

  vrx::StateMachine<WaveController, kStateCount> stateMachine;
};

}  // namespace tenvo::battle
