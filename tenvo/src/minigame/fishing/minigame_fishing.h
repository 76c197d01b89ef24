// The fishing game: made by the mini-game manager (the script's words after the type are not used).
#pragma once

#include <cstdint>

#include "core/templates/vrx_array.h"
#include "minigame/minigame_base.h"

namespace tenvo::minigame {

class Fishing : public Base {
 public:
  explicit Fishing(const vrx::Array<uint32_t>& arguments);

  // Until the game's own states are built (the game's later work), logs that the fishing game is not
  // built yet and answers false, so that the manager ends it at once.
  bool Load() override;
};

}  // namespace tenvo::minigame
