#include "minigame/minigame_manager.h"

#include "core/debug/debug_print.h"

namespace tenvo::minigame {

void Manager::CreateGame(int32_t type, const vrx::Array<uint32_t>& values) {
  if (type != kFishing && type != kPoker && type != kBlackJack) return;
  gameType = type;
  gameValues.RemoveAll();
  if (type != kFishing) gameValues = values;
  requestedState = kStatePlaying;
}

void Manager::Update(float) {
  if (requestedState < 0) return;
  state = requestedState;
  requestedState = -1;
  if (state == kStatePlaying) {
    // No game runs here yet: say so and return to idle rather than leave a script waiting forever.
    VRX_LOG(3, "minigame: the game of type %d is not built", gameType);
    state = kStateIdle;
    gameType = kNone;
  }
}

}  // namespace tenvo::minigame
