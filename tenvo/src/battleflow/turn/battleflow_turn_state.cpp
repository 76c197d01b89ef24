// The turn loop of a turn battle and the manager's turn work it calls: turn begin, command input,
// the action and what it leaves behind, the result check and the turn end, with the battle
// script's turn hooks.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>

#include "battle/combat/battle_condition.h"
#include "battle/manager/battle_hud.h"
#include "battle/manager/battle_hud_slot.h"
#include "battle/manager/battle_manager.h"
#include "battle/combat/battle_object.h"
#include "battle/manager/battle_turn_state.h"
#include "battle/field/battle_turn_area.h"
#include "battle/field/battle_turn_area_actor.h"
#include "battleflow/camera/battleflow_camera_controller.h"
#include "battleflow/ai/battleflow_ai.h"
#include "battleflow/atbar/battleflow_at_bar.h"
#include "battleflow/audio/battleflow_battle_music.h"
#include "battleflow/audio/battleflow_battle_voice.h"
#include "battleflow/brave/battleflow_brave_attack.h"
#include "battleflow/chara/battleflow_chara.h"
#include "battleflow/turn/battleflow_escape_gauge.h"
#include "battleflow/manager/battleflow_manager.h"
#include "battleflow/turn/battleflow_presentation.h"
#include "battleflow/turn/battleflow_skip_action.h"
#include "battleflow/turn/battleflow_wave.h"
#include "chara/actor/chara_actor.h"
#include "chara/motion/chara_move_controller.h"
#include "core/debug/debug_print.h"
#include "core/scene/scene_animation_player.h"
#include "core/ui/ui_item.h"
#include "core/script/script_file.h"
#include "core/text/vrx_format.h"
#include "core/math/vrx_tween.h"
#include "fieldmap/camera/fieldmap_camera_controller.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "platform/plat_sync.h"
#include "script/manager/script_manager.h"
#include "script/manager/script_thread.h"

namespace tenvo::battle {
namespace {

// The named thread the turn hooks run on (id 0xF8).
constexpr uint32_t kTurnHookThread = 0xF0 + static_cast<uint32_t>(script::ThreadId::kBtlSys);
// A chosen chara's delay at most this small counts as none.
constexpr float kTurnNoDelay = 0.00001f;
constexpr float kTurnRelayoutTime = 0.2f;
constexpr float kTurnStanceTime = 0.25f;
constexpr float kTurnMusicFade = 1.0f;
// The target cursor fades in at a command's start and out at its end.
constexpr float kTurnCursorFade = 0.2f;
constexpr float kTurnDistanceTime = 0.5f;
// The turn presentation: the battle area fades in, and the command's end fades it and the target
// cursor out, eases the camera's side offset back and tilts a low camera up to 5 degrees.
constexpr float kTurnAreaShowTime = 0.15f;
constexpr float kTurnAreaHideTime = 0.1f;
// The HUD and the command ring come back to full alpha after an action over this time.
constexpr float kTurnHudFadeTime = 0.2f;
constexpr float kTurnCameraTime = 0.5f;
constexpr float kTurnFollowBlendTime = 0.25f;
constexpr float kTurnMinPitch = 0.08726646f;
// Bit 3 of the script system's byte 0, which a turn's presentation clears.
constexpr uint32_t kTurnPresentationFlag = 3;
// Battle-chara states in which a chara still reacts to what happened.
constexpr int32_t kTurnReactingStates[] = {14, 17, 18, 19, 25, 28, 35, 36, 44, 45, 53};
// The command that hands the turn back to its beginning.
constexpr CommandKind kTurnCommandRestart = CommandKind::kGiveBack;
// Start flags that make a defeat one the battle allows.
constexpr uint32_t kTurnStartDefeatAllowed = 0x80000 | 0x400;
// Condition-step masks of the action's end: everyone, the actor, a benched reserve member.
constexpr uint32_t kTurnEndStepEveryone = 0x4;
constexpr uint32_t kTurnEndStepActor = 0x1;
constexpr uint32_t kTurnEndStepReserve = 0x84;
constexpr uint32_t kTurnNoChrId = 0xFFFF;
// The field camera's flags the game over gives back.
constexpr uint32_t kTurnCameraGameOverFlags =
    fieldmap::CameraController::kNoUserRotation | fieldmap::CameraController::kInactive;
constexpr char kTurnPauseFilterOff[] = "btlcom.AniBtlPauseFilterOff";
// The battle voice of an escape that has become possible.
constexpr int32_t kTurnVoiceEscapeReady = 8;

script::Thread* TurnHookThread() {
  const script::Manager* scripts = script::Manager::GetInstance();
  return scripts != nullptr ? scripts->FindNamedThread(kTurnHookThread) : nullptr;
}

bool TurnHookThreadIdle() {
  const script::Thread* thread = TurnHookThread();
  return thread == nullptr || thread->GetRunState() == 0;
}

chara::Actor* TurnActorOf(const Chara* chara) { return chara != nullptr ? chara->actor : nullptr; }

// The battle script's own hook on the hook thread; false when it lacks one or the thread did not
// start it.
bool TurnCallScriptHook(const Manager& manager, const char* name, chara::Actor* owner) {
  script::Manager* scripts = script::Manager::GetInstance();
  if (scripts == nullptr || manager.battleScript == nullptr) return false;
  if (manager.battleScript->FindFunctionIndex(name) == vrx::script::kNoFunction) return false;
  return scripts->RunOnThread(kTurnHookThread, manager.battleScript, name, owner, nullptr, nullptr, 0);
}

// The battle script's hook, else the system's ("btlsys."), which logs when it is missing too.
void TurnRunHook(const Manager& manager, const char* name, chara::Actor* owner) {
  if (TurnCallScriptHook(manager, name, owner)) return;
  script::Manager* scripts = script::Manager::GetInstance();
  if (scripts == nullptr) return;
  char system[64];
  vrx::FormatText(system, sizeof(system), "btlsys.%s", name);
  scripts->RunFunctionOnThread(kTurnHookThread, system, owner, nullptr, nullptr, 0);
}

// A common battle function run to its end.
void TurnRunToEnd(const char* qualifiedName) {
  script::Manager* scripts = script::Manager::GetInstance();
  if (scripts == nullptr) return;
  uint32_t index = vrx::script::kNoFunction;
  vrx::script::Script* script = scripts->FindFunction(qualifiedName, nullptr, &index, script::kOwnerKeyAny);
  if (script == nullptr || index == vrx::script::kNoFunction) {
    VRX_LOG(3, kMessageScriptFunctionInvalid, qualifiedName);
    return;
  }
  scripts->CallFunctionSync(nullptr, nullptr, script, index, nullptr, 0);
}

bool TurnReacting(const Chara* chara) {
  if (chara == nullptr) return false;
  const int32_t state = chara->GetState();
  return std::find(std::begin(kTurnReactingStates), std::end(kTurnReactingStates), state) !=
         std::end(kTurnReactingStates);
}

// A chara still on its way: its move controller moves, or waits on a walk it has not ended.
bool TurnWalking(const Chara* chara) {
  const chara::MoveController* move = chara->actor != nullptr ? chara->actor->moveController : nullptr;
  if (move == nullptr) return false;
  const int32_t state = move->stateMachine.GetCurrentState();
  return state == chara::MoveController::kStateMove || (state == chara::MoveController::kStateWait && !move->IsHalted());
}

const Manager::InsertEntry* TurnInsertEntryOf(const Manager& manager, const Chara* chara) {
  for (const Manager::InsertEntry& entry : manager.insertQueue) {
    if (entry.chara == chara) return &entry;
  }
  return nullptr;
}

bool TurnActsForCounter(const Manager& manager, const Chara* chara) {
  const Manager::InsertEntry* entry = TurnInsertEntryOf(manager, chara);
  return entry != nullptr && entry->kind == Manager::kInsertCounter;
}

// Its stun and its conditions let the chara take a turn.
bool TurnConditionsAllow(const Chara* chara) { return chara != nullptr && chara->CanTakeTurn(); }

bool TurnCanAct(const Manager& manager, const Chara* chara) {
  return TurnInsertEntryOf(manager, chara) == nullptr && TurnConditionsAllow(chara);
}

bool TurnDead(const Chara* chara) {
  const Object* object = chara->GetObject();
  return object != nullptr && object->IsDead();
}

bool TurnHidden(const Chara* chara) {
  return chara->actor != nullptr && (chara->actor->charaFlags & chara::CharaFlags::kDisabled) != 0;
}

// A benched reserve member: of the player's side, of the reserve kind and not joined.
bool TurnBenched(const Chara* chara) {
  return chara->actor != nullptr && chara->actor->kind == chara::kCharaKindReserve && chara->IsPlayerSide(true) &&
         !chara->JoinedFromReserve();
}

// One chara passes the settled test: a fallen one rests or is hidden, it neither fades out nor
// leaves, no skip runs and its action is finished.
bool TurnSettled(const Manager& manager, const Chara* chara) {
  const int32_t state = chara->GetState();
  const bool resting = state == 0 || (state >= Chara::kStateDead && state <= Chara::kStateRemoved);
  if (TurnDead(chara) && !resting && !TurnHidden(chara)) return false;
  if (state == Chara::kStateFadeOut || state == Chara::kStateLeave) return false;
  if (manager.skipAction != nullptr && manager.skipAction->IsRunning()) return false;
  return chara->actionFinished != 0;
}

bool TurnAllSettled(const Manager& manager) {
  plat::ScopedLock lock(manager.battleLock);
  for (const Chara* chara : manager.charas) {
    if (!TurnSettled(manager, chara)) return false;
  }
  return true;
}

bool TurnHudIdle(const Manager& manager) { return manager.hud == nullptr || manager.hud->IsIdle(); }

bool TurnFirstFrame(const TurnState& turn) { return turn.machine.GetFramesInState() == 0; }

vrx::FixedArray<Chara*, Manager::kMaxCharas> TurnListedCharas(const Manager& manager) {
  plat::ScopedLock lock(manager.battleLock);
  return manager.charas;
}

fieldmap::CameraController* TurnFieldCamera() {
  fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  return field != nullptr ? &field->fieldCamera : nullptr;
}

// An area of nothing where it stands.
void TurnEmptyArea(TurnAreaActor& area) {
  TurnAreaInfo info;
  info.matrix = vmath::Matrix4::Translation(area.GetInfo().matrix.GetTranslation());
  info.radius = 0.0f;
  info.kind = TurnAreaInfo::kKindCircle;
  area.Setup(info, area.GetType(), -FLT_MAX, FLT_MAX);
}

// The command is chosen: unless it passes, defends or attacks, the camera's side offset eases back
// and a followed chara is let go; a chara the player does not steer tilts a low camera up.
void TurnEaseCameraBack(fieldmap::CameraController& camera, const Chara& chara) {
  const CommandKind command = chara.commandKind;
  if (command != CommandKind::kPass && command != CommandKind::kDefend && command != CommandKind::kAttack) {
    const vmath::Vector3 offset = camera.lookOffset.current;
    camera.lookOffset.Start(vmath::Vector3(0.0f, offset.y, offset.z), kTurnCameraTime, vrx::kEasingCosineInOut);
    if (camera.lockTarget != nullptr) {
      camera.lockBlend.Set(0.0f);
      camera.lockBlend.Start(1.0f, kTurnFollowBlendTime, vrx::kEasingLinear);
      camera.lockTarget = nullptr;
      camera.controlFlags &= ~fieldmap::CameraController::kNoUserRotation;
    }
  }
  const bool steered = chara.IsPlayerSide(true) && chara.summoner == nullptr && !chara.JoinedFromReserve();
  if (command == CommandKind::kDefend || steered || chara.sbreakTurn != 0 || camera.data == nullptr) return;
  if (camera.GetEulerAngles().x < kTurnMinPitch) {
    const float half = kTurnMinPitch * 0.5f;
    camera.RotatePitchTo(vmath::Quat(std::sin(half), 0.0f, 0.0f, std::cos(half)), kTurnCameraTime,
                         vrx::kEasingCosineInOut);
  }
}

// ---- Slots ----

void TurnSlotBraveStart(TurnState* turn, float) {
  const Manager* manager = Manager::GetInstance();
  if (manager != nullptr && manager->braveAttack != nullptr && manager->braveAttack->active) return;
  TurnRunToEnd(kTurnPauseFilterOff);
  turn->machine.ChangeState(TurnState::kSlotActionEnd);
}

void TurnBeginFirstFrame(TurnState* turn, Manager& manager) {
  if (manager.atBar != nullptr && manager.atBar->Refresh()) manager.atBar->Relayout(kTurnRelayoutTime, 0, false);
  Chara* next = manager.GetNextTurnChara(true);
  if (next == nullptr) {
    // Nobody can take a turn: the result check decides how the battle goes on.
    turn->machine.ChangeState(TurnState::kSlotCheckResult);
    return;
  }
  const float delay = next->atDelay <= kTurnNoDelay ? 0.0f : next->atDelay;
  for (Chara* chara : TurnListedCharas(manager)) {
    if (chara == next || TurnBenched(chara)) continue;
    chara->atDelay = std::max(0.0f, chara->atDelay - delay);
  }
  next->atDelay = 0.0f;
  manager.BeginCharaTurn(next);
  turn->chara = next;
  TurnRunHook(manager, "BattleTurnBegin", next->actor);
}

void TurnReleaseLeftoverScene() {
  fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  if (field == nullptr || field->mayaScenePlayers[0] == nullptr || field->mayaScenePlayers[0]->GetInstance() == nullptr) {
    return;
  }
  field->ReleaseMayaScene(0, true);
  VRX_LOG(3, kMessageTurnSceneLeftOver);
}

void TurnSlotTurnBegin(TurnState* turn, float) {
  Manager* manager = Manager::GetInstance();
  if (manager == nullptr) return;
  if (TurnFirstFrame(*turn)) {
    TurnBeginFirstFrame(turn, *manager);
    return;
  }
  if (!TurnHookThreadIdle() || TurnReacting(turn->chara)) return;
  TurnReleaseLeftoverScene();
  if (!TurnHudIdle(*manager)) return;
  manager->UpdatePartyTriggerPositions();
  if (turn->chara == nullptr) {
    turn->machine.ChangeState(TurnState::kSlotCheckResult);
  } else if (TurnCanAct(*manager, turn->chara)) {
    turn->machine.ChangeState(TurnState::kSlotWaitInsert);
  } else {
    manager->SetupTurnPresentation(turn->chara);
    turn->machine.ChangeState(TurnState::kSlotWaitReaction);
  }
}

void TurnSlotWaitInsert(TurnState* turn, float) {
  Manager* manager = Manager::GetInstance();
  if (manager == nullptr || manager->IsInsertQueueBusy()) return;
  manager->SetupTurnPresentation(turn->chara);
  turn->machine.ChangeState(TurnState::kSlotCommandBegin);
}

void TurnSlotCommandBegin(TurnState* turn, float dt) {
  Manager* manager = Manager::GetInstance();
  Chara* chara = turn->chara;
  if (manager == nullptr || chara == nullptr) return;
  if (TurnFirstFrame(*turn)) {
    chara->BeginCommand();
    if (chara->sbreakTurn == 0) TurnRunHook(*manager, "BattleCommandBegin", chara->actor);
    return;
  }
  if (!TurnHookThreadIdle()) return;
  EscapeGauge* gauge = manager->escapeGauge;
  if (chara->commandKind == CommandKind::kNone) {
    if (gauge == nullptr) return;
    gauge->Update(dt, manager->hud != nullptr && manager->hud->IsEscapeRequested());
    if (gauge->IsFull()) {
      turn->machine.ChangeState(TurnState::kSlotEscape);
      manager->EndCommandInput(chara);
    }
    return;
  }
  turn->machine.ChangeState(chara->commandKind == kTurnCommandRestart ? TurnState::kSlotTurnBegin
                                                                      : TurnState::kSlotWaitReaction);
  manager->EndCommandInput(chara);
  if (gauge != nullptr) gauge->Clear();
}

void TurnSlotWaitReaction(TurnState* turn, float) {
  Manager* manager = Manager::GetInstance();
  if (manager == nullptr) return;
  if (TurnFirstFrame(*turn) && turn->chara != nullptr && !TurnActsForCounter(*manager, turn->chara)) {
    turn->chara->PlayIdleAnimation(kTurnStanceTime, false, true);
  }
  for (const Chara* chara : TurnListedCharas(*manager)) {
    if (!TurnHidden(chara) && (TurnWalking(chara) || TurnReacting(chara))) return;
  }
  if (manager->IsInsertQueueBusy()) return;
  turn->machine.ChangeState(TurnState::kSlotActionStart);
}

void TurnSlotActionStart(TurnState* turn, float) {
  Manager* manager = Manager::GetInstance();
  Chara* chara = turn->chara;
  if (manager == nullptr || chara == nullptr) return;
  if (!TurnFirstFrame(*turn)) {
    if (TurnSettled(*manager, chara)) turn->machine.ChangeState(TurnState::kSlotAction);
    return;
  }
  chara->StartAction();
  if (TurnConditionsAllow(chara)) {
    if (manager->hud != nullptr && chara->currentSkill != nullptr && chara->IsPlayerSide(true) &&
        !chara->JoinedFromReserve() && chara->summoner == nullptr) {
      manager->hud->RememberSkill(chara->chrId, chara->currentSkill->id);
    }
    if (manager->atBar != nullptr) {
      manager->atBar->PreviewDelay(chara->currentSkill);
      for (TurnATBar::Icon* icon : manager->atBar->order) icon->highlight = 0.0f;
      manager->atBar->RequestState(TurnATBar::kStateAction);
    }
    if (manager->hud != nullptr) manager->hud->HideRealtimeHelp();
  }
  manager->SaveCharaPositions();
  if (BattleVoice* voices = manager->battleVoice) {
    const uint32_t kind = chara->currentSkill != nullptr ? chara->currentSkill->kind : BattleVoice::kNoActionKind;
    voices->RecordAction(chara->chrId, kind, manager->actionCount);
  }
}

void TurnSlotAction(TurnState* turn, float) {
  Manager* manager = Manager::GetInstance();
  if (manager == nullptr || turn->chara == nullptr || TurnFirstFrame(*turn)) return;
  if (!TurnSettled(*manager, turn->chara)) return;
  manager->ProcessAfterAction(turn->chara);
  turn->machine.ChangeState(TurnState::kSlotActionEnd);
  if (manager->IsInsertQueueBusy()) {
    turn->machine.PushState(TurnState::kSlotWaitInsertQueue);
  } else {
    TurnRunToEnd(kTurnPauseFilterOff);
  }
}

void TurnSlotActionEnd(TurnState* turn, float) {
  Manager* manager = Manager::GetInstance();
  if (manager == nullptr) return;
  if (TurnFirstFrame(*turn)) {
    manager->FinishAction(turn->chara);
    manager->RequestInsertChecks(Manager::kInsertCheckActionEnd);
    if (manager->IsInsertQueueBusy()) turn->machine.PushState(TurnState::kSlotWaitInsertQueue);
    return;
  }
  if (!TurnAllSettled(*manager) || !TurnHudIdle(*manager)) return;
  if (manager->skipAction != nullptr) manager->skipAction->Reset();
  manager->ProcessDefeated();
  if (fieldmap::CameraController* camera = TurnFieldCamera()) {
    // Following the charas again, the distance easing back from where the framing left it: what
    // the action's staging still eased and the offsets an event left on the camera are dropped.
    camera->ResetTweens();
    camera->KeepEventOffsets(false);
    camera->controlFlags = (camera->controlFlags & ~fieldmap::CameraController::kFitting) |
                           fieldmap::CameraController::kLookAtFrozen;
    const float target = camera->charaDistance.target;
    if (camera->data != nullptr) camera->charaDistance.Set(camera->data->distance.current);
    camera->charaDistance.Start(target, kTurnDistanceTime, vrx::kEasingCosineInOut);
  }
  turn->machine.ChangeState(TurnState::kSlotCheckResult);
}

void TurnSlotWaitInsertQueue(TurnState* turn, float) {
  const Manager* manager = Manager::GetInstance();
  if (manager != nullptr && manager->IsInsertQueueBusy()) return;
  turn->machine.PopState();
}

// The next wave starts loading when one follows; false when the battle is won.
bool TurnAskNextWave(const Manager& manager) { return manager.waves != nullptr && manager.waves->CheckNextWave(); }

int32_t TurnCheckResult(const TurnState& turn, const Manager& manager) {
  const int32_t defeat = manager.CheckPartyDefeat();
  if (defeat == 1 || defeat == 2) return TurnState::kSlotGameOver;
  if (turn.forcedResult == TurnState::kResultVictory) return TurnState::kSlotVictory;
  if (turn.forcedResult == TurnState::kResultDefeat || turn.forcedResult == TurnState::kResultAllowedDefeat) {
    return TurnState::kSlotGameOver;
  }
  const bool enemiesRemain = manager.EnemiesRemain();
  if (turn.forcedResult == TurnState::kResultForcedEnd) {
    return enemiesRemain ? TurnState::kSlotForcedEnd : TurnState::kSlotVictory;
  }
  if (enemiesRemain) return TurnState::kSlotTurnEnd;
  return TurnAskNextWave(manager) ? TurnState::kSlotWaitNextWave : TurnState::kSlotVictory;
}

void TurnSlotCheckResult(TurnState* turn, float) {
  Manager* manager = Manager::GetInstance();
  if (manager == nullptr) return;
  if (TurnFirstFrame(*turn) && turn->chara != nullptr) {
    TurnCallScriptHook(*manager, "BattleCheckResult", turn->chara->actor);
  }
  if (!TurnHookThreadIdle()) return;
  turn->machine.ChangeState(TurnCheckResult(*turn, *manager));
}

void TurnSlotTurnEnd(TurnState* turn, float) {
  Manager* manager = Manager::GetInstance();
  if (manager == nullptr) return;
  if (TurnFirstFrame(*turn) && turn->chara != nullptr) TurnRunHook(*manager, "BattleTurnEnd", turn->chara->actor);
  if (TurnHookThreadIdle()) turn->machine.ChangeState(TurnState::kSlotTurnBegin);
}

void TurnSlotEscape(TurnState* turn, float) {
  if (TurnFirstFrame(*turn)) turn->result = TurnState::kResultEscape;
}

void TurnSlotForcedEnd(TurnState* turn, float) {
  if (TurnFirstFrame(*turn)) turn->result = TurnState::kResultForcedEnd;
}

void TurnSlotGameOver(TurnState* turn, float) {
  Manager* manager = Manager::GetInstance();
  if (manager == nullptr) return;
  if (TurnFirstFrame(*turn)) TurnCallScriptHook(*manager, "BattleGameOver", nullptr);
  if (!TurnHookThreadIdle()) return;
  if (fieldmap::CameraController* camera = TurnFieldCamera()) camera->controlFlags &= ~kTurnCameraGameOverFlags;
  turn->result = (manager->startFlags & kTurnStartDefeatAllowed) != 0 ? TurnState::kResultAllowedDefeat
                                                                       : TurnState::kResultDefeat;
  turn->machine.ChangeState(TurnState::kSlotNone);
}

void TurnSlotVictory(TurnState* turn, float) { turn->result = TurnState::kResultVictory; }

void TurnSlotWaitNextWave(TurnState* turn, float) {
  const Manager* manager = Manager::GetInstance();
  if (manager != nullptr && manager->waves != nullptr && manager->waves->IsBusy()) return;
  turn->machine.ChangeState(TurnState::kSlotTurnEnd);
}

void TurnInstallSlots(TurnState& turn) {
  auto& states = turn.machine.states;
  if (states[TurnState::kSlotTurnBegin] != nullptr) return;
  turn.machine.user = &turn;
  states[TurnState::kSlotBraveStart] = &TurnSlotBraveStart;
  states[TurnState::kSlotTurnBegin] = &TurnSlotTurnBegin;
  states[TurnState::kSlotWaitInsert] = &TurnSlotWaitInsert;
  states[TurnState::kSlotCommandBegin] = &TurnSlotCommandBegin;
  states[TurnState::kSlotWaitReaction] = &TurnSlotWaitReaction;
  states[TurnState::kSlotActionStart] = &TurnSlotActionStart;
  states[TurnState::kSlotAction] = &TurnSlotAction;
  states[TurnState::kSlotActionEnd] = &TurnSlotActionEnd;
  states[TurnState::kSlotWaitInsertQueue] = &TurnSlotWaitInsertQueue;
  states[TurnState::kSlotCheckResult] = &TurnSlotCheckResult;
  states[TurnState::kSlotTurnEnd] = &TurnSlotTurnEnd;
  states[TurnState::kSlotEscape] = &TurnSlotEscape;
  states[TurnState::kSlotForcedEnd] = &TurnSlotForcedEnd;
  states[TurnState::kSlotGameOver] = &TurnSlotGameOver;
  states[TurnState::kSlotVictory] = &TurnSlotVictory;
  states[TurnState::kSlotWaitNextWave] = &TurnSlotWaitNextWave;
}

}  // namespace

// ---- The loop ----

void TurnState::Start(bool bravePending) {
  TurnInstallSlots(*this);
  result = kResultRunning;
  forcedResult = kResultRunning;
  chara = nullptr;
  machine.Reset(bravePending ? kSlotBraveStart : kSlotActionEnd);
  const Manager* manager = Manager::GetInstance();
  if (manager != nullptr && manager->IsInsertQueueBusy()) machine.PushState(kSlotWaitInsertQueue);
}

void TurnState::Update(float dt) {
  TurnInstallSlots(*this);
  machine.Update(dt);
  machine.stateCounter += dt;
  const int32_t current = machine.GetCurrentState();
  state = current < 0 ? kStateIdle : current;
}

void TurnState::Stop() {
  machine.Reset(kSlotNone);
  chara = nullptr;
  state = kStateIdle;
}

void TurnState::SetForcedResult(int32_t outcome) {
  forcedResult = outcome == kResultVictory || outcome == kResultDefeat || outcome == kResultAllowedDefeat
                     ? outcome
                     : kResultRunning;
}

// ---- The manager's turn work ----

void Manager::BeginCharaTurn(Chara* chara) {
  if (chara == nullptr) return;
  const bool hadActor = actingChara != nullptr;
  const bool afterInsert = hadActor && TurnInsertEntryOf(*this, actingChara) != nullptr;
  previousTurnChrId = hadActor ? actingChara->chrId : kTurnNoChrId;
  actingChara = chara;
  turnChrId = chara->chrId;
  if (atBar != nullptr) atBar->turnMarker = 1;
  // Every chara hears whose turn begins; the first turn's chara keeps its voice for later.
  const bool firstTurn = turnCount == 0;
  for (Chara* each : TurnListedCharas(*this)) each->BeginAction(chara, firstTurn);
  if (braveAttack != nullptr) braveAttack->ClearTurn();
  if (battleVoice != nullptr) battleVoice->OnActingCharaChanged();
  if (chara->extraTurn == 0) {
    ++turnCount;
    // Every damage record grows a turn older.
    ++actionCount;
    if (!hadActor || !afterInsert) ++ownTurnCount;
  }
  UpdateTurnBattleMusic(*this, kTurnMusicFade);
  if (!TurnActsForCounter(*this, chara)) PrepareMoveSearch(chara, -1.0f);
}

void Manager::SetupTurnPresentation(Chara* chara) {
  if (chara == nullptr) return;
  actingChara = chara;
  ShowMoveArea(chara);
  if (hud != nullptr) hud->BeginCommand(chara);
  // The party's own choice begins at its current skill; a chara that joined from the reserve, was
  // summoned or acts an inserted skill has nothing for the player to aim.
  if (chara->IsPlayerSide(true) && !chara->JoinedFromReserve() && chara->summoner == nullptr &&
      TurnInsertEntryOf(*this, chara) == nullptr) {
    targetCursor.SetupSkillTargets(chara, chara->currentSkill);
  }
  targetCursor.Show(kTurnCursorFade);
  if (script::Manager* scripts = script::Manager::GetInstance()) scripts->ClearScenarioFlag(kTurnPresentationFlag);
  if (camera != nullptr) camera->SetCharaTurnBeginCamera(chara);
  if (TurnCanAct(*this, chara) && !chara->IsPlayerSide(true) && battleArea != nullptr) {
    static_cast<TurnAreaActor*>(battleArea)->Show(kTurnAreaShowTime);
    battleArea->ChangeFlags(TurnAreaActor::kMarkerFlag, 0);
  }
}

void Manager::EndCommandInput(Chara* chara) {
  if (atBar != nullptr) atBar->RefreshFaceShades();
  if (hud != nullptr && hud->IsCommandRingOpen()) hud->ChangeState(Hud::kStateCommandClose);
  if (fieldmap::CameraController* camera = TurnFieldCamera(); camera != nullptr && chara != nullptr) {
    TurnEaseCameraBack(*camera, *chara);
  }
  targetCursor.Hide(kTurnCursorFade);
  targetCursor.SetTarget(nullptr);
  // The gauges of the fallen go at once. Resetting the charas' look and aim values, turn flag and
  // marker entry in the target cursor waits on the battle chara and the cursor holding them.
  for (Chara* listed : TurnListedCharas(*this)) {
    HPGauge* gauge = listed->hpGauge;
    if (gauge != nullptr && gauge->root != nullptr && gauge->GetHpTarget() <= 0.0f) gauge->root->SetHidden(true);
  }
  if (moveArea != nullptr) {
    TurnEmptyArea(*moveArea);
    moveArea->ChangeFlags(0, TurnAreaActor::kMarkerFlag);
  }
  if (battleArea != nullptr) static_cast<TurnAreaActor*>(battleArea)->FadeOut(kTurnAreaHideTime);
  if (skillRange != nullptr) TurnEmptyArea(*skillRange);
}

void Manager::FinishAction(Chara* actor) {
  const vrx::FixedArray<Chara*, kMaxCharas> listed = TurnListedCharas(*this);
  const bool actorIsParty = actor != nullptr && actor->actor != nullptr && !TurnHidden(actor) &&
                            (actor->actor->kind == chara::kCharaKindPlayer ||
                             actor->actor->kind == chara::kCharaKindPartyMember);
  for (Chara* chara : listed) {
    uint32_t mask = kTurnEndStepEveryone;
    if (TurnBenched(chara) && actorIsParty) mask = kTurnEndStepReserve;
    if (chara == actor) mask |= kTurnEndStepActor;
    chara->ProcessConditions(mask, 0);
  }
  Object* actorObject = actor != nullptr ? actor->GetObject() : nullptr;
  for (Chara* chara : listed) {
    chara->lastOpponentChrId = Chara::kNoChara;
    chara->lastAllyChrId = Chara::kNoChara;
    if (chara->GetState() == Chara::kStateWaitSkillScript) continue;
    chara->extraTurn = 0;
    if (Object* object = chara->GetObject()) object->OnActionEnd(actorObject);
    if (chara->actor != nullptr) chara->actor->UpdateColliderPriority();
    chara->actionFlags &= ~(ActionFlags::kBusy | 0x40u | ActionFlags::kCannotTakeTurn);
    const Manager::InsertEntry* entry = TurnInsertEntryOf(*this, chara);
    const bool free = entry == nullptr || entry->kind == kInsertCounter;
    const int32_t state = chara->GetState();
    if (!TurnDead(chara) && free && TurnConditionsAllow(chara) && state != Chara::kStateCovering &&
        state != Chara::kStateCoverEnd) {
      chara->stateMachine.ChangeState(Chara::kStateIdle);
    }
    if (chara->ai != nullptr) chara->ai->OnTurnEnd(TurnActorOf(actor));
  }
  // Dropping the charas' pending target data waits on the battle chara's pending targets.
  TriggerSupportOnActorDeath();
  QueueEquipmentRevives();
  if (atBar != nullptr) atBar->OnTurnEnd(actor);
  if (hud != nullptr) {
    if (braveAttack == nullptr || !braveAttack->active) hud->FadeHud(1.0f, kTurnHudFadeTime, vrx::kEasingCosineInOut);
    hud->ChangeState(Hud::kStateActionEnd);
  }
  // An action ends with the S-craft space back; one left standing is only reported here, as the
  // battle's end brings it back.
  CheckSCraftSpaceReturned(scraftSpace, false);
  if (escapeGauge != nullptr && escapeGauge->OnTurnEnd() && actorIsParty && hud != nullptr) {
    hud->RequestVoice(kTurnVoiceEscapeReady, TurnActorOf(actor));
  }
}

}  // namespace tenvo::battle
