/*
 * Runs the start-up, shut-down and per-frame stepping of the effect system. Initialize validates
 * and copies the configuration, then builds the pools, module types, render resources and default
 * ids; Finalize winds the same state down so that Initialize can run again. In between, the list
 * of live instances is the shared state: UpdateInstances steps it, while AccumulateInstances and
 * GatherParticleColliders walk instance, emitter and then module or particle to collect what the
 * stepping left. Work on that list happens under one recursive lock, so code called from inside a
 * walk can enter the manager again on the same thread.
 */
#include "core/vfx/vfx_manager.h"

#include "core/debug/debug_print.h"
#include "core/vfx/module/vfx_module.h"
#include "core/vfx/module/vfx_module_animation.h"
#include "core/vfx/module/vfx_module_collider.h"
#include "core/vfx/module/vfx_module_decal_renderer.h"
#include "core/vfx/module/vfx_module_event.h"
#include "core/vfx/module/vfx_module_gpu_particle_renderer.h"
#include "core/vfx/module/vfx_module_light.h"
#include "core/vfx/module/vfx_module_mesh_renderer.h"
#include "core/vfx/module/vfx_module_model_renderer.h"
#include "core/vfx/module/vfx_module_noise.h"
#include "core/vfx/module/vfx_module_position.h"
#include "core/vfx/module/vfx_module_spawn.h"
#include "core/vfx/module/vfx_module_trail_renderer.h"
#include "core/vfx/module/vfx_module_velocity.h"
#include "core/vfx/vfx_emitter.h"
#include "core/text/vrx_hash.h"

namespace vrx::vfx {
namespace {

// One compile-time row per module type; RegisterModuleTypes copies it into a ModuleTypeInfo and
// adds the hash of the name. AccumulateInstances later tests the flags given here.
struct ModuleTypeRow {
  const char* name;
  const char* label;
  uint32_t flags;
  ModuleFactory factory;
};

// The module types every effect file may name, in their registration order.
constexpr ModuleTypeRow kModuleTypeRows[] = {
    {"Spawn", "発生", 0x250000, &module::Spawn::Create},
    {"Position", "位置", 0x240000, &module::Position::Create},
    {"Velocity", "速度", 0x340000, &module::Velocity::Create},
    {"Animation", "アニメーション", 0x240000, &module::Animation::Create},
    {"MeshRenderer", "描画（メッシュ）", 0x160011, &module::MeshRenderer::Create},
    {"GPUParticleRenderer", "描画（GPUパーティクル) ", 0x620011, &module::GPUParticleRenderer::Create},
    {"ModelRenderer", "描画（モデル）", 0x9E1011, &module::ModelRenderer::Create},
    {"TrailRenderer", "描画（トレイル）", 0x5E0011, &module::TrailRenderer::Create},
    {"DecalRenderer", "描画（デカール）", 0x160011, &module::DecalRenderer::Create},
    {"Noise", "ノイズ", 0x340001, &module::Noise::Create},
    {"Light", "ライト", 0x9C0001, &module::Light::Create},
    {"Collider", "コライダー", 0x240001, &module::Collider::Create},
    {"Event", "イベント", 0x100003, &module::Event::Create},
};

}  // namespace

Manager::Manager() = default;

bool Manager::Initialize(const InitParam& param) {
  plat::ScopedLock<plat::RecursiveMutex> lock(mutex_);
  if (initialized_) {
    VRX_LOG(3, "vfx::Manager: already initialised");
    return false;
  }
  // Checked before any member is written, so a refused configuration leaves the manager as it was.
  if (param.shaders == nullptr || param.shaderCount == 0 || param.shaderCount > kMaxShaders) {
    VRX_LOG(3, "vfx::Manager: %u effect shaders (1 to %u allowed)", param.shaderCount, kMaxShaders);
    return false;
  }
  for (uint32_t i = 0; i < param.shaderCount; ++i) {
    if (param.shaders[i].name == nullptr) {
      VRX_LOG(3, "vfx::Manager: effect shader %u has no name", i);
      return false;
    }
    shaders_[i] = param.shaders[i];
  }
  // Set after the whole loop has passed: a nameless entry returns earlier, and the entries copied
  // before it stay uncounted.
  shaderCount_ = param.shaderCount;
  // Stored before CreatePools, which takes no arguments and so has to find its sizes in the
  // members.
  for (uint32_t i = 0; i < InitParam::kCapacityCount; ++i) capacities_[i] = param.capacities[i];
  if (!CreatePools()) {
    shaderCount_ = 0;
    return false;
  }
  RegisterModuleTypes();
  InitializeRender();
  RegisterSoundCategory(kUnsetSoundCategory, "未設定");
  RegisterCollisionGroup(kDefaultCollisionGroup, "default", 0xFFFFFFFFu);
  // Set last, so a failed attempt above leaves the flag false and Initialize can be called again.
  initialized_ = true;
  return true;
}

void Manager::RegisterModuleTypes() {
  // The registry outlives the manager: a manager initialised again finds its rows there.
  for (const ModuleTypeRow& row : kModuleTypeRows) {
    if (FindModuleType(row.name) != nullptr) continue;
    ModuleTypeInfo info;
    info.label = row.label;
    info.name = row.name;
    info.hash = ComputeNameHash(row.name);
    info.flags = row.flags;
    info.factory = row.factory;
    RegisterModuleType(info);
  }
}

// The order matters. Instances stop first, which lets their emitter instances be released; those
// are then destroyed, returning their particles, before the data is freed. The pools go after all
// of these, because the earlier steps still hand objects back to them.
void Manager::Finalize() {
  plat::ScopedLock<plat::RecursiveMutex> lock(mutex_);
  for (uint64_t i = 0; i < instances_.GetCount(); ++i) instances_[i]->Stop(0);
  DestroyReleasedEmitterInstances();
  FlushReleasedData();
  FreeAllData();
  // FlushReleasedData leaves resources queued when the cache's lock is busy; passing true waits
  // for that lock so that none stay behind.
  ReleaseQueuedResources(true);
  FinalizeRender();
  ReleasePools();
  initialized_ = false;
  shaderCount_ = 0;
  for (uint32_t& capacity : capacities_) capacity = 0;
  collisionGroupCount_ = 0;
  soundCategoryCount_ = 0;
  // Clearing the callbacks also destroys whatever their function objects captured.
  playSeCallback_ = nullptr;
  userEventCallback_ = nullptr;
  lastPlayedSound = LastPlayedSound{};
}

void Manager::SetRenderSize(uint32_t width, uint32_t height, float scaleX, float scaleY) {
  renderWidth = width;
  renderHeight = height;
  renderScaleX = scaleX;
  renderScaleY = scaleY;
}

const Manager::NamedId* Manager::Find(const NamedId* table, uint32_t count, int32_t id) {
  for (uint32_t i = 0; i < count; ++i) {
    if (table[i].id == id) return &table[i];
  }
  return nullptr;
}

// Shared by both id tables; count is a reference to the table's own counter and grows on success
// alone. With the 8 collision group rows, a count of 7 fills row 7 and becomes 8, and the next
// call is refused. Initialize takes one row of each table for its default entry.
bool Manager::Register(NamedId* table, uint32_t& count, uint32_t capacity, int32_t id, const char* label,
                       uint32_t value, const char* what) {
  if (Find(table, count, id) != nullptr || count >= capacity) {
    VRX_LOG(3, "vfx::Manager: %s %d refused (taken id or full table)", what, id);
    return false;
  }
  NamedId& entry = table[count++];
  entry.id = id;
  // A null label is stored as an empty string, so callers may omit it.
  entry.label = label != nullptr ? label : "";
  entry.value = value;
  return true;
}

bool Manager::RegisterCollisionGroup(int32_t id, const char* label, uint32_t mask) {
  // Initialize already holds this lock when it registers the default group, which works because
  // the mutex is recursive.
  plat::ScopedLock<plat::RecursiveMutex> lock(mutex_);
  return Register(collisionGroups_, collisionGroupCount_, kMaxCollisionGroups, id, label, mask, "collision group");
}

bool Manager::RegisterSoundCategory(int32_t id, const char* label) {
  plat::ScopedLock<plat::RecursiveMutex> lock(mutex_);
  return Register(soundCategories_, soundCategoryCount_, kMaxSoundCategories, id, label, 0, "sound category");
}

const Manager::NamedId* Manager::FindCollisionGroup(int32_t id) const {
  return Find(collisionGroups_, collisionGroupCount_, id);
}

const Manager::NamedId* Manager::FindSoundCategory(int32_t id) const {
  return Find(soundCategories_, soundCategoryCount_, id);
}

void Manager::UpdateGpuParticles(Renderer* renderer) { gpuParticles_.Dispatch(renderer, *this); }

bool Manager::AddInstance(Instance* instance) {
  if (instance == nullptr) return false;
  plat::ScopedLock<plat::RecursiveMutex> lock(mutex_);
  const uint64_t count = instances_.GetCount();
  // The append failed when PushBack gives back the count from before it: with 3 instances listed,
  // a result of 3 yields false.
  return instances_.PushBack(instance) != count;
}

void Manager::RemoveInstance(Instance* instance) {
  plat::ScopedLock<plat::RecursiveMutex> lock(mutex_);
  for (Instance** entry = instances_.begin(); entry != instances_.end();) {
    // Erase gives the position to continue from, so the entry that moves into the gap is tested
    // too. The walk goes on after a match and removes duplicates as well.
    entry = *entry == instance ? instances_.Erase(entry) : entry + 1;
  }
}

bool Manager::ForEachInstance(const std::function<bool(Instance*)>& fn) {
  // Calling an empty std::function would throw, so it is refused here, with the same result as a
  // walk cut short.
  if (!fn) return false;
  plat::ScopedLock<plat::RecursiveMutex> lock(mutex_);
  // By index: a visit may create or destroy instances through the recursive lock.
  for (uint64_t i = 0; i < instances_.GetCount(); ++i) {
    if (!fn(instances_[i])) return false;
  }
  return true;
}

void Manager::SetPlaySpeedByGroupID(uint32_t group, float speed) {
  // The lock comes from ForEachInstance; returning true for every instance keeps the walk going
  // past those of other groups.
  ForEachInstance([group, speed](Instance* instance) {
    if (instance->groupId == group) instance->playSpeed = speed;
    return true;
  });
}

void Manager::UpdateInstances(float dt, Camera* camera) {
  plat::ScopedLock<plat::RecursiveMutex> lock(mutex_);
  // This frame's camera before any particle is placed: billboards and camera offsets face it.
  cameraSlots_[0].world.camera = camera;
  UpdateCameras();
  for (uint32_t i = 0; i < renderLayerCount_; ++i) renderLayers_[i].opacity.Update(dt);
  // The count is read again on each pass, so instances appended during a step are stepped in this
  // same frame.
  for (uint64_t i = 0; i < instances_.GetCount(); ++i) {
    Instance* instance = instances_[i];
    // Its data released: it lets go of its emitter instances (destroyed by the next render
    // preparation) and steps no more until its owner destroys it.
    if ((instance->stateFlags & kInstanceDataReleased) != 0) {
      instance->DetachData();
      continue;
    }
    instance->Step(dt);
  }
}

void Manager::AccumulateInstances(SceneElementsAccumulator* accumulator) {
  plat::ScopedLock<plat::RecursiveMutex> lock(mutex_);
  for (const Instance* instance : instances_) {
    if (instance == nullptr || (instance->playFlags & kPlayHidden) != 0) continue;
    // Written as a negated comparison so that a NaN product is skipped along with zero. A fade of
    // 0.5 with alpha 0 gives 0 and is skipped; with alpha 0.4 it gives 0.2 and passes.
    if (!(instance->distanceFade * instance->alpha.current > 0.0f)) continue;
    for (EmitterInstance* emitter : instance->activeEmitters) {
      if (emitter == nullptr || (emitter->flags & EmitterInstance::kFlagHidden) != 0) continue;
      if (!(emitter->GetDrawAlpha() > 0.0f)) continue;
      const Emitter* data = emitter->emitter;
      if (data == nullptr || accumulator == nullptr) continue;
      for (uint32_t i = 0; i < data->moduleCount; ++i) {
        const Module* module = data->modules[i];
        // Of the types registered in this file, ModelRenderer (0x9E1011) and Light (0x9C0001)
        // carry the 0x800000 bit; the others are passed over here.
        if (module != nullptr && module->typeInfo != nullptr && (module->typeInfo->flags & kModuleCallsAccumulate) != 0) {
          module->Accumulate(*emitter, *accumulator);
        }
      }
    }
  }
}

// Appends without clearing, so the caller empties the array if it wants this frame's colliders
// alone. Hidden and fully faded effects are included, unlike in AccumulateInstances. The pointers
// still belong to the particles' side and are gathered under the lock, which is released on
// return.
void Manager::GatherParticleColliders(Array<Collider*>& colliders) {
  plat::ScopedLock<plat::RecursiveMutex> lock(mutex_);
  for (const Instance* instance : instances_) {
    for (const EmitterInstance* emitter : instance->activeEmitters) {
      for (const Particle* particle : emitter->particles) {
        if (particle->collider != nullptr) colliders.PushBack(particle->collider);
      }
    }
  }
}

}  // namespace vrx::vfx
