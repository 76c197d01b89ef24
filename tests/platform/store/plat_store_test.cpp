#include "platform/store/plat_store.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace plat_store_test {

namespace {

using Calls = std::vector<std::string>;

class StoreStandInTest : public testing::Test {
 protected:
  StoreStandInTest() { plat::store::ResetStoreForTests(); }
  ~StoreStandInTest() override { plat::store::ResetStoreForTests(); }
};

// The calls a long run repeats: statistics requests and their replies, achievement queries.
void AskTheStore() {
  plat::store::RequestUserStats(plat::store::GetUserId());
  bool achieved = false;
  plat::store::GetAchievement("TROPHY_A", &achieved);
  plat::store::StoreStats();
  plat::store::RunCallbacks();
}

TEST_F(StoreStandInTest, CallsAreLoggedOnlyWhileRecording) {
  ASSERT_EQ(plat::store::Init(), 0);
  for (int loop = 0; loop < 10000; ++loop) AskTheStore();
  EXPECT_TRUE(plat::store::GetCallLogForTests().empty());

  plat::store::SetRecordingForTests(true);
  AskTheStore();
  // One round leaves three entries, in call order: GetUserId and RunCallbacks add none. Exact
  // equality also shows that nothing from the 10000 unrecorded rounds turns up once recording
  // starts.
  EXPECT_EQ(plat::store::GetCallLogForTests(),
            (Calls{"RequestUserStats", "GetAchievement TROPHY_A", "StoreStats"}));

  // Switching off empties the log; a reset switches recording off.
  plat::store::SetRecordingForTests(false);
  EXPECT_TRUE(plat::store::GetCallLogForTests().empty());
  plat::store::SetRecordingForTests(true);
  plat::store::ResetStoreForTests();
  EXPECT_EQ(plat::store::Init(), 0);
  EXPECT_TRUE(plat::store::GetCallLogForTests().empty());
}

}  // namespace

}  // namespace plat_store_test
