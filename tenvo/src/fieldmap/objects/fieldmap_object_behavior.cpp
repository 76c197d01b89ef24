/*
 * Creates the behaviour for a map object's kind and supplies the steps that behaviours share for
 * running a state as a script animation. A state function passes its frame count to
 * StepStateAnimation, which starts the animation on frame 0 and afterwards polls the owner's
 * script thread until it stops. That thread belongs to the object, so a behaviour keeps no
 * playback state of its own here.
 */
#include "fieldmap/objects/fieldmap_object_behavior.h"

#include "battle/manager/battle_manager.h"
#include "core/graphics/model/model_instance.h"
#include "core/script/script_thread.h"
#include "fieldmap/objects/fieldmap_break_object.h"
#include "fieldmap/objects/fieldmap_door.h"
#include "fieldmap/objects/fieldmap_healing.h"
#include "fieldmap/actors/fieldmap_look_point.h"
#include "fieldmap/objects/fieldmap_object_actor.h"
#include "fieldmap/objects/fieldmap_tbox.h"

namespace tenvo::fieldmap {
namespace {

// Flags 0x2, 0x4 and 0x8: the function's first three defaults stand for its arguments.
constexpr int32_t kOwnDefaults =
    ObjectActor::kAniDefaultA | ObjectActor::kAniDefaultB | ObjectActor::kAniDefaultFlags;

}  // namespace

void ObjectBehavior::OnModelReady() {
  if (vrx::ModelInstance* instance = owner_->modelInstance) instance->CommitMaterialAnimationFlags();
}

void ObjectBehavior::PlayStateAnimation(const char* function) {
  // With all three default bits set (0x2 | 0x4 | 0x8 = 0xE), 0 and 1 are only placeholders.
  // kAniRestart is absent, so a function still running is not started over.
  owner_->PlayScriptAnimation(function, 0.0f, 1.0f, kOwnDefaults, nullptr);
}

bool ObjectBehavior::IsStateAnimationFinished() const {
  const vrx::script::Thread* thread = owner_->aniThread;
  // No thread counts as finished, so a state cannot wait forever on an object that has run no
  // script.
  return thread == nullptr || (thread->GetRunState() & vrx::script::ThreadState::kRunning) == 0;
}

bool ObjectBehavior::StepStateAnimation(int32_t framesInState, const char* function) {
  if (framesInState != 0) return IsStateAnimationFinished();
  PlayStateAnimation(function);
  return false;
}

void FollowDisabledFlag(LookPoint* point, uint32_t objectFlags) {
  if (point != nullptr) point->SetLive((objectFlags & ObjectActor::kFlagDisabled) == 0);
}

bool IsTurnBattleRunning() {
  const battle::Manager* battles = battle::Manager::GetInstance();
  return battles != nullptr && battles->turnBattleActive != 0;
}

ObjectBehavior* CreateObjectBehavior(uint32_t kind, ObjectActor* owner) {
  switch (kind) {
    case ObjectActor::kKindDoor: return new DoorBehavior(owner);
    case ObjectActor::kKindBreakObject: return new BreakObjectBehavior(owner);
    case ObjectActor::kKindHealMachine: return new HealMachineBehavior(owner);
    case ObjectActor::kKindTBox: return new TBoxBehavior(owner);
    default: return nullptr;
  }
}

void ObjectActor::SetObjectType(uint32_t type) {
  // The new behaviour's construction may change the flags, which tells the behaviour: the old one
  // must be gone by then.
  delete behavior;
  // Cleared before the construction below, so a flag change made there finds null instead of the
  // deleted behaviour.
  behavior = nullptr;
  kind = type;
  behavior = CreateObjectBehavior(type, this);
}

}  // namespace tenvo::fieldmap
