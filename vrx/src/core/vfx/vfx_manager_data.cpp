// The effect manager's data registry and its instances. Owners load, release, create and destroy
// from the update thread and from the charas' parallel update; every step holds the manager's
// lock except the reading of a file, after which the registry is searched again.
#include <cstdint>
#include <cstring>
#include <new>

#include "core/debug/debug_print.h"
#include "core/file/path/file_path_check.h"
#include "core/resource/resource_cache.h"
#include "core/vfx/module/vfx_module_renderer.h"
#include "core/vfx/vfx_emitter.h"
#include "core/vfx/vfx_manager.h"
#include "core/text/vrx_hash.h"

namespace vrx::vfx {

Manager::~Manager() {
  FinalizeRender();
  FreeAllData();
  ReleaseQueuedResources(true);
  ReleasePools();
}

Data* Manager::FindData(uint32_t id) const {
  for (Data* data : data_) {
    if (data->id == id) return data;
  }
  return nullptr;
}

void Manager::FreeAllData() {
  for (Data* data : releasedData_) delete data;
  releasedData_.Clear();
  for (Data* data : data_) delete data;
  data_.Clear();
}

bool Manager::MakeDataPath(const char* name, StaticString<160>& path) {
  if (!CheckDataPath(name)) return false;
  path.Format("vfx/%s.vfx", name);
  if (path.GetLength() != kStaticStringCut) return true;
  VRX_LOG(3, "VFX name too long(%.64s)", name);
  return false;
}

Manager::Claim Manager::ClaimData(uint32_t pathHash, uint32_t& id) {
  if (id != 0) {
    Data* data = FindData(id);
    if (data == nullptr) return Claim::kNew;
    if (data->nameHash != pathHash) {
      VRX_LOG(3, "既に同じIDが異なるVFXデータに割り当てられています(%d)", static_cast<int32_t>(id));
      return Claim::kRefused;
    }
    ++data->references;
    return Claim::kShared;
  }
  for (Data* data : data_) {
    if (data->nameHash == pathHash) {
      ++data->references;
      id = data->id;
      return Claim::kShared;
    }
  }
  for (uint32_t candidate = autoIdFirst_; candidate != 0 && candidate <= autoIdLast_; ++candidate) {
    if (FindData(candidate) == nullptr) {
      id = candidate;
      return Claim::kNew;
    }
    if (candidate == 0xFFFFFFFFu) break;
  }
  VRX_LOG(3, "VFXデータの自動ID割り当てに失敗しました");
  return Claim::kRefused;
}

uint32_t Manager::LoadData(const char* path, uint32_t id, uint32_t flags) {
  if (path == nullptr) return 0;
  const uint32_t pathHash = ComputeNameHash(path);
  const uint32_t asked = id;
  {
    plat::ScopedLock<plat::RecursiveMutex> lock(mutex_);
    const Claim claim = ClaimData(pathHash, id);
    if (claim != Claim::kNew) return claim == Claim::kShared ? id : 0;
  }
  Data* data = new (std::nothrow) Data;
  if (data == nullptr) return 0;
  data->id = id;
  data->nameHash = pathHash;
  if (!ReadDataFile(*data, path)) {
    delete data;
    return 0;
  }
  if ((flags & kLoadPersistent) != 0) data->flags |= Data::kFlagPersistent;
  plat::ScopedLock<plat::RecursiveMutex> lock(mutex_);
  // Another load may have registered this path or taken the id while the file was read: the
  // first record stays and gains the reference.
  id = asked;
  const Claim claim = ClaimData(pathHash, id);
  if (claim != Claim::kNew) {
    delete data;
    return claim == Claim::kShared ? id : 0;
  }
  data->id = id;
  const uint64_t count = data_.GetCount();
  if (data_.PushBack(data) == count) {
    delete data;
    return 0;
  }
  return id;
}

int32_t Manager::ReleaseData(uint32_t id, bool force) {
  plat::ScopedLock<plat::RecursiveMutex> lock(mutex_);
  Data* data = FindData(id);
  if (data == nullptr) return kReleaseUnknown;
  if ((data->flags & Data::kFlagPersistent) != 0 && !force) return kReleasePersistent;
  if (--data->references > 0) return kReleaseReferenced;
  for (Instance* instance : instances_) {
    if (instance->dataId_ == id) instance->stateFlags |= kInstanceDataReleased;
  }
  for (Data*& entry : data_) {
    if (entry == data) {
      data_.Erase(&entry);
      break;
    }
  }
  const uint64_t count = releasedData_.GetCount();
  // Without room on the list the data goes at once: no instance reads it once it is marked.
  if (releasedData_.PushBack(data) == count) delete data;
  return kReleaseFreed;
}

void Manager::FlushReleasedData() {
  plat::ScopedLock<plat::RecursiveMutex> lock(mutex_);
  for (Data* data : releasedData_) delete data;
  releasedData_.RemoveAll();
  ReleaseQueuedResources(false);
}

void Manager::QueueResourceRelease(ResourceBase* resource) {
  if (resource == nullptr) return;
  plat::ScopedLock<plat::RecursiveMutex> lock(mutex_);
  queuedReleases_.PushBack(resource);
}

void Manager::ReleaseQueuedResources(bool wait) {
  if (queuedReleases_.IsEmpty()) return;
  ResourceCache* cache = ResourceCache::GetInstance();
  if (cache == nullptr) {
    // No cache to hand them to: none holds them, so they go as the cache would drop them.
    if (!wait) return;
    for (ResourceBase* resource : queuedReleases_) delete resource;
    queuedReleases_.Clear();
    return;
  }
  if (wait) {
    cache->Lock();
  } else if (!cache->TryLock()) {
    return;
  }
  for (ResourceBase* resource : queuedReleases_) cache->Release(resource);
  queuedReleases_.RemoveAll();
  cache->Unlock();
}

bool Manager::IsDataReady(uint32_t id) {
  plat::ScopedLock<plat::RecursiveMutex> lock(mutex_);
  const Data* data = FindData(id);
  return data == nullptr || !data->notReady;
}

Instance* Manager::CreateInstance(uint32_t id) {
  plat::ScopedLock<plat::RecursiveMutex> lock(mutex_);
  if (FindData(id) == nullptr) {
    lastMissingDataId_.store(id, std::memory_order_relaxed);
    missingDataRequests_.fetch_add(1, std::memory_order_relaxed);
    return nullptr;
  }
  Instance* instance = instancePool_.Take();
  if (instance == nullptr) {
    VRX_LOG(2, "インスタンスワークが確保できません");
    return nullptr;
  }
  instances_.PushBack(instance);
  instance->Reset();
  instance->manager = this;
  instance->data = FindData(id);
  instance->dataId_ = id;
  return instance;
}

void Manager::DestroyInstance(Instance* instance) {
  plat::ScopedLock<plat::RecursiveMutex> lock(mutex_);
  // Only the pool's instances go back to the pool; one an owner added stays that owner's.
  if (!instancePool_.IsTaken(instance)) return;
  instance->Stop(0);
  for (Instance*& entry : instances_) {
    if (entry == instance) {
      instances_.Erase(&entry);
      break;
    }
  }
  instancePool_.Return(instance);
}

bool Manager::ReplaceEmitterTexture(Instance* instance, const char* emitter, Texture* texture) {
  if (instance == nullptr || emitter == nullptr) return false;
  plat::ScopedLock<plat::RecursiveMutex> lock(mutex_);
  bool replaced = false;
  // Pending ones too: a texture replaced right after Play reaches the emitter instances it made.
  for (const Array<EmitterInstance*>* list : {&instance->activeEmitters, &instance->pendingEmitters}) {
    for (EmitterInstance* entry : *list) {
      if (entry == nullptr || std::strcmp(entry->name.CStr(), emitter) != 0) continue;
      module::Renderer* renderer = entry->emitter != nullptr ? entry->emitter->rendererBase : nullptr;
      if (renderer == nullptr) continue;
      if (renderer->overrideMaterialInstance != nullptr) ReleaseMaterial(renderer->overrideMaterialInstance);
      Texture* const overrides[module::Renderer::kMaxTextureSlots] = {texture, nullptr, nullptr};
      renderer->overrideMaterialInstance = renderer->CreateMaterialInstance(nullptr, overrides);
      if (renderer->overrideMaterialInstance != nullptr) replaced = true;
    }
  }
  if (replaced) instance->stateFlags |= kInstanceOwnMaterials;
  return replaced;
}

}  // namespace vrx::vfx
