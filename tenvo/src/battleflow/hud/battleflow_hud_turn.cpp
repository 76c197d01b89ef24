#include "battleflow/hud/battleflow_hud_turn.h"

#include "battle/manager/battle_hud.h"
#include "battle/manager/battle_manager.h"
#include "battleflow/atbar/battleflow_at_bar.h"
#include "battleflow/camera/battleflow_camera_controller.h"
#include "battleflow/hud/battleflow_hud_panels.h"
#include "core/ui/ui_manager.h"

namespace tenvo::battle {
namespace {

// The bar the HUD hands on to: the battle's, null without a battle or a bar.
TurnATBar* HudTurnBar() {
  const Manager* manager = Manager::GetInstance();
  return manager != nullptr ? manager->atBar : nullptr;
}

}  // namespace

void MakeHudTurnWidgets(Manager& manager) {
  Hud* hud = manager.hud;
  if (hud == nullptr || hud->atBar != nullptr) return;
  vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance();
  if (hud->layout == nullptr && ui != nullptr) hud->layout = ui->CreateLayout(Hud::kLayoutId, Hud::kLayoutGroups, true);
  hud->atBar = new TurnATBar(hud->layout);
  MakeHudPanels(*hud);
  if (manager.atBar == nullptr) manager.atBar = hud->atBar;
}

void ReleaseHudTurnWidgets(Manager& manager) {
  Hud* hud = manager.hud;
  if (hud == nullptr) return;
  hud->ReleaseEnemyInfo();
  if (manager.atBar == hud->atBar) manager.atBar = nullptr;
  // The bar's icons and the panels' items are items of the layout: they go first.
  ReleaseHudPanels(*hud);
  delete hud->atBar;
  hud->atBar = nullptr;
  if (hud->layout != nullptr) {
    if (vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance()) ui->ReleaseLayout(hud->layout);
    hud->layout = nullptr;
  }
}

void Hud::PrepareTurnBattle() {
  if (TurnATBar* bar = HudTurnBar()) bar->SetupForBattle();
}

void Hud::ShowTurn(Chara* chara) {
  if (TurnATBar* bar = HudTurnBar()) bar->BeginTurn(chara);
}

void Hud::PreviewSkill(const datatable::SkillParam* skill) {
  const Manager* manager = Manager::GetInstance();
  if (manager == nullptr || manager->turnBattleActive == 0) return;
  // The target cursor's range, the target panel and the S-craft bonus follow with their panels.
  if (manager->atBar != nullptr) manager->atBar->PreviewDelay(skill);
  if (manager->camera != nullptr) manager->camera->SetSkillPreviewDistance(manager->actingChara, skill);
}

void Hud::RequestSBreak(Chara* chara) {
  if (TurnATBar* bar = HudTurnBar()) bar->InsertTurn(chara, IsCommandInputOpen());
}

void Hud::ForgetChara(const Chara* chara) {
  // The HP gauges and the panels' references are forgotten with those widgets.
  if (TurnATBar* bar = HudTurnBar()) bar->RemoveChara(chara);
}

void Hud::RefreshPortrait(const Chara* chara, bool clear) {
  if (TurnATBar* bar = HudTurnBar()) bar->RefreshFace(chara, clear);
}

void Hud::CloseTurnBattle() {
  if (TurnATBar* bar = HudTurnBar()) bar->Close();
}

}  // namespace tenvo::battle
