// The battle chara's inserted actions as states pushed over whatever it was doing: a support
// ability (cover among them) and the cover's end, an interrupt skill, a counter, a reflection, a
// once-revive item and the scripted fall. Each puts its targeting aside, runs its skill or script
// on Ani thread 0, takes the targeting back, reports `insertDone` and pops.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "achievement/achievement_manager.h"
#include "battle/manager/battle_manager.h"
#include "battle/combat/battle_object.h"
#include "battle/combat/battle_support_ability.h"
#include "battlestatus/battlestatus_record.h"
#include "battleflow/camera/battleflow_camera_controller.h"
#include "battleflow/atbar/battleflow_at_bar.h"
#include "battleflow/audio/battleflow_battle_voice.h"
#include "battleflow/chara/battleflow_chara.h"
#include "battleflow/turn/battleflow_presentation.h"
#include "battleflow/turn/battleflow_skip_action.h"
#include "chara/actor/chara_actor.h"
#include "chara/model/chara_effect_controller.h"
#include "chara/motion/chara_turn_controller.h"
#include "core/collision/collision_collider.h"
#include "core/debug/debug_print.h"
#include "core/script/script_file.h"
#include "core/script/script_value.h"
#include "datatable/chara/datatable_battle.h"
#include "datatable/items/datatable_item.h"
#include "datatable/manager/datatable_manager.h"
#include "fieldmap/camera/fieldmap_camera_controller.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "savedata/savedata_manager.h"
#include "script/manager/script_manager.h"
#include "script/manager/script_thread.h"

namespace tenvo::battle {
namespace {

using chara::Actor;

// The states that play an Ani start it on this one thread and then poll IsAniThreadBusy, so a
// script already running there would hold them open. That is why a start that fails is followed by
// StopAni.
constexpr uint32_t kInsertAniThread = Actor::ANI_THREAD_0;
// Passed to PlayAni by the cover's end, the interrupt skill and the counter; the reflection and
// the scripted fall pass 0 instead.
constexpr int32_t kInsertAniFlags = 14;
// Fields of a support-ability row by their offsets: the script's argument, the ability kind, the
// skill id, the flag word and the names of its script function and of the ability.
constexpr uint32_t kAbilityArgument = 0;
// Byte offsets into the raw row. The type given to AbilityField must match the width stored there:
// one byte for the argument and the kind, two for the skill, four for the flags and a pointer for
// the two names.
constexpr uint32_t kAbilityKind = 3;
constexpr uint32_t kAbilitySkill = 4;
constexpr uint32_t kAbilityFlags = 32;
constexpr uint32_t kAbilityScript = 40;
constexpr uint32_t kAbilityName = 48;
constexpr uint8_t kAbilityCover = 2;
// Ability kinds that strike with the holder's built-in skills, and those that use a table row.
constexpr uint8_t kAbilityFinishingBlow = 1;
constexpr uint8_t kAbilityStrike = 3;
// StateSupportAbility tests these three by index and does not loop, so a kind added here also
// needs its own test there.
constexpr uint8_t kAbilityKindTableSkill[] = {4, 5, 9};
// Bits of the word at kAbilityFlags, tested separately. A row with 0xC, for example, can be
// skipped and shows no name, but does not take over the camera.
constexpr uint32_t kAbilityFlagCamera = 0x2;
constexpr uint32_t kAbilityFlagSkip = 0x4;
constexpr uint32_t kAbilityFlagNoName = 0x8;
// Achievement work of a support ability of the player's side; tactical bonus of a counter.
constexpr int32_t kWorkSupportAbility = 78;
constexpr uint32_t kTacticalBonusCounter = 3;
// The counter's effect and the colour the scene dims to meanwhile.
constexpr uint32_t kEffectCounter = 162;
constexpr float kCounterDim = 0.4f;
constexpr float kCounterDimTime = 0.15f;
// Skill-type bit of the effects a counter keeps.
constexpr uint32_t kCounterEffectType = 0x20;
// The reflection's skill row and the item effect of a once-revive accessory.
constexpr uint16_t kSkillReflect = 67;
constexpr uint16_t kEffectOnceRevive = 1046;
// Skill letters of an interrupt skill: it needs targets; skill kinds that name themselves or keep
// the look-at driver.
constexpr uint32_t kInterruptNeedsTargets = 0x4000000;
constexpr uint8_t kInterruptKindNamed = 2;
constexpr uint8_t kInterruptKindKeepsLook = 5;
// Skill letter: the field camera leaves the view to the skill.
constexpr uint32_t kInterruptFramesUser = 0x1000;
// Status-row letter of a monster that does not count as an enemy.
constexpr uint32_t kRowNotEnemy = 0x2;

const char* InsertStateText(const char* text) { return text != nullptr ? text : ""; }

// Copies the bytes out with memcpy, so the read depends neither on the row's alignment nor on its
// declared type. `row` must not be null and must reach at least `offset` + sizeof(T) bytes;
// nothing here checks either.
template <typename T>
T AbilityField(const void* row, uint32_t offset) {
  T value{};
  std::memcpy(&value, static_cast<const uint8_t*>(row) + offset, sizeof(T));
  return value;
}

// Ends a turn in progress before an inserted action starts: the turn animation is stopped and the
// kTurning flag cleared with it, so the controller does not go on reporting a turn. Does nothing
// without an actor or a turn controller.
void InsertStopTurn(Actor* actor) {
  if (actor == nullptr || actor->turnController == nullptr) return;
  actor->turnController->StopTurnAni();
  actor->turnController->flags &= ~chara::TurnController::TurnFlag::kTurning;
}

// A null chara, or one without a battle object, counts as not dead. InsertEnemiesRemain therefore
// takes a monster without an object as still standing.
bool InsertStateDead(const Chara* chara) {
  const Object* object = chara != nullptr ? chara->GetObject() : nullptr;
  return object != nullptr && object->IsDead();
}

// Whether an opponent of the player's side still stands.
bool InsertEnemiesRemain(const Manager& manager) {
  // Looks at monsters with an actor. One whose status row has kRowNotEnemy is passed over; one
  // without a status row still counts as an enemy. The first that is not dead settles the answer.
  for (const Chara* chara : manager.charas) {
    if (chara == nullptr || chara->actor == nullptr || chara->actor->kind != chara::kCharaKindMonster) continue;
    const datatable::StatusParam* row = chara->actor->statusParam;
    if (row != nullptr && (row->letters & kRowNotEnemy) != 0) continue;
    if (!InsertStateDead(chara)) return true;
  }
  return false;
}

// The battle script thread that StateResurrectItem waits on. Null without a script manager, which
// that state takes as nothing left to wait for.
script::Thread* InsertBtlThread() {
  const script::Manager* scripts = script::Manager::GetInstance();
  return scripts != nullptr ? scripts->GetNamedThread(static_cast<uint32_t>(script::ThreadId::kBtl0)) : nullptr;
}

// Fades to a grey of `value` in red, green and blue with alpha 1. StateCounter goes to 0.4 when it
// starts and back to 1.0 when it ends, so the two calls must stay paired or the scene stays dim.
void FadeSceneColor(float value) {
  fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  if (field != nullptr) field->sceneRenderer.sceneColor.Start(vmath::Vector4(value, value, value, 1.0f), kCounterDimTime, 0);
}

// The field camera ends its framing and leaves the view to the inserted action.
void InsertCameraTakesOver() {
  fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  if (field == nullptr) return;
  field->fieldCamera.StopFitTargets(fieldmap::CameraController::kStopFitEnd);
  field->fieldCamera.controlFlags |= fieldmap::CameraController::kInactive;
}

// Accepts a null actor and an empty thread slot, so the states can call it on their failure paths
// without checking first.
void StopAni(Actor* actor) {
  if (script::Thread* thread = actor != nullptr ? actor->scriptThreads[kInsertAniThread] : nullptr) thread->Stop();
}

}  // namespace

// Handlers are static and get the chara as an argument. They share one pattern: the frame where
// GetFramesInState() is 0 does the setup, later frames wait for the script and then finish. Setup
// code must stay behind that test, or it would run again while the script plays.
void Chara::InstallInsertStates() {
  stateMachine.states[kStateSupportAbility] = &StateSupportAbility;
  stateMachine.states[kStateSupportAbilityEnd] = &StateSupportAbilityEnd;
  stateMachine.states[kStateCoverEnd] = &StateCoverEnd;
  stateMachine.states[kStateInterruptSkill] = &StateInterruptSkill;
  stateMachine.states[kStateCounter] = &StateCounter;
  stateMachine.states[kStateReflect] = &StateReflect;
  stateMachine.states[kStateResurrectItem] = &StateResurrectItem;
  stateMachine.states[kStateDeathInterrupt] = &StateDeathInterrupt;
}

// Finds the script function by name under any owner and runs it to its end before returning. A
// missing function is logged and the caller carries on; without a script manager nothing happens
// at all.
void Chara::PauseFilterOff() {
  script::Manager* scripts = script::Manager::GetInstance();
  if (scripts == nullptr) return;
  uint32_t index = vrx::script::kNoFunction;
  vrx::script::Script* script = scripts->FindFunction("btlcom.AniBtlPauseFilterOff", nullptr, &index,
                                                      script::kOwnerKeyAny);
  if (script == nullptr || index == vrx::script::kNoFunction) {
    VRX_LOG(3, kMessageScriptFunctionInvalid, "btlcom.AniBtlPauseFilterOff");
    return;
  }
  scripts->CallFunctionSync(nullptr, nullptr, script, index, nullptr, 0);
}

// Keeps the target position, actor, list and current skill in one of two slots; an index of 2 or
// more is ignored. A slot holds a single context, so saving to it again before
// RestoreActionContext loses the first. The states here use slot 0, and any exit after the save
// has to restore it. The sub-targets are not part of the context.
void Chara::SaveActionContext(uint32_t index) {
  if (index >= 2) return;
  SavedActionContext& context = savedContexts[index];
  context.targetPos = targetPos;
  context.targetActor = targetActor;
  context.targets = targets;
  context.skill = currentSkill;
}

// Marks the insert as done and returns to the state underneath. States that leave through
// ChangeState do not pass here and must set `insertDone` themselves, as StateSupportAbilityEnd and
// StateResurrectItem do.
void Chara::FinishInsert() {
  insertDone = 1;
  stateMachine.PopState();
}

// Runs the row in `supportAbility`. The first frame settles the targets, and for a cover also
// rewrites the acting chara's target list, then picks the skill and starts the row's script. Later
// frames wait for the script and hand over to StateSupportAbilityEnd. Exits before
// SaveActionContext need no restore, since this chara's own targeting is still untouched there.
void Chara::StateSupportAbility(Chara* chara, float) {
  const void* row = chara->supportAbility;
  if (row == nullptr || chara->actor == nullptr) {
    chara->FinishInsert();
    return;
  }
  Manager* manager = Manager::GetInstance();
  SkipAction* skip = manager != nullptr ? manager->skipAction : nullptr;
  const uint32_t flags = AbilityField<uint32_t>(row, kAbilityFlags);
  if (chara->stateMachine.GetFramesInState() != 0) {
    // Skip input is read only while the script runs. Once it is idle, EndAction closes what
    // BeginAction opened, under the same row flag.
    if (IsAniThreadBusy(chara->actor)) {
      if ((flags & kAbilityFlagSkip) != 0 && skip != nullptr) skip->CheckInput(chara);
      return;
    }
    if ((flags & kAbilityFlagSkip) != 0 && skip != nullptr) skip->EndAction(chara);
    // Replaces this state instead of pushing another, so the stack keeps its depth and a single
    // pop in the end state is enough.
    chara->stateMachine.ChangeState(kStateSupportAbilityEnd);
    if (manager != nullptr) manager->lastSupportActor = chara;
    return;
  }
  // With no enemy standing the ability is dropped, its row is cleared and the pause filter is
  // turned off before the pop.
  if (manager == nullptr || !InsertEnemiesRemain(*manager)) {
    chara->supportAbility = nullptr;
    chara->insertDone = 1;
    PauseFilterOff();
    chara->stateMachine.PopState();
    return;
  }
  Actor* actor = chara->actor;
  actor->battleLook.displayMode = 0;
  actor->colorLayers.alphaTween.Set(1.0f);
  InsertStopTurn(actor);
  const uint8_t kind = AbilityField<uint8_t>(row, kAbilityKind);
  Chara* acting = manager->actingChara;
  // A charged skill's targets are aimed and collected again now, because the cover below is
  // matched against the acting chara's list. The flag records that this was done. An empty list
  // leaves nobody to cover.
  if (kind == kAbilityCover && acting != nullptr && acting->chargedSkill != nullptr) {
    acting->AimChargedSkill(acting->chargedSkill);
    acting->CollectTargets(acting->chargedSkill, acting->targetActor, acting->targets);
    acting->actionFlags |= ActionFlags::kChargeTargetsCollected;
    if (acting->targets.IsEmpty()) {
      chara->FinishInsert();
      return;
    }
  }
  vrx::FixedArray<Chara*, Manager::kMaxCharas> candidates;
  manager->CollectSupportTargets(chara, row, candidates);
  if (kind == kAbilityCover) {
    // Keeps the candidates the acting chara is really aiming at, then just the first of them. With
    // candidates B and C and acting targets C and D, only C is left. Without an acting chara no
    // candidate matches, the list ends up empty and the state finishes; past that exit a cover can
    // therefore use `acting` unchecked.
    vrx::FixedArray<Chara*, Manager::kMaxCharas> covered;
    for (Chara* candidate : candidates) {
      const bool targeted = acting != nullptr && std::any_of(acting->targets.begin(), acting->targets.end(),
                                                             [&](const TargetEntry& e) { return e.chara == candidate; });
      if (targeted) covered.Add(candidate);
    }
    candidates.Clear();
    if (!covered.IsEmpty()) candidates.Add(covered[0]);
  }
  if (candidates.IsEmpty()) {
    chara->FinishInsert();
    return;
  }
  if (kind == kAbilityCover) {
    Chara* covered = candidates[0];
    // Both places are noted before the script can move anyone. StateCoverEnd reads them back as
    // the home positions and headings.
    chara->coverReturnPos = actor->GetTransform()->position;
    chara->coverReturnYaw = actor->GetYaw();
    if (covered->actor != nullptr) {
      covered->coverReturnPos = covered->actor->GetTransform()->position;
      covered->coverReturnYaw = covered->actor->GetYaw();
    }
    // The coverer is taken out of the target list before it replaces the covered chara, so it is
    // not hit twice. If A covers B and the list is A, B, it becomes B and then A. In the other
    // order both entries would be A and both would be removed.
    RemoveTargets(acting->targets, chara);
    for (TargetEntry& entry : acting->targets) {
      if (entry.chara == covered) entry.chara = chara;
    }
    Manager::BattleLog(0, kLogCover, InsertStateText(actor->GetDisplayName()),
                       InsertStateText(covered->actor != nullptr ? covered->actor->GetDisplayName() : nullptr));
  }
  // Has to come before the target list is cleared below. The end state puts the context back, or
  // StateCoverEnd does after a cover.
  chara->SaveActionContext(0);
  chara->subTargetIndex = 0;
  if ((flags & kAbilityFlagSkip) != 0 && skip != nullptr) {
    skip->BeginAction(chara);
    skip->skipArmed = 1;
  }
  // Called with false, IsPlayerSide leaves guests out, so a guest's support ability does not count
  // towards the achievement.
  if (chara->IsPlayerSide(false)) {
    if (achievement::Manager* works = achievement::Manager::GetInstance()) {
      works->UpdateWork(kWorkSupportAbility, static_cast<int32_t>(chara->chrId));
    }
  }
  if ((flags & kAbilityFlagNoName) == 0) {
    chara->ShowActionName(nullptr, AbilityField<const char*>(row, kAbilityName));
  }
  chara->targets.Clear();
  // Adds each candidate once even if it was collected twice. The list cannot be empty here, since
  // an empty candidate list has already ended the state, so reading entry 0 below is valid.
  for (Chara* candidate : candidates) {
    const bool listed = std::any_of(chara->targets.begin(), chara->targets.end(),
                                    [&](const TargetEntry& e) { return e.chara == candidate; });
    if (!listed) chara->targets.Add(TargetEntry{candidate, 0, 0});
  }
  chara->targetActor = chara->targets[0].chara->actor;
  if (chara->targetActor != nullptr) chara->targetPos = chara->targetActor->GetTransform()->position;
  chara->SortTargets(kSortNearest, nullptr);
  const uint16_t skill = AbilityField<uint16_t>(row, kAbilitySkill);
  Object* holder = chara->GetObject();
  // Kinds 4, 5 and 9 look up the row's skill id in the table. Kinds 3 and 1 point at skills stored
  // inside the holder's battle object, so that pointer is valid only as long as the object is.
  // Anything else, a cover included, runs without a current skill.
  if (kind == kAbilityKindTableSkill[0] || kind == kAbilityKindTableSkill[1] || kind == kAbilityKindTableSkill[2]) {
    chara->currentSkill = FindTableRow(skill, kNoChara, datatable::kAnySkillKind);
  } else if (kind == kAbilityStrike && holder != nullptr) {
    chara->currentSkill = &holder->support.strikeSkill;
  } else if (kind == kAbilityFinishingBlow && holder != nullptr) {
    chara->currentSkill = &holder->support.finishingSkill;
  } else {
    chara->currentSkill = nullptr;
  }
  // Raises the push priority for the length of the action; StateSupportAbilityEnd sets it back
  // through UpdateColliderPriority.
  if (vrx::Collider* main = actor->GetMainCollider()) main->priority = kPushPriorityActing;
  if ((flags & kAbilityFlagCamera) != 0) InsertCameraTakesOver();
  if (chara->lookAtDriver != nullptr) chara->lookAtDriver->Stop();
  chara->reactionMachine.Reset(kReactionNone);
  chara->actionStartPos = actor->GetTransform()->position;
  if (Object* object = chara->GetObject()) object->actionHitCount = 0;
  // The result goes to a local because `targetPos` is also the input of the sweep. It starts as a
  // copy, so a sweep that writes nothing leaves the target position as it was.
  vmath::Vector3 swept = chara->targetPos;
  chara->SweepToward(swept, chara->targetPos);
  chara->targetPos = swept;
  const char* function = AbilityField<const char*>(row, kAbilityScript);
  script::Manager* scripts = script::Manager::GetInstance();
  uint32_t index = vrx::script::kNoFunction;
  vrx::script::Script* script = scripts != nullptr && function != nullptr
                                    ? scripts->FindFunction(function, nullptr, &index, script::kOwnerKeyAny)
                                    : nullptr;
  script::Thread* thread = actor->scriptThreads[kInsertAniThread];
  const uint32_t argument = vrx::script::Value::FromInt(AbilityField<uint8_t>(row, kAbilityArgument)).GetWord();
  // A script that cannot be started does not undo the setup. The thread is stopped and the error
  // logged, so the next frame can find it idle and go on to the end state as usual.
  if (script == nullptr || index == vrx::script::kNoFunction || thread == nullptr ||
      !thread->Call(script, index, &argument, 1)) {
    StopAni(actor);
    VRX_LOG(3, kMessageSupportScriptMissing, InsertStateText(function));
  }
  if (manager->battleVoice != nullptr) manager->battleVoice->RequestSupportAbility(kind, actor, nullptr);
}

// Waits until the skip action has stopped running, then closes the ability. A cover is not over
// yet: it changes to kStateCovering without restoring, so the saved context stays in slot 0 and
// the target list keeps the covered chara for StateCoverEnd. Other kinds restore the context,
// return to idle and pop.
void Chara::StateSupportAbilityEnd(Chara* chara, float) {
  const Manager* manager = Manager::GetInstance();
  if (manager != nullptr && manager->skipAction != nullptr && manager->skipAction->IsRunning()) return;
  if (chara->actor != nullptr) chara->actor->UpdateColliderPriority();
  // Read before `supportAbility` is cleared, because the kind still decides which way the state
  // leaves.
  const void* row = chara->supportAbility;
  chara->insertDone = 1;
  chara->supportAbility = nullptr;
  if (row != nullptr && AbilityField<uint8_t>(row, kAbilityKind) == kAbilityCover) {
    chara->stateMachine.ChangeState(kStateCovering);
    return;
  }
  chara->RestoreActionContext(0);
  // A chara interrupted while charging an art goes back to its charging idle, with 0.5 in place of
  // 0.2.
  const bool charging = chara->chargedSkill != nullptr && chara->chargedSkill->kind == kKindArts;
  chara->PlayIdleAnimation(charging ? 0.5f : 0.2f, charging, true);
  chara->stateMachine.PopState();
}

// Sends coverer and covered chara back to where they stood before the cover. The covered chara is
// found through entry 0 of the target list, so the homes are set on the first frame, and the saved
// context, which replaces that list, is restored only after the script.
void Chara::StateCoverEnd(Chara* chara, float) {
  Actor* actor = chara->actor;
  if (chara->stateMachine.GetFramesInState() != 0) {
    if (IsAniThreadBusy(actor)) return;
    chara->RestoreActionContext(0);
    chara->FinishInsert();
    return;
  }
  PauseFilterOff();
  chara->homePos = chara->coverReturnPos;
  chara->homeRot = vmath::Quat::RotationY(chara->coverReturnYaw);
  if (!chara->targets.IsEmpty() && chara->targets[0].chara != nullptr) {
    Chara* covered = chara->targets[0].chara;
    covered->homePos = covered->coverReturnPos;
    covered->homeRot = vmath::Quat::RotationY(covered->coverReturnYaw);
  }
  if (actor == nullptr || !actor->PlayAni(kInsertAniThread, "btlsupport.AniBtlSupportCoverEnd", 0.0f, 1.0f,
                                          kInsertAniFlags)) {
    StopAni(actor);
  }
}

// Plays `insertSkill` around the chara's current action. The first frame saves the context,
// collects targets and starts the skill's script; after it ends, the turn delay is set and the
// context restored.
void Chara::StateInterruptSkill(Chara* chara, float) {
  Actor* actor = chara->actor;
  Manager* manager = Manager::GetInstance();
  if (chara->stateMachine.GetFramesInState() != 0) {
    if (IsAniThreadBusy(actor)) return;
    // Has to run before RestoreActionContext, which puts back the old `currentSkill`; the delay
    // belongs to the interrupt. The action bar may replace the value through the pointer, and a
    // result of 0 or less leaves `atDelay` unchanged.
    float delay = chara->ComputeDelay(chara->currentSkill, false, true, nullptr);
    if (manager != nullptr && manager->atBar != nullptr) manager->atBar->GetFixedOrderDelay(chara->chrId, &delay);
    if (delay > 0.0f) chara->atDelay = delay;
    chara->RestoreActionContext(0);
    chara->aiInterruptSkill = nullptr;
    chara->FinishInsert();
    return;
  }
  // A dead chara may act only with a skill kept in `aiInterruptSkill`, the one
  // PrepareInterruptSkill chooses for its fall. If it died while another interrupt was waiting,
  // the insert ends here, before anything was saved.
  if (InsertStateDead(chara) && chara->aiInterruptSkill == nullptr) {
    chara->FinishInsert();
    return;
  }
  PauseFilterOff();
  InsertStopTurn(actor);
  if (Manager* manager = Manager::GetInstance()) manager->DestroyDummyCharas();
  if (actor != nullptr) actor->battleLook.displayMode = 0;
  chara->SaveActionContext(0);
  const datatable::SkillParam* skill = chara->insertSkill;
  chara->currentSkill = skill;
  chara->subTargetIndex = 0;
  chara->targets.Clear();
  chara->subTargets.Clear();
  TargetList found;
  if (actor != nullptr && skill != nullptr) {
    const vmath::Vector3 position = actor->GetTransform()->position;
    TurnAreaInfo area;
    chara->ComputeSkillArea(area, skill, nullptr, position, position);
    chara->ApplySkillArea(skill, area);
    // Targets are gathered around `interruptSource` when there is one, otherwise around the chara
    // itself, while the skill area above is computed from the chara's own position.
    const Actor* around = chara->interruptSource != nullptr ? chara->interruptSource->actor : actor;
    chara->CollectTargets(skill, around, found);
  }
  // Being without targets stops only skills with the kInterruptNeedsTargets letter; others run
  // with an empty list. The context was saved above, so this exit has to restore it.
  if (skill == nullptr || ((skill->letters & kInterruptNeedsTargets) != 0 && found.IsEmpty())) {
    chara->insertDone = 1;
    chara->RestoreActionContext(0);
    chara->stateMachine.PopState();
    return;
  }
  if (skill->kind == kInterruptKindNamed) chara->ShowActionName(skill, nullptr);
  chara->targets = found;
  if ((skill->letters & kInterruptFramesUser) != 0) InsertCameraTakesOver();
  if (skill->kind != kInterruptKindKeepsLook && chara->lookAtDriver != nullptr) chara->lookAtDriver->Stop();
  if (actor == nullptr || !actor->PlayAni(kInsertAniThread, InsertStateText(skill->string144), 0.0f, 1.0f,
                                          kInsertAniFlags)) {
    StopAni(actor);
  }
}

// Answers `counterTarget` with a counter built in `counterSkillBuffer`. The setup mirrors
// TryCounterAttack, which tested the reach before queuing this: a counter skill without an owner
// borrows its shape and range from the normal attack, one with an owner uses its own.
void Chara::StateCounter(Chara* chara, float) {
  Actor* actor = chara->actor;
  if (chara->stateMachine.GetFramesInState() != 0) {
    // The script can end the counter early by raising kEndedByScript, even while its thread is
    // still busy. The flag is cleared on the way out so that it does not end the next counter too.
    if ((chara->actionFlags & ActionFlags::kEndedByScript) == 0 && IsAniThreadBusy(actor)) return;
    chara->actionFlags = (chara->actionFlags & ~ActionFlags::kEndedByScript) | ActionFlags::kReplayWaitOnce;
    FadeSceneColor(1.0f);
    chara->RestoreActionContext(0);
    chara->FinishInsert();
    return;
  }
  PauseFilterOff();
  InsertStopTurn(actor);
  chara->SaveActionContext(0);
  const datatable::SkillParam* attack = chara->GetAttackSkill();
  const datatable::SkillParam* counter = chara->FindCounterSkill();
  datatable::SkillParam* copy = chara->counterSkillBuffer;
  // Leaves the state without a counter. Stopping the thread lets a later frame see it idle and
  // take the normal way out, which restores the context saved above.
  if (attack == nullptr || counter == nullptr || copy == nullptr || actor == nullptr) {
    StopAni(actor);
    return;
  }
  *copy = *counter;
  // Changes go to the copy, so the table's row stays as it is. The animation is still taken from
  // the counter row; only shape, ranges and effects come from the attack.
  if (counter->chrId == datatable::kNoSkillOwner) {
    copy->targetShape = attack->targetShape;
    copy->value36 = attack->value36;
    copy->rangeRadius = attack->rangeRadius;
    copy->rangeAngle = attack->rangeAngle;
    std::copy(std::begin(attack->effects), std::end(attack->effects), std::begin(copy->effects));
  }
  // Blanks the effects whose skill type lacks bit 0x20 and keeps the slots in place. An effect of
  // type 0x21 stays, for instance, while one of type 0x1 is reset to an empty effect.
  for (datatable::SkillEffect& effect : copy->effects) {
    if ((datatable::FindSkillTypeByEffect(effect.id) & kCounterEffectType) == 0) effect = datatable::SkillEffect{};
  }
  chara->currentSkill = copy;
  if (chara->lookAtDriver != nullptr) chara->lookAtDriver->Stop();
  chara->subTargetIndex = 0;
  chara->targets.Clear();
  chara->subTargets.Clear();
  if (chara->counterTarget != nullptr) chara->targets.Add(TargetEntry{chara->counterTarget, 0, 0});
  if (Object* object = chara->GetObject()) object->actionHitCount = 0;
  if (!actor->PlayAni(kInsertAniThread, InsertStateText(counter->string144), 0.0f, 1.0f, kInsertAniFlags)) {
    StopAni(actor);
  }
  fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  if (field != nullptr && field->effects != nullptr) field->effects->PlayAuto(kEffectCounter, nullptr, 0, 0.0f);
  FadeSceneColor(kCounterDim);
  // Clears a flag left from before, which would otherwise end the counter on its next frame
  // without waiting for the script.
  chara->actionFlags &= ~ActionFlags::kEndedByScript;
  const Manager* manager = Manager::GetInstance();
  // Guests earn no bonus, and kFlagNoTacticalBonus turns it off for the battle. Without a battle
  // manager the bonus is still given.
  if (chara->IsPlayerSide(false) && (manager == nullptr || (manager->flags & Manager::kFlagNoTacticalBonus) == 0)) {
    if (savedata::Manager* save = savedata::Manager::GetInstance()) {
      save->AddTacticalBonus(kTacticalBonusCounter, save->NextTacticalBonusProgress(kTacticalBonusCounter));
    }
  }
  VRX_LOG(0, kLogCounter, InsertStateText(actor->GetDisplayName()));
}

// Turns the hits recorded on the battle object into a target list and plays the reflection skill
// at them. `actionFinished` is 0 from the first frame until the script is over, then 1.
void Chara::StateReflect(Chara* chara, float) {
  Actor* actor = chara->actor;
  if (chara->stateMachine.GetFramesInState() != 0) {
    if (IsAniThreadBusy(actor)) return;
    chara->RestoreActionContext(0);
    chara->actionFinished = 1;
    chara->FinishInsert();
    return;
  }
  PauseFilterOff();
  InsertStopTurn(actor);
  Manager::BattleLog(0, kLogReflect, InsertStateText(actor != nullptr ? actor->GetDisplayName() : nullptr));
  chara->SaveActionContext(0);
  const datatable::SkillParam* skill = FindTableRow(kSkillReflect, kNoChara, datatable::kAnySkillKind);
  chara->currentSkill = skill;
  chara->subTargetIndex = 0;
  chara->targets.Clear();
  chara->subTargets.Clear();
  Object* object = chara->GetObject();
  if (object != nullptr) {
    // The recorded count is capped to the array's size, so a larger count never reads past the
    // last stored hit.
    const uint32_t count = std::min(object->receivedHitCount, Object::kMaxReceivedHits);
    for (uint32_t i = 0; i < count; ++i) {
      const Object* attacker = object->receivedHits[i].attacker;
      Chara* source = attacker != nullptr && attacker->GetChara() != nullptr ? attacker->GetChara()->battleChara : nullptr;
      // Attackers without a battle chara, removed ones and dead ones are left out, and the check
      // below lists the rest once: hits from A, A and B give the targets A and B.
      if (source == nullptr || source->GetState() == kStateRemoved || InsertStateDead(source)) continue;
      const bool listed = std::any_of(chara->targets.begin(), chara->targets.end(),
                                      [&](const TargetEntry& e) { return e.chara == source; });
      if (!listed) chara->targets.Add(TargetEntry{source, 0, 0});
    }
    // The hits are used up here, so a later reflection starts from newly recorded ones.
    object->receivedHitCount = 0;
  }
  if (skill == nullptr || actor == nullptr ||
      !actor->PlayAni(kInsertAniThread, InsertStateText(skill->string144), static_cast<float>(chara->reflectIndex),
                      1.0f, 0)) {
    StopAni(actor);
  }
  if (skill != nullptr) chara->ShowActionName(skill, nullptr);
  chara->actionFinished = 0;
}

// Runs the revive script on the battle script thread, not on Ani thread 0, and uses up the item
// once that thread is idle. If the script cannot be started the error is logged and the item is
// still used on a later frame. The state leaves by changing to idle instead of popping, so it sets
// `insertDone` itself.
void Chara::StateResurrectItem(Chara* chara, float) {
  if (chara->stateMachine.GetFramesInState() == 0) {
    script::Manager* scripts = script::Manager::GetInstance();
    if (scripts == nullptr ||
        !scripts->RunFunctionOnThread(0xF0 + static_cast<uint32_t>(script::ThreadId::kBtl0),
                                      "btlcom.AniBtlOnceResurectItem", chara->actor, nullptr, nullptr, 0)) {
      VRX_LOG(3, kMessageScriptFunctionInvalid, "btlcom.AniBtlOnceResurectItem");
    }
    return;
  }
  const script::Thread* thread = InsertBtlThread();
  if (thread != nullptr && thread->GetRunState() != 0) return;
  chara->UseOnceReviveItem();
  chara->insertDone = 1;
  chara->defeatTurn = -1;
  const Manager* manager = Manager::GetInstance();
  if (manager == nullptr || manager->battleFinished == 0) chara->stateMachine.ChangeState(kStateIdle);
}

// Returns the first item, in the order GetEquipIds lists them, with the once-revive effect in any
// of its effect slots. The id buffer has room for the equipment and quartz slots together. Null if
// no such item is worn or if the status or item table is absent; a result that is not null
// therefore proves that both exist, which UseOnceReviveItem relies on.
const datatable::ItemTableData* Chara::FindOnceReviveItem() const {
  const Object* object = GetObject();
  const Status* status = object != nullptr ? object->GetStatus() : nullptr;
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  const datatable::ItemTable* items = tables != nullptr ? tables->GetItemTable() : nullptr;
  if (status == nullptr || items == nullptr) return nullptr;
  uint32_t ids[Status::kEquipSlotCount + Status::kQuartzSlotCount] = {};
  const uint32_t count = status->GetEquipIds(ids, Status::kEquipSlotCount + Status::kQuartzSlotCount);
  for (uint32_t i = 0; i < count; ++i) {
    const datatable::ItemTableData* item = items->FindItem(ids[i]);
    if (item != nullptr && std::any_of(std::begin(item->effects), std::end(item->effects),
                                       [](const datatable::ItemEffect& e) { return e.id == kEffectOnceRevive; })) {
      return item;
    }
  }
  return nullptr;
}

void Chara::UseOnceReviveItem() {
  const datatable::ItemTableData* item = FindOnceReviveItem();
  Object* object = GetObject();
  if (item == nullptr || object == nullptr) return;
  Status* status = object->GetStatus();
  // The first slot of each list that holds the item is emptied, no other.
  uint32_t* equip = std::find(std::begin(status->equip), std::end(status->equip), item->id);
  if (equip != std::end(status->equip)) *equip = 0;
  uint32_t* quartz = std::find(std::begin(status->quartz), std::end(status->quartz), item->id);
  if (quartz != std::end(status->quartz)) *quartz = 0;
  // Comes after the slots are emptied, so the parameters no longer include the item, and before
  // its skill is applied. `item` points into the item table, not into a slot, and stays usable.
  status->UpdateParams(actor != nullptr ? actor->statusParam : nullptr, true);
  const datatable::ItemTable* items = datatable::Manager::GetInstance()->GetItemTable();
  // The chara applies the item's skill to itself. Only the first row with this item id is used,
  // even if the table has more.
  for (const datatable::ItemSkillParam& row : items->GetItemSkills()) {
    if (row.itemId == item->id) {
      object->ApplySkillHit(object, &row.skill, 0, -1, 0.0f, 0, 0);
      break;
    }
  }
}

// Shows the scripted fall. It changes neither targets nor skill, so it saves and restores no
// context. After the script it sets kDefeatShown and `actionFinished` before popping.
void Chara::StateDeathInterrupt(Chara* chara, float) {
  Actor* actor = chara->actor;
  if (chara->stateMachine.GetFramesInState() != 0) {
    if (IsAniThreadBusy(actor)) return;
    chara->actionFlags |= ActionFlags::kDefeatShown;
    chara->actionFinished = 1;
    chara->FinishInsert();
    return;
  }
  PauseFilterOff();
  InsertStopTurn(actor);
  if (const Manager* manager = Manager::GetInstance(); manager != nullptr && manager->camera != nullptr) {
    manager->camera->SetCharaTurnBeginCamera(chara);
  }
  if (actor == nullptr || !actor->PlayAni(kInsertAniThread, "AniBtlDead", 0.3f, 1.0f, 0)) StopAni(actor);
}

}  // namespace tenvo::battle
