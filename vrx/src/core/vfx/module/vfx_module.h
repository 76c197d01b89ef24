// The module-type registry of the effect system: one row per kind of emitter module (its editor
// label, type name, name hash, factory and type flags), filled once by the effect manager's
// initialisation and read by the effect-file reader to make modules by their "type".
#pragma once

#include <cstdint>

#include "core/vrx_string.h"

namespace vrx::vfx {

class Module;

// Type flags. Bit 16 + k asks the emitter and its instances to call the k-th module operation.
inline constexpr uint32_t kModuleCallsGetSpawnCount = 0x10000;
inline constexpr uint32_t kModuleCallsSetupEmitterInstance = 0x20000;
inline constexpr uint32_t kModuleCallsInitParticle = 0x40000;
inline constexpr uint32_t kModuleCallsPostInitParticle = 0x80000;
inline constexpr uint32_t kModuleCallsUpdateParticle = 0x100000;
inline constexpr uint32_t kModuleCallsSetupGPUParams = 0x200000;
// Also: the emitter instance is drawn as one draw entry rather than one per particle.
inline constexpr uint32_t kModuleCallsDrawEmitterInstance = 0x400000;
inline constexpr uint32_t kModuleCallsAccumulate = 0x800000;
// The module is the emitter's renderer.
inline constexpr uint32_t kModuleRenderer = 0x10;
// A renderer that draws models with their own materials, outside the effect render layers.
inline constexpr uint32_t kModuleOwnMaterials = 0x1000;
// Kept in the row for the editor; nothing at run time reads them.
inline constexpr uint32_t kModuleEditorFlag1 = 0x1;
inline constexpr uint32_t kModuleEditorFlag2 = 0x2;

using ModuleFactory = Module* (*)();

struct ModuleTypeInfo {
  StaticString<32> label;  // a longer label is cut at 31 bytes
  const char* name = nullptr;
  uint32_t hash = 0;  // name hash of the name
  ModuleFactory factory = nullptr;
  uint32_t flags = 0;
};

// Modules keep a pointer to their row, so rows never move: the registry is a fixed table that
// lives for the whole run.
inline constexpr uint32_t kMaxModuleTypes = 64;

// Appends a copy of the row and returns the stored row; null (logged) when the table is full or
// the row has no name. Rows are never removed.
const ModuleTypeInfo* RegisterModuleType(const ModuleTypeInfo& info);
// The first row whose name equals `name` byte for byte, or null.
const ModuleTypeInfo* FindModuleType(const char* name);
uint32_t GetModuleTypeCount();
const ModuleTypeInfo* GetModuleType(uint32_t index);

}  // namespace vrx::vfx
