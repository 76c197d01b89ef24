// Under the sanitizer build the framework allocator poisons what no caller may touch: an access
// past the requested bytes of any tier's block, just before a middle block, or into a freed block
// is reported like one into the C heap's redzones. Elsewhere these tests are skipped.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>

#include "allocator_test_support.h"
#include "core/memory/vrx_address_allocator.h"
#include "core/memory/vrx_inclusive_allocator.h"
#include "platform/plat_sanitizer.h"

namespace vrx_allocator_poisoning_test {

namespace {

using test::kKiB;
using test::kMiB;

bool Poisoned(const void* pointer, uint64_t offset) {
  return plat::IsMemoryPoisoned(static_cast<const char*>(pointer) + offset);
}

class PoisoningTest : public testing::Test {
 protected:
  void SetUp() override {
    if (!plat::kMemoryPoisoning) GTEST_SKIP() << "built without the sanitizer's poisoning";
    ASSERT_TRUE(allocator_.ready());
  }

  // A block of `size` bytes whose next neighbours of the same size are in use too, so that
  // nothing past it is closed only because the memory there is free.
  char* MallocAmongLive(uint64_t size) {
    char* block = static_cast<char*>(allocator_->Malloc(size));
    for (void*& neighbour : neighbours_) neighbour = allocator_->Malloc(size);
    return block;
  }
  void FreeNeighbours() {
    for (void*& neighbour : neighbours_) allocator_->Free(neighbour);
  }

  test::SmallAllocator allocator_{64 * kMiB};
  void* neighbours_[2] = {};
};

// Requests of each tier, most sized off the rounding, and two that fill a pool class exactly (the
// smallest and the largest): past each there are bytes no caller may touch.
struct Case {
  const char* tier;
  uint64_t size;
};
constexpr Case kCases[] = {
    {"pool", 1},        {"pool", 100},       {"pool", 511},         {"pool, a whole class", 16},
    {"pool, the largest class", 512},        {"middle", 1000},      {"middle", 100000},
    {"large", 3 * kMiB + 5},
};

TEST_F(PoisoningTest, OnlyTheRequestedBytesAreOpen) {
  for (const Case& c : kCases) {
    char* block = MallocAmongLive(c.size);
    ASSERT_NE(block, nullptr) << c.tier << " " << c.size;
    EXPECT_FALSE(Poisoned(block, 0)) << c.size;
    EXPECT_FALSE(Poisoned(block, c.size - 1)) << c.size;
    EXPECT_TRUE(Poisoned(block, c.size)) << c.size;
    std::memset(block, 0x5A, c.size);
    FreeNeighbours();
    allocator_->Free(block);
    // Freed, the block is closed again: in a thread's cache, a free range or decommitted memory
    // (neutral again, as it was before the commit).
    EXPECT_EQ(Poisoned(block, 0), std::strcmp(c.tier, "large") != 0) << c.size;
  }
}

// Middle requests: the smallest and the largest the tier serves, and two between.
constexpr uint64_t kMiddleSizes[] = {vrx::VirtualMemoryAllocator::kLargestPoolRequest + 1, 1000, 100000, 2064248};

// The header in front of a middle block is its front redzone: closed, while the block keeps its
// alignment and all its requested bytes, and the header still serves the free.
TEST_F(PoisoningTest, BeforeAMiddleBlockItsHeaderIsClosed) {
  const vrx::VirtualMemorySubAllocator& middle = allocator_->GetSubAllocator();
  for (uint64_t size : kMiddleSizes) {
    char* block = MallocAmongLive(size);
    ASSERT_NE(block, nullptr) << size;
    EXPECT_GE(test::Address(block), middle.GetRangeStart()) << size;
    EXPECT_LT(test::Address(block), middle.GetRangeEnd()) << size;
    EXPECT_EQ(test::Address(block) % 16, 0u) << size;
    for (uint64_t before = 1; before <= vrx::kAllocationHeaderBytes; ++before) {
      EXPECT_TRUE(plat::IsMemoryPoisoned(block - before)) << size << " " << before;
    }
    EXPECT_FALSE(Poisoned(block, 0)) << size;
    EXPECT_FALSE(Poisoned(block, size - 1)) << size;
    std::memset(block, 0x5A, size);
    FreeNeighbours();
    allocator_->Free(block);
  }
  EXPECT_EQ(middle.GetUsedRangeCount(), 0);

  // A larger alignment widens the gap between the range's record and the block: all of it is
  // closed, the record stays open.
  std::unique_ptr<uint64_t[]> area(new uint64_t[8 * test::kKiB]);
  vrx::InclusiveMemoryAllocator inclusive;
  ASSERT_TRUE(inclusive.InitializeLockedByOwner(area.get(), 64 * test::kKiB));
  for (uint64_t alignment : {16, 64, 256, 4096}) {
    char* block = static_cast<char*>(inclusive.Malloc(100, alignment));
    ASSERT_NE(block, nullptr) << alignment;
    EXPECT_EQ(test::Address(block) % alignment, 0u) << alignment;
    const uint64_t recordEnd = test::ReadHeader(test::Address(block)).rangeAddress + vrx::kRangeRecordBytes;
    EXPECT_FALSE(plat::IsMemoryPoisoned(reinterpret_cast<const char*>(recordEnd - 1))) << alignment;
    for (uint64_t at = recordEnd; at < test::Address(block); ++at) {
      EXPECT_TRUE(plat::IsMemoryPoisoned(reinterpret_cast<const char*>(at))) << alignment << " " << at;
    }
    EXPECT_FALSE(Poisoned(block, 99)) << alignment;
    EXPECT_TRUE(inclusive.Free(block)) << alignment;
  }
  inclusive.Finalize();
}

TEST_F(PoisoningTest, ReleasedMemoryIsLeftNeutral) {
  // A middle block, a pool page and a large block, all released: nothing stays poisoned, so that
  // the next commit of those addresses starts clean.
  char* middle = static_cast<char*>(allocator_->Malloc(1000));
  char* small = static_cast<char*>(allocator_->Malloc(64));
  char* large = static_cast<char*>(allocator_->Malloc(3 * kMiB));
  allocator_->Free(middle);
  allocator_->Free(small);
  allocator_->Free(large);
  allocator_->Trim();
  EXPECT_EQ(allocator_->GetSubAllocator().GetCommittedBlockCount(), 0u);
  for (const char* pointer : {middle, middle + 1000, small, small + 64, large + 3 * kMiB}) {
    EXPECT_FALSE(plat::IsMemoryPoisoned(pointer));
  }
  // Blocks still held at the end go with the address space, unpoisoned too.
  char* leaked = static_cast<char*>(allocator_->Malloc(3 * kMiB));
  char* leakedMiddle = static_cast<char*>(allocator_->Malloc(2000));
  ASSERT_TRUE(Poisoned(leaked, 3 * kMiB));
  allocator_->Finalize();
  EXPECT_FALSE(Poisoned(leaked, 3 * kMiB));
  EXPECT_FALSE(Poisoned(leakedMiddle, 2000));
}

TEST_F(PoisoningTest, ARangeSplitOffAFreeRangeOpensOnlyItsRecordAndBlock) {
  // Two neighbours in one middle block: freeing the first merges nothing into the second.
  char* first = static_cast<char*>(allocator_->Malloc(5000));
  char* second = static_cast<char*>(allocator_->Malloc(5000));
  allocator_->Free(first);
  EXPECT_TRUE(Poisoned(first, 0));
  EXPECT_FALSE(Poisoned(second, 0));
  EXPECT_FALSE(Poisoned(second, 4999));
  EXPECT_TRUE(Poisoned(second, 5000));
  // The freed range is the best fit for a smaller request: cut, with its rest poisoned.
  char* again = static_cast<char*>(allocator_->Malloc(1000));
  EXPECT_EQ(again, first);
  EXPECT_FALSE(Poisoned(again, 999));
  EXPECT_TRUE(Poisoned(again, 1000));
  EXPECT_TRUE(Poisoned(again, 4999));
  allocator_->Free(again);
  allocator_->Free(second);
}

using PoisoningDeathTest = PoisoningTest;

TEST_F(PoisoningDeathTest, AnOverrunPastAnEngineAllocationIsReported) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const Case& c : kCases) {
    EXPECT_DEATH(
        {
          char* block = MallocAmongLive(c.size);
          block[c.size] = 1;
        },
        "use-after-poison")
        << c.tier << " " << c.size;
  }
}

TEST_F(PoisoningDeathTest, AWriteJustBeforeAMiddleBlockIsReported) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (uint64_t size : kMiddleSizes) {
    EXPECT_DEATH(
        {
          char* block = MallocAmongLive(size);
          block[-1] = 1;
        },
        "use-after-poison")
        << size;
  }
}

TEST_F(PoisoningDeathTest, AWriteIntoAFreedBlockIsReported) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const Case& c : kCases) {
    if (std::strcmp(c.tier, "large") == 0) continue;  // decommitted: a plain fault
    EXPECT_DEATH(
        {
          char* block = static_cast<char*>(allocator_->Malloc(c.size));
          allocator_->Free(block);
          block[0] = 1;
        },
        "use-after-poison")
        << c.tier << " " << c.size;
  }
}

}  // namespace

}  // namespace vrx_allocator_poisoning_test
