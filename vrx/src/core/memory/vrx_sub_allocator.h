// The allocator's middle tier: cuts its address range into equal blocks, commits a block when it
// is first needed and decommits it once it is empty, keeping a few empty blocks committed so that
// a block that empties and fills again round after round is not decommitted every time. An
// inclusive allocator at the start of each committed block hands out the ranges. Each committed
// block belongs to one of a few stripes, each with its own lock and index, and a thread serves
// its requests from its own stripe first, so that threads seldom wait for each other.
#pragma once

#include <atomic>
#include <cstdint>

#include "core/memory/vrx_address_allocator.h"
#include "platform/plat_sync.h"

namespace vrx {

class InclusiveMemoryAllocator;

// One block of the range. Committed blocks are indexed by the largest rounded need they can
// still serve (the node's size), in block order on ties.
struct SubAllocatorBlock : SizeOrderedNode {
  InclusiveMemoryAllocator* allocator;  // null while the block is not committed
  SubAllocatorBlock* nextUncommitted;   // the uncommitted blocks, in block order
  uint32_t index;
  // The stripe that owns the block while it is committed, kNoStripe otherwise; written under
  // that stripe's lock, so a holder of a stripe's lock that reads its own number here may use
  // the allocator.
  std::atomic<uint32_t> stripe;
};

class VirtualMemorySubAllocator {
 public:
  // Blocks are about this size; the block count is the range size over it, rounded up.
  static constexpr uint64_t kBlockTarget = uint64_t{16} << 20;
  static constexpr uint64_t kRecordBytes = sizeof(SubAllocatorBlock);
  static constexpr uint32_t kStripeCount = 8;
  static constexpr uint32_t kNoStripe = UINT32_MAX;
  // Bytes at the start of every committed block taken by its allocator object.
  static uint64_t GetBlockOverhead();

  VirtualMemorySubAllocator() = default;
  ~VirtualMemorySubAllocator();
  VirtualMemorySubAllocator(const VirtualMemorySubAllocator&) = delete;
  VirtualMemorySubAllocator& operator=(const VirtualMemorySubAllocator&) = delete;

  // Takes [rangeBase, rangeBase + rangeSize) (reserved address space) and one block record per
  // kRecordBytes of the storage (16-byte aligned). False when blocks would be under 64 KiB.
  bool Initialize(void* rangeBase, uint64_t rangeSize, void* recordStorage, uint64_t storageSize);

  // A block from the first committed block of the calling thread's stripe that can serve it,
  // committing a new block for the stripe when none can and the budget allows it: the range size
  // must cover the new block, the committed blocks and `largeCommitted` (what the other tier has
  // committed); when it does not, the other stripes' blocks are tried. Null, without a message,
  // when nothing serves it or the request is larger than a fresh block serves.
  void* Malloc(uint64_t size, uint64_t alignment, uint64_t largeCommitted);
  // Frees a pointer inside the range (a pointer no block handed out is logged and left alone).
  // False when the pointer lies outside the range.
  bool Free(void* pointer);

  // Commits the first uncommitted block for the calling thread's stripe; its index, or -1 (with
  // a message).
  int32_t CreateBlock();
  // Prints the block's leak report, if any, and decommits it.
  void ReleaseBlock(int32_t index);
  // Decommits the empty blocks kept committed; true when there was one.
  bool ReleaseEmptyBlocks();
  // Releases every block and forgets the range.
  void Destroy();

  // Readers. The totals are exact whenever no other thread is allocating.
  uint64_t GetRangeStart() const { return rangeStart_; }
  uint64_t GetRangeEnd() const { return rangeEnd_; }
  uint64_t GetBlockSize() const { return blockSize_; }
  uint32_t GetBlockCount() const { return blockCount_; }
  uint32_t GetCommittedBlockCount() const {
    return committedCount_.load(std::memory_order_relaxed);
  }
  bool IsBlockCommitted(uint32_t index) const;
  // The calling thread's stripe, taken at its first call: the one fewest running threads use.
  static uint32_t CallerStripe();
  // Committed blocks without a used range, and how many of them stay committed.
  uint32_t GetEmptyBlockCount() const { return emptyCount_.load(std::memory_order_relaxed); }
  uint32_t GetEmptyBlockLimit() const { return emptyLimit_; }
  // Bytes in use, the allocator objects at the block starts included.
  uint64_t GetUsedBytes() const;
  // Free bytes inside the committed blocks.
  uint64_t GetFreeBytes() const;
  int64_t GetUsedRangeCount() const;
  int64_t GetFreeRangeCount() const;
  // The largest request the block with the most room serves, in user bytes; a fresh block's
  // when no block is committed.
  uint64_t GetLargestAllocatableSize() const;

 private:
  // On cache lines of its own, so that threads of different stripes share no written line.
  struct alignas(64) Stripe {
    mutable plat::Mutex mutex;
    // The stripe's committed blocks.
    FastMemoryAccessList index;
    // The totals of its blocks, written under its lock; the statistics sum them without it.
    std::atomic<uint64_t> usedBytes{0};
    std::atomic<uint64_t> freeBytes{0};
    std::atomic<int64_t> usedRanges{0};
    std::atomic<int64_t> freeRanges{0};
  };

  void* MallocInStripe(uint32_t stripe, uint64_t need, uint64_t size, uint64_t alignment,
                       bool mayCommit, uint64_t largeCommitted);
  // Under the stripe's lock.
  int32_t CreateBlockLocked(uint32_t stripe);
  void ReleaseBlockLocked(SubAllocatorBlock* block);
  // Under the stripe's lock: its highest committed block with nothing in use, or null.
  SubAllocatorBlock* HighestEmptyBlock(uint32_t stripe);
  // Releases an empty block of another stripe than `held` (whose lock the caller holds) that no
  // running thread uses; false when there is none it could lock.
  bool ReleaseIdleStripeBlock(uint32_t held);
  void AddBlockTotals(const SubAllocatorBlock& block, uint32_t stripe, int sign);
  template <typename Total>
  Total SumStripes(std::atomic<Total> Stripe::*total) const;
  uint64_t BlockIndexOf(uint64_t address) const;
  void Reset();

  uint64_t rangeStart_ = 0;
  uint64_t rangeEnd_ = 0;
  uint64_t areaSize_ = 0;
  uint64_t blockSize_ = 0;
  uint64_t freshFit_ = 0;  // the largest need a fresh block serves
  SubAllocatorBlock* blocks_ = nullptr;
  // Guarded by commitMutex_, which is taken after a stripe's lock, never before.
  SubAllocatorBlock* uncommitted_ = nullptr;
  uint32_t blockCount_ = 0;
  // Block index = ((offset >> 16) * reciprocal) >> 32, exact over the whole range; 0 when the
  // block size needs a plain division instead.
  uint64_t blockReciprocal_ = 0;
  // Changed under commitMutex_.
  std::atomic<uint32_t> committedCount_{0};
  std::atomic<uint32_t> emptyCount_{0};
  uint32_t emptyLimit_ = 0;
  mutable plat::Mutex commitMutex_;
  Stripe stripes_[kStripeCount];
  bool ready_ = false;
};

}  // namespace vrx
