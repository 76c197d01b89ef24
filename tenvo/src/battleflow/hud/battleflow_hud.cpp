// The battle HUD's modes: the main machine that walks the field battle's column and the turn
// battle's command ring (turn begin, command input, decision, action, turn end), the visibility
// machine that hides the HUD under scenario flag 10, the HUD alpha fade, the reset to the field
// mode and the frame that steps every widget the HUD owns once.
#include <cstdint>
#include <cstring>

#include "battle/manager/battle_hud.h"
#include "battle/manager/battle_hud_slot.h"
#include "battle/manager/battle_manager.h"
#include "battle/combat/battle_object.h"
#include "battleflow/atbar/battleflow_at_bar.h"
#include "battleflow/atbar/battleflow_at_bonus.h"
#include "battleflow/brave/battleflow_brave_attack.h"
#include "battleflow/chara/battleflow_chara.h"
#include "battleflow/hud/battleflow_hud_charge.h"
#include "battleflow/hud/battleflow_hud_command.h"
#include "battleflow/hud/battleflow_hud_overdrive.h"
#include "battleflow/hud/battleflow_hud_panels.h"
#include "battleflow/hud/battleflow_hud_plates.h"
#include "battleflow/hud/battleflow_hud_skill_list.h"
#include "battleflow/hud/battleflow_hud_turn.h"
#include "battleflow/hud/battleflow_item_menu.h"
#include "battleflow/hudinput/battleflow_hud_input.h"
#include "chara/actor/chara_actor.h"
#include "core/ui/ui_animationclip.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_layout.h"
#include "core/math/vrx_tween.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "scenario/scenario_event_kind_link.h"
#include "scenario/scenario_flags.h"
#include "ui/manager/ui_manager.h"
#include "ui/panels/ui_system_log.h"

namespace tenvo::battle {
namespace {

constexpr float kHudFieldFade = 0.2f;
constexpr float kHudVisibilityFade = 0.1f;
constexpr float kHudNoticeFade = 0.2f;
constexpr float kHudBannerFade = 0.2f;
constexpr float kHudPinchFade = 2.0f;
constexpr int32_t kHudNoState = -1;

// To fade an item: from its current alpha, linear.
void HudFade(vrx::ui::Item* item, float alpha, float seconds) {
  if (item != nullptr) item->alpha.Start(alpha, seconds, vrx::kEasingLinear);
}

void HudShow(vrx::ui::Item* item, bool shown) {
  if (item != nullptr) item->SetHidden(!shown);
}

// A tween standing at `value`: start, target and current, nothing left to run.
void HudSettle(vrx::Tween<float>& tween, float value) {
  tween.start = tween.target = tween.current = value;
  tween.duration = 0.0f;
  tween.elapsed = 0.0f;
}

// The player of a clip of the HUD layout; null (nothing logged) when the layout has none.
vrx::ui::AnimationClipPlayer* HudClip(vrx::ui::Layout* layout, const char* name) {
  for (vrx::ui::AnimationClipPlayer& player : layout->players) {
    if (std::strcmp(player.clip->name.CStr(), name) == 0) return &player;
  }
  return nullptr;
}

// Plays a clip on from where it stands (forwards), or backwards from its end; a missing clip is
// logged by the framework and skipped.
void HudPlayOn(vrx::ui::Layout* layout, const char* name, bool forwards) {
  vrx::ui::AnimationClipPlayer* player = HudClip(layout, name);
  if (player == nullptr) {
    layout->PlayAnimationClip(name);
    return;
  }
  if (!forwards) player->time = player->clip->GetLength();
  player->speed = forwards ? 1.0f : -1.0f;
  player->flags = vrx::ui::kClipPlaying;
}

bool HudClipPlaying(vrx::ui::Layout* layout, const char* name) {
  const vrx::ui::AnimationClipPlayer* player = HudClip(layout, name);
  return player != nullptr && (player->flags & vrx::ui::kClipPlaying) != 0;
}

bool HudNoticeState(int32_t state) { return state >= Hud::kStateFirstNotice && state <= Hud::kStateLastNotice; }

// The system log's announcement banner; null without the game UI or its log.
ui::SystemLog::Announce* HudBanner() {
  ui::Manager* gameUi = ui::Manager::GetInstance();
  return gameUi != nullptr && gameUi->systemLog != nullptr ? &gameUi->systemLog->GetAnnounce() : nullptr;
}

// ---- Main states ----

void HudStateFieldIdle(Hud* hud, float) {
  if (hud->machine.GetFramesInState() != 0) return;
  HudShow(hud->fieldItem, true);
  HudFade(hud->fieldItem, 1.0f, kHudFieldFade);
  HudSettle(hud->fades[0], 1.0f);
  HudShow(hud->weakItem, false);
}

void HudStateFieldToTurn(Hud* hud, float) {
  vrx::ui::Layout* layout = hud->layout;
  if (hud->machine.GetFramesInState() == 0) {
    HudFade(hud->fieldItem, 0.0f, kHudFieldFade);
    // A battle begun by the player's own hit on the field warns at once.
    if (const Manager* battles = Manager::GetInstance()) {
      hud->UpdatePinch((battles->startFlags & TurnBattleStartFlag::kHitFirst) != 0);
    }
    HudPlayOn(layout, "cmd_gear_in", true);
    layout->PlayAnimationClip("fbtl_to_cbtl");
    HudSettle(hud->fades[0], 1.0f);
    HudFade(hud->pinchItem, 0.0f, kHudPinchFade);
    hud->plateWatcher.share = vrx::Tween<float>{};
    for (SkillSelectCommand* list : hud->skillLists) {
      if (list == nullptr) continue;
      list->crafts.Clear();
      list->sCrafts.Clear();
      list->arts.Clear();
    }
    return;
  }
  if (HudClipPlaying(layout, "cmd_gear_in")) return;
  HudShow(hud->fieldItem, false);
  if (TurnATBar* bar = hud->atBar; bar != nullptr && bar->bonus != nullptr) {
    for (TurnATBar::Icon& icon : bar->pool) {
      if (icon.chara != nullptr) bar->bonus->AttachNewBonus(icon.chara, &icon);
    }
    bar->bonus->DrawPending(true);
    bar->bonus->DrawPending(false);
  }
  hud->machine.PopState();
}

// TurnIdle and TurnAction: an S-break pick goes to the front of the turn order.
void HudStateTurn(Hud* hud, float) { hud->ApplySBreakPick(); }

void HudStateCommandBegin(Hud* hud, float) {
  CommandRing* ring = hud->ring;
  if (hud->machine.GetFramesInState() == 0) {
    if (ring != nullptr) {
      // Entered afresh even when the ring stands open from the field: its in-clip plays again.
      ring->busy = true;
      ring->openClose.stack[ring->openClose.depth].current = -1;
      ring->openClose.ChangeState(CommandRing::kOpen);
      ring->ReturnToMain(false);
    }
    if (ui::SystemLog::Announce* banner = HudBanner()) HudFade(banner->announce, 1.0f, kHudBannerFade);
    return;
  }
  if (ring != nullptr && ring->busy) return;
  const Manager* manager = Manager::GetInstance();
  const Chara* acting = manager != nullptr ? manager->actingChara : nullptr;
  hud->ChangeState(acting != nullptr && acting->sbreakTurn != 0 ? Hud::kStateSCraftSelect : Hud::kStateCommandSelect);
}

void HudStateCommandDecided(Hud* hud, float) {
  CommandRing* ring = hud->ring;
  if (hud->machine.GetFramesInState() == 0) {
    if (hud->command.kind == 0) return;
    if (ring != nullptr) {
      ring->busy = true;
      ring->openClose.ChangeState(CommandRing::kClosed);
    }
    for (SkillSelectCommand* list : hud->skillLists) {
      if (list == nullptr) continue;
      const int32_t listState = list->GetState();
      if (listState == SkillSelectCommand::kStateOpening || listState == SkillSelectCommand::kStateInput) list->Close();
    }
    if (hud->overdriveButton != nullptr) hud->overdriveButton->Show(false, OverdriveButton::ReadFrame(*hud));
    if (ui::SystemLog::Announce* banner = HudBanner()) {
      banner->Leave();
      HudFade(banner->announce, 0.0f, kHudBannerFade);
    }
    return;
  }
  if (ring != nullptr && ring->busy) return;
  hud->ChangeState(hud->command.kind == Hud::kCommandSBreakPick ? Hud::kStateIdle : Hud::kStateTurnAction);
}

void HudStateActionEnd(Hud* hud, float) {
  const bool barIdle = hud->atBar == nullptr || hud->atBar->stateMachine.GetCurrentState() == TurnATBar::kStateIdle;
  if (barIdle && (hud->ring == nullptr || !hud->ring->busy)) hud->ChangeState(Hud::kStateIdle);
  hud->ApplySBreakPick();
}

void HudStateTurnToField(Hud* hud, float) {
  if (hud->machine.GetFramesInState() == 0) {
    HudPlayOn(hud->layout, "cmd_gear_in", false);
    hud->layout->PlayAnimationClip("cbtl_to_fbtl");
    if (ui::SystemLog::Announce* banner = HudBanner()) HudFade(banner->announce, 1.0f, kHudBannerFade);
  }
  hud->ChangeState(Hud::kStateFieldIdle);
}

// A switch that neither leaves nor enters a restriction notice fades a shown notice out.
void HudOnSwitch(Hud* hud, int32_t from, int32_t to) {
  if (HudNoticeState(from) || HudNoticeState(to) || hud->panels == nullptr) return;
  CommandNoticeSign* sign = hud->panels->noticeSign;
  if (sign != nullptr && sign->root->alpha.target > 0.0f) sign->Dismiss();
}

// ---- Visibility ----

void HudStateShown(Hud* hud, float) {
  if (hud->visibility.GetFramesInState() == 0) {
    HudFade(hud->layout->root, 1.0f, kHudVisibilityFade);
    hud->ClearHpGauges();
  }
  if (scenario::GetFlag(Hud::kHideHudFlag)) hud->visibility.ChangeState(Hud::kHudHidden);
}

void HudStateHidden(Hud* hud, float) {
  if (hud->visibility.GetFramesInState() == 0) HudFade(hud->layout->root, 0.0f, kHudVisibilityFade);
  if (!scenario::GetFlag(Hud::kHideHudFlag)) hud->visibility.ChangeState(Hud::kHudShown);
}

// ---- The frame's parts ----

// What the ring reads of the acting chara and the HUD, after the managers' facts.
void HudWriteRingInputs(Hud& hud, CommandRing& ring) {
  CommandRing::Inputs& in = ring.inputs;
  CommandRing::ReadWorld(in);
  in.hudState = hud.machine.GetCurrentState();
  const Manager* manager = Manager::GetInstance();
  Chara* acting = manager != nullptr && manager->turnBattleActive != 0 ? manager->actingChara : nullptr;
  in.hasActor = acting != nullptr;
  in.attackUsable = acting != nullptr ? CheckSkillUsable(acting, acting->GetAttackSkill(), false) : skill_list::kUsable;
  in.craftCount = hud.skillLists[0] != nullptr ? hud.skillLists[0]->crafts.GetCount() : 0;
  in.artsCount = hud.skillLists[1] != nullptr ? hud.skillLists[1]->arts.GetCount() : 0;
  const Object* object = acting != nullptr ? acting->GetObject() : nullptr;
  in.hasEntity = object != nullptr;
  in.canOverdrive = object != nullptr && object->CanOverDrive();
  in.overdrivePoints = object != nullptr ? static_cast<int32_t>(object->odPoints) : 0;
  in.overdriveRunning = object != nullptr && object->conditions.Has(Object::kConditionOverdrive);
  const BraveAttack* brave = manager != nullptr ? manager->braveAttack : nullptr;
  in.braveCutInRunning = brave != nullptr && brave->cutin != nullptr;
  in.braveShownBlocks = hud.braveGaugeWidget != nullptr ? hud.braveGaugeWidget->shownBlocks : 0;
  in.bravePoints = hud.bravePoints;
  in.plateFlag30 = hud.plateFlag30;
}

bool HudUpdatesSkillLists(int32_t state) {
  return (state >= Hud::kStateFieldToTurn && state <= 12) || state == Hud::kStateActionEnd ||
         state == Hud::kStateTurnToField;
}

}  // namespace

void InstallHudStates(Hud& hud) {
  hud.machine.user = &hud;
  for (auto& function : hud.machine.states) function = nullptr;
  hud.machine.states[Hud::kStateFieldIdle] = HudStateFieldIdle;
  hud.machine.states[Hud::kStateFieldToTurn] = HudStateFieldToTurn;
  hud.machine.states[Hud::kStateIdle] = HudStateTurn;
  hud.machine.states[Hud::kStateTurnAction] = HudStateTurn;
  hud.machine.states[Hud::kStateCommandBegin] = HudStateCommandBegin;
  InstallHudCommandStates(hud);
  hud.machine.states[Hud::kStateCommandClose] = HudStateCommandDecided;
  hud.machine.states[Hud::kStateActionEnd] = HudStateActionEnd;
  hud.machine.states[Hud::kStateTurnToField] = HudStateTurnToField;
  hud.machine.onEnter = HudOnSwitch;
  hud.machine.onRequest = nullptr;
  hud.machine.Reset(Hud::kStateFieldIdle);
  hud.machine.lastRun = kHudNoState;
  hud.state = kHudNoState;
  hud.visibility.user = &hud;
  hud.visibility.states[Hud::kHudShown] = HudStateShown;
  hud.visibility.states[Hud::kHudHidden] = HudStateHidden;
  hud.visibility.Reset(Hud::kHudShown);
  hud.visibility.lastRun = kHudNoState;
  HudSettle(hud.fades[0], 1.0f);
}

void Hud::ChangeState(int32_t requested) {
  if (!decltype(machine)::IsState(requested)) return;
  auto& top = machine.stack[machine.depth];
  if (machine.onRequest != nullptr) machine.onRequest(this, top.current, requested);
  top.requested = requested;
}

void Hud::FadeHud(float target, float duration, int32_t easing) {
  for (vrx::Tween<float>& fade : fades) {
    if (duration <= 0.0f) fade.current = target;
    fade.Start(target, duration, easing == -1 ? fade.easing : easing);
  }
  vrx::ui::Item* ringRoot = ring != nullptr ? ring->command : nullptr;
  if (ringRoot != nullptr) {
    if (duration <= 0.0f) ringRoot->alpha.current = target;
    ringRoot->alpha.Start(target, duration, vrx::kEasingLinear);
  }
}

void Hud::ClearHpGauges() {
  for (uint32_t i = 0; i < hpGaugeCount; ++i) hpGauges[i]->Clear();
}

bool Hud::IsCommandRingOpen() const {
  return ring != nullptr && ring->openClose.GetCurrentState() == CommandRing::kOpen;
}

void Hud::Reset() {
  ClearPlates();
  ClearHpGauges();
  if (ring != nullptr) ring->Reset();
  machine.Reset(kStateFieldIdle);
  if (pinchItem != nullptr) {
    pinchItem->alpha = vrx::Tween<float>{};
    pinchItem->SetHidden(true);
  }
  if (panels != nullptr) {
    panels->keyHelp.strips[KeyHelp::kBattle].SetVisible(false);
    panels->keyHelp.strips[KeyHelp::kSkip].SetVisible(false);
    panels->keyHelp.strips[KeyHelp::kNoteShortcut].SetVisible(true);
    panels->keyHelp.strips[KeyHelp::kSub].SetVisible(true);
    panels->realtimeHelp.Reset();
  }
  if (chargeGaugeWidget != nullptr) chargeGaugeWidget->Reset(*this);
  ResetTips();
  if (overdriveButton != nullptr) overdriveButton->Reset();
  HudShow(fieldItem, true);
  pinchLevel = 0;
  for (SkillSelectCommand* list : skillLists) {
    if (list == nullptr) continue;
    list->crafts.Clear();
    list->sCrafts.Clear();
    list->arts.Clear();
  }
  if (statusPlatesItem != nullptr) {
    HudSettle(statusPlatesItem->alpha, 1.0f);
    statusPlatesItem->StartTranslation(vmath::Vector3(0.0f, 0.0f, 0.0f), 0.0f, vrx::kEasingLinear);
  }
}

void Hud::Update(float dt) {
  // The charge value's display eases whether or not the HUD shows.
  chargeGaugeShown.Update(dt);
  if (!CanPresent()) return;
  const Manager* manager = Manager::GetInstance();
  // A field job on the loading thread (a map load, a party change) may be writing the leader and
  // the chara lists the plates read: they wait for the frame that sees it done.
  const fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  const bool partyInJob = field != nullptr && field->PartyListsInJob();
  if (!eventlink::IsEventRunning() && !partyInJob) {
    if (PlatesNeedSetup()) SetupPartyPlates(true);
    if (plates != nullptr && (manager == nullptr || manager->gameOverActive == 0)) {
      plates->Update(dt, *this, PlateWorld::Read());
    }
  }
  visibility.Update(dt);
  visibility.stateCounter += dt;
  machine.Update(dt);
  machine.stateCounter += dt;
  state = machine.lastRun;
  if (atBar != nullptr) {
    for (const FaceRefresh& request : faceRefreshes) {
      if ((request.pending & kFaceForAtBar) != 0 && request.actor->battleChara != nullptr) {
        atBar->RefreshFace(request.actor->battleChara, request.clear);
      }
    }
    TakeFaceRefreshes(kFaceForAtBar);
    atBar->Update(dt);
  }
  // In a turn battle the sub-information panel, the S-break bar and the plate watcher step here; in
  // the field mode the monsters' HP gauges and the pinch warning do.
  if (manager != nullptr && manager->turnBattleActive != 0) {
    StepHudTurnInput(*this, dt);
    StepPlateWatcher(dt);
  }
  if (machine.GetCurrentState() == kStateFieldIdle) {
    UpdateFieldGauges();
    UpdatePinch(false);
    for (uint32_t i = 0; i < hpGaugeCount; ++i) {
      if (hpGauges[i]->chara != nullptr && hpGauges[i]->IsShown()) hpGauges[i]->Update(dt);
    }
  }
  if (!scenario::GetFlag(kHideHudFlag)) {
    fades[0].Update(dt);
    HudSettle(layout->root->alpha, fades[0].current);
  }
  if (ring != nullptr) {
    HudWriteRingInputs(*this, *ring);
    ring->Update(dt);
  }
  if (braveGaugeWidget != nullptr) braveGaugeWidget->Update();
  if (HudUpdatesSkillLists(machine.GetCurrentState())) {
    for (SkillSelectCommand* list : skillLists) {
      if (list != nullptr) list->Update(dt);
    }
  }
  if (itemMenu != nullptr) itemMenu->Update(dt);
  if (chargeGaugeWidget != nullptr) chargeGaugeWidget->Update(dt, *this, ChargeGauge::ReadVisible());
  // After the machine, so that a gauge filled this frame fires on the command selection's next.
  if (overdriveButton != nullptr) overdriveButton->Update(dt, OverdriveButton::ReadFrame(*this));
  // The key help, place name, realtime help, tips, notice sign and quest list, in one step.
  if (panels != nullptr) panels->Update(dt, ReadHudConfirm());
  // The action-name window, the enemy information panel and the record's input gates.
  StepHudInputWidgets(*this, dt);
}

}  // namespace tenvo::battle
