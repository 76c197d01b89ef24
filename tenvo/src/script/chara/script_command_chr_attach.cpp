// The character group's attach-object commands: models loaded onto a chara by id (on the loading
// thread into the pending list), bound to its nodes and unbound, released, offset, cloned onto
// many nodes, their bindings kept and restored, their material parts, the queries of what a chara
// carries, and the clips of an attach model's own two-slot player with their waits.
#include <cstdint>
#include <cstring>

#include "chara/actor/chara_actor.h"
#include "chara/model/chara_attach_object.h"
#include "chara/model/chara_model_part_set.h"
#include "chara/motion/chara_animation_controller.h"
#include "core/graphics/model/dag_node.h"
#include "core/graphics/model/model_instance.h"
#include "core/math/vrx_math.h"
#include "platform/vectormath/vectormath.h"
#include "script/chara/script_command_chr.h"
#include "script/manager/script_thread.h"

namespace tenvo::script {
namespace {

constexpr float kAttachDegrees = vrx::kPi / 180.0f;
// Load flags of ScpChrAttachLoadModel and the attach flags they set.
constexpr int32_t kLoadFollowOwner = 0x1;
constexpr int32_t kLoadCollider = 0x2;

// The attach object of the id (argument 2) on the chara of argument 1; null when either is
// missing.
chara::AttachObject* ArgAttachObject(const Thread* thread) {
  const chara::Actor* chara = CommandChr::ArgChara(thread, 1);
  return chara != nullptr ? chara->FindAttachObject(thread->GetArgInt(2)) : nullptr;
}

bool SameName(const char* a, const char* b) { return std::strcmp(a != nullptr ? a : "", b != nullptr ? b : "") == 0; }

constexpr float kAttachFramesPerSecond = 30.0f;

uint32_t AttachSlotArgument(const Thread* thread, uint32_t k) { return static_cast<uint32_t>(thread->GetArgInt(k)); }

// The player of the attach object; null when the chara, the object or its model is missing.
AnimationController* AttachPlayerOf(const Thread* thread) {
  chara::AttachObject* object = ArgAttachObject(thread);
  return object != nullptr ? object->animationController : nullptr;
}

// The player when the slot is good (a bad one logged); else null.
AnimationController* AttachSlotPlayer(const Thread* thread, uint32_t slot) {
  AnimationController* player = AttachPlayerOf(thread);
  return player != nullptr && player->GetSlot(slot) != nullptr ? player : nullptr;
}

// One run of a wait on a slot of the attach model: a missing object or player (a released
// object), a bad slot (logged), a slot without a clip or whose clip has stopped end the wait; else
// it lasts while `busy` holds.
template <typename Busy>
void WaitOnAttachSlot(Thread* thread, uint32_t slot, Busy busy) {
  const AnimationController* player = AttachSlotPlayer(thread, slot);
  if (player == nullptr || !player->IsSlotPlaying(slot)) {
    SetWaiting(thread, false);
    return;
  }
  SetWaiting(thread, busy(*player));
}

}  // namespace

void CommandChr::SetAttachHandlers() {
  Bind(kAttachLoadModel, &CommandChr::ScpChrAttachLoadModel);
  Bind(kAttachRelease, &CommandChr::ScpChrAttachRelease);
  Bind(kAttach, &CommandChr::ScpChrAttach);
  Bind(kDetach, &CommandChr::ScpChrDetach);
  Bind(kAttachSetOffset, &CommandChr::ScpChrAttachSetOffset);
  Bind(kHasAttachedModel, &CommandChr::ScpChrHasAttachedModel);
  Bind(kAttachLoadMaterial, &CommandChr::ScpChrAttachLoadMaterial);
  Bind(kAttachReleaseMaterial, &CommandChr::ScpChrAttachReleaseMaterial);
  Bind(kAttachEnableMaterial, &CommandChr::ScpChrAttachEnableMaterial);
  Bind(kAttachClone, &CommandChr::ScpChrAttachClone);
  Bind(kHasAttach, &CommandChr::ScpChrHasAttach);
  Bind(kAttachSaveState, &CommandChr::ScpChrAttachSaveState);
  Bind(kAttachPlayAnimeClip, &CommandChr::ScpChrAttachPlayAnimeClip);
  Bind(kAttachStopAnimeClip, &CommandChr::ScpChrAttachStopAnimeClip);
  Bind(kAttachWaitAnimeClip, &CommandChr::ScpChrAttachWaitAnimeClip);
  Bind(kAttachWaitAnimeFrame, &CommandChr::ScpChrAttachWaitAnimeFrame);
  Bind(kAttachSetAnimeFrame, &CommandChr::ScpChrAttachSetAnimeFrame);
  Bind(kAttachGetAnimeFrame, &CommandChr::ScpChrAttachGetAnimeFrame);
  Bind(kAttachIsAnimeClipPlaying, &CommandChr::ScpChrAttachIsAnimeClipPlaying);
  Bind(kAttachSetAnimeSpeed, &CommandChr::ScpChrAttachSetAnimeSpeed);
  Bind(kAttachSetAnimeAdditive, &CommandChr::ScpChrAttachSetAnimeAdditive);
  Bind(kAttachSetAnimeEasing, &CommandChr::ScpChrAttachSetAnimeEasing);
  Bind(kAttachWaitAnimeLoop, &CommandChr::ScpChrAttachWaitAnimeLoop);
}

void CommandChr::ScpChrAttachLoadModel(Thread* thread) {
  chara::Actor* chara = ArgChara(thread, 1);
  if (chara == nullptr) return;
  const char* modelName = thread->GetArgString(3);
  // On the loading thread the object waits in the pending list, out of the update's way.
  const bool deferred = thread->IsAsyncRunning();
  chara::AttachObject* object = chara->LoadAttachObject(thread->GetArgInt(2), modelName, deferred);
  if (object == nullptr) {
    thread->ScriptError(kMessageAttachLoadFailed, modelName);
    return;
  }
  const int32_t loadFlags = thread->GetArgInt(4);
  if ((loadFlags & kLoadFollowOwner) != 0) object->flags |= chara::AttachObject::kFlagFollowOwner;
  if ((loadFlags & kLoadCollider) != 0) object->flags |= chara::AttachObject::kFlagCollider;
  if (!deferred) return;
  // The section's end command runs this on the update thread, unless the chara's own state update
  // has moved the object already.
  const auto chrId = static_cast<uint32_t>(thread->GetArgInt(1));
  thread->AddCompletionCallback([chrId](Thread* ended) {
    if (chara::Actor* owner = ended->GetActor(chrId)) owner->MovePendingAttachObjects();
  });
}

void CommandChr::ScpChrAttachRelease(Thread* thread) {
  if (chara::Actor* chara = ArgChara(thread, 1)) chara->ReleaseAttachObject(thread->GetArgInt(2));
}

void CommandChr::ScpChrAttach(Thread* thread) {
  chara::Actor* chara = ArgChara(thread, 1);
  if (chara == nullptr) return;
  const int32_t id = thread->GetArgInt(2);
  const char* node = thread->GetArgString(3);
  const char* locator = thread->GetArgString(4);
  if (!chara->AttachToNode(id, node, locator, false)) {
    thread->ScriptError(kMessageAttachFailed, static_cast<int>(chara->chrId), static_cast<int>(id), node, locator);
  }
}

void CommandChr::ScpChrDetach(Thread* thread) {
  if (chara::Actor* chara = ArgChara(thread, 1)) chara->DetachAttachObject(thread->GetArgInt(2));
}

void CommandChr::ScpChrAttachSetOffset(Thread* thread) {
  chara::AttachObject* object = ArgAttachObject(thread);
  if (object == nullptr) return;
  const vmath::Vector3 position(thread->GetArgFloat(3), thread->GetArgFloat(4), thread->GetArgFloat(5));
  const vmath::Vector3 radians =
      vmath::Vector3(thread->GetArgFloat(6), thread->GetArgFloat(7), thread->GetArgFloat(8)) * kAttachDegrees;
  const vmath::Vector3 scale(thread->GetArgFloat(9), thread->GetArgFloat(10), thread->GetArgFloat(11));
  // Scaled along the model's own axes, then turned x first, y, z, then moved.
  object->offsetMatrix = vmath::Matrix4(vmath::Matrix3::RotationZYX(radians) * vmath::Matrix3::Scale(scale), position);
}

void CommandChr::ScpChrHasAttachedModel(Thread* thread) {
  const chara::Actor* chara = ArgChara(thread, 1);
  const char* modelName = thread->GetArgString(2);
  const char* node = thread->GetArgString(3);
  bool found = false;
  if (chara != nullptr) {
    for (const chara::AttachObject* object : chara->attachObjects) {
      if (object->binding == nullptr || !SameName(object->GetModelName(), modelName)) continue;
      const vrx::DAGNode* bound = object->binding->node;
      if (node[0] != '\0' && (bound == nullptr || !SameName(bound->GetName(), node))) continue;
      found = true;
      break;
    }
  }
  thread->SetResultInt(found ? 1 : 0);
}

void CommandChr::ScpChrAttachLoadMaterial(Thread* thread) {
  chara::AttachObject* object = ArgAttachObject(thread);
  const char* modelName = thread->GetArgString(4);
  if (object == nullptr || !IsDataPathArgument(thread, modelName)) return;
  object->EnsurePartSet();
  if (object->AddPart(thread->GetArgInt(3), modelName)) object->materialFlagsDirty = true;
}

void CommandChr::ScpChrAttachReleaseMaterial(Thread* thread) {
  chara::AttachObject* object = ArgAttachObject(thread);
  if (object == nullptr || object->partSet == nullptr) return;
  object->partSet->RemovePart(thread->GetArgInt(3));
  object->materialFlagsDirty = true;
}

void CommandChr::ScpChrAttachEnableMaterial(Thread* thread) {
  chara::AttachObject* object = ArgAttachObject(thread);
  ModelPartSet::Part* part =
      object != nullptr && object->partSet != nullptr ? object->partSet->FindPart(thread->GetArgInt(3)) : nullptr;
  if (part == nullptr) return;
  part->enabled = thread->GetArgInt(4) != 0;
  object->materialFlagsDirty = true;
}

void CommandChr::ScpChrAttachClone(Thread* thread) {
  if (chara::Actor* chara = ArgChara(thread, 1)) {
    const uint32_t count = chara->CloneAttachObjectAndAttach(thread->GetArgInt(2), thread->GetArgInt(3),
                                                             thread->GetArgString(4), thread->GetArgString(5));
    thread->SetResultInt(static_cast<int32_t>(count));
  }
}

void CommandChr::ScpChrHasAttach(Thread* thread) {
  const chara::AttachObject* object = ArgAttachObject(thread);
  const char* modelName = thread->GetArgString(3);
  thread->SetResultInt(object != nullptr && (modelName[0] == '\0' || SameName(object->GetModelName(), modelName)) ? 1
                                                                                                                : 0);
}

void CommandChr::ScpChrAttachSaveState(Thread* thread) {
  chara::Actor* chara = ArgChara(thread, 1);
  if (chara == nullptr) return;
  if (thread->GetArgInt(3) == 0) {
    chara->SaveAttachBinding(thread->GetArgInt(2));
  } else {
    chara->RestoreAttachBinding(thread->GetArgInt(2));
  }
}

// ---- The attach model's clips ----

void CommandChr::ScpChrAttachPlayAnimeClip(Thread* thread) {
  AnimationController* player = AttachPlayerOf(thread);
  if (player == nullptr) return;
  const char* name = thread->GetArgString(3);
  if (!player->Play(name, thread->GetArgFloat(4), static_cast<uint32_t>(thread->GetArgInt(5)),
                    AttachSlotArgument(thread, 6), true)) {
    thread->ScriptError(kMessageAttachPlayFailed, name, thread->GetArgInt(1), thread->GetArgInt(2));
  }
}

void CommandChr::ScpChrAttachStopAnimeClip(Thread* thread) {
  if (AnimationController* player = AttachPlayerOf(thread)) {
    player->Stop(thread->GetArgFloat(3), AttachSlotArgument(thread, 4));
  }
}

void CommandChr::ScpChrAttachWaitAnimeClip(Thread* thread) {
  WaitOnAttachSlot(thread, AttachSlotArgument(thread, 3), [](const AnimationController&) { return true; });
}

void CommandChr::ScpChrAttachWaitAnimeFrame(Thread* thread) {
  const float time = thread->GetArgFloat(3) / kAttachFramesPerSecond;
  const uint32_t slot = AttachSlotArgument(thread, 4);
  WaitOnAttachSlot(thread, slot,
                   [slot, time](const AnimationController& player) { return !player.IsTimeReached(slot, time); });
}

void CommandChr::ScpChrAttachWaitAnimeLoop(Thread* thread) {
  const uint32_t slot = AttachSlotArgument(thread, 3);
  const bool first = !IsWaiting(thread);
  WaitOnAttachSlot(thread, slot, [thread, slot, first](const AnimationController& player) {
    // The loop count at the start is kept in the command work word between the runs.
    const auto loops = static_cast<uint32_t>(player.GetLoopCount(slot));
    if (first) thread->waitWord = loops;
    return first || loops == thread->waitWord;
  });
}

void CommandChr::ScpChrAttachSetAnimeFrame(Thread* thread) {
  const uint32_t slot = AttachSlotArgument(thread, 4);
  if (AnimationController* player = AttachSlotPlayer(thread, slot)) {
    player->SetTime(slot, thread->GetArgFloat(3) / kAttachFramesPerSecond);
  }
}

void CommandChr::ScpChrAttachGetAnimeFrame(Thread* thread) {
  if (ArgAttachObject(thread) == nullptr) return;
  const uint32_t slot = AttachSlotArgument(thread, 3);
  const AnimationController* player = AttachSlotPlayer(thread, slot);
  thread->SetResultFloat(player != nullptr ? player->GetTime(slot) * kAttachFramesPerSecond : 0.0f);
}

void CommandChr::ScpChrAttachIsAnimeClipPlaying(Thread* thread) {
  if (ArgAttachObject(thread) == nullptr) return;
  const uint32_t slot = AttachSlotArgument(thread, 4);
  const AnimationController* player = AttachSlotPlayer(thread, slot);
  thread->SetResultInt(player != nullptr && player->IsPlaying(thread->GetArgString(3), slot) ? 1 : 0);
}

void CommandChr::ScpChrAttachSetAnimeSpeed(Thread* thread) {
  const uint32_t slot = AttachSlotArgument(thread, 4);
  if (AnimationController* player = AttachSlotPlayer(thread, slot)) player->SetSpeed(slot, thread->GetArgFloat(3));
}

void CommandChr::ScpChrAttachSetAnimeAdditive(Thread* thread) {
  if (AnimationController* player = AttachPlayerOf(thread)) {
    player->SetAdditiveMode(thread->GetArgInt(3), AttachSlotArgument(thread, 4));
  }
}

void CommandChr::ScpChrAttachSetAnimeEasing(Thread* thread) {
  if (AnimationController* player = AttachPlayerOf(thread)) {
    player->SetEasingType(thread->GetArgInt(3), AttachSlotArgument(thread, 4));
  }
}

}  // namespace tenvo::script
