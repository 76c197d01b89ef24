// Helpers shared by the allocator tests: a probe for mapped memory and the text of a refused free.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

namespace test {

constexpr uint64_t kKiB = 1024;
constexpr uint64_t kMiB = 1024 * kKiB;

// Whether the byte at `address` may be read: a fault comes back from the kernel as an error
// instead of a crash.
inline bool IsReadable(uint64_t address) {
  int ends[2];
  if (pipe(ends) != 0) return false;
  const bool readable = write(ends[1], reinterpret_cast<const void*>(address), 1) == 1;
  close(ends[0]);
  close(ends[1]);
  return readable;
}

// The allocators' report of a refused free: `message` with the pointer and the operation.
inline std::string RefusalText(const void* pointer, const char* operation,
                               const char* message = "MemoryAllocator: not a live block, not freed") {
  char text[256];
  std::snprintf(text, sizeof(text), "%s: 0x%016llX in [%s]\n", message,
                static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(pointer)), operation);
  return text;
}

}  // namespace test
