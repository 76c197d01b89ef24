// The turn-area description's inside test for each shape, and the turn-area actor's fades and
// hidden bits.
#include <gtest/gtest.h>

#include <cmath>

#include "battle/battle_turn_area.h"
#include "battle/battle_turn_area_actor.h"

namespace {

using tenvo::battle::TurnAreaActor;
using tenvo::battle::TurnAreaInfo;

// Only x and z count here, and a point exactly on the edge is inside: the rim case lies 2 from the
// centre, 5 up, and still passes.
TEST(BattleTurnAreaTest, InsideTestsFollowTheShapeGrownByTheMargin) {
  TurnAreaInfo circle;
  circle.matrix = vmath::Matrix4::Translation(vmath::Vector3(10.0f, 0.0f, 0.0f));
  circle.radius = 2.0f;
  TurnAreaInfo fan = circle;
  fan.kind = TurnAreaInfo::kKindFan;
  fan.halfAngle = 0.5235988f;  // 30 degrees either side of +z
  TurnAreaInfo box;
  box.kind = TurnAreaInfo::kKindBox;
  // 4 wide along x, 10 long along z, centred at (0, 0, 5), turned a quarter to face +x.
  box.matrix = vmath::Matrix4(vmath::Vector4(0.0f, 0.0f, -4.0f, 0.0f), vmath::Vector4(0.0f, 10.0f, 0.0f, 0.0f),
                              vmath::Vector4(10.0f, 0.0f, 0.0f, 0.0f), vmath::Vector4(5.0f, 0.0f, 0.0f, 1.0f));
  TurnAreaInfo rounded = box;
  rounded.kind = TurnAreaInfo::kKindRoundedBox;
  rounded.radius = 2.0f;
  struct Case {
    const char* name;
    const TurnAreaInfo* area;
    vmath::Vector3 point;
    float margin;
    bool inside;
  };
  // At 2.5 from the centre the circle fails until a margin of 0.5 grows its radius from 2 to 2.5.
  // In the fan, an offset of (0.5, 1.5) is about 18 degrees off +z and passes, while (1.5, 0.5) is
  // about 72 degrees off and fails. The turned box spans x 0 to 10 and z -2 to 2. The rounded end
  // reaches x 12 on the axis, but (11.5, 1.9) lies about 2.4 from the cap's centre at x 10, beyond
  // the radius of 2.
  const Case cases[] = {
      {"circle rim", &circle, {12.0f, 5.0f, 0.0f}, 0.0f, true},
      {"circle outside", &circle, {12.5f, 0.0f, 0.0f}, 0.0f, false},
      {"circle with margin", &circle, {12.5f, 0.0f, 0.0f}, 0.5f, true},
      {"fan ahead", &fan, {10.5f, 0.0f, 1.5f}, 0.0f, true},
      {"fan aside", &fan, {11.5f, 0.0f, 0.5f}, 0.0f, false},
      {"fan centre", &fan, {10.0f, 0.0f, 0.0f}, 0.0f, true},
      {"box far end", &box, {9.9f, 0.0f, 1.9f}, 0.0f, true},
      {"box past its length", &box, {10.2f, 0.0f, 0.0f}, 0.0f, false},
      {"box past its width", &box, {5.0f, 0.0f, 2.2f}, 0.0f, false},
      {"box width with margin", &box, {5.0f, 0.0f, 2.2f}, 0.3f, true},
      {"rounded end cap", &rounded, {11.5f, 0.0f, 0.0f}, 0.0f, true},
      {"rounded corner", &rounded, {11.5f, 0.0f, 1.9f}, 0.0f, false},
  };
  for (const Case& c : cases) EXPECT_EQ(c.area->IsInside(c.point, c.margin), c.inside) << c.name;
}

TEST(BattleTurnAreaTest, ShowAndFadeOutRunOverTheirTimesAndHiddenBitsGoTogether) {
  TurnAreaActor area;
  area.SetHiddenFlags(true);
  EXPECT_TRUE(area.IsHiddenByFlags());
  // Show has to undo the hidden bits set above, or the area would fade in unseen. Half of the 0.2
  // seconds brings the fade to 0.5.
  area.Show(0.2f);
  EXPECT_FALSE(area.IsHiddenByFlags());
  area.Update(0.1f);
  EXPECT_FLOAT_EQ(area.fade.current, 0.5f);
  area.Update(0.1f);
  EXPECT_FLOAT_EQ(area.fade.current, 1.0f);
  area.FadeOut(0.1f);
  area.Update(0.05f);
  EXPECT_FLOAT_EQ(area.fade.current, 0.5f);
  area.Update(0.05f);
  EXPECT_FLOAT_EQ(area.fade.current, 0.0f);
  // Set by hand so that the false below can only come from Setup.
  area.rebuild = true;
  area.Setup(TurnAreaInfo{}, 4, -1.0f, 1.0f);
  EXPECT_FALSE(area.rebuild);
  EXPECT_EQ(area.GetType(), 4);
}

}  // namespace
