#include "core/scene/scene_actor.h"

#include <new>

namespace vrx {
namespace {

Array<ActorTypeInfo*>& Registry() {
  static Array<ActorTypeInfo*> registry;
  return registry;
}

struct BuiltinType {
  const char* typeName;
  const char* icon;
  uint32_t typeHash;
};

// In registration order; the position is the type id.
constexpr BuiltinType kBuiltinTypes[] = {
    {"Basic", "\xEE\xA1\x9D", 0xAE47A5A8u},             // U+E85D
    {"PointLight", "\xEE\xA4\x8F", 0xCEDC18A5u},        // U+E90F
    {"SpotLightActor", "\xEE\xA4\x8F", 0x1EF37C34u},    // U+E90F
    {"DirectionalLight", "\xEE\x90\xB0", 0x81EA02AFu},  // U+E430
    {"EnvironmentSound", "\xEE\x8E\xA1", 0x36E6081Du},  // U+E3A1
    {"VFX", "\xEE\x8F\xA4", 0xAB1C45AAu},               // U+E3E4
};

}  // namespace

void Actor::RegisterType(ActorTypeInfo* info) {
  if (info == nullptr) return;
  Array<ActorTypeInfo*>& registry = Registry();
  const uint64_t count = registry.GetCount();
  // Without room the entry would be lost to everyone.
  if (registry.PushBack(info) == count) delete info;
}

void Actor::RegisterBuiltinTypes() {
  uint32_t typeId = 0;
  for (const BuiltinType& type : kBuiltinTypes) {
    auto* info = new (std::nothrow) ActorTypeInfo{type.typeName, type.icon, type.typeHash, nullptr,
                                                  kBuiltinCategory, typeId++};
    RegisterType(info);
  }
}

ActorTypeInfo* Actor::FindType(uint32_t typeHash) {
  for (ActorTypeInfo* info : Registry()) {
    if (info->typeHash == typeHash) return info;
  }
  return nullptr;
}

void Actor::ReleaseTypes() {
  Array<ActorTypeInfo*>& registry = Registry();
  for (ActorTypeInfo* info : registry) delete info;
  registry.Clear();
}

const Array<ActorTypeInfo*>& Actor::GetTypes() { return Registry(); }

}  // namespace vrx
