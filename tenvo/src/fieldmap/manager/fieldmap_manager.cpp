/*
 * Builds, wires together and tears down the field map's manager, which owns the scene, its
 * renderers, cameras, charas and menus. Lower layers that cannot call the field directly reach it
 * through tables of free functions; these look up the manager on each call and mostly answer with
 * a neutral value when there is none. The constructor installs the tables and creates the scene,
 * Initialize adds what needs the renderer and cameras, and the destructor undoes this in an order
 * that lets users of an object go before the object. SetScene is the one place where the scene is
 * replaced.
 */
#include "fieldmap/manager/fieldmap_manager.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <new>
#include <utility>

#include "camera/camera_field_link.h"
#include "camera/camera_manager.h"
#include "chara/actor/chara_actor.h"
#include "chara/actor/chara_links.h"
#include "chara/motion/chara_ray_cast.h"
#include "core/app/application.h"
#include "core/debug/debug_print.h"
#include "core/scene/scene_animation_player.h"
#include "core/scene/scene_vfx_actor.h"
#include "chara/model/chara_effect_controller.h"
#include "scenario/scenario_event_kind_link.h"
#include "fieldmap/ai/fieldmap_ai_chara.h"
#include "fieldmap/scene/fieldmap_environment.h"
#include "fieldmap/party/fieldmap_follower.h"
#include "fieldmap/actors/fieldmap_event_box.h"
#include "fieldmap/manager/fieldmap_minigame_link.h"
#include "fieldmap/actors/fieldmap_look_point.h"
#include "fieldmap/actors/fieldmap_monster_area_actor.h"
#include "fieldmap/ai/fieldmap_navi_manager.h"
#include "fieldmap/objects/fieldmap_object_actor.h"
#include "fieldmap/player/fieldmap_player.h"
#include "fieldmap/scene/fieldmap_scene.h"
#include "fieldmap/manager/fieldmap_shop_menu_link.h"
#include "graphics/scene/graphics_offscreen_renderer.h"
#include "graphics/scene/graphics_scene_accumulator.h"
#include "platform/plat_clock.h"
#include "savedata/savedata_manager.h"
#include "sound/sound_manager.h"

namespace tenvo::fieldmap {
namespace {

// Compares names exactly and returns the first match in list order, so a later actor of the same
// name is not found. Null entries in the list are skipped.
template <typename T>
T* FindNamed(const vrx::Array<T*>& list, const char* name) {
  if (name == nullptr) return nullptr;
  for (T* actor : list) {
    if (actor != nullptr && std::strcmp(actor->GetName(), name) == 0) return actor;
  }
  return nullptr;
}

// Seeds the manager's random generator. The division drops the fraction: a counter of 25,000,000
// at a frequency of 10,000,000 gives 2. A frequency of 0 gives 0 instead of dividing by it.
uint32_t WholeCounterSeconds() {
  const uint64_t frequency = plat::GetPerformanceFrequency();
  return frequency != 0 ? static_cast<uint32_t>(plat::GetPerformanceCounter() / frequency) : 0;
}

// The scene animation players play at normal speed.
constexpr float kMayaSceneSpeed = 1.0f;

}  // namespace

void FadeParameter::SetValue(float newValue) {
  // The mark is only ever set here, so a later call with an unchanged value does not hide an
  // earlier change from whoever reads it.
  if (std::fabs(newValue - value) > std::numeric_limits<float>::epsilon()) changed = true;
  value = newValue;
}

namespace {

// Without a manager this does nothing, and so does the matching unlock. The manager must therefore
// stay the same between the two calls.
void LockFieldCharaList() {
  if (Manager* field = Manager::GetInstance()) field->charaListLock.Lock();
}

void UnlockFieldCharaList() {
  if (Manager* field = Manager::GetInstance()) field->charaListLock.Unlock();
}

// False means the lock is not held, either because it is busy or because there is no field; the
// caller must then not unlock it.
bool TryLockFieldCharaList() {
  Manager* field = Manager::GetInstance();
  return field != nullptr && field->charaListLock.TryLock();
}

void DestroyFieldChara(chara::Actor* chara) {
  if (Manager* field = Manager::GetInstance()) field->DestroyChara(chara, false);
}

chara::Actor* CreateFieldLocalChara(uint32_t localId, chara::Actor* owner, uint32_t extraFlags, chara::Actor* source,
                                    std::function<void(chara::Actor*)> onCreated, uint32_t nameId,
                                    const char* statusName, const char* assetName) {
  Manager* field = Manager::GetInstance();
  if (field == nullptr) return nullptr;
  // The chara is made as an NPC in the NextUpdate mode. Callers that need the finished chara
  // should use onCreated, which is moved on to the manager.
  return field->CreateChara(localId, chara::kCharaKindNpc, CharaCreateMode::NextUpdate, assetName, statusName, extraFlags,
                            nameId, owner, std::move(onCreated), source);
}

bool FieldPartyEntryFlags(uint32_t chrId, uint32_t* flags) {
  Manager* field = Manager::GetInstance();
  const Party* party = field != nullptr ? field->GetCurrentParty() : nullptr;
  const int32_t at = party != nullptr ? party->Find(static_cast<int32_t>(chrId)) : -1;
  // A missing field, a missing party and a chara outside the party all end up as -1 here, and the
  // caller's flags are left untouched.
  if (at < 0) return false;
  *flags = party->entries[at].flags;
  return true;
}

// Without a map the charas keep their weapons, as in an armed area.
bool FieldIsArmedArea() {
  const Manager* field = Manager::GetInstance();
  const Scene* scene = field != nullptr ? field->GetScene() : nullptr;
  return scene == nullptr || scene->IsArmedArea();
}

// While the field skips its history frames the charas snap their level-of-detail blend.
float FieldLodBlendStep() {
  const Manager* field = Manager::GetInstance();
  return field != nullptr ? field->HistoryBlend() : 1.0f;
}

// Handed out as the framework's base scene type, so the chara code needs no knowledge of the
// field's own Scene class.
vrx::Scene* FieldScene() {
  Manager* field = Manager::GetInstance();
  return field != nullptr ? field->GetScene() : nullptr;
}

bool FieldRayCastGround(const vmath::Vector3& position, float up, float down, uint32_t mask,
                        const chara::Actor* ignore, float* height) {
  const Manager* field = Manager::GetInstance();
  // The null stands for the hit result, which this link does not offer; its callers get the height
  // only.
  return field != nullptr && field->RayCastGround(position, height, nullptr, up, down, mask, ignore);
}

// Every chara of the registry; the caller holds the chara-list lock.
void ForEachFieldChara(void (*visit)(chara::Actor* chara, void* context), void* context) {
  Manager* field = Manager::GetInstance();
  if (field == nullptr) return;
  for (chara::Actor* chara : field->charas) visit(chara, context);
}

EffectController* FieldEffects() {
  Manager* field = Manager::GetInstance();
  // Can be null while a field exists: ReloadLocalizedResources deletes the controller on release
  // and makes it again on the following reload.
  return field != nullptr ? field->effects : nullptr;
}

chara::Actor* FieldLeaderChara() {
  Manager* field = Manager::GetInstance();
  return field != nullptr ? field->player.chara : nullptr;
}

bool FieldWindEnvironment(float* speedFactor, float* windTime) {
  const Manager* field = Manager::GetInstance();
  // The speed factor comes from the environment but the time from the wind itself, so both are
  // written only when an environment is there.
  const Environment* environment = field != nullptr ? field->wind.GetEnvironment() : nullptr;
  if (environment == nullptr) return false;
  *speedFactor = environment->windWaveSpeed;
  *windTime = field->wind.time;
  return true;
}

vmath::Vector3 FieldSampleWind(const vmath::Vector3& position, float dt, float phase, float offset, uint32_t chrId) {
  const Manager* field = Manager::GetInstance();
  // No field means no wind: a zero vector, so the caller can add the result without a test.
  if (field == nullptr) return vmath::Vector3(0.0f, 0.0f, 0.0f);
  return field->wind.Sample(dt, position, phase, offset, static_cast<int32_t>(chrId));
}

bool FieldEventBoxContact(chara::Actor* chara, vrx::Actor* box) {
  // The cast is not checked, so the caller must pass an actor that really is an EventBox.
  auto* eventBox = static_cast<EventBox*>(box);
  // The push comes first, so the contact test runs after the box has acted on the chara.
  eventBox->ApplyPush(chara);
  return eventBox->CheckCharaContact(chara);
}

uint32_t FieldDrawRandom() {
  Manager* field = Manager::GetInstance();
  // Each call advances the manager's one generator, so the order of callers decides which number
  // each of them gets.
  return field != nullptr ? static_cast<uint32_t>(field->random()) : 0u;
}

void LockFieldSceneRender() {
  // Takes the same busy lock that belongs to the scene's rendering, so the holder and the renderer
  // keep out of each other's way. It must be paired with the unlock below.
  if (Manager* field = Manager::GetInstance()) field->sceneRenderBusy.Lock();
}

void UnlockFieldSceneRender() {
  if (Manager* field = Manager::GetInstance()) field->sceneRenderBusy.Unlock();
}

// The field scene's settings know no alternative distance for the store's device mode yet.
bool FieldNpcDrawDistance(float* distance, float* alternative) {
  const Manager* field = Manager::GetInstance();
  const Scene* scene = field != nullptr ? field->GetScene() : nullptr;
  if (scene == nullptr) return false;
  *distance = scene->currentSettings.npcFarClip;
  *alternative = 0.0f;
  return true;
}

const chara::MarkerEvent* FieldMarkerEvents(uint32_t* count) {
  const Manager* field = Manager::GetInstance();
  *count = field != nullptr ? static_cast<uint32_t>(field->markerEvents.GetCount()) : 0u;
  // An empty list gives null instead of the address of an element that does not exist. The pointer
  // leads into the manager's own array, so it should not be kept across a change of that array.
  return *count > 0 ? &field->markerEvents[0] : nullptr;
}

bool FieldCameraPosition(vmath::Vector3* out) {
  const Manager* field = Manager::GetInstance();
  // The field camera has no data until InstallCameras has bound it to a slot, so a field alone is
  // not enough.
  if (field == nullptr || field->fieldCamera.data == nullptr) return false;
  *out = field->fieldCamera.data->eye.current;
  return true;
}

bool FieldLookPointShape(const LookPoint* point, vmath::Vector3* position, float* radius, float* height) {
  // The const is cast away only to reach the transform, which is read and not changed.
  auto* actor = const_cast<LookPoint*>(point);
  *position = actor->GetTransform()->position;
  *radius = point->radius;
  *height = point->height;
  const uint32_t flags = point->GetFlags();
  // The shape is written in either case; the result tells whether the point counts now. Flags 0x1
  // give true, while 0x9 gives false because bit 0x8 is set.
  return (flags & 0x1u) != 0 && (flags & 0x8u) == 0;
}

int32_t FieldEventMode() { return static_cast<int32_t>(eventlink::CurrentKind()); }

bool FieldCombinationAttackSlows() {
  const Manager* field = Manager::GetInstance();
  if (field == nullptr) return false;
  const Player& player = field->player;
  const int32_t state = player.states.GetCurrentState();
  // Leading and following a combination attack both count, but not while the player's field attack
  // is held.
  return (state == Player::kStateCombiAttack || state == Player::kStateCombiAttackFollow) && !player.fieldAttackHold;
}

bool FieldCameraView(chara::FieldCameraView* out) {
  const Manager* field = Manager::GetInstance();
  if (field == nullptr) return false;
  const CameraController& camera = field->fieldCamera;
  out->controlFlags = camera.controlFlags;
  out->target = camera.followActor;
  // A camera without data reports orbit mode, so the reader gets a valid mode even before the
  // cameras are installed.
  out->mode = camera.data != nullptr ? camera.data->mode : camera::CameraData::kModeOrbit;
  return true;
}

bool FieldExtraViewBox(vmath::Vector4* planes) {
  const Manager* field = Manager::GetInstance();
  if (field == nullptr || !field->extraViewBox.active) return false;
  // Copies the whole plane array, so the caller's buffer must have room for as many planes as
  // extraViewBox holds.
  std::copy(std::begin(field->extraViewBox.planes), std::end(field->extraViewBox.planes), planes);
  return true;
}

// Rain wets the grounds that have a second footstep entry.
bool FieldSecondFootsteps() {
  const Manager* field = Manager::GetInstance();
  const Scene* scene = field != nullptr ? field->GetScene() : nullptr;
  const Environment* environment = scene != nullptr ? scene->GetEnvironmentInForce() : nullptr;
  return environment != nullptr && environment->rainEnable;
}

// Assigns the entries by name, so the order of the members in the link does not matter. A function
// added to the link needs its line here, or it keeps its default.
chara::FieldLink MakeCharaFieldLink() {
  chara::FieldLink link;
  link.lockCharaList = &LockFieldCharaList;
  link.unlockCharaList = &UnlockFieldCharaList;
  link.tryLockCharaList = &TryLockFieldCharaList;
  link.destroyChara = &DestroyFieldChara;
  link.createLocalChara = &CreateFieldLocalChara;
  link.partyEntryFlags = &FieldPartyEntryFlags;
  link.isArmedArea = &FieldIsArmedArea;
  link.lodBlendStep = &FieldLodBlendStep;
  link.fieldScene = &FieldScene;
  link.rayCastGround = &FieldRayCastGround;
  link.forEachChara = &ForEachFieldChara;
  link.leaderChara = &FieldLeaderChara;
  link.eventBoxContact = &FieldEventBoxContact;
  link.fieldEffects = &FieldEffects;
  link.windEnvironment = &FieldWindEnvironment;
  link.sampleWind = &FieldSampleWind;
  link.drawRandom = &FieldDrawRandom;
  link.lockSceneRender = &LockFieldSceneRender;
  link.unlockSceneRender = &UnlockFieldSceneRender;
  link.npcDrawDistance = &FieldNpcDrawDistance;
  link.markerEvents = &FieldMarkerEvents;
  link.cameraPosition = &FieldCameraPosition;
  link.lookPointShape = &FieldLookPointShape;
  link.hasNewShopItem = &HasNewShopItem;
  link.eventMode = &FieldEventMode;
  link.combinationAttackSlows = &FieldCombinationAttackSlows;
  link.fieldCamera = &FieldCameraView;
  link.extraViewBox = &FieldExtraViewBox;
  link.secondFootsteps = &FieldSecondFootsteps;
  return link;
}

// The manager installs the address of this table, so it has static storage and outlives any one
// manager.
const chara::FieldLink kCharaFieldLink = MakeCharaFieldLink();

// The cameras keep out of the loaded map's collision and save its field of view. While a job on
// the loading thread rewrites the scene (a map load empties and refills it; an environment, group
// or party change shows and hides actors, whose models and colliders come and go, and builds the
// collision hierarchy again) no camera reads it: the busy bit is set on the update thread before
// the job is queued and cleared there after the job has ended, so the cameras (which run on the
// update thread) never overlap the job. The scene is not drawn meanwhile either.
const Scene* SceneForCameras() {
  const Manager* field = Manager::GetInstance();
  if (field == nullptr || field->IsSceneChanging()) return nullptr;
  return field->GetScene();
}

// The camera link wants a scene it may change, while SceneForCameras gives a const one; it returns
// null during a scene change, so the collision test has nothing to read then.
vrx::Scene* CameraCollisionScene() { return const_cast<Scene*>(SceneForCameras()); }

bool CameraSceneFov(float* out) {
  const Scene* scene = SceneForCameras();
  // False leaves the caller's value as it was, so a camera can keep its own field of view while
  // the scene is changing.
  if (scene == nullptr) return false;
  *out = scene->currentSettings.fov;
  return true;
}

// Filled by position: the collision scene first, then the field of view.
const tenvo::camera::FieldLink kCameraFieldLink{&CameraCollisionScene, &CameraSceneFov};

// The save data tells the page the message log opens at whenever it logs a line.
void SetMessageLogPage(uint32_t page) {
  if (Manager* field = Manager::GetInstance()) field->messageLogMode = page;
}

// The battle records' member registry reads the current party list.
bool ReadCurrentParty(savedata::CurrentPartyView* out) {
  Manager* field = Manager::GetInstance();
  const Party* party = field != nullptr ? field->GetCurrentParty() : nullptr;
  if (party == nullptr) return false;
  // The count is cut to the view's capacity because the loop below writes that many entries into
  // its fixed arrays.
  out->count = std::min<uint32_t>(party->count, savedata::CurrentPartyView::kCapacity);
  // A negative member limit becomes 0 before the cast; otherwise -1 would turn into a huge
  // unsigned number.
  out->activeCount = static_cast<uint32_t>(std::max(party->memberLimit, 0));
  for (uint32_t i = 0; i < out->count; ++i) {
    out->chrIds[i] = party->entries[i].chrId;
    out->flags[i] = party->entries[i].flags;
  }
  return true;
}

// A save's subtitle names the place the player stands in.
const char* CurrentPlaceName() {
  const Manager* field = Manager::GetInstance();
  // Null both without a field and while no place is set, so the reader must expect a missing name.
  return field != nullptr && field->currentPlace != nullptr ? field->currentPlace->displayName : nullptr;
}

}  // namespace

Manager::Manager() : random(WholeCounterSeconds()) {
  // The state functions reach the manager through this pointer, so it is set before any state can
  // run.
  stateMachine.user = this;
  fieldCamera.player = &player;
  StateMachine::StateFunction* states = stateMachine.states;
  states[kStateTitle] = &Manager::StateTitle;
  states[kStateField] = &Manager::StateField;
  states[kStateCampMenu] = &Manager::StateCampMenu;
  states[kStateMapMenu] = &Manager::StateMapMenu;
  states[kStateMessageLog] = &Manager::StateMessageLog;
  states[kStateNoteMenu] = &Manager::StateNoteMenu;
  states[kStatePartyDown] = &Manager::StatePartyDown;
  states[kStateGameOver] = &Manager::StateGameOver;
  states[kStateFadeOut] = &Manager::StateFadeOut;
  states[kStateFadeIn] = &Manager::StateFadeIn;
  states[kStateCancelLoading] = &Manager::StateCancelLoading;
  states[kStateLoadMap] = &Manager::StateLoadMap;
  states[kStateLoadGrid] = &Manager::StateLoadGrid;
  states[kStateReinitMap] = &Manager::StateReinitMap;
  states[kStateWaitGrids] = &Manager::StateWaitGrids;
  states[kStateChangeEnvironment] = &Manager::StateChangeEnvironment;
  states[kStateApplyNoLoadChangedGroups] = &Manager::StateApplyNoLoadChangedGroups;
  states[kStateApplyPartyCharas] = &Manager::StateApplyPartyCharas;
  // The machine starts in no state; a flow begins only when a state is entered later.
  stateMachine.Reset(kStateNone);
  // Reserving up front lets these lists fill to their capacity without allocating in the middle of
  // play.
  pendingSceneRemovals.Reserve(kSceneRemovalCapacity);
  carriedResources.Reserve(kCarriedResourceCapacity);
  retainedResources.Reserve(kRetainedResourceCapacity);
  scene_ = new Scene(true, Scene::kDefaultBatchCapacity);
  naviManager = new (std::nothrow) NaviManager();
  InstallMonsterAreaBattleLink(true);
  InstallAiCharaBattleLink(true);
  InstallPlayerLockOnLink(true);
  if (scene_ != nullptr) scene_->Setup();
  // The renderer and the wind keep their own scene pointers. SetScene updates the same two, and
  // any further holder of the pointer must be added in both places.
  sceneRenderer.SetScene(scene_);
  wind.SetScene(scene_);
  chara::InstallFieldLink(&kCharaFieldLink);
  graphics::InstallCharaDrawLink(true);
  tenvo::camera::InstallFieldLink(&kCameraFieldLink);
  InstallCombatLink(true);
  Player::InstallBattleLink(true);
  // These hooks are static members of the save-data manager and would outlive this object, which
  // is why the destructor takes them out again.
  savedata::Manager::setMessageLogPage = &SetMessageLogPage;
  savedata::Manager::battleRecordLink.readCurrentParty = &ReadCurrentParty;
  savedata::Manager::mapDisplayName = &CurrentPlaceName;
}

Manager::~Manager() {
  // The searches read the scene's meshes: their threads end first.
  delete naviManager;
  naviManager = nullptr;
  InstallMonsterAreaBattleLink(false);
  InstallAiCharaBattleLink(false);
  InstallPlayerLockOnLink(false);
  chara::InstallFieldLink(nullptr);
  graphics::InstallCharaDrawLink(false);
  tenvo::camera::InstallFieldLink(nullptr);
  InstallCombatLink(false);
  Player::InstallBattleLink(false);
  // Cleared only while it is still this file's function, so a hook that someone else has installed
  // since is not lost. The two below follow the same rule.
  if (savedata::Manager::setMessageLogPage == &SetMessageLogPage) savedata::Manager::setMessageLogPage = nullptr;
  if (savedata::Manager::battleRecordLink.readCurrentParty == &ReadCurrentParty) {
    savedata::Manager::battleRecordLink.readCurrentParty = nullptr;
  }
  if (savedata::Manager::mapDisplayName == &CurrentPlaceName) savedata::Manager::mapDisplayName = nullptr;
  EndSceneDraw();
  // The screens list the charas deleted below.
  if (graphics::OffScreenRenderer* offScreen = graphics::OffScreenRenderer::GetInstance()) {
    // The off-screen renderer also drops its pointer to the field renderer here, well before that
    // renderer is finalized at the end.
    offScreen->ReleaseAllScreens();
    offScreen->GetImpl().SetFieldRenderer(nullptr);
  }
  DestroyMenus();
  DestroyTitleMenu();
  wind.Clear();
  // The registry's charas and those waiting for deletion go before the scene, which would
  // otherwise delete the ones it lists.
  {
    DeleteCharasAfterDraw(true);
    plat::ScopedLock lock(charaListLock);
    // A carrier deleted after the chara riding on it would touch that chara again: every rider
    // is let go while all of them still live.
    for (chara::Actor* chara : charas) chara->ReleaseAllAttachObjects();
    for (const PendingDestroy& entry : pendingDestroys) entry.chara->ReleaseAllAttachObjects();
    for (chara::Actor* chara : pendingSceneCharas) {
      bool listed = false;
      // A new chara may be in the registry and still wait for the scene. Such a chara is left to
      // the next loop, since deleting it in both would free it twice.
      for (const chara::Actor* registered : charas) listed |= registered == chara;
      if (!listed) DeleteChara(chara);
    }
    for (chara::Actor* chara : charas) DeleteChara(chara);
    charas.RemoveAll();
    for (const PendingDestroy& entry : pendingDestroys) DeleteChara(entry.chara);
    pendingDestroys.RemoveAll();
    pendingSceneCharas.RemoveAll();
    // The remaining lists are only emptied; their pointers are not used for deletion here.
    loadWaitCharas.RemoveAll();
    updateSnapshot.RemoveAll();
  }
  DeleteCharasAfterDraw(true);
  for (vrx::Actor* actor : pendingSceneRemovals) {
    // The actor leaves its scene before it is deleted, so the scene, deleted further down, holds
    // no pointer to it.
    if (vrx::Scene* owner = actor->GetScene()) owner->RemoveActor(actor, true);
    delete actor;
  }
  pendingSceneRemovals.RemoveAll();
  if (minigames != nullptr) {
    if (const MinigameLink* link = GetMinigameLink()) link->destroy(minigames);
    minigames = nullptr;
  }
  DestroyShopMenu();
  delete effects;
  effects = nullptr;
  for (uint32_t i = 0; i < kMayaScenePlayerCount; ++i) {
    if (mayaScenePlayers[i] == nullptr) continue;
    // The scene lets go of the player before the player is deleted, since the scene itself lives
    // on until SetScene below.
    if (scene_ != nullptr) scene_->SetMayaScenePlayer(i, nullptr);
    delete mayaScenePlayers[i];
    mayaScenePlayers[i] = nullptr;
  }
  for (uint32_t i = 0; i < followerCount && i < kMaxFollowers; ++i) delete followers[i];
  followerCount = 0;
  if (tenvo::camera::Manager* cameras = tenvo::camera::Manager::GetInstance()) {
    // Both controllers are members of this object, so the camera manager must not keep their
    // addresses. A slot that another controller has taken is left alone.
    if (cameras->controllers[0] == &fieldCamera) cameras->controllers[0] = nullptr;
    if (cameras->controllers[1] == &eventCamera) cameras->controllers[1] = nullptr;
  }
  // Deletes the scene and clears the pointers of the renderer and the wind, so the finalizing that
  // follows runs without a scene.
  SetScene(nullptr);
  secondRenderer.Finalize();
  sceneRenderer.Finalize();
  ReleaseCarriedResources();
}

void Manager::Initialize(const graphics::SceneRenderer::InitParam& renderer) {
  // A second call does nothing, so the renderer is not set up twice and the players made below are
  // not replaced.
  if (initialized_) return;
  initialized_ = true;
  graphics::SceneRenderer::InitParam param = renderer;
  // Whatever scene the caller filled in is replaced by the manager's own; the caller's parameters
  // stay unchanged because this is a copy.
  param.scene = scene_;
  sceneRenderer.Initialize(param);
  if (graphics::OffScreenRenderer* offScreen = graphics::OffScreenRenderer::GetInstance()) {
    offScreen->GetImpl().SetFieldRenderer(&sceneRenderer);
  }
  sceneRenderer.shadowPassHookContext = this;
  // The lambda captures nothing, so it fits a plain function pointer; the manager comes back to it
  // through the context set above.
  sceneRenderer.shadowPassHook = [](void* context, vrx::Renderer* target) {
    static_cast<Manager*>(context)->PrepareStaticBatches(target);
  };
  const vrx::Application* application = vrx::Application::GetInstance();
  // Only an application in editor mode goes without minigames; having no application object at all
  // counts as normal play.
  if (application == nullptr || !application->editorMode) {
    const MinigameLink* link = GetMinigameLink();
    minigames = link != nullptr ? link->create() : nullptr;
  }
  tenvo::camera::Manager* cameras = tenvo::camera::Manager::GetInstance();
  if (cameras != nullptr && scene_ != nullptr) scene_->SetCamera(&cameras->camera);
  InstallCameras();
  if (effects == nullptr) effects = new (std::nothrow) EffectController(1, kCommonEffectSlots);
  for (uint32_t i = 0; i < kMayaScenePlayerCount; ++i) {
    auto* player = new (std::nothrow) vrx::MayaScenePlayer();
    // A player that cannot be allocated leaves its slot null, and the destructor skips such slots.
    if (player == nullptr) continue;
    player->SetSpeed(kMayaSceneSpeed);
    if (cameras != nullptr) player->SetCamera(&cameras->camera);
    mayaScenePlayers[i] = player;
    if (scene_ != nullptr) scene_->SetMayaScenePlayer(i, player);
  }
  // The field's one shop screen; without the shop link the first shop asked for says so.
  if (shopMenu == nullptr) {
    // An existing shop menu is kept, and the link is only looked up when there is none.
    if (const ShopMenuLink* link = FindShopMenuLink()) shopMenu = link->create();
  }
}

void Manager::InstallCameras() {
  tenvo::camera::Manager* cameras = tenvo::camera::Manager::GetInstance();
  if (cameras == nullptr) return;
  // The field camera keeps slot 0 out of walls.
  cameras->controllers[0] = &fieldCamera;
  // Binding works in both directions: the camera manager calls the controller, and the controller
  // writes to the slot of the same index. Slot 0 belongs to the field and slot 1 to events.
  fieldCamera.data = &cameras->slots[0];
  cameras->slots[0].collision = true;
  cameras->controllers[1] = &eventCamera;
  eventCamera.data = &cameras->slots[1];
}

void Manager::CreateFieldHud() {
  if (hudLink.create != nullptr) hudLink.create();
}

// Works as a pair: called with true it lets go of what depends on the language, and called with
// false afterwards it builds that again.
void Manager::ReloadLocalizedResources(bool release) {
  if (release) {
    if (hudLink.release != nullptr) hudLink.release();
    // The map scripts belong to the script manager, which reloads them with the language.
    std::fill(std::begin(mapScripts), std::end(mapScripts), nullptr);
    mapScriptCount = 0;
    delete effects;
    effects = nullptr;
    return;
  }
  // The controller must exist before the common effects are loaded; one that is still there is
  // reused.
  if (effects == nullptr) effects = new (std::nothrow) EffectController(1, kCommonEffectSlots);
  LoadCommonEffects();
  CreateFieldHud();
}

bool Manager::PushState(int32_t state) {
  if (stateMachine.PushState(state)) return true;
  VRX_LOG(3, kMessageStateStackFull, state);
  return false;
}

// Enters both states or neither. The lower one is pushed first, so the upper one runs now and the
// lower one follows when it is popped.
bool Manager::PushStates(int32_t lower, int32_t upper) {
  if (!PushState(lower)) return false;
  if (PushState(upper)) return true;
  // Takes the lower state off again when there was room for only one, so a full stack ends as it
  // was before the call.
  stateMachine.PopState();
  return false;
}

// Takes ownership of the new scene and deletes the old one. Nothing may draw during the swap, as
// the renderer gets the new pointer only after the old scene is gone.
void Manager::SetScene(Scene* newScene) {
  if (scene_ == newScene) return;
  // What points into the old scene's actors goes with it.
  ClearObjectRegistry();
  lightTweens.RemoveAll();
  noLoadGroupChanges.RemoveAll();
  if (scene_ != nullptr) {
    // The players belong to the manager and outlive the scene, so they are detached first and
    // attached to the new scene at the end.
    for (uint32_t i = 0; i < kMayaScenePlayerCount; ++i) scene_->SetMayaScenePlayer(i, nullptr);
    // The ambient-sound list points at the scene's actors.
    if (sound::Manager* sounds = sound::Manager::GetInstance()) sounds->GatherEnvSEActors(nullptr);
  }
  delete scene_;
  scene_ = newScene;
  sceneRenderer.SetScene(newScene);
  wind.SetScene(newScene);
  // Before Initialize there are no players yet, and Initialize itself connects the camera and the
  // players to the scene.
  if (scene_ == nullptr || !initialized_) return;
  if (tenvo::camera::Manager* cameras = tenvo::camera::Manager::GetInstance()) scene_->SetCamera(&cameras->camera);
  for (uint32_t i = 0; i < kMayaScenePlayerCount; ++i) scene_->SetMayaScenePlayer(i, mayaScenePlayers[i]);
}

void Manager::DrivePlacedEffects(bool battleActive, float factor) {
  const vmath::Vector4 color = sceneRenderer.sceneColor.current;
  // These are the Rec. 709 luminance weights, which add up to 1. A grey of 0.5 gives 0.5, and the
  // clamp keeps brighter colours from raising the result above 1.
  const float luminance = std::clamp(0.2126f * color.x + 0.7152f * color.y + 0.0722f * color.z, 0.0f, 1.0f);
  // With drawing enabled, a grey of 0.5, w of 0.8 and a factor of 1, the alpha is 0.4. Disabled
  // scene drawing makes it 0.
  const float alpha = (sceneRenderer.sceneDrawEnabled ? 1.0f : 0.0f) * color.w * luminance * factor;
  for (const PlacedEffect& entry : playerLightEffects) {
    // Effects whose alpha a script drives are left out, or this would overwrite the script's
    // value.
    if (entry.actor == nullptr || (entry.driveFlags & PlacedEffect::kDriveScriptAlpha) != 0) continue;
    const bool hidden = battleActive && (entry.driveFlags & PlacedEffect::kDriveHiddenInBattle) != 0;
    entry.actor->alpha.Start(hidden ? 0.0f : alpha, 0.0f, vrx::kKeepEasing);
  }
}

float Manager::PlacedEffectFactor() const {
  // Works as a switch for DrivePlacedEffects: 0 blacks the effects out during an s-craft scene or
  // while the stage-point display flag is set, and 1 leaves their alpha as computed.
  return scraftScene != nullptr || (displayFlags & kDisplayStagePoint) != 0 ? 0.0f : 1.0f;
}

bool Manager::RayCastGround(const vmath::Vector3& position, float* outHeight, vrx::collision::HitResult* outHit,
                            float up, float down, uint32_t mask, const vrx::Actor* ignored) const {
  // Adds only the manager's own scene; the search itself is shared with the chara code.
  return chara::RayCastGround(scene_, position, outHeight, outHit, up, down, mask, ignored);
}

// An index at or past the number of lists means no party, so callers must test for null.
Party* Manager::GetCurrentParty() { return partyIndex < kPartyListCount ? &parties[partyIndex] : nullptr; }

LookPoint* Manager::FindLookPoint(const char* name) const { return FindNamed(runtimeLookPoints, name); }

EventBox* Manager::FindEventBox(const char* name) const { return FindNamed(eventBoxes, name); }

// ---- Map flow, places and map objects ----

bool Manager::IsDelayLoadComplete() const {
  // Without a scene there is nothing to wait for, so a flow waiting on this is not held up.
  if (scene_ == nullptr) return true;
  return scene_->ForEachActor(
      [](vrx::Actor* actor) {
        const auto* object = dynamic_cast<const ObjectActor*>(actor);
        // Actors that are not map objects count as ready, so only a map object with a
        // waitingForDelayLoad other than 0 answers false.
        return object == nullptr || object->waitingForDelayLoad == 0;
      },
      0);
}

void Manager::SetPlaceReference(uint32_t mode, chara::Actor* chara) {
  // A request for the chara mode without a chara is ignored as a whole, so the earlier mode and
  // chara stay in force.
  if (mode == kPlaceAtChara && chara == nullptr) return;
  placeReferenceMode = mode;
  // Other modes drop the chara, so no pointer to it is kept once it is no longer the reference.
  placeReferenceChara = mode == kPlaceAtChara ? chara : nullptr;
}

}  // namespace tenvo::fieldmap
