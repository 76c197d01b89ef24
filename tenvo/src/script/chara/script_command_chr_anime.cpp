// The character group's animation slot commands: clips played, stopped, timed, sped up, eased and
// blended in a chara's animation slots, and the waits on a slot's clip, its frames and its loops.
// Frames count 30 to the second; slot numbers are compared unsigned, so a negative one is as bad
// as one too large.
#include <cstdint>

#include "chara/actor/chara_actor.h"
#include "chara/motion/chara_animation_controller.h"
#include "script/chara/script_command_chr.h"
#include "script/manager/script_thread.h"

namespace tenvo::script {
namespace {

constexpr float kAnimeFramesPerSecond = 30.0f;

uint32_t AnimeSlotArgument(const Thread* thread, uint32_t k) { return static_cast<uint32_t>(thread->GetArgInt(k)); }

// The animation controller of the chara argument 1 names; null for a chara that is not resolved or
// has no model.
AnimationController* AnimeControllerOf(const Thread* thread) {
  chara::Actor* chara = CommandChr::ArgChara(thread, 1);
  return chara != nullptr ? chara->animationController : nullptr;
}

// The controller when the slot is good (a bad one logged); else null.
AnimationController* AnimeSlotController(const Thread* thread, uint32_t slot) {
  AnimationController* controller = AnimeControllerOf(thread);
  return controller != nullptr && controller->GetSlot(slot) != nullptr ? controller : nullptr;
}

// One run of a wait on a slot's clip: the group's rules for the chara first; a chara without a
// model, a bad slot (logged), a slot without a clip or whose clip has stopped end the wait; else
// it lasts while `busy` holds.
template <typename Busy>
void WaitOnAnimeSlot(Thread* thread, const chara::Actor* chara, uint32_t slot, Busy busy) {
  if (CommandChr::DecideWaitByChara(thread, chara, true)) return;
  const AnimationController* controller = chara->animationController;
  if (controller == nullptr || controller->GetSlot(slot) == nullptr || !controller->IsSlotPlaying(slot)) {
    SetWaiting(thread, false);
    return;
  }
  SetWaiting(thread, busy(*controller));
}

}  // namespace

void CommandChr::ScpChrPlayAnimeClip(Thread* thread) {
  AnimationController* controller = AnimeControllerOf(thread);
  if (controller == nullptr) return;
  const char* name = thread->GetArgString(2);
  if (!controller->Play(name, thread->GetArgFloat(3), static_cast<uint32_t>(thread->GetArgInt(4)),
                        AnimeSlotArgument(thread, 5), true)) {
    thread->ScriptError(kMessageMissingClip, name);
  }
}

void CommandChr::ScpChrStopAnimeClip(Thread* thread) {
  if (AnimationController* controller = AnimeControllerOf(thread)) {
    controller->Stop(thread->GetArgFloat(2), AnimeSlotArgument(thread, 3));
  }
}

void CommandChr::ScpChrWaitAnimeClip(Thread* thread) {
  WaitOnAnimeSlot(thread, ArgChara(thread, 1), AnimeSlotArgument(thread, 2),
                  [](const AnimationController&) { return true; });
}

void CommandChr::ScpChrWaitAnimeFrame(Thread* thread) {
  const chara::Actor* chara = ArgChara(thread, 1);
  const float time = thread->GetArgFloat(2) / kAnimeFramesPerSecond;
  const uint32_t slot = AnimeSlotArgument(thread, 3);
  if (chara != nullptr && chara->animationController != nullptr && !chara->animationController->IsValidTime(slot, time)) {
    thread->ScriptError(kMessageCharaUnreachableFrame, chara->GetDisplayName(), static_cast<int>(chara->chrId));
    SetWaiting(thread, false);
    return;
  }
  WaitOnAnimeSlot(thread, chara, slot,
                  [slot, time](const AnimationController& controller) { return !controller.IsTimeReached(slot, time); });
}

void CommandChr::ScpChrWaitAnimeFrameFromEnd(Thread* thread) {
  const float frames = thread->GetArgFloat(2) / kAnimeFramesPerSecond;
  const uint32_t slot = AnimeSlotArgument(thread, 3);
  WaitOnAnimeSlot(thread, ArgChara(thread, 1), slot, [slot, frames](const AnimationController& controller) {
    return !controller.IsTimeReached(slot, controller.GetLength(slot) - frames);
  });
}

void CommandChr::ScpChrWaitAnimeLoop(Thread* thread) {
  const uint32_t slot = AnimeSlotArgument(thread, 2);
  const bool first = !IsWaiting(thread);
  WaitOnAnimeSlot(thread, ArgChara(thread, 1), slot, [thread, slot, first](const AnimationController& controller) {
    // The loop count at the start is kept in the command work word between the runs.
    const auto loops = static_cast<uint32_t>(controller.GetLoopCount(slot));
    if (first) thread->waitWord = loops;
    return first || loops == thread->waitWord;
  });
}

void CommandChr::ScpChrSetAnimeSpeed(Thread* thread) {
  const uint32_t slot = AnimeSlotArgument(thread, 3);
  if (AnimationController* controller = AnimeSlotController(thread, slot)) controller->SetSpeed(slot, thread->GetArgFloat(2));
}

void CommandChr::ScpChrSetAnimeFrame(Thread* thread) {
  const uint32_t slot = AnimeSlotArgument(thread, 3);
  if (AnimationController* controller = AnimeSlotController(thread, slot)) {
    controller->SetTime(slot, thread->GetArgFloat(2) / kAnimeFramesPerSecond);
  }
}

void CommandChr::ScpChrGetAnimeFrame(Thread* thread) {
  if (ArgChara(thread, 1) == nullptr) return;
  const uint32_t slot = AnimeSlotArgument(thread, 2);
  const AnimationController* controller = AnimeSlotController(thread, slot);
  thread->SetResultFloat(controller != nullptr ? controller->GetTime(slot) * kAnimeFramesPerSecond : 0.0f);
}

void CommandChr::ScpChrSetAnimeRate(Thread* thread) {
  const uint32_t slot = AnimeSlotArgument(thread, 3);
  if (AnimationController* controller = AnimeSlotController(thread, slot)) {
    controller->SetTime(slot, thread->GetArgFloat(2) * (controller->GetEndTime(slot) - controller->GetStartTime(slot)));
  }
}

void CommandChr::ScpChrGetAnimeRate(Thread* thread) {
  if (ArgChara(thread, 1) == nullptr) return;
  const uint32_t slot = AnimeSlotArgument(thread, 2);
  const AnimationController* controller = AnimeSlotController(thread, slot);
  const float range = controller != nullptr ? controller->GetEndTime(slot) - controller->GetStartTime(slot) : 0.0f;
  // A play range of no length has no fraction to give.
  thread->SetResultFloat(range != 0.0f ? controller->GetTime(slot) / range : 0.0f);
}

void CommandChr::ScpChrIsAnimeClipPlaying(Thread* thread) {
  if (ArgChara(thread, 1) == nullptr) return;
  const uint32_t slot = AnimeSlotArgument(thread, 3);
  const AnimationController* controller = AnimeSlotController(thread, slot);
  thread->SetResultInt(controller != nullptr && controller->IsPlaying(thread->GetArgString(2), slot) ? 1 : 0);
}

void CommandChr::ScpChrSetAnimeEasing(Thread* thread) {
  if (AnimationController* controller = AnimeControllerOf(thread)) {
    controller->SetEasingType(thread->GetArgInt(2), AnimeSlotArgument(thread, 3));
  }
}

void CommandChr::ScpChrSetAnimeAdditive(Thread* thread) {
  if (AnimationController* controller = AnimeControllerOf(thread)) {
    controller->SetAdditiveMode(thread->GetArgInt(2), AnimeSlotArgument(thread, 3));
  }
}

void CommandChr::ScpChrFadeAnimeWeight(Thread* thread) {
  const uint32_t slot = AnimeSlotArgument(thread, 4);
  if (AnimationController* controller = AnimeSlotController(thread, slot)) {
    controller->FadeWeight(slot, thread->GetArgFloat(2), thread->GetArgFloat(3));
  }
}

void CommandChr::ScpChrGetAnimeSpeed(Thread* thread) {
  const uint32_t slot = AnimeSlotArgument(thread, 2);
  const AnimationController* controller = AnimeSlotController(thread, slot);
  thread->SetResultFloat(controller != nullptr ? controller->GetSpeed(slot) : 0.0f);
}

void CommandChr::ScpChrGetAnimeLength(Thread* thread) {
  const uint32_t slot = AnimeSlotArgument(thread, 2);
  const AnimationController* controller = AnimeSlotController(thread, slot);
  thread->SetResultFloat(controller != nullptr ? controller->GetLength(slot) : 0.0f);
}

void CommandChr::ScpChrGetAnimeWeight(Thread* thread) {
  if (ArgChara(thread, 1) == nullptr) return;
  const uint32_t slot = AnimeSlotArgument(thread, 2);
  const AnimationController* controller = AnimeSlotController(thread, slot);
  thread->SetResultFloat(controller != nullptr ? controller->GetWeight(slot) : 0.0f);
}

void CommandChr::SetAnimeHandlers() {
  Bind(kSetAnimeFrame, &CommandChr::ScpChrSetAnimeFrame);
  Bind(kGetAnimeFrame, &CommandChr::ScpChrGetAnimeFrame);
  Bind(kSetAnimeRate, &CommandChr::ScpChrSetAnimeRate);
  Bind(kGetAnimeRate, &CommandChr::ScpChrGetAnimeRate);
  Bind(kIsAnimeClipPlaying, &CommandChr::ScpChrIsAnimeClipPlaying);
  Bind(kSetAnimeEasing, &CommandChr::ScpChrSetAnimeEasing);
  Bind(kSetAnimeAdditive, &CommandChr::ScpChrSetAnimeAdditive);
  Bind(kWaitAnimeLoop, &CommandChr::ScpChrWaitAnimeLoop);
  Bind(kFadeAnimeWeight, &CommandChr::ScpChrFadeAnimeWeight);
  Bind(kGetAnimeSpeed, &CommandChr::ScpChrGetAnimeSpeed);
  Bind(kGetAnimeLength, &CommandChr::ScpChrGetAnimeLength);
  Bind(kWaitAnimeFrameFromEnd, &CommandChr::ScpChrWaitAnimeFrameFromEnd);
  Bind(kGetAnimeWeight, &CommandChr::ScpChrGetAnimeWeight);
}

}  // namespace tenvo::script
