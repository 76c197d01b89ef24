// The character group's swaying-bone commands: sway weights of chains and joints faded in and out,
// inertia, frozen chains, switches of the collision shapes by name, plane shapes added and removed
// by id, and the re-settling of chains, on a chara's model or an attach object's.
#include <cstdint>
#include <cstring>

#include "chara/actor/chara_actor.h"
#include "chara/model/chara_attach_object.h"
#include "core/collision/collision_collider.h"
#include "core/graphics/model/dag_node.h"
#include "core/graphics/model/model_dynamic_bone.h"
#include "core/graphics/model/model_instance.h"
#include "core/script/script_value.h"
#include "core/templates/vrx_array.h"
#include "core/math/vrx_math.h"
#include "core/math/vrx_tween.h"
#include "platform/vectormath/vectormath.h"
#include "script/chara/script_command_chr.h"
#include "script/manager/script_thread.h"

namespace tenvo::script {
namespace {

// Bits of ScpChrSetSwingWeight's flag word.
constexpr int32_t kSwingByJoint = 0x1;
constexpr int32_t kSwingBelow = 0x2;
constexpr int32_t kSwingReport = 0x4;

// The inertia a negative value stands for.
constexpr float kSwingDefaultInertia = 0.2f;

// The model of the attach object arguments 1 and 2 name, or null.
vrx::ModelInstance* SwingAttachModel(const Thread* thread) {
  const chara::Actor* chara = CommandChr::ArgChara(thread, 1);
  const chara::AttachObject* object = chara != nullptr ? chara->FindAttachObject(thread->GetArgInt(2)) : nullptr;
  return object != nullptr ? object->modelInstance : nullptr;
}

void FadeSwing(vrx::Tween<float>& weight, float target, float time) { weight.Start(target, time, vrx::kKeepEasing); }

float SwingInertia(float value) { return value < 0.0f ? kSwingDefaultInertia : value; }

// Every chain's weight ("" name) or the named chain's; false when the name names none.
bool FadeSwingBones(vrx::ModelInstance* model, const char* name, float weight, float time) {
  if (name[0] != '\0') {
    vrx::DynamicBone* chain = model->FindDynamicBone(name);
    if (chain == nullptr) return false;
    FadeSwing(chain->GetWeight(), weight, time);
    return true;
  }
  for (vrx::DynamicBone* each : model->GetDynamicBones()) FadeSwing(each->GetWeight(), weight, time);
  return true;
}

// The joint weights of every chain that reaches the named node ("" every joint of every chain);
// false when the model has no such node.
bool FadeSwingJoints(vrx::ModelInstance* model, const char* name, float weight, float time, bool below) {
  if (name[0] == '\0') {
    for (vrx::DynamicBone* chain : model->GetDynamicBones()) {
      for (vrx::DynamicBone::Joint& joint : chain->GetJoints()) FadeSwing(joint.weight, weight, time);
    }
    return true;
  }
  const vrx::DAGNode* node = model->GetRoot() != nullptr ? model->GetRoot()->Find(name) : nullptr;
  if (node == nullptr) return false;
  for (vrx::DynamicBone* chain : model->GetDynamicBones()) {
    if (chain->GetJoints().IsEmpty()) continue;
    const vrx::DAGNode* first = chain->GetJoints()[0].node;
    if (node == first || node->IsDescendantOf(first)) chain->SetJointWeight(name, weight, time, below);
  }
  return true;
}

}  // namespace

void CommandChr::SetSwingHandlers() {
  Bind(kSetSwingWeight, &CommandChr::ScpChrSetSwingWeight);
  Bind(kSetSwingCollider, &CommandChr::ScpChrSetSwingCollider);
  Bind(kResetSwing, &CommandChr::ScpChrResetSwing);
  Bind(kSetSwingInertia, &CommandChr::ScpChrSetSwingInertia);
  Bind(kAddSwingPlane, &CommandChr::ScpChrAddSwingPlane);
  Bind(kRemoveSwingCollider, &CommandChr::ScpChrRemoveSwingCollider);
  Bind(kAttachSetSwingWeight, &CommandChr::ScpChrAttachSetSwingWeight);
  Bind(kAttachSetSwingInertia, &CommandChr::ScpChrAttachSetSwingInertia);
  Bind(kFreezeSwing, &CommandChr::ScpChrFreezeSwing);
}

void CommandChr::ScpChrSetSwingWeight(Thread* thread) {
  const chara::Actor* chara = ArgChara(thread, 1);
  if (chara == nullptr) return;
  const float weight = thread->GetArgFloat(2);
  const float time = thread->GetArgFloat(3);
  const char* name = thread->GetArgString(4);
  const int32_t flags = thread->GetArgInt(5);
  vrx::ModelInstance* model = LoadedModelOf(chara);
  bool found = false;
  if (model != nullptr) {
    found = (flags & kSwingByJoint) != 0 ? FadeSwingJoints(model, name, weight, time, (flags & kSwingBelow) != 0)
                                         : FadeSwingBones(model, name, weight, time);
  }
  if (!found && (flags & kSwingReport) != 0) {
    thread->ScriptError(kMessageSwingBoneNotFound, static_cast<int>(chara->chrId), name);
  }
}

void CommandChr::ScpChrSetSwingCollider(Thread* thread) {
  const chara::Actor* chara = ArgChara(thread, 1);
  if (chara == nullptr) return;
  // Only a number turns the shapes on; a string or a missing argument turns them off.
  const vrx::script::Value enableArg = thread->GetArgCount() >= 2 ? thread->GetArg(2) : vrx::script::Value();
  const bool enable = (enableArg.IsInt() || enableArg.IsFloat()) && enableArg.AsFloat() != 0.0f;
  const char* name = thread->GetArgString(3);
  vrx::ModelInstance* model = LoadedModelOf(chara);
  bool found = false;
  if (model != nullptr) {
    for (const vrx::ModelInstance::BoneCollider& entry : model->GetBoneColliders()) {
      if (name[0] != '\0' && std::strcmp(entry.collider->name.CStr(), name) != 0) continue;
      if (enable) {
        entry.collider->flags &= ~vrx::Collider::kFlagDisabled;
      } else {
        entry.collider->flags |= vrx::Collider::kFlagDisabled;
      }
      found = true;
      if (name[0] != '\0') break;
    }
  }
  if (model == nullptr || (!found && name[0] != '\0')) {
    thread->ScriptError(kMessageSwingColliderNotFound, static_cast<int>(chara->chrId), name);
  }
}

void CommandChr::ScpChrResetSwing(Thread* thread) {
  const auto id = static_cast<uint32_t>(thread->GetArgInt(1));
  vrx::Array<chara::Actor*> charas;
  thread->GetActorList(id, charas);
  const auto frames = static_cast<uint32_t>(thread->GetArgInt(2));
  for (chara::Actor* chara : charas) chara->ResetDynamicBone(frames, thread->GetArgInt(3));
}

void CommandChr::ScpChrSetSwingInertia(Thread* thread) {
  if (vrx::ModelInstance* model = LoadedModelOf(ArgChara(thread, 1))) {
    model->swayingInertia = SwingInertia(thread->GetArgFloat(2));
  }
}

void CommandChr::ScpChrAddSwingPlane(Thread* thread) {
  const chara::Actor* chara = ArgChara(thread, 1);
  vrx::ModelInstance* model = LoadedModelOf(chara);
  if (model == nullptr || chara->hidden) return;
  const vmath::Vector3 point(thread->GetArgFloat(3), thread->GetArgFloat(4), thread->GetArgFloat(5));
  const vmath::Vector3 angles =
      vmath::Vector3(thread->GetArgFloat(6), thread->GetArgFloat(7), thread->GetArgFloat(8)) * vrx::kDegreesToRadians;
  // x turns first, then y, then z; the plane faces along the turned up axis.
  const vmath::Matrix3 rotation = vmath::Matrix3::RotationZYX(angles);
  vrx::PlaneCollider plane;
  plane.localPlane.normal = rotation * vmath::Vector3::YAxis();
  plane.localPlane.distance = vmath::Dot(plane.localPlane.normal, point);
  // World values with flag 1; else the node's space (a node the model lacks adds nothing).
  const bool world = (thread->GetArgInt(10) & 0x1) != 0;
  model->AddBoneCollider(thread->GetArgInt(2), plane, world ? nullptr : thread->GetArgString(9));
}

void CommandChr::ScpChrRemoveSwingCollider(Thread* thread) {
  if (vrx::ModelInstance* model = LoadedModelOf(ArgChara(thread, 1))) model->RemoveBoneCollider(thread->GetArgInt(2));
}

void CommandChr::ScpChrAttachSetSwingWeight(Thread* thread) {
  vrx::ModelInstance* model = SwingAttachModel(thread);
  if (model == nullptr) return;
  const char* name = thread->GetArgString(5);
  if (!FadeSwingBones(model, name, thread->GetArgFloat(3), thread->GetArgFloat(4))) {
    thread->ScriptError(kMessageAttachSwingBoneNotFound, thread->GetArgInt(1), thread->GetArgInt(2), name);
  }
}

void CommandChr::ScpChrAttachSetSwingInertia(Thread* thread) {
  if (vrx::ModelInstance* model = SwingAttachModel(thread)) {
    model->swayingInertia = SwingInertia(thread->GetArgFloat(3));
  }
}

void CommandChr::ScpChrFreezeSwing(Thread* thread) {
  vrx::ModelInstance* model = LoadedModelOf(ArgChara(thread, 1));
  if (model == nullptr) return;
  const char* name = thread->GetArgString(2);
  const bool freeze = thread->GetArgInt(3) != 0;
  if (name[0] != '\0') {
    if (vrx::DynamicBone* chain = model->FindDynamicBone(name)) chain->SetFrozen(freeze);
    return;
  }
  for (vrx::DynamicBone* chain : model->GetDynamicBones()) chain->SetFrozen(freeze);
}

}  // namespace tenvo::script
