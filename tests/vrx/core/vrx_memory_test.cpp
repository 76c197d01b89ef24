#include "core/vrx_memory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace {

TEST(Memory, BlocksComeFromAndReturnToTheCHeap) {
  void* block = vrx::AllocateMemory(100);
  ASSERT_NE(block, nullptr);
  std::memset(block, 0xAB, 100);
  vrx::FreeMemory(block);

  // A block taken from the C heap directly is freed correctly too.
  void* heapBlock = std::malloc(32);
  vrx::FreeMemory(heapBlock);
  vrx::FreeMemory(nullptr);
}

}  // namespace
