/*
 * Divides an address range into equal blocks and commits them one at a time as demand grows. A
 * committed block holds its own allocator at its start, which hands out the rest of the block. An
 * allocation asks index_ for a block with a large enough fit and commits a new block if there is
 * none; a free works out the block from the address and may decommit an empty one. The block
 * records, index and totals change together under mutex_, and the records live in storage supplied
 * by the caller.
 */
#include "core/vrx_sub_allocator.h"

#include <algorithm>
#include <new>

#include "core/debug/debug_print.h"
#include "core/vrx_inclusive_allocator.h"
#include "platform/plat_vm.h"

namespace vrx {
namespace {

// Block sizes are multiples of this, which equals 1 << kMinimumShift, so a block index can be
// worked out without the low 16 bits of an offset.
constexpr uint64_t kMinimumBlockSize = 0x10000;
constexpr uint32_t kMinimumShift = 16;
// Empty blocks kept committed: a quarter of the range's blocks, at least one and at most four.
// Work that empties and fills blocks round after round then commits nothing after its first
// round, while memory given up after a peak goes back beyond those few blocks.
constexpr uint32_t kBlocksPerKeptEmpty = 4;
constexpr uint32_t kMaxKeptEmptyBlocks = 4;

using MutexLock = plat::ScopedLock<plat::Mutex>;

}  // namespace

uint64_t VirtualMemorySubAllocator::GetBlockOverhead() {
  return (sizeof(InclusiveMemoryAllocator) + 15) & ~uint64_t{15};
}

VirtualMemorySubAllocator::~VirtualMemorySubAllocator() { Destroy(); }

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
  index_.Reset(kSizeClassMinimum);
  usedBytes_.store(0, std::memory_order_relaxed);
  freeBytes_.store(0, std::memory_order_relaxed);
  usedRanges_.store(0, std::memory_order_relaxed);
  freeRanges_.store(0, std::memory_order_relaxed);
}

bool VirtualMemorySubAllocator::Initialize(void* rangeBase, uint64_t rangeSize,
                                           void* recordStorage, uint64_t storageSize) {
  Destroy();
  const auto storage = reinterpret_cast<uint64_t>(recordStorage);
  if (recordStorage == nullptr || (storage & 15) != 0) return false;
  MutexLock lock(mutex_);
  const uint64_t count = storageSize / kRecordBytes;
  if (count == 0 || count > UINT32_MAX || rangeSize / count < kMinimumBlockSize) {
    Reset();
    return false;
  }
  rangeStart_ = reinterpret_cast<uint64_t>(rangeBase);
  rangeEnd_ = rangeStart_ + rangeSize;
  areaSize_ = rangeSize;
  // Rounding down can leave a tail that no block covers: 10 MiB in 3 blocks gives 53 * 65,536
  // bytes per block and 65,536 bytes over.
  blockSize_ = (rangeSize / count) & ~(kMinimumBlockSize - 1);
  blockCount_ = static_cast<uint32_t>(count);
  blocks_ = reinterpret_cast<SubAllocatorBlock*>(storage);
  // Runs backwards because each record is pushed at the front, so the finished list starts with
  // the lowest block.
  for (uint32_t i = blockCount_; i-- > 0;) {
    SubAllocatorBlock* block = new (&blocks_[i]) SubAllocatorBlock{};
    block->address = rangeStart_ + i * blockSize_;
    block->index = i;
    block->nextUncommitted = uncommitted_;
    uncommitted_ = block;
  }
  // The free path finds a block with a multiplication: ceil(2^32 / d) is exact for every
  // offset of the range as long as offset * (its rounding error) stays below 2^32.
  const uint64_t divisor = blockSize_ >> kMinimumShift;
  // With blocks of 53 granules this is 81,037,119 and the error is 11. Granule 52 then gives index
  // 0 and granule 53 index 1, just as a division would.
  const uint64_t reciprocal = ((uint64_t{1} << 32) + divisor - 1) / divisor;
  const uint64_t error = reciprocal * divisor - (uint64_t{1} << 32);
  const uint64_t granules = rangeSize >> kMinimumShift;
  // Granules below 2^32 also keep the product within 64 bits. If the test fails the reciprocal
  // stays 0 and BlockIndexOf divides.
  if (granules < (uint64_t{1} << 32) && (error == 0 || granules < (uint64_t{1} << 32) / error)) {
    blockReciprocal_ = reciprocal;
  }
  emptyLimit_ = std::clamp<uint32_t>(blockCount_ / kBlocksPerKeptEmpty, 1, kMaxKeptEmptyBlocks);
  index_.Reset(kSizeClassMinimum);
  const uint64_t capacity = (blockSize_ - GetBlockOverhead()) & ~uint64_t{15};
  freshFit_ = SizeClassFloor(capacity, kSizeClassMinimum);
  ready_ = true;
  return true;
}

// An address in the uncovered tail gives blockCount_ or more, so the caller has to check the
// result.
uint64_t VirtualMemorySubAllocator::BlockIndexOf(uint64_t address) const {
  const uint64_t offset = address - rangeStart_;
  if (blockReciprocal_ != 0) return ((offset >> kMinimumShift) * blockReciprocal_) >> 32;
  return offset / blockSize_;
}

// Called in pairs around a change to a block, -1 before it and +1 after, so that the old figures
// leave the totals and the new ones enter.
void VirtualMemorySubAllocator::AddBlockTotals(const SubAllocatorBlock& block, int sign) {
  const InclusiveMemoryAllocator& allocator = *block.allocator;
  const uint64_t used = GetBlockOverhead() + allocator.GetUsedBytes();
  const uint64_t free = ClampedSub(allocator.GetCapacity(), allocator.GetUsedBytes());
  const int64_t usedRanges = allocator.GetUsedRangeCount();
  const int64_t freeRanges = allocator.GetFreeRangeCount();
  // Only this tier's lock holder writes them: a load and a store each, no locked instruction.
  const auto add = [sign](auto& total, auto amount) {
    const auto value = total.load(std::memory_order_relaxed);
    total.store(sign > 0 ? value + amount : value - amount, std::memory_order_relaxed);
  };
  add(usedBytes_, used);
  add(freeBytes_, free);
  add(usedRanges_, usedRanges);
  add(freeRanges_, freeRanges);
}

void* VirtualMemorySubAllocator::Malloc(uint64_t size, uint64_t alignment,
                                        uint64_t largeCommitted) {
  // The two bounds of 2^62 keep the sum below from wrapping around.
  if (!ready_ || size == 0 || size >= (uint64_t{1} << 62) || alignment >= (uint64_t{1} << 62)) {
    return nullptr;
  }
  // Counts the full alignment, at least 16, and the overhead on top of the size, so the block is
  // picked for the worst placement.
  const uint64_t need =
      SizeClassCeiling(size + (alignment < 16 ? 16 : alignment) + kInclusiveOverhead,
                       kSizeClassMinimum);
  MutexLock lock(mutex_);
  auto* block = static_cast<SubAllocatorBlock*>(index_.FindBestFit(need));
  if (block == nullptr) {
    // A fresh block would not serve it either: committing one would only leave it empty.
    if (need > freshFit_) return nullptr;
    // The caller's largeCommitted draws on the same areaSize_ budget. In a 64 MiB range with 16
    // MiB blocks, 32 MiB already committed here and 20 MiB of large memory, 16 + 32 + 20 = 68 is
    // too much, and the request fails although uncommitted blocks remain.
    if (areaSize_ < blockSize_ + GetUsedBytes() + GetFreeBytes() + largeCommitted) return nullptr;
    const int32_t created = CreateBlockLocked();
    if (created < 0) {
      AllocatorLog("MemoryAllocator: メモリが不足しています in [%s]",
                   "vrx::VirtualMemorySubAllocator::Malloc");
      return nullptr;
    }
    block = &blocks_[created];
  }
  const bool wasEmpty = block->allocator->GetUsedRangeCount() == 0;
  AddBlockTotals(*block, -1);
  // The index files blocks by size, so the block leaves it before its size changes and goes back
  // with the new one, even if the allocation failed.
  index_.Remove(block);
  void* pointer = block->allocator->Malloc(size, alignment);
  block->size = block->allocator->GetLargestFit();
  index_.Insert(block);
  AddBlockTotals(*block, +1);
  if (wasEmpty && pointer != nullptr) emptyCount_.fetch_sub(1, std::memory_order_relaxed);
  return pointer;
}

bool VirtualMemorySubAllocator::Free(void* pointer) {
  const auto address = reinterpret_cast<uint64_t>(pointer);
  // After Reset both bounds are 0, which turns every pointer away. Past this test true only means
  // that the address is in the range, even when the free is refused.
  if (address < rangeStart_ || address >= rangeEnd_) return false;
  MutexLock lock(mutex_);
  const uint64_t blockIndex = BlockIndexOf(address);
  if (blockIndex >= blockCount_ || blocks_[blockIndex].allocator == nullptr) {
    LogRefusedFree(pointer, "vrx::VirtualMemorySubAllocator::Free");
    return true;
  }
  SubAllocatorBlock* block = &blocks_[blockIndex];
  AddBlockTotals(*block, -1);
  index_.Remove(block);
  const bool freed = block->allocator->Free(pointer);
  block->size = block->allocator->GetLargestFit();
  index_.Insert(block);
  AddBlockTotals(*block, +1);
  // A refused free must stop here: the block may have been empty before and would be counted
  // twice.
  if (!freed || block->allocator->GetUsedRangeCount() != 0) return true;
  // Empty now. A few empty blocks stay committed, the lowest ones; past that the highest goes.
  if (emptyCount_.fetch_add(1, std::memory_order_relaxed) + 1 <= emptyLimit_) return true;
  // This need not be the block just emptied: with a limit of 1 and block 0 emptied after block 5,
  // block 5 goes.
  SubAllocatorBlock* highest = nullptr;
  for (uint32_t i = blockCount_; i-- > 0 && highest == nullptr;) {
    const InclusiveMemoryAllocator* allocator = blocks_[i].allocator;
    if (allocator != nullptr && allocator->GetUsedRangeCount() == 0) highest = &blocks_[i];
  }
  ReleaseBlockLocked(highest);
  return true;
}

int32_t VirtualMemorySubAllocator::CreateBlock() {
  if (!ready_) return -1;
  MutexLock lock(mutex_);
  return CreateBlockLocked();
}

// Needs mutex_ held. The record stays at the head of uncommitted_ until the commit and the
// allocator's set-up have succeeded, so a failure leaves it there for another try.
int32_t VirtualMemorySubAllocator::CreateBlockLocked() {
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
  // The allocator lives at the start of its own block, so it has to be destroyed before the block
  // is decommitted.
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
  index_.Insert(block);
  AddBlockTotals(*block, +1);
  committedCount_.fetch_add(1, std::memory_order_relaxed);
  emptyCount_.fetch_add(1, std::memory_order_relaxed);
  return static_cast<int32_t>(block->index);
}

void VirtualMemorySubAllocator::ReleaseBlock(int32_t index) {
  if (!ready_ || index < 0 || static_cast<uint32_t>(index) >= blockCount_) return;
  MutexLock lock(mutex_);
  ReleaseBlockLocked(&blocks_[index]);
}

// Needs mutex_ held. It does not require the block to be empty: pointers still in use there die
// with it.
void VirtualMemorySubAllocator::ReleaseBlockLocked(SubAllocatorBlock* block) {
  if (block == nullptr || block->allocator == nullptr) return;
  if (block->allocator->GetUsedRangeCount() == 0) {
    emptyCount_.fetch_sub(1, std::memory_order_relaxed);
  }
  // Reads the allocator inside the block, so it has to come before that memory goes.
  AddBlockTotals(*block, -1);
  index_.Remove(block);
  // The leak report, and the block's memory unpoisoned before it goes.
  block->allocator->Finalize();
  block->allocator->~InclusiveMemoryAllocator();
  block->allocator = nullptr;
  block->size = 0;
  plat::DecommitVirtualMemory(reinterpret_cast<void*>(block->address), blockSize_);
  committedCount_.fetch_sub(1, std::memory_order_relaxed);
  // Back among the uncommitted blocks, in block order, so the lowest is committed first.
  SubAllocatorBlock** link = &uncommitted_;
  while (*link != nullptr && (*link)->index < block->index) link = &(*link)->nextUncommitted;
  block->nextUncommitted = *link;
  *link = block;
}

bool VirtualMemorySubAllocator::ReleaseEmptyBlocks() {
  if (!ready_) return false;
  MutexLock lock(mutex_);
  bool released = false;
  for (uint32_t i = 0; i < blockCount_; ++i) {
    const InclusiveMemoryAllocator* allocator = blocks_[i].allocator;
    if (allocator == nullptr || allocator->GetUsedRangeCount() != 0) continue;
    ReleaseBlockLocked(&blocks_[i]);
    released = true;
  }
  return released;
}

// A second call returns at once, because Reset leaves ready_ false.
void VirtualMemorySubAllocator::Destroy() {
  if (!ready_) return;
  {
    MutexLock lock(mutex_);
    for (uint32_t i = 0; i < blockCount_; ++i) ReleaseBlockLocked(&blocks_[i]);
  }
  Reset();
}

bool VirtualMemorySubAllocator::IsBlockCommitted(uint32_t index) const {
  MutexLock lock(mutex_);
  return index < blockCount_ && blocks_[index].allocator != nullptr;
}

uint64_t VirtualMemorySubAllocator::GetLargestAllocatableSize() const {
  MutexLock lock(mutex_);
  const auto* largest = static_cast<const SubAllocatorBlock*>(index_.GetLargest());
  if (largest != nullptr) return largest->allocator->GetLargestAllocatableSize();
  // With no block in the index, the answer is what a fresh block leaves after Malloc's additions
  // for 16-byte alignment, or 0 while freshFit_ is 0.
  return ClampedSub(ClampedSub(freshFit_, 16), kInclusiveOverhead);
}

}  // namespace vrx
