// Time for the engine: a monotonic high-resolution counter for frame timing and profiling,
// and the wall-clock local time for what players see (save dates).
#pragma once

#include <cstdint>

namespace plat {

// Monotonic ticks (never go back, unaffected by wall-clock changes); unrelated to the date.
uint64_t GetPerformanceCounter();

// Ticks per second of GetPerformanceCounter.
uint64_t GetPerformanceFrequency();

// Sleeps until GetPerformanceCounter reaches `counter`, on the clock's own absolute sleep (no
// drift from the time the call takes); at once for a time that has passed, and while a test
// source replaces the counter (its ticks are not the system's time).
void SleepUntilPerformanceCounter(uint64_t counter);

// Replaces the source of GetPerformanceCounter so tests can dictate exact times; null
// restores the system clock. The source may be called from any thread.
using PerformanceCounterSource = uint64_t (*)();
void SetPerformanceCounterSourceForTests(PerformanceCounterSource source);

struct LocalTime {
  int year = 0;          // e.g. 2024
  int month = 0;         // 1-12
  int day = 0;           // 1-31
  int hour = 0;          // 0-23
  int minute = 0;        // 0-59
  int second = 0;        // 0-60 (60 only on a leap second)
  int milliseconds = 0;  // 0-999
};

// The current date and time in the user's time zone; all zero if the system cannot tell.
LocalTime GetLocalTime();

// Replaces the source of GetLocalTime so tests can dictate the date; null restores the system
// clock. The source may be called from any thread.
using LocalTimeSource = LocalTime (*)();
void SetLocalTimeSourceForTests(LocalTimeSource source);

}  // namespace plat
