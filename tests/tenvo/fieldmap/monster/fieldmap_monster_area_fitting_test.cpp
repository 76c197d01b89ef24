// The turn-battle area laid over a monster area's navigation mesh: the move that keeps the anchor
// inside, the shift off blocked columns and rows, the flood fill that blocks the rest of the mesh,
// the refit and the retry without shifts.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "battle/field/battle_turn_area.h"
#include "core/graphics/model/model_instance.h"
#include "fieldmap/objects/fieldmap_object_actor.h"
#include "tenvo/support/field/monster_area_fixture.h"
#include "tools/navigation_writer/navigation_writer.h"

namespace fieldmap_monster_area_fitting_test {
namespace {

using tenvo::fieldmap::MonsterAreaActor;
namespace nav = tools::nav;

constexpr float kRadius = monster_area_test::kBattleS;  // "S"

class FieldTurnAreaFitting : public monster_area_test::MonsterAreaFixture {
 protected:
  // A flat 40 x 40 mesh of unit cells from (0, 0) (made once), and a circle area (radius 4) or a box area
  // (8 x 8) at (20, 0, 20) on it.
  MonsterAreaActor* MakeArea(int32_t shape, float yawDegrees = 0.0f) {
    if (path_ == nullptr) {
      path_ = AddPath("navi", nav::FlatGrid(40, 40), vmath::Vector3(20.0f, 0.0f, 20.0f), vmath::Vector3(40.0f));
    }
    MonsterAreaActor* area = AddArea(
        vmath::Vector3(20.0f, 0.0f, 20.0f), vmath::Vector3(1.0f),
        [shape](vrx::JSONImpl& w) {
          w.WriteString("navi_name", "navi");
          w.WriteInt("shape", shape);
          w.WriteString("btl_radius", "S");
          w.WriteString("btl_width", "S");
          w.WriteString("btl_height", "S");
        },
        yawDegrees);
    area->BindNavigationPath();
    EXPECT_NE(area->naviPath, nullptr);
    return area;
  }
  vrx::SceneNavigationPath& Mesh() { return *path_->navigationPath; }
  const vrx::SceneNavigationPath::Node* NodeAt(int32_t x, int32_t z) { return Mesh().FindNode(x, 0.0f, z, -1.0f); }
  void BlockColumn(int32_t x) {
    for (int32_t z = 0; z < 40; ++z) Mesh().SetNodeBlocked(NodeAt(x, z)->id, true);
  }
  void BlockRow(int32_t z) {
    for (int32_t x = 0; x < 40; ++x) Mesh().SetNodeBlocked(NodeAt(x, z)->id, true);
  }
  bool Fit(MonsterAreaActor* area, const vmath::Vector3& centre, const vmath::Vector3& anchor, bool shift) {
    return area->ClipTurnBattleArea(centre, anchor, context_, info_, shift, shift);
  }
  vmath::Vector3 Centre() const { return info_.matrix.GetTranslation(); }
  // A loaded map object of the scene at `position` whose model box is 1 x 2 x 4 about it.
  tenvo::fieldmap::ObjectActor* AddObstacle(const vmath::Vector3& position, uint32_t objectFlags) {
    auto* object = new tenvo::fieldmap::ObjectActor();
    object->objectFlags = objectFlags;
    models_.push_back(std::make_unique<vrx::ModelInstance>(nullptr, 0u));
    vrx::ModelInstance* model = models_.back().get();
    model->boundingBoxMin = vmath::Vector3(-0.5f, -1.0f, -2.0f);
    model->boundingBoxMax = vmath::Vector3(0.5f, 1.0f, 2.0f);
    object->AttachModelColliders(model, 0, 0);
    object->GetTransform()->position = position;
    object->RefreshTransform();
    Field().GetScene()->AddActor(object, vrx::kSceneAddNoNode);
    object->SetScene(Field().GetScene());
    return object;
  }

  tenvo::fieldmap::NavigationPathActor* path_ = nullptr;
  // The obstacles' models, which their objects do not own.
  std::vector<std::unique_ptr<vrx::ModelInstance>> models_;
  vrx::SceneNavigationPath::Context context_;
  tenvo::battle::TurnAreaInfo info_;
};

TEST_F(FieldTurnAreaFitting, TheAnchorIsKeptOneUnitInsideTheCircle) {
  struct Case {
    vmath::Vector3 anchor;
    vmath::Vector3 centre;
  };
  const Case cases[] = {
      // Inside: the centre stays, at the anchor's height.
      {{22.0f, 0.0f, 20.0f}, {20.0f, 0.0f, 20.0f}},
      // 3 beyond the rim: 4 towards the anchor.
      {{27.0f, 0.0f, 20.0f}, {24.0f, 0.0f, 20.0f}},
      {{20.0f, 0.0f, 13.0f}, {20.0f, 0.0f, 16.0f}},
  };
  for (const Case& c : cases) {
    MonsterAreaActor* area = MakeArea(MonsterAreaActor::kShapeCircle);
    ASSERT_TRUE(Fit(area, vmath::Vector3(20.0f, 0.4f, 20.0f), c.anchor, false));
    EXPECT_NEAR(Centre().x, c.centre.x, 1e-4f) << c.anchor.x << " " << c.anchor.z;
    EXPECT_EQ(Centre().y, 0.0f);
    EXPECT_NEAR(Centre().z, c.centre.z, 1e-4f) << c.anchor.x << " " << c.anchor.z;
    EXPECT_EQ(info_.radius, kRadius);
    EXPECT_EQ(info_.kind, MonsterAreaActor::kAreaKindCircle);
  }
}

TEST_F(FieldTurnAreaFitting, OnlyTheReachableNodesInsideStayFree) {
  MonsterAreaActor* area = MakeArea(MonsterAreaActor::kShapeCircle);
  const uint32_t kept = area->ClipTurnBattleArea2(vmath::Vector3(20.0f, 0.0f, 20.0f), vmath::Vector3(20.0f, 0.0f, 20.0f),
                                                  context_, info_, 0.5f, false);
  // The nodes within 4 of the centre: the lattice points of a disc of radius 4.
  EXPECT_EQ(kept, 49u);
  EXPECT_FALSE(NodeAt(24, 20)->IsBlocked());
  EXPECT_FALSE(NodeAt(17, 18)->IsBlocked());
  EXPECT_TRUE(NodeAt(17, 17)->IsBlocked());
  EXPECT_TRUE(NodeAt(25, 20)->IsBlocked());
  EXPECT_TRUE(NodeAt(0, 0)->IsBlocked());
  EXPECT_EQ(info_.minX, 16);
  EXPECT_EQ(info_.maxZ, 24);
  EXPECT_EQ(info_.areaMinX, 16);
}

TEST_F(FieldTurnAreaFitting, AWallOnOneSideMovesTheAreaAwayFromIt) {
  MonsterAreaActor* area = MakeArea(MonsterAreaActor::kShapeCircle);
  BlockColumn(18);  // two cells left of the anchor
  ASSERT_TRUE(Fit(area, vmath::Vector3(20.0f, 0.0f, 20.0f), vmath::Vector3(20.0f, 0.0f, 20.0f), true));
  // Moved right by the cut width 2: its left edge is the wall, refitted around the kept nodes.
  EXPECT_EQ(info_.minX, 18);
  EXPECT_EQ(info_.maxX, 26);
  EXPECT_NEAR(Centre().x, 22.0f, 1e-4f);
  EXPECT_TRUE(NodeAt(17, 20)->IsBlocked());
  EXPECT_FALSE(NodeAt(26, 20)->IsBlocked());
}

TEST_F(FieldTurnAreaFitting, WallsOnBothSidesMoveTheAreaByTheDifference) {
  MonsterAreaActor* area = MakeArea(MonsterAreaActor::kShapeCircle);
  BlockColumn(18);  // cut 2 on the left
  BlockColumn(23);  // cut 1 on the right
  ASSERT_TRUE(Fit(area, vmath::Vector3(20.0f, 0.0f, 20.0f), vmath::Vector3(20.0f, 0.0f, 20.0f), true));
  EXPECT_EQ(info_.minX, 17);
  EXPECT_EQ(info_.maxX, 25);
}

TEST_F(FieldTurnAreaFitting, AFailedShiftedFittingIsRetriedFromTheCentreAsGiven) {
  MonsterAreaActor* area = MakeArea(MonsterAreaActor::kShapeCircle);
  // Walls just left of and below the anchor shift the area 3 right and 3 up, which leaves the
  // anchor outside it.
  BlockColumn(19);
  BlockRow(19);
  const vmath::Vector3 centre(20.4f, 0.0f, 20.4f);
  ASSERT_TRUE(Fit(area, centre, vmath::Vector3(20.0f, 0.0f, 20.0f), true));
  // Not refitted: the centre as given (the kept nodes' middle would be 20.5).
  EXPECT_EQ(Centre().x, 20.4f);
  EXPECT_EQ(Centre().z, 20.4f);
  EXPECT_EQ(info_.radius, kRadius);
}

TEST_F(FieldTurnAreaFitting, ABattleObstacleInsideTheAreaPushesItAlongTheObstaclesAxis) {
  struct Case {
    uint32_t objectFlags;
    bool shift;
    bool push;
    float centreZ;
  };
  // The obstacle's x axis crosses the area at (23, 20); its z axis meets the far edge (row 24)
  // 4 away, so the area moves back by 4. Not flagged as an obstacle, or without the push, nothing
  // moves; without the shift no node height is known, so no obstacle is near enough in height.
  const Case cases[] = {{0x1000, true, true, 16.0f},
                        {0x1000 | 0x800, true, true, 20.0f},
                        {0x0, true, true, 20.0f},
                        {0x1000, true, false, 20.0f},
                        {0x1000, false, true, 20.0f}};
  for (const Case& c : cases) {
    MonsterAreaActor* area = MakeArea(MonsterAreaActor::kShapeCircle);
    tenvo::fieldmap::ObjectActor* obstacle = AddObstacle(vmath::Vector3(23.0f, 0.0f, 20.0f), c.objectFlags);
    vrx::SceneNavigationPath::Context context;
    ASSERT_TRUE(area->ClipTurnBattleArea(vmath::Vector3(20.0f, 0.0f, 20.0f), vmath::Vector3(20.0f, 0.0f, 20.0f), context,
                                         info_, c.shift, c.push));
    EXPECT_NEAR(Centre().z, c.centreZ, 1e-4f) << c.objectFlags << " " << c.shift << " " << c.push;
    EXPECT_NEAR(Centre().x, 20.0f, 1e-4f);
    // The pushing obstacle's nodes are kept out of the area.
    EXPECT_EQ(NodeAt(23, 19)->IsBlocked(), c.centreZ == 16.0f) << c.objectFlags << " " << c.push;
    obstacle->objectFlags = 0;  // out of the next case's way
    Mesh().SetAllNodesBlocked(false);
  }
}

TEST_F(FieldTurnAreaFitting, ARotatedBoxIsRefittedAxisAligned) {
  MonsterAreaActor* area = MakeArea(MonsterAreaActor::kShapeBox, 30.0f);
  ASSERT_TRUE(Fit(area, vmath::Vector3(20.0f, 0.0f, 20.0f), vmath::Vector3(20.0f, 0.0f, 20.0f), true));
  EXPECT_EQ(info_.kind, MonsterAreaActor::kAreaKindBox);
  EXPECT_EQ(info_.matrix.col[0].y, 0.0f);
  EXPECT_EQ(info_.matrix.col[0].z, 0.0f);
  EXPECT_EQ(info_.matrix.col[2].x, 0.0f);
  EXPECT_EQ(info_.matrix.col[1].y, 1.0f);
  EXPECT_GT(info_.matrix.col[0].x, 0.0f);
  // A box without depth has no inside.
  MonsterAreaActor* flat = MakeArea(MonsterAreaActor::kShapeBox);
  flat->btlHeight = 0.0f;
  EXPECT_FALSE(Fit(flat, vmath::Vector3(20.0f, 0.0f, 20.0f), vmath::Vector3(20.0f, 0.0f, 20.0f), false));
  // Without the fit the box keeps its turn.
  MonsterAreaActor* turned = MakeArea(MonsterAreaActor::kShapeBox, 30.0f);
  ASSERT_TRUE(Fit(turned, vmath::Vector3(20.0f, 0.0f, 20.0f), vmath::Vector3(20.0f, 0.0f, 20.0f), false));
  EXPECT_NEAR(info_.matrix.col[0].z, -std::sin(0.5235988f) * 8.0f, 1e-4f);
}

TEST_F(FieldTurnAreaFitting, ANodelessFittingLeavesTheMeshUsable) {
  MonsterAreaActor* area = MakeArea(MonsterAreaActor::kShapeCircle);
  BlockColumn(5);
  // Marks on every node around the anchor reject them all.
  Mesh().MarkNodesInRadius(context_, vmath::Vector3(20.0f, 0.0f, 20.0f), 10.0f);
  EXPECT_FALSE(Fit(area, vmath::Vector3(20.0f, 0.0f, 20.0f), vmath::Vector3(20.0f, 0.0f, 20.0f), false));
  for (uint64_t id = 0; id < Mesh().GetNodeCount(); ++id) {
    ASSERT_FALSE(Mesh().GetNode(static_cast<uint32_t>(id))->IsBlocked()) << id;
  }
  // No bound path, or an anchor far from every node: false at once.
  MonsterAreaActor* unbound = AddArea(vmath::Vector3(20.0f, 0.0f, 20.0f), vmath::Vector3(1.0f), [](vrx::JSONImpl& w) {
    w.WriteString("navi_name", "none");
  });
  EXPECT_FALSE(Fit(unbound, vmath::Vector3(20.0f, 0.0f, 20.0f), vmath::Vector3(20.0f, 0.0f, 20.0f), true));
  vrx::SceneNavigationPath::Context clean;
  EXPECT_FALSE(area->ClipTurnBattleArea(vmath::Vector3(200.0f, 0.0f, 200.0f), vmath::Vector3(200.0f, 0.0f, 200.0f),
                                        clean, info_, true, true));
}

}  // namespace
}  // namespace fieldmap_monster_area_fitting_test
