// The status record's experience curve: totals per level with the rate and cap of the character's
// curve, what the next level still needs, and the curve without an installed lookup.
#include "battlestatus/battlestatus_record.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace battlestatus_record_test {
namespace {

using tenvo::battle::Status;

constexpr int32_t kFastChara = 7;
constexpr int32_t kMonster = 8;

void FindCurve(int32_t chrId, Status::LevelCurve* curve) {
  if (chrId == kFastChara) curve->rate = 1.5f;
  if (chrId == kMonster) curve->cap = 100;
}

class LevelCurveTest : public ::testing::Test {
 protected:
  void SetUp() override { Status::findLevelCurve = &FindCurve; }
  void TearDown() override { Status::findLevelCurve = nullptr; }
};

TEST_F(LevelCurveTest, TotalsFollowTheRateUpToTheCap) {
  struct Case {
    int32_t chrId;
    int32_t level;
    int32_t total;
  };
  const Case cases[] = {
      {1, 1, 400},        {1, 2, 1000},       {1, 10, 13000},       {1, 100, 1030000}, {1, 120, 1476000},
      {1, 121, 1476000},  {1, 0, 0},          {1, -5, 0},           {kFastChara, 10, 19500},
      {kMonster, 100, 1030000}, {kMonster, 101, 1030000},
  };
  for (const Case& c : cases) {
    Status status;
    status.chrId = c.chrId;
    EXPECT_EQ(status.GetLevelExp(c.level), c.total) << c.chrId << " at " << c.level;
  }
}

TEST_F(LevelCurveTest, TheNextLevelNeedsTheRestOfTheSpanAndNothingAtTheCap) {
  struct Case {
    int32_t chrId;
    int32_t level;
    int32_t exp;
    int32_t next;
  };
  const Case cases[] = {{1, 10, 13000, 2400}, {1, 10, 14000, 1400}, {1, 120, 1476000, 0},
                        {kMonster, 100, 0, 0}, {kMonster, 99, 1000000, 30000}};
  for (const Case& c : cases) {
    Status status;
    status.chrId = c.chrId;
    status.level = c.level;
    status.exp = c.exp;
    EXPECT_EQ(status.GetNextLevelExp(), c.next) << c.chrId << " at " << c.level;
  }
}

TEST(LevelCurveWithoutLookupTest, EveryCharacterLevelsAtRateOneUpTo120) {
  Status status;
  status.chrId = kFastChara;
  status.level = 120;
  EXPECT_EQ(status.GetLevelExp(10), 13000);
  EXPECT_EQ(status.GetNextLevelExp(), 0);
}

}  // namespace
}  // namespace battlestatus_record_test
