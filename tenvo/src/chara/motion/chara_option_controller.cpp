/*
 * Keeps a companion chara at an offset from its parent, walking or running after it and rising
 * over obstacles. Actor::SetOption() creates the controller, fills in parent, offset and settings,
 * and places the chara beside the parent the first time. Update() then copies the parent's hiding,
 * runs the wait or follow state, and moves the height separately. The two states share an eased
 * speed, so a change between them causes no jump in pace. Following also switches the world bits
 * of the main collider's mask, which have to be back on when the controller goes.
 */
#include "chara/motion/chara_option_controller.h"

#include <algorithm>
#include <cmath>

#include "chara/actor/chara_actor.h"
#include "core/collision/collision_collider.h"
#include "core/collision/collision_ray.h"
#include "core/scene/scene.h"
#include "core/math/vrx_math.h"
#include "core/math/vrx_transform.h"
#include "datatable/chara/datatable_battle.h"

namespace tenvo::chara {
namespace {

constexpr float kAniBlend = 0.3f;
constexpr float kRunSpeed = 5.0f;   // from here on the option runs
constexpr float kWalkSpeed = 2.0f;  // up to here it walks; in between the clip stays
// Farther than offsetLengthXZ + this behind, the option passes through the world.
constexpr float kFarBehind = 5.0f;
constexpr uint32_t kWorldMaskBits = 0x10u | 0x80000000u;
constexpr float kArrived = 0.001f;
constexpr float kBoostEase = 0.1f;
constexpr float kVerticalSpeed = 1.0f;
constexpr int32_t kOptionPushPriority = -10;
// Makes easeRate a share per frame at 30 frames a second: 0.1 gives a weight of 0.1 at dt = 1/30
// and 0.05 at dt = 1/60.
constexpr float kEaseRateFrames = 30.0f;

}  // namespace

OptionController::OptionController(Actor* option) : chara(option) {
  // The state machine keeps this address, so the controller must not be copied or moved.
  stateMachine.user = this;
  stateMachine.states[kStateWait] = &OptionController::StateWait;
  stateMachine.states[kStateFollow] = &OptionController::StateFollow;
  stateMachine.Reset(kStateWait);
}

OptionController::~OptionController() {
  // The option may go while it is passing through the world; its collider would otherwise keep
  // ignoring it.
  if (vrx::Collider* main = chara != nullptr ? chara->GetMainCollider() : nullptr) main->mask |= kWorldMaskBits;
}

// The offset is in the parent's space and turns with it. Needs a parent, which Update() checks
// before the states run.
vmath::Vector3 OptionController::GetGoal() const {
  return (parent->GetTransform()->worldMatrix * vmath::Vector4(offset, 1.0f)).GetXYZ();
}

// The cap at 1 keeps a long frame from carrying the speed past its goal.
float OptionController::EaseWeight(float dt) const { return std::min(1.0f, dt * settings.easeRate * kEaseRateFrames); }

void OptionController::Update(float dt) {
  if (parent == nullptr) return;
  // 1. The parent's hiding is copied even while switched off.
  if ((settings.flags & OptionFlag::kKeepDrawFlag) == 0) {
    const bool parentHidden = (parent->charaFlags & CharaFlags::kNoDraw) != 0;
    const bool hidden = (chara->charaFlags & CharaFlags::kNoDraw) != 0;
    if (parentHidden && !hidden) chara->SetCharaFlags(chara->charaFlags | CharaFlags::kNoDraw);
    if (!parentHidden && hidden) chara->SetCharaFlags(chara->charaFlags & ~CharaFlags::kNoDraw);
  }
  if (!active) return;
  stateMachine.Update(dt);
  // Covers a tenth of the gap per update, whatever dt is: with a riseHeight of 2 the boost goes 0,
  // 0.2, 0.38. The states above have used the value of the previous update.
  if (settings.riseHeight > 0.0f) heightBoost += (MeasureOverlap() - heightBoost) * kBoostEase;
  const vmath::Vector3 position = chara->GetTransform()->position;
  const vmath::Vector3 goal = GetGoal();
  // Takes the chara's own x and z after the state has moved it, so this step changes the height
  // alone and does not turn it.
  chara->MoveTowards(vmath::Vector3(position.x, goal.y + heightBoost, position.z), kVerticalSpeed, 0.0f, dt, false);
}

float OptionController::MeasureOverlap() const {
  vrx::Scene* scene = chara->GetScene();
  if (scene == nullptr) return 0.0f;
  const vrx::Transform* transform = chara->GetTransform();
  const datatable::StatusParam* status = chara->statusParam;
  vrx::CapsuleCollider probe;
  probe.category = vrx::Collider::kCategoryActor;
  const vrx::Collider* main = chara->GetMainCollider();
  // The world bits count even while the option passes through the world.
  probe.mask = (main != nullptr ? main->mask : 0u) | kWorldMaskBits;
  probe.radius = chara->GetCollisionRadius();
  // A riseHeight of 1 and a status height of 1.5 at scale 1 give a probe 3.5 high.
  probe.height = 2.0f * settings.riseHeight + (status != nullptr ? status->height : 0.0f) * transform->scale.y;
  probe.transform = const_cast<vrx::Transform*>(transform);
  probe.Update();
  const vrx::collision::AABB box = probe.bounds;
  bool blocked = false;
  scene->HitTestImmediately(&probe, &box, [&](vrx::Actor* actor, const vrx::collision::HitResult& hit) {
    if (actor == chara) return;
    // The probe may be on either side of the hit; the obstacle is the other one. Colliders that
    // push nothing do not count.
    const vrx::Collider* obstacle = hit.otherCollider == &probe ? hit.collider : hit.otherCollider;
    if (obstacle != nullptr && (obstacle->flags & vrx::Collider::kFlagNoPush) != 0) return;
    blocked = true;
  });
  return blocked ? settings.riseHeight : 0.0f;
}

void OptionController::SetActive(bool on) {
  // Runs on the change from off to on, so calling SetOption() again on an active option does not
  // restart the clip.
  if (on && !active && (settings.flags & OptionFlag::kNoAni) == 0) {
    chara->PlayAni(Actor::ANI_THREAD_0, "AniWait", kAniBlend, 1.0f, AniFlag::kRestart);
  }
  active = on;
}

void OptionController::SnapToParent() {
  if (parent == nullptr) return;
  vrx::Transform placement = *parent->GetTransform();
  // Rebuilds the matrix on a copy, so the place follows the parent's current position and rotation
  // and the parent itself is untouched.
  placement.UpdateLocalMatrix();
  vrx::Transform* transform = chara->GetTransform();
  transform->position = (placement.localMatrix * vmath::Vector4(offset, 1.0f)).GetXYZ();
  // Both positions are set, so the jump does not look like movement within one frame.
  transform->previousPosition = transform->position;
  transform->rotation = vmath::Quat::RotationY(parent->GetYaw());
  chara->ResetDynamicBone(1, 1);
}

void OptionController::StateWait(OptionController* self, float dt) {
  Actor* chara = self->chara;
  const OptionSettings& s = self->settings;
  if (self->stateMachine.GetFramesInState() == 0 && (s.flags & OptionFlag::kNoAni) == 0) {
    chara->PlayAni(Actor::ANI_THREAD_0, "AniWait", kAniBlend, 1.0f, 0);
  }
  chara->TurnTowards(self->parent->GetFacing(), s.minTurnRate, dt, vrx::kPi);
  const vmath::Vector3 position = chara->GetTransform()->position;
  float d = 0.0f;
  float threshold = 0.0f;
  if ((s.flags & OptionFlag::kFromGoal) != 0) {
    d = vrx::HorizontalDistance(position, self->GetGoal());
    threshold = s.followDistance;
  } else {
    d = vrx::HorizontalDistance(position, self->parent->GetTransform()->position);
    // Measured from the parent, the offset's own length is added: offset (3, 0, 4) and
    // followDistance 1.5 give 6.5. Without it, an option standing at its goal could already be too
    // far away.
    threshold = s.followDistance + self->offsetLengthXZ;
  }
  if (d > threshold) self->stateMachine.ChangeState(kStateFollow);
  // Speed fades instead of dropping to 0, so following again soon starts from what is left.
  self->speed += (0.0f - self->speed) * self->EaseWeight(dt);
}

void OptionController::StateFollow(OptionController* self, float dt) {
  Actor* chara = self->chara;
  const OptionSettings& s = self->settings;
  const vmath::Vector3 goal = self->GetGoal();
  const float d = vrx::HorizontalDistance(chara->GetTransform()->position, goal);
  // No full-speed distance: full speed at once.
  float k = 1.0f;
  if (s.fullSpeedDistance > 0.0f) {
    k = std::clamp(d / s.fullSpeedDistance, 0.0f, 1.0f);
    // Squaring keeps the option slow near its goal. At half of fullSpeedDistance k is 0.25, so
    // speeds of 1 to 9 aim at 3.
    k *= k;
  }
  self->speed += ((s.maxSpeed - s.minSpeed) * k + s.minSpeed - self->speed) * self->EaseWeight(dt);
  float turnRate = (s.maxTurnRate - s.minTurnRate) * k + s.minTurnRate;
  const vmath::Vector3 target(goal.x, goal.y + self->heightBoost, goal.z);
  if ((s.flags & OptionFlag::kFaceParentWay) != 0) {
    chara->TurnTowards(self->parent->GetFacing(), turnRate, dt, vrx::kPi);
    // The turn is done already; a rate left here would let MoveTowards() turn the chara towards
    // its goal as well.
    turnRate = 0.0f;
  }
  const float remaining = chara->MoveTowards(target, self->speed, turnRate, dt, false);
  if ((s.flags & OptionFlag::kNoAni) == 0) {
    if (self->speed >= kRunSpeed) {
      chara->PlayAni(Actor::ANI_THREAD_0, "AniRun", kAniBlend, 1.0f, 0);
    } else if (self->speed <= kWalkSpeed) {
      chara->PlayAni(Actor::ANI_THREAD_0, "AniWalk", kAniBlend, 1.0f, 0);
    }
  }
  if (vrx::Collider* main = chara->GetMainCollider()) {
    // With an offset length of 2 the world is ignored beyond 7, which lets a stuck option catch
    // up; the bits return once it is nearer.
    if (remaining > self->offsetLengthXZ + kFarBehind) {
      main->mask &= ~kWorldMaskBits;
    } else {
      main->mask |= kWorldMaskBits;
    }
  }
  // Following goes on to the goal itself, while waiting ends only past the threshold, so the
  // states do not flip back and forth.
  if (remaining <= kArrived) self->stateMachine.ChangeState(kStateWait);
}

// ---- The option set-up of the chara -------------------------------------------------------------

void Actor::SetOption(Actor* parent, const vmath::Vector3& offset, const OptionSettings& settings) {
  if (parent == nullptr) return;
  // Only a new controller is snapped into place; a later call with another parent or offset lets
  // the option walk there.
  const bool created = optionController == nullptr;
  if (created) optionController = new OptionController(this);
  OptionController& option = *optionController;
  option.offset = offset;
  option.parent = parent;
  if (vrx::Collider* main = GetMainCollider()) main->priority = kOptionPushPriority;
  if (settings.riseHeight > 0.0f) SetCharaFlags(charaFlags | CharaFlags::kNoClassBit30);
  // Has to come before SetActive(), which reads kNoAni from these settings.
  option.settings = settings;
  option.offsetLengthXZ = std::sqrt(offset.x * offset.x + offset.z * offset.z);
  option.offsetHeight = std::fabs(offset.y);
  option.SetActive(true);
  if (created) option.SnapToParent();
}

}  // namespace tenvo::chara
