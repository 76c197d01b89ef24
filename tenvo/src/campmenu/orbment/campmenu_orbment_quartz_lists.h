// The orbment screen's quartz choice for one slot (a remove row, then the quartz of an element tab
// with their counts, marked when set elsewhere, none left, new, or refused by the slot) and the
// list of the party members that hold a quartz, with the slot and the member's face.
#pragma once

#include <cstdint>
#include <functional>

#include "campmenu/orbment/campmenu_orbment_lists.h"
#include "campmenu/orbment/campmenu_orbment_menu.h"
#include "platform/vectormath/vectormath.h"
#include "ui/list/ui_list_menu.h"

namespace vrx {
class Texture;
}
namespace vrx::ui {
class Item;
}
namespace tenvo::datatable {
struct ItemTableData;
struct OrbmentSlotParam;
}  // namespace tenvo::datatable
namespace tenvo::fieldmap {
struct Party;
}
namespace tenvo::ui {
class CharaResourceHolder;
}

namespace tenvo::campmenu {

class OrbmentMenu::QuartzSelectMenu : public ui::ListMenuBase {
 public:
  class ListMenuItem;
  using TabItem = orbment::TabItem;

  static constexpr int32_t kVisibleRows = 9;
  static constexpr float kRowPitch = 51.0f;
  // Tab 0 lists every quartz, tabs 1-7 one element each.
  static constexpr int32_t kTabCount = 8;
  static constexpr orbment::TabStripLook kTabLook = {65.5f, 8.0f, 35.0f, false, {0.0f, 0.0f, 0.0f, 0.0f}};

  // The choice for `slot` of the chara, `currentQuartz` the quartz in it (0 for none); opens on the
  // slot's element tab. The callback is not called for this first build.
  QuartzSelectMenu(vrx::ui::Item* listRoot, uint32_t newChrId, uint32_t newSlot, uint32_t currentQuartz,
                   std::function<void()> onCursorMoved);
  ~QuartzSelectMenu() override;

  // The remove row, then the quartz of the tab (0: all) that are owned or set in party lists 0-3,
  // by sort key. The cursor goes to `quartzId`'s row, else to the first quartz.
  void SetupItems(uint32_t quartzId, int32_t tabValue);
  void UpdateItemAnimation(vrx::ui::Item*, float, float, int32_t) override {}
  void OnNotify(int32_t kind) override;
  // With the list, the tab buttons take the pointer or not.
  void SetInputEnable(bool enable) override;
  ListMenuItem* GetCursorRow() const;
  vmath::Vector3 GetCursorPivotPosition() const { return parts.GetPivotPosition(); }

  orbment::CursorParts parts;
  vrx::ui::Item* leftButton = nullptr;
  vrx::ui::Item* rightButton = nullptr;
  std::function<void()> onCursorMoved;
  uint32_t chrId = orbment::kNoChara;
  uint32_t slot = 0;
  const datatable::OrbmentSlotParam* slotParam = nullptr;
};

// A quartz for the slot, or the remove row (no item row).
class OrbmentMenu::QuartzSelectMenu::ListMenuItem : public ui::ListMenuItem {
 public:
  // The item manager's quartz checks as they block a row: `check` is CheckQuartz's answer; the
  // quartz being set in another slot of the chara (`elsewhere`) lets a once-per-orbment conflict
  // through, and a once-per-line conflict when that slot is on the target's line (`sameLine`).
  // Any answer but 0-2 blocks.
  static bool Blocks(int32_t check, bool elsewhere, bool sameLine);

  // Takes the row root; `item` null makes the remove row.
  ListMenuItem(vrx::ui::Item* rowRoot, const datatable::ItemTableData* item, uint32_t newChrId, uint32_t newSlot,
               uint8_t newSlotElement);
  ~ListMenuItem() override;
  ListMenuItem(const ListMenuItem&) = delete;
  ListMenuItem& operator=(const ListMenuItem&) = delete;

  vrx::ui::Item* GetItem() override { return root; }
  // Marks the quartz seen; the new mark goes when the cursor leaves.
  void OnFocus() override;
  void OnUnfocus() override;
  // Greyed: the cover and grey; else the warning colour when set elsewhere or none is left.
  void Refresh() override;
  // Counts, equip mark and grey (IsBlocked) again.
  void UpdateState();
  bool IsBlocked() const;
  // The chara holds the quartz in a slot other than this row's.
  bool IsSetInOtherSlot() const;
  bool IsRemoveRow() const { return row == nullptr; }

  vrx::ui::Item* root = nullptr;
  vrx::ui::Item* icon = nullptr;
  vrx::ui::Item* cover = nullptr;
  vrx::ui::Item* name = nullptr;
  vrx::ui::Item* newIcon = nullptr;
  vrx::ui::Item* equipIcon = nullptr;
  vrx::ui::Item* freeNum = nullptr;
  vrx::ui::Item* slash = nullptr;
  vrx::ui::Item* totalNum = nullptr;
  const datatable::ItemTableData* row = nullptr;
  uint32_t chrId = orbment::kNoChara;
  uint32_t slot = 0;
  uint8_t slotElement = 0;
  uint32_t freeCount = 0;

 private:
  // The first of the chara's slots holding the quartz; -1 for none.
  int32_t FindHoldingSlot() const;
};

class OrbmentMenu::CharaListMenu : public ui::ListMenuBase {
 public:
  class ListMenuItem;

  static constexpr int32_t kVisibleRows = 9;
  static constexpr float kRowPitch = 51.0f;

  // `partyIndex`: -1 the current party list, 0-3 one of the four.
  CharaListMenu(vrx::ui::Item* listRoot, int32_t newPartyIndex, std::function<void()> onCursorMoved);
  ~CharaListMenu() override;

  // The back row (keeping `newSlot`), then a row for each member and slot holding the quartz, in
  // member order and slot order, with the member's face from `faces` (may be null). Members
  // benched (0x40), or neither guest nor companion and inside the member limit, are taken.
  void SetupItems(ui::CharaResourceHolder* faces, uint32_t quartzId, uint32_t newSlot);
  void UpdateItemAnimation(vrx::ui::Item*, float, float, int32_t) override {}
  void OnNotify(int32_t kind) override;
  ListMenuItem* GetCursorRow() const;
  vmath::Vector3 GetCursorPivotPosition() const { return parts.GetPivotPosition(); }

  orbment::CursorParts parts;
  std::function<void()> onCursorMoved;
  int32_t partyIndex = -1;
  const fieldmap::Party* party = nullptr;
};

// A member and slot holding the quartz, or the back row (no item row).
class OrbmentMenu::CharaListMenu::ListMenuItem : public ui::ListMenuItem {
 public:
  ListMenuItem(vrx::ui::Item* rowRoot, const datatable::ItemTableData* item, uint32_t newChrId, uint32_t newSlot,
               vrx::Texture* face);
  ~ListMenuItem() override;
  ListMenuItem(const ListMenuItem&) = delete;
  ListMenuItem& operator=(const ListMenuItem&) = delete;

  vrx::ui::Item* GetItem() override { return root; }
  bool IsBackRow() const { return row == nullptr; }

  vrx::ui::Item* root = nullptr;
  const datatable::ItemTableData* row = nullptr;
  uint32_t chrId = orbment::kNoChara;
  uint32_t slot = 0;
  vrx::ui::Item* faceIcon = nullptr;
};

}  // namespace tenvo::campmenu
