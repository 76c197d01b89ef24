// The field map's menus on its state stack: opening the camp menu, the message log and the
// notebook (states 3, 5 and 6), the map menu of the minimap (state 4), and the states that wait
// for each to finish, delete it, lift the pause and pop.
#include "battle/manager/battle_hud.h"
#include "battle/manager/battle_manager.h"
#include "battle/manager/battle_result_dialog.h"
#include "core/debug/debug_print.h"
#include "scenario/scenario_event_kind_link.h"
#include "fieldmap/manager/fieldmap_camp_menu_link.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "fieldmap/manager/fieldmap_message_log_link.h"
#include "fieldmap/manager/fieldmap_note_menu_link.h"
#include "savedata/savedata_manager.h"
#include "scenario/scenario_flags.h"
#include "sound/sound_manager.h"

namespace tenvo::fieldmap {
namespace {

constexpr uint32_t kFlagCampDisabled = 8;
constexpr uint32_t kFlagCampMenu9Disabled = 33;
constexpr int32_t kCampMenuGuarded = 9;
// The scenario flags that unlock notebook types 0-3.
constexpr uint32_t kNoteFlags[] = {63, 64, 65, 66};
constexpr int32_t kSeRefused = 10019;
constexpr uint32_t kMenuPause = 119;
// A closed menu lifts the pause of UI group 1.
constexpr uint32_t kMenuPauseUiGroups = 1;
// The message log's own UI groups go on while it pauses the game.
constexpr uint32_t kMessageLogUiGroups = 0x100;
// The message log's page of the last battle's result.
constexpr int32_t kMessageLogBattleResultPage = 2;
// The map menu's result that travels to its chosen spot.
constexpr int32_t kMapMenuTravel = 1;

void PlayRefused() { sound::PlaySE(kSeRefused); }

void HideHudCommandPart() {
  battle::Manager* battles = battle::Manager::GetInstance();
  if (battles != nullptr && battles->hud != nullptr) battles->hud->HideCommandPart();
}

void ResetHudTips() {
  battle::Manager* battles = battle::Manager::GetInstance();
  if (battles != nullptr && battles->hud != nullptr) battles->hud->ResetTips();
}

}  // namespace

bool Manager::OpenCampMenu(int32_t menuId, const char* parameter) {
  if (campMenu != nullptr) return false;
  if (scenario::GetFlag(kFlagCampDisabled) || (menuId == kCampMenuGuarded && scenario::GetFlag(kFlagCampMenu9Disabled))) {
    PlayRefused();
    return false;
  }
  const CampMenuLink* link = GetCampMenuLink();
  if (link == nullptr) return false;
  // The state first: with no level left for it nothing is made or paused that no state would
  // ever close.
  if (!PushState(kStateCampMenu)) return false;
  VRX_LOG(0, "Camp Open");
  // The field's camp menu is the root of its tree (menu id 0) and plays the open sound.
  campMenu = link->create(menuId, parameter, 0, true);
  if (campMenu != nullptr) link->open(campMenu);
  if (setPause != nullptr) setPause(kMenuPause, 0);
  return true;
}

bool Manager::OpenNoteMenu(int32_t type, int32_t value) {
  if (noteMenu != nullptr) return false;
  constexpr int32_t kGuardedTypes = static_cast<int32_t>(sizeof(kNoteFlags) / sizeof(kNoteFlags[0]));
  if (type >= 0 && type < kGuardedTypes && !scenario::GetFlag(kNoteFlags[type])) {
    PlayRefused();
    ++noteMenuRefusals;
    refusedNoteType = type;
    return false;
  }
  const NoteMenuLink* link = GetNoteMenuLink();
  if (link == nullptr) return false;
  if (!PushState(kStateNoteMenu)) return false;
  noteMenu = link->create(type, value);
  if (noteMenu != nullptr) link->open(noteMenu);
  if (setPause != nullptr) setPause(kMenuPause, 0);
  return true;
}

uint32_t Manager::GetNoteMenuResultFlags() const {
  const NoteMenuLink* link = noteMenu != nullptr ? PeekNoteMenuLink() : nullptr;
  return link != nullptr ? link->resultFlags(noteMenu) : 0;
}

bool Manager::OpenMessageLogMenu() {
  VRX_LOG(0, "OpenMessageLogMenu");
  if (!PushState(kStateMessageLog)) return false;
  if (setPause != nullptr) setPause(kMenuPause, kMessageLogUiGroups);
  return true;
}

void Manager::DestroyMenus() {
  if (campMenu != nullptr) {
    if (const CampMenuLink* link = GetCampMenuLink()) link->destroy(campMenu);
  }
  campMenu = nullptr;
  if (messageLogMenu != nullptr) {
    if (const MessageLogMenuLink* link = GetMessageLogMenuLink()) link->destroy(messageLogMenu);
  }
  messageLogMenu = nullptr;
  if (noteMenu != nullptr) {
    if (const NoteMenuLink* link = GetNoteMenuLink()) link->destroy(noteMenu);
  }
  noteMenu = nullptr;
}

namespace {

// Once the menu has finished it is deleted, the pause is lifted and the state pops.
void LeaveMenuState(Manager* self) {
  if (self->setPause != nullptr) self->setPause(0, kMenuPauseUiGroups);
  self->stateMachine.PopState();
}

// One frame of a menu made through its link: the menu tree ticks once a frame; a menu that could
// not be made (or a link removed meanwhile) closes the state at once rather than keep the field
// paused.
template <typename Menu, typename Link>
void StepLinkedMenu(Manager* self, Menu*& menu, const Link* (*getLink)(), float dt) {
  const Link* link = menu != nullptr ? getLink() : nullptr;
  if (link != nullptr && !link->isFinished(menu)) {
    link->update(menu, dt);
    if (!link->isFinished(menu)) return;
  }
  if (link != nullptr) link->destroy(menu);
  menu = nullptr;
  LeaveMenuState(self);
}

}  // namespace

void Manager::StateCampMenu(Manager* self, const UpdateContext& context) {
  if (self->IsFirstFrame()) {
    HideHudCommandPart();
    // The camp menu holds the options, which may turn the tips off; back on the field the tips
    // wait a whole idle time again.
    ResetHudTips();
    // The system log closes and opens again with the game UI's message log.
    if (savedata::Manager* save = savedata::Manager::GetInstance()) save->CaptureThumbnail();
  }
  StepLinkedMenu(self, self->campMenu, &GetCampMenuLink, context.steps[UpdateContext::kGameStep]);
}

void Manager::StateMessageLog(Manager* self, const UpdateContext& context) {
  const MessageLogMenuLink* link = GetMessageLogMenuLink();
  if (self->IsFirstFrame()) {
    HideHudCommandPart();
    if (link != nullptr && self->messageLogMenu != nullptr) link->destroy(self->messageLogMenu);
    self->messageLogMenu = nullptr;
    // While the turn battle's result is on screen the log opens on that result.
    const battle::Manager* battles = battle::Manager::GetInstance();
    const bool result = battles != nullptr && battles->resultDialog != nullptr && battles->resultDialog->IsShowingResult();
    const int32_t page = result ? kMessageLogBattleResultPage : static_cast<int32_t>(self->messageLogMode);
    if (link != nullptr) self->messageLogMenu = link->create(page);
  }
  messagelog::MessageLogMenu* menu = self->messageLogMenu;
  if (menu != nullptr && !link->isFinished(menu)) link->update(menu, context.steps[UpdateContext::kGameStep]);
  if (menu != nullptr && !link->isFinished(menu)) return;
  if (menu != nullptr) link->destroy(menu);
  self->messageLogMenu = nullptr;
  // The pause is lifted unless the event manager holds the sound paused itself (its skip menu),
  // whose own flow lifts it; a log opened during an event leaves the game running again.
  if (!eventlink::IsLogSoundPaused() && self->setPause != nullptr) self->setPause(0, kMessageLogUiGroups);
  self->stateMachine.PopState();
}

void Manager::StateNoteMenu(Manager* self, const UpdateContext& context) {
  if (self->IsFirstFrame()) HideHudCommandPart();
  StepLinkedMenu(self, self->noteMenu, &GetNoteMenuLink, context.steps[UpdateContext::kGameStep]);
}

void Manager::StateMapMenu(Manager* self, const UpdateContext&) {
  const MinimapLink& minimap = self->minimapLink;
  if (self->IsFirstFrame()) {
    HideHudCommandPart();
    if (minimap.openMapMenu != nullptr) minimap.openMapMenu(minimap.context);
  }
  // A travel under way replaces the whole stack with the map change.
  if ((self->busy & kBusyMapJump) != 0) return;
  if (minimap.hasMapMenu != nullptr && minimap.hasMapMenu(minimap.context)) return;
  int32_t spot = 0;
  const int32_t result = minimap.mapMenuResult != nullptr ? minimap.mapMenuResult(minimap.context, &spot) : 0;
  // A spot that cannot be travelled to closes the menu as a cancel does, rather than leaving the
  // world paused behind a menu that is gone. The battle HUD's field flag of a spot comes with the
  // HUD's field part.
  if (result == kMapMenuTravel && spot >= 0 && self->FastTravel(static_cast<uint32_t>(spot))) return;
  if (self->setPause != nullptr) self->setPause(0, kMenuPauseUiGroups);
  self->stateMachine.PopState();
}

}  // namespace tenvo::fieldmap
