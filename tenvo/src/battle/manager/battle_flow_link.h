// The battle's way up to the battle flow (the battle charas, their AI, the flow's states and the
// HUD widgets), which sits above the field, UI and scripts: entries the application
// installs. Everything below the flow reaches a battle chara through these and the manager's lists.
// An entry that is not installed answers "nothing there" (false, zero, null) and logs once.
#pragma once

#include <cstdint>

#include "platform/vectormath/vectormath.h"

namespace tenvo::chara {
class Actor;
}
namespace tenvo::datatable {
struct SkillParam;
}

namespace tenvo::battle {

class Chara;
class Manager;
class Object;
struct ResultEntry;

// What the field and the HUD read of a battle chara.
struct CharaInfo {
  bool playerSide = false;  // fights on the player's side
  bool acting = false;      // its action is running
  bool skipped = false;     // its command is skipped
  int32_t state = -1;       // current state of its action machine, -1 none
  chara::Actor* actor = nullptr;   // its field chara
  chara::Actor* target = nullptr;  // the target of its current action, null none
  Object* object = nullptr;        // its combat entity
  float atDelay = 0.0f;            // its turn-order key: smaller is sooner
  bool onAtBar = false;            // it holds a turn on the AT bar
  // The skill it charges (a pending command), null none.
  const datatable::SkillParam* pendingSkill = nullptr;
  // Its S-break turn is queued: it takes no delay until it has acted.
  bool sbreakWaiting = false;
  // The skill of its current action and its normal attack; null none.
  const datatable::SkillParam* currentSkill = nullptr;
  const datatable::SkillParam* attackSkill = nullptr;
  // A player-side chara escorted by the party (party flag bit 8).
  bool escort = false;
  // Its chara is disabled or not drawn (chara flag bits 0 or 1).
  bool hidden = false;
  // The entity whose hit felled it (its last defeat record with a source); null none.
  Object* defeatedBy = nullptr;
  // It joined the battle from the reserve (a benched reserve member has not).
  bool joinedFromReserve = false;
  // Its state flag word and its action flag word (the battle flow's ActionFlags; 0x80: it cannot
  // take a turn).
  uint32_t stateFlags = 0;
  uint32_t actionFlags = 0;
  // It takes part in the running brave attack.
  bool braveParticipant = false;
};

// What a chara's received-hit records tell of one source: the HP its hits took during the
// current turn (every source) and whether its latest hit record came from `source`.
struct HitRecordSummary {
  int64_t damageThisTurn = 0;
  bool hitBy = false;
};

// One entry of a chara's target list: the target and its hit-direction flags (1 front, 2 side,
// 4 back).
struct CharaTarget {
  Chara* chara = nullptr;
  uint8_t flags = 0;
};

struct FlowLink {
  // ---- The manager's life and frame ----
  bool (*initialize)(Manager& manager) = nullptr;
  void (*finalize)(Manager& manager) = nullptr;
  void (*update)(Manager& manager, float dt) = nullptr;
  // The flow's share of the manager's Reset (its charas, the AT bar, the pop-ups) and of
  // CloseWindows (the pop-ups).
  void (*reset)(Manager& manager) = nullptr;
  void (*closeWindows)(Manager& manager) = nullptr;
  // A turn battle starts (the manager's TurnBattleStart has checked that none runs); false when
  // the start is refused, with nothing changed.
  bool (*turnBattleStart)(Manager& manager, chara::Actor* contact, uint32_t startFlags, const char* areaName,
                          const vmath::Vector3* position, const char* settingName) = nullptr;
  // A chara actor goes away (the field releases it): every battle chara forgets it.
  void (*actorReleased)(Manager& manager, chara::Actor* actor) = nullptr;
  // A battle target code resolved for a chara's battle side (a position, or for a stored
  // rotation the rotation; either output may be null); false when it names nothing.
  bool (*resolveTarget)(uint32_t code, const chara::Actor* relative, vmath::Vector3* position,
                        vmath::Quat* rotation) = nullptr;

  // ---- What the combat rules ask of the acting side ----
  // A hit of `kind` with the hit flags was applied to the chara's combat entity, taking `amount`
  // HP.
  void (*onHit)(Chara* chara, Object* attacker, int32_t kind, uint32_t hitFlags, int32_t amount) = nullptr;
  // The chara's received-hit records as they concern `source` (null: none in particular).
  HitRecordSummary (*hitRecords)(const Chara* chara, const Object* source) = nullptr;
  // Adds `amount` to the chara's counter slot (0..2), or clears it; other slots change nothing.
  void (*charaCounter)(Chara* chara, uint32_t slot, int32_t amount, bool clear) = nullptr;
  // The chara came back to life: the marks of its fall are cleared.
  void (*charaRevived)(Chara* chara) = nullptr;
  // Ends a charge; `goIdle` sends the chara back to idle.
  void (*cancelAria)(Chara* chara, bool goIdle) = nullptr;
  // The delay to add to the chara so that it lands just behind the next turn on the AT bar; 0 when
  // no turn follows its own.
  float (*turnTiming)(const Chara* chara) = nullptr;
  // The chara's AT delay after its own skill `skillId` (the stiffness time), or its place in the
  // preset turn order when it is listed there; 0 without either.
  float (*calcDelay)(const Chara* chara, uint16_t skillId) = nullptr;
  void (*setAtDelay)(Chara* chara, float delay) = nullptr;
  // The AT bonus of `kind` the chara holds, into `value`; false when none.
  bool (*atBonus)(const Chara* chara, int32_t kind, int32_t* value) = nullptr;
  // The thief takes the victim's AT bonuses onto its next turn (`extra`: they last one more turn
  // end); whether it took any.
  bool (*stealAtBonus)(Chara* victim, Chara* thief, bool extra) = nullptr;

  // ---- A chara's own functions, looks and facts ----
  // Runs one of the chara's named battle functions with `count` integer arguments; false when it
  // did not run.
  bool (*charaFunction)(Chara* chara, const char* name, const int32_t* args, uint32_t count) = nullptr;
  // A change of the chara's look (a CharaLook mode; `seconds` for the animation-speed legs).
  void (*charaVisual)(Chara* chara, int32_t mode, float seconds) = nullptr;
  CharaInfo (*charaInfo)(const Chara* chara) = nullptr;
  // The chara takes in what changed in its status record, by the kCharaRefresh* bits of `what`.
  void (*charaRefresh)(Chara* chara, uint32_t what) = nullptr;
  // The turn battle's range search of the battle charas `searcher`'s chara may target (the battle
  // manager's CollectActorsInRange without a skill or point): up to `capacity` actors into `out`;
  // how many it wrote.
  uint32_t (*actorsInRange)(const Manager& manager, const chara::Actor* searcher, uint32_t targetFlags,
                            uint32_t searchFlags, float range, chara::Actor** out, uint32_t capacity) = nullptr;
  // The actors a script's battle chr id (0xFFED, 0xFFEC, 0xFFE3, 0xFFE4, 0xFFE0, 0xFFEE, 0xFFB4-0xFFBD,
  // 0xFFA0-0xFFA7) or battle group (0xFFE1, 0xFFE2, 0xFFEA, 0xFFEB) names for the running thread's
  // owner `owner` (null none): up to `capacity` into `out`; how many. None while no turn battle runs.
  uint32_t (*scriptActors)(uint32_t code, const chara::Actor* owner, chara::Actor** out, uint32_t capacity) = nullptr;
  // Copies up to `capacity` entries of the chara's target list into `out`; how many it copied.
  uint32_t (*charaTargets)(const Chara* chara, CharaTarget* out, uint32_t capacity) = nullptr;
  // A condition of the chara ended (the chara that inflicted it by chr id, 0xFFFF none): a chara
  // frozen in a stopped action goes idle, a chara freed from being carried off stands beside its
  // inflicter.
  void (*conditionEnded)(Chara* chara, uint32_t type, uint32_t sourceChrId) = nullptr;

  // Skill effect 141: the party's level experience and the defeated enemies go into the save
  // data's result tables once per battle (`done` is the battle's flag).
  void (*grantPartyLevelExperience)(bool* done, int32_t enemyId, int32_t count) = nullptr;

  // ---- The presentation ----
  // The mode of the running brave attack; 0 while none runs.
  int32_t (*braveAttackMode)(const Manager& manager) = nullptr;
  // Asks for the active voice `id` when its conditions hold; whether it was queued.
  bool (*activeVoice)(int32_t id) = nullptr;
  // The battle camera looks at the chara over `time` (`releaseSteering` lets go of the steered
  // mark).
  void (*focusCamera)(Chara* chara, bool releaseSteering, float time) = nullptr;
  // One result of the chara's combat entity becomes a damage pop-up after `delay` seconds
  // (`flags`: kPopupKeepOnScreen and the pop-ups' other entry bits).
  void (*showDamagePopup)(Manager& manager, const ResultEntry& result, chara::Actor* chara, float delay,
                          uint32_t flags) = nullptr;
};

// The damage pop-up entry bit that keeps a number on screen (a turn battle's results).
inline constexpr uint32_t kPopupKeepOnScreen = 0x1;

// What charaRefresh takes in: the crafts (the usable crafts are collected again and the S-break
// craft chosen again from them); the followers (each follower linked to the chara snaps back to
// it, as after the chara was placed by a script).
inline constexpr uint32_t kCharaRefreshSkills = 0x1;
inline constexpr uint32_t kCharaRefreshFollowers = 0x2;

// The looks charaVisual applies to a chara's model.
enum CharaLook : int32_t {
  kLookFrozenModel = 1,    // chara flag 0x40000 set
  kLookUnfrozenModel = 2,  // and cleared
  kLookMaterialNone = 10,  // material override 0, 1 (ice) or 2 (stone) on the model and attachments
  kLookMaterialIce = 11,
  kLookMaterialStone = 12,
  kLookAnimationStop = 20,  // the animation-speed tween toward 0 over `seconds`
  kLookAnimationRun = 21,   // and toward 1
};

// Installs the link (static storage); null removes it. Every entry missing from the new link logs
// again once when it is called.
void InstallFlowLink(const FlowLink* link);
// Whether a link with the initialize entry is installed (the battle data works alone without
// it).
bool IsFlowLinkInstalled();

// The entries as their callers use them.
bool FlowInitialize(Manager& manager);
void FlowFinalize(Manager& manager);
void FlowUpdate(Manager& manager, float dt);
void FlowReset(Manager& manager);
void FlowCloseWindows(Manager& manager);
bool FlowTurnBattleStart(Manager& manager, chara::Actor* contact, uint32_t startFlags, const char* areaName = nullptr,
                         const vmath::Vector3* position = nullptr, const char* settingName = nullptr);
void FlowActorReleased(Manager& manager, chara::Actor* actor);
bool FlowResolveTarget(uint32_t code, const chara::Actor* relative, vmath::Vector3* position, vmath::Quat* rotation);
void FlowOnHit(Chara* chara, Object* attacker, int32_t kind, uint32_t hitFlags, int32_t amount = 0);
HitRecordSummary FlowHitRecords(const Chara* chara, const Object* source);
void FlowCharaCounter(Chara* chara, uint32_t slot, int32_t amount, bool clear);
void FlowCharaRevived(Chara* chara);
void FlowCancelAria(Chara* chara, bool goIdle);
float FlowTurnTiming(const Chara* chara);
float FlowCalcDelay(const Chara* chara, uint16_t skillId);
void FlowSetAtDelay(Chara* chara, float delay);
bool FlowAtBonus(const Chara* chara, int32_t kind, int32_t* value);
bool FlowStealAtBonus(Chara* victim, Chara* thief, bool extra);
bool FlowCharaFunction(Chara* chara, const char* name, const int32_t* args = nullptr, uint32_t count = 0);
void FlowCharaVisual(Chara* chara, int32_t mode, float seconds = 0.0f);
// A null chara reads as the default record, without a log.
CharaInfo FlowCharaInfo(const Chara* chara);
// Nothing for a null chara.
void FlowCharaRefresh(Chara* chara, uint32_t what);
uint32_t FlowCharaTargets(const Chara* chara, CharaTarget* out, uint32_t capacity);
void FlowConditionEnded(Chara* chara, uint32_t type, uint32_t sourceChrId);
int32_t FlowBraveAttackMode(const Manager& manager);
bool FlowActiveVoice(int32_t id);
void FlowFocusCamera(Chara* chara, bool releaseSteering, float time);
void FlowShowDamagePopup(Manager& manager, const ResultEntry& result, chara::Actor* chara, float delay, uint32_t flags);
uint32_t FlowActorsInRange(const Manager& manager, const chara::Actor* searcher, uint32_t targetFlags,
                           uint32_t searchFlags, float range, chara::Actor** out, uint32_t capacity);
uint32_t FlowScriptActors(uint32_t code, const chara::Actor* owner, chara::Actor** out, uint32_t capacity);
void FlowGrantPartyLevelExperience(bool* done, int32_t enemyId, int32_t count);

inline constexpr char kMessageFlowEntryMissing[] = "battle: the battle flow's entry %s is not installed";

}  // namespace tenvo::battle
