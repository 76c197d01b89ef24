/*
 * Builds a text menu on the list base and calls a named script function when the cursor lands on a
 * row. Open makes the first call itself; later ones arrive through OnNotify. Close blocks input at
 * once but leaves the base's own closing to the next Update.
 */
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

Menu::Menu(int32_t newVisibleRows, int32_t newWidth, int32_t newType) : width(newWidth), type(newType) {
  visibleRows = newVisibleRows;
}

void Menu::AddItem(const char* text, int32_t rowId, uint32_t flags) {
  auto* row = new ListItem();
  CopyText(row->text, ListItem::kTextCapacity, text);
  row->id = rowId;
  row->flags = flags;
  row->width = static_cast<float>(width);
  // The row pointer goes into the base's list; the cast in GetRow relies on rows being added only
  // this way.
  ListMenuBase::AddItem(row);
}

Menu::ListItem* Menu::GetRow(uint32_t index) const {
  // Every row of the menu is one of its own.
  return index < rows.GetCount() ? static_cast<ListItem*>(rows[index]) : nullptr;
}

void Menu::Open(float newX, float newY, uint32_t flags, int32_t cursor, const char* function) {
  x = newX;
  y = newY;
  CopyText(cursorFunction, kFunctionCapacity, function);
  closing = 0;
  // An out-of-range cursor falls back to row 0. This has to precede RunCursorFunction, which
  // passes on the id of the row under the cursor.
  SetCursorIndex(cursor >= 0 && cursor < GetRowCount() ? cursor : 0, -1, false);
  ListMenuBase::Open(flags);
  if ((flags & kOpenInactive) != 0) {
    inputEnabled = false;
    UpdateInputState();
  } else if (ListMenuItem* row = GetCursorItem()) {
    row->OnFocus();
  }
  RunCursorFunction();
}

void Menu::Close() {
  if (finished) return;
  inputEnabled = false;
  UpdateInputState();
  closing = 1;
}

void Menu::Update(float dt) {
  if (closing != 0) {
    closing = 0;
    // This step does the base Close alone; the base Update is skipped until the following call.
    ListMenuBase::Close();
    return;
  }
  ListMenuBase::Update(dt);
}

void Menu::OnNotify(int32_t kind) {
  if (kind == kNotifyCursorMoved) RunCursorFunction();
}

void Menu::RunCursorFunction() const {
  const ListMenuItem* item = GetCursorItem();
  if (item == nullptr || cursorFunction[0] == '\0' || gRunner == nullptr) return;
  gRunner(cursorFunction, item->id);
}

void Menu::WarpMouseToCursor() const {
  vrx::Application* app = vrx::Application::GetInstance();
  if (app == nullptr || cursorIndex < 0 || cursorIndex >= GetRowCount()) return;
  const float designX = x >= 0.0f ? x : kDefaultX;
  // The half row aims at the row's middle: with y = -1 and cursorIndex 2 this is 540 + 2.5 * 48 =
  // 660, passed on as 660 / 1080, about 0.61.
  const float designY = (y >= 0.0f ? y : kDefaultY) + (static_cast<float>(cursorIndex) + 0.5f) * kRowHeight;
  app->SetCursorPosition(designX / 1920.0f, designY / 1080.0f);
}

}  // namespace tenvo::ui
