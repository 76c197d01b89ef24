// How a follower keeps up with the party: its place in the formation behind the leader, the walk,
// run and dash speeds that close the gap, stopping and settling near the leader, backing out of
// the leader, routes round obstacles, and the warp back beside a leader left far behind.
#include <algorithm>
#include <cfloat>
#include <cmath>

#include "battle/field/battle_field_battle.h"
#include "battle/manager/battle_manager.h"
#include "chara/actor/chara_actor.h"
#include "chara/model/chara_color_layers.h"
#include "chara/body/chara_look_ik_controller.h"
#include "chara/motion/chara_move_controller.h"
#include "chara/motion/chara_turn_controller.h"
#include "core/collision/collision_collider.h"
#include "core/collision/collision_ray.h"
#include "core/scene/scene.h"
#include "core/math/vrx_math.h"
#include "core/math/vrx_transform.h"
#include "datatable/chara/datatable_battle.h"
#include "scenario/scenario_event_kind_link.h"
#include "fieldmap/manager/fieldmap_ani_names.h"
#include "fieldmap/actors/fieldmap_event_box.h"
#include "fieldmap/party/fieldmap_follower.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "fieldmap/actors/fieldmap_navigation_path_actor.h"
#include "fieldmap/player/fieldmap_player.h"
#include "fieldmap/scene/fieldmap_scene.h"

namespace tenvo::fieldmap {
namespace {

constexpr float kFollowPi = 3.14159265f;
constexpr uint32_t kFollowEventKindRunning = 2;
// Formation angles: the first two members behind a standing and a moving leader, closer members,
// and everyone from the third on.
constexpr float kFollowAngleStanding = 0.5235988f;  // 30 degrees
constexpr float kFollowAngleMoving = 1.2217305f;    // 70 degrees
constexpr float kFollowAngleCloser = 0.87266463f;   // 50 degrees
constexpr float kFollowAngleRear = 0.9424778f;      // 54 degrees
// Applied to the whole follow distance of an unarmed member, after the row allowance is added;
// GetFollowDistance then keeps the result at 1 or more.
constexpr float kFollowCloserScale = 0.7f;
// The leader speed above which the formation opens and the stop distance goes.
constexpr float kFollowLeaderMoving = 1.0f;
// A follower this near (surface distance) stands inside the leader.
constexpr float kFollowInsideLeader = 0.1f;
// A resting member sets off only once the leader is this much beyond its limit. Without the
// margin, one that has just stopped at the limit would flicker between following and settling.
constexpr float kFollowStartMargin = 0.5f;
// The limit of a member in field battle with a target.
constexpr float kFollowBattleLimit = 12.0f;
// A member that stays by the leader regroups from this far, or when a fighting monster is this
// near horizontally and vertically.
constexpr float kFollowStayRegroup = 12.0f;
constexpr float kFollowStayMonsterFlat = 4.0f;
constexpr float kFollowStayMonsterHeight = 10.0f;
// Speed bands by the gap beyond the stop distance.
constexpr float kFollowFarBand = 10.0f;
constexpr float kFollowNearBand = 2.0f;
// Holds only while the move controller carries an unarmed member; steps made straight by
// StepToward and armed members are not held to it.
constexpr float kFollowRouteSpeedCap = 7.0f;
constexpr float kFollowLeaderRunning = 6.0f;
constexpr float kFollowAlignedAngle = 0.5235988f;  // 30 degrees
// Any one of these move controller flag bits is enough for CalcFollowSpeed and UpdateGaitAni to
// treat the chara as carried by the controller.
constexpr uint32_t kFollowMoverMoving = 0x80103;
// Gait thresholds and their blends.
constexpr float kFollowGaitBand = 1.0f;
constexpr float kFollowBlendFast = 0.2f;
constexpr float kFollowBlendWalk = 0.3f;
// The turn toward the face target: only beyond this squared horizontal distance.
constexpr float kFollowFaceDistanceSq = 0.025f;
constexpr float kFollowTurnCap = 0.3f;
// The turn strength grows with speed and meets the cap of 0.3 at a speed of 12, so a slow follower
// curves gently and a dashing one swings round quickly.
constexpr float kFollowTurnPerSpeed = 0.025f;
constexpr float kFollowGrowingGap = 0.01f;
// The idle look-around and the angle beyond which a member turns to the leader.
constexpr float kFollowIdleWaitMin = 2.0f;
constexpr float kFollowIdleWaitRange = 4.0f;
constexpr float kFollowFaceAngle = 1.2217305f;    // 70 degrees
constexpr float kFollowSettleAngle = 0.6981317f;  // 40 degrees
constexpr float kFollowTurnRate = 2.0943952f;     // 120 degrees a second
constexpr float kFollowTurnMinTime = 0.5f;
constexpr float kFollowOneDegree = 0.017453292f;
constexpr int32_t kFollowTurnEasing = 2;
// The settle pause, its creep speed and turn.
constexpr float kFollowSettleMin = 0.2f;
constexpr float kFollowSettleRange = 0.8f;
constexpr float kFollowSettleMinCloser = 0.1f;
constexpr float kFollowSettleRangeCloser = 0.2f;
constexpr float kFollowCreepSpeed = 0.2f;
constexpr float kFollowCreepEase = 0.05f;
constexpr float kFollowCreepTurn = 0.01f;
// Backing out of the leader.
constexpr float kFollowBackSpeed = 0.5f;
constexpr float kFollowBackTime = 1.0f;
constexpr float kFollowBackTurnIn = 0.1f;
constexpr float kFollowBackTurnAway = 0.05f;
constexpr float kFollowBackDone = 0.2f;
// The formation re-pick's timer.
constexpr float kFollowRepickBase = 0.016f;
constexpr float kFollowRepickRange = 0.234f;
// Shortens the wait for the next pick when the member already faces the way the player is
// steering: the factor runs from 2 when facing across or against the input down to 0.25 when fully
// in line.
constexpr float kFollowRepickFacing = 1.75f;
// Route following.
constexpr uint32_t kFollowRouteFlags = 17;
constexpr int32_t kFollowRouteFailWarp = 40;
// The search radius grows by a tenth of the chara's larger radius with each failed route and wraps
// to 0 after this many. The warp limit of 40 therefore allows two full rounds of radii before
// giving up.
constexpr int32_t kFollowRouteRadiusSteps = 20;
constexpr float kFollowRouteRadiusStep = 0.1f;
constexpr int32_t kFollowStuckLimit = 10;
constexpr float kFollowStopBlend = 0.3f;
// Warp candidates.
constexpr uint32_t kFollowWarpCandidates = 16;
// Sixteen of these steps make one full circle, so the candidates go once round the centre without
// repeating an angle.
constexpr float kFollowWarpStep = 0.3926991f;  // 22.5 degrees
constexpr float kFollowWarpAhead = 2.0f;
constexpr float kFollowWarpAheadCloser = 1.5f;
constexpr float kFollowProbeUp = 1.5f;
constexpr float kFollowProbeDown = 1000.0f;
// Measured up or down from the centre the candidates surround. It keeps a member from landing on a
// floor above or below, which the long downward probe could otherwise find.
constexpr float kFollowWarpHeightLimit = 3.0f;
constexpr float kFollowSightRaise = 0.5f;
constexpr uint32_t kFollowSightMask = 0xC0000010u;
constexpr uint32_t kFollowSightCategories = 7;
constexpr uint32_t kFollowRoomMask = 0x80000010u;
constexpr uint32_t kFollowRoomPassFlag = 0x8;
constexpr uint32_t kFollowGroundMask = 64;
constexpr float kFollowWarpFadeTime = 1.0f;
constexpr uint32_t kFollowWarpBoneFrames = 30;
constexpr int32_t kFollowWarpBoneMode = 1;
// Look controller bits the following states switch.
constexpr uint32_t kFollowLookAuto = 0x1;
constexpr uint32_t kFollowLookOff = 0x80;

constexpr char kFollowAniWalkBack[] = "AniWalkBack";
constexpr char kFollowAniWalk[] = "AniWalk";

bool FollowEventRuns() { return eventlink::CurrentKind() == kFollowEventKindRunning; }

bool FollowTurnBattle() {
  const battle::Manager* battles = battle::Manager::GetInstance();
  return battles != nullptr && battles->turnBattleActive != 0;
}

// A field monster fights the party, or the field battle is under way.
bool FollowMonstersEngage() {
  const battle::Manager* battles = battle::Manager::GetInstance();
  if (battles == nullptr) return false;
  if (battles->HasEngagingMonster()) return true;
  return battles->fieldBattle != nullptr && battles->fieldBattle->stateMachine.GetCurrentState() == 2;
}

vmath::Vector3 FollowPosition(chara::Actor* chara) { return chara->GetTransform()->position; }

// The radius the formation spaces charas by; 0 without a status row.
float FollowRadius(chara::Actor* chara) {
  // A radius that is zero or negative in the row gives way to the map radius. Only the x scale is
  // applied, so the result assumes a chara scaled evenly.
  const datatable::StatusParam* row = chara != nullptr ? chara->statusParam : nullptr;
  if (row == nullptr) return 0.0f;
  const float radius = row->radius > 0.0f ? row->radius : row->mapRadius;
  return radius * chara->GetTransform()->scale.x;
}

// The horizontal unit direction, or zero for none.
vmath::Vector3 FollowFlatUnit(const vmath::Vector3& v) {
  const vmath::Vector3 flat(v.x, 0.0f, v.z);
  const float length = vmath::Length(flat);
  return length > 0.0f ? flat / length : vmath::Vector3(0.0f, 0.0f, 0.0f);
}

void FollowLookFlags(chara::Actor* chara, uint32_t set, uint32_t clear) {
  // The clear mask is applied before the set mask, so a bit given in both ends up set. Charas
  // without a look controller are left alone.
  if (chara->lookIK != nullptr) chara->lookIK->flags = (chara->lookIK->flags & ~clear) | set;
}

bool FollowLooksAt(const chara::Actor* chara, const chara::Actor* other) {
  // Either the explicit target or the automatic one counts, but only while the controller is
  // active. The states use this to turn the body only when the head is already following the
  // leader.
  const chara::LookIKController* look = chara->lookIK;
  return look != nullptr && other != nullptr && look->active &&
         (look->targetActor == other || look->autoTarget == other);
}

// The unsigned angle from the chara's facing to the other chara.
float FollowAngleTo(chara::Actor* chara, chara::Actor* other) {
  // The height difference is dropped before measuring, so a leader on a slope or stairs does not
  // add to the angle.
  const vmath::Vector3 to = FollowPosition(other) - FollowPosition(chara);
  return chara->GetAngleTo(vmath::Vector3(to.x, 0.0f, to.z), true);
}

// Whether a line of sight from `from` to `to` hits anything but the two charas it joins.
class FollowSightCallback : public vrx::SceneRayCastCallback {
 public:
  FollowSightCallback(const vrx::Actor* a, const vrx::Actor* b) : first(a), second(b) {}
  void OnHit(vrx::Actor* actor, vrx::Collider*, const vrx::collision::HitResult&) override {
    // The ray starts and ends inside the space of the two charas, so their own colliders have to
    // be ignored or each line would count as blocked. A hit that has no actor still counts.
    if (actor != nullptr && (actor == first || actor == second)) return;
    hit = true;
  }
  const vrx::Actor* first;
  const vrx::Actor* second;
  bool hit = false;
};

// Whether the chara's capsule standing on `ground` meets a static collider that does not let it by.
bool FollowRoomBlocked(vrx::Scene* scene, chara::Actor* chara, const vmath::Vector3& ground) {
  const datatable::StatusParam* row = chara->statusParam;
  const float scale = chara->GetTransform()->scale.x;
  const float radius = FollowRadius(chara);
  const float height = row != nullptr ? row->height * scale : 0.0f;
  const float offset = row != nullptr ? row->centerHeight : 0.0f;
  // A chara without a usable radius cannot be tested and counts as having room, so the candidate
  // is kept.
  if (!(radius > 0.0f)) return false;
  vrx::Transform place;
  // Lifts the capsule's centre so that it stands on the ground instead of being sunk in it. With
  // no extra offset, a radius of 0.4 and a height of 1.8 put the centre 0.9 up; a height of 0.5
  // would put it 0.4 up, with the capsule height raised to 0.8 so that it is never shorter than
  // its two caps.
  place.position = vmath::Vector3(ground.x, ground.y + offset + std::max(radius, height * 0.5f), ground.z);
  place.UpdateLocalMatrix();
  // This temporary transform has no parent, so its local matrix serves as its world matrix. It
  // must be filled in before the capsule is updated, because the capsule takes its place from it.
  place.worldMatrix = place.localMatrix;
  vrx::CapsuleCollider capsule;
  capsule.radius = radius;
  capsule.height = std::max(height, 2.0f * radius);
  capsule.category = vrx::Collider::kCategoryActor;
  capsule.mask = kFollowRoomMask;
  capsule.transform = &place;
  capsule.Update();
  vrx::Array<vrx::Collider*> colliders;
  scene->GatherStaticActorColliders(colliders, &capsule.bounds);
  vrx::Array<vrx::Scene::HitTestPair> pairs;
  for (vrx::Collider* collider : colliders) {
    // The gathering goes by bounds alone, so disabled colliders and groups outside the room mask
    // are dropped here before the exact test.
    if ((collider->flags & vrx::Collider::kFlagDisabled) != 0 || (collider->group & kFollowRoomMask) == 0) continue;
    vrx::Scene::HitTestPair pair;
    pair.first = &capsule;
    pair.second = collider;
    pairs.PushBack(pair);
  }
  if (pairs.IsEmpty()) return false;
  bool blocked = false;
  scene->HitTestPairs(
      pairs,
      [&](vrx::Collider* a, vrx::Collider* b, const vrx::collision::HitResult&, bool) {
        // The capsule may come back as either side of the pair, so the other collider is found by
        // address. Colliders carrying the pass flag may overlap the capsule without making the
        // spot unusable.
        const vrx::Collider* other = a == &capsule ? b : a;
        if ((other->flags & kFollowRoomPassFlag) == 0) blocked = true;
      },
      0, false);
  return blocked;
}

}  // namespace

float Follower::DrawUnit() {
  Manager* field = Manager::GetInstance();
  if (field == nullptr) return 0.0f;
  // Divides a 32-bit draw by 2 to the 32nd in double, giving 0 up to just under 1; the cast to
  // float can round the very top to 1, so callers should treat 1 as possible.
  return static_cast<float>(static_cast<double>(static_cast<uint32_t>(field->random())) / 4294967296.0);
}

float Follower::GetFollowDistance() const {
  const Manager* field = Manager::GetInstance();
  chara::Actor* leader = field != nullptr ? field->player.chara : nullptr;
  // The distance is counted from centre to centre: both radii plus 1, and one more for each
  // further row. With radii of 0.4, members 0 and 1 keep 1.8, members 2 and 3 keep 2.8 and members
  // 4 and 5 keep 3.8. An unarmed member 3 keeps 0.7 of that, 1.96.
  float distance = FollowRadius(chara) + FollowRadius(leader) + 1.0f;
  if (partyIndex >= 2) distance += static_cast<float>(partyIndex / 2);
  if (chara != nullptr && chara->IsUnarmedMember()) distance = std::max(1.0f, kFollowCloserScale * distance);
  return distance;
}

float Follower::GetFormationAngle(float leaderSpeed) const {
  float angle = kFollowAngleStanding;
  // The order of the tests matters: from the third member on the rear angle holds whatever the
  // speed or weapon, and an unarmed member keeps its own angle even behind a running leader.
  if (partyIndex >= 2) {
    angle = kFollowAngleRear;
  } else if (chara != nullptr && chara->IsUnarmedMember()) {
    angle = kFollowAngleCloser;
  } else if (leaderSpeed > kFollowLeaderMoving) {
    angle = kFollowAngleMoving;
  }
  // Even and odd members take opposite signs, so each pair stands on both sides of the leader
  // instead of on one spot.
  return partyIndex % 2 == 0 ? angle : -angle;
}

void Follower::CalcFormationPos(vmath::Vector3* out, const vmath::Vector3& origin, const vmath::Vector3& dir) const {
  // Uses the standing angle whatever the leader is doing. The direction is turned about the
  // vertical axis and then walked backwards, so it must be of unit length for the spot to lie at
  // the follow distance. Facing +z at 30 degrees and distance 2, the spot is 1 to the -x side and
  // 1.73 behind.
  const float a = GetFormationAngle(0.0f);
  const float d = GetFollowDistance();
  const vmath::Vector3 back(std::cos(a) * dir.x + std::sin(a) * dir.z, dir.y, -std::sin(a) * dir.x + std::cos(a) * dir.z);
  *out = origin - back * d;
}

float Follower::CalcFollowSpeed(float leaderSpeed, float gap, float stopDistance,
                                const vmath::Vector3& destination) const {
  const float floorSpeed = actionMode == kActionFieldBattle ? 4.0f : 1.0f;
  // Varies the pace between 0.98 and 1.04 of its value as followTime advances, so the member does
  // not move at a perfectly even speed.
  const float wobble = 0.98f + 0.06f * (0.5f + 0.5f * std::sin(followTime));
  // StateFollow passes a stop distance of 0 while the leader moves. The speed bands still need a
  // reference then, so the normal follow distance stands in.
  const float c = stopDistance > 0.0f ? stopDistance : GetFollowDistance();
  const chara::MoveController* mover = chara != nullptr ? chara->moveController : nullptr;
  const bool moving = mover != nullptr && (mover->flags & kFollowMoverMoving) != 0;
  const float ahead = static_cast<float>(partyIndex / 2);
  float speed = 0.0f;
  if (gap > c + kFollowFarBand) {
    // Climbs from 12 to 24 over the first 5 units past the far edge. With a reference distance of
    // 2 the edge lies at 12, so a gap of 14.5 gives 18 and anything from 17 on gives 24, before
    // the wobble.
    speed = (12.0f + 12.0f * std::min((gap - (c + kFollowFarBand)) / 5.0f, 1.0f)) * wobble;
  } else if (gap <= c + kFollowNearBand && !moving) {
    if (leaderSpeed >= kFollowLeaderRunning) {
      // Close behind a running leader the member matches a share of the leader's speed. In the
      // front row with the leader at 8, a gap of 1 gives 4 and a gap of 2 or more gives the full
      // 8; further rows subtract their row number times the reference distance from the gap first.
      speed = std::max(floorSpeed, leaderSpeed * std::min(1.0f, 0.5f * (gap - ahead * c)));
    } else {
      // Eases from 5 at the edge of the near band down to 1 at no gap, so the member slows as it
      // comes up. With a reference distance of 2, a gap of 2 gives 3.
      speed = (1.0f + 4.0f * std::min(gap / (c + kFollowNearBand), 1.0f)) * wobble;
    }
  } else if (partyIndex <= 1 && leaderSpeed >= kFollowLeaderRunning && !moving) {
    const float k = leaderSpeed > kFollowLeaderRunning ? 4.0f : 2.0f;
    // The party index shifts the phase, so the two front members surge and fall back at different
    // moments. The gap is multiplied by between 1 and k, and the result never drops under the
    // leader's speed before the wobble.
    const float sway = 0.5f + 0.5f * std::sin(0.5f * followTime + static_cast<float>(partyIndex));
    const float u = std::max(gap * (1.0f + (k - 1.0f) * sway), leaderSpeed) * wobble;
    speed = u;
    const Manager* field = Manager::GetInstance();
    chara::Actor* leader = field != nullptr ? field->player.chara : nullptr;
    if (leader != nullptr) {
      const vmath::Vector3 e = FollowFlatUnit(FollowPosition(leader) - destination);
      // The absolute value makes directly ahead and directly behind count alike, and the cap at 1
      // keeps rounding from handing acos a value outside its domain. A zero direction gives 90
      // degrees and so never counts as aligned.
      const float aligned = std::acos(std::min(1.0f, std::fabs(vmath::Dot(leader->GetFacing(), e))));
      // A spot in line with the leader's facing holds the member to nine tenths of the leader's
      // speed, 7.2 behind a leader at 8, so it does not run up into the leader's path.
      if (aligned < kFollowAlignedAngle) speed = std::min(0.9f * leaderSpeed, u);
    }
  } else {
    const float span = kFollowFarBand - (c + kFollowNearBand);
    // The middle band ramps from 5 to 12 and is full at a gap of 10. With a reference distance of
    // 2, a gap of 7 gives 8.5. A chara carried by the move controller also lands here inside the
    // near band, where the fraction turns negative and the minimum of 1 catches the result.
    const float t = span != 0.0f ? std::min((gap - (c + kFollowNearBand)) / span, 1.0f) : 1.0f;
    speed = (5.0f + 7.0f * t) * wobble;
  }
  speed = std::max(1.0f, speed);
  if (moving && !IsArmed()) speed = std::min(speed, kFollowRouteSpeedCap);
  // Brings the speed up over the first second of following. The minimum of 1 is applied before
  // this, so the result can be lower, and is 0 when followTime is 0.
  return std::min(followTime, 1.0f) * speed;
}

// Takes one straight step and returns true once the destination is within the stop distance. The
// chara turns toward faceTarget while the gap is measured to destination, so it can head for its
// formation spot and still stop by its distance to the leader. The margin is the radius to leave
// at the destination.
bool Follower::StepToward(const vmath::Vector3& faceTarget, const vmath::Vector3& destination, float margin,
                          float leaderSpeed, float stopDistance, float dt) {
  if (chara == nullptr) return false;
  const vmath::Vector3 position = FollowPosition(chara);
  const float gap = vmath::Length(destination - position) - FollowRadius(chara) - margin;
  // Each call moves the speed a fifth of the way to its new value: from rest with a steady 5 it
  // goes 1, 1.8, 2.44. This runs before the arrival test, so the settling that follows starts from
  // a current value.
  smoothedSpeed = 0.2f * CalcFollowSpeed(leaderSpeed, gap, stopDistance, faceTarget) + 0.8f * smoothedSpeed;
  // A stop distance of 0 means there is no arrival, which keeps the member walking for as long as
  // the leader moves.
  if (stopDistance > 0.0f && gap <= stopDistance) return true;
  const vmath::Vector3 toFace(faceTarget.x - position.x, 0.0f, faceTarget.z - position.z);
  if (vmath::LengthSqr(toFace) > kFollowFaceDistanceSq) {
    chara->TurnTowards(toFace, std::min(kFollowTurnCap, kFollowTurnPerSpeed * smoothedSpeed), dt, kFollowPi);
  }
  // The facing is read after the turn, and the step goes along it rather than straight at the
  // target, so the path bends toward the target.
  const vmath::Vector3 forward = chara->GetFacing();
  chara->GetTransform()->position =
      position + forward * (dt * smoothedSpeed * chara->GetSlopeSpeedFactor(forward));
  UpdateGaitAni(smoothedSpeed);
  // Compares the gap with the one predicted by the previous step; being more than 0.01 worse means
  // something held the chara back. A stored value of 0, as on entering the state, skips the
  // comparison.
  if (lastTargetDistance > 0.0f && gap - lastTargetDistance > kFollowGrowingGap) {
    blockedTime += dt;
  } else {
    blockedTime = 0.0f;
  }
  // Predicts the next gap from both speeds: at a gap of 5, with the member at 6, the leader at 4
  // and a frame of 0.1, it is 4.8. Measuring 4.9 next time counts as held back.
  lastTargetDistance = gap - dt * smoothedSpeed + dt * leaderSpeed;
  return false;
}

void Follower::UpdateGaitAni(float speed) {
  if (chara == nullptr) return;
  // gaitSpeed holds the threshold of the current gait, not the speed, so a gait stays within 1 of
  // the point where it began. A dash starts above 8 and lasts until the speed falls under 7, which
  // stops flicker at the edge. Walking stores 0 and is therefore judged anew on each call.
  if (gaitSpeed > 0.0f && std::fabs(gaitSpeed - speed) <= kFollowGaitBand) return;
  const chara::MoveController* mover = chara->moveController;
  const bool moving = mover != nullptr && (mover->flags & kFollowMoverMoving) != 0;
  const char* name = nullptr;
  float blend = kFollowBlendFast;
  float threshold = 0.0f;
  if (IsArmed()) {
    if (speed > 6.0f) {
      name = "AniBtlDash";
      threshold = 6.0f;
    } else if (speed > 4.0f) {
      name = "AniBtlRun";
      threshold = 4.0f;
    } else {
      name = "AniBtlWalk";
      blend = kFollowBlendWalk;
    }
  } else if (speed > 8.0f && !moving && (stateMachine.GetCurrentState() != kStateFollow || routeMode == 0)) {
    // Dashing is left out while the move controller carries the chara or a route is in use during
    // the follow state, so those members run at most.
    name = "AniDash";
    threshold = 8.0f;
  } else if (speed > 3.0f) {
    name = "AniRun";
    threshold = 3.0f;
  } else {
    name = kFollowAniWalk;
    blend = kFollowBlendWalk;
  }
  chara->PlayAni(chara::Actor::ANI_THREAD_0, name, blend, 1.0f, 0);
  gaitSpeed = threshold;
}

void Follower::StopRouteMove() {
  // Does nothing unless the move controller is carrying the chara, so StateFollow can call it on
  // every frame of a straight walk without disturbing the search values.
  if (chara == nullptr || chara->moveController == nullptr || !chara->moveController->IsMoving()) return;
  CancelRoute();
  chara->moveController->Stop(kFollowStopBlend);
  workMove.searchRadius = -1.0f;
  workMove.routeFailCount = 0;
}

NavigationPathActor* Follower::GetNavigationPath() const {
  const Manager* field = Manager::GetInstance();
  if (field == nullptr || chara == nullptr) return nullptr;
  const vrx::SceneNavigationPath* path = field->FindNavigationPathAt(chara->GetTransform()->position);
  if (path == nullptr) return nullptr;
  // The scene knows only the path data, so the owning actor is found by comparing pointers. The
  // result is null when the chara stands on no navigation path.
  for (NavigationPathActor* actor : field->navigationPaths) {
    if (actor->navigationPath == path) return actor;
  }
  return nullptr;
}

// Returns true when the member need not go after the leader and false when it has asked for a
// follow or regroup state. Callers use true as leave to enter field battle. It may also ask for
// the step-back state and still return true, and a missing chara or leader counts as nothing to
// do.
bool Follower::CheckFollowDistance() {
  const Manager* field = Manager::GetInstance();
  chara::Actor* leader = field != nullptr ? field->player.chara : nullptr;
  if (chara == nullptr || leader == nullptr) return true;
  const float d = chara->GetSurfaceDistance(*leader);
  const bool event = FollowEventRuns();
  float limit = GetFollowDistance();
  if (actionMode == kActionFieldBattle && !event) {
    // An escort member in field battle is decided entirely here and never reaches the ordinary
    // limit below. It keeps still unless the leader is 12 or more away or an engaged monster is
    // both close on the ground and within the height range.
    if (chara->IsEscortMember()) {
      bool regroup = d >= kFollowStayRegroup;
      const battle::Manager* battles = battle::Manager::GetInstance();
      uint32_t count = 0;
      chara::Actor* const* monsters = battles != nullptr ? battles->GetEngagedMonsters(&count) : nullptr;
      const vmath::Vector3 own = FollowPosition(chara);
      // A member already too far away skips the search, and the first monster near enough ends it.
      // The count stays 0 without a battle manager, so the null list is never read.
      for (uint32_t i = 0; i < count && !regroup; ++i) {
        if (monsters[i] == nullptr) continue;
        const vmath::Vector3 at = FollowPosition(monsters[i]);
        regroup = vrx::HorizontalDistance(own, at) < kFollowStayMonsterFlat &&
                  std::fabs(at.y - own.y) < kFollowStayMonsterHeight;
      }
      if (!regroup) return true;
      stateMachine.ChangeState(kStateBattleRegroup);
      return false;
    }
    // With a target the member is left to fight up to 12.5 from the leader, margin included.
    // Without one, the formation distance still applies.
    if (target != nullptr) limit = kFollowBattleLimit;
  }
  // This comes before the follow test and is kept from armed members and running events, so
  // neither is made to back away from the leader.
  if (!event && !IsArmed() && d < kFollowInsideLeader) {
    stateMachine.ChangeState(kStateStepBack);
    return true;
  }
  if (d > limit + kFollowStartMargin) {
    stateMachine.ChangeState(kStateFollow);
    return false;
  }
  return true;
}

// Picks a standing place in formation for both the warp and the follow target. It goes round the
// centre from the member's own angle and takes the first spot with ground, room and a clear line;
// then the first that only lacked the clear line; then the plain formation point. A missing leader
// or chara gives the zero vector, so callers check first.
vmath::Vector3 Follower::FindWarpPos(float leaderSpeed, const vmath::Vector3* origin) {
  Manager* field = Manager::GetInstance();
  chara::Actor* leader = field != nullptr ? field->player.chara : nullptr;
  if (leader == nullptr || chara == nullptr) return vmath::Vector3(0.0f, 0.0f, 0.0f);
  const Player& player = field->player;
  const vmath::Vector3 leaderPosition = FollowPosition(leader);
  vmath::Vector3 centre = origin != nullptr ? *origin : leaderPosition;
  const EventBox* leaderLadder = player.GetLadder();
  if (player.IsOnLadder() && leaderLadder != nullptr) {
    vmath::Quat rotation;
    // With the leader on a ladder the search is centred on the end the leader is heading for, even
    // when the caller gave an origin, because there is no ground around a climber to stand on.
    if (player.ladderDirection > 0) {
      leaderLadder->GetLadderTop(centre, rotation);
    } else {
      leaderLadder->GetLadderBottomExit(centre, rotation);
    }
  }
  const float y0 = centre.y;
  const vmath::Vector3 f = leader->GetFacing();
  const float distance = GetFollowDistance();
  const float a0 = GetFormationAngle(leaderSpeed);
  const bool closer = chara->IsUnarmedMember();
  // The spot is pushed forward only while following a moving leader, so the member aims at where
  // the leader is about to be. WarpToLeader passes a speed of 0 and so lands in the standing
  // formation.
  const bool aheadOfLeader = stateMachine.GetCurrentState() == kStateFollow && leaderSpeed > kFollowLeaderMoving;
  vrx::Scene* scene = field->GetScene();

  bool remembered = false;
  vmath::Vector3 firstHidden(0.0f, 0.0f, 0.0f);
  for (uint32_t i = 0; i < kFollowWarpCandidates; ++i) {
    // The first try is the member's own formation angle and the rest turn away from it: member 0
    // behind a standing leader tries 30, 52.5, 75 degrees and so on.
    const float a = a0 + static_cast<float>(i) * kFollowWarpStep;
    vmath::Vector3 candidate =
        centre - vmath::Vector3(std::cos(a) * f.x + std::sin(a) * f.z, f.y, -std::sin(a) * f.x + std::cos(a) * f.z) *
                     distance;
    if (aheadOfLeader) candidate += f * (closer ? kFollowWarpAheadCloser : kFollowWarpAhead);
    float ground = 0.0f;
    if (!chara->CheckCanStand(candidate, &ground, kFollowProbeUp, kFollowProbeDown)) continue;
    if (std::fabs(ground - y0) > kFollowWarpHeightLimit) continue;
    // The candidate has to be set on its ground before the room test, which stands the capsule at
    // this height.
    candidate.y = ground;
    bool hidden = false;
    bool cramped = false;
    if (scene != nullptr) {
      FollowSightCallback sight(leader, chara);
      scene->RayCast(vrx::collision::Ray(vmath::Vector3(centre.x, y0 + kFollowSightRaise, centre.z),
                                         vmath::Vector3(candidate.x, ground + kFollowSightRaise, candidate.z),
                                         kFollowSightMask, kFollowSightCategories),
                     sight);
      hidden = sight.hit;
      cramped = FollowRoomBlocked(scene, chara, candidate);
    }
    // A cramped spot is given up for good, whereas a hidden one is kept in reserve, since standing
    // out of sight is better than standing in a wall.
    if (cramped) continue;
    if (!hidden) return candidate;
    if (!remembered) {
      remembered = true;
      firstHidden = candidate;
    }
  }
  if (remembered) return firstHidden;
  vmath::Vector3 fallback;
  // The last resort is measured from the leader and not from a ladder end or given origin. It is
  // only dropped to the ground, with no test for room or sight, and keeps its computed height when
  // no ground is found.
  CalcFormationPos(&fallback, leaderPosition, f);
  float height = 0.0f;
  if (field->RayCastGround(fallback, &height, nullptr, kFollowProbeUp, kFollowProbeDown, kFollowGroundMask, nullptr)) {
    fallback.y = height;
  }
  return fallback;
}

void Follower::WarpToLeader(int32_t flags) {
  const Manager* field = Manager::GetInstance();
  if (chara == nullptr || field == nullptr) return;
  const Player& leader = field->player;
  vrx::Transform* transform = chara->GetTransform();
  // Without a leader chara there is nowhere to go: the member stays where it is rather than at
  // the world's origin.
  const vmath::Vector3 p = leader.chara != nullptr ? FindWarpPos(0.0f, nullptr) : transform->position;
  transform->position = p;
  // The previous position is moved too, so the jump does not show up as a movement between the
  // two.
  transform->previousPosition = p;
  // A turn or move still under way would carry on from the new place, so both controllers are
  // stopped and the route is dropped.
  if (chara->turnController != nullptr) {
    chara->turnController->StopTurnAni();
    chara->turnController->flags = 0;
  }
  if (chara->moveController != nullptr) chara->moveController->Stop(0.0f);
  CancelRoute();

  float yaw = leader.chara != nullptr ? leader.chara->GetYaw() : leader.lastYaw;
  if ((flags & kWarpFaceLeader) != 0) {
    const vmath::Vector3 leaderPosition =
        leader.chara != nullptr ? leader.chara->GetTransform()->position : leader.lastPosition;
    const vmath::Vector3 toLeader = leaderPosition - p;
    // With the member exactly on the leader there is no direction to take, and the leader's own
    // yaw stays in use. The angle counts from +z toward +x.
    if (vmath::Length(toLeader) > 0.0f) yaw = std::atan2(toLeader.x, toLeader.z);
  }
  transform->rotation = vmath::Quat::RotationY(yaw);
  chara->RefreshTransform();
  chara->ResetDynamicBone(kFollowWarpBoneFrames, kFollowWarpBoneMode);

  RemoveTargetReferences(nullptr);
  blockedTime = 0.0f;
  smoothedSpeed = 0.0f;
  // The follow state's speeds and route belong to the old place. Going through idle lets
  // CheckFollowDistance decide afresh whether following is still needed.
  if (stateMachine.GetCurrentState() == kStateFollow) stateMachine.ChangeState(kStateIdle);
  if ((flags & kWarpFadeIn) != 0) {
    // The alpha is put to 0 before the tween toward 1 starts, so the member appears from nothing
    // over one second instead of showing fully at the new place first.
    chara->colorLayers.alphaTween.Set(0.0f);
    chara->colorLayers.alphaTween.Start(1.0f, kFollowWarpFadeTime, 0);
    chara->partSetDirty |= chara::ColorLayerSet::kPartDirtyAlphaFade;
  }
}

// ---- States ----

void Follower::StateIdle(Follower* self, float dt) {
  chara::Actor* chara = self->chara;
  if (chara == nullptr) return;
  if (self->stateMachine.GetFramesInState() == 0) {
    // An armed member must put its weapon away first. The early return leaves the rest of the idle
    // setup undone until the state is entered again.
    if (self->IsArmed()) {
      self->stateMachine.ChangeState(kStateDisarm);
      return;
    }
    if (!FollowTurnBattle()) self->actionMode = kActionField;
    if (chara->moveController != nullptr) chara->moveController->Stop(0.0f);
    chara->PlayAni(chara::Actor::ANI_THREAD_0, kAniWait, kFollowStopBlend, 1.0f, 0);
    if (!FollowEventRuns()) FollowLookFlags(chara, kFollowLookAuto, kFollowLookOff);
    self->retargetTimer = kFollowIdleWaitMin + kFollowIdleWaitRange * DrawUnit();
  }
  self->retargetTimer -= dt;
  if (self->retargetTimer <= 0.0f) {
    const Manager* field = Manager::GetInstance();
    chara::Actor* leader = field != nullptr ? field->player.chara : nullptr;
    // The body turns only when the leader is more than 70 degrees off and the head is already on
    // them; otherwise the member waits for the next draw, 2 to 6 seconds later.
    if (leader != nullptr && FollowAngleTo(chara, leader) > kFollowFaceAngle && FollowLooksAt(chara, leader)) {
      self->stateMachine.ChangeState(kStateTurnToLeader);
    }
    self->retargetTimer = kFollowIdleWaitMin + kFollowIdleWaitRange * DrawUnit();
  }
  if (self->CheckFollowDistance() && FollowMonstersEngage()) self->ChangeActionMode(kActionFieldBattle);
}

void Follower::StateTurnToLeader(Follower* self, float) {
  chara::Actor* chara = self->chara;
  if (chara == nullptr) return;
  const Manager* field = Manager::GetInstance();
  chara::Actor* leader = field != nullptr ? field->player.chara : nullptr;
  if (self->stateMachine.GetFramesInState() == 0) {
    if (leader != nullptr && chara->turnController != nullptr) {
      const vmath::Vector3 to = FollowPosition(leader) - FollowPosition(chara);
      if (to.x != 0.0f || to.z != 0.0f) {
        const float yaw = std::atan2(to.x, to.z);
        // The turn runs at 120 degrees a second but takes at least half a second: 90 degrees takes
        // 0.75, while 45 degrees would take 0.375 and is stretched to 0.5.
        const float time = std::max(kFollowTurnMinTime, chara->GetAngleToYaw(yaw) / kFollowTurnRate);
        chara->turnController->TurnToYaw(yaw, time, chara::TurnController::TurnFlag::kDuration, kFollowTurnEasing,
                                         kFollowOneDegree);
      }
    }
  } else if (chara->turnController == nullptr || !chara->turnController->IsTurning()) {
    self->stateMachine.ChangeState(kStateIdle);
  }
  // Checked on each frame of the turn, so a leader who walks off is followed without waiting for
  // the turn to end.
  self->CheckFollowDistance();
}

void Follower::StateFollow(Follower* self, float dt) {
  chara::Actor* chara = self->chara;
  Manager* field = Manager::GetInstance();
  chara::Actor* leader = field != nullptr ? field->player.chara : nullptr;
  if (chara == nullptr || leader == nullptr) return;
  if (self->stateMachine.GetFramesInState() == 0) {
    if (chara->moveController != nullptr) chara->moveController->Stop(0.0f);
    if (chara->turnController != nullptr) {
      chara->turnController->StopTurnAni();
      chara->turnController->flags = 0;
    }
    // These values carry meaning at 0: the empty last distance skips the held-back test, the
    // run-out timer forces a target on this very frame, and the cleared gait makes the first step
    // choose its animation.
    self->blockedTime = 0.0f;
    self->lastTargetDistance = 0.0f;
    self->followTime = 0.0f;
    self->smoothedSpeed = 0.0f;
    self->workMove.routeFailCount = 0;
    self->routeMode = 0;
    self->retargetTimer = 0.0f;
    self->gaitSpeed = 0.0f;
    chara->following = 1;
    FollowLookFlags(chara, kFollowLookOff, kFollowLookAuto);
  }
  const Player& player = field->player;
  const float v = dt > 0.0f ? vmath::Length(player.moveDelta) / dt : 0.0f;
  // While the leader moves the stop distance is 0, so the member never arrives and keeps pace.
  // Once the leader slows to 1 or less, the normal distance returns and the member can stop.
  float c = v > kFollowLeaderMoving ? 0.0f : self->GetFollowDistance();
  vmath::Vector3 anchor = FollowPosition(leader);
  self->retargetTimer -= dt;
  vmath::Vector3& followTarget = self->workMove.followTarget;
  // With a ladder to use, the goal is its nearer end and no longer the leader. The spot is looked
  // for on each frame, whatever the timer says.
  if (self->ladder != nullptr) {
    vmath::Quat rotation;
    if (self->IsNearerLadderBottom(FollowPosition(chara).y)) {
      self->ladder->GetLadderBottom(anchor, rotation);
    } else {
      self->ladder->GetLadderTop(anchor, rotation);
    }
    followTarget = self->FindWarpPos(0.0f, &anchor);
    // The stop distance becomes the distance from the ladder end to the chosen spot, so standing
    // at the spot is near enough to count as arrived.
    c = vmath::Length(followTarget - anchor);
  } else if (self->retargetTimer <= 0.0f) {
    followTarget = self->FindWarpPos(v, nullptr);
    const uint32_t k = field->followerRepickCounter++;
    // Makes a scattered fraction from a counter kept by the field manager and raised at each pick,
    // so members using it in turn get different waits. The remainder keeps the sine's argument
    // small enough for float.
    const float wave = std::fabs(std::sin(12.9898f * 0.1f * static_cast<float>(k % 10000u))) * 43758.547f;
    const float n = wave - std::floor(wave);
    const vmath::Vector3 input = player.moveInput;
    const float inputLength = vmath::Length(input);
    const float facing = inputLength > 0.0f ? std::max(0.0f, vmath::Dot(input / inputLength, chara->GetFacing())) : 0.0f;
    // The base wait lies between 0.016 and 0.25 seconds and is scaled by 0.25 to 2, so picks come
    // from 0.004 to half a second apart, most often when the member runs the way the player
    // steers.
    self->retargetTimer = (kFollowRepickBase + kFollowRepickRange * n) * (2.0f - kFollowRepickFacing * facing);
  }
  // Behind a moving leader the gap is measured to the formation spot; behind a standing one it is
  // measured to the leader, or to the ladder end.
  const vmath::Vector3 destination = v > kFollowLeaderMoving ? followTarget : anchor;
  const float margin = FollowRadius(leader);

  bool blocked = false;
  if (self->GetNavigationPath() != nullptr) {
    const float radius = FollowRadius(chara);
    const vmath::Vector3 own = FollowPosition(chara);
    // A route is used only when both the line to the spot and the line to the anchor are
    // obstructed. If either is clear, the member walks straight, which avoids needless searches.
    blocked = self->IsHitLine(own, followTarget, chara, radius, 0, nullptr) &&
              self->IsHitLine(anchor, own, chara, radius, 0, nullptr);
  }
  bool arrived = false;
  if (blocked) {
    const float gap = vmath::Length(destination - FollowPosition(chara)) - FollowRadius(chara) - margin;
    arrived = self->FollowRoute(destination, v, gap, c, margin, dt);
    // Leaving here keeps the idle request made by the warp; the arrival and distance code below
    // could replace it with another state.
    if (self->stateMachine.GetRequestedState() == kStateIdle) return;  // warped
  } else {
    // The controller has to let go before StepToward writes the position, or both would move the
    // chara in the same frame.
    self->StopRouteMove();
    self->routeMode = 0;
    arrived = self->StepToward(followTarget, destination, margin, v, c, dt);
  }

  if (arrived) {
    self->StopRouteMove();
    if (self->ladder != nullptr) {
      self->stateMachine.ChangeState(kStateLadderApproach);
      // Runs the state machine again at once so the ladder approach begins in this frame, and the
      // return keeps the distance check from asking for something else.
      self->stateMachine.Update(dt);
      return;
    }
    self->stateMachine.ChangeState(self->actionMode == kActionFieldBattle ? kStateBattleWait : kStateSettle);
  } else if (self->actionMode == kActionFieldBattle) {
    // While still on the way in field battle, the member looks for a target on each frame; finding
    // one ends the follow even though the leader has not been reached.
    self->SelectTarget(0);
    if (self->target != nullptr) self->stateMachine.ChangeState(kStateBattleWait);
  }
  if (self->ladder == nullptr && self->CheckFollowDistance() && FollowMonstersEngage()) {
    self->ChangeActionMode(kActionFieldBattle);
  }
}

// Follows a searched route for StateFollow, which has already made sure of the chara. With
// routeMode 0 it starts a search, with 1 it advances the one begun, and until the move controller
// is moving it falls back on StepToward so the member does not stand waiting. Returns true on
// arrival.
bool Follower::FollowRoute(const vmath::Vector3& destination, float leaderSpeed, float gap, float stopDistance,
                           float margin, float dt) {
  chara::MoveController* mover = chara->moveController;
  const vmath::Vector3& followTarget = workMove.followTarget;
  smoothedSpeed = 0.2f * CalcFollowSpeed(leaderSpeed, gap, stopDistance, followTarget) + 0.8f * smoothedSpeed;
  workMove.speed = smoothedSpeed * chara->GetSlopeSpeedFactor(chara->GetFacing());
  bool arrived = false;
  if (routeMode == 0) {
    const datatable::StatusParam* row = chara->statusParam;
    // Each failure widens the search radius: with a larger radius of 0.5 and scale 1, the first
    // try uses 0, the one after five failures 0.25, and after twenty it starts again at 0.
    const float larger = row != nullptr ? std::max(row->radius, row->mapRadius) : 0.0f;
    const float radius = static_cast<float>(workMove.routeFailCount % kFollowRouteRadiusSteps) *
                         kFollowRouteRadiusStep * larger * chara->GetTransform()->scale.x;
    workMove.searchRadius = radius;
    workMove.searchMinRadius = radius;
    // The warp comes at the 41st counted failure. The count is cleared first so the next follow
    // does not warp straight away.
    if (workMove.routeFailCount > kFollowRouteFailWarp) {
      workMove.routeFailCount = 0;
      WarpToLeader(kWarpFadeIn);
      stateMachine.ChangeState(kStateIdle);
      return false;
    }
    if (StartRouteSearch(followTarget, kFollowRouteFlags)) routeMode = 1;
  } else {
    const int32_t result = UpdateRouteSearch();
    const bool moving = mover != nullptr && mover->IsMoving();
    if ((result == kMoveNothing || result == kMoveDone) && moving) {
      // The route was started with an earlier speed, so the controller is given the current one
      // each frame, without ramps of its own because the speed is already smoothed here.
      mover->speed = workMove.speed;
      mover->SetAccelDecel(0.0f, 0.0f);
      if (stopDistance > 0.0f && gap <= stopDistance) {
        arrived = true;
      } else if (workMove.stuckCount > kFollowStuckLimit) {
        // Too many stuck counts drop the route and count as a failure, so the next frame searches
        // again with a wider radius.
        routeMode = 0;
        blockedTime += dt;
        ++workMove.routeFailCount;
      } else {
        workMove.searchRadius = 0.0f;
        UpdateRouteAhead(dt, kFollowRouteFlags);
      }
    } else if (result == kMoveNothing || result == kMoveDone) {
      // The route has ended with the controller at rest. This counts as a success, so the failures
      // are forgotten and a new search may begin next frame if the way is still obstructed.
      routeMode = 0;
      workMove.routeFailCount = 0;
    } else if (result == kMoveStarted) {
      routeMode = 0;
      ++workMove.routeFailCount;
    }
  }
  if (arrived) return true;
  if (mover != nullptr && mover->IsMoving()) {
    // The controller is already moving the chara, so only the animation is matched to the speed; a
    // straight step as well would move it twice.
    UpdateGaitAni(smoothedSpeed);
    return false;
  }
  return StepToward(followTarget, destination, margin, leaderSpeed, stopDistance, dt);
}

void Follower::StateStepBack(Follower* self, float dt) {
  chara::Actor* chara = self->chara;
  const Manager* field = Manager::GetInstance();
  chara::Actor* leader = field != nullptr ? field->player.chara : nullptr;
  if (chara == nullptr || leader == nullptr) return;
  if (self->stateMachine.GetFramesInState() == 0) FollowLookFlags(chara, kFollowLookAuto, 0);
  const vmath::Vector3 leaderPosition = FollowPosition(leader);
  const vmath::Vector3 toLeader = leaderPosition - FollowPosition(chara);
  const float length = vmath::Length(toLeader);
  // With both charas on the same point there is no direction to back along and the division would
  // fail, so only the animation and turn go on.
  if (length > 0.0f) {
    // The goal lies on the line from the leader through the member, both radii plus 1 from the
    // leader's centre. It is never reached in practice here, since the state ends at a much
    // smaller surface distance.
    const float keep = FollowRadius(chara) + FollowRadius(leader) + 1.0f;
    chara->MoveTowards(leaderPosition - toLeader / length * keep, kFollowBackSpeed, 0.0f, dt, true);
  }
  // The back-step direction needs the animation slot's direction value, which the animation
  // controller does not keep: the walk itself tells the way.
  if (self->stateMachine.stateCounter <= kFollowBackTime) {
    // The animation is started only when it is not already running; starting it on each frame
    // would hold it at its beginning.
    if (!chara->IsAniRunning(chara::Actor::ANI_THREAD_0, kFollowAniWalkBack)) {
      chara->PlayAni(chara::Actor::ANI_THREAD_0, kFollowAniWalkBack, kFollowStopBlend, 1.0f, 0);
    }
    chara->TurnTowards(toLeader, kFollowBackTurnIn, dt, kFollowPi);
  } else {
    if (!chara->IsAniRunning(chara::Actor::ANI_THREAD_0, kFollowAniWalk)) {
      chara->PlayAni(chara::Actor::ANI_THREAD_0, kFollowAniWalk, kFollowStopBlend, 1.0f, 0);
    }
    // Backing out has taken too long, so the member turns its back to the leader and walks off
    // forwards.
    chara->TurnTowards(-toLeader, kFollowBackTurnAway, dt, kFollowPi);
  }
  // The state begins under a surface distance of 0.1 and ends past 0.2, so a member near the edge
  // does not keep entering and leaving it. A running event ends it at any distance.
  if (chara->GetSurfaceDistance(*leader) > kFollowBackDone || FollowEventRuns()) {
    self->stateMachine.ChangeState(FollowAngleTo(chara, leader) > kFollowFaceAngle ? kStateTurnToLeader : kStateIdle);
  }
}

void Follower::StateSettle(Follower* self, float dt) {
  chara::Actor* chara = self->chara;
  const Manager* field = Manager::GetInstance();
  chara::Actor* leader = field != nullptr ? field->player.chara : nullptr;
  if (chara == nullptr || leader == nullptr) return;
  const bool closer = chara->IsUnarmedMember();
  if (self->stateMachine.GetFramesInState() == 0) {
    // The pause lasts 0.2 to 1 second, or 0.1 to 0.3 for an unarmed member. The random part keeps
    // members who arrive together from stopping in step.
    self->retargetTimer = closer ? kFollowSettleMinCloser + kFollowSettleRangeCloser * DrawUnit()
                                 : kFollowSettleMin + kFollowSettleRange * DrawUnit();
    FollowLookFlags(chara, kFollowLookAuto, kFollowLookOff);
  }
  // Eases a twentieth of the way toward the creep speed on each frame, from 5 to 4.76 first, but
  // never goes under 1. The member thus glides to a slow walk, and idle brings the full stop.
  self->smoothedSpeed = std::max(1.0f, self->smoothedSpeed + kFollowCreepEase * (kFollowCreepSpeed - self->smoothedSpeed));
  chara->TurnTowards(FollowPosition(leader) - FollowPosition(chara), kFollowCreepTurn, dt, kFollowPi);
  chara->GetTransform()->position += chara->GetFacing() * (self->smoothedSpeed * dt);
  self->UpdateGaitAni(self->smoothedSpeed);
  self->retargetTimer -= dt;
  if (self->retargetTimer <= 0.0f) {
    // An unarmed member goes straight to idle. The others turn from 40 degrees on, sooner than the
    // 70 that idle allows, so that they come to rest roughly facing the leader.
    const bool turn = !closer && FollowAngleTo(chara, leader) > kFollowSettleAngle && FollowLooksAt(chara, leader);
    self->stateMachine.ChangeState(turn ? kStateTurnToLeader : kStateIdle);
    return;
  }
  // Lets a leader who sets off again be followed before the pause has run out.
  self->CheckFollowDistance();
}

}  // namespace tenvo::fieldmap
