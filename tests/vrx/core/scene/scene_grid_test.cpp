#include "core/scene/scene_grid.h"

#include <gtest/gtest.h>

#include <string>

#include "core/scene/scene.h"
#include "core/scene/scene_tree.h"
#include "scene_fixture.h"

namespace scene_grid_test {

namespace {

using scene_test::TestActor;
using vrx::Scene;
using vrx::SceneGrid;

// A scene with a group "g" and a cell of two actors placed under it and one without a group node
// (an actor whose node hash was not found); the sanitizers report any actor deleted twice or never.
class SceneGridTest : public scene_test::SceneFixture {
 protected:
  void SetUp() override {
    SceneFixture::SetUp();
    group_ = new vrx::SceneTreeGroupNode();
    group_->SetName("g");
    scene_.GetTree().GetRoot()->AddChild(group_);
  }

  // What the scene's loading of the cell's actors does: actors that know their scene and group.
  void ReadActors(SceneGrid& grid) {
    for (const char* name : {"one", "two", "orphan"}) {
      auto* actor = new TestActor();
      actor->SetName(name);
      actor->SetScene(&scene_);
      actor->SetGridIndex(grid.GetCellIndex());
      if (std::string(name) != "orphan") actor->SetParentNode(group_);
      ASSERT_TRUE(grid.AddActor(actor));
    }
  }

  std::string GroupChildren() const {
    std::string names;
    for (vrx::SceneTreeNode* node = group_->GetFirstChild(); node != nullptr; node = node->GetNextSibling()) {
      names += std::string(node->GetName()) + " ";
    }
    return names;
  }

  Scene scene_;
  vrx::SceneTreeGroupNode* group_ = nullptr;
};

TEST_F(SceneGridTest, ApplyHandsTheActorsToTheSceneUnderTheirGroups) {
  SceneGrid grid(&scene_, 3);
  ReadActors(grid);
  grid.SetState(vrx::kSceneGridLoading);
  EXPECT_EQ(grid.Apply(), vrx::kSceneGridLoading);
  EXPECT_EQ(grid.GetState(), vrx::kSceneGridLoaded);
  EXPECT_EQ(scene_.GetActors().GetCount(), 3u);
  EXPECT_EQ(GroupChildren(), "one two ");
  EXPECT_EQ(grid.GetActors()[2]->GetTreeNode(), nullptr);
  EXPECT_EQ(grid.GetHandedCount(), 3u);
  // The grid is destroyed with its actors in the scene: they are the scene's now, the orphan
  // without a tree node included.
}

TEST_F(SceneGridTest, UnloadRemovesTheNodesAndAReloadMakesNewOnesUnderTheSameGroup) {
  SceneGrid grid(&scene_, 0);
  ReadActors(grid);
  grid.Apply();
  scene_.AddActor(new TestActor(), vrx::kSceneAddNoNode);  // not the cell's
  grid.SetState(vrx::kSceneGridUnloading);
  grid.Unload();
  EXPECT_EQ(grid.GetState(), vrx::kSceneGridIdle);
  EXPECT_TRUE(grid.GetActors().IsEmpty());
  EXPECT_EQ(scene_.GetActors().GetCount(), 1u);
  EXPECT_EQ(GroupChildren(), "");

  ReadActors(grid);
  grid.Apply();
  EXPECT_EQ(GroupChildren(), "one two ");
  EXPECT_EQ(scene_.GetActors().GetCount(), 4u);
}

TEST_F(SceneGridTest, ActorsNeverHandedOverAreDeletedByTheCell) {
  {
    SceneGrid grid(&scene_, 0);
    ReadActors(grid);  // destroyed between reading its actors and Apply
  }
  EXPECT_TRUE(scene_.GetActors().IsEmpty());

  auto* grid = new SceneGrid(&scene_, 1);
  ReadActors(*grid);
  grid->SetState(vrx::kSceneGridLoading);
  EXPECT_TRUE(grid->CancelLoad());
  EXPECT_EQ(grid->GetState(), vrx::kSceneGridIdle);
  grid->DeleteActors();
  EXPECT_TRUE(grid->GetActors().IsEmpty());
  delete grid;
}

TEST_F(SceneGridTest, WithoutASceneFileTheCellLoadsNoActors) {
  SceneGrid grid(&scene_, 0);
  grid.SetState(vrx::kSceneGridLoading);
  grid.RequestLoadImpl();
  EXPECT_EQ(capture_.StandardOutput(), "");
  EXPECT_TRUE(grid.GetActors().IsEmpty());
}

}  // namespace

}  // namespace scene_grid_test
