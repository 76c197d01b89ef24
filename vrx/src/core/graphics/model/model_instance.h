// The model instance: one drawable, animatable occurrence of a model. It owns its copy of the node
// tree, one mesh instance per mesh, the material instances its mesh parts draw with, its clip set,
// its level-of-detail instances and the records hung on its nodes (attached child instances,
// colliders, solvers, swaying bones, joint controllers, node resets); it builds them from the model
// and its model information, updates them once per frame, chooses its LOD and sets colours and
// material flags on every mesh.
#pragma once

#include <cstdint>
#include <functional>

#include "core/templates/vrx_array.h"
#include "core/text/vrx_string.h"
#include "core/math/vrx_tween.h"
#include "platform/vectormath/vectormath.h"

namespace vrx {

class Collider;
class DAGNode;
class DrivenKey;
class DynamicBone;
class DynamicBoneModifier;
class IKSolver;
class Light;
class Material;
class MaterialInstance;
class MeshInstance;
class MeshInstanceFactory;
class Model;
class ModelAnimation;
class Occluder;
struct NodeControl;
struct Transform;

// A light hung on a node of a model instance, placed at the node each frame.
class ModelLight {
 public:
  ModelLight() = default;
  // Deletes the light.
  ~ModelLight();
  ModelLight(const ModelLight&) = delete;
  ModelLight& operator=(const ModelLight&) = delete;

  // Nothing while the record is not enabled or the light is disabled; otherwise sets the light's
  // active flag, places it at the node (a spot light also turned by the rotation) and updates it.
  void Update(float dt, const vmath::Vector3& eye, bool active, float fadeTime);

  DAGNode* node = nullptr;
  vmath::Vector3 offset;
  float one = 1.0f;
  vmath::Vector3 rotation;  // radians; the spot light turns by Rz * Ry * Rx
  Light* light = nullptr;   // owned
  bool enabled = true;
  // The light's name in the model information.
  StaticString<64> name;
};

class ModelInstance {
 public:
  // Construction flags (also handed to every mesh instance).
  static constexpr uint32_t kFlagNoLODInstances = 0x1;
  static constexpr uint32_t kFlagNoRenderData = 0x2;  // mesh instances without part instances
  static constexpr uint32_t kFlagSharedMaterialParameters = 0x4;
  static constexpr uint32_t kFlagNoClips = 0x8;

  // A child instance whose `childNode` is placed on `node` of this instance at each update.
  struct Attachment {
    ModelInstance* child = nullptr;  // not owned
    DAGNode* childNode = nullptr;
    DAGNode* node = nullptr;
    const vmath::Matrix4* offset = nullptr;  // set by the owner; null for none
  };

  // A collider the swaying bones collide with, following a node or its own transform.
  struct BoneCollider {
    int32_t id = -1;  // -1 for colliders from the model information
    Collider* collider = nullptr;  // owned
    DAGNode* node = nullptr;
    Transform* ownTransform = nullptr;  // owned; used when the collider follows no node
  };

  // A node blending back to the pose of the model's node of the same name.
  struct NodeReset {
    DAGNode* node = nullptr;
    const DAGNode* modelNode = nullptr;
    Tween<vmath::Vector3> position;
    Tween<vmath::Quat> rotation;
    Tween<vmath::Vector3> scale;
  };

  using UpdateHook = std::function<void(float, ModelInstance*)>;

  // An empty instance for a null model; otherwise the set-up from the model and its model
  // information (Setup), then the occluder.
  ModelInstance(Model* model, uint32_t flags);
  // Deletes the node tree and the clip set, drops the mesh instances and then the material
  // instances through the render device's deferred release, then deletes the colliders, solvers,
  // chains, bone colliders, driven keys, attachment records, joint controllers, node resets, the
  // LOD instances and the occluder.
  ~ModelInstance();
  ModelInstance(const ModelInstance&) = delete;
  ModelInstance& operator=(const ModelInstance&) = delete;

  // Set-up from the model (model_instance_setup.cpp) ------------------------------------------------
  // In this order: the node tree (the model's tree under a new root named like the model), mesh
  // instances, their placement and joints, mesh and node colliders, the first world pass, the
  // bounds choice, IK solvers, driven keys, bone colliders, swaying bones, clips (unless
  // kFlagNoClips), locators and the LOD instances (unless kFlagNoLODInstances).
  void Setup(Model* model, uint32_t flags);
  void CreateMeshColliders();
  // Solvers whose root joint is an ancestor of another's run before it.
  void CreateIKSolvers();
  void CreateDrivenKeys();
  void CreateBoneColliders();
  void CreateDynamicBones();
  void CreateClips();
  void CreateLights();
  void CreateLocators();
  // The occluder of the model information: a plane (type 0) or a box (type 1); none otherwise.
  void CreateOccluder();
  Occluder* GetOccluder() const { return occluder_; }

  // The frame update (model_instance_update.cpp) -------------------------------------------------
  // With a root: tweens and clips, the world pass under `world`, bounds, occluder, the update hook,
  // solvers, driven keys and swaying bones, attached children and visible LOD instances. Always:
  // the colliders and their bounds. `force` and `swayingStep` may be null; a negative swaying step
  // skips the swaying bones.
  void Update(float dt, const vmath::Matrix4& world, const vmath::Vector4* force, const float* swayingStep);
  // Node resets, clips and joint controllers.
  void UpdateTweens(float dt);
  void UpdateBounds();
  void UpdateOccluder(const vmath::Matrix4& world);
  // IK solvers, driven keys, then (unless the swaying step is negative) the swaying bones with
  // their colliders and the settle passes; the settle count is 0 afterwards.
  void UpdateSolvers(float dt, const vmath::Vector4& force, const float* swayingStep);
  // The joint controller of the named node ("" the root), made when missing or blended back in
  // when fading out; null when the tree has no such node.
  NodeControl* AcquireNodeControl(const char* nodeName);
  // The joint controller of the named node ("" the root), or null.
  NodeControl* FindNodeControl(const char* nodeName) const;
  // Takes the controller out of the list and off its node and frees it at once; false when the
  // list does not hold it.
  bool RemoveNodeControl(NodeControl* control);
  // Blends the named node back to the model's pose over `time` (easing -1 keeps the record's);
  // false when this tree or the model's has no such node.
  bool ResetNodePose(const char* nodeName, float time, int32_t easing);
  const Array<NodeReset*>& GetNodeResets() const { return nodeResets_; }
  // Adds a copy of `prototype` for the swaying bones, following the named node (the root for "",
  // its own transform for null); false for id -1, an id in use or a missing node.
  bool AddBoneCollider(int32_t id, const Collider& prototype, const char* nodeName);
  // Removes every bone collider with this id; false only for id -1.
  bool RemoveBoneCollider(int32_t id);

  Model* GetModel() const { return model_; }
  const Array<MeshInstance*>& GetMeshInstances() const { return meshInstances_; }
  const Array<MaterialInstance*>& GetMaterialInstances() const { return materialInstances_; }
  // The material instance of this instance made for `material`, or null.
  MaterialInstance* FindMaterialInstance(const Material* material) const;
  // Takes over a material instance its mesh parts share; false (not taken) when it could not be
  // stored.
  bool AddMaterialInstance(MaterialInstance* instance);
  // Handed to new material instances: true gives each its own parameter values and constant
  // buffer, false lets them use their material's shared buffer.
  bool HasOwnMaterialParameters() const { return ownMaterialParameters_; }
  bool HasRenderData() const { return renderDataPresent_; }
  // Makes the part instances of every mesh instance (through `factory`, or the framework's own
  // for null), binds their joints and the clip set's material curves again, and marks the render
  // data present: for an instance made without it whose model has fetched its GPU data since.
  void CreateRenderData(MeshInstanceFactory* factory);
  // Undoes CreateRenderData before the model lets go of its GPU data: the material curves are
  // unbound, the part and material instances go to the deferred release; the mesh instances, the
  // nodes and the colliders stay.
  void ReleaseRenderData();

  // The root of the instance's node tree, null when it has none.
  DAGNode* GetRoot() const { return root_; }
  // Takes over a node tree (the set-up from the model builds it), deleting any previous one.
  void SetRoot(DAGNode* root);
  ModelAnimation* GetAnimation() const { return animation_; }

  // Rebuilds the LOD instances, each placed and skinned by this instance's nodes; false when the
  // model has no LOD models.
  bool CreateLODInstances();
  void ReleaseLODInstances();
  // Gives up the LOD instances without deleting them, for an owner that must keep them until a
  // frame drawn with them has ended; the caller deletes what it gets back.
  Array<ModelInstance*> DetachLODInstances();
  // Chooses the LOD for `distance` and moves every blend by `step` towards its visibility; with
  // `keepFirst`, LOD 0 stays faded in below its distance too.
  void UpdateLOD(float distance, float step, bool keepFirst);
  const Array<ModelInstance*>& GetLODInstances() const { return lodInstances_; }
  int32_t GetLODNumber() const { return lodNumber_; }
  int32_t GetCurrentLOD() const { return currentLOD_; }
  float GetLODBlend() const { return lodBlend_; }
  // Overrides the blend UpdateLOD chose, for an owner that hides this level for now.
  void SetLODBlend(float blend) { lodBlend_ = blend; }
  ModelInstance* GetParentInstance() const { return parentInstance_; }

  // Colour parameters of every mesh instance, here and in the LOD instances; SetColor scales
  // the alpha by the LOD blend.
  void SetColor(const vmath::Vector4& color);
  void SetAddColor(const vmath::Vector4& color);
  void SetExtraColor(const vmath::Vector4& color);
  void SetExtraVector(const vmath::Vector3& vector);

  // Attaches `child` so that its node `childNodeName` (its root when empty) sits on this
  // instance's node `nodeName` (the root when empty). Null when the child is already attached,
  // a node is missing, or the child is this instance or one of its ancestors.
  Attachment* AttachModelInstance(ModelInstance* child, const char* nodeName, const char* childNodeName);
  // Takes every entry of the record out of the attachment list and frees it; false, with nothing
  // freed, when the list does not hold it.
  bool DetachModelInstance(Attachment* attachment);
  const Array<Attachment*>& GetAttachments() const { return attachments_; }

  // True when a material instance here or in a LOD instance has bit `bit` of its instance flags.
  bool HasMaterialFlag(uint32_t bit) const;
  // Material-animation state of material instances whose material has flag 0x1: 0x8 becomes 0x4.
  void CommitMaterialAnimationFlags();
  // Back to the state a new material instance starts in.
  void RestoreMaterialFlags();
  void ClearMeshInstanceMarks();

  void SetUpdateHook(UpdateHook hook) { updateHook_ = std::move(hook); }
  const UpdateHook& GetUpdateHook() const { return updateHook_; }
  // Takes over a collider (mesh and node colliders of the set-up); false when not stored.
  bool AddCollider(Collider* collider);
  const Array<Collider*>& GetColliders() const { return colliders_; }
  // Takes over a joint controller; false when not stored.
  bool AddNodeControl(NodeControl* control);
  const Array<NodeControl*>& GetNodeControls() const { return nodeControls_; }
  // Take over an IK solver, a driven key, a swaying-bone chain or a bone collider (its collider
  // and own transform); false (not taken) when it could not be stored. Solvers run in list order;
  // a bone collider added here reaches no chain.
  bool AddIKSolver(IKSolver* solver);
  const Array<IKSolver*>& GetIKSolvers() const { return ikSolvers_; }
  bool AddDrivenKey(DrivenKey* key);
  const Array<DrivenKey*>& GetDrivenKeys() const { return drivenKeys_; }
  bool AddDynamicBone(DynamicBone* chain);
  const Array<DynamicBone*>& GetDynamicBones() const { return dynamicBones_; }
  // Whether Update reads the force it is given: only swaying chains, here or in an attached
  // instance, feel it.
  bool ReadsForce() const;
  // The first chain whose first joint's node has exactly this name (the empty name for a chain
  // without joints), or null.
  DynamicBone* FindDynamicBone(const char* name) const;
  bool AddBoneCollider(const BoneCollider& entry);
  // Takes over a light hung on a node; false (not taken) when it could not be stored.
  bool AddLight(ModelLight* light);
  const Array<ModelLight*>& GetLights() const { return lights_; }
  const Array<BoneCollider>& GetBoneColliders() const { return boneColliders_; }

  // World bounds of the drawn meshes and of the colliders, and the model-space box of bounding
  // type 1; recomputed or set by the per-frame update and the set-up.
  vmath::Vector3 boundsMin;
  vmath::Vector3 boundsMax;
  vmath::Vector3 colliderBoundsMin;
  vmath::Vector3 colliderBoundsMax;
  vmath::Vector3 boundingBoxMin;
  vmath::Vector3 boundingBoxMax;
  bool useBoundingBox = false;
  // The mesh instance whose bounds are the instance's (bounding type 2), or null.
  MeshInstance* boundingMesh = nullptr;
  // The root's world translation at the last swaying-bone step.
  vmath::Vector3 previousRootPosition;
  // How much of the root's movement the swaying-bone joints resist.
  float swayingInertia = 1.0f;
  // Further swaying-bone passes wanted in the next update.
  int32_t settleCount = 0;
  // Set by the owner; not owned; null for none.
  DynamicBoneModifier* dynamicBoneModifier = nullptr;

 private:
  // Calls `function` on this instance and, recursively, on its LOD instances.
  void ForEachLOD(const std::function<void(ModelInstance&)>& function);
  void ForEachLOD(const std::function<void(const ModelInstance&)>& function) const;
  void DeleteTree();
  // True when `instance` is this one or is updated by it (through attachments or LODs).
  bool Reaches(const ModelInstance* instance) const;
  // Joint lookup for the mesh instances: the world matrix of this tree's node of that name.
  std::function<const vmath::Matrix4*(const char*)> JointLookup() const;
  DAGNode* FindNode(const char* name) const;
  // The node a joint controller names: the root for "", else as FindNode.
  DAGNode* FindControlNode(const char* name) const;
  void BuildTree();
  void CreateMeshInstances(uint32_t flags);
  void ChooseBounds();
  // One step of every chain with the force and the modifier.
  void SimulateChains(float step, const vmath::Vector3& force);
  void UpdateBoneColliders();
  // CreateOccluder, UpdateOccluder and this are in model_instance_occluder.cpp.
  void DeleteOccluder();

  Model* model_;
  Array<ModelInstance*> lodInstances_;
  int32_t lodNumber_ = 0;
  int32_t currentLOD_ = -1;
  float lodBlend_ = 1.0f;
  ModelInstance* parentInstance_ = nullptr;
  DAGNode* root_ = nullptr;
  Array<MeshInstance*> meshInstances_;
  Array<MaterialInstance*> materialInstances_;
  UpdateHook updateHook_;
  ModelAnimation* animation_ = nullptr;
  Array<Collider*> colliders_;
  Array<IKSolver*> ikSolvers_;
  Array<DynamicBone*> dynamicBones_;
  Array<BoneCollider> boneColliders_;
  Array<DrivenKey*> drivenKeys_;
  Array<Attachment*> attachments_;
  Array<NodeControl*> nodeControls_;
  Array<NodeReset*> nodeResets_;
  Array<ModelLight*> lights_;
  Occluder* occluder_ = nullptr;
  bool renderDataPresent_ = false;
  bool ownMaterialParameters_;
};

}  // namespace vrx
