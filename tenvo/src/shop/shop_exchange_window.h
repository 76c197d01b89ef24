// The shop's sepith exchange: a row per sepith kind (kind 7 first, then 0-6) with its rate, the
// count held, the count set aside and its mira, an exchange button below them and the total of
// the pending exchange. The player sets a row's count in its own count window; the button sells
// every count set aside at the shop's rates (its ShopConv row) in one payment of mira.
#pragma once

#include <cstdint>
#include <functional>

#include "core/templates/vrx_state_machine.h"
#include "platform/vectormath/vectormath.h"
#include "ui/list/ui_list_menu.h"

namespace vrx::ui {
class Item;
}
namespace tenvo::datatable {
struct ShopConv;
struct ShopInfo;
}  // namespace tenvo::datatable

namespace tenvo::shop {

class CountWindow;

// The mira `count` sepith give at `rate` mira each: the product in double, truncated.
uint32_t ExchangeCash(uint32_t count, float rate);

// What an exchange takes of each row and pays: each count clamped to what is held, then lowered
// in row order so that the payment fits the room left below the mira cap.
struct ExchangePlan {
  static constexpr uint32_t kRowCount = 8;
  uint32_t taken[kRowCount] = {};
  uint64_t mira = 0;
  uint32_t sepith = 0;
};
ExchangePlan PlanExchange(const uint32_t (&counts)[ExchangePlan::kRowCount], const uint32_t (&held)[ExchangePlan::kRowCount],
                          const float (&rates)[ExchangePlan::kRowCount], uint64_t room);

class ExchangeWindow {
 public:
  enum State : int32_t { kStateNone, kStateSelect, kStateCount, kStateTotal };
  using StateMachine = vrx::StateMachine<ExchangeWindow, kStateTotal, float>;
  enum Notice : uint32_t { kNoticeNone, kNoticeClosed, kNoticeExchanged, kNoticeChanged };
  static constexpr int32_t kRowSepith = 0;
  static constexpr int32_t kRowButton = 1;
  static constexpr uint32_t kSepithRows = 8;

  class ItemBase : public ui::ListMenuItem {
   public:
    ItemBase(vrx::ui::Item* rowRoot, int32_t rowKind) : root(rowRoot), kind(rowKind) {}
    ~ItemBase() override;
    vrx::ui::Item* GetItem() override { return root; }

    vrx::ui::Item* root = nullptr;  // owned
    int32_t kind = kRowSepith;
  };

  class Sepith : public ItemBase {
   public:
    Sepith(vrx::ui::Item* rowRoot, uint32_t sepithKind, const datatable::ShopConv* rates);
    ~Sepith() override;
    // The held count, the count set aside, its mira and the digits.
    void UpdateAmounts();
    float Rate() const;

    uint32_t sepith = 0;  // 0-7
    const datatable::ShopConv* conv = nullptr;
    uint32_t exchangeCount = 0;
    uint32_t cashPrice = 0;
    CountWindow* countWindow = nullptr;  // owned
  };

  class Button : public ItemBase {
   public:
    // Shows the row, labelled with the exchange tab's name.
    explicit Button(vrx::ui::Item* rowRoot);
    void OnFocus() override;
    void OnUnfocus() override;
  };

  class ListMenu : public ui::ListMenuBase {
   public:
    explicit ListMenu(ExchangeWindow* window) : owner(window) {}
    // Kind 7, then 0-6, then the button; the cursor on the first row.
    void SetupRows();
    void MoveCursorBar(float time);
    void OnNotify(int32_t kind) override;
    void SetInputEnable(bool enable) override;

    ExchangeWindow* owner = nullptr;
    vrx::ui::Item* cursorBar = nullptr;
  };

  ExchangeWindow(vrx::ui::Item* windowRoot, const datatable::ShopInfo* shopRow, std::function<void()> cursorMoved);
  ~ExchangeWindow();
  ExchangeWindow(const ExchangeWindow&) = delete;
  ExchangeWindow& operator=(const ExchangeWindow&) = delete;

  // Builds the rows (kind 7 preset to its held count) and shows the total; false, with no rows,
  // when the layout lacks the list or the shop its rates.
  bool Setup();
  // The screen enters the tab: input on, the cursor on the button, state 1.
  void Enter();
  // The screen leaves the tab.
  void Leave();
  // Runs the state machine while active.
  void Update(float dt);
  void UpdateTotal();
  // Every row's amounts and the total again, for counters a deal or a script changed.
  void RefreshRows();
  // Where the screen's hand pointer goes for the cursor row.
  vmath::Vector3 GetCursorPosition() const;
  // Sells what the rows set aside; the mira paid (0 when nothing could be sold).
  uint64_t Exchange();
  Sepith* CursorSepith() const;

  StateMachine machine;
  const datatable::ShopInfo* shop = nullptr;
  const datatable::ShopConv* conv = nullptr;
  vrx::ui::Item* root = nullptr;
  vrx::ui::Item* totalNum = nullptr;
  vrx::ui::Item* totalShadow = nullptr;
  uint64_t total = 0;
  ListMenu list{this};
  bool active = false;
  uint32_t notice = kNoticeNone;
  std::function<void()> onCursorMoved;
  // The last exchange carried out: the sepith it took and the mira it paid.
  uint32_t lastSepith = 0;
  uint64_t lastMira = 0;

 private:
  static void StateSelect(ExchangeWindow* self, float dt);
  static void StateCount(ExchangeWindow* self, float dt);
};

}  // namespace tenvo::shop
