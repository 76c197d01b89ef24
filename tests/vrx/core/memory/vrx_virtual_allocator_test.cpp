/*
 * Checks a three-tier allocator through its public calls, mostly with a budget of 32 MiB: small
 * requests come from pool pages, middle ones from 16 MiB blocks, and large ones get a commit of
 * their own. A request that one tier cannot serve moves on to the next, and an out-of-memory
 * handler may run at each stage. Expected debugger output is compared as a whole, so the text,
 * order and number of messages all count. Thread caches and empty blocks stay behind after a free,
 * which is why tests call Trim before they expect the counts to reach zero.
 */
#include "core/memory/vrx_virtual_allocator.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "allocator_test_support.h"
#include "support/output_capture.h"

namespace vrx_virtual_allocator_test {

namespace {

using test::kKiB;
using test::kMiB;

constexpr uint64_t kBudget = 32 * kMiB;
// Tests compare this with the whole captured output, so a second copy of the message, say one for
// each stage tried, would fail them just as a wrong text would.
constexpr const char* kOutOfMemory =
    "MemoryAllocator: メモリが不足しています in [vrx::VirtualMemoryAllocator::Malloc]\n";

using test::Address;

// Both arguments are unsigned long long to match the %llX and %llu conversions. A format with a
// single conversion may leave out b, since printf ignores surplus arguments. Text beyond 255
// characters would be cut.
std::string Format(const char* format, unsigned long long a, unsigned long long b = 0) {
  char text[256];
  std::snprintf(text, sizeof(text), format, a, b);
  return text;
}

using test::RefusalText;

// Gives each test a fresh allocator with a 32 MiB budget, so the first large block lands at
// LargeStart() and counts start from zero. With this budget freed large ranges are not kept
// committed; the tests of kept ranges build their own 1 GiB allocator.
class VirtualAllocatorTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(allocator_.ready()); }
  // The single allocation limit belongs to the process, not to an allocator, so a test that lowers
  // it would affect the tests after it. 0xA0000000 is 2,560 MiB, far above what a 32 MiB budget
  // can reach.
  void TearDown() override { vrx::SetVirtualMemoryGetFreeSize(0xA0000000); }

  // Takes the whole budget with one large block.
  void* FillBudget() {
    // A large block needs 56 bytes beyond the request and its commit is a multiple of 64 KiB.
    // Asking for the budget less 56 therefore commits exactly 32 MiB; one byte more would round up
    // past the budget.
    void* block = allocator_->Malloc(kBudget - 56);
    EXPECT_EQ(allocator_->GetLargeCommittedSize(), kBudget);
    EXPECT_EQ(allocator_->GetFreeSize(), 0u);
    return block;
  }
  uint64_t SubStart() { return allocator_->GetReservationBase(); }
  uint64_t LargeStart() { return allocator_->GetLargeRangeStart(); }

  test::SmallAllocator allocator_{kBudget};
};

// The boundary between middle and large follows from the rounding. A middle request needs 136
// bytes more: 2,064,248 + 136 = 2,064,384, the largest middle range here. One byte more goes to
// the large tier, where 2,064,249 + 56 rounds up to 2 MiB. Likewise 513 + 136 = 649 rounds up to
// 672.
TEST_F(VirtualAllocatorTest, RequestsAreRoutedByRoundedSize) {
  enum Tier { kPool, kMiddle, kLarge };
  struct Case {
    uint64_t size;
    Tier tier;
    // Left at 0 for pool cases, where it is not compared.
    uint64_t rounded;  // the middle range size or the large commit
  };
  const Case cases[] = {
      {1, kPool, 0},
      {test::FillingRequest(512), kPool, 0},
      {513, kMiddle, 672},
      {2064248, kMiddle, 2064384},
      {2064249, kLarge, 2 * kMiB},
      {3 * kMiB, kLarge, 3 * kMiB + 64 * kKiB},
  };
  for (const Case& c : cases) {
    void* block = allocator_->Malloc(c.size);
    ASSERT_NE(block, nullptr) << c.size;
    const uint64_t user = Address(block);
    EXPECT_EQ(user % 16, 0u);
    EXPECT_EQ(test::HeldPoolBlocks(allocator_.get()), c.tier == kPool ? 1u : 0u) << c.size;
    // Only middle and large blocks have a header in front of the pointer. For a pool block the
    // bytes there belong to the page or to a neighbour, so an empty header stands in and is not
    // examined.
    const vrx::AllocationHeader header = c.tier != kPool ? test::ReadHeader(user) : vrx::AllocationHeader{};
    if (c.tier == kMiddle) {
      EXPECT_GE(user, SubStart());
      EXPECT_LT(user, LargeStart());
      EXPECT_EQ(header.magic, vrx::kInclusiveMagic);
      EXPECT_EQ(header.roundedSize, c.rounded) << c.size;
      EXPECT_EQ(header.requestedSize, c.size);
      // The record and header take 120 bytes, and the next multiple of 16 is 128, so that is where
      // the user pointer falls in a range at this alignment.
      EXPECT_EQ(header.rangeAddress, user - 128);
      EXPECT_EQ(allocator_->GetLargeCommittedSize(), 0u);
    }
    if (c.tier == kLarge) {
      // The first range of the large tier, the pointer 48 bytes in.
      EXPECT_EQ(user, LargeStart() + 48) << c.size;
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(&header.magic), 4), "HAMV");
      EXPECT_EQ(header.recordIndex, 0);
      EXPECT_EQ(header.roundedSize, c.rounded) << c.size;
      EXPECT_EQ(header.rangeAddress, LargeStart());
      EXPECT_EQ(header.requestedSize, c.size);
      EXPECT_EQ(header.userPointer, user);
      EXPECT_EQ(allocator_->GetLargeCommittedSize(), c.rounded);
      // The last byte of the commit is readable and the next one is not, which shows that the
      // commit has exactly the rounded size and no page more.
      EXPECT_TRUE(test::IsReadable(LargeStart() + c.rounded - 1));
      EXPECT_FALSE(test::IsReadable(LargeStart() + c.rounded));
    }
    // Writing every requested byte proves that the whole block is committed. It also leaves the
    // header untouched, so the free that follows must still find its range.
    std::memset(block, 0x5A, c.size);
    allocator_->Free(block);
    // Without this the calling thread's cache would hold pool blocks and an empty middle block
    // could stay committed. The next case could then start from other counts, and a large block
    // might not be the first range.
    allocator_->Trim();
    EXPECT_EQ(allocator_->GetUsedSize(), 0u) << c.size;
  }
  EXPECT_EQ(allocator_->GetSubAllocator().GetCommittedBlockCount(), 0u);
}

// The sizes at the top matter because the overhead is added to them: UINT64_MAX + 136 would wrap
// round to 135 and look like a small request. These sizes return null with no message and without
// going through the stages.
TEST_F(VirtualAllocatorTest, ZeroAndTopBitSizesAreRefusedQuietly) {
  test::OutputCapture capture;
  EXPECT_EQ(allocator_->Malloc(0), nullptr);
  EXPECT_EQ(allocator_->Malloc(uint64_t{1} << 63), nullptr);
  EXPECT_EQ(allocator_->Malloc(UINT64_MAX), nullptr);
  EXPECT_EQ(capture.Debugger(), "");
}

// Places two large ranges side by side and frees the lower one first. That leaves two free ranges,
// the hole and the rest, with b between them. Freeing b joins all three, and the largest free size
// is again the whole reservation less the part given to the middle blocks.
TEST_F(VirtualAllocatorTest, LargeFreeDecommitsItsCommitAndMergesItsRange) {
  void* a = allocator_->Malloc(3 * kMiB);
  void* b = allocator_->Malloc(2064249);
  const uint64_t aCommit = 3 * kMiB + 64 * kKiB;
  ASSERT_EQ(Address(b), LargeStart() + aCommit + 48);
  EXPECT_EQ(allocator_->GetAddressAllocator().GetFreeCount(), 1);

  allocator_->Free(a);
  EXPECT_FALSE(test::IsReadable(LargeStart()));
  EXPECT_FALSE(test::IsReadable(LargeStart() + aCommit - 1));
  EXPECT_TRUE(test::IsReadable(LargeStart() + aCommit));
  EXPECT_EQ(allocator_->GetLargeCommittedSize(), 2 * kMiB);
  EXPECT_EQ(allocator_->GetAddressAllocator().GetFreeCount(), 2);

  allocator_->Free(b);
  EXPECT_EQ(allocator_->GetAddressAllocator().GetFreeCount(), 1);
  EXPECT_EQ(allocator_->GetAddressAllocator().GetLargestFreeSize(),
            allocator_->GetReservationSize() - kBudget);
  EXPECT_EQ(allocator_->GetLargeCommittedSize(), 0u);
}

TEST_F(VirtualAllocatorTest, LargeFreeTakesTheRecordTheHeaderNamesOnlyWhenItAgrees) {
  void* a = allocator_->Malloc(3 * kMiB);
  void* b = allocator_->Malloc(3 * kMiB);
  // These pointers reach the live headers, unlike the copies from ReadHeader, so a write here
  // changes what Free will read. Each is usable only until its block is freed, because the free
  // decommits the memory under it.
  vrx::AllocationHeader* aHeader = vrx::HeaderOf(Address(a));
  vrx::AllocationHeader* bHeader = vrx::HeaderOf(Address(b));
  ASSERT_NE(aHeader->recordIndex, bHeader->recordIndex);
  // a's header names b's record, which holds another address: the records are searched instead.
  aHeader->recordIndex = bHeader->recordIndex;
  // Had the index been believed, b's range would have been released in place of a's. The two
  // readability checks below tell the cases apart.
  allocator_->Free(a);
  EXPECT_FALSE(test::IsReadable(Address(a)));
  EXPECT_TRUE(test::IsReadable(Address(b)));
  EXPECT_EQ(allocator_->GetAddressAllocator().GetUsedCount(), 1);
  // No index at all, or one outside the records, falls back the same way.
  bHeader->recordIndex = -1;
  allocator_->Free(b);
  EXPECT_EQ(allocator_->GetAddressAllocator().GetUsedCount(), 0);
  EXPECT_EQ(allocator_->GetAddressAllocator().GetFreeCount(), 1);
  EXPECT_EQ(allocator_->GetLargeCommittedSize(), 0u);
}

// With the whole budget in one large block, even 100 bytes fail, since a pool page needs memory
// from the tiers below. One message is expected for the entire request, not one for each tier that
// refused.
TEST_F(VirtualAllocatorTest, OutOfBudgetWithoutHandlerFailsAtOnce) {
  FillBudget();
  test::OutputCapture capture;
  EXPECT_EQ(allocator_->Malloc(100), nullptr);
  EXPECT_EQ(capture.Debugger(), kOutOfMemory);
}

// State that handlers receive through their untyped user pointer. It lives on the test's stack, so
// it must outlast every Malloc that may call the handler.
struct HandlerLog {
  vrx::VirtualMemoryAllocator* allocator = nullptr;
  void* releasable = nullptr;
  std::vector<uint64_t> sizes;
  uint64_t usedSeenFromAnotherThread = 0;
};

// Records the size it is given and makes no room, so the request fails at this stage and goes on
// to the next. This makes the list of sizes a trace of the stages visited.
void RecordSize(uint64_t& size, void* user) { static_cast<HandlerLog*>(user)->sizes.push_back(size); }

// Each stage passes the size it needs itself. For 100 bytes the pool passes 100, the middle tier
// 100 + 136 = 236 rounded up to 256, and the large tier 156 rounded up to 64 KiB. For 1000 bytes
// the middle tier passes 1,136 rounded up to 1,152.
TEST_F(VirtualAllocatorTest, EscalationCallsTheHandlerOncePerEligibleTier) {
  FillBudget();
  HandlerLog log;
  allocator_->SetOutOfMemoryHandler(&RecordSize, &log);
  test::OutputCapture capture;
  EXPECT_EQ(allocator_->Malloc(100), nullptr);
  EXPECT_EQ(log.sizes, (std::vector<uint64_t>{100, 256, 65536}));
  EXPECT_EQ(capture.Debugger(), kOutOfMemory);

  // A middle request skips the pool stage, a large one has only its own.
  log.sizes.clear();
  EXPECT_EQ(allocator_->Malloc(1000), nullptr);
  EXPECT_EQ(allocator_->Malloc(3 * kMiB), nullptr);
  EXPECT_EQ(log.sizes, (std::vector<uint64_t>{1152, 65536, 3 * kMiB + 64 * kKiB}));
}

TEST_F(VirtualAllocatorTest, HandlerRunsUnlockedAndCanMakeRoom) {
  void* big = FillBudget();
  HandlerLog log;
  log.allocator = &allocator_.get();
  log.releasable = big;
  allocator_->SetOutOfMemoryHandler(
      [](uint64_t& size, void* user) {
        auto* state = static_cast<HandlerLog*>(user);
        state->sizes.push_back(size);
        // Another thread gets the allocator's lock: this one does not hold it.
        std::thread other([state] { state->usedSeenFromAnotherThread = state->allocator->GetUsedSize(); });
        // Joining inside the handler makes the check strict: if Malloc still held the lock, the
        // other thread could not finish and the test would hang. Calling GetUsedSize on this
        // thread would prove less, as a recursive lock would let it through.
        other.join();
        state->allocator->Free(state->releasable);
      },
      &log);
  void* block = allocator_->Malloc(100);
  EXPECT_NE(block, nullptr);
  // The single entry shows that the retry succeeded at the pool stage, so no later stage called
  // the handler. The other thread saw the full budget in use because it ran before the block was
  // freed.
  EXPECT_EQ(log.sizes, std::vector<uint64_t>{100});
  EXPECT_EQ(log.usedSeenFromAnotherThread, kBudget);
  EXPECT_EQ(allocator_->GetLargeCommittedSize(), 0u);
}

// A request of 3 MiB would fit the 32 MiB budget, so only the limit can refuse it, and its message
// has an ending of its own. The request of 2,064,249 bytes commits exactly 2 MiB and still passes
// a limit of 2 MiB.
TEST_F(VirtualAllocatorTest, SingleAllocationLimitHasItsOwnStage) {
  vrx::SetVirtualMemoryGetFreeSize(2 * kMiB);
  test::OutputCapture capture;
  EXPECT_EQ(allocator_->Malloc(3 * kMiB), nullptr);
  const std::string overLimit =
      "MemoryAllocator: メモリが不足しています in [vrx::VirtualMemoryAllocator::Malloc] : "
      "VirtualMemoryGetFreeSize()\n";
  EXPECT_EQ(capture.Debugger(), overLimit);
  EXPECT_NE(allocator_->Malloc(2064249), nullptr);

  HandlerLog log;
  allocator_->SetOutOfMemoryHandler(&RecordSize, &log);
  capture.Clear();
  EXPECT_EQ(allocator_->Malloc(3 * kMiB), nullptr);
  // The handler gets the rounded commit, not the 3 MiB asked for, and is called once. It does not
  // change the limit, so the request still fails with a single message.
  EXPECT_EQ(log.sizes, std::vector<uint64_t>{3 * kMiB + 64 * kKiB});
  EXPECT_EQ(capture.Debugger(), overLimit);
}

// The budget has room here, but the large tier's addresses do not: 3 MiB needs a range of 3 MiB +
// 64 KiB and only 2 MiB are reserved for it. The handler is not called, and the address
// allocator's own message comes before the allocator's.
TEST(VirtualAllocator, NoAddressRangeFailsWithoutEscalation) {
  // A large range of 2 MiB only.
  test::SmallAllocator allocator(kBudget, kBudget + 2 * kMiB);
  ASSERT_TRUE(allocator.ready());
  HandlerLog log;
  allocator->SetOutOfMemoryHandler(&RecordSize, &log);
  test::OutputCapture capture;
  EXPECT_EQ(allocator->Malloc(3 * kMiB), nullptr);
  EXPECT_EQ(capture.Debugger(),
            "AddressAllocator: メモリアドレスが不足しています in "
            "[vrx::AddressAllocatorCommon::GetAddressSpace]\n"
            "MemoryAllocator: メモリが不足しています in [vrx::VirtualMemoryAllocator::Malloc] : "
            "GetAddressSpace()\n");
  EXPECT_TRUE(log.sizes.empty());
}

// An address range is taken before its memory is committed, so a failed commit has to give the
// range back. The counts show this, and so does the next request, which gets the very first
// address of the large range again.
TEST_F(VirtualAllocatorTest, FailedCommitsLeaveNoTrace) {
  plat::FailNextVirtualCommitsForTests(1);
  test::OutputCapture capture;
  EXPECT_EQ(allocator_->Malloc(3 * kMiB), nullptr);
  EXPECT_EQ(capture.Debugger(),
            Format("native_allocator: 仮想メモリのコミットに失敗しました address = 0x%016llX : "
                   "size = %llu\n",
                   LargeStart(), 3 * kMiB + 64 * kKiB) +
                kOutOfMemory);
  EXPECT_EQ(allocator_->GetUsedSize(), 0u);
  EXPECT_EQ(allocator_->GetAddressAllocator().GetUsedCount(), 0);
  EXPECT_EQ(allocator_->GetAddressAllocator().GetFreeCount(), 1);
  EXPECT_EQ(Address(allocator_->Malloc(3 * kMiB)), LargeStart() + 48);

  // A middle block that cannot be committed sends the request on to the large tier.
  plat::FailNextVirtualCommitsForTests(1);
  // Only one commit is set to fail. The middle tier uses it up on its 16 MiB block, and the large
  // tier's commit then succeeds, so even 1000 bytes end up past LargeStart().
  void* block = allocator_->Malloc(1000);
  EXPECT_GE(Address(block), LargeStart());
  EXPECT_EQ(allocator_->GetSubAllocator().GetCommittedBlockCount(), 0u);
}

TEST_F(VirtualAllocatorTest, StatisticsOfAFreshAndAFullAllocator) {
  EXPECT_EQ(allocator_->GetUsedSize(), 0u);
  EXPECT_EQ(allocator_->GetFreeSize(), kBudget);
  EXPECT_EQ(allocator_->GetFreePieceCount(), 1u);
  EXPECT_EQ(allocator_->GetAllocatableSize(), kBudget - 56);
  EXPECT_EQ(allocator_->GetFragmentation(), 0.0f);

  FillBudget();
  EXPECT_EQ(allocator_->GetUsedSize(), kBudget);
  EXPECT_EQ(allocator_->GetAllocatableSize(), 0u);
  EXPECT_EQ(allocator_->GetFragmentation(), 1.0f);
}

// Pool pages are themselves blocks of the middle or large tier, so adding up the tiers would count
// them twice. The used size replaces a page's bytes with those of the blocks handed out from it:
// for one 32-byte block, 32 + overhead + 135,168 - 131,088.
TEST_F(VirtualAllocatorTest, StatisticsCountEachTierOnce) {
  const uint64_t overhead = vrx::VirtualMemorySubAllocator::GetBlockOverhead();
  // A 32-byte page (131,088 bytes) lives in a 135,168-byte middle range. The blocks the calling
  // thread's cache took with it go back first.
  void* small = allocator_->Malloc(test::FillingRequest(32));
  allocator_->Trim();
  EXPECT_EQ(allocator_->GetSubAllocator().GetUsedBytes(), overhead + 135168);
  EXPECT_EQ(allocator_->GetUsedSize(), 32 + overhead + 135168 - 131088);
  // Free slots of the page, the rest of the middle block, the large range.
  EXPECT_EQ(allocator_->GetFreePieceCount(), 4095u + 1 + 1);

  void* a = allocator_->Malloc(1000);
  const uint64_t before = allocator_->GetUsedSize();
  void* b = allocator_->Malloc(2000);
  // The middle block is already committed, so the second request adds only its own range: 2,000 +
  // 136 = 2,136, rounded up to 2,176. The block overhead is not counted again.
  EXPECT_EQ(allocator_->GetUsedSize() - before, 2176u);
  allocator_->Free(a);
  allocator_->Free(b);
  allocator_->Free(small);
  allocator_->Trim();
  EXPECT_EQ(allocator_->GetUsedSize(), 0u);

  // A 512-byte page (2,097,168 bytes) lives in the large tier.
  void* large = allocator_->Malloc(test::FillingRequest(512));
  allocator_->Trim();
  // The page and its 56 bytes make 2,097,224, just over 2 MiB, so the commit rounds up to 33 units
  // of 64 KiB.
  EXPECT_EQ(allocator_->GetLargeCommittedSize(), 2162688u);
  EXPECT_EQ(allocator_->GetUsedSize(), 512u + 2162688 - 2097168);
  allocator_->Free(large);
  allocator_->Trim();
  EXPECT_EQ(allocator_->GetLargeCommittedSize(), 0u);
}

// The budget left is 28 MiB + 960 KiB, but a single request is held to the size class below it,
// 28.5 MiB, less 56 bytes. That leaves about 1.5 % out of reach, and with two free pieces the
// expected value is half of it, about 0.0076.
TEST_F(VirtualAllocatorTest, FragmentationOfTwoLargePieces) {
  void* a = allocator_->Malloc(3 * kMiB);
  allocator_->Malloc(3 * kMiB);
  allocator_->Free(a);
  const uint64_t used = 3 * kMiB + 64 * kKiB;
  const uint64_t free = kBudget - used;
  ASSERT_EQ(allocator_->GetFreeSize(), free);
  EXPECT_EQ(allocator_->GetFreePieceCount(), 2u);
  // The free budget's class floor is 28.5 MiB.
  const uint64_t allocatable = 28 * kMiB + 512 * kKiB - 56;
  EXPECT_EQ(allocator_->GetAllocatableSize(), allocatable);
  const double expected = (1.0 - static_cast<double>(allocatable) / free) * 0.5;
  EXPECT_FLOAT_EQ(allocator_->GetFragmentation(), static_cast<float>(expected));
}

// The blocks kept alive hold the pool page and the 16 MiB block in place, so the second frees
// reach the allocators that own them. The refusals therefore come from three different functions,
// and none of them changes the used size.
TEST_F(VirtualAllocatorTest, DoubleAndForeignFreesAreRefused) {
  void* pooled = allocator_->Malloc(16);
  void* keep = allocator_->Malloc(16);
  void* middle = allocator_->Malloc(1000);
  void* keepMiddle = allocator_->Malloc(1000);
  void* large = allocator_->Malloc(3 * kMiB);
  allocator_->Free(pooled);
  allocator_->Free(middle);
  allocator_->Free(large);
  const uint64_t used = allocator_->GetUsedSize();

  test::OutputCapture capture;
  allocator_->Free(pooled);
  allocator_->Free(middle);
  allocator_->Free(large);
  // The range at LargeStart() has just been freed and decommitted, so Free has to refuse this
  // address without reading a header there. The next pointer has the 48-byte offset of a genuine
  // large block but belongs to no record.
  void* uncommitted = reinterpret_cast<void*>(LargeStart() + 4096);
  void* noRecord = reinterpret_cast<void*>(LargeStart() + 5 * 64 * kKiB + 48);
  allocator_->Free(uncommitted);
  allocator_->Free(noRecord);
  EXPECT_EQ(capture.Debugger(),
            RefusalText(pooled, "vrx::BlockMemoryAllocator::Free") +
                RefusalText(middle, "vrx::InclusiveMemoryAllocator::Free") +
                RefusalText(large, "vrx::VirtualMemoryAllocator::Free") +
                RefusalText(uncommitted, "vrx::VirtualMemoryAllocator::Free") +
                RefusalText(noRecord, "vrx::VirtualMemoryAllocator::Free"));
  EXPECT_EQ(allocator_->GetUsedSize(), used);
  allocator_->Free(keep);
  allocator_->Free(keepMiddle);
  allocator_->Trim();
  EXPECT_EQ(allocator_->GetUsedSize(), 0u);
}

// The reports come in the order pool, middle, large. The page behind the leaked 16-byte block is
// not listed as a leak of another tier: each of the two later reports names one block only, of
// 1,152 and 3,211,264 bytes.
TEST_F(VirtualAllocatorTest, FinalizeReportsLeaksOfEveryTierAndReleasesEverything) {
  void* large = allocator_->Malloc(3 * kMiB);
  void* middle = allocator_->Malloc(1000);
  allocator_->Malloc(16);
  test::OutputCapture capture;
  EXPECT_TRUE(allocator_->Finalize());
  const uint64_t middleRange = Address(middle) - 128;
  const uint64_t largeRange = Address(large) - 48;
  EXPECT_EQ(
      capture.Debugger(),
      std::string("\n\n[WARNING: memory leak!!]\n\n[Highly recommended] Further investigation.\n"
                  "Comment out \"#define VRX_VIRTUALMEMORYALLOCATOR_USE_MICROALLOCATOR\" in "
                  "vrx_virtual_allocator.\n\n\n") +
          "\n\n[WARNING: memory leak!!]\n\n\n" +
          Format("---- 0x%016llX-0x%016llX           1,152 Bytes #00000001\n\n", middleRange,
                 middleRange + 1151) +
          "\n---- 1 memory block remains. ----\n\n\n" + "\n\n[WARNING: memory leak!!]\n\n\n" +
          Format("---- 0x%016llX-0x%016llX       3,211,264 Bytes #00000001\n\n", largeRange,
                 largeRange + 3211264 - 1) +
          "\n---- 1 memory block remains. ----\n\n\n");
  EXPECT_FALSE(test::IsReadable(Address(large)));
  EXPECT_FALSE(test::IsReadable(Address(middle)));
  EXPECT_EQ(allocator_->GetReservationSize(), 0u);
  // The first call gave up the reservation, so a second has nothing to end and returns false.
  EXPECT_FALSE(allocator_->Finalize());
}

// The numbers depend on each other: 160 blocks of 16 MiB make the 2,560 MiB budget, and the 25 GiB
// reservation less those 2.5 GiB leaves 22.5 GiB of addresses for the large tier.
TEST(VirtualAllocator, DefaultBudgetLayout) {
  test::SmallAllocator allocator(0xA0000000, 0, 512 * kKiB);
  ASSERT_TRUE(allocator.ready());
  EXPECT_EQ(allocator->GetReservationSize(), 25 * 1024 * kMiB);
  EXPECT_EQ(allocator->GetAreaSize(), 2560 * kMiB);
  EXPECT_EQ(allocator->GetSubAllocator().GetBlockCount(), 160u);
  EXPECT_EQ(allocator->GetSubAllocator().GetBlockSize(), 16 * kMiB);
  EXPECT_EQ(allocator->GetAddressAllocator().GetLargestFreeSize(), 22 * 1024 * kMiB + 512 * kMiB);
  EXPECT_GT(allocator->GetAddressAllocator().GetRecordCount(), 6000);
}

// The kernel's flags of the mapping that holds `address` ("VmFlags" of /proc/self/smaps).
std::string MappingFlags(uint64_t address) {
  // Returns an empty string if the file cannot be opened or no mapping holds the address.
  FILE* smaps = std::fopen("/proc/self/smaps", "r");
  if (smaps == nullptr) return {};
  std::string flags;
  bool inside = false;
  char line[512];
  while (std::fgets(line, sizeof(line), smaps) != nullptr) {
    unsigned long long begin = 0, end = 0;
    // Only the first line of an entry starts with two hexadecimal numbers joined by a dash, so a
    // match marks a new mapping. The end address is exclusive. The VmFlags line comes later in the
    // same entry, hence the flag carried from line to line.
    if (std::sscanf(line, "%llx-%llx ", &begin, &end) == 2) {
      inside = begin <= address && address < end;
    } else if (inside && std::strncmp(line, "VmFlags:", 8) == 0) {
      // Skips the eight characters of "VmFlags:" but keeps the space after them, so that a search
      // for " hg" also finds the flag in first place.
      flags = line + 8;
      break;
    }
  }
  std::fclose(smaps);
  return flags;
}

TEST(VirtualAllocator, TheSmallAndMiddleTiersAskForLargePagesAndTheLargeTierDoesNot) {
  // Only the presence of the file counts; the setting inside is not read. The "hg" flag records
  // that a mapping was advised to use large pages, not that it has received any.
  if (FILE* setting = std::fopen("/sys/kernel/mm/transparent_hugepage/enabled", "r")) {
    std::fclose(setting);
  } else {
    GTEST_SKIP() << "this kernel has no transparent large pages";
  }
  test::SmallAllocator allocator(kBudget);
  ASSERT_TRUE(allocator.ready());
  void* small = allocator->Malloc(64);
  void* middle = allocator->Malloc(64 * kKiB);
  void* large = allocator->Malloc(4 * kMiB);
  ASSERT_NE(small, nullptr);
  ASSERT_NE(middle, nullptr);
  ASSERT_NE(large, nullptr);
  EXPECT_NE(MappingFlags(Address(small)).find(" hg"), std::string::npos) << MappingFlags(Address(small));
  EXPECT_NE(MappingFlags(Address(middle)).find(" hg"), std::string::npos);
  EXPECT_EQ(MappingFlags(Address(large)).find(" hg"), std::string::npos);
  allocator->Free(small);
  allocator->Free(middle);
  allocator->Free(large);
}

TEST(VirtualAllocator, FailedInitializeLeavesOnlyTheOutOfMemoryPath) {
  vrx::VirtualMemoryAllocator never;
  EXPECT_FALSE(never.Finalize());

  // The capture has to exist before the allocators below, because their failure messages are
  // written while they are being constructed.
  test::OutputCapture capture;
  test::SmallAllocator tiny(32 * kKiB);
  EXPECT_FALSE(tiny.ready());
  EXPECT_EQ(capture.Debugger(),
            "native_allocator: 仮想アドレスの予約に失敗しました\n"
            "VirtualMemoryAllocator: 仮想アドレスの予約に失敗しました in "
            "[vrx::VirtualMemoryAllocator::Initialize]\n");
  capture.Clear();
  // An allocator that failed to initialize can still be called: it returns null with the usual
  // out-of-memory message.
  EXPECT_EQ(tiny->Malloc(100), nullptr);
  EXPECT_EQ(capture.Debugger(), kOutOfMemory);

  capture.Clear();
  test::SmallAllocator noRoom(kBudget, 0, 128);
  EXPECT_FALSE(noRoom.ready());
  EXPECT_EQ(capture.Debugger(),
            "AddressAllocator: メモリ管理領域が不足しています in "
            "[vrx::VirtualMemoryAllocator::Initialize]\n");
}

// A budget of 1 GiB lets up to 32 MiB of freed large ranges stay committed. Such ranges count as
// kept, not as committed or used, so the used size is zero although the memory is still readable.
TEST(VirtualAllocator, KeptLargeRangesAreReusedUpToTheirLimit) {
  constexpr uint64_t kGiB = 1024 * kMiB;
  test::SmallAllocator allocator(kGiB);
  ASSERT_TRUE(allocator.ready());
  ASSERT_EQ(allocator->GetLargeKeptLimit(), 32 * kMiB);
  const uint64_t start = allocator->GetLargeRangeStart();
  const uint64_t commit = 3 * kMiB + 64 * kKiB;

  void* a = allocator->Malloc(3 * kMiB);
  ASSERT_EQ(Address(a), start + 48);
  std::memset(a, 0x5A, 3 * kMiB);
  allocator->Free(a);
  // Freed, but committed for the next request of about its size.
  EXPECT_EQ(allocator->GetLargeCommittedSize(), 0u);
  EXPECT_EQ(allocator->GetLargeKeptSize(), commit);
  EXPECT_EQ(allocator->GetUsedSize(), 0u);
  EXPECT_TRUE(test::IsReadable(start + commit - 1));
  // A request much smaller than the kept range takes a range of its own.
  void* small = allocator->Malloc(2 * kMiB);
  EXPECT_EQ(Address(small), start + commit + 48);
  // This request alone would need 3 MiB, since 3 MiB - 4,096 + 56 rounds up to that. It takes the
  // kept range, which is 64 KiB larger, and the header records the range's full commit because
  // that is what a later free gives back.
  void* again = allocator->Malloc(3 * kMiB - 4096);
  EXPECT_EQ(again, a);
  EXPECT_EQ(allocator->GetLargeKeptSize(), 0u);
  EXPECT_EQ(allocator->GetLargeCommittedSize(), commit + 2 * kMiB + 64 * kKiB);
  const vrx::AllocationHeader header = test::ReadHeader(Address(again));
  EXPECT_EQ(header.roundedSize, commit);
  EXPECT_EQ(header.requestedSize, 3 * kMiB - 4096);
  allocator->Free(small);
  allocator->Free(again);
  {
    // A freed range that is already kept is refused like any double free.
    test::OutputCapture capture;
    allocator->Free(again);
    EXPECT_EQ(capture.Debugger(), RefusalText(again, "vrx::VirtualMemoryAllocator::Free"));
  }

  // Past the limit a freed range is decommitted at once.
  std::vector<void*> blocks;
  // Twelve commits of 3 MiB + 64 KiB make 36.75 MiB, more than the limit allows to be kept. The
  // bounds below say that keeping stopped only when one more such range would not have fitted, and
  // the last block freed is the one decommitted.
  for (int i = 0; i < 12; ++i) blocks.push_back(allocator->Malloc(3 * kMiB));
  for (void* block : blocks) allocator->Free(block);
  EXPECT_LE(allocator->GetLargeKeptSize(), 32 * kMiB);
  EXPECT_GT(allocator->GetLargeKeptSize(), 32 * kMiB - commit);
  EXPECT_FALSE(test::IsReadable(Address(blocks.back())));
  EXPECT_EQ(allocator->GetLargeCommittedSize(), 0u);

  EXPECT_TRUE(allocator->Trim());
  EXPECT_EQ(allocator->GetLargeKeptSize(), 0u);
  EXPECT_FALSE(test::IsReadable(start));
  EXPECT_EQ(allocator->GetAddressAllocator().GetFreeCount(), 1);
  EXPECT_EQ(allocator->GetAddressAllocator().GetUsedCount(), 0);
}

// Kept ranges take up budget, but they are released before a request is allowed to fail. The empty
// capture at the end shows that this happens without an out-of-memory message.
TEST(VirtualAllocator, KeptLargeRangesGiveWayToTheBudget) {
  constexpr uint64_t kGiB = 1024 * kMiB;
  test::SmallAllocator allocator(kGiB);
  ASSERT_TRUE(allocator.ready());
  const uint64_t commit = 3 * kMiB + 64 * kKiB;
  test::OutputCapture capture;
  allocator->Free(allocator->Malloc(3 * kMiB));
  ASSERT_EQ(allocator->GetLargeKeptSize(), commit);

  // The whole budget in one block: the kept range goes back first.
  void* whole = allocator->Malloc(kGiB - 56);
  ASSERT_NE(whole, nullptr);
  EXPECT_EQ(allocator->GetLargeKeptSize(), 0u);
  EXPECT_EQ(allocator->GetLargeCommittedSize(), kGiB);
  allocator->Free(whole);
  // A range of 1 GiB is far over the 32 MiB limit, so it is decommitted at once and not kept.
  EXPECT_EQ(allocator->GetLargeKeptSize(), 0u);

  // All but one middle block's worth: the middle block needs the kept range's memory.
  allocator->Free(allocator->Malloc(3 * kMiB));
  ASSERT_EQ(allocator->GetLargeKeptSize(), commit);
  // Commits 1,008 MiB, which together with the kept range of about 3 MiB still fits in 1,024. The
  // middle request then needs a 16 MiB block, and 1,008 + 16 fills the budget exactly, so the kept
  // range has to go.
  void* most = allocator->Malloc(kGiB - 16 * kMiB - 56);
  ASSERT_NE(most, nullptr);
  EXPECT_EQ(allocator->GetLargeKeptSize(), commit);
  void* middle = allocator->Malloc(kMiB);
  ASSERT_NE(middle, nullptr);
  EXPECT_LT(Address(middle), allocator->GetLargeRangeStart());
  EXPECT_EQ(allocator->GetLargeKeptSize(), 0u);
  allocator->Free(middle);
  allocator->Free(most);
  EXPECT_EQ(capture.Debugger(), "");
}

TEST(VirtualAllocator, ThreadsShareTheAllocator) {
  // The larger budget keeps freed large ranges, the smaller none.
  for (const uint64_t budget : {64 * kMiB, 1024 * kMiB}) {
    test::SmallAllocator allocator(budget);
    ASSERT_TRUE(allocator.ready());
    // Each thread works on 16 slots of its own and shares nothing but the allocator. A slot's
    // block is filled with a tag and checked before it is freed, so two live blocks that overlap
    // show up as a wrong byte. The seed fixes the requests, though not how the threads interleave.
    auto work = [&allocator](uint32_t seed, bool* intact) {
      std::mt19937 random(seed);
      struct Live {
        unsigned char* block = nullptr;
        uint64_t size = 0;
        unsigned char tag = 0;
      } live[16];
      for (int step = 0; step < 3000; ++step) {
        Live& slot = live[random() % 16];
        if (slot.block != nullptr) {
          // Looks at every 61st byte only, which keeps the check of blocks of up to 3 MiB cheap.
          for (uint64_t i = 0; i < slot.size; i += 61) *intact &= slot.block[i] == slot.tag;
          allocator->Free(slot.block);
        }
        const uint32_t pick = random() % 100;
        // Of 100 picks, 80 ask for 1 to 512 bytes, 18 for 513 to 66,048, and 2 for 2 MiB up to
        // just under 3 MiB, so that all three tiers are busy at once.
        slot.size = pick < 80 ? 1 + random() % 512 : pick < 98 ? 513 + random() % 65536
                                                                : 2 * kMiB + random() % kMiB;
        slot.tag = static_cast<unsigned char>(random());
        slot.block = static_cast<unsigned char*>(allocator->Malloc(slot.size));
        *intact &= slot.block != nullptr;
        if (slot.block != nullptr) std::memset(slot.block, slot.tag, slot.size);
      }
      for (Live& slot : live) allocator->Free(slot.block);
    };
    // One flag for each thread, so no two threads write to the same object. They are read only
    // after the joins.
    bool intact[4] = {true, true, true, true};
    std::vector<std::thread> threads;
    for (uint32_t t = 0; t < 4; ++t) threads.emplace_back(work, t + 1, &intact[t]);
    for (std::thread& thread : threads) thread.join();
    for (bool ok : intact) EXPECT_TRUE(ok);
    // The threads' caches went back when they ended; the kept pages and blocks go on request.
    EXPECT_EQ(allocator->GetBlockPools().GetLiveCount(), 0u);
    allocator->Trim();
    EXPECT_EQ(allocator->GetUsedSize(), 0u);
    EXPECT_EQ(allocator->GetBlockPools().GetPageBytesTotal(), 0u);
    EXPECT_EQ(allocator->GetSubAllocator().GetCommittedBlockCount(), 0u);
    EXPECT_EQ(allocator->GetLargeKeptSize(), 0u);
    EXPECT_EQ(allocator->GetAddressAllocator().GetFreeCount(), 1);
  }
}

}  // namespace

}  // namespace vrx_virtual_allocator_test
