/*
 * Runs a yes/no window as a small state machine. Open fills in the texts, StateOpen fades the
 * window in and resets the choice, StateInput takes one input per update, and Answer stores the
 * result and moves on to StateClose. StateClose fades the window out, clears the result and goes
 * back to idle, so an owner has to read the result before that state's first frame runs. The
 * finished flag outlives it and stays true until the next StateOpen.
 */
#include "shop/shop_check_window.h"

#include "core/math/vrx_math.h"
#include "core/math/vrx_tween.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_mouse_action.h"
#include "core/ui/ui_sprite.h"
#include "shop/shop_window_common.h"
#include "sound/sound_manager.h"
#include "ui/list/ui_item_ops.h"
#include "ui/list/ui_list_input.h"

namespace tenvo::shop {
namespace {

constexpr float kCheckOpenTime = 0.15f;
constexpr float kCheckCloseTime = 0.2f;
constexpr float kWipeTime = 0.2f;
constexpr float kMarkY[2] = {158.0f, 212.0f};
constexpr float kCursorY[2] = {195.0f, 250.0f};

// The yes labels by kind; 0 and 1 both buy.
constexpr const char* kYesLabels[] = {"TXT_SHOP_BUY_YES",       "TXT_SHOP_BUY_YES",   "TXT_SHOP_SELL_YES",
                                      "TXT_SHOP_CREATE_YES",    "TXT_SHOP_CUSTOMIZE_YES", "TXT_SHOP_TRADE_YES"};
constexpr int32_t kKindCount = static_cast<int32_t>(sizeof(kYesLabels) / sizeof(kYesLabels[0]));

// Looks at the moved bit, so a pointer resting on a row does not pull the choice back after the
// keys changed it.
bool Hovered(vrx::ui::Item* item) {
  const ui::ListPointer& pointer = ui::GetListPointer();
  return item != nullptr && pointer.IsActive() && (pointer.GetItemState(item) & vrx::ui::kMouseMoved) != 0;
}

}  // namespace

CheckWindow::CheckWindow(Menu* owner, vrx::ui::Item* windowRoot) : screen(owner), root(windowRoot) {
  stateMachine.user = this;
  stateMachine.states[kStateOpen] = &StateOpen;
  stateMachine.states[kStateInput] = &StateInput;
  stateMachine.states[kStateClose] = &StateClose;
  checkMark = ui::FindChildItem(root, "check_mark");
  cursor = ui::FindChildItem(root, "cursor");
  checkText = ui::FindChildItem(root, "check_text");
  yesText = ui::FindChildItem(root, "select_text_0");
  noText = ui::FindChildItem(root, "select_text_1");
  yesBox = ui::FindItemBelow(root, "check_box_00");
  noBox = ui::FindItemBelow(root, "check_box_01");
}

void CheckWindow::Open(int32_t kind, const char* question) {
  ui::SetItemText(checkText, question != nullptr ? question : "");
  // Kinds 0 to 5 index the label table; a kind such as -1 or 6 passes a null key instead of
  // reading outside it.
  ui::SetKeyText(yesText, kind >= 0 && kind < kKindCount ? kYesLabels[kind] : nullptr);
  ui::SetKeyText(noText, "TXT_SHOP_SELECT_NO");
  stateMachine.ChangeState(kStateOpen);
}

void CheckWindow::Update(float dt) { stateMachine.Update(dt); }

void CheckWindow::MarkChoice() {
  const int32_t row = choice ? 0 : 1;
  ui::PlaceItemY(checkMark, kMarkY[row]);
  ui::PlaceItemY(cursor, kCursorY[row]);
  if (vrx::ui::Sprite* mark = ui::AsSprite(checkMark)) {
    // The mark's width restarts at 0 and grows to full over 0.2 s, so it wipes in again each time
    // the choice moves.
    mark->textureScale.Set(vrx::Vector2{0.0f, 1.0f});
    mark->textureScale.Start(vrx::Vector2{1.0f, 1.0f}, kWipeTime, vrx::kEasingQuadraticOut);
  }
}

void CheckWindow::Choose(bool yes) {
  choice = yes;
  MarkChoice();
  sound::PlaySE(kSeCursor);
}

void CheckWindow::Answer(int32_t answer, int32_t sound) {
  finished = true;
  result = answer;
  sound::PlaySE(sound);
  stateMachine.ChangeState(kStateClose);
}

void CheckWindow::StateOpen(CheckWindow* self, float) {
  // Frame 0 only sets up, with yes chosen again on each opening; a later frame turns input on.
  if (self->stateMachine.GetFramesInState() == 0) {
    ui::FadeItem(self->root, 1.0f, kCheckOpenTime, vrx::kEasingLinear);
    self->choice = true;
    self->finished = false;
    self->result = kResultNone;
    self->MarkChoice();
    return;
  }
  self->inputOn = true;
  self->stateMachine.ChangeState(kStateInput);
}

void CheckWindow::StateInput(CheckWindow* self, float) {
  if (!self->inputOn) return;
  // The order of the tests is the priority: cancel comes first and answers no whichever row is
  // marked, and the pointer comes last.
  if (IsPressed(ui::ReadMenuCancel())) {
    self->Answer(kResultNo, kSeCancel);
  } else if (IsRepeatPulse(kDirectionUp) || IsRepeatPulse(kDirectionDown)) {
    // With two rows, up and down both mean the other row.
    self->Choose(!self->choice);
  } else if (IsPressed(ui::ReadAction(kConfirmAction))) {
    self->Answer(self->choice ? kResultYes : kResultNo, self->choice ? kSeDecide : kSeCancel);
  } else if (!self->choice && Hovered(self->yesBox)) {
    self->Choose(true);
  } else if (self->choice && Hovered(self->noBox)) {
    self->Choose(false);
  }
}

void CheckWindow::StateClose(CheckWindow* self, float) {
  if (self->stateMachine.GetFramesInState() != 0) return;
  ui::FadeItem(self->root, 0.0f, kCheckCloseTime, vrx::kEasingLinear);
  self->inputOn = false;
  self->result = kResultNone;
  self->stateMachine.Reset(kStateIdle);
}

}  // namespace tenvo::shop
