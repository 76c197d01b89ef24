/*
 * Starts fades in the fade manager and holds the calling script thread while they run. Both wait
 * commands test the manager afresh on every run and set or clear the thread's wait to match, so a
 * missing manager releases the thread instead of holding it.
 */
#include "script/staging/script_command_fade.h"

#include "graphics/post/graphics_screen_filters.h"
#include "ui/staging/ui_fade_manager.h"

namespace tenvo::script {
namespace {

// Sets the thread's wait while `waiting`, clears it otherwise.
void FadeHold(Thread* thread, bool waiting) {
  if (waiting) {
    thread->AddRunState(vrx::script::ThreadState::kCommandWait);
  } else {
    thread->ClearRunState(vrx::script::ThreadState::kCommandWait);
  }
}

}  // namespace

CommandFade::CommandFade() {
  for (uint32_t i = 0; i < kVirtualCount; ++i) AddFlags(i, vrx::script::command::CommandFlag::kNormal);
  // Entry 2 gets a handler of its own, while the entries flagged in the loop above arrive through
  // VirtualCommand by slot.
  SetHandler(2, &CommandFade::ScpFadeWaitCapture, vrx::script::command::CommandFlag::kNormal);
}

void CommandFade::VirtualCommand(uint32_t slot, Thread* thread) {
  if (slot == kFirstVirtualSlot) ScpFadeSet(thread);
  if (slot == kFirstVirtualSlot + 1) ScpFadeWait(thread);
}

void CommandFade::ScpFadeSet(Thread* thread) {
  if (FadeManager* fades = FadeManager::GetInstance()) {
    // SetFade takes the layer first, though scripts pass it last, as argument 4.
    fades->SetFade(thread->GetArgInt(4), thread->GetArgInt(2), thread->GetArgFloat(1), thread->GetArgFloat(3));
  }
}

void CommandFade::ScpFadeWait(Thread* thread) {
  const FadeManager* fades = FadeManager::GetInstance();
  FadeHold(thread, fades != nullptr && (fades->IsCaptureFading() || fades->IsLayerFading(thread->GetArgInt(1))));
}

void CommandFade::ScpFadeWaitCapture(Thread* thread) {
  const FadeManager* fades = FadeManager::GetInstance();
  const graphics::CrossFadeRenderer* record = fades != nullptr ? fades->GetCaptureRecord() : nullptr;
  FadeHold(thread, record != nullptr && !record->captured);
}

}  // namespace tenvo::script
