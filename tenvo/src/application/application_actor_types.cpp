/*
 * Keeps a constant table describing the field-map actor types, plus the turn battle's area, and
 * turns a table row into a type record in the engine's actor registry. GetFieldActorTypes hands
 * out the rows and RegisterFieldActorType takes one row at a time, so a caller walks the span and
 * registers each entry. The type hash is the key that decides whether a row is already known.
 */
#include "application/application_actor_types.h"

#include <new>

#include "battle/field/battle_turn_area_actor.h"
#include "fieldmap/actors/fieldmap_event_box.h"
#include "fieldmap/actors/fieldmap_fog_actor.h"
#include "fieldmap/actors/fieldmap_godray_actor.h"
#include "fieldmap/actors/fieldmap_light_probe_actor.h"
#include "fieldmap/actors/fieldmap_look_point.h"
#include "fieldmap/actors/fieldmap_monster_area_actor.h"
#include "fieldmap/actors/fieldmap_navigation_path_actor.h"
#include "fieldmap/actors/fieldmap_path_actor.h"
#include "fieldmap/actors/fieldmap_plant_actor.h"
#include "fieldmap/actors/fieldmap_terrain_actor.h"
#include "fieldmap/objects/fieldmap_object_actor.h"

namespace tenvo {
namespace {

// Each row gives name, type hash, category, type id and creator in that order; "LightProbe", for
// example, registers with category 2.
constexpr FieldActorType kFieldActorTypes[] = {
    {"FieldTerrain", fieldmap::TerrainActor::kTypeHash, 0, fieldmap::TerrainActor::kTypeId, &fieldmap::TerrainActor::Create},
    {"MapObject", fieldmap::ObjectActor::kTypeHash, 8, fieldmap::ObjectActor::kTypeId, &fieldmap::ObjectActor::Create},
    {"PlantActor", fieldmap::PlantActor::kTypeHash, 8, fieldmap::PlantActor::kTypeId, &fieldmap::PlantActor::Create},
    {"LightProbe", fieldmap::LightProbeActor::kTypeHash, 2, fieldmap::LightProbeActor::kTypeId, &fieldmap::LightProbeActor::Create},
    {"ParticleFogActor", fieldmap::ParticleFogActor::kTypeHash, 8, fieldmap::ParticleFogActor::kTypeId, &fieldmap::ParticleFogActor::Create},
    {"GodRayActor", fieldmap::GodRayActor::kTypeHash, 0, fieldmap::GodRayActor::kTypeId, &fieldmap::GodRayActor::Create},
    {"VolumeFogActor", fieldmap::VolumeFogActor::kTypeHash, 0, fieldmap::VolumeFogActor::kTypeId, &fieldmap::VolumeFogActor::Create},
    {"EventBox", fieldmap::EventBox::kTypeHash, 2, fieldmap::EventBox::kTypeId, &fieldmap::EventBox::Create},
    {"MonsterArea", fieldmap::MonsterAreaActor::kTypeHash, 2, fieldmap::MonsterAreaActor::kTypeId, &fieldmap::MonsterAreaActor::Create},
    {"NavigationPath", fieldmap::NavigationPathActor::kTypeHash, 2, fieldmap::NavigationPathActor::kTypeId, &fieldmap::NavigationPathActor::Create},
    {"LookPoint", fieldmap::LookPoint::kTypeHash, 2, fieldmap::LookPoint::kTypeId, &fieldmap::LookPoint::Create},
    {"Path", fieldmap::PathActor::kTypeHash, 0, fieldmap::PathActor::kTypeId, &fieldmap::PathActor::Create},
    // The turn battle's areas: made by name by the battle (CreateTurnAreaActor), never by a scene
    // file, so the type has no creator.
    {"TurnArea", battle::TurnAreaActor::kTypeHash, 0, battle::TurnAreaActor::kTypeId},
};
// The editors' icon of every field-map type (a box, in the editor icon font).
constexpr const char* kFieldActorIcon = "\xEF\x86\xB2";

}  // namespace

// The span views an array of static storage, so it stays valid after the call, and its length
// follows the table when a row is added.
std::span<const FieldActorType> GetFieldActorTypes() { return kFieldActorTypes; }

// True means the type is in the registry afterwards, whether this call put it there or not; false
// comes only from a failed allocation.
bool RegisterFieldActorType(const FieldActorType& type) {
  // Makes repeated calls harmless: a second "MapObject" stops here, allocates nothing and leaves
  // the first record in place, even if the other fields of the row differ.
  if (vrx::Actor::FindType(type.hash) != nullptr) return true;
  // The nothrow form yields null when memory runs out, which the next line turns into a false
  // result instead of an exception.
  auto* info = new (std::nothrow) vrx::ActorTypeInfo();
  if (info == nullptr) return false;
  info->typeName = type.name;
  info->icon = kFieldActorIcon;
  info->typeHash = type.hash;
  info->category = type.category;
  info->typeId = type.typeId;
  info->creator = type.creator;
  // Comes after every field is filled, so the registry receives a complete record; this function
  // keeps no pointer to it and does not delete it.
  vrx::Actor::RegisterType(info);
  return true;
}

}  // namespace tenvo
