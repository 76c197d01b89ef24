// Group 23, the quest commands: scenario scripts mark the progress steps of bracer quests, set and
// clear their state bits, fail them, add bonus points and values, and ask for rewards, bonuses and
// pending reports. The commands of the quest board and report screens and of the report voices
// are in notemenu_command_quest_screen.*. The group sits with the notebook, above the script
// runtime: the application registers it in the script manager's slot 23.
#pragma once

#include <cstdint>

#include "core/script/script_command.h"
#include "script/manager/script_thread.h"

namespace tenvo::quest {
class Manager;
}

namespace tenvo::script {

class CommandQuest : public vrx::script::command::Command<CommandQuest, Thread, 18> {
 public:
  static constexpr uint32_t kGroupId = 23;
  // The first argument of commands 0 to 3 that names every quest of the quest table's titles.
  static constexpr int32_t kAllQuests = 9998;
  // Of the title rows, the first this many are read, and only ids below kAllQuestsIdLimit taken.
  static constexpr uint32_t kAllQuestsRowLimit = 256;
  static constexpr uint32_t kAllQuestsIdLimit = 150;

  CommandQuest();

  // Entry `index` runs F, in normal runs only (the screen commands register themselves so).
  using Function = void (*)(Thread*);
  template <Function F>
  void SetCommand(uint32_t index) {
    SetHandler(index, &CommandQuest::Run<F>, vrx::script::command::CommandFlag::kNormal);
  }

 private:
  template <Function F>
  void Run(Thread* thread) {
    F(thread);
  }

  void ScpQuestAddStep(Thread* thread);
  void ScpQuestClearStep(Thread* thread);
  void ScpQuestSetState(Thread* thread);
  void ScpQuestClearState(Thread* thread);
  void ScpQuestFail(Thread* thread);
  void ScpQuestAddBonus(Thread* thread);
  void ScpQuestAddValue(Thread* thread);
  void ScpQuestTestStep(Thread* thread);
  void ScpQuestTestState(Thread* thread);
  void ScpQuestGetReward(Thread* thread);
  void ScpQuestGetBonus(Thread* thread);
  void ScpQuestIsReportPending(Thread* thread);
  void ScpQuestRefresh(Thread* thread);
};

// The quest manager both quest command files work on; null before the game has made it.
quest::Manager* Quests();

}  // namespace tenvo::script
