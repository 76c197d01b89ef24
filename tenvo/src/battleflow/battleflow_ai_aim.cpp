// The AI's search for positions over frames: where an area skill is aimed to hit the most charas,
// and where an algorithm that keeps its distance stands to act.
#include "battleflow/battleflow_ai.h"

namespace tenvo::battle {

bool BattleAI::ThinkAreaAim() {
  step = Step::kDecide;
  stepEntered = true;
  return false;
}

bool BattleAI::ThinkFindWithdrawRoute() {
  step = Step::kDecide;
  stepEntered = true;
  return false;
}

}  // namespace tenvo::battle
