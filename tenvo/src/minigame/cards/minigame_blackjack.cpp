#include "minigame/cards/minigame_blackjack.h"

#include "core/debug/debug_print.h"

namespace tenvo::minigame {

BlackJack::BlackJack(const vrx::Array<uint32_t>& words) : arguments(words) {}

bool BlackJack::Load() {
  VRX_LOG(3, "minigame: the blackjack game is not built yet");
  return false;
}

}  // namespace tenvo::minigame
