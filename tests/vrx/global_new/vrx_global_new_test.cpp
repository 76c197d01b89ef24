// This program links the game's global operator new and delete.
#include <gtest/gtest.h>

#include <cstdint>
#include <new>
#include <string>
#include <thread>

#include "core/memory/vrx_memory_manager.h"
#include "platform/plat_thread.h"

namespace {

struct alignas(64) Wide {
  char bytes[64];
};

vrx::PointerOwner OwnerOf(const void* pointer) { return vrx::GetPointerOwner(pointer); }

TEST(GlobalNew, RoutesEveryFormToTheFrameworkAllocator) {
  int* early = new int(7);
  EXPECT_EQ(OwnerOf(early), vrx::PointerOwner::kCHeap);

  // Results are collected while the manager lives and checked after, so that the test framework
  // allocates nothing from it.
  vrx::MemoryManager* manager = vrx::MemoryManager::Create(32 << 20);
  ASSERT_NE(manager, nullptr);
  int* value = new int(42);
  char* empty = new char[0];
  char* otherEmpty = new char[0];
  Wide* wide = new Wide();
  Wide* wideArray = new Wide[3];
  const bool owned = manager->Owns(value) && manager->Owns(empty) && manager->Owns(wide) &&
                     manager->Owns(wideArray);
  const bool distinct = empty != otherEmpty;
  const bool aligned = reinterpret_cast<std::uintptr_t>(wide) % 64 == 0 &&
                       reinterpret_cast<std::uintptr_t>(wideArray) % 64 == 0;
  volatile std::size_t huge = std::size_t{1} << 40;
  char* nothrow = new (std::nothrow) char[huge];
  bool threw = false;
  try {
    // Kept through a volatile so that an optimised build cannot drop the allocation with its delete.
    char* volatile never = new char[huge];
    delete[] never;
  } catch (const std::bad_alloc&) {
    threw = true;
  }
  delete early;
  delete value;
  delete[] empty;
  delete[] otherEmpty;
  delete wide;
  delete[] wideArray;
  manager->GetAllocator().Trim();
  const uint64_t usedAfterDeletes = manager->GetAllocator().GetUsedSize();
  int* outliving = new int(1);
  vrx::MemoryManager::Destroy();

  EXPECT_TRUE(owned);
  EXPECT_TRUE(distinct);
  EXPECT_TRUE(aligned);
  EXPECT_EQ(nothrow, nullptr);
  EXPECT_TRUE(threw);
  EXPECT_EQ(usedAfterDeletes, 0u);
  // Its manager is gone: the delete is refused, not passed to the C heap.
  EXPECT_EQ(OwnerOf(outliving), vrx::PointerOwner::kReleasedRanges);
  delete outliving;

  std::string* late = new std::string(100, 'x');
  EXPECT_EQ(OwnerOf(late), vrx::PointerOwner::kCHeap);
  delete late;
}

// Threads of both kinds allocate through new and delete and end: their caches go back to the pools
// at once, so the counts are exact with only the blocks they kept.
TEST(GlobalNew, ThreadsThatEndGiveTheirCachedBlocksBack) {
  constexpr int kThreads = 4;
  constexpr int kKept = 100;
  static int* kept[kThreads][kKept];
  const auto churn = [](int thread) {
    int* blocks[4 * kKept];
    for (int i = 0; i < 4 * kKept; ++i) blocks[i] = new int(i);
    for (int i = 0; i < 4 * kKept; ++i) {
      if (i % 4 == 0) {
        kept[thread][i / 4] = blocks[i];
      } else {
        delete blocks[i];
      }
    }
  };
  vrx::MemoryManager* manager = vrx::MemoryManager::Create(64 << 20);
  ASSERT_NE(manager, nullptr);
  const vrx::BlockMemoryAllocator& pools = manager->GetAllocator().GetBlockPools();
  const uint64_t liveBefore = pools.GetLiveCount() - pools.GetCachedCount();
  bool started = true;
  {
    std::thread first(churn, 0);
    std::thread second(churn, 1);
    plat::Thread third;
    plat::Thread fourth;
    started &= third.Start([&churn] { churn(2); }, "churn");
    started &= fourth.Start([&churn] { churn(3); }, "churn");
    first.join();
    second.join();
    started &= third.Join() && fourth.Join();
  }
  // With this thread's cache emptied, no cache is left: the ended threads' went back.
  manager->GetAllocator().Trim();
  const uint64_t cachedAfter = pools.GetCachedCount();
  const uint64_t heldAfter = pools.GetLiveCount();
  for (auto& blocks : kept) {
    for (int* block : blocks) delete block;
  }
  manager->GetAllocator().Trim();
  const uint64_t usedAfter = manager->GetAllocator().GetUsedSize();
  vrx::MemoryManager::Destroy();

  EXPECT_TRUE(started);
  EXPECT_EQ(heldAfter - liveBefore, uint64_t{kThreads} * kKept);
  EXPECT_EQ(cachedAfter, 0u);
  EXPECT_EQ(usedAfter, 0u);
}

}  // namespace
