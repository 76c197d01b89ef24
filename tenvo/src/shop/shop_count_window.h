// The shop's number entry: a "count_window" with up to five digit cells ("num0" the ones to
// "num4", each with its shadow), a digit cursor ("cursor") and a value kept between a minimum and
// a maximum. The player moves the cursor between the digits and raises or lowers the digit under
// it. Mode 0 (the item lists) shows only the cells of its digits and fits its "base", "x" and
// "x_shadow" to them; mode 1 (the exchange rows) shows all five with the leading zeros dimmed.
#pragma once

#include <cstdint>

#include "platform/vectormath/vectormath.h"

namespace vrx::ui {
class Item;
}

namespace tenvo::shop {

class CountWindow {
 public:
  static constexpr uint32_t kModeAllDigits = 0x1;
  static constexpr uint32_t kMaxDigits = 5;
  enum Result : uint32_t { kResultNone, kResultCancelled, kResultDecided, kResultChanged };

  // Over the window's root; its position now is the window's home.
  CountWindow(vrx::ui::Item* windowRoot, uint32_t modeFlags);

  // Slides the window in at (x, y) from its home with the value, limits and digit count; false,
  // with nothing shown, for a digit count outside 1-5.
  bool Open(float x, float y, uint32_t maximum, uint32_t minimum, uint32_t initial, uint32_t digits);
  // One frame of input; the first input seen takes the frame. Nothing while inactive.
  void Update();
  // What the owner does to close it: the window fades out, its cursor hides and it stops.
  void Close();
  // The cursor over cell `digit` - 1.
  void SetDigitCursor(uint32_t digit);
  // The value into the cells; the result becomes kResultChanged.
  void ShowValue();
  // Mode 1: all five cells at 0, the upper four dimmed.
  void ClearDigits();
  // Mode 0: the base, "x" and its shadow fitted to the digit count.
  void FitToDigits();

  vrx::ui::Item* root = nullptr;
  vrx::ui::Item* cursor = nullptr;
  uint32_t value = 0;
  uint32_t digit = 1;
  uint32_t digitCount = 1;
  uint32_t minimum = 0;
  uint32_t maximum = 0;
  vmath::Vector3 home{0.0f, 0.0f, 0.0f};
  uint32_t initialValue = 0;
  uint32_t result = kResultNone;
  bool active = false;
  uint32_t modeFlags = 0;

 private:
  vrx::ui::Item* Cell(uint32_t n, bool shadow) const;
  bool IsAllDigits() const { return (modeFlags & kModeAllDigits) != 0; }
  // The input's effect on the value or the digit; true when it changed either.
  bool Step(int32_t direction);
};

// The number of decimal digits of a value (1 for 0-9).
uint32_t CountDigits(uint64_t value);

}  // namespace tenvo::shop
