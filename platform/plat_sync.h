// Locks and wake-ups between threads: mutexes, a reader/writer lock, condition variables,
// counting semaphores with a maximum, manual- and auto-reset events, a set of up to 32
// sleepers that one call wakes in any combination, and sleeping on a word of the caller's.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>

namespace plat {

// A timeout that never runs out, for code that passes one through WaitFor.
constexpr uint32_t kInfiniteWait = 0xFFFFFFFFu;

// The mutexes destroy their system mutex when they end (std::mutex leaves it be), so that tools
// that follow locks by address, as the thread sanitizer does, take a later mutex at the same
// address for a new one rather than for the old one and report lock orders that never were.
class Mutex {
 public:
  Mutex() = default;
  ~Mutex();
  Mutex(const Mutex&) = delete;
  Mutex& operator=(const Mutex&) = delete;

  void Lock() { mutex_.lock(); }
  void Unlock() { mutex_.unlock(); }
  bool TryLock() { return mutex_.try_lock(); }

 private:
  friend class ConditionVariable;
  std::mutex mutex_;
};

class RecursiveMutex {
 public:
  RecursiveMutex() = default;
  ~RecursiveMutex();
  RecursiveMutex(const RecursiveMutex&) = delete;
  RecursiveMutex& operator=(const RecursiveMutex&) = delete;

  void Lock() { mutex_.lock(); }
  void Unlock() { mutex_.unlock(); }
  bool TryLock() { return mutex_.try_lock(); }

 private:
  std::recursive_mutex mutex_;
};

// Many readers or one writer, not re-entrant. A waiting writer holds back new readers, so
// that a steady stream of readers cannot starve it.
class RWLock {
 public:
  RWLock();
  ~RWLock();
  RWLock(const RWLock&) = delete;
  RWLock& operator=(const RWLock&) = delete;

  void LockShared();
  void UnlockShared();
  bool TryLockShared();
  void LockExclusive();
  void UnlockExclusive();
  bool TryLockExclusive();

 private:
  // The system lock lives here so that this header does not need the system's.
  alignas(16) unsigned char storage_[64];
};

// Holds a Mutex or RecursiveMutex (anything with Lock/Unlock) for the enclosing scope.
template <typename Lockable>
class ScopedLock {
 public:
  [[nodiscard]] explicit ScopedLock(Lockable& lockable) : lockable_(lockable) { lockable_.Lock(); }
  ~ScopedLock() { lockable_.Unlock(); }
  ScopedLock(const ScopedLock&) = delete;
  ScopedLock& operator=(const ScopedLock&) = delete;

 private:
  Lockable& lockable_;
};

class ScopedSharedLock {
 public:
  [[nodiscard]] explicit ScopedSharedLock(RWLock& lock) : lock_(lock) { lock_.LockShared(); }
  ~ScopedSharedLock() { lock_.UnlockShared(); }
  ScopedSharedLock(const ScopedSharedLock&) = delete;
  ScopedSharedLock& operator=(const ScopedSharedLock&) = delete;

 private:
  RWLock& lock_;
};

class ScopedExclusiveLock {
 public:
  [[nodiscard]] explicit ScopedExclusiveLock(RWLock& lock) : lock_(lock) { lock_.LockExclusive(); }
  ~ScopedExclusiveLock() { lock_.UnlockExclusive(); }
  ScopedExclusiveLock(const ScopedExclusiveLock&) = delete;
  ScopedExclusiveLock& operator=(const ScopedExclusiveLock&) = delete;

 private:
  RWLock& lock_;
};

// Waits release the mutex (which the caller must hold) and take it again before returning.
// Wake-ups may be spurious: callers re-check their condition in a loop.
class ConditionVariable {
 public:
  ConditionVariable() = default;
  ConditionVariable(const ConditionVariable&) = delete;
  ConditionVariable& operator=(const ConditionVariable&) = delete;

  void Wait(Mutex& mutex);
  // False when the time ran out without a wake-up.
  bool WaitFor(Mutex& mutex, uint32_t milliseconds);
  void NotifyOne();
  void NotifyAll();

 private:
  std::condition_variable condition_;
};

class Semaphore {
 public:
  // The largest maximum; one above it is lowered to it.
  static constexpr uint32_t kMaxCount = 0x7FFFFFFFu;

  // An initial count above the maximum is lowered to it; a maximum of 0 is taken as 1.
  Semaphore(uint32_t initialCount, uint32_t maximumCount);
  Semaphore(const Semaphore&) = delete;
  Semaphore& operator=(const Semaphore&) = delete;

  // Adds `count`; false, with the count unchanged, when that would pass the maximum (or count
  // is 0). Hand-overs of one item rely on a second signal failing. Makes a system call only
  // when a thread sleeps on the semaphore.
  bool Signal(uint32_t count = 1);
  void Wait();
  // False when the time ran out before the count could be taken.
  bool WaitFor(uint32_t milliseconds);
  bool TryWait();

 private:
  bool WaitInternal(bool timed, uint32_t milliseconds);

  const uint32_t maximum_;
#if defined(__linux__)
  // The count, and kSleepers while a thread sleeps (or is about to) waiting for it: one word,
  // so that a signal learns whether to wake anyone from the same exchange that adds its count
  // and touches the object no more after it.
  static constexpr uint32_t kSleepers = 0x80000000u;
  std::atomic<uint32_t> state_;
#else
  std::mutex mutex_;
  std::condition_variable available_;
  uint32_t count_;
#endif
};

// Up to 32 sleepers, each with a bit of its own, of which one call wakes any combination: a
// thread that hands work to several sleepers makes one system call, not one per sleeper, and
// is not preempted by the first it wakes before it has woken the rest. A posted bit stays
// posted until its sleeper takes it.
class WakeSet {
 public:
  WakeSet() = default;
  WakeSet(const WakeSet&) = delete;
  WakeSet& operator=(const WakeSet&) = delete;

  // Sleeps until bit `index` (below 32) is posted and takes it; at once when it is posted.
  void Wait(uint32_t index);
  // Posts the bits of `mask` and wakes their sleepers.
  void Wake(uint32_t mask);

 private:
  std::atomic<uint32_t> posted_{0};
#if !defined(__linux__)
  std::mutex mutex_;
  std::condition_variable changed_;
#endif
};

// Sleeping on a 32-bit word of the caller's own: WaitOnWord sleeps while `word` holds `expected`
// (it returns at once when it does not, and may return spuriously), WakeOnWord wakes every thread
// sleeping on the word. The caller keeps its state in the word and decides from it whether anyone
// sleeps, so a hand-over nobody waits for makes no system call; whatever the word guards is
// published by the caller's own atomic operations on it.
void WaitOnWord(std::atomic<uint32_t>& word, uint32_t expected);
void WakeOnWord(std::atomic<uint32_t>& word);

// A signalled/unsignalled flag threads can wait on. A manual-reset event, once set, releases
// every waiter (including those a Set immediately followed by Reset found waiting) and stays set
// until Reset. An auto-reset event releases exactly one waiter per Set; set with nobody waiting,
// it stays set until one waiter consumes it.
class Event {
 public:
  Event(bool manualReset, bool initiallySet);
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;

  void Set();
  void Reset();
  void Wait();
  // False when the time ran out before the event was set.
  bool WaitFor(uint32_t milliseconds);

 private:
  bool WaitInternal(bool timed, uint32_t milliseconds);

  std::mutex mutex_;
  std::condition_variable changed_;
  const bool manualReset_;
  bool set_;
  uint64_t setCount_ = 0;  // manual reset: lets waiters see a Set that a Reset undid at once
#if defined(__linux__)
  // Auto reset: the flag, the threads blocked in a wait (or about to block) and the releases a Set
  // handed to them that they have not taken, in one futex word. A Set learns from the exchange
  // that changes it whether to wake anyone and touches the object no more after it, and a woken
  // waiter has no lock of the setter's to block on.
  static constexpr uint32_t kWordSet = 0x80000000u;
  static constexpr uint32_t kWordWaiter = 1u;
  static constexpr uint32_t kWordWaiters = 0x7FFFu;
  static constexpr uint32_t kWordRelease = 0x10000u;
  static constexpr uint32_t kWordReleases = 0x7FFF0000u;
  std::atomic<uint32_t> word_;
  bool WaitAutoReset(bool timed, uint32_t milliseconds);
#else
  uint32_t waiters_ = 0;   // auto reset: threads blocked in a wait
  uint32_t releases_ = 0;  // auto reset: blocked waiters a Set has released that have not woken
#endif
};

}  // namespace plat
