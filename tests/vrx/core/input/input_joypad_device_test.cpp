#include "core/input/input_joypad_device.h"

#include <gtest/gtest.h>

#include <cmath>

namespace input_joypad_device_test {

namespace {

TEST(StickDeadZoneTest, DeadZonesAtFullSensitivity) {
  EXPECT_FLOAT_EQ(vrx::GetLeftStickDeadZone(1.0f), 0.338760406f);
  EXPECT_FLOAT_EQ(vrx::GetRightStickDeadZone(1.0f), 0.375014573f);
  // Low sensitivities widen the dead zone, up to the whole range.
  EXPECT_FLOAT_EQ(vrx::GetLeftStickDeadZone(-1.0f), 1.0f);
  EXPECT_FLOAT_EQ(vrx::GetRightStickDeadZone(3.0f), 0.0f);
}

TEST(StickDeadZoneTest, ProcessedSticks) {
  struct Case {
    vrx::InputVector stick;
    float deadZone;
    vrx::InputVector expected;
  };
  const float left = vrx::GetLeftStickDeadZone(1.0f);
  const Case cases[] = {
      {{0.3f, 0.0f}, left, {0.0f, 0.0f}},  // inside the dead zone
      {{1.0f, 0.0f}, left, {1.0f, 0.0f}},  // full deflection stays full
      {{0.0f, -1.0f}, left, {0.0f, -1.0f}},
      {{1.0f, 1.0f}, left, {0.70710677f, 0.70710677f}},  // the corner is cut to length 1
      {{0.5f, 0.0f}, 0.0f, {0.5f, 0.0f}},                // no dead zone: unchanged
      {{0.0f, 0.0f}, 0.0f, {0.0f, 0.0f}},                // zero length, zero dead zone
      {{1.0f, 0.0f}, 1.0f, {0.0f, 0.0f}},                // dead zone of the whole range
      {{1.0f, 1.0f}, 1.0f, {0.0f, 0.0f}},
  };
  for (const Case& c : cases) {
    const vrx::InputVector result = vrx::ApplyStickDeadZone(c.stick, c.deadZone);
    EXPECT_FALSE(std::isnan(result.x) || std::isnan(result.y));
    EXPECT_NEAR(result.x, c.expected.x, 1e-6f)
        << c.stick.x << "," << c.stick.y << " dz " << c.deadZone;
    EXPECT_NEAR(result.y, c.expected.y, 1e-6f)
        << c.stick.x << "," << c.stick.y << " dz " << c.deadZone;
  }
  // Halfway between the dead zone and the edge reads as half.
  const vrx::InputVector half = vrx::ApplyStickDeadZone({(1.0f + left) / 2.0f, 0.0f}, left);
  EXPECT_NEAR(half.x, 0.5f, 1e-6f);
}

}  // namespace

}  // namespace input_joypad_device_test
