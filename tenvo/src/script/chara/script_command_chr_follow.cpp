// The character group's follow commands: a chara keeps near another at an offset through its option
// controller, which these commands create, pause, resume, snap, set flags on and delete. The
// controller itself runs in the chara's update.
#include <cstdint>

#include "chara/actor/chara_actor.h"
#include "chara/motion/chara_option_controller.h"
#include "platform/vectormath/vectormath.h"
#include "script/chara/script_command_chr.h"
#include "script/manager/script_thread.h"

namespace tenvo::script {
namespace {

// The option controller of the chara argument 1 names; null when the id names none or the chara
// follows nobody.
chara::OptionController* ArgOption(const Thread* thread) {
  const chara::Actor* chara = CommandChr::ArgChara(thread, 1);
  return chara != nullptr ? chara->optionController : nullptr;
}

}  // namespace

void CommandChr::ScpChrFollowChr(Thread* thread) {
  chara::Actor* chara = ArgChara(thread, 1);
  chara::Actor* target = ArgChara(thread, 2);
  if (chara == nullptr || target == nullptr) return;
  const vmath::Vector3 offset(thread->GetArgFloat(3), thread->GetArgFloat(4), thread->GetArgFloat(5));
  chara::OptionSettings settings;
  settings.followDistance = thread->GetArgFloat(6);
  settings.minSpeed = thread->GetArgFloat(7);
  settings.maxSpeed = thread->GetArgFloat(8);
  settings.minTurnRate = thread->GetArgFloat(9);
  settings.maxTurnRate = thread->GetArgFloat(10);
  settings.fullSpeedDistance = thread->GetArgFloat(11);
  settings.easeRate = thread->GetArgFloat(12);
  settings.riseHeight = thread->GetArgFloat(13);
  settings.flags = static_cast<uint32_t>(thread->GetArgInt(14));
  chara->SetOption(target, offset, settings);
}

void CommandChr::ScpChrFollowEnd(Thread* thread) {
  chara::Actor* chara = ArgChara(thread, 1);
  if (chara == nullptr || chara->optionController == nullptr) return;
  delete chara->optionController;
  chara->optionController = nullptr;
}

void CommandChr::ScpChrFollowActive(Thread* thread) {
  if (chara::OptionController* option = ArgOption(thread)) option->SetActive(thread->GetArgInt(2) != 0);
}

void CommandChr::ScpChrFollowSnap(Thread* thread) {
  if (chara::OptionController* option = ArgOption(thread)) option->SnapToParent();
}

void CommandChr::ScpChrFollowSetFlags(Thread* thread) {
  if (chara::OptionController* option = ArgOption(thread)) {
    option->settings.flags |= static_cast<uint32_t>(thread->GetArgInt(2));
  }
}

void CommandChr::ScpChrFollowResetFlags(Thread* thread) {
  if (chara::OptionController* option = ArgOption(thread)) {
    option->settings.flags &= ~static_cast<uint32_t>(thread->GetArgInt(2));
  }
}

void CommandChr::SetFollowHandlers() {
  Bind(kFollowChr, &CommandChr::ScpChrFollowChr);
  Bind(kFollowEnd, &CommandChr::ScpChrFollowEnd);
  Bind(kFollowActive, &CommandChr::ScpChrFollowActive);
  Bind(kFollowSnap, &CommandChr::ScpChrFollowSnap);
  Bind(kFollowSetFlags, &CommandChr::ScpChrFollowSetFlags);
  Bind(kFollowResetFlags, &CommandChr::ScpChrFollowResetFlags);
}

}  // namespace tenvo::script
