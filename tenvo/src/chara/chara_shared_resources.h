// The resources every chara shares, loaded once at start-up and held by the game's common
// resource manager until shut-down: the cheek textures of the face, the material-library models
// and the effect models the face's attach objects use. Chara code reads the slots directly.
#pragma once

#include <cstdint>

#include "core/vrx_array.h"

namespace vrx {
class Model;
class Texture;
}  // namespace vrx

namespace tenvo::chara {

struct MaterialLibraryEntry {
  vrx::Model* model = nullptr;
};

struct SharedCharaResources {
  static constexpr uint32_t kCheekTextureCount = 6;
  static constexpr uint32_t kEffectModelCount = 20;

  // Index = cheek number - 1.
  vrx::Texture* cheekTextures[kCheekTextureCount] = {};
  // One entry per material-library model that loaded.
  vrx::Array<MaterialLibraryEntry> materialLibraries;
  // Slot k serves the face attach object 200 + k; slots 10 to 19 stay empty.
  vrx::Model* effectModels[kEffectModelCount] = {};

  // Fills an empty record through the resource cache. A resource that fails to load leaves its
  // slot null (a material library: no entry).
  void Load();
};

// The record the common-resource manager holds, for chara code to read: installed once it is
// loaded and removed (null) before it goes. Null while none is installed.
void InstallSharedCharaResources(const SharedCharaResources* resources);
const SharedCharaResources* GetSharedCharaResources();

}  // namespace tenvo::chara
