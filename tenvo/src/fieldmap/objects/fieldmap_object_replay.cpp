// Finding map objects by name and replaying the recorded script operations onto a map object or
// a placed effect actor.
#include <cstring>

#include "chara/motion/chara_animation_controller.h"
#include "core/debug/debug_print.h"
#include "fieldmap/objects/fieldmap_healing.h"
#include "chara/model/chara_effect_controller.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "fieldmap/objects/fieldmap_object_actor.h"
#include "fieldmap/scene/fieldmap_scene.h"

namespace tenvo::fieldmap {
namespace {

// Each operation gives the argument slots its own meaning, so the indexes here must match those
// used when the record was made. Failures are logged or ignored, and none stops the records that
// follow.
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
      // Both the behaviour's class and the kind must agree; an object without a behaviour gives a
      // null cast and takes the logging branch.
      if (auto* device = dynamic_cast<HealMachineBehavior*>(object->behavior);
          device != nullptr && object->kind == ObjectActor::kKindHealMachine) {
        device->Activate(op.GetInt(0), static_cast<uint32_t>(op.GetInt(1)), op.GetInt(2));
      } else {
        VRX_LOG(3, kMessageNotHealMachine, name);
      }
      break;
    case kOperationAniScript:
      // A replayed script has no calling thread, hence the null caller.
      object->PlayScriptAnimation(op.text.CStr(), op.GetFloat(0), op.GetFloat(1), op.GetInt(2), nullptr);
      break;
    case kOperationClip:
      // Without a controller the record is skipped silently; only a controller that refuses the
      // clip is logged.
      if (animation != nullptr && !animation->Play(op.text.CStr(), op.GetFloat(0), static_cast<uint32_t>(op.GetInt(1)),
                                                   static_cast<uint32_t>(op.GetInt(2)), true)) {
        VRX_LOG(3, kMessageClipFailed, name, op.text.CStr());
      }
      break;
    case kOperationClipTime:
    case kOperationClipSpeed:
      if (animation != nullptr) {
        // Argument 0 holds the time or speed and argument 1 the slot: (2.5, 1) sets 2.5 on slot 1.
        const auto slot = static_cast<uint32_t>(op.GetInt(1));
        if (const AnimationController::Slot* record = animation->GetSlot(slot)) {
          // A negative clip means there is nothing in the slot to adjust; this break leaves the
          // whole switch, not just the test.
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
      if (!object->SetLightEnabled(op.text.CStr(), op.GetInt(0) != 0)) {
        VRX_LOG(3, kMessageLightNotFound, name, op.text.CStr());
      }
      break;
    case kOperationPlayEffect:
      if (!object->HasEffectController()) object->EnsureEffectController();
      // Checked again because the call above may still leave the object without a controller.
      if (object->effectController != nullptr) {
        object->effectController->Play(static_cast<uint32_t>(op.GetInt(0)), op.GetInt(1), nullptr,
                                       static_cast<uint32_t>(op.GetInt(2)), op.GetFloat(3), -1, nullptr);
      }
      break;
    case kOperationStopEffect: object->StopEffect(op.GetInt(0), op.GetInt(1)); break;
    case kOperationAttachEffect:
    // Both operations share one layout: 0 is the effect key, 1 to 3 the position, 4 to 6 the
    // angles in radians, 7 to 9 the scale and 10 the flags. They differ only in whether the effect
    // is attached to the node and in the message logged on failure.
    case kOperationEffectPose: {
      const bool attach = op.operation == kOperationAttachEffect;
      const vmath::Vector3 position(op.GetFloat(1), op.GetFloat(2), op.GetFloat(3));
      const vmath::Vector3 radians(op.GetFloat(4), op.GetFloat(5), op.GetFloat(6));
      const vmath::Vector3 scale(op.GetFloat(7), op.GetFloat(8), op.GetFloat(9));
      if (!object->PlaceEffect(op.GetInt(0), position, radians, scale, op.text.CStr(),
                               static_cast<uint32_t>(op.GetInt(10)), attach)) {
        VRX_LOG(3, attach ? kMessageCannotAttachEffect : kMessageCannotPoseEffect, name);
      }
      break;
    }
    // The result is dropped, so a function that did not run goes unreported here.
    case kOperationCallFunction: object->CallFunction(op.text.CStr()); break;
    default: break;
  }
}

}  // namespace

// Returns the first actor with both the map object type and exactly this name, or null; with
// duplicate names the others are never reached.
ObjectActor* Manager::FindObject(const char* name) const {
  if (scene_ == nullptr || name == nullptr || name[0] == '\0') return nullptr;
  ObjectActor* found = nullptr;
  scene_->ForEachActor(
      [&](vrx::Actor* actor) {
        // The type hash test must stay, since it is what makes the static_cast below valid for a
        // scene that also holds other actor types.
        if (actor->GetTypeHash() != ObjectActor::kTypeHash || std::strcmp(actor->GetName(), name) != 0) return true;
        found = static_cast<ObjectActor*>(actor);
        return false;
      },
      0);
  return found;
}

// Records are matched by the hash of the object's name, not by pointer, so they still apply to an
// object that has been loaded again.
void Manager::ApplyObjectOperations(ObjectActor* object) {
  if (object == nullptr) return;
  objectOperations.Replay(kOperationTargetObject, object->GetNameHash(),
                          [object](const ObjectOperation& op) { ApplyOne(object, op); });
}

void Manager::ApplyEffectActorOperations(vrx::VFXActor* actor) {
  if (actor == nullptr) return;
  uint32_t* driveFlags = nullptr;
  for (PlacedEffect& entry : playerLightEffects) {
    // Points into the list entry itself, so the replay can change the stored flags. The loop does
    // not stop at a match: if two entries held the same actor, the later one would be used.
    if (entry.actor == actor) driveFlags = &entry.driveFlags;
  }
  // driveFlags stays null for an actor that is not in the list, and the replay still runs.
  objectOperations.ReplayEffectActor(actor, driveFlags);
}

}  // namespace tenvo::fieldmap
