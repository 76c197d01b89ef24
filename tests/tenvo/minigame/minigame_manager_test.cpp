// The mini-game manager's states: the load on the loading thread, the set-up after it, the frames
// of the game, its end, the refusals, and the shut-down with a game present.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "minigame/minigame_base.h"
#include "minigame/minigame_manager.h"
#include "shell/shell_loading_thread.h"
#include "support/output_capture.h"
#include "tenvo/support/loading_thread_harness.h"

namespace {

using tenvo::minigame::Manager;

// What a test game was asked to do, in order, kept by the test so that it outlives the game.
struct Calls {
  std::vector<std::string> made;
  std::atomic<int> loads{0};
  int frameOfSetup = -1;
  int frameOfFirstUpdate = -1;
  int updates = 0;
  int releases = 0;
  int deletes = 0;
  int frame = 0;
};

class TestGame : public tenvo::minigame::Base {
 public:
  TestGame(Calls* calls, bool loads, int updatesToFinish)
      : calls_(calls), loads_(loads), updatesToFinish_(updatesToFinish) {}
  ~TestGame() override { ++calls_->deletes; }
  bool Load() override {
    ++calls_->loads;
    return loads_;
  }
  void Setup() override {
    EXPECT_EQ(calls_->loads.load(), 1);
    calls_->frameOfSetup = calls_->frame;
  }
  void Release() override { ++calls_->releases; }
  void Update(float) override {
    if (calls_->updates++ == 0) calls_->frameOfFirstUpdate = calls_->frame;
  }
  bool IsFinished() override { return updatesToFinish_ >= 0 && calls_->updates >= updatesToFinish_; }

 private:
  Calls* calls_;
  bool loads_;
  int updatesToFinish_;
};

void Frame(Manager& games, Calls& calls) {
  ++calls.frame;
  games.Update(1.0f / 60.0f);
}

TEST(MinigameManagerTest, OnlyTheThreeGameTypesStartAndAStartedGameIsBusyBeforeItsFirstFrame) {
  test::OutputCapture output;
  Manager games;
  for (const int32_t type : {3, -1, 100}) {
    games.CreateGame(type, {});
    EXPECT_FALSE(games.IsBusy()) << type;
    EXPECT_EQ(games.GetGame(), nullptr) << type;
  }
  for (const int32_t type : {Manager::kFishing, Manager::kPoker, Manager::kBlackJack}) {
    SCOPED_TRACE(type);
    games.CreateGame(type, {});
    EXPECT_NE(games.GetGame(), nullptr);
    EXPECT_TRUE(games.IsBusy());  // the load state is asked for: a script's wait holds already
    // No loading thread runs here: the load runs in the first frame, fails (the card tables without
    // their files), and the game ends without a set-up.
    for (int frame = 0; frame < 8 && games.IsBusy(); ++frame) games.Update(0.0f);
    EXPECT_FALSE(games.IsBusy());
    EXPECT_EQ(games.GetGame(), nullptr);
  }
  const std::string log = output.Debugger();
  for (const char* line : {"minigame: the fishing script \"minigame/fishing\" could not be loaded",
                           "minigame: the poker table cannot be played without \"table/t_minigame_poker.tbl\" and "
                           "\"layout/poker.lay\"",
                           "minigame: the blackjack table cannot be played without \"table/t_minigame_blackjack.tbl\" "
                           "and \"layout/blackjack.lay\""}) {
    EXPECT_NE(log.find(line), std::string::npos) << log;
  }
}

TEST(MinigameManagerTest, SetupWaitsForTheLoadOnTheLoadingThreadAndTheFirstUpdateIsTheFrameAfter) {
  tenvo::LoadingThread loading;
  tenvo::LoadingThread::SetInstance(&loading);
  ASSERT_TRUE(loading.Start());
  test::LoadingThreadHarness harness;
  Calls calls;
  {
    Manager games;
    harness.Hold(loading);
    ASSERT_TRUE(games.AdoptGame(new TestGame(&calls, true, 3)));
    for (int i = 0; i < 10; ++i) Frame(games, calls);  // the worker is held: the load waits
    EXPECT_EQ(calls.loads.load(), 0);
    EXPECT_EQ(calls.frameOfSetup, -1);
    EXPECT_TRUE(games.IsBusy());
    harness.Release();
    test::LoadingThreadHarness::Drain(loading);  // the game's load has returned
    EXPECT_EQ(calls.loads.load(), 1);
    EXPECT_EQ(calls.frameOfSetup, -1);
    Frame(games, calls);
    EXPECT_EQ(calls.frameOfSetup, calls.frame);
    EXPECT_EQ(calls.updates, 0);
    while (games.IsBusy() && calls.frame < 40) Frame(games, calls);
    EXPECT_EQ(calls.frameOfFirstUpdate, calls.frameOfSetup + 1);
    EXPECT_EQ(calls.updates, 3);
    EXPECT_EQ(calls.releases, 1);
    EXPECT_EQ(calls.deletes, 1);
  }
  harness.Release();
  loading.RequestStop();
  loading.JoinAndFlush();
  tenvo::LoadingThread::SetInstance(nullptr);
}

TEST(MinigameManagerTest, AGameFinishedAtOnceRunsOneUpdateAndTheManagerIsIdleTheFrameAfterItsEnd) {
  Calls calls;
  Manager games;
  ASSERT_TRUE(games.AdoptGame(new TestGame(&calls, true, 1)));
  Frame(games, calls);  // load (here, without a loading thread)
  Frame(games, calls);  // set-up
  Frame(games, calls);  // the one update: finished
  EXPECT_EQ(calls.updates, 1);
  EXPECT_TRUE(games.IsBusy());
  Frame(games, calls);  // the end: released and deleted
  EXPECT_EQ(calls.releases, 1);
  EXPECT_EQ(calls.deletes, 1);
  EXPECT_EQ(games.GetGame(), nullptr);
  EXPECT_TRUE(games.IsBusy());  // state none takes effect at the next frame
  Frame(games, calls);
  EXPECT_FALSE(games.IsBusy());
  EXPECT_EQ(calls.updates, 1);
}

TEST(MinigameManagerTest, ASecondGameWhileOneRunsIsRefusedAndAFailedLoadEndsWithoutSetupOrUpdate) {
  test::OutputCapture output;
  Calls first, second, failed;
  Manager games;
  ASSERT_TRUE(games.AdoptGame(new TestGame(&first, true, 4)));
  Frame(games, first);
  EXPECT_FALSE(games.AdoptGame(new TestGame(&second, true, 1)));
  games.CreateGame(Manager::kPoker, {});
  EXPECT_EQ(second.deletes, 1);
  EXPECT_EQ(second.loads.load(), 0);
  EXPECT_NE(output.Debugger().find("minigame: a game runs already; the game of type 1 is not started"),
            std::string::npos);
  while (games.IsBusy() && first.frame < 40) Frame(games, first);
  EXPECT_EQ(first.updates, 4);
  EXPECT_EQ(first.releases, 1);
  EXPECT_EQ(first.deletes, 1);

  ASSERT_TRUE(games.AdoptGame(new TestGame(&failed, false, 1)));
  while (games.IsBusy() && failed.frame < 40) Frame(games, failed);
  EXPECT_EQ(failed.loads.load(), 1);
  EXPECT_EQ(failed.frameOfSetup, -1);
  EXPECT_EQ(failed.updates, 0);
  EXPECT_EQ(failed.releases, 1);
  EXPECT_EQ(failed.deletes, 1);
  EXPECT_LT(failed.frame, 6);
}

TEST(MinigameManagerTest, TheManagerGoingWhileAGameRunsOrLoadsReleasesAndDeletesItOnce) {
  Calls running;
  {
    Manager games;
    games.AdoptGame(new TestGame(&running, true, -1));
    for (int i = 0; i < 5; ++i) Frame(games, running);
    EXPECT_GT(running.updates, 0);
  }
  EXPECT_EQ(running.releases, 1);
  EXPECT_EQ(running.deletes, 1);

  // A load still queued on the held loading thread: the manager waits for it to return before the
  // game goes.
  tenvo::LoadingThread loading;
  tenvo::LoadingThread::SetInstance(&loading);
  ASSERT_TRUE(loading.Start());
  test::LoadingThreadHarness harness;
  Calls queued;
  {
    Manager games;
    harness.Hold(loading);
    games.AdoptGame(new TestGame(&queued, true, -1));
    Frame(games, queued);
    harness.Release();
  }
  EXPECT_EQ(queued.releases, 1);
  EXPECT_EQ(queued.deletes, 1);
  loading.RequestStop();
  loading.JoinAndFlush();
  tenvo::LoadingThread::SetInstance(nullptr);
}

}  // namespace
