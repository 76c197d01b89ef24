/*
 * Builds and runs the two fast-travel lists of the map menu from the map-jump state and its table.
 * CollectSpotEntries turns areas and spots into one flat array; each list's BuildList filters that
 * array into its own `entries`, and BuildRows makes the rows from copies of the layout's template.
 * Rows keep pointers into `entries`, so they have to be cleared before that array changes. After
 * that, cursor moves arrive through OnNotify, which calls the owner back, slides the cursor and
 * plays a sound.
 */
#include "minimap/menu/minimap_spot_list.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <utility>

#include "core/math/vrx_tween.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_manager.h"
#include "core/ui/ui_sprite.h"
#include "core/ui/ui_text.h"
#include "datatable/world/datatable_mapjump.h"
#include "minimap/minimap_mapjump_spots.h"
#include "platform/vectormath/vectormath.h"
#include "sound/sound_manager.h"
#include "ui/list/ui_item_access.h"
#include "ui/list/ui_item_size.h"
#include "ui/panels/ui_plugin.h"

namespace tenvo::minimap {

namespace {

// Icon cells of the event markers a row shows.
constexpr uint32_t kSpotListMainEventIcon = 426;
constexpr uint32_t kSpotListQuestEventIcon = 427;
constexpr float kSpotListIconScale = 0.75f;
constexpr float kSpotListQuestBesideScale = 0.5f;
constexpr float kSpotListQuestBesideDepth = 2.0f;
// Added to the name's x in each row, whether or not the row has an icon.
constexpr float kSpotListNameShift = 40.0f;
// Icons and texts keep what the row sets on them (the UI's own item flags).
constexpr uint32_t kSpotListFlagFollowRow = 0x10;
constexpr uint32_t kSpotListFlagKeepText = 0x20;
// An area row's letter bit: the area is chosen on its own only with two usable spots.
constexpr uint32_t kSpotListAreaNeedsTwoSpots = 0x1;

vrx::ui::Text* SpotListFindText(vrx::ui::Item* within, const char* name) {
  return ui::FindNamedItemOfKind<vrx::ui::Text>(within, name, vrx::ui::kTextTypeHash);
}

vrx::ui::Item* SpotListFindChild(vrx::ui::Item* within, const char* name) {
  return within != nullptr ? within->Find(name, 1, false) : nullptr;
}

void SpotListSetTextColour(vrx::ui::Text* text, const float (&colour)[3]) {
  if (text != nullptr) text->SetTextColor(colour[0], colour[1], colour[2]);
}

vrx::ui::Sprite* SpotListMakeIcon(uint32_t cell) {
  auto* icon = new (std::nothrow) vrx::ui::Sprite();
  if (icon == nullptr) return nullptr;
  icon->SetIcon(cell, 0.0f, 0.0f);
  icon->scale.Set(vmath::Vector3(kSpotListIconScale, kSpotListIconScale, kSpotListIconScale));
  return icon;
}

// Searches by area id; the result points into the table and is valid only as long as the table's
// row is. Null stands for a missing table as well as for an unknown id.
const datatable::MapJumpAreaData* SpotListFindAreaRow(const datatable::MapJumpTable* table, int32_t id) {
  if (table == nullptr) return nullptr;
  for (uint32_t i = 0; i < table->GetAreaCount(); ++i) {
    if (table->GetArea(i).areaId == id) return &table->GetArea(i);
  }
  return nullptr;
}

}  // namespace

void ReplaceLineFeeds(char* text) {
  if (text == nullptr) return;
  for (char* c = text; *c != '\0'; ++c) {
    if (*c == '\n') *c = ' ';
  }
}

// The entries borrow their names from the table's rows, so the table must outlive `out` and the
// lists copied from it. mainEvent and questEvent stay false here; they have to be set before
// BuildList, because the icons are made together with the rows.
void CollectSpotEntries(const MapJumpSpots& spots, const datatable::MapJumpTable* table, uint32_t region,
                        vrx::Array<SpotEntry>& out) {
  out.Clear();
  const auto shown = static_cast<int32_t>(region);
  // An area is chosen on its own unless its row asks for two usable spots and fewer are usable.
  const auto areaSelectable = [&](int32_t areaId) {
    const datatable::MapJumpAreaData* row = SpotListFindAreaRow(table, areaId);
    // An area without a table row cannot be chosen, so its spots are marked to be listed by
    // themselves.
    if (row == nullptr) return false;
    if ((row->letters & kSpotListAreaNeedsTwoSpots) == 0) return true;
    // With the two-spot bit set, one usable spot gives 1 > 1, so the area is not selectable; a
    // second one makes it so. Only the area id is compared, so the shown region plays no part in
    // the count.
    int32_t usable = 0;
    for (const MapJumpSpots::Spot& spot : spots.GetSpots()) usable += spot.areaId == areaId && spot.usable != 0;
    return usable > 1;
  };
  for (const MapJumpSpots::Area& area : spots.GetAreas()) {
    if (area.region != shown || area.usable == 0 || !areaSelectable(area.areaId)) continue;
    const datatable::MapJumpAreaData* row = SpotListFindAreaRow(table, area.areaId);
    SpotEntry entry;
    entry.kind = SpotEntry::kKindArea;
    entry.id = area.areaId;
    entry.name = row != nullptr && row->string8 != nullptr ? row->string8 : "";
    entry.locked = area.complete != 0;
    out.PushBack(entry);
  }
  for (const MapJumpSpots::Spot& spot : spots.GetSpots()) {
    const datatable::MapJumpSpotData* row = table != nullptr ? table->FindSpot(spot.spotId, 0) : nullptr;
    const uint32_t letters = row != nullptr ? row->letters : 0;
    // A spot with the destinations-only bit passes whatever its region and usable state; any other
    // spot must be usable and in the shown region.
    if ((letters & SpotEntry::kRowDestinationsOnly) == 0 && (spot.region != shown || spot.usable == 0)) continue;
    SpotEntry entry;
    entry.kind = SpotEntry::kKindSpot;
    entry.id = spot.spotId;
    entry.areaId = spot.areaId;
    entry.rowFlags = letters;
    // Zero means that the area's own row stands for this spot, and SpotListMenu then leaves the
    // spot out. A spot with areaId 0 gets the flag as well, so it is not lost for want of an area.
    entry.viewFlags = spot.areaId != 0 && areaSelectable(spot.areaId) ? 0 : SpotEntry::kViewAreaNotSelectable;
    entry.name = row != nullptr && row->string16 != nullptr ? row->string16 : "";
    // A visited spot is closed to travel ("locked").
    entry.locked = spot.visited != 0;
    out.PushBack(entry);
  }
}

// ---- Rows ----

Menu::SpotListItem::SpotListItem(vrx::ui::Item* rowRoot, const SpotEntry* entry, vrx::ui::Sprite* mainIcon,
                                 vrx::ui::Sprite* questIcon)
    : root(rowRoot), mainEventIcon(mainIcon), questEventIcon(questIcon), spot(entry) {
  // The icons belong to the row from the call on, so without a root to hang them under they are
  // deleted here.
  if (root == nullptr) {
    delete mainIcon;
    delete questIcon;
    mainEventIcon = questEventIcon = nullptr;
    return;
  }
  root->SetHidden(false);
  spotName = SpotListFindText(root, "spot_name");
  areaText = SpotListFindText(root, "area_text");
  triangle = SpotListFindChild(root, "triangle");
  if (spotName != nullptr && entry != nullptr) {
    // Line feeds are replaced in a local copy because the entry's name is const and shared. A name
    // longer than 255 bytes is cut to fit.
    char name[256];
    std::snprintf(name, sizeof name, "%s", entry->name != nullptr ? entry->name : "");
    ReplaceLineFeeds(name);
    spotName->SetText(name);
    spotName->flags |= kSpotListFlagKeepText;
  }
  if (areaText != nullptr && entry != nullptr && entry->kind == SpotEntry::kKindArea) {
    areaText->SetText(">>");
    areaText->flags |= kSpotListFlagKeepText;
  }
  for (vrx::ui::Sprite* icon : {mainEventIcon, questEventIcon}) {
    if (icon == nullptr) continue;
    icon->flags |= kSpotListFlagFollowRow;
    root->AddChild(icon, nullptr);
  }
  // A lone icon of either kind sits at `first`. With both, the main icon keeps that place and the
  // quest icon goes to x 15, reduced from scale 0.75 to 0.5 and given its own depth offset.
  const vmath::Vector3 first(0.0f, -15.0f, 0.0f);
  if (mainEventIcon != nullptr) mainEventIcon->translation.Set(first);
  if (questEventIcon != nullptr && mainEventIcon == nullptr) questEventIcon->translation.Set(first);
  if (questEventIcon != nullptr && mainEventIcon != nullptr) {
    questEventIcon->translation.Set(vmath::Vector3(15.0f, -0.5f, 0.0f));
    questEventIcon->scale.Set(vmath::Vector3(kSpotListQuestBesideScale, kSpotListQuestBesideScale, kSpotListQuestBesideScale));
    questEventIcon->depthOffset = kSpotListQuestBesideDepth;
  }
  if (triangle != nullptr) triangle->SetHidden(mainEventIcon != nullptr || questEventIcon != nullptr);
  if (spotName != nullptr) {
    // The shift is relative to where the template put the name, so it may run only once per copy:
    // a name at x 10 ends at x 50.
    const vmath::Vector3 at = spotName->translation.current;
    spotName->translation.Set(vmath::Vector3(at.x + kSpotListNameShift, at.y, at.z));
  }
  if (entry != nullptr && entry->locked) {
    SpotListSetTextColour(spotName, kTextGrey);
    SpotListSetTextColour(areaText, kTextGrey);
    flags |= kFlagLocked;
    Refresh();
  }
}

// The icons hang under the root and go with it, so they are not deleted separately.
Menu::SpotListItem::~SpotListItem() { ui::DeleteItem(root); }

// ---- Both lists ----

Menu::SpotListBase::SpotListBase(vrx::ui::Item* listRoot, Menu* menu, std::function<void()> select, int32_t rows,
                                 float windowWidth)
    : owner(menu), onSelect(std::move(select)), windowRows_(rows), windowWidth_(windowWidth) {
  // If the setup fails, cursor, arrow and window stay null, which PlaceCursor and SetArrowVisible
  // accept. `rows` is the count parameter here and hides the inherited row array.
  if (!SetupList(listRoot, rows, kRowPitch)) return;
  rowSpacing = kRowSpacing;
  topMargin = 1;
  bottomMargin = 1;
  cursor = SpotListFindChild(listRoot, "cursor");
  arrow = SpotListFindChild(cursor, "arrow");
  window = SpotListFindChild(listRoot, "window");
  if (arrow != nullptr) {
    if (auto* motion = new (std::nothrow) ui::plugin::CursorMotion(0)) arrow->AddPlugin(motion);
  }
}

// Rows point into `entries`, which is destroyed after this body, so the rows have to go first.
Menu::SpotListBase::~SpotListBase() { ClearItems(); }

void Menu::SpotListBase::OnNotify(int32_t kind) {
  if (kind != kNotifyCursorMoved) return;
  // A list whose owner gave no callback moves without telling anyone.
  if (onSelect) onSelect();
  PlaceCursor(kCursorSlideSeconds);
  sound::PlaySE(kSeCursor);
}

void Menu::SpotListBase::PlaceCursor(float seconds) {
  if (cursor == nullptr) return;
  // The target is read, not the current position, so a call during a running slide keeps the x and
  // z the cursor was heading for.
  const vmath::Vector3 at = cursor->translation.target;
  const vmath::Vector3 to(at.x, GetCursorOffsetY() + kCursorOffsetY, at.z);
  if (seconds <= 0.0f) {
    cursor->translation.Set(to);
  } else {
    cursor->StartTranslation(to, seconds, vrx::kEasingQuadraticOut);
  }
}

void Menu::SpotListBase::SetArrowVisible(bool shown) {
  if (arrow == nullptr) return;
  const float alpha = shown ? 1.0f : 0.0f;
  // Comparing with the target keeps repeated calls from restarting a fade that is already under
  // way.
  if (arrow->alpha.target != alpha) arrow->alpha.Start(alpha, kArrowFadeSeconds, vrx::kEasingLinear);
}

const SpotEntry* Menu::SpotListBase::GetCursorEntry() const {
  // The cast relies on BuildRows adding nothing but SpotListItem rows.
  const auto* row = static_cast<const SpotListItem*>(GetCursorItem());
  return row != nullptr ? row->spot : nullptr;
}

int32_t Menu::SpotListBase::FindRow(int32_t kind, int32_t id) const {
  for (int32_t i = 0; i < GetRowCount(); ++i) {
    const SpotEntry* entry = static_cast<const SpotListItem*>(rows[static_cast<uint64_t>(i)])->spot;
    // The kind is compared too, since an area and a spot could carry the same id.
    if (entry != nullptr && entry->kind == kind && entry->id == id) return i;
  }
  return -1;
}

// Expects the old rows to be gone and `entries` to be final: adding to it afterwards could move
// its storage and leave the rows' pointers dangling.
void Menu::SpotListBase::BuildRows() {
  vrx::ui::Item* rowTemplate = SpotListFindChild(root, "item_template");
  for (const SpotEntry& entry : entries) {
    vrx::ui::Item* copy = ui::CloneShownItem(rowTemplate);
    // A failed copy drops just this row, so a row's index can differ from its entry's index; go
    // through the row's `spot` instead.
    if (copy == nullptr) continue;
    vrx::ui::Sprite* mainIcon = entry.mainEvent ? SpotListMakeIcon(kSpotListMainEventIcon) : nullptr;
    vrx::ui::Sprite* questIcon = entry.questEvent ? SpotListMakeIcon(kSpotListQuestEventIcon) : nullptr;
    auto* row = new (std::nothrow) SpotListItem(copy, &entry, mainIcon, questIcon);
    // The constructor never ran, so the copy and the icons still belong to this loop.
    if (row == nullptr) {
      delete mainIcon;
      delete questIcon;
      delete copy;
      continue;
    }
    row->id = entry.id;
    AddItem(row);
  }
  SetCursorIndex(0, -1, false);
  PlaceCursor(0.0f);
  // The window grows with the rows up to the list's limit: 3 rows give 45 * 3 + 30 = 165, and 20
  // rows in the 15-row list give 705. An empty list leaves 30.
  const float shownRows = static_cast<float>(std::min(GetRowCount(), windowRows_));
  ui::ResizeItem(window, windowWidth_, kWindowRowHeight * shownRows + kWindowExtra);
  // Called for an empty list too, so the callback must cope with a null GetCursorEntry.
  if (onSelect) onSelect();
}

// `all` must not be this list's own `entries`, which is emptied before `all` is read.
void Menu::SpotListMenu::BuildList(const vrx::Array<SpotEntry>& all) {
  ClearItems();
  entries.Clear();
  for (const SpotEntry& entry : all) {
    if (entry.kind == SpotEntry::kKindSpot) {
      const bool underArea = entry.areaId != 0 && (entry.viewFlags & SpotEntry::kViewAreaNotSelectable) == 0;
      if (underArea || (entry.rowFlags & SpotEntry::kRowDestinationsOnly) != 0) continue;
    }
    entries.PushBack(entry);
  }
  BuildRows();
}

// The excepted row is left as it is, not restored, so undoing an earlier dimming of it takes a
// call that does not except it.
void Menu::SpotListMenu::SetRowsDimmed(bool dim, const ui::ListMenuItem* except) {
  const float colour = dim ? kDimColour : 1.0f;
  const float specular = dim ? kDimSpecular : 0.0f;
  for (ui::ListMenuItem* base : rows) {
    if (base == except) continue;
    auto* row = static_cast<SpotListItem*>(base);
    for (vrx::ui::Sprite* icon : {row->mainEventIcon, row->questEventIcon}) {
      if (icon == nullptr) continue;
      icon->color.Set(vmath::Vector3(colour, colour, colour));
      icon->specular.Set(vmath::Vector3(specular, specular, specular));
    }
    if (row->triangle != nullptr) row->triangle->specular.Set(vmath::Vector3(specular, specular, specular));
    // A locked row's icons and triangle have been handled above; just its text is skipped, so that
    // it does not return to the normal colour.
    if ((row->flags & SpotListItem::kFlagLocked) != 0) continue;
    const float (&text)[3] = dim ? SpotListItem::kTextGrey : SpotListItem::kTextNormal;
    SpotListSetTextColour(row->spotName, text);
    SpotListSetTextColour(row->areaText, text);
  }
}

// Takes in the destinations-only spots that SpotListMenu leaves out, and locked ones, which show
// in grey.
void Menu::DestinationSpotListMenu::BuildList(const vrx::Array<SpotEntry>& all, int32_t areaId) {
  ClearItems();
  entries.Clear();
  for (const SpotEntry& entry : all) {
    if (entry.kind == SpotEntry::kKindSpot && entry.areaId == areaId) entries.PushBack(entry);
  }
  BuildRows();
}

}  // namespace tenvo::minimap
