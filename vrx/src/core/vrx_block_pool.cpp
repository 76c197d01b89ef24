/*
 * Serves small requests from pages cut into equal blocks, with one pool of pages per size class.
 * An allocation turns its size into a class, finds or opens a page with room and marks the lowest
 * free block in its bitmap. A free gets no size, so it searches the pools by address, and it gives
 * the page back once the last block is free. Both paths hold mutex_ while they change the pools
 * and the totals.
 */
#include "core/vrx_block_pool.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "core/debug/debug_print.h"
#include "core/vrx_address_allocator.h"
#include "core/vrx_sorted.h"
#include "platform/plat_sync.h"

namespace vrx {
namespace {

constexpr uint64_t kBlockSizes[BlockMemoryAllocator::kClassCount] = {16,  32,  64,  128,
                                                                      192, 256, 384, 512};

// The class of every size in 16-byte steps: entry n serves sizes up to 16 n.
constexpr int8_t kClassBySixteenths[33] = {0, 0, 1, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5,
                                           6, 6, 6, 6, 6, 6, 6, 6, 7, 7, 7, 7, 7, 7, 7, 7};

constexpr uint64_t kAllWords = ~uint64_t{0};

bool HasFreeBlock(const BlockMemorySubAllocator* page) {
  return page->usedCount < static_cast<int32_t>(BlockMemoryAllocator::kBlocksPerPage);
}

}  // namespace

uint64_t BlockMemoryAllocator::GetBlockSize(uint32_t sizeClass) { return kBlockSizes[sizeClass]; }

int32_t BlockMemoryAllocator::GetSizeClassIndex(uint64_t size) {
  if (size > kLargestBlock) return -1;
  // Rounds up to sixteenths: 100 bytes give 115 / 16 = 7, and entry 7 is class 3, the 128-byte
  // blocks. Size 0 gets class 0, a 16-byte block.
  return kClassBySixteenths[(size + 15) / 16];
}

uint64_t BlockMemoryAllocator::GetPageBytes(uint32_t sizeClass) {
  return kBlockSizes[sizeClass] * kBlocksPerPage + kPageHeaderBytes;
}

BlockMemoryAllocator::~BlockMemoryAllocator() {
  ReleaseAll();
  if (ownsMutex_) {
    mutex_->~RecursiveMutex();
    std::free(mutex_);
  }
}

void BlockMemoryAllocator::Initialize(uint64_t limit, plat::RecursiveMutex* mutex,
                                      BlockPageSource* source) {
  // Old pages go back through the old source and under the old mutex, so this has to come before
  // either is replaced.
  ReleaseAll();
  availableMask_ = 0;
  source_ = source;
  if (mutex != nullptr) {
    if (ownsMutex_) {
      mutex_->~RecursiveMutex();
      std::free(mutex_);
      ownsMutex_ = false;
    }
    mutex_ = mutex;
  } else if (!ownsMutex_) {
    void* storage = std::malloc(sizeof(plat::RecursiveMutex));
    if (storage == nullptr) {
      AllocatorLog("BlockMemoryAllocator: 固定長メモリアロケータの初期化に失敗しました in [%s]",
                   "vrx::BlockMemoryAllocator::Initialize");
      // With mutex_ null the pools are off: Malloc returns null and Free returns false.
      mutex_ = nullptr;
      limit_ = 0;
      return;
    }
    mutex_ = new (storage) plat::RecursiveMutex();
    ownsMutex_ = true;
  }
  limit_ = limit;
}

bool BlockMemoryAllocator::CanOpenPage(uint32_t sizeClass) const {
  return limit_ >= kBlockSizes[sizeClass] * kBlocksPerPage + pageBytesTotal_ + kPageHeaderBytes;
}

void* BlockMemoryAllocator::Malloc(uint64_t size, uint64_t alignment) {
  // Blocks are only sure to be 16-byte aligned, so a larger alignment, a power of two, reserves
  // room to move the pointer up. Size 100 at alignment 64 asks for 100 + 48 = 148 bytes and gets a
  // 192-byte block. The limit test subtracts instead of adding, so a huge alignment cannot wrap
  // around.
  const uint64_t extra = alignment > 16 ? alignment - 16 : 0;
  if (size > kLargestBlock || extra > kLargestBlock - size) {
    AllocatorLog("BlockMemoryAllocator: 指定できないサイズのメモリを確保しようとしました in [%s]",
                 "vrx::BlockMemoryAllocator::Malloc");
    return nullptr;
  }
  if (mutex_ == nullptr) return nullptr;
  const uint32_t sizeClass = static_cast<uint32_t>(GetSizeClassIndex(size + extra));
  plat::ScopedLock<plat::RecursiveMutex> lock(*mutex_);
  ClassPool& pool = classes_[sizeClass];
  BlockMemorySubAllocator* page = pool.current;
  if (page == nullptr || !HasFreeBlock(page)) {
    page = nullptr;
    for (uint32_t i = 0; i < pool.count && page == nullptr; ++i) {
      if (HasFreeBlock(pool.pages[i])) page = pool.pages[i];
    }
    if (page != nullptr) {
      pool.current = page;
    } else {
      page = OpenPage(sizeClass);
      if (page == nullptr) return nullptr;
    }
  }
  // The bit searches below need a clear bit, because __builtin_ctzll has no defined result for
  // zero.
  if (page->fullWords == kAllWords) {
    AllocatorLog("MemoryAllocator: メモリが不足しています in [%s]",
                 "vrx::BlockMemorySubAllocator::Malloc");
    return nullptr;
  }
  // The top level gives the first word with room, and that word its first free block. With
  // fullWords 1 and bitmap[1] 7 this finds word 1, bit 3, which for 16-byte blocks is 1 * 1024 + 3
  // * 16 = 1072 bytes past start.
  const int word = __builtin_ctzll(~page->fullWords);
  const int bit = __builtin_ctzll(~page->bitmap[word]);
  page->bitmap[word] |= uint64_t{1} << bit;
  if (page->bitmap[word] == kAllWords) page->fullWords |= uint64_t{1} << word;
  ++page->usedCount;
  --freeBlocks_;
  handedOutBytes_ += page->blockSize;
  ++liveCount_;
  UpdateClassState(sizeClass);
  const uint64_t block = page->start + word * page->wordSpan + bit * page->blockSize;
  const uint64_t mask = alignment > 16 ? alignment - 1 : 0;
  return reinterpret_cast<void*>((block + mask) & ~mask);
}

// The steps that can fail come before the page is entered in the pool, so a failure leaves the
// listed pages and the totals as they were.
BlockMemorySubAllocator* BlockMemoryAllocator::OpenPage(uint32_t sizeClass) {
  if (!CanOpenPage(sizeClass)) {
    AllocatorLog("BlockMemoryAllocator: これ以上メモリを確保できません in [%s]",
                 "vrx::BlockMemoryAllocator::Malloc");
    return nullptr;
  }
  ClassPool& pool = classes_[sizeClass];
  if (pool.count == pool.capacity) {
    const uint32_t capacity = pool.capacity == 0 ? 8 : pool.capacity * 2;
    void* pages = std::realloc(pool.pages, sizeof(BlockMemorySubAllocator*) * capacity);
    if (pages == nullptr) {
      AllocatorLog("MemoryAllocator: メモリが不足しています in [%s]",
                   "vrx::BlockMemoryAllocator::Malloc");
      return nullptr;
    }
    pool.pages = static_cast<BlockMemorySubAllocator**>(pages);
    pool.capacity = capacity;
  }
  auto* page = static_cast<BlockMemorySubAllocator*>(std::malloc(sizeof(BlockMemorySubAllocator)));
  if (page == nullptr) {
    AllocatorLog("MemoryAllocator: メモリが不足しています in [%s]",
                 "vrx::BlockMemoryAllocator::Malloc");
    return nullptr;
  }
  void* memory = source_ != nullptr ? source_->AllocatePage(GetPageBytes(sizeClass)) : nullptr;
  if (memory == nullptr) {
    std::free(page);
    return nullptr;
  }
  std::memset(page, 0, sizeof(*page));
  page->blockSize = kBlockSizes[sizeClass];
  page->wordSpan = page->blockSize * 64;
  page->memory = memory;
  page->start = reinterpret_cast<uint64_t>(memory) + kPageHeaderBytes;
  // The blocks end where the page memory ends.
  page->end = page->start + page->blockSize * kBlocksPerPage;

  // Inserting in address order keeps the list fit for the binary search in Free and for the low
  // and high bounds.
  uint32_t position = pool.count;
  while (position > 0 && pool.pages[position - 1]->start > page->start) --position;
  std::memmove(&pool.pages[position + 1], &pool.pages[position],
               sizeof(BlockMemorySubAllocator*) * (pool.count - position));
  pool.pages[position] = page;
  ++pool.count;
  pool.current = page;
  pageBytesTotal_ += GetPageBytes(sizeClass);
  freeBlocks_ += kBlocksPerPage;
  UpdateClassState(sizeClass);
  return page;
}

// Has to run after a change to the page list, the current page or its fill. The mask bit follows
// the current page alone: room in another page shows only once that page becomes current.
void BlockMemoryAllocator::UpdateClassState(uint32_t sizeClass) {
  ClassPool& pool = classes_[sizeClass];
  if (pool.count == 0) {
    pool.low = pool.high = 0;
  } else {
    pool.low = pool.pages[0]->start;
    pool.high = pool.pages[pool.count - 1]->end;
  }
  if (pool.current != nullptr && HasFreeBlock(pool.current)) {
    availableMask_ |= 1u << sizeClass;
  } else {
    availableMask_ &= ~(1u << sizeClass);
  }
}

// Pages of different classes can lie between one another, so an address inside the bounds of one
// class may belong to another and the search goes on. Null and page headers match no page and give
// false.
bool BlockMemoryAllocator::Free(void* pointer) {
  const auto address = reinterpret_cast<uint64_t>(pointer);
  if (mutex_ == nullptr) return false;
  plat::ScopedLock<plat::RecursiveMutex> lock(*mutex_);
  for (uint32_t c = 0; c < kClassCount; ++c) {
    const ClassPool& pool = classes_[c];
    if (address < pool.low || address >= pool.high) continue;
    // The page with the greatest start not above the pointer.
    // The first page starting above the address; the one before it may hold it.
    const uint32_t low = LowerBound(pool.count, [&](uint32_t i) { return pool.pages[i]->start <= address; });
    if (low == 0 || address >= pool.pages[low - 1]->end) continue;
    FreeBlock(c, low - 1, address);
    return true;
  }
  return false;
}

void BlockMemoryAllocator::FreeBlock(uint32_t sizeClass, uint32_t position, uint64_t pointer) {
  BlockMemorySubAllocator* page = classes_[sizeClass].pages[position];
  // The divisions take an address anywhere in a block back to that block, so pointers moved up for
  // alignment work too. With 192-byte blocks, offset 12,720 is in word 1 (12,288 bytes per word),
  // and the remaining 432 / 192 gives bit 2.
  const uint64_t offset = pointer - page->start;
  const uint64_t word = offset / page->wordSpan;
  const uint64_t bit = offset % page->wordSpan / page->blockSize;
  if ((page->bitmap[word] & (uint64_t{1} << bit)) == 0) {
    LogRefusedFree(reinterpret_cast<void*>(pointer), "vrx::BlockMemoryAllocator::Free");
    return;
  }
  page->bitmap[word] &= ~(uint64_t{1} << bit);
  page->fullWords &= ~(uint64_t{1} << word);
  --page->usedCount;
  ++freeBlocks_;
  --liveCount_;
  handedOutBytes_ -= page->blockSize;
  if (page->usedCount > 0) {
    UpdateClassState(sizeClass);
  } else {
    ReleasePage(sizeClass, position);
  }
}

void BlockMemoryAllocator::ReleasePage(uint32_t sizeClass, uint32_t position) {
  ClassPool& pool = classes_[sizeClass];
  BlockMemorySubAllocator* page = pool.pages[position];
  pageBytesTotal_ -= GetPageBytes(sizeClass);
  freeBlocks_ -= kBlocksPerPage;
  // The next page after it with a free block, wrapping around, serves from now on.
  pool.current = nullptr;
  // Searched before the list closes up, while position still names the page. Steps start at 1 to
  // pass over the page itself: with 3 pages, position 2 tries 0, then 1.
  for (uint32_t step = 1; step < pool.count; ++step) {
    BlockMemorySubAllocator* candidate = pool.pages[(position + step) % pool.count];
    if (HasFreeBlock(candidate)) {
      pool.current = candidate;
      break;
    }
  }
  std::memmove(&pool.pages[position], &pool.pages[position + 1],
               sizeof(BlockMemorySubAllocator*) * (pool.count - position - 1));
  --pool.count;
  source_->FreePage(page->memory);
  std::free(page);
  UpdateClassState(sizeClass);
}

void BlockMemoryAllocator::Finalize() {
  ReleaseAll();
  if (!ownsMutex_) mutex_ = nullptr;
  limit_ = 0;
}

void BlockMemoryAllocator::ReleaseAll() {
  if (mutex_ != nullptr) mutex_->Lock();
  bool leaked = false;
  for (uint32_t c = 0; c < kClassCount; ++c) {
    ClassPool& pool = classes_[c];
    for (uint32_t i = 0; i < pool.count; ++i) {
      source_->FreePage(pool.pages[i]->memory);
      std::free(pool.pages[i]);
      // A page is given back with its last block, so one still listed here holds blocks in use.
      leaked = true;
    }
    std::free(pool.pages);
    pool = ClassPool{};
  }
  availableMask_ = 0;
  pageBytesTotal_ = 0;
  freeBlocks_ = 0;
  handedOutBytes_ = 0;
  liveCount_ = 0;
  if (leaked) {
    AllocatorLog(
        "\n\n[WARNING: memory leak!!]\n\n[Highly recommended] Further investigation.\nComment "
        "out \"#define VRX_VIRTUALMEMORYALLOCATOR_USE_MICROALLOCATOR\" in "
        "vrx_virtual_allocator.\n\n");
  }
  if (mutex_ != nullptr) mutex_->Unlock();
}

// Looks at all pages of a class, unlike the available mask, and goes from small to large, so the
// first hit is the answer.
uint64_t BlockMemoryAllocator::GetSmallestServableSize() const {
  for (uint32_t c = 0; c < kClassCount; ++c) {
    const ClassPool& pool = classes_[c];
    bool servable = CanOpenPage(c);
    for (uint32_t i = 0; i < pool.count && !servable; ++i) servable = HasFreeBlock(pool.pages[i]);
    if (servable) return kBlockSizes[c];
  }
  return 0;
}

}  // namespace vrx
