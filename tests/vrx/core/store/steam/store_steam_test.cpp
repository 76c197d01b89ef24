#include "core/store/steam/store_steam.h"
#include "core/store/store_device.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/input/steam/input_steam.h"
#include "platform/input/plat_raw_input.h"
#include "platform/pad/plat_pad.h"
#include "platform/store/plat_store.h"
#include "support/output_capture.h"
#include "tests/vrx/core/input/input_key_states.h"

namespace store_steam_test {

namespace {

using Calls = std::vector<std::string>;
using vrx::store::steam::Manager;
using vrx::trophy::AchievementRecord;

const AchievementRecord kAchievements[] = {
    {"TROPHY_PLATINUM", true},
    {"TROPHY_A", false},
    {"TROPHY_B", false},
};

class StoreSteamTest : public testing::Test {
 protected:
  StoreSteamTest() {
    ResetStore();
    plat::input::ResetRawInputForTests();
    plat::pad::ResetPadsForTests();
  }
  ~StoreSteamTest() override {
    Manager::SetInstance(nullptr);
    vrx::Input::SetInstance(nullptr);
  }

  // The store stand-in back at its defaults, recording the calls it is asked.
  static void ResetStore() {
    plat::store::ResetStoreForTests();
    plat::store::SetRecordingForTests(true);
  }

  // Starts a manager published as the singleton and forgets the start-up calls.
  std::unique_ptr<Manager> Start() {
    auto manager = std::make_unique<Manager>();
    EXPECT_TRUE(manager->Initialize());
    Manager::SetInstance(manager.get());
    plat::store::ClearCallLogForTests();
    return manager;
  }

  static void Define(bool platinum, bool a, bool b) {
    plat::store::SetAchievementForTests("TROPHY_PLATINUM", platinum);
    plat::store::SetAchievementForTests("TROPHY_A", a);
    plat::store::SetAchievementForTests("TROPHY_B", b);
  }
};

TEST_F(StoreSteamTest, StartUpAndShutDown) {
  {
    Manager manager;
    ASSERT_TRUE(manager.Initialize());
    EXPECT_TRUE(manager.IsInitialized());
    EXPECT_FALSE(manager.IsOverlayActive());
    EXPECT_EQ(plat::store::GetCallLogForTests(),
              (Calls{"Init", "InputInit", "RequestUserStats", "EndFileWriteBatch"}));
    EXPECT_EQ(plat::store::GetRegisteredCallbackCountForTests(), 3);
    plat::store::ClearCallLogForTests();
  }
  EXPECT_EQ(plat::store::GetCallLogForTests(), (Calls{"InputShutdown", "Shutdown"}));
  EXPECT_EQ(plat::store::GetRegisteredCallbackCountForTests(), 0);
  EXPECT_FALSE(plat::store::IsRunning());
}

TEST_F(StoreSteamTest, FailedStartUpIsLoggedAndReported) {
  struct Case {
    plat::store::Config config;
    const char* message;
    Calls calls;
  };
  plat::store::Config noApi;
  noApi.initResult = 1;
  plat::store::Config noInput;
  noInput.inputInitSucceeds = false;
  const Case cases[] = {
      {noApi, "SteamAPI_Init() failed.\n", Calls{"Init"}},
      {noInput, "SteamInput()->Init() failed.\n", Calls{"Init", "InputInit", "Shutdown"}},
  };
  for (const Case& c : cases) {
    ResetStore();
    plat::store::ConfigureForTests(c.config);
    test::OutputCapture capture;
    {
      Manager manager;
      EXPECT_FALSE(manager.Initialize());
      EXPECT_FALSE(manager.IsInitialized());
      manager.RunCallbacks();
    }
    EXPECT_EQ(capture.Debugger(), c.message);
    // Shutting down a manager that never started asks the store for nothing more.
    EXPECT_EQ(plat::store::GetCallLogForTests(), c.calls);
    EXPECT_EQ(plat::store::GetRegisteredCallbackCountForTests(), 0);
  }
}

TEST_F(StoreSteamTest, CallbacksRunOnlyFromThePump) {
  auto manager = Start();
  vrx::InputSteam input;
  vrx::Input::SetInstance(&input);
  input.Initialize();
  input.OnRawKeyboard(plat::input::RawKeyboard{0x2D, 0, 88});
  input.Update(0.25f);
  ASSERT_EQ(input.GetKeyState(88, false), test::kKeyPress);

  plat::store::QueueOverlayActivatedForTests(true);
  EXPECT_FALSE(manager->IsOverlayActive());
  manager->RunCallbacks();
  EXPECT_TRUE(manager->IsOverlayActive());
  EXPECT_TRUE(vrx::store::IsOverlayActive());  // what the game reads
  // The overlay takes the input: everything held is forgotten.
  EXPECT_EQ(input.GetKeyState(88, false), test::kKeyUp);
  plat::store::QueueOverlayActivatedForTests(false);
  manager->RunCallbacks();
  EXPECT_FALSE(manager->IsOverlayActive());
  EXPECT_FALSE(vrx::store::IsOverlayActive());
  input.Finalize();
}

TEST_F(StoreSteamTest, CompletionAchievementIsSetOnceEveryOtherIsAchieved) {
  struct Case {
    bool platinum, a, b;
    Calls calls;
  };
  const Case cases[] = {
      {false, true, true,
       Calls{"GetAchievement TROPHY_PLATINUM", "GetAchievement TROPHY_A", "GetAchievement TROPHY_B",
             "SetAchievement TROPHY_PLATINUM", "StoreStats"}},
      {false, true, false,
       Calls{"GetAchievement TROPHY_PLATINUM", "GetAchievement TROPHY_A",
             "GetAchievement TROPHY_B"}},
      {false, false, true, Calls{"GetAchievement TROPHY_PLATINUM", "GetAchievement TROPHY_A"}},
      {true, true, true, Calls{"GetAchievement TROPHY_PLATINUM"}},
  };
  for (const Case& c : cases) {
    ResetStore();
    auto manager = Start();
    Define(c.platinum, c.a, c.b);
    manager->SetAchievementList(kAchievements, 3);
    EXPECT_EQ(plat::store::GetCallLogForTests(), c.calls) << c.platinum << c.a << c.b;
  }
}

TEST_F(StoreSteamTest, StoredStatisticsAreRequestedAgainAndSyncSettles) {
  auto manager = Start();
  Define(false, true, true);
  manager->SetAchievementList(kAchievements, 3);
  EXPECT_TRUE(plat::store::IsAchievedForTests("TROPHY_PLATINUM"));
  plat::store::ClearCallLogForTests();
  // The received reply of start-up, then the store's reply, then the new request's reply.
  for (int pump = 0; pump < 4; ++pump) manager->RunCallbacks();
  EXPECT_EQ(plat::store::GetCallLogForTests(),
            (Calls{"GetAchievement TROPHY_PLATINUM", "RequestUserStats",
                   "GetAchievement TROPHY_PLATINUM"}));
}

TEST_F(StoreSteamTest, EmptyListAsksTheStoreNothing) {
  auto manager = Start();
  Define(false, true, true);
  manager->SetAchievementList(nullptr, 3);
  manager->SetAchievementList(kAchievements, 0);
  manager->SyncAchievements();
  plat::store::QueueUserStatsReceivedForTests(plat::store::kResultOk);
  manager->RunCallbacks();
  EXPECT_EQ(plat::store::GetCallLogForTests(), Calls{});
}

TEST_F(StoreSteamTest, FailedStatisticsAreLoggedByCallback) {
  auto manager = Start();
  manager->RunCallbacks();  // the start-up request's reply
  plat::store::ClearCallLogForTests();
  test::OutputCapture capture;
  plat::store::QueueUserStatsReceivedForTests(plat::store::kResultNoConnection);
  plat::store::QueueUserStatsStoredForTests(plat::store::kResultNoConnection);
  plat::store::QueueUserStatsReceivedForTests(2);
  plat::store::QueueUserStatsStoredForTests(16);
  manager->RunCallbacks();
  EXPECT_EQ(capture.Debugger(),
            "Steam: OnUserStatsReceived failed. No network connection.\n"
            "Steam: OnUserStatsStored failed. No network connection.\n"
            "Steam: OnUserStatsReceived failed. 2\n"
            "Steam: OnUserStatsStored failed. 16\n");
  // Failures are not retried.
  EXPECT_EQ(plat::store::GetCallLogForTests(), Calls{});
}

TEST_F(StoreSteamTest, InputStartsAndStopsTheControllerInterfaceAgain) {
  auto manager = Start();
  {
    vrx::InputSteam input;
    input.Initialize();
    EXPECT_EQ(input.storeInputActive, 1);
    input.Finalize();
  }
  manager.reset();
  EXPECT_EQ(plat::store::GetCallLogForTests(),
            (Calls{"InputInit", "InputShutdown", "InputShutdown", "Shutdown"}));
}

}  // namespace

}  // namespace store_steam_test
