// Engine threads: the start descriptor every framework and game thread is started from, and the
// owned thread object its owner starts and later joins.
#pragma once

#include <cstdint>
#include <functional>

#include "core/text/vrx_string.h"
#include "platform/plat_thread.h"

namespace vrx {

// What callers write into the stack-size field unless they need more or less. The field is not
// applied: every thread gets the system's default stack.
inline constexpr uint32_t kThreadDefaultStackSize = 0x40000;

// A mask with one bit per logical processor. With 32 or more processors every bit is set, and
// Thread::Start takes that mask as "every processor", also beyond the 32 a mask can name.
uint32_t MakeThreadAffinityMask(uint32_t logicalProcessorCount);

// The mask for the processors this process may run on.
uint32_t GetDefaultThreadAffinityMask();

struct ThreadStartParam {
  std::function<void()> body;
  // Cut to 31 bytes when assigned; an empty name gives the thread no description.
  StaticString<32> name;
  // Bit i allows logical processor i.
  uint32_t affinityMask = GetDefaultThreadAffinityMask();
  uint32_t stackSize = kThreadDefaultStackSize;
  // plat::kThreadPriorityAboveNormal, Normal or BelowNormal; any other value means normal.
  int32_t priorityCode = plat::kThreadPriorityNormal;
  int32_t reserved = -1;
};

class Thread {
 public:
  Thread() = default;
  // Owners join before destroying the object; one still holding a thread logs the mistake and
  // joins it, so that the body never outlives what it uses.
  ~Thread();
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;

  // Starts `param.body` on a new thread with the descriptor's name, affinity and priority. The
  // object must be empty. False, with a level-3 message, when it is not, when the body is empty
  // or when the system cannot create the thread.
  bool Start(const ThreadStartParam& param);

  // Waits for the thread to end and empties the object; true at once for an empty object. A
  // thread joining itself gets false and a level-3 message instead of a deadlock.
  bool Join();

  bool IsJoinable() const { return thread_.IsJoinable(); }
  // The system's id of the thread held, 0 when empty.
  uint32_t GetId() const { return thread_.GetId(); }

 private:
  plat::Thread thread_;
};

}  // namespace vrx
