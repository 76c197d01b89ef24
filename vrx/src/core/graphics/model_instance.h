// The model instance: one drawable, animatable occurrence of a model. It owns its copy of the node
// tree, one mesh instance per mesh, the material instances its mesh parts draw with, its clip set,
// its level-of-detail instances and the records hung on its nodes (attached child instances,
// colliders, joint controllers); it chooses its LOD and sets colours and material flags on every
// mesh.
#pragma once

#include <cstdint>
#include <functional>

#include "core/vrx_array.h"
#include "platform/vectormath/vectormath.h"

namespace vrx {

class Collider;
class DAGNode;
class DrivenKey;
class DynamicBone;
class DynamicBoneModifier;
class IKSolver;
class Material;
class MaterialInstance;
class MeshInstance;
class Model;
class ModelAnimation;
struct NodeControl;
struct Transform;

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

  using UpdateHook = std::function<void(float, ModelInstance*)>;

  // An empty instance for a null model; otherwise one mesh instance per mesh of the model,
  // through the installed mesh-instance factory when there is one, and the LOD instances unless
  // `flags` has kFlagNoLODInstances.
  ModelInstance(Model* model, uint32_t flags);
  // Deletes the node tree and the clip set, drops the mesh instances and then the material
  // instances through the render device's deferred release, then deletes the colliders, solvers,
  // chains, bone colliders, driven keys, attachment records, joint controllers and the LOD
  // instances.
  ~ModelInstance();
  ModelInstance(const ModelInstance&) = delete;
  ModelInstance& operator=(const ModelInstance&) = delete;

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

  // The root of the instance's node tree, null when it has none.
  DAGNode* GetRoot() const { return root_; }
  // Takes over a node tree (the set-up from the model builds it), deleting any previous one.
  void SetRoot(DAGNode* root);
  ModelAnimation* GetAnimation() const { return animation_; }

  // Rebuilds the LOD instances, each placed and skinned by this instance's nodes; false when the
  // model has no LOD models.
  bool CreateLODInstances();
  void ReleaseLODInstances();
  // Chooses the LOD for `distance` and moves every blend by `step` towards its visibility; with
  // `keepFirst`, LOD 0 stays faded in below its distance too.
  void UpdateLOD(float distance, float step, bool keepFirst);
  const Array<ModelInstance*>& GetLODInstances() const { return lodInstances_; }
  int32_t GetLODNumber() const { return lodNumber_; }
  int32_t GetCurrentLOD() const { return currentLOD_; }
  float GetLODBlend() const { return lodBlend_; }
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
  // and own transform); false (not taken) when it could not be stored. Solvers run in list order.
  bool AddIKSolver(IKSolver* solver);
  const Array<IKSolver*>& GetIKSolvers() const { return ikSolvers_; }
  bool AddDrivenKey(DrivenKey* key);
  const Array<DrivenKey*>& GetDrivenKeys() const { return drivenKeys_; }
  bool AddDynamicBone(DynamicBone* chain);
  const Array<DynamicBone*>& GetDynamicBones() const { return dynamicBones_; }
  // The first chain whose first joint's node has exactly this name (the empty name for a chain
  // without joints), or null.
  DynamicBone* FindDynamicBone(const char* name) const;
  bool AddBoneCollider(const BoneCollider& entry);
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
  bool renderDataPresent_ = false;
  bool ownMaterialParameters_;
};

}  // namespace vrx
