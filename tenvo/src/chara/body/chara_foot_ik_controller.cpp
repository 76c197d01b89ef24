/*
 * Corrects the targets of a leg's two-bone IK chain, and of a second chain below its end joint if
 * there is one, so that they rest on walkable ground or stay pinned. Create installs UpdateLeg and
 * UpdateTip as the solvers' preSolve callbacks, which hand over a target and a follow rate.
 * UpdateLeg casts the rays and stores the ground plane; UpdateTip only reads that plane, so the
 * leg has to be solved first. Both share one pin tween, advanced by the tip when it exists and by
 * the leg otherwise, so it moves once per pass.
 */
#include "chara/body/chara_foot_ik_controller.h"

#include <cmath>

#include "chara/actor/chara_actor.h"
#include "core/collision/collision_primitives.h"
#include "core/collision/collision_ray.h"
#include "core/collision/collision_shape_tests.h"
#include "core/graphics/model/dag_node.h"
#include "core/graphics/model/model_ik_solver.h"
#include "core/graphics/model/model_instance.h"
#include "core/scene/scene.h"
#include "core/math/vrx_transform.h"

namespace tenvo::chara {
namespace {

// Keeps the nearest hit of walkable ground: a normal whose y lies in [0.5, 1].
class GroundRayCallback : public vrx::SceneRayCastCallback {
 public:
  explicit GroundRayCallback(const vmath::Vector3& origin) : origin_(origin) {}
  void OnHit(vrx::Actor* actor, vrx::Collider* collider, const vrx::collision::HitResult& result) override {
    (void)actor;
    (void)collider;
    // A lower limit of 0.5 accepts slopes up to 60 degrees from level; walls and ceilings fall out
    // here.
    if (result.normal.y < FootIKController::kMinGroundNormalY || result.normal.y > 1.0f) return;
    const float d = vmath::Length(result.position - origin_);
    // On equal distances the earlier hit stays.
    if (hit && !(d < distance)) return;
    hit = true;
    distance = d;
    best = result;
  }
  bool hit = false;
  float distance = 0.0f;
  vrx::collision::HitResult best;

 private:
  vmath::Vector3 origin_;
};

vmath::Vector3 FootMatrixPoint(const vmath::Matrix4& m, const vmath::Vector3& p) { return (m * vmath::Vector4(p, 1.0f)).GetXYZ(); }

// The leg's own hit, kept apart from the plane finally chosen because its height is needed again
// after the tip's cast has reused the hit result.
struct FootProbe {
  bool hit = false;
  vrx::collision::Plane plane;
  float height = 0.0f;
};

// The crossing of the vertical segment p +- 0.5 with the plane; false when it does not cross.
bool CrossFootGround(const vmath::Vector3& p, const vrx::collision::Plane& plane, float* height) {
  const vmath::Vector3 up(0.0f, FootIKController::kProbeHalfLength, 0.0f);
  vrx::collision::HitResult crossing;
  // A plane more than the half length above or below p counts as no ground, and height stays
  // unwritten.
  if (!vrx::collision::IntersectSegmentPlane(&crossing, vrx::collision::Line{p + up, p - up}, plane)) return false;
  *height = crossing.position.y;
  return true;
}

}  // namespace

// Picks the first other two-bone solver whose root joint lies below this chain's end joint. Null
// is a normal result: the controller then drives the leg alone.
vrx::TwoBoneIKSolver* FindTipSolver(const Actor& chara, const vrx::TwoBoneIKSolver* chain) {
  if (chara.modelInstance == nullptr || chain == nullptr || chain->GetEndJoint() == nullptr) return nullptr;
  const vrx::DAGNode* effector = chain->GetEndJoint();
  for (vrx::IKSolver* solver : chara.modelInstance->GetIKSolvers()) {
    // The type test is what makes the static_cast below valid.
    if (solver == chain || solver->GetType() != vrx::IKSolver::kTypeTwoBone) continue;
    const vrx::DAGNode* root = solver->GetRootJoint();
    if (root != nullptr && root->IsDescendantOf(effector)) return static_cast<vrx::TwoBoneIKSolver*>(solver);
  }
  return nullptr;
}

vmath::Vector3 EffectorPoint(const vrx::TwoBoneIKSolver& solver) {
  return vrx::PositionOf(solver.GetEndJoint()) - solver.GetOffset();
}

// SetPin stores pin points through the inverse of this matrix and ApplyPin brings them back
// through it, so both must choose the same frame. A carried chara uses its model root instead of
// its own transform.
vmath::Matrix4 IKOwnerMatrix(Actor& chara) {
  const bool carried = chara.attachedToChara || chara.parentTransform != nullptr;
  if (carried && chara.modelInstance != nullptr && chara.modelInstance->GetRoot() != nullptr) {
    return chara.modelInstance->GetRoot()->transform.worldMatrix;
  }
  return chara.GetTransform()->worldMatrix;
}

// The caller owns the result. The callbacks capture its raw address, so it must stay in place
// until the destructor unhooks them.
FootIKController* FootIKController::Create(Actor* chara, vrx::TwoBoneIKSolver* leg) {
  if (chara == nullptr || leg == nullptr || leg->GetEndJoint() == nullptr) return nullptr;
  auto* controller = new FootIKController;
  controller->owner = chara;
  controller->legSolver = leg;
  controller->tipSolver = FindTipSolver(*chara, leg);
  // Read once, at the moment of the call, as a plain y coordinate; the pose and position the model
  // has then decide how high the foot is held later.
  controller->legRestHeight = vrx::PositionOf(leg->GetEndJoint()).y;
  leg->SetWeight(1.0f, 0.0f, 0);
  leg->SetParam(kFollowRate);
  leg->preSolve = [controller](float dt, vrx::IKSolver* s) { controller->UpdateLeg(dt, s); };
  if (vrx::TwoBoneIKSolver* tip = controller->tipSolver) {
    tip->SetWeight(1.0f, 0.0f, 0);
    tip->SetParam(kFollowRate);
    tip->preSolve = [controller](float dt, vrx::IKSolver* s) { controller->UpdateTip(dt, s); };
    controller->tipRestHeight = vrx::PositionOf(tip->GetEndJoint()).y;
  }
  return controller;
}

FootIKController::~FootIKController() {
  // The solvers may outlive the controller (a reload keeps nothing, but a model can be shared).
  if (legSolver != nullptr) legSolver->preSolve = nullptr;
  // Both solvers must still exist at this point, since their callbacks are written to.
  if (tipSolver != nullptr) tipSolver->preSolve = nullptr;
}

bool FootIKController::RayCastGround(vrx::collision::HitResult* out, const vmath::Vector3& from,
                                     const vmath::Vector3& to) {
  if (!owner->loaded.load() || owner->hidden) return false;
  if (owner->kind == kCharaKindSubChara || owner->kind == kCharaKindMenu) return false;
  const vrx::Scene* scene = owner->GetScene();
  if (scene == nullptr) return false;
  GroundRayCallback first(from);
  scene->RayCast(vrx::collision::Ray(from, to, kFirstCastMask, kRayFlags), first);
  GroundRayCallback second(from);
  scene->RayCast(vrx::collision::Ray(from, to, kSecondCastMask, kRayFlags), second);
  if (!first.hit && !second.hit) return false;
  // The second cast wins only when it is nearer by at least the margin m: against a first hit at
  // 0.50 it needs 0.50 - m or less.
  const bool takeFirst = first.hit && (!second.hit || second.distance > first.distance - kSecondCastMargin);
  *out = takeFirst ? first.best : second.best;
  return true;
}

bool FootIKController::FitsGround() const {
  return (owner->charaFlags & CharaFlags::kNoGround) == 0 && !owner->attachedToChara &&
         owner->parentTransform == nullptr;
}

// Blends from the free point to the pinned one by the tween's weight and raises the follow rate
// towards 1 alike. At weight 0 the target records the free point, which is what a later world pin
// holds on to. With free y 0.2, held y 0.0 and weight 0.25 the result is 0.15.
vmath::Vector3 FootIKController::ApplyPin(const vmath::Vector3& free, vmath::Vector3& target,
                                          const vmath::Vector3& pinPoint, float* followRate) {
  const float w = pinTween.current;
  if (w <= 0.0f) {
    *followRate = kFollowRate;
    target = free;
    return free;
  }
  *followRate = kFollowRate + (1.0f - kFollowRate) * w;
  if (pinLocal) {
    target = vmath::Lerp(w, free, FootMatrixPoint(IKOwnerMatrix(*owner), pinPoint));
    return target;
  }
  // The target is kept: the foot holds where it last stood free.
  return vmath::Lerp(w, free, target);
}

void FootIKController::UpdateLeg(float dt, vrx::IKSolver* solver) {
  (void)solver;
  // 1.
  const float s = vmath::Length(owner->GetTransform()->worldMatrix.col[1]);
  // The y axis length is the chara's scale: a rest height of 0.1 at scale 1.5 keeps the joint 0.15
  // above ground.
  const float h = s * legRestHeight;
  grounded = false;
  // 2. and 3.
  vmath::Vector3 t = EffectorPoint(*legSolver);
  const vmath::Vector3 down(0.0f, kProbeHalfLength, 0.0f);
  FootProbe leg;
  hasGroundPlane = false;
  if (FitsGround()) {
    vrx::collision::HitResult hit;
    if (RayCastGround(&hit, t + down, t - down)) {
      leg.hit = true;
      leg.plane.normal = vmath::Normalize(hit.normal);
      leg.plane.distance = vmath::Dot(leg.plane.normal, hit.position);
      leg.height = hit.position.y;
    }
    vrx::collision::Plane plane = leg.plane;
    bool found = leg.hit;
    if (tipSolver != nullptr) {
      const vmath::Vector3 q = EffectorPoint(*tipSolver);
      // The tip's ground replaces the leg's only when higher, so a toe over a step lifts the whole
      // foot.
      if (RayCastGround(&hit, q + down, q - down) && (!leg.hit || hit.position.y > leg.height)) {
        plane.normal = vmath::Normalize(hit.normal);
        plane.distance = vmath::Dot(plane.normal, hit.position);
        found = true;
      }
    }
    if (found) {
      groundPlane = plane;
      hasGroundPlane = true;
    }
  }
  // 4. and 5.
  const float footY = t.y;
  groundHeight = t.y;
  float crossing = 0.0f;
  if (hasGroundPlane && CrossFootGround(t, groundPlane, &crossing)) {
    const float g = leg.hit ? std::fmax(leg.height, crossing) : crossing;
    const bool moving = owner->moveMode == 0 || owner->frameMoveLength > kStillDistance;
    // A moving chara's foot is only ever raised, which leaves the swing of a stride intact; a
    // still one is also pulled down. With g 0.2, h 0.1 and a foot at 0.5, moving keeps 0.5 and
    // standing gives 0.3.
    t.y = moving ? std::fmax(t.y, g + h) : g + h;
    groundHeight = g;
    grounded = footY <= t.y;
  }
  // 6.
  if (tipSolver == nullptr) pinTween.Update(dt);
  // 7. and 8.
  float followRate = kFollowRate;
  const vmath::Vector3 target = ApplyPin(t, legTarget, legPinPoint, &followRate);
  legSolver->SetParam(followRate);
  legSolver->SetTarget(target);
}

void FootIKController::UpdateTip(float dt, vrx::IKSolver* solver) {
  (void)solver;
  // 1. and 2.
  if (tipSolver == nullptr) return;
  const float s = vmath::Length(owner->GetTransform()->worldMatrix.col[1]);
  vmath::Vector3 q = EffectorPoint(*tipSolver);
  // 3. The tip stays above the ground at its length from the chain's root.
  const vrx::DAGNode* rootJoint = tipSolver->GetRootJoint();
  if (FitsGround() && hasGroundPlane && rootJoint != nullptr) {
    const vrx::collision::Plane& plane = groundPlane;
    const vmath::Vector3 root = vrx::PositionOf(rootJoint);
    // Measured before any lift, so that the correction below can restore it.
    const float length = vmath::Length(q - root);
    const float lift = s * tipRestHeight;
    float crossing = 0.0f;
    if (CrossFootGround(q, plane, &crossing) && q.y < crossing) q.y = crossing + lift;
    if (vmath::LengthSqr(q - root) > vrx::IKSolver::kTiny) q = root + vmath::Normalize(q - root) * length;
    // Restoring the length can push the tip under again, so height has the last word. Root at 0.3,
    // tip straight below at -0.1, ground 0, lift 0.05: raised to 0.05, pushed back to -0.1, raised
    // to 0.05.
    if (CrossFootGround(q, plane, &crossing) && q.y < crossing) q.y = crossing + lift;
  }
  // 4. and 5.
  pinTween.Update(dt);
  float followRate = kFollowRate;
  const vmath::Vector3 target = ApplyPin(q, tipTarget, tipPinPoint, &followRate);
  tipSolver->SetParam(followRate);
  tipSolver->SetTarget(target);
}

// Pinning takes full effect at once and ignores time; only the release fades over it.
void FootIKController::SetPin(bool pin, float time, bool local) {
  if (!pin) {
    pinTween.Start(0.0f, time, 0);
  } else {
    pinTween.Set(1.0f);
    if (local) {
      const vmath::Matrix4 toLocal = vmath::Inverse(IKOwnerMatrix(*owner));
      // The last targets are captured, so the updates must have run before a local pin means
      // anything.
      legPinPoint = FootMatrixPoint(toLocal, legTarget);
      tipPinPoint = FootMatrixPoint(toLocal, tipTarget);
    }
  }
  // Also set on release, where it selects ApplyPin's branch for the fade: a local pin released
  // with local false fades from the last stored target, no longer following the owner.
  pinLocal = local;
}

}  // namespace tenvo::chara
