// The orbment screen's cover choice: a row back to the initial look, then the orbment covers in
// the inventory that the chara may take, in table order; the chara's current cover is marked and
// greyed, and follows a change made by the owner on the next frame.
#pragma once

#include <cstdint>
#include <functional>

#include "campmenu/orbment/campmenu_orbment_lists.h"
#include "campmenu/orbment/campmenu_orbment_menu.h"
#include "platform/vectormath/vectormath.h"
#include "ui/list/ui_list_menu.h"

namespace vrx::ui {
class Item;
}
namespace tenvo::datatable {
struct ItemTableData;
}

namespace tenvo::campmenu {

class OrbmentMenu::CoverSelectMenu : public ui::ListMenuBase {
 public:
  class ListMenuItem;

  static constexpr int32_t kVisibleRows = 9;
  static constexpr float kRowPitch = 51.0f;
  // Orbment covers are the items of this category and sub-category.
  static constexpr uint8_t kCoverCategory = 19;
  static constexpr uint8_t kCoverSubCategory = 17;

  CoverSelectMenu(vrx::ui::Item* listRoot, std::function<void()> onCursorMoved);
  ~CoverSelectMenu() override;

  // Nothing without a roster record. `reset` starts at the top; without it the cursor keeps its
  // row (the last row when the list got shorter) and the window its place as far as it can.
  void SetupItems(uint32_t newChrId, bool reset);
  void Open(uint32_t flags) override;
  void Close() override;
  // Also re-reads every row's state, so a cover change shows without a rebuild.
  void Update(float dt) override;
  void UpdateItemAnimation(vrx::ui::Item*, float, float, int32_t) override {}
  void OnNotify(int32_t kind) override;
  bool IsFinished() const override { return finished && slide.IsOut(); }
  ListMenuItem* GetCursorRow() const;
  vmath::Vector3 GetCursorPivotPosition() const { return parts.GetPivotPosition(); }

  orbment::CursorParts parts;
  std::function<void()> onCursorMoved;
  uint32_t chrId = orbment::kNoChara;
  orbment::SlideFrame slide;
};

// A cover, or the row back to the initial look (no item row).
class OrbmentMenu::CoverSelectMenu::ListMenuItem : public ui::ListMenuItem {
 public:
  ListMenuItem(vrx::ui::Item* rowRoot, const datatable::ItemTableData* item, uint32_t newChrId);
  ~ListMenuItem() override;
  ListMenuItem(const ListMenuItem&) = delete;
  ListMenuItem& operator=(const ListMenuItem&) = delete;

  vrx::ui::Item* GetItem() override { return root; }
  void OnFocus() override;
  void OnUnfocus() override;
  void Refresh() override;
  // The chara's current cover is this row's: the equip mark and the grey.
  void UpdateState();

  vrx::ui::Item* root = nullptr;
  vrx::ui::Item* icon = nullptr;
  vrx::ui::Item* cover = nullptr;
  vrx::ui::Item* name = nullptr;
  vrx::ui::Item* newIcon = nullptr;
  vrx::ui::Item* equipIcon = nullptr;
  const datatable::ItemTableData* row = nullptr;
  uint32_t chrId = orbment::kNoChara;
};

}  // namespace tenvo::campmenu
