#include "core/memory/vrx_memory_manager.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "allocator_test_support.h"
#include "core/memory/vrx_memory.h"
#include "support/output_capture.h"

namespace vrx_memory_manager_test {

namespace {

using test::kMiB;

class MemoryManagerTest : public testing::Test {
 protected:
  void TearDown() override {
    vrx::MemoryManager::Destroy();
    vrx::SetVirtualMemoryGetFreeSize(0xA0000000);
  }
};

TEST_F(MemoryManagerTest, BlocksOfEveryPhaseAreFreedByTheirOwner) {
  void* early = vrx::AllocateMemory(64);
  ASSERT_NE(early, nullptr);
  EXPECT_EQ(vrx::GetPointerOwner(early), vrx::PointerOwner::kCHeap);

  vrx::MemoryManager* manager = vrx::MemoryManager::Create();
  ASSERT_NE(manager, nullptr);
  EXPECT_EQ(vrx::MemoryManager::GetInstance(), manager);
  EXPECT_EQ(manager->GetBudget(), 0xA0000000u);
  EXPECT_EQ(manager->GetAllocator().GetReservationSize(), 25 * 1024 * kMiB);
  EXPECT_EQ(vrx::VirtualMemoryGetFreeSize(), 0xA0000000u);

  void* block = vrx::AllocateMemory(100);
  EXPECT_TRUE(manager->Owns(block));
  EXPECT_EQ(vrx::GetPointerOwner(block), vrx::PointerOwner::kMemoryManager);
  EXPECT_EQ(test::HeldPoolBlocks(manager->GetAllocator()), 1u);
  EXPECT_EQ(vrx::AllocateMemory(0), nullptr);
  vrx::FreeMemory(nullptr);
  // The C heap's block from before is still freed by the C heap.
  vrx::FreeMemory(early);
  vrx::FreeMemory(block);
  // What the allocator keeps for speed (cached blocks, a kept page) goes back on request.
  manager->GetAllocator().Trim();
  EXPECT_EQ(manager->GetAllocator().GetUsedSize(), 0u);

  void* leaked = vrx::AllocateMemory(3 * kMiB);
  ASSERT_TRUE(manager->Owns(leaked));
  vrx::MemoryManager::Destroy();
  EXPECT_EQ(vrx::MemoryManager::GetInstance(), nullptr);

  // Its address space is gone: a late free is refused, never passed to the C heap.
  EXPECT_EQ(vrx::GetPointerOwner(leaked), vrx::PointerOwner::kReleasedRanges);
  test::OutputCapture capture;
  vrx::FreeMemory(leaked);
  EXPECT_EQ(capture.Debugger(),
            test::RefusalText(leaked, "vrx::FreeMemory",
                              "MemoryManager: block of a destroyed memory manager, not freed"));

  void* late = vrx::AllocateMemory(64);
  EXPECT_EQ(vrx::GetPointerOwner(late), vrx::PointerOwner::kCHeap);
  vrx::FreeMemory(late);
}

TEST_F(MemoryManagerTest, AManagerPublishedByItsOwnerIsKnownToo) {
  auto* manager = new vrx::MemoryManager(32 * kMiB);
  ASSERT_TRUE(manager->IsReady());
  vrx::MemoryManager::SetInstance(manager);
  void* block = vrx::AllocateMemory(100);
  EXPECT_EQ(vrx::GetPointerOwner(block), vrx::PointerOwner::kMemoryManager);
  delete manager;
  vrx::MemoryManager::SetInstance(nullptr);
  EXPECT_EQ(vrx::GetPointerOwner(block), vrx::PointerOwner::kReleasedRanges);
  test::OutputCapture capture;
  vrx::FreeMemory(block);
  EXPECT_EQ(capture.Debugger(),
            test::RefusalText(block, "vrx::FreeMemory",
                              "MemoryManager: block of a destroyed memory manager, not freed"));
}

// The system may map new C-heap memory where a destroyed manager's reservation lay: such a block
// is the C heap's, so its free must reach the C heap (it leaked before), while the dead manager's
// own blocks there stay refused.
TEST_F(MemoryManagerTest, AHeapBlockInAReleasedRangeStillBelongsToTheHeap) {
  vrx::MemoryManager* manager = vrx::MemoryManager::Create(32 * kMiB);
  ASSERT_NE(manager, nullptr);
  void* dead = vrx::AllocateMemory(1000);
  ASSERT_TRUE(manager->Owns(dead));
  vrx::MemoryManager::Destroy();
  // Addresses of the range, never touched: the bookkeeping only compares them.
  char* reused = static_cast<char*>(dead) + 4096;
  EXPECT_EQ(vrx::GetPointerOwner(reused), vrx::PointerOwner::kReleasedRanges);
  vrx::NoteHeapBlock(reused);
  EXPECT_EQ(vrx::GetPointerOwner(reused), vrx::PointerOwner::kCHeap);
  EXPECT_EQ(vrx::GetPointerOwner(dead), vrx::PointerOwner::kReleasedRanges);
  vrx::ForgetHeapBlock(reused);
  EXPECT_EQ(vrx::GetPointerOwner(reused), vrx::PointerOwner::kReleasedRanges);

  // A block noted for one released range is not carried over to the next.
  vrx::NoteHeapBlock(reused);
  vrx::MemoryManager* next = vrx::MemoryManager::Create(32 * kMiB);
  ASSERT_NE(next, nullptr);
  const auto base = next->GetAllocator().GetReservationBase();
  const auto size = next->GetAllocator().GetReservationSize();
  vrx::MemoryManager::Destroy();
  const bool inNext = reinterpret_cast<uint64_t>(reused) - base < size;
  EXPECT_EQ(vrx::GetPointerOwner(reused), inNext ? vrx::PointerOwner::kReleasedRanges : vrx::PointerOwner::kCHeap);
  // A block outside the range is the heap's whatever was noted.
  void* heap = std::malloc(16);
  vrx::NoteHeapBlock(heap);
  EXPECT_EQ(vrx::GetPointerOwner(heap), vrx::PointerOwner::kCHeap);
  vrx::ForgetHeapBlock(heap);
  std::free(heap);
}

TEST_F(MemoryManagerTest, DoubleFreesAreRefused) {
  vrx::MemoryManager* manager = vrx::MemoryManager::Create(32 * kMiB);
  ASSERT_NE(manager, nullptr);
  EXPECT_EQ(vrx::VirtualMemoryGetFreeSize(), 32 * kMiB);
  void* block = vrx::AllocateMemory(1000);
  void* other = vrx::AllocateMemory(1000);
  vrx::FreeMemory(block);
  test::OutputCapture capture;
  vrx::FreeMemory(block);
  EXPECT_EQ(capture.Debugger(), test::RefusalText(block, "vrx::InclusiveMemoryAllocator::Free"));
  vrx::FreeMemory(other);
  manager->GetAllocator().Trim();
  EXPECT_EQ(manager->GetAllocator().GetUsedSize(), 0u);
}

TEST_F(MemoryManagerTest, CreationFailuresStopStartUp) {
  ASSERT_NE(vrx::MemoryManager::Create(32 * kMiB), nullptr);
  test::OutputCapture capture;
  EXPECT_EQ(vrx::MemoryManager::Create(32 * kMiB), nullptr);
  EXPECT_EQ(capture.StandardOutput(), "MemoryManager: a memory manager exists already\n");
  vrx::MemoryManager::Destroy();

  capture.Clear();
  EXPECT_EQ(vrx::MemoryManager::Create(0), nullptr);
  EXPECT_EQ(vrx::MemoryManager::GetInstance(), nullptr);
  EXPECT_EQ(capture.StandardOutput(),
            "MemoryManager: the allocator could not start (budget 0 bytes); start-up stops\n");
  void* block = vrx::AllocateMemory(16);
  EXPECT_EQ(vrx::GetPointerOwner(block), vrx::PointerOwner::kCHeap);
  vrx::FreeMemory(block);
}

}  // namespace

}  // namespace vrx_memory_manager_test
