// The equipment page's three lists: the slot list (a chara's slots 0-4), the candidate list (the
// items that may go into one slot, led by a remove row for slots 1-4) and the wearer list (a back
// row, then the party members that wear an item, with the slot they wear it in). Each is bound to
// a subtree of the page's layout, clones its rows from the subtree's "equip_template" or
// "item_template", moves its "cursor" item with the cursor row, reports cursor moves through its
// callback and plays the cursor sound. The lists own their rows; the rows own their layout copies.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>

#include "campmenu/equip/campmenu_equip_menu.h"
#include "platform/vectormath/vectormath.h"
#include "campmenu/hub/campmenu_wearer_list.h"
#include "ui/list/ui_list_menu.h"

namespace vrx {
class Texture;
}
namespace vrx::ui {
class Item;
class Text;
}  // namespace vrx::ui
namespace tenvo::datatable {
struct ItemTableData;
}
namespace tenvo::fieldmap {
struct Party;
}

namespace tenvo::campmenu {

inline constexpr int32_t kEquipCursorSound = 10002;
inline constexpr uint32_t kEquipNoChara = 0xFFFF;

// One equipment slot of a chara: the slot's icon and the name of the item in it.
class EquipMenu::EquipListItem : public ui::ListMenuItem {
 public:
  static constexpr float kFocusX = 30.0f;
  static constexpr float kSlideSeconds = 0.1f;
  static constexpr float kFocusSpecular = 0.1f;

  // Takes the row root.
  EquipListItem(vrx::ui::Item* rowRoot, int32_t chrId, uint32_t slot, uint32_t itemId);
  ~EquipListItem() override;
  EquipListItem(const EquipListItem&) = delete;
  EquipListItem& operator=(const EquipListItem&) = delete;

  vrx::ui::Item* GetItem() override { return root; }
  void OnFocus() override;
  void OnUnfocus() override;
  // The focused pose at once.
  void ShowFocused();

  uint32_t slot = 0;
  uint32_t itemId = 0;
  vrx::ui::Item* root = nullptr;
  vrx::ui::Item* frame = nullptr;
  vrx::ui::Item* itemIcon = nullptr;
  vrx::ui::Text* itemName = nullptr;
  // None for an empty slot or an id the item table lacks.
  const datatable::ItemTableData* row = nullptr;
};

class EquipMenu::EquipListMenu : public ui::ListMenuBase {
 public:
  static constexpr int32_t kVisibleRows = 5;
  static constexpr float kRowPitch = 85.0f;
  static constexpr float kRowSpacing = 15.0f;

  // Binds the subtree and builds the rows of `chrId`; `partyListIndex` (-1 the current party list,
  // 0-3 one of the four) decides which charas show their slot names as members.
  EquipListMenu(vrx::ui::Item* listRoot, int32_t partyListIndex, std::function<void()> onCursorChanged, int32_t chrId);
  ~EquipListMenu() override;

  // Rebuilds the five rows of the chara from its roster record (empty without one), focuses the
  // cursor row at once, places the cursor item and calls the callback.
  void Setup(int32_t newChrId);
  void UpdateItemAnimation(vrx::ui::Item*, float, float, int32_t) override {}
  void OnNotify(int32_t kind) override;
  EquipListItem* GetCursorRow() const;
  // The slot of the cursor row; 0 without rows.
  uint32_t GetCursorSlot() const;
  // The item in the cursor row's slot; 0 for none.
  uint32_t GetCursorItemId() const;
  // The "cursor" item's position in layout space.
  vmath::Vector3 GetCursorPosition() const;

  vrx::ui::Item* cursor = nullptr;
  int32_t chrId = static_cast<int32_t>(kEquipNoChara);
  int32_t partyListIndex = -1;
  std::function<void()> onCursorChanged;

 private:
  void MoveCursorItem(float seconds);
};

// A candidate for a slot, or the remove row (no item row) that empties it.
class EquipMenu::ItemListItem : public ui::ListMenuItem {
 public:
  // The candidate already in the slot, or one the chara may not wear: shown covered and greyed.
  static constexpr uint32_t kFlagCurrent = 0x2;
  static constexpr float kNameShift = -30.0f;

  // Takes the row root; `item` null makes the remove row.
  ItemListItem(vrx::ui::Item* rowRoot, const datatable::ItemTableData* item, int32_t chrId, uint32_t slot);
  ~ItemListItem() override;
  ItemListItem(const ItemListItem&) = delete;
  ItemListItem& operator=(const ItemListItem&) = delete;

  vrx::ui::Item* GetItem() override { return root; }
  // Marks the item seen; its new mark goes when the cursor leaves.
  void OnFocus() override;
  void OnUnfocus() override;
  void Refresh() override;
  // The item row: the chara may not wear it in the slot, or the slot holds it already. The remove
  // row: the slot is empty (or the chara has no roster record).
  bool IsCurrentEquip() const;
  // Owned and total counts (the total with the copies the current party wears, at most the stack
  // limit), the worn mark and the current look.
  void UpdateCounts();
  bool IsRemoveRow() const { return row == nullptr; }

  vrx::ui::Item* root = nullptr;
  vrx::ui::Item* itemIcon = nullptr;
  vrx::ui::Item* cover = nullptr;  // a child of the icon
  vrx::ui::Text* name = nullptr;
  vrx::ui::Item* newIcon = nullptr;
  vrx::ui::Item* equipedIcon = nullptr;
  vrx::ui::Item* ownedNum = nullptr;
  vrx::ui::Item* slash = nullptr;
  vrx::ui::Item* totalNum = nullptr;
  const datatable::ItemTableData* row = nullptr;
  int32_t chrId = static_cast<int32_t>(kEquipNoChara);
  uint32_t slot = 0;

 private:
  void ShowNewMark();
  bool IsOwned() const;
};

class EquipMenu::ItemListMenu : public ui::ListMenuBase {
 public:
  static constexpr int32_t kVisibleRows = 11;
  static constexpr float kRowPitch = 50.0f;
  static constexpr float kMinThumb = 60.0f;

  ItemListMenu(vrx::ui::Item* listRoot, std::function<void()> onCursorChanged);
  ~ItemListMenu() override;

  // The candidates of `slot` for the chara, `itemId` being the item the slot holds now: the
  // header, a remove row for slots 1-4, then the items of the slot's category that the chara may
  // wear, that are not kept out of lists and that are owned or worn in the party, by sort key. The
  // cursor starts on the current item; on an empty slot 1-4 with candidates, on row 1.
  void Setup(int32_t chrId, uint32_t slot, uint32_t itemId);
  void UpdateItemAnimation(vrx::ui::Item*, float, float, int32_t) override {}
  void OnNotify(int32_t kind) override;
  ItemListItem* GetCursorRow() const;
  vmath::Vector3 GetCursorPosition() const;

  vrx::ui::Item* cursor = nullptr;
  vrx::ui::Item* pivot = nullptr;
  vrx::ui::Item* scrollArrow = nullptr;
  std::function<void()> onCursorChanged;
};

// The members that wear a item (accessories: slot 3, then slot 4), after a back row.
class EquipMenu::CharaListMenu : public WearerListMenu {
 public:
  static constexpr int32_t kVisibleRows = 11;
  static const Kind kKind;

  CharaListMenu(vrx::ui::Item* listRoot, int32_t partyListIndex, std::function<void()> onCursorChanged)
      : WearerListMenu(kKind, listRoot, partyListIndex, std::move(onCursorChanged)) {}
};

}  // namespace tenvo::campmenu
