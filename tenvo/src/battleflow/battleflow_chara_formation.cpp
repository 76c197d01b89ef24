// How a battle chara takes the place the turn battle's formation gives it: walking there, put
// there at once, or staying where it stands.
#include "battle/battle_manager.h"
#include "battle/battle_object.h"
#include "battleflow/battleflow_chara.h"
#include "chara/actor/chara_actor.h"
#include "chara/body/chara_look_ik_controller.h"

namespace tenvo::battle {
namespace {

constexpr uint32_t kFormationLookHoldBit = 0x80;

}  // namespace

void Chara::StartFormation(const vmath::Vector3& position, bool move, bool immediate) {
  formationPos = position;
  hasFormationPos = 1;
  if (actor == nullptr) return;
  actor->GetTransform()->previousPosition = actor->GetTransform()->position;
  if (lookAtDriver != nullptr) lookAtDriver->Stop();
  if (actor->lookIK != nullptr) actor->lookIK->flags |= kFormationLookHoldBit;
  if (IsPlayerSide(true) && aiControlled == 0 && actor->kind == chara::kCharaKindReserve) {
    stateMachine.ChangeState(kStateReserve);
    return;
  }
  // The player's own entry (its back step or expand and its first target) comes with the battle
  // entry states; until then the player takes its place as every other chara does.
  if (move) {
    if (!immediate) {
      stateMachine.ChangeState(kStateFormationRun);
      return;
    }
    vrx::Transform* transform = actor->GetTransform();
    transform->position = position;
    transform->previousPosition = position;
    actor->RefreshTransform();
    ResetFollowers(true);
    stateMachine.ChangeState(kStateFormationCheck);
    return;
  }
  const Object* object = GetObject();
  const Manager* manager = Manager::GetInstance();
  if (IsStunned()) {
    stateMachine.ChangeState(kStateStun);
  } else if (object != nullptr && object->IsDead()) {
    stateMachine.ChangeState(kStateDying);
  } else if (manager == nullptr || (manager->startFlags & TurnBattleStartFlag::kEventBattle) == 0) {
    stateMachine.ChangeState(kStateFormationTurn);
  } else {
    stateMachine.ChangeState(kStateFormationCheck);
  }
}

}  // namespace tenvo::battle
