// The chara's geometric queries against the field: the ground probe with its record, the stand
// test, the capsule sweep over the ground, the blocked tests of attack and turn-battle lines, the
// closest point of the body, and the avoid collider.
#include <algorithm>
#include <cmath>

#include "chara/actor/chara_actor.h"
#include "chara/actor/chara_links.h"
#include "chara/motion/chara_ray_cast.h"
#include "core/collision/collision_collider.h"
#include "core/scene/scene.h"
#include "core/math/vrx_transform.h"
#include "datatable/chara/datatable_battle.h"
#include "datatable/manager/datatable_manager.h"

namespace tenvo::chara {
namespace {

// Answers spatial questions about the chara with rays, swept capsules and collider distances. The
// line, occlusion, ground and sweep queries use the field scene from the field link, while
// CheckCanStand uses the chara's own scene. Rays report through callback objects that keep the
// accepted hit; capsule tests go through Touches, which gathers colliders near the probe, filters
// them and asks the scene for contacts. The queries leave the chara unchanged; CreateAvoidCollider
// and DestroyAvoidCollider are the exception and share monsterCollider as both handle and guard.
constexpr float kProbeLength = 1000.0f;
// The player's eye above its feet.
constexpr float kEyeHeight = 1.6f;
constexpr uint32_t kMaskGround = 0x40;
// Holds the kMaskGround bit plus 0x20 and 0x04, so a probe that fills a record also meets the
// surfaces that the plain height query passes through.
constexpr uint32_t kMaskGroundClasses = 0x64;
constexpr uint32_t kMaskStand = 0x50;
constexpr uint32_t kMaskAttackLine = 0x80000050u;
constexpr uint32_t kMaskTurnBattleLine = 0x800000D0u;
// The sweep's ground ray and the drop that ends it.
constexpr float kSweepGroundUp = 1.5f;
constexpr float kSweepMaxDrop = 0.5f;
constexpr float kThirdClassNear = 0.5f;
// The avoid collider of a monster.
constexpr uint32_t kAvoidGroup = 0x800000;
// The same bit value as kSurfaceColliderFlag and as kModelColliderOff in the set-up code.
// Colliders with it are disabled for collision there but keep the bit, so they can still serve as
// shapes for distances and for the avoid sphere.
constexpr uint32_t kAvoidSourceFlag = 0x20;
constexpr float kAvoidMargin = 1.0f;
constexpr char kAvoidName[] = "avoid";
// Other charas: a capsule of this constant / 1000 as radius and twice that as height.
constexpr uint32_t kAvoidRadiusConstant = 83;
// The model colliders the closest surface point is taken over.
constexpr uint32_t kSurfaceColliderFlag = 0x20;

// Named "avoid", pushing nothing.
void MarkAvoidCollider(vrx::Collider* avoid) {
  avoid->category = vrx::Collider::kCategoryNoPush;
  avoid->SetName(kAvoidName);
  // Touches skips colliders with this flag, so an avoid collider does not block sweeps or line
  // tests.
  avoid->flags |= vrx::Collider::kFlagNoPush;
}

vrx::Scene* FieldScene() {
  const FieldLink& field = GetFieldLink();
  return field.fieldScene != nullptr ? field.fieldScene() : nullptr;
}

// Whether the probe touches a collider of the scene that the mask names and that blocks; with
// `dynamic` the actors' moving colliders count too.
bool Touches(vrx::Scene* scene, vrx::Collider* probe, bool dynamic, bool (*passes)(const vrx::Collider*)) {
  if (scene == nullptr) return false;
  // Brings the probe's bounds up to date first, because the gathering below selects colliders by
  // them.
  probe->Update();
  vrx::Array<vrx::Collider*> colliders;
  if (dynamic) scene->GatherDynamicActorColliders(colliders, &probe->bounds);
  scene->GatherStaticActorColliders(colliders, &probe->bounds);
  vrx::Array<vrx::Scene::HitTestPair> pairs;
  for (vrx::Collider* collider : colliders) {
    if (collider == probe || (collider->flags & (vrx::Collider::kFlagNoPush | vrx::Collider::kFlagDisabled)) != 0) {
      continue;
    }
    // The group must share a bit with the probe's mask. A filter that returns true means the probe
    // goes through that collider, so it is left out.
    if ((collider->group & probe->mask) == 0 || (passes != nullptr && passes(collider))) continue;
    vrx::Scene::HitTestPair pair;
    pair.first = probe;
    pair.second = collider;
    pairs.PushBack(pair);
  }
  if (pairs.IsEmpty()) return false;
  bool contact = false;
  // The hit callback merely records that a contact happened; its position and normal are not used.
  scene->HitTestPairs(
      pairs, [&contact](vrx::Collider*, vrx::Collider*, const vrx::collision::HitResult&, bool) { contact = true; }, 0,
      false);
  return contact;
}

// A capsule of the radius whose axis runs from `from` to `to`, tested against the field scene.
bool LineCapsuleBlocked(const vmath::Vector3& from, const vmath::Vector3& to, float radius, uint32_t mask,
                        bool (*passes)(const vrx::Collider*)) {
  vrx::Transform place;
  place.position = (from + to) * 0.5f;
  place.UpdateLocalMatrix();
  // The transform stands alone with no parent, so its local matrix is also its world matrix.
  place.worldMatrix = place.localMatrix;
  vrx::CapsuleCollider capsule;
  capsule.category = vrx::Collider::kCategoryActor;
  capsule.mask = mask;
  capsule.radius = radius;
  const vmath::Vector3 axis = to - from;
  const float length = vmath::Length(axis);
  // The height counts both round caps. Points 3 apart with radius 0.5 give 3 + 2 * 0.5 = 4, which
  // leaves exactly the 3 units between them as the axis.
  capsule.height = length + 2.0f * radius;
  capsule.axis = vrx::kAxisCustom;
  // Equal points have no direction; the Y axis avoids a division by zero, and the capsule shrinks
  // to a sphere of the radius.
  capsule.customAxis = length > 0.0f ? axis / length : vmath::Vector3::YAxis();
  capsule.transform = &place;
  return Touches(FieldScene(), &capsule, true, passes);
}

// True means something is in the way. A radius above 0 tests a capsule, otherwise a thin ray is
// cast; both use the same mask, and for attacks both leave out what lets attacks through. Without
// a field scene nothing blocks.
bool LineBlocked(const vmath::Vector3& from, const vmath::Vector3& to, float radius, bool attack) {
  const uint32_t mask = attack ? kMaskAttackLine : kMaskTurnBattleLine;
  if (radius > 0.0f) {
    return LineCapsuleBlocked(from, to, radius, mask, attack ? &RayCastCallbackCheckAttack::LetsAttacksThrough : nullptr);
  }
  vrx::Scene* scene = FieldScene();
  if (scene == nullptr) return false;
  const vrx::collision::Ray ray(from, to, mask, kCharaRayFlags);
  if (attack) {
    RayCastCallbackCheckAttack callback(from, nullptr);
    scene->RayCast(ray, callback);
    return callback.hit;
  }
  RayCastCallback callback(from, nullptr);
  scene->RayCast(ray, callback);
  return callback.hit;
}

}  // namespace

// Casts from the camera, or from the leader's eye, to this chara's head. If the scene, the leader
// or the camera position is not available the answer is false, so the chara counts as visible.
bool Actor::IsOccluded(uint32_t mask, bool fromPlayerEye) const {
  const FieldLink& field = GetFieldLink();
  vrx::Scene* scene = FieldScene();
  if (scene == nullptr) return false;
  vmath::Vector3 eye(0.0f, 0.0f, 0.0f);
  if (fromPlayerEye) {
    Actor* leader = field.leaderChara != nullptr ? field.leaderChara() : nullptr;
    if (leader == nullptr) return false;
    eye = leader->GetTransform()->position + vmath::Vector3(0.0f, kEyeHeight, 0.0f);
  } else if (field.cameraPosition == nullptr || !field.cameraPosition(&eye)) {
    return false;
  }
  RayCastCallback callback(eye, this);
  scene->RayCast(vrx::collision::Ray(eye, GetHeadPosition(), mask, kCharaRayFlags), callback);
  return callback.hit;
}

// Returns whether ground was hit, and writes outHeight only in that case. The return value does
// not cover water: over water with no ground below it is false while the record has inWater set.
bool Actor::ProbeGround(const vmath::Vector3& p, float* outHeight, float up, GroundHit* record) {
  const vmath::Vector3 start(p.x, p.y + up, p.z);
  RayCastCallbackGround callback(start, this);
  if (vrx::Scene* scene = FieldScene()) {
    // The length is measured from the raised start: with p.y = 0 and up = 1 the ray ends at -999.
    const vrx::collision::Ray ray(start, vmath::Vector3(p.x, p.y + up - kProbeLength, p.z),
                                  record != nullptr ? kMaskGroundClasses : kMaskGround, kCharaRayFlags);
    scene->RayCast(ray, callback);
  }
  const RayCastCallbackGround::SlotHit& ground = callback.slots[RayCastCallbackGround::kSlotGround];
  const RayCastCallbackGround::SlotHit& water = callback.slots[RayCastCallbackGround::kSlotWater];
  const RayCastCallbackGround::SlotHit& third = callback.slots[RayCastCallbackGround::kSlotThird];
  // Has a meaning only if ground.hit is set; the uses below test that first.
  const float groundHeight = ground.kept.result.position.y;
  if (ground.hit && outHeight != nullptr) *outHeight = groundHeight;
  if (record == nullptr) return ground.hit;
  *record = GroundHit{};
  record->normal = vmath::Vector3(0.0f, 0.0f, 0.0f);
  if (ground.hit) {
    const vrx::Collider* collider = ground.kept.result.collider;
    if (collider != nullptr && collider->ownerKind == vrx::Collider::kOwnerActor) {
      record->groundActor = static_cast<vrx::Actor*>(collider->owner);
    }
    // The moving map objects' platform delta and the triangles' material records come with them.
    record->onGround = true;
    record->groundCollider = ground.kept.result.collider;
    record->normal = ground.kept.result.normal;
    record->nearThirdClass = third.hit && std::fabs(third.kept.result.position.y - groundHeight) < kThirdClassNear;
  }
  // Water counts only above the ground or where there is no ground. Ground at 1.0 with water at
  // 1.4 is in water; ground at 1.4 with water at 1.0 is not.
  if (water.hit && water.kept.result.collider != nullptr &&
      (!ground.hit || water.kept.result.position.y > groundHeight)) {
    record->inWater = true;
    record->waterCollider = water.kept.result.collider;
    record->waterPosition = water.kept.result.position;
  }
  return ground.hit;
}

// Casts down from up above p over a total distance of reach, so the lowest height tested is p.y +
// up - reach. outHeight is written only when the answer is true.
bool Actor::CheckCanStand(const vmath::Vector3& p, float* outHeight, float up, float reach) {
  const vmath::Vector3 start(p.x, p.y + up, p.z);
  CheckCanStandRayCastCallback callback(start, this);
  if (vrx::Scene* scene = GetScene()) {
    const vrx::collision::Ray ray(start, vmath::Vector3(p.x, p.y + up - reach, p.z), kMaskStand, kCharaRayFlags);
    scene->RayCast(ray, callback);
  }
  if (callback.standable && outHeight != nullptr) *outHeight = callback.kept.result.position.y;
  return callback.standable;
}

// Walks a capsule along the ground from one point towards another and returns in out the last
// place where it fitted. Only x and z follow the path; the height is taken from the ground at each
// step, starting from the last accepted height.
vmath::Vector3* Actor::Sweep(vmath::Vector3* out, const vmath::Vector3& from, const vmath::Vector3& to,
                             uint32_t stepsPerRadius, uint32_t collisionMask, bool* outClear) {
  const vmath::Vector3 scale = GetTransform()->scale;
  const datatable::StatusParam* row = statusParam;
  // Steps are sized by the map radius if there is one, else by the body radius; the capsule below
  // prefers them the other way round. With no row or no positive radius there is nothing to sweep,
  // and the target is returned with outClear untouched.
  const float stepRadius = row == nullptr ? 0.0f : (row->mapRadius > 0.0f ? row->mapRadius : row->radius) * scale.x;
  if (!(stepRadius > 0.0f)) {
    *out = to;
    return out;
  }
  const float radius = (row->radius > 0.0f ? row->radius : row->mapRadius) * scale.x;
  const float height = row->height * scale.y;
  vrx::Transform place;
  vrx::CapsuleCollider capsule;
  capsule.category = vrx::Collider::kCategoryActor;
  capsule.mask = collisionMask;
  capsule.radius = radius;
  capsule.height = height;
  capsule.transform = &place;
  // Lifts the capsule so that its bottom rests on the ground point. Height 1.6 and radius 0.3 give
  // 0.8; for a low, wide body of height 0.4 and radius 0.5 the radius wins, which keeps the round
  // end from sinking in.
  const vmath::Vector3 offset = colliderOffset.current + vmath::Vector3(0.0f, std::max(height * 0.5f, radius), 0.0f);
  capsule.localMatrix.col[3] = vmath::Vector4(offset, 1.0f);

  // Stays true when the walk ends for want of ground or at a drop; only a touched collider makes
  // it false. A caller that needs to know whether the target was reached must compare out with it.
  if (outClear != nullptr) *outClear = true;
  *out = from;
  const vmath::Vector3 path = to - from;
  // A path of 2.5 with a step radius of 0.5 and 2 steps per radius gives 2 * 5 = 10 steps of 0.25.
  // A path of length 0 gives no steps and leaves out at from.
  const uint32_t n = stepsPerRadius * static_cast<uint32_t>(std::ceil(vmath::Length(path) / stepRadius));
  vrx::Scene* scene = FieldScene();
  for (uint32_t i = 1; i <= n; ++i) {
    const float t = static_cast<float>(i) / static_cast<float>(n);
    const vmath::Vector3 point(from.x + t * path.x, out->y, from.z + t * path.z);
    float ground = 0.0f;
    if (!RayCastGround(scene, point, &ground, nullptr, kSweepGroundUp, kProbeLength, kMaskGround, nullptr)) break;
    // From a height of 2.0, ground at 1.4 is below the limit of 1.5 and ends the walk, while
    // ground at 1.6 is followed down.
    if (ground < out->y - kSweepMaxDrop) break;
    place.position = vmath::Vector3(point.x, ground, point.z);
    place.UpdateLocalMatrix();
    place.worldMatrix = place.localMatrix;
    if (Touches(scene, &capsule, false, nullptr)) {
      if (outClear != nullptr) *outClear = false;
      break;
    }
    *out = place.position;
  }
  return out;
}

// Despite the name, true means that the line is blocked.
bool Actor::CanAttackBetweenPoints(const vmath::Vector3& from, const vmath::Vector3& to, float radius) {
  return LineBlocked(from, to, radius, true);
}

// As with CanAttackBetweenPoints, true means blocked. The mask here has the extra bit 0x80, and no
// attack filter applies.
bool Actor::CanTurnBattleBetweenPoints(const vmath::Vector3& from, const vmath::Vector3& to, float radius) {
  return LineBlocked(from, to, radius, false);
}

vmath::Vector3* Actor::GetClosestSurfacePoint(vmath::Vector3* out, const vmath::Vector3& target, bool* outFromModel) {
  if (outFromModel != nullptr) *outFromModel = false;
  *out = GetTransform()->position;
  // Until the chara is loaded its colliders are not looked at, and its position stands as the
  // answer.
  if (!loaded.load()) return out;
  float best = 0.0f;
  bool found = false;
  for (vrx::Collider* collider : GetModelColliders()) {
    if ((collider->flags & kSurfaceColliderFlag) == 0) continue;
    const vmath::Vector3 point = collider->GetClosestPoint(target);
    const float d = vmath::LengthSqr(point - target);
    // Squared distances are enough to compare. On a tie the earlier collider is kept.
    if (found && !(d < best)) continue;
    best = d;
    *out = point;
    found = true;
  }
  if (found) {
    if (outFromModel != nullptr) *outFromModel = true;
    return out;
  }
  // Falls back to the main collider, and without one to the position set at the start.
  // outFromModel stays false in both cases.
  if (const vrx::Collider* main = GetMainCollider()) *out = main->GetClosestPoint(target);
  return out;
}

void Actor::CreateAvoidCollider() {
  if (monsterCollider != nullptr) return;
  if (kind != kCharaKindMonster) {
    // The constant is in thousandths: 450 gives a radius of 0.45 and a height of 0.9, a capsule
    // with no straight part. A constant of 0 means no avoid collider.
    const float radius = static_cast<float>(datatable::GetConstantValue(kAvoidRadiusConstant)) / 1000.0f;
    if (!(radius > 0.0f)) return;
    vrx::CapsuleCollider* avoid =
        CreateCapsuleCollider(radius, 2.0f * radius, vmath::Vector3(0.0f, 0.0f, 0.0f), kAvoidGroup, 0);
    if (avoid == nullptr) return;
    MarkAvoidCollider(avoid);
    if (AddExtraCollider(avoid)) monsterCollider = avoid;
    return;
  }
  const vrx::Collider* source = nullptr;
  for (const vrx::Collider* collider : GetModelColliders()) {
    if ((collider->flags & kAvoidSourceFlag) != 0) {
      source = collider;
      break;
    }
  }
  if (source == nullptr) return;
  float radius = 0.0f;
  // The radius stays 0 for other shapes, so the check below ends the call without a collider for
  // them.
  if (source->kind == vrx::Collider::kKindSphere) radius = static_cast<const vrx::SphereCollider*>(source)->radius;
  if (source->kind == vrx::Collider::kKindCapsule) radius = static_cast<const vrx::CapsuleCollider*>(source)->radius;
  if (!(radius > 0.0f)) return;
  auto* avoid = new vrx::SphereCollider;
  avoid->radius = radius + kAvoidMargin;
  // Takes over the source's offset and transform, so the larger sphere moves with the same part of
  // the monster. A source radius of 1.5 gives 2.5.
  avoid->localMatrix = source->localMatrix;
  avoid->transform = source->transform;
  avoid->owner = this;
  avoid->ownerKind = vrx::Collider::kOwnerActor;
  avoid->group = kAvoidGroup;
  avoid->mask = 0;
  MarkAvoidCollider(avoid);
  if (AddExtraCollider(avoid)) monsterCollider = avoid;
}

void Actor::DestroyAvoidCollider() {
  if (monsterCollider == nullptr) return;
  // Taken out of the extra colliders before the pointer is cleared, after which
  // CreateAvoidCollider may make a new one.
  RemoveExtraCollider(monsterCollider);
  monsterCollider = nullptr;
}

}  // namespace tenvo::chara
