// What happens to a battle chara between and instead of actions: its conditions at the start of
// a turn, a frozen pose, the stun, defeat with its rewards and consequences, fading out and
// hiding, leaving, and the chara change that swaps a reserve member in or out.
#include <algorithm>
#include <cstdint>

#include "achievement/achievement_manager.h"
#include "battle/combat/battle_condition.h"
#include "battle/manager/battle_manager.h"
#include "battle/combat/battle_object.h"
#include "battle/combat/battle_support_ability.h"
#include "battlestatus/battlestatus_record.h"
#include "battleflow/chara/battleflow_chara.h"
#include "chara/actor/chara_actor.h"
#include "chara/motion/chara_animation_controller.h"
#include "datatable/chara/datatable_battle.h"
#include "fieldmap/camera/fieldmap_camera_controller.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "savedata/savedata_manager.h"
#include "script/manager/script_thread.h"

namespace tenvo::battle {
namespace {

using chara::Actor;

constexpr uint32_t kDefeatAniThread = Actor::ANI_THREAD_0;
// Conditions: frozen, the turn holders a defeat ends, and the own-side-only condition a skill ends
// with its action.
constexpr uint32_t kConditionFrozen = 2;
// EnterDying ends these as soon as the chara falls. The other entries stay until EnterDead, which
// keeps them when a revival ability lists the chara.
constexpr uint32_t kConditionsEndedByDefeat[] = {3, 2, 4};
constexpr uint32_t kConditionEndedWithAction = 51;
// A frozen entry with this flag holds the model's clips.
constexpr uint32_t kFrozenHoldsClips = 0x4;
// Status-row letters: stays on the field when defeated; the defeat is presented by a death
// interrupt; the model is hidden once defeated. Second letters: counted for work 91.
constexpr uint32_t kRowStaysOnField = 0x1;
constexpr uint32_t kRowDeathInterrupt = 0x40000;
constexpr uint32_t kRowHiddenWhenDefeated = 0x80000;
constexpr uint32_t kRowCountsRareKill = 0x2;
// Chara flags: disabled, hidden (no collision), held out of every reaction.
constexpr uint32_t kDefeatCharaDisabled = Actor::kCharaFlagDisable;
constexpr uint32_t kDefeatCharaHidden = 0x4;
constexpr uint32_t kDefeatCharaFrozen = 0x40000;
// The combat entity's flag a defeat clears.
constexpr uint32_t kObjectDefeatCleared = 0x02000000;
// Control flag: the chara leaves the field when defeated whatever its row says.
constexpr uint32_t kControlLeavesWhenDefeated = 0x80;
// Partner flag: falls with its partner.
constexpr uint32_t kPartnerFallsTogether = 0x1;
// The hit kind whose attacker counts a kill.
constexpr int32_t kHitKindKill = 12;
// Achievement works and the tactical bonus of kills.
constexpr int32_t kWorkEnemiesDefeated = 87;
constexpr int32_t kWorkRareEnemiesDefeated = 91;
constexpr int32_t kWorkMultiKill = 82;
constexpr uint32_t kTacticalBonusMultiKill = 5;
// Ani flags of the stun and defeat animations and of the chara change.
constexpr int32_t kStunAniFlags = 3;
constexpr int32_t kDefeatAniFlags = 64;
constexpr int32_t kChangeAniFlags = 14;
constexpr float kDefeatFadeTime = 0.2f;
constexpr float kChangeInFadeTime = 0.1f;
// The fade counts as finished at this alpha, a little above the tween's target of 0, so the states
// need not meet 0 exactly.
constexpr float kDefeatFadeDone = 0.01f;
constexpr uint32_t kFrozenAnimationSlots = 5;

const char* DefeatName(const char* text) { return text != nullptr ? text : ""; }

// Gives 0 without a row. Such a chara has no death interrupt, is not hidden by letter and, lacking
// the stay-on-field bit, leaves the field in StateDead.
uint32_t RowLetters(const Actor* actor) {
  return actor != nullptr && actor->statusParam != nullptr ? actor->statusParam->letters : 0;
}

// The reaction machine runs beside the state machine, so a stunned chara can still be lying or
// getting up. StateStun waits for both to pass, and StateStunEnd does not play its animation over
// them.
bool HeldDown(const Chara& chara) {
  const int32_t reaction = chara.reactionMachine.GetCurrentState();
  return reaction == Chara::kReactionKnockDown || reaction == Chara::kReactionGetUp;
}

void DefeatFadeOut(Actor* actor) { actor->colorLayers.alphaTween.Start(0.0f, kDefeatFadeTime, 0); }

bool DefeatFadedOut(const Actor* actor) { return actor->colorLayers.alphaTween.current <= kDefeatFadeDone; }

}  // namespace

// Searches the support activations of every battle chara for this chara's id among the targets. A
// kind other than kAnySupportKind narrows the search to rows of that kind. EnterDead asks for the
// revival kind to decide whether defeat strips the chara, and EnterExecSkill asks for any kind to
// decide whether the skill's name is shown. Without a manager the answer is false.
bool Chara::IsListedForSupport(int32_t kind) const {
  const Manager* manager = Manager::GetInstance();
  if (manager == nullptr) return false;
  const auto id = static_cast<int32_t>(chrId);
  for (const Chara* other : manager->charas) {
    const Object* object = other != nullptr ? other->GetObject() : nullptr;
    if (object == nullptr) continue;
    for (const SupportActivation& activation : object->support.activations) {
      if (activation.row == nullptr || (kind != kAnySupportKind && activation.row->kind != kind)) continue;
      for (const int32_t target : activation.targets) {
        if (target == id) return true;
      }
    }
  }
  return false;
}

// The states below also go on to kStateIdle, kStateRemoved and kStateReserve, which are not
// entered in the table here. A new handler of this group needs its line here before a ChangeState,
// PushState or Reset can lead to it.
void Chara::InstallDefeatStates() {
  stateMachine.states[kStateFrozen] = &StateFrozen;
  stateMachine.states[kStateStun] = &StateStun;
  stateMachine.states[kStateStunEnd] = &StateStunEnd;
  stateMachine.states[kStateDying] = &StateDying;
  stateMachine.states[kStateDead] = &StateDead;
  stateMachine.states[kStateDeadHold] = &StateDeadHold;
  stateMachine.states[kStateDeadWait] = &StateDeadWait;
  stateMachine.states[kStateFadeOut] = &StateFadeOut;
  stateMachine.states[kStateHide] = &StateHide;
  stateMachine.states[kStateLeave] = &StateLeave;
  stateMachine.states[kStateChangeIn] = &StateChangeIn;
  stateMachine.states[kStateChangeOut] = &StateChangeOut;
}

// One condition step. Bit 0x1 of the mode opens the check for condition 51; BeginAction passes 2
// for the acting chara and 0 for the others, so its steps leave that condition alone. Mode and
// type are also handed on to the list, which does the counting.
void Chara::ProcessConditions(uint32_t mode, uint32_t type) {
  Object* object = GetObject();
  if (object == nullptr) return;
  if ((mode & 0x1) != 0) {
    const ConditionEntry* entry = object->conditions.FindFirst(kConditionEndedWithAction);
    const bool chargingArts = chargedSkill != nullptr && chargedSkill->kind == kKindArts;
    if (entry != nullptr && entry->suspended == 0 && !chargingArts &&
        (actionFlags & ActionFlags::kRemoveCondition51) != 0) {
      object->conditions.EndCondition(kConditionEndedWithAction, true);
    }
  }
  ConditionList& conditions = object->conditions;
  // The dead regain nothing, but their entries still count down and expire. Regeneration comes
  // before the countdown, so an entry on its last count still takes effect in this step.
  if (!object->IsDead()) conditions.ApplyRegeneration(mode, type);
  conditions.CountDown(mode, type);
  conditions.RemoveExpired(type);
  // Cleared whatever the mode was, so a request made by EnterExecSkill does not reach past the
  // next step.
  actionFlags &= ~ActionFlags::kRemoveCondition51;
}

void Chara::StateFrozen(Chara* chara, float) {
  Actor* actor = chara->actor;
  Object* object = chara->GetObject();
  if (chara->stateMachine.GetFramesInState() == 0) {
    chara->StopSlotEffect();
    if (object != nullptr) object->flags &= ~Object::kFlagDefending;
    if (actor != nullptr) actor->PlayAni(kDefeatAniThread, "AniBtlStun", 0.0f, 1.0f, kStunAniFlags);
  }
  const ConditionEntry* frozen = object != nullptr ? object->conditions.FindFirst(kConditionFrozen) : nullptr;
  if (frozen != nullptr && (frozen->flags & kFrozenHoldsClips) != 0 && actor != nullptr &&
      actor->animationController != nullptr) {
    // A slot the controller lacks is logged by GetSlot and skipped.
    for (uint32_t slot = 0; slot < kFrozenAnimationSlots; ++slot) {
      // Repeated on every frame the entry carries the flag, so a clip put into a slot after the
      // first frame is let go as well.
      if (Actor::CharaAnimationController::Slot* held = actor->animationController->GetSlot(slot)) held->clip = -1;
    }
  }
  chara->CheckDeathOrStun();
}

// The first frame breaks off a charge, the slot effect and the guard. From the next frame on the
// state waits until the stun turns have run out and the chara is neither down nor getting up. A
// knocked-down chara gets no stun animation, so its lying pose is not replaced.
void Chara::StateStun(Chara* chara, float) {
  Actor* actor = chara->actor;
  if (chara->stateMachine.GetFramesInState() == 0) {
    if (chara->chargedSkill != nullptr) chara->CancelAria(false, 0);
    chara->StopSlotEffect();
    if (Object* object = chara->GetObject()) object->flags &= ~Object::kFlagDefending;
    if (actor != nullptr) {
      actor->NotifyBattleStun();
      if (chara->reactionMachine.GetCurrentState() != kReactionKnockDown) {
        actor->PlayAni(kDefeatAniThread, "AniBtlStun", 0.0f, 1.0f, kStunAniFlags);
      }
    }
  } else if (!chara->IsStunned() && !HeldDown(*chara)) {
    // Idle is set first and the stun's end pushed on top, so that StateStunEnd can pop back into
    // idle. A dead chara skips the recovery animation.
    chara->stateMachine.ChangeState(kStateIdle);
    const Object* object = chara->GetObject();
    if (object == nullptr || !object->IsDead()) chara->stateMachine.PushState(kStateStunEnd);
    return;
  }
  chara->CheckDeathOrStun();
}

// A pushed state that ends with a pop. Without an actor or the animation it pops at once. While
// the chara is held down nothing is played, and the next frame finds no such animation running and
// pops.
void Chara::StateStunEnd(Chara* chara, float) {
  Actor* actor = chara->actor;
  if (chara->stateMachine.GetFramesInState() == 0) {
    if (actor == nullptr || !actor->HasAniFunction("AniBtlStunEnd")) {
      chara->stateMachine.PopState();
    } else if (!HeldDown(*chara)) {
      actor->PlayAni(kDefeatAniThread, "AniBtlStunEnd", 0.0f, 1.0f, kStunAniFlags);
    }
    return;
  }
  if (!actor->IsAniRunning(kDefeatAniThread, "AniBtlStunEnd")) chara->stateMachine.PopState();
}

// The one-time part of a defeat, run on StateDying's first frame, which has already made sure of
// the actor. The object may be missing and is tested at each use. The partner, the manager and the
// other listeners come last, when the chara's own conditions, drops and fall animation are
// settled.
void Chara::EnterDying() {
  Object* object = GetObject();
  const datatable::StatusParam* row = actor->statusParam;
  Manager::BattleLog(0, kLogDefeated, static_cast<int>(chrId), DefeatName(actor->GetDisplayName()),
                     row != nullptr ? DefeatName(row->name) : "");
  if (object != nullptr) {
    for (uint32_t type : kConditionsEndedByDefeat) object->conditions.EndCondition(type, true);
  }
  if ((actionFlags & ActionFlags::kHideAtDefeat) != 0) actor->SetCharaFlags(actor->charaFlags | kDefeatCharaFrozen);
  if (object != nullptr) object->PlayStunAnimation(false);
  if (chargedSkill != nullptr) CancelAria(false, 0);
  StopSlotEffect();
  chara::Actor::BattleLook& look = actor->battleLook;
  for (float& weight : look.reactionWeights) weight = 1.0f;
  for (float& value : look.reactionValues) value = 0.0f;
  if (lookAtDriver != nullptr) lookAtDriver->Stop();
  if (object != nullptr) object->DropSepith(0, 1, 100, true);
  const bool quiet = (actionFlags & ActionFlags::kNoDyingAnimation) != 0 ||
                     (actor->charaFlags & kDefeatCharaDisabled) != 0;
  // StateDying works this out again with the same terms to decide whether to wait for the fall.
  // The two must agree, or it would wait for an animation that was not started here.
  const bool presented = aiInterruptSkill != nullptr || (RowLetters(actor) & kRowDeathInterrupt) != 0;
  Manager* manager = Manager::GetInstance();
  if (!quiet && !presented) {
    // A fall during the encounter or the battle's begin keeps its last pose. A chara without the
    // animation would wait on its looping wait animation for ever: the thread stops.
    const int32_t managerState = manager != nullptr ? manager->stateMachine.GetCurrentState() : -1;
    const bool opening = managerState == Manager::kStateEncounter || managerState == Manager::kStateBattleBegin;
    if (!actor->PlayAni(kDefeatAniThread, "AniBtlDead", 0.3f, 1.0f, opening ? kDefeatAniFlags : 0) &&
        !actor->HasAniFunction("AniBtlDead")) {
      if (script::Thread* thread = actor->scriptThreads[kDefeatAniThread]) thread->Stop();
    }
  } else if (quiet && actor->kind == chara::kCharaKindReserve && IsPlayerSide(true) && aiControlled == 0) {
    actor->PlayAni(kDefeatAniThread, "AniBtlDead", 0.3f, 1.0f, kDefeatAniFlags);
  }
  sbreakTurn = 0;
  skipConditionStep = 0;
  sbreakInserted = 0;
  if (manager != nullptr) {
    for (Chara* other : manager->charas) {
      Object* theirs = other != this ? other->GetObject() : nullptr;
      Status* status = theirs != nullptr ? theirs->GetStatus() : nullptr;
      if (other->partner == this && status != nullptr && !theirs->IsDead() &&
          (other->partnerFlags & kPartnerFallsTogether) != 0) {
        // Only the hp is set. No state is changed here, so the partner's defeat runs its own
        // course; a partner already dead is left out by the test above.
        status->hp = 0;
      }
    }
  }
  if (Chara* held = FindHeldChara()) {
    if (Object* heldObject = held->GetObject()) heldObject->conditions.EndCondition(kConditionHeld, true);
  }
  actor->NotifyBattleDead();
  if (manager != nullptr) manager->NotifyCharaDefeated(this);
}

// The first frame does the work and returns, so the wait below begins a frame after the animation
// was started. A fall that is not awaited, or one presented by an interrupt, passes on the second
// frame.
void Chara::StateDying(Chara* chara, float) {
  if (chara->actor == nullptr) return;
  if (chara->stateMachine.GetFramesInState() == 0) {
    chara->EnterDying();
    return;
  }
  const bool presented = chara->aiInterruptSkill != nullptr || (RowLetters(chara->actor) & kRowDeathInterrupt) != 0;
  if ((chara->actionFlags & ActionFlags::kDefeatNotAwaited) == 0 && !presented && IsAniThreadBusy(chara->actor)) {
    return;
  }
  if (Object* object = chara->GetObject()) object->DropItems();
  // Only the row's letter leads to the waiting state. A fall presented through aiInterruptSkill
  // alone goes to StateDead, which pushes StateDeadHold when the chara leaves the field.
  chara->stateMachine.ChangeState((RowLetters(chara->actor) & kRowDeathInterrupt) != 0 ? kStateDeadWait : kStateDead);
}

// Called by EnterDead for charas outside the player's side. The manager's own count goes up in any
// case; kFlagNoTacticalBonus holds back only the work for defeated enemies here.
void Chara::CountDefeat() {
  Manager* manager = Manager::GetInstance();
  if (manager == nullptr) return;
  ++manager->defeatedEnemyCount;
  achievement::Manager* works = achievement::Manager::GetInstance();
  const bool counted = (manager->flags & Manager::kFlagNoTacticalBonus) == 0;
  if (works != nullptr && counted) works->UpdateWork(kWorkEnemiesDefeated, static_cast<int32_t>(chrId));
  const datatable::StatusParam* row = actor->statusParam;
  if (works != nullptr && actor->monsterSetting != nullptr && row != nullptr && (row->letters2 & kRowCountsRareKill) != 0) {
    works->UpdateWork(kWorkRareEnemiesDefeated, static_cast<int32_t>(chrId));
  }
  // Goes from the last record to the first and uses the first kill hit it meets. If that one has
  // no attacker in battle, earlier records are not tried.
  for (uint32_t i = damageRecords.GetCount(); i-- > 0;) {
    const DamageRecord& record = damageRecords[i];
    if (record.kind != kHitKindKill) continue;
    Chara* attacker = record.attacker != nullptr ? record.attacker->battleChara : nullptr;
    if (attacker == nullptr) break;
    // EnterExecSkill sets this back to 0, so it counts within one action: three enemies felled by
    // one skill report 1, 2 and 3, and the work is offered 3 as its highest value.
    const int32_t kills = ++attacker->actionKillCount;
    // The bonus's progress is the kills of this action.
    if (savedata::Manager* save = savedata::Manager::GetInstance()) save->AddTacticalBonus(kTacticalBonusMultiKill, kills);
    if (works != nullptr) works->SetWorkMax(kWorkMultiKill, kills);
    break;
  }
}

// Runs on StateDead's first frame, after the fall was played or presented. It ends the stun,
// counts an enemy's defeat and then strips the chara of CP and conditions, unless a revival
// ability lists it.
void Chara::EnterDead() {
  Object* object = GetObject();
  actionFlags &= ~ActionFlags::kNoDyingAnimation;
  if (object != nullptr) {
    object->EndStun(0);
    object->flags &= ~kObjectDefeatCleared;
  }
  if (object != nullptr) object->RefreshPlates();
  if ((actor->charaFlags & kDefeatCharaDisabled) == 0 && (RowLetters(actor) & kRowStaysOnField) != 0 &&
      (actionFlags & ActionFlags::kNoDeadAnimation) == 0) {
    actor->PlayAni(kDefeatAniThread, "AniBtlDead", 0.1f, 1.0f, kDefeatAniFlags);
  }
  if (!IsPlayerSide(true)) CountDefeat();
  // A chara a revival ability fired for keeps what it had.
  if (object != nullptr && !IsListedForSupport(kSupportKindRevive)) {
    object->AddCP(-kDefeatCpLoss);
    const Manager* manager = Manager::GetInstance();
    defeatTurn = manager != nullptr ? manager->turnCount : 0;
    ConditionList& conditions = object->conditions;
    // The first entry is looked up afresh each time, since ending a type changes the list. If
    // EndCondition removed nothing, the entry is taken out directly; without that the loop would
    // never finish.
    while (!conditions.entries.IsEmpty()) {
      const uint32_t count = conditions.entries.GetCount();
      conditions.EndCondition(conditions.entries[0].type, true);
      if (conditions.entries.GetCount() == count) conditions.RemoveEntry(0);
    }
  }
}

void Chara::StateDead(Chara* chara, float) {
  Actor* actor = chara->actor;
  if (actor == nullptr) return;
  if (chara->stateMachine.GetFramesInState() == 0) chara->EnterDead();
  if ((RowLetters(actor) & kRowHiddenWhenDefeated) != 0) actor->SetCharaFlags(actor->charaFlags | kDefeatCharaHidden);
  const Object* object = chara->GetObject();
  if (object != nullptr && object->IsDead()) {
    // A row with the stay bit keeps the chara lying here frame after frame, unless
    // kControlLeavesWhenDefeated overrules it.
    const bool leaves =
        (RowLetters(actor) & kRowStaysOnField) == 0 || (chara->controlFlags & kControlLeavesWhenDefeated) != 0;
    const bool settled = !IsAniThreadBusy(actor) || (chara->actionFlags & ActionFlags::kDefeatNotAwaited) != 0;
    if (leaves && settled) {
      // The removed state becomes the base, and StateDeadHold on top of it delays it until
      // aiInterruptSkill is cleared.
      chara->stateMachine.Reset(kStateRemoved);
      if (chara->aiInterruptSkill != nullptr) chara->stateMachine.PushState(kStateDeadHold);
    }
    return;
  }
  // The chara is no longer dead, so the turn noted by EnterDead is void. Once the battle has
  // finished it keeps this state instead of going idle.
  chara->defeatTurn = -1;
  const Manager* manager = Manager::GetInstance();
  if (manager == nullptr || manager->battleFinished == 0) chara->stateMachine.ChangeState(kStateIdle);
}

void Chara::StateDeadHold(Chara* chara, float) {
  if (chara->aiInterruptSkill == nullptr) chara->stateMachine.PopState();
}

void Chara::StateDeadWait(Chara* chara, float) {
  if ((chara->actionFlags & ActionFlags::kDefeatShown) != 0) chara->stateMachine.ChangeState(kStateDead);
}

// The last step of leaving: the chara is disabled once it has faded and is then removed. StateHide
// makes the same fade and disables the chara but stays in its state, while StateLeave fades first
// and then comes here.
void Chara::StateFadeOut(Chara* chara, float) {
  Actor* actor = chara->actor;
  if (actor == nullptr) return;
  if (chara->stateMachine.GetFramesInState() == 0) DefeatFadeOut(actor);
  if (!DefeatFadedOut(actor)) return;
  actor->SetCharaFlags(actor->charaFlags | kDefeatCharaDisabled);
  chara->stateMachine.Reset(kStateRemoved);
}

void Chara::StateHide(Chara* chara, float) {
  Actor* actor = chara->actor;
  if (actor == nullptr || (actor->charaFlags & kDefeatCharaDisabled) != 0) return;
  if (chara->stateMachine.GetFramesInState() == 0) DefeatFadeOut(actor);
  if (DefeatFadedOut(actor)) actor->SetCharaFlags(actor->charaFlags | kDefeatCharaDisabled);
}

void Chara::StateLeave(Chara* chara, float) {
  Actor* actor = chara->actor;
  if (actor == nullptr) return;
  if (chara->stateMachine.GetFramesInState() == 0) DefeatFadeOut(actor);
  // StateFadeOut does the disabling and the removal, so this state does neither.
  if (DefeatFadedOut(actor)) chara->stateMachine.Reset(kStateFadeOut);
}

void Chara::StateChangeIn(Chara* chara, float) {
  Actor* actor = chara->actor;
  if (actor == nullptr) return;
  if (chara->stateMachine.GetFramesInState() == 0) {
    actor->PlayAni(kDefeatAniThread, "AniBtlChangeCharaIn", 0.0f, 1.0f, kChangeAniFlags);
  }
  // If the animation could not be started this is false on the first frame, and the swap is
  // completed at once.
  if (actor->IsAniRunning(kDefeatAniThread, "AniBtlChangeCharaIn")) return;
  actor->colorLayers.alphaTween.Start(1.0f, kChangeInFadeTime, 0);
  vrx::Transform* transform = actor->GetTransform();
  transform->position = chara->homePos;
  // Both positions are set so that the jump home is not taken for a movement between two frames.
  transform->previousPosition = chara->homePos;
  actor->RefreshTransform();
  chara->stateMachine.ChangeState(kStateIdle);
  chara->battleStartPos = chara->homePos;
  chara->RecomputeEquipment();
}

void Chara::StateChangeOut(Chara* chara, float) {
  Actor* actor = chara->actor;
  if (actor == nullptr) return;
  if (chara->stateMachine.GetFramesInState() == 0) {
    if (fieldmap::Manager* field = fieldmap::Manager::GetInstance()) {
      field->fieldCamera.controlFlags |= fieldmap::CameraController::kInactive;
    }
    actor->PlayAni(kDefeatAniThread, "AniBtlChangeCharaOut", 0.0f, 1.0f, kChangeAniFlags);
  }
  // A disabled chara is not waited for, whatever its animation does.
  if ((actor->charaFlags & kDefeatCharaDisabled) == 0 && actor->IsAniRunning(kDefeatAniThread, "AniBtlChangeCharaOut")) {
    return;
  }
  chara->HideSkillAreas();
  chara->stateMachine.ChangeState(kStateReserve);
}

}  // namespace tenvo::battle
