// Colliders: collision shapes attached to actors, model nodes and particles. Each keeps a local
// shape and placement, follows a transform it does not own, and caches its world shape and world
// bounds at Update so that ray tests, pair tests and the collision pass do no matrix work.
#pragma once

#include <cstdint>

#include "core/collision/collision_primitives.h"
#include "core/collision/collision_ray.h"
#include "core/text/vrx_string.h"
#include "platform/vectormath/vectormath.h"

namespace vrx {

struct Transform;
class MeshInstance;

namespace collision {
class BVH;
}  // namespace collision

class Collider {
 public:
  // Kind numbers index the pair-test table and must keep these values.
  enum Kind : uint32_t {
    kKindSphere = 0,
    kKindBox = 1,
    kKindCapsule = 2,
    kKindMesh = 3,
    kKindPlane = 4,
    kKindCylinder = 5,
    kKindCount = 6,
  };

  // Bits of `flags`.
  static constexpr uint32_t kFlagDisabled = 0x01;  // no ray hits, no pair tests
  // A containment volume that keeps other colliders inside it.
  static constexpr uint32_t kFlagKeepInside = 0x02;
  // When pushed, the push normal is flattened to the horizontal plane.
  static constexpr uint32_t kFlagHorizontalPush = 0x04;
  // As the obstacle, it does not move the other collider.
  static constexpr uint32_t kFlagNoPush = 0x08;
  // A sphere collider tests meshes from both sides.
  static constexpr uint32_t kFlagTwoSided = 0x10;
  // Never pushed, and left out of the collision pass's swept bounds.
  static constexpr uint32_t kFlagNeverPushed = 0x20;

  // Values of `category`.
  static constexpr uint32_t kCategoryStatic = 0;   // map collision, in the static hierarchies
  static constexpr uint32_t kCategoryActor = 1;    // pushable
  static constexpr uint32_t kCategoryNoPush = 2;   // model meshes, particles, containment areas

  // Values of `ownerKind`.
  static constexpr uint32_t kOwnerNone = 0;
  static constexpr uint32_t kOwnerActor = 1;
  static constexpr uint32_t kOwnerParticle = 2;

  // Category 1, identity local matrix, empty bounds and swept bounds, everything else 0.
  explicit Collider(uint32_t kind);
  // Copies the name, flags to priority, local matrix, bounds margin, bounds, attribute, user flags
  // and user data; no transform, no owner, collision-pass state as after construction.
  Collider(const Collider& other);
  Collider& operator=(const Collider&) = delete;
  virtual ~Collider();

  // A collider of the same class with this one's shape; null when memory runs out.
  virtual Collider* Clone() const = 0;
  // Recomputes the world shape and `bounds` from `transform` and `localMatrix`. A collider
  // without a transform is left as it is (it is tested where it was last placed).
  virtual void Update() {}
  // The ray segment against the world shape. Unless `skipFilter`, the ray's Filter is asked
  // first. On a hit `out` gets the entry point, the unit surface normal and this collider.
  virtual bool RayCast(const collision::Ray& ray, collision::HitResult* out, bool skipFilter) = 0;
  // The point of the solid nearest to `point`; a point inside is returned unchanged.
  virtual vmath::Vector3 GetClosestPoint(const vmath::Vector3& point) const = 0;

  // Keeps at most 31 bytes; the hash covers the whole given name (0xFFFFFFFF for an empty one).
  void SetName(const char* text);
  // Moves the followed transform to `point` (also as its previous position), rebuilds its local
  // and world matrices and updates the collider. Does nothing without a transform.
  void SetPosition(const vmath::Vector3& point);

  StaticString<32> name;
  uint32_t nameHash = 0xFFFFFFFFu;
  uint32_t flags = 0;
  uint32_t kind = 0;
  uint32_t category = kCategoryActor;
  // What the collider is, and what it collides with.
  uint32_t group = 0;
  uint32_t mask = 0;
  // Of two pushable colliders, the lower value is pushed.
  int32_t priority = 0;
  // The placement the collider follows; not owned.
  Transform* transform = nullptr;
  // Placement of the shape relative to the transform.
  vmath::Matrix4 localMatrix = vmath::Matrix4::Identity();
  // Added on both sides of the bounds of keep-inside boxes and cylinders.
  vmath::Vector3 boundsMargin;
  collision::AABB bounds;
  uint32_t attribute = 0;  // surface attribute
  uint32_t userFlags = 0;  // game flags
  uint32_t ownerKind = kOwnerNone;
  void* owner = nullptr;

  // State of the scene's collision pass.
  vmath::Vector3 savedPosition;
  vmath::Vector3 stepDelta;
  uint32_t stepCount = 0;
  collision::AABB sweptBounds;
  int32_t lastStep = 0;
  vmath::Vector3 contactPosition;
  vmath::Vector3 contactNormal;
  vmath::Vector3 contactNormal2;
  // The actor's main collider, set on its extra colliders by the collision pass.
  Collider* parentCollider = nullptr;

  // Free for the creator; copied by Clone, otherwise untouched.
  void* userData = nullptr;

 protected:
  // The transform's world matrix times the local matrix.
  vmath::Matrix4 GetWorldMatrix() const;
  // Whether RayCast goes on to test the shape.
  bool PassesFilter(const collision::Ray& ray, bool skipFilter) const;
  // Stores a ray hit of this collider.
  bool ReportRayHit(collision::HitResult* out) {
    out->collider = this;
    return true;
  }
};

class SphereCollider : public Collider {
 public:
  SphereCollider() : Collider(kKindSphere) {}

  Collider* Clone() const override;
  // World radius = radius * the largest axis scale.
  void Update() override;
  bool RayCast(const collision::Ray& ray, collision::HitResult* out, bool skipFilter) override;
  vmath::Vector3 GetClosestPoint(const vmath::Vector3& point) const override;

  float radius = 0.5f;  // local
  collision::Sphere worldSphere;
};

class BoxCollider : public Collider {
 public:
  BoxCollider() : Collider(kKindBox) {}

  Collider* Clone() const override;
  void Update() override;
  bool RayCast(const collision::Ray& ray, collision::HitResult* out, bool skipFilter) override;
  vmath::Vector3 GetClosestPoint(const vmath::Vector3& point) const override;

  // Full edge lengths; the local box runs from -size/2 to +size/2.
  vmath::Vector3 size = vmath::Vector3(1.0f);
  collision::OBB worldBox = {vmath::Vector3(),
                             {vmath::Vector3::XAxis(), vmath::Vector3::YAxis(),
                              vmath::Vector3::ZAxis()},
                             vmath::Vector3(1.0f)};
};

// Axis values of capsule and cylinder colliders; any other value is taken as kAxisY.
enum ColliderAxis : uint32_t {
  kAxisX = 0,
  kAxisY = 1,
  kAxisZ = 2,
  kAxisCustom = 3,  // `customAxis`, unscaled
};

class CapsuleCollider : public Collider {
 public:
  // A motion capsule spans this frame's move of the transform instead of a local axis.
  explicit CapsuleCollider(bool motion_ = false) : Collider(kKindCapsule), motion(motion_) {}

  Collider* Clone() const override;
  // Axis capsule: the segment along the scaled axis, at least 0.00002 long. Motion capsule: from
  // the current centre back to the previous one (0.00001 down z when it did not move).
  void Update() override;
  bool RayCast(const collision::Ray& ray, collision::HitResult* out, bool skipFilter) override;
  vmath::Vector3 GetClosestPoint(const vmath::Vector3& point) const override;

  float radius = 0.5f;
  float height = 1.0f;  // total length, both caps included
  uint32_t axis = kAxisY;
  vmath::Vector3 customAxis = vmath::Vector3::YAxis();
  bool motion = false;
  collision::Capsule worldCapsule = {vmath::Vector3(0.0f, 0.5f, 0.0f),
                                     vmath::Vector3(0.0f, -0.5f, 0.0f), 0.5f};
};

// A collider over a mesh's collision tree, placed by the mesh's world matrix. The collision
// module does not read graphics records: the creator hands over the tree and the matrix of the
// mesh instance (SetMesh), and the mesh instance itself only to be named in hit reports.
class MeshCollider : public Collider {
 public:
  MeshCollider() : Collider(kKindMesh) {}

  Collider* Clone() const override;
  // The bounds: the tree's root box placed by the matrix (empty without a tree). Needs no
  // transform.
  void Update() override;
  // The segment against the tree's triangles: the nearest hit, with this collider and the mesh
  // instance.
  bool RayCast(const collision::Ray& ray, collision::HitResult* out, bool skipFilter) override;
  // Not supported: always (0, 0, 0).
  vmath::Vector3 GetClosestPoint(const vmath::Vector3& point) const override;

  // `tree` and `matrix` (null: the mesh space is the world) must outlive the collider; set them
  // again when the mesh instance's matrix moves to another place.
  void SetMesh(MeshInstance* instance, const collision::BVH* tree, const vmath::Matrix4* matrix) {
    meshInstance = instance;
    bvh = tree;
    meshMatrix = matrix;
  }

  MeshInstance* meshInstance = nullptr;  // not owned, not read here
  const collision::BVH* bvh = nullptr;   // in the mesh's space; null: no collision
  const vmath::Matrix4* meshMatrix = nullptr;
};

class PlaneCollider : public Collider {
 public:
  PlaneCollider() : Collider(kKindPlane) {}

  Collider* Clone() const override;
  // The plane moved by the world matrix; the bounds stay as they are (empty).
  void Update() override;
  // Hits only when the ends lie strictly on opposite sides of the plane.
  bool RayCast(const collision::Ray& ray, collision::HitResult* out, bool skipFilter) override;
  // The projection of the point onto the plane.
  vmath::Vector3 GetClosestPoint(const vmath::Vector3& point) const override;

  collision::Plane localPlane = {vmath::Vector3::YAxis(), 0.0f};
  collision::Plane worldPlane;
};

class CylinderCollider : public Collider {
 public:
  CylinderCollider() : Collider(kKindCylinder) {}

  Collider* Clone() const override;
  void Update() override;
  // A keep-inside cylinder reports inward normals and is not hit from inside.
  bool RayCast(const collision::Ray& ray, collision::HitResult* out, bool skipFilter) override;
  vmath::Vector3 GetClosestPoint(const vmath::Vector3& point) const override;

  float radius = 0.5f;
  float height = 1.0f;  // full length
  uint32_t axis = kAxisY;
  vmath::Vector3 customAxis = vmath::Vector3::YAxis();
  collision::Cylinder worldCylinder = {vmath::Vector3(0.0f, 0.5f, 0.0f),
                                       vmath::Vector3(0.0f, -0.5f, 0.0f), 0.5f};
};

}  // namespace vrx
