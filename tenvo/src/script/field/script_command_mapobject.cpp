// The map-object commands of group 11 and the script side of map objects (their ani scripts and
// the functions run for them). A recording command records before it looks the object up, so an
// operation on an object whose grid cell is not loaded takes effect when the cell loads.
#include <cmath>
#include <cstring>

#include "chara/motion/chara_animation_controller.h"
#include "core/scene/scene.h"
#include "core/scene/scene_tree.h"
#include "core/script/script_file.h"
#include "core/math/vrx_math.h"
#include "chara/model/chara_effect_controller.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "fieldmap/objects/fieldmap_object_actor.h"
#include "fieldmap/scene/fieldmap_scene.h"
#include "script/field/script_command_map.h"
#include "script/field/script_command_camera_env.h"
#include "script/manager/script_manager.h"

namespace tenvo::script {
namespace {

using fieldmap::ObjectActor;
using fieldmap::ObjectOperation;
using vrx::script::ThreadState;
using vrx::script::Value;

// Owner key under which the function of an object's ani script is searched. It has the same value
// as the owner LoadMapScript gives to map scripts.
constexpr uint32_t kAniOwnerKey = 0xFFFF;
// Only a group node carries the group flags a show or hide changes; the trees of the child scenes
// are searched too.
constexpr uint32_t kGroupSearch = (1u << vrx::kSceneTreeGroupNode) | vrx::kSceneTreeFindInChildScenes;


void Record(const ObjectOperation& operation) {
  // Without a recorder the operation is simply not kept; the calling command still acts on a
  // loaded object.
  if (fieldmap::ObjectOperationRecorder* recorder = FieldRecorder()) recorder->Record(operation);
}

// A record for the map object named by argument 1 (the name as the script gave it).
ObjectOperation ObjectRecord(const Thread* thread, int32_t code, const char* text = "") {
  return ObjectOperation(fieldmap::kOperationTargetObject, thread->GetArgString(1), code, text);
}

// Arguments 2 to 4 times `factor`, recorded as the operation's three floats.
vmath::Vector3 RecordVector(const Thread* thread, int32_t code, float factor) {
  // The factor is applied before recording, so the record holds the very values the live call
  // uses. A rotation of 90 degrees is stored as about 1.5708 radians and must not be converted a
  // second time when it is replayed.
  const vmath::Vector3 v(thread->GetArgFloat(2) * factor, thread->GetArgFloat(3) * factor,
                         thread->GetArgFloat(4) * factor);
  ObjectOperation record = ObjectRecord(thread, code);
  record.SetFloat(0, v.x);
  record.SetFloat(1, v.y);
  record.SetFloat(2, v.z);
  Record(record);
  return v;
}

// Argument 1's object, or null after the not-found report.
ObjectActor* FindReported(Thread* thread) {
  ObjectActor* object = CommandMap::FindObject(thread, thread->GetArgString(1));
  // Used by commands that need the object now. Recording commands mostly use FindObject instead,
  // because an object that is not loaded is an ordinary case for them.
  if (object == nullptr) thread->ScriptError(fieldmap::kMessageObjectNotFound, thread->GetArgString(1));
  return object;
}

void SetWait(Thread* thread, bool wait) {
  if (wait) {
    thread->AddRunState(ThreadState::kCommandWait);
  } else {
    thread->ClearRunState(ThreadState::kCommandWait);
  }
}

// The script link of map objects.
void PlayObjectAniScript(ObjectActor* object, const char* function, float a, float b, int32_t flags,
                         vrx::script::Thread* caller) {
  Manager* scripts = Manager::GetInstance();
  if (object == nullptr || scripts == nullptr) return;
  uint32_t index = vrx::script::kNoFunction;
  // The calling thread takes part in the search, so it must be this group's Thread type for the
  // cast to hold. A name that cannot be resolved to a function leaves whatever the object is
  // running undisturbed.
  vrx::script::Script* script =
      scripts->FindFunction(function, static_cast<const Thread*>(caller), &index, kAniOwnerKey);
  vrx::script::FunctionInfo info{};
  if (script == nullptr || !script->GetFunction(index, &info)) return;
  if (object->aniThread == nullptr) {
    // The object gets its thread on the first ani script and keeps it for later ones. The thread
    // points back to the object, so a command with an empty name inside the ani script acts on
    // that object through FindObject.
    auto* thread = new Thread(object->GetName());
    thread->object = object;
    object->aniThread = thread;
  }
  auto* thread = static_cast<Thread*>(object->aniThread);
  // The same function already running on the object is left alone unless a restart is asked.
  if ((flags & ObjectActor::kAniRestart) == 0 && (thread->GetRunState() & ThreadState::kRunning) != 0 &&
      thread->GetScript() == script && thread->GetCurrentFunction() == index) {
    // Returning here lets a script ask for the same animation repeatedly without starting it over.
    // A different function, or the same one after it has finished, goes on to the call below.
    return;
  }
  // Arguments travel as raw 32-bit words, so each value is packed by its own type: two floats,
  // then an integer.
  uint32_t args[3] = {Value::FromFloat(a).GetWord(), Value::FromFloat(b).GetWord(), Value::FromInt(flags).GetWord()};
  // Each default bit swaps one passed value for the function's own default, but only if the
  // function declares that many. With one default declared, only the first argument can be
  // replaced and the other two keep the values passed in.
  if ((flags & ObjectActor::kAniDefaultA) != 0 && info.defaultCount >= 1) args[0] = script->GetDefault(info, 0);
  if ((flags & ObjectActor::kAniDefaultB) != 0 && info.defaultCount >= 2) args[1] = script->GetDefault(info, 1);
  if ((flags & ObjectActor::kAniDefaultFlags) != 0 && info.defaultCount >= 3) args[2] = script->GetDefault(info, 2);
  thread->Call(script, index, args, 3);
}

bool CallObjectFunction(ObjectActor* object, const char* function) {
  Manager* scripts = Manager::GetInstance();
  // The called function's own answer lands here and is dropped; the caller learns only whether the
  // call succeeded.
  uint32_t result = 0;
  return scripts != nullptr && scripts->CallObjectFunctionSync(&result, function, object);
}

void UpdateObjectThread(ObjectActor* object, float dt) {
  // An object that has not yet run an ani script has no thread, and its update costs only this
  // check.
  if (object != nullptr && object->aniThread != nullptr) static_cast<Thread*>(object->aniThread)->Update(dt);
}

// Has static storage because its address is handed to the field map, which calls back through it
// long after installation.
const fieldmap::ObjectScriptLink kObjectScriptLink = {&PlayObjectAniScript, &CallObjectFunction, &UpdateObjectThread};

}  // namespace

ObjectActor* CommandMap::FindObject(const Thread* thread, const char* name) {
  // The thread's object may itself be null, for instance on a thread that does not belong to a map
  // object, so callers test the result in this case too.
  if (name == nullptr || name[0] == '\0') return thread->object;
  const fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  return field != nullptr ? field->FindObject(name) : nullptr;
}

void InstallMapObjectScriptLink() { fieldmap::InstallObjectScriptLink(&kObjectScriptLink); }

void CommandMap::ScpMapObjIsModel(Thread* thread) {
  const ObjectActor* object = FindReported(thread);
  // The path must match exactly, including case. A missing object is reported and also answers 0,
  // so the script cannot tell it from a different model by the answer alone.
  thread->SetResultInt(object != nullptr && std::strcmp(object->modelPath.CStr(), thread->GetArgString(2)) == 0 ? 1 : 0);
}

void CommandMap::ScpMapObjPlayAni(Thread* thread) {
  float a = 0.2f;
  float b = 1.0f;
  // The fewer arguments a script gives, the more bits stay set: 14 with none of the optional
  // values, 12 once argument 3 supplies a, and 8 once argument 4 supplies b as well. With five
  // arguments the script's own flags are used unchanged. PlayObjectAniScript reads such bits to
  // choose between passed values and the function's defaults.
  int32_t flags = 14;
  switch (thread->GetArgCount()) {
    case 0:
    case 1:
    case 2: break;
    case 3:
      a = thread->GetArgFloat(3);
      flags = 12;
      break;
    case 4:
      a = thread->GetArgFloat(3);
      b = thread->GetArgFloat(4);
      flags = 8;
      break;
    default:
      a = thread->GetArgFloat(3);
      b = thread->GetArgFloat(4);
      flags = thread->GetArgInt(5);
      break;
  }
  const char* function = thread->GetArgString(2);
  ObjectOperation record = ObjectRecord(thread, fieldmap::kOperationAniScript, function);
  record.SetFloat(0, a);
  record.SetFloat(1, b);
  record.SetInt(2, flags);
  Record(record);
  if (ObjectActor* object = FindReported(thread)) object->PlayScriptAnimation(function, a, b, flags, thread);
}

void CommandMap::ScpMapObjPlayClip(Thread* thread) {
  const char* clip = thread->GetArgString(2);
  const float blend = thread->GetArgFloat(3);
  const int32_t flags = thread->GetArgInt(4);
  const int32_t slot = thread->GetArgInt(5);
  ObjectOperation record = ObjectRecord(thread, fieldmap::kOperationClip, clip);
  record.SetFloat(0, blend);
  record.SetInt(1, flags);
  record.SetInt(2, slot);
  Record(record);
  // A missing object, or one without animation, is passed over without a report, since the
  // operation is already recorded. Only a clip that an existing controller fails to play is an
  // error.
  ObjectActor* object = FindObject(thread, thread->GetArgString(1));
  if (object == nullptr || object->animation == nullptr) return;
  if (!object->animation->Play(clip, blend, static_cast<uint32_t>(flags), static_cast<uint32_t>(slot), true)) {
    thread->ScriptError(fieldmap::kMessageClipFailed, thread->GetArgString(1), clip);
  }
}

void CommandMap::ScpMapObjWaitClip(Thread* thread) {
  ObjectActor* object = FindReported(thread);
  if (object == nullptr || object->animation == nullptr) return;
  const auto slot = static_cast<uint32_t>(thread->GetArgInt(2));
  // The wait follows the slot's state on each run in both directions, so no separate first-run
  // case is needed. A slot that is not playing lets the thread straight through.
  SetWait(thread, object->animation->IsSlotPlaying(slot));
}

void CommandMap::ScpMapObjWaitClipFrame(Thread* thread) {
  ObjectActor* object = FindReported(thread);
  if (object == nullptr || object->animation == nullptr) return;
  const AnimationController& animation = *object->animation;
  // Scripts count in frames and the controller in seconds: frame 45 is 1.5 seconds.
  const float time = thread->GetArgFloat(2) / kFramesPerSecond;
  const auto slot = static_cast<uint32_t>(thread->GetArgInt(3));
  const bool valid = animation.IsValidTime(slot, time);
  if (!valid) thread->ScriptError(kMessageUnreachableFrame, thread->GetArgString(1));
  // A frame the clip cannot reach no longer holds the thread once the clip has stopped.
  SetWait(thread, !animation.IsTimeReached(slot, time) && (valid || animation.IsSlotPlaying(slot)));
}

void CommandMap::ScpMapObjWaitClipLoop(Thread* thread) {
  ObjectActor* object = FindReported(thread);
  if (object == nullptr || object->animation == nullptr) return;
  const auto loops = static_cast<uint32_t>(object->animation->GetLoopCount(static_cast<uint32_t>(thread->GetArgInt(2))));
  // The first run stores the loop count and later runs compare with it. If the count was 2, the
  // thread is held until it reads something else, normally 3. Testing for a difference instead of
  // a larger number also frees the thread when another clip starts the count afresh.
  if ((thread->GetRunState() & ThreadState::kCommandWait) == 0) {
    thread->waitWord = loops;
    SetWait(thread, true);
  } else if (loops != thread->waitWord) {
    SetWait(thread, false);
  }
}

void CommandMap::ScpMapObjSetAlpha(Thread* thread) {
  const float alpha = thread->GetArgFloat(2);
  const float time = thread->GetArgFloat(3);
  const int32_t easing = thread->GetArgInt(4);
  if (fieldmap::ObjectOperationRecorder* recorder = FieldRecorder()) {
    // Alpha has its own recording call, which takes the target, the fade time and the easing
    // together instead of a filled ObjectOperation.
    recorder->RecordAlpha(fieldmap::kOperationTargetObject, thread->GetArgString(1), alpha, time, easing);
  }
  if (ObjectActor* object = FindObject(thread, thread->GetArgString(1))) object->SetAlpha(alpha, time, easing);
}

void CommandMap::ScpMapObjSetFlags(Thread* thread) {
  const auto bits = static_cast<uint32_t>(thread->GetArgInt(2));
  if (fieldmap::ObjectOperationRecorder* recorder = FieldRecorder()) {
    recorder->RecordSetFlags(fieldmap::kOperationTargetObject, thread->GetArgString(1), bits);
  }
  // ChangeObjectFlags takes the bits to set and then the bits to clear. ScpMapObjClearFlags is the
  // mirror of this command with the two swapped, so bits outside the argument are left alone by
  // both.
  if (ObjectActor* object = FindObject(thread, thread->GetArgString(1))) object->ChangeObjectFlags(bits, 0);
}

void CommandMap::ScpMapObjClearFlags(Thread* thread) {
  const auto bits = static_cast<uint32_t>(thread->GetArgInt(2));
  if (fieldmap::ObjectOperationRecorder* recorder = FieldRecorder()) {
    recorder->RecordClearFlags(fieldmap::kOperationTargetObject, thread->GetArgString(1), bits);
  }
  if (ObjectActor* object = FindObject(thread, thread->GetArgString(1))) object->ChangeObjectFlags(0, bits);
}

void CommandMap::ScpMapObjSetPos(Thread* thread) {
  const vmath::Vector3 v = RecordVector(thread, fieldmap::kOperationPosition, 1.0f);
  if (ObjectActor* object = FindObject(thread, thread->GetArgString(1))) object->SetPosition(v.x, v.y, v.z);
}

void CommandMap::ScpMapObjSetRot(Thread* thread) {
  // Only the rotation needs a factor; positions and scales are recorded and applied just as the
  // script gives them.
  const vmath::Vector3 v = RecordVector(thread, fieldmap::kOperationRotation, vrx::kDegreesToRadians);
  if (ObjectActor* object = FindObject(thread, thread->GetArgString(1))) object->SetRotation(v.x, v.y, v.z);
}

void CommandMap::ScpMapObjSetScale(Thread* thread) {
  const vmath::Vector3 v = RecordVector(thread, fieldmap::kOperationScale, 1.0f);
  if (ObjectActor* object = FindObject(thread, thread->GetArgString(1))) object->SetScale(v.x, v.y, v.z);
}

void CommandMap::ShowOrHideGroup(Thread* thread, bool hidden) {
  fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  const char* name = thread->GetArgString(1);
  fieldmap::Scene* scene = FieldScene();
  vrx::SceneTreeNode* root = scene != nullptr ? scene->GetTree().GetRoot() : nullptr;
  // A missing scene, an empty tree and an unknown name all end in the same report below.
  vrx::SceneTreeNode* node = root != nullptr ? root->FindNode(name, kGroupSearch) : nullptr;
  if (node == nullptr) {
    thread->ScriptError(kMessageGroupNotFound, name);
    return;
  }
  // The cast holds because kGroupSearch accepts group nodes only; widening that search would break
  // it. The change is handed to the manager as a request and is not carried out on the node here.
  field->RequestGroupChange(static_cast<vrx::SceneTreeGroupNode*>(node), hidden);
}

void CommandMap::ScpMapShowObjGroup(Thread* thread) { ShowOrHideGroup(thread, false); }

void CommandMap::ScpMapHideObjGroup(Thread* thread) { ShowOrHideGroup(thread, true); }

void CommandMap::ScpMapObjSetLightEnable(Thread* thread) {
  const char* light = thread->GetArgString(2);
  const int32_t on = thread->GetArgInt(3);
  ObjectOperation record = ObjectRecord(thread, fieldmap::kOperationLight, light);
  record.SetInt(0, on);
  Record(record);
  ObjectActor* object = FindObject(thread, thread->GetArgString(1));
  // An object that is not loaded is no error. The report is for an object that is there but has no
  // light of that name.
  if (object != nullptr && !object->SetLightEnabled(light, on != 0)) {
    thread->ScriptError(fieldmap::kMessageLightNotFound, thread->GetArgString(1), light);
  }
}

void CommandMap::ScpMapObjPlayEffect(Thread* thread) {
  ObjectOperation record = ObjectRecord(thread, fieldmap::kOperationPlayEffect);
  record.SetInt(0, thread->GetArgInt(2));
  record.SetInt(1, thread->GetArgInt(3));
  record.SetInt(2, thread->GetArgInt(4));
  record.SetFloat(3, thread->GetArgFloat(5));
  Record(record);
  ObjectActor* object = FindObject(thread, thread->GetArgString(1));
  if (object == nullptr) return;
  // The controller is made on the first effect an object plays. It can still be missing
  // afterwards, hence the second test.
  if (!object->HasEffectController()) object->EnsureEffectController();
  if (object->effectController == nullptr) return;
  // The values are read back from the record, so the effect played now and the one replayed later
  // start from the same numbers.
  object->effectController->Play(static_cast<uint32_t>(record.GetInt(0)), record.GetInt(1), nullptr,
                                 static_cast<uint32_t>(record.GetInt(2)), record.GetFloat(3), -1, nullptr);
}

void CommandMap::ScpMapObjStopEffect(Thread* thread) {
  ObjectOperation record = ObjectRecord(thread, fieldmap::kOperationStopEffect);
  record.SetInt(0, thread->GetArgInt(2));
  record.SetInt(1, thread->GetArgInt(3));
  Record(record);
  if (ObjectActor* object = FindObject(thread, thread->GetArgString(1))) object->StopEffect(record.GetInt(0), record.GetInt(1));
}

void CommandMap::AttachOrPoseEffect(Thread* thread, bool attach) {
  ObjectOperation record = ObjectRecord(
      thread, attach ? fieldmap::kOperationAttachEffect : fieldmap::kOperationEffectPose, thread->GetArgString(12));
  // The record's numbers follow the arguments shifted by two: 0 is argument 2, 1 to 3 the
  // position, 4 to 6 the rotation, 7 to 9 the scale. Argument 12 is the record's text, so argument
  // 13 goes to number 10.
  record.SetInt(0, thread->GetArgInt(2));
  for (uint32_t i = 0; i < 3; ++i) {
    record.SetFloat(1 + i, thread->GetArgFloat(3 + i));
    // For i = 1 the pass stores argument 4 at 2, argument 7 at 5 in radians, and argument 10 at 8.
    record.SetFloat(4 + i, thread->GetArgFloat(6 + i) * vrx::kDegreesToRadians);
    record.SetFloat(7 + i, thread->GetArgFloat(9 + i));
  }
  record.SetInt(10, thread->GetArgInt(13));
  Record(record);
  ObjectActor* object = FindObject(thread, thread->GetArgString(1));
  if (object == nullptr) return;
  const vmath::Vector3 position(record.GetFloat(1), record.GetFloat(2), record.GetFloat(3));
  const vmath::Vector3 radians(record.GetFloat(4), record.GetFloat(5), record.GetFloat(6));
  const vmath::Vector3 scale(record.GetFloat(7), record.GetFloat(8), record.GetFloat(9));
  // Both modes make the same call and differ in its last argument, in the operation code recorded
  // and in the message on failure.
  if (object->PlaceEffect(record.GetInt(0), position, radians, scale, thread->GetArgString(12),
                          static_cast<uint32_t>(record.GetInt(10)), attach)) {
    return;
  }
  thread->ScriptError(attach ? fieldmap::kMessageCannotAttachEffect : fieldmap::kMessageCannotPoseEffect,
                      thread->GetArgString(1));
}

void CommandMap::ScpMapObjAttachEffect(Thread* thread) { AttachOrPoseEffect(thread, true); }

void CommandMap::ScpMapObjSetEffectPose(Thread* thread) { AttachOrPoseEffect(thread, false); }

void CommandMap::SetClipValue(Thread* thread, bool speed) {
  // A speed is a plain factor and stays as given, while a frame becomes seconds: 60 is recorded as
  // 2.0.
  const float value = speed ? thread->GetArgFloat(2) : thread->GetArgFloat(2) / kFramesPerSecond;
  const int32_t slotIndex = thread->GetArgInt(3);
  ObjectOperation record =
      ObjectRecord(thread, speed ? fieldmap::kOperationClipSpeed : fieldmap::kOperationClipTime);
  record.SetFloat(0, value);
  record.SetInt(1, slotIndex);
  Record(record);
  ObjectActor* object = FindObject(thread, thread->GetArgString(1));
  if (object == nullptr || object->animation == nullptr) return;
  const AnimationController::Slot* slot = object->animation->GetSlot(static_cast<uint32_t>(slotIndex));
  // A slot number the controller refuses, or a slot with no clip in it (negative index), is left
  // untouched. The record has been made by then and remains.
  if (slot == nullptr || slot->clip < 0) return;
  if (speed) {
    object->animation->SetSpeed(static_cast<uint32_t>(slotIndex), value);
  } else {
    object->animation->SetTime(static_cast<uint32_t>(slotIndex), value);
  }
}

void CommandMap::ScpMapObjSetClipFrame(Thread* thread) { SetClipValue(thread, false); }

void CommandMap::ScpMapObjSetClipSpeed(Thread* thread) { SetClipValue(thread, true); }

void CommandMap::ScpMapObjGetClipLength(Thread* thread) {
  const ObjectActor* object = FindReported(thread);
  if (object == nullptr) return;
  // The clip length comes back in frames, so 2.5 seconds answers 75. An object without animation
  // answers 0.
  const float length = object->animation != nullptr
                           ? object->animation->GetLength(static_cast<uint32_t>(thread->GetArgInt(2))) * kFramesPerSecond
                           : 0.0f;
  thread->SetResultFloat(length);
}

void CommandMap::ScpMapObjCallScript(Thread* thread) {
  const char* function = thread->GetArgString(2);
  Record(ObjectRecord(thread, fieldmap::kOperationCallFunction, function));
  if (ObjectActor* object = FindObject(thread, thread->GetArgString(1))) object->CallFunction(function);
}

void CommandMap::ScpMapClearObjOperations(Thread*) {
  // Forgets the recorded operations only. Objects that are loaded now keep the state the script
  // gave them, but ones loaded later no longer get it back.
  if (fieldmap::ObjectOperationRecorder* recorder = FieldRecorder()) recorder->Clear();
}

void CommandMap::ScpMapObjGetPos(Thread* thread) {
  const ObjectActor* object = FindReported(thread);
  if (object == nullptr) return;
  // The translation comes from the world matrix, so it includes whatever the object hangs from.
  // The const_cast is there because GetTransform is not const; the object is only read.
  const vmath::Vector3 position = const_cast<ObjectActor*>(object)->GetTransform()->worldMatrix.GetTranslation();
  thread->SetOutArg(1, Value::FromFloat(position.x));
  thread->SetOutArg(2, Value::FromFloat(position.y));
  thread->SetOutArg(3, Value::FromFloat(position.z));
}

void CommandMap::ScpMapObjGetYaw(Thread* thread) {
  ObjectActor* object = FindReported(thread);
  if (object == nullptr) return;
  // The matrix's third column is the object's forward axis. Only the ratio of x to z matters for
  // the yaw, so a uniform scale does not disturb it.
  const vmath::Vector4& forward = object->GetTransform()->worldMatrix.col[2];
  // The answer lies between -180 and 180 degrees: forward along +z gives 0, along +x gives 90, and
  // equal x and z give 45.
  thread->SetResultFloat(std::atan2(forward.x, forward.z) * vrx::kRadiansToDegrees);
}

}  // namespace tenvo::script
