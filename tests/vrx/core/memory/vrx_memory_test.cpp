#include "core/memory/vrx_memory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "core/memory/vrx_memory_manager.h"
#include "allocator_test_support.h"
#include "support/output_capture.h"

namespace vrx_memory_test {

namespace {

constexpr uint64_t kBudget = 32ull << 20;

// The memory manager's own statistics show where a block went: a block of the allocator moves
// its used bytes by exactly the block's rounded size, a block of the C heap moves nothing.
class MemoryTest : public testing::Test {
 protected:
  void TearDown() override { vrx::MemoryManager::Destroy(); }

  static vrx::VirtualMemoryAllocator& Allocator() {
    return vrx::MemoryManager::GetInstance()->GetAllocator();
  }
  static uint64_t Used() { return Allocator().GetUsedSize(); }
  static uint64_t PoolBlocks() { return test::HeldPoolBlocks(Allocator()); }
};

TEST_F(MemoryTest, WithoutAManagerBlocksComeFromTheCHeap) {
  ASSERT_EQ(vrx::MemoryManager::GetInstance(), nullptr);
  void* block = vrx::AllocateMemory(100);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(vrx::GetPointerOwner(block), vrx::PointerOwner::kCHeap);
  std::memset(block, 0xAB, 100);
  vrx::FreeMemory(block);
  // A block taken from the C heap directly is freed correctly too.
  vrx::FreeMemory(std::malloc(32));
  vrx::FreeMemory(nullptr);
}

TEST_F(MemoryTest, BlocksGoToTheAllocatorAndComeBackToIt) {
  void* early = vrx::AllocateMemory(1000);
  ASSERT_NE(vrx::MemoryManager::Create(kBudget), nullptr);
  // A resident middle block keeps its allocator block committed, so that the next request moves
  // the statistics by its own range alone.
  void* resident = vrx::AllocateMemory(1000);
  ASSERT_EQ(vrx::GetPointerOwner(resident), vrx::PointerOwner::kMemoryManager);
  const uint64_t before = Used();

  // 2,000 bytes take a 2,176-byte range of the middle tier.
  void* middle = vrx::AllocateMemory(2000);
  EXPECT_EQ(vrx::GetPointerOwner(middle), vrx::PointerOwner::kMemoryManager);
  EXPECT_EQ(Used(), before + 2176);
  // 100 bytes take a block of the 128-byte pool.
  void* small = vrx::AllocateMemory(100);
  EXPECT_EQ(vrx::GetPointerOwner(small), vrx::PointerOwner::kMemoryManager);
  EXPECT_EQ(PoolBlocks(), 1u);

  test::OutputCapture capture;
  vrx::FreeMemory(small);
  EXPECT_EQ(PoolBlocks(), 0u);
  // The pool's page, and the blocks the thread's cache took with the first one, go back too.
  Allocator().Trim();
  EXPECT_EQ(Used(), before + 2176);
  vrx::FreeMemory(middle);
  EXPECT_EQ(Used(), before);
  // The C heap's block from before the manager goes back to the C heap: the allocator neither
  // counts it nor refuses it.
  EXPECT_EQ(vrx::GetPointerOwner(early), vrx::PointerOwner::kCHeap);
  vrx::FreeMemory(early);
  EXPECT_EQ(Used(), before);
  EXPECT_EQ(capture.Debugger(), "");
  vrx::FreeMemory(resident);
}

TEST_F(MemoryTest, AfterTheManagerBlocksComeFromTheCHeapAgain) {
  ASSERT_NE(vrx::MemoryManager::Create(kBudget), nullptr);
  vrx::MemoryManager::Destroy();
  void* late = vrx::AllocateMemory(64);
  EXPECT_EQ(vrx::GetPointerOwner(late), vrx::PointerOwner::kCHeap);
  vrx::FreeMemory(late);
}

}  // namespace

}  // namespace vrx_memory_test
