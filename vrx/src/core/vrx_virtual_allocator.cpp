/*
 * Hands out memory from one reserved address range, trying up to three tiers in turn: block pools
 * for small requests, a sub-allocator over the lower part of the range, and separately committed
 * ranges in the upper part. A tier that fails passes the request on to the next, and a free asks
 * the tiers in the same order. The pools draw their own pages from the two lower tiers through
 * AllocatePage and FreePage. All tiers share one budget, areaSize_, and one recursive mutex that
 * lives in the caller's work area. Initialize must succeed before memory can be served, and
 * Finalize drops the whole reservation, including blocks still in use.
 */
#include "core/vrx_virtual_allocator.h"

#include <atomic>
#include <cstdlib>
#include <new>

#include "core/debug/debug_print.h"
#include "platform/plat_sync.h"
#include "platform/plat_vm.h"

// Small requests come from the block pools; without this switch they go to the middle tier.
#define VRX_VIRTUALMEMORYALLOCATOR_USE_MICROALLOCATOR

namespace vrx {
namespace {

#ifdef VRX_VIRTUALMEMORYALLOCATOR_USE_MICROALLOCATOR
constexpr bool kUseBlockPools = true;
#else
constexpr bool kUseBlockPools = false;
#endif

// Malloc refuses sizes with this bit set, such as a negative number cast to unsigned, before any
// overhead is added to them.
constexpr uint64_t kTopBit = uint64_t{1} << 63;
constexpr uint64_t kReservationAlignment = 0x200000;
constexpr uint64_t kReservationFactor = 10;
constexpr const char* kMallocName = "vrx::VirtualMemoryAllocator::Malloc";

// Largest rounded size that a single large block may have, 2.5 GiB at first. It is shared by all
// allocator objects and atomic because its getter and setter take no mutex.
std::atomic<uint64_t> g_singleAllocationLimit{0xA0000000};

// The alignment must be a power of two for the mask to work: RoundUp(0x200001, 0x200000) gives
// 0x400000. The sum wraps near the top of the range, so callers bound the value first where that
// matters.
uint64_t RoundUp(uint64_t value, uint64_t alignment) {
  return (value + alignment - 1) & ~(alignment - 1);
}

uint64_t Usable(uint64_t size) { return ClampedSub(size, kLargeOverhead); }

uint64_t Floor(uint64_t size) { return SizeClassFloor(size, kSizeClassMinimum); }

void LogOutOfMemory(const char* suffix) {
  AllocatorLog("MemoryAllocator: メモリが不足しています in [%s]%s", kMallocName, suffix);
}

void LogCommitFailure(uint64_t address, uint64_t size) {
  AllocatorLog("native_allocator: 仮想メモリのコミットに失敗しました address = 0x%016llX : size = %llu",
               static_cast<unsigned long long>(address), static_cast<unsigned long long>(size));
}

}  // namespace

// Despite the name, this returns the limit for a single large block and not a measured amount of
// free memory.
uint64_t VirtualMemoryGetFreeSize() { return g_singleAllocationLimit.load(); }

void SetVirtualMemoryGetFreeSize(uint64_t bytes) { g_singleAllocationLimit.store(bytes); }

// Finalize still uses the mutex inside the work area, so the work area must outlive this object or
// an earlier Finalize call.
VirtualMemoryAllocator::~VirtualMemoryAllocator() { Finalize(); }

// Initializing again first tears down the previous state, so earlier blocks become invalid. The
// work area must be 16-byte aligned. The budget is rounded down to kLargeGranule, and one below a
// single granule fails because the area becomes 0.
bool VirtualMemoryAllocator::Initialize(uint64_t budget, void* workArea, uint64_t workAreaSize,
                                        uint64_t reservation) {
  Finalize();
  // Work area: the mutex, the sub-allocator's block records, then as many range records as fit.
  const auto workStart = reinterpret_cast<uint64_t>(workArea);
  const uint64_t workEnd = workStart + workAreaSize;
  uint64_t blockRecords = workStart;
  uint64_t workLeft = workAreaSize;
  if (workArea == nullptr || (workStart & 15) != 0 ||
      (mutex_ = BuildMutexInPlace(&blockRecords, &workLeft)) == nullptr) {
    AllocatorLog("AddressAllocator: メモリ管理領域が不足しています in [%s]",
                 "vrx::VirtualMemoryAllocator::Initialize");
    return false;
  }
  plat::ScopedLock<plat::RecursiveMutex> lock(*mutex_);

  const uint64_t area = budget & ~(kLargeGranule - 1);
  uint64_t reserved = 0;
  // Without an explicit reservation, ten times the area is reserved: a 64 MiB area gives 640 MiB
  // of addresses, 64 for the sub-allocator and 576 for large blocks. If the multiplication could
  // overflow, reserved stays 0 and the check below fails.
  if (reservation != 0) {
    reserved = RoundUp(reservation, kLargeGranule);
  } else if (area <= (UINT64_MAX - kReservationAlignment) / kReservationFactor) {
    reserved = RoundUp(kReservationFactor * area, kReservationAlignment);
  }
  // The reservation must exceed the area, or no addresses would remain for large blocks.
  void* base =
      area != 0 && reserved > area ? plat::ReserveVirtualMemory(reserved) : nullptr;
  if (base == nullptr) {
    AllocatorLog("native_allocator: 仮想アドレスの予約に失敗しました");
    AllocatorLog("VirtualMemoryAllocator: 仮想アドレスの予約に失敗しました in [%s]",
                 "vrx::VirtualMemoryAllocator::Initialize");
    return false;
  }

  // Rounded up, so that a partial block at the end of the area gets a record too.
  const uint64_t blockCount =
      (area + VirtualMemorySubAllocator::kBlockTarget - 1) / VirtualMemorySubAllocator::kBlockTarget;
  const uint64_t blockStorage = blockCount * VirtualMemorySubAllocator::kRecordBytes;
  const uint64_t rangeRecords = RoundUp(blockRecords + blockStorage, 16);
  // The comparison keeps the unsigned subtraction from wrapping when the block records already
  // fill the work area.
  const uint64_t rangeCount =
      rangeRecords < workEnd ? (workEnd - rangeRecords) / sizeof(AddressRange) : 0;
  // The count is tested first: at least two range records mean that the block records before them
  // also fit, so the sub-allocator is not given storage past the work area.
  if (rangeCount < 2 ||
      !subAllocator_.Initialize(base, area, reinterpret_cast<void*>(blockRecords), blockStorage,
                                mutex_)) {
    AllocatorLog("AddressAllocator: メモリ管理領域が不足しています in [%s]",
                 "vrx::VirtualMemoryAllocator::Initialize");
    plat::ReleaseVirtualMemory(base, reserved);
    return false;
  }
  // Set only after the checks above have passed. On the earlier failure paths it stays 0, so a
  // later Finalize destroys the mutex but does not release the range a second time.
  reservationBase_ = reinterpret_cast<uint64_t>(base);
  reservationSize_ = reserved;
  addressAllocator_.Setup(reservationBase_ + area, reserved - area,
                          reinterpret_cast<AddressRange*>(rangeRecords),
                          static_cast<int32_t>(rangeCount < INT32_MAX ? rangeCount : INT32_MAX),
                          kLargeGranule);
  // Passing this object lets the pools request their pages from AllocatePage and return them to
  // FreePage.
  blockPools_.Initialize(area, mutex_, this);
  areaSize_ = area;
  largeCommitted_ = 0;
  return true;
}

// Retries all tiers after each handler call. Each stage flag is cleared once used, so the handler
// runs at most four times per request and the loop ends. A small request that stays over budget
// calls it with its own size, then the middle size, then the large size, and then returns null.
void* VirtualMemoryAllocator::Malloc(uint64_t size) {
  if (size == 0 || (size & kTopBit) != 0 || mutex_ == nullptr) return nullptr;
  // The escalation stages, smallest first: one handler call for each tier the request could use,
  // and for the last one a call for each kind of failure.
  bool smallStage = kUseBlockPools && size <= BlockMemoryAllocator::kLargestBlock;
  // The same test as in AllocatePass; the two must change together, or the stages would no longer
  // match the tiers tried.
  bool middleStage =
      SizeClassCeiling(size + kMiddleOverhead, kSizeClassMinimum) < kMiddleLimit;
  bool overBudgetStage = true;
  bool overLimitStage = true;
  for (;;) {
    Failure failure;
    uint64_t failedSize = 0;
    OutOfMemoryHandler handler;
    void* handlerUser;
    {
      plat::ScopedLock<plat::RecursiveMutex> lock(*mutex_);
      // A null result has gone through MallocLarge, which sets failure on each of its null
      // returns, so failure is valid below.
      if (void* block = AllocatePass(size, true, &failure, &failedSize)) return block;
      // Both values are copied under the lock, so a concurrent SetOutOfMemoryHandler cannot pair a
      // new handler with the old user pointer.
      handler = handler_;
      handlerUser = handlerUser_;
    }
    // No handler call here: the large tier has already logged the reason.
    if (failure == Failure::kFinal) return nullptr;
    uint64_t stageSize = 0;
    if (handler != nullptr) {
      if (smallStage) {
        smallStage = false;
        stageSize = size;
      } else if (middleStage) {
        middleStage = false;
        stageSize = SizeClassCeiling(size + kMiddleOverhead, kSizeClassMinimum);
      } else if (failure == Failure::kOverBudget && overBudgetStage) {
        overBudgetStage = false;
        stageSize = failedSize;
      } else if (failure == Failure::kOverLimit && overLimitStage) {
        overLimitStage = false;
        stageSize = failedSize;
      }
    }
    // Zero means that no handler is set or that no stage is left for this failure.
    if (stageSize == 0) {
      LogOutOfMemory(failure == Failure::kOverLimit ? " : VirtualMemoryGetFreeSize()" : "");
      return nullptr;
    }
    // The handler runs with the mutex released, so that it can free memory of its own.
    handler(stageSize, handlerUser);
  }
}

// One attempt without handler calls; the caller holds the mutex. With usePools false the pools are
// skipped, which keeps a page request made by the pools from going back into them.
void* VirtualMemoryAllocator::AllocatePass(uint64_t size, bool usePools, Failure* failure,
                                           uint64_t* failedSize) {
  if (kUseBlockPools && usePools && size <= BlockMemoryAllocator::kLargestBlock) {
    if (void* block = blockPools_.Malloc(size, 16)) return block;
  }
  if (SizeClassCeiling(size + kMiddleOverhead, kSizeClassMinimum) < kMiddleLimit) {
    if (void* block = subAllocator_.Malloc(size, 16, largeCommitted_)) return block;
  }
  return MallocLarge(size, failure, failedSize);
}

void* VirtualMemoryAllocator::MallocLarge(uint64_t size, Failure* failure, uint64_t* failedSize) {
  uint64_t large = SizeClassCeiling(size + kLargeOverhead, kLargeGranule);
  const uint64_t used = GetUsedSize();
  // Written as a subtraction so that it cannot overflow; the first half keeps it from going below
  // zero. With a 64 MiB area, 60 MiB used and a 6 MiB block, 60 > 58 reports over budget.
  if (large > areaSize_ || used > areaSize_ - large) {
    *failure = Failure::kOverBudget;
    *failedSize = large;
    return nullptr;
  }
  large = RoundUp(large, kLargeGranule);
  if (large > VirtualMemoryGetFreeSize()) {
    *failure = Failure::kOverLimit;
    *failedSize = large;
    return nullptr;
  }
  *failure = Failure::kFinal;
  const AddressAllocatorCommon::Space space = addressAllocator_.GetAddressSpace(large);
  if (space.record == nullptr) {
    LogOutOfMemory(" : GetAddressSpace()");
    return nullptr;
  }
  // The record is marked used only after the commit succeeds, so a failed commit needs no undo.
  if (!plat::CommitVirtualMemory(reinterpret_cast<void*>(space.address), large)) {
    LogCommitFailure(space.address, large);
    LogOutOfMemory("");
    return nullptr;
  }
  addressAllocator_.Allocate(space.record, large, space.address);
  // FreeLarge relies on this fixed offset to get from the user pointer back to the start of the
  // range.
  const uint64_t user = space.address + kLargeUserOffset;
  AllocationHeader* header = HeaderOf(user);
  header->magic = kLargeMagic;
  header->recordIndex = addressAllocator_.IndexOf(space.record);
  header->roundedSize = large;
  header->rangeAddress = space.address;
  header->requestedSize = size;
  header->userPointer = user;
  largeCommitted_ += large;
  return reinterpret_cast<void*>(user);
}

void VirtualMemoryAllocator::Free(void* pointer) {
  if (pointer == nullptr) return;
  if (!Contains(pointer)) {
    std::free(pointer);
    return;
  }
  plat::ScopedLock<plat::RecursiveMutex> lock(*mutex_);
  // The pools are asked first because their blocks lie inside pages that belong to the other
  // tiers.
  if (kUseBlockPools && blockPools_.Free(pointer)) return;
  FreeInTiers(pointer);
}

void VirtualMemoryAllocator::FreeInTiers(void* pointer) {
  if (subAllocator_.Free(pointer)) return;
  FreeLarge(reinterpret_cast<uint64_t>(pointer));
}

void VirtualMemoryAllocator::FreeLarge(uint64_t pointer) {
  const uint64_t start = GetLargeRangeStart();
  // The record is found before the header is read: the header of a block freed before lies in
  // decommitted memory.
  AddressRange* record =
      pointer >= start + kLargeUserOffset && (pointer - start) % kLargeGranule == kLargeUserOffset
          ? addressAllocator_.FindUsed(pointer - kLargeUserOffset)
          : nullptr;
  const AllocationHeader* header = HeaderOf(pointer);
  // The null test must stay first, since it keeps the header from being read when no used record
  // matches. The other tests compare the header with the record, so a damaged header leads to a
  // logged refusal and leaves the accounting unchanged.
  if (record == nullptr || header->magic != kLargeMagic ||
      header->rangeAddress != record->address || header->userPointer != pointer ||
      header->roundedSize == 0 || header->roundedSize > record->size ||
      header->roundedSize % kLargeGranule != 0) {
    LogRefusedFree(reinterpret_cast<void*>(pointer), "vrx::VirtualMemoryAllocator::Free");
    return;
  }
  // Copied now because the header goes away with the decommit below.
  const uint64_t committed = header->roundedSize;
  addressAllocator_.MarkFreeAndMerge(record);
  largeCommitted_ -= committed;
  plat::DecommitVirtualMemory(reinterpret_cast<void*>(pointer - kLargeUserOffset), committed);
}

void* VirtualMemoryAllocator::AllocatePage(uint64_t bytes) {
  // A page request never escalates: the caller's own request does once the pools give up.
  Failure failure;
  uint64_t failedSize;
  return AllocatePass(bytes, false, &failure, &failedSize);
}

// Goes straight to the lower tiers, since a page is not itself a pool block.
void VirtualMemoryAllocator::FreePage(void* page) { FreeInTiers(page); }

// The pools go first because their pages belong to the tiers torn down after them. No other thread
// may still be using the allocator, as the mutex itself is destroyed here. A second call finds no
// mutex and returns false.
bool VirtualMemoryAllocator::Finalize() {
  if (mutex_ == nullptr) return false;
  mutex_->Lock();
  blockPools_.Finalize();
  subAllocator_.Destroy();
  if (reservationBase_ != 0) {
    addressAllocator_.PrintLeakReport();
    addressAllocator_.Clear();
    plat::ReleaseVirtualMemory(reinterpret_cast<void*>(reservationBase_), reservationSize_);
  }
  reservationBase_ = 0;
  reservationSize_ = 0;
  areaSize_ = 0;
  largeCommitted_ = 0;
  mutex_->Unlock();
  // The mutex was built in place in the work area, so it is destroyed by hand and its memory stays
  // with the caller.
  mutex_->~RecursiveMutex();
  mutex_ = nullptr;
  return true;
}

// Works before Initialize as well, and neither Initialize nor Finalize clears the handler.
void VirtualMemoryAllocator::SetOutOfMemoryHandler(OutOfMemoryHandler handler, void* user) {
  if (mutex_ == nullptr) {
    handler_ = handler;
    handlerUser_ = user;
    return;
  }
  plat::ScopedLock<plat::RecursiveMutex> lock(*mutex_);
  handler_ = handler;
  handlerUser_ = user;
}

uint64_t VirtualMemoryAllocator::GetLargeCommittedSize() const {
  if (mutex_ == nullptr) return 0;
  plat::ScopedLock<plat::RecursiveMutex> lock(*mutex_);
  return largeCommitted_;
}

// Locks again when called from MallocLarge, which is why the mutex must be recursive. With 64 KiB
// of pool pages in the sub-allocator and 10 KiB of them handed out, 10 + 64 - 64 gives 10 KiB, so
// the unused rest of a page counts as free.
uint64_t VirtualMemoryAllocator::GetUsedSize() const {
  if (mutex_ == nullptr) return 0;
  plat::ScopedLock<plat::RecursiveMutex> lock(*mutex_);
  // Pool pages live in the other tiers, so they would count twice.
  const uint64_t used =
      largeCommitted_ + blockPools_.GetHandedOutBytes() + subAllocator_.GetUsedBytes();
  return ClampedSub(used, blockPools_.GetPageBytesTotal());
}

uint64_t VirtualMemoryAllocator::GetFreeSize() const {
  if (mutex_ == nullptr) return 0;
  plat::ScopedLock<plat::RecursiveMutex> lock(*mutex_);
  return ClampedSub(areaSize_, GetUsedSize());
}

uint64_t VirtualMemoryAllocator::GetFreePieceCount() const {
  if (mutex_ == nullptr) return 0;
  plat::ScopedLock<plat::RecursiveMutex> lock(*mutex_);
  return blockPools_.GetFreeBlockCount() +
         static_cast<uint64_t>(subAllocator_.GetFreeRangeCount()) +
         static_cast<uint64_t>(addressAllocator_.GetFreeCount());
}

// Estimates the largest single request that could succeed now: the best of the tiers, capped by
// the remaining budget. With a largest free range of 100 MiB, a limit of 80 MiB and 50 MiB of
// budget left, the budget decides.
uint64_t VirtualMemoryAllocator::GetAllocatableSize() const {
  if (mutex_ == nullptr) return 0;
  plat::ScopedLock<plat::RecursiveMutex> lock(*mutex_);
  const uint64_t smallest = kUseBlockPools ? blockPools_.GetSmallestServableSize() : 0;
  uint64_t large = Usable(Floor(addressAllocator_.GetLargestFreeSize()));
  const uint64_t limit = Floor(VirtualMemoryGetFreeSize());
  if (limit < large) large = limit;
  // The middle tier only takes requests below kMiddleLimit, so it cannot improve on a larger
  // result.
  if (large < kMiddleLimit) {
    const uint64_t middle = Usable(subAllocator_.GetLargestAllocatableSize());
    if (middle > large) large = middle;
  }
  const uint64_t best = large > smallest ? large : smallest;
  const uint64_t budget = Usable(Floor(GetFreeSize()));
  return best < budget ? best : budget;
}

// Runs from 0 towards 1, with 1 also standing for no free memory or no initialization. With 100
// MiB free in 4 pieces and 25 MiB allocatable, (1 - 0.25) * (1 - 0.25) gives 0.5625. A single free
// piece gives 0.
float VirtualMemoryAllocator::GetFragmentation() const {
  if (mutex_ == nullptr) return 1.0f;
  plat::ScopedLock<plat::RecursiveMutex> lock(*mutex_);
  const uint64_t free = GetFreeSize();
  if (free == 0) return 1.0f;
  const uint64_t pieces = GetFreePieceCount();
  const double spread = pieces > 0 ? 1.0 - 1.0 / static_cast<double>(pieces) : 0.0;
  return static_cast<float>(
      (1.0 - static_cast<double>(GetAllocatableSize()) / static_cast<double>(free)) * spread);
}

}  // namespace vrx
