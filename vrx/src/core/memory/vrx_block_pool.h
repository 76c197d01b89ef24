// The allocator's small tier: requests of up to 512 bytes come from pools of equal-sized blocks,
// eight size classes with pages of 4,096 blocks and a two-level occupancy bitmap each. Page
// memory comes from the allocator's other tiers; page records and the page lists come from the C
// heap, so that the pools never recurse into themselves.
//
// Each class has a lock of its own. Each thread keeps a small cache of blocks per class, filled
// and emptied in batches under the class lock, so that most requests take no lock at all; blocks
// in a cache count as handed out (in use by the allocator), and go back when the thread ends or
// the pools shut down. A map over the pages' address range finds the page of any pointer in
// constant time. Each class keeps one empty page for reuse; any other page goes back the moment
// it empties.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/plat_sync.h"

namespace vrx {

// Where page memory comes from (the allocator that owns the pools). Called with a class lock
// held; it must never call back into the pools.
class BlockPageSource {
 public:
  // 16-byte aligned memory of `bytes` bytes inside the page range, or null.
  virtual void* AllocatePage(uint64_t bytes) = 0;
  virtual void FreePage(void* page) = 0;
  // Every page lies in [start, start + size); fixed while the pools are initialised.
  virtual uint64_t GetPageRangeStart() const = 0;
  virtual uint64_t GetPageRangeSize() const = 0;

 protected:
  ~BlockPageSource() = default;
};

// One page: 4,096 blocks of one size and their bitmap. A bit is set while its block is handed
// out (to a caller or to a thread's cache).
struct BlockMemorySubAllocator {
  uint64_t blockSize;
  uint64_t wordSpan;   // bytes covered by one bitmap word
  uint64_t fullWords;  // bit w set while bitmap word w is full
  // Written under the class lock; read without it by the free path, which only needs the bit
  // of the block it frees (stable while the block is handed out).
  std::atomic<uint64_t> bitmap[64];
  uint64_t start;  // the first block: the page memory + 16, which holds this record's address
  uint64_t end;
  void* memory;
  int32_t usedCount;
  uint32_t sizeClass;
};

struct ThreadBlockCache;

class BlockMemoryAllocator {
 public:
  static constexpr uint32_t kClassCount = 8;
  static constexpr uint32_t kBlocksPerPage = 4096;
  static constexpr uint64_t kLargestBlock = 512;
  // Bytes in front of the first block of a page.
  static constexpr uint64_t kPageHeaderBytes = 16;
  // Blocks a thread's cache holds per class at most, and how many move in one batch. A thread
  // that keeps a working set of a thousand blocks a class (a megabyte or so of small blocks)
  // serves it from its cache and takes a class lock once per 256 requests: with smaller caches
  // every thread went through the class locks and the shared bitmaps on nearly every batch, and
  // eight threads queued on them. A full cache holds 1.5 MiB at most; Trim and the thread's end
  // give it back.
  static constexpr uint32_t kCacheCapacity = 1024;
  static constexpr uint32_t kCacheBatch = 256;

  static uint64_t GetBlockSize(uint32_t sizeClass);
  // The class serving `size` bytes, or -1 above the largest block.
  static int32_t GetSizeClassIndex(uint64_t size);
  // Bytes of a page of the class, as taken from the page source.
  static uint64_t GetPageBytes(uint32_t sizeClass);

  BlockMemoryAllocator() = default;
  ~BlockMemoryAllocator();
  BlockMemoryAllocator(const BlockMemoryAllocator&) = delete;
  BlockMemoryAllocator& operator=(const BlockMemoryAllocator&) = delete;

  // Releases any previous pages and starts over: pages together may take up to `limit` bytes,
  // all from `source`. False (with a message, and a limit of 0) when the page map cannot be had.
  bool Initialize(uint64_t limit, BlockPageSource* source);

  // A block for `size` bytes at `alignment`, straight from the pages; null (and a message) when
  // the size is too large for the pools or no page can be opened.
  void* Malloc(uint64_t size, uint64_t alignment);
  // True when the pointer lies in one of the pools' pages: then it is freed straight to its page,
  // or refused with a message when its block is not in use.
  bool Free(void* pointer);

  // The same through the calling thread's cache, for sizes from 1 to kLargestBlock at alignment
  // 16: what the framework allocator uses.
  void* MallocCached(uint64_t size);
  bool FreeCached(void* pointer);
  // Returns the calling thread's cached blocks to their pages.
  void FlushThreadCache();
  // Returns the empty page each class keeps for reuse to the page source; true when there was
  // one.
  bool ReleaseEmptyPages();

  // Frees every page (shut-down and re-initialisation), warning when any block was still in use.
  // The blocks of every thread's cache go back first: they are not leaks.
  void ReleaseAll();
  // Frees every page and the page map.
  void Finalize();

  // Returns the calling thread's cached blocks, whichever pools they belong to, and lets the
  // thread's later requests go straight to the pages; run when a thread ends.
  static void RetireCallingThreadCache();

  // Readers. Counters are exact whenever no other thread is allocating.
  uint32_t GetPageCount(uint32_t sizeClass) const;
  uint64_t GetPageBytesTotal() const { return pageBytesTotal_.load(std::memory_order_relaxed); }
  uint64_t GetFreeBlockCount() const;
  // Bytes and blocks handed out, those in the threads' caches included.
  uint64_t GetHandedOutBytes() const;
  uint64_t GetLiveCount() const;
  // Blocks held in the caches of all threads.
  uint64_t GetCachedCount() const;
  uint32_t GetAvailableMask() const { return availableMask_.load(std::memory_order_relaxed); }
  // The smallest block size that can be served now (a free block or room for a page), 0 if none.
  uint64_t GetSmallestServableSize() const;

 private:
  struct ClassPool {
    mutable plat::Mutex lock;
    BlockMemorySubAllocator** pages = nullptr;  // by start address, C heap
    uint32_t count = 0;
    uint32_t capacity = 0;
    BlockMemorySubAllocator* current = nullptr;
    BlockMemorySubAllocator* emptyPage = nullptr;  // the one empty page kept for reuse
    // Written under the lock, read by the statistics without it.
    std::atomic<uint64_t> freeBlocks{0};
    std::atomic<uint64_t> liveCount{0};
  };

  uint64_t FindPageEntry(uint64_t address) const;
  BlockMemorySubAllocator* PageOfEntry(uint64_t entry) const;
  // Enters the page into the map, or takes it out.
  void MapPage(const BlockMemorySubAllocator* page, bool mapped);
  bool ReservePageBytes(uint32_t sizeClass);
  BlockMemorySubAllocator* OpenPage(uint32_t sizeClass);
  BlockMemorySubAllocator* ChoosePage(uint32_t sizeClass, bool mayOpen);
  uint32_t TakeBlocks(uint32_t sizeClass, uint64_t* out, uint32_t wanted);
  void ReturnBlock(uint32_t sizeClass, BlockMemorySubAllocator* page, uint64_t block);
  void ReturnBlocks(uint32_t sizeClass, const std::atomic<uint64_t>* blocks, uint32_t count);
  void ReleasePage(uint32_t sizeClass, BlockMemorySubAllocator* page);
  void UpdateClassState(uint32_t sizeClass);
  void* MallocSlow(uint32_t sizeClass, uint64_t size);
  void FreeSlow(uint32_t sizeClass, uint64_t block, void* pointer);
  bool IsCachedAnywhere(uint32_t sizeClass, uint64_t block) const;
  void BindCache(ThreadBlockCache& cache);
  void FlushCache(ThreadBlockCache& cache);
  void DetachCaches();

  ClassPool classes_[kClassCount];
  std::atomic<uint32_t> availableMask_{0};
  uint64_t limit_ = 0;
  std::atomic<uint64_t> pageBytesTotal_{0};
  BlockPageSource* source_ = nullptr;
  // One entry per 64 KiB of the page range: the start of the page that starts last in it, or of
  // the page covering its start, with the class in the low bits; 0 for none.
  std::atomic<uint64_t>* pageMap_ = nullptr;
  uint64_t mapStart_ = 0;
  uint64_t mapSize_ = 0;
  plat::Mutex mapLock_;
};

}  // namespace vrx
