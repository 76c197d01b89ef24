/*
 * Records field attack hits and moves the manager between its field state and a turn battle's
 * encounter state. A refused start is still counted, but changes nothing else.
 */
#include "battle/battle_manager.h"

namespace tenvo::battle {

void Manager::OnFieldAttackHit(chara::Actor*, chara::Actor*, uint32_t hitFlags) {
  ++fieldHitCount;
  lastFieldHitFlags = hitFlags;
}

// Returns 1 while a turn battle is active or starting; TurnBattleStart refuses on a nonzero
// result.
int32_t Manager::CanStartTurnBattle() const { return turnBattleActive != 0 || turnBattleStarting != 0 ? 1 : 0; }

bool Manager::TurnBattleStart(chara::Actor* contact, int32_t arg, uint32_t startFlags, const char*,
                              const vmath::Vector3* position, const void*) {
  ++turnBattleStartCalls;
  if (refuseTurnBattleStart || CanStartTurnBattle() != 0) return false;
  lastTurnBattleStart = {contact, arg, startFlags};
  lastTurnBattlePosition = ResolveTurnBattlePosition(position);
  turnBattleActive = 1;
  // The parameter hides the member of the same name, hence the explicit this.
  this->startFlags = startFlags;
  HandMonstersIntoTurnBattle(contact);
  stateMachine.ChangeState(kStateEncounter);
  return true;
}

void Manager::TurnBattleEnd(bool returnToField) {
  turnBattleActive = 0;
  HandMonstersOutOfTurnBattle(returnToField);
  stateMachine.ChangeState(kStateField);
}

}  // namespace tenvo::battle
