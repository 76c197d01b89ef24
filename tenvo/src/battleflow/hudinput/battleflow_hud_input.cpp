/*
 * Builds, frees and steps the HUD's input widgets, which the Hud holds as pointers that may be
 * null. Both step functions test a widget's pointer before using it, so a layout without one of
 * the items still runs with the rest. The action name window is also reachable through the
 * manager, so building and releasing keep the two pointers in step.
 */
#include "battleflow/hudinput/battleflow_hud_input.h"

#include <cstdint>

#include "battle/manager/battle_hud.h"
#include "battle/manager/battle_manager.h"
#include "battleflow/chara/battleflow_chara.h"
#include "battleflow/hudinput/battleflow_enemy_info_panel.h"
#include "battleflow/hudinput/battleflow_hud_sub_info.h"
#include "battleflow/hudinput/battleflow_sbreak_bar.h"
#include "battleflow/turn/battleflow_presentation.h"
#include "core/debug/debug_print.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_layout.h"

namespace tenvo::battle {
namespace {

// A widget's item among the HUD layout root's children (the key help holds a "sub_info" of its
// own deeper in the tree); a missing one leaves the widget out, told once here.
vrx::ui::Item* InputNeed(vrx::ui::Layout* layout, const char* name) {
  vrx::ui::Item* item = layout != nullptr && layout->root != nullptr ? layout->root->Find(name, 1, false) : nullptr;
  if (item == nullptr && layout != nullptr) {
    VRX_LOG(3, "battle HUD: btl_hud.lay has no \"%s\"; its widget is left out", name);
  }
  return item;
}

template <typename T>
void InputFree(T*& widget) {
  // Deleting null does nothing, and clearing the caller's pointer through the reference lets a
  // second release pass harmlessly.
  delete widget;
  widget = nullptr;
}

}  // namespace

void MakeHudInputWidgets(Manager& manager) {
  Hud* hud = manager.hud;
  // The action name window doubles as the mark that the widgets exist: it is created even when its
  // item is missing, so a second call builds nothing twice.
  if (hud == nullptr || hud->actionName != nullptr) return;
  vrx::ui::Layout* layout = hud->layout;
  hud->actionName = new ActionNameWindow(InputNeed(layout, "skill_name"));
  if (vrx::ui::Item* subInfo = InputNeed(layout, "sub_info")) hud->subInfo = new SubInfoPanel(layout, subInfo);
  if (vrx::ui::Item* targetInfo = InputNeed(layout, "target_info")) {
    hud->enemyInfoPanel = new EnemyInfoPanel(layout, targetInfo);
  }
  hud->sbreakBar = new SBreakBar(hud);
  manager.actionNameWindow = hud->actionName;
}

void ReleaseHudInputWidgets(Manager& manager) {
  Hud* hud = manager.hud;
  if (hud == nullptr) return;
  // This comparison has to come before InputFree, which nulls the HUD's pointer; a different
  // window set in the manager is left alone.
  if (manager.actionNameWindow == hud->actionName) manager.actionNameWindow = nullptr;
  InputFree(hud->actionName);
  InputFree(hud->subInfo);
  InputFree(hud->enemyInfoPanel);
  InputFree(hud->sbreakBar);
  hud->subInfoOpen = false;
}

void StepHudTurnInput(Hud& hud, float dt) {
  if (hud.subInfo != nullptr) hud.subInfo->Update(dt);
  // Read after the update, so the flag tells the panel's state as of this step.
  hud.subInfoOpen = hud.subInfo != nullptr && hud.subInfo->IsOpen();
  if (SBreakBar* bar = hud.sbreakBar) {
    if (bar->IsSelecting()) bar->UpdateButtons(dt);
    bar->Update(dt);
  }
}

void StepHudInputWidgets(Hud& hud, float dt) {
  if (hud.actionName != nullptr) hud.actionName->Update(dt);
  if (EnemyInfoPanel* panel = hud.enemyInfoPanel) {
    const EnemyInfoPanel::Frame frame = EnemyInfoPanel::ReadFrame(hud);
    panel->Update(dt, frame);
    // Asked after Update, which has just counted this frame's time. A granted request is used up
    // even when no chara is acting to speak it.
    if (panel->TakeVoiceRequest(frame.turnBattle)) {
      const Manager* manager = Manager::GetInstance();
      const Chara* acting = manager != nullptr ? manager->actingChara : nullptr;
      if (acting != nullptr) hud.RequestVoice(EnemyInfoPanel::kVoiceLongLook, acting->actor);
    }
  }
  // The bar takes the face requests of its charas; without a bar nobody waits for them.
  if (hud.sbreakBar != nullptr) {
    hud.sbreakBar->TakeFaceRefreshes();
  } else {
    hud.TakeFaceRefreshes(Hud::kFaceForSBreak);
  }
  WriteHudInputGates(hud);
}

}  // namespace tenvo::battle
