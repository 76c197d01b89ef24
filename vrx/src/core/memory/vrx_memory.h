// The framework's global allocation entry points. Every block the engine allocates goes through
// here, so the memory manager can take over from the C heap without changing any caller.
#pragma once

#include <cstddef>

namespace vrx {

// Returns a block of at least `size` bytes aligned for any standard type, or null on failure.
// Never throws.
void* AllocateMemory(std::size_t size);

// Returns a block to whichever allocator owns it; null is ignored.
void FreeMemory(void* pointer);

}  // namespace vrx
