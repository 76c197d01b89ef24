// The map menu's fast travel: the spot and destination lists, the confirmation, the check script
// that decides the jump, the travel voice and the jump run after the close.
#include <cmath>
#include <cstdio>

#include "core/debug/debug_print.h"
#include "core/text/vrx_hash.h"
#include "core/text/vrx_safe_format.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_window.h"
#include "datatable/manager/datatable_manager.h"
#include "datatable/world/datatable_mapjump.h"
#include "datatable/world/datatable_place.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "minimap/menu/minimap_menu.h"
#include "minimap/menu/minimap_spot_list.h"
#include "sound/sound_manager.h"
#include "ui/list/ui_list_input.h"
#include "ui/list/ui_menu.h"
#include "ui/manager/ui_manager.h"
#include "ui/message/ui_message.h"
#include "ui/staging/ui_fade_manager.h"

namespace tenvo::minimap {

namespace {

constexpr int32_t kMenuTravelSpotListAction = 75;
constexpr char kTravelCheckHook[] = "system.MapJumpCallScript";
constexpr char kTravelVoiceHook[] = "system.MapJumpVoice";
constexpr char kTravelConfirmText[] = "TXT_MAPJUMP_CONFIRM_MAPJUMP";
constexpr uint32_t kTravelConfirmSlot = 0;
constexpr uint32_t kTravelConfirmMessageFlags = 0x801D;
constexpr float kTravelConfirmFadeAlpha = 0.25f;
constexpr float kTravelConfirmFadeSeconds = 0.1f;
constexpr float kTravelJumpFadeSeconds = 0.5f;
constexpr uint32_t kTravelJumpThread = 17;  // "SCP_THREAD_1"
constexpr uint32_t kTravelJumpThreadIndex = 1;
constexpr float kTravelPositionEpsilon = 1.1920929e-7f;

bool MenuTravelPressed(uint8_t state) { return (state & ui::kKeyPressed) != 0; }

void TravelFadeTo(vrx::ui::Item* fade, float alpha) {
  if (fade != nullptr) fade->alpha.Start(alpha, kTravelConfirmFadeSeconds, vrx::kEasingLinear);
}

bool TravelFindPlaceOfMap(const char* map, datatable::PlaceTableData* out) {
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  const datatable::PlaceTable* places = tables != nullptr ? tables->GetPlaceTable() : nullptr;
  return places != nullptr && map != nullptr && places->FindPlaceParam(out, map, "");
}

const datatable::MapJumpSpotData* TravelFindSpotRow(int32_t id) {
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  const datatable::MapJumpTable* table = tables != nullptr ? tables->GetMapJumpTable() : nullptr;
  return table != nullptr ? table->FindSpot(id, 0) : nullptr;
}

}  // namespace

void Menu::OnSpotCursorMoved() {
  if (spotList != nullptr) selectedSpot = spotList->GetCursorEntry();
  // The spot window's thumbnail waits on the spots' thumbnail pictures.
}

void Menu::OnDestinationCursorMoved() {
  if (destinationList != nullptr) selectedSpot = destinationList->GetCursorEntry();
}

void Menu::DecideEntry(const SpotEntry* entry) {
  if (entry == nullptr || entry->locked) {
    sound::PlaySE(kSeRefused);
    return;
  }
  sound::PlaySE(kSeDecide);
  selectedSpot = entry;
  if (entry->kind == SpotEntry::kKindArea) {
    chosenArea = entry->id;
    states.PushState(kStateDestinationList);
  } else {
    states.PushState(kStateConfirm);
  }
}

void Menu::StateSpotList(Menu* self, float dt) {
  SpotListMenu* list = self->spotList;
  if (list == nullptr) {
    self->states.PopState();
    return;
  }
  if (self->IsFirstFrame()) {
    list->BuildList(self->GetEntries());
    list->Open(ui::ListMenuBase::kOpenCancellable);
    list->SetArrowVisible(true);
    self->PlayClip("spot_list_in");
  } else if (!list->inputEnabled && !list->decided && !list->cancelled) {
    // Back from the destinations or the confirmation.
    list->SetRowsDimmed(false, nullptr);
    list->SetInputEnable(true);
    list->SetArrowVisible(true);
    self->selectedSpot = list->GetCursorEntry();
  }
  list->Update(dt);
  const bool toggled = MenuTravelPressed(ui::ReadExtAction(kMenuTravelSpotListAction, ui::kExtKeysAndPad));
  if (list->cancelled || (toggled && list->inputEnabled)) {
    sound::PlaySE(kSeCancel);
    list->SetInputEnable(false);
    list->SetArrowVisible(false);
    list->Close();
    self->PlayClip("spot_list_out");
    self->states.PopState();
    return;
  }
  if (!list->decided) return;
  list->decided = false;
  const auto* row = static_cast<const SpotListItem*>(list->GetCursorItem());
  const SpotEntry* entry = row != nullptr ? row->spot : nullptr;
  if (entry == nullptr || entry->locked) {
    sound::PlaySE(kSeRefused);
    list->SetInputEnable(true);
    return;
  }
  if (entry->kind == SpotEntry::kKindArea) list->SetRowsDimmed(true, row);
  list->SetArrowVisible(false);
  self->DecideEntry(entry);
}

void Menu::StateDestinationList(Menu* self, float dt) {
  DestinationSpotListMenu* list = self->destinationList;
  if (list == nullptr) {
    self->states.PopState();
    return;
  }
  if (self->IsFirstFrame()) {
    list->BuildList(self->GetEntries(), self->chosenArea);
    list->Open(ui::ListMenuBase::kOpenCancellable);
    list->SetArrowVisible(true);
    self->PlayClip("destination_list_in");
  } else if (!list->inputEnabled && !list->decided && !list->cancelled) {
    list->SetInputEnable(true);
    list->SetArrowVisible(true);
    self->selectedSpot = list->GetCursorEntry();
  }
  list->Update(dt);
  if (list->cancelled) {
    sound::PlaySE(kSeCancel);
    list->SetInputEnable(false);
    list->Close();
    self->PlayClip("destination_list_out");
    self->selectedSpot = self->spotList != nullptr ? self->spotList->GetCursorEntry() : nullptr;
    self->states.PopState();
    return;
  }
  if (!list->decided) return;
  list->decided = false;
  const SpotEntry* entry = list->GetCursorEntry();
  if (entry == nullptr || entry->locked) {
    sound::PlaySE(kSeRefused);
    list->SetInputEnable(true);
    return;
  }
  list->SetArrowVisible(false);
  self->DecideEntry(entry);
}

int32_t Menu::ReadConfirmation() {
  ui::Manager* gameUi = ui::Manager::GetInstance();
  const ui::Menu* menu = gameUi != nullptr ? gameUi->GetMenu(kTravelConfirmSlot) : nullptr;
  // Without the choice there is nothing to agree to.
  if (menu == nullptr || menu->cancelled) return 0;
  if (!menu->decided) return -1;
  const ui::ListMenuItem* row = menu->GetCursorItem();
  return row == nullptr || row->id == 0 ? 1 : 0;
}

void Menu::StateConfirm(Menu* self, float) {
  ui::Manager* gameUi = ui::Manager::GetInstance();
  if (self->IsFirstFrame()) {
    TravelFadeTo(self->fadeItem, kTravelConfirmFadeAlpha);
    self->entranceJump = false;
    char text[256];
    char name[128];
    std::snprintf(name, sizeof name, "%s", self->selectedSpot != nullptr ? self->selectedSpot->name : "");
    ReplaceLineFeeds(name);
    const char* format = datatable::Manager::FindText(vrx::NameHash(kTravelConfirmText));
    vrx::SafeFormat(text, sizeof text, format != nullptr ? format : kTravelConfirmText, {name});
    float y = 0.0f;
    if (ui::Message* message = gameUi != nullptr ? gameUi->GetMessage() : nullptr) {
      message->ResetFlags();
      message->SetFlags(kTravelConfirmMessageFlags);
      message->SetPosition(-1.0f, -1.0f);
      message->SetText(text);
      message->Open(nullptr);
      if (const vrx::ui::Window* frame = message->GetFrame()) {
        y = std::trunc(frame->translation.current.y + frame->height);
      }
    }
    if (gameUi != nullptr) gameUi->OpenYesNoMenu(kTravelConfirmSlot, y);
    return;
  }
  const int32_t answer = ReadConfirmation();
  if (answer < 0) return;
  if (gameUi != nullptr) {
    if (ui::Message* message = gameUi->GetMessage()) message->Close();
    if (ui::Menu* menu = gameUi->GetMenu(kTravelConfirmSlot)) menu->Close();
  }
  if (answer == 1) {
    self->states.ChangeState(kStateMapJumpCheck);
    return;
  }
  TravelFadeTo(self->fadeItem, 0.0f);
  self->states.PopState();
}

void Menu::StateMapJumpCheck(Menu* self, float) {
  if (self->selectedSpot == nullptr) {
    // Nothing to travel to: the menu goes back rather than waiting here for ever.
    sound::PlaySE(kSeRefused);
    self->states.PopState();
    return;
  }
  const int32_t id = self->selectedSpot->id;
  const int32_t arguments[3] = {0, id, 0};
  int32_t result = 0;
  CallScript(kTravelCheckHook, arguments, 3, &result);
  self->jumpAtClose = result == 0;
  self->jumped = result != 0 ? 1 : 0;
  if (result != 0) self->jumpSpotId = id;
  self->states.ChangeState(kStateMapJumpVoice);
}

void Menu::StateMapJumpVoice(Menu* self, float) {
  if (self->IsFirstFrame()) {
    const datatable::MapJumpSpotData* row = self->selectedSpot != nullptr ? TravelFindSpotRow(self->selectedSpot->id) : nullptr;
    const fieldmap::Manager* field = fieldmap::Manager::GetInstance();
    const datatable::PlaceTableData* here = field != nullptr ? field->currentPlace : nullptr;
    datatable::PlaceTableData there{};
    const bool found = row != nullptr && TravelFindPlaceOfMap(row->destinationMap, &there);
    const bool moved = here != nullptr && found &&
                       (std::fabs(here->worldMapPosition[0] - there.worldMapPosition[0]) > kTravelPositionEpsilon ||
                        std::fabs(here->worldMapPosition[1] - there.worldMapPosition[1]) > kTravelPositionEpsilon);
    if (!moved) return;
    CallScript(kTravelVoiceHook, nullptr, 0, nullptr);
  }
  self->states.Reset(kStateClose);
}

void Menu::StateMapJump(Menu* self, float) {
  FadeManager* fades = FadeManager::GetInstance();
  if (self->IsFirstFrame()) {
    if (fades != nullptr) fades->SetFade(0, kFadeBlack, kTravelJumpFadeSeconds, 1.0f);
    return;
  }
  if (fades != nullptr && fades->IsLayerFading(0)) return;
  const fieldmap::Manager::ScriptLink* link = fieldmap::Manager::scriptLink;
  const bool busy = link != nullptr && link->namedThreadRuns != nullptr && link->namedThreadRuns(kTravelJumpThreadIndex, kTravelCheckHook);
  if (link != nullptr && link->runOnThread != nullptr && !busy && self->selectedSpot != nullptr) {
    const uint32_t arguments[3] = {0, static_cast<uint32_t>(self->selectedSpot->id), 1};
    link->runOnThread(kTravelJumpThread, kTravelCheckHook, nullptr, arguments, 3);
  }
  self->running = false;
  self->states.ChangeState(kStateClosed);
}

}  // namespace tenvo::minimap
