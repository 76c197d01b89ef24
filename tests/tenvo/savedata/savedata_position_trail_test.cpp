// The leader's position trail: near points are skipped and the ring keeps the newest hundred.
#include <gtest/gtest.h>

#include "savedata/savedata_manager.h"
#include "savedata/savedata_position_trail.h"

namespace savedata_position_trail_test {
namespace {

using tenvo::savedata::PositionTrail;

TEST(PositionTrailTest, PointsCloserThanHalfAUnitToTheNewestAreSkipped) {
  PositionTrail trail;
  trail.Record(vmath::Vector3(0.0f, 0.0f, 0.0f));
  trail.Record(vmath::Vector3(0.3f, 0.0f, 0.3f));  // 0.42 away
  EXPECT_EQ(trail.count, 1u);
  trail.Record(vmath::Vector3(0.0f, 0.5f, 0.0f));  // exactly 0.5 away: kept
  EXPECT_EQ(trail.count, 2u);
  trail.Record(vmath::Vector3(0.0f, 0.5f, 0.6f));
  // This point lies 0.58 from the first one but 0.3 from the newest, so a check against the first
  // would store it and make the count 4.
  trail.Record(vmath::Vector3(0.0f, 0.5f, 0.3f));  // the newest is the one to beat, not the first
  ASSERT_EQ(trail.count, 3u);
  EXPECT_FLOAT_EQ(trail.GetNewest(0).z, 0.6f);
}

TEST(PositionTrailTest, AStoredIndexOrCountOutOfRangeReadsAsAnEmptyTrail) {
  struct Case {
    uint32_t next;
    uint32_t count;
    uint32_t read;
  };
  // The first pair is the largest valid one. The next two each break a single field, index 100 or
  // count 101, so either alone must make the count read 0.
  for (const Case& c : {Case{99, 100, 100}, Case{100, 5, 0}, Case{3, 101, 0}, Case{0xFFFFFFFFu, 0xFFFFFFFFu, 0}}) {
    SCOPED_TRACE(testing::Message() << c.next << " " << c.count);
    PositionTrail trail;
    trail.next = c.next;
    trail.count = c.count;
    EXPECT_EQ(trail.GetCount(), c.read);
    // The new point must become the newest whatever pair came before, and a full trail must stay
    // at 100.
    trail.Record(vmath::Vector3(1.0f, 2.0f, 3.0f));
    EXPECT_LE(trail.GetCount(), PositionTrail::kCapacity);
    EXPECT_FLOAT_EQ(trail.GetNewest(0).y, 2.0f);
  }
}

TEST(PositionTrailTest, TheRingKeepsTheNewestHundredThroughTheManager) {
  tenvo::savedata::Manager saves;
  // Points one unit apart all pass the half-unit check, so 250 of them pass the ring's end twice
  // and leave 150 to 249.
  for (int i = 0; i < 250; ++i) saves.RecordPositionTrail(vmath::Vector3(static_cast<float>(i), 0.0f, 0.0f));
  const PositionTrail& trail = saves.positionTrail;
  ASSERT_EQ(trail.count, PositionTrail::kCapacity);
  EXPECT_FLOAT_EQ(trail.GetNewest(0).x, 249.0f);
  EXPECT_FLOAT_EQ(trail.GetNewest(99).x, 150.0f);
}

}  // namespace
}  // namespace savedata_position_trail_test
