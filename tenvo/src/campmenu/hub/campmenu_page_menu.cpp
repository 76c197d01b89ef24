/*
 * Runs a camp page as a state machine that closes in two steps. Close enters the closing state,
 * whose default handler moves on to the state after it, and IsFinished reports that last one. A
 * page asks PollCloseHook from one state, frame after frame, to learn whether it may close.
 */
#include "campmenu/hub/campmenu_page_menu.h"

#include "campmenu/hub/campmenu_camp_menu.h"
#include "script/manager/script_thread.h"

namespace tenvo::campmenu {

PageMenu::PageMenu(int32_t pageId, CampMenu* camp, int32_t closingState, const char* pageName)
    : MenuBase(pageId), camp(camp), closingState(closingState), pageName(pageName) {
  stateMachine.user = this;
  // The state after this one is used too, so closingState can be at most kMaxStates - 2, which is
  // 39.
  stateMachine.states[closingState] = &StateClosing;
}

bool PageMenu::Open() {
  stateMachine.Reset(GetOpenState());
  return true;
}

bool PageMenu::Close() {
  stateMachine.ChangeState(closingState);
  return true;
}

void PageMenu::Update(float dt) {
  stateMachine.Update(dt);
  stateMachine.stateCounter += dt;
}

PageMenu::CloseHook PageMenu::PollCloseHook() {
  // The hook starts on frame 0 alone; later frames just read the thread, so polling must begin on
  // the calling state's first frame.
  if (IsFirstFrame()) return camp != nullptr && camp->RunOnCampMenuClose() ? CloseHook::kRunning : CloseHook::kClose;
  const script::Thread* thread = camp != nullptr ? camp->campThread : nullptr;
  if (thread == nullptr) return CloseHook::kClose;
  if (thread->GetRunState() != 0) return CloseHook::kRunning;
  // Register 0 is read only after the run state has dropped to 0, when the result is final.
  return ScriptResultInt(thread->GetRegister(0)) == 0 ? CloseHook::kStay : CloseHook::kClose;
}

uint32_t PageMenu::CountOpenHubPages() const { return camp != nullptr ? camp->CountOpenPages() : 0; }

void PageMenu::StateWaitCampScript(PageMenu* self, float) {
  if (self->camp != nullptr && self->camp->IsCampScriptRunning()) return;
  // Popping returns to the state below, so this wait must be pushed, not changed to.
  self->stateMachine.PopState();
}

void PageMenu::StateClosing(PageMenu* self, float) { self->stateMachine.ChangeState(self->closingState + 1); }

}  // namespace tenvo::campmenu
