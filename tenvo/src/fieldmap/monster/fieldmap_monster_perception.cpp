// What a field monster perceives and whom it goes for: its notice test shaped by how fast the
// leader moves, its sight off the camera's view, the choice and keeping of its target among the
// party, its home range, the repel objects it shuns and whether a straight move may go on.
#include <algorithm>
#include <cmath>

#include "battle/manager/battle_manager.h"
#include "camera/camera_manager.h"
#include "chara/actor/chara_actor.h"
#include "chara/actor/chara_links.h"
#include "chara/motion/chara_move_controller.h"
#include "core/math/vrx_math.h"
#include "core/math/vrx_transform.h"
#include "datatable/chara/datatable_battle.h"
#include "datatable/manager/datatable_manager.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "fieldmap/monster/fieldmap_monster.h"
#include "fieldmap/actors/fieldmap_monster_area_actor.h"
#include "fieldmap/objects/fieldmap_object_actor.h"

namespace tenvo::fieldmap::monster {
namespace {

// Constant-value rows: the camera's view half-angle; the notice range and half-angle percentages
// for a walking and a running leader; the hearing distance (hundredths) for a sprinting one.
constexpr uint32_t kSenseConstantViewHalfAngle = 101;
constexpr uint32_t kSenseConstantWalkRange = 102;
constexpr uint32_t kSenseConstantWalkAngle = 103;
constexpr uint32_t kSenseConstantRunRange = 104;
constexpr uint32_t kSenseConstantRunAngle = 105;
constexpr uint32_t kSenseConstantHearing = 106;
constexpr float kSenseWalkSpeedLimit = 6.0f;
constexpr float kSenseRunSpeedLimit = 12.0f;
constexpr float kSenseLookPlayerExtraRange = 10.0f;
constexpr float kSenseFollowerExtraRange = 15.0f;
constexpr float kSenseFollowerExtraAngle = 120.0f;
// A chara this near is noticed whatever the cone, when nothing stands between.
constexpr float kSenseTouchingDistance = 0.5f;
// Off the camera's view a target this far is never seen.
constexpr float kSenseOffScreenSightDistance = 12.0f;
// The leader's recent hit wins the monster over at once.
constexpr int32_t kSenseRecentLeaderHitTicks = 119;
constexpr float kSenseTargetHoldTime = 12.0f;
// A draw modulo 101 gives 0 to 100, and only 91 to 100 lie above the limit, so the target is kept
// in 10 of 101 outcomes.
constexpr uint32_t kSenseKeepTargetDraws = 101;
constexpr uint32_t kSenseKeepTargetAbove = 90;
constexpr uint32_t kSenseCandidatesRebalanced = 0x30;
// Repel objects reach 2 up or down and less than 8 across.
constexpr float kSenseRepelHeight = 2.0f;
// The square of 8, compared with a squared distance to spare the root.
constexpr float kSenseRepelDistanceSq = 64.0f;
// The probe ahead of a straight move: raised 1, from 0.2 behind to 1.5 ahead.
constexpr float kSenseProbeRaise = 1.0f;
constexpr float kSenseProbeBehind = 0.2f;
constexpr float kSenseProbeAhead = 1.5f;
// What a monster that does not lead the attack adds to its reach and to its approach distance.
constexpr float kSenseFollowingAttackerExtra = 1.5f;

bool TurnBattleOn() {
  const battle::Manager* battles = battle::Manager::GetInstance();
  return battles != nullptr && battles->turnBattleActive != 0;
}

chara::Actor* PartyLeader() {
  const Manager* field = Manager::GetInstance();
  return field != nullptr ? field->player.chara : nullptr;
}

// A factor on the monster's senses: 1 leaves them whole, and smaller values shrink the notice
// range and angle and narrow what counts as approaching. Without a field manager nothing is
// reduced.
float LeaderSupport() {
  const Manager* field = Manager::GetInstance();
  return field != nullptr ? field->player.supportValue : 1.0f;
}

float MonsterConstant(uint32_t id) { return static_cast<float>(datatable::GetConstantValue(id)); }

vmath::Vector3 WhereIs(const chara::Actor* actor) { return const_cast<chara::Actor*>(actor)->GetTransform()->position; }

// The height limit is inclusive and the horizontal one is not: an object exactly 2 above still
// counts, one exactly 8 away does not.
bool RepelObjectNear(const vmath::Vector3& at) {
  const Manager* field = Manager::GetInstance();
  if (field == nullptr) return false;
  for (ObjectActor* object : field->type6Objects) {
    if (object == nullptr) continue;
    const vmath::Vector3 p = object->GetTransform()->position;
    if (std::fabs(p.y - at.y) <= kSenseRepelHeight && vrx::HorizontalDistanceSq(p, at) < kSenseRepelDistanceSq) return true;
  }
  return false;
}

}  // namespace

// Drops the low 8 bits, since a float holds 24 bits exactly. The largest draw gives 16777215 /
// 16777216, so the result stays below 1.
float Monster::UnitFromDraw(uint32_t value) { return static_cast<float>(value >> 8) * (1.0f / 16777216.0f); }

// Distance moved this frame over the frame time. A frame time of zero gives speed 0 rather than a
// division by zero, and CheckTargetInRange then treats the leader as walking.
float Monster::GetPlayerSpeed() {
  const chara::Actor* leader = PartyLeader();
  if (leader == nullptr) return 0.0f;
  const chara::GameLink& game = chara::GetGameLink();
  const float frameTime = game.frameTime != nullptr ? game.frameTime() : 1.0f;
  return frameTime > 0.0f ? leader->frameMoveLength / frameTime : 0.0f;
}

// Turns targetId into an actor by searching the current party. An id that has left the party gives
// null, as does a running turn battle, so callers must accept having no target.
chara::Actor* Monster::DecideTarget() {
  Manager* field = Manager::GetInstance();
  if (field == nullptr || TurnBattleOn() || targetId == kNoChrId) return nullptr;
  CharaInterface* party[Manager::kMaxPartyCharas] = {};
  const uint32_t count = std::min<uint32_t>(field->GetPartyCharas(party), kMaxPartyCandidates);
  for (uint32_t i = 0; i < count; ++i) {
    chara::Actor* actor = party[i] != nullptr ? party[i]->GetChara() : nullptr;
    if (actor != nullptr && static_cast<int32_t>(actor->chrId) == targetId) return actor;
  }
  return nullptr;
}

// Returns true only when targetId has changed; target is then looked up again and may still come
// out null. A mode of 0 only fills an empty target, 1 first balances the attackers between leader
// and followers, and 3 chooses with kCandidateInArea.
bool Monster::SelectTarget(int32_t mode) {
  const int32_t oldId = targetId;
  // A requested target overrides every mode and the hold time, and is used up by this one call.
  if (requestedTargetId != kNoChrId) {
    targetId = requestedTargetId;
    requestedTargetId = kNoChrId;
  } else {
    if (mode == 1) {
      uint32_t leaderAttackers = 0;
      uint32_t allAttackers = 0;
      for (uint32_t i = 0; i < partyCandidateCount; ++i) {
        if (partyCandidates[i].ai == nullptr) leaderAttackers += partyCandidates[i].attackerCount;
        allAttackers += partyCandidates[i].attackerCount;
      }
      // The leader's share is about two thirds, rounded up: of 6 attackers it is 4, of 5 also 4.
      // Below it a monster on a follower lets go, above it one that is not on a follower does; at
      // exactly the share nobody moves.
      const uint32_t share = allAttackers - allAttackers / 3;
      const bool onFollower = target != nullptr && target->kind == chara::kCharaKindPartyMember;
      // With target empty, the choice below goes to the whole party and skips the hold time.
      if ((leaderAttackers < share && onFollower) || (leaderAttackers > share && !onFollower)) target = nullptr;
    }
    if (target != nullptr && mode == 0) return false;
    if (chara == nullptr) return false;
    TargetCandidate* own = nullptr;
    for (uint32_t i = 0; i < monsterCandidateCount && own == nullptr; ++i) {
      if (monsterCandidates[i].actor == chara) own = &monsterCandidates[i];
    }
    // A monster without its own entry in the candidate list cannot be matched and keeps its
    // targetId.
    if (own == nullptr) return false;
    TargetCandidate* chosen = nullptr;
    if (target == nullptr) {
      chosen = CalcTargetCandidate(own, kCandidateParty);
    } else if (mode == 3) {
      chosen = CalcTargetCandidate(own, kCandidateInArea);
    } else if (const chara::Actor* leader = PartyLeader()) {
      battle::Manager* battles = battle::Manager::GetInstance();
      const AttackRecord* latest = nullptr;
      // Only the newest hit counts, so a later hit by a follower cancels the leader's claim. A
      // leader's hit at tick 1000 can win the monster over up to tick 1119.
      for (const AttackRecord& record : attackHistory) {
        if (latest == nullptr || record.tick > latest->tick) latest = &record;
      }
      const int32_t now = battles != nullptr ? battles->fieldTick : 0;
      if (target != leader && latest != nullptr && latest->chrId == static_cast<int32_t>(leader->chrId) &&
          now - latest->tick <= kSenseRecentLeaderHitTicks) {
        targetId = latest->chrId;
      } else {
        if (targetTime < kSenseTargetHoldTime) return false;
        // Even after the hold time, a lead attacker whose target is also aiming at it may stay on
        // that target by chance.
        if (isLeadAttacker && battles != nullptr && battles->GetTargetOf(target) == chara &&
            battles->random() % kSenseKeepTargetDraws > kSenseKeepTargetAbove) {
          return false;
        }
        chosen = CalcTargetCandidate(own, kSenseCandidatesRebalanced);
      }
    }
    if (chosen != nullptr) targetId = chosen->chrId;
  }
  if (targetId == oldId) return false;
  target = DecideTarget();
  return true;
}

bool Monster::IsTargetingEnabled() const {
  if (TurnBattleOn() || !alerted) return false;
  const auto paused = [](int32_t state) {
    switch (state) {
      case kStateNeutral:
      case kStateStun:
      case kStateDie:
      case kStateDead:
      case kStateWaitRelease:
      case kStateTurnBattle:
      case kStateWaitTurnBattleEnd:
        return true;
      default:
        return false;
    }
  };
  // Targeting stops only when both the current and the requested state are paused ones, so a
  // stunned monster that is already asked to go to kStateNotice may choose a target again.
  return !paused(GetState()) || !paused(stateObject->GetRequestedState());
}

// Turns the situation into extra range and angle and leaves the geometry to AiChara. The order of
// the branches matters: in kStateLookPlayer neither the follower bonus nor the leader's speed is
// considered, and once the monster is alerted the speed no longer counts.
bool Monster::CheckTargetInRange(const chara::Actor* other, uint32_t checks, float extraRange, float extraAngle,
                                 float* outDistance, bool* outHeightOk, uint32_t* outChecked) {
  if (other == nullptr || chara == nullptr) {
    if (outChecked != nullptr) *outChecked = 0;
    return false;
  }
  const datatable::StatusParam* row = chara->statusParam;
  const float range = row != nullptr ? row->noticeRange : 0.0f;
  const float halfAngle = row != nullptr ? row->noticeAngle * 0.5f : 0.0f;
  if (GetState() == kStateLookPlayer) {
    extraRange += kSenseLookPlayerExtraRange;
  } else if (other->kind == chara::kCharaKindPartyMember) {
    extraRange += kSenseFollowerExtraRange;
    extraAngle += kSenseFollowerExtraAngle;
  } else if (other->kind == chara::kCharaKindPlayer && !alerted) {
    const float speed = GetPlayerSpeed();
    if (speed < kSenseRunSpeedLimit) {
      const bool walking = speed < kSenseWalkSpeedLimit;
      const float rangePercent = MonsterConstant(walking ? kSenseConstantWalkRange : kSenseConstantRunRange);
      const float anglePercent = MonsterConstant(walking ? kSenseConstantWalkAngle : kSenseConstantRunAngle);
      extraAngle -= (1.0f - anglePercent / 100.0f) * halfAngle;
      // The percentage becomes a negative extra: with a notice range of 20 and 50 percent, 10 is
      // taken off and 10 remains.
      extraRange -= (1.0f - rangePercent / 100.0f) * range;
    } else if (!AiChara::CheckTargetInRange(other, kCheckAngle, 0.0f, 0.0f, nullptr, nullptr, nullptr)) {
      // Behind the monster a sprinting leader is heard within the hearing distance.
      checks &= ~kCheckAngle;
      // Replaces the caller's extra range so that range plus extra equals the hearing distance. A
      // constant of 800 with a range of 20 gives -12, which leaves 8.
      extraRange = MonsterConstant(kSenseConstantHearing) / 100.0f - range;
    }
  }
  // Applies to every target and after the hearing distance is set. With a support value of 0.75
  // and a range of 20, another 5 is taken off.
  const float reduction = 1.0f - LeaderSupport();
  extraRange -= reduction * range;
  extraAngle -= reduction * halfAngle;

  float distance = 0.0f;
  bool heightOk = false;
  uint32_t checked = 0;
  bool inRange = AiChara::CheckTargetInRange(other, checks, extraRange, extraAngle, &distance, &heightOk, &checked);
  // Second chance for a target almost in contact. If the line was already checked, that result
  // stands; otherwise only the line is tested, without the cone.
  if (!inRange && (checks & kCheckRange) != 0 && heightOk && distance < kSenseTouchingDistance &&
      (checked & kCheckLine) == 0 && chara->GetSurfaceDistance(*other) <= kSenseTouchingDistance) {
    uint32_t lineChecked = 0;
    inRange = AiChara::CheckTargetInRange(other, kCheckLine, 0.0f, 0.0f, nullptr, nullptr, &lineChecked);
    checked |= lineChecked;
  }
  // Distance and height are written only if the range check ran; otherwise the caller's values
  // stay untouched, so outChecked must be consulted first.
  if (outDistance != nullptr && (checked & kCheckRange) != 0) *outDistance = distance;
  if (outHeightOk != nullptr && (checked & kCheckRange) != 0) *outHeightOk = heightOk;
  if (outChecked != nullptr) *outChecked = checked;
  return inRange;
}

// Adds the camera's view to the base test, and only when the angle is asked for. A missing camera,
// target or battle manager leaves the base result as it is.
bool Monster::CanSeeTarget(uint32_t checks) {
  const bool seen = AiChara::CanSeeTarget(checks);
  if (!seen || (checks & kCheckAngle) == 0) return seen;
  const camera::Manager* cameras = camera::Manager::GetInstance();
  if (cameras == nullptr || target == nullptr) return seen;
  const vmath::Vector3 eye = cameras->camera.eye;
  const vmath::Vector3 own = chara->GetTransform()->position;
  // Both directions are flattened, so the camera's pitch has no effect on the angle.
  const vmath::Vector3 toMonster(own.x - eye.x, 0.0f, own.z - eye.z);
  const float length = vmath::Length(toMonster);
  // A monster straight above or below the eye has no horizontal direction to compare.
  if (!(length > 0.0f)) return seen;
  const vmath::Vector3 view = cameras->camera.GetDirection();
  vmath::Vector3 flatView(view.x, 0.0f, view.z);
  const float viewLength = vmath::Length(flatView);
  flatView = viewLength > 0.0f ? flatView / viewLength : flatView;
  const float angle =
      std::acos(std::clamp(vmath::Dot(toMonster / length, flatView), -1.0f, 1.0f)) * vrx::kRadiansToDegrees;
  if (angle < MonsterConstant(kSenseConstantViewHalfAngle)) return seen;
  // Off the screen: a near target is seen now and then, a far one never.
  const float distance = chara->GetHorizontalSurfaceDistance(*target, nullptr);
  if (distance >= kSenseOffScreenSightDistance) return false;
  battle::Manager* battles = battle::Manager::GetInstance();
  if (battles == nullptr) return seen;
  const float draw = UnitFromDraw(battles->random()) * kSenseOffScreenSightDistance;
  // The chance falls linearly with distance: at 3 the draw from 0 to 12 must not exceed 9, about
  // 75 percent, and at 0 it always passes. Each call draws anew, so the answer can change between
  // calls.
  return !(draw > kSenseOffScreenSightDistance - distance);
}

// Narrows the base answer to the states listed here; a state that is not listed counts as not
// engaged.
bool Monster::IsEngaged() const {
  if (!AiChara::IsEngaged()) return false;
  switch (GetState()) {
    case kStateNotice:
    case kStateDamage:
    case kStateAttack:
    case kStateMoveChase:
    case kStateMoveChaseRoute:
    case kStateMoveSide:
    case kStateMoveBack:
    case kStateMoveSafePos:
    case kStateLookPlayer:
      return true;
    default:
      return false;
  }
}

// The caller's extra distance is ignored. A monster that does not lead stands 1.5 farther off, and
// GetAttackRange adds the same 1.5, so the two must change together.
bool Monster::GetApproachPos(vmath::Vector3* out, float) {
  return AiChara::GetApproachPos(out, isLeadAttacker ? 0.0f : kSenseFollowingAttackerExtra);
}

float Monster::GetAttackRange() const {
  const float reach = AiChara::GetAttackRange();
  return isLeadAttacker ? reach : reach + kSenseFollowingAttackerExtra;
}

// A circle around anchorPos with the stroll margin as its radius, unlike IsSelfInAreaWithMargin,
// which asks the area itself. Without an area both are false.
bool Monster::IsInHomeRange() const {
  if (chara == nullptr || chara->monsterArea == nullptr) return false;
  return vrx::HorizontalDistance(anchorPos, WhereIs(chara)) < chara->monsterArea->GetCurrentStrollMargin();
}

// Null when the monster has no area or the area has no path; Throwing::StateKeepDistance goes back
// to attacking in that case.
NavigationPathActor* Monster::GetNavigationPath() const {
  const MonsterAreaActor* area = chara != nullptr ? chara->monsterArea : nullptr;
  return area != nullptr ? const_cast<NavigationPathActor*>(area->naviPath) : nullptr;
}

bool Monster::IsSelfInAreaWithMargin() const {
  const MonsterAreaActor* area = chara != nullptr ? chara->monsterArea : nullptr;
  return area != nullptr && area->IsInsideArea(WhereIs(chara), area->GetCurrentStrollMargin());
}

bool Monster::IsNearRepelObject() const {
  if (chara == nullptr || chara->statusParam == nullptr) return false;
  if ((chara->statusParam->letters & kStatusIgnoreRepel) != 0) return false;
  return RepelObjectNear(WhereIs(chara));
}

// Tests the leader's position but the monster's own status letters, either of which switches the
// test off.
bool Monster::IsPlayerNearRepelObject() const {
  if (chara == nullptr || chara->statusParam == nullptr) return false;
  if ((chara->statusParam->letters & (kStatusIgnoreRepel | kStatusIgnorePlayerRepel)) != 0) return false;
  const chara::Actor* leader = PartyLeader();
  return leader != nullptr && RepelObjectNear(WhereIs(leader));
}

// A monster that is not moving has nothing to stop and gets true. Otherwise both the next position
// and the goal must lie inside the area with no margin, so a moving monster without an area is
// refused, and then the way ahead must be free of hits.
bool Monster::CanKeepMoving(float dt) {
  if (chara == nullptr || chara->moveController == nullptr || !chara->moveController->IsMoving()) return true;
  const MonsterAreaActor* area = chara->monsterArea;
  const vmath::Vector3 p = chara->GetTransform()->position;
  const vmath::Vector3 goal = workMove->targetPos;
  const vmath::Vector3 next = p + (goal - p) * (workMove->speed * dt);
  if (area == nullptr || !area->IsInsideArea(next, 0.0f) || !area->IsInsideArea(goal, 0.0f)) return false;
  vmath::Vector3 ahead(goal.x - p.x, 0.0f, goal.z - p.z);
  const float length = vmath::Length(ahead);
  ahead = length > 0.0f ? ahead / length : ahead;
  const vmath::Vector3 base(p.x, p.y + kSenseProbeRaise, p.z);
  return !IsHitLine(base - ahead * kSenseProbeBehind, base + ahead * kSenseProbeAhead, chara, 0.0f, kLineGroup80Only, nullptr);
}

bool Monster::IsPlayerApproaching() const {
  const chara::Actor* leader = PartyLeader();
  if (leader == nullptr || chara == nullptr) return false;
  const vmath::Vector3 moved = leader->frameMove;
  const float movedLength = vmath::Length(moved);
  const vmath::Vector3 away = WhereIs(chara) - WhereIs(leader);
  const float awayLength = vmath::Length(away);
  // A leader that did not move has no direction and never approaches.
  if (!(movedLength > 0.0f) || !(awayLength > 0.0f)) return false;
  // The support value sets the cone around the direction to the monster: at 1 any movement within
  // 90 degrees counts, at 0.5 only within 60, and at 0 the cosine would have to exceed 1, so
  // nothing does.
  return vmath::Dot(moved / movedLength, away / awayLength) > 1.0f - LeaderSupport();
}

}  // namespace tenvo::fieldmap::monster
