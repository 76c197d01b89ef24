// The pitch and yaw quaternions cameras are handed.
#include "camera/camera_rotation.h"

#include <gtest/gtest.h>

#include <cmath>

namespace camera_rotation_test {
namespace {

// Runs zero, positive and negative angles, up to 3 radians, through both builders. The sine of the
// half angle must land in x for the first and in y for the second, with its cosine in w and the
// other two components zero.
TEST(CameraRotationTest, HalfAnglesLandInTheAxisComponentAndW) {
  for (const float angle : {0.0f, 0.5f, -1.2f, 3.0f}) {
    SCOPED_TRACE(angle);
    const vmath::Quat pitch = tenvo::camera::RotationAboutX(angle);
    EXPECT_FLOAT_EQ(pitch.x, std::sin(angle / 2.0f));
    EXPECT_FLOAT_EQ(pitch.y, 0.0f);
    EXPECT_FLOAT_EQ(pitch.z, 0.0f);
    EXPECT_FLOAT_EQ(pitch.w, std::cos(angle / 2.0f));
    const vmath::Quat yaw = tenvo::camera::RotationAboutY(angle);
    EXPECT_FLOAT_EQ(yaw.x, 0.0f);
    EXPECT_FLOAT_EQ(yaw.y, std::sin(angle / 2.0f));
    EXPECT_FLOAT_EQ(yaw.z, 0.0f);
    EXPECT_FLOAT_EQ(yaw.w, std::cos(angle / 2.0f));
  }
}

}  // namespace
}  // namespace camera_rotation_test
