// Threads of the engine: started with a name, a CPU affinity and a priority, joined by their owner,
// plus what a thread may ask about itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace plat {

// Priority codes accepted by Thread::Start; any other value means normal.
constexpr int kThreadPriorityAboveNormal = 0;
constexpr int kThreadPriorityNormal = 1;
constexpr int kThreadPriorityBelowNormal = 2;

class Thread {
 public:
  // Longest name kept for the engine; longer names are cut on a UTF-8 character boundary.
  static constexpr size_t kMaxNameBytes = 31;

  Thread() = default;
  // Joins a thread still held, so that the body never outlives what it captured. Destroyed from
  // its own body, the object lets the thread go on detached instead.
  ~Thread();
  Thread(Thread&& other) noexcept;
  // Joins the thread this object held before taking over the other one.
  Thread& operator=(Thread&& other) noexcept;
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;

  // Runs `body` on a new thread. `affinityMask` has bit i for logical CPU i; 0, a mask naming no
  // CPU of this machine, or one naming a CPU outside the set the new thread inherits from its
  // creator leaves the affinity as inherited. Priority and affinity are applied before the body
  // runs, as far as the system allows: a refusal (no privilege to raise the priority, CPUs
  // outside the inherited set) is not a failure. Returns false when the object
  // already holds a thread, `body` is empty, or the system cannot create a thread.
  bool Start(std::function<void()> body, std::string_view name = {}, uint64_t affinityMask = 0,
             int priorityCode = kThreadPriorityNormal);

  // Waits for the thread to end and empties the object; true at once when it is empty. Called
  // from the thread itself it returns false and leaves the object as it was.
  bool Join();

  bool IsJoinable() const { return joinable_; }
  // The system's id of the thread held, 0 when empty.
  uint32_t GetId() const { return id_; }

 private:
  uint64_t handle_ = 0;
  uint32_t id_ = 0;
  bool joinable_ = false;
};

// The kernel's id of the calling thread.
uint32_t GetCurrentThreadId();

// Full name given to Thread::Start for the calling thread; empty for threads started otherwise.
std::string GetCurrentThreadName();

// Logical CPUs this process may run on (at least 1).
uint32_t GetHardwareThreadCount();

// The CPUs the calling thread may run on, bit i for logical CPU i (CPUs 0 to 63); 0 when the
// system does not say.
uint64_t GetCurrentThreadAffinity();

// Restricts the calling thread to the CPUs of `mask` (bit i for logical CPU i); threads it starts
// afterwards inherit the set. False, with nothing changed, when the mask names no CPU of this
// machine or the system refuses it.
bool SetCurrentThreadAffinity(uint64_t mask);

void YieldThread();

// The CPU time this process has used, in all and thread by thread, as the system accounts it:
// for measuring a run from inside it at chosen moments.
struct ThreadCpuTime {
  char name[16] = {};  // the thread's system name ("main" for the process's first thread)
  uint64_t nanoseconds = 0;
};
struct ProcessCpuTimes {
  static constexpr uint32_t kMaxThreads = 64;
  uint64_t processNanoseconds = 0;  // user and system time of every thread, ended ones too
  uint32_t threadCount = 0;         // the living threads, the first kMaxThreads of them
  ThreadCpuTime threads[kMaxThreads];
};
// False when the system gives no account (then `out` holds what was read).
bool ReadProcessCpuTimes(ProcessCpuTimes* out);

// Sleeps at least `milliseconds`; 0 gives up the rest of the time slice.
void SleepMilliseconds(uint32_t milliseconds);

}  // namespace plat
