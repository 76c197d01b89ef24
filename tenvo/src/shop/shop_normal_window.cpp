/*
 * Runs the item list of five shop services as a state machine with one list state per service and
 * quantity states for buying, selling and trading. A decision made in the list is checked by the
 * service's list state, then goes through the count window where there is one, and ends as
 * `result`, which the screen reads. Update runs the state before the list, so a state works on
 * what the list had decided earlier. Setup must come first, then OpenList or SetActive starts the
 * state for the current type. Messages are pushed on top of the list state, which resumes when
 * they close.
 */
#include "shop/shop_normal_window.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <utility>

#include "core/math/vrx_tween.h"
#include "core/text/vrx_hash.h"
#include "core/text/vrx_safe_format.h"
#include "core/ui/ui_item.h"
#include "datatable/items/datatable_item.h"
#include "datatable/items/datatable_shop.h"
#include "datatable/manager/datatable_manager.h"
#include "savedata/savedata_manager.h"
#include "shop/shop_cost_windows.h"
#include "shop/shop_count_window.h"
#include "shop/shop_data.h"
#include "shop/shop_item_list.h"
#include "shop/shop_item_rules.h"
#include "shop/shop_menu.h"
#include "shop/shop_tab_type.h"
#include "shop/shop_window_common.h"
#include "sound/sound_manager.h"
#include "ui/list/ui_item_ops.h"
#include "ui/list/ui_list_input.h"
#include "ui/panels/ui_plugin.h"

namespace tenvo::shop {
namespace {

constexpr int32_t kArrowMotion = 2;
constexpr float kListCursorFade = 0.25f;
constexpr float kCommonCursorFade = 0.1f;
constexpr float kExpandTime = 0.25f;
constexpr float kCollapseTime = 0.15f;
constexpr float kWindowFadeIn = 0.2f;
constexpr float kCountOffsetX = 450.0f;
constexpr float kFullMessageDim = 0.3f;
constexpr char kFullMessageKey[] = "TXT_SHOP_BUY_ITEM_FULL";
constexpr char kShortMessageKey[] = "TXT_SHOP_BUY_MIRA_SHORT";
constexpr uint32_t kFullMessageSize = 512;

// Gives callers a valid reference even for a row without an offer. The empty offer is static
// because the reference outlives the call.
const datatable::ShopItem& OfferOf(const NormalWindow::ListItemBase* row) {
  static const datatable::ShopItem kNoOffer{};
  return row != nullptr && row->offer != nullptr ? *row->offer : kNoOffer;
}

}  // namespace

NormalWindow::NormalWindow(Menu* screenMenu, vrx::ui::Item* windowRoot, const datatable::ShopInfo* shopRow,
                           std::function<void()> cursorMoved)
    : screen(screenMenu), root(windowRoot), shop(shopRow), onCursorMoved(std::move(cursorMoved)) {
  stateMachine.user = this;
  // kStateIdle gets no handler, so an idle window reads no cancel and checks no decision.
  stateMachine.states[kStateBuyList] = &StateBuyList;
  stateMachine.states[kStateBuyCount] = &StateBuyCount;
  stateMachine.states[kStateSellList] = &StateSellList;
  stateMachine.states[kStateSellCount] = &StateSellCount;
  stateMachine.states[kStateQuartzList] = &StateQuartzList;
  stateMachine.states[kStateTradeList] = &StateTradeList;
  stateMachine.states[kStateTradeCount] = &StateTradeCount;
  stateMachine.states[kStateCustomizeList] = &StateCustomizeList;
  stateMachine.states[kStateMessageWait] = &StateMessageWait;
}

NormalWindow::~NormalWindow() {
  delete list;
  list = nullptr;
  delete countWindow;
  countWindow = nullptr;
}

void NormalWindow::Setup(int32_t type) {
  // Setup can run again: the old list and count window are deleted before their replacements are
  // made.
  delete list;
  list = new (std::nothrow) ItemListMenu(this, type, root, shop, onCursorMoved);
  if (list != nullptr) {
    list->Open(0);
    list->SetInputEnable(false);
  }
  delete countWindow;
  vrx::ui::Item* countRoot = ui::FindChildItem(root, "count_window");
  // Without this item in the layout there is no count window; OpenCount then returns false and the
  // quantity states fall back to their list.
  countWindow = countRoot != nullptr ? new (std::nothrow) CountWindow(countRoot, 0) : nullptr;
  scrollArrow = ui::FindChildItem(root, "scroll_arrow");
  if (vrx::ui::Item* arrow = ui::FindChildItem(scrollArrow, "sprite")) arrow->AddPlugin(new ui::plugin::CursorMotion(kArrowMotion));
  // Cleared so that SetListType does not take the new type for the current one and return before
  // building the rows.
  listType = 0;
  SetListType(type);
}

void NormalWindow::Update(float dt) {
  stateMachine.Update(dt);
  stateMachine.stateCounter += dt;
  if (list == nullptr) return;
  list->Update(dt);
  // With 12 rows and 8 visible the arrow shows for topIndex 0 to 3; at 4 the last row is in view
  // and it hides.
  const bool rowsBelow = list->topIndex < list->GetRowCount() - list->visibleRows;
  ui::ShowItem(scrollArrow, active && rowsBelow);
}

// Without a list the type is not recorded either, so a later call with the same type still builds.
void NormalWindow::SetListType(int32_t type) {
  if (type == listType || list == nullptr) return;
  listType = type;
  list->listType = type;
  list->Build(type, type == kTabQuartz ? -1 : 0);
}

int32_t NormalWindow::GetStartState(int32_t type) {
  switch (type) {
    case kTabBuy: return kStateBuyList;
    case kTabSell: return kStateSellList;
    case kTabQuartz: return kStateQuartzList;
    case kTabTrade: return kStateTradeList;
    case kTabCustomize: return kStateCustomizeList;
    // Types without a list here, such as kTabEquip or kTabExit, leave the window idle.
    default: return kStateIdle;
  }
}

bool NormalWindow::StartState(int32_t state) {
  if (!StateMachine::IsState(state)) return false;
  stateMachine.Reset(state);
  return true;
}

void NormalWindow::OpenList() {
  active = true;
  // An old answer must not survive into a new visit: ListFrame drops decisions while `result` is
  // still kResultCancelled.
  result = kResultNone;
  if (list == nullptr) return;
  list->SetInputEnable(true);
  list->SetExpanded(true, kExpandTime);
  list->PlaceCursor(0.0f);
  if (ui::ListMenuItem* row = list->GetCursorItem()) row->OnFocus();
  StartState(GetStartState(listType));
  if (onCursorMoved) onCursorMoved();
  UpdateCursorVisibility();
}

void NormalWindow::CloseList() {
  active = false;
  result = kResultNone;
  if (list == nullptr) return;
  list->SetInputEnable(false);
  list->SetExpanded(false, kCollapseTime);
  ui::SetItemAlpha(list->cursor, 0.0f);
  list->PlaceCursor(0.0f);
  if (ui::ListMenuItem* row = list->GetCursorItem()) row->OnUnfocus();
  StartState(kStateIdle);
}

// Unlike OpenList and CloseList, this keeps `result`, the list's width and the row's focus, so the
// player comes back to the same row after a confirmation.
void NormalWindow::SetActive(bool on) {
  active = on;
  if (list != nullptr) list->SetInputEnable(on);
  if (!on) {
    StartState(kStateIdle);
    return;
  }
  StartState(GetStartState(listType));
  if (onCursorMoved) onCursorMoved();
  UpdateCursorVisibility();
  ui::FadeItem(root, 1.0f, kWindowFadeIn, vrx::kEasingLinear);
}

// Showing fades in, but an empty list hides both cursors at once because there is no row for them
// to stand on.
void NormalWindow::UpdateCursorVisibility() {
  if (list == nullptr) return;
  if (list->GetRowCount() > 0) {
    ui::FadeItem(list->cursor, 1.0f, kListCursorFade, vrx::kEasingQuadraticOut);
    if (screen != nullptr) screen->FadeCommonCursor(true, kCommonCursorFade);
  } else {
    ui::SetItemAlpha(list->cursor, 0.0f);
    if (screen != nullptr) screen->FadeCommonCursor(false, 0.0f);
  }
}

uint32_t NormalWindow::GetCount() const { return countWindow != nullptr ? countWindow->value : 0; }

const datatable::ItemTableData* NormalWindow::GetCursorItem() const {
  const ListItemBase* row = list != nullptr ? list->GetCursorRow() : nullptr;
  return row != nullptr ? row->item : nullptr;
}

// ---- Quantities ----

uint32_t NormalWindow::GetMaxBuyCount(const datatable::ItemTableData* item) const {
  if (item == nullptr) return 1;
  const uint64_t held = GetHeldCount(item->id);
  // Compared before subtracting because the values are unsigned: holding more than the limit must
  // give 0, not a huge number.
  uint64_t room = item->stackLimit > held ? item->stackLimit - held : 0;
  if ((item->attributes & kItemLimitWithWorn) != 0) {
    const uint64_t worn = CountWornInRoster(*item);
    room = room > worn ? room - worn : 0;
  }
  // In 64 bits: a stack of 99,999 at a high price overflows 32.
  const int64_t price = ShopPrice(shop != nullptr ? shop->priceRate : 100, item->price);
  const savedata::Manager* save = savedata::Manager::GetInstance();
  const int64_t mira = save != nullptr ? save->GetMira() : 0;
  // Cuts the count only when the full room costs more than the player has. With room for 3 at 500
  // each and 1200 mira, 1200 - 1500 is negative, so the result is 1200 / 500 = 2. A price of 0
  // skips the division, and negative mira count as 0.
  if (price > 0 && mira - static_cast<int64_t>(room) * price < 0) room = static_cast<uint64_t>(std::max<int64_t>(mira, 0) / price);
  // Returns 1 even when there is no room or no money, so the result does not prove that a purchase
  // is possible; StateBuyList checks that before the count opens.
  return static_cast<uint32_t>(std::clamp<uint64_t>(room, 1, UINT32_MAX));
}

uint32_t NormalWindow::GetMaxTradeCount(const datatable::ItemTableData* item) {
  if (item == nullptr) return 1;
  const uint64_t held = GetHeldCount(item->id);
  const uint64_t room = item->stackLimit > held ? item->stackLimit - held : 0;
  const datatable::ShopTable* shops = GetShopTable();
  const datatable::TradeItem* trade = shops != nullptr ? shops->FindTradeItem(item->id) : nullptr;
  // With no trade row or no materials, only the stack room limits the count. That may be 0, which
  // OpenCount raises to 1.
  if (trade == nullptr) return static_cast<uint32_t>(room);
  // The loop below reads the first `used` entries, so the materials have to stand at the front of
  // the array without gaps.
  uint32_t used = 0;
  for (const datatable::TradeItem::Material& material : trade->materials) {
    if (material.count != 0) ++used;
  }
  if (used == 0) return static_cast<uint32_t>(room);
  // How many whole rounds the held materials pay: the scarcest one decides.
  uint64_t rounds = item->stackLimit;
  for (uint32_t k = 0; k < used; ++k) {
    const datatable::TradeItem::Material& material = trade->materials[k];
    // Whole division drops leftovers: 9 held at 2 each pay 4 rounds, 6 held at 3 each pay 2, so
    // the trade can run twice if the stack has room. A zero count sets no limit and avoids
    // dividing by zero.
    const uint64_t pays = material.count != 0 ? GetHeldCount(material.item) / material.count : rounds;
    rounds = std::min(rounds, pays);
  }
  return static_cast<uint32_t>(std::min(rounds, room));
}

// The maximum is forced into 1 to UINT32_MAX before it is narrowed. The window opens beside the
// list, level with the cursor row.
bool NormalWindow::OpenCount(uint64_t maximum) {
  if (countWindow == nullptr || list == nullptr) return false;
  const uint32_t top = static_cast<uint32_t>(std::clamp<uint64_t>(maximum, 1, UINT32_MAX));
  const vmath::Vector3 at = ui::ItemPosition(root);
  return countWindow->Open(at.x + kCountOffsetX, at.y + list->GetCursorOffsetY(), top, 1, 1, CountDigits(top));
}

void NormalWindow::CloseCount() {
  if (countWindow == nullptr) return;
  countWindow->Close();
  // Clears the answer so that the next opening does not start with the last one.
  countWindow->result = CountWindow::kResultNone;
}

// ---- Decisions ----

void NormalWindow::Refuse() {
  sound::PlaySE(kSeRefused);
  // The list gave up its input when it took the decision; without this the player could not move
  // on after a refusal.
  if (list != nullptr) list->SetInputEnable(true);
}

void NormalWindow::ShowFullMessage() { ShowRefusalMessage(kFullMessageKey); }

void NormalWindow::ShowRefusalMessage(const char* key) {
  sound::PlaySE(kSeRefused);
  // Input stays off while the message is up; StateMessageWait turns it on again.
  if (list != nullptr) list->SetInputEnable(false);
  if (screen != nullptr) ui::FadeItem(screen->topFade, kFullMessageDim, kCommonCursorFade, vrx::kEasingLinear);
  const datatable::ItemTableData* item = GetCursorItem();
  char text[kFullMessageSize];
  vrx::SafeFormat(text, sizeof(text), datatable::Manager::FindText(vrx::NameHash(key)), {item != nullptr ? item->name : ""});
  if (screen != nullptr) screen->ShowMessage(text);
  // Pushed, not changed to, so the list state stays underneath and PopState can return to it for
  // whichever service showed the message.
  stateMachine.PushState(kStateMessageWait);
}

bool NormalWindow::ListFrame(bool cancelNeedsInput) {
  if (list == nullptr) return false;
  // Also covers the return from a quantity state, which re-enters the list state at frame 0.
  if (stateMachine.GetFramesInState() == 0) list->SetInputEnable(true);
  if (!list->decided) {
    if ((!cancelNeedsInput || list->inputEnabled) && IsPressed(ui::ReadMenuCancel())) {
      sound::PlaySE(kSeCancel);
      result = kResultCancelled;
    }
    return false;
  }
  // A cancel of this frame came first and the screen closes the list: the decision is dropped.
  if (result == kResultCancelled) return false;
  // The kit took the decision and its input; a row without an item is never one.
  if (GetCursorItem() == nullptr) {
    Refuse();
    return false;
  }
  return true;
}

void NormalWindow::StateBuyList(NormalWindow* self, float) {
  // A true ListFrame also guarantees a cursor row with an item, so `row` and `row->item` are used
  // below without tests.
  if (!self->ListFrame(true)) return;
  const ListItemBase* row = self->list->GetCursorRow();
  const int32_t check = CheckBuyItem(self->shop, OfferOf(row), row->item);
  // The order decides the feedback: a blocked row explains itself only when money is short and
  // otherwise just sounds, while a full stack gets its message on rows that are not blocked.
  if (row->IsBlocked() && check == kOfferShort) {
    // The one refusal the player cannot see on the row: the mira do not reach.
    self->ShowRefusalMessage(kShortMessageKey);
  } else if (row->IsBlocked()) {
    self->Refuse();
  } else if (check == kOfferStackFull) {
    self->ShowFullMessage();
  } else {
    sound::PlaySE(kSeDecide);
    self->stateMachine.ChangeState(kStateBuyCount);
  }
}

void NormalWindow::StateSellList(NormalWindow* self, float) {
  if (!self->ListFrame(false)) return;
  if (self->list->GetCursorRow()->IsBlocked()) {
    self->Refuse();
    return;
  }
  sound::PlaySE(kSeDecide);
  self->stateMachine.ChangeState(kStateSellCount);
}

// Does not use ListFrame: a cancel is read here even on a frame whose decision was refused. There
// is no quantity step, so an accepted row goes straight to kResultDecided.
void NormalWindow::StateQuartzList(NormalWindow* self, float) {
  ItemListMenu* list = self->list;
  if (list == nullptr) return;
  if (self->stateMachine.GetFramesInState() == 0) list->SetInputEnable(true);
  bool decidedNow = false;
  if (list->decided && self->result != kResultCancelled) {
    const ListItemBase* row = list->GetCursorRow();
    // A missing row or item becomes kOfferNoItem, which ends in the plain refusal below.
    const int32_t check = row != nullptr && row->item != nullptr ? CheckQuartzItem(OfferOf(row), row->item) : kOfferNoItem;
    if (check == kOfferStackFull) {
      // Whatever the story's flag says: making one more would take the sepith for nothing.
      self->ShowFullMessage();
      // Leaves before the cancel is read, so one frame cannot both open the message and cancel the
      // list.
      return;
    }
    if (check != kOfferOk) {
      self->Refuse();
    } else {
      sound::PlaySE(kSeDecide);
      list->SetInputEnable(true);
      self->result = kResultDecided;
      decidedNow = true;
    }
  }
  // One answer a frame: a cancel pressed with an accepted decision is dropped.
  if (!decidedNow && IsPressed(ui::ReadMenuCancel())) {
    sound::PlaySE(kSeCancel);
    list->SetInputEnable(true);
    self->result = kResultCancelled;
  }
}

// Call only after ListFrame returned true, because the row and its item are used unchecked. It
// plays the sound for either outcome, so callers add none.
bool NormalWindow::AcceptTradeRow() {
  const ListItemBase* row = list->GetCursorRow();
  const int32_t check = CheckTradeItem(OfferOf(row), row->item);
  if (check == kOfferStackFull) {
    // The materials would go for a piece that cannot be kept.
    ShowFullMessage();
    return false;
  }
  if (check != kOfferOk) {
    Refuse();
    return false;
  }
  sound::PlaySE(kSeDecide);
  return true;
}

void NormalWindow::StateTradeList(NormalWindow* self, float) {
  if (self->ListFrame(true) && self->AcceptTradeRow()) self->stateMachine.ChangeState(kStateTradeCount);
}

void NormalWindow::StateCustomizeList(NormalWindow* self, float) {
  // Customising has no quantity step: an accepted row is reported to the screen at once.
  if (self->ListFrame(false) && self->AcceptTradeRow()) self->result = kResultDecided;
}

// ---- Quantity states ----

int32_t NormalWindow::CountFrame(int32_t listState, uint64_t maximum) {
  // `maximum` counts only on frame 0, so callers pass a placeholder afterwards. A failed opening
  // returns before the count window is touched, as it may be null.
  if (stateMachine.GetFramesInState() == 0 && !OpenCount(maximum)) {
    list->SetInputEnable(true);
    stateMachine.ChangeState(listState);
    return kCountRefused;
  }
  countWindow->Update();
  // Copied first because CloseCount clears the window's result.
  const int32_t answer = static_cast<int32_t>(countWindow->result);
  if (answer == CountWindow::kResultCancelled) {
    CloseCount();
    list->SetInputEnable(true);
    stateMachine.ChangeState(listState);
  } else if (answer == CountWindow::kResultDecided) {
    CloseCount();
    // The state does not change on a decision; the machine stays here until StartState is called,
    // for example by SetActive or CloseList.
    result = kResultDecided;
  }
  // Each answer is handed out once; otherwise a change would be reported again on the next frame.
  countWindow->result = CountWindow::kResultNone;
  return answer;
}

void NormalWindow::StateBuyCount(NormalWindow* self, float) {
  const datatable::ItemTableData* item = self->GetCursorItem();
  const bool first = self->stateMachine.GetFramesInState() == 0;
  // The maximum needs stock, worn copies and money, so it is worked out only on the frame that
  // uses it.
  const int32_t answer = self->CountFrame(kStateBuyList, first ? self->GetMaxBuyCount(item) : 0);
  const int64_t price = item != nullptr && item->id != 0 ? ShopPrice(self->shop != nullptr ? self->shop->priceRate : 100, item->price) : 0;
  const bool pending = answer != kCountRefused && answer != CountWindow::kResultCancelled;
  // Shows the running total, such as 300 x 4 = 1200, and goes back to 0 on a cancel or refusal.
  // Ruling out kCountRefused first also keeps a null count window from being read.
  if (self->screen != nullptr) self->screen->SetSubValue(pending ? static_cast<uint64_t>(price) * self->countWindow->value : 0);
}

void NormalWindow::StateSellCount(NormalWindow* self, float) {
  const datatable::ItemTableData* item = self->GetCursorItem();
  const bool first = self->stateMachine.GetFramesInState() == 0;
  // All held copies may be sold, so the held count is the upper limit.
  const int32_t answer = self->CountFrame(kStateSellList, first && item != nullptr ? GetHeldCount(item->id) : 1);
  const int64_t gain = item != nullptr && item->id != 0 ? ShopSellPrice(item->price) : 0;
  const bool pending = answer != kCountRefused && answer != CountWindow::kResultCancelled;
  if (self->screen != nullptr) self->screen->SetAddValue(pending ? static_cast<uint64_t>(gain) * self->countWindow->value : 0);
}

void NormalWindow::StateTradeCount(NormalWindow* self, float) {
  const datatable::ItemTableData* item = self->GetCursorItem();
  const bool first = self->stateMachine.GetFramesInState() == 0;
  const int32_t answer = self->CountFrame(kStateTradeList, first ? GetMaxTradeCount(item) : 0);
  TradeCostWindow* materials = self->screen != nullptr ? self->screen->tradeCostWindow : nullptr;
  if (materials == nullptr) return;
  // After a cancel the cost window goes back to the materials of a single trade; otherwise it is
  // redrawn only when the quantity changes.
  if (answer == CountWindow::kResultCancelled) materials->Show(item, 1);
  if (answer == CountWindow::kResultChanged) materials->Show(item, self->countWindow->value);
}

// Waits for the message to close, then undoes what ShowRefusalMessage did: the dimming goes, input
// comes back and the list state below resumes.
void NormalWindow::StateMessageWait(NormalWindow* self, float) {
  if (Menu::IsMessageShowing()) return;
  if (self->screen != nullptr) ui::FadeItem(self->screen->topFade, 0.0f, kCommonCursorFade, vrx::kEasingLinear);
  if (self->list != nullptr) self->list->SetInputEnable(true);
  self->stateMachine.PopState();
}

}  // namespace tenvo::shop
