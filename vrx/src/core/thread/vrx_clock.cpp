/*
 * Converts between performance counter ticks and seconds; reading the time and sleeping until a
 * time share that counter, so their values are comparable.
 */
#include "core/thread/vrx_clock.h"

#include <cmath>

#include "platform/plat_clock.h"

namespace vrx {
namespace {

constexpr uint64_t kNanosecondsPerSecond = 1'000'000'000;

}  // namespace

uint64_t CounterToNanoseconds(uint64_t count, uint64_t frequency) {
  if (frequency == 0) return 0;
  // At 10 MHz a tick is exactly 100 ns, so no division is needed.
  if (frequency == 10'000'000) return count * 100;
  const uint64_t seconds = count / frequency;
  const uint64_t remainder = count % frequency;
  // Splitting off whole seconds keeps the products small: 7 ticks at 3 Hz give 2 s plus 333333333
  // ns.
  return seconds * kNanosecondsPerSecond +
         static_cast<uint64_t>(static_cast<unsigned __int128>(remainder) * kNanosecondsPerSecond / frequency);
}

double GetTimeSeconds() {
  const uint64_t nanoseconds = CounterToNanoseconds(plat::GetPerformanceCounter(), plat::GetPerformanceFrequency());
  return static_cast<double>(nanoseconds / 1000) / 1e6;
}

void SleepUntilTimeSeconds(double seconds) {
  // Rounded up, so the target tick is not before the requested time.
  const double ticks = std::ceil(seconds * static_cast<double>(plat::GetPerformanceFrequency()));
  // A time before the counter's start or past its range is no time to wait for.
  if (!(ticks > 0.0) || ticks >= 18e18) return;
  plat::SleepUntilPerformanceCounter(static_cast<uint64_t>(ticks));
}

}  // namespace vrx
