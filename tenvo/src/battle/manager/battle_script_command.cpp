/*
 * Turns a battle target code into a position, a rotation and a yaw by one of three routes: nothing
 * to look up, an answer relative to a chara from the battle flow, or the battle area held by the
 * manager. The outputs are cleared before the route is chosen, so a false result leaves defaults
 * rather than stale values. Each output pointer may be null on its own.
 */
#include "battle/manager/battle_script_command.h"

#include <cmath>

#include "battle/manager/battle_flow_link.h"
#include "battle/manager/battle_manager.h"
#include "core/scene/scene_actor.h"
#include "core/math/vrx_math.h"

namespace tenvo::battle {
namespace {

// The yaw of the rotation's forward (z) axis.
float ForwardYaw(const vmath::Quat& rotation) {
  const vmath::Vector3 forward = vrx::math::RotateByQuaternion(rotation, vmath::Vector3(0.0f, 0.0f, 1.0f));
  // With x as the first argument, a forward of (0, 0, 1) gives yaw 0 and (1, 0, 0) gives half pi.
  return std::atan2(forward.x, forward.z);
}

}  // namespace

bool ScriptCommand::ResolveTarget(uint32_t code, const vmath::Quat* reference, vmath::Vector3* position,
                                  vmath::Quat* rotation, float* yaw, const chara::Actor* relative) {
  if (position != nullptr) *position = vmath::Vector3(0.0f, 0.0f, 0.0f);
  if (rotation != nullptr) *rotation = vmath::Quat::Identity();
  if (yaw != nullptr) *yaw = 0.0f;
  switch (code) {
    case kCodeNone:
      return true;
    case kCodeSelf:
    case kCodeDestination:
    case kCodeTargetsCentre:
    case kCodeNearestEnemy:
    case kCodeSecondPosition:
    case kCodeStoredRotation:
    case kCodeThirdPosition:
    case kCodeFirstPosition:
    case kCodeBraveSide: {
      // Without a chara only the codes that answer with cleared outputs hold.
      if (relative == nullptr) {
        return code == kCodeDestination || code == kCodeStoredRotation || code == kCodeThirdPosition ||
               code == kCodeFirstPosition;
      }
      vmath::Vector3 found(0.0f, 0.0f, 0.0f);
      vmath::Quat turned = vmath::Quat::Identity();
      // The flow fills locals, so a failure can't leave the caller's outputs half written. Null
      // tells it that no position is wanted.
      if (!FlowResolveTarget(code, relative, position != nullptr ? &found : nullptr, &turned)) return false;
      if (position != nullptr) *position = found;
      // The other codes leave rotation and yaw cleared, whatever the flow put in `turned`.
      if (code == kCodeStoredRotation) {
        if (rotation != nullptr) *rotation = turned;
        if (yaw != nullptr) *yaw = ForwardYaw(turned);
      }
      return true;
    }
    case kCodeAreaCentre:
    case kCodeAreaCentreFacing: {
      const Manager* battles = Manager::GetInstance();
      if (battles == nullptr || battles->battleArea == nullptr) return false;
      vmath::Quat facing = battles->battleArea->GetTransform()->rotation;
      float facingYaw = ForwardYaw(facing);
      if (code == kCodeAreaCentreFacing && reference != nullptr) {
        facingYaw = ForwardYaw(*reference);
        // Rebuilding the rotation from the yaw alone drops the reference's pitch and roll.
        facing = vmath::Quat::RotationY(facingYaw);
      }
      if (position != nullptr) *position = battles->turnAreaCenter;
      if (rotation != nullptr) *rotation = facing;
      if (yaw != nullptr) *yaw = facingYaw;
      return true;
    }
    default:
      // The chara-based codes without a battle chara, and unknown codes.
      return false;
  }
}

}  // namespace tenvo::battle
