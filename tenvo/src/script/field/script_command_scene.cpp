/*
 * Each command reads its arguments from the calling script thread, starting at index 1, and
 * applies them to the scene renderer, the field's actors or the wind held by the fieldmap manager.
 * Commands look their targets up by name or character code on each run, so no pointer is kept
 * between calls. Particle fog and placed effects are also written to the field's operation
 * recorder before the live actor is touched. RegisterSceneCommands ties the handlers to their
 * entry numbers, which is the only way into the code from outside.
 */
#include "script/field/script_command_scene.h"

#include <cstring>

#include "battle/manager/battle_script_command.h"
#include "chara/actor/chara_actor.h"
#include "core/scene/scene_vfx_actor.h"
#include "core/math/vrx_math.h"
#include "fieldmap/actors/fieldmap_fog_actor.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "fieldmap/scene/fieldmap_scene.h"
#include "script/field/script_command_camera_env.h"
#include "script/manager/script_command_groups.h"

namespace tenvo::script {
namespace {

using fieldmap::PlacedEffect;

// The first actor of the field scene (child scenes included) of the type whose name equals the
// argument byte for byte; null when none.
template <typename T>
T* FindFieldActor(const char* name) {
  // Without a field scene the result is the same null as for an unknown name, so callers need only
  // one check.
  fieldmap::Scene* scene = FieldScene();
  if (scene == nullptr) return nullptr;
  T* found = nullptr;
  scene->ForEachActor(
      [&](vrx::Actor* actor) {
        // Returning true goes on to the next actor and false ends the walk. The type hash is
        // compared first, which is also what makes the static_cast below valid.
        if (actor->GetTypeHash() != T::kTypeHash || std::strcmp(actor->GetName(), name) != 0) return true;
        found = static_cast<T*>(actor);
        return false;
      },
      0);
  return found;
}

// Returns the entry rather than its actor because the caller also needs the entry's driveFlags.
// Entries with no actor are passed over, and when names repeat the first one wins.
PlacedEffect* FindPlacedEffect(const char* name) {
  fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  if (field == nullptr) return nullptr;
  for (PlacedEffect& entry : field->playerLightEffects) {
    if (entry.actor != nullptr && std::strcmp(entry.actor->GetName(), name) == 0) return &entry;
  }
  return nullptr;
}

// Arguments 1 to 4 are the four colour components, and 5 and 6 go to Start as they are.
// selfVariation is switched off as well, so a script colour always comes with that flag cleared.
void ScpMapSetSceneColor(Thread* thread) {
  fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  if (field == nullptr) return;
  const vmath::Vector4 color(thread->GetArgFloat(1), thread->GetArgFloat(2), thread->GetArgFloat(3),
                             thread->GetArgFloat(4));
  field->sceneRenderer.sceneColor.Start(color, thread->GetArgFloat(5), thread->GetArgInt(6));
  field->sceneRenderer.selfVariation = false;
}

void ScpMapSetSceneDrawEnable(Thread* thread) {
  if (fieldmap::Manager* field = fieldmap::Manager::GetInstance()) {
    field->sceneRenderer.sceneDrawEnabled = thread->GetArgInt(1) != 0;
  }
}

// What these commands do to particle fog and placed effect actors is recorded first, found or
// not, so that an actor loaded again with its grid cell is brought back to the script's state.
// The shown state keeps the script's value of argument 2.
void RecordShown(int32_t kind, const Thread* thread) {
  // The record is made even when no actor of that name is present; only a missing recorder skips
  // it. An argument 2 of 2 is recorded as 2, while the live fog below merely gets true.
  if (fieldmap::ObjectOperationRecorder* recorder = FieldRecorder()) {
    fieldmap::ObjectOperation record(kind, thread->GetArgString(1), fieldmap::kOperationVisible);
    record.SetInt(0, thread->GetArgInt(2));
    recorder->Record(record);
  }
}

void ScpMapSetParticleFogEnable(Thread* thread) {
  RecordShown(fieldmap::kOperationTargetParticleFog, thread);
  if (auto* fog = FindFieldActor<fieldmap::ParticleFogActor>(thread->GetArgString(1))) {
    fog->SetEnabled(thread->GetArgInt(2) != 0);
  }
}

// The recorder and the live fog take the same three values, arguments 2 to 4, so a change to one
// call has to be made in the other too.
void ScpMapSetParticleFogAlpha(Thread* thread) {
  if (fieldmap::ObjectOperationRecorder* recorder = FieldRecorder()) {
    recorder->RecordAlpha(fieldmap::kOperationTargetParticleFog, thread->GetArgString(1), thread->GetArgFloat(2),
                          thread->GetArgFloat(3), thread->GetArgInt(4));
  }
  if (auto* fog = FindFieldActor<fieldmap::ParticleFogActor>(thread->GetArgString(1))) {
    fog->alpha.Start(thread->GetArgFloat(2), thread->GetArgFloat(3), thread->GetArgInt(4));
  }
}

void ScpMapVolumeFogDensity(Thread* thread) {
  const char* name = thread->GetArgString(1);
  auto* fog = FindFieldActor<fieldmap::VolumeFogActor>(name);
  if (fog == nullptr) {
    // Unlike the particle fog commands, a missing name is reported as a script error here, and the
    // operation is not recorded.
    thread->ScriptError("ボリュームフォグが見つかりません(%s)", name);
    return;
  }
  fog->densityFactor.Start(thread->GetArgFloat(2), thread->GetArgFloat(3), thread->GetArgInt(4));
}

// Records the effect-actor operation and performs it on the placed effect of the name, the way
// a reloaded effect actor replays it.
void RecordAndApplyToEffect(const Thread* thread, fieldmap::ObjectOperation& record) {
  // One record serves both paths, so the live effect and a reloaded one go through the same
  // operation. The entry's driveFlags are passed by address so that the operation can work on them
  // along with the actor.
  if (fieldmap::ObjectOperationRecorder* recorder = FieldRecorder()) recorder->Record(record);
  if (PlacedEffect* entry = FindPlacedEffect(thread->GetArgString(1))) {
    fieldmap::ApplyEffectActorOperation(record, entry->actor, &entry->driveFlags);
  }
}

void ScpMapSetEffectActorVisible(Thread* thread) {
  fieldmap::ObjectOperation record(fieldmap::kOperationTargetEffectActor, thread->GetArgString(1),
                                   fieldmap::kOperationVisible);
  record.SetInt(0, thread->GetArgInt(2));
  RecordAndApplyToEffect(thread, record);
}

void ScpMapSetEffectActorAlpha(Thread* thread) {
  fieldmap::ObjectOperation record(fieldmap::kOperationTargetEffectActor, thread->GetArgString(1),
                                   fieldmap::kOperationAlpha);
  // Record slots start at 0 while the values start at argument 2, so argument n lands in slot n -
  // 2. The slot types matter too: two floats, then an integer.
  record.SetFloat(0, thread->GetArgFloat(2));
  record.SetFloat(1, thread->GetArgFloat(3));
  record.SetInt(2, thread->GetArgInt(4));
  RecordAndApplyToEffect(thread, record);
}

void ScpMapSetEffectActorFlags(Thread* thread) {
  fieldmap::ObjectOperation record(fieldmap::kOperationTargetEffectActor, thread->GetArgString(1),
                                   fieldmap::kOperationSetFlags);
  record.SetInt(0, thread->GetArgInt(2));
  RecordAndApplyToEffect(thread, record);
}

void ScpMapClearEffectActorFlags(Thread* thread) {
  fieldmap::ObjectOperation record(fieldmap::kOperationTargetEffectActor, thread->GetArgString(1),
                                   fieldmap::kOperationClearFlags);
  record.SetInt(0, thread->GetArgInt(2));
  RecordAndApplyToEffect(thread, record);
}

void ScpMapAddWind(Thread* thread) {
  fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  if (field == nullptr) return;
  const uint32_t chr = static_cast<uint32_t>(thread->GetArgInt(1));
  // May be null, for instance when the code names a battle target rather than a character. That is
  // an error only if the target lookup below fails as well.
  chara::Actor* actor = thread->GetActor(chr);
  vmath::Vector3 position;
  vmath::Quat rotation = vmath::Quat::Identity();
  // The thread's own character stands where it is; any other code is first a battle target,
  // resolved for the thread's owner (0xFFCF) or for the character of the code.
  chara::Actor* reference = chr == battle::ScriptCommand::kCodeAreaCentreFacing ? thread->GetActor(ChrId::kSelf) : actor;
  // The first test short-circuits, so kSelf never reaches ResolveTarget. If the target does not
  // resolve, the actor's own transform is used, and with no actor either, no wind is added.
  if (chr == ChrId::kSelf || !battle::ScriptCommand::ResolveTarget(chr, reference != nullptr ? &reference->GetTransform()->rotation : nullptr,
                                                             &position, &rotation, nullptr)) {
    if (actor == nullptr) return;
    position = actor->GetTransform()->position;
    rotation = actor->GetTransform()->rotation;
  }
  fieldmap::WindSource source;
  // The key is the found actor's own chrId, so a relative code such as kSelf is stored under the
  // character it stood for. Without an actor the code itself is the key.
  source.key = static_cast<int32_t>(actor != nullptr ? actor->chrId : chr);
  source.mode = thread->GetArgInt(2);
  source.offset = vmath::Vector3(thread->GetArgFloat(3), thread->GetArgFloat(4), thread->GetArgFloat(5));
  // The offset is in the target's local axes and is turned into world space here. With an identity
  // rotation, a position of (10, 0, 5) and an offset of (0, 2, 0) give (10, 2, 5). The unrotated
  // offset stays in the source beside the result.
  source.position = position + vrx::math::RotateByQuaternion(rotation, source.offset);
  source.radius = thread->GetArgFloat(6);
  source.power = thread->GetArgFloat(7);
  source.strength = thread->GetArgFloat(8);
  source.waveScale = thread->GetArgFloat(9);
  source.waveSpeed = thread->GetArgFloat(10);
  source.lift = thread->GetArgFloat(11);
  source.fadeInTime = thread->GetArgFloat(12);
  source.fullTime = thread->GetArgFloat(13);
  source.fadeOutTime = thread->GetArgFloat(14);
  source.flags = static_cast<uint32_t>(thread->GetArgInt(15));
  // Null when only a battle target was resolved, so users of the source must allow for that.
  source.chara = actor;
  field->wind.AddSource(source);
}

void ScpMapRemoveWind(Thread* thread) {
  if (fieldmap::Manager* field = fieldmap::Manager::GetInstance()) {
    field->wind.RemoveSource(thread->GetArgInt(1), thread->GetArgFloat(2));
  }
}

void ScpMapSetLightIntensity(Thread* thread) {
  fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  const char* name = thread->GetArgString(1);
  // A missing manager takes the same error path as an unknown light name, because the first test
  // keeps the call from being made.
  if (field == nullptr ||
      !field->SetDynamicLightIntensity(name, thread->GetArgFloat(2), thread->GetArgFloat(3), thread->GetArgInt(4))) {
    thread->ScriptError("マップに配置されているライトが見つかりません(%s)", name);
  }
}

// Holds the thread until every slot's progress reaches its threshold; a disabled slot counts as
// reached, since nothing bakes there.
void ScpMapWaitShadowBake(Thread* thread) {
  fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  bool reached = true;
  // With no manager the loop does not run and reached stays true, so the thread is released
  // instead of waiting on a field that is not there.
  for (uint32_t slot = 0; field != nullptr && slot < graphics::SceneRenderer::kShadowSlotCount; ++slot) {
    bool disabled = false;
    const float value = field->sceneRenderer.ShadowSlotValue(slot, &disabled);
    // Slot n is compared with argument n + 1. A threshold of 0.5 against a progress of 0.4 holds
    // the thread; equal values let it pass. One slot that falls short is enough to hold it.
    reached = reached && (disabled || thread->GetArgFloat(slot + 1) <= value);
  }
  if (reached) {
    // Clearing matters as much as setting: a run that finds the slots ready removes the wait bit
    // an earlier run left on the thread.
    thread->ClearRunState(vrx::script::ThreadState::kCommandWait);
  } else {
    thread->AddRunState(vrx::script::ThreadState::kCommandWait);
  }
}

}  // namespace

// The numbers are the entries by which scripts reach these commands, so an existing one must keep
// its handler.
void RegisterSceneCommands(CommandMap* group) {
  group->SetCommand<ScpMapSetSceneColor>(14);
  group->SetCommand<ScpMapSetSceneDrawEnable>(15);
  group->SetCommand<ScpMapSetParticleFogEnable>(44);
  group->SetCommand<ScpMapSetParticleFogAlpha>(45);
  group->SetCommand<ScpMapVolumeFogDensity>(66);
  group->SetCommand<ScpMapSetEffectActorVisible>(67);
  group->SetCommand<ScpMapSetEffectActorAlpha>(84);
  group->SetCommand<ScpMapSetEffectActorFlags>(85);
  group->SetCommand<ScpMapClearEffectActorFlags>(86);
  group->SetCommand<ScpMapAddWind>(87);
  group->SetCommand<ScpMapRemoveWind>(88);
  group->SetCommand<ScpMapSetLightIntensity>(98);
  group->SetCommand<ScpMapWaitShadowBake>(99);
}

}  // namespace tenvo::script
