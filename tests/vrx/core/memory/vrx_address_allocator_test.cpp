#include "core/memory/vrx_address_allocator.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "support/output_capture.h"

namespace vrx_address_allocator_test {

namespace {

constexpr uint64_t kGranule = 0x10000;
// The ranges are bookkeeping only: nothing reads or writes the addresses.
constexpr uint64_t kStart = 0x7000000000;

TEST(SizeClass, CeilingsAndFloors) {
  struct Case {
    uint64_t size;
    uint64_t minimum;
    uint64_t ceiling;
    uint64_t floor;
  };
  const Case cases[] = {
      {1, 32, 32, 0},
      {32, 32, 32, 32},
      {33, 32, 64, 32},
      {100, 32, 128, 96},
      {1000, 32, 1024, 992},
      {1024, 32, 1024, 1024},
      {1025, 32, 1056, 1024},
      {1040, 32, 1056, 1024},
      {3000, 32, 3008, 2944},
      {65480, 32, 65536, 64512},
      {65688, 32, 67584, 65536},      // a 16-byte pool page in the middle tier
      {2064384, 32, 2064384, 2064384},  // the largest middle size
      {2064385, 32, 2097152, 2064384},
      {1, kGranule, kGranule, 0},
      {kGranule, kGranule, kGranule, kGranule},
      {kGranule + 1, kGranule, 67584, kGranule},
      {3145784, kGranule, 3211264, 3145728},  // 3 MiB + 56: 3 MiB + 64 KiB committed
      {UINT64_MAX, 32, UINT64_MAX, UINT64_MAX},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(vrx::SizeClassCeiling(c.size, c.minimum), c.ceiling) << c.size;
    EXPECT_EQ(vrx::SizeClassFloor(c.size, c.minimum), c.floor) << c.size;
  }
  EXPECT_EQ(vrx::GetSizeClass(1025, 32).level, 1u);
  EXPECT_EQ(vrx::GetSizeClass(3000, 32).level, 2u);
  EXPECT_EQ(vrx::GetSizeClass(3000, 32).list, 14u);
  EXPECT_EQ(vrx::GetSizeClass(UINT64_MAX, 32).level, 54u);
}

// A large-tier range allocator over [kStart, kStart + granules x 64 KiB).
class AddressAllocatorTest : public testing::Test {
 protected:
  void SetUp(uint64_t granules, int32_t recordCount) {
    records_.assign(recordCount, vrx::AddressRange{});
    allocator_.Setup(kStart, granules * kGranule, records_.data(), recordCount, kGranule);
  }
  void SetUp() override { SetUp(16, 16); }

  // Best fit plus allocation, as the large tier does it; the range's address or 0.
  uint64_t Take(uint64_t size) {
    const auto space = allocator_.GetAddressSpace(size);
    if (space.record == nullptr) return 0;
    allocator_.Allocate(space.record, size, space.address);
    return space.address;
  }
  void Release(uint64_t address) {
    vrx::AddressRange* range = allocator_.FindUsed(address);
    ASSERT_NE(range, nullptr);
    ASSERT_NE(allocator_.MarkFreeAndMerge(range), nullptr);
  }

  std::vector<vrx::AddressRange> records_;
  vrx::AddressAllocator allocator_;
};

TEST_F(AddressAllocatorTest, BestFitPrefersExactSizeThenLowerAddress) {
  const uint64_t a = Take(kGranule);
  const uint64_t b = Take(2 * kGranule);
  Take(kGranule);
  const uint64_t d = Take(3 * kGranule);
  Take(kGranule);
  const uint64_t f = Take(2 * kGranule);
  Take(kGranule);
  ASSERT_EQ(b, a + kGranule);
  // Free ranges of 2, 3 and 2 granules, the higher 2-granule one freed first, plus the tail.
  Release(f);
  Release(d);
  Release(b);
  EXPECT_EQ(allocator_.GetFreeCount(), 4);
  // A request of exactly a class ceiling is served by a range of exactly that size, and of the
  // two such ranges the lower one goes first.
  EXPECT_EQ(Take(2 * kGranule), b);
  EXPECT_EQ(Take(2 * kGranule), f);
  EXPECT_EQ(Take(3 * kGranule), d);
  EXPECT_EQ(allocator_.GetFreeCount(), 1);
}

TEST_F(AddressAllocatorTest, FreedNeighboursMergeAndReturnTheirRecords) {
  SetUp(3, 8);
  const uint64_t a = Take(kGranule);
  const uint64_t b = Take(kGranule);
  const uint64_t c = Take(kGranule);
  ASSERT_NE(c, 0u);
  EXPECT_EQ(allocator_.GetSpareCount(), 5);
  EXPECT_EQ(allocator_.GetFreeCount(), 0);

  Release(b);
  Release(a);
  Release(c);
  EXPECT_EQ(allocator_.GetFreeCount(), 1);
  EXPECT_EQ(allocator_.GetSpareCount(), 7);
  EXPECT_EQ(allocator_.GetLargestFreeSize(), 3 * kGranule);
  EXPECT_EQ(allocator_.GetUsedBytes(), 0u);
  // The merged range serves the whole span again.
  EXPECT_EQ(Take(3 * kGranule), a);
}

TEST_F(AddressAllocatorTest, RangeBelowRequestPlusGranuleIsHandedOutWhole) {
  SetUp(2, 4);
  // 100,000 bytes round to 100,352: the 2-granule range cannot give a granule back.
  const uint64_t size = vrx::SizeClassCeiling(100000, kGranule);
  ASSERT_EQ(size, 100352u);
  const auto space = allocator_.GetAddressSpace(size);
  ASSERT_NE(space.record, nullptr);
  allocator_.Allocate(space.record, size, space.address);
  EXPECT_EQ(space.record->size, 2 * kGranule);
  EXPECT_EQ(allocator_.GetFreeCount(), 0);
  EXPECT_EQ(allocator_.GetSpareCount(), 3);
}

TEST_F(AddressAllocatorTest, ShortagesAreReported) {
  SetUp(4, 2);
  test::OutputCapture capture;
  const uint64_t first = Take(kGranule);
  // The second record takes the tail; with no record left the next range is used whole.
  const uint64_t second = Take(kGranule);
  EXPECT_EQ(capture.Debugger(),
            "AddressAllocator: メモリ管理領域が不足しています in "
            "[vrx::AddressAllocator::SeparateWorkArea]\n");
  EXPECT_EQ(allocator_.FindUsed(second)->size, 3 * kGranule);
  capture.Clear();
  EXPECT_EQ(Take(kGranule), 0u);
  EXPECT_EQ(capture.Debugger(),
            "AddressAllocator: メモリ管理領域が不足しています in "
            "[vrx::AddressAllocatorCommon::GetAddressSpace]\n");

  Release(first);
  capture.Clear();
  EXPECT_EQ(Take(2 * kGranule), 0u);
  EXPECT_EQ(capture.Debugger(),
            "AddressAllocator: メモリアドレスが不足しています in "
            "[vrx::AddressAllocatorCommon::GetAddressSpace]\n");
}

TEST_F(AddressAllocatorTest, FreeingARangeNotInUseChangesNothing) {
  const uint64_t a = Take(kGranule);
  vrx::AddressRange* range = allocator_.FindUsed(a);
  ASSERT_NE(allocator_.MarkFreeAndMerge(range), nullptr);
  EXPECT_EQ(allocator_.FindUsed(a), nullptr);
  EXPECT_EQ(allocator_.MarkFreeAndMerge(range), nullptr);
  EXPECT_EQ(allocator_.GetFreeCount(), 1);
  EXPECT_EQ(allocator_.GetFreeBytes(), 16 * kGranule);
}

TEST_F(AddressAllocatorTest, LeakReportListsUsedRangesInAddressOrder) {
  SetUp(128, 16);
  test::OutputCapture capture;
  allocator_.PrintLeakReport();
  EXPECT_EQ(capture.Debugger(), "");

  Release(Take(kGranule));
  const uint64_t a = Take(kGranule);
  const uint64_t b = Take(0x3F0000);
  const uint64_t c = Take(kGranule);
  Release(a);
  // Serial numbers count allocations; the report lists the ranges by address.
  ASSERT_EQ(Take(kGranule), a);
  allocator_.PrintLeakReport();
  const char* lines[] = {
      "---- 0x%016llX-0x%016llX          65,536 Bytes #00000005\n",
      "---- 0x%016llX-0x%016llX       4,128,768 Bytes #00000003\n",
      "---- 0x%016llX-0x%016llX          65,536 Bytes #00000004\n",
  };
  const uint64_t starts[] = {a, b, c};
  const uint64_t sizes[] = {kGranule, 0x3F0000, kGranule};
  std::string expected = "\n\n[WARNING: memory leak!!]\n\n\n";
  for (int i = 0; i < 3; ++i) {
    char line[128];
    std::snprintf(line, sizeof(line), lines[i], static_cast<unsigned long long>(starts[i]),
                  static_cast<unsigned long long>(starts[i] + sizes[i] - 1));
    expected += std::string(line) + "\n";
  }
  expected += "\n---- 3 memory block remains. ----\n\n\n";
  EXPECT_EQ(capture.Debugger(), expected);
}

}  // namespace

}  // namespace vrx_address_allocator_test
