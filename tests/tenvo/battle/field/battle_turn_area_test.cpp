// The turn-area description's inside test for each shape, and the turn-area actor's set-up, inside
// test, clamp, fades and hidden bits.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

#include "battle/manager/battle_manager.h"
#include "core/collision/collision_collider.h"

#include "battle/field/battle_turn_area.h"
#include "battle/field/battle_turn_area_actor.h"

namespace {

using tenvo::battle::TurnAreaActor;
using tenvo::battle::TurnAreaInfo;

// Distances are taken in the xz plane: the rim point at y = 5 counts as 2.0 from the centre (10,
// 0, 0), equal to the radius, so height is ignored and the edge itself is inside. The margin is
// added to the shape, so a point 2.5 away is out at margin 0 and in at margin 0.5.
TEST(BattleTurnAreaTest, InsideTestsFollowTheShapeGrownByTheMargin) {
  TurnAreaInfo circle;
  circle.matrix = vmath::Matrix4::Translation(vmath::Vector3(10.0f, 0.0f, 0.0f));
  circle.radius = 2.0f;
  // The copy shares the circle's centre and radius, so the fan rows turn on the angle. The offset
  // (0.5, 1.5) lies about 18 degrees from +z and is in; (1.5, 0.5) is just as far out but about 72
  // degrees off. The centre has no direction and must still be inside.
  TurnAreaInfo fan = circle;
  fan.kind = TurnAreaInfo::kKindFan;
  fan.halfAngle = 0.5235988f;  // 30 degrees either side of +z
  TurnAreaInfo box;
  // The matrix carries the size as well as the place: this one covers x from 0 to 10 and z from -2
  // to 2. So x = 10.2 and z = 2.2 are out, and a margin of 0.3 moves the side to 2.3.
  box.kind = TurnAreaInfo::kKindBox;
  // 4 wide along x, 10 long along z, centred at (0, 0, 5), turned a quarter to face +x.
  box.matrix = vmath::Matrix4(vmath::Vector4(0.0f, 0.0f, -4.0f, 0.0f), vmath::Vector4(0.0f, 10.0f, 0.0f, 0.0f),
                              vmath::Vector4(10.0f, 0.0f, 0.0f, 0.0f), vmath::Vector4(5.0f, 0.0f, 0.0f, 1.0f));
  // The rounded rows fit a disc of radius 2 about the end's middle (10, 0, 0): points 1.5 and 2.0
  // away are in, while (11.5, 0, 1.9) is about 2.42 away and out.
  TurnAreaInfo rounded = box;
  rounded.kind = TurnAreaInfo::kKindRoundedBox;
  rounded.radius = 2.0f;
  TurnAreaInfo unknown = circle;
  unknown.kind = 7;
  struct Case {
    const char* name;
    const TurnAreaInfo* area;
    vmath::Vector3 point;
    float margin;
    bool inside;
  };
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
      {"rounded disc beyond the box side", &rounded, {10.0f, 0.0f, 2.0f}, 0.0f, true},
      {"unknown shape, far away", &unknown, {100.0f, 0.0f, 0.0f}, 0.0f, true},
  };
  for (const Case& c : cases) EXPECT_EQ(c.area->IsInside(c.point, c.margin), c.inside) << c.name;
}

// Both sides get the same margin, but the description adds it and the actor takes it off. For
// radius 8 and margin 2 the limits are 10 and 6: a point at 9 is inside only for the description,
// and one at exactly 6 is inside for both.
TEST(BattleTurnAreaTest, TheActorShrinksWhereTheDescriptionGrows) {
  TurnAreaInfo circle;
  circle.radius = 8.0f;
  TurnAreaInfo fan;
  fan.kind = TurnAreaInfo::kKindFan;
  fan.radius = 8.0f;
  fan.halfAngle = 0.3f;
  // With no opening at all, the axis itself still has to count as inside. The margin works as a
  // distance from the edge, not as an angle: a point 0.5 off the axis is within 0.6 for the
  // description, while the actor keeps it out.
  TurnAreaInfo needle = fan;
  needle.halfAngle = 0.0f;
  TurnAreaInfo box;
  box.kind = TurnAreaInfo::kKindBox;
  // Half the width is 2, so margin 1 puts the side at 3 for the description and at 1 for the
  // actor; x = 1.5 falls between the two.
  box.matrix = vmath::Matrix4::Scale(vmath::Vector3(4.0f, 1.0f, 10.0f));
  struct Case {
    const char* name;
    const TurnAreaInfo* area;
    vmath::Vector3 point;
    float margin;
    bool infoInside;
    bool actorInside;
  };
  const Case cases[] = {
      {"circle at 9, margin 2", &circle, {9.0f, 0.0f, 0.0f}, 2.0f, true, false},
      {"circle at 6, margin 2", &circle, {6.0f, 0.0f, 0.0f}, 2.0f, true, true},
      {"fan on its axis", &fan, {0.0f, 0.0f, 7.9f}, 0.0f, true, true},
      {"needle on its axis", &needle, {0.0f, 0.0f, 7.9f}, 0.0f, true, true},
      {"needle off its axis", &needle, {0.5f, 0.0f, 5.0f}, 0.0f, false, false},
      {"needle off its axis within the margin", &needle, {0.5f, 0.0f, 5.0f}, 0.6f, true, false},
      {"box edge, margin 1", &box, {1.5f, 0.0f, 0.0f}, 1.0f, true, false},
      {"box inner part, margin 1", &box, {0.5f, 0.0f, 1.5f}, 1.0f, true, true},
  };
  for (const Case& c : cases) {
    TurnAreaActor area;
    // The last two arguments are the bottom and top of the height band; the extreme floats leave
    // it open, so only the shape decides.
    area.Setup(*c.area, 0, -FLT_MAX, FLT_MAX);
    EXPECT_EQ(c.area->IsInside(c.point, c.margin), c.infoInside) << c.name;
    EXPECT_EQ(area.IsInside(c.point, c.margin), c.actorInside) << c.name;
  }
  // Shape 3 has no shrunk form: inside everywhere.
  TurnAreaInfo rounded = box;
  // The radius checked below comes from the 4 by 10 footprint, about 5.39; the matrix's height of
  // 1 does not enter into it.
  rounded.kind = TurnAreaInfo::kKindRoundedBox;
  TurnAreaActor area;
  area.Setup(rounded, 0, -FLT_MAX, FLT_MAX);
  EXPECT_TRUE(area.IsInside(vmath::Vector3(100.0f, 0.0f, 0.0f), 0.0f));
  // A box's radius is half its diagonal.
  EXPECT_FLOAT_EQ(area.GetRadius(), std::sqrt(16.0f + 100.0f) / 2.0f);
}

// Show clears the hidden bits that SetHiddenFlags set, and this area starts at full scale, so only
// its fade runs.
TEST(BattleTurnAreaTest, ShowAndFadeOutRunOverTheirTimesAndHiddenBitsGoTogether) {
  TurnAreaActor area;
  area.SetHiddenFlags(true);
  EXPECT_TRUE(area.IsHiddenByFlags());
  area.Show(0.2f);
  EXPECT_FALSE(area.IsHiddenByFlags());
  EXPECT_FLOAT_EQ(area.scale.current, 1.0f);
  // Quadratic out: three quarters at half time.
  area.Update(0.1f);
  EXPECT_FLOAT_EQ(area.fade.current, 0.75f);
  area.Update(0.1f);
  EXPECT_FLOAT_EQ(area.fade.current, 1.0f);
  EXPECT_TRUE(area.IsListed());
  // Two steps of 0.05 bring the fade to zero, and halfway it has already lost three quarters. The
  // area leaves the list once the fade has run out.
  area.FadeOut();
  area.Update(0.05f);
  EXPECT_FLOAT_EQ(area.fade.current, 0.25f);
  area.Update(0.05f);
  EXPECT_FLOAT_EQ(area.fade.current, 0.0f);
  EXPECT_FALSE(area.IsListed());
  // A move area grows in with its fade; at once for no time.
  TurnAreaActor move;
  move.Setup(TurnAreaInfo{}, TurnAreaActor::kTypeMoveArea, -FLT_MAX, FLT_MAX);
  move.Show(0.2f);
  EXPECT_FLOAT_EQ(move.scale.current, 0.0f);
  move.Update(0.2f);
  EXPECT_FLOAT_EQ(move.scale.current, 1.0f);
  move.Show(0.0f);
  EXPECT_FLOAT_EQ(move.scale.current, 1.0f);
  EXPECT_FLOAT_EQ(move.fade.current, 1.0f);
}

// Setup may be called again with unchanged values, so it must not restart the radius tween each
// time; only a different radius or the rebuild flag does that.
TEST(BattleTurnAreaTest, ANewRadiusEasesInAndAnEqualOneRestartsNothing) {
  TurnAreaInfo info;
  info.radius = 4.0f;
  TurnAreaActor area;
  area.Setup(info, TurnAreaActor::kTypeSkillRange, -FLT_MAX, FLT_MAX);
  area.Show(0.0f);
  EXPECT_FLOAT_EQ(area.radius.duration, TurnAreaActor::kRadiusTime);
  area.Update(0.15f);
  EXPECT_FLOAT_EQ(area.values[TurnAreaActor::kValueRadius], 4.0f);
  // The same radius: the finished tween stays finished.
  area.Setup(info, TurnAreaActor::kTypeSkillRange, -FLT_MAX, FLT_MAX);
  EXPECT_TRUE(area.radius.IsFinished());
  // Unless a rebuild was asked for.
  area.rebuild = true;
  // Setup uses the request up: it clears the flag and starts the tween again although the radius
  // is still 4. The update after the checks lets that tween finish, so that the next ease sets out
  // from 4.
  area.Setup(info, TurnAreaActor::kTypeSkillRange, -FLT_MAX, FLT_MAX);
  EXPECT_FALSE(area.rebuild);
  EXPECT_FALSE(area.radius.IsFinished());
  area.Update(0.15f);
  // A new radius eases from the current one.
  info.radius = 6.0f;
  area.Setup(info, TurnAreaActor::kTypeSkillRange, -FLT_MAX, FLT_MAX);
  area.Update(0.075f);
  // Half of the 0.15 run gives three quarters of the way from 4 to 6: 4 + 2 * 0.75 = 5.5.
  EXPECT_FLOAT_EQ(area.radius.current, 5.5f);
  // A zero radius is there at once.
  info.radius = 0.0f;
  area.Setup(info, TurnAreaActor::kTypeSkillRange, -FLT_MAX, FLT_MAX);
  // No Update comes between, so Setup itself has to write both the tween and the value derived
  // from it.
  EXPECT_FLOAT_EQ(area.radius.current, 0.0f);
  EXPECT_FLOAT_EQ(area.values[TurnAreaActor::kValueRadius], 0.0f);
}

// Colour parts may exceed 1 and must come through unclamped. Of the types listed, only 1 and 2 own
// a collider.
TEST(BattleTurnAreaTest, TheTypeGivesTheLookAndTheBattleAndMoveAreasTheirCollider) {
  struct Case {
    int32_t type;
    vmath::Vector4 colour;
    float width;
  };
  const Case cases[] = {
      {1, {1.0f, 0.5f, 0.0f, 1.0f}, 10.0f},   {2, {0.5f, 1.0f, 2.0f, 0.8f}, 10.0f},
      {5, {2.0f, 0.02f, 0.0f, 1.0f}, 10.0f},  {8, {0.5f, 0.05f, 5.0f, 1.0f}, 20.0f},
      {11, {4.0f, 1.5f, 0.0f, 1.0f}, 20.0f},  {12, {0.0f, 5.0f, 5.0f, 1.0f}, 20.0f},
  };
  TurnAreaInfo circle;
  circle.radius = 5.0f;
  for (const Case& c : cases) {
    TurnAreaActor area;
    area.Setup(circle, c.type, -FLT_MAX, FLT_MAX);
    EXPECT_FLOAT_EQ(area.colour.x, c.colour.x) << c.type;
    EXPECT_FLOAT_EQ(area.colour.y, c.colour.y) << c.type;
    EXPECT_FLOAT_EQ(area.colour.z, c.colour.z) << c.type;
    EXPECT_FLOAT_EQ(area.colour.w, c.colour.w) << c.type;
    EXPECT_FLOAT_EQ(area.values[TurnAreaActor::kValueRingWidth], c.width) << c.type;
    EXPECT_EQ(area.GetMainCollider() != nullptr, c.type == 1 || c.type == 2) << c.type;
  }
  // The battle area's cylinder is resized in place; a box brings a box; a sector none.
  TurnAreaActor battle;
  battle.Setup(circle, TurnAreaActor::kTypeBattleArea, -FLT_MAX, FLT_MAX);
  auto* cylinder = static_cast<vrx::CylinderCollider*>(battle.GetMainCollider());
  // The cast above is unchecked; this stops the test before the cylinder's own radius is read from
  // a collider of another kind.
  ASSERT_EQ(cylinder->kind, vrx::Collider::kKindCylinder);
  EXPECT_EQ(cylinder->group, TurnAreaActor::kBattleAreaGroup);
  EXPECT_EQ(cylinder->mask, TurnAreaActor::kBattleAreaMask);
  circle.radius = 7.0f;
  battle.Setup(circle, TurnAreaActor::kTypeBattleArea, -FLT_MAX, FLT_MAX);
  EXPECT_EQ(battle.GetMainCollider(), cylinder);
  // The collider has the new radius right after Setup, without the easing that the actor's radius
  // tween goes through.
  EXPECT_FLOAT_EQ(cylinder->radius, 7.0f);
  TurnAreaInfo box;
  box.kind = TurnAreaInfo::kKindBox;
  box.matrix = vmath::Matrix4::Scale(vmath::Vector3(4.0f, 1.0f, 6.0f));
  TurnAreaActor move;
  move.Setup(box, TurnAreaActor::kTypeMoveArea, -FLT_MAX, FLT_MAX);
  ASSERT_NE(move.GetMainCollider(), nullptr);
  EXPECT_EQ(move.GetMainCollider()->kind, vrx::Collider::kKindBox);
  EXPECT_EQ(move.GetMainCollider()->group, TurnAreaActor::kMoveAreaGroup);
  // The type alone does not bring a collider: a move area gets one for the box above, but none for
  // a fan.
  TurnAreaInfo fan = circle;
  fan.kind = TurnAreaInfo::kKindFan;
  TurnAreaActor sector;
  sector.Setup(fan, TurnAreaActor::kTypeMoveArea, -FLT_MAX, FLT_MAX);
  EXPECT_EQ(sector.GetMainCollider(), nullptr);
}

// Setup finds the battle area through the manager instance, so the instance and battleArea must be
// set before the move area is set up. The open band passed for the move area then gives way to -3
// to 5.
TEST(BattleTurnAreaTest, TheBattleAreasBandIsEveryLaterAreasBand) {
  tenvo::battle::Manager manager;
  tenvo::battle::Manager::SetInstance(&manager);
  TurnAreaInfo circle;
  circle.radius = 10.0f;
  TurnAreaActor battle;
  battle.Setup(circle, TurnAreaActor::kTypeBattleArea, -3.0f, 5.0f);
  manager.battleArea = &battle;
  TurnAreaActor move;
  move.Setup(circle, TurnAreaActor::kTypeMoveArea, -FLT_MAX, FLT_MAX);
  EXPECT_FLOAT_EQ(move.GetBottom(), -3.0f);
  EXPECT_FLOAT_EQ(move.GetTop(), 5.0f);
  EXPECT_FLOAT_EQ(move.values[TurnAreaActor::kValueBandCentre], 1.0f);
  // The centre is the middle of -3 and 5, but this value is 6 rather than the 4 that is half their
  // distance, so the bounds cannot be read back from it directly.
  EXPECT_FLOAT_EQ(move.values[TurnAreaActor::kValueBandHalfHeight], 6.0f);
  // The manager and the battle area are locals, so the global pointer must be cleared before they
  // go. The checks are EXPECTs, which carry on after a failure and still reach this.
  manager.battleArea = nullptr;
  tenvo::battle::Manager::SetInstance(nullptr);
}

// The offset applies only to a point that had to be moved: the inside point comes back unchanged
// despite an offset of 1. The outside point is pulled to the rim at 10 + 5 = 15 and keeps its
// height of 2.
TEST(BattleTurnAreaTest, ClampPointHoldsAPointToTheAreaAndMovesItOnByTheOffset) {
  TurnAreaInfo circle;
  circle.matrix = vmath::Matrix4::Translation(vmath::Vector3(10.0f, 0.0f, 0.0f));
  circle.radius = 5.0f;
  TurnAreaActor area;
  area.Setup(circle, 0, -FLT_MAX, FLT_MAX);
  const vmath::Vector3 inside(12.0f, 3.0f, 0.0f);
  const vmath::Vector3 kept = area.ClampPoint(inside, 1.0f);
  EXPECT_FLOAT_EQ(kept.x, inside.x);
  EXPECT_FLOAT_EQ(kept.y, inside.y);
  const vmath::Vector3 outside(30.0f, 2.0f, 0.0f);
  const vmath::Vector3 held = area.ClampPoint(outside, 0.0f);
  EXPECT_FLOAT_EQ(held.x, 15.0f);
  EXPECT_FLOAT_EQ(held.y, 2.0f);
  // The offset goes on the way from the point to the area: further in.
  EXPECT_FLOAT_EQ(area.ClampPoint(outside, 1.0f).x, 14.0f);
  TurnAreaInfo box;
  box.kind = TurnAreaInfo::kKindBox;
  box.matrix = vmath::Matrix4::Scale(vmath::Vector3(4.0f, 1.0f, 6.0f));
  TurnAreaActor boxArea;
  boxArea.Setup(box, 0, -FLT_MAX, FLT_MAX);
  // The box ends at z = 3, and the offset of 0.5 carries the point on to 2.5.
  const vmath::Vector3 side = boxArea.ClampPoint(vmath::Vector3(0.0f, 0.0f, 10.0f), 0.5f);
  EXPECT_FLOAT_EQ(side.z, 2.5f);
}

}  // namespace
