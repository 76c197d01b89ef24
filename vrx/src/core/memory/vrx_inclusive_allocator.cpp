/*
 * Carves one caller-supplied area into ranges and hands out blocks from them. Malloc rounds a
 * request up to a size class, and TryMalloc takes a range from `ranges_`, places the user pointer
 * in it and writes a header that leads Free back to the range record. Free acts only when header
 * and record agree on the pointer, then merges the range with its free neighbours. One of the
 * initialisers must succeed first, and Finalize ends use of the area. A null `mutex_` means the
 * owner serialises the calls.
 */
#include "core/memory/vrx_inclusive_allocator.h"

#include <new>

#include "core/debug/debug_print.h"
#include "platform/plat_sanitizer.h"
#include "platform/plat_sync.h"

namespace vrx {
namespace {

// Holds the allocator's mutex for a scope, when it has one of its own.
class OptionalLock {
 public:
  explicit OptionalLock(plat::RecursiveMutex* mutex) : mutex_(mutex) {
    if (mutex_ != nullptr) mutex_->Lock();
  }
  ~OptionalLock() {
    if (mutex_ != nullptr) mutex_->Unlock();
  }
  OptionalLock(const OptionalLock&) = delete;
  OptionalLock& operator=(const OptionalLock&) = delete;

 private:
  plat::RecursiveMutex* mutex_;
};

}  // namespace

InclusiveMemoryAllocator::~InclusiveMemoryAllocator() {
  // The mutex was built in place inside the area, so it is destroyed but not deleted. Unless
  // Finalize ran first, the area must still be accessible here.
  if (ownsMutex_) mutex_->~RecursiveMutex();
}

bool InclusiveMemoryAllocator::Initialize(void* area, uint64_t size,
                                          plat::RecursiveMutex* mutex) {
  uint64_t start = reinterpret_cast<uint64_t>(area);
  if (area == nullptr || (start & 15) != 0) return false;
  if (mutex == nullptr) {
    // Takes the mutex's room off the front, so `start` and `size` then describe what is left for
    // ranges.
    mutex = BuildMutexInPlace(&start, &size);
    if (mutex == nullptr) return false;
    ownsMutex_ = true;
  }
  mutex_ = mutex;
  OptionalLock lock(mutex_);
  return Setup(start, size);
}

bool InclusiveMemoryAllocator::InitializeLockedByOwner(void* area, uint64_t size) {
  const uint64_t start = reinterpret_cast<uint64_t>(area);
  if (area == nullptr || (start & 15) != 0) return false;
  return Setup(start, size);
}

bool InclusiveMemoryAllocator::Setup(uint64_t start, uint64_t size) {
  // Rounds down to whole 16-byte units: 1,000 bytes become 992.
  size &= ~uint64_t{15};
  if (size < kRangeRecordBytes) return false;
  ranges_.Setup(start, size);
  areaStart_ = start;
  areaEnd_ = start + size;
  usedBytes_ = 0;
  ready_ = true;
  plat::PoisonRange(start + kRangeRecordBytes, areaEnd_);
  return true;
}

void InclusiveMemoryAllocator::PoisonFreeRange(const AddressRange* range) const {
  plat::PoisonRange(range->address + kRangeRecordBytes, range->address + range->size);
}

void* InclusiveMemoryAllocator::Malloc(uint64_t size, uint64_t alignment) {
  if (size == 0 || (size & kTopBit) != 0 || !ready_) return nullptr;
  if (alignment < 16) alignment = 16;
  if ((alignment & (alignment - 1)) != 0 || alignment >= kTopBit) return nullptr;
  // Adding the whole alignment leaves room for any rounding of the user pointer. The top-bit
  // checks above keep the sum from wrapping.
  uint64_t need = SizeClassCeiling(size + alignment + kInclusiveOverhead, kSizeClassMinimum);
  OptionalLock lock(mutex_);
  for (int attempt = 0;; ++attempt) {
    if (void* block = TryMalloc(size, alignment, need)) return block;
    // Without a mutex here the owner's lock could not be released around the handler, so the
    // handler is not called.
    if (attempt > 0 || handler_ == nullptr || mutex_ == nullptr) break;
    mutex_->Unlock();
    handler_(need, handlerUser_);
    // Locked again before the retry, and because `lock` unlocks once more at scope end.
    mutex_->Lock();
  }
  AllocatorLog("MemoryAllocator: メモリが不足しています in [%s]",
               "vrx::InclusiveMemoryAllocator::Malloc");
  return nullptr;
}

void* InclusiveMemoryAllocator::TryMalloc(uint64_t size, uint64_t alignment, uint64_t need) {
  const AddressAllocatorCommon::Space space = ranges_.GetAddressSpace(need);
  if (space.record == nullptr) return nullptr;
  // For a range at 0x1000 and alignment 16, 0x1000 + 120 + 15 rounds down to 0x1080.
  const uint64_t user = (space.address + kInclusiveOverhead + alignment - 1) & ~(alignment - 1);
  ranges_.Allocate(space.record, need, user);
  AllocationHeader* header = HeaderOf(user);
  plat::UnpoisonRange(reinterpret_cast<uint64_t>(header), user);
  header->magic = kInclusiveMagic;
  header->roundedSize = need;
  header->rangeAddress = space.address;
  header->requestedSize = size;
  header->userPointer = user;
  // Only the record and the requested bytes are open. The header is the block's front redzone:
  // a write just before the block is reported instead of corrupting it, and the allocator reads
  // it unchecked or opens it first.
  plat::PoisonRange(space.address + kRangeRecordBytes, user);
  plat::UnpoisonRange(user, user + size);
  plat::PoisonRange(user + size, space.address + space.record->size);
  usedBytes_ += need;
  return reinterpret_cast<void*>(user);
}

// Any pointer may come here: its supposed header is read before it is trusted, poisoned or not.
PLAT_NO_SANITIZE_ADDRESS bool InclusiveMemoryAllocator::IsLiveBlock(uint64_t pointer) const {
  // The lower bound keeps the header read inside the area; null fails here too.
  if (pointer < areaStart_ + kInclusiveOverhead || pointer >= areaEnd_ || (pointer & 15) != 0) {
    return false;
  }
  const AllocationHeader* header = HeaderOf(pointer);
  if (header->magic != kInclusiveMagic) return false;
  const uint64_t record = header->rangeAddress;
  // The record address comes from unverified bytes, so it is checked before it is followed. The
  // record must then name this very pointer, so a stray magic value is not enough.
  if (record < areaStart_ || record + kInclusiveOverhead > pointer || (record & 15) != 0) {
    return false;
  }
  const AddressRange* range = reinterpret_cast<const AddressRange*>(record);
  return range->state == kRangeUsed && range->address == record &&
         range->allocationAddress == pointer && header->roundedSize <= range->size;
}

bool InclusiveMemoryAllocator::Free(void* pointer) {
  const uint64_t user = reinterpret_cast<uint64_t>(pointer);
  if (!ready_) return false;
  OptionalLock lock(mutex_);
  if (!IsLiveBlock(user)) {
    LogRefusedFree(pointer, "vrx::InclusiveMemoryAllocator::Free");
    return false;
  }
  AllocationHeader* header = HeaderOf(user);
  plat::UnpoisonRange(reinterpret_cast<uint64_t>(header), user);
  usedBytes_ = ClampedSub(usedBytes_, header->roundedSize);
  // Makes a second free of the same pointer fail the magic check. It must happen while the header
  // is still open, as the merged range is poisoned next.
  header->magic = 0;
  PoisonFreeRange(ranges_.MarkFreeAndMerge(reinterpret_cast<AddressRange*>(header->rangeAddress)));
  return true;
}

void InclusiveMemoryAllocator::Finalize() {
  if (!ready_) return;
  {
    OptionalLock lock(mutex_);
    if (areaEnd_ != 0) ranges_.PrintLeakReport();
    // The area goes back to its owner as it came: unpoisoned.
    plat::UnpoisonRange(areaStart_, areaEnd_);
    ranges_.Clear();
    areaStart_ = 0;
    areaEnd_ = 0;
    usedBytes_ = 0;
    ready_ = false;
  }
  // A mutex built in the area goes with the area: the owner may free or reuse it from now on.
  if (ownsMutex_) mutex_->~RecursiveMutex();
  ownsMutex_ = false;
  mutex_ = nullptr;
}

void InclusiveMemoryAllocator::SetOutOfMemoryHandler(OutOfMemoryHandler handler, void* user) {
  if (!ready_) return;
  OptionalLock lock(mutex_);
  handler_ = handler;
  handlerUser_ = user;
}

uint64_t InclusiveMemoryAllocator::GetLargestFit() const {
  // Needs are rounded up to a class, so the free size is rounded down to one: any need up to the
  // result fits.
  return SizeClassFloor(ranges_.GetLargestFreeSize(), kSizeClassMinimum);
}

uint64_t InclusiveMemoryAllocator::GetLargestAllocatableSize() const {
  // Assumes alignment 16. A largest fit of 1,024 gives 1,024 - 16 - 120 = 888; small fits clamp to
  // 0.
  return ClampedSub(ClampedSub(GetLargestFit(), 16), kInclusiveOverhead);
}

}  // namespace vrx
