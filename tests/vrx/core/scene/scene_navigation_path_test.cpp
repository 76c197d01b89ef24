// Navigation path: block loading and its refusals, node lookups, route search and the obstacle and
// clearance marks, over blocks made by tools/navigation_writer.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/collision/collision_primitives.h"
#include "core/file/stream/file_memory_stream.h"
#include "core/scene/scene_data_stream.h"
#include "core/scene/scene_navigation_path.h"
#include "core/text/vrx_hash.h"
#include "support/output_capture.h"
#include "tools/navigation_writer/navigation_writer.h"
#include "tools/scene_data_writer/scene_data_writer.h"
#include "vrx/core/file/file_fixture.h"

namespace scene_navigation_path_test {

using vrx::SceneNavigationPath;
using Node = SceneNavigationPath::Node;
using Context = SceneNavigationPath::Context;
namespace nav = tools::nav;

// The bytes come in by value because the stream reads straight from this buffer, which dies on
// return, so a loaded path has to own all it needs afterwards. blockSize is separate from the
// buffer's size so that a test can announce a shorter block than the stream holds.
bool LoadBytes(SceneNavigationPath& path, std::vector<uint8_t> bytes, uint64_t blockSize) {
  vrx::MemoryStream stream(bytes.data(), bytes.size());
  EXPECT_EQ(stream.Open(nullptr, vrx::kStreamModeReadBinary), 0);
  return path.LoadBlock(stream, blockSize);
}

// A failed load is reported but does not stop the test, since gtest's ASSERT macros need a
// function returning void. The caller then still gets a non-null path, and its own expectations
// fail on an empty grid.
std::unique_ptr<SceneNavigationPath> Load(const nav::Block& block) {
  auto path = std::make_unique<SceneNavigationPath>();
  const std::vector<uint8_t> bytes = nav::WriteBlock(block);
  EXPECT_TRUE(LoadBytes(*path, bytes, bytes.size()));
  return path;
}

std::unique_ptr<SceneNavigationPath> Load(const nav::Grid& grid) { return Load(nav::BuildBlock(grid)); }

// The search resumes one character after each match, so overlapping occurrences would count
// separately. The log messages counted here cannot overlap themselves, so the result is the number
// of messages.
int Count(const std::string& text, const std::string& what) {
  int count = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
  return count;
}

// The route after a search, from the start to the goal.
std::vector<const Node*> Route(const Context& context) {
  // No reversal is needed: the search grows from the goal, so context.result is the start's entry
  // and the parent links lead towards the goal. A parent is an index into context.entries, with a
  // negative value ending the chain. A null result gives an empty route.
  std::vector<const Node*> nodes;
  for (const Context::Entry* entry = context.result; entry != nullptr;
       entry = entry->parent < 0 ? nullptr : &context.entries[static_cast<uint64_t>(entry->parent)]) {
    nodes.push_back(entry->node);
  }
  return nodes;
}

// The narrow tolerance of 0.1 makes the height select the layer: the default 0 finds ground nodes,
// and a raised node needs its own height passed in. A hole or a cell off the grid gives null, so
// callers that dereference the result must name an existing node.
const Node* At(const SceneNavigationPath& path, int32_t x, int32_t z, float height = 0.0f) {
  return path.FindNode(x, height, z, 0.1f);
}

// ---------------------------------------------------------------------------------------------
// Loading

TEST(SceneNavigationPathLoad, VersionFiveLoadsWithItsHeaderAndNodes) {
  // The cell size and origin differ from 1 and 0, and the two origins differ from each other, so a
  // swapped axis or a forgotten scale shows in the positions checked below.
  nav::Grid grid = nav::BridgeGrid(12, 7);
  grid.cellSize = 2.0f;
  grid.originX = -5.0f;
  grid.originZ = 10.0f;
  grid.tolerance = 0.75f;
  nav::Block block = nav::BuildBlock(grid);
  block.extra[0] = 1.0f;
  block.extra[2] = 3.0f;
  block.layers[1].wordA = 0xA;
  const auto path = Load(block);
  EXPECT_EQ(path->GetNodeCount(), block.nodes.size());
  EXPECT_EQ(path->GetLayerCount(), 2u);
  EXPECT_EQ(path->GetLayerLinkCount(), block.links.size());
  EXPECT_EQ(path->GetWidth(), 12);
  EXPECT_EQ(path->GetDepth(), 7);
  EXPECT_FLOAT_EQ(path->GetCellSize(), 2.0f);
  EXPECT_FLOAT_EQ(path->GetDefaultTolerance(), 0.75f);
  EXPECT_FLOAT_EQ(path->GetHeaderExtra()[2], 3.0f);
  EXPECT_EQ(path->GetLayer(1).wordA, 0xAu);
  // None of the fields set above fills the step costs, so all eight directions are expected to
  // read zero after loading this block.
  for (int direction = 0; direction < 8; ++direction) EXPECT_EQ(path->GetStepCost(direction), 0.0f);
  const Node* node = path->GetNode(9);
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->id, 9u);
  const vmath::Vector3 position = path->GetNodePosition(*node);
  // A node stores its cell, and its world position is origin plus cell times cell size: cell x 3
  // would lie at -5 + 2 * 3 = 1.
  EXPECT_FLOAT_EQ(position.x, -5.0f + 2.0f * static_cast<float>(node->GetCellX()));
  EXPECT_FLOAT_EQ(position.z, 10.0f + 2.0f * static_cast<float>(node->GetCellZ()));
  // Ids run from 0 to the node count minus one, so the count itself is the first id that must give
  // null instead of a read past the nodes.
  EXPECT_EQ(path->GetNode(static_cast<uint32_t>(path->GetNodeCount())), nullptr);
}

TEST(SceneNavigationPathLoad, EveryDamagedBlockIsRefusedAndLeavesThePathEmpty) {
  const nav::Block block = nav::BuildBlock(nav::BridgeGrid(10, 6));
  // The damage kinds come from the writer's own list, so a kind added there is tested here without
  // a change. Each gets a new path and a new capture, which keeps one refusal's state and log from
  // satisfying the checks of the next.
  for (const nav::Damage damage : nav::AllDamages()) {
    SCOPED_TRACE(nav::DamageName(damage));
    test::OutputCapture capture;
    SceneNavigationPath path;
    const std::vector<uint8_t> bytes = nav::WriteBlock(block, damage);
    EXPECT_FALSE(LoadBytes(path, bytes, bytes.size()));
    EXPECT_EQ(path.GetNodeCount(), 0u);
    EXPECT_EQ(path.GetLayerCount(), 0u);
    EXPECT_EQ(path.GetWidth(), 0);
    EXPECT_EQ(path.GetCellSize(), 0.0f);
    // A lookup after a refused load has to see a grid of zero width and depth and return null
    // before it reaches any node data.
    EXPECT_EQ(path.FindNode(0, 0.0f, 0, 1.0f), nullptr);
    EXPECT_NE(capture.StandardOutput().find("SceneNavigationPath::Load failed"), std::string::npos);
  }
}

TEST(SceneNavigationPathLoad, TheBlockSizeBoundsTheReadAndASecondLoadIsRefused) {
  const std::vector<uint8_t> bytes = nav::WriteBlock(nav::BuildBlock(nav::FlatGrid(4, 4)));
  test::OutputCapture capture;
  SceneNavigationPath cut;
  // Every byte is in the stream, but the block is said to end one byte early.
  EXPECT_FALSE(LoadBytes(cut, bytes, bytes.size() - 1));
  EXPECT_TRUE(LoadBytes(cut, bytes, bytes.size()));  // a refused block leaves the path loadable
  // A path that holds a block refuses another, and the refusal must not disturb what is loaded:
  // the 4 by 4 grid still has its 16 nodes afterwards.
  EXPECT_FALSE(LoadBytes(cut, bytes, bytes.size()));
  EXPECT_EQ(cut.GetNodeCount(), 16u);
  // Trailing bytes of the block (padding) are not read.
  SceneNavigationPath padded;
  // The announced size includes the 12 extra bytes, so the loader must accept a block larger than
  // what it reads and not demand an exact fit.
  std::vector<uint8_t> longer = bytes;
  longer.resize(bytes.size() + 12, 0xEE);
  EXPECT_TRUE(LoadBytes(padded, longer, longer.size()));
}

TEST(SceneNavigationPathLoad, AnEmptyBlockLoadsAndAnswersNothing) {
  SceneNavigationPath path;
  nav::Block block;
  const std::vector<uint8_t> bytes = nav::WriteBlock(block);
  ASSERT_TRUE(LoadBytes(path, bytes, bytes.size()));
  EXPECT_EQ(path.FindNode(0, 0.0f, 0, 1.0f), nullptr);
  EXPECT_EQ(path.FindNearestNode(vmath::Vector3(0, 0, 0), 1.0f), nullptr);
  Context context;
  // ClearMarks returns the number of pages it rewrote, and with no nodes there is no page to
  // rewrite. The two marking calls after it have no expectation of their own; they must simply
  // return on a grid without nodes.
  EXPECT_EQ(path.ClearMarks(context), 0u);
  path.MarkNodesInRadius(context, vmath::Vector3(0, 0, 0), 5.0f);
  path.MarkNodesInRange(context, 1.0f);
}

// The path of a navigation-path actor loads from its block in the scene's data stream, found by
// the actor's type hash and id among other actors' blocks, with and without the stream's index.
class SceneNavigationPathStream : public file_test::FileFixture {};

TEST_F(SceneNavigationPathStream, LoadFindsTheActorsBlockWithAndWithoutTheIndex) {
  const uint32_t kNavigation = vrx::NameHash("NavigationPath");
  const std::vector<uint8_t> good = nav::WriteBlock(nav::BuildBlock(nav::BridgeGrid(8, 5)));
  const std::vector<uint8_t> old = nav::WriteBlock(nav::BuildBlock(nav::FlatGrid(3, 3)), nav::Damage::Version4);
  // The first block shares id 7 with the good one but has another type, and the second shares the
  // type but has id 3. A lookup that compared just one of the two keys would stop at the wrong
  // block.
  const std::vector<tools::scene_data::Block> blocks = {{vrx::NameHash("Basic"), 7, {1, 2, 3, 4}},
                                                        {kNavigation, 3, old},
                                                        {kNavigation, 7, good}};
  // The same blocks are written with and without the index, so both ways of finding a block must
  // give identical results.
  for (const bool indexed : {false, true}) {
    SCOPED_TRACE(indexed ? "indexed" : "sequential");
    const std::vector<uint8_t> file = tools::scene_data::WriteSceneData(blocks, indexed);
    WriteFile("scene/nav.bin", std::string(file.begin(), file.end()));
    vrx::SceneDataStream data;
    ASSERT_TRUE(data.Open("scene/nav.bin"));
    test::OutputCapture capture;

    SceneNavigationPath path;
    // The marker value shows whether Load wrote the size. It stays untouched when no block
    // matches, but is set once a block is found, even if the block's content is then refused.
    uint32_t size = 0xDEAD;
    EXPECT_FALSE(path.Load(data, kNavigation, 9, &size));  // no block for the id
    EXPECT_FALSE(path.Load(data, vrx::NameHash("Basic"), 3, &size));  // another type's id
    EXPECT_EQ(size, 0xDEADu);
    EXPECT_FALSE(path.Load(data, kNavigation, 3, &size));  // found, but version 4
    EXPECT_EQ(size, old.size());
    // The refused old block must leave the path empty, because the same object has to accept the
    // good block next.
    EXPECT_EQ(path.GetNodeCount(), 0u);

    ASSERT_TRUE(path.Load(data, kNavigation, 7, &size));
    EXPECT_EQ(size, good.size());
    EXPECT_EQ(path.GetWidth(), 8);
    EXPECT_EQ(path.GetLayerCount(), 2u);
    // Cell (7, 4) is the far corner of the 8 by 5 grid, so finding it shows that the cells were
    // read through to the end.
    EXPECT_NE(path.FindNode(7, 0.0f, 4, 0.1f), nullptr);
    EXPECT_FALSE(path.Load(data, kNavigation, 7, nullptr));  // loaded once

    // Finding a block does not use it up: a second path can load the same one from the open
    // stream. The size argument may be null when the caller does not need it.
    SceneNavigationPath other;
    EXPECT_TRUE(other.Load(data, kNavigation, 7, nullptr));
    EXPECT_EQ(other.GetNodeCount(), path.GetNodeCount());
  }
}

// ---------------------------------------------------------------------------------------------
// Lookups

TEST(SceneNavigationPathLookup, ThePositionOfACellRoundsHalfwayDown) {
  nav::Grid grid = nav::FlatGrid(8, 8);
  grid.cellSize = 2.0f;
  grid.originX = -10.0f;
  grid.originZ = 4.0f;
  const auto path = Load(grid);
  const struct {
    float world;
    int32_t cellX;
  } kCases[] = {{-10.0f, 0}, {-9.0f, 0}, {-8.999f, 1}, {-7.0f, 1}, {-6.999f, 2}, {-10.999f, 0}, {-11.0f, -1}};
  // The cell is the offset from the origin divided by the cell size, with an exact half going to
  // the lower cell. World -9 gives 1 / 2 = 0.5 and cell 0, while -8.999 gives 0.5005 and cell 1.
  // Below the origin the same rule holds: -11 gives -0.5 and cell -1, not 0.
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.world);
    EXPECT_EQ(path->GetCellX(c.world), c.cellX);
  }
  EXPECT_EQ(path->GetCellZ(7.0f), 1);
  EXPECT_EQ(path->GetCellZ(7.001f), 2);
  // NaN has to end up at a negative cell, which the grid bounds then reject. Huge values must
  // saturate, because converting a float outside the integer's range is undefined behaviour in
  // C++.
  EXPECT_LT(path->GetCellX(std::numeric_limits<float>::quiet_NaN()), 0);
  EXPECT_EQ(path->GetCellX(1e30f), INT32_MAX);
}

// Two complete floors of 5 by 5 cells at heights 0 and 3, so that each cell holds two nodes and
// the height alone tells them apart. The tolerance of 1 becomes the path's default.
nav::Grid TwoFloors() {
  nav::Grid grid = nav::FlatGrid(5, 5, 0.0f);
  grid.layers.push_back(std::vector<float>(25, 3.0f));
  grid.tolerance = 1.0f;
  return grid;
}

TEST(SceneNavigationPathLookup, FindNodeTakesTheNearestHeightWithinTheTolerance) {
  const auto path = Load(TwoFloors());
  const struct {
    float height;
    float tolerance;
    int layer;  // -1: none
  } kCases[] = {{1.4f, 2.0f, 0}, {1.6f, 2.0f, 1}, {1.5f, 1.0f, -1}, {1.5f, 2.0f, 0},
                {3.9f, -1.0f, 1}, {-0.9f, -1.0f, 0}, {4.1f, -1.0f, -1}};
  // At 1.4 the floors are 1.4 and 1.6 away, so the lower one wins; at 1.6 it is the other way
  // round. At 1.5 they tie and the lower layer is taken, if the tolerance allows 1.5 at all. A
  // negative tolerance means the grid's default of 1: 3.9 is 0.9 from the upper floor and found,
  // 4.1 is 1.1 away and not.
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.height << " " << c.tolerance);
    const Node* node = path->FindNode(2, c.height, 3, c.tolerance);
    EXPECT_EQ(path->HasNode(2, c.height, 3, c.tolerance), c.layer >= 0);
    if (c.layer < 0) {
      EXPECT_EQ(node, nullptr);
    } else {
      ASSERT_NE(node, nullptr);
      EXPECT_EQ(node->layer, c.layer);
      EXPECT_EQ(node->GetCellX(), 2);
      EXPECT_EQ(node->GetCellZ(), 3);
    }
  }
  // A tolerance of 10 accepts both floors, so in these four cases only the cell bounds can refuse.
  // The valid cells run from 0 to 4 on both axes.
  for (const auto& [x, z] : {std::pair{-1, 0}, {0, -1}, {5, 0}, {0, 5}}) {
    EXPECT_EQ(path->FindNode(x, 0.0f, z, 10.0f), nullptr);
    EXPECT_FALSE(path->HasNode(x, 0.0f, z, 10.0f));
  }
}

TEST(SceneNavigationPathLookup, FindNearestNodeSearchesAroundTheCellInsideTheGrid) {
  nav::Grid grid = nav::FlatGrid(9, 9);
  grid.regionLeaf = 2;
  grid.At(0, 4, 4) = nav::Grid::kHole;
  const auto path = Load(grid);
  // The hole's neighbours: the nearest by 3D distance, the first in x-then-z order on a tie.
  const Node* nearest = path->FindNearestNode(vmath::Vector3(4.4f, 0.0f, 4.2f), 1.0f);
  // The position rounds to the hole at (4, 4), which has no node. Its neighbour (5, 4) is 0.6 and
  // 0.2 away along the axes, about 0.63 in all, against about 0.89 for (4, 5).
  ASSERT_NE(nearest, nullptr);
  EXPECT_EQ(nearest->GetCellX(), 5);
  EXPECT_EQ(nearest->GetCellZ(), 4);
  const Node* tie = path->FindNearestNode(vmath::Vector3(4.0f, 0.0f, 4.0f), 1.0f);
  // From the hole's centre, four neighbours are exactly 1 away, so this also shows that a node at
  // the search distance itself is accepted.
  ASSERT_NE(tie, nullptr);
  EXPECT_EQ(tie->GetCellX(), 3);
  EXPECT_EQ(tie->GetCellZ(), 4);
  // Outside the grid nothing is found, even with nodes within reach.
  EXPECT_EQ(path->FindNearestNode(vmath::Vector3(-0.6f, 0.0f, 2.0f), 1.0f), nullptr);
  // World x 8.6 rounds to cell 9, one past the last column, although the node at (8, 2) is just
  // 0.6 away. The cell of the position decides first, before any distance is measured.
  EXPECT_EQ(path->FindNearestNode(vmath::Vector3(8.6f, 0.0f, 2.0f), 1.0f), nullptr);
  // Too far in height.
  EXPECT_EQ(path->FindNearestNode(vmath::Vector3(2.0f, 1.5f, 2.0f), 1.0f), nullptr);
}

TEST(SceneNavigationPathLookup, LayerConnectionsFollowTheMasksAndTheLinkTable) {
  const auto path = Load(nav::BridgeGrid(20, 7));
  // The bridge's first ramp cell links across to the ground before it, and back.
  const Node* ramp = path->FindNode(1, 0.4f, 3, 0.1f);
  const Node* ground = At(*path, 0, 3);
  ASSERT_NE(ramp, nullptr);
  ASSERT_NE(ground, nullptr);
  EXPECT_EQ(ramp->layer, 1);
  // Directions 2 and 3 are opposite steps along x: 2 leads from cell 1 back to cell 0, and 3 leads
  // forward again. The link must exist on both nodes, since each lookup uses the record of the
  // node it starts from.
  EXPECT_EQ(path->FindLayerNodeConnection(*ramp, 2), ground);
  EXPECT_EQ(path->FindLayerNodeConnection(*ground, 3), ramp);
  // In-layer: along the ground; none beyond the grid's edge; none for a bad direction.
  EXPECT_EQ(path->FindLayerNodeConnection(*ground, 1), At(*path, 0, 4));
  EXPECT_EQ(path->FindLayerNodeConnection(*ground, 2), nullptr);
  // Directions run from 0 to 7, so 8 is the first invalid one and must be refused before it is
  // used as a bit or an index.
  EXPECT_EQ(path->FindLayerNodeConnection(*ground, 8), nullptr);
  // Under the bridge's top the ground goes on beneath a node three units up.
  EXPECT_EQ(path->FindNode(9, 3.0f, 3, 0.1f)->layer, 1);
  // Cell (9, 3) holds a node in each layer, and the lookup height picks one: 3 gives the bridge, 0
  // the ground beneath it.
  EXPECT_EQ(At(*path, 9, 3)->layer, 0);
}

TEST(SceneNavigationPathLookup, ACrossLayerBitWithoutALinkRecordLogsOncePerQuery) {
  nav::Block block = nav::BuildBlock(nav::FlatGrid(4, 4));
  // Each bit of a mask stands for one direction. Node 5 claims a cross-layer neighbour in
  // direction 0 but gets no link record, and its in-layer bit for that direction is cleared so
  // that the ordinary neighbour cannot answer instead.
  block.nodes[5].layerLinkMask = 0x01;
  block.nodes[5].linkMask &= 0xFE;
  block.nodes[6].layerLinkMask = 0x03;  // a record, with no neighbour in direction 1
  block.nodes[6].linkMask &= 0xFC;
  nav::Link link;
  link.nodeId = 6;
  link.neighbour[0] = 3;
  block.links.push_back(link);
  const auto path = Load(block);
  // The capture starts after loading, so loader output does not count. Its text accumulates over
  // the queries, which is why the expected counts are running totals: 1, then 2, then still 2
  // after the query that succeeds.
  test::OutputCapture capture;
  EXPECT_EQ(path->FindLayerNodeConnection(*path->GetNode(5), 0), nullptr);
  EXPECT_EQ(Count(capture.StandardOutput(), "SceneNavigationPath::FindLayerNodeConnection failed"), 1);
  EXPECT_EQ(path->FindLayerNodeConnection(*path->GetNode(6), 1), nullptr);
  EXPECT_EQ(Count(capture.StandardOutput(), "SceneNavigationPath::FindLayerNodeConnection failed"), 2);
  EXPECT_EQ(path->FindLayerNodeConnection(*path->GetNode(6), 0), path->GetNode(3));
  EXPECT_EQ(Count(capture.StandardOutput(), "SceneNavigationPath::FindLayerNodeConnection failed"), 2);
}

// ---------------------------------------------------------------------------------------------
// Route search

class SceneNavigationPathSearch : public testing::Test {
 protected:
  // Replacing the path destroys the previous one together with its nodes. The context survives, so
  // any start, goal or result taken from the old path dangles until the next search sets it; Find
  // looks up both ends again.
  void Use(const nav::Grid& grid) { path_ = Load(grid); }
  // Searches from (x0, z0) to (x1, z1) on the ground.
  int32_t Find(int32_t x0, int32_t z0, int32_t x1, int32_t z1, float maxDistance = 0.0f) {
    // Both ends are looked up at height 0, so a node on a raised layer cannot be reached through
    // Find; such a test sets the ends itself. Window, marks, checker and cancel flag stay as the
    // test left them.
    context_.start = At(*path_, x0, z0);
    context_.goal = At(*path_, x1, z1);
    return path_->FindPath(context_, maxDistance);
  }

  std::unique_ptr<SceneNavigationPath> path_;
  Context context_;
};

TEST_F(SceneNavigationPathSearch, TheEndsDecideTheTrivialResults) {
  Use(nav::FlatGrid(6, 6));
  EXPECT_EQ(Find(2, 2, 2, 2), SceneNavigationPath::kPathSameNode);
  // Equal ends are a result of their own without a route, so callers must look at the returned
  // code before following context.result.
  EXPECT_EQ(context_.result, nullptr);
  context_.start = nullptr;
  EXPECT_EQ(path_->FindPath(context_, 0.0f), SceneNavigationPath::kPathNoEnds);
  // A node of another path is no end of this one.
  const auto other = Load(nav::FlatGrid(6, 6));
  // The foreign node has a valid id and cell for this grid too, so the search has to recognise it
  // by its address and not by its numbers.
  context_.start = At(*other, 1, 1);
  context_.goal = At(*path_, 1, 2);
  EXPECT_EQ(path_->FindPath(context_, 0.0f), SceneNavigationPath::kPathNoEnds);
}

TEST_F(SceneNavigationPathSearch, ACancelSetBeforehandFindsNothing) {
  Use(nav::FlatGrid(6, 6));
  context_.cancel = 1;
  EXPECT_EQ(Find(0, 0, 5, 5), SceneNavigationPath::kPathNone);
  EXPECT_EQ(context_.result, nullptr);
  // The cancel flag is an input that the caller owns. Reset clears it, after which the same search
  // succeeds.
  context_.Reset();
  EXPECT_EQ(Find(0, 0, 5, 5), SceneNavigationPath::kPathFound);
}

TEST_F(SceneNavigationPathSearch, AStraightCorridorBecomesOneSegment) {
  Use(nav::FlatGrid(20, 3));
  ASSERT_EQ(Find(0, 1, 19, 1), SceneNavigationPath::kPathFound);
  const std::vector<const Node*> route = Route(context_);
  // The corridor is 20 cells long, but nodes in between that do not change the direction are
  // dropped, leaving the two ends.
  ASSERT_EQ(route.size(), 2u);
  EXPECT_EQ(route.front(), context_.start);
  EXPECT_EQ(route.back(), context_.goal);
}

TEST_F(SceneNavigationPathSearch, AWallKeepsTheBendThroughItsGap) {
  Use(nav::WalledGrid(11, 9, 8));
  ASSERT_EQ(Find(1, 1, 9, 1), SceneNavigationPath::kPathFound);
  const std::vector<const Node*> route = Route(context_);
  // The direct line along z 1 runs into the wall, so at least one bend must remain between the
  // ends.
  ASSERT_GE(route.size(), 3u);
  EXPECT_EQ(route.front(), context_.start);
  EXPECT_EQ(route.back(), context_.goal);
  bool throughGap = false;
  // The wall stands at x 5 and its gap is the single cell at z 8. A step changes x by at most one,
  // so any way across must use this very node, and straightening must not remove it.
  for (const Node* node : route) throughGap = throughGap || (node->GetCellX() == 5 && node->GetCellZ() == 8);
  EXPECT_TRUE(throughGap);
}

TEST_F(SceneNavigationPathSearch, AWalledOffStartOrABlockedGoalFindsNothing) {
  Use(nav::WalledGrid(11, 9, -1));
  EXPECT_EQ(Find(1, 1, 9, 1), SceneNavigationPath::kPathNone);
  EXPECT_EQ(context_.result, nullptr);
  Use(nav::FlatGrid(5, 5));
  for (int32_t x = 1; x <= 3; ++x) {
    for (int32_t z = 1; z <= 3; ++z) {
      // The eight cells around (2, 2) are blocked and the goal itself stays free, so the search
      // fails because the goal is enclosed and not because it is unusable.
      if (x != 2 || z != 2) path_->SetNodeBlocked(At(*path_, x, z)->id, true);
    }
  }
  EXPECT_EQ(Find(0, 0, 2, 2), SceneNavigationPath::kPathNone);
  EXPECT_EQ(context_.entries.GetCount(), 1u);  // the goal alone was expanded
  // One free corner is enough. The step from (2, 2) to (1, 1) is diagonal and stays possible while
  // (1, 2) and (2, 1) on either side of it are blocked.
  path_->SetNodeBlocked(At(*path_, 1, 1)->id, false);
  EXPECT_EQ(Find(0, 0, 2, 2), SceneNavigationPath::kPathFound);
}

TEST_F(SceneNavigationPathSearch, EqualPrioritiesGoToTheItemQueuedLast) {
  // Around a hole the two sides are equally far from the start; the side queued last (direction
  // 5 after direction 4) is expanded first, on every run.
  nav::Grid grid = nav::FlatGrid(5, 5);
  grid.At(0, 2, 2) = nav::Grid::kHole;
  Use(grid);
  ASSERT_EQ(Find(0, 2, 4, 2), SceneNavigationPath::kPathFound);
  // The mirrored route through (2, 1) is just as long, so this exact list pins the tie rule.
  // Changing the order of the queue or of the directions would change the route, even though it
  // stayed a shortest one.
  EXPECT_EQ(Route(context_), (std::vector<const Node*>{At(*path_, 0, 2), At(*path_, 2, 3), At(*path_, 4, 2)}));
}

TEST_F(SceneNavigationPathSearch, AMaximumDistanceCutsTheRoute) {
  Use(nav::FlatGrid(20, 3));
  ASSERT_EQ(Find(0, 1, 19, 1, 5.0f), SceneNavigationPath::kPathCut);
  const std::vector<const Node*> route = Route(context_);
  // A cut route still begins at the start, but its last node is not the goal. Code that follows it
  // has to use the returned code to tell a cut route from a complete one.
  ASSERT_GE(route.size(), 2u);
  EXPECT_EQ(route.front(), context_.start);
  // The route ends at the last node within 5 of the start.
  EXPECT_EQ(route.back()->GetCellX(), 5);
  // The goal is 4 away, within the limit of 5, so the same limit must not turn a complete route
  // into a cut one.
  EXPECT_EQ(Find(0, 1, 4, 1, 5.0f), SceneNavigationPath::kPathFound);
}

TEST_F(SceneNavigationPathSearch, ACheckerCanEndTheRouteAtTheStart) {
  Use(nav::FlatGrid(8, 8));
  int asked = 0;
  // Kind 0 asks whether the route may end at the node in question, and true ends it there. The
  // start is accepted at the first question, so the route has a single node although the real goal
  // lies elsewhere. The lambda refers to locals and may not be called after this test.
  context_.checker = [&](const Context::CheckArg& arg) {
    ++asked;
    EXPECT_EQ(arg.kind, 0);
    EXPECT_EQ(arg.path, path_.get());
    return arg.node == context_.start;
  };
  ASSERT_EQ(Find(0, 0, 7, 5), SceneNavigationPath::kPathFound);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(Route(context_), std::vector<const Node*>{context_.start});
}

TEST_F(SceneNavigationPathSearch, MarksDecideWhichNodesARouteMayUse) {
  // A corridor one node wide: its middle node decides.
  Use(nav::FlatGrid(9, 1));
  const Node* middle = At(*path_, 4, 0);
  bool allowNarrow = false;
  const struct {
    uint8_t mark;
    bool allow;
    int32_t result;
  } kCases[] = {{0, false, SceneNavigationPath::kPathFound}, {1, true, SceneNavigationPath::kPathNone},
                {2, false, SceneNavigationPath::kPathNone},  {2, true, SceneNavigationPath::kPathFound},
                {3, true, SceneNavigationPath::kPathNone},   {4, true, SceneNavigationPath::kPathNone}};
  // Value 1 is an obstacle and 2 a narrow place, and just the latter can be opened by the checker.
  // Mark 3 has both bits and stays closed, as does 4, so an unfamiliar bit closes a node too. With
  // nothing allowed the checker returns false for kind 0 as well, so it never shortens a route.
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << int{c.mark} << " " << c.allow);
    context_.Reset();
    // ClearMarks has to come before the write below: it gives the marks one entry per node and
    // removes the mark of the previous case.
    path_->ClearMarks(context_);
    context_.marks[middle->id] = c.mark;
    allowNarrow = c.allow;
    context_.checker = [&](const Context::CheckArg& arg) { return arg.kind == 1 && allowNarrow; };
    EXPECT_EQ(Find(0, 0, 8, 0), c.result);
  }
}

TEST_F(SceneNavigationPathSearch, TheCellWindowBoundsTheSearch) {
  Use(nav::WalledGrid(11, 9, 8));
  // The window's limits are inclusive: 7 shuts out the gap at z 8, and 8 lets it in again.
  context_.maxCellZ = 7;  // the gap lies outside
  EXPECT_EQ(Find(1, 1, 9, 1), SceneNavigationPath::kPathNone);
  context_.maxCellZ = 8;
  EXPECT_EQ(Find(1, 1, 9, 1), SceneNavigationPath::kPathFound);
}

TEST_F(SceneNavigationPathSearch, ARouteCrossesTheBridgeBetweenLayers) {
  Use(nav::BridgeGrid(20, 7));
  // Height 3 selects the bridge's node in a cell that has ground as well. The search must
  // therefore climb through the link at the ramp, not merely arrive at the right cell.
  const Node* top = path_->FindNode(8, 3.0f, 3, 0.1f);
  ASSERT_NE(top, nullptr);
  context_.start = At(*path_, 0, 3);
  context_.goal = top;
  ASSERT_EQ(path_->FindPath(context_, 0.0f), SceneNavigationPath::kPathFound);
  const std::vector<const Node*> route = Route(context_);
  EXPECT_EQ(route.front(), context_.start);
  EXPECT_EQ(route.back(), top);
}

TEST_F(SceneNavigationPathSearch, ALineIsWalkableOverLinkedUsableNodes) {
  nav::Grid grid = nav::FlatGrid(9, 5);
  grid.At(0, 4, 0) = nav::Grid::kHole;
  Use(grid);
  path_->ClearMarks(context_);
  context_.marks[At(*path_, 4, 4)->id] = SceneNavigationPath::kMarkObstacle;
  const struct {
    int32_t x0, z0, x1, z1;
    bool withMarks;
    bool walkable;
  } kCases[] = {{0, 2, 8, 2, true, true},   {0, 0, 8, 0, false, false}, {0, 1, 8, 1, true, true},
                {0, 4, 8, 4, false, true},  {0, 4, 8, 4, true, false},  {0, 0, 8, 4, true, true},
                {3, 3, 3, 3, true, true}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.x0 << "," << c.z0 << " to " << c.x1 << "," << c.z1);
    // The hole at (4, 0) breaks row 0 without help from marks, while row 4 is broken only by the
    // mark at (4, 4). Passing a null context ignores marks, so row 4 is walkable then. The slanted
    // line from (0, 0) to (8, 4) passes (4, 2), clear of both.
    EXPECT_EQ(path_->IsLineWalkable(At(*path_, c.x0, c.z0), At(*path_, c.x1, c.z1), c.withMarks ? &context_ : nullptr),
              c.walkable);
  }
  EXPECT_FALSE(path_->IsLineWalkable(nullptr, At(*path_, 1, 1), nullptr));
}

TEST_F(SceneNavigationPathSearch, NearestReachableNodeLeavesAMarkedArea) {
  Use(nav::FlatGrid(9, 9));
  path_->ClearMarks(context_);
  // A radius of 1.2 marks the block of 3 by 3 cells around (4, 4): the squares one cell out begin
  // 0.5 away, those two cells out 1.5 away. Seen from z 4.4, the nearest unmarked node is then (4,
  // 6) at 1.6, ahead of (2, 4) at about 2.04.
  path_->MarkNodesInRadius(context_, vmath::Vector3(4.0f, 0.0f, 4.0f), 1.2f);
  const Node* found = path_->FindNearestReachableNode(vmath::Vector3(4.0f, 0.0f, 4.4f), context_, -1.0f);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(SceneNavigationPath::GetMark(context_, *found), 0);
  EXPECT_EQ(found->GetCellX(), 4);
  EXPECT_EQ(found->GetCellZ(), 6);
  // Unmarked ground is returned as it is.
  EXPECT_EQ(path_->FindNearestReachableNode(vmath::Vector3(1.0f, 0.0f, 1.0f), context_, -1.0f), At(*path_, 1, 1));
  // Nothing unmarked is connected.
  path_->MarkNodesInRadius(context_, vmath::Vector3(4.0f, 0.0f, 4.0f), 20.0f);
  // A radius of 20 covers the whole 9 by 9 grid, so the walk runs out of nodes and must end with
  // null.
  EXPECT_EQ(path_->FindNearestReachableNode(vmath::Vector3(4.0f, 0.0f, 4.0f), context_, -1.0f), nullptr);
}

TEST_F(SceneNavigationPathSearch, NearestNodeInCircleTakesTheUsableNodeNearestTheTarget) {
  Use(nav::FlatGrid(12, 12));
  const vmath::Vector3 centre(3.0f, 0.0f, 3.0f);
  // The marks have not been sized yet at this point, so the method has to treat missing marks as
  // unmarked nodes.
  const Node* best = path_->FindNearestNodeInCircle(centre, 2.0f, vmath::Vector3(10.0f, 0.0f, 3.0f), context_);
  ASSERT_NE(best, nullptr);
  EXPECT_EQ(best->GetCellX(), 5);
  EXPECT_EQ(best->GetCellZ(), 3);
  path_->ClearMarks(context_);
  context_.marks[best->id] = SceneNavigationPath::kMarkObstacle;
  const Node* next = path_->FindNearestNodeInCircle(centre, 2.0f, vmath::Vector3(10.0f, 0.0f, 3.0f), context_);
  ASSERT_NE(next, nullptr);
  // Apart from (5, 3), the nodes at x 5 lie at least 2.24 from the centre, outside the radius of
  // 2. They still qualify because a node's cell can reach into the circle: the nearest corner of
  // the square around (5, 4) is about 1.58 away.
  EXPECT_EQ(next->GetCellX(), 5);
  EXPECT_NE(next, best);
  // This circle spans x from -7 to -3 and touches no cell of the grid, so there is no candidate
  // however near the target is.
  EXPECT_EQ(path_->FindNearestNodeInCircle(vmath::Vector3(-5.0f, 0.0f, 3.0f), 2.0f, centre, context_), nullptr);
}

TEST_F(SceneNavigationPathSearch, VisitFromNodeWalksWhatIsReachable) {
  Use(nav::WalledGrid(11, 9, -1));
  const Node* start = At(*path_, 1, 1);
  int visits = 0;
  // The visitor returns true to stop the walk. The comma operator counts the visit and then gives
  // false, so everything reachable is visited, and a walk that nobody stops returns 0.
  EXPECT_EQ(path_->VisitFromNode(start, context_, [&](const Node*) { return ++visits, false; }), 0);
  EXPECT_EQ(visits, 5 * 9);  // the side of the wall the start is on
  visits = 0;
  // The start is the first node visited, so stopping on it leaves exactly one visit.
  path_->VisitFromNode(start, context_, [&](const Node* node) { return ++visits, node == start; });
  EXPECT_EQ(visits, 1);
  EXPECT_EQ(path_->VisitFromNode(start, context_, {}), 0);
  EXPECT_EQ(path_->VisitFromNode(nullptr, context_, [](const Node*) { return false; }), 0);
}

TEST(SceneNavigationPathCircle, CircleOverlapsRectAtEdgesAndCorners) {
  const SceneNavigationPath::Rect rect{0.0f, 0.0f, 2.0f, 2.0f};
  const struct {
    float x, z, r;
    bool overlaps;
  } kCases[] = {{1, 1, 0, true},      {-1, 1, 1, true},      {-1.01f, 1, 1, false}, {3, 3, 1.4142f, false},
                {3, 3, 1.4143f, true}, {-1, -1, 1.0f, false}, {3, -1, 1.5f, true},   {1, 4, 1.9f, false}};
  // Beside an edge, touching counts: the circle at x -1 with radius 1 overlaps, and at -1.01 it
  // does not. Off a corner the true distance counts, not the one per axis: from (3, 3) to (2, 2)
  // it is about 1.41421, just between the radii 1.4142 and 1.4143. A radius of 0 still overlaps
  // when the centre is inside.
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.z << " r " << c.r);
    EXPECT_EQ(SceneNavigationPath::CircleOverlapsRect(rect, c.x, c.z, c.r), c.overlaps);
  }
  // Touching a corner at exactly the radius is no overlap.
  EXPECT_FALSE(SceneNavigationPath::CircleOverlapsRect(rect, 5.0f, 6.0f, 5.0f));
}

// ---------------------------------------------------------------------------------------------
// Marks

TEST(SceneNavigationPathMarks, ClearMarksRewritesOnlyThePagesTouchedSinceTheLastClear) {
  // Two pages of marks.
  const auto path = Load(nav::FlatGrid(600, 500));
  // Marks take one byte per node, so 600 * 500 = 300000 nodes need more than one page, which the
  // page counts below rely on.
  ASSERT_GT(path->GetNodeCount(), SceneNavigationPath::kBytesPerPage);
  Context context;
  // The first call sizes the marks and counts both pages as rewritten. The second finds nothing
  // touched since and returns 0.
  EXPECT_EQ(path->ClearMarks(context), 2u);
  EXPECT_EQ(context.marks.GetCount(), path->GetNodeCount());
  EXPECT_EQ(path->ClearMarks(context), 0u);
  const Node* late = At(*path, 599, 499);
  ASSERT_GE(late->id, SceneNavigationPath::kBytesPerPage);
  // The last node lies in the second page, and the radius is smaller than half a cell. Marking
  // must write to that page alone; writing unchanged values elsewhere, or reading through the
  // non-const access, would make page 0 count as touched.
  path->MarkNodesInRadius(context, path->GetNodePosition(*late), 0.3f);
  EXPECT_EQ(SceneNavigationPath::GetMark(context, *late), SceneNavigationPath::kMarkObstacle);
  EXPECT_TRUE(context.marks.IsPageClean(0));
  EXPECT_EQ(path->ClearMarks(context), 1u);
  EXPECT_EQ(SceneNavigationPath::GetMark(context, *late), 0);
}

TEST(SceneNavigationPathMarks, ASphereMarksTheCellsItCoversWithinItsHeight) {
  nav::Grid grid = nav::FlatGrid(7, 7);
  grid.At(0, 4, 3) = 2.0f;
  const auto path = Load(grid);
  Context context;
  path->ClearMarks(context);
  // At a grid point, smaller than half a cell: that node alone.
  path->MarkNodesInRadius(context, vmath::Vector3(2.0f, 0.0f, 3.0f), 0.4f);
  for (uint64_t id = 0; id < path->GetNodeCount(); ++id) {
    const Node& node = *path->GetNode(static_cast<uint32_t>(id));
    const bool marked = node.GetCellX() == 2 && node.GetCellZ() == 3;
    EXPECT_EQ(SceneNavigationPath::GetMark(context, node), marked ? 1 : 0) << id;
  }
  // A radius of one cell reaches the eight neighbours' squares but not the raised node at (4, 3)
  // when the centre is level with the ground and two units below it.
  path->ClearMarks(context);
  path->MarkNodesInRadius(context, vmath::Vector3(3.0f, 0.0f, 3.0f), 1.0f);
  // The diagonal neighbour's grid point is 1.41 away, but its square begins at (2.5, 2.5), about
  // 0.71 from the centre, so a radius of 1 covers it. The square of (5, 3) begins 1.5 away and
  // stays clear.
  EXPECT_EQ(SceneNavigationPath::GetMark(context, *At(*path, 2, 2)), 1);
  EXPECT_EQ(SceneNavigationPath::GetMark(context, *At(*path, 3, 4)), 1);
  // The raised node has to be looked up at its own height; at the default height 0 the lookup
  // would give null, which is dereferenced here.
  EXPECT_EQ(SceneNavigationPath::GetMark(context, *At(*path, 4, 3, 2.0f)), 0);
  EXPECT_EQ(SceneNavigationPath::GetMark(context, *At(*path, 5, 3)), 0);
}

// The cells "x,z" of the nodes with an obstacle mark, in order.
std::string ObstacleCells(const SceneNavigationPath& path, const Context& context) {
  std::vector<std::pair<int32_t, int32_t>> cells;
  for (uint64_t id = 0; id < path.GetNodeCount(); ++id) {
    const Node& node = *path.GetNode(static_cast<uint32_t>(id));
    // The bit is tested rather than the whole value, so an obstacle that is also marked narrow
    // would still be listed.
    if ((SceneNavigationPath::GetMark(context, node) & SceneNavigationPath::kMarkObstacle) != 0) {
      cells.emplace_back(node.GetCellX(), node.GetCellZ());
    }
  }
  // Sorting by x and then z makes the text independent of the order in which nodes got their ids.
  std::sort(cells.begin(), cells.end());
  std::string text;
  for (const auto& [x, z] : cells) text.append(text.empty() ? "" : " ").append(std::to_string(x)).append(",").append(std::to_string(z));
  return text;
}

// Each node counts as a sphere of half a cell (0.5) at its grid point; the ground is flat at 0.
TEST(SceneNavigationPathMarks, ShapeObstaclesMarkTheNodesTheirSpheresTouch) {
  using vmath::Vector3;
  namespace col = vrx::collision;
  const auto path = Load(nav::FlatGrid(7, 7));
  const float kDiagonal = 0.70710678f;
  auto box = [](Vector3 centre, Vector3 half) { return col::OBB{centre, {Vector3::XAxis(), Vector3::YAxis(), Vector3::ZAxis()}, half}; };
  // The box is turned by 45 degrees about the vertical axis. Node (2, 2) lies 1.41 along its long
  // axis, within the half length of 1.5. Node (4, 3) lies 0.71 to the side, 0.61 beyond the half
  // width of 0.1, so its sphere of 0.5 does not reach the box.
  const col::OBB turned{Vector3(3, 0, 3),
                        {Vector3(kDiagonal, 0, kDiagonal), Vector3::YAxis(), Vector3(-kDiagonal, 0, kDiagonal)},
                        Vector3(1.5f, 0.2f, 0.1f)};
  // The bounds limit which cells are scanned; they do not clip the shape exactly. With 2.6 to 3.4,
  // cells 2 and 4 are still scanned, while cells 1 and 5, which the long shapes also cover, are
  // left out.
  const col::AABB nearCentre{Vector3(2.6f, -0.2f, 2.6f), Vector3(3.4f, 0.2f, 3.4f)};
  struct Case {
    const char* name;
    std::function<void(Context&)> mark;
    const char* cells;
  };
  // A node is marked when its gap to the shape is at most 0.5. A half length of 0.6 leaves 0.4 to
  // the neighbours, so they are marked; 0.2 leaves 0.8. The shapes starting at height 0.6 with
  // radius 0.3 show the difference in their ends: the capsule's round end comes down to 0.3 and
  // marks the node, the cylinder's flat cap stays at 0.6 and does not.
  const Case kCases[] = {
      {"small box at a grid point", [&](Context& c) { path->MarkNodesInOBB(c, box(Vector3(3, 0, 3), Vector3(0.2f)), nullptr); }, "3,3"},
      {"box reaching its neighbours along x",
       [&](Context& c) { path->MarkNodesInOBB(c, box(Vector3(3, 0, 3), Vector3(0.6f, 0.2f, 0.2f)), nullptr); },
       "2,3 3,3 4,3"},
      {"box turned along the diagonal", [&](Context& c) { path->MarkNodesInOBB(c, turned, nullptr); },
       "2,2 3,3 4,4"},
      {"box above the ground", [&](Context& c) { path->MarkNodesInOBB(c, box(Vector3(3, 2, 3), Vector3(0.2f)), nullptr); }, ""},
      {"long box scanned only within the bounds given",
       [&](Context& c) { path->MarkNodesInOBB(c, box(Vector3(3, 0, 3), Vector3(2.2f, 0.2f, 0.2f)), &nearCentre); },
       "2,3 3,3 4,3"},
      {"capsule along x",
       [&](Context& c) { path->MarkNodesInCapsule(c, col::Capsule{Vector3(1, 0, 3), Vector3(5, 0, 3), 0.2f}, nullptr); },
       "1,3 2,3 3,3 4,3 5,3"},
      {"upright capsule reaching the edge neighbours",
       [&](Context& c) { path->MarkNodesInCapsule(c, col::Capsule{Vector3(3, -1, 3), Vector3(3, 1, 3), 0.6f}, nullptr); },
       "2,3 3,2 3,3 3,4 4,3"},
      {"capsule whose round end reaches down",
       [&](Context& c) { path->MarkNodesInCapsule(c, col::Capsule{Vector3(3, 0.6f, 3), Vector3(3, 2, 3), 0.3f}, nullptr); },
       "3,3"},
      {"capsule scanned only within the bounds given",
       [&](Context& c) { path->MarkNodesInCapsule(c, col::Capsule{Vector3(0, 0, 3), Vector3(6, 0, 3), 0.2f}, &nearCentre); },
       "2,3 3,3 4,3"},
      {"upright cylinder reaching the edge neighbours",
       [&](Context& c) { path->MarkNodesInCylinder(c, col::Cylinder{Vector3(3, -1, 3), Vector3(3, 1, 3), 0.6f}, nullptr); },
       "2,3 3,2 3,3 3,4 4,3"},
      {"cylinder whose flat cap stays above",
       [&](Context& c) { path->MarkNodesInCylinder(c, col::Cylinder{Vector3(3, 0.6f, 3), Vector3(3, 2, 3), 0.3f}, nullptr); },
       ""},
      {"cylinder lying along z",
       [&](Context& c) { path->MarkNodesInCylinder(c, col::Cylinder{Vector3(4, 0, 0), Vector3(4, 0, 6), 0.2f}, nullptr); },
       "4,0 4,1 4,2 4,3 4,4 4,5 4,6"},
      {"cylinder scanned only within the bounds given",
       [&](Context& c) { path->MarkNodesInCylinder(c, col::Cylinder{Vector3(0, 0, 3), Vector3(6, 0, 3), 0.2f}, &nearCentre); },
       "2,3 3,3 4,3"},
  };
  Context context;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // Shapes add to the marks already present, so each case needs a cleared context or it would
    // also report the cells of earlier shapes.
    path->ClearMarks(context);
    c.mark(context);
    EXPECT_EQ(ObstacleCells(*path, context), c.cells);
  }
  // Marks add up: a second shape keeps what the first marked.
  path->ClearMarks(context);
  path->MarkNodesInOBB(context, box(Vector3(1, 0, 1), Vector3(0.2f)), nullptr);
  path->MarkNodesInCylinder(context, col::Cylinder{Vector3(5, -1, 5), Vector3(5, 1, 5), 0.2f}, nullptr);
  EXPECT_EQ(ObstacleCells(*path, context), "1,1 5,5");
}

// Each layer is scanned, and a node is marked in the layer where the shape reaches it.
TEST(SceneNavigationPathMarks, ShapeObstaclesMarkEachLayerByItsHeight) {
  using vmath::Vector3;
  const auto path = Load(TwoFloors());
  Context context;
  path->ClearMarks(context);
  // The capsule's lowest point is 3 - 0.2 = 2.8, far above the lower floor's node sphere, which
  // ends at 0.5. Both floors have a node in this cell, so marking by cell alone would wrongly
  // close the lower one.
  path->MarkNodesInCapsule(context, vrx::collision::Capsule{Vector3(1, 3, 1), Vector3(1, 3.2f, 1), 0.2f}, nullptr);
  EXPECT_EQ(SceneNavigationPath::GetMark(context, *At(*path, 1, 1, 3.0f)), SceneNavigationPath::kMarkObstacle);
  EXPECT_EQ(SceneNavigationPath::GetMark(context, *At(*path, 1, 1, 0.0f)), 0);
}

TEST(SceneNavigationPathMarks, ClearanceZeroMarksOnlyObstaclesAndBlockedNodes) {
  const auto path = Load(nav::FlatGrid(6, 6));
  Context context;
  path->ClearMarks(context);
  const Node* obstacle = At(*path, 1, 1);
  const Node* blocked = At(*path, 4, 4);
  context.marks[obstacle->id] = SceneNavigationPath::kMarkObstacle;
  path->SetNodeBlocked(blocked->id, true);
  // With a clearance of 0 no neighbour is affected, but the nodes that are closed themselves still
  // get the narrow bit: the obstacle goes from 1 to 1 + 2 = 3, and the blocked node, which had no
  // mark, becomes 2.
  path->MarkNodesInRange(context, 0.0f);
  for (uint64_t id = 0; id < path->GetNodeCount(); ++id) {
    const Node& node = *path->GetNode(static_cast<uint32_t>(id));
    // Comparing addresses works because lookups by cell and by id return pointers to the same
    // stored nodes.
    const uint8_t expected = &node == obstacle ? 3 : (&node == blocked ? 2 : 0);
    EXPECT_EQ(SceneNavigationPath::GetMark(context, node), expected) << id;
  }
}

TEST(SceneNavigationPathMarks, ClearanceMarksTheEdgeOfTheWalkableAreaInsideTheWindow) {
  const auto path = Load(nav::WalledGrid(11, 9, -1));
  Context context;
  context.Reset();
  context.maxCellZ = 5;
  // The marks were never sized: MarkNodesInRange sizes and clears them first.
  path->MarkNodesInRange(context, 1.0f);
  ASSERT_EQ(context.marks.GetCount(), path->GetNodeCount());
  for (uint64_t id = 0; id < path->GetNodeCount(); ++id) {
    const Node& node = *path->GetNode(static_cast<uint32_t>(id));
    // The wall fills column 5, so a clearance of 1 reaches columns 4 and 6. The outer border of
    // the grid does not count as an edge: the nodes at x 0 or z 0 stay unmarked.
    const bool nextToWall = node.GetCellX() == 4 || node.GetCellX() == 6;
    const bool narrow = nextToWall && node.GetCellZ() <= 5;
    EXPECT_EQ(SceneNavigationPath::GetMark(context, node), narrow ? 2 : 0) << id;
    // IsNearBlocked takes no notice of the cell window, so it is true for the whole of both
    // columns, whereas the marks stop after z 5.
    EXPECT_EQ(path->IsNearBlocked(context, node, 1.0f), nextToWall) << id;
  }
}

TEST(SceneNavigationPathMarks, AnObstacleMarkedNarrowStaysClosedWhenNarrowNodesAreAllowed) {
  const auto path = Load(nav::FlatGrid(9, 1));
  Context context;
  path->ClearMarks(context);
  path->MarkNodesInRadius(context, vmath::Vector3(4.0f, 0.0f, 0.0f), 0.4f);
  // The obstacles have to be marked before the clearance, which is derived from them: node 4 gets
  // both bits, and nodes 3 and 5 become narrow because they are 1 away.
  path->MarkNodesInRange(context, 1.0f);
  EXPECT_EQ(SceneNavigationPath::GetMark(context, *At(*path, 4, 0)), 3);
  EXPECT_EQ(SceneNavigationPath::GetMark(context, *At(*path, 3, 0)), 2);
  context.checker = [](const Context::CheckArg& arg) { return arg.kind == 1; };
  context.start = At(*path, 0, 0);
  context.goal = At(*path, 8, 0);
  EXPECT_EQ(path->FindPath(context, 0.0f), SceneNavigationPath::kPathNone);
  // The way from 3 to 0 begins on a narrow node and avoids the obstacle, so the checker's
  // permission is enough here, unlike in the search from 0 to 8, which must pass node 4.
  context.start = At(*path, 3, 0);
  context.goal = At(*path, 0, 0);
  EXPECT_EQ(path->FindPath(context, 0.0f), SceneNavigationPath::kPathFound);
}

// ---------------------------------------------------------------------------------------------
// The paged container

TEST(ScenePagedArray, PagesStayPutAndTrackWhatWasWritten) {
  vrx::PagedArray<uint32_t, 4> array;
  // With 4 elements to a page, 6 elements need 2 pages, which gives a capacity of 8.
  ASSERT_TRUE(array.Resize(6));
  EXPECT_EQ(array.GetPageCount(), 2u);
  EXPECT_EQ(array.GetCapacity(), 8u);
  for (uint64_t i = 0; i < 6; ++i) EXPECT_EQ(std::as_const(array)[i], 0u);
  array[5] = 7;
  // The address is kept while 40 more elements are added. It must stay valid, because growth adds
  // pages and does not move the existing ones. PushBack returns a negative value on failure.
  uint32_t* fifth = &array[5];
  for (uint32_t i = 0; i < 40; ++i) ASSERT_GE(array.PushBack(i), 0);
  EXPECT_EQ(fifth, &array[5]);
  EXPECT_EQ(array[5], 7u);
  EXPECT_EQ(array.GetCount(), 46u);
  // Shrinking keeps the pages; growing again gives zeros.
  ASSERT_TRUE(array.Resize(2));
  ASSERT_TRUE(array.Resize(6));
  // Element 5 held 7 before the array shrank. That value must not reappear, although its page was
  // kept.
  EXPECT_EQ(array[5], 0u);
  // The return value is the number of pages zeroed. The pushes wrote through all of them, so the
  // first call covers every page and the second has nothing left to do.
  EXPECT_EQ(array.ZeroTouchedPages(), array.GetPageCount());
  EXPECT_EQ(array.ZeroTouchedPages(), 0u);
  EXPECT_EQ(std::as_const(array)[5], 0u);  // a read through a const array touches nothing
  EXPECT_EQ(array.ZeroTouchedPages(), 0u);
  array[5] = 1;
  // Element 5 lies in page 5 / 4 = 1, so the write leaves page 0 clean and the next call zeroes a
  // single page.
  EXPECT_FALSE(array.IsPageClean(1));
  EXPECT_TRUE(array.IsPageClean(0));
  EXPECT_EQ(array.ZeroTouchedPages(), 1u);
  EXPECT_EQ(std::as_const(array)[5], 0u);
}

// Entries need their default values, not just zeroed memory. A parent of 0 would be a valid index,
// so a walk along the parents could not tell a new entry from a child of entry 0. Three entries at
// two to a page check this across a page border.
TEST(ScenePagedArray, RecordsWithDefaultsStartWithThem) {
  vrx::PagedArray<Context::Entry, 2> entries;
  ASSERT_TRUE(entries.Resize(3));
  for (uint64_t i = 0; i < 3; ++i) {
    EXPECT_EQ(entries[i].parent, -1);
    EXPECT_EQ(entries[i].node, nullptr);
    EXPECT_EQ(entries[i].cost, 0.0f);
  }
}

}  // namespace scene_navigation_path_test
