// Fast-forward mode: the speed factor by battle and field state and the two settings, the toggle
// inputs (the keyboard key alone, the pad button only in its chord, the message window's icon),
// and turning off and locking through the turning-off state.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <utility>

#include "battle/field/battle_field_battle.h"
#include "core/input/input.h"
#include "core/ui/ui_layout.h"
#include "tenvo/support/fake_input.h"
#include "tenvo/support/game_fixture.h"
#include "ui/staging/ui_speed_up_indicator.h"

namespace ui_speed_up_indicator_test {
namespace {

using tenvo::SpeedUpIndicator;

// These codes are looked up together with an alias flag: the tests press keyboard codes with the
// flag set and pad codes without it.
constexpr int32_t kLeftCtrl = 162;
constexpr int32_t kKeyE = 69;
constexpr int32_t kKeyZ = 90;
constexpr int32_t kPadLB = 267;
constexpr int32_t kPadRB = 268;
constexpr uint8_t kPressed = 1 | 4;  // pressed this frame, and held
constexpr uint8_t kHeld = 4;

using test::FakeInput;

// The default bindings of the three actions the toggle reads.
tenvo::ActionInputs DefaultBindings(int32_t action) {
  // The first slot holds the keyboard code and the third the pad button; the second is -1 in these
  // bindings. Hiding messages and the sub-command share kPadRB, so only their keys, Z and E, tell
  // them apart.
  switch (action) {
    case tenvo::kActionHighSpeed:
      return {kLeftCtrl, -1, kPadLB};
    case tenvo::kActionHideMessage:
      return {kKeyZ, -1, kPadRB};
    case tenvo::kActionSubCommand:
      return {kKeyE, -1, kPadRB};
    default:
      // Other actions get a value-initialised ActionInputs.
      return {};
  }
}

class SpeedUpIndicatorTest : public game_test::GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    vrx::Input::SetInstance(&input_);
    // The order of the clips matters: "loop" comes first, so a test can read its speed from
    // players[0]. "in" and "out" last 0.25, which is two default frames of 0.125.
    WriteLayout("layout/highspeed.lay", R"({"Layout": {"width": 1920, "height": 1080}, "Root": {},
      "AnimationClips": [{"name": "loop", "end_time": 1, "flag": 1}, {"name": "in", "end_time": 0.25},
                         {"name": "out", "end_time": 0.25}]})");
    // The template has to be registered before Initialize, which otherwise leaves the indicator
    // without a layout.
    ASSERT_TRUE(ui_->RegisterLayout("layout/highspeed.lay", SpeedUpIndicator::kLayoutId));
    ASSERT_TRUE(battles_.Initialize());
    indicator_ = std::make_unique<SpeedUpIndicator>();
    indicator_->Initialize(DefaultBindings);
  }
  void DestroyGameObjects() override {
    // The indicator goes first, while the input it reads is still installed. The global pointer is
    // then cleared because input_ is a member and dies with the fixture.
    indicator_.reset();
    vrx::Input::SetInstance(nullptr);
  }

  // One frame: the indicator, then the UI (clips), with the inputs cleared afterwards.
  void Frame(float dt = 0.125f) {
    // The indicator steps before the UI, so a clip started in this frame already advances by dt in
    // the same frame.
    indicator_->Update(dt);
    ui_->Update(dt);
    // A press lasts for one frame. Left in place, it would ask for another toggle on the next
    // frame and turn the mode back off.
    input_.states.clear();
    field_.highSpeedRequest = 0;
  }
  // Code and alias together form the key, so the same code pressed with the other alias is a
  // different entry.
  void Press(int32_t code, bool alias, uint8_t bits = kPressed) { input_.states[{code, alias}] = bits; }
  void PressKeyboardToggle() { Press(kLeftCtrl, true); }
  void SetFieldBattleState(int32_t state) {
    // ChangeState only requests the state; the update with no elapsed time enters it.
    battles_.fieldBattle->stateMachine.ChangeState(state);
    battles_.fieldBattle->stateMachine.Update(0.0f);
  }
  // Expects the mode to be off, since the press is a toggle. The first frame takes the press and
  // requests the state, the second enters it.
  void TurnOn() {
    PressKeyboardToggle();
    Frame();
    Frame();
    ASSERT_EQ(indicator_->GetState(), SpeedUpIndicator::kStateOn);
  }

  FakeInput input_;
  std::unique_ptr<SpeedUpIndicator> indicator_;
};

TEST_F(SpeedUpIndicatorTest, TheIndicatorStartsOffHiddenWithItsLoopPlaying) {
  ASSERT_NE(indicator_->layout, nullptr);
  EXPECT_EQ(indicator_->layout->groupMask, 3072u);
  EXPECT_EQ(indicator_->layout->visible, 0);
  EXPECT_EQ(indicator_->GetState(), SpeedUpIndicator::kStateOff);
  EXPECT_TRUE(indicator_->layout->IsAnimationClipPlaying("loop"));
  Frame();
  // The loop runs at a tenth of its normal speed while the mode is off.
  EXPECT_FLOAT_EQ(indicator_->layout->players[0].speed, 0.1f);
  EXPECT_FLOAT_EQ(indicator_->GetSpeedRate(), 1.0f);
}

// In a turn battle only battleSetting counts. Otherwise fieldSetting counts in field battle state
// 2, and in states 0 and 1 the rate is a fixed 2.
struct RateCase {
  bool turnBattle;
  int32_t fieldBattleState;
  uint8_t fieldSetting;
  uint8_t battleSetting;
  float rate;
};

TEST_F(SpeedUpIndicatorTest, TheFactorFollowsTheBattleAndTheSettings) {
  TurnOn();
  // Battle settings 0, 1, 2 give 2, 3, 4 and field settings 0, 1, 2 give 1, 1.5, 2. Values outside
  // that range, 7 and 9 here, fall back to 2. Field setting 0 leaves the speed at 1 although the
  // mode is on.
  const RateCase cases[] = {
      {true, 0, 0, 0, 2.0f},  {true, 0, 0, 1, 3.0f},  {true, 0, 0, 2, 4.0f},  {true, 0, 0, 7, 2.0f},
      {true, 2, 0, 1, 3.0f},  // the turn battle comes first
      {false, 2, 0, 1, 1.0f}, {false, 2, 1, 1, 1.5f}, {false, 2, 2, 1, 2.0f}, {false, 2, 9, 1, 2.0f},
      {false, 0, 0, 1, 2.0f}, {false, 1, 0, 1, 2.0f},
  };
  for (const RateCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.turnBattle << " " << c.fieldBattleState << " "
                                    << int(c.fieldSetting) << " " << int(c.battleSetting));
    battles_.turnBattleActive = c.turnBattle ? 1 : 0;
    SetFieldBattleState(c.fieldBattleState);
    save_.GetSystemData().GetSettings()[SpeedUpIndicator::kFieldSpeedSetting] = c.fieldSetting;
    save_.GetSystemData().GetSettings()[SpeedUpIndicator::kBattleSpeedSetting] = c.battleSetting;
    // The indicator is not updated between cases, so the rate is worked out from the current state
    // and settings on each call.
    EXPECT_FLOAT_EQ(indicator_->GetSpeedRate(), c.rate);
  }
  // A brave attack suspends it; in a turn battle with setting 2 the factor is back to 4 after.
  battles_.turnBattleActive = 1;
  save_.GetSystemData().GetSettings()[SpeedUpIndicator::kBattleSpeedSetting] = 2;
  indicator_->suspended = 1;
  // Suspending changes the rate only; the mode stays on, so clearing the flag restores the factor
  // without another toggle.
  EXPECT_FLOAT_EQ(indicator_->GetSpeedRate(), 1.0f);
  indicator_->suspended = 0;
  EXPECT_FLOAT_EQ(indicator_->GetSpeedRate(), 4.0f);
}

TEST_F(SpeedUpIndicatorTest, TheKeyboardKeyAloneToggles) {
  PressKeyboardToggle();
  EXPECT_TRUE(indicator_->IsToggleRequested());
  Frame();
  Frame();
  EXPECT_EQ(indicator_->GetState(), SpeedUpIndicator::kStateOn);
  EXPECT_EQ(indicator_->layout->visible, 1);
  EXPECT_TRUE(indicator_->layout->IsAnimationClipPlaying("in"));
  EXPECT_FLOAT_EQ(indicator_->GetSpeedRate(), 2.0f);

  Frame();  // no input: stays on
  EXPECT_EQ(indicator_->GetState(), SpeedUpIndicator::kStateOn);
  PressKeyboardToggle();
  Frame();
  Frame();
  EXPECT_EQ(indicator_->GetState(), SpeedUpIndicator::kStateTurningOff);
  // The speed is normal again as soon as the state is left, without waiting for the clip "out" to
  // end.
  EXPECT_FLOAT_EQ(indicator_->GetSpeedRate(), 1.0f);
  // "out" began in the frame that entered the state and is at 0.125, so this frame brings it to
  // its end at 0.25. The next one finds it ended and the third enters the off state.
  Frame();
  Frame();
  Frame();  // "out" has ended
  EXPECT_EQ(indicator_->GetState(), SpeedUpIndicator::kStateOff);
  EXPECT_EQ(indicator_->layout->visible, 0);
}

TEST_F(SpeedUpIndicatorTest, ThePadButtonNeedsTheSubCommandButtonHeld) {
  Press(kPadLB, false);
  EXPECT_FALSE(indicator_->IsToggleRequested());
  Press(kPadLB, true);  // the pad button is never asked through the keyboard alias
  // Removes the real press made above, so that only the aliased one is left for the check.
  input_.states.erase({kPadLB, false});
  EXPECT_FALSE(indicator_->IsToggleRequested());
  input_.states.clear();

  Press(kPadLB, false);
  // The chord needs a fresh press of kPadLB only; for its partner the held bit is enough.
  Press(kPadRB, false, kHeld);
  EXPECT_TRUE(indicator_->IsToggleRequested());
  input_.states.clear();
  Press(kPadLB, false);
  Press(kKeyE, true, kHeld);  // the sub-command key held counts too
  EXPECT_TRUE(indicator_->IsToggleRequested());
  input_.states.clear();
  Press(kPadRB, false, kHeld);  // the chord without the toggle button
  EXPECT_FALSE(indicator_->IsToggleRequested());
  // kPadRB is still held from the step before, so this also shows that a held toggle key does not
  // complete the chord.
  Press(kLeftCtrl, true, kHeld);  // held is not pressed
  EXPECT_FALSE(indicator_->IsToggleRequested());
}

TEST_F(SpeedUpIndicatorTest, TheMessageWindowsIconTogglesWithoutInput) {
  field_.highSpeedRequest = 1;
  EXPECT_TRUE(indicator_->IsToggleRequested());
  // Update is called directly because Frame would clear the request afterwards. The second step,
  // inside Frame, then enters the on state.
  indicator_->Update(0.125f);
  Frame();
  EXPECT_EQ(indicator_->GetState(), SpeedUpIndicator::kStateOn);
}

TEST_F(SpeedUpIndicatorTest, LockingWhileOnTurnsItOffAndRefusesToggles) {
  TurnOn();
  indicator_->Lock(true);
  // Lock only requests the change, so the state itself moves on with the next frame.
  EXPECT_EQ(indicator_->stateMachine.GetRequestedState(), SpeedUpIndicator::kStateTurningOff);
  Frame();
  EXPECT_EQ(indicator_->GetState(), SpeedUpIndicator::kStateTurningOff);
  EXPECT_TRUE(indicator_->layout->IsAnimationClipPlaying("out"));
  Frame();
  Frame();
  Frame();
  EXPECT_EQ(indicator_->GetState(), SpeedUpIndicator::kStateOff);

  // Two frames suffice to turn the mode on, so three with both the key and the icon request would
  // show a toggle slipping through the lock.
  for (int frame = 0; frame < 3; ++frame) {
    PressKeyboardToggle();
    field_.highSpeedRequest = 1;
    EXPECT_FALSE(indicator_->IsToggleRequested());
    Frame();
  }
  EXPECT_EQ(indicator_->GetState(), SpeedUpIndicator::kStateOff);

  indicator_->Lock(false);
  TurnOn();
  // TurnOff needs no input and also goes through the turning-off state.
  indicator_->TurnOff();
  Frame();
  EXPECT_EQ(indicator_->GetState(), SpeedUpIndicator::kStateTurningOff);
}

TEST_F(SpeedUpIndicatorTest, WithoutItsLayoutTheModeStillTurnsOnAndOff) {
  // The old indicator, which holds an instance of the layout, is destroyed by this assignment
  // before its template is unregistered.
  indicator_ = std::make_unique<SpeedUpIndicator>();
  ui_->UnregisterLayout(SpeedUpIndicator::kLayoutId);
  indicator_->Initialize(DefaultBindings);
  EXPECT_EQ(indicator_->layout, nullptr);
  TurnOn();
  indicator_->TurnOff();
  // With no "out" clip to wait for, the mode passes through turning off and is off within three
  // frames.
  Frame();
  Frame();
  Frame();
  EXPECT_EQ(indicator_->GetState(), SpeedUpIndicator::kStateOff);
}

}  // namespace
}  // namespace ui_speed_up_indicator_test
