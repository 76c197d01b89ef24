// Stand positions of the AI charas: free points around a chara found by testing sixteen
// directions against the scene with the AI chara's line test, and the moves and turns that use
// them (the approach point, the stand point and the recovery from being stuck).
#include <algorithm>
#include <cmath>
#include <numbers>

#include "battle/manager/battle_manager.h"
#include "chara/actor/chara_actor.h"
#include "chara/actor/chara_links.h"
#include "chara/motion/chara_move_controller.h"
#include "chara/motion/chara_turn_controller.h"
#include "core/debug/debug_print.h"
#include "core/math/vrx_math.h"
#include "datatable/chara/datatable_battle.h"
#include "fieldmap/ai/fieldmap_ai_chara.h"

namespace tenvo::fieldmap {
namespace {

constexpr float kStandStep = std::numbers::pi_v<float> / 8.0f;  // 22.5 degrees
constexpr float kStandAheadDistance = 10.0f;
// Free distances closer together than this count as equal in StandsBefore, and a shortened
// direction may miss minClear by as much: with minClear 1.0, a distance of 0.96 passes and 0.94 is
// dropped.
constexpr float kFreeDistanceTolerance = 0.05f;
constexpr float kAngleEpsilon = 1.1920929e-7f;
constexpr uint32_t kStandNoClearance = 0x20;
constexpr uint32_t kStandNearCentre = 0x2000;
constexpr uint32_t kStandFarFromCentre = 0x4000;
constexpr uint32_t kStandRandom = 0x8000;
constexpr float kStandProbeUp = 1.0f;
constexpr float kStandProbeReach = 1000.0f;
constexpr uint32_t kAllDirections = 0xFFFFFFFFu;
constexpr uint32_t kApproachFlags = 0x3000;
constexpr float kApproachGap = 0.3f;
constexpr uint32_t kStandPosFlags = 0x100E;
constexpr float kDefaultStandRadius = 2.0f;
constexpr uint32_t kGoToPointFlags = 0x51;
constexpr float kStandMoveTurn = 2.4f;
constexpr float kSafeMoveTurn = 3.0f;
constexpr float kSafeMoveSpeedScale = 0.8f;
constexpr int32_t kSafeStagger = 11;
// Per-frame turn step and per-call cap, both per unit of the status row's turn value.
constexpr float kTurnRateScale = 0.08f;
// 8 degrees in radians; TurnStep multiplies it by the turn value to get the cap it hands to
// TurnTowards.
constexpr float kTurnCapScale = 0.13962634f;
constexpr float kStandTurnBoost = 1.5f;
constexpr float kTurnAniAngle = 0.2617994f;  // 15 degrees
constexpr float kTurnAniBlend = 0.2f;
// The sides of MoveSafePos' first and second tries, with their extra radius.
struct SafeTry {
  uint32_t mask;
  float extraRadius;
  uint32_t flags;
};
// Tried in order: the half towards the centre with body clearance, the same half without it (bit
// 0x20), then the half behind at a shorter radius, again with and without. By the bit pairs of
// FindStandPosAround, 0xFF0000FF admits the directions from -67.5 to +90 degrees and 0x00FFFF00
// the other eight, so the two masks share none.
constexpr SafeTry kSafeTries[] = {
    {0xFF0000FFu, 1.5f, 0x2000}, {0xFF0000FFu, 1.5f, 0x2020}, {0x00FFFF00u, 1.0f, 0x2000}, {0x00FFFF00u, 1.0f, 0x2020}};

// One tested direction. angleCost is an angle in radians until kStandRandom replaces it with a
// random number; centerKey is a squared distance and stays 0 unless a centre flag asks for it.
struct StandCandidate {
  vmath::Vector3 from;
  vmath::Vector3 to;
  float angleCost = 0.0f;
  float freeDistance = 0.0f;
  float centerKey = 0.0f;
};

uint32_t RotateLeft(uint32_t value, uint32_t by) {
  by &= 31u;
  // Zero is handled apart because the other shift would then be by 32, which is undefined for a
  // 32-bit value.
  return by == 0 ? value : (value << by) | (value >> (32u - by));
}

uint32_t RotateRight(uint32_t value, uint32_t by) {
  by &= 31u;
  return by == 0 ? value : (value >> by) | (value << (32u - by));
}

// Whether `a` goes before `b`: the first rule that applies decides; when none prefers `a`, the
// earlier candidate keeps its place.
bool StandsBefore(const StandCandidate& a, const StandCandidate& b, uint32_t flags, float radiusSq) {
  if ((flags & kStandRandom) != 0) return a.angleCost < b.angleCost;
  if (std::fabs(a.freeDistance - b.freeDistance) >= kFreeDistanceTolerance) return a.freeDistance > b.freeDistance;
  // centerKey is a squared distance, hence the squared radius as its limit. Without a centre flag
  // both keys are 0, so this rule settles every pair whose angles differ.
  if (std::fabs(a.centerKey - b.centerKey) <= radiusSq && std::fabs(a.angleCost - b.angleCost) > kAngleEpsilon) {
    return a.angleCost < b.angleCost;
  }
  if ((flags & kStandNearCentre) != 0) return a.centerKey < b.centerKey;
  if ((flags & kStandFarFromCentre) != 0) return a.centerKey > b.centerKey;
  return a.angleCost < b.angleCost;
}

// Where a chara stands; the transform accessor is not const, reading it changes nothing.
vmath::Vector3 PositionOf(const chara::Actor& actor) {
  return const_cast<chara::Actor&>(actor).GetTransform()->position;
}

// A number in [0, 1) from the battle manager's generator; 0 without one.
float BattleRandomUnit() {
  battle::Manager* battles = battle::Manager::GetInstance();
  if (battles == nullptr) return 0.0f;
  // For a 32-bit draw the shift leaves 24 bits, which a float holds exactly; the largest result is
  // 16777215/16777216, so it cannot round up to 1.
  return static_cast<float>(battles->Draw() >> 8) * (1.0f / 16777216.0f);
}

}  // namespace

// Collects the open directions, orders them with StandsBefore and returns the first point that has
// ground to stand on. If none fits, `out` receives the position of `around` and the result is
// false; with a null `around`, `out` is left untouched. A minClear above 0 keeps blocked
// directions, shortened to the hit, where 0 drops them.
bool AiChara::FindStandPosAround(vmath::Vector3* out, const chara::Actor* around, float radius, uint32_t dirMask,
                                 const vmath::Vector3* center, const vmath::Vector3* preferredDir, uint32_t flags,
                                 float minClear) {
  if (around == nullptr) return false;
  const vmath::Vector3 origin = PositionOf(*around);
  const vmath::Vector3 centre = center != nullptr ? *center : origin + around->GetFacing() * kStandAheadDistance;
  // The angle is measured from the +z axis, which is why x comes first here and why the end points
  // below use sin for x and cos for z.
  const float heading = std::atan2(centre.x - origin.x, centre.z - origin.z);
  const float clearance = (flags & kStandNoClearance) != 0 ? 0.0f : around->GetCollisionRadius();
  vmath::Vector3 preferred(0.0f, 0.0f, 0.0f);
  if (preferredDir != nullptr && vmath::LengthSqr(*preferredDir) > 0.0f) preferred = vmath::Normalize(*preferredDir);

  StandCandidate candidates[kMaxStandCandidates];
  uint32_t count = 0;
  for (uint32_t i = 0; i < kMaxStandCandidates; ++i) {
    // k counts steps away from the heading, alternating sides: i 0 is straight at the centre, i 1
    // is -22.5 degrees, i 2 is +22.5, and i 15 gives k 8, directly opposite. Each direction owns
    // two mask bits: 0x3 for i 0, 0xC for i 1, 0xC0000000 for i 2, 0x30000 for i 15. One set bit
    // of the pair is enough to admit it.
    const uint32_t k = (i + 1) / 2;
    const bool firstSide = i == 0 || i == 15 || (i & 1u) != 0;
    const float angle = heading + (firstSide ? -1.0f : 1.0f) * static_cast<float>(k) * kStandStep;
    const uint32_t bits = firstSide ? RotateLeft(3u, 2u * k) : RotateRight(3u, 2u * k);
    if ((dirMask & bits) == 0) continue;
    StandCandidate candidate;
    candidate.from = origin;
    candidate.to = origin + vmath::Vector3(std::sin(angle), 0.0f, std::cos(angle)) * radius;
    if (preferredDir != nullptr) {
      const vmath::Vector3 away = candidate.to - centre;
      const float length = vmath::Length(away);
      const float dot = length > 0.0f ? vmath::Dot(away / length, preferred) : 0.0f;
      // The clamp at 0 makes all points 90 degrees or more off the preferred direction cost the
      // same, pi/2. A zero preferred vector gives that cost to every point, leaving the choice to
      // the other rules.
      candidate.angleCost = std::acos(std::clamp(dot, 0.0f, 1.0f));
    } else {
      candidate.angleCost = static_cast<float>(k) * kStandStep;
    }
    vmath::Vector3 hit = candidate.to;
    if (IsHitLine(origin, candidate.to, around, clearance, flags, minClear > 0.0f ? &hit : nullptr)) {
      if (!(minClear > 0.0f)) continue;
      candidate.to = hit;
    }
    candidate.freeDistance = vrx::HorizontalDistance(origin, candidate.to);
    if (minClear > 0.0f && candidate.freeDistance < minClear - kFreeDistanceTolerance) continue;
    candidates[count++] = candidate;
  }

  if (count >= 2) {
    for (uint32_t i = 0; i < count; ++i) {
      if ((flags & kStandRandom) != 0) {
        candidates[i].angleCost = BattleRandomUnit();
      } else if ((flags & (kStandNearCentre | kStandFarFromCentre)) != 0) {
        // Uses the end point after any shortening, so it must follow the line tests.
        candidates[i].centerKey = vmath::LengthSqr(candidates[i].to - centre);
      }
    }
    // An insertion sort: the rules compare with tolerances, which a library sort may not be given.
    const float radiusSq = radius * radius;
    for (uint32_t i = 1; i < count; ++i) {
      const StandCandidate moving = candidates[i];
      uint32_t at = i;
      // Moving up only on a strict win keeps ties in search order, nearest to the heading first.
      while (at > 0 && StandsBefore(moving, candidates[at - 1], flags, radiusSq)) {
        candidates[at] = candidates[at - 1];
        --at;
      }
      candidates[at] = moving;
    }
  }

  // The ground probe only reads the scene.
  chara::Actor* prober = const_cast<chara::Actor*>(around);
  for (uint32_t i = 0; i < count; ++i) {
    float height = 0.0f;
    if (!prober->CheckCanStand(candidates[i].to, &height, kStandProbeUp, kStandProbeReach)) continue;
    // The rise or drop must be smaller than the distance walked, a slope below 45 degrees: a point
    // 2.0 away may lie 1.9 higher but not 2.0. The negated test also rejects NaN.
    if (!(std::fabs(height - origin.y) < candidates[i].freeDistance)) continue;
    if (out != nullptr) *out = vmath::Vector3(candidates[i].to.x, height, candidates[i].to.z);
    return true;
  }
  if (out != nullptr) *out = origin;
  return false;
}

float AiChara::GetTurnSpeed() const {
  return chara != nullptr && chara->statusParam != nullptr ? chara->statusParam->turnSpeed : 0.0f;
}

float AiChara::TurnStep(const vmath::Vector3& pos, float dt, float rate) {
  if (chara == nullptr) return 0.0f;
  return chara->TurnTowards(pos - chara->GetTransform()->position, rate, dt, kTurnCapScale * GetTurnSpeed());
}

vmath::Vector3 AiChara::ReadTargetPos() {
  WorkMove* work = GetWorkMove();
  if (work == nullptr) return vmath::Vector3(0.0f, 0.0f, 0.0f);
  // An invalid position is logged but still returned, so callers get the last stored value.
  if (!work->targetPosValid) VRX_LOG(3, kMessageTargetPosInvalid);
  return work->targetPos;
}

void AiChara::TurnToward(const vmath::Vector3& pos, float dt, float speedScale, bool noTurnAnimation) {
  if (chara == nullptr || !CanTurn()) return;
  // The turn is applied first; the animation is then picked by the angle still left after it.
  const float left = TurnStep(pos, dt, kTurnRateScale * GetTurnSpeed() * speedScale);
  if (noTurnAnimation) return;
  if (left > kTurnAniAngle) {
    chara::TurnController::PlayTurnAni(chara, pos - chara->GetTransform()->position, kTurnAniBlend, 0.0f, 0,
                                       chara::Actor::ANI_THREAD_0, nullptr);
    return;
  }
  const script::Thread* thread = chara->scriptThreads[chara::Actor::ANI_THREAD_0];
  const chara::ScriptLink& link = chara::GetScriptLink();
  // The wait animation starts only when no script runs on the thread, so a running one is not
  // restarted on every call.
  if (thread == nullptr || link.isRunning == nullptr || !link.isRunning(thread)) {
    chara->PlayBtlWaitAni(kTurnAniBlend, 0);
  }
}

bool AiChara::GetApproachPos(vmath::Vector3* out, float extra) {
  WorkMove* work = GetWorkMove();
  if (chara == nullptr || target == nullptr || work == nullptr) return false;
  // Bodies must not overlap even when the attack range is short: radii 0.5 and 1.0 need 1.8, which
  // wins over a scaled range of 1.5.
  const float radius =
      std::max(chara->GetCollisionRadius() + target->GetCollisionRadius() + kApproachGap,
               GetAttackRange() * work->approachScale) +
      extra;
  const vmath::Vector3 own = chara->GetTransform()->position;
  const vmath::Vector3 facing = chara->GetFacing();
  // The search circles the target but starts on this chara's side, as its own position is the
  // centre; its facing then favours points straight ahead of it.
  return FindStandPosAround(out, target, radius, kAllDirections, &own, &facing, kApproachFlags, 0.0f);
}

int32_t AiChara::MoveToStandPos(float dt, bool start, float speed, int32_t aniMode) {
  WorkMove* work = GetWorkMove();
  if (chara == nullptr || work == nullptr) return kMoveNothing;
  chara::MoveController* mover = chara->moveController;
  if (start) {
    if (target == nullptr || mover == nullptr) return kMoveNothing;
    const vmath::Vector3 centre = target->GetTransform()->position;
    const float radius = work->standRadius > 0.0f ? work->standRadius : kDefaultStandRadius;
    vmath::Vector3 point;
    if (!FindStandPosAround(&point, chara, radius, work->standDirMask, &centre, nullptr, kStandPosFlags, 0.0f)) {
      return kMoveNothing;
    }
    work->targetPos = point;
    work->targetPosValid = true;
    // The old move is cancelled before the new target and Move are set, since a later StopMove
    // would end the new move as well.
    StopMove(0.0f);
    mover->target = point;
    mover->Move(speed, kStandMoveTurn, aniMode, kGoToPointFlags);
    return kMoveStarted;
  }
  if (CanTurn()) {
    vmath::Vector3 toward;
    TurnStep(*GetTargetPos(&toward), dt, kTurnRateScale * kStandTurnBoost * GetTurnSpeed());
  }
  if (mover == nullptr || !mover->IsMoving()) return kMoveWaiting;
  // A monster may finish while still walking, as soon as it sees the target; others report kMoving
  // until the mover stops.
  if (isMonster) return CanSeeTarget(0xFFFF) ? kMoveDone : kMoving;
  return kMoving;
}

int32_t AiChara::MoveSafePos(float dt, bool reset) {
  WorkMove* work = GetWorkMove();
  if (chara == nullptr || work == nullptr) return kMoveNothing;
  chara::MoveController* mover = chara->moveController;
  if (reset) moveStarted = 0;
  // Once a try has been made, calls only turn the chara and report on the mover until moveStarted
  // is cleared.
  if (moveStarted != 0) {
    if (CanTurn()) {
      vmath::Vector3 toward;
      TurnStep(*GetTargetPos(&toward), dt, kTurnRateScale * GetTurnSpeed());
    }
    return mover != nullptr && mover->IsMoving() ? kMoveStarted : kMoveWaiting;
  }
  if (GetStaggerTick() % kSafeStagger != 0) return kMoveNothing;
  // Counted before the search, so a search that finds nothing is not repeated on the next call
  // either.
  ++moveStarted;
  VRX_LOG(1, kMessageStuck, static_cast<int32_t>(chara->chrId),
          chara->statusParam != nullptr && chara->statusParam->name != nullptr ? chara->statusParam->name : "");
  vmath::Vector3 centre(0.0f, 0.0f, 0.0f);
  if (target != nullptr) centre = target->GetTransform()->position;
  const float radius = chara->GetCollisionRadius();
  vmath::Vector3 point;
  bool found = false;
  for (const SafeTry& attempt : kSafeTries) {
    // With a collision radius of 0.5 the points lie 2.0 away in front and 1.5 behind. Without a
    // target the null centre makes the search use the chara's facing.
    found = FindStandPosAround(&point, chara, radius + attempt.extraRadius, attempt.mask,
                               target != nullptr ? &centre : nullptr, nullptr, attempt.flags, 0.0f);
    if (found) break;
  }
  if (!found) return kMoveDone;
  work->targetPos = point;
  work->targetPosValid = true;
  if (mover != nullptr) {
    mover->target = point;
    mover->Move(GetMoveSpeed(&point) * kSafeMoveSpeedScale, kSafeMoveTurn, chara::MoveController::kAniModeWalk,
                kGoToPointFlags);
  }
  return kMoveStarted;
}

}  // namespace tenvo::fieldmap
