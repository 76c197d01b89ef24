// A spin lock on a 32-bit word (0 free, 1 held): taking it exchanges the word with 1 and gives up
// the time slice while another thread holds it; releasing stores 0. Used where a loading thread
// and the update thread share a short critical section.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/plat_thread.h"

namespace vrx {

class SpinLock {
 public:
  void Lock() {
    while (word_.exchange(1, std::memory_order_acquire) != 0) plat::YieldThread();
  }
  // Takes the lock only when it is free; never waits.
  bool TryLock() { return word_.exchange(1, std::memory_order_acquire) == 0; }
  void Unlock() { word_.store(0, std::memory_order_release); }
  bool IsHeld() const { return word_.load(std::memory_order_relaxed) != 0; }

 private:
  std::atomic<int32_t> word_{0};
};

class SpinLockGuard {
 public:
  explicit SpinLockGuard(SpinLock& lock) : lock_(lock) { lock_.Lock(); }
  ~SpinLockGuard() { lock_.Unlock(); }
  SpinLockGuard(const SpinLockGuard&) = delete;
  SpinLockGuard& operator=(const SpinLockGuard&) = delete;

 private:
  SpinLock& lock_;
};

}  // namespace vrx
