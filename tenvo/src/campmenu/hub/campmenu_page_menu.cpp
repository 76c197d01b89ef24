#include "campmenu/hub/campmenu_page_menu.h"

#include <algorithm>
#include <cmath>

#include "campmenu/hub/campmenu_camp_menu.h"
#include "core/debug/debug_print.h"
#include "core/script/script_value.h"
#include "script/manager/script_thread.h"

namespace tenvo::campmenu {
namespace {

// One note per page id, for the program's whole run.
bool gPageNotBuiltLogged[16] = {};

}  // namespace

void ForgetPageNotBuiltNotes() {
  for (bool& logged : gPageNotBuiltLogged) logged = false;
}

PageMenu::PageMenu(int32_t pageId, CampMenu* camp, int32_t closingState, const char* pageName)
    : MenuBase(pageId), camp(camp), closingState(closingState), pageName_(pageName) {
  stateMachine.user = this;
  stateMachine.states[closingState] = &StateClosing;
}

bool PageMenu::Open() {
  const uint32_t slot = static_cast<uint32_t>(menuId) & 15u;
  if (!gPageNotBuiltLogged[slot]) {
    VRX_LOG(2, kMessagePageNotBuilt, pageName_);
    gPageNotBuiltLogged[slot] = true;
  }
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
  if (IsFirstFrame()) return camp != nullptr && camp->RunOnCampMenuClose() ? CloseHook::kRunning : CloseHook::kClose;
  const script::Thread* thread = camp != nullptr ? camp->campThread : nullptr;
  if (thread == nullptr) return CloseHook::kClose;
  if (thread->GetRunState() != 0) return CloseHook::kRunning;
  return ScriptResultInt(thread->GetRegister(0)) == 0 ? CloseHook::kStay : CloseHook::kClose;
}

uint32_t PageMenu::CountOpenHubPages() const {
  if (camp == nullptr) return 0;
  uint32_t open = 0;
  for (menu::MenuBase* child : camp->GetChildren()) {
    if (!child->IsFinished()) ++open;
  }
  return open;
}

int32_t PageMenu::ScriptResultInt(uint32_t word) {
  const vrx::script::Value value(word);
  if (value.IsInt()) return value.GetInt();
  if (!value.IsFloat()) return 0;
  const float f = value.GetFloat();
  if (!std::isfinite(f)) return 0;
  return static_cast<int32_t>(std::clamp(f, -2147483520.0f, 2147483520.0f));
}

void PageMenu::StateClosing(PageMenu* self, float) { self->stateMachine.ChangeState(self->closingState + 1); }

}  // namespace tenvo::campmenu
