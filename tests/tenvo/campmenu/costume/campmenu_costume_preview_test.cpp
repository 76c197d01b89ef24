// The costume page's camera steps at dt 1/30 from held input: the tilt and turn on the slot list,
// and the pan, height and zoom of the model view, each held until it reaches its limit.
#include "campmenu/costume/campmenu_costume_preview.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace campmenu_costume_preview_test {
namespace {

using tenvo::campmenu::CostumeCamera;
using tenvo::campmenu::CostumeCameraInput;
using tenvo::campmenu::StepCostumeCamera;

constexpr float kDt = 1.0f / 30.0f;
constexpr float kStep = 5.0f * 3.14159265f / 180.0f;

CostumeCamera Hold(const CostumeCameraInput& input, bool modelView, int frames, CostumeCamera camera = {}) {
  for (int i = 0; i < frames; ++i) StepCostumeCamera(camera, input, modelView, kDt);
  return camera;
}

TEST(CostumeCameraTest, TiltStopsAtItsLimitsAndTheTurnWrapsPastAFullCircle) {
  CostumeCameraInput down;
  down.v = 1.0f;
  CostumeCamera camera = Hold(down, false, 1);
  EXPECT_NEAR(camera.pitch, kStep, 1e-5f) << "5 degrees a frame";
  EXPECT_FLOAT_EQ(Hold(down, false, 30).pitch, CostumeCamera::kMaxPitch);
  CostumeCameraInput up;
  up.v = -2.0f;  // clamped to -1
  EXPECT_FLOAT_EQ(Hold(up, false, 30).pitch, CostumeCamera::kMinPitch);
  CostumeCameraInput right;
  right.h = 1.0f;
  camera = Hold(right, false, 73);  // 365 degrees
  EXPECT_NEAR(camera.yaw, kStep, 1e-4f);
  EXPECT_GE(camera.yaw, 0.0f);
  CostumeCameraInput none;
  EXPECT_FALSE(StepCostumeCamera(camera, none, true, kDt)) << "no input changes nothing";
}

TEST(CostumeCameraTest, PanHeightAndZoomMoveOnlyInTheModelViewWithinTheirLimits) {
  struct Case {
    const char* what;
    std::function<void(CostumeCameraInput&)> hold;
    std::function<float(const CostumeCamera&)> value;
    float limit;
  };
  const Case cases[] = {
      {"right", [](CostumeCameraInput& in) { in.panH = 1.0f; }, [](const CostumeCamera& c) { return c.x; }, 0.5f},
      {"left", [](CostumeCameraInput& in) { in.panH = -1.0f; }, [](const CostumeCamera& c) { return c.x; }, -0.5f},
      {"up", [](CostumeCameraInput& in) { in.panV = 1.0f; }, [](const CostumeCamera& c) { return c.height; }, 1.5f},
      {"down", [](CostumeCameraInput& in) { in.panV = -1.0f; }, [](const CostumeCamera& c) { return c.height; }, 0.5f},
      {"out", [](CostumeCameraInput& in) { in.zoom = 1; }, [](const CostumeCamera& c) { return c.distance; }, 6.5f},
      {"in", [](CostumeCameraInput& in) { in.zoom = -1; }, [](const CostumeCamera& c) { return c.distance; }, 2.25f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CostumeCameraInput input;
    c.hold(input);
    EXPECT_FLOAT_EQ(c.value(Hold(input, true, 200)), c.limit);
    const CostumeCamera still = Hold(input, false, 200);
    EXPECT_FLOAT_EQ(c.value(still), c.value(CostumeCamera{})) << "the slot list only turns and tilts";
  }
  CostumeCameraInput zoom;
  zoom.zoom = 1;
  EXPECT_NEAR(Hold(zoom, true, 1).distance, 3.6f, 1e-5f) << "0.1 a frame";
}

}  // namespace
}  // namespace campmenu_costume_preview_test
