// A range allocator that keeps all its bookkeeping inside the memory it manages: a range record
// at the start of every range and a header in front of every block it hands out. The middle tier
// runs one at the start of every committed block. Under the sanitizer build everything but the
// range records and the requested bytes of each block is poisoned, the headers included, so that
// an access just before a block is reported like one just past it.
#pragma once

#include <cstdint>

#include "core/memory/vrx_address_allocator.h"

namespace plat {
class RecursiveMutex;
}

namespace vrx {

// Called when memory runs out, with the size in question, so that the owner can make room
// (release cached resources) before one more try. It runs without the allocator's lock held; a
// handler that takes other locks must only try them, never wait.
using OutOfMemoryHandler = void (*)(uint64_t& size, void* user);

inline constexpr uint32_t kInclusiveMagic = 0x494D4148;  // "HAMI" in memory order
// Range record and header in front of every block: the user pointer is the range start + 120
// rounded up to the alignment.
inline constexpr uint64_t kInclusiveOverhead = 120;

class InclusiveMemoryAllocator {
 public:
  InclusiveMemoryAllocator() = default;
  ~InclusiveMemoryAllocator();
  InclusiveMemoryAllocator(const InclusiveMemoryAllocator&) = delete;
  InclusiveMemoryAllocator& operator=(const InclusiveMemoryAllocator&) = delete;

  // Manages [area, area + size) (16-byte aligned) as one free range. With no shared mutex the
  // allocator builds its own at the start of the area. False when the area cannot hold a range.
  bool Initialize(void* area, uint64_t size, plat::RecursiveMutex* mutex);
  // The same without a lock of its own: the owner serialises every call (the middle tier holds
  // its lock around each of its blocks' allocators).
  bool InitializeLockedByOwner(void* area, uint64_t size);

  // A block of `size` bytes aligned to `alignment` (a power of two, at least 16); null when none
  // fits, after one call of the out-of-memory handler if there is one.
  void* Malloc(uint64_t size, uint64_t alignment);
  // Frees a block of this allocator. Anything else (a pointer it did not hand out, or a block
  // already freed) is logged and left alone; false then.
  bool Free(void* pointer);
  // Prints the leak report of the blocks still in use and forgets the area; a mutex of its own
  // (built in the area) ends here, so the area is wholly the owner's again.
  void Finalize();

  void SetOutOfMemoryHandler(OutOfMemoryHandler handler, void* user);

  // The largest request that surely succeeds now, in user bytes.
  uint64_t GetLargestAllocatableSize() const;
  // The largest rounded need (request + alignment + overhead, class ceiling) that surely fits.
  uint64_t GetLargestFit() const;

  // Readers of the counters; under a shared mutex, the owner holds it around them.
  uint64_t GetCapacity() const { return areaEnd_ - areaStart_; }
  uint64_t GetUsedBytes() const { return usedBytes_; }
  int32_t GetUsedRangeCount() const { return ranges_.GetUsedCount(); }
  int32_t GetFreeRangeCount() const { return ranges_.GetFreeCount(); }

 private:
  bool Setup(uint64_t start, uint64_t size);
  void* TryMalloc(uint64_t size, uint64_t alignment, uint64_t need);
  bool IsLiveBlock(uint64_t pointer) const;
  void PoisonFreeRange(const AddressRange* range) const;

  InclusiveAddressAllocator ranges_;
  uint64_t areaStart_ = 0;
  uint64_t areaEnd_ = 0;
  uint64_t usedBytes_ = 0;
  OutOfMemoryHandler handler_ = nullptr;
  void* handlerUser_ = nullptr;
  plat::RecursiveMutex* mutex_ = nullptr;  // null when the owner serialises the calls
  bool ownsMutex_ = false;
  bool ready_ = false;
};

}  // namespace vrx
