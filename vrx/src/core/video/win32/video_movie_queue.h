// The bounded hand-over between a movie's decoding thread and its consumers: the producer blocks
// while the queue's places (ten by default) are all taken; a consumer either polls (the frame) or
// sleeps until items come (a thread draining the queue). Each side is woken for a batch of items
// or places rather than for each; a longer queue makes the batches longer. Items are swapped in
// and out of fixed places, so the storage of an item a consumer has finished with goes back to
// the producer.
//
// The count, the sleepers and the abort live in one word that both sides change with atomic
// exchanges: a push or a take holds no lock the other side could block on, and a side makes a
// system call only to wake a sleeper the word names. One producer pushes at a time; consumers
// take one at a time under a lock of their own that the producer never takes.
#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <utility>

#include "platform/plat_sync.h"

namespace vrx::video {

template <typename T, size_t Capacity = 10>
class MovieQueue {
 public:
  static constexpr size_t kCapacity = Capacity;
  // A sleeping consumer is woken once this many items are queued, when the queue is full, or at a
  // Notify: a producer that ends or pauses short of a batch gives one. A wake-up costs the producer
  // a system call and, on a virtual machine, an interrupt sent to the sleeper's processor, so it
  // comes as late as it can: the places left (one in eight, at least one) and the item the
  // producer makes before it would wait for a place give the consumer the time of two items or
  // more to wake.
  static constexpr size_t kWakeBatch = kCapacity - std::max<size_t>(1, kCapacity / 8);
  // A producer held by a full queue is woken once this many places (a quarter, at least two) are
  // free again, so a consumer that takes item after item wakes it once per few items rather than
  // for each, or as soon as a consumer sleeps, Clear empties the queue or Abort ends it: a queue
  // whose consumers all sleep is always filled up.
  static constexpr size_t kWakeRoom = std::max<size_t>(2, kCapacity / 4);

  MovieQueue() = default;
  MovieQueue(const MovieQueue&) = delete;
  MovieQueue& operator=(const MovieQueue&) = delete;

  // Appends the content of `item`, waiting while the queue is full, and leaves in `item` what
  // the free place held: an earlier item a consumer gave back through PopFront, whose storage
  // the producer may fill again, or an empty T. Once Abort was called nothing waits any more and
  // the item is dropped (left in `item`), so a closing player can always join its producers.
  void Push(T& item) {
    uint32_t state = SleepWhileFull(state_.load(std::memory_order_acquire));
    if ((state & kAborted) != 0) return;
    // The place after the queued items is the producer's until the count takes it in.
    using std::swap;
    T& place = items_[tail_];
    swap(place, item);
    bool wake = false;
    for (;;) {
      if ((state & kAborted) != 0) {
        // An Abort came in meanwhile: the item does not join the queue.
        swap(place, item);
        return;
      }
      const uint32_t queued = Count(state) + 1;
      uint32_t next = state + 1;
      // A consumer draining the queue looks again at every batch; one waiting for more (WaitUntil)
      // only when the queue is full.
      if (queued >= kWakeBatch) next &= ~kBatchSleeps;
      if (queued == kCapacity) next &= ~kFullSleeps;
      wake = (state & ~next & kConsumerSleeps) != 0;
      if (state_.compare_exchange_weak(state, next, std::memory_order_acq_rel, std::memory_order_acquire)) break;
    }
    tail_ = (tail_ + 1) % kCapacity;
    if (wake) plat::WakeOnWord(state_);
  }
  void Push(T&& item) {
    T taken = std::move(item);
    Push(taken);
  }
  // Waits while the queue is full, as Push would; false once Abort was called. A producer that
  // waits here before making an item holds no made item while the queue is full.
  bool WaitForRoom() { return (SleepWhileFull(state_.load(std::memory_order_acquire)) & kAborted) == 0; }
  // Swaps the front item into `out`; false when the queue is empty. What `out` held stays in the
  // queue's free place for the producer to fill again, so a consumer gives back only what it
  // is finished with. An empty queue is seen without taking the lock.
  bool PopFront(T* out) {
    if (Count(state_.load(std::memory_order_acquire)) == 0) return false;
    std::lock_guard<std::mutex> lock(consumers_);
    return TakeFront(out);
  }
  // As PopFront, but first sleeps until `until`(items queued) is true, looking again when a batch
  // of items is queued and at every Notify, so a consumer that drains the queue costs the producer
  // little. False without an item when the queue is empty then or was aborted. Whatever else
  // `until` looks at is changed before a Notify.
  template <typename Until>
  bool WaitPopFront(T* out, Until&& until) {
    const uint32_t state = SleepUntil(kBatchSleeps, until);
    if ((state & kAborted) != 0) return false;
    std::lock_guard<std::mutex> lock(consumers_);
    return (state_.load(std::memory_order_acquire) & kAborted) == 0 && TakeFront(out);
  }
  // Runs `visit` on the front item under the consumers' lock; false when the queue is empty.
  template <typename Visit>
  bool PeekFront(Visit&& visit) {
    if (Count(state_.load(std::memory_order_acquire)) == 0) return false;
    std::lock_guard<std::mutex> lock(consumers_);
    if (Count(state_.load(std::memory_order_acquire)) == 0) return false;
    visit(items_[head_]);
    return true;
  }
  size_t Size() const { return Count(state_.load(std::memory_order_acquire)); }
  // Waits until `done`(items queued) is true, looking again when the queue becomes full or
  // leaves full and at every Notify. Whatever else `done` looks at is changed before a Notify.
  template <typename Done>
  void WaitUntil(Done&& done) {
    SleepUntil(kFullSleeps, done);
  }
  // Makes every sleeping consumer look again.
  void Notify() {
    uint32_t state = state_.load(std::memory_order_relaxed);
    // The step changes the word, so a consumer about to sleep on what it read before sees it.
    while (!state_.compare_exchange_weak(state, (state + kNotifyStep) & ~kConsumerSleeps, std::memory_order_acq_rel,
                                         std::memory_order_relaxed)) {
    }
    if ((state & kConsumerSleeps) != 0) plat::WakeOnWord(state_);
  }
  // Empties the queue, frees the items it held and wakes a blocked producer. The free places keep
  // what consumers gave back until Release or Reset.
  void Clear() {
    std::lock_guard<std::mutex> lock(consumers_);
    Drain();
  }
  // Empties the queue and makes every later Push drop its item without waiting, and every later
  // WaitPopFront give false.
  void Abort() {
    uint32_t state = state_.load(std::memory_order_relaxed);
    while (!state_.compare_exchange_weak(state, (state | kAborted) & ~(kProducerSleeps | kConsumerSleeps),
                                         std::memory_order_acq_rel, std::memory_order_relaxed)) {
    }
    if ((state & (kProducerSleeps | kConsumerSleeps)) != 0) plat::WakeOnWord(state_);
    std::lock_guard<std::mutex> lock(consumers_);
    Drain();
  }
  // Empties the queue and frees what every place holds, keeping an abort; no producer may run.
  void Release() {
    std::lock_guard<std::mutex> lock(consumers_);
    Drain();
    for (T& item : items_) item = T();
  }
  // Makes the queue wait again (before a new movie is opened); no producer may run.
  void Reset() {
    Release();
    std::lock_guard<std::mutex> lock(consumers_);
    state_.fetch_and(~kAborted, std::memory_order_acq_rel);
  }

 private:
  // The word: the count of queued items, who sleeps on the word, the abort, and a step that every
  // Notify adds.
  static constexpr uint32_t kCountMask = 0xFFu;
  static constexpr uint32_t kProducerSleeps = 0x100u;  // on a full queue
  static constexpr uint32_t kBatchSleeps = 0x200u;     // a consumer waiting for a batch
  static constexpr uint32_t kFullSleeps = 0x400u;      // a consumer waiting for a full queue
  static constexpr uint32_t kConsumerSleeps = kBatchSleeps | kFullSleeps;
  static constexpr uint32_t kAborted = 0x800u;
  static constexpr uint32_t kNotifyStep = 0x1000u;
  static_assert(kCapacity >= 2 && kCapacity <= kCountMask);

  static size_t Count(uint32_t state) { return state & kCountMask; }

  // Marks `sleeper` in the word and sleeps while the word stays as it was; answers the word as it
  // is afterwards. A change of the word between the read and the sleep makes the sleep return.
  // A consumer about to sleep first wakes a producer that waits for room the queue has.
  uint32_t Sleep(uint32_t state, uint32_t sleeper) {
    uint32_t next = state | sleeper;
    if (sleeper != kProducerSleeps && (state & kProducerSleeps) != 0 && Count(state) < kCapacity) {
      next &= ~kProducerSleeps;
    }
    if (next != state) {
      if (!state_.compare_exchange_strong(state, next, std::memory_order_acq_rel, std::memory_order_acquire)) {
        return state;
      }
      if ((state & ~next & kProducerSleeps) != 0) plat::WakeOnWord(state_);
    }
    plat::WaitOnWord(state_, next);
    return state_.load(std::memory_order_acquire);
  }
  // The producer's wait for a place: answers the word once it names a free place or the abort.
  uint32_t SleepWhileFull(uint32_t state) {
    while ((state & kAborted) == 0 && Count(state) >= kCapacity) state = Sleep(state, kProducerSleeps);
    return state;
  }
  // Sleeps as `sleeper` until `ready`(items queued) is true or the queue is aborted; answers the
  // word it was true of.
  template <typename Ready>
  uint32_t SleepUntil(uint32_t sleeper, Ready& ready) {
    uint32_t state = state_.load(std::memory_order_acquire);
    while ((state & kAborted) == 0 && !ready(Count(state))) state = Sleep(state, sleeper);
    return state;
  }
  // Under the consumers' lock: swaps the front item into `out`; false when the queue is empty.
  bool TakeFront(T* out) {
    uint32_t state = state_.load(std::memory_order_acquire);
    if (Count(state) == 0) return false;
    using std::swap;
    swap(items_[head_], *out);
    head_ = (head_ + 1) % kCapacity;
    // The place goes back to the producer with the count; the producer held by a full queue
    // wakes once there is room for a few items, and one waiting for a full queue looks again
    // when it leaves full.
    uint32_t next = 0;
    do {
      next = state - 1;
      if (Count(next) <= kCapacity - kWakeRoom) next &= ~kProducerSleeps;
      if (Count(state) == kCapacity) next &= ~kFullSleeps;
    } while (!state_.compare_exchange_weak(state, next, std::memory_order_acq_rel, std::memory_order_acquire));
    if ((state & ~next & (kProducerSleeps | kFullSleeps)) != 0) plat::WakeOnWord(state_);
    return true;
  }
  // Under the consumers' lock: takes and frees every queued item.
  void Drain() {
    for (;;) {
      T taken{};
      if (!TakeFront(&taken)) break;
    }
  }

  std::mutex consumers_;
  std::atomic<uint32_t> state_{0};
  std::array<T, kCapacity> items_{};
  size_t head_ = 0;  // the consumers'
  size_t tail_ = 0;  // the producer's
};

}  // namespace vrx::video
