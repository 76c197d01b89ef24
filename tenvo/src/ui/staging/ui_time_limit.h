// The time-limit display of timed events and mini-games: minutes, seconds and hundredths counting
// down on layout 92 ("layout/time_limit.lay", registered on the loading thread when a controller
// is made), an alert clip below a threshold and the time-up query. The game UI manager holds at
// most one controller, steps it and deletes it once closed.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "core/templates/vrx_state_machine.h"

namespace vrx::ui {
class Layout;
class Text;
}  // namespace vrx::ui

namespace tenvo::ui {

class TimeLimitController {
 public:
  enum State : int32_t {
    kNone = 0,
    kLoading = 1,
    kShown = 2,
    kReserved = 3,
    kClosing = 4,
    kClosed = 5,
    kStateCount = 6
  };
  static constexpr int32_t kLayoutId = 92;
  static constexpr const char* kLayoutPath = "layout/time_limit.lay";
  static constexpr uint32_t kLayoutGroups = 0x1;
  static constexpr uint32_t kJobGroupMask = 8;
  static constexpr float kJobPriority = 10010.0f;
  static constexpr float kFadeSeconds = 0.2f;

  struct Display {
    vrx::ui::Layout* layout = nullptr;
    float remaining = 0.0f;
    float threshold = 0.0f;
    vrx::ui::Text* minute = nullptr;
    vrx::ui::Text* second = nullptr;
    vrx::ui::Text* millisecond = nullptr;
    int32_t alertClip = -1;
    bool paused = false;
  };

  // Loads from the next step on.
  TimeLimitController();
  // Releases the instance and unregisters layout 92; a registration still queued is cancelled.
  ~TimeLimitController();
  TimeLimitController(const TimeLimitController&) = delete;
  TimeLimitController& operator=(const TimeLimitController&) = delete;

  // Sets the time and threshold, lets the time run, rewinds the alert, shows the digits, places
  // the display at once and fades it in.
  void Start(float time, float threshold, float x, float y);
  void Pause() { display_.paused = true; }
  void Close();
  // The state step, then the countdown once loaded.
  void Update(float dt);
  // Counts down by dt unless paused and shows the digits; below the threshold the alert plays.
  void UpdateCountdown(float dt);
  bool IsTimeUp() const { return display_.remaining <= 0.0f; }

  int32_t GetState() const { return machine_.GetCurrentState(); }
  // Loading, and not about to leave the load.
  bool IsLoading() const { return machine_.GetRequestedState() == kLoading; }
  bool IsClosed() const { return GetState() == kClosed; }
  const Display& GetDisplay() const { return display_; }

 private:
  static void StateLoad(TimeLimitController* self, float dt);
  static void StateClose(TimeLimitController* self, float dt);
  // False when the instance cannot be made.
  bool SetupLayout();

  vrx::StateMachine<TimeLimitController, kStateCount> machine_;
  Display display_;
  // Set by the registration job; shared so that a job that outlives the controller stays safe.
  std::shared_ptr<std::atomic<uint8_t>> loaded_;
  uint32_t jobId_ = 0;
};

}  // namespace tenvo::ui
