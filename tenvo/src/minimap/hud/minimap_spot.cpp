// The spot markers: which areas and spots get one, their rows, and their view fade.
#include "minimap/hud/minimap_spot.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <new>

#include "core/math/vrx_tween.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_manager.h"
#include "core/ui/ui_sprite.h"
#include "core/ui/ui_text.h"
#include "datatable/manager/datatable_manager.h"
#include "datatable/world/datatable_mapjump.h"
#include "datatable/world/datatable_place.h"
#include "minimap/hud/minimap_map_data.h"
#include "minimap/hud/minimap_marker.h"
#include "minimap/minimap_manager.h"
#include "minimap/minimap_mapjump_spots.h"

namespace tenvo::minimap {
namespace {

// Area ids from this value up are turned down before a row or a state is looked at, so 18 is the
// highest id that can pass IsAreaSelectable.
constexpr int32_t kSpotAreaIdLimit = 19;
constexpr uint32_t kSpotAreaAloneBit = 0x1;
constexpr uint32_t kSpotAreaFarBit = 0x2;
constexpr uint32_t kSpotAreaNoLabelBit = 0x4;
constexpr uint32_t kSpotRowFarBit = 0x2;
constexpr uint32_t kSpotRowNearBit = 0x4;
constexpr uint32_t kSpotRowListedBit = 0x8;
constexpr uint32_t kSpotRowNoLabelBit = 0x10;
constexpr float kSpotFarDistance = 1800.0f;
constexpr float kSpotFadeSeconds = 0.1f;
constexpr float kSpotMenuScale = 6.0f;
constexpr float kSpotCellPixels = 48.0f;
// The icon and the label carry both flags, so they fade with the root and take its grey when the
// marker is locked. The event icons get the alpha flag alone and keep their own colours.
constexpr uint32_t kSpotFromParent = vrx::ui::kItemFlagAlphaFromParent | vrx::ui::kItemFlagColorFromParent;
constexpr float kSpotLockedGrey = 0.5f;

// Null while the table manager does not exist. The row lookups below accept a null table and then
// report no row, so callers pass the result on unchecked.
const datatable::MapJumpTable* SpotJumpTable() {
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  return tables != nullptr ? tables->GetMapJumpTable() : nullptr;
}

// Makes one icon sprite that belongs to no parent yet; the caller must add it to a root. Null when
// the UI manager or the sprite cannot be had, and the marker then goes without that icon.
vrx::ui::Sprite* MakeSpotSprite(uint32_t cell, float scale, int32_t pivot, uint32_t flags) {
  vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance();
  auto* sprite = ui != nullptr ? static_cast<vrx::ui::Sprite*>(ui->CreateItem(vrx::ui::kSpriteTypeHash, nullptr)) : nullptr;
  if (sprite == nullptr) return nullptr;
  sprite->SetIcon(cell, kSpotCellPixels, kSpotCellPixels);
  sprite->flags |= flags;
  sprite->pivot = pivot;
  sprite->StartScale(vmath::Vector3(scale, scale, scale), 0.0f, vrx::kKeepEasing);
  return sprite;
}

// The marker's root with its icon, label and event icons; null when the UI manager cannot make
// them.
vrx::ui::NullItem* MakeSpotItems(const SpotMarker& marker) {
  // The root is allocated first because without it there is nothing to hang the parts on. A part
  // that cannot be made is left out, and the root is still returned with the others.
  auto* root = new (std::nothrow) vrx::ui::NullItem();
  if (root == nullptr) return nullptr;
  root->name = marker.kind == SpotMarker::kKindArea ? "area" : "spot";
  root->flags |= vrx::ui::kItemFlagBillboard | vrx::ui::kItemFlagWorldUnits | vrx::ui::kItemFlagDistanceScale;
  root->scaleBeginDistance = 400.0f;
  root->scaleEndDistance = 4000.0f;
  root->minDistanceScale = 0.6f;
  root->maxDistanceScale = 3.8f;
  root->StartTranslation(marker.position, 0.0f, vrx::kKeepEasing);
  // A marker starts invisible. UpdateSpotMarkers finds an alpha target other than the wanted one
  // and fades it in, so new markers do not pop up at full strength.
  root->alpha.Set(0.0f);
  if (marker.locked) root->color.Set(vmath::Vector3(kSpotLockedGrey, kSpotLockedGrey, kSpotLockedGrey));
  const uint32_t cell = marker.kind == SpotMarker::kKindArea ? kAreaMarkerCell : kSpotMarkerCell;
  if (vrx::ui::Sprite* icon = MakeSpotSprite(cell, 1.5f, 8, kSpotFromParent)) {
    icon->depthOffset = 6.0f;
    root->AddChild(icon, nullptr);
  }
  vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance();
  // Two conditions must hold for a label: the marker asks for one and a UI manager exists.
  // Otherwise the marker has no text child, which UpdateSpotMarkers allows for.
  auto* text = marker.labelled && ui != nullptr
                   ? static_cast<vrx::ui::Text*>(ui->CreateItem(vrx::ui::kTextTypeHash, nullptr))
                   : nullptr;
  if (text != nullptr) {
    // UpdateSpotMarkers looks the label up by this name among the root's children and casts what
    // it finds to a text, so no other child may use the name.
    text->name = "text";
    text->flags |= kSpotFromParent;
    text->outlineThickness = 100.0f;
    text->align = 1;
    text->textFlag = (text->textFlag | vrx::ui::Text::Outline) & ~static_cast<uint32_t>(vrx::ui::Text::Cut);
    text->SetText(marker.name);
    text->pivot = 6;
    text->depthOffset = 5.0f;
    text->StartTranslation(vmath::Vector3(0.0f, 50.0f, 0.0f), 0.0f, vrx::kKeepEasing);
    root->AddChild(text, nullptr);
  }
  // One event icon stands centred above the marker; two are set 20 to the left and 20 to the
  // right. Cells of 48 at scale 1.3 are about 62 wide, more than the 40 between them, so the pair
  // also gets different depth offsets, 8 and 7.
  const bool both = marker.mainEvent && marker.questEvent;
  if (marker.mainEvent) {
    if (vrx::ui::Sprite* main = MakeSpotSprite(datatable::kMarkerIconMainEvent, 1.3f, 8, vrx::ui::kItemFlagAlphaFromParent)) {
      main->depthOffset = both ? 8.0f : 7.0f;
      main->StartTranslation(vmath::Vector3(both ? -20.0f : 0.0f, -35.0f, 0.0f), 0.0f, vrx::kKeepEasing);
      root->AddChild(main, nullptr);
    }
  }
  if (marker.questEvent) {
    if (vrx::ui::Sprite* quest = MakeSpotSprite(datatable::kMarkerIconQuestEvent, 1.3f, 8, vrx::ui::kItemFlagAlphaFromParent)) {
      quest->depthOffset = 7.0f;
      quest->StartTranslation(vmath::Vector3(both ? 20.0f : 0.0f, -35.0f, 0.0f), 0.0f, vrx::kKeepEasing);
      root->AddChild(quest, nullptr);
    }
  }
  return root;
}

// Null on either side counts as different, even when both are null. SpotFindSpotRow relies on this
// when it is called without a scene.
bool SpotSameText(const char* a, const char* b) { return a != nullptr && b != nullptr && std::strcmp(a, b) == 0; }

const datatable::MapJumpAreaData* SpotFindAreaRow(const datatable::MapJumpTable* table, int32_t id) {
  if (table == nullptr) return nullptr;
  for (uint32_t i = 0; i < table->GetAreaCount(); ++i) {
    if (table->GetArea(i).areaId == id) return &table->GetArea(i);
  }
  return nullptr;
}

// The spot's row on the scene, else its first row.
const datatable::MapJumpSpotData* SpotFindSpotRow(const datatable::MapJumpTable* table, int32_t id, const char* scene) {
  if (table == nullptr || !datatable::MapJumpTable::IsSpotIdAccepted(id)) return nullptr;
  // A spot may have several rows, one for each map it is seen from. The scan therefore goes on
  // after the first hit and keeps it only as the fallback; with a null scene no row can match, so
  // the first one is the answer.
  const datatable::MapJumpSpotData* first = nullptr;
  for (uint32_t i = 0; i < table->GetSpotCount(); ++i) {
    const datatable::MapJumpSpotData& row = table->GetSpot(i);
    if (row.spotId != id) continue;
    if (SpotSameText(row.destinationMap, scene)) return &row;
    if (first == nullptr) first = &row;
  }
  return first;
}

// The valid marker rows that `counts` takes, one per quest id, and which event icons they show.
template <typename Counts>
void TakeSpotRows(const datatable::MarkerTable* markerRows, Counts counts, SpotMarker& marker) {
  // No marker table means no event rows and no event icons; the marker itself is still made.
  if (markerRows == nullptr) return;
  for (uint32_t i = 0; i < markerRows->GetCount(); ++i) {
    const datatable::MarkerTableData& row = markerRows->GetData(i);
    if (!counts(row) || !IsMarkerRowValid(row)) continue;
    // The icon flags are gathered before the quest check, so a row whose quest is already taken
    // still counts for them. Two valid rows of quest 7, one with each icon, light both icons but
    // add a single entry to the rows.
    marker.mainEvent = marker.mainEvent || row.iconId == datatable::kMarkerIconMainEvent;
    marker.questEvent = marker.questEvent || row.iconId == datatable::kMarkerIconQuestEvent;
    bool seen = false;
    for (const datatable::MarkerTableData* taken : marker.rows) seen = seen || taken->questId == row.questId;
    // The array keeps a pointer to the table's row, not a copy, so the marker table has to outlive
    // the markers.
    if (!seen) marker.rows.PushBack(&row);
  }
}

}  // namespace

bool IsAreaSelectable(const MapJumpSpots& states, const datatable::MapJumpTable* table, int32_t areaId) {
  if (areaId >= kSpotAreaIdLimit) return false;
  const datatable::MapJumpAreaData* row = SpotFindAreaRow(table, areaId);
  // A row with bit 0 clear settles it without looking at the spots. An area with the bit set, or
  // with no row at all, falls through to the count.
  if (row != nullptr && (row->letters & kSpotAreaAloneBit) == 0) return true;
  uint32_t enabled = 0;
  // Each comparison adds 0 or 1. The region is not looked at here: two usable spots of the area
  // make it selectable, a single one does not, since a choice of one is none.
  for (const MapJumpSpots::Spot& spot : states.GetSpots()) enabled += spot.areaId == areaId && spot.usable != 0;
  return enabled > 1;
}

void CollectSpotMarkers(const MapJumpSpots& states, const datatable::MapJumpTable* table,
                        const datatable::MarkerTable* markerRows, uint32_t region, const char* sceneName,
                        vrx::Array<SpotMarker>& out) {
  // The output is emptied first, so a caller may pass the same array again. Areas go in before
  // spots, and the order within each group follows the script states.
  out.RemoveAll();
  for (const MapJumpSpots::Area& area : states.GetAreas()) {
    if (static_cast<uint32_t>(area.region) != region || area.usable == 0) continue;
    if (!IsAreaSelectable(states, table, area.areaId)) continue;
    const datatable::MapJumpAreaData* row = SpotFindAreaRow(table, area.areaId);
    SpotMarker marker;
    marker.kind = SpotMarker::kKindArea;
    marker.id = area.areaId;
    marker.locked = area.complete != 0;
    // An area without a row still gets a marker, with an empty name, no items and the position at
    // the origin. The same holds for spots further down.
    if (row != nullptr) {
      marker.name = row->string8 != nullptr ? row->string8 : "";
      marker.viewFlags = static_cast<int32_t>(row->letters & (kSpotAreaAloneBit | kSpotAreaFarBit));
      marker.hasItems = SpotSameText(row->map, sceneName);
      marker.position = vmath::Vector3(row->position[0], row->position[1], row->position[2]);
      marker.labelled = (row->letters & kSpotAreaNoLabelBit) == 0;
    }
    const int32_t areaId = area.areaId;
    // An event row counts for the area in two ways: it names the area itself, or it names a spot
    // that the states place in that area. An id of 0 means the row names none, so it must not be
    // compared.
    TakeSpotRows(markerRows, [&](const datatable::MarkerTableData& data) {
      if (data.areaId != 0 && static_cast<int32_t>(data.areaId) == areaId) return true;
      const MapJumpSpots::Spot* spot = data.spotId != 0 ? states.FindSpot(data.spotId) : nullptr;
      return spot != nullptr && spot->areaId == areaId;
    }, marker);
    out.PushBack(marker);
  }
  for (const MapJumpSpots::Spot& spot : states.GetSpots()) {
    const datatable::MapJumpSpotData* row = SpotFindSpotRow(table, spot.spotId, sceneName);
    const uint32_t letters = row != nullptr ? row->letters : 0;
    // The listed bit lets a spot in whatever its region and state are. Without a row the letters
    // are 0, so such a spot has to be usable and in the region.
    if ((letters & kSpotRowListedBit) == 0 && (static_cast<uint32_t>(spot.region) != region || spot.usable == 0)) {
      continue;
    }
    SpotMarker marker;
    marker.kind = SpotMarker::kKindSpot;
    marker.id = spot.spotId;
    marker.locked = spot.visited != 0;
    const bool areaSelectable = spot.areaId != 0 && IsAreaSelectable(states, table, spot.areaId);
    if (areaSelectable) {
      // The row's bits are not the marker's: 0x2 becomes kViewFar (0x1) and 0x4 becomes kViewNear
      // (0x2), so they are translated one by one. Copying the letters would swap meanings.
      marker.viewFlags = ((letters & kSpotRowFarBit) != 0 ? SpotMarker::kViewFar : 0) |
                         ((letters & kSpotRowNearBit) != 0 ? SpotMarker::kViewNear : 0);
    } else {
      // This flag lies outside the mask SpotViewAlpha tests, so a spot whose area cannot be chosen
      // shows at every distance. Nothing else would stand for it in the far view.
      marker.viewFlags = SpotMarker::kViewAreaNotSelectable;
    }
    if (row != nullptr) {
      marker.name = row->string16 != nullptr ? row->string16 : "";
      marker.hasItems = SpotSameText(row->destinationMap, sceneName);
      marker.position = vmath::Vector3(row->position[0], row->position[1], row->position[2]);
      // A spot shown from near under a selectable area gets no label, even when its row does not
      // forbid one.
      marker.labelled = (letters & kSpotRowNoLabelBit) == 0 && !((letters & kSpotRowNearBit) != 0 && areaSelectable);
    }
    const int32_t spotId = spot.spotId;
    TakeSpotRows(markerRows, [&](const datatable::MarkerTableData& data) { return data.spotId != 0 && data.spotId == spotId; },
             marker);
    out.PushBack(marker);
  }
}

bool HasSelectableSpots(const vrx::Array<SpotMarker>& markers, const datatable::MapJumpTable* table) {
  for (const SpotMarker& marker : markers) {
    if (marker.kind == SpotMarker::kKindArea) return true;
    // No scene is passed, so a spot with several rows is judged by its first one. A spot without a
    // row counts as selectable.
    const datatable::MapJumpSpotData* row = SpotFindSpotRow(table, marker.id, nullptr);
    if (row == nullptr || (row->letters & kSpotRowListedBit) == 0) return true;
  }
  return false;
}

const SpotMarker* FindSpotMarker(const vrx::Array<SpotMarker>& markers, int32_t spotId) {
  for (const SpotMarker& marker : markers) {
    // The kind is checked as well as the id because area and spot ids share one field, and an area
    // may have the same number.
    if (marker.kind == SpotMarker::kKindSpot && marker.id == spotId) return &marker;
  }
  return nullptr;
}

float SpotViewAlpha(int32_t viewFlags, float distance, bool& visible) {
  const bool far = distance >= kSpotFarDistance;
  const int32_t view = viewFlags & (SpotMarker::kViewFar | SpotMarker::kViewNear);
  // Without a far or near bit the marker is always opaque, and `visible` is left as the caller had
  // it. BuildSpotMarkers has set it by then from whether the marker has items.
  if (view == 0) return 1.0f;
  // The limit itself belongs to the far view: at 1800 a far marker has alpha 1 and a near one 0,
  // at 1799 the reverse. With both bits set the marker is hidden at every distance.
  visible = view == SpotMarker::kViewFar ? far : view == SpotMarker::kViewNear ? !far : false;
  return visible ? 1.0f : 0.0f;
}

void Manager::BuildSpotMarkers() {
  vrx::ui::Item* layoutRoot = sceneLayout != nullptr ? sceneLayout->root : nullptr;
  const MapData* map = GetCurrentMap();
  vrx::Array<SpotMarker> built;
  vrx::ui::NullItem* next = nullptr;
  if (layoutRoot != nullptr) {
    next = new (std::nothrow) vrx::ui::NullItem();
    if (next != nullptr) {
      // The new root stays hidden until UpdateSpotMarkers sees an open menu with a current map.
      next->name = "spot_marker";
      next->SetHidden(true);
    }
  }
  if (map != nullptr) {
    const datatable::Manager* tables = datatable::Manager::GetInstance();
    // A child scene's map stands on its field scene, which its place row names.
    const char* scene = map->placeFound && map->place.map != nullptr ? map->place.map : map->sceneName.CStr();
    CollectSpotMarkers(mapJumpSpots, SpotJumpTable(), tables != nullptr ? tables->GetMarkerTable() : nullptr,
                       mapJumpSpots.GetShownRegion(), scene, built);
  }
  for (SpotMarker& marker : built) {
    // Without a scene layout to join, the markers are still kept for the lists and lookups, but
    // none of them claims to have items.
    marker.hasItems = marker.hasItems && next != nullptr;
    if (!marker.hasItems) continue;
    marker.root = MakeSpotItems(marker);
    marker.hasItems = marker.root != nullptr;
    marker.visible = marker.hasItems;
    if (marker.root != nullptr) next->AddChild(marker.root, nullptr);
  }
  // Built whole before it joins the scene layout, which the render thread may be walking.
  plat::ScopedLock lock(viewLock);
  // The old root goes in the same locked step that replaces `spots`, because the old markers point
  // at items under it. Done apart, a reader could follow a pointer to a destroyed item.
  DestroyItem(spotMarkerRoot);
  spots = std::move(built);
  if (next != nullptr) {
    layoutRoot->AddChild(next, nullptr);
    spotMarkerRoot = next;
    vrx::ui::NoteDrawChange();
  }
}

void Manager::ScaleSpotMarkers() {
  // The size goes against the map scale: 6 at scale 1, 3 at scale 2. A scale of 0 or less is taken
  // as 1 to keep the division valid. BuildSpotMarkers does not size new roots, so this has to
  // follow a rebuild.
  const float size = kSpotMenuScale / (scale.current > 0.0f ? scale.current : 1.0f);
  for (SpotMarker& marker : spots) {
    if (marker.root != nullptr) marker.root->StartScale(vmath::Vector3(size, size, size), 0.0f, vrx::kKeepEasing);
  }
}

void Manager::UpdateSpotMarkers() {
  const bool open = mapMenu != nullptr && GetCurrentMap() != nullptr;
  // The hidden state is written only when it disagrees with the menu: hidden while open, or shown
  // while closed.
  if (spotMarkerRoot != nullptr && spotMarkerRoot->IsHidden() == open) spotMarkerRoot->SetHidden(!open);
  if (!open) return;
  const float distance = mapMenu->distance.current;
  for (SpotMarker& marker : spots) {
    vrx::ui::NullItem* root = marker.root;
    if (root == nullptr) continue;
    const float target = SpotViewAlpha(marker.viewFlags, distance, marker.visible);
    // The comparison is with the fade's target, not its current value. Otherwise the 0.1 second
    // fade would start afresh on each frame it is still running.
    if (std::fabs(root->alpha.target - target) > FLT_EPSILON) {
      root->alpha.Start(target, kSpotFadeSeconds, vrx::kEasingLinear);
    }
    auto* text = static_cast<vrx::ui::Text*>(root->Find("text", 1, false));
    // The outline grows with the camera distance: 100 at 400, 450 at 1800. The text is laid out
    // again only when the value changes, so a resting camera costs nothing.
    const float outline = 100.0f * distance / 400.0f;
    if (text != nullptr && std::fabs(outline - text->outlineThickness) > FLT_EPSILON) {
      text->outlineThickness = outline;
      text->relayout = true;
    }
  }
}

bool Manager::IsAreaSelectable(int32_t areaId) const {
  // The namespace is needed here and in the two methods below: inside the class the plain name
  // finds the member, which hides the free function.
  return minimap::IsAreaSelectable(mapJumpSpots, SpotJumpTable(), areaId);
}

bool Manager::HasSelectableSpots() const { return minimap::HasSelectableSpots(spots, SpotJumpTable()); }

const SpotMarker* Manager::FindSpotMarker(int32_t spotId) const { return minimap::FindSpotMarker(spots, spotId); }

}  // namespace tenvo::minimap
