// The bounded hand-over between a movie's decoding threads and its consumers: a producer blocks
// while ten items are queued, consumers only poll. Items are swapped in and out of ten fixed
// places, so the storage of an item a consumer has finished with goes back to the producer.
#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <utility>

namespace vrx::video {

template <typename T>
class MovieQueue {
 public:
  static constexpr size_t kCapacity = 10;

  // Appends the content of `item`, waiting while the queue is full, and leaves in `item` what
  // the free place held: an earlier item a consumer gave back through PopFront, whose storage
  // the producer may fill again, or an empty T. Once Abort was called nothing waits any more and
  // the item is dropped, so a closing player can always join its producers.
  void Push(T& item) {
    std::unique_lock<std::mutex> lock(mutex_);
    condition_.wait(lock, [this] { return count_.load(std::memory_order_relaxed) < kCapacity || aborted_; });
    if (aborted_) return;
    const size_t count = count_.load(std::memory_order_relaxed);
    using std::swap;
    swap(items_[(head_ + count) % kCapacity], item);
    count_.store(count + 1, std::memory_order_release);
    // Only a full queue can end a wait (WaitUntil); waking for less only costs the producer time.
    if (count + 1 == kCapacity) condition_.notify_all();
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
    std::lock_guard<std::mutex> lock(mutex_);
    const size_t count = count_.load(std::memory_order_relaxed);
    if (count == 0) return false;
    using std::swap;
    swap(items_[head_], *out);
    head_ = (head_ + 1) % kCapacity;
    count_.store(count - 1, std::memory_order_release);
    // Only a producer held by a full queue waits for a place.
    if (count == kCapacity) condition_.notify_all();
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
    condition_.wait(lock, [&] { return done(count_.load(std::memory_order_relaxed)); });
  }
  void Notify() {
    std::lock_guard<std::mutex> lock(mutex_);
    condition_.notify_all();
  }
  // Empties the queue, frees what its places hold and wakes a blocked producer.
  void Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    Empty();
    condition_.notify_all();
  }
  // Empties the queue and makes every later Push drop its item without waiting.
  void Abort() {
    std::lock_guard<std::mutex> lock(mutex_);
    aborted_ = true;
    Empty();
    condition_.notify_all();
  }
  // Makes the queue wait again (before a new movie is opened).
  void Reset() {
    std::lock_guard<std::mutex> lock(mutex_);
    aborted_ = false;
    Empty();
  }

 private:
  void Empty() {
    for (T& item : items_) item = T();
    head_ = 0;
    count_.store(0, std::memory_order_release);
  }

  std::mutex mutex_;
  std::condition_variable condition_;
  std::array<T, kCapacity> items_{};
  size_t head_ = 0;
  // Written under the lock; read without it by the polling consumers.
  std::atomic<size_t> count_{0};
  bool aborted_ = false;
};

}  // namespace vrx::video
