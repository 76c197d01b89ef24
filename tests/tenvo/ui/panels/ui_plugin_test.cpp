// The item plug-ins on a bare item: the cursor motions' swings, restart, hold and the battle-clock
// modes, the rising fade's alpha, the blinks' stop behaviour, and the rotation.
#include "ui/panels/ui_plugin.h"

#include <gtest/gtest.h>

#include <cmath>

#include "battle/manager/battle_manager.h"
#include "core/ui/ui_item.h"

namespace ui_plugin_test {
namespace {

using tenvo::ui::plugin::BlinkColor;
using tenvo::ui::plugin::CursorMotion;
using tenvo::ui::plugin::Rotate;

// The item's frame: its plug-ins, then its tweens.
void Step(vrx::ui::Item& item, float dt, int frames = 1) {
  // The frame count matters as well as the total time: the plug-ins look at the tweens once per
  // frame, so one step of 0.5 s and two of 0.25 s pass the same time but give a plug-in one or two
  // chances to start a new leg.
  for (int i = 0; i < frames; ++i) item.Update(dt, nullptr);
}

TEST(CursorMotionTest, RestartSnapsToTheOriginAndStartsANewSwingInTheSameUpdate) {
  vrx::ui::NullItem item;
  auto* motion = new CursorMotion(0);
  // The test doesn't delete the plug-in after handing it over; it keeps the raw pointer just to
  // change its fields while the item lives.
  item.AddPlugin(motion);
  // The y of 3 shows later that a swing along x carries the item's own y into its target.
  item.translation.Set(vmath::Vector3(0.0f, 3.0f, 0.0f));
  Step(item, 0.1f, 3);
  // Three frames take the first leg to 0.6 of its 0.5 s. Quadratic ease-out gives 1 - 0.4 x 0.4 =
  // 0.84 there, so x is about -12.6, well away from the origin that the restart must snap to.
  ASSERT_LT(item.translation.current.x, -1.0f);
  motion->restart = true;
  // Calling the plug-in alone, without the item's update, keeps the tweens from advancing, so the
  // snapped x of 0 can be compared exactly while the new leg is already set up.
  motion->PreUpdate(0.0f, &item, nullptr);
  EXPECT_FALSE(motion->restart);
  EXPECT_EQ(item.translation.current.x, 0.0f);
  EXPECT_EQ(item.translation.target.x, -15.0f);
  EXPECT_EQ(item.translation.target.y, 3.0f);
  EXPECT_EQ(item.translation.duration, 0.5f);
  EXPECT_EQ(item.translation.easing, vrx::kEasingQuadraticOut);
  // The swing comes back to 0 with a quadratic ease-in.
  Step(item, 0.5f);
  // The step before ended the outward leg. The plug-in sees that at the start of this step and
  // begins the way back, which is half done when the target and easing are read.
  Step(item, 0.25f);
  EXPECT_EQ(item.translation.target.x, 0.0f);
  EXPECT_EQ(item.translation.easing, vrx::kEasingQuadraticIn);
}

TEST(CursorMotionTest, ArrowsHeldBeforeTheirFirstUpdateStayOnTheCapturedBase) {
  for (const int32_t mode : {5, 6}) {
    vrx::ui::NullItem item;
    item.translation.Set(vmath::Vector3(40.0f, 0.0f, 0.0f));
    auto* motion = new CursorMotion(mode);
    motion->hold = true;
    item.AddPlugin(motion);
    // Sixty steps of 0.05 s make 3 s, three times the length of a drift, so an arrow that ignored
    // hold would be seen off its base.
    for (int i = 0; i < 60; ++i) {
      Step(item, 0.05f);
      EXPECT_EQ(item.translation.current.x, 40.0f) << mode;
    }
    // The base is the x the item had when the plug-in first updated, so the position has to be set
    // before the first step.
    EXPECT_EQ(motion->baseX, 40.0f);
    // Let go, the arrow drifts 10 units off its side in one second, then settles back when held.
    motion->hold = false;
    Step(item, 0.5f, 2);
    // Mode 5 drifts towards smaller x, 40 - 10 = 30, and mode 6 towards larger x, 40 + 10 = 50.
    EXPECT_FLOAT_EQ(item.translation.current.x, mode == 5 ? 30.0f : 50.0f);
    motion->hold = true;
    Step(item, 0.5f, 2);
    EXPECT_FLOAT_EQ(item.translation.current.x, 40.0f);
  }
}

TEST(CursorMotionTest, TheRisingFadeIsClearAtEachStartAndOpaqueInTheMiddle) {
  vrx::ui::NullItem item;
  item.AddPlugin(new CursorMotion(2));
  int starts = 0;
  for (int frame = 0; frame < 80; ++frame) {
    // A rise of 0.8 s is 20 of these frames, so the 80 frames cover four whole legs.
    Step(item, 0.04f);
    // What the plug-in saw before this frame's advance: the new leg's start, or its progress.
    const float p = (item.translation.elapsed - 0.04f) / item.translation.duration;
    // The exact comparison works because a new leg counts from 0 and has had one frame added by
    // now.
    if (item.translation.elapsed == 0.04f) {
      ++starts;
      EXPECT_EQ(item.alpha.current, 0.0f) << frame;
    } else if (p >= 0.2f + 1e-4f && p <= 0.6f - 1e-4f) {
      // The margins leave out the frames that land on 0.2 and 0.6, where rounding could put the
      // progress on either side. Progress moves by 0.05 a frame, so 0.25 to 0.55 is checked, seven
      // frames a leg.
      EXPECT_EQ(item.alpha.current, 1.0f) << frame;
    }
    EXPECT_GE(item.translation.current.y, 0.0f);
    EXPECT_LE(item.translation.current.y, 25.0f);
  }
  EXPECT_EQ(starts, 4);  // 3.2 s of 0.8 s rises
}

TEST(CursorMotionTest, TheBattleClockModesStandStillOutsideABattle) {
  tenvo::battle::Manager battles;
  tenvo::battle::Manager::SetInstance(&battles);
  struct Case {
    int32_t mode;
    float still;
    // At a quarter second both modes have gone 1.875 from their resting place: mode 3 from -15 up
    // to -13.125, mode 4 from 0 down to -1.875.
    float quarter;  // a quarter second into a battle
  };
  for (const Case c : {Case{3, -15.0f, -13.125f}, Case{4, 0.0f, -1.875f}}) {
    battles.running = 0;
    battles.battleClock = 0.0f;
    vrx::ui::NullItem item;
    item.AddPlugin(new CursorMotion(c.mode));
    for (int i = 0; i < 10; ++i) {
      // With running at 0 the clock is offered time too, and the position must still not move.
      battles.UpdateClock(0.1f);
      Step(item, 0.1f);
      EXPECT_FLOAT_EQ(item.translation.current.x, c.still) << c.mode;
    }
    battles.running = 1;
    battles.UpdateClock(0.25f);
    // A step of zero seconds moves no tween by itself, so the new x can come from the battle clock
    // alone.
    Step(item, 0.0f);
    EXPECT_FLOAT_EQ(item.translation.current.x, c.quarter) << c.mode;
  }
  // The manager is a local of this test, so the global pointer must be cleared before it goes out
  // of scope.
  tenvo::battle::Manager::SetInstance(nullptr);
}

TEST(BlinkColorTest, SpecularBlinksStopBlackOrFadeBackOverTheirFadeTime) {
  struct Case {
    int32_t mode;
    float peak;
    float seconds;
  };
  for (const Case c : {Case{0, 0.5f, 0.5f}, Case{1, 0.25f, 1.0f}, Case{2, 0.25f, 0.5f}, Case{7, 0.5f, 0.5f}}) {
    vrx::ui::NullItem black;
    // Stopped from its creation, the blink must hold black for 2 s. The zero duration checked
    // below shows the value was set directly and not eased.
    black.AddPlugin(new BlinkColor(c.mode, true));
    Step(black, 0.1f, 20);
    EXPECT_EQ(black.specular.current.x, 0.0f);
    EXPECT_EQ(black.specular.duration, 0.0f);

    vrx::ui::NullItem rising;
    auto* blink = new BlinkColor(c.mode, false);
    rising.AddPlugin(blink);
    // One step spans exactly one leg, so the value is read at its peak here and at black after the
    // next step.
    Step(rising, c.seconds);
    EXPECT_FLOAT_EQ(rising.specular.current.x, c.peak) << c.mode;
    Step(rising, c.seconds);
    EXPECT_FLOAT_EQ(rising.specular.current.x, 0.0f) << c.mode;
    Step(rising, c.seconds * 0.5f);  // halfway up the next rise
    // The stop comes in mid-rise, yet the fade back takes the mode's full time. For mode 0 that is
    // 0.5 s, a quarter second in the next step and a quarter second in the one after.
    blink->stop = true;
    Step(rising, c.seconds * 0.5f);
    EXPECT_EQ(rising.specular.target.x, 0.0f);
    EXPECT_EQ(rising.specular.duration, c.seconds);
    Step(rising, c.seconds * 0.5f);
    EXPECT_FLOAT_EQ(rising.specular.current.x, 0.0f) << c.mode;
    // Four more legs' worth of time shows that a stopped blink doesn't start to rise again.
    Step(rising, c.seconds, 4);
    EXPECT_EQ(rising.specular.current.x, 0.0f);
  }
}

TEST(BlinkColorTest, TheRedPulseStoppedReturnsToWhiteAndTheAlphaBlinkFadesOut) {
  vrx::ui::NullItem white;
  white.AddPlugin(new BlinkColor(4, true));
  Step(white, 0.1f, 10);
  EXPECT_EQ(white.color.duration, 0.0f);
  EXPECT_EQ(white.color.current.y, 1.0f);

  vrx::ui::NullItem red;
  auto* blink = new BlinkColor(4, false);
  red.AddPlugin(blink);
  Step(red, 0.5f);
  // The green channel at the pulse's far end is 142 / 255 = 0.5568628.
  EXPECT_FLOAT_EQ(red.color.current.y, 0.5568628f);
  blink->stop = true;
  Step(red, 0.25f);
  EXPECT_EQ(red.color.target.y, 1.0f);
  Step(red, 0.25f);
  EXPECT_FLOAT_EQ(red.color.current.y, 1.0f);
  EXPECT_FLOAT_EQ(red.color.current.z, 1.0f);

  vrx::ui::NullItem fading;
  auto* alpha = new BlinkColor(3, false);
  fading.AddPlugin(alpha);
  Step(fading, 0.5f);  // from 1 towards 0 first: the record starts at 1
  Step(fading, 0.25f);  // rising again
  alpha->stop = true;
  // The stop is seen at the start of this step, halfway up the rise, and turns the target back to
  // 0 before the rise can finish.
  Step(fading, 0.25f);
  EXPECT_EQ(fading.alpha.target, 0.0f);
  Step(fading, 0.5f, 2);
  EXPECT_EQ(fading.alpha.current, 0.0f);
}

TEST(RotateTest, TurnsAboutZByItsSpeedAndOnlyRenormalisesAtSpeedZero) {
  vrx::ui::NullItem still;
  // A quaternion of length 2 makes the renormalising visible: w has to come back to 1 although
  // nothing turns.
  still.rotation.Set(vmath::Quat(0.0f, 0.0f, 0.0f, 2.0f));
  still.AddPlugin(new Rotate(0.0f));
  Step(still, 0.1f);
  EXPECT_FLOAT_EQ(still.rotation.current.w, 1.0f);
  EXPECT_EQ(still.rotation.current.z, 0.0f);

  for (const float speed : {1.0f, -1.0f}) {
    vrx::ui::NullItem item;
    item.AddPlugin(new Rotate(speed));
    Step(item, 0.25f, 2);
    // Two steps of 0.25 s at speed 1 turn by 0.5 radians, and a quaternion holds the sine and
    // cosine of half the angle, 0.25. The cosine is the same for both signs, so the w check leaves
    // the speed out.
    EXPECT_NEAR(item.rotation.current.z, std::sin(0.25f * speed), 1e-6f);
    EXPECT_NEAR(item.rotation.current.w, std::cos(0.25f), 1e-6f);
  }
}

TEST(PluginTypeTest, FindPluginAnswersTheFirstOfTwoOfOneType) {
  vrx::ui::NullItem item;
  auto* first = new BlinkColor(0, false);
  auto* second = new BlinkColor(2, false);
  item.AddPlugin(new Rotate(1.0f));
  item.AddPlugin(first);
  item.AddPlugin(second);
  EXPECT_EQ(item.FindPlugin(tenvo::ui::plugin::kTypeBlinkColor), first);
  EXPECT_EQ(item.FindPlugin(tenvo::ui::plugin::kTypeCursorMotion), nullptr);
  // Both drive the same tween: the first starts the leg, the second finds it running.
  Step(item, 0.1f);
  // Mode 0 peaks at 0.5 and mode 2 at 0.25, so the target tells which of the two plug-ins started
  // the leg.
  EXPECT_EQ(item.specular.target.x, 0.5f);
}

}  // namespace
}  // namespace ui_plugin_test
