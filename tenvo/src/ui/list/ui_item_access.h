// Access to named elements in the layout trees that the game's widgets clone: lookups by name and
// by name and kind, so that a widget never writes into an element of another kind than it
// expects. Sizes are set through ui_item_size.h.
#pragma once

#include <cstdint>

#include "core/ui/ui_item.h"
#include "core/ui/ui_manager.h"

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

// A shown copy of a row template, its materials rebuilt; null without the UI manager or a template.
inline vrx::ui::Item* CloneShownItem(const vrx::ui::Item* rowTemplate) {
  vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance();
  vrx::ui::Item* copy = ui != nullptr && rowTemplate != nullptr ? ui->CloneItem(rowTemplate, true) : nullptr;
  if (copy != nullptr) copy->SetHidden(false);
  return copy;
}

// Takes the item out of its parent and deletes it; the pointer is null afterwards.
inline void DeleteItem(vrx::ui::Item*& item) {
  if (item == nullptr) return;
  if (item->parent != nullptr) item->parent->RemoveChild(item);
  delete item;
  item = nullptr;
}

}  // namespace tenvo::ui
