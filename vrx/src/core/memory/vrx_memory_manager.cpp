#include "core/memory/vrx_memory_manager.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

#include "core/debug/debug_print.h"

namespace vrx {
namespace {

// The reservation of the memory manager destroyed last, remembered so that a late free of one of
// its blocks is ignored instead of reaching the C heap.
std::atomic<uint64_t> g_releasedStart{0};
std::atomic<uint64_t> g_releasedSize{0};

// Once the reservation is unmapped the system may map new C-heap memory there (large blocks
// above all), so a C-heap block can lie in the released range too. The C-heap blocks handed out
// there are listed so that their frees still reach the C heap; anything else in the range is a
// block of the destroyed manager. Fixed capacity: a block that finds the list full is logged and
// its free is refused like a dead block's, which loses memory but never frees what the C heap
// does not own.
constexpr uint32_t kMaxHeapBlocksInReleasedRange = 1024;
std::mutex g_heapBlocksLock;
const void* g_heapBlocks[kMaxHeapBlocksInReleasedRange] = {};
uint32_t g_heapBlockCount = 0;

bool InReleasedRange(const void* pointer) {
  const auto address = reinterpret_cast<uint64_t>(pointer);
  return address - g_releasedStart.load(std::memory_order_acquire) <
         g_releasedSize.load(std::memory_order_acquire);
}

// The index of a listed C-heap block, or g_heapBlockCount. Under g_heapBlocksLock.
uint32_t FindHeapBlock(const void* pointer) {
  uint32_t i = 0;
  while (i < g_heapBlockCount && g_heapBlocks[i] != pointer) ++i;
  return i;
}

void RememberReleasedRange(const VirtualMemoryAllocator& allocator) {
  if (allocator.GetReservationSize() == 0) return;
  std::lock_guard<std::mutex> lock(g_heapBlocksLock);
  g_releasedSize.store(0, std::memory_order_release);
  g_releasedStart.store(allocator.GetReservationBase(), std::memory_order_release);
  g_releasedSize.store(allocator.GetReservationSize(), std::memory_order_release);
  // Blocks listed for the range before no longer lie in the one remembered now.
  g_heapBlockCount = 0;
}

}  // namespace

PointerOwner GetPointerOwner(const void* pointer) {
  const MemoryManager* manager = MemoryManager::GetInstance();
  if (manager != nullptr && manager->Owns(pointer)) return PointerOwner::kMemoryManager;
  if (InReleasedRange(pointer)) {
    std::lock_guard<std::mutex> lock(g_heapBlocksLock);
    if (FindHeapBlock(pointer) == g_heapBlockCount) return PointerOwner::kReleasedRanges;
  }
  return PointerOwner::kCHeap;
}

void NoteHeapBlock(void* pointer) {
  if (pointer == nullptr || !InReleasedRange(pointer)) return;
  {
    std::lock_guard<std::mutex> lock(g_heapBlocksLock);
    if (g_heapBlockCount < kMaxHeapBlocksInReleasedRange) {
      g_heapBlocks[g_heapBlockCount++] = pointer;
      return;
    }
  }
  AllocatorLog("MemoryManager: C heap block in a destroyed manager's range, not listed: 0x%016llX in [%s]",
               static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(pointer)), "vrx::NoteHeapBlock");
}

void ForgetHeapBlock(const void* pointer) {
  if (pointer == nullptr || !InReleasedRange(pointer)) return;
  std::lock_guard<std::mutex> lock(g_heapBlocksLock);
  const uint32_t i = FindHeapBlock(pointer);
  if (i == g_heapBlockCount) return;
  g_heapBlocks[i] = g_heapBlocks[--g_heapBlockCount];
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
