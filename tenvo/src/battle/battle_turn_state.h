// The turn loop of a turn battle, as the field and the charas read it: the state it is in. The
// states themselves and their steps come with the battle flow.
#pragma once

#include <cstdint>

namespace tenvo::battle {

struct TurnState {
  // States the charas test (the battle flow names the rest).
  static constexpr int32_t kStateIdle = 0;
  static constexpr int32_t kStateAct = 4;

  int32_t state = kStateIdle;
};

}  // namespace tenvo::battle
