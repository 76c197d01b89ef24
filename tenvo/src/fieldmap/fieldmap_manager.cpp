/*
 * Owns the field scene and the charas made for it, and turns requests from scripts, events and
 * menus into stored work. Map jumps, environment changes and group changes share one request word:
 * while it is not 0, new ones are dropped, and the latter two also queue field states to be
 * carried out in order. Charas are found, added and removed under charaLock, since a loading
 * thread may add them. The chara and camera code reach back through two tables of plain functions,
 * installed by the constructor and removed by the destructor. Lists pointing into the scene are
 * emptied before it is deleted.
 */
#include "fieldmap/fieldmap_manager.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <limits>

#include "camera/camera_field_link.h"
#include "camera/camera_manager.h"
#include "chara/chara_actor.h"
#include "chara/chara_links.h"
#include "core/debug/debug_print.h"
#include "core/scene/scene_light_actor.h"
#include "core/scene/scene_vfx_actor.h"
#include "core/vrx_math.h"
#include "datatable/datatable_manager.h"
#include "datatable/datatable_mapjump.h"
#include "fieldmap/fieldmap_event_box.h"
#include "fieldmap/fieldmap_look_point.h"
#include "fieldmap/fieldmap_object_actor.h"
#include "fieldmap/fieldmap_scene.h"
#include "platform/plat_clock.h"

namespace tenvo::fieldmap {
namespace {

// Walks in list order and steps over null entries, so the earlier of two actors with the same name
// wins.
template <typename T>
T* FindNamed(const vrx::Array<T*>& list, const char* name) {
  if (name == nullptr) return nullptr;
  for (T* actor : list) {
    if (actor != nullptr && std::strcmp(actor->GetName(), name) == 0) return actor;
  }
  return nullptr;
}

// The integer division drops the fraction: a counter of 25,000,000 at 10,000,000 per second gives
// 2. A frequency of 0 gives 0 instead of dividing by it.
uint32_t WholeCounterSeconds() {
  const uint64_t frequency = plat::GetPerformanceFrequency();
  return frequency != 0 ? static_cast<uint32_t>(plat::GetPerformanceCounter() / frequency) : 0;
}

}  // namespace

// The comparison needs the old value, so it comes before the store. The flag is only raised here,
// never lowered, so a later call with an equal value does not hide an earlier change.
void FadeParameter::SetValue(float newValue) {
  if (std::fabs(newValue - value) > std::numeric_limits<float>::epsilon()) changed = true;
  value = newValue;
}

namespace {

// The link functions look the manager up on each call instead of keeping a pointer, and do nothing
// when there is none.
void LockFieldCharaList() {
  if (Manager* field = Manager::GetInstance()) field->charaLock.Lock();
}

void UnlockFieldCharaList() {
  if (Manager* field = Manager::GetInstance()) field->charaLock.Unlock();
}

void DestroyFieldChara(chara::Actor* chara) {
  if (Manager* field = Manager::GetInstance()) field->DestroyChara(chara);
}

// Leaves *flags untouched when it returns false: without a manager, with a party index out of
// range, or when the chara is not in the current party.
bool FieldPartyEntryFlags(uint32_t chrId, uint32_t* flags) {
  Manager* field = Manager::GetInstance();
  const Party* party = field != nullptr ? field->GetCurrentParty() : nullptr;
  const int32_t at = party != nullptr ? party->Find(static_cast<int32_t>(chrId)) : -1;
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

// The wind's environment, its sampling and the level-of-detail blend come with the field scene.
chara::FieldLink MakeCharaFieldLink() {
  chara::FieldLink link;
  link.lockCharaList = &LockFieldCharaList;
  link.unlockCharaList = &UnlockFieldCharaList;
  link.destroyChara = &DestroyFieldChara;
  link.partyEntryFlags = &FieldPartyEntryFlags;
  link.isArmedArea = &FieldIsArmedArea;
  return link;
}

// Handed over by address in the Manager constructor, so it has static storage and outlives the
// manager that installs it.
const chara::FieldLink kCharaFieldLink = MakeCharaFieldLink();

// The cameras keep out of the loaded map's collision and save its field of view.
vrx::Scene* CameraCollisionScene() {
  const Manager* field = Manager::GetInstance();
  return field != nullptr ? field->GetScene() : nullptr;
}

// Without a scene *out is not written, so the caller has to test the result before reading it.
bool CameraSceneFov(float* out) {
  const Manager* field = Manager::GetInstance();
  const Scene* scene = field != nullptr ? field->GetScene() : nullptr;
  if (scene == nullptr) return false;
  *out = scene->cameraFov;
  return true;
}

const tenvo::camera::FieldLink kCameraFieldLink{&CameraCollisionScene, &CameraSceneFov};

}  // namespace

Manager::Manager() : random(WholeCounterSeconds()) {
  chara::InstallFieldLink(&kCharaFieldLink);
  tenvo::camera::InstallFieldLink(&kCameraFieldLink);
  // The field camera drives camera slot 0 and keeps it out of walls.
  if (tenvo::camera::Manager* cameras = tenvo::camera::Manager::GetInstance()) {
    cameras->controllers[0] = &camera;
    camera.data = &cameras->slots[0];
    cameras->slots[0].collision = true;
  }
}

// The links go first, so that neither the chara nor the camera code is handed this manager's
// functions while its parts are torn down.
Manager::~Manager() {
  chara::InstallFieldLink(nullptr);
  tenvo::camera::InstallFieldLink(nullptr);
  DestroyMenus();
  if (tenvo::camera::Manager* cameras = tenvo::camera::Manager::GetInstance()) {
    // Cleared only while it still points at this camera; a controller that has since taken slot 0
    // stays in place.
    if (cameras->controllers[0] == &camera) cameras->controllers[0] = nullptr;
  }
  SetScene(nullptr);
  secondRenderer.Finalize();
  renderer.Finalize();
  // DestroyChara takes a chara out of this list before deleting it, so what is left here is
  // deleted once. The destroyed listener is not called for these.
  for (chara::Actor* made : madeCharas_) delete made;
}

void Manager::SetScene(Scene* newScene) {
  // Setting the current scene again has to stop here: going on would delete it and then store the
  // dangling pointer.
  if (scene_ == newScene) return;
  // What points into the old scene's actors goes with it.
  placedEffects.RemoveAll();
  lightIntensities.RemoveAll();
  doors.RemoveAll();
  breakObjects.RemoveAll();
  healMachines.RemoveAll();
  delete scene_;
  scene_ = newScene;
  renderer.SetScene(newScene);
}

// Kinds other than 1 change nothing. For kind 1 the scene colour is reset even without a scene,
// while the camera and environment steps need one.
void Manager::OnEventEnd(uint32_t kind, bool /*seamless*/) {
  if (kind != 1) return;
  if (scene_ != nullptr) {
    camera.SetAtOnce(GetCameraCharaDistance(), vmath::Vector3(scene_->lookOffsetX, scene_->lookOffsetY, 0.0f),
                     scene_->cameraPitch);
    scene_->environmentOverride.Reset();
  }
  renderer.ResetSceneColor();
}

// The weights are the Rec. 709 luminance of the colour. A grey of 0.5 with alpha 0.8 and factor 1
// gives 0.5 x 0.8 = 0.4. The clamp keeps a colour brighter than white from raising the alpha;
// colour alpha and factor are not clamped.
void Manager::DrivePlacedEffects(bool battleActive, float factor) {
  const vmath::Vector4 color = renderer.sceneColor.current;
  const float luminance = std::clamp(0.2126f * color.x + 0.7152f * color.y + 0.0722f * color.z, 0.0f, 1.0f);
  const float alpha = (renderer.sceneDrawEnabled ? 1.0f : 0.0f) * color.w * luminance * factor;
  for (const PlacedEffect& entry : placedEffects) {
    if (entry.actor == nullptr || (entry.driveFlags & PlacedEffect::kDriveScriptAlpha) != 0) continue;
    const bool hidden = battleActive && (entry.driveFlags & PlacedEffect::kDriveHiddenInBattle) != 0;
    // A duration of 0 applies the alpha at once.
    entry.actor->alpha.Start(hidden ? 0.0f : alpha, 0.0f, vrx::kKeepEasing);
  }
}

bool Manager::SetDynamicLightIntensity(const char* name, float intensity, float time, int32_t easing) {
  if (scene_ == nullptr || name == nullptr) return false;
  vrx::FadingLight* light = nullptr;
  // The callback returns true to go on and false to stop. An actor that has the name but is
  // neither kind of light does not end the search, so a light further on can still match.
  scene_->ForEachActor(
      [&](vrx::Actor* actor) {
        if (std::strcmp(actor->GetName(), name) != 0) return true;
        if (actor->GetTypeHash() == vrx::PointLightActor::kTypeHash) {
          light = static_cast<vrx::PointLightActor*>(actor)->light;
        } else if (actor->GetTypeHash() == vrx::SpotLightActor::kTypeHash) {
          light = static_cast<vrx::SpotLightActor*>(actor)->light;
        } else {
          return true;
        }
        return false;
      },
      0);
  if (light == nullptr) return false;
  LightIntensityTween* entry = nullptr;
  // One tween per light: a second call for the same light reuses its entry, so two eases do not
  // write to it in the same step.
  for (LightIntensityTween& tween : lightIntensities) {
    if (tween.light == light) entry = &tween;
  }
  if (entry == nullptr) {
    lightIntensities.PushBack(LightIntensityTween{light, {}});
    // Taken from the array after the append, because growing it may move the entries.
    entry = &lightIntensities[lightIntensities.GetCount() - 1];
  }
  // The ease starts from what the light shows now, so a call in the middle of a running ease
  // continues without a jump.
  entry->intensity.current = light->intensity;
  entry->intensity.Start(intensity, time, easing);
  light->intensity = entry->intensity.current;
  return true;
}

void Manager::UpdateLightIntensities(float dt) {
  // Walks from the end because finished entries are erased on the way; an erase at i then disturbs
  // only entries already stepped.
  for (uint64_t i = lightIntensities.GetCount(); i-- > 0;) {
    LightIntensityTween& entry = lightIntensities[i];
    entry.intensity.Update(dt);
    // Written before the finished test, so the light gets the final value before its entry goes.
    entry.light->intensity = entry.intensity.current;
    if (entry.intensity.IsFinished()) lightIntensities.Erase(&entry);
  }
}

Party* Manager::GetCurrentParty() { return partyIndex < kPartyListCount ? &parties[partyIndex] : nullptr; }

// charaLock is recursive, so a caller that already holds it for a longer walk may call this.
chara::Actor* Manager::FindChara(int32_t chrId) {
  plat::ScopedLock lock(charaLock);
  for (chara::Actor* actor : charas) {
    if (actor != nullptr && static_cast<int32_t>(actor->chrId) == chrId) return actor;
  }
  return nullptr;
}

// Works in two parts: the chara leaves both lists under the lock, then the listener is told and
// the chara deleted with that lock released. By then FindChara can no longer return it.
void Manager::DestroyChara(chara::Actor* chara) {
  if (chara == nullptr) return;
  {
    plat::ScopedLock lock(charaLock);
    chara::Actor** found = nullptr;
    for (chara::Actor*& entry : charas) {
      if (entry == chara) found = &entry;
    }
    // Only the pointer has been compared so far, so a second call with a chara already destroyed
    // ends here without touching its memory.
    if (found == nullptr) return;
    charas.Erase(found);
    for (chara::Actor*& made : madeCharas_) {
      if (made == chara) {
        madeCharas_.Erase(&made);
        break;
      }
    }
  }
  if (placeReferenceChara == chara) placeReferenceChara = nullptr;
  // Runs before the delete, so the listener receives a chara that still exists.
  if (charaDestroyedListener != nullptr) charaDestroyedListener(charaDestroyedContext, chara);
  delete chara;
}

LookPoint* Manager::FindLookPoint(const char* name) const { return FindNamed(lookPoints, name); }

EventBox* Manager::FindEventBox(const char* name) const { return FindNamed(eventBoxes, name); }

void Manager::MapJump(const char* map, const char* entry, const vmath::Vector3& position, float yaw, uint32_t flags) {
  if (requestWord != 0 || map == nullptr) return;
  char lower[32] = {};
  // Stops one short of the buffer to keep the closing zero: at most 31 characters of the name are
  // kept.
  for (uint32_t i = 0; i + 1 < sizeof lower && map[i] != '\0'; ++i) {
    // The cast to unsigned char is needed because tolower is undefined for negative values other
    // than EOF.
    lower[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(map[i])));
  }
  mapJumpRequest.map = lower;
  mapJumpRequest.entry = entry != nullptr ? entry : "";
  mapJumpRequest.position = position;
  mapJumpRequest.yaw = yaw;
  mapJumpRequest.flags = flags;
  // With flag 0x10 the jump is stored but the request word stays 0, so a later MapJump may still
  // overwrite it.
  if ((flags & kJumpNoRequestBit) == 0) requestWord |= kRequestMapJump;
}

bool Manager::MapJumpToSpot(uint32_t spotId) {
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  const datatable::MapJumpTable* table = tables != nullptr ? tables->GetMapJumpTable() : nullptr;
  // Ids beyond the i32 range name no row.
  const datatable::MapJumpSpotData* row =
      table != nullptr && spotId <= static_cast<uint32_t>(std::numeric_limits<int32_t>::max())
          ? table->FindSpot(static_cast<int32_t>(spotId), placeJumpVariant)
          : nullptr;
  // A row without a destination map cannot be jumped to.
  if (row == nullptr || row->destinationMap == nullptr) return false;
  lastJumpSpot = spotId;
  const char* map = row->destinationMap;
  // The two flag words differ only in 0x20, the re-initialise bit, which is added when the
  // destination is the map already loaded.
  const uint32_t flags = std::strcmp(map, mapName.CStr()) == 0 ? kJumpToSpotOnThisMap : kJumpToSpot;
  // The table holds degrees and MapJump takes radians: 90 becomes about 1.571.
  const float yaw = row->facingDegrees * vrx::kDegreesToRadians;
  MapJump(map, nullptr, vmath::Vector3(row->position[0], row->position[1], row->position[2]), yaw, flags);
  return true;
}

bool Manager::OpenMessageLogMenu() {
  // The message-log menu comes with the game UI; until it exists the log does not open.
  VRX_LOG(3, kMessageNoMessageLogMenu);
  return false;
}

// ---- Characters made by the field ----

chara::Actor* Manager::CreateChara(uint32_t chrId) {
  chara::Actor* chara = new chara::Actor();
  // The id is set before the chara enters the list, so a FindChara on another thread does not meet
  // it without one.
  chara->chrId = chrId;
  plat::ScopedLock lock(charaLock);
  charas.PushBack(chara);
  madeCharas_.PushBack(chara);
  return chara;
}

}  // namespace tenvo::fieldmap

// ---- Map flow, places and scene-tree groups ----
namespace tenvo::fieldmap {

// An id of 254 is replaced before it is stored: if the event answers 3, requestedEnvironment
// becomes 3, bit 0x4 is set and states 17 and then 15 are queued.
void Manager::ChangeEnvironment(uint32_t id) {
  if (requestWord != 0 || id == kEnvironmentNone) return;
  if (id == kEnvironmentOfEvent) {
    const int32_t environment = eventEnvironment != nullptr ? eventEnvironment() : -1;
    if (environment < 0) {
      VRX_LOG(3, kMessageEnvironmentOutsideEvent);
      return;
    }
    id = static_cast<uint32_t>(environment);
  }
  requestedEnvironment = id;
  requestWord |= kRequestEnvironment;
  QueueFieldState(kFieldStateChangeEnvironment);
  QueueFieldState(kFieldStateWaitGrids);
}

// The last request for a node wins: hiding and then showing it leaves one entry with hidden 0.
// Nothing changes in the scene until RequestApplyGroups queues the work.
void Manager::RequestGroupHidden(vrx::SceneTreeNode* node, bool hidden) {
  if (node == nullptr) return;
  for (GroupChange& change : pendingGroups) {
    if (change.node == node) {
      change.hidden = hidden ? 1 : 0;
      return;
    }
  }
  pendingGroups.PushBack(GroupChange{node, static_cast<uint8_t>(hidden ? 1 : 0)});
}

bool Manager::RequestApplyGroups() {
  if (requestWord != 0 || pendingGroups.IsEmpty()) return false;
  requestWord |= kRequestGroups;
  QueueFieldState(kFieldStateApplyGroups);
  QueueFieldState(kFieldStateWaitGrids);
  return true;
}

// States are kept in the order they were added; with eight waiting, the ninth is refused and the
// queue stays as it was.
bool Manager::QueueFieldState(int32_t state) {
  if (queuedStateCount >= kMaxQueuedStates) {
    VRX_LOG(3, kMessageStateQueueFull, state);
    return false;
  }
  queuedStates[queuedStateCount++] = state;
  return true;
}

// The callback stops the walk at the first map object still waiting, and the walk's own result is
// the answer. Without a scene there is nothing to wait for, hence true.
bool Manager::IsDelayLoadComplete() const {
  if (scene_ == nullptr) return true;
  return scene_->ForEachActor(
      [](vrx::Actor* actor) {
        const auto* object = dynamic_cast<const ObjectActor*>(actor);
        return object == nullptr || object->waitingForDelayLoad == 0;
      },
      0);
}

// Mode 2 without a chara keeps the previous reference whole. The other modes clear the pointer, so
// no chara from an earlier call lingers.
void Manager::SetPlaceReference(uint32_t mode, chara::Actor* chara) {
  if (mode == kPlaceAtChara && chara == nullptr) return;
  placeReferenceMode = mode;
  placeReferenceChara = mode == kPlaceAtChara ? chara : nullptr;
}

void Manager::ApplyNpcTable() { VRX_LOG(3, kMessageNotBuilt, "ApplyNpcTable"); }

void Manager::SetupMapMonsters(uint32_t) { VRX_LOG(3, kMessageNotBuilt, "SetupMapMonsters"); }

void Manager::PlacePartyAtEntry() { VRX_LOG(3, kMessageNotBuilt, "PlacePartyAtEntry"); }

void Manager::SetupFieldItems() { VRX_LOG(3, kMessageNotBuilt, "SetupFieldItems"); }

}  // namespace tenvo::fieldmap
