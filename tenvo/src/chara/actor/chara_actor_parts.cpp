// The chara's model parts and material look: costume and hair parts in its part set, the ice,
// stone or silhouette look on it and its attach objects, and the once-per-drawn-frame step that
// brings the part set and the render states of its material instances up to date.
#include <cmath>
#include <cstring>

#include "chara/actor/chara_actor.h"
#include "chara/model/chara_attach_object.h"
#include "chara/body/chara_face_controller.h"
#include "chara/model/chara_material_flags.h"
#include "chara/model/chara_shared_resources.h"
#include "core/debug/debug_print.h"
#include "core/file/path/file_path_check.h"
#include "core/graphics/mesh/material.h"
#include "core/graphics/model/model.h"
#include "core/graphics/model/model_instance.h"
#include "core/resource/resource_cache.h"
#include "datatable/chara/datatable_battle.h"
#include "chara/model/chara_model_part_set.h"

namespace tenvo::chara {
namespace {

// Changes the chara's model parts and material look, and carries those changes into the material
// instances in a later step. The setters edit modelPartSet or the shadow fields at once and raise
// bits in partSetDirty. ApplyPartSet consumes those bits: it applies the parts and passes the
// materials of the part set and of the model instance to UpdateMaterialFlags, which reads the same
// bits and so must run before they are cleared. Attach objects have part sets of their own and are
// told of a new look through materialFlagsDirty.
constexpr uint32_t kDirtyShadowPass = 0x1;
constexpr uint32_t kDirtyShadowOffset = 0x2;
constexpr uint32_t kDirtyTweenA = 0x4;
constexpr uint32_t kDirtyParts = 0x8;
constexpr uint32_t kDirtyCheek = 0x10;
constexpr uint32_t kLookCount = 4;
constexpr uint32_t kPassShadow = 0x4;
constexpr uint32_t kRenderOwnState = 0x2;
constexpr uint32_t kRenderNoPartSetState = 0x200000;
constexpr uint32_t kShaderMap = 0x6C525544u;
constexpr float kParamEpsilon = 1.1920929e-7f;

// The first material library whose model is named exactly `name`; null for a null name.
const MaterialLibraryEntry* FindMaterialLibrary(const char* name) {
  const SharedCharaResources* shared = GetSharedCharaResources();
  if (shared == nullptr || name == nullptr) return nullptr;
  for (const MaterialLibraryEntry& entry : shared->materialLibraries) {
    if (entry.model != nullptr && std::strcmp(entry.model->GetName(), name) == 0) return &entry;
  }
  return nullptr;
}

// Parameter values are stored as raw bytes, so the copy avoids reading a float through a pointer
// that may not be aligned for it.
float ReadFloat(const uint8_t* bytes) {
  float value = 0.0f;
  std::memcpy(&value, bytes, sizeof(value));
  return value;
}

}  // namespace

void Actor::SetMaterialOverride(uint32_t look) {
  // A look index of 4 or more is refused before anything is removed, so the current look stays.
  if (modelPartSet == nullptr || look >= kLookCount || statusParam == nullptr) return;
  modelPartSet->RemovePart(ModelPartSet::kMaterialPartKey);
  partSetDirty = Actor::kPartSetDirtyAll;
  for (AttachObject* object : attachObjects) {
    if (object->partSet == nullptr) continue;
    object->partSet->RemovePart(ModelPartSet::kMaterialPartKey);
    object->materialFlagsDirty = true;
  }
  // The old look is already gone here, so look 0 simply clears it. A library name that is not
  // found below ends the same way, without a look.
  if (look == 0) return;
  const MaterialLibraryEntry* entry = FindMaterialLibrary(statusParam->materialLibrary);
  if (entry == nullptr) return;
  const vrx::Material* material = entry->looks[look];
  // A library without the look's material leaves the chara without a look.
  if (material == nullptr) {
    VRX_LOG(3, kMessageLookMissing, entry->model->GetName(), static_cast<int>(look));
    return;
  }
  modelPartSet->SetMaterialPart(entry->model, material->GetName());
  partSetDirty = Actor::kPartSetDirtyAll;
  for (AttachObject* object : attachObjects) {
    // An object without a part set was skipped by the removal loop above; here it gets the chance
    // to have one so that it can show the look too.
    object->EnsurePartSet();
    if (object->partSet == nullptr) continue;
    object->partSet->RemovePart(ModelPartSet::kMaterialPartKey);
    object->partSet->SetMaterialPart(entry->model, material->GetName());
    object->materialFlagsDirty = true;
  }
}

bool Actor::AddModelPart(int32_t key, const char* path) {
  // A key already in use is refused before the load, so a duplicate takes no model reference and
  // leaves the existing part alone.
  if (modelPartSet == nullptr || modelPartSet->FindPart(key) != nullptr) return false;
  if (path == nullptr || !vrx::CheckDataPath(path)) return false;
  vrx::ResourceCache* cache = vrx::ResourceCache::GetInstance();
  vrx::Model* model = cache != nullptr ? cache->LoadModel(path, 0) : nullptr;
  // A refused part gives the reference back inside the part set.
  if (model == nullptr || !modelPartSet->AddPart(key, model)) return false;
  partSetDirty = Actor::kPartSetDirtyAll;
  return true;
}

void Actor::ApplyPartSet() {
  // Without a part set the bits are kept, not cleared, so the work is still pending once one
  // exists.
  if (partSetDirty == 0 || modelPartSet == nullptr) return;
  if ((partSetDirty & kDirtyCheek) != 0 && faceController != nullptr) {
    const SharedCharaResources* shared = GetSharedCharaResources();
    const int32_t cheek = faceController->cheek;
    // A cheek index outside the table, such as -1, gives a null texture, and the face texture in
    // use stays.
    vrx::Texture* texture = shared != nullptr && cheek >= 0 && cheek < static_cast<int32_t>(SharedCharaResources::kCheekTextureCount)
                                ? shared->cheekTextures[cheek]
                                : nullptr;
    if (texture != nullptr) modelPartSet->SetFaceTexture(texture);
  }
  {
    vrx::SpinLockGuard guard(modelPartSet->lock);
    // A change of shadow or tween bits alone skips the re-application of parts and goes straight
    // to the materials.
    if ((partSetDirty & (kDirtyParts | kDirtyCheek)) != 0) {
      modelPartSet->Apply(nullptr);
      // The popup-face double shows the same parts, so the set is applied to its model instance as
      // well.
      if (subChara != nullptr && subChara->modelInstance != nullptr) modelPartSet->Apply(subChara->modelInstance);
    }
    for (const ModelPartSet::Part* part : modelPartSet->parts) {
      for (const ModelPartSet::Binding& binding : part->bindings) UpdateMaterialFlags(binding.material);
    }
  }
  if (modelInstance != nullptr) {
    for (vrx::MaterialInstance* material : modelInstance->GetMaterialInstances()) UpdateMaterialFlags(material);
  }
  // Cleared last, because UpdateMaterialFlags tests these bits for the materials above.
  partSetDirty = 0;
}

// Expects modelPartSet to be set, which ApplyPartSet has checked. The fade translucency is
// refreshed on each call, while the tween passes, shadow pass and shadow offset are touched only
// when their dirty bit is up.
void Actor::UpdateMaterialFlags(vrx::MaterialInstance* material) {
  if (material == nullptr) return;
  const bool follows = (material->GetFadeFlags() & vrx::MaterialInstance::kFadeFollowsAlpha) != 0;
  if ((partSetDirty & kDirtyShadowPass) != 0 && follows) {
    const uint32_t passes = material->GetSubPassMask();
    // With kPartSetChange a pass mask of 0x7 becomes 0x3; once the flag is gone the bit is put
    // back and the mask is 0x7 again.
    material->SetSubPassMask((charaFlags & CharaFlags::kPartSetChange) != 0 ? passes & ~kPassShadow
                                                                            : passes | kPassShadow);
  }
  // The fades multiply: 1.0 * 0.5 * 1.0 gives 0.5, and one factor below 1 is enough to make the
  // material translucent.
  const float alpha = nearFade * distanceFade * colorLayers.alphaTween.current;
  ApplyFadeTranslucency(*material, alpha < 1.0f || materialTweenB.current > 0.0f);
  const vrx::Material* source = material->GetMaterial();
  if ((source != nullptr && source->GetTechniqueHash() == kShaderMap) ||
      (material->GetFlags2() & kRenderPassesFixed) != 0) {
    return;
  }
  if ((partSetDirty & kDirtyTweenA) != 0) ApplyTweenAPasses(*material, materialTweenA.current);
  if ((partSetDirty & kDirtyShadowOffset) != 0 && source != nullptr) {
    vrx::MaterialInstance::ParamEntry* entry = material->FindParam("shadowOffsetDistance_g");
    // The entry indexes the source material's parameters, so the index is checked before the
    // default is read from there.
    if (entry != nullptr && entry->parameter < source->GetParams().GetCount()) {
      const float old = ReadFloat(entry->value);
      const float value =
          shadowOffsetOverridden ? shadowOffsetOverride : ReadFloat(source->GetParams()[entry->parameter].value);
      std::memcpy(entry->value, &value, sizeof(value));
      // Ending an override writes the source value back. From 0.3 to a source value of 0.1 the
      // difference exceeds the epsilon and the material is marked; an unchanged default is not.
      if (shadowOffsetOverridden || std::fabs(old - value) > kParamEpsilon) material->MarkDirty();
    }
  }
  uint32_t render = material->GetFlags2();
  if ((render & kRenderNoPartSetState) != 0) return;
  bool ownState = shadowOffsetOverridden;
  // Without a shadow override, a material still needs its own state if an active texture override
  // names its index in the chara's model instance. A negative index is skipped before the cast to
  // unsigned would make it huge.
  if (!ownState && modelInstance != nullptr) {
    const vrx::Array<vrx::MaterialInstance*>& own = modelInstance->GetMaterialInstances();
    for (const ModelPartSet::TextureOverride* override : modelPartSet->overrides) {
      if (!override->active || override->material < 0 || static_cast<uint64_t>(override->material) >= own.GetCount()) {
        continue;
      }
      if (own[static_cast<uint64_t>(override->material)] == material) ownState = true;
    }
  }
  // The bit is cleared as well as set, so a material drops its own state when the last override on
  // it ends.
  render = ownState ? render | kRenderOwnState : render & ~kRenderOwnState;
  material->SetFlags2(render);
}

void Actor::SetShadowOffset(float value) {
  const bool overridden = value > kShadowOffsetNone;
  // A change below float precision at 1.0 is not worth re-applying the materials for.
  const bool changed = std::fabs(value - shadowOffsetOverride) > 1.1920929e-7f;
  // Compared before the fields are overwritten. The second test catches a step across
  // kShadowOffsetNone that is too small for the first one, since that still switches the override
  // on or off.
  if (changed || overridden != shadowOffsetOverridden) partSetDirty |= kDirtyShadowOffset;
  shadowOffsetOverride = value;
  shadowOffsetOverridden = overridden;
}

}  // namespace tenvo::chara
