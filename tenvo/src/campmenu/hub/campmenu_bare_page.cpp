/*
 * Runs a page that has no content of its own: it plays the hub's gear clips, runs the open and
 * close scripts and waits for cancel. Open and Close reset the state machine, and the handlers
 * move it from opening to main and on to closing. Scripts run as pushed states above main, so
 * ending one returns there.
 */
#include "campmenu/hub/campmenu_bare_page.h"

#include "campmenu/hub/campmenu_camp_menu.h"
#include "core/debug/debug_print.h"
#include "core/ui/ui_layout.h"
#include "script/manager/script_thread.h"
#include "sound/sound_manager.h"
#include "ui/list/ui_list_input.h"

namespace tenvo::campmenu {
namespace {

constexpr int32_t kBareSeCancelled = 10001;

// One note per page id, for the program's whole run.
bool gBarePageLogged[16] = {};

}  // namespace

void ForgetPageNotBuiltNotes() {
  // After this, each page's next Open logs its note again.
  for (bool& logged : gBarePageLogged) logged = false;
}

BarePage::BarePage(int32_t pageId, CampMenu* hub, int32_t closingState, const char* pageName, int32_t openHookTab)
    : PageMenu(pageId, hub, closingState, pageName), openHookTab_(openHookTab) {
  stateMachine.states[kStateOpen] = &StateOpen;
  stateMachine.states[kStateOpenScript] = &StateWaitCampScript;
  stateMachine.states[kStateMain] = &StateMain;
  stateMachine.states[kStateCloseScript] = &StateCloseScript;
  // The closing state is chosen by the caller and registered last, so it must differ from the four
  // states above or it would replace one of them.
  stateMachine.states[closingState] = &StateClose;
}

bool BarePage::Open() {
  // The mask keeps the index within the 16 flags; ids 1 and 17 would share one.
  const uint32_t slot = static_cast<uint32_t>(menuId) & 15u;
  if (!gBarePageLogged[slot]) {
    VRX_LOG(2, kMessagePageNotBuilt, pageName);
    gBarePageLogged[slot] = true;
  }
  stateMachine.Reset(kStateOpen);
  return true;
}

bool BarePage::Close() {
  // From a pushed state too: the close runs on the bottom level.
  stateMachine.Reset(closingState);
  return true;
}

void BarePage::PlayHubClip(const char* clip) {
  vrx::ui::Layout* hubLayout = camp != nullptr ? camp->GetLayout() : nullptr;
  if (hubLayout != nullptr) hubLayout->PlayAnimationClip(clip);
}

void BarePage::StateOpen(PageMenu* base, float) {
  auto* self = static_cast<BarePage*>(base);
  // The clip starts at once, even though the state may then wait several frames for the other
  // page.
  if (self->IsFirstFrame()) self->PlayHubClip("gear_in");
  // The page the hub left (the top page) fades out first.
  if (self->CountOpenHubPages() != 1) return;
  // Main is entered before the script state is pushed, so that popping the script lands in main.
  self->stateMachine.ChangeState(kStateMain);
  if (self->camp != nullptr && self->camp->RunOnCampMenuOpen(self->openHookTab_)) {
    self->stateMachine.PushState(kStateOpenScript);
  }
}

void BarePage::StateMain(PageMenu* base, float) {
  auto* self = static_cast<BarePage*>(base);
  if ((ui::ReadMenuCancel() & ui::kKeyPressed) == 0) return;
  // Pushed rather than changed to, because the script may refuse the close and main must still lie
  // underneath.
  self->stateMachine.PushState(kStateCloseScript);
  sound::PlaySE(kBareSeCancelled);
}

void BarePage::StateCloseScript(PageMenu* base, float) {
  auto* self = static_cast<BarePage*>(base);
  switch (self->PollCloseHook()) {
    case CloseHook::kRunning: return;
    // Reset drops the pushed level as well, whereas a refusal only pops it and leaves the page
    // running.
    case CloseHook::kClose: self->stateMachine.Reset(self->closingState); return;
    case CloseHook::kStay: self->stateMachine.PopState(); return;
  }
}

void BarePage::StateClose(PageMenu* base, float) {
  auto* self = static_cast<BarePage*>(base);
  // The state is left in the same call, so the clip is started once and the page does not wait for
  // it to end.
  self->PlayHubClip("gear_out");
  self->stateMachine.ChangeState(self->closingState + 1);
}

}  // namespace tenvo::campmenu
