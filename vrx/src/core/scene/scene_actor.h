// Actors, the objects placed in a scene, and the process-wide registry of actor types through
// which scenes create them by the hash of their type name. The framework registers its own types
// at start-up and drops the registry at shut-down; the game adds its types in between.
#pragma once

#include <cstdint>

#include "core/vrx_array.h"

namespace vrx {

class Actor;

// One registered type. The registry owns the records the framework makes; a record handed to
// RegisterType becomes the registry's as well (allocated with new).
struct ActorTypeInfo {
  using Creator = Actor* (*)();

  const char* typeName = nullptr;  // the value of a scene file's "type"
  const char* icon = nullptr;      // one UTF-8 code point of the editor's icon font
  uint32_t typeHash = 0;           // name hash of typeName
  Creator creator = nullptr;       // null until the type's class supplies one
  uint32_t category = 0;
  uint32_t typeId = 0;
};

class Actor {
 public:
  // Category of the framework's own types.
  static constexpr uint32_t kBuiltinCategory = 32;

  // Appends the entry; the registry owns it from now on.
  static void RegisterType(ActorTypeInfo* info);
  // Appends the framework's six types: "Basic", "PointLight", "SpotLightActor",
  // "DirectionalLight", "EnvironmentSound" and "VFX" with type ids 0 to 5. Their creators come
  // with the actor classes of the scene module; until then the entries have none.
  static void RegisterBuiltinTypes();
  // The first entry with the hash, in registration order; null when none has it.
  static ActorTypeInfo* FindType(uint32_t typeHash);
  // Deletes every entry, empties the registry and releases its storage.
  static void ReleaseTypes();

  static const Array<ActorTypeInfo*>& GetTypes();
};

}  // namespace vrx
