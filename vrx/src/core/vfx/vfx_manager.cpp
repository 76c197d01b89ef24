#include "core/vfx/vfx_manager.h"

#include "core/debug/debug_print.h"

namespace vrx::vfx {

bool Manager::Initialize(const InitParam& param) {
  if (initialized_) {
    VRX_LOG(3, "vfx::Manager: already initialised");
    return false;
  }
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
  shaderCount_ = param.shaderCount;
  for (uint32_t i = 0; i < InitParam::kCapacityCount; ++i) capacities_[i] = param.capacities[i];
  CreateInstancePool();
  initialized_ = true;
  return true;
}

void Manager::Finalize() {
  ReleaseInstancePool();
  initialized_ = false;
  shaderCount_ = 0;
  for (uint32_t& capacity : capacities_) capacity = 0;
  renderLayerCount_ = 0;
  collisionGroupCount_ = 0;
  soundCategoryCount_ = 0;
  for (Camera*& camera : cameras_) camera = nullptr;
  playSeCallback_ = nullptr;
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

bool Manager::Register(NamedId* table, uint32_t& count, uint32_t capacity, int32_t id, const char* label,
                       uint32_t value, const char* what) {
  if (Find(table, count, id) != nullptr || count >= capacity) {
    VRX_LOG(3, "vfx::Manager: %s %d refused (taken id or full table)", what, id);
    return false;
  }
  NamedId& entry = table[count++];
  entry.id = id;
  entry.label = label != nullptr ? label : "";
  entry.value = value;
  return true;
}

bool Manager::RegisterRenderLayer(int32_t id, const char* label) {
  return Register(renderLayers_, renderLayerCount_, kMaxRenderLayers, id, label, 0, "render layer");
}

bool Manager::RegisterCollisionGroup(int32_t id, const char* label, uint32_t mask) {
  return Register(collisionGroups_, collisionGroupCount_, kMaxCollisionGroups, id, label, mask, "collision group");
}

bool Manager::RegisterSoundCategory(int32_t id, const char* label) {
  return Register(soundCategories_, soundCategoryCount_, kMaxSoundCategories, id, label, 0, "sound category");
}

const Manager::NamedId* Manager::FindRenderLayer(int32_t id) const {
  return Find(renderLayers_, renderLayerCount_, id);
}

const Manager::NamedId* Manager::FindCollisionGroup(int32_t id) const {
  return Find(collisionGroups_, collisionGroupCount_, id);
}

const Manager::NamedId* Manager::FindSoundCategory(int32_t id) const {
  return Find(soundCategories_, soundCategoryCount_, id);
}

bool Manager::SetCamera(uint32_t slot, Camera* camera) {
  if (slot >= kCameraSlotCount) return false;
  cameras_[slot] = camera;
  return true;
}

// No effect instance exists before the effect subsystem makes them: nothing to prepare or draw.
void Manager::Update(Renderer*) {}

void Manager::RenderLayer(Renderer*, int32_t) {}

void Manager::UpdateGpuParticles(Renderer*) {}

bool Manager::AddInstance(Instance* instance) {
  if (instance == nullptr) return false;
  plat::ScopedLock<plat::Mutex> lock(registryMutex_);
  const uint64_t count = instances_.GetCount();
  return instances_.PushBack(instance) != count;
}

void Manager::RemoveInstance(Instance* instance) {
  plat::ScopedLock<plat::Mutex> lock(registryMutex_);
  for (Instance** entry = instances_.begin(); entry != instances_.end();) {
    entry = *entry == instance ? instances_.Erase(entry) : entry + 1;
  }
}

void Manager::ForEachParticleCollider(const std::function<void(Collider*)>& fn) const {
  if (!fn) return;
  for (const Instance* instance : instances_) {
    for (const Emitter* emitter : instance->emitters) {
      for (const Particle* particle : emitter->particles) {
        if (particle->collider != nullptr) fn(particle->collider);
      }
    }
  }
}

void Manager::SetPlaySpeedByGroupID(uint32_t group, float speed) {
  for (Instance* instance : instances_) {
    if (instance->groupId == group) instance->playSpeed = speed;
  }
}

void Manager::UpdateInstances(float dt, Camera* camera) {
  cameras_[0] = camera;
  for (Instance* instance : instances_) instance->Step(dt);
}

}  // namespace vrx::vfx
