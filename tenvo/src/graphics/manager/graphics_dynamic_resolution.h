// GPU frame timing and dynamic resolution. The frame timer measures each frame's GPU time with a
// ring of six device timers and reads a measurement back once it is some frames old, so the
// CPU never waits for the GPU. The resolution record steps the render width (and with it the
// height) down while the measured time exceeds the frame budget and back up while it is below,
// keeping the aspect ratio exact; the application applies it as its render scale.
#pragma once

#include <cstdint>

namespace vrx {
class GPUTimer;
class RenderDevice;
class Renderer;
}  // namespace vrx

namespace tenvo::graphics {

struct DynamicResolution {
  uint32_t baseWidth = 0;  // the full size
  uint32_t baseHeight = 0;
  uint32_t minimumWidth = 0;
  uint32_t minimumHeight = 0;
  uint32_t currentWidth = 0;
  uint32_t currentHeight = 0;
  uint32_t aspectWidth = 0;  // the full size divided by its greatest common divisor
  uint32_t aspectHeight = 0;
  float frameBudget = 1.0f;

  // Full, minimum and current size, and the reduced aspect ratio.
  void Set(uint32_t width, uint32_t height);
  // One step from the frame's GPU time (seconds; nothing while it is 0) at the frame rate: down
  // by one exact-aspect size while over budget (at once to the minimum when over twice the
  // budget), up while under, unchanged within 10 % of the budget. An instance other than the
  // application's own (`application`, null for the application's) takes as its minimum its full
  // size times the application's minimum width over full width; its stored minimum is unused.
  void Update(double gpuSeconds, float frameRate, const DynamicResolution* application = nullptr);
  // The minimum this instance steps down to (see Update).
  void MinimumFor(const DynamicResolution* application, uint32_t* width, uint32_t* height) const;
};

class GPUFrameTimer {
 public:
  static constexpr uint32_t kSlotCount = 6;
  static constexpr uint32_t kFrameWrap = 10000;

  GPUFrameTimer() = default;
  ~GPUFrameTimer() { Finalize(); }
  GPUFrameTimer(const GPUFrameTimer&) = delete;
  GPUFrameTimer& operator=(const GPUFrameTimer&) = delete;

  // The six timers; false when the device cannot make one.
  bool Initialize(vrx::RenderDevice& device);
  // Takes `timer` as the slot's timer (owned).
  void SetTimer(uint32_t slot, vrx::GPUTimer* timer);
  // Deletes the timers; false when there were none.
  bool Finalize();
  bool HasTimers() const { return slots_[0].timer != nullptr; }

  // Once per frame before Begin: takes the results of the timers begun at least `latency` frames
  // ago; the youngest is the last GPU time (0 when none is ready). Then moves to the next slot.
  void Update(uint32_t latency);
  // Begins the current slot's timer unless it still waits for its result.
  void Begin(vrx::Renderer* renderer);
  // Ends the timer Begin started this frame.
  void End();
  double GetLastGPUTime() const { return lastGPUTime_; }
  uint32_t GetCurrentSlot() const { return current_; }

 private:
  struct Slot {
    vrx::GPUTimer* timer = nullptr;
    uint32_t frame = 0;
    bool pending = false;
  };
  Slot slots_[kSlotCount];
  uint32_t current_ = 0;
  uint32_t frameCounter_ = 0;
  double lastGPUTime_ = 0.0;
  bool begun_ = false;
};

}  // namespace tenvo::graphics
