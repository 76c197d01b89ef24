/*
 * Answers collision and field-of-view questions against a scene reached through two installed
 * function pointers. Each collision query fetches the scene afresh through FieldScene and gives a
 * neutral answer when there is none: the sweep returns its destination, the push returns its
 * starting point and the touch tests return false. The sweep runs directly on the scene, while the
 * push and the touch tests build a temporary collider on the stack, place it with PlaceProbe and
 * read the contacts the scene reports for it.
 */
#include "camera/camera_field_link.h"

#include "core/collision/collision_collider.h"
#include "core/scene/scene.h"
#include "core/math/vrx_transform.h"

namespace tenvo::camera {
namespace {

FieldLink gFieldLink;

constexpr int32_t kSweepMaxSteps = 4096;

}  // namespace

// A null link stores a default FieldLink, whose two null pointers are what FieldScene and
// FieldSceneFov test for before calling.
void InstallFieldLink(const FieldLink* link) { gFieldLink = link != nullptr ? *link : FieldLink{}; }

vrx::Scene* FieldScene() { return gFieldLink.scene != nullptr ? gFieldLink.scene() : nullptr; }

bool FieldSceneFov(float* out) { return gFieldLink.sceneFov != nullptr && gFieldLink.sceneFov(out); }

vmath::Vector3 SweepFieldSphere(const vmath::Vector3& from, const vmath::Vector3& to, float radius, bool* hit,
                                uint32_t groups, uint32_t stepsPerRadius) {
  *hit = false;
  vrx::Scene* scene = FieldScene();
  if (scene == nullptr) return to;
  return scene->SweepSphere(from, to, radius, groups, hit, stepsPerRadius,
                            vrx::Scene::SweepFilter(), nullptr, kSweepMaxSteps);
}

namespace {

// A still transform at `point`, for a probe collider.
void PlaceProbe(vrx::Transform& transform, const vmath::Vector3& point) {
  transform.position = point;
  transform.previousPosition = point;
  transform.UpdateLocalMatrix();
  // The probe has no parent, so its world matrix is simply its local one.
  transform.worldMatrix = transform.localMatrix;
}

// Every pushing contact of a sphere of `radius` at `point` with the map's colliders of `groups`,
// handed to `visit`; none without a map or a radius.
template <typename Visit>
void ForEachPushingContact(const vmath::Vector3& point, float radius, uint32_t groups, Visit&& visit) {
  vrx::Scene* scene = FieldScene();
  // Written as a negated comparison so that a NaN radius is turned away along with zero and
  // negative ones.
  if (scene == nullptr || !(radius > 0.0f)) return;
  vrx::Transform transform;
  PlaceProbe(transform, point);
  vrx::SphereCollider sphere;
  sphere.category = vrx::Collider::kCategoryActor;
  sphere.mask = groups;
  sphere.radius = radius;
  sphere.transform = &transform;
  sphere.Update();
  const vrx::collision::AABB box = sphere.bounds;
  scene->HitTestImmediately(&sphere, &box, [&](vrx::Actor*, const vrx::collision::HitResult& contact) {
    if (contact.otherCollider != &sphere) return;
    if (contact.collider != nullptr && (contact.collider->flags & vrx::Collider::kFlagNoPush) != 0) return;
    visit(contact);
  });
}

}  // namespace

vmath::Vector3 PushFieldSphereOut(const vmath::Vector3& point, float radius, uint32_t groups) {
  vmath::Vector3 moved = point;
  // The probe stays at the original point while the pushes are summed, so two contacts of depth
  // 0.1 along one normal move the result by 0.2.
  ForEachPushingContact(point, radius, groups,
                        [&moved](const vrx::collision::HitResult& contact) { moved += contact.normal * contact.depth; });
  return moved;
}

bool CapsuleTouchesFieldCollision(const vmath::Vector3& from, const vmath::Vector3& to, float radius,
                                  uint32_t groups) {
  vrx::Scene* scene = FieldScene();
  if (scene == nullptr || !(radius > 0.0f)) return false;
  const vmath::Vector3 span = to - from;
  const float length = vmath::Length(span);
  vrx::Transform transform;
  PlaceProbe(transform, (from + to) * 0.5f);
  vrx::CapsuleCollider capsule;
  capsule.category = vrx::Collider::kCategoryActor;
  capsule.mask = groups;
  capsule.radius = radius;
  capsule.height = length;
  capsule.axis = vrx::kAxisCustom;
  // When both ends coincide the axis falls back to Y, which avoids dividing by zero. From (0,0,0)
  // to (0,0,4) the centre is (0,0,2), the height 4 and the axis (0,0,1).
  capsule.customAxis = length > 0.0f ? span / length : vmath::Vector3::YAxis();
  capsule.transform = &transform;
  capsule.Update();
  const vrx::collision::AABB box = capsule.bounds;
  bool hit = false;
  // Unlike ForEachPushingContact this does not look at kFlagNoPush, so a collider that pushes
  // nothing still counts as a touch.
  scene->HitTestImmediately(&capsule, &box, [&](vrx::Actor*, const vrx::collision::HitResult& contact) {
    if (contact.otherCollider == &capsule) hit = true;
  });
  return hit;
}

bool TouchesFieldCollision(const vmath::Vector3& point, float radius, uint32_t groups) {
  bool touched = false;
  ForEachPushingContact(point, radius, groups, [&touched](const vrx::collision::HitResult&) { touched = true; });
  return touched;
}

}  // namespace tenvo::camera
