#include "notemenu/notemenu_command_quest.h"

#include <algorithm>

#include "datatable/text/datatable_quest.h"
#include "notemenu/notemenu_quest_manager.h"
#include "notemenu/notemenu_command_quest_screen.h"
#include "script/manager/script_manager.h"

namespace tenvo::script {
namespace {

using quest::QuestRecord;
using vrx::script::command::CommandFlag;

uint32_t QuestArgument(const Thread* thread) { return static_cast<uint32_t>(thread->GetArgInt(1)); }

// The record the first argument names, or null.
QuestRecord* RecordArgument(const Thread* thread) {
  quest::Manager* quests = Quests();
  return quests != nullptr ? quests->quests.Find(QuestArgument(thread)) : nullptr;
}

// Runs the action on the quest of the first argument, or for kAllQuests on every quest the title
// rows name, in row order.
template <typename Action>
void ForQuestArgument(const Thread* thread, Action action) {
  quest::Manager* quests = Quests();
  if (quests == nullptr) return;
  const uint32_t quest = QuestArgument(thread);
  if (quest != static_cast<uint32_t>(CommandQuest::kAllQuests)) {
    action(*quests, quest);
    return;
  }
  const uint32_t rows = std::min(quest::Manager::GetTitleCount(), CommandQuest::kAllQuestsRowLimit);
  for (uint32_t i = 0; i < rows; ++i) {
    const uint16_t id = quest::Manager::GetTitle(i)->id;
    if (id < CommandQuest::kAllQuestsIdLimit) action(*quests, id);
  }
}

}  // namespace

quest::Manager* Quests() { return quest::Manager::GetInstance(); }

CommandQuest::CommandQuest() {
  SetHandler(0, &CommandQuest::ScpQuestAddStep, 0);
  SetHandler(1, &CommandQuest::ScpQuestClearStep, 0);
  SetHandler(2, &CommandQuest::ScpQuestSetState, 0);
  SetHandler(3, &CommandQuest::ScpQuestClearState, 0);
  SetHandler(4, &CommandQuest::ScpQuestFail, 0);
  SetHandler(5, &CommandQuest::ScpQuestAddBonus, 0);
  SetHandler(6, &CommandQuest::ScpQuestAddValue, 0);
  SetHandler(7, &CommandQuest::ScpQuestTestStep, 0);
  SetHandler(8, &CommandQuest::ScpQuestTestState, 0);
  RegisterQuestScreenCommands(this);
  SetHandler(13, &CommandQuest::ScpQuestGetReward, 0);
  SetHandler(14, &CommandQuest::ScpQuestGetBonus, 0);
  SetHandler(16, &CommandQuest::ScpQuestIsReportPending, 0);
  SetHandler(17, &CommandQuest::ScpQuestRefresh, 0);
  // No quest command runs while a thread runs on the loading thread.
  for (uint32_t i = 0; i < kCount; ++i) AddFlags(i, CommandFlag::kNormal);
}

void CommandQuest::ScpQuestAddStep(Thread* thread) {
  const uint32_t step = static_cast<uint32_t>(thread->GetArgInt(2)) & 0xFFFFu;
  ForQuestArgument(thread, [step](quest::Manager& quests, uint32_t quest) {
    if (QuestRecord* record = quests.quests.Find(quest)) record->AddStep(step);
  });
}

void CommandQuest::ScpQuestClearStep(Thread* thread) {
  const uint32_t step = static_cast<uint32_t>(thread->GetArgInt(2));
  ForQuestArgument(thread, [step](quest::Manager& quests, uint32_t quest) { quests.ClearQuestStep(quest, step); });
}

void CommandQuest::ScpQuestSetState(Thread* thread) {
  const uint32_t bits = static_cast<uint32_t>(thread->GetArgInt(2));
  ForQuestArgument(thread, [bits](quest::Manager& quests, uint32_t quest) {
    quests.SetQuestState(quest, bits);
  });
}

void CommandQuest::ScpQuestClearState(Thread* thread) {
  const uint8_t bits = static_cast<uint8_t>(thread->GetArgInt(2));
  ForQuestArgument(thread, [bits](quest::Manager& quests, uint32_t quest) {
    if (QuestRecord* record = quests.quests.Find(quest)) record->state &= static_cast<uint8_t>(~bits);
  });
}

void CommandQuest::ScpQuestFail(Thread* thread) {
  if (QuestRecord* record = RecordArgument(thread)) record->Fail();
}

void CommandQuest::ScpQuestAddBonus(Thread* thread) {
  if (QuestRecord* record = RecordArgument(thread)) {
    record->bonus = static_cast<uint16_t>(record->bonus + static_cast<uint32_t>(thread->GetArgInt(2)));
  }
}

void CommandQuest::ScpQuestAddValue(Thread* thread) {
  if (QuestRecord* record = RecordArgument(thread)) {
    record->value =
        static_cast<int32_t>(static_cast<uint32_t>(record->value) + static_cast<uint32_t>(thread->GetArgInt(2)));
  }
}

void CommandQuest::ScpQuestTestStep(Thread* thread) {
  const QuestRecord* record = RecordArgument(thread);
  thread->SetResultInt(record != nullptr && record->TestStep(static_cast<uint32_t>(thread->GetArgInt(2))) ? 1 : 0);
}

void CommandQuest::ScpQuestTestState(Thread* thread) {
  const QuestRecord* record = RecordArgument(thread);
  const uint8_t bits = static_cast<uint8_t>(thread->GetArgInt(2));
  thread->SetResultInt(record != nullptr && (record->state & bits) != 0 ? 1 : 0);
}

void CommandQuest::ScpQuestGetReward(Thread* thread) {
  // Without a title row nothing is written.
  if (const datatable::QuestTitle* title = quest::Manager::FindTitle(QuestArgument(thread))) {
    thread->SetResultInt(title->miraReward);
  }
}

void CommandQuest::ScpQuestGetBonus(Thread* thread) {
  const QuestRecord* record = RecordArgument(thread);
  thread->SetResultInt(record != nullptr ? record->bonus : 0);
}

void CommandQuest::ScpQuestIsReportPending(Thread* thread) {
  const quest::Manager* quests = Quests();
  thread->SetResultInt(quests != nullptr && quests->HasQuestInProgress() ? 1 : 0);
}

void CommandQuest::ScpQuestRefresh(Thread*) {
  if (quest::Manager* quests = Quests()) quests->RefreshQuests();
}

}  // namespace tenvo::script
