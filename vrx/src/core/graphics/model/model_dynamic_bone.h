// Swaying bones: chains of a model instance's nodes (hair, cloth, tails) simulated as point masses
// that follow their animated positions with damping, springiness, gravity, wind, stretch, rotation
// limits, frozen axes and collisions, then turn their parent nodes to point at them. The animated
// local transforms are never changed. An owner's modifier can add forces and collisions.
#pragma once

#include <cstdint>

#include "core/graphics/model/model_info.h"
#include "core/templates/vrx_array.h"
#include "core/math/vrx_tween.h"
#include "platform/vectormath/vectormath.h"

namespace vrx {

class Collider;
class DAGNode;
class DrivenKey;
class DynamicBoneModifier;
class ModelInstance;
class SphereCollider;

class DynamicBone {
 public:
  enum ResetMode : int32_t { kResetNone = 0, kResetSnap = 1, kResetRestore = 2 };
  enum PinState : int32_t { kPinFree = 0, kPinRequested = 1, kPinned = 2 };

  struct Joint {
    Joint* parent = nullptr;
    vmath::Matrix4 startMatrix = vmath::Matrix4::Identity();
    vmath::Vector3 animatedPosition;
    vmath::Vector3 position;
    vmath::Vector3 previousPosition;
    vmath::Vector3 localPosition;
    vmath::Vector3 pinnedPosition;
    DAGNode* node = nullptr;
    Collider* attachedCollider = nullptr;
    float damping = 0.0f;
    float dampingMin = 0.0f;
    float dampingMax = 0.0f;
    float dampingVelocityRatio = 0.0f;
    float resilience = 0.0f;
    float rotationLimit = 0.0f;
    float length = 0.0f;
    float gravity = 0.0f;
    float windInfluence = 0.0f;
    float windFactor = 1.0f;
    float stretchResilience = 0.0f;
    float stretchLimit = 0.0f;
    float collisionRadius = 0.0f;
    int32_t freezeAxis = 0;
    int32_t pinState = kPinFree;
    bool enableStretch = false;
    bool dynamicDamping = false;
    bool disabled = false;
    float drivenInfluence = 0.0f;
    float drivenScale = -1.0f;
    Tween<float> weight;
    // The owner's modifier keeps what it needs of this joint here; not owned; null for none.
    void* modifierRecord = nullptr;
    Array<DrivenKey*> drivenScaleKeys;
    Array<Joint*> neighbours;
  };

  explicit DynamicBone(ModelInstance* instance);
  ~DynamicBone();
  DynamicBone(const DynamicBone&) = delete;
  DynamicBone& operator=(const DynamicBone&) = delete;

  // Builds the joints of a "DynamicBone" entry from the instance's node tree (missing nodes are
  // reported and skipped), its driven keys and its bone colliders.
  void Setup(const ModelInfo::DynamicBoneInfo& entry);
  // Adds a collider this chain collides with (not owned); false when it could not be stored.
  bool AddCollider(Collider* collider);
  // Forgets every entry of `collider` in the list.
  void RemoveCollider(const Collider* collider);
  // Pairs the joints of `other` with this chain's as neighbours.
  void AddNeighbor(DynamicBone& other);
  // One simulation step with an external force and the owner's modifier (may be null).
  void Simulate(float dt, const vmath::Vector3& force, DynamicBoneModifier* modifier);
  // Neighbour collisions, final orientation, pinning and bookkeeping after every chain simulated.
  void PostSimulate();
  // Tweens the weight of the joint on the named node (with `propagate`, of every joint at or
  // below it); false when no joint has that node.
  bool SetJointWeight(const char* nodeName, float weight, float time, bool propagate);
  // Frozen joints keep the shape they have at the next step, carried along with the model's root,
  // and are not simulated; unfreezing lets every joint swing again.
  void SetFrozen(bool frozen);

  Array<Joint>& GetJoints() { return joints_; }
  const Array<Joint>& GetJoints() const { return joints_; }
  const Array<Collider*>& GetColliders() const { return colliders_; }
  Tween<float>& GetWeight() { return weight_; }

  // Lowest wind factor near the rotation limit; 1 leaves the wind alone.
  float windFloor = 1.0f;
  bool ignoreCollision = false;
  int32_t resetMode = kResetNone;
  bool enabled = true;

 private:
  // The animated position a joint follows and its weight in effect (joint x chain).
  void TargetAndWeight(const Joint& joint, vmath::Vector3* target, float* weight) const;
  float ScaleOfFirstNode() const;
  const vmath::Matrix4* RootMatrix() const;
  void KeepLength(Joint& joint, const vmath::Vector3& parentPosition, float scale) const;
  // Turns the parent node towards the joint, moves a stretching node and refreshes its collider.
  void Orient(Joint& joint, const vmath::Vector3& parentPosition, float weight) const;
  void FreezeDirection(Joint& joint, const vmath::Vector3& parentPosition, float distance) const;

  ModelInstance* instance_;
  Array<Joint> joints_;
  Array<Collider*> colliders_;
  Tween<float> weight_;
  float lastDt_ = 0.0f;
};

// The owner's hook into every chain of an instance: extra forces, extra collisions, and a call
// after the chains were updated.
class DynamicBoneModifier {
 public:
  virtual ~DynamicBoneModifier() = default;
  virtual vmath::Vector3 GetExternalForce(float dt, DynamicBone* chain, DynamicBone::Joint* joint);
  // True when the sphere hit something (the modifier moves what it must).
  virtual bool Collide(DynamicBone* chain, DynamicBone::Joint* joint, SphereCollider* sphere);
  virtual void OnUpdated(float dt, DynamicBone* chain);
};

}  // namespace vrx
