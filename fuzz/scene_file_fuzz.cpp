// Random bytes as a scene file (the binary JSON scene document: environments, actor id counters,
// grid cells, child-scene actor records, the scene tree with its child scenes, the actors and the
// asset list), loaded as a root scene with the framework's actor types; every environment made
// current in turn, the scene stepped, then emptied. A child scene may name the fuzzed file itself
// ("fuzz"), so that what it holds is read nested too. Whatever the file holds, every actor the
// scene lists is reached walking the scene and its child scenes, and emptying the scene leaves no
// actor, child scene or mounted pack behind.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "core/file/pack/file_cache_manager.h"
#include "core/file/pack/pack_file_manager.h"
#include "core/scene/scene.h"
#include "core/scene/scene_actor.h"
#include "core/scene/scene_environment.h"
#include "fuzz_support.h"

namespace {

using fuzz::Require;

uint64_t CountListed(const vrx::Scene& scene) {
  uint64_t count = scene.GetActors().GetCount();
  for (const vrx::Scene* child : scene.GetChildScenes()) count += CountListed(*child);
  return count;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::Start(argc, argv, fuzz::kResources);
  fuzz::WriteStagePack("stage");
  vrx::Actor::RegisterBuiltinTypes();
  std::atexit(vrx::Actor::ReleaseTypes);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::WriteFile("scene/fuzz.json", data, size);
  vrx::PackFileManager* packs = vrx::PackFileManager::GetInstance();
  vrx::Scene* scene = new vrx::Scene;
  Require(scene != nullptr);
  if (scene->Load("scene/fuzz.json")) {
    uint64_t reached = 0;
    scene->ForEachActor(
        [&reached](vrx::Actor* actor) {
          Require(actor != nullptr);
          ++reached;
          return true;
        },
        0);
    Require(reached == CountListed(*scene));
    vrx::Array<uint32_t> ids;
    for (const vrx::SceneEnvironment* environment : scene->GetEnvironments()) ids.PushBack(environment->id);
    for (const uint32_t id : ids) {
      scene->SetEnvironment(id);
      scene->Update(1.0f / 30.0f);
    }
    scene->Update(0.5f);
  }
  scene->Cleanup();
  Require(scene->GetActors().IsEmpty() && scene->GetChildScenes().IsEmpty());
  delete scene;
  Require(packs->GetPackCount() == 0);
  // The document is read through the file cache: the next input is a new file under the same name.
  vrx::FileCacheManager::GetInstance()->Clear();
  return 0;
}
