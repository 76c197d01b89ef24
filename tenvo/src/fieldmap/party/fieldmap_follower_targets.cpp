// How a follower fights beside the leader: which engaged monster it targets, where it stands to
// attack, whether it may strike now, and which steps, back steps and rolls keep the attackers of
// one target spread around it and out of the leader's line of attack.
#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "battle/manager/battle_manager.h"
#include "battlestatus/battlestatus_record.h"
#include "chara/actor/chara_actor.h"
#include "chara/motion/chara_move_controller.h"
#include "core/math/vrx_math.h"
#include "core/math/vrx_transform.h"
#include "datatable/chara/datatable_battle.h"
#include "fieldmap/party/fieldmap_follower.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "fieldmap/actors/fieldmap_navigation_path_actor.h"
#include "fieldmap/party/fieldmap_party.h"
#include "fieldmap/player/fieldmap_player.h"
#include "savedata/savedata_manager.h"

namespace tenvo::fieldmap {
namespace {

constexpr uint32_t kCandidateChooseAgain = AiChara::kCandidateRecentHits | AiChara::kCandidateParty;
// A target held this long (seconds) may be given up for a better one.
constexpr float kTargetKeepTime = 12.0f;
// A full turn is 32 of these steps, so one 32-bit mask holds a bit for each direction.
constexpr float kDirectionStep = 0.19634955f;  // 11.25 degrees
constexpr float kApproachGap = 0.3f;
constexpr float kCloseApproachShare = 0.1f;
constexpr uint32_t kApproachFirstFlags = 0x300F;
constexpr uint32_t kApproachSecondFlags = 0x3000;
// The directions the leader keeps for itself around a shared target, near and close in.
constexpr uint32_t kLeaderKeepsNear = 0xFF0000FFu;
// Bits 0 to 4 and 28 to 31, four steps to either side of the leader's own direction. The near mask
// takes half the circle, so a follower finds more room close in.
constexpr uint32_t kLeaderKeepsClose = 0xF000001Fu;
// Probes of the steps: their length, the hit distance that blocks, the line test's flags.
constexpr float kStepProbe = 3.5f;
constexpr float kStepBlockedWithin = 1.5f;
constexpr uint32_t kStepLineFlags = 14;
constexpr float kBackProbe = 1.0f;
// Used both to call two segments parallel and to let end points that just touch count as crossing.
constexpr float kSegmentTouch = 1.19e-7f;
// Attackers nearer than these angles (degrees) take a side; the leader keeps a wider berth.
constexpr float kSideTakenAngle = 30.0f;
constexpr float kSideTakenByLeaderAngle = 70.0f;
constexpr float kSideWideAngle = 60.0f;
// Battle ticks between steps.
constexpr int32_t kSameSideTicks = 10;
constexpr int32_t kOtherSideTicks = 50;
// The test asks for more than this, so back steps are at least 240 ticks apart.
constexpr int32_t kBackStepTicks = 239;
constexpr float kLeaderAlongsideAngle = 70.0f;
constexpr float kLeaderAlongsideDistance = 1.0f;
constexpr float kLeaderLineAhead = 0.5f;
constexpr float kLeaderFacingLimit = 1.5707964f;
// Counter-attacks: the ticks since the group's last strike, the chance of an early one, the
// distance band and the facing.
constexpr int32_t kCounterBlockedTicks = 149;
constexpr int32_t kCounterRestTicks = 479;
constexpr uint32_t kCounterEarlyPercent = 15;
constexpr float kCounterMinDistance = 1.5f;
constexpr float kCounterMaxDistance = 10.0f;
constexpr float kCounterFacing = 0.43633232f;  // 25 degrees
// Step decisions: the stagger moduli, distances and chances.
constexpr int32_t kStaggerSlots = 7;
// The moduli are tested against the stagger tick, so that a given kind of step is considered on
// some ticks only and not by all followers at once.
constexpr int32_t kStaggerSide = 6;
constexpr int32_t kStaggerStuck = 3;
constexpr float kAwayFromLeaderStep = 3.5f;
constexpr float kStepDistance = 2.0f;
constexpr float kLeaderTooNearAngle = 70.0f;
constexpr float kCloseExtra = 3.0f;
constexpr float kRollExtra = 1.5f;
constexpr int32_t kStuckSteps = 21;
// Bits 15 to 17, centred on bit 16, which is directly behind.
constexpr uint32_t kStepBackMask = 0x38000;
// Bits 31, 0 and 1: straight ahead and one step to either side.
constexpr uint32_t kStepAheadMask = 0x80000003u;
constexpr uint32_t kSideStepA = 0x1C0;
constexpr uint32_t kSideStepB = 0xD000000;
constexpr uint32_t kRetreatPercent = 30;
constexpr uint32_t kRollPercent = 50;
constexpr uint32_t kAdvancePercent = 75;
constexpr uint32_t kLoneSidePercent = 80;
constexpr uint32_t kLoneSideOtherPercent = 49;
constexpr uint32_t kLoneBackPercent = 40;

battle::Manager* Battles() { return battle::Manager::GetInstance(); }

int32_t BattleTick() {
  const battle::Manager* battles = Battles();
  return battles != nullptr ? battles->fieldTick : 0;
}

// Gives 0 to 99, so a test of "less than 15" passes for 15 values in 100. Each call uses up a
// draw, which makes the order of conditions around it matter to the random sequence.
uint32_t BattlePercent() { return Follower::DrawBattleRandom() % 100u; }
uint32_t FieldPercent() { return Follower::DrawFieldRandom() % 100u; }

vmath::Vector3 PositionOf(const chara::Actor* chara) { return const_cast<chara::Actor*>(chara)->GetTransform()->position; }

const Player* Leader() {
  const Manager* field = Manager::GetInstance();
  return field != nullptr ? &field->player : nullptr;
}

const chara::Actor* LeaderActor() {
  const Player* leader = Leader();
  return leader != nullptr ? leader->chara : nullptr;
}

// The leader chara's battle target.
chara::Actor* LeaderBattleTarget() {
  const battle::Manager* battles = Battles();
  return battles != nullptr ? battles->GetTargetOf(LeaderActor()) : nullptr;
}

bool IsCombiState(int32_t state) { return state == Follower::kStateCombiStandby || state == Follower::kStateCombiAttack; }

// Masking the count with 31 lets negative turns wrap: -3 becomes 29. A count of 0 is returned
// early because shifting a 32-bit value by 32 is undefined.
uint32_t Rotate(uint32_t value, int32_t by) {
  const uint32_t n = static_cast<uint32_t>(by) & 31u;
  return n == 0 ? value : (value << n) | (value >> (32u - n));
}

// The larger of the status row's two radii, times the chara's scale.
float BodyRadius(const chara::Actor* chara) {
  const datatable::StatusParam* row = chara != nullptr ? chara->statusParam : nullptr;
  if (row == nullptr) return 0.0f;
  return std::max(row->radius, row->mapRadius) * const_cast<chara::Actor*>(chara)->GetTransform()->scale.x;
}

// The horizontal direction of mask bit `bit` for a chara facing `yaw`.
vmath::Vector3 MaskDirection(float yaw, uint32_t bit) {
  // Bit 0 is straight ahead, bit 8 a quarter turn toward smaller yaw and bit 16 directly behind.
  // Yaw 0 faces along +z.
  const float turned = yaw - static_cast<float>(bit) * kDirectionStep;
  return vmath::Vector3(std::sin(turned), 0.0f, std::cos(turned));
}

// An empty mask also gives 0, the same as straight ahead, so callers pass a mask with at least one
// bit.
uint32_t LowestBit(uint32_t mask) {
  for (uint32_t i = 0; i < 32; ++i) {
    if ((mask & (1u << i)) != 0) return i;
  }
  return 0;
}

float Cross2(float ax, float az, float bx, float bz) { return ax * bz - az * bx; }

// Whether the segments a-b and c-d cross in the horizontal plane, end points touching included.
bool SegmentsCross(const vmath::Vector3& a, const vmath::Vector3& b, const vmath::Vector3& c, const vmath::Vector3& d) {
  const float rx = b.x - a.x, rz = b.z - a.z;
  const float sx = d.x - c.x, sz = d.z - c.z;
  const float denominator = Cross2(rx, rz, sx, sz);
  // Parallel segments are reported as not crossing even if they overlap, and the divisions below
  // are kept away from a zero denominator.
  if (std::fabs(denominator) < kSegmentTouch) return false;  // parallel
  const float qx = c.x - a.x, qz = c.z - a.z;
  // t and u are the places of the meeting point along a-b and c-d, as fractions of their lengths;
  // the segments meet only if both lie between 0 and 1.
  const float t = Cross2(qx, qz, sx, sz) / denominator;
  const float u = Cross2(qx, qz, rx, rz) / denominator;
  return t >= -kSegmentTouch && t <= 1.0f + kSegmentTouch && u >= -kSegmentTouch && u <= 1.0f + kSegmentTouch;
}

// The follower behind an attacker of a shared target, null for the leader and the monsters.
const Follower* FollowerOf(const AiChara::TargetCandidate* entry) {
  return entry != nullptr ? dynamic_cast<const Follower*>(entry->ai) : nullptr;
}

}  // namespace

uint32_t Follower::DrawBattleRandom() {
  battle::Manager* battles = Battles();
  return battles != nullptr ? static_cast<uint32_t>(battles->random()) : 0u;
}

uint32_t Follower::DrawFieldRandom() {
  Manager* field = Manager::GetInstance();
  return field != nullptr ? static_cast<uint32_t>(field->random()) : 0u;
}

// Without a save manager, chara or record the follower counts as free to choose its own targets.
uint8_t Follower::GetDirective() const {
  savedata::Manager* save = savedata::Manager::GetInstance();
  const battle::Status* record =
      save != nullptr && chara != nullptr ? save->FindCharaRecord(static_cast<uint16_t>(chara->chrId)) : nullptr;
  return record != nullptr ? record->controlMode : kDirectiveFree;
}

// Adds the member's place in the party to the battle tick, so that companions reach the same
// remainder on different ticks. At tick 70, places 1 and 2 give 71 and 72, and neither shares the
// other's turn to move.
int32_t Follower::GetStaggerTick() const {
  const int32_t tick = BattleTick();
  if (chara == nullptr) return tick;
  Manager* field = Manager::GetInstance();
  const Party* party = field != nullptr ? field->GetCurrentParty() : nullptr;
  const int32_t place = party != nullptr ? party->Find(static_cast<int32_t>(chara->chrId)) : -1;
  return tick + place;
}

// Switched off in a turn battle, while the chara hangs on a parent transform, and whenever the
// follower is not armed.
bool Follower::IsTargetingEnabled() const {
  const battle::Manager* battles = Battles();
  if (battles != nullptr && battles->turnBattleActive != 0) return false;
  if (chara == nullptr || chara->parentTransform != nullptr) return false;
  if (!isFighter || actionMode == kActionTurnBattle) return false;
  return IsArmed();
}

bool Follower::IsEngaged() const {
  const battle::Manager* battles = Battles();
  if (battles == nullptr || !battles->IsFieldBattleActive()) return false;
  const int32_t state = stateMachine.GetCurrentState();
  for (int32_t engaged : {kStateBattleWait, kStateBattleChase, kStateBattleStep, kStateBattleUnstick, kStateBackRoll,
                          kStateDamage}) {
    if (state == engaged) return true;
  }
  return false;
}

float Follower::GetAttackRange() const {
  const datatable::StatusParam* row = chara != nullptr ? chara->statusParam : nullptr;
  // A reach of 3.0 gives 2.75. A missing row or a very short reach still gives 1.0, so the
  // distances built on this do not shrink to nothing.
  return std::max(1.0f, (row != nullptr ? row->attackReach : 0.0f) - 0.25f);
}

// Turns targetId into an actor among the engaged monsters, so the id must be set before the call.
// It gives null once that monster has gone or can no longer be targeted. In a combi state the id
// is ignored and the leader's target is taken.
chara::Actor* Follower::DecideTarget() {
  battle::Manager* battles = Battles();
  if (battles == nullptr) return nullptr;
  if (IsCombiState(stateMachine.GetCurrentState())) return battles->GetTargetOf(LeaderActor());
  uint32_t count = 0;
  chara::Actor* const* engaged = battles->GetEngagedMonsters(&count);
  for (uint32_t i = 0; i < count && i < battle::Manager::kMaxEngagedMonsters; ++i) {
    chara::Actor* monster = engaged[i];
    if (monster == nullptr || static_cast<int32_t>(monster->chrId) != targetId) continue;
    // A match that cannot be targeted does not end the search; a later entry with the same id may
    // still do.
    if ((battle::GetMonsterState(battles->FindMonster(monster)) & battle::FieldMonsterLink::kTargetable) != 0) {
      return monster;
    }
  }
  return nullptr;
}

// Decides anew whom to fight and reports whether the target was set. The tests run from the
// strongest claim to the weakest: escort members have no target, a combi takes the leader's, a
// directive other than free follows the leader, and the candidate search comes last.
bool Follower::SelectTarget(int32_t mode) {
  if (chara == nullptr) return false;
  if (chara->IsEscortMember()) {
    targetId = kNoChrId;
    target = nullptr;
    return false;
  }
  const Player* leader = Leader();
  if (IsCombiState(stateMachine.GetCurrentState())) {
    target = leader != nullptr ? leader->attackTargetAtStart : nullptr;
    targetId = target != nullptr ? static_cast<int32_t>(target->chrId) : kNoChrId;
    return true;
  }
  if (GetDirective() != kDirectiveFree) {
    const chara::Actor* leaderTarget = LeaderBattleTarget();
    // With no target of the leader's to copy, the follower keeps the one it has.
    if (leaderTarget == nullptr) return false;
    const int32_t id = static_cast<int32_t>(leaderTarget->chrId);
    if (id == targetId) return false;
    targetId = id;
    target = DecideTarget();
    return true;
  }
  if (mode == kSelectKeep) {
    // In this mode a search runs only when there is no target. The old id is cleared first, so
    // that finding the same monster again still counts as a change.
    if (target != nullptr) return false;
    targetId = kNoChrId;
  }
  TargetCandidate* own = nullptr;
  for (uint32_t i = 0; i < partyCandidateCount && i < kMaxPartyCandidates; ++i) {
    if (partyCandidates[i].actor == chara) own = &partyCandidates[i];
  }
  // The search is made from this follower's own party entry, so without one the target stays as it
  // was.
  if (own == nullptr) return false;
  const TargetCandidate* current = nullptr;
  for (uint32_t i = 0; i < monsterCandidateCount && i < kMaxMonsterCandidates; ++i) {
    if (monsterCandidates[i].chrId == targetId) current = &monsterCandidates[i];
  }

  const battle::Manager* battles = Battles();
  const chara::Actor* cursor = battles != nullptr ? battles->targetCursor.GetTarget() : nullptr;
  uint32_t flags = kCandidateParty;
  // A target shared with the leader or marked by the cursor skips the holding rules below, and the
  // plain party choice is made at once.
  const bool leaderAims = target != nullptr && leader != nullptr && target == leader->attackTarget;
  if (target != nullptr && !leaderAims && target != cursor) {
    if (mode == kSelectOther) {
      // Asked for another target, the follower chooses without regard to how long it has held this
      // one.
      flags = kCandidateSkipCurrent;
    } else {
      // A target is held for a while, and never dropped while it fights this follower.
      if (targetTime < kTargetKeepTime) return false;
      // Taken from the monster's own entry: its AI is aiming at this chara.
      if (current != nullptr && current->ai != nullptr && current->ai->target == chara) return false;
      flags = kCandidateChooseAgain;
    }
  }
  const TargetCandidate* best = CalcTargetCandidate(own, flags);
  const int32_t old = targetId;
  targetId = best != nullptr ? best->chrId : kNoChrId;
  // Ids are compared, not actors, so choosing the same monster again changes nothing and reports
  // false.
  if (targetId == old) return false;
  target = DecideTarget();
  return true;
}

// Looks for a free place on two rings around the target, the outer at attack range and the inner
// close in, and gives false if both fail. While following, the goal is the follow target and no
// monster is needed.
bool Follower::GetApproachPos(vmath::Vector3* out, float extra) {
  if (stateMachine.GetCurrentState() == kStateFollow) {
    *out = workMove.followTarget;
    return true;
  }
  if (chara == nullptr || target == nullptr) return false;
  // The least distance at which the two bodies do not overlap, with a small gap; neither ring may
  // be smaller.
  const float bodies = BodyRadius(chara) + BodyRadius(target) + kApproachGap;
  const float rt = BodyRadius(target);
  const float first = std::max(bodies, GetAttackRange() * workMove.approachScale + rt) + extra;
  // With radii 0.5 and 1.0, a range of 2.75, scale 1 and no extra, the first ring is at 3.75. Here
  // 0.275 + 1.0 falls below the 1.8 the bodies need, so the second is at 1.8.
  const float second = std::max(bodies, kCloseApproachShare * GetAttackRange() + rt);
  // All 32 directions start out free; the loop takes away those that others hold.
  uint32_t firstMask = 0xFFFFFFFFu;
  uint32_t secondMask = 0xFFFFFFFFu;
  for (uint32_t i = 0; i < surroundSlotCount && i < kMaxSurroundSlots; ++i) {
    const SurroundSlot& slot = surroundSlots[i];
    if (slot.entry == nullptr) continue;
    // Angles are stored without sign, so the side supplies it. 30 degrees on the right is -2.67
    // steps, rounds to -3 and clears bit 29.
    const float radians = slot.angle * vrx::kDegreesToRadians * (slot.rightSide ? -1.0f : 1.0f);
    const int32_t k = static_cast<int32_t>(std::lround(radians / kDirectionStep));
    if (slot.entry->ai != nullptr) {
      // Another attacker with an AI blocks its single direction, on the outer ring only. The entry
      // without an AI, the leader, blocks a whole arc on both.
      firstMask &= ~Rotate(1u, k);
    } else {
      firstMask &= ~Rotate(kLeaderKeepsNear, k);
      secondMask &= ~Rotate(kLeaderKeepsClose, k);
    }
  }
  const vmath::Vector3 own = chara->GetTransform()->position;
  // The closer ring is tried only if the outer has no place to offer.
  return FindStandPosAround(out, target, first, firstMask, &own, nullptr, kApproachFirstFlags, 0.0f) ||
         FindStandPosAround(out, target, second, secondMask, &own, nullptr, kApproachSecondFlags, 0.0f);
}

// Adds the followers' turn-taking to the base sight test. Callers that ask about sight alone,
// without kCheckNoStrike, get the base answer.
bool Follower::CanSeeTarget(uint32_t checks) {
  if (!AiChara::CanSeeTarget(checks)) return false;
  if ((checks & kCheckNoStrike) == 0) return true;
  if (GetDirective() == kDirectivePassive) return false;
  // Followers of one target take turns: none strikes while another does or is about to.
  for (uint32_t i = 0; i < surroundSlotCount && i < kMaxSurroundSlots; ++i) {
    const Follower* other = FollowerOf(surroundSlots[i].entry);
    if (other == nullptr || other == this) continue;
    const int32_t current = other->GetCurrentState();
    const int32_t requested = other->GetRequestedState();
    if (current == kStateFieldAttack || current == kStateCounterAttack) return false;
    // A state that was requested but not yet entered counts too; otherwise two followers deciding
    // in the same tick could both begin a strike.
    if (requested == kStateFieldAttack || requested == kStateCounterAttack || IsCombiState(requested)) return false;
  }
  return true;
}

// The bits in checks select independent tests and all selected ones must pass: room along the way,
// neighbours on that side, and time since earlier steps. A call with one bit therefore answers
// only that question.
bool Follower::CanStep(uint32_t mask, uint32_t checks) {
  if (chara == nullptr) return false;
  if ((checks & (kStepLine | kStepTargetLine)) != 0) {
    const vmath::Vector3 own = chara->GetTransform()->position;
    // The lowest bit alone stands for the whole mask: a mask of bits 15 to 17 is probed along bit
    // 15, one step off directly behind.
    const vmath::Vector3 probe = own + MaskDirection(chara->GetYaw(), LowestBit(mask)) * kStepProbe;
    const chara::Actor* leaderTarget = LeaderBattleTarget();
    const chara::Actor* leaderChara = LeaderActor();
    // The path may not cut or touch the line between the leader and its target.
    if (leaderTarget != nullptr && leaderChara != nullptr && target != nullptr &&
        SegmentsCross(own, probe, PositionOf(leaderChara), PositionOf(leaderTarget))) {
      return false;
    }
    const float radius = BodyRadius(chara);
    vmath::Vector3 hit = probe;
    if (IsHitLine(own, probe, chara, radius, kStepLineFlags, &hit) &&
        vrx::HorizontalDistance(own, hit) <= kStepBlockedWithin) {
      return false;
    }
    if ((checks & kStepTargetLine) != 0) {
      vmath::Vector3 aim;
      // From the end of the probe the target must still be in plain line, or the step would leave
      // the follower without an attack.
      if (IsHitLine(probe, *GetTargetPos(&aim), chara, radius, kStepLineFlags, nullptr)) return false;
    }
  }
  // Only sideways masks are tested against neighbours; steps ahead or back pass.
  if ((checks & kStepSlots) != 0 && (mask & (kSideMaskA | kSideMaskB)) != 0) {
    for (uint32_t i = 0; i < surroundSlotCount && i < kMaxSurroundSlots; ++i) {
      const SurroundSlot& slot = surroundSlots[i];
      const bool byLeader = slot.entry != nullptr && slot.entry->actor != nullptr &&
                            slot.entry->actor->kind == chara::kCharaKindPlayer;
      const float limit = byLeader ? kSideTakenByLeaderAngle : kSideTakenAngle;
      const bool onSide = slot.rightSide ? (mask & kSideMaskA) != 0 : (mask & kSideMaskB) != 0;
      // A follower 40 degrees away on the right leaves side A open, while the leader at the same
      // angle closes it.
      if (slot.angle < limit && onSide) return false;
    }
  }
  if ((checks & kStepTiming) != 0) {
    const int32_t t = BattleTick();
    const bool sideA = (mask & kSideMaskA) != 0;
    const bool sideB = (mask & kSideMaskB) != 0;
    // Turning back to the other side has to wait longer than going on the same way, which stops a
    // follower from swaying. After a side B step at tick 100, side B opens again at 110 and side A
    // at 150.
    if (sideA && (t - workMove.sideStepTickB < kOtherSideTicks || t - workMove.sideStepTickA < kSameSideTicks)) {
      return false;
    }
    if (sideB && (t - workMove.sideStepTickA < kOtherSideTicks || t - workMove.sideStepTickB < kSameSideTicks)) {
      return false;
    }
    // Only masks without side bits fall under the back step's timer. Steps straight ahead have
    // none.
    if (!sideA && !sideB && (mask & kBackMask) != 0) return t - workMove.backStepTick > kBackStepTicks;
  }
  return true;
}

// Probes a short line, with no body width, along bit 16, directly behind.
bool Follower::IsBackClear() const {
  if (chara == nullptr) return false;
  const vmath::Vector3 own = chara->GetTransform()->position;
  return !IsHitLine(own, own + MaskDirection(chara->GetYaw(), 16) * kBackProbe, chara, 0.0f, kStepLineFlags,
                    nullptr);
}

bool Follower::IsTargetClose(float extra) const {
  if (chara == nullptr || target == nullptr) return false;
  // With size factor 1, range 2.75 and scale 1 this is the smaller of 2.5 and 2.25, so 2.25.
  // Callers widen it through extra: 3.0 makes it 5.25.
  const float limit = std::min(2.0f * sizeFactor + 0.5f, GetAttackRange() * workMove.approachScale - 0.5f) + extra;
  return chara->GetSurfaceDistance(*target) <= limit;
}

bool Follower::IsLeaderAlongside() const {
  for (uint32_t i = 0; i < surroundSlotCount && i < kMaxSurroundSlots; ++i) {
    const SurroundSlot& slot = surroundSlots[i];
    // An entry without an AI is the leader; other followers beside this one do not count.
    if (slot.entry != nullptr && slot.entry->ai == nullptr && slot.angle <= kLeaderAlongsideAngle &&
        slot.distance <= kLeaderAlongsideDistance) {
      return true;
    }
  }
  return false;
}

// Watches a move already under way, where CanStep judges one before it starts. A follower standing
// still, or a leader without a target, gives true.
bool Follower::IsClearOfLeaderLine() {
  if (chara == nullptr || chara->moveController == nullptr || !chara->moveController->IsMoving()) return true;
  const chara::Actor* leaderTarget = LeaderBattleTarget();
  const chara::Actor* leaderChara = LeaderActor();
  if (leaderTarget == nullptr || leaderChara == nullptr || target == nullptr) return true;
  const vmath::Vector3 from = PositionOf(leaderChara);
  const vmath::Vector3 to = PositionOf(leaderTarget);
  // A leader turned more than 90 degrees away from its target is not attacking along that line, so
  // it need not be kept free.
  if (leaderChara->GetAngleTo(to - from, true) > kLeaderFacingLimit) return true;
  const vmath::Vector3 own = chara->GetTransform()->position;
  return !SegmentsCross(own, own + chara->GetFacing() * kLeaderLineAhead, from, to);
}

// Grants a counter only if the chain and combo are open, the group has rested long enough, and the
// target is at the right distance, in front and in sight. The random draw comes midway, so it is
// used up even if a later test then refuses.
bool Follower::CanCounterAttack() {
  if (chainSignal != kChainOpen || workAttack.comboOpen == 0 || target == nullptr || chara == nullptr) return false;
  if (GetDirective() == kDirectivePassive) return false;
  int32_t latest = workAttack.lastAttackTick;
  for (uint32_t i = 0; i < surroundSlotCount && i < kMaxSurroundSlots; ++i) {
    if (const Follower* other = FollowerOf(surroundSlots[i].entry)) {
      // The rest is counted from the last strike of anyone in the group, so that followers do not
      // counter one right after another.
      latest = std::max(latest, other->workAttack.lastAttackTick);
    }
  }
  const bool ownWasLast = surroundSlotCount == 0 || workAttack.lastAttackTick == latest;
  // Whoever struck last must not counter while attackedSinceStep is set; with a companion's later
  // strike on record, this does not hold it back.
  if (ownWasLast && workMove.attackedSinceStep != 0) return false;
  const int32_t since = BattleTick() - latest;
  // Up to 149 ticks after the last strike the answer is no, from 480 on it is yes. Between them a
  // planned dodge passes at once, and otherwise a draw lets 15 in 100 through. The draw is made
  // only in that middle span.
  if (since <= kCounterRestTicks &&
      (since <= kCounterBlockedTicks || (workMove.dodgePlanned == 0 && BattlePercent() >= kCounterEarlyPercent))) {
    return false;
  }
  const float distance = chara->GetSurfaceDistance(*target);
  if (distance < kCounterMinDistance || distance > kCounterMaxDistance) return false;
  const vmath::Vector3 toTarget = target->GetTransform()->position - chara->GetTransform()->position;
  // The height difference is dropped, so a target on a slope is judged by its horizontal
  // direction.
  if (chara->GetAngleTo(vmath::Vector3(toTarget.x, 0.0f, toTarget.z), true) > kCounterFacing) return false;
  return CanSeeTarget(kCheckLine);
}

// Chooses at most one step or roll for this tick and reports whether a state change was requested.
// The stagger tick picks the branch: multiples of 7 serve moves after an attack or alone, other
// ticks serve spacing among several attackers. Whatever finds no move falls through to the escape
// from being stuck at the end.
bool Follower::DecideBattleStep() {
  const int32_t s = GetStaggerTick();
  // Distance and direction mask go into workMove before the state change is requested, so they are
  // in place when the step begins.
  const auto step = [this](float distance, uint32_t mask) {
    workMove.standRadius = distance;
    workMove.standDirMask = mask;
    stateMachine.ChangeState(kStateBattleStep);
    return true;
  };
  const auto roll = [this] {
    stateMachine.ChangeState(kStateBackRoll);
    return true;
  };

  if (s % kStaggerSlots != 0 && surroundSlotCount != 0) {
    const SurroundSlot* right = nullptr;
    const SurroundSlot* left = nullptr;
    const SurroundSlot* leader = nullptr;
    for (uint32_t i = 0; i < surroundSlotCount && i < kMaxSurroundSlots; ++i) {
      const SurroundSlot& slot = surroundSlots[i];
      // A reference to the pointer for that side, so one comparison keeps the nearest neighbour of
      // either side. The leader takes part in this as well as being noted on its own.
      const SurroundSlot*& nearest = slot.rightSide ? right : left;
      if (nearest == nullptr || slot.angle < nearest->angle) nearest = &slot;
      if (slot.entry != nullptr && slot.entry->ai == nullptr) leader = &slot;
    }
    // At stagger tick 8 the remainders are 1 by 7 and 2 by 6, and the tick is even, so the
    // leader's room is looked at. Tick 6 leads to the side choice below.
    if (s % kStaggerSide != 0) {
      // Out of the leader's way when it fights right beside this follower.
      if (leader != nullptr && s % 2 == 0 && leader->angle < kLeaderTooNearAngle) {
        if (leader->rightSide && CanStep(kDirSideB, kStepLine)) return step(kAwayFromLeaderStep, kSideStepB);
        if (CanStep(kDirSideA, kStepLine)) return step(kAwayFromLeaderStep, kSideStepA);
      }
    } else {
      // Neighbours are measured here by their angles, so CanStep is asked about lines and timing
      // but not about slots.
      const bool freeA = (right == nullptr || right->angle > kSideTakenAngle) &&
                         CanStep(kDirSideA, kStepTargetLine | kStepTiming);
      const bool wideA = freeA && (right == nullptr || right->angle > kSideWideAngle);
      const bool freeB = (left == nullptr || left->angle > kSideTakenAngle) &&
                         CanStep(kDirSideB, kStepTargetLine | kStepTiming);
      const bool wideB = freeB && (left == nullptr || left->angle > kSideWideAngle);
      // Being crowded comes first: a neighbour within 30 degrees on one side sends the follower to
      // the other if that is free. This applies under any directive.
      if (freeA && left != nullptr && left->angle < kSideTakenAngle) return step(kStepDistance, kSideStepA);
      if (freeB && right != nullptr && right->angle < kSideTakenAngle) return step(kStepDistance, kSideStepB);
      if (GetDirective() != kDirectivePassive) {
        // Without crowding, a wide open side is taken on half of the draws, which spreads the
        // attackers over time. A passive follower stays where it is.
        if (wideB && (DrawFieldRandom() & 1u) == 0) return step(kStepDistance, kSideStepB);
        if (wideA && (DrawFieldRandom() & 1u) == 0) return step(kStepDistance, kSideStepA);
      }
    }
  } else if (s % kStaggerSlots == 0 && workMove.attackedSinceStep != 0) {
    if (IsTargetClose(kCloseExtra)) {
      // Within close range the retreat is certain if there is room; a little farther out it
      // happens 30 times in 100.
      if ((IsTargetClose(0.0f) || FieldPercent() < kRetreatPercent) && CanStep(kDirBehind, kStepLine)) {
        // A roll also needs its timer to have run out and the target within the 1.5 margin, and
        // then comes up on half of the draws. Failing any of these, the plain back step is taken
        // without asking the timer.
        if (CanStep(kDirBehind, kStepTiming) && IsTargetClose(kRollExtra) && FieldPercent() < kRollPercent) {
          return roll();
        }
        return step(kStepDistance, kStepBackMask);
      }
    } else if (CanStep(kDirAhead, kStepLine) && FieldPercent() < kAdvancePercent) {
      return step(kStepDistance, kStepAheadMask);
    }
    // Reached only when neither a step nor a roll came of it. Clearing the flag moves the next
    // such tick to the branch below and lifts the hold it puts on CanCounterAttack.
    workMove.attackedSinceStep = 0;
  } else if (s % kStaggerSlots == 0) {
    if (IsTargetClose(0.0f) && CanStep(kDirBehind, kStepLine | kStepTiming)) return roll();
    // A lone attacker walks around its target now and then, unless it leaves the fight to the
    // leader.
    if (surroundSlotCount == 0 && GetDirective() != kDirectivePassive && FieldPercent() < kLoneSidePercent) {
      const bool e = CanStep(kDirSideA, kStepTargetLine | kStepTiming);
      const bool f = CanStep(kDirSideB, kStepTargetLine | kStepTiming);
      // With both sides open a draw above 49 takes side A, about half the time. With one side open
      // that side is taken and no draw is made.
      if (e && (!f || FieldPercent() > kLoneSideOtherPercent)) return step(kStepDistance, kSideMaskA);
      if (f) return step(kStepDistance, kSideMaskB);
    }
    if (IsTargetClose(kCloseExtra) && FieldPercent() < kLoneBackPercent &&
        CanStep(kDirBehind, kStepLine | kStepTiming)) {
      return step(kStepDistance, kStepBackMask);
    }
  }

  // Comes after the regular choices, so it acts only when none of them moved the follower, and on
  // every third stagger tick.
  if (workMove.stuckCount >= kStuckSteps && s % kStaggerStuck == 0) {
    constexpr uint32_t kEscapes[] = {kDirSideB, kDirSideA, kDirBehind, kDirAhead};
    const uint32_t first = DrawFieldRandom() % 4u;
    for (uint32_t i = 0; i < 4; ++i) {
      // Starts at a random entry and wraps, so each of the four directions is tried once: a start
      // of 2 goes behind, ahead, side B, side A. The first with room wins, whatever the step
      // timers say.
      const uint32_t mask = kEscapes[(first + i) % 4u];
      if (CanStep(mask, kStepLine)) return step(kStepDistance, mask);
    }
  }
  return false;
}

}  // namespace tenvo::fieldmap
