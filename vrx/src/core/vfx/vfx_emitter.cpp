/*
 * Turns one emitter object of an effect file into settings plus an owned list of modules, and
 * frees that list again. Read creates the modules one by one and hands each to AppendModule, which
 * takes ownership and sets the shortcut that matches its type hash or type flags. The shortcuts
 * only borrow from the list, so DestroyModules clears both together.
 */
#include "core/vfx/vfx_emitter.h"

#include "core/debug/debug_print.h"
#include "core/file/json/json_impl.h"
#include "core/file/json/json_member.h"
#include "core/vfx/module/vfx_module.h"
#include "core/vfx/module/vfx_module_collider.h"
#include "core/vfx/module/vfx_module_renderer.h"
#include "core/vfx/vfx_gpu_particle_manager.h"
#include "core/vfx/vfx_manager.h"
#include "core/text/vrx_hash.h"

namespace vrx::vfx {

Emitter::~Emitter() {
  if (gpuWork != nullptr) {
    // The GPU particle manager keeps a record for this emitter, so it is detached before the
    // modules go.
    if (Manager* manager = Manager::GetInstance()) manager->GetGPUParticleManager().DetachEmitter(this);
  }
  DestroyModules();
}

void Emitter::DestroyModules() {
  for (uint32_t i = 0; i < moduleCount; ++i) {
    delete modules[i];
    modules[i] = nullptr;
  }
  // With the count at 0 a second call does nothing; Data's destructor calls this for every emitter
  // first, and deleting the emitter then calls it again.
  moduleCount = 0;
  position = velocity = spawn = animation = renderer = collider = accumulate = nullptr;
  rendererBase = nullptr;
  colliderShape = nullptr;
  eventCount = 0;
}

bool Emitter::AppendModule(Module* module) {
  if (module == nullptr || moduleCount >= kMaxModules) return false;
  module->emitter = this;
  modules[moduleCount++] = module;
  switch (module->GetTypeHash()) {
    case NameHash("Event"):
      ++eventCount;
      break;
    case NameHash("Position"):
      position = module;
      break;
    case NameHash("Spawn"):
      spawn = module;
      break;
    case NameHash("Velocity"):
      velocity = module;
      break;
    case NameHash("Collider"):
      collider = module;
      colliderShape = dynamic_cast<const module::Collider*>(module);
      break;
    case NameHash("Animation"):
      animation = module;
      break;
    default: {
      // Renderers and accumulating modules are recognised by their type flags instead of a name,
      // and one module may be both.
      const uint32_t typeFlags = module->typeInfo != nullptr ? module->typeInfo->flags : 0;
      if ((typeFlags & kModuleRenderer) != 0) {
        renderer = module;
        // Looked up once here so that particles read the renderer's settings without a cast.
        rendererBase = dynamic_cast<module::Renderer*>(module);
      }
      if ((typeFlags & kModuleCallsAccumulate) != 0) accumulate = module;
      break;
    }
  }
  return true;
}

void Emitter::Read(const JSON& object) {
  const JSON node = FindJSONMember(object, "node_pos", kJSONTypeObject);
  nodeX = ReadJSONFloat(node, "x", 0.0f);
  nodeY = ReadJSONFloat(node, "y", 0.0f);
  const char* text = ReadJSONString(object, "name");
  name = text != nullptr ? text : "";
  flags = static_cast<uint32_t>(ReadJSONInt(object, "flags", 0));
  // A missing key reads as -1, which casts to 0xFFFFFFFF: every platform bit set.
  platformFlags = static_cast<uint32_t>(ReadJSONInt(object, "platform_flags", -1));
  space = ReadJSONInt(object, "space", 0);
  duration = ReadJSONFloat(object, "duration", 0.0f);
  spawnDelayMin = ReadJSONFloat(object, "spawn_delay_min", 0.0f);
  spawnDelayMax = ReadJSONFloat(object, "spawn_delay_max", 0.0f);
  const JSON list = FindJSONMember(object, "Module", kJSONTypeArray);
  const uint32_t count = list.IsValid() ? list.impl->GetCount(list) : 0;
  for (uint32_t i = 0; i < count; ++i) {
    Module* module = CreateModule(list.impl->GetElement(list, i));
    if (module == nullptr) continue;
    if (!AppendModule(module)) {
      VRX_LOG(2, "モジュールの登録上限(%d)を超えました", static_cast<int32_t>(kMaxModules));
      delete module;
    }
  }
  isScalingForWidescreen = ReadJSONBool(object, "is_scaling_for_widescreen", true);
}

}  // namespace vrx::vfx
