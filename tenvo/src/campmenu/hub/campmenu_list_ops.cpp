/*
 * Places and dresses list items that the caller owns; no pointer is kept from one call to the
 * next. MoveCursorItem starts a glide on the cursor item, and the two point functions read where
 * that glide will end, so they give the new row only when called after the move. The out-of-stock
 * check reads the save data afresh on each call.
 */
#include "campmenu/hub/campmenu_list_ops.h"

#include "core/ui/ui_item.h"
#include "core/ui/ui_sprite.h"
#include "core/math/vrx_tween.h"
#include "datatable/items/datatable_item.h"
#include "savedata/savedata_manager.h"
#include "ui/list/ui_item_ops.h"
#include "ui/list/ui_list_menu.h"

namespace tenvo::campmenu {

void MoveCursorItem(const ui::ListMenuBase& list, ListShape shape, vrx::ui::Item* cursor, vrx::ui::Item* scrollArrow,
                    float seconds) {
  if (cursor != nullptr) {
    // The offset already stands for the cursor row, so a slot list with an offset of 120 puts its
    // cursor at 160 and the other shapes at 120.
    const float y = list.GetCursorOffsetY() + (shape == ListShape::kSlot ? kSlotListCursorOffset : 0.0f);
    const vmath::Vector3 at = cursor->translation.current;
    cursor->StartTranslation(vmath::Vector3(at.x, y, at.z), seconds, vrx::kEasingQuadraticOut);
  }
  if (shape == ListShape::kSlot || scrollArrow == nullptr) return;
  const int32_t hidden = list.GetRowCount() - list.visibleRows;
  // The test of hidden comes first, so a list that fits its window does not divide by zero. With
  // 12 rows and 8 visible, hidden is 4: topIndex 3 gives 0.75 and shows the arrow, topIndex 4
  // gives 1 and hides it.
  const bool rowsBelow = hidden > 0 && static_cast<float>(list.topIndex) / static_cast<float>(hidden) < 1.0f;
  scrollArrow->SetHidden(!rowsBelow);
}

vmath::Vector3 GetListCursorPoint(const vrx::ui::Item* cursor) {
  if (cursor == nullptr) return vmath::Vector3(0.0f, 0.0f, 0.0f);
  // The item's origin goes to its translation; its rotation and scale turn and size about it.
  const vmath::Vector3 at = cursor->translation.target;
  // The point is built from the translation's target, so it is already final while the glide runs.
  // The w of 1 lets the parent's translation count.
  const vmath::Vector4 point = cursor->GetParentMatrix() * vmath::Vector4(at.x, at.y, at.z, 1.0f);
  return vmath::Vector3(point.x, point.y, point.z);
}

vmath::Vector3 GetPivotListCursorPoint(const vrx::ui::Item* cursor) {
  const vmath::Vector3 point = GetListCursorPoint(cursor);
  vrx::ui::Item* pivot = cursor != nullptr ? const_cast<vrx::ui::Item*>(cursor)->Find("pivot", 1, false) : nullptr;
  return pivot != nullptr ? point + pivot->translation.current : point;
}

void ShowTabImage(vrx::ui::Item* image, const vmath::Vector3& home, bool focused, float row, float lift) {
  constexpr float kTabSlideSeconds = 0.1f;
  if (image == nullptr) return;
  if (vrx::ui::Sprite* sprite = ui::AsSprite(image)) sprite->textureScroll.Set(vrx::Vector2{focused ? 0.0f : 1.0f, row});
  image->StartTranslation(vmath::Vector3(home.x, home.y + (focused ? lift : 0.0f), 0.0f), kTabSlideSeconds,
                          vrx::kEasingQuadraticOut);
}

bool IsItemOutOfStock(const datatable::ItemTableData* item) {
  if (item == nullptr) return false;
  // Without save data an item counts as out of stock.
  savedata::Manager* save = savedata::Manager::GetInstance();
  // The save data logs an id it keeps no record of and reads it as none held.
  return save == nullptr || save->GetItemCount(item->id) == 0;
}

}  // namespace tenvo::campmenu
