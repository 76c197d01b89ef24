#include "core/vrx_memory_manager.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

#include "core/debug/debug_print.h"

namespace vrx {
namespace {

// The reservation of the memory manager destroyed last, remembered so that a late free of one of
// its blocks is ignored instead of reaching the C heap.
std::atomic<uint64_t> g_releasedStart{0};
std::atomic<uint64_t> g_releasedSize{0};

void RememberReleasedRange(const VirtualMemoryAllocator& allocator) {
  if (allocator.GetReservationSize() == 0) return;
  g_releasedSize.store(0, std::memory_order_release);
  g_releasedStart.store(allocator.GetReservationBase(), std::memory_order_release);
  g_releasedSize.store(allocator.GetReservationSize(), std::memory_order_release);
}

}  // namespace

PointerOwner GetPointerOwner(const void* pointer) {
  const MemoryManager* manager = MemoryManager::GetInstance();
  if (manager != nullptr && manager->Owns(pointer)) return PointerOwner::kMemoryManager;
  const auto address = reinterpret_cast<uint64_t>(pointer);
  if (address - g_releasedStart.load(std::memory_order_acquire) <
      g_releasedSize.load(std::memory_order_acquire)) {
    return PointerOwner::kReleasedRanges;
  }
  return PointerOwner::kCHeap;
}

MemoryManager::MemoryManager(uint64_t budget, uint64_t reservation) : budget_(budget) {
  // The bookkeeping comes from the C heap: it must not live in the space it describes.
  workArea_ = std::malloc(workAreaSize_);
  ready_ = workArea_ != nullptr &&
           allocator_.Initialize(budget_, workArea_, workAreaSize_, reservation);
}

MemoryManager::~MemoryManager() {
  RememberReleasedRange(allocator_);
  allocator_.Finalize();
  std::free(workArea_);
}

MemoryManager* MemoryManager::Create(uint64_t budget, uint64_t reservation) {
  if (GetInstance() != nullptr) {
    VRX_LOG(3, "MemoryManager: a memory manager exists already");
    return nullptr;
  }
  // The manager object itself comes from the C heap: it cannot live in the space it manages.
  void* storage = std::malloc(sizeof(MemoryManager));
  MemoryManager* manager = nullptr;
  if (storage != nullptr) {
    std::memset(storage, 0, sizeof(MemoryManager));
    manager = new (storage) MemoryManager(budget, reservation);
  }
  if (manager == nullptr || !manager->IsReady()) {
    VRX_LOG(4, "MemoryManager: the allocator could not start (budget %llu bytes); start-up stops",
            static_cast<unsigned long long>(budget));
    if (manager != nullptr) manager->~MemoryManager();
    std::free(storage);
    return nullptr;
  }
  SetVirtualMemoryGetFreeSize(budget);
  SetInstance(manager);
  return manager;
}

void MemoryManager::Destroy() {
  MemoryManager* manager = GetInstance();
  if (manager == nullptr) return;
  // Remembered before the pointer is cleared, so that no free in between reaches the C heap.
  RememberReleasedRange(manager->allocator_);
  SetInstance(nullptr);
  manager->~MemoryManager();
  // The object came from the C heap, outside the ranges just released.
  std::free(manager);
}

void MemoryManager::Free(void* pointer) { allocator_.Free(pointer); }

}  // namespace vrx
