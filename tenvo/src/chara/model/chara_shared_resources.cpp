/*
 * Fills the shared record through the resource cache and keeps one global pointer through which
 * chara code finds it. Load fills three groups in turn: cheek textures, material libraries with
 * their look materials already looked up, and effect models. The pointer is a plain one that owns
 * nothing, so the record has to outlive its installation.
 */
#include "chara/model/chara_shared_resources.h"

#include <cstring>

#include "core/debug/debug_print.h"
#include "core/graphics/mesh/material.h"
#include "core/graphics/model/model.h"
#include "core/graphics/render_resource.h"
#include "core/resource/resource_cache.h"

namespace tenvo::chara {
namespace {

constexpr const char* kCheekTextureNames[SharedCharaResources::kCheekTextureCount] = {
    "cheek_a_01", "cheek_a_02_a", "cheek_a_03_a", "cheek_a_04_a", "cheek_a_05_a", "cheek_a_06_a",
};

constexpr const char* kMaterialLibraryNames[] = {"chrm000_mat", "monm000_mat"};

// The materials of looks 1 to 3.
constexpr const char* kLookMaterialNames[] = {"ice", "stone", "silhouette"};

// Compares the full name, case included, and returns the first match in list order; null entries
// in the model's list are skipped.
vrx::Material* FindMaterial(const vrx::Model* model, const char* name) {
  for (vrx::Material* material : model->GetMaterials()) {
    if (material != nullptr && std::strcmp(material->GetName(), name) == 0) return material;
  }
  return nullptr;
}

// Each name fills two consecutive slots, each slot with a reference of its own.
constexpr const char* kEffectModelNames[] = {
    "ef_obj_a330", "ef_obj_a330", "ef_obj_a332", "ef_obj_a332", "ef_obj_a334",
    "ef_obj_a334", "ef_obj_a336", "ef_obj_a336", "ef_obj_a331", "ef_obj_a331",
};

const SharedCharaResources* gInstalled = nullptr;

}  // namespace

void InstallSharedCharaResources(const SharedCharaResources* resources) { gInstalled = resources; }
const SharedCharaResources* GetSharedCharaResources() { return gInstalled; }

void SharedCharaResources::Load() {
  vrx::ResourceCache* cache = vrx::ResourceCache::GetInstance();
  if (cache == nullptr) {
    VRX_LOG(3, "SharedCharaResources: no resource cache; nothing is loaded");
    return;
  }
  for (uint32_t i = 0; i < kCheekTextureCount; ++i)
    cheekTextures[i] = cache->LoadTexture(kCheekTextureNames[i], 0);

  materialLibraries.Reserve(2);
  for (const char* name : kMaterialLibraryNames) {
    vrx::Model* model = cache->LoadModel(name, 0);
    if (model == nullptr) continue;
    MaterialLibraryEntry entry;
    entry.model = model;
    // Look 0 means no look and stays null, so names are shifted by one: look 1 reads name 0,
    // "ice", and look 3 reads name 2, "silhouette".
    for (uint32_t look = 1; look < MaterialLibraryEntry::kLookCount; ++look) {
      entry.looks[look] = FindMaterial(model, kLookMaterialNames[look - 1]);
    }
    const uint64_t count = materialLibraries.GetCount();
    // A result equal to the count taken beforehand is treated as an entry that was not stored, so
    // the model's reference goes back at once.
    if (materialLibraries.PushBack(entry) == count) cache->Release(model);
  }

  uint32_t slot = 0;
  // The slot advances even when a load fails, which keeps later models at their attach ids: the
  // third name always lands in slot 2, for id 202.
  for (const char* name : kEffectModelNames) effectModels[slot++] = cache->LoadModel(name, 0);
}

}  // namespace tenvo::chara
