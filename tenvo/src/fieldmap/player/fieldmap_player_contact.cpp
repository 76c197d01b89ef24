// Where the leader meets a monster a turn battle begins: the pending contact the chara's field-hit
// handling recorded is taken up once a frame, after the leader's update, and the battle asks the
// leader where to place itself.
#include "battle/manager/battle_manager.h"
#include "battle/combat/battle_object.h"
#include "chara/actor/chara_actor.h"
#include "core/math/vrx_math.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "fieldmap/player/fieldmap_player.h"

namespace tenvo::fieldmap {
namespace {

// The contact's knock-back carries the leader this far back; the battle is placed where it ends.
constexpr float kKnockBackDistance = 2.4f;
constexpr uint32_t kKnockBackSweepMask = 0x800000D0u;
constexpr uint32_t kKnockBackSweepSteps = 1;
// The turn toward the monster completes in the frame.
constexpr float kContactTurnRate = 1.0f;
constexpr float kContactTurnStep = 30.0f;
// The pad's jolt at a contact that knocks the leader back.
constexpr float kContactVibrateLeft = 0.9f;
constexpr float kContactVibrateRight = 0.1f;
constexpr float kContactVibrateTime = 0.5f;

vmath::Vector3 LeaderStartPosition() {
  const Manager* field = Manager::GetInstance();
  return field != nullptr ? field->player.GetBattleStartPosition() : vmath::Vector3(0.0f, 0.0f, 0.0f);
}

constexpr battle::StartPositionLink kStartPositionLink = {&LeaderStartPosition};

}  // namespace

void Player::InstallBattleLink(bool install) {
  battle::InstallStartPositionLink(install ? &kStartPositionLink : nullptr);
}

bool Player::UpdateContactBattle() {
  battle::Manager* battles = battle::Manager::GetInstance();
  if (contactTarget == nullptr || chara == nullptr || contactStarted || battles == nullptr ||
      battles->turnBattleActive != 0) {
    return false;
  }
  chara->TurnTowards(contactTarget->GetTransform()->position - chara->GetTransform()->position, kContactTurnRate,
                     kContactTurnStep, vrx::kPi);
  const uint32_t flags = contactByHit ? battle::Manager::TurnBattleStartFlag::kContactByHit
                                      : battle::Manager::TurnBattleStartFlag::kContact;
  const battle::Object* entity = chara->battleObject;
  const bool fieldSkill = entity != nullptr && (entity->frameFlags & battle::Object::kFieldOnlySkillEffect) != 0;
  if (fieldSkill || contactByHit) {
    const Manager* field = Manager::GetInstance();
    if (field != nullptr && field->shellLink.vibrate != nullptr) {
      field->shellLink.vibrate(kContactVibrateLeft, kContactVibrateRight, kContactVibrateTime, 0.0f, 0.0f);
    }
    contactStarted = true;
    states.ChangeState(kStateKnockBack);
  }
  if (!battles->TurnBattleStart(contactTarget, 0, flags)) return false;
  ClearInput();
  return true;
}

vmath::Vector3 Player::GetBattleStartPosition() const {
  if (chara == nullptr) return vmath::Vector3(0.0f, 0.0f, 0.0f);
  const vmath::Vector3 position = chara->GetTransform()->position;
  if (!contactStarted) return position;
  const vmath::Vector3 end = position - chara->GetFacing() * kKnockBackDistance;
  vmath::Vector3 reached = end;
  bool clear = true;
  chara->Sweep(&reached, position, end, kKnockBackSweepSteps, kKnockBackSweepMask, &clear);
  return reached;
}

}  // namespace tenvo::fieldmap
