// The threads' caches of small blocks: exact counts and leak reports once threads end, refused
// double frees of cached blocks, and threads of std::thread and of the platform alike.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "allocator_test_support.h"
#include "core/memory/vrx_block_pool.h"
#include "platform/plat_thread.h"
#include "support/output_capture.h"

namespace vrx_thread_cache_test {

namespace {

using test::kMiB;
using vrx::BlockMemoryAllocator;

constexpr const char* kPoolLeak =
    "\n\n[WARNING: memory leak!!]\n\n[Highly recommended] Further investigation.\nComment out "
    "\"#define VRX_VIRTUALMEMORYALLOCATOR_USE_MICROALLOCATOR\" in vrx_virtual_allocator.\n\n\n";

// The pool block a request takes, with the redzone the sanitizer build keeps past it.
uint64_t BlockSizeOf(uint64_t size) {
  return BlockMemoryAllocator::GetBlockSize(static_cast<uint32_t>(
      BlockMemoryAllocator::GetSizeClassIndex(size + vrx::VirtualMemoryAllocator::kPoolRedzone)));
}

struct Kept {
  void* block;
  uint64_t size;
};

// Allocates `count` small blocks of every class, frees all but every fourth in a shuffled order
// and returns those it kept. Nothing here allocates but the allocator under test.
void Churn(vrx::VirtualMemoryAllocator* allocator, uint32_t seed, Kept* kept, size_t count) {
  std::mt19937 random(seed);
  std::vector<Kept> blocks(count * 4);
  for (Kept& block : blocks) {
    block.size = 1 + random() % vrx::VirtualMemoryAllocator::kLargestPoolRequest;
    block.block = allocator->Malloc(block.size);
  }
  std::shuffle(blocks.begin(), blocks.end(), random);
  for (size_t i = 0; i < blocks.size(); ++i) {
    if (i % 4 == 0) {
      kept[i / 4] = blocks[i];
    } else {
      allocator->Free(blocks[i].block);
    }
  }
}

class ThreadCacheTest : public testing::Test {
 protected:
  static constexpr size_t kKeptPerThread = 300;
  static constexpr int kThreadsOfEachKind = 3;

  // Half the threads are std::threads, half the platform's; each keeps kKeptPerThread blocks.
  std::vector<Kept> ChurnOnThreadsThatEnd() {
    std::vector<Kept> kept(kKeptPerThread * 2 * kThreadsOfEachKind);
    std::vector<std::thread> standard;
    std::vector<plat::Thread> platform(kThreadsOfEachKind);
    for (int t = 0; t < kThreadsOfEachKind; ++t) {
      Kept* out = &kept[kKeptPerThread * t];
      standard.emplace_back(Churn, &allocator_.get(), 100 + t, out, kKeptPerThread);
      Kept* platformOut = &kept[kKeptPerThread * (kThreadsOfEachKind + t)];
      vrx::VirtualMemoryAllocator* allocator = &allocator_.get();
      EXPECT_TRUE(platform[t].Start(
          [allocator, t, platformOut] { Churn(allocator, 200 + t, platformOut, kKeptPerThread); },
          "churn"));
    }
    for (std::thread& thread : standard) thread.join();
    for (plat::Thread& thread : platform) EXPECT_TRUE(thread.Join());
    return kept;
  }

  const BlockMemoryAllocator& Pools() { return allocator_->GetBlockPools(); }

  test::SmallAllocator allocator_{64 * kMiB};
};

TEST_F(ThreadCacheTest, CountsAreExactOnceTheThreadsEnd) {
  const std::vector<Kept> kept = ChurnOnThreadsThatEnd();
  uint64_t keptBytes = 0;
  for (const Kept& block : kept) keptBytes += BlockSizeOf(block.size);
  // The ended threads' caches went back to the pages: what is handed out is what they kept.
  EXPECT_EQ(Pools().GetCachedCount(), 0u);
  EXPECT_EQ(Pools().GetLiveCount(), kept.size());
  EXPECT_EQ(Pools().GetHandedOutBytes(), keptBytes);
  uint64_t pageBlocks = 0;
  for (uint32_t c = 0; c < BlockMemoryAllocator::kClassCount; ++c) {
    pageBlocks += uint64_t{Pools().GetPageCount(c)} * BlockMemoryAllocator::kBlocksPerPage;
  }
  EXPECT_EQ(Pools().GetFreeBlockCount(), pageBlocks - kept.size());

  // This thread's cache holds what it frees, and still counts it as handed out.
  for (const Kept& block : kept) allocator_->Free(block.block);
  EXPECT_EQ(Pools().GetLiveCount(), Pools().GetCachedCount());
  allocator_->Trim();
  EXPECT_EQ(Pools().GetLiveCount(), 0u);
  EXPECT_EQ(allocator_->GetUsedSize(), 0u);
  EXPECT_EQ(Pools().GetPageBytesTotal(), 0u);
}

TEST_F(ThreadCacheTest, TheLeakReportNamesOnlyBlocksStillHeld) {
  const std::vector<Kept> kept = ChurnOnThreadsThatEnd();
  // Blocks in this thread's cache are no leak...
  for (const Kept& block : kept) allocator_->Free(block.block);
  ASSERT_GT(Pools().GetCachedCount(), 0u);
  test::OutputCapture capture;
  EXPECT_TRUE(allocator_->Finalize());
  EXPECT_EQ(capture.Debugger(), "");
}

TEST_F(ThreadCacheTest, ABlockStillHeldIsReportedOnce) {
  std::vector<Kept> kept = ChurnOnThreadsThatEnd();
  const Kept leaked = kept.back();
  kept.pop_back();
  for (const Kept& block : kept) allocator_->Free(block.block);
  test::OutputCapture capture;
  EXPECT_TRUE(allocator_->Finalize());
  EXPECT_EQ(capture.Debugger(), kPoolLeak);
  (void)leaked;
}

TEST_F(ThreadCacheTest, AFreedBlockFreedAgainIsRefusedFromAnyCache) {
  // Two blocks of different classes.
  const uint64_t mineSize = test::FillingRequest(64);
  void* mine = allocator_->Malloc(mineSize);
  allocator_->Free(mine);
  const uint64_t cached = Pools().GetCachedCount();
  test::OutputCapture capture;
  allocator_->Free(mine);
  EXPECT_EQ(Pools().GetCachedCount(), cached);

  // A block waiting in another thread's cache, freed again on this thread.
  void* theirs = allocator_->Malloc(100);
  std::mutex mutex;
  std::condition_variable changed;
  int stage = 0;
  std::thread other([&] {
    allocator_->Free(theirs);
    std::unique_lock<std::mutex> lock(mutex);
    stage = 1;
    changed.notify_all();
    changed.wait(lock, [&] { return stage == 2; });
  });
  {
    std::unique_lock<std::mutex> lock(mutex);
    changed.wait(lock, [&] { return stage == 1; });
  }
  allocator_->Free(theirs);
  {
    std::lock_guard<std::mutex> lock(mutex);
    stage = 2;
  }
  changed.notify_all();
  other.join();
  EXPECT_EQ(capture.Debugger(), test::RefusalText(mine, "vrx::BlockMemoryAllocator::Free") +
                                    test::RefusalText(theirs, "vrx::BlockMemoryAllocator::Free"));
  // Each block was handed out once more only after its one free.
  void* again = allocator_->Malloc(mineSize);
  EXPECT_EQ(again, mine);
  EXPECT_NE(allocator_->Malloc(mineSize), mine);
}

TEST_F(ThreadCacheTest, ACacheMovesInBatches) {
  const uint32_t batch = BlockMemoryAllocator::kCacheBatch;
  const uint32_t capacity = BlockMemoryAllocator::kCacheCapacity;
  // The first request takes a batch; the cache hands out the rest in address order.
  const uint64_t size = test::FillingRequest(32);
  void* first = allocator_->Malloc(size);
  EXPECT_EQ(Pools().GetLiveCount(), batch);
  EXPECT_EQ(Pools().GetCachedCount(), batch - 1);
  std::vector<void*> blocks{first};
  for (uint32_t i = 1; i < 3 * capacity; ++i) blocks.push_back(allocator_->Malloc(size));
  for (uint32_t i = 1; i < batch; ++i) {
    EXPECT_EQ(static_cast<char*>(blocks[i]) - static_cast<char*>(blocks[i - 1]), 32) << i;
  }
  const uint32_t refills = (3 * capacity + batch - 1) / batch;
  EXPECT_EQ(Pools().GetLiveCount(), refills * batch);
  // Frees fill the cache; a full cache sends its older half back to the page.
  for (void* block : blocks) allocator_->Free(block);
  EXPECT_LE(Pools().GetCachedCount(), capacity);
  EXPECT_GT(Pools().GetCachedCount(), capacity - batch);
  EXPECT_EQ(Pools().GetLiveCount(), Pools().GetCachedCount());
}

}  // namespace

}  // namespace vrx_thread_cache_test
