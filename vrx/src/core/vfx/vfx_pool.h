// A fixed pool of effect works: one array made once at the manager's initialisation, its free
// works queued first in, first out. The pool never grows; a take from an empty pool yields null
// and the caller logs the work's message.
#pragma once

#include <cstdint>
#include <cstring>
#include <new>

namespace vrx::vfx {

template <typename T>
class WorkPool {
 public:
  WorkPool() = default;
  WorkPool(const WorkPool&) = delete;
  WorkPool& operator=(const WorkPool&) = delete;
  ~WorkPool() { Destroy(); }

  // `capacity` works, all free; false (and an empty pool) without memory. A capacity of 0 makes
  // a pool that yields nothing.
  bool Create(uint32_t capacity) {
    Destroy();
    if (capacity == 0) return true;
    works_ = new (std::nothrow) T[capacity];
    queue_ = new (std::nothrow) T*[capacity];
    taken_ = new (std::nothrow) bool[capacity];
    if (works_ == nullptr || queue_ == nullptr || taken_ == nullptr) {
      Destroy();
      return false;
    }
    capacity_ = capacity;
    for (uint32_t i = 0; i < capacity; ++i) {
      queue_[i] = &works_[i];
      taken_[i] = false;
    }
    freeCount_ = capacity;
    return true;
  }

  void Destroy() {
    delete[] works_;
    delete[] queue_;
    delete[] taken_;
    works_ = nullptr;
    queue_ = nullptr;
    taken_ = nullptr;
    capacity_ = head_ = freeCount_ = 0;
  }

  // The oldest free work, or null when every work is taken.
  T* Take() {
    if (freeCount_ == 0) return nullptr;
    T* work = queue_[head_];
    head_ = (head_ + 1) % capacity_;
    --freeCount_;
    taken_[work - works_] = true;
    return work;
  }

  // Queues the work behind the free ones. False for a pointer that is not a taken work of this
  // pool (a foreign pointer or a second return), which changes nothing.
  bool Return(T* work) {
    if (!Contains(work) || !taken_[work - works_]) return false;
    taken_[work - works_] = false;
    queue_[(head_ + freeCount_) % capacity_] = work;
    ++freeCount_;
    return true;
  }

  bool Contains(const T* work) const {
    if (work == nullptr || works_ == nullptr) return false;
    // Compared as addresses: a pointer outside the array is not ordered against it otherwise.
    const uintptr_t address = reinterpret_cast<uintptr_t>(work);
    const uintptr_t first = reinterpret_cast<uintptr_t>(works_);
    const uintptr_t end = reinterpret_cast<uintptr_t>(works_ + capacity_);
    return address >= first && address < end && (address - first) % sizeof(T) == 0;
  }
  bool IsTaken(const T* work) const { return Contains(work) && taken_[work - works_]; }
  // Whether the work at `index` is taken: the check of loops that walk the pool by index.
  bool IsTakenAt(uint32_t index) const { return index < capacity_ && taken_[index]; }
  // The index of the first taken work at or after `from`; the capacity when there is none. Lets
  // a walk over a mostly free pool jump from one taken work to the next.
  uint32_t FindTaken(uint32_t from) const {
    if (from >= capacity_) return capacity_;
    static_assert(sizeof(bool) == 1, "the taken flags are searched as bytes");
    const void* found = std::memchr(taken_ + from, true, capacity_ - from);
    return found != nullptr ? static_cast<uint32_t>(static_cast<const bool*>(found) - taken_) : capacity_;
  }

  uint32_t GetCapacity() const { return capacity_; }
  uint32_t GetInUse() const { return capacity_ - freeCount_; }
  // Every work of the pool, free or taken, by index.
  T& At(uint32_t index) { return works_[index]; }

 private:
  T* works_ = nullptr;
  T** queue_ = nullptr;  // ring of the free works, oldest at head_
  bool* taken_ = nullptr;
  uint32_t capacity_ = 0;
  uint32_t head_ = 0;
  uint32_t freeCount_ = 0;
};

}  // namespace vrx::vfx
