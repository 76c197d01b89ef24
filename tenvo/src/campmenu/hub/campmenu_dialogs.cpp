/*
 * Switches the status list between choosing one member and showing the whole party as the target.
 * BeginStatusTargetChoice sets input, focus and cursor, and for the whole party hands over to
 * PlaceStatusCursorCopies; EndStatusTargetChoice undoes both modes. The caller keeps the array of
 * copies between the two calls, and that array owns the cloned items.
 */
#include "campmenu/hub/campmenu_dialogs.h"

#include "core/math/vrx_tween.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_manager.h"
#include "platform/vectormath/vectormath.h"
#include "ui/panels/ui_plugin.h"
#include "ui/panels/ui_status_list.h"

namespace tenvo::campmenu {
namespace {

constexpr float kDialogCopyGlide = 0.1f;
constexpr float kDialogCopyFade = 0.05f;
constexpr int32_t kDialogCursorMotion = 0;

}  // namespace

void DeleteCursorCopies(vrx::Array<vrx::ui::Item*>& copies) {
  for (vrx::ui::Item* copy : copies) {
    // Detached before deletion, so the row is not left holding a pointer to a freed child.
    if (copy->parent != nullptr) copy->parent->RemoveChild(copy);
    delete copy;
  }
  copies.Clear();
}

void PlaceStatusCursorCopies(const ui::StatusList* list, const vrx::ui::Item* cursor, vrx::Array<vrx::ui::Item*>& copies) {
  DeleteCursorCopies(copies);
  vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance();
  const ui::StatusList::ListMenu* menu = list != nullptr ? list->menu : nullptr;
  // The old copies are already gone here, so leaving early means no row is marked by a copy.
  if (ui == nullptr || menu == nullptr || cursor == nullptr || menu->GetRowCount() == 0) return;
  const ui::StatusListItem* first = list->GetRow(0);
  const vmath::Vector3 rowBase = first != nullptr && first->rowRoot != nullptr ? first->rowRoot->translation.target
                                                                               : vmath::Vector3(0.0f, 0.0f, 0.0f);
  // Where the list's cursor sits on its row, in the row's own space.
  const vmath::Vector3 onRow = (menu->cursorItem != nullptr ? menu->cursorItem->translation.target : rowBase) - rowBase;
  // Row 0 is left out because the list's own cursor marks it.
  for (int32_t i = 1; i < menu->GetRowCount(); ++i) {
    ui::StatusListItem* row = list->GetRow(i);
    if (row == nullptr || row->rowRoot == nullptr) continue;
    vrx::ui::Item* copy = ui->CloneItem(cursor, true);
    if (copy == nullptr) continue;
    if (vrx::ui::Item* image = copy->Find("image", 1, false)) {
      image->DeleteAllPlugins();
      image->AddPlugin(new ui::plugin::CursorMotion(kDialogCursorMotion));
    }
    row->rowRoot->AddChild(copy, nullptr);
    copy->translation.Set(onRow);
    copy->StartTranslation(onRow, kDialogCopyGlide, vrx::kEasingQuadraticOut);
    copy->alpha.Set(0.0f);
    copy->alpha.Start(1.0f, kDialogCopyFade, vrx::kEasingLinear);
    const uint64_t count = copies.GetCount();
    // An unchanged count means the array did not take the copy; nothing would delete it later, so
    // it is detached and freed at once.
    if (copies.Add(copy) == count) {
      row->rowRoot->RemoveChild(copy);
      delete copy;
    }
  }
}

void BeginStatusTargetChoice(ui::StatusList* list, bool singleTarget, const vrx::ui::Item* cursor,
                             vrx::Array<vrx::ui::Item*>& copies) {
  ui::StatusList::ListMenu* menu = list != nullptr ? list->menu : nullptr;
  if (menu == nullptr) return;
  menu->SetInputEnable(true);
  if (singleTarget) {
    for (ui::ListMenuItem* row : menu->rows) row->OnUnfocus();
    if (ui::ListMenuItem* row = menu->GetCursorItem()) row->OnFocus();
    return;
  }
  // The cursor is put on row 0 without delay before the copies are placed, because their offset is
  // measured from that row.
  menu->SetCursorIndex(0, -1, false);
  menu->MoveCursorItem(0.0f);
  menu->SetInputEnable(false);
  for (ui::ListMenuItem* row : menu->rows) row->OnFocus();
  PlaceStatusCursorCopies(list, cursor, copies);
}

void EndStatusTargetChoice(ui::StatusList* list, vrx::Array<vrx::ui::Item*>& copies) {
  if (ui::StatusList::ListMenu* menu = list != nullptr ? list->menu : nullptr) {
    menu->SetInputEnable(false);
    for (ui::ListMenuItem* row : menu->rows) row->OnUnfocus();
  }
  // Runs even without a list or menu, so the copies never outlast the choice.
  DeleteCursorCopies(copies);
}

}  // namespace tenvo::campmenu
