/*
 * Turns a GPU time into a render size, and measures that time with a ring of timers. GPUFrameTimer
 * expects Update, Begin and End in that order each frame; its last time is in seconds, the unit
 * DynamicResolution::Update takes. A time of 0 means no measurement and leaves the size alone.
 */
#include "graphics/manager/graphics_dynamic_resolution.h"

#include <algorithm>
#include <cmath>

#include "core/graphics/render_device.h"
#include "core/graphics/render_resource.h"

namespace tenvo::graphics {

// Euclid's algorithm leaves the greatest common divisor in `a`: 1920x1080 gives 120 and so the
// aspect 16:9. The minimum starts at the full size, so Update changes nothing until the minimum is
// lowered.
void DynamicResolution::Set(uint32_t width, uint32_t height) {
  baseWidth = minimumWidth = currentWidth = width;
  baseHeight = minimumHeight = currentHeight = height;
  uint32_t a = width;
  uint32_t b = height;
  while (b != 0) {
    const uint32_t rest = a % b;
    a = b;
    b = rest;
  }
  aspectWidth = a != 0 ? width / a : 0;
  aspectHeight = a != 0 ? height / a : 0;
  frameBudget = 1.0f;
}

// The width ratio scales both sides. With an application minimum of 960 out of 1920, a 960x540
// instance gets 480x270.
void DynamicResolution::MinimumFor(const DynamicResolution* application, uint32_t* width, uint32_t* height) const {
  *width = minimumWidth;
  *height = minimumHeight;
  if (application == nullptr || application == this) return;
  // Without a full size the application gives no ratio: no room below the full size.
  const float ratio = application->baseWidth != 0 ? static_cast<float>(application->minimumWidth) /
                                                        static_cast<float>(application->baseWidth)
                                                  : 1.0f;
  *width = static_cast<uint32_t>(static_cast<float>(baseWidth) * ratio);
  *height = static_cast<uint32_t>(static_cast<float>(baseHeight) * ratio);
}

void DynamicResolution::Update(double gpuSeconds, float frameRate, const DynamicResolution* application) {
  uint32_t lowestWidth = 0;
  uint32_t lowestHeight = 0;
  MinimumFor(application, &lowestWidth, &lowestHeight);
  if (lowestWidth == baseWidth && lowestHeight == baseHeight) return;
  // The negated comparisons also reject NaN, and the zero checks protect the divisions and
  // remainders below.
  if (!(gpuSeconds > 0.0) || !(frameRate > 0.0f) || baseWidth == 0 || aspectWidth == 0 || aspectHeight == 0) return;
  const double budget = static_cast<double>(frameBudget) / static_cast<double>(frameRate);
  // At 60 frames per second and a frameBudget of 1 the budget is 16.7 ms: 20 ms gives 0.83 and
  // steps down, 10 ms is capped to 1 and steps up, and 40 ms gives 0.42 and goes to the minimum.
  const double ratio = std::min(budget / gpuSeconds, 1.0);
  uint32_t width = currentWidth;
  if (ratio < 0.5 && gpuSeconds > budget) {
    width = lowestWidth;
  } else if (std::fabs(budget - gpuSeconds) < 0.1 * budget) {
    return;
  }
  const bool up = ratio >= 1.0;
  // Moves one pixel at a time until both sides are even and exact multiples of the aspect. From
  // 1920x1080 down, 1904 fails because its height 1071 is odd, and 1888x1062 is taken. The full
  // and lowest widths end the search without that test, so the loop terminates.
  for (;;) {
    if (up) {
      width = std::min(width + 1, baseWidth);
      if (width == baseWidth) break;
    } else {
      width = width > lowestWidth ? width - 1 : lowestWidth;
      if (width <= lowestWidth) break;
    }
    const float scale = static_cast<float>(width) / static_cast<float>(baseWidth);
    const auto w = static_cast<uint32_t>(scale * static_cast<float>(baseWidth));
    const auto h = static_cast<uint32_t>(scale * static_cast<float>(baseHeight));
    if (w == width && w % aspectWidth == 0 && h % aspectHeight == 0 && w % 2 == 0 && h % 2 == 0) break;
  }
  currentWidth = width;
  const auto height = static_cast<uint32_t>(static_cast<float>(width) / static_cast<float>(baseWidth) *
                                            static_cast<float>(baseHeight));
  currentHeight = std::max(std::min(height, baseHeight), lowestHeight);
}

bool GPUFrameTimer::Initialize(vrx::RenderDevice& device) {
  for (uint32_t i = 0; i < kSlotCount; ++i) {
    SetTimer(i, device.CreateGPUTimer());
    if (slots_[i].timer == nullptr) return false;
  }
  current_ = 0;
  frameCounter_ = 0;
  lastGPUTime_ = 0.0;
  return true;
}

// Ownership passes in every case, so a timer for an invalid slot is deleted at once.
void GPUFrameTimer::SetTimer(uint32_t slot, vrx::GPUTimer* timer) {
  if (slot >= kSlotCount) {
    delete timer;
    return;
  }
  delete slots_[slot].timer;
  slots_[slot] = Slot{timer, 0, false};
}

bool GPUFrameTimer::Finalize() {
  bool any = false;
  for (Slot& slot : slots_) {
    any |= slot.timer != nullptr;
    delete slot.timer;
    slot = Slot{};
  }
  begun_ = false;
  return any;
}

void GPUFrameTimer::Update(uint32_t latency) {
  bool found = false;
  uint32_t youngest = 0;
  double result = 0.0;
  for (Slot& slot : slots_) {
    if (!slot.pending || slot.timer == nullptr) continue;
    // Adding the wrap keeps the unsigned difference correct: counter 3 and frame 9998 give an age
    // of 5.
    const uint32_t age = (frameCounter_ + kFrameWrap - slot.frame) % kFrameWrap;
    // A timer that has not resolved stays pending and is tried again on the next Update.
    if (age < latency || !slot.timer->Resolve()) continue;
    // Every resolved slot is freed, even when a younger one supplies the result.
    slot.pending = false;
    if (!found || age < youngest) {
      found = true;
      youngest = age;
      result = slot.timer->GetSeconds();
    }
  }
  lastGPUTime_ = found ? result : 0.0;
  current_ = (current_ + 1) % kSlotCount;
  frameCounter_ = (frameCounter_ + 1) % kFrameWrap;
}

void GPUFrameTimer::Begin(vrx::Renderer* renderer) {
  begun_ = false;
  Slot& slot = slots_[current_];
  // A slot still waiting for its result is not restarted; that frame goes unmeasured and End does
  // nothing.
  if (slot.timer == nullptr || slot.pending || renderer == nullptr) return;
  slot.timer->Begin(renderer);
  slot.frame = frameCounter_;
  slot.pending = true;
  begun_ = true;
}

void GPUFrameTimer::End() {
  if (!begun_) return;
  // Relies on current_ being unchanged since Begin, so Update must not run between the two.
  slots_[current_].timer->End();
  begun_ = false;
}

}  // namespace tenvo::graphics
