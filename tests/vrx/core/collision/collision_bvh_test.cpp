#include "core/collision/collision_bvh.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/file/file_memory_stream.h"
#include "tools/model_writer/model_writer.h"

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

  // A child past the nodes.
  mdl::MeshRecord outside = mesh;
  outside.nodes[0].right = 3;
  Block block(mdl::WriteCollision(outside));
  vrx::collision::BVH bvh;
  EXPECT_EQ(bvh.Load(block.stream), 1);
}

}  // namespace
