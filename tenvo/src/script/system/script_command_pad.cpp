/*
 * Hands a script's five vibration arguments to the callback that the application installed in the
 * script manager; the group's single command is reached through its first virtual slot.
 */
#include "script/system/script_command_pad.h"

#include "core/debug/debug_print.h"
#include "script/manager/script_manager.h"

namespace tenvo::script {

CommandPad::CommandPad() { AddFlags(0, vrx::script::command::CommandFlag::kNormal); }

void CommandPad::VirtualCommand(uint32_t slot, Thread* thread) {
  if (slot == kFirstVirtualSlot) ScpPadVibrate(thread);
}

void CommandPad::ScpPadVibrate(Thread* thread) {
  const Manager* manager = Manager::GetInstance();
  // The callback is optional: without it the command logs a message and the script simply goes on.
  if (manager == nullptr || manager->application.vibrate == nullptr) {
    VRX_LOG(3, kMessageNoApplicationPart, "the pad vibration");
    return;
  }
  manager->application.vibrate(thread->GetArgFloat(1), thread->GetArgFloat(2), thread->GetArgFloat(3),
                               thread->GetArgFloat(4), thread->GetArgFloat(5));
}

}  // namespace tenvo::script
