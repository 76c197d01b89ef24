// The shop screen's list services: the way in from the top menu and the states in which the item
// window's list takes the player's input, until a cancel takes the screen back to the top menu or
// a decision goes on to the deal.
#include <cstdint>

#include "core/math/vrx_tween.h"
#include "core/ui/ui_item.h"
#include "datatable/items/datatable_item.h"
#include "shop/shop_chara_list.h"
#include "shop/shop_cost_windows.h"
#include "shop/shop_data.h"
#include "shop/shop_item_list.h"
#include "shop/shop_menu.h"
#include "shop/shop_normal_window.h"
#include "shop/shop_tab_type.h"
#include "ui/list/ui_item_ops.h"

namespace tenvo::shop {
namespace {

constexpr float kListCursorFadeIn = 0.1f;

// Null when the window, its list or the cursor row is missing, so callers need only one test for
// an empty list.
const datatable::ItemTableData* CurrentItem(const NormalWindow* window) {
  const NormalWindow::ListItemBase* row =
      window != nullptr && window->list != nullptr ? window->list->GetCursorRow() : nullptr;
  return row != nullptr ? row->item : nullptr;
}

}  // namespace

void Menu::EnterList(int32_t type) {
  // The type goes in before the state changes, because StateList opens the list on its first frame
  // and works with the type set here.
  if (itemWindow != nullptr) itemWindow->SetListType(type);
  PlayClip("shop_list_in");
  PlayClip("header_in");
  PlayClip("top_tab_out");
  if (type == kTabCustomize || type == kTabTrade) PlayClip("trade_cost_window_in");
  if (type == kTabQuartz) PlayClip("quartz_cost_window_in");
  PlayClip("shop_title_out");
  // Other tabs start with the first member; the quartz tab leaves the chara cursor where it was.
  if (charaList != nullptr && type != kTabQuartz) charaList->list.SetCursorIndex(0, -1, false);
  switch (type) {
    case kTabQuartz: stateMachine.ChangeState(kStateQuartzList); break;
    case kTabCustomize: stateMachine.ChangeState(kStateCustomizeList); break;
    case kTabTrade: stateMachine.ChangeState(kStateTradeList); break;
    default: stateMachine.ChangeState(kStateItemList); break;
  }
}

// One handler for the item, quartz, customise and trade lists, told apart by the current state. It
// opens the list on the first frame, waits for the entry clip, then turns the window's answer into
// a state change.
void Menu::StateList(Menu* self, float) {
  NormalWindow* window = self->itemWindow;
  if (window == nullptr) {
    self->stateMachine.ChangeState(kStateTopMenu);
    return;
  }
  const int32_t state = self->stateMachine.GetCurrentState();
  if (self->IsFirstFrame()) {
    window->OpenList();
    if (window->list != nullptr) window->list->PlaceCommonCursor(0.0f);
    if (state == kStateQuartzList) ui::FadeItem(self->commonCursor, 1.0f, kListCursorFadeIn, vrx::kEasingLinear);
    if ((state == kStateCustomizeList || state == kStateTradeList) && self->tradeCostWindow != nullptr) {
      self->tradeCostWindow->Show(CurrentItem(window), 1);
    }
    // Forgets whose copy an earlier visit chose, so it cannot carry over into a new deal.
    if (state == kStateCustomizeList) self->customizeChara = kNoChara;
    if (state == kStateItemList && self->GetCurrentTabType() == kTabBuy) {
      const datatable::ItemTableData* item = CurrentItem(window);
      // On the buy tab the first row decides whether the chara list starts out shown and in
      // compare mode.
      self->charaListShown = item != nullptr && IsWornKind(*item);
      if (self->charaList != nullptr) self->charaList->compareMode = self->charaListShown;
    }
  }
  // Looked at every frame, since moving the cursor can go from a worn kind to one nobody wears.
  if (state == kStateCustomizeList) {
    const datatable::ItemTableData* item = CurrentItem(window);
    self->charaListShown = item != nullptr && IsWornKind(*item);
  }
  if (state == kStateTradeList) self->charaListShown = false;
  // Answers wait until the list has slid in. The result is not cleared by this return, so it can
  // still be read later.
  if (self->IsClipPlaying("shop_list_in")) return;
  const int32_t answer = window->result;
  window->result = NormalWindow::kResultNone;
  if (answer == NormalWindow::kResultCancelled) {
    // Undoes EnterList: its list, header and tab clips run the other way, and the cost window
    // leaves only in the states that brought it in.
    window->CloseList();
    self->PlayClip("shop_list_out");
    self->PlayClip("header_out");
    self->PlayClip("top_tab_in");
    if (state == kStateQuartzList) self->PlayClip("quartz_cost_window_out");
    if (state == kStateCustomizeList || state == kStateTradeList) self->PlayClip("trade_cost_window_out");
    if (state == kStateItemList && self->charaList != nullptr) self->charaList->compareMode = false;
    self->stateMachine.ChangeState(kStateTopMenu);
  } else if (answer == NormalWindow::kResultDecided) {
    // The list stops taking input before the next state covers it.
    window->SetActive(false);
    if (state == kStateItemList && self->charaList != nullptr) self->charaList->compareMode = false;
    // A worn source asks which copy is reworked.
    if (state == kStateCustomizeList && self->FindCustomizeSource()) {
      // The chooser replaces this state, while the confirmation below is pushed over it and can
      // return by a pop.
      self->stateMachine.ChangeState(kStateCustomizeChara);
      return;
    }
    self->stateMachine.PushState(kStateConfirm);
  }
}

}  // namespace tenvo::shop
