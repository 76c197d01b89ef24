/*
 * Runs a map object: its fade, animation, behaviour and effects step together in Update, and its
 * object flags are turned into the actor's own collide, draw and update switches. Flag changes go
 * through ChangeObjectFlags, which hands the old and new values to OnFlagsChanged, and that passes
 * them on to the effects and the behaviour. Script calls leave through one link shared by the
 * objects, which must be installed before they can do anything. Effects need
 * CreateEffectController and a model before PlaceEffect can succeed.
 */
#include "fieldmap/fieldmap_object_actor.h"

#include <new>

#include "animation_controller.h"
#include "core/debug/debug_print.h"
#include "core/graphics/dag_node.h"
#include "core/graphics/model_instance.h"
#include "core/graphics/model_animation.h"
#include "core/script/script_thread.h"
#include "core/vfx/vfx_instance.h"
#include "core/vrx_math.h"
#include "effect_controller.h"
#include "fieldmap/fieldmap_object_behavior.h"

namespace tenvo::fieldmap {
namespace {

ObjectScriptLink gLink;

}  // namespace

// The link is copied, so the caller's struct needn't outlive the call. Null puts back an empty
// link.
void InstallObjectScriptLink(const ObjectScriptLink* link) { gLink = link != nullptr ? *link : ObjectScriptLink{}; }

ObjectActor::ObjectActor() {
  alpha.start = alpha.target = alpha.current = 1.0f;
}

// The object owns these four parts; deleting one that was never made does nothing.
ObjectActor::~ObjectActor() {
  delete behavior;
  delete animation;
  delete aniThread;
  delete effectController;
}

void ObjectActor::Update(float dt) {
  alpha.Update(dt);
  // The object's model update comes with the field map's models; until then the object steps
  // the animation set its controller plays.
  if (vrx::ModelAnimation* clips = animation != nullptr ? animation->GetAnimation() : nullptr) clips->Update(dt);
  if (behavior != nullptr) behavior->Update(dt);
  if (effectController != nullptr) effectController->Update(dt);
  vrx::Actor::Update(dt);
}

// Clearing wins over setting: from 0, set 6 with clear 2 leaves 4. OnFlagsChanged runs even when
// the value stays the same.
void ObjectActor::ChangeObjectFlags(uint32_t set, uint32_t clear) {
  const uint32_t before = objectFlags;
  objectFlags = (objectFlags | set) & ~clear;
  OnFlagsChanged(before, objectFlags);
}

// Works out the switches afresh from the new flags. kFlagDisabled stops collision, drawing and
// updates; kFlagRemoved stops the first two but leaves updates running.
void ObjectActor::OnFlagsChanged(uint32_t oldFlags, uint32_t newFlags) {
  uint32_t stop = 0;
  if ((newFlags & (kFlagNoCollision | kFlagDisabled | kFlagRemoved)) != 0) stop |= vrx::kActorNoCollide;
  if ((newFlags & (kFlagNoDraw | kFlagDisabled | kFlagRemoved)) != 0) stop |= vrx::kActorNoDraw;
  if ((newFlags & kFlagDisabled) != 0) stop |= vrx::kActorNoUpdate;
  constexpr uint32_t kSwitched = vrx::kActorNoCollide | vrx::kActorNoDraw | vrx::kActorNoUpdate;
  // Passing the rest of the three switches as the clear mask lifts a stop whose reason has gone,
  // while the actor's other flags stay out of it.
  const uint32_t before = ChangeFlags(stop, kSwitched & ~stop);
  if (before != GetFlags()) OnVisibilityChanged(before, GetFlags());
  if (effectController != nullptr) {
    if ((stop & vrx::kActorNoDraw) != 0) {
      effectController->Suspend(-1);
    } else {
      effectController->Resume();
    }
  }
  // The behaviour is told last, when the actor's switches already match the new flags.
  if (behavior != nullptr) behavior->OnFlagsChanged(oldFlags, newFlags);
}

void ObjectActor::SetPosition(float x, float y, float z) {
  // A static instance is marked out of its batch before it moves; SetRotation and SetScale do the
  // same.
  if ((objectFlags & kFlagStaticInstance) != 0) ChangeObjectFlags(kFlagOutOfBatch, 0);
  transform_.position = vmath::Vector3(x, y, z);
  // Both positions are set, so the jump doesn't read as movement since the last frame.
  transform_.previousPosition = transform_.position;
  RefreshTransform();
}

void ObjectActor::SetRotation(float x, float y, float z) {
  if ((objectFlags & kFlagStaticInstance) != 0) ChangeObjectFlags(kFlagOutOfBatch, 0);
  const vmath::Vector3 angles(x, y, z);
  transform_.rotation = vrx::MakeQuaternionFromEuler(angles, 0);
  // The angles are kept beside the quaternion made from them, with the same rotation order 0, so
  // the two agree while eulerValid is set.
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

// Only starts the fade; Update steps it.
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

// Repeated calls keep the first controller. A failed allocation leaves it null, which the effect
// methods check for.
void ObjectActor::CreateEffectController() {
  if (effectController == nullptr) effectController = new (std::nothrow) EffectController(0, 0);
}

bool ObjectActor::PlaceEffect(int32_t key, const vmath::Vector3& position, const vmath::Vector3& radians,
                              const vmath::Vector3& scale, const char* node, uint32_t flags, bool attach) {
  vrx::ModelInstance* model = GetModelInstance();
  vrx::DAGNode* root = model != nullptr ? model->GetRoot() : nullptr;
  if (root == nullptr || effectController == nullptr) return false;
  // A null or empty name means the model's root. So a failed search below always has a real name
  // to log.
  vrx::DAGNode* target = node == nullptr || node[0] == '\0' ? root : root->Find(node);
  if (target == nullptr) {
    VRX_LOG(3, kMessageNodeNotFound, GetName(), node);
    return false;
  }
  const vmath::Quat rotation = vrx::MakeQuaternionFromEuler(radians, 0);
  if (!effectController->SetTransform(key, position, rotation, scale, target, nullptr, flags, true)) return false;
  // Reached only once the transform is set. Without attach that is already success; with it, the
  // result is AttachNode's.
  return !attach || effectController->AttachNode(key, model, target, nullptr, flags, true);
}

void ObjectActor::StopEffect(int32_t key, int32_t mode) {
  if (effectController == nullptr) return;
  // A key with no instance is ignored.
  if (EffectController::Instance* instance = effectController->FindInstance(key)) instance->effect->Stop(mode);
}

void ObjectActor::SetupStaticMeshBatch(vrx::StaticMeshBatch*, vrx::StaticMeshBatch::SetupContext&, const SceneGrid*) {
  VRX_LOG(3, kMessageNoStaticInstances, GetName());
}

}  // namespace tenvo::fieldmap
