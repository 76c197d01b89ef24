// Group 20, the active-voice commands: scripts request active voices by id or by trigger, move
// multi-line voices on, wait while a voice is shown and ask which voices and speakers are shown.
// Without the active-voice manager requests answer 0, queries 0 and waits do not wait.
#pragma once

#include <cstdint>

#include "core/script/script_command.h"
#include "script/manager/script_thread.h"

namespace tenvo::script {

class CommandAVoice : public vrx::script::command::Command<CommandAVoice, Thread, 6> {
 public:
  CommandAVoice();

 private:
  void ScpAVoiceRequest(Thread* thread);
  void ScpAVoiceWait(Thread* thread);
  void ScpAVoiceRequestByTrigger(Thread* thread);
  void ScpAVoiceAdvance(Thread* thread);
  void ScpAVoiceIsActive(Thread* thread);
  void ScpAVoiceIsCharaActive(Thread* thread);
};

}  // namespace tenvo::script
