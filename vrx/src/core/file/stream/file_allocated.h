// Base for the file module's heap objects (streams, cache entries, pack records): their storage
// comes from the framework allocator, and `new` yields null instead of throwing when it has none.
#pragma once

#include <cstddef>

#include "core/memory/vrx_memory.h"

namespace vrx {

class FileAllocated {
 public:
  // Non-throwing, so a new-expression checks the result and skips the constructor on null.
  static void* operator new(std::size_t size) noexcept { return AllocateMemory(size); }
  static void operator delete(void* pointer) noexcept { FreeMemory(pointer); }
};

}  // namespace vrx
