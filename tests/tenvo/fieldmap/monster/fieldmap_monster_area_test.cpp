// The monster area: its scene keys and size names, its binding to a navigation path, its
// collider and the point test the field monsters keep inside with.
#include <gtest/gtest.h>

#include <string>

#include "core/collision/collision_collider.h"
#include "tenvo/support/field/monster_area_fixture.h"
#include "tools/navigation_writer/navigation_writer.h"

namespace fieldmap_monster_area_test {
namespace {

using monster_area_test::Described;
using tenvo::fieldmap::MonsterAreaActor;
namespace nav = tools::nav;

// Builds monster areas from scene keys written as JSON and checks what comes out: resolved sizes,
// log lines, the bound path, the collider and the saved document. AddArea runs a test's writer and
// returns the loaded area, so a key the writer leaves out is a missing key. Tests that compare log
// lines call ClearLog just before the load they judge, since loading itself logs. Saved documents
// go through Save and are then read back with Has and StringOf.
class FieldMonsterArea : public monster_area_test::MonsterAreaFixture {
 protected:
  bool Has(vrx::JSONImplText& document, const char* key) {
    const vrx::JSON root{&document, reinterpret_cast<uint64_t>(document.GetRoot())};
    return document.IsValid(document.Find(root, key));
  }
  // A missing key and an empty string both come back as "", so a test for absence has to use Has.
  std::string StringOf(vrx::JSONImplText& document, const char* key) {
    const vrx::JSON root{&document, reinterpret_cast<uint64_t>(document.GetRoot())};
    const vrx::JSON member = document.Find(root, key);
    return document.IsValid(member) ? document.GetString(member) : "";
  }
  // The area writes bare members, so the enclosing object is opened and closed here. A failed
  // ASSERT leaves just this helper, which is why callers wrap it in ASSERT_NO_FATAL_FAILURE.
  void Save(MonsterAreaActor* area, vrx::JSONImplText* out) {
    ASSERT_EQ(out->BeginObject(nullptr), 0);
    ASSERT_TRUE(area->Save(*out));
    ASSERT_EQ(out->EndObject(), 0);
  }
};

TEST_F(FieldMonsterArea, MissingSizeKeysFallBackAfterFourMessages) {
  ClearLog();
  MonsterAreaActor* area = AddArea(vmath::Vector3(0.0f), vmath::Vector3(4.0f), [](vrx::JSONImpl& w) {
    w.WriteString("navi_name", "navi");
  });
  EXPECT_EQ(area->strollMargin, monster_area_test::kStrollM);
  // The radius takes the named size as it is, while width and height take twice that size, because
  // a name stands for a half extent.
  EXPECT_EQ(area->btlRadius, monster_area_test::kBattleL);
  EXPECT_EQ(area->btlWidth, 2.0f * monster_area_test::kBattleL);
  EXPECT_EQ(area->btlHeight, 2.0f * monster_area_test::kBattleL);
  EXPECT_STREQ(area->btlRadiusName.CStr(), "");  // outside editor mode the names stay as read
  const std::vector<std::string> expected = {"徘徊マージンサイズ文字列[]が不正です", "バトルサイズ文字列[]が不正です",
                                             "バトルサイズ文字列[]が不正です", "バトルサイズ文字列[]が不正です"};
  // Comparing the whole log fixes the number of messages and their order, the stroll margin before
  // the three battle sizes, and rules out any further line.
  EXPECT_EQ(LogLines(), expected);
}

TEST_F(FieldMonsterArea, SizeNamesResolveThroughTheirRowsAndLongNamesAreCut) {
  struct Case {
    const char* key;
    const char* name;
    // A pointer to member lets one loop check whichever field the row's key ends up in.
    float MonsterAreaActor::*value;
    float expected;
    const char* message;  // "" for none
  };
  const Case cases[] = {
      {"btl_width", "S", &MonsterAreaActor::btlWidth, 2.0f * monster_area_test::kBattleS, ""},
      {"btl_height", "EX", &MonsterAreaActor::btlHeight, 24.0f, ""},
      {"btl_radius", "SS", &MonsterAreaActor::btlRadius, 2.0f, ""},
      {"stroll_margin", "S", &MonsterAreaActor::strollMargin, monster_area_test::kStrollS, ""},
      {"stroll_margin", "EVENT", &MonsterAreaActor::strollMargin, 20.0f, ""},
      // Case matters; "EX" is no stroll margin and "LL" no battle size.
      {"btl_radius", "s", &MonsterAreaActor::btlRadius, monster_area_test::kBattleL, "バトルサイズ文字列[s]が不正です"},
      {"stroll_margin", "EX", &MonsterAreaActor::strollMargin, monster_area_test::kStrollM,
       "徘徊マージンサイズ文字列[EX]が不正です"},
      // Eight characters are cut to seven, which names nothing.
      {"btl_radius", "EVENTXYZ", &MonsterAreaActor::btlRadius, monster_area_test::kBattleL,
       "バトルサイズ文字列[EVENTXY]が不正です"},
  };
  for (const Case& c : cases) {
    ClearLog();
    MonsterAreaActor* area = AddArea(vmath::Vector3(0.0f), vmath::Vector3(4.0f), [&c](vrx::JSONImpl& w) {
      w.WriteString("navi_name", "navi");
      for (const char* key : {"btl_radius", "btl_width", "btl_height", "stroll_margin"}) {
        // The three keys not under test get valid names, "M" for the stroll margin (the one key
        // starting with 's') and "L" for the battle sizes, so any message must come from the key
        // under test.
        w.WriteString(key, std::string(key) == c.key ? c.name : (key[0] == 's' ? "M" : "L"));
      }
    });
    EXPECT_EQ(area->*c.value, c.expected) << c.key << " " << c.name;
    if (c.message[0] == '\0') {
      // A name that resolves must log nothing at all, not merely lack the message for its own key.
      EXPECT_TRUE(LogLines().empty()) << c.key << " " << c.name;
    } else {
      EXPECT_TRUE(Logged(c.message)) << c.key << " " << c.name;
    }
  }
  int32_t index = 0;
  EXPECT_EQ(MonsterAreaActor::GetStrollMargin("SS", &index), 1.0f);
  EXPECT_EQ(index, 4);
  // An unknown name still yields the fallback size; the index of -1 is what tells it from a real
  // "L".
  EXPECT_EQ(MonsterAreaActor::GetBattleSize("nope", &index), monster_area_test::kBattleL);
  EXPECT_EQ(index, -1);
}

TEST_F(FieldMonsterArea, LimitsAreOnlyLogged) {
  // The rows have to be loaded before the area, which resolves its names while loading. Row 62's
  // 16 comes back as the radius "L" and row 67's 60 as the stroll margin "LL".
  LoadConstantValues({{62, 16}, {63, 6}, {64, 4}, {65, 2}, {66, 12}, {67, 60}, {68, 7}, {69, 5}});
  ClearLog();
  MonsterAreaActor* area = AddArea(vmath::Vector3(0.0f), vmath::Vector3(4.0f), [](vrx::JSONImpl& w) {
    w.WriteString("navi_name", "navi");
    w.WriteString("btl_radius", "L");
    w.WriteString("btl_width", "L");
    w.WriteString("btl_height", "M");
    w.WriteString("stroll_margin", "LL");
  });
  // 16 is over the radius limit of 15 and is kept, not clamped. The width is 2 * 16 = 32, over its
  // own limit of 30, and the margin of 60 is over 50.
  EXPECT_EQ(area->btlRadius, 16.0f);
  EXPECT_EQ(area->strollMargin, 60.0f);
  EXPECT_TRUE(Logged("バトル半径が上限を超えています(area) 上限15.0"));
  EXPECT_TRUE(Logged("バトルサイズが上限を超えています(area) 上限30.0"));
  EXPECT_TRUE(Logged("徘徊マージンサイズが下限上限を超えています(area) 下限0.0 上限50.0"));
}

TEST_F(FieldMonsterArea, CraftKeysBelongToBitZeroOfTheFlag) {
  for (int32_t flag : {0, 1}) {
    MonsterAreaActor* area = AddArea(vmath::Vector3(0.0f), vmath::Vector3(4.0f), [flag](vrx::JSONImpl& w) {
      w.WriteString("navi_name", "navi");
      // Bit 0x10 is set in both rounds, so the flag is nonzero even when bit zero is clear. A test
      // for a nonzero flag instead of bit zero would fail the first round.
      w.WriteInt("flag", flag | 0x10);
      w.WriteFloat("craft_pos_x", 1.0f);
      w.WriteFloat("craft_pos_y", 2.0f);
      w.WriteFloat("craft_pos_z", 3.0f);
    });
    EXPECT_EQ(area->flag, flag | 0x10);
    // With the bit clear the craft keys are present in the scene but ignored, and the position
    // stays zero.
    EXPECT_EQ(area->craftPos.x, flag != 0 ? 1.0f : 0.0f);
    EXPECT_EQ(area->craftPos.z, flag != 0 ? 3.0f : 0.0f);
    vrx::JSONImplText saved;
    ASSERT_NO_FATAL_FAILURE(Save(area, &saved));
    // Saving follows the same bit as loading, while the flag itself and the stroll margin are
    // written either way.
    EXPECT_EQ(Has(saved, "craft_pos_y"), flag != 0);
    EXPECT_TRUE(Has(saved, "flag"));
    EXPECT_TRUE(Has(saved, "stroll_margin"));
  }
}

TEST_F(FieldMonsterArea, SavingWritesThePathTheAreaStandsOnNow) {
  AddPath("west", nav::FlatGrid(20, 20), vmath::Vector3(10.0f, 0.0f, 10.0f), vmath::Vector3(20.0f, 10.0f, 20.0f));
  nav::Grid east = nav::FlatGrid(20, 20);
  // The grid's cells start at x = 40, which matches the actor's box, 20 wide about x = 50. The two
  // paths thus cover x from 0 to 20 and from 40 to 60, with a gap between them.
  east.originX = 40.0f;
  AddPath("east", east, vmath::Vector3(50.0f, 0.0f, 10.0f), vmath::Vector3(20.0f, 10.0f, 20.0f));
  MonsterAreaActor* area = AddArea(vmath::Vector3(5.0f, 0.0f, 5.0f), vmath::Vector3(4.0f), [](vrx::JSONImpl& w) {
    w.WriteString("navi_name", "west");
  });
  vrx::JSONImplText before;
  ASSERT_NO_FATAL_FAILURE(Save(area, &before));
  EXPECT_EQ(StringOf(before, "navi_name"), "west");
  // Just the transform moves; the name read at load is still "west". Getting "east" at x = 45
  // shows that saving looks the path up by position.
  area->GetTransform()->position = vmath::Vector3(45.0f, 0.0f, 5.0f);
  area->RefreshTransform();
  vrx::JSONImplText after;
  ASSERT_NO_FATAL_FAILURE(Save(area, &after));
  EXPECT_EQ(StringOf(after, "navi_name"), "east");
  // Standing on no path: no name at all.
  area->GetTransform()->position = vmath::Vector3(100.0f, 0.0f, 5.0f);
  area->RefreshTransform();
  vrx::JSONImplText nowhere;
  ASSERT_NO_FATAL_FAILURE(Save(area, &nowhere));
  // Has is needed here, as StringOf would give "" for an empty name too.
  EXPECT_FALSE(Has(nowhere, "navi_name"));
}

TEST_F(FieldMonsterArea, BindingTakesTheFirstPathOfItsNameAndSnapsToItsNearestNode) {
  // The grid lies at height 1.5 while the area stands at 0, so the snapped height can come from
  // nowhere but the node.
  nav::Grid grid = nav::FlatGrid(20, 20, 1.5f);
  auto* first = AddPath("navi", grid, vmath::Vector3(10.0f, 0.0f, 10.0f), vmath::Vector3(20.0f));
  AddPath("navi", grid, vmath::Vector3(10.0f, 0.0f, 10.0f), vmath::Vector3(20.0f));
  MonsterAreaActor* area = AddArea(vmath::Vector3(5.3f, 0.0f, 7.8f), vmath::Vector3(4.0f), [](vrx::JSONImpl& w) {
    w.WriteString("navi_name", "navi");
  });
  area->BindNavigationPath();
  EXPECT_EQ(area->naviPath, first);
  // The area at (5.3, 0, 7.8) snaps to the node at (5, 1.5, 8): x rounds down and z rounds up, so
  // the nearest node is taken, not the cell's corner.
  EXPECT_EQ(area->naviPos.x, 5.0f);
  EXPECT_EQ(area->naviPos.y, 1.5f);
  EXPECT_EQ(area->naviPos.z, 8.0f);

  ClearLog();
  MonsterAreaActor* lost = AddArea(vmath::Vector3(5.0f), vmath::Vector3(4.0f), [](vrx::JSONImpl& w) {
    w.WriteString("navi_name", "nowhere");
  });
  // A recognisable value set beforehand shows that a failed binding leaves the position untouched
  // instead of zeroing it.
  lost->naviPos = vmath::Vector3(1.0f, 2.0f, 3.0f);
  lost->BindNavigationPath();
  EXPECT_EQ(lost->naviPath, nullptr);
  EXPECT_EQ(lost->naviPos.y, 2.0f);
  EXPECT_TRUE(Logged("モンスターエリアがナビゲーションエリアと紐づけできませんでした(area)"));
  ClearLog();
  // Without a path name the complaint comes during loading; no binding is attempted here.
  AddArea(vmath::Vector3(5.0f), vmath::Vector3(4.0f), [](vrx::JSONImpl&) {});
  EXPECT_TRUE(Logged("バトルエリアが使用するナビが見つかりません(area)"));
}

TEST_F(FieldMonsterArea, TheVolumeGrowsByTheMarginAndThePointTestShrinksByIt) {
  // A box 4 x 2 x 6 at (10, 0, 0) with stroll margin "M" (5): collider half extents 7, 1, 8.
  MonsterAreaActor* box = AddArea(vmath::Vector3(10.0f, 0.0f, 0.0f), vmath::Vector3(4.0f, 2.0f, 6.0f),
                                  [](vrx::JSONImpl& w) {
                                    w.WriteString("navi_name", "navi");
                                    w.WriteInt("shape", 1);
                                    w.WriteString("stroll_margin", "M");
                                  });
  ASSERT_NE(box->collider, nullptr);
  EXPECT_EQ(box->collider->owner, box);
  EXPECT_EQ(box->collider->group, 0xFFFFFFFFu);
  // The cast is unchecked and relies on shape 1 having made a box collider.
  const vrx::collision::OBB& world = static_cast<const vrx::BoxCollider*>(box->collider)->worldBox;
  // Half extents are half the scale plus the margin in x and z: 2 + 5 = 7 and 3 + 5 = 8. The
  // height takes no margin and stays at 1.
  EXPECT_NEAR(world.half.x, 7.0f, 1e-5f);
  EXPECT_NEAR(world.half.y, 1.0f, 1e-5f);
  EXPECT_NEAR(world.half.z, 8.0f, 1e-5f);
  struct Case {
    vmath::Vector3 point;
    float margin;
    bool inside;
  };
  const Case boxCases[] = {
      {{16.9f, 0.0f, 0.0f}, 0.0f, true},
      {{16.9f, 0.0f, 0.0f}, 1.0f, false},
      // The box grows 20 in height and its test point is lowered by 10: -11 to 31 here.
      {{10.0f, -10.9f, 0.0f}, 0.0f, true},
      {{10.0f, -11.1f, 0.0f}, 0.0f, false},
      {{10.0f, 30.9f, 0.0f}, 0.0f, true},
      {{10.0f, 31.1f, 0.0f}, 0.0f, false},
      // A margin beyond the half extents leaves the centre line only.
      {{10.0f, 0.0f, 0.0f}, 9.0f, true},
      {{10.1f, 0.0f, 0.0f}, 9.0f, false},
      {{10.0f, 0.0f, 0.1f}, 9.0f, false},
  };
  for (const Case& c : boxCases) {
    // The x edge lies at 10 + 7 = 17, so 16.9 is inside, but a margin of 1 pulls the edge in to
    // 16. In height the half extent is 1 + 20 = 21 and y - 10 is tested against it, giving -11 to
    // 31. A margin of 9 exceeds both 7 and 8, and the extents stop at zero instead of turning
    // negative.
    EXPECT_EQ(box->IsInsideArea(c.point, c.margin), c.inside) << c.point.x << " " << c.point.y << " " << c.margin;
  }
  // A circle of scale 4 x 2 x 6: radius 3 + 5.
  MonsterAreaActor* circle = AddArea(vmath::Vector3(0.0f), vmath::Vector3(4.0f, 2.0f, 6.0f), [](vrx::JSONImpl& w) {
    w.WriteString("navi_name", "navi");
    w.WriteString("stroll_margin", "M");
  });
  const Case circleCases[] = {
      {{7.9f, 0.0f, 0.0f}, 0.0f, true},
      {{7.9f, 0.0f, 0.0f}, 1.0f, false},
      {{0.0f, -20.9f, 0.0f}, 0.0f, true},  // the cylinder reaches 20 below
      {{0.0f, -21.1f, 0.0f}, 0.0f, false},
      {{0.0f, 1.1f, 0.0f}, 0.0f, false},
      {{0.0f, 0.0f, 0.0f}, 20.0f, true},
  };
  for (const Case& c : circleCases) {
    // The radius is 8, so 7.9 passes, but not with a margin of 1. The height runs from -21 to 1,
    // as the extra 20 goes downwards alone. A margin of 20 is larger than the radius and still
    // leaves the axis inside.
    EXPECT_EQ(circle->IsInsideArea(c.point, c.margin), c.inside) << c.point.x << " " << c.point.y << " " << c.margin;
  }
}

TEST_F(FieldMonsterArea, AZeroAxisAndAnUnknownShapeAreHarmless) {
  MonsterAreaActor* flat = AddArea(vmath::Vector3(0.0f), vmath::Vector3(0.0f, 2.0f, 4.0f), [](vrx::JSONImpl& w) {
    w.WriteString("navi_name", "navi");
    w.WriteInt("shape", 1);
    w.WriteString("stroll_margin", "M");
  });
  const auto* box = static_cast<const vrx::BoxCollider*>(flat->collider);
  // Collider sizes are relative to the scale, so the margin is divided by it: z gives (4 + 2 * 5)
  // / 4 = 3.5. A zero scale cannot be divided by, and the size falls back to 1.
  EXPECT_EQ(box->size.x, 1.0f);
  EXPECT_EQ(box->size.z, 14.0f / 4.0f);
  MonsterAreaActor* point = AddArea(vmath::Vector3(0.0f), vmath::Vector3(0.0f, 2.0f, 0.0f), [](vrx::JSONImpl& w) {
    w.WriteString("navi_name", "navi");
  });
  EXPECT_EQ(static_cast<const vrx::CylinderCollider*>(point->collider)->radius, 1.0f);

  AddPath("navi", nav::FlatGrid(20, 20), vmath::Vector3(10.0f, 0.0f, 10.0f), vmath::Vector3(20.0f));
  ClearLog();
  MonsterAreaActor* odd = AddArea(vmath::Vector3(5.0f, 0.0f, 5.0f), vmath::Vector3(4.0f), [](vrx::JSONImpl& w) {
    w.WriteString("navi_name", "navi");
    w.WriteInt("shape", 3);
  });
  EXPECT_TRUE(Logged("fieldmap: monster area area has shape 3; it stays inert"));
  EXPECT_EQ(odd->collider, nullptr);
  EXPECT_FALSE(odd->IsInsideArea(vmath::Vector3(5.0f, 0.0f, 5.0f), 0.0f));
  odd->BindNavigationPath();
  // The binding has to succeed first, because an unbound area also fails to fit. With a path in
  // hand, the false below is due to the shape.
  ASSERT_NE(odd->naviPath, nullptr);
  tenvo::battle::TurnAreaInfo info;
  vrx::SceneNavigationPath::Context context;
  EXPECT_FALSE(odd->ClipTurnBattleArea(vmath::Vector3(5.0f, 0.0f, 5.0f), vmath::Vector3(5.0f, 0.0f, 5.0f), context,
                                       info, true, true));
}

}  // namespace
}  // namespace fieldmap_monster_area_test
