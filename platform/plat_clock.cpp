/*
 * Reads the system's monotonic and wall clocks, with a replaceable function in front of each. The
 * replacements sit in atomic pointers that a reader loads once per call, so a swap from another
 * thread cannot fall between the null test and the call. The sleep shares the counter's nanosecond
 * scale.
 */
#include "platform/plat_clock.h"

#include <errno.h>
#include <time.h>

#include <atomic>

namespace plat {
namespace {

constexpr uint64_t kNanosecondsPerSecond = 1'000'000'000;

std::atomic<PerformanceCounterSource> g_counterSource{nullptr};
std::atomic<LocalTimeSource> g_localTimeSource{nullptr};

}  // namespace

uint64_t GetPerformanceCounter() {
  if (PerformanceCounterSource source = g_counterSource.load(std::memory_order_acquire)) {
    return source();
  }
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  // Widened to 64 bits before multiplying: 2 s and 5 ns give 2,000,000,005.
  return static_cast<uint64_t>(now.tv_sec) * kNanosecondsPerSecond +
         static_cast<uint64_t>(now.tv_nsec);
}

uint64_t GetPerformanceFrequency() { return kNanosecondsPerSecond; }

void SleepUntilPerformanceCounter(uint64_t counter) {
  if (g_counterSource.load(std::memory_order_acquire) != nullptr) return;
  // The counter is CLOCK_MONOTONIC in nanoseconds.
  const timespec deadline{static_cast<time_t>(counter / kNanosecondsPerSecond),
                          static_cast<long>(counter % kNanosecondsPerSecond)};
  // A signal ends the sleep early with EINTR, which is returned, not put in errno. The deadline is
  // absolute, so repeating the call does not lengthen the wait.
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
  }
}

void SetPerformanceCounterSourceForTests(PerformanceCounterSource source) {
  g_counterSource.store(source, std::memory_order_release);
}

void SetLocalTimeSourceForTests(LocalTimeSource source) {
  g_localTimeSource.store(source, std::memory_order_release);
}

LocalTime GetLocalTime() {
  if (LocalTimeSource source = g_localTimeSource.load(std::memory_order_acquire)) return source();
  LocalTime result;
  timespec now;
  tm local;
  if (clock_gettime(CLOCK_REALTIME, &now) != 0 || localtime_r(&now.tv_sec, &local) == nullptr) {
    return result;
  }
  // tm counts years from 1900 and months from 0, so 124 and 0 become 2024 and 1.
  result.year = local.tm_year + 1900;
  result.month = local.tm_mon + 1;
  result.day = local.tm_mday;
  result.hour = local.tm_hour;
  result.minute = local.tm_min;
  result.second = local.tm_sec;
  result.milliseconds = static_cast<int>(now.tv_nsec / 1'000'000);
  return result;
}

}  // namespace plat
