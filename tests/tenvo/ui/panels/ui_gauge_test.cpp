// The gauges on bare elements: jumps and eased drops with the damage bar, the fill margins, the
// number's truncation and tints, the CP halves, a gauge without a maximum, the circle's arcs and
// value glide, and the gear pair's meshing.
#include "ui/panels/ui_gauge.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/ui/ui_circle.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_number.h"
#include "core/ui/ui_sprite.h"
#include "core/math/vrx_math.h"

namespace ui_gauge_test {
namespace {

using tenvo::ui::CPGauge;
using tenvo::ui::CPGaugeCircle;
using tenvo::ui::GearPair;
using tenvo::ui::HPGauge;

// The width is 100 so that pixels turn into fills by moving the point: a margin of 2 pixels is a
// fill of 0.02.
constexpr float kBarWidth = 100.0f;

enum class Tint { kNormal, kLow, kFull };

// Compares floats exactly, so a gauge must store these very quotients of 255. A colour outside the
// three fails the test but still returns kNormal, so the remaining checks of the case run.
Tint TintOf(const vrx::ui::Item& item) {
  const vmath::Vector3 c = item.color.current;
  if (c.x == 1.0f && c.y == 1.0f && c.z == 1.0f) return Tint::kNormal;
  if (c.x == 1.0f && c.y == 142.0f / 255.0f && c.z == 142.0f / 255.0f) return Tint::kLow;
  if (c.x == 249.0f / 255.0f && c.y == 1.0f && c.z == 91.0f / 255.0f) return Tint::kFull;
  ADD_FAILURE() << "an unknown tint " << c.x << " " << c.y << " " << c.z;
  return Tint::kNormal;
}

// Reads the x scale only; a vertical gauge is cropped along y and has to be checked there
// directly.
float Fill(const vrx::ui::Sprite& sprite) { return sprite.textureScale.current.x; }

// An HP gauge of a 100-pixel bar with a number, and optionally a damage bar behind it.
class GaugeTest : public ::testing::Test {
 protected:
  // The damage bar stays unset here, so a test that doesn't ask for one covers a gauge without it.
  void SetUp() override {
    bar_.width = kBarWidth;
    gauge_.bar = &bar_;
    gauge_.number = &number_;
  }
  // Hides the bar first, so that a visible damage bar later in a test can only be the gauge's
  // doing.
  void WithDamageBar() {
    gauge_.damageBar = &damage_;
    damage_.SetHidden(true);
  }
  std::string Shown() const { return number_.text.CStr(); }

  vrx::ui::Sprite bar_;
  vrx::ui::Sprite damage_;
  vrx::ui::Number number_;
  // Holds plain pointers to the elements above. Declared last, it is destroyed before them.
  HPGauge gauge_;
};

TEST_F(GaugeTest, AValueWithoutDurationShowsAtOnceWithoutAnimation) {
  WithDamageBar();
  gauge_.SetMax(200.0f);
  gauge_.SetValue(50.0f, 0.0f);
  EXPECT_FALSE(gauge_.IsAnimating());
  EXPECT_EQ(gauge_.displayed, 50.0f);
  EXPECT_EQ(Fill(bar_), 0.25f);
  EXPECT_EQ(bar_.textureScale.current.y, 1.0f);
  // The crop itself must not glide: the gauge does the easing and writes finished scales.
  EXPECT_EQ(bar_.textureScale.duration, 0.0f);
  EXPECT_EQ(Shown(), "50");
  EXPECT_TRUE(damage_.IsHidden());
}

// Traced with margins of 2 on 100 pixels: 0.5 would fill 0.005 and is raised to 0.02, while 99
// would fill 0.99 and is held at 0.98. Only a value equal to the maximum fills the bar completely,
// so 130 also stops at 0.98. Zero and negative values draw empty.
TEST_F(GaugeTest, FillKeepsClearOfBothEndsUnlessEmptyOrFull) {
  gauge_.minFillPx = 2.0f;
  gauge_.endGapPx = 2.0f;
  gauge_.SetMax(100.0f);
  struct Case {
    float value;
    float fill;
  };
  const Case cases[] = {{0.0f, 0.0f},    {0.5f, 0.02f},  {1.0f, 0.02f},  {50.0f, 0.5f},   {99.0f, 0.98f},
                        {99.9f, 0.98f},  {100.0f, 1.0f}, {130.0f, 0.98f}, {-20.0f, 0.0f}};
  for (const Case& c : cases) {
    gauge_.SetValue(c.value, 0.0f);
    EXPECT_FLOAT_EQ(Fill(bar_), c.fill) << c.value;
  }
  // A vertical gauge crops along y by the same width.
  gauge_.vertical = true;
  // The last case left the x scale at 0, so the 1 expected below proves that the gauge rewrites
  // the axis it does not crop.
  gauge_.SetValue(0.5f, 0.0f);
  EXPECT_EQ(bar_.textureScale.current.x, 1.0f);
  EXPECT_FLOAT_EQ(bar_.textureScale.current.y, 0.02f);
}

// The tints look at the value before truncation: 25.5 shows as 25 yet is above the low threshold
// of 25, and 99.9 is not full. The threshold itself counts as low. With a threshold of 300 the
// value 100 is both low and full, and low wins.
TEST_F(GaugeTest, TheNumberTruncatesTowardsZeroAndIsTintedLowBeforeFull) {
  struct Case {
    float low;
    float max;
    float value;
    const char* shown;
    Tint tint;
  };
  const Case cases[] = {
      {-1.0f, 100.0f, 99.9f, "99", Tint::kNormal}, {-1.0f, 100.0f, -0.5f, "0", Tint::kNormal},
      {-1.0f, 100.0f, 0.0f, "0", Tint::kNormal},   {-1.0f, 100.0f, 100.0f, "100", Tint::kFull},
      {25.0f, 100.0f, 25.0f, "25", Tint::kLow},    {25.0f, 100.0f, 25.5f, "25", Tint::kNormal},
      {300.0f, 100.0f, 100.0f, "100", Tint::kLow},
  };
  for (const Case& c : cases) {
    // A fresh gauge per case keeps targets and thresholds from carrying over. The number is
    // shared, so each case also has to replace the text and tint left by the one before.
    HPGauge gauge;
    gauge.number = &number_;
    gauge.lowThreshold = c.low;
    gauge.SetMax(c.max);
    gauge.SetValue(c.value, 0.0f);
    EXPECT_EQ(Shown(), c.shown) << c.value;
    EXPECT_EQ(TintOf(number_), c.tint) << c.value;
  }
}

// Two values are at work during a drop: the bar jumps to the target, while the damage bar and the
// number follow the eased value in displayed.
TEST_F(GaugeTest, ADropShowsTheNewValueAtOnceWhileTheDamageBarEasesAfterIt) {
  WithDamageBar();
  gauge_.SetMax(100.0f);
  gauge_.SetValue(100.0f, 0.0f);
  gauge_.SetValue(40.0f, 1.0f);
  EXPECT_TRUE(gauge_.IsAnimating());
  EXPECT_FALSE(damage_.IsHidden());
  EXPECT_FLOAT_EQ(Fill(bar_), 0.4f);
  EXPECT_FLOAT_EQ(Fill(damage_), 1.0f);

  gauge_.Advance(0.5f);
  // The easing is the first quarter of a sine. Halfway in time it has covered sin(45 degrees),
  // about 0.707 of the 60 points, which gives 57.57 and the text 57.
  const float eased = 100.0f - 60.0f * std::sin(0.5f * vrx::kPi * 0.5f);
  EXPECT_FLOAT_EQ(gauge_.displayed, eased);
  EXPECT_FLOAT_EQ(Fill(damage_), eased / 100.0f);
  EXPECT_FLOAT_EQ(Fill(bar_), 0.4f);
  EXPECT_EQ(Shown(), std::to_string(static_cast<int>(eased)));

  // Exactly at the end the animation still runs; the frame after it is over.
  gauge_.Advance(0.5f);
  EXPECT_TRUE(gauge_.IsAnimating());
  gauge_.Advance(0.1f);
  EXPECT_FALSE(gauge_.IsAnimating());
  EXPECT_TRUE(damage_.IsHidden());
  // The end must land on the target, not evaluate the curve past its end: the sine turns back
  // there, and at 1.1 seconds it would give about 40.7.
  EXPECT_EQ(gauge_.displayed, 40.0f);
  EXPECT_EQ(Shown(), "40");
}

// Repeating the target must not restart the animation. The new duration of 3 is ignored, elapsed
// stays at 0.5, and only start moves up to the value on show, about 70.7.
TEST_F(GaugeTest, TheSameTargetAgainOnlyMovesTheStartAndKeepsTheClock) {
  gauge_.SetMax(100.0f);
  gauge_.SetValue(0.0f, 0.0f);
  gauge_.SetValue(100.0f, 1.0f);
  gauge_.Advance(0.5f);
  const float shown = gauge_.displayed;
  gauge_.SetValue(100.0f, 3.0f);
  EXPECT_EQ(gauge_.duration, 1.0f);
  EXPECT_EQ(gauge_.elapsed, 0.5f);
  EXPECT_EQ(gauge_.start, shown);
  // Without a damage bar the bar follows the eased value.
  gauge_.Advance(0.25f);
  // The curve now spans the remaining distance but is read at the old clock: 70.7 + 29.3 *
  // sin(67.5 degrees) is about 97.8.
  EXPECT_FLOAT_EQ(gauge_.displayed, shown + (100.0f - shown) * std::sin(0.75f * vrx::kPi * 0.5f));
  EXPECT_FLOAT_EQ(Fill(bar_), gauge_.displayed / 100.0f);
}

// While the maximum is not positive, SetValue leaves the target alone, with or without a duration,
// so no fill is ever computed from a division by it.
TEST_F(GaugeTest, AGaugeWithoutMaximumTakesNoValueAndDrawsEmpty) {
  gauge_.SetValue(30.0f, 0.0f);
  gauge_.SetValue(30.0f, 1.0f);
  gauge_.Advance(0.5f);
  EXPECT_EQ(gauge_.target, 0.0f);
  EXPECT_EQ(gauge_.displayed, 0.0f);
  EXPECT_FALSE(gauge_.IsAnimating());

  // A maximum that drops to 0 or below redraws the bars empty.
  for (const float max : {0.0f, -10.0f}) {
    gauge_.SetMax(100.0f);
    gauge_.SetValue(50.0f, 0.0f);
    // Asserts a visible fill first, so the 0 below shows that SetMax redraws by itself, without a
    // SetValue after it.
    ASSERT_EQ(Fill(bar_), 0.5f);
    gauge_.SetMax(max);
    EXPECT_EQ(Fill(bar_), 0.0f) << max;
  }
  gauge_.SetMax(0.0f);
  gauge_.SetValue(20.0f, 1.0f);
  gauge_.Advance(0.5f);
  // The 50 comes from the last round of the loop: the refused 20 does not replace it, and lowering
  // the maximum does not clamp it.
  EXPECT_EQ(gauge_.target, 50.0f);
  EXPECT_FALSE(gauge_.IsAnimating());
}

TEST(CPGaugeTest, TheLowerBarCarriesTheFirstHalfAndTheUpperBarTheSecond) {
  vrx::ui::Sprite lower;
  vrx::ui::Sprite upper;
  lower.width = kBarWidth;
  upper.width = 40.0f;  // the lower bar's width sets the margins of both
  CPGauge gauge;
  gauge.bar = &lower;
  gauge.upperBar = &upper;
  gauge.minFillPx = gauge.endGapPx = 2.0f;
  gauge.SetMax(200.0f);
  struct Case {
    float value;
    float lowerFill;
    float upperFill;
  };
  // Each bar covers 100 of the 200: 150 fills the lower one and leaves 50 / 100 for the upper. At
  // 101 the upper fill of 0.01 is raised to 2 / 100 = 0.02; its own width of 40 would give 0.05.
  const Case cases[] = {{150.0f, 1.0f, 0.5f}, {50.0f, 0.5f, 0.0f}, {100.0f, 1.0f, 0.0f},
                        {200.0f, 1.0f, 1.0f}, {101.0f, 1.0f, 0.02f}, {0.0f, 0.0f, 0.0f}};
  for (const Case& c : cases) {
    gauge.SetValue(c.value, 0.0f);
    EXPECT_FLOAT_EQ(Fill(lower), c.lowerFill) << c.value;
    EXPECT_FLOAT_EQ(Fill(upper), c.upperFill) << c.value;
  }
}

TEST(CPGaugeCircleTest, TheValueGlidesUnlessItIsAlreadyTheTargetOrTheDurationIsZero) {
  CPGaugeCircle circle;
  circle.SetValue(50, 0.2f);
  EXPECT_EQ(circle.value.start, 0.0f);
  EXPECT_EQ(circle.value.target, 50.0f);
  EXPECT_EQ(circle.value.duration, 0.2f);
  EXPECT_EQ(circle.value.easing, vrx::kEasingQuadraticOut);
  circle.value.Update(0.1f);
  const float midway = circle.value.current;
  // Linear easing would stand at exactly 25 halfway, so anything above it shows the fast start of
  // the ease-out.
  EXPECT_GT(midway, 25.0f);

  // The same target lands on it at once.
  circle.SetValue(50, 0.2f);
  // A caller that repeats an unchanged value therefore cuts its own glide short.
  EXPECT_EQ(circle.value.current, 50.0f);
  EXPECT_EQ(circle.value.duration, 0.0f);
  EXPECT_EQ(circle.value.easing, vrx::kEasingLinear);

  circle.SetValue(120, 0.0f);
  EXPECT_EQ(circle.value.current, 120.0f);
  EXPECT_EQ(circle.value.start, 120.0f);
  EXPECT_TRUE(circle.value.IsFinished());
}

TEST(CPGaugeCircleTest, ArcsBeginFrom212DegreesBack103AndTheNumberTintsFull) {
  vrx::ui::Circle lower;
  vrx::ui::Circle upper;
  vrx::ui::Number number;
  CPGaugeCircle circle;
  circle.lowerArc = &lower;
  circle.upperArc = &upper;
  circle.number = &number;
  circle.fullThreshold = 200.0f;
  struct Case {
    int32_t value;
    float lowerBegin;
    float upperBegin;
    bool full;
  };
  // The angles are radians: 3.700098 is 212 degrees, and a full arc goes back 1.7976892, or 103
  // degrees, to 1.9024088. Each arc covers 100 units, so 150 leaves the upper one half open. At
  // -30 both arcs stay empty, but the number still shows the sign.
  const Case cases[] = {{0, 3.700098f, 3.700098f, false},
                        {100, 1.9024088f, 3.700098f, false},
                        {150, 1.9024088f, 3.700098f - 0.5f * 1.7976892f, false},
                        {200, 1.9024088f, 1.9024088f, true},
                        {-30, 3.700098f, 3.700098f, false}};
  for (const Case& c : cases) {
    circle.SetValue(c.value, 0.0f);
    // Cleared after SetValue, so that only Refresh can set the flags checked below.
    lower.verticesDirty = upper.verticesDirty = false;
    const float lowerBefore = lower.beginAngle.current;
    circle.Refresh();
    EXPECT_FLOAT_EQ(lower.beginAngle.current, c.lowerBegin) << c.value;
    EXPECT_FLOAT_EQ(upper.beginAngle.current, c.upperBegin) << c.value;
    // Vertices may be rebuilt only when the angle really moved. From 100 to 150 the lower arc
    // stays full and must stay unmarked.
    EXPECT_EQ(lower.verticesDirty, std::fabs(lowerBefore - c.lowerBegin) > 1.1920929e-7f) << c.value;
    EXPECT_EQ(std::string(number.text.CStr()), std::to_string(c.value));
    EXPECT_EQ(TintOf(number), c.full ? Tint::kFull : Tint::kNormal) << c.value;
  }
}

TEST(GearPairTest, ThePartnerTurnsBackAtTheRatioOfTheTeeth) {
  vrx::ui::NullItem gear;
  vrx::ui::NullItem partner;
  GearPair pair;
  pair.gear = &gear;
  pair.partner = &partner;
  // Teeth of 30 and 45 degrees give a ratio of 1.5, so one radian of the gear turns the partner by
  // -1.5.
  pair.gearToothAngle = vrx::kPi / 6.0f;
  pair.partnerToothAngle = vrx::kPi / 4.0f;
  pair.angle.Start(1.0f, 0.5f, vrx::kEasingLinear);
  pair.Update(0.25f);
  EXPECT_FLOAT_EQ(gear.eulerAngles.z, 0.5f);
  pair.Update(0.25f);
  EXPECT_FLOAT_EQ(gear.eulerAngles.z, 1.0f);
  EXPECT_FLOAT_EQ(partner.eulerAngles.z, -1.5f);
  EXPECT_EQ(partner.rotation.duration, 0.0f);

  // In speed mode the angle grows by the speed.
  pair.speed.Set(2.0f);
  pair.speedMode = true;
  // Continues from the angle of 1 already reached: 1 + 2 * 0.5 = 2, and the partner follows to -3.
  pair.Update(0.5f);
  EXPECT_FLOAT_EQ(gear.eulerAngles.z, 2.0f);
  EXPECT_FLOAT_EQ(partner.eulerAngles.z, -3.0f);

  pair.Reset();
  EXPECT_FALSE(pair.speedMode);
  EXPECT_EQ(pair.speed.current, 0.0f);
  EXPECT_EQ(gear.eulerAngles.z, 0.0f);
  EXPECT_EQ(partner.eulerAngles.z, 0.0f);
  // A further update shows that neither the old glide nor the old speed resumes after the reset.
  pair.Update(1.0f);
  EXPECT_EQ(gear.eulerAngles.z, 0.0f);
}

}  // namespace
}  // namespace ui_gauge_test
