// The battle chara carries out the skill of its turn: the generic execution with its cost and the
// wait for the skill's script, the brave attack hand-over, the charge of a craft or the aria of an
// art and their release or failure, defending and using an item.
#include <cstdint>

#include "achievement/achievement_manager.h"
#include "battle/manager/battle_manager.h"
#include "battle/combat/battle_object.h"
#include "battlestatus/battlestatus_record.h"
#include "battleflow/brave/battleflow_brave_attack.h"
#include "battleflow/camera/battleflow_camera_controller.h"
#include "battleflow/chara/battleflow_chara.h"
#include "battleflow/turn/battleflow_presentation.h"
#include "battleflow/turn/battleflow_skip_action.h"
#include "chara/actor/chara_actor.h"
#include "chara/motion/chara_move_controller.h"
#include "chara/motion/chara_turn_controller.h"
#include "core/collision/collision_collider.h"
#include "core/debug/debug_print.h"
#include "core/script/script_file.h"
#include "core/script/script_value.h"
#include "datatable/items/datatable_item.h"
#include "core/text/vrx_hash.h"
#include "datatable/manager/datatable_manager.h"
#include "fieldmap/camera/fieldmap_camera_controller.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "item/item_manager.h"
#include "savedata/savedata_manager.h"
#include "script/manager/script_manager.h"
#include "script/manager/script_thread.h"

namespace tenvo::battle {
namespace {

using chara::Actor;

// The battle camera has reached the view it was sent to (within 1); no camera holds nothing up.
bool ExecCameraNear() {
  const Manager* manager = Manager::GetInstance();
  return manager == nullptr || manager->camera == nullptr || manager->camera->IsCameraNear(1.0f);
}

constexpr uint32_t kExecAniThread = Actor::ANI_THREAD_0;
// Skill letters: the skill ends condition 51 with the action.
constexpr uint32_t kExecSkillEndsOwnSideOnly = 0x200;
// Skill kinds that show no name: the attack-type crafts and other skills.
constexpr uint8_t kExecKindOther = 5;
constexpr uint8_t kExecKindCraft2 = 2;
// Achievement works of the player's S-crafts and arts.
constexpr int32_t kWorkSCraft = 79;
constexpr int32_t kWorkArts = 80;
// Tactical bonus of item use.
constexpr uint32_t kTacticalBonusItem = 2;
// The save-data flag a recipe item's first use sets.
constexpr uint8_t kRecipeSeenFlag = 0x4;
// The chara flag the action states clear before their animation.
constexpr uint32_t kExecCharaFlagActing = 0x4;
constexpr float kArtsFailedMinTime = 1.0f;
// Skill letter: the field camera leaves the view to the skill.
constexpr uint32_t kExecSkillFramesUser = 0x1000;
// The display mode of a chara out of the skill under way.
constexpr int32_t kExecDisplayNonParticipant = 2;
constexpr int32_t kItemAniFlags = 14;

const char* ExecName(const char* text) { return text != nullptr ? text : ""; }

script::Thread* ExecNamedThread(script::ThreadId id) {
  const script::Manager* scripts = script::Manager::GetInstance();
  return scripts != nullptr ? scripts->GetNamedThread(static_cast<uint32_t>(id)) : nullptr;
}

// A thread that does not exist counts as idle, so a state waiting on it is not held up for ever.
bool ExecThreadIdle(script::ThreadId id) {
  const script::Thread* thread = ExecNamedThread(id);
  return thread == nullptr || thread->GetRunState() == 0;
}

const script::Thread* ExecAniThread(const Actor* actor) {
  return actor != nullptr ? actor->scriptThreads[kExecAniThread] : nullptr;
}

const char* WaitAniName(const Actor* actor) { return actor->IsArmed() ? "AniBtlWait" : "AniWait"; }

// Where the running move ends: the end of its curve (its start when it runs the curve backwards),
// else its target point, else where the chara stands.
vmath::Vector3 ExecMoveDestination(Actor* actor, const chara::MoveController& mover) {
  using Flags = chara::MoveController::MoveFlags;
  const Hermite* path = mover.currentPath;
  if ((mover.flags & Flags::CHR_MOVE_FLAG_CURVE) != 0 && path != nullptr && !path->CtrlPoints.IsEmpty()) {
    // An empty curve was ruled out above; otherwise the count less one would wrap round in this
    // unsigned type. For a curve of five points the end is point 4, or point 0 when it runs
    // backwards.
    const uint64_t last = path->CtrlPoints.GetCount() - 1;
    return path->CtrlPoints[mover.pathSpeedScale < 0.0f ? 0 : last].Position();
  }
  if ((mover.flags & Flags::CHR_MOVE_FLAG_POINT) != 0) return mover.target;
  return actor->GetTransform()->position;
}

// Stops a move, playing the wait animation first when a walk or run was under way.
void ExecCancelMove(Actor* actor) {
  chara::MoveController* mover = actor->moveController;
  if (mover == nullptr) return;
  // The mover's mode and inMove are read before Cancel, which ends the move they describe.
  if ((mover->aniMode & 0x3) != 0 && mover->inMove) actor->PlayAni(kExecAniThread, WaitAniName(actor), 0.0f, 1.0f, 0);
  mover->Cancel();
}

// The field camera controller, or null without the field.
fieldmap::CameraController* ExecFieldCamera() {
  fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  return field != nullptr ? &field->fieldCamera : nullptr;
}

bool ExecListed(const vrx::FixedArray<const Chara*, Manager::kMaxCharas>& list, const Chara* chara) {
  for (const Chara* listed : list) {
    if (listed == chara) return true;
  }
  return false;
}

}  // namespace

void Chara::InstallExecStates() {
  stateMachine.states[kStateExecSkill] = &StateExecSkill;
  stateMachine.states[kStateWaitSkillScript] = &StateWaitSkillScript;
  stateMachine.states[kStateBraveAttack] = &StateBraveAttack;
  stateMachine.states[kStateBraveAttackWait] = &StateBraveAttackWait;
  stateMachine.states[kStateCharge] = &StateCharge;
  stateMachine.states[kStateCharging] = &StateCharging;
  stateMachine.states[kStateArtsBegin] = &StateArtsBegin;
  stateMachine.states[kStateArtsFailed] = &StateArtsFailed;
  stateMachine.states[kStateDefend] = &StateDefend;
  stateMachine.states[kStateItem] = &StateItem;
  stateMachine.states[kStateRecipeUnlock] = &StateRecipeUnlock;
}

// With no acting chara the name is shown as for the player's side. The text is optional:
// EnterExecSkill passes null, StateArtsFailed the text of the failure.
void Chara::ShowActionName(const datatable::SkillParam* skill, const char* text) const {
  Manager* manager = Manager::GetInstance();
  if (manager == nullptr || manager->actionNameWindow == nullptr) return;
  const Chara* acting = manager->actingChara;
  manager->actionNameWindow->Show(skill, acting == nullptr || acting->IsPlayerSide(), text, 0.0f, 0.0f);
}

// The one-time start of a skill, run on StateExecSkill's first frame, which has made sure of the
// skill and the actor. It clears what an earlier action left, pays the cost, starts the skill's
// script and then passes the outcome on to the followers and the display. Blocked targets have to
// go before the followers copy the list and before the participants are gathered from it.
void Chara::EnterExecSkill() {
  const datatable::SkillParam* skill = currentSkill;
  Manager* manager = Manager::GetInstance();
  Object* object = GetObject();
  if (actor->turnController != nullptr) {
    actor->turnController->StopTurnAni();
    actor->turnController->flags &= ~chara::TurnController::TurnFlag::kTurning;
  }
  // The temporary charas of an earlier skill go.
  if (manager != nullptr) manager->DestroyDummyCharas();
  // The acting chara pushes everyone else out of its way.
  if (vrx::Collider* main = actor->GetMainCollider()) main->priority = kPushPriorityActing;
  // A skill a support ability lends itself to goes unnamed.
  if (!IsListedForSupport(kAnySupportKind) && skill->kind != kKindCraft && skill->kind != kExecKindOther) {
    ShowActionName(skill, nullptr);
  }
  // The flag is picked up by ProcessConditions, which ends condition 51 when its mode has bit 0x1
  // and then clears the flag.
  if (skill->kind != kExecKindOther && skill->kind != kKindItem && (skill->letters & kExecSkillEndsOwnSideOnly) != 0) {
    actionFlags |= ActionFlags::kRemoveCondition51;
  }
  if (IsPlayerSide(false) && (manager == nullptr || (manager->flags & Manager::kFlagNoTacticalBonus) == 0)) {
    achievement::Manager* works = achievement::Manager::GetInstance();
    if (works != nullptr && skill->kind == kKindSCraft) works->UpdateWork(kWorkSCraft, static_cast<int32_t>(chrId));
    if (works != nullptr && skill->kind == kKindArts) works->UpdateWork(kWorkArts, static_cast<int32_t>(chrId));
  }
  // Runs backwards so that erasing an entry does not shift those still to be looked at: with
  // entries 0 to 3, removing 2 moves 3 into its place, and 3 has been seen already.
  for (uint32_t i = targets.GetCount(); i-- > 0;) {
    if (targets[i].blocked != 0) targets.Erase(targets.GetData() + i);
  }
  subTargetIndex = 0;
  // CountDefeat counts up from here, which makes its kills those of a single action.
  actionKillCount = 0;
  // The one place an action pays for its skill: a charge that fails never gets here.
  int32_t cost[2] = {0, 0};
  GetSkillCost(skill, cost);
  if (object != nullptr) {
    // The first figure is CP and the second EP. Only one of them is paid: if both were set, CP
    // would be taken and EP left alone.
    if (cost[0] != 0) {
      object->AddCP(-cost[0]);
    } else if (cost[1] != 0) {
      object->AddEP(-cost[1]);
    }
    object->actionHitCount = 0;
  }
  actionStartPos = actor->GetTransform()->position;
  if ((skill->letters & kExecSkillFramesUser) != 0) {
    if (fieldmap::CameraController* camera = ExecFieldCamera()) {
      camera->controlFlags |= fieldmap::CameraController::kInactive;
    }
  }
  // If the skill's function cannot be played the thread is stopped, so that StateExecSkill does
  // not wait on whatever ran there before.
  if (!actor->PlayAni(kExecAniThread, ExecName(skill->string144), 0.2f, 1.0f, 0)) {
    if (script::Thread* thread = actor->scriptThreads[kExecAniThread]) thread->Stop();
  }
  vmath::Vector3 swept = targetPos;
  SweepToward(swept, targetPos);
  targetPos = swept;
  Status* status = object != nullptr ? object->GetStatus() : nullptr;
  for (Chara* follower : followers) {
    if (follower == nullptr) continue;
    // Followers act with the user's targets and skill, so they receive them after the blocked
    // targets have been erased and the target point has been swept.
    follower->targets = targets;
    follower->targetActor = targetActor;
    follower->targetPos = targetPos;
    follower->currentSkill = currentSkill;
    // Only a status the follower's actor owns takes the copy: a roster record stays the save's.
    Object* theirs = follower->GetObject();
    Status* copy = theirs != nullptr ? theirs->GetStatus() : nullptr;
    if (status != nullptr && copy != nullptr && copy != status && follower->actor != nullptr &&
        copy == follower->actor->ownBattleStatus) {
      // The whole status is copied over, so the follower's own id is kept aside and put back;
      // otherwise it would carry the user's id.
      const auto ownId = copy->chrId;
      *copy = *status;
      copy->chrId = ownId;
    }
  }
  // Whoever takes no part in the skill steps back in the display: the user, its targets and the
  // charas covering a target are in it.
  vrx::FixedArray<const Chara*, Manager::kMaxCharas> participants;
  participants.Add(this);
  for (const TargetEntry& entry : targets) {
    const Chara* target = entry.chara;
    if (target == nullptr || participants.IsFull()) continue;
    participants.Add(target);
    if (target->GetState() == kStateCovering && !target->targets.IsEmpty() && !participants.IsFull()) {
      participants.Add(target->targets[0].chara);
    }
  }
  if (manager != nullptr) {
    for (Chara* other : manager->charas) {
      if (other != nullptr && other->actor != nullptr && !ExecListed(participants, other)) {
        other->actor->battleLook.displayMode = kExecDisplayNonParticipant;
      }
    }
  }
  moveWaitTime = 0.0f;
}

// Ends a move that takes too long by setting the chara down where the move would have finished.
// StateExecSkill has made sure of the move controller before calling.
void Chara::CutLongMove() {
  chara::MoveController* mover = actor->moveController;
  moveWaitTime = 0.0f;
  // Worked out first, since the flags, the path and the target are read from the controller whose
  // move is cancelled next.
  const vmath::Vector3 destination = ExecMoveDestination(actor, *mover);
  ExecCancelMove(actor);
  vrx::Transform* transform = actor->GetTransform();
  transform->position = destination;
  // Both positions are set and the dynamic bones are reset below, so the jump is not taken for a
  // very fast movement.
  transform->previousPosition = destination;
  actor->RefreshTransform();
  actor->dynamicBoneReset.frames = 1;
  actor->dynamicBoneReset.mode = 1;
  ResetFollowers(true);
  VRX_LOG(3, kMessageMoveTimeOut);
}

// Starts the skill on its first frame, then waits for the animation thread and after it for the
// camera before it ends the action. A missing skill or actor ends the action at once, so the
// battle is not left waiting on this chara.
void Chara::StateExecSkill(Chara* chara, float dt) {
  if (chara->currentSkill == nullptr) {
    VRX_LOG(3, kMessageNoSkillChosen);
    chara->EndAction(false);
    return;
  }
  if (chara->actor == nullptr) {
    chara->EndAction(false);
    return;
  }
  if (chara->stateMachine.GetFramesInState() == 0) {
    chara->EnterExecSkill();
    return;
  }
  if (IsAniThreadBusy(chara->actor)) {
    const chara::MoveController* mover = chara->actor->moveController;
    const uint8_t kind = chara->currentSkill->kind;
    if (mover != nullptr && mover->IsMoving() && (kind == kKindCraft || kind == kExecKindCraft2)) {
      // Adds up over the whole skill: a pause does not reset it, so two moves share the limit
      // until CutLongMove sets it back to 0.
      chara->moveWaitTime += dt;
      if (chara->moveWaitTime > kMoveCutTime) chara->CutLongMove();
    }
    const Manager* manager = Manager::GetInstance();
    if (manager != nullptr && manager->skipAction != nullptr) manager->skipAction->CheckInput(chara);
    return;
  }
  if (!ExecCameraNear()) return;
  chara->EndAction(false);
}

// Waits after an action until the skill's script is through, then goes idle. EndAction comes here
// when called with waitScript, as StateRecipeUnlock does. The camera is waited for first, so no
// time-out is reported while it is still on its way.
void Chara::StateWaitSkillScript(Chara* chara, float) {
  Actor* actor = chara->actor;
  if (!ExecCameraNear()) return;
  if (actor == nullptr) {
    chara->stateMachine.ChangeState(kStateIdle);
    return;
  }
  const bool resting = actor->IsAniRunning(kExecAniThread, "AniBtlWait") ||
                       actor->IsAniRunning(kExecAniThread, "AniBtlWeak");
  const float limit = resting ? kScriptWaitRestingTime : kScriptWaitTime;
  // Past the limit the script is named in the log and the chara goes on as if it had finished.
  if (chara->stateMachine.stateCounter > limit) {
    const script::Thread* thread = ExecAniThread(actor);
    const vrx::script::Script* script = thread != nullptr ? thread->GetScript() : nullptr;
    Manager::BattleLog(3, kMessageSkillScriptTimeOut, script != nullptr ? ExecName(script->GetName()) : "",
                       thread != nullptr ? ExecName(thread->GetCurrentFunctionName()) : "");
  } else if (IsAniThreadBusy(actor)) {
    return;
  }
  ExecCancelMove(actor);
  chara->stateMachine.ChangeState(kStateIdle);
}

// Hands the action to the brave attack and waits until that is no longer active. The first frame
// returns right after the request, so the active flag is not read in the same frame. Without a
// brave attack the action ends on the next frame.
void Chara::StateBraveAttack(Chara* chara, float) {
  Manager* manager = Manager::GetInstance();
  BraveAttack* brave = manager != nullptr ? manager->braveAttack : nullptr;
  if (chara->stateMachine.GetFramesInState() == 0) {
    if (chara->actor != nullptr) chara->actionStartPos = chara->actor->GetTransform()->position;
    if (brave != nullptr) brave->RequestOpening();
    return;
  }
  if (brave != nullptr && brave->active != 0) return;
  // Done before EndAction, so that the end of the action works with the restored context.
  if (chara->savedContexts[0].skill != nullptr) chara->RestoreActionContext(0);
  chara->EndAction(false);
}

// The waiting side of a brave attack: when it is over, the saved context is restored and the pop
// returns to the state beneath.
void Chara::StateBraveAttackWait(Chara* chara, float) {
  const Manager* manager = Manager::GetInstance();
  const BraveAttack* brave = manager != nullptr ? manager->braveAttack : nullptr;
  if (brave != nullptr && brave->active != 0) return;
  chara->RestoreActionContext(0);
  chara->stateMachine.PopState();
}

// Begins a charge. chargedSkill is set on the first frame; when the animation is over EndAction
// finds it, takes the drive time for the delay and, if the chara can still act, normally leads on
// to StateCharging.
void Chara::StateCharge(Chara* chara, float) {
  Actor* actor = chara->actor;
  if (chara->stateMachine.GetFramesInState() == 0) {
    chara->chargedSkill = chara->currentSkill;
    chara->chargedSkillId = chara->currentSkill != nullptr ? chara->currentSkill->id : 0;
    if (actor != nullptr) {
      actor->SetCharaFlags(actor->charaFlags & ~kExecCharaFlagActing);
      actor->UpdateColliderPriority();
      const bool arts = chara->currentSkill == nullptr || chara->currentSkill->kind == kKindArts;
      actor->PlayAni(kExecAniThread, arts ? "AniBtlAria" : "AniBtlCharge", 0.3f, 1.0f, 0);
    }
    return;
  }
  if (IsAniThreadBusy(actor)) return;
  chara->ShowSkillAreas();
  chara->EndAction(false);
}

void Chara::StateCharging(Chara* chara, float) {
  if (chara->chargedSkill == nullptr) {
    chara->stateMachine.ChangeState(kStateIdle);
    return;
  }
  // Aimed again each frame, so the aim can follow a target that moves while the charge lasts.
  chara->AimChargedSkill(chara->chargedSkill);
  chara->CheckDeathOrStun();
}

// The shapes are tried in a fixed order and the first match wins: a skill marked both line and
// circle is aimed as a line. A skill with none of the three is left as it was.
void Chara::AimChargedSkill(const datatable::SkillParam* skill) {
  if (skill == nullptr) return;
  if ((skill->targetShape & kShapeLine) != 0) {
    AimLineSkill(skill, targetActor, targetPos);
  } else if ((skill->targetShape & kShapeCircle) != 0) {
    AimAreaSkill(skill, targetActor, targetPos);
  } else if ((skill->targetShape & kShapeSingle) != 0) {
    AimSingleSkill(skill, targetActor);
  }
}

// Judges by currentSkill, so StateArtsBegin has to move the charged skill there before calling.
// Without a skill the art's animation is taken, as in StateCharge.
void Chara::PlayReleaseAnimation() {
  const bool arts = currentSkill == nullptr || currentSkill->kind == kKindArts;
  if (actor != nullptr) actor->PlayAni(kExecAniThread, arts ? "AniBtlArts" : "btlcom.AniBtlChargeCraft", 0.1f, 1.0f, 0);
}

// Releases a charge: the first frame turns the charged skill into the current one, aims it, finds
// its targets and plays the release; later frames wait for that animation and go on to
// StateExecSkill. A failed route or an empty target list leads to StateArtsFailed instead.
void Chara::StateArtsBegin(Chara* chara, float) {
  if (chara->stateMachine.GetFramesInState() != 0) {
    if (!IsAniThreadBusy(chara->actor)) chara->stateMachine.ChangeState(kStateExecSkill);
    return;
  }
  Manager* manager = Manager::GetInstance();
  const bool charged = chara->chargedSkill != nullptr;
  bool routeFailed = false;
  // An art needs no route, so one is looked for only when the charged skill is of another kind and
  // has a target actor.
  if (charged && chara->chargedSkill->kind != kKindArts && chara->targetActor != nullptr && manager != nullptr) {
    chara->route = manager->SetupAttackRoute(chara->currentSkill, chara, chara->targetActor->battleChara, nullptr,
                                             &chara->targetPos, true);
    routeFailed = chara->route.kind == FindRouteResult::kFailed;
  }
  if (charged) chara->currentSkill = chara->chargedSkill;
  // Cleared before the failure checks below, so a release that fails does not fall back into
  // charging when EndAction runs.
  chara->chargedSkill = nullptr;
  chara->AimChargedSkill(chara->currentSkill);
  chara->HideSkillAreas();
  if (charged && (chara->actionFlags & ActionFlags::kChargeTargetsCollected) == 0) {
    chara->CollectTargets(chara->currentSkill, chara->targetActor, chara->targets);
  }
  if (routeFailed) {
    const datatable::SkillParam* skill = chara->currentSkill;
    Manager::BattleLog(3, kMessageChargeRouteFailed, chara->actor != nullptr ? ExecName(chara->actor->GetDisplayName()) : "",
                       static_cast<int>(chara->chrId), skill != nullptr ? ExecName(skill->name) : "");
    chara->stateMachine.ChangeState(kStateArtsFailed);
    return;
  }
  if (chara->targets.IsEmpty()) {
    chara->stateMachine.ChangeState(kStateArtsFailed);
    return;
  }
  if (manager != nullptr && manager->IsInsertQueueBusy()) {
    chara->stateMachine.ChangeState(kStateExecSkill);
    // The wait is pushed on top of StateExecSkill, so the skill starts once the wait is popped.
    // The release animation is skipped on this path.
    chara->stateMachine.PushState(kStateWaitInsertQueue);
    return;
  }
  chara->PlayReleaseAnimation();
}

// Shows the failure text with the skill and plays the same release animation as a success. The
// action then ends like any other; as chargedSkill is already null, the delay comes from the
// stiffness time.
void Chara::StateArtsFailed(Chara* chara, float) {
  auto& machine = chara->stateMachine;
  if (machine.GetFramesInState() == 0) {
    chara->ShowActionName(chara->currentSkill, datatable::Manager::FindText(vrx::NameHash(kTextArtsFailed)));
    if (fieldmap::CameraController* camera = ExecFieldCamera()) {
      camera->controlFlags |= fieldmap::CameraController::kLookAtFrozen | fieldmap::CameraController::kInactive;
    }
    script::Manager* scripts = script::Manager::GetInstance();
    if (scripts == nullptr ||
        !scripts->RunFunctionOnThread(0xF0 + static_cast<uint32_t>(script::ThreadId::kBtl0), "btlcom.AniBtlArtsFailed",
                                      chara->actor, nullptr, nullptr, 0)) {
      VRX_LOG(3, kMessageScriptFunctionInvalid, "btlcom.AniBtlArtsFailed");
    }
    chara->PlayReleaseAnimation();
    return;
  }
  // All three have to pass: a least time on screen, the chara's own animation, and the failure
  // script on its separate thread.
  if (machine.stateCounter > kArtsFailedMinTime && !IsAniThreadBusy(chara->actor) &&
      ExecThreadIdle(script::ThreadId::kBtl0)) {
    chara->EndAction(false);
  }
}

// Sets the guard, which outlasts this state and is taken back when the chara's next own action
// begins, or by a stun or a freeze. A chara already on guard plays nothing and waits for its
// animation thread on the next frame; one without the animation ends its action at once.
void Chara::StateDefend(Chara* chara, float) {
  Actor* actor = chara->actor;
  Object* object = chara->GetObject();
  if (chara->stateMachine.GetFramesInState() == 0) {
    if (object == nullptr || (object->flags & Object::kFlagDefending) == 0) {
      if (actor != nullptr) {
        actor->SetCharaFlags(actor->charaFlags & ~kExecCharaFlagActing);
        actor->UpdateColliderPriority();
      }
      if (object != nullptr) object->flags |= Object::kFlagDefending;
      if (actor == nullptr || !actor->HasAniFunction("AniBtlDefend")) {
        chara->EndAction(false);
      } else {
        actor->PlayAni(kExecAniThread, "AniBtlDefend", 0.1f, 1.0f, 0);
      }
    }
  } else if (!IsAniThreadBusy(actor)) {
    chara->EndAction(false);
  }
  chara->CheckDeathOrStun();
}

// The item a use-skill row stands for; null when no generated row has the skill's id or its item
// is missing.
static const datatable::ItemTableData* FindUsedItem(const datatable::SkillParam* skill) {
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  const datatable::ItemTable* items = tables != nullptr ? tables->GetItemTable() : nullptr;
  return items != nullptr && skill != nullptr ? items->FindItemOfSkill(skill->id) : nullptr;
}

// The first frame takes the item out of the save data and starts the animation; when that is over
// StateExecSkill carries out the item's skill.
void Chara::StateItem(Chara* chara, float) {
  Manager* manager = Manager::GetInstance();
  SkipAction* skip = manager != nullptr ? manager->skipAction : nullptr;
  if (chara->stateMachine.GetFramesInState() != 0) {
    if (skip != nullptr) skip->CheckInput(chara);
    if (!IsAniThreadBusy(chara->actor)) chara->stateMachine.ChangeState(kStateExecSkill);
    return;
  }
  Actor* actor = chara->actor;
  chara->recipeItemId = 0;
  const datatable::ItemTableData* item = FindUsedItem(chara->currentSkill);
  if (item == nullptr) {
    // A use-skill row without its item is a data fault: nothing is consumed and the skill is not
    // given for free.
    VRX_LOG(3, kMessageItemSkillWithoutItem, chara->currentSkill != nullptr ? chara->currentSkill->id : 0,
            static_cast<int>(chara->chrId), actor != nullptr ? ExecName(actor->GetDisplayName()) : "");
    // With this flag ComputeDelay treats the chara as one that cannot act and takes the stun's
    // stiffness as the base time.
    chara->actionFlags |= ActionFlags::kCannotTakeTurn;
    chara->stateMachine.ChangeState(kStateCannotAct);
    return;
  }
  if (actor != nullptr) {
    actor->SetCharaFlags(actor->charaFlags & ~kExecCharaFlagActing);
    actor->UpdateColliderPriority();
    actor->PlayAni(kExecAniThread, "AniBtlItem", 0.0f, 1.0f, kItemAniFlags);
  }
  const uint32_t id = item->id;
  savedata::Manager* save = savedata::Manager::GetInstance();
  const item::Manager* items = item::Manager::GetInstance();
  // GetItemRecord refuses (and logs) ids the save data has no record for.
  savedata::ItemRecord* record = save != nullptr ? save->GetItemRecord(id) : nullptr;
  if (items != nullptr && items->IsCookRecipe(static_cast<int32_t>(id))) {
    // Read before the flag is set below, or a recipe with a record would never count as new. An id
    // beyond the records has no place to keep the flag and so counts as new each time.
    if (id >= savedata::kItemRecordCount || (record != nullptr && (record->flags & kRecipeSeenFlag) == 0)) {
      chara->recipeItemId = static_cast<int32_t>(id);
    }
  }
  if (save != nullptr) {
    save->RemoveItem(id, 1);
    if (savedata::ItemRecord* after = save->GetItemRecord(id)) after->flags |= kRecipeSeenFlag;
    if (manager == nullptr || (manager->flags & Manager::kFlagNoTacticalBonus) == 0) {
      save->AddTacticalBonus(kTacticalBonusItem, save->NextTacticalBonusProgress(kTacticalBonusItem));
    }
  }
  if (skip != nullptr) {
    skip->BeginAction(chara);
    skip->skipArmed = 1;
  }
}

// The detour EndAction makes for a new recipe: the message runs on the kBtlSys thread, and once
// that thread is idle the action is ended after all.
void Chara::StateRecipeUnlock(Chara* chara, float) {
  if (chara->stateMachine.GetFramesInState() == 0) {
    if (ExecThreadIdle(script::ThreadId::kBtlSys)) {
      script::Manager* scripts = script::Manager::GetInstance();
      // The script call takes its arguments as words, so the id is wrapped as a script integer and
      // passed by address with a count of 1.
      const uint32_t argument = vrx::script::Value::FromInt(chara->recipeItemId).GetWord();
      if (scripts == nullptr ||
          !scripts->RunFunctionOnThread(0xF0 + static_cast<uint32_t>(script::ThreadId::kBtlSys),
                                        "btlcom.ShowUnlockRecipeMessage", chara->actor, nullptr, &argument, 1)) {
        VRX_LOG(3, kMessageScriptFunctionInvalid, "btlcom.ShowUnlockRecipeMessage");
      }
    }
    return;
  }
  if (!ExecThreadIdle(script::ThreadId::kBtlSys)) return;
  // Must come before EndAction, which would otherwise see the id and send the chara straight back
  // here.
  chara->recipeItemId = 0;
  chara->EndAction(true);
}

}  // namespace tenvo::battle
