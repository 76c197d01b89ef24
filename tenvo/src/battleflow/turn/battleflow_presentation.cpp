/*
 * Shows a skill's name or a given text on the plate of one side: it fades in while the plate
 * widens, stays for a time and fades out. Show stores the content and timing and restarts the
 * machine, cutting short whatever was on display; Update then carries it through delay, opening,
 * showing and closing. The width is stepped here, while the root's alpha is started here and
 * advanced by the UI.
 */
#include "battleflow/turn/battleflow_presentation.h"

#include "core/ui/ui_item.h"
#include "core/ui/ui_text.h"
#include "core/ui/ui_window.h"

namespace tenvo::battle {
namespace {

// The first item of the name and kind in the subtrees of the root's children, in child order.
template <typename Kind>
Kind* NameWindowFind(vrx::ui::Item* root, const char* name, uint32_t typeHash) {
  if (root == nullptr) return nullptr;
  for (vrx::ui::Item* child : root->children) {
    vrx::ui::Item* item = child->Find(name, vrx::ui::kFindWholeTree, true);
    // The first item with the name settles the search: if its type differs the result is null and
    // later children are not tried. The hash test is what makes the cast valid.
    if (item != nullptr) return item->GetTypeHash() == typeHash ? static_cast<Kind*>(item) : nullptr;
  }
  return nullptr;
}

void NameWindowShow(vrx::ui::Item* item, bool shown) {
  if (item != nullptr) item->SetHidden(!shown);
}

}  // namespace

// Items the layout lacks stay null, and the code that uses them checks for that, so a partial
// layout still runs through its states.
ActionNameWindow::ActionNameWindow(vrx::ui::Item* newRoot) : root(newRoot) {
  stateMachine.user = this;
  stateMachine.states[kStateHidden] = UpdateHidden;
  stateMachine.states[kStateDelay] = UpdateDelay;
  stateMachine.states[kStateOpen] = UpdateOpen;
  stateMachine.states[kStateShowing] = UpdateShowing;
  stateMachine.states[kStateClose] = UpdateClose;
  stateMachine.Reset(kStateHidden);
  partyWindow = NameWindowFind<vrx::ui::Window>(root, "party_window", vrx::ui::kWindowTypeHash);
  enemyWindow = NameWindowFind<vrx::ui::Window>(root, "enemy_window", vrx::ui::kWindowTypeHash);
  textItem = NameWindowFind<vrx::ui::Text>(root, "text", vrx::ui::kTextTypeHash);
}

void ActionNameWindow::Show(const datatable::SkillParam* shownSkill, bool side, const char* shownText,
                            float shownDelay, float shownDuration) {
  const char* name = shownText;
  // A given text wins over the skill's name, even for a skill marked as unnamed. With neither, the
  // call returns before changing anything and the current display goes on.
  if (name == nullptr) {
    if (shownSkill == nullptr || shownSkill->name == nullptr || shownSkill->name[0] == '\0' ||
        (shownSkill->letters & kUnnamedSkill) != 0) {
      return;
    }
    name = shownSkill->name;
  }
  skill = shownSkill;
  text = name;
  playerSide = side;
  shown = true;
  ++showCount;
  NameWindowShow(partyWindow, side);
  NameWindowShow(enemyWindow, !side);
  if (textItem != nullptr) textItem->SetText(text.CStr());
  if (root != nullptr) {
    root->SetHidden(false);
    // The root is unhidden here but fully transparent, so nothing is seen during a delay.
    root->alpha.Set(0.0f);
  }
  width.Set(kClosedWidth);
  // The plate of the other side keeps the width it opened to last.
  SetPlateWidths(kClosedWidth, true);
  delay = shownDelay;
  duration = shownDuration > 0.0f ? shownDuration : kDefaultDuration;
  // A delay of 0 or less opens the plate without passing through the delay state.
  stateMachine.Reset(delay > 0.0f ? kStateDelay : kStateOpen);
}

void ActionNameWindow::Update(float dt) {
  // A window assigned over keeps running as itself.
  stateMachine.user = this;
  stateMachine.Update(dt);
  // Advanced after the step, so a state function sees the time gathered before this frame.
  stateMachine.stateCounter += dt;
}

// The requested state is checked as well, to catch a delay that has just run out but whose opening
// has not begun. A plate still in its delay is left alone.
void ActionNameWindow::CloseForSkip() {
  const int32_t current = stateMachine.GetCurrentState();
  if (current == kStateOpen || current == kStateShowing || stateMachine.GetRequestedState() == kStateOpen) {
    stateMachine.ChangeState(kStateClose);
  }
}

// The opening passes false and so widens the hidden plate too; Show passes true and narrows just
// the visible one.
void ActionNameWindow::SetPlateWidths(float value, bool shownOnly) {
  for (vrx::ui::Window* plate : {partyWindow, enemyWindow}) {
    if (plate != nullptr && (!shownOnly || !plate->IsHidden())) plate->width = value;
  }
}

void ActionNameWindow::UpdateHidden(ActionNameWindow* self, float) {
  if (self->stateMachine.GetFramesInState() == 0) NameWindowShow(self->root, false);
}

void ActionNameWindow::UpdateDelay(ActionNameWindow* self, float) {
  if (self->stateMachine.stateCounter >= self->delay) self->stateMachine.ChangeState(kStateOpen);
}

void ActionNameWindow::UpdateOpen(ActionNameWindow* self, float dt) {
  if (self->stateMachine.GetFramesInState() == 0) {
    if (self->root != nullptr) self->root->alpha.Start(1.0f, kFadeInTime, vrx::kEasingLinear);
    self->width.Start(kOpenWidth, kWidenTime, vrx::kEasingQuadraticOut);
  }
  self->width.Update(dt);
  self->SetPlateWidths(self->width.current, false);
  // The width alone decides when the opening ends; the fade-in is not waited for.
  if (self->width.IsFinished()) self->stateMachine.ChangeState(kStateShowing);
}

void ActionNameWindow::UpdateShowing(ActionNameWindow* self, float) {
  // Timed from the end of the widening, so the opening comes on top of `duration`.
  if (self->stateMachine.stateCounter > self->duration) self->stateMachine.ChangeState(kStateClose);
}

void ActionNameWindow::UpdateClose(ActionNameWindow* self, float) {
  vrx::ui::Item* root = self->root;
  if (self->stateMachine.GetFramesInState() == 0 && root != nullptr) {
    root->alpha.Start(0.0f, kCloseTime, vrx::kEasingLinear);
  }
  // A layout the UI does not step this frame (its group hidden) still lets the plate go in time:
  // the battle charas wait for it.
  if (root == nullptr || root->alpha.IsFinished() || self->stateMachine.stateCounter >= kCloseTime) {
    self->stateMachine.ChangeState(kStateHidden);
  }
}

}  // namespace tenvo::battle
