// The node tree: node records of both versions as the model writer makes them, the searches and
// walks in their order, and the world-transform pass with joint controllers and sibling roots.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/file/stream/file_memory_stream.h"
#include "core/graphics/model/dag_node.h"
#include "core/resource/vrx_model_block_reader.h"
#include "core/text/vrx_hash.h"
#include "support/output_capture.h"
#include "tools/model_writer/model_writer_file.h"

namespace dag_node_test {

namespace {

using vrx::DAGNode;
namespace mdl = tools::model;

// Reads node records made by the model writer's WriteNode back through a MemoryStream, then checks
// the searches and the world pass on small trees built in memory. ReadRecord hands back the result
// of DAGNode::Read, 0 on success, and its flag tells Read whether to expect a pivot; the const
// bytes are copied first because the stream is given a mutable buffer. The tree tests share the
// five nodes of Tree, whose destructor frees them, while a node put beside the root is freed by
// the test that made it.
int32_t ReadRecord(const std::vector<uint8_t>& bytes, DAGNode* node, bool pivot) {
  std::vector<uint8_t> copy = bytes;
  vrx::MemoryStream stream(copy.data(), copy.size());
  EXPECT_EQ(stream.Open(nullptr, vrx::kStreamModeReadBinary), 0);
  vrx::ModelBlockReader in(stream, copy.size());
  return node->Read(in, pivot);
}

DAGNode* Named(const char* name) {
  auto* node = new DAGNode;
  node->SetName(name);
  return node;
}

// root
//   a
//     x
//     b (named "a" too)
//   c
struct Tree {
  // The member initializers below run before this body, so all five nodes already exist here. The
  // order of the AddChild calls is the order of the children, which the pre-order test depends on.
  Tree() {
    root->AddChild(a);
    a->AddChild(x);
    a->AddChild(b);
    root->AddChild(c);
  }
  ~Tree() {
    root->DeleteChildren();
    delete root;
  }
  DAGNode* root = Named("root");
  DAGNode* a = Named("a");
  DAGNode* x = Named("x");
  DAGNode* b = Named("a");
  DAGNode* c = Named("c");
};

TEST(DAGNodeTest, RecordsOfVersionZeroAndOneWithTheirPivots) {
  mdl::NodeRecord record;
  // Longer than a node name can be: 70 characters go in and 63 are kept. The hash has to be that
  // of the shortened name, or a search by hash for the name the node reports would miss it.
  record.name = std::string(70, 'n');
  record.kind = 2;
  record.meshIndex = 3;
  record.position[0] = 1.5f;
  record.scale[1] = 2.0f;
  record.children = {4, 7};
  // A pivot pointer is set only for a version 1 record with a nonzero pivot. Version 0 leaves it
  // null although the record here holds 0.5, and so does version 1 with a zero pivot.
  const struct {
    uint32_t version;
    float pivotZ;
    bool pivot;
  } cases[] = {{0, 0.5f, false}, {1, 0.0f, false}, {1, 0.5f, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.version);
    record.pivot[2] = c.pivotZ;
    DAGNode node;
    ASSERT_EQ(ReadRecord(mdl::WriteNode(record, c.version), &node, c.version >= 1), 0);
    EXPECT_EQ(std::string(node.GetName()), std::string(63, 'n'));
    EXPECT_EQ(node.nameHash, vrx::ComputeNameHash(std::string(63, 'n').c_str()));
    EXPECT_EQ(node.kind, 2);
    EXPECT_EQ(node.meshIndex, 3);
    EXPECT_EQ(node.transform.previousPosition.x, 1.5f);
    // Read leaves the local matrix already built, without a transform pass: the translation is in
    // column 3 and the y scale on the diagonal of column 1.
    EXPECT_EQ(node.transform.localMatrix.col[3].x, 1.5f);
    EXPECT_EQ(node.transform.localMatrix.col[1].y, 2.0f);
    EXPECT_EQ(node.transform.pivot, c.pivot ? &node.pivot : nullptr);
    ASSERT_EQ(node.childIndices.GetCount(), 2u);
    EXPECT_EQ(node.childIndices[1], 7);
  }
}

TEST(DAGNodeTest, BrokenRecordsAreRefused) {
  test::OutputCapture capture;
  mdl::NodeRecord record;
  record.name = "n";
  record.children = {1};
  std::vector<uint8_t> negative = mdl::WriteNode(record, 1);
  // The child count sits before the one index: make it -1.
  const size_t count = negative.size() - 8;
  // Four 0xFF bytes are -1 as a signed 32-bit integer, whatever the byte order.
  for (int i = 0; i < 4; ++i) negative[count + static_cast<size_t>(i)] = 0xFF;
  DAGNode node;
  EXPECT_EQ(ReadRecord(negative, &node, true), 1);
  EXPECT_EQ(capture.StandardOutput(), "invalid mdl: child_count=-1 (node n)\n");
  std::vector<uint8_t> cut = mdl::WriteNode(record, 1);
  // The count still promises one child, but only two of the four bytes of its index remain, so the
  // read must fail at the end of the data.
  cut.resize(cut.size() - 2);
  DAGNode other;
  EXPECT_EQ(ReadRecord(cut, &other, true), 1);
}

TEST(DAGNodeTest, SearchesWalkInPreOrder) {
  Tree tree;
  EXPECT_EQ(tree.root->Find("root"), tree.root);
  // Two nodes named "a": the first in pre-order wins.
  EXPECT_EQ(tree.root->Find("a"), tree.a);
  EXPECT_EQ(tree.a->Find("a"), tree.a);
  EXPECT_EQ(tree.root->FindConst("c"), tree.c);
  // A search only goes down from its start: x hangs under a, which is a sibling of c.
  EXPECT_EQ(tree.c->Find("x"), nullptr);
  EXPECT_EQ(tree.root->FindByHash(vrx::ComputeNameHash("x")), tree.x);

  // A node counts as part of its own subtree, here and in IsDescendantOf below.
  EXPECT_TRUE(tree.a->Contains(tree.a));
  EXPECT_TRUE(tree.root->Contains(tree.b));
  EXPECT_FALSE(tree.a->Contains(tree.c));
  EXPECT_TRUE(tree.b->IsDescendantOf(tree.b));
  EXPECT_TRUE(tree.b->IsDescendantOf(tree.root));
  EXPECT_FALSE(tree.a->IsDescendantOf(tree.b));
  EXPECT_TRUE(tree.x->HasAncestorNamed("root"));
  EXPECT_FALSE(tree.c->HasAncestorNamed("a"));

  std::vector<DAGNode*> order;
  tree.root->ForEach([&order](DAGNode* node) { order.push_back(node); });
  // Parents come before their children, and the whole subtree of a comes before its sibling c.
  EXPECT_EQ(order, (std::vector<DAGNode*>{tree.root, tree.a, tree.x, tree.b, tree.c}));
  std::function<void(DAGNode*)> empty;
  // An empty std::function throws when called, and ForEach lets the exception out to its caller.
  EXPECT_THROW(tree.root->ForEach(empty), std::bad_function_call);
}

TEST(DAGNodeTest, TheWorldPassFollowsSiblingRootsButNotSiblingsOfAChild) {
  Tree tree;
  DAGNode* second = Named("second");
  DAGNode* child = Named("child");
  second->AddChild(child);
  tree.root->AddSibling(second);
  tree.root->transform.position = vmath::Vector3(1, 0, 0);
  second->transform.position = vmath::Vector3(0, 2, 0);
  child->transform.position = vmath::Vector3(0, 0, 3);
  tree.x->transform.position = vmath::Vector3(0, 0, 5);

  tree.root->UpdateWorldTransform(nullptr, true);
  // The child ends at (0, 2, 3): its own z plus the y of second. The pass started at root, so
  // reaching this node proves that it went on to the sibling root.
  EXPECT_EQ(child->transform.worldMatrix.col[3].y, 2.0f);
  EXPECT_EQ(child->transform.worldMatrix.col[3].z, 3.0f);
  EXPECT_EQ(tree.x->transform.worldMatrix.col[3].x, 1.0f);

  // From a child, only its subtree: c (after a) keeps its old matrix.
  tree.root->transform.position = vmath::Vector3(7, 0, 0);
  tree.root->transform.UpdateLocalMatrix();
  // The root's matrices are refreshed by hand, since a pass from the root would also rewrite c and
  // spoil the check.
  tree.root->transform.worldMatrix = tree.root->transform.localMatrix;
  // A marker value. Had the pass from a gone on to c, this would become 7, the root's new x.
  tree.c->transform.worldMatrix.col[3].x = 42.0f;
  tree.a->UpdateWorldTransform(&tree.root->transform.worldMatrix, true);
  EXPECT_EQ(tree.x->transform.worldMatrix.col[3].x, 7.0f);
  EXPECT_EQ(tree.c->transform.worldMatrix.col[3].x, 42.0f);

  second->DeleteChildren();
  delete second;
}

TEST(DAGNodeTest, JointControllersOffsetThePoseByTheirWeight) {
  const struct {
    const char* what;
    float weight;
    uint32_t flags;
    float expectedX;
  } cases[] = {
      {"weight 0 leaves the pose", 0.0f, 0, 1.0f},
      {"weight 1 applies fully", 1.0f, 0, 1.0f + 4.0f},
      {"half weight", 0.5f, 0, 1.0f + 2.0f},
      {"after the world matrix, in the node's scaled frame", 1.0f, vrx::NodeControl::kFlagAfterWorld, 1.0f + 8.0f},
  };
  // The control offsets x by 4 and the node is scaled by 2. Without the flag the weighted offset
  // is added to the position unscaled: 1 + 4 x 0.5 = 3 at half weight. With kFlagAfterWorld it is
  // applied inside the scaled frame, so 4 becomes 8 and x ends at 9.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    DAGNode node;
    node.transform.position = vmath::Vector3(1, 0, 0);
    node.transform.scale = vmath::Vector3(2, 2, 2);
    vrx::NodeControl control;
    control.position.current = vmath::Vector3(4, 0, 0);
    control.weight.current = c.weight;
    control.flags = c.flags;
    node.control = &control;
    node.UpdateWorldTransform(nullptr, true);
    EXPECT_FLOAT_EQ(node.transform.worldMatrix.col[3].x, c.expectedX);
    EXPECT_FLOAT_EQ(node.transform.worldMatrix.col[0].x, 2.0f);
  }
  vrx::NodeControl scaled;
  scaled.scale.current = vmath::Vector3(3, 1, 1);
  scaled.weight.current = 0.5f;
  vmath::Matrix4 m;
  scaled.GetMatrix(&m);
  // The weight blends the scale from 1 and not from 0: 1 + (3 - 1) x 0.5 = 2.
  EXPECT_FLOAT_EQ(m.col[0].x, 2.0f);
}

}  // namespace

}  // namespace dag_node_test
