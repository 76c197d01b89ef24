// The battle side of one combatant: every chara actor that takes part in a battle (party member,
// guest, monster, summon, dummy) gets one while the battle lasts. It owns the combatant's action
// and hit-reaction machines, the targeting and route state of its current action, its HUD slot's
// elements, its turn-area actors, its AI and its look-at driver; the numbers it fights with live
// in the actor's combat entity. The battle manager makes, lists, updates and releases it.
#pragma once

#include <cstdint>
#include <memory>

#include "battleflow/battleflow_ai.h"
#include "core/vrx_array.h"
#include "core/vrx_state_machine.h"
#include "datatable/chara/datatable_skill.h"
#include "platform/vectormath/vectormath.h"

namespace tenvo::chara {
class Actor;
}

namespace tenvo::battle {

class Object;
class TurnAreaActor;
struct ConditionIconList;
struct HPGauge;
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

// A hit received during the current action.
struct DamageRecord {
  Object* attacker = nullptr;  // not owned; forgotten when its chara goes
  int32_t stamp = 0;           // the manager's action count
  int32_t kind = 0;
  bool used = false;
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

// Turns a battle chara's head towards what it looks at; its modes come with the look-at rules.
struct LookAtDriver {
  explicit LookAtDriver(chara::Actor* actor);
  // Look IK back over 0.2 s, the chara's look flag cleared, no target, state 0.
  void Stop();

  vrx::StateMachine<LookAtDriver, 3> states;
  chara::Actor* actor = nullptr;
  chara::Actor* target = nullptr;
  vmath::Vector3 lastPoint{0.0f, 0.0f, 0.0f};
  uint8_t enabled = 1;
};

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
    kStateIdle = 11,
    kStateCommand = 15,
    kStateExecSkill = 18,
    kStateBraveAttack = 20,
    kStateCharging = 23,
    kStateStun = 30,
    kStateDying = 37,
    kStateDeadHold = 39,
    kStateFadeOut = 41,
    kStateRemoved = 43,
    kStateSupportAbility = 47,
    kStateInterruptSkill = 51,
    kStateCounter = 52,
    kStateReflect = 53,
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
  void OnTurnBattleReady(bool resumed);
  void LeaveBattle(bool skipScript);
  // Another chara (`removed`) or an actor leaves; either may be null.
  void OnCharaRemoved(Chara* removed, chara::Actor* actor);

  // The normal attack: the skill-table row 62 of this chara (else the first row 62); for a chara
  // the AI drives, its first AI skill of kind 1 instead (null without one).
  const datatable::SkillParam* GetAttackSkill() const;
  // The S-break craft: the usable skill of `id`. Id 0 (the status record's S-break craft) waits on
  // that id in the status record.
  void SelectSBreakSkill(uint32_t id);
  // Removes `removed` from a target list, keeping the order of the rest.
  static void RemoveTargets(vrx::FixedArray<TargetEntry, kMaxTargets>& list, const Chara* removed);

  // What the field reads, through the flow link.
  bool IsPlayerSide() const { return playerSide; }
  int32_t GetState() const { return stateMachine.GetCurrentState(); }
  Object* GetObject() const;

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
  TurnAreaActor* skillArea = nullptr;
  TurnAreaActor* movePoint = nullptr;
  TurnAreaActor* charaSize = nullptr;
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
  uint8_t aiControlled = 0;
  float knockDownMinTime = 0.0f;
  int32_t reflectIndex = 0;
  int32_t actionKillCount = 0;
  uint32_t actionFlags = 0;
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
  vrx::FixedArray<DamageRecord, kMaxDamageRecords> damageRecords;
  vrx::Array<Chara*> followers;
  HudSlotItem* hudSlotItem = nullptr;
  LookAtDriver* lookAtDriver = nullptr;  // owned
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
  uint8_t formationSkip = 0;
  float moveWaitTime = 0.0f;
  int32_t defeatTurn = -1;
  uint8_t battleEnded = 0;
  int32_t counters[kCounterCount] = {};
  // The target highlight the chara's model shows: start, target and current values, their times
  // and elapsed times, and the mark that they changed. Waits on the actor's highlight, which
  // will read them.
  struct Highlight {
    float start[3] = {};
    float target[3] = {};
    float current[3] = {};
    float times[3] = {};
    float elapsed[3] = {};
    uint8_t dirty = 0;
  } highlight;
  // The side it fights on, and whether its action runs or its command is skipped (the field's
  // command input reads these).
  bool playerSide = false;
  bool acting = false;
  bool skipped = false;

 private:
  // A state whose rules are not built yet: logged once, then the chara goes idle.
  static void StateNotBuilt(Chara* chara, float dt);
  static void StateEmpty(Chara* chara, float dt);
  static void StateIdle(Chara* chara, float dt);
  void TakeHudSlot();
  void CreateAreas();
  void FreeFollowers(const Chara* only);
  void ApplyHighlight(const float (&values)[3]);

  bool initialized_ = false;
};

inline constexpr char kMessageAniNotFound[] = "Ani関数が見つかりません (chrid=%d)(%s)";
inline constexpr char kMessageCharaStateNotBuilt[] = "battle::Chara: state %d is not built yet; the chara goes idle";

}  // namespace tenvo::battle
