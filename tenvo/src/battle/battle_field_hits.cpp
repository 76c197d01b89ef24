#include "battle/battle_manager.h"

namespace tenvo::battle {

void Manager::OnFieldAttackHit(chara::Actor*, chara::Actor*, uint32_t hitFlags) {
  ++fieldHitCount;
  lastFieldHitFlags = hitFlags;
}

int32_t Manager::CanStartTurnBattle() const { return turnBattleActive != 0 || turnBattleStarting != 0 ? 1 : 0; }

}  // namespace tenvo::battle
