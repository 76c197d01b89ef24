// The battle manager: the one battle object of the game, alive from the loading state to
// shut-down whether or not a battle runs. This is the part the application shell reads: whether
// a turn battle runs, the field battle's state and the HUD's party plates. Battles themselves come
// with the battle flow.
//
// The battle module (namespace tenvo::battle) is laid out by concern:
//   combat/   the combat entity and its hits, damage, effects, stun, costs, conditions, passive
//             effects, support abilities and skill effects
//   manager/  this manager and its parts, the flow link, the turn state record, the script-command
//             services, the HUD record and slots, the target cursor and the result dialog
//   field/    the field battle, its hits, monsters and areas, reachable monsters, field queries,
//             turn areas and their actor, routes and start positions
#pragma once

#include <cstdint>
#include <functional>
#include <random>

#include "battle/manager/battle_flow_link.h"
#include "battle/manager/battle_hud_slot.h"
#include "battle/field/battle_route_result.h"
#include "battle/manager/battle_target_cursor.h"
#include "battle/field/battle_turn_area.h"
#include "core/scene/scene_navigation_path.h"
#include "core/templates/vrx_array.h"
#include "core/text/vrx_format.h"
#include "core/templates/vrx_singleton.h"
#include "core/templates/vrx_state_machine.h"
#include "core/text/vrx_string.h"
#include "datatable/chara/datatable_skill.h"
#include "datatable/world/datatable_place.h"
#include "platform/plat_sync.h"
#include "platform/vectormath/vectormath.h"

namespace vrx {
class Actor;
}
namespace tenvo::chara {
class Actor;
}
namespace tenvo::fieldmap {
class AiChara;
class MonsterAreaActor;
}
namespace tenvo::fieldmap::monster {
class Monster;
}
namespace vrx::script {
class Script;
}

namespace tenvo {
class Hermite;
}

namespace tenvo::battle {

class ActionNameWindow;
class BraveAttack;
class CameraController;
class Chara;
class BattleVoice;
class CharaUiPool;
class EscapeGauge;
class FieldBattle;
class DamagePopup;
class GameOver;
class SCraftSpace;
class SepithController;
class BattleQueManager;
class Hud;
class ResultDialog;
class Object;
struct SkipAction;
struct TurnState;
class TurnATBar;
class TurnAreaActor;

// What the field battle reads of a field monster (FieldMonsterLink::monsterFacts).
struct FieldMonsterFacts {
  // Field-monster state numbers the battle tests.
  static constexpr int32_t kStateStunned = 4;
  static constexpr int32_t kStateFinished = 6;
  static constexpr int32_t kStateGone = 7;
  static constexpr int32_t kStateDying = 8;
  static constexpr int32_t kStateSpecial = 15;
  int32_t state = 0;
  uint32_t chrId = 0xFFFF;  // of its chara
  uint32_t targetChrId = 0xFFFF;
  float engagedTime = 0.0f;  // seconds engaged without a break
  bool engaged = false;      // it was hit or hit someone in this field battle
  bool engaging = false;     // it chases the party
  bool alerted = false;      // a party chara near it was hit
  bool leaving = false;
  bool dying = false;   // its death still plays
  bool fading = false;  // it still fades out
  bool keepListed = false;  // it stays in the field battle when out of sight
  bool targetable = false;
  // It may join a battle now (loaded, not finished, dying or leaving, and its combat entity takes
  // field hits); its status row marks it as no enemy.
  bool canJoinBattle = true;
  bool notEnemy = false;
};

// What the battle asks of the field's monster areas; the field, which sits above the battle,
// installs it.
struct MonsterAreaLink {
  // Calls `visit` with each monster area of the field's scene, child scenes included, in order.
  void (*forEachArea)(void (*visit)(fieldmap::MonsterAreaActor* area, void* user), void* user) = nullptr;
  void (*bindNavigationPath)(fieldmap::MonsterAreaActor* area) = nullptr;
  // The area's turn-battle fitting (its ClipTurnBattleArea).
  bool (*clipTurnBattleArea)(fieldmap::MonsterAreaActor* area, const vmath::Vector3& centre,
                             const vmath::Vector3& anchor, vrx::SceneNavigationPath::Context& context,
                             TurnAreaInfo& info, bool shift, bool push) = nullptr;
  const char* (*areaName)(const fieldmap::MonsterAreaActor* area) = nullptr;
  // The player entered the place `placeId`: the area's pop entries bound to it become active
  // (forced). Optional: without it the areas do not hear of places.
  void (*placeChanged)(fieldmap::MonsterAreaActor* area, int32_t placeId) = nullptr;
  // The navigation path the area is bound to (null: none), its first stage point, and the area a
  // chara belongs to (null: none). Optional: without them no area is found for a battle.
  const vrx::SceneNavigationPath* (*areaNavigationPath)(const fieldmap::MonsterAreaActor* area) = nullptr;
  vmath::Vector3 (*stagePoint)(const fieldmap::MonsterAreaActor* area) = nullptr;
  fieldmap::MonsterAreaActor* (*charaArea)(const chara::Actor* chara) = nullptr;
};

// Installs the link (static storage); null removes it.
void InstallMonsterAreaLink(const MonsterAreaLink* link);
const MonsterAreaLink* GetMonsterAreaLink();

inline constexpr char kLogEnemiesWipedOut[] = "ターンバトル：敵全滅";
inline constexpr char kLogEscortLost[] = "ターンバトル：護衛失敗";
inline constexpr char kLogPartyWipedOut[] = "ターンバトル：パーティ全滅";
inline constexpr char kMessageClipTurnBattleAreaFailed[] = "MonsterArea::ClipTurnBattleArea failed(%s)";
inline constexpr char kMessageNoMonsterAreaLink[] = "battle: the field's monster-area link is not installed";

// A monster area of the map with the field monsters registered in it; the scene owns the area,
// the battle manager the field monsters.
struct MonsterAreaRecord {
  fieldmap::MonsterAreaActor* area = nullptr;
  vrx::Array<fieldmap::monster::Monster*> monsters;
};

// What the battle asks of the field monsters and their areas, which sit above it; the field
// installs it. Without it no field monster is made and no defeat is counted.
struct FieldMonsterLink {
  // Makes the field monster of a chara, from a saved record (null: none); null without the
  // chara's status row or memory.
  fieldmap::monster::Monster* (*newMonster)(chara::Actor* chara, const uint8_t* record) = nullptr;
  void (*deleteMonster)(fieldmap::monster::Monster* monster) = nullptr;
  const chara::Actor* (*monsterChara)(const fieldmap::monster::Monster* monster) = nullptr;
  // The combat entity of the monster's chara, or null.
  Object* (*monsterObject)(fieldmap::monster::Monster* monster) = nullptr;
  // The area counts the defeat of its monster.
  void (*monsterDefeated)(fieldmap::MonsterAreaActor* area, const Object* object) = nullptr;

  // ---- What the field AI reads of a monster ----
  // Bits of monsterState.
  static constexpr uint32_t kActive = 0x1;
  static constexpr uint32_t kTargetable = 0x2;
  static constexpr uint32_t kAlerted = 0x4;
  static constexpr uint32_t kCursorCandidate = 0x8;
  // The monster's AI chara.
  fieldmap::AiChara* (*monsterAi)(fieldmap::monster::Monster* monster) = nullptr;
  uint32_t (*monsterState)(const fieldmap::monster::Monster* monster) = nullptr;

  // The monster's frame; whether it leaves its group (dying, dead or released); whether it is
  // done on the field (waiting for release with its fade-out over, or its chara disabled or not
  // loaded); deleting a done monster together with its chara.
  void (*updateMonster)(fieldmap::monster::Monster* monster, float dt) = nullptr;
  bool (*monsterLeaving)(const fieldmap::monster::Monster* monster) = nullptr;
  bool (*monsterDone)(const fieldmap::monster::Monster* monster) = nullptr;
  void (*finishMonster)(fieldmap::monster::Monster* monster) = nullptr;

  // The turn battle's hand-over of a monster: it takes part or waits; it comes back to the field.
  void (*enterTurnBattle)(fieldmap::monster::Monster* monster, bool joins) = nullptr;
  void (*leaveTurnBattle)(fieldmap::monster::Monster* monster, bool returnToField) = nullptr;
  // The monster forgets every target and fight (an event has ended). Optional.
  void (*clearTargets)(fieldmap::monster::Monster* monster) = nullptr;

  // ---- What the field battle reads of a monster and asks of it (optional) ----
  FieldMonsterFacts (*monsterFacts)(const fieldmap::monster::Monster* monster) = nullptr;
  // Sets or clears one of the FieldMonsterFacts marks the battle writes (kMark*).
  void (*markMonster)(fieldmap::monster::Monster* monster, uint32_t mark, bool on) = nullptr;
  static constexpr uint32_t kMarkEngaged = 0x1;
  static constexpr uint32_t kMarkAlerted = 0x2;
  static constexpr uint32_t kMarkSight = 0x4;
  // The monster's reset (bit 0 full recovery, 1 back home, 2 back to its first behaviour state).
  void (*resetMonster)(fieldmap::monster::Monster* monster, uint32_t flags) = nullptr;
  // The monster aims at the chara of `chrId` (looked up again) and its alert effect at the player.
  void (*retargetMonster)(fieldmap::monster::Monster* monster, uint32_t chrId) = nullptr;
};

// Installs the link (static storage); null removes it.
void InstallFieldMonsterLink(const FieldMonsterLink* link);
const FieldMonsterLink* GetFieldMonsterLink();
// The AI chara of a monster and its state bits through the link; null and 0 without it.
fieldmap::AiChara* GetMonsterAi(fieldmap::monster::Monster* monster);
uint32_t GetMonsterState(const fieldmap::monster::Monster* monster);

// What the field battle's queries ask of the field, which sits above the battle; the field
// installs it.
struct FieldAiLink {
  // The leader's chara, null when none.
  const chara::Actor* (*leaderChara)() = nullptr;
  // A chara's world position.
  vmath::Vector3 (*charaPosition)(const chara::Actor* chara) = nullptr;
  // A chara's current target on the field (by its kind), or null.
  chara::Actor* (*fieldTargetOf)(const chara::Actor* chara) = nullptr;
  // The field-action check code of a chara (0..12).
  int32_t (*fieldActionCode)(const chara::Actor* chara, bool requireReady) = nullptr;
  // Copies up to `capacity` chr ids of the current party list, in order; how many.
  uint32_t (*partyMembers)(int32_t* out, uint32_t capacity) = nullptr;

  // ---- What the field battle's hits ask (optional) ----
  // The chara's kind (1 the field player, 2 a party member, 3 a monster).
  uint32_t (*charaKind)(const chara::Actor* chara) = nullptr;
  // The distance between the two charas' surfaces.
  float (*surfaceDistance)(const chara::Actor* a, const chara::Actor* b) = nullptr;
  // The player was hit: the player's calm mode and every calm follower turn to fighting.
  void (*partyAttacked)() = nullptr;
  // The party member's follower controller marks that it has fought.
  void (*memberFought)(const chara::Actor* member) = nullptr;
  // The field's navigation path at a position, null where there is none (optional).
  const vrx::SceneNavigationPath* (*navigationPathAt)(const vmath::Vector3& position) = nullptr;
};

// Installs the link (static storage); null removes it.
void InstallFieldAiLink(const FieldAiLink* link);
const FieldAiLink* GetFieldAiLink();

// The start flags of a turn battle, kept in the manager for the whole battle (the start may add
// bits while it runs).
struct TurnBattleStartFlag {
  static constexpr uint32_t kNoContact = 0x01;        // the player's own chara starts without a draw
  static constexpr uint32_t kFirstStrike = 0x02;      // the party strikes first
  static constexpr uint32_t kTouch = 0x04;            // contact with a target
  static constexpr uint32_t kEventBattle = 0x08;      // started by the event script command
  static constexpr uint32_t kEscapeAllowed = 0x10;
  static constexpr uint32_t kHitFirst = 0x20;         // the player's field attack hit first
  static constexpr uint32_t kKeepCharaSpots = 0x40;   // charas other than monsters keep their spot
  static constexpr uint32_t kPlacementFlagged = 0x80;  // event battle: only flagged monsters re-place
  static constexpr uint32_t kKeepNpcs = 0x100;        // event battle: NPCs are not hidden
  static constexpr uint32_t kMayLose = 0x400;
  static constexpr uint32_t kScripted = 0x1000;
  static constexpr uint32_t kGoAheadChoice = 0x2000;  // the game-over menu offers going ahead
  static constexpr uint32_t kKeepWeaken = 0x4000;
  static constexpr uint32_t kNoPlayerCommands = 0x80000;
  static constexpr uint32_t kNoClosingFade = 0x100000;
  static constexpr uint32_t kResultDialog = 0x200000;
  // What the field passes.
  static constexpr uint32_t kEncount = kNoContact | kEscapeAllowed;
  static constexpr uint32_t kContact = kTouch | kEscapeAllowed;
  static constexpr uint32_t kContactByHit = kTouch | kEscapeAllowed | kHitFirst;
};

// The result of a turn battle.
struct TurnBattleResult {
  static constexpr int32_t kRunning = 0;
  static constexpr int32_t kVictory = 1;
  static constexpr int32_t kDefeat = 2;
  static constexpr int32_t kEscape = 3;
  static constexpr int32_t kAllowedDefeat = 5;
};

// The parts the manager owns, in the order Initialize makes them (Finalize releases them in the
// same order). The first five are battle data; the rest belong to the battle flow, which makes
// and releases them through the flow link.
enum class ManagerPart : int32_t {
  kTurnState,
  kHud,
  kFieldBattle,
  kResultDialog,
  kTargetCursor,
  kPopups,
  kEscapeGauge,
  kWaves,
  kBraveAttack,
  kSkipAction,
  kSCraftSpace,
  kCamera,
  kCharaUi,
  kSepith,
  kBattleVoice,
  kCount
};

class Manager : public vrx::Singleton<Manager> {
 public:
  using TurnBattleStartFlag = tenvo::battle::TurnBattleStartFlag;
  // Start flag: a battle without player commands (the party plates stay empty).
  static constexpr uint32_t kStartNoPlayerCommands = TurnBattleStartFlag::kNoPlayerCommands;
  // Bit of `flags` the charas read: while it is clear in turn state 4, a hidden chara's battle
  // side only advances.
  static constexpr uint32_t kFlagShowHiddenResults = 0x1;
  // Bit of `flags`: map objects with HideInBattle load hidden while a turn battle runs.
  static constexpr uint32_t kFlagHideObjects = 0x8;

  // Seeds the battle's generator with the whole seconds of the monotonic clock.
  Manager();
  // Finalize.
  ~Manager() override;
  Manager(const Manager&) = delete;
  Manager& operator=(const Manager&) = delete;

  // Creates the parts of the battle in ManagerPart order (the flow's parts through the flow
  // link); false when one could not be made, the parts made so far kept for Finalize. A part
  // already held is kept. The manager owns every part it holds.
  bool Initialize();
  // Releases every part held, each once (the flow's with the charas first, then the battle's in
  // order); the pointers become null. Safe to call again; Initialize builds everything anew.
  void Finalize();
  // Tests watch the parts being made and released through this hook: with `create` set it runs
  // before a part is made and false makes that creation fail; otherwise it runs as a made part
  // is released.
  static inline bool (*partHook)(ManagerPart part, bool create) = nullptr;
  // Whether the part may be made now (the hook's answer, true without one).
  static bool MayCreatePart(ManagerPart part);
  static void PartReleased(ManagerPart part);
  // Whether the target cursor (held in place) was started by Initialize.
  bool targetCursorReady = false;
  // Whether any part of the flow is held; whether the flow holds parts or charas.
  bool HasFlowParts() const;
  bool HasFlowState() const;
  // The target cursor (when started) back to nothing locked.
  void ResetTargetCursor();

  // Saved gauges back after a load: the HUD's charge gauge into 0..200 (eased over 0.2 s) and
  // the brave points into 0..500. Nothing without the HUD.
  void RestoreGauges(int32_t chargeGauge, int32_t bravePoints);

  // ---- The manager's states and frame ----
  // Slots of the state machine: the field, the encounter, the battle's begin, the turn battle,
  // its pre-end and end, an event battle's end, the retry's wait and the retry, and two pushed
  // fades. Slots 1 and 2 keep their numbers for the game-over menu's states.
  static constexpr int32_t kStateCount = 13;
  static constexpr int32_t kStateField = 0;
  static constexpr int32_t kStateGameOver = 2;
  static constexpr int32_t kStateEncounter = 3;
  static constexpr int32_t kStateBattleBegin = 4;
  static constexpr int32_t kStateTurnBattle = 5;
  static constexpr int32_t kStatePreEnd = 6;
  static constexpr int32_t kStateEnd = 7;
  static constexpr int32_t kStateEventBattleEnd = 8;
  static constexpr int32_t kStateRetryWait = 9;
  static constexpr int32_t kStateRetry = 10;
  static constexpr int32_t kStateFadeOut = 11;
  static constexpr int32_t kStateFadeIn = 12;
  // The state functions are the battle flow's, which fills the slots when it makes its parts.
  vrx::StateMachine<Manager, kStateCount> stateMachine;
  // The states (battleflow_manager_states.cpp); InstallStates fills the slots, 1 and 12 included
  // though nothing asks for them.
  void InstallStates();
  static void StateField(Manager* self, float dt);
  static void StateFieldBattleRetry(Manager* self, float dt);
  static void StateGameOverMenu(Manager* self, float dt);
  static void StateEncount(Manager* self, float dt);
  static void StateBattleBegin(Manager* self, float dt);
  static void StateTurnBattle(Manager* self, float dt);
  static void StatePreEnd(Manager* self, float dt);
  static void StateEnd(Manager* self, float dt);
  static void StateEventBattleEnd(Manager* self, float dt);
  static void StateRetryWait(Manager* self, float dt);
  static void StateRetry(Manager* self, float dt);
  static void StateFadeOut(Manager* self, float dt);
  static void StateFadeIn(Manager* self, float dt);
  // The game-over menu's retry: the enemy weaken count grows by `step`, the retry is marked and
  // the bottom level waits for the charas (state 9) under a fade out (11 pushed). Its other
  // choices: every player-side chara is restored and the battle ends (7 under a fade out), or,
  // outside the menu, the field reloads its map. Defined with the battle flow.
  void RetryBattle(uint8_t step);
  void LeaveBattle(bool fromMenu);
  // The first step of the retry: the retry block goes back over the live play data and the
  // battle's charas, placements, records, AT delays, order and gauges are put back from it. Bad
  // stored values are logged and their record skipped. Defined with the battle flow.
  void RestoreRetryState();
  // The regions of the play data the retry reads back, written as the battle stands before its
  // snapshot: the field's party lists and current list, the player's position and yaw, a
  // placement of every battle chara, the monster areas' entry records, each listed monster's
  // record (with its area, entry and row when it has them), the AT delays of the first listed
  // charas and the gauges; the unused rest of each region is cleared. Answers the kRetryRegion*
  // bits of the regions written (a region needs what it is taken from: the field, its player's
  // chara, the HUD); 0 for a null block. Defined with the battle flow.
  uint32_t WriteRetryRecords(uint8_t* block) const;
  static constexpr uint32_t kRetryRegionParty = 0x1;
  static constexpr uint32_t kRetryRegionPlayer = 0x2;
  static constexpr uint32_t kRetryRegionPlacements = 0x4;
  static constexpr uint32_t kRetryRegionPops = 0x8;
  static constexpr uint32_t kRetryRegionCharas = 0x10;
  static constexpr uint32_t kRetryRegionAtDelays = 0x20;
  static constexpr uint32_t kRetryRegionGauges = 0x40;
  static constexpr uint32_t kRetryRegionAll = 0x7F;

  // ---- Difficulty and battle levels ----
  // Script globals of the difficulty (0..4, 4 the highest) and of the field level (1..3).
  static constexpr uint32_t kDifficultyGlobal = 10;
  static constexpr uint32_t kFieldLevelGlobal = 11;
  static constexpr int32_t kMaxDifficulty = 4;
  // A script value as a number: an integer's value, a float truncated; `decoded` false and 0 for
  // anything else.
  static int32_t DecodeScriptNumber(uint32_t word, bool* decoded);
  // The difficulty global clamped to 0..4 (0 when it holds no number).
  static int32_t GetDifficulty();
  // Stores `level` clamped to 0..4 (scenario flag 303 set when it crosses between 4 and below),
  // then refreshes the battle levels with re-levelling. Defined with the battle flow.
  void SetDifficulty(int32_t level);
  // Picks the battle-level rows of the field level and the difficulty into the rows the monster
  // levels read (a missing row is none); with `relevel` every field chara's monster level is set
  // up again under the field's chara lock. Defined with the battle flow.
  void RefreshBattleLevels(bool relevel);
  // The rows alone (RefreshBattleLevels without re-levelling).
  static void SelectBattleLevelRows();
  // Starts the battle script's function on named thread `threadId` (0xF0 | n, n up to 10) with
  // the owner; false when there is no such function, for a bad id (logged) or a busy thread.
  // Defined with the battle flow.
  bool CallCharaScript(uint32_t threadId, const char* name, chara::Actor* owner);

  // Set on the first frame of state 5 that sees the turn battle's result, so that the result's
  // one-time work runs once while a defeat waits for reacting charas.
  uint8_t resultSeen = 0;

  // The battle's share of the field frame, in order: the state machine (and its time in state);
  // the field monsters' frame (their engaged marks cleared while the field battle watch rests);
  // the save data's field-battle time; the monsters that leave their groups; the field battle
  // watch (not during a turn battle); the map music kept at a turn battle's start and the turn
  // battle's time; then the battle flow's parts through the flow link.
  void Update(float dt);
  // The battle's UI frame, beside UpdateClock: the HUD, the brave attack, the result dialog, the
  // target cursor, the pop-ups and the charas' gauges and icon rows. Defined with the battle flow.
  void UpdateUi(float dt);
  // Before a map load and in Finalize: every battle chara goes, every field monster is deleted
  // and the groups emptied, the HUD's plates and place name, the field battle watch, the target
  // cursor, the pop-ups and the result dialog return to rest, and the per-map counters clear.
  void Reset();
  // An event begins: the HUD's realtime help and tips go, the target cursor resets, the result
  // dialog closes (the save data's battle record reset when it was showing a result) and the
  // pop-ups go.
  void CloseWindows();
  // An event ends: every field monster forgets its targets; mode 1 also restarts the field
  // battle watch.
  void ClearMonsterTargets(int32_t mode);
  // The player entered a place (null: none): outside events, turn battles and the game-over menu
  // the HUD's place-name panel shows a named place once until another named one or an unnamed
  // one comes between; with `changed` every monster area hears the place id.
  void OnEnterArea(const datatable::PlaceTableData* place, bool changed);

  // Frames in the field and turn-battle states (read by the field monsters); seconds of the
  // running turn battle.
  uint32_t frameCounter = 0;
  float turnBattleTime = 0.0f;
  // Monsters of a retried battle at lower difficulty are weakened by this count.
  int32_t enemyWeakenCount = 0;
  // Set while a retry runs and while the game-over menu is open.
  uint8_t retryInProgress = 0;
  uint8_t gameOverActive = 0;
  // The field battle's voice timer, cleared when the field battle watch calms.
  float fieldBattleVoiceTimer = 0.0f;
  uint8_t fieldBattleVoiceActive = 0;

  // The map music a turn battle replaces, kept at its start to be played again at its end: the
  // sound manager's map-BGM record (three ids and a priority), a value, the variant playing (-1
  // none) and two words kept as they come. Empty: the first two words 0 and the variant -1.
  struct SavedMusicState {
    static constexpr uint32_t kNoPriority = 0x80000000u;
    uint32_t ids[3] = {0, 0, 0};
    uint32_t priority = kNoPriority;
    uint32_t value = 0;
    int32_t variant = -1;
    uint32_t spare[2] = {0, 0};
    bool IsEmpty() const { return ids[0] == 0 && ids[1] == 0 && variant == -1; }
  };
  SavedMusicState savedMusic;
  // What the battle reads of the game's music, installed by the sound side: the current map-BGM
  // record. Unset, nothing is kept.
  static inline bool (*readMapMusic)(SavedMusicState* state) = nullptr;

  // The battle's charas at its begin, kept for a retry.
  struct EntryRecord {
    uint32_t chrId = 0xFFFF;
    uint32_t charaFlags = 0;
    uint32_t objectFlags = 0;
    uint32_t kind = 0;
  };
  vrx::FixedArray<EntryRecord, 70> entryRecords;
  // The kRetryRegion* bits of the regions the retry snapshot holds, kept with the entry records;
  // the restore reads no other region of the play data (until the save image's full build writes
  // the whole block, what else it holds is stale or zero).
  uint32_t retryRegions = 0;

  // The game-over menu's choice (0 none, 1 retry, 2 leave); the staging flags (bit 0: scripted
  // staging runs); the chr id of the chara that acted before the current one and of the first
  // brave-attack participant, kept across retries (0xFFFF none); set once the experience-gain
  // item applied in this battle; set while the battle stands at its area's stage point.
  int32_t gameOverChoice = 0;
  uint32_t stagingFlags = 0;
  uint32_t previousActorId = 0xFFFF;
  uint32_t bravePartnerId = 0xFFFF;
  // The AT-bonus set the joining monsters agreed on; the AT bar loads its weights.
  int32_t atBonusSetId = 0;
  // The battle script's name and the music set the joining monsters agreed on (empty, 0 none).
  vrx::StaticString<32> battleSettingName;
  int32_t bgmSetId = 0;
  // The NPCs an event battle hid, with the flag word each had, shown again at its end.
  struct HiddenNpc {
    uint32_t chrId = 0xFFFF;
    uint32_t charaFlags = 0;
  };
  vrx::Array<HiddenNpc> hiddenNpcs;
  uint32_t secondTurnCount = 0;
  uint8_t experienceItemApplied = 0;
  uint8_t atStagePoint = 0;

  // ---- Parts owned by the battle flow (made and released by it; null when not made) ----
  DamagePopup* popups = nullptr;
  EscapeGauge* escapeGauge = nullptr;
  BattleQueManager* waves = nullptr;
  BraveAttack* braveAttack = nullptr;
  SkipAction* skipAction = nullptr;
  SCraftSpace* scraftSpace = nullptr;
  CameraController* camera = nullptr;
  CharaUiPool* charaUi = nullptr;
  SepithController* sepith = nullptr;
  BattleVoice* battleVoice = nullptr;
  // The game-over menu while the game-over state shows it; made and destroyed by that state.
  GameOver* gameOver = nullptr;

  // Set by the turn-battle start, cleared by its end.
  uint8_t turnBattleActive = 0;
  // Set while a battle runs.
  uint8_t running = 0;
  // Set and cleared by a pair of battle script commands: the field's event boxes do not trigger
  // meanwhile unless forced.
  uint8_t scriptedPause = 0;
  // Seconds of the running battle: advanced by UpdateClock while `running` is set, standing still
  // outside a battle. Cursor motions 3 and 4 swing on it.
  float battleClock = 0.0f;
  // The game frame's step of the clock.
  void UpdateClock(float dt) {
    if (running != 0) battleClock += dt;
  }
  // The current battle's script ("battle/%s"), null when none; the script manager owns it.
  vrx::script::Script* battleScript = nullptr;
  // Owned; made by Initialize.
  FieldBattle* fieldBattle = nullptr;
  // The turn battle's area actor while the area exists (the scene owns it; null otherwise) and
  // the centre of the turn area the battle keeps.
  vrx::Actor* battleArea = nullptr;
  vmath::Vector3 turnAreaCenter{0.0f, 0.0f, 0.0f};
  // The turn battle's move area and skill range ("MoveArea", "SkillRange"; the scene owns them,
  // null outside a turn battle).
  TurnAreaActor* moveArea = nullptr;
  TurnAreaActor* skillRange = nullptr;
  // ---- The areas of the acting chara (battleflow_manager_area.cpp) ----
  // The skill range of `skill` (null: none) around the chara, faded out for none, a zero reach or
  // a normal attack.
  void ShowSkillRange(const Chara* chara, const datatable::SkillParam* skill);
  // The move area around the chara: a circle of its move range.
  void ShowMoveArea(const Chara* chara);
  // The move area resized to the chara's move range for `skill` (made visible first), and the
  // chara brought back inside it onto a free cell, its height on the grid's floor.
  void FitCharaToMoveArea(Chara* chara, const datatable::SkillParam* skill);
  // Unless flag 0x8 holds, the field's event boxes are tested along each player or party chara's
  // move since its recorded position, which then becomes where it stands.
  void UpdatePartyTriggerPositions();
  // The monster area the running turn battle belongs to (set by its start); null outside one.
  fieldmap::MonsterAreaActor* battleMonsterArea = nullptr;
  // Owned; made by Initialize.
  Hud* hud = nullptr;
  // The result dialog; owned, made by Initialize (its layout side by the battle flow).
  ResultDialog* resultDialog = nullptr;
  // The current turn battle's start flags.
  uint32_t startFlags = 0;
  // The turn loop of the running turn battle; owned, made by the battle flow; null when none.
  TurnState* turnState = nullptr;
  // The battle's flags word (kFlag*).
  uint32_t flags = 0;

  // ---- Monster areas and the turn area (battle_monster_areas.cpp) ----
  static constexpr uint32_t kMaxEngagedMonsters = 40;
  // After a map load: binds every monster area of the field to its navigation path and lists it
  // with an empty monster group.
  void OnMapLoaded();
  // Forgets the areas of the map being left.
  void ReleaseMonsterAreas();
  // The start, goal, route, window and abort flag of a route-search context back to their
  // empty state; its marks stay.
  static void ResetRouteWork(vrx::SceneNavigationPath::Context& context);
  // The turn area's fitting at a turn battle's start, after the route context's marks are
  // cleared: a contact (`contact`, shifts on) logs its failure. False when it failed.
  bool FitTurnArea(fieldmap::MonsterAreaActor* area, const vmath::Vector3& centre, const vmath::Vector3& anchor,
                   bool contact);
  // The turn battle's end: every node of the turn area's mesh is free again.
  void EndTurnArea();
  // The field monsters still fighting, at most kMaxEngagedMonsters, as the watch published them;
  // `*count` gets their number.
  chara::Actor* const* GetEngagedMonsters(uint32_t* count) const {
    *count = engagedMonsterCount;
    return engagedMonsters;
  }
  // The listed monsters still on the field (not finished, not leaving, dying ones only while they
  // die and fade), with `engagedOnly` the engaged ones alone, in slot order into `out` (emptied
  // first), at most kMaxEngagedMonsters.
  void GetEngagedMonsters(vrx::FixedArray<fieldmap::monster::Monster*, kMaxEngagedMonsters>& out,
                          bool engagedOnly) const;
  // Publishes the actors of GetEngagedMonsters (all of them) as the engaged list.
  void PublishEngagedMonsters();

  // ---- Field monsters of the areas (battle_field_monsters.cpp) ----
  // The area's field monster of the chara: the one of its group; one of another group moves to
  // this group; otherwise a new one, from the saved record when given. Null when the area has no
  // group, without a chara or its status row, or when none could be made.
  fieldmap::monster::Monster* RegisterMonster(fieldmap::MonsterAreaActor* area, chara::Actor* chara,
                                              const uint8_t* record);
  // The field monster of a chara, searched in its own area's group when it belongs to an area,
  // else in every group in order; null when none holds it.
  fieldmap::monster::Monster* FindMonster(const chara::Actor* chara) const;
  // The monster area a turn battle at the player's spot belongs to: of the areas bound to the
  // navigation path under the player that no monster row excludes, the one whose first stage
  // point is nearest (the earlier on ties); else the area of the nearest listed monster on that
  // path; null when none.
  fieldmap::MonsterAreaActor* FindBattleMonsterArea() const;
  // Each registered field monster whose combat entity died since it was last looked at is
  // counted once by its area.
  void CountFieldMonsterDefeats();
  // The monster area of the actor's field monster counts its defeat, once (the combat entity's
  // defeatCounted); false when no group holds it.
  bool CountMonsterDefeat(const chara::Actor* actor);
  // A chara that goes: its field monster leaves its group and is deleted.
  void ReleaseFieldMonster(const chara::Actor* chara);
  // Deletes the field monsters of every group; the groups stay.
  void DeleteFieldMonsters();
  // How the field monsters held were made deleted: the link's own deleter, kept in case the link
  // goes before they do.
  void (*deleteFieldMonster)(fieldmap::monster::Monster* monster) = nullptr;
  // Once a frame: each monster of every group runs its frame (not while scenario flag 21 holds
  // the field still), and one that leaves moves to the released monsters; these run on until
  // they are done, then each is deleted and its chara destroyed.
  void UpdateFieldMonsters(float dt);
  // The dying monsters: each runs its frame (none with `releaseAll`) and one that is done (every
  // one with `releaseAll`) leaves the list, the target cursor let go of it, and is deleted with
  // its chara.
  void UpdateDyingMonsters(float dt, bool releaseAll);
  vrx::Array<fieldmap::monster::Monster*> releasedMonsters;

  vrx::Array<MonsterAreaRecord> monsterAreas;
  TurnAreaInfo turnAreaInfo;
  // The battle's own route searches, whose marks also keep nodes out of the turn area.
  vrx::SceneNavigationPath::Context routeContext;
  chara::Actor* engagedMonsters[kMaxEngagedMonsters] = {};
  uint32_t engagedMonsterCount = 0;

  // ---- Field attacks (battle_field_hits.cpp) ----
  // Bit of `flags`: no tactical bonus is counted.
  static constexpr uint32_t kFlagNoTacticalBonus = 0x80000;
  // The same bit as the battle charas read it: the player's side takes its commands from the AI.
  static constexpr uint32_t kFlagPlayerSideByAi = kFlagNoTacticalBonus;
  // A field attack of `attacker` hit `chara` with the hit flags. When the player is hit the party
  // turns to fighting; when the party is involved (or with kHitMonsterOnMonster) the listed
  // monster hit becomes engaged and every other listed targetable one engaged when it engages
  // the party, else alerted within kAlertReach of the target.
  void OnFieldAttackHit(chara::Actor* attacker, chara::Actor* chara, uint32_t hitFlags);
  static constexpr uint32_t kHitMonsterOnMonster = 0x80;
  static constexpr float kAlertReach = 8.5f;
  // A party member was exchanged: the listed monsters aiming at `oldChrId` aim at `newChrId` and
  // the reverse. Nothing for equal ids or 0xFFFF.
  void ReplaceCharaId(uint32_t oldChrId, uint32_t newChrId);
  // Whether a turn battle may start now (battle_reachable_monsters.cpp): 0 yes; 2 not now (one
  // runs or starts, scenario flag 31, or only monsters that cannot fight around); 3 no monster.
  static constexpr int32_t kTurnBattleAllowed = 0;
  static constexpr int32_t kTurnBattleNotNow = 2;
  static constexpr int32_t kTurnBattleNoMonster = 3;
  int32_t CanStartTurnBattle() const;
  // The field battle's monsters a starting turn battle takes in, into `out` (appended, at most
  // 32): those in reach, and with `testRoutes` those out of reach that a route from the player
  // reaches. True when nobody can fight: every counted monster cannot join or is no enemy.
  bool CollectReachableMonsters(vrx::FixedArray<fieldmap::monster::Monster*, 32>& out, bool testRoutes);
  // Whether field monsters are still fighting: the engaged list the watch publishes each frame
  // is not empty.
  bool IsFieldBattleActive() const { return engagedMonsterCount != 0; }
  // The battle's generator (chance rolls of the field and every battle rule), seeded at
  // construction; draw through Draw and the range forms below.
  std::mt19937 random;
  // A field attack's critical hit runs its hook while this is 1 or more; the hook's run clears it.
  float criticalRatio = 0.0f;
  // Set while a turn battle is being started.
  uint8_t turnBattleStarting = 0;

  // ---- Turn-battle start (battle_field_hits.cpp) ----
  // Starts a turn battle against `contact` (null: without contact) with the start flags; the area
  // name, position and battle-setting name are optional (null). False while a turn battle runs or
  // starts, when `refuseTurnBattleStart` is set, or when the battle flow refuses the start
  // (FlowLink::turnBattleStart); an accepted start is recorded for the callers to read.
  bool TurnBattleStart(chara::Actor* contact, int32_t arg, uint32_t startFlags, const char* areaName = nullptr,
                       const vmath::Vector3* position = nullptr, const char* settingName = nullptr);
  // Ends the running turn battle with its result (TurnBattleResult) and returns to the field.
  // Defined with the battle flow (battleflow_turn_battle_start.cpp).
  void TurnBattleEnd(int32_t result = TurnBattleResult::kVictory);
  // Makes every start refuse (tests and the battle flow's own vetoes).
  bool refuseTurnBattleStart = false;
  // What an accepted start asks of the active voices, which sit above the battle: end every queued
  // voice, its story lines recorded as heard. The active-voice manager installs it while it exists.
  static inline void (*endActiveVoices)() = nullptr;
  // The starts asked for and the last accepted one.
  uint32_t turnBattleStartCalls = 0;
  struct TurnBattleStartRecord {
    chara::Actor* contact = nullptr;
    int32_t arg = 0;
    uint32_t flags = 0;
  };
  TurnBattleStartRecord lastTurnBattleStart;

  // ---- The field AI's queries (battle_field_queries.cpp) ----
  // Entries of the attack-interval table, one per field-action code.
  static constexpr uint32_t kAttackIntervalCount = 13;
  static constexpr uint32_t kMaxNearMonsters = 40;
  // A frame of the field: the field tick counts on and every attack interval grows by dt.
  void UpdateFieldTick(float dt, float (&attackIntervals)[kAttackIntervalCount]);
  // The active field monsters within 60 units horizontally and 10 vertically of the leader, at
  // most kMaxNearMonsters, in group order; their count.
  uint32_t GetMonstersNearPlayer(fieldmap::monster::Monster** out) const;
  // A combatant of the field battle that is alive (or has no combat entity) is engaging.
  bool HasEngagingMonster() const;
  // Whether the monster of `chara` holds a combatant slot with its engaging flag set.
  bool IsEngagingCombatant(const chara::Actor* chara) const;
  // The chara's current battle target: in a turn battle the target of its battle chara's current
  // action; on the field the player's cursor target (else its own), a party member's or a
  // monster's field target; null without one and for other kinds.
  chara::Actor* GetTargetOf(const chara::Actor* chara) const;
  // Frames of the field, the phase of the AI's periodic work.
  int32_t fieldTick = 0;

  // ---- Field-battle services (defined with the battle flow, battleflow_field_battle.cpp) ----
  // A script resets the monsters of the area named (every area for a name of fewer than two
  // characters) whose chr id is `chrId` (0xFFFF any) with the reset flags; with kResetRespawn the
  // watch's slots empty and the selected areas place their monsters anew.
  void ResetMonsters(uint32_t flags, uint32_t chrId, const char* areaName);
  static constexpr uint32_t kResetRespawn = 0x10;
  // The running turn battle moves to its monster area's stage point (the answer is always false;
  // nothing when it stands there already) and back (false when it was not moved).
  bool MoveBattleToStagePoint();
  bool RestoreBattleFromStagePoint();
  // Once a frame on a quiet field: the party comments on the field battle through active voices
  // and, every 20 seconds at most, a command prompt voice.
  void UpdateFieldBattleVoices(float dt);

  // An S-craft's staging: the chara and its targets placed facing each other in the skill space
  // (the chara's gap to the nearest target, the targets spread by their radii and `spacing`);
  // logged and nothing without targets. Defined with the battle flow (battleflow_scraft_space.cpp).
  void ArrangeCharasInSkillSpace(Chara* chara, float gap, float spacing);

  // ---- Target lock ----
  TargetCursor targetCursor;

  // ---- Battle charas ----
  static constexpr uint32_t kMaxCharas = 70;
  // The battle's charas in order, every chara CreateChara made and still alive (the list that
  // owns them), the charas of monsters made during the battle, and the charas that joined from
  // the reserve; changed under `battleLock`. A full list takes no more.
  vrx::FixedArray<Chara*, kMaxCharas> charas;
  vrx::FixedArray<Chara*, kMaxCharas> createdCharas;
  vrx::FixedArray<Chara*, kMaxCharas> summonedCharas;
  vrx::FixedArray<Chara*, kMaxCharas> joinedCharas;
  mutable plat::Mutex battleLock;
  // Grows by one whenever a chara begins an action; damage records and summons are stamped with it.
  int32_t actionCount = 0;
  // The chara whose action runs and the chrid of the current turn; none between turns.
  Chara* actingChara = nullptr;
  // The brave attack's partner once its staging has run; scripts reach it as the partner chara.
  Chara* partnerChara = nullptr;
  uint32_t turnChrId = 0xFFFF;
  // Actions inserted before or after a chara's own (counters, support abilities, interrupts),
  // run in order by the turn flow.
  struct InsertEntry {
    Chara* chara = nullptr;
    // The AI's chosen target of a skill insert, else null.
    const void* data = nullptr;
    uint64_t kind = 0;
    const datatable::SkillParam* skill = nullptr;
    // kInsertWaiting or kInsertStarted.
    int32_t state = 0;
    // The support-ability row of kinds 1 and 5, else null.
    const void* ability = nullptr;
  };
  // Grows as entries come; it empties as they are carried out.
  vrx::Array<InsertEntry> insertQueue;
  // Kinds of insert entries, in the order they run.
  static constexpr uint64_t kInsertCoverEnd = 0;
  static constexpr uint64_t kInsertSupportAbility = 1;
  static constexpr uint64_t kInsertReflect = 3;
  static constexpr uint64_t kInsertCounter = 4;
  static constexpr uint64_t kInsertSupportAbilitySelf = 5;
  static constexpr uint64_t kInsertSkill = 6;
  static constexpr uint64_t kInsertRevive = 7;
  static constexpr uint64_t kInsertDeathCamera = 8;
  static constexpr int32_t kInsertWaiting = 0;
  static constexpr int32_t kInsertStarted = 1;
  // Appends an entry and keeps the queue in the order of the kinds; false (logged) when no
  // memory could be had. Defined with the battle flow, as are the members below.
  bool AppendInsert(const InsertEntry& entry);
  // A stable sort of the queue by kind.
  void SortInsertQueue();
  // Queues a skill of `chara` (kind 6) with the data word, logged.
  bool InsertSkill(Chara* chara, const datatable::SkillParam* skill, const void* data);
  // Once a frame of a turn battle: retires the finished entries and starts the next ones (one
  // kind at a time; the reflects of a batch together).
  void ProcessInsertQueue();
  // `chara` has finished its action: fills the queue with what follows it.
  void ProcessAfterAction(Chara* chara);
  // The support-ability triggers of the battle flow: the acting chara begins its skill, has
  // finished its action, or has fallen.
  void TriggerSupportOnActionStart();
  void TriggerSupportAfterAction();
  void TriggerSupportOnActorDeath();
  // A revive entry for every chara that wears a once-revive item.
  void QueueEquipmentRevives();
  // Every chara's insert check against the acting chara (else the next to act) for `reason`.
  void RequestInsertChecks(int32_t reason);
  // Asks `chara`'s support abilities for `reason`; whether one fired.
  bool TriggerSupport(Chara* chara, int32_t reason);
  // Tests watch the asks (and answer for the abilities) through this hook.
  static inline bool (*supportTriggerHook)(Chara* chara, int32_t reason) = nullptr;
  // The charas a support ability of `owner` (its row) applies to, into `out`.
  void CollectSupportTargets(const Chara* owner, const void* row, vrx::FixedArray<Chara*, kMaxCharas>& out) const;
  static inline void (*supportTargetsHook)(const Chara* owner, const void* row,
                                           vrx::FixedArray<Chara*, kMaxCharas>& out) = nullptr;
  // A queued support ability of the kind that strikes at the acting chara.
  static bool IsOwnStrikeEntry(const InsertEntry& entry);
  // The chara whose support ability ran last.
  Chara* lastSupportActor = nullptr;
  // Set once a missing delay scale (ConstantValue row 23) has been reported.
  bool delayScaleMissingReported = false;
  // The turn order bar of the running turn battle; owned by the battle flow, null when none.
  TurnATBar* atBar = nullptr;
  // The action-name window of the running turn battle; owned by the battle flow, null when none.
  // The brave attack and the skip control are among the flow's parts above.
  ActionNameWindow* actionNameWindow = nullptr;
  // Set while the battle holds the charas' wait animations back (charging and guarding ones too).
  uint8_t waitAnimationOverride = 0;
  // Opponents of the player's side defeated this battle, the battle's turn counter, and the mark
  // that the battle has finished (the flow sets them).
  int32_t defeatedEnemyCount = 0;
  int32_t turnCount = 0;
  uint8_t battleFinished = 0;
  // A chara fell: the battle's defeat scripts run with its chrid and its queued support abilities
  // of kind 3 are dropped. Defined with the battle flow.
  void NotifyCharaDefeated(Chara* chara);
  // Whether inserted actions wait in the queue.
  bool IsInsertQueueBusy() const { return !insertQueue.IsEmpty(); }
  // The manager's step before an action starts, which may queue support-ability actions. Defined
  // with the battle flow.
  void RunPreAction();
  // Whether the chara is in the battle list or the created list.
  bool IsCharaListed(const Chara* chara) const;
  // ---- The battle chara registry (defined with the battle flow, battleflow_manager_charas.cpp) ----
  // The actor's battle chara, made by CreateChara when it has none and appended to the battle
  // list when no listed chara has the actor (a full list drops it); a monster is weakened again
  // by the enemy weaken count either way. Null without an actor or when no chara could be made.
  Chara* AddChara(chara::Actor* actor, uint32_t flags);
  // A field monster of the status row (with `chrId`, 0xFFFF: a free one) for the running battle:
  // registered in the battle's monster area, joined to the battle in its battle stance and
  // flagged 0x1, its chara idle and in the summoned list. Null without the battle's monster area,
  // when the field could not make it (logged there) or it could not join. Takes the field's
  // chara-list lock; the caller must not hold `battleLock`. Defined with the battle flow
  // (battleflow_battle_monster.cpp).
  chara::Actor* CreateBattleMonster(const char* statusName, uint32_t chrId = 0xFFFF);
  // A new chara of the actor (Chara::Initialize with `flags`) in the created list, not in the
  // battle list; null without an actor or when the created list is full.
  Chara* CreateChara(chara::Actor* actor, uint32_t flags);
  // Every reference to the chara is dropped (other charas, the acting and partner slots, the skip,
  // the HUD, the field battle slots, the turn loop) and it is released and freed. It stays in the
  // battle list: the caller erases that entry.
  void RemoveChara(Chara* chara);
  // Every battle chara and created chara released, the lists emptied.
  void RemoveAllCharas();
  // The chara leaves the battle list first, so no other chara is told about it after it is gone,
  // then RemoveChara.
  void RemoveListedChara(Chara* chara);
  // The chara joins the summoned list unless it is there (a full list drops it).
  void AddSummonedChara(Chara* chara);
  // Charas of the dummy chr ids (kFirstDummyChrId..kLastDummyChrId) are released and their actors
  // destroyed, under the field's chara lock.
  void DestroyDummyCharas();
  static constexpr uint32_t kFirstDummyChrId = 59900;
  static constexpr uint32_t kLastDummyChrId = 59928;
  // Every summoned chara leaves the battle list and is released; with `destroyActors` its actor is
  // destroyed too unless its summon flags keep it.
  void ReleaseSummonedCharas(bool destroyActors);
  // The field destroys the actor: every reference the battle holds to it goes (HUD, cursor,
  // pop-ups, field monster, field battle slots, charas, acting and partner slots); its chara
  // stays listed without an actor. Nothing for null.
  void OnActorReleased(chara::Actor* actor);
  // The field's followers follow the battle's party members (at most 5), and no other chara.
  void SyncFollowers();
  // Every battle chara keeps its actor's position and yaw.
  void SaveCharaPositions();
  // Each chara fallen since the last call is handled once: the others let it go, an enemy leaves
  // the field battle and the minimap, its monster area counts it; then RemoveDefeatedMonsters.
  void ProcessDefeated();
  // Defeated summoned copies and monsters that do not stay on the field leave the battle with
  // their actors.
  void RemoveDefeatedMonsters();

  // ---- Services of the battle scripts (defined with the battle flow, battleflow_manager_script.cpp) ----
  // The HP, EP and CP with their maxima of the party's active regular members, kept across a
  // change of their maxima.
  struct PartyRatio {
    uint32_t chrId = 0xFFFF;
    int32_t hp = 0, maxHp = 0, ep = 0, maxEp = 0, cp = 0, maxCp = 0;
  };
  vrx::FixedArray<PartyRatio, kMaxCharas> partyRatios;
  void SavePartyRatios();
  // Each recorded member takes the same share of its current maxima; the list empties.
  void RestorePartyRatios();
  // The battle's sound effects: blocked (the recorded plays stop over 0.1 s) or let through again.
  void SetBattleSeBlock(bool unblock);
  // The charas' skill and move areas fade out (in) over 0.2 s.
  void HideCharaMarkers();
  void ShowCharaMarkers();
  // Scripted staging begins: with kStagingKeepFlags every field chara's flags are kept (at most
  // kMaxFlagSnapshot) and the battle charas' places saved; the pop-ups go (the pool resumes unless
  // a skip runs) and the markers hide; with kStagingMark the staging flag is set. Its end puts the
  // kept flags (bit 0x40000 as it stands) and places back, shows the markers and clears the flag.
  static constexpr uint32_t kStagingKeepFlags = 0x1;
  static constexpr uint32_t kStagingCamera = 0x2;
  static constexpr uint32_t kStagingMark = 0x4;
  static constexpr uint32_t kMaxFlagSnapshot = 1536;
  struct FlagRecord {
    uint32_t chrId = 0xFFFF;
    uint32_t charaFlags = 0;
  };
  vrx::FixedArray<FlagRecord, kMaxFlagSnapshot> flagSnapshot;
  // What kStagingCamera keeps of the camera for the staging's end: its Euler angles, distance
  // and field of view.
  struct StagingView {
    vmath::Vector3 angles{0.0f, 0.0f, 0.0f};
    float distance = 0.0f;
    float fov = 0.0f;
  };
  // With kStagingMark the HUD's fades run out (back in, unless the brave attack shows) over this.
  static constexpr float kStagingHudFadeTime = 0.3f;
  // What a scene suspension of the battle scripts kept of the camera for its resumption.
  StagingView suspendedView;
  void BeginScriptStaging(uint32_t flags, StagingView* saved = nullptr);
  void EndScriptStaging(uint32_t flags, const StagingView* saved = nullptr);
  // Makes the pool of 70 per-chara UI slots (once; the flow's finalisation destroys it).
  bool CreateCharaUiPool();
  // A scripted hit: the attacker's current skill applied to the target with the value and value2
  // of its bonus rate and result flags; an applied hit then plays the target's default face, asks
  // for its battle voice, tells the brave attack, runs "btlcom.AttackCritical" when it stunned the
  // target, shows a critical's pop-up and counts the tactical bonus of a sure or defended hit;
  // the target's HP gauge is brought into sight in every case.
  void ApplyScriptAttack(Chara* attacker, Chara* target, int32_t value, int32_t value2);

  // ---- Targets and routes of the battle charas (defined with the battle flow) ----
  // Bits of SelectCharas' mask, a chara added when any rule adds it: party members, reserve
  // members, monsters, the given chara's side (every chara without one; the given chara left
  // out), the given chara's targets (after the list), the given chara itself, guests, living
  // monsters (a dead monster then taken by no later rule), the charas the given chara summoned
  // (none without a given chara), those of them summoned this turn, the summoned copies of any
  // summoner's status (summon type bit 0x80: what a player-side summon counts against its limit);
  // and the filters living charas only, or living and those that stay on the field when defeated.
  static constexpr uint32_t kSelectParty = 0x1;
  static constexpr uint32_t kSelectReserve = 0x2;
  static constexpr uint32_t kSelectMonsters = 0x4;
  static constexpr uint32_t kSelectSameSide = 0x8;
  static constexpr uint32_t kSelectTargets = 0x10;
  static constexpr uint32_t kSelectGiven = 0x20;
  static constexpr uint32_t kSelectGuests = 0x40;
  static constexpr uint32_t kSelectLivingMonsters = 0x80;
  static constexpr uint32_t kSelectLivingOrStaying = 0x100;
  static constexpr uint32_t kSelectSummoned = 0x200;
  static constexpr uint32_t kSelectSummonedThisTurn = 0x400;
  static constexpr uint32_t kSelectCopies = 0x800;
  static constexpr uint32_t kSelectLiving = 0x8000;
  // Appends the charas the mask selects, in list order, to `out` (not emptied), each once and
  // at most kMaxCharas in all; the count of `out`.
  uint32_t SelectCharas(const Chara* given, vrx::FixedArray<Chara*, kMaxCharas>& out, uint32_t mask) const;
  // Appends the actors within `range` of `actor` (stopping at 70). On the field: the field's
  // share (CollectFieldActorsInRange). In a turn battle: the listed charas that the battle chara of
  // the actor's chr id may target with the flags (under condition 9 the side bits exchanged first,
  // its own flags when that finds nobody), with shape bit 0x800 by surface distance, from `from`
  // when given by the distance less both collision radii, else while the move area stands by the
  // distance to its centre less both radii against its radius plus the range, else all of them.
  void CollectActorsInRange(const chara::Actor* actor, const datatable::SkillParam* skill, uint32_t targetFlags,
                            uint32_t shape, float range, vrx::FixedArray<chara::Actor*, kMaxCharas>& out,
                            const vmath::Vector3* from) const;
  // Appends the listed charas that the actor's battle chara may target with `skill` and that lie
  // within its reach of `point` (its area size with shape bit 0x1000), horizontally less their
  // body radius, in list order. Nothing without a skill, a point or the actor's battle chara.
  void CollectSkillTargets(const datatable::SkillParam* skill, const chara::Actor* actor, const vmath::Vector3* point,
                           vrx::FixedArray<Chara*, kMaxCharas>& out) const;
  // The default target of `skill` for `user` in a turn battle (battleflow_manager_search.cpp):
  // the actors in `range` (0 or less: the skill's own) nearest first, then those ahead of the
  // user's facing before those to the side and behind; a recovery skill takes the weakest by HP
  // percentage, or the user itself when all are whole. `outTarget` and `outPosition` are left as
  // they were when nobody is in range, outside a turn battle and without a skill.
  void CollectSkillTargets(const chara::Actor* user, const datatable::SkillParam* skill, float range,
                           chara::Actor*& outTarget, vmath::Vector3& outPosition, bool cameraRelative) const;
  // The battle's monster nearest to `actor` by surface distance, the first of equals; null when
  // the battle has no monster (battleflow_manager_search.cpp).
  chara::Actor* FindNearestMonster(const chara::Actor* actor) const;
  // A better place for an area skill of `user` (battleflow_manager_search.cpp): a move-line skill
  // tries lines through and rings around the charas in its move range, a skill aimed at a point
  // steps from each chara toward their middle and tries the midpoints of pairs, any other tries
  // each chara's own spot. `target` and `position` receive the place that hits the most (the given
  // ones are kept on a tie); false when none hits anybody, outside a turn battle and for a skill
  // without an area.
  bool SearchSkillPositions(const chara::Actor* user, const datatable::SkillParam* skill, chara::Actor*& target,
                            vmath::Vector3& position) const;

  // ---- The turn battle's formation (battleflow_manager_formation.cpp) ----
  // Places every battle chara inside the battle area: the leader near its spot, party charas by
  // their placement setting, monsters on free nodes near where they stand, no two capsules
  // overlapping. Monsters (and other non-party charas) without a place are logged and appended to
  // `dropped`; party charas and guests without one stay put. Nothing without a battle area.
  void SetupFormation(vrx::FixedArray<Chara*, kMaxCharas>& dropped);
  // The place of `actor` in the formation, searched from `position` outward over the battle
  // area's nodes toward the point its placement wants; false when no node is free.
  bool DecideTurnBattleFormationPos(vmath::Vector3& position, const chara::Actor* actor, const chara::Actor* leader,
                                    const chara::Actor* enemy, bool monster);
  // The route `user` walks to act with `skill` on `target` (or at `targetPos`; `start` is not
  // read). A target already within reach (GetAttackReach) needs no walk (same position); a chara
  // that may not walk, or a move-line skill, fails out of reach; otherwise the route over the turn
  // area's navigation path ends where the skill first reaches (success) or where the chara's
  // movement allowance runs out (partway); no route, or no turn battle, is a failure. `curve`,
  // when given, gets the points of the walk (emptied first).
  FindRouteResult SetupAttackRoute(const datatable::SkillParam* skill, Chara* user, Chara* target,
                                   const vmath::Vector3* start, const vmath::Vector3* targetPos, bool last,
                                   Hermite* curve = nullptr);
  // The route set-ups of the battle charas (battleflow_manager_routes.cpp), over the turn area's
  // navigation path and `routeContext`; both write the route into the walker's move controller
  // path and answer 0 outside a turn battle. A move towards the node nearest `position` within the
  // battle area, cut at the chara's move range (partway).
  FindRouteResult SetupCloseMoveRoute(Chara* chara, const vmath::Vector3& position);
  // A move of `actor` to `position`, ignoring `avoid` on its last straight stretch and ending
  // turned towards it; cut 30 units from its start node (partway); -1 without start or goal node;
  // the same position when it stands there.
  FindRouteResult SetupMoveRoute(const chara::Actor* actor, const vmath::Vector3& position,
                                 const chara::Actor* avoid);
  // Where a move-line skill of `user` through `target` can end on free ground: `aim` is moved
  // there (turns of up to 40 degrees in steps of 10, then shorter lines in steps of 0.05). False
  // when no end is free.
  bool FindMoveLineEnd(const chara::Actor* user, const datatable::SkillParam* skill, const chara::Actor* target,
                       vmath::Vector3& aim) const;
  // A free node on rings of radius minDistance, +1, ... around `centre` (a maximum of 0 or less:
  // the first free node of the first ring), after PrepareMoveSearch(chara, clearance): flags bit 0
  // the nearest to the centre, bit 1 the farthest, else one drawn. `out` (may be null) gets it;
  // false, `out` untouched, when no node is free or outside a turn battle.
  bool FindMovePosition(const Chara* chara, float clearance, const vmath::Vector3& centre, float minDistance,
                        float maxDistance, vmath::Vector3* out, uint32_t flags);
  // Marks in `routeContext` the nodes others take before a search for a free spot: with a
  // clearance below 0 those where the chara's body would meet another's or lacks room; else those
  // under the other charas, then those that lack `clearance` of room. Nothing outside a battle.
  void PrepareMoveSearch(const Chara* chara, float clearance);
  // The context's cell window: the battle area's cells, else a square around the turn area.
  void SetRouteCellRange(vrx::SceneNavigationPath::Context& context) const;
  // The context's marks cleared for a new search while the battle area stands.
  void MarkBattleObstacles();
  // One 32-bit draw of the battle: from `randomSource` when a test set one, else from `random`.
  std::function<uint32_t()> randomSource;
  uint32_t Draw() { return randomSource ? randomSource() : static_cast<uint32_t>(random()); }
  // lo + draw mod (hi - lo + 1) in unsigned arithmetic; lo without a draw when hi < lo.
  int32_t DrawRange(int32_t lo, int32_t hi);
  // min + draw / (2^32 / (max - min)); min without a draw when max equals min.
  float DrawFloat(float min, float max);
  // draw mod 100.
  int32_t DrawPercent() { return static_cast<int32_t>(Draw() % 100u); }

  // Diagnostic lines of the AI and of the battle rules, for the hooks to take (none in the game;
  // tests record them).
  static inline void (*traceHook)(int32_t level, const char* text) = nullptr;
  static inline void (*battleLogHook)(int32_t level, const char* text) = nullptr;
  void TraceAI(int32_t level, const char* format, ...) const VRX_PRINTF_FORMAT(3, 4);
  static void BattleLog(int32_t level, const char* format, ...) VRX_PRINTF_FORMAT(2, 3);

  // ---- The leader's free movement and the battle's place (battle_start_position.cpp) ----
  // The movement allowance of a turn battle's free-move phase: what is left and its maximum.
  float freeMoveAllowance = 0.0f;
  float freeMoveAllowanceMax = 0.0f;
  // Where the last accepted start placed the battle: the position given, else the leader's
  // answer through the start-position link (the origin without it).
  vmath::Vector3 lastTurnBattlePosition{0.0f, 0.0f, 0.0f};
  // The place of a battle started without a position.
  vmath::Vector3 ResolveTurnBattlePosition(const vmath::Vector3* position) const;

  // ---- The turn loop's work (defined with the battle flow) ----
  // The chrid of the chara whose turn came before the current one (0xFFFF none) and the count of
  // turns that did not follow an inserted action.
  uint32_t previousTurnChrId = 0xFFFF;
  int32_t ownTurnCount = 0;
  // A chara's turn begins: the acting chara, the turn counters and the per-turn resets.
  void BeginCharaTurn(Chara* chara);
  // The HUD, the target cursor and the areas show the chara's turn.
  void SetupTurnPresentation(Chara* chara);
  // The command is chosen: the bar, the command ring, the camera and the target cursor let go.
  void EndCommandInput(Chara* chara);
  // The action of `chara` (null: none) is over: every chara's after-action step, then the bar.
  void FinishAction(Chara* chara);
  // The first usable chara of the AT bar (`useATBar`), else the able chara with the smallest AT
  // delay, the earlier one on equal delays; null when none.
  Chara* GetNextTurnChara(bool useATBar) const;
  // Whether an opponent of the player's side that counts as an enemy still stands.
  bool EnemiesRemain() const;
  // 0 the party stands, 1 it is wiped out, 2 its escort fell.
  int32_t CheckPartyDefeat() const;
  // The party is in a pinch: one of its counted members (the party line-up in a turn battle, the
  // field player on the field) is dead, or at least half of them, and one at the least, are at
  // 20% of their max HP or below.
  bool IsPartyInPinch() const;
  // A party chara of the line-up (player side, not a guest or in reserve, not frozen) still plays
  // a knock-down or its getting up.
  bool IsPartyCharaReacting() const;
  // Whether a battle chara or a standby chara has this actor.
  bool IsBattleActor(const chara::Actor* actor) const;
  // The chara of the other side (reserve members passed over, the fallen included) nearest to
  // `chara` by surface distance, the earlier one on ties; null when none.
  Chara* FindNearestEnemy(const Chara* chara) const;
  // Reasons of the insert checks: after an action, and at its end.
  static constexpr int32_t kInsertCheckAfterAction = 3;
  static constexpr int32_t kInsertCheckActionEnd = 5;

  // The lock-on search (battle_target_cursor.cpp): the actors within 50 units of the searcher (on
  // the field the targetable monsters in front of the camera, in a turn battle the battle charas
  // the flags pick), whose surface distance is at most `maxDistance` and, when asked, that nothing
  // of mask 0x48 hides; the nearest, the earlier one on equal distances; null when none qualifies.
  chara::Actor* FindLockOnTarget(const chara::Actor* searcher, uint32_t targetFlags, uint32_t searchFlags,
                                 float maxDistance, bool testOcclusion) const;
  static constexpr float kLockOnRange = 50.0f;
  static constexpr uint32_t kLockOnOcclusionMask = 0x48;
  // The field's share of the range search: the targetable monsters of every group that are not
  // view-culled, whose horizontal surface distance to `searcher` is at most `range` and whose
  // heights lie within 10 of its own, in group order, appended to `out`; the search ends when
  // `out` holds 70.
  void CollectFieldActorsInRange(const chara::Actor* searcher, float range,
                                 vrx::FixedArray<chara::Actor*, kMaxCharas>& out) const;
};

// How close `attacker` must come to `target` (may be null) for `skill` (not null): an around-user
// skill by its area less 0.5 plus the target's radius, a line skill by its reach less 0.5 plus the
// target's radius, any other by its reach plus both radii; never below 0. Defined with the routes.
float GetAttackReach(const datatable::SkillParam* skill, const Chara* attacker, const Chara* target);

inline constexpr char kMessagePartNotMade[] = "battle::Manager::Initialize: the %s could not be made";

// Where the field's leader places a battle it starts; the field installs it.
struct StartPositionLink {
  vmath::Vector3 (*battleStartPosition)() = nullptr;
};

// Installs the link (static storage); null removes it.
void InstallStartPositionLink(const StartPositionLink* link);

}  // namespace tenvo::battle
