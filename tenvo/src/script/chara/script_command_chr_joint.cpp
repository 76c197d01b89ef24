// The character group's joint-controller commands: weighted overrides of single nodes of a chara's
// model (translation, rotation, scale and the override's weight), eased over time on top of the
// animation, made on a node and released by it.
#include <cstdint>

#include "chara/actor/chara_actor.h"
#include "core/graphics/model/dag_node.h"
#include "core/graphics/model/model_instance.h"
#include "core/math/vrx_math.h"
#include "platform/vectormath/vectormath.h"
#include "script/chara/script_command_chr.h"
#include "script/manager/script_thread.h"

namespace tenvo::script {
namespace {

constexpr float kJointDegrees = vrx::kPi / 180.0f;

// The model of the chara argument 1 names, with its node of argument 2 ("" its root); nulls for
// a chara that names nobody or has no model loaded.
struct JointTarget {
  chara::Actor* chara = nullptr;
  vrx::ModelInstance* model = nullptr;
  const char* nodeName = "";
};

JointTarget JointTargetOf(const Thread* thread) {
  JointTarget target;
  target.chara = CommandChr::ArgChara(thread, 1);
  target.nodeName = thread->GetArgString(2);
  if (target.chara != nullptr && target.chara->loaded.load()) target.model = target.chara->modelInstance;
  return target;
}

// The node's joint controller; a node without one goes to the script error.
vrx::NodeControl* FindJointControl(Thread* thread, const JointTarget& target) {
  if (target.model == nullptr) return nullptr;
  vrx::NodeControl* control = target.model->FindNodeControl(target.nodeName);
  if (control == nullptr) {
    thread->ScriptError(kMessageJointNotFound, static_cast<int>(target.chara->chrId), target.nodeName);
  }
  return control;
}

vmath::Vector3 JointVector(const Thread* thread) {
  return vmath::Vector3(thread->GetArgFloat(3), thread->GetArgFloat(4), thread->GetArgFloat(5));
}

}  // namespace

void CommandChr::SetJointHandlers() {
  Bind(kCreateJointController, &CommandChr::ScpChrCreateJointController);
  Bind(kReleaseJointController, &CommandChr::ScpChrReleaseJointController);
  Bind(kJointTranslate, &CommandChr::ScpChrJointTranslate);
  Bind(kJointRotate, &CommandChr::ScpChrJointRotate);
  Bind(kJointScale, &CommandChr::ScpChrJointScale);
  Bind(kJointWeight, &CommandChr::ScpChrJointWeight);
}

void CommandChr::ScpChrCreateJointController(Thread* thread) {
  const JointTarget target = JointTargetOf(thread);
  if (target.model == nullptr || target.model->AcquireNodeControl(target.nodeName) != nullptr) return;
  thread->ScriptError(kMessageJointCreateFailed, static_cast<int>(target.chara->chrId), target.nodeName);
}

void CommandChr::ScpChrReleaseJointController(Thread* thread) {
  const JointTarget target = JointTargetOf(thread);
  vrx::NodeControl* control = target.model != nullptr ? target.model->FindNodeControl(target.nodeName) : nullptr;
  if (control == nullptr) return;
  const float time = thread->GetArgFloat(3);
  if (time <= 0.0f) {
    target.model->RemoveNodeControl(control);
    return;
  }
  // The model update removes it once faded out; a create before then takes it back.
  control->flags |= vrx::NodeControl::kFlagReleaseAtZero;
  control->weight.Start(0.0f, time, thread->GetArgInt(4));
}

// Argument 6 of the three transform commands is not read: the time is argument 7, the easing 8.
void CommandChr::ScpChrJointTranslate(Thread* thread) {
  if (vrx::NodeControl* control = FindJointControl(thread, JointTargetOf(thread))) {
    control->position.Start(JointVector(thread), thread->GetArgFloat(7), thread->GetArgInt(8));
  }
}

void CommandChr::ScpChrJointRotate(Thread* thread) {
  vrx::NodeControl* control = FindJointControl(thread, JointTargetOf(thread));
  if (control == nullptr) return;
  const vmath::Vector3 angles = JointVector(thread) * kJointDegrees;
  // x turns first, then y, then z.
  const vmath::Quat rotation =
      vmath::Quat::RotationZ(angles.z) * vmath::Quat::RotationY(angles.y) * vmath::Quat::RotationX(angles.x);
  control->rotation.Start(rotation, thread->GetArgFloat(7), thread->GetArgInt(8));
}

void CommandChr::ScpChrJointScale(Thread* thread) {
  if (vrx::NodeControl* control = FindJointControl(thread, JointTargetOf(thread))) {
    control->scale.Start(JointVector(thread), thread->GetArgFloat(7), thread->GetArgInt(8));
  }
}

void CommandChr::ScpChrJointWeight(Thread* thread) {
  if (vrx::NodeControl* control = FindJointControl(thread, JointTargetOf(thread))) {
    control->weight.Start(thread->GetArgFloat(3), thread->GetArgFloat(4), thread->GetArgInt(5));
  }
}

}  // namespace tenvo::script
