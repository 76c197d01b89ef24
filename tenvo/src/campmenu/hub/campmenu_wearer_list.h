// The wearer list of the equipment and costume pages: a back row, then a row for each eligible
// member of a party list and each slot in which it wears an item. The pages differ only in the
// slots an item may be worn in, the heading and the list's height, which a `WearerListMenu::Kind`
// gives. The list owns its rows; the rows own their layout copies and face textures.
#pragma once

#include <cstdint>
#include <functional>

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
}
namespace tenvo::fieldmap {
struct Party;
}

namespace tenvo::campmenu {

inline constexpr uint32_t kWearerNoChara = 0xFFFF;

// A party member that wears an item, or the back row.
class WearerListItem : public ui::ListMenuItem {
 public:
  // Takes the row root; `item` null makes the back row.
  WearerListItem(vrx::ui::Item* rowRoot, const datatable::ItemTableData* item, int32_t chrId, uint32_t slot);
  ~WearerListItem() override;
  WearerListItem(const WearerListItem&) = delete;
  WearerListItem& operator=(const WearerListItem&) = delete;

  vrx::ui::Item* GetItem() override { return root; }
  bool IsBackRow() const { return row == nullptr; }

  vrx::ui::Item* root = nullptr;
  const datatable::ItemTableData* row = nullptr;
  int32_t chrId = static_cast<int32_t>(kWearerNoChara);
  uint32_t slot = 0;
  vrx::Texture* face = nullptr;  // one resource-cache reference
  vrx::ui::Item* faceIcon = nullptr;
};

class WearerListMenu : public ui::ListMenuBase {
 public:
  static constexpr float kRowPitch = 50.0f;
  static constexpr float kMinThumb = 60.0f;
  static constexpr float kCursorSeconds = 0.1f;
  static constexpr int32_t kCursorSound = 10002;
  static constexpr uint32_t kMaxSlots = 3;

  // What one page's wearer list shows.
  struct Kind {
    int32_t visibleRows;
    const datatable::ItemTableData* (*findItem)(uint32_t itemId);
    // Writes the slots an item of `itemSlot` may be worn in, in row order; answers their count
    // (at most kMaxSlots).
    uint32_t (*wornSlots)(uint32_t itemSlot, uint32_t* slots);
    bool (*wearsIn)(int32_t chrId, uint32_t slot, uint32_t itemId);
    void (*setHeader)(vrx::ui::Item* listRoot, const datatable::ItemTableData& item, uint32_t itemSlot);
  };

  WearerListMenu(const Kind& kind, vrx::ui::Item* listRoot, int32_t partyListIndex,
                 std::function<void()> onCursorChanged);
  ~WearerListMenu() override;

  // The back row, then one row for each eligible member of the party list and each of the item's
  // slots in which it wears the item. Empty for no item, an item that is not worn in a slot, one
  // the item table lacks, or a selector that picks no party list.
  void Setup(uint32_t itemId);
  void UpdateItemAnimation(vrx::ui::Item*, float, float, int32_t) override {}
  void OnNotify(int32_t kind) override;
  WearerListItem* GetCursorRow() const;
  vmath::Vector3 GetCursorPosition() const;

  const Kind& kind;
  std::function<void()> onCursorChanged;
  vrx::ui::Item* cursor = nullptr;
  vrx::ui::Item* pivot = nullptr;
  vrx::ui::Item* scrollBar = nullptr;
  vrx::ui::Item* bar = nullptr;
  vrx::ui::Item* scrollArrow = nullptr;
  int32_t partyListIndex = -1;
  // The list `partyListIndex` selects; null for none.
  const fieldmap::Party* party = nullptr;
};

}  // namespace tenvo::campmenu
