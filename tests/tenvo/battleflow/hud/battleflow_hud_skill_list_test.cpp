#include "battleflow/hud/battleflow_hud_skill_list.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

namespace sl = tenvo::battle::skill_list;

TEST(SkillListRules, RowsLieOnAnArcBesideTheRing) {
  struct Case {
    float y;
    float x;
  };
  for (const Case& c : {Case{0.0f, 0.0f}, Case{70.0f, -40.0f}, Case{280.0f, -80.0f}, Case{-70.0f, 40.0f},
                        Case{-17.5f, 20.0f}}) {
    EXPECT_NEAR(sl::RowX(c.y), c.x, 1e-4f) << c.y;
  }
}

TEST(SkillListRules, UsabilityAnswersGiveRedCostOnlyWhenShort) {
  struct Case {
    int32_t usable;
    bool red;
    bool grey;
  };
  for (const Case& c : {Case{sl::kUsable, false, false}, Case{sl::kShortOfCost, true, true}, Case{2, false, true},
                        Case{sl::kSealed, false, true}}) {
    const sl::RowLook look = sl::LookOf(c.usable);
    EXPECT_EQ(look.costRed, c.red) << c.usable;
    EXPECT_EQ(look.grey, c.grey) << c.usable;
  }
}

TEST(SkillListRules, WeakMarkShowsAboveAHundredInItsBandColour) {
  struct Case {
    uint16_t resistance;
    bool weak;
    float green;  // the band's green channel when weak
  };
  constexpr float kYellow = 228.0f / 255.0f;
  constexpr float kOrange = 136.0f / 255.0f;
  for (const Case& c : {Case{0, false, 0}, Case{100, false, 0}, Case{101, true, kYellow}, Case{249, true, kYellow},
                        Case{250, true, kOrange}, Case{300, true, kOrange}}) {
    uint16_t resistances[sl::kElementCount] = {100, 100, 100, 100, 100, 100, 100};
    resistances[1] = c.resistance;
    EXPECT_EQ(sl::IsWeak(sl::kDamagingSkill, 2, resistances), c.weak) << c.resistance;
    if (c.weak) {
      const vmath::Vector3 colour = sl::WeakColor(c.resistance);
      EXPECT_FLOAT_EQ(colour.x, 1.0f);
      EXPECT_FLOAT_EQ(colour.y, c.green) << c.resistance;
      EXPECT_FLOAT_EQ(colour.z, 0.0f);
    }
  }
  const uint16_t weakToAll[sl::kElementCount] = {300, 300, 300, 300, 300, 300, 300};
  EXPECT_FALSE(sl::IsWeak(0x01, 2, weakToAll));  // not damaging
  EXPECT_FALSE(sl::IsWeak(sl::kDamagingSkill, 0, weakToAll));
  EXPECT_FALSE(sl::IsWeak(sl::kDamagingSkill, 8, weakToAll));
}

TEST(SkillListRules, ElementJumpMovesBetweenGroupStartsAndStopsAtTheEndsWhenHeld) {
  // Groups: element 1 at rows 0-2, element 2 at rows 3-6, element 4 at rows 7-8.
  const int32_t elements[] = {1, 1, 1, 2, 2, 2, 2, 4, 4};
  constexpr int32_t kCount = 9;
  struct Case {
    int32_t cursor;
    int32_t direction;
    bool fresh;
    int32_t step;
  };
  const Case cases[] = {
      {5, -1, false, -2},  // mid group: back to the group's first row
      {5, +1, false, 2},   // on to the next group's first row
      {3, -1, false, -3},  // from a group's first row: the previous group's first
      {0, +1, true, 3},
      {7, +1, false, 0},   // held at the last group: stops
      {7, +1, true, 2},    // a fresh press wraps to row 0
      {1, -1, false, -1},
      {0, -1, false, 0},   // held at the first group: stops
      {0, -1, true, -2},   // fresh: wraps back to the last group's first row
  };
  for (const Case& c : cases) {
    EXPECT_EQ(sl::ElementGroupStep(elements, kCount, c.cursor, c.direction, c.fresh), c.step)
        << c.cursor << " " << c.direction << " " << c.fresh;
  }
  const int32_t noSkill[] = {sl::kNoElement, 1};
  EXPECT_EQ(sl::ElementGroupStep(noSkill, 2, 1, -1, true), 0);
  EXPECT_EQ(sl::ElementGroupStep(elements, 0, 0, 1, true), 0);
}

}  // namespace
