/*
 * Keeps an ordered list of operations performed on named targets and plays the matching ones back
 * onto a target. The Record functions each pack their arguments into an ObjectOperation and pass
 * it to Record, which computes the name hash and stores the copy. Replay walks the list from
 * oldest to newest, and ReplayEffectActor feeds it ApplyEffectActorOperation. The replaying_ flag
 * ties the two sides together: while it is set, Record returns at once.
 */
#include "objectop/objectop_recorder.h"

#include <algorithm>
#include <cstring>

#include "core/scene/scene_vfx_actor.h"
#include "core/text/vrx_hash.h"

namespace tenvo::fieldmap {

// Null strings become empty ones. targetHash stays 0 here; Record fills it in.
ObjectOperation::ObjectOperation(int32_t kind, const char* name, int32_t code, const char* textArg)
    : targetKind(kind), targetName(name != nullptr ? name : ""), operation(code), text(textArg != nullptr ? textArg : "") {}

void ObjectOperation::SetInt(uint32_t i, int32_t value) {
  if (i < kArgCount) std::memcpy(&args[i], &value, sizeof value);
}

void ObjectOperation::SetFloat(uint32_t i, float value) {
  // The bits are copied, not converted: 1.0f is kept as 0x3F800000, so a word must be read back
  // with the getter of the type that wrote it. An index of 12 or more is ignored.
  if (i < kArgCount) std::memcpy(&args[i], &value, sizeof value);
}

int32_t ObjectOperation::GetInt(uint32_t i) const {
  int32_t value = 0;
  // An index past the last word reads as 0.
  if (i < kArgCount) std::memcpy(&value, &args[i], sizeof value);
  return value;
}

float ObjectOperation::GetFloat(uint32_t i) const {
  float value = 0.0f;
  if (i < kArgCount) std::memcpy(&value, &args[i], sizeof value);
  return value;
}

ObjectOperationRecorder::ObjectOperationRecorder() { records_.Reserve(kInitialCapacity); }

void ObjectOperationRecorder::Record(const ObjectOperation& operation) {
  if (replaying_) return;
  ObjectOperation record = operation;
  // The hash comes from the name held in the copy, so whatever targetHash the caller set is
  // overwritten.
  record.targetHash = record.targetName.IsEmpty() ? kEmptyNameHash : vrx::ComputeNameHash(record.targetName.CStr());
  for (uint64_t i = 0; i < records_.GetCount(); ++i) {
    const ObjectOperation& old = records_[i];
    // Arguments are compared as raw words, so 0.0f and -0.0f count as different. Moving a repeat
    // to the end matters for order: set, clear, set of one mask leaves clear, set, and a replay
    // ends with the bits set.
    if (old.targetKind == record.targetKind && old.targetHash == record.targetHash &&
        old.operation == record.operation && std::strcmp(old.text.CStr(), record.text.CStr()) == 0 &&
        std::memcmp(old.args, record.args, sizeof record.args) == 0) {
      // The same operation again becomes the latest one.
      std::rotate(records_.begin() + i, records_.begin() + i + 1, records_.end());
      return;
    }
  }
  records_.PushBack(record);
}

void ObjectOperationRecorder::RecordSetFlags(int32_t kind, const char* name, uint32_t mask) {
  ObjectOperation record(kind, name, kOperationSetFlags);
  record.args[0] = mask;
  Record(record);
}

void ObjectOperationRecorder::RecordClearFlags(int32_t kind, const char* name, uint32_t mask) {
  ObjectOperation record(kind, name, kOperationClearFlags);
  record.args[0] = mask;
  Record(record);
}

void ObjectOperationRecorder::RecordClipTime(const char* name, float seconds, int32_t slot) {
  // The kind is fixed to map objects, so ReplayEffectActor never passes such a record on.
  ObjectOperation record(kOperationTargetObject, name, kOperationClipTime);
  record.SetFloat(0, seconds);
  record.SetInt(1, slot);
  Record(record);
}

void ObjectOperationRecorder::RecordAlpha(int32_t kind, const char* name, float alpha, float time, int32_t easing) {
  ObjectOperation record(kind, name, kOperationAlpha);
  // Words 0 to 2 must stay in this order and type, because ApplyEffectActorOperation reads them
  // back as float, float, integer.
  record.SetFloat(0, alpha);
  record.SetFloat(1, time);
  record.SetInt(2, easing);
  Record(record);
}

void ObjectOperationRecorder::RecordVisible(int32_t kind, const char* name, bool visible) {
  ObjectOperation record(kind, name, kOperationVisible);
  record.SetInt(0, visible ? 1 : 0);
  Record(record);
}

void ObjectOperationRecorder::Replay(int32_t kind, uint32_t hash,
                                     const std::function<void(const ObjectOperation&)>& apply) {
  if (hash == kEmptyNameHash) return;
  // An apply that ends up in a Record function must not append or rotate, since either would
  // change the list under this loop.
  replaying_ = true;
  // Indices, not pointers: an apply may not record, but the list stays as it is either way.
  for (uint64_t i = 0; i < records_.GetCount(); ++i) {
    const ObjectOperation& record = records_[i];
    if (record.targetKind == kind && record.targetHash == hash) apply(record);
  }
  replaying_ = false;
}

void ApplyEffectActorOperation(const ObjectOperation& operation, vrx::VFXActor* actor, uint32_t* driveFlags) {
  if (actor == nullptr) return;
  switch (operation.operation) {
    case kOperationSetFlags:
      // Only the two flag codes need the drive-flag word; with a null pointer the alpha and
      // visibility operations still take effect.
      if (driveFlags != nullptr) *driveFlags |= operation.args[0];
      break;
    case kOperationClearFlags:
      if (driveFlags != nullptr) *driveFlags &= ~operation.args[0];
      break;
    case kOperationAlpha:
      actor->alpha.Start(operation.GetFloat(0), operation.GetFloat(1), operation.GetInt(2));
      actor->refresh = 1;
      break;
    case kOperationVisible: {
      const bool shown = operation.GetInt(0) != 0;
      // Hiding passes kActorNoDraw as the first argument, showing passes it as the second. The
      // returned word is kept because OnVisibilityChanged takes it together with the flags read
      // after the change.
      const uint32_t old = actor->ChangeFlags(shown ? 0 : vrx::kActorNoDraw, shown ? vrx::kActorNoDraw : 0);
      actor->OnVisibilityChanged(old, actor->GetFlags());
      break;
    }
    default: break;
  }
}

void ObjectOperationRecorder::ReplayEffectActor(vrx::VFXActor* actor, uint32_t* driveFlags) {
  if (actor == nullptr) return;
  // The lambda holds plain pointers, which is enough because Replay calls it only before
  // returning.
  Replay(kOperationTargetEffectActor, actor->GetNameHash(),
         [actor, driveFlags](const ObjectOperation& operation) { ApplyEffectActorOperation(operation, actor, driveFlags); });
}

void ObjectOperationRecorder::Clear() {
  // The strings must be emptied before records_.Clear(), after which the loop would have no
  // records to visit.
  for (ObjectOperation& record : records_) {
    record.targetName = "";
    record.text = "";
  }
  records_.Clear();
}

}  // namespace tenvo::fieldmap
