// The scene actor types of the game that the application registers at start-up: the field map's
// placed actors, made by scene files through their creators, and the turn battle's areas, made by
// name. A test world that loads the game's scenes registers the same.
#pragma once

#include <cstdint>
#include <span>

#include "core/scene/scene_actor.h"

namespace tenvo {

struct FieldActorType {
  const char* name;
  uint32_t hash;
  uint32_t category;
  uint32_t typeId;
  vrx::ActorTypeInfo::Creator creator = nullptr;
};

std::span<const FieldActorType> GetFieldActorTypes();
// Registers the type with the editors' icon; a hash already registered is left as it is. False
// without memory.
bool RegisterFieldActorType(const FieldActorType& type);

}  // namespace tenvo
