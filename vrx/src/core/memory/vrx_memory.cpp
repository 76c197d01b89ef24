#include "core/memory/vrx_memory.h"

#include <cstdint>
#include <cstdlib>

#include "core/debug/debug_print.h"
#include "core/memory/vrx_memory_manager.h"

namespace vrx {

// Until the memory manager exists (and again after it is gone) every block comes from the C heap.
void* AllocateMemory(std::size_t size) {
  if (MemoryManager* manager = MemoryManager::GetInstance()) return manager->Malloc(size);
  void* block = std::malloc(size);
  NoteHeapBlock(block);
  return block;
}

// Blocks from either source can be freed at any time: the pointer tells which one owns it.
void FreeMemory(void* pointer) {
  if (pointer == nullptr) return;
  MemoryManager* manager = MemoryManager::GetInstance();
  if (manager != nullptr && manager->Owns(pointer)) {
    manager->GetAllocator().Free(pointer);
    return;
  }
  if (GetPointerOwner(pointer) != PointerOwner::kReleasedRanges) {
    ForgetHeapBlock(pointer);
    std::free(pointer);
    return;
  }
  // Its address space is gone; the C heap never owned it.
  AllocatorLog("MemoryManager: block of a destroyed memory manager, not freed: 0x%016llX in [%s]",
               static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(pointer)),
               "vrx::FreeMemory");
}

}  // namespace vrx
