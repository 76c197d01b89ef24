#include "minigame/fishing/minigame_fishing.h"

#include "core/debug/debug_print.h"

namespace tenvo::minigame {

Fishing::Fishing(const vrx::Array<uint32_t>&) {}

bool Fishing::Load() {
  VRX_LOG(3, "minigame: the fishing game is not built yet");
  return false;
}

}  // namespace tenvo::minigame
