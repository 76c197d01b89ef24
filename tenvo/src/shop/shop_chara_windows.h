// Two small choosers of the shop screen: the customise window lists the copies of a
// customisation's source piece (each member wearing it, and the bag when enough are held) so that
// the player picks which copy is reworked; the equip slot window lets the player put a bought
// accessory into one of a member's two accessory slots. Each hands its decision or cancel back as
// its result, which the screen reads and clears.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "ui/list/ui_list_menu.h"

namespace vrx {
class Texture;
}
namespace vrx::ui {
class Item;
}
namespace tenvo::datatable {
struct ItemTableData;
}
namespace tenvo::ui {
class CharaResourceHolder;
}

namespace tenvo::shop {

enum ChooserResult : uint32_t { kChooserNone = 0, kChooserCancelled = 1, kChooserDecided = 2 };

class CustomizeCharaWindow {
 public:
  static constexpr int32_t kVisibleRows = 10;
  static constexpr float kRowPitch = 50.0f;
  static constexpr uint32_t kBagRow = 0xFFFF;

  // One copy of the source piece: a member's (with the face) or the bag's.
  class ListItem : public ui::ListMenuItem {
   public:
    // Takes the row root.
    ListItem(vrx::ui::Item* rowRoot, const datatable::ItemTableData& item, uint32_t chara, vrx::Texture* faceTexture);
    ~ListItem() override;
    ListItem(const ListItem&) = delete;
    ListItem& operator=(const ListItem&) = delete;
    vrx::ui::Item* GetItem() override { return root; }

    vrx::ui::Item* root = nullptr;
    vrx::Texture* face = nullptr;
    uint32_t chrId = kBagRow;
  };

  class ListMenu : public ui::ListMenuBase {
   public:
    // The rows for the source `item` of which `needed` copies are asked.
    void Setup(const datatable::ItemTableData* item, uint32_t needed, ui::CharaResourceHolder* faces);
    void OnNotify(int32_t kind) override;
    // The cursor bar glides to the cursor row.
    void MoveCursorBar();
    // The chr id of the cursor row (kBagRow for the bag or without rows).
    uint32_t GetCursorChara() const;

    vrx::ui::Item* cursorBar = nullptr;
    std::function<void()> onCursorMoved;
  };

  CustomizeCharaWindow(vrx::ui::Item* windowRoot, std::function<void()> cursorCallback);
  CustomizeCharaWindow(const CustomizeCharaWindow&) = delete;
  CustomizeCharaWindow& operator=(const CustomizeCharaWindow&) = delete;

  // While the list takes input, its decision or a cancel becomes the result.
  void Update(float dt);

  vrx::ui::Item* root = nullptr;
  ListMenu list;
  uint32_t result = kChooserNone;
  std::function<void()> onCursorMoved;
};

class EquipSlotWindow {
 public:
  static constexpr int32_t kVisibleRows = 5;
  static constexpr float kRowPitch = 80.0f;
  static constexpr float kRowSpacing = 20.0f;

  // One accessory slot (3 or 4) with what it holds (0 empty).
  class SlotItem : public ui::ListMenuItem {
   public:
    // Takes the row root.
    SlotItem(vrx::ui::Item* rowRoot, uint32_t equipSlot, uint32_t equipped);
    ~SlotItem() override;
    SlotItem(const SlotItem&) = delete;
    SlotItem& operator=(const SlotItem&) = delete;
    vrx::ui::Item* GetItem() override { return root; }
    void OnFocus() override;
    void OnUnfocus() override;

    vrx::ui::Item* root = nullptr;
    vrx::ui::Item* frame = nullptr;
    uint32_t slot = 3;
    uint32_t itemId = 0;
  };

  class SlotList : public ui::ListMenuBase {
   public:
    void OnNotify(int32_t kind) override;

    uint32_t chrId = 0xFFFF;
    std::function<void()> onCursorMoved;
  };

  EquipSlotWindow(vrx::ui::Item* windowRoot, std::function<void()> cursorCallback);
  ~EquipSlotWindow();
  EquipSlotWindow(const EquipSlotWindow&) = delete;
  EquipSlotWindow& operator=(const EquipSlotWindow&) = delete;

  // Shows chara `chrId`'s two accessory slots for the item, the cursor on the slot it would go to.
  void Open(uint32_t chrId, vrx::Texture* face, uint32_t itemId);
  // Hides the window and deletes the slot list.
  void Close();
  // While open, the list's decision or a cancel becomes the result.
  void Update(float dt);
  // The slot of the cursor row; 3 without a list.
  uint32_t GetChosenSlot() const;
  void SetInput(bool on);

  vrx::ui::Item* root = nullptr;
  vrx::ui::Item* face = nullptr;
  vrx::ui::Item* slotList = nullptr;
  std::unique_ptr<SlotList> list;
  bool open = false;
  uint32_t result = kChooserNone;
  std::function<void()> onCursorMoved;
};

}  // namespace tenvo::shop
