// The resources every chara shares, loaded once at start-up and held by the game's common
// resource manager until shut-down: the cheek textures of the face, the material-library models
// and the effect models the face's attach objects use. Chara code reads the slots directly.
#pragma once

#include <cstdint>

#include "core/templates/vrx_array.h"

namespace vrx {
class Material;
class Model;
class Texture;
}  // namespace vrx

namespace tenvo::chara {

struct MaterialLibraryEntry {
  static constexpr uint32_t kLookCount = 4;
  vrx::Model* model = nullptr;
  // By material-override look: [0] none, [1] "ice", [2] "stone", [3] "silhouette" of the model;
  // null when the model has no such material.
  vrx::Material* looks[kLookCount] = {};
};

struct SharedCharaResources {
  static constexpr uint32_t kCheekTextureCount = 6;
  static constexpr uint32_t kEffectModelCount = 20;

  // Index = the cheek value (0 to 5) of the face.
  vrx::Texture* cheekTextures[kCheekTextureCount] = {};
  // One entry per material-library model that loaded.
  vrx::Array<MaterialLibraryEntry> materialLibraries;
  // Slot k serves the face attach object 200 + k; slots 10 to 19 stay empty.
  vrx::Model* effectModels[kEffectModelCount] = {};

  static constexpr int32_t kFirstFaceAttachId = 200;
  // The model of the face attach object `attachId` (200 to 219); null outside that range and for
  // an empty slot.
  vrx::Model* GetEffectModel(int32_t attachId) const {
    const int64_t slot = int64_t{attachId} - kFirstFaceAttachId;
    return slot >= 0 && slot < kEffectModelCount ? effectModels[slot] : nullptr;
  }

  // Fills an empty record through the resource cache. A resource that fails to load leaves its
  // slot null (a material library: no entry).
  void Load();
};

// The record the common-resource manager holds, for chara code to read: installed once it is
// loaded and removed (null) before it goes. Null while none is installed.
void InstallSharedCharaResources(const SharedCharaResources* resources);
const SharedCharaResources* GetSharedCharaResources();

}  // namespace tenvo::chara
