// The bounded hand-over between a movie's decoding threads and its consumers: a producer blocks
// while ten items are queued; a consumer either polls (the frame) or sleeps until items come
// (a thread draining the queue), woken for a batch of them rather than for each. Items are
// swapped in and out of ten fixed places, so the storage of an item a consumer has finished with
// goes back to the producer.
#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <utility>

namespace vrx::video {

template <typename T>
class MovieQueue {
 public:
  static constexpr size_t kCapacity = 10;
  // A sleeping consumer is woken once this many items are queued, when the queue is full, or at a
  // Notify: a producer that ends or pauses short of a batch gives one. A wake-up costs the producer
  // a system call and, on a virtual machine, an interrupt sent to the sleeper's processor, so it
  // comes as late as it can: the two places left give the consumer the time of two more items to
  // wake before the producer would wait for a place.
  static constexpr size_t kWakeBatch = kCapacity - 2;

  // Appends the content of `item`, waiting while the queue is full, and leaves in `item` what
  // the free place held: an earlier item a consumer gave back through PopFront, whose storage
  // the producer may fill again, or an empty T. Once Abort was called nothing waits any more and
  // the item is dropped, so a closing player can always join its producers.
  void Push(T& item) {
    bool wake = false;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      placeFreed_.wait(lock, [this] { return count_.load(std::memory_order_relaxed) < kCapacity || aborted_; });
      if (aborted_) return;
      const size_t count = count_.load(std::memory_order_relaxed);
      using std::swap;
      swap(items_[(head_ + count) % kCapacity], item);
      count_.store(count + 1, std::memory_order_release);
      // Only a full queue can end a WaitUntil; WaitPopFront looks again at every batch.
      wake = (waiters_ != 0 && count + 1 >= kWakeBatch) || count + 1 == kCapacity;
    }
    // Woken after the unlock, so the waiter does not block again at once on the lock.
    if (wake) changed_.notify_all();
  }
  void Push(T&& item) {
    T taken = std::move(item);
    Push(taken);
  }
  // Swaps the front item into `out`; false when the queue is empty. What `out` held stays in the
  // queue's free place for the producer to fill again, so a consumer gives back only what it
  // is finished with. An empty queue is seen without taking the lock, so polling consumers do
  // not slow the producer down.
  bool PopFront(T* out) {
    if (count_.load(std::memory_order_acquire) == 0) return false;
    bool wasFull = false;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      const size_t count = count_.load(std::memory_order_relaxed);
      if (count == 0) return false;
      TakeFront(out, count);
      wasFull = count == kCapacity;
    }
    // Only a producer held by a full queue waits for a place.
    if (wasFull) WakeAll();
    return true;
  }
  // As PopFront, but first sleeps until `until`(items queued) is true, looking again when a batch
  // of items is queued and at every Notify, so a consumer that drains the queue costs the producer
  // little. False without an item when the queue is empty then or was aborted. Whatever else
  // `until` looks at is changed before a Notify.
  template <typename Until>
  bool WaitPopFront(T* out, Until&& until) {
    bool wasFull = false;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      ++waiters_;
      changed_.wait(lock, [&] { return aborted_ || until(count_.load(std::memory_order_relaxed)); });
      --waiters_;
      const size_t count = count_.load(std::memory_order_relaxed);
      if (count == 0 || aborted_) return false;
      TakeFront(out, count);
      wasFull = count == kCapacity;
    }
    if (wasFull) WakeAll();
    return true;
  }
  // Runs `visit` on the front item under the lock; false when the queue is empty.
  template <typename Visit>
  bool PeekFront(Visit&& visit) {
    if (count_.load(std::memory_order_acquire) == 0) return false;
    std::lock_guard<std::mutex> lock(mutex_);
    if (count_.load(std::memory_order_relaxed) == 0) return false;
    visit(items_[head_]);
    return true;
  }
  size_t Size() const { return count_.load(std::memory_order_acquire); }
  // Waits until `done`(items queued) is true, looking again when the queue becomes full or
  // leaves full and at every Notify. Whatever else `done` looks at is changed before a Notify.
  template <typename Done>
  void WaitUntil(Done&& done) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return done(count_.load(std::memory_order_relaxed)); });
  }
  void Notify() {
    { std::lock_guard<std::mutex> lock(mutex_); }
    changed_.notify_all();
  }
  // Empties the queue, frees what its places hold and wakes a blocked producer.
  void Clear() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      Empty();
    }
    WakeAll();
  }
  // Empties the queue and makes every later Push drop its item without waiting, and every later
  // WaitPopFront give false.
  void Abort() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      aborted_ = true;
      Empty();
    }
    WakeAll();
  }
  // Makes the queue wait again (before a new movie is opened).
  void Reset() {
    std::lock_guard<std::mutex> lock(mutex_);
    aborted_ = false;
    Empty();
  }

 private:
  // Under the lock, with `count` items queued.
  void TakeFront(T* out, size_t count) {
    using std::swap;
    swap(items_[head_], *out);
    head_ = (head_ + 1) % kCapacity;
    count_.store(count - 1, std::memory_order_release);
  }
  void WakeAll() {
    placeFreed_.notify_all();
    changed_.notify_all();
  }
  void Empty() {
    for (T& item : items_) item = T();
    head_ = 0;
    count_.store(0, std::memory_order_release);
  }

  std::mutex mutex_;
  std::condition_variable placeFreed_;  // the producer waits on it for a place
  std::condition_variable changed_;     // consumers and WaitUntil wait on it
  std::array<T, kCapacity> items_{};
  size_t head_ = 0;
  // Written under the lock; read without it by the polling consumers.
  std::atomic<size_t> count_{0};
  uint32_t waiters_ = 0;  // threads in WaitPopFront; guarded by the lock
  bool aborted_ = false;
};

}  // namespace vrx::video
