#include "platform/plat_sync.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <new>

#include "platform/plat_thread.h"

namespace plat_sync_test {

namespace {

// Runs `body` on another thread and waits for it, for checks that need a second owner.
template <typename Body>
void OnOtherThread(Body body) {
  plat::Thread thread;
  ASSERT_TRUE(thread.Start(body));
  ASSERT_TRUE(thread.Join());
}

TEST(PlatSync, MutexExcludesOtherThreadsUntilUnlocked) {
  plat::Mutex mutex;
  plat::RecursiveMutex recursive;
  bool taken = true;

  mutex.Lock();
  OnOtherThread([&] { taken = mutex.TryLock(); });
  EXPECT_FALSE(taken);
  mutex.Unlock();
  OnOtherThread([&] {
    taken = mutex.TryLock();
    if (taken) mutex.Unlock();
  });
  EXPECT_TRUE(taken);

  // The recursive one is free for others only after as many unlocks as locks.
  recursive.Lock();
  EXPECT_TRUE(recursive.TryLock());
  recursive.Unlock();
  OnOtherThread([&] { taken = recursive.TryLock(); });
  EXPECT_FALSE(taken);
  recursive.Unlock();
  OnOtherThread([&] {
    taken = recursive.TryLock();
    if (taken) recursive.Unlock();
  });
  EXPECT_TRUE(taken);
}

TEST(PlatSync, AMutexMadeWhereAnEndedOneLayIsANewMutex) {
  // Locked in one order with the first mutex at this place and in the other with a second one
  // made there after the first ended: no inversion, which the thread sanitizer (scripts/tsan)
  // would report if the ended mutex were still taken for alive.
  alignas(plat::Mutex) unsigned char place[sizeof(plat::Mutex)];
  plat::Mutex outer;
  for (int round = 0; round < 2; ++round) {
    auto* inner = new (place) plat::Mutex;
    if (round == 0) {
      plat::ScopedLock<plat::Mutex> first(*inner);
      plat::ScopedLock<plat::Mutex> second(outer);
    } else {
      plat::ScopedLock<plat::Mutex> first(outer);
      plat::ScopedLock<plat::Mutex> second(*inner);
    }
    inner->~Mutex();
  }
}

TEST(PlatSync, ScopedLockSerialisesConcurrentUpdates) {
  plat::Mutex mutex;
  long counter = 0;  // deliberately not atomic: only the lock protects it
  constexpr int kThreads = 4;
  constexpr int kIncrements = 20000;
  plat::Thread threads[kThreads];
  for (plat::Thread& thread : threads) {
    ASSERT_TRUE(thread.Start([&] {
      for (int i = 0; i < kIncrements; ++i) {
        plat::ScopedLock lock(mutex);
        ++counter;
      }
    }));
  }
  for (plat::Thread& thread : threads) ASSERT_TRUE(thread.Join());
  EXPECT_EQ(counter, long{kThreads} * kIncrements);
}

TEST(PlatSync, RWLockSharesReadersAndExcludesWriters) {
  plat::RWLock lock;
  bool sharedTaken = false;
  bool exclusiveTaken = true;

  {
    plat::ScopedSharedLock reader(lock);
    OnOtherThread([&] {
      sharedTaken = lock.TryLockShared();
      if (sharedTaken) lock.UnlockShared();
      exclusiveTaken = lock.TryLockExclusive();
    });
    EXPECT_TRUE(sharedTaken);
    EXPECT_FALSE(exclusiveTaken);
  }
  {
    plat::ScopedExclusiveLock writer(lock);
    OnOtherThread([&] {
      sharedTaken = lock.TryLockShared();
      exclusiveTaken = lock.TryLockExclusive();
    });
    EXPECT_FALSE(sharedTaken);
    EXPECT_FALSE(exclusiveTaken);
  }
  EXPECT_TRUE(lock.TryLockExclusive());
  lock.UnlockExclusive();
}

TEST(PlatSync, ConditionVariableTimesOutAndWakesWaiters) {
  plat::Mutex mutex;
  plat::ConditionVariable condition;

  for (uint32_t timeout : {0u, 1u}) {
    mutex.Lock();
    EXPECT_FALSE(condition.WaitFor(mutex, timeout));
    mutex.Unlock();  // would fail under the sanitizers if WaitFor had not taken it back
  }

  bool go = false;
  int woken = 0;
  plat::Thread waiters[2];
  for (plat::Thread& waiter : waiters) {
    ASSERT_TRUE(waiter.Start([&] {
      plat::ScopedLock lock(mutex);
      while (!go) condition.Wait(mutex);
      ++woken;
    }));
  }
  {
    plat::ScopedLock lock(mutex);
    go = true;
  }
  condition.NotifyAll();
  for (plat::Thread& waiter : waiters) ASSERT_TRUE(waiter.Join());
  EXPECT_EQ(woken, 2);
}

TEST(PlatSync, SemaphoreRefusesToPassItsMaximum) {
  plat::Semaphore handOver(0, 1);
  EXPECT_FALSE(handOver.TryWait());
  EXPECT_FALSE(handOver.WaitFor(0));
  EXPECT_FALSE(handOver.WaitFor(1));

  EXPECT_TRUE(handOver.Signal());
  EXPECT_FALSE(handOver.Signal());  // the frame hand-over depends on this one failing
  EXPECT_TRUE(handOver.TryWait());
  EXPECT_FALSE(handOver.TryWait());  // the failed signal added nothing

  plat::Semaphore counting(1, 3);
  EXPECT_FALSE(counting.Signal(3));  // would reach 4: refused whole
  EXPECT_TRUE(counting.Signal(2));
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(counting.TryWait());
  EXPECT_FALSE(counting.TryWait());
}

TEST(PlatSync, SemaphoreWaitBlocksUntilSignalled) {
  plat::Semaphore ready(0, 1);
  plat::Semaphore done(0, 1);
  plat::Thread waiter;
  ASSERT_TRUE(waiter.Start([&] {
    ready.Wait();
    done.Signal();
  }));
  EXPECT_FALSE(done.WaitFor(1));
  EXPECT_TRUE(ready.Signal());
  done.Wait();
  EXPECT_TRUE(waiter.Join());
}

// The frame loop's hand-over, many times over: a signal lost between a waiter's last look and its
// sleep would leave both threads waiting for ever, and the counter shows every step ran in turn.
TEST(PlatSync, SemaphoreHandsOverBackAndForthWithoutLosingASignal) {
  plat::Semaphore start(0, 1);
  plat::Semaphore done(0, 1);
  constexpr int kFrames = 20000;
  int updates = 0;  // not atomic: only the hand-over orders the two threads' writes
  plat::Thread updater;
  ASSERT_TRUE(updater.Start([&] {
    for (int i = 0; i < kFrames; ++i) {
      start.Wait();
      ++updates;
      EXPECT_TRUE(done.Signal());
    }
  }));
  for (int i = 0; i < kFrames; ++i) {
    ASSERT_TRUE(start.Signal());
    done.Wait();
    ASSERT_EQ(updates, i + 1);
  }
  ASSERT_TRUE(updater.Join());
}

TEST(PlatSync, SemaphoreSignalOfSeveralReleasesAsManySleepers) {
  constexpr uint32_t kSleepers = 3;
  plat::Semaphore counting(0, kSleepers);
  plat::Semaphore aboutToWait(0, kSleepers);
  std::atomic<uint32_t> released{0};
  plat::Thread sleepers[kSleepers];
  for (plat::Thread& sleeper : sleepers) {
    ASSERT_TRUE(sleeper.Start([&] {
      aboutToWait.Signal();
      counting.Wait();
      released.fetch_add(1);
    }));
  }
  for (uint32_t i = 0; i < kSleepers; ++i) aboutToWait.Wait();
  // Asleep or about to be, they all get through on one signal of two and one of one.
  EXPECT_TRUE(counting.Signal(2));
  EXPECT_TRUE(counting.Signal(1));
  for (plat::Thread& sleeper : sleepers) ASSERT_TRUE(sleeper.Join());
  EXPECT_EQ(released.load(), kSleepers);
  EXPECT_FALSE(counting.TryWait());

  // A timed wait that runs out leaves a later signal for the next taker.
  EXPECT_FALSE(counting.WaitFor(1));
  EXPECT_TRUE(counting.Signal());
  EXPECT_TRUE(counting.WaitFor(plat::kInfiniteWait));
}

TEST(PlatSync, AutoResetEventKeepsASetUntilOneWaiterTakesIt) {
  plat::Event event(false, false);
  EXPECT_FALSE(event.WaitFor(0));
  event.Set();
  event.Set();  // setting a set event adds nothing
  EXPECT_TRUE(event.WaitFor(0));
  EXPECT_FALSE(event.WaitFor(0));

  event.Set();
  event.Reset();
  EXPECT_FALSE(event.WaitFor(1));

  plat::Event initiallySet(false, true);
  EXPECT_TRUE(initiallySet.WaitFor(0));
  EXPECT_FALSE(initiallySet.WaitFor(0));
}

TEST(PlatSync, AutoResetEventReleasesOneBlockedWaiterPerSet) {
  plat::Event event(false, false);
  plat::Semaphore aboutToWait(0, 2);
  plat::Semaphore released(0, 2);
  plat::Thread waiters[2];
  for (plat::Thread& waiter : waiters) {
    ASSERT_TRUE(waiter.Start([&] {
      aboutToWait.Signal();
      event.Wait();
      released.Signal();
    }));
  }
  // Makes it likely, though it cannot make it certain, that both are blocked before the Set;
  // the outcome must be the same either way.
  aboutToWait.Wait();
  aboutToWait.Wait();
  event.Set();
  released.Wait();
  EXPECT_FALSE(released.WaitFor(20));  // the second waiter is still held
  event.Set();
  released.Wait();
  for (plat::Thread& waiter : waiters) ASSERT_TRUE(waiter.Join());
  EXPECT_FALSE(event.WaitFor(0));  // both sets were consumed
}

TEST(PlatSync, AutoResetEventWaiterThatTimesOutLeavesNoClaimBehind) {
  plat::Event event(false, false);
  EXPECT_FALSE(event.WaitFor(2));
  // Were the waiter still counted, this Set would go to it instead of to the flag.
  event.Set();
  EXPECT_TRUE(event.WaitFor(0));
  EXPECT_FALSE(event.WaitFor(0));
}

// Two threads hand a turn back and forth through two events; a lost wake-up hangs the test.
TEST(PlatSync, AutoResetEventsLoseNoWakeUpInAPingPong) {
  plat::Event ping(false, false);
  plat::Event pong(false, false);
  constexpr int kRounds = 2000;
  int returned = 0;
  plat::Thread partner;
  ASSERT_TRUE(partner.Start([&] {
    for (int i = 0; i < kRounds; ++i) {
      ping.Wait();
      pong.Set();
    }
  }));
  for (int i = 0; i < kRounds; ++i) {
    ping.Set();
    if (pong.WaitFor(plat::kInfiniteWait)) ++returned;
  }
  ASSERT_TRUE(partner.Join());
  EXPECT_EQ(returned, kRounds);
  EXPECT_FALSE(ping.WaitFor(0));
  EXPECT_FALSE(pong.WaitFor(0));
}

// Two threads take turns through one word, each sleeping while the word shows the other's turn:
// a wake that came before its sleeper slept must not be lost.
TEST(PlatSync, SleepersOnAWordTakeTurnsWithoutLosingAWakeUp) {
  std::atomic<uint32_t> turn{0};
  // A word that no longer holds what the caller expects does not put it to sleep.
  plat::WaitOnWord(turn, 1);
  constexpr uint32_t kRounds = 2000;
  auto takeTurns = [&turn](uint32_t mine) {
    for (uint32_t round = 0; round < kRounds; ++round) {
      const uint32_t wanted = round * 2 + mine;
      uint32_t seen = turn.load(std::memory_order_acquire);
      while (seen != wanted) {
        plat::WaitOnWord(turn, seen);
        seen = turn.load(std::memory_order_acquire);
      }
      turn.store(wanted + 1, std::memory_order_release);
      plat::WakeOnWord(turn);
    }
  };
  plat::Thread partner;
  ASSERT_TRUE(partner.Start([&] { takeTurns(1); }));
  takeTurns(0);
  ASSERT_TRUE(partner.Join());
  EXPECT_EQ(turn.load(), kRounds * 2);
}

TEST(PlatSync, ManualResetEventReleasesEveryWaiterAndStaysSet) {
  plat::Event event(true, false);
  EXPECT_FALSE(event.WaitFor(0));
  plat::Semaphore aboutToWait(0, 2);
  plat::Thread waiters[2];
  for (plat::Thread& waiter : waiters) {
    ASSERT_TRUE(waiter.Start([&] {
      aboutToWait.Signal();
      event.Wait();
    }));
  }
  aboutToWait.Wait();
  aboutToWait.Wait();
  event.Set();
  for (plat::Thread& waiter : waiters) ASSERT_TRUE(waiter.Join());

  EXPECT_TRUE(event.WaitFor(0));
  EXPECT_TRUE(event.WaitFor(0));
  event.Reset();
  EXPECT_FALSE(event.WaitFor(1));
}

TEST(PlatSync, WakeSetReleasesExactlyThePostedSleepers) {
  plat::WakeSet wakes;
  wakes.Wake(1u << 5);
  wakes.Wait(5);  // a bit posted before the wait is taken at once

  constexpr uint32_t kSleepers = 4;
  plat::Semaphore aboutToWait(0, kSleepers);
  std::atomic<uint32_t> released{0};
  plat::Thread sleepers[kSleepers];
  for (uint32_t i = 0; i < kSleepers; ++i) {
    ASSERT_TRUE(sleepers[i].Start([&, i] {
      aboutToWait.Signal();
      wakes.Wait(i);
      released.fetch_or(1u << i);
    }));
  }
  for (uint32_t i = 0; i < kSleepers; ++i) aboutToWait.Wait();
  // One call for sleepers 0 and 2, whether or not they are asleep yet; 1 and 3 stay held.
  wakes.Wake(0b0101);
  ASSERT_TRUE(sleepers[0].Join());
  ASSERT_TRUE(sleepers[2].Join());
  EXPECT_EQ(released.load(), 0b0101u);
  wakes.Wake(0b1010);
  ASSERT_TRUE(sleepers[1].Join());
  ASSERT_TRUE(sleepers[3].Join());
  EXPECT_EQ(released.load(), 0b1111u);
}

}  // namespace

}  // namespace plat_sync_test
