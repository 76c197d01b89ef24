/*
 * Wraps the platform semaphore with an initial count of 0 and a maximum of 1.
 */
#include "core/thread/vrx_semaphore.h"

#include "core/debug/debug_print.h"

namespace vrx {

Semaphore::Semaphore() : semaphore_(0, 1) {}

bool Semaphore::Signal() {
  if (semaphore_.Signal(1)) return true;
  VRX_LOG(3, "Semaphore::Signal()に失敗しました");
  return false;
}

void Semaphore::Wait() { semaphore_.Wait(); }

}  // namespace vrx
