// The map menu's windows around the view: the spot window of the selected spot (its name, whether
// it is a spot or an area, its grey when locked, its in and out) and the key help with its texts
// and brightness by state.
#include <cstdio>

#include "core/text/vrx_hash.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_text.h"
#include "datatable/manager/datatable_manager.h"
#include "datatable/world/datatable_place.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "minimap/hud/minimap_map_data.h"
#include "minimap/menu/minimap_menu.h"
#include "minimap/menu/minimap_spot_list.h"
#include "ui/list/ui_item_access.h"

namespace tenvo::minimap {

namespace {

constexpr float kWindowsFadeSeconds = 0.15f;
constexpr float kWindowsKeyHelpSeconds = 0.1f;
constexpr float kWindowsDim = 0.5f;
constexpr float kWindowsLockedGrey = 0.5f;

vrx::ui::Text* WindowsText(vrx::ui::Item* within, const char* name) {
  return ui::FindNamedItemOfKind<vrx::ui::Text>(within, name, vrx::ui::kTextTypeHash);
}

// A key help's brightness tweens to `level` once its last tween has ended at the other end.
void WindowsBrighten(vrx::ui::Item* item, float level) {
  if (item == nullptr || !item->color.IsFinished() || item->color.target.x == level) return;
  item->color.Start(vmath::Vector3(level, level, level), kWindowsKeyHelpSeconds, vrx::kEasingLinear);
}

// The key's text from the text table (the key itself when the table has none, so that the gap
// shows), looked up only when the item shows another key.
void WindowsSetKeyText(vrx::ui::Item* item, const char* key, const char** shown) {
  vrx::ui::Text* text = WindowsText(item, "text");
  if (text == nullptr || *shown == key) return;
  const char* found = datatable::Manager::FindText(vrx::NameHash(key));
  text->SetText(found != nullptr && found[0] != '\0' ? found : key);
  *shown = key;
}

void WindowsShow(vrx::ui::Item* item, bool shown) {
  if (item != nullptr && item->IsHidden() == shown) item->SetHidden(!shown);
}

}  // namespace

void Menu::SetSpotWindowTexts(const SpotEntry& entry) {
  if (spotWindow == nullptr) return;
  char name[128];
  std::snprintf(name, sizeof name, "%s", entry.name != nullptr ? entry.name : "");
  ReplaceLineFeeds(name);
  if (vrx::ui::Text* text = WindowsText(spotWindow, "spot_name")) text->SetText(name);
  const bool spot = entry.kind == SpotEntry::kKindSpot;
  WindowsShow(ui::FindNamedItem(spotWindow, "enter_text_spot"), spot);
  WindowsShow(ui::FindNamedItem(spotWindow, "enter_text_area"), !spot);
  if (vrx::ui::Item* infos = ui::FindNamedItem(spotWindow, "infos")) {
    const float level = entry.locked ? kWindowsLockedGrey : 1.0f;
    infos->color.Set(vmath::Vector3(level, level, level));
  }
}

void Menu::UpdateSpotWindow() {
  if (selectedSpot == nullptr) spotWindowOpen = false;
  if (selectedSpot != shownSpot) {
    if (selectedSpot != nullptr) {
      SetSpotWindowTexts(*selectedSpot);
      // The spot's event rows and its thumbnail wait on the spot markers and the thumbnails.
      if (shownSpot == nullptr) spotWindowOpen = true;
    }
    shownSpot = selectedSpot;
  }
  if (spotWindow == nullptr) return;
  // The window's clips carry no tracks of their own: the window fades with them.
  if (spotWindowOpen && spotWindow->alpha.target <= 0.0f) {
    PlayClip("spot_window_in");
    spotWindow->alpha.Start(1.0f, kWindowsFadeSeconds, vrx::kEasingLinear);
  } else if (!spotWindowOpen && spotWindow->alpha.target >= 1.0f) {
    PlayClip("spot_window_out");
    spotWindow->alpha.Start(0.0f, kWindowsFadeSeconds, vrx::kEasingLinear);
  }
}

void Menu::UpdateKeyHelp() {
  if (shownMap == nullptr) {
    WindowsShow(spotListKeyHelp, false);
    WindowsShow(mapChangeKeyHelp, false);
    WindowsShow(mapBackKeyHelp, false);
    return;
  }
  const int32_t state = GetState();
  WindowsBrighten(mapChangeKeyHelp, state == kStateMain ? 1.0f : kWindowsDim);
  WindowsBrighten(mapBackKeyHelp, state == kStateMain ? 1.0f : kWindowsDim);
  WindowsBrighten(spotListKeyHelp, state == kStateDestinationList ? kWindowsDim : 1.0f);
  // The entrance jump's key help waits on the spot markers, which tell whether it is open.
  WindowsShow(spotListKeyHelp, HasSelectableSpots());
  if (state == kStateMain || state == kStateSpotList) {
    WindowsSetKeyText(spotListKeyHelp,
                      state == kStateMain ? "TXT_MAPJUMP_KEYHELP_SPOT_LIST" : "TXT_MAPJUMP_KEYHELP_CLOSE_SPOT_LIST",
                      &spotListKeyText_);
  }
  const fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  const datatable::PlaceTableData* place = field != nullptr ? field->currentPlace : nullptr;
  const bool regions = shownMap->placeFound && shownMap->place.regionId != 0 && place != nullptr && place->regionId != 0;
  const bool region = IsRegionMap();
  WindowsSetKeyText(mapChangeKeyHelp, region ? "TXT_MAPJUMP_KEYHELP_WORLD_MAP" : "TXT_MAPJUMP_KEYHELP_REGION_MAP",
                    &mapChangeKeyText_);
  WindowsShow(mapChangeKeyHelp, regions);
  WindowsShow(mapBackKeyHelp, region && !IsLocalMap());
  // The floor selector's fade waits on the map's floors.
}

}  // namespace tenvo::minimap
