#include "platform/plat_thread.h"

#include <dirent.h>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <utility>

namespace plat {
namespace {

// Linux keeps at most this many bytes of a thread's name (plus the terminator).
constexpr size_t kSystemNameBytes = 15;

// Nice steps between the priority codes. One step is only ~10% of CPU share under the Linux
// scheduler; five make above/below normal noticeable, as they are on the system the engine
// was written for.
constexpr int kPriorityNiceStep = 5;

thread_local std::string t_engineName;

static_assert(sizeof(pthread_t) <= sizeof(uint64_t), "the handle must fit the Thread object");

uint64_t HandleToBits(pthread_t handle) {
  uint64_t bits = 0;
  std::memcpy(&bits, &handle, sizeof(handle));
  return bits;
}

pthread_t BitsToHandle(uint64_t bits) {
  pthread_t handle;
  std::memcpy(&handle, &bits, sizeof(handle));
  return handle;
}

// Length of the longest prefix of `text` within `maxBytes` that does not split a character.
size_t Utf8PrefixLength(std::string_view text, size_t maxBytes) {
  if (text.size() <= maxBytes) return text.size();
  size_t length = maxBytes;
  while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80) --length;
  return length;
}

// Shared by the creator and the new thread; whichever lets go last frees it.
struct StartBlock {
  std::function<void()> body;
  std::string name;
  uint64_t affinityMask = 0;
  int priorityCode = kThreadPriorityNormal;

  std::mutex mutex;
  std::condition_variable changed;
  uint32_t threadId = 0;
  bool running = false;   // the new thread is set up and has published its id
  bool released = false;  // the creator has filled in the Thread object, so the body may use it
};

// The CPUs of `mask` that this machine has; false when it names none of them.
bool MaskToCpuSet(uint64_t mask, cpu_set_t& set) {
  const long configured = sysconf(_SC_NPROCESSORS_CONF);
  CPU_ZERO(&set);
  bool any = false;
  for (int cpu = 0; cpu < 64 && cpu < CPU_SETSIZE && cpu < configured; ++cpu) {
    if ((mask >> cpu) & 1u) {
      CPU_SET(cpu, &set);
      any = true;
    }
  }
  return any;
}

void ApplyAffinity(uint64_t mask) {
  cpu_set_t set;
  if (mask == 0 || !MaskToCpuSet(mask, set)) return;
  // A mask that names a CPU outside the set this thread inherited is refused as a whole, and the
  // thread keeps what it has: the kernel would grant it, so a default mask of "the first n CPUs"
  // would move the threads of a process started on CPUs 5 to 7 onto CPUs 0 to 2.
  cpu_set_t inherited;
  CPU_ZERO(&inherited);
  if (sched_getaffinity(0, sizeof(inherited), &inherited) != 0) return;
  cpu_set_t outside;
  CPU_XOR(&outside, &set, &inherited);
  CPU_AND(&outside, &outside, &set);
  if (CPU_COUNT(&outside) != 0) return;
  (void)pthread_setaffinity_np(pthread_self(), sizeof(set), &set);
}

void ApplyPriority(int priorityCode) {
  // Nice values are per thread on Linux; "normal" is whatever the main thread runs at.
  errno = 0;
  const int normal = getpriority(PRIO_PROCESS, static_cast<id_t>(getpid()));
  if (normal == -1 && errno != 0) return;
  int nice = normal;
  if (priorityCode == kThreadPriorityAboveNormal) nice -= kPriorityNiceStep;
  if (priorityCode == kThreadPriorityBelowNormal) nice += kPriorityNiceStep;
  nice = std::clamp(nice, -20, 19);
  // Lowering the nice value needs a privilege most users lack; the thread then stays as it is.
  (void)setpriority(PRIO_PROCESS, static_cast<id_t>(GetCurrentThreadId()), nice);
}

void* RunThread(void* argument) {
  auto* handedOver = static_cast<std::shared_ptr<StartBlock>*>(argument);
  std::shared_ptr<StartBlock> block = std::move(*handedOver);
  delete handedOver;

  t_engineName = block->name;
  if (!block->name.empty()) {
    const std::string systemName =
        block->name.substr(0, Utf8PrefixLength(block->name, kSystemNameBytes));
    (void)pthread_setname_np(pthread_self(), systemName.c_str());
  }
  ApplyAffinity(block->affinityMask);
  ApplyPriority(block->priorityCode);

  std::function<void()> body;
  {
    std::unique_lock<std::mutex> lock(block->mutex);
    block->threadId = GetCurrentThreadId();
    block->running = true;
    block->changed.notify_all();
    block->changed.wait(lock, [&] { return block->released; });
    body = std::move(block->body);
  }
  block.reset();
  body();
  return nullptr;
}

}  // namespace

Thread::~Thread() {
  if (joinable_ && !Join()) (void)pthread_detach(BitsToHandle(handle_));
}

Thread::Thread(Thread&& other) noexcept
    : handle_(std::exchange(other.handle_, 0)),
      id_(std::exchange(other.id_, 0)),
      joinable_(std::exchange(other.joinable_, false)) {}

Thread& Thread::operator=(Thread&& other) noexcept {
  if (this != &other) {
    if (joinable_ && !Join()) (void)pthread_detach(BitsToHandle(handle_));
    handle_ = std::exchange(other.handle_, 0);
    id_ = std::exchange(other.id_, 0);
    joinable_ = std::exchange(other.joinable_, false);
  }
  return *this;
}

bool Thread::Start(std::function<void()> body, std::string_view name, uint64_t affinityMask,
                   int priorityCode) {
  if (joinable_ || !body) return false;

  auto block = std::make_shared<StartBlock>();
  block->body = std::move(body);
  block->name = std::string(name.substr(0, Utf8PrefixLength(name, kMaxNameBytes)));
  block->affinityMask = affinityMask;
  block->priorityCode = priorityCode;

  auto* handedOver = new std::shared_ptr<StartBlock>(block);
  pthread_t handle;
  if (pthread_create(&handle, nullptr, &RunThread, handedOver) != 0) {
    delete handedOver;
    return false;
  }

  // The id is only known once the thread runs; the body waits in turn so that it may already
  // use this object (IsJoinable, a refused self-join).
  std::unique_lock<std::mutex> lock(block->mutex);
  block->changed.wait(lock, [&] { return block->running; });
  handle_ = HandleToBits(handle);
  id_ = block->threadId;
  joinable_ = true;
  block->released = true;
  block->changed.notify_all();
  return true;
}

bool Thread::Join() {
  if (!joinable_) return true;
  const pthread_t handle = BitsToHandle(handle_);
  if (pthread_equal(handle, pthread_self())) return false;
  if (pthread_join(handle, nullptr) != 0) return false;
  handle_ = 0;
  id_ = 0;
  joinable_ = false;
  return true;
}

uint32_t GetCurrentThreadId() { return static_cast<uint32_t>(gettid()); }

std::string GetCurrentThreadName() { return t_engineName; }

uint32_t GetHardwareThreadCount() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof(set), &set) == 0) {
    const int count = CPU_COUNT(&set);
    if (count > 0) return static_cast<uint32_t>(count);
  }
  const long online = sysconf(_SC_NPROCESSORS_ONLN);
  return online > 0 ? static_cast<uint32_t>(online) : 1u;
}

uint64_t GetCurrentThreadAffinity() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof(set), &set) != 0) return 0;
  uint64_t mask = 0;
  for (int cpu = 0; cpu < 64 && cpu < CPU_SETSIZE; ++cpu) {
    if (CPU_ISSET(cpu, &set)) mask |= uint64_t{1} << cpu;
  }
  return mask;
}

bool SetCurrentThreadAffinity(uint64_t mask) {
  cpu_set_t set;
  if (!MaskToCpuSet(mask, set)) return false;
  return sched_setaffinity(0, sizeof(set), &set) == 0;
}

void YieldThread() { sched_yield(); }

void SleepMilliseconds(uint32_t milliseconds) {
  if (milliseconds == 0) {
    sched_yield();
    return;
  }
  timespec remaining{static_cast<time_t>(milliseconds / 1000),
                     static_cast<long>(milliseconds % 1000) * 1'000'000L};
  while (clock_nanosleep(CLOCK_MONOTONIC, 0, &remaining, &remaining) == EINTR) {
  }
}

bool ReadProcessCpuTimes(ProcessCpuTimes* out) {
  *out = ProcessCpuTimes();
  rusage usage{};
  if (getrusage(RUSAGE_SELF, &usage) != 0) return false;
  out->processNanoseconds = (static_cast<uint64_t>(usage.ru_utime.tv_sec) + static_cast<uint64_t>(usage.ru_stime.tv_sec)) *
                                1000000000ull +
                            (static_cast<uint64_t>(usage.ru_utime.tv_usec) + static_cast<uint64_t>(usage.ru_stime.tv_usec)) * 1000ull;
  DIR* tasks = opendir("/proc/self/task");
  if (tasks == nullptr) return false;
  const long self = static_cast<long>(getpid());
  while (dirent* entry = readdir(tasks)) {
    if (entry->d_name[0] == '.' || out->threadCount == ProcessCpuTimes::kMaxThreads) continue;
    char path[sizeof entry->d_name + 32];
    ThreadCpuTime& thread = out->threads[out->threadCount];
    std::snprintf(path, sizeof path, "/proc/self/task/%s/schedstat", entry->d_name);
    FILE* stat = std::fopen(path, "r");
    if (stat == nullptr) continue;  // the thread has just ended
    unsigned long long ran = 0;
    const bool read = std::fscanf(stat, "%llu", &ran) == 1;
    std::fclose(stat);
    if (!read) continue;
    thread.nanoseconds = ran;
    if (std::strtol(entry->d_name, nullptr, 10) == self) {
      std::snprintf(thread.name, sizeof thread.name, "main");
    } else {
      std::snprintf(path, sizeof path, "/proc/self/task/%s/comm", entry->d_name);
      if (FILE* comm = std::fopen(path, "r")) {
        if (std::fgets(thread.name, sizeof thread.name, comm) == nullptr) thread.name[0] = '\0';
        std::fclose(comm);
      }
      thread.name[std::strcspn(thread.name, "\n")] = '\0';
    }
    ++out->threadCount;
  }
  closedir(tasks);
  return true;
}

}  // namespace plat
