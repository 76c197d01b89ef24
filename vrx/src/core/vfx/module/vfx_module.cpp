/*
 * Supplies the neutral behaviour of effect modules and the registry that turns a type name in JSON
 * into a module object. Types are registered first; CreateModule then looks up the "type" string,
 * calls the factory and lets the module load itself. The remaining helpers read and write small
 * float vectors and draw random numbers for modules.
 */
#include "core/vfx/module/vfx_module.h"

#include <cfloat>
#include <cmath>
#include <cstring>

#include "core/debug/debug_print.h"
#include "core/file/json/json_impl.h"
#include "core/file/json/json_member.h"
#include "core/vfx/vfx_manager.h"
#include "core/math/vrx_random.h"

namespace vrx::vfx {
namespace {

// Registered from the effect manager's initialisation on one thread before any effect file is
// read; read-only afterwards.
ModuleTypeInfo gModuleTypes[kMaxModuleTypes];
uint32_t gModuleTypeCount = 0;

}  // namespace

// This and the hooks below are defaults that spawn nothing, change nothing and report success, so
// a module overrides only the stages it takes part in.
uint32_t Module::GetSpawnCount(EmitterInstance&, float&) const { return 0; }

bool Module::SetupEmitterInstance(EmitterInstance&) const { return true; }

void Module::InitParticle(Particle&) const {}

void Module::PostInitParticle(Particle&) const {}

void Module::UpdateParticle(Particle&) const {}

void Module::SetupGPUParams(GPUEmitterParams&) const {}

void Module::DrawEmitterInstance(EmitterInstance&, MeshDrawContext&) const {}

void Module::Accumulate(EmitterInstance&, SceneElementsAccumulator&) const {}

bool Module::Load(const JSON&) { return true; }

// CreateModule finds the factory by this "type" key, so an override has to write it too for the
// module to load again.
bool Module::Save(JSONImpl& writer) const {
  return writer.WriteString("type", GetTypeName()) == 0;
}

void Module::ResolveReferences() {}

const ModuleTypeInfo* RegisterModuleType(const ModuleTypeInfo& info) {
  if (info.name == nullptr || gModuleTypeCount >= kMaxModuleTypes) {
    VRX_LOG(3, "vfx: module type %s refused (no name or full registry)", info.name != nullptr ? info.name : "");
    return nullptr;
  }
  // Only the name pointer is copied, so the string must outlive the registry. Duplicate names are
  // not refused, but FindModuleType returns the first one registered.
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

Module* CreateModule(const JSON& object) {
  const char* type = ReadJSONString(object, "type");
  if (type == nullptr) return nullptr;
  const ModuleTypeInfo* info = FindModuleType(type);
  if (info == nullptr) {
    VRX_LOG(2, "VFX: unknown module type (%s)", type);
    return nullptr;
  }
  Module* module = info->factory != nullptr ? info->factory() : nullptr;
  if (module == nullptr) {
    VRX_LOG(2, "VFX: module type %s cannot be made", type);
    return nullptr;
  }
  // Set before Load so that an override can already use it.
  module->typeInfo = info;
  module->Load(object);
  return module;
}

namespace {

constexpr const char* kComponentKeys[4] = {"x", "y", "z", "w"};

}  // namespace

// Missing components become 0: x 1 and z 3 with a count of 3 give 1, 0, 3. Elements past the
// fourth are left untouched.
void ReadModuleFloats(const JSON& object, const char* key, float* out, uint32_t count) {
  const JSON member = FindJSONMember(object, key, kJSONTypeObject);
  for (uint32_t i = 0; i < count && i < 4; ++i) out[i] = ReadJSONFloat(member, kComponentKeys[i], 0.0f);
}

bool WriteModuleFloats(JSONImpl& writer, const char* key, const float* values, uint32_t count) {
  int32_t failed = writer.BeginObject(key);
  for (uint32_t i = 0; i < count && i < 4; ++i) failed |= writer.WriteFloat(kComponentKeys[i], values[i]);
  // The object is closed even after a failed write, and the combined codes keep the failure.
  failed |= writer.EndObject();
  return failed == 0;
}

float UniformRandom(MersenneTwister& random, float a, float b) {
  // Drawn before the range is tested, so an empty range still uses up one number and later draws
  // do not shift.
  const uint32_t r = random.Next();
  if (std::fabs(b - a) <= FLT_EPSILON) return a;
  // Half of the 32-bit range, 2147483648, between 2 and 6 gives 4. The largest values round up to
  // 4294967296 as floats, so b itself can be returned.
  return a + static_cast<float>(r) * (b - a) / 4294967296.0f;
}

// Calls share the manager's generator and advance its sequence; without a manager the result is a.
float UniformRandom(float a, float b) {
  Manager* manager = Manager::GetInstance();
  return manager != nullptr ? UniformRandom(manager->GetRandom(), a, b) : a;
}

}  // namespace vrx::vfx
