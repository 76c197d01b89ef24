#include "core/vrx_sub_allocator.h"

#include <new>

#include "core/debug/debug_print.h"
#include "core/vrx_inclusive_allocator.h"
#include "platform/plat_sync.h"
#include "platform/plat_vm.h"

namespace vrx {
namespace {

constexpr uint64_t kMinimumBlockSize = 0x10000;

}  // namespace

uint64_t VirtualMemorySubAllocator::GetBlockOverhead() {
  return (sizeof(InclusiveMemoryAllocator) + 15) & ~uint64_t{15};
}

VirtualMemorySubAllocator::~VirtualMemorySubAllocator() { Destroy(); }

void VirtualMemorySubAllocator::Reset() {
  if (ownsMutex_) mutex_->~RecursiveMutex();
  mutex_ = nullptr;
  ownsMutex_ = false;
  rangeStart_ = rangeEnd_ = areaSize_ = blockSize_ = freshFit_ = 0;
  blocks_ = nullptr;
  uncommitted_ = nullptr;
  blockCount_ = committedCount_ = 0;
  index_.Reset(kSizeClassMinimum);
  usedBytes_ = freeBytes_ = 0;
  usedRanges_ = freeRanges_ = 0;
}

bool VirtualMemorySubAllocator::Initialize(void* rangeBase, uint64_t rangeSize,
                                           void* recordStorage, uint64_t storageSize,
                                           plat::RecursiveMutex* mutex) {
  Destroy();
  auto storage = reinterpret_cast<uint64_t>(recordStorage);
  if (recordStorage == nullptr || (storage & 15) != 0) return false;
  if (mutex == nullptr) {
    mutex = BuildMutexInPlace(&storage, &storageSize);
    if (mutex == nullptr) return false;
    ownsMutex_ = true;
  }
  mutex_ = mutex;
  mutex_->Lock();
  const uint64_t count = storageSize / kRecordBytes;
  if (count == 0 || count > UINT32_MAX || rangeSize / count < kMinimumBlockSize) {
    mutex_->Unlock();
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
    block->nextUncommitted = uncommitted_;
    uncommitted_ = block;
  }
  index_.Reset(kSizeClassMinimum);
  const uint64_t capacity = (blockSize_ - GetBlockOverhead()) & ~uint64_t{15};
  freshFit_ = SizeClassFloor(capacity, kSizeClassMinimum);
  mutex_->Unlock();
  return true;
}

void VirtualMemorySubAllocator::AddBlockTotals(const SubAllocatorBlock& block, int sign) {
  const InclusiveMemoryAllocator& allocator = *block.allocator;
  const uint64_t used = GetBlockOverhead() + allocator.GetUsedBytes();
  const uint64_t free = ClampedSub(allocator.GetCapacity(), allocator.GetUsedBytes());
  if (sign > 0) {
    usedBytes_ += used;
    freeBytes_ += free;
    usedRanges_ += allocator.GetUsedRangeCount();
    freeRanges_ += allocator.GetFreeRangeCount();
  } else {
    usedBytes_ -= used;
    freeBytes_ -= free;
    usedRanges_ -= allocator.GetUsedRangeCount();
    freeRanges_ -= allocator.GetFreeRangeCount();
  }
}

void* VirtualMemorySubAllocator::Malloc(uint64_t size, uint64_t alignment,
                                        uint64_t largeCommitted) {
  if (mutex_ == nullptr || size == 0 || size >= (uint64_t{1} << 62) ||
      alignment >= (uint64_t{1} << 62)) {
    return nullptr;
  }
  const uint64_t need =
      SizeClassCeiling(size + (alignment < 16 ? 16 : alignment) + kInclusiveOverhead,
                       kSizeClassMinimum);
  plat::ScopedLock<plat::RecursiveMutex> lock(*mutex_);
  auto* block = static_cast<SubAllocatorBlock*>(index_.FindBestFit(need));
  if (block == nullptr) {
    // A fresh block would not serve it either: committing one would only leave it empty.
    if (need > freshFit_) return nullptr;
    if (areaSize_ < blockSize_ + usedBytes_ + freeBytes_ + largeCommitted) return nullptr;
    const int32_t created = CreateBlock();
    if (created < 0) {
      AllocatorLog("MemoryAllocator: メモリが不足しています in [%s]",
                   "vrx::VirtualMemorySubAllocator::Malloc");
      return nullptr;
    }
    block = &blocks_[created];
  }
  AddBlockTotals(*block, -1);
  index_.Remove(block);
  void* pointer = block->allocator->Malloc(size, alignment);
  block->size = block->allocator->GetLargestFit();
  index_.Insert(block);
  AddBlockTotals(*block, +1);
  return pointer;
}

bool VirtualMemorySubAllocator::Free(void* pointer) {
  const auto address = reinterpret_cast<uint64_t>(pointer);
  if (address < rangeStart_ || address >= rangeEnd_) return false;
  plat::ScopedLock<plat::RecursiveMutex> lock(*mutex_);
  const uint64_t blockIndex = (address - rangeStart_) / blockSize_;
  if (blockIndex >= blockCount_ || blocks_[blockIndex].allocator == nullptr) {
    LogRefusedFree(pointer, "vrx::VirtualMemorySubAllocator::Free");
    return true;
  }
  SubAllocatorBlock* block = &blocks_[blockIndex];
  AddBlockTotals(*block, -1);
  index_.Remove(block);
  block->allocator->Free(pointer);
  if (block->allocator->GetUsedRangeCount() == 0) {
    // Still counted and indexed as it was, for the release to take out.
    index_.Insert(block);
    AddBlockTotals(*block, +1);
    ReleaseBlock(static_cast<int32_t>(blockIndex));
    return true;
  }
  block->size = block->allocator->GetLargestFit();
  index_.Insert(block);
  AddBlockTotals(*block, +1);
  return true;
}

int32_t VirtualMemorySubAllocator::CreateBlock() {
  if (mutex_ == nullptr) return -1;
  plat::ScopedLock<plat::RecursiveMutex> lock(*mutex_);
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
  if (!allocator->Initialize(static_cast<char*>(base) + GetBlockOverhead(),
                             blockSize_ - GetBlockOverhead(), mutex_)) {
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
  ++committedCount_;
  return static_cast<int32_t>(block->index);
}

void VirtualMemorySubAllocator::ReleaseBlock(int32_t index) {
  if (mutex_ == nullptr || index < 0 || static_cast<uint32_t>(index) >= blockCount_) return;
  plat::ScopedLock<plat::RecursiveMutex> lock(*mutex_);
  SubAllocatorBlock* block = &blocks_[index];
  if (block->allocator == nullptr) return;
  AddBlockTotals(*block, -1);
  index_.Remove(block);
  block->allocator->Finalize();
  block->allocator->~InclusiveMemoryAllocator();
  block->allocator = nullptr;
  block->size = 0;
  plat::DecommitVirtualMemory(reinterpret_cast<void*>(block->address), blockSize_);
  --committedCount_;
  // Back among the uncommitted blocks, in block order, so the lowest is committed first.
  SubAllocatorBlock** link = &uncommitted_;
  while (*link != nullptr && (*link)->index < block->index) link = &(*link)->nextUncommitted;
  block->nextUncommitted = *link;
  *link = block;
}

void VirtualMemorySubAllocator::Destroy() {
  if (mutex_ == nullptr) return;
  mutex_->Lock();
  for (uint32_t i = 0; i < blockCount_; ++i) ReleaseBlock(static_cast<int32_t>(i));
  mutex_->Unlock();
  Reset();
}

bool VirtualMemorySubAllocator::IsBlockCommitted(uint32_t index) const {
  return index < blockCount_ && blocks_[index].allocator != nullptr;
}

uint64_t VirtualMemorySubAllocator::GetLargestAllocatableSize() const {
  const auto* largest = static_cast<const SubAllocatorBlock*>(index_.GetLargest());
  if (largest != nullptr) return largest->allocator->GetLargestAllocatableSize();
  return ClampedSub(ClampedSub(freshFit_, 16), kInclusiveOverhead);
}

}  // namespace vrx
