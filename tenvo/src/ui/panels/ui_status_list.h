// The list of party members that camp menus and shops show beside their item lists: a row per
// member with face, HP, EP and CP gauges and numbers and a low-HP warning cover. It is cloned from a
// layout template, filled from a party and the members' roster status, shown for display (rows are
// never decided) and tells its owner when the cursor moves.
#pragma once

#include <cstdint>
#include <functional>

#include "ui/panels/ui_gauge.h"
#include "ui/list/ui_list_menu.h"

namespace vrx {
class Texture;
}

namespace vrx::ui {
class Item;
class Number;
class Sprite;
}  // namespace vrx::ui

namespace tenvo::fieldmap {
struct Party;
}

namespace tenvo::ui {

class CharaResourceHolder;

namespace plugin {
class BlinkColor;
}

// One member's row; owns its cloned row item.
class StatusListItem : public ListMenuItem {
 public:
  // Binds the row's elements and gauges and shows the member's status at once. A null face keeps
  // the template's image.
  StatusListItem(vrx::ui::Item* newRowRoot, vrx::Texture* faceTexture, int32_t newCharaId);
  ~StatusListItem() override;

  vrx::ui::Item* GetItem() override { return rowRoot; }
  // The face blinks while the cursor rests on the row.
  void OnFocus() override;
  void OnUnfocus() override;
  using ListMenuItem::Refresh;
  // Reads the member's roster status again: gauges ease to it over `duration` seconds (0: at
  // once), maxima and cover at once. Without a roster record the row stays as it was.
  void Refresh(float duration);
  // The per-frame step of the three gauges.
  void AdvanceGauges(float dt);

  int32_t charaId = 0;
  vrx::ui::Item* rowRoot = nullptr;
  vrx::ui::Sprite* faceImage = nullptr;
  vrx::ui::Item* cover = nullptr;
  HPGauge hpGauge;
  vrx::ui::Number* hpMaxNumber = nullptr;
  HPGauge epGauge;
  vrx::ui::Number* epMaxNumber = nullptr;
  CPGauge cpGauge;
  // Owned by faceImage.
  plugin::BlinkColor* faceBlink = nullptr;
};

class StatusList {
 public:
  class ListMenu : public ListMenuBase {
   public:
    // Moves the cursor item on each cursor move and tells the owner.
    void OnNotify(int32_t kind) override;
    // Glides the cursor item to the cursor row (quadratic out); 0 or less places it at once.
    void MoveCursorItem(float time);

    vrx::ui::Item* cursorItem = nullptr;
    vrx::ui::Item* pivotItem = nullptr;
    std::function<void()> onCursorMoved;
  };

  // Open flags of listFlags.
  static constexpr int32_t kListInput = 0x1;
  static constexpr int32_t kListScrollBar = 0x2;
  static constexpr int32_t kVisibleRows = 4;
  static constexpr float kRowPitch = 145.0f;

  StatusList() = default;
  StatusList(const StatusList&) = delete;
  StatusList& operator=(const StatusList&) = delete;
  // Deletes the menu with its rows, then the list root unless the owner attached it to a layout
  // (which then destroys it): delete the list before releasing that layout.
  ~StatusList();

  // Clones the template's "list" from layout layoutId; false (logged) without the layout, the item
  // or its "items".
  bool Create();
  // Rebuilds the rows from party `newPartyIndex` (-1 the current one, else 0-3): the members of the
  // front line that are neither guests, companions nor benched and have a name-table row that
  // allows a face.
  void SetupItems(CharaResourceHolder* faces, int32_t newPartyIndex, const std::function<void()>& onCursorMoved);
  // Refreshes the rows at once and fades the list in; without kListInput it only shows.
  void Open(float fadeTime);
  void Update(float dt);
  StatusListItem* GetRow(int32_t index) const;

  int32_t layoutId = 0;
  vrx::ui::Item* listRoot = nullptr;
  int32_t listFlags = 0;
  int32_t partyIndex = -1;
  const fieldmap::Party* party = nullptr;
  ListMenu* menu = nullptr;
};

inline constexpr char kMessageStatusListNoLayout[] = "StatusList: the layout %d holds no list";
inline constexpr char kMessageStatusListNoParty[] = "StatusList: there is no party %d";

}  // namespace tenvo::ui
