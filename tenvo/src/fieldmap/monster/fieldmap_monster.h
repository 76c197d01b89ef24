// A field monster: the controller of a monster chara that a monster area keeps on the field. The
// battle manager owns it in the group of its area, makes it through NewMonster (from a saved
// record when a map is restored), updates it once a frame and deletes it once it is released. It
// runs a named-state machine of its own kind; the kinds differ in how they attack and flee.
#pragma once

#include <cstdint>

#include "fieldmap/ai/fieldmap_ai_chara.h"
#include "fieldmap/monster/fieldmap_monster_state.h"
#include "platform/vectormath/vectormath.h"

namespace tenvo::fieldmap {
class MonsterMarker;
}

namespace tenvo::fieldmap::monster {

class Monster : public AiChara {
 public:
  // States by number; 23 and 24 belong to the kinds that register them.
  enum State : int32_t {
    kStateWaitLoad = 0,
    kStateNeutral = 1,
    kStateNotice = 2,
    kStateDamage = 3,
    kStateStun = 4,
    kStateStunEnd = 5,
    kStateDie = 6,
    kStateDead = 7,
    kStateWaitRelease = 8,
    kStateTurnBattle = 9,
    kStateWaitTurnBattleEnd = 10,
    kStateReturnAwayStart = 11,
    kStateReturnAway = 12,
    kStateReturnAwayWarp = 13,
    kStateAttack = 14,
    kStateAttackAnime = 15,
    kStateDodge = 16,
    kStateMoveChase = 17,
    kStateMoveChaseRoute = 18,
    kStateMoveSide = 19,
    kStateMoveBack = 20,
    kStateMoveSafePos = 21,
    kStateLookPlayer = 22,
    kStateKeepDistance = 23,
    kStateEscape = 24,
  };
  static constexpr int32_t kNoForcedState = -1;
  // Bits of the StatusParam's second letter word: the throwing kind ('T'), the escaping kind ('P').
  static constexpr uint32_t kFieldFlagThrowing = 0x1;
  static constexpr uint32_t kFieldFlagPom = 0x2;
  // Scenario flags: the field stands still (no chara update); field monsters are frozen.
  static constexpr uint32_t kScenarioFieldFrozen = 21;
  static constexpr uint32_t kScenarioMonstersFrozen = 82;
  static constexpr uint32_t kScenarioNoRelease = 1;
  // The chara flag every field monster carries.
  static constexpr uint32_t kCharaFlagMonster = 0x8000;

  class WorkMoveMons final : public WorkMove {
   public:
    WorkMoveMons() { Reset(); }
    void Reset() override;
    // Failed attempts to reach the spawn position.
    int32_t returnFailures = 0;
  };

  class WorkAttackMons final : public WorkAttack {
   public:
    WorkAttackMons() { Reset(); }
    void Reset() override;

    bool isHardAttack = false;
    bool hitWindowOpen = false;
    int32_t hardAttackStreak = 0;
    int32_t flashStep = 0;
    // The turn-toward-target window of the attack animation (seconds of state time) and its
    // strength; a battle script command sets them.
    float homingStart = 0.0f;
    float homingEnd = 0.0f;
    float homingStrength = 0.0f;
    const char* aniName = nullptr;
    int32_t attackCount = 0;
    bool pursuitAttack = false;
  };

  // The factory of the battle manager: the kind by the status row's second letter word ('T'
  // throwing, also with 'P'; 'P' alone escaping; else normal). `record` is a saved record
  // (FieldMonsterRecordLayout) or null. Null without a chara or its status row, or when no memory
  // is left.
  static Monster* NewMonster(chara::Actor* chara, const uint8_t* record);

  ~Monster() override;

  // ---- Controller slots ----
  bool IsOnLadder() const override { return false; }
  EventBox* GetLadder() const override { return nullptr; }
  void Disarm(bool) override {}
  bool IsArmed() const override { return false; }
  WorkMove* GetWorkMove() override { return workMove; }
  WorkAttack* GetWorkAttack() override { return workAttack; }

  // ---- The monster's own operations ----
  // Fills the fields of the save record the monster owns (name, flags, chr id, placement, yaw and
  // the battle status); `out` holds FieldMonsterRecordLayout::kSize bytes.
  virtual void SaveRecord(uint8_t* out) const;
  // Once a frame, from the battle manager.
  virtual void Update(float dt);
  virtual void StateNotice(float dt);
  virtual void StateAttack(float dt);
  virtual void StateReturnAwayStart(float dt);
  virtual void StateReturnAway(float dt);

  // While the chara is not loaded: back to WaitLoad at the spawn position, every fight forgotten
  // (not while dying, dead, gone, in a turn battle or already waiting).
  void ResetToSpawn();
  // Not in combat, not alerted, no candidates and no target.
  void ClearTargets();
  // The battle manager's tests: the monster leaves its group (dying, dead or released); it is
  // done on the field (waiting for release with its fade-out over, or its chara disabled or not
  // loaded).
  bool IsLeaving() const;
  bool IsDone() const;
  int32_t GetState() const { return stateObject->GetState(); }
  void ChangeState(int32_t state) { stateObject->ChangeState(static_cast<uint32_t>(state)); }

  // The change hook of the state machine.
  static void OnStateChanged(Monster* self, int32_t oldState, int32_t newState);
  static void StateWaitLoad(Monster* self, float dt);
  // The states whose behaviour is still to come stand still.
  static void StateIdle(Monster* self, float dt);

  StateObjectBase* stateObject = nullptr;  // owned
  bool inCombat = false;
  bool alerted = false;
  bool noticeRequest = false;
  bool cursorCandidate = false;
  bool joinsTurnBattle = false;
  bool dying = false;
  bool released = false;
  // The field battle watch keeps the monster listed while it is out of sight (set by whoever
  // wants it followed); the watch writes whether it last saw the monster in sight.
  bool keepListed = false;
  bool sightMark = false;
  float stunTime = 0.0f;
  vmath::Vector3 spawnPos{0.0f, 0.0f, 0.0f};
  vmath::Vector3 anchorPos{0.0f, 0.0f, 0.0f};
  float lookGiveUpTime = 0.0f;
  float combatTime = 0.0f;
  WorkMoveMons* workMove = nullptr;      // owned
  WorkAttackMons* workAttack = nullptr;  // owned
  int32_t forcedState = kNoForcedState;

  // ---- Perception, chase and return (fieldmap_monster_perception.cpp, fieldmap_monster_chase.cpp) ----
  // Status letters: 'L' the monster ignores the repel objects for itself; 'K' (with 'L') for the
  // player as well.
  static constexpr uint32_t kStatusIgnoreRepel = 0x1000;
  static constexpr uint32_t kStatusIgnorePlayerRepel = 0x2000;
  // Scenario flags under which every chase gives up.
  static constexpr uint32_t kScenarioEventRunning = 4;
  static constexpr uint32_t kScenarioEventRunning2 = 6;

  chara::Actor* DecideTarget() override;
  bool SelectTarget(int32_t mode) override;
  bool IsTargetingEnabled() const override;
  // The notice test tuned by the leader's speed, the state and the target's kind; the outputs get
  // what the deciding test measured.
  bool CheckTargetInRange(const chara::Actor* other, uint32_t checks, float extraRange, float extraAngle,
                          float* outDistance, bool* outHeightOk, uint32_t* outChecked) override;
  // Off the camera's view the monster sees a near target only now and then.
  bool CanSeeTarget(uint32_t checks) override;
  // Within the area's stroll margin of the anchor.
  bool IsInHomeRange() const override;
  NavigationPathActor* GetNavigationPath() const override;
  // Inside the own area shrunk by its stroll margin.
  bool IsSelfInAreaWithMargin() const;
  // A repel object (a map object of type 6) stands near the monster, or near the leader.
  bool IsNearRepelObject() const;
  bool IsPlayerNearRepelObject() const;
  // Whether the straight move under way may go on this frame: its next step and its goal lie in
  // the area and nothing stands just ahead.
  bool CanKeepMoving(float dt);
  // Whether the leader moved toward the monster in the last frame.
  bool IsPlayerApproaching() const;
  // The leader's speed over the last frame, in units per second.
  static float GetPlayerSpeed();
  // A number in [0, 1) from a generator's next value.
  static float UnitFromDraw(uint32_t value);
  // Goes to `forcedState` when it is set and not the current state; true then.
  bool TakeForcedState();
  // Engaged only while a field battle runs and the monster is in one of its fighting states.
  bool IsEngaged() const override;
  // Only the lead attacker keeps to its own reach; the others stand and reach 1.5 further.
  bool GetApproachPos(vmath::Vector3* out, float extra) override;
  float GetAttackRange() const override;

  static void StateNeutral(Monster* self, float dt);
  static void StateReturnAwayWarp(Monster* self, float dt);
  static void StateMoveChase(Monster* self, float dt);
  static void StateMoveChaseRoute(Monster* self, float dt);
  static void StateMoveSide(Monster* self, float dt);
  static void StateMoveBack(Monster* self, float dt);
  static void StateMoveSafePos(Monster* self, float dt);
  static void StateLookPlayer(Monster* self, float dt);

  // ---- Attacks, hits and turn battles (fieldmap_monster_attack.cpp, fieldmap_monster_battle.cpp) ----
  // The chara flag of a monster that is dying or hidden on its way home.
  static constexpr uint32_t kCharaFlagHidden = 0x4;
  // Bits of the battle object's flags the turn battle sets for its end: the monster dies on the
  // field; it comes back stunned.
  static constexpr uint32_t kObjectDiesOnField = 0x2000;
  static constexpr uint32_t kObjectResumesStunned = 0x4000;
  // Bit of the battle object's flags of a monster running away.
  static constexpr uint32_t kObjectEscaping = 0x4;
  // Bit of the battle object's flags that holds the stun clock.
  static constexpr uint32_t kObjectStunPaused = 0x40000;
  // Bits of the status row's letter words: 'E' stays as a corpse, 'S' the second hard-attack
  // constants, 'H' no hard attacks; 'S' of the second word dies by its own hand.
  static constexpr uint32_t kStatusCorpse = 0x1;
  static constexpr uint32_t kStatusSecondHardSet = 0x4;
  static constexpr uint32_t kStatusNoHardAttack = 0x8;
  static constexpr uint32_t kFieldFlagSuicide = 0x10;
  // The scenario flag under which no hard attack is made.
  static constexpr uint32_t kScenarioNoHardAttack = 43;
  // Bits of ResetAfterBattle's flags.
  static constexpr uint32_t kResetRestore = 0x1;
  static constexpr uint32_t kResetToSpawn = 0x2;
  static constexpr uint32_t kResetToNeutral = 0x4;

  // Whether the battle side may aim at the monster: its chara loaded, not dead or dying, still on
  // the field and not marked never targetable.
  bool IsTargetable() const;
  virtual bool IsActive() const;
  // The turn battle's hand-over: the monster takes part (`joins`) or waits faded out; at the end
  // it comes back by its settings and what the battle left on its battle object.
  void EnterTurnBattle(bool joins);
  void LeaveTurnBattle(bool returnToField);
  void ResetAfterBattle(uint32_t flags);
  // A monster made for a running turn battle waits in its battle stance; back on the field in
  // its plain one.
  void SetTurnBattleMode(bool on);
  // Whether the monster's attack, past its warning, would reach `other` now.
  bool IsAttackThreatening(const chara::Actor* other) const;
  // The attack interval `t` spread by a draw and stretched for a monster that does not lead.
  virtual float ScaleAttackInterval(float t);
  // How strongly the attack turns toward its target `t` seconds into the attack animation.
  float HomingWeight(float t) const;
  static void StateDamage(Monster* self, float dt);
  static void StateStun(Monster* self, float dt);
  static void StateStunEnd(Monster* self, float dt);
  static void StateDie(Monster* self, float dt);
  static void StateWaitRelease(Monster* self, float dt);
  static void StateWaitTurnBattleEnd(Monster* self, float dt);
  static void StateAttackAnime(Monster* self, float dt);
  static void StateDodge(Monster* self, float dt);
  // Whole seconds the current stun lasts.
  float stunLength = 0.0f;
  // The engagement line (fieldmap_monster_marker.h); owned.
  MonsterMarker* marker = nullptr;

 protected:
  // Attack steps the kinds share: the entry of Attack and its common checks (false when the state
  // changed), the wait animation with the move ended, the turn stopped, and whether animation
  // thread 2 runs nothing.
  void EnterAttack();
  bool AttackCommonSteps(float dt);
  void StopMoving(float blend);
  void StopTurning();
  bool AniIdle() const;
  // The normal attack's pick among MoveSide, MoveBack and staying; true when it changed state.
  bool PickSideStep();
  // The way home once under way, as both kinds share it; with `chaseNearLeader` a near leader in
  // the area is chased again, else the monster only turns to it.
  void ReturnAwayUnderWay(float dt, bool chaseNearLeader);
  // The move under way goes at `speed`, its ramp too, with no ramp times.
  void SetMoveSpeeds(float speed);
  // A draw in [0, 1) from the battle manager's generator.
  static float BattleDraw();
  // The entry of AttackAnime: the hard-attack decision and the attack animation; the warning
  // flash of a normal attack.
  void StartFieldAttack();
  void UpdateAttackFlash();

 protected:
  // Makes the state object of the monster's kind for the monster being built; null when no
  // memory is left.
  using StateMaker = StateObjectBase* (*)(Monster* owner);
  // Over `chara`, with the state object `makeStates` gives; `record` as NewMonster's. Without a
  // state object the monster is left unset and NewMonster gives it up.
  Monster(chara::Actor* chara, const uint8_t* record, StateMaker makeStates);

 private:
  // The monster is still on the field: not waiting for release, or still fading out there.
  bool IsPresent() const;
  // Steps 1 and 2 of the reaction to hits; false when the update ends with them.
  bool ReactToHits();
  // Takes the saved record when it is sound; false (logged) when it is not.
  bool Restore(const uint8_t* record);
  // A new monster's level drawn between the row's bounds.
  void SetupNewLevel();
};

class Normal final : public Monster {
 public:
  Normal(chara::Actor* chara, const uint8_t* record);
};

class Throwing : public Monster {
 public:
  Throwing(chara::Actor* chara, const uint8_t* record);

  // ---- The kind's own states (fieldmap_monster_kinds.cpp) ----
  void StateNotice(float dt) override;
  void StateAttack(float dt) override;
  void StateReturnAwayStart(float dt) override;
  void StateReturnAway(float dt) override;
  // State 23: a free spot around the target found by the route-search manager, walked to, then
  // the target faced.
  static void StateKeepDistance(Monster* self, float dt);

 protected:
  Throwing(chara::Actor* chara, const uint8_t* record, StateMaker makeStates);

 private:
  // The target stands closer than 0.8 of the unscaled attack reach.
  bool TargetTooClose() const;
};

class Pom final : public Throwing {
 public:
  Pom(chara::Actor* chara, const uint8_t* record);
  // Seconds since the monster became alerted, and whether its escape is armed.
  float escapeTime = 0.0f;
  bool escapeArmed = false;

  // ---- The escape (fieldmap_monster_kinds.cpp) ----
  void Update(float dt) override;
  bool IsActive() const override;
  static void StateEscape(Monster* self, float dt);
};

// Forgets which status rows were reported for their attack frequency (a new set of tables).
void ResetAttackFrequencyReports();
inline constexpr char kMessageNoAttackFrequency[] =
    "fieldmap: monster %s has no attacks per second; it never attacks by its interval";
inline constexpr char kMessageMonsterRecordRefused[] =
    "fieldmap: the saved record of monster %s is not sound; it starts as a new one";

}  // namespace tenvo::fieldmap::monster
