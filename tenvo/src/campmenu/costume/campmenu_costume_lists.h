// The costume page's three lists: the slot list (a member's costume slots 5-9), the candidate list
// (a remove row, then the costumes that may go into one slot) and the wearer list (a back row, then
// the party members that wear a costume, with the slot they wear it in). Each is bound to a subtree
// of the page's layout, clones its rows from the subtree's "costume_template" or "item_template",
// moves its "cursor" item with the cursor row, reports cursor moves through its callback and plays
// the cursor sound. The lists own their rows; the rows own their layout copies.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>

#include "campmenu/costume/campmenu_costume_menu.h"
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

inline constexpr int32_t kCostumeCursorSound = 10002;
inline constexpr uint32_t kCostumeNoChara = 0xFFFF;
inline constexpr uint32_t kFirstCostumeSlot = 5;
inline constexpr uint32_t kLastCostumeSlot = 9;
// The item category of the attached parts (slots 6-8).
inline constexpr uint8_t kCostumeAttachCategory = 17;

// The item category of a costume slot's candidates, the slot's icon and the text key hash of its
// heading; 0 for a slot outside 5-9.
uint8_t GetCostumeSlotCategory(uint32_t slot);
uint32_t GetCostumeSlotIcon(uint32_t slot);
uint32_t GetCostumeSlotHeaderKey(uint32_t slot);

// One costume slot of a member: the slot's icon and the name of the costume in it.
class CostumeMenu::CostumeListItem : public ui::ListMenuItem {
 public:
  static constexpr float kFocusX = 30.0f;
  static constexpr float kSlideSeconds = 0.1f;
  static constexpr float kFocusSpecular = 0.1f;

  // Takes the row root.
  CostumeListItem(vrx::ui::Item* rowRoot, uint32_t slot, uint32_t itemId);
  ~CostumeListItem() override;
  CostumeListItem(const CostumeListItem&) = delete;
  CostumeListItem& operator=(const CostumeListItem&) = delete;

  vrx::ui::Item* GetItem() override { return root; }
  void OnFocus() override;
  void OnUnfocus() override;
  // The focused pose at once.
  void ShowFocused();

  vrx::ui::Item* root = nullptr;
  uint32_t slot = 0;
  uint32_t itemId = 0;
  vrx::ui::Item* frame = nullptr;
  vrx::ui::Item* itemIcon = nullptr;
  vrx::ui::Text* itemName = nullptr;
  // None for an empty slot or an id the item table lacks.
  const datatable::ItemTableData* row = nullptr;
};

class CostumeMenu::CostumeListMenu : public ui::ListMenuBase {
 public:
  static constexpr int32_t kVisibleRows = 5;
  static constexpr float kRowPitch = 85.0f;
  static constexpr float kRowSpacing = 15.0f;

  // Binds the subtree and builds the rows of `chrId`; `partyListIndex` (-1 the current party list,
  // 0-3 one of the four) decides which charas show their slot names as members.
  CostumeListMenu(vrx::ui::Item* listRoot, int32_t partyListIndex, std::function<void()> onCursorChanged, int32_t chrId);
  ~CostumeListMenu() override;

  // Rebuilds the five rows of the chara from its roster record (empty without one), focuses the
  // cursor row at once, places the cursor item and calls the callback.
  void SetupItems(int32_t newChrId);
  void UpdateItemAnimation(vrx::ui::Item*, float, float, int32_t) override {}
  void OnNotify(int32_t kind) override;
  CostumeListItem* GetCursorRow() const;
  // The slot of the cursor row; 0 without rows.
  uint32_t GetCursorSlot() const;
  // The item in the cursor row's slot; 0 for none.
  uint32_t GetCursorItemId() const;
  vmath::Vector3 GetCursorPosition() const;

  std::function<void()> onCursorChanged;
  vrx::ui::Item* cursor = nullptr;
  int32_t chrId = static_cast<int32_t>(kCostumeNoChara);
  int32_t partyListIndex = -1;
};

// A candidate for a slot, or the remove row (no item row) that empties it.
class CostumeMenu::ItemListItem : public ui::ListMenuItem {
 public:
  // The row cannot be chosen: shown covered and greyed.
  static constexpr uint32_t kFlagDisabled = 0x2;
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
  // The item row: the member may not wear it in the slot (attached parts by the attach rule), or
  // the slot holds it already. The remove row: the slot is empty or the member has no record.
  bool IsDisabled() const;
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
  int32_t chrId = static_cast<int32_t>(kCostumeNoChara);
  uint32_t slot = 0;

 private:
  void ShowNewMark();
};

class CostumeMenu::ItemListMenu : public ui::ListMenuBase {
 public:
  static constexpr int32_t kVisibleRows = 10;
  static constexpr float kRowPitch = 50.0f;
  static constexpr float kMinThumb = 60.0f;

  ItemListMenu(vrx::ui::Item* listRoot, std::function<void()> onCursorChanged);
  ~ItemListMenu() override;

  // The candidates of `slot` for the member, `itemId` being the costume the slot holds now: the
  // slot's heading, the remove row, then the costumes of the slot's category that the member may
  // wear, that are not kept out of lists and that are owned or worn in the party, by sort key
  // (ties in table order). The cursor starts on the current costume, else on row 1 when there is
  // one, else on the remove row.
  void SetupItems(int32_t chrId, uint32_t slot, uint32_t itemId);
  void UpdateItemAnimation(vrx::ui::Item*, float, float, int32_t) override {}
  void OnNotify(int32_t kind) override;
  ItemListItem* GetCursorRow() const;
  vmath::Vector3 GetCursorPosition() const;

  std::function<void()> onCursorChanged;
  vrx::ui::Item* cursor = nullptr;
  vrx::ui::Item* pivot = nullptr;
  vrx::ui::Item* scrollArrow = nullptr;
};

// The members that wear a costume (attached parts: slots 6, 7, 8 in that order), after a back row.
class CostumeMenu::CharaListMenu : public WearerListMenu {
 public:
  static constexpr int32_t kVisibleRows = 10;
  static const Kind kKind;

  CharaListMenu(vrx::ui::Item* listRoot, int32_t partyListIndex, std::function<void()> onCursorChanged)
      : WearerListMenu(kKind, listRoot, partyListIndex, std::move(onCursorChanged)) {}
};

}  // namespace tenvo::campmenu
