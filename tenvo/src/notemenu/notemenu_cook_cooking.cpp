// The cooking page's cooking: what the ingredients allow and whether the stock has room.
#include <algorithm>

#include "datatable/items/datatable_item.h"
#include "datatable/text/datatable_notebook.h"
#include "notemenu/notemenu_cook_note.h"
#include "savedata/savedata_manager.h"

namespace tenvo::notemenu {
namespace {

constexpr uint32_t kMaxBatch = 99;

uint32_t Owned(uint32_t id) {
  savedata::Manager* save = savedata::Manager::GetInstance();
  return save != nullptr ? save->GetItemCount(id) : 0;
}

// Whether the item's owned count has reached its stack limit.
bool IsFull(int32_t id) {
  const datatable::ItemTableData* row = FindNoteItem(id);
  return row != nullptr && Owned(static_cast<uint32_t>(id)) >= row->stackLimit;
}

}  // namespace

bool CookNote::LacksIngredients(uint32_t dish) {
  const datatable::NoteMenuTable* table = GetNoteTable();
  const datatable::NoteCookRecipe* recipe = table != nullptr ? table->FindCookRecipe(static_cast<int32_t>(dish)) : nullptr;
  if (recipe == nullptr || recipe->ingredients[0].count == 0) return true;
  for (const datatable::NoteCookRecipe::Ingredient& ingredient : recipe->ingredients) {
    if (ingredient.count == 0) break;
    if (Owned(ingredient.itemId) < ingredient.count) return true;
  }
  return false;
}

bool CookNote::IsDishFull(uint32_t dish) {
  const datatable::NoteMenuTable* table = GetNoteTable();
  const datatable::NoteCookItem* item = table != nullptr ? table->FindCookItem(static_cast<int32_t>(dish)) : nullptr;
  if (item == nullptr) return false;
  if (item->category == datatable::NoteCookItem::kSpecialtyOnly) return IsFull(item->dishItemId);
  return IsFull(item->dishItemId) && IsFull(item->failureItemId);
}

uint32_t CookNote::GetMaxCookCount(uint32_t dish) const {
  const datatable::NoteMenuTable* table = GetNoteTable();
  const datatable::NoteCookRecipe* recipe = table != nullptr ? table->FindCookRecipe(static_cast<int32_t>(dish)) : nullptr;
  if (recipe == nullptr || recipe->ingredients[0].count == 0) return 0;
  uint32_t most = kMaxBatch;
  for (const datatable::NoteCookRecipe::Ingredient& ingredient : recipe->ingredients) {
    if (ingredient.count == 0) break;
    most = std::min(most, Owned(ingredient.itemId) / ingredient.count);
  }
  // Waits on the cooking's cap by the stock's room.
  return most;
}

}  // namespace tenvo::notemenu
