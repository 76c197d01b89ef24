/*
 * Checks who ends a trophy implementation and what the store-backed one does with its calls. The
 * manager takes over the pointer it is given, and finalizes and deletes it either in DestroyImpl
 * or in its own destructor. The store-backed implementation refuses unlocks and passes the
 * achievement list to an optional callback, whose arguments are kept in globals that the test
 * resets first.
 */
#include "core/trophy/trophy_manager.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/trophy/steam/trophy_manager_steam.h"
#include "platform/store/plat_store.h"

namespace trophy_manager_test {

namespace {

struct ImplLog {
  int finalized = 0;
  int destroyed = 0;
};

class RecordingImpl : public vrx::trophy::ManagerImpl {
 public:
  explicit RecordingImpl(ImplLog* log) : log_(log) {}
  // Writes through the log pointer, so the log must be declared before, and outlive, the manager
  // that owns this object.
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
  // The manager's destructor ran after DestroyImpl and must not finalize a second time.
  EXPECT_EQ(log.finalized, 1);
  { vrx::trophy::Manager manager(new RecordingImpl(&log)); }
  // This manager went out of scope without DestroyImpl, so its destructor did both steps.
  EXPECT_EQ(log.finalized, 2);
  EXPECT_EQ(log.destroyed, 2);
}

// What the sink of the store implementation received.
std::vector<std::pair<std::string, bool>> g_sunk;
int g_sinkCalls = 0;

void RecordList(const vrx::trophy::AchievementRecord* records, uint32_t count) {
  ++g_sinkCalls;
  // Keeps only the latest list; the names are copied into strings, so they can be compared after
  // the call returns.
  g_sunk.clear();
  for (uint32_t i = 0; i < count; ++i)
    g_sunk.emplace_back(records[i].apiName, records[i].isCompletion);
}

TEST(TrophyManagerTest, StoreImplementationSendsNoUnlockAndHandsTheListToItsSink) {
  plat::store::ResetStoreForTests();
  plat::store::SetRecordingForTests(true);
  g_sunk.clear();
  g_sinkCalls = 0;
  const vrx::trophy::AchievementRecord records[] = {{"TROPHY_PLATINUM", true}, {"TROPHY_A", false}};

  vrx::trophy::Manager manager(new vrx::trophy::ManagerImplSteam(RecordList));
  vrx::trophy::ManagerImpl* impl = manager.GetImpl();
  EXPECT_TRUE(impl->Initialize());
  EXPECT_FALSE(impl->Unlock(1));
  impl->SetAchievementList(records, 2);
  EXPECT_EQ(g_sinkCalls, 1);
  EXPECT_EQ(g_sunk, (std::vector<std::pair<std::string, bool>>{{"TROPHY_PLATINUM", true},
                                                               {"TROPHY_A", false}}));
  // The implementation itself asks the store for nothing.
  EXPECT_TRUE(plat::store::GetCallLogForTests().empty());

  // Without a sink the list goes nowhere.
  vrx::trophy::Manager unwired(new vrx::trophy::ManagerImplSteam);
  unwired.GetImpl()->SetAchievementList(records, 2);
  // Still 1 from the first manager: the second one had no callback to run.
  EXPECT_EQ(g_sinkCalls, 1);
  plat::store::ResetStoreForTests();
}

}  // namespace

}  // namespace trophy_manager_test
