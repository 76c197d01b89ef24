// The event markers of the marker table: placed at map load for the rows of the map's place, at
// a position, a live event box or a live look point of the player's map (or the node records of a
// browsed map), rows standing together sharing one marker; each frame the lowest valid icon and
// the small quest-event icon under a main event.
#include <cmath>
#include <cstring>

#include "core/debug/debug_print.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_manager.h"
#include "core/ui/ui_sprite.h"
#include "datatable/manager/datatable_manager.h"
#include "datatable/world/datatable_place.h"
#include "fieldmap/actors/fieldmap_event_box.h"
#include "fieldmap/actors/fieldmap_look_point.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "minimap/hud/minimap_map_data.h"
#include "minimap/hud/minimap_marker.h"
#include "minimap/minimap_manager.h"

namespace tenvo::minimap {
namespace {

constexpr char kEventMarkerBoxMissing[] = "イベントマーカーを配置するイベントボックスが見つかりません（%s）";
constexpr char kEventMarkerLookPointMissing[] = "イベントマーカーを配置するLPが見つかりません（%s）";
constexpr float kDualIconScale = 0.6f;
constexpr float kDualIconCellPixels = 48.0f;

// A row without a key list counts as zero keys and so belongs to no place.
bool EventRowHoldsPlace(const datatable::MarkerTableData& row, int32_t place) {
  const uint32_t count = row.keys != nullptr ? row.keyCount : 0;
  for (uint32_t i = 0; i < count; ++i) {
    if (row.keys[i] == place) return true;
  }
  return false;
}

// A null or empty name equals nothing, not even another empty one, so a row without a target
// cannot land on an unnamed object.
bool EventNamesEqual(const char* a, const char* b) {
  return a != nullptr && b != nullptr && a[0] != '\0' && std::strcmp(a, b) == 0;
}

// The first record of that name wins. The result points into the array and holds only while the
// array is unchanged.
const SceneNodeRecord* FindEventRecord(const vrx::Array<SceneNodeRecord>& records, const char* name) {
  for (const SceneNodeRecord& record : records) {
    if (EventNamesEqual(record.name.CStr(), name)) return &record;
  }
  return nullptr;
}

}  // namespace

// The lowest positive icon id among the rows valid now, 0 when there is none: valid rows with 12,
// 0 and 9 beside an invalid 5 give 9.
int32_t EventMarkerIcon(const Marker& marker) {
  int32_t icon = 0;
  for (const datatable::MarkerTableData* row : marker.rows) {
    if (row->iconId <= 0 || !IsMarkerRowValid(*row)) continue;
    if (icon == 0 || row->iconId < icon) icon = row->iconId;
  }
  return icon;
}

// The main and the quest icon may come from different rows of the marker, but both rows must be
// valid at the time of the call.
bool HasDualEventRows(const Marker& marker) {
  bool main = false;
  bool quest = false;
  for (const datatable::MarkerTableData* row : marker.rows) {
    if (!IsMarkerRowValid(*row)) continue;
    main = main || row->iconId == datatable::kMarkerIconMainEvent;
    quest = quest || row->iconId == datatable::kMarkerIconQuestEvent;
  }
  return main && quest;
}

void Manager::PlaceMapEventMarkers(const vrx::Array<fieldmap::EventBox*>& boxes) {
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  const datatable::MarkerTable* table = tables != nullptr ? tables->GetMarkerTable() : nullptr;
  const MapData* map = GetCurrentMap();
  // The place id is used as the table key, so a map whose place was not found gets no event
  // markers.
  if (table == nullptr || map == nullptr || !map->placeFound) return;
  vrx::Array<const datatable::MarkerTableData*> rows;
  table->CollectByKey(static_cast<int32_t>(map->place.id), rows);
  PlaceEventMarkers(rows, boxes);
}

void Manager::PlaceEventMarkers(const vrx::Array<const datatable::MarkerTableData*>& rows,
                                const vrx::Array<fieldmap::EventBox*>& boxes) {
  if (iconsRoot == nullptr) return;
  const MapData* map = GetCurrentMap();
  // Live boxes and look points are searched only when the shown map is the player's; for another
  // map the targets come from its node records.
  const bool playerMapShown = currentMap == playerMap;
  const fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  for (const datatable::MarkerTableData* row : rows) {
    bool shown = false;
    // A row already held by a marker that is not removed is passed over, so a repeated call adds
    // no second one; a row that found no target earlier gets another try.
    for (const Marker& marker : markers) {
      if (marker.state == Marker::kStateRemoved) continue;
      for (const datatable::MarkerTableData* taken : marker.rows) shown = shown || taken == row;
    }
    if (shown) continue;
    vmath::Vector3 position(row->position[0], row->position[1], row->position[2]);
    bool placed = false;
    switch (row->placement) {
      case datatable::kMarkerAtPosition: placed = true; break;
      case datatable::kMarkerAtEventBox:
        if (playerMapShown) {
          for (fieldmap::EventBox* box : boxes) {
            if (box == nullptr || !box->IsLive() || !EventNamesEqual(box->GetName(), row->target)) continue;
            // For an event box the row's position is an offset added to the box's world
            // translation; the box's rotation does not turn it. A look point below replaces the
            // row's position instead.
            position = box->GetTransform()->worldMatrix.GetTranslation() + position;
            placed = true;
            break;
          }
          if (!placed) VRX_LOG(3, kEventMarkerBoxMissing, row->target != nullptr ? row->target : "");
        } else if (const SceneNodeRecord* record = map != nullptr ? FindEventRecord(map->eventBoxes, row->target) : nullptr) {
          position = record->GetPosition() + position;
          placed = true;
        }
        break;
      case datatable::kMarkerAtLookPoint:
        if (playerMapShown) {
          const fieldmap::LookPoint* point =
              field != nullptr && row->target != nullptr ? field->FindLookPoint(row->target) : nullptr;
          if (point != nullptr) {
            position = const_cast<fieldmap::LookPoint*>(point)->GetTransform()->worldMatrix.GetTranslation();
            placed = true;
          } else {
            VRX_LOG(3, kEventMarkerLookPointMissing, row->target != nullptr ? row->target : "");
          }
        } else if (const SceneNodeRecord* record = map != nullptr ? FindEventRecord(map->lookPoints, row->target) : nullptr) {
          position = record->GetPosition();
          placed = true;
        }
        break;
      // Kind 1 stands at an NPC of another map's NPC table, which waits on the map menu's browsed
      // maps; on the player's map the NPC's own marker shows it.
      default: break;
    }
    if (!placed) continue;
    // Only a row without a radius may join an existing marker; one with a radius gets a marker of
    // its own.
    if (!(row->radius > 0.0f)) {
      Marker* joined = nullptr;
      for (Marker& marker : markers) {
        // Markers without rows are not event markers and must not take one in.
        if (marker.state == Marker::kStateRemoved || marker.rows.IsEmpty()) continue;
        const vmath::Vector3 apart = marker.position - position;
        // Each axis is tested by itself against the position of the marker's first row, which
        // joining does not move. With a merge distance D and a marker at x = 0, a row at 0.9 D
        // joins, while one at 1.8 D starts a new marker although it is near the second row.
        if (std::fabs(apart.x) < kEventMarkerMergeDistance && std::fabs(apart.y) < kEventMarkerMergeDistance &&
            std::fabs(apart.z) < kEventMarkerMergeDistance) {
          joined = &marker;
          break;
        }
      }
      if (joined != nullptr) {
        joined->rows.PushBack(row);
        continue;
      }
    }
    // The range circle of a row with a radius waits on the minimap's range circles.
    Marker marker;
    marker.rows.PushBack(row);
    marker.position = position;
    marker.mapIndex = currentMap;
    // Pushed inside the row loop, so the following rows can already join this marker.
    markers.PushBack(marker);
  }
}

// Acts only when the wanted state differs from marker.dualIcon, so it can be called repeatedly
// without adding a second small icon. The marker's chosen icon must be the main event one: if a
// lower valid id has taken its place, the small icon goes.
void Manager::UpdateDualEventIcon(Marker& marker) {
  vrx::ui::Sprite* icon = marker.icon;
  if (icon == nullptr) return;
  const bool dual = HasDualEventRows(marker) && marker.iconId == datatable::kMarkerIconMainEvent;
  if (dual && !marker.dualIcon) {
    vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance();
    auto* small = ui != nullptr ? static_cast<vrx::ui::Sprite*>(ui->CreateItem(vrx::ui::kSpriteTypeHash, nullptr)) : nullptr;
    // dualIcon is still false here, so the next call tries again.
    if (small == nullptr) return;
    small->SetIcon(static_cast<uint32_t>(datatable::kMarkerIconQuestEvent), kDualIconCellPixels, kDualIconCellPixels);
    small->StartScale(vmath::Vector3(kDualIconScale, kDualIconScale, kDualIconScale), 0.0f, vrx::kKeepEasing);
    small->depthOffset = icon->depthOffset + 1.0f;
    small->flags |= vrx::ui::kItemFlagAlphaFromParent;
    // As a child of the main icon the small one follows it, and the removal below finds it there.
    icon->AddChild(small, nullptr);
    vrx::ui::NoteDrawChange();
    marker.dualIcon = true;
  } else if (!dual && marker.dualIcon) {
    // Clears all children of the icon, so nothing else may be attached to it. The count is read
    // anew each turn, and the loop relies on DestroyItem taking the child out of the list.
    while (!icon->children.IsEmpty()) {
      vrx::ui::Item* child = icon->children[icon->children.GetCount() - 1];
      DestroyItem(child);
    }
    marker.dualIcon = false;
  }
}

// Without loaded maps, or for a marker without rows, there is no place to compare and the marker
// shows. Otherwise the current map needs a known place, and the first row alone decides for the
// rows that joined it.
bool Manager::ShowsEventMarkerHere(const Marker& marker) const {
  const MapData* map = GetCurrentMap();
  if (maps.IsEmpty() || marker.rows.IsEmpty()) return true;
  if (map == nullptr || !map->placeFound) return false;
  return EventRowHoldsPlace(*marker.rows[0], static_cast<int32_t>(map->place.id));
}

}  // namespace tenvo::minimap
