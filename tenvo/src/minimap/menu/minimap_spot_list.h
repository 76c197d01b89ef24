// The map menu's two fast-travel lists: the spot list (the areas and free-standing spots of the
// shown region) and the destination list (the spots of the area chosen in the spot list). Rows are
// copies of the list's "item_template" with the entry's name, ">>" for an area, its event icons or
// the "triangle", and the locked grey; the lists place their cursor and dim their rows for the menu.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>

#include "core/templates/vrx_array.h"
#include "minimap/menu/minimap_menu.h"
#include "ui/list/ui_list_menu.h"

namespace vrx::ui {
class Item;
class Sprite;
class Text;
}  // namespace vrx::ui

namespace tenvo::datatable {
class MapJumpTable;
}

namespace tenvo::minimap {

class MapJumpSpots;

// One entry of the fast-travel lists: an area (kind 0) or a spot (kind 1) of the map-jump lists.
struct SpotEntry {
  static constexpr int32_t kKindArea = 0;
  static constexpr int32_t kKindSpot = 1;
  // A spot whose area cannot be chosen on its own (it is listed by itself).
  static constexpr int32_t kViewAreaNotSelectable = 0x4;
  // A row flag: the spot is listed only in its area's destinations.
  static constexpr uint32_t kRowDestinationsOnly = 0x8;

  int32_t kind = kKindSpot;
  int32_t id = 0;
  int32_t areaId = 0;  // a spot's area; 0 none
  int32_t viewFlags = 0;
  uint32_t rowFlags = 0;  // the spot row's letter bits
  const char* name = "";
  bool locked = false;
  // The entry has a main-event (426) or a quest-event (427) marker row.
  bool mainEvent = false;
  bool questEvent = false;
};

// The usable areas and spots of the region in the table's order (areas first), as the map menu
// lists them: an area once one of its spots is usable, each usable spot of the region.
void CollectSpotEntries(const MapJumpSpots& spots, const datatable::MapJumpTable* table, uint32_t region,
                        vrx::Array<SpotEntry>& out);

// Replaces every line feed by a space, in place.
void ReplaceLineFeeds(char* text);

class Menu::SpotListItem : public ui::ListMenuItem {
 public:
  // Refused on decision: the spot is locked.
  static constexpr uint32_t kFlagLocked = 0x10;
  static constexpr float kTextGrey[3] = {0.65882355f, 0.63529414f, 0.5686275f};
  static constexpr float kTextNormal[3] = {0.101960786f, 0.003921569f, 0.003921569f};

  // Takes the row root (a copy of "item_template") and the icons; all are the row's from here on.
  SpotListItem(vrx::ui::Item* rowRoot, const SpotEntry* entry, vrx::ui::Sprite* mainIcon, vrx::ui::Sprite* questIcon);
  ~SpotListItem() override;
  vrx::ui::Item* GetItem() override { return root; }

  vrx::ui::Item* root = nullptr;
  vrx::ui::Sprite* mainEventIcon = nullptr;
  vrx::ui::Sprite* questEventIcon = nullptr;
  vrx::ui::Text* spotName = nullptr;
  vrx::ui::Text* areaText = nullptr;
  vrx::ui::Item* triangle = nullptr;
  // The entry the row shows; points into the list's own entries.
  const SpotEntry* spot = nullptr;
};

// What both lists share: the cursor and its arrow, the window, the rows built from entries.
class Menu::SpotListBase : public ui::ListMenuBase {
 public:
  // Only a key move places the cursor and calls back; the pointer's moves (kNotifyPointerMoved)
  // leave it alone.
  static constexpr int32_t kNotifyPointerMoved = 0x100;
  static constexpr int32_t kSeCursor = 10002;
  static constexpr float kRowPitch = 40.0f;
  static constexpr float kRowSpacing = 5.0f;
  static constexpr float kWindowRowHeight = 45.0f;
  static constexpr float kWindowExtra = 30.0f;
  static constexpr float kCursorOffsetY = -18.0f;
  static constexpr float kCursorSlideSeconds = 0.1f;
  static constexpr float kArrowFadeSeconds = 0.15f;

  SpotListBase(vrx::ui::Item* listRoot, Menu* owner, std::function<void()> onSelect, int32_t rows, float windowWidth);
  ~SpotListBase() override;

  void OnNotify(int32_t kind) override;
  void PlaceCursor(float seconds);
  void SetArrowVisible(bool shown);
  // The entry under the cursor; null without rows.
  const SpotEntry* GetCursorEntry() const;
  // The row showing the entry id of the kind; -1 when none.
  int32_t FindRow(int32_t kind, int32_t id) const;

  Menu* owner = nullptr;
  std::function<void()> onSelect;
  vrx::ui::Item* cursor = nullptr;
  vrx::ui::Item* arrow = nullptr;
  vrx::ui::Item* window = nullptr;
  // The listed entries; rows point into it, so it changes only with the rows.
  vrx::Array<SpotEntry> entries;

 protected:
  // Rows for `entries` (cleared first), cursor on row 0, the window sized, the callback called.
  void BuildRows();

 private:
  int32_t windowRows_;
  float windowWidth_;
};

class Menu::SpotListMenu : public Menu::SpotListBase {
 public:
  static constexpr int32_t kVisibleRows = 15;
  static constexpr float kWindowWidth = 500.0f;
  static constexpr float kDimColour = 0.5f;
  static constexpr float kDimSpecular = 0.3f;

  SpotListMenu(vrx::ui::Item* listRoot, Menu* owner, std::function<void()> onSelect)
      : SpotListBase(listRoot, owner, std::move(onSelect), kVisibleRows, kWindowWidth) {}
  // The areas always, a spot unless its area lists it or its row keeps it to the destinations.
  void BuildList(const vrx::Array<SpotEntry>& all);
  // Every row but `except` dimmed or restored; a locked row keeps its grey text.
  void SetRowsDimmed(bool dim, const ui::ListMenuItem* except);
};

class Menu::DestinationSpotListMenu : public Menu::SpotListBase {
 public:
  static constexpr int32_t kVisibleRows = 8;
  static constexpr float kWindowWidth = 460.0f;

  DestinationSpotListMenu(vrx::ui::Item* listRoot, Menu* owner, std::function<void()> onSelect)
      : SpotListBase(listRoot, owner, std::move(onSelect), kVisibleRows, kWindowWidth) {}
  // The spots of the area.
  void BuildList(const vrx::Array<SpotEntry>& all, int32_t areaId);
};

}  // namespace tenvo::minimap
