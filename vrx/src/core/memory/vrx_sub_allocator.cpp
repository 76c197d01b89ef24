#include "core/memory/vrx_sub_allocator.h"

#include <algorithm>
#include <new>

#include "core/debug/debug_print.h"
#include "core/memory/vrx_inclusive_allocator.h"
#include "platform/plat_vm.h"

namespace vrx {
namespace {

constexpr uint64_t kMinimumBlockSize = 0x10000;
constexpr uint32_t kMinimumShift = 16;
// Empty blocks kept committed: a quarter of the range's blocks, at least one and at most sixteen
// (256 MiB at most with the usual block size). Work that empties and fills blocks round after
// round, on several threads whose stripes each have blocks of their own, then commits nothing
// after its first round, while memory given up after a peak goes back beyond those blocks.
constexpr uint32_t kBlocksPerKeptEmpty = 4;
constexpr uint32_t kMaxKeptEmptyBlocks = 16;

using MutexLock = plat::ScopedLock<plat::Mutex>;

constexpr uint32_t kStripeCount = VirtualMemorySubAllocator::kStripeCount;
constexpr uint32_t kNoStripe = VirtualMemorySubAllocator::kNoStripe;

// A thread takes the stripe with the fewest live threads when it first asks (ties in turn), and
// gives it back when it ends: threads started after others ended would otherwise share stripes
// with threads still running while other stripes stood idle.
std::atomic<uint32_t> g_nextStripe{0};
std::atomic<uint32_t> g_stripeThreads[kStripeCount];
constinit thread_local uint32_t t_stripe = kNoStripe;

struct StripeLease {
  uint32_t stripe = kNoStripe;
  ~StripeLease() {
    if (stripe != kNoStripe) g_stripeThreads[stripe].fetch_sub(1, std::memory_order_relaxed);
  }
};
// Touched once per thread: the fast path reads only `t_stripe`, which outlives the lease for
// frees made by later thread-exit work.
thread_local StripeLease t_lease;

uint32_t TakeStripe() {
  const uint32_t first = g_nextStripe.fetch_add(1, std::memory_order_relaxed) % kStripeCount;
  uint32_t best = first;
  uint32_t bestCount = g_stripeThreads[first].load(std::memory_order_relaxed);
  for (uint32_t i = 1; i < kStripeCount && bestCount != 0; ++i) {
    const uint32_t stripe = (first + i) % kStripeCount;
    const uint32_t count = g_stripeThreads[stripe].load(std::memory_order_relaxed);
    if (count < bestCount) {
      best = stripe;
      bestCount = count;
    }
  }
  g_stripeThreads[best].fetch_add(1, std::memory_order_relaxed);
  t_lease.stripe = best;
  return best;
}

}  // namespace

uint64_t VirtualMemorySubAllocator::GetBlockOverhead() {
  return (sizeof(InclusiveMemoryAllocator) + 15) & ~uint64_t{15};
}

VirtualMemorySubAllocator::~VirtualMemorySubAllocator() { Destroy(); }

uint32_t VirtualMemorySubAllocator::CallerStripe() {
  if (t_stripe == kNoStripe) t_stripe = TakeStripe();
  return t_stripe;
}

void VirtualMemorySubAllocator::Reset() {
  ready_ = false;
  rangeStart_ = rangeEnd_ = areaSize_ = blockSize_ = freshFit_ = 0;
  blocks_ = nullptr;
  uncommitted_ = nullptr;
  blockCount_ = 0;
  blockReciprocal_ = 0;
  emptyLimit_ = 0;
  committedCount_.store(0, std::memory_order_relaxed);
  emptyCount_.store(0, std::memory_order_relaxed);
  for (Stripe& stripe : stripes_) {
    stripe.index.Reset(kSizeClassMinimum);
    stripe.usedBytes.store(0, std::memory_order_relaxed);
    stripe.freeBytes.store(0, std::memory_order_relaxed);
    stripe.usedRanges.store(0, std::memory_order_relaxed);
    stripe.freeRanges.store(0, std::memory_order_relaxed);
  }
}

bool VirtualMemorySubAllocator::Initialize(void* rangeBase, uint64_t rangeSize,
                                           void* recordStorage, uint64_t storageSize) {
  Destroy();
  const auto storage = reinterpret_cast<uint64_t>(recordStorage);
  if (recordStorage == nullptr || (storage & 15) != 0) return false;
  MutexLock lock(commitMutex_);
  const uint64_t count = storageSize / kRecordBytes;
  if (count == 0 || count > UINT32_MAX || rangeSize / count < kMinimumBlockSize) {
    Reset();
    return false;
  }
  rangeStart_ = reinterpret_cast<uint64_t>(rangeBase);
  rangeEnd_ = rangeStart_ + rangeSize;
  areaSize_ = rangeSize;
  blockSize_ = (rangeSize / count) & ~(kMinimumBlockSize - 1);
  blockCount_ = static_cast<uint32_t>(count);
  blocks_ = reinterpret_cast<SubAllocatorBlock*>(storage);
  for (uint32_t i = blockCount_; i-- > 0;) {
    SubAllocatorBlock* block = new (&blocks_[i]) SubAllocatorBlock{};
    block->address = rangeStart_ + i * blockSize_;
    block->index = i;
    block->stripe.store(kNoStripe, std::memory_order_relaxed);
    block->nextUncommitted = uncommitted_;
    uncommitted_ = block;
  }
  // The free path finds a block with a multiplication: ceil(2^32 / d) is exact for every
  // offset of the range as long as offset * (its rounding error) stays below 2^32.
  const uint64_t divisor = blockSize_ >> kMinimumShift;
  const uint64_t reciprocal = ((uint64_t{1} << 32) + divisor - 1) / divisor;
  const uint64_t error = reciprocal * divisor - (uint64_t{1} << 32);
  const uint64_t granules = rangeSize >> kMinimumShift;
  if (granules < (uint64_t{1} << 32) && (error == 0 || granules < (uint64_t{1} << 32) / error)) {
    blockReciprocal_ = reciprocal;
  }
  emptyLimit_ = std::clamp<uint32_t>(blockCount_ / kBlocksPerKeptEmpty, 1, kMaxKeptEmptyBlocks);
  for (Stripe& stripe : stripes_) stripe.index.Reset(kSizeClassMinimum);
  const uint64_t capacity = (blockSize_ - GetBlockOverhead()) & ~uint64_t{15};
  freshFit_ = SizeClassFloor(capacity, kSizeClassMinimum);
  ready_ = true;
  return true;
}

uint64_t VirtualMemorySubAllocator::BlockIndexOf(uint64_t address) const {
  const uint64_t offset = address - rangeStart_;
  if (blockReciprocal_ != 0) return ((offset >> kMinimumShift) * blockReciprocal_) >> 32;
  return offset / blockSize_;
}

void VirtualMemorySubAllocator::AddBlockTotals(const SubAllocatorBlock& block, uint32_t stripe,
                                               int sign) {
  const InclusiveMemoryAllocator& allocator = *block.allocator;
  const uint64_t used = GetBlockOverhead() + allocator.GetUsedBytes();
  const uint64_t free = ClampedSub(allocator.GetCapacity(), allocator.GetUsedBytes());
  const int64_t usedRanges = allocator.GetUsedRangeCount();
  const int64_t freeRanges = allocator.GetFreeRangeCount();
  // Only the stripe's lock holder writes them: a load and a store each, no locked instruction.
  const auto add = [sign](auto& total, auto amount) {
    const auto value = total.load(std::memory_order_relaxed);
    total.store(sign > 0 ? value + amount : value - amount, std::memory_order_relaxed);
  };
  Stripe& owner = stripes_[stripe];
  add(owner.usedBytes, used);
  add(owner.freeBytes, free);
  add(owner.usedRanges, usedRanges);
  add(owner.freeRanges, freeRanges);
}

template <typename Total>
Total VirtualMemorySubAllocator::SumStripes(std::atomic<Total> Stripe::*total) const {
  Total sum = 0;
  for (const Stripe& stripe : stripes_) sum += (stripe.*total).load(std::memory_order_relaxed);
  return sum;
}

uint64_t VirtualMemorySubAllocator::GetUsedBytes() const { return SumStripes(&Stripe::usedBytes); }

uint64_t VirtualMemorySubAllocator::GetFreeBytes() const { return SumStripes(&Stripe::freeBytes); }

int64_t VirtualMemorySubAllocator::GetUsedRangeCount() const {
  return SumStripes(&Stripe::usedRanges);
}

int64_t VirtualMemorySubAllocator::GetFreeRangeCount() const {
  return SumStripes(&Stripe::freeRanges);
}

void* VirtualMemorySubAllocator::Malloc(uint64_t size, uint64_t alignment,
                                        uint64_t largeCommitted) {
  if (!ready_ || size == 0 || size >= (uint64_t{1} << 62) || alignment >= (uint64_t{1} << 62)) {
    return nullptr;
  }
  const uint64_t need =
      SizeClassCeiling(size + (alignment < 16 ? 16 : alignment) + kInclusiveOverhead,
                       kSizeClassMinimum);
  // A fresh block would not serve it either: committing one would only leave it empty.
  if (need > freshFit_) return nullptr;
  const uint32_t own = CallerStripe();
  if (void* pointer = MallocInStripe(own, need, size, alignment, true, largeCommitted)) {
    return pointer;
  }
  for (uint32_t i = 1; i < kStripeCount; ++i) {
    const uint32_t other = (own + i) % kStripeCount;
    if (void* pointer = MallocInStripe(other, need, size, alignment, false, largeCommitted)) {
      return pointer;
    }
  }
  return nullptr;
}

void* VirtualMemorySubAllocator::MallocInStripe(uint32_t stripe, uint64_t need, uint64_t size,
                                                uint64_t alignment, bool mayCommit,
                                                uint64_t largeCommitted) {
  Stripe& owner = stripes_[stripe];
  MutexLock lock(owner.mutex);
  auto* block = static_cast<SubAllocatorBlock*>(owner.index.FindBestFit(need));
  if (block == nullptr) {
    if (!mayCommit) return nullptr;
    MutexLock commitLock(commitMutex_);
    // Committed blocks count whole, whatever the stripes are doing with them meanwhile.
    const uint64_t committed =
        uint64_t{committedCount_.load(std::memory_order_relaxed)} * blockSize_;
    if (areaSize_ < blockSize_ + committed + largeCommitted) return nullptr;
    const int32_t created = CreateBlockLocked(stripe);
    if (created < 0) {
      AllocatorLog("MemoryAllocator: メモリが不足しています in [%s]",
                   "vrx::VirtualMemorySubAllocator::Malloc");
      return nullptr;
    }
    block = &blocks_[created];
  }
  const bool wasEmpty = block->allocator->GetUsedRangeCount() == 0;
  AddBlockTotals(*block, stripe, -1);
  owner.index.Remove(block);
  void* pointer = block->allocator->Malloc(size, alignment);
  block->size = block->allocator->GetLargestFit();
  owner.index.Insert(block);
  AddBlockTotals(*block, stripe, +1);
  if (wasEmpty && pointer != nullptr) emptyCount_.fetch_sub(1, std::memory_order_relaxed);
  return pointer;
}

bool VirtualMemorySubAllocator::Free(void* pointer) {
  const auto address = reinterpret_cast<uint64_t>(pointer);
  if (address < rangeStart_ || address >= rangeEnd_) return false;
  const uint64_t blockIndex = BlockIndexOf(address);
  SubAllocatorBlock* block = blockIndex < blockCount_ ? &blocks_[blockIndex] : nullptr;
  const uint32_t stripe =
      block != nullptr ? block->stripe.load(std::memory_order_acquire) : kNoStripe;
  if (stripe == kNoStripe) {
    LogRefusedFree(pointer, "vrx::VirtualMemorySubAllocator::Free");
    return true;
  }
  Stripe& owner = stripes_[stripe];
  MutexLock lock(owner.mutex);
  // A block freed of its last range by another thread may have changed hands meanwhile; then
  // this pointer was no block of it.
  if (block->stripe.load(std::memory_order_relaxed) != stripe) {
    LogRefusedFree(pointer, "vrx::VirtualMemorySubAllocator::Free");
    return true;
  }
  AddBlockTotals(*block, stripe, -1);
  owner.index.Remove(block);
  const bool freed = block->allocator->Free(pointer);
  block->size = block->allocator->GetLargestFit();
  owner.index.Insert(block);
  AddBlockTotals(*block, stripe, +1);
  if (!freed || block->allocator->GetUsedRangeCount() != 0) return true;
  // Empty now. A few empty blocks stay committed, the lowest ones; past that an empty block of
  // a stripe no running thread uses goes first (kept, it would hold the allowance while the
  // stripes in use decommit and commit blocks round after round), else this stripe's highest.
  if (emptyCount_.fetch_add(1, std::memory_order_relaxed) + 1 <= emptyLimit_) return true;
  if (ReleaseIdleStripeBlock(stripe)) return true;
  ReleaseBlockLocked(HighestEmptyBlock(stripe));
  return true;
}

SubAllocatorBlock* VirtualMemorySubAllocator::HighestEmptyBlock(uint32_t stripe) {
  for (uint32_t i = blockCount_; i-- > 0;) {
    if (blocks_[i].stripe.load(std::memory_order_relaxed) != stripe) continue;
    if (blocks_[i].allocator->GetUsedRangeCount() == 0) return &blocks_[i];
  }
  return nullptr;
}

bool VirtualMemorySubAllocator::ReleaseIdleStripeBlock(uint32_t held) {
  for (uint32_t stripe = 0; stripe < kStripeCount; ++stripe) {
    if (stripe == held || g_stripeThreads[stripe].load(std::memory_order_relaxed) != 0) continue;
    // Only tried: the caller holds its own stripe's lock, and waiting here could deadlock with a
    // thread doing the same the other way round.
    plat::Mutex& mutex = stripes_[stripe].mutex;
    if (!mutex.TryLock()) continue;
    SubAllocatorBlock* victim = HighestEmptyBlock(stripe);
    if (victim != nullptr) ReleaseBlockLocked(victim);
    mutex.Unlock();
    if (victim != nullptr) return true;
  }
  return false;
}

int32_t VirtualMemorySubAllocator::CreateBlock() {
  if (!ready_) return -1;
  const uint32_t stripe = CallerStripe();
  MutexLock lock(stripes_[stripe].mutex);
  MutexLock commitLock(commitMutex_);
  return CreateBlockLocked(stripe);
}

int32_t VirtualMemorySubAllocator::CreateBlockLocked(uint32_t stripe) {
  SubAllocatorBlock* block = uncommitted_;
  if (block == nullptr) {
    AllocatorLog(
        "VirtualSubAllocator: 新規メモリブロックの作成に失敗しました。（管理数不足） in [%s]",
        "vrx::VirtualMemorySubAllocator::CreateBlock");
    return -1;
  }
  void* base = reinterpret_cast<void*>(block->address);
  if (!plat::CommitVirtualMemory(base, blockSize_)) {
    AllocatorLog("native_allocator: 仮想メモリのコミットに失敗しました address = 0x%016llX : size = %llu",
                 static_cast<unsigned long long>(block->address),
                 static_cast<unsigned long long>(blockSize_));
    AllocatorLog(
        "VirtualSubAllocator: 新規メモリブロックの作成に失敗しました。（メモリ不足） in [%s]",
        "vrx::VirtualMemorySubAllocator::CreateBlock");
    return -1;
  }
  auto* allocator = new (base) InclusiveMemoryAllocator();
  if (!allocator->InitializeLockedByOwner(static_cast<char*>(base) + GetBlockOverhead(),
                                          blockSize_ - GetBlockOverhead())) {
    allocator->~InclusiveMemoryAllocator();
    plat::DecommitVirtualMemory(base, blockSize_);
    return -1;
  }
  uncommitted_ = block->nextUncommitted;
  block->nextUncommitted = nullptr;
  block->allocator = allocator;
  block->size = allocator->GetLargestFit();
  stripes_[stripe].index.Insert(block);
  AddBlockTotals(*block, stripe, +1);
  committedCount_.fetch_add(1, std::memory_order_relaxed);
  emptyCount_.fetch_add(1, std::memory_order_relaxed);
  block->stripe.store(stripe, std::memory_order_release);
  return static_cast<int32_t>(block->index);
}

void VirtualMemorySubAllocator::ReleaseBlock(int32_t index) {
  if (!ready_ || index < 0 || static_cast<uint32_t>(index) >= blockCount_) return;
  const uint32_t stripe = blocks_[index].stripe.load(std::memory_order_acquire);
  if (stripe == kNoStripe) return;
  MutexLock lock(stripes_[stripe].mutex);
  if (blocks_[index].stripe.load(std::memory_order_relaxed) != stripe) return;
  ReleaseBlockLocked(&blocks_[index]);
}

void VirtualMemorySubAllocator::ReleaseBlockLocked(SubAllocatorBlock* block) {
  if (block == nullptr || block->allocator == nullptr) return;
  const uint32_t stripe = block->stripe.load(std::memory_order_relaxed);
  if (block->allocator->GetUsedRangeCount() == 0) {
    emptyCount_.fetch_sub(1, std::memory_order_relaxed);
  }
  AddBlockTotals(*block, stripe, -1);
  stripes_[stripe].index.Remove(block);
  // The leak report, and the block's memory unpoisoned before it goes.
  block->allocator->Finalize();
  block->allocator->~InclusiveMemoryAllocator();
  block->allocator = nullptr;
  block->size = 0;
  block->stripe.store(kNoStripe, std::memory_order_release);
  plat::DecommitVirtualMemory(reinterpret_cast<void*>(block->address), blockSize_);
  // Back among the uncommitted blocks, in block order, so the lowest is committed first.
  MutexLock commitLock(commitMutex_);
  committedCount_.fetch_sub(1, std::memory_order_relaxed);
  SubAllocatorBlock** link = &uncommitted_;
  while (*link != nullptr && (*link)->index < block->index) link = &(*link)->nextUncommitted;
  block->nextUncommitted = *link;
  *link = block;
}

bool VirtualMemorySubAllocator::ReleaseEmptyBlocks() {
  if (!ready_) return false;
  bool released = false;
  for (uint32_t stripe = 0; stripe < kStripeCount; ++stripe) {
    MutexLock lock(stripes_[stripe].mutex);
    for (uint32_t i = 0; i < blockCount_; ++i) {
      if (blocks_[i].stripe.load(std::memory_order_relaxed) != stripe ||
          blocks_[i].allocator->GetUsedRangeCount() != 0) {
        continue;
      }
      ReleaseBlockLocked(&blocks_[i]);
      released = true;
    }
  }
  return released;
}

void VirtualMemorySubAllocator::Destroy() {
  if (!ready_) return;
  for (uint32_t stripe = 0; stripe < kStripeCount; ++stripe) {
    MutexLock lock(stripes_[stripe].mutex);
    for (uint32_t i = 0; i < blockCount_; ++i) {
      if (blocks_[i].stripe.load(std::memory_order_relaxed) == stripe) {
        ReleaseBlockLocked(&blocks_[i]);
      }
    }
  }
  MutexLock commitLock(commitMutex_);
  Reset();
}

bool VirtualMemorySubAllocator::IsBlockCommitted(uint32_t index) const {
  return index < blockCount_ &&
         blocks_[index].stripe.load(std::memory_order_acquire) != kNoStripe;
}

uint64_t VirtualMemorySubAllocator::GetLargestAllocatableSize() const {
  uint64_t best = 0;
  bool anyCommitted = false;
  for (const Stripe& stripe : stripes_) {
    MutexLock lock(stripe.mutex);
    const auto* largest = static_cast<const SubAllocatorBlock*>(stripe.index.GetLargest());
    if (largest == nullptr) continue;
    anyCommitted = true;
    best = std::max(best, largest->allocator->GetLargestAllocatableSize());
  }
  if (anyCommitted) return best;
  return ClampedSub(ClampedSub(freshFit_, 16), kInclusiveOverhead);
}

}  // namespace vrx
