/*
 * Puts threads to sleep and wakes them. On Linux, semaphores, auto-reset events, wake sets and
 * word waits keep their state in a 32-bit word: a waiter sleeps only while the word still holds
 * the value it expects, so a change made just before it sleeps is not missed. The word therefore
 * has to change before the wake call. Manual-reset events use a mutex and condition variable on
 * every platform, as the semaphore, event and wake set do outside Linux. Timed waits fix one
 * monotonic deadline at the start, so repeated wake-ups do not lengthen them.
 */
#include "platform/plat_sync.h"

#include <pthread.h>

#if defined(__linux__)
#include <linux/futex.h>
#include <sched.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <chrono>
#include <new>

namespace plat {
namespace {

using Clock = std::chrono::steady_clock;

// The steady clock keeps a change of the system's time of day from shortening or stretching a
// wait.
Clock::time_point DeadlineAfter(uint32_t milliseconds) {
  return Clock::now() + std::chrono::milliseconds(milliseconds);
}

#if defined(__linux__)
// An absolute deadline on the monotonic clock, as the futex waits take it.
timespec MonotonicDeadline(uint32_t milliseconds) {
  timespec deadline{};
  clock_gettime(CLOCK_MONOTONIC, &deadline);
  deadline.tv_sec += static_cast<time_t>(milliseconds / 1000);
  deadline.tv_nsec += static_cast<long>(milliseconds % 1000) * 1000000L;
  // One carry is enough, as both parts are below a second: 2500 ms after 10.7 s gives 12 s and
  // 1200000000 ns, which becomes 13 s and 200000000 ns.
  if (deadline.tv_nsec >= 1000000000L) {
    deadline.tv_nsec -= 1000000000L;
    ++deadline.tv_sec;
  }
  return deadline;
}
#endif

// The lock is built by placement new inside a byte array, so the array's address has to go through
// launder before it may be used as a pointer to the lock.
pthread_rwlock_t* SystemLock(unsigned char* storage) {
  return std::launder(reinterpret_cast<pthread_rwlock_t*>(storage));
}

}  // namespace

// ---- Mutex, RecursiveMutex

Mutex::~Mutex() { pthread_mutex_destroy(mutex_.native_handle()); }

RecursiveMutex::~RecursiveMutex() { pthread_mutex_destroy(mutex_.native_handle()); }

// ---- RWLock

RWLock::RWLock() {
  static_assert(sizeof(pthread_rwlock_t) <= sizeof(storage_), "storage too small");
  // Repeats the alignas of storage_ in the header; the two change together.
  static_assert(alignof(pthread_rwlock_t) <= 16, "storage under-aligned");
  pthread_rwlockattr_t attributes;
  pthread_rwlockattr_init(&attributes);
  // glibc favours readers by default, which lets a busy read side starve writers for good.
  pthread_rwlockattr_setkind_np(&attributes, PTHREAD_RWLOCK_PREFER_WRITER_NONRECURSIVE_NP);
  pthread_rwlock_init(new (storage_) pthread_rwlock_t, &attributes);
  pthread_rwlockattr_destroy(&attributes);
}

RWLock::~RWLock() { pthread_rwlock_destroy(SystemLock(storage_)); }

// A thread that already reads must not lock again: a writer that queued in between holds back the
// second request while it waits for the first to be released.
void RWLock::LockShared() { pthread_rwlock_rdlock(SystemLock(storage_)); }
void RWLock::UnlockShared() { pthread_rwlock_unlock(SystemLock(storage_)); }
bool RWLock::TryLockShared() { return pthread_rwlock_tryrdlock(SystemLock(storage_)) == 0; }
void RWLock::LockExclusive() { pthread_rwlock_wrlock(SystemLock(storage_)); }
void RWLock::UnlockExclusive() { pthread_rwlock_unlock(SystemLock(storage_)); }
bool RWLock::TryLockExclusive() { return pthread_rwlock_trywrlock(SystemLock(storage_)) == 0; }

// ---- ConditionVariable

void ConditionVariable::Wait(Mutex& mutex) {
  // The caller already holds the mutex, so the lock adopts it. release() afterwards gives it back
  // still locked; without that, the destructor would unlock it under the caller.
  std::unique_lock<std::mutex> lock(mutex.mutex_, std::adopt_lock);
  condition_.wait(lock);
  lock.release();
}

bool ConditionVariable::WaitFor(Mutex& mutex, uint32_t milliseconds) {
  // Taken as a number, the value would be a timeout of about 49.7 days.
  if (milliseconds == kInfiniteWait) {
    Wait(mutex);
    return true;
  }
  std::unique_lock<std::mutex> lock(mutex.mutex_, std::adopt_lock);
  // True only means that the deadline did not end the wait; a spurious wake-up gives true as well.
  const bool woken =
      condition_.wait_until(lock, DeadlineAfter(milliseconds)) == std::cv_status::no_timeout;
  lock.release();
  return woken;
}

void ConditionVariable::NotifyOne() { condition_.notify_one(); }
void ConditionVariable::NotifyAll() { condition_.notify_all(); }

// ---- Semaphore

#if defined(__linux__)
Semaphore::Semaphore(uint32_t initialCount, uint32_t maximumCount)
    : maximum_(maximumCount == 0 ? 1 : (maximumCount > kMaxCount ? kMaxCount : maximumCount)),
      state_(initialCount < maximum_ ? initialCount : maximum_) {
  static_assert(sizeof(std::atomic<uint32_t>) == 4 && std::atomic<uint32_t>::is_always_lock_free,
                "the futex word must be a plain 32-bit word");
}

// Adds the whole count or nothing, by exchange.
bool Semaphore::Signal(uint32_t count) {
  uint32_t state = state_.load(std::memory_order_relaxed);
  for (;;) {
    const uint32_t held = state & ~kSleepers;
    // Subtracting cannot wrap, since held never exceeds maximum_. With a maximum of 5 and 3 held,
    // a count of 3 is refused because only 2 fit.
    if (count == 0 || count > maximum_ - held) return false;
    // The mark goes with the exchange: every sleeper wakes, and those that find nothing left
    // mark the word again before they sleep.
    if (state_.compare_exchange_weak(state, held + count, std::memory_order_release, std::memory_order_relaxed)) {
      break;
    }
  }
  // A successful exchange leaves the old value in state, so this tells whether anyone was marked
  // as sleeping when the count went in.
  if ((state & kSleepers) != 0) {
    syscall(SYS_futex, reinterpret_cast<uint32_t*>(&state_), FUTEX_WAKE_PRIVATE, INT32_MAX, nullptr, nullptr, 0);
  }
  return true;
}

void Semaphore::Wait() { WaitInternal(false, 0); }

bool Semaphore::WaitFor(uint32_t milliseconds) {
  return WaitInternal(milliseconds != kInfiniteWait, milliseconds);
}

// A failed exchange reloads state, so the loop ends with a unit taken or the count at zero.
// Acquire pairs with the release in Signal: what the signaller wrote before is visible here.
bool Semaphore::TryWait() {
  uint32_t state = state_.load(std::memory_order_relaxed);
  while ((state & ~kSleepers) != 0) {
    if (state_.compare_exchange_weak(state, state - 1, std::memory_order_acquire, std::memory_order_relaxed)) {
      return true;
    }
  }
  return false;
}

bool Semaphore::WaitInternal(bool timed, uint32_t milliseconds) {
  const timespec deadline = timed ? MonotonicDeadline(milliseconds) : timespec{};
  uint32_t state = state_.load(std::memory_order_relaxed);
  for (;;) {
    if ((state & ~kSleepers) != 0) {
      if (state_.compare_exchange_weak(state, state - 1, std::memory_order_acquire, std::memory_order_relaxed)) {
        return true;
      }
      continue;
    }
    // A mere poll leaves before the mark is set, so it does not cost a later Signal a system call.
    if (timed && milliseconds == 0) return false;
    // The mark is only put on a count of zero, so the word goes from 0 to 0x80000000, the exact
    // value the kernel compares below. If another sleeper has marked it already, no exchange is
    // needed.
    if ((state & kSleepers) == 0 &&
        !state_.compare_exchange_weak(state, kSleepers, std::memory_order_relaxed, std::memory_order_relaxed)) {
      continue;
    }
    // Returns at once when the word is no longer the bare mark (a signal came in between);
    // the deadline is absolute on the monotonic clock.
    const long slept = syscall(SYS_futex, reinterpret_cast<uint32_t*>(&state_), FUTEX_WAIT_BITSET_PRIVATE, kSleepers,
                               timed ? &deadline : nullptr, nullptr, FUTEX_BITSET_MATCH_ANY);
    // A signal may have arrived as time ran out, hence the last try. The mark can stay behind with
    // nobody asleep; the next Signal then makes one wake call that finds no one.
    if (slept != 0 && errno == ETIMEDOUT) return TryWait();
    state = state_.load(std::memory_order_relaxed);
  }
}
#else
Semaphore::Semaphore(uint32_t initialCount, uint32_t maximumCount)
    : maximum_(maximumCount == 0 ? 1 : (maximumCount > kMaxCount ? kMaxCount : maximumCount)), count_(0) {
  count_ = initialCount < maximum_ ? initialCount : maximum_;
}

bool Semaphore::Signal(uint32_t count) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (count == 0 || count > maximum_ - count_) return false;
  count_ += count;
  // One unit can satisfy one waiter only; several units may satisfy several.
  if (count == 1) {
    available_.notify_one();
  } else {
    available_.notify_all();
  }
  return true;
}

void Semaphore::Wait() { WaitInternal(false, 0); }

bool Semaphore::WaitFor(uint32_t milliseconds) {
  return WaitInternal(milliseconds != kInfiniteWait, milliseconds);
}

bool Semaphore::TryWait() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (count_ == 0) return false;
  --count_;
  return true;
}

bool Semaphore::WaitInternal(bool timed, uint32_t milliseconds) {
  std::unique_lock<std::mutex> lock(mutex_);
  auto available = [this] { return count_ > 0; };
  if (!timed) {
    available_.wait(lock, available);
  } else if (!available_.wait_until(lock, DeadlineAfter(milliseconds), available)) {
    return false;
  }
  // The predicate held under this same lock, so the count is still above zero.
  --count_;
  return true;
}
#endif

// ---- WakeSet

#if defined(__linux__)
// The sleepers wait on one word, each under its own bit of the word's wake mask, so that a
// single wake reaches exactly the sleepers whose bits were posted.
void WakeSet::Wait(uint32_t index) {
  static_assert(sizeof(std::atomic<uint32_t>) == 4 && std::atomic<uint32_t>::is_always_lock_free,
                "the futex word must be a plain 32-bit word");
  // Index 3 waits for bit 0x8. Should two threads share an index, one post releases just one of
  // them, as taking the bit clears it for the other.
  const uint32_t bit = 1u << index;
  for (;;) {
    const uint32_t posted = posted_.load(std::memory_order_acquire);
    if ((posted & bit) != 0) {
      posted_.fetch_and(~bit, std::memory_order_acq_rel);
      return;
    }
    // Returns at once when the word changed since it was read; the loop then looks again.
    syscall(SYS_futex, reinterpret_cast<uint32_t*>(&posted_), FUTEX_WAIT_BITSET_PRIVATE, posted,
            nullptr, nullptr, bit);
  }
}

void WakeSet::Wake(uint32_t mask) {
  if (mask == 0) return;
  // Post before waking: a sleeper that has read the old word but is not yet asleep then finds it
  // changed and looks again.
  posted_.fetch_or(mask, std::memory_order_acq_rel);
  syscall(SYS_futex, reinterpret_cast<uint32_t*>(&posted_), FUTEX_WAKE_BITSET_PRIVATE, INT32_MAX,
          nullptr, nullptr, mask);
}
#else
void WakeSet::Wait(uint32_t index) {
  const uint32_t bit = 1u << index;
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [&] { return (posted_.load(std::memory_order_relaxed) & bit) != 0; });
  posted_.fetch_and(~bit, std::memory_order_relaxed);
}

void WakeSet::Wake(uint32_t mask) {
  if (mask == 0) return;
  {
    // Posting under the mutex keeps the bits from appearing between a waiter's check and its
    // sleep, where the notification would be lost.
    std::lock_guard<std::mutex> lock(mutex_);
    posted_.fetch_or(mask, std::memory_order_relaxed);
  }
  // All sleepers share one condition variable, so every one wakes and checks its own bit.
  changed_.notify_all();
}
#endif

// ---- Sleeping on a word

#if defined(__linux__)
void WaitOnWord(std::atomic<uint32_t>& word, uint32_t expected) {
  static_assert(sizeof(std::atomic<uint32_t>) == 4 && std::atomic<uint32_t>::is_always_lock_free,
                "the futex word must be a plain 32-bit word");
  // Waits once, without a loop, and drops the result: the caller has to look at the word again
  // whatever ended the sleep.
  syscall(SYS_futex, reinterpret_cast<uint32_t*>(&word), FUTEX_WAIT_PRIVATE, expected, nullptr, nullptr, 0);
}

// Change the word first; a thread about to sleep on the old value would otherwise miss the wake.
void WakeOnWord(std::atomic<uint32_t>& word) {
  syscall(SYS_futex, reinterpret_cast<uint32_t*>(&word), FUTEX_WAKE_PRIVATE, INT32_MAX, nullptr, nullptr, 0);
}
#else
// This wait returns only once the value differs from expected, so a wake without a change does not
// end it, while the futex form returns on any wake.
void WaitOnWord(std::atomic<uint32_t>& word, uint32_t expected) { word.wait(expected, std::memory_order_relaxed); }

void WakeOnWord(std::atomic<uint32_t>& word) { word.notify_all(); }
#endif

// ---- Event

#if defined(__linux__)
Event::Event(bool manualReset, bool initiallySet)
    : manualReset_(manualReset), set_(initiallySet), word_(!manualReset && initiallySet ? kWordSet : 0u) {}
#else
Event::Event(bool manualReset, bool initiallySet) : manualReset_(manualReset), set_(initiallySet) {}
#endif

// Auto-reset events on Linux finish inside the exchange loop and never take the mutex; the locked
// part serves the rest.
void Event::Set() {
#if defined(__linux__)
  if (!manualReset_) {
    uint32_t word = word_.load(std::memory_order_relaxed);
    for (;;) {
      const uint32_t waiters = word & kWordWaiters;
      const uint32_t releases = (word & kWordReleases) / kWordRelease;
      // Hand the Set to one blocked waiter rather than to the flag, so that a Reset before that
      // waiter wakes cannot take its release away.
      const bool handOver = waiters > releases;
      // Sets do not add up while nobody is blocked: the second finds the flag up and changes
      // nothing.
      if (!handOver && (word & kWordSet) != 0) return;
      const uint32_t next = handOver ? word + kWordRelease : word | kWordSet;
      if (word_.compare_exchange_weak(word, next, std::memory_order_release, std::memory_order_relaxed)) {
        if (handOver) {
          syscall(SYS_futex, reinterpret_cast<uint32_t*>(&word_), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
        }
        return;
      }
    }
  }
#endif
  std::lock_guard<std::mutex> lock(mutex_);
  if (manualReset_) {
    set_ = true;
    ++setCount_;
    changed_.notify_all();
#if !defined(__linux__)
  } else if (waiters_ > releases_) {
    // Hand the Set to one blocked waiter rather than to the flag, so that a Reset before that
    // waiter wakes cannot take its release away.
    ++releases_;
    changed_.notify_one();
  } else {
    set_ = true;
#endif
  }
}

void Event::Reset() {
#if defined(__linux__)
  if (!manualReset_) {
    // Clears the flag alone. Waiter counts and releases already handed out stay, so a waiter that
    // was granted a Set still returns.
    word_.fetch_and(~kWordSet, std::memory_order_relaxed);
    return;
  }
#endif
  std::lock_guard<std::mutex> lock(mutex_);
  set_ = false;
}

void Event::Wait() { WaitInternal(false, 0); }

bool Event::WaitFor(uint32_t milliseconds) {
  if (milliseconds == kInfiniteWait) return WaitInternal(false, 0);
  return WaitInternal(true, milliseconds);
}

#if defined(__linux__)
// Tries to take a release or the flag, registers as a waiter if there is neither, then sleeps on
// the word. Once registered, each way out must subtract this waiter again, or a later Set would
// hand its release to a thread that has left.
bool Event::WaitAutoReset(bool timed, uint32_t milliseconds) {
  const timespec deadline = timed ? MonotonicDeadline(milliseconds) : timespec{};
  bool registered = false;
  uint32_t word = word_.load(std::memory_order_relaxed);
  for (;;) {
    // A registered waiter takes a release handed to the blocked ones first, else the flag.
    uint32_t next = word;
    if (registered && (word & kWordReleases) != 0) {
      // With two waiters the word is 2; a Set makes it 0x10002, and the waiter that takes the
      // release leaves 1.
      next = word - kWordRelease - kWordWaiter;
    } else if ((word & kWordSet) != 0) {
      next = (word & ~kWordSet) - (registered ? kWordWaiter : 0u);
    }
    if (next != word) {
      if (word_.compare_exchange_weak(word, next, std::memory_order_acquire, std::memory_order_relaxed)) return true;
      continue;
    }
    if (!registered) {
      if (timed && milliseconds == 0) return false;
      // One more would turn 0x7FFF into 0x8000, a bit outside both counts, and the waiters would
      // read as zero.
      if ((word & kWordWaiters) == kWordWaiters) {
        // More waiters than the word counts: wait for one of them to leave.
        sched_yield();
        word = word_.load(std::memory_order_relaxed);
        continue;
      }
      if (!word_.compare_exchange_weak(word, word + kWordWaiter, std::memory_order_relaxed,
                                       std::memory_order_relaxed)) {
        continue;
      }
      registered = true;
      // The local copy has to match the stored word, since the kernel compares against it.
      word += kWordWaiter;
    }
    // Returns at once when the word changed since it was read (a Set came in between).
    const long slept = syscall(SYS_futex, reinterpret_cast<uint32_t*>(&word_), FUTEX_WAIT_BITSET_PRIVATE, word,
                               timed ? &deadline : nullptr, nullptr, FUTEX_BITSET_MATCH_ANY);
    const bool timedOut = slept != 0 && errno == ETIMEDOUT;
    word = word_.load(std::memory_order_relaxed);
    if (!timedOut) continue;
    // Out of time: a release or flag that came meanwhile is still taken, else the waiter leaves.
    for (;;) {
      if ((word & kWordReleases) != 0) {
        next = word - kWordRelease - kWordWaiter;
      } else if ((word & kWordSet) != 0) {
        next = (word & ~kWordSet) - kWordWaiter;
      } else {
        next = word - kWordWaiter;
      }
      // If a Set gets in first, the exchange fails and the choice is made anew, so its release is
      // not lost. On success word still holds the old value, which tells whether something was
      // taken.
      if (word_.compare_exchange_weak(word, next, std::memory_order_acquire, std::memory_order_relaxed)) {
        return (word & (kWordReleases | kWordSet)) != 0;
      }
    }
  }
}
#endif

bool Event::WaitInternal(bool timed, uint32_t milliseconds) {
#if defined(__linux__)
  if (!manualReset_) return WaitAutoReset(timed, milliseconds);
#endif
  // Computed before locking, so time spent waiting for the mutex counts against the timeout.
  const Clock::time_point deadline = timed ? DeadlineAfter(milliseconds) : Clock::time_point();
  std::unique_lock<std::mutex> lock(mutex_);

  if (manualReset_) {
    // Noting the count catches short pulses: if it was 4, a Set makes it 5, and the waiter returns
    // even when a Reset has cleared set_ before it runs.
    const uint64_t seenSets = setCount_;
    auto released = [&] { return set_ || setCount_ != seenSets; };
    if (!timed) {
      changed_.wait(lock, released);
      return true;
    }
    return changed_.wait_until(lock, deadline, released);
  }

#if !defined(__linux__)
  if (set_) {
    set_ = false;
    return true;
  }
  if (timed && milliseconds == 0) return false;

  // Counted under the lock that the wait gives up, so a Set that follows sees this waiter and
  // hands it a release.
  ++waiters_;
  auto released = [&] { return releases_ > 0 || set_; };
  bool woken = true;
  if (timed) {
    woken = changed_.wait_until(lock, deadline, released);
  } else {
    changed_.wait(lock, released);
  }
  --waiters_;
  // The predicate was still false at the deadline, so there is no release or flag to give back.
  if (!woken) return false;
  // Releases go before the flag, which stays up for a later waiter.
  if (releases_ > 0) {
    --releases_;
  } else {
    set_ = false;
  }
#endif
  return true;
}

}  // namespace plat
