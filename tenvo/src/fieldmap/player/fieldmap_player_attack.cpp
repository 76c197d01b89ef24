// The leader's field attacks: the plain, charged and combination attacks with the input windows
// their scripts open, the choice of a monster or breakable object to strike, the homing on it, and
// what a landed attack pays of the battle side's field gauges.
#include <algorithm>
#include <climits>
#include <cmath>

#include "achievement/achievement_manager.h"
#include "shell/shell_button_icons.h"
#include "battle/manager/battle_hud.h"
#include "battle/manager/battle_manager.h"
#include "chara/actor/chara_actor.h"
#include "chara/actor/chara_combat.h"
#include "chara/actor/chara_links.h"
#include "chara/body/chara_look_ik_controller.h"
#include "chara/model/chara_effect_controller.h"
#include "chara/motion/chara_move_controller.h"
#include "chara/motion/chara_turn_controller.h"
#include "core/debug/debug_print.h"
#include "core/graphics/model/dag_node.h"
#include "core/input/input.h"
#include "core/math/vrx_math.h"
#include "core/math/vrx_transform.h"
#include "datatable/chara/datatable_battle.h"
#include "datatable/manager/datatable_manager.h"
#include "datatable/chara/datatable_skill.h"
#include "fieldmap/manager/fieldmap_ani_names.h"
#include "fieldmap/objects/fieldmap_break_object.h"
#include "fieldmap/party/fieldmap_follower.h"
#include "fieldmap/actors/fieldmap_look_point.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "fieldmap/objects/fieldmap_object_actor.h"
#include "fieldmap/player/fieldmap_player.h"
#include "savedata/savedata_manager.h"
#include "scenario/scenario_flags.h"
#include "sound/sound_manager.h"

namespace tenvo::fieldmap {
namespace {

using vmath::Vector3;
using Chara = chara::Actor;

// The script channel the attack animations run on. The attack states take this channel falling
// idle as the end of the attack.
constexpr uint32_t kAttackBody = Chara::ANI_THREAD_0;
// The plain field attack's strike: its effect, the skill its hits apply and the effect's placement
// (a world position and rotation).
constexpr uint32_t kFieldStrikeEffect = 120;
constexpr uint16_t kFieldStrikeSkill = 3;
constexpr uint32_t kFieldStrikePlacement = 3;
constexpr char kMessageFieldStrikeSkill[] = "field: the field attack's skill %d has no row";
// The channel StopForAction halts, so that nothing left running on it overlaps the attack.
constexpr uint32_t kAttackWeapon = Chara::ANI_THREAD_1;
// The basic action of the field attack, whose hold keeps a buffered attack from chaining.
constexpr int32_t kChainAttackAction = 0;
// Play with the Ani function's own blend, speed and flags.
constexpr int32_t kAttackAniDefaults = chara::AniFlag::kDefaultValue1 | chara::AniFlag::kDefaultValue2 |
                                       chara::AniFlag::kDefaultFlags;

// Scenario flags of the attacks.
constexpr uint32_t kFlagChargeAttackLocked = 42;
constexpr uint32_t kFlagCombiAttackLocked = 51;
// Basic actions whose pad buttons the attack buttons are compared with.
// While this pad button is held the charge attack does not start.
constexpr int32_t kPadChargeBlocked = 268;
// Played when the charge gauge is short. The other refusals of StartChargeAttack stay silent.
constexpr int32_t kSoundChargeRefused = 10003;
// Game constant: what a combination attack costs of its gauge.
constexpr uint32_t kConstantCombiCost = 86;
constexpr uint32_t kTacticalBonusChargeHit = 12;
constexpr int32_t kAchievementWorkCombiAttack = 85;
// Kinds of a skill effect that mark a charge attack's and a combination attack's hit.
constexpr uint16_t kEffectKindChargeHit = 8;
constexpr uint16_t kEffectKindCombiHit = 7;

// Categories of the field input inside an attack.
constexpr uint32_t kInputDuringAttack = 0x1DE;
// Bits of `inputMask` the attack input needs.
constexpr int32_t kMaskAttack = 0x02;
// The charge attack starts with either this bit or kMaskAttack, so a mask of 0x10 alone lets a
// charge attack through while field and combination attacks stay closed.
constexpr int32_t kMaskChargeAttack = 0x10;
constexpr int32_t kMaskRoll = 0x01;

constexpr float kAttackSearchInterval = 0.5f;
// Added to the reach both when searching and when homing, so a monster accepted by the search is
// not out of homing range at the same distance.
constexpr float kAttackReachMargin = 2.0f;
constexpr float kAttackJumpReach = 5.0f;
// Breakable objects are searched in a shorter range than monsters: a reach of 3 plus the margin of
// 2 gives monsters a limit of 5 and objects 4.
constexpr float kAttackObjectReachShare = 0.8f;
// Compared with a squared length, so it corresponds to a move vector of about 0.00035.
constexpr float kAttackInputEpsilon = 1.1920929e-7f;
constexpr float kAttackHomingRate = 0.5f;
constexpr float kPlayerAttackBlend = 0.1f;
// Object flags that take a breakable object out of the search; a part's flag that does.
constexpr uint32_t kObjectOutOfPlay = ObjectActor::kFlagDisabled | ObjectActor::kFlagNoCollision;
constexpr uint32_t kPartOutOfPlay = 0x1;

constexpr char kAniChargeAttackEntry[] = "AniChargeAttackEntry";
constexpr char kAniFieldChargeAttack[] = "AniFieldChargeAttack";
constexpr char kAniFieldAttackJump[] = "AniFieldAttackJump";
constexpr char kAniFieldCombiAttack[] = "AniFieldCombiAttack";
constexpr char kGetCombiAttackPartner[] = "GetCombiAttackPartner";

// Drops the height, so distances and directions are judged on the ground plane. Height is tested
// separately against kAttackHeightLimit.
Vector3 AttackFlat(const Vector3& v) { return Vector3(v.x, 0.0f, v.z); }

// The angle between two horizontal directions; 0 when either has no length.
float AttackAngleBetween(const Vector3& a, const Vector3& b) {
  const Vector3 fa = AttackFlat(a);
  const Vector3 fb = AttackFlat(b);
  // The cross and dot products scale alike with both lengths, so neither vector needs normalizing.
  // The absolute value makes left and right equal and the result lies in 0 to pi: (0,0,1) against
  // (1,0,0) gives cross 1 and dot 0, a quarter turn.
  const float cross = fa.z * fb.x - fa.x * fb.z;
  return std::atan2(std::fabs(cross), vmath::Dot(fa, fb));
}


// Null without a battle manager or while it has no HUD. Callers that need a gauge then refuse the
// attack, while OnAttackHit skips the payment.
battle::Hud* AttackHud() {
  battle::Manager* battles = battle::Manager::GetInstance();
  return battles != nullptr ? battles->hud : nullptr;
}

bool AttackBonusesOff() {
  const battle::Manager* battles = battle::Manager::GetInstance();
  return battles != nullptr && (battles->flags & battle::Manager::kFlagNoTacticalBonus) != 0;
}

Chara* AttackCursorTarget() {
  const battle::Manager* battles = battle::Manager::GetInstance();
  return battles != nullptr ? battles->targetCursor.GetTarget() : nullptr;
}

// A chara the battle manager has no monster for counts as not attackable. RefreshAttackTargets
// relies on this to let go of a target that has left the battle manager's lists.
bool IsAttackableMonster(const Chara* chara) {
  const battle::Manager* battles = battle::Manager::GetInstance();
  const monster::Monster* monster = battles != nullptr ? battles->FindMonster(chara) : nullptr;
  return monster != nullptr && (battle::GetMonsterState(monster) & battle::FieldMonsterLink::kTargetable) != 0;
}

// Compares pointers without reading the chara, so it can be asked about a remembered partner that
// may no longer be in the party.
Follower* CombiFollowerOf(const Chara* chara) {
  Manager* field = Manager::GetInstance();
  if (field == nullptr || chara == nullptr) return nullptr;
  for (uint32_t i = 0; i < field->followerCount; ++i) {
    Follower* follower = field->followers[i];
    if (follower != nullptr && follower->chara == chara) return follower;
  }
  return nullptr;
}

// Whether the chara's script thread of that channel runs any function.
bool AttackChannelPlays(const Chara* chara, uint32_t channel) {
  const chara::ScriptLink& link = chara::GetScriptLink();
  const script::Thread* thread = chara->scriptThreads[channel];
  return thread != nullptr && link.isRunning != nullptr && link.isRunning(thread);
}

// The pad code a basic action is bound to in the system settings; -1 for none.
int32_t AttackPadCodeOf(int32_t action) {
  const savedata::Manager* saves = savedata::Manager::GetInstance();
  if (saves == nullptr) return input::kNoPadCode;
  return input::PadCodeOfButtonIndex(saves->GetSystemData().PadButtonOption(static_cast<uint32_t>(action)));
}

// A chained field attack: the attack state afresh.
bool ChainFieldAttack(Player* self) {
  // Both checks come before any change, so a refusal leaves the mode and the running state alone.
  // RestartState is needed because the leader may already be in the field attack state: the frame
  // count has to begin at 0 again for StateAttack to set up the next strike.
  if (self->IsAttackButtonTaken(0) || !self->chara->HasAniFunction(kAniFieldAttackEntry)) return false;
  self->mode = Player::kModeArmed;
  self->RestartState(Player::kStateFieldAttack);
  return true;
}

}  // namespace

// The running best of one search, carried from candidate to candidate. The winner itself is
// written straight into the player's target fields, so these must be cleared before a search
// begins.
struct Player::AttackSearch {
  Vector3 input{0.0f, 0.0f, 0.0f};
  bool hasInput = false;
  float limit = 0.0f;
  // Candidates must be strictly below this angle, so one exactly behind the reference direction is
  // refused.
  float bestAngle = vrx::kPi;
  float bestScore = -3.4028235e38f;
};

bool Player::IsAttackButtonTaken(int32_t action) const {
  const int32_t button = AttackPadCodeOf(action);
  const vrx::Input* input = vrx::Input::GetInstance();
  const int32_t confirm = input != nullptr ? input->confirmPadCode : vrx::kPadB;
  // A chara to talk to claims the confirm button before any look point is considered. Without the
  // input object the confirm button is taken to be kPadB.
  if (talkTarget != nullptr && button == confirm) return true;
  if (lookPoint == nullptr) return false;
  switch (lookPoint->lp_type) {
    case LookPoint::kTypeHealMachine:
    case LookPoint::kTypeClimb:
    case LookPoint::kTypeTBox:
    case LookPoint::kTypeMapPoint:
      // These kinds of look point are used with the `action` button, the remaining ones with
      // confirm. Only the button that would really trigger the look point is withheld from
      // attacking.
      return button == AttackPadCodeOf(kActionUse);
    default:
      return button == confirm;
  }
}

bool Player::HandleAttackInput(uint32_t categories) {
  if (chara == nullptr || EventRunning()) return false;
  if ((categories & kInputAttack) != 0) {
    if ((inputMask & kMaskAttack) != 0) {
      // The combination attack goes first and falls through when it is refused, so a field attack
      // pressed in the same frame still gets its turn.
      if (combiAttackPressed && FindCombiAttackPartner() != nullptr && StartCombiAttack()) return true;
      if (fieldAttackPressed && ChainFieldAttack(this)) return true;
    }
    if ((inputMask & (kMaskAttack | kMaskChargeAttack)) != 0 && hardAttackPressed && StartChargeAttack(true)) {
      return true;
    }
  }
  // The roll comes last, so an attack that starts in the same frame wins over it. It also waits
  // until the encount cooldown has run out.
  if (encountCooldown <= 0.0f && (inputMask & kMaskRoll) != 0 && (categories & kInputAvoid) != 0 && avoidPressed) {
    return StartRolling();
  }
  return false;
}

bool Player::StartChargeAttack(bool charge) {
  // Basic action 3 is the charge attack's button and 0 the plain attack's. The entry function is
  // required for both kinds, even though a charge attack plays a different one.
  if (chara == nullptr || IsAttackButtonTaken(charge ? 3 : 0) || !chara->HasAniFunction(kAniFieldAttackEntry)) {
    return false;
  }
  if (charge) {
    if (!chara->HasAniFunction(kAniFieldChargeAttack)) return false;
    const vrx::Input* input = vrx::Input::GetInstance();
    if (input != nullptr && (input->GetKeyState(kPadChargeBlocked, false) & vrx::kKeyStateHeld) != 0) return false;
  }
  if (charge) {
    if (scenario::GetFlag(kFlagChargeAttackLocked)) return false;
    const battle::Hud* hud = AttackHud();
    // The gauge is only tested here; OnAttackHit takes the cost when the attack lands, so a miss
    // is free. At 99 the attack is refused with the sound, at 100 it starts.
    if (hud == nullptr || hud->chargeGauge < kChargeAttackCost) {
      sound::PlaySE(kSoundChargeRefused);
      return false;
    }
  }
  // A refused attack leaves the leader as it stood: the stance changes only with the attack.
  if (mode == kModeField) mode = kModeArmed;
  // A restart, not a plain change, so an attack chained out of the same state runs its first-frame
  // setup again.
  RestartState(charge ? kStateChargeAttack : kStateFieldAttack);
  return true;
}

// Expects FindAttackTarget to have run for this attack, because the strike carries the current
// `attackTarget`, which may be null. Missing tables, effect controller or skill row end it without
// a strike; the attack animation goes on regardless.
void Player::LaunchFieldStrike() {
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  const datatable::SkillTable* skills = tables != nullptr ? tables->GetSkillTable() : nullptr;
  EffectController* effects = chara != nullptr ? chara->effectController : nullptr;
  if (skills == nullptr || effects == nullptr) return;
  chara::FieldAttack attack;
  attack.attacker = chara;
  attack.target = attackTarget;
  attack.skill = skills->FindSkill(kFieldStrikeSkill, chara->chrId, datatable::kAnySkillKind);
  if (attack.skill == nullptr) {
    VRX_LOG(3, kMessageFieldStrikeSkill, static_cast<int>(kFieldStrikeSkill));
    return;
  }
  // The id of this attack: a chara meets each attack's particles once.
  fieldStrikeId = fieldStrikeId == INT32_MAX ? 1 : fieldStrikeId + 1;
  // The counter goes from INT32_MAX back to 1, which avoids signed overflow and keeps 0, the
  // field's initial value, from being used as an attack's id.
  attack.attackId = fieldStrikeId;
  attack.skillParam = fieldStrikeId;
  const int32_t key = effects->PlayAuto(kFieldStrikeEffect, &attack, 0, 0.0f);
  // A negative key means no effect was started, so there is nothing to place.
  if (key < 0) return;
  effects->SetTransform(key, chara->GetTransform()->position, vmath::Quat::RotationY(chara->GetYaw()),
                        Vector3(1.0f, 1.0f, 1.0f), nullptr, nullptr, kFieldStrikePlacement, false);
}

// Each call runs the script function anew and looks up the chr id it returns among the current
// followers. A chara outside the party is therefore never returned, whatever the script answers.
Chara* Player::FindCombiAttackPartner() {
  if (chara == nullptr || !chara->HasAniFunction(kGetCombiAttackPartner)) return nullptr;
  uint32_t index = 0;
  vrx::script::Script* script = chara->FindAniFunction(kGetCombiAttackPartner, &index);
  if (script == nullptr) {
    VRX_LOG(3, chara::kMessageAniNotFound, static_cast<int>(chara->chrId), kGetCombiAttackPartner);
    return nullptr;
  }
  // Stays -1 when the script call succeeds without writing a result.
  int32_t chrId = -1;
  if (Manager::scriptLink == nullptr || Manager::scriptLink->callFunction == nullptr ||
      !Manager::scriptLink->callFunction(script, kGetCombiAttackPartner, nullptr, 0, &chrId)) {
    return nullptr;
  }
  const Manager* field = Manager::GetInstance();
  if (field == nullptr) return nullptr;
  for (uint32_t i = 0; i < field->followerCount; ++i) {
    const Follower* follower = field->followers[i];
    if (follower != nullptr && follower->chara != nullptr && static_cast<int32_t>(follower->chara->chrId) == chrId) {
      return follower->chara;
    }
  }
  return nullptr;
}

// Every condition is checked before the follower is touched, so a refused attack leaves the
// partner in its own behaviour.
bool Player::StartCombiAttack() {
  if (chara == nullptr || scenario::GetFlag(kFlagCombiAttackLocked)) return false;
  const battle::Hud* hud = AttackHud();
  if (hud == nullptr || hud->bravePoints < datatable::GetConstantValue(kConstantCombiCost)) return false;
  Chara* partner = FindCombiAttackPartner();
  const int32_t state = states.GetCurrentState();
  // A combination attack cannot start out of itself. This also makes the plain ChangeState below
  // sufficient, since the target state is never the current one.
  if (partner == nullptr || state == kStateCombiAttack || state == kStateCombiAttackFollow) return false;
  Follower* follower = CombiFollowerOf(partner);
  if (follower == nullptr) return false;
  // The partner waits in standby from here until StateCombiAttack hands it the direction and sends
  // it to strike.
  follower->ChangeActionMode(Follower::kActionFieldBattle);
  follower->stateMachine.ChangeState(Follower::kStateCombiStandby);
  combiPartnerChara = partner;
  states.ChangeState(kStateCombiAttack);
  return true;
}

float Player::GetAttackReach() const {
  // The charge attack has no reach of its own in the status row: it strikes as far as the plain one.
  float reach = chara != nullptr && chara->statusParam != nullptr ? chara->statusParam->attackReach : 0.0f;
  // While the jump animation runs, a reach of 3 becomes 8, so search and homing both cover the
  // distance of the leap.
  if (chara != nullptr && chara->IsAniRunning(kAttackBody, kAniFieldAttackJump)) reach += kAttackJumpReach;
  return reach;
}

// Picks the homing point in the order locked target, attack target, object, object part. It does
// not search for replacements; that is left to FindAttackTarget.
void Player::RefreshAttackTargets() {
  if (attackTarget != nullptr && !IsAttackableMonster(attackTarget)) attackTarget = nullptr;
  // The object and its part are dropped together when either is out of play, so no half of the
  // pair is left behind.
  if ((attackObjectTarget != nullptr && (attackObjectTarget->objectFlags & kObjectOutOfPlay) != 0) ||
      (attackObjectPart != nullptr && (attackObjectPart->flags & kPartOutOfPlay) != 0)) {
    attackObjectTarget = nullptr;
    attackObjectPart = nullptr;
  }
  // The battle cursor's lock overrides the homing point but leaves `attackTarget` as it is, so the
  // earlier choice applies again once the lock ends.
  if (Chara* locked = AttackCursorTarget()) {
    homingTarget = locked;
    homingPoint = locked->GetTransform()->position;
    return;
  }
  if (attackTarget != nullptr) {
    const int32_t state = states.GetCurrentState();
    // Outside the field and charge attack states the target is remembered and its position
    // tracked, but it is not reported as being homed on.
    homingTarget = state == kStateFieldAttack || state == kStateChargeAttack ? attackTarget : nullptr;
    homingPoint = attackTarget->GetTransform()->position;
    return;
  }
  homingTarget = nullptr;
  if (attackObjectTarget != nullptr) {
    homingPoint = attackObjectTarget->GetTransform()->position;
  } else if (attackObjectPart != nullptr) {
    homingPoint = vrx::PositionOf(attackObjectPart);
  } else {
    homingPoint = Vector3(0.0f, 0.0f, 0.0f);
  }
}

// Exactly one of `monster` and `object` must be given; the object is read without a check when
// `monster` is null.
void Player::ScoreAttackCandidate(AttackSearch& search, Chara* monster, ObjectActor* object) {
  const Vector3 own = chara->GetTransform()->position;
  const Vector3 offset = (monster != nullptr ? monster->GetTransform()->position : object->GetTransform()->position) - own;
  float distance = vmath::Length(AttackFlat(offset));
  // Monsters are measured from surface to surface, objects from center to center. A monster 6 away
  // with radii 0.5 and 1 counts as 4.5, so big monsters are reached sooner.
  if (monster != nullptr) distance -= chara->GetCollisionRadius() + monster->GetCollisionRadius();
  // Written as negated comparisons so that a NaN distance or height is refused too.
  if (!(std::fabs(offset.y) < kAttackHeightLimit) || !(distance < search.limit)) return;

  // With input the candidate nearest to the stick's direction wins, regardless of distance.
  // Monsters and objects compete on the same angle, so each winner clears the other kind.
  if (search.hasInput) {
    const float angle = AttackAngleBetween(offset, search.input);
    if (!(angle < search.bestAngle)) return;
    search.bestAngle = angle;
    if (monster != nullptr) {
      attackTarget = monster;
      attackObjectTarget = nullptr;
    } else {
      attackObjectTarget = object;
      attackTarget = nullptr;
    }
    attackObjectPart = nullptr;
    return;
  }
  const float angle = chara->GetAngleTo(offset, true);
  // Monsters do not lower `bestAngle` here, so they are ranked by score alone and the angle merely
  // excludes one directly behind.
  if (!(angle < search.bestAngle)) return;
  if (monster != nullptr) {
    const float score = AiChara::CalcTargetScore(chara, monster, 1.0f, 0.9f, 0.5f, 0.0f);
    if (score > search.bestScore) {
      search.bestScore = score;
      attackTarget = monster;
    }
  } else if (angle < kObjectFacingLimit && attackTarget == nullptr) {
    search.bestAngle = angle;
    attackObjectTarget = object;
  }
}

// Runs both as the periodic search, which keeps a monster at hand between attacks, and as the
// forced one at an attack's start and during homing. Objects are considered only when forced.
void Player::FindAttackTarget(float dt, bool force) {
  RefreshAttackTargets();
  if (chara == nullptr) return;
  battle::Manager* battles = battle::Manager::GetInstance();
  if (!force) {
    if (battles != nullptr && battles->turnBattleActive != 0) {
      attackTarget = nullptr;
      attackObjectTarget = nullptr;
      attackObjectPart = nullptr;
      return;
    }
    const int32_t state = states.GetCurrentState();
    // The target is kept during a strike; StateAttack and HomeAttack force a search themselves
    // when they need one.
    if (state == kStateFieldAttack || state == kStateChargeAttack) return;
    // The timer restarts from 0 and drops the excess: with frames of 0.2 s it reaches 0.6 on the
    // third frame, searches, and counts from nothing again.
    attackHomeCheckTime += dt;
    if (attackHomeCheckTime < kAttackSearchInterval) return;
    attackHomeCheckTime = 0.0f;
  }
  // The old target gets no preference. If nothing qualifies, the leader ends up without one.
  attackTarget = nullptr;
  attackObjectTarget = nullptr;
  attackObjectPart = nullptr;

  AttackSearch search;
  search.limit = GetAttackReach() + kAttackReachMargin;
  search.hasInput = vmath::LengthSqr(moveInput) > kAttackInputEpsilon;
  search.input = moveInput;
  // The fixed angle narrows the search to a cone around the stick: at 45 degrees a candidate 50
  // degrees off is refused. An angle of 0 accepts nobody.
  if (search.hasInput && useFixedHoming) search.bestAngle = homingFixedAngle;

  if (battles != nullptr) {
    const battle::FieldMonsterLink* link = battle::GetFieldMonsterLink();
    for (const battle::MonsterAreaRecord& group : battles->monsterAreas) {
      for (monster::Monster* monster : group.monsters) {
        if ((battle::GetMonsterState(monster) & battle::FieldMonsterLink::kTargetable) == 0) continue;
        if (link != nullptr && link->monsterLeaving != nullptr && link->monsterLeaving(monster)) continue;
        const AiChara* ai = battle::GetMonsterAi(monster);
        if (ai != nullptr && ai->chara != nullptr) ScoreAttackCandidate(search, ai->chara, nullptr);
      }
    }
  }

  Manager* field = Manager::GetInstance();
  // Without input a found monster settles the search. With input the objects are still compared,
  // since one may lie closer to the stick's direction.
  if (!force || field == nullptr || (!search.hasInput && attackTarget != nullptr)) return;
  search.limit *= kAttackObjectReachShare;
  for (ObjectActor* object : field->breakObjects) {
    // Other kinds of behaviour, and objects without any, give null from the cast and are skipped.
    const auto* behavior = object != nullptr ? dynamic_cast<const BreakObjectBehavior*>(object->behavior) : nullptr;
    if (behavior == nullptr || behavior->broken || (object->objectFlags & kObjectOutOfPlay) != 0) continue;
    ScoreAttackCandidate(search, nullptr, object);
  }
}

// Called once per landed hit, so one attack can arrive here several times. The bits of
// `attackEffectFlags` make the gauge payment happen once per attack; StateAttack clears the
// matching bit when the next attack of that kind begins.
void Player::OnAttackHit(Chara* attacker, const datatable::SkillParam* skill) {
  fieldHitChara = attacker;
  bool chargeHit = false;
  bool combiHit = false;
  if (skill != nullptr) {
    for (const datatable::SkillEffect& effect : skill->effects) {
      chargeHit = chargeHit || effect.id == kEffectKindChargeHit;
      combiHit = combiHit || effect.id == kEffectKindCombiHit;
    }
  }
  battle::Hud* hud = AttackHud();
  // A skill with both effect kinds counts as a charge hit. A charge attack landing on three
  // monsters requests the bonus three times but pays the 100 once.
  if (chargeHit) {
    savedata::Manager* saves = savedata::Manager::GetInstance();
    if (saves != nullptr && !AttackBonusesOff()) {
      saves->AddTacticalBonus(kTacticalBonusChargeHit, saves->NextTacticalBonusProgress(kTacticalBonusChargeHit));
    }
    if ((attackEffectFlags & kEffectChargePaid) == 0) {
      if (hud != nullptr) hud->AddChargeGauge(-kChargeAttackCost);
      attackEffectFlags |= kEffectChargePaid;
    }
    return;
  }
  if (combiHit) {
    if ((attackEffectFlags & kEffectCombiPaid) == 0) {
      if (hud != nullptr) hud->AddBravePoints(-datatable::GetConstantValue(kConstantCombiCost));
      attackEffectFlags |= kEffectCombiPaid;
      if (achievement::Manager* achievements = achievement::Manager::GetInstance()) {
        achievements->UpdateWork(kAchievementWorkCombiAttack, 0);
      }
    }
    return;
  }
  attackEffectFlags |= kEffectPlainHit;
}

// ---- What the attack scripts set ----

void Player::SetHomingFixedAngle(float degrees) { homingFixedAngle = degrees * vrx::kPi / 180.0f; }

void Player::SetHomingMaxAngle(float radians) { homingMaxAngle = radians < 0.0f ? vrx::kPi : radians; }

void Player::SetHomingTurnRate(float radians) { homingTurnRate = radians < 0.0f ? vrx::kPi : radians; }

void Player::SetInputBufferWindow(int32_t bits) {
  // Opening the window for field attacks opens it for combination attacks too: 0x1 becomes 0x9,
  // while 0x4 stays 0x4.
  inputBufferWindow = (bits & kBufferedFieldAttack) != 0 ? bits | kBufferedCombiAttack : bits;
}

// At most one buffered input is tried, in the order combination, charge, field attack, roll. A
// refused charge, field attack or roll is forgotten so that it cannot fire in a later window; one
// that starts has the buffer cleared by its state's first frame.
void Player::SetChainWindow(int32_t bits) {
  chainWindow = (bits & kBufferedFieldAttack) != 0 ? bits | kBufferedCombiAttack : bits;
  const int32_t both = chainWindow & bufferedInput;
  if ((both & kBufferedCombiAttack) != 0 && FindCombiAttackPartner() != nullptr) {
    StartCombiAttack();
  } else if ((both & kBufferedHardAttack) != 0) {
    if (!StartChargeAttack(true)) bufferedInput &= ~kBufferedHardAttack;
  } else if ((both & kBufferedFieldAttack) != 0) {
    // The button still held from the press that buffered the attack does not chain it.
    if (chara == nullptr || IsActionHeld(kChainAttackAction) || !ChainFieldAttack(this)) {
      bufferedInput &= ~kBufferedFieldAttack;
    }
  } else if ((both & kBufferedAvoid) != 0 && encountCooldown <= 0.0f) {
    if (!StartRolling()) bufferedInput &= ~kBufferedAvoid;
  }
}

// ---- The states ----

void Player::StopForAction() {
  const chara::ScriptLink& link = chara::GetScriptLink();
  if (script::Thread* weapon = chara->scriptThreads[kAttackWeapon]; weapon != nullptr && link.stop != nullptr) {
    link.stop(weapon);
  }
  if (chara->moveController != nullptr) chara->moveController->Stop(0.0f);
}

void Player::HomeAttack(float dt) {
  const Vector3 own = chara->GetTransform()->position;
  // A locked target is followed whatever its distance, height or angle. The limits further down
  // apply to targets the search picked.
  if (AttackCursorTarget() != nullptr) {
    RefreshAttackTargets();
    chara->TurnTowards(homingPoint - own, kAttackHomingRate, dt, vrx::kPi);
    return;
  }
  // With a fixed homing angle and the stick held, the target is chosen again on every frame, so
  // the player can redirect the attack while it runs.
  if (useFixedHoming && homingFixedAngle > 0.0f && hasMoveInput) FindAttackTarget(0.0f, true);
  if (attackTarget == nullptr && attackObjectTarget == nullptr && attackObjectPart == nullptr) {
    FindAttackTarget(0.0f, true);
    // A target found just now is turned to from the next frame on. For this frame the leader at
    // most follows the stick, within the fixed angle.
    if (homingFixedAngle > 0.0f && hasMoveInput) chara->TurnTowards(moveInput, kAttackHomingRate, dt, homingFixedAngle);
    return;
  }
  RefreshAttackTargets();
  const Vector3 offset = homingPoint - own;
  const float height = std::fabs(offset.y);
  const float distance =
      attackTarget != nullptr ? chara->GetSurfaceDistance(*attackTarget) : vmath::Length(AttackFlat(offset));
  // Outside these limits the leader keeps its heading, so an attack does not swing round after a
  // target that has slipped away or behind.
  if (distance <= GetAttackReach() + kAttackReachMargin && height < kAttackHeightLimit &&
      chara->GetAngleTo(offset, true) <= homingMaxAngle) {
    // The turn rate is per sixtieth of a second and scaled to the real frame: 0.05 with a dt of
    // 1/30 s allows 0.1 radians. The fixed angle is used unscaled.
    const float cap = useFixedHoming ? homingFixedAngle : homingTurnRate * 60.0f * dt;
    chara->TurnTowards(offset, kAttackHomingRate, dt, cap);
  }
}

// Shared by the field attack, the charge attack and the combination follow-through. The first
// frame resets what the previous attack's script set and starts the animation; later frames watch
// for its end, take input and turn the leader.
void Player::StateAttack(Player* self, float dt) {
  Chara* chara = self->chara;
  if (chara == nullptr) return;
  const int32_t state = self->states.GetCurrentState();
  if (self->states.GetFramesInState() == 0) {
    self->StopForAction();
    if (chara->turnController != nullptr) chara->turnController->StopTurnAni();
    if (chara->lookIK != nullptr) chara->lookIK->Reset(0.0f);
    self->inputBufferWindow = 0;
    // Input is closed until the attack's script opens categories through SetInputMask and the
    // window setters.
    self->inputMask = 0;
    self->homingTurnRate = vrx::kPi;
    self->homingMaxAngle = vrx::kPi;
    self->homingFixedAngle = 0.0f;
    self->useFixedHoming = false;
    self->bufferedInput = 0;
    self->speed.Set(0.0f);
    // The follow-through returns before the search and so keeps the target and direction
    // StateCombiAttack settled.
    if (state == kStateCombiAttackFollow) {
      chara->PlayAni(kAttackBody, kAniFieldCombiAttackSingle, 0.0f, 1.0f, kAttackAniDefaults);
      self->attackEffectFlags &= ~kEffectCombiPaid;
      return;
    }
    if (state == kStateChargeAttack) {
      chara->PlayAni(kAttackBody, kAniChargeAttackEntry, kPlayerAttackBlend, 1.0f, 0);
      self->attackEffectFlags &= ~kEffectChargePaid;
    } else {
      chara->PlayAni(kAttackBody, kAniFieldAttackEntry, kPlayerAttackBlend, 1.0f, 0);
      self->attackEffectFlags &= ~kEffectPlainHit;
    }
    // Must come after the homing values are reset, because the search reads `useFixedHoming` and
    // would otherwise apply the previous attack's cone.
    self->FindAttackTarget(0.0f, true);
    self->attackTargetAtStart = self->attackTarget;
    // Launched after the search so that the strike carries the target of this attack.
    if (state == kStateFieldAttack) self->LaunchFieldStrike();
    return;
  }

  // An attack begun without a target adopts the first one found while it runs.
  if (self->attackTargetAtStart == nullptr) self->attackTargetAtStart = self->attackTarget;
  if (!AttackChannelPlays(chara, kAttackBody)) {
    self->states.ChangeState(kStateBtlWait);
    return;
  }
  if (self->chainWindow != 0) {
    if (self->fieldAttackPressed && (self->chainWindow & kBufferedFieldAttack) != 0) {
      // A successful chain has restarted the machine, so the rest of this frame belongs to the new
      // attack and must not run for the old one.
      if (ChainFieldAttack(self)) return;
    } else if (self->hardAttackPressed && (self->chainWindow & kBufferedHardAttack) != 0) {
      if (self->StartChargeAttack(true)) return;
    }
  }
  if (const int32_t window = self->inputBufferWindow; window != 0) {
    // Presses are only recorded here. They take effect when the script opens the chain window,
    // which tries them at once.
    if ((window & kBufferedCombiAttack) != 0 && self->combiAttackPressed && self->FindCombiAttackPartner() != nullptr) {
      self->bufferedInput |= kBufferedCombiAttack;
    }
    // A press while there is a chara to talk to is not buffered as an attack.
    if ((window & kBufferedFieldAttack) != 0 && self->fieldAttackPressed && self->talkTarget == nullptr) {
      self->bufferedInput |= kBufferedFieldAttack;
    }
    if ((window & kBufferedHardAttack) != 0 && self->hardAttackPressed) self->bufferedInput |= kBufferedHardAttack;
    if ((window & kBufferedAvoid) != 0 && self->avoidPressed) self->bufferedInput |= kBufferedAvoid;
  }
  if (self->HandleFieldInput(kInputDuringAttack)) return;
  // The follow-through does not home: it holds the direction it shares with the partner.
  if (state != kStateCombiAttackFollow) self->HomeAttack(dt);
}

// The opening of the combination attack. It fixes the common direction, plays the leader's
// animation to its end, then releases the partner and moves the leader on to the follow-through.
void Player::StateCombiAttack(Player* self, float) {
  Chara* chara = self->chara;
  if (chara == nullptr) return;
  if (self->states.GetFramesInState() == 0) {
    self->StopForAction();
    if (chara->turnController != nullptr) chara->turnController->StopTurnAni();
    if (chara->lookIK != nullptr) chara->lookIK->Reset(0.0f);
    self->inputBufferWindow = 0;
    self->inputMask = 0;
    self->homingFixedAngle = 0.0f;
    self->useFixedHoming = false;
    self->slowMotion = false;
    // Each combination attack slows the monsters until one of its hits lands.
    self->fieldAttackHold = false;
    self->bufferedInput = 0;
    self->speed.Set(0.0f);
    chara->SetModelYaw(0.0f, 0.0f, 0.0f);
    self->FindAttackTarget(0.0f, true);
    self->attackTargetAtStart = self->attackTarget;
    // The current facing is the fallback when there is no target or it stands exactly on the
    // leader's spot, where no direction can be derived.
    self->combiYaw = chara->GetYaw();
    if (self->attackTarget != nullptr) {
      const Vector3 offset = AttackFlat(self->attackTarget->GetTransform()->position - chara->GetTransform()->position);
      // Yaw 0 points along +z, hence x before z: a target at offset (1, 0, 0) gives a quarter
      // turn.
      if (vmath::LengthSqr(offset) > 0.0f) self->combiYaw = std::atan2(offset.x, offset.z);
    }
    chara->PlayAni(kAttackBody, kAniFieldCombiAttack, 0.0f, 1.0f, kAttackAniDefaults);
    return;
  }
  if (AttackChannelPlays(chara, kAttackBody)) return;
  // A partner that went away meanwhile gets nothing; the leader strikes alone.
  if (Follower* follower = CombiFollowerOf(self->combiPartnerChara)) {
    // The direction is stored before the state change, so the partner's attack finds it already
    // set.
    follower->combiYaw = self->combiYaw;
    follower->stateMachine.ChangeState(Follower::kStateCombiAttack);
  }
  self->states.ChangeState(kStateCombiAttackFollow);
}

void Player::StateCombiAttackFollow(Player* self, float dt) {
  if (self->chara == nullptr) return;
  if (self->states.GetFramesInState() == 0) {
    // Leader and partner strike along the same yaw. The leader is snapped to it at once, before
    // StateAttack plays the attack in the same frame.
    self->chara->GetTransform()->rotation = vmath::Quat::RotationY(self->combiYaw);
    self->chara->RefreshTransform();
  }
  // The frame count is still 0 on the first call, so StateAttack does its own setup as well.
  StateAttack(self, dt);
}

}  // namespace tenvo::fieldmap
