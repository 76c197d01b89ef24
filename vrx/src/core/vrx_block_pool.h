// The allocator's small tier: requests of up to 512 bytes come from pools of equal-sized blocks,
// eight size classes with pages of 4,096 blocks and a two-level occupancy bitmap each. Page
// memory comes from the allocator's other tiers; page records and the page lists come from the C
// heap, so that the pools never recurse into themselves.
#pragma once

#include <cstdint>

namespace plat {
class RecursiveMutex;
}

namespace vrx {

// Where page memory comes from (the allocator that owns the pools). Called with the shared
// mutex held.
class BlockPageSource {
 public:
  // 16-byte aligned memory of `bytes` bytes, or null.
  virtual void* AllocatePage(uint64_t bytes) = 0;
  virtual void FreePage(void* page) = 0;

 protected:
  ~BlockPageSource() = default;
};

// One page: 4,096 blocks of one size and their bitmap.
struct BlockMemorySubAllocator {
  uint64_t blockSize;
  uint64_t wordSpan;   // bytes covered by one bitmap word
  uint64_t fullWords;  // bit w set while bitmap word w is full
  uint64_t bitmap[64];
  uint64_t start;  // the first block: the page memory + 16
  uint64_t end;
  void* memory;
  int32_t usedCount;
};

class BlockMemoryAllocator {
 public:
  static constexpr uint32_t kClassCount = 8;
  static constexpr uint32_t kBlocksPerPage = 4096;
  static constexpr uint64_t kLargestBlock = 512;
  // Bytes in front of the first block of a page.
  static constexpr uint64_t kPageHeaderBytes = 16;

  static uint64_t GetBlockSize(uint32_t sizeClass);
  // The class serving `size` bytes, or -1 above the largest block.
  static int32_t GetSizeClassIndex(uint64_t size);
  // Bytes of a page of the class, as taken from the page source.
  static uint64_t GetPageBytes(uint32_t sizeClass);

  BlockMemoryAllocator() = default;
  ~BlockMemoryAllocator();
  BlockMemoryAllocator(const BlockMemoryAllocator&) = delete;
  BlockMemoryAllocator& operator=(const BlockMemoryAllocator&) = delete;

  // Releases any previous pages and starts over: pages together may take up to `limit` bytes.
  // With no shared mutex the pools take one of their own from the C heap.
  void Initialize(uint64_t limit, plat::RecursiveMutex* mutex, BlockPageSource* source);

  // A block for `size` bytes at `alignment`; null (and a message) when the size is too large for
  // the pools or no page can be opened.
  void* Malloc(uint64_t size, uint64_t alignment);
  // True when the pointer lies in one of the pools' pages: then it is freed, or refused with a
  // message when its block is not in use.
  bool Free(void* pointer);
  // Frees every page (shut-down and re-initialisation), warning when any was still open.
  void ReleaseAll();
  // Frees every page and lets go of a shared mutex, before its owner destroys it.
  void Finalize();

  // Readers; under a shared mutex, the owner holds it around them.
  uint32_t GetPageCount(uint32_t sizeClass) const { return classes_[sizeClass].count; }
  uint64_t GetPageBytesTotal() const { return pageBytesTotal_; }
  uint64_t GetFreeBlockCount() const { return freeBlocks_; }
  uint64_t GetHandedOutBytes() const { return handedOutBytes_; }
  uint64_t GetLiveCount() const { return liveCount_; }
  uint32_t GetAvailableMask() const { return availableMask_; }
  // The smallest block size that can be served now (a free block or room for a page), 0 if none.
  uint64_t GetSmallestServableSize() const;

 private:
  struct ClassPool {
    BlockMemorySubAllocator** pages;  // by start address, C heap
    uint32_t count;
    uint32_t capacity;
    BlockMemorySubAllocator* current;
    uint64_t low;  // [first page start, last page end)
    uint64_t high;
  };

  BlockMemorySubAllocator* OpenPage(uint32_t sizeClass);
  void FreeBlock(uint32_t sizeClass, uint32_t position, uint64_t pointer);
  void ReleasePage(uint32_t sizeClass, uint32_t position);
  void UpdateClassState(uint32_t sizeClass);
  bool CanOpenPage(uint32_t sizeClass) const;

  ClassPool classes_[kClassCount] = {};
  uint32_t availableMask_ = 0;
  uint64_t limit_ = 0;
  uint64_t pageBytesTotal_ = 0;
  uint64_t freeBlocks_ = 0;
  uint64_t handedOutBytes_ = 0;
  uint64_t liveCount_ = 0;
  plat::RecursiveMutex* mutex_ = nullptr;
  bool ownsMutex_ = false;
  BlockPageSource* source_ = nullptr;
};

}  // namespace vrx
