#include "core/input/input_records.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/vrx/core/input/input_key_states.h"

namespace input_records_test {

namespace {

using test::kKeyHeld;
using test::kKeyPress;
using test::kKeyReleased;
using test::kKeyRepeat;
using test::kKeyUp;

// Steps a record through `frames` with the given down states and collects the state bits.
std::vector<int> StepRecord(const std::vector<bool>& frames, float dt) {
  vrx::KeyRecord record;
  std::vector<int> states;
  for (bool down : frames) {
    record.Update(down, dt);
    states.push_back(record.GetState());
  }
  return states;
}

TEST(KeyRecordTest, HeldKeyPressesThenRepeatsEveryIntervalAfterTheDelay) {
  // 1/64 s frames keep every held time exact: the first pulse comes on the frame whose held time
  // first reaches 0.30 s (frame 20, 0.3125 s), then one each further 0.05 s.
  std::vector<bool> frames(31, true);
  frames.push_back(false);
  frames.push_back(false);
  std::vector<int> expected(33, kKeyHeld);
  expected[0] = kKeyPress;
  for (int frame : {20, 23, 26, 29}) expected[frame - 1] = kKeyRepeat;
  expected[31] = kKeyReleased;
  expected[32] = kKeyUp;
  EXPECT_EQ(StepRecord(frames, 1.0f / 64.0f), expected);
}

TEST(KeyRecordTest, FrameLengthShapesTheFirstPulse) {
  struct Case {
    float dt;
    std::vector<bool> frames;
    std::vector<int> expected;
  };
  const Case cases[] = {
      // A long frame pulses on the first frame past the delay.
      {0.375f, {true, true, true}, {kKeyPress, kKeyRepeat, kKeyRepeat}},
      // Held for a whole frame of no time: a repeat pulse each such frame.
      {0.0f, {true, true, true}, {kKeyPress, kKeyRepeat, kKeyRepeat}},
      // A tap: pressed, released, then nothing.
      {0.25f, {true, false, false}, {kKeyPress, kKeyReleased, kKeyUp}},
      {0.25f, {false, false}, {kKeyUp, kKeyUp}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(StepRecord(c.frames, c.dt), c.expected) << "dt " << c.dt;
  }
}

}  // namespace

}  // namespace input_records_test
