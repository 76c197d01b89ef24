// The GPU particle manager's trail works: one slot index each, taken and returned under the
// effect manager's lock from several threads, the message of an empty pool, and returns of
// works the pool did not hand out.
#include "core/vfx/vfx_gpu_particle_manager.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/vfx/vfx_manager.h"
#include "vrx/core/vfx/module/vfx_module_fixture.h"

namespace vfx_gpu_particle_manager_test {

namespace {

using vrx::vfx::GPUTrailWork;

class VfxGpuTrailPoolTest : public vfx_module_test_support::ModuleFixture {
 protected:
  vrx::vfx::GPUParticleManager& Gpu() { return manager_.GetGPUParticleManager(); }
};

TEST_F(VfxGpuTrailPoolTest, EveryWorkHasItsOwnSlotAndAnEmptyPoolIsReported) {
  const uint32_t capacity = manager_.GetCapacity(vrx::vfx::Manager::kCapacityTrailWorks);
  ASSERT_EQ(Gpu().GetTrailCapacity(), capacity);
  std::vector<GPUTrailWork*> taken(capacity);
  // Two threads take half each, as particles of two effects would.
  std::thread other([&] {
    for (uint32_t i = 0; i < capacity / 2; ++i) taken[i] = Gpu().AllocateTrailWork(nullptr, nullptr);
  });
  for (uint32_t i = capacity / 2; i < capacity; ++i) taken[i] = Gpu().AllocateTrailWork(nullptr, nullptr);
  other.join();
  std::set<uint32_t> slots;
  for (const GPUTrailWork* work : taken) {
    ASSERT_NE(work, nullptr);
    slots.insert(work->index);
  }
  EXPECT_EQ(slots.size(), capacity);
  EXPECT_EQ(*slots.rbegin(), capacity - 1);
  EXPECT_EQ(Gpu().GetLiveTrailCount(), capacity);
  capture_.Clear();
  EXPECT_EQ(Gpu().AllocateTrailWork(nullptr, nullptr), nullptr);
  EXPECT_NE(capture_.Debugger().find("GPUトレイルワークが確保できません"), std::string::npos) << capture_.Debugger();

  // A second return and a foreign work change nothing.
  Gpu().ReleaseTrailWork(taken[0]);
  Gpu().ReleaseTrailWork(taken[0]);
  GPUTrailWork stranger;
  Gpu().ReleaseTrailWork(&stranger);
  Gpu().ReleaseTrailWork(nullptr);
  EXPECT_EQ(Gpu().GetLiveTrailCount(), capacity - 1);
  const GPUTrailWork* again = Gpu().AllocateTrailWork(nullptr, nullptr);
  EXPECT_EQ(again, taken[0]);
  for (GPUTrailWork* work : taken) Gpu().ReleaseTrailWork(work);
  EXPECT_EQ(Gpu().GetLiveTrailCount(), 0u);

  // Finalised with the manager: nothing to take.
  manager_.Finalize();
  EXPECT_EQ(Gpu().GetTrailCapacity(), 0u);
  EXPECT_EQ(Gpu().AllocateTrailWork(nullptr, nullptr), nullptr);
}

}  // namespace

}  // namespace vfx_gpu_particle_manager_test
