#include "core/memory/vrx_sub_allocator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "allocator_test_support.h"
#include "core/memory/vrx_inclusive_allocator.h"
#include "platform/plat_sync.h"
#include "platform/plat_vm.h"
#include "support/output_capture.h"

namespace vrx_sub_allocator_test {

namespace {

using test::kKiB;
using test::kMiB;

using test::Address;
using test::RefusalText;

// An inclusive allocator over a 64 KiB heap buffer, sharing the test's mutex.
class InclusiveAllocatorTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(allocator_.Initialize(area_.get(), kAreaBytes, &mutex_));
  }
  void TearDown() override { allocator_.Finalize(); }

  uint64_t Area() const { return Address(area_.get()); }

  static constexpr uint64_t kAreaBytes = 64 * kKiB;
  std::unique_ptr<uint64_t[]> area_{new uint64_t[kAreaBytes / 8]};
  plat::RecursiveMutex mutex_;
  vrx::InclusiveMemoryAllocator allocator_;
};

TEST_F(InclusiveAllocatorTest, BlocksFollowTheirRecordAndHeader) {
  // 100 bytes at alignment 16 need 100 + 16 + 120, a 256-byte range.
  void* first = allocator_.Malloc(100, 16);
  void* second = allocator_.Malloc(100, 16);
  ASSERT_EQ(Address(first), Area() + 128);
  ASSERT_EQ(Address(second), Area() + 256 + 128);
  const vrx::AllocationHeader header = test::ReadHeader(Address(second));
  EXPECT_EQ(header.magic, vrx::kInclusiveMagic);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&header.magic), 4), "HAMI");
  EXPECT_EQ(header.roundedSize, 256u);
  EXPECT_EQ(header.rangeAddress, Area() + 256);
  EXPECT_EQ(header.requestedSize, 100u);
  EXPECT_EQ(header.userPointer, Address(second));
  EXPECT_EQ(allocator_.GetUsedBytes(), 512u);
  EXPECT_EQ(allocator_.GetUsedRangeCount(), 2);
  EXPECT_EQ(allocator_.GetFreeRangeCount(), 1);

  // A larger alignment moves the pointer, not the range.
  void* aligned = allocator_.Malloc(100, 256);
  EXPECT_EQ(Address(aligned), (Area() + 512 + 120 + 255) & ~uint64_t{255});
  EXPECT_EQ(test::ReadHeader(Address(aligned)).rangeAddress, Area() + 512);
}

TEST_F(InclusiveAllocatorTest, FreedRangesMergeAndDoubleFreesAreRefused) {
  void* a = allocator_.Malloc(100, 16);
  void* b = allocator_.Malloc(100, 16);
  void* c = allocator_.Malloc(100, 16);
  EXPECT_TRUE(allocator_.Free(b));
  EXPECT_EQ(allocator_.GetFreeRangeCount(), 2);

  test::OutputCapture capture;
  EXPECT_FALSE(allocator_.Free(b));
  // Inside a free range, and inside a used block but not at its start.
  EXPECT_FALSE(allocator_.Free(reinterpret_cast<char*>(b) + 64));
  EXPECT_FALSE(allocator_.Free(reinterpret_cast<char*>(c) + 16));
  EXPECT_EQ(capture.Debugger(),
            RefusalText(b, "vrx::InclusiveMemoryAllocator::Free") +
                RefusalText(reinterpret_cast<char*>(b) + 64, "vrx::InclusiveMemoryAllocator::Free") +
                RefusalText(reinterpret_cast<char*>(c) + 16, "vrx::InclusiveMemoryAllocator::Free"));
  EXPECT_EQ(allocator_.GetUsedBytes(), 512u);

  EXPECT_TRUE(allocator_.Free(a));
  EXPECT_TRUE(allocator_.Free(c));
  EXPECT_EQ(allocator_.GetUsedBytes(), 0u);
  EXPECT_EQ(allocator_.GetFreeRangeCount(), 1);
  EXPECT_EQ(allocator_.GetLargestFit(), vrx::SizeClassFloor(kAreaBytes, 32));
  // A stale copy of a merged record does not pass for a live block either.
  EXPECT_FALSE(allocator_.Free(c));
  EXPECT_EQ(Address(allocator_.Malloc(100, 16)), Area() + 128);
}

TEST_F(InclusiveAllocatorTest, OutOfMemoryCallsTheHandlerOnceWithTheNeed) {
  struct Room {
    vrx::InclusiveMemoryAllocator* allocator;
    void* block;
    std::vector<uint64_t> sizes;
  };
  void* big = allocator_.Malloc(40 * kKiB, 16);
  ASSERT_NE(big, nullptr);
  Room room{&allocator_, nullptr, {}};
  allocator_.SetOutOfMemoryHandler(
      [](uint64_t& size, void* user) { static_cast<Room*>(user)->sizes.push_back(size); }, &room);

  test::OutputCapture capture;
  EXPECT_EQ(allocator_.Malloc(30 * kKiB, 16), nullptr);
  const uint64_t need = vrx::SizeClassCeiling(30 * kKiB + 136, 32);
  EXPECT_EQ(room.sizes, std::vector<uint64_t>{need});
  const std::string noAddress =
      "AddressAllocator: メモリアドレスが不足しています in "
      "[vrx::AddressAllocatorCommon::GetAddressSpace]\n";
  EXPECT_EQ(capture.Debugger(),
            noAddress + noAddress +
                "MemoryAllocator: メモリが不足しています in [vrx::InclusiveMemoryAllocator::Malloc]\n");

  // A handler that makes room lets the second try succeed.
  room.block = big;
  allocator_.SetOutOfMemoryHandler(
      [](uint64_t&, void* user) {
        auto* r = static_cast<Room*>(user);
        r->allocator->Free(r->block);
      },
      &room);
  EXPECT_EQ(Address(allocator_.Malloc(30 * kKiB, 16)), Area() + 128);
}

TEST_F(InclusiveAllocatorTest, FinalizeReportsTheBlocksStillInUse) {
  allocator_.Malloc(100, 16);
  test::OutputCapture capture;
  allocator_.Finalize();
  char line[128];
  std::snprintf(line, sizeof(line),
                "---- 0x%016llX-0x%016llX             256 Bytes #00000001\n\n",
                static_cast<unsigned long long>(Area()),
                static_cast<unsigned long long>(Area() + 255));
  EXPECT_EQ(capture.Debugger(), std::string("\n\n[WARNING: memory leak!!]\n\n\n") + line +
                                    "\n---- 1 memory block remains. ----\n\n\n");
}

// Without a shared mutex the allocator builds its own at the start of the area. Finalize hands the
// whole area back to its owner, so the mutex ends there: the owner then reuses or frees the area,
// and ending the allocator afterwards touches none of it (it destroyed the mutex in the freed area).
TEST(InclusiveAllocatorOwnMutex, AfterFinalizeTheAreaIsTheOwnersAlone) {
  constexpr uint64_t kBytes = 16 * kKiB;
  auto* area = new uint64_t[kBytes / 8];
  auto allocator = std::make_unique<vrx::InclusiveMemoryAllocator>();
  ASSERT_TRUE(allocator->Initialize(area, kBytes, nullptr));
  void* block = allocator->Malloc(100, 16);
  ASSERT_NE(block, nullptr);
  EXPECT_TRUE(allocator->Free(block));
  allocator->Finalize();
  EXPECT_EQ(allocator->Malloc(100, 16), nullptr);  // finalized: nothing more is handed out
  std::fill(area, area + kBytes / 8, uint64_t{0});
  allocator.reset();
  EXPECT_EQ(std::count(area, area + kBytes / 8, uint64_t{0}), static_cast<std::ptrdiff_t>(kBytes / 8));
  delete[] area;

  // Ended without Finalize, the allocator still ends its own mutex in the area it holds.
  area = new uint64_t[kBytes / 8];
  allocator = std::make_unique<vrx::InclusiveMemoryAllocator>();
  ASSERT_TRUE(allocator->Initialize(area, kBytes, nullptr));
  allocator.reset();
  delete[] area;
}

// A sub-allocator over a 32 MiB reservation: two blocks of 16 MiB.
class SubAllocatorTest : public testing::Test {
 protected:
  void SetUp() override {
    base_ = static_cast<char*>(plat::ReserveVirtualMemory(kRange));
    ASSERT_NE(base_, nullptr);
    ASSERT_TRUE(allocator_.Initialize(base_, kRange, records_, sizeof(records_)));
    ASSERT_EQ(allocator_.GetBlockCount(), 2u);
    ASSERT_EQ(allocator_.GetBlockSize(), 16 * kMiB);
  }
  void TearDown() override {
    allocator_.Destroy();
    plat::ReleaseVirtualMemory(base_, kRange);
    plat::FailNextVirtualCommitsForTests(0);
  }

  uint64_t Block(int index) const { return Address(base_) + index * 16 * kMiB; }

  // 1 MiB in block 0 and 15 MiB, more than block 0 has left, in block 1.
  std::pair<void*, void*> OneRangeInEachBlock() {
    void* low = allocator_.Malloc(kMiB, 16, 0);
    void* high = allocator_.Malloc(15 * kMiB, 16, 0);
    EXPECT_LT(Address(low), Block(1));
    EXPECT_GE(Address(high), Block(1));
    return {low, high};
  }

  static constexpr uint64_t kRange = 32 * kMiB;
  char* base_ = nullptr;
  alignas(16) unsigned char records_[2 * vrx::VirtualMemorySubAllocator::kRecordBytes];
  vrx::VirtualMemorySubAllocator allocator_;
};

TEST_F(SubAllocatorTest, BlocksAreCommittedOnDemandAndDecommittedWhenEmpty) {
  EXPECT_FALSE(test::IsReadable(Block(0)));
  void* a = allocator_.Malloc(100, 16, 0);
  const uint64_t overhead = vrx::VirtualMemorySubAllocator::GetBlockOverhead();
  EXPECT_EQ(Address(a), Block(0) + overhead + 128);
  EXPECT_TRUE(allocator_.IsBlockCommitted(0));
  EXPECT_FALSE(allocator_.IsBlockCommitted(1));
  const uint64_t capacity = 16 * kMiB - overhead;
  EXPECT_EQ(allocator_.GetUsedBytes(), overhead + 256);
  EXPECT_EQ(allocator_.GetFreeBytes(), capacity - 256);
  EXPECT_EQ(allocator_.GetUsedRangeCount(), 1);
  EXPECT_EQ(allocator_.GetFreeRangeCount(), 1);

  // A need above what block 0 has left commits block 1; a small one goes to the block with the
  // least room that fits it.
  ASSERT_LT(Address(allocator_.Malloc(kMiB, 16, 0)), Block(1));
  void* big = allocator_.Malloc(15 * kMiB, 16, 0);
  ASSERT_NE(big, nullptr);
  EXPECT_GE(Address(big), Block(1));
  void* small = allocator_.Malloc(1000, 16, 0);
  EXPECT_GE(Address(small), Block(1));
  EXPECT_LT(Address(allocator_.Malloc(kMiB, 16, 0)), Block(1));

  allocator_.Free(big);
  EXPECT_TRUE(allocator_.IsBlockCommitted(1));
  // Empty now: the one empty block this range keeps stays committed...
  allocator_.Free(small);
  EXPECT_EQ(allocator_.GetEmptyBlockLimit(), 1u);
  EXPECT_EQ(allocator_.GetEmptyBlockCount(), 1u);
  EXPECT_TRUE(allocator_.IsBlockCommitted(1));
  EXPECT_EQ(allocator_.GetCommittedBlockCount(), 2u);
  // ...until it is asked for.
  EXPECT_TRUE(allocator_.ReleaseEmptyBlocks());
  EXPECT_FALSE(allocator_.IsBlockCommitted(1));
  EXPECT_FALSE(test::IsReadable(Block(1)));
  EXPECT_EQ(allocator_.GetCommittedBlockCount(), 1u);
  EXPECT_EQ(allocator_.GetEmptyBlockCount(), 0u);
}

TEST_F(SubAllocatorTest, PastTheKeptEmptyBlockTheHighestEmptyOneIsDecommitted) {
  const auto [low, high] = OneRangeInEachBlock();
  allocator_.Free(high);
  EXPECT_TRUE(allocator_.IsBlockCommitted(1));
  // A second empty block is one too many: block 1 goes, block 0 stays.
  allocator_.Free(low);
  EXPECT_TRUE(allocator_.IsBlockCommitted(0));
  EXPECT_FALSE(allocator_.IsBlockCommitted(1));
  EXPECT_FALSE(test::IsReadable(Block(1)));
  EXPECT_EQ(allocator_.GetUsedBytes(), vrx::VirtualMemorySubAllocator::GetBlockOverhead());
  EXPECT_EQ(allocator_.GetUsedRangeCount(), 0);
  // The kept block serves the next request without a new commit.
  EXPECT_LT(Address(allocator_.Malloc(100, 16, 0)), Block(1));
  EXPECT_EQ(allocator_.GetEmptyBlockCount(), 0u);
}

TEST_F(SubAllocatorTest, TheLowestUncommittedBlockIsCommittedNext) {
  const auto [a, big] = OneRangeInEachBlock();
  allocator_.Free(a);
  EXPECT_TRUE(allocator_.ReleaseEmptyBlocks());
  EXPECT_FALSE(allocator_.IsBlockCommitted(0));
  EXPECT_FALSE(test::IsReadable(Block(0)));
  EXPECT_EQ(allocator_.GetUsedBytes(),
            vrx::VirtualMemorySubAllocator::GetBlockOverhead() +
                vrx::SizeClassCeiling(15 * kMiB + 136, 32));

  // Block 1 lacks the room; block 0 comes back, zeroed.
  void* again = allocator_.Malloc(2 * kMiB, 16, 0);
  EXPECT_LT(Address(again), Block(1));
  EXPECT_TRUE(allocator_.IsBlockCommitted(0));
}

TEST_F(SubAllocatorTest, RefusalsWithoutMessage) {
  test::OutputCapture capture;
  // The budget (the range size) must cover the new block and what the large tier committed.
  EXPECT_EQ(allocator_.Malloc(100, 16, 16 * kMiB + 64 * kKiB), nullptr);
  // More than a fresh block serves is never this tier's.
  EXPECT_EQ(allocator_.Malloc(16 * kMiB, 16, 0), nullptr);
  EXPECT_EQ(allocator_.GetCommittedBlockCount(), 0u);
  EXPECT_EQ(capture.Debugger(), "");
  EXPECT_NE(allocator_.Malloc(100, 16, 16 * kMiB), nullptr);
}

TEST_F(SubAllocatorTest, BlockCreationFailures) {
  test::OutputCapture capture;
  plat::FailNextVirtualCommitsForTests(1);
  EXPECT_EQ(allocator_.Malloc(100, 16, 0), nullptr);
  char commit[160];
  std::snprintf(commit, sizeof(commit),
                "native_allocator: 仮想メモリのコミットに失敗しました address = 0x%016llX : size = %llu\n",
                static_cast<unsigned long long>(Block(0)),
                static_cast<unsigned long long>(16 * kMiB));
  EXPECT_EQ(capture.Debugger(),
            std::string(commit) +
                "VirtualSubAllocator: 新規メモリブロックの作成に失敗しました。（メモリ不足） in "
                "[vrx::VirtualMemorySubAllocator::CreateBlock]\n"
                "MemoryAllocator: メモリが不足しています in [vrx::VirtualMemorySubAllocator::Malloc]\n");
  EXPECT_EQ(allocator_.GetCommittedBlockCount(), 0u);
  EXPECT_EQ(allocator_.GetUsedBytes(), 0u);

  EXPECT_EQ(allocator_.CreateBlock(), 0);
  EXPECT_EQ(allocator_.CreateBlock(), 1);
  capture.Clear();
  EXPECT_EQ(allocator_.CreateBlock(), -1);
  EXPECT_EQ(capture.Debugger(),
            "VirtualSubAllocator: 新規メモリブロックの作成に失敗しました。（管理数不足） in "
            "[vrx::VirtualMemorySubAllocator::CreateBlock]\n");
}

TEST_F(SubAllocatorTest, ForeignPointersAreLeftAlone) {
  void* a = allocator_.Malloc(100, 16, 0);
  test::OutputCapture capture;
  EXPECT_FALSE(allocator_.Free(base_ + kRange));
  EXPECT_TRUE(allocator_.Free(reinterpret_cast<void*>(Block(1) + 4096)));
  EXPECT_TRUE(allocator_.Free(a));
  // Its block is kept committed, empty: its allocator refuses the block...
  EXPECT_TRUE(allocator_.Free(a));
  EXPECT_EQ(allocator_.GetEmptyBlockCount(), 1u);
  // ...and once the block is decommitted the tier refuses it.
  EXPECT_TRUE(allocator_.ReleaseEmptyBlocks());
  EXPECT_TRUE(allocator_.Free(a));
  EXPECT_EQ(capture.Debugger(),
            RefusalText(reinterpret_cast<void*>(Block(1) + 4096),
                        "vrx::VirtualMemorySubAllocator::Free") +
                RefusalText(a, "vrx::InclusiveMemoryAllocator::Free") +
                RefusalText(a, "vrx::VirtualMemorySubAllocator::Free"));
  EXPECT_EQ(allocator_.GetCommittedBlockCount(), 0u);
}

TEST_F(SubAllocatorTest, AnotherThreadsBlocksServeWhenNoBlockCanBeCommittedAndFreesMayComeFromAnyThread) {
  void* low = allocator_.Malloc(kMiB, 16, 0);
  ASSERT_LT(Address(low), Block(1));
  void* high = nullptr;
  void* middle = nullptr;
  // Whatever the other thread's own blocks, the range has room for one more only: its 2 MiB
  // request, too large for what block 1 has left, is served from block 0.
  std::thread([&] {
    high = allocator_.Malloc(15 * kMiB, 16, 0);
    middle = allocator_.Malloc(2 * kMiB, 16, 0);
  }).join();
  ASSERT_NE(high, nullptr);
  EXPECT_GE(Address(high), Block(1));
  ASSERT_NE(middle, nullptr);
  EXPECT_LT(Address(middle), Block(1));
  EXPECT_EQ(allocator_.GetUsedRangeCount(), 3);

  // Blocks handed out on one thread are freed on another. Block 0 empties first and stays, as
  // the one empty block the range keeps; block 1, emptied next, goes.
  std::thread([&] { EXPECT_TRUE(allocator_.Free(low)); }).join();
  EXPECT_TRUE(allocator_.Free(middle));
  EXPECT_TRUE(allocator_.Free(high));
  EXPECT_EQ(allocator_.GetUsedRangeCount(), 0);
  EXPECT_EQ(allocator_.GetUsedBytes(), vrx::VirtualMemorySubAllocator::GetBlockOverhead());
  EXPECT_TRUE(allocator_.IsBlockCommitted(0));
  EXPECT_FALSE(allocator_.IsBlockCommitted(1));
}

}  // namespace

namespace {

uint32_t StripeOfNewThread() {
  uint32_t stripe = vrx::VirtualMemorySubAllocator::kNoStripe;
  std::thread([&] { stripe = vrx::VirtualMemorySubAllocator::CallerStripe(); }).join();
  return stripe;
}

TEST(SubAllocatorStripes, ThreadsTakeStripesNoRunningThreadUses) {
  const uint32_t own = vrx::VirtualMemorySubAllocator::CallerStripe();
  // Threads that start after others have ended never pile onto the stripe of one still running
  // (round after round, as a benchmark's or a job system's threads come and go).
  for (uint32_t i = 0; i < 2 * vrx::VirtualMemorySubAllocator::kStripeCount; ++i) {
    EXPECT_NE(StripeOfNewThread(), own) << i;
  }
  // A thread started while another runs takes neither its stripe nor this one.
  plat::Event started(true, false);
  plat::Event release(true, false);
  uint32_t running = vrx::VirtualMemorySubAllocator::kNoStripe;
  std::thread holder([&] {
    running = vrx::VirtualMemorySubAllocator::CallerStripe();
    started.Set();
    release.Wait();
  });
  started.Wait();
  const uint32_t next = StripeOfNewThread();
  release.Set();
  holder.join();
  EXPECT_NE(running, own);
  EXPECT_NE(next, own);
  EXPECT_NE(next, running);
}

TEST_F(SubAllocatorTest, PastTheKeptEmptyBlockAnEndedThreadsEmptyBlockGoesFirst) {
  void* own = allocator_.Malloc(kMiB, 16, 0);
  ASSERT_LT(Address(own), Block(1));
  // A thread that has ended leaves an empty block in its stripe, the one empty block kept...
  std::thread([&] {
    void* theirs = allocator_.Malloc(15 * kMiB, 16, 0);
    EXPECT_GE(Address(theirs), Block(1));
    EXPECT_TRUE(allocator_.Free(theirs));
  }).join();
  EXPECT_TRUE(allocator_.IsBlockCommitted(1));
  // ...and when this thread's block empties too, that one goes: this stripe keeps its block for
  // its next round instead of committing it again.
  EXPECT_TRUE(allocator_.Free(own));
  EXPECT_TRUE(allocator_.IsBlockCommitted(0));
  EXPECT_FALSE(allocator_.IsBlockCommitted(1));
  EXPECT_FALSE(test::IsReadable(Block(1)));
  EXPECT_EQ(allocator_.GetEmptyBlockCount(), 1u);
}

}  // namespace

}  // namespace vrx_sub_allocator_test
