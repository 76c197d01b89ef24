// The time-limit display: its layout registered by a job of the loading thread, the digits, the
// alert below the threshold, pausing, the close with its fade, and a layout that cannot be had.
#include "ui/staging/ui_time_limit.h"

#include <gtest/gtest.h>

#include <string>

#include "core/ui/ui_animationclip.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_manager.h"
#include "core/ui/ui_text.h"
#include "tenvo/support/ui/staging_widget_fixture.h"
#include "ui/manager/ui_manager.h"

namespace ui_time_limit_test {
namespace {

using staging_test::Clip;
using staging_test::Node;
using tenvo::ui::TimeLimitController;

// Quarter seconds are exact in binary floating point, so counting down from 10.5 hits 10.0 exactly
// and the test of the threshold does not depend on rounding.
constexpr float kDt = 0.25f;

class TimeLimitTest : public staging_test::StagingWidgetFixture {
 protected:
  static void WriteTimeLimitLayout() {
    const std::string digits = Node(game_test::kTextType, "minute") + "," + Node(game_test::kTextType, "second") + "," +
                               Node(game_test::kTextType, "millisecond");
    // "alert" is the second clip, so it has index 1, which the tests use both for alertClip and
    // for players[1]. The three text nodes sit below "digits", not directly under the root.
    WriteLayout(TimeLimitController::kLayoutPath,
                staging_test::Layout(Node(game_test::kNullType, "digits", "", digits), Clip("large", 1.0f) + "," + Clip("alert", 0.5f)));
  }
  // A controller made as the open command makes it, stepped until shown.
  TimeLimitController& Open() {
    // The game UI takes over the controller: it steps it, deletes it at the end and sets the
    // pointer to null. The tests therefore never delete it.
    gameUi_.timeLimit = new TimeLimitController;
    // Frames of no length let the loading finish without using up clip or fade time. The limit of
    // five keeps a display that never gets shown from looping forever.
    for (int i = 0; i < 5 && gameUi_.timeLimit->GetState() != TimeLimitController::kShown; ++i) Frame(0.0f);
    EXPECT_EQ(gameUi_.timeLimit->GetState(), TimeLimitController::kShown);
    return *gameUi_.timeLimit;
  }
  static std::string Digits(const TimeLimitController& limit) {
    const TimeLimitController::Display& display = limit.GetDisplay();
    // The first operand has to be a std::string, since two char pointers cannot be joined with +.
    return std::string(display.minute->GetText()) + ":" + display.second->GetText() + ":" +
           display.millisecond->GetText();
  }
  static bool AlertPlaying(const TimeLimitController& limit) {
    const TimeLimitController::Display& display = limit.GetDisplay();
    // Usable only when the display is shown and the clip was found: a negative index would become
    // a huge one in the cast.
    return (display.layout->players[static_cast<uint64_t>(display.alertClip)].flags & vrx::ui::kClipPlaying) != 0;
  }
};

TEST_F(TimeLimitTest, TheLayoutIsRegisteredByAJobOfTheLoadingThreadThenShownTransparent) {
  WriteTimeLimitLayout();
  test::LoadingThreadHarness hold;
  // Holding the worker keeps the registration pending, so the loading state can be observed
  // without a race.
  hold.Hold(*loading_);
  gameUi_.timeLimit = new TimeLimitController;
  TimeLimitController& limit = *gameUi_.timeLimit;
  EXPECT_TRUE(limit.IsLoading());
  gameUi_.Update(0.0f);
  // The job waits in group 8 behind the held worker; the display waits for it.
  EXPECT_FALSE(loading_->IsGroupDone(TimeLimitController::kJobGroupMask));
  gameUi_.Update(0.0f);
  EXPECT_EQ(limit.GetState(), TimeLimitController::kLoading);
  // The instance is made only after the template is registered, so code that reads the display
  // during loading has to expect null.
  EXPECT_EQ(limit.GetDisplay().layout, nullptr);
  hold.Release();
  // Waits for the queued work after the release; otherwise the two frames below might still find
  // the job running.
  test::LoadingThreadHarness::Drain(*loading_);
  Frame(0.0f);
  Frame(0.0f);
  EXPECT_EQ(limit.GetState(), TimeLimitController::kShown);
  const TimeLimitController::Display& display = limit.GetDisplay();
  ASSERT_NE(display.layout, nullptr);
  EXPECT_EQ(display.layout->id, TimeLimitController::kLayoutId);
  // The display is shown transparent, so nothing is seen until Start sets the time, the place and
  // the fade.
  EXPECT_FLOAT_EQ(display.layout->root->alpha.current, 0.0f);
  EXPECT_EQ(display.alertClip, 1);
  EXPECT_TRUE(display.layout->IsAnimationClipPlaying("large"));
  ASSERT_NE(display.millisecond, nullptr);

  // Start places the display at once and fades it in.
  limit.Start(75.5f, 10.0f, 300.0f, 40.0f);
  // The position is read from current with no frame in between, while the alpha is still only a
  // target, reached over 0.2 seconds.
  EXPECT_FLOAT_EQ(display.layout->root->translation.current.x, 300.0f);
  EXPECT_FLOAT_EQ(display.layout->root->alpha.target, 1.0f);
  EXPECT_FLOAT_EQ(display.layout->root->alpha.duration, 0.2f);
}

TEST_F(TimeLimitTest, TheDigitsShowMinutesSecondsAndHundredths) {
  WriteTimeLimitLayout();
  TimeLimitController& limit = Open();
  struct Case {
    float time;
    const char* digits;
  } cases[] = {{75.5f, "01:15:50"}, {59.75f, "00:59:75"}, {6000.25f, "100:00:25"}, {0.0f, "00:00:00"}, {-3.0f, "00:00:00"}};
  // For 75.5 the parts are 1 minute, 15 seconds and 0.5 * 100 = 50 hundredths. At 6000.25 the
  // minutes grow to three digits instead of wrapping, and negative time is shown as zero. The
  // digits are read right after Start, so they do not wait for a frame.
  for (const Case& c : cases) {
    limit.Start(c.time, 0.0f, 0.0f, 0.0f);
    EXPECT_EQ(Digits(limit), c.digits) << c.time;
  }
}

TEST_F(TimeLimitTest, TheAlertStartsBelowTheThresholdAndRepeatsPastZero) {
  WriteTimeLimitLayout();
  TimeLimitController& limit = Open();
  // The second argument is the alert threshold; 10.5 leaves two frames before the time reaches it.
  limit.Start(10.5f, 10.0f, 0.0f, 0.0f);
  EXPECT_FALSE(AlertPlaying(limit));
  Frame(kDt);  // 10.25
  Frame(kDt);  // 10.0: not below yet
  EXPECT_FALSE(AlertPlaying(limit));
  Frame(kDt);  // 9.75
  EXPECT_TRUE(AlertPlaying(limit));
  // The clip of 0.5 s ends after two frames and starts again on the next one.
  Frame(kDt);
  // The alert began on the frame that reached 9.75 and got 0.25 there; this frame takes it to 0.5,
  // its end.
  EXPECT_FALSE(AlertPlaying(limit));
  Frame(kDt);
  EXPECT_TRUE(AlertPlaying(limit));
  const TimeLimitController::Display& display = limit.GetDisplay();
  // One frame's worth of time shows that the clip was rewound to 0 before it ran again.
  EXPECT_FLOAT_EQ(display.layout->players[1].time, kDt);
  // Five frames have left 9.25 seconds, which 37 more use up. The other 13 show that the time
  // stays at zero and does not go negative.
  for (int i = 0; i < 50; ++i) Frame(kDt);
  EXPECT_FLOAT_EQ(display.remaining, 0.0f);
  EXPECT_EQ(Digits(limit), "00:00:00");
  // The alert is playing on odd frames since Start (3, 5, 7 and so on). This is frame 5 + 50 = 55,
  // so changing the loop by one frame would turn this check around.
  EXPECT_TRUE(AlertPlaying(limit));
  // A new start rewinds and stops the alert.
  limit.Start(30.0f, 10.0f, 0.0f, 0.0f);
  EXPECT_FALSE(AlertPlaying(limit));
}

TEST_F(TimeLimitTest, PausingFreezesTheDigitsAndTheTimeIsUpOnlyAtZero) {
  WriteTimeLimitLayout();
  TimeLimitController& limit = Open();
  limit.Start(1.0f, 0.0f, 0.0f, 0.0f);
  Frame(kDt);
  limit.Pause();
  // These frames add up to 2 seconds, well over the 0.75 left, so a countdown that still ran would
  // have reached zero.
  for (int i = 0; i < 8; ++i) Frame(kDt);
  EXPECT_EQ(Digits(limit), "00:00:75");
  EXPECT_FALSE(limit.IsTimeUp());
  // A new Start also ends the pause: the two frames after it bring 0.5 down to exactly 0.
  limit.Start(0.5f, 0.0f, 0.0f, 0.0f);
  Frame(kDt);
  EXPECT_FALSE(limit.IsTimeUp());
  Frame(kDt);
  EXPECT_TRUE(limit.IsTimeUp());
}

TEST_F(TimeLimitTest, ClosingFadesOutThenTheDisplayGoesWithItsTemplate) {
  WriteTimeLimitLayout();
  TimeLimitController& limit = Open();
  limit.Start(20.0f, 0.0f, 0.0f, 0.0f);
  limit.Close();
  // Steps of 0.1 are finer than the fade of 0.2, so the closing state can be seen before the
  // display is gone.
  Frame(0.1f);
  EXPECT_EQ(limit.GetState(), TimeLimitController::kClosing);
  EXPECT_FLOAT_EQ(limit.GetDisplay().layout->root->alpha.target, 0.0f);
  EXPECT_FLOAT_EQ(limit.GetDisplay().layout->root->alpha.duration, 0.2f);
  // The countdown runs on while the display closes.
  EXPECT_FLOAT_EQ(limit.GetDisplay().remaining, 19.9f);
  Frame(0.1f);
  Frame(0.1f);
  // The controller outlives the fade time by a frame: it is still there after 0.3 seconds and goes
  // on the fourth step. Callers have to check the pointer, not assume a fixed delay.
  ASSERT_NE(gameUi_.timeLimit, nullptr);
  Frame(0.1f);
  EXPECT_EQ(gameUi_.timeLimit, nullptr);
  // No instance can be created any more, so closing unregistered the template as well as releasing
  // the layout.
  EXPECT_EQ(ui_->CreateLayout(TimeLimitController::kLayoutId, 1, false), nullptr);
}

TEST_F(TimeLimitTest, ALayoutThatCannotBeHadEndsTheDisplaySoThatTheOpenCommandGoesOn) {
  // This test writes no layout file, so the job runs but its registration fails.
  gameUi_.timeLimit = new TimeLimitController;
  // The worker waits until the first step has queued the registration and looked for it.
  test::LoadingThreadHarness hold;
  hold.Hold(*loading_);
  gameUi_.Update(0.0f);
  hold.Release();
  test::LoadingThreadHarness::Drain(*loading_);
  Frame(0.0f);
  ASSERT_NE(gameUi_.timeLimit, nullptr);
  // The state is still kLoading while IsLoading already answers false, so whoever waits on
  // IsLoading is let go one frame before the controller is deleted.
  EXPECT_EQ(gameUi_.timeLimit->GetState(), TimeLimitController::kLoading);
  EXPECT_FALSE(gameUi_.timeLimit->IsLoading());
  Frame(0.0f);
  EXPECT_EQ(gameUi_.timeLimit, nullptr);
  const std::string log = Logged();
  EXPECT_NE(log.find("UIレイアウトがロードできませんでした(layout/time_limit.lay)"), std::string::npos) << log;
}

}  // namespace
}  // namespace ui_time_limit_test
