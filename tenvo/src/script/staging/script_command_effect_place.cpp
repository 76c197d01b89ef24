// The rows of the effect group that act on a playing instance: world placement, the ballistic
// throw, the colour, alpha, specular, HSV and speed tweens, the aim at a chara and the detach.
#include <algorithm>
#include <cmath>

#include "chara/actor/chara_actor.h"
#include "chara/model/chara_effect_controller.h"
#include "core/graphics/dag_node.h"
#include "core/graphics/model_instance.h"
#include "core/vfx/vfx_instance.h"
#include "core/vrx_math.h"
#include "core/vrx_tween.h"
#include "script/staging/script_command_effect.h"

namespace tenvo::script {
namespace {

using vrx::script::command::CommandFlag;

constexpr float kPlaceDegreesToRadians = 3.14159265358979f / 180.0f;
constexpr float kPlaceHalfPi = 1.5707964f;
// Throw flag: the target's body point nearest the start replaces the node point.
constexpr uint32_t kThrowNearestBodyPoint = 0x20;

uint32_t PlaceArgU32(const Thread* thread, uint32_t k) { return static_cast<uint32_t>(thread->GetArgInt(k)); }

vmath::Vector3 PlaceArgVector(const Thread* thread, uint32_t first) {
  return vmath::Vector3(thread->GetArgFloat(first), thread->GetArgFloat(first + 1), thread->GetArgFloat(first + 2));
}

vmath::Quat PlaceArgRotation(const Thread* thread, uint32_t first) {
  return vrx::MakeQuaternionFromEuler(PlaceArgVector(thread, first) * kPlaceDegreesToRadians, 0);
}

// The owner's controller and the instance of the slot (argument 2), or null.
EffectController::Instance* PlaceInstance(Thread* thread, bool charaOnly, EffectController** controller,
                                          chara::Actor** actor) {
  EffectController* owner = CommandEffect::ResolveOwner(thread, PlaceArgU32(thread, 1), charaOnly, actor);
  if (controller != nullptr) *controller = owner;
  return owner != nullptr ? owner->FindInstance(thread->GetArgInt(2)) : nullptr;
}

// The world matrix of a chara's named node (the root for an empty name); null, with the script
// error for a missing node, when there is none.
const vmath::Matrix4* PlaceNodeMatrix(Thread* thread, const chara::Actor* chara, const char* node) {
  if (chara == nullptr || chara->modelInstance == nullptr || chara->modelInstance->GetRoot() == nullptr) return nullptr;
  vrx::DAGNode* root = chara->modelInstance->GetRoot();
  vrx::DAGNode* found = node[0] == '\0' ? root : root->Find(node);
  if (found == nullptr) {
    thread->ScriptError(kMessageEffectNodeMissing, node);
    return nullptr;
  }
  return &found->transform.worldMatrix;
}

}  // namespace

void CommandEffect::RegisterPlacement() {
  SetHandler(4, &CommandEffect::ScpEffectSetTransform, CommandFlag::kNormal);
  SetHandler(15, &CommandEffect::ScpEffectThrow, CommandFlag::kNormal);
  SetHandler(19, &CommandEffect::ScpEffectSetColor, CommandFlag::kNormal);
  SetHandler(20, &CommandEffect::ScpEffectSetAlpha, CommandFlag::kNormal);
  SetHandler(21, &CommandEffect::ScpEffectSetSpecular, CommandFlag::kNormal);
  SetHandler(22, &CommandEffect::ScpEffectSetHSV, CommandFlag::kNormal);
  SetHandler(26, &CommandEffect::ScpEffectAimChr, CommandFlag::kNormal);
  SetHandler(27, &CommandEffect::ScpEffectDetach, CommandFlag::kNormal);
  SetHandler(30, &CommandEffect::ScpEffectSetSpeed, CommandFlag::kNormal);
}

void CommandEffect::ScpEffectSetTransform(Thread* thread) {
  EffectController* controller = ResolveOwner(thread, PlaceArgU32(thread, 1), false, nullptr);
  if (controller == nullptr) return;
  controller->SetTransform(thread->GetArgInt(2), PlaceArgVector(thread, 3), PlaceArgRotation(thread, 6),
                           PlaceArgVector(thread, 9), nullptr, nullptr, 3, true);
}

void CommandEffect::ScpEffectThrow(Thread* thread) {
  const float gravity = thread->GetArgFloat(5);
  if (!(gravity > 0.0f)) return;
  EffectController::Instance* instance = PlaceInstance(thread, false, nullptr, nullptr);
  if (instance == nullptr) return;
  const uint32_t flags = PlaceArgU32(thread, 10);
  // The player's-target shortcut (flag 0x100000) comes with the field player's targets; the
  // named chara is used meanwhile.
  chara::Actor* target = thread->GetActor(PlaceArgU32(thread, 3));
  const vmath::Matrix4* frame = PlaceNodeMatrix(thread, target, thread->GetArgString(9));
  if (frame == nullptr) return;
  const vmath::Vector3 start = instance->transform.worldMatrix.col[3].GetXYZ();
  vmath::Vector3 end = (*frame * vmath::Vector4(PlaceArgVector(thread, 6), 1.0f)).GetXYZ();
  if ((flags & kThrowNearestBodyPoint) != 0) {
    vmath::Vector3 nearest = end;
    if (target->GetClosestSurfacePoint(&nearest, start, nullptr) != nullptr) end = nearest;
  }
  const float dx = end.x - start.x;
  const float dz = end.z - start.z;
  const float horizontal = std::sqrt(dx * dx + dz * dz);
  const float dy = start.y - end.y;
  const float height = std::fabs(dy) + thread->GetArgFloat(4);
  const float fall = std::sqrt(std::max(2.0f * gravity * height, 0.0f));
  const float rise = std::sqrt(std::max(2.0f * gravity * (height - dy), 0.0f));
  const float time = (fall + rise) / gravity;
  float pitch = kPlaceHalfPi;
  float speed = horizontal;
  if (time > 0.0f) {
    const float across = horizontal / time;
    speed = std::sqrt(across * across + rise * rise);
    if (horizontal > 0.0f) pitch = std::atan(rise * time / horizontal);
  }
  const float yaw = std::atan2(dx, dz);
  const vmath::Vector3 direction(std::cos(pitch) * std::sin(yaw), std::sin(pitch), std::cos(pitch) * std::cos(yaw));
  instance->flags |= flags;
  instance->linear.velocity = direction * speed;
  instance->linear.gravity = gravity;
  instance->linear.lifetime = time;
  instance->moveMode = EffectController::kMoveLinear;
  instance->moveEnded = false;
}

void CommandEffect::ScpEffectSetColor(Thread* thread) {
  if (EffectController::Instance* instance = PlaceInstance(thread, false, nullptr, nullptr)) {
    instance->effect->color.Start(PlaceArgVector(thread, 3), thread->GetArgFloat(6), thread->GetArgInt(7));
  }
}

void CommandEffect::ScpEffectSetAlpha(Thread* thread) {
  if (EffectController::Instance* instance = PlaceInstance(thread, false, nullptr, nullptr)) {
    instance->alpha.Start(thread->GetArgFloat(3), thread->GetArgFloat(4), thread->GetArgInt(5));
  }
}

void CommandEffect::ScpEffectSetSpecular(Thread* thread) {
  if (EffectController::Instance* instance = PlaceInstance(thread, false, nullptr, nullptr)) {
    instance->effect->specular.Start(PlaceArgVector(thread, 3), thread->GetArgFloat(6), thread->GetArgInt(7));
  }
}

void CommandEffect::ScpEffectSetHSV(Thread* thread) {
  if (EffectController::Instance* instance = PlaceInstance(thread, false, nullptr, nullptr)) {
    instance->effect->playFlags |= vrx::vfx::kPlayHsvActive;
    instance->effect->hsv.Start(PlaceArgVector(thread, 3), thread->GetArgFloat(6), thread->GetArgInt(7));
  }
}

void CommandEffect::ScpEffectSetSpeed(Thread* thread) {
  if (EffectController::Instance* instance = PlaceInstance(thread, false, nullptr, nullptr)) {
    instance->speed.Start(thread->GetArgFloat(3), thread->GetArgFloat(4), thread->GetArgInt(5));
  }
}

void CommandEffect::ScpEffectAimChr(Thread* thread) {
  EffectController::Instance* instance = PlaceInstance(thread, true, nullptr, nullptr);
  const chara::Actor* target = thread->GetActor(PlaceArgU32(thread, 3));
  if (instance == nullptr || target == nullptr) return;
  instance->flags |= EffectController::kPlayAim;
  instance->aimPoint = target->GetCenterPosition();
  instance->pitchMin = thread->GetArgFloat(4) * kPlaceDegreesToRadians;
  instance->pitchMax = thread->GetArgFloat(5) * kPlaceDegreesToRadians;
}

void CommandEffect::ScpEffectDetach(Thread* thread) {
  EffectController::Instance* instance = PlaceInstance(thread, false, nullptr, nullptr);
  if (instance == nullptr) return;
  // The last world transform becomes the instance's own, so that it stays where it was.
  vrx::Transform& transform = instance->transform;
  const vmath::Matrix4& world = transform.worldMatrix;
  const vmath::Vector3 scale(vmath::Length(world.col[0].GetXYZ()), vmath::Length(world.col[1].GetXYZ()),
                             vmath::Length(world.col[2].GetXYZ()));
  if (scale.x > 0.0f && scale.y > 0.0f && scale.z > 0.0f) {
    vmath::Matrix3 rotation;
    rotation.col[0] = world.col[0].GetXYZ() / scale.x;
    rotation.col[1] = world.col[1].GetXYZ() / scale.y;
    rotation.col[2] = world.col[2].GetXYZ() / scale.z;
    transform.rotation = vmath::Normalize(vmath::Quat(rotation));
    transform.scale = scale;
  }
  transform.position = world.col[3].GetXYZ();
  transform.extraRotation = vmath::Quat::Identity();
  transform.pivot = nullptr;
  transform.UpdateLocalMatrix();
  instance->model = nullptr;
  instance->attachActor = nullptr;
  instance->node = nullptr;
  instance->nodeName = "";
}

}  // namespace tenvo::script
