/*
 * Decides before each solve of a chara's look solver which point the head turns to and with what
 * weight, and leaves the turning to the solver. The request methods record a source in `flags` and
 * restart a blend. The callbacks that Create installs act on it later: Update drops sources that
 * are gone, ComputeTarget turns the rest into a point, and the automatic search may then replace
 * that point. Without a target the weight fades to 0. A request with zero time raises the solver's
 * rate to 1 for one solve, after which PostUpdate restores the usual rate.
 */
#include "chara/body/chara_look_ik_controller.h"

#include <cmath>
#include <cstring>

#include "battle/combat/battle_object.h"
#include "camera/camera_manager.h"
#include "chara/actor/chara_actor.h"
#include "chara/body/chara_face_controller.h"
#include "chara/actor/chara_links.h"
#include "core/collision/collision_collider.h"
#include "core/graphics/model/dag_node.h"
#include "core/graphics/model/model_instance.h"
#include "core/graphics/model/model_look_ik.h"
#include "core/math/vrx_math.h"
#include "core/math/vrx_transform.h"
#include "datatable/chara/datatable_battle.h"
#include "datatable/world/datatable_npc.h"

namespace tenvo::chara {
namespace {

constexpr float kLookTiny = vrx::IKSolver::kTiny;
constexpr float kLookHalfPi = vrx::kPi * 0.5f;
// Cosines for the automatic look's cone: a new chara must lie within 90 degrees of the head's
// forward, while the current one may drift out to 120, so a chara near the edge is not picked and
// dropped in turns.
constexpr float kLookCos90 = 0.0f;
constexpr float kLookCos120 = -0.5f;
constexpr int32_t kLookFadeOutEasing = 3;
constexpr float kLookFadeOutAfterStart = 0.8f;
constexpr uint32_t kLookNpcUnlookable = 0x80000000u;
constexpr float kLookEventYawLimit = kLookHalfPi;

// The zero result stands for "no direction": its dot products are 0 and LookAnglesOf gives it
// pitch 0 and yaw 0, where normalizing a zero length would divide by zero.
vmath::Vector3 LookUnitOrZero(const vmath::Vector3& v) {
  return vmath::LengthSqr(v) > kLookTiny ? vmath::Normalize(v) : vmath::Vector3(0.0f, 0.0f, 0.0f);
}

// Rounding can push a component of a unit vector slightly past 1, and asin would then return NaN.
float LookAsinClamped(float value) { return std::asin(vrx::Clamp(value, -1.0f, 1.0f)); }

// The two angles of a unit direction: yaw about y from +z, pitch about x (above 0 looks down).
void LookAnglesOf(const vmath::Vector3& d, float* pitch, float* yaw) {
  *pitch = LookAsinClamped(-d.y);
  *yaw = std::atan2(d.x, d.z);
}

// (0, 0, 1) turned by the pitch about x, then by the yaw about y.
vmath::Vector3 LookDirectionOf(float pitch, float yaw) {
  // The inverse of LookAnglesOf: the right-hand rotation acts first, so pitch must stay on the
  // right. A pitch of 30 degrees with yaw 0 gives (0, -0.5, 0.87), which LookAnglesOf reads back
  // as 30 degrees.
  return vmath::Rotate(vmath::Quat::RotationY(yaw) * vmath::Quat::RotationX(pitch), vmath::Vector3(0.0f, 0.0f, 1.0f));
}

bool LookHasCollider(const Actor& chara) {
  if (chara.GetMainCollider() != nullptr || !chara.GetExtraColliders().IsEmpty()) return true;
  return chara.modelInstance != nullptr && !chara.modelInstance->GetColliders().IsEmpty();
}

// Whether the automatic look may choose `candidate`.
bool IsAutoLookCandidate(const Actor& owner, const Actor& candidate, bool playerOnly) {
  if (&candidate == &owner) return false;
  if ((candidate.charaFlags & (CharaFlags::kDisabled | CharaFlags::kNoDraw)) != 0) return false;
  if (!candidate.loaded.load() || candidate.hidden) return false;
  if (candidate.optionController != nullptr || !LookHasCollider(candidate)) return false;
  if (playerOnly && candidate.kind != kCharaKindPlayer) return false;
  if (LookIKController::IsFading(candidate)) return false;
  if (candidate.npcPlacement != nullptr && (candidate.npcPlacement->lettersA & kLookNpcUnlookable) != 0) return false;
  // A monster without a battle object stays eligible; death is only known through that object.
  if (candidate.kind == kCharaKindMonster && candidate.battleObject != nullptr && candidate.battleObject->IsDead()) {
    return false;
  }
  return true;
}

// State handed through the chara list's plain callback. `best` ends as the nearest chara that
// passes, or null. With the default radius of 3, a chara is picked up within 3 units and, once
// current, kept out to 5.
struct AutoLookSearch {
  LookIKController* controller;
  vmath::Vector3 root;
  vmath::Vector3 forward;
  float radius;
  float keepRadius;
  Actor* best = nullptr;
  float bestDistance = 0.0f;
};

// Besides filling in `best`, this changes the controller's switch timer and side when the visited
// chara is the current target.
void VisitAutoLookCandidate(Actor* candidate, void* context) {
  auto& search = *static_cast<AutoLookSearch*>(context);
  LookIKController& look = *search.controller;
  if (candidate == nullptr || !IsAutoLookCandidate(*look.owner, *candidate, (look.flags & LookIKController::kAutoPlayerOnly) != 0)) {
    return;
  }
  const vmath::Vector3 d = LookIKController::SnapshotLookPoint(*candidate) - search.root;
  const float t = vmath::Length(d);
  const bool current = candidate == look.autoTarget;
  if (current && t > search.keepRadius) {
    // Presetting the timer to the limit makes UpdateAutoTarget let go in the same frame: it adds
    // dt, and 3 plus any positive dt exceeds 3.
    look.autoSwitchTimer = LookIKController::kAutoSwitchTime;
    return;
  }
  if (!current && t > search.radius) return;
  const vmath::Vector3 unit = LookUnitOrZero(d);
  if (vmath::Dot(unit, search.forward) < (current ? kLookCos120 : kLookCos90)) {
    if (current) {
      // The sign tells the side in the horizontal plane: for a head facing +z this is simply
      // unit.x, so above 0 means toward +x.
      const float s = unit.x * search.forward.z - unit.z * search.forward.x;
      if (t > LookIKController::kAutoSwitchTime || s * look.autoSide <= 0.0f) {
        look.autoSwitchTimer = LookIKController::kAutoSwitchTime;
      }
      look.autoSide = s;
    }
    // Leaving the current target out of `best` does not drop it yet; UpdateAutoTarget holds it
    // until the switch timer runs past its limit.
    return;
  }
  if (search.best == nullptr || t < search.bestDistance) {
    search.best = candidate;
    search.bestDistance = t;
  }
}

}  // namespace

LookIKController* LookIKController::Create(Actor* chara) {
  if (chara == nullptr || chara->modelInstance == nullptr) return nullptr;
  vrx::LookIKSolver* look = nullptr;
  for (vrx::IKSolver* solver : chara->modelInstance->GetIKSolvers()) {
    if (solver->GetType() == vrx::IKSolver::kTypeLook) {
      look = static_cast<vrx::LookIKSolver*>(solver);
      break;
    }
  }
  // HeadNode indexes the last joint without a check, so a controller must never exist for a solver
  // with no joints.
  if (look == nullptr || look->GetJoints().IsEmpty()) return nullptr;
  look->SetParam(kFollowRate);
  // Only a solver that is itself named "Spine2" starts with that joint off; ApplyCharaFlags can
  // switch it on later.
  if (std::strcmp(look->GetName(), "Spine2") == 0) {
    for (vrx::LookIKSolver::Joint& joint : look->GetJoints()) {
      if (std::strcmp(joint.node->GetName(), "Spine2") != 0) continue;
      joint.disabled = true;
      joint.stored = vmath::Quat::Identity();
      break;
    }
  }
  auto* controller = new LookIKController;
  controller->owner = chara;
  controller->solver = look;
  // Four floats per joint, in joint order: SetJointLimits finds joint i at 4 * i, so joint 2 uses
  // entries 8 to 11. They are copied here, before SetJointLimits can overwrite the joints' own
  // values.
  controller->jointLimits.Reserve(look->GetJoints().GetCount() * 4);
  for (const vrx::LookIKSolver::Joint& joint : look->GetJoints()) {
    controller->jointLimits.Add(joint.pitchLimits[0]);
    controller->jointLimits.Add(joint.pitchLimits[1]);
    controller->jointLimits.Add(joint.yawLimits[0]);
    controller->jointLimits.Add(joint.yawLimits[1]);
  }
  // Both callbacks hold the raw controller pointer, so they must be cleared before it goes away;
  // the destructor does that. The caller owns the returned object.
  look->preSolve = [controller](float dt, vrx::IKSolver* s) { controller->Update(dt, s); };
  look->postSolve = [controller](float dt, vrx::IKSolver* s) { controller->PostUpdate(dt, s); };
  return controller;
}

LookIKController::~LookIKController() {
  // The solver lives on with the model until the chara lets go of it; it must not call back here.
  if (solver != nullptr) {
    solver->preSolve = nullptr;
    solver->postSolve = nullptr;
  }
}

vmath::Vector3 LookIKController::GetLookPoint(const Actor& chara) {
  Actor& c = const_cast<Actor&>(chara);
  const vmath::Vector3 position = c.GetTransform()->position;
  if (!chara.loaded.load() || chara.hidden) return position;
  if (chara.headNode != nullptr) return vrx::PositionOf(chara.headNode);
  if (chara.statusParam != nullptr) return position + vmath::Vector3(0.0f, chara.statusParam->height, 0.0f);
  return position;
}

void LookIKController::TakeLookSnapshot(Actor& chara) {
  chara.lookSnapshot.point = GetLookPoint(chara);
  chara.lookSnapshot.fading = chara.materialTweenA.current > 0.0f;
  chara.lookSnapshot.taken = true;
}

vmath::Vector3 LookIKController::SnapshotLookPoint(const Actor& chara) {
  // Once a snapshot was taken the live node is no longer read, so the point is as old as the last
  // TakeLookSnapshot call.
  return chara.lookSnapshot.taken ? chara.lookSnapshot.point : GetLookPoint(chara);
}

bool LookIKController::IsFading(const Actor& chara) {
  return chara.lookSnapshot.taken ? chara.lookSnapshot.fading : chara.materialTweenA.current > 0.0f;
}

vrx::DAGNode* LookIKController::HeadNode() const {
  vrx::Array<vrx::LookIKSolver::Joint>& joints = solver->GetJoints();
  return joints[joints.GetCount() - 1].node;
}

vmath::Vector3 LookIKController::HeadForward() const { return solver->GetLookDirection(); }

vmath::Vector3 LookIKController::Eye() const { return solver->GetEyePosition(); }

void LookIKController::PostUpdate(float dt, vrx::IKSolver* s) {
  (void)dt;
  // Runs after each solve, so a rate of 1 set for a snap lasts for exactly one solve.
  s->SetParam(followRate);
}

void LookIKController::Update(float dt, vrx::IKSolver* s) {
  (void)s;
  bool activeNow = false;
  // 1.
  if ((flags & kExplicitMask) != 0) {
    // A source whose chara is gone loses its bit for good, so the look does not resume by itself
    // if a leader appears later; it has to be requested again.
    if (targetActor == nullptr) flags &= ~kActor;
    const FieldLink& field = GetFieldLink();
    if ((flags & kLeader) != 0 && (field.leaderChara == nullptr || field.leaderChara() == nullptr)) flags &= ~kLeader;
    vmath::Vector3 point;
    if (ComputeTarget(dt, &point)) {
      solver->SetTarget(point);
      activeNow = true;
    }
  }
  // 2.
  if ((flags & kAutoDisabled) == 0 && (flags & kAutoMask) != 0 && UpdateAutoTarget(dt)) activeNow = true;
  // 3.
  twistTween.Update(dt);
  // A twist alone keeps the look active, because the roll could not show while the weight fades to
  // 0.
  if (twistTween.current != 0.0f) {
    vrx::Array<vrx::LookIKSolver::Joint>& joints = solver->GetJoints();
    const char* headName = HeadNode()->GetName();
    for (vrx::LookIKSolver::Joint& joint : joints) {
      if (std::strcmp(joint.node->GetName(), headName) != 0) continue;
      joint.roll = twistTween.current;
      break;
    }
    activeNow = true;
  }
  vrx::Tween<float>& w = solver->GetWeight();
  // 4.
  if (!activeNow) {
    // Testing the tween's target starts the fade once; on later frames the target is already 0 and
    // the running fade is left alone. A time from SetLookWeight serves one fade, and the next ones
    // take 0.8 until it is set again.
    if (std::fabs(w.target) > kLookTiny) {
      solver->SetWeight(0.0f, fadeOutTime, kLookFadeOutEasing);
      fadeOutTime = kLookFadeOutAfterStart;
    }
    active = false;
    return;
  }
  // 5.
  if (std::fabs(w.target - weight) > kLookTiny) solver->SetWeight(weight, 0.0f, 0);
  active = true;
}

bool LookIKController::UpdateAutoTarget(float dt) {
  // a.
  if (autoTarget != nullptr && (!autoTarget->loaded.load() || IsFading(*autoTarget))) {
    autoTarget = nullptr;
  }
  const FieldLink& field = GetFieldLink();
  if (field.forEachChara == nullptr) {
    ReportMissingLink("chara list");
    return false;
  }
  // b. and c.
  vrx::DAGNode* root = solver->GetRootJoint();
  AutoLookSearch search{this, root != nullptr ? vrx::PositionOf(root) : Eye(), HeadForward(), 0.0f, 0.0f};
  search.radius = autoRadius > 0.0f ? autoRadius : kDefaultAutoRadius;
  search.keepRadius = search.radius + kAutoKeepMargin;
  // d. to g. The lock is the field's recursive one, held only for the walk.
  CharaListLock lock;
  field.forEachChara(&VisitAutoLookCandidate, &search);
  // With no current target the nearest chara is taken at once. Otherwise a different result, null
  // included, must persist for more than 3 seconds; any frame in which the current target is best
  // again sets the wait back to 0.
  if (autoTarget == nullptr || search.best == autoTarget) {
    autoTarget = search.best;
    autoSwitchTimer = 0.0f;
  } else {
    autoSwitchTimer += dt;
    if (autoSwitchTimer > kAutoSwitchTime) {
      autoTarget = search.best;
      autoSwitchTimer = 0.0f;
    }
  }
  if (autoTarget == nullptr) return false;
  // The automatic look bypasses the blend in ComputeTarget and hands the point straight to the
  // solver.
  solver->SetTarget(SnapshotLookPoint(*autoTarget));
  return true;
}

bool LookIKController::ComputeTarget(float dt, vmath::Vector3* out) {
  const vmath::Vector3 eye = Eye();
  const vmath::Quat ownerRotation = owner->GetTransform()->rotation;
  const vmath::Quat toOwner = vmath::Conj(ownerRotation);
  const FieldLink& field = GetFieldLink();
  // 1. The base point.
  bool hasBase = false;
  vmath::Vector3 base;
  if ((flags & kActor) != 0) {
    const vmath::Vector3 target = SnapshotLookPoint(*targetActor);
    base = target;
    hasBase = true;
    const bool eventMode = field.eventMode != nullptr && field.eventMode() == 2;
    if (eventMode && (owner->charaFlags & Actor::kCharaFlagScriptGroup) != 0) {
      // Worked out once per request and kept in world axes, so the side does not flip while the
      // chara turns. Yaw is measured from straight back here: a target 30 degrees off it is
      // widened to 90, which is directly sideways. Each LookAtActor call clears the bit and so has
      // it computed anew.
      if ((flags & kEventDirection) == 0) {
        // A target behind is looked past on its own side, at least a quarter turn from straight
        // back, the same on both sides.
        const vmath::Vector3 local = vmath::Rotate(toOwner, LookUnitOrZero(target - eye));
        float yaw = std::atan2(-local.x, -local.z);
        yaw = yaw >= 0.0f ? std::fmax(yaw, kLookEventYawLimit) : std::fmin(yaw, -kLookEventYawLimit);
        const float pitch = LookAsinClamped(local.y);
        const vmath::Vector3 turned = vmath::Rotate(vmath::Quat::RotationX(pitch) * vmath::Quat::RotationY(yaw),
                                                    vmath::Vector3(0.0f, 0.0f, -1.0f));
        eventDirection = LookUnitOrZero(vmath::Rotate(ownerRotation, turned));
        flags |= kEventDirection;
      }
      vrx::DAGNode* root = solver->GetRootJoint();
      const vmath::Vector3 from = root != nullptr ? vrx::PositionOf(root) : eye;
      // The substitute direction applies only while the target is behind the head's forward; once
      // it is in front, the real point is used.
      if (vmath::Dot(HeadForward(), LookUnitOrZero(target - from)) < 0.0f) base = eye + eventDirection;
    }
  } else if ((flags & kPosition) != 0) {
    base = targetPosition;
    hasBase = true;
  } else if ((flags & kCamera) != 0) {
    // Off-screen screens keep no camera of their own here; only the game camera is looked at.
    const camera::Manager* cameras = camera::Manager::GetInstance();
    if (cameraIndex == -1 && cameras != nullptr) {
      const camera::CameraData& data = cameras->current;
      const vmath::Quat turn = data.pitch.current * data.yaw.current * data.roll.current;
      // Rebuilds the camera's own position: from its look-at point, back along the turned -z axis
      // by the camera distance.
      base = data.lookAt.current + vmath::Rotate(turn, vmath::Vector3(0.0f, 0.0f, -1.0f)) * data.distance.current;
      hasBase = true;
    }
  } else if ((flags & kLeader) != 0) {
    Actor* leader = field.leaderChara != nullptr ? field.leaderChara() : nullptr;
    if (leader != nullptr) {
      base = SnapshotLookPoint(*leader);
      hasBase = true;
    }
  }
  // 2. Angle offsets.
  bool finished = false;
  vmath::Vector3 point = base;
  bool hasPoint = hasBase;
  if ((flags & kAngles) != 0) {
    if (hasBase && (flags & (kActor | kPosition | kCamera)) != 0) {
      // Offsets are added to the base's angles in the owner's axes: a base 20 degrees to one side
      // with a yaw offset of 10 gives 30. Only the direction is kept, so the point lies one unit
      // from the eye.
      const vmath::Vector3 local = vmath::Rotate(toOwner, LookUnitOrZero(base - eye));
      const float yaw = std::atan2(local.x, local.z) + yawOffset;
      const float pitch = LookAsinClamped(-local.y) + pitchOffset;
      point = eye + LookUnitOrZero(vmath::Rotate(ownerRotation, LookDirectionOf(pitch, yaw)));
    } else {
      point = eye + solver->GetDirectionForAngles(pitchOffset, yawOffset);
    }
    hasPoint = true;
    // The end of an eased Reset. The flags must be exactly kAngles, so any other source keeps the
    // look alive. By now the blend has reached straight ahead, which is why the weight may drop
    // with a fade time of 0.
    if (flags == kAngles && pitchOffset == 0.0f && yawOffset == 0.0f && blendTween.IsFinished()) {
      fadeOutTime = 0.0f;
      flags = 0;
      finished = true;
    }
  }
  if (!hasPoint) return false;
  *out = point;
  // 3. The direction the blend starts from, kept in the head's axes.
  const vmath::Matrix3 head = HeadNode()->transform.worldMatrix.GetUpper3x3();
  // StartBlend zeroes the direction to ask for this sample. At weight 0 the solver's target no
  // longer matches the pose, so the head's forward is used; otherwise the last target is, which
  // lets a new request in mid-blend continue without a jump.
  if (vmath::LengthSqr(startDirection) <= 0.0f) {
    const vmath::Vector3 from =
        solver->GetWeight().current <= 0.0f ? HeadForward() : LookUnitOrZero(solver->GetTarget() - eye);
    startDirection = vmath::Inverse(head) * from;
  }
  // 4.
  blendTween.Update(dt);
  const float u = blendTween.current;
  // 5.
  const vmath::Vector3 d = point - eye;
  if (vmath::LengthSqr(d) <= kLookTiny) return false;
  // 6. and 7.
  float startPitch = 0.0f;
  float startYaw = 0.0f;
  float endPitch = 0.0f;
  float endYaw = 0.0f;
  LookAnglesOf(LookUnitOrZero(head * startDirection), &startPitch, &startYaw);
  LookAnglesOf(vmath::Normalize(d), &endPitch, &endYaw);
  // Pitch and yaw are blended apart and joined afterwards, which keeps roll out of the path.
  // Halfway from yaw 0 to yaw 60 the head aims at 30.
  const vmath::Quat pitch = vmath::Slerp(u, vmath::Quat::RotationX(startPitch), vmath::Quat::RotationX(endPitch));
  const vmath::Quat yaw = vmath::Slerp(u, vmath::Quat::RotationY(startYaw), vmath::Quat::RotationY(endYaw));
  // 8.
  *out = eye + vmath::Rotate(yaw * pitch, vmath::Vector3(0.0f, 0.0f, 1.0f));
  return !finished;
}

void LookIKController::StartBlend(float time) {
  startDirection = vmath::Vector3(0.0f, 0.0f, 0.0f);
  blendTween.start = 0.0f;
  blendTween.target = 1.0f;
  blendTween.duration = time;
  blendTween.elapsed = 0.0f;
  blendTween.easing = vrx::kEasingLinear;
  blendTween.current = time > 0.0f ? 0.0f : 1.0f;
  if (time <= 0.0f) {
    // Head and eyes snap: one solve at full rate (PostUpdate restores the follow rate) and the
    // eyes' next pose without a blend.
    solver->SetWeight(weight, 0.0f, 0);
    solver->SetParam(1.0f);
    SnapEyes();
  }
}

void LookIKController::LookAtAngles(float pitch, float yaw, float time) {
  // Adds to the current source instead of replacing it, so the angles act as offsets on a chara,
  // point or camera already looked at.
  flags |= kAngles;
  yawOffset = yaw;
  pitchOffset = pitch;
  StartBlend(time);
}

void LookIKController::LookAtPosition(const vmath::Vector3& position, float time) {
  // Keeps angle offsets but drops each other bit, including the automatic ones, so an explicit
  // target ends the automatic look.
  flags = (flags & kAngles) | kPosition;
  targetPosition = position;
  StartBlend(time);
}

void LookIKController::LookAtActor(Actor* chara, float time) {
  flags = (flags & kAngles) | kActor;
  if (chara == nullptr) {
    Reset(time);
    return;
  }
  targetActor = chara;
  StartBlend(time);
}

void LookIKController::LookAtCamera(float time, int32_t index) {
  flags = (flags & kAngles) | kCamera;
  cameraIndex = index;
  StartBlend(time);
}

void LookIKController::SetTwist(float angle, float time) {
  twistTween.Start(angle, time, 0);
  if (time <= 0.0f) {
    solver->SetWeight(weight, 0.0f, 0);
    solver->SetParam(1.0f);
  }
}

void LookIKController::Reset(float time) {
  // 1.
  LookAtAngles(0.0f, 0.0f, time);
  SetTwist(0.0f, time);
  // 2.
  followRate = kFollowRate;
  autoSwitchTimer = 0.0f;
  fadeOutTime = 0.0f;
  autoTarget = nullptr;
  active = false;
  // 3.
  if (time > 0.0f) {
    // Leaving only kAngles is what lets ComputeTarget recognise the finished blend and clear the
    // flags itself.
    flags = kAngles;
    return;
  }
  // 4.
  const char* headName = HeadNode()->GetName();
  bool twisted = false;
  for (vrx::LookIKSolver::Joint& joint : solver->GetJoints()) {
    joint.reset = true;
    if (!twisted && std::strcmp(joint.node->GetName(), headName) == 0) {
      joint.roll = twistTween.current;
      twisted = true;
    }
  }
  // Must follow the two calls above, since with zero time both set the weight back to `weight`.
  solver->SetWeight(0.0f, 0.0f, 0);
  solver->SetParam(1.0f);
  SnapEyes();
  flags = 0;
}

void LookIKController::SnapEyes() {
  if (owner->faceController != nullptr) owner->faceController->eyeBlendTime = 0.0f;
}

bool LookIKController::SetJointLimits(const char* jointName, float a, float b, float c, float d) {
  if (jointName == nullptr) return false;
  vrx::Array<vrx::LookIKSolver::Joint>& joints = solver->GetJoints();
  for (uint64_t i = 0; i < joints.GetCount(); ++i) {
    vrx::LookIKSolver::Joint& joint = joints[i];
    if (std::strcmp(joint.node->GetName(), jointName) != 0) continue;
    const float* loaded = i * 4 + 3 < jointLimits.GetCount() ? &jointLimits[i * 4] : nullptr;
    // Turns a magnitude into a signed limit: 0.5 with sign -1 gives -0.5. A negative value takes
    // the loaded limit, or leaves the present one when the table has no entry for this joint.
    const auto pick = [loaded](float value, float sign, int index, float current) {
      if (value >= 0.0f) return sign * value;
      return loaded != nullptr ? loaded[index] : current;
    };
    joint.pitchLimits[0] = pick(a, -1.0f, 0, joint.pitchLimits[0]);
    joint.pitchLimits[1] = pick(b, 1.0f, 1, joint.pitchLimits[1]);
    joint.yawLimits[0] = pick(c, -1.0f, 2, joint.yawLimits[0]);
    joint.yawLimits[1] = pick(d, 1.0f, 3, joint.yawLimits[1]);
    return true;
  }
  return false;
}

void LookIKController::SetLookWeight(float value, float time) {
  weight = value < 0.0f ? 0.5f : value;
  fadeOutTime = time;
  solver->SetWeight(weight, time, 0);
  if (time <= 0.0f) solver->SetParam(1.0f);
}

void LookIKController::ApplyCharaFlags(uint32_t charaFlags) {
  // This bit is part of kAutoMask, so setting it also switches the automatic look on, not just its
  // restriction to the player.
  flags = (charaFlags & CharaFlags::kPartyMember) != 0 ? flags | kAutoPlayerOnly : flags & ~kAutoPlayerOnly;
  for (vrx::LookIKSolver::Joint& joint : solver->GetJoints()) {
    if (std::strcmp(joint.node->GetName(), "Spine2") != 0) continue;
    joint.disabled = (charaFlags & CharaFlags::kNoSpine2Look) != 0;
    if (!joint.disabled) joint.stored = vmath::Quat::Identity();
    break;
  }
}

void LookIKController::OnActorRemoved(const Actor* removed) {
  if (removed == nullptr) return;
  // Pointers are only compared, never followed. Clearing both keeps later solves from reading a
  // destroyed chara, and without kActor the look fades out unless another source remains.
  if (autoTarget == removed) autoTarget = nullptr;
  if (targetActor == removed) {
    targetActor = nullptr;
    flags &= ~(kActor | kEventDirection);
  }
}

}  // namespace tenvo::chara
