// Test help for code that runs jobs on the loading thread: hold the worker inside a job so that
// what is queued meanwhile is chosen only once it is let go, and wait until the queue has run.
#pragma once

#include <atomic>
#include <cstdint>
#include <limits>

#include "shell/shell_loading_thread.h"
#include "platform/plat_sync.h"

namespace test {

class LoadingThreadHarness {
 public:
  static constexpr float kHighest = std::numeric_limits<float>::max();
  static constexpr float kLowest = std::numeric_limits<float>::lowest();

  // A harness outlives the loading thread it holds, and is let go before that thread is joined.
  // Returns the id of the job that holds the worker, once that job is running.
  uint32_t Hold(tenvo::LoadingThread& loading) {
    gate_.Reset();
    held_.Reset();
    const uint32_t id = loading.AddJob(
        [this](bool) {
          ++holdCalls_;
          held_.Set();
          gate_.Wait();
        },
        0, kHighest);
    held_.Wait();
    return id;
  }
  void Release() { gate_.Set(); }
  // Returns once the worker has run every job queued before (only cancelled jobs outrank it).
  static void Drain(tenvo::LoadingThread& loading) {
    plat::Event done(true, false);
    loading.AddJob([&](bool) { done.Set(); }, 0, kLowest);
    done.Wait();
  }
  int HoldCalls() const { return holdCalls_.load(); }

 private:
  plat::Event gate_{true, false};
  plat::Event held_{true, false};
  std::atomic<int> holdCalls_{0};
};

}  // namespace test
