/*
 * Runs the option screen from loading its layout to closing it, as a state machine whose states
 * are static functions that get the menu as an argument. Open starts it; the layout is created
 * once loading is done, the intro clip plays while the option list is set up, and the list then
 * runs until it finishes or Close is called. Render quality slot 0 holds the live values and slot
 * 1 a copy from opening time, and the two are compared at the end to apply graphics changes once.
 */
#include "campmenu/option/campmenu_option_menu.h"

#include <new>

#include "campmenu/option/campmenu_option_link.h"
#include "campmenu/option/campmenu_option_list.h"
#include "core/debug/debug_print.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_manager.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "graphics/manager/graphics_render_quality.h"

namespace tenvo::campmenu {

OptionMenu::OptionMenu(int32_t fromTitle) : MenuBase(kMenuId), openedFromTitle(fromTitle) {
  flags = 0;
  stateMachine.user = this;
  stateMachine.states[kStateIdle] = &StateIdle;
  stateMachine.states[kStateOpen] = &StateOpen;
  stateMachine.states[kStateOpening] = &StateOpening;
  stateMachine.states[kStateRunning] = &StateRunning;
  stateMachine.states[kStateClosing] = &StateClosing;
  stateMachine.states[kStateFinished] = &StateFinished;
  stateMachine.Reset(kStateIdle);
  // A failed allocation leaves null here. The states check for it, and StateRunning then goes
  // straight to closing.
  optionList = new (std::nothrow) OptionListMenu();
}

OptionMenu::~OptionMenu() {
  // LoadResources writes layoutId: no load job may run while the menu goes.
  DetachLoadJobs();
  delete optionList;
  optionList = nullptr;
}

bool OptionMenu::Open() {
  stateMachine.ChangeState(kStateOpen);
  return true;
}

bool OptionMenu::Close() {
  const int32_t state = stateMachine.GetCurrentState();
  // The state is read before it changes below, since only a running list has its choices
  // committed.
  if (state == kStateRunning && optionList != nullptr) optionList->Commit();
  // Before the screen was up there is neither a clip to play nor anything to re-create.
  stateMachine.ChangeState(introStarted ? kStateClosing : kStateFinished);
  return true;
}

void OptionMenu::Update(float dt) { stateMachine.Update(dt); }

void OptionMenu::LoadResources() {
  vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance();
  // layoutId keeps its old value if registering fails, and StateOpen takes 0 as having no layout
  // to create.
  if (ui != nullptr && ui->RegisterLayout(kLayoutPath, kLayoutId)) layoutId = kLayoutId;
}

void OptionMenu::StateIdle(OptionMenu*, float) {}

void OptionMenu::StateOpen(OptionMenu* self, float) {
  if (!self->IsLoaded()) return;
  vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance();
  if (self->layout == nullptr && ui != nullptr && self->layoutId != 0) {
    self->layout = ui->CreateLayout(self->layoutId, kLayoutGroupMask, true);
  }
  if (self->layout == nullptr) {
    VRX_LOG(3, kMessageOptionLayoutMissing, kLayoutId);
    self->stateMachine.ChangeState(kStateFinished);
    return;
  }
  const bool title = self->openedFromTitle != 0;
  self->introClip = title ? "in" : "cover_in";
  self->outroClip = title ? "out" : "cover_out";
  self->layout->ShowAnimationClipStart(self->introClip.CStr());
  self->stateMachine.ChangeState(kStateOpening);
}

void OptionMenu::StateOpening(OptionMenu* self, float dt) {
  // The first frame starts the clip and sets up the list. Returning afterwards means the clip is
  // first polled a frame later.
  if (self->stateMachine.GetFramesInState() == 0) {
    self->introStarted = true;
    self->layout->PlayAnimationClip(self->introClip.CStr());
    if (self->optionList != nullptr) self->optionList->layoutInstance = self->layout;
    if (self->optionList != nullptr) self->optionList->Initialize(self->layout->root, self->openedFromTitle != 0, dt);
    if (graphics::RenderQuality* quality = OptionRenderQuality()) {
      // Copied before StateRunning first updates the list, so slot 1 keeps the values to compare
      // with at the end.
      quality[1] = quality[0];
      self->snapshotTaken = true;
    }
    return;
  }
  if (self->layout->IsAnimationClipPlaying(self->introClip.CStr())) return;
  self->stateMachine.ChangeState(kStateRunning);
}

void OptionMenu::StateRunning(OptionMenu* self, float dt) {
  if (self->optionList == nullptr) {
    self->stateMachine.ChangeState(kStateClosing);
    return;
  }
  self->optionList->Update(dt);
  if (self->optionList->IsFinished()) self->stateMachine.ChangeState(kStateClosing);
}

void OptionMenu::StateClosing(OptionMenu* self, float) {
  if (self->layout == nullptr) {
    self->stateMachine.ChangeState(kStateFinished);
    return;
  }
  if (self->stateMachine.GetFramesInState() == 0) {
    self->layout->PlayAnimationClip(self->outroClip.CStr());
    return;
  }
  if (self->layout->IsAnimationClipPlaying(self->outroClip.CStr())) return;
  self->stateMachine.ChangeState(kStateFinished);
}

void OptionMenu::StateFinished(OptionMenu* self, float) {
  if (!self->snapshotTaken || self->graphicsApplied) return;
  // Set before the checks below, so the comparison is made once even though this state keeps being
  // updated.
  self->graphicsApplied = true;
  const graphics::RenderQuality* quality = OptionRenderQuality();
  fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  // Equal slots mean nothing changed. Otherwise the old values are passed first and the new ones
  // second.
  if (quality == nullptr || field == nullptr || quality[0] == quality[1]) return;
  field->ApplyGraphicsOptionSettingIfChanged(quality[1], quality[0]);
}

}  // namespace tenvo::campmenu
