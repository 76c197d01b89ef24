// The AI of one battle chara: what its AI file ("ai/ai_<name>") registers through the battle
// commands (its own skills, up to four routines of algorithms, a summon table) and the working
// state with which it chooses an action when its battle chara asks it to think.
#pragma once

#include <cstdint>

#include "battle/field/battle_route_result.h"
#include "chara/motion/chara_hermite.h"
#include "core/templates/vrx_array.h"
#include "core/templates/vrx_state_machine.h"
#include "core/text/vrx_string.h"
#include "datatable/chara/datatable_skill.h"
#include "platform/vectormath/vectormath.h"

namespace tenvo::chara {
class Actor;
}

namespace tenvo::battle {

class Chara;

// One target of a battle action.
struct TargetEntry {
  Chara* chara = nullptr;
  uint32_t blocked = 0;  // 1: the line of sight is blocked
  uint32_t side = 0;     // side the attacker faces: 1 front, 2 side, 4 back
};

class BattleAI {
 public:
  static constexpr uint32_t kMaxSkills = 32;
  static constexpr uint32_t kMaxAlgos = 32;
  static constexpr uint32_t kRoutineCount = 4;
  static constexpr uint32_t kMaxSuspended = 32;
  static constexpr uint32_t kMaxCandidates = 70;
  static constexpr uint32_t kMaxTargets = 70;
  static constexpr uint32_t kMaxSummons = 70;
  // Skill 62 in an AI file stands for the chara's own attack skill.
  static constexpr uint32_t kSkillAttack = 62;
  // Use conditions this record acts on itself.
  static constexpr uint32_t kUseWhenSBreak = 16;
  static constexpr uint32_t kUseTurnEndCount = 21;
  static constexpr uint32_t kUnlimitedUses = 255;
  static constexpr uint32_t kNoChara = 0xFFFF;
  // Skill ids with a role in the think: the wait, the approach move, the routine calls
  // (1090 + routine id) and the gate.
  static constexpr uint32_t kSkillWait = 60;
  static constexpr uint32_t kSkillMove = 61;
  static constexpr uint32_t kSkillCallFirst = 1090;
  static constexpr uint32_t kSkillGate = 1095;
  // The algorithm index of the forced attack: past the end of every routine.
  static constexpr uint32_t kForcedAlgoIndex = 1000;
  // Routine switches one think allows before it gives up (calls that cycle).
  static constexpr uint32_t kMaxRoutineSwitches = 64;
  // Condition types the think reads on the owner and the candidates.
  static constexpr uint32_t kConditionConfused = 9;
  static constexpr uint32_t kConditionHeld = 23;
  static constexpr uint32_t kConditionAttract = 45;
  static constexpr uint32_t kConditionEvade = 46;
  // Item effects that draw attention or turn it away.
  static constexpr uint32_t kItemEffectAttract = 1077;
  static constexpr uint32_t kItemEffectEvade = 1078;
  // Skill effects that summon.
  static constexpr uint32_t kEffectSummon = 135;
  static constexpr uint32_t kEffectSummonOther = 137;
  // Summoned charas of one side a summon skill leaves room for.
  static constexpr uint32_t kMaxSummonedCharas = 32;

  // Think contexts of the use test.
  struct Context {
    static constexpr uint32_t kBattleStart = 1;
    static constexpr uint32_t kOwnTurn = 2;
    static constexpr uint32_t kAfterTurn = 3;
    static constexpr uint32_t kOwnerDied = 4;
    static constexpr uint32_t kSlipDamage = 5;
  };
  // Use conditions.
  struct Use {
    static constexpr uint32_t kRandom = 0;
    static constexpr uint32_t kTurn = 1;
    static constexpr uint32_t kHp = 2;
    static constexpr uint32_t kFriendHp = 3;
    static constexpr uint32_t kAfterReceiveDamage = 4;
    static constexpr uint32_t kSelfCondition = 5;
    static constexpr uint32_t kSelfNotCondition = 6;
    static constexpr uint32_t kFriendNum = 7;
    static constexpr uint32_t kAtBonus = 8;
    static constexpr uint32_t kSummonCountLessThan = 9;
    static constexpr uint32_t kCheckFunction = 10;
    static constexpr uint32_t kSummonedThere = 12;
    static constexpr uint32_t kSummonedNotThere = 13;
    static constexpr uint32_t kHostileTurn = 14;
    static constexpr uint32_t kWaitTurn = 15;
    static constexpr uint32_t kWhenSBreak = 16;
    static constexpr uint32_t kCounterAtMost = 17;   // named "counter ge" in the AI files
    static constexpr uint32_t kCounterAtLeast = 18;  // named "counter le" in the AI files
    static constexpr uint32_t kScenarioFlag = 19;
    static constexpr uint32_t kTurnEndHp = 20;
    static constexpr uint32_t kTurnEndCount = 21;
    static constexpr uint32_t kBattleStarting = 22;
    static constexpr uint32_t kAfterAllTurns = 23;
    static constexpr uint32_t kTurnEndHpValue = 24;
    static constexpr uint32_t kTurnEndHpSlip = 25;
    static constexpr uint32_t kTurnEndDie = 26;
    static constexpr uint32_t kTurnEndAttacked = 27;
    static constexpr uint32_t kTurnEndHpSlipValue = 29;
    static constexpr uint32_t kTurnEndCounterAtLeast = 30;
    static constexpr uint32_t kTurnEndCounterAtMost = 31;
    static constexpr uint32_t kTurnEndSelfCondition = 32;
  };
  // Target kinds.
  struct Target {
    static constexpr uint32_t kRandom = 0;
    static constexpr uint32_t kNear = 1;
    static constexpr uint32_t kFar = 2;
    static constexpr uint32_t kCharging = 3;
    static constexpr uint32_t kMany = 4;
    static constexpr uint32_t kSelf = 5;
    static constexpr uint32_t kCondition = 7;
    static constexpr uint32_t kNotCondition = 8;
    static constexpr uint32_t kHp = 9;
    static constexpr uint32_t kNone = 10;
    static constexpr uint32_t kSummon = 11;
    static constexpr uint32_t kMostHp = 13;
    static constexpr uint32_t kLeastHp = 14;
    static constexpr uint32_t kConcentrate = 15;
    static constexpr uint32_t kFemale = 16;
    static constexpr uint32_t kMale = 17;
    static constexpr uint32_t kAtFast = 18;
    static constexpr uint32_t kAtDelay = 19;
    static constexpr uint32_t kDeadEnemy = 20;
    static constexpr uint32_t kMostCp = 21;
    static constexpr uint32_t kChara = 22;
    static constexpr uint32_t kTurnChara = 23;
  };
  // Think steps.
  struct Step {
    static constexpr uint32_t kSelectAlgo = 0;
    static constexpr uint32_t kCollectTargets = 1;
    static constexpr uint32_t kCheckReach = 2;
    static constexpr uint32_t kWithdraw = 3;
    static constexpr uint32_t kSelectTarget = 4;
    static constexpr uint32_t kAreaAim = 5;
    static constexpr uint32_t kDecide = 6;
    static constexpr uint32_t kFinish = 7;
  };
  // Points an area search tests in one frame; points an area aim samples; withdraw points kept.
  static constexpr uint32_t kPointsPerFrame = 16;
  static constexpr uint32_t kMaxAimPoints = 300;
  static constexpr uint32_t kMaxWithdrawPoints = 2048;
  // Area shape bits the think reads: the user moves to act; the area is laid around the user.
  static constexpr uint16_t kShapeMoveToAct = 0x100;

  // Letters of an algorithm.
  struct AlgoFlag {
    static constexpr uint32_t kNoCost = 0x1;          // C
    static constexpr uint32_t kOwnCraftsOnly = 0x2;   // S
    static constexpr uint32_t kEndConditions = 0x8;   // A
    static constexpr uint32_t kWithdraw = 0x10;       // E
    static constexpr uint32_t kSpecifyMovePos = 0x20; // M
    static constexpr uint32_t kWhileHolding = 0x40;   // Q
    static constexpr uint32_t kWhileNoneHeld = 0x80;  // P
  };
  // Sight letters of an AI skill.
  static constexpr uint32_t kSightC = 0x2;
  static constexpr uint32_t kSightM = 0x1;

  // States of the machine.
  enum State : int32_t { kStateIdle = 0, kStateThink = 1, kStateDone = 2 };

  // Action kinds of a decision.
  struct ActionKind {
    static constexpr uint32_t kNothing = 0;
    static constexpr uint32_t kWait = 1;
    static constexpr uint32_t kSkill = 3;
    static constexpr uint32_t kApproach = 4;
    static constexpr uint32_t kCraft = 5;
    static constexpr uint32_t kArts = 6;
  };

  // One algorithm of a routine.
  struct Algo {
    uint32_t skillId = 0;
    uint32_t reserved4 = 0;
    uint32_t flags = 0;
    uint32_t reserved12 = 0;
    uint32_t percent = 0;
    uint32_t maxUses = 0;
    uint32_t useCondition = 0;
    uint32_t targetKind = 0;
    int32_t condParam1 = 0;
    int32_t condParam2 = 0;
    int32_t targetParam1 = 0;
    int32_t targetParam2 = 0;
    int32_t uses = 0;
    int32_t elapsed = 0;  // turns since its last use
    int32_t lastUseStamp = 0;
    uint32_t reserved60 = 0;
  };

  struct Routine {
    int32_t id = 0;
    vrx::FixedArray<Algo, kMaxAlgos> algos;
  };

  struct RoutineReturn {
    Routine* routine = nullptr;
    uint32_t algoIndex = 0;
  };

  struct SummonEntry {
    int32_t id = 0;                // one bit: 1, 2, 4 ... 128
    vrx::StaticString<64> name;    // status-row name of the chara to create; a copy
    int32_t value2 = 0;
    int32_t value3 = 0;            // handed to each summoned chara
  };

  // An AI skill: the skill row with copies of its texts, which the row's pointers point into.
  struct Skill {
    datatable::SkillParam row{};
    vrx::StaticString<64> texts[3];
  };

  // The texts command 33 hands over with a skill row; the AI copies them.
  struct SkillTexts {
    const char* flagLetters = "";
    const char* sightLetters = "";
    const char* texts[3] = {"", "", ""};  // the second is the skill's name
  };

  struct Candidate {
    chara::Actor* target = nullptr;
    vmath::Vector3 aimPos{0.0f, 0.0f, 0.0f};
    vmath::Vector3 standPos{0.0f, 0.0f, 0.0f};
    float distance = 0.0f;
    int32_t reachKind = 0;
    int32_t routeValue = 0;
    vmath::Vector3 routeEnd{0.0f, 0.0f, 0.0f};
    float routeLength = 0.0f;
    Hermite routeCurve;
    uint8_t reserved = 0;
    bool partway = false;
  };

  // An aiming point of an area skill or a withdraw position.
  struct AreaPoint {
    vmath::Vector3 aim{0.0f, 0.0f, 0.0f};
    vmath::Vector3 stand{0.0f, 0.0f, 0.0f};
    uint32_t hits = 0;
    float rank = 0.0f;     // ordering distance (smaller first among equal hits)
    float rankTie = 0.0f;  // always 0
  };

  struct Decision {
    uint32_t actionKind = ActionKind::kNothing;
    FindRouteResult route;
    const datatable::SkillParam* skill = nullptr;
    Algo* algo = nullptr;
    bool approachOnly = false;
    vrx::FixedArray<TargetEntry, kMaxTargets> targets;
    vmath::Vector3 targetPos{0.0f, 0.0f, 0.0f};
  };

  explicit BattleAI(chara::Actor* owner);
  // Clear.
  ~BattleAI();
  BattleAI(const BattleAI&) = delete;
  BattleAI& operator=(const BattleAI&) = delete;

  // Runs the AI file's "SkillTable" and then the routine functions 0 to 3 it defines, with the
  // owner as the thread's chara; the first routine registered becomes current. Nothing without
  // an AI file.
  void Load();
  // Empties the summon table and runs the AI file's "SummonTable" when it defines it.
  void LoadSummonTable();
  // Registers a skill row built by command 33 with its texts; false (logged) at kMaxSkills.
  bool AddSkill(const datatable::SkillParam& row, const SkillTexts& texts);
  // Registers an algorithm built by command 34 under routine `routineId` (from the running
  // function's name, RoutineIdFromName); false (logged) for an invalid id or a full routine.
  bool AddAlgo(uint32_t routineId, const Algo& algo, const char* letters);
  // Registers a summon entry (command 35); false (logged) for an id already listed or a full table.
  bool AddSummonEntry(int32_t id, const char* name, int32_t value2, int32_t value3);
  // Command 16: creates the summon-table entries the summon effects of `skill` select next to the
  // owner and joins them to the battle (null: nothing). Stops at a missing entry or a full side;
  // the charas made before stay.
  void CreateSummonChara(const datatable::SkillParam* skill);
  static constexpr uint32_t kSummonLimit = 32;
  static constexpr uint32_t kSummonChrIdFirst = 59940;
  static constexpr uint32_t kSummonChrIdLast = 59948;
  static constexpr int32_t kSummonCopyId = 0x80;
  // Tests create the summoned actors through this hook (chrid 0xFFFF: a monster by status row).
  // Places a summoned actor by the owner, makes its battle chara and links it (part of the above).
  void JoinSummon(chara::Actor* actor, const SummonEntry& entry);
  static inline chara::Actor* (*summonCreateHook)(uint32_t chrId, const char* statusName,
                                                  chara::Actor* summoner) = nullptr;
  // The routine of `id`, or null (logged).
  Routine* FindRoutine(int32_t id);
  // Frees every skill and routine; empties the skills, routines and summon table.
  void Clear();
  // Appends the AI skills of kind 1-3, then the table rows of kind 2 or 3 that algorithms name,
  // each once.
  void CollectCrafts(vrx::Array<const datatable::SkillParam*>& crafts) const;
  // A chara ended its turn (null ignored).
  void OnTurnEnd(const chara::Actor* actor);
  // The start of a battle: every algorithm's use count and stamp, and the hostile-turn count, at 0.
  void ResetForBattle();
  // The frame of the machine, with its time.
  void Update(float dt);

  // ---- The think and its algorithm choice (battleflow_ai_think.cpp) ----
  // Step 0: the decision cleared, then the forced attack of a confused owner or the scan of the
  // current routine (routine calls, gates, costs, use tests, summon checks). Always true.
  bool ThinkSelectAlgo();
  // Step 7: the action kind, letter A's end of conditions, the ageing of every algorithm; the
  // machine goes to its done state.
  void ThinkFinish();
  // The use test of `work`'s parameters with `algo`'s counters (the same record for an
  // interrupt); `actor` is the chara whose turn or death asks and is not read.
  bool CheckAlgo(const chara::Actor* actor, const datatable::SkillParam* skill, const Algo* algo, const Algo* work,
                 bool strict, uint32_t context, bool sbreak);
  // The AI file's "CheckAlgoUse" for (skill id, first parameter, context); false (logged) when the
  // file does not define it.
  bool CheckAlgoUse(const Algo& algo, uint32_t context);
  // A summoning skill leaves room for one more monster-side chara.
  static bool CanUseSummonSkill(const datatable::SkillParam* skill);

  // ---- The interrupt choice (battleflow_ai_interrupt.cpp) ----
  // The interrupt that holds back every other while it waits in the insert queue.
  static constexpr uint32_t kSkillInterrupt = 1074;
  // The interrupt skill routine 0 offers for the moment `context` (battle start, after `actor`'s
  // turn, the owner's death, slip damage), or null. `target` gets the acting chara for a skill of
  // target kind 23 that acts on it, null otherwise.
  const datatable::SkillParam* ChooseInterrupt(chara::Actor* actor, uint32_t context, Chara** target);

  // ---- Target candidates and reach (battleflow_ai_targets.cpp) ----
  // Step 1: the charas the decided skill may act on as candidates (the owner alone for
  // Target::kSelf, a position only for Target::kNone). True.
  bool ThinkCollectTargets();
  // Step 2: the route and sight test of one candidate; false (the think goes on next frame).
  bool ThinkCheckReach();
  // How far the owner may walk: MOV (at least 1 when its status has some), 0 when it is fixed or
  // option-controlled, at most twice the turn area's radius.
  float GetMoveAllowance() const;

  // ---- Target selection (battleflow_ai_select.cpp) ----
  // Step 4: attract and evade draws, then the target kind's order. True.
  bool ThinkSelectTarget();
  // Moves the candidate whose use would hit the most charas to the front.
  static void PickMostHits(const chara::Actor* owner, const datatable::SkillParam* skill,
                           vrx::FixedArray<Candidate, kMaxCandidates>& list);

  // ---- Area aim, withdraw and decision (battleflow_ai_aim.cpp, battleflow_ai_decide.cpp) ----
  // Step 5: the aiming point that hits the most charas, at most kPointsPerFrame tests a frame.
  bool ThinkAreaAim();
  // Step 3: the standing point farthest from the target that still reaches it.
  bool ThinkFindWithdrawRoute();
  // Step 6: the move, the target list and the use count of the first candidate. True.
  bool ThinkDecide();

  // The routine id in a function's name: the decimal digits after its seventh character up to
  // the first non-digit; 0 without any. Values past the range read as UINT32_MAX.
  static uint32_t RoutineIdFromName(const char* name);
  static uint32_t ParseAlgoLetters(const char* letters);
  static uint32_t ParseSightLetters(const char* letters);

  chara::Actor* GetOwner() const { return owner; }
  // The AI file's name for the messages; "" without one.
  const char* GetScriptName() const;

  vmath::Vector3 specifiedMovePos{0.0f, 0.0f, 0.0f};
  vrx::StateMachine<BattleAI, 3> states;
  chara::Actor* owner = nullptr;
  vrx::Array<Skill*> skills;
  vrx::Array<Routine*> routines;
  vrx::Array<SummonEntry> summonTable;
  vrx::FixedArray<RoutineReturn, kMaxSuspended> routineStack;
  Routine* currentRoutine = nullptr;
  uint32_t algoIndex = 0;
  uint32_t scanPhase = 0;
  uint32_t scanCursor = 0;
  uint32_t step = 0;
  bool stepEntered = true;
  vrx::FixedArray<Candidate, kMaxCandidates> candidates;
  vrx::Array<AreaPoint> areaPoints;
  Algo work;
  int32_t hostileTurns = 0;
  int32_t waitTurns = 0;
  uint32_t concentratedTargetId = kNoChara;
  Decision decision;
  // Within one think: a gate that failed hides the next algorithm; routine switches so far.
  bool gateClosed = false;
  uint32_t routineSwitches = 0;

 private:
  static void StateIdle(BattleAI* ai, float dt);
  static void StateThink(BattleAI* ai, float dt);
  static void StateDone(BattleAI* ai, float dt);
  // The widest second body radius of the summon-table charas the skill's first summon effect
  // names; -1 when it names none.
  float SummonPlacementRadius(const datatable::SkillParam* skill) const;
  // Back to the routine suspended last, at the algorithm after its call; false when none is.
  bool ResumeSuspendedRoutine();
  // Letter A: the owner's active conditions that are not kept are ended and removed.
  void EndRemovableConditions();
  // Runs a function of the AI file to its end with the owner as the thread's chara; false when
  // the file does not define it.
  bool RunFunction(const char* name);
};

inline constexpr char kMessageAiSkillLimit[] = "AIファイル(%s): 登録できるスキルの上限を超えています。上限%d";
inline constexpr char kMessageAiAlgoLimit[] = "AIファイル(%s): 登録できるアルゴの上限を超えています。上限%d";
inline constexpr char kMessageAiRoutineInvalid[] = "BattleAI::routine_id %d is invalid";
inline constexpr char kMessageAiSummonDuplicate[] = "%s:召喚キャラIDが重複しています";
inline constexpr char kMessageAiRoutineMissing[] = "ターンバトル：%d(%s) 指定のルーチンID(%02d)がありません。";
inline constexpr char kMessageAiSummonMissing[] = "召喚キャラ作成：指定ID%dのキャラは SummonTable に登録されていません。";
inline constexpr char kMessageAiSummonFull[] = "召喚：戦闘に参加できるキャラ数限界のためキャラは作成しませんでした。(%d/%d)";
inline constexpr char kMessageAiSummonNoChrId[] = "CreateSummonChara is faild. not found empty chrid.";
inline constexpr char kMessageAiSummonFailed[] = "CreateSummonChara is faild";
inline constexpr char kMessageAiSummonCreated[] = "CreateSummonChara:%d(%s)";
inline constexpr char kMessageAiRoutineCycle[] = "BattleAI: routine calls exceed 64 in one think (%s)";
inline constexpr char kMessageAiCheckFunctionMissing[] =
    "AIファイル(%s): AI_USE_CHECK_FUNCTIONを使用する場合はCheckAlgoUseという名前の関数が必要です。";
inline constexpr char kMessageAiSummonNoPlace[] = "召喚：配置できる位置が見つからない為、(%s)はスキップします。";
inline constexpr char kMessageAiInterruptTarget[] = "AIデータエラー：割り込み技のターゲット指定は「自分」のみ。%s:%s";
inline constexpr char kMessageAiAniMissing[] = "Aniファンクションが見つかりません(%s:%s)";
inline constexpr char kTraceAiInterruptStart[] = "+ 割り込み行動選考(ターン後)：「%s」HP%d％";
inline constexpr char kTraceAiThinkStart[] = "+ AIの行動選考(%s) (HP%d％)--------------------";
inline constexpr char kTraceAiAlgo[] = "| | アルゴ:%2d:[%4d] %3d％ 回数[%3d/%3d] 経過[%2d]「%s」";
inline constexpr char kTraceAiBlocked[] = "| |   ターゲット「%s」との間に障害物あり";
inline constexpr char kTraceAiReach[] = "| |   ターゲット「%s」に届く？=%s is_see=%d";
inline constexpr char kTraceAiDecided[] = "| |   使用確定 >>「%d:%s」: [%s] 射程[%.1f] 範囲[%.1f]";

}  // namespace tenvo::battle
