// The battle commands that move and place battle charas: the route move toward a target with its
// wait, formations, stepping back from targets or aside from walls, safe and reachable spots,
// places around another chara, the stored place and turn, angles and wall distances, the scripted
// vector tweens, and how long the player holds the action button.
#include <cfloat>
#include <cmath>
#include <cstdint>

#include "battle/field/battle_route_result.h"
#include "battle/manager/battle_manager.h"
#include "battle/manager/battle_script_command.h"
#include "battleflow/chara/battleflow_chara.h"
#include "battleflow/script/battleflow_command_btl.h"
#include "chara/actor/chara_actor.h"
#include "chara/motion/chara_move_controller.h"
#include "core/debug/debug_print.h"
#include "core/script/script_file.h"
#include "core/math/vrx_transform.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "script/manager/script_manager.h"

namespace tenvo::script {

namespace {

constexpr float kDegrees = 0.017453292f;
constexpr float kRadiansToDegrees = 57.295776f;
// The hold wait treats a hold time within this of 0 as no hold.
constexpr float kHoldEpsilon = 1.1920929e-7f;
// The route move: the turn speed, Ani mode and move flags (curve, no collision) of its start, its
// acceleration and deceleration times, the chara flag it holds while it runs, the state in which
// the mover stays, and the skill option that lets a player-controlled chara move by script.
constexpr float kRouteTurnSpeed = 10.0f;
constexpr int32_t kRouteAniMode = 0;
constexpr uint32_t kRouteMoveFlags = 10;
constexpr float kRouteAccel = 0.2f;
constexpr float kRouteDecel = 0.0f;
constexpr uint32_t kCharaFlagScriptMove = 0x4;
constexpr int32_t kRouteHoldState = battle::Chara::kStateCounter;
constexpr uint16_t kOptionScriptMove = 0x8;
constexpr float kIdleBlend = 0.2f;
// The stand searches of the spacing commands.
constexpr uint32_t kMaskStandSearch = 0xC0000010;
constexpr float kStepLength = 0.1f;

// The battle chara stands at `position` now and for the last frame, keeping its turn; its
// swaying bones settle (and its followers come along when asked).
void MovePlace(battle::Chara* chara, const vmath::Vector3& position, bool resetFollowers) {
  vrx::Transform* transform = chara->actor->GetTransform();
  transform->position = position;
  transform->previousPosition = position;
  chara->actor->ResetDynamicBone(1, 1);
  if (resetFollowers) chara->ResetFollowers(true);
}

// The yaw of a rotation's forward axis.
float MoveYawOf(const vmath::Quat& rotation) {
  const vmath::Vector3 forward = vmath::Rotate(rotation, vmath::Vector3::ZAxis());
  return std::atan2(forward.x, forward.z);
}

bool MoveIsTurnBattle() {
  const battle::Manager* manager = battle::Manager::GetInstance();
  return manager != nullptr && manager->turnBattleActive != 0;
}

// A player-controlled chara walks by script only when the battle hands the player's side to the
// AI or its skill's options let it.
bool MoveIsHeldBack(const battle::Chara* mover) {
  const battle::Manager* manager = battle::Manager::GetInstance();
  if (!mover->IsPlayerControlled()) return false;
  if (manager != nullptr && (manager->flags & battle::Manager::kFlagPlayerSideByAi) != 0) return false;
  return mover->currentSkill == nullptr || (mover->currentSkill->options & kOptionScriptMove) == 0;
}

// Runs the named script function for `actor` to its end: the loaded scripts of its chr id first,
// then its own Ani script; a name found in neither is logged.
void MoveRunFunction(chara::Actor* actor, const char* name) {
  Manager* scripts = Manager::GetInstance();
  if (scripts == nullptr) return;
  uint32_t index = vrx::script::kNoFunction;
  vrx::script::Script* script = scripts->FindFunction(name, nullptr, &index, actor->chrId);
  if ((script == nullptr || index == vrx::script::kNoFunction) && actor->aniScript != nullptr) {
    script = actor->aniScript;
    index = script->FindFunctionIndex(name);
  }
  if (script == nullptr || index == vrx::script::kNoFunction) {
    VRX_LOG(3, battle::kMessageScriptFunctionInvalid, name);
    return;
  }
  scripts->CallFunctionSync(actor, nullptr, script, index, nullptr, 0);
}

// The wall measures' call state; the commands run on the update thread only.
battle::ScriptCommand::CollisionCallState gCollisionCalls;

}  // namespace

void CommandBtl::SetMoveHandlers() {
  const struct {
    uint32_t index;
    Handler handler;
  } handlers[] = {
      {kGetHoldTime, &CommandBtl::ScpBtlGetHoldTime},
      {kWaitHold, &CommandBtl::ScpBtlWaitHold},
      {kArrangeGroup, &CommandBtl::ScpBtlArrangeGroup},
      {kMoveToTarget, &CommandBtl::ScpBtlMoveToTarget},
      {kGetCollisionDistance, &CommandBtl::ScpBtlGetCollisionDistance},
      {kStorePositions, &CommandBtl::ScpBtlStorePositions},
      {kStoreRotations, &CommandBtl::ScpBtlStoreRotations},
      {kGetAngleTo, &CommandBtl::ScpBtlGetAngleTo},
      {kKeepDistance, &CommandBtl::ScpBtlKeepDistance},
      {kStepAside, &CommandBtl::ScpBtlStepAside},
      {kFindMovePos, &CommandBtl::ScpBtlFindMovePos},
      {kMoveToSafePos, &CommandBtl::ScpBtlMoveToSafePos},
      {kSetTween, &CommandBtl::ScpBtlSetTween},
      {kPlaceAround, &CommandBtl::ScpBtlPlaceAround},
  };
  for (const auto& entry : handlers) SetHandler(entry.index, entry.handler, FlagsOf(entry.index));
}

// ---- The action button ----

void CommandBtl::ScpBtlGetHoldTime(Thread* thread) {
  const chara::Actor* actor = thread->GetActor(ArgId(thread, 1));
  if (actor == nullptr) {
    thread->SetResultInt(0);
    return;
  }
  const fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  const bool player = actor->kind == chara::kCharaKindPlayer && field != nullptr;
  thread->SetResultFloat(player ? field->player.fieldAttackHoldTime : 0.0f);
}

void CommandBtl::ScpBtlWaitHold(Thread* thread) {
  // A chara id that names nobody waits for nothing, as every waiting command of the group.
  const chara::Actor* actor = thread->GetActor(ArgId(thread, 1));
  if (actor == nullptr) {
    SetWaiting(thread, false);
    return;
  }
  if (!IsWaiting(thread)) {
    SetWaiting(thread, true);
    return;
  }
  const fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  if (field == nullptr) {
    SetWaiting(thread, false);
    return;
  }
  const float held = field->player.fieldAttackHoldTime;
  const float last = field->player.lastFieldAttackHoldTime;
  if (last <= 0.0f && std::fabs(held) > kHoldEpsilon && held <= thread->GetArgFloat(2)) return;
  const bool player = actor->kind == chara::kCharaKindPlayer;
  thread->SetResultFloat(player ? std::fmax(held, last) : 0.0f);
  SetWaiting(thread, false);
}

// ---- Formations and the route move ----

void CommandBtl::ScpBtlArrangeGroup(Thread* thread) {
  const battle::Chara* chara = FindBattleChara(thread, ArgId(thread, 1));
  if (chara == nullptr) {
    thread->SetResultInt(0);
    return;
  }
  vmath::Vector3 centre(0.0f, 0.0f, 0.0f);
  vmath::Quat rotation = vmath::Quat::Identity();
  GetOperandPosition(thread, ArgId(thread, 4), chara->actor, &centre, &rotation);
  const float placed =
      battle::ScriptCommand::ArrangeCharaGroup(chara, thread->GetArgInt(2), ArgId(thread, 3), centre,
                                               thread->GetArgFloat(5), ArgId(thread, 6), MoveYawOf(rotation));
  thread->SetResultFloat(placed);
}

void CommandBtl::ScpBtlMoveToTarget(Thread* thread) {
  battle::Chara* mover = FindBattleChara(thread, ArgId(thread, 1));
  const battle::Chara* target = FindBattleChara(thread, ArgId(thread, 2));
  if (mover == nullptr || target == nullptr || mover->actor == nullptr) {
    SetWaiting(thread, false);
    return;
  }
  thread->SetResultInt(0);
  chara::Actor* actor = mover->actor;
  chara::MoveController* controller = actor->moveController;
  if (controller == nullptr || MoveIsHeldBack(mover) || mover->GetState() == kRouteHoldState) {
    SetWaiting(thread, false);
    return;
  }
  const float stopDistance = thread->GetArgFloat(5);
  const bool stopsShort = stopDistance > 0.0f && stopDistance <= mover->route.length;
  if (!IsWaiting(thread)) {
    SetWaiting(thread, true);
    const int32_t kind = mover->route.kind;
    if (kind == battle::FindRouteResult::kSuccess || kind == battle::FindRouteResult::kPartway) {
      const char* function = thread->GetArgString(4);
      if (function != nullptr && function[0] != '\0') MoveRunFunction(actor, function);
      Hermite& path = controller->path;
      if (stopsShort && path.CtrlPoints.GetCount() > 1) {
        path.Resize(path.CtrlPoints.GetCount() - 1);
        path.Build();
      }
      controller->Move(thread->GetArgFloat(3), kRouteTurnSpeed, kRouteAniMode, kRouteMoveFlags);
      controller->SetAccelDecel(kRouteAccel, kRouteDecel);
      actor->SetCharaFlags(actor->charaFlags | kCharaFlagScriptMove);
    } else if (kind == battle::FindRouteResult::kSamePosition && controller->IsMoving()) {
      actor->PlayAni(chara::Actor::ANI_THREAD_0, actor->IsArmed() ? "AniBtlWait" : "AniWait", kIdleBlend, 1.0f, 0);
      controller->Cancel();
    }
  }
  if (controller->IsMoving()) return;
  controller->ResetPath(false);
  actor->SetCharaFlags(actor->charaFlags & ~kCharaFlagScriptMove);
  thread->SetResultInt(stopsShort ? 1 : 0);
  SetWaiting(thread, false);
}

// ---- Measures and the stored place ----

void CommandBtl::ScpBtlGetCollisionDistance(Thread* thread) {
  chara::Actor* actor = thread->GetActor(ArgId(thread, 1));
  if (actor == nullptr || (MoveIsTurnBattle() && FindBattleChara(thread, ArgId(thread, 1)) == nullptr)) {
    thread->SetResultFloat(-1.0f);
    return;
  }
  const vmath::Vector3 offset(0.0f, thread->GetArgFloat(2), 0.0f);
  const vmath::Vector3 angles(thread->GetArgFloat(3) * kDegrees, thread->GetArgFloat(4) * kDegrees, 0.0f);
  thread->SetResultFloat(battle::ScriptCommand::BtlGetCollisionDistance(&gCollisionCalls, actor, offset, angles));
}

void CommandBtl::ScpBtlStorePositions(Thread* thread) {
  CharaGroup group;
  GetGroupCharas(thread, ArgId(thread, 1), group);
  for (battle::Chara* member : group) {
    if (member->actor != nullptr) member->homePos = member->actor->GetTransform()->position;
  }
}

void CommandBtl::ScpBtlStoreRotations(Thread* thread) {
  CharaGroup group;
  GetGroupCharas(thread, ArgId(thread, 1), group);
  for (battle::Chara* member : group) {
    if (member->actor != nullptr) member->homeRot = member->actor->GetTransform()->rotation;
  }
}

void CommandBtl::ScpBtlGetAngleTo(Thread* thread) {
  const battle::Chara* chara = FindBattleChara(thread, ArgId(thread, 1));
  float degrees = 0.0f;
  vmath::Vector3 target(0.0f, 0.0f, 0.0f);
  if (chara != nullptr && chara->actor != nullptr &&
      GetOperandPosition(thread, ArgId(thread, 2), chara->actor, &target)) {
    const vmath::Vector3 direction = target - chara->actor->GetTransform()->position;
    degrees = chara->actor->GetAngleTo(direction, false) * kRadiansToDegrees;
  }
  thread->SetResultFloat(degrees);
}

// ---- Spacing ----

void CommandBtl::ScpBtlKeepDistance(Thread* thread) {
  battle::Chara* chara = FindBattleChara(thread, ArgId(thread, 1));
  if (chara == nullptr || chara->actor == nullptr) return;
  const float distance = thread->GetArgFloat(2);
  const vmath::Vector3 position = chara->actor->GetTransform()->position;
  float gap = FLT_MAX;
  for (const battle::TargetEntry& entry : chara->targets) {
    const battle::Chara* other = entry.chara;
    if (other == nullptr || other == chara || other->actor == nullptr) continue;
    const vmath::Vector3 d = other->actor->GetTransform()->position - position;
    gap = std::fmin(gap, std::sqrt(d.x * d.x + d.z * d.z) - other->GetBodyRadius());
  }
  if (gap > distance) return;
  vmath::Vector3 found(0.0f, 0.0f, 0.0f);
  if (chara->FindStandPositionAlong(position, -chara->actor->GetFacing(), distance - gap, found, kMaskStandSearch)) {
    MovePlace(chara, found, false);
  }
}

void CommandBtl::ScpBtlStepAside(Thread* thread) {
  battle::Chara* chara = FindBattleChara(thread, ArgId(thread, 1));
  if (chara == nullptr || chara->actor == nullptr) return;
  const float distance = thread->GetArgFloat(3);
  const vmath::Vector3 position = chara->actor->GetTransform()->position;
  const float yaw = chara->actor->GetYaw() + thread->GetArgFloat(2) * kDegrees;
  const vmath::Vector3 direction(std::sin(yaw), 0.0f, std::cos(yaw));
  const auto steps = static_cast<int32_t>(std::ceil(distance / kStepLength));
  for (int32_t step = 1; step <= steps; ++step) {
    const vmath::Vector3 point = position + direction * (kStepLength * static_cast<float>(step));
    if (chara->CanStandPosition(point, battle::Chara::kMaskWorld, 0.0f, false, false)) continue;
    const float room = distance - kStepLength * static_cast<float>(step - 1);
    vmath::Vector3 found(0.0f, 0.0f, 0.0f);
    if (chara->FindStandPositionAlong(position, -direction, room, found, kMaskStandSearch)) {
      MovePlace(chara, found, false);
    }
    return;
  }
}

void CommandBtl::ScpBtlFindMovePos(Thread* thread) {
  battle::Manager* manager = battle::Manager::GetInstance();
  battle::Chara* chara = FindBattleChara(thread, ArgId(thread, 1));
  if (manager == nullptr || chara == nullptr) return;
  vmath::Vector3 centre(0.0f, 0.0f, 0.0f);
  GetOperandPosition(thread, ArgId(thread, 2), thread->owner, &centre);
  vmath::Vector3 found(0.0f, 0.0f, 0.0f);
  const bool ok = manager->FindMovePosition(chara, thread->GetArgFloat(6), centre, thread->GetArgFloat(3),
                                            thread->GetArgFloat(4), &found, ArgByte(thread, 5));
  if (ok) chara->targetPos = found;
  thread->SetResultInt(ok ? 1 : 0);
}

void CommandBtl::ScpBtlMoveToSafePos(Thread* thread) {
  battle::Chara* chara = FindBattleChara(thread, ArgId(thread, 1));
  if (chara == nullptr || chara->actor == nullptr) return;
  vmath::Vector3 found(0.0f, 0.0f, 0.0f);
  if (chara->GetSafetyStandPosition(thread->GetArgFloat(2), found)) MovePlace(chara, found, false);
}

void CommandBtl::ScpBtlPlaceAround(Thread* thread) {
  battle::Chara* chara = FindBattleChara(thread, ArgId(thread, 1));
  const battle::Chara* anchor = FindBattleChara(thread, ArgId(thread, 2));
  if (chara == nullptr || chara->actor == nullptr || anchor == nullptr) return;
  const float distance = thread->GetArgFloat(3);
  const float angle = thread->GetArgFloat(4) * kDegrees;
  const float spread = thread->GetArgFloat(5) * kDegrees;
  vmath::Vector3 found(0.0f, 0.0f, 0.0f);
  // Every direction with the charas in the way first, then ignoring them.
  if (chara->FindStandPositionAround(anchor, angle, spread, distance, found, kMaskStandSearch) ||
      chara->FindStandPositionAround(anchor, angle, spread, distance, found, 0)) {
    MovePlace(chara, found, true);
  }
}

// ---- The scripted vectors ----

void CommandBtl::ScpBtlSetTween(Thread* thread) {
  chara::Actor* actor = thread->GetActor(ArgId(thread, 1));
  const auto slotIndex = static_cast<uint32_t>(thread->GetArgInt(2));
  if (actor == nullptr || slotIndex >= chara::Actor::kVectorSlotCount) return;
  chara::Actor::VectorSlot& slot = actor->vectorSlots[slotIndex];
  const vmath::Vector3 target(thread->GetArgFloat(3), thread->GetArgFloat(4), thread->GetArgFloat(5));
  slot.tween.Start(target, thread->GetArgFloat(6), thread->GetArgInt(7));
  slot.active = true;
}

}  // namespace tenvo::script
