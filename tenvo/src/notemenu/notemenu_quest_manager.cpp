#include "notemenu/notemenu_quest_manager.h"

#include "achievement/achievement_manager.h"
#include "core/debug/debug_print.h"
#include "datatable/datatable_manager.h"
#include "datatable/datatable_quest.h"
#include "scenario_flags.h"

namespace tenvo::quest {
namespace {

const datatable::QuestTable* QuestTable() {
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  return tables != nullptr ? tables->GetQuestTable() : nullptr;
}

}  // namespace

void Manager::RefreshQuests() { VRX_LOG(2, "%s", kMessageRefreshNotBuilt); }

bool Manager::SetQuestState(uint32_t quest, uint32_t bits) {
  QuestRecord* record = quests.Find(quest);
  if (record == nullptr) return false;
  record->state = static_cast<uint8_t>(record->state | bits);
  if (bits == kQuestDone) {
    record->doneOnce = 1;
    if (achievement::Manager* achievements = achievement::Manager::GetInstance()) achievements->UpdateWork(50, 0);
  }
  return true;
}

void Manager::ClearQuestStep(uint32_t quest, uint32_t step) {
  if (QuestRecord* record = quests.Find(quest)) record->ClearStep(step);
}

bool Manager::HasQuestInProgress() const {
  for (uint32_t i = 0; i < GetTitleCount(); ++i) {
    const datatable::QuestTitle* title = GetTitle(i);
    if (title->enablingFlag != 0 && !scenario::GetFlag(title->enablingFlag)) continue;
    const QuestRecord* record = title->id < kQuestCount ? quests.Find(title->id) : nullptr;
    if (record != nullptr && (record->state & (kQuestListed | kQuestDone)) == kQuestListed) return true;
  }
  return false;
}

uint32_t Manager::GetTitleCount() {
  const datatable::QuestTable* table = QuestTable();
  return table != nullptr ? table->GetSlotRowCount(datatable::QuestTable::kTitle) : 0;
}

const datatable::QuestTitle* Manager::GetTitle(uint32_t i) {
  if (i >= GetTitleCount()) return nullptr;
  return &QuestTable()->SlotRow<datatable::QuestTitle>(datatable::QuestTable::kTitle, i);
}

const datatable::QuestTitle* Manager::FindTitle(uint32_t quest) {
  for (uint32_t i = 0; i < GetTitleCount(); ++i) {
    const datatable::QuestTitle* title = GetTitle(i);
    if (title->id == static_cast<uint16_t>(quest)) return title;
  }
  return nullptr;
}

}  // namespace tenvo::quest
