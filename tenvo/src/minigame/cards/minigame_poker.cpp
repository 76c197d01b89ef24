#include "minigame/cards/minigame_poker.h"

#include "core/debug/debug_print.h"

namespace tenvo::minigame {

Poker::Poker(const vrx::Array<uint32_t>& words) : arguments(words) {}

bool Poker::Load() {
  VRX_LOG(3, "minigame: the poker game is not built yet");
  return false;
}

}  // namespace tenvo::minigame
