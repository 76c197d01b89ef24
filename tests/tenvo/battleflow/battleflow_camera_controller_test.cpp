// The battle camera's rules: the framing bounds by chara size, the turn-begin travel time and the
// skill preview's reach and distance.
#include "battleflow/battleflow_camera_controller.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace battleflow_camera_test {
namespace {

using tenvo::battle::CameraController;

// Checks the battle camera's pure number rules without a scene, a battle or a fixture. The first
// test builds a controller, reads its default bounds, widens them for a chara size and then runs
// the static travel time over short and long distances. The second takes the skill preview in two
// stages: a reach is worked out from the skill and the monsters' spread, then turned into a
// distance that depends on the field of view.
TEST(BattleCameraTest, BoundsGrowWithTheLargestCharaAndTravelTakesAtLeastASecond) {
  CameraController camera;
  EXPECT_FLOAT_EQ(camera.minDistance, 4.5f);
  EXPECT_FLOAT_EQ(camera.maxDistance, 40.0f);
  EXPECT_FLOAT_EQ(camera.framingDistance, 5.0f);
  // A size of 3 moves both bounds by the same 1.5: 4.5 becomes 6 and 40 becomes 41.5.
  camera.SetupBattleDistances(3.0f);
  EXPECT_FLOAT_EQ(camera.minDistance, 6.0f);
  EXPECT_FLOAT_EQ(camera.maxDistance, 41.5f);
  struct Case {
    float distance;
    float seconds;
  };
  // Travel takes a fifth of a second per unit with a floor of one second: 20 gives 4 s, while 4
  // would give 0.8 s and is raised to 1.
  for (const Case& c : {Case{20.0f, 4.0f}, Case{4.0f, 1.0f}, Case{30.0f, 6.0f}, Case{3.0f, 1.0f}, Case{0.0f, 1.0f}}) {
    EXPECT_FLOAT_EQ(CameraController::TurnMoveTime(c.distance), c.seconds) << c.distance;
  }
}

TEST(BattleCameraTest, ASkillPreviewWidensForItsReachWithinTheBounds) {
  const float fov = 0.8f;
  // Half of the capped reach of 12 over tan(0.4), about 14.19, so here the clamp to 5..40 changes
  // nothing.
  const float span6 = std::clamp(6.0f / std::tan(fov / 2.0f), 5.0f, 40.0f);
  struct Case {
    const char* name;
    float reach;
    uint8_t kind;
    float area;
    float monsterSpan;
    float targetsExtent;
    float expectedReach;
  };
  const Case cases[] = {
      {"range 10 in a round area of radius 8", 10.0f, 2, 0.0f, 16.0f, 7.0f, 12.0f},
      {"an area halves the reach", 10.0f, 2, 3.0f, 16.0f, 7.0f, 7.0f},
      {"beyond the monster area the targets decide", 20.0f, 4, 0.0f, 16.0f, 7.0f, 7.0f},
      {"an attack does not widen", 10.0f, 1, 0.0f, 16.0f, 7.0f, 0.0f},
      {"a reach of 1 does not widen", 1.0f, 2, 0.0f, 16.0f, 7.0f, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FLOAT_EQ(CameraController::PreviewReach(c.reach, c.kind, c.area, c.monsterSpan, c.targetsExtent),
                    c.expectedReach);
  }
  EXPECT_FLOAT_EQ(CameraController::PreviewDistance(5.0f, 12.0f, fov), std::max(5.0f, span6));
  // A camera already farther off than the span needs is not pulled in: 30 stays 30 against about
  // 14.19.
  EXPECT_FLOAT_EQ(CameraController::PreviewDistance(30.0f, 12.0f, fov), std::max(30.0f, span6));
  EXPECT_FLOAT_EQ(CameraController::PreviewDistance(7.0f, 0.0f, fov), 7.0f);
  // Farther reaches are capped at 12; the distance never leaves 5..40.
  EXPECT_FLOAT_EQ(CameraController::PreviewDistance(5.0f, 50.0f, fov), std::max(5.0f, span6));
  EXPECT_FLOAT_EQ(CameraController::DistanceForSpan(100.0f, fov), 40.0f);
  EXPECT_FLOAT_EQ(CameraController::DistanceForSpan(0.1f, fov), 5.0f);
}

}  // namespace
}  // namespace battleflow_camera_test
