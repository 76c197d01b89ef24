// The frame driver: brings the framework's managers up in a fixed order, paces frames to a
// target rate, computes the clamped and smoothed frame time, steps the devices and platform
// services once per frame, and splits each frame between the main thread (render, compose,
// present) and the "ParallelUpdate" thread (the application's update), joined by two semaphores.
// Shut-down takes everything down again in a fixed order. The program it drives is a
// FrameworkClient.
#pragma once

#include <atomic>
#include <cstdint>

#include "core/app/framework_client.h"
#include "core/thread/vrx_semaphore.h"
#include "core/templates/vrx_singleton.h"
#include "core/thread/vrx_thread.h"
#include "platform/plat_sync.h"

namespace vrx {

class Framework : public Singleton<Framework> {
 public:
  // How the pacer spends the rest of a frame period it has to wait out: the framework clock now
  // and when the next frame is due (seconds).
  using IdleWait = void (*)(double now, double due);

  // The client outlives the framework.
  explicit Framework(FrameworkClient* client);
  // Joins the update thread if it is still running.
  ~Framework() override;
  Framework(const Framework&) = delete;
  Framework& operator=(const Framework&) = delete;

  // Once, on the main thread, after the window exists: 0, or 1 at the first failing step (logged).
  int Initialize();
  // Runs at most one frame; called whenever the main loop finds no window message. 0.
  int Update();
  // Once, on the main thread, after the loop ends, also after a failed Initialize. 0.
  int Finalize();
  // The body of the "ParallelUpdate" thread.
  void ParallelUpdateThread();

  // The thread Initialize ran on; 0 before.
  static uint32_t GetMainThreadId();

  // Rests until the next frame is due; the default sleeps to the due time less a fraction of a
  // millisecond on the clock's absolute sleep and yields for that rest. Tests replace it so that
  // nothing waits.
  void SetIdleWait(IdleWait wait) { idleWait_ = wait; }

  bool initialized = false;
  // The application is the foreground application (the window procedure keeps it).
  std::atomic<bool> active{false};
  // While set the window procedure does not apply client-size changes.
  std::atomic<bool> resizeLocked{false};
  std::atomic<bool> minimized{false};
  // Frames run also while the application is inactive.
  std::atomic<bool> runInBackground{false};
  // Framework clock at the start of the last frame.
  double lastFrameTime = 0.0;
  uint32_t fpsFrameCount = 0;
  double fpsElapsed = 0.0;
  // The frame time never exceeds 1 / minFrameRate.
  uint32_t minFrameRate = 60;
  // The pacing an application that sets no limit of its own runs at.
  static constexpr uint32_t kDefaultFrameRateLimit = 60;
  uint32_t frameRateLimit = kDefaultFrameRateLimit;
  // The rate frames are paced at: the frame-rate limit, capped by the display's refresh rate while
  // presentation waits for the display (a display that does not tell its rate, 0, leaves the limit
  // alone).
  uint32_t PacedFrameRate() const;
  // Frames of the last whole second.
  float fps = 0.0f;
  float deltaTime = 0.0f;        // the clamped frame time times timeScale
  float smoothDeltaTime = 0.0f;  // the mean of the last two, times timeScale: every update's dt
  float timeScale = 1.0f;
  float deltaHistory[2] = {};
  float averageDelta = 0.0f;
  uint32_t historyIndex = 0;
  uint32_t historyCount = 0;
  Thread parallelUpdateThread;
  std::atomic<uint32_t> parallelUpdateThreadId{0};
  Semaphore updateStartSemaphore;
  Semaphore updateDoneSemaphore;
  // Reset while the application renders, set when it is done.
  plat::Event renderEvent{false, false};
  std::atomic<bool> stopRequested{false};
  std::atomic<bool> rendering{false};
  // Every Update runs a frame and presents without waiting for the vertical blank.
  std::atomic<bool> unpaced{false};
  // Frames run one after another on a clock that advances by exactly one frame period each, as a
  // recorded input's replay needs: the same recording gives the same run on a fast or a slow
  // machine. Set at Initialize while the platform plays a recording.
  bool simulatedTime = false;
  // With simulated time, the frames still start at the frame rate on the real clock, as they
  // would without a recording (the environment asks for it to measure a played run's cost).
  bool pacedReplay = false;
  // The real time the last paced frame of a replay started at.
  double lastRealFrameTime = 0.0;

  // Since start-up: frames run, and the seconds from the start of the first to the start of the
  // last.
  uint64_t framesRun = 0;
  double runSeconds = 0.0;

 private:
  // The frame period at the current settings, seconds.
  double FramePeriod();
  void AdvanceFrameTime(double now, double elapsed, double period);
  void UpdateDevices(float dt);
  void Compose();

  FrameworkClient* client_;
  IdleWait idleWait_;
};

}  // namespace vrx
