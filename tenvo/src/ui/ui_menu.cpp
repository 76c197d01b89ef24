#include "ui/ui_menu.h"

#include "core/application.h"
#include "ui/ui_staging.h"

namespace tenvo::ui {
namespace {

Menu::CursorFunctionRunner gRunner = nullptr;
// Where a menu stands on an axis given as -1.
constexpr float kDefaultX = 960.0f;
constexpr float kDefaultY = 540.0f;

}  // namespace

void Menu::SetCursorFunctionRunner(CursorFunctionRunner runner) { gRunner = runner; }

Menu::Menu(int32_t newVisibleRows, int32_t newWidth, int32_t newType)
    : visibleRows(newVisibleRows), width(newWidth), type(newType) {}

void Menu::AddItem(const char* text, int32_t rowId, uint32_t flags) {
  ListMenuItem item;
  CopyText(item.text, ListMenuItem::kTextCapacity, text);
  item.id = rowId;
  item.flags = flags;
  item.width = static_cast<float>(width);
  items.PushBack(item);
}

void Menu::Open(float newX, float newY, uint32_t flags, int32_t cursorIndex, const char* function) {
  x = newX;
  y = newY;
  openFlags = flags;
  CopyText(cursorFunction, kFunctionCapacity, function);
  const int32_t count = static_cast<int32_t>(items.GetCount());
  cursor = cursorIndex >= 0 && cursorIndex < count ? cursorIndex : 0;
  decided = cancelled = 0;
  closing = finished = 0;
  open = 1;
  active = (flags & kOpenInactive) != 0 ? 0 : 1;
  if (ListMenuItem* item = GetCursorItem(); item != nullptr && active != 0) item->focused = 1;
  OnCursorChanged();
}

void Menu::OnCursorChanged() {
  const ListMenuItem* item = GetCursorItem();
  if (item == nullptr || cursorFunction[0] == '\0' || gRunner == nullptr) return;
  gRunner(cursorFunction, item->id);
}

void Menu::WarpMouseToCursor() const {
  vrx::Application* app = vrx::Application::GetInstance();
  if (app == nullptr || cursor < 0 || static_cast<uint64_t>(cursor) >= items.GetCount()) return;
  const float designX = x >= 0.0f ? x : kDefaultX;
  const float designY = (y >= 0.0f ? y : kDefaultY) + (static_cast<float>(cursor) + 0.5f) * kRowHeight;
  app->SetCursorPosition(designX / 1920.0f, designY / 1080.0f);
}

}  // namespace tenvo::ui
