// The battle manager's members that make, reset, step and release the flow's parts and read the
// charas' state: the parts the battle data cannot see (pop-ups, escape gauge, waves, brave attack,
// skip, S-craft space, camera, chara UI slots, battle voices, the target cursor's layout side), the
// UI frame and the settled test over the charas.
#include "battleflow/manager/battleflow_manager.h"

#include "battle/field/battle_field_battle.h"
#include "battle/manager/battle_hud.h"
#include "battle/manager/battle_manager.h"
#include "battle/manager/battle_manager_parts.h"
#include "battle/combat/battle_object.h"
#include "battle/manager/battle_result_dialog.h"
#include "battleflow/atbar/battleflow_at_bar.h"
#include "battleflow/audio/battleflow_battle_voice.h"
#include "battleflow/brave/battleflow_brave_attack.h"
#include "battleflow/brave/battleflow_brave_cutin.h"
#include "battleflow/camera/battleflow_camera_controller.h"
#include "battleflow/chara/battleflow_chara.h"
#include "battleflow/chara/battleflow_chara_ui.h"
#include "battleflow/turn/battleflow_escape_gauge.h"
#include "battleflow/hud/battleflow_damage_popup.h"
#include "battleflow/field/battleflow_field_battle.h"
#include "battleflow/turn/battleflow_game_over.h"
#include "battleflow/hud/battleflow_hud_turn.h"
#include "battleflow/turn/battleflow_presentation.h"
#include "battleflow/turn/battleflow_scraft_space.h"
#include "battleflow/hud/battleflow_sepith_controller.h"
#include "battleflow/turn/battleflow_skip_action.h"
#include "battleflow/turn/battleflow_skip_stage.h"
#include "battleflow/turn/battleflow_wave.h"
#include "chara/actor/chara_actor.h"
#include "core/ui/ui_layout.h"

namespace tenvo::battle {
namespace {

// Battle-chara states a fallen chara may rest in.
bool IsSettledRestingState(int32_t state) { return state == 0 || (state >= 38 && state <= 43); }

// While the command input is open only the icons that matter to the choice stay over the charas:
// monsters', reserve members' and escorted members' of the player's side.
bool KeepsIconsDuringInput(const Chara& chara) {
  const chara::Actor* actor = chara.actor;
  if (actor == nullptr) return false;
  if (actor->kind == chara::kCharaKindMonster || actor->kind == chara::kCharaKindReserve) return true;
  return chara.IsPlayerSide(true) && actor->IsEscortMember();
}

void UpdateCharaSlotWidgets(Manager& manager, float dt) {
  const bool inputOpen = manager.hud != nullptr && manager.hud->IsCommandInputOpen();
  for (Chara* chara : manager.charas) {
    if (chara->hpGauge != nullptr) chara->hpGauge->Update(dt);
    ConditionIconList* icons = chara->conditionIcons;
    if (icons == nullptr) continue;
    if (inputOpen && !KeepsIconsDuringInput(*chara)) {
      icons->Clear();
    }
    icons->Update(dt);
  }
}

}  // namespace

bool InitializeFlowParts(Manager& manager) {
  manager.InstallStates();
  if (manager.fieldBattle != nullptr) manager.fieldBattle->InstallStates();
  // The HUD first: the escape gauge binds to the ring's escape button on its layout.
  MakeHudTurnWidgets(manager);
  // A cursor or result dialog without its layout stays inert; the battle goes on without it.
  manager.targetCursor.Create();
  if (manager.resultDialog != nullptr) manager.resultDialog->Create();
  const vrx::ui::Layout* hudLayout = manager.hud != nullptr ? manager.hud->layout : nullptr;
  vrx::ui::Item* hudRoot = hudLayout != nullptr ? hudLayout->root : nullptr;
  const bool made = MakeManagerPart(manager.popups, ManagerPart::kPopups) && manager.popups->Initialize() &&
                    MakeManagerPart(manager.escapeGauge, ManagerPart::kEscapeGauge, hudRoot) &&
                    MakeManagerPart(manager.waves, ManagerPart::kWaves) &&
                    MakeManagerPart(manager.braveAttack, ManagerPart::kBraveAttack) &&
                    MakeManagerPart(manager.skipAction, ManagerPart::kSkipAction) &&
                    MakeManagerPart(manager.scraftSpace, ManagerPart::kSCraftSpace) &&
                    MakeManagerPart(manager.camera, ManagerPart::kCamera) &&
                    manager.CreateCharaUiPool() &&
                    MakeManagerPart(manager.sepith, ManagerPart::kSepith) &&
                    MakeManagerPart(manager.battleVoice, ManagerPart::kBattleVoice);
  // One stage serves every manager: it keeps no state of its own.
  static FieldSkipStage stage;
  if (manager.skipAction != nullptr && manager.skipAction->stage == nullptr) manager.skipAction->stage = &stage;
  return made;
}

void FinalizeFlowParts(Manager& manager) {
  manager.RemoveAllCharas();
  // The escape gauge holds items of the HUD's layout: it goes first.
  ReleaseManagerPart(manager.escapeGauge, ManagerPart::kEscapeGauge);
  ReleaseHudTurnWidgets(manager);
  manager.targetCursor.Destroy();
  if (manager.resultDialog != nullptr) manager.resultDialog->Destroy();
  delete manager.gameOver;
  manager.gameOver = nullptr;
  ReleaseManagerPart(manager.popups, ManagerPart::kPopups);
  ReleaseManagerPart(manager.waves, ManagerPart::kWaves);
  ReleaseManagerPart(manager.braveAttack, ManagerPart::kBraveAttack);
  ReleaseManagerPart(manager.skipAction, ManagerPart::kSkipAction);
  ReleaseManagerPart(manager.scraftSpace, ManagerPart::kSCraftSpace);
  ReleaseManagerPart(manager.camera, ManagerPart::kCamera);
  ReleaseManagerPart(manager.charaUi, ManagerPart::kCharaUi);
  ReleaseManagerPart(manager.sepith, ManagerPart::kSepith);
  ReleaseManagerPart(manager.battleVoice, ManagerPart::kBattleVoice);
}

void ResetFlowParts(Manager& manager) {
  // The summons' actors stay: the map that is left takes them.
  manager.ReleaseSummonedCharas(false);
  manager.RemoveAllCharas();
  if (manager.atBar != nullptr) manager.atBar->Reset();
  if (manager.popups != nullptr) manager.popups->ReleaseAll();
  if (manager.sepith != nullptr) manager.sepith->ReleaseAll();
  // The HUD's widgets back to the field mode; the battle manager then clears the plates' record
  // and the panels' requests.
  if (manager.hud != nullptr) manager.hud->Reset();
}

void CloseFlowWindows(Manager& manager) {
  if (manager.battleVoice != nullptr) manager.battleVoice->Reset();
  if (manager.popups != nullptr) manager.popups->ReleaseAll();
}

void UpdateFlowParts(Manager& manager, float dt) {
  if (manager.skipAction != nullptr) manager.skipAction->Update(dt);
  if (manager.scraftSpace != nullptr) manager.scraftSpace->stateMachine.Update(dt);
  if (manager.sepith != nullptr) manager.sepith->Update(dt, manager.hud);
  UpdateFieldBattleFlow(manager, dt);
  // The enemy information menu holds the voices where they stand.
  if (manager.battleVoice != nullptr && (manager.hud == nullptr || manager.hud->state != Hud::kStateEnemyInfo)) {
    manager.battleVoice->Update(dt);
  }
  // Outside the states that step them, the charas run while a battle runs.
  if (manager.running == 0 || StatesStepCharas(manager.stateMachine.GetCurrentState())) return;
  for (Chara* chara : manager.charas) chara->Update(dt);
}

void Manager::UpdateUi(float dt) {
  if (hud != nullptr) {
    // The HUD steps its AT bar and panels itself, and its command selection the enemy
    // information page.
    hud->Update(dt);
  }
  // A bar the HUD does not step (none of its own, or a HUD that cannot show) steps here, so that
  // the turn order moves on once a frame either way.
  if (atBar != nullptr && (hud == nullptr || hud->atBar != atBar || !hud->CanPresent())) atBar->Update(dt);
  if (braveAttack != nullptr) {
    braveAttack->Update(dt);
    if (braveAttack->cutin != nullptr) braveAttack->cutin->Update(dt);
  }
  if (resultDialog != nullptr) resultDialog->Update(dt);
  if (popups != nullptr) popups->Update(dt);
  targetCursor.Update(dt);
  UpdateCharaSlotWidgets(*this, dt);
}

bool IsBattleSettled(const Manager& manager) {
  const bool skipIdle = manager.skipAction == nullptr || !manager.skipAction->IsRunning();
  plat::ScopedLock lock(manager.battleLock);
  for (const Chara* chara : manager.charas) {
    const int32_t state = chara->GetState();
    const Object* object = chara->GetObject();
    if (object != nullptr && object->IsDead() && !IsSettledRestingState(state)) {
      const bool hidden = chara->actor != nullptr && (chara->actor->charaFlags & chara::CharaFlags::kDisabled) != 0;
      if (!hidden) return false;
    }
    if (state == 41 || state == 46) return false;
    if (!skipIdle) return false;
    if (chara->actionFinished == 0) return false;
  }
  return true;
}

}  // namespace tenvo::battle
