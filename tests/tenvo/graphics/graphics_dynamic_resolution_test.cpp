#include "graphics/manager/graphics_dynamic_resolution.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "core/graphics/render_resource.h"

namespace graphics_dynamic_resolution_test {
namespace {

using tenvo::graphics::DynamicResolution;
using tenvo::graphics::GPUFrameTimer;

DynamicResolution FullHd(uint32_t minimumWidth, uint32_t minimumHeight) {
  DynamicResolution record;
  record.Set(1920, 1080);
  record.minimumWidth = minimumWidth;
  record.minimumHeight = minimumHeight;
  return record;
}

TEST(DynamicResolutionTest, ShrinkingStepsThroughExactAspectSizes) {
  DynamicResolution record = FullHd(960, 540);
  EXPECT_EQ(record.aspectWidth, 16u);
  EXPECT_EQ(record.aspectHeight, 9u);
  const std::pair<uint32_t, uint32_t> expected[] = {{1888, 1062}, {1856, 1044}, {1824, 1026}};
  for (const auto& [width, height] : expected) {
    record.Update(0.020, 60.0f);  // over the 16.7 ms budget, under twice it
    EXPECT_EQ(record.currentWidth, width);
    EXPECT_EQ(record.currentHeight, height);
  }
  // Under budget it grows back one step at a time.
  record.Update(0.010, 60.0f);
  EXPECT_EQ(record.currentWidth, 1856u);
  EXPECT_EQ(record.currentHeight, 1044u);
}

TEST(DynamicResolutionTest, TheGpuTimeDecidesWhetherAndHowFarTheSizeMoves) {
  struct Case {
    const char* label;
    uint32_t minimum;  // width; height is 9/16 of it
    double gpuSeconds;
    uint32_t expectedWidth;
  };
  const Case cases[] = {
      {"over twice the budget drops to the minimum", 960, 0.040, 960},
      {"within 10 % of the budget keeps the size", 960, 0.017, 1920},
      {"no measurement keeps the size", 960, 0.0, 1920},
      {"no room below the full size keeps it", 1920, 0.040, 1920},
      {"under budget at the full size stays there", 960, 0.005, 1920},
  };
  for (const Case& c : cases) {
    DynamicResolution record = FullHd(c.minimum, c.minimum * 9 / 16);
    record.Update(c.gpuSeconds, 60.0f);
    EXPECT_EQ(record.currentWidth, c.expectedWidth) << c.label;
    EXPECT_EQ(record.currentHeight, c.expectedWidth * 9 / 16) << c.label;
  }
}

// An off-screen screen's instance steps down to its own full size times the application's
// minimum over full width; the application's own instance keeps its stored minimum.
TEST(DynamicResolutionTest, AnOffScreenInstanceTakesItsMinimumFromTheApplicationsRatio) {
  const DynamicResolution application = FullHd(960, 540);
  DynamicResolution screen;
  screen.Set(800, 600);
  uint32_t width = 0;
  uint32_t height = 0;
  screen.MinimumFor(&application, &width, &height);
  EXPECT_EQ(width, 400u);
  EXPECT_EQ(height, 300u);
  screen.MinimumFor(nullptr, &width, &height);
  EXPECT_EQ(width, 800u);  // what Set stored: no room below the full size
  // Over twice the budget it drops to that minimum at once, though its stored minimum is its
  // full size.
  screen.Update(0.040, 60.0f, &application);
  EXPECT_EQ(screen.currentWidth, 400u);
  EXPECT_EQ(screen.currentHeight, 300u);
  screen.Update(0.040, 60.0f);
  EXPECT_EQ(screen.currentWidth, 400u);  // alone it has no room to move: unchanged
  // An application without a full size gives no ratio: the screen keeps its full size.
  DynamicResolution none;
  DynamicResolution other;
  other.Set(800, 600);
  other.Update(0.040, 60.0f, &none);
  EXPECT_EQ(other.currentWidth, 800u);
}

// A timer whose result the test releases.
class FakeTimer : public vrx::GPUTimer {
 public:
  FakeTimer(std::vector<int>* log, int id) : log_(log), id_(id) {}
  void Begin(vrx::Renderer*) override { log_->push_back(id_); }
  void End() override { log_->push_back(-id_); }
  bool Resolve() override {
    if (ready) seconds_ = seconds;
    return ready;
  }
  bool ready = false;
  double seconds = 0.0;

 private:
  std::vector<int>* log_;
  int id_;
};

TEST(GPUFrameTimerTest, AResultIsReadOnlyOnceItIsOldEnoughAndTheYoungestWins) {
  std::vector<int> log;
  GPUFrameTimer ring;
  FakeTimer* timers[GPUFrameTimer::kSlotCount];
  for (uint32_t i = 0; i < GPUFrameTimer::kSlotCount; ++i) {
    timers[i] = new FakeTimer(&log, static_cast<int>(i) + 1);
    ring.SetTimer(i, timers[i]);
  }
  auto* renderer = reinterpret_cast<vrx::Renderer*>(&log);  // the fake timers never use it
  // Frames 0 to 2 begin and end slots 1 to 3.
  for (int frame = 0; frame < 3; ++frame) {
    ring.Update(3);
    ring.Begin(renderer);
    ring.End();
  }
  EXPECT_EQ(log, (std::vector<int>{2, -2, 3, -3, 4, -4}));
  for (FakeTimer* timer : timers) {
    timer->ready = true;
    timer->seconds = 0.001 * static_cast<double>(timer - timers[0] + 1);
  }
  // Slot 1 was begun two frames ago: not old enough.
  ring.Update(3);
  EXPECT_DOUBLE_EQ(ring.GetLastGPUTime(), 0.0);
  ring.Begin(renderer);
  ring.End();
  // Now it is three frames old; slots 2 to 4 are younger than the latency.
  ring.Update(3);
  EXPECT_DOUBLE_EQ(ring.GetLastGPUTime(), timers[1]->seconds);
  // With a latency of 1, slots 2 to 4 are all ready: slot 4, begun last, is the youngest.
  ring.Update(1);
  EXPECT_DOUBLE_EQ(ring.GetLastGPUTime(), timers[4]->seconds);
  // Their results are taken once.
  ring.Update(1);
  EXPECT_DOUBLE_EQ(ring.GetLastGPUTime(), 0.0);
}

TEST(GPUFrameTimerTest, ASlotStillWaitingForItsResultIsNotBegunAgain) {
  std::vector<int> log;
  GPUFrameTimer ring;
  for (uint32_t i = 0; i < GPUFrameTimer::kSlotCount; ++i) ring.SetTimer(i, new FakeTimer(&log, static_cast<int>(i) + 1));
  auto* renderer = reinterpret_cast<vrx::Renderer*>(&log);
  for (uint32_t frame = 0; frame < GPUFrameTimer::kSlotCount + 1; ++frame) {
    ring.Update(3);
    ring.Begin(renderer);
    ring.End();
  }
  // The seventh frame came back to slot 1, whose result never arrived: no begin, no end.
  EXPECT_EQ(log.size(), 2u * GPUFrameTimer::kSlotCount);
  EXPECT_TRUE(ring.Finalize());
  EXPECT_FALSE(ring.Finalize());
}

}  // namespace
}  // namespace graphics_dynamic_resolution_test
