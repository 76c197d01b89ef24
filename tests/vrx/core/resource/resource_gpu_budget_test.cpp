// GPU eviction: the 85 % limit of the video-memory budget, textures near the request's size
// first, the frames an eviction presents, and the flush of one side.
#include <string>
#include <vector>

#include "core/graphics/render_resource.h"
#include "core/resource/resource_loader.h"
#include "vrx/core/resource/resource_fixture.h"

namespace resource_test {
namespace {

using vrx::ResourceCache;

constexpr uint64_t kBudgetMiB = 1ull << 20;

class GPUMemoryTest : public ResourceFixture {
 protected:
  // Four unreferenced textures: 256 KiB, 64 KiB and two of 16 KiB.
  void LoadTextures() {
    for (const auto& [name, side] : kTextures) {
      WriteTexture(name, side, side);
      vrx::Texture* texture = cache_->LoadTexture(name, 0);
      ASSERT_NE(texture, nullptr);
      cache_->Release(texture);
    }
  }

  std::string CachedTextures() {
    std::string cached;
    for (const auto& [name, side] : kTextures) {
      if (Find(name, vrx::kResourceTypeTexture) != nullptr) cached += std::string(cached.empty() ? "" : " ") + name;
    }
    return cached;
  }

  // Whichever of the two small textures comes first in the index.
  static std::string SecondSmall() { return InKeyOrder({"small1", "small2"})[1]; }

  static constexpr std::pair<const char*, uint32_t> kTextures[] = {
      {"big", 256}, {"mid", 128}, {"small1", 64}, {"small2", 64}};
};

TEST_F(GPUMemoryTest, TexturesNoLargerThanOneAndAHalfTimesTheRequestGoFirst) {
  const struct {
    uint64_t wanted;
    uint64_t freed;
    std::string left;
  } cases[] = {
      // Up to 24576 bytes: the first small texture is enough.
      {16384, 16384, "big mid " + SecondSmall()},
      // Up to 30000: both small ones, the larger ones stay although they come first.
      {20000, 32768, "big mid"},
      // Up to 150000: the small ones and the middle one fall short, so any texture follows.
      {100000, 360448, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.wanted);
    LoadTextures();
    EXPECT_EQ(cache_->ReleaseGPUResources(c.wanted), c.freed);
    std::string left = CachedTextures();
    // Report in a fixed order whatever the small names' index order.
    EXPECT_EQ(left, c.left);
    cache_->FlushDelayedRelease(true);
  }
}

TEST_F(GPUMemoryTest, ModelsWithRenderDataFollowTexturesAndReferencedResourcesStay) {
  TestModel gpu;
  gpu.gpuSize = 50000;
  WriteModel("gpu_model", gpu);
  WriteModel("cpu_model", gpu);
  LoadTextures();
  vrx::Model* onGPU = cache_->LoadModel("gpu_model", 0);
  vrx::Model* onCPU = cache_->LoadModel("cpu_model", vrx::Model::kLoadFlagDeferRenderData);
  ASSERT_TRUE(onGPU->HasGPUResources());
  ASSERT_FALSE(onCPU->HasGPUResources());
  cache_->Release(onGPU);
  cache_->Release(onCPU);
  vrx::Texture* held = cache_->LoadTexture("mid", 0);

  EXPECT_EQ(cache_->ReleaseGPUResources(10 * kBudgetMiB), 262144u + 2 * 16384u + 50000u);
  EXPECT_EQ(CachedTextures(), "mid");
  EXPECT_EQ(Find("gpu_model", vrx::kResourceTypeModel), nullptr);
  EXPECT_NE(Find("cpu_model", vrx::kResourceTypeModel, vrx::Model::kLoadFlagDeferRenderData), nullptr);
  cache_->Release(held);

  // Asking for nothing in particular takes every unreferenced GPU-side resource.
  LoadTextures();
  EXPECT_EQ(cache_->ReleaseGPUResources(0), 262144u + 65536u + 2 * 16384u);
  EXPECT_EQ(CachedTextures(), "");
}

TEST_F(GPUMemoryTest, ReservingEvictsWhatTakesUseAboveEightyFivePercentOfTheBudget) {
  LoadTextures();
  device_.budget = 10 * kBudgetMiB;
  const uint64_t limit = 8912896;  // 85 % of 10 MiB, single-precision factor
  const uint64_t used = static_cast<uint64_t>(device_.GetTextureBytes());
  EXPECT_EQ(cache_->ReserveGPUMemory(limit - used - 1), 0u);
  EXPECT_EQ(CachedTextures(), "big mid small1 small2");
  EXPECT_EQ(cache_->ReserveGPUMemory(limit - used + 20000), 32768u);
  EXPECT_EQ(CachedTextures(), "big mid");

  // A device that reports no budget has nothing to keep below.
  device_.budget = 0;
  EXPECT_EQ(cache_->ReserveGPUMemory(1 * kBudgetMiB), 0u);
  EXPECT_EQ(CachedTextures(), "big mid");
}

TEST_F(GPUMemoryTest, MakingFreeSpacePresentsFramesUntilTheReleaseRingHasDestroyedTheEvictedTextures) {
  LoadTextures();
  const int64_t used = device_.GetTextureBytes();
  device_.budget = used + 1000;
  const int32_t presented = device_.GetPresentCount();

  // Just released, the textures may still be in use by the GPU: they go to the release ring,
  // which the presents of this call advance.
  EXPECT_EQ(cache_->MakeFreeSpaceInGPUMemory(20000, true), 32768u);
  EXPECT_GT(device_.GetPresentCount(), presented);
  EXPECT_EQ(device_.GetTextureBytes(), used - 32768);
  EXPECT_EQ(CachedTextures(), "big mid");

  // Nothing left that fits the request's side: no frame is presented.
  cache_->FlushDelayedRelease(true);
  device_.Present(0);
  const int32_t before = device_.GetPresentCount();
  EXPECT_EQ(cache_->MakeFreeSpaceInGPUMemory(20000, true), 0u);
  EXPECT_EQ(device_.GetPresentCount(), before);
}

TEST_F(GPUMemoryTest, AFlushDropsTheUnreferencedResourcesOfOneSide) {
  TestModel gpu;
  gpu.gpuSize = 100;
  WriteModel("model", gpu);
  WriteFile("data/raw.bin", {1});
  LoadTextures();
  const struct {
    const char* name;
    uint32_t type;
    uint32_t flags;
  } resources[] = {
      {"model", vrx::kResourceTypeModel, 0},
      {"model", vrx::kResourceTypeModel, vrx::Model::kLoadFlagDeferRenderData},
      {"data/raw.bin", vrx::kResourceTypeBinaryResource, 0},
  };
  for (const auto& r : resources) cache_->Release(cache_->LoadResource(r.name, r.type, r.flags));
  auto cached = [&] {
    std::string text = CachedTextures();
    for (const auto& r : resources) text += Find(r.name, r.type, r.flags) != nullptr ? " 1" : " 0";
    return text;
  };
  EXPECT_EQ(cached(), "big mid small1 small2 1 1 1");
  cache_->FlushDelayedRelease(true);
  EXPECT_EQ(cached(), " 0 1 1");
  cache_->FlushDelayedRelease(false);
  EXPECT_EQ(cached(), " 0 0 0");
}

}  // namespace
}  // namespace resource_test
