// The character group's material and render commands: the material override and the chara's own
// material parts, the culling box, the shadow offset and fade range its materials receive, the
// wind scale of its swaying bones and the script values of its model's driven keys.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "chara/actor/chara_actor.h"
#include "chara/model/chara_model_part_set.h"
#include "core/graphics/model/model.h"
#include "core/graphics/model/model_driven_key.h"
#include "core/graphics/model/model_info.h"
#include "core/graphics/model/model_instance.h"
#include "core/graphics/model/dag_node.h"
#include "core/math/vrx_tween.h"
#include "platform/vectormath/vectormath.h"
#include "script/chara/script_command_chr.h"
#include "script/manager/script_thread.h"

namespace tenvo::script {
namespace {

// Driven-key type codes a script may only ease with their flag bit set.
struct GuardedDrivenType {
  // Compared with the key's GetDrivenAttr().
  int32_t type;
  // Tested against the flags the script passes as argument 5 of the driven-key command.
  int32_t flag;
};
constexpr GuardedDrivenType kGuardedDrivenTypes[] = {{3, 0x1}, {7, 0x2}, {11, 0x4}};

// A type missing from the table passes whatever the flags are. With flags 0x1, type 3 passes, type
// 7 is refused because 0x1 & 0x2 is 0, and type 5 passes unlisted.
bool DrivenTypeAllowed(int32_t type, int32_t flags) {
  for (const GuardedDrivenType& guarded : kGuardedDrivenTypes) {
    if (guarded.type == type) return (flags & guarded.flag) != 0;
  }
  return true;
}

// The model-space box of a size centred on an offset, as the model information declares one.
void SetBoundingBox(vrx::ModelInstance& instance, const vmath::Vector3& size, const vmath::Vector3& offset) {
  // Half the size goes to each side of the offset: size (2, 4, 2) at offset (0, 1, 0) gives min
  // (-1, -1, -1) and max (1, 3, 1).
  instance.boundingBoxMin = offset - size * 0.5f;
  instance.boundingBoxMax = offset + size * 0.5f;
  instance.useBoundingBox = true;
}

}  // namespace

void CommandChr::ScpChrSetMaterialOverride(Thread* thread) {
  if (chara::Actor* chara = ArgChara(thread, 1)) chara->SetMaterialOverride(static_cast<uint32_t>(thread->GetArgInt(2)));
}

void CommandChr::ScpChrFadeWindScale(Thread* thread) {
  if (chara::Actor* chara = ArgChara(thread, 1)) {
    chara->windInfluence.scale.Start(thread->GetArgFloat(2), thread->GetArgFloat(3), thread->GetArgInt(4));
  }
}

// The box is written to the model instance, not the chara, so a chara without an instance is left
// alone and nothing is kept for a later one.
void CommandChr::ScpChrSetBounds(Thread* thread) {
  const chara::Actor* chara = ArgChara(thread, 1);
  if (chara == nullptr || chara->modelInstance == nullptr) return;
  const vmath::Vector3 size(thread->GetArgFloat(2), thread->GetArgFloat(3), thread->GetArgFloat(4));
  const vmath::Vector3 offset(thread->GetArgFloat(5), thread->GetArgFloat(6), thread->GetArgFloat(7));
  SetBoundingBox(*chara->modelInstance, size, offset);
}

// Takes the box back from the model's own information, undoing ScpChrSetBounds. The nulls of
// chara, instance and model run down the chain into the one check.
void CommandChr::ScpChrResetBounds(Thread* thread) {
  const chara::Actor* chara = ArgChara(thread, 1);
  vrx::ModelInstance* instance = chara != nullptr ? chara->modelInstance : nullptr;
  const vrx::Model* model = instance != nullptr ? instance->GetModel() : nullptr;
  if (model == nullptr) return;
  const vrx::ModelInfo::BoundingInfo& bounding = model->GetModelInfo().bounding;
  // For other types only the flag is cleared; the corners keep their last values.
  if (bounding.type == 1) {
    SetBoundingBox(*instance, bounding.size, bounding.offset);
  } else {
    instance->useBoundingBox = false;
  }
}

void CommandChr::ScpChrLoadMaterial(Thread* thread) {
  chara::Actor* chara = ArgChara(thread, 1);
  const char* model = thread->GetArgString(3);
  // The path is checked only once the chara is known to exist, and must pass before a part is
  // added.
  if (chara == nullptr || !IsDataPathArgument(thread, model)) return;
  chara->AddModelPart(thread->GetArgInt(2), model);
}

// Argument 2 is the same part id that the load and enable commands take. The set is marked dirty
// even when it held no part of that id, since the result of the removal is not looked at.
void CommandChr::ScpChrReleaseMaterial(Thread* thread) {
  chara::Actor* chara = ArgChara(thread, 1);
  if (chara == nullptr || chara->modelPartSet == nullptr) return;
  chara->modelPartSet->RemovePart(thread->GetArgInt(2));
  chara->partSetDirty = chara::Actor::kPartSetDirtyAll;
}

// Switches a part without removing it, so it can be enabled again without another load. Unlike the
// release, an unknown id leaves the dirty mark untouched.
void CommandChr::ScpChrEnableMaterial(Thread* thread) {
  chara::Actor* chara = ArgChara(thread, 1);
  ModelPartSet::Part* part =
      chara != nullptr && chara->modelPartSet != nullptr ? chara->modelPartSet->FindPart(thread->GetArgInt(2)) : nullptr;
  if (part == nullptr) return;
  part->enabled = thread->GetArgInt(3) != 0;
  chara->partSetDirty = chara::Actor::kPartSetDirtyAll;
}

void CommandChr::ScpChrSetShadowOffset(Thread* thread) {
  if (chara::Actor* chara = ArgChara(thread, 1)) chara->SetShadowOffset(thread->GetArgFloat(2));
}

void CommandChr::ScpChrSetFadeRange(Thread* thread) {
  chara::Actor* chara = ArgChara(thread, 1);
  if (chara == nullptr) return;
  chara->fadeRange[0] = thread->GetArgFloat(2);
  chara->fadeRange[1] = thread->GetArgFloat(3);
}

// Retargets the weight of every driven key that passes both filters; the loop does not stop at the
// first match, as several keys may drive one node.
void CommandChr::ScpChrSetDrivenKey(Thread* thread) {
  const chara::Actor* chara = ArgChara(thread, 1);
  if (chara == nullptr || chara->modelInstance == nullptr) return;
  const char* name = thread->GetArgString(2);
  const float value = thread->GetArgFloat(3);
  const float time = thread->GetArgFloat(4);
  const int32_t flags = thread->GetArgInt(5);
  for (vrx::DrivenKey* key : chara->modelInstance->GetDrivenKeys()) {
    // The type guard comes before the name, so an empty name does not get round it.
    if (key == nullptr || !DrivenTypeAllowed(key->GetDrivenAttr(), flags)) continue;
    const vrx::DAGNode* node = key->GetDrivenNode();
    // An empty name takes keys of any node, even those without one; a given name skips keys that
    // have no node.
    if (name[0] != '\0' && (node == nullptr || std::strcmp(node->GetName(), name) != 0)) continue;
    vrx::Tween<float>& weight = key->GetWeight();
    // This must come before start is copied from current. With value 1 and time 0, current, start
    // and target all become 1; with current 0.25 and time 2, the ease runs from 0.25 to 1, so a
    // fade cut short goes on from where it stood.
    if (time <= 0.0f) weight.current = value;
    weight.start = weight.current;
    weight.target = value;
    weight.duration = time;
    // The easing is not written here, so the tween keeps the one it had.
    weight.elapsed = 0.0f;
  }
}

// A command added to this group needs its Bind here besides its method.
void CommandChr::SetMaterialHandlers() {
  Bind(kSetMaterialOverride, &CommandChr::ScpChrSetMaterialOverride);
  Bind(kFadeWindScale, &CommandChr::ScpChrFadeWindScale);
  Bind(kSetBounds, &CommandChr::ScpChrSetBounds);
  Bind(kResetBounds, &CommandChr::ScpChrResetBounds);
  Bind(kLoadMaterial, &CommandChr::ScpChrLoadMaterial);
  Bind(kReleaseMaterial, &CommandChr::ScpChrReleaseMaterial);
  Bind(kEnableMaterial, &CommandChr::ScpChrEnableMaterial);
  Bind(kSetShadowOffset, &CommandChr::ScpChrSetShadowOffset);
  Bind(kSetFadeRange, &CommandChr::ScpChrSetFadeRange);
  Bind(kSetDrivenKey, &CommandChr::ScpChrSetDrivenKey);
}

}  // namespace tenvo::script
