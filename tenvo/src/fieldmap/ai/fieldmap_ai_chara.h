// The field-side controller of one chara, as the field map manager reaches the leader and the
// followers: the chara it drives, its ladder, whether it holds its weapon, and putting it away.
// Controllers never own their chara. Below it, the base of the charas the program steers itself
// (followers and field monsters): their picture of targets and their move and attack work.
#pragma once

#include <cstdint>

#include "core/templates/vrx_array.h"
#include "platform/vectormath/vectormath.h"

namespace vrx {
class Actor;
class Collider;
}  // namespace vrx
namespace tenvo::chara {
class Actor;
}

namespace tenvo::fieldmap {

class EventBox;
class NavigationPathActor;

class CharaInterface {
 public:
  virtual ~CharaInterface() = default;
  // Null while the controller has no chara (a follower whose chara is not loaded yet).
  virtual chara::Actor* GetChara() = 0;
  virtual const chara::Actor* GetChara() const = 0;
  virtual bool IsOnLadder() const = 0;
  // The ladder's event box in use, or null.
  virtual EventBox* GetLadder() const = 0;
  // The controller's own ladder phase; only the controller gives the number a meaning.
  virtual int32_t GetLadderState() const { return 0; }
  // Puts the weapon away when the chara holds it; `shortAnimation` asks for the short form.
  virtual void Disarm(bool shortAnimation) = 0;
  virtual bool IsArmed() const = 0;
  // Keeps the slot order of the controllers; does nothing anywhere.
  virtual void Reserved8() {}
};

class AiChara : public CharaInterface {
 public:
  static constexpr int32_t kNoChrId = 0xFFFF;
  static constexpr uint32_t kMaxPartyCandidates = 6;
  static constexpr uint32_t kMaxMonsterCandidates = 40;
  static constexpr uint32_t kMaxAttackers = 40;
  static constexpr uint32_t kMaxSurroundSlots = 8;
  // A route-search work id when none is pending.
  static constexpr int32_t kNoRequest = -1;

  // One chara of the party or monster side as the candidate pass sees it this frame.
  struct TargetCandidate {
    chara::Actor* actor = nullptr;
    int32_t chrId = kNoChrId;
    AiChara* ai = nullptr;  // null for the leader
    bool isMonster = false;
    bool targetedByLeader = false;
    int32_t targetId = kNoChrId;
    TargetCandidate* targetEntry = nullptr;
    TargetCandidate* attackers[kMaxAttackers] = {};
    uint32_t attackerCount = 0;
  };

  // Another attacker of the shared target, seen from the target.
  struct SurroundSlot {
    float angle = 0.0f;  // degrees
    bool rightSide = false;
    float distance = 0.0f;
    TargetCandidate* entry = nullptr;
  };

  // How the chara is moving: its speed, its pending route searches and its stand-point search.
  class WorkMove {
   public:
    WorkMove() = default;
    WorkMove(const WorkMove&) = delete;
    WorkMove& operator=(const WorkMove&) = delete;
    virtual ~WorkMove() = default;
    // Back to the initial values; a pending search is released rather than forgotten, so the
    // route-search manager never runs out of works. `targetPosValid` is kept.
    virtual void Reset();

    float speed = 0.0f;
    float approachScale = 0.7f;
    int32_t routeRequest = kNoRequest;
    float searchRadius = -1.0f;
    float searchMinRadius = 0.0f;
    float searchExtent = -1.0f;
    vmath::Vector3 samplePos{0.0f, 0.0f, 0.0f};
    float sampleTimer = 0.0f;
    int32_t stuckCount = 0;
    float standRadius = 0.0f;
    uint32_t standDirMask = 0;
    int32_t aheadRequest = kNoRequest;
    int32_t aheadSegment = 0;
    int32_t requestedSegment = 0;
    float aheadTimer = 0.0f;
    vmath::Vector3 targetPos{0.0f, 0.0f, 0.0f};
    bool targetPosValid = false;

    // The look-ahead search's route, as node positions (w unused); storage kept across resets.
    vrx::Array<vmath::Vector4> routePoints;
  };

  // The rhythm of the chara's attacks.
  class WorkAttack {
   public:
    WorkAttack() = default;
    WorkAttack(const WorkAttack&) = delete;
    WorkAttack& operator=(const WorkAttack&) = delete;
    virtual void Reset() = 0;
    virtual ~WorkAttack() = default;

    float attackInterval = 0.0f;  // seconds
    float rangeScale = 0.0f;
  };

  AiChara() = default;
  AiChara(const AiChara&) = delete;
  AiChara& operator=(const AiChara&) = delete;
  ~AiChara() override;

  chara::Actor* GetChara() override { return chara; }
  const chara::Actor* GetChara() const override { return chara; }
  int32_t GetLadderState() const override { return 0; }

  // The map's navigation mesh for this chara's route searches; none by default.
  virtual NavigationPathActor* GetNavigationPath() const { return nullptr; }
  // Drops the look-ahead route and releases the pending searches; true when a main route search
  // was pending.
  virtual bool CancelRoute();
  virtual WorkMove* GetWorkMove() = 0;
  virtual WorkAttack* GetWorkAttack() = 0;
  // Units per second toward `destination` (may be null): the status row's move speed.
  virtual float GetMoveSpeed(const vmath::Vector3* destination) const;

  // Forgets a chara that goes away. The candidate lists are emptied whatever the chara (they are
  // rebuilt every frame, and closing the gap would leave the link pointers aimed at moved
  // entries); the target ids are cleared when it was the target or when `actor` is null.
  void RemoveTargetReferences(const chara::Actor* actor);

  chara::Actor* chara = nullptr;  // not owned
  bool isMonster = false;
  float approachTime = 0.0f;
  int32_t moveStarted = 0;
  bool isLooking = false;
  chara::Actor* target = nullptr;  // not owned
  int32_t targetId = kNoChrId;
  int32_t prevTargetId = kNoChrId;
  int32_t requestedTargetId = kNoChrId;
  float targetTime = 0.0f;
  bool isLeadAttacker = false;
  SurroundSlot surroundSlots[kMaxSurroundSlots];
  uint32_t surroundSlotCount = 0;
  TargetCandidate partyCandidates[kMaxPartyCandidates];
  uint32_t partyCandidateCount = 0;
  TargetCandidate monsterCandidates[kMaxMonsterCandidates];
  uint32_t monsterCandidateCount = 0;

  // ---- Targets and sight (fieldmap_ai_chara_targets.cpp, fieldmap_ai_chara_sight.cpp) ----
  // Flags of CalcTargetCandidate.
  static constexpr uint32_t kCandidateLeaderAssign = 0x1;
  static constexpr uint32_t kCandidateSkipCurrent = 0x2;
  static constexpr uint32_t kCandidateInArea = 0x4;
  static constexpr uint32_t kCandidateRecentHits = 0x10;
  static constexpr uint32_t kCandidateParty = 0x20;
  // Bits of CheckTargetInRange and CanSeeTarget.
  static constexpr uint32_t kCheckRange = 0x1;
  static constexpr uint32_t kCheckAngle = 0x2;
  static constexpr uint32_t kCheckLine = 0x4;
  static constexpr uint32_t kCheckInterval = 0x8;
  static constexpr uint32_t kCheckSweep = 0x20;
  // Bits of IsHitLine's flags: the chara filters of IsBlockingActor, and the line test that sees
  // only colliders of group 0x80.
  static constexpr uint32_t kLineKind0 = 0x1;
  static constexpr uint32_t kLineOtherSide = 0x2;
  static constexpr uint32_t kLineSameSide = 0x4;
  static constexpr uint32_t kLineLeader = 0x8;
  static constexpr uint32_t kLineGroup80Only = 0x800;
  // The field-action check code that makes every attacker of a target lead.
  static constexpr int32_t kEveryoneLeads = 12;

  // A chara of the other side that hit this one, with the field tick of its last hit.
  struct AttackRecord {
    int32_t chrId = kNoChrId;
    int32_t tick = 0;
  };

  // The per-frame step of the follower and the monster: stuck sampling and the hits taken (outside
  // turn battles), the candidate pass, and the look aimed at the target while engaged.
  void UpdateAi(float dt);

  virtual bool CanAct() const { return true; }
  virtual bool CanTurn() const { return true; }
  // Unless the status row says the chara notices nothing.
  virtual bool CanNotice() const;
  // Whether a field battle is active.
  virtual bool IsEngaged() const;
  // The target chosen from the candidates; the follower and the monster decide, the base picks none.
  virtual chara::Actor* DecideTarget() { return nullptr; }
  // The target's position; without one the leader's (or the leader controller's own record).
  virtual vmath::Vector3* GetTargetPos(vmath::Vector3* out) const;
  // The battle manager's field tick plus the chara id: the phase of periodic work.
  virtual int32_t GetStaggerTick() const;
  // Rebuilds the candidate lists, their links, the lead attacker and the surround slots, then the
  // target time and the target.
  virtual void UpdateTargetCandidates(float dt);
  // A new target from the candidates by mode; true when `targetId` changed. The follower and the
  // monster choose; the base changes nothing.
  virtual bool SelectTarget(int32_t mode) {
    (void)mode;
    return false;
  }
  // While no turn battle runs.
  virtual bool IsTargetingEnabled() const;
  // Whether `other` is within notice range (kCheckRange), inside the notice cone (kCheckAngle) and
  // not behind a wall (kCheckLine). The outputs (each may be null) get the measured distance, the
  // height verdict and the checks made.
  virtual bool CheckTargetInRange(const chara::Actor* other, uint32_t checks, float extraRange, float extraAngle,
                                  float* outDistance, bool* outHeightOk, uint32_t* outChecked);
  virtual int32_t GetMoveAniMode() const { return 2; }
  // max(1, attack reach x scale - 0.25).
  virtual float GetAttackRange() const;
  // The attack angle of the status row, in radians.
  virtual float GetViewAngle() const;
  // Whether the target can be attacked now: in reach (kCheckRange), faced (kCheckAngle), in the
  // clear (kCheckLine, kCheckSweep) and with the attack interval of its code over (kCheckInterval).
  virtual bool CanSeeTarget(uint32_t checks);
  // Whether the chara stands in the monster area of this one's chara (no inset).
  virtual bool IsInArea(const chara::Actor* other) const;
  virtual bool IsSelfInArea() const;
  virtual bool IsInHomeRange() const { return IsSelfInArea(); }
  // The target stands farther than the attack range x `scale` (horizontal surface distance) at an
  // acceptable height.
  virtual bool IsTargetOutOfReach(float scale) const;

  // The best entry of the other list for `from` (kCandidate* flags), or null.
  TargetCandidate* CalcTargetCandidate(TargetCandidate* from, uint32_t flags);
  // How much `from` wants `to` as its target.
  static float CalcTargetScore(const chara::Actor* from, const chara::Actor* to, float distanceWeight,
                               float angleWeight, float recentWeight, float partyWeight);
  // The field tick of the last hit of `chrId` on this chara; 0 when it never hit.
  int32_t GetLastHitTick(int32_t chrId) const;

  // Whether the line (radius 0) or the volume swept along it is blocked for `ignore` (kLine*
  // flags); `hitPos`, when given, gets where.
  bool IsHitLine(vmath::Vector3 from, vmath::Vector3 to, const chara::Actor* ignore, float radius, uint32_t flags,
                 vmath::Vector3* hitPos) const;
  // The hit filter of the line tests.
  static bool IsBlockingActor(const vrx::Actor* hitActor, const vrx::Collider* collider, uint32_t flags,
                              const chara::Actor* self);

  vrx::Array<AttackRecord> attackHistory;

  // ---- Movement: routes, stand positions and line tests (fieldmap_ai_chara_move.cpp,
  // fieldmap_ai_chara_route.cpp) ----
  // What the movement operations report each frame.
  enum MoveStatus : int32_t {
    kMoveNothing = 0,  // nothing to do, or no position found
    kMoveDone = 1,
    kMoveWaiting = 2,  // still searching, or stopped
    kMoveStarted = 3,
    kMoving = 4,
    kMoveSearchStarted = 6,
    kMoveNoRoute = 7,
  };
  static constexpr uint32_t kMaxStandCandidates = 16;

  // Starts the move controller toward its destination or along its curve at the work's speed.
  void StartMove(uint32_t moveFlags);
  // Queues a route search on the navigation mesh between the two points; the work id, or -1
  // without mesh, for ends 400 or more apart, or when the route-search manager has no free work.
  int32_t RequestRoute(const vmath::Vector3& from, const vmath::Vector3& to, uint32_t flags);
  // Drops the current route and move and asks for a route from the chara to `goal`.
  bool StartRouteSearch(const vmath::Vector3& goal, uint32_t flags);
  // Queues the search of a free node for the chara around `point`, within `searchDistance` of it
  // and not nearer than `minDistance`, over the cells within `windowReach` of the point's cell.
  // The work id, or -1 without mesh or when the route-search manager has no free work.
  int32_t RequestStandPoint(const vmath::Vector3& point, float searchDistance, float minDistance, float windowReach);
  // Polls the main search; a found route becomes the move controller's curve and the move starts.
  int32_t UpdateRouteSearch();
  // Picks a free point at `radius` around `around` in the directions of `dirMask` (two bits per
  // 22.5 degrees, starting toward `center`). `out` gets the point on the ground, or the position
  // of `around` when none is usable (false).
  bool FindStandPosAround(vmath::Vector3* out, const chara::Actor* around, float radius, uint32_t dirMask,
                          const vmath::Vector3* center, const vmath::Vector3* preferredDir, uint32_t flags,
                          float minClear);
  // While the curve is followed: asks for the route on from the next curve point to the approach
  // point and, once a new segment is entered, takes the found route over as the rest of the curve.
  void UpdateRouteAhead(float dt, uint32_t flags);
  // Walks straight toward the approach point while the line is clear, else searches a route.
  int32_t MoveToTarget(float dt, bool restart, uint32_t flags);
  // Steps to a free point around the chara (`start`), then turns toward the target while it goes.
  int32_t MoveToStandPos(float dt, bool start, float speed, int32_t aniMode);
  // The recovery from being stuck: a short move to a free point beside the chara.
  int32_t MoveSafePos(float dt, bool reset);
  // Turns by the status row's turn speed; plays the turn or the battle wait Ani unless asked not to.
  void TurnToward(const vmath::Vector3& pos, float dt, float speedScale, bool noTurnAnimation);
  // A free point near the target, at the approach fraction of the attack range (plus `extra`).
  virtual bool GetApproachPos(vmath::Vector3* out, float extra);

 protected:
  // The blend of a move's stop into the wait.
  static constexpr float kStopBlend = 0.3f;
  // Empties both candidate lists (their attacker counts too) and the surround slots.
  void ClearCandidates();
  // Plays the wait Ani when a move with an Ani runs, then ends the move.
  void StopMove(float blend);
  // The work's destination; reading one that was never set is logged.
  vmath::Vector3 ReadTargetPos();

 private:
  // The candidate pass proper: the party and monster lists with their links, the leader's
  // assignment and the lead attacker.
  void BuildCandidates();
  // Among the attackers of `shared` (the own target's entry): the surround slots, and whether this
  // chara leads.
  void DecideLeadAttacker(const TargetCandidate& shared);
  // The tick of the last hit of `chrId`, appended when it is new.
  void RecordHit(int32_t chrId, int32_t tick);
  // The status row's turn value; 0 without a row.
  float GetTurnSpeed() const;
  // Turns toward `pos` by `rate` a frame, at most the row's turn cap; the angle left.
  float TurnStep(const vmath::Vector3& pos, float dt, float rate);
};

// Installs the field's answers to the battle's questions about charas, their targets and their
// field-action codes (the field map manager's set-up); false removes them.
void InstallAiCharaBattleLink(bool install);

// A chara that goes: every follower and field monster forgets it as a candidate and a target.
void ForgetAiCharaTarget(const chara::Actor* chara);

inline constexpr char kMessageInvalidCandidateUsage[] = "CalcTargetCandidate: invalid usage!";
inline constexpr char kMessageTargetPosInvalid[] = "TargetPos invalid";
inline constexpr char kMessageStuck[] = "stucked! MoveSafePos [%d : %s]";

}  // namespace tenvo::fieldmap
