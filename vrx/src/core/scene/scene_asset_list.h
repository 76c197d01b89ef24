// The scene asset list: the pack archives a top-level scene file names ("Assets") are mounted
// for the scene, and the models and textures it marks for preloading are held while the scene
// loads, so that the actors' own loads find them in the resource cache.
#pragma once

#include <cstdint>

#include "core/templates/vrx_array.h"

namespace vrx {

class JSONImpl;
class ResourceBase;

// Bits of a "Details" entry's "info".
inline constexpr uint32_t kSceneAssetKindMask = 0x7;
inline constexpr uint32_t kSceneAssetKindModel = 0;
inline constexpr uint32_t kSceneAssetKindTexture = 2;
inline constexpr uint32_t kSceneAssetPreload = 0x8;

class SceneAssetList {
 public:
  SceneAssetList() = default;
  SceneAssetList(const SceneAssetList&) = delete;
  SceneAssetList& operator=(const SceneAssetList&) = delete;
  ~SceneAssetList() { Release(); }

  // The model load flags of an "info" value.
  static uint32_t ModelLoadFlags(uint32_t info);

  // Mounts each pack of "Assets" (a name that is not a bare file name is skipped), appends its id
  // to `packIds` and preloads its marked resources. False when the document has no "Assets"
  // array.
  bool Load(const JSONImpl& document, Array<uint32_t>& packIds);
  // Gives every held resource back to the resource cache.
  void Release();

  const Array<ResourceBase*>& GetResources() const { return resources_; }

 private:
  Array<ResourceBase*> resources_;
};

}  // namespace vrx
