// Group 4, the fade commands: scripts fade the three full-screen fade layers to black or white, or
// cross-fade from a captured frame, and wait for those fades. The fades run on in the fade
// manager; the group keeps no state.
#pragma once

#include <cstdint>

#include "core/script/script_command.h"
#include "script/manager/script_thread.h"

namespace tenvo::script {

class CommandFade : public vrx::script::command::Fade<CommandFade, Thread, 3> {
 public:
  CommandFade();

  // Entries 0 and 1, through slots 5 and 6.
  // Duration, type, value, layer: the fade manager's SetFade.
  virtual void ScpFadeSet(Thread* thread);
  // Waits while the capture fade or the layer's fade runs; a layer outside 0-2 waits for the
  // capture fade only.
  virtual void ScpFadeWait(Thread* thread);

 protected:
  void VirtualCommand(uint32_t slot, Thread* thread) override;

 private:
  // Waits while a capture record waits for its frame.
  void ScpFadeWaitCapture(Thread* thread);
};

}  // namespace tenvo::script
