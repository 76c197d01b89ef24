#include "fieldmap/fieldmap_object_actor.h"

#include "animation_controller.h"
#include "core/debug/debug_print.h"
#include "core/graphics/model_animation.h"
#include "core/script/script_thread.h"
#include "core/vrx_math.h"
#include "fieldmap/fieldmap_object_behavior.h"

namespace tenvo::fieldmap {
namespace {

ObjectScriptLink gLink;

}  // namespace

void InstallObjectScriptLink(const ObjectScriptLink* link) { gLink = link != nullptr ? *link : ObjectScriptLink{}; }

ObjectActor::ObjectActor() {
  alpha.start = alpha.target = alpha.current = 1.0f;
}

ObjectActor::~ObjectActor() {
  delete behavior;
  delete animation;
  delete aniThread;
}

void ObjectActor::Update(float dt) {
  alpha.Update(dt);
  // The object's model update comes with the field map's models; until then the object steps
  // the animation set its controller plays.
  if (vrx::ModelAnimation* clips = animation != nullptr ? animation->GetAnimation() : nullptr) clips->Update(dt);
  if (behavior != nullptr) behavior->Update(dt);
  vrx::Actor::Update(dt);
}

void ObjectActor::ChangeObjectFlags(uint32_t set, uint32_t clear) {
  const uint32_t before = objectFlags;
  objectFlags = (objectFlags | set) & ~clear;
  OnFlagsChanged(before, objectFlags);
}

void ObjectActor::OnFlagsChanged(uint32_t oldFlags, uint32_t newFlags) {
  uint32_t stop = 0;
  if ((newFlags & (kFlagNoCollision | kFlagDisabled | kFlagRemoved)) != 0) stop |= vrx::kActorNoCollide;
  if ((newFlags & (kFlagNoDraw | kFlagDisabled | kFlagRemoved)) != 0) stop |= vrx::kActorNoDraw;
  if ((newFlags & kFlagDisabled) != 0) stop |= vrx::kActorNoUpdate;
  constexpr uint32_t kSwitched = vrx::kActorNoCollide | vrx::kActorNoDraw | vrx::kActorNoUpdate;
  const uint32_t before = ChangeFlags(stop, kSwitched & ~stop);
  if (before != GetFlags()) OnVisibilityChanged(before, GetFlags());
  if (behavior != nullptr) behavior->OnFlagsChanged(oldFlags, newFlags);
}

void ObjectActor::SetPosition(float x, float y, float z) {
  if ((objectFlags & kFlagStaticInstance) != 0) ChangeObjectFlags(kFlagOutOfBatch, 0);
  transform_.position = vmath::Vector3(x, y, z);
  transform_.previousPosition = transform_.position;
  RefreshTransform();
}

void ObjectActor::SetRotation(float x, float y, float z) {
  if ((objectFlags & kFlagStaticInstance) != 0) ChangeObjectFlags(kFlagOutOfBatch, 0);
  const vmath::Vector3 angles(x, y, z);
  transform_.rotation = vrx::MakeQuaternionFromEuler(angles, 0);
  transform_.eulerAngles = angles;
  transform_.rotationOrder = 0;
  transform_.eulerValid = true;
  RefreshTransform();
}

void ObjectActor::SetScale(float x, float y, float z) {
  if ((objectFlags & kFlagStaticInstance) != 0) ChangeObjectFlags(kFlagOutOfBatch, 0);
  transform_.scale = vmath::Vector3(x, y, z);
  RefreshTransform();
}

void ObjectActor::SetAlpha(float value, float time, int32_t easing) {
  alpha.Start(value, time, easing);
}

void ObjectActor::PlayAniScript(const char* function, float a, float b, int32_t flags, vrx::script::Thread* caller) {
  if (gLink.playAniScript == nullptr) {
    VRX_LOG(3, kMessageNoObjectScriptLink, GetName());
    return;
  }
  gLink.playAniScript(this, function, a, b, flags, caller);
}

bool ObjectActor::CallFunction(const char* function) {
  if (gLink.callFunction == nullptr) {
    VRX_LOG(3, kMessageNoObjectScriptLink, GetName());
    return false;
  }
  return gLink.callFunction(this, function);
}

bool ObjectActor::SetAttachedLightEnable(const char*, bool) {
  if (GetModelInstance() == nullptr) return false;
  VRX_LOG(3, kMessageNoModelLights, GetName());
  return false;
}

void ObjectActor::CreateEffectController() { VRX_LOG(3, kMessageNoEffectController, GetName()); }

void ObjectActor::SetupStaticMeshBatch(vrx::StaticMeshBatch*, vrx::StaticMeshBatch::SetupContext&, const SceneGrid*) {
  VRX_LOG(3, kMessageNoStaticInstances, GetName());
}

}  // namespace tenvo::fieldmap
