// The shop's list window: the item list of the buy, sell, quartz, customise and trade services on
// the screen's "normal_window" (shop_item_list.h), which follows the tab strip's list type and
// keeps the screen's common cursor on its cursor row. While the player uses the list, its own
// state machine takes the list's input, asks for the quantity to buy, sell or trade with the
// running cost in the mira window, checks each decision against the shop's rules (the stack-full
// message, the refusal sound) and reports a cancel or a decision to the screen, which carries the
// deal out.
#pragma once

#include <cstdint>
#include <functional>

#include "core/templates/vrx_state_machine.h"

namespace vrx::ui {
class Item;
}
namespace tenvo::datatable {
struct ItemTableData;
struct ShopInfo;
}  // namespace tenvo::datatable

namespace tenvo::shop {

class CountWindow;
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

  enum State : int32_t {
    kStateIdle,
    kStateBuyList,
    kStateBuyCount,
    kStateSellList,
    kStateSellCount,
    kStateQuartzList,
    kStateTradeList,
    kStateTradeCount,
    kStateCustomizeList,
    kStateMessageWait,
    kStateCount
  };
  enum Result : int32_t { kResultNone, kResultCancelled, kResultDecided };
  using StateMachine = vrx::StateMachine<NormalWindow, kStateCount, float>;

  // Over the screen's "normal_window" for the open shop; `onCursorMoved` is the screen's
  // handler of the list's cursor.
  NormalWindow(Menu* screen, vrx::ui::Item* root, const datatable::ShopInfo* shop, std::function<void()> onCursorMoved);
  ~NormalWindow();
  NormalWindow(const NormalWindow&) = delete;
  NormalWindow& operator=(const NormalWindow&) = delete;

  // Makes the list of the type (shown, its input off), the count window, and takes the type.
  void Setup(int32_t type);
  // One frame: the window's state, the list, and the scroll arrow while rows remain below the
  // window (hidden while the window is not active).
  void Update(float dt);
  // A list type other than the current one rebuilds the list on its first tab.
  void SetListType(int32_t type);
  // The player enters the list: it widens, takes input and the type's list state starts.
  void OpenList();
  // The player leaves it: it narrows, its cursor hides and the window idles.
  void CloseList();
  // Around the screen's confirmation: off idles the window, on resumes the type's list state.
  void SetActive(bool on);
  // The list's cursor item shows while the list has rows, the screen's common cursor with it.
  void UpdateCursorVisibility();
  // Drops the machine to its first level and starts `state` there; a state it does not have is
  // refused (false) with nothing changed.
  bool StartState(int32_t state);
  // The list state of a list type; kStateIdle for another type.
  static int32_t GetStartState(int32_t type);
  // How many of the row's item the player may buy now: the room under the stack (less the
  // roster's worn copies for items limited with them), no more than the mira pay for, at least 1.
  uint32_t GetMaxBuyCount(const datatable::ItemTableData* item) const;
  // How many times the item's trade may run on the materials held, within the item's stack room;
  // 1 for no item.
  static uint32_t GetMaxTradeCount(const datatable::ItemTableData* item);
  // The quantity chosen in the count window.
  uint32_t GetCount() const;

  static void StateBuyList(NormalWindow* self, float dt);
  static void StateBuyCount(NormalWindow* self, float dt);
  static void StateSellList(NormalWindow* self, float dt);
  static void StateSellCount(NormalWindow* self, float dt);
  static void StateQuartzList(NormalWindow* self, float dt);
  static void StateTradeList(NormalWindow* self, float dt);
  static void StateTradeCount(NormalWindow* self, float dt);
  static void StateCustomizeList(NormalWindow* self, float dt);
  static void StateMessageWait(NormalWindow* self, float dt);

  StateMachine stateMachine;
  Menu* screen = nullptr;
  CountWindow* countWindow = nullptr;  // owned
  vrx::ui::Item* root = nullptr;
  vrx::ui::Item* scrollArrow = nullptr;
  const datatable::ShopInfo* shop = nullptr;
  ItemListMenu* list = nullptr;  // owned
  bool active = false;
  int32_t listType = 0;
  int32_t result = kResultNone;
  std::function<void()> onCursorMoved;

 private:
  // The frame the buy, sell, trade and customise lists share: input on as the state starts, the
  // cancel until the list has a decision (only while the list takes input with
  // `cancelNeedsInput`); true when a decision on a row with an item waits for the state's check.
  bool ListFrame(bool cancelNeedsInput);
  static constexpr int32_t kCountRefused = -1;
  // The frame the quantity states share: the count window opened with `maximum` on the state's
  // first frame (back to `listState` when it cannot show it: kCountRefused), one frame of its
  // input, back to the list on a cancel, the decision reported. The count window's answer.
  int32_t CountFrame(int32_t listState, uint64_t maximum);
  // The count window opened with the maximum; false when it refuses it.
  bool OpenCount(uint64_t maximum);
  // The stack-full message over the dimmed screen, with the wait state pushed.
  void ShowFullMessage();
  // The refusal sound and the message of the text key (formatted with the cursor row's name); the
  // list takes input again once it is read.
  void ShowRefusalMessage(const char* key);
  // The trade and customise lists' check of the decided row: the stack-full message, or the
  // refusal of materials short; true, with the decision sound, when the row may go on.
  bool AcceptTradeRow();
  // The decision was refused: the refusal sound and the list takes input again.
  void Refuse();
  void CloseCount();
  const datatable::ItemTableData* GetCursorItem() const;
};

}  // namespace tenvo::shop
