// Random bytes as the asset list of a scene file ("Assets": the packs to mount, each with the
// models and textures it marks for preloading), read as a top-level scene reads it, against a
// pack "stage" that holds a model "m8" and a texture "t10". Whatever the list holds, only bare
// pack names are mounted, every mount is kept for the scene to give back, every preloaded
// resource is a real one, and once the list is released and the packs unmounted none is left.
#include <cstddef>
#include <cstdint>

#include "core/file/json/json_impl_binary.h"
#include "core/file/pack/pack_file_manager.h"
#include "core/resource/resource_base.h"
#include "core/scene/scene_asset_list.h"
#include "core/templates/vrx_array.h"
#include "fuzz_support.h"

namespace {

using fuzz::Require;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::Start(argc, argv, fuzz::kResources);
  fuzz::WriteStagePack("stage");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::WriteFile("scene/assets.json", data, size);
  vrx::JSONImplBinary document;
  if (document.Load("scene/assets.json", 0) != 0) return 0;
  vrx::PackFileManager* packs = vrx::PackFileManager::GetInstance();
  vrx::Array<uint32_t> ids;
  {
    vrx::SceneAssetList list;
    list.Load(document, ids);
    Require(packs->GetPackCount() <= 1);
    for (const uint32_t id : ids) Require(id != vrx::kInvalidPackId);
    for (const vrx::ResourceBase* resource : list.GetResources()) Require(resource != nullptr);
    list.Release();
    Require(list.GetResources().IsEmpty());
  }
  for (const uint32_t id : ids) packs->Unmount(id);
  Require(packs->GetPackCount() == 0);
  return 0;
}
