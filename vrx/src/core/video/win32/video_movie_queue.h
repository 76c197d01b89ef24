// The bounded hand-over between a movie's decoding threads and its consumers: a producer blocks
// while ten items are queued, consumers only poll.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <utility>

namespace vrx::video {

template <typename T>
class MovieQueue {
 public:
  static constexpr size_t kCapacity = 10;

  // Appends `item`, waiting while the queue is full. Once Abort was called nothing waits any
  // more and the item is dropped, so a closing player can always join its producers.
  void Push(T&& item) {
    std::unique_lock<std::mutex> lock(mutex_);
    condition_.wait(lock, [this] { return items_.size() < kCapacity || aborted_; });
    if (aborted_) return;
    items_.push_back(std::move(item));
    condition_.notify_all();
  }
  // Moves the front item into `out`; false when the queue is empty.
  bool PopFront(T* out) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (items_.empty()) return false;
    *out = std::move(items_.front());
    items_.pop_front();
    condition_.notify_all();
    return true;
  }
  // Runs `visit` on the front item under the lock; false when the queue is empty.
  template <typename Visit>
  bool PeekFront(Visit&& visit) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (items_.empty()) return false;
    visit(items_.front());
    return true;
  }
  size_t Size() {
    std::lock_guard<std::mutex> lock(mutex_);
    return items_.size();
  }
  // Empties the queue and wakes a blocked producer.
  void Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    items_.clear();
    condition_.notify_all();
  }
  // Empties the queue and makes every later Push drop its item without waiting.
  void Abort() {
    std::lock_guard<std::mutex> lock(mutex_);
    aborted_ = true;
    items_.clear();
    condition_.notify_all();
  }
  // Makes the queue wait again (before a new movie is opened).
  void Reset() {
    std::lock_guard<std::mutex> lock(mutex_);
    aborted_ = false;
    items_.clear();
  }

 private:
  std::mutex mutex_;
  std::condition_variable condition_;
  std::deque<T> items_;
  bool aborted_ = false;
};

}  // namespace vrx::video
