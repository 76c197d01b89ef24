// The resource cache's side of memory pressure: eviction of unreferenced resources against the
// framework allocator's budget and the render device's video-memory budget.
#include <algorithm>

#include "core/debug/debug_print.h"
#include "core/resource/resource_cache.h"
#include "core/memory/vrx_memory_manager.h"
#include "platform/plat_thread.h"

namespace vrx {
namespace {

using ScopedLock = plat::ScopedLock<plat::RecursiveMutex>;

// Requests below this size are rounded up when the allocator or the device is short of room.
constexpr uint64_t kMinimumFreeSpace = 0x8000000;

// 85 % of a budget, with the single-precision factor.
uint64_t LimitOf(uint64_t budget) {
  return static_cast<uint64_t>(static_cast<double>(budget) * static_cast<double>(0.85f));
}

uint64_t NonNegative(int64_t value) { return value > 0 ? static_cast<uint64_t>(value) : 0; }

}  // namespace

ResourceCache::MemorySide ResourceCache::SideOf(const ResourceInfo& record, const TypePolicy& policy) const {
  return policy.side != nullptr && record.resource != nullptr ? policy.side(*record.resource) : MemorySide::kNone;
}

uint64_t ResourceCache::EvictableBytes(const ResourceInfo& record, bool cpuSide, bool everything) const {
  const TypePolicy& policy = PolicyOf(record.typeHash);
  const MemorySide side = SideOf(record, policy);
  if (cpuSide) return side == MemorySide::kCPU ? record.size : 0;
  if (side != MemorySide::kGPU || (policy.evictOnlyWhenAll && !everything)) return 0;
  return policy.gpuBytes != nullptr ? policy.gpuBytes(*record.resource) : record.size;
}

uint32_t ResourceCache::FramesSinceRelease(const ResourceInfo& record) const {
  const auto presented = static_cast<uint32_t>(GetPresentCount());
  return presented >= record.releaseFrame ? presented - record.releaseFrame : presented;
}

void ResourceCache::Evict(ResourceInfo* record) {
  // An object dropped only a few frames ago may still be in use by the GPU.
  const bool recent = gpu_ != nullptr && PolicyOf(record->typeHash).release != nullptr &&
                      FramesSinceRelease(*record) <= static_cast<uint32_t>(gpu_->GetFrameLatency());
  Discard(record, recent);
}

uint64_t ResourceCache::ReleaseResourceCaches(uint64_t wanted, bool cpuSide, uint32_t typeFilter, uint64_t largest) {
  ScopedLock lock(lock_);
  uint64_t total = 0;
  int32_t count = 0;
  uint64_t i = 0;
  while (i < index_.GetCount()) {
    const IndexEntry entry = index_[i];
    const ResourceInfo& record = *entry.record;
    uint64_t size = 0;
    if (record.refCount.load() == 0 && record.resource != nullptr &&
        (typeFilter == 0 || record.typeHash == typeFilter)) {
      size = EvictableBytes(record, cpuSide, wanted == 0);
    }
    if (size == 0 || (largest != 0 && size > largest)) {
      ++i;
      continue;
    }
    Evict(entry.record);
    total += size;
    ++count;
    if (wanted != 0 && total >= wanted) {
      VRX_LOG(0, "release resource caches: total_size=%llu count=%d",
              static_cast<unsigned long long>(total), count);
      break;
    }
    // Deleting a model releases the models it holds, which may change the index: go on from
    // the evicted key's place.
    i = LowerBound(entry.nameHash, entry.typeHash, entry.flags, index_.GetCount());
  }
  return total;
}

uint64_t ResourceCache::ReleaseGPUResources(uint64_t wanted) {
  ScopedLock lock(lock_);
  if (wanted == 0) return ReleaseResourceCaches(0, false, 0, 0);
  // Textures near the wanted size first, so that a small request does not cost a large texture.
  const auto nearSize = static_cast<uint64_t>(static_cast<double>(wanted) * 1.5);
  uint64_t total = ReleaseResourceCaches(wanted, false, kResourceTypeTexture, nearSize);
  if (total < wanted) total += ReleaseResourceCaches(wanted - total, false, kResourceTypeTexture, 0);
  if (total < wanted) total += ReleaseResourceCaches(wanted - total, false, kResourceTypeModel, 0);
  return total;
}

uint64_t ResourceCache::ReserveCPUMemory(uint64_t bytes) {
  MemoryManager* manager = MemoryManager::GetInstance();
  if (manager == nullptr) return 0;
  const VirtualMemoryAllocator& allocator = manager->GetAllocator();
  const uint64_t limit = LimitOf(manager->GetBudget());
  const uint64_t used = allocator.GetUsedSize();
  if (bytes + used < limit) return 0;
  if (allocator.GetAllocatableSize() < bytes) return MakeFreeSpaceInCPUMemory(std::max(bytes, kMinimumFreeSpace));
  ScopedLock lock(lock_);
  const uint64_t usedNow = allocator.GetUsedSize();
  // Exactly at the limit nothing is wanted; 0 would ask for everything.
  if (bytes + usedNow <= limit) return 0;
  return ReleaseResourceCaches(bytes + usedNow - limit, true, 0, 0);
}

uint64_t ResourceCache::EvictCPU(uint64_t bytes, bool waitForLock) {
  if (waitForLock) return ReleaseResourceCaches(bytes, true, 0, 0);
  // The allocator's handler runs inside allocations made under other locks; waiting here
  // could close a cycle with a thread that holds the cache and waits for one of those.
  if (!TryLock()) return 0;
  const uint64_t freed = ReleaseResourceCaches(bytes, true, 0, 0);
  Unlock();
  return freed;
}

uint64_t ResourceCache::MakeFreeSpaceInCPUMemory(uint64_t bytes, bool waitForLock) {
  uint64_t freed = EvictCPU(bytes, waitForLock);
  MemoryManager* manager = MemoryManager::GetInstance();
  if (freed == 0 || manager == nullptr || manager->GetAllocator().GetAllocatableSize() >= bytes) return freed;
  for (;;) {
    freed = EvictCPU(bytes, waitForLock);
    if (freed == 0) {
      VRX_LOG(0, "MakeFreeSpaceInCPUMemory(%llu) failed", static_cast<unsigned long long>(bytes));
      return 0;
    }
    VRX_LOG(0, "MakeFreeSpaceInCPUMemory(%llu) retry", static_cast<unsigned long long>(bytes));
    plat::SleepMilliseconds(0);
    if (manager->GetAllocator().GetAllocatableSize() >= bytes) return freed;
  }
}

uint64_t ResourceCache::ReserveGPUMemory(uint64_t bytes) {
  GPUMemory status;
  if (gpu_ == nullptr || !gpu_->GetMemory(&status)) return 0;
  // A device that reports no budget gives nothing to keep below.
  if (status.budget <= 0) return 0;
  const uint64_t limit = LimitOf(static_cast<uint64_t>(status.budget));
  const uint64_t used = NonNegative(status.used);
  if (bytes + used < limit) return 0;
  if (NonNegative(status.available) < bytes) return MakeFreeSpaceInGPUMemory(std::max(bytes, kMinimumFreeSpace), false);
  // Exactly at the limit nothing is wanted; 0 would ask for everything.
  if (bytes + used == limit) return 0;
  return ReleaseGPUResources(used + bytes - limit);
}

uint64_t ResourceCache::MakeFreeSpaceInGPUMemory(uint64_t bytes, bool presentFrames) {
  GPUMemory status;
  if (gpu_ == nullptr || !gpu_->GetMemory(&status)) return 0;
  const auto bytesText = static_cast<unsigned long long>(bytes);
  uint64_t freed = ReleaseGPUResources(bytes);
  if (freed == 0) {
    gpu_->FlushReleaseQueue();
    return 0;
  }
  // Evicted textures are destroyed by the release ring as frames are presented.
  int32_t noted = gpu_->GetPresentCount();
  gpu_->GetMemory(&status);
  while (NonNegative(status.available) < bytes) {
    if (waiters_.load() > 0 || presentFrames) {
      // The frame loop is held up (on the cache or by this very caller): present in its place.
      gpu_->PresentFrame();
    } else {
      plat::SleepMilliseconds(0);
    }
    if (gpu_->GetPresentCount() - noted > gpu_->GetFrameLatency()) {
      gpu_->FlushReleaseQueue();
      VRX_LOG(0, "ReleaseDelayReleaseResources(false)");
      freed = ReleaseGPUResources(bytes);
      if (freed == 0) {
        VRX_LOG(0, "MakeFreeSpaceInGPUMemory(%llu) failed", bytesText);
        gpu_->FlushReleaseQueue();
        return 0;
      }
      noted = gpu_->GetPresentCount();
      VRX_LOG(0, "MakeFreeSpaceInGPUMemory(%llu) retry", bytesText);
    }
    gpu_->GetMemory(&status);
  }
  VRX_LOG(0, "MakeFreeSpaceInGPUMemory(%llu) succeeded", bytesText);
  gpu_->FlushReleaseQueue();
  return freed;
}

void ResourceCache::FlushDelayedRelease(bool gpuSide) {
  if (IsRefused()) return;
  Lock();
  uint64_t i = 0;
  while (i < index_.GetCount()) {
    const IndexEntry entry = index_[i];
    const ResourceInfo& record = *entry.record;
    bool drop = false;
    if (record.refCount.load() == 0 && record.resource != nullptr) {
      // What eviction would take only when asked for everything stays.
      const TypePolicy& policy = PolicyOf(record.typeHash);
      const MemorySide side = SideOf(record, policy);
      drop = gpuSide ? side == MemorySide::kGPU && !policy.evictOnlyWhenAll : side == MemorySide::kCPU;
    }
    if (!drop) {
      ++i;
      continue;
    }
    Discard(entry.record, true);
    i = LowerBound(entry.nameHash, entry.typeHash, entry.flags, index_.GetCount());
  }
  Unlock();
}

}  // namespace vrx
