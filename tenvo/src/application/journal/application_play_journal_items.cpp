#include "application/journal/application_play_journal_items.h"

#include "application/journal/application_play_journal.h"
#include "campmenu/achievement/campmenu_achievement_menu.h"
#include "campmenu/achievement/campmenu_record_list.h"
#include "campmenu/achievement/campmenu_reward_list.h"
#include "campmenu/hub/campmenu_camp_menu.h"
#include "campmenu/item/campmenu_item_list.h"
#include "campmenu/item/campmenu_item_menu.h"
#include "datatable/items/datatable_item.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "item/item_tables.h"
#include "savedata/savedata_manager.h"

namespace tenvo {
namespace {

const char* ItemName(uint32_t id) {
  const datatable::ItemTableData* row = item::Tables::FindItem(id);
  return row != nullptr ? item::OrEmpty(row->name) : "";
}

int32_t CountEarned(const campmenu::AchievementMenu::RecordListMenu& records) {
  int32_t earned = 0;
  for (const ui::ListMenuItem* row : records.rows) {
    if ((row->flags & ui::ListMenuItem::kFlagSkipped) == 0) earned += static_cast<const campmenu::AchievementMenu::RecordItem*>(row)->earned ? 1 : 0;
  }
  return earned;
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

void AchievementPageJournal::Step(PlayJournal& journal, const fieldmap::Manager& field) {
  const campmenu::AchievementMenu* page = nullptr;
  for (uint64_t i = 0; field.campMenu != nullptr && i < field.campMenu->GetChildren().GetCount(); ++i) {
    menu::MenuBase* child = field.campMenu->GetChildren()[i];
    if (child->GetMenuId() == campmenu::CampMenu::kPageAchievement) page = static_cast<const campmenu::AchievementMenu*>(child);
  }
  if (page != page_) {
    page_ = page;
    listed_ = false;
    tab_ = -1;
    list_ = campmenu::AchievementMenu::kListRewards;
    rewards_ = 0;
    rebuildPending_ = false;
  }
  if (page == nullptr) return;
  // The rewards received as the play data holds them: those of earlier visits are taken silently
  // in the frame the page opens.
  if (const savedata::Manager* save = savedata::Manager::GetInstance()) {
    static_assert(sizeof received_ * 8 >= savedata::kAchievementCount);
    for (uint32_t index = 0; index < savedata::kAchievementCount; ++index) {
      uint64_t& word = received_[index / 64];
      const uint64_t bit = uint64_t{1} << (index % 64);
      const bool received = (save->achievements[index] & 2) != 0;
      if (received && (word & bit) == 0 && listed_) journal.Write("achievement reward received: %u", static_cast<unsigned>(index));
      word = received ? word | bit : word & ~bit;
    }
  }
  // The page is made in the frame the hub opens it; its lists are built once its layout has
  // loaded, on a frame the loading thread decides, and are read only when the input changes them.
  if (!listed_) journal.Write("achievement page opened");
  listed_ = true;
  const campmenu::AchievementMenu::RewardListMenu* rewards = page->rewardList;
  if (rewards == nullptr) return;
  if (tab_ >= 0 && rewards->GetCurrentTab() != tab_) {
    journal.Write("achievement tab %d: %d rows", rewards->GetCurrentTab(), rewards->CountAchievementRows());
  }
  tab_ = rewards->GetCurrentTab();
  if (page->rewardsGiven != rewards_) {
    rewards_ = page->rewardsGiven;
    if (page->lastSecondItem != 0) {
      journal.Write("achievement reward: %d %s, %d %s", page->lastRewardCount, ItemName(page->lastRewardItem),
                    page->lastSecondCount, ItemName(page->lastSecondItem));
    } else {
      journal.Write("achievement reward: %d %s", page->lastRewardCount, ItemName(page->lastRewardItem));
    }
    rebuildPending_ = true;
  }
  // The list is built again once the item-get dialog has closed.
  if (rebuildPending_ && page->GetState() == campmenu::AchievementMenu::kStateRewardList &&
      page->stateMachine.GetFramesInState() > 0) {
    rebuildPending_ = false;
    journal.Write("achievement tab %d after the reward: %d rows", tab_, rewards->CountAchievementRows());
  }
  if (page->currentList != list_) {
    list_ = page->currentList;
    journal.Write("camp page view: %s", list_ == campmenu::AchievementMenu::kListRecords ? "play records" : "achievements");
    const campmenu::AchievementMenu::RecordListMenu* records = page->recordList;
    if (list_ == campmenu::AchievementMenu::kListRecords && records != nullptr) {
      int32_t hidden = 0;
      for (const ui::ListMenuItem* row : records->rows) {
        if ((row->flags & ui::ListMenuItem::kFlagSkipped) != 0) continue;
        const auto* record = static_cast<const campmenu::AchievementMenu::RecordItem*>(row);
        hidden += record->data != nullptr && campmenu::AchievementMenu::RecordListMenu::IsHidden(*record->data, record->earned) ? 1 : 0;
      }
      journal.Write("play records: %d rows, %d earned, %d hidden", records->GetRowCount(), CountEarned(*records), hidden);
    }
  }
}

}  // namespace tenvo
