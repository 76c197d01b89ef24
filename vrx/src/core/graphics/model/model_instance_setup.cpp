// What a model instance builds from its model and the model information, in one fixed order: node
// tree, meshes and their colliders, bounds choice, solvers, driven keys, swaying bones with their
// colliders, clips, locators and LOD instances. Nodes an item names but the tree lacks make the
// item be skipped (lights and locators say so in the log).
#include "core/graphics/model/model_instance.h"

#include <cstring>
#include <new>

#include "core/animation/animation_curve.h"
#include "core/collision/collision_collider.h"
#include "core/debug/debug_print.h"
#include "core/graphics/model/dag_node.h"
#include "core/graphics/light.h"
#include "core/graphics/mesh/mesh.h"
#include "core/graphics/model/model.h"
#include "core/graphics/model/model_animation.h"
#include "core/graphics/model/model_driven_key.h"
#include "core/graphics/model/model_dynamic_bone.h"
#include "core/graphics/model/model_ik_solver.h"
#include "core/graphics/model/model_look_ik.h"
#include "core/math/vrx_math.h"

namespace vrx {
namespace {

// Turns a model and its information into the live parts of one instance, with Setup calling the
// steps. The node tree comes first, because the later steps look up nodes by name in it and keep
// pointers to them or to their world matrices. A part is filled in, then offered to the instance
// through an Add method; if that refuses, the step deletes the part. An element that cannot be
// resolved or allocated is passed over and the rest still go in. Clip ranges arrive in frames and
// are divided by this rate.
constexpr float kFramesPerSecond = 30.0f;

// Shape types of "Collider" and "DynamicBoneCollider" elements.
constexpr int32_t kShapeSphere = 0;
constexpr int32_t kShapeBox = 1;
constexpr int32_t kShapeCapsule = 2;
constexpr int32_t kShapePlane = 4;  // swaying-bone colliders only
constexpr int32_t kShapeCylinder = 5;  // "Collider" elements only

// A capsule's or cylinder's axis: the parameter when it truncates to 0, 1 or 2, else the kind's own.
uint32_t AxisOf(float value, uint32_t fallback) {
  // Both bounds are exclusive because the cast drops the fraction: -0.5 gives 0 and 2.9 gives 2,
  // while 3.0 and NaN take the fallback.
  return value > -1.0f && value < 3.0f ? static_cast<uint32_t>(static_cast<int32_t>(value)) : fallback;
}

// A capsule or cylinder of radius, height and axis.
template <typename Shape>
Collider* MakeAxial(const float* param) {
  auto* shape = new (std::nothrow) Shape;
  if (shape == nullptr) return nullptr;
  shape->radius = param[0];
  shape->height = param[1];
  // The axis still holds its constructed value here, and that is what an out-of-range parameter
  // leaves in place.
  shape->axis = AxisOf(param[2], shape->axis);
  return shape;
}

// The shape of `type` with its size from `param`; null for a type without one.
Collider* MakeShape(int32_t type, const float* param) {
  switch (type) {
    case kShapeSphere: {
      auto* sphere = new (std::nothrow) SphereCollider;
      if (sphere != nullptr) sphere->radius = param[0];
      return sphere;
    }
    case kShapeBox: {
      auto* box = new (std::nothrow) BoxCollider;
      if (box != nullptr) box->size = vmath::Vector3(param[0], param[1], param[2]);
      return box;
    }
    case kShapeCapsule:
      return MakeAxial<CapsuleCollider>(param);
    case kShapePlane: {
      auto* plane = new (std::nothrow) PlaneCollider;
      // A plane reads no size from param: it is the local XZ plane through the origin facing +Y,
      // and localMatrix and the node do the placing.
      if (plane != nullptr) plane->localPlane = {vmath::Vector3::YAxis(), 0.0f};
      return plane;
    }
    case kShapeCylinder:
      return MakeAxial<CylinderCollider>(param);
    default:
      return nullptr;
  }
}

// Colliders and swaying-bone colliders are matched by their names as a collider keeps them.
bool SameColliderName(const Collider& collider, const char* name) {
  // The element's name is stored in a fixed-size string before the comparison, so that both sides
  // have gone through the same kind of storage.
  StaticString<32> kept;
  kept = name;
  return std::strcmp(collider.name.CStr(), kept.CStr()) == 0;
}

// Counts the node itself: null gives 0, a root 1 and a root's child 2.
int32_t Depth(const DAGNode* node) {
  int32_t depth = 0;
  for (; node != nullptr; node = node->GetParent()) ++depth;
  return depth;
}

// Column 3 holds the translation. It means something only after a world pass, which Setup runs
// before the solvers are made.
vmath::Vector3 WorldPosition(const DAGNode* node) { return node->transform.worldMatrix.col[3].GetXYZ(); }

}  // namespace

// Makes a collider that is not yet tied to a node: the caller sets transform and category and owns
// the result until the instance accepts it. The element's flags go to userFlags, not to the
// collider's own flags. Null comes back for a plane, an unknown type or a failed allocation.
Collider* Model::CreateCollider(const ModelInfo::ColliderInfo& element) {
  if (element.type == kShapePlane) return nullptr;
  Collider* collider = MakeShape(element.type, element.param);
  if (collider == nullptr) return nullptr;
  collider->SetName(element.name.CStr());
  collider->localMatrix = vmath::Matrix4::Translation(element.offset);
  collider->attribute = element.attr;
  collider->userFlags = element.flags;
  return collider;
}

// Searches the instance's own copy of the tree, so the node found is the one Update moves, not the
// model's.
DAGNode* ModelInstance::FindNode(const char* name) const { return root_ != nullptr ? root_->Find(name) : nullptr; }

// The returned function captures this and hands out pointers into the nodes, so neither it nor its
// results may be used after the tree is gone.
std::function<const vmath::Matrix4*(const char*)> ModelInstance::JointLookup() const {
  return [this](const char* name) -> const vmath::Matrix4* {
    DAGNode* node = FindNode(name);
    return node != nullptr ? &node->transform.worldMatrix : nullptr;
  };
}

// The order of the calls matters, since each step uses what earlier ones left behind. A null model
// is recorded and nothing is built.
void ModelInstance::Setup(Model* model, uint32_t flags) {
  model_ = model;
  if (model == nullptr) return;
  BuildTree();
  CreateMeshInstances(flags);
  if (root_ != nullptr && !meshInstances_.IsEmpty()) {
    root_->ForEach([this](DAGNode* node) {
      if (node->kind != DAGNode::kKindMesh || node->meshIndex < 0) return;
      const uint64_t index = static_cast<uint64_t>(node->meshIndex);
      // Entry i belongs to mesh i of the model, and an entry is null where its instance could not
      // be made, hence both checks.
      if (index < meshInstances_.GetCount() && meshInstances_[index] != nullptr) {
        meshInstances_[index]->SetWorldMatrix(&node->transform.worldMatrix);
      }
    });
  }
  const MeshInstance::NodeLookup lookup = JointLookup();
  for (MeshInstance* instance : meshInstances_) {
    if (instance != nullptr) instance->BindJoints(lookup);
  }
  // Must follow the SetWorldMatrix calls above, because a mesh collider takes over the matrix
  // pointer its mesh instance holds at this moment.
  CreateMeshColliders();
  for (const ModelInfo::ColliderInfo& element : model->GetModelInfo().colliders) {
    // Elements with usage 1 become shapes on a node. Those with usage 2 make no collider of their
    // own; CreateMeshColliders reads attributes from them.
    if (element.usage != 1) continue;
    DAGNode* node = FindNode(element.target_node.CStr());
    if (node == nullptr) continue;
    Collider* collider = Model::CreateCollider(element);
    if (collider == nullptr) continue;
    collider->transform = &node->transform;
    collider->category = Collider::kCategoryNoPush;
    if (!AddCollider(collider)) delete collider;
  }
  // Gives the nodes world matrices in model space. CreateIKSolvers measures joint distances and
  // takes its first targets from them.
  if (root_ != nullptr) {
    const vmath::Matrix4 identity = vmath::Matrix4::Identity();
    root_->UpdateWorldTransform(&identity, true);
  }
  ChooseBounds();
  CreateIKSolvers();
  CreateDrivenKeys();
  CreateBoneColliders();
  CreateDynamicBones();
  if ((flags & kFlagNoClips) == 0) CreateClips();
  CreateLights();
  CreateLocators();
  if ((flags & kFlagNoLODInstances) == 0) CreateLODInstances();
}

// Copies the model's nodes into a new tree below an extra root named after the model. All copies
// are made before any is linked, so a child may come before its parent in the array. Returning
// early leaves the instance without a tree, and the later node lookups then find nothing.
void ModelInstance::BuildTree() {
  const Array<DAGNode*>& nodes = model_->GetNodes();
  if (model_->GetRoot() == nullptr || nodes.IsEmpty()) return;
  auto* root = new (std::nothrow) DAGNode;
  Array<DAGNode*> copies;
  if (root == nullptr || !copies.Reserve(nodes.GetCount())) {
    delete root;
    VRX_LOG(3, "model instance: the node tree of %s could not be made", model_->GetName());
    return;
  }
  root->SetName(model_->GetName());
  root->kind = 0;
  for (const DAGNode* source : nodes) {
    auto* copy = new (std::nothrow) DAGNode;
    // A copy that could not be allocated is still added as null, because copies[i] must stay the
    // counterpart of nodes[i] for the child indices to hold.
    if (copy != nullptr) {
      copy->meshIndex = source->meshIndex;
      copy->name = source->name;
      copy->nameHash = source->nameHash;
      copy->kind = source->kind;
      copy->flags = source->flags;
      copy->transform = source->transform;
    }
    copies.Add(copy);
  }
  const uint64_t count = copies.GetCount();
  for (uint64_t i = 0; i < count; ++i) {
    if (copies[i] == nullptr) continue;
    for (int32_t index : nodes[i]->childIndices) {
      // Node 0 is never linked as a child, since it goes below the extra root. With 5 nodes, child
      // indices 0, 3 and 9 link only node 3.
      DAGNode* child = index > 0 && static_cast<uint64_t>(index) < count ? copies[static_cast<uint64_t>(index)] : nullptr;
      // The first parent to claim a node keeps it, so a node listed twice still has one place in
      // the tree.
      if (child != nullptr && child != copies[i] && child->GetParent() == nullptr) copies[i]->AddChild(child);
    }
  }
  // Has to come before the loop below, which takes a copy without a parent to be unreachable.
  if (copies[0] != nullptr) root->AddChild(copies[0]);
  // Copies that node 0 does not reach (none in a file the model accepted) belong to no tree.
  for (DAGNode* copy : copies) {
    if (copy != nullptr && copy->GetParent() == nullptr) {
      copy->DeleteChildren();
      delete copy;
    }
  }
  SetRoot(root);
}

// Makes one instance for each mesh, through the installed factory if there is one. If the array
// cannot be reserved, the instance goes on without meshes.
void ModelInstance::CreateMeshInstances(uint32_t flags) {
  if (!meshInstances_.Reserve(model_->GetMeshes().GetCount())) return;
  MeshInstanceFactory* factory = MeshInstanceFactory::GetInstalled();
  for (Mesh* mesh : model_->GetMeshes()) {
    MeshInstance* instance = factory != nullptr ? factory->CreateMeshInstance(mesh, this, flags)
                                                : new (std::nothrow) MeshInstance(mesh, nullptr, this, flags);
    if (instance == nullptr) VRX_LOG(3, "model instance: a mesh instance of %s could not be made", model_->GetName());
    // A null is added too, since nodes refer to mesh instances by the model's mesh index and a gap
    // would shift the later ones.
    meshInstances_.Add(instance);
  }
}

void ModelInstance::CreateMeshColliders() {
  if (model_ == nullptr) return;
  for (MeshInstance* instance : meshInstances_) {
    Mesh* mesh = instance != nullptr ? instance->GetMesh() : nullptr;
    if (mesh == nullptr || mesh->GetCollision().IsEmpty()) continue;
    auto* collider = new (std::nothrow) MeshCollider;
    if (collider == nullptr) continue;
    collider->category = Collider::kCategoryNoPush;
    collider->group = mesh->GetCollisionFlags();
    collider->flags = 0;
    // The collider is given the address of the collision data inside the mesh, and the world
    // matrix by pointer, so it can follow the node without being told of each move.
    collider->SetMesh(instance, &mesh->GetCollision(), instance->GetWorldMatrix());
    for (const ModelInfo::ColliderInfo& element : model_->GetModelInfo().colliders) {
      // Matched by mesh name, and the first match wins. A mesh no element names keeps the
      // attribute and userFlags its collider was constructed with.
      if (element.usage == 2 && std::strcmp(element.target_node.CStr(), mesh->GetName()) == 0) {
        collider->attribute = element.attr;
        collider->userFlags = element.flags;
        break;
      }
    }
    if (!AddCollider(collider)) delete collider;
  }
}

// Picks what UpdateBounds measures: type 1 uses the model's stored box, type 2 a named mesh. With
// any other type, or when the mesh is not found, both choices stay off and the bounds of all
// meshes are merged.
void ModelInstance::ChooseBounds() {
  // Undoes an earlier choice, so that a mesh hidden by a previous call shows again if it is not
  // chosen this time.
  if (boundingMesh != nullptr) boundingMesh->visible = true;
  boundingMesh = nullptr;
  useBoundingBox = false;
  const ModelInfo::BoundingInfo& bounding = model_->GetModelInfo().bounding;
  if (bounding.type == 1) {
    boundingBoxMin = model_->GetBoundsMin();
    boundingBoxMax = model_->GetBoundsMax();
    useBoundingBox = true;
  } else if (bounding.type == 2 && !bounding.node_name.IsEmpty()) {
    for (MeshInstance* instance : meshInstances_) {
      if (instance != nullptr && std::strcmp(instance->GetMesh()->GetName(), bounding.node_name.CStr()) == 0) {
        boundingMesh = instance;
        boundingMesh->visible = false;
        return;
      }
    }
    VRX_LOG(3, "bounding mesh not found (model = %s, mesh = %s)", model_->GetName(), bounding.node_name.CStr());
  }
}

void ModelInstance::CreateIKSolvers() {
  if (model_ == nullptr || root_ == nullptr) return;
  const ModelInfo& info = model_->GetModelInfo();
  for (const ModelInfo::TwoBoneIKInfo& element : info.twoBoneIKs) {
    TwoBoneIKSolver::Settings settings;
    settings.root = FindNode(element.root.CStr());
    // A middle joint that is not found is passed as null, just as an omitted one is. Only the root
    // and end joints are required.
    settings.middle = element.omit_middle ? nullptr : FindNode(element.middle.CStr());
    settings.end = FindNode(element.top.CStr());
    if (settings.root == nullptr || settings.end == nullptr) continue;
    settings.rootMin = element.root_rot_min;
    settings.rootMax = element.root_rot_max;
    settings.middleMin = element.mid_rot_min;
    settings.middleMax = element.mid_rot_max;
    settings.axis = element.axis;
    settings.offset = element.off;
    settings.type = element.type;
    // The limit is the straight distance in the pose Setup has just computed: a root at height 5
    // and an end at height 2 directly below it give 3. An element without a limit gets -1.
    settings.lengthLimit =
        element.length_limit ? vmath::Length(WorldPosition(settings.end) - WorldPosition(settings.root)) : -1.0f;
    // Starting at the end joint's present position, the target asks for no movement until someone
    // sets another.
    settings.target = WorldPosition(settings.end);
    auto* solver = new (std::nothrow) TwoBoneIKSolver(settings);
    if (!AddIKSolver(solver)) delete solver;
  }
  for (const ModelInfo::LookIKInfo& element : info.lookIKs) {
    Array<LookIKSolver::JointSettings> joints;
    for (const ModelInfo::LookIKJointInfo& joint : element.joints) {
      DAGNode* node = FindNode(joint.node.CStr());
      if (node == nullptr) continue;
      LookIKSolver::JointSettings settings;
      settings.node = node;
      settings.axis = joint.axis;
      settings.pitchMin = joint.rx_limit_min;
      settings.pitchMax = joint.rx_limit_max;
      settings.yawMin = joint.ry_limit_min;
      settings.yawMax = joint.ry_limit_max;
      joints.Add(settings);
    }
    // Joints whose nodes are missing are left out and the rest still make a solver; only when none
    // is left is the element dropped.
    if (joints.IsEmpty()) continue;
    auto* solver = new (std::nothrow) LookIKSolver;
    if (solver == nullptr) continue;
    solver->Setup(joints, element.up_vec, element.look_offset, element.limited);
    if (!AddIKSolver(solver)) delete solver;
  }
  // An ancestor lies nearer the root than its descendants, so ordering by depth (stable, so that
  // unrelated solvers keep the element order) runs higher joints first.
  for (uint64_t i = 1; i < ikSolvers_.GetCount(); ++i) {
    IKSolver* solver = ikSolvers_[i];
    const int32_t depth = Depth(solver->GetRootJoint());
    uint64_t j = i;
    // Shifting only strictly deeper solvers keeps equal depths in order: depths 3, 1, 2, 1 become
    // 1, 1, 2, 3, with the two 1s as they came.
    for (; j > 0 && Depth(ikSolvers_[j - 1]->GetRootJoint()) > depth; --j) ikSolvers_[j] = ikSolvers_[j - 1];
    ikSolvers_[j] = solver;
  }
}

void ModelInstance::CreateDrivenKeys() {
  if (model_ == nullptr) return;
  for (const ModelInfo::DrivenKeyInfo& element : model_->GetModelInfo().drivenKeys) {
    // One driver has nothing to be blended with, so the element's mode counts only from two
    // drivers on. The count is of listed drivers, taken before the loop below leaves some out.
    const int32_t blend = element.drivers.GetCount() <= 1 ? DrivenKey::kOverride : element.blend;
    auto* key = new (std::nothrow) DrivenKey(this, FindNode(element.driven.CStr()), element.driven_attr, blend);
    if (key == nullptr) continue;
    for (const ModelInfo::DriverInfo& driver : element.drivers) {
      DAGNode* node = FindNode(driver.joint.CStr());
      if (node == nullptr || driver.Curve.Keys.IsEmpty()) continue;
      // The curve is passed by its address inside the model information, which therefore has to
      // stay in place while the key is used.
      key->AddDriver({node, driver.attr, driver.rot_order, &driver.Curve});
    }
    if (!AddDrivenKey(key)) delete key;
  }
}

void ModelInstance::CreateBoneColliders() {
  if (model_ == nullptr) return;
  for (const ModelInfo::DynamicBoneColliderInfo& element : model_->GetModelInfo().dynamicBoneColliders) {
    DAGNode* node = FindNode(element.node.CStr());
    // The reverse of CreateCollider: planes are allowed for swaying bones and cylinders are not.
    if (node == nullptr || element.type == kShapeCylinder) continue;
    Collider* collider = MakeShape(element.type, element.param);
    if (collider == nullptr) continue;
    // The rotation acts first and the offset second, so the offset is measured along the node's
    // axes and not along the turned shape's.
    collider->localMatrix = vmath::Matrix4::Translation(element.offset) *
                            vmath::Matrix4::RotationZYX(element.offset_rot * kDegreesToRadians);
    collider->SetName(element.name.CStr());
    collider->transform = &node->transform;
    collider->category = Collider::kCategoryNoPush;
    collider->group = 0xFFFFFFFFu;
    collider->mask = 0xFFFFFFFFu;
    // Id -1 marks a collider that came from the model information. The run-time AddBoneCollider
    // and RemoveBoneCollider refuse that id, so they cannot touch these.
    if (!AddBoneCollider(BoneCollider{-1, collider, node, nullptr})) delete collider;
  }
}

void ModelInstance::CreateDynamicBones() {
  if (model_ == nullptr) return;
  const ModelInfo& info = model_->GetModelInfo();
  // The element each new chain was made from, in chain order.
  Array<const ModelInfo::DynamicBoneInfo*> elements;
  for (const ModelInfo::DynamicBoneInfo& element : info.dynamicBones) {
    auto* chain = new (std::nothrow) DynamicBone(this);
    if (chain == nullptr) continue;
    chain->Setup(element);
    chain->ignoreCollision = element.ignore_collision;
    if (!AddDynamicBone(chain)) {
      delete chain;
      continue;
    }
    // Recorded only for chains the instance accepted, so that elements and the newest entries of
    // dynamicBones_ run in parallel.
    elements.Add(&element);
    for (const BoneCollider& entry : boneColliders_) {
      const ModelInfo::DynamicBoneColliderInfo* match = nullptr;
      for (const ModelInfo::DynamicBoneColliderInfo& candidate : info.dynamicBoneColliders) {
        if (SameColliderName(*entry.collider, candidate.name.CStr())) {
          match = &candidate;
          break;
        }
      }
      bool wanted = true;
      // A collider marked need_specific acts only on chains that list it by name. One without the
      // mark, or without a matching element, acts on every chain made here.
      if (match != nullptr && match->need_specific) {
        wanted = false;
        for (const ModelInfo::Name& name : element.specificColliders) {
          if (SameColliderName(*entry.collider, name.CStr())) wanted = true;
        }
      }
      if (wanted) chain->AddCollider(entry.collider);
    }
  }
  // The new chains are the last ones in the array: with 5 chains in all and 3 made here, the first
  // new one is at index 2.
  const uint64_t first = dynamicBones_.GetCount() - elements.GetCount();
  for (uint64_t i = 0; i < elements.GetCount(); ++i) {
    DynamicBone* chain = dynamicBones_[first + i];
    // Neighbours are joined in a second pass because an element may name a chain that was made
    // after its own. The link is set on both chains, so naming it on one side is enough.
    for (const ModelInfo::Name& name : elements[i]->neighborBones) {
      DynamicBone* other = FindDynamicBone(name.CStr());
      // A chain is not its own neighbour: its joints would collide with themselves.
      if (other == nullptr || other == chain) continue;
      other->AddNeighbor(*chain);
      chain->AddNeighbor(*other);
    }
  }
}

void ModelInstance::CreateClips() {
  if (model_ == nullptr || animation_ == nullptr || model_->GetCurveSet() == nullptr) return;
  // Clips only read their curves; the model keeps them.
  auto* curves = const_cast<AnimationCurveSet*>(model_->GetCurveSet());
  animation_->AddClip("default", curves, this, -1.0f, -1.0f);
  // The named clips below use the same curve set, so they are not tried when the default clip
  // could not be added.
  if (animation_->FindClip("default") < 0) return;
  for (const ModelInfo::AnimationInfo& element : model_->GetModelInfo().animations) {
    // Start frame 45 becomes 1.5 seconds.
    const int index = animation_->AddClip(element.name.CStr(), curves, this, element.start_frame / kFramesPerSecond,
                                          element.end_frame / kFramesPerSecond, &element.targetMaterials);
    // Bit 0x1 starts the clip at once, and 0x2 only matters together with it. A negative index
    // means the clip was not added.
    if (index >= 0 && (element.flag & 0x1) != 0) {
      animation_->Play(index, 0.0f, (element.flag & 0x2) != 0, -1.0f, -1.0f, 0);
    }
  }
}

void ModelInstance::CreateLights() {
  if (model_ == nullptr) return;
  for (const ModelInfo::LightInfo& element : model_->GetModelInfo().lights) {
    DAGNode* node = FindNode(element.node.CStr());
    if (node == nullptr) {
      VRX_LOG(3, "モデル情報エディタで設定されたライトのアタッチノードが見つかりません(asset(%s),node(%s))", model_->GetName(),
              element.node.CStr());
      continue;
    }
    if (element.light == nullptr) continue;
    auto* light = new (std::nothrow) ModelLight;
    if (light == nullptr) continue;
    light->node = node;
    light->offset = element.offset;
    light->rotation = element.rot * kDegreesToRadians;
    // Each instance moves its own clone, so several instances of a model do not fight over the
    // light in the shared information.
    light->light = element.light->Clone();
    light->enabled = true;
    light->name = element.name;
    // Deleting the record also frees the clone, through the ModelLight destructor.
    if (light->light == nullptr || !AddLight(light)) delete light;
  }
}

void ModelInstance::CreateLocators() {
  if (model_ == nullptr) return;
  for (const ModelInfo::LocatorInfo& element : model_->GetModelInfo().locators) {
    // Earlier locators are already in the tree, so a locator can hang below one listed before it.
    // Solvers, colliders and lights were resolved before this step and cannot name one.
    DAGNode* parent = FindNode(element.node.CStr());
    if (parent == nullptr) {
      VRX_LOG(3, "モデル情報エディタで設定されたロケーターの親ノードが見つかりません(asset(%s),node(%s))", model_->GetName(),
              element.node.CStr());
      continue;
    }
    auto* node = new (std::nothrow) DAGNode;
    if (node == nullptr) continue;
    node->SetName(element.name.CStr());
    node->flags = DAGNode::kFlagLocator;
    node->kind = 0;
    // Both positions are set alike so that the new node does not appear to have moved from
    // somewhere else.
    node->transform.position = node->transform.previousPosition = element.offset;
    node->transform.eulerAngles = element.rot * kDegreesToRadians;
    node->transform.eulerValid = true;
    // The quaternion is made from the same angles, which keeps it in agreement with the Euler
    // angles marked valid above.
    node->transform.rotation = MakeQuaternionFromEuler(node->transform.eulerAngles, node->transform.rotationOrder);
    parent->AddChild(node);
  }
}

}  // namespace vrx
