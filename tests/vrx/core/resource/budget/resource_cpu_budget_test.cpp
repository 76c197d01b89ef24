// CPU eviction against the framework allocator's budget: the 85 % limit, and the allocator's
// out-of-memory handler, which only tries the cache. Every test runs with a memory manager of
// its own for its whole length, so that no block of the C heap is ever mistaken for one of a
// manager destroyed before.
#include <string>
#include <vector>

#include "core/file/stream/file_stream.h"
#include "core/resource/resource_loader.h"
#include "core/memory/vrx_memory.h"
#include "core/memory/vrx_memory_manager.h"
#include "vrx/core/resource/resource_fixture.h"

namespace resource_test {
namespace {

using vrx::ResourceCache;

constexpr uint64_t kMiB = 1ull << 20;

// The framework allocator with a small budget, so that the tests reach its limits.
class CPUMemoryTest : public ResourceFixture {
 protected:
  static constexpr uint64_t kBudget = 256 * kMiB;
  static constexpr uint64_t kLimit = 228170144;  // 85 % of the budget, single-precision factor

  void SetUp() override {
    manager_ = vrx::MemoryManager::Create(budget_);
    ASSERT_NE(manager_, nullptr);
    ResourceFixture::SetUp();
  }

  void TearDown() override {
    ResourceFixture::TearDown();
    fileCache_.Clear();
    vrx::MemoryManager::Destroy();
  }

  // Loads and releases raw files of `size` bytes: unreferenced, they wait in the cache.
  std::vector<std::string> LoadUnreferenced(int count, uint64_t size) {
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) {
      names.push_back("data/raw" + std::to_string(i) + ".bin");
      WriteFile(names.back(), std::vector<uint8_t>(size, static_cast<uint8_t>(i)));
      vrx::BinaryResource* resource = cache_->LoadBinaryResource(names.back().c_str());
      EXPECT_NE(resource, nullptr);
      cache_->Release(resource);
    }
    return InKeyOrder(names);
  }

  std::vector<bool> Cached(const std::vector<std::string>& names) {
    std::vector<bool> cached;
    for (const std::string& name : names) {
      cached.push_back(Find(name.c_str(), vrx::kResourceTypeBinaryResource) != nullptr);
    }
    return cached;
  }

  uint64_t Used() const { return manager_->GetAllocator().GetUsedSize(); }

  uint64_t budget_ = kBudget;
  vrx::MemoryManager* manager_ = nullptr;
};

class OutOfMemoryTest : public CPUMemoryTest {
 protected:
  OutOfMemoryTest() { budget_ = 64 * kMiB; }
};

TEST_F(CPUMemoryTest, ReservingEvictsInIndexOrderWhatTakesUseAboveEightyFivePercent) {
  const std::vector<std::string> names = LoadUnreferenced(4, 8 * kMiB);
  // Below the limit nothing goes.
  EXPECT_EQ(cache_->ReserveCPUMemory(kLimit - Used() - 1), 0u);
  EXPECT_EQ(Cached(names), std::vector<bool>(4, true));

  // 12 MiB over the limit: two files of 8 MiB, the first two of the index.
  EXPECT_EQ(cache_->ReserveCPUMemory(kLimit - Used() + 12 * kMiB), 16 * kMiB);
  EXPECT_EQ(Cached(names), (std::vector<bool>{false, false, true, true}));

  // A reference keeps a file; more than can be allocated at all empties the rest.
  vrx::BinaryResource* kept = cache_->LoadBinaryResource(names[2].c_str());
  EXPECT_EQ(cache_->ReserveCPUMemory(manager_->GetAllocator().GetAllocatableSize() + 1), 8 * kMiB);
  EXPECT_EQ(Cached(names), (std::vector<bool>{false, false, true, false}));
  cache_->Release(kept);
}

TEST_F(OutOfMemoryTest, TheHandlerEvictsWhenTheCacheIsFreeAndGivesUpWhenItIsBusy) {
  // A budget of 64 MiB and four unreferenced files of 10 MiB: 25 MiB more do not fit.
  const std::vector<std::string> names = LoadUnreferenced(4, 10 * kMiB);
  ASSERT_EQ(Cached(names), std::vector<bool>(4, true));
  manager_->SetOutOfMemoryHandler(
      [](uint64_t& size, void* user) { static_cast<ResourceCache*>(user)->MakeFreeSpaceInCPUMemory(size, false); },
      cache_);

  // Another thread holds the cache: the handler must not wait for it.
  LockHolder holder(cache_);
  EXPECT_EQ(vrx::AllocateMemory(25 * kMiB), nullptr);
  holder.LetGo();
  EXPECT_EQ(Cached(names), std::vector<bool>(4, true));

  // Free, the cache gives up the first three files of the index and the allocation succeeds.
  void* block = vrx::AllocateMemory(25 * kMiB);
  EXPECT_NE(block, nullptr);
  EXPECT_EQ(Cached(names), (std::vector<bool>{false, false, false, true}));
  vrx::FreeMemory(block);
  manager_->SetOutOfMemoryHandler(nullptr, nullptr);
}

TEST_F(CPUMemoryTest, AChunkWithoutMemoryStaysClosedWithAMessage) {
  WriteFile("data/chunk.bin", std::vector<uint8_t>(100, 1));
  vrx::FileStream stream;
  ASSERT_EQ(stream.Open("data/chunk.bin", vrx::kStreamModeReadBinary, 0), 0);
  {
    ResourceCache::ChunkReader chunk(stream, 512u << 20);
    EXPECT_FALSE(chunk.IsOpen());
    EXPECT_EQ(stream.Tell(), 0u);
  }
  EXPECT_EQ(Logged(), "ChunkReader: allocate memory(536870912) failed\n");
}

}  // namespace
}  // namespace resource_test
