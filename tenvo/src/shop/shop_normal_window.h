// The shop's list window: the item list of the buy, sell, quartz, customise and trade services on
// the screen's "normal_window" (shop_item_list.h), which follows the tab strip's list type and
// keeps the screen's common cursor on its cursor row.
#pragma once

#include <cstdint>
#include <functional>

namespace vrx::ui {
class Item;
}
namespace tenvo::datatable {
struct ShopInfo;
}

namespace tenvo::shop {

class Menu;

class NormalWindow {
 public:
  class ListItemBase;
  class BuyItem;
  class SellItem;
  class QuartzItem;
  class CustomizeItem;
  class TradeItem;
  class BuySeparator;
  class SellSeparator;
  class QuartzSeparator;
  class CustomizeSeparator;
  class TradeSeparator;
  class TabItem;
  class ItemListMenu;

  // Over the screen's "normal_window" for the open shop; `onCursorMoved` is the screen's
  // handler of the list's cursor.
  NormalWindow(Menu* screen, vrx::ui::Item* root, const datatable::ShopInfo* shop, std::function<void()> onCursorMoved);
  ~NormalWindow();
  NormalWindow(const NormalWindow&) = delete;
  NormalWindow& operator=(const NormalWindow&) = delete;

  // Makes the list of the type (shown, its input off) and takes the type.
  void Setup(int32_t type);
  // One frame: the list, and the scroll arrow while rows remain below the window (hidden while the
  // window is not active).
  void Update(float dt);
  // A list type other than the current one rebuilds the list on its first tab.
  void SetListType(int32_t type);
  // The list's cursor item shows while the list has rows, the screen's common cursor with it.
  void UpdateCursorVisibility();

  Menu* screen = nullptr;
  vrx::ui::Item* root = nullptr;
  vrx::ui::Item* scrollArrow = nullptr;
  const datatable::ShopInfo* shop = nullptr;
  ItemListMenu* list = nullptr;  // owned
  bool active = false;
  int32_t listType = 0;
  std::function<void()> onCursorMoved;
};

}  // namespace tenvo::shop
