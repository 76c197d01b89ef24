// The combat entity of a chara or a breakable object, made over its status record. Every
// parameter it answers comes from that record, raised and lowered by the entity's conditions; it
// also holds what the chara and the field controllers read of it (whether it is dead, the avoid
// and field-effect flags, support values, the field-recovery clock, the state flags and the hits
// it took).
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>
#include <type_traits>
#include <utility>

#include "battle/combat/battle_condition.h"
#include "battle/combat/battle_passive_effect.h"
#include "battle/combat/battle_support_ability.h"
#include "battlestatus/battlestatus_record.h"
#include "core/templates/vrx_array.h"
#include "datatable/chara/datatable_skill.h"

namespace tenvo::chara {
class Actor;
}

namespace tenvo::battle {

class Chara;
class Object;

// One field of an entity's status record under the entity's own name: reads and writes reach the
// record itself, so the battle, the HUD plates and the save data see one value. Without a record
// it reads 0 and keeps nothing. A write stores the value as given (held to the field's type); the
// rules change EP and CP through `Object::AddEP` and `Object::AddCP`, which keep them within
// their maxima.
template <auto Field>
class StatusValue {
 public:
  explicit StatusValue(Status* status) : status_(status) {}
  StatusValue(const StatusValue&) = delete;
  StatusValue& operator=(const StatusValue&) = delete;

  operator int32_t() const { return status_ != nullptr ? static_cast<int32_t>(status_->*Field) : 0; }
  StatusValue& operator=(int32_t value) {
    using Stored = std::remove_reference_t<decltype(std::declval<Status&>().*Field)>;
    if (status_ == nullptr) return *this;
    const int64_t low = std::numeric_limits<Stored>::min();
    const int64_t high = std::numeric_limits<Stored>::max();
    status_->*Field = static_cast<Stored>(std::clamp<int64_t>(value, low, high));
    return *this;
  }

 private:
  Status* status_;
};

// The outcome of one effect or one hit: its amount, extra amounts of the same hit (element damage,
// further damage entries merged under id 0), flags, the art's element and the result kind.
struct DamageResult {
  static constexpr uint32_t kMaxExtras = 7;
  // Bits of `flags`.
  static constexpr uint32_t kFieldRandomRate = 0x1;
  static constexpr uint32_t kCritical = 0x2;
  static constexpr uint32_t kArts = 0x10;
  static constexpr uint32_t kFieldBoost = 0x20;
  static constexpr uint32_t kElementWeak = 0x40;
  static constexpr uint32_t kMagical = 0x200;
  // Result kinds this file sets.
  static constexpr int32_t kKindHpDamage = 1;
  static constexpr int32_t kKindHpRecovery = 4;
  static constexpr int32_t kKindEpRecovery = 5;
  static constexpr int32_t kKindCpRecovery = 6;
  static constexpr int32_t kKindGuard = 10;
  struct Extra {
    int32_t id = 0;
    int32_t amount = 0;
  };

  int32_t value = 0;
  Extra extras[kMaxExtras] = {};
  uint32_t extraCount = 0;
  uint32_t flags = 0;
  uint16_t element = 0;
  int32_t kind = 0;
};

// A result of this frame with the attacker or caster that caused it (may be null).
struct ResultEntry {
  DamageResult result;
  Object* source = nullptr;
};

// This entity as attacker: the hit check's outcome against one target of the current action.
struct HitEntry {
  static constexpr uint32_t kHit = 0x1;
  static constexpr uint32_t kCritical = 0x2;
  static constexpr uint32_t kDefended = 0x4;
  static constexpr uint32_t kTargetGuarding = 0x8;
  static constexpr uint32_t kBuffsCancelled = 0x10;
  static constexpr uint32_t kReflected = 0x20;
  uint32_t flags = 0;
  int32_t defenceCondition = 0;
  const Object* target = nullptr;
};

class Object {
 public:
  Object(Status* status, chara::Actor* chara)
      : cp(status),
        ep(status),
        spd(status),
        mov(status),
        itemReachOverride(status),
        counterRate(status),
        odPoints(status),
        status_(status),
        chara_(chara) {
    conditions.owner = this;
    support.owner = this;
    passive.owner = this;
  }
  // The condition list and the support abilities point back at their entity.
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  // Dead when the maximum HP is at least 1 and the HP is 0 or less; false without a status and
  // while an active hold entry keeps 0 HP or less.
  bool IsDead() const;

  // Bits of `avoidFlags`: the player controller writes the first three.
  static constexpr uint32_t kAvoiding = 0x1;
  static constexpr uint32_t kAvoidEnded = 0x2;
  static constexpr uint32_t kJustAvoidFollowUp = 0x4;
  // A hit that ignores the leader's invulnerability time.
  static constexpr uint32_t kHitIgnoresInvulnerability = 0x10;
  // Bits of `frameFlags`, the field reactions the skill effects ask for: read by the leader's
  // contact check and hit answer, cleared by `Update`.
  static constexpr uint32_t kFieldOnlySkillEffect = 0x1;
  static constexpr uint32_t kFieldEffect5 = 0x2;
  static constexpr uint32_t kKnockDownHit = 0x8;
  static constexpr uint32_t kFieldEffect8 = 0x10;
  // Bits of `stateFlags`: a field attack hit the entity (read and cleared by its follower).
  static constexpr uint32_t kStateFieldAttackHit = 0x10;
  // Kinds of a received hit.
  static constexpr int32_t kHitAttack = 1;
  // An enemy attack met while the leader was avoiding (read by fieldmap_player_avoid.cpp).
  static constexpr int32_t kHitAvoided = 8;
  static constexpr uint32_t kMaxReceivedHits = 16;

  // One hit the entity took, as the skill hit records it.
  struct ReceivedHit {
    int32_t kind = 0;
    Object* attacker = nullptr;  // not owned
  };

  // The support effect that scales the leader's just-avoid window and its avoid collider.
  static constexpr uint32_t kSupportAvoidScale = 262;

  // A support effect's value in percent; effect 262 reads 100 (no change) until a skill sets it,
  // effects the field does not read give 0.
  int32_t GetSupportEffect(uint32_t effect) const { return effect == kSupportAvoidScale ? avoidScalePercent : 0; }
  // The field's recovery tick of a chara owner: a player-side chara at 0 HP comes back with 1, and
  // the equipment's HP and EP regeneration (effects 1081 and 1082: hundredths of a percent of the
  // maximum every so many seconds) runs on timers that keep the remainder. Also advances `fieldRecoveryTime`.
  void UpdateFieldRecovery(float dt);

  Status* GetStatus() const { return status_; }
  chara::Actor* GetChara() const { return chara_; }

  uint32_t avoidFlags = 0;
  int32_t avoidScalePercent = 100;
  // The support value the player controller copies each frame; 1 unless support effects change
  // it.
  float supportValue = 1.0f;
  float fieldRecoveryTime = 0.0f;
  uint32_t stateFlags = 0;
  // Set once the field monster's area has counted the entity's death.
  bool defeatCounted = false;
  ReceivedHit receivedHits[kMaxReceivedHits];
  uint32_t receivedHitCount = 0;
  // The battle chara of the entity while it fights in a turn battle (not owned): every applied hit
  // is told to it through the flow link.
  Chara* battleChara = nullptr;
  // Hits of the current action; emptied when an action starts.
  uint32_t actionHitCount = 0;

  // ---- Field hits (battle_object_hits.cpp) ----
  // Bits of `flags`.
  static constexpr uint32_t kFlagWarded = 0x1;
  static constexpr uint32_t kFlagGuard = 0x2;
  static constexpr uint32_t kFlagNoForcedEncounter = 0x4;
  // The same bit as the field hits read it: the entity cannot be hit on the field.
  static constexpr uint32_t kFlagCannotBeHit = kFlagNoForcedEncounter;
  static constexpr uint32_t kFlagReflected = 0x10;
  static constexpr uint32_t kFlagNoFieldHits = 0x8000000;
  static constexpr uint32_t kFlagDefending = 0x8;
  static constexpr uint32_t kFlagBattleOnly = 0x20;
  // The chara's look-at driver stands still.
  static constexpr uint32_t kFlagLookAtFrozen = 0x1000000;
  // Bits of ApplySkillHit's hit flags: a reflected hit (never reflected again).
  static constexpr uint32_t kHitReflected = 0x10;
  // ApplySkillHit's answers.
  static constexpr int32_t kHitMissed = 0;
  static constexpr int32_t kHitApplied = 1;
  static constexpr int32_t kHitReflectedBack = 2;
  // The skill effect of a fixed amount of HP damage (its first value).
  static constexpr uint32_t kEffectFixedDamage = 24;

  // Status-row letters that send damage back: physical types (0x21), magical types (0x22).
  static constexpr uint32_t kReflectPhysical = 0x10;
  static constexpr uint32_t kReflectMagical = 0x20;

  // The hit check of this (the attacker) against `target`. In a turn battle: the flags of the
  // action's hit entry for the target, made once per action and stored (HitEntry bits; 0 a miss).
  // On the field: 1 hit, 0 miss. 0 without a target or a skill, or with `noCheck`.
  uint32_t CheckHit(Object* target, const datatable::SkillParam* skill, uint32_t hitFlags, bool noCheck);
  // The skill's type bits as this entity uses it: its weapon class makes an attack or a craft of
  // kind 0 or 1 physical (class 1) or magical (class 2).
  uint32_t GetSkillTypeOf(const datatable::SkillParam& skill) const;
  // One skill hitting this entity. 0 nothing applied (no skill; a turn-battle miss or a hit none of
  // whose effects applied; on the field a hit id within its cooldown, a hit warded off by flag 0x1
  // unless the skill has 0x2000, which sets 0x2, or hit id -1); 2 when the hit went back to its
  // attacker on the field (ReflectDamage); else 1. In a turn battle a hit a condition defends is
  // nullified (a reflecting one queued in `reflectQueue`) and the battle chara's hit hook runs.
  // Every effect entry runs through CheckEff (element entries first), the HP damage summed into
  // one result; a hit applies when an entry dealt damage, recovered or made a lasting change. Each
  // applied hit is recorded as received and told to the battle chara, with its overkill and
  // defeat records, CP and brave points.
  int32_t ApplySkillHit(Object* attacker, const datatable::SkillParam* skill, uint32_t hitFlags, int32_t hitId,
                        float hitInterval, int32_t bonusRate, uint32_t resultFlags);
  // One effect entry of `skill` on this entity (`mode`: kEffApply, kEffTest changes nothing and
  // draws nothing, kEffNoRandom applies without draws); the kEff* bits of what happened, 0 for
  // unknown types and for a type refused in this kind of battle (logged).
  int32_t CheckEff(Object* attacker, const datatable::SkillParam* skill, int32_t type, const int32_t values[3],
                   DamageResult* result, uint32_t effFlags, int32_t bonusRate, uint8_t mode, uint8_t stunMode);
  // On the field: sends a hit back at `attacker` when the status row's letters reflect the
  // skill's damage (0x10 physical at constant 110 %, 0x20 magical at constant 111 %), as fixed
  // damage of the share of the damage this hit would deal; whether the returned hit applied.
  bool ReflectDamage(Object* attacker, const datatable::SkillParam* skill, uint32_t hitFlags, int32_t hitId,
                     float hitInterval);
  // The brave points a hit on this entity by `attacker` gives (kept within 0..500 by the HUD).
  void AddBravePoints(Object* attacker, bool killed);
  // Kinds the flow link's hit entry takes besides the records' result kinds: the battle chara's
  // hit hook (hit flags: the hit entry's flags) and its evaded record set and cleared.
  static constexpr int32_t kOnHitAttackHook = -1;
  static constexpr int32_t kOnHitEvaded = -2;
  static constexpr int32_t kOnHitNotEvaded = -3;
  static constexpr int32_t kRecordOverkill = 11;
  static constexpr int32_t kRecordDefeated = 12;
  // CP for taking (dealt false) or dealing a hit, with the kill and overkill extras.
  void AddCPOnHit(const datatable::SkillParam* skill, bool dealt, bool killed, bool overkill);
  // Whether a hit of `damage` that brought a monster from `hpBefore` to 0 is an overkill.
  static bool IsOverkill(int32_t hpBefore, int32_t maxHp, int32_t damage);
  // Hit flags of ApplySkillHit and CheckHit.
  static constexpr uint32_t kHitNoDefence = 0x100;
  static constexpr uint32_t kHitNoSelfDefence = 0x400;
  static constexpr uint32_t kHitSure = 0x2000;
  // Bits of `flags` the hits read besides kFlagWarded (evading: the hit is blocked), kFlagGuard (a
  // block was reported) and kFlagCannotBeHit.
  static constexpr uint32_t kFlagAlwaysMissed = 0x400000;
  static constexpr uint32_t kFlagStunBegan = 0x240;
  // Result kinds of the hits.
  static constexpr int32_t kResultMiss = 7;
  static constexpr int32_t kResultFieldEvade = 8;
  // Field attack ids that hit this entity lately, each held for its interval.
  struct HitCooldown {
    int32_t hitId = -1;
    float elapsed = 0.0f;
    float duration = 0.0f;
  };
  static constexpr uint32_t kMaxHitCooldowns = 64;
  HitCooldown hitCooldowns[kMaxHitCooldowns];
  uint32_t hitCooldownNext = 0;
  // Ages the cooldowns by `dt` seconds and frees those past their interval.
  void UpdateHitCooldowns(float dt);
  // HP damage this entity dealt in the current action.
  int32_t damageDealt = 0;
  // Set by the last applied hit that was an overkill.
  bool lastHitOverkill = false;
  // CP and EP of the status record, by its add changes (kept within 0..maximum); in a turn battle
  // the plates showing the owner are redrawn.
  void AddCP(int32_t amount);
  void AddEP(int32_t amount);
  // Forgets a chara that is going away: its entity leaves the target list, it leaves the actors.
  void ForgetActor(const chara::Actor* actor, const Object* actorObject);

  // ---- Frame step and lifecycle ----
  // The frame's step: the script timer runs down, the frame's reactions and results are emptied,
  // the condition looks are replayed and the field hit cooldowns age.
  void Update(float dt);
  // Overwrites the whole status with `source` (when given) and starts the entity over: flags, drop
  // flags, conditions and pinch triggers cleared, any stun ended without counting it.
  void SetStatus(const Status* source);
  // The status as the HUD and the enemy page show it: the stored record with HP, EP, CP, the
  // parameters, MOV, the attack reach and ids 21 to 24 replaced by their effective values.
  void GetEffectiveStatus(Status* out) const;
  // The end of a turn battle for this entity: guard and the battle's own flags cleared (0x4000 set
  // while stun turns remain), the stun ended, the overdrive points settled by the turns left,
  // every condition ended and the pinch-trigger, support, forced-value and reflect lists emptied.
  void ResetBattleState();
  static constexpr uint32_t kFlagStunPending = 0x4000;
  static constexpr uint32_t kFlagLethalPierce = 0x2000000;
  static constexpr uint32_t kConditionOverdrive = 53;

  // Changes of one kind: 1 HP loss, 3 CP loss, 4 HP gain, 5 EP gain, 6 CP gain; other kinds
  // change nothing. With `addResult` the change shows as a result of that kind with flag 1.
  void ApplyValueChange(int32_t kind, int32_t amount, bool addResult);
  static constexpr int32_t kResultCpDamage = 3;
  // Marks the HUD plates showing the owner (every plate for an owner that is no chara) for redraw.
  void RefreshPlates() const;
  // A result of `kind` (value 0) unless one of that kind is already listed this frame.
  void AddResultCode(int32_t kind, Object* source);

  // A floor the HP cannot fall below while its scenario flag is clear (flag 0: always). An entry
  // of 0 or less keeps the entity from counting as dead.
  struct HoldHpEntry {
    int32_t minHp = 0;
    uint32_t scenarioFlag = 0;
  };
  void AddHoldHp(int32_t minHp, uint32_t scenarioFlag) { holdHp.Add(HoldHpEntry{minHp, scenarioFlag}); }
  static bool IsHoldActive(const HoldHpEntry& entry);
  vrx::Array<HoldHpEntry> holdHp;

  // A skill reflected back at its attacker, replayed later by the reflecting effect.
  struct ReflectEntry {
    chara::Actor* attacker = nullptr;
    const datatable::SkillParam* skill = nullptr;
    int32_t power = 100;
  };
  vrx::Array<ReflectEntry> reflectQueue;

  // Reactions the skill effects asked for this frame.
  uint32_t frameFlags = 0;
  float hpRegenTimer = 0.0f;
  float epRegenTimer = 0.0f;
  // Seconds the battle scripts count down and test.
  float scriptTimer = 0.0f;
  // The escort mark (party entry flag 8), which keeps a party chara out of the field's floor and
  // recovery. Stored as the chara made the entity; `GetPartyMarks` answers as the party stands.
  bool partyFlag8 = false;
  SupportAbility support;

  uint32_t flags = 0;
  // The second flag word, cleared for the player's side at a turn battle's start.
  uint32_t flags2 = 0;
  // The letters of the chara's status row, set by the chara.
  uint32_t statusLetters = 0;
  // Set by the chara with the letters: it has a status row whose side byte is 0.
  bool statusPlayerSide = false;
  // The record's CP and EP.
  StatusValue<&Status::cp> cp;
  StatusValue<&Status::ep> ep;
  // The entities this one aims at and the charas it acts with; none owned.
  vrx::Array<Object*> targets;
  vrx::Array<chara::Actor*> actors;

  // ---- Parameters and side ----
  static constexpr uint32_t kParamHp = 1;
  static constexpr uint32_t kParamMaxHp = 2;
  static constexpr uint32_t kParamHpPercent = 3;
  static constexpr uint32_t kParamEp = 4;
  static constexpr uint32_t kParamCp = 7;
  static constexpr uint32_t kParamSpd = 17;
  static constexpr uint32_t kParamMov = 18;
  static constexpr uint32_t kParamItemReach = 19;
  static constexpr uint32_t kParamCounterRate = 24;
  // A parameter by id (0 level ... 24 counter rate), all read from the status record: STR, DEF,
  // ATS, ADF and SPD raised and lowered by their up and down conditions (and overdrive's bonuses),
  // never below 0 (SPD 1); MOV with the conditions' move modifier, at least 1 (0 for a status
  // without MOV); accuracy with overdrive's bonus. 0 for other ids and without a status.
  int32_t GetParam(uint32_t id) const;
  // The player's side: the player, party members and NPCs whose status row's side byte is 0
  // (guests only when `countGuests`) and reserve members, by the chara's kind and guest mark, which
  // the chara sets when it makes the entity (and its battle chara again when it joins a battle).
  bool IsPlayerSide(bool countGuests) const;
  static constexpr uint32_t kKindNpc = 0;
  static constexpr uint32_t kKindPlayer = 1;
  static constexpr uint32_t kKindPartyMember = 2;
  static constexpr uint32_t kKindReserve = 6;
  // The owner chara's kind, kept by the chara from the entity's making on (a leader change swaps
  // kinds 1 and 2); its battle chara sets it again when it joins a battle.
  uint32_t charaKind = 0;
  // The guest mark (party entry flags 0 and 1), stored like `partyFlag8`.
  bool guest = false;
  // The owner's party-entry marks, which change with the party list after the entity is made.
  struct PartyMarks {
    bool guest = false;   // a guest or companion of the party list
    bool escort = false;  // escorted by the party
  };
  // The query of the owner's current marks, set by the chara that makes the entity (the chara
  // sits above the battle). Without it, or without an owner, the stored marks answer.
  PartyMarks (*partyMarksOf)(const chara::Actor* owner) = nullptr;
  PartyMarks GetPartyMarks() const;
  // The end of a battle: defending and the battle's own flags cleared, the stun ended and the
  // conditions not kept removed.
  void EndBattle();
  // The record's base SPD and MOV, the attack reach (parameter 19) and the fifth parameter (24,
  // the counter rate).
  StatusValue<&Status::spd> spd;
  StatusValue<&Status::mov> mov;
  StatusValue<&Status::attackReach> itemReachOverride;
  StatusValue<&Status::extraParam> counterRate;
  ConditionList conditions;

  // ---- Skill costs and overdrive (battle_object_costs.cpp) ----
  // What `skill` costs: cost[0] CP, cost[1] EP (each 0 or more); the answer is the skill's
  // effective cost. Arts cost EP; crafts CP, or EP with skill letter 'A' (0x20000); an S-craft
  // takes all CP, at least its cost; other kinds cost nothing and answer the cost field. No
  // skill: 0 and no costs.
  int32_t GetSkillCost(const datatable::SkillParam* skill, int32_t cost[2]) const;
  static constexpr uint32_t kSkillEpCraft = 0x20000;
  // Overdrive points, kept within 0..100 in the status record, where they last from battle to
  // battle.
  static constexpr int32_t kMaxODPoints = 100;
  void AddODPoints(int32_t points);
  StatusValue<&Status::overdrivePoints> odPoints;
  // The entity that takes this one's overdrive points; null when none. The battle rules set it.
  Object* overdriveHolder = nullptr;
  PassiveEffect passive;

  // ---- Damage and recovery (battle_object_damage.cpp) ----
  // Damage types of CalcDamage: field physical and magical, turn physical and magical.
  static constexpr int32_t kDamageFieldPhysical = 1;
  static constexpr int32_t kDamageFieldMagical = 2;
  static constexpr int32_t kDamageTurnFirst = 12;
  static constexpr int32_t kDamageTurnLast = 18;
  // Bits of CalcDamage's flags.
  static constexpr uint32_t kDamageChargedStrong = 0x2;
  static constexpr uint32_t kDamageChargedWeak = 0x4;
  static constexpr uint32_t kDamageStunBonus = 0x8;
  static constexpr uint32_t kDamageFieldBoost = 0x80;
  // Parameters the formulas read besides those above.
  static constexpr uint32_t kParamLevel = 0;
  static constexpr uint32_t kParamStr = 11;
  static constexpr uint32_t kParamDef = 12;
  static constexpr uint32_t kParamAts = 13;
  static constexpr uint32_t kParamAdf = 14;
  // Conditions the formulas read.
  static constexpr uint32_t kConditionConfused = 9;
  static constexpr uint32_t kConditionPierce = 11;
  static constexpr uint32_t kConditionShield = 14;
  // The status-row letter that keeps a monster out of the level-difference damage adjustment.
  static constexpr uint32_t kLetterNoLevelAdjust = 0x200;
  static constexpr uint32_t kMaxHitEntries = 70;

  // The damage this entity takes from `attacker`'s skill hit; 0 with the result untouched when
  // either side is not a chara. `fixed` draws nothing and leaves the forced values alone.
  int32_t CalcDamage(Object* attacker, const datatable::SkillParam* skill, int32_t damageType, int32_t power,
                     int32_t rate, DamageResult* result, uint32_t damageFlags, bool fixed);
  // Recovery of `amount` from `caster` (may be null); mode other than 0 changes nothing.
  int32_t RecoverHP(Object* caster, const datatable::SkillParam* skill, int32_t amount, DamageResult* result,
                    uint8_t mode) {
    return Recover(caster, skill, amount, result, mode, DamageResult::kKindHpRecovery);
  }
  int32_t RecoverEP(Object* caster, const datatable::SkillParam* skill, int32_t amount, DamageResult* result,
                    uint8_t mode) {
    return Recover(caster, skill, amount, result, mode, DamageResult::kKindEpRecovery);
  }
  int32_t RecoverCP(Object* caster, const datatable::SkillParam* skill, int32_t amount, DamageResult* result,
                    uint8_t mode) {
    return Recover(caster, skill, amount, result, mode, DamageResult::kKindCpRecovery);
  }
  // The recovery of one result kind (4 HP, 5 EP, 6 CP); only HP takes a forced value.
  int32_t Recover(Object* caster, const datatable::SkillParam* skill, int32_t amount, DamageResult* result,
                  uint8_t mode, int32_t kind);
  // The S-craft power percentage of the current CP; 100 without a matching row.
  int32_t UpdateSCraftRatio();
  // `value` scaled by the status row's efficacy of `element` (1..7) for a chara; else unchanged.
  int32_t GetElementRate(uint32_t element, int32_t value) const;
  // Whether the damaging skill's element is one this chara's status row is weak to.
  bool IsElementWeak(const datatable::SkillParam* skill) const;
  // HP changed by `delta` within 0..max HP, not below the floor of the active hold entries, of a
  // party chara on the field (1) or of `keepAlive` (1).
  void AddHP(int32_t delta, bool keepAlive);
  // The hit entry of this entity's current action against `target`; null when none.
  const HitEntry* FindHitEntry(const Object* target) const;
  void AddResult(const DamageResult& result, Object* source);

  vrx::Array<ResultEntry> results;
  // Values that replace the next damage or HP recovery in a turn battle, used first in, first out.
  vrx::Array<int32_t> forcedValues;
  HitEntry hits[kMaxHitEntries];
  uint32_t hitCount = 0;
  int32_t sCraftRatio = 0;

  // ---- Skills used from the camp menus (battle_object_camp.cpp) ----
  enum UseSkillResult : int32_t {
    kUseSkillUsed = 0,       // applied, or for the party at least one member could take it
    kUseSkillCannotUse = 1,  // not on that chara (the party: on nobody)
    kUseSkillNoChara = 3,    // chara id 0xFFFF or no roster record; nothing changed
  };
  // Told the chara id of every chara at least one effect applied to.
  struct UseSkillCallback {
    void (*function)(void* context, int32_t charaId) = nullptr;
    void* context = nullptr;
  };
  // Applies `skill` of this caster to the roster record of `charaId` (target shapes 257 and 265)
  // or of every member of the current party on which it can take effect, each through a
  // short-lived entity without a chara: only effects that work outside a turn battle hold.
  UseSkillResult UseSkill(const datatable::SkillParam* skill, int32_t charaId, const UseSkillCallback& callback);
  // Set on UseSkill's short-lived entities: without an owner they still take recoveries.
  bool onRosterRecord = false;

  // ---- Field battle (battle_field_queries.cpp) ----
  // The field-action code of a chara that takes no part.
  static constexpr int32_t kFieldActionNone = 12;
  // The field-action check code of the entity's chara (0..12); with `requireReady` a monster that
  // is not ready to act answers kFieldActionNone. kFieldActionNone without a chara or the field.
  int32_t CheckFieldAction(bool requireReady) const;

  // ---- What a field monster reads and clears of its entity ----
  // One-frame bits of `stateFlags` the field monster clears every frame: an attack on the entity
  // missed; a second one-frame bit.
  static constexpr uint32_t kStateAttackMissed = 0x1;
  static constexpr uint32_t kStateOneFrame = 0x2;
  static constexpr uint32_t kStateEscaping = 0x4;
  // Bits of `hitReactionFlags`: the entity was hit; the hit does not make it flinch.
  static constexpr uint32_t kReactionHit = 0x2;
  static constexpr uint32_t kReactionNoFlinch = 0x10;
  uint32_t hitReactionFlags = 0;
  // Ends a stun: the stun gauge and the stun turns are emptied (`mode` 1: without counting it).
  void EndStun(int32_t mode);
  // The first received hit of `kind`, or null.
  const ReceivedHit* FindReceivedHit(int32_t kind) const;

  // ---- What the leader's controller reads of a knock-down hit ----
  // The yaw (radians) the leader turns to for the knock-down hit marked by kKnockDownHit.
  float knockDownYaw = 0.0f;

  // ---- Drops of a defeat (battle_object_stun.cpp) ----
  // Sepith (`mode` 0 defeat, 1 partial defeat, 2 scaled, 3 steal, 4 overkill bonus; `flag` goes
  // to the pick-up) and the entity's items, into the save data's battle record.
  void DropSepith(int32_t mode, int32_t scale, int32_t percentage, bool flag);
  void DropItems();

  // ---- Skill effects (battle_object_effects.cpp) ----
  // CheckEff's call modes: apply with every roll; test only (nothing changes, damage without
  // randomness); apply without rolls.
  static constexpr uint8_t kEffApply = 0;
  static constexpr uint8_t kEffTest = 1;
  static constexpr uint8_t kEffNoRandom = 2;
  // Bits of CheckEff's answer: damage or HP loss; recovery or removal; a harmful condition or
  // changed action; a positive condition or AT change; a lasting change.
  static constexpr int32_t kEffDamage = 0x1;
  static constexpr int32_t kEffRecovery = 0x2;
  static constexpr int32_t kEffHarmful = 0x4;
  static constexpr int32_t kEffPositive = 0x8;
  static constexpr int32_t kEffLasting = 0x10;
  // The status name of the entity's chara in force; "" without one.
  const char* GetStatusName() const;
  // Traces the skill against this entity and runs its five effects in test mode: `result` gets
  // the predicted damage.
  void PreviewSkillEffects(Object* attacker, const datatable::SkillParam* skill, DamageResult* result,
                           uint32_t effFlags, bool log);
  // The AT delay the entity's battle chara would have after `skill` hits it; 0 without one.
  float PredictDelay(const datatable::SkillParam* skill) const;

  // ---- Stun (battle_object_stun.cpp) ----
  // Adds the stun a hit of `amount` with `skill` deals (mode 0), or answers what it would add
  // (other modes) without touching the gauge.
  float AddStunGauge(Object* attacker, const datatable::SkillParam* skill, int32_t amount, uint8_t mode);
  void StartStun(Object* attacker);
  void PlayStunAnimation(bool noCount);
  static constexpr uint32_t kMaxStunCount = 10;
  // The end of an action, for every battle chara but one waiting on a skill script: the action's
  // damage and hits are forgotten, and the actor's stun runs down (and may wear off early).
  void OnActionEnd(Object* actor);

  // ---- Overdrive (battle_object_stun.cpp) ----
  // A chara whose status row may overdrive, fighting on the player's side (guests aside) or as a
  // monster.
  bool CanOverDrive() const;
  // Condition 53 with its cleansing; false when it did not take. The caller shows the move area.
  bool EnterOverdrive();
  // The points an action earns: a chara hit by an opponent's action by the share of its HP taken
  // this turn, the actor by its skill's kind and how its hits landed (side, back, weakness, the
  // target's weaker defence, criticals).
  void AddODPointsAfterAction();
  // Sepith of each kind the last defeat drop showed as pick-ups (at most 3 each).
  int32_t lastSepith[8] = {};
  // Bits of `dropFlags`: the defeat drop, the overkill bonus and the items were given.
  static constexpr uint32_t kDroppedSepith = 0x1;
  static constexpr uint32_t kDroppedBonus = 0x2;
  // The defeat is listed among the battle's defeated enemies.
  static constexpr uint32_t kDefeatRegistered = 0x4;
  static constexpr uint32_t kDroppedItems = 0x8;
  uint32_t dropFlags = 0;

 private:
  // Steps of the skill effects: the AT delay effect, the ATS-based recovery amount, the removal
  // of the conditions of groups 0 (bit 0x1) and 2 (bit 0x4), and a revived chara's turn.
  int32_t ApplyDelay(Object* attacker, const datatable::SkillParam* skill, int32_t chance, int32_t base, uint8_t mode);
  int32_t ArtsRecoveryAmount(const Object* caster, int32_t a, int32_t b, uint8_t mode) const;
  void RemoveConditionGroups(uint32_t groupBits);
  void PlaceRevivedOnAtBar();
  // The knock-back faces this chara towards `attacker` on the field.
  void FaceKnockBackFrom(const Object& attacker);
  // Every skill `reflector` turned back at this chara hits this chara, as its own, once.
  void ReleaseReflections(Object& reflector);

  Status* status_ = nullptr;
  chara::Actor* chara_ = nullptr;
};

inline constexpr char kMessageResultItemsFull[] = "リザルト：これ以上倒した敵を登録出来ません。";

}  // namespace tenvo::battle
