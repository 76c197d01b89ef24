// The fade and movie commands: layer fades and the capture cross-fade with their waits, and
// movies played, shown, stopped and waited for on the movie manager's handles.
#include "script/staging/script_command_fade.h"
#include "script/staging/script_command_movie.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/ui/ui_manager.h"
#include "core/ui/ui_sprite.h"
#include "core/video/video_manager.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "graphics/post/graphics_screen_filters.h"
#include "support/movie_test_player.h"
#include "tenvo/support/staging_command_fixture.h"
#include "ui/staging/ui_fade_manager.h"
#include "ui/manager/ui_manager.h"

namespace script_command_fade_movie_test {
namespace {

using tenvo::FadeManager;
using tenvo::script::Thread;
using vrx::script::Value;

constexpr uint32_t kFadeGroup = 4;
constexpr uint32_t kMovieGroup = 8;

// Plays for a number of updates, then stops at its end; a name with "nostart" opens but does not
// start.
class TimedPlayer : public movie_test::Player {
 public:
  bool Open(const char* path, uint32_t) override {
    refuseStart = std::string(path).find("nostart") != std::string::npos;
    return std::string(path).find("missing") == std::string::npos;
  }
  bool Play() override {
    if (refuseStart) return false;
    return movie_test::Player::Play();
  }
  void Update(float) override {
    if (playing && --framesLeft <= 0) playing = false;
  }
  int framesLeft = 3;
  bool refuseStart = false;
};

vrx::video::Player* CreateTimedPlayer() { return new TimedPlayer(); }

class FadeMovieCommandTest : public staging_test::StagingCommandFixture {
 protected:
  void SetUp() override {
    StagingCommandFixture::SetUp();
    ui_ = std::make_unique<vrx::ui::Manager>();
    vrx::ui::Manager::SetInstance(ui_.get());
    fades_ = std::make_unique<FadeManager>();
    FadeManager::SetInstance(fades_.get());
    fades_->Initialize();
    tenvo::ui::Manager::SetInstance(&gameUi_);
    video_.movieFolder = "movie";
    video_.SetPlayerCreator(CreateTimedPlayer);
    vrx::video::Manager::SetInstance(&video_);
    capture_ = Field().sceneRenderer.GetCrossFade();
    ASSERT_NE(capture_, nullptr);
  }
  void TearDown() override {
    vrx::video::Manager::SetInstance(nullptr);
    video_.DeleteAllPlayers();
    // The game UI's widgets hold sprites of the framework's layouts: they go first.
    gameUi_.Finalize();
    tenvo::ui::Manager::SetInstance(nullptr);
    FadeManager::SetInstance(nullptr);
    fades_.reset();
    vrx::ui::Manager::SetInstance(nullptr);
    ui_.reset();
    StagingCommandFixture::TearDown();
  }

  vrx::ui::Sprite& Layer(int layer) { return *fades_->layers[layer].sprite; }
  // A frame of the fades: the UI's tweens and the capture fade.
  void FadeFrame(float dt) {
    ui_->Update(dt);
    fades_->Update(dt);
  }
  // A frame of the movies: the players, then the UI's movie display.
  void MovieFrame() {
    video_.UpdateAll(1.0f / 30.0f);
    gameUi_.Update(1.0f / 30.0f);
  }

  std::unique_ptr<vrx::ui::Manager> ui_;
  std::unique_ptr<FadeManager> fades_;
  tenvo::ui::Manager gameUi_;
  vrx::video::Manager video_;
  tenvo::graphics::CrossFadeRenderer* capture_ = nullptr;
};

TEST_F(FadeMovieCommandTest, LayerFadesAndTheirWaits) {
  ASSERT_NE(fades_->layers[1].sprite, nullptr);
  Start(kFadeGroup, 0, {"0", "0", "1.0", "1"});
  EXPECT_FLOAT_EQ(Layer(1).alpha.current, 1.0f);
  EXPECT_FLOAT_EQ(Layer(1).color.current.x, 0.0f);
  Thread* thread = Start(kFadeGroup, 1, {"1"});
  EXPECT_FALSE(Waiting(thread));
  EXPECT_TRUE(WentOn(thread));

  Start(kFadeGroup, 0, {"0", "1", "1.0", "0"});
  Start(kFadeGroup, 0, {"0.5", "1", "0.0", "0"});
  EXPECT_FLOAT_EQ(Layer(0).color.current.y, 1.0f);
  thread = Start(kFadeGroup, 1, {"0"});
  EXPECT_TRUE(Waiting(thread));
  FadeFrame(0.25f);
  thread->Run(0.0f);
  EXPECT_TRUE(Waiting(thread));
  EXPECT_FLOAT_EQ(Layer(0).alpha.current, 0.5f);
  FadeFrame(0.25f);
  thread->Run(0.0f);
  EXPECT_FALSE(Waiting(thread));
  EXPECT_FLOAT_EQ(Layer(0).alpha.current, 0.0f);

  // A layer the manager lacks changes nothing and waits on nothing but the capture fade.
  Start(kFadeGroup, 0, {"1.0", "0", "1.0", "5"});
  for (const char* layer : {"5", "-1"}) EXPECT_FALSE(Waiting(Start(kFadeGroup, 1, {layer})));
}

TEST_F(FadeMovieCommandTest, CaptureFadesWaitForTheirFrameAndTheirTween) {
  // Without a capture record there is nothing to wait for.
  EXPECT_FALSE(Waiting(Start(kFadeGroup, 2, {})));
  fades_->fadeTarget = &Field().fadeParameter;

  Start(kFadeGroup, 0, {"0", "2", "0", "0"});
  EXPECT_FLOAT_EQ(Field().fadeParameter.value, 0.0f);
  EXPECT_FALSE(fades_->IsCaptureFading());

  capture_->captured = true;
  Start(kFadeGroup, 0, {"1.0", "2", "0", "0"});
  EXPECT_TRUE(capture_->captureRequest);
  EXPECT_FALSE(capture_->captured);
  EXPECT_FLOAT_EQ(Field().fadeParameter.value, 1.0f);
  Thread* captureWait = Start(kFadeGroup, 2, {});
  EXPECT_TRUE(Waiting(captureWait));
  Thread* fadeWait = Start(kFadeGroup, 1, {"5"});
  EXPECT_TRUE(Waiting(fadeWait));
  capture_->captured = true;  // the renderer took the frame
  captureWait->Run(0.0f);
  EXPECT_FALSE(Waiting(captureWait));
  FadeFrame(0.5f);
  fadeWait->Run(0.0f);
  EXPECT_TRUE(Waiting(fadeWait));
  FadeFrame(0.5f);
  fadeWait->Run(0.0f);
  EXPECT_FALSE(Waiting(fadeWait));
  EXPECT_FLOAT_EQ(Field().fadeParameter.value, 0.0f);
  fades_->fadeTarget = nullptr;
}

TEST_F(FadeMovieCommandTest, AShownMovieIsWaitedForUntilItsLastPictureAndItsHandleFreed) {
  Start(kMovieGroup, 0, {"\"intro\"", "0", "0"});
  ASSERT_NE(video_.GetPlayer(0), nullptr);
  EXPECT_FALSE(video_.GetPlayer(0)->IsStopped());
  EXPECT_EQ(gameUi_.GetMovieHandle(), 0);
  Thread* thread = Start(kMovieGroup, 2, {"0"});
  EXPECT_TRUE(Waiting(thread));
  for (int frame = 0; frame < 3 && Waiting(thread); ++frame) {
    MovieFrame();
    thread->Run(0.0f);
  }
  EXPECT_FALSE(Waiting(thread));
  EXPECT_TRUE(WentOn(thread));
  EXPECT_EQ(gameUi_.GetMovieHandle(), -1);
  video_.UpdateAll(0.0f);
  EXPECT_EQ(video_.GetPlayer(0), nullptr);

  // Unseen: the display is not asked, and the wait is for the player alone.
  Start(kMovieGroup, 0, {"\"intro\"", "1", "4"});
  EXPECT_EQ(gameUi_.GetMovieHandle(), -1);
  thread = Start(kMovieGroup, 2, {"1"});
  EXPECT_TRUE(Waiting(thread));
  static_cast<TimedPlayer*>(video_.GetPlayer(1))->playing = false;
  thread->Run(0.0f);
  EXPECT_FALSE(Waiting(thread));
  EXPECT_EQ(video_.GetPlayer(1), nullptr);
}

TEST_F(FadeMovieCommandTest, FailedStartsAreReportedAndBadHandlesIgnored) {
  Start(kMovieGroup, 0, {"\"intro\"", "2", "4"});
  vrx::video::Player* running = video_.GetPlayer(2);
  ASSERT_NE(running, nullptr);
  // A busy handle, a missing file, a refused name and a player that does not start.
  for (const char* name : {"\"intro\"", "\"missing\"", "\"../x\"", "\"nostart\""}) {
    SCOPED_TRACE(name);
    const std::string handle = std::string(name) == "\"intro\"" ? "2" : "3";
    const Thread* thread = Start(kMovieGroup, 0, {name, handle, "0"});
    EXPECT_TRUE(WentOn(thread));
    EXPECT_EQ(video_.GetPlayer(3), nullptr);
  }
  EXPECT_EQ(video_.GetPlayer(2), running);
  EXPECT_FALSE(running->IsStopped());
  EXPECT_EQ(gameUi_.GetMovieHandle(), -1);
  // Handles outside 0-7 do nothing.
  for (const char* handle : {"8", "-1"}) {
    EXPECT_FALSE(Waiting(Start(kMovieGroup, 0, {"\"intro\"", handle, "0"})));
    EXPECT_FALSE(Waiting(Start(kMovieGroup, 1, {handle})));
    EXPECT_FALSE(Waiting(Start(kMovieGroup, 2, {handle})));
  }
  for (uint32_t slot = 3; slot < vrx::video::Manager::kPlayerCount; ++slot) EXPECT_EQ(video_.GetPlayer(slot), nullptr);
}

TEST_F(FadeMovieCommandTest, StopEndsOnItsSecondCallAndFreesTheHandle) {
  Thread* thread = Start(kMovieGroup, 1, {"4"});
  EXPECT_TRUE(Waiting(thread));
  thread->Run(0.0f);
  EXPECT_FALSE(Waiting(thread));

  Start(kMovieGroup, 0, {"\"intro\"", "4", "0"});
  thread = Start(kMovieGroup, 1, {"4"});
  EXPECT_TRUE(Waiting(thread));
  EXPECT_TRUE(video_.GetPlayer(4)->IsStopped());
  MovieFrame();  // the display sees the stopped player and closes
  thread->Run(0.0f);
  EXPECT_FALSE(Waiting(thread));
  Start(kMovieGroup, 0, {"\"intro\"", "4", "0"});
  ASSERT_NE(video_.GetPlayer(4), nullptr);
  EXPECT_FALSE(video_.GetPlayer(4)->IsStopped());
}

}  // namespace
}  // namespace script_command_fade_movie_test
