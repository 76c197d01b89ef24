// The field map manager's play states and the waits of its stack: the title backdrop, field play,
// the party down and game over, the loading cancel and the grid wait. The menus' states are in
// fieldmap_manager_menus.cpp, the loading-thread job states in fieldmap_manager_changes.cpp and
// fieldmap_party_apply.cpp.
#include <cstring>

#include "battle/manager/battle_manager.h"
#include "battle/combat/battle_object.h"
#include "chara/actor/chara_actor.h"
#include "core/debug/debug_print.h"
#include "core/ui/ui_manager.h"
#include "scenario/scenario_event_kind_link.h"
#include "fieldmap/actors/fieldmap_event_box.h"
#include "fieldmap/party/fieldmap_follower.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "fieldmap/manager/fieldmap_places.h"
#include "fieldmap/manager/fieldmap_title_link.h"
#include "shell/shell_loading_thread.h"
#include "savedata/savedata_manager.h"
#include "scenario/scenario_flags.h"

namespace tenvo::fieldmap {
namespace {

// The title hides the UI groups of bit 0x20 and shows all four screen bars at this depth.
constexpr uint32_t kTitleHiddenGroups = 0x20;
constexpr int32_t kTitleScreenBarsAll = 2;
constexpr float kTitleScreenBarSize = 300.0f;
// After the title: the menu background fades off, and a new game shows the UI groups of mask 1.
constexpr float kTitleBackgroundFadeTime = 0.25f;
constexpr uint32_t kTitleShownGroup = 1;
constexpr float kTitleGroupFadeTime = 0.2f;
// The title's results.
constexpr int32_t kTitleResultNewGame = 1;
constexpr int32_t kTitleResultLoaded = 2;
constexpr int32_t kTitleResultContinued = 3;
constexpr char kScriptNewGame[] = "system.NewGame";
// The party is down this long before the game is over.
constexpr float kPartyDownSeconds = 2.0f;
// The loading-thread group the map change cancels: the charas' delayed loads.
constexpr uint32_t kDelayLoadJobGroup = 2;
// Scenario flag 1: the player is switched off; no box is touched.
constexpr uint32_t kFlagBoxesOff = 1;

// Outside a battle, an escort follower whose combat entity is dead puts the party down.
bool EscortFollowerDown(const Manager& field) {
  const battle::Manager* battles = battle::Manager::GetInstance();
  if (battles != nullptr && battles->turnBattleActive != 0) return false;
  for (uint32_t i = 0; i < field.followerCount; ++i) {
    const chara::Actor* chara = field.followers[i] != nullptr ? field.followers[i]->GetChara() : nullptr;
    if (chara != nullptr && chara->IsEscortMember() && chara->battleObject != nullptr && chara->battleObject->IsDead()) {
      return true;
    }
  }
  return false;
}

// The battle manager's share of a field frame: the attack-interval clocks of the game state, the
// field monsters and the battle's own frame (its charas while a battle runs).
void UpdateBattleField(float dt) {
  battle::Manager* battles = battle::Manager::GetInstance();
  if (battles == nullptr) return;
  if (savedata::Manager* save = savedata::Manager::GetInstance()) {
    battles->UpdateFieldTick(dt, save->gameState.attackIntervals);
  }
  battles->Update(dt);
}

}  // namespace

void Manager::UpdateBattleObjects(float dt) {
  plat::ScopedLock lock(charaListLock);
  for (chara::Actor* chara : charas) chara->UpdateBattleObject(dt);
}

void Manager::StateTitle(Manager* self, const UpdateContext& context) {
  if (self->IsFirstFrame()) {
    if (vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance()) ui->hiddenGroupMask |= kTitleHiddenGroups;
    self->SetMenuBackgroundEffect(true, 0.0f, 0);
    if (self->shellLink.screenBars != nullptr) self->shellLink.screenBars(true, 0.0f, kTitleScreenBarsAll, kTitleScreenBarSize);
    return;
  }
  const float dt = context.steps[UpdateContext::kFieldStep];
  if (self->titleMenu != nullptr) {
    const TitleMenuLink* link = GetTitleMenuLink();
    if (link != nullptr) {
      link->update(self->titleMenu, dt);
      if (link->isEnded(self->titleMenu)) {
        const int32_t result = link->result(self->titleMenu);
        self->DestroyTitleMenu();
        self->EndTitle(result);
        return;
      }
    }
  }
  if (scenario::GetFlag(Manager::kFlagCharasPaused)) return;
  plat::ScopedLock lock(self->charaListLock);
  for (chara::Actor* chara : self->charas) {
    const uint32_t flags = chara->GetFlags();
    if ((flags & vrx::kActorUpdate) != 0 && (flags & vrx::kActorNoUpdate) == 0) chara->UpdateStates(dt);
  }
}

void Manager::EndTitle(int32_t result) {
  if (shellLink.screenBars != nullptr) shellLink.screenBars(false, 0.0f, kTitleScreenBarsAll, kTitleScreenBarSize);
  SetMenuBackgroundEffect(false, kTitleBackgroundFadeTime, 0);
  switch (result) {
    case kTitleResultNewGame:
      loadMode = MapLoadMode::Normal;
      // Emptied with the largest member limit.
      for (Party& party : parties) party.Clear();
      partyIndex = 0;
      if (scriptLink != nullptr && scriptLink->startOnMainThread != nullptr) scriptLink->startOnMainThread(kScriptNewGame);
      SetMenuBackgroundEffect(false, kTitleBackgroundFadeTime, 0);
      if (vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance()) ui->SetGroupAlpha(kTitleShownGroup, 1.0f, kTitleGroupFadeTime);
      break;
    case kTitleResultLoaded:
    case kTitleResultContinued: {
      const savedata::Manager* save = savedata::Manager::GetInstance();
      char mapName[sizeof save->field.mapName + 1] = {};
      if (save != nullptr) std::memcpy(mapName, save->field.mapName, sizeof save->field.mapName);
      LoadFromSaveData(mapName);
      break;
    }
    default: MapJump("", nullptr, vmath::Vector3(0.0f, 0.0f, 0.0f), 0.0f, kJumpBootToTitle); break;
  }
}

void Manager::StateField(Manager* self, const UpdateContext& context) {
  const float dt = context.steps[UpdateContext::kFieldStep];
  if (eventlink::CurrentKind() == 0) {
    if (!scenario::GetFlag(kFlagBoxesOff)) {
      // Along the leader's move since the controller's last recorded position, else where the
      // player stands.
      if (self->player.updated && self->player.chara != nullptr) {
        self->CheckEventBoxesAlongMove(self->player.lastPosition, PlayerPointOf(self->player.chara), 0);
      } else {
        for (EventBox* box : self->eventBoxes) {
          if (box != nullptr) box->CheckTouch(nullptr, 0);
        }
      }
    }
    if (self->busy != 0) return;
    self->player.Update(context);
    self->UpdateFollowers(context.steps[UpdateContext::kFieldStep]);
    UpdateBattleField(dt);
    if (EscortFollowerDown(*self)) {
      self->stateMachine.ChangeState(kStatePartyDown);
      return;
    }
    self->UpdateInteractionTargets();
    self->UpdateBattleObjects(dt);
  }
  if (self->shopMenu != nullptr) self->shopMenu->UpdateMenus(dt);
  self->UpdateCharasSerial(dt);
}

void Manager::StatePartyDown(Manager* self, const UpdateContext& context) {
  if (self->IsFirstFrame() && self->player.chara != nullptr) {
    self->player.SetControlEnabled(false);
    if (self->player.IsOnLadder()) self->player.states.ChangeState(Player::kStateLadderIdle);
  }
  if (eventlink::CurrentKind() == 0) {
    if (self->busy != 0) return;
    self->player.Update(context);
    self->UpdateFollowers(context.steps[UpdateContext::kFieldStep]);
    // The monsters, the attack clocks and the charas' battle sides go on while the party falls.
    UpdateBattleField(context.steps[UpdateContext::kFieldStep]);
    self->UpdateBattleObjects(context.steps[UpdateContext::kFieldStep]);
  }
  const float dt = context.steps[UpdateContext::kFieldStep];
  self->UpdateCharasSerial(dt);
  self->stateMachine.stateCounter += dt;
  if (self->stateMachine.stateCounter > kPartyDownSeconds) self->stateMachine.ChangeState(kStateGameOver);
}

// The battle manager's game-over sequence runs in the field's stead: the battle's frame, with the
// field's time, steps the sequence, the charas and the battle's field parts.
void Manager::StateGameOver(Manager* self, const UpdateContext& context) {
  battle::Manager* battles = battle::Manager::GetInstance();
  if (battles == nullptr) return;
  if (self->IsFirstFrame()) battles->stateMachine.ChangeState(battle::Manager::kStateGameOver);
  battles->Update(context.steps[UpdateContext::kFieldStep]);
}

void Manager::StateCancelLoading(Manager* self, const UpdateContext&) {
  LoadingThread* loading = LoadingThread::GetInstance();
  if (loading == nullptr) {
    self->stateMachine.PopState();
    return;
  }
  if (self->IsFirstFrame()) loading->CancelGroup(kDelayLoadJobGroup);
  if (loading->IsGroupDone(kDelayLoadJobGroup)) self->stateMachine.PopState();
}

void Manager::StateWaitGrids(Manager* self, const UpdateContext&) {
  // The cells that come in may draw every shadow they cast at once.
  self->sceneRenderer.SetFullShadowBudget();
  if (self->UpdateLoadGridWait()) self->stateMachine.PopState();
}

}  // namespace tenvo::fieldmap
