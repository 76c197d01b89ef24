// The battle chara's turn: the command phase, the start of the action with its refusals and
// preludes, and the states that rest between turns or end a turn without an action.
#include <cfloat>

#include "battle/combat/battle_condition.h"
#include "battle/manager/battle_hud.h"
#include "battle/manager/battle_manager.h"
#include "battle/manager/battle_target_cursor.h"
#include "battle/combat/battle_object.h"
#include "battleflow/camera/battleflow_camera_controller.h"
#include "battleflow/atbar/battleflow_at_bar.h"
#include "battleflow/chara/battleflow_chara.h"
#include "battleflow/turn/battleflow_presentation.h"
#include "chara/actor/chara_actor.h"
#include "core/collision/collision_collider.h"
#include "core/debug/debug_print.h"
#include "core/script/script_value.h"
#include "core/text/vrx_hash.h"
#include "datatable/manager/datatable_manager.h"
#include "fieldmap/camera/fieldmap_camera_controller.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "fieldmap/player/fieldmap_player.h"
#include "script/manager/script_manager.h"
#include "script/manager/script_thread.h"

namespace tenvo::battle {
namespace {

// The camera turns to the acting chara over this before its action.
constexpr float kPreActionFocusTime = 0.5f;
// Condition types: crafts sealed, arts sealed, sides exchanged.
constexpr uint32_t kConditionSealCrafts = 6;
constexpr uint32_t kConditionSealArts = 7;
constexpr uint32_t kConditionConfused = 9;
// The bit a sealing condition gets when it refuses an action.
constexpr uint32_t kConditionRefusedBit = 0x1;
// A skill of this kind keeps the look-at driver running.
constexpr uint8_t kKindKeepsLook = 5;
// A single-target skill aims at its target's place.
constexpr uint16_t kShapeSingle = 0x1;
// The chara flag the idle state clears.
constexpr uint32_t kCharaFlagActing = 0x4;
// The hit record of a skipped turn.
constexpr int32_t kHitSkippedTurn = 41;
// An upper limit, not a fixed delay: StateCannotAct goes on earlier when the camera settles, and
// goes on at stateCounter 2.0 even if it never does.
constexpr float kCannotActWait = 2.0f;
constexpr float kCannotActTextTime = 0.5f;
constexpr char kTextCannotAct[] = "TXT_BTL_CONDITION_INFO_CAN_ACTION";
constexpr float kSkipTurnWait = 1.5f;
// Marks an unused prelude slot in EnterActionState, which pushes nothing for it.
constexpr int32_t kNoPrelude = -1;
constexpr uint32_t kAttackMoveFlags = 14;
constexpr int32_t kLogLevelCommand = 0;

// Falls back to an empty string for a missing skill or name, so the command log gets a valid
// string to print.
const char* NameOf(const datatable::SkillParam* skill) {
  return skill != nullptr && skill->name != nullptr ? skill->name : "";
}

script::Thread* BattleThread() {
  const script::Manager* scripts = script::Manager::GetInstance();
  return scripts != nullptr ? scripts->GetNamedThread(static_cast<uint32_t>(script::ThreadId::kBtl0)) : nullptr;
}

// A missing thread counts as idle. StateCannotAct and StateSkipTurn wait on this before ending the
// turn, so answering false there would hold the turn open for good.
bool BattleThreadIdle() {
  const script::Thread* thread = BattleThread();
  return thread == nullptr || thread->GetRunState() == 0;
}

// With no manager there is nothing to wait for, so the queue counts as empty and StatePreAction
// goes straight on to the action.
bool InsertQueueEmpty() {
  const Manager* manager = Manager::GetInstance();
  return manager == nullptr || manager->insertQueue.IsEmpty();
}

// Whether a sealing condition refuses the skill; the refusing entry is marked and its type
// becomes the list's blocking type.
bool SealRefuses(ConditionList& conditions, const datatable::SkillParam& skill) {
  // The first match in list order wins and the rest stay unmarked. Suspended entries neither
  // refuse nor get the mark. A craft seal covers the whole range of kinds from kKindCraft to
  // kKindSCraft, both ends included, while an arts seal covers one kind only.
  for (ConditionEntry& entry : conditions.entries) {
    if (entry.suspended != 0) continue;
    const bool crafts = entry.type == kConditionSealCrafts && skill.kind >= Chara::kKindCraft &&
                        skill.kind <= Chara::kKindSCraft;
    const bool arts = entry.type == kConditionSealArts && skill.kind == Chara::kKindArts;
    if (!crafts && !arts) continue;
    entry.flags |= kConditionRefusedBit;
    // StateCannotAct reads this type later to choose the script animation that shows why the chara
    // can't act.
    conditions.blockingTypes = entry.type;
    return true;
  }
  return false;
}

}  // namespace

// All three must hold: the player's side, no AI control, and bit 0x80 of controlFlags clear.
// Confusion isn't looked at here, so callers that care about it test the condition themselves.
bool Chara::IsPlayerControlled() const {
  return IsPlayerSide(true) && aiControlled == 0 && (controlFlags & 0x80) == 0;
}

// The reserve and command-ready slots share one handler, because both only wait while watching for
// death or stun. The two hooks serve every state change of this machine, not just the states
// filled in here.
void Chara::InstallTurnStates() {
  stateMachine.states[kStateIdle] = &StateIdle;
  stateMachine.states[kStateReserve] = &StateCheckOnly;
  stateMachine.states[kStateCommandReady] = &StateCheckOnly;
  stateMachine.states[kStateWaitInsertQueue] = &StateWaitInsertQueue;
  stateMachine.states[kStateCommand] = &StateCommand;
  stateMachine.states[kStateHold] = &StateHold;
  stateMachine.states[kStatePreAction] = &StatePreAction;
  stateMachine.states[kStatePass] = &StatePass;
  stateMachine.states[kStateCannotAct] = &StateCannotAct;
  stateMachine.states[kStateSkipTurn] = &StateSkipTurn;
  stateMachine.states[kStateWaitCamera] = &StateWaitCamera;
  stateMachine.onEnter = &OnStateChanged;
  stateMachine.onRequest = &OnStateChangeRequest;
}

void Chara::OnStateChanged(Chara* chara, int32_t, int32_t next) {
  // A knock-down has to outlast the change to idle, because StateIdle reads the reaction to decide
  // whether the chara is still held down. Any other new state starts with the reaction reset.
  if (next == kStateIdle || next == kStateCharging || next == kStateStun) return;
  chara->reactionMachine.Reset(0);
}

void Chara::OnStateChangeRequest(Chara* chara, int32_t current, int32_t) {
  // This only logs that an interrupt skill is being left before insertDone was set; it doesn't
  // hold the change back.
  if (current == kStateInterruptSkill && chara->insertDone == 0) VRX_LOG(3, kMessageInterruptSkillCut);
}

// Opens the turn with one of three results: a pass, the command state, or an S-break that can't be
// made. The first and last set only commandKind and leave the state machine where it is.
void Chara::BeginCommand() {
  commandKind = CommandKind::kNone;
  // Healing an ally gives the equipment's CP once per turn.
  if (Object* object = GetObject()) object->passive.healTriggers.Clear();
  if (actor != nullptr && actor->HasAniFunction("OnTurnBattleCommandBegin")) {
    actor->CallAniFunctionSync("OnTurnBattleCommandBegin");
  }
  if (!CanTakeTurn()) {
    commandKind = CommandKind::kPass;
  } else if (sbreakTurn == 0 || !IsPlayerControlled()) {
    stateMachine.ChangeState(kStateCommand);
  } else {
    // The S-break goes ahead when it reaches somebody and can be paid.
    int32_t cost[2] = {0, 0};
    const Object* object = GetObject();
    GetSkillCost(sbreakSkill, cost);
    const Manager* manager = Manager::GetInstance();
    vrx::FixedArray<chara::Actor*, Manager::kMaxCharas> reached;
    if (sbreakSkill != nullptr && manager != nullptr) {
      manager->CollectActorsInRange(actor, sbreakSkill, sbreakSkill->letters, sbreakSkill->targetShape, FLT_MAX,
                                    reached, nullptr);
    }
    // Having exactly the cost is enough: a cost of 100 CP passes with 100 CP left and fails with
    // 99. CP and EP must both suffice, and at least one actor must be reached.
    if (!reached.IsEmpty() && object != nullptr && cost[0] <= object->GetParam(Object::kParamCp) &&
        cost[1] <= object->GetParam(Object::kParamEp)) {
      stateMachine.ChangeState(kStateCommand);
    } else {
      commandKind = CommandKind::kSBreakImpossible;
    }
  }
  if (Object* object = GetObject()) object->UpdateSCraftRatio();
}

// Copies the AI's finished decision into the same fields the HUD path uses, so the rest of the
// turn needn't know who chose. StateCommand calls it only once the AI's own machine is back at
// idle.
void Chara::TakeAiDecision() {
  const BattleAI::Decision& decision = ai->decision;
  currentSkill = decision.skill;
  commandKind = static_cast<CommandKind>(decision.actionKind);
  route = decision.route;
  targets.Clear();
  for (const TargetEntry& entry : decision.targets) targets.Add(entry);
  // The first target gives the actor to aim at. An empty list, or a first entry without a chara,
  // leaves none, and targetPos then stays as the AI decided it.
  targetActor = !targets.IsEmpty() && targets[0].chara != nullptr ? targets[0].chara->actor : nullptr;
  targetPos = decision.targetPos;
  // kNone means "still choosing" to StateCommand, so an undecided AI would keep the turn waiting.
  // The pass also needs a skill, because StartAction refuses an action whose currentSkill is null.
  if (commandKind == CommandKind::kNone) {
    commandKind = CommandKind::kPass;
    currentSkill = FindSkill(kSkillWait);
  }
}

// Runs every frame until a command is there. The first frame prepares the field and clears the
// last choice; after that the command comes from the HUD or the AI, and kNone simply means trying
// again next frame.
void Chara::StateCommand(Chara* chara, float) {
  const bool entering = chara->stateMachine.GetFramesInState() == 0;
  const Object* object = chara->GetObject();
  if (entering) {
    // The chara choosing its command gives way to everyone else.
    if (chara->actor != nullptr) {
      if (vrx::Collider* main = chara->actor->GetMainCollider()) main->priority = kPushPriorityCommand;
    }
    if (chara->actor != nullptr && (chara->actor->charaFlags & chara::Actor::kCharaFlagDisable) != 0) {
      VRX_LOG(3, kMessageCharaDisabled, static_cast<int>(chara->chrId), chara->actor->GetDisplayName());
    }
    if (chara->IsPlayerControlled()) {
      if (fieldmap::Manager* field = fieldmap::Manager::GetInstance()) {
        field->fieldCamera.controlFlags &= ~fieldmap::CameraController::kInactive;
        field->player.states.ChangeState(fieldmap::Player::kStateBattleWait);
      }
      chara->ApplyBattleColliderWords();
      if (Manager* battles = Manager::GetInstance()) {
        battles->targetCursor.SetupSkillTargets(chara, chara->GetAttackSkill());
      }
      chara->ShowSkillAreas();
    }
    // Choices of the previous turn must not leak into this one. A leftover chargedSkill in
    // particular would send StartAction straight to kStateArtsBegin, whatever command was chosen.
    chara->route = FindRouteResult{};
    chara->currentSkill = nullptr;
    chara->targetActor = nullptr;
    chara->chargedSkill = nullptr;
    chara->subTargetIndex = 0;
  }
  const Manager* manager = Manager::GetInstance();
  // A player's chara listens to the HUD only while every one of these holds. When confused, or
  // when the manager hands the player's side to the AI, it falls through to the AI branch below.
  const bool fromHud = chara->IsPlayerControlled() && object != nullptr &&
                       !object->conditions.Has(kConditionConfused) && manager != nullptr &&
                       (manager->flags & Manager::kFlagPlayerSideByAi) == 0 && manager->hud != nullptr &&
                       manager->hud->takesCommands;
  if (fromHud) {
    const Hud::Command& command = manager->hud->command;
    // A chara that died while choosing passes, whatever the HUD holds.
    chara->commandKind = object->IsDead() ? CommandKind::kPass : static_cast<CommandKind>(command.kind);
    chara->currentSkill = command.skill;
    if (chara->commandKind != CommandKind::kNone) {
      if (fieldmap::Manager* field = fieldmap::Manager::GetInstance()) field->player.EnterBattleIdle();
    }
  } else if (chara->ai != nullptr) {
    auto& thinking = chara->ai->states;
    // The AI is idle before it starts as well as after it ends. Leaving here on the first frame
    // keeps its old decision from being taken as the new one.
    if (entering) {
      thinking.ChangeState(BattleAI::kStateThink);
      return;
    }
    // The requested state counts too: a change to thinking that is still pending would otherwise
    // look like thinking that has finished.
    if (thinking.GetCurrentState() != BattleAI::kStateIdle || thinking.GetRequestedState() != BattleAI::kStateIdle) {
      return;
    }
    chara->TakeAiDecision();
  }
  // Giving the turn back goes to idle and never reaches kStateCommandReady.
  if (chara->commandKind == CommandKind::kGiveBack) {
    chara->HideSkillAreas();
    chara->stateMachine.ChangeState(kStateIdle);
  } else if (chara->commandKind != CommandKind::kNone) {
    // The target may have moved since it was picked, so the aim is taken from where it stands now.
    if (chara->currentSkill != nullptr && (chara->currentSkill->targetShape & kShapeSingle) != 0 &&
        chara->targetActor != nullptr) {
      chara->targetPos = chara->targetActor->GetTransform()->position;
    }
    chara->stateMachine.ChangeState(kStateCommandReady);
  }
}

// The stack runs last in, first out, so the second prelude plays before the first and the action
// comes last. With kStateArtsBegin, kStatePreAction and kStateWaitCamera the chara waits for the
// camera, runs the pre-action, then begins the arts.
void Chara::EnterActionState(int32_t state, int32_t prelude, int32_t secondPrelude) {
  stateMachine.Reset(state);
  if (prelude != kNoPrelude) stateMachine.PushState(prelude);
  if (secondPrelude != kNoPrelude) stateMachine.PushState(secondPrelude);
}

// Turns the chosen command into states. The checks go in a fixed order: refusal, then a skill
// already charged, then death, and only then the cast delay and the switch on commandKind.
void Chara::StartAction() {
  actionFlags &= ~ActionFlags::kPerAction;
  actionFinished = 0;
  sbreakTurn = 0;
  skipConditionStep = 0;
  Manager* manager = Manager::GetInstance();
  Object* object = GetObject();
  // The player's route was laid while it chose; where the others stand now may differ.
  if (IsPlayerControlled() && (object == nullptr || !object->conditions.Has(kConditionConfused)) &&
      routeSkill != nullptr && routeSkill == currentSkill && manager != nullptr) {
    route = manager->SetupAttackRoute(routeSkill, this, routeTarget, nullptr, &routeTargetPos, true);
  }
  const datatable::SkillParam* skill = currentSkill;
  if (skill != nullptr) {
    VRX_LOG(kLogLevelCommand, kLogCommand, actor != nullptr ? actor->GetDisplayName() : "", NameOf(skill),
            static_cast<int>(skill->driveTime), static_cast<int>(skill->stiffnessTime));
  }
  if (actor != nullptr && actor->HasAniFunction("OnTurnBattleCommandEnd")) {
    actor->CallAniFunctionSync("OnTurnBattleCommandEnd");
  }
  if (lookAtDriver != nullptr && (skill == nullptr || skill->kind != kKindKeepsLook)) lookAtDriver->Stop();
  // Cleared before the seals are tested, so StateCannotAct sees a type only if a seal refused this
  // very action. A refusal for another reason leaves it at 0.
  if (object != nullptr) object->conditions.blockingTypes = 0;

  // The null test must stay first, because SealRefuses takes the skill by reference. SealRefuses
  // also marks the entry it finds, so it is more than a question.
  const bool refused =
      skill == nullptr || (object != nullptr && SealRefuses(object->conditions, *skill)) || !CanTakeTurn();
  if (refused) {
    actionFlags |= ActionFlags::kRefusedByCondition | ActionFlags::kCannotTakeTurn;
    if (chargedSkill != nullptr) CancelAria(false, 0);
    EnterActionState(kStateCannotAct, kNoPrelude, kNoPrelude);
    return;
  }
  // The cast time has already been served, so no delay is worked out again and the arts begin
  // after the two preludes.
  if (chargedSkill != nullptr) {
    HideSkillAreas();
    EnterActionState(kStateArtsBegin, kStatePreAction, kStateWaitCamera);
    return;
  }
  if (object != nullptr && object->IsDead()) {
    // The action is closed before the machine is reset, so kStateDying is the state that stands at
    // the end.
    EndAction(false);
    EnterActionState(kStateDying, kNoPrelude, kNoPrelude);
    return;
  }
  bool zeroed = false;
  float cast = ComputeDelay(skill, skill->driveTime != 0, true, &zeroed);
  if (manager != nullptr && manager->atBar != nullptr) manager->atBar->GetFixedOrderDelay(chrId, &cast);
  // Three ways to skip the charge: the skill has no driveTime, ComputeDelay reports the delay as
  // zeroed, or the delay left is not above 0. The AT bar gets cast by pointer just before, so a
  // driveTime of 20 can still end up instant.
  const bool instant = skill->driveTime == 0 || zeroed || cast <= 0.0f;

  // Every branch starts from a reset machine, so its action state runs after its preludes.
  switch (commandKind) {
    case CommandKind::kDefend:
      HideSkillAreas();
      // Waiting is chosen as a defend command with the wait skill, and it ends the turn without
      // the pre-action.
      if (skill->id == kSkillWait) {
        EnterActionState(kStatePass, kNoPrelude, kNoPrelude);
      } else {
        EnterActionState(kStateDefend, kStatePreAction, kNoPrelude);
      }
      break;
    case CommandKind::kAttack:
    case CommandKind::kCraft:
    case CommandKind::kSBreakCraft:
      if (commandKind == CommandKind::kAttack && actor != nullptr) {
        actor->PlayAni(0, "btlcom.AniBtlAttackMoveStart", 0.0f, 1.0f, kAttackMoveFlags);
      }
      if (instant) {
        HideSkillAreas();
        EnterActionState(kStateExecSkill, kStatePreAction, kNoPrelude);
      } else {
        EnterActionState(kStateCharge, kStateWaitCamera, kNoPrelude);
      }
      break;
    case CommandKind::kMove:
      EnterActionState(kStateExecSkill, kStatePreAction, kNoPrelude);
      break;
    case CommandKind::kArts:
      EnterActionState(instant ? kStateArtsBegin : kStateCharge, instant ? kStatePreAction : kStateWaitCamera,
                       kNoPrelude);
      break;
    case CommandKind::kItem:
      HideSkillAreas();
      EnterActionState(kStateItem, kStatePreAction, kNoPrelude);
      break;
    case CommandKind::kSBreakImpossible:
      HideSkillAreas();
      EnterActionState(kStateSkipTurn, kNoPrelude, kNoPrelude);
      break;
    // kPass has no case of its own and lands here, as does any kind not listed above.
    default:
      HideSkillAreas();
      EnterActionState(kStatePass, kNoPrelude, kNoPrelude);
      break;
  }
  // Only the switch path clears the command here. The early returns above leave it set until
  // BeginCommand.
  commandKind = CommandKind::kNone;
}

void Chara::StatePreAction(Chara* chara, float) {
  Manager* manager = Manager::GetInstance();
  if (chara->stateMachine.GetFramesInState() == 0 && manager != nullptr) {
    if (manager->camera != nullptr && manager->actingChara != nullptr) {
      manager->camera->FocusChara(manager->actingChara, false, kPreActionFocusTime);
    }
    // This has to come before the queue is tested, so that anything it inserts is waited for. Both
    // run on the first frame only.
    manager->RunPreAction();
  }
  if (!InsertQueueEmpty()) {
    // StateWaitInsertQueue then does the pop in this state's place once the queue is empty.
    chara->stateMachine.ChangeState(kStateWaitInsertQueue);
  } else {
    chara->stateMachine.PopState();
  }
}

void Chara::StateWaitInsertQueue(Chara* chara, float) {
  if (InsertQueueEmpty()) chara->stateMachine.PopState();
}

// Rests between turns and brings back the wait animation, putting it off while a knock-down or
// get-up still plays.
void Chara::StateIdle(Chara* chara, float) {
  const int32_t reaction = chara->reactionMachine.GetCurrentState();
  const bool heldDown = reaction == Chara::kReactionKnockDown || reaction == Chara::kReactionGetUp;
  const Object* object = chara->GetObject();
  if (chara->stateMachine.GetFramesInState() == 0) {
    if (chara->actor != nullptr) {
      chara->actor->SetCharaFlags(chara->actor->charaFlags & ~kCharaFlagActing);
      chara->actor->UpdateColliderPriority();
    }
    // A dead or stunned chara keeps its pose. One that is held down gets a flag instead, and the
    // block below plays the animation once it is up.
    if ((object == nullptr || !object->IsDead()) && !chara->IsStunned()) {
      if (heldDown) {
        chara->actionFlags |= ActionFlags::kReplayWaitAfterKnockDown;
      } else {
        chara->PlayIdleAnimation(0.2f, (chara->actionFlags & ActionFlags::kReplayWaitAtIdle) != 0, true);
        chara->actionFlags &= ~ActionFlags::kReplayWaitAtIdle;
      }
    }
  }
  // At most one replay happens per frame, and the knock-down one goes first. The other flag stays
  // set until the animation thread is free, so its replay is delayed rather than lost.
  if (!heldDown) {
    if ((chara->actionFlags & ActionFlags::kReplayWaitAfterKnockDown) != 0) {
      chara->actionFlags &= ~ActionFlags::kReplayWaitAfterKnockDown;
      chara->PlayIdleAnimation(0.2f, false, true);
    } else if ((chara->actionFlags & ActionFlags::kReplayWaitOnce) != 0 &&
               !IsAniThreadBusy(chara->actor)) {
      chara->actionFlags &= ~ActionFlags::kReplayWaitOnce;
      chara->PlayIdleAnimation(0.2f, false, true);
    }
  }
  chara->CheckDeathOrStun();
}

void Chara::StateCheckOnly(Chara* chara, float) { chara->CheckDeathOrStun(); }

// Has no way out of its own; it stays until something else changes the state.
void Chara::StateHold(Chara* chara, float) {
  if (chara->stateMachine.GetFramesInState() == 0) chara->subTargetIndex = 0;
}

void Chara::StatePass(Chara* chara, float) {
  // The first-frame test keeps the action from being ended again if the state lasts longer.
  if (chara->stateMachine.GetFramesInState() == 0) chara->EndAction(false);
}

// Works in two steps: step 0 waits for the camera and then shows the refusal, step 1 waits for the
// name window and the script before ending the action.
void Chara::StateCannotAct(Chara* chara, float) {
  auto& machine = chara->stateMachine;
  if (machine.GetFramesInState() == 0) chara->stateStep = 0;
  Manager* manager = Manager::GetInstance();
  if (chara->stateStep == 0) {
    // Without a manager or camera this stays false, so the text appears only after the full wait.
    const bool settled = manager != nullptr && manager->camera != nullptr && manager->camera->IsCameraSettled(chara);
    if (!settled && machine.stateCounter < kCannotActWait) return;
    if (manager != nullptr && manager->actionNameWindow != nullptr) {
      manager->actionNameWindow->Show(nullptr, chara->IsPlayerSide(),
                                      datatable::Manager::FindText(vrx::NameHash(kTextCannotAct)), 0.0f,
                                      kCannotActTextTime);
    }
    if (manager != nullptr && manager->atBar != nullptr) manager->atBar->MoveToIdleDelay(chara);
    const Object* object = chara->GetObject();
    const uint32_t blocking = object != nullptr ? object->conditions.blockingTypes : 0;
    // The animation plays only for a sealing condition the chara still has. If the battle thread
    // is busy at this moment it is skipped, not put off, because the step moves on in the same
    // call.
    if (blocking != 0 && object->conditions.FindFirst(blocking) != nullptr && BattleThreadIdle()) {
      script::Manager* scripts = script::Manager::GetInstance();
      const uint32_t argument = vrx::script::Value::FromInt(static_cast<int32_t>(blocking)).GetWord();
      // The condition type goes along as the script's single argument. A failed start is only
      // logged, and the turn still ends by way of step 1.
      if (scripts == nullptr ||
          !scripts->RunFunctionOnThread(0xF0 + static_cast<uint32_t>(script::ThreadId::kBtl0),
                                        "btlcom.AniBtlConditionCantAction", chara->actor, nullptr, &argument, 1)) {
        VRX_LOG(3, kMessageScriptFunctionInvalid, "btlcom.AniBtlConditionCantAction");
      }
    }
    chara->stateStep = 1;
    return;
  }
  const bool nameClosed = manager == nullptr || manager->actionNameWindow == nullptr ||
                          manager->actionNameWindow->IsClosed();
  // actionFinished keeps EndAction from being called again while the state lingers. A missing
  // window counts as closed, so it can't block the end of the turn.
  if (nameClosed && chara->actionFinished == 0 && BattleThreadIdle()) chara->EndAction(false);
}

// Reached when the S-break could not be made. It notes the skipped turn as a received hit, rests a
// moment and ends the action.
void Chara::StateSkipTurn(Chara* chara, float) {
  auto& machine = chara->stateMachine;
  Object* object = chara->GetObject();
  // The record is added once, and only while the fixed-size list has room; with a full list the
  // turn is skipped without it.
  if (machine.GetFramesInState() == 0 && object != nullptr && object->FindReceivedHit(kHitSkippedTurn) == nullptr &&
      object->receivedHitCount < Object::kMaxReceivedHits) {
    object->receivedHits[object->receivedHitCount++] = Object::ReceivedHit{kHitSkippedTurn, nullptr};
  }
  // The counter must go past 1.5, and the battle thread must be idle as well, so a running script
  // can stretch the rest.
  if (machine.stateCounter > kSkipTurnWait && chara->actionFinished == 0 && BattleThreadIdle()) {
    chara->EndAction(false);
  }
  chara->CheckDeathOrStun();
}

}  // namespace tenvo::battle
