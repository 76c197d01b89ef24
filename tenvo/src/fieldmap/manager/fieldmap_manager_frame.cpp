// The field map manager's frame: its seventeen steps in order, the charas' serial update in
// priority and camera-distance order, their parallel model update over a snapshot, grid focus
// and streaming, and the steps of a map load that fill the field's own lists from the new scene.
#include <algorithm>
#include <cmath>

#include "battle/manager/battle_manager.h"
#include "camera/camera_manager.h"
#include "chara/actor/chara_actor.h"
#include "chara/actor/chara_links.h"
#include "chara/body/chara_look_ik_controller.h"
#include "core/scene/scene_vfx_actor.h"
#include "core/vfx/vfx_instance.h"
#include "core/thread/vrx_job_manager.h"
#include "core/thread/vrx_spin_lock.h"
#include "chara/model/chara_effect_controller.h"
#include "core/debug/debug_print.h"
#include "scenario/scenario_event_kind_link.h"
#include "fieldmap/scene/fieldmap_environment.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "fieldmap/manager/fieldmap_note_menu_link.h"
#include "fieldmap/scene/fieldmap_scene.h"
#include "fieldmap/actors/fieldmap_terrain_actor.h"
#include "graphics/scene/graphics_offscreen_renderer.h"
#include "shell/shell_loading_thread.h"
#include "fieldmap/manager/fieldmap_minigame_link.h"
#include "scenario/scenario_flags.h"

namespace tenvo::fieldmap {
namespace {

// The serial order: a chara without a priority of its own goes by its camera distance, and a
// placed NPC off screen goes after every one on screen.
constexpr float kDistanceKeyBase = -10000.0f;
constexpr float kOffScreenPenalty = 1000000.0f;
constexpr float kFrustumMargin = 1.0f;
// Up to this many entries the serial order is sorted by insertion, above by merging.
constexpr uint64_t kInsertionSortLimit = 32;
constexpr float kGridFocusRadius = 5.0f;
constexpr float kScaleEpsilon = 1.1920929e-07f;
constexpr int32_t kHistorySkipAfterLoad = 2;
// The camera manager's slot of the event camera.
constexpr uint32_t kEventCameraSlot = 1;
// How far above the chara's feet its ground probe starts: the reach of its ground following.
constexpr float kPlayerGroundProbeUp = 1.5f;

bool BattleRunning() {
  const battle::Manager* battles = battle::Manager::GetInstance();
  return battles != nullptr && battles->running != 0;
}

bool Updates(const chara::Actor* chara) {
  const uint32_t flags = chara->GetFlags();
  return (flags & vrx::kActorUpdate) != 0 && (flags & vrx::kActorNoUpdate) == 0;
}

vmath::Vector3 PositionOf(chara::Actor* chara) { return chara->GetTransform()->position; }

bool Contains(const vrx::Array<chara::Actor*>& list, const chara::Actor* chara) {
  for (const chara::Actor* entry : list) {
    if (entry == chara) return true;
  }
  return false;
}

// Highest key first; equal keys keep their order.
bool Before(const chara::Actor* a, const chara::Actor* b) { return a->updateSortKey > b->updateSortKey; }

void InsertionSort(chara::Actor** first, uint64_t count) {
  for (uint64_t i = 1; i < count; ++i) {
    chara::Actor* moving = first[i];
    uint64_t j = i;
    while (j > 0 && Before(moving, first[j - 1])) {
      first[j] = first[j - 1];
      --j;
    }
    first[j] = moving;
  }
}

// Sorts the first half into `buffer` (n - n/2 entries at most are ever held there), then merges
// it back with the sorted second half.
void MergeSort(chara::Actor** first, uint64_t count, chara::Actor** buffer) {
  if (count <= kInsertionSortLimit) {
    InsertionSort(first, count);
    return;
  }
  const uint64_t half = count / 2;
  const uint64_t left = count - half;
  MergeSort(first, left, buffer);
  MergeSort(first + left, half, buffer);
  std::copy(first, first + left, buffer);
  uint64_t i = 0;
  uint64_t j = left;
  uint64_t out = 0;
  while (i < left && j < count) first[out++] = Before(first[j], buffer[i]) ? first[j++] : buffer[i++];
  while (i < left) first[out++] = buffer[i++];
}

}  // namespace

void Manager::HandOverSceneCamera(const SceneCameraValues& values) {
  if (LoadingThread::OnWorker()) {
    vrx::SpinLockGuard guard(cameraHandOverLock_);
    pendingCamera_.Merge(values);
    return;
  }
  // What a job left is older: it must not come after these.
  TakeSceneCameraHandOver();
  values.Apply(this);
}

void Manager::TakeSceneCameraHandOver() {
  SceneCameraValues left;
  {
    vrx::SpinLockGuard guard(cameraHandOverLock_);
    left = pendingCamera_;
    pendingCamera_ = SceneCameraValues();
  }
  left.Apply(this);
}

void Manager::Update(const UpdateContext& context) {
  const float dt = context.steps[UpdateContext::kFieldStep];
  // 0. What a loading-thread job left for the cameras, before they run in this frame.
  TakeSceneCameraHandOver();
  // 1.
  frameWeight = std::min(context.steps[UpdateContext::kRealStep] * 60.0f, 1.0f) * 0.05f;
  // 2.
  for (vrx::Actor* actor : pendingSceneRemovals) {
    if (vrx::Scene* owner = actor->GetScene()) owner->RemoveActor(actor, true);
    delete actor;
  }
  pendingSceneRemovals.RemoveAll();
  DeleteCharasAfterDraw(false);
  // 3. The one-frame click requests end with the frame before.
  frameTime = dt;
  highSpeedRequest = 0;
  // 4. Busy: only the states and the pending destructions move.
  if (busy != 0) {
    stateMachine.Update(context);
    ProcessPendingDestroys();
    return;
  }
  // 5.
  if (minigames != nullptr) {
    if (const MinigameLink* link = GetMinigameLink()) link->update(minigames, dt);
  }
  stateMachine.Update(context);
  StepNoteShortcut(context.steps[UpdateContext::kGameStep]);
  // The active voices run in every state of the field, the title's backdrop map included.
  if (updateActiveVoices != nullptr) updateActiveVoices(dt);
  // 6.
  {
    plat::ScopedLock lock(charaListLock);
    for (chara::Actor* chara : pendingSceneCharas) {
      if (scene_ != nullptr) scene_->AddActor(chara, vrx::kSceneAddNodeLast);
      if (minimapLink.addChara != nullptr) minimapLink.addChara(minimapLink.context, chara);
    }
    pendingSceneCharas.RemoveAll();
    ProcessPendingDestroys();
  }
  // 7. The scene colour and the sun hold still while the world is held.
  if (minimapLink.update != nullptr) minimapLink.update(minimapLink.context, dt);
  sceneRenderer.Update(worldPaused ? 0.0f : dt);
  // 8. The placed effects take their alpha from the scene colour (dark in the S-craft space and
  // at a battle's stage point) and their colour from the player light.
  const bool battleActive = BattleRunning();
  DrivePlacedEffects(battleActive, PlacedEffectFactor());
  const float level = ComputePlayerLightLevel();
  for (const PlacedEffect& entry : playerLightEffects) {
    if (entry.actor == nullptr || (entry.driveFlags & PlacedEffect::kDriveScriptAlpha) != 0) continue;
    const bool dark = battleActive && (entry.driveFlags & PlacedEffect::kDriveHiddenInBattle) != 0;
    const float intensity = dark ? 0.0f : level;
    entry.actor->color = vmath::Vector4(intensity, intensity, intensity, entry.actor->color.w);
    entry.actor->addColor = vmath::Vector3(0.0f, 0.0f, 0.0f);
    entry.actor->refresh = 1;
    if (scraftScene != nullptr) entry.actor->Update(dt);
  }
  playerLightLevel = level;
  // 9.
  eventlink::Update(dt);
  if (const NoteMenuLink* notebook = PeekNoteMenuLink()) notebook->updateQuestScreens(dt);
  // 10.
  if (graphics::OffScreenRenderer* offScreen = graphics::OffScreenRenderer::GetInstance()) {
    offScreen->GetImpl().Update(context.steps[UpdateContext::kOffScreenStep]);
  }
  if (worldPaused) {
    ProcessPendingDestroys();
    if (effects != nullptr && MenuCoversField()) {
      for (EffectController::Instance* instance : effects->instances) {
        if ((instance->flags & EffectController::kPlayHiddenByMenus) != 0) instance->effect->alpha.Set(0.0f);
      }
    }
    return;
  }
  // 11.
  UpdateGridFocus();
  const bool cameraPlaced = EventCameraPlaced();
  // 12. A contact not taken up in its frame is dropped.
  UpdateSceneAndLights(dt);
  player.UpdateContactBattle();
  player.contactTarget = nullptr;
  player.contactByHit = false;
  wind.Update(dt);
  // 13.
  UpdateCharasParallel(dt);
  // 14.
  ProcessPendingDestroys();
  if (effects != nullptr) effects->Update(dt);
  // 15.
  if (scraftScene == nullptr) UpdatePlace(-1.0f);
  // 16.
  if (scraftScene == nullptr && cameraPlaced) UpdateGridsAndDelayLoads();
  // 17.
  frameFlags[0] = frameFlags[1] = 0;
}

float Manager::ComputePlayerLightLevel() const {
  if (scraftScene != nullptr) return 0.0f;
  const vmath::Vector3& color = sceneRenderer.playerLightColor;
  const float luminance = std::clamp(0.2126f * color.x + 0.7152f * color.y + 0.0722f * color.z, 0.0f, 1.0f);
  return luminance * sceneRenderer.playerLightIntensity * (sceneRenderer.playerLightEnabled ? 1.0f : 0.0f);
}

void Manager::UpdateSceneAndLights(float dt) {
  if (scraftScene != nullptr) {
    scraftScene->Update(dt);
    return;
  }
  UpdateLightTweens(dt);
  if (scene_ != nullptr) scene_->Update(dt);
}

void Manager::UpdateCharasSerial(float dt) {
  if (scenario::GetFlag(Manager::kFlagCharasPaused)) return;
  parallelUpdateRunning.store(true);
  {
    plat::ScopedLock lock(charaListLock);
    // 1.
    updateSnapshot.RemoveAll();
    const camera::Manager* cameras = camera::Manager::GetInstance();
    const vrx::Camera* camera = cameras != nullptr ? &cameras->camera : nullptr;
    const auto ordered = [this](const chara::Actor* chara) {
      const bool inScene = chara->GetScene() != nullptr && !Contains(pendingSceneCharas, chara);
      return inScene && chara->delayLoadStates.GetCurrentState() != chara::Actor::kDelayLoadStateRelease;
    };
    for (chara::Actor* chara : charas) {
      if (!ordered(chara)) continue;
      float key = chara->updatePriority;
      if (key < 0.0f) {
        const vmath::Vector3 position = chara->npcPlacement != nullptr ? chara->homePosition : PositionOf(chara);
        key = kDistanceKeyBase;
        if (camera != nullptr) {
          key -= vmath::Length(position - camera->eye);
          if (chara->npcPlacement != nullptr) {
            for (const vmath::Vector4& plane : camera->frustumPlanes) {
              if (plane.x * position.x + plane.y * position.y + plane.z * position.z + plane.w < -kFrustumMargin) {
                key -= kOffScreenPenalty;
                break;
              }
            }
          }
        }
      }
      chara->updateSortKey = key;
      updateSnapshot.PushBack(chara);
    }
    // 2.
    const uint64_t sorted = updateSnapshot.GetCount();
    if (sorted > kInsertionSortLimit && sortBuffer_.Resize(sorted - sorted / 2)) {
      MergeSort(updateSnapshot.begin(), sorted, sortBuffer_.begin());
    } else {
      InsertionSort(updateSnapshot.begin(), sorted);
    }
    // 3.
    for (chara::Actor* chara : charas) {
      if (!ordered(chara)) updateSnapshot.PushBack(chara);
    }
  }
  // 4. A chara destroyed meanwhile stays in the snapshot, disabled, until the update is over.
  for (uint64_t i = 0; i < updateSnapshot.GetCount(); ++i) {
    chara::Actor* chara = updateSnapshot[i];
    if (Updates(chara)) chara->UpdateStates(dt);
  }
  updateSnapshot.RemoveAll();
  parallelUpdateRunning.store(false);
}

void Manager::UpdateCharasParallel(float dt) {
  parallelUpdateRunning.store(true);
  uint32_t group = 0;
  vrx::JobManager* jobs = vrx::JobManager::GetInstance();
  {
    plat::ScopedLock lock(charaListLock);
    updateSnapshot.RemoveAll();
    for (chara::Actor* chara : charas) updateSnapshot.PushBack(chara);
    // The look solvers in the jobs read the other charas' look points, which those charas' own
    // jobs move: they read these copies instead.
    for (chara::Actor* chara : updateSnapshot) chara::LookIKController::TakeLookSnapshot(*chara);
    if (!updateSnapshot.IsEmpty()) {
      const auto job = [this, dt](void*, uint32_t index) {
        chara::Actor* chara = updateSnapshot[index];
        if (Updates(chara) && !chara->attachedToChara) chara->UpdateModel(dt);
      };
      if (jobs != nullptr) {
        group = jobs->Dispatch(job, static_cast<uint32_t>(updateSnapshot.GetCount()));
      } else {
        for (uint32_t i = 0; i < updateSnapshot.GetCount(); ++i) job(nullptr, i);
      }
    }
  }
  // The lock is not held while the jobs run: they read the snapshot, not the list.
  if (jobs != nullptr) jobs->Wait(group);
  updateSnapshot.RemoveAll();
  parallelUpdateRunning.store(false);
}

bool Manager::EventCameraActive() {
  const camera::Manager* cameras = camera::Manager::GetInstance();
  return cameras != nullptr && cameras->currentSlot == kEventCameraSlot;
}

bool Manager::RefreshPlayerGround(float* outHeight) {
  chara::Actor* chara = player.chara;
  if (chara == nullptr) return false;
  float height = 0.0f;
  if (!chara->ProbeGround(chara->GetTransform()->position, &height, kPlayerGroundProbeUp, &chara->groundHit)) {
    return false;
  }
  if (outHeight != nullptr) *outHeight = height;
  return true;
}

bool Manager::EventCameraPlaced() {
  if (scraftScene != nullptr || eventlink::CurrentKind() == 0) return true;
  const camera::Manager* cameras = camera::Manager::GetInstance();
  if (cameras == nullptr || cameras->currentSlot != kEventCameraSlot) return true;
  if (eventCamera.cameraSet && eventCamera.cameraApplied) return true;
  // Charas waited for load only with the streaming this check holds back.
  {
    plat::ScopedLock lock(charaListLock);
    if (loadWaitCharas.IsEmpty()) return false;
  }
  VRX_LOG(3, kMessageLoadWaitBeforeCamera);
  return true;
}

void Manager::UpdateGridFocus() {
  chara::Actor* reference = nullptr;
  if (placeReferenceMode == kPlaceAtLeader) reference = player.chara;
  if (placeReferenceMode == kPlaceAtChara) reference = placeReferenceChara;
  vmath::Vector3 centre(0.0f, 0.0f, 0.0f);
  if (reference != nullptr) {
    centre = PositionOf(reference);
  } else if (const camera::Manager* cameras = camera::Manager::GetInstance()) {
    centre = cameras->camera.eye;
  }
  gridFocus = vmath::Vector4(centre, kGridFocusRadius);
}

void Manager::ApplyGridScale(bool force) {
  if (scene_ == nullptr) return;
  // The render quality's distance scale, which the charas' level of detail reads too.
  const chara::GameLink& game = chara::GetGameLink();
  const float scale = game.lodDistanceScale != nullptr ? game.lodDistanceScale() : 1.0f;
  if (!force && std::fabs(scale - gridScale) <= kScaleEpsilon) return;
  for (vrx::SceneGridCellRecord& cell : scene_->GetGridCellRecords()) {
    cell.workingBox = cell.bounds;
    cell.workingBox.Scale(scale);
  }
  gridScale = scale;
}

bool Manager::UpdateLoadGridWait() {
  UpdateGridFocus();
  gridsReady = scene_ == nullptr || scene_->UpdateGrids(gridFocus, gridQueryFlags) ? 1 : 0;
  // The shown terrain steps its detail loading here too, so that the field starts on the detail
  // it will show.
  bool terrainSettled = true;
  for (TerrainActor* terrain : terrains) {
    const uint32_t actorFlags = terrain->GetFlags();
    if ((actorFlags & vrx::kActorUpdate) == 0 || (actorFlags & vrx::kActorNoUpdate) != 0 || terrain->GetHidden() != 0) {
      continue;
    }
    if (!terrain->UpdateDelayLoad()) terrainSettled = false;
  }
  if (gridsReady == 0 || !terrainSettled) return false;
  historySkipFrames = std::max(historySkipFrames, kHistorySkipAfterLoad);
  return true;
}

void Manager::UpdateGridsAndDelayLoads() {
  ApplyGridScale(false);
  if (scene_ != nullptr) gridsReady = scene_->UpdateGrids(gridFocus, gridQueryFlags) ? 1 : 0;
  if (BattleRunning()) return;
  plat::ScopedLock lock(charaListLock);
  const vmath::Vector3 focus = gridFocus.GetXYZ();
  for (chara::Actor* chara : charas) {
    if (!chara->setupOnLoader.load() && !Contains(loadWaitCharas, chara)) chara->UpdateDelayLoad(focus);
  }
  // A chara whose load job ended without loading it is not waited for either.
  for (uint64_t i = loadWaitCharas.GetCount(); i-- > 0;) {
    const chara::Actor* chara = loadWaitCharas[i];
    const bool loading = chara->delayLoadStates.GetCurrentState() == chara::Actor::kDelayLoadStateLoading;
    if (chara->loaded.load() || (chara->delayLoadMode && loading && !chara->loadJobPending.load()) ||
        chara->delayLoadFailed) {
      loadWaitCharas.Erase(&loadWaitCharas[i]);
    }
  }
}

void Manager::WaitCharaLoad(chara::Actor* chara) {
  if (chara == nullptr || !chara->delayLoadMode || chara->loaded.load()) return;
  plat::ScopedLock lock(charaListLock);
  if (Contains(loadWaitCharas, chara) || !chara->StartDelayLoad()) return;
  loadWaitCharas.PushBack(chara);
}

bool Manager::HasCharaLoadWaits() {
  plat::ScopedLock lock(charaListLock);
  return !loadWaitCharas.IsEmpty();
}

void Manager::ReleaseMapRegistries() {
  ClearObjectRegistry();
  lightTweens.RemoveAll();
  noLoadGroupChanges.RemoveAll();
  objectOperations.Clear();
  wind.Clear();
  if (minimapLink.releaseMapData != nullptr) minimapLink.releaseMapData(minimapLink.context);
}

void Manager::SetupLoadedMap() {
  if (scene_ != nullptr) {
    // Gathered first: the look points that registering makes join the scene meanwhile.
    vrx::Array<vrx::Actor*> loaded;
    scene_->ForEachActor(
        [&loaded](vrx::Actor* actor) {
          // A grid cell registers its own actors when it loads.
          if (actor->GetGridIndex() == -1) loaded.PushBack(actor);
          return true;
        },
        0);
    for (vrx::Actor* actor : loaded) RegisterObjectActor(actor);
  }
  if (minimapLink.mapLoaded != nullptr) minimapLink.mapLoaded(minimapLink.context);
  // The update thread owns the camera: from the loading thread the distance is handed over.
  SceneCameraValues place;
  place.parts = SceneCameraValues::kPlaceDistance;
  place.placeDistance = GetCameraCharaDistance();
  HandOverSceneCamera(place);
}

}  // namespace tenvo::fieldmap
