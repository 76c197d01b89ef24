// The turn loop of a turn battle, as the field and the charas read it: the state it is in. The
// states themselves and their steps come with the battle flow.
#pragma once

#include <cstdint>

namespace tenvo::battle {

class Chara;

struct TurnState {
  // States the charas test (the battle flow names the rest).
  static constexpr int32_t kStateIdle = 0;
  static constexpr int32_t kStateAct = 4;

  int32_t state = kStateIdle;
  // The battle's result once decided (0 running, 1 victory, 2 defeat, 3 escape, 5 allowed
  // defeat), a result a script forces, and the chara whose turn runs (not owned).
  int32_t result = 0;
  int32_t forcedResult = 0;
  Chara* chara = nullptr;
};

}  // namespace tenvo::battle
