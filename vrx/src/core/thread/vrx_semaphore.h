// The two-state semaphore with which one thread hands a single piece of work to another: it
// starts empty and holds at most one signal, so a second signal before the wait has taken the
// first fails.
#pragma once

#include "platform/plat_sync.h"

namespace vrx {

class Semaphore {
 public:
  Semaphore();
  Semaphore(const Semaphore&) = delete;
  Semaphore& operator=(const Semaphore&) = delete;

  // Adds the one signal. False, with a level-3 message, when a signal is already pending.
  bool Signal();
  // Waits, without a time-out, until a signal is pending and takes it.
  void Wait();

 private:
  plat::Semaphore semaphore_;
};

}  // namespace vrx
