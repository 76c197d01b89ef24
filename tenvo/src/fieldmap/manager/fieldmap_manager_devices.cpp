// The field's registry of map objects, plants and placed effects: the per-kind lists other code
// walks every frame, filled as the map or a grid cell loads and emptied as a cell unloads, and the
// table rows, look points and minimap icons that belong to the objects.
#include "chara/actor/chara_actor.h"
#include "core/debug/debug_print.h"
#include "core/scene/scene_vfx_actor.h"
#include "datatable/world/datatable_breakobject.h"
#include "datatable/manager/datatable_manager.h"
#include "fieldmap/objects/fieldmap_break_object.h"
#include "fieldmap/objects/fieldmap_healing.h"
#include "fieldmap/actors/fieldmap_look_point.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "fieldmap/objects/fieldmap_object_actor.h"
#include "fieldmap/objects/fieldmap_object_behavior.h"
#include "fieldmap/actors/fieldmap_plant_actor.h"
#include "fieldmap/scene/fieldmap_scene.h"
#include "fieldmap/objects/fieldmap_tbox.h"

namespace tenvo::fieldmap {
namespace {

// Sorts map actors by type hash, and objects also by kind and flags, into lists of bare pointers,
// so one object can sit in several lists. Registration sets up table rows and creates look points;
// unregistration searches the lists again and clears what the player and the charas still hold on
// the actor. It has to run while the actor is still alive, because it reads the actor's type and
// behaviour. Look points made here belong to the manager, go into `runtimeLookPoints` and end in
// `DestroyLookPoint`.
constexpr char kMessageTBoxRowNotFound[] = "宝箱パラメーターが見つかりません(map = %s, obj = %s)";
// The heal machine's look point.
constexpr float kHealPointRadius = 0.5f;
constexpr float kHealPointHeight = 2.0f;
constexpr float kHealMarkerHeight = 1.2f;
// Icons the minimap never shows for a map object.
constexpr int32_t kHiddenIcons[] = {-1, 408, 409};

template <typename T>
void RemoveEvery(vrx::Array<T*>& list, const T* value) {
  // Walks from the back so that an erase leaves the indices still to be visited valid. With [A, B,
  // B] and B, indices 2 and 1 go and 0 stays. The test comes before the decrement, so an empty
  // list ends at once without the unsigned index wrapping.
  for (uint64_t i = list.GetCount(); i-- > 0;) {
    if (list[i] == value) list.Erase(&list[i]);
  }
}

// Finds the box's row by map name and object name. A missing manager or table ends in the same log
// line as a missing row, and the box then gets no `Setup`.
void SetupTBox(const char* map, ObjectActor* object) {
  auto* box = dynamic_cast<TBoxBehavior*>(object->behavior);
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  const datatable::TBoxTable* table = tables != nullptr ? tables->GetTBoxTable() : nullptr;
  const datatable::TBoxParam* row = table != nullptr ? table->FindParam(map, object->GetName()) : nullptr;
  if (row == nullptr) {
    VRX_LOG(3, kMessageTBoxRowNotFound, map, object->GetName());
    return;
  }
  if (box != nullptr) box->Setup(*table, row);
}

bool HiddenIcon(int32_t icon) {
  for (int32_t hidden : kHiddenIcons) {
    if (icon == hidden) return true;
  }
  return false;
}

// The behaviour's look point, which it keeps while the object is on the field.
LookPoint** BehaviorLookPoint(ObjectActor* object) {
  // Returns the address of the behaviour's field, not the point itself, so registration can store
  // through it and unregistration can clear it.
  if (auto* heal = dynamic_cast<HealMachineBehavior*>(object->behavior)) return &heal->lookPoint;
  if (auto* box = dynamic_cast<TBoxBehavior*>(object->behavior)) return &box->lookPoint;
  return nullptr;
}

}  // namespace

// There is no test for an actor that is already listed: registering twice adds two entries, which
// unregistration removes together.
void Manager::RegisterObjectActor(vrx::Actor* actor) {
  if (actor == nullptr) return;
  switch (actor->GetTypeHash()) {
    case ObjectActor::kTypeHash: break;
    case PlantActor::kTypeHash:
      // A plant without the weeding flag is left out of the registry.
      if ((static_cast<PlantActor*>(actor)->flags & PlantActor::kFlagWeeding) != 0) {
        runtimeGrowPlants.PushBack(static_cast<PlantActor*>(actor));
      }
      return;
    case vrx::VFXActor::kTypeHash: playerLightEffects.PushBack(PlacedEffect{static_cast<vrx::VFXActor*>(actor), 0}); return;
    default: return;
  }
  auto* object = static_cast<ObjectActor*>(actor);
  const uint32_t type = object->kind;
  switch (type) {
    // Boxes have no list of their own; they reach only the flag-based lists further down.
    case ObjectActor::kKindTBox: SetupTBox(currentMapName.CStr(), object); break;
    case ObjectActor::kKindHealMachine: {
      LookPoint* point = CreateLookPoint("", object->GetTransform()->position, kHealPointRadius, kHealPointHeight);
      if (point != nullptr) {
        point->lp_type = LookPoint::kTypeHealMachine;
        point->Bind(object);
        point->markerPosition = vmath::Vector3(0.0f, kHealMarkerHeight, 0.0f);
        point->labelKeyHash = HealMachineBehavior::kLabelKeyHash;
      }
      // Stores null when no point could be created, for instance without a scene; the machine is
      // listed all the same.
      if (LookPoint** kept = BehaviorLookPoint(object)) *kept = point;
      healMachines.PushBack(object);
      break;
    }
    case ObjectActor::kKindType6: type6Objects.PushBack(object); break;
    case ObjectActor::kKindDoor: doorObjects.PushBack(object); break;
    case ObjectActor::kKindBreakObject:
      // A break object whose setup fails stays out of `breakObjects`, yet still goes through the
      // flag and minimap steps below.
      if (SetupBreakObject(object)) breakObjects.PushBack(object);
      break;
    default: break;
  }
  const uint32_t flags = object->objectFlags;
  // Either flag is enough to be listed, but `PrepareFieldForBattle` hides only those with
  // `kFlagHideInBattle`, so walkers must test the flag themselves.
  if (type != ObjectActor::kKindDoor && type != ObjectActor::kKindBreakObject &&
      (flags & (ObjectActor::kFlagHideInBattleType | ObjectActor::kFlagHideInBattle)) != 0) {
    flaggedObjects.PushBack(object);
  }
  if ((flags & ObjectActor::kFlagMirror) != 0) mirrorObjects.PushBack(object);
  // Battle start and end walk this list to trade `kFlagNoCollision` for
  // `kFlagBattleCollisionLifted` and back.
  if ((flags & ObjectActor::kFlagSolidInBattle) != 0) blockerObjects.PushBack(object);
  // The minimap keeps one live marker per adapter itself.
  if (object->behavior != nullptr && object->behavior->HasMiniMapIcon() &&
      !HiddenIcon(object->miniMapIcon.GetIconId()) && minimapLink.addAdapter != nullptr) {
    minimapLink.addAdapter(minimapLink.context, &object->miniMapIcon);
  }
}

int32_t Manager::UnregisterObjectActor(vrx::Actor* actor) {
  if (actor == nullptr) return 0;
  // Every list is searched: the flags may have changed since the actor registered.
  switch (actor->GetTypeHash()) {
    case ObjectActor::kTypeHash: {
      auto* object = static_cast<ObjectActor*>(actor);
      // The look point goes first, through `DestroyLookPoint`, which also clears
      // `player.lookPoint`; the `boundActor` test further down therefore can't read a deleted
      // point.
      if (LookPoint** kept = BehaviorLookPoint(object); kept != nullptr && *kept != nullptr) {
        DestroyLookPoint(*kept);
        *kept = nullptr;
      }
      for (vrx::Array<ObjectActor*>* list : {&doorObjects, &breakObjects, &healMachines, &type6Objects,
                                             &flaggedObjects, &mirrorObjects, &blockerObjects}) {
        RemoveEvery(*list, object);
      }
      if (activeMirror == object) activeMirror = nullptr;
      if (player.openedTreasureBox == object) player.openedTreasureBox = nullptr;
      // Asked for without checking whether the icon was ever added, so hidden icons come through
      // here too.
      if (minimapLink.removeAdapter != nullptr) minimapLink.removeAdapter(minimapLink.context, &object->miniMapIcon);
      break;
    }
    case PlantActor::kTypeHash: RemoveEvery(runtimeGrowPlants, static_cast<PlantActor*>(actor)); break;
    case vrx::VFXActor::kTypeHash:
      for (uint64_t i = playerLightEffects.GetCount(); i-- > 0;) {
        // Entries are structs, so the actor pointer inside is compared, which `RemoveEvery` can't
        // do.
        if (playerLightEffects[i].actor == actor) playerLightEffects.Erase(&playerLightEffects[i]);
      }
      break;
    default: break;
  }
  if (player.talkTarget == actor) player.talkTarget = nullptr;
  if (player.lookPoint == actor) player.lookPoint = nullptr;
  // A look point that is merely bound to this actor survives; it only loses the binding.
  if (player.lookPoint != nullptr && player.lookPoint->boundActor == actor) player.lookPoint->boundActor = nullptr;
  // Held to the end of the function, so the chara list can't change under the loop for others who
  // take this lock.
  plat::ScopedLock lock(charaListLock);
  for (chara::Actor* chara : charas) {
    if (chara->mapObjectLink.target == actor) chara->mapObjectLink = chara::Actor::MapObjectLink{};
  }
  return 0;
}

// Drops pointers only: no actor is deleted, and look points, minimap adapters and the player's
// references are left as they are.
void Manager::ClearObjectRegistry() {
  for (vrx::Array<ObjectActor*>* list : {&doorObjects, &breakObjects, &healMachines, &type6Objects, &flaggedObjects,
                                         &mirrorObjects, &blockerObjects}) {
    list->RemoveAll();
  }
  runtimeGrowPlants.RemoveAll();
  playerLightEffects.RemoveAll();
  activeMirror = nullptr;
}

LookPoint* Manager::CreateLookPoint(const char* name, const vmath::Vector3& position, float radius, float height) {
  if (scene_ == nullptr) return nullptr;
  auto* point = new LookPoint();
  if (point == nullptr) return nullptr;
  const vrx::ActorTypeInfo* type = vrx::Actor::FindType(LookPoint::kTypeHash);
  point->SetTypeInfo(type);
  point->SetName(name != nullptr ? name : "");
  if (type != nullptr) point->SetId(static_cast<int32_t>(scene_->IssueActorId(static_cast<int32_t>(type->typeId))));
  point->SetScene(scene_);
  scene_->AddActor(point, vrx::kSceneAddNodeLast);
  point->GetTransform()->position = position;
  // Both positions are set, so the new point doesn't appear to have moved from the origin.
  point->GetTransform()->previousPosition = position;
  point->RefreshTransform();
  point->radius = radius;
  point->height = height;
  runtimeLookPoints.PushBack(point);
  return point;
}

bool Manager::SetupBreakObject(ObjectActor* object) {
  auto* behavior = dynamic_cast<BreakObjectBehavior*>(object->behavior);
  if (behavior == nullptr) return false;
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  const datatable::BreakObjectTable* table = tables != nullptr ? tables->GetBreakObjectTable() : nullptr;
  // Without a table the index becomes `kNoBreakObject`, and the first half of the next test then
  // stops before `table` is dereferenced.
  const uint32_t index = table != nullptr ? table->FindIndex(currentMapName.CStr(), object->GetName()) : datatable::kNoBreakObject;
  // Row and game flag share one index, so it must also fit the flag array: with 10 flags, 9 passes
  // and 10 is refused.
  if (index == datatable::kNoBreakObject || index >= table->GetGameFlags().GetCount()) {
    VRX_LOG(3, kMessageBreakObjectRowNotFound, currentMapName.CStr(), object->GetName());
    return false;
  }
  behavior->Setup(&table->GetData(index), table->GetGameFlags()[index]);
  return true;
}

void Manager::DestroyLookPoint(LookPoint* point) {
  if (point == nullptr) return;
  // The player's examine target is compared against on the next frame: it must not outlive it.
  if (player.lookPoint == point) player.lookPoint = nullptr;
  // The list entry and the scene's reference both go before the delete, so neither is left
  // pointing at freed memory.
  RemoveEvery(runtimeLookPoints, point);
  if (scene_ != nullptr) scene_->RemoveActor(point, true);
  delete point;
}

}  // namespace tenvo::fieldmap
