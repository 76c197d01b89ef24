// The character group's look and IK commands: they forward to the chara's look, foot and arm
// controllers, converting the scripts' degrees, and start and end the chara's constraint move.
#include <cstring>

#include "chara/actor/chara_actor.h"
#include "chara/body/chara_arm_ik_controller.h"
#include "chara/body/chara_foot_ik_controller.h"
#include "chara/body/chara_look_ik_controller.h"
#include "chara/model/chara_attach_object.h"
#include "chara/motion/chara_constrain_move.h"
#include "core/debug/debug_print.h"
#include "core/graphics/model/dag_node.h"
#include "core/graphics/model/model_ik_solver.h"
#include "core/graphics/model/model_instance.h"
#include "core/graphics/model/model_look_ik.h"
#include "core/math/vrx_math.h"
#include "script/chara/script_command_chr.h"

namespace tenvo::script {
namespace {

constexpr float kIKDegrees = vrx::kPi / 180.0f;
constexpr float kIKLimitCapDegrees = 90.0f;
// Replaces a script's follow rate that lies outside 0 to 1; see ScpChrSetLookRate.
constexpr float kIKDefaultLookRate = 0.1f;

// Null covers two cases, an id that resolves to no chara and a chara without a look controller, so
// the look commands need a single test and then do nothing.
chara::LookIKController* LookControllerOf(Thread* thread) {
  chara::Actor* chara = thread->GetActor(static_cast<uint32_t>(thread->GetArgInt(1)));
  return chara != nullptr ? chara->lookIK : nullptr;
}

// The chara of argument 1 and the name of argument 2, logged when neither a foot nor an arm IK
// of the chara has that name.
struct FoundIK {
  chara::Actor* chara = nullptr;
  // At most one of foot and arm is set, because FindIK searches the arms after the foot search has
  // come back empty. Both can be null while chara is set.
  chara::FootIKController* foot = nullptr;
  chara::ArmIKController* arm = nullptr;
};

// Searches feet first, so a name that both a foot and an arm carry resolves to the foot unless
// armsOnly is set. With armsOnly, a foot's name counts as not found and is reported. An id without
// a chara returns early with no message, so callers test foot or arm rather than chara.
FoundIK FindIK(Thread* thread, bool armsOnly) {
  FoundIK found;
  found.chara = thread->GetActor(static_cast<uint32_t>(thread->GetArgInt(1)));
  if (found.chara == nullptr) return found;
  const char* name = thread->GetArgString(2);
  if (!armsOnly) found.foot = found.chara->FindFootIKController(name);
  if (found.foot == nullptr) found.arm = found.chara->FindArmIKController(name);
  if (found.foot == nullptr && found.arm == nullptr) {
    thread->ScriptError(kMessageIKNotFound, static_cast<int>(found.chara->chrId), name != nullptr ? name : "");
  }
  return found;
}

// A script limit in degrees: capped at 90 and in radians, or negative to restore the model's.
float LookLimitArgument(float degrees) { return degrees < 0.0f ? -1.0f : vrx::Clamp(degrees, 0.0f, kIKLimitCapDegrees) * kIKDegrees; }

}  // namespace

// Binds the IK, constraint and look-tuning commands. ScpChrLookAngle, ScpChrLookChr,
// ScpChrLookPos, ScpChrLookRoll and ScpChrLookReset are defined below but are not bound by this
// method.
void CommandChr::SetIKHandlers() {
  Bind(kSetIKWeight, &CommandChr::ScpChrSetIKWeight);
  Bind(kSetArmIKTarget, &CommandChr::ScpChrSetArmIKTarget);
  Bind(kResetArmIK, &CommandChr::ScpChrResetArmIK);
  Bind(kSetIKEnable, &CommandChr::ScpChrSetIKEnable);
  Bind(kAttachArmIK, &CommandChr::ScpChrAttachArmIK);
  Bind(kDetachArmIK, &CommandChr::ScpChrDetachArmIK);
  Bind(kAttachArmIKToObject, &CommandChr::ScpChrAttachArmIKToObject);
  Bind(kConstraintMove, &CommandChr::ScpChrConstraintMove);
  Bind(kConstraintMoveEnd, &CommandChr::ScpChrConstraintMoveEnd);
  Bind(kSetLookJoint, &CommandChr::ScpChrSetLookJoint);
  Bind(kSetLookWeight, &CommandChr::ScpChrSetLookWeight);
  Bind(kLookCamera, &CommandChr::ScpChrLookCamera);
  Bind(kSetLookRate, &CommandChr::ScpChrSetLookRate);
  Bind(kSetLookLimit, &CommandChr::ScpChrSetLookLimit);
  Bind(kSetLookDistance, &CommandChr::ScpChrSetLookDistance);
}

void CommandChr::ScpChrLookAngle(Thread* thread) {
  if (chara::LookIKController* look = LookControllerOf(thread)) {
    // The script's yaw turns the other way round the chain's up axis; its pitch (down above 0)
    // is the controller's.
    const float yaw = -thread->GetArgFloat(2) * kIKDegrees;
    const float pitch = thread->GetArgFloat(3) * kIKDegrees;
    // The script passes yaw before pitch, while the controller takes pitch first. Script angles of
    // 90 and 30 arrive as pitch 0.524 and yaw -1.571.
    look->LookAtAngles(pitch, yaw, thread->GetArgFloat(4));
  }
}

void CommandChr::ScpChrLookChr(Thread* thread) {
  chara::LookIKController* look = LookControllerOf(thread);
  if (look == nullptr) return;
  const auto target = static_cast<uint32_t>(thread->GetArgInt(2));
  const float time = thread->GetArgFloat(3);
  // The null id is tested before the lookup to keep two cases apart: it drops the looked-at chara
  // over the given time, whereas another id that resolves to no chara leaves the current look as
  // it is.
  if (target == ChrId::kNull) {
    look->LookAtActor(nullptr, time);
    return;
  }
  if (chara::Actor* other = thread->GetActor(target)) look->LookAtActor(other, time);
}

void CommandChr::ScpChrLookPos(Thread* thread) {
  if (chara::LookIKController* look = LookControllerOf(thread)) {
    const vmath::Vector3 position(thread->GetArgFloat(2), thread->GetArgFloat(3), thread->GetArgFloat(4));
    look->LookAtPosition(position, thread->GetArgFloat(5));
  }
}

void CommandChr::ScpChrLookRoll(Thread* thread) {
  if (chara::LookIKController* look = LookControllerOf(thread)) {
    // The roll changes sign as the yaw does in ScpChrLookAngle: 10 degrees become about -0.175
    // radians.
    look->SetTwist(-thread->GetArgFloat(2) * kIKDegrees, thread->GetArgFloat(3));
  }
}

void CommandChr::ScpChrLookReset(Thread* thread) {
  if (chara::LookIKController* look = LookControllerOf(thread)) look->Reset(thread->GetArgFloat(2));
}

// Switches one joint of the look chain off or on, found by its node's name. The first match ends
// the search, and a name that no joint has changes nothing and logs nothing. A null name must
// return early because strcmp cannot take one.
void CommandChr::ScpChrSetLookJoint(Thread* thread) {
  chara::LookIKController* look = LookControllerOf(thread);
  const char* name = thread->GetArgString(2);
  if (look == nullptr || name == nullptr) return;
  for (vrx::LookIKSolver::Joint& joint : look->solver->GetJoints()) {
    if (std::strcmp(joint.node->GetName(), name) != 0) continue;
    joint.disabled = thread->GetArgInt(3) != 0;
    // Clearing the stored rotation keeps a disabled joint from holding on to its last turn.
    // Enabling a joint leaves the stored value alone.
    if (joint.disabled) joint.stored = vmath::Quat::Identity();
    return;
  }
}

void CommandChr::ScpChrSetLookWeight(Thread* thread) {
  if (chara::LookIKController* look = LookControllerOf(thread)) look->SetLookWeight(thread->GetArgFloat(2), thread->GetArgFloat(3));
}

void CommandChr::ScpChrLookCamera(Thread* thread) {
  if (chara::LookIKController* look = LookControllerOf(thread)) look->LookAtCamera(thread->GetArgFloat(2), thread->GetArgInt(3));
}

void CommandChr::ScpChrSetLookRate(Thread* thread) {
  if (chara::LookIKController* look = LookControllerOf(thread)) {
    const float rate = thread->GetArgFloat(2);
    // A rate out of range is replaced, not clamped: 1.2 gives 0.1 rather than 1, while 0 and 1
    // themselves are accepted.
    look->followRate = rate >= 0.0f && rate <= 1.0f ? rate : kIKDefaultLookRate;
  }
}

void CommandChr::ScpChrSetLookLimit(Thread* thread) {
  if (chara::LookIKController* look = LookControllerOf(thread)) {
    // The four limits are converted separately, so one can be restored while others are set: 30
    // becomes about 0.524, 120 is capped to 90 and becomes about 1.571, and -5 becomes -1.
    look->SetJointLimits(thread->GetArgString(2), LookLimitArgument(thread->GetArgFloat(3)),
                         LookLimitArgument(thread->GetArgFloat(4)), LookLimitArgument(thread->GetArgFloat(5)),
                         LookLimitArgument(thread->GetArgFloat(6)));
  }
}

void CommandChr::ScpChrSetLookDistance(Thread* thread) {
  if (chara::LookIKController* look = LookControllerOf(thread)) look->autoRadius = thread->GetArgFloat(2);
}

void CommandChr::ScpChrSetIKWeight(Thread* thread) {
  const FoundIK ik = FindIK(thread, false);
  const float weight = thread->GetArgFloat(3);
  const float time = thread->GetArgFloat(4);
  // Both slots start null, so the loop below does nothing when no IK was found and skips a solver
  // the controller lacks.
  vrx::TwoBoneIKSolver* solvers[2] = {};
  if (ik.foot != nullptr) {
    // The foot controller keeps a weight of its own, which takes the new value at once; the
    // solvers get the time along with the weight.
    ik.foot->weight = weight;
    solvers[0] = ik.foot->legSolver;
    solvers[1] = ik.foot->tipSolver;
  } else if (ik.arm != nullptr) {
    solvers[0] = ik.arm->armSolver;
    solvers[1] = ik.arm->tipSolver;
  }
  for (vrx::TwoBoneIKSolver* solver : solvers) {
    if (solver != nullptr) solver->SetWeight(weight, time, 0);
  }
}

void CommandChr::ScpChrSetArmIKTarget(Thread* thread) {
  const FoundIK ik = FindIK(thread, true);
  if (ik.arm == nullptr) return;
  const auto flags = static_cast<uint32_t>(thread->GetArgInt(7));
  vmath::Vector3 offset(thread->GetArgFloat(3), thread->GetArgFloat(4), thread->GetArgFloat(5));
  // An axis flagged as kept loses its offset: (1, 2, 3) with kKeepY alone is stored as (1, 0, 3).
  if ((flags & chara::ArmIKController::kKeepX) != 0) offset.x = 0.0f;
  if ((flags & chara::ArmIKController::kKeepY) != 0) offset.y = 0.0f;
  if ((flags & chara::ArmIKController::kKeepZ) != 0) offset.z = 0.0f;
  // The flags are replaced as a whole, so the mode that an earlier attach command stored here
  // gives way to argument 7.
  ik.arm->flags = flags;
  ik.arm->offset = offset;
  ik.arm->offsetTween.Start(1.0f, thread->GetArgFloat(6), 0);
}

void CommandChr::ScpChrResetArmIK(Thread* thread) {
  const FoundIK ik = FindIK(thread, true);
  if (ik.arm == nullptr) return;
  ik.arm->flags = 0;
  // Starts the tween towards 0 where ScpChrSetArmIKTarget starts it towards 1. The offset itself
  // stays stored, so it is still there while the tween runs down.
  ik.arm->offsetTween.Start(0.0f, thread->GetArgFloat(3), 0);
}

void CommandChr::ScpChrSetIKEnable(Thread* thread) {
  const FoundIK ik = FindIK(thread, false);
  const bool enable = thread->GetArgInt(3) != 0;
  const float time = thread->GetArgFloat(4);
  const bool pin = thread->GetArgInt(5) != 0;
  // Feet and arms take the same three values; when FindIK found neither, the command ends here
  // without effect.
  if (ik.foot != nullptr) {
    ik.foot->SetPin(enable, time, pin);
  } else if (ik.arm != nullptr) {
    ik.arm->SetPin(enable, time, pin);
  }
}

void CommandChr::ScpChrAttachArmIK(Thread* thread) {
  const FoundIK ik = FindIK(thread, true);
  if (ik.arm == nullptr) return;
  const char* nodeName = thread->GetArgString(3);
  const auto targetId = static_cast<uint32_t>(thread->GetArgInt(7));
  // A null target stands for the chara's own model. The self and null ids lead there, and so does
  // an id that resolves to no chara.
  chara::Actor* target = targetId == ChrId::kSelf || targetId == ChrId::kNull ? nullptr : thread->GetActor(targetId);
  // Naming the chara by its own id must count as self too, or the arm would get kReach instead of
  // kFollowNode for a node of its own model.
  if (target == ik.chara) target = nullptr;
  chara::ArmIKController& arm = *ik.arm;
  arm.targetOffset = vmath::Vector3(thread->GetArgFloat(4), thread->GetArgFloat(5), thread->GetArgFloat(6));
  arm.targetNode = nullptr;
  // Another chara's node is reached for; a node of the chara's own model is followed.
  chara::Actor* holder = target != nullptr ? target : ik.chara;
  vrx::DAGNode* root = holder->modelInstance != nullptr ? holder->modelInstance->GetRoot() : nullptr;
  arm.targetNode = root != nullptr && nodeName != nullptr ? root->Find(nodeName) : nullptr;
  // A missing model, a null name and an unknown node all end here. The arm's mode is cleared as
  // well, so a failed attach also ends the previous one instead of leaving a mode without a node.
  if (arm.targetNode == nullptr) {
    arm.flags = 0;
    VRX_LOG(3, kMessageIKNodeNotFound, nodeName != nullptr ? nodeName : "");
    return;
  }
  arm.flags = target != nullptr ? chara::ArmIKController::kReach : chara::ArmIKController::kFollowNode;
}

void CommandChr::ScpChrAttachArmIKToObject(Thread* thread) {
  chara::Actor* chara = ArgChara(thread, 1);
  // The attach object is looked up before the arm, so a missing object returns without a message
  // and leaves the arm's current attachment untouched. Argument 3 being the object shifts the node
  // name and offset one place along from ScpChrAttachArmIK.
  const chara::AttachObject* object = chara != nullptr ? chara->FindAttachObject(thread->GetArgInt(3)) : nullptr;
  if (object == nullptr) return;
  const FoundIK ik = FindIK(thread, true);
  if (ik.arm == nullptr) return;
  const char* nodeName = thread->GetArgString(4);
  chara::ArmIKController& arm = *ik.arm;
  arm.targetOffset = vmath::Vector3(thread->GetArgFloat(5), thread->GetArgFloat(6), thread->GetArgFloat(7));
  vrx::DAGNode* root = object->modelInstance != nullptr ? object->modelInstance->GetRoot() : nullptr;
  arm.targetNode = root != nullptr ? root->Find(nodeName) : nullptr;
  if (arm.targetNode == nullptr) {
    arm.flags = 0;
    VRX_LOG(3, kMessageIKNodeNotFound, nodeName);
    return;
  }
  // Set last, once the node is known to exist, so this mode is not stored with a null node.
  arm.flags = chara::ArmIKController::kReachAttach;
}

void CommandChr::ScpChrConstraintMove(Thread* thread) {
  if (chara::Actor* chara = ArgChara(thread, 1)) {
    chara::StartConstrainMove(*chara, thread->GetArgString(2), thread->GetArgInt(3), thread->GetArgFloat(4),
                              thread->GetArgInt(5));
  }
}

void CommandChr::ScpChrConstraintMoveEnd(Thread* thread) {
  chara::Actor* chara = ArgChara(thread, 1);
  // Stop is all that happens here; the move object is neither deleted nor unlinked from the chara
  // by this command.
  if (chara != nullptr && chara->constrainMove != nullptr) chara->constrainMove->Stop();
}

void CommandChr::ScpChrDetachArmIK(Thread* thread) {
  const FoundIK ik = FindIK(thread, true);
  if (ik.arm == nullptr) return;
  ik.arm->flags = 0;
  // This call needs the node that the next line clears, so the two must keep this order.
  ik.arm->ForgetNodesUnder(ik.arm->targetNode);
  ik.arm->targetNode = nullptr;
}

}  // namespace tenvo::script
