// The game's side of the S-craft space link: the space scenes with their shadow-caster caches, the
// field's scene renderer and its shadow-map cache switch, the ground under the battle, and the
// sepith crystals, which belong to the scene that was shown.
#include "battleflow/turn/battleflow_scraft_space.h"

#include <bit>
#include <new>

#include "battle/manager/battle_manager.h"
#include "battleflow/hud/battleflow_sepith_controller.h"
#include "camera/camera_manager.h"
#include "chara/actor/chara_actor.h"
#include "core/graphics/shadow/shadow_caster.h"
#include "core/graphics/shadow/shadowmap_renderer.h"
#include "core/scene/scene.h"
#include "fieldmap/actors/fieldmap_monster_area_actor.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "fieldmap/scene/fieldmap_scene.h"
#include "platform/plat_sync.h"
#include "scenario/scenario_event_kind_link.h"
#include "script/manager/script_manager.h"

namespace tenvo::battle {

namespace {

// A space is lit by its own environment and holds few static meshes.
constexpr bool kSpaceHasLightProbe = false;
constexpr uint32_t kSpaceBatchCapacity = 5000;
constexpr float kSpaceGroundUp = 1.5f;
constexpr float kSpaceGroundDown = 1000.0f;
constexpr uint32_t kSpaceGroundMask = 64;
// The scenario flag that tells the scripts a space shows, next to the in-battle flag.
constexpr uint32_t kSpaceShowsFlag = 12;
// A monster area flag: the battle stands at its second position.
constexpr int32_t kSpaceAreaSecondPosition = 0x1;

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

void SpaceGiveCamera(vrx::Scene* scene, vrx::Camera* camera) {
  scene->SetCamera(camera);
  for (vrx::Scene* child : scene->GetChildScenes()) {
    if (child != nullptr) SpaceGiveCamera(child, camera);
  }
}

// The field scene's first scene player plays in the space while it shows and goes back with the
// field: the space's clean-up would otherwise take it along.
void SpaceMoveScenePlayer(vrx::Scene* from, vrx::Scene* to) {
  vrx::MayaScenePlayer* player = from->GetMayaScenePlayer(0);
  if (player == nullptr || to->GetMayaScenePlayer(0) != nullptr) return;
  from->SetMayaScenePlayer(0, nullptr);
  to->SetMayaScenePlayer(0, player);
}

void SpaceShow(fieldmap::Scene* space, fieldmap::Scene*) {
  fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  if (field == nullptr || space == nullptr) return;
  space->ClearFrameState();
  if (camera::Manager* cameras = camera::Manager::GetInstance()) SpaceGiveCamera(space, &cameras->camera);
  fieldmap::Scene* root = field->GetScene();
  if (root != nullptr) SpaceMoveScenePlayer(root, space);
  field->activeSceneOverride = space;
  field->sceneRenderer.SetScene(space);
  if (root != nullptr) root->SetActiveScene(space, 0.0f);
}

void SpaceShowField(fieldmap::Scene* saved) {
  fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  if (field == nullptr) return;
  fieldmap::Scene* root = field->GetScene();
  if (root != nullptr && field->activeSceneOverride != nullptr) SpaceMoveScenePlayer(field->activeSceneOverride, root);
  field->sceneRenderer.SetScene(root);
  field->activeSceneOverride = nullptr;
  if (saved == nullptr) return;
  if (root != nullptr) root->SetActiveScene(saved, 0.0f);
  saved->ApplyGlobalLightProbe();
  if (vrx::ShadowMapRenderer* shadows = FieldShadows()) shadows->InvalidateCachedShadows();
  field->sceneRenderer.RestartTemporalEffects();
}

void SpaceSetFlag(bool on) {
  script::Manager* scripts = script::Manager::GetInstance();
  if (scripts == nullptr) return;
  if (on) {
    scripts->SetScenarioFlag(kSpaceShowsFlag);
  } else {
    scripts->ClearScenarioFlag(kSpaceShowsFlag);
  }
}

// Saved and restored only: the camera manager's clip distances and flags, as the space's scene
// players may change them.
void SpaceReadCamera(uint32_t (&settings)[3]) {
  const camera::Manager* cameras = camera::Manager::GetInstance();
  if (cameras == nullptr) return;
  settings[0] = std::bit_cast<uint32_t>(cameras->nearClip);
  settings[1] = std::bit_cast<uint32_t>(cameras->farClip);
  settings[2] = cameras->flags;
}

void SpaceWriteCamera(const uint32_t (&settings)[3]) {
  camera::Manager* cameras = camera::Manager::GetInstance();
  if (cameras == nullptr) return;
  cameras->nearClip = std::bit_cast<float>(settings[0]);
  cameras->farClip = std::bit_cast<float>(settings[1]);
  cameras->flags = settings[2];
}

// Every field actor but the placed NPCs that take no part in the battle, while a turn battle runs.
void SpaceForEachActorToMove(void (*add)(vrx::Actor* actor, void* user), void* user) {
  fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  const Manager* battle = Manager::GetInstance();
  if (field == nullptr || battle == nullptr || add == nullptr) return;
  plat::ScopedLock lock(field->charaListLock);
  if (battle->turnBattleActive == 0) return;
  for (chara::Actor* actor : field->charas) {
    if (actor == nullptr) continue;
    if (actor->kind == chara::kCharaKindNpc && actor->npcPlacement != nullptr && !battle->IsBattleActor(actor)) continue;
    add(actor, user);
  }
}

bool SpaceFieldMenuUp() {
  const fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  if (field == nullptr) return false;
  switch (field->GetCurrentState()) {
    case fieldmap::Manager::kStateCampMenu:
    case fieldmap::Manager::kStateMapMenu:
    case fieldmap::Manager::kStateMessageLog:
    case fieldmap::Manager::kStateNoteMenu:
      return true;
    default:
      return false;
  }
}

void SpaceRefreshRenderer() {
  if (fieldmap::Manager* field = fieldmap::Manager::GetInstance()) field->sceneRenderer.RestartTemporalEffects();
}

bool SpaceSkillCentre(vmath::Vector3* out) {
  const Manager* battle = Manager::GetInstance();
  const fieldmap::MonsterAreaActor* area = battle != nullptr ? battle->battleMonsterArea : nullptr;
  if (area == nullptr) return false;
  *out = (area->flag & kSpaceAreaSecondPosition) != 0 ? area->craftPos : area->naviPos;
  return true;
}

void SpaceAddActor(fieldmap::Scene* space, vrx::Actor* actor) { space->AddActor(actor, vrx::kSceneAddNoNode); }

void SpaceRemoveActors(fieldmap::Scene* space, vrx::Actor* const* actors, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) space->RemoveActor(actors[i], false);
}

uint32_t SpaceActorCount(fieldmap::Scene* space) { return static_cast<uint32_t>(space->GetActors().GetCount()); }

bool SpaceEventOrMenu() { return eventlink::CurrentKind() != 0 || SpaceFieldMenuUp(); }

bool SpaceGroundHeight(const vmath::Vector3& position, float* height) {
  const fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  return field != nullptr &&
         field->RayCastGround(position, height, nullptr, kSpaceGroundUp, kSpaceGroundDown, kSpaceGroundMask, nullptr);
}

// The crystals fly over the scene that was shown: entering or leaving the space frees them.
void SpaceRefreshSepith() {
  Manager* battles = Manager::GetInstance();
  if (battles != nullptr && battles->sepith != nullptr) battles->sepith->ReleaseAll();
}

SCraftSpaceLink MakeSpaceLink() {
  SCraftSpaceLink link;
  link.loadScene = &SpaceLoadScene;
  link.releaseScene = &SpaceReleaseScene;
  link.setSpaceFlag = &SpaceSetFlag;
  link.fieldScene = &SpaceFieldScene;
  link.rendererShadowCache = &SpaceRendererCache;
  link.setRendererShadowCache = &SpaceSetRendererCache;
  link.readCamera = &SpaceReadCamera;
  link.writeCamera = &SpaceWriteCamera;
  link.showSpace = &SpaceShow;
  link.forEachActorToMove = &SpaceForEachActorToMove;
  link.addActor = &SpaceAddActor;
  link.removeActors = &SpaceRemoveActors;
  link.actorCount = &SpaceActorCount;
  link.showField = &SpaceShowField;
  link.refreshSepith = &SpaceRefreshSepith;
  link.eventOrMenu = &SpaceEventOrMenu;
  link.refreshRenderer = &SpaceRefreshRenderer;
  link.skillSpaceCentre = &SpaceSkillCentre;
  link.groundHeight = &SpaceGroundHeight;
  return link;
}

const SCraftSpaceLink kGameSpaceLink = MakeSpaceLink();

}  // namespace

const SCraftSpaceLink& GetSCraftSpaceLink() { return kGameSpaceLink; }

}  // namespace tenvo::battle
