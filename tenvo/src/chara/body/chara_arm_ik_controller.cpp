/*
 * Steers an arm's two-bone solver, and the tip solver if the arm has one, from callbacks that run
 * before each solve. Both callbacks end in UpdateChain, which layers node placement, offset modes
 * and the pin, a later layer replacing the target of an earlier one. CaptureNodeOffsets supplies
 * the node-space offsets for following and advances the blend weights that UpdateChain reads. Node
 * pointers are borrowed, so they have to be forgotten before their model goes away.
 */
#include "chara/body/chara_arm_ik_controller.h"

#include "chara/actor/chara_actor.h"
#include "chara/body/chara_foot_ik_controller.h"
#include "chara/actor/chara_links.h"
#include "core/graphics/model/dag_node.h"
#include "core/graphics/model/model_ik_solver.h"
#include "core/math/vrx_transform.h"

namespace tenvo::chara {
namespace {

vmath::Vector3 ArmNodePoint(const vmath::Matrix4& m, const vmath::Vector3& p) { return (m * vmath::Vector4(p, 1.0f)).GetXYZ(); }

struct ArmForgetVisit {
  const vrx::DAGNode* root;
};

void ForgetArmNodesInChara(Actor* chara, void* context) {
  if (chara == nullptr) return;
  const auto* visit = static_cast<const ArmForgetVisit*>(context);
  for (ArmIKController* arm : chara->armIKControllers) arm->ForgetNodesUnder(visit->root);
}

}  // namespace

ArmIKController* ArmIKController::Create(Actor* chara, vrx::TwoBoneIKSolver* arm) {
  if (chara == nullptr || arm == nullptr || arm->GetEndJoint() == nullptr) return nullptr;
  auto* controller = new ArmIKController;
  controller->owner = chara;
  controller->armSolver = arm;
  controller->tipSolver = FindTipSolver(*chara, arm);
  arm->SetParam(kFollowRate);
  // The callbacks hold the bare controller pointer. The destructor clears them, so both solvers
  // must still exist when the controller is deleted.
  arm->preSolve = [controller](float dt, vrx::IKSolver* s) { controller->UpdateArm(dt, s); };
  if (vrx::TwoBoneIKSolver* tip = controller->tipSolver) {
    tip->SetParam(kFollowRate);
    tip->preSolve = [controller](float dt, vrx::IKSolver* s) { controller->UpdateTip(dt, s); };
  }
  return controller;
}

ArmIKController::~ArmIKController() {
  if (armSolver != nullptr) armSolver->preSolve = nullptr;
  if (tipSolver != nullptr) tipSolver->preSolve = nullptr;
}

void ArmIKController::CaptureNodeOffsets(float dt) {
  if ((flags & kFollowNode) != 0 && targetNode != nullptr) {
    // Stores where the effectors stand relative to the node. With an unrotated node at (10, 0, 0)
    // and the effector at (12, 1, 0) the offset is (2, 1, 0); once the node is at (11, 0, 0),
    // UpdateChain aims for (13, 1, 0) plus the rotated targetOffset.
    const vmath::Matrix4 toNode = vmath::Inverse(targetNode->transform.worldMatrix);
    armNodeOffset = ArmNodePoint(toNode, EffectorPoint(*armSolver));
    if (tipSolver != nullptr) {
      tipNodeOffset = ArmNodePoint(toNode, EffectorPoint(*tipSolver));
      const vrx::DAGNode* root = tipSolver->GetRootJoint();
      // The bend direction is kept as a point in node space, so the tip's bend turns with the node
      // too.
      tipBendPoint = ArmNodePoint(toNode, vrx::PositionOf(root) + tipSolver->GetAimDirection() * kBendPointDistance);
    }
  }
  offsetTween.Update(dt);
  pinTween.Update(dt);
}

void ArmIKController::UpdateChain(vrx::TwoBoneIKSolver& solver, bool tip, const vmath::Vector3& nodeOffset,
                                  vmath::Vector3& target, const vmath::Vector3& pinPoint) {
  const vmath::Vector3 e = EffectorPoint(solver);
  const vmath::Quat rotation = owner->GetTransform()->rotation;
  // 1. Placement relative to the node.
  if (targetNode != nullptr) {
    const vmath::Matrix4& node = targetNode->transform.worldMatrix;
    // Following takes precedence when reach flags are set as well.
    if ((flags & kFollowNode) != 0) {
      solver.SetTarget(ArmNodePoint(node, nodeOffset) + vmath::Rotate(rotation, targetOffset));
      if (tip) solver.SetAimTarget(ArmNodePoint(node, tipBendPoint), true);
    } else if ((flags & (kReach | kReachAttach)) != 0) {
      const vmath::Vector3 p = ArmNodePoint(node, targetOffset);
      if (tip) {
        // The tip itself goes on the point.
        solver.SetTarget(p);
        if ((flags & kPole) != 0) solver.SetAimTarget(ArmNodePoint(node, polePoint), true);
      } else if (tipSolver != nullptr) {
        // The wrist stops short by the hand's length so that the tip can reach the point.
        const float hand = vmath::Length(EffectorPoint(*armSolver) - EffectorPoint(*tipSolver));
        const vmath::Vector3 root = vrx::PositionOf(armSolver->GetRootJoint());
        const vmath::Vector3 along = vmath::LengthSqr(p - root) > vrx::IKSolver::kTiny ? vmath::Normalize(p - root)
                                                                                       : vmath::Vector3(0.0f);
        solver.SetTarget(p - along * hand);
      } else {
        solver.SetTarget(p);
      }
    }
  }
  // 2. Offset modes, after the placement so that they win.
  const float w = offsetTween.current;
  if ((flags & kOffset) != 0) {
    // At weight 0 the target is the effector's present position, not the node placement from step
    // 1. At weight 0.5 an offset of (0, 0.2, 0) on an unrotated chara raises it by 0.1.
    solver.SetTarget(vmath::Lerp(w, e, e + vmath::Rotate(rotation, offset)));
  } else if ((flags & kLocalCoordinates) != 0) {
    const vmath::Matrix4 world = IKOwnerMatrix(*owner);
    // Here offset is a position in the owner's space, not a displacement. An effector at local
    // (0.3, 1.2, 0.4) with offset (0, 1, 0.5) and only kKeepX set goes to (0.3, 1, 0.5) at full
    // weight.
    vmath::Vector3 local = ArmNodePoint(vmath::Inverse(world), e);
    if ((flags & kKeepX) == 0) local.x = offset.x;
    if ((flags & kKeepY) == 0) local.y = offset.y;
    if ((flags & kKeepZ) == 0) local.z = offset.z;
    solver.SetTarget(vmath::Lerp(w, e, ArmNodePoint(world, local)));
  }
  // 3. The pin wins over both.
  const float p = pinTween.current;
  // Without pin weight the target keeps tracking the effector, so a pin that starts later holds
  // the last place seen here. Returning early leaves the result of steps 1 and 2 in force.
  if (p <= 0.0f) {
    target = e;
    return;
  }
  solver.SetTarget(pinLocal ? ArmNodePoint(IKOwnerMatrix(*owner), pinPoint) : vmath::Lerp(p, e, target));
}

void ArmIKController::UpdateArm(float dt, vrx::IKSolver* solver) {
  (void)dt;
  (void)solver;
  UpdateChain(*armSolver, false, armNodeOffset, armTarget, armPinPoint);
}

void ArmIKController::UpdateTip(float dt, vrx::IKSolver* solver) {
  (void)dt;
  (void)solver;
  if (tipSolver != nullptr) UpdateChain(*tipSolver, true, tipNodeOffset, tipTarget, tipPinPoint);
}

void ArmIKController::SetPin(bool pin, float time, bool local) {
  // 1.
  armSolver->ResetTarget();
  if (tipSolver != nullptr) tipSolver->ResetTarget();
  if (!pin) {
    // 2. Every mode ends with the pin.
    flags = 0;
    pinTween.Start(0.0f, time, 0);
  } else {
    // 3.
    flags = kPinned;
    pinTween.Start(1.0f, time, 0);
    if (local) {
      // Converts the last tracked world positions to the owner's space, so that the pinned hand
      // moves along with the chara.
      const vmath::Matrix4 toLocal = vmath::Inverse(IKOwnerMatrix(*owner));
      armPinPoint = ArmNodePoint(toLocal, armTarget);
      tipPinPoint = ArmNodePoint(toLocal, tipTarget);
    }
  }
  // 4.
  pinLocal = local;
}

// Drops the target node if it lies under the given root and returns whether it did. UpdateChain
// reads the node's matrix on each solve, so this has to happen before the node is freed.
bool ArmIKController::ForgetNodesUnder(const vrx::DAGNode* root) {
  if (root == nullptr || targetNode == nullptr || !root->Contains(targetNode)) return false;
  targetNode = nullptr;
  flags &= ~kNodeModes;
  if (tipSolver != nullptr) tipSolver->SetAimTarget(tipSolver->GetTarget(), false);
  return true;
}

void ArmIKController::ForgetNodesOfModel(const vrx::DAGNode* root, Actor* holder) {
  if (root == nullptr) return;
  ArmForgetVisit visit{root};
  // The holder is visited directly, so its arms are covered even without a field link. Meeting it
  // again in the walk is harmless, as its node is already null by then.
  if (holder != nullptr) ForgetArmNodesInChara(holder, &visit);
  const FieldLink& field = GetFieldLink();
  if (field.forEachChara == nullptr) return;
  CharaListLock lock;
  field.forEachChara(&ForgetArmNodesInChara, &visit);
}

}  // namespace tenvo::chara
