/*
 * Binds script commands to the quest manager. The handlers take their arguments from the calling
 * thread, pass them on to the manager and, for tests and queries, write an integer result back to
 * the thread; no quest state is kept here. Adding and clearing steps and states goes through
 * ForQuestArgument, which can spread one command over many quests, while the other handlers
 * address one quest or none. Without a manager the changing commands do nothing and the queries
 * that need it answer 0.
 */
#include "notemenu/notemenu_command_quest.h"

#include <algorithm>

#include "datatable/text/datatable_quest.h"
#include "notemenu/notemenu_quest_manager.h"
#include "notemenu/notemenu_command_quest_screen.h"
#include "script/manager/script_manager.h"

namespace tenvo::script {
namespace {

using vrx::script::command::CommandFlag;

// The quest is argument 1 and a command's value argument 2. A negative script value wraps when
// made unsigned: -1 becomes 4294967295.
uint32_t QuestArgument(const Thread* thread) { return static_cast<uint32_t>(thread->GetArgInt(1)); }

// Runs the action on the quest of the first argument, or for kAllQuests on every quest the title
// rows name, in row order.
template <typename Action>
void ForQuestArgument(const Thread* thread, Action action) {
  quest::Manager* quests = Quests();
  if (quests == nullptr) return;
  const uint32_t quest = QuestArgument(thread);
  // The constant gets the same cast as the argument, so both sides compare as unsigned values.
  if (quest != static_cast<uint32_t>(CommandQuest::kAllQuests)) {
    action(*quests, quest);
    return;
  }
  // Bounded by the title count as well as the limit, since GetTitle's result is used below without
  // a null check.
  const uint32_t rows = std::min(quest::Manager::GetTitleCount(), CommandQuest::kAllQuestsRowLimit);
  for (uint32_t i = 0; i < rows; ++i) {
    const uint16_t id = quest::Manager::GetTitle(i)->id;
    // The id limit applies only to this sweep; a quest named directly by the script is passed on
    // whatever its id. Two rows with the same id would run the action twice.
    if (id < CommandQuest::kAllQuestsIdLimit) action(*quests, id);
  }
}

}  // namespace

// Outside the unnamed namespace, so it has external linkage, unlike the helpers above.
quest::Manager* Quests() { return quest::Manager::GetInstance(); }

CommandQuest::CommandQuest() {
  // The first number is the command's index, so each must stay unique and tied to its handler. The
  // calls written out here leave 9 to 12 and 15 unset; RegisterQuestScreenCommands receives the
  // object to add its own.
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
  // Only the low 16 bits of the step are kept: 0x10005 becomes 5. The value is read once and
  // captured by copy, so each quest of a sweep gets the same step.
  const uint32_t step = static_cast<uint32_t>(thread->GetArgInt(2)) & 0xFFFFu;
  ForQuestArgument(thread, [step](quest::Manager& quests, uint32_t quest) { quests.AddQuestStep(quest, step); });
}

void CommandQuest::ScpQuestClearStep(Thread* thread) {
  const uint32_t step = static_cast<uint32_t>(thread->GetArgInt(2));
  ForQuestArgument(thread, [step](quest::Manager& quests, uint32_t quest) { quests.ClearQuestStep(quest, step); });
}

void CommandQuest::ScpQuestSetState(Thread* thread) {
  const uint32_t bits = static_cast<uint32_t>(thread->GetArgInt(2));
  ForQuestArgument(thread, [bits](quest::Manager& quests, uint32_t quest) { quests.SetQuestState(quest, bits); });
}

void CommandQuest::ScpQuestClearState(Thread* thread) {
  const uint32_t bits = static_cast<uint32_t>(thread->GetArgInt(2));
  ForQuestArgument(thread, [bits](quest::Manager& quests, uint32_t quest) { quests.ClearQuestStateBits(quest, bits); });
}

void CommandQuest::ScpQuestFail(Thread* thread) {
  // Does not go through ForQuestArgument, so kAllQuests is not spread over the quests here but
  // handed on like an ordinary id.
  if (quest::Manager* quests = Quests()) quests->FailQuest(QuestArgument(thread));
}

void CommandQuest::ScpQuestAddBonus(Thread* thread) {
  if (quest::Manager* quests = Quests()) {
    // The points are narrowed to 16 bits, so scripts must stay within -32768 to 32767; 40000 would
    // arrive as -25536.
    quests->AddBonusPoints(QuestArgument(thread), static_cast<int16_t>(thread->GetArgInt(2)));
  }
}

void CommandQuest::ScpQuestAddValue(Thread* thread) {
  if (quest::Manager* quests = Quests()) quests->AddQuestCounter(QuestArgument(thread), thread->GetArgInt(2));
}

void CommandQuest::ScpQuestTestStep(Thread* thread) {
  const quest::Manager* quests = Quests();
  const uint32_t step = static_cast<uint32_t>(thread->GetArgInt(2));
  // A missing manager gives the same 0 as a step that is not set, so the script can't tell the two
  // apart.
  thread->SetResultInt(quests != nullptr && quests->HasQuestStep(QuestArgument(thread), step) ? 1 : 0);
}

void CommandQuest::ScpQuestTestState(Thread* thread) {
  const quest::Manager* quests = Quests();
  const uint32_t bits = static_cast<uint32_t>(thread->GetArgInt(2));
  thread->SetResultInt(quests != nullptr && quests->TestQuestState(QuestArgument(thread), bits) ? 1 : 0);
}

void CommandQuest::ScpQuestGetReward(Thread* thread) {
  // The reward comes from a static function, so this query needs no manager instance.
  thread->SetResultInt(quest::Manager::GetMiraReward(QuestArgument(thread)));
}

void CommandQuest::ScpQuestGetBonus(Thread* thread) {
  const quest::Manager* quests = Quests();
  thread->SetResultInt(quests != nullptr ? quests->GetBonusPoints(QuestArgument(thread)) : 0);
}

void CommandQuest::ScpQuestIsReportPending(Thread* thread) {
  const quest::Manager* quests = Quests();
  // Reads no argument: the question is put to the manager as a whole, not about one quest.
  thread->SetResultInt(quests != nullptr && quests->HasQuestToReport() ? 1 : 0);
}

void CommandQuest::ScpQuestRefresh(Thread*) {
  if (quest::Manager* quests = Quests()) quests->RefreshQuests();
}

}  // namespace tenvo::script
