// Group 13, the battle commands: how event and battle scripts start battles, create battle charas,
// stage hits, skills and S-crafts, move charas on the battlefield and drive the battle HUD, and how
// the AI files register their skills, routines and summons. All 132 entries are filled: every
// named command has its handler, and the five indices of `kNopIndices` do nothing. The
// application registers the group with the script manager in place of the scripts' empty slot.
//
// The handlers share the conventions below: byte and 16-bit arguments keep their low bits, a chr
// id names an actor (Thread::GetActor) and its battle chara is the battle list's entry with the
// same chr id, a group walks only the members with a battle chara, and a position code becomes a
// position through the battle's target codes or a chara's own position.
#pragma once

#include <cstdint>
#include <mutex>

#include "core/script/script_command.h"
#include "core/templates/vrx_array.h"
#include "platform/vectormath/vectormath.h"
#include "script/manager/script_thread.h"

namespace tenvo::battle {
class BattleAI;
class Chara;
}  // namespace tenvo::battle

namespace tenvo::chara {
class Actor;
}

namespace tenvo::script {

class CommandBtl : public vrx::script::command::Command<CommandBtl, Thread, 132> {
 public:
  static constexpr uint32_t kGroupId = 13;

  // The commands by index.
  static constexpr uint32_t kScriptAttack = 0;
  static constexpr uint32_t kDamageAnime = 1;
  static constexpr uint32_t kDamageBonus = 2;
  static constexpr uint32_t kSortTargets = 3;
  static constexpr uint32_t kGetTargetRest = 4;
  static constexpr uint32_t kNextTarget = 5;
  static constexpr uint32_t kIsTarget = 6;
  static constexpr uint32_t kSuspendScene = 9;
  static constexpr uint32_t kEndAction = 10;
  static constexpr uint32_t kSetChargeGauge = 11;
  static constexpr uint32_t kGetHoldTime = 12;
  static constexpr uint32_t kWaitHold = 13;
  static constexpr uint32_t kCheckHit = 14;
  static constexpr uint32_t kClearHitCache = 15;
  static constexpr uint32_t kCreateMonster = 16;
  static constexpr uint32_t kDestroyChara = 17;
  static constexpr uint32_t kResetAreaMonsters = 18;
  static constexpr uint32_t kDestroyRemovedMonsters = 19;
  static constexpr uint32_t kStart = 21;
  static constexpr uint32_t kArrangeGroup = 22;
  static constexpr uint32_t kResumeScene = 23;
  static constexpr uint32_t kLoadScraftScene = 24;
  static constexpr uint32_t kScraftSpace = 25;
  static constexpr uint32_t kMoveToTarget = 26;
  static constexpr uint32_t kGetSkillInfo = 27;
  static constexpr uint32_t kGetBattleInfo = 28;
  static constexpr uint32_t kSelectByMode = 29;
  static constexpr uint32_t kGetCollisionDistance = 30;
  static constexpr uint32_t kStorePositions = 31;
  static constexpr uint32_t kStoreRotations = 32;
  static constexpr uint32_t kAddAiSkill = 33;
  static constexpr uint32_t kAddAiRoutine = 34;
  static constexpr uint32_t kAddSummon = 35;
  static constexpr uint32_t kKill = 36;
  static constexpr uint32_t kExcludeFromTurn = 37;
  static constexpr uint32_t kChrCreate = 38;
  static constexpr uint32_t kRemoveChara = 39;
  static constexpr uint32_t kExecSkill = 40;
  static constexpr uint32_t kGetAngleTo = 41;
  static constexpr uint32_t kTurnCamera = 42;
  static constexpr uint32_t kKeepDistance = 43;
  static constexpr uint32_t kStepAside = 44;
  static constexpr uint32_t kFindMovePos = 45;
  static constexpr uint32_t kMoveToSafePos = 46;
  static constexpr uint32_t kEnterCraftPos = 47;
  static constexpr uint32_t kLeaveCraftPos = 48;
  static constexpr uint32_t kCameraToNode = 49;
  static constexpr uint32_t kSetTween = 50;
  static constexpr uint32_t kSetMonsterLunge = 51;
  static constexpr uint32_t kAbsorb = 52;
  static constexpr uint32_t kWaitAbsorb = 53;
  static constexpr uint32_t kAddCondition = 54;
  static constexpr uint32_t kRemoveCondition = 55;
  static constexpr uint32_t kGetCondition = 56;
  static constexpr uint32_t kSetAtDelay = 57;
  static constexpr uint32_t kChangeSubSkill = 59;
  static constexpr uint32_t kSelectTargets = 60;
  static constexpr uint32_t kRewindTargets = 61;
  static constexpr uint32_t kSkipTarget = 62;
  static constexpr uint32_t kAppendTargets = 63;
  static constexpr uint32_t kGetSelectRest = 64;
  static constexpr uint32_t kClearExtraSkills = 65;
  static constexpr uint32_t kAddExtraSkill = 66;
  static constexpr uint32_t kClearBlockedSkills = 67;
  static constexpr uint32_t kBlockSkill = 68;
  static constexpr uint32_t kIsOpponent = 69;
  static constexpr uint32_t kIsWeak = 70;
  static constexpr uint32_t kSetObjectFlags = 71;
  static constexpr uint32_t kClearObjectFlags = 72;
  static constexpr uint32_t kTestObjectFlags = 73;
  static constexpr uint32_t kSetHideEffect = 74;
  static constexpr uint32_t kClearHideEffect = 75;
  static constexpr uint32_t kRequestVoice = 76;
  static constexpr uint32_t kPickVoice = 77;
  static constexpr uint32_t kIsCraftPos = 78;
  static constexpr uint32_t kOpenResult = 79;
  static constexpr uint32_t kArrangeInScraft = 80;
  static constexpr uint32_t kFadeHud = 81;
  static constexpr uint32_t kWouldResist = 82;
  static constexpr uint32_t kHasResisted = 83;
  static constexpr uint32_t kSetNoteFlag = 84;
  static constexpr uint32_t kHasSubSkill = 85;
  static constexpr uint32_t kSetFlags = 86;
  static constexpr uint32_t kClearFlags = 87;
  static constexpr uint32_t kTestFlags = 88;
  static constexpr uint32_t kAllowSkip = 90;
  static constexpr uint32_t kIsSkipping = 91;
  static constexpr uint32_t kSetCooldown = 92;
  static constexpr uint32_t kCopyBattleState = 93;
  static constexpr uint32_t kCopySummonStatus = 94;
  static constexpr uint32_t kInsertTurn = 95;
  static constexpr uint32_t kSetActionFlag = 96;
  static constexpr uint32_t kSetResultKind = 97;
  static constexpr uint32_t kSavePartyGauges = 98;
  static constexpr uint32_t kRestorePartyGauges = 99;
  static constexpr uint32_t kProcessConditions = 100;
  static constexpr uint32_t kCanShowResult = 101;
  static constexpr uint32_t kTestStatusFlags = 102;
  static constexpr uint32_t kSetSurvival = 103;
  static constexpr uint32_t kIsSide = 104;
  static constexpr uint32_t kTweenSceneColor = 105;
  static constexpr uint32_t kLoadAreaMonsters = 106;
  static constexpr uint32_t kAddTacticalBonus = 107;
  static constexpr uint32_t kIsDefeated = 108;
  static constexpr uint32_t kWaitPopups = 109;
  static constexpr uint32_t kClearPopups = 110;
  static constexpr uint32_t kFindSupporter = 111;
  static constexpr uint32_t kShowSupportName = 112;
  static constexpr uint32_t kReturnZero = 113;
  static constexpr uint32_t kGetSupportValue = 114;
  static constexpr uint32_t kPlaceAround = 115;
  static constexpr uint32_t kOpenBraveAttack = 116;
  static constexpr uint32_t kDropSepith = 117;
  static constexpr uint32_t kWaitBattleEnd = 118;
  static constexpr uint32_t kShowResult = 119;
  static constexpr uint32_t kShowSkillName = 120;
  static constexpr uint32_t kBraveGauge = 121;
  static constexpr uint32_t kSetStatusRate = 122;
  static constexpr uint32_t kGiveAtBonus = 123;
  static constexpr uint32_t kAddSupport = 124;
  static constexpr uint32_t kGetAreaInfo = 125;
  static constexpr uint32_t kQueueTurnOrder = 126;
  static constexpr uint32_t kSetAiPoint = 127;
  static constexpr uint32_t kQueueFixedValue = 128;
  static constexpr uint32_t kAddScraftActor = 129;
  static constexpr uint32_t kShowHudMarker = 130;
  static constexpr uint32_t kChooseCameraAngle = 131;
  // Registered commands that do nothing.
  static constexpr uint32_t kNopIndices[] = {7, 8, 20, 58, 89};

  // The chr id command 16 takes for the thread's own chara summoning.
  static constexpr uint32_t kSummonSelf = 0xFFE7;
  // The start flag of "btl_start" that leaves newly made monsters where their creation put them
  // instead of at their placements.
  static constexpr uint32_t kStartKeepCreatedSpots = 0x80;
  // ScpBtlKill's mode of the battle's own defeat.
  static constexpr int32_t kKillByDefeat = 0;
  // The chara flag a chara made by ScpBtlChrCreate loses (the automatic look kept to the player),
  // and how many local chr ids follow ChrId::kOwnedFirst.
  static constexpr uint32_t kCreatedFlagLookPlayer = 0x100;
  static constexpr uint32_t kLocalChrIdCount = 12;

  // The flag word of every command: each runs in ordinary runs, and the three that create charas
  // or load a scene also in asynchronous runs on the loading thread.
  static constexpr uint32_t FlagsOf(uint32_t index) {
    return index == kCreateMonster || index == kLoadScraftScene || index == kChrCreate
               ? vrx::script::command::CommandFlag::kAsync
               : vrx::script::command::CommandFlag::kNormal;
  }

  CommandBtl();

 protected:
  // ---- What the handlers share (battleflow_command_btl.cpp) ----
  // The most battle charas a group holds: the battle list's size.
  static constexpr uint32_t kMaxGroupCharas = 70;
  using CharaGroup = vrx::FixedArray<battle::Chara*, kMaxGroupCharas>;

  // Argument k with only its low 8 or 16 bits.
  static uint8_t ArgByte(const Thread* thread, uint32_t k);
  static uint16_t ArgU16(const Thread* thread, uint32_t k);
  // Argument k as a chr id or code.
  static uint32_t ArgId(const Thread* thread, uint32_t k);
  // The battle chara of the actor a chr id names: the battle list's entry whose actor has the
  // actor's chr id; null without either.
  static battle::Chara* FindBattleChara(const Thread* thread, uint32_t chrId);
  // The battle list's entry whose actor has the chr id itself (no actor lookup); null when none.
  static battle::Chara* FindListedChara(uint32_t chrId);
  // The battle charas of the actors a group code names (the battle groups for the thread's owner),
  // in order, skipping members without a battle chara; whether any.
  static bool GetGroupCharas(const Thread* thread, uint32_t groupId, CharaGroup& out);
  // The position of a position operand, relative to `base` (the chara the command acts on): the
  // owner's for 0xFFFE; else the battle's target code for `base` (for the owner with 0xFFCF); else
  // the position of the actor the code names as a chr id. False, with (0, 0, 0) and no rotation
  // written, when none gives one. `rotation` may be null.
  static bool GetOperandPosition(const Thread* thread, uint32_t code, chara::Actor* base,
                                 vmath::Vector3* position, vmath::Quat* rotation = nullptr);
  // The message of a script misuse at level 3, with the running script's name and line in front
  // (the format's "%s(%d)").
  static void LogScriptMisuse(const Thread* thread, const char* format);

  // Arm, then test: the first execution runs `arm` and starts the wait, and with `testOnArm` also
  // tests at once; the later ones test. The wait ends in the execution in which `done` holds.
  template <typename Arm, typename Done>
  static void WaitArmThenTest(Thread* thread, Arm&& arm, Done&& done, bool testOnArm) {
    if (!IsWaiting(thread)) {
      arm();
      SetWaiting(thread, true);
      if (!testOnArm) return;
    }
    if (done()) SetWaiting(thread, false);
  }
  // Mirror: waits exactly while the condition holds, so a condition already false waits not at all.
  static void WaitMirror(Thread* thread, bool holds) { SetWaiting(thread, holds); }
  // Arm and test in one: every execution starts the wait and ends it again when `done` holds.
  template <typename Done>
  static void WaitArmAndTest(Thread* thread, Done&& done) {
    SetWaiting(thread, true);
    if (done()) SetWaiting(thread, false);
  }

  // Holds the application's mutex while a command changes the battle's lists from the loading
  // thread during an asynchronous run. The update thread holds that mutex for its whole update and
  // it is not recursive, so on the update thread this takes nothing.
  class AsyncListLock {
   public:
    explicit AsyncListLock(const Thread* thread);
    ~AsyncListLock();
    AsyncListLock(const AsyncListLock&) = delete;
    AsyncListLock& operator=(const AsyncListLock&) = delete;

   private:
    std::mutex* held_ = nullptr;
  };

 private:
  // The AI of the thread's own chara, or null.
  static battle::BattleAI* OwnAi(const Thread* thread);

  // ---- Event battles and monster areas (battleflow_command_btl_start.cpp) ----
  void ScpBtlCreateMonster(Thread* thread);
  void ScpBtlDestroyChara(Thread* thread);
  void ScpBtlResetAreaMonsters(Thread* thread);
  void ScpBtlDestroyRemovedMonsters(Thread* thread);
  void ScpBtlStart(Thread* thread);
  void ScpBtlRemoveChara(Thread* thread);
  void ScpBtlSetMonsterLunge(Thread* thread);
  void ScpBtlLoadAreaMonsters(Thread* thread);
  void ScpBtlWaitBattleEnd(Thread* thread);
  void ScpBtlGetAreaInfo(Thread* thread);

  // ---- Battle charas and the AI files (battleflow_command_btl_chara.cpp) ----
  // (chr id, mode): outside a turn battle the chara's HP becomes 0; in one, mode kKillByDefeat
  // defeats its battle chara as the battle does (drops and all), any other mode empties its
  // survival list and sets HP 0 and the no-dying and no-dead flags, without drops. Nothing without
  // a combat entity (or, in a turn battle, a battle chara).
  void ScpBtlKill(Thread* thread);
  // (chr id): the battle chara leaves the next-turn choice.
  void ScpBtlExcludeFromTurn(Thread* thread);
  // (chr id, source chr id, asset, status id, chara flags, create without source): outside a turn
  // battle only the field chara is made. In one, a chara the id does not name yet is made (as a
  // copy of the source when it exists; without a source id, or with argument 6 set, from the
  // asset and status), then gets a combat entity (its roster status when its name row names a
  // status) and a battle chara; dummies (59900-59928) and locals (22000-22011) take the thread
  // owner's targeting and status and the name "dummy_%05d". Nothing for an id that has a battle
  // chara already. Also in an asynchronous run, holding the application's mutex while it changes
  // the battle's lists.
  void ScpBtlChrCreate(Thread* thread);
  // (source chr id, destination chr id): the source's targets, target point and chara, current
  // skill and status (keeping the destination's chr id), when both have battle charas.
  void ScpBtlCopyBattleState(Thread* thread);
  // (summoner chr id, summon chr id, HP percentage): the summoner's status into the summon's by
  // the summoner's status row.
  void ScpBtlCopySummonStatus(Thread* thread);
  void ScpBtlAddAiSkill(Thread* thread);
  void ScpBtlAddAiRoutine(Thread* thread);
  void ScpBtlAddSummon(Thread* thread);
  void ScpBtlSetAiPoint(Thread* thread);


  // ---- Hits, damage and absorb (battleflow_command_btl_hits.cpp) ----
  void ScpBtlScriptAttack(Thread* thread);
  void ScpBtlDamageAnime(Thread* thread);
  void ScpBtlDamageBonus(Thread* thread);
  void ScpBtlCheckHit(Thread* thread);
  void ScpBtlClearHitCache(Thread* thread);
  void ScpBtlAbsorb(Thread* thread);
  void ScpBtlWaitAbsorb(Thread* thread);
  void ScpBtlSetSurvival(Thread* thread);
  void ScpBtlQueueFixedValue(Thread* thread);

  // ---- Conditions and support abilities (battleflow_command_btl_conditions.cpp) ----
  void SetConditionHandlers();
  void ScpBtlAddCondition(Thread* thread);
  void ScpBtlRemoveCondition(Thread* thread);
  void ScpBtlGetCondition(Thread* thread);
  void ScpBtlWouldResist(Thread* thread);
  void ScpBtlHasResisted(Thread* thread);
  void ScpBtlProcessConditions(Thread* thread);
  void ScpBtlFindSupporter(Thread* thread);
  void ScpBtlGetSupportValue(Thread* thread);
  void ScpBtlSetStatusRate(Thread* thread);
  void ScpBtlAddSupport(Thread* thread);

  // ---- Battle flags, chara flags, skip, party gauges and state queries
  // (battleflow_command_btl_flags.cpp) ----
  void SetFlagHandlers();
  void ScpBtlEndAction(Thread* thread);
  void ScpBtlGetBattleInfo(Thread* thread);
  void ScpBtlSelectByMode(Thread* thread);
  void ScpBtlIsOpponent(Thread* thread);
  void ScpBtlIsWeak(Thread* thread);
  void ScpBtlSetObjectFlags(Thread* thread);
  void ScpBtlClearObjectFlags(Thread* thread);
  void ScpBtlTestObjectFlags(Thread* thread);
  void ScpBtlSetHideEffect(Thread* thread);
  void ScpBtlClearHideEffect(Thread* thread);
  void ScpBtlSetFlags(Thread* thread);
  void ScpBtlClearFlags(Thread* thread);
  void ScpBtlTestFlags(Thread* thread);
  void ScpBtlAllowSkip(Thread* thread);
  void ScpBtlIsSkipping(Thread* thread);
  void ScpBtlSetCooldown(Thread* thread);
  void ScpBtlSetActionFlag(Thread* thread);
  void ScpBtlSetResultKind(Thread* thread);
  void ScpBtlSavePartyGauges(Thread* thread);
  void ScpBtlRestorePartyGauges(Thread* thread);
  void ScpBtlTestStatusFlags(Thread* thread);
  void ScpBtlIsSide(Thread* thread);
  void ScpBtlReturnZero(Thread* thread);

  // ---- HUD, AT bar, result, voices and pick-ups (battleflow_command_btl_hud.cpp) ----
  void SetHudHandlers();
  void ScpBtlSetChargeGauge(Thread* thread);
  void ScpBtlSetAtDelay(Thread* thread);
  void ScpBtlRequestVoice(Thread* thread);
  void ScpBtlPickVoice(Thread* thread);
  void ScpBtlOpenResult(Thread* thread);
  void ScpBtlFadeHud(Thread* thread);
  void ScpBtlSetNoteFlag(Thread* thread);
  void ScpBtlInsertTurn(Thread* thread);
  void ScpBtlCanShowResult(Thread* thread);
  void ScpBtlAddTacticalBonus(Thread* thread);
  void ScpBtlIsDefeated(Thread* thread);
  void ScpBtlWaitPopups(Thread* thread);
  void ScpBtlClearPopups(Thread* thread);
  void ScpBtlShowSupportName(Thread* thread);
  void ScpBtlOpenBraveAttack(Thread* thread);
  void ScpBtlDropSepith(Thread* thread);
  void ScpBtlShowResult(Thread* thread);
  void ScpBtlShowSkillName(Thread* thread);
  void ScpBtlBraveGauge(Thread* thread);
  void ScpBtlGiveAtBonus(Thread* thread);
  void ScpBtlQueueTurnOrder(Thread* thread);
  void ScpBtlShowHudMarker(Thread* thread);

  // ---- Skills, sub skills and target lists (battleflow_command_btl_skills.cpp) ----
  void SetSkillHandlers();
  void ScpBtlSortTargets(Thread* thread);
  void ScpBtlGetTargetRest(Thread* thread);
  void ScpBtlNextTarget(Thread* thread);
  void ScpBtlIsTarget(Thread* thread);
  void ScpBtlGetSkillInfo(Thread* thread);
  void ScpBtlExecSkill(Thread* thread);
  void ScpBtlChangeSubSkill(Thread* thread);
  void ScpBtlSelectTargets(Thread* thread);
  void ScpBtlRewindTargets(Thread* thread);
  void ScpBtlSkipTarget(Thread* thread);
  void ScpBtlAppendTargets(Thread* thread);
  void ScpBtlGetSelectRest(Thread* thread);
  void ScpBtlClearExtraSkills(Thread* thread);
  void ScpBtlAddExtraSkill(Thread* thread);
  void ScpBtlClearBlockedSkills(Thread* thread);
  void ScpBtlBlockSkill(Thread* thread);
  void ScpBtlHasSubSkill(Thread* thread);

  // ---- Movement and positioning (battleflow_command_btl_move.cpp) ----
  void SetMoveHandlers();
  void ScpBtlGetHoldTime(Thread* thread);
  void ScpBtlWaitHold(Thread* thread);
  void ScpBtlArrangeGroup(Thread* thread);
  void ScpBtlMoveToTarget(Thread* thread);
  void ScpBtlGetCollisionDistance(Thread* thread);
  void ScpBtlStorePositions(Thread* thread);
  void ScpBtlStoreRotations(Thread* thread);
  void ScpBtlGetAngleTo(Thread* thread);
  void ScpBtlKeepDistance(Thread* thread);
  void ScpBtlStepAside(Thread* thread);
  void ScpBtlFindMovePos(Thread* thread);
  void ScpBtlMoveToSafePos(Thread* thread);
  void ScpBtlSetTween(Thread* thread);
  void ScpBtlPlaceAround(Thread* thread);

  // ---- The S-craft space, scene suspension and staging (battleflow_command_btl_staging.cpp) ----
  void SetStagingHandlers();
  void ScpBtlSuspendScene(Thread* thread);
  void ScpBtlResumeScene(Thread* thread);
  void ScpBtlLoadScraftScene(Thread* thread);
  void ScpBtlScraftSpace(Thread* thread);
  void ScpBtlTurnCamera(Thread* thread);
  void ScpBtlEnterCraftPos(Thread* thread);
  void ScpBtlLeaveCraftPos(Thread* thread);
  void ScpBtlCameraToNode(Thread* thread);
  void ScpBtlIsCraftPos(Thread* thread);
  void ScpBtlArrangeInScraft(Thread* thread);
  void ScpBtlTweenSceneColor(Thread* thread);
  void ScpBtlAddScraftActor(Thread* thread);
  void ScpBtlChooseCameraAngle(Thread* thread);
};

// A yaw the camera angle choice tries (ScpBtlChooseCameraAngle): its offset from the base yaw, the
// free distance behind the camera turned so, and how far it faces the present view. ComesBefore
// is a total order: candidates facing the view (score 0 or more) first, the freer first; then the
// others, the more facing first.
struct StagingAngleCandidate {
  float offset = 0.0f;
  float distance = 0.0f;
  float score = 0.0f;
  static bool ComesBefore(const StagingAngleCandidate& a, const StagingAngleCandidate& b);
};

// Messages of the battle commands, byte for byte.
inline constexpr char kMessageDamageAnimeSelf[] = "%s(%d): 自分へ btl_damage_anime() を使用することは来ません。";
inline constexpr char kMessageBtlStartLoading[] = "btl_start(%s): 敵の読込待ち";
inline constexpr char kMessageBtlStartCreated[] = "ScpBtlStart: monster create(%s)";
inline constexpr char kMessageBtlStartConverted[] = "ScpBtlStart: monster convert from npc(%s)";
inline constexpr char kMessageBtlStartMonster[] = "イベント戦闘モンスター登録:%s: %s asset(%s)";
inline constexpr char kMessageBtlStartNoArea[] = "モンスターエリアが見つかりません(%s)";
inline constexpr char kMessageCreateMonsterFailed[] = "モンスターの生成に失敗（status_id(%s) chrid(%d)）";
inline constexpr char kMessageExecSkillMissing[] = "btl_exec_skill: スキル%dはありません。";
inline constexpr char kMessageSubSkillTwice[] = "２重にchange_sub_skill()を行うことは出来ません。";
inline constexpr char kMessageSubSkillMissing[] = "「%s」のサブスキルを見つけられません。";
inline constexpr char kMessageScraftNameLength[] = "StaticString length over!!\n";
inline constexpr char kMessageAbsorbAngle[] = "%s(%d): btl_ablsorb()の角度に指定出来るのは 90 ～ -90 です。";
inline constexpr char kMessageNoMonsterNote[] = "t_notemenu: no monster row for status id %s";

}  // namespace tenvo::script
