/*
 * Runs the exchange tab as a list of sepith rows and one button, driven by a small state machine.
 * Setup resolves the shop's rates and builds the rows, Enter gives the list input, and Update then
 * runs either StateSelect or StateCount. Each row keeps the count set aside and its cached
 * payment; UpdateAmounts must refresh that cache before UpdateTotal sums it. Pressing the button
 * calls Exchange, which lets PlanExchange decide what fits below the mira cap before it touches
 * the save data. The owner follows progress through notice and the cursor callback.
 */
#include "shop/shop_exchange_window.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <utility>

#include "core/debug/debug_print.h"
#include "core/math/vrx_tween.h"
#include "core/ui/ui_item.h"
#include "datatable/items/datatable_item.h"
#include "datatable/items/datatable_shop.h"
#include "item/item_manager.h"
#include "savedata/savedata_manager.h"
#include "shop/shop_count_window.h"
#include "shop/shop_data.h"
#include "shop/shop_window_common.h"
#include "sound/sound_manager.h"
#include "ui/list/ui_item_access.h"
#include "ui/list/ui_item_ops.h"
#include "ui/list/ui_list_input.h"

namespace tenvo::shop {
namespace {

// Eight sepith rows and the button fill the nine visible rows.
constexpr int32_t kExVisibleRows = 9;
constexpr float kExRowPitch = 45.0f;
constexpr float kExRowSpacing = 3.0f;
constexpr int32_t kExSeExchanged = 40349;
constexpr float kExBarMoveTime = 0.1f;
constexpr float kExBarFadeTime = 0.2f;
constexpr float kExCheckWipeTime = 0.2f;
constexpr float kExButtonOffsetX = 270.0f;
constexpr float kExButtonOffsetY = 90.0f;
constexpr float kExRowOffsetY = 20.0f;
constexpr uint32_t kExDigitCells = 5;
// The sepith kinds in row order: the kind the party gathers most, then the seven elements.
constexpr uint32_t kExRowKinds[ExchangeWindow::kSepithRows] = {7, 0, 1, 2, 3, 4, 5, 6};

void SetExchangeHeld(vrx::ui::Item* root, uint32_t value) { ui::SetNumberPair(root, "have_num", "have_num_shadow", value); }

}  // namespace

uint32_t ExchangeCash(uint32_t count, float rate) {
  // Written as a negated comparison so that a NaN rate also pays 0, as a zero or negative one
  // does.
  if (!(rate > 0.0f)) return 0;
  // 7 sepith at 2.5 give 17.5, paid as 17. A product beyond 32 bits is held at UINT32_MAX, because
  // converting it directly would be undefined.
  const double cash = std::trunc(static_cast<double>(count) * static_cast<double>(rate));
  return cash >= static_cast<double>(UINT32_MAX) ? UINT32_MAX : static_cast<uint32_t>(cash);
}

ExchangePlan PlanExchange(const uint32_t (&counts)[ExchangePlan::kRowCount], const uint32_t (&held)[ExchangePlan::kRowCount],
                          const float (&rates)[ExchangePlan::kRowCount], uint64_t room) {
  ExchangePlan plan;
  for (uint32_t r = 0; r < ExchangePlan::kRowCount; ++r) {
    // A preset can be older than the counter it was taken from.
    uint32_t take = std::min(counts[r], held[r]);
    // Each row's payment is kept within what was left, so plan.mira never passes room and this
    // subtraction cannot wrap.
    const uint64_t left = room - plan.mira;
    // Getting in here means the cash is above 0, so the rate is positive and the division is
    // defined. With 100 taken at rate 3 and 100 left, 100 / 3 gives 33, plus one is 34; 34 would
    // pay 102, so the loop steps down to 33, which pays 99.
    if (ExchangeCash(take, rates[r]) > left) {
      // The most that still fits: the rate bounds it from above, the truncation from below.
      take = std::min<uint64_t>(take, static_cast<uint64_t>(static_cast<double>(left) / static_cast<double>(rates[r])) + 1);
      while (take > 0 && ExchangeCash(take, rates[r]) > left) --take;
    }
    plan.taken[r] = take;
    plan.mira += ExchangeCash(take, rates[r]);
    plan.sepith += take;
  }
  return plan;
}

// ---- Rows ----

ExchangeWindow::ItemBase::~ItemBase() { ui::DeleteItem(root); }

ExchangeWindow::Sepith::Sepith(vrx::ui::Item* rowRoot, uint32_t sepithKind, const datatable::ShopConv* rates)
    : ItemBase(rowRoot, kRowSepith), sepith(sepithKind), conv(rates) {
  ui::ShowItem(root, true);
  const datatable::ItemTableData* item = FindItemRow(kFirstSepithItem + sepith);
  // Kind 7 starts with its whole held count set aside; the other kinds start at 0.
  if (sepith == 7) exchangeCount = GetHeldCount(kFirstSepithItem + sepith);
  const item::Manager* items = item::Manager::GetInstance();
  ui::SetItemIcon(ui::FindChildItem(root, "icon"), items != nullptr && item != nullptr ? items->GetIconId(item) : 0);
  ui::SetItemText(ui::FindChildItem(root, "name"), item != nullptr && item->name != nullptr ? item->name : "");
  char rate[16];
  // The cap keeps a huge rate within int before the cast. The label drops the fraction, so 2.5
  // reads 2, while ExchangeCash still multiplies by 2.5.
  std::snprintf(rate, sizeof(rate), "%d", static_cast<int>(std::trunc(std::min(Rate(), 1.0e9f))));
  ui::SetItemText(ui::FindChildItem(root, "rate"), rate);
  vrx::ui::Item* countRoot = ui::FindChildItem(root, "count_window");
  // The pointer may stay null, when the layout has no count_window or the allocation fails;
  // StateCount then goes straight back to selecting.
  countWindow = countRoot != nullptr ? new (std::nothrow) CountWindow(countRoot, CountWindow::kModeAllDigits) : nullptr;
  UpdateAmounts();
}

ExchangeWindow::Sepith::~Sepith() { delete countWindow; }

float ExchangeWindow::Sepith::Rate() const { return conv != nullptr && sepith < 8 ? conv->rates[sepith] : 0.0f; }

// Redraws the row from the live counter and exchangeCount, and stores cashPrice for UpdateTotal.
// It does not lower exchangeCount when the held count has dropped; that happens when the count
// window opens or in Exchange.
void ExchangeWindow::Sepith::UpdateAmounts() {
  SetExchangeHeld(root, GetHeldCount(kFirstSepithItem + sepith));
  cashPrice = ExchangeCash(exchangeCount, Rate());
  ui::SetNumberPair(root, "cash_price", "cash_price_shadow", cashPrice);
  vrx::ui::Item* digits = ui::FindChildItem(root, "exchange_count");
  uint32_t rest = exchangeCount;
  bool higher = false;
  // From the top digit down, so that a cell knows whether any digit above it is set.
  uint32_t cells[kExDigitCells] = {};
  // cells[0] takes the units: 1203 is stored as 3, 0, 2, 1, 0.
  for (uint32_t n = 0; n < kExDigitCells; ++n, rest /= 10) cells[n] = rest % 10;
  for (uint32_t n = kExDigitCells; n-- > 0;) {
    char name[16];
    std::snprintf(name, sizeof(name), "num%u", n);
    char shadow[24];
    std::snprintf(shadow, sizeof(shadow), "num%u_shadow", n);
    ui::SetNumberPair(digits, name, shadow, cells[n]);
    higher = higher || cells[n] != 0;
    // Leading zeros are dimmed. For 1203 only num4 is dimmed; the 0 in num1 stays plain because a
    // higher digit is set. The units cell is never recoloured, so a count of 0 still shows one
    // plain digit.
    if (n >= 1) ui::SetItemColor(ui::FindChildItem(digits, name), higher ? kColorPlain : kColorDisabled);
  }
}

ExchangeWindow::Button::Button(vrx::ui::Item* rowRoot) : ItemBase(rowRoot, kRowButton) {
  ui::ShowItem(root, true);
  ui::SetKeyText(ui::FindChildItem(root, "text"), "TXT_SHOP_EXCHANGE_BUTTON");
  // Starts the row with its check and cursor hidden, whatever the template showed.
  OnUnfocus();
}

void ExchangeWindow::Button::OnFocus() {
  vrx::ui::Item* check = ui::FindChildItem(root, "check");
  ui::ShowItem(check, true);
  ui::ShowItem(ui::FindChildItem(root, "cursor"), true);
  if (check != nullptr) {
    // The check opens from zero width to full width, so the scale has to be reset before the
    // animation starts.
    check->scale.Set(vmath::Vector3(0.0f, 1.0f, 1.0f));
    check->StartScale(vmath::Vector3(1.0f, 1.0f, 1.0f), kExCheckWipeTime, vrx::kEasingQuadraticOut);
  }
}

void ExchangeWindow::Button::OnUnfocus() {
  ui::ShowItem(ui::FindChildItem(root, "check"), false);
  ui::ShowItem(ui::FindChildItem(root, "cursor"), false);
}

// ---- The list ----

void ExchangeWindow::ListMenu::SetupRows() {
  // A row whose template cannot be cloned is left out, so the list may hold fewer than nine rows;
  // code that walks it tests each row's kind instead of relying on its index.
  ClearItems();
  vrx::ui::Item* rowTemplate = ui::FindChildItem(root, "item_template");
  for (uint32_t kind : kExRowKinds) {
    if (vrx::ui::Item* copy = ui::CloneShownItem(rowTemplate)) AddItem(new Sepith(copy, kind, owner->conv));
  }
  if (vrx::ui::Item* copy = ui::CloneShownItem(ui::FindChildItem(root, "exchange_button"))) {
    // SetInputEnable recognises the button row by this name.
    copy->name = "exchange_button";
    AddItem(new Button(copy));
  }
  SetCursorIndex(0, 0, false);
}

// Moves the bar in y only: a cursor offset of 90 puts it at 110, with x and z kept.
void ExchangeWindow::ListMenu::MoveCursorBar(float time) {
  if (cursorBar == nullptr) return;
  const vmath::Vector3 at = ui::ItemPosition(cursorBar);
  const vmath::Vector3 target(at.x, GetCursorOffsetY() + kExRowOffsetY, at.z);
  cursorBar->StartTranslation(target, time, vrx::kEasingQuadraticOut);
}

void ExchangeWindow::ListMenu::OnNotify(int32_t kind) {
  if (kind != kNotifyCursorMoved) return;
  sound::PlaySE(kSeCursor);
  MoveCursorBar(kExBarMoveTime);
  const auto* row = static_cast<const ItemBase*>(GetCursorItem());
  if (cursorBar != nullptr) {
    if (row != nullptr && row->kind == kRowSepith) {
      // The bar marks sepith rows only: it fades in on them and vanishes at once on the button,
      // which has its own cursor.
      cursorBar->alpha.Start(1.0f, kExBarFadeTime, vrx::kEasingLinear);
    } else {
      cursorBar->alpha.Set(0.0f);
    }
  }
  if (owner->onCursorMoved) owner->onCursorMoved();
}

// Also switches mouse control of the button's text, so that it follows the list's input state. The
// empty test comes first because the last row is looked up at count minus one.
void ExchangeWindow::ListMenu::SetInputEnable(bool enable) {
  ListMenuBase::SetInputEnable(enable);
  ui::ListMenuItem* last = rows.IsEmpty() ? nullptr : rows[rows.GetCount() - 1];
  vrx::ui::Item* lastItem = last != nullptr ? last->GetItem() : nullptr;
  if (lastItem == nullptr || std::strcmp(lastItem->name.CStr(), "exchange_button") != 0) return;
  if (vrx::ui::Item* text = ui::FindChildItem(lastItem, "text")) text->SetMouseControlEnabled(enable);
}

// ---- The window ----

ExchangeWindow::ExchangeWindow(vrx::ui::Item* windowRoot, const datatable::ShopInfo* shopRow, std::function<void()> cursorMoved)
    : shop(shopRow), root(windowRoot), onCursorMoved(std::move(cursorMoved)) {
  // The machine points back at this window, as the list's owner does, so the window must keep its
  // address while it lives.
  machine.user = this;
  machine.states[kStateSelect] = &StateSelect;
  machine.states[kStateCount] = &StateCount;
  machine.stack[0].current = kStateNone;
  machine.stack[0].requested = kStateNone;
}

// The rows are cleared in the body, while the window's members, the callback among them, still
// exist.
ExchangeWindow::~ExchangeWindow() { list.ClearItems(); }

bool ExchangeWindow::Setup() {
  const datatable::ShopTable* shops = GetShopTable();
  // The rates have to be found before SetupRows, since each sepith row copies this pointer when it
  // is made.
  conv = shops != nullptr && shop != nullptr ? shops->FindShopConv(shop->exchangeTable) : nullptr;
  if (conv == nullptr) {
    VRX_LOG(2, "shop: shop %d has no sepith rates (ShopConv %d)", shop != nullptr ? static_cast<int>(shop->id) : -1,
            shop != nullptr ? static_cast<int>(shop->exchangeTable) : -1);
    return false;
  }
  vrx::ui::Item* totalPrice = ui::FindChildItem(root, "total_price");
  totalNum = ui::FindChildItem(totalPrice, "mira_num");
  totalShadow = ui::FindChildItem(totalPrice, "mira_num_shadow");
  if (!list.SetupList(root, kExVisibleRows, kExRowPitch)) return false;
  list.rowSpacing = kExRowSpacing;
  list.SetupRows();
  list.cursorBar = ui::FindChildItem(root, "cursor");
  if (list.cursorBar != nullptr) list.cursorBar->alpha.Set(0.0f);
  list.Open(0);
  // Input stays off until Enter. This comes after SetupRows so that the button's text is switched
  // off too.
  list.SetInputEnable(false);
  UpdateTotal();
  return true;
}

// With no rows the window stays inactive, and Update then does nothing. The notice is cleared
// here; after that the states only replace it with a newer one.
void ExchangeWindow::Enter() {
  if (list.GetRowCount() == 0) return;
  active = true;
  notice = kNoticeNone;
  list.SetInputEnable(true);
  // The last row is the button, so the cursor bar is placed without animation and kept invisible.
  list.SetCursorIndex(list.GetRowCount() - 1, -1, false);
  if (ui::ListMenuItem* row = list.GetCursorItem()) row->OnFocus();
  list.MoveCursorBar(0.0f);
  if (list.cursorBar != nullptr) list.cursorBar->alpha.Set(0.0f);
  if (onCursorMoved) onCursorMoved();
  machine.Reset(kStateSelect);
}

// Counts set aside stay in their rows, so they are still there at the next Enter.
void ExchangeWindow::Leave() {
  active = false;
  list.SetInputEnable(false);
  if (ui::ListMenuItem* row = list.GetCursorItem()) row->OnUnfocus();
  machine.Reset(kStateNone);
}

void ExchangeWindow::Update(float dt) {
  if (!active) return;
  machine.Update(dt);
  machine.stateCounter += dt;
}

// The sum is 64-bit because eight 32-bit payments can exceed 32 bits. The kind is tested before
// the cast, as the button row has no cashPrice.
void ExchangeWindow::UpdateTotal() {
  total = 0;
  for (ui::ListMenuItem* row : list.rows) {
    if (static_cast<ItemBase*>(row)->kind == kRowSepith) total += static_cast<Sepith*>(row)->cashPrice;
  }
  ui::SetItemNumber(totalNum, static_cast<int64_t>(total));
  ui::SetItemNumber(totalShadow, static_cast<int64_t>(total));
}

void ExchangeWindow::RefreshRows() {
  for (ui::ListMenuItem* row : list.rows) {
    if (static_cast<ItemBase*>(row)->kind == kRowSepith) static_cast<Sepith*>(row)->UpdateAmounts();
  }
  UpdateTotal();
}

// Starts from the root's world position. At a cursor offset of 100 the button gives 270 across and
// 190 down from it, a sepith row 0 and 120.
vmath::Vector3 ExchangeWindow::GetCursorPosition() const {
  const auto* row = static_cast<const ItemBase*>(list.GetCursorItem());
  if (row == nullptr || root == nullptr) return vmath::Vector3(0.0f, 0.0f, 0.0f);
  const vmath::Vector3 origin = root->worldMatrix.GetTranslation();
  const float offset = list.GetCursorOffsetY();
  if (row->kind == kRowButton) return origin + vmath::Vector3(kExButtonOffsetX, offset + kExButtonOffsetY, 0.0f);
  return origin + vmath::Vector3(0.0f, offset + kExRowOffsetY, 0.0f);
}

// Null on the button row or without a cursor row; StateSelect takes null to mean the button.
ExchangeWindow::Sepith* ExchangeWindow::CursorSepith() const {
  auto* row = static_cast<ItemBase*>(list.GetCursorItem());
  return row != nullptr && row->kind == kRowSepith ? static_cast<Sepith*>(row) : nullptr;
}

// Copies the rows into parallel arrays, plans the whole sale, then applies it row by row. Unused
// array slots stay 0 and take nothing.
uint64_t ExchangeWindow::Exchange() {
  savedata::Manager* save = savedata::Manager::GetInstance();
  uint32_t counts[ExchangePlan::kRowCount] = {};
  uint32_t held[ExchangePlan::kRowCount] = {};
  float rates[ExchangePlan::kRowCount] = {};
  Sepith* rows[ExchangePlan::kRowCount] = {};
  uint32_t n = 0;
  for (ui::ListMenuItem* item : list.rows) {
    auto* row = static_cast<ItemBase*>(item);
    if (row->kind != kRowSepith || n >= ExchangePlan::kRowCount) continue;
    auto* sepith = static_cast<Sepith*>(row);
    rows[n] = sepith;
    counts[n] = sepith->exchangeCount;
    // The same held value serves the plan and the remainder below, since the counter itself
    // changes once RemoveItem runs.
    held[n] = GetHeldCount(kFirstSepithItem + sepith->sepith);
    rates[n] = sepith->Rate();
    ++n;
  }
  const uint64_t mira = save != nullptr ? save->GetMira() : savedata::kMiraLimit;
  // Without save data mira counts as full, so room is 0. The clamp keeps the subtraction from
  // wrapping when the stored mira is above the limit.
  const uint64_t room = savedata::kMiraLimit - std::min<uint64_t>(mira, savedata::kMiraLimit);
  const ExchangePlan plan = PlanExchange(counts, held, rates, room);
  lastSepith = 0;
  lastMira = 0;
  bool wanted = false;
  for (uint32_t r = 0; r < n; ++r) {
    wanted = wanted || counts[r] != 0;
    if (plan.taken[r] != 0 && save != nullptr) {
      save->RemoveItem(kFirstSepithItem + rows[r]->sepith, static_cast<int32_t>(plan.taken[r]));
    }
    // What could not be paid for stays set aside.
    rows[r]->exchangeCount = std::min(counts[r], held[r]) - plan.taken[r];
    // Runs after RemoveItem so that the row shows the reduced counter. With 100 set aside, 80 held
    // and 33 taken, 47 stay set aside.
    rows[r]->UpdateAmounts();
  }
  if (plan.mira != 0 && save != nullptr) {
    save->AddMira(static_cast<int32_t>(plan.mira));
    sound::PlaySE(kExSeExchanged);
  } else if (wanted && plan.sepith == 0) {
    // Heard only when something was set aside and none of it could be taken; pressing the button
    // with all counts at 0 is silent.
    sound::PlaySE(kSeRefused);
  }
  UpdateTotal();
  lastSepith = plan.sepith;
  lastMira = plan.mira;
  return plan.mira;
}

// ---- States ----

void ExchangeWindow::StateSelect(ExchangeWindow* self, float dt) {
  ListMenu& list = self->list;
  list.Update(dt);
  if (list.decided) {
    sound::PlaySE(kSeDecide);
    if (self->CursorSepith() != nullptr) {
      self->machine.ChangeState(kStateCount);
    } else {
      // The notice is set whether or not anything was paid; lastSepith and lastMira tell the
      // outcome.
      self->Exchange();
      self->notice = kNoticeExchanged;
      list.SetInputEnable(true);
    }
  }
  // Tested after the decision, so if both come in one frame the notice ends as closed. active
  // stays set until the owner calls Leave.
  if (IsPressed(ui::ReadMenuCancel())) {
    sound::PlaySE(kSeCancel);
    self->notice = kNoticeClosed;
    self->machine.ChangeState(kStateNone);
  }
}

void ExchangeWindow::StateCount(ExchangeWindow* self, float) {
  Sepith* row = self->CursorSepith();
  CountWindow* window = row != nullptr ? row->countWindow : nullptr;
  if (window == nullptr) {
    self->list.SetInputEnable(true);
    self->machine.ChangeState(kStateSelect);
    return;
  }
  if (self->machine.GetFramesInState() == 0) {
    const uint32_t held = GetHeldCount(kFirstSepithItem + row->sepith);
    // Opened once, on the state's first frame. The starting count is limited to what is held now,
    // as the counter may have dropped since it was set.
    window->Open(0.0f, 0.0f, held, 0, std::min(row->exchangeCount, held), CountDigits(held));
  }
  window->Update();
  row->UpdateAmounts();
  const uint32_t answer = window->result;
  // The answer is cleared once read, so that it is handled a single time.
  window->result = CountWindow::kResultNone;
  switch (answer) {
    case CountWindow::kResultDecided:
    case CountWindow::kResultCancelled:
      window->Close();
      // Changes are stored live as the player edits, so cancelling has to write the old count
      // back: opened at 10 and raised to 25, the row returns to 10 and the total with it.
      row->exchangeCount = answer == CountWindow::kResultDecided ? window->value : window->initialValue;
      row->UpdateAmounts();
      self->UpdateTotal();
      self->list.SetInputEnable(true);
      self->notice = kNoticeChanged;
      self->machine.ChangeState(kStateSelect);
      break;
    case CountWindow::kResultChanged:
      row->exchangeCount = window->value;
      row->UpdateAmounts();
      self->UpdateTotal();
      self->notice = kNoticeChanged;
      break;
    default: break;
  }
}

}  // namespace tenvo::shop
