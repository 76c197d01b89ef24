// The poker game: made by the mini-game manager with the words a script gave.
#pragma once

#include <cstdint>

#include "core/templates/vrx_array.h"
#include "minigame/minigame_base.h"

namespace tenvo::minigame {

class Poker : public Base {
 public:
  explicit Poker(const vrx::Array<uint32_t>& arguments);

  // Until the game's own states are built (the game's later work), logs that the poker game is not
  // built yet and answers false, so that the manager ends it at once.
  bool Load() override;

  // The script's words after the game type, raw tagged values.
  vrx::Array<uint32_t> arguments;
};

}  // namespace tenvo::minigame
