// The place names: the text set-up, the builders over the place table, the map exits and a browsed
// map's records, and their visibility by region.
#include "minimap/hud/minimap_place_name.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <new>

#include "core/text/vrx_hash.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_manager.h"
#include "core/ui/ui_text.h"
#include "datatable/manager/datatable_manager.h"
#include "datatable/world/datatable_place.h"
#include "fieldmap/actors/fieldmap_event_box.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "minimap/hud/minimap_map_data.h"
#include "minimap/hud/minimap_overlays.h"
#include "minimap/minimap_manager.h"
#include "savedata/savedata_manager.h"

namespace tenvo::minimap {

namespace {

constexpr uint32_t kPlaceNameItemFlags = vrx::ui::kItemFlagBillboard | vrx::ui::kItemFlagWorldUnits |
                                         vrx::ui::kItemFlagDistanceScale;
// Event-box flags the names read: never shown, no name.
constexpr uint32_t kBoxFlagNeverShowName = 0x4;
// This flag drops the name alone; AddEventBoxNames has by then already added the box's marker.
constexpr uint32_t kBoxFlagNoName = 0x8;
constexpr float kNameFadeSeconds = 0.1f;

// Null while the table manager does not exist. The builders test for it: the table names need the
// rows, while the event boxes can still add their markers without them.
const datatable::PlaceTable* Places() {
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  return tables != nullptr ? tables->GetPlaceTable() : nullptr;
}

// The flags of the last row of the place id; 0 without one.
int32_t LastRowFlags(const datatable::PlaceTable& places, uint32_t id) {
  int32_t flags = 0;
  for (uint32_t i = 0; i < places.GetCount(); ++i) {
    // The scan goes on after a match, and a later row replaces the flags instead of adding to
    // them: rows of one id with 0x4 and then 0x10 give 0x10, not 0x14.
    if (places.GetData(i).id == id) flags = static_cast<int32_t>(places.GetData(i).letters);
  }
  return flags;
}

}  // namespace

void SetupPlaceNameText(vrx::ui::Text* text, const char* name, const vmath::Vector3& position) {
  if (text == nullptr) return;
  text->flags |= kPlaceNameItemFlags;
  // Bit 0x80 is switched on and Cut off; the other text flags stay as the item was created with
  // them.
  text->textFlag = (text->textFlag | 0x80u) & ~static_cast<uint32_t>(vrx::ui::Text::Cut);
  text->outlineThickness = 100.0f;
  text->align = 1;
  text->SetText(name);
  // UpdatePlaceNameVisibility reads this translation back as the place of a name without an event
  // box, so it has to stay in unscaled map units.
  text->StartTranslation(position, 0.0f, vrx::kKeepEasing);
  text->pivot = 8;
  text->depthOffset = 5.0f;
  text->scaleBeginDistance = 400.0f;
  text->scaleEndDistance = 4000.0f;
  text->minDistanceScale = 0.6f;
  text->maxDistanceScale = 2.6f;
  text->alpha.Set(0.0f);
}

// Answers whether the name was added. The entry is stamped with currentMap, so the map has to be
// current before its names are built; UpdatePlaceNames makes names of other maps transparent.
bool Manager::AddPlaceName(const char* name, const vmath::Vector3& position, int32_t flags,
                           const fieldmap::EventBox* box, uint32_t nameHash) {
  vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance();
  if (name == nullptr || name[0] == '\0' || ui == nullptr || placeNamesRoot == nullptr) return false;
  auto* text = static_cast<vrx::ui::Text*>(ui->CreateItem(vrx::ui::kTextTypeHash, nullptr));
  if (text == nullptr) return false;
  SetupPlaceNameText(text, name, position);
  const uint64_t before = placeNames.GetCount();
  // An unchanged count means the array could not take the entry. The text is still without a
  // parent then and is deleted here; once recorded, it goes under the root and ClearPlaceNames
  // destroys it.
  if (placeNames.PushBack(PlaceName{text, box, currentMap, flags, nameHash}) == before) {
    delete text;
    return false;
  }
  placeNamesRoot->AddChild(text, nullptr);
  return true;
}

void Manager::AddPlaceTableNames() {
  const datatable::PlaceTable* places = Places();
  const MapData* map = GetCurrentMap();
  if (places == nullptr || map == nullptr) return;
  for (uint32_t i = 0; i < places->GetCount(); ++i) {
    const datatable::PlaceTableData& row = places->GetData(i);
    // The null test comes first because strcmp needs a string.
    if (row.map == nullptr || std::strcmp(row.map, map->sceneName.CStr()) != 0) continue;
    if ((row.letters & PlaceName::kFlagOnMinimap) == 0) continue;
    const vmath::Vector3 position(row.mapPosition[0], row.mapPosition[1], row.mapPosition[2]);
    AddPlaceName(places->GetPlaceName(row.id), position, static_cast<int32_t>(row.letters), nullptr, 0);
  }
}

void Manager::AddEventBoxNames(const vrx::Array<fieldmap::EventBox*>& boxes) {
  const datatable::PlaceTable* places = Places();
  for (fieldmap::EventBox* box : boxes) {
    if (box == nullptr || box->event_type != fieldmap::EventBox::kTypeEntry || !box->IsLive()) continue;
    // The marker is added ahead of the name tests, so an exit with no place, with the no-name flag
    // or without a loaded table still gets its icon.
    if ((box->flag & fieldmap::EventBox::kFlagExitIcon) != 0) AddAdapterMarker(&box->iconAdapter);
    if ((box->flag & kBoxFlagNoName) != 0 || box->exit.place == 0 || places == nullptr) continue;
    const auto id = static_cast<uint32_t>(box->exit.place);
    const int32_t flags = LastRowFlags(*places, id);
    if ((flags & PlaceName::kFlagOnMinimap) == 0) continue;
    AddPlaceName(places->GetPlaceName(id), box->GetTransform()->worldMatrix.GetTranslation(), flags, box, 0);
  }
}

// The table's names go in first, because a record whose name is already listed is skipped below.
void Manager::AddBrowsingMapNames() {
  AddPlaceTableNames();
  const datatable::PlaceTable* places = Places();
  const MapData* map = GetCurrentMap();
  if (places == nullptr || map == nullptr) return;
  for (const SceneNodeRecord& record : map->eventBoxes) {
    if (record.place == 0) continue;
    const int32_t flags = LastRowFlags(*places, record.place);
    const char* name = places->GetPlaceName(record.place);
    // An empty or null name stops here, before strcmp would read it.
    if ((flags & PlaceName::kFlagOnMinimap) == 0 || name == nullptr || name[0] == '\0') continue;
    bool shown = false;
    for (const PlaceName& entry : placeNames) {
      // Names are compared by their text, not by place id. Since each added name joins the list at
      // once, two records leading to the same place give one name.
      shown = shown || (entry.text != nullptr && std::strcmp(entry.text->text.CStr(), name) == 0);
    }
    if (!shown) AddPlaceName(name, record.GetPosition(), flags, nullptr, record.nameHash);
  }
}

void Manager::UpdatePlaceNameVisibility() {
  const fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  MapData* map = GetCurrentMap();
  if (field == nullptr || field->player.chara == nullptr || map == nullptr) return;
  const savedata::Manager* save = savedata::Manager::GetInstance();
  const float mapScale = scale.current;
  for (PlaceName& entry : placeNames) {
    if (entry.text == nullptr) continue;
    // A box's name follows the box's transform each time, through a bare pointer, so the entry
    // must not outlive its box.
    const vmath::Vector3 at = entry.eventBox != nullptr
                                  ? const_cast<fieldmap::EventBox*>(entry.eventBox)->GetTransform()->position
                                  : entry.text->translation.current;
    // Region bounds come from models that were placed with the map scale, so the point is scaled
    // before it is tested against them.
    const vmath::Vector3 point = at * mapScale;
    bool visible = true;
    for (NodeRegion& region : map->nodes) {
      // The first shown region that holds the point decides, and later ones are not asked. A name
      // outside all of them, or on a map without a place row, stays visible.
      if (!map->placeFound || region.shown == 0 || !region.Contains(point)) continue;
      // A region whose number cannot be saved, or a missing save manager, hides the name.
      visible = region.HasSavableNumber() && save != nullptr &&
                save->IsMiniMapNodeVisited(static_cast<int32_t>(map->place.id), static_cast<uint32_t>(region.number));
      break;
    }
    if (entry.eventBox != nullptr && (entry.eventBox->flag & kBoxFlagNeverShowName) != 0) visible = false;
    entry.text->SetHidden(!visible);
    // Dividing by the map scale makes names larger on a smaller map: at scale 0.5 a plain name
    // gets 10 and a detail name 8.
    const float size = ((entry.placeFlags & PlaceName::kFlagDetail) != 0 ? 4.0f : 5.0f) / mapScale;
    entry.text->StartScale(vmath::Vector3(size, size, size), 0.0f, vrx::kKeepEasing);
  }
}

void Manager::UpdatePlaceNames() {
  // The names show with the map menu only.
  const bool open = mapMenu != nullptr;
  // The two values are equal just when the root is in the wrong state, so SetHidden runs on a
  // change and not each frame.
  if (placeNamesRoot != nullptr && placeNamesRoot->IsHidden() == open) placeNamesRoot->SetHidden(!open);
  if (!open) return;
  const float distance = mapMenu->distance.current;
  for (PlaceName& entry : placeNames) {
    vrx::ui::Text* text = entry.text;
    if (text == nullptr) continue;
    if (entry.mapIndex != currentMap) {
      text->alpha.Set(0.0f);
      continue;
    }
    // The outline grows with the camera distance: 100 at 400, as set up, and 450 at 1800.
    const float outline = 100.0f * distance / 400.0f;
    if (std::fabs(outline - text->outlineThickness) > FLT_EPSILON) {
      text->outlineThickness = outline;
      text->relayout = true;
    }
    const bool detail = (entry.placeFlags & PlaceName::kFlagDetail) != 0;
    // Detail names fade out from a distance of 1800 on; the others stay.
    const float target = detail && distance >= kOverviewFarDistance ? 0.0f : 1.0f;
    // Starting the fade on a changed target alone lets it run out; a start each frame would begin
    // it anew.
    if (text->alpha.target != target) text->alpha.Start(target, kNameFadeSeconds, vrx::kEasingLinear);
  }
}

void Manager::ClearPlaceNames() {
  for (PlaceName& entry : placeNames) {
    vrx::ui::Item* text = entry.text;
    // DestroyItem gets a local copy, so the entries still hold their old pointers until the list
    // is emptied below.
    DestroyItem(text);
  }
  placeNames.RemoveAll();
}

}  // namespace tenvo::minimap
