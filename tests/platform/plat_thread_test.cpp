#include "platform/plat_thread.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>

#include "platform/plat_sync.h"

namespace plat_thread_test {

namespace {

TEST(PlatThread, RunsBodyAndJoinEmptiesTheObject) {
  std::atomic<uint32_t> bodyThreadId{0};
  plat::Thread thread;
  ASSERT_TRUE(thread.Start([&] { bodyThreadId = plat::GetCurrentThreadId(); }, "worker"));
  EXPECT_TRUE(thread.IsJoinable());
  const uint32_t id = thread.GetId();

  EXPECT_TRUE(thread.Join());
  EXPECT_EQ(bodyThreadId.load(), id);
  EXPECT_NE(id, plat::GetCurrentThreadId());
  EXPECT_FALSE(thread.IsJoinable());
  EXPECT_EQ(thread.GetId(), 0u);
  EXPECT_TRUE(thread.Join());  // nothing left to wait for
}

TEST(PlatThread, StartRefusedWhileHoldingAThreadOrWithoutBody) {
  plat::Event release(true, false);
  plat::Thread thread;
  EXPECT_FALSE(thread.Start(nullptr, "empty"));
  ASSERT_TRUE(thread.Start([&] { release.Wait(); }));
  EXPECT_FALSE(thread.Start([] {}));
  release.Set();
  EXPECT_TRUE(thread.Join());
  // Once joined, the object can hold a new thread.
  EXPECT_TRUE(thread.Start([] {}));
}

TEST(PlatThread, SelfJoinIsRefusedInsteadOfDeadlocking) {
  plat::Thread thread;
  std::atomic<int> selfJoin{-1};
  ASSERT_TRUE(thread.Start([&] { selfJoin = thread.Join() ? 1 : 0; }));
  EXPECT_TRUE(thread.Join());
  EXPECT_EQ(selfJoin.load(), 0);
}

TEST(PlatThread, DestructorAndMoveJoin) {
  std::atomic<int> finished{0};
  {
    plat::Thread first;
    ASSERT_TRUE(first.Start([&] { ++finished; }));
    plat::Thread second(std::move(first));
    EXPECT_FALSE(first.IsJoinable());
    EXPECT_TRUE(second.IsJoinable());
    plat::Thread third;
    ASSERT_TRUE(third.Start([&] { ++finished; }));
    third = std::move(second);  // joins what `third` held before
    EXPECT_GE(finished.load(), 1);
  }
  EXPECT_EQ(finished.load(), 2);
}

std::string SystemNameOfCallingThread() {
  char name[64] = {};
  pthread_getname_np(pthread_self(), name, sizeof(name));
  return name;
}

TEST(PlatThread, FullNameKeptWhileSystemNameIsCutOnACharacterBoundary) {
  struct Case {
    const char* label;
    std::string given;
    std::string engineName;
    std::string systemName;
  };
  const Case cases[] = {
      {"short", "audio", "audio", "audio"},
      {"exactly 15 bytes", "abcdefghijklmno", "abcdefghijklmno", "abcdefghijklmno"},
      {"ascii over 15", "render-worker-thread-07", "render-worker-thread-07", "render-worker-t"},
      // 14 ASCII bytes, then a 2-byte character across the 15-byte limit.
      {"2-byte split", "abcdefghijklmn\xC3\xA9z", "abcdefghijklmn\xC3\xA9z", "abcdefghijklmn"},
      // 13 ASCII bytes, then a 3-byte character (euro sign) across the limit.
      {"3-byte split", "abcdefghijklm\xE2\x82\xAC", "abcdefghijklm\xE2\x82\xAC", "abcdefghijklm"},
      // Five 3-byte characters fit exactly.
      {"3-byte fit", "\xE3\x81\x82\xE3\x81\x84\xE3\x81\x86\xE3\x81\x88\xE3\x81\x8A!",
       "\xE3\x81\x82\xE3\x81\x84\xE3\x81\x86\xE3\x81\x88\xE3\x81\x8A!",
       "\xE3\x81\x82\xE3\x81\x84\xE3\x81\x86\xE3\x81\x88\xE3\x81\x8A"},
      // The engine name itself stops at 31 bytes, also on a boundary: 30 ASCII + a 2-byte char.
      {"over 31", std::string(30, 'x') + "\xC3\xA9", std::string(30, 'x'), std::string(15, 'x')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::string engineName;
    std::string systemName;
    plat::Thread thread;
    ASSERT_TRUE(thread.Start(
        [&] {
          engineName = plat::GetCurrentThreadName();
          systemName = SystemNameOfCallingThread();
        },
        c.given));
    ASSERT_TRUE(thread.Join());
    EXPECT_EQ(engineName, c.engineName);
    EXPECT_EQ(systemName, c.systemName);
  }
}

TEST(PlatThread, ThreadsNotStartedByTheLayerHaveNoEngineName) {
  EXPECT_EQ(plat::GetCurrentThreadName(), "");
}

int NiceOfCallingThread() {
  errno = 0;
  return getpriority(PRIO_PROCESS, static_cast<id_t>(plat::GetCurrentThreadId()));
}

TEST(PlatThread, PriorityIsBestEffortAndNeverFailsStart) {
  errno = 0;
  const int normal = getpriority(PRIO_PROCESS, static_cast<id_t>(getpid()));
  ASSERT_EQ(errno, 0);
  struct Case {
    int code;
    int expectedSign;  // of (thread nice - normal); above normal may be refused, hence <= 0
  };
  const Case cases[] = {{plat::kThreadPriorityAboveNormal, -1},
                        {plat::kThreadPriorityNormal, 0},
                        {plat::kThreadPriorityBelowNormal, 1},
                        {7, 0},
                        {-1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    int nice = 0;
    plat::Thread thread;
    ASSERT_TRUE(thread.Start([&] { nice = NiceOfCallingThread(); }, "prio", 0, c.code));
    ASSERT_TRUE(thread.Join());
    if (c.expectedSign < 0) {
      EXPECT_LE(nice, normal);
    } else if (c.expectedSign == 0) {
      EXPECT_EQ(nice, normal);
    } else {
      EXPECT_GT(nice, normal);
    }
  }
}

cpu_set_t AffinityOfCallingThread() {
  cpu_set_t set;
  CPU_ZERO(&set);
  sched_getaffinity(0, sizeof(set), &set);
  return set;
}

TEST(PlatThread, AffinityMaskAppliedBeforeTheBodyRuns) {
  const cpu_set_t allowed = AffinityOfCallingThread();
  if (!CPU_ISSET(0, &allowed)) GTEST_SKIP() << "CPU 0 is not available to this process";
  const long cpus = sysconf(_SC_NPROCESSORS_CONF);

  struct Case {
    const char* label;
    uint64_t mask;
    bool pinnedToCpu0;
  };
  const Case cases[] = {
      {"cpu 0", 1, true},
      {"no mask", 0, false},
      {"only cpus this machine lacks", cpus < 64 ? ~uint64_t{0} << cpus : 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    cpu_set_t seen;
    plat::Thread thread;
    ASSERT_TRUE(thread.Start([&] { seen = AffinityOfCallingThread(); }, "pinned", c.mask));
    ASSERT_TRUE(thread.Join());
    if (c.pinnedToCpu0) {
      EXPECT_EQ(CPU_COUNT(&seen), 1);
      EXPECT_TRUE(CPU_ISSET(0, &seen));
    } else {
      EXPECT_TRUE(CPU_EQUAL(&seen, &allowed));
    }
  }
}

// A thread restricted to its first CPU starts children with a mask within that CPU and with one
// naming a second CPU as well: the first is applied, the second refused as a whole, as the system
// the engine was written for does, so that a process started on a few CPUs keeps its threads there.
TEST(PlatThread, AffinityNamingACpuOutsideTheInheritedSetIsRefused) {
  if (sysconf(_SC_NPROCESSORS_CONF) < 2) GTEST_SKIP() << "a single CPU";
  const uint64_t allowed = plat::GetCurrentThreadAffinity();
  ASSERT_NE(allowed, 0u);
  const uint64_t first = allowed & (~allowed + 1);
  const uint64_t other = first == 1 ? 2 : 1;

  uint64_t restricted = 0;
  uint64_t within = 0;
  uint64_t beyond = 0;
  plat::Thread parent;
  ASSERT_TRUE(parent.Start([&] {
    if (!plat::SetCurrentThreadAffinity(first)) return;
    restricted = plat::GetCurrentThreadAffinity();
    plat::Thread child;
    if (child.Start([&] { within = plat::GetCurrentThreadAffinity(); }, "within", first)) {
      child.Join();
    }
    if (child.Start([&] { beyond = plat::GetCurrentThreadAffinity(); }, "beyond", first | other)) {
      child.Join();
    }
  }));
  ASSERT_TRUE(parent.Join());
  EXPECT_EQ(restricted, first);
  EXPECT_EQ(within, first);
  EXPECT_EQ(beyond, first);
  // The caller's own set was not touched, and a mask naming no CPU changes nothing.
  EXPECT_EQ(plat::GetCurrentThreadAffinity(), allowed);
  EXPECT_FALSE(plat::SetCurrentThreadAffinity(0));
  EXPECT_EQ(plat::GetCurrentThreadAffinity(), allowed);
}

// The account names the first thread "main" and every other by its system name, with time that
// only grows, and the process's total takes in what ended threads used.
TEST(PlatThread, ProcessCpuTimesNameEachThreadAndKeepWhatEndedThreadsUsed) {
  plat::Semaphore started(0, 1);
  plat::Semaphore finish(0, 1);
  plat::Thread worker;
  ASSERT_TRUE(worker.Start(
      [&] {
        volatile uint64_t spin = 0;
        for (uint64_t i = 0; i < 20000000; ++i) spin = spin + i;
        started.Signal();
        finish.Wait();
      },
      "cpu probe"));
  started.Wait();
  plat::ProcessCpuTimes before;
  ASSERT_TRUE(plat::ReadProcessCpuTimes(&before));
  const plat::ThreadCpuTime* probe = nullptr;
  bool main = false;
  for (uint32_t i = 0; i < before.threadCount; ++i) {
    if (std::string(before.threads[i].name) == "cpu probe") probe = &before.threads[i];
    main = main || std::string(before.threads[i].name) == "main";
  }
  EXPECT_TRUE(main);
  ASSERT_NE(probe, nullptr);
  EXPECT_GT(probe->nanoseconds, 0u);
  EXPECT_GE(before.processNanoseconds, probe->nanoseconds / 2);
  finish.Signal();
  ASSERT_TRUE(worker.Join());
  plat::ProcessCpuTimes after;
  ASSERT_TRUE(plat::ReadProcessCpuTimes(&after));
  EXPECT_GE(after.processNanoseconds, before.processNanoseconds);
  for (uint32_t i = 0; i < after.threadCount; ++i) EXPECT_STRNE(after.threads[i].name, "cpu probe");
}

}  // namespace

}  // namespace plat_thread_test
