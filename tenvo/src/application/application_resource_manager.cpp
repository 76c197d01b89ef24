/*
 * Takes the shared resources from the cache and hands them back. Load fills a block for the chara
 * code, installs it there and fetches the menu texture. The destructor undoes this in reverse for
 * the block: it is uninstalled first, then emptied, then deleted.
 */
#include "application/application_resource_manager.h"

#include <new>

#include "chara/model/chara_shared_resources.h"
#include "core/debug/debug_print.h"
#include "core/graphics/model/model.h"
#include "core/graphics/render_resource.h"
#include "core/resource/resource_cache.h"

namespace tenvo::resource {
namespace {

// Gives one reference back and clears the pointer; nothing for null. Without a cache the
// resource went with it.
void Release(vrx::ResourceCache* cache, vrx::ResourceBase* resource) {
  if (resource != nullptr && cache != nullptr) cache->Release(resource);
}

// A template because a reference to a derived pointer cannot bind to a ResourceBase pointer; the
// reference lets the caller's own slot be cleared.
template <typename T>
void ReleaseAndClear(vrx::ResourceCache* cache, T*& resource) {
  Release(cache, resource);
  resource = nullptr;
}

}  // namespace

Manager::~Manager() {
  vrx::ResourceCache* cache = vrx::ResourceCache::GetInstance();
  if (chara::SharedCharaResources* block = characterResources) {
    // Only this manager's own block is uninstalled; if another one has been installed since, it
    // stays.
    if (chara::GetSharedCharaResources() == block) chara::InstallSharedCharaResources(nullptr);
    for (vrx::Texture*& texture : block->cheekTextures) ReleaseAndClear(cache, texture);
    for (chara::MaterialLibraryEntry& entry : block->materialLibraries) ReleaseAndClear(cache, entry.model);
    block->materialLibraries.Clear();
    for (vrx::Model*& model : block->effectModels) ReleaseAndClear(cache, model);
    delete block;
    characterResources = nullptr;
  }
  for (vrx::ResourceBase* model : models) Release(cache, model);
  models.Clear();
  ReleaseAndClear(cache, menuCube);
}

void Manager::Load() {
  if (characterResources != nullptr) {
    VRX_LOG(3, "resource::Manager: the common resources are loaded already");
    return;
  }
  characterResources = new (std::nothrow) chara::SharedCharaResources;
  if (characterResources != nullptr) {
    // Filled before it is installed, so the chara code is not handed an empty block.
    characterResources->Load();
    chara::InstallSharedCharaResources(characterResources);
  } else {
    VRX_LOG(3, "resource::Manager: no memory for the chara resources");
  }
  // The menu texture does not depend on the block and is loaded even when its allocation failed.
  if (vrx::ResourceCache* cache = vrx::ResourceCache::GetInstance())
    menuCube = cache->LoadTexture("_cube_menu", 0);
}

}  // namespace tenvo::resource
