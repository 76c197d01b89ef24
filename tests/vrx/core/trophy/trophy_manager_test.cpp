#include "core/trophy/trophy_manager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/store/steam/store_steam.h"
#include "core/trophy/steam/trophy_manager_steam.h"
#include "platform/store/plat_store.h"

namespace {

struct ImplLog {
  int finalized = 0;
  int destroyed = 0;
};

class RecordingImpl : public vrx::trophy::ManagerImpl {
 public:
  explicit RecordingImpl(ImplLog* log) : log_(log) {}
  ~RecordingImpl() override { ++log_->destroyed; }
  bool Initialize() override { return true; }
  void Finalize() override { ++log_->finalized; }
  void Update(float) override {}
  bool Unlock(uint32_t) override { return true; }

 private:
  ImplLog* log_;
};

TEST(TrophyManagerTest, FacadeFinalizesAndDestroysItsImplementationOnce) {
  ImplLog log;
  {
    vrx::trophy::Manager manager(new RecordingImpl(&log));
    manager.DestroyImpl();
    EXPECT_EQ(manager.GetImpl(), nullptr);
    EXPECT_EQ(log.finalized, 1);
    EXPECT_EQ(log.destroyed, 1);
  }
  EXPECT_EQ(log.finalized, 1);
  { vrx::trophy::Manager manager(new RecordingImpl(&log)); }
  EXPECT_EQ(log.finalized, 2);
  EXPECT_EQ(log.destroyed, 2);
}

TEST(TrophyManagerTest, StoreImplementationSendsNoUnlockAndHandsTheListToTheStore) {
  plat::store::ResetStoreForTests();
  vrx::store::steam::Manager store;
  ASSERT_TRUE(store.Initialize());
  vrx::store::steam::Manager::SetInstance(&store);
  plat::store::SetAchievementForTests("TROPHY_PLATINUM", false);
  plat::store::SetAchievementForTests("TROPHY_A", true);
  plat::store::ClearCallLogForTests();

  vrx::trophy::Manager manager(new vrx::trophy::ManagerImplSteam);
  vrx::trophy::ManagerImpl* impl = manager.GetImpl();
  EXPECT_TRUE(impl->Initialize());
  EXPECT_FALSE(impl->Unlock(1));
  EXPECT_TRUE(plat::store::GetCallLogForTests().empty());

  const vrx::trophy::AchievementRecord records[] = {{"TROPHY_PLATINUM", true}, {"TROPHY_A", false}};
  impl->SetAchievementList(records, 2);
  EXPECT_TRUE(plat::store::IsAchievedForTests("TROPHY_PLATINUM"));
  vrx::store::steam::Manager::SetInstance(nullptr);
}

}  // namespace
