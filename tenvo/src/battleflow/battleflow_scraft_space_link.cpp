// The game's side of the S-craft space link: the space scenes with their shadow-caster caches, the
// field's scene renderer and its shadow-map cache switch, and the ground under the battle.
#include "battleflow/battleflow_scraft_space.h"

#include <new>

#include "battle/battle_manager.h"
#include "core/graphics/shadow_caster.h"
#include "core/graphics/shadowmap_renderer.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "fieldmap/scene/fieldmap_scene.h"
#include "scenario/scenario_event_kind_link.h"

namespace tenvo::battle {

namespace {

// A space is lit by its own environment and holds few static meshes.
constexpr bool kSpaceHasLightProbe = false;
constexpr uint32_t kSpaceBatchCapacity = 5000;
constexpr float kSpaceGroundUp = 1.5f;
constexpr float kSpaceGroundDown = 1000.0f;
constexpr uint32_t kSpaceGroundMask = 64;

vrx::ShadowMapRenderer* FieldShadows() {
  fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  return field != nullptr ? field->sceneRenderer.GetShadowMapRenderer() : nullptr;
}

// A missing file leaves the scene empty; the scene reports it.
bool SpaceLoadScene(const char* path, SCraftSpaceScene* out) {
  // The scene's own allocation answers null when out of memory.
  auto* scene = new fieldmap::Scene(kSpaceHasLightProbe, kSpaceBatchCapacity);
  auto* cache = new (std::nothrow) vrx::ShadowCasterRegistry(nullptr);
  if (scene == nullptr || cache == nullptr) {
    delete scene;
    delete cache;
    return false;
  }
  scene->shadowCasterCache = cache;
  scene->Load(path);
  scene->SetupStaticMeshBatch();
  out->scene = scene;
  out->shadowCache = cache;
  return true;
}

void SpaceReleaseScene(SCraftSpaceScene& space, vrx::Actor* const* movedActors, uint32_t count) {
  fieldmap::Scene* scene = space.scene;
  if (scene != nullptr) {
    // The moved actors belong to the field: they leave before the clean-up deletes what remains.
    for (uint32_t i = 0; i < count; ++i) scene->RemoveActor(movedActors[i], false);
    scene->Cleanup();
    delete scene;
  }
  auto* cache = static_cast<vrx::ShadowCasterRegistry*>(space.shadowCache);
  vrx::ShadowMapRenderer* shadows = FieldShadows();
  // The renderer never keeps a cache that is gone.
  if (shadows != nullptr && cache != nullptr && shadows->GetRegistry() == cache) shadows->AttachRegistry(nullptr);
  delete cache;
  space = SCraftSpaceScene{};
}

fieldmap::Scene* SpaceFieldScene() {
  fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  fieldmap::Scene* scene = field != nullptr ? field->GetScene() : nullptr;
  if (scene == nullptr) return nullptr;
  auto* child = static_cast<fieldmap::Scene*>(scene->GetActiveScene());
  return child != nullptr ? child : scene;
}

void* SpaceRendererCache() {
  vrx::ShadowMapRenderer* shadows = FieldShadows();
  return shadows != nullptr ? shadows->GetRegistry() : nullptr;
}

// The switch runs under the render device's lock and marks the cached shadows dirty.
void SpaceSetRendererCache(void* cache) {
  if (vrx::ShadowMapRenderer* shadows = FieldShadows()) {
    shadows->AttachRegistry(static_cast<vrx::ShadowCasterRegistry*>(cache));
  }
}

void SpaceShow(fieldmap::Scene* space, fieldmap::Scene*) {
  fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  if (field == nullptr || space == nullptr) return;
  space->ClearFrameState();
  field->sceneRenderer.SetScene(space);
}

void SpaceShowField(fieldmap::Scene* saved) {
  fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  if (field == nullptr) return;
  field->sceneRenderer.SetScene(field->GetScene());
  if (saved == nullptr) return;
  saved->ApplyGlobalLightProbe();
  if (vrx::ShadowMapRenderer* shadows = FieldShadows()) shadows->InvalidateCachedShadows();
}

void SpaceAddActor(fieldmap::Scene* space, vrx::Actor* actor) { space->AddActor(actor, vrx::kSceneAddNoNode); }

void SpaceRemoveActors(fieldmap::Scene* space, vrx::Actor* const* actors, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) space->RemoveActor(actors[i], false);
}

uint32_t SpaceActorCount(fieldmap::Scene* space) { return static_cast<uint32_t>(space->GetActors().GetCount()); }

bool SpaceEventOrMenu() { return eventlink::CurrentKind() != 0; }

bool SpaceGroundHeight(const vmath::Vector3& position, float* height) {
  const fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  return field != nullptr &&
         field->RayCastGround(position, height, nullptr, kSpaceGroundUp, kSpaceGroundDown, kSpaceGroundMask, nullptr);
}

SCraftSpaceLink MakeSpaceLink() {
  SCraftSpaceLink link;
  link.loadScene = &SpaceLoadScene;
  link.releaseScene = &SpaceReleaseScene;
  // The script manager's S-craft flag comes with the script manager's system flags.
  link.fieldScene = &SpaceFieldScene;
  link.rendererShadowCache = &SpaceRendererCache;
  link.setRendererShadowCache = &SpaceSetRendererCache;
  // The three camera settings come with the camera manager's current-camera record.
  link.showSpace = &SpaceShow;
  // Picking the field actors that go into the space comes with the field's actor lock for the
  // battle; until then the space shows its own scene only.
  link.addActor = &SpaceAddActor;
  link.removeActors = &SpaceRemoveActors;
  link.actorCount = &SpaceActorCount;
  link.showField = &SpaceShowField;
  // The sepith refresh comes with the sepith controller; the menu test with the field menus.
  link.eventOrMenu = &SpaceEventOrMenu;
  // The skill-space centre comes with the monster areas' battle positions; the turn area's
  // centre stands in.
  link.groundHeight = &SpaceGroundHeight;
  return link;
}

const SCraftSpaceLink kGameSpaceLink = MakeSpaceLink();

}  // namespace

const SCraftSpaceLink& GetSCraftSpaceLink() { return kGameSpaceLink; }

}  // namespace tenvo::battle
