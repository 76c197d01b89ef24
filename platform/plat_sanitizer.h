// Manual poisoning for AddressSanitizer: an allocator that carves blocks out of memory of its own
// marks what no caller may touch (free ranges, the rest of a block past the requested size), so
// that an overrun into it is reported like one into the C heap's redzones. Active in builds with
// VRX_SANITIZE and AddressSanitizer; everywhere else the calls cost nothing.
#pragma once

#include <cstddef>
#include <cstdint>

// gcc says it builds with AddressSanitizer by __SANITIZE_ADDRESS__; clang (before 16) only answers
// __has_feature. Both are asked: a sanitizer build that missed it would read the allocator's own
// poisoned words unexempted.
#if defined(__SANITIZE_ADDRESS__)
#define PLAT_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PLAT_ADDRESS_SANITIZER 1
#endif
#endif

#if defined(VRX_SANITIZE) && defined(PLAT_ADDRESS_SANITIZER) && defined(__has_include)
#if __has_include(<sanitizer/asan_interface.h>)
#define PLAT_MEMORY_POISONING 1
#endif
#endif

#ifdef PLAT_MEMORY_POISONING
#include <sanitizer/asan_interface.h>
// For the few reads and writes of the allocator's own that may fall on poisoned bytes (a tag in a
// free block, the header in front of a pointer that is checked before it is trusted).
#define PLAT_NO_SANITIZE_ADDRESS __attribute__((no_sanitize_address))
#else
#define PLAT_NO_SANITIZE_ADDRESS
#endif

namespace plat {

#ifdef PLAT_MEMORY_POISONING
inline constexpr bool kMemoryPoisoning = true;
inline void PoisonMemory(const void* address, size_t bytes) {
  if (bytes != 0) ASAN_POISON_MEMORY_REGION(address, bytes);
}
inline void UnpoisonMemory(const void* address, size_t bytes) {
  if (bytes != 0) ASAN_UNPOISON_MEMORY_REGION(address, bytes);
}
inline bool IsMemoryPoisoned(const void* address) {
  return __asan_address_is_poisoned(address) != 0;
}
#else
inline constexpr bool kMemoryPoisoning = false;
inline void PoisonMemory(const void*, size_t) {}
inline void UnpoisonMemory(const void*, size_t) {}
inline bool IsMemoryPoisoned(const void*) { return false; }
#endif

// [begin, end) in integer addresses, the form the allocators compute in.
inline void PoisonRange(uint64_t begin, uint64_t end) {
  if (end > begin) PoisonMemory(reinterpret_cast<const void*>(begin), end - begin);
}
inline void UnpoisonRange(uint64_t begin, uint64_t end) {
  if (end > begin) UnpoisonMemory(reinterpret_cast<const void*>(begin), end - begin);
}

}  // namespace plat
