#include "platform/plat_clock.h"

#include <gtest/gtest.h>
#include <time.h>

#include "tests/platform/environment_override.h"

namespace plat_clock_test {

namespace {

uint64_t MonotonicNanoseconds() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<uint64_t>(now.tv_sec) * 1'000'000'000u + static_cast<uint64_t>(now.tv_nsec);
}

uint64_t g_injectedTicks = 0;
uint64_t InjectedTicks() { return g_injectedTicks; }

class PlatClock : public testing::Test {
 protected:
  void TearDown() override { plat::SetPerformanceCounterSourceForTests(nullptr); }
};

TEST_F(PlatClock, CounterFollowsTheMonotonicClockInTicksOfTheFrequency) {
  ASSERT_EQ(plat::GetPerformanceFrequency(), 1'000'000'000u);  // the check below is in ns
  const uint64_t before = MonotonicNanoseconds();
  const uint64_t first = plat::GetPerformanceCounter();
  const uint64_t second = plat::GetPerformanceCounter();
  const uint64_t after = MonotonicNanoseconds();
  EXPECT_LE(before, first);
  EXPECT_LE(first, second);
  EXPECT_LE(second, after);
}

TEST_F(PlatClock, SleepsUntilAnAbsoluteCounterValueButNotOnAnInjectedCounter) {
  const uint64_t due = plat::GetPerformanceCounter() + 1'000'000;  // a millisecond ahead
  plat::SleepUntilPerformanceCounter(due);
  EXPECT_GE(plat::GetPerformanceCounter(), due);
  EXPECT_GE(MonotonicNanoseconds(), due);

  // Injected ticks are not the system's time: no sleep for them, even for one far ahead.
  plat::SetPerformanceCounterSourceForTests(&InjectedTicks);
  g_injectedTicks = 0;
  const uint64_t before = MonotonicNanoseconds();
  plat::SleepUntilPerformanceCounter(before + 30'000'000'000u);
  EXPECT_LT(MonotonicNanoseconds() - before, 10'000'000'000u);
}

TEST_F(PlatClock, InjectedSourceGivesExactTimesUntilRemoved) {
  plat::SetPerformanceCounterSourceForTests(&InjectedTicks);
  g_injectedTicks = 123456789;
  EXPECT_EQ(plat::GetPerformanceCounter(), 123456789u);
  g_injectedTicks = 0;
  EXPECT_EQ(plat::GetPerformanceCounter(), 0u);

  plat::SetPerformanceCounterSourceForTests(nullptr);
  const uint64_t before = MonotonicNanoseconds();
  const uint64_t real = plat::GetPerformanceCounter();
  EXPECT_LE(before, real);
  EXPECT_LE(real, MonotonicNanoseconds());
}

// Puts TZ to a value for the scope; tzset makes the C library notice each change.
class TimeZoneOverride {
 public:
  explicit TimeZoneOverride(const char* zone) : variable_("TZ", zone) { tzset(); }

 private:
  // Declared first so that it runs last, once TZ is back.
  struct TzsetOnExit {
    ~TzsetOnExit() { tzset(); }
  } tzsetOnExit_;
  test::EnvironmentOverride variable_;
};

TEST_F(PlatClock, LocalTimeIsTheWallClockInTheUsersZone) {
  // A fixed zone three hours east of UTC with no daylight saving, so the expected offset is
  // certain wherever the test runs.
  TimeZoneOverride zone("TST-3");
  // Not time(): it reads a coarser clock that can lag the one the layer uses by a tick.
  timespec before;
  timespec after;
  clock_gettime(CLOCK_REALTIME, &before);
  const plat::LocalTime local = plat::GetLocalTime();
  clock_gettime(CLOCK_REALTIME, &after);

  EXPECT_GE(local.month, 1);
  EXPECT_LE(local.month, 12);
  EXPECT_GE(local.milliseconds, 0);
  EXPECT_LE(local.milliseconds, 999);

  tm fields = {};
  fields.tm_year = local.year - 1900;
  fields.tm_mon = local.month - 1;
  fields.tm_mday = local.day;
  fields.tm_hour = local.hour;
  fields.tm_min = local.minute;
  fields.tm_sec = local.second;
  const time_t asUtc = timegm(&fields) - 3 * 3600;
  EXPECT_GE(asUtc, before.tv_sec);
  EXPECT_LE(asUtc, after.tv_sec);
}

plat::LocalTime InjectedLocalTime() { return plat::LocalTime{2025, 1, 31, 23, 59, 58, 7}; }

TEST_F(PlatClock, LocalTimeSourceReplacesTheWallClockUntilCleared) {
  plat::SetLocalTimeSourceForTests(&InjectedLocalTime);
  const plat::LocalTime injected = plat::GetLocalTime();
  plat::SetLocalTimeSourceForTests(nullptr);
  EXPECT_EQ(injected.year, 2025);
  EXPECT_EQ(injected.second, 58);
  EXPECT_EQ(injected.milliseconds, 7);
  const plat::LocalTime system = plat::GetLocalTime();
  EXPECT_FALSE(system.year == 2025 && system.month == 1 && system.day == 31 && system.milliseconds == 7);
}

}  // namespace

}  // namespace plat_clock_test
