#include "core/vrx_memory.h"

#include <cstdlib>

namespace vrx {

// Until the memory manager exists every block comes from the C heap; the manager slots in here,
// deciding per pointer which of the two owns it on free.
void* AllocateMemory(std::size_t size) { return std::malloc(size); }

void FreeMemory(void* pointer) { std::free(pointer); }

}  // namespace vrx
