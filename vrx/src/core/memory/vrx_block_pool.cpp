#include "core/memory/vrx_block_pool.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "core/debug/debug_print.h"
#include "core/memory/vrx_address_allocator.h"
#include "core/templates/vrx_sorted.h"
#include "platform/plat_sanitizer.h"

namespace vrx {

// A thread's blocks, per class. Only its own thread pushes and pops; the slots and counts are
// atomics because a double-free check on another thread may read them, and the allocator's
// shut-down empties the cache of a thread that no longer uses it. Linked into one registry of
// all threads' caches under the registry lock.
struct ThreadBlockCache {
  struct Bin {
    std::atomic<uint32_t> count;
    std::atomic<uint64_t> slots[BlockMemoryAllocator::kCacheCapacity];
  };

  std::atomic<BlockMemoryAllocator*> owner;  // the pools the blocks belong to, or null
  ThreadBlockCache* previous;
  ThreadBlockCache* next;
  bool registered;
  bool retired;  // the thread is ending: its requests go straight to the pages
  Bin bins[BlockMemoryAllocator::kClassCount];
};

namespace {

constexpr uint64_t kBlockSizes[BlockMemoryAllocator::kClassCount] = {16,  32,  64,  128,
                                                                      192, 256, 384, 512};

// The class of every size in 16-byte steps: entry n serves sizes up to 16 n.
constexpr int8_t kClassBySixteenths[33] = {0, 0, 1, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5,
                                           6, 6, 6, 6, 6, 6, 6, 6, 7, 7, 7, 7, 7, 7, 7, 7};

// ceil(2^32 / block size): (offset * reciprocal) >> 32 is offset / block size for every offset
// inside a page (below 4,096 blocks), without a division.
constexpr uint64_t Reciprocal(uint64_t divisor) {
  return ((uint64_t{1} << 32) + divisor - 1) / divisor;
}
constexpr uint64_t kReciprocals[BlockMemoryAllocator::kClassCount] = {
    Reciprocal(16),  Reciprocal(32),  Reciprocal(64),  Reciprocal(128),
    Reciprocal(192), Reciprocal(256), Reciprocal(384), Reciprocal(512)};

constexpr uint64_t kAllWords = ~uint64_t{0};
// Map granules of 64 KiB: no page has fewer block bytes, so a granule meets two pages at most.
constexpr uint32_t kMapShift = 16;
static_assert((uint64_t{16} * BlockMemoryAllocator::kBlocksPerPage) >> kMapShift >= 1);
constexpr uint64_t kEntryClassMask = 15;
constexpr const char* kFreeName = "vrx::BlockMemoryAllocator::Free";
constexpr const char* kBlockMallocName = "vrx::BlockMemoryAllocator::Malloc";

constinit thread_local ThreadBlockCache t_cache{};

constinit plat::Mutex g_registryLock;
ThreadBlockCache* g_registry = nullptr;

// Returns a thread's cached blocks when the thread ends (std::thread and the platform's threads
// alike); armed on the thread's first refill.
struct CacheReaper {
  bool armed = false;
  ~CacheReaper() { BlockMemoryAllocator::RetireCallingThreadCache(); }
};
thread_local CacheReaper t_reaper;

bool HasFreeBlock(const BlockMemorySubAllocator* page) {
  return page->usedCount < static_cast<int32_t>(BlockMemoryAllocator::kBlocksPerPage);
}

uint64_t BlockSpan(uint32_t sizeClass) {
  return kBlockSizes[sizeClass] * BlockMemoryAllocator::kBlocksPerPage;
}

// A freed block carries this in its first word, so that freeing it again is noticed without a
// lock; a caller's data that happens to match only costs a search of the caches.
uint64_t TagOf(uint64_t block) { return (block * 0x9E3779B97F4A7C15ull) ^ 0x5A17C0DEF00DFACEull; }

// The tag word may lie in poisoned bytes (a free block, or past a request of under 8 bytes).
PLAT_NO_SANITIZE_ADDRESS uint64_t LoadWord(uint64_t address) {
  uint64_t value;
  std::memcpy(&value, reinterpret_cast<const void*>(address), sizeof(value));
  return value;
}

PLAT_NO_SANITIZE_ADDRESS void StoreWord(uint64_t address, uint64_t value) {
  std::memcpy(reinterpret_cast<void*>(address), &value, sizeof(value));
}

// A block going to a caller: no tag, and its requested bytes unpoisoned (the rest stays poisoned).
void HandOut(uint64_t block, uint64_t user, uint64_t size) {
  StoreWord(block, 0);
  plat::UnpoisonRange(user, user + size);
}

// A block coming back from a caller: tagged and poisoned whole.
void TakeBack(uint64_t block, uint32_t sizeClass) {
  StoreWord(block, TagOf(block));
  plat::PoisonRange(block, block + kBlockSizes[sizeClass]);
}

// The per-class counters have one writer at a time (the class lock's holder): a load and a store,
// no locked instruction.
void AddTo(std::atomic<uint64_t>& counter, int64_t delta) {
  counter.store(counter.load(std::memory_order_relaxed) + static_cast<uint64_t>(delta),
                std::memory_order_relaxed);
}

bool EntryHolds(uint64_t entry, uint64_t address) {
  return entry != 0 && address - (entry & ~kEntryClassMask) < BlockSpan(entry & kEntryClassMask);
}

}  // namespace

uint64_t BlockMemoryAllocator::GetBlockSize(uint32_t sizeClass) { return kBlockSizes[sizeClass]; }

int32_t BlockMemoryAllocator::GetSizeClassIndex(uint64_t size) {
  if (size > kLargestBlock) return -1;
  return kClassBySixteenths[(size + 15) / 16];
}

uint64_t BlockMemoryAllocator::GetPageBytes(uint32_t sizeClass) {
  return kBlockSizes[sizeClass] * kBlocksPerPage + kPageHeaderBytes;
}

BlockMemoryAllocator::~BlockMemoryAllocator() { Finalize(); }

bool BlockMemoryAllocator::Initialize(uint64_t limit, BlockPageSource* source) {
  Finalize();
  const uint64_t rangeSize = source != nullptr ? source->GetPageRangeSize() : 0;
  const uint64_t entries = (rangeSize >> kMapShift) + 1;
  // Most of the map is never touched: the C heap hands a block this large out as fresh pages.
  void* map = rangeSize != 0 ? std::calloc(entries, sizeof(std::atomic<uint64_t>)) : nullptr;
  if (map == nullptr) {
    AllocatorLog("BlockMemoryAllocator: 固定長メモリアロケータの初期化に失敗しました in [%s]",
                 "vrx::BlockMemoryAllocator::Initialize");
    return false;
  }
  pageMap_ = static_cast<std::atomic<uint64_t>*>(map);
  mapStart_ = source->GetPageRangeStart();
  mapSize_ = rangeSize;
  source_ = source;
  limit_ = limit;
  return true;
}

// ---- The page map ----

uint64_t BlockMemoryAllocator::FindPageEntry(uint64_t address) const {
  const uint64_t offset = address - mapStart_;
  if (offset >= mapSize_) return 0;
  const uint64_t granule = offset >> kMapShift;
  const uint64_t entry = pageMap_[granule].load(std::memory_order_acquire);
  if (EntryHolds(entry, address)) return entry;
  // The page that starts last in the granule may start past the address: then the address lies
  // in the page covering the granule's start, which the granule below names.
  if (granule == 0) return 0;
  const uint64_t below = pageMap_[granule - 1].load(std::memory_order_acquire);
  return EntryHolds(below, address) ? below : 0;
}

BlockMemorySubAllocator* BlockMemoryAllocator::PageOfEntry(uint64_t entry) const {
  BlockMemorySubAllocator* page;
  std::memcpy(&page, reinterpret_cast<const void*>((entry & ~kEntryClassMask) - kPageHeaderBytes),
              sizeof(page));
  return page;
}

void BlockMemoryAllocator::MapPage(const BlockMemorySubAllocator* page, bool mapped) {
  const uint64_t entry = page->start | page->sizeClass;
  const uint64_t first = (page->start - mapStart_) >> kMapShift;
  const uint64_t last = (page->end - 1 - mapStart_) >> kMapShift;
  plat::ScopedLock<plat::Mutex> lock(mapLock_);
  for (uint64_t g = first; g <= last; ++g) {
    const uint64_t current = pageMap_[g].load(std::memory_order_relaxed);
    if (mapped) {
      // A granule names the page that starts last in it.
      if (current == 0 || (current & ~kEntryClassMask) < page->start) {
        pageMap_[g].store(entry, std::memory_order_release);
      }
      continue;
    }
    if (current != entry) continue;
    uint64_t replacement = 0;
    // The page below may reach into the first granule: it names that granule again.
    if (g == first && g > 0) {
      const uint64_t below = pageMap_[g - 1].load(std::memory_order_relaxed);
      if (below != 0 && (below & ~kEntryClassMask) + BlockSpan(below & kEntryClassMask) >
                            mapStart_ + (g << kMapShift)) {
        replacement = below;
      }
    }
    pageMap_[g].store(replacement, std::memory_order_release);
  }
}

// ---- Pages ----

bool BlockMemoryAllocator::ReservePageBytes(uint32_t sizeClass) {
  const uint64_t bytes = GetPageBytes(sizeClass);
  uint64_t total = pageBytesTotal_.load(std::memory_order_relaxed);
  do {
    if (limit_ < kBlockSizes[sizeClass] * kBlocksPerPage + total + kPageHeaderBytes) return false;
  } while (!pageBytesTotal_.compare_exchange_weak(total, total + bytes));
  return true;
}

BlockMemorySubAllocator* BlockMemoryAllocator::OpenPage(uint32_t sizeClass) {
  if (!ReservePageBytes(sizeClass)) {
    AllocatorLog("BlockMemoryAllocator: これ以上メモリを確保できません in [%s]", kBlockMallocName);
    return nullptr;
  }
  const uint64_t pageBytes = GetPageBytes(sizeClass);
  ClassPool& pool = classes_[sizeClass];
  BlockMemorySubAllocator* page = nullptr;
  void* memory = nullptr;
  if (pool.count == pool.capacity) {
    const uint32_t capacity = pool.capacity == 0 ? 8 : pool.capacity * 2;
    void* pages = std::realloc(pool.pages, sizeof(BlockMemorySubAllocator*) * capacity);
    if (pages != nullptr) {
      pool.pages = static_cast<BlockMemorySubAllocator**>(pages);
      pool.capacity = capacity;
    }
  }
  if (pool.count < pool.capacity) {
    page = static_cast<BlockMemorySubAllocator*>(std::malloc(sizeof(BlockMemorySubAllocator)));
  }
  if (page == nullptr) {
    AllocatorLog("MemoryAllocator: メモリが不足しています in [%s]", kBlockMallocName);
  } else {
    memory = source_->AllocatePage(pageBytes);
  }
  if (memory == nullptr) {
    std::free(page);
    pageBytesTotal_.fetch_sub(pageBytes);
    return nullptr;
  }
  page = new (page) BlockMemorySubAllocator{};
  page->blockSize = kBlockSizes[sizeClass];
  page->wordSpan = page->blockSize * 64;
  page->memory = memory;
  page->sizeClass = sizeClass;
  page->start = reinterpret_cast<uint64_t>(memory) + kPageHeaderBytes;
  // The blocks end where the page memory ends.
  page->end = page->start + BlockSpan(sizeClass);
  // The page memory's first bytes lead from any block back to this record.
  std::memcpy(memory, &page, sizeof(page));
  plat::PoisonRange(page->start, page->end);

  const uint32_t position =
      LowerBound(pool.count, [&](uint32_t i) { return pool.pages[i]->start < page->start; });
  pool.pages[pool.count++] = page;
  MoveLastTo(pool.pages, pool.count, position);
  pool.current = page;
  AddTo(pool.freeBlocks, kBlocksPerPage);
  MapPage(page, true);
  return page;
}

BlockMemorySubAllocator* BlockMemoryAllocator::ChoosePage(uint32_t sizeClass, bool mayOpen) {
  ClassPool& pool = classes_[sizeClass];
  // The kept empty page is the last choice before a new one: it may yet go back whole.
  if (pool.current != nullptr && pool.current != pool.emptyPage && HasFreeBlock(pool.current)) {
    return pool.current;
  }
  for (uint32_t i = 0; i < pool.count; ++i) {
    BlockMemorySubAllocator* page = pool.pages[i];
    if (page != pool.emptyPage && HasFreeBlock(page)) return pool.current = page;
  }
  if (pool.emptyPage != nullptr) return pool.current = pool.emptyPage;
  return mayOpen ? OpenPage(sizeClass) : nullptr;
}

uint32_t BlockMemoryAllocator::TakeBlocks(uint32_t sizeClass, uint64_t* out, uint32_t wanted) {
  ClassPool& pool = classes_[sizeClass];
  uint32_t taken = 0;
  while (taken < wanted) {
    // A batch that has blocks already does not open a page for the rest.
    BlockMemorySubAllocator* page = ChoosePage(sizeClass, taken == 0);
    if (page == nullptr) break;
    if (page->fullWords == kAllWords) {
      AllocatorLog("MemoryAllocator: メモリが不足しています in [%s]",
                   "vrx::BlockMemorySubAllocator::Malloc");
      break;
    }
    if (page == pool.emptyPage) pool.emptyPage = nullptr;
    while (taken < wanted && page->fullWords != kAllWords) {
      const int word = __builtin_ctzll(~page->fullWords);
      uint64_t bits = page->bitmap[word].load(std::memory_order_relaxed);
      uint64_t free = ~bits;
      const uint64_t base = page->start + static_cast<uint64_t>(word) * page->wordSpan;
      while (free != 0 && taken < wanted) {
        const int bit = __builtin_ctzll(free);
        free &= free - 1;
        bits |= uint64_t{1} << bit;
        out[taken++] = base + static_cast<uint64_t>(bit) * page->blockSize;
        ++page->usedCount;
      }
      page->bitmap[word].store(bits, std::memory_order_relaxed);
      if (bits == kAllWords) page->fullWords |= uint64_t{1} << word;
    }
  }
  AddTo(pool.freeBlocks, -static_cast<int64_t>(taken));
  AddTo(pool.liveCount, taken);
  UpdateClassState(sizeClass);
  return taken;
}

void BlockMemoryAllocator::ReturnBlock(uint32_t sizeClass, BlockMemorySubAllocator* page,
                                       uint64_t block) {
  ClassPool& pool = classes_[sizeClass];
  const uint64_t index = ((block - page->start) * kReciprocals[sizeClass]) >> 32;
  const uint64_t word = index >> 6;
  const uint64_t bit = uint64_t{1} << (index & 63);
  page->bitmap[word].store(page->bitmap[word].load(std::memory_order_relaxed) & ~bit,
                           std::memory_order_relaxed);
  page->fullWords &= ~(uint64_t{1} << word);
  --page->usedCount;
  AddTo(pool.freeBlocks, 1);
  AddTo(pool.liveCount, -1);
  if (page->usedCount > 0) return;
  // One empty page per class stays for the next requests; any other goes back at once.
  if (pool.emptyPage == nullptr) {
    pool.emptyPage = page;
  } else {
    ReleasePage(sizeClass, page);
  }
}

void BlockMemoryAllocator::ReturnBlocks(uint32_t sizeClass, const std::atomic<uint64_t>* blocks,
                                        uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) {
    const uint64_t block = blocks[i].load(std::memory_order_relaxed);
    ReturnBlock(sizeClass, PageOfEntry(FindPageEntry(block)), block);
  }
  UpdateClassState(sizeClass);
}

void BlockMemoryAllocator::ReleasePage(uint32_t sizeClass, BlockMemorySubAllocator* page) {
  ClassPool& pool = classes_[sizeClass];
  const uint32_t position =
      LowerBound(pool.count, [&](uint32_t i) { return pool.pages[i]->start < page->start; });
  pageBytesTotal_.fetch_sub(GetPageBytes(sizeClass));
  AddTo(pool.freeBlocks, page->usedCount - static_cast<int64_t>(kBlocksPerPage));
  AddTo(pool.liveCount, -page->usedCount);
  if (pool.emptyPage == page) pool.emptyPage = nullptr;
  // The next page after it with a free block, wrapping around, serves from now on.
  pool.current = nullptr;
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
  MapPage(page, false);
  // The page source gets the memory back as its caller left it: unpoisoned.
  plat::UnpoisonRange(page->start, page->end);
  source_->FreePage(page->memory);
  page->~BlockMemorySubAllocator();
  std::free(page);
  UpdateClassState(sizeClass);
}

void BlockMemoryAllocator::UpdateClassState(uint32_t sizeClass) {
  const ClassPool& pool = classes_[sizeClass];
  const uint32_t bit = 1u << sizeClass;
  const bool available = pool.current != nullptr && HasFreeBlock(pool.current);
  // Other classes change their bits meanwhile: only a change of this one is written.
  if (((availableMask_.load(std::memory_order_relaxed) & bit) != 0) == available) return;
  if (available) {
    availableMask_.fetch_or(bit, std::memory_order_relaxed);
  } else {
    availableMask_.fetch_and(~bit, std::memory_order_relaxed);
  }
}

// ---- Straight to the pages ----

void* BlockMemoryAllocator::Malloc(uint64_t size, uint64_t alignment) {
  const uint64_t extra = alignment > 16 ? alignment - 16 : 0;
  if (size > kLargestBlock || extra > kLargestBlock - size) {
    AllocatorLog("BlockMemoryAllocator: 指定できないサイズのメモリを確保しようとしました in [%s]",
                 kBlockMallocName);
    return nullptr;
  }
  if (source_ == nullptr) return nullptr;
  const uint32_t sizeClass = static_cast<uint32_t>(GetSizeClassIndex(size + extra));
  uint64_t block = 0;
  {
    plat::ScopedLock<plat::Mutex> lock(classes_[sizeClass].lock);
    if (TakeBlocks(sizeClass, &block, 1) == 0) return nullptr;
  }
  const uint64_t mask = alignment > 16 ? alignment - 1 : 0;
  const uint64_t user = (block + mask) & ~mask;
  HandOut(block, user, size);
  return reinterpret_cast<void*>(user);
}

bool BlockMemoryAllocator::Free(void* pointer) {
  const auto address = reinterpret_cast<uint64_t>(pointer);
  uint64_t entry = FindPageEntry(address);
  if (entry == 0) return false;
  const uint32_t sizeClass = static_cast<uint32_t>(entry & kEntryClassMask);
  bool refused = false;
  {
    plat::ScopedLock<plat::Mutex> lock(classes_[sizeClass].lock);
    // Under the lock the class's pages stay as they are; the page may have gone meanwhile.
    entry = FindPageEntry(address);
    if (entry == 0 || (entry & kEntryClassMask) != sizeClass) return false;
    BlockMemorySubAllocator* page = PageOfEntry(entry);
    const uint64_t index = ((address - page->start) * kReciprocals[sizeClass]) >> 32;
    const uint64_t block = page->start + index * page->blockSize;
    refused = (page->bitmap[index >> 6].load(std::memory_order_relaxed) >> (index & 63) & 1) == 0;
    if (!refused) {
      TakeBack(block, sizeClass);
      ReturnBlock(sizeClass, page, block);
      UpdateClassState(sizeClass);
    }
  }
  if (refused) LogRefusedFree(pointer, kFreeName);
  return true;
}

// ---- Through the thread's cache ----

void* BlockMemoryAllocator::MallocCached(uint64_t size) {
  const uint32_t sizeClass = static_cast<uint32_t>(kClassBySixteenths[(size + 15) >> 4]);
  ThreadBlockCache& cache = t_cache;
  if (cache.owner.load(std::memory_order_relaxed) == this) {
    ThreadBlockCache::Bin& bin = cache.bins[sizeClass];
    const uint32_t count = bin.count.load(std::memory_order_relaxed);
    if (count != 0) {
      const uint64_t block = bin.slots[count - 1].load(std::memory_order_relaxed);
      bin.count.store(count - 1, std::memory_order_relaxed);
      HandOut(block, block, size);
      return reinterpret_cast<void*>(block);
    }
  }
  return MallocSlow(sizeClass, size);
}

void* BlockMemoryAllocator::MallocSlow(uint32_t sizeClass, uint64_t size) {
  if (source_ == nullptr) return nullptr;
  ThreadBlockCache& cache = t_cache;
  if (cache.retired) return Malloc(size, 16);
  BindCache(cache);
  uint64_t taken[kCacheBatch];
  uint32_t count;
  {
    plat::ScopedLock<plat::Mutex> lock(classes_[sizeClass].lock);
    count = TakeBlocks(sizeClass, taken, kCacheBatch);
  }
  if (count == 0) return nullptr;
  // The lowest address is handed out first, the others wait in the cache in that order.
  ThreadBlockCache::Bin& bin = cache.bins[sizeClass];
  uint32_t cached = bin.count.load(std::memory_order_relaxed);
  for (uint32_t i = count; i-- > 1;) bin.slots[cached++].store(taken[i], std::memory_order_relaxed);
  bin.count.store(cached, std::memory_order_relaxed);
  HandOut(taken[0], taken[0], size);
  return reinterpret_cast<void*>(taken[0]);
}

bool BlockMemoryAllocator::FreeCached(void* pointer) {
  const auto address = reinterpret_cast<uint64_t>(pointer);
  const uint64_t entry = FindPageEntry(address);
  if (entry == 0) return false;
  const auto sizeClass = static_cast<uint32_t>(entry & kEntryClassMask);
  const uint64_t start = entry & ~kEntryClassMask;
  const uint64_t index = ((address - start) * kReciprocals[sizeClass]) >> 32;
  const uint64_t block = start + index * kBlockSizes[sizeClass];
  // The block's bit stays set while a caller holds it, so it can be read without the lock.
  const BlockMemorySubAllocator* page = PageOfEntry(entry);
  if ((page->bitmap[index >> 6].load(std::memory_order_relaxed) >> (index & 63) & 1) == 0) {
    LogRefusedFree(pointer, kFreeName);
    return true;
  }
  ThreadBlockCache& cache = t_cache;
  if (cache.owner.load(std::memory_order_relaxed) == this && LoadWord(block) != TagOf(block)) {
    ThreadBlockCache::Bin& bin = cache.bins[sizeClass];
    const uint32_t count = bin.count.load(std::memory_order_relaxed);
    if (count < kCacheCapacity) {
      TakeBack(block, sizeClass);
      bin.slots[count].store(block, std::memory_order_relaxed);
      bin.count.store(count + 1, std::memory_order_relaxed);
      return true;
    }
  }
  FreeSlow(sizeClass, block, pointer);
  return true;
}

void BlockMemoryAllocator::FreeSlow(uint32_t sizeClass, uint64_t block, void* pointer) {
  // A tagged block in some cache is freed already.
  if (LoadWord(block) == TagOf(block) && IsCachedAnywhere(sizeClass, block)) {
    LogRefusedFree(pointer, kFreeName);
    return;
  }
  ThreadBlockCache& cache = t_cache;
  if (cache.retired) {
    Free(pointer);
    return;
  }
  BindCache(cache);
  ThreadBlockCache::Bin& bin = cache.bins[sizeClass];
  uint32_t count = bin.count.load(std::memory_order_relaxed);
  if (count == kCacheCapacity) {
    // The oldest half goes back to the pages; the most recent blocks stay.
    {
      plat::ScopedLock<plat::Mutex> lock(classes_[sizeClass].lock);
      ReturnBlocks(sizeClass, bin.slots, kCacheBatch);
    }
    for (uint32_t i = kCacheBatch; i < count; ++i) {
      bin.slots[i - kCacheBatch].store(bin.slots[i].load(std::memory_order_relaxed),
                                       std::memory_order_relaxed);
    }
    count -= kCacheBatch;
  }
  TakeBack(block, sizeClass);
  bin.slots[count].store(block, std::memory_order_relaxed);
  bin.count.store(count + 1, std::memory_order_relaxed);
}

bool BlockMemoryAllocator::IsCachedAnywhere(uint32_t sizeClass, uint64_t block) const {
  plat::ScopedLock<plat::Mutex> lock(g_registryLock);
  for (const ThreadBlockCache* cache = g_registry; cache != nullptr; cache = cache->next) {
    if (cache->owner.load(std::memory_order_relaxed) != this) continue;
    const ThreadBlockCache::Bin& bin = cache->bins[sizeClass];
    const uint32_t count = bin.count.load(std::memory_order_relaxed);
    for (uint32_t i = 0; i < count && i < kCacheCapacity; ++i) {
      if (bin.slots[i].load(std::memory_order_relaxed) == block) return true;
    }
  }
  return false;
}

void BlockMemoryAllocator::BindCache(ThreadBlockCache& cache) {
  if (cache.owner.load(std::memory_order_relaxed) == this) return;
  {
    plat::ScopedLock<plat::Mutex> lock(g_registryLock);
    // Under the registry lock an owner is alive: its shut-down detaches its caches first.
    if (BlockMemoryAllocator* previous = cache.owner.load(std::memory_order_relaxed)) {
      previous->FlushCache(cache);
    }
    if (!cache.registered) {
      cache.previous = nullptr;
      cache.next = g_registry;
      if (g_registry != nullptr) g_registry->previous = &cache;
      g_registry = &cache;
      cache.registered = true;
    }
    cache.owner.store(this, std::memory_order_relaxed);
  }
  t_reaper.armed = true;
}

void BlockMemoryAllocator::FlushCache(ThreadBlockCache& cache) {
  for (uint32_t c = 0; c < kClassCount; ++c) {
    ThreadBlockCache::Bin& bin = cache.bins[c];
    const uint32_t count = bin.count.load(std::memory_order_relaxed);
    if (count == 0) continue;
    {
      plat::ScopedLock<plat::Mutex> lock(classes_[c].lock);
      ReturnBlocks(c, bin.slots, count);
    }
    bin.count.store(0, std::memory_order_relaxed);
  }
}

void BlockMemoryAllocator::FlushThreadCache() {
  ThreadBlockCache& cache = t_cache;
  if (cache.owner.load(std::memory_order_relaxed) == this) FlushCache(cache);
}

void BlockMemoryAllocator::RetireCallingThreadCache() {
  ThreadBlockCache& cache = t_cache;
  plat::ScopedLock<plat::Mutex> lock(g_registryLock);
  if (BlockMemoryAllocator* owner = cache.owner.load(std::memory_order_relaxed)) {
    owner->FlushCache(cache);
    cache.owner.store(nullptr, std::memory_order_relaxed);
  }
  if (cache.registered) {
    (cache.previous != nullptr ? cache.previous->next : g_registry) = cache.next;
    if (cache.next != nullptr) cache.next->previous = cache.previous;
    cache.registered = false;
  }
  cache.retired = true;
}

void BlockMemoryAllocator::DetachCaches() {
  plat::ScopedLock<plat::Mutex> lock(g_registryLock);
  for (ThreadBlockCache* cache = g_registry; cache != nullptr; cache = cache->next) {
    if (cache->owner.load(std::memory_order_relaxed) != this) continue;
    FlushCache(*cache);
    cache->owner.store(nullptr, std::memory_order_relaxed);
  }
}

bool BlockMemoryAllocator::ReleaseEmptyPages() {
  bool released = false;
  for (uint32_t c = 0; c < kClassCount; ++c) {
    plat::ScopedLock<plat::Mutex> lock(classes_[c].lock);
    if (classes_[c].emptyPage == nullptr) continue;
    ReleasePage(c, classes_[c].emptyPage);
    released = true;
  }
  return released;
}

// ---- Shut-down ----

void BlockMemoryAllocator::ReleaseAll() {
  if (source_ == nullptr) return;
  DetachCaches();
  bool leaked = false;
  for (uint32_t c = 0; c < kClassCount; ++c) {
    ClassPool& pool = classes_[c];
    plat::ScopedLock<plat::Mutex> lock(pool.lock);
    while (pool.count > 0) {
      BlockMemorySubAllocator* page = pool.pages[pool.count - 1];
      if (page->usedCount > 0) leaked = true;
      ReleasePage(c, page);
    }
    std::free(pool.pages);
    pool.pages = nullptr;
    pool.capacity = 0;
    pool.current = nullptr;
    pool.emptyPage = nullptr;
  }
  availableMask_.store(0, std::memory_order_relaxed);
  if (leaked) {
    AllocatorLog(
        "\n\n[WARNING: memory leak!!]\n\n[Highly recommended] Further investigation.\nComment "
        "out \"#define VRX_VIRTUALMEMORYALLOCATOR_USE_MICROALLOCATOR\" in "
        "vrx_virtual_allocator.\n\n");
  }
}

void BlockMemoryAllocator::Finalize() {
  ReleaseAll();
  std::free(pageMap_);
  pageMap_ = nullptr;
  mapStart_ = 0;
  mapSize_ = 0;
  source_ = nullptr;
  limit_ = 0;
}

// ---- Readers ----

uint32_t BlockMemoryAllocator::GetPageCount(uint32_t sizeClass) const {
  plat::ScopedLock<plat::Mutex> lock(classes_[sizeClass].lock);
  return classes_[sizeClass].count;
}

uint64_t BlockMemoryAllocator::GetFreeBlockCount() const {
  uint64_t total = 0;
  for (const ClassPool& pool : classes_) total += pool.freeBlocks.load(std::memory_order_relaxed);
  return total;
}

uint64_t BlockMemoryAllocator::GetHandedOutBytes() const {
  uint64_t total = 0;
  for (uint32_t c = 0; c < kClassCount; ++c) {
    total += classes_[c].liveCount.load(std::memory_order_relaxed) * kBlockSizes[c];
  }
  return total;
}

uint64_t BlockMemoryAllocator::GetLiveCount() const {
  uint64_t total = 0;
  for (const ClassPool& pool : classes_) total += pool.liveCount.load(std::memory_order_relaxed);
  return total;
}

uint64_t BlockMemoryAllocator::GetCachedCount() const {
  plat::ScopedLock<plat::Mutex> lock(g_registryLock);
  uint64_t total = 0;
  for (const ThreadBlockCache* cache = g_registry; cache != nullptr; cache = cache->next) {
    if (cache->owner.load(std::memory_order_relaxed) != this) continue;
    for (const ThreadBlockCache::Bin& bin : cache->bins) {
      total += bin.count.load(std::memory_order_relaxed);
    }
  }
  return total;
}

uint64_t BlockMemoryAllocator::GetSmallestServableSize() const {
  for (uint32_t c = 0; c < kClassCount; ++c) {
    const ClassPool& pool = classes_[c];
    plat::ScopedLock<plat::Mutex> lock(pool.lock);
    bool servable = limit_ >= kBlockSizes[c] * kBlocksPerPage + GetPageBytesTotal() +
                                  kPageHeaderBytes;
    for (uint32_t i = 0; i < pool.count && !servable; ++i) servable = HasFreeBlock(pool.pages[i]);
    if (servable) return kBlockSizes[c];
  }
  return 0;
}

}  // namespace vrx
