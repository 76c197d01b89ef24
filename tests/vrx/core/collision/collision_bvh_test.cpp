#include "core/collision/collision_bvh.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/collision/collision_collider.h"
#include "core/collision/collision_mesh_tests.h"
#include "core/file/stream/file_memory_stream.h"
#include "core/math/vrx_transform.h"
#include "tools/model_writer/model_writer.h"
#include "vrx/core/collision/collision_test_mesh.h"
#include "vrx/core/collision/collision_test_shapes.h"

namespace collision_bvh_test {

namespace {

namespace mdl = tools::model;

// A root over two leaves, one triangle each.
mdl::MeshRecord TwoLeaves() {
  mdl::MeshRecord mesh;
  for (int t = 0; t < 2; ++t) {
    mdl::CollisionTriangle triangle;
    for (int i = 0; i < 16; ++i) triangle.values[i] = static_cast<float>(t * 100 + i);
    mesh.triangles.push_back(triangle);
  }
  mdl::CollisionNode root, left, right;
  root.maximum[0] = 5;
  root.left = 1;
  root.right = 2;
  left.items = {1};
  right.items = {0, 1};
  mesh.nodes = {root, left, right};
  return mesh;
}

struct Block {
  explicit Block(std::vector<uint8_t> data) : bytes(std::move(data)), stream(bytes.data(), bytes.size()) {
    stream.Open(nullptr, vrx::kStreamModeReadBinary);
  }
  std::vector<uint8_t> bytes;
  vrx::MemoryStream stream;
};

TEST(CollisionBVH, LoadTakesTrianglesEntriesAndNodesAsStored) {
  Block block(mdl::WriteCollision(TwoLeaves()));
  vrx::collision::BVH bvh;
  ASSERT_EQ(bvh.Load(block.stream), 0);
  EXPECT_EQ(block.stream.Tell(), block.bytes.size());
  ASSERT_EQ(bvh.GetTriangles().GetCount(), 2u);
  EXPECT_EQ(bvh.GetTriangles()[1].vertex1.y, 104.0f);
  EXPECT_EQ(bvh.GetTriangles()[1].normal.z, 111.0f);
  EXPECT_EQ(bvh.GetTriangles()[1].sphere[3], 115.0f);
  ASSERT_EQ(bvh.GetEntries().GetCount(), 2u);
  EXPECT_EQ(bvh.GetEntries()[1].object, &bvh.GetTriangles()[1]);
  EXPECT_EQ(bvh.GetEntries()[1].kind, vrx::collision::BVH::kEntryTriangle);
  ASSERT_EQ(bvh.GetNodes().GetCount(), 3u);
  EXPECT_EQ(bvh.GetNodes()[0].maximum.x, 5.0f);
  EXPECT_EQ(bvh.GetNodes()[0].left, 1);
  EXPECT_EQ(bvh.GetNodes()[0].right, 2);
  ASSERT_EQ(bvh.GetNodes()[2].items.GetCount(), 2u);
  EXPECT_EQ(bvh.GetNodes()[2].items[0], &bvh.GetEntries()[0]);
  EXPECT_EQ(bvh.GetNodes()[1].items[0], &bvh.GetEntries()[1]);

  Block empty(mdl::WriteCollision(mdl::MeshRecord()));
  ASSERT_EQ(bvh.Load(empty.stream), 0);
  EXPECT_TRUE(bvh.IsEmpty());
  EXPECT_EQ(bvh.GetTriangles().GetCount(), 0u);
}

TEST(CollisionBVH, BadBlocksAreRefused) {
  // Indices that leave the block are refused after the block was read; counts past the stream
  // stop the read.
  const mdl::MeshRecord mesh = TwoLeaves();
  const size_t whole = mdl::WriteCollision(mesh).size();
  const struct {
    mdl::Damage damage;
    int32_t result;
  } cases[] = {
      {mdl::Damage::ItemOutside, 1},
      {mdl::Damage::ChildBeforeParent, 1},
      {mdl::Damage::TriangleCountOutside, -1},
      {mdl::Damage::NodeCountOutside, -1},
  };
  for (const auto& c : cases) {
    // The damages apply to the block inside a mesh record: its name, part block and bounds
    // precede it, and the collision flags follow.
    std::vector<uint8_t> record = mdl::WriteMesh(mesh, 0, c.damage);
    const size_t start = record.size() - 4 - whole;
    Block block(std::vector<uint8_t>(record.begin() + start, record.end() - 4));
    vrx::collision::BVH bvh;
    EXPECT_EQ(bvh.Load(block.stream), c.result) << mdl::DamageName(c.damage);
    EXPECT_TRUE(bvh.IsEmpty());
    EXPECT_EQ(bvh.GetTriangles().GetCount(), 0u);
    if (c.result == 1) {
      EXPECT_EQ(block.stream.Tell(), whole);
    }
  }
  // The block's own size bounds it, whatever follows it in the stream.
  {
    std::vector<uint8_t> bytes = mdl::WriteCollision(mesh);
    bytes.resize(bytes.size() + 64);
    Block padded(bytes);
    vrx::collision::BVH bounded;
    EXPECT_EQ(bounded.Load(padded.stream, whole - 1), -1);
    EXPECT_TRUE(bounded.IsEmpty());
    ASSERT_TRUE(padded.stream.Seek(0, vrx::kSeekBegin));
    EXPECT_EQ(bounded.Load(padded.stream, whole), 0);
    EXPECT_EQ(padded.stream.Tell(), whole);
    ASSERT_TRUE(padded.stream.Seek(0, vrx::kSeekBegin));
    EXPECT_EQ(bounded.Load(padded.stream, 4 + 2 * 64 + 4 + 2 * 36), -1);  // room for two nodes of three
  }

  // A child past the nodes; a child named twice by one parent; a child of two parents (which
  // would double the walks at every shared level).
  mdl::MeshRecord outside = mesh;
  outside.nodes[0].right = 3;
  mdl::MeshRecord twice = mesh;
  twice.nodes[0].right = 1;
  mdl::MeshRecord shared = mesh;
  shared.nodes[1] = shared.nodes[0];
  shared.nodes[0].right = 3;
  shared.nodes[1].left = 2;
  shared.nodes[1].right = 3;
  shared.nodes.push_back(mesh.nodes[2]);
  for (const mdl::MeshRecord& broken : {outside, twice, shared}) {
    Block block(mdl::WriteCollision(broken));
    vrx::collision::BVH bvh;
    EXPECT_EQ(bvh.Load(block.stream), 1);
    EXPECT_TRUE(bvh.IsEmpty());
  }
}

using vrx::collision::BVH;
using vrx::collision::HitResult;
using vmath::Vector3;

// Triangles whose bounding-sphere centres are the given points (each a small triangle around it).
std::vector<vrx::collision::Triangle> TrianglesAt(const std::vector<Vector3>& centres) {
  std::vector<vrx::collision::Triangle> triangles;
  for (const Vector3& c : centres) {
    triangles.push_back(collision_test::MakeTriangle(c + Vector3(-0.1f, 0, 0), c + Vector3(0.1f, 0, 0),
                                                     c + Vector3(0, 0.1f, 0)));
    const Vector3 centre = c;
    triangles.back().sphere[0] = centre.x;
    triangles.back().sphere[1] = centre.y;
    triangles.back().sphere[2] = centre.z;
  }
  return triangles;
}

void AddAll(BVH& bvh, std::vector<vrx::collision::Triangle>& triangles) {
  for (auto& triangle : triangles) ASSERT_TRUE(bvh.AddEntry(&triangle, BVH::kEntryTriangle));
}

// The triangles (by index into `triangles`) of a leaf.
std::vector<int> LeafItems(const BVH::Node& node, const std::vector<vrx::collision::Triangle>& triangles) {
  std::vector<int> items;
  for (const BVH::Entry* item : node.items) {
    items.push_back(static_cast<int>(static_cast<const vrx::collision::Triangle*>(item->object) - triangles.data()));
  }
  return items;
}

TEST(CollisionBVH, BuildGivesLeavesOfOneOrTwoAndSplitsAtTheMiddle) {
  {
    auto triangles = TrianglesAt({Vector3(0, 0, 0)});
    BVH bvh;
    AddAll(bvh, triangles);
    ASSERT_TRUE(bvh.Build());
    ASSERT_EQ(bvh.GetNodes().GetCount(), 1u);
    EXPECT_EQ(bvh.GetNodes()[0].left, -1);
    EXPECT_EQ(LeafItems(bvh.GetNodes()[0], triangles), std::vector<int>({0}));
  }
  {
    auto triangles = TrianglesAt({Vector3(5, 0, 0), Vector3(0, 0, 0)});
    BVH bvh;
    AddAll(bvh, triangles);
    ASSERT_TRUE(bvh.Build());
    ASSERT_EQ(bvh.GetNodes().GetCount(), 1u);
    EXPECT_EQ(LeafItems(bvh.GetNodes()[0], triangles), std::vector<int>({0, 1}));
  }
  {
    // Sorted along x (the widest spread): the left child takes one, the right two.
    auto triangles = TrianglesAt({Vector3(9, 0, 0), Vector3(0, 1, 0), Vector3(4, 0, 0)});
    BVH bvh;
    AddAll(bvh, triangles);
    ASSERT_TRUE(bvh.Build());
    const auto& nodes = bvh.GetNodes();
    ASSERT_EQ(nodes.GetCount(), 3u);
    EXPECT_EQ(nodes[0].left, 1);
    EXPECT_EQ(nodes[0].right, 2);
    EXPECT_EQ(LeafItems(nodes[1], triangles), std::vector<int>({1}));
    EXPECT_EQ(LeafItems(nodes[2], triangles), std::vector<int>({2, 0}));
    EXPECT_FLOAT_EQ(nodes[0].minimum.x, -0.1f);
    EXPECT_FLOAT_EQ(nodes[0].maximum.x, 9.1f);
    EXPECT_FLOAT_EQ(nodes[0].maximum.y, 1.1f);
  }
  BVH empty;
  EXPECT_TRUE(empty.Build());
  EXPECT_TRUE(empty.IsEmpty());
  EXPECT_FALSE(empty.Walk([](const BVH::Node*) { return true; }, nullptr));
}

TEST(CollisionBVH, SplitAxisTiesGoToTheLaterAxis) {
  // Four centres whose order differs on every axis; the left child shows the axis sorted on.
  const struct {
    std::vector<Vector3> centres;
    std::vector<int> left;
  } cases[] = {
      // x, y and z spread alike: z.
      {{Vector3(3, 0, 1), Vector3(0, 3, 2), Vector3(1, 1, 3), Vector3(2, 2, 0)}, {3, 0}},
      // x and y alike, z less: y.
      {{Vector3(3, 0, 0), Vector3(0, 3, 1), Vector3(1, 1, 0), Vector3(2, 2, 1)}, {0, 2}},
      // Coincident centres: z, and the list is still halved.
      {{Vector3(1, 1, 1), Vector3(1, 1, 1), Vector3(1, 1, 1), Vector3(1, 1, 1)}, {0, 1}},
  };
  for (const auto& c : cases) {
    auto triangles = TrianglesAt(c.centres);
    BVH bvh;
    AddAll(bvh, triangles);
    ASSERT_TRUE(bvh.Build());
    const auto& nodes = bvh.GetNodes();
    ASSERT_EQ(nodes.GetCount(), 3u);
    EXPECT_EQ(LeafItems(nodes[1], triangles), c.left);
    EXPECT_EQ(nodes[2].items.GetCount(), 2u);
  }
}

TEST(CollisionBVH, BuildOverManyEntriesReachesEveryEntryOnce) {
  // More nodes than entries: the node array grows while building.
  std::vector<Vector3> centres;
  for (int i = 0; i < 1500; ++i) centres.push_back(Vector3(static_cast<float>(i % 37), static_cast<float>(i % 11), static_cast<float>(i)));
  auto triangles = TrianglesAt(centres);
  BVH bvh;
  AddAll(bvh, triangles);
  ASSERT_TRUE(bvh.Build());
  std::vector<int> seen(triangles.size(), 0);
  EXPECT_TRUE(bvh.Walk([&](const BVH::Node* leaf) {
    for (int item : LeafItems(*leaf, triangles)) ++seen[static_cast<size_t>(item)];
    return true;
  }, nullptr));
  EXPECT_EQ(std::count(seen.begin(), seen.end(), 1), static_cast<long>(triangles.size()));
  // Every inner node's box holds its children's.
  for (const BVH::Node& node : bvh.GetNodes()) {
    if (node.left == -1) continue;
    for (int32_t child : {node.left, node.right}) {
      const BVH::Node& c = bvh.GetNodes()[static_cast<uint64_t>(child)];
      EXPECT_LE(node.minimum.x, c.minimum.x);
      EXPECT_GE(node.maximum.z, c.maximum.z);
    }
  }
}

// A loaded tree 40 levels deep: inner node 2i has its left child 2i + 2 and a leaf 2i + 1 on the
// right; the deepest node 80 is a leaf. Each leaf holds the triangle of its own number / 2.
mdl::MeshRecord DeepTree(int depth) {
  mdl::MeshRecord mesh;
  for (int i = 0; i <= depth; ++i) mesh.triangles.push_back(mdl::CollisionTriangle());
  for (int i = 0; i < depth; ++i) {
    mdl::CollisionNode inner;
    std::fill(inner.minimum, inner.minimum + 3, -1.0f);
    std::fill(inner.maximum, inner.maximum + 3, 1.0f);
    inner.left = 2 * i + 2;
    inner.right = 2 * i + 1;
    mdl::CollisionNode leaf = inner;
    leaf.left = leaf.right = -1;
    leaf.items = {static_cast<uint32_t>(i)};
    mesh.nodes.push_back(inner);
    mesh.nodes.push_back(leaf);
  }
  mdl::CollisionNode last;
  std::fill(last.maximum, last.maximum + 3, 1.0f);
  last.items = {static_cast<uint32_t>(depth)};
  mesh.nodes.push_back(last);
  return mesh;
}

class CountingCallback final : public vrx::collision::HitTestBVHCallback {
 public:
  void HitTestLeaf(const BVH::Node* leaf) override { leaves.push_back(leaf); }
  std::vector<const BVH::Node*> leaves;
};

TEST(CollisionBVH, TreesDeeperThanTheStackAreWalkedWhole) {
  const int depth = 40;
  Block block(mdl::WriteCollision(DeepTree(depth)));
  BVH bvh;
  ASSERT_EQ(bvh.Load(block.stream), 0);
  CountingCallback callback;
  callback.queryBox = vrx::collision::AABB{Vector3(0.0f), Vector3(0.5f)};
  bvh.Traverse(0, callback);
  ASSERT_EQ(callback.leaves.size(), static_cast<size_t>(depth + 1));
  // Pre-order, left first: the deepest leaf, then the right leaves back up.
  EXPECT_EQ(callback.leaves.front(), &bvh.GetNodes()[2 * depth]);
  EXPECT_EQ(callback.leaves.back(), &bvh.GetNodes()[1]);
  int walked = 0;
  EXPECT_TRUE(bvh.Walk([&walked](const BVH::Node*) { return ++walked, true; }, nullptr));
  EXPECT_EQ(walked, depth + 1);
  // A false ends the walk at once.
  walked = 0;
  EXPECT_FALSE(bvh.Walk([&walked](const BVH::Node*) { return ++walked < 3; }, nullptr));
  EXPECT_EQ(walked, 3);
  // A box that misses the tree, and one that only touches its corner.
  const vrx::collision::AABB away{Vector3(2.0f), Vector3(3.0f)};
  const vrx::collision::AABB touching{Vector3(1.0f), Vector3(3.0f)};
  walked = 0;
  EXPECT_TRUE(bvh.Walk([&walked](const BVH::Node*) { return ++walked, true; }, &away));
  EXPECT_EQ(walked, 0);
  EXPECT_TRUE(bvh.Walk([&walked](const BVH::Node*) { return ++walked, true; }, &touching));
  EXPECT_EQ(walked, depth + 1);
}

// Static map colliders and an actor collider under a two-level scene of trees.
class BVHColliders : public testing::Test {
 protected:
  void SetUp() override {
    transform_.UpdateWorldMatrix(nullptr, true);
    for (int i = 0; i < 3; ++i) {
      spheres_[i].transform = &transform_;
      spheres_[i].localMatrix = vmath::Matrix4::Translation(Vector3(static_cast<float>(4 * i), 0.0f, 0.0f));
      spheres_[i].category = vrx::Collider::kCategoryStatic;
      spheres_[i].group = spheres_[i].mask = 1;
      spheres_[i].Update();
    }
    spheres_[2].category = vrx::Collider::kCategoryActor;  // never tested through a tree
    ASSERT_TRUE(inner_.AddEntry(&spheres_[1], BVH::kEntryCollider));
    ASSERT_TRUE(inner_.AddEntry(&spheres_[2], BVH::kEntryCollider));
    ASSERT_TRUE(inner_.Build());
    ASSERT_TRUE(top_.AddEntry(&spheres_[0], BVH::kEntryCollider));
    ASSERT_TRUE(top_.AddEntry(&inner_, BVH::kEntryBVH));
    ASSERT_TRUE(top_.Build());
  }

  vrx::Transform transform_;
  vrx::SphereCollider spheres_[3];
  BVH inner_;
  BVH top_;
};

TEST_F(BVHColliders, HitTestReachesStaticCollidersOfNestedTrees) {
  vrx::SphereCollider probe;
  vrx::Transform at;
  at.position = Vector3(0.0f);
  at.UpdateWorldMatrix(nullptr, true);
  probe.transform = &at;
  probe.group = probe.mask = 1;
  probe.radius = 10.0f;  // reaches all three
  probe.Update();
  std::vector<const vrx::Collider*> obstacles;
  top_.HitTest(0, [&](vrx::Collider* collider, const HitResult& hit, int value) {
    EXPECT_EQ(collider, &probe);
    EXPECT_EQ(value, 7);
    EXPECT_EQ(hit.otherCollider, &probe);
    obstacles.push_back(hit.collider);
  }, &probe, 7);
  EXPECT_EQ(obstacles, (std::vector<const vrx::Collider*>{&spheres_[0], &spheres_[1]}));
  top_.HitTest(0, BVH::HitFunction(), &probe, 0);  // an empty function reports nothing

  probe.radius = 0.5f;  // reaches only the first
  probe.Update();
  obstacles.clear();
  top_.HitTest(0, [&](vrx::Collider*, const HitResult& hit, int) { obstacles.push_back(hit.collider); }, &probe, 0);
  EXPECT_EQ(obstacles, (std::vector<const vrx::Collider*>{&spheres_[0]}));
}

TEST_F(BVHColliders, RayCastNamesTheColliderHitAndSkipsWhatTheRayRefuses) {
  vrx::collision::Ray ray(Vector3(-5, 0, 0), Vector3(20, 0, 0), ~0u, 0x7u);
  std::vector<const vrx::Collider*> hits;
  const BVH::RayHitFunction collect = [&hits](const HitResult& hit) { hits.push_back(hit.collider); };
  top_.RayCast(ray, collect);
  EXPECT_EQ(hits, (std::vector<const vrx::Collider*>{&spheres_[0], &spheres_[1]}));
  hits.clear();
  vrx::collision::Ray actorsOnly(Vector3(-5, 0, 0), Vector3(20, 0, 0), ~0u, 0x2u);
  top_.RayCast(actorsOnly, collect);
  EXPECT_TRUE(hits.empty());
  top_.RayCast(ray, BVH::RayHitFunction());  // an empty function reports nothing
}

TEST_F(BVHColliders, AFalseInANestedWalkEndsTheOuterWalk) {
  int walked = 0;
  // The nested tree's leaf comes before the top leaf that holds it.
  EXPECT_FALSE(top_.Walk([&walked](const BVH::Node*) { return ++walked, false; }, nullptr));
  EXPECT_EQ(walked, 1);
  walked = 0;
  EXPECT_TRUE(top_.Walk([&walked](const BVH::Node*) { return ++walked, true; }, nullptr));
  EXPECT_EQ(walked, 2);
  EXPECT_FALSE(top_.Walk(BVH::NodeFilter(), nullptr));
}

TEST(CollisionBVH, ModelWriterBlocksRoundTrip) {
  std::vector<collision_test::TriangleCorners> corners = collision_test::FloorSquare();
  corners.push_back(collision_test::TriangleCorners{5, 0, 0, 6, 0, 0, 5, 1, 0});
  BVH bvh;
  ASSERT_TRUE(collision_test::LoadMeshTree(corners, &bvh));
  ASSERT_EQ(bvh.GetTriangles().GetCount(), 3u);
  const vrx::collision::Triangle& first = bvh.GetTriangles()[0];
  EXPECT_TRUE(test::Near(first.normal, Vector3::ZAxis()));
  EXPECT_TRUE(test::Near(first.SphereCenter(), Vector3(0.0f, 0.0f, 0.0f)));
  EXPECT_FLOAT_EQ(first.SphereRadius(), std::sqrt(32.0f) * 0.5f);
  ASSERT_EQ(bvh.GetNodes().GetCount(), 3u);
  EXPECT_FLOAT_EQ(bvh.GetNodes()[0].maximum.x, 6.0f);
  // The loaded tree answers queries: a drop onto the far triangle finds it.
  HitResult hit;
  ASSERT_TRUE(vrx::collision::HitTestLineBVH(&hit, vrx::collision::Line{Vector3(5.2f, 0.2f, 1), Vector3(5.2f, 0.2f, -1)},
                                             bvh, nullptr));
  EXPECT_EQ(hit.triangle, &bvh.GetTriangles()[2]);
  // The same tree built by the engine has the same shape.
  BVH built;
  std::vector<vrx::collision::Triangle> copies(bvh.GetTriangles().begin(), bvh.GetTriangles().end());
  AddAll(built, copies);
  ASSERT_TRUE(built.Build());
  ASSERT_EQ(built.GetNodes().GetCount(), bvh.GetNodes().GetCount());
  for (uint64_t i = 0; i < built.GetNodes().GetCount(); ++i) {
    EXPECT_EQ(built.GetNodes()[i].left, bvh.GetNodes()[i].left);
    EXPECT_EQ(built.GetNodes()[i].items.GetCount(), bvh.GetNodes()[i].items.GetCount());
  }
}

}  // namespace

}  // namespace collision_bvh_test
