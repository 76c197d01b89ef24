/*
 * Starts a platform thread from a descriptor and joins it, logging each refusal at level 3 and
 * answering false. The wrapped platform thread is the only state, and whether it is joinable
 * decides what Start, Join and the destructor do.
 */
#include "core/thread/vrx_thread.h"

#include "core/debug/debug_print.h"

namespace vrx {
namespace {

constexpr uint32_t kAllProcessors = 0xFFFFFFFFu;

}  // namespace

uint32_t MakeThreadAffinityMask(uint32_t logicalProcessorCount) {
  // Shifting a 32-bit value by 32 is undefined, so 32 and more are answered first; 8 processors
  // give 0xFF and 0 gives an empty mask.
  if (logicalProcessorCount >= 32) return kAllProcessors;
  return (1u << logicalProcessorCount) - 1u;
}

uint32_t GetDefaultThreadAffinityMask() {
  return MakeThreadAffinityMask(plat::GetHardwareThreadCount());
}

Thread::~Thread() {
  if (thread_.IsJoinable()) {
    VRX_LOG(3, "Thread: destroyed without Join; joining thread %u", thread_.GetId());
  }
}

bool Thread::Start(const ThreadStartParam& param) {
  const char* name = param.name.CStr();
  if (thread_.IsJoinable()) {
    VRX_LOG(3, "Thread::Start(%s): the object already holds a thread", name);
    return false;
  }
  if (!param.body) {
    VRX_LOG(3, "Thread::Start(%s): no thread body", name);
    return false;
  }
  // A full 32-bit mask means every processor; the system layer names up to 64.
  const uint64_t affinity =
      param.affinityMask == kAllProcessors ? ~uint64_t{0} : uint64_t{param.affinityMask};
  if (!thread_.Start(param.body, name, affinity, param.priorityCode)) {
    VRX_LOG(3, "Thread::Start(%s): the thread could not be created", name);
    return false;
  }
  return true;
}

bool Thread::Join() {
  if (!thread_.IsJoinable()) return true;
  // Tested before the wait, which could not end otherwise; the object still holds its thread
  // afterwards.
  if (thread_.GetId() == plat::GetCurrentThreadId()) {
    VRX_LOG(3, "Thread::Join: thread %u cannot join itself", thread_.GetId());
    return false;
  }
  if (!thread_.Join()) {
    VRX_LOG(3, "Thread::Join: waiting for thread %u failed", thread_.GetId());
    return false;
  }
  return true;
}

}  // namespace vrx
