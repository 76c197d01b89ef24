#include "platform/pad/plat_pad.h"

#include <gtest/gtest.h>

namespace plat_pad_test {

namespace {

class PadStandInTest : public testing::Test {
 protected:
  PadStandInTest() { plat::pad::ResetPadsForTests(); }
  ~PadStandInTest() override { plat::pad::ResetPadsForTests(); }
};

TEST_F(PadStandInTest, MotorSpeedsAreLoggedOnlyWhileRecording) {
  plat::pad::SetConnectedForTests(1, true);
  // The engine sends the speeds every frame: a long run keeps nothing.
  for (int frame = 0; frame < 10000; ++frame) {
    for (uint32_t user = 0; user < plat::pad::kMaxUsers; ++user) {
      plat::pad::SetState(user, plat::pad::Vibration{});
    }
  }
  EXPECT_TRUE(plat::pad::GetVibrationLogForTests().empty());

  plat::pad::SetRecordingForTests(true);
  EXPECT_FALSE(plat::pad::SetState(0, plat::pad::Vibration{1, 2}));  // no pad in slot 0
  EXPECT_TRUE(plat::pad::SetState(1, plat::pad::Vibration{3, 4}));
  const auto log = plat::pad::GetVibrationLogForTests();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].user, 0u);
  EXPECT_EQ(log[1].user, 1u);
  EXPECT_EQ(log[1].vibration.leftMotorSpeed, 3);
  EXPECT_EQ(log[1].vibration.rightMotorSpeed, 4);

  // Switching off empties the log; a reset switches recording off.
  plat::pad::SetRecordingForTests(false);
  EXPECT_TRUE(plat::pad::GetVibrationLogForTests().empty());
  plat::pad::SetRecordingForTests(true);
  plat::pad::ResetPadsForTests();
  plat::pad::SetState(1, plat::pad::Vibration{});
  EXPECT_TRUE(plat::pad::GetVibrationLogForTests().empty());
}

}  // namespace

}  // namespace plat_pad_test
