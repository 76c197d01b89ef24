#include "core/memory/vrx_virtual_allocator.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>

#include "core/debug/debug_print.h"
#include "platform/plat_sanitizer.h"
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

constexpr uint64_t kReservationAlignment = 0x200000;
constexpr uint64_t kReservationFactor = 10;
constexpr const char* kVirtualMallocName = "vrx::VirtualMemoryAllocator::Malloc";

std::atomic<uint64_t> g_singleAllocationLimit{0xA0000000};

uint64_t RoundUp(uint64_t value, uint64_t alignment) {
  return (value + alignment - 1) & ~(alignment - 1);
}

uint64_t Usable(uint64_t size) { return ClampedSub(size, kLargeOverhead); }

uint64_t Floor(uint64_t size) { return SizeClassFloor(size, kSizeClassMinimum); }

void LogOutOfMemory(const char* suffix) {
  AllocatorLog("MemoryAllocator: メモリが不足しています in [%s]%s", kVirtualMallocName, suffix);
}

using MutexLock = plat::ScopedLock<plat::Mutex>;

constexpr uint32_t kLargeGranuleShift = 16;
// Freed large ranges kept committed: a share of the budget, so that a small budget keeps none of
// its few large blocks, with a ceiling for big budgets.
constexpr uint64_t kLargeKeptShare = 32;
constexpr uint64_t kMaxLargeKept = uint64_t{256} << 20;

void LogCommitFailure(uint64_t address, uint64_t size) {
  AllocatorLog("native_allocator: 仮想メモリのコミットに失敗しました address = 0x%016llX : size = %llu",
               static_cast<unsigned long long>(address), static_cast<unsigned long long>(size));
}

}  // namespace

uint64_t VirtualMemoryGetFreeSize() { return g_singleAllocationLimit.load(); }

void SetVirtualMemoryGetFreeSize(uint64_t bytes) { g_singleAllocationLimit.store(bytes); }

VirtualMemoryAllocator::~VirtualMemoryAllocator() { Finalize(); }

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
  if (reservation != 0) {
    reserved = RoundUp(reservation, kLargeGranule);
  } else if (area <= (UINT64_MAX - kReservationAlignment) / kReservationFactor) {
    reserved = RoundUp(kReservationFactor * area, kReservationAlignment);
  }
  void* base =
      area != 0 && reserved > area ? plat::ReserveVirtualMemory(reserved) : nullptr;
  if (base == nullptr) {
    AllocatorLog("native_allocator: 仮想アドレスの予約に失敗しました");
    AllocatorLog("VirtualMemoryAllocator: 仮想アドレスの予約に失敗しました in [%s]",
                 "vrx::VirtualMemoryAllocator::Initialize");
    return false;
  }

  const uint64_t blockCount =
      (area + VirtualMemorySubAllocator::kBlockTarget - 1) / VirtualMemorySubAllocator::kBlockTarget;
  const uint64_t blockStorage = blockCount * VirtualMemorySubAllocator::kRecordBytes;
  const uint64_t rangeRecords = RoundUp(blockRecords + blockStorage, 16);
  const uint64_t rangeCount =
      rangeRecords < workEnd ? (workEnd - rangeRecords) / sizeof(AddressRange) : 0;
  const uint64_t largeGranules = (reserved - area) >> kLargeGranuleShift;
  largeStarts_ = static_cast<uint64_t*>(std::calloc(largeGranules / 64 + 1, sizeof(uint64_t)));
  if (rangeCount < 2 || largeStarts_ == nullptr ||
      !subAllocator_.Initialize(base, area, reinterpret_cast<void*>(blockRecords), blockStorage)) {
    AllocatorLog("AddressAllocator: メモリ管理領域が不足しています in [%s]",
                 "vrx::VirtualMemoryAllocator::Initialize");
    std::free(largeStarts_);
    largeStarts_ = nullptr;
    plat::ReleaseVirtualMemory(base, reserved);
    return false;
  }
  // The small and middle tiers' objects are what a frame walks. A thread that slept through a
  // frame finds the address translations of 4 KiB pages gone as well as the cached lines, and on a
  // virtual machine each translation costs a walk of two page tables: in 2 MiB pages the heap a
  // frame touches spans a few translations instead of hundreds.
  plat::AdviseLargePages(base, area);
  reservationBase_ = reinterpret_cast<uint64_t>(base);
  reservationSize_ = reserved;
  addressAllocator_.Setup(reservationBase_ + area, reserved - area,
                          reinterpret_cast<AddressRange*>(rangeRecords),
                          static_cast<int32_t>(rangeCount < INT32_MAX ? rangeCount : INT32_MAX),
                          kLargeGranule);
  // Without the pools (no page map) small requests go to the middle tier.
  blockPools_.Initialize(area, this);
  areaSize_ = area;
  largeCommitted_.store(0, std::memory_order_relaxed);
  largeKept_.store(0, std::memory_order_relaxed);
  keptCount_ = 0;
  largeKeptLimit_ = std::min(area / kLargeKeptShare, kMaxLargeKept);
  return true;
}

void* VirtualMemoryAllocator::Malloc(uint64_t size) {
  // Most small requests end in the calling thread's cache, without a lock.
  if (kUseBlockPools && size - 1 < kLargestPoolRequest) {
    if (void* block = MallocPooled(size)) return block;
    return MallocSlow(size, true);
  }
  return MallocSlow(size, false);
}

void* VirtualMemoryAllocator::MallocPooled(uint64_t size) {
  void* block = blockPools_.MallocCached(size + kPoolRedzone);
  if (block != nullptr && kPoolRedzone != 0) {
    const auto user = reinterpret_cast<uint64_t>(block);
    plat::PoisonRange(user + size, user + size + kPoolRedzone);
  }
  return block;
}

void* VirtualMemoryAllocator::MallocSlow(uint64_t size, bool poolsTried) {
  if (size == 0 || (size & kTopBit) != 0 || mutex_ == nullptr) return nullptr;
  // The escalation stages, smallest first: one handler call for each tier the request could use,
  // and for the last one a call for each kind of failure. Before the first, the allocator gives
  // back what it keeps for speed.
  bool smallStage = kUseBlockPools && size <= kLargestPoolRequest;
  bool middleStage =
      SizeClassCeiling(size + kMiddleOverhead, kSizeClassMinimum) < kMiddleLimit;
  bool overBudgetStage = true;
  bool overLimitStage = true;
  bool trimmed = false;
  bool usePools = !poolsTried;
  for (;;) {
    Failure failure;
    uint64_t failedSize = 0;
    if (void* block = AllocatePass(size, usePools, &failure, &failedSize)) return block;
    usePools = true;
    if (failure == Failure::kFinal) return nullptr;
    if (!trimmed) {
      trimmed = true;
      if (Trim()) continue;
    }
    OutOfMemoryHandler handler;
    void* handlerUser;
    {
      plat::ScopedLock<plat::RecursiveMutex> lock(*mutex_);
      handler = handler_;
      handlerUser = handlerUser_;
    }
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
    if (stageSize == 0) {
      LogOutOfMemory(failure == Failure::kOverLimit ? " : VirtualMemoryGetFreeSize()" : "");
      return nullptr;
    }
    // The handler runs with no lock of the allocator held, so that it can free memory of its own.
    handler(stageSize, handlerUser);
  }
}

void* VirtualMemoryAllocator::AllocatePass(uint64_t size, bool usePools, Failure* failure,
                                           uint64_t* failedSize) {
  if (kUseBlockPools && usePools && size <= kLargestPoolRequest) {
    if (void* block = MallocPooled(size)) return block;
  }
  if (SizeClassCeiling(size + kMiddleOverhead, kSizeClassMinimum) < kMiddleLimit) {
    // The large tier's kept ranges are committed memory too: they count against the budget,
    // and give way before a middle request goes on to the large tier.
    const uint64_t large = largeCommitted_.load(std::memory_order_relaxed);
    const uint64_t kept = largeKept_.load(std::memory_order_relaxed);
    if (void* block = subAllocator_.Malloc(size, 16, large + kept)) return block;
    if (kept != 0 && ReleaseKeptRanges()) {
      const uint64_t after = largeCommitted_.load(std::memory_order_relaxed) +
                             largeKept_.load(std::memory_order_relaxed);
      if (void* block = subAllocator_.Malloc(size, 16, after)) return block;
    }
  }
  return MallocLarge(size, failure, failedSize);
}

void* VirtualMemoryAllocator::MallocLarge(uint64_t size, Failure* failure, uint64_t* failedSize) {
  bool reused = false;
  AddressAllocatorCommon::Space space = TakeLargeRange(size, failure, failedSize, &reused);
  // Over the budget only with the kept ranges counted: they go back, and the request tries again.
  if (space.record == nullptr && *failure == Failure::kOverBudget && ReleaseKeptRanges()) {
    space = TakeLargeRange(size, failure, failedSize, &reused);
  }
  if (space.record == nullptr) return nullptr;
  // The range is taken and counted: its commit and the first touch of its header run without the
  // lock, since both wait on the kernel's address-space lock. No free finds the block before its
  // start bit is set at the end. A kept range is committed already.
  const uint64_t large = space.size;
  if (reused) {
    plat::UnpoisonRange(space.address, space.address + large);
  } else if (!plat::CommitVirtualMemory(reinterpret_cast<void*>(space.address), large)) {
    LogCommitFailure(space.address, large);
    LogOutOfMemory("");
    MutexLock lock(largeLock_);
    addressAllocator_.MarkFreeAndMerge(space.record);
    largeCommitted_.store(largeCommitted_.load(std::memory_order_relaxed) - large,
                          std::memory_order_relaxed);
    return nullptr;
  }
  const uint64_t user = space.address + kLargeUserOffset;
  AllocationHeader* header = HeaderOf(user);
  header->magic = kLargeMagic;
  header->recordIndex = addressAllocator_.IndexOf(space.record);
  header->roundedSize = large;
  header->rangeAddress = space.address;
  header->requestedSize = size;
  header->userPointer = user;
  plat::PoisonRange(user + size, space.address + large);
  const uint64_t granule = (space.address - GetLargeRangeStart()) >> kLargeGranuleShift;
  MutexLock lock(largeLock_);
  largeStarts_[granule / 64] |= uint64_t{1} << (granule % 64);
  return reinterpret_cast<void*>(user);
}

AddressAllocatorCommon::Space VirtualMemoryAllocator::TakeLargeRange(uint64_t size,
                                                                     Failure* failure,
                                                                     uint64_t* failedSize,
                                                                     bool* reused) {
  uint64_t large = SizeClassCeiling(size + kLargeOverhead, kLargeGranule);
  MutexLock lock(largeLock_);
  const uint64_t used = GetUsedSize();
  if (large > areaSize_ || used > areaSize_ - large) {
    *failure = Failure::kOverBudget;
    *failedSize = large;
    return {};
  }
  large = RoundUp(large, kLargeGranule);
  if (large > VirtualMemoryGetFreeSize()) {
    *failure = Failure::kOverLimit;
    *failedSize = large;
    return {};
  }
  *failure = Failure::kFinal;
  const AddressAllocatorCommon::Space kept = TakeKeptRange(large);
  if (kept.record != nullptr && kept.size <= areaSize_ - used &&
      kept.size <= VirtualMemoryGetFreeSize()) {
    kept.record->allocationAddress = kept.address;
    largeKept_.store(largeKept_.load(std::memory_order_relaxed) - kept.size,
                     std::memory_order_relaxed);
    largeCommitted_.store(largeCommitted_.load(std::memory_order_relaxed) + kept.size,
                          std::memory_order_relaxed);
    *reused = true;
    return kept;
  }
  if (kept.record != nullptr) kept_[keptCount_++] = kept;
  // A new commit must fit beside the kept ranges too.
  if (largeKept_.load(std::memory_order_relaxed) > ClampedSub(areaSize_ - used, large)) {
    *failure = Failure::kOverBudget;
    *failedSize = large;
    return {};
  }
  const AddressAllocatorCommon::Space space = addressAllocator_.GetAddressSpace(large);
  if (space.record == nullptr) {
    LogOutOfMemory(" : GetAddressSpace()");
    return {};
  }
  addressAllocator_.Allocate(space.record, large, space.address);
  largeCommitted_.store(largeCommitted_.load(std::memory_order_relaxed) + large,
                        std::memory_order_relaxed);
  return {space.address, space.record, large};
}

AddressAllocatorCommon::Space VirtualMemoryAllocator::TakeKeptRange(uint64_t large) {
  // The smallest that serves it, the most recent on ties; a range more than a quarter larger
  // than the commit would hold too much memory idle for it.
  const uint64_t most = large + large / 4;
  uint32_t best = keptCount_;
  for (uint32_t i = keptCount_; i-- > 0;) {
    const uint64_t size = kept_[i].size;
    if (size >= large && size <= most && (best == keptCount_ || size < kept_[best].size)) best = i;
  }
  if (best == keptCount_) return {};
  const AddressAllocatorCommon::Space taken = kept_[best];
  for (uint32_t i = best + 1; i < keptCount_; ++i) kept_[i - 1] = kept_[i];
  --keptCount_;
  return taken;
}

void VirtualMemoryAllocator::Free(void* pointer) {
  if (pointer == nullptr) return;
  if (!Contains(pointer)) {
    std::free(pointer);
    return;
  }
  if (kUseBlockPools && blockPools_.FreeCached(pointer)) return;
  FreeInTiers(pointer);
}

void VirtualMemoryAllocator::FreeInTiers(void* pointer) {
  if (subAllocator_.Free(pointer)) return;
  FreeLarge(reinterpret_cast<uint64_t>(pointer));
}

AddressRange* VirtualMemoryAllocator::FindLargeRecord(uint64_t pointer) const {
  const uint64_t start = GetLargeRangeStart();
  if (pointer < start + kLargeUserOffset || pointer >= reservationBase_ + reservationSize_ ||
      ((pointer - start) & (kLargeGranule - 1)) != kLargeUserOffset) {
    return nullptr;
  }
  // Only a range in use has its header in committed memory.
  const uint64_t base = pointer - kLargeUserOffset;
  const uint64_t granule = (base - start) >> kLargeGranuleShift;
  if ((largeStarts_[granule / 64] >> (granule % 64) & 1) == 0) return nullptr;
  // The header names the record; it is taken when the record agrees, else the records are
  // searched.
  const AllocationHeader* header = HeaderOf(pointer);
  AddressRange* record = addressAllocator_.GetRecord(header->recordIndex);
  if (record != nullptr && record->state == kRangeUsed && record->address == base &&
      record->allocationAddress == base) {
    return record;
  }
  return addressAllocator_.FindUsed(base);
}

void VirtualMemoryAllocator::FreeLarge(uint64_t pointer) {
  AddressRange* record;
  uint64_t base;
  uint64_t committed;
  {
    MutexLock lock(largeLock_);
    record = FindLargeRecord(pointer);
    const AllocationHeader* header = HeaderOf(pointer);
    if (record == nullptr || header->magic != kLargeMagic ||
        header->rangeAddress != record->address || header->userPointer != pointer ||
        header->roundedSize == 0 || header->roundedSize > record->size ||
        header->roundedSize % kLargeGranule != 0) {
      LogRefusedFree(reinterpret_cast<void*>(pointer), "vrx::VirtualMemoryAllocator::Free");
      return;
    }
    base = record->address;
    committed = header->roundedSize;
    plat::UnpoisonRange(pointer + header->requestedSize, base + committed);
    // From here no free finds the block any more, and the range stays in use (and counted)
    // until its memory is gone: the decommit runs without the lock.
    const uint64_t granule = (base - GetLargeRangeStart()) >> kLargeGranuleShift;
    largeStarts_[granule / 64] &= ~(uint64_t{1} << (granule % 64));
    record->allocationAddress = 0;
    // Kept committed while there is room: a later large request of about its size then takes
    // it without a system call, where a decommit and a commit would each take the process's
    // address-space lock and flush the address translations of every core the process runs on.
    const uint64_t kept = largeKept_.load(std::memory_order_relaxed);
    if (keptCount_ < kMaxKeptRanges && committed <= ClampedSub(largeKeptLimit_, kept)) {
      plat::PoisonRange(base, base + committed);
      kept_[keptCount_++] = {base, record, committed};
      largeKept_.store(kept + committed, std::memory_order_relaxed);
      largeCommitted_.store(largeCommitted_.load(std::memory_order_relaxed) - committed,
                            std::memory_order_relaxed);
      return;
    }
  }
  plat::DecommitVirtualMemory(reinterpret_cast<void*>(base), committed);
  MutexLock lock(largeLock_);
  addressAllocator_.MarkFreeAndMerge(record);
  largeCommitted_.store(largeCommitted_.load(std::memory_order_relaxed) - committed,
                        std::memory_order_relaxed);
}

bool VirtualMemoryAllocator::ReleaseKeptRanges() {
  AddressAllocatorCommon::Space ranges[kMaxKeptRanges];
  uint32_t count;
  {
    MutexLock lock(largeLock_);
    count = keptCount_;
    for (uint32_t i = 0; i < count; ++i) ranges[i] = kept_[i];
    keptCount_ = 0;
  }
  if (count == 0) return false;
  // Out of the list, still in use and counted until their memory is gone.
  for (uint32_t i = 0; i < count; ++i) {
    plat::UnpoisonRange(ranges[i].address, ranges[i].address + ranges[i].size);
    plat::DecommitVirtualMemory(reinterpret_cast<void*>(ranges[i].address), ranges[i].size);
  }
  MutexLock lock(largeLock_);
  uint64_t released = 0;
  for (uint32_t i = 0; i < count; ++i) {
    addressAllocator_.MarkFreeAndMerge(ranges[i].record);
    released += ranges[i].size;
  }
  largeKept_.store(largeKept_.load(std::memory_order_relaxed) - released,
                   std::memory_order_relaxed);
  return true;
}

void* VirtualMemoryAllocator::AllocatePage(uint64_t bytes) {
  // A page request never escalates: the caller's own request does once the pools give up.
  Failure failure;
  uint64_t failedSize;
  return AllocatePass(bytes, false, &failure, &failedSize);
}

void VirtualMemoryAllocator::FreePage(void* page) { FreeInTiers(page); }

bool VirtualMemoryAllocator::Trim() {
  blockPools_.FlushThreadCache();
  bool released = blockPools_.ReleaseEmptyPages();
  if (subAllocator_.ReleaseEmptyBlocks()) released = true;
  if (ReleaseKeptRanges()) released = true;
  return released;
}

void VirtualMemoryAllocator::ReleaseReservation() {
  MutexLock lock(largeLock_);
  addressAllocator_.PrintLeakReport();
  // The leaked blocks' poisoned rests go back to neutral with the address space.
  for (const AddressRange* range = plat::kMemoryPoisoning ? addressAllocator_.GetFirstUsed()
                                                          : nullptr;
       range != nullptr; range = range->nextUsed) {
    const AllocationHeader* header = HeaderOf(range->address + kLargeUserOffset);
    plat::UnpoisonRange(range->address + kLargeUserOffset + header->requestedSize,
                        range->address + header->roundedSize);
  }
  addressAllocator_.Clear();
  plat::ReleaseVirtualMemory(reinterpret_cast<void*>(reservationBase_), reservationSize_);
  std::free(largeStarts_);
  largeStarts_ = nullptr;
}

bool VirtualMemoryAllocator::Finalize() {
  if (mutex_ == nullptr) return false;
  mutex_->Lock();
  blockPools_.Finalize();
  subAllocator_.Destroy();
  // Kept ranges are no leaks.
  if (reservationBase_ != 0) ReleaseKeptRanges();
  if (reservationBase_ != 0) ReleaseReservation();
  reservationBase_ = 0;
  reservationSize_ = 0;
  areaSize_ = 0;
  largeCommitted_.store(0, std::memory_order_relaxed);
  largeKept_.store(0, std::memory_order_relaxed);
  keptCount_ = 0;
  mutex_->Unlock();
  mutex_->~RecursiveMutex();
  mutex_ = nullptr;
  return true;
}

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
  return largeCommitted_.load(std::memory_order_relaxed);
}

uint64_t VirtualMemoryAllocator::GetUsedSize() const {
  // Pool pages live in the other tiers, so they would count twice.
  const uint64_t used = largeCommitted_.load(std::memory_order_relaxed) +
                        blockPools_.GetHandedOutBytes() + subAllocator_.GetUsedBytes();
  return ClampedSub(used, blockPools_.GetPageBytesTotal());
}

uint64_t VirtualMemoryAllocator::GetFreeSize() const { return ClampedSub(areaSize_, GetUsedSize()); }

uint64_t VirtualMemoryAllocator::GetFreePieceCount() const {
  uint64_t largeFree;
  {
    MutexLock lock(largeLock_);
    largeFree = static_cast<uint64_t>(addressAllocator_.GetFreeCount());
  }
  return blockPools_.GetFreeBlockCount() +
         static_cast<uint64_t>(subAllocator_.GetFreeRangeCount()) + largeFree;
}

uint64_t VirtualMemoryAllocator::GetAllocatableSize() const {
  if (mutex_ == nullptr) return 0;
  const uint64_t smallest = kUseBlockPools ? blockPools_.GetSmallestServableSize() : 0;
  uint64_t large;
  {
    MutexLock lock(largeLock_);
    large = Usable(Floor(addressAllocator_.GetLargestFreeSize()));
  }
  const uint64_t limit = Floor(VirtualMemoryGetFreeSize());
  if (limit < large) large = limit;
  if (large < kMiddleLimit) {
    const uint64_t middle = Usable(subAllocator_.GetLargestAllocatableSize());
    if (middle > large) large = middle;
  }
  const uint64_t best = large > smallest ? large : smallest;
  const uint64_t budget = Usable(Floor(GetFreeSize()));
  return best < budget ? best : budget;
}

float VirtualMemoryAllocator::GetFragmentation() const {
  const uint64_t free = GetFreeSize();
  if (free == 0) return 1.0f;
  const uint64_t pieces = GetFreePieceCount();
  const double spread = pieces > 0 ? 1.0 - 1.0 / static_cast<double>(pieces) : 0.0;
  return static_cast<float>(
      (1.0 - static_cast<double>(GetAllocatableSize()) / static_cast<double>(free)) * spread);
}

}  // namespace vrx
