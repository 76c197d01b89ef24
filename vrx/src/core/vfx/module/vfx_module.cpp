#include "core/vfx/module/vfx_module.h"

#include <cstring>

#include "core/debug/debug_print.h"

namespace vrx::vfx {
namespace {

// Registered from the effect manager's initialisation on one thread before any effect file is
// read; read-only afterwards.
ModuleTypeInfo gModuleTypes[kMaxModuleTypes];
uint32_t gModuleTypeCount = 0;

}  // namespace

const ModuleTypeInfo* RegisterModuleType(const ModuleTypeInfo& info) {
  if (info.name == nullptr || gModuleTypeCount >= kMaxModuleTypes) {
    VRX_LOG(3, "vfx: module type %s refused (no name or full registry)", info.name != nullptr ? info.name : "");
    return nullptr;
  }
  gModuleTypes[gModuleTypeCount] = info;
  return &gModuleTypes[gModuleTypeCount++];
}

const ModuleTypeInfo* FindModuleType(const char* name) {
  if (name == nullptr) return nullptr;
  for (uint32_t i = 0; i < gModuleTypeCount; ++i) {
    if (std::strcmp(gModuleTypes[i].name, name) == 0) return &gModuleTypes[i];
  }
  return nullptr;
}

uint32_t GetModuleTypeCount() { return gModuleTypeCount; }

const ModuleTypeInfo* GetModuleType(uint32_t index) {
  return index < gModuleTypeCount ? &gModuleTypes[index] : nullptr;
}

}  // namespace vrx::vfx
