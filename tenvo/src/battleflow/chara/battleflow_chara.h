// The battle side of one combatant: every chara actor that takes part in a battle (party member,
// guest, monster, summon, dummy) gets one while the battle lasts. It owns the combatant's action
// and hit-reaction machines, the targeting and route state of its current action, its HUD slot's
// elements, its turn-area actors, its AI and its look-at driver; the numbers it fights with live
// in the actor's combat entity. The battle manager makes, lists, updates and releases it.
#pragma once

#include <cstdint>
#include <memory>

#include "battle/field/battle_turn_area.h"
#include "battleflow/ai/battleflow_ai.h"
#include "battleflow/chara/battleflow_look_at.h"
#include "core/scene/scene_navigation_path.h"
#include "core/templates/vrx_array.h"
#include "core/templates/vrx_state_machine.h"
#include "datatable/chara/datatable_skill.h"
#include "platform/vectormath/vectormath.h"

namespace tenvo::chara {
class Actor;
}
namespace tenvo::script {
class Thread;
}
namespace vrx {
class Scene;
}

namespace tenvo::datatable {
struct ItemTableData;
}

namespace tenvo::battle {

class Object;
class TurnAreaActor;
class ConditionIconList;
struct HPGauge;
struct ScriptCharaSelection;
struct HudSlotItem;

// The command of a turn.
enum class CommandKind : uint32_t {
  kNone = 0,
  kPass = 1,
  kDefend = 2,
  kAttack = 3,
  kMove = 4,
  kCraft = 5,
  kArts = 6,
  kItem = 7,
  kGiveBack = 8,
  kSBreakImpossible = 9,
  kSBreakCraft = 10,
};

// Bits of Chara::actionFlags.
struct ActionFlags {
  static constexpr uint32_t kNoDyingAnimation = 0x1;
  static constexpr uint32_t kEndIntoLeave = 0x2;
  static constexpr uint32_t kNoDeadAnimation = 0x4;
  static constexpr uint32_t kBusy = 0x10;
  static constexpr uint32_t kEndedByScript = 0x20;
  static constexpr uint32_t kCannotTakeTurn = 0x80;
  static constexpr uint32_t kReplayWaitAtIdle = 0x100;
  static constexpr uint32_t kReplayWaitAfterKnockDown = 0x200;
  static constexpr uint32_t kReplayWaitOnce = 0x400;
  static constexpr uint32_t kAiAfterActionPending = 0x800;
  static constexpr uint32_t kDefeatNotAwaited = 0x2000;
  static constexpr uint32_t kHideAtDefeat = 0x4000;
  static constexpr uint32_t kRefusedByCondition = 0x10000;
  static constexpr uint32_t kRemoveCondition51 = 0x20000;
  static constexpr uint32_t kInterruptInserted = 0x80000;
  static constexpr uint32_t kDeathCameraWanted = 0x100000;
  static constexpr uint32_t kDeathCameraInserted = 0x200000;
  static constexpr uint32_t kDefeatShown = 0x400000;
  static constexpr uint32_t kChargeTargetsCollected = 0x800000;
  // What StartAction clears.
  static constexpr uint32_t kPerAction = 0xFFF;
};

// A hit the chara received, kept across actions (the last kMaxDamageRecords).
struct DamageRecord {
  Object* attacker = nullptr;  // not owned; forgotten when its chara goes
  int32_t stamp = 0;           // the manager's action count when it was recorded
  int32_t kind = 0;
  bool used = false;  // handled by the battle flow
  int32_t amount = 0;  // HP the hit took
  uint32_t hitFlags = 0;
  // The battle chara of the attacker; null without an attacker or when it is not a chara's.
  Chara* GetAttackerChara() const;
};

// The targeting of an action put aside while an inserted action runs.
struct SavedActionContext {
  vmath::Vector3 targetPos{0.0f, 0.0f, 0.0f};
  chara::Actor* targetActor = nullptr;
  vrx::FixedArray<TargetEntry, BattleAI::kMaxTargets> targets;
  const datatable::SkillParam* skill = nullptr;
  uint32_t spare = 0;
};

class Chara;

class Chara {
 public:
  static constexpr uint32_t kStateCount = 57;
  static constexpr uint32_t kReactionStateCount = 4;
  static constexpr uint32_t kMaxTargets = BattleAI::kMaxTargets;
  static constexpr uint32_t kMaxDamageRecords = 16;
  static constexpr uint32_t kCounterCount = 3;
  static constexpr uint32_t kNoChara = 0xFFFF;
  // Temporary charas of these ids take no AI file.
  static constexpr uint32_t kFirstTemporaryChrId = 59900;
  static constexpr uint32_t kLastTemporaryChrId = 59928;
  // A chara wider than this (body radius) shows its size on the ground.
  static constexpr float kLargeCharaRadius = 3.0f;

  // Flags of Initialize.
  static constexpr uint32_t kInitAlternativeAi = 0x1;  // the AI file by the status row's own name
  static constexpr uint32_t kInitDummy = 0x2;          // no HUD slot, areas, AI or look-at driver

  // States of the action machine the other modules test.
  enum State : int32_t {
    kStateNone = 0,
    kStateFormationRun = 1,
    kStateFormationWarp = 2,
    kStateFormationCheck = 3,
    kStateEmpty = 4,
    kStateEntryBackStep = 6,
    kStateEntryExpand = 7,
    kStateRetreat = 8,
    kStateRetreated = 9,
    kStateFormationTurn = 10,
    kStateIdle = 11,
    kStateReserve = 12,
    kStateCommandReady = 13,
    kStateWaitInsertQueue = 14,
    kStateCommand = 15,
    kStateHold = 16,
    kStatePreAction = 17,
    kStateExecSkill = 18,
    kStateWaitSkillScript = 19,
    kStateBraveAttack = 20,
    kStateBraveAttackWait = 21,
    kStateCharge = 22,
    kStateCharging = 23,
    kStateArtsBegin = 24,
    kStateArtsFailed = 25,
    kStateDefend = 26,
    kStateItem = 27,
    kStateRecipeUnlock = 28,
    kStateFrozen = 29,
    kStateStun = 30,
    kStateStunEnd = 31,
    kStatePass = 34,
    kStateCannotAct = 35,
    kStateSkipTurn = 36,
    kStateDying = 37,
    kStateDead = 38,
    kStateDeadHold = 39,
    kStateDeadWait = 40,
    kStateFadeOut = 41,
    kStateHide = 42,
    kStateRemoved = 43,
    kStateChangeIn = 44,
    kStateChangeOut = 45,
    kStateLeave = 46,
    kStateSupportAbility = 47,
    kStateSupportAbilityEnd = 48,
    kStateCovering = 49,
    kStateCoverEnd = 50,
    kStateInterruptSkill = 51,
    kStateCounter = 52,
    kStateReflect = 53,
    kStateResurrectItem = 54,
    kStateDeathInterrupt = 55,
    kStateWaitCamera = 56,
  };

  // Highlight modes of SetTargetHighlight.
  static constexpr int32_t kHighlightOff = 0;
  static constexpr int32_t kHighlightTarget = 1;
  static constexpr int32_t kHighlightArea = 2;

  Chara();
  // Release.
  ~Chara();
  Chara(const Chara&) = delete;
  Chara& operator=(const Chara&) = delete;

  // Sets the chara up for `actor` (kInit* flags); answers this.
  Chara* Initialize(chara::Actor* actor, uint32_t flags);
  // Undoes Initialize; safe to call twice.
  void Release();
  // The frame of a running battle.
  void Update(float dt);
  void SetTargetHighlight(int32_t mode);
  // A turn battle starts: the combat entity's per-battle state.
  void ResetForBattle();
  void EnterBattle();
  // The player, or a party member the party list does not set apart, recomputes its status from
  // its equipment.
  void RecomputeEquipment();
  // Stops the effect of the actor's slot 113 (stun, defeat and the battle's end).
  void StopSlotEffect();
  // The turn battle is ready: the turn variables, then a brave attack's initiator takes its part.
  void OnTurnBattleReady(bool resumed);
  // The main collider's battle bits: a chara fixed in place is no longer pushed; any other is
  // marked in the actor's extra collider word (and, choosing its command, also as the commander,
  // with the collider's matching bit). The collider's field-contact bit is cleared either way.
  void ApplyBattleColliderWords();
  // Bits of the main collider's `flags` the battle keeps.
  static constexpr uint32_t kColliderFieldContact = 0x01000000;
  static constexpr uint32_t kColliderCommand = 0x02000000;
  // The main collider's push priority while the chara chooses its command, and while it acts.
  static constexpr int32_t kPushPriorityCommand = -100;
  static constexpr int32_t kPushPriorityActing = 100;
  // Home place and facing from where the chara stands, no fall turn; a resumed battle (a retry)
  // also forgets the S-break's turn and the skipped condition step.
  void ResetTurnVariables(bool resumed);
  // The chara's place in the turn battle's formation (battleflow_chara_formation.cpp): `formationPos`
  // is set and the chara walks there (`move`), is put there (`move` and `immediate`) or stays where
  // it stands; a reserve member waits in reserve.
  void StartFormation(const vmath::Vector3& position, bool move, bool immediate);
  // The player chara's entry: it stands by and shows its turn area, then steps back from an
  // opponent within 3 or expands (neither in an event battle, nor the expand when the battle
  // began by touch), and chooses its first target. A dead chara goes to StateDead; while the
  // field player's controller is busy, to StateFormationCheck.
  void StartPlayerEntry();
  // The first target of the player's chara: the target cursor's chara, else the default target
  // of its attack in any reach, else the nearest opponent the lock-on finds; without one the
  // point just ahead of it.
  void ChooseInitialTarget();
  void LeaveBattle(bool skipScript);
  // Another chara (`removed`) or an actor leaves; either may be null.
  void OnCharaRemoved(Chara* removed, chara::Actor* actor);

  // ---- Skills and costs (battleflow_chara_skills.cpp) ----
  // Skill ids with a fixed role.
  static constexpr uint32_t kSkillWait = 60;
  static constexpr uint32_t kSkillAttack = 62;
  static constexpr uint32_t kSkillStunStiffness = 65;
  static constexpr uint32_t kSkillCounter = 66;
  static constexpr uint32_t kSkillRoutineFirst = 1090;
  static constexpr uint32_t kSkillRoutineLast = 1095;
  // Skill letters the lists and costs read.
  static constexpr uint32_t kSkillMoveByReach = 0x2000;
  static constexpr uint32_t kSkillListed = 0x4000;
  static constexpr uint32_t kSkillHidden = 0x10000;
  static constexpr uint32_t kSkillEpCraft = 0x20000;
  // Skill kinds.
  static constexpr uint8_t kKindCraft = 1;
  static constexpr uint8_t kKindSCraft = 3;
  static constexpr uint8_t kKindArts = 4;
  static constexpr uint8_t kKindItem = 6;
  // The AT bonus effects the chara reads during its turn: sepith per hit, free arts.
  static constexpr int32_t kBonusSepith = 5;
  static constexpr int32_t kBonusFreeArts = 6;
  // Answers of GetSBreakAvailability.
  static constexpr int32_t kSBreakAvailable = 0;
  static constexpr int32_t kSBreakShort = 1;
  static constexpr int32_t kSBreakUnavailable = 2;

  // The skill-table row of the id owned by `chrId`, else the first row of the id; for chrid
  // 0xFFFF the first row of the id. Only rows of `kind` (kAnySkillKind: all) count.
  static const datatable::SkillParam* FindTableRow(uint32_t id, uint32_t chrId, int32_t kind);
  // The row of a skill id as this chara uses it (ids 1090-1095 all as 1090): its AI's skill first,
  // then its own table row, then the generic row; null when none.
  const datatable::SkillParam* FindSkill(uint32_t id) const;
  // The same restricted to one kind.
  const datatable::SkillParam* FindSkillOfKind(uint32_t id, uint8_t kind) const;
  // The normal attack: the skill-table row 62 of this chara (else the first row 62); for a chara
  // the AI drives, its first AI skill of kind 1 instead (null without one).
  const datatable::SkillParam* GetAttackSkill() const;
  // The follow-up attack row (66), this chara's own first.
  const datatable::SkillParam* FindCounterSkill() const;
  // The crafts the craft menu lists (hidden ones only when asked), the extra skills the battle
  // script gave, then the AI's crafts; `out` is emptied first.
  void CollectSkills(vrx::Array<const datatable::SkillParam*>& out, bool includeHidden) const;
  // The arts the arts menu lists, then the AI's arts; `out` is emptied first.
  void CollectArts(vrx::Array<const datatable::SkillParam*>& out) const;
  // The S-break craft: the usable skill of `id` (0: the status record's S-break craft); unchanged
  // when none is usable.
  void SelectSBreakSkill(uint32_t id);
  // SelectSBreakSkill(0), then the HUD's command display is redrawn when this chara acts.
  void RefreshSBreakSkill();
  // What `skill` costs this chara: cost[0] CP, cost[1] EP; the answer is the cost amount. A skill
  // the AI decided on with an algorithm of letter C costs 0 (cost untouched); arts and EP crafts
  // cost no EP under a free-arts AT bonus.
  int32_t GetSkillCost(const datatable::SkillParam* skill, int32_t cost[2]) const;
  // Whether the S-break may be used now (kSBreak*).
  int32_t GetSBreakAvailability() const;
  // How far the chara may move for `skill`.
  float GetMoveRange(const datatable::SkillParam* skill) const;
  // The chara's ground radius of the target rings and area tests.
  float GetCollisionRadius() const;

  // ---- Delay and turn boundaries (battleflow_chara_delay.cpp) ----
  static constexpr uint32_t kConstantDelayScale = 23;
  static constexpr uint32_t kConstantODPoints = 34;
  static constexpr uint32_t kConstantODPointsPinch = 35;
  static constexpr uint32_t kConditionOverdrive = 52;
  static constexpr float kWaitCameraTime = 2.0f;
  // The AT delay after an action with `skill` (stiffness), or with `drive` before a charged skill
  // goes off; `zeroed`, when given, tells whether a free-arts bonus made the drive time 0. The
  // corrections are written to the battle log when `log` is set.
  float ComputeDelay(const datatable::SkillParam* skill, bool drive, bool log, bool* zeroed) const;
  // A base time as AT delay by the chara's SPD.
  float ScaleDelay(float base) const;
  // The action (or the start of its charge) is over: the delay is stored and the next state
  // chosen; `waitScript` waits for the skill's script.
  void EndAction(bool waitScript);
  // `acting` begins its action: the per-action resets of every chara, and the acting chara's
  // overdrive points, turn-start scripts, voice (unless `silent`), field leader and look-at.
  void BeginAction(const Chara* acting, bool silent);
  // The player side, guests counted as `countGuests` asks.
  bool IsPlayerSide(bool countGuests) const;

  // ---- Turn flow (battleflow_chara_turn.cpp) ----
  // The command phase of the chara's turn begins.
  void BeginCommand();
  // The chosen command is carried out: refusals, then the action state with its preludes.
  void StartAction();
  // ---- Inserted actions (battleflow_chara_insert.cpp) ----
  // After an attack on this chara: a counter on `counterTarget` is queued when the chara may act,
  // reaches it and draws under its counter rate.
  bool TryCounterAttack();
  // Before the fall: true while busy; otherwise the AI keeps an interrupt for the death and the
  // status row may ask for the death camera; false.
  bool PrepareInterruptSkill();
  // After `actingActor`'s action (`reason`: the AI's moment): queues an AI interrupt, else the kept
  // interrupt once, else the death camera once; whether something was queued.
  bool TryInsertAction(chara::Actor* actingActor, int32_t reason);

  // The brave attack's chase takes this chara in (mode 2 chase, 3 rush, 4 burst, 5 full burst):
  // a burst first ends its conditions of groups 0 and 2; the targeting is put aside and a chara
  // other than the acting one waits in StateBraveAttackWait over what it was doing.
  void PrepareBraveAttackAction(int32_t mode);
  // The battle script's defeat at once: HP 0, the sepith dropped and, for a party chara that has
  // not begun anything yet, the fall.
  void ForceDefeat();
  // The first item the chara wears (equipment, then quartz) with the once-revive effect; null
  // when none.
  const datatable::ItemTableData* FindOnceReviveItem() const;
  // Runs "btlcom.AniBtlPauseFilterOff" to its end (logged when no script defines it).
  static void PauseFilterOff();
  // Puts the targeting (target point and chara, targets, skill) aside in saved context `index`.
  void SaveActionContext(uint32_t index);

  // Controlled by the player: player side with guests, not AI-controlled, no 0x80 control flag.
  bool IsPlayerControlled() const;
  // Stun turns above 0.
  bool IsStunned() const;
  // Not stunned and the turn gate is open.
  bool CanTakeTurn() const;
  // Removes `removed` from a target list, keeping the order of the rest.
  static void RemoveTargets(vrx::FixedArray<TargetEntry, kMaxTargets>& list, const Chara* removed);

  // ---- Target rules and target lists (battleflow_chara_targets.cpp) ----
  using TargetList = vrx::FixedArray<TargetEntry, kMaxTargets>;
  // Target flags of a skill (its letters).
  static constexpr uint32_t kTargetDead = 0x40;
  static constexpr uint32_t kTargetOwnSide = 0x100;
  static constexpr uint32_t kTargetOtherSide = 0x200;
  static constexpr uint32_t kTargetSelf = 0x400;
  static constexpr uint32_t kTargetDeadStaying = 0x800;
  static constexpr uint32_t kTargetReserve = 0x40000;
  static constexpr uint32_t kTargetGuests = 0x100000;
  static constexpr uint32_t kTargetHeld = 0x2000000;
  // Area shape bits and values of a skill.
  static constexpr uint16_t kShapeSingle = 0x1;
  static constexpr uint16_t kShapeCentred = 0x2;
  static constexpr uint16_t kShapeArea = 0x4;
  static constexpr uint16_t kShapeLine = 0x10;
  static constexpr uint16_t kShapeCircle = 0x20;
  static constexpr uint16_t kShapeWideLine = 0x40;
  static constexpr uint16_t kShapeAll = 0x80;
  static constexpr uint16_t kShapeMoveLine = 0x11E;
  static constexpr uint16_t kShapeNoNavigationTest = 0x200;
  static constexpr uint16_t kShapeSurfaceDistance = 0x800;
  static constexpr uint16_t kShapeSubAll = 0xA6;
  static constexpr uint16_t kShapeSubSingle = 0x101;
  static constexpr uint16_t kShapeAroundUser = 0x1124;
  // Condition types the target rules read: held by another chara, kept to its own side, side
  // bits exchanged.
  static constexpr uint32_t kConditionHeld = 23;
  static constexpr uint32_t kConditionOwnSideOnly = 51;
  static constexpr uint32_t kConditionConfused = 9;
  // Answers of SetupSkillTargets.
  static constexpr int32_t kTargetsUsable = 0;
  static constexpr int32_t kTargetsBlocked = 1;
  static constexpr int32_t kTargetsNone = 2;
  // Side bits of a target entry.
  static constexpr uint32_t kSideFront = 1;
  static constexpr uint32_t kSideSide = 2;
  static constexpr uint32_t kSideBack = 4;
  // Sort modes of SortTargets.
  static constexpr uint32_t kSortNearest = 0;
  static constexpr uint32_t kSortFarthest = 1;
  static constexpr uint32_t kSortShuffle = 2;
  static constexpr uint32_t kSortRightFirst = 3;
  static constexpr uint32_t kSortLeftFirst = 4;

  // Whether this chara may act on `target` with the target flags; the rules run in a fixed order
  // and the first that decides wins. False without a target.
  bool CanTarget(const Chara* target, uint32_t targetFlags, const datatable::SkillParam* skill) const;
  // The charas `skill` acts on by its shape (every chara, those inside the skill area, or the one
  // of `target`), into `out`, which is emptied first.
  void CollectTargets(const datatable::SkillParam* skill, const chara::Actor* target, TargetList& out) const;
  // Which side of this chara faces `from`: kSideFront, kSideSide or kSideBack by the status row's
  // arcs; 0 when `from` stands on the chara.
  uint32_t GetHitDirection(const vmath::Vector3& from) const;
  // The current skill's target flags, with 0x4 for a side hit and 0x2 for a back hit of a skill
  // that cares about them.
  uint32_t GetSkillFlagsForTarget(const Chara* target) const;
  // Builds and checks the target lists for `skill` at `targetActor` / `targetPos` (kTargets*).
  int32_t SetupSkillTargets(const datatable::SkillParam* skill);
  // The reach test of `target` (or the aim `point`) and the sight test from `from`; with a list
  // and sight bit 2 every entry is tested, the blocked ones marked.
  bool CheckReachAndSight(const datatable::SkillParam* skill, const vmath::Vector3& from, TargetList* list,
                          const Chara* target, const vmath::Vector3* point, uint32_t sightFlags);
  // The sub-skill's targets, from this chara towards `point` (its own position when null), into
  // `subTargets`, nearest first. Only the shapes every chara, around the user and the user alone
  // are supported; others are logged and change nothing.
  void SetSubSkillTargets(const datatable::SkillParam* subSkill, const vmath::Vector3* point);
  // Reorders the list (`targets` when null) by kSort*; other modes leave it.
  void SortTargets(uint32_t mode, TargetList* list);
  // `defeated` has fallen: a charge aimed at it looks for another target.
  void OnCharaDefeated(const Chara* defeated);
  // Takes back the targeting put aside in saved context `index` and clears it.
  void RestoreActionContext(uint32_t index);
  // The first other listed chara held by a condition 23 this chara applied; null when none.
  Chara* FindHeldChara() const;
  // The turn battle's area, when the manager has one.
  static const TurnAreaActor* GetBattleArea();

  // ---- Sight, standing and movement (battleflow_chara_queries.cpp) ----
  // Collision masks of the queries.
  static constexpr uint32_t kMaskWorld = 0x80000010;
  static constexpr uint32_t kMaskCharas = 0x40000000;
  static constexpr uint32_t kMaskStand = 0x80000050;
  static constexpr uint32_t kMaskGround = 0x40;
  // Chara flags the queries read: keeps its height above the ground; fixed in place.
  static constexpr uint32_t kCharaFlagKeepHeight = 0x8;
  static constexpr uint32_t kCharaFlagFixedInPlace = 0x10000;
  // The measures of the chara from its status row and scale (0 without a row): the body radius
  // (first radius, else the second), the collider radius (second radius, else the first), the
  // centre height (mean of the two heights) and the low height (the first).
  float GetBodyRadius() const;
  float GetColliderRadius() const;
  float GetCenterHeight() const;
  float GetLowHeight() const;
  // Whether this chara sees `target` (or `point`) from `from` for `skill` (kMaskWorld with sight
  // bit 0, kMaskCharas with bit 1).
  bool CanSeeTarget(const datatable::SkillParam* skill, vmath::Vector3 from, const Chara* target,
                    const vmath::Vector3* point, uint32_t sightFlags) const;
  // Whether the chara's body moves straight from `from` to `to` without meeting anything of
  // `mask` but `ignore` and itself.
  bool CanMoveDirect(vmath::Vector3 from, vmath::Vector3 to, const chara::Actor* ignore, uint32_t mask) const;
  // Whether the chara's collider fits at `pos` among colliders of `mask` (the navigation cell too
  // when the mask has kMaskCharas, unless skipped; inside the battle area when asked).
  bool CanStandPosition(vmath::Vector3 pos, uint32_t mask, float margin, bool skipNavigationTest,
                        bool testBattleArea) const;
  // Whether the battle's navigation node at `pos` is standable and not taken; `outNode` gets the
  // node found (null when none).
  static bool IsNavigationCellFree(const vmath::Vector3& pos, const vrx::SceneNavigationPath::Node** outNode = nullptr);
  // A point near the chara where a capsule of `radius` overlaps no wall, dropped to the ground;
  // false when the chara overlaps nothing (`out` = its position without a collider).
  bool GetSafetyStandPosition(float radius, vmath::Vector3& out) const;
  // Puts the actor at `position` dropped onto the ground there (one that keeps its height keeps
  // its height above the ground); RestorePlacement puts it back where the first PlaceAt since the
  // last restore found it, a spot of the battle's own. Nothing without an actor.
  void PlaceAt(const vmath::Vector3& position);
  void RestorePlacement();
  vmath::Vector3 placedFrom{0.0f, 0.0f, 0.0f};
  bool placed = false;
  // Where a small sphere from the chara stops on its way to `to`.
  void SweepToward(vmath::Vector3& out, const vmath::Vector3& to) const;
  // `targetPos`, moved by the displacement of the current warp when there is one.
  void GetDestinationPosition(vmath::Vector3& out) const;
  // Walks from `start` along `dir` in steps of 0.1 while the chara can stand and the ground does
  // not drop by more than 1.0; `out` = the last good point. False when it cannot stand at the start.
  bool FindStandPositionAlong(const vmath::Vector3& start, const vmath::Vector3& dir, float maxDistance,
                              vmath::Vector3& out, uint32_t mask) const;
  // Tries FindStandPositionAlong outward from `target` at its yaw + `baseAngle`, then alternately
  // left and right in fifths of `spread`.
  bool FindStandPositionAround(const Chara* target, float baseAngle, float spread, float maxDistance,
                               vmath::Vector3& out, uint32_t mask) const;
  // A temporary warp to `newPosition`, followers moved along; UndoWarp takes it back.
  void WarpBy(const vmath::Vector3& newPosition);
  void UndoWarp();
  // The knock-back motion of the frame.
  void UpdateKnockBack(float dt);
  // Option-controlled followers far off (or all with `force`) snap back to their places.
  void ResetFollowers(bool force);
  // A point beside the chara, turned 30 degrees from its line to `targetPos`.
  vmath::Vector3& GetSidePosition(vmath::Vector3& out, const Chara* other) const;
  // The vertical angle (radians, negative upwards) to the chara or point a script names.
  bool GetElevationAngleTo(uint32_t charaCode, float& out, script::Thread* thread) const;

  // ---- Skill area display (battleflow_chara_areas.cpp) ----
  // Area types of the turn-area actors.
  static constexpr int32_t kAreaNone = 0;
  static constexpr int32_t kAreaMovePoint = 3;
  static constexpr int32_t kAreaCharaSize = 4;
  static constexpr float kAreaShowTime = 0.15f;
  static constexpr float kAreaHideTime = 0.1f;
  // The area `skill` covers for a user at `user` aiming at `aim` or at `target`.
  void ComputeSkillArea(TurnAreaInfo& out, const datatable::SkillParam* skill, const chara::Actor* target,
                        const vmath::Vector3& aim, const vmath::Vector3& user) const;
  // The area type of `skill` for this chara.
  int32_t GetSkillAreaType(const datatable::SkillParam* skill) const;
  void AimSingleSkill(const datatable::SkillParam* skill, chara::Actor* target);
  void AimLineSkill(const datatable::SkillParam* skill, chara::Actor* target, const vmath::Vector3& pos);
  void AimAreaSkill(const datatable::SkillParam* skill, chara::Actor* target, const vmath::Vector3& pos);
  void ApplySkillArea(const datatable::SkillParam* skill, const TurnAreaInfo& area);
  void ShowSkillAreas();
  void HideSkillAreas();
  void ShowCharaSizeRings(const datatable::SkillParam* skill);

  // ---- Skill execution (battleflow_chara_exec.cpp) ----
  // A craft whose move keeps its script waiting longer than this is put at the move's end.
  static constexpr float kMoveCutTime = 15.0f;
  // How long the end of an action waits for the skill's script: only the wait or weak animation
  // running, or anything else.
  static constexpr float kScriptWaitRestingTime = 3.0f;
  static constexpr float kScriptWaitTime = 6.0f;
  // Re-aims a charged skill at `targetActor` / `targetPos` by its area shape.
  void AimChargedSkill(const datatable::SkillParam* skill);

  // ---- Hit reactions and wait animations (battleflow_chara_react.cpp) ----
  // States of the reaction machine.
  static constexpr int32_t kReactionNone = 0;
  static constexpr int32_t kReactionDamage = 1;
  static constexpr int32_t kReactionKnockDown = 2;
  static constexpr int32_t kReactionGetUp = 3;
  // A knock-down ends after this long in its state at the latest.
  static constexpr float kKnockDownMaxTime = 4.0f;
  // The shake of a hit that plays no reaction.
  static constexpr float kHitShakeTime = 0.2f;
  static constexpr float kHitShakePeriod = 1.0f / 30.0f;
  // The hit flag of a record that holds the chara's fall until its attacker's action is over.
  static constexpr uint32_t kHitFlagLanded = 0x100;
  // The hit of `attacker` landed on this chara: a damage reaction where the chara rests, else a
  // short shake; then the hit's sepith bonus.
  void StartDamageReaction(const Chara* attacker, int32_t amount);
  // Under an AT bonus of kind 5 of the acting `attacker`, the hit drops sepith.
  void GiveHitBonus(const Chara* attacker, int32_t amount);
  // The wait animation that fits the chara's situation (stunned, charging, guarding, weak).
  void PlayIdleAnimation(float blend, bool keepCurrent, bool respectReaction);
  // Ends the charge of a skill; `toWait` sends the chara idle.
  void CancelAria(bool toWait, uint8_t reason);
  // A defeated chara goes dying, a newly stunned one to its stun; called by the waiting states.
  void CheckDeathOrStun();
  // Whether a defeated chara may fall now (its AI may keep an interrupt for the fall meanwhile).
  bool IsReadyToDie();
  // Keeps a hit of kind 1, 11, 12 or 46 (the oldest dropped past kMaxDamageRecords).
  void AddDamageRecord(Object* attacker, int32_t kind, uint32_t hitFlags);
  // Where cursors and effects aim at the chara.
  void GetTargetPoint(vmath::Vector3& out);

  // ---- Conditions, stun, defeat and chara change (battleflow_chara_defeat.cpp) ----
  // Actions of the condition list at the start of a turn (mode 2 for the acting chara, 0 for the
  // others).
  void ProcessConditions(uint32_t mode, uint32_t value);
  // CP a defeat costs.
  static constexpr int32_t kDefeatCpLoss = 200;
  // Whether a support ability of any battle chara fired for this chara in this battle: one of
  // `kind` (the ability row's kind), or of any kind for kAnySupportKind.
  bool IsListedForSupport(int32_t kind) const;
  static constexpr int32_t kAnySupportKind = -1;
  static constexpr int32_t kSupportKindRevive = 5;

  // What the field reads, through the flow link.
  bool IsPlayerSide() const { return playerSide; }
  int32_t GetState() const { return stateMachine.GetCurrentState(); }
  Object* GetObject() const;
  // Whether the chara joined the running battle from the reserve (the manager's joined list).
  bool JoinedFromReserve() const;

  vmath::Vector3 formationPos{0.0f, 0.0f, 0.0f};
  vmath::Vector3 actionStartPos{0.0f, 0.0f, 0.0f};
  vmath::Vector3 homePos{0.0f, 0.0f, 0.0f};
  vmath::Quat homeRot = vmath::Quat::Identity();
  vmath::Vector3 destinationOffset{0.0f, 0.0f, 0.0f};
  vmath::Vector3 prevPos{0.0f, 0.0f, 0.0f};
  float prevYaw = 0.0f;
  vmath::Vector3 battleStartPos{0.0f, 0.0f, 0.0f};
  vrx::StateMachine<Chara, kStateCount> stateMachine;
  vrx::StateMachine<Chara, kReactionStateCount> reactionMachine;
  uint32_t stateStep = 0;
  chara::Actor* actor = nullptr;
  CommandKind commandKind = CommandKind::kNone;
  FindRouteResult route;
  FindRouteResult routeCache;
  Chara* routeTarget = nullptr;
  vmath::Vector3 routeTargetPos{0.0f, 0.0f, 0.0f};
  const datatable::SkillParam* routeSkill = nullptr;
  float atDelay = 0.0f;
  HPGauge* hpGauge = nullptr;
  ConditionIconList* conditionIcons = nullptr;
  // The script selection of the chara's UI slot; null without a slot.
  ScriptCharaSelection* scriptSelection = nullptr;
  // The key of the chara's marker effect in its actor's effect controller, which scripted staging
  // hides and shows again; -1 every effect of the chara, kNoMarkerEffect none.
  static constexpr int32_t kNoMarkerEffect = 0;
  int32_t markerEffect = kNoMarkerEffect;
  BattleAI* ai = nullptr;  // owned
  vrx::FixedArray<TargetEntry, kMaxTargets> targets;
  vrx::FixedArray<TargetEntry, kMaxTargets> subTargets;
  int32_t subTargetIndex = 0;
  const datatable::SkillParam* currentSkill = nullptr;
  const datatable::SkillParam* chargedSkill = nullptr;
  const datatable::SkillParam* insertSkill = nullptr;
  const datatable::SkillParam* sbreakSkill = nullptr;
  const datatable::SkillParam* aiInterruptSkill = nullptr;
  datatable::SkillParam insertSkillCopy{};
  const void* supportAbility = nullptr;
  uint32_t chargedSkillId = 0;
  datatable::SkillParam* counterSkillBuffer = nullptr;
  vrx::Array<int32_t> extraSkillIds;
  vrx::Array<int32_t> sealedSkillIds;
  vrx::Array<const datatable::SkillParam*> usableSkills;
  // Owned.
  // Where the chara stood when the field's area triggers last heard of it.
  vmath::Vector3 triggerPosition{0.0f, 0.0f, 0.0f};
  TurnAreaActor* skillArea = nullptr;
  TurnAreaActor* movePoint = nullptr;
  TurnAreaActor* charaSize = nullptr;
  // The field scene the three areas went into, which owns them; null while the chara keeps them.
  vrx::Scene* areaScene = nullptr;
  int32_t highlightEffectSlot = 0;
  Chara* counterTarget = nullptr;
  Chara* interruptSource = nullptr;
  uint32_t lastOpponentChrId = kNoChara;
  uint32_t lastAllyChrId = kNoChara;
  chara::Actor* targetActor = nullptr;
  vmath::Vector3 targetPos{0.0f, 0.0f, 0.0f};
  uint8_t hasFormationPos = 0;
  uint8_t actionFinished = 0;
  uint8_t sbreakTurn = 0;
  uint8_t skipConditionStep = 0;
  uint8_t sbreakInserted = 0;
  // The S-break bar shows this chara's button as unavailable (noSBreak) or gives it no button
  // (sbreakExcluded).
  uint8_t noSBreak = 0;
  uint8_t sbreakExcluded = 0;
  uint8_t aiControlled = 0;
  float knockDownMinTime = 0.0f;
  int32_t reflectIndex = 0;
  int32_t actionKillCount = 0;
  uint32_t actionFlags = 0;
  // State flags the scripts read (the chara information query reads bit 2); waits on a battle
  // chara rule that sets bit 2, which none does yet.
  uint32_t stateFlags = 0;
  uint32_t chrId = kNoChara;
  int32_t lastAnimSlot = -1;
  float targetHeight = 1.0f;
  int32_t recipeItemId = 0;
  const char* damageAniName = nullptr;
  vmath::Vector3 coverReturnPos{0.0f, 0.0f, 0.0f};
  float coverReturnYaw = 0.0f;
  int32_t highlightMode = kHighlightOff;
  Chara* partner = nullptr;
  uint32_t partnerFlags = 0;
  uint32_t controlFlags = 0;
  int32_t summonStamp = 0;
  // Who summoned the chara (not owned; forgotten when it goes), the summon row's flags (bit 1:
  // its actor stays when the summons are released) and type (bit 7: a summoned copy), and the
  // manager's turn count at the summon.
  static constexpr uint32_t kSummonKeepActor = 0x2;
  static constexpr uint32_t kSummonCopy = 0x80;
  Chara* summoner = nullptr;
  // The attacker whose last attack or craft this chara evaded; a hit that lands clears it (not
  // owned; forgotten when it goes).
  Chara* evadedAttacker = nullptr;
  uint32_t summonFlags = 0;
  uint32_t summonType = 0;
  int32_t summonTurn = 0;
  // Set once the manager has handled the chara's fall; cleared when it is revived.
  uint8_t defeatHandled = 0;
  // The actor's position and yaw when the current action began (SaveCharaPositions).
  vmath::Vector3 savedPos{0.0f, 0.0f, 0.0f};
  float savedYaw = 0.0f;
  // The summon entry's value and id (bit 0x80: the summoner's status copied) the AI's summon
  // made the chara from.
  int32_t summonValue = 0;
  int32_t summonId = 0;
  vrx::FixedArray<DamageRecord, kMaxDamageRecords> damageRecords;
  vrx::Array<Chara*> followers;
  HudSlotItem* hudSlotItem = nullptr;
  LookAtDriver* lookAtDriver = nullptr;  // owned
  // The pull a script sets on the chara (SetTargetsPull): for `duration` seconds the chara moves
  // toward `source` at `speed`, its approach swung from `startAngle` to `endAngle` (degrees).
  struct KnockBack {
    float elapsed = 0.0f;
    float duration = -1.0f;  // negative: none
    float speed = 0.0f;
    float startAngle = 0.0f;
    float endAngle = 0.0f;
    uint32_t flags = 0;
    vmath::Vector3 source{0.0f, 0.0f, 0.0f};
  } knockBack;
  SavedActionContext savedContexts[2];
  uint8_t insertDone = 0;
  // Set while the chara takes an extra turn: the turn counters stand still.
  uint8_t extraTurn = 0;
  // Set by the AT bar when the chara's turn jumps the queue, and whether it may pass the actor.
  uint8_t insertedTurn = 0;
  uint8_t insertedTurnPass = 0;
  uint8_t formationSkip = 0;
  float moveWaitTime = 0.0f;
  int32_t defeatTurn = -1;
  uint8_t battleEnded = 0;
  int32_t counters[kCounterCount] = {};
  // The side it fights on, and whether its action runs or its command is skipped (the field's
  // command input reads these).
  bool playerSide = false;
  bool acting = false;
  bool skipped = false;

 private:
  static void StateEmpty(Chara* chara, float dt);
  static void StateFormationRun(Chara* chara, float dt);
  static void StateFormationWarp(Chara* chara, float dt);
  static void StateFormationCheck(Chara* chara, float dt);
  static void StateFormationTurn(Chara* chara, float dt);
  static void StateEntryBackStep(Chara* chara, float dt);
  static void StateEntryExpand(Chara* chara, float dt);
  // Backs away from the field player while fading out; then the chara is disabled and rests in
  // StateRetreated (empty).
  static void StateRetreat(Chara* chara, float dt);
  // The chara StateFormationTurn faces: the one it aims at on the field, else the opponent
  // nearest its facing; null when none.
  const Chara* FindFormationOpponent() const;
  static void StateIdle(Chara* chara, float dt);
  static void StateCheckOnly(Chara* chara, float dt);
  static void StateWaitInsertQueue(Chara* chara, float dt);
  static void StateCommand(Chara* chara, float dt);
  static void StateHold(Chara* chara, float dt);
  static void StatePreAction(Chara* chara, float dt);
  static void StatePass(Chara* chara, float dt);
  static void StateCannotAct(Chara* chara, float dt);
  static void StateSkipTurn(Chara* chara, float dt);
  static void StateWaitCamera(Chara* chara, float dt);
  static void StateExecSkill(Chara* chara, float dt);
  static void StateWaitSkillScript(Chara* chara, float dt);
  static void StateBraveAttack(Chara* chara, float dt);
  static void StateBraveAttackWait(Chara* chara, float dt);
  static void StateCharge(Chara* chara, float dt);
  static void StateCharging(Chara* chara, float dt);
  static void StateArtsBegin(Chara* chara, float dt);
  static void StateArtsFailed(Chara* chara, float dt);
  static void StateDefend(Chara* chara, float dt);
  static void StateItem(Chara* chara, float dt);
  static void StateRecipeUnlock(Chara* chara, float dt);
  static void StateFrozen(Chara* chara, float dt);
  static void StateStun(Chara* chara, float dt);
  static void StateStunEnd(Chara* chara, float dt);
  static void StateDying(Chara* chara, float dt);
  static void StateDead(Chara* chara, float dt);
  static void StateDeadHold(Chara* chara, float dt);
  static void StateDeadWait(Chara* chara, float dt);
  static void StateFadeOut(Chara* chara, float dt);
  static void StateHide(Chara* chara, float dt);
  static void StateLeave(Chara* chara, float dt);
  static void StateChangeIn(Chara* chara, float dt);
  static void StateChangeOut(Chara* chara, float dt);
  static void StateSupportAbility(Chara* chara, float dt);
  static void StateSupportAbilityEnd(Chara* chara, float dt);
  static void StateCoverEnd(Chara* chara, float dt);
  static void StateInterruptSkill(Chara* chara, float dt);
  static void StateCounter(Chara* chara, float dt);
  static void StateReflect(Chara* chara, float dt);
  static void StateResurrectItem(Chara* chara, float dt);
  static void StateDeathInterrupt(Chara* chara, float dt);
  static void ReactionDamage(Chara* chara, float dt);
  static void ReactionKnockDown(Chara* chara, float dt);
  static void ReactionGetUp(Chara* chara, float dt);
  static void OnStateChanged(Chara* chara, int32_t previous, int32_t next);
  static void OnStateChangeRequest(Chara* chara, int32_t current, int32_t requested);
  // Runs a battle script function of the actor to its end with the actor as owner; a chara
  // without an Ani script or a function no script defines is logged.
  static void RunActorFunction(chara::Actor* actor, const char* name);
  // Whether the actor's Ani thread 0 (its script thread 2) runs a function.
  static bool IsAniThreadBusy(const chara::Actor* actor);
  // Fill the state tables with the states each file group builds.
  void InstallTurnStates();
  void InstallExecStates();
  void InstallReactionStates();
  void InstallDefeatStates();
  void InstallInsertStates();
  void InstallFormationStates();
  // An inserted action is over: `insertDone`, and back to what it interrupted.
  void FinishInsert();
  // The first once-revive item the chara wears is used up and its skill applied to the chara.
  void UseOnceReviveItem();
  // The first frame of StateDying and of StateDead.
  void EnterDying();
  void EnterDead();
  // The kill of this chara counted for its opponents' records and its attacker's multi-kill.
  void CountDefeat();
  // The first frame of StateExecSkill.
  void EnterExecSkill();
  // A craft's move ran too long: the chara is put at its end.
  void CutLongMove();
  // "AniBtlArts" for an art, "btlcom.AniBtlChargeCraft" otherwise.
  void PlayReleaseAnimation();
  // Names the skill (or tells the text) in the action-name window for the acting side.
  void ShowActionName(const datatable::SkillParam* skill, const char* text) const;
  // Resets the action machine to `state` and pushes up to two preludes.
  void EnterActionState(int32_t state, int32_t prelude, int32_t secondPrelude);
  // Takes over the AI's decision.
  void TakeAiDecision();
  void TakeHudSlot();
  void CreateAreas();
  // Deletes the turn-area actors, taking them out of the field scene that holds them.
  void ReleaseAreas();
  void FreeFollowers(const Chara* only);
  void ApplyHighlight(const float (&values)[3]);

  bool initialized_ = false;
};

// Makes a turn-area actor named `name` in `scene`, numbered by the scene's counter of the
// turn-area type; null when that type is not registered or without a scene.
TurnAreaActor* CreateTurnAreaActor(vrx::Scene* scene, const char* name);

// The battle charas `skill` hits when `user` lays it from `origin` towards `point`, with `target`
// as the single target, into `out` (emptied first), in the manager's list order.
void CollectSkillAreaTargets(const chara::Actor* user, const datatable::SkillParam* skill,
                             const chara::Actor* target, const vmath::Vector3* origin, const vmath::Vector3* point,
                             Chara::TargetList& out);

// Where the battle AI's `user` lays a move-line `skill` through `target`: the point just past
// the target, else points along lines from the user turned up to 40 degrees either way and
// shortened from the skill's reach; each must lie in the battle area, hit somebody and be
// standable. True without changing `out` when there is no target or the skill runs no line;
// false when user and target share a spot or no point passes.
bool FindLineSkillPosition(const chara::Actor* user, const datatable::SkillParam* skill, const chara::Actor* target,
                           vmath::Vector3& out);

inline constexpr char kMessageColliderTypeInvalid[] = "battle::Chara::CanStandPosition collider type invalid!!";
inline constexpr char kMessageSubSkillAreaInvalid[] =
    "%s: btl_set_targets(): サブスキルの効果範囲が無効です。（「全体」「自分中心円」「単体（移動なし）」のみ対応）";
inline constexpr char kMessageAniNotFound[] = "Ani関数が見つかりません (chrid=%d)(%s)";
inline constexpr char kMessageInterruptSkillCut[] = "割り込みスキルが中断されました。進行不能の可能性があります。";
inline constexpr char kMessageCharaDisabled[] = "エラー：キャラ%d:%sはCHR_FLAG_DISABLE状態で行動しようとしています。";
inline constexpr char kMessageScriptFunctionInvalid[] = "スクリプト関数名が不正 (%s)";
inline constexpr char kMessageConstantMissing[] = "battle::Chara: ConstantValue row %u is missing; every AT delay is 0";
inline constexpr char kLogDelay[] = "| ディレイ値 %d(%s): %.1f";
inline constexpr char kLogDriveRatio[] = "| 駆動時間(%s)：補正 %.1f -> %.1f (%d/%d)";
inline constexpr char kLogStiffnessRatio[] = "| 硬直時間(%s)：補正 %.1f -> %.1f (%d/%d)";
inline constexpr char kLogActionEnd[] = "| %d(%s)の行動終了(%s)(delay=%.1f)";
inline constexpr char kLogOverdriveAtStart[] = "+---オーバードライブポイント行動開始時加算(%s)------";
inline constexpr char kLogCommand[] = "+ %sは「%s」（詠唱%d, 硬直%d)";
inline constexpr char kMessageNoSkillChosen[] = "技が選択されていない";
inline constexpr char kMessageMoveTimeOut[] = "StateExecSkill: chr_wait_move() is time out!";
inline constexpr char kMessageSkillScriptTimeOut[] =
    "技スクリプトの終了待ちがタイムアウトしました！！！技スクリプトの終了処理を確認してください(%s.%s)";
inline constexpr char kMessageChargeRouteFailed[] = "%s(chrid[%d])の[%s]は移動失敗の為不発";
inline constexpr char kMessageItemSkillWithoutItem[] = "battle::Chara: item skill %u of chara %d(%s) names no item";
inline constexpr char kTextArtsFailed[] = "TXT_BTL_ARTS_FAILED";
inline constexpr char kLogDefeated[] = "戦闘不能：%d(%s)(%s) ";
inline constexpr char kLogSkillInserted[] = "技挿入(%s)(%d:%s)";
inline constexpr char kLogDeathCameraInserted[] = "死亡カメラ演出挿入(%s)";
inline constexpr char kLogCover[] = "サポートアビリティ「かばう」(%s > %s)";
inline constexpr char kLogCounter[] = "+--- カウンター発動(%s)";
inline constexpr char kLogReflect[] = "+--- 反射実行(%s) --------------------";
inline constexpr char kMessageSupportScriptMissing[] = "サポートアビリティスクリプトが実行できません(%s)";
inline constexpr char kLogInsertNoMemory[] = "Insert queue: no memory for an entry of kind %d; it is dropped";
inline constexpr char kLogInsertStackFull[] = "Insert queue: the state stack of chara %d is full; an entry of kind %d is dropped";

}  // namespace tenvo::battle
