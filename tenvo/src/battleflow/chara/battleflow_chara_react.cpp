// The battle chara's answer to hits: the reaction machine (damage, knock-down, get-up), the short
// shake of a hit taken while busy, the sepith of a hit, the wait animation that fits the chara,
// the cancel of a charge, the check that sends a chara to its defeat or stun, the received-hit
// records and the point cursors aim at.
#include <cstdint>

#include "battle/combat/battle_condition.h"
#include "battle/manager/battle_manager.h"
#include "battle/combat/battle_object.h"
#include "battle/manager/battle_turn_state.h"
#include "battlestatus/battlestatus_record.h"
#include "battleflow/atbar/battleflow_at_bar.h"
#include "battleflow/atbar/battleflow_at_bonus.h"
#include "battleflow/brave/battleflow_brave_attack.h"
#include "battleflow/chara/battleflow_chara.h"
#include "battleflow/turn/battleflow_presentation.h"
#include "battleflow/turn/battleflow_skip_action.h"
#include "chara/actor/chara_actor.h"
#include "chara/motion/chara_animation_controller.h"
#include "core/debug/debug_print.h"
#include "core/graphics/model/dag_node.h"
#include "core/script/script_file.h"
#include "core/script/script_value.h"
#include "core/math/vrx_random.h"
#include "datatable/chara/datatable_battle.h"
#include "script/manager/script_manager.h"
#include "script/manager/script_thread.h"

namespace tenvo::battle {
namespace {

using chara::Actor;

// The reactions and the wait animations all play on this one thread, so starting one takes the
// place of another; that is why ReactionDamage and ReactionKnockDown can tell their end by asking
// whether their animation still runs there.
constexpr uint32_t kReactAniThread = Actor::ANI_THREAD_0;
// Chara flags: disabled, and held out of every reaction.
constexpr uint32_t kReactCharaDisabled = 0x1;
constexpr uint32_t kReactCharaFrozen = 0x40000;
// The combat entity's flags: the last damage was of the arts type; its death waits on the turn.
constexpr uint32_t kObjectArtsDamage = 0x200;
constexpr uint32_t kObjectDeathWaitsTurn = 0x20000;
// PlayAni flags of a damage animation: restart, and its arts variant.
constexpr int32_t kDamageAniFlags = 1;
// 65 is 1 + 0x40: the restart flag of kDamageAniFlags together with the bit that
// kWaitAniReplaceFlags holds.
constexpr int32_t kDamageAniArtsFlags = 65;
constexpr int32_t kWaitAniKeepFlags = 0;
constexpr int32_t kWaitAniReplaceFlags = 0x40;
// The damage animations by index.
constexpr const char* kDamageAnimations[] = {"AniDamage", "AniBtlDamage", "AniBtlDamageWeak", "AniBtlDamageAria"};
// Indices into kDamageAnimations, so their values must follow the order of that array. Index 0 has
// no constant: ReactionDamage picks it for an unarmed chara that is neither charging an art nor
// weak.
constexpr int32_t kDamageArmed = 1;
constexpr int32_t kDamageWeak = 2;
constexpr int32_t kDamageAria = 3;
constexpr int32_t kWeakPercent = 20;
// A status row's death type: the chara stays down.
constexpr uint8_t kDeathStaysDown = 1;
// The condition that gives the guarding wait.
constexpr uint32_t kConditionGuard = 15;
// Hit kinds the records keep, and the pending hit kind that replays the wait animation.
constexpr int32_t kRecordedHitKinds[] = {1, 11, 12, 46};
constexpr int32_t kHitReplaysWait = 4;
constexpr int32_t kHitKindAttack = 1;
// AT-bonus sepith: drop kind and rate.
constexpr int32_t kBonusDropKind = 2;
constexpr int32_t kBonusDropRate = 100;
// Turn states in which a death flagged to wait on the turn does not fall yet, and the state that
// holds knock-downs.
constexpr int32_t kTurnStatesHoldingDeath[] = {1, 6, 7, 10};
// State 6 is in the list above as well, so during it a flagged death waits and a chara lying down
// stays down.
constexpr int32_t kTurnStateHoldsKnockDown = 6;
constexpr float kTargetHeadOffset = 0.2f;

// StartDamageReaction asks this of both the current and the requested main state, so a chara that
// is about to leave idle already counts as busy and gets the shake instead of the animation.
bool AllowsReaction(int32_t state) {
  return state == Chara::kStateIdle || state == Chara::kStateCharging || state == Chara::kStateStun;
}

// kStateDying is not in this list: IsReadyToDie turns that state down before CheckDeathOrStun
// comes to this test.
bool IsDefeatState(int32_t state) {
  return state == Chara::kStateDead || state == Chara::kStateDeadHold || state == Chara::kStateDeadWait ||
         state == Chara::kStateRemoved;
}

// Inserted and shared states whose own animation the wait animation never interrupts.
bool KeepsOwnAnimation(int32_t state) {
  switch (state) {
    case Chara::kStateBraveAttack:
    case Chara::kStateBraveAttackWait:
    case Chara::kStateSupportAbility:
    case Chara::kStateCovering:
    case Chara::kStateCoverEnd:
    case Chara::kStateInterruptSkill:
    case Chara::kStateCounter:
    case Chara::kStateReflect:
      return true;
    default:
      return false;
  }
}

// A scale of zero or below counts as stopped. ReactionDamage and ReactionKnockDown then drop to
// kReactionNone instead of waiting for an animation to end.
bool TimeStopped(const Actor* actor) { return actor->modelTimeScale.current <= 0.0f; }

// The -1 given without a manager or turn state equals none of the states compared with it (1, 6,
// 7, 10), so nothing is held back in that case.
int32_t TurnStateNow() {
  const Manager* manager = Manager::GetInstance();
  return manager != nullptr && manager->turnState != nullptr ? manager->turnState->state : -1;
}

bool SkipRunning() {
  const Manager* manager = Manager::GetInstance();
  return manager != nullptr && manager->skipAction != nullptr && manager->skipAction->IsRunning();
}

// The hit shake draws its amplitudes from a generator of each updating thread, as the actor's own
// shake does.
vrx::MersenneTwister& HitShakeRandom() {
  // The fixed seed starts the same sequence on each thread. No lock guards the generator, so the
  // reference must not be handed to another thread.
  thread_local vrx::MersenneTwister random(0x5EED5EEDu);
  return random;
}

}  // namespace

// The table is indexed by the reaction ids, so a new reaction needs its entry here. kReactionNone
// gets the empty handler, which lets a chara without a reaction go through the same machine.
void Chara::InstallReactionStates() {
  reactionMachine.states[kReactionNone] = &StateEmpty;
  reactionMachine.states[kReactionDamage] = &ReactionDamage;
  reactionMachine.states[kReactionKnockDown] = &ReactionKnockDown;
  reactionMachine.states[kReactionGetUp] = &ReactionGetUp;
}

// A chara that is free to react restarts the damage reaction; a busy one keeps its action and only
// shakes its model. The sepith bonus is given in both cases, and also when there is no actor.
void Chara::StartDamageReaction(const Chara* attacker, int32_t amount) {
  const auto& top = stateMachine.stack[stateMachine.depth];
  if (AllowsReaction(top.current) && AllowsReaction(top.requested)) {
    // Reset clears the current state, so a running damage reaction starts over.
    reactionMachine.Reset(kReactionDamage);
  } else if (actor != nullptr) {
    const datatable::StatusParam* row = actor->statusParam;
    // Resistance scales the whole shake: 0.4 leaves k at 0.6 and amplitudes of 0.3, 0.06, 0.3 and
    // 0, while 1.0 leaves no shake. Without a status row the shake has full strength.
    const float k = row != nullptr ? 1.0f - row->knockBackResistance : 1.0f;
    vrx::ShakeGenerator& shake = actor->modelShake;
    // Assigning a fresh generator drops whatever is left of an earlier shake, so it has to come
    // before the new duration, period and amplitudes are set.
    shake = vrx::ShakeGenerator{};
    shake.duration = kHitShakeTime;
    shake.period = kHitShakePeriod;
    const float amplitude[4] = {0.5f * k, 0.1f * k, 0.5f * k, 0.0f};
    for (int i = 0; i < 4; ++i) shake.amplitude[i] = shake.currentAmplitude[i] = amplitude[i];
    shake.RollAmplitudes(HitShakeRandom());
  }
  GiveHitBonus(attacker, amount);
}

// Only hits by the chara whose turn it is count, and only while the AT bar's bonus is active and
// has a sepith value for that chara. The hit amount is multiplied by the value: amount 3 with
// value 2 asks for 6.
void Chara::GiveHitBonus(const Chara* attacker, int32_t amount) {
  const Manager* manager = Manager::GetInstance();
  Object* object = GetObject();
  if (attacker == nullptr || object == nullptr || manager == nullptr || manager->actingChara != attacker ||
      manager->atBar == nullptr || !manager->atBar->bonus->active) {
    return;
  }
  const int32_t* value = manager->atBar->bonus->GetBonusValue(attacker, kBonusSepith);
  if (value == nullptr) return;
  // The last argument of DropSepith is false only while the attacker's current skill is an
  // S-craft; it is true for other kinds and also when the attacker has no current skill.
  const bool sCraft = attacker->currentSkill != nullptr && attacker->currentSkill->kind == kKindSCraft;
  object->DropSepith(kBonusDropKind, amount * *value, kBonusDropRate, !sCraft);
}

// The first frame chooses and starts an animation, and later frames wait for it to end and then
// bring back the wait animation. Every way out clears kObjectArtsDamage, so the flag shapes the
// animation of one hit and does not leak into the next.
void Chara::ReactionDamage(Chara* chara, float) {
  Actor* actor = chara->actor;
  Object* object = chara->GetObject();
  auto& machine = chara->reactionMachine;
  if (actor == nullptr || actor->aniScript == nullptr || TimeStopped(actor) ||
      (actor->charaFlags & kReactCharaFrozen) != 0) {
    machine.ChangeState(kReactionNone);
    if (object != nullptr) object->flags &= ~kObjectArtsDamage;
    return;
  }
  int32_t index = -1;
  if (machine.GetCurrentState() != kReactionKnockDown) {
    const Status* status = object != nullptr ? object->GetStatus() : nullptr;
    // The threshold is taken in 64 bits because maxHp times 20 can pass the 32-bit range. With
    // maxHp 250 it is 50, so 50 hp is weak and 51 is not. Monsters are never weak by hp, though a
    // stunned one still takes the weak animation below.
    const bool weak = status != nullptr && actor->kind != chara::kCharaKindMonster &&
                      int64_t{status->hp} <= int64_t{status->maxHp} * kWeakPercent / 100 &&
                      actor->HasAniFunction("AniBtlWeak");
    // A charged art goes before weakness and stun, so a weakened caster still shows the casting
    // version. Other charged skills do not count here.
    if (chara->chargedSkill != nullptr && chara->chargedSkill->kind == kKindArts) {
      index = kDamageAria;
    } else if (weak || chara->IsStunned()) {
      index = kDamageWeak;
    } else {
      index = actor->IsArmed() ? kDamageArmed : 0;
    }
    // The armed animation is the fallback for every missing one, even for an unarmed chara.
    if (!actor->HasAniFunction(kDamageAnimations[index])) index = kDamageArmed;
  }
  const char* chosen = index >= 0 ? kDamageAnimations[index] : nullptr;
  if (machine.GetFramesInState() == 0) {
    chara->damageAniName = nullptr;
    if (chosen != nullptr) {
      const bool arts = object != nullptr && (object->flags & kObjectArtsDamage) != 0;
      actor->PlayAni(kReactAniThread, chosen, 0.1f, 1.0f, arts ? kDamageAniArtsFlags : kDamageAniFlags);
      // The name is read back from the thread because the function that runs may differ from the
      // one asked for. If the thread is not running, the name stays null and later frames test the
      // freshly chosen name instead.
      const script::Thread* thread = actor->scriptThreads[kReactAniThread];
      if (thread != nullptr && thread->GetRunState() != 0) chara->damageAniName = thread->GetCurrentFunctionName();
    }
  } else {
    const char* running = chara->damageAniName != nullptr ? chara->damageAniName : chosen;
    if (running == nullptr || !actor->IsAniRunning(kReactAniThread, running)) {
      // The idle call respects reactions, but only knock-down and get-up block it, so it passes
      // while the machine is still in the damage state. It can return early for a dead or
      // otherwise busy chara, which is why damageAniName is cleared again below.
      chara->PlayIdleAnimation(0.2f, false, true);
      machine.ChangeState(kReactionNone);
      chara->damageAniName = nullptr;
    }
  }
  if (object != nullptr) object->flags &= ~kObjectArtsDamage;
}

// Starts the fall on the first frame, then waits until the chara may rise. On a frozen chara or
// stopped time the reaction is dropped without a get-up animation.
void Chara::ReactionKnockDown(Chara* chara, float) {
  Actor* actor = chara->actor;
  auto& machine = chara->reactionMachine;
  if (actor == nullptr || (actor->charaFlags & kReactCharaFrozen) != 0 || TimeStopped(actor)) {
    machine.ChangeState(kReactionNone);
    return;
  }
  if (machine.GetFramesInState() == 0) {
    actor->PlayAni(kReactAniThread, "AniBtlKnockDown", 0.1f, 1.0f, kDamageAniFlags);
    return;
  }
  // This comes before the time test, so the turn state keeps the chara down even beyond
  // kKnockDownMaxTime.
  if (TurnStateNow() == kTurnStateHoldsKnockDown) return;
  const float time = machine.stateCounter;
  // Below the maximum time, both the animation and the minimum time must be over. If the animation
  // ends at 1.2 and knockDownMinTime is 2, the chara rises at 2, provided the maximum is larger.
  // At the maximum it rises even with the animation still running.
  if (time < kKnockDownMaxTime &&
      (actor->IsAniRunning(kReactAniThread, "AniBtlKnockDown") || time < chara->knockDownMinTime)) {
    return;
  }
  const Object* object = chara->GetObject();
  const datatable::StatusParam* row = actor->statusParam;
  // Only a dead monster whose row has death type 1 skips the get-up. Other dead charas go through
  // it first, and IsReadyToDie holds their defeat back until it is over.
  const bool staysDown = object != nullptr && object->IsDead() && row != nullptr && row->deathType == kDeathStaysDown &&
                         actor->kind == chara::kCharaKindMonster;
  machine.ChangeState(staysDown ? kReactionNone : kReactionGetUp);
}

void Chara::ReactionGetUp(Chara* chara, float) {
  Actor* actor = chara->actor;
  auto& machine = chara->reactionMachine;
  if (actor == nullptr || (actor->charaFlags & (kReactCharaFrozen | kReactCharaDisabled)) != 0) {
    machine.ChangeState(kReactionNone);
    return;
  }
  if (machine.GetFramesInState() == 0) {
    // The minimum time belongs to the knock-down just ended; clearing it keeps it from stretching
    // the next one.
    chara->knockDownMinTime = 0.0f;
    actor->PlayAni(kReactAniThread, "AniBtlKnockDownEnd", 0.1f, 1.0f, kDamageAniFlags);
    return;
  }
  if (actor->IsAniRunning(kReactAniThread, "AniBtlKnockDownEnd")) return;
  machine.ChangeState(kReactionNone);
  // Reactions are not respected here, since the get-up that has just ended would otherwise block
  // its own follow-up. The wait animation is left out if something already plays on the thread or
  // the chara is busy with an action.
  if (!IsAniThreadBusy(actor) && AllowsReaction(chara->GetState())) chara->PlayIdleAnimation(0.7f, false, false);
}

// Picks by priority: stun, then charging, then guarding, then the plain battle wait. Dead charas
// and those in a state that keeps its own animation are left alone. With respectReaction, so are
// charas that are down or getting up.
void Chara::PlayIdleAnimation(float blend, bool keepCurrent, bool respectReaction) {
  const Object* object = GetObject();
  if (actor == nullptr || (object != nullptr && object->IsDead())) return;
  const int32_t reaction = reactionMachine.GetCurrentState();
  if (respectReaction && (reaction == kReactionKnockDown || reaction == kReactionGetUp)) return;
  const int32_t state = GetState();
  if (KeepsOwnAnimation(state)) return;
  damageAniName = nullptr;
  if (IsStunned()) {
    actor->PlayAni(kReactAniThread, "AniBtlStun", blend, 1.0f, 0);
    return;
  }
  const Manager* manager = Manager::GetInstance();
  // A nonzero override skips the charge and guard animations and goes straight to the plain wait;
  // stun was handled above and still wins.
  if (manager == nullptr || manager->waitAnimationOverride == 0) {
    const int32_t flags = keepCurrent ? kWaitAniKeepFlags : kWaitAniReplaceFlags;
    if (chargedSkill != nullptr) {
      actor->PlayAni(kReactAniThread, chargedSkill->kind == kKindArts ? "AniBtlAria" : "AniBtlCharge", blend, 1.0f,
                     flags);
      return;
    }
    if (object != nullptr && object->conditions.FindFirst(kConditionGuard) != nullptr &&
        actor->HasAniFunction("AniBtlWaitDiamondGuard")) {
      actor->PlayAni(kReactAniThread, "AniBtlWaitDiamondGuard", blend, 1.0f, 0);
      return;
    }
  }
  // A chara can be in a stun state while IsStunned is already false; it then keeps the animation
  // it has.
  if (state != kStateStun && state != kStateStunEnd) actor->PlayBtlWaitAni(blend, 0);
}

// The script function is optional: if it is not found, that is logged, and the icons, skill areas
// and charged skill are still cleared. Callers that choose the next state themselves pass toWait
// as false.
void Chara::CancelAria(bool toWait, uint8_t reason) {
  constexpr char kName[] = "btlcom.AniBtlCancelAria";
  script::Manager* scripts = script::Manager::GetInstance();
  uint32_t index = vrx::script::kNoFunction;
  vrx::script::Script* script = nullptr;
  if (actor != nullptr && actor->aniScript != nullptr && scripts != nullptr) {
    script = scripts->FindFunction(kName, nullptr, &index, script::kOwnerKeyAny);
  }
  if (script == nullptr || index == vrx::script::kNoFunction) {
    VRX_LOG(3, kMessageAniNotFound, static_cast<int>(chrId), kName);
  } else {
    const uint32_t argument = vrx::script::Value::FromInt(reason).GetWord();
    scripts->CallFunctionSync(actor, nullptr, script, index, &argument, 1);
  }
  const Manager* manager = Manager::GetInstance();
  if (manager != nullptr && manager->atBar != nullptr) {
    // The loop does not stop at the first match, so every icon of this chara in the order loses
    // its mark.
    for (TurnATBar::Icon* icon : manager->atBar->order) {
      if (icon != nullptr && icon->chara == this) icon->SetAria(0);
    }
  }
  HideSkillAreas();
  // Cleared after the script call, so the charge is still set while the script starts, and before
  // the change to idle, so a wait animation picked from then on is no longer a charging one.
  chargedSkill = nullptr;
  if (toWait) stateMachine.ChangeState(kStateIdle);
}

// Death is looked at first, then stun, then a hit that only replays the wait animation; the first
// that applies ends the check.
void Chara::CheckDeathOrStun() {
  Object* object = GetObject();
  if (object == nullptr) return;
  const Manager* manager = Manager::GetInstance();
  if (object->IsDead() && manager != nullptr && manager->turnBattleActive != 0) {
    bool heldByTurn = false;
    if ((object->flags & kObjectDeathWaitsTurn) != 0) {
      for (int32_t held : kTurnStatesHoldingDeath) heldByTurn = heldByTurn || TurnStateNow() == held;
    }
    if (!heldByTurn && IsReadyToDie()) {
      const auto& top = stateMachine.stack[stateMachine.depth];
      if (!IsDefeatState(top.current) && !IsDefeatState(top.requested)) stateMachine.ChangeState(kStateDying);
      return;
    }
  }
  // A dead chara whose fall is held back also gets here. With a full stun gauge it leaves without
  // entering stun, and otherwise PlayIdleAnimation refuses it for being dead.
  const Status* status = object->GetStatus();
  if (status != nullptr && status->IsStunFull()) {
    if (!object->IsDead()) {
      // The hit's gauge step has already run the stun's script and set its turns.
      stateMachine.ChangeState(kStateStun);
    }
    return;
  }
  if (object->FindReceivedHit(kHitReplaysWait) != nullptr) PlayIdleAnimation(0.5f, false, true);
}

// This is more than a query: the last step may prepare an interrupt skill. That step runs only
// when all other tests have passed and no skip is running.
bool Chara::IsReadyToDie() {
  const Object* object = GetObject();
  const Manager* manager = Manager::GetInstance();
  if (object != nullptr && object->IsDead()) {
    // The fall waits for everyone whose landed hit is on record until their action is finished,
    // they are no longer leaving or fading out, and no brave attack is active. Records that are
    // used, did not land or have no battle chara do not hold it back.
    for (const DamageRecord& record : damageRecords) {
      const Chara* attacker = record.attacker != nullptr ? record.attacker->battleChara : nullptr;
      if (record.used || attacker == nullptr || (record.hitFlags & kHitFlagLanded) == 0) continue;
      const int32_t state = attacker->GetState();
      const bool braveBusy = manager != nullptr && manager->braveAttack != nullptr && manager->braveAttack->active;
      if (state == kStateLeave || state == kStateFadeOut || SkipRunning() || attacker->actionFinished == 0 ||
          braveBusy) {
        return false;
      }
    }
  }
  const int32_t state = GetState();
  if (state == kStateDying || state == kStateDead) return false;
  // A knock-down asked for this frame holds the chara down as well as a running one.
  for (const int32_t reaction : {reactionMachine.GetCurrentState(), reactionMachine.GetRequestedState()}) {
    if (reaction == kReactionKnockDown || reaction == kReactionGetUp) return false;
  }
  // The preparation may let the AI keep an interrupt for the fall.
  return !SkipRunning() && !PrepareInterruptSkill();
}

Chara* DamageRecord::GetAttackerChara() const {
  return attacker != nullptr && attacker->GetChara() != nullptr ? attacker->battleChara : nullptr;
}

void Chara::AddDamageRecord(Object* attacker, int32_t kind, uint32_t hitFlags) {
  bool kept = false;
  for (int32_t recorded : kRecordedHitKinds) kept = kept || recorded == kind;
  if (!kept) return;
  // At the limit the first record, the oldest, makes room, so the count never passes
  // kMaxDamageRecords.
  if (damageRecords.GetCount() >= kMaxDamageRecords) damageRecords.Erase(damageRecords.GetData());
  const Manager* manager = Manager::GetInstance();
  DamageRecord record;
  record.attacker = attacker;
  record.stamp = manager != nullptr ? manager->actionCount : 0;
  record.kind = kind;
  record.hitFlags = hitFlags;
  damageRecords.Add(record);
  // An attack that fails to land takes the landed flag from all records, those of other attackers
  // included. IsReadyToDie then no longer waits for any of them.
  if (kind == kHitKindAttack && (hitFlags & kHitFlagLanded) == 0) {
    for (DamageRecord& each : damageRecords) each.hitFlags &= ~kHitFlagLanded;
  }
}

// The height is measured only when the clip in slot 0 changes, and kept in between, so the aim
// point does not bob with the animation. The position is read on each call, so the point still
// follows the chara.
void Chara::GetTargetPoint(vmath::Vector3& out) {
  const Actor::CharaAnimationController* animation = actor != nullptr ? actor->animationController : nullptr;
  if (animation != nullptr && !actor->hidden) {
    // A controller without slots is logged by GetSlot; the id is then -1.
    const Actor::CharaAnimationController::Slot* first = animation->GetSlot(0);
    const int32_t slot = first != nullptr ? first->clip : -1;
    if (GetState() != kStateCommand && slot != lastAnimSlot) {
      lastAnimSlot = slot;
      const float base = actor->GetTransform()->position.y;
      if (actor->emotionPointNode != nullptr) {
        // Heights are kept relative to the chara's feet. An emotion point at 3.5 over a base of 2
        // gives 1.5; a head at 3.2 gives 1.2 plus the 0.2 offset, 1.4. With none of the three
        // nodes the old height stays.
        targetHeight = vrx::PositionOf(actor->emotionPointNode).y - base;
      } else if (actor->headPointNode != nullptr) {
        targetHeight = vrx::PositionOf(actor->headPointNode).y - base + kTargetHeadOffset;
      } else if (actor->headNode != nullptr) {
        targetHeight = vrx::PositionOf(actor->headNode).y - base + kTargetHeadOffset;
      }
    }
  }
  const vmath::Vector3 position = actor != nullptr ? actor->GetTransform()->position : vmath::Vector3(0.0f, 0.0f, 0.0f);
  out = position + vmath::Vector3(0.0f, targetHeight, 0.0f);
}

}  // namespace tenvo::battle
