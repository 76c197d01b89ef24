// The shop's two cost windows. The quartz cost window lists the seven sepith kinds with the amount
// held and what the quartz under the list cursor, or the orbment slot being opened, costs of each;
// it never takes input. The trade cost window lists the materials of a customise or trade offer
// times the chosen quantity, with the held (and worn) counts, and marks the ones short.
#pragma once

#include <cstdint>

#include "core/templates/vrx_array.h"
#include "ui/list/ui_list_menu.h"

namespace vrx::ui {
class Item;
}
namespace tenvo::datatable {
struct ItemTableData;
struct OrbmentSlotParam;
}  // namespace tenvo::datatable

namespace tenvo::shop {

class QuartzCostWindow {
 public:
  static constexpr uint32_t kSepithKinds = 7;
  static constexpr int32_t kVisibleRows = 7;
  static constexpr float kRowPitch = 50.0f;

  // A sepith kind's row: the held amount and the cost.
  class ListItem : public ui::ListMenuItem {
   public:
    // Takes the row root; `number` is the sepith kind 1-7.
    ListItem(vrx::ui::Item* rowRoot, uint32_t number);
    ~ListItem() override;
    ListItem(const ListItem&) = delete;
    ListItem& operator=(const ListItem&) = delete;
    vrx::ui::Item* GetItem() override { return root; }

    // The cost of the item (a quartz) in this kind, tinted by whether the held amount covers it;
    // 0 in grey for anything else.
    void ShowQuartzCost(const datatable::ItemTableData* item);
    // The slot's cost, greyed whole when the slot cannot be opened.
    void ShowSlotCost(const datatable::OrbmentSlotParam* slot, bool openable);

    vrx::ui::Item* root = nullptr;
    uint32_t number = 0;

   private:
    uint32_t RefreshHeld();
    void ShowCost(uint32_t cost, bool counted, bool openable);
  };

  class ListMenu : public ui::ListMenuBase {
   public:
    // Seven fresh rows, kinds 1 to 7, on copies of the root's "item_template".
    void BuildRows();
    void OnNotify(int32_t) override {}
  };

  explicit QuartzCostWindow(vrx::ui::Item* windowRoot);
  QuartzCostWindow(const QuartzCostWindow&) = delete;
  QuartzCostWindow& operator=(const QuartzCostWindow&) = delete;

  // Binds the list to the window's rows, fills it and opens it without input; false when the
  // window has no rows' holder.
  bool Setup();
  void ShowQuartzCost(const datatable::ItemTableData* item);
  void ShowSlotCost(const datatable::OrbmentSlotParam* slot, bool openable);

  vrx::ui::Item* root = nullptr;
  ListMenu list;
};

class TradeCostWindow {
 public:
  static constexpr float kRowPitch = 50.0f;
  static constexpr float kBaseHeight = 130.0f;
  // From this many materials on, the window grows upward.
  static constexpr uint32_t kRowsBeforeGrowingUp = 4;

  // Over "trade_cost_window", its "base" and that one's "item_holder".
  TradeCostWindow(vrx::ui::Item* windowRoot, vrx::ui::Item* base, vrx::ui::Item* holder);
  ~TradeCostWindow();
  TradeCostWindow(const TradeCostWindow&) = delete;
  TradeCostWindow& operator=(const TradeCostWindow&) = delete;

  // The materials of the item's trade row times `quantity`; an item without one leaves the window
  // as it was.
  void Show(const datatable::ItemTableData* item, uint32_t quantity);
  // Deletes the rows made.
  void Clear();

  vrx::ui::Item* root = nullptr;
  vrx::ui::Item* base = nullptr;
  vrx::ui::Item* holder = nullptr;
  vrx::Array<vrx::ui::Item*> rows;
};

}  // namespace tenvo::shop
