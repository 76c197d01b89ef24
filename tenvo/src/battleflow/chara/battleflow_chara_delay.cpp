// The battle chara's AT delay and the boundaries of its actions.
#include <algorithm>
#include <cmath>
#include <numeric>

#include "battle/combat/battle_condition.h"
#include "battle/manager/battle_hud.h"
#include "battle/manager/battle_manager.h"
#include "battle/combat/battle_object.h"
#include "battle/combat/battle_skill_effect.h"
#include "battle/combat/battle_passive_effect.h"
#include "battlestatus/battlestatus_record.h"
#include "battleflow/camera/battleflow_camera_controller.h"
#include "battleflow/atbar/battleflow_at_bar.h"
#include "battleflow/atbar/battleflow_at_bonus.h"
#include "battleflow/chara/battleflow_chara.h"
#include "chara/actor/chara_actor.h"
#include "core/collision/collision_collider.h"
#include "core/debug/debug_print.h"
#include "core/script/script_file.h"
#include "datatable/manager/datatable_manager.h"
#include "datatable/manager/datatable_progress.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "script/manager/script_manager.h"

namespace tenvo::battle {
namespace {

constexpr uint32_t kConditionStiffnessRate = 12;
constexpr uint32_t kConditionHaste = 26;
constexpr uint32_t kConditionQuickTurn = 19;
// Small but above 0, so the chara still counts as waiting where a delay of 0 or less is passed
// over, as in ComputeDelay's search for the smallest.
constexpr float kQuickTurnDelay = 0.00001f;
constexpr float kNoSpeedDelay = 100.0f;
constexpr float kSpeedEpsilon = 1.1920929e-7f;
constexpr int32_t kPinchPercent = 20;
constexpr int32_t kLogLevelDelay = 2;
constexpr int32_t kLogLevelInfo = 0;
// Object flags each action start clears, and the condition entry bit it clears.
constexpr uint32_t kObjectPerActionFlags = 0x2C0;
// The script system's global flag (bit 0x10 of its byte 0x107) that holds the overdrive points of
// the action's start back.
constexpr uint32_t kFlagNoOverdriveAtStart = 0x107 * 8 + 4;
constexpr uint32_t kConditionPerActionBit = 0x8;
constexpr uint32_t kObjectDefending = Object::kFlagDefending;
constexpr int32_t kOverdriveRate = 100;
constexpr int32_t kOverdriveTurns = 255;
constexpr int32_t kOverdriveValue = 100;
constexpr int32_t kVoiceTurnStart = 1;
// The look-at driver's modes: following the cursor, and resting.
constexpr int32_t kLookFollow = 1;
constexpr int32_t kLookRest = 2;

const char* SkillName(const datatable::SkillParam* skill) {
  return skill != nullptr && skill->name != nullptr ? skill->name : "";
}

const char* DisplayName(const chara::Actor* actor) {
  const char* name = actor != nullptr ? actor->GetDisplayName() : nullptr;
  return name != nullptr ? name : "";
}

bool IsChargingArts(const Chara& chara) {
  return chara.chargedSkill != nullptr && chara.chargedSkill->kind == Chara::kKindArts;
}

// Applies the ratio to the base time and logs the correction.
float ApplyRatio(float base, const Ratio& ratio, bool log, const char* format, const datatable::SkillParam* skill) {
  // The casts come before the division, so a ratio of 3/4 on a base of 50 gives 37.5. The
  // denominator must not be 0; both callers test it first.
  const float corrected = base * static_cast<float>(ratio.num) / static_cast<float>(ratio.den);
  if (log) {
    Manager::BattleLog(kLogLevelDelay, format, SkillName(skill), static_cast<double>(base),
                       static_cast<double>(corrected), ratio.num, ratio.den);
  }
  return corrected;
}

bool OverdriveHeldBack() {
  const script::Manager* scripts = script::Manager::GetInstance();
  return scripts != nullptr && scripts->GetScenarioFlag(kFlagNoOverdriveAtStart);
}

}  // namespace

bool Chara::IsStunned() const {
  const Object* object = GetObject();
  const Status* status = object != nullptr ? object->GetStatus() : nullptr;
  return status != nullptr && status->stunTurns > 0;
}

// Two separate things can stop a turn: stun turns left in the status, or a condition in the list.
// Without an object neither applies and the answer is true.
bool Chara::CanTakeTurn() const {
  const Object* object = GetObject();
  return !IsStunned() && (object == nullptr || object->conditions.CanTakeTurn());
}

// Without an object the answer is false, so a caller that negates it, as EnterDead does, takes
// such a chara for the other side.
bool Chara::IsPlayerSide(bool countGuests) const {
  const Object* object = GetObject();
  return object != nullptr && object->IsPlayerSide(countGuests);
}

// Works out the AT delay in three steps: a base time, a ratio on it, and the speed scale. The base
// is the stun row's stiffness for a chara that cannot act, the drive time for a skill that is to
// be charged, and the stiffness time for other skills; without a skill it stays 0. Nothing is
// stored in the chara here: EndAction does that with the result.
float Chara::ComputeDelay(const datatable::SkillParam* skill, bool drive, bool log, bool* zeroed) const {
  if (zeroed != nullptr) *zeroed = false;
  const Object* object = GetObject();
  const ConditionList* conditions = object != nullptr ? &object->conditions : nullptr;
  const Manager* manager = Manager::GetInstance();
  float base = 0.0f;
  Ratio ratio;
  if (!CanTakeTurn() || (actionFlags & ActionFlags::kCannotTakeTurn) != 0) {
    const datatable::SkillParam* stiffness =
        FindTableRow(kSkillStunStiffness, datatable::kNoSkillOwner, datatable::kAnySkillKind);
    base = stiffness != nullptr ? static_cast<float>(stiffness->stiffnessTime) : 0.0f;
    // The smallest delay still ahead of a chara that can act keeps the incapable one behind it.
    float smallest = 0.0f;
    if (manager != nullptr) {
      for (const Chara* other : manager->charas) {
        if (other->IsStunned() || other->atDelay <= 0.0f) continue;
        if (smallest <= 0.0f || other->atDelay < smallest) smallest = other->atDelay;
      }
    }
    // With a row time of 20, a smallest delay of 35 gives a base of 35, and one of 10 leaves it at
    // 20.
    if (smallest > 0.0f) base = std::max(smallest, base);
  } else if (skill != nullptr && drive) {
    base = static_cast<float>(skill->driveTime);
    if (skill->kind == kKindArts) {
      if (manager != nullptr && manager->atBar != nullptr &&
          manager->atBar->bonus->GetBonusValue(this, kBonusFreeArts) != nullptr) {
        base = 0.0f;
        // Tells the caller that the bonus made the time 0, which a bare delay of 0 would not show.
        if (zeroed != nullptr) *zeroed = true;
      }
      if (object != nullptr) ratio = object->passive.GetDriveTimeRatio(skill);
    }
    // Doubling the denominator halves the time: 3/4 becomes 3/8. The stiffness branch does the
    // same.
    if (conditions != nullptr && conditions->FindFirstActive(kConditionHaste) != nullptr) ratio.den *= 2;
    if (ratio.num != ratio.den && ratio.den > 0) base = ApplyRatio(base, ratio, log, kLogDriveRatio, skill);
  } else if (skill != nullptr) {
    base = static_cast<float>(skill->stiffnessTime);
    if (const ConditionEntry* rate = conditions != nullptr ? conditions->FindFirstActive(kConditionStiffnessRate)
                                                           : nullptr) {
      ratio = Ratio{0, 1};
      if (rate->value != 0) {
        // The percentage is reduced first: 75 has the divisor 25 in common with 100 and becomes
        // 3/4. This keeps the numbers small for the product with the passive's ratio and for the
        // log.
        const int32_t g = std::gcd(rate->value, 100);
        ratio = Ratio{rate->value / g, 100 / g};
      }
    }
    if (conditions != nullptr && conditions->FindFirstActive(kConditionHaste) != nullptr) ratio.den *= 2;
    const bool rated = (skill->kind >= kKindCraft && skill->kind <= kKindArts) || skill->kind == kKindItem;
    if (rated && object != nullptr) {
      const Ratio passive = object->passive.GetStiffnessRatio(skill);
      ratio.num *= passive.num;
      ratio.den *= passive.den;
    }
    // A plain 1/1 is left out, so an unchanged time gets no correction in the log.
    if (ratio.num > 0 && ratio.den > 0 && (ratio.num > 1 || ratio.den > 1)) {
      base = ApplyRatio(base, ratio, log, kLogStiffnessRatio, skill);
    }
  }
  float delay = ScaleDelay(base);
  if (delay > 0.0f && conditions != nullptr && conditions->FindFirst(kConditionQuickTurn) != nullptr) {
    delay = kQuickTurnDelay;
  }
  if (log) {
    Manager::BattleLog(kLogLevelDelay, kLogDelay, static_cast<int>(chrId), DisplayName(actor),
                       static_cast<double>(delay));
  }
  return delay;
}

// Turns a base time into a delay by the chara's speed. A speed of 0, also assumed when there is no
// object, gives the fixed kNoSpeedDelay whatever the base, before any scaling is tried.
float Chara::ScaleDelay(float base) const {
  const Object* object = GetObject();
  const auto speed = static_cast<float>(object != nullptr ? object->GetParam(Object::kParamSpd) : 0);
  if (std::fabs(speed) <= kSpeedEpsilon) return kNoSpeedDelay;
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  const datatable::ConstantValueTable* constants = tables != nullptr ? tables->GetConstantValueTable() : nullptr;
  const datatable::ConstantValue* row = constants != nullptr ? constants->Find(kConstantDelayScale) : nullptr;
  if (row == nullptr) {
    // Every delay is 0 without the scale; the cause is told once.
    Manager* manager = Manager::GetInstance();
    if (manager != nullptr && !manager->delayScaleMissingReported) {
      manager->delayScaleMissingReported = true;
      VRX_LOG(3, kMessageConstantMissing, kConstantDelayScale);
    }
  }
  return ScaleDelayBySpeed(base, object != nullptr ? object->GetParam(Object::kParamSpd) : 0);
}

// Closes an action: it sets the next delay, picks the state to go on in and informs the AIs. An
// action that still owes a recipe message is put off before any of this; StateRecipeUnlock clears
// the item id and calls again, so the rest runs once.
void Chara::EndAction(bool waitScript) {
  if (recipeItemId != 0) {
    stateMachine.ChangeState(kStateRecipeUnlock);
    return;
  }
  sbreakInserted = 0;
  // chargedSkill decides between the two times. StateCharge has set it, so the start of a charge
  // costs the drive time; StateArtsBegin has cleared it, so the release costs the stiffness time.
  float delay = ComputeDelay(currentSkill, chargedSkill != nullptr, true, nullptr);
  Manager* manager = Manager::GetInstance();
  if (manager != nullptr && manager->atBar != nullptr) manager->atBar->GetFixedOrderDelay(chrId, &delay);
  // While sbreakTurn is set the old delay stands, though the new one is still logged.
  if (sbreakTurn == 0) atDelay = delay;
  Manager::BattleLog(kLogLevelInfo, kLogActionEnd, static_cast<int>(chrId), DisplayName(actor),
                     currentSkill != nullptr && currentSkill->name != nullptr ? currentSkill->name : "?",
                     static_cast<double>(delay));
  // The action is over: the chara no longer stands as the one choosing a command.
  if (vrx::Collider* main = actor != nullptr ? actor->GetMainCollider() : nullptr) {
    main->flags &= ~kColliderCommand;
    actor->extraColliderWord &= ~chara::Actor::kExtraColliderCommand;
  }
  // Read before the changes below, because the tests for an inserted action need the state the
  // action ended in.
  const int32_t state = GetState();
  // The order ranks the outcomes: being unable to act beats leaving, leaving beats going on with a
  // charge, and that beats waiting for the script.
  if (!CanTakeTurn()) {
    stateMachine.ChangeState(kStateIdle);
  } else if ((actionFlags & ActionFlags::kEndIntoLeave) != 0) {
    stateMachine.ChangeState(kStateLeave);
  } else if (chargedSkill != nullptr) {
    stateMachine.ChangeState(kStateCharging);
  } else if (waitScript) {
    stateMachine.ChangeState(kStateWaitSkillScript);
  } else {
    if (state == kStateInterruptSkill) insertDone = 1;
    stateMachine.ChangeState(kStateIdle);
  }
  actionFinished = 1;
  // The chara's own turn ends: every AI counts it once, its own among them. An inserted action
  // only settles its own AI's pending update.
  const bool ownTurn = manager != nullptr && manager->actingChara == this &&
                       (state < kStateSupportAbility || state > kStateDeathInterrupt);
  if (ownTurn) {
    actionFlags &= ~ActionFlags::kAiAfterActionPending;
    for (Chara* other : manager->charas) {
      if (other->ai != nullptr) other->ai->OnTurnEnd(actor);
    }
  } else if ((actionFlags & ActionFlags::kAiAfterActionPending) != 0) {
    actionFlags &= ~ActionFlags::kAiAfterActionPending;
    if (ai != nullptr) ai->OnTurnEnd(actor);
  }
}

// Prepares one chara for an action of the acting one. Each call resets per-action data and, unless
// skipConditionStep is set, steps the conditions. What follows the early return, such as the
// route, the guard, the voice and the look-at cursor, is for the acting chara alone.
void Chara::BeginAction(const Chara* acting, bool silent) {
  Object* object = GetObject();
  const bool isActing = acting == this;
  if (object != nullptr) {
    // The support abilities' firings stay: they count for the whole battle.
    object->actionHitCount = 0;
    object->flags &= ~kObjectPerActionFlags;
    for (ConditionEntry& entry : object->conditions.entries) entry.flags &= ~kConditionPerActionBit;
  }
  actionFlags &= ~ActionFlags::kRefusedByCondition;
  if (skipConditionStep == 0) ProcessConditions(isActing ? 2 : 0, 0);
  if (skipConditionStep == 0 && isActing && !OverdriveHeldBack() && object != nullptr &&
      object->overdriveHolder != nullptr) {
    Object* holder = object->overdriveHolder;
    Manager::BattleLog(kLogLevelDelay, kLogOverdriveAtStart, DisplayName(holder->GetChara()));
    const int32_t hp = holder->GetParam(Object::kParamHp);
    const int32_t pinch = Status::PercentOf(holder->GetParam(Object::kParamMaxHp), kPinchPercent);
    // The comparison is strict: with a threshold of 200, an hp of 201 takes the ordinary constant
    // and 200 the pinch one. Points and condition go to the overdrive's holder, who need not be
    // this chara.
    holder->AddODPoints(datatable::GetConstantValue(hp > pinch ? kConstantODPoints : kConstantODPointsPinch));
    if (holder->odPoints >= Object::kMaxODPoints) {
      holder->conditions.Add(kConditionOverdrive, kOverdriveRate, kOverdriveTurns, kOverdriveValue);
    }
  }
  counterTarget = nullptr;
  if (actor != nullptr) actor->battleLook.visibility = 0;
  lastAnimSlot = -1;
  vmath::Vector3 point;
  GetTargetPoint(point);
  if (!isActing) {
    if (lookAtDriver != nullptr) lookAtDriver->states.ChangeState(kLookRest);
    return;
  }
  // A charged skill is still waiting to be released, so the targets it was given are kept.
  if (chargedSkill == nullptr) {
    targets.Clear();
    subTargets.Clear();
    subTargetIndex = 0;
  }
  routeCache = FindRouteResult{};
  routeTarget = nullptr;
  routeTargetPos = vmath::Vector3(0.0f, 0.0f, 0.0f);
  routeSkill = nullptr;
  // The guard set by StateDefend lasts at most until the chara's own next action begins.
  if (object != nullptr) object->flags &= ~kObjectDefending;
  PauseFilterOff();
  if (actor != nullptr) RunActorFunction(actor, "btlcom.AniBtlTurnStart");
  const Manager* manager = Manager::GetInstance();
  if (!silent && !IsChargingArts(*this) && CanTakeTurn() && manager != nullptr && manager->hud != nullptr) {
    const Chara* turnChara = nullptr;
    for (const Chara* chara : manager->charas) {
      if (chara->chrId == manager->turnChrId) turnChara = chara;
    }
    if (turnChara != nullptr && turnChara->CanTakeTurn() && !IsChargingArts(*turnChara)) {
      manager->hud->RequestVoice(kVoiceTurnStart, actor);
    }
  }
  const bool playerControlled = IsPlayerControlled();
  if (playerControlled && actor != nullptr) {
    if (fieldmap::Manager* field = fieldmap::Manager::GetInstance()) field->player.SetChara(actor);
  }
  if (lookAtDriver != nullptr) {
    // The cursor is followed only while a player has a command to choose; with a charged skill the
    // choice has already been made.
    lookAtDriver->states.ChangeState(chargedSkill == nullptr && playerControlled ? kLookFollow : kLookRest);
  }
}

// A pushed state that holds back the one beneath it until the camera has settled on the acting
// chara. The time limit lets the battle go on without a camera or when it does not settle, and the
// depth test keeps the bottom state from being popped.
void Chara::StateWaitCamera(Chara* chara, float) {
  auto& machine = chara->stateMachine;
  const Manager* manager = Manager::GetInstance();
  const bool settled = manager != nullptr && manager->camera != nullptr && manager->actingChara != nullptr &&
                       manager->camera->IsCameraSettled(manager->actingChara);
  if ((settled || machine.stateCounter >= kWaitCameraTime) && machine.depth > 0) machine.PopState();
}

}  // namespace tenvo::battle
