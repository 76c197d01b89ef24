// The effect manager's data registry and instance pool. Owners load, release, create and destroy
// from the update thread and from the charas' parallel update, under the registry lock.
#include <cstdint>
#include <cstring>
#include <new>

#include "core/debug/debug_print.h"
#include "core/file/file_path_check.h"
#include "core/file/file_stream.h"
#include "core/vfx/vfx_manager.h"
#include "core/vrx_hash.h"
#include "core/vrx_memory.h"

namespace vrx::vfx {

Manager::~Manager() { ReleaseInstancePool(); }

void Manager::CreateInstancePool() {
  ReleaseInstancePool();
  autoIdFirst_ = capacities_[kCapacityAutoIdFirst];
  autoIdLast_ = capacities_[kCapacityAutoIdLast];
  const uint32_t capacity = capacities_[kCapacityInstances];
  if (capacity == 0) return;
  instancePool_ = new (std::nothrow) Instance[capacity];
  const uint32_t userDataSize = capacities_[kCapacityUserDataSize];
  const uint32_t stride = (userDataSize + 15u) & ~15u;
  if (userDataSize != 0) userDataBlock_ = static_cast<uint8_t*>(AllocateMemory(uint64_t{stride} * capacity));
  if (instancePool_ == nullptr || (userDataSize != 0 && userDataBlock_ == nullptr) ||
      !freeInstances_.Reserve(capacity) || !instances_.Reserve(capacity)) {
    VRX_LOG(3, "vfx::Manager: no memory for %u effect instances", capacity);
    ReleaseInstancePool();
    return;
  }
  instanceCapacity_ = capacity;
  for (uint32_t i = 0; i < capacity; ++i) {
    Instance& instance = instancePool_[i];
    if (userDataBlock_ != nullptr) {
      instance.userDataSlice_ = userDataBlock_ + uint64_t{stride} * i;
      instance.userDataSize_ = userDataSize;
    }
    freeInstances_.PushBack(&instance);
  }
}

void Manager::ReleaseInstancePool() {
  for (Data* data : data_) delete data;
  data_.Clear();
  freeInstances_.Clear();
  instances_.Clear();
  delete[] instancePool_;
  instancePool_ = nullptr;
  instanceCapacity_ = 0;
  FreeMemory(userDataBlock_);
  userDataBlock_ = nullptr;
}

Data* Manager::FindData(uint32_t id) const {
  for (Data* data : data_) {
    if (data->id == id) return data;
  }
  return nullptr;
}

bool Manager::MakeDataPath(const char* name, StaticString<160>& path) {
  if (!CheckDataPath(name)) return false;
  path.Format("vfx/%s.vfx", name);
  if (path.GetLength() != kStaticStringCut) return true;
  VRX_LOG(3, "VFX name too long(%.64s)", name);
  return false;
}

uint32_t Manager::LoadData(const char* path, uint32_t id, uint32_t flags) {
  if (path == nullptr) return 0;
  plat::ScopedLock<plat::Mutex> lock(registryMutex_);
  const uint32_t pathHash = ComputeNameHash(path);
  if (id != 0) {
    if (Data* data = FindData(id)) {
      if (data->pathHash != pathHash) {
        VRX_LOG(3, "既に同じIDが異なるVFXデータに割り当てられています(%d)", static_cast<int32_t>(id));
        return 0;
      }
      ++data->references;
      return id;
    }
  } else {
    for (Data* data : data_) {
      if (data->pathHash == pathHash) {
        ++data->references;
        return data->id;
      }
    }
    for (uint32_t candidate = autoIdFirst_; candidate != 0 && candidate <= autoIdLast_; ++candidate) {
      if (FindData(candidate) == nullptr) {
        id = candidate;
        break;
      }
      if (candidate == 0xFFFFFFFFu) break;
    }
    if (id == 0) {
      VRX_LOG(3, "VFXデータの自動ID割り当てに失敗しました");
      return 0;
    }
  }
  // The file's emitters are read by the effect subsystem; here it must exist and be readable.
  FileStream file;
  if (file.Open(path, kStreamModeReadBinary, kFileOpenUsePacks) != 0) {
    VRX_LOG(3, "VFXのロードに失敗しました(%s)", path);
    return 0;
  }
  file.Close();
  Data* data = new (std::nothrow) Data{id, pathHash, 1, (flags & kLoadPersistent) != 0};
  if (data == nullptr) return 0;
  const uint64_t count = data_.GetCount();
  if (data_.PushBack(data) == count) {
    delete data;
    return 0;
  }
  return id;
}

int32_t Manager::ReleaseData(uint32_t id, bool force) {
  plat::ScopedLock<plat::Mutex> lock(registryMutex_);
  Data* data = FindData(id);
  if (data == nullptr) return kReleaseUnknown;
  if (data->persistent && !force) return kReleasePersistent;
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
  delete data;
  return kReleaseFreed;
}

bool Manager::IsDataReady(uint32_t id) {
  plat::ScopedLock<plat::Mutex> lock(registryMutex_);
  const Data* data = FindData(id);
  return data == nullptr || (data->flags & Data::kFlagNotReady) == 0;
}

Instance* Manager::CreateInstance(uint32_t id) {
  plat::ScopedLock<plat::Mutex> lock(registryMutex_);
  if (FindData(id) == nullptr) return nullptr;
  if (freeInstances_.IsEmpty()) {
    VRX_LOG(2, "インスタンスワークが確保できません");
    return nullptr;
  }
  Instance* instance = freeInstances_[0];
  freeInstances_.Erase(freeInstances_.begin());
  instances_.PushBack(instance);
  instance->Reset();
  instance->dataId_ = id;
  return instance;
}

void Manager::DestroyInstance(Instance* instance) {
  // Only the pool's instances go back to the pool; one an owner added stays that owner's.
  const uintptr_t address = reinterpret_cast<uintptr_t>(instance);
  const uintptr_t first = reinterpret_cast<uintptr_t>(instancePool_);
  const uintptr_t end = reinterpret_cast<uintptr_t>(instancePool_ + instanceCapacity_);
  if (instance == nullptr || instancePool_ == nullptr || address < first || address >= end) return;
  if ((instance->stateFlags & kInstanceOwnMaterials) != 0) {
    plat::ScopedLock<plat::Mutex> materials(mutex_);
    ReleaseOwnMaterials(instance);
  }
  plat::ScopedLock<plat::Mutex> lock(registryMutex_);
  for (Instance*& entry : instances_) {
    if (entry != instance) continue;
    instance->Stop(0);
    instances_.Erase(&entry);
    freeInstances_.PushBack(instance);
    return;
  }
}

bool Manager::ReplaceEmitterTexture(Instance* instance, const char* emitter, Texture* texture) {
  if (instance == nullptr || emitter == nullptr) return false;
  plat::ScopedLock<plat::Mutex> lock(mutex_);
  bool replaced = false;
  for (Emitter* entry : instance->emitters) {
    if (entry == nullptr || std::strcmp(entry->name.CStr(), emitter) != 0) continue;
    for (RenderModule* module : entry->renderModules) {
      module->ReleaseMaterial();
      if (module->RecreateMaterial(texture)) replaced = true;
    }
  }
  if (replaced) instance->stateFlags |= kInstanceOwnMaterials;
  return replaced;
}

void Manager::ReleaseOwnMaterials(Instance* instance) {
  for (Emitter* entry : instance->emitters) {
    if (entry == nullptr) continue;
    for (RenderModule* module : entry->renderModules) module->ReleaseMaterial();
  }
  instance->stateFlags &= ~kInstanceOwnMaterials;
}

}  // namespace vrx::vfx
