/*
 * Feeds key reports, raw mouse records, polled buttons and pad states to InputSteam, advances it
 * frame by frame and checks the state bits it answers for each code. Input only becomes visible
 * through Update, so the usual order is feed, Frame, then read. The switches for enabling,
 * overriding and blocking are applied when a code is read, which is why several tests flip one and
 * read again without a new frame. Tests outside the fixture reset the simulated platform
 * themselves, since its state is shared by the whole process.
 */
#include "core/input/steam/input_steam.h"

#include <gtest/gtest.h>

#include <random>
#include <utility>
#include <vector>

#include "core/input/steam/joypad_device_steam.h"
#include "core/input/steam/mouse_device_steam.h"
#include "input_steam_fixture.h"
#include "support/output_capture.h"

namespace input_steam_test {

namespace {

using plat::input::MakeRawKeyboardInput;
using plat::input::MakeRawMouseInput;
using test::InputSteamFixture;
using test::kKeyHeld;
using test::kKeyPress;
using test::kKeyReleased;
using test::kKeyRepeat;
using test::kKeyUp;
using vrx::kKeyMouseLeft;
using vrx::kKeyMouseMiddle;
using vrx::kKeyMouseRight;
using vrx::kKeyMouseSide1;
using vrx::kKeyMouseSide2;

constexpr uint16_t kScanX = 0x2D;
constexpr uint16_t kKeyX = 88;

class InputSteamTest : public InputSteamFixture {};

TEST_F(InputSteamTest, HeldKeyFollowsPressHeldRepeatReleaseSequence) {
  // One down report is enough: the key counts as down until a break report arrives, so the 26
  // frames below need no further input.
  Key(kScanX, kKeyX, true);
  std::vector<uint8_t> states;
  for (int frame = 1; frame <= 26; ++frame) {
    Frame();
    states.push_back(State(kKeyX));
  }
  // Pressed, then held until 0.30 s (frame 20), then a pulse every 0.05 s (frames 23, 26).
  std::vector<uint8_t> expected(26, kKeyHeld);
  expected[0] = kKeyPress;
  // At 1/64 s per frame, 0.30 s is 19.2 frames and is first reached on frame 20; 0.35 s is 22.4
  // and 0.40 s is 25.6, giving 23 and 26. Frames count from 1, the vector from 0.
  for (int frame : {20, 23, 26}) expected[frame - 1] = kKeyRepeat;
  EXPECT_EQ(states, expected);
  Key(kScanX, kKeyX, false);
  Frame();
  EXPECT_EQ(State(kKeyX), kKeyReleased);
  Frame();
  EXPECT_EQ(State(kKeyX), kKeyUp);
}

// Buttons are polled from the asynchronous key state instead of arriving as reports. Each one
// answers under two numbers, its virtual-key code and its own input code, and both must read the
// same record.
TEST_F(InputSteamTest, MouseButtonsAnswerAsKeyCodesOneTwoAndFour) {
  plat::input::SetAsyncKeyDownForTests(kKeyMouseLeft, true);
  plat::input::SetAsyncKeyDownForTests(kKeyMouseMiddle, true);
  Frame();
  EXPECT_EQ(State(kKeyMouseLeft), kKeyPress);
  EXPECT_EQ(State(vrx::kInputMouseLeft), kKeyPress);
  EXPECT_EQ(State(kKeyMouseRight), kKeyUp);
  EXPECT_EQ(State(kKeyMouseMiddle), kKeyPress);
  EXPECT_EQ(State(vrx::kInputMouseMiddle), kKeyPress);
}

TEST_F(InputSteamTest, CodesOutsideTheNumberingAnswerZero) {
  // Pad buttons, triggers, sticks and a wide range of keys are all driven first, so a code that
  // slipped through to a neighbouring record would answer something other than zero. Asking with
  // the alias flag covers the profile look-up too.
  plat::pad::SetStateForTests(0, plat::pad::PadState{0xFFFF, 255, 255, 32767, 32767, 32767, 32767});
  plat::input::SetAsyncKeyDownForTests(kKeyMouseLeft, true);
  for (uint16_t key = 8; key < 255; ++key) Key(0, key, true);
  Frame();
  for (int32_t code : {-1, -300, 277, 278, 279, 280, 293, 1000}) {
    EXPECT_EQ(State(code, true), kKeyUp) << code;
  }
}

TEST_F(InputSteamTest, PadCodesTakeTheirKeyboardAliasWhenAskedAndEnabled) {
  Key(kScanX, kKeyX, true);  // X stands in for A (265) in the default profile
  Frame();
  EXPECT_EQ(input->GetProfileKeyForPadCode(vrx::kPadA), kKeyX);
  EXPECT_EQ(State(vrx::kPadA, true), kKeyPress);
  EXPECT_EQ(State(vrx::kPadA, false), kKeyUp);
  // Takes effect on the next read without a frame. The key record is still pressed; only the path
  // from the pad code to it is closed.
  input->keyboardMouseEnabled = 0;
  EXPECT_EQ(State(vrx::kPadA, true), kKeyUp);
  // -1 means the profile has no key for this code.
  EXPECT_EQ(input->GetProfileKeyForPadCode(277), -1);
  EXPECT_EQ(input->GetProfileKeyForPadCode(vrx::kPadSpare2), 35);
}

TEST_F(InputSteamTest, WithKeyboardAndMouseOffAndAPadPresentOnlyWheelAndSideButtonsAnswerUnlessOverridden) {
  plat::pad::SetStateForTests(0, plat::pad::PadState{});
  Key(kScanX, kKeyX, true);
  plat::input::SetAsyncKeyDownForTests(kKeyMouseLeft, true);
  plat::input::SetAsyncKeyDownForTests(kKeyMouseSide1, true);
  plat::input::SetAsyncKeyDownForTests(kKeyMouseSide2, true);
  // One record carries both wheel flags, so the single delta of -120 counts as a notch backward
  // and a notch left.
  Post(MakeRawMouseInput(0, plat::input::kRawMouseWheel | plat::input::kRawMouseHorizontalWheel,
                         -120, 3, 4));
  input->keyboardMouseEnabled = 0;
  Frame();
  ASSERT_TRUE(input->HasPad());
  EXPECT_EQ(State(kKeyX), kKeyUp);
  EXPECT_EQ(State(kKeyMouseLeft), kKeyUp);
  EXPECT_EQ(State(vrx::kInputMouseLeft), kKeyUp);
  EXPECT_EQ(State(kKeyMouseSide1), kKeyPress);
  EXPECT_EQ(State(kKeyMouseSide2), kKeyPress);
  EXPECT_EQ(State(vrx::kInputWheelBackward), kKeyPress);
  EXPECT_EQ(State(vrx::kInputWheelLeft), kKeyPress);
  EXPECT_EQ(State(vrx::kInputWheelForward), kKeyUp);
  EXPECT_EQ(input->GetMouseMotion().x, 0.0f);
  // The pad is also the starting value, so this shows that the key, buttons and motion fed above
  // did not switch the device while keyboard and mouse are off.
  EXPECT_EQ(input->lastInputDevice, vrx::kLastInputPad);

  // A menu waiting for a key to bind reads keys and buttons all the same.
  input->keyboardOverride = 1;
  // Still a fresh press because no frame has passed: the records were updated all along and were
  // merely withheld.
  EXPECT_EQ(State(kKeyX), kKeyPress);
  EXPECT_EQ(State(vrx::kInputMouseLeft), kKeyPress);
  input->keyboardOverride = 0;

  input->keyboardMouseEnabled = 1;
  EXPECT_EQ(State(kKeyX), kKeyPress);
  // The motion of that frame was kept as well and becomes readable once the switch is back on.
  EXPECT_EQ(input->GetMouseMotion().x, 3.0f);
  EXPECT_EQ(input->GetMouseMotion().y, 4.0f);
}

TEST_F(InputSteamTest, FirstFrameAfterReactivationAnswersZero) {
  plat::input::SetAsyncKeyDownForTests(kKeyMouseLeft, true);
  Key(kScanX, kKeyX, true);
  Frame();
  ASSERT_EQ(State(vrx::kInputMouseLeft), kKeyPress);

  input->OnActivateApp(false);
  // Deactivation silences the button at once, before another frame runs.
  EXPECT_EQ(State(vrx::kInputMouseLeft), kKeyUp);
  Key(kScanX, kKeyX, true);  // not recorded while inactive
  Post(MakeRawMouseInput(0, plat::input::kRawMouseWheel, 120, 0, 0));
  Frame();
  EXPECT_EQ(State(vrx::kInputMouseLeft), kKeyUp);
  EXPECT_EQ(State(vrx::kInputWheelForward), kKeyUp);

  // The first Update after this call is the blocked one. It still polls the buttons, so their
  // records move on while every answer asked below is zero.
  input->OnActivateApp(true);
  Frame();
  for (int32_t code : {int32_t{vrx::kInputMouseLeft}, int32_t{kKeyX}, int32_t{vrx::kPadA}}) {
    EXPECT_EQ(State(code, true), kKeyUp) << code;
  }
  Frame();
  // The button went down during the blocked frame, so it is no longer a fresh press.
  EXPECT_EQ(State(vrx::kInputMouseLeft), kKeyHeld);
  // The key was reported only before and during inactivity, and a key needs a new down report to
  // count again. The button recovers by itself because it is polled.
  EXPECT_EQ(State(kKeyX), kKeyUp);
}

// Activation blocks one frame even without a preceding deactivation. The key is recorded during
// it, so its press passes unseen and the alias first answers as held.
TEST_F(InputSteamTest, BlockedFrameAlsoHoldsBackKeyboardAliases) {
  input->OnActivateApp(true);
  Key(kScanX, kKeyX, true);
  Frame();
  EXPECT_EQ(State(kKeyX), kKeyUp);
  EXPECT_EQ(State(vrx::kPadA, true), kKeyUp);
  Frame();
  EXPECT_EQ(State(vrx::kPadA, true), kKeyHeld);
}

TEST_F(InputSteamTest, LastInputDeviceFollowsActivityAndPadWins) {
  struct Case {
    bool key;
    bool padButton;
    float motion;
    int32_t expected;
  };
  const Case cases[] = {
      {true, false, 0.0f, vrx::kLastInputKeyboardMouse},
      {false, true, 0.0f, vrx::kLastInputPad},
      {false, false, 5.0f, vrx::kLastInputKeyboardMouse},
      {true, true, 5.0f, vrx::kLastInputPad},
  };
  for (const Case& c : cases) {
    // Drops the key and motion left over from the previous case, which would otherwise count as
    // activity in this one.
    input->Clear();
    // Preset to the opposite of the expected device, so that a case passes only if the frame
    // really changed it.
    input->lastInputDevice =
        c.expected == vrx::kLastInputPad ? vrx::kLastInputKeyboardMouse : vrx::kLastInputPad;
    Key(kScanX, kKeyX, c.key);
    // The pad is connected in every case, pressed or not. The first and third cases show that a
    // connected but idle pad does not count as activity.
    plat::pad::SetStateForTests(
        0, plat::pad::PadState{static_cast<uint16_t>(c.padButton ? plat::pad::kButtonA : 0)});
    if (c.motion != 0.0f) Post(MakeRawMouseInput(0, 0, 0, 5, 0));
    Frame();
    EXPECT_EQ(input->lastInputDevice, c.expected) << c.key << c.padButton << c.motion;
  }
  // Nothing at all leaves it as it was.
  input->Clear();
  plat::pad::SetStateForTests(0, plat::pad::PadState{});
  input->lastInputDevice = vrx::kLastInputKeyboardMouse;
  Frame();
  EXPECT_EQ(input->lastInputDevice, vrx::kLastInputKeyboardMouse);
}

// The held look-up over mouse buttons and pad codes answers as asking GetKeyState code by code,
// over random records and every switch that decides what answers.
TEST(InputSteamHeldTest, AnyHeldAnswersAsEveryCodeAsked) {
  // Quick calls the look-up as InputSteam sees it, while the qualified call in Plain goes straight
  // to the base class version and serves as the reference.
  struct Probe : vrx::InputSteam {
    bool Quick(int32_t first, int32_t last) const { return AnyHeld(first, last); }
    bool Plain(int32_t first, int32_t last) const { return Input::AnyHeld(first, last); }
  };
  plat::input::ResetRawInputForTests();
  plat::pad::ResetPadsForTests();
  Probe input;
  input.Initialize();
  // The fixed seed makes the rounds repeatable with a given standard library, so the round number
  // in a failure message can be replayed.
  std::mt19937 random(3);
  std::uniform_int_distribution<int> percent(0, 99);
  const std::pair<int32_t, int32_t> ranges[] = {{vrx::kInputMouseLeft, vrx::kInputMouseMiddle},
                                                {vrx::kPadCodeFirst, vrx::kPadCodeLast},
                                                {vrx::kPadA, vrx::kPadLeftStickUp + 2},
                                                {0, vrx::kInputWheelRight}};
  int held = 0;
  for (int round = 0; round < 600; ++round) {
    input.windowActive = percent(random) < 80;
    input.blocked = percent(random) < 20;
    input.keyboardMouseEnabled = percent(random) < 50;
    input.keyboardOverride = percent(random) < 20;
    input.padConnected = percent(random) < 50;
    input.Clear();
    // A few records down, or just let go: mouse buttons, pad buttons (those behind the stick
    // codes answer nothing) and stick directions.
    for (int i = percent(random) % 3; i > 0; --i) {
      // Maps 0-2 to mouse buttons, 3-32 to pad buttons 0-29 and 33-40 to stick directions 0-7; 35,
      // for instance, is stick direction 2. The record is written directly, with no Update in
      // between, and having only wasDown set makes it a key just let go.
      const int which = percent(random) % 41;
      vrx::KeyRecord& record = which < 3    ? input.mouse->buttons[which]
                               : which < 33 ? input.pad->buttons[which - 3]
                                            : input.pad->stickDirections[which - 33];
      (percent(random) < 70 ? record.down : record.wasDown) = 1;
    }
    for (const auto& [first, last] : ranges) {
      const bool plain = input.Plain(first, last);
      held += plain ? 1 : 0;
      ASSERT_EQ(input.Quick(first, last), plain) << "round " << round << " codes " << first << "-" << last;
    }
  }
  // Guards against an empty success: if the switches silenced nearly all of the 2400 comparisons,
  // both versions would agree on false and prove little.
  EXPECT_GT(held, 100);
  input.Finalize();
}

TEST_F(InputSteamTest, RawMouseRecordsAccumulateUntilTheNextFrame) {
  Post(MakeRawMouseInput(0, plat::input::kRawMouseWheel, -240, 2, -3));
  Post(MakeRawMouseInput(0, plat::input::kRawMouseWheel, 60, 1, 1));
  Post(MakeRawMouseInput(0, plat::input::kRawMouseHorizontalWheel, 360, 0, 0));
  Post(MakeRawMouseInput(plat::input::kRawMouseMoveAbsolute, 0, 0, 500, 500));
  // Each record is cut to whole notches of 120 before it is added: -240 gives -2 and 60 gives 0.
  // Summing the raw deltas first would give -180 and only -1.
  EXPECT_EQ(input->wheelDelta, -2);  // 60 is less than a notch
  EXPECT_EQ(input->horizontalWheelDelta, 3);
  // Relative motion adds up as 2 + 1 and -3 + 1. The absolute record with 500, 500 contributes
  // nothing.
  EXPECT_EQ(input->motionX, 3.0f);
  EXPECT_EQ(input->motionY, -2.0f);
  Frame();
  EXPECT_EQ(input->mouse->wheel, -2);
  EXPECT_EQ(input->GetMouseMotion().x, 3.0f);
  // Update hands the totals to the mouse device and clears them, so the next frame starts from
  // zero.
  EXPECT_EQ(input->wheelDelta, 0);
  EXPECT_EQ(input->motionX, 0.0f);
}

TEST(MouseDeviceSteamAloneTest, HandedOverCountsLastOneUpdate) {
  plat::input::ResetRawInputForTests();
  vrx::MouseDeviceSteam mouse;
  mouse.SetFrameCounts(vrx::RawMouseCounts{3.0f, -2.0f, -1, 2});
  mouse.Update(0.25f);
  EXPECT_EQ(mouse.motion.x, 3.0f);
  EXPECT_EQ(mouse.motion.y, -2.0f);
  EXPECT_EQ(mouse.wheel, -1);
  EXPECT_EQ(mouse.horizontalWheel, 2);
  // A negative wheel count sets the second direction record, the backward one; its size does not
  // matter to the record.
  EXPECT_EQ(mouse.wheelDirections[1].down, 1);
  // No new counts were handed over, so the values of the last update must not linger.
  mouse.Update(0.25f);
  EXPECT_EQ(mouse.motion.x, 0.0f);
  EXPECT_EQ(mouse.wheel, 0);
  EXPECT_EQ(mouse.horizontalWheel, 0);
  // A reset drops counts handed over but not yet taken.
  mouse.SetFrameCounts(vrx::RawMouseCounts{5.0f, 5.0f, 1, 1});
  mouse.Reset();
  mouse.Update(0.25f);
  EXPECT_EQ(mouse.motion.x, 0.0f);
  EXPECT_EQ(mouse.wheel, 0);
}

TEST_F(InputSteamTest, MalformedAndBackgroundRecordsAreIgnored) {
  plat::input::RawInput keyboard = MakeRawKeyboardInput(kScanX, 0, kKeyX);
  // Records delivered to a window in the background are dropped by their kind alone; the record
  // itself is well formed, as the final post shows.
  Post(keyboard, plat::input::kRawInputSink);
  plat::input::RawInput wrongSize = keyboard;
  wrongSize.header.size = plat::input::GetRawInputRecordSize(plat::input::kRawInputTypeMouse);
  Post(wrongSize);
  plat::input::RawInput tooLarge = keyboard;
  tooLarge.header.size = 4096;
  Post(tooLarge);
  plat::input::RawInput otherType = keyboard;
  otherType.header.type = 2;
  Post(otherType);
  // Neither handle belongs to a posted record, so reading the data fails and nothing may be
  // recorded.
  input->OnRawInput(plat::input::kRawInputForeground, 0);
  input->OnRawInput(plat::input::kRawInputForeground, 12345);
  EXPECT_EQ(input->rawKeyDown[kKeyX], 0);

  // The control: the same record, unaltered and in the foreground, is accepted, so the refusals
  // above came from the changes made to it.
  Post(keyboard);
  EXPECT_EQ(input->rawKeyDown[kKeyX], 1);
}

TEST_F(InputSteamTest, MousePositionComesFromTheInstalledCursorSource) {
  using vrx::MouseDeviceSteam;
  Frame();
  EXPECT_EQ(input->mouse->position.x, 0.0f);
  // The source is set on the class, not on one device, and outlives this test unless it is removed
  // at the end. Negative coordinates must pass through unclamped.
  MouseDeviceSteam::SetCursorPositionSource([](vrx::InputVector* position) {
    *position = vrx::InputVector{10.0f, -4.0f};  // above the client area
    return true;
  });
  Frame();
  EXPECT_EQ(input->mouse->position.x, 10.0f);
  EXPECT_EQ(input->mouse->position.y, -4.0f);
  // A source that returns false leaves the last known position in place instead of resetting it to
  // zero.
  MouseDeviceSteam::SetCursorPositionSource([](vrx::InputVector*) { return false; });
  Frame();
  EXPECT_EQ(input->mouse->position.x, 10.0f);
  MouseDeviceSteam::SetCursorPositionSource(nullptr);
}

TEST_F(InputSteamTest, WheelNotchShowsForOneFrame) {
  Post(MakeRawMouseInput(0, plat::input::kRawMouseWheel, 120, 0, 0));
  Frame();
  EXPECT_EQ(State(vrx::kInputWheelForward), kKeyPress);
  EXPECT_EQ(State(vrx::kInputWheelBackward), kKeyUp);
  // A wheel has no up event. Its count lasts for one update, so the direction record sees down and
  // then not down, and goes through released before it is up.
  Frame();
  EXPECT_EQ(State(vrx::kInputWheelForward), kKeyReleased);
  Frame();
  EXPECT_EQ(State(vrx::kInputWheelForward), kKeyUp);
}

TEST_F(InputSteamTest, HasPadStaysTrueForTheConnectionCountdown) {
  plat::pad::SetStateForTests(0, plat::pad::PadState{});
  Frame();
  ASSERT_TRUE(input->HasPad());
  plat::pad::SetConnectedForTests(0, false);
  // The pad still counts as present for kConnectionFrames - 1 frames after it is unplugged and is
  // gone on the next one. Reconnecting needs no such wait: a single frame brings it back.
  for (int frame = 1; frame < vrx::JoypadDeviceSteam::kConnectionFrames; ++frame) {
    Frame();
    EXPECT_TRUE(input->HasPad()) << frame;
  }
  Frame();
  EXPECT_FALSE(input->HasPad());
  plat::pad::SetConnectedForTests(0, true);
  Frame();
  EXPECT_TRUE(input->HasPad());
}

TEST_F(InputSteamTest, SticksAndPadAnswersAreZeroWithoutAPadDevice) {
  // Finalize drops the devices, so the getters, the profile look-up and Update must all cope with
  // a null pad.
  input->Finalize();
  EXPECT_EQ(input->pad, nullptr);
  EXPECT_EQ(input->GetLeftStick().x, 0.0f);
  EXPECT_EQ(input->GetRightStick().y, 0.0f);
  EXPECT_EQ(input->GetProfileKeyForPadCode(vrx::kPadA), -1);
  EXPECT_EQ(State(vrx::kPadA, true), kKeyUp);
  Frame();
  EXPECT_FALSE(input->HasPad());
  // Started again so that the fixture's destructor finalizes a running input.
  input->Initialize();
}

TEST(InputSteamLifecycleTest,
     InitializeAddsTheDefaultProfileOnceAndStartsStoreInputOnlyWithAStore) {
  plat::store::ResetStoreForTests();
  // Recording is on before anything starts, so the empty call log at the end means that no
  // recorded store call was made, not that nobody was listening.
  plat::store::SetRecordingForTests(true);
  plat::input::ResetRawInputForTests();
  vrx::InputSteam input;
  EXPECT_EQ(input.confirmPadCode, vrx::kPadA);
  EXPECT_EQ(input.lastInputDevice, vrx::kLastInputPad);
  EXPECT_EQ(input.Initialize(), 0);
  ASSERT_NE(input.keyboard, nullptr);
  ASSERT_NE(input.mouse, nullptr);
  ASSERT_NE(input.pad, nullptr);
  EXPECT_EQ(input.profiles.GetCount(), 1u);
  EXPECT_STREQ(input.pad->profile->name.CStr(), "Steam Controller");
  EXPECT_EQ(input.pad->padIndex, 0);
  EXPECT_EQ(input.storeInputActive, 0);
  const auto registrations = plat::input::GetRawInputRegistrationsForTests();
  ASSERT_EQ(registrations.size(), 2u);
  EXPECT_EQ(registrations[0].usage, plat::input::kUsageMouse);  // mouse first
  EXPECT_EQ(registrations[1].usage, plat::input::kUsageKeyboard);
  EXPECT_EQ(registrations[1].usagePage, plat::input::kUsagePageGenericDesktop);

  EXPECT_EQ(input.Finalize(), 0);
  EXPECT_EQ(input.keyboard, nullptr);
  EXPECT_EQ(input.padCount, 0);
  EXPECT_EQ(input.Initialize(), 0);
  // The profile list survives Finalize, and a second start must not add the default profile again.
  // The registrations likewise stay at two.
  EXPECT_EQ(input.profiles.GetCount(), 1u);
  EXPECT_EQ(plat::input::GetRawInputRegistrationsForTests().size(), 2u);
  EXPECT_TRUE(plat::store::GetCallLogForTests().empty());
  plat::store::ResetStoreForTests();
}

TEST(InputSteamLifecycleTest, FailedRawInputRegistrationIsLoggedAndTheDevicesStillWork) {
  plat::input::ResetRawInputForTests();
  plat::input::SetRawInputRegistrationFailsForTests(true);
  test::OutputCapture capture;
  vrx::InputSteam input;
  input.Initialize();
  // One line for each of the two registrations, mouse and keyboard. The second is still attempted
  // after the first has failed.
  EXPECT_EQ(capture.Debugger(),
            "RegisterRawInputDevices failed.\nRegisterRawInputDevices failed.\n");
  input.OnRawKeyboard(plat::input::RawKeyboard{kScanX, 0, kKeyX});
  input.Update(0.25f);
  EXPECT_EQ(input.GetKeyState(kKeyX, false), kKeyPress);
  input.Finalize();
  // The forced failure is process-wide state, so it is cleared for the tests that follow.
  plat::input::ResetRawInputForTests();
}

}  // namespace

}  // namespace input_steam_test
