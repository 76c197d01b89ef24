// Group 13, the battle commands: what battle scripts and AI files call. The AI file's functions
// register the AI's skills (33), algorithms (34) and summon table (35) into the AI of the thread's
// own chara, and set the move position an algorithm asks for (127); a battle script summons (16).
// The application registers the group with the script manager.
#pragma once

#include <cstdint>

#include "core/script/script_command.h"
#include "script/manager/script_thread.h"

namespace tenvo::battle {
class BattleAI;
}

namespace tenvo::script {

class CommandBtl : public vrx::script::command::Command<CommandBtl, Thread, 132> {
 public:
  static constexpr uint32_t kGroupId = 13;
  static constexpr uint32_t kSummon = 16;
  static constexpr uint32_t kAiSkill = 33;
  static constexpr uint32_t kAiAlgo = 34;
  static constexpr uint32_t kAiSummonEntry = 35;
  static constexpr uint32_t kSetAiPoint = 127;
  // The chara id command 16 takes for the thread's own chara summoning.
  static constexpr uint32_t kSummonSelf = 0xFFE7;

  CommandBtl();

 private:
  // The AI of the thread's own chara, or null.
  static battle::BattleAI* OwnAi(const Thread* thread);

  void ScpBtlSummon(Thread* thread);
  void ScpBtlAiSkill(Thread* thread);
  void ScpBtlAiAlgo(Thread* thread);
  void ScpBtlAiSummon(Thread* thread);
  void ScpBtlSetAiPoint(Thread* thread);
};

}  // namespace tenvo::script
