// The chara's combat-side hooks: a field attack's hit, the battle side's defeat and stun notices.
#include <algorithm>
#include <cmath>

#include "achievement/achievement_manager.h"
#include "battle/manager/battle_manager.h"
#include "battle/combat/battle_object.h"
#include "battlestatus/battlestatus_record.h"
#include "chara/actor/chara_actor.h"
#include "chara/actor/chara_combat.h"
#include "chara/actor/chara_links.h"
#include "core/collision/collision_collider.h"
#include "core/collision/collision_ray.h"
#include "core/debug/debug_print.h"
#include "core/script/script_file.h"
#include "core/script/script_value.h"
#include "core/math/vrx_math.h"
#include "datatable/chara/datatable_battle.h"
#include "datatable/chara/datatable_monster_setting.h"
#include "datatable/chara/datatable_skill.h"
#include "chara/model/chara_effect_controller.h"
#include "savedata/savedata_manager.h"
#include "scenario/scenario_flags.h"

namespace tenvo::chara {
namespace {

// Carries a field attack through to its effects on the struck chara, and records a defeat or stun
// in save data, scenario flags and monster scripts. OnFieldAttackHit first runs refusals that
// change little, then lets the battle object apply the skill, and only then plays effects,
// scripts, rewards and encounter contact from the outcome. Defeat and stun notices share one path
// that ends in the same monster-setting function as a field hit, told apart by its integer
// argument. Calls into other systems go through the installed link table, whose entries may be
// null, so each is tested before use.
CombatLink gCombatLink;

// Skill letters: the hit counts on the attacker's own side, on the other side; guards are ignored.
constexpr uint32_t kSkillOwnSide = 0x100;
constexpr uint32_t kSkillOtherSide = 0x200;
constexpr uint32_t kSkillIgnoresGuard = 0x2000;
// Status-row letters: the chara takes no field hits; a strong monster (no forced encounter, and
// its defeat counts for achievement 91).
constexpr uint32_t kStatusNoFieldHits = 0x4000;
constexpr uint32_t kStatusStrong = 0x2;
// Hit flags handed to the skill hit.
constexpr uint32_t kHitAimed = 0x1;
constexpr uint32_t kHitFromBehind = 0x2;
constexpr uint32_t kHitByPlayer = 0x8;
constexpr uint32_t kHitCombination = 0x80;
// A hit from behind: the attacker is more than 120 degrees off the chara's facing.
constexpr float kBehindAngle = 2.0943951f;
constexpr int32_t kFieldStateField = 2;
constexpr uint32_t kAchievementFieldDefeats = 86;
constexpr uint32_t kAchievementFieldKills = 87;
constexpr uint32_t kAchievementStrongDefeats = 91;
constexpr uint32_t kTacticalBonusFieldDefeat = 13;
constexpr uint32_t kVoiceFieldBattleWon = 21;
// The forced encounter is rolled at 40 % HP and below.
constexpr int32_t kForcedEncounterPercent = 40;
// Monster-setting function arguments.
constexpr int32_t kSettingDefeated = 0;
constexpr int32_t kSettingStunned = 1;
constexpr int32_t kSettingFieldHit = 2;

// Without the link every flag byte reads as 0, so each bit test on it sees a clear flag; the gap
// is reported and the hit goes on.
uint8_t ScriptFlags(uint32_t index) {
  if (gCombatLink.scriptFlags == nullptr) {
    ReportMissingLink("script manager flags");
    return 0;
  }
  return gCombatLink.scriptFlags(index);
}

bool Bit(uint8_t byte, uint32_t bit) { return (byte & (1u << bit)) != 0; }

// Alive and Dead are exact opposites. A status with maxHp below 1 counts as alive whatever its hp:
// maxHp 0 and hp 0 gives Alive true, Dead false, so a chara without hit points is never taken for
// a defeated one.
bool Alive(const battle::Status& status) { return status.maxHp < 1 || status.hp > 0; }
bool Dead(const battle::Status& status) { return status.maxHp >= 1 && status.hp <= 0; }

uint32_t StatusLetters(const Actor& chara) { return chara.statusParam != nullptr ? chara.statusParam->letters : 0; }

// Script arguments travel as raw 32-bit words, so a float has to go through a script value to keep
// its bits; a plain cast to uint32_t would drop the fraction.
uint32_t FloatWord(float value) { return vrx::script::Value::FromFloat(value).GetWord(); }
uint32_t IntWord(int32_t value) { return vrx::script::Value::FromInt(value).GetWord(); }

// Runs one of the owner's Ani functions to its end with argument words.
// Runs a function named for the owner (found by its qualified name, else in the owner's own ani
// script) to its end with one integer argument.
void RunOwnedFunction(Actor& owner, const char* name, int32_t argument) {
  const ScriptLink& link = GetScriptLink();
  uint32_t index = vrx::script::kNoFunction;
  vrx::script::Script* script =
      link.findFunction != nullptr ? link.findFunction(name, owner.scriptThreads[Actor::THREAD_0], &index) : nullptr;
  // The fallback also covers a lookup that returned a script but no function index. Script and
  // index are replaced together, because an index means something only within its own script.
  if ((script == nullptr || index == vrx::script::kNoFunction) && owner.aniScript != nullptr) {
    index = owner.aniScript->FindFunctionIndex(name);
    script = index != vrx::script::kNoFunction ? owner.aniScript : nullptr;
  }
  if (script == nullptr) {
    VRX_LOG(3, kMessageScriptFunctionInvalid, name);
    return;
  }
  if (link.callSync == nullptr) {
    ReportMissingLink("script call");
    return;
  }
  const uint32_t word = IntWord(argument);
  link.callSync(&owner, script, index, &word, 1);
}

// The point of a collider the hit effect aims at: the middle of its world bounds.
vmath::Vector3 ColliderPoint(const vrx::Collider* collider, const vmath::Vector3& fallback) {
  // An absent collider or empty bounds have no usable middle, so the caller's fallback point is
  // returned. Otherwise bounds from (0, 0, 0) to (2, 4, 2) give (1, 2, 1).
  if (collider == nullptr || collider->bounds.IsEmpty()) return fallback;
  return (collider->bounds.min + collider->bounds.max) * 0.5f;
}

}  // namespace

// The table is copied, so the caller's struct need not outlive the call. Passing null puts back a
// default-constructed table.
void InstallCombatLink(const CombatLink* link) { gCombatLink = link != nullptr ? *link : CombatLink{}; }

const CombatLink& GetCombatLink() { return gCombatLink; }

// Returns false when the hit is refused or only touched the avoid collider, otherwise true. From
// step 7 on the return value is already settled in result, so true does not mean that damage was
// applied: a guarding player, a blocked line or a miss can still end the hit with true.
bool Actor::OnFieldAttackHit(FieldAttack* attack, const vrx::collision::HitResult& hit) {
  const CombatLink& link = gCombatLink;
  // 1.
  if (battleObject == nullptr || attack == nullptr || attack->attacker == this || attack->attacker == nullptr ||
      attack->skill == nullptr || Bit(ScriptFlags(1), 5)) {
    return false;
  }
  Actor* attacker = attack->attacker;
  battle::Manager* battles = battle::Manager::GetInstance();
  // Read once before anything is applied; the contact step further down relies on this same value,
  // not on the state after the hit's scripts have run.
  const bool battleRuns = battles != nullptr && battles->turnBattleActive != 0;
  // 2.
  if (!battleRuns) {
    // These gates hold only outside a turn battle. While one runs, none of them is tested, and
    // just the attacks that need a clear line are turned away.
    const uint8_t flags0 = ScriptFlags(0);
    if (Bit(flags0, 4) || Bit(flags0, 6)) return false;
    if (statusParam == nullptr || (statusParam->letters & kStatusNoFieldHits) != 0) return false;
    if ((battleObject->flags & battle::Object::kFlagNoFieldHits) != 0) return false;
    // A missing field-state link refuses the hit, while a missing event link on the next line lets
    // it continue.
    if (link.fieldState == nullptr || link.fieldState() != kFieldStateField) return false;
    if (link.eventRunning != nullptr && link.eventRunning()) return false;
    if (Bit(flags0, 1)) return false;
  } else if ((attack->flags & FieldAttack::kNeedsClearLine) != 0) {
    return false;
  }
  // 3.
  const bool sameSide = (attacker->kind == kCharaKindMonster) == (kind == kCharaKindMonster);
  const uint32_t skillLetters = attack->skill->letters;
  // Sides are split into monsters and everyone else. A monster striking the player needs the
  // other-side letter; the player striking a party member needs the own-side letter. A skill with
  // both letters reaches either, one with neither reaches nobody.
  if (!((skillLetters & kSkillOtherSide) != 0 && !sameSide) && !((skillLetters & kSkillOwnSide) != 0 && sameSide)) {
    return false;
  }
  battle::Status* status = battleObject->GetStatus();
  const bool isPlayer = kind == kCharaKindPlayer;
  const bool byPlayer = attacker->kind == kCharaKindPlayer;
  // 4.
  uint32_t hitFlags = 0;
  if (byPlayer) {
    // A chara without a status is reported as alive.
    const bool alive = status == nullptr || Alive(*status);
    if (link.playerAttackReached != nullptr && link.playerAttackReached(this, alive)) hitFlags |= kHitAimed;
  } else if (attack->target == this && attacker->kind != kCharaKindPartyMember) {
    hitFlags |= kHitAimed;
  }
  if (byPlayer) hitFlags |= kHitByPlayer;
  if ((attack->flags & FieldAttack::kCombination) != 0) hitFlags |= kHitCombination;
  // The angle is measured from this chara's facing to the attacker: straight ahead is 0, directly
  // behind is about 3.14 and so beyond the 2.09 limit.
  if (GetAngleTo(attacker->transform_.position - transform_.position, true) > kBehindAngle) hitFlags |= kHitFromBehind;
  // 5.
  if ((skillLetters & kSkillIgnoresGuard) == 0) {
    if ((battleObject->flags & battle::Object::kFlagGuard) != 0) {
      // The mark is kept on the attack, not on the player, so a later hit of the same attack is
      // refused below even if the guard has been dropped by then. Skills that ignore guards skip
      // both tests.
      if (isPlayer) attack->flags |= FieldAttack::kWardedOff;
      return false;
    }
    if (isPlayer && (attack->flags & FieldAttack::kWardedOff) != 0) return false;
  }
  // 6. A touch of the avoid collider lets the particle pass; for a chara that is not warding, the
  // hit is applied without a hit id, which applies nothing. The field monster's reaction to it
  // comes with the field monsters' controllers.
  bool result = true;
  int32_t skillParam = attack->skillParam;
  if (monsterCollider != nullptr && (hit.collider == monsterCollider || hit.otherCollider == monsterCollider)) {
    // Only the return value changes here; the steps below still run. A monster, or a chara already
    // warding, keeps the attack's own skillParam.
    result = false;
    if (kind != kCharaKindMonster && (battleObject->flags & battle::Object::kFlagWarded) == 0) skillParam = -1;
  }
  // 7.
  if ((attack->flags & FieldAttack::kEndsOnContact) != 0) return result;
  if (isPlayer && link.playerGuarding != nullptr && link.playerGuarding()) return result;
  // 8.
  if ((attack->flags & FieldAttack::kNeedsClearLine) != 0) {
    const datatable::StatusParam* row = attacker->statusParam;
    // The line starts at three quarters of the scaled height plus the row's centre height: height
    // 2, scale 1 and centre 0.5 give 1.5 + 0.5 = 2 above the attacker's position. The centre
    // height is not scaled.
    const float attackerHeight =
        row != nullptr ? row->height * attacker->transform_.scale.y * 0.75f + row->centerHeight : 0.0f;
    const float ownHeight = statusParam != nullptr ? statusParam->height * transform_.scale.y * 0.75f : 0.0f;
    const vmath::Vector3 from = attacker->transform_.position + vmath::Vector3(0.0f, attackerHeight, 0.0f);
    // The end point is kept at least 0.5 above the ground position, so a chara of height 0.4 (0.3
    // after the factor), or one without a status row, is not probed at its feet.
    const vmath::Vector3 to = transform_.position + vmath::Vector3(0.0f, std::max(ownHeight, 0.5f), 0.0f);
    // The probe answers whether the line is blocked: a wall between them stops the hit.
    if (CanAttackBetweenPoints(from, to, 0.1f)) return result;
  }
  // 9.
  const bool stunnedBefore = status != nullptr && status->IsStunFull();
  const bool wasDead = status != nullptr && Dead(*status);
  // 10.
  const int32_t outcome =
      battleObject->ApplySkillHit(attacker->battleObject, attack->skill, hitFlags, skillParam, 0.0f, 0, 0);
  if (outcome == battle::Object::kHitMissed) {
    // A miss on the player spends the attack for the player: its later hits stop at the guard step
    // unless the skill ignores guards. A touch of the avoid collider does not spend it.
    if (result && isPlayer) attack->flags |= FieldAttack::kWardedOff;
    return result;
  }
  const bool reflected = outcome == battle::Object::kHitReflectedBack;
  // 11.
  bool critical = false;
  int32_t effect = attack->hitEffect;
  if (!stunnedBefore && status != nullptr) {
    // Critical means that this hit filled the stun and left the chara alive. One already stunned
    // before, or killed by the hit, does not count.
    critical = status->IsStunFull() && Alive(*status);
    if (critical && attack->stunEffect != 0) effect = attack->stunEffect;
  }
  // 12.
  float yaw = attacker->GetYaw();
  const vmath::Vector3 aim = ColliderPoint(hit.collider, hit.position);
  vmath::Vector3 point = hit.position;
  bool fromModel = false;
  vmath::Vector3 surface;
  // The surface point is taken only if it came from the model; otherwise the effect stays at the
  // reported hit position. The reflected case below accepts any point found on the attacker.
  if (GetClosestSurfacePoint(&surface, aim, &fromModel) != nullptr && fromModel) point = surface;
  // 13.
  if (reflected) {
    // The script gets the reversed direction in degrees: a yaw of half pi gives 90 + 180 = 270.
    // This has to come before yaw itself is turned by pi for the hit effect, or the half turn
    // would be added twice.
    const uint32_t degrees = FloatWord(yaw * 180.0f / vrx::kPi + 180.0f);
    RunAniFunctionSync(kReflectEffectFunction, &degrees, 1);
    fromModel = false;
    if (attacker->GetClosestSurfacePoint(&surface, aim, &fromModel) != nullptr) point = surface;
    yaw += vrx::kPi;
    if (attacker->battleObject != nullptr) attacker->battleObject->flags |= battle::Object::kFlagReflected;
  }
  // 14.
  if (effect != 0 && attacker->effectController != nullptr) {
    EffectController& effects = *attacker->effectController;
    const int32_t key = effects.PlayAuto(static_cast<uint32_t>(effect), nullptr, 0, 0.0f);
    // A negative key means there is no playing effect to place. The effect belongs to the
    // attacker's controller even though it is placed at the struck point.
    if (key >= 0) {
      const vmath::Vector3 angles(attack->effectRotation.x, yaw + attack->effectRotation.y, attack->effectRotation.z);
      effects.SetTransform(key, point, vrx::MakeQuaternionFromEuler(angles, 0), vmath::Vector3(attack->effectScale),
                           nullptr, nullptr, 3, false);
    }
  }
  // 15.
  if (link.playerChara != nullptr && link.playerChara() == attacker && link.playerAttackLanded != nullptr) {
    link.playerAttackLanded(attack->skill);
  }
  if (!reflected) {
    // 16.1.
    if (attack->hitFunction != nullptr && attack->hitFunction[0] != '\0') {
      const uint32_t arguments[4] = {IntWord(static_cast<int32_t>(chrId)), FloatWord(point.x), FloatWord(point.y),
                                     FloatWord(point.z)};
      attacker->RunAniFunctionSync(attack->hitFunction, arguments, 4);
    }
    // 16.2.
    const bool diedNow = status != nullptr && Dead(*status) && !wasDead;
    if (diedNow && (byPlayer || attacker->kind == kCharaKindPartyMember)) {
      if (achievement::Manager* achievements = achievement::Manager::GetInstance()) {
        achievements->UpdateWork(kAchievementFieldKills, 0);
        achievements->UpdateWork(kAchievementFieldDefeats, 0);
        if (monsterSetting != nullptr && (StatusLetters(*this) & kStatusStrong) != 0) {
          achievements->UpdateWork(kAchievementStrongDefeats, 0);
        }
      }
      // Party members' kills count for the achievements above, but the tactical bonus and the
      // victory voice are for the player's own.
      if (byPlayer) {
        savedata::Manager* save = savedata::Manager::GetInstance();
        if (save != nullptr && (battles == nullptr || (battles->flags & battle::Manager::kFlagNoTacticalBonus) == 0)) {
          save->AddTacticalBonus(kTacticalBonusFieldDefeat, save->NextTacticalBonusProgress(kTacticalBonusFieldDefeat));
        }
        // The followers' CP bonus of the chara's row comes with the chara table's battle columns.
        if (battles == nullptr || !battles->IsFieldBattleActive()) {
          if (link.requestVoice != nullptr) link.requestVoice(kVoiceFieldBattleWon);
        }
      }
    }
    // 16.3.
    if (attacker->kind == kCharaKindMonster && isPlayer && !Bit(ScriptFlags(5), 0) && !Bit(ScriptFlags(3), 7)) {
      bool forced = false;
      bool contact = false;
      if ((battleObject->flags & (battle::Object::kFlagNoForcedEncounter | battle::Object::kFlagWarded)) != 0) {
        contact = true;
      } else if ((StatusLetters(*attacker) & kStatusStrong) == 0 && status != nullptr && status->maxHp != 0) {
        // The product is widened to 64 bits so that large hp cannot overflow. The division drops
        // the fraction: 33 of 80 hp is 41.25, read as 41, and is not rolled; 32 of 80 is 40 and
        // is.
        const int32_t percent = static_cast<int32_t>(int64_t{status->hp} * 100 / status->maxHp);
        if (percent <= kForcedEncounterPercent) {
          // The chance rises as hp falls: 40 percent gives 1, 20 percent gives 50 (50.5 floored),
          // 0 percent gives 100. The roll runs from 0 to 100 inclusive and wins on equality, so at
          // 0 percent it cannot fail.
          const int32_t chance = static_cast<int32_t>(
              std::floor(100.0 - static_cast<double>(percent) / kForcedEncounterPercent * 99.0));
          const int32_t roll = battles != nullptr ? static_cast<int32_t>(battles->random() % 101u) : 0;
          VRX_LOG(0, kMessageForcedEncounterCheck, static_cast<int>(percent), static_cast<int>(chance),
                  static_cast<int>(roll));
          // A lost roll leaves contact false as well, so a weakened player is either forced into
          // the encounter or nothing is recorded.
          if (roll <= chance) forced = contact = true;
        }
      }
      if (contact && battles != nullptr && battles->CanStartTurnBattle() == 0 && !battleRuns &&
          link.recordContact != nullptr) {
        // A contact from the flags branch arrives here with forced still false; only a won roll
        // sets it.
        link.recordContact(attacker, forced);
      }
    }
    // 16.4.
    if (critical && byPlayer && battles != nullptr && battles->criticalRatio >= 1.0f) {
      if (link.startBattleFunction == nullptr) {
        ReportMissingLink("battle script thread");
      } else if (!link.startBattleFunction(kCriticalFunction, attacker)) {
        VRX_LOG(3, kMessageScriptFunctionInvalid, kCriticalFunction);
      }
      // The ratio is used up even when the function could not be started, so the next critical has
      // to wait until it reaches 1 again.
      battles->criticalRatio = 0.0f;
    }
  } else {
    // 17.
    const uint32_t arguments[4] = {IntWord(static_cast<int32_t>(attacker->chrId)), FloatWord(point.x),
                                   FloatWord(point.y), FloatWord(point.z)};
    // Roles swap for a reflected hit: the struck chara runs the function and the attacker's id is
    // the first argument. The hit function, defeat rewards and encounter contact are all skipped.
    RunAniFunctionSync(kReflectFunction, arguments, 4);
  }
  // 18.
  if (battles != nullptr) battles->OnFieldAttackHit(attacker, this, hitFlags);
  // 19.
  if (monsterSetting != nullptr && monsterSetting->function != nullptr && monsterSetting->function[0] != '\0') {
    RunMonsterSettingFunction(kSettingFieldHit);
  }
  // 20.
  if ((attack->flags & FieldAttack::kCombination) != 0 && link.setPlayerHold != nullptr) link.setPlayerHold();
  return result;
}

void Actor::NotifyBattleDead() { NotifyBattleResult(true); }

void Actor::NotifyBattleStun() { NotifyBattleResult(false); }

void Actor::NotifyBattleResult(bool dead) {
  // 1.
  const bool partyKind = kind == kCharaKindPlayer || kind == kCharaKindPartyMember || kind == kCharaKindReserve;
  // Only the low eight bits of the letters decide this; an NPC with any of them set gets a monster
  // note like a monster does.
  const bool plainNpc = kind == kCharaKindNpc && (StatusLetters(*this) & 0xFFu) == 0;
  if (statusParam != nullptr && !partyKind && !plainNpc) {
    if (savedata::Manager* save = savedata::Manager::GetInstance()) {
      // The setting's status name takes precedence over the status row's, so the note is filed
      // under the name the setting gives.
      const char* name = monsterSetting != nullptr && monsterSetting->statusName != nullptr
                             ? monsterSetting->statusName
                             : statusParam->name;
      const battle::Status* status = battleObject != nullptr ? battleObject->GetStatus() : nullptr;
      save->SetMonsterNoteFlag(name, status != nullptr ? status->level : 0);
    }
  }
  // 2. A defeat beats the monster for good: its setting's scenario flag (numbers of 0x8000 or more
  // are logged by the flag store) keeps the row from spawning again.
  if (monsterSetting == nullptr) return;
  // A flag number of 0 means that the setting has none. The flag is set before the function runs,
  // so the script already sees it; a stun leaves it alone.
  if (dead && monsterSetting->defeatFlag != 0) scenario::SetFlag(monsterSetting->defeatFlag);
  // 3.
  if (monsterSetting->function != nullptr && monsterSetting->function[0] != '\0') {
    RunMonsterSettingFunction(dead ? kSettingDefeated : kSettingStunned);
  }
}

// Callers must have checked that monsterSetting is set and its function name is not empty; neither
// is tested again here.
void Actor::RunMonsterSettingFunction(int32_t argument) { RunOwnedFunction(*this, monsterSetting->function, argument); }

}  // namespace tenvo::chara
