#include "battleflow/hud/battleflow_hud_turn.h"

#include <cstdint>

#include "battle/combat/battle_object.h"
#include "battle/manager/battle_hud.h"
#include "battle/manager/battle_hud_slot.h"
#include "battle/manager/battle_manager.h"
#include "battleflow/audio/battleflow_battle_voice.h"
#include "battleflow/atbar/battleflow_at_bar.h"
#include "battleflow/brave/battleflow_brave_attack.h"
#include "battleflow/camera/battleflow_camera_controller.h"
#include "battleflow/chara/battleflow_chara.h"
#include "battleflow/hud/battleflow_hud_charge.h"
#include "battleflow/hud/battleflow_hud_command.h"
#include "battleflow/hud/battleflow_hud_overdrive.h"
#include "battleflow/hud/battleflow_hud_panels.h"
#include "battleflow/hud/battleflow_hud_plates.h"
#include "battleflow/hud/battleflow_hud_skill_list.h"
#include "battleflow/hud/battleflow_item_menu.h"
#include "battleflow/hudinput/battleflow_enemy_info_panel.h"
#include "battleflow/hudinput/battleflow_hud_input.h"
#include "battleflow/hudinput/battleflow_hud_sub_info.h"
#include "battleflow/hudinput/battleflow_sbreak_bar.h"
#include "battleflow/turn/battleflow_escape_gauge.h"
#include "core/debug/debug_print.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_manager.h"
#include "core/ui/ui_number.h"
#include "core/ui/ui_sprite.h"
#include "core/ui/ui_text.h"
#include "core/text/vrx_string.h"
#include "datatable/chara/datatable_skill.h"
#include "platform/vectormath/vectormath.h"
#include "ui/manager/ui_manager.h"
#include "ui/panels/ui_gauge.h"
#include "ui/panels/ui_system_log.h"
#include "ui/staging/ui_fade_manager.h"

namespace tenvo::battle {
namespace {

constexpr float kHudTurnBannerFade = 0.2f;
// The field monsters' HP bars stand lower than a battle chara's.
constexpr float kHudFieldGaugeSquat = 0.75f;
// End codes of a battle after which the ring and the field column stand at their rest at once.
constexpr int32_t kHudTurnEndLeaving1 = 1;
constexpr int32_t kHudTurnEndLeaving2 = 2;
constexpr uint8_t kHudTurnSCraftKind = 3;
constexpr uint32_t kHudTurnDamagingSkill = 0x20;

// The bar the HUD hands on to: the battle's, null without a battle or a bar.
TurnATBar* HudTurnBar() {
  const Manager* manager = Manager::GetInstance();
  return manager != nullptr ? manager->atBar : nullptr;
}

// An item of the HUD layout under `parent` (searched through its whole tree); a missing one is
// logged once, here at the build, and leaves what needs it out. Nothing is searched, or logged,
// under a parent that is itself missing.
vrx::ui::Item* HudTurnNeed(vrx::ui::Item* parent, const char* name) {
  if (parent == nullptr) return nullptr;
  vrx::ui::Item* item = parent->Find(name, vrx::ui::kFindWholeTree, false);
  if (item == nullptr) {
    vrx::DebugPrint(3, __FILE__, __LINE__, "バトルHUDのアイテムが見つかりません(%s) btl_hud.lay を確認してください", name);
  }
  return item;
}

template <typename T>
void HudTurnFree(T*& widget) {
  delete widget;
  widget = nullptr;
}

// The field monsters' gauges: hidden, their HP bar squat. A layout that cannot be made leaves the
// pool empty.
void HudTurnMakeHpGauges(Hud& hud) {
  while (hud.hpGaugeCount < Hud::kHpGaugeCount) {
    auto* gauge = new HPGauge();
    if (!gauge->Create()) {
      VRX_LOG(2, "battle HUD: layout %d cannot be made; the field monsters get no HP gauges", HPGauge::kLayoutId);
      delete gauge;
      return;
    }
    gauge->Show(0, 0.0f);
    if (gauge->hp != nullptr && gauge->hp->root != nullptr) {
      gauge->hp->root->StartScale(vmath::Vector3(1.0f, kHudFieldGaugeSquat, 1.0f), 0.0f, vrx::kEasingLinear);
    }
    hud.hpGauges[hud.hpGaugeCount++] = gauge;
  }
}

void HudTurnMakePlates(Hud& hud, vrx::ui::Item* root) {
  vrx::ui::Item* plates = HudTurnNeed(HudTurnNeed(root, "party_list"), "status_plates");
  hud.statusPlatesItem = plates;
  vrx::ui::Item* first = HudTurnNeed(plates, "0");
  vrx::ui::Item* guest = HudTurnNeed(plates != nullptr ? root : nullptr, "accompany_0");
  if (first == nullptr || guest == nullptr) return;
  hud.plates = new HudPlates;
  if (!hud.plates->Create(hud.layout)) HudTurnFree(hud.plates);
}

// The three skill lists: crafts on "pivot_menu", arts and the chosen item on two copies of it put
// before it (the item list's copy first). The ring comes after them and is given to them then.
void HudTurnMakeSkillLists(Hud& hud, vrx::ui::Item* command, vrx::ui::Item* menu) {
  vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance();
  if (command == nullptr || menu == nullptr || ui == nullptr) return;
  vrx::ui::Item* arts = ui->CloneItem(menu, true);
  vrx::ui::Item* item = ui->CloneItem(menu, true);
  if (arts == nullptr || item == nullptr) {
    delete arts;
    delete item;
    return;
  }
  command->AddChild(arts, menu);
  command->AddChild(item, arts);
  vrx::ui::Item* const roots[Hud::kSkillListCount] = {menu, arts, item};
  for (uint32_t i = 0; i < Hud::kSkillListCount; ++i) {
    hud.skillLists[i] = new SkillSelectCommand(&hud, nullptr, roots[i], static_cast<int32_t>(i));
  }
}

void HudTurnFade(vrx::ui::Item* item, float alpha, float seconds) {
  if (item != nullptr) item->alpha.Start(alpha, seconds, vrx::kEasingLinear);
}

void HudTurnFadeBanner(float alpha) {
  ui::Manager* gameUi = ui::Manager::GetInstance();
  if (gameUi != nullptr && gameUi->systemLog != nullptr) {
    HudTurnFade(gameUi->systemLog->GetAnnounce().announce, alpha, kHudTurnBannerFade);
  }
}

// The cell of a sprite's sheet, at once.
void HudTurnSettleFill(vrx::ui::Item* item, float cell) {
  if (item != nullptr && item->GetTypeHash() == vrx::ui::kSpriteTypeHash) {
    static_cast<vrx::ui::Sprite*>(item)->textureScroll.Set(vrx::Vector2{cell, 0.0f});
  }
}

// The text of a Text or a Number item.
void HudTurnSetText(vrx::ui::Item* item, const char* text) {
  if (item == nullptr) return;
  if (item->GetTypeHash() == vrx::ui::kTextTypeHash) {
    static_cast<vrx::ui::Text*>(item)->SetText(text);
  } else if (item->GetTypeHash() == vrx::ui::kNumberTypeHash) {
    auto* number = static_cast<vrx::ui::Number*>(item);
    number->text = text;
    number->layoutNeeded = true;
  }
}

}  // namespace

void MakeHudTurnWidgets(Manager& manager) {
  Hud* hud = manager.hud;
  if (hud == nullptr || hud->atBar != nullptr) return;
  InstallHudStates(*hud);
  vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance();
  if (hud->layout == nullptr && ui != nullptr) hud->layout = ui->CreateLayout(Hud::kLayoutId, Hud::kLayoutGroups, true);
  vrx::ui::Layout* layout = hud->layout;
  vrx::ui::Item* root = layout != nullptr ? layout->root : nullptr;
  hud->fieldItem = HudTurnNeed(root, "field");
  HudTurnMakePlates(*hud, root);
  hud->pinchItem = HudTurnNeed(root, "pinch");
  if (layout != nullptr) {
    for (const char* clip : {"cmd_in", "cmd_gear_in", "atbar_in", "fbtl_to_cbtl"}) layout->ShowAnimationClipStart(clip);
  }
  hud->atBar = new TurnATBar(layout);
  // The panels (key help, tips, quest list, place name and realtime help) are built together.
  MakeHudPanels(*hud);
  if (vrx::ui::Item* itemMenu = HudTurnNeed(root, "item_menu")) hud->itemMenu = new ItemMenu(itemMenu);
  if (vrx::ui::Item* brave = HudTurnNeed(root, "brave_gauge")) {
    hud->braveGaugeEffects = MakeFieldBraveGaugeEffects(FadeManager::GetInstance(), PlateWorld::Read().aspect);
    hud->braveGaugeWidget =
        new BraveGauge(layout, brave, Hud::kBraveGaugeEffectBase, &hud->bravePoints, hud->braveGaugeEffects);
  }
  vrx::ui::Item* charge = HudTurnNeed(root, "charge_gauge");
  vrx::ui::Item* chargeAttach = HudTurnNeed(root, "charge_gauge_attach");
  if (charge != nullptr && chargeAttach != nullptr) hud->chargeGaugeWidget = new ChargeGauge(layout, charge, chargeAttach);
  HudTurnMakeHpGauges(*hud);
  vrx::ui::Item* command = HudTurnNeed(root, "command");
  vrx::ui::Item* menu = HudTurnNeed(command, "pivot_menu");
  HudTurnMakeSkillLists(*hud, command, menu);
  vrx::ui::Item* pivotMain = HudTurnNeed(command, "pivot_main");
  hud->weakItem = HudTurnNeed(pivotMain, "weak");
  if (vrx::ui::Item* buttonB = HudTurnNeed(pivotMain, "button_b")) hud->overdriveButton = new OverdriveButton(layout, buttonB, hud);
  if (command != nullptr) {
    SkillSelectCommand* itemList = hud->skillLists[SkillSelectCommand::kModeItem];
    hud->ring = new CommandRing(layout, command, itemList != nullptr ? itemList->listRoot : nullptr);
    for (SkillSelectCommand* list : hud->skillLists) {
      if (list != nullptr) list->ring = hud->ring;
    }
  }
  // The action-name window, the sub-information and enemy information panels, the S-break bar.
  MakeHudInputWidgets(manager);
  hud->damageBonus.root = HudTurnNeed(menu, "damage_bonus");
  hud->damageBonus.base = HudTurnNeed(hud->damageBonus.root, "base");
  hud->damageBonus.num = HudTurnNeed(hud->damageBonus.root, "num");
  if (hud->fieldItem != nullptr) hud->fieldItem->SetHidden(true);
  if (manager.atBar == nullptr) manager.atBar = hud->atBar;
  // With its layout the HUD's command selection chooses the player's commands.
  hud->takesCommands = layout != nullptr;
}

void ReleaseHudTurnWidgets(Manager& manager) {
  Hud* hud = manager.hud;
  if (hud == nullptr) return;
  hud->ReleaseEnemyInfo();
  if (manager.atBar == hud->atBar) manager.atBar = nullptr;
  // Every widget holds items of the layout: they all go before it.
  ReleaseHudPanels(*hud);
  ReleaseHudInputWidgets(manager);
  HudTurnFree(hud->plates);
  HudTurnFree(hud->ring);
  HudTurnFree(hud->atBar);
  for (SkillSelectCommand*& list : hud->skillLists) HudTurnFree(list);
  HudTurnFree(hud->braveGaugeWidget);
  HudTurnFree(hud->braveGaugeEffects);
  HudTurnFree(hud->chargeGaugeWidget);
  HudTurnFree(hud->overdriveButton);
  HudTurnFree(hud->itemMenu);
  for (uint32_t i = 0; i < hud->hpGaugeCount; ++i) HudTurnFree(hud->hpGauges[i]);
  hud->hpGaugeCount = 0;
  hud->fieldItem = hud->weakItem = hud->pinchItem = hud->statusPlatesItem = nullptr;
  hud->damageBonus = Hud::DamageBonus{};
  hud->takesCommands = false;
  if (hud->layout != nullptr) {
    if (vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance()) ui->ReleaseLayout(hud->layout);
    hud->layout = nullptr;
  }
}

void Hud::BeginTurnBattle() {
  ClearHpGauges();
  command.skill = nullptr;
  if (TurnATBar* bar = HudTurnBar()) bar->SetupForBattle();
  if (tips.state == Tips::kShowing || tips.state == Tips::kTimed) tips.Request(Tips::kHiding);
  if (sbreakBar != nullptr) sbreakBar->Arm();
  machine.Reset(kStateIdle);
  machine.PushState(kStateFieldToTurn);
}

void Hud::BeginCommand(Chara* chara) {
  if (TurnATBar* bar = HudTurnBar()) bar->BeginTurn(chara);
  command.kind = 0;
  const bool takesInput = chara != nullptr && chara->IsPlayerControlled() && chara->CanTakeTurn();
  if (takesInput) command.skill = chara->GetAttackSkill();
  const Manager* manager = Manager::GetInstance();
  bool preset = false;
  if (manager != nullptr && chara != nullptr) {
    for (const Manager::InsertEntry& entry : manager->insertQueue) preset = preset || entry.chara == chara;
  }
  const bool playerCommands = manager == nullptr || (manager->startFlags & Manager::kStartNoPlayerCommands) == 0;
  if (takesInput && !preset && playerCommands) {
    FillSkillLists(chara);
    ChangeState(kStateCommandBegin);
    return;
  }
  if (ring != nullptr) {
    ring->busy = true;
    ring->openClose.ChangeState(CommandRing::kClosed);
  }
  ChangeState(kStateTurnAction);
}

void Hud::PreviewSkill(const datatable::SkillParam* skill) {
  Manager* manager = Manager::GetInstance();
  if (manager == nullptr || manager->turnBattleActive == 0) return;
  if (enemyInfoPanel != nullptr) {
    // A new preview restarts the long look at the same enemy.
    enemyInfoPanel->previewSkill = skill;
    enemyInfoPanel->dwellTimer = 0.0f;
  }
  command.skill = skill;
  Chara* acting = manager->actingChara;
  manager->targetCursor.SetupSkillTargets(acting, skill);
  if (manager->atBar != nullptr) manager->atBar->PreviewDelay(skill);
  if (acting != nullptr) manager->ShowSkillRange(acting, skill);
  if (manager->camera != nullptr) manager->camera->SetSkillPreviewDistance(acting, skill);
  if (manager->battleVoice != nullptr) manager->battleVoice->selectedSkill = skill != nullptr ? skill->id : 0;
  const bool sCraft = skill != nullptr && skill->kind == kHudTurnSCraftKind;
  if (damageBonus.root != nullptr) damageBonus.root->SetHidden(!sCraft);
  if (!sCraft) return;
  const bool damaging = (datatable::GetSkillType(*skill) & kHudTurnDamagingSkill) != 0;
  if (damageBonus.base != nullptr) HudTurnSettleFill(damageBonus.base, damaging ? 0.0f : 1.0f);
  const Object* object = acting != nullptr ? acting->GetObject() : nullptr;
  vrx::StaticString<16> bonus;
  bonus.Format("%.1f", static_cast<double>(object != nullptr ? object->sCraftRatio : 0) / 100.0);
  HudTurnSetText(damageBonus.num, bonus.CStr());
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

void Hud::EndTurnBattle(int32_t code) {
  if (subInfo != nullptr) subInfo->Close();
  subInfoOpen = false;
  if (TurnATBar* bar = HudTurnBar()) bar->Close();
  // The ring's escape hold gauge: nothing gathered, its display's machine back at rest.
  if (Manager* manager = Manager::GetInstance(); manager != nullptr && manager->escapeGauge != nullptr) {
    manager->escapeGauge->Clear();
    manager->escapeGauge->view->stateMachine.Reset(EscapeGaugeView::kStateNone);
  }
  if (ring != nullptr) {
    ring->openClose.ChangeState(CommandRing::kClosed);
    if (ring->command != nullptr) {
      ring->command->color.Set(vmath::Vector3(1.0f, 1.0f, 1.0f));
      ring->command->StartScale(vmath::Vector3(1.0f, 1.0f, 1.0f), 0.0f, vrx::kEasingLinear);
    }
  }
  if (sbreakBar != nullptr) sbreakBar->Reset();
  // The field monsters' gauges come back at once, except after a battle a script started.
  const Manager* battles = Manager::GetInstance();
  if (battles == nullptr || (battles->startFlags & TurnBattleStartFlag::kEventBattle) == 0) UpdateFieldGauges();
  if ((code == kHudTurnEndLeaving1 || code == kHudTurnEndLeaving2) && layout != nullptr) {
    layout->ShowAnimationClipStart("cmd_gear_in");
    layout->ShowAnimationClipEnd("cbtl_to_fbtl");
    HudTurnFadeBanner(1.0f);
  }
  ChangeState(kStateTurnToField);
}

}  // namespace tenvo::battle
