// The battle manager's thirteen states: the field, the encounter and the battle's begin, the turn
// battle and its result, the wind-down through pre-end and end, an event battle's closing, the
// retry's wait and restart, and the pushed fades over the screen.
#include <cstdint>
#include <cstdio>

#include "battle/manager/battle_hud.h"
#include "battle/manager/battle_manager.h"
#include "battle/combat/battle_object.h"
#include "battle/manager/battle_result_dialog.h"
#include "battle/manager/battle_turn_state.h"
#include "battleflow/atbar/battleflow_at_bar.h"
#include "battle/field/battle_turn_area_actor.h"
#include "battleflow/audio/battleflow_battle_music.h"
#include "battleflow/audio/battleflow_battle_voice.h"
#include "battleflow/brave/battleflow_brave_attack.h"
#include "battleflow/camera/battleflow_camera_controller.h"
#include "battleflow/chara/battleflow_chara.h"
#include "battleflow/turn/battleflow_escape_gauge.h"
#include "battleflow/turn/battleflow_game_over.h"
#include "battleflow/manager/battleflow_manager.h"
#include "battleflow/turn/battleflow_presentation.h"
#include "battleflow/turn/battleflow_scraft_space.h"
#include "battleflow/turn/battleflow_turn_battle_start.h"
#include "battleflow/turn/battleflow_wave.h"
#include "battlestatus/battlestatus_record.h"
#include "chara/actor/chara_actor.h"
#include "chara/model/chara_effect_controller.h"
#include "core/debug/debug_print.h"
#include "core/script/script_file.h"
#include "core/script/script_thread.h"
#include "core/script/script_value.h"
#include "datatable/chara/datatable_battle.h"
#include "fieldmap/actors/fieldmap_monster_area_actor.h"
#include "fieldmap/camera/fieldmap_camera_controller.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "fieldmap/party/fieldmap_follower.h"
#include "fieldmap/player/fieldmap_player.h"
#include "platform/plat_sync.h"
#include "savedata/savedata_manager.h"
#include "script/manager/script_manager.h"
#include "script/manager/script_thread.h"
#include "sound/sound_music.h"
#include "ui/staging/ui_fade_manager.h"
#include "ui/manager/ui_manager.h"

namespace tenvo::battle {
namespace {

// Named script threads of the encounter's staging and of the battle script's hooks.
constexpr uint32_t kMgrThreadEncount = 0xF3;
// The encounter, pre-end and end states start a hook on this thread and then hold until it stops
// running, so a hook that never finishes keeps the battle in that state.
constexpr uint32_t kMgrThreadBattle = 0xF8;
// The script system's in-battle flag.
constexpr uint32_t kMgrFlagInBattle = 11;
constexpr float kMgrFadeTime = 0.5f;
// Battle-chara states: the stance after a retry, and a fallen chara's rest.
constexpr int32_t kMgrCharaRetryStance = 3;
constexpr int32_t kMgrCharaFallen = 38;
// StateEnd goes on once every listed chara is in this state. StateBattleBegin lets it through as
// well, besides 0 and anything from 8 up.
constexpr int32_t kMgrCharaWaiting = 4;
// The tactical bonus of a victory won in a pinch.
constexpr uint32_t kMgrBonusPinchVictory = 7;
// The wait of an event battle's end before its closing: after an escape, else.
constexpr float kMgrEventEndEscapeWait = 0.2f;
constexpr float kMgrEventEndWait = 1.0f;
// Scenario flags: the field keeps its leader after an escape; no voice greets the encounter.
constexpr uint32_t kMgrFlagKeepLeader = 30;
constexpr uint32_t kMgrFlagNoEncountVoice = 36;
// The battle voice of the encounter.
constexpr int32_t kMgrVoiceEncount = 7;
// Blend times of the stances: the battle's opening, and the player's at the battle's pre-end.
constexpr float kMgrStanceBlend = 0.0f;
constexpr float kMgrPreEndStanceBlend = 0.2f;
// EndStun's mode that does not count the stun as ended by a hit.
constexpr int32_t kMgrStunUncounted = 1;
// How near its goal the field camera's look position must be for the end to hand the field back.
constexpr float kMgrCameraSettled = 0.05f;
// The chara flag of the monsters an event battle with flag 0x80 places anew.
constexpr uint32_t kMgrCharaFlagEventPlaced = 0x10000;
// Null while there is no field manager or its player has no chara, so callers test the result
// before they reach through it.
chara::Actor* MgrPlayerChara() {
  const fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  return field != nullptr ? field->player.chara : nullptr;
}

// The field's leader has entered the turn battle (its battle mode); without a leader there is
// nobody to wait for.
bool MgrPlayerInTurnBattle() {
  const fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  return field == nullptr || field->player.chara == nullptr || field->player.mode == fieldmap::Player::kModeTurnBattle;
}

void MgrPlayerBattleIdle() {
  if (fieldmap::Manager* field = fieldmap::Manager::GetInstance()) field->player.EnterBattleIdle();
}

// The field player's own chara leads the party again.
void MgrRestoreLeader(chara::Actor* player) {
  fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  if (field != nullptr && player != nullptr) field->player.SetChara(player);
}

// Without a script manager the flag reads as unset. For the two flags asked here that means the
// encounter voice is requested and the leader is restored.
bool MgrScenarioFlag(uint32_t flag) {
  const script::Manager* scripts = script::Manager::GetInstance();
  return scripts != nullptr && scripts->GetScenarioFlag(flag);
}

// The lock is held for the copy alone. Callers then walk their own list unlocked, so a chara's
// update or script may change the manager's list without upsetting the loop. Pointers are copied,
// not charas, so a chara must outlive the walk over a copy that names it.
void MgrCopyCharas(const Manager& manager, vrx::FixedArray<Chara*, Manager::kMaxCharas>& out) {
  out.Clear();
  plat::ScopedLock lock(manager.battleLock);
  for (Chara* chara : manager.charas) out.Add(chara);
}

// Gives the first chara whose actor has this id, or null; charas without an actor are passed over.
// StateBattleBegin uses it to turn the remembered partner id back into a pointer on a retry.
Chara* MgrFindChara(const Manager& manager, uint32_t chrId) {
  plat::ScopedLock lock(manager.battleLock);
  for (Chara* chara : manager.charas) {
    if (chara->actor != nullptr && chara->actor->chrId == chrId) return chara;
  }
  return nullptr;
}

// The turn area's ground mask, built on the loading thread, is ready (or there is none).
bool MgrAreaMaskReady(const Manager& manager) {
  const vrx::Actor* area = manager.battleArea;
  // An area of another type has no mask to wait for and counts as ready. The type hash has to be
  // tested before the cast below, which holds for a TurnAreaActor alone.
  if (area == nullptr || area->GetTypeHash() != TurnAreaActor::kTypeHash) return true;
  return static_cast<const TurnAreaActor*>(area)->IsMaskReady();
}

// A victory: the charas' cannot-die entries go, and every fallen monster not yet listed is
// listed among the battle's defeated enemies, once.
void MgrRegisterDefeats(const Manager& manager) {
  vrx::FixedArray<Chara*, Manager::kMaxCharas> copy;
  MgrCopyCharas(manager, copy);
  for (Chara* chara : copy) {
    Object* object = chara->GetObject();
    if (object == nullptr) continue;
    object->holdHp.Clear();
    // Called for any chara that has an object, fallen or not; picking out those that belong in the
    // list is left to this call.
    RecordDefeatedEnemy(*chara);
  }
}

// An event battle's monsters stand where their settings place them in their areas (with flag
// 0x80 only those flagged for it).
void MgrPlaceEventMonsters(const Manager& manager) {
  const bool flaggedOnly = (manager.startFlags & TurnBattleStartFlag::kPlacementFlagged) != 0;
  vrx::FixedArray<Chara*, Manager::kMaxCharas> copy;
  MgrCopyCharas(manager, copy);
  for (Chara* chara : copy) {
    chara::Actor* actor = chara->actor;
    if (actor == nullptr || actor->monsterArea == nullptr || actor->monsterSetting == nullptr) continue;
    if (flaggedOnly && (actor->charaFlags & kMgrCharaFlagEventPlaced) == 0) continue;
    fieldmap::MonsterAreaActor::Placement placement;
    // A setting that yields no placement leaves its monster where it stands, and the placement is
    // read after a successful lookup only.
    if (!actor->monsterArea->GetMonsterPlacement(actor->monsterSetting, &placement, true)) continue;
    vrx::Transform* transform = actor->GetTransform();
    transform->position = placement.position;
    // Both positions come from the same placement, so the spot the monster stood on before does
    // not linger in previousPosition.
    transform->previousPosition = placement.previousPosition;
    transform->rotation = placement.rotation;
  }
}

// The field camera's view as the battle meets it, for the opening of a retry.
bool MgrThreadBusy(uint32_t threadId) {
  // A missing script manager or an unknown thread counts as not busy, so the states that wait on a
  // thread move on instead of hanging. The running bit alone decides; other bits of the run state
  // are ignored.
  const script::Manager* scripts = script::Manager::GetInstance();
  const script::Thread* thread = scripts != nullptr ? scripts->FindNamedThread(threadId) : nullptr;
  return thread != nullptr && (thread->GetRunState() & vrx::script::ThreadState::kRunning) != 0;
}

// Starts the battle script's `name` on named thread 8, or "btlsys.<name>" when the script lacks
// it or the thread refuses it.
void MgrStartBattleHook(const Manager& manager, const char* name, chara::Actor* owner) {
  script::Manager* scripts = script::Manager::GetInstance();
  if (scripts == nullptr) return;
  // The conditions run left to right: the script must exist, must have the function, and the
  // thread must accept it. Failing any of them falls through to the common version below.
  if (manager.battleScript != nullptr && manager.battleScript->FindFunctionIndex(name) != vrx::script::kNoFunction &&
      scripts->RunOnThread(kMgrThreadBattle, manager.battleScript, name, owner, nullptr, nullptr, 0)) {
    return;
  }
  // The prefix takes 7 characters, so "BattlePreEnd" becomes a name of 19. With 64 bytes and the
  // terminator, a hook name of up to 56 characters fits; a longer one would be cut and so no
  // longer match its function.
  char qualified[64];
  std::snprintf(qualified, sizeof qualified, "btlsys.%s", name);
  // The result is not looked at. If the common hook does not start either, the waiting states find
  // nothing of it running on the thread and carry on.
  scripts->RunFunctionOnThread(kMgrThreadBattle, qualified, owner, nullptr, nullptr, 0);
}

// The chara's own Ani function to its end; a missing one is logged and skipped.
void MgrCallAni(chara::Actor* actor, const char* name) {
  script::Manager* scripts = script::Manager::GetInstance();
  if (actor == nullptr || scripts == nullptr) return;
  // An actor without an Ani script takes the same path as one whose script lacks the function: the
  // miss is logged and the caller continues.
  const uint32_t index =
      actor->aniScript != nullptr ? actor->aniScript->FindFunctionIndex(name) : vrx::script::kNoFunction;
  if (index == vrx::script::kNoFunction) {
    VRX_LOG(3, kMessageAniNotFound, static_cast<int>(actor->chrId), name);
    return;
  }
  scripts->CallFunctionSync(actor, nullptr, actor->aniScript, index, nullptr, 0);
}

// A party member's field controller stands aside again for the restarted turn battle.
void MgrFollowerToTurnBattle(const chara::Actor* actor) {
  const fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  auto* follower = field != nullptr && actor != nullptr
                       ? static_cast<fieldmap::Follower*>(field->FindCharaInterface(actor))
                       : nullptr;
  // Nothing happens without a field manager, an actor or a field interface for that actor, so
  // StateRetry can call this for its whole list without sorting the charas first.
  if (follower == nullptr) return;
  follower->ChangeActionMode(fieldmap::Follower::kActionTurnBattle);
  follower->RestartState(fieldmap::Follower::kStateTurnBattle);
}

void MgrSetInBattleFlag(bool set) {
  script::Manager* scripts = script::Manager::GetInstance();
  if (scripts == nullptr) return;
  if (set) {
    scripts->SetScenarioFlag(kMgrFlagInBattle);
  } else {
    scripts->ClearScenarioFlag(kMgrFlagInBattle);
  }
}

// Starts layer `layer`'s fade from its current value to `alpha`.
void MgrFade(int32_t layer, float alpha) {
  // The layer's present type is handed back to SetFade, so a call here changes the target alpha
  // and the timing but not the kind of fade.
  if (FadeManager* fades = FadeManager::GetInstance()) fades->SetFade(layer, fades->layers[layer].type, kMgrFadeTime, alpha);
}

// Without a fade manager a fade counts as done; otherwise the pushed fade states would never pop
// and an event battle would never close.
bool MgrFadeDone(int32_t layer) {
  const FadeManager* fades = FadeManager::GetInstance();
  return fades == nullptr || !fades->IsLayerFading(layer);
}

// Every battle chara's frame, over a copy of the list.
void MgrUpdateCharas(Manager& manager, float dt) {
  vrx::FixedArray<Chara*, Manager::kMaxCharas> copy;
  MgrCopyCharas(manager, copy);
  for (Chara* chara : copy) chara->Update(dt);
}


// Zero stands both for a battle still undecided and for a missing turn state. StateTurnBattle
// leaves for another state on a nonzero result, so it stays put in either case.
int32_t MgrResult(const Manager& manager) { return manager.turnState != nullptr ? manager.turnState->result : 0; }

void MgrResetBattleRecord() {
  if (savedata::Manager* save = savedata::Manager::GetInstance()) save->battleRecord.Reset();
}

// An icon of the AT bar still glides to its slot or fades.
bool MgrAtBarMoving(const Manager& manager) {
  if (manager.atBar == nullptr) return false;
  for (const TurnATBar::Icon* icon : manager.atBar->order) {
    // One unfinished value of the three on a single icon is enough to hold the encounter back; an
    // empty bar, or no bar at all, counts as still.
    if (!icon->angle.IsFinished() || !icon->slide.IsFinished() || !icon->alpha.IsFinished()) return true;
  }
  return false;
}

bool MgrBravePending(const Manager& manager) { return manager.braveAttack != nullptr && manager.braveAttack->active != 0; }

void MgrEndTurnBattle(Manager& manager) { manager.TurnBattleEnd(MgrResult(manager)); }

}  // namespace

// Looks the function up under the owner's chrId, or under kOwnerKeyAny when there is no owner, and
// runs it synchronously. A failed lookup is logged and the call dropped; nothing is returned, so a
// caller cannot tell whether the script ran.
void CallScriptToEnd(const char* name, chara::Actor* owner, const uint32_t* arguments, uint32_t count) {
  script::Manager* scripts = script::Manager::GetInstance();
  if (scripts == nullptr) return;
  // Preset so that a lookup that finds a script but leaves the index alone is caught by the test
  // below.
  uint32_t index = script::kNoFunction;
  vrx::script::Script* script =
      scripts->FindFunction(name, nullptr, &index, owner != nullptr ? owner->chrId : script::kOwnerKeyAny);
  if (script == nullptr || index == script::kNoFunction) {
    VRX_LOG(3, kMessageScriptFunctionInvalid, name);
    return;
  }
  scripts->CallFunctionSync(owner, nullptr, script, index, arguments, count);
}

// Unlike CallScriptToEnd this stays silent when the battle has no script or the script lacks the
// function, because such functions are optional. StateRetry calls it after the common
// BattleSetting, so a battle's own settings are applied on top of the shared ones.
void CallBattleScriptToEnd(const Manager& manager, const char* name, chara::Actor* owner, const uint32_t* arguments,
                           uint32_t count) {
  script::Manager* scripts = script::Manager::GetInstance();
  if (scripts == nullptr || manager.battleScript == nullptr) return;
  const uint32_t index = manager.battleScript->FindFunctionIndex(name);
  if (index != vrx::script::kNoFunction) scripts->CallFunctionSync(owner, nullptr, manager.battleScript, index, arguments, count);
}

// The two checks are independent. An extra space that is still loaded is logged and nothing more;
// a space that is still active is logged too, and is left only when restore is set.
void CheckSCraftSpaceReturned(SCraftSpace* space, bool restore) {
  if (space == nullptr) return;
  if (space->extraSpace.IsLoaded()) VRX_LOG(3, kMessageScraftSceneLeft);
  if (!space->IsActive()) return;
  VRX_LOG(3, kMessageScraftSceneNotBack);
  if (restore) space->Leave();
}

// The states answered with true are exactly those whose handlers below call MgrUpdateCharas. Keep
// the two in step when a handler starts or stops stepping the charas, since this is how other code
// learns of it.
bool StatesStepCharas(int32_t state) {
  switch (state) {
    case Manager::kStateGameOver:
    case Manager::kStateEncounter:
    case Manager::kStateBattleBegin:
    case Manager::kStateTurnBattle:
    case Manager::kStatePreEnd:
    case Manager::kStateEnd:
    case Manager::kStateRetryWait:
      return true;
    default:
      return false;
  }
}

// Each handler takes the manager as its first argument, which is why user is set to this object.
// Slot 1, the field battle's retry, is given as a bare number where the other slots have named
// constants.
void Manager::InstallStates() {
  stateMachine.user = this;
  stateMachine.states[kStateField] = &StateField;
  stateMachine.states[1] = &StateFieldBattleRetry;
  stateMachine.states[kStateGameOver] = &StateGameOverMenu;
  stateMachine.states[kStateEncounter] = &StateEncount;
  stateMachine.states[kStateBattleBegin] = &StateBattleBegin;
  stateMachine.states[kStateTurnBattle] = &StateTurnBattle;
  stateMachine.states[kStatePreEnd] = &StatePreEnd;
  stateMachine.states[kStateEnd] = &StateEnd;
  stateMachine.states[kStateEventBattleEnd] = &StateEventBattleEnd;
  stateMachine.states[kStateRetryWait] = &StateRetryWait;
  stateMachine.states[kStateRetry] = &StateRetry;
  stateMachine.states[kStateFadeOut] = &StateFadeOut;
  stateMachine.states[kStateFadeIn] = &StateFadeIn;
}

void Manager::StateField(Manager* self, float) {
  // Frame 0 stands for entering a state: there is no separate enter function, so one-time setup
  // sits behind this test in most handlers. The increment below follows the reset, so frameCounter
  // reads 1 after the first frame.
  if (self->stateMachine.GetFramesInState() == 0) {
    self->frameCounter = 0;
    self->fieldBattleVoiceTimer = 0.0f;
    self->fieldBattleVoiceActive = 0;
  }
  ++self->frameCounter;
}

// Lasts a single pass. The script runs to its end before the change to the field state is
// requested, and gameOverActive is cleared last, so the script still sees the flag as the game
// over left it.
void Manager::StateFieldBattleRetry(Manager* self, float) {
  CallScriptToEnd("btlsys.FieldBattleRetry", nullptr, nullptr, 0);
  self->stateMachine.ChangeState(kStateField);
  self->gameOverActive = 0;
}

void Manager::StateGameOverMenu(Manager* self, float dt) {
  if (self->stateMachine.GetFramesInState() == 0) {
    if (endActiveVoices != nullptr) endActiveVoices();
    // The game over camera is started for a turn battle alone; a defeat in the field keeps the
    // camera it has.
    if (self->camera != nullptr && self->turnBattleActive != 0) {
      vrx::FixedArray<Chara*, kMaxCharas> copy;
      MgrCopyCharas(*self, copy);
      self->camera->StartGameOverCamera(copy.GetData(), copy.GetCount(), self->actingChara);
    }
    self->gameOverActive = 1;
    // Drops a menu left from an earlier game over before the new one takes its place; deleting
    // null does nothing.
    delete self->gameOver;
    self->gameOver = new GameOver;
    VRX_LOG(0, kLogGameOverStart);
  }
  if (GameOver* gameOver = self->gameOver) {
    gameOver->Update(dt);
    // Once released, the menu is deleted and the member nulled, so later frames skip this block
    // and merely step the charas. The state is not changed here; it lasts until something else
    // changes it.
    if (gameOver->IsReleased()) {
      VRX_LOG(0, kLogGameOverEnd);
      delete gameOver;
      self->gameOver = nullptr;
      // Outside a turn battle the flag stays set after the menu has gone, and
      // StateFieldBattleRetry is the state that clears it.
      if (self->turnBattleActive != 0) self->gameOverActive = 0;
    }
  }
  MgrUpdateCharas(*self, dt);
}

// Serves the first attempt and a retry alike, since StateRetry changes to this state. Tests of
// retryInProgress keep the first attempt's steps from running twice: the field view, the encounter
// staging, the result dialog's start, the greeting voice and the clearing of the saved music. The
// rest, such as the counters, the HUD, the waves and the BattleStart hook, is set up anew each
// time.
void Manager::StateEncount(Manager* self, float dt) {
  chara::Actor* player = MgrPlayerChara();
  if (self->stateMachine.GetFramesInState() == 0) {
    if (BattleVoice* voices = self->battleVoice) {
      voices->Reset();
      voices->resultLinesEnabled = true;
    }
    self->ResetTargetCursor();
    self->targetCursor.EnterTurnBattle();
    if (CameraController* camera = self->camera) {
      // On a retry the camera already stands in the battle, so remembering its view again would
      // overwrite the field view of the first attempt.
      if (self->retryInProgress == 0) camera->RememberFieldView();
      vrx::FixedArray<Chara*, kMaxCharas> listed;
      {
        plat::ScopedLock lock(self->battleLock);
        listed = self->charas;
      }
      camera->SetupBattleDistances(listed.GetData(), listed.GetCount());
    }
    if (self->hud != nullptr) self->hud->BeginTurnBattle();
    self->turnCount = 0;
    self->secondTurnCount = 0;
    self->frameCounter = 0;
    self->stagingFlags = 0;
    self->defeatedEnemyCount = 0;
    self->turnBattleTime = 0.0f;
    self->atStagePoint = 0;
    self->actingChara = nullptr;
    // The same value StateBattleBegin records for a chara without an actor, so no previous actor
    // is named when the battle opens.
    self->previousActorId = 0xFFFF;
    self->experienceItemApplied = 0;
    self->resultSeen = 0;
    if (self->retryInProgress == 0) {
      // Staging that already runs on this thread is not started a second time; it is left to
      // finish, and the wait further down covers it as well.
      if (!MgrThreadBusy(kMgrThreadEncount)) {
        if (script::Manager* scripts = script::Manager::GetInstance()) {
          // The script gets one argument, packed as a script value: 1 when the battle began by
          // touch, otherwise 0.
          const uint32_t contact =
              vrx::script::Value::FromInt((self->startFlags & TurnBattleStartFlag::kTouch) != 0 ? 1 : 0).GetWord();
          scripts->RunFunctionOnThread(kMgrThreadEncount, "btlcom.AniBtlEncount", player, nullptr, &contact, 1);
        }
      }
      if (ResultDialog* dialog = self->resultDialog) dialog->OnBattleStart(self->startFlags);
    }
    if (self->hud != nullptr) self->hud->PrepareForBattle();
    if (ui::Manager* gameUi = ui::Manager::GetInstance()) gameUi->ClearSystemLog();
    if (self->escapeGauge != nullptr) self->escapeGauge->Reset(self->startFlags);
    if (self->waves != nullptr) self->waves->Reset(self->battleMonsterArea);
    MgrSetInBattleFlag(true);
    // Done before the BattleStart hook, so the hook finds the monsters at their places. It applies
    // to a retry too.
    if ((self->startFlags & TurnBattleStartFlag::kEventBattle) != 0) MgrPlaceEventMonsters(*self);
    MgrStartBattleHook(*self, "BattleStart", player);
    if (self->retryInProgress == 0 && self->hud != nullptr && !MgrScenarioFlag(kMgrFlagNoEncountVoice)) {
      self->hud->RequestVoice(kMgrVoiceEncount, player);
    }
    MgrFade(0, 0.0f);
    // A retry must keep the saved state, because StateRetry replays the music from it and a
    // further retry will need it again.
    if (self->retryInProgress == 0) self->savedMusic = SavedMusicState{};
    if (BraveAttack* brave = self->braveAttack) {
      // Cleared before the first-strike test so that nothing of an earlier attempt counts. A first
      // strike opens with a brave attack only outside event battles and only if CanStart agrees. A
      // retry runs this again, and StateBattleBegin then sees to the partner.
      brave->ClearTurn();
      const bool firstStrike = (self->startFlags & TurnBattleStartFlag::kFirstStrike) != 0 &&
                               (self->startFlags & TurnBattleStartFlag::kEventBattle) == 0;
      Chara* leader = player != nullptr ? player->battleChara : nullptr;
      if (firstStrike && brave->CanStart(leader, true)) brave->Start(leader, true, false);
    }
  }
  MgrUpdateCharas(*self, dt);
  // The charas are stepped before these tests, so they keep moving while the state waits. The
  // tests ask in turn for both script threads to be quiet, the leader to be in battle mode, the
  // HUD to be idle and the AT bar to be still; one failure puts everything off to the next frame.
  if (MgrThreadBusy(kMgrThreadEncount) || MgrThreadBusy(kMgrThreadBattle)) return;
  if (!MgrPlayerInTurnBattle() || (self->hud != nullptr && !self->hud->IsIdle()) || MgrAtBarMoving(*self)) return;
  // The field camera's follow and tween targets are handed over with the battle camera.
  vrx::FixedArray<Chara*, kMaxCharas> copy;
  MgrCopyCharas(*self, copy);
  for (Chara* chara : copy) {
    chara->PlayIdleAnimation(kMgrStanceBlend, false, true);
    chara->RefreshSBreakSkill();
  }
  self->stateMachine.ChangeState(kStateBattleBegin);
}

void Manager::StateBattleBegin(Manager* self, float dt) {
  MgrUpdateCharas(*self, dt);
  {
    plat::ScopedLock lock(self->battleLock);
    for (const Chara* chara : self->charas) {
      const int32_t state = chara->GetState();
      // States 0, 4 and anything from 8 up let the battle begin; 1 to 3 and 5 to 7 hold it for
      // another frame. So a chara still in the retry stance, 3, makes the others wait, while a
      // fallen one at 38 does not.
      if (state != 0 && state != kMgrCharaWaiting && state < 8) return;
    }
  }
  // With the keep flag, a battle that already has entry records leaves them and the retry image as
  // they are, so a retry goes back to the earlier start. With the flag but no records yet, both
  // are still made, as there would be nothing to go back to.
  const bool keepFirst = (self->startFlags & TurnBattleStartFlag::kKeepWeaken) != 0 && !self->entryRecords.IsEmpty();
  if (!keepFirst) {
    if (savedata::Manager* save = savedata::Manager::GetInstance()) {
      // The battle's records go into the retry image after it is built, never into the live one.
      const bool built = save->BuildSaveImage(save->GetRetryImage(), 0);
      // A failed build gives zero regions, and the battle's records are not written over an image
      // that may be incomplete.
      self->retryRegions = built ? self->WriteRetryRecords(save->GetRetryBlock()) : 0;
    }
    self->entryRecords.Clear();
    // Held to the end of this block and released there, before MgrCopyCharas takes the same lock
    // below.
    plat::ScopedLock lock(self->battleLock);
    for (const Chara* chara : self->charas) {
      const chara::Actor* actor = chara->actor;
      const Object* object = chara->GetObject();
      EntryRecord record;
      record.chrId = actor != nullptr ? actor->chrId : 0xFFFF;
      record.charaFlags = actor != nullptr ? actor->charaFlags : 0;
      record.objectFlags = object != nullptr ? object->flags : 0;
      record.kind = actor != nullptr ? actor->kind : 0;
      self->entryRecords.Add(record);
    }
  }
  vrx::FixedArray<Chara*, kMaxCharas> copy;
  MgrCopyCharas(*self, copy);
  // Comes after the retry image and the entry records, so whatever it changes in the charas is not
  // part of the state a retry goes back to.
  for (Chara* chara : copy) chara->OnTurnBattleReady(self->retryInProgress != 0);
  if (MgrBravePending(*self)) {
    BraveAttack* brave = self->braveAttack;
    if (brave->initiator != nullptr) self->actingChara = brave->initiator;
    if (self->retryInProgress != 0) {
      // The partner of the first attempt joins the retried brave attack again.
      if (brave->partner == nullptr) brave->partner = MgrFindChara(*self, self->bravePartnerId);
    } else if (brave->partner != nullptr && brave->partner->actor != nullptr) {
      // The id is kept rather than the pointer, so that a retry can look the partner up in the
      // list as it is then.
      self->bravePartnerId = brave->partner->actor->chrId;
    }
  }
  self->stateMachine.ChangeState(kStateTurnBattle);
}

void Manager::StateTurnBattle(Manager* self, float dt) {
  TurnState* turn = self->turnState;
  if (self->stateMachine.GetFramesInState() == 0) {
    self->resultSeen = 0;
    if (turn != nullptr) {
      // Inserts queued before the start already hold the loop; the checks below may queue more.
      const bool queued = self->IsInsertQueueBusy();
      turn->Start(MgrBravePending(*self));
      self->RequestInsertChecks(1);
      if (!queued && self->IsInsertQueueBusy()) turn->machine.PushState(TurnState::kSlotWaitInsertQueue);
    }
  }
  // The frame's order is charas, turn machine, waves, inserts. The result is read after all four,
  // so one that is set during this frame is acted on in the same frame.
  MgrUpdateCharas(*self, dt);
  if (turn != nullptr) turn->Update(dt);
  if (self->waves != nullptr) self->waves->Update(dt);
  self->ProcessInsertQueue();
  const int32_t result = MgrResult(*self);
  if (result != 0) {
    if (self->resultSeen == 0) {
      // Once per result, not on every frame a defeat waits for the charas.
      self->resultSeen = 1;
      CallScriptToEnd("btlcom.AniBtlPauseFilterOff", nullptr, nullptr, 0);
      if ((self->startFlags & TurnBattleStartFlag::kNoPlayerCommands) != 0) MgrResetBattleRecord();
    }
    // Both kinds of defeat wait until no party chara is reacting any more, and this test is
    // repeated each frame until then. A plain defeat goes to the game over, an allowed one to the
    // pre-end. Any other result, such as a victory or an escape, goes to the pre-end at once.
    if (result == TurnBattleResult::kDefeat || result == TurnBattleResult::kAllowedDefeat) {
      if (!self->IsPartyCharaReacting()) {
        MgrResetBattleRecord();
        self->stateMachine.ChangeState(result == TurnBattleResult::kDefeat ? kStateGameOver : kStatePreEnd);
      }
    } else {
      self->stateMachine.ChangeState(kStatePreEnd);
    }
  }
  ++self->frameCounter;
}

void Manager::StatePreEnd(Manager* self, float dt) {
  if (self->stateMachine.GetFramesInState() == 0) {
    chara::Actor* player = MgrPlayerChara();
    if (player != nullptr && player->battleChara != nullptr) {
      MgrPlayerBattleIdle();
      player->battleChara->PlayIdleAnimation(kMgrPreEndStanceBlend, false, true);
    }
    MgrStartBattleHook(*self, "BattlePreEnd", player);
  }
  MgrUpdateCharas(*self, dt);
  // All three must hold in the same frame: the battle settled, the BattlePreEnd hook finished, and
  // the ground mask complete. The mask is built on another thread, so its readiness does not
  // follow from the other two.
  if (IsBattleSettled(*self) && !MgrThreadBusy(kMgrThreadBattle) && MgrAreaMaskReady(*self)) {
    self->stateMachine.ChangeState(kStateEnd);
  }
}

// The first frame takes the battle down: camera, HUD, gauges, waves and charas. Every later frame
// repeats the removal of monsters and the waiting tests. An ordinary battle ends from here, while
// an event battle passes on to StateEventBattleEnd for its closing.
void Manager::StateEnd(Manager* self, float dt) {
  const int32_t result = MgrResult(*self);
  const bool eventBattle = (self->startFlags & TurnBattleStartFlag::kEventBattle) != 0;
  if (self->stateMachine.GetFramesInState() == 0) {
    CheckSCraftSpaceReturned(self->scraftSpace);
    chara::Actor* player = MgrPlayerChara();
    if ((result == TurnBattleResult::kEscape || result == TurnBattleResult::kAllowedDefeat) &&
        !MgrScenarioFlag(kMgrFlagKeepLeader)) {
      MgrRestoreLeader(player);
    }
    if (self->camera != nullptr) self->camera->EndForResult(result, player, eventBattle);
    // The defeated are listed on entry, ahead of the RemoveDefeatedMonsters call below, so
    // monsters it takes away have already been counted.
    if (result == TurnBattleResult::kVictory) MgrRegisterDefeats(*self);
    self->ResetTargetCursor();
    if (Hud* hud = self->hud) {
      hud->EndTurnBattle(self->gameOverChoice);
      hud->CloseBattle(self->gameOverChoice);
    }
    if (self->braveAttack != nullptr) {
      self->braveAttack->DestroyCutin();
      self->braveAttack->ClearTurn();
    }
    // An event battle keeps the in-battle flag set here, so it still stands while the closing fade
    // and the result dialog run.
    if (!eventBattle) MgrSetInBattleFlag(false);
    if (self->escapeGauge != nullptr) {
      self->escapeGauge->Clear();
      self->escapeGauge->view->HideAll();
    }
    if (self->waves != nullptr) self->waves->Reset(nullptr);
    vrx::FixedArray<Chara*, kMaxCharas> copy;
    MgrCopyCharas(*self, copy);
    const bool leaving = self->gameOverChoice == 1 || self->gameOverChoice == 2;
    for (Chara* chara : copy) chara->LeaveBattle(leaving);
    if (fieldmap::Manager* field = fieldmap::Manager::GetInstance()) field->fieldCamera.KeepEventOffsets(false);
    MgrStartBattleHook(*self, "BattleEnd", nullptr);
    savedata::Manager* save = savedata::Manager::GetInstance();
    // Sits in the entry block so the bonus is given once per battle. It takes a victory, a battle
    // in which the player had commands, and a party in a pinch.
    if (result == TurnBattleResult::kVictory && save != nullptr &&
        (self->startFlags & TurnBattleStartFlag::kNoPlayerCommands) == 0 && self->IsPartyInPinch()) {
      save->AddTacticalBonus(kMgrBonusPinchVictory, save->NextTacticalBonusProgress(kMgrBonusPinchVictory));
    }
  }
  // Runs every frame of the state, not just on entry, so a monster that becomes ready for removal
  // later is still dealt with while the state waits.
  self->RemoveDefeatedMonsters();
  MgrUpdateCharas(*self, dt);
  if (MgrThreadBusy(kMgrThreadBattle)) return;
  {
    plat::ScopedLock lock(self->battleLock);
    for (const Chara* chara : self->charas) {
      // A single chara in another state holds the end back. Returning from inside this block
      // releases the lock.
      if (chara->GetState() != kMgrCharaWaiting) return;
    }
  }
  if (self->scraftSpace != nullptr && self->scraftSpace->stateMachine.GetCurrentState() > 0) return;
  if (self->resultDialog != nullptr && self->resultDialog->state != 0) return;
  if (self->camera != nullptr && !self->camera->IsCameraNear(kMgrCameraSettled)) return;
  if (eventBattle) {
    // The wait is tested after all the gates above. An escape closes after 0.2, any other result
    // after 1.0; an ordinary battle has no such wait.
    const float wait = result == TurnBattleResult::kEscape ? kMgrEventEndEscapeWait : kMgrEventEndWait;
    if (self->stateMachine.stateCounter < wait) return;
    self->stateMachine.ChangeState(kStateEventBattleEnd);
    return;
  }
  MgrEndTurnBattle(*self);
}

void Manager::StateEventBattleEnd(Manager* self, float) {
  const int32_t result = MgrResult(*self);
  if (self->stateMachine.GetFramesInState() == 0) {
    // The no-fade flag is overruled by an escape: with the flag set, a victory keeps the screen
    // and an escape still fades it out.
    const bool keepScreen =
        (self->startFlags & TurnBattleStartFlag::kNoClosingFade) != 0 && result != TurnBattleResult::kEscape;
    if (!keepScreen) MgrFade(1, 1.0f);
    if ((self->startFlags & TurnBattleStartFlag::kResultDialog) != 0 && self->resultDialog != nullptr) {
      self->resultDialog->Open();
      // An empty record opens nothing, and leaves no wait mode behind for a later opening.
      if (self->resultDialog->IsShowing()) self->resultDialog->SetWaitMode();
    }
    // Leaves the waiting to later frames, so a fade or dialog begun in this one is under way
    // before it is asked about.
    return;
  }
  // When no fade was started this passes as soon as layer 1 is idle, and the dialog alone decides
  // how long the state lasts.
  if (!MgrFadeDone(1)) return;
  if (self->resultDialog != nullptr && self->resultDialog->IsShowing()) return;
  MgrEndTurnBattle(*self);
}

void Manager::StateRetryWait(Manager* self, float dt) {
  MgrUpdateCharas(*self, dt);
  if (!IsBattleSettled(*self)) return;
  // Done before the copy is taken, so the loop below works on the list as it stands after the
  // release.
  self->ReleaseSummonedCharas(true);
  vrx::FixedArray<Chara*, kMaxCharas> copy;
  MgrCopyCharas(*self, copy);
  for (Chara* chara : copy) {
    chara->acting = false;
    chara->actionFinished = 1;
    // Stopping every effect of the chara's controller takes the one of slot 113 along; the turn
    // mark is one of the chara's UI markers.
    if (chara->actor != nullptr && chara->actor->effectController != nullptr) chara->actor->effectController->StopAll();
    if (chara->actor != nullptr) chara->actor->HideMarkers();
    if (Object* object = chara->GetObject()) object->holdHp.Clear();
  }
  self->stateMachine.ChangeState(kStateRetry);
}

// All the work happens on the first frame, in a fixed order: the saved state comes back first,
// then the charas are reset against it, then the HUD and camera, then the setting scripts, and
// last the models. Moving the restore further down would overwrite the HP and states set here.
void Manager::StateRetry(Manager* self, float) {
  if (self->stateMachine.GetFramesInState() != 0) return;
  self->RestoreRetryState();
  MgrPlayerBattleIdle();
  vrx::FixedArray<Chara*, kMaxCharas> charas;
  MgrCopyCharas(*self, charas);
  for (Chara* chara : charas) {
    MgrFollowerToTurnBattle(chara->actor);
    Object* object = chara->GetObject();
    Status* status = object != nullptr ? object->GetStatus() : nullptr;
    const bool dead = object != nullptr && object->IsDead();
    if (status != nullptr && chara->IsPlayerSide(true)) {
      // A player-side chara restarts with at least a fifth of its full HP, rounded down. With
      // maxHp 1000 the fifth is 200: 150 is raised to 200, 201 stays, and a fallen chara gets 200.
      // Monsters keep what was restored.
      const int32_t fifth = status->maxHp / 5;
      if (dead || status->hp <= fifth) status->Apply(kStatusSetHp, fifth);
    }
    if (object != nullptr) object->conditions.Reset();
    chara->PlayIdleAnimation(0.0f, false, false);
    // IsDead is asked again instead of reusing the value from above, because the HP just set may
    // have brought the chara back. A raised party member takes the stance, 3; a chara still dead
    // rests at 38.
    chara->stateMachine.Reset(object != nullptr && object->IsDead() ? kMgrCharaFallen : kMgrCharaRetryStance);
    chara->targetActor = nullptr;
    chara->targets.Clear();
    chara->subTargets.Clear();
    chara->lastOpponentChrId = Chara::kNoChara;
    chara->lastAllyChrId = Chara::kNoChara;
    if (object != nullptr) {
      if (chara->IsStunned()) object->EndStun(kMgrStunUncounted);
      object->reflectQueue.Clear();
      object->flags2 = 0;
    }
  }
  if (self->atBar != nullptr) self->atBar->Reset();
  if (self->hud != nullptr) {
    // The reset comes first, as it would otherwise undo the request to bring the buttons in.
    self->hud->commandButtons.Reset();
    self->hud->commandButtons.Request(Hud::CommandButtons::kIn);
  }
  if (self->camera != nullptr) self->camera->StartBattleCamera(charas.GetData(), charas.GetCount());
  for (Chara* chara : charas) chara->ResetTurnVariables(true);
  chara::Actor* player = MgrPlayerChara();
  // The one argument both BattleSetting calls receive; 1 marks the retry.
  const uint32_t retry = vrx::script::Value::FromInt(1).GetWord();
  CallScriptToEnd("btlsys.BattleSetting", player, &retry, 1);
  CallBattleScriptToEnd(*self, "BattleSetting", player, &retry, 1);
  // A second pass, after the scripts, so it builds on what the settings left. The Ani function
  // runs to its end before the transform is refreshed, the bones reset and the model updated; the
  // time step of zero brings the model up to date without advancing it.
  for (Chara* chara : charas) {
    chara::Actor* actor = chara->actor;
    if (actor == nullptr) continue;
    chara->ApplyBattleColliderWords();
    MgrCallAni(actor, "AniBtlReinit");
    actor->RefreshTransform();
    actor->ResetDynamicBone(1, 1);
    actor->UpdateModelTransform(0.0f);
    // The field's event boxes hear of the chara's moves from where the battle starts it again.
    chara->triggerPosition = actor->GetTransform()->position;
  }
  self->stateMachine.ChangeState(kStateEncounter);
  if (sound::Music* music = sound::Music::GetInstance()) ReplaySavedMusic(*music, self->savedMusic);
}

// A pushed state: the first frame starts the fade of layer 0 to full, later frames wait for it,
// and the pop returns to the state beneath. The event battle's closing uses layer 1 instead, so
// the two do not wait on each other's fade.
void Manager::StateFadeOut(Manager* self, float) {
  if (self->stateMachine.GetFramesInState() == 0) {
    MgrFade(0, 1.0f);
    return;
  }
  if (MgrFadeDone(0)) self->stateMachine.PopState();
}

// The counterpart of StateFadeOut on the same layer, with 0 as the goal. The fade starts from the
// layer's current value, so a screen that is already clear stays clear.
void Manager::StateFadeIn(Manager* self, float) {
  if (self->stateMachine.GetFramesInState() == 0) {
    MgrFade(0, 0.0f);
    return;
  }
  if (MgrFadeDone(0)) self->stateMachine.PopState();
}

}  // namespace tenvo::battle
