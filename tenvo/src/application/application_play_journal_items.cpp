#include "application/application_play_journal_items.h"

#include "application/application_play_journal.h"
#include "campmenu/hub/campmenu_camp_menu.h"
#include "campmenu/item/campmenu_item_list.h"
#include "campmenu/item/campmenu_item_menu.h"
#include "datatable/items/datatable_item.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "item/item_tables.h"

namespace tenvo {
namespace {

const char* ItemName(uint32_t id) {
  const datatable::ItemTableData* row = item::Tables::FindItem(id);
  return row != nullptr ? item::OrEmpty(row->name) : "";
}

}  // namespace

void ItemPageJournal::Step(PlayJournal& journal, const fieldmap::Manager& field) {
  const campmenu::ItemMenu* page = nullptr;
  for (uint64_t i = 0; field.campMenu != nullptr && i < field.campMenu->GetChildren().GetCount(); ++i) {
    menu::MenuBase* child = field.campMenu->GetChildren()[i];
    if (child->GetMenuId() == campmenu::CampMenu::kPageItem) page = static_cast<const campmenu::ItemMenu*>(child);
  }
  if (page != page_) {
    page_ = page;
    opened_ = false;
    tab_ = -1;
    uses_ = 0;
    discards_ = 0;
  }
  if (page == nullptr) return;
  // The page's layouts load on the loading thread, whose pace is the machine's: only what the
  // input does is written with its frame, so that a replay writes the same lines. The page is
  // made in the frame the hub opens it; the first tab is taken in silently.
  if (!opened_) journal.Write("item page opened");
  opened_ = true;
  const campmenu::ItemMenu::ItemListMenu* list = page->itemList;
  if (list != nullptr && tab_ >= 0 && list->GetCurrentTabId() != tab_) {
    journal.Write("item page tab %d: %d rows", list->GetCurrentTabId(), list->GetRowCount());
  }
  if (list != nullptr) tab_ = list->GetCurrentTabId();
  char name[16];
  if (page->useCount != uses_) {
    uses_ = page->useCount;
    if (page->usedOn == campmenu::ItemMenu::kNoChara) {
      journal.Write("item used: %s on the party", ItemName(page->usedItem));
    } else {
      journal.Write("item used: %s on %s, HP %d -> %d", ItemName(page->usedItem), PlayJournal::NameOf(page->usedOn, name),
                    page->usedHpBefore, page->usedHpAfter);
    }
  }
  if (page->discardCount != discards_) {
    discards_ = page->discardCount;
    journal.Write("item discarded: %s", ItemName(page->discardedItem));
  }
}

}  // namespace tenvo
