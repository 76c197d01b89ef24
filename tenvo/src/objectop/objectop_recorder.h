// The object operation recorder: the list of what scripts did to map objects, placed effect
// actors and particle fog, keyed by the target's name, so that an actor that is loaded again with
// its grid cell (or shown again by its group) can be brought back to the state the script left
// it in. The field map manager owns the one recorder and replays it onto its actors; the list
// lives until the next map load or until a script empties it, and is never saved.
#pragma once

#include <cstdint>
#include <functional>

#include "core/templates/vrx_array.h"
#include "core/text/vrx_string.h"

namespace vrx {
class VFXActor;
}

namespace tenvo::fieldmap {

// Target kinds.
enum ObjectOperationTarget : int32_t {
  kOperationTargetObject = 0,
  kOperationTargetEffectActor = 1,
  kOperationTargetParticleFog = 2,
};

// Operation codes.
enum ObjectOperationCode : int32_t {
  kOperationSetFlags = 0,
  kOperationClearFlags = 1,
  kOperationPosition = 2,
  kOperationRotation = 3,
  kOperationScale = 4,
  kOperationHealMachine = 5,
  kOperationAniScript = 6,
  kOperationClip = 7,
  kOperationClipTime = 8,
  kOperationClipSpeed = 9,
  kOperationAlpha = 10,
  kOperationLight = 11,
  kOperationPlayEffect = 12,
  kOperationStopEffect = 13,
  kOperationAttachEffect = 14,
  kOperationEffectPose = 15,
  kOperationVisible = 16,
  kOperationCallFunction = 17,
};

struct ObjectOperation {
  static constexpr uint32_t kArgCount = 12;

  int32_t targetKind = kOperationTargetObject;
  vrx::StaticString<128> targetName;
  uint32_t targetHash = 0;
  int32_t operation = 0;
  // Integers or floats by operation; words an operation does not take stay 0.
  uint32_t args[kArgCount] = {};
  vrx::StaticString<64> text;

  ObjectOperation() = default;
  ObjectOperation(int32_t kind, const char* name, int32_t code, const char* textArg = "");

  void SetInt(uint32_t i, int32_t value);
  void SetFloat(uint32_t i, float value);
  int32_t GetInt(uint32_t i) const;
  float GetFloat(uint32_t i) const;
};

// Performs an effect-actor operation: 0 and 1 set and clear bits of the field's drive-flag word
// of the actor (`driveFlags`, may be null), 10 starts its alpha tween, 16 shows (a0 non-zero) or
// hides it from drawing. Other codes do nothing. The map commands and the replay share it.
void ApplyEffectActorOperation(const ObjectOperation& operation, vrx::VFXActor* actor, uint32_t* driveFlags);

class ObjectOperationRecorder {
 public:
  static constexpr uint64_t kInitialCapacity = 1024;
  static constexpr uint32_t kEmptyNameHash = 0xFFFFFFFFu;

  ObjectOperationRecorder();
  ObjectOperationRecorder(const ObjectOperationRecorder&) = delete;
  ObjectOperationRecorder& operator=(const ObjectOperationRecorder&) = delete;

  // Keys the record by the hash of its (cut) name and appends it. An identical record (kind,
  // hash, operation, text and argument words) is moved to the end instead, so that the latest of
  // alternating operations is the one replayed last. Nothing is recorded during a replay.
  void Record(const ObjectOperation& operation);
  void RecordSetFlags(int32_t kind, const char* name, uint32_t mask);
  void RecordClearFlags(int32_t kind, const char* name, uint32_t mask);
  void RecordClipTime(const char* name, float seconds, int32_t slot);
  void RecordAlpha(int32_t kind, const char* name, float alpha, float time, int32_t easing);
  void RecordVisible(int32_t kind, const char* name, bool visible);

  // Calls `apply` for every record of the kind whose name hash is `hash`, in order. Records made
  // for the empty name (a script's own object) are never replayed. Recording is off meanwhile.
  void Replay(int32_t kind, uint32_t hash, const std::function<void(const ObjectOperation&)>& apply);
  // Replays the effect-actor records of the actor's name onto it and its drive-flag word.
  void ReplayEffectActor(vrx::VFXActor* actor, uint32_t* driveFlags);
  // Empties the list (count 0, strings emptied).
  void Clear();

  uint64_t GetCount() const { return records_.GetCount(); }
  const ObjectOperation& GetRecord(uint64_t i) const { return records_[i]; }

 private:
  vrx::Array<ObjectOperation> records_;
  bool replaying_ = false;
};

}  // namespace tenvo::fieldmap
