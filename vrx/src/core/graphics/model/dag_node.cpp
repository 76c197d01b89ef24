/*
 * Reads the nodes of a model's tree, searches them and computes their world matrices. Read only
 * stores the child indices of a record; the model links the nodes afterwards, and the searches and
 * the world pass then follow those links. The world pass runs from parent to child, since a child
 * needs its parent's finished world matrix, and it mixes in the controller of a node where there
 * is one. Names are looked up by hash, so SetName is the way to change a name and keep its hash in
 * step.
 */
#include "core/graphics/model/dag_node.h"

#include <cstring>

#include "core/debug/debug_print.h"
#include "core/resource/vrx_model_block_reader.h"
#include "core/text/vrx_hash.h"

namespace vrx {

NodeControl::NodeControl() {
  rotation.start = rotation.target = rotation.current = vmath::Quat::Identity();
  scale.start = scale.target = scale.current = vmath::Vector3(1.0f);
  weight.start = weight.target = weight.current = 1.0f;
}

// Weight blends from no offset to the full one: 0 gives the identity, and a scale of 3 at weight
// 0.5 gives (3 - 1) * 0.5 + 1 = 2.
void NodeControl::GetMatrix(vmath::Matrix4* out) const {
  const float w = weight.current;
  const vmath::Quat r = vmath::Normalize(vmath::Slerp(w, vmath::Quat::Identity(), rotation.current));
  const vmath::Vector3 s = (scale.current - vmath::Vector3(1.0f)) * w + vmath::Vector3(1.0f);
  vmath::Matrix4 m = vmath::Matrix4::Rotation(r);
  // Scaling the columns of the rotation makes the scale act first, along the node's unrotated
  // axes.
  m.col[0] = m.col[0] * s.x;
  m.col[1] = m.col[1] * s.y;
  m.col[2] = m.col[2] * s.z;
  const vmath::Vector3 t = position.current * w;
  m.col[3] = vmath::Vector4(t.x, t.y, t.z, 1.0f);
  *out = m;
}

DAGNode::~DAGNode() {
  childIndices.Clear();
  name = "";
}

void DAGNode::SetName(const char* text) {
  name = text;
  // Hashes the stored name rather than the argument, so that the hash matches what GetName
  // returns.
  nameHash = ComputeNameHash(name.CStr());
}

// The reads follow the field order of the record and cannot be rearranged. After a failure the
// node is partly filled and its owner has to discard it.
int32_t DAGNode::Read(ModelBlockReader& in, bool hasPivot) {
  String text;
  if (!in.ReadString(&text)) return 1;
  SetName(text.CStr());
  float position[3];
  float rotation[4];
  float orientation[3];
  float scale[3];
  if (!in.ReadI32(&kind) || !in.ReadI32(&meshIndex) || !in.Read(position, sizeof position) ||
      !in.Read(rotation, sizeof rotation) || !in.ReadI32(&transform.rotationOrder) ||
      !in.Read(orientation, sizeof orientation) || !in.Read(scale, sizeof scale)) {
    return 1;
  }
  transform.position = vmath::Vector3(position[0], position[1], position[2]);
  transform.previousPosition = transform.position;
  transform.rotation = vmath::Quat(rotation[0], rotation[1], rotation[2], rotation[3]);
  transform.extraEulerAngles = vmath::Vector3(orientation[0], orientation[1], orientation[2]);
  transform.extraRotation = vmath::Quat(vmath::Matrix3::RotationZYX(transform.extraEulerAngles));
  transform.scale = vmath::Vector3(scale[0], scale[1], scale[2]);
  if (hasPivot) {
    float p[3];
    if (!in.Read(p, sizeof p)) return 1;
    pivot = vmath::Vector3(p[0], p[1], p[2]);
    // The transform points into this node, so copying it to another node would leave it tied to
    // this one. A zero pivot leaves the pointer as it was.
    if (p[0] != 0.0f || p[1] != 0.0f || p[2] != 0.0f) transform.pivot = &pivot;
  }
  transform.UpdateLocalMatrix();

  int32_t count = 0;
  if (!in.ReadI32(&count)) return 1;
  // Checked before the resize, so a corrupt count cannot ask for a huge array: 1000 children need
  // 4000 bytes in the block.
  if (count < 0 || !in.Holds(static_cast<uint64_t>(count), 4)) {
    VRX_LOG(3, "invalid mdl: child_count=%d (node %s)", count, name.CStr());
    return 1;
  }
  if (!childIndices.Resize(static_cast<uint64_t>(count))) return 1;
  return count == 0 || in.Read(childIndices.GetData(), 4 * static_cast<uint64_t>(count)) ? 0 : 1;
}

DAGNode* DAGNode::Find(const char* text) { return FindByHash(ComputeNameHash(text)); }

const DAGNode* DAGNode::FindConst(const char* text) const { return FindByHash(ComputeNameHash(text)); }

DAGNode* DAGNode::FindByHash(uint32_t hash) {
  // The const can come off again because the search began at a non-const node.
  return const_cast<DAGNode*>(static_cast<const DAGNode*>(this)->FindByHash(hash));
}

const DAGNode* DAGNode::FindByHash(uint32_t hash) const {
  // Only hashes are compared here, whereas HasAncestorNamed compares the text.
  if (nameHash == hash) return this;
  for (const DAGNode* child = GetFirstChild(); child != nullptr; child = child->GetNextSibling()) {
    if (const DAGNode* found = child->FindByHash(hash)) return found;
  }
  return nullptr;
}

// Climbs from `node` towards its root, so the cost is the depth and not the size of the subtree.
// Null gives false.
bool DAGNode::Contains(const DAGNode* node) const {
  for (; node != nullptr; node = node->GetParent()) {
    if (node == this) return true;
  }
  return false;
}

bool DAGNode::IsDescendantOf(const DAGNode* node) const { return node != nullptr && node->Contains(this); }

bool DAGNode::HasAncestorNamed(const char* text) const {
  for (const DAGNode* node = this; node != nullptr; node = node->GetParent()) {
    if (std::strcmp(node->name.CStr(), text) == 0) return true;
  }
  return false;
}

// The callback runs before the children are fetched, so children it adds to the node are visited
// too. It must not unlink or delete the node it gets, because the next sibling is read from that
// node afterwards.
void DAGNode::ForEach(const std::function<void(DAGNode*)>& function) {
  function(this);
  for (DAGNode* child = GetFirstChild(); child != nullptr; child = child->GetNextSibling()) child->ForEach(function);
}

void DAGNode::UpdateWorldTransform(const vmath::Matrix4* parent, bool rebuild) {
  for (DAGNode* node = this; node != nullptr; node = node->GetNextSibling()) {
    const NodeControl* c = node->control;
    if (c == nullptr || (c->flags & NodeControl::kFlagAfterWorld) != 0) {
      node->transform.UpdateWorldMatrix(parent, rebuild);
      if (c != nullptr) {
        vmath::Matrix4 offset;
        c->GetMatrix(&offset);
        // Multiplied on the right, the offset acts in the node's own space. The children inherit
        // it, since they are updated only after this.
        node->transform.worldMatrix = node->transform.worldMatrix * offset;
      }
    } else {
      // On this path the controller's current values enter the local matrix only when `rebuild` is
      // set.
      if (rebuild) {
        const float w = c->weight.current;
        const vmath::Quat r = vmath::Normalize(vmath::Slerp(w, vmath::Quat::Identity(), c->rotation.current));
        const vmath::Vector3 s = (c->scale.current - vmath::Vector3(1.0f)) * w + vmath::Vector3(1.0f);
        node->transform.UpdateLocalMatrixWithOffset(c->position.current * w, r, s);
      }
      // Passes false because the local matrix has already been built above with the offset in it.
      node->transform.UpdateWorldMatrix(parent, false);
    }
    node->UpdateChildren(rebuild);
    // Only a root goes on with its siblings.
    if (node->GetParent() != nullptr) break;
  }
}

// Needs this node's world matrix to be up to date. The loop over the children is here because the
// call below stops after one node when that node has a parent.
void DAGNode::UpdateChildren(bool rebuild) {
  for (DAGNode* child = GetFirstChild(); child != nullptr; child = child->GetNextSibling()) {
    const vmath::Matrix4 world = transform.worldMatrix;
    child->UpdateWorldTransform(&world, rebuild);
  }
}

}  // namespace vrx
