// Finding map objects by name and replaying the recorded script operations onto a map object or
// a placed effect actor.
#include <cstring>

#include "animation_controller.h"
#include "core/debug/debug_print.h"
#include "fieldmap/fieldmap_healing.h"
#include "fieldmap/fieldmap_manager.h"
#include "fieldmap/fieldmap_object_actor.h"
#include "fieldmap/fieldmap_scene.h"

namespace tenvo::fieldmap {
namespace {

// The operation decides how its arguments are read: args[0] is raw bits for the flag operations, a
// float for placement and alpha, a signed integer for the light switch. A new operation needs its
// own case, since an unknown one is ignored.
void ApplyOne(ObjectActor* object, const ObjectOperation& op) {
  const char* name = object->GetName();
  AnimationController* animation = object->animation;
  switch (op.operation) {
    case kOperationSetFlags: object->ChangeObjectFlags(op.args[0], 0); break;
    case kOperationClearFlags: object->ChangeObjectFlags(0, op.args[0]); break;
    case kOperationPosition: object->SetPosition(op.GetFloat(0), op.GetFloat(1), op.GetFloat(2)); break;
    case kOperationRotation: object->SetRotation(op.GetFloat(0), op.GetFloat(1), op.GetFloat(2)); break;
    case kOperationScale: object->SetScale(op.GetFloat(0), op.GetFloat(1), op.GetFloat(2)); break;
    case kOperationHealMachine:
      // The cast gives null both for an object without a behaviour and for one of another class.
      // The kind must match as well, otherwise the operation is only logged.
      if (auto* device = dynamic_cast<HealMachineBehavior*>(object->behavior);
          device != nullptr && object->kind == ObjectActor::kKindHealMachine) {
        device->Activate(op.GetInt(0), static_cast<uint32_t>(op.GetInt(1)), op.GetInt(2));
      } else {
        VRX_LOG(3, kMessageNotHealMachine, name);
      }
      break;
    case kOperationAniScript:
      object->PlayAniScript(op.text.CStr(), op.GetFloat(0), op.GetFloat(1), op.GetInt(2), nullptr);
      break;
    case kOperationClip:
      // The null test comes first, so an object without animations skips the clip silently; the
      // message is for a controller whose Play returned false.
      if (animation != nullptr && !animation->Play(op.text.CStr(), op.GetFloat(0), static_cast<uint32_t>(op.GetInt(1)),
                                                   static_cast<uint32_t>(op.GetInt(2)), true)) {
        VRX_LOG(3, kMessageClipFailed, name, op.text.CStr());
      }
      break;
    case kOperationClipTime:
    case kOperationClipSpeed:
      if (animation != nullptr) {
        const auto slot = static_cast<uint32_t>(op.GetInt(1));
        if (const AnimationController::Slot* record = animation->GetSlot(slot)) {
          // Leaves the switch, so a slot whose clip index is negative keeps its time and speed.
          if (record->clip < 0) break;
          if (op.operation == kOperationClipTime) {
            animation->SetTime(slot, op.GetFloat(0));
          } else {
            animation->SetSpeed(slot, op.GetFloat(0));
          }
        }
      }
      break;
    case kOperationAlpha: object->SetAlpha(op.GetFloat(0), op.GetFloat(1), op.GetInt(2)); break;
    case kOperationLight:
      if (!object->SetAttachedLightEnable(op.text.CStr(), op.GetInt(0) != 0)) {
        VRX_LOG(3, kMessageLightNotFound, name, op.text.CStr());
      }
      break;
    case kOperationPlayEffect:
      if (!object->HasEffectController()) object->CreateEffectController();
      break;
    case kOperationStopEffect: break;  // nothing plays without an effect controller
    case kOperationAttachEffect: VRX_LOG(3, kMessageCannotAttachEffect, name); break;
    case kOperationEffectPose: VRX_LOG(3, kMessageCannotPoseEffect, name); break;
    case kOperationCallFunction: object->CallFunction(op.text.CStr()); break;
    default: break;
  }
}

}  // namespace

// The visitor returns true to go on and false to stop, so the first match wins when two objects
// share a name. Null without a scene, a name or a match.
ObjectActor* Manager::FindObject(const char* name) const {
  if (scene_ == nullptr || name == nullptr) return nullptr;
  ObjectActor* found = nullptr;
  scene_->ForEachActor(
      [&](vrx::Actor* actor) {
        // The type hash is compared before the name: it is what permits the static_cast below, and
        // actors of other types with the same name are passed over.
        if (actor->GetTypeHash() != ObjectActor::kTypeHash || std::strcmp(actor->GetName(), name) != 0) return true;
        found = static_cast<ObjectActor*>(actor);
        return false;
      },
      0);
  return found;
}

// Operations are looked up by the hash of the object's name, not by its pointer, so an object
// created again under the same name receives them too.
void Manager::ApplyObjectOperations(ObjectActor* object) {
  if (object == nullptr) return;
  objectOperations.Replay(kOperationTargetObject, object->GetNameHash(),
                          [object](const ObjectOperation& op) { ApplyOne(object, op); });
}

// Passes along the address of the drive flags held in the actor's entry of playerLightEffects, not
// a copy. For an actor that is not in that list the pointer stays null.
void Manager::ApplyEffectActorOperations(vrx::VFXActor* actor) {
  if (actor == nullptr) return;
  uint32_t* driveFlags = nullptr;
  for (PlacedEffect& entry : playerLightEffects) {
    if (entry.actor == actor) driveFlags = &entry.driveFlags;
  }
  objectOperations.ReplayEffectActor(actor, driveFlags);
}

}  // namespace tenvo::fieldmap
