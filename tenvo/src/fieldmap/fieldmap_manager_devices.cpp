// The field map's lists of map objects by behaviour kind and their set-up from the tables, and the
// registration of the actors of grid cells that load and unload.
#include "core/debug/debug_print.h"
#include "core/scene/scene_vfx_actor.h"
#include "datatable/datatable_breakobject.h"
#include "datatable/datatable_manager.h"
#include "fieldmap/fieldmap_break_object.h"
#include "fieldmap/fieldmap_look_point.h"
#include "fieldmap/fieldmap_manager.h"
#include "fieldmap/fieldmap_object_actor.h"
#include "fieldmap/fieldmap_plant_actor.h"
#include "fieldmap/fieldmap_scene.h"
#include "fieldmap/fieldmap_tbox.h"

namespace tenvo::fieldmap {
namespace {

constexpr char kMessageTBoxRowNotFound[] = "宝箱パラメーターが見つかりません(map = %s, obj = %s)";

// Kinds outside these three give null, and RegisterMapObject then lists the object nowhere. That
// is how a treasure box goes through: it gets its table row but no list entry.
vrx::Array<ObjectActor*>* ListOfKind(Manager* field, uint32_t kind) {
  switch (kind) {
    case ObjectActor::kKindDoor: return &field->doors;
    case ObjectActor::kKindBreakObject: return &field->breakObjects;
    case ObjectActor::kKindHealMachine: return &field->healMachines;
    default: return nullptr;
  }
}

// Takes out the first entry equal to the value and leaves the list alone when there is none. It
// must return straight after the erase, because the loop's iterators can't be trusted once the
// array has changed.
template <typename T>
void EraseValue(vrx::Array<T*>& list, const T* value) {
  for (T*& entry : list) {
    if (entry == value) {
      list.Erase(&entry);
      return;
    }
  }
}

// A missing behaviour, a behaviour of another class or a missing table ends this quietly; only a
// table without a row for this map and object name is logged.
void SetupTBox(const char* map, ObjectActor* object) {
  auto* box = dynamic_cast<TBoxBehavior*>(object->behavior);
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  const datatable::TBoxTable* table = tables != nullptr ? tables->GetTBoxTable() : nullptr;
  if (box == nullptr || table == nullptr) return;
  const datatable::TBoxParam* row = table->FindParam(map, object->GetName());
  if (row == nullptr) {
    VRX_LOG(3, kMessageTBoxRowNotFound, map, object->GetName());
    return;
  }
  box->Setup(*table, row);
}

}  // namespace

void Manager::RegisterMapObject(ObjectActor* object) {
  if (object == nullptr) return;
  // Listing doesn't depend on the set-up below: a break object whose row is missing still stands
  // in breakObjects.
  if (vrx::Array<ObjectActor*>* list = ListOfKind(this, object->kind)) list->PushBack(object);
  if (object->kind == ObjectActor::kKindBreakObject && object->behavior != nullptr) SetupBreakObject(object);
  if (object->kind == ObjectActor::kKindTBox) SetupTBox(currentMapName.CStr(), object);
}

// Tries each list whatever the object's kind, so an object that was never listed passes through
// without effect.
void Manager::UnregisterMapObject(ObjectActor* object) {
  for (vrx::Array<ObjectActor*>* list : {&doors, &breakObjects, &healMachines}) EraseValue(*list, object);
  // The player's pointer has to go with the object, or it would outlive the registration.
  if (player.openedTreasureBox == object) player.openedTreasureBox = nullptr;
}

void Manager::RegisterObjectActor(vrx::Actor* actor) {
  if (actor == nullptr) return;
  // The type hash settles the class, which is what makes the static casts below valid. Actors of
  // other types are ignored.
  switch (actor->GetTypeHash()) {
    case ObjectActor::kTypeHash: RegisterMapObject(static_cast<ObjectActor*>(actor)); break;
    case PlantActor::kTypeHash: plants.PushBack(static_cast<PlantActor*>(actor)); break;
    case vrx::VFXActor::kTypeHash: RegisterPlacedEffect(static_cast<vrx::VFXActor*>(actor)); break;
    default: break;
  }
}

void Manager::UnregisterObjectActor(vrx::Actor* actor) {
  if (actor == nullptr) return;
  switch (actor->GetTypeHash()) {
    case ObjectActor::kTypeHash: UnregisterMapObject(static_cast<ObjectActor*>(actor)); break;
    case PlantActor::kTypeHash: EraseValue(plants, static_cast<PlantActor*>(actor)); break;
    case vrx::VFXActor::kTypeHash: UnregisterPlacedEffect(static_cast<vrx::VFXActor*>(actor)); break;
    default: break;
  }
}

bool Manager::SetupBreakObject(ObjectActor* object) {
  auto* behavior = dynamic_cast<BreakObjectBehavior*>(object->behavior);
  if (behavior == nullptr) return false;
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  const datatable::BreakObjectTable* table = tables != nullptr ? tables->GetBreakObjectTable() : nullptr;
  const uint32_t index = table != nullptr ? table->FindIndex(currentMapName.CStr(), object->GetName()) : datatable::kNoBreakObject;
  // Without a table the index is already kNoBreakObject, so the first test keeps the second from
  // reading a null table. The index must also fit the game flags: with 10 flags, index 9 passes
  // and 10 is refused.
  if (index == datatable::kNoBreakObject || index >= table->GetGameFlags().GetCount()) {
    VRX_LOG(3, kMessageBreakObjectRowNotFound, currentMapName.CStr(), object->GetName());
    return false;
  }
  behavior->Setup(&table->GetData(index), table->GetGameFlags()[index]);
  return true;
}

// The point leaves the list and the scene before it is deleted, so that neither is asked to drop a
// pointer already freed. Without a scene only that step is skipped.
void Manager::DestroyLookPoint(LookPoint* point) {
  if (point == nullptr) return;
  EraseValue(runtimeLookPoints, point);
  if (scene_ != nullptr) scene_->RemoveActor(point, true);
  delete point;
}

}  // namespace tenvo::fieldmap
