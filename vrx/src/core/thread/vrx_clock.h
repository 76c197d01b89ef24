// The framework clock: seconds on the platform's performance counter, shared by the frame driver
// and everything that measures frame time, kept below both the application and the framework.
#pragma once

#include <cstdint>

namespace vrx {

// Seconds on the performance counter, in whole microseconds. Monotonic.
double GetTimeSeconds();
// Counter ticks at `frequency` ticks per second as nanoseconds, without overflow for any count a
// machine can reach.
uint64_t CounterToNanoseconds(uint64_t count, uint64_t frequency);
// Sleeps until GetTimeSeconds reaches `seconds`, on the platform clock's absolute sleep; at once
// for a time that has passed or while tests drive the clock.
void SleepUntilTimeSeconds(double seconds);

}  // namespace vrx
