// The size of the layout elements that have one (sprites, windows, numbers and texts), read and set
// without the caller knowing the element's kind.
#pragma once

#include "core/ui/ui_item.h"
#include "core/ui/ui_number.h"
#include "core/ui/ui_sheet_item.h"
#include "core/ui/ui_sprite.h"
#include "core/ui/ui_text.h"
#include "core/ui/ui_window.h"

namespace tenvo::ui {

// The width and height fields of the item's kind; both null for a kind without a size.
inline void FindItemSizeFields(vrx::ui::Item* item, float** width, float** height) {
  *width = nullptr;
  *height = nullptr;
  if (item == nullptr) return;
  const uint32_t kind = item->GetTypeHash();
  if (kind == vrx::ui::kSpriteTypeHash) {
    auto* sprite = static_cast<vrx::ui::Sprite*>(item);
    *width = &sprite->width;
    *height = &sprite->height;
  } else if (kind == vrx::ui::kWindowTypeHash || kind == vrx::ui::kNumberTypeHash) {
    auto* sheet = static_cast<vrx::ui::SheetItem*>(item);
    *width = &sheet->width;
    *height = &sheet->height;
  } else if (kind == vrx::ui::kTextTypeHash) {
    auto* text = static_cast<vrx::ui::Text*>(item);
    *width = &text->width;
    *height = &text->height;
  }
}

// 0 for an item without a size.
inline float GetItemWidth(vrx::ui::Item* item) {
  float* width = nullptr;
  float* height = nullptr;
  FindItemSizeFields(item, &width, &height);
  return width != nullptr ? *width : 0.0f;
}

inline float GetItemHeight(vrx::ui::Item* item) {
  float* width = nullptr;
  float* height = nullptr;
  FindItemSizeFields(item, &width, &height);
  return height != nullptr ? *height : 0.0f;
}

// A negative value keeps that side; a text is marked for a new layout when its box changed.
inline void ResizeItem(vrx::ui::Item* item, float newWidth, float newHeight) {
  float* width = nullptr;
  float* height = nullptr;
  FindItemSizeFields(item, &width, &height);
  if (width == nullptr) return;
  const bool changed = (newWidth >= 0.0f && *width != newWidth) || (newHeight >= 0.0f && *height != newHeight);
  if (newWidth >= 0.0f) *width = newWidth;
  if (newHeight >= 0.0f) *height = newHeight;
  if (changed && item->GetTypeHash() == vrx::ui::kTextTypeHash) static_cast<vrx::ui::Text*>(item)->relayout = true;
}

inline void SetItemHeight(vrx::ui::Item* item, float newHeight) { ResizeItem(item, -1.0f, newHeight); }

}  // namespace tenvo::ui
