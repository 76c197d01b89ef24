#include "core/memory/vrx_block_pool.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "allocator_test_support.h"
#include "platform/plat_vm.h"
#include "support/output_capture.h"

namespace vrx_block_pool_test {

namespace {

using test::kMiB;

// Pages one after the other in a reserved range of their own (so that neighbouring pages share
// the page map's granules), recording what was asked. Freed pages are decommitted, never reused.
class RangePages : public vrx::BlockPageSource {
 public:
  static constexpr uint64_t kRange = 256 * kMiB;

  RangePages() : base_(static_cast<char*>(plat::ReserveVirtualMemory(kRange))) {}
  ~RangePages() { plat::ReleaseVirtualMemory(base_, kRange); }

  void* AllocatePage(uint64_t bytes) override {
    requested.push_back(bytes);
    char* page = base_ + next_;
    next_ += (bytes + 15) & ~uint64_t{15};
    if (next_ > kRange || !plat::CommitVirtualMemory(page, bytes)) return nullptr;
    ++live;
    return page;
  }
  void FreePage(void* page) override {
    --live;
    plat::DecommitVirtualMemory(page, 1);
  }
  uint64_t GetPageRangeStart() const override { return reinterpret_cast<uint64_t>(base_); }
  uint64_t GetPageRangeSize() const override { return kRange; }

  std::vector<uint64_t> requested;
  int live = 0;

 private:
  char* base_;
  uint64_t next_ = 0;
};

class BlockPoolTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(pools_.Initialize(uint64_t{64} << 20, &pages_)); }

  RangePages pages_;
  vrx::BlockMemoryAllocator pools_;
};

TEST_F(BlockPoolTest, SizesMapToTheirClasses) {
  struct Case {
    uint64_t size;
    uint64_t blockSize;
  };
  const Case cases[] = {{1, 16},    {16, 16},   {17, 32},   {33, 64},   {65, 128},
                        {128, 128}, {129, 192}, {192, 192}, {193, 256}, {256, 256},
                        {257, 384}, {384, 384}, {385, 512}, {512, 512}};
  for (const Case& c : cases) {
    void* block = pools_.Malloc(c.size, 16);
    ASSERT_NE(block, nullptr) << c.size;
    EXPECT_EQ(pools_.GetHandedOutBytes(), c.blockSize) << c.size;
    const uint32_t sizeClass = static_cast<uint32_t>(vrx::BlockMemoryAllocator::GetSizeClassIndex(c.size));
    EXPECT_EQ(vrx::BlockMemoryAllocator::GetBlockSize(sizeClass), c.blockSize);
    EXPECT_EQ(pages_.requested.back(), c.blockSize * 4096 + 16) << c.size;
    EXPECT_TRUE(pools_.Free(block));
  }
  // Each class keeps its one page, empty, for the next request; the pages go back on request.
  EXPECT_EQ(pages_.live, 8);
  EXPECT_EQ(pools_.GetLiveCount(), 0u);
  EXPECT_TRUE(pools_.ReleaseEmptyPages());
  EXPECT_EQ(pages_.live, 0);
  EXPECT_EQ(pools_.GetPageBytesTotal(), 0u);
  EXPECT_FALSE(pools_.ReleaseEmptyPages());
  // An alignment above 16 takes room from the class: 200 bytes at 64 need a 256-byte block.
  void* aligned = pools_.Malloc(200, 64);
  EXPECT_EQ(reinterpret_cast<uint64_t>(aligned) % 64, 0u);
  EXPECT_EQ(pools_.GetHandedOutBytes(), 256u);
}

TEST_F(BlockPoolTest, PagesOpenWhenFullAndCloseWhenEmpty) {
  std::vector<void*> blocks;
  for (int i = 0; i < 4096; ++i) blocks.push_back(pools_.Malloc(16, 16));
  EXPECT_EQ(pools_.GetPageCount(0), 1u);
  EXPECT_EQ(pools_.GetFreeBlockCount(), 0u);
  EXPECT_EQ(pools_.GetAvailableMask() & 1u, 0u);
  // Blocks follow each other from 16 bytes into the page.
  EXPECT_EQ(reinterpret_cast<uint64_t>(blocks[4095]) - reinterpret_cast<uint64_t>(blocks[0]),
            4095u * 16);

  void* extra = pools_.Malloc(16, 16);
  EXPECT_EQ(pools_.GetPageCount(0), 2u);
  EXPECT_EQ(pages_.requested, (std::vector<uint64_t>{65552, 65552}));
  EXPECT_EQ(pools_.GetLiveCount(), 4097u);
  EXPECT_EQ(pools_.GetPageBytesTotal(), 2u * 65552);
  EXPECT_EQ(pools_.GetAvailableMask() & 1u, 1u);

  // The second page is empty again: the class keeps it rather than returning it.
  EXPECT_TRUE(pools_.Free(extra));
  EXPECT_EQ(pools_.GetPageCount(0), 2u);
  EXPECT_EQ(pages_.live, 2);
  EXPECT_EQ(pools_.GetFreeBlockCount(), 4096u);

  // A freed block of the full page is reused before the kept empty page is touched.
  EXPECT_TRUE(pools_.Free(blocks[100]));
  EXPECT_EQ(pools_.Malloc(16, 16), blocks[100]);
  EXPECT_EQ(pages_.live, 2);
  // With one empty page kept already, the first page goes back the moment it empties.
  for (void* block : blocks) EXPECT_TRUE(pools_.Free(block));
  EXPECT_EQ(pages_.live, 1);
  EXPECT_EQ(pools_.GetLiveCount(), 0u);
  EXPECT_EQ(pools_.GetHandedOutBytes(), 0u);
  EXPECT_TRUE(pools_.ReleaseEmptyPages());
  EXPECT_EQ(pages_.live, 0);
  EXPECT_EQ(pools_.GetPageCount(0), 0u);
}

TEST_F(BlockPoolTest, DoubleAndForeignFreesAreRefused) {
  void* a = pools_.Malloc(64, 16);
  void* b = pools_.Malloc(64, 16);
  EXPECT_TRUE(pools_.Free(a));
  test::OutputCapture capture;
  // Freeing `a` again must not release the page under `b`.
  EXPECT_TRUE(pools_.Free(a));
  EXPECT_EQ(capture.Debugger(), test::RefusalText(a, "vrx::BlockMemoryAllocator::Free"));
  EXPECT_EQ(pools_.GetLiveCount(), 1u);
  EXPECT_EQ(pages_.live, 1);

  int local = 0;
  EXPECT_FALSE(pools_.Free(&local));
  // The page's first bytes lie in the page but in no block.
  EXPECT_FALSE(pools_.Free(static_cast<char*>(a) - 8));
  EXPECT_TRUE(pools_.Free(b));
  EXPECT_TRUE(pools_.ReleaseEmptyPages());
  EXPECT_EQ(pages_.live, 0);
}

TEST_F(BlockPoolTest, RefusalsAreReported) {
  test::OutputCapture capture;
  EXPECT_EQ(pools_.Malloc(513, 16), nullptr);
  EXPECT_EQ(pools_.Malloc(500, 32), nullptr);
  const std::string tooLarge =
      "BlockMemoryAllocator: 指定できないサイズのメモリを確保しようとしました in "
      "[vrx::BlockMemoryAllocator::Malloc]\n";
  EXPECT_EQ(capture.Debugger(), tooLarge + tooLarge);

  // The limit holds one 512-byte page but not one more page of any class.
  ASSERT_TRUE(pools_.Initialize(512 * 4096 + 16 + 16 * 4096, &pages_));
  capture.Clear();
  void* large = pools_.Malloc(512, 16);
  ASSERT_NE(large, nullptr);
  EXPECT_EQ(pools_.Malloc(16, 16), nullptr);
  EXPECT_EQ(capture.Debugger(),
            "BlockMemoryAllocator: これ以上メモリを確保できません in "
            "[vrx::BlockMemoryAllocator::Malloc]\n");
  EXPECT_EQ(pools_.GetSmallestServableSize(), 512u);

  capture.Clear();
  pools_.ReleaseAll();
  EXPECT_EQ(capture.Debugger(),
            "\n\n[WARNING: memory leak!!]\n\n[Highly recommended] Further investigation.\n"
            "Comment out \"#define VRX_VIRTUALMEMORYALLOCATOR_USE_MICROALLOCATOR\" in "
            "vrx_virtual_allocator.\n\n\n");
  EXPECT_EQ(pages_.live, 0);
  EXPECT_EQ(pools_.GetSmallestServableSize(), 16u);
}

}  // namespace

}  // namespace vrx_block_pool_test
