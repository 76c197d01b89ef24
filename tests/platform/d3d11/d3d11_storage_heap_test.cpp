/*
 * Checks a heap that hands out blocks from a range of fixed size: their alignment and separation,
 * clearing, reuse by size class, refusal when full, and use from several threads. Blocks are
 * filled with a mark of their own and read back, so overlapping memory shows up as a foreign
 * value. The heap is given the size again when a block is freed, so each test keeps pointer and
 * size together.
 */
#include "platform/d3d11/d3d11_storage_heap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <thread>
#include <vector>

namespace d3d11_storage_heap_test {

namespace {

using plat::d3d11::StorageHeap;

constexpr uint64_t kMiB = uint64_t{1} << 20;

TEST(StorageHeap, BlocksAreAlignedApartAndFreshOnesReadAsZero) {
  StorageHeap heap(8 * kMiB);
  struct Block {
    uint8_t* at;
    uint64_t bytes;
  };
  std::vector<Block> blocks;
  // The sizes include 64 and its neighbour 65 as well as the largest block allowed. All stay
  // allocated together, so the heap must have room for their sum.
  for (uint64_t bytes : {uint64_t{1}, uint64_t{64}, uint64_t{65}, uint64_t{1000}, uint64_t{4096}, uint64_t{336000},
                         StorageHeap::kLargestBlock}) {
    uint8_t* at = heap.Allocate(bytes, true);
    ASSERT_NE(at, nullptr) << bytes;
    EXPECT_TRUE(heap.Owns(at));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(at) % StorageHeap::kSmallestBlock, 0u) << bytes;
    EXPECT_TRUE(std::all_of(at, at + bytes, [](uint8_t b) { return b == 0; })) << bytes;
    blocks.push_back({at, bytes});
  }
  // Each block written whole leaves the others as they were.
  for (size_t i = 0; i < blocks.size(); ++i) std::memset(blocks[i].at, static_cast<int>(i + 1), blocks[i].bytes);
  // Checking starts only after the last write, since a later block overlapping an earlier one
  // would by then have replaced its mark. Marks start at 1 to differ from fresh zeroes.
  for (size_t i = 0; i < blocks.size(); ++i) {
    const uint8_t mark = static_cast<uint8_t>(i + 1);
    EXPECT_TRUE(std::all_of(blocks[i].at, blocks[i].at + blocks[i].bytes, [mark](uint8_t b) { return b == mark; }))
        << blocks[i].bytes;
  }
  for (const Block& block : blocks) heap.Free(block.at, block.bytes);
}

TEST(StorageHeap, FreedBlocksAreReusedWithinTheirSizeClassAndClearedWhenAsked) {
  StorageHeap heap(4 * kMiB);
  uint8_t* block = heap.Allocate(1000, true);
  ASSERT_NE(block, nullptr);
  // Dirties the block, so zeroes after its reuse prove that it was cleared again.
  std::memset(block, 0x5A, 1000);
  // Taken while the block is in use; the same figure after the reuse shows that no further part of
  // the range was needed.
  const uint64_t used = heap.GetUsedBytes();
  heap.Free(block, 1000);
  // 600 bytes share the 1 KiB class with 1000; a freed block comes back before the range grows.
  uint8_t* again = heap.Allocate(600, true);
  EXPECT_EQ(again, block);
  EXPECT_TRUE(std::all_of(again, again + 600, [](uint8_t b) { return b == 0; }));
  EXPECT_EQ(heap.GetUsedBytes(), used);
  // Freed with the size of the latest request, not the first one; 600 and 1000 lead to the same
  // class.
  heap.Free(again, 600);
  // Another class takes fresh bytes of the range.
  uint8_t* other = heap.Allocate(3000, false);
  ASSERT_NE(other, nullptr);
  EXPECT_NE(other, block);
  EXPECT_GT(heap.GetUsedBytes(), used);
  heap.Free(other, 3000);
}

TEST(StorageHeap, RefusesWhatItCannotHoldAndRecoversWhenBlocksComeBack) {
  StorageHeap heap(4 * kMiB);
  EXPECT_EQ(heap.Allocate(0, true), nullptr);
  EXPECT_EQ(heap.Allocate(StorageHeap::kLargestBlock + 1, true), nullptr);
  uint8_t* first = heap.Allocate(StorageHeap::kLargestBlock, true);
  uint8_t* second = heap.Allocate(StorageHeap::kLargestBlock, true);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  // The range is used up: the caller must take memory elsewhere.
  EXPECT_EQ(heap.Allocate(64, true), nullptr);
  EXPECT_FALSE(heap.Owns(nullptr));
  heap.Free(second, StorageHeap::kLargestBlock);
  // The same address comes back, so the pointer in second is valid again for the Free at the end.
  EXPECT_EQ(heap.Allocate(StorageHeap::kLargestBlock, true), second);
  // Blocks it does not own are left alone.
  uint8_t outside[64] = {1};
  heap.Free(outside, sizeof outside);
  EXPECT_EQ(outside[0], 1);
  heap.Free(first, StorageHeap::kLargestBlock);
  heap.Free(second, StorageHeap::kLargestBlock);
}

TEST(StorageHeap, ThreadsAllocatingAtOnceGetBlocksOfTheirOwn) {
  StorageHeap heap(64 * kMiB);
  constexpr int kThreads = 4;
  constexpr int kRounds = 200;
  std::vector<std::thread> threads;
  // Each thread writes its own int. A vector of bool packs its elements into shared bits, and
  // writes to neighbours would then race.
  std::vector<int> intact(kThreads, 1);
  for (int t = 0; t < kThreads; ++t) {
    // The index is captured by value because the loop changes it; heap and flags go by reference
    // and outlive the threads, which are joined below.
    threads.emplace_back([&heap, &intact, t] {
      const uint8_t mark = static_cast<uint8_t>(t + 1);
      for (int round = 0; round < kRounds; ++round) {
        // Runs through six sizes from 64 to 2048 bytes: round 7 gives 7 % 6 = 1, so 64 << 1 = 128.
        // Threads thus keep meeting in the same classes.
        const uint64_t bytes = 64u << (round % 6);
        uint8_t* block = heap.Allocate(bytes, true);
        if (block == nullptr) {
          intact[t] = 0;
          return;
        }
        std::memset(block, mark, bytes);
        // Gives other threads a chance to write between this block's fill and its check.
        std::this_thread::yield();
        if (!std::all_of(block, block + bytes, [mark](uint8_t b) { return b == mark; })) intact[t] = 0;
        heap.Free(block, bytes);
      }
    });
  }
  // The flags may be read only once the threads that write them have ended.
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_TRUE(intact[t]) << t;
}

}  // namespace

}  // namespace d3d11_storage_heap_test
