#include "shop/shop_normal_window.h"

#include <new>
#include <utility>

#include "core/math/vrx_tween.h"
#include "core/ui/ui_item.h"
#include "shop/shop_item_list.h"
#include "shop/shop_menu.h"
#include "shop/shop_tab_type.h"
#include "ui/list/ui_item_ops.h"
#include "ui/panels/ui_plugin.h"

namespace tenvo::shop {
namespace {

constexpr int32_t kArrowMotion = 2;
constexpr float kListCursorFade = 0.25f;
constexpr float kCommonCursorFade = 0.1f;

}  // namespace

NormalWindow::NormalWindow(Menu* screenMenu, vrx::ui::Item* windowRoot, const datatable::ShopInfo* shopRow,
                           std::function<void()> cursorMoved)
    : screen(screenMenu), root(windowRoot), shop(shopRow), onCursorMoved(std::move(cursorMoved)) {}

NormalWindow::~NormalWindow() {
  delete list;
  list = nullptr;
}

void NormalWindow::Setup(int32_t type) {
  delete list;
  list = new (std::nothrow) ItemListMenu(this, type, root, shop, onCursorMoved);
  if (list != nullptr) {
    list->Open(0);
    list->SetInputEnable(false);
  }
  scrollArrow = ui::FindChildItem(root, "scroll_arrow");
  if (vrx::ui::Item* arrow = ui::FindChildItem(scrollArrow, "sprite")) arrow->AddPlugin(new ui::plugin::CursorMotion(kArrowMotion));
  listType = 0;
  SetListType(type);
}

void NormalWindow::Update(float dt) {
  if (list == nullptr) return;
  list->Update(dt);
  const bool rowsBelow = list->topIndex < list->GetRowCount() - list->visibleRows;
  ui::ShowItem(scrollArrow, active && rowsBelow);
}

void NormalWindow::SetListType(int32_t type) {
  if (type == listType || list == nullptr) return;
  listType = type;
  list->listType = type;
  list->Build(type, type == kTabQuartz ? -1 : 0);
}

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

}  // namespace tenvo::shop
