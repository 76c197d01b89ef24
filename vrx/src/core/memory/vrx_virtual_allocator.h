// The framework allocator: serves every allocation from one reservation of address space under a
// byte budget, in three tiers. Requests of up to 512 bytes go to the block pools, those whose
// rounded size stays under 2 MiB to the sub-allocator, and the rest to the large tier, which
// commits each block on its own range and keeps a few freed ranges committed for the next large
// requests of about their size. It also runs the out-of-memory escalation, the leak report
// at shut-down and the usage statistics that the resource cache reads.
//
// Each tier (each pool class) has a plain lock of its own, taken once per operation; small
// requests mostly take none, served from the calling thread's cache. The recursive mutex in the
// work area only guards the allocator's start, its end and the out-of-memory handler.
#pragma once

#include <atomic>
#include <cstdint>

#include "core/memory/vrx_address_allocator.h"
#include "core/memory/vrx_block_pool.h"
#include "core/memory/vrx_inclusive_allocator.h"
#include "core/memory/vrx_sub_allocator.h"
#include "platform/plat_sanitizer.h"

namespace plat {
class RecursiveMutex;
}  // namespace plat

namespace vrx {

inline constexpr uint32_t kLargeMagic = 0x564D4148;  // "HAMV" in memory order
// A large block's user pointer lies this far into its committed range; the header ends there.
inline constexpr uint64_t kLargeUserOffset = 48;
// Added to a request before the large tier rounds it.
inline constexpr uint64_t kLargeOverhead = 56;
// Added to a request before the middle tier rounds it (alignment 16 plus the inclusive overhead).
inline constexpr uint64_t kMiddleOverhead = 136;
// Rounded middle sizes from here on go to the large tier.
inline constexpr uint64_t kMiddleLimit = 0x200000;
// The large tier's commit and range granule.
inline constexpr uint64_t kLargeGranule = 0x10000;

// The process-wide limit on one large-tier commit.
uint64_t VirtualMemoryGetFreeSize();
void SetVirtualMemoryGetFreeSize(uint64_t bytes);

class VirtualMemoryAllocator final : private BlockPageSource {
 public:
  // Under the address sanitizer every pool block keeps this many bytes past its request poisoned,
  // also when the request fills its size class: a request takes the class of its size plus these,
  // so that the largest request the pools serve is smaller by as much.
  static constexpr uint64_t kPoolRedzone = plat::kMemoryPoisoning ? 16 : 0;
  static constexpr uint64_t kLargestPoolRequest = BlockMemoryAllocator::kLargestBlock - kPoolRedzone;

  VirtualMemoryAllocator() = default;
  ~VirtualMemoryAllocator();
  VirtualMemoryAllocator(const VirtualMemoryAllocator&) = delete;
  VirtualMemoryAllocator& operator=(const VirtualMemoryAllocator&) = delete;

  // Reserves the address space for a budget of `budget` bytes (rounded down to 64 KiB) and lays
  // out the bookkeeping in the work area (16-byte aligned; it must outlive the allocator's use).
  // The reservation is ten times the budget rounded up to 2 MiB unless `reservation` gives its
  // size; the first budget-sized part is the sub-allocator's range, the rest the large tier's.
  bool Initialize(uint64_t budget, void* workArea, uint64_t workAreaSize,
                  uint64_t reservation = 0);
  // A 16-byte aligned block, or null for 0, for sizes with the top bit set, and when memory runs
  // out (after the out-of-memory handler, if any, could not make room).
  void* Malloc(uint64_t size);
  // Frees a block of any tier; a pointer outside the reservation goes to the C heap. A pointer
  // inside that no tier handed out (or already freed) is logged and left alone.
  void Free(void* pointer);
  // Prints the leak reports and releases all address space; false when never initialised. Blocks
  // in the threads' caches go back first: they are not leaks. No other thread may be using the
  // allocator meanwhile.
  bool Finalize();

  // Gives back what the allocator keeps for speed: the calling thread's cached small blocks, the
  // empty page each pool class keeps, the empty middle blocks and the freed large ranges kept
  // committed. True when a page, a block or a range went back. A request that runs out of memory does this before the handler runs.
  bool Trim();

  // Installs the callable that makes room when memory runs out; null removes it.
  void SetOutOfMemoryHandler(OutOfMemoryHandler handler, void* user);

  // Bytes in use: blocks handed out (small blocks in the threads' caches included), the middle
  // blocks' bookkeeping and the large tier's commits.
  uint64_t GetUsedSize() const;
  uint64_t GetFreeSize() const;
  // The largest request that can succeed now (an estimate).
  uint64_t GetAllocatableSize() const;
  uint64_t GetFreePieceCount() const;
  // 0 when the free memory is in one piece, up to 1.0 when nothing is free.
  float GetFragmentation() const;

  // The address layout: fixed between Initialize and Finalize, read without the lock.
  bool Contains(const void* pointer) const {
    const auto address = reinterpret_cast<uint64_t>(pointer);
    return address - reservationBase_ < reservationSize_;
  }
  uint64_t GetReservationBase() const { return reservationBase_; }
  uint64_t GetReservationSize() const { return reservationSize_; }
  uint64_t GetAreaSize() const { return areaSize_; }
  uint64_t GetLargeRangeStart() const { return reservationBase_ + areaSize_; }
  // The large tier's commits for blocks in use, and those of its freed ranges kept committed.
  uint64_t GetLargeCommittedSize() const;
  uint64_t GetLargeKeptSize() const { return largeKept_.load(std::memory_order_relaxed); }
  // At most this many bytes of freed large ranges stay committed: a thirty-second of the budget,
  // at most 256 MiB.
  uint64_t GetLargeKeptLimit() const { return largeKeptLimit_; }

  // The tiers, for inspection; hold no reference across an allocation from another thread.
  const BlockMemoryAllocator& GetBlockPools() const { return blockPools_; }
  const VirtualMemorySubAllocator& GetSubAllocator() const { return subAllocator_; }
  const AddressAllocator& GetAddressAllocator() const { return addressAllocator_; }

 private:
  enum class Failure { kOverBudget, kOverLimit, kFinal };

  // A pool block for `size` bytes (at most kLargestPoolRequest) with its redzone, or null.
  void* MallocPooled(uint64_t size);
  void* MallocSlow(uint64_t size, bool poolsTried);
  void* AllocatePass(uint64_t size, bool usePools, Failure* failure, uint64_t* failedSize);
  void* MallocLarge(uint64_t size, Failure* failure, uint64_t* failedSize);
  // Under the large tier's lock: checks the budget and the limit, takes a range for the request
  // and counts it as committed; the space's size is the rounded size to commit. A null record on
  // failure.
  // A kept range of about the right size comes first (`reused` set: it is committed already).
  AddressAllocatorCommon::Space TakeLargeRange(uint64_t size, Failure* failure,
                                               uint64_t* failedSize, bool* reused);
  // Under the large tier's lock: the kept range that best serves a rounded commit of `large`
  // bytes, taken out of the kept list, or a null record.
  AddressAllocatorCommon::Space TakeKeptRange(uint64_t large);
  void FreeInTiers(void* pointer);
  void FreeLarge(uint64_t pointer);
  // Decommits every kept large range and frees its addresses; true when there was one.
  bool ReleaseKeptRanges();
  AddressRange* FindLargeRecord(uint64_t pointer) const;
  void ReleaseReservation();
  void* AllocatePage(uint64_t bytes) override;
  void FreePage(void* page) override;
  uint64_t GetPageRangeStart() const override { return reservationBase_; }
  uint64_t GetPageRangeSize() const override { return reservationSize_; }

  AddressAllocator addressAllocator_;
  VirtualMemorySubAllocator subAllocator_;
  BlockMemoryAllocator blockPools_;
  uint64_t reservationBase_ = 0;
  uint64_t reservationSize_ = 0;
  uint64_t areaSize_ = 0;
  // Written under the large tier's lock; the statistics read it without.
  std::atomic<uint64_t> largeCommitted_{0};
  // Freed large ranges kept committed, most recent last: their records stay in use, their start
  // bits clear. Changed under the large tier's lock; the totals are read without it.
  static constexpr uint32_t kMaxKeptRanges = 32;
  AddressAllocatorCommon::Space kept_[kMaxKeptRanges] = {};
  uint32_t keptCount_ = 0;
  std::atomic<uint64_t> largeKept_{0};
  uint64_t largeKeptLimit_ = 0;
  // One bit per 64 KiB of the large range, set while a used range starts there: a free checks it
  // before it reads a header, which for any other pointer may lie in uncommitted memory.
  uint64_t* largeStarts_ = nullptr;
  mutable plat::Mutex largeLock_;
  OutOfMemoryHandler handler_ = nullptr;
  void* handlerUser_ = nullptr;
  plat::RecursiveMutex* mutex_ = nullptr;
};

}  // namespace vrx
