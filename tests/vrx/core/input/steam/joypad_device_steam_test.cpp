/*
 * Drives a JoypadDeviceSteam with made-up pad states and checks the merged buttons, sticks and
 * triggers, the active pad, the motor speeds and the pad type. A test sets the state of one or
 * more users, runs Frame so that the device polls them, and then reads State, the device's own
 * fields or the recorded motor calls. Pads, connections and store controllers are set through free
 * functions in plat, so a change shows in the device only after the next Frame.
 */
#include "core/input/steam/joypad_device_steam.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "input_steam_fixture.h"

namespace joypad_device_steam_test {

namespace {

using plat::pad::PadState;
using test::InputSteamFixture;
using test::kKeyHeld;
using test::kKeyPress;
using test::kKeyReleased;
using test::kKeyUp;

class JoypadDeviceSteamTest : public InputSteamFixture {
 protected:
  JoypadDeviceSteamTest() { plat::pad::SetRecordingForTests(true); }

  vrx::JoypadDeviceSteam& Pad() { return *static_cast<vrx::JoypadDeviceSteam*>(input->pad); }

  // Leaves the right stick centred; tests that need it call SetStateForTests themselves. A call
  // also brings an unplugged user back, which UserRecordsAreAsSteppingEachButton relies on.
  static void SetPad(uint32_t user, uint16_t buttons, int16_t lx = 0, int16_t ly = 0,
                     uint8_t leftTrigger = 0, uint8_t rightTrigger = 0) {
    plat::pad::SetStateForTests(user, PadState{buttons, leftTrigger, rightTrigger, lx, ly, 0, 0});
  }

  // The motor speeds of one apply (the last four calls, one per user).
  static std::vector<std::pair<int, int>> LastApply() {
    const auto log = plat::pad::GetVibrationLogForTests();
    std::vector<std::pair<int, int>> speeds;
    // With fewer than four entries the start index below would wrap round, as size_t is unsigned.
    // The empty list makes a comparison with four pairs fail instead.
    if (log.size() < 4) return speeds;
    for (size_t i = log.size() - 4; i < log.size(); ++i) {
      // The calls must go to users 0 to 3 in order: with ten entries, entry 6 is user 0 and entry
      // 9 is user 3. ASSERT would not compile in a function that returns a value.
      EXPECT_EQ(log[i].user, i - (log.size() - 4));
      speeds.emplace_back(log[i].vibration.leftMotorSpeed, log[i].vibration.rightMotorSpeed);
    }
    return speeds;
  }
};

TEST_F(JoypadDeviceSteamTest, ButtonsFollowTheDefaultProfile) {
  using namespace plat::pad;
  struct Case {
    uint16_t bits;
    uint8_t leftTrigger;
    uint8_t rightTrigger;
    int32_t code;
  };
  const Case cases[] = {
      {kButtonA, 0, 0, vrx::kPadA},
      {kButtonB, 0, 0, vrx::kPadB},
      {kButtonX, 0, 0, vrx::kPadX},
      {kButtonY, 0, 0, vrx::kPadY},
      {kButtonLeftShoulder, 0, 0, vrx::kPadLeftShoulder},
      {kButtonRightShoulder, 0, 0, vrx::kPadRightShoulder},
      {kButtonBack, 0, 0, vrx::kPadBack},
      {kButtonStart, 0, 0, vrx::kPadStart},
      {kButtonLeftThumb, 0, 0, vrx::kPadLeftThumb},
      {kButtonRightThumb, 0, 0, vrx::kPadRightThumb},
      {kButtonDpadUp, 0, 0, vrx::kPadUp},
      {kButtonDpadRight, 0, 0, vrx::kPadRight},
      {kButtonDpadDown, 0, 0, vrx::kPadDown},
      {kButtonDpadLeft, 0, 0, vrx::kPadLeft},
      {0, 31, 0, vrx::kPadLeftTrigger},
      {0, 0, 255, vrx::kPadRightTrigger},
  };
  // Each case scans every pad code, so an input that sets a second code fails too. For the
  // triggers, 31 is the lowest value that counts as pressed.
  for (const Case& c : cases) {
    SetPad(0, c.bits, 0, 0, c.leftTrigger, c.rightTrigger);
    Frame();
    for (int32_t code = vrx::kPadCodeFirst; code <= vrx::kPadCodeLast; ++code) {
      EXPECT_EQ(State(code), code == c.code ? kKeyPress : kKeyUp)
          << "case " << c.code << " code " << code;
    }
    // This frame takes the last code to released, so that the next case's frame finds it up.
    // Without it that scan would read released where it expects up.
    SetPad(0, 0);
    Frame();
  }
  // A trigger becomes a button only above 30.
  SetPad(0, 0, 0, 0, 30, 0);
  Frame();
  EXPECT_EQ(State(vrx::kPadLeftTrigger), kKeyUp);
  EXPECT_FLOAT_EQ(Pad().leftTrigger, 30.0f / 255.0f);
}

TEST_F(JoypadDeviceSteamTest, ButtonHeldOnAnyPadCountsWithoutANewPress) {
  SetPad(0, plat::pad::kButtonA);
  SetPad(1, 0);
  Frame();
  EXPECT_EQ(State(vrx::kPadA), kKeyPress);
  // Both pads change before one Frame, so the merged button is down in two polls running and reads
  // as held, although user 1 has only just pressed it.
  SetPad(0, 0);
  SetPad(1, plat::pad::kButtonA);
  Frame();
  EXPECT_EQ(State(vrx::kPadA), kKeyHeld);
  SetPad(1, 0);
  Frame();
  EXPECT_EQ(State(vrx::kPadA), kKeyReleased);
}

TEST_F(JoypadDeviceSteamTest, UnpluggedPadReleasesItsButtons) {
  SetPad(0, plat::pad::kButtonA);
  // A second pad stays connected, so user 0 is lost while polling goes on; the case with no pad
  // left has its own test.
  SetPad(1, 0);
  Frame();
  ASSERT_EQ(State(vrx::kPadA), kKeyPress);
  plat::pad::SetConnectedForTests(0, false);
  Frame();
  EXPECT_EQ(State(vrx::kPadA), kKeyReleased);
  Frame();
  EXPECT_EQ(State(vrx::kPadA), kKeyUp);
}

TEST_F(JoypadDeviceSteamTest, SticksHonourDeadZonesAndDoNotAddUpAcrossPads) {
  struct Case {
    int16_t lx0, ly0, lx1, ly1;
    float x, y;
  };
  // The opposite-ways case also fixes the scaling of the negative end: -32768 / 32767 is about
  // -1.00003, and adding 1 would miss 0 by 3e-5, more than the 1e-6 allowed. Full left has to come
  // out as -1.
  const Case cases[] = {
      {9830, 0, 0, 0, 0.0f, 0.0f},  // 30 % deflection is inside the dead zone
      {32767, 0, 0, 0, 1.0f, 0.0f},
      {32767, 0, 32767, 0, 1.0f, 0.0f},   // both pushed right: still 1, not 2
      {32767, 0, -32768, 0, 0.0f, 0.0f},  // opposite ways cancel out
      {0, 32767, 0, 0, 0.0f, -1.0f},      // pad up is screen up
  };
  for (const Case& c : cases) {
    plat::pad::SetStateForTests(0, PadState{0, 0, 0, c.lx0, c.ly0, c.lx0, c.ly0});
    plat::pad::SetStateForTests(1, PadState{0, 0, 0, c.lx1, c.ly1, c.lx1, c.ly1});
    Frame();
    EXPECT_NEAR(input->GetLeftStick().x, c.x, 1e-6f) << c.lx0 << " " << c.lx1;
    EXPECT_NEAR(input->GetLeftStick().y, c.y, 1e-6f) << c.ly0 << " " << c.ly1;
    EXPECT_NEAR(input->GetRightStick().x, c.x, 1e-6f) << c.lx0 << " " << c.lx1;
    EXPECT_NEAR(input->GetRightStick().y, c.y, 1e-6f) << c.ly0 << " " << c.ly1;
  }
  // The last case pushes both sticks up.
  EXPECT_EQ(State(vrx::kPadLeftStickUp), kKeyPress);
  EXPECT_EQ(State(vrx::kPadRightStickUp), kKeyPress);
  EXPECT_EQ(State(vrx::kPadLeftStickUp + 2), kKeyUp);
}

// Each trigger takes the highest value over the pads, not a sum: left is max(51, 255) / 255 = 1,
// where adding would give 1.2, and right is 102 / 255 = 0.4.
TEST_F(JoypadDeviceSteamTest, TriggersTakeTheStrongestPad) {
  SetPad(0, 0, 0, 0, 51, 0);
  SetPad(2, 0, 0, 0, 255, 102);
  Frame();
  EXPECT_FLOAT_EQ(Pad().leftTrigger, 1.0f);
  EXPECT_FLOAT_EQ(Pad().rightTrigger, 0.4f);
}

// In these steps the pad with more buttons down becomes active: two against one picks user 1, one
// against one keeps it, and three against one moves the choice to user 0.
TEST_F(JoypadDeviceSteamTest, OnlyTheMostActivePadVibrates) {
  SetPad(0, plat::pad::kButtonA);
  SetPad(1, plat::pad::kButtonA | plat::pad::kButtonB);
  Frame();
  EXPECT_EQ(Pad().activeUser, 1);
  // A tie keeps the active pad.
  SetPad(0, plat::pad::kButtonA);
  SetPad(1, plat::pad::kButtonB);
  Frame();
  EXPECT_EQ(Pad().activeUser, 1);

  Pad().StartVibration(1.0f, 0.5f, 1.0f, 0.0f, 0.0f);
  // StartVibration sends nothing itself: before the next Frame the last recorded apply still holds
  // zeros.
  EXPECT_EQ(LastApply(), (std::vector<std::pair<int, int>>{{0, 0}, {0, 0}, {0, 0}, {0, 0}}));
  Frame();
  // Speeds are cut, not rounded: 0.5 * 65535 = 32767.5 gives 32767.
  EXPECT_EQ(LastApply(),
            (std::vector<std::pair<int, int>>{{0, 0}, {65535, 32767}, {0, 0}, {0, 0}}));

  // Strengths outside 0-1 are clamped, never wrapped.
  Pad().StartVibration(2.5f, -1.0f, 1.0f, 0.0f, 0.0f);
  Frame();
  EXPECT_EQ(LastApply(), (std::vector<std::pair<int, int>>{{0, 0}, {65535, 0}, {0, 0}, {0, 0}}));

  SetPad(0, plat::pad::kButtonA | plat::pad::kButtonB | plat::pad::kButtonX);
  Frame();
  EXPECT_EQ(Pad().activeUser, 0);
  // The running vibration moves with the active pad, and user 1 is sent 0 in the same apply so
  // that its motors do not keep running.
  EXPECT_EQ(LastApply(), (std::vector<std::pair<int, int>>{{65535, 0}, {0, 0}, {0, 0}, {0, 0}}));
}

TEST_F(JoypadDeviceSteamTest, VibrationRunsAtLeastTheMinimumAndFadesOut) {
  SetPad(0, 0);
  Frame();
  Pad().StartVibration(1.0f, 1.0f, 0.1f, 0.0f, 0.2f);
  EXPECT_FLOAT_EQ(Pad().duration, 0.3f);
  // From 0.1 s to 0.3 s the strength falls linearly to 0.
  const float expected[] = {1.0f, 0.875f, 0.5625f, 0.25f};
  // The strength is (0.3 - t) / 0.2, held at 1 until 0.1 s. With frames of 1/16 s, t = 0.125 gives
  // 0.875, 0.1875 gives 0.5625 and 0.25 gives 0.25.
  for (float strength : expected) {
    Frame(1.0f / 16.0f);
    const auto speeds = LastApply();
    ASSERT_EQ(speeds.size(), 4u);
    EXPECT_NEAR(speeds[0].first, strength * 65535.0f, 1.0f) << strength;
  }
  // With the log emptied, the zeros below must come from the next frame, where t = 0.3125 passes
  // the end.
  plat::pad::ClearVibrationLogForTests();
  Frame(1.0f / 16.0f);
  EXPECT_EQ(LastApply(), (std::vector<std::pair<int, int>>{{0, 0}, {0, 0}, {0, 0}, {0, 0}}));
  EXPECT_EQ(Pad().duration, 0.0f);
  plat::pad::ClearVibrationLogForTests();
  Frame(1.0f / 16.0f);
  EXPECT_TRUE(plat::pad::GetVibrationLogForTests().empty());
}

// The strength rises as t / 0.25 and the speed is cut to a whole number: 0.0625 s gives 0.25 *
// 65535 = 16383.75, so 16383, and 0.25 s reaches full strength.
TEST_F(JoypadDeviceSteamTest, VibrationFadesIn) {
  SetPad(0, 0);
  Frame();
  Pad().StartVibration(1.0f, 0.0f, 1.0f, 0.25f, 0.0f);
  Frame(1.0f / 16.0f);
  EXPECT_EQ(LastApply()[0], (std::pair<int, int>{16383, 0}));
  Frame(1.0f / 16.0f);
  EXPECT_EQ(LastApply()[0], (std::pair<int, int>{32767, 0}));
  Frame(1.0f / 8.0f);
  EXPECT_EQ(LastApply()[0], (std::pair<int, int>{65535, 0}));
}

TEST_F(JoypadDeviceSteamTest, ClearingInputStopsARunningVibration) {
  SetPad(0, 0);
  Frame();
  Pad().StartVibration(1.0f, 1.0f, 1.0f, 0.0f, 0.0f);
  Frame();
  ASSERT_EQ(LastApply()[0], (std::pair<int, int>{65535, 65535}));
  plat::pad::ClearVibrationLogForTests();
  // Losing the focus must stop the motors at once: no Frame follows that could send the zeros.
  input->OnActivateApp(false);
  EXPECT_EQ(LastApply(), (std::vector<std::pair<int, int>>{{0, 0}, {0, 0}, {0, 0}, {0, 0}}));
  EXPECT_EQ(Pad().duration, 0.0f);
  plat::pad::ClearVibrationLogForTests();
  input->Clear();  // nothing running: nothing sent
  EXPECT_TRUE(plat::pad::GetVibrationLogForTests().empty());
}

TEST_F(JoypadDeviceSteamTest, WithNoPadEverythingReleasesAndTheVibrationStops) {
  SetPad(0, plat::pad::kButtonA, 32767, 0, 255, 255);
  Frame();
  Pad().StartVibration(1.0f, 1.0f, 1.0f, 0.0f, 0.0f);
  // The pad goes before the new vibration has had a frame, so the next poll has to drop that
  // request as well.
  plat::pad::SetConnectedForTests(0, false);
  Frame();
  EXPECT_EQ(State(vrx::kPadA), kKeyReleased);
  EXPECT_EQ(State(vrx::kPadLeftStickUp + 1), kKeyReleased);
  EXPECT_EQ(input->GetLeftStick().x, 0.0f);
  EXPECT_EQ(Pad().rawLeftStick.x, 0.0f);
  EXPECT_EQ(Pad().leftTrigger, 0.0f);
  EXPECT_EQ(Pad().duration, 0.0f);
  EXPECT_EQ(Pad().leftMotor, 0.0f);
}

// Each user's records are stepped as each button would be, whether a user comes and goes while
// others stay, or every pad goes and the records of all users rest: the direction pad drives
// them here, every other button stays up.
TEST_F(JoypadDeviceSteamTest, UserRecordsAreAsSteppingEachButton) {
  static constexpr uint16_t kDirections[4] = {plat::pad::kButtonDpadUp, plat::pad::kButtonDpadRight,
                                              plat::pad::kButtonDpadDown, plat::pad::kButtonDpadLeft};
  constexpr int32_t kUsers = vrx::JoypadDeviceSteam::kUserCount;
  vrx::KeyRecord expected[kUsers][vrx::kPadCodeCount];
  std::mt19937 random(5);
  std::uniform_int_distribution<int> percent(0, 99);
  const float lengths[] = {1.0f / 60.0f, 0.0213f, 0.125f};
  bool connected[kUsers] = {};
  uint16_t buttons[kUsers] = {};
  for (int frame = 0; frame < 300; ++frame) {
    // Long stretches with no pad at all, others with pads coming and going.
    const bool none = frame % 60 >= 35;
    for (int32_t user = 0; user < kUsers; ++user) {
      if (percent(random) < 15) connected[user] = !connected[user];
      if (percent(random) < 30) buttons[user] = static_cast<uint16_t>(percent(random) % 16);
      // The draws above go on while every pad is taken away (frames 35 to 59 of each 60), so pads
      // can return in a different mix.
      const bool on = connected[user] && !none;
      if (on) {
        SetPad(static_cast<uint32_t>(user), buttons[user]);
      } else {
        plat::pad::SetConnectedForTests(static_cast<uint32_t>(user), false);
      }
    }
    const float dt = lengths[percent(random) % 3];
    Frame(dt);
    bool any = false;
    for (int32_t user = 0; user < kUsers; ++user) any = any || (connected[user] && !none);
    for (int32_t user = 0; user < kUsers; ++user) {
      const bool on = connected[user] && !none;
      if (any && !on) continue;  // a missing pad's records wait while another is there
      // A polled pad steps the records of its buttons and direction pad (the codes up to the
      // spare buttons); with no pad at all every record is stepped up.
      const int32_t stepped = on ? vrx::kPadSpare2 - vrx::kPadCodeFirst + 1 : vrx::kPadCodeCount;
      // Here code is an index from 0 into a user's records, unlike State, which takes codes from
      // kPadCodeFirst on. Without a pad, down is false for every record.
      for (int32_t code = 0; code < stepped; ++code) {
        const bool down = on && code < 4 && (buttons[user] & kDirections[code]) != 0;
        expected[user][code].Update(down, dt);
      }
    }
    for (int32_t user = 0; user < kUsers; ++user) {
      for (int32_t code = 0; code < vrx::kPadCodeCount; ++code) {
        const vrx::KeyRecord& record = Pad().userButtons[user][code];
        const vrx::KeyRecord& want = expected[user][code];
        // Float times are compared exactly, so the device must add the same dt values in the same
        // order as the plain stepping.
        ASSERT_TRUE(record.down == want.down && record.wasDown == want.wasDown && record.heldTime == want.heldTime &&
                    record.prevHeldTime == want.prevHeldTime && record.frameTime == want.frameTime)
            << "frame " << frame << " user " << user << " code " << code;
      }
    }
  }
}

TEST_F(JoypadDeviceSteamTest, PadTypeFollowsTheStoreControllerOfTheActivePad) {
  struct Case {
    int32_t inputType;
    int32_t padType;
  };
  const Case cases[] = {
      {plat::store::kInputTypePlayStation4, vrx::kPadTypePlayStation4},
      {plat::store::kInputTypePlayStation5, vrx::kPadTypePlayStation5},
      {plat::store::kInputTypeSwitchJoyConPair, vrx::kPadTypeSwitch},
      {plat::store::kInputTypeSwitchJoyConSingle, vrx::kPadTypeSwitch},
      {plat::store::kInputTypeSwitchPro, vrx::kPadTypeSwitch},
      {plat::store::kInputTypeSteamDeck, vrx::kPadTypeSteamDeck},
      {3, vrx::kPadTypeXbox},
      {plat::store::kInputTypeUnknown, vrx::kPadTypeXbox},
  };
  SetPad(1, plat::pad::kButtonA);
  // Without the store the kind stays as it is.
  plat::store::SetControllerForTests(1, 77, plat::store::kInputTypePlayStation4);
  Frame();
  EXPECT_EQ(Pad().GetPadType(), vrx::kPadTypeXbox);
  EXPECT_EQ(Pad().storeHandle, 0u);

  ASSERT_EQ(plat::store::Init(), 0);
  ASSERT_TRUE(plat::store::InputInit(false));
  for (const Case& c : cases) {
    // The handle stays 77 while the type changes, so the type has to be read again and cannot be
    // remembered by handle. Type 3 comes after the Steam Deck, so Xbox there is a real change, not
    // a leftover.
    plat::store::SetControllerForTests(1, 77, c.inputType);
    Frame();
    EXPECT_EQ(Pad().storeHandle, 77u);
    EXPECT_EQ(Pad().GetPadType(), c.padType) << c.inputType;
  }
  // No controller for the active pad: the last kind stays.
  plat::store::SetControllerForTests(1, 77, plat::store::kInputTypePlayStation4);
  Frame();
  // Handle 0 means no controller; the new type beside it must be ignored.
  plat::store::SetControllerForTests(1, 0, plat::store::kInputTypePlayStation5);
  Frame();
  EXPECT_EQ(Pad().storeHandle, 0u);
  EXPECT_EQ(Pad().GetPadType(), vrx::kPadTypePlayStation4);
  plat::store::ResetStoreForTests();
}

}  // namespace

}  // namespace joypad_device_steam_test
