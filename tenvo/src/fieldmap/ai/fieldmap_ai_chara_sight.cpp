// What the AI chara can see and reach: the status row's ranges and cones, the notice and attack
// tests, the monster-area tests, and the line tests against the field scene with their hit filter.
#include <algorithm>
#include <cfloat>
#include <cmath>

#include "battle/manager/battle_manager.h"
#include "battle/combat/battle_object.h"
#include "chara/actor/chara_actor.h"
#include "core/collision/collision_collider.h"
#include "core/collision/collision_ray.h"
#include "core/scene/scene.h"
#include "core/math/vrx_math.h"
#include "core/math/vrx_transform.h"
#include "datatable/chara/datatable_battle.h"
#include "fieldmap/ai/fieldmap_ai_chara.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "fieldmap/actors/fieldmap_monster_area_actor.h"
#include "fieldmap/scene/fieldmap_scene.h"
#include "savedata/savedata_manager.h"

namespace tenvo::fieldmap {
namespace {

// The status letter 'N': the chara notices nothing.
constexpr uint32_t kStatusNoNotice = 0x8000;
// This is the floor of the attack range, and also the answer GetAttackRange gives when the chara
// or its status row is missing.
constexpr float kMinAttackRange = 1.0f;
constexpr float kAttackRangeInset = 0.25f;
// A follower's line of attack: its clearance and the leader in the way.
constexpr float kFollowerLineRadius = 0.6f;
// The sweep toward the target: its length, its steps per radius and the colliders that stop it.
constexpr float kSweepLength = 3.0f;
constexpr uint32_t kSweepSteps = 1;
constexpr uint32_t kSweepMaskMonster = 0x80000090u;
constexpr uint32_t kSweepMaskFollower = 0x80000010u;
// Line tests: the height the points are raised by, the colliders seen and the ray categories.
constexpr float kLineRaise = 1.0f;
// One or more of these low four flag bits lets a line test meet charas: IsHitLine then adds
// kLineMaskCharas to its mask and switches to kLineCategoriesCharas.
constexpr uint32_t kLineCharaFilters = 0xF;
constexpr uint32_t kLineGroup80 = 0x80;
constexpr uint32_t kLineMask = 0x80000050u;
constexpr uint32_t kLineMaskCharas = 0x40000000u;
constexpr uint32_t kLineCategories = 0x5;
constexpr uint32_t kLineCategoriesCharas = 0x7;
constexpr float kMaxSweptRadius = 0.5f;
// IsHitLine uses this in two ways: as a margin between squared distances when a ray competes with
// the swept contact, and as a plain length when the reported position is moved back along the
// line.
constexpr float kRefineMargin = 0.05f;
// The collider flag that keeps a collider out of line tests, and the group bit of a chara collider
// that always blocks.
constexpr uint32_t kColliderNoLine = 0x8;
constexpr uint32_t kGroupAlwaysBlocks = 0x80000000u;

vmath::Vector3 RaisedLine(const vmath::Vector3& p) { return vmath::Vector3(p.x, p.y + kLineRaise, p.z); }

vrx::Scene* FieldSceneOfAi() {
  Manager* field = Manager::GetInstance();
  return field != nullptr ? field->GetScene() : nullptr;
}

// A collider owned by something other than an actor gives null, which IsBlockingActor in turn
// treats as an obstacle that blocks.
const vrx::Actor* OwnerActor(const vrx::Collider* collider) {
  return collider != nullptr && collider->ownerKind == vrx::Collider::kOwnerActor
             ? static_cast<const vrx::Actor*>(collider->owner)
             : nullptr;
}

// Counts a ray hit only when it blocks; with a position asked for, keeps the blocking hit nearest
// to the chara tested for.
class AiLineCallback : public vrx::SceneRayCastCallback {
 public:
  AiLineCallback(const chara::Actor* self_, uint32_t flags_, vmath::Vector3* hitPos_)
      : self(self_), flags(flags_), hitPos(hitPos_) {}

  void OnHit(vrx::Actor* actor, vrx::Collider* collider, const vrx::collision::HitResult& result) override {
    // The filter runs before anything is recorded, so a hit that does not block changes neither
    // the flag nor the position.
    if (!AiChara::IsBlockingActor(actor, collider, flags, self)) return;
    hit = true;
    // Without a chara to measure from, the hit still counts but the caller's position is left
    // unwritten.
    if (hitPos == nullptr || self == nullptr) return;
    const float distance = vmath::LengthSqr(result.position - const_cast<chara::Actor*>(self)->GetTransform()->position);
    if (distance < bestDistance) {
      bestDistance = distance;
      *hitPos = result.position;
    }
  }

  float bestDistance = FLT_MAX;
  const chara::Actor* self;
  uint32_t flags;
  vmath::Vector3* hitPos;
  bool hit = false;
};

// The first blocking ray hit from `from` to `to`.
bool FirstRayHit(vrx::Scene* scene, const vmath::Vector3& from, const vmath::Vector3& to, uint32_t mask,
                 uint32_t categories, uint32_t flags, const chara::Actor* ignore, vmath::Vector3* out) {
  // This ranks hits by their distance from the start of the ray, unlike AiLineCallback, which
  // measures from the chara.
  struct Nearest : vrx::SceneRayCastCallback {
    void OnHit(vrx::Actor* actor, vrx::Collider* collider, const vrx::collision::HitResult& result) override {
      if (!AiChara::IsBlockingActor(actor, collider, flags, ignore)) return;
      const float distance = vmath::LengthSqr(result.position - origin);
      if (distance < best) {
        best = distance;
        position = result.position;
      }
    }
    vmath::Vector3 origin;
    uint32_t flags = 0;
    const chara::Actor* ignore = nullptr;
    float best = FLT_MAX;
    vmath::Vector3 position;
  } nearest;
  nearest.origin = from;
  nearest.flags = flags;
  nearest.ignore = ignore;
  scene->RayCast(vrx::collision::Ray(from, to, mask, categories), nearest);
  // The distance is still FLT_MAX when no blocking hit came in; the output is then left untouched.
  if (!(nearest.best < FLT_MAX)) return false;
  *out = nearest.position;
  return true;
}

}  // namespace

float AiChara::GetMoveSpeed(const vmath::Vector3* destination) const {
  (void)destination;
  return chara != nullptr && chara->statusParam != nullptr ? chara->statusParam->moveSpeed : 0.0f;
}

bool AiChara::CanNotice() const {
  return chara == nullptr || chara->statusParam == nullptr || (chara->statusParam->letters & kStatusNoNotice) == 0;
}

// The row's reach grows with the chara's x scale and is then shortened by the inset. A reach of 2
// at scale 1.5 gives 3 - 0.25 = 2.75, while a reach of 1 at scale 1 gives 0.75 and is lifted to
// the floor of 1.
float AiChara::GetAttackRange() const {
  if (chara == nullptr || chara->statusParam == nullptr) return kMinAttackRange;
  const float reach = chara->statusParam->attackReach * const_cast<chara::Actor*>(chara)->GetTransform()->scale.x;
  return std::max(kMinAttackRange, reach - kAttackRangeInset);
}

// The row holds degrees and the result is in radians. The angle is used whole against GetAngleTo,
// while CheckTargetInRange takes half of its own row angle.
float AiChara::GetViewAngle() const {
  return chara != nullptr && chara->statusParam != nullptr ? chara->statusParam->attackAngle * vrx::kDegreesToRadians
                                                            : 0.0f;
}

// Runs the requested tests in the order range, angle, line, and stops at the first that fails, so
// the costly scene query comes last. The checked bits report which tests really ran, not which
// passed. The distance and height outputs are written only by the range test, so a caller that
// leaves out kCheckRange must not read them.
bool AiChara::CheckTargetInRange(const chara::Actor* other, uint32_t checks, float extraRange, float extraAngle,
                                 float* outDistance, bool* outHeightOk, uint32_t* outChecked) {
  uint32_t checked = 0;
  bool inRange = chara != nullptr && other != nullptr;
  const datatable::StatusParam* row = inRange ? chara->statusParam : nullptr;
  if (inRange && (checks & kCheckRange) != 0) {
    checked |= kCheckRange;
    bool heightOk = false;
    const float distance = chara->GetSurfaceDistanceXZ(*other, &heightOk);
    if (outDistance != nullptr) *outDistance = distance;
    if (outHeightOk != nullptr) *outHeightOk = heightOk;
    // A notice range of 8 with 2 extra reaches to 10. Without a status row only the extra range
    // remains. A target at an unsuitable height fails however near it is.
    const float limit = extraRange + (row != nullptr ? row->noticeRange : 0.0f);
    inRange = heightOk && !(distance > limit);
  }
  // The transform is null once the range test has failed, so each later read of it has to stay
  // behind the inRange test.
  const vrx::Transform* own = inRange ? chara->GetTransform() : nullptr;
  const vmath::Vector3 otherPosition = inRange ? const_cast<chara::Actor*>(other)->GetTransform()->position
                                               : vmath::Vector3(0.0f, 0.0f, 0.0f);
  if (inRange && (checks & kCheckAngle) != 0) {
    checked |= kCheckAngle;
    const vmath::Vector3 facing = vmath::Rotate(own->rotation, vmath::Vector3(0.0f, 0.0f, 1.0f));
    vmath::Vector3 toOther = otherPosition - own->position;
    const float length = vmath::Length(toOther);
    if (length > 0.0f) toOther = toOther / length;
    // Rounding can push the dot product of two unit vectors just past 1, where acos would return
    // NaN, hence the clamp.
    const float angle = std::acos(std::clamp(vmath::Dot(facing, toOther), -1.0f, 1.0f));
    // The row angle spans the whole cone, so half of it counts on each side, and the extra angle
    // is added per side: 90 degrees with 10 extra allows 55 degrees off the facing direction.
    const float limit = ((row != nullptr ? row->noticeAngle : 0.0f) * 0.5f + extraAngle) * vrx::kDegreesToRadians;
    inRange = !(angle > limit);
  }
  if (inRange && (checks & kCheckLine) != 0) {
    checked |= kCheckLine;
    // Radius 0 selects the thin ray, and with no flags another chara stops it only if its collider
    // carries the always-blocks group bit.
    inRange = !IsHitLine(own->position, otherPosition, chara, 0.0f, 0, nullptr);
  }
  if (outChecked != nullptr) *outChecked = checked;
  return inRange;
}

// Tests the current target for an attack rather than for noticing. The requested tests are
// independent, and the first failure ends the call. Nothing is written to the chara, so a caller
// may ask repeatedly with different check bits.
bool AiChara::CanSeeTarget(uint32_t checks) {
  if (!CanNotice() || target == nullptr || chara == nullptr) return false;
  const vmath::Vector3 own = chara->GetTransform()->position;
  const vmath::Vector3 aim = target->GetTransform()->position;
  if ((checks & kCheckRange) != 0) {
    const WorkAttack* work = GetWorkAttack();
    // Without attack work the scale is 0, so the range test then passes only when the surfaces
    // touch or overlap.
    const float scale = work != nullptr ? work->rangeScale : 0.0f;
    if (chara->GetHorizontalSurfaceDistance(*target, nullptr) > GetAttackRange() * scale) return false;
  }
  if ((checks & kCheckAngle) != 0) {
    const vmath::Vector3 flat(aim.x - own.x, 0.0f, aim.z - own.z);
    if (chara->GetAngleTo(flat, true) > GetViewAngle() && CanTurn()) return false;
  }
  if ((checks & kCheckLine) != 0) {
    // A monster sweeps its own collision radius and ignores ordinary charas on the line. A
    // follower uses the fixed clearance and also counts the player chara as an obstacle.
    const float radius = isMonster ? chara->GetCollisionRadius() : kFollowerLineRadius;
    if (IsHitLine(own, aim, chara, radius, isMonster ? 0 : kLineLeader, nullptr)) return false;
  }
  if ((checks & kCheckSweep) != 0) {
    const vmath::Vector3 toTarget = aim - own;
    const float length = vmath::Length(toTarget);
    const vmath::Vector3 direction = length > 0.0f ? toTarget / length : toTarget;
    vmath::Vector3 reached;
    bool clear = true;
    // The sweep stops at the target if that is nearer than the maximum length: a target 8 away is
    // swept for 3, one 2 away for 2. This checks the room for the first steps, not the whole way.
    chara->Sweep(&reached, own, own + direction * std::min(kSweepLength, length), kSweepSteps,
                 isMonster ? kSweepMaskMonster : kSweepMaskFollower, &clear);
    if (!clear) return false;
  }
  if ((checks & kCheckInterval) != 0) {
    const WorkAttack* work = GetWorkAttack();
    const savedata::Manager* save = savedata::Manager::GetInstance();
    if (work == nullptr || save == nullptr) return false;
    const int32_t code = chara->battleObject != nullptr ? chara->battleObject->CheckFieldAction(true)
                                                        : battle::Object::kFieldActionNone;
    // The clamp keeps the index inside the interval table whatever code comes back; a negative
    // code uses entry 0.
    const int32_t entry = std::clamp(code, 0, static_cast<int32_t>(savedata::GameState::kAttackIntervalCount) - 1);
    if (work->attackInterval > save->gameState.attackIntervals[entry]) return false;
  }
  return true;
}

// A chara without a monster area is in no area, so a candidate search with kCandidateInArea finds
// nothing for it.
bool AiChara::IsInArea(const chara::Actor* other) const {
  if (other == nullptr || chara == nullptr || chara->monsterArea == nullptr) return false;
  return chara->monsterArea->IsInsideArea(const_cast<chara::Actor*>(other)->GetTransform()->position, 0.0f);
}

bool AiChara::IsSelfInArea() const { return IsInArea(chara); }

// False does not mean the target is within reach: it is also the answer when there is no target or
// when the heights do not match.
bool AiChara::IsTargetOutOfReach(float scale) const {
  if (target == nullptr || chara == nullptr) return false;
  bool heightOk = false;
  const float distance = chara->GetSurfaceDistanceXZ(*target, &heightOk);
  return heightOk && distance > GetAttackRange() * scale;
}

// Decides whether one hit interrupts a line, and serves the ray, the swept volume and the refining
// rays alike. The order matters: the collider's opt-out flag wins over everything, then whatever
// is not a chara blocks, and the flags are consulted last. With no flags set, an ordinary chara
// lets the line through.
bool AiChara::IsBlockingActor(const vrx::Actor* hitActor, const vrx::Collider* collider, uint32_t flags,
                              const chara::Actor* self) {
  if (collider != nullptr && (collider->flags & kColliderNoLine) != 0) return false;
  if (hitActor == nullptr || hitActor->GetTypeHash() != chara::Actor::kTypeHash) return true;
  // Without a chara to compare with, no chara blocks, not even one with the always-blocks bit,
  // because this return comes before that test.
  if (self == nullptr || hitActor == self) return false;
  if (collider != nullptr && (collider->group & kGroupAlwaysBlocks) != 0) return true;
  const auto* hitChara = static_cast<const chara::Actor*>(hitActor);
  const bool hitMonster = hitChara->kind == chara::kCharaKindMonster;
  const bool selfMonster = self->kind == chara::kCharaKindMonster;
  if ((flags & kLineLeader) != 0 && hitChara->kind == chara::kCharaKindPlayer) return true;
  if ((flags & kLineKind0) != 0 && hitChara->kind == chara::kCharaKindNpc) return true;
  if ((flags & kLineOtherSide) != 0 && hitMonster != selfMonster) return true;
  if ((flags & kLineSameSide) != 0 && hitMonster == selfMonster) return true;
  return false;
}

// Returns true when something blocks the line. Radius 0 or less casts a single ray; a larger
// radius sweeps a volume along the line and, if a position is wanted, refines it with rays.
// Reported positions lie on the raised line, not at the height of the points passed in.
bool AiChara::IsHitLine(vmath::Vector3 from, vmath::Vector3 to, const chara::Actor* ignore, float radius,
                        uint32_t flags, vmath::Vector3* hitPos) const {
  vrx::Scene* scene = FieldSceneOfAi();
  // Without a field scene the line counts as clear.
  if (scene == nullptr) return false;
  from = RaisedLine(from);
  to = RaisedLine(to);
  const bool charaFilters = (flags & kLineCharaFilters) != 0;
  uint32_t mask = kLineGroup80;
  if ((flags & kLineGroup80Only) == 0) {
    // The parts are combined: for a monster with chara filters the mask becomes 0xC00000D0, and
    // for a follower without them it stays 0x80000050. kLineGroup80Only replaces the mask
    // altogether but does not affect the categories.
    mask = kLineMask | (charaFilters ? kLineMaskCharas : 0) | (isMonster ? kLineGroup80 : 0);
  }
  const uint32_t categories = charaFilters ? kLineCategoriesCharas : kLineCategories;

  if (!(radius > 0.0f)) {
    AiLineCallback callback(ignore, flags, hitPos);
    scene->RayCast(vrx::collision::Ray(from, to, mask, categories), callback);
    return callback.hit;
  }

  // Wide charas are tested with a limited radius: 0.8 is swept as 0.5.
  const float swept = std::min(radius, kMaxSweptRadius);
  vrx::Transform place;
  vrx::SphereCollider sphere;
  vrx::CapsuleCollider capsule;
  vrx::Collider* probe = &sphere;
  const vmath::Vector3 axis = to - from;
  const float length = vmath::Length(axis);
  place.position = length > 0.0f ? (from + to) * 0.5f : from;
  place.UpdateLocalMatrix();
  // This transform stands alone outside the scene, so its world matrix is copied from the local
  // one by hand. That must happen before the probe is updated, as the bounds used for gathering
  // depend on it.
  place.worldMatrix = place.localMatrix;
  if (length > 0.0f) {
    capsule.radius = swept;
    // The height includes both rounded ends, so their centres fall on the two end points: a line
    // of 4 with radius 0.5 gives a height of 5.
    capsule.height = length + 2.0f * swept;
    capsule.axis = vrx::kAxisCustom;
    capsule.customAxis = axis / length;
    probe = &capsule;
  } else {
    sphere.radius = swept;
  }
  probe->category = vrx::Collider::kCategoryActor;
  probe->mask = mask;
  probe->transform = &place;
  probe->Update();

  vrx::Array<vrx::Collider*> colliders;
  scene->GatherStaticActorColliders(colliders, &probe->bounds);
  vrx::Array<vrx::Scene::HitTestPair> pairs;
  for (vrx::Collider* collider : colliders) {
    // The pairs are built by hand here, so the disabled flag and the group mask have to be checked
    // here as well.
    if (collider == probe || (collider->flags & vrx::Collider::kFlagDisabled) != 0 || (collider->group & mask) == 0) {
      continue;
    }
    vrx::Scene::HitTestPair pair;
    pair.first = probe;
    pair.second = collider;
    pairs.PushBack(pair);
  }
  if (pairs.IsEmpty()) return false;
  bool blocked = false;
  float nearest = FLT_MAX;
  vmath::Vector3 contact = from;
  scene->HitTestPairs(
      pairs,
      [&](vrx::Collider* a, vrx::Collider* b, const vrx::collision::HitResult& hit, bool) {
        // The probe may come as either half of the pair.
        const vrx::Collider* obstacle = a == probe ? b : a;
        if (!IsBlockingActor(OwnerActor(obstacle), obstacle, flags, ignore)) return;
        blocked = true;
        const float distance = vmath::LengthSqr(hit.position - from);
        if (distance < nearest) {
          nearest = distance;
          contact = hit.position;
        }
      },
      0, false);
  // A caller that only wants yes or no ends here. For the others the final position is moved back
  // along the line by the swept radius less the margin, 0.45 for a radius of 0.5.
  if (!blocked || hitPos == nullptr) return blocked;
  if (!(length > 0.0f)) {
    *hitPos = from;
    return true;
  }
  // Rays along the line find a nearer face than the contact of the swept volume.
  const vmath::Vector3 direction = axis / length;
  // This is the horizontal perpendicular of the line: direction (0, 0, 1) gives (1, 0, 0). For a
  // vertical line it is zero, and the two outer rays then coincide.
  vmath::Vector3 side(direction.z, 0.0f, -direction.x);
  const float sideLength = vmath::Length(side);
  side = sideLength > 0.0f ? side / sideLength * swept : side;
  const vmath::Vector3 up(0.0f, swept, 0.0f);
  const vmath::Vector3 offsets[] = {vmath::Vector3(0.0f, 0.0f, 0.0f), side + up, up - side};
  const float contactDistance = vmath::LengthSqr(contact - from);
  // The centre ray is tried first, then the two upper side rays. The first one that beats the
  // contact is taken, which need not be the nearest of the three.
  for (const vmath::Vector3& offset : offsets) {
    vmath::Vector3 ray;
    if (FirstRayHit(scene, from + offset, to + offset, mask, categories, flags, ignore, &ray) &&
        vmath::LengthSqr(ray - from) + kRefineMargin < contactDistance) {
      contact = ray;
      break;
    }
  }
  *hitPos = contact - direction * (swept - kRefineMargin);
  return true;
}

}  // namespace tenvo::fieldmap
