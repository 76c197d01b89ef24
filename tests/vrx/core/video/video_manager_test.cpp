/*
 * Checks how the manager hands out its eight movie slots, which calls it refuses and when it
 * deletes a player. The fixture gives the manager a creator for PathPlayer, so Play runs without
 * real movie files, and two globals carry what those players saw back to the test. One test builds
 * its own manager without that creator to reach the default player.
 */
#include "core/video/video_manager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/movie_test_player.h"
#include "support/output_capture.h"

namespace video_manager_test {

namespace {

// Points at the running fixture's paths_, since the creator takes no arguments through which a
// player could be given the vector. Null outside a test, and Open then records nothing.
std::vector<std::string>* g_paths = nullptr;
int g_deleted = 0;

// Remembers the paths it is opened with; a name starting with "bad" does not open.
class PathPlayer : public movie_test::Player {
 public:
  ~PathPlayer() override { ++g_deleted; }
  bool Open(const char* path, uint32_t) override {
    // Recorded before the result is decided, so a failed open counts in paths_ too.
    if (g_paths != nullptr) g_paths->push_back(path);
    // The slash ties the match to the start of a name: "bad" arrives as "movie/webm/bad.webm" and
    // fails.
    return std::string(path).find("/bad") == std::string::npos;
  }
};

vrx::video::Player* CreatePathPlayer() { return new PathPlayer(); }

class VideoManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_paths = &paths_;
    g_deleted = 0;
    manager_.movieFolder = "movie";
    manager_.SetPlayerCreator(CreatePathPlayer);
  }
  void TearDown() override { g_paths = nullptr; }

  std::vector<std::string> paths_;
  vrx::video::Manager manager_;
};

TEST_F(VideoManagerTest, MoviesTakeTheFirstFreeSlotUntilNoneIsLeft) {
  for (int32_t slot = 0; slot < 8; ++slot) EXPECT_EQ(manager_.Play("logo", 0, -1), slot);
  EXPECT_EQ(paths_.front(), "movie/webm/logo.webm");
  test::OutputCapture capture;
  EXPECT_EQ(manager_.Play("logo", 0, -1), -1);
  EXPECT_EQ(capture.Debugger(), "動画再生の空きがありません\n");
  // Eight paths for nine calls: the refused one never reached a player's Open.
  EXPECT_EQ(paths_.size(), 8u);
  EXPECT_EQ(g_deleted, 0);
}

TEST_F(VideoManagerTest, ABusyOrUnknownHandleIsRefusedAndTheRunningMovieKept) {
  ASSERT_EQ(manager_.Play("first", 0, 3), 3);
  vrx::video::Player* running = manager_.GetPlayer(3);
  running->Play();
  {
    test::OutputCapture capture;
    EXPECT_EQ(manager_.Play("second", 0, 3), -1);
    EXPECT_EQ(capture.Debugger(), "指定ハンドルで既に動画が再生されています(3)\n");
  }
  EXPECT_EQ(manager_.GetPlayer(3), running);
  EXPECT_FALSE(running->IsStopped());
  // Slots run from 0 to 7, so 8 is the first past the end; -2 lies just below -1, which asks for a
  // free slot.
  for (int32_t handle : {8, -2, 1000}) {
    EXPECT_EQ(manager_.Play("third", 0, handle), -1) << handle;
    EXPECT_EQ(manager_.GetPlayer(handle), nullptr) << handle;
  }
  EXPECT_EQ(paths_.size(), 1u);
  // A movie that does not open leaves its slot free.
  EXPECT_EQ(manager_.Play("bad", 0, 5), -1);
  EXPECT_EQ(manager_.GetPlayer(5), nullptr);
  // The one deletion is the player that failed to open "bad"; the running one is untouched.
  EXPECT_EQ(g_deleted, 1);
}

TEST_F(VideoManagerTest, AClosedPlayerGoesAtTheNextUpdateAndAFinishedOneStays) {
  ASSERT_EQ(manager_.Play("a", 0, -1), 0);
  ASSERT_EQ(manager_.Play("b", 0, -1), 1);
  manager_.GetPlayer(0)->Play();
  manager_.GetPlayer(0)->Stop();  // as a movie that played to its end
  manager_.GetPlayer(1)->Close();
  // Close leaves the player in its slot, so the pointer stays available until UpdateAll removes
  // it.
  EXPECT_NE(manager_.GetPlayer(1), nullptr);
  manager_.UpdateAll(1.0f / 30.0f);
  EXPECT_EQ(manager_.GetPlayer(1), nullptr);
  EXPECT_EQ(g_deleted, 1);
  ASSERT_NE(manager_.GetPlayer(0), nullptr);
  EXPECT_TRUE(manager_.GetPlayer(0)->IsStopped());
  // Slot 0 is still held by the stopped movie, so the first free slot is 1.
  EXPECT_EQ(manager_.Play("c", 0, -1), 1);
  // Stop and Play reach every player.
  manager_.PlayAll();
  EXPECT_FALSE(manager_.GetPlayer(0)->IsStopped());
  EXPECT_FALSE(manager_.GetPlayer(1)->IsStopped());
  manager_.StopAll();
  EXPECT_TRUE(manager_.GetPlayer(1)->IsStopped());
}

TEST_F(VideoManagerTest, TheWebMPlayerIsTheDefaultAndAMissingFileFailsItsPlay) {
  vrx::video::Manager manager;
  manager.movieFolder = "movie";
  test::OutputCapture capture;
  EXPECT_EQ(manager.Play("no_such_movie", 0, -1), -1);
  EXPECT_EQ(capture.Debugger(), "VideoPlayerImplWebM: Failed to open movie/webm/no_such_movie.webm\n");
  EXPECT_EQ(manager.GetPlayer(0), nullptr);
}

// Such a movie cannot be opened, and says so as every movie that cannot be opened does.
TEST_F(VideoManagerTest, NamesThatLeaveTheMovieFolderAreRefusedBeforeAnyOpen) {
  // The last name goes down one folder and up two, so it ends outside although it starts inside.
  for (const char* name : {"../x", "/abs/x", "a/../../x"}) {
    SCOPED_TRACE(name);
    test::OutputCapture capture;
    EXPECT_EQ(manager_.Play(name, 0, 0), -1);
    EXPECT_EQ(manager_.GetPlayer(0), nullptr);
    EXPECT_EQ(capture.Debugger(), "VideoPlayerImplWebM: Failed to open movie/webm/" + std::string(name) + ".webm\n");
  }
  EXPECT_TRUE(paths_.empty());
  // The refusals left slot 0 free, and a subfolder inside the movie folder is allowed.
  EXPECT_EQ(manager_.Play("sub/logo", 0, 0), 0);
  EXPECT_EQ(paths_.back(), "movie/webm/sub/logo.webm");
}

}  // namespace

}  // namespace video_manager_test
