#include "core/resource/resource_cache.h"

#include <new>
#include <utility>

#include "core/debug/debug_print.h"
#include "core/file/stream/file_stream.h"
#include "core/resource/resource_file_reason.h"
#include "core/templates/vrx_sorted.h"
#include "platform/plat_thread.h"

namespace vrx {
namespace {

using ScopedLock = plat::ScopedLock<plat::RecursiveMutex>;

// The index key leaves out the release-at-once bit: such a request shares the cached object.
uint32_t KeyFlags(uint32_t flags) { return flags & ~static_cast<uint32_t>(ResourceCache::kLoadReleaseAtOnce); }

const ResourceCache::TypePolicy kDefaultPolicy{};

int32_t OpenFlagsFor(const ResourceCache::TypePolicy& policy, uint32_t flags) {
  int32_t open = kFileOpenUseCache | kFileOpenUsePacks;
  if (policy.skipsFileCache && (flags & ResourceCache::kLoadUseFileCache) == 0) open = kFileOpenUsePacks;
  if ((flags & ResourceCache::kLoadRawPath) != 0) open |= kFileOpenRawPath;
  return open;
}

}  // namespace

ResourceCache::~ResourceCache() {
  // Finalize leaves only records without a resource (loads that never finished).
  for (IndexEntry& entry : index_) delete entry.record;
  index_.Clear();
  for (LoaderEntry& entry : loaders_) entry.loader = nullptr;
  loaderCount_ = 0;
}

void ResourceCache::SetThreadTests(ThreadTest isMainThread, ThreadTest isMainOrUpdateThread, void* user) {
  isMainThread_ = isMainThread;
  isMainOrUpdateThread_ = isMainOrUpdateThread;
  threadTestUser_ = user;
}

void ResourceCache::SetRenderWindow(bool open) {
  renderWindow_.store(open);
  // Only tried: the frame loop holds the render lock here, which ranks below the cache lock.
  if (!open && hasDeferred_.load() && lock_.TryLock()) {
    if (!finalized_) CarryOutDeferredReleases();
    lock_.Unlock();
  }
}

void ResourceCache::Lock() {
  const bool counted = IsMainOrUpdateThread();
  if (counted) waiters_.fetch_add(1);
  lock_.Lock();
  if (counted) waiters_.fetch_sub(1);
}

bool ResourceCache::TryLock() {
  const bool counted = IsMainOrUpdateThread();
  if (counted) waiters_.fetch_add(1);
  const bool locked = lock_.TryLock();
  if (counted) waiters_.fetch_sub(1);
  return locked;
}

bool ResourceCache::IsRefused() const {
  if (!renderWindow_.load() || !IsMainThread()) return false;
  VRX_LOG(3, "ResourceCache: 描画スレッドからの呼び出し禁止区間です");
  return true;
}

ResourceBase* ResourceCache::Load(const char* name, uint32_t typeHash, uint32_t flags) {
  if (name == nullptr) return nullptr;
  flags &= ~static_cast<uint32_t>(kLoadDeviceOption);
  const uint32_t nameHash = ComputeNameHash(name);

  if ((flags & kLoadNewCopy) == 0) {
    if (ResourceInfo* record = FindResourceInfo(nameHash, typeHash, flags)) {
      record->refCount.fetch_add(1);
      if (record->state.load(std::memory_order_acquire) == kResourceLoading) {
        // Another thread reads the file without the lock; the reference keeps the record alive.
        Unlock();
        while (record->state.load(std::memory_order_acquire) == kResourceLoading) plat::SleepMilliseconds(0);
        Lock();
      }
      // A failed record is only left for its waiters: whoever finds it lets go of it, so that the
      // last one removes it and a later request reads the file again.
      if (record->state.load(std::memory_order_acquire) != kResourceReady) {
        DropReference(record);
        return nullptr;
      }
      return record->resource;
    }
  }

  // The loader and policy are taken while the table is guarded; the file is read without the lock.
  Loader loader;
  TypePolicy policy;
  const uint32_t slot = FindLoaderSlot(typeHash);
  if (slot < loaderCount_) {
    loader = loaders_[slot].loader;
    policy = loaders_[slot].policy;
  }

  // Other requesters find this record and wait for it, unless the type keeps the lock for its
  // whole load instead.
  const bool underLock = policy.loadUnderLock;
  ResourceInfo* record = nullptr;
  if (!underLock) {
    record = AddResourceInfo(name, nameHash, typeHash, flags, nullptr, 0);
    if (record == nullptr) return nullptr;
    Unlock();
  }

  ResourceBase* resource = nullptr;
  uint32_t size = 0;
  StaticString<128> path;
  if (MakeResourcePath(path, name, typeHash)) {
    FileStream stream;
    if (stream.Open(path.CStr(), kStreamModeReadBinary, OpenFlagsFor(policy, flags)) != 0) {
      VRX_LOG(4, "file not found: %s", path.CStr());
      VRX_LOG(4, "file %s is %s", path.CStr(), DescribeFileFailure(path.CStr()));
    } else if (stream.GetSize() == 0) {
      stream.Close();
      VRX_LOG(3, "file size = 0: %s", path.CStr());
    } else if (loader) {
      resource = loader(stream, name, flags, size);
    }
  }

  if (underLock) {
    if (resource == nullptr) return nullptr;
    if (AddResourceInfo(name, nameHash, typeHash, flags, resource, size) == nullptr) {
      if (policy.release != nullptr) {
        policy.release(resource);
      } else {
        delete resource;
      }
      return nullptr;
    }
    return resource;
  }

  Lock();
  if (resource == nullptr) {
    record->state.store(kResourceFailed, std::memory_order_release);
    DropReference(record);
    return nullptr;
  }
  record->resource = resource;
  record->size = size;
  resource->info = record;
  record->state.store(kResourceReady, std::memory_order_release);
  return resource;
}

ResourceBase* ResourceCache::LoadResource(const char* name, uint32_t typeHash, uint32_t flags) {
  if (IsRefused()) return nullptr;
  Lock();
  ResourceBase* resource = Load(name, typeHash, flags);
  Unlock();
  return resource;
}

bool ResourceCache::AddRef(ResourceBase* resource) {
  Lock();
  const bool added = !finalized_ && resource != nullptr && resource->info != nullptr;
  if (added) resource->info->refCount.fetch_add(1);
  Unlock();
  return added;
}

void ResourceCache::Release(ResourceBase* resource) {
  if (resource == nullptr) return;
  if (IsRefused()) {
    // The main thread may not wait for the cache while it renders; the release is kept for
    // when the window closes instead of being lost.
    plat::ScopedLock<plat::Mutex> lock(deferredLock_);
    deferred_.Add(resource);
    hasDeferred_.store(true);
    return;
  }
  Lock();
  if (!finalized_) {
    CarryOutDeferredReleases();
    ReleaseLocked(resource);
  }
  Unlock();
}

void ResourceCache::CarryOutDeferredReleases() {
  if (!hasDeferred_.load()) return;
  Array<ResourceBase*> pending;
  {
    plat::ScopedLock<plat::Mutex> lock(deferredLock_);
    pending = std::move(deferred_);
    hasDeferred_.store(false);
  }
  for (ResourceBase* resource : pending) ReleaseLocked(resource);
}

void ResourceCache::ReleaseLocked(ResourceBase* resource) {
  ResourceInfo* record = resource->info;
  if (record == nullptr) {
    delete resource;
    return;
  }
  if (record->refCount.load() <= 0) {
    VRX_LOG(3, "参照数ゼロのリソースをアンロードしようとしました(%s)", record->name.CStr());
    return;
  }
  if (record->refCount.fetch_sub(1) != 1) return;
  // A record outside the index (a forced copy) can never be asked for again: kept, it would
  // only be lost, since eviction and shut-down walk the index.
  const bool now = !PolicyOf(record->typeHash).keepUnreferenced || (record->flags & kLoadReleaseAtOnce) != 0 ||
                   finalizing_ || FindResourceInfo(record->nameHash, record->typeHash, record->flags) != record;
  if (!now) {
    record->releaseFrame = static_cast<uint32_t>(GetPresentCount());
    return;
  }
  Discard(record, true);
}

void ResourceCache::Discard(ResourceInfo* record, bool delayed) {
  ResourceBase* resource = record->resource;
  void (*release)(ResourceBase*) = PolicyOf(record->typeHash).release;
  record->resource = nullptr;
  if (resource != nullptr) resource->info = nullptr;
  RemoveResourceInfo(record);
  if (resource == nullptr) return;
  if (delayed && release != nullptr) {
    release(resource);
  } else {
    delete resource;
  }
}

uint32_t ResourceCache::FindLoaderSlot(uint32_t typeHash) const {
  const uint32_t at = vrx::LowerBound(loaderCount_, [&](uint32_t i) { return loaders_[i].typeHash < typeHash; });
  return at < loaderCount_ && loaders_[at].typeHash == typeHash ? at : loaderCount_;
}

const ResourceCache::TypePolicy& ResourceCache::PolicyOf(uint32_t typeHash) const {
  const uint32_t slot = FindLoaderSlot(typeHash);
  return slot < loaderCount_ ? loaders_[slot].policy : kDefaultPolicy;
}

void ResourceCache::DropReference(ResourceInfo* record) {
  if (record->refCount.fetch_sub(1) == 1) RemoveResourceInfo(record);
}

uint64_t ResourceCache::LowerBound(uint32_t nameHash, uint32_t typeHash, uint32_t flags, uint64_t count) const {
  return vrx::LowerBound(count, [&](uint64_t i) {
    const IndexEntry& entry = index_[i];
    return entry.nameHash != nameHash   ? entry.nameHash < nameHash
           : entry.typeHash != typeHash ? entry.typeHash < typeHash
                                        : entry.flags < flags;
  });
}

ResourceInfo* ResourceCache::FindResourceInfo(uint32_t nameHash, uint32_t typeHash, uint32_t flags) {
  ScopedLock lock(lock_);
  flags = KeyFlags(flags);
  const uint64_t at = LowerBound(nameHash, typeHash, flags, index_.GetCount());
  if (at == index_.GetCount()) return nullptr;
  const IndexEntry& entry = index_[at];
  if (entry.nameHash != nameHash || entry.typeHash != typeHash || entry.flags != flags) return nullptr;
  return entry.record;
}

ResourceInfo* ResourceCache::AddResourceInfo(const char* name, uint32_t nameHash, uint32_t typeHash, uint32_t flags,
                                             ResourceBase* resource, uint32_t size) {
  ScopedLock lock(lock_);
  auto* record = new (std::nothrow) ResourceInfo;
  if (record == nullptr) return nullptr;
  record->name = name;
  record->nameHash = nameHash;
  record->typeHash = typeHash;
  record->flags = flags;
  record->resource = resource;
  record->size = size;
  record->state.store(resource != nullptr ? kResourceReady : kResourceLoading);
  if (resource != nullptr) resource->info = record;

  const IndexEntry entry{nameHash, typeHash, KeyFlags(flags), record};
  if (FindResourceInfo(nameHash, typeHash, flags) != nullptr) return record;
  const uint64_t before = index_.GetCount();
  if (index_.Add(entry) == before) return record;
  // Growing the index may have run the out-of-memory handler, which evicts: place the entry by
  // the index as it is now.
  const uint64_t last = index_.GetCount() - 1;
  const uint64_t at = LowerBound(nameHash, typeHash, entry.flags, last);
  MoveLastTo(index_.GetData(), last + 1, at);
  return record;
}

void ResourceCache::RemoveResourceInfo(ResourceInfo* record) {
  if (record == nullptr) return;
  ScopedLock lock(lock_);
  const uint32_t flags = KeyFlags(record->flags);
  const uint64_t at = LowerBound(record->nameHash, record->typeHash, flags, index_.GetCount());
  if (at < index_.GetCount() && index_[at].record == record) {
    index_.Erase(&index_[at]);
  } else if ((record->flags & kLoadNewCopy) == 0) {
    VRX_LOG(3, "ResourceCache::RemoveResourceInfo failed(%s)", record->name.CStr());
  }
  if (record->resource != nullptr && record->resource->info == record) record->resource->info = nullptr;
  delete record;
}

void ResourceCache::Finalize() {
  ScopedLock lock(lock_);
  if (finalized_) return;
  finalizing_ = true;
  CarryOutDeferredReleases();

  // Keys, not records: deleting a holder (a model) releases what it holds, which removes their
  // records. Holders first, by their types' passes, so that nothing held is gone before its
  // holder lets go of it.
  Array<IndexEntry> keys = index_;
  for (uint32_t pass = 0; pass < kFinalizePasses; ++pass) {
    for (const IndexEntry& key : keys) {
      ResourceInfo* record = FindResourceInfo(key.nameHash, key.typeHash, key.flags);
      if (record == nullptr || record->resource == nullptr) continue;
      const TypePolicy& policy = PolicyOf(record->typeHash);
      const uint32_t from = policy.finalizePass != nullptr ? policy.finalizePass(*record->resource) : kFinalizePasses - 1;
      if (from <= pass) Discard(record, false);
    }
  }
  finalized_ = true;
}

}  // namespace vrx
