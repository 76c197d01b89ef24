// The boot logos: the wait for the loading screen, the two movies with their sounds and the pause
// between them, a skip that drops the pause, and movies that cannot be played.
#include "application/application_boot_logos.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/video/video_manager.h"
#include "support/movie_test_player.h"
#include "application/application_now_loading.h"
#include "tenvo/support/sound_fixture.h"
#include "ui/manager/ui_manager.h"

namespace application_boot_logos_test {
namespace {

using tenvo::BootLogos;

// Exact in binary.
constexpr float kFrame = 0.25f;

struct MovieStart {
  std::string name;
  int frame;
};
std::vector<MovieStart>* g_starts = nullptr;
int g_frame = 0;

movie_test::FrameTexture g_frameTexture(64, 36);

// A movie lasting half a second.
class HalfSecondMovie : public movie_test::Player {
 public:
  HalfSecondMovie() { frame = &g_frameTexture; }
  bool Open(const char* path, uint32_t) override {
    const std::string text = path;
    const std::string prefix = "movie/webm/";
    EXPECT_EQ(text.rfind(prefix, 0), 0u) << text;
    g_starts->push_back({text.substr(prefix.size(), text.size() - prefix.size() - 5), g_frame});
    return true;
  }
  void Update(float dt) override {
    if (!playing) return;
    remaining_ -= dt;
    if (remaining_ <= 0.0f) playing = false;
  }

 private:
  float remaining_ = 0.5f;
};

vrx::video::Player* CreateMovie() { return new HalfSecondMovie(); }

class BootLogosTest : public sound_test::SoundFixture {
 protected:
  void SetUp() override {
    SoundFixture::SetUp();
    LoadSETable({sound_test::SERow(40394, "maker_logo"), sound_test::SERow(5000, "publisher_logo")});
    g_starts = &starts_;
    g_frame = 0;
    video_.movieFolder = "movie";
    vrx::video::Manager::SetInstance(&video_);
    tenvo::ui::Manager::SetInstance(&gameUi_);
  }
  void TearDown() override {
    tenvo::NowLoading::SetInstance(nullptr);
    tenvo::ui::Manager::SetInstance(nullptr);
    vrx::video::Manager::SetInstance(nullptr);
    g_starts = nullptr;
    SoundFixture::TearDown();
  }

  // One frame in the order of the application: the logos, the game UI, then the movie players.
  void Frame() {
    ++g_frame;
    logos_.Update(kFrame);
    gameUi_.Update(kFrame);
    video_.UpdateAll(kFrame);
  }

  int RunToEnd() {
    int frames = 0;
    while (!logos_.IsDone() && frames < 100) {
      Frame();
      ++frames;
    }
    return frames;
  }

  std::vector<MovieStart> starts_;
  vrx::video::Manager video_;
  tenvo::ui::Manager gameUi_;
  BootLogos logos_;
};

TEST_F(BootLogosTest, ThePublisherLogoThenASecondThenTheMakerLogo) {
  video_.SetPlayerCreator(CreateMovie);
  RunToEnd();
  ASSERT_TRUE(logos_.IsDone());
  ASSERT_EQ(starts_.size(), 2u);
  EXPECT_EQ(starts_[0].name, "pardelle_logo");
  EXPECT_EQ(starts_[1].name, "vesmar_logo");
  // The first movie (frame 2) ends on frame 3, the display sees it on frame 4, ends on frame 5
  // (no fade manager to fade with) and closes on frame 6, the logo leaves on frame 7; the pause
  // counts four frames of 0.25 s and ends on frame 12; the maker's on 13.
  EXPECT_EQ(starts_[1].frame - starts_[0].frame, 11);
  EXPECT_EQ(gameUi_.GetMovieHandle(), -1);
  // Each logo plays its sound effect once, as its movie starts.
  const std::vector<sound_test::Play> plays = Plays();
  ASSERT_EQ(plays.size(), 2u);
  EXPECT_EQ(plays[0].name, "publisher_logo");
  EXPECT_EQ(plays[1].name, "maker_logo");
}

TEST_F(BootLogosTest, SkippingThePublisherLogoDropsThePause) {
  video_.SetPlayerCreator(CreateMovie);
  Frame();  // the loading screen is gone
  Frame();  // the publisher's logo starts
  ASSERT_EQ(gameUi_.GetMovieHandle(), 0);
  gameUi_.SkipMovie();
  EXPECT_EQ(video_.GetPlayer(0), nullptr);
  RunToEnd();
  ASSERT_EQ(starts_.size(), 2u);
  EXPECT_EQ(starts_[1].frame - starts_[0].frame, 2);
  EXPECT_EQ(logos_.skipped, 1);
}

TEST_F(BootLogosTest, MoviesThatCannotPlayCountAsFinished) {
  // No movie player: every Play answers -1.
  video_.SetPlayerCreator([]() -> vrx::video::Player* { return nullptr; });
  const int frames = RunToEnd();
  EXPECT_TRUE(logos_.IsDone());
  EXPECT_EQ(logos_.movieHandle, -1);
  // The wait, the publisher, five frames of the one-second pause, the maker and the done state.
  EXPECT_EQ(frames, 9);
  // The sounds play without their movies.
  EXPECT_EQ(Plays().size(), 2u);

  // All eight slots taken: -1 as well.
  video_.SetPlayerCreator(CreateMovie);
  for (vrx::video::Player*& player : video_.players) player = new HalfSecondMovie();
  EXPECT_EQ(video_.Play("pardelle_logo", 0), -1);
}

TEST_F(BootLogosTest, TheLogosWaitForTheLoadingScreenToBeGone) {
  video_.SetPlayerCreator(CreateMovie);
  tenvo::NowLoading loading;
  tenvo::NowLoading::SetInstance(&loading);
  loading.stateMachine.stack[0] = {tenvo::NowLoading::kStateClosing, tenvo::NowLoading::kStateClosing, 1};
  for (int i = 0; i < 8; ++i) Frame();
  EXPECT_TRUE(starts_.empty());
  loading.stateMachine.stack[0] = {tenvo::NowLoading::kStateHidden, tenvo::NowLoading::kStateHidden, 1};
  Frame();
  Frame();
  ASSERT_EQ(starts_.size(), 1u);
  // Each logo asks the loading screen to close as it starts.
  EXPECT_EQ(loading.finished, 1);
  tenvo::NowLoading::SetInstance(nullptr);
}

}  // namespace
}  // namespace application_boot_logos_test
