// The leader's position trail: near points are skipped and the ring keeps the newest hundred.
#include <gtest/gtest.h>

#include "savedata/savedata_manager.h"
#include "savedata/savedata_position_trail.h"

namespace savedata_position_trail_test {
namespace {

using tenvo::savedata::PositionTrail;

TEST(PositionTrailTest, PointsWithinHalfAUnitOfTheNewestAreSkipped) {
  PositionTrail trail;
  trail.Record(vmath::Vector3(0.0f, 0.0f, 0.0f));
  trail.Record(vmath::Vector3(0.3f, 0.0f, 0.3f));  // 0.42 away
  trail.Record(vmath::Vector3(0.0f, 0.5f, 0.0f));  // exactly 0.5 away
  EXPECT_EQ(trail.count, 1u);
  trail.Record(vmath::Vector3(0.0f, 0.0f, 0.6f));
  trail.Record(vmath::Vector3(0.0f, 0.0f, 0.1f));  // the newest is the one to beat, not the first
  ASSERT_EQ(trail.count, 2u);
  EXPECT_FLOAT_EQ(trail.GetNewest(0).z, 0.6f);
}

TEST(PositionTrailTest, TheRingKeepsTheNewestHundredThroughTheManager) {
  tenvo::savedata::Manager saves;
  for (int i = 0; i < 250; ++i) saves.RecordPositionTrail(vmath::Vector3(static_cast<float>(i), 0.0f, 0.0f));
  const PositionTrail& trail = saves.positionTrail;
  ASSERT_EQ(trail.count, PositionTrail::kCapacity);
  EXPECT_FLOAT_EQ(trail.GetNewest(0).x, 249.0f);
  EXPECT_FLOAT_EQ(trail.GetNewest(99).x, 150.0f);
}

}  // namespace
}  // namespace savedata_position_trail_test
