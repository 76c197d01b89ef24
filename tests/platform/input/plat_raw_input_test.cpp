/*
 * Registers the same two input devices over and over and checks that the list keeps one entry per
 * device, with the values given last.
 */
#include "platform/input/plat_raw_input.h"

#include <gtest/gtest.h>

namespace plat_raw_input_test {

namespace {

using plat::input::RawInputDevice;

TEST(RawInputStandInTest, RegistrationsStayOnePerDeviceAndTheLastOneHolds) {
  plat::input::ResetRawInputForTests();
  const RawInputDevice mouse{plat::input::kUsagePageGenericDesktop, plat::input::kUsageMouse, 0,
                             0};
  const RawInputDevice keyboard{plat::input::kUsagePageGenericDesktop,
                                plat::input::kUsageKeyboard, 0, 0};
  for (int round = 0; round < 1000; ++round) {
    ASSERT_TRUE(plat::input::RegisterRawInputDevices(&mouse, 1));
    ASSERT_TRUE(plat::input::RegisterRawInputDevices(&keyboard, 1));
  }
  // Has the usage page and usage of the keyboard above, so it replaces that entry: flags 0 become
  // 0x30 and target 0 becomes 7.
  const RawInputDevice retargeted[] = {{plat::input::kUsagePageGenericDesktop,
                                        plat::input::kUsageKeyboard, 0x30, 7}};
  ASSERT_TRUE(plat::input::RegisterRawInputDevices(retargeted, 1));

  const auto registrations = plat::input::GetRawInputRegistrationsForTests();
  // 2001 calls leave two entries, and the keyboard keeps its second place after being replaced.
  ASSERT_EQ(registrations.size(), 2u);
  EXPECT_EQ(registrations[0].usage, plat::input::kUsageMouse);
  EXPECT_EQ(registrations[1].usage, plat::input::kUsageKeyboard);
  EXPECT_EQ(registrations[1].flags, 0x30u);
  EXPECT_EQ(registrations[1].targetWindow, 7u);
  plat::input::ResetRawInputForTests();
}

}  // namespace

}  // namespace plat_raw_input_test
