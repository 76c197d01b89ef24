// The node tree of models and model instances: each node holds a transform, a name searched by
// its hash, the kind and mesh it places, and an optional joint controller; the world-transform
// pass walks the tree once per call.
#pragma once

#include <cstdint>
#include <functional>

#include "core/templates/vrx_array.h"
#include "core/templates/vrx_node.h"
#include "core/text/vrx_string.h"
#include "core/math/vrx_transform.h"
#include "core/math/vrx_tween.h"
#include "platform/vectormath/vectormath.h"

namespace vrx {

class ModelBlockReader;

class DAGNode;

// A joint controller: a tweened offset of a node's pose; the model instance owns and advances it,
// and the node pass reads the tweens' current values.
struct NodeControl {
  // Released when its weight reaches 0.
  static constexpr uint32_t kFlagReleaseAtZero = 0x1;
  // The offset applies after the node's world matrix instead of inside its local transform.
  static constexpr uint32_t kFlagAfterWorld = 0x2;

  // Offset (0, 0, 0), no turn, scale 1, weight 1, every tween finished.
  NodeControl();

  vmath::Matrix4 matrix = vmath::Matrix4::Identity();  // free for the owner
  Tween<vmath::Vector3> position;
  Tween<vmath::Quat> rotation;
  Tween<vmath::Vector3> scale;
  Tween<float> weight;
  DAGNode* node = nullptr;
  uint32_t flags = 0;

  // Scale, then rotate, then translate, each weighted.
  void GetMatrix(vmath::Matrix4* out) const;
};

class DAGNode : public Node<DAGNode> {
 public:
  // The node record's kind for a node that places a mesh.
  static constexpr int32_t kKindMesh = 2;
  // Set on locator nodes added from model information.
  static constexpr uint32_t kFlagLocator = 0x1;

  DAGNode() = default;
  ~DAGNode() override;

  // Reads one node record: 0, or 1 (logged) when it runs past the block, or its child count is
  // negative or cannot fit in it.
  int32_t Read(ModelBlockReader& in, bool hasPivot);

  // This node and its subtree in pre-order; the first whose name hash matches, or null.
  DAGNode* Find(const char* name);
  const DAGNode* FindConst(const char* name) const;
  DAGNode* FindByHash(uint32_t hash);
  const DAGNode* FindByHash(uint32_t hash) const;
  // True when `node` is this node or lies in its subtree.
  bool Contains(const DAGNode* node) const;
  // True when `node` is this node or one of its ancestors.
  bool IsDescendantOf(const DAGNode* node) const;
  // True when this node or an ancestor has exactly that name.
  bool HasAncestorNamed(const char* name) const;
  // Calls `function` on this node and its subtree in pre-order.
  void ForEach(const std::function<void(DAGNode*)>& function);

  // World = parent * local for this node and its subtree; a root goes on with its siblings.
  void UpdateWorldTransform(const vmath::Matrix4* parent, bool rebuild);
  void UpdateChildren(bool rebuild);

  void SetName(const char* name);
  const char* GetName() const { return name.CStr(); }

  Transform transform;
  vmath::Vector3 pivot;
  StaticString<64> name;
  uint32_t nameHash = 0;
  uint32_t flags = 0;
  int32_t kind = -1;
  NodeControl* control = nullptr;
  Array<int32_t> childIndices;
  int32_t meshIndex = 0;
};

// Where a posed node sits in the world: the translation of its world matrix.
inline vmath::Vector3 PositionOf(const DAGNode* node) { return node->transform.worldMatrix.col[3].GetXYZ(); }

}  // namespace vrx
