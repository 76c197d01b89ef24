// The field's places and map scripts: the active scene under the place reference and what
// entering a place sets off (the map script's place hook, the camera distance, the visited
// map-jump spots), running a map-script function, the event boxes along a move and the
// navigation path serving a position.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "battle/manager/battle_manager.h"
#include "camera/camera_manager.h"
#include "chara/actor/chara_actor.h"
#include "core/collision/collision_collider.h"
#include "core/collision/collision_ray.h"
#include "core/graphics/model/dag_node.h"
#include "core/graphics/model/model_instance.h"
#include "core/scene/scene_navigation_path.h"
#include "core/scene/scene_tree.h"
#include "core/math/vrx_transform.h"
#include "datatable/manager/datatable_manager.h"
#include "datatable/world/datatable_mapjump.h"
#include "datatable/world/datatable_place.h"
#include "scenario/scenario_event_kind_link.h"
#include "fieldmap/actors/fieldmap_event_box.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "fieldmap/actors/fieldmap_navigation_path_actor.h"
#include "fieldmap/manager/fieldmap_places.h"
#include "fieldmap/scene/fieldmap_scene.h"
#include "scenario/scenario_flags.h"
#include "sound/sound_manager.h"

namespace tenvo::fieldmap {
namespace {

// While set the place stays as it is.
constexpr uint32_t kFlagPlaceFrozen = 12;
constexpr char kScriptOnChangePlace[] = "system.OnChangePlace";
// The move test: samples a unit, and the most of one move.
constexpr float kSamplesPerUnit = 4.0f;
// At four samples a unit the cap is reached at 25 units; a longer move keeps 100 samples and
// spaces them wider.
constexpr uint32_t kMaxMoveSamples = 100;
// A sample takes the ground's height when it lies this close.
constexpr float kMoveGroundReach = 1.5f;

// False when there is no battle manager. UpdatePlace uses it to hold back the announcement of a
// new place.
bool BattleActiveOrStarting() {
  const battle::Manager* battles = battle::Manager::GetInstance();
  return battles != nullptr && (battles->running != 0 || battles->turnBattleActive != 0);
}

const vrx::Actor* ActorOfHit(const vrx::collision::HitResult& hit) {
  // The cast below is static, so the owner kind has to be tested first; any other owner gives
  // null.
  const vrx::Collider* collider = hit.collider;
  return collider != nullptr && collider->ownerKind == vrx::Collider::kOwnerActor
             ? static_cast<const vrx::Actor*>(collider->owner)
             : nullptr;
}

}  // namespace

// The scene owning the actor's tree node wins over the actor's own scene, but only for a collider
// with one of the two lowest group bits set. With actorScene false, such a collider is the only
// way to a result.
Scene* SceneOfHit(const vrx::Actor* actor, const vrx::Collider* collider, bool actorScene) {
  if (actor == nullptr) return nullptr;
  vrx::Scene* candidate = actorScene ? actor->GetScene() : nullptr;
  vrx::SceneTreeNode* node = actor->GetTreeNode();
  if (collider != nullptr && (collider->group & 0x3u) != 0 && node != nullptr) {
    if (vrx::Scene* owner = node->GetOwnerScene()) candidate = owner;
  }
  // Null, or a scene that is not a field scene, comes out as null here.
  return dynamic_cast<Scene*>(candidate);
}

// An attached chara is placed by the world matrix of its model's root; without a model root, or
// when not attached, the transform's position serves.
vmath::Vector3 PlayerPointOf(chara::Actor* chara) {
  const vrx::DAGNode* root = chara->modelInstance != nullptr ? chara->modelInstance->GetRoot() : nullptr;
  return chara->attachedToChara && root != nullptr ? root->transform.worldMatrix.GetTranslation()
                                                   : chara->GetTransform()->position;
}

// The result points into the scene's own row copy, so it lasts no longer than that copy, and
// callers tell places apart by this address. RetakePlaceRows drops a pointer whose scene has left
// the tree.
const datatable::PlaceTableData* PlaceOf(const vrx::Scene* scene) {
  const auto* field = dynamic_cast<const Scene*>(scene);
  return field != nullptr && field->placeFound ? &field->place : nullptr;
}

bool Manager::CallMapScriptFunction(const char* name, const uint32_t* arguments, uint32_t count) {
  if (name == nullptr || scriptLink == nullptr || scriptLink->callMapScriptFunction == nullptr) return false;
  return scriptLink->callMapScriptFunction(name, arguments, count);
}

// Works on currentPlace, so EnterPlace sets that first. The minimap hook is called even if no flag
// was set, but not when there is no place.
void Manager::MarkVisitedJumpSpots() {
  if (currentPlace == nullptr) return;
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  const datatable::MapJumpTable* table = tables != nullptr ? tables->GetMapJumpTable() : nullptr;
  for (uint32_t i = 0; table != nullptr && i < table->GetSpotCount(); ++i) {
    const datatable::MapJumpSpotData& row = table->GetSpot(i);
    // The row's second field is the place the spot stands in.
    if (row.spotId < 0 || static_cast<uint32_t>(row.region) != currentPlace->id) continue;
    if ((row.letters & datatable::kMapJumpSpotLetterA) != 0) continue;
    // The flag number is the base plus the spot's id, so spot 7 sets base + 7. Negative ids were
    // skipped above, which keeps the cast from wrapping.
    scenario::SetFlag(datatable::kMapJumpUnlockFlag + static_cast<uint32_t>(row.spotId));
  }
  if (minimapLink.notifyNewMapJumpSpots != nullptr) minimapLink.notifyNewMapJumpSpots(minimapLink.context);
}

// Finds the scene under the reference, makes it active and returns its place row, leaving
// currentPlace to the caller. Null stands alike for a frozen place, no root scene and a scene
// without a row.
const datatable::PlaceTableData* Manager::UpdateActivePlace(float blendTime) {
  if (scenario::GetFlag(kFlagPlaceFrozen)) return nullptr;
  if (scene_ == nullptr) return nullptr;
  Scene* candidate = nullptr;
  if (placeReferenceMode == kPlaceAtLeader) {
    chara::Actor* leader = player.chara;
    EventBox* ladder = player.GetLadder();
    if (leader != nullptr && ladder != nullptr) {
      // On a ladder the ground is probed from the ladder's foot (its box stands on its origin).
      chara::Actor::GroundHit probe;
      float height = 0.0f;
      const vmath::Vector3 foot = ladder->GetTransform()->worldMatrix.GetTranslation();
      leader->ProbeGround(foot, &height, kPlaceProbeUp, &probe);
      candidate = SceneOfHit(probe.groundActor, probe.groundCollider, true);
    } else if (leader != nullptr) {
      // The leader's last ground hit is reused; a new probe is made only when that hit has no
      // actor.
      const chara::Actor::GroundHit& last = leader->groundHit;
      if (last.groundActor != nullptr) {
        candidate = SceneOfHit(last.groundActor, last.groundCollider, true);
      } else {
        chara::Actor::GroundHit probe;
        float height = 0.0f;
        leader->ProbeGround(leader->GetTransform()->position, &height, kPlaceProbeUp, &probe);
        candidate = SceneOfHit(probe.groundActor, probe.groundCollider, true);
      }
      // With no scene found under a leader off the ladder, the current place holds and the active
      // scene is left alone, instead of falling back to the root scene's place.
      if (candidate == nullptr && currentPlace != nullptr) return currentPlace;
    }
  } else {
    // The camera (its eye, else its target) or the reference chara; mode 2 without one has none.
    vmath::Vector3 points[2];
    // A count left at 0 skips the loop, and the root scene's place is returned.
    uint32_t count = 0;
    if (placeReferenceMode == kPlaceAtCamera) {
      if (const camera::Manager* cameras = camera::Manager::GetInstance()) {
        points[count++] = cameras->camera.eye;
        points[count++] = cameras->camera.target;
      }
    } else if (placeReferenceMode == kPlaceAtChara && placeReferenceChara != nullptr) {
      points[count++] = placeReferenceChara->GetTransform()->position;
    }
    for (uint32_t i = 0; i < count; ++i) {
      vrx::collision::HitResult hit{};
      float height = 0.0f;
      if (!RayCastGround(points[i], &height, &hit, kPlaceProbeUp, kPlaceProbeDown, kPlaceProbeMask, nullptr)) continue;
      candidate = SceneOfHit(ActorOfHit(hit), hit.collider, false);
      // The first point with ground below it decides, even if its hit leads to no field scene; the
      // next point is tried only when the ray misses.
      break;
    }
  }
  // The root scene's row is returned without a SetActiveScene call, so the active scene and
  // cutBlendFactor stay as they are.
  if (candidate == nullptr) return PlaceOf(scene_);
  // A negative blendTime leaves the choice to this line: 1.0 outside events, cutBlendFactor during
  // one. RenderField zeroes that factor on a camera cut, so a scene change after a cut in an event
  // gets time 0.
  const float time = blendTime >= 0.0f ? blendTime : (eventlink::CurrentKind() != 0 ? cutBlendFactor : 1.0f);
  // The factor returns to 1 only when SetActiveScene reports true; until then a cut's 0 waits for
  // a later call.
  if (scene_->SetActiveScene(candidate, time)) cutBlendFactor = 1.0f;
  return PlaceOf(candidate);
}

// Has to run before EnterPlace, because the old id is read from currentPlace. Id 0 stands for no
// place on either side.
void Manager::AnnouncePlaceChange(const datatable::PlaceTableData* place, float blendTime) {
  // The place's music first, then its environment sounds, then the scripts.
  const int32_t ids[2] = {currentPlace != nullptr ? static_cast<int32_t>(currentPlace->id) : 0,
                          place != nullptr ? static_cast<int32_t>(place->id) : 0};
  if (sound::Manager* sounds = sound::Manager::GetInstance()) {
    sounds->music.PlayMapBGMByPlace(ids[1]);
    sounds->ChangeEnvSE(ids[0], ids[1]);
  }
  // The script receives the old place's id first, then the new one's.
  CallScript(kScriptOnChangePlace, ids, 2);
  // A negative blendTime counts as 0 here, unlike in UpdateActivePlace, where it can become 1.0.
  fieldCamera.charaDistance.Start(GetCameraCharaDistance(), blendTime > 0.0f ? blendTime : 0.0f, vrx::kKeepEasing);
}

// The battle manager is told on every call, changed or not. On a change to no place the scenario
// flag keeps its last value.
void Manager::EnterPlace(const datatable::PlaceTableData* place, bool changed, bool markSpots) {
  // The player's place parameter and ability come with the player controller.
  if (changed && place != nullptr) SetScenarioFlag(kPlaceScenarioFlag, (place->letters & datatable::kPlaceLetterA) != 0);
  currentPlace = place;
  if (battle::Manager* battles = battle::Manager::GetInstance()) battles->OnEnterArea(place, changed);
  if (markSpots) MarkVisitedJumpSpots();
}

void Manager::UpdatePlace(float blendTime) {
  if (scenario::GetFlag(kFlagPlaceFrozen) || GetCurrentState() == kStateTitle) return;
  const datatable::PlaceTableData* place = UpdateActivePlace(blendTime);
  if (eventlink::CurrentKind() != 0) {
    // During an event the place is taken silently: no music, script, battle call or jump spots.
    // Once the event ends, the same place no longer counts as a change.
    currentPlace = place;
    return;
  }
  const bool changed = place != currentPlace;
  // In a battle a change is still entered, with changed true, but it is neither announced nor are
  // its jump spots marked.
  const bool notify = changed && !BattleActiveOrStarting();
  if (notify) AnnouncePlaceChange(place, blendTime);
  EnterPlace(place, changed, notify);
}

void Manager::RefreshPlace() {
  if (scene_ != nullptr) scene_->BlendToShownScene(0.0f);
  if (placeReferenceMode == kPlaceAtLeader) {
    if (chara::Actor* leader = player.chara) {
      vrx::Transform* transform = leader->GetTransform();
      // Levelling the previous position with the current one leaves no movement between them when
      // the model is updated with zero time, ahead of the place lookup.
      transform->previousPosition = transform->position;
      leader->UpdateModel(0.0f);
    }
  }
  // Unlike the frame's update, the hook runs during events and battles too.
  const datatable::PlaceTableData* place = UpdateActivePlace(0.0f);
  const bool changed = place != currentPlace;
  if (changed) AnnouncePlaceChange(place, 0.0f);
  EnterPlace(place, changed, changed && place != nullptr);
}

namespace {

// Whether `place` is the row copy of the scene or of a scene under it that has one.
bool HoldsPlaceRow(const vrx::Scene* scene, const datatable::PlaceTableData* place) {
  // Addresses are compared, not ids, and nothing is read through `place`, so a pointer into a
  // scene that has since gone can still be tested.
  const auto* field = dynamic_cast<const Scene*>(scene);
  if (field != nullptr && field->placeFound && &field->place == place) return true;
  for (const vrx::Scene* child : scene->GetChildScenes()) {
    if (HoldsPlaceRow(child, place)) return true;
  }
  return false;
}

}  // namespace

// Keeps currentPlace pointing into a row of the present scene tree. Once it is cleared, the next
// place UpdatePlace finds counts as a change, with old id 0.
void Manager::RetakePlaceRows() {
  if (scene_ == nullptr) {
    currentPlace = nullptr;
    return;
  }
  scene_->LookUpPlaceParam();
  if (currentPlace != nullptr && !HoldsPlaceRow(scene_, currentPlace)) currentPlace = nullptr;
}

// Boxes are sorted once by their distance from the start of the move, then every sample is offered
// to all of them in that order.
void Manager::CheckEventBoxesAlongMove(const vmath::Vector3& from, const vmath::Vector3& to, int32_t mode) {
  eventBoxWork.RemoveAll();
  for (EventBox* box : eventBoxes) {
    if (box == nullptr || (box->flag & EventBox::kFlagNotLive) != 0) continue;
    // A box without a collider gets distance 0 and so sorts to the front.
    const float distance = box->collider != nullptr ? vmath::Length(box->collider->GetClosestPoint(from) - from) : 0.0f;
    eventBoxWork.PushBack(EventBoxDistance{box, distance});
  }
  // The stable sort keeps boxes at equal distance in the order of eventBoxes.
  std::stable_sort(eventBoxWork.begin(), eventBoxWork.end(),
                   [](const EventBoxDistance& a, const EventBoxDistance& b) { return a.distance < b.distance; });
  const float length = vmath::Length(to - from);
  // A move of 2 units gives 8 samples; one of 0.25 or less gives a single sample. The inner
  // minimum bounds the float before the cast, which would be undefined for a value beyond
  // uint32_t.
  const uint32_t samples =
      length > 0.0f ? std::min(static_cast<uint32_t>(std::ceil(std::min(length * kSamplesPerUnit, 1e6f))), kMaxMoveSamples)
                    : 1;
  for (uint32_t i = 0; i < samples; ++i) {
    // Dividing by samples - 1 puts the first sample on `from` and the last on `to`. A single
    // sample would divide by zero, so it takes `from` directly.
    vmath::Vector3 point = samples == 1 ? from : from + (to - from) * (static_cast<float>(i) / static_cast<float>(samples - 1));
    float ground = 0.0f;
    // On a ladder the sample keeps its own height and is not pulled to the ground.
    if (!player.IsOnLadder() &&
        RayCastGround(point, &ground, nullptr, kPlaceProbeUp, kPlaceProbeDown, kPlaceProbeMask, nullptr) &&
        std::fabs(ground - point.y) <= kMoveGroundReach) {
      point.y = ground;
    }
    for (const EventBoxDistance& entry : eventBoxWork) {
      // The flag is tested again because an earlier touch in this loop may have changed it since
      // the list was built.
      if ((entry.box->flag & EventBox::kFlagNotLive) == 0) entry.box->CheckTouch(&point, static_cast<uint8_t>(mode));
    }
  }
}

const vrx::SceneNavigationPath* Manager::FindNavigationPathAt(const vmath::Vector3& position) const {
  // A lone path is returned whatever the position, and may be null.
  if (navigationPaths.GetCount() == 1) return navigationPaths[0]->navigationPath;
  const vrx::SceneNavigationPath* holding = nullptr;
  for (const NavigationPathActor* actor : navigationPaths) {
    const vrx::SceneNavigationPath* path = actor->navigationPath;
    if (path == nullptr) continue;
    // A path without cells has no cell to look in.
    if (path->GetCellSize() > 0.0f &&
        path->FindNode(path->GetCellX(position.x), position.y, path->GetCellZ(position.z), -1.0f) != nullptr) {
      return path;
    }
    // Only a fallback: a cell found in any path returns at once, and among several actors
    // containing the point the last one wins.
    if (actor->ContainsPoint(position)) holding = path;
  }
  return holding;
}

void Manager::LoadFromSaveData(const char* mapName) {
  // The mode is set before MapJump so that it is in force during the call. An unchanged `busy`
  // afterwards is taken to mean no load began, and the former mode is put back.
  const MapLoadMode before = loadMode;
  const uint32_t busyBefore = busy;
  loadMode = MapLoadMode::FromSaveData;
  MapJump(mapName, nullptr, vmath::Vector3(0.0f, 0.0f, 0.0f), 0.0f, 0);
  if (busy == busyBefore) loadMode = before;
}

}  // namespace tenvo::fieldmap
