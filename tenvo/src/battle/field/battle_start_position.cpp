// Where a turn battle is placed when its start names no position: the field's leader answers
// (after a contact's knock-back, where the knock-back ends).
#include "battle/manager/battle_manager.h"

namespace tenvo::battle {
namespace {

const StartPositionLink* g_startPositionLink = nullptr;

}  // namespace

void InstallStartPositionLink(const StartPositionLink* link) { g_startPositionLink = link; }

vmath::Vector3 Manager::ResolveTurnBattlePosition(const vmath::Vector3* position) const {
  if (position != nullptr) return *position;
  if (g_startPositionLink != nullptr && g_startPositionLink->battleStartPosition != nullptr) {
    return g_startPositionLink->battleStartPosition();
  }
  return vmath::Vector3(0.0f, 0.0f, 0.0f);
}

}  // namespace tenvo::battle
