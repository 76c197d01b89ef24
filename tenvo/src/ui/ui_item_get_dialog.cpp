#include "ui/ui_item_get_dialog.h"

#include "item/item_manager.h"
#include "item/item_tables.h"
#include "savedata/savedata_manager.h"

namespace tenvo::ui {

bool ItemGetDialog::Open(const ItemGetEntry* entries, uint32_t count, uint32_t options) {
  savedata::Manager* save = savedata::Manager::GetInstance();
  if (save == nullptr || entries == nullptr || count == 0) return false;
  if ((options & kOptionCheckLimit) != 0) {
    const item::Manager* items = item::Manager::GetInstance();
    for (uint32_t i = 0; i < count; ++i) {
      if (entries[i].item == 0) continue;
      const uint32_t n = static_cast<uint32_t>(entries[i].count > 0 ? entries[i].count : 0);
      if (items == nullptr || !items->CanAddItem(item::Tables::FindItem(static_cast<uint32_t>(entries[i].item)), n)) {
        return false;
      }
    }
  }
  entries_.assign(entries, entries + count);
  for (const ItemGetEntry& entry : entries_) {
    if (entry.item == 0) {
      save->AddMira(entry.mira);
    } else {
      save->AddItem(static_cast<uint32_t>(entry.item), entry.count);
    }
  }
  open_ = true;
  return true;
}

}  // namespace tenvo::ui
