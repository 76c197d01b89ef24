/*
 * Lets the player enter a number digit by digit. Open stores the limits and start value, draws the
 * cells and slides the window in; Update then turns each frame's input into a Step, a cursor move
 * or a result. Step changes the value or the selected digit, and ShowValue redraws the cells and
 * reports the change. Cancel and decide only set the result: the window stays active until the
 * owner reads it and calls Close. Digits count from 1 while cells count from 0, so digit 1 is cell
 * num0.
 */
#include "shop/shop_count_window.h"

#include <algorithm>
#include <cstdio>

#include "core/math/vrx_tween.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_mouse_action.h"
#include "shop/shop_window_common.h"
#include "sound/sound_manager.h"
#include "ui/list/ui_item_ops.h"
#include "ui/list/ui_item_size.h"
#include "ui/list/ui_list_input.h"

namespace tenvo::shop {
namespace {

constexpr int32_t kMouseLeft = 256;
constexpr int32_t kWheelUp = 289;
constexpr int32_t kWheelDown = 290;
constexpr float kSlideIn = 20.0f;
constexpr float kSlideTime = 0.15f;
constexpr float kCountFadeTime = 0.1f;
constexpr float kBaseWidth = 95.0f;
constexpr float kDigitWidth = 20.0f;
constexpr float kCrossX = 75.0f;
constexpr ui::Rgb kDimmed{150, 150, 150};

enum Step : int32_t { kStepUp, kStepRight, kStepDown, kStepLeft };

bool Held(int32_t code) { return (ui::ReadPadCode(code) & ui::kKeyHeld) != 0; }

uint32_t PowerOfTen(uint32_t n) {
  uint32_t power = 1;
  for (uint32_t i = 0; i < n; ++i) power *= 10;
  return power;
}

}  // namespace

// Divides by ten until one digit is left: 950 goes to 95 and then 9, giving 3. Zero gives 1, which
// keeps the count valid for Open.
uint32_t CountDigits(uint64_t value) {
  uint32_t digits = 1;
  for (; value >= 10; value /= 10) ++digits;
  return digits;
}

CountWindow::CountWindow(vrx::ui::Item* windowRoot, uint32_t flags) : root(windowRoot), modeFlags(flags) {
  cursor = ui::FindChildItem(root, "cursor");
  // Taken once, before any slide, so repeated openings measure from the same place instead of
  // drifting.
  home = ui::ItemPosition(root);
}

vrx::ui::Item* CountWindow::Cell(uint32_t n, bool shadow) const {
  char name[16];
  std::snprintf(name, sizeof(name), shadow ? "num%u_shadow" : "num%u", n);
  return ui::FindItemBelow(root, name);
}

bool CountWindow::Open(float x, float y, uint32_t newMaximum, uint32_t newMinimum, uint32_t initial, uint32_t digits) {
  // Also refuses a null root. Nothing has been changed yet at this point, so a refused call leaves
  // the window as it was.
  if (digits < 1 || digits > kMaxDigits || root == nullptr) return false;
  if (IsAllDigits()) {
    ClearDigits();
  } else {
    // Hides all five cells first, since ShowValue only shows the ones in use; otherwise cells from
    // a longer earlier number would remain.
    for (uint32_t n = 0; n < kMaxDigits; ++n) {
      ui::ShowItem(Cell(n, false), false);
      ui::ShowItem(Cell(n, true), false);
    }
  }
  ui::ShowItem(cursor, true);
  const vmath::Vector3 target(x + home.x, y + home.y, 0.0f);
  root->translation.Set(vmath::Vector3(target.x - kSlideIn, target.y, target.z));
  root->StartTranslation(target, kSlideTime, vrx::kEasingQuadraticOut);
  maximum = newMaximum;
  minimum = newMinimum;
  digitCount = digits;
  // The start value is stored as given, so the caller has to pass one that lies within the limits.
  value = initial;
  initialValue = initial;
  digit = 1;
  // Needs the new digit count, so it comes after the assignments above.
  if (!IsAllDigits()) FitToDigits();
  ShowValue();
  SetDigitCursor(1);
  ui::FadeItem(root, 1.0f, kCountFadeTime, vrx::kEasingLinear);
  active = true;
  // Must follow ShowValue, which sets the result to changed; set earlier, a fresh window would
  // report a change nobody made.
  result = kResultNone;
  return true;
}

void CountWindow::Close() {
  ui::FadeItem(root, 0.0f, kCountFadeTime, vrx::kEasingLinear);
  ui::ShowItem(cursor, false);
  active = false;
}

// Moves only the cursor's picture; callers set the digit field themselves.
void CountWindow::SetDigitCursor(uint32_t newDigit) {
  vrx::ui::Item* cell = newDigit >= 1 ? Cell(newDigit - 1, false) : nullptr;
  if (cell == nullptr || cursor == nullptr) return;
  cursor->translation.Set(vmath::Vector3(ui::ItemPosition(cell).x, ui::ItemPosition(cursor).y, 0.0f));
}

void CountWindow::ShowValue() {
  for (uint32_t n = 0; n < digitCount; ++n) {
    // Picks one decimal place: for 305, cells 0, 1 and 2 show 5, 0 and 3.
    const int64_t shown = (value / PowerOfTen(n)) % 10;
    for (bool shadow : {false, true}) {
      ui::ShowItem(Cell(n, shadow), true);
      ui::SetItemNumber(Cell(n, shadow), shown);
    }
    // The ones keep the layout's colour; a zero above every significant digit is dimmed.
    if (IsAllDigits() && n >= 1) ui::SetItemColor(Cell(n, false), value / PowerOfTen(n) != 0 ? kColorPlain : kDimmed);
  }
  result = kResultChanged;
}

void CountWindow::ClearDigits() {
  for (uint32_t n = 0; n < kMaxDigits; ++n) {
    for (bool shadow : {false, true}) {
      ui::ShowItem(Cell(n, shadow), true);
      ui::SetItemNumber(Cell(n, shadow), 0);
    }
    if (n >= 1) ui::SetItemColor(Cell(n, false), kDimmed);
  }
}

void CountWindow::FitToDigits() {
  vrx::ui::Item* base = ui::FindItemBelow(root, "base");
  vrx::ui::Item* cross = ui::FindItemBelow(root, "x");
  vrx::ui::Item* crossShadow = ui::FindItemBelow(root, "x_shadow");
  if (base == nullptr || cross == nullptr || crossShadow == nullptr) return;
  // Each digit after the first adds 20: with three digits the base is 95 + 40 = 135 wide, and the
  // cross moves left to 35 with its shadow at 36.
  const float extra = kDigitWidth * static_cast<float>(digitCount - 1);
  ui::ResizeItem(base, kBaseWidth + extra, -1.0f);
  ui::PlaceItemX(cross, kCrossX - extra);
  ui::PlaceItemX(crossShadow, kCrossX + 1.0f - extra);
}

bool CountWindow::Step(int32_t direction) {
  // The selected digit sets the step: digit 1 steps by 1, digit 3 by 100.
  const uint32_t step = PowerOfTen(digit - 1);
  switch (direction) {
    case kStepRight:
      if (digit > 1) {
        --digit;
        SetDigitCursor(digit);
        return true;
      }
      // Right on the ones digit has no further cell to go to, so it jumps to the minimum; left on
      // the highest digit jumps to the maximum in the same way. False means nothing changed, and
      // Update then plays no sound.
      if (value <= minimum) return false;
      value = minimum;
      break;
    case kStepLeft:
      if (digit < digitCount) {
        ++digit;
        SetDigitCursor(digit);
        return true;
      }
      if (value >= maximum) return false;
      value = maximum;
      break;
    case kStepUp:
      if (value >= maximum) return false;
      // Added in 64 bits and cut to the maximum: 95 plus 10 with a maximum of 99 gives 99, and a
      // value near the 32-bit limit does not wrap.
      value = static_cast<uint32_t>(std::min<uint64_t>(uint64_t{value} + step, maximum));
      break;
    default:
      if (value <= minimum) return false;
      value = value > step ? value - step : minimum;
      break;
  }
  ShowValue();
  return true;
}

void CountWindow::Update() {
  if (!active) return;
  if (IsPressed(ui::ReadMenuCancel())) {
    sound::PlaySE(kSeCancel);
    result = kResultCancelled;
    return;
  }
  int32_t direction = -1;
  if (IsRepeatPulse(kDirectionRight)) {
    direction = kStepRight;
  } else if (IsRepeatPulse(kDirectionLeft)) {
    direction = kStepLeft;
  } else if (IsRepeatPulse(kDirectionUp) || Held(kWheelUp)) {
    direction = kStepUp;
  } else if (IsRepeatPulse(kDirectionDown) || Held(kWheelDown)) {
    direction = kStepDown;
  }
  // A direction uses up the frame even when Step changes nothing, so a confirm pressed in the same
  // frame is not read.
  if (direction >= 0) {
    if (Step(direction)) sound::PlaySE(kSeCursor);
    return;
  }
  // The left button is not tested against the window's area, so a click elsewhere decides too.
  if (IsPressed(ui::ReadPadCode(kMouseLeft)) || IsPressed(ui::ReadAction(kConfirmAction))) {
    sound::PlaySE(kSeDecide);
    result = kResultDecided;
    return;
  }
  int32_t hit = -1;
  const uint32_t pointer = ui::ReadPointerAt(root, &hit);
  // Only a moving pointer selects a digit, so a resting one does not undo the keys. The hit is a
  // cell index: 2 selects digit 3, and cells past the digit count are ignored.
  if ((pointer & vrx::ui::kMouseMoved) != 0 && hit >= 0 && static_cast<uint32_t>(hit) + 1 != digit &&
      static_cast<uint32_t>(hit) < digitCount) {
    digit = static_cast<uint32_t>(hit) + 1;
    SetDigitCursor(digit);
    sound::PlaySE(kSeCursor);
  }
}

}  // namespace tenvo::shop
