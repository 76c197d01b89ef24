// PagedArray: a growable array kept in fixed pages of N elements from the framework allocator, for
// the navigation path's large per-node data (nodes, search marks, visited bytes, open list).
// Elements never move (pointers to them stay valid while the array lives), and each page carries
// a clean flag so that an owner can zero the array by rewriting only the pages written since it
// last did so.
#pragma once

#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>

#include "core/memory/vrx_memory.h"

namespace vrx {

template <typename T, uint64_t N>
class PagedArray {
  static_assert(N > 0 && (N & (N - 1)) == 0, "the page size is a power of two");
  static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>,
                "pages hold plain records");

 public:
  static constexpr uint64_t kPageSize = N;

  PagedArray() = default;
  PagedArray(const PagedArray&) = delete;
  PagedArray& operator=(const PagedArray&) = delete;
  ~PagedArray() {
    for (uint64_t i = 0; i < pageCount_; ++i) FreeMemory(pages_[i].data);
    FreeMemory(pages_);
  }

  uint64_t GetCount() const { return count_; }
  uint64_t GetCapacity() const { return pageCount_ * N; }
  uint64_t GetPageCount() const { return pageCount_; }
  bool IsEmpty() const { return count_ == 0; }

  // Sets the count. Shrinking only lowers it. Growing allocates whole pages as needed and gives the
  // new elements their initial value: zero for records without defaults (skipped on clean pages,
  // which are zero already), T() for the others. False, with the count kept, when no memory could
  // be had.
  bool Resize(uint64_t count) {
    if (count <= count_) {
      count_ = count;
      return true;
    }
    if (!Reserve(count)) return false;
    for (uint64_t from = count_; from < count;) {
      const uint64_t page = from / N;
      const uint64_t to = (page + 1) * N < count ? (page + 1) * N : count;
      Page& target = pages_[page];
      if constexpr (std::is_trivially_default_constructible_v<T>) {
        if (!target.clean) std::memset(static_cast<void*>(target.data + from % N), 0, (to - from) * sizeof(T));
      } else {
        target.clean = 0;
        for (uint64_t i = from; i < to; ++i) new (target.data + i % N) T();
      }
      from = to;
    }
    count_ = count;
    return true;
  }

  // Appends one element; returns its index, or -1 when no memory could be had.
  int64_t PushBack(const T& value) {
    if (count_ == GetCapacity() && !Reserve(count_ + 1)) return -1;
    (*this)[count_] = value;
    return static_cast<int64_t>(count_++);
  }

  void PopBack() {
    if (count_ > 0) --count_;
  }

  // Writable access marks the element's page as touched; reading through a const array does not,
  // so that threads sharing a read-only array never write to it.
  T& operator[](uint64_t index) {
    Page& page = pages_[index / N];
    page.clean = 0;
    return page.data[index % N];
  }
  const T& operator[](uint64_t index) const { return pages_[index / N].data[index % N]; }

  // The elements of one page, for readers that fill a page at once; marks it as touched.
  T* GetPageData(uint64_t page) {
    pages_[page].clean = 0;
    return pages_[page].data;
  }

  bool IsPageClean(uint64_t page) const { return pages_[page].clean != 0; }

  // Zeroes every page touched since its last zeroing (and every page never zeroed) and marks it
  // clean. Returns the number of pages rewritten.
  uint64_t ZeroTouchedPages() {
    uint64_t zeroed = 0;
    for (uint64_t i = 0; i < pageCount_; ++i) {
      if (pages_[i].clean) continue;
      std::memset(static_cast<void*>(pages_[i].data), 0, N * sizeof(T));
      pages_[i].clean = 1;
      ++zeroed;
    }
    return zeroed;
  }

 private:
  struct Page {
    T* data;
    uint8_t clean;
  };

  // Makes room for `count` elements: a larger page table when needed (the old entries copied),
  // then the missing pages, each allocated whole and not clean.
  bool Reserve(uint64_t count) {
    if (count > UINT64_MAX - N) return false;
    const uint64_t pagesNeeded = (count + N - 1) / N;
    if (pagesNeeded <= pageCount_) return true;
    if (pagesNeeded > tableCapacity_) {
      uint64_t capacity = tableCapacity_ < 4 ? 4 : tableCapacity_ * 2;
      if (capacity < pagesNeeded) capacity = pagesNeeded;
      if (capacity > UINT64_MAX / sizeof(Page)) return false;
      Page* table = static_cast<Page*>(AllocateMemory(static_cast<std::size_t>(capacity * sizeof(Page))));
      if (table == nullptr) return false;
      if (pages_ != nullptr) {
        std::memcpy(static_cast<void*>(table), pages_, pageCount_ * sizeof(Page));
        FreeMemory(pages_);
      }
      pages_ = table;
      tableCapacity_ = capacity;
    }
    if (N > UINT64_MAX / sizeof(T)) return false;
    while (pageCount_ < pagesNeeded) {
      T* data = static_cast<T*>(AllocateMemory(static_cast<std::size_t>(N * sizeof(T))));
      if (data == nullptr) return false;
      pages_[pageCount_++] = Page{data, 0};
    }
    return true;
  }

  Page* pages_ = nullptr;
  uint64_t tableCapacity_ = 0;
  uint64_t pageCount_ = 0;
  uint64_t count_ = 0;
};

}  // namespace vrx
