// Group 26, the mini-game commands: starting a mini-game of the mini-game manager with the values
// a script gives, and waiting for its end. The group sits with the games above the script runtime;
// the application registers it.
#pragma once

#include <cstdint>

#include "core/script/script_command.h"
#include "script/manager/script_thread.h"

namespace tenvo::script {

class CommandMinigame : public vrx::script::command::Command<CommandMinigame, Thread, 2> {
 public:
  static constexpr uint32_t kGroupId = 26;

  CommandMinigame();

 private:
  void ScpMinigameStart(Thread* thread);
  void ScpMinigameWait(Thread* thread);
};

}  // namespace tenvo::script
