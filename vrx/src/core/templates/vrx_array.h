// The engine's containers: Array, a contiguous growable array whose storage comes from the
// framework allocator and grows by half its size, and FixedArray, a fixed-capacity array with
// inline storage that refuses silently when full.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

#include "core/memory/vrx_memory.h"

namespace vrx {

// Growth of a full array: by half the count when that is more than one element, else by one.
// From empty the capacities run 1, 2, 3, 4, 6, 9, 13, 19, 28, 42, ...
struct ArrayExpandPolicyDefault {
  static constexpr uint64_t Grow(uint64_t count) {
    const uint64_t half = count / 2;
    return count + (half > 1 ? half : 1);
  }
};

template <typename T, typename ExpandPolicy = ArrayExpandPolicyDefault>
class Array {
  static_assert(alignof(T) <= alignof(std::max_align_t), "over-aligned elements are not supported");

 public:
  Array() = default;
  Array(const Array& other) { CopyFrom(other); }
  Array(Array&& other) noexcept { Steal(other); }
  Array& operator=(const Array& other) {
    if (this != &other) CopyFrom(other);
    return *this;
  }
  Array& operator=(Array&& other) noexcept {
    if (this != &other) {
      Clear();
      Steal(other);
    }
    return *this;
  }
  ~Array() { Clear(); }

  // Raises the capacity to at least n. On failure the array keeps its storage and returns false.
  bool Reserve(uint64_t n) {
    if (capacity_ >= n) return true;
    T* storage = Allocate(n);
    if (storage == nullptr) return false;
    Relocate(storage);
    capacity_ = n;
    return true;
  }

  // Appends one element, growing by the policy when full. Returns the new count (the old one when
  // no storage could be had).
  uint64_t PushBack(const T& value) { return Emplace(value); }
  uint64_t PushBack(T&& value) { return Emplace(std::move(value)); }
  uint64_t Add(const T& value) { return Emplace(value); }
  uint64_t Add(T&& value) { return Emplace(std::move(value)); }

  // Removes the element at `position`, keeping the order of the rest. Returns the same position
  // (now the next element), or end() for a position outside the array.
  T* Erase(T* position) {
    if (data_ == nullptr || position < data_ || position >= data_ + count_) return end();
    T* last = data_ + count_ - 1;
    if constexpr (std::is_trivially_copyable_v<T>) {
      std::memmove(static_cast<void*>(position), position + 1,
                   static_cast<std::size_t>(last - position) * sizeof(T));
    } else {
      for (T* p = position; p < last; ++p) *p = std::move(p[1]);
      last->~T();
    }
    --count_;
    return position;
  }

  // Empties the array and frees its storage.
  void Clear() {
    DestroyRange(0, count_);
    count_ = 0;
    if (data_ != nullptr) FreeMemory(data_);
    data_ = nullptr;
    capacity_ = 0;
  }

  // Empties the array and keeps its storage for reuse.
  void RemoveAll() {
    DestroyRange(0, count_);
    count_ = 0;
  }

  // Drops the last element, if any.
  void RemoveLast() {
    if (count_ == 0) return;
    DestroyRange(count_ - 1, count_);
    --count_;
  }

  // Sets the count: new elements are value-initialised (zero for plain types), dropped ones are
  // destroyed from the end. Growing past the capacity reallocates to exactly n.
  bool Resize(uint64_t n) {
    if (n <= count_) {
      DestroyRange(n, count_);
      count_ = n;
      return true;
    }
    // Kept in a local: the compiler cannot tell that Reserve leaves the count alone, and would
    // otherwise see a fill of a wrapped size.
    const uint64_t old = count_;
    if (!Reserve(n)) return false;
    if constexpr (std::is_trivial_v<T>) {
      // One fill instead of an element loop: byte arrays of megabytes are resized this way.
      std::memset(static_cast<void*>(data_ + old), 0, static_cast<std::size_t>(n - old) * sizeof(T));
    } else {
      for (uint64_t i = old; i < n; ++i) new (data_ + i) T();
    }
    count_ = n;
    return true;
  }

  T& operator[](uint64_t index) {
    assert(index < count_);
    return data_[index];
  }
  const T& operator[](uint64_t index) const {
    assert(index < count_);
    return data_[index];
  }

  T* GetData() { return data_; }
  const T* GetData() const { return data_; }
  uint64_t GetCount() const { return count_; }
  uint64_t GetCapacity() const { return capacity_; }
  bool IsEmpty() const { return count_ == 0; }

  T* begin() { return data_; }
  T* end() { return data_ + count_; }
  const T* begin() const { return data_; }
  const T* end() const { return data_ + count_; }

 private:
  static T* Allocate(uint64_t n) {
    if (n > UINT64_MAX / sizeof(T)) return nullptr;
    return static_cast<T*>(AllocateMemory(static_cast<std::size_t>(n * sizeof(T))));
  }

  // Moves the elements into `storage` and frees the old block.
  void Relocate(T* storage) {
    if (data_ != nullptr) {
      if constexpr (std::is_trivially_copyable_v<T>) {
        std::memcpy(static_cast<void*>(storage), data_, static_cast<std::size_t>(count_) * sizeof(T));
      } else {
        for (uint64_t i = 0; i < count_; ++i) {
          new (storage + i) T(std::move(data_[i]));
          data_[i].~T();
        }
      }
      FreeMemory(data_);
    }
    data_ = storage;
  }

  template <typename U>
  uint64_t Emplace(U&& value) {
    if (count_ < capacity_) {
      new (data_ + count_) T(std::forward<U>(value));
    } else {
      // Build the new element before moving the old ones: `value` may live in this array.
      const uint64_t capacity = ExpandPolicy::Grow(count_);
      T* storage = Allocate(capacity);
      if (storage == nullptr) return count_;
      new (storage + count_) T(std::forward<U>(value));
      Relocate(storage);
      capacity_ = capacity;
    }
    return ++count_;
  }

  void DestroyRange(uint64_t from, uint64_t to) {
    if constexpr (!std::is_trivially_destructible_v<T>) {
      for (uint64_t i = from; i < to; ++i) data_[i].~T();
    }
  }

  void CopyFrom(const Array& other) {
    RemoveAll();
    if (!Reserve(other.count_)) return;
    for (const T& value : other) Emplace(value);
  }

  void Steal(Array& other) {
    data_ = other.data_;
    count_ = other.count_;
    capacity_ = other.capacity_;
    other.data_ = nullptr;
    other.count_ = 0;
    other.capacity_ = 0;
  }

  T* data_ = nullptr;
  uint64_t count_ = 0;
  uint64_t capacity_ = 0;
};

template <typename T, uint32_t N>
class FixedArray {
 public:
  static constexpr uint32_t kCapacity = N;

  // Appends one element; refused (false, nothing logged) when full.
  bool Add(const T& value) {
    if (count_ >= N) return false;
    storage_[count_++] = value;
    return true;
  }

  T* Erase(T* position) {
    if (position < storage_ || position >= storage_ + count_) return end();
    for (T* p = position; p + 1 < storage_ + count_; ++p) *p = std::move(p[1]);
    --count_;
    return position;
  }

  void Clear() { count_ = 0; }

  T& operator[](uint32_t index) {
    assert(index < count_);
    return storage_[index];
  }
  const T& operator[](uint32_t index) const {
    assert(index < count_);
    return storage_[index];
  }

  T* GetData() { return storage_; }
  const T* GetData() const { return storage_; }
  uint32_t GetCount() const { return count_; }
  bool IsEmpty() const { return count_ == 0; }
  bool IsFull() const { return count_ >= N; }

  T* begin() { return storage_; }
  T* end() { return storage_ + count_; }
  const T* begin() const { return storage_; }
  const T* end() const { return storage_ + count_; }

 private:
  T storage_[N] = {};
  uint32_t count_ = 0;
};

}  // namespace vrx
