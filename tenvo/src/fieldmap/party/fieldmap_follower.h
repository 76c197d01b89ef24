// The field controller of a party member behind the leader: one 30-state machine that follows the
// leader, climbs ladders after the member ahead, fights field monsters beside the leader and
// stands aside while a turn battle is fought, switched between field, field-battle and
// turn-battle modes.
#pragma once

#include <cstdint>

#include "core/templates/vrx_state_machine.h"
#include "fieldmap/ai/fieldmap_ai_chara.h"
#include "platform/vectormath/vectormath.h"

namespace tenvo::fieldmap {

class Follower : public AiChara {
 public:
  static constexpr int kStateCount = 30;
  // The state table's indexes, as every caller requests them.
  enum State : int32_t {
    kStateIdle = 0,
    kStateTurnToLeader = 1,
    kStateFollow = 2,
    kStateStepBack = 3,
    kStateSettle = 4,
    kStateNone = 5,
    kStateLadderApproach = 6,
    kStateLadderUpStart = 7,
    kStateLadderUpEnd = 8,
    kStateLadderDownStart = 9,
    kStateLadderDownEnd = 10,
    kStateUnused = 11,
    kStateLadderWait = 12,
    kStateLadderUp = 13,
    kStateLadderDown = 14,
    kStateArmed = 15,
    kStateBattleWait = 16,
    kStateBattleRegroup = 17,
    kStateBattleChase = 18,
    kStateFieldAttack = 19,
    kStateCounterAttack = 20,
    kStateBattleStep = 21,
    kStateBattleUnstick = 22,
    kStateBackRoll = 23,
    kStateCombiStandby = 24,
    kStateCombiAttack = 25,
    kStateDisarm = 26,
    kStateDamage = 27,
    kStateTurnBattle = 28,
    kStateDead = 29,
  };
  enum ActionMode : int32_t {
    kActionField = 0,
    kActionFieldBattle = 1,
    kActionTurnBattle = 2,
  };
  // Ladder phases.
  static constexpr int32_t kLadderClimbing = 0;
  static constexpr int32_t kLadderLeavingTop = 1;
  static constexpr int32_t kLadderLeavingBottom = 2;
  // Flags of WarpToLeader.
  static constexpr int32_t kWarpFadeIn = 0x1;
  static constexpr int32_t kWarpFaceLeader = 0x2;
  // A follower this far (surface distance) from the leader is put back beside it.
  static constexpr float kWarpDistance = 40.0f;
  // In field mode, one whose distance to its move target has grown this long while following.
  static constexpr float kWarpBlockedTime = 3.0f;
  // The chain-window value animation scripts give `chainSignal`.
  static constexpr int32_t kChainOpen = 0xFFFF;

  using StateMachine = vrx::StateMachine<Follower, kStateCount, float>;

  class WorkMoveFollower : public WorkMove {
   public:
    WorkMoveFollower() { Reset(); }
    // The base values, then the follower's approach scale and its own members cleared (the roll's
    // aim point kept).
    void Reset() override;

    float rollYawOffset = 0.0f;  // degrees, -15 to 15
    vmath::Vector3 rollAimPoint{0.0f, 0.0f, 0.0f};
    uint8_t rollStarted = 0;
    uint8_t attackedSinceStep = 0;
    uint8_t dodgePlanned = 0;
    // Battle frame ticks of the last side steps and back step.
    int32_t sideStepTickA = 0;
    int32_t sideStepTickB = 0;
    int32_t backStepTick = 0;
    vmath::Vector3 followTarget{0.0f, 0.0f, 0.0f};
    int32_t routeFailCount = 0;
    float regroupSpeed = 0.0f;
  };

  class WorkAttackFollower : public WorkAttack {
   public:
    WorkAttackFollower() { Reset(); }
    void Reset() override;

    uint8_t comboOpen = 0;
    uint8_t attackHit = 1;
    uint8_t chainedOnce = 0;
    float attackPause = 0.0f;
    int32_t lastAttackTick = 0;
  };

  // `partyIndex`: the place in the field's follower list (0 directly behind the leader).
  explicit Follower(uint32_t partyIndex);
  ~Follower() override;

  // ---- The controller interface ----
  // In the climbing states 7 to 14.
  bool IsOnLadder() const override;
  EventBox* GetLadder() const override { return ladder; }
  int32_t GetLadderState() const override { return ladderPhase; }
  // Field mode; when armed, the short or the normal weapon-away animation.
  void Disarm(bool shortAnimation) override;
  bool IsArmed() const override;

  WorkMove* GetWorkMove() override { return &workMove; }
  WorkAttack* GetWorkAttack() override { return &workAttack; }
  // 5 without a destination or on it; else from 2.5 near it up to 6.0 from 6 units away.
  float GetMoveSpeed(const vmath::Vector3* destination) const override;
  // Also releases the regroup's stand-point search.
  bool CancelRoute() override;

  // ---- Lifecycle ----
  // Binds the follower to a chara of its slot (null unbinds and resets).
  void SetChara(chara::Actor* newChara);
  // Back to the bottom of the machine in the armed wait or the idle, with every target forgotten.
  void ResetState();
  void ChangeActionMode(int32_t mode);
  // The field frame of the follower.
  void Update(float dt);
  // The end of a turn battle with its result code.
  void OnTurnBattleEnd(int32_t result);
  // Puts the chara back beside the leader (kWarp* flags).
  void WarpToLeader(int32_t flags);

  // ---- Checks of the frame ----
  void CheckInterrupts(float dt);
  // A field hit takes the follower into its damage state; true when it did.
  bool CheckDamage();
  // Whether the member ahead is on a ladder that this follower should take as well.
  bool CheckLadderFollow();

  // Drops to the bottom level of the machine and enters `state` afresh, even when it is current.
  void RestartState(int32_t state) { stateMachine.Reset(state); }
  int32_t GetCurrentState() const { return stateMachine.GetCurrentState(); }
  int32_t GetRequestedState() const { return stateMachine.GetRequestedState(); }

  // The member whose ladder this follower takes: the follower before it in the field's list, or
  // the leader.
  CharaInterface* GetMemberAhead() const;
  // The chara is in the current party list and its status row lets it fight.
  bool ComputeIsFighter() const;

  uint32_t partyIndex = 0;
  float smoothedSpeed = 0.0f;
  float gaitSpeed = 0.0f;
  StateMachine stateMachine;
  int32_t actionMode = kActionField;
  EventBox* ladder = nullptr;  // not owned
  int32_t ladderPhase = kLadderClimbing;
  float blockedTime = 0.0f;
  float lastTargetDistance = 0.0f;
  float followTime = 0.0f;
  float retargetTimer = 0.0f;
  float combiYaw = 0.0f;  // radians
  int32_t chainSignal = 0;
  float sizeFactor = 0.0f;
  WorkMoveFollower workMove;
  WorkAttackFollower workAttack;
  bool isFighter = false;
  // Set once the member's own field attack has hit something; what reads it comes with the
  // followers' battle records.
  bool hasFought = false;
  int32_t regroupRequest = kNoRequest;
  int32_t routeMode = 0;

  // ---- Following, formation and warp (fieldmap_follower_follow.cpp) ----
  // How far behind the leader this member keeps (both radii plus one, one more per pair of
  // members ahead); closer members keep 0.7 of it.
  float GetFollowDistance() const;
  // Radians off the leader's back: to one side for an even party index, to the other for an odd one.
  float GetFormationAngle(float leaderSpeed) const;
  // This member's place in the formation behind `origin` facing `dir`.
  void CalcFormationPos(vmath::Vector3* out, const vmath::Vector3& origin, const vmath::Vector3& dir) const;
  // Units per second toward `destination` for a gap; ramps up over the first second of a follow.
  float CalcFollowSpeed(float leaderSpeed, float gap, float stopDistance, const vmath::Vector3& destination) const;
  // One step toward `destination` facing `faceTarget`; true when within the stop distance.
  bool StepToward(const vmath::Vector3& faceTarget, const vmath::Vector3& destination, float margin,
                  float leaderSpeed, float stopDistance, float dt);
  // Walk, run or dash to match the speed, started only when the gait changes.
  void UpdateGaitAni(float speed);
  // Ends a route move, forgetting its search radius and failures.
  void StopRouteMove();
  // A free, standable spot in sight of the leader (or of `origin`) in the formation's directions.
  vmath::Vector3 FindWarpPos(float leaderSpeed, const vmath::Vector3* origin);
  // True when the member may stay; false when it has asked to move after the leader.
  bool CheckFollowDistance();
  // The navigation path actor under the chara.
  NavigationPathActor* GetNavigationPath() const override;
  // A route move while following leaves the gait to UpdateGaitAni; other moves pick theirs by speed.
  int32_t GetMoveAniMode() const override { return stateMachine.GetCurrentState() == kStateFollow ? 0 : 6; }

  // ---- Field battle: targets and steps (fieldmap_follower_targets.cpp), states 16 to 29 and the
  // field attack (fieldmap_follower_battle.cpp) ----
  // Directives of the roster record: free choice, the leader's target, the leader's target and no
  // attack of the follower's own.
  static constexpr uint8_t kDirectiveFree = 0;
  static constexpr uint8_t kDirectiveLeaderTarget = 1;
  static constexpr uint8_t kDirectivePassive = 2;
  // Direction masks: bit i is the facing turned by -i x 11.25 degrees (0 ahead, 8 and 24 the
  // sides, 16 behind).
  static constexpr uint32_t kDirAhead = 0x1;
  static constexpr uint32_t kDirSideA = 0x100;
  static constexpr uint32_t kDirBehind = 0x10000;
  static constexpr uint32_t kDirSideB = 0x1000000;
  static constexpr uint32_t kSideMaskA = 0x1F0;
  static constexpr uint32_t kSideMaskB = 0x1F000000;
  static constexpr uint32_t kBackMask = 0xFFFF00;
  // Checks of CanStep: the probe line, the line on to the target, the step timing, the attackers
  // beside the chara.
  static constexpr uint32_t kStepLine = 0x1;
  static constexpr uint32_t kStepTargetLine = 0x2;
  static constexpr uint32_t kStepTiming = 0x4;
  static constexpr uint32_t kStepSlots = 0x8;
  // CanSeeTarget: no follower of the shared target strikes or is about to.
  static constexpr uint32_t kCheckNoStrike = 0x10;
  // Modes of SelectTarget: keep a target held, choose afresh, choose another than the current.
  static constexpr int32_t kSelectKeep = 0;
  static constexpr int32_t kSelectAfterAttack = 1;
  static constexpr int32_t kSelectOther = 4;

  // The engaged monster with `targetId`; during the combination attack the leader's target.
  chara::Actor* DecideTarget() override;
  bool SelectTarget(int32_t mode) override;
  // The formation spot while following; else a free spot around the target that keeps clear of
  // the other attackers and the leader.
  bool GetApproachPos(vmath::Vector3* out, float extra) override;
  bool CanSeeTarget(uint32_t checks) override;
  // The battle tick plus the chara's place in the party list.
  int32_t GetStaggerTick() const override;
  bool IsTargetingEnabled() const override;
  bool IsEngaged() const override;
  // The status row's reach less a quarter, at least 1, without the chara's scale.
  float GetAttackRange() const override;
  // Whether a step along the first direction of `mask` is free by the kStep* checks.
  bool CanStep(uint32_t mask, uint32_t checks);
  // Nothing stands 1 unit behind the chara.
  bool IsBackClear() const;
  bool IsTargetClose(float extra) const;
  // The leader attacks the same target right beside this follower.
  bool IsLeaderAlongside() const;
  // The follower's way ahead does not cut the leader's line of attack.
  bool IsClearOfLeaderLine();
  bool CanCounterAttack();
  // Requests a side step, back step or back roll when one is due; true when it did.
  bool DecideBattleStep();
  // Rolls back from a field monster whose attack would reach the chara now, when due (even
  // stagger ticks, by chance); true when it requested the roll.
  bool DodgeThreateningAttack();
  // The roster record's directive of the chara; free without one.
  uint8_t GetDirective() const;
  // Draws of the battle manager's generator (the chance rolls of waits, attacks and counters) and
  // of the field map manager's (steps and rolls); 0 without the manager.
  static uint32_t DrawBattleRandom();
  static uint32_t DrawFieldRandom();

  bool IsPlayingFieldAttack() const;
  void BeginFieldAttack();
  void EndFieldAttack();
  // Takes the back roll's move over once and turns the chara while it rolls.
  void UpdateBackRoll(float dt);

  static void StateBattleWait(Follower* self, float dt);
  static void StateBattleRegroup(Follower* self, float dt);
  static void StateBattleChase(Follower* self, float dt);
  static void StateFieldAttack(Follower* self, float dt);
  static void StateCounterAttack(Follower* self, float dt);
  static void StateBattleStep(Follower* self, float dt);
  static void StateBattleUnstick(Follower* self, float dt);
  static void StateBackRoll(Follower* self, float dt);
  static void StateCombiStandby(Follower* self, float dt);
  static void StateCombiAttack(Follower* self, float dt);
  static void StateDisarm(Follower* self, float dt);
  static void StateDamage(Follower* self, float dt);
  static void StateTurnBattle(Follower* self, float dt);
  static void StateDead(Follower* self, float dt);

 private:
  static void OnStateChanged(Follower* self, int32_t oldState, int32_t newState);
  static void StateNone(Follower* self, float dt);
  static void StateArmed(Follower* self, float dt);
  // The camera's fade distance for this frame, by the leader's and this follower's states.
  void UpdateFadeDistance(int32_t state);
  // Ends a weapon-away animation the chara still plays on its second animation thread.
  void StopDisarmAni();

  // ---- The following and ladder states (fieldmap_follower_follow.cpp, fieldmap_follower_ladder.cpp) ----
  static void StateIdle(Follower* self, float dt);
  static void StateTurnToLeader(Follower* self, float dt);
  static void StateFollow(Follower* self, float dt);
  static void StateStepBack(Follower* self, float dt);
  static void StateSettle(Follower* self, float dt);
  static void StateLadderApproach(Follower* self, float dt);
  static void StateLadderUpStart(Follower* self, float dt);
  static void StateLadderUpEnd(Follower* self, float dt);
  static void StateLadderDownStart(Follower* self, float dt);
  static void StateLadderDownEnd(Follower* self, float dt);
  static void StateLadderWait(Follower* self, float dt);
  static void StateLadderUp(Follower* self, float dt);
  static void StateLadderDown(Follower* self, float dt);
  // StateFollow's move while its straight line is blocked: a searched route; true on arrival.
  bool FollowRoute(const vmath::Vector3& destination, float leaderSpeed, float gap, float stopDistance,
                   float margin, float dt);
  // The uniform draw of the field's generator in [0, 1).
  static float DrawUnit();
  // The ladder's bottom or top attach point, whichever height the chara is nearer.
  bool IsNearerLadderBottom(float height) const;
  // A ladder move: to the point over a third of a second.
  void MoveOnLadder(const vmath::Vector3& point);
  // Sets or clears the climbing flags; setting them links the chara to the ladder it mounts.
  void SetClimbing(bool climbing);
};

}  // namespace tenvo::fieldmap
