// The battle chara's geometric questions against the field's collision and the battle's
// navigation grid: sight, straight moves, standing points, temporary warps, the knock-back motion
// and the followers' reset. Each query places a collider on the stack and tests it where it
// stands; nothing is allocated.
#include <algorithm>
#include <cmath>

#include "battle/manager/battle_manager.h"
#include "battle/manager/battle_script_command.h"
#include "battle/field/battle_turn_area_actor.h"
#include "battleflow/chara/battleflow_chara.h"
#include "battleflow/hud/battleflow_sepith_controller.h"
#include "chara/actor/chara_actor.h"
#include "chara/model/chara_effect_controller.h"
#include "chara/motion/chara_option_controller.h"
#include "core/collision/collision_collider.h"
#include "core/debug/debug_print.h"
#include "core/scene/scene.h"
#include "core/math/vrx_transform.h"
#include "datatable/chara/datatable_battle.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "fieldmap/scene/fieldmap_scene.h"
#include "script/manager/script_thread.h"

namespace tenvo::battle {
namespace {

// Half-width of the line-of-sight capsule in CanSeeTarget. An obstacle this close to the straight
// line already blocks it, not just one on the line.
constexpr float kSightRadius = 0.3f;
constexpr float kSweepRadius = 0.3f;
// A share of GetLowHeight, not a distance: with a low height of 1.5 the sweep starts 1.2 above the
// chara's position.
constexpr float kSweepLift = 0.8f;
constexpr uint32_t kSweepStepsPerRadius = 2;
constexpr float kGroundUp = 1.5f;
constexpr float kGroundDown = 1000.0f;
// FindStandPositionAlong advances by this much and tests the chara's collider at each stop, so a
// larger step could jump over a thin obstacle.
constexpr float kWalkStep = 0.1f;
constexpr float kWalkMaxDrop = 1.0f;
constexpr float kAroundGap = 0.1f;
// One try straight ahead plus five pairs to either side. The count is tied to the divisor 5 in
// FindStandPositionAround: the last pair lands exactly on the full spread.
constexpr int kAroundTries = 11;
constexpr float kFollowerReach = 10.0f;
constexpr float kSideTurn = 0.5235987755982988f;  // 30 degrees
constexpr float kSideDistance = 5.0f;
constexpr float kQueriesRadiansPerDegree = 0.017453292519943295f;
// Script codes: the chara the script runs for; a point relative to that chara.
constexpr uint32_t kCodeSelf = 0xFFFE;
constexpr uint32_t kCodeRelativeToSelf = 0xFFCF;
// Colliders flagged so are left out of every battle query.
constexpr uint32_t kIgnoredCollider = vrx::Collider::kFlagNoPush;

// The field's scene takes precedence over the actor's own. The actor's scene is the fallback when
// there is no field manager or it has no scene, and the result can still be null.
vrx::Scene* QueriesScene(const chara::Actor* actor) {
  if (const fieldmap::Manager* field = fieldmap::Manager::GetInstance()) {
    if (field->GetScene() != nullptr) return field->GetScene();
  }
  return actor != nullptr ? actor->GetScene() : nullptr;
}

bool QueriesIsChara(const vrx::Actor* owner) { return owner != nullptr && owner->GetTypeHash() == chara::Actor::kTypeHash; }

// A hit as the handlers see it: the obstacle's owner and the push of the probe.
struct QueriesContact {
  vrx::Actor* owner;
  vmath::Vector3 push;
};

// Places `probe` by `transform` and reports every contact with a collider of its mask, except the
// ignored ones, to `handle`. False when there is no scene to ask.
template <typename Handler>
bool QueriesHitTest(const chara::Actor* actor, vrx::Collider& probe, vrx::Transform& transform, Handler& handle) {
  // The return value only says whether the test could run. Whether anything was hit is known to
  // the handler alone, so callers read both.
  vrx::Scene* scene = QueriesScene(actor);
  if (scene == nullptr) return false;
  transform.UpdateLocalMatrix();
  // The stack transform has no parent, so its local matrix serves as the world matrix. Setting the
  // previous position to the current one leaves no movement between the two.
  transform.worldMatrix = transform.localMatrix;
  transform.previousPosition = transform.position;
  probe.transform = &transform;
  probe.category = vrx::Collider::kCategoryActor;
  probe.group = 0;
  // The bounds copied on the next line depend on this update, which in turn needs the transform
  // and its matrices set above.
  probe.Update();
  const vrx::collision::AABB box = probe.bounds;
  scene->HitTestImmediately(&probe, &box, [&probe, &handle](vrx::Actor* owner, const vrx::collision::HitResult& hit) {
    // The probe can be either side of the reported pair. The obstacle is the other side, and the
    // sign of the depth is flipped to match, so the push handed on always applies to the probe.
    const bool probePushed = hit.otherCollider == &probe;
    const vrx::Collider* obstacle = probePushed ? hit.collider : hit.otherCollider;
    if (obstacle != nullptr && (obstacle->flags & kIgnoredCollider) != 0) return;
    const vmath::Vector3 push = hit.normal * (probePushed ? hit.depth : -hit.depth);
    handle(QueriesContact{owner, push});
  });
  return true;
}

// A capsule along the segment a-b, as long as the segment (at least `minLength`), caps included: it
// reaches no further than its two ends, so what stands behind the start or beyond the end is not
// met.
void QueriesSpanCapsule(vrx::CapsuleCollider& capsule, vrx::Transform& transform, const vmath::Vector3& a,
                        const vmath::Vector3& b, float radius, float minLength) {
  const vmath::Vector3 d = b - a;
  const float length = vmath::Length(d);
  capsule.radius = radius;
  capsule.axis = vrx::kAxisCustom;
  // Two equal ends give no direction and would divide by zero, so the capsule then stands along Y
  // with the minimum length as its height.
  capsule.customAxis = length > 0.0f ? d / length : vmath::Vector3::YAxis();
  capsule.height = std::max(length, minLength);
  transform.position = (a + b) * 0.5f;
}

// The height may be used only when this returns true. Without a field manager it returns false and
// leaves the height as the caller set it.
bool QueriesGround(const chara::Actor* actor, const vmath::Vector3& point, float* height) {
  const fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  return field != nullptr &&
         field->RayCastGround(point, height, nullptr, kGroundUp, kGroundDown, Chara::kMaskGround, actor);
}

// The collider that stands for the chara in the standing tests: the map collider if it has one,
// otherwise the main collider, which callers must still check for null.
const vrx::Collider* QueriesActorCollider(const chara::Actor* actor) {
  if (actor == nullptr) return nullptr;
  return actor->mapCollider != nullptr ? actor->mapCollider : actor->GetMainCollider();
}

// Moves the actor at once. The previous position is overwritten too, so the jump does not remain
// in the transform as movement, and the refresh comes last because it has to see the new values.
void QueriesPlace(chara::Actor* actor, const vmath::Vector3& position) {
  vrx::Transform* transform = actor->GetTransform();
  transform->position = position;
  transform->previousPosition = position;
  actor->RefreshTransform();
}

}  // namespace

// Prefers the row's radius and falls back to mapRadius; GetColliderRadius prefers them the other
// way round. With radius 0.5, mapRadius 0.4 and scale 2 this gives 1.0 and the other 0.8. Without
// a row both give 0.
float Chara::GetBodyRadius() const {
  const datatable::StatusParam* row = actor != nullptr ? actor->statusParam : nullptr;
  if (row == nullptr) return 0.0f;
  return (row->radius > 0.0f ? row->radius : row->mapRadius) * actor->GetTransform()->scale.x;
}

float Chara::GetColliderRadius() const {
  const datatable::StatusParam* row = actor != nullptr ? actor->statusParam : nullptr;
  if (row == nullptr) return 0.0f;
  return (row->mapRadius > 0.0f ? row->mapRadius : row->radius) * actor->GetTransform()->scale.x;
}

// The midpoint between the row's two heights, scaled: height 1.0 and centerHeight 2.0 at scale 1
// give 1.5. The sight and straight-move capsules are raised by it so that they do not run along
// the ground.
float Chara::GetCenterHeight() const {
  const datatable::StatusParam* row = actor != nullptr ? actor->statusParam : nullptr;
  if (row == nullptr) return 0.0f;
  return actor->GetTransform()->scale.y * (row->height + row->centerHeight) * 0.5f;
}

float Chara::GetLowHeight() const {
  const datatable::StatusParam* row = actor != nullptr ? actor->statusParam : nullptr;
  return row != nullptr ? row->height * actor->GetTransform()->scale.y : 0.0f;
}

// Runs a thin capsule from the chara's centre height at `from` to the target, or to `point` when
// there is no target actor, and returns true if nothing that counts as an obstacle touches it.
bool Chara::CanSeeTarget(const datatable::SkillParam* skill, vmath::Vector3 from, const Chara* target,
                         const vmath::Vector3* point, uint32_t sightFlags) const {
  const chara::Actor* targetActor = target != nullptr ? target->actor : nullptr;
  vmath::Vector3 aim(0.0f, 0.0f, 0.0f);
  if (targetActor != nullptr) {
    aim = target->actor->GetTransform()->position;
  } else if (point != nullptr) {
    aim = *point;
  }
  // The low two bits of the skill's flags relax the test: 0x3 skips it altogether, 0x2 lets the
  // line pass through charas but not through anything else.
  const uint32_t skillSight = skill != nullptr ? skill->useFlags & 0x3 : 0;
  if (skillSight == 0x3) return true;
  // Bit 0 of the sight flags asks for the world and bit 1 for charas. With neither set there is
  // nothing to be blocked by, so the answer is true.
  const uint32_t mask = ((sightFlags & 0x1) != 0 ? kMaskWorld : 0) | ((sightFlags & 0x2) != 0 ? kMaskCharas : 0);
  if (mask == 0) return true;
  const float h = GetCenterHeight();
  const float targetHeight = target != nullptr ? target->GetCenterHeight() : h;
  const vmath::Vector3 a(from.x, from.y + h, from.z);
  // The far end is raised by the larger of the two centre heights: with 1.0 for this chara and 0.6
  // for the target it lies 1.0 above the target's position, so a low target does not pull the line
  // down into the ground.
  const vmath::Vector3 b(aim.x, aim.y + std::max(targetHeight, h), aim.z);
  vrx::Transform transform;
  vrx::CapsuleCollider capsule;
  capsule.mask = mask;
  QueriesSpanCapsule(capsule, transform, a, b, kSightRadius, 0.0f);
  const bool charasPass = skill != nullptr && ((skill->targetShape & kShapeMoveLine) == kShapeMoveLine || skillSight == 0x2);
  bool blocked = false;
  auto handle = [&](const QueriesContact& contact) {
    // An obstacle that is not a chara, or has no owner, blocks in every case. The target and the
    // chara itself overlap the ends of the capsule and must not count.
    if (!QueriesIsChara(contact.owner)) {
      blocked = true;
    } else if (!charasPass && contact.owner != targetActor && contact.owner != actor) {
      blocked = true;
    }
  };
  // Without a scene nothing could be tested, and the target counts as not visible.
  if (!QueriesHitTest(actor, capsule, transform, handle)) return false;
  return !blocked;
}

// Tests the whole path at once with a capsule as wide as the chara's collider. The minimum length
// of one radius keeps a very short move from shrinking the probe to nothing. `ignore` may be null;
// it then matches no chara.
bool Chara::CanMoveDirect(vmath::Vector3 from, vmath::Vector3 to, const chara::Actor* ignore, uint32_t mask) const {
  const float h = GetCenterHeight();
  from.y += h;
  to.y += h;
  const float radius = GetColliderRadius();
  vrx::Transform transform;
  vrx::CapsuleCollider capsule;
  capsule.mask = mask;
  QueriesSpanCapsule(capsule, transform, from, to, radius, radius);
  bool blocked = false;
  auto handle = [&](const QueriesContact& contact) {
    if (!QueriesIsChara(contact.owner) || (contact.owner != ignore && contact.owner != actor)) blocked = true;
  };
  if (!QueriesHitTest(actor, capsule, transform, handle)) return false;
  return !blocked;
}

bool Chara::IsNavigationCellFree(const vmath::Vector3& pos, const vrx::SceneNavigationPath::Node** outNode) {
  // Cleared before the early returns, so the caller never reads a stale node. Further down the
  // node is handed out even when it is blocked or marked and the answer is false.
  if (outNode != nullptr) *outNode = nullptr;
  const Manager* manager = Manager::GetInstance();
  const vrx::SceneNavigationPath* path = manager != nullptr ? manager->turnAreaInfo.path : nullptr;
  if (path == nullptr || path->GetWidth() <= 0 || path->GetDepth() <= 0) return false;
  // A position outside the grid is judged by the nearest edge cell: column 23 of a grid 20 wide
  // becomes 19. Staying inside the battle area is a separate test in CanStandPosition.
  const int32_t x = std::clamp(path->GetCellX(pos.x), 0, path->GetWidth() - 1);
  const int32_t z = std::clamp(path->GetCellZ(pos.z), 0, path->GetDepth() - 1);
  const vrx::SceneNavigationPath::Node* node = path->FindNode(x, pos.y, z, manager->turnAreaInfo.heightTolerance);
  if (outNode != nullptr) *outNode = node;
  if (node == nullptr || node->IsBlocked()) return false;
  // A nonzero mark in the manager's route context makes the cell count as taken, even if the node
  // itself is not blocked.
  return vrx::SceneNavigationPath::GetMark(manager->routeContext, *node) == 0;
}

// Runs the area and grid tests first and then places a copy of the chara's collider at `pos`. Any
// failed step, including a missing actor, area, collider or scene, gives false. The margin widens
// only the battle area test, not the collider.
bool Chara::CanStandPosition(vmath::Vector3 pos, uint32_t mask, float margin, bool skipNavigationTest,
                             bool testBattleArea) const {
  if (actor == nullptr) return false;
  const float grown = margin + GetColliderRadius();
  if (testBattleArea) {
    const TurnAreaActor* area = GetBattleArea();
    if (area == nullptr || !area->IsInside(pos, grown)) return false;
  }
  // The grid is asked only when charas are part of the mask; a test against the world alone skips
  // it.
  if (!skipNavigationTest && (mask & kMaskCharas) != 0 && !IsNavigationCellFree(pos)) return false;
  const vrx::Collider* source = QueriesActorCollider(actor);
  if (source == nullptr) return false;
  vrx::SphereCollider sphere;
  vrx::CapsuleCollider capsule;
  vrx::CylinderCollider cylinder;
  vrx::Collider* probe = nullptr;
  // The shape is copied into a local collider because the probe needs its own mask and transform,
  // and the live collider must stay where it is. A new collider kind needs its own case here,
  // otherwise no position passes.
  switch (source->kind) {
    case vrx::Collider::kKindSphere:
      sphere.radius = static_cast<const vrx::SphereCollider*>(source)->radius;
      probe = &sphere;
      break;
    case vrx::Collider::kKindCapsule: {
      const auto* shape = static_cast<const vrx::CapsuleCollider*>(source);
      capsule.radius = shape->radius;
      capsule.height = shape->height;
      capsule.axis = shape->axis;
      capsule.customAxis = shape->customAxis;
      probe = &capsule;
      break;
    }
    case vrx::Collider::kKindCylinder: {
      const auto* shape = static_cast<const vrx::CylinderCollider*>(source);
      cylinder.radius = shape->radius;
      cylinder.height = shape->height;
      cylinder.axis = shape->axis;
      cylinder.customAxis = shape->customAxis;
      probe = &cylinder;
      break;
    }
    default:
      VRX_LOG(3, kMessageColliderTypeInvalid);
      return false;
  }
  // Carries over the collider's offset from the actor's origin. Together with the scale set below,
  // the probe sits relative to `pos` as the real one sits relative to the actor.
  probe->localMatrix = source->localMatrix;
  probe->mask = mask;
  vrx::Transform transform;
  transform.position = pos;
  transform.scale = actor->GetTransform()->scale;
  bool blocked = false;
  auto handle = [&](const QueriesContact& contact) {
    if (contact.owner != actor) blocked = true;
  };
  if (!QueriesHitTest(actor, *probe, transform, handle)) return false;
  return !blocked;
}

// Pushes the chara's current position out of the world geometry. True means it overlapped
// something and `out` holds the corrected point. When nothing overlaps the result is false and
// `out` is untouched; without a collider it is false and `out` is the current position.
bool Chara::GetSafetyStandPosition(float radius, vmath::Vector3& out) const {
  if (actor == nullptr) return false;
  const vrx::Collider* source = QueriesActorCollider(actor);
  const vmath::Vector3 position = actor->GetTransform()->position;
  if (source == nullptr) {
    out = position;
    return false;
  }
  const vmath::Vector3 centre = source->localMatrix.GetTranslation();
  vrx::Transform transform;
  vrx::CapsuleCollider capsule;
  capsule.mask = kMaskWorld;
  capsule.radius = radius;
  capsule.height = GetLowHeight();
  capsule.axis = vrx::kAxisY;
  transform.position = position + centre;
  vmath::Vector3 moved = transform.position;
  bool found = false;
  auto handle = [&](const QueriesContact& contact) {
    // Pushes from several contacts add up: (0.2, 0, 0) and (0, 0, 0.1) move the point by (0.2, 0,
    // 0.1). The result is not tested again.
    moved += contact.push;
    found = true;
  };
  if (!QueriesHitTest(actor, capsule, transform, handle) || !found) return false;
  // The probe was centred on the collider, so its offset is taken off again to get back to the
  // actor's origin before the ground is looked up.
  out = moved - centre;
  float ground = out.y;
  if (QueriesGround(actor, out, &ground)) out.y = ground;
  return true;
}

// A temporary move that RestorePlacement takes back. Only the first call stores the origin, so
// after several calls in a row the chara still returns to where it stood before the first.
void Chara::PlaceAt(const vmath::Vector3& position) {
  if (actor == nullptr) return;
  const vmath::Vector3 from = actor->GetTransform()->position;
  if (!placed) {
    placedFrom = from;
    placed = true;
  }
  float offset = 0.0f;
  float ground = 0.0f;
  // Charas with this flag keep their height above the ground: at y 3 over ground at 1 the offset
  // is 2, and over ground at 4 they are placed at 6. Others are set on the ground itself.
  if ((actor->charaFlags & kCharaFlagKeepHeight) != 0 && QueriesGround(actor, from, &ground)) offset = from.y - ground;
  vmath::Vector3 to = position;
  if (QueriesGround(actor, to, &ground)) to.y = ground + offset;
  QueriesPlace(actor, to);
}

void Chara::RestorePlacement() {
  if (actor == nullptr || !placed) return;
  placed = false;
  QueriesPlace(actor, placedFrom);
}

// Leaves `out` untouched without an actor or scene. Only the start is lifted; `to` is used as
// given, and the result is the sphere's position, not dropped to the ground.
void Chara::SweepToward(vmath::Vector3& out, const vmath::Vector3& to) const {
  vrx::Scene* scene = QueriesScene(actor);
  if (actor == nullptr || scene == nullptr) return;
  vmath::Vector3 from = actor->GetTransform()->position;
  from.y += kSweepLift * GetLowHeight();
  out = scene->SweepSphere(from, to, kSweepRadius, kMaskWorld, nullptr, kSweepStepsPerRadius, {}, nullptr, -1);
}

void Chara::GetDestinationPosition(vmath::Vector3& out) const {
  // The offset is what WarpBy stores and UndoWarp clears. At exactly zero the target position is
  // returned unchanged, without looking for ground.
  if (destinationOffset.x == 0.0f && destinationOffset.y == 0.0f && destinationOffset.z == 0.0f) {
    out = targetPos;
    return;
  }
  // The height comes from where the chara now stands and not from the target position plus offset.
  // It is the starting height for the ground lookup and stays if no ground is found.
  const float y = actor != nullptr ? actor->GetTransform()->position.y : targetPos.y;
  out = vmath::Vector3(targetPos.x + destinationOffset.x, y, targetPos.z + destinationOffset.z);
  float ground = out.y;
  if (QueriesGround(actor, out, &ground)) out.y = ground;
}

// Walks from `start` in small steps and returns the last point where the chara can stand. `dir`
// must be of unit length, as the steps are scaled by it. False means the start itself is unusable,
// and `out` is then untouched.
bool Chara::FindStandPositionAlong(const vmath::Vector3& start, const vmath::Vector3& dir, float maxDistance,
                                   vmath::Vector3& out, uint32_t mask) const {
  vmath::Vector3 current = start;
  float shift = 0.0f;
  if (!CanStandPosition(current, kMaskCharas, 0.0f, true, false)) {
    // A start that touches a chara is shifted by the difference between collider and body radius,
    // 0.3 for 0.8 and 0.5, since callers may space charas by the body radius. The shift counts
    // toward the distance.
    shift = GetColliderRadius() - GetBodyRadius();
    current += dir * shift;
  }
  if (!CanStandPosition(current, mask, 0.0f, true, false)) return false;
  const float span = (maxDistance - shift) / kWalkStep;
  // Rounded up, so the walk can overshoot by less than one step: 1.05 with a shift of 0.3 leaves
  // 0.75, which makes 8 steps or 0.8. A negative rest gives no steps and the start is the result.
  const int32_t steps = span > 0.0f ? static_cast<int32_t>(std::ceil(span)) : 0;
  for (int32_t i = 0; i < steps; ++i) {
    vmath::Vector3 next = current + dir * kWalkStep;
    float ground = 0.0f;
    // Without ground under it the next point is a fall of any height.
    if (!QueriesGround(actor, next, &ground) || next.y - ground > kWalkMaxDrop) break;
    next.y = ground;
    if (!CanStandPosition(next, mask, 0.0f, true, false)) break;
    current = next;
  }
  out = current;
  return true;
}

bool Chara::FindStandPositionAround(const Chara* target, float baseAngle, float spread, float maxDistance,
                                    vmath::Vector3& out, uint32_t mask) const {
  if (target == nullptr || target->actor == nullptr) return false;
  const vmath::Vector3 centre = target->actor->GetTransform()->position;
  // The walk starts with the two bodies just short of touching, and `maxDistance` counts from
  // there, not from the target's centre.
  const float gap = GetBodyRadius() + target->GetBodyRadius() + kAroundGap;
  for (int i = 0; i < kAroundTries; ++i) {
    // Fans out from the base angle, nearest first: with a spread of 1.0 the offsets are 0, -0.2,
    // 0.2, -0.4, 0.4 and so on up to -1.0 and 1.0. The first direction that works is taken, even
    // if a later one would reach further.
    float offset = std::ceil(static_cast<float>(i) / 2.0f) / 5.0f * spread;
    if (i % 2 == 1) offset = -offset;
    const float angle = target->actor->GetYaw() + baseAngle + offset;
    const vmath::Vector3 dir(std::sin(angle), 0.0f, std::cos(angle));
    if (FindStandPositionAlong(centre + dir * gap, dir, maxDistance, out, mask)) return true;
  }
  return false;
}

// Moves the chara together with its home position, followers, effects and crystals by one
// displacement, and keeps what UndoWarp needs. Only the latest warp is remembered: the previous
// position, yaw and offset are overwritten each time.
void Chara::WarpBy(const vmath::Vector3& newPosition) {
  if (actor == nullptr) return;
  const vmath::Vector3 old = actor->GetTransform()->position;
  vmath::Vector3 next = newPosition;
  float groundNew = 0.0f;
  const bool hitNew = QueriesGround(actor, next, &groundNew);
  if ((actor->charaFlags & kCharaFlagKeepHeight) != 0) {
    float groundOld = 0.0f;
    // Keeps the height above ground: from y 3 over ground at 1 to ground at 4 gives 6. If either
    // lookup fails, the requested height stays.
    if (hitNew && QueriesGround(actor, old, &groundOld)) next.y = old.y - groundOld + groundNew;
  } else if (hitNew) {
    next.y = groundNew;
  }
  prevPos = old;
  prevYaw = actor->GetYaw();
  QueriesPlace(actor, next);
  actor->dynamicBoneReset.frames = 1;
  actor->dynamicBoneReset.mode = 1;
  // Taken after the ground correction, so everything that goes along moves by the real distance
  // and not by the requested one.
  const vmath::Vector3 displacement = next - old;
  destinationOffset = displacement;
  homePos += displacement;
  for (Chara* follower : followers) {
    if (follower == nullptr || follower->actor == nullptr) continue;
    // Each follower corrects its own height and stores its own undo data, and its followers go
    // along in turn. The recursion ends only if no chara is, directly or through others, its own
    // follower.
    follower->WarpBy(follower->actor->GetTransform()->position + displacement);
  }
  // The chara's own effects and the field's effects on it go along.
  if (actor->effectController != nullptr) actor->effectController->ShiftPositions(displacement, nullptr);
  fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  if (field != nullptr && field->effects != nullptr) field->effects->ShiftPositions(displacement, actor);
  // The crystals it dropped keep their flight where it now stands.
  if (Manager* battles = Manager::GetInstance(); battles != nullptr && battles->sepith != nullptr) {
    battles->sepith->MoveOwnedBy(actor->chrId, displacement);
  }
}

// Must follow a WarpBy, since it returns to the stored position unconditionally. Movement made
// after the warp is kept: warped from 0 to 10 and then moved to 12, the chara goes back to 0 and
// from there toward 2.
void Chara::UndoWarp() {
  if (actor == nullptr) return;
  const vmath::Vector3 displacement = destinationOffset;
  vmath::Vector3 back = actor->GetTransform()->position - displacement;
  const Manager* manager = Manager::GetInstance();
  const vrx::SceneNavigationPath* path = manager != nullptr ? manager->turnAreaInfo.path : nullptr;
  if (path != nullptr) {
    if (const vrx::SceneNavigationPath::Node* node = path->FindNearestNode(back, manager->turnAreaInfo.heightTolerance)) {
      back.y = node->height;
    }
  }
  // Set before placing, because the refresh inside QueriesPlace applies to the whole transform.
  actor->GetTransform()->rotation = vmath::Quat::RotationY(prevYaw);
  QueriesPlace(actor, prevPos);
  if ((actor->charaFlags & kCharaFlagFixedInPlace) == 0) {
    if (back.x != prevPos.x || back.z != prevPos.z) {
      vmath::Vector3 reached = prevPos;
      bool clear = false;
      // The movement made since the warp is replayed from the old position against the world, so
      // the chara stops at a wall there instead of ending up behind it.
      actor->Sweep(&reached, prevPos, back, 1, kMaskWorld, &clear);
      QueriesPlace(actor, reached);
    }
    homePos -= displacement;
  } else {
    homePos = prevPos;
  }
  for (Chara* follower : followers) {
    if (follower != nullptr) follower->UndoWarp();
  }
  // Cleared last, after the displacement has been used. From here on GetDestinationPosition
  // returns the plain target position again.
  destinationOffset = vmath::Vector3(0.0f, 0.0f, 0.0f);
}

void Chara::UpdateKnockBack(float dt) {
  // A negative duration means no motion is running. It is also how the motion is ended below, on
  // the frame that reaches the duration; that frame no longer moves the chara.
  if (knockBack.duration < 0.0f || actor == nullptr) return;
  knockBack.elapsed += dt;
  if (knockBack.elapsed >= knockBack.duration) {
    knockBack.duration = -1.0f;
    return;
  }
  const vmath::Vector3 position = actor->GetTransform()->position;
  // The direction runs from the chara to the source on the ground plane, so a positive speed moves
  // it toward the source and a negative one away.
  float x = knockBack.source.x - position.x;
  float z = knockBack.source.z - position.z;
  const float length = std::sqrt(x * x + z * z);
  if (!(length > 0.0f)) return;
  // The direction is turned only if both angles are nonzero. The angle runs linearly with time:
  // from 30 to 90 degrees, after 0.5 of 2 seconds, it is 45.
  if (knockBack.duration != 0.0f && knockBack.startAngle != 0.0f && knockBack.endAngle != 0.0f) {
    const float degrees =
        knockBack.startAngle + (knockBack.endAngle - knockBack.startAngle) * knockBack.elapsed / knockBack.duration;
    const float c = std::cos(degrees * kQueriesRadiansPerDegree);
    const float s = std::sin(degrees * kQueriesRadiansPerDegree);
    const float turnedX = c * x - s * z;
    const float turnedZ = c * z + s * x;
    x = turnedX;
    z = turnedZ;
  }
  // The cap keeps a positive step from passing the source. Turning leaves the length unchanged, so
  // the old length still normalises x and z. The height stays, and no collision is tested here.
  const float step = std::min(length, dt * knockBack.speed);
  QueriesPlace(actor, vmath::Vector3(position.x + x / length * step, position.y, position.z + z / length * step));
}

void Chara::ResetFollowers(bool force) {
  if (actor == nullptr) return;
  for (Chara* follower : followers) {
    chara::Actor* option = follower != nullptr ? follower->actor : nullptr;
    chara::OptionController* controller = option != nullptr ? option->optionController : nullptr;
    if (controller == nullptr) continue;
    // Followers within reach are left alone unless forced. Written as a negated comparison, so a
    // distance that is not a number also counts as within reach.
    if (!force && !(actor->GetSurfaceDistance(*option) > kFollowerReach)) continue;
    controller->SnapToParent();
    if ((controller->settings.flags & chara::OptionController::OptionFlag::kKeepDrawFlag) != 0) continue;
    // Resetting the follower's follow blend waits on a follow blend of the follower's chara actor.
    const uint32_t disabled = actor->charaFlags & chara::CharaFlags::kDisabled;
    // Takes the disabled bit over from the leader in either state: the follower's own bit is
    // cleared first, so it is also switched back on when the leader is enabled.
    option->SetCharaFlags((option->charaFlags & ~chara::CharaFlags::kDisabled) | disabled);
  }
}

// Picks a point 5 units from the chara, pointing away from its target and turned 30 degrees to the
// side facing away from `other`. Without an actor `out` comes back unchanged.
vmath::Vector3& Chara::GetSidePosition(vmath::Vector3& out, const Chara* other) const {
  if (actor == nullptr) return out;
  const vmath::Vector3 position = actor->GetTransform()->position;
  const vmath::Vector3 toward = position - targetPos;
  const float length = vmath::Length(toward);
  // On its own target point the chara takes the default facing.
  const vmath::Vector3 d = length > 0.0f ? toward / length : vmath::Vector3::ZAxis();
  vmath::Vector3 n(0.0f, 0.0f, 0.0f);
  if (other != nullptr && other->actor != nullptr) {
    const vmath::Vector3 away = position - other->actor->GetTransform()->position;
    const float awayLength = vmath::Length(away);
    if (awayLength > 0.0f) n = away / awayLength;
  }
  // The vertical part of the cross product of n and d; its sign tells on which side `other` lies.
  // Without `other`, or at the same spot, it is 0 and the turn is the negative one.
  const float side = n.z * d.x - n.x * d.z;
  const vmath::Vector3 turned = vmath::Rotate(vmath::Quat::RotationY(side < 0.0f ? kSideTurn : -kSideTurn), d);
  out = position + turned * kSideDistance;
  return out;
}

// Gives the pitch in radians toward a script target. An actor the thread knows by the code wins;
// otherwise the code is resolved as a point. False means there was no target, and `out` is then
// untouched.
bool Chara::GetElevationAngleTo(uint32_t charaCode, float& out, script::Thread* thread) const {
  if (actor == nullptr) return false;
  vmath::Vector3 aim;
  chara::Actor* named = thread != nullptr ? thread->GetActor(charaCode) : nullptr;
  if (named != nullptr) {
    aim = named->GetTransform()->position;
  } else {
    if (charaCode == kCodeSelf) return false;
    const chara::Actor* reference = actor;
    // For this code the rotation comes from the chara the script runs for, which need not be this
    // one. Without a thread no rotation is passed on.
    if (charaCode == kCodeRelativeToSelf) reference = thread != nullptr ? thread->GetActor(kCodeSelf) : nullptr;
    vmath::Quat rotation;
    const vmath::Quat* referenceRotation =
        reference != nullptr ? &const_cast<chara::Actor*>(reference)->GetTransform()->rotation : nullptr;
    if (!ScriptCommand::ResolveTarget(charaCode, referenceRotation, &aim, &rotation, nullptr)) return false;
  }
  const vmath::Vector3 d = aim - actor->GetTransform()->position;
  const float length = vmath::Length(d);
  if (!(length > 0.0f)) {
    out = 0.0f;
    return true;
  }
  const float flat = std::sqrt(d.x * d.x + d.z * d.z);
  const float angle = std::atan2(std::fabs(d.y), flat);
  // Upward is negative: a target 3 higher at a flat distance of 4 gives about -0.64, one 3 lower
  // gives 0.64.
  out = d.y > 0.0f ? -angle : angle;
  return true;
}

}  // namespace tenvo::battle
