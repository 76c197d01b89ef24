// Access to named elements in the layout trees that the game's widgets clone: lookups by name and
// by name and kind, so that a widget never writes into an element of another kind than it
// expects, and the size of the elements that have one.
#pragma once

#include <cstdint>

#include "core/ui/ui_item.h"
#include "core/ui/ui_number.h"
#include "core/ui/ui_sheet_item.h"
#include "core/ui/ui_sprite.h"
#include "core/ui/ui_window.h"

namespace tenvo::ui {

// The first item of the name in the subtree below `within`; null when `within` is null or holds
// none.
inline vrx::ui::Item* FindNamedItem(vrx::ui::Item* within, const char* name) {
  return within != nullptr ? within->Find(name, vrx::ui::kFindWholeTree, false) : nullptr;
}

// As FindNamedItem, and null unless the item is of the kind `typeHash`.
template <typename Kind>
Kind* FindNamedItemOfKind(vrx::ui::Item* within, const char* name, uint32_t typeHash) {
  vrx::ui::Item* item = FindNamedItem(within, name);
  return item != nullptr && item->GetTypeHash() == typeHash ? static_cast<Kind*>(item) : nullptr;
}

// Sets the width and height of a sprite, a window or a number (a negative value keeps that side);
// items of other kinds have no size and stay as they are.
inline void SetItemSize(vrx::ui::Item* item, float width, float height) {
  if (item == nullptr) return;
  float* w = nullptr;
  float* h = nullptr;
  const uint32_t kind = item->GetTypeHash();
  if (kind == vrx::ui::kSpriteTypeHash) {
    auto* sprite = static_cast<vrx::ui::Sprite*>(item);
    w = &sprite->width;
    h = &sprite->height;
  } else if (kind == vrx::ui::kWindowTypeHash || kind == vrx::ui::kNumberTypeHash) {
    auto* sheet = static_cast<vrx::ui::SheetItem*>(item);
    w = &sheet->width;
    h = &sheet->height;
  }
  if (w != nullptr && width >= 0.0f) *w = width;
  if (h != nullptr && height >= 0.0f) *h = height;
}

}  // namespace tenvo::ui
