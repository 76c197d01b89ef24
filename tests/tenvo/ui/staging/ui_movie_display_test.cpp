// The movie display through the game UI manager: movies that cannot show end at once, the frame
// texture on the sprite, the skip inputs by flag, the closing fade or its absence, and the frame
// rate held at 30 and given back as it was, also when a reset ends the movie.
#include "ui/staging/ui_movie_display.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "core/app/framework.h"
#include "core/input/input_records.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_manager.h"
#include "core/ui/ui_sprite.h"
#include "core/video/video_manager.h"
#include "support/movie_test_player.h"
#include "tenvo/support/fake_input.h"
#include "tenvo/support/game_fixture.h"
#include "ui/staging/ui_fade_manager.h"
#include "ui/manager/ui_manager.h"

namespace ui_movie_display_test {
namespace {

using tenvo::ui::MovieDisplay;

// Neither code appears in the tables of fixed skip inputs further down, so a skip by 200 or 280
// can only come through MovieBindings.
constexpr int32_t kSkipKey = 200;
constexpr int32_t kSkipPad = 280;
// A quarter second is exact in binary, so a fade of 0.5 s takes exactly two frames with no
// rounding drift.
constexpr float kDt = 0.25f;

// Shared by the players that have a frame. Its size of 640 by 360 is what the sprite's texture
// rectangle is compared with.
movie_test::FrameTexture g_movieFrame(640, 360);
// Read when a player is created, so it must be set before video_.Play. Being global, it outlives a
// test, which is why SetUp puts it back to true.
bool g_withTexture = true;

vrx::video::Player* CreateMoviePlayer() {
  auto* player = new movie_test::Player();
  if (g_withTexture) player->frame = &g_movieFrame;
  return player;
}

// Answers for the movie skip action alone; other actions get an empty set of inputs.
tenvo::ActionInputs MovieBindings(int32_t action) {
  return action == tenvo::ui::Manager::kActionMovieSkip ? tenvo::ActionInputs{kSkipKey, -1, kSkipPad} : tenvo::ActionInputs{};
}

class MovieDisplayTest : public game_test::GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    vrx::Framework::SetInstance(&framework_);
    vrx::video::Manager::SetInstance(&video_);
    vrx::Input::SetInstance(&input_);
    // Has to be in place before the first Play, which needs it to make a player.
    video_.SetPlayerCreator(CreateMoviePlayer);
    gameUi_.actionBindings = MovieBindings;
    g_withTexture = true;
  }
  void DestroyGameObjects() override {
    // The game UI goes first, while the fade, input, video and framework singletons are still
    // registered: ending a movie closes its player and restores the frame rate limit through them.
    gameUi_.Finalize();
    tenvo::FadeManager::SetInstance(nullptr);
    fades_.reset();
    vrx::Input::SetInstance(nullptr);
    vrx::video::Manager::SetInstance(nullptr);
    vrx::Framework::SetInstance(nullptr);
  }
  // Called by the fade test alone. The other tests run without a fade manager, so a display shown
  // with flags 0 must also manage to close when there is none.
  void UseFadeManager() {
    fades_ = std::make_unique<tenvo::FadeManager>();
    tenvo::FadeManager::SetInstance(fades_.get());
    fades_->Initialize();
  }
  // A playing movie in a new slot, shown with the flags.
  int32_t Show(uint32_t flags) {
    // A handle by itself is not a running movie: the player has to be started as well, since the
    // display takes a player that is not playing for a finished one.
    const int32_t handle = video_.Play("clip", 0);
    if (vrx::video::Player* player = video_.GetPlayer(handle)) player->Play();
    gameUi_.ShowMovie(handle, flags);
    return handle;
  }
  // The game UI runs before the UI, so a fade started by the display already advances in the same
  // frame.
  void Frame() {
    gameUi_.Update(kDt);
    ui_->Update(kDt);
  }
  // Frames until the display is gone; how many it took.
  int RunToClose() {
    // The cap of 50 frames keeps a display that never closes from hanging the test; the count
    // returned is then 50.
    int frames = 0;
    while (gameUi_.movieDisplay != nullptr && frames < 50) {
      Frame();
      ++frames;
    }
    return frames;
  }
  // The cast holds because CreateMoviePlayer makes no other type. Call it while the slot is open;
  // once the display has closed it, GetPlayer returns null.
  void Stop(int32_t handle) { static_cast<movie_test::Player*>(video_.GetPlayer(handle))->playing = false; }

  vrx::Framework framework_{nullptr};
  vrx::video::Manager video_;
  test::FakeInput input_;
  std::unique_ptr<tenvo::FadeManager> fades_;
};

TEST_F(MovieDisplayTest, AMovieThatCannotShowEndsAtOnceWithTheFrameRateUntouched) {
  // 77 differs from the 30 a running movie sets, so even a brief change that was not undone would
  // show.
  framework_.frameRateLimit = 77;
  g_withTexture = false;
  const int32_t noTexture = video_.Play("clip", 0);
  // Three ways to have nothing to show: no handle, a slot in which nothing was played, and a
  // player without a frame texture. The display is still created, but stays hidden and is gone
  // after one frame.
  for (const int32_t handle : {-1, 5, noTexture}) {
    gameUi_.ShowMovie(handle, 0);
    ASSERT_NE(gameUi_.movieDisplay, nullptr);
    EXPECT_EQ(gameUi_.movieDisplay->GetLayout()->visible, 0) << handle;
    Frame();
    EXPECT_EQ(gameUi_.movieDisplay, nullptr) << handle;
    EXPECT_EQ(gameUi_.GetMovieHandle(), -1) << handle;
    EXPECT_EQ(framework_.frameRateLimit, 77u) << handle;
  }
  // The slot that held a player without a frame is closed.
  EXPECT_EQ(video_.GetPlayer(noTexture), nullptr);
}

TEST_F(MovieDisplayTest, TheFrameShowsOnTheSpriteOfItsLayerAndGroup) {
  ASSERT_TRUE(ui_->AddRenderLayer(0, "default", 16, 0));
  ASSERT_TRUE(ui_->AddRenderLayer(95, "message", 16, 0));
  struct Case {
    uint32_t flags;
    int32_t layer;
    uint32_t groups;
  } cases[] = {{0, 0, 1}, {MovieDisplay::kFlagMessageLayer, 95, 1}, {MovieDisplay::kFlagGroup2, 0, 2}};
  // The two flags act independently: one moves the root to layer 95 and keeps group 1, the other
  // changes the group and keeps layer 0.
  for (const Case& c : cases) {
    const int32_t handle = Show(c.flags);
    // This reference and the sprite's are valid until RunToClose, which destroys the display, so
    // the checks on them come before it.
    const MovieDisplay& display = *gameUi_.movieDisplay;
    EXPECT_EQ(gameUi_.GetMovieHandle(), handle);
    const vrx::ui::Sprite& sprite = *display.GetSprite();
    EXPECT_EQ(sprite.texture, &g_movieFrame);
    EXPECT_FLOAT_EQ(sprite.textureRect.z, 640.0f);
    EXPECT_FLOAT_EQ(sprite.textureRect.w, 360.0f);
    EXPECT_EQ(sprite.widescreenAnchor, 8);
    EXPECT_EQ(sprite.blend, 0);
    EXPECT_EQ(display.GetLayout()->visible, 1);
    EXPECT_EQ(display.GetLayout()->root->renderLayerId, c.layer) << c.flags;
    EXPECT_EQ(display.GetLayout()->groupMask, c.groups) << c.flags;
    EXPECT_EQ(framework_.frameRateLimit, 30u);
    Stop(handle);
    RunToClose();
    EXPECT_EQ(video_.GetPlayer(handle), nullptr) << c.flags;
  }
}

TEST_F(MovieDisplayTest, TheSkipInputsFollowTheFlags) {
  struct Input {
    int32_t code;
    bool alias;
  };
  // An input is matched by its code together with its alias flag. These four skip a movie unless
  // kFlagNoSkip is set.
  const Input always[] = {{27, true}, {273, false}, {kSkipKey, true}, {kSkipPad, false}};
  // These skip a movie only under kFlagAnyKey.
  const Input anyKey[] = {{13, true}, {256, true}, {257, true}, {258, true}, {5, true}, {6, true},
                          {263, false}, {264, false}, {265, false}, {266, false}};
  // Plays one movie with one input pressed for a single frame. The result is read before the
  // display closes, and a movie that was not skipped has to be stopped by hand, or RunToClose
  // would run into its cap.
  const auto skips = [&](uint32_t flags, const Input& input) {
    const int32_t handle = Show(flags);
    input_.states = {{{input.code, input.alias}, vrx::kKeyStatePressed}};
    Frame();
    input_.states.clear();
    const bool skipped = gameUi_.IsMovieSkipped();
    if (!skipped) Stop(handle);
    RunToClose();
    return skipped;
  };
  for (const Input& input : always) {
    EXPECT_TRUE(skips(0, input)) << input.code;
    EXPECT_TRUE(skips(MovieDisplay::kFlagAnyKey, input)) << input.code;
    // kFlagNoSkip wins when both flags are set.
    EXPECT_FALSE(skips(MovieDisplay::kFlagNoSkip | MovieDisplay::kFlagAnyKey, input)) << input.code;
  }
  for (const Input& input : anyKey) {
    EXPECT_FALSE(skips(0, input)) << input.code;
    EXPECT_TRUE(skips(MovieDisplay::kFlagAnyKey, input)) << input.code;
    EXPECT_FALSE(skips(MovieDisplay::kFlagNoSkip | MovieDisplay::kFlagAnyKey, input)) << input.code;
  }

  // An unskippable movie plays to its end whatever is held.
  const int32_t handle = Show(MovieDisplay::kFlagNoSkip | MovieDisplay::kFlagAnyKey);
  input_.states = {{{27, true}, vrx::kKeyStatePressed}, {{13, true}, vrx::kKeyStatePressed}};
  for (int i = 0; i < 5; ++i) Frame();
  EXPECT_EQ(gameUi_.movieDisplay->GetState(), MovieDisplay::kPlaying);
  Stop(handle);
  RunToClose();
  // Reaching the end of the movie does not count as a skip.
  EXPECT_FALSE(gameUi_.IsMovieSkipped());
}

TEST_F(MovieDisplayTest, TheEndFadesToBlackUnlessToldNotTo) {
  UseFadeManager();
  const vrx::ui::Sprite& fade = *fades_->layers[0].sprite;
  const int32_t quiet = Show(MovieDisplay::kFlagNoFade);
  Frame();
  Stop(quiet);
  Frame();  // the stop is seen
  Frame();  // the ending's first frame closes without a fade
  EXPECT_EQ(gameUi_.movieDisplay->GetState(), MovieDisplay::kEnding);
  // The target is still the 0 from Initialize, which shows that no fade was requested.
  EXPECT_FLOAT_EQ(fade.alpha.target, 0.0f);
  Frame();
  EXPECT_EQ(gameUi_.movieDisplay, nullptr);

  const int32_t faded = Show(0);
  Frame();
  Stop(faded);
  Frame();
  Frame();
  EXPECT_FLOAT_EQ(fade.alpha.target, 1.0f);
  EXPECT_FLOAT_EQ(fade.alpha.duration, 0.5f);
  EXPECT_FLOAT_EQ(fade.color.current.x, 0.0f);
  // The fade runs two frames of 0.25 s; the display closes on the frame after it has finished.
  Frame();
  EXPECT_NE(gameUi_.movieDisplay, nullptr);
  // The first of these two frames finds the fade finished and closes, the second removes the
  // display, just as one more frame was needed in the case without a fade.
  EXPECT_EQ(RunToClose(), 2);
  EXPECT_EQ(video_.GetPlayer(faded), nullptr);
}

TEST_F(MovieDisplayTest, TheFrameRateLimitInForceIsGivenBackAfterTheMovieAndAfterAReset) {
  // Both a limit of 0 and a nonzero one must come back as they were, so 0 cannot be treated as
  // "nothing saved".
  for (const uint32_t before : {0u, 45u}) {
    framework_.frameRateLimit = before;
    const int32_t handle = Show(MovieDisplay::kFlagNoFade);
    Frame();
    EXPECT_EQ(framework_.frameRateLimit, 30u);
    Stop(handle);
    RunToClose();
    EXPECT_EQ(framework_.frameRateLimit, before);

    // Here the movie is neither stopped nor run through its ending: Reset alone has to close the
    // player and restore the limit.
    const int32_t reset = Show(0);
    Frame();
    gameUi_.Reset();
    EXPECT_EQ(gameUi_.movieDisplay, nullptr);
    EXPECT_EQ(video_.GetPlayer(reset), nullptr);
    EXPECT_EQ(framework_.frameRateLimit, before);
  }
}

}  // namespace
}  // namespace ui_movie_display_test
