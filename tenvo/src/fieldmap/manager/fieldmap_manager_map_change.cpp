// The map change: the jump request and the fast travel, the fade states around it, the scene
// cleanup of state 13 with the map-load job it queues on the loading thread, the grid wait of state
// 14 that ends the change, and the re-initialisation of the current map (state 16).
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>

#include "achievement/achievement_manager.h"
#include "battle/manager/battle_manager.h"
#include "battle/manager/battle_result_dialog.h"
#include "camera/camera_manager.h"
#include "chara/actor/chara_actor.h"
#include "chara/model/chara_effect_controller.h"
#include "core/audio/engine/audio.h"
#include "core/collision/collision_collider.h"
#include "core/collision/collision_ray.h"
#include "core/debug/debug_print.h"
#include "core/file/path/file_path_check.h"
#include "core/file/stream/file_stream.h"
#include "core/app/framework.h"
#include "core/graphics/model/model.h"
#include "core/graphics/render_device.h"
#include "core/graphics/render_resource.h"
#include "core/graphics/shadow/shadowmap_renderer.h"
#include "core/resource/resource_cache.h"
#include "core/script/script_value.h"
#include "core/ui/ui_manager.h"
#include "core/video/video_manager.h"
#include "core/math/vrx_math.h"
#include "core/thread/vrx_clock.h"
#include "core/text/vrx_hash.h"
#include "datatable/manager/datatable_manager.h"
#include "datatable/world/datatable_mapjump.h"
#include "datatable/world/datatable_place.h"
#include "fieldmap/party/fieldmap_follower.h"
#include "fieldmap/player/fieldmap_player.h"
#include "fieldmap/actors/fieldmap_event_box.h"
#include "fieldmap/camera/fieldmap_camera_controller.h"
#include "fieldmap/actors/fieldmap_light_probe_actor.h"
#include "fieldmap/actors/fieldmap_plant_actor.h"
#include "fieldmap/actors/fieldmap_look_point.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "fieldmap/manager/fieldmap_note_menu_link.h"
#include "fieldmap/manager/fieldmap_title_link.h"
#include "fieldmap/ai/fieldmap_navi_manager.h"
#include "fieldmap/actors/fieldmap_navigation_path_actor.h"
#include "fieldmap/actors/fieldmap_path_actor.h"
#include "fieldmap/manager/fieldmap_places.h"
#include "fieldmap/manager/fieldmap_save_records.h"
#include "fieldmap/objects/fieldmap_object_actor.h"
#include "fieldmap/scene/fieldmap_scene.h"
#include "fieldmap/actors/fieldmap_terrain_actor.h"
#include "graphics/scene/graphics_offscreen_renderer.h"
#include "shell/shell_loading_thread.h"
#include "quest/quest_record.h"
#include "savedata/savedata_game_data.h"
#include "savedata/savedata_manager.h"
#include "scenario/scenario_event_kind_link.h"
#include "scenario/scenario_flags.h"
#include "sound/sound_manager.h"

namespace tenvo::fieldmap {
namespace {

// The three lines that mark a map change's progress, and the clearing of the GPU caches under memory
// pressure, are kept in the program's log, which drops the information level; the other progress
// lines stay at the information level.
constexpr int kProgressLogLevel = 2;
constexpr float kFadeSeconds = 0.5f;
constexpr uint32_t kLoadFrameRate = 20;
constexpr uint32_t kLoadJobGroup = 1;
constexpr float kLoadJobPriority = 0.0f;
// Scenario flags the change clears: the map-local ranges, those an event may still need, and those
// always cleared; the flag set after a load from save data.
constexpr uint32_t kMapFlagRanges[2][2] = {{100, 299}, {2500, 3499}};
constexpr uint32_t kFlagsClearedWithoutEvent[] = {1, 2, 3, 10, 11, 13, 16, 19, 20, 21, 80};
constexpr uint32_t kFlagsAlwaysCleared[] = {12, 59, 89, 99};
constexpr uint32_t kFlagPlaceBit = 4;
constexpr uint32_t kFlagDeferredParty = 99;
constexpr uint32_t kGlobalWorkLoadScale = 181;
constexpr uint32_t kPartyApplyFlags = 0x18;
// Sound groups stopped by a change: the map's environment sounds, and the rest too when the game
// state changes.
constexpr uint32_t kSoundGroupMap = 70010;
constexpr uint32_t kSoundGroupGame = 70015;
constexpr float kSoundStopFade = 0.2f;
// GPU memory is short below 21% of the budget; the cache is cleared below 13% available, above
// 78% used or at a usage ratio above 0.8.
constexpr double kShortMemoryShare = 0.21;
constexpr double kClearAvailableShare = 0.13;
constexpr double kClearUsedShare = 0.78;
constexpr double kClearUsageRatio = 0.8;
constexpr float kGroundRayUp = 1.5f;
constexpr float kGroundRayDown = 1000.0f;
constexpr uint32_t kGroundMask = 0x40;
constexpr int32_t kHistorySkipAfterChange = 2;
// The party's swaying bones settle over this many frames after an arrival.
constexpr uint32_t kArrivalBoneFrames = 30;
constexpr int32_t kArrivalBoneMode = 1;
constexpr uint32_t kScriptArgumentBits = 0x3FFFFFFF;
constexpr uint32_t kLadderFlags = Manager::kJumpLadderTop | Manager::kJumpLadderBottom;
// The UI groups hidden while a map loads, and those shown again once it has (the title's too).
constexpr uint32_t kLoadHiddenGroups = 0x40D;
constexpr uint32_t kLoadShownGroups = 0x42D;
// The UI group a change shows at full alpha at once, and the menu background's fade-out.
constexpr uint32_t kLoadShownAlphaGroup = 1;
constexpr float kMenuBackgroundOffSeconds = 0.25f;
constexpr int32_t kMenuBackgroundKeepVariant = -1;
// Place flags of a change: the next place lets its cut plants grow back; a place left flagged
// kPlaceKeepsResources for one flagged kPlaceTakesResources keeps the left map's heavy resources.
constexpr uint32_t kPlaceRegrowsPlants = datatable::kPlaceLetterW;
constexpr uint32_t kPlaceKeepsResources = datatable::kPlaceLetterR;
constexpr uint32_t kPlaceTakesResources = datatable::kPlaceLetterC;
// The scenario flags of the achievements: achievement n is flag kAchievementFlagFirst + n.
constexpr uint32_t kAchievementFlagFirst = 900;
constexpr uint32_t kAchievementFlagLast = 999;

const char kScriptExecuteWarp[] = "system.ExecuteWarp";
const char kScriptOnMapInit[] = "system.OnMapInit";
const char kScriptMapReinit[] = "system.MapReinit";
const char kScriptEnvironmentId[] = "system.GetMapEnvironmentID";
const char kScriptAfterJump[] = "system.MapJumpAfterCallScript";
const char kScriptSoundReinit[] = "sound.OnMapReinit";
const char kScriptSoundInitEnv[] = "sound.InitEnvSE";
const char kScriptInit[] = "Init";

void SetYaw(vrx::Actor* actor, const vmath::Vector3& position, float yaw) {
  vrx::Transform* transform = actor->GetTransform();
  transform->position = position;
  transform->previousPosition = position;
  transform->rotation = vmath::Quat::RotationY(yaw);
  actor->RefreshTransform();
}

// One more cache reference on the resource, listed to be released with the list. A full list
// keeps nothing more rather than a reference no one would release.
void RetainResource(vrx::Array<vrx::ResourceBase*>& list, vrx::ResourceBase* resource) {
  vrx::ResourceCache* cache = vrx::ResourceCache::GetInstance();
  if (resource == nullptr || cache == nullptr || !cache->AddRef(resource)) return;
  const uint64_t count = list.GetCount();
  if (list.PushBack(resource) == count) cache->Release(resource);
}

bool ValidMapName(const char* map) {
  return map != nullptr && std::strlen(map) <= Manager::kMaxMapNameLength && vrx::CheckBareName(map);
}

void LowerCase(vrx::StaticString<32>& name) {
  char lower[32] = {};
  const char* text = name.CStr();
  for (uint32_t i = 0; i + 1 < sizeof lower && text[i] != '\0'; ++i) {
    lower[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[i])));
  }
  name = lower;
}

}  // namespace

// ---- Requests ----

bool Manager::MapExists(const char* map) {
  if (!ValidMapName(map)) return false;
  vrx::StaticString<32> name(map);
  LowerCase(name);
  vrx::StaticString<64> path("scene/");
  path.Append(name.CStr());
  path.Append(".json");
  vrx::FileStream scene;
  return scene.Open(path.CStr(), vrx::kStreamModeReadBinary, vrx::kFileOpenUsePacks) == 0;
}

void Manager::MapJump(const char* map, const char* entry, const vmath::Vector3& position, float yaw, uint32_t flags) {
  if (busy != 0) return;
  const char* name = map;
  title::Menu* newTitle = nullptr;
  const TitleMenuLink* titleLink = nullptr;
  const bool toTitle = (flags & kJumpToTitle) != 0;
  if (toTitle) {
    titleLink = GetTitleMenuLink();
    newTitle = titleLink != nullptr ? titleLink->create(random) : nullptr;
    name = newTitle != nullptr ? titleLink->backdropMapName(newTitle) : kTitleBackdropMapName;
  }
  // A map name becomes a file path: anything but a bare name of at most 31 characters is refused.
  if (name != nullptr && !ValidMapName(name)) {
    VRX_LOG(3, kMessageBadMapName, name);
    if (newTitle != nullptr) titleLink->destroy(newTitle);
    return;
  }
  if (toTitle) {
    DestroyTitleMenu();
    titleMenu = newTitle;
    loadMode = MapLoadMode::Title;
    messageLogMode = 0;
  }
  if (name != nullptr) nextMapName = name;
  // A jump that keeps a chapter snapshot builds it while the map left is still current.
  if ((flags & kJumpChapterSave) != 0) {
    savedata::Manager* save = savedata::Manager::GetInstance();
    if (jumpImage == nullptr) jumpImage = std::make_unique<savedata::GameSaveData>();
    if (save != nullptr) save->BuildSaveImage(*jumpImage, 0);
  }
  jumpPosition = position;
  jumpYaw = yaw;
  jumpFlags = flags;
  // The monsters come back as the save's field records say now, whatever the load changes in them.
  monsterRestoreCopy.reset();
  if ((flags & kJumpRestoreMonsters) != 0) {
    if (const savedata::Manager* save = savedata::Manager::GetInstance()) {
      monsterRestoreCopy = std::make_unique<savedata::FieldMonsterSnapshot>(save->field);
    }
  }
  LowerCase(nextMapName);
  entryName = entry != nullptr ? entry : "";
  if ((flags & kJumpReinitialize) != 0) {
    stateMachine.Reset(kStateReinitMap);
  } else if ((flags & kJumpWarp) != 0) {
    if (scriptLink != nullptr && scriptLink->startOnMainThread != nullptr) scriptLink->startOnMainThread(kScriptExecuteWarp);
    return;
  } else {
    stateMachine.Reset(kStateLoadMap);
    PushState(kStateCancelLoading);
  }
  if ((flags & kJumpNoFadeOut) == 0) {
    busy |= kBusyMapJump;
    PushState(kStateFadeOut);
  }
}

bool Manager::FastTravel(uint32_t travelId) {
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  const datatable::MapJumpTable* table = tables != nullptr ? tables->GetMapJumpTable() : nullptr;
  // Ids beyond the i32 range name no row.
  const datatable::MapJumpSpotData* row =
      table != nullptr && travelId <= static_cast<uint32_t>(std::numeric_limits<int32_t>::max())
          ? table->FindSpot(static_cast<int32_t>(travelId), placeJumpVariant)
          : nullptr;
  // A row without a destination map cannot be jumped to.
  if (row == nullptr || row->destinationMap == nullptr) return false;
  jumpScriptArgument = static_cast<int32_t>(travelId);
  const char* map = row->destinationMap;
  const uint32_t flags = std::strcmp(map, currentMapName.CStr()) == 0 ? kJumpToSpotOnThisMap : kJumpToSpot;
  const float yaw = row->facingDegrees * vrx::kDegreesToRadians;
  MapJump(map, nullptr, vmath::Vector3(row->position[0], row->position[1], row->position[2]), yaw, flags);
  return true;
}

bool Manager::MapJumpAfterCallScript() {
  const int32_t argument = static_cast<int32_t>(static_cast<uint32_t>(jumpScriptArgument) & kScriptArgumentBits);
  int32_t result = 0;
  return CallScript(kScriptAfterJump, &argument, 1, &result) && result != 0;
}

bool Manager::CallScript(const char* name, const int32_t* arguments, uint32_t count, int32_t* result,
                         vrx::script::Script* script) {
  if (result != nullptr) *result = 0;
  if (scriptLink == nullptr || scriptLink->callFunction == nullptr) return false;
  return scriptLink->callFunction(script, name, arguments, count, result);
}

void Manager::SetScenarioFlag(uint32_t flag, bool set) {
  if (scriptLink != nullptr && scriptLink->setScenarioFlag != nullptr) scriptLink->setScenarioFlag(flag, set);
}

void Manager::DestroyTitleMenu() {
  if (titleMenu == nullptr) return;
  title::Menu* menu = titleMenu;
  titleMenu = nullptr;
  // A title exists only where a link made it.
  if (const TitleMenuLink* link = GetTitleMenuLink()) link->destroy(menu);
}

// ---- Fades ----

void Manager::StateFadeOut(Manager* self, const UpdateContext& context) {
  if (self->IsFirstFrame()) {
    self->stateMachine.stateCounter = 0.0f;
    if (self->shellLink.fade != nullptr) self->shellLink.fade(true, kFadeSeconds);
  }
  self->stateMachine.stateCounter += context.steps[UpdateContext::kRealStep];
  if (self->stateMachine.stateCounter >= kFadeSeconds) self->stateMachine.PopState();
}

void Manager::StateFadeIn(Manager* self, const UpdateContext& context) {
  // The shadows of the map the screen fades in on may all be drawn at once.
  self->sceneRenderer.SetFullShadowBudget();
  if (self->IsFirstFrame()) {
    self->stateMachine.stateCounter = 0.0f;
    if (self->shellLink.fade != nullptr) self->shellLink.fade(false, kFadeSeconds);
  }
  self->stateMachine.stateCounter += context.steps[UpdateContext::kRealStep];
  if (self->stateMachine.stateCounter >= kFadeSeconds) self->stateMachine.PopState();
}

// ---- State 13: the cleanup and the load job ----

void Manager::StateLoadMap(Manager* self, const UpdateContext&) {
  if (self->IsFirstFrame()) self->CleanupScene();
  LoadingThread* loading = LoadingThread::GetInstance();
  if (loading != nullptr && !loading->IsJobDone(self->loadJobId)) return;
  self->FinishMapLoad();
}

void Manager::CleanupScene() {
  // 1.
  VRX_LOG(0, "Scene Cleanup");
  if (vrx::Framework* framework = vrx::Framework::GetInstance()) {
    savedFrameRateLimit_ = framework->frameRateLimit;
    framework->frameRateLimit = kLoadFrameRate;
  }
  if (vrx::RenderDevice* device = vrx::RenderDevice::GetInstance()) device->SetFrameRateLimit(kLoadFrameRate);
  // 2. The note shortcut panel folds away at once, mid-turn or not.
  DestroyMenus();
  ResetNoteShortcut();
  if (loadMode != MapLoadMode::Title) DestroyTitleMenu();
  // 3.
  ApplyPlaceChangeFlags();
  // 4.
  busy = (busy & ~kBusyMapJump) | kBusyMapLoad;
  gridQueryFlags = 0;
  // 5. Waits on a holder of the five global colour-modulation entries to reset them.
  if (shellLink.resetGameUi != nullptr) shellLink.resetGameUi();
  if (vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance()) {
    ui->hiddenGroupMask |= kLoadHiddenGroups;
    ui->SetGroupAlpha(kLoadShownAlphaGroup, 1.0f, 0.0f);
  }
  SetMenuBackgroundEffect(false, kMenuBackgroundOffSeconds, kMenuBackgroundKeepVariant);
  if (shellLink.resetFades != nullptr) shellLink.resetFades();
  // The screens list charas of the map left, which the load job deletes.
  if (graphics::OffScreenRenderer* offScreen = graphics::OffScreenRenderer::GetInstance()) offScreen->ReleaseAllScreens();
  if (vrx::video::Manager* videos = vrx::video::Manager::GetInstance()) videos->DeleteAllPlayers();
  if (setPause != nullptr) setPause(0, 1);
  worldPaused = false;
  tenvo::camera::Manager* cameras = tenvo::camera::Manager::GetInstance();
  if (cameras != nullptr) {
    cameras->ResetAll();
    cameras->flags &= ~tenvo::camera::Manager::kFlagUpdateEnabled;
  }
  // 6. No event of the map left goes on, but a story event that waits to start on the next map.
  // A load other than a plain jump shows the field camera again, and so does an event that ends
  // here, as its end would.
  const bool eventRan = eventlink::IsEventRunning();
  eventlink::OnMapChanged(loadMode == MapLoadMode::Normal);
  if (cameras != nullptr && (loadMode != MapLoadMode::Normal || (eventRan && !eventlink::IsEventRunning()))) {
    cameras->ChangeCamera(0);
  }
  // 7.
  if (shellLink.resetSystemLog != nullptr) shellLink.resetSystemLog();
  player.chara = nullptr;
  // 8.
  eventBoxes.RemoveAll();
  navigationPaths.RemoveAll();
  terrains.RemoveAll();
  paths.RemoveAll();
  runtimeLookPoints.RemoveAll();
  {
    plat::ScopedLock lock(charaListLock);
    loadWaitCharas.RemoveAll();
    // The cameras let go of the map's charas here, on the update thread they run on: the load
    // job deletes them with the scene.
    for (chara::Actor* chara : charas) {
      fieldCamera.OnActorRemoved(chara);
      eventCamera.OnActorRemoved(chara);
      if (battle::Manager* battles = battle::Manager::GetInstance()) battles->targetCursor.OnActorRemoved(chara);
    }
  }
  placeReferenceChara = nullptr;
  placeReferenceMode = kPlaceAtLeader;
  currentPlace = nullptr;
  historySkipFrames = 0;
  playerLightLevel = 1.0f;
  for (vrx::Actor* actor : pendingSceneRemovals) {
    if (vrx::Scene* owner = actor->GetScene()) owner->RemoveActor(actor, true);
    delete actor;
  }
  pendingSceneRemovals.RemoveAll();
  trailCharaId = 0xFFFF;
  ReleaseMapRegistries();
  // 9.
  if (vrx::audio::Audio* audio = vrx::audio::Audio::GetInstance()) {
    audio->StopGroup(kSoundGroupMap, kSoundStopFade);
    if (loadMode != MapLoadMode::Normal) audio->StopGroup(kSoundGroupGame, kSoundStopFade);
  }
  if (loadMode == MapLoadMode::Title) {
    const int32_t zero = 0;
    CallScript(kScriptSoundInitEnv, &zero, 1);
  }
  // 10. The party's models stay loaded across the change.
  {
    plat::ScopedLock lock(charaListLock);
    for (chara::Actor* chara : pendingSceneCharas) {
      if (scene_ != nullptr) scene_->AddActor(chara, vrx::kSceneAddNodeLast);
    }
    pendingSceneCharas.RemoveAll();
    ReleaseCarriedResources();
    for (chara::Actor* chara : charas) {
      const uint32_t kind = chara->kind;
      if (kind == chara::kCharaKindPlayer || kind == chara::kCharaKindPartyMember || kind == chara::kCharaKindReserve) {
        chara->CollectResources(carriedResources);
      }
    }
  }
  // 11.
  if ((jumpFlags & kJumpKeepMapFlags) == 0 && scriptLink != nullptr && scriptLink->clearScenarioFlags != nullptr) {
    for (const auto& range : kMapFlagRanges) scriptLink->clearScenarioFlags(range[0], range[1]);
  }
  // 12. Nothing the map or its events started on the named threads goes on into the next map.
  if (scriptLink != nullptr && scriptLink->resetNamedThreads != nullptr) scriptLink->resetNamedThreads();
  std::fill(std::begin(mapScripts), std::end(mapScripts), nullptr);
  mapScriptCount = 0;
  // 13.
  if (naviManager != nullptr) naviManager->CancelAll();
  // 14. The positions the leader left behind belong to the map left (a loaded save brings its own).
  if (loadMode != MapLoadMode::FromSaveData) {
    if (savedata::Manager* save = savedata::Manager::GetInstance()) save->positionTrail.Clear();
  }
  // An event waiting for the next map keeps the flags it set up for it.
  if (!eventlink::IsEventPending()) {
    for (uint32_t flag : kFlagsClearedWithoutEvent) SetScenarioFlag(flag, false);
  }
  for (uint32_t flag : kFlagsAlwaysCleared) SetScenarioFlag(flag, false);
  scenario::SetGlobalWork(kGlobalWorkLoadScale, vrx::script::Value::FromFloat(1.0f).GetWord());
  if (loadMode != MapLoadMode::Normal && resetActiveVoices != nullptr) resetActiveVoices();
  // 15.
  currentMapName = nextMapName;
  mapNameHash = currentMapName.IsEmpty() ? 0xFFFFFFFFu : vrx::ComputeNameHash(currentMapName.CStr());
  VRX_LOG(kProgressLogLevel, "Map Load Request (%s)", currentMapName.CStr());
  // The battle's reset: its charas, the monsters and the areas of the map left go with its scene.
  // It runs before the load job is queued, since the job sets up the battle's party plates anew.
  if (battle::Manager* battles = battle::Manager::GetInstance()) battles->Reset();
  // 16. The loading screen starts first: choosing its tip reads and sets scenario flags, which
  // the load job restores and the map's scripts change on the loading thread.
  if ((jumpFlags & kJumpNoLoadingScreen) == 0 && shellLink.startLoadingScreen != nullptr) {
    shellLink.startLoadingScreen(jumpFlags & kJumpLoadingType);
  }
  LoadingThread* loading = LoadingThread::GetInstance();
  const auto job = [this](bool) { LoadMapASync(); };
  loadJobId = 0;
  if (loading != nullptr) {
    loadJobId = loading->AddJob(job, kLoadJobGroup, kLoadJobPriority);
  } else {
    job(false);
  }
}

void Manager::FinishMapLoad() {
  // A chain of events skipped as a whole passes through this map: neither its initialisation nor
  // its events run.
  const bool batchSkip = eventlink::IsChainSkipping();
  // 1.
  loadJobId = 0;
  VRX_LOG(kProgressLogLevel, "Map Load End");
  // The party lists the job restored and applied are the update thread's again.
  if (loadMode != MapLoadMode::Title && setupPartyPlates != nullptr) setupPartyPlates(false);
  if (battle::Manager* battles = battle::Manager::GetInstance()) battles->OnMapLoaded();
  ReleaseCarriedResources();
  // 2.
  if (vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance()) ui->hiddenGroupMask &= ~kLoadShownGroups;
  // A call may add further ones: they run in this loop too.
  for (uint32_t i = 0; i < mapLoadedCallbackCount; ++i) mapLoadedCallbacks[i].call(mapLoadedCallbacks[i].context);
  std::fill(std::begin(mapLoadedCallbacks), std::end(mapLoadedCallbacks), MapLoadedCallback{});
  mapLoadedCallbackCount = 0;
  // 3. Nothing a script eased on the map left (wind, light, fog) steers the new map's environment.
  if (scene_ != nullptr) scene_->ClearFrameState();
  // The screen passes belong to the render thread, which resets them before its next frame.
  rendererResetPending.store(true);
  if (shellLink.endLowResolutionEffects != nullptr) shellLink.endLowResolutionEffects();
  // 4. A loaded save gives the battle its gauges back. Loaded from a save or for the title, the
  // result dialog lets go of what it showed at its next frame; a walk to the next map keeps a
  // result on screen unless an event takes the new map over (StateLoadGrid).
  if (battle::Manager* battles = battle::Manager::GetInstance()) {
    const savedata::Manager* save = savedata::Manager::GetInstance();
    if (loadMode == MapLoadMode::FromSaveData && save != nullptr) {
      const uint32_t (&gauges)[2] = save->GetLiveImage().battleFieldWords;
      battles->RestoreGauges(static_cast<int32_t>(gauges[0]), static_cast<int32_t>(gauges[1]));
    }
    if (loadMode != MapLoadMode::Normal && battles->resultDialog != nullptr) battles->resultDialog->RequestRelease();
  }
  // 5.
  if (tenvo::camera::Manager* cameras = tenvo::camera::Manager::GetInstance()) {
    cameras->flags |= tenvo::camera::Manager::kFlagUpdateEnabled;
  }
  PlaceCameraOnArrival();
  // A saved rotation must be finite.
  if (loadMode == MapLoadMode::FromSaveData) {
    const savedata::Manager* save = savedata::Manager::GetInstance();
    if (save != nullptr) {
      float rotation[3] = {save->field.cameraRotation[0], save->field.cameraRotation[1], save->field.cameraRotation[2]};
      if (!std::isfinite(rotation[0]) || !std::isfinite(rotation[1]) || !std::isfinite(rotation[2])) {
        VRX_LOG(3, kMessageCameraRotationNan);
        rotation[0] = rotation[1] = rotation[2] = 0.0f;
      }
      savedCameraRotation = vmath::Vector3(rotation[0], rotation[1], rotation[2]);
    }
  }
  // 6.
  if (scene_ != nullptr) {
    if (tenvo::camera::Manager* cameras = tenvo::camera::Manager::GetInstance()) scene_->SetCamera(&cameras->camera);
  }
  // 7.
  if (mapScriptCount != 0) eventlink::PrepareMapEvents();
  if (loadMode == MapLoadMode::Title && scriptLink != nullptr && scriptLink->resetStores != nullptr) {
    scriptLink->resetStores();
  }
  if (!batchSkip) {
    VRX_LOG(0, "Script Reinit Start");
    CallScript(kScriptMapReinit);
    VRX_LOG(0, "Script Reinit Finish");
  }
  // 8.
  if (!eventlink::IsEventPending() && !batchSkip) MarkVisitedJumpSpots();
  // 9.
  stateMachine.ChangeState(kStateLoadGrid);
  if (batchSkip) {
    noLoadGroupChanges.RemoveAll();
  } else if (!noLoadGroupChanges.IsEmpty()) {
    PushState(kStateApplyNoLoadChangedGroups);
  }
  // 10.
  chainSkipping = batchSkip ? 1 : 0;
  // 11.
  if (loadMode == MapLoadMode::FromSaveData) ReunlockSavedAchievements();
}

void Manager::ApplyPlaceChangeFlags() {
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  const datatable::PlaceTable* places = tables != nullptr ? tables->GetPlaceTable() : nullptr;
  if (places == nullptr) return;
  datatable::PlaceTableData next{};
  datatable::PlaceTableData left{};
  const bool nextFound = places->FindPlaceParam(&next, nextMapName.CStr(), "");
  const bool leftFound = places->FindPlaceParam(&left, currentMapName.CStr(), "");
  if (nextFound && loadMode == MapLoadMode::Normal && (next.letters & kPlaceRegrowsPlants) != 0) {
    if (savedata::Manager* save = savedata::Manager::GetInstance()) save->weeding.Clear();
  }
  if (nextFound && leftFound && (left.letters & kPlaceKeepsResources) != 0 &&
      (next.letters & kPlaceTakesResources) != 0) {
    jumpFlags |= kJumpKeepResources;
  }
}

void Manager::ReunlockSavedAchievements() {
  achievement::Manager* achievements = achievement::Manager::GetInstance();
  if (achievements == nullptr) return;
  for (uint32_t flag = kAchievementFlagFirst; flag <= kAchievementFlagLast; ++flag) {
    if (scenario::GetFlag(flag)) achievements->ReportPlatform(flag - kAchievementFlagFirst);
  }
}

bool Manager::AddMapLoadedCallback(void (*call)(void* context), void* context) {
  if (call == nullptr) return false;
  if (mapLoadedCallbackCount >= kMaxMapLoadedCallbacks) {
    VRX_LOG(3, kMessageMapLoadedCallbacksFull, kMaxMapLoadedCallbacks);
    return false;
  }
  mapLoadedCallbacks[mapLoadedCallbackCount++] = MapLoadedCallback{call, context};
  return true;
}

// ---- The loading-thread job ----

void Manager::LoadMapASync() {
  // 1. Drawing and this change of the field scene never overlap.
  VRX_LOG(0, "Scene Load Start");
  vrx::SpinLockGuard guard(sceneRenderBusy);
  savedata::Manager* save = savedata::Manager::GetInstance();
  // 2.
  if (loadMode == MapLoadMode::FromSaveData && save != nullptr) {
    if (scriptLink != nullptr && scriptLink->restoreStores != nullptr) scriptLink->restoreStores(save->GetLiveImage());
    const NoteMenuLink* notebook = PeekNoteMenuLink();
    if (quest::QuestBook* book = notebook != nullptr ? notebook->questBook() : nullptr) {
      RestoreSavedQuests(save->GetLiveImage(), book);
    }
  }
  // 3. The map's effects end with it; those played to last across maps go on.
  if (effects != nullptr) effects->RemoveInstancesExcept(EffectController::kPlaySurvivesReleaseAll);
  // 4. No search may still read the meshes of the scene that goes.
  if (naviManager != nullptr) naviManager->WaitIdle();
  // 5. Heavy resources of the map left stay only while GPU memory is not short.
  vrx::GPUMemoryStatus memory;
  bool memoryShort = false;
  vrx::RenderDevice* device = vrx::RenderDevice::GetInstance();
  if (device != nullptr) {
    device->GetGPUMemoryStatus(&memory);
    memoryShort = static_cast<double>(memory.available) < kShortMemoryShare * static_cast<double>(memory.budget);
  }
  if ((jumpFlags & kJumpKeepResources) == 0 || memoryShort) {
    if (std::strcmp(nextMapName.CStr(), previousMapName.CStr()) != 0 || memoryShort) {
      ReleaseResourceList(retainedResources);
    }
  } else if (scene_ != nullptr) {
    previousMapName = scene_->GetName();
    scene_->ForEachActor([this](vrx::Actor* actor) { return RetainSceneResources(actor); }, 0);
  }
  // 6.
  if (scene_ != nullptr) scene_->Cleanup();
  for (uint32_t i = 0; i < followerCount && i < kMaxFollowers; ++i) {
    delete followers[i];
    followers[i] = nullptr;
  }
  followerCount = 0;
  {
    plat::ScopedLock lock(charaListLock);
    charas.RemoveAll();
  }
  // 7. The NPC table and monster settings belong to the map left: the new map's scripts load
  // their own, and a map that loads none (the title's) must not fill its areas from the old ones.
  if (scriptLink != nullptr && scriptLink->unloadMapScripts != nullptr) scriptLink->unloadMapScripts();
  if (datatable::Manager* tables = datatable::Manager::GetInstance()) {
    if (datatable::Manager::TableHolder* npcs = tables->GetHolder(datatable::kHolderNpc)) npcs->Release();
    tables->UnloadMonsterSetting();
  }
  // 8.
  if (device != nullptr && memory.budget > 0) {
    const double budget = static_cast<double>(memory.budget);
    const double ratio = static_cast<double>(memory.used) / budget;
    if (static_cast<double>(memory.available) < kClearAvailableShare * budget ||
        static_cast<double>(memory.used) > kClearUsedShare * budget || ratio > kClearUsageRatio) {
      if (vrx::ResourceCache* cache = vrx::ResourceCache::GetInstance()) cache->MakeFreeSpaceInGPUMemory(0, false);
      device->Flush();
      VRX_LOG(kProgressLogLevel, "clear gpu resource cache");
    }
  }
  if (scene_ != nullptr && !currentMapName.IsEmpty()) {
    // The name is a checked bare name of at most 31 characters: the path always holds it whole.
    vrx::StaticString<64> path("scene/");
    path.Append(currentMapName.CStr());
    path.Append(".json");
    if (!scene_->Load(path.CStr())) VRX_LOG(3, kMessageSceneLoadFailed, path.CStr());
    scene_->BuildBVH();
    ApplyGridScale(true);
  }
  if (minimapLink.setupMapItems != nullptr) minimapLink.setupMapItems(minimapLink.context);
  VRX_LOG(kProgressLogLevel, "Scene Load Finish");
  VRX_LOG(0, "ScriptLoad Start");
  // 10.
  if (scriptLink != nullptr && scriptLink->loadMapScripts != nullptr && !currentMapName.IsEmpty()) {
    scriptLink->loadMapScripts(currentMapName.CStr());
  }
  VRX_LOG(0, "ScriptLoad Finish");
  VRX_LOG(0, "Script Init Start");
  if (mapScriptCount != 0) {
    CallScript(kScriptInit, nullptr, 0, nullptr, mapScripts[0]);
    const int32_t fromSave = loadMode == MapLoadMode::FromSaveData ? 1 : 0;
    CallScript(kScriptOnMapInit, &fromSave, 1);
    VRX_LOG(0, "Script Init Finish");
  }
  // 12.
  if (loadMode == MapLoadMode::FromSaveData && save != nullptr) RestoreSavedParties(save->GetLiveImage());
  // 13. The battle HUD's plates read the lists on the update thread: they are set up once the
  // field has seen this job done (FinishMapLoad).
  if (loadMode != MapLoadMode::Title) {
    const double start = vrx::GetTimeSeconds();
    ApplyPartyCharas(kPartyApplyFlags);
    VRX_LOG(0, "ApplyPartyCharas time = %f", vrx::GetTimeSeconds() - start);
  }
  // 14.
  if (scene_ != nullptr) scene_->ForEachActor([this](vrx::Actor* actor) { return RegisterLoadedActor(actor); }, 0);
  // 15.
  for (EventBox* box : eventBoxes) box->CreateLadderPoints();
  // 16.
  EventBox* arrival = ChooseArrivalBox(eventBoxes, entryName.CStr(), jumpFlags);
  if (sound::Manager* sounds = sound::Manager::GetInstance()) sounds->GatherEnvSEActors(scene_);
  // 15-17. Map objects, plants and the minimap.
  SetupLoadedMap();
  // 18.
  if (loadMode != MapLoadMode::Title) PlaceLeaderAfterLoad(arrival);
  FindPlaceAfterLoad();
  if (loadMode == MapLoadMode::FromSaveData && save != nullptr) ApplySavedCharas(save->field.charaRecords);
  // 19.
  int32_t environment = 0;
  CallScript(kScriptEnvironmentId, nullptr, 0, &environment);
  if (scene_ != nullptr) scene_->SetEnvironment(static_cast<uint32_t>(environment));
  // 20.
  UpdateActivePlace(0.0f);
  if (scene_ != nullptr) scene_->SetupStaticMeshBatch();
}

void Manager::RestoreSavedParties(const savedata::GameSaveData& image) {
  for (uint32_t i = 0; i < kPartyListCount; ++i) parties[i].LoadFromSaveData(image.partyLists[i]);
  if (image.currentPartyList < kPartyListCount) {
    partyIndex = image.currentPartyList;
  } else {
    VRX_LOG(3, kMessageSavedPartyListBad, image.currentPartyList);
  }
}

void Manager::RestoreSavedQuests(const savedata::GameSaveData& image, quest::QuestBook* book) {
  for (uint32_t i = 0; i < quest::kQuestCount; ++i) {
    if (quest::QuestRecord* record = book->Find(i)) *record = image.quests[i];
  }
}

void Manager::ApplySavedCharas(const uint8_t* records) {
  for (uint32_t i = 0; i < savedata::FieldSaveData::kCharaRecordCount; ++i) {
    SavedCharaRecord record;
    const SavedCharaCheck check = ReadSavedCharaRecord(records + i * savedata::FieldSaveData::kCharaRecordSize, &record);
    if (check == SavedCharaCheck::kEmpty) continue;
    if (check != SavedCharaCheck::kApply) {
      VRX_LOG(2, kMessageSavedCharaSkipped, i, record.chrId, record.kind);
      continue;
    }
    chara::Actor* chara = nullptr;
    if ((record.flags & SavedCharaRecord::kFlagCreate) != 0) {
      chara = CreateChara(record.chrId, record.kind);
    } else if (record.kind == chara::kCharaKindPartyMember) {
      chara = FindChara(record.chrId);
    }
    if (chara == nullptr) continue;
    chara::Actor::SavedPlacement placement;
    placement.flags = record.flags & (SavedCharaRecord::kFlagApproachDone | SavedCharaRecord::kFlagHasTransform);
    placement.position = vmath::Vector3(record.position[0], record.position[1], record.position[2]);
    placement.yaw = record.yaw;
    chara->ApplySavedPlacement(placement);
  }
}

void Manager::PlaceLeaderAfterLoad(EventBox* arrival) {
  chara::Actor* leader = player.chara;
  if (leader != nullptr) {
    const savedata::Manager* save = savedata::Manager::GetInstance();
    if (loadMode == MapLoadMode::FromSaveData && save != nullptr) {
      const float* p = save->field.leaderPosition;
      SetYaw(leader, vmath::Vector3(p[0], p[1], p[2]), save->field.leaderYaw);
    } else if ((jumpFlags & kJumpAtPosition) != 0) {
      SetYaw(leader, jumpPosition, jumpYaw);
    } else if (arrival != nullptr) {
      if ((jumpFlags & kJumpLadderTop) != 0) {
        player.PlaceOnLadderUp(arrival);
      } else if ((jumpFlags & kJumpLadderBottom) != 0) {
        player.PlaceOnLadderDown(arrival);
      } else {
        SetYaw(leader, arrival->GetEntryPosition(), arrival->GetEntryYaw());
      }
    }
  }
}

void Manager::FindPlaceAfterLoad() {
  currentPlace = nullptr;
  if (scene_ == nullptr) return;
  scene_->LookUpPlaceParam();
  // The place under the leader: a child scene's when the ground there belongs to one.
  const Scene* found = scene_;
  if (chara::Actor* leader = player.chara) {
    vrx::collision::HitResult hit{};
    float height = 0.0f;
    const vmath::Vector3 position = leader->GetTransform()->position;
    if (RayCastGround(position, &height, &hit, kPlaceProbeUp, kPlaceProbeDown, kPlaceProbeMask, nullptr)) {
      const vrx::Collider* collider = hit.collider;
      const vrx::Actor* actor = collider != nullptr && collider->ownerKind == vrx::Collider::kOwnerActor
                                    ? static_cast<const vrx::Actor*>(collider->owner)
                                    : nullptr;
      if (const Scene* owner = SceneOfHit(actor, collider, true)) found = owner;
    }
  }
  currentPlace = PlaceOf(found);
  if (currentPlace == nullptr) {
    if (!currentMapName.IsEmpty() && currentMapName.CStr()[0] != 'a') VRX_LOG(3, kMessagePlaceNotFound, currentMapName.CStr());
    return;
  }
  SetScenarioFlag(kFlagPlaceBit, (currentPlace->letters & 1u) != 0);
}

EventBox* Manager::ChooseArrivalBox(const vrx::Array<EventBox*>& boxes, const char* entry, uint32_t flags) {
  const bool ladder = (flags & kLadderFlags) != 0;
  const bool named = entry != nullptr && entry[0] != '\0';
  EventBox* firstExit = nullptr;
  EventBox* firstOpenExit = nullptr;
  for (EventBox* box : boxes) {
    const bool matches = named && std::strcmp(box->GetName(), entry) == 0;
    if (box->event_type == EventBox::kTypeEntry) {
      if (!ladder && matches) return box;
      if (firstExit == nullptr) firstExit = box;
      if (firstOpenExit == nullptr && box->exit.entry_map.IsEmpty()) firstOpenExit = box;
    }
    if (ladder && matches && box->event_type == EventBox::kTypeLinked) return box;
  }
  return firstOpenExit != nullptr ? firstOpenExit : firstExit;
}

bool Manager::RetainSceneResources(vrx::Actor* actor) {
  vrx::Array<vrx::ResourceBase*>& list = retainedResources;
  const uint32_t type = actor->GetTypeHash();
  if (type == LightProbeActor::kTypeHash) RetainResource(list, static_cast<LightProbeActor*>(actor)->GetCubemap());
  if (type == ObjectActor::kTypeHash) RetainResource(list, static_cast<ObjectActor*>(actor)->model);
  if (type == PlantActor::kTypeHash) RetainResource(list, static_cast<PlantActor*>(actor)->GetModelResource());
  if (type == TerrainActor::kTypeHash) {
    vrx::Model* model = static_cast<TerrainActor*>(actor)->GetModel();
    RetainResource(list, model);
    if (model != nullptr) {
      for (vrx::Model* level : model->GetLODModels()) RetainResource(list, level);
    }
  }
  return true;
}

bool Manager::RegisterLoadedActor(vrx::Actor* actor) {
  const uint32_t type = actor->GetTypeHash();
  if (type == EventBox::kTypeHash) eventBoxes.PushBack(static_cast<EventBox*>(actor));
  if (type == LookPoint::kTypeHash) {
    auto* point = static_cast<LookPoint*>(actor);
    runtimeLookPoints.PushBack(point);
    const bool onMinimap = point->lp_type == LookPoint::kTypeShop || point->lp_type == LookPoint::kTypeMapPoint;
    if (onMinimap && minimapLink.addAdapter != nullptr) minimapLink.addAdapter(minimapLink.context, &point->iconAdapter);
  }
  if (type == NavigationPathActor::kTypeHash) navigationPaths.PushBack(static_cast<NavigationPathActor*>(actor));
  if (type == TerrainActor::kTypeHash) terrains.PushBack(static_cast<TerrainActor*>(actor));
  if (type == PathActor::kTypeHash) paths.PushBack(static_cast<PathActor*>(actor));
  // Map objects and plants are registered by SetupLoadedMap, once the whole scene is listed.
  return true;
}

// ---- State 14: the grid wait that ends the change ----

void Manager::StateLoadGrid(Manager* self, const UpdateContext&) {
  if (self->IsFirstFrame()) {
    vrx::ShadowMapRenderer* shadow = self->sceneRenderer.GetShadowMapRenderer();
    if (shadow != nullptr) shadow->InvalidateCachedShadows();
    self->busy |= kBusyGridLoad;
    self->UpdateSceneAndLights(0.0f);
  }
  // 2.
  self->sceneRenderer.SetFullShadowBudget();
  if (!self->UpdateLoadGridWait()) return;
  // 3.
  if ((self->jumpFlags & kJumpKeepResources) == 0) {
    ReleaseResourceList(self->retainedResources);
  }
  // 4. The player controller's place factor and run switch come with the player's place
  // parameters.
  self->SettlePartyOnArrival();
  // 5.
  self->busy &= ~(kBusyGridLoad | kBusyMapLoad);
  const bool title = self->loadMode == MapLoadMode::Title;
  self->stateMachine.Reset(title ? kStateTitle : kStateField);
  // 6.
  self->RestoreFrameRate();
  // 7. The map's pending event starts here, its look points, event boxes and triggers follow the
  // table.
  const bool batchSkip = self->chainSkipping != 0;
  if (!title && !batchSkip && self->shellLink.closeLoadingScreen != nullptr) self->shellLink.closeLoadingScreen();
  if (self->mapScriptCount != 0) eventlink::RefreshMapEvents();
  // 8.
  const bool handled = (self->jumpFlags & kJumpAfterCallScript) != 0 && self->MapJumpAfterCallScript();
  // 9.
  if (!title && !batchSkip) self->RefreshTalkEvents();
  // 10. An event that started here fades the map in itself.
  if (!title && !handled && !eventlink::IsEventRunning()) {
    self->PushState(kStateFadeIn);
    if (self->loadMode == MapLoadMode::Normal && (self->jumpFlags & kLadderFlags) == 0) {
      if (savedata::Manager* save = savedata::Manager::GetInstance()) save->RequestAutoSave();
    }
  }
  // 11. A result still showing when an event starts on the new map goes with the load.
  if (self->loadMode == MapLoadMode::Normal && eventlink::IsEventRunning()) {
    battle::Manager* battles = battle::Manager::GetInstance();
    battle::ResultDialog* dialog = battles != nullptr ? battles->resultDialog : nullptr;
    if (dialog != nullptr && dialog->state >= battle::ResultDialog::kStateIn &&
        dialog->state <= battle::ResultDialog::kStateSupport) {
      dialog->RequestRelease();
    }
  }
  // 12.
  self->loadMode = MapLoadMode::Normal;
  self->jumpFlags = 0;
  self->jumpScriptArgument = -1;
  self->historySkipFrames = std::max(self->historySkipFrames, kHistorySkipAfterChange);
}

void Manager::RestoreFrameRate() {
  if (savedFrameRateLimit_ == 0) return;
  if (vrx::Framework* framework = vrx::Framework::GetInstance()) framework->frameRateLimit = savedFrameRateLimit_;
  if (vrx::RenderDevice* device = vrx::RenderDevice::GetInstance()) {
    device->SetFrameRateLimit(static_cast<int32_t>(savedFrameRateLimit_));
  }
  savedFrameRateLimit_ = 0;
}

// ---- State 16: the current map again ----

void Manager::StateReinitMap(Manager* self, const UpdateContext&) {
  if (self->IsFirstFrame()) {
    if (self->setPause != nullptr) self->setPause(0, 1);
    if (self->shellLink.resetGameUi != nullptr) self->shellLink.resetGameUi();
    self->PlaceLeaderAtEntry();
    self->CallScript(kScriptSoundReinit);
    if ((self->jumpFlags & kJumpNoLoadingScreen) == 0 && self->shellLink.startLoadingScreen != nullptr) {
      self->shellLink.startLoadingScreen(0);
    }
    self->busy = (self->busy & ~kBusyMapJump) | kBusyReinitialize | kBusyGridLoad;
    return;
  }
  if (!self->UpdateLoadGridWait()) return;
  // 3.
  if (self->shellLink.closeLoadingScreen != nullptr) self->shellLink.closeLoadingScreen();
  self->busy &= ~(kBusyReinitialize | kBusyGridLoad);
  self->loadMode = MapLoadMode::Normal;
  self->stateMachine.Reset(kStateField);
  // 4. A party change deferred during the change runs after the reset, before play resumes.
  if (scenario::GetFlag(kFlagDeferredParty)) {
    self->SetScenarioFlag(kFlagDeferredParty, false);
    if (self->busy == 0 && self->PushState(kStateApplyPartyCharas)) {
      self->busy = kBusyPartyApply;
      self->partyApplyArgument = kPartyApplyFlags;
    }
  }
  // 5.
  bool handled = false;
  if ((self->jumpFlags & kJumpAfterCallScript) != 0) {
    if (self->shellLink.resetFades != nullptr) self->shellLink.resetFades();
    handled = self->MapJumpAfterCallScript();
  }
  if (!handled) self->PushState(kStateFadeIn);
  // 6.
  self->jumpFlags = 0;
  self->jumpScriptArgument = -1;
}

void Manager::PlaceLeaderAtEntry() {
  bool placed = false;
  vmath::Vector3 position = jumpPosition;
  float yaw = jumpYaw;
  if ((jumpFlags & kJumpAtPosition) != 0) {
    placed = true;
  } else if (const EventBox* box = FindEventBox(entryName.CStr())) {
    position = box->GetEntryPosition();
    yaw = box->GetEntryYaw();
    placed = true;
  }
  if (chara::Actor* leader = player.chara) {
    leader->SetCharaFlags(leader->charaFlags & ~kLeaderMovementFlags);
    if (placed) SetYaw(leader, position, yaw);
    if (leader->loaded.load()) leader->Reset(0);
    EventBox* ladder = (jumpFlags & kLadderFlags) != 0 ? FindEventBox(entryName.CStr()) : nullptr;
    if (ladder != nullptr && ladder->event_type == EventBox::kTypeLinked) {
      if ((jumpFlags & kJumpLadderTop) != 0) {
        player.PlaceOnLadderUp(ladder);
      } else {
        player.PlaceOnLadderDown(ladder);
      }
    }
  }
  // The followers start over beside the leader, as neutral as it is.
  for (uint32_t i = 0; i < followerCount && i < kMaxFollowers; ++i) {
    Follower* follower = followers[i];
    chara::Actor* chara = follower != nullptr ? follower->GetChara() : nullptr;
    if (chara == nullptr) continue;
    follower->ResetState();
    follower->WarpToLeader(Follower::kWarpFaceLeader);
    chara->SetCharaFlags(chara->charaFlags & ~kLeaderMovementFlags);
    if (chara->loaded.load()) chara->Reset(0);
  }
  RefreshPlace();
  if (tenvo::camera::Manager* cameras = tenvo::camera::Manager::GetInstance()) cameras->ResetAll();
  PlaceCameraOnArrival();
}

void Manager::SettlePartyOnArrival() {
  chara::Actor* leader = player.chara;
  if (leader == nullptr) return;
  if (loadMode == MapLoadMode::Normal) {
    for (uint32_t i = 0; i < followerCount && i < kMaxFollowers; ++i) {
      if (followers[i] != nullptr) followers[i]->WarpToLeader(Follower::kWarpFaceLeader);
    }
  }
  leader->ResetDynamicBone(kArrivalBoneFrames, kArrivalBoneMode);
  if (currentPlace != nullptr) SetScenarioFlag(kFlagPlaceBit, (currentPlace->letters & 1u) != 0);
  // One choice for the whole party: the leader's, so that no member arrives armed beside an
  // unarmed leader.
  const char* weapon = Player::WeaponAwayFunction(leader);
  const auto putAway = [weapon](chara::Actor* chara) {
    if (chara->HasAniFunction(weapon)) {
      chara->CallAniFunctionSync(weapon);
    } else {
      VRX_LOG(3, chara::kMessageAniNotFound, static_cast<int>(chara->chrId), weapon);
    }
  };
  putAway(leader);
  for (uint32_t i = 0; i < followerCount && i < kMaxFollowers; ++i) {
    chara::Actor* chara = followers[i] != nullptr ? followers[i]->GetChara() : nullptr;
    if (chara == nullptr) continue;
    putAway(chara);
    chara->ResetDynamicBone(kArrivalBoneFrames, kArrivalBoneMode);
  }
}

void Manager::PlaceCameraOnArrival() {
  if (chara::Actor* leader = player.chara) {
    const EventBox* ladder = player.GetLadder();
    if (ladder != nullptr && player.ladderDirection != 0 && (jumpFlags & kLadderFlags) != 0) {
      const bool top = (jumpFlags & kJumpLadderTop) != 0;
      fieldCamera.RotateYawTo(top ? ladder->GetUpperCameraRotation() : ladder->GetLowerCameraRotation(), 0.0f,
                              vrx::kEasingLinear);
      fieldCamera.placement = CameraController::kPlaceKeepRotation;
    } else {
      fieldCamera.placement = CameraController::kPlaceBehind;
    }
    leader->Update(0.0f);
  }
  tenvo::camera::Manager* cameras = tenvo::camera::Manager::GetInstance();
  if (cameras != nullptr && (cameras->flags & tenvo::camera::Manager::kFlagUpdateEnabled) != 0) {
    cameras->Update(0.0f, cameras->currentSlot);
  }
}

}  // namespace tenvo::fieldmap
