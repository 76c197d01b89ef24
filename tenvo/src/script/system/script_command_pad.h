// Group 7, the pad command: scripts make the game pad vibrate through the application, which
// honours the vibration option and its strength.
#pragma once

#include <cstdint>

#include "core/script/script_command.h"
#include "script/manager/script_thread.h"

namespace tenvo::script {

class CommandPad : public vrx::script::command::Pad<CommandPad, Thread, 1> {
 public:
  CommandPad();

 protected:
  void VirtualCommand(uint32_t slot, Thread* thread) override;

 private:
  // Left and right strength, time, fade-in and fade-out; no result, no wait.
  void ScpPadVibrate(Thread* thread);
};

}  // namespace tenvo::script
