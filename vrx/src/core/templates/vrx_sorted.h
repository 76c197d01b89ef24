// The engine's one sorted lookup: a lower bound over any indexed, sorted sequence, and the insert
// that keeps such a sequence sorted. Callers describe the order with a predicate on an index, so
// the same search serves arrays of records, pointers and packed file tables.
#pragma once

#include <cstdint>
#include <utility>

namespace vrx {

// The first index in [0, count) whose element is not below the key: `isBelow(i)` must be true for
// a prefix of the indices and false for the rest. Returns count when every element is below.
template <typename Index, typename IsBelow>
constexpr Index LowerBound(Index count, IsBelow isBelow) {
  Index low = 0;
  Index high = count;
  while (low < high) {
    const Index middle = low + (high - low) / 2;
    if (isBelow(middle)) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  return low;
}

// Moves the element just appended at items[count - 1] down to `at`, shifting the ones between
// up by one; with `at` from LowerBound over the first count - 1 elements the sequence stays
// sorted.
template <typename T>
void MoveLastTo(T* items, uint64_t count, uint64_t at) {
  if (count == 0 || at >= count - 1) return;
  T last = std::move(items[count - 1]);
  for (uint64_t i = count - 1; i > at; --i) items[i] = std::move(items[i - 1]);
  items[at] = std::move(last);
}

}  // namespace vrx
