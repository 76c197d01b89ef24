// The character group's moves and turns: point moves, moves along the chara's own curve, moves up
// to other charas or to an offset around them, turns (also toward charas), random walks, jumps,
// steps, moves along the field's paths, and the waits and brakes of moves and turns; the settings
// a move reads (blocking box, hold and resume, clip speed, end turn) and the chara's ground fit.
// Most work on a loaded and shown chara only; the move and turn controllers do the walking.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "battle/manager/battle_flow_link.h"
#include "battle/manager/battle_manager.h"
#include "battle/manager/battle_script_command.h"
#include "chara/actor/chara_actor.h"
#include "chara/motion/chara_move_controller.h"
#include "chara/motion/chara_turn_controller.h"
#include "core/templates/vrx_array.h"
#include "core/math/vrx_math.h"
#include "datatable/chara/datatable_battle.h"
#include "fieldmap/actors/fieldmap_monster_area_actor.h"
#include "fieldmap/actors/fieldmap_path_actor.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "platform/vectormath/vectormath.h"
#include "script/chara/script_command_chr.h"
#include "script/manager/script_thread.h"

namespace tenvo::script {
namespace {

using MoveFlag = chara::MoveController::MoveFlags;
using chara::TurnController;

// The move controller of the chara argument 1 names when the chara may be moved (the loaded guard
// reports one that may not); null otherwise.
chara::MoveController* OperableMover(Thread* thread) {
  chara::Actor* chara = CommandChr::ArgChara(thread, 1);
  if (chara == nullptr || !CommandChr::IsOperable(thread, chara)) return nullptr;
  return chara->moveController;
}

vmath::Vector3 ArgPoint(const Thread* thread, uint32_t k) {
  return vmath::Vector3(thread->GetArgFloat(k), thread->GetArgFloat(k + 1), thread->GetArgFloat(k + 2));
}

// A point move to `point`: the target stays as it is while the controller is starting a move of
// its own (a command run from inside that start must not disturb it).
void StartPointMove(chara::MoveController* mover, const vmath::Vector3& point, float speed, int32_t aniMode,
                    uint32_t flags) {
  if (!mover->inMove) mover->target = point;
  mover->Move(speed, CommandChr::kMoveTurnSpeed, aniMode, flags | MoveFlag::CHR_MOVE_FLAG_POINT);
}

// Where a move's target stands: a battle target code the battle's resolver knows (0xFFCF asked for
// the thread's owner, every other for the mover; CHR_SELF and CHR_NULL never asked), else the chara
// the code names as a chr id. `targetChara` is that chara, when the code names one, for its
// collision radius. False when neither reading gives a place.
struct MoveTarget {
  vmath::Vector3 position{0.0f, 0.0f, 0.0f};
  vmath::Quat rotation = vmath::Quat::Identity();
  chara::Actor* chara = nullptr;
};

bool ResolveMoveTarget(const Thread* thread, uint32_t code, chara::Actor* mover, MoveTarget* out) {
  out->chara = thread->GetActor(code);
  return CommandChr::ResolveTargetPlace(thread, code, mover, &out->position, &out->rotation);
}

float TargetRadius(const MoveTarget& target) {
  return target.chara != nullptr ? target.chara->GetCollisionRadius() : 0.0f;
}

// A chara placed by a script in a turn battle takes the followers linked to it along.
void ResetBattleFollowers(const chara::Actor* chara) {
  const battle::Manager* battles = battle::Manager::GetInstance();
  if (battles == nullptr || battles->turnBattleActive == 0 || chara->battleChara == nullptr) return;
  battle::FlowCharaRefresh(chara->battleChara, battle::kCharaRefreshFollowers);
}

// One run of a wait on a chara's move: the group's rules for the chara, then the wait lasts while
// `busy` holds for its move controller (a chara without one does not wait).
template <typename Busy>
void WaitOnMove(Thread* thread, Busy busy) {
  const chara::Actor* chara = CommandChr::ArgChara(thread, 1);
  if (CommandChr::DecideWaitByChara(thread, chara, false)) return;
  SetWaiting(thread, chara->moveController != nullptr && busy(*chara->moveController));
}

}  // namespace

bool CommandChr::ResolveBattleTarget(const Thread* thread, uint32_t code, chara::Actor* chara,
                                     vmath::Vector3* position, vmath::Quat* rotation) {
  if (code == ChrId::kSelf || code == ChrId::kNull) return false;
  chara::Actor* asking = code == battle::ScriptCommand::kCodeAreaCentreFacing ? thread->owner : chara;
  const vmath::Quat* reference = asking != nullptr ? &asking->GetTransform()->rotation : nullptr;
  return battle::ScriptCommand::ResolveTarget(code, reference, position, rotation, nullptr, asking);
}

bool CommandChr::ResolveTargetPlace(const Thread* thread, uint32_t code, chara::Actor* chara,
                                    vmath::Vector3* position, vmath::Quat* rotation) {
  if (ResolveBattleTarget(thread, code, chara, position, rotation)) return true;
  chara::Actor* named = thread->GetActor(code);
  if (named == nullptr) return false;
  if (position != nullptr) *position = named->GetTransform()->position;
  if (rotation != nullptr) *rotation = named->GetTransform()->rotation;
  return true;
}

void CommandChr::ScpChrMove(Thread* thread) {
  if (chara::MoveController* mover = OperableMover(thread)) {
    StartPointMove(mover, ArgPoint(thread, 2), thread->GetArgFloat(5), thread->GetArgInt(6),
                   static_cast<uint32_t>(thread->GetArgInt(7)));
  }
}

void CommandChr::ScpChrMoveForward(Thread* thread) {
  chara::MoveController* mover = OperableMover(thread);
  if (mover == nullptr) return;
  const chara::Actor* chara = mover->owner;
  const vmath::Vector3 point = mover->owner->GetTransform()->position + chara->GetFacing() * thread->GetArgFloat(2);
  StartPointMove(mover, point, thread->GetArgFloat(3), thread->GetArgInt(4),
                 static_cast<uint32_t>(thread->GetArgInt(5)));
}

void CommandChr::ScpChrWaitMove(Thread* thread) {
  WaitOnMove(thread, [](const chara::MoveController& mover) { return mover.IsMoving(); });
}

void CommandChr::ScpChrStopMove(Thread* thread) {
  if (chara::MoveController* mover = OperableMover(thread)) mover->Stop(thread->GetArgFloat(2));
}

void CommandChr::ScpChrSetMoveAccel(Thread* thread) {
  if (chara::MoveController* mover = OperableMover(thread)) {
    mover->SetAccelDecel(thread->GetArgFloat(2), thread->GetArgFloat(3));
  }
}

float CommandChr::TurnRateArgument(float value, uint32_t turnFlags) {
  // Turn flags 4 and 8 take the value as it is (a rate per frame step, a time); else it is an
  // angular speed in degrees.
  if ((turnFlags & (TurnController::TurnFlag::kByRate | TurnController::TurnFlag::kDuration)) != 0) return value;
  return value * vrx::kDegreesToRadians;
}

void CommandChr::ScpChrTurn(Thread* thread) {
  chara::Actor* chara = ArgChara(thread, 1);
  if (chara == nullptr || !IsOperable(thread, chara) || chara->turnController == nullptr) return;
  const auto flags = static_cast<uint32_t>(thread->GetArgInt(4));
  chara->turnController->TurnToYaw(thread->GetArgFloat(2) * vrx::kDegreesToRadians,
                                   TurnRateArgument(thread->GetArgFloat(3), flags), flags, thread->GetArgInt(5),
                                   vrx::kDegreesToRadians);
}

void CommandChr::ScpChrCurveBegin(Thread* thread) {
  if (chara::MoveController* mover = OperableMover(thread)) mover->ResetPath(false);
}

void CommandChr::ScpChrCurveAddPoint(Thread* thread) {
  if (chara::MoveController* mover = OperableMover(thread)) mover->path.AddPoint(ArgPoint(thread, 2));
}

void CommandChr::ScpChrCurveMove(Thread* thread) {
  if (chara::MoveController* mover = OperableMover(thread)) {
    mover->Move(thread->GetArgFloat(2), kMoveTurnSpeed, thread->GetArgInt(3),
                static_cast<uint32_t>(thread->GetArgInt(4)) | MoveFlag::CHR_MOVE_FLAG_CURVE);
  }
}

void CommandChr::ScpChrMoveToChr(Thread* thread) {
  const auto code = static_cast<uint32_t>(thread->GetArgInt(2));
  const float speed = thread->GetArgFloat(3);
  const float distance = thread->GetArgFloat(4);
  const int32_t aniMode = thread->GetArgInt(5);
  const auto given = static_cast<uint32_t>(thread->GetArgInt(6));
  const uint32_t flags = given & ~(kMoveFlagNoRadii | kMoveFlagByDistance);
  vrx::Array<chara::Actor*> movers;
  thread->GetActorList(static_cast<uint32_t>(thread->GetArgInt(1)), movers);
  for (chara::Actor* chara : movers) {
    if (!IsOperable(thread, chara) || chara->moveController == nullptr) continue;
    MoveTarget target;
    if (!ResolveMoveTarget(thread, code, chara, &target)) return;
    const vmath::Vector3 here = chara->GetTransform()->position;
    vmath::Vector3 point = target.position;
    float stop = 0.0f;
    if ((given & kMoveFlagByDistance) != 0) {
      const vmath::Vector3 toward = target.position - here;
      const float length = vmath::Length(toward);
      // Standing on the target there is no way toward it.
      if (length <= 0.0f) continue;
      point = here + toward * (distance / length);
    } else {
      stop = distance;
      if ((given & kMoveFlagNoRadii) == 0) stop += chara->GetCollisionRadius() + TargetRadius(target);
      if (speed <= 0.0f) {
        const vmath::Vector3 away(here.x - target.position.x, 0.0f, here.z - target.position.z);
        const float length = vmath::Length(away);
        if (length > 0.0f) point = target.position + away * (stop / length);
      }
    }
    StartPointMove(chara->moveController, point, speed, aniMode, flags);
    chara->moveController->arriveTolerance = stop;
    if (speed <= 0.0f) ResetBattleFollowers(chara);
  }
}

void CommandChr::ScpChrMoveToChrOffset(Thread* thread) {
  chara::MoveController* mover = OperableMover(thread);
  if (mover == nullptr) return;
  const auto code = static_cast<uint32_t>(thread->GetArgInt(2));
  const vmath::Vector3 offset = ArgPoint(thread, 3);
  const float speed = thread->GetArgFloat(6);
  const int32_t aniMode = thread->GetArgInt(7);
  const auto given = static_cast<uint32_t>(thread->GetArgInt(8));
  const uint32_t flags = given & ~kMoveFlagNoRadii;
  MoveTarget target;
  if (!ResolveMoveTarget(thread, code, mover->owner, &target)) return;
  if ((flags & MoveFlag::CHR_MOVE_FLAG_FOLLOW) != 0) {
    // A chase needs a chara to chase, not a place.
    if (target.chara == nullptr) return;
    if (mover->followTarget == nullptr) {
      mover->followTarget = new chara::MoveController::FollowTarget();
      mover->followTarget->owner = mover;
    }
    mover->followTarget->target = target.chara;
    mover->followTarget->offset = vmath::Vector4(offset.x, offset.y, offset.z, 1.0f);
    mover->Move(speed, kMoveTurnSpeed, aniMode, flags);
    return;
  }
  const vmath::Vector3 turned = vmath::Rotate(target.rotation, offset);
  const float length = vmath::Length(turned);
  float reach = length;
  if ((given & kMoveFlagNoRadii) == 0) reach += mover->owner->GetCollisionRadius() + TargetRadius(target);
  const vmath::Vector3 point = length > 0.0f ? target.position + turned * (reach / length) : target.position;
  StartPointMove(mover, point, speed, aniMode, flags);
}

void CommandChr::ScpChrWaitMoveDistance(Thread* thread) {
  const float distance = thread->GetArgFloat(2);
  WaitOnMove(thread, [distance](const chara::MoveController& mover) {
    return mover.IsMoving() && mover.pathPosition < distance;
  });
}

void CommandChr::ScpChrBrakeMove(Thread* thread) {
  chara::MoveController* mover = OperableMover(thread);
  if (mover == nullptr) return;
  const float time = thread->GetArgFloat(3);
  if (thread->GetArgInt(2) != 0) {
    mover->Pause(time);
  } else {
    mover->Decelerate(time);
  }
}

// ---- Turns toward charas and their waits ----

void CommandChr::ScpChrTurnToChr(Thread* thread) {
  const auto code = static_cast<uint32_t>(thread->GetArgInt(2));
  const auto flags = static_cast<uint32_t>(thread->GetArgInt(4));
  const float rate = TurnRateArgument(thread->GetArgFloat(3), flags);
  const int32_t easing = thread->GetArgInt(5);
  vrx::Array<chara::Actor*> turners;
  thread->GetActorList(static_cast<uint32_t>(thread->GetArgInt(1)), turners);
  for (chara::Actor* chara : turners) {
    if (chara->turnController == nullptr) continue;
    MoveTarget target;
    if (!ResolveMoveTarget(thread, code, chara, &target)) continue;
    const vmath::Vector3 here = chara->GetTransform()->position;
    const float dx = target.position.x - here.x;
    const float dz = target.position.z - here.z;
    const float yaw = dx * dx + dz * dz > 0.0f ? std::atan2(dx, dz) : chara->GetYaw();
    chara->turnController->TurnToYaw(yaw, rate, flags, easing, vrx::kDegreesToRadians);
  }
}

void CommandChr::ScpChrWaitTurn(Thread* thread) {
  const chara::Actor* chara = ArgChara(thread, 1);
  if (DecideWaitByChara(thread, chara, false)) return;
  const bool turning = chara->turnController != nullptr && chara->turnController->IsTurning();
  const chara::MoveController* mover = chara->moveController;
  const bool turnAtEnd =
      mover != nullptr && mover->IsMoving() && (mover->flags & MoveFlag::CHR_MOVE_FLAG_RESTORE_TURN) != 0;
  SetWaiting(thread, turning || turnAtEnd);
}

void CommandChr::ScpChrWaitTurnRate(Thread* thread) {
  const chara::Actor* chara = ArgChara(thread, 1);
  if (DecideWaitByChara(thread, chara, false)) return;
  const TurnController* turner = chara->turnController;
  SetWaiting(thread, turner != nullptr && turner->IsTurning() && turner->GetTurnProgress() < thread->GetArgFloat(2));
}

void CommandChr::ScpChrStopTurn(Thread* thread) {
  chara::Actor* chara = ArgChara(thread, 1);
  if (chara == nullptr || !IsOperable(thread, chara) || chara->turnController == nullptr) return;
  TurnController& turner = *chara->turnController;
  if (turner.IsTurning()) turner.StopTurnAni();
  turner.flags &= ~TurnController::TurnFlag::kTurning;
}

// ---- Random walks ----

void CommandChr::ScpChrMoveRandom(Thread* thread) {
  chara::MoveController* mover = OperableMover(thread);
  if (mover == nullptr || !mover->PickRandomPointNear(ArgPoint(thread, 2), thread->GetArgFloat(5))) return;
  mover->Move(thread->GetArgFloat(6), kMoveTurnSpeed, thread->GetArgInt(7),
              static_cast<uint32_t>(thread->GetArgInt(8)) | MoveFlag::CHR_MOVE_FLAG_POINT);
}

void CommandChr::ScpChrMoveRandomHome(Thread* thread) {
  chara::MoveController* mover = OperableMover(thread);
  if (mover == nullptr) return;
  chara::Actor* chara = mover->owner;
  fieldmap::MonsterAreaActor* area = chara->monsterArea;
  const vmath::Vector3 here = chara->GetTransform()->position;
  float speed = thread->GetArgFloat(3);
  if (chara->kind == chara::kCharaKindMonster) {
    // A monster strolls inside its own area, at its own pace.
    if (mover->inMove || area == nullptr) return;
    vmath::Vector3 point;
    if (!area->FindSpawnPoint(here, chara->GetCollisionRadius(), false, &point)) return;
    mover->target = point;
    speed = chara->statusParam != nullptr ? chara->statusParam->moveSpeed : 0.0f;
  } else {
    vmath::Vector3 home = here;
    if (chara->npcPlacement != nullptr) {
      home = chara->homePosition;
    } else if (chara->monsterSetting != nullptr && area != nullptr) {
      home = area->GetTransform()->worldMatrix.GetTranslation();
    }
    if (!mover->PickRandomPointNear(home, thread->GetArgFloat(2))) return;
  }
  mover->Move(speed, kMoveTurnSpeed, thread->GetArgInt(4),
              static_cast<uint32_t>(thread->GetArgInt(5)) | MoveFlag::CHR_MOVE_FLAG_POINT);
}

// ---- Jumps and steps ----

namespace {

// The move controller of the chara argument 1 names, without the loaded guard; null otherwise.
chara::MoveController* ArgMover(const Thread* thread) {
  chara::Actor* chara = CommandChr::ArgChara(thread, 1);
  return chara != nullptr ? chara->moveController : nullptr;
}

// A jump to `point`: a point move at speed 1 whose arc the controller makes from the height and
// the gravity.
void StartJump(chara::MoveController* mover, const vmath::Vector3& point, float height, float gravity,
               int32_t aniMode, uint32_t flags) {
  mover->jumpHeight = height;
  mover->gravity = gravity;
  StartPointMove(mover, point, 1.0f, aniMode, flags | MoveFlag::CHR_MOVE_FLAG_JUMP);
}

}  // namespace

void CommandChr::ScpChrJump(Thread* thread) {
  if (chara::MoveController* mover = ArgMover(thread)) {
    StartJump(mover, ArgPoint(thread, 2), thread->GetArgFloat(5), thread->GetArgFloat(6), thread->GetArgInt(7),
              static_cast<uint32_t>(thread->GetArgInt(8)));
  }
}

void CommandChr::ScpChrJumpToChr(Thread* thread) {
  chara::MoveController* mover = ArgMover(thread);
  if (mover == nullptr) return;
  const auto code = static_cast<uint32_t>(thread->GetArgInt(2));
  const vmath::Vector3 offset = ArgPoint(thread, 3);
  vmath::Vector3 point;
  // A chara carries the offset in its own frame; a battle target's place takes it in world axes.
  if (chara::Actor* target = thread->GetActor(code)) {
    point = (target->GetTransform()->worldMatrix * vmath::Point3(offset)).GetXYZ();
  } else if (ResolveBattleTarget(thread, code, mover->owner, &point, nullptr)) {
    point += offset;
  } else {
    return;
  }
  StartJump(mover, point, thread->GetArgFloat(6), thread->GetArgFloat(7), thread->GetArgInt(8),
            static_cast<uint32_t>(thread->GetArgInt(9)));
}

void CommandChr::ScpChrJumpNear(Thread* thread) {
  chara::MoveController* mover = ArgMover(thread);
  if (mover == nullptr) return;
  MoveTarget target;
  if (!ResolveMoveTarget(thread, static_cast<uint32_t>(thread->GetArgInt(2)), mover->owner, &target)) return;
  StartJump(mover, target.position, thread->GetArgFloat(4), thread->GetArgFloat(5), thread->GetArgInt(6),
            static_cast<uint32_t>(thread->GetArgInt(7)));
  mover->arriveTolerance = thread->GetArgFloat(3) + TargetRadius(target) + mover->owner->GetCollisionRadius();
}

void CommandChr::ScpChrJumpForward(Thread* thread) {
  chara::MoveController* mover = ArgMover(thread);
  if (mover == nullptr) return;
  chara::Actor* chara = mover->owner;
  const vmath::Vector3 point = chara->GetTransform()->position + chara->GetFacing() * thread->GetArgFloat(2);
  StartJump(mover, point, thread->GetArgFloat(3), thread->GetArgFloat(4), thread->GetArgInt(5),
            static_cast<uint32_t>(thread->GetArgInt(6)));
}

void CommandChr::ScpChrGetJumpTime(Thread* thread) {
  const chara::MoveController* mover = ArgMover(thread);
  thread->SetResultFloat(mover != nullptr ? mover->timeToApex : 0.0f);
}

void CommandChr::ScpChrMoveStep(Thread* thread) {
  chara::MoveController* mover = ArgMover(thread);
  if (mover == nullptr) return;
  const float speed = thread->GetArgFloat(2);
  const float v = std::fabs(speed);
  const float accel = thread->GetArgFloat(3);
  const float decel = thread->GetArgFloat(4);
  // The ramps cover v * time / 2 each; a negative deceleration time leaves the end open.
  const float accelDistance = accel != 0.0f ? v * accel * 0.5f : 0.0f;
  float decelDistance = 0.0f;
  if (decel > 0.0f) {
    decelDistance = v * decel * 0.5f;
  } else if (decel < 0.0f) {
    decelDistance = kStepOpenEnd;
  }
  float length = accelDistance + decelDistance + kStepExtra;
  if (speed < 0.0f) length = -length;
  chara::Actor* chara = mover->owner;
  if (!mover->inMove) mover->target = chara->GetTransform()->position + chara->GetFacing() * length;
  mover->Move(v, kMoveTurnSpeed, thread->GetArgInt(5),
              static_cast<uint32_t>(thread->GetArgInt(6)) | MoveFlag::CHR_MOVE_FLAG_TIMED_DECEL |
                  MoveFlag::CHR_MOVE_FLAG_POINT);
  mover->SetAccelDecel(accel, decel);
}

// ---- Paths of the field ----

void CommandChr::ScpChrMoveOnPath(Thread* thread) {
  chara::Actor* chara = ArgChara(thread, 1);
  if (chara == nullptr) {
    // The chara went while the command asked for its path again: the script goes on.
    SetWaiting(thread, false);
    return;
  }
  if (!IsOperable(thread, chara) || chara->moveController == nullptr) return;
  const char* name = thread->GetArgString(2);
  const fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  const fieldmap::PathActor* path = nullptr;
  for (uint64_t i = 0; field != nullptr && path == nullptr && i < field->paths.GetCount(); ++i) {
    if (field->paths[i] != nullptr && std::strcmp(field->paths[i]->GetName(), name) == 0) path = field->paths[i];
  }
  if (path == nullptr || path->GetCurve() == nullptr) {
    // A path another part of the map brings in this frame is found on the next: ask once more.
    if (!IsWaiting(thread)) thread->ScriptError(kMessagePathNotFound, name);
    SetWaiting(thread, !IsWaiting(thread));
    return;
  }
  chara->moveController->MoveAlongPath(path->GetCurve(), thread->GetArgFloat(4), thread->GetArgFloat(8),
                                       thread->GetArgFloat(3), thread->GetArgFloat(7), thread->GetArgInt(5),
                                       static_cast<uint32_t>(thread->GetArgInt(6)) | MoveFlag::CHR_MOVE_FLAG_POINT |
                                           MoveFlag::CHR_MOVE_FLAG_CURVE);
  SetWaiting(thread, false);
}

// ---- Move-controller settings and ground fit ----

void CommandChr::ScpChrSetMoveBlockBox(Thread* thread) {
  chara::MoveController* mover = OperableMover(thread);
  if (mover == nullptr) return;
  mover->SetPushBox(ArgPoint(thread, 2),
                    vmath::Vector3(thread->GetArgFloat(5), kBlockBoxHeight, thread->GetArgFloat(6)));
  mover->bumpDecelTime = thread->GetArgFloat(7);
  mover->waitLimit = thread->GetArgFloat(8);
  mover->resumeAccelTime = thread->GetArgFloat(9);
}

void CommandChr::ScpChrSetGroundFit(Thread* thread) {
  chara::Actor* chara = ArgChara(thread, 1);
  if (chara == nullptr) return;
  chara->moveMode = thread->GetArgInt(2);
  chara->footprint[0] = thread->GetArgFloat(3);
  chara->footprint[1] = thread->GetArgFloat(4);
}

void CommandChr::ScpChrSetMoveAniSpeed(Thread* thread) {
  chara::MoveController* mover = OperableMover(thread);
  if (mover == nullptr) return;
  mover->flags |= MoveFlag::CHR_MOVE_FLAG_SYNC_ANI_SPEED;
  mover->aniSpeedSync[0] = kMoveSpeedFrames * thread->GetArgFloat(2);
  mover->aniSpeedSync[1] = kMoveSpeedFrames * thread->GetArgFloat(3);
  mover->aniSpeedSync[2] = thread->GetArgFloat(4);
  mover->aniSpeedSync[3] = thread->GetArgFloat(5);
}

void CommandChr::ScpChrSetMoveEndTurn(Thread* thread) {
  chara::MoveController* mover = OperableMover(thread);
  if (mover == nullptr) return;
  mover->flags |= MoveFlag::CHR_MOVE_FLAG_RESTORE_TURN;
  mover->savedTurn.yaw = thread->GetArgFloat(2) * vrx::kDegreesToRadians;
  mover->savedTurn.speedOrTime = thread->GetArgFloat(3) * vrx::kDegreesToRadians;
  mover->savedTurn.easing = thread->GetArgInt(4);
  mover->savedTurn.aniThreshold = thread->GetArgFloat(5) * vrx::kDegreesToRadians;
}

void CommandChr::ScpChrSetMoveBlockAni(Thread* thread) {
  chara::MoveController* mover = OperableMover(thread);
  if (mover == nullptr) return;
  mover->bumpFunction = thread->GetArgString(2);
  mover->resumeFunction = thread->GetArgString(3);
}

void CommandChr::SetMoveHandlers() {
  Bind(kSetMoveBlockBox, &CommandChr::ScpChrSetMoveBlockBox);
  Bind(kSetGroundFit, &CommandChr::ScpChrSetGroundFit);
  Bind(kSetMoveAniSpeed, &CommandChr::ScpChrSetMoveAniSpeed);
  Bind(kSetMoveEndTurn, &CommandChr::ScpChrSetMoveEndTurn);
  Bind(kSetMoveBlockAni, &CommandChr::ScpChrSetMoveBlockAni);
  Bind(kMoveToChr, &CommandChr::ScpChrMoveToChr);
  Bind(kMoveToChrOffset, &CommandChr::ScpChrMoveToChrOffset);
  Bind(kWaitMoveDistance, &CommandChr::ScpChrWaitMoveDistance);
  Bind(kBrakeMove, &CommandChr::ScpChrBrakeMove);
  Bind(kStopTurn, &CommandChr::ScpChrStopTurn);
  Bind(kMoveRandom, &CommandChr::ScpChrMoveRandom);
  Bind(kMoveRandomHome, &CommandChr::ScpChrMoveRandomHome);
  Bind(kJump, &CommandChr::ScpChrJump);
  Bind(kJumpToChr, &CommandChr::ScpChrJumpToChr);
  Bind(kJumpNear, &CommandChr::ScpChrJumpNear);
  Bind(kJumpForward, &CommandChr::ScpChrJumpForward);
  Bind(kGetJumpTime, &CommandChr::ScpChrGetJumpTime);
  Bind(kMoveStep, &CommandChr::ScpChrMoveStep);
  Bind(kWaitTurnRate, &CommandChr::ScpChrWaitTurnRate);
  Bind(kMoveOnPath, &CommandChr::ScpChrMoveOnPath);
}

}  // namespace tenvo::script
