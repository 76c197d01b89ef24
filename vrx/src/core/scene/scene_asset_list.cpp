/*
 * Reads a scene document's asset entries in two levels: a pack is mounted first, then the
 * resources listed under it are loaded through the cache. A bad or failed entry is skipped and the
 * rest go on. Mounted ids pass to the caller, while loaded resources stay in this list until
 * Release(), which unmounts nothing.
 */
#include "core/scene/scene_asset_list.h"

#include "core/file/path/file_path_check.h"
#include "core/file/json/json_impl.h"
#include "core/file/pack/pack_file_manager.h"
#include "core/graphics/model/model.h"
#include "core/graphics/render_resource.h"
#include "core/resource/resource_cache.h"
#include "core/scene/scene_json.h"

namespace vrx {

// Moves bits of "info" to their places in the load flags: 0x10 becomes 0x2, 0x40 becomes 0x400,
// and bits 19 and up drop by three. So 0x80058 gives 0x10402.
uint32_t SceneAssetList::ModelLoadFlags(uint32_t info) {
  uint32_t flags = (info >> 3) & 0x2u;
  if ((info & 0x40u) != 0) flags |= 0x400u;
  return flags | ((info >> 3) & 0xFFFF0000u);
}

bool SceneAssetList::Load(const JSONImpl& document, Array<uint32_t>& packIds) {
  const JSON assets = document.Find("Assets");
  if (!assets.IsValid() || document.GetType(assets) != kJSONTypeArray) return false;
  PackFileManager* packs = PackFileManager::GetInstance();
  ResourceCache* cache = ResourceCache::GetInstance();
  const uint32_t count = document.GetCount(assets);
  for (uint32_t i = 0; i < count; ++i) {
    const JSON pack = document.GetElement(assets, i);
    const char* name = FindSceneString(pack, "PackName");
    if (name == nullptr || name[0] == '\0' || packs == nullptr || !CheckBareName(name)) continue;
    const uint32_t id = packs->Mount(name);
    if (id == kInvalidPackId) continue;
    JSON details;
    if (cache != nullptr && FindSceneMember(pack, "Details", kJSONTypeArray, &details)) {
      const uint32_t detailCount = document.GetCount(details);
      resources_.Reserve(resources_.GetCount() + detailCount);
      for (uint32_t j = 0; j < detailCount; ++j) {
        const JSON detail = document.GetElement(details, j);
        if (!document.Find(detail, "info").IsValid()) continue;
        const auto info = static_cast<uint32_t>(JSON::GetInt(detail, "info", 0));
        const char* resource = FindSceneString(detail, "name");
        if ((info & kSceneAssetPreload) == 0 || resource == nullptr) continue;
        ResourceBase* loaded = nullptr;
        if ((info & kSceneAssetKindMask) == kSceneAssetKindModel) {
          loaded = cache->LoadModel(resource, ModelLoadFlags(info));
        } else if ((info & kSceneAssetKindMask) == kSceneAssetKindTexture) {
          loaded = cache->LoadTexture(resource, 0);
        }
        if (loaded == nullptr) continue;
        const uint64_t held = resources_.GetCount();
        // A result equal to the old count is taken as nothing stored; the resource goes back at
        // once, since Release() could not reach it.
        if (resources_.PushBack(loaded) == held) cache->Release(loaded);
      }
    }
    const uint64_t mounted = packIds.GetCount();
    // An id the caller did not receive could not be unmounted later, so the mount is undone here.
    if (packIds.PushBack(id) == mounted) packs->Unmount(id);
  }
  return true;
}

void SceneAssetList::Release() {
  if (ResourceCache* cache = ResourceCache::GetInstance()) {
    for (ResourceBase* resource : resources_) cache->Release(resource);
  }
  // Emptied so that the destructor, calling Release() again, gives nothing back twice.
  resources_.Clear();
}

}  // namespace vrx
