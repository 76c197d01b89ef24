// The global operator new and delete of the game: every form routes to the framework's allocation
// entry points, so that the memory manager serves C++ objects too. Only the game executable links
// this file; the libraries and the test programs keep the C++ library's operators.
//
// A plain new never returns null: 0 bytes take one, and a failure is logged and thrown as
// std::bad_alloc. Only the nothrow forms return null.
#include <cstddef>
#include <cstdint>
#include <new>

#include "core/debug/debug_print.h"
#include "core/memory/vrx_memory.h"

namespace {

// What the framework allocator aligns every block to.
constexpr std::size_t kNaturalAlignment = 16;

void* TryAllocate(std::size_t size) { return vrx::AllocateMemory(size != 0 ? size : 1); }

// Alignments above the natural one: the block is taken larger and the pointer moved up, with the
// block's own address kept just below it for the delete.
void* TryAllocateAligned(std::size_t size, std::align_val_t alignment) {
  const auto align = static_cast<std::size_t>(alignment);
  if (align <= kNaturalAlignment) return TryAllocate(size);
  if (size > SIZE_MAX - align) return nullptr;
  void* block = vrx::AllocateMemory(size + align);
  if (block == nullptr) return nullptr;
  const auto address = reinterpret_cast<std::uintptr_t>(block);
  const std::uintptr_t aligned = (address + sizeof(void*) + align - 1) & ~(align - 1);
  reinterpret_cast<void**>(aligned)[-1] = block;
  return reinterpret_cast<void*>(aligned);
}

void FreeAligned(void* pointer, std::align_val_t alignment) {
  if (pointer == nullptr) return;
  if (static_cast<std::size_t>(alignment) <= kNaturalAlignment) {
    vrx::FreeMemory(pointer);
    return;
  }
  vrx::FreeMemory(static_cast<void**>(pointer)[-1]);
}

[[noreturn]] void FailAllocation(std::size_t size) {
  VRX_LOG(4, "operator new: no memory for %llu bytes", static_cast<unsigned long long>(size));
  throw std::bad_alloc();
}

void* Allocate(std::size_t size) {
  void* block = TryAllocate(size);
  if (block == nullptr) FailAllocation(size);
  return block;
}

void* AllocateAligned(std::size_t size, std::align_val_t alignment) {
  void* block = TryAllocateAligned(size, alignment);
  if (block == nullptr) FailAllocation(size);
  return block;
}

}  // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return TryAllocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return TryAllocate(size); }
void* operator new(std::size_t size, std::align_val_t alignment) {
  return AllocateAligned(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
  return AllocateAligned(size, alignment);
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return TryAllocateAligned(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment,
                     const std::nothrow_t&) noexcept {
  return TryAllocateAligned(size, alignment);
}

void operator delete(void* pointer) noexcept { vrx::FreeMemory(pointer); }
void operator delete[](void* pointer) noexcept { vrx::FreeMemory(pointer); }
void operator delete(void* pointer, const std::nothrow_t&) noexcept { vrx::FreeMemory(pointer); }
void operator delete[](void* pointer, const std::nothrow_t&) noexcept { vrx::FreeMemory(pointer); }
void operator delete(void* pointer, std::size_t) noexcept { vrx::FreeMemory(pointer); }
void operator delete[](void* pointer, std::size_t) noexcept { vrx::FreeMemory(pointer); }
void operator delete(void* pointer, std::align_val_t alignment) noexcept {
  FreeAligned(pointer, alignment);
}
void operator delete[](void* pointer, std::align_val_t alignment) noexcept {
  FreeAligned(pointer, alignment);
}
void operator delete(void* pointer, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  FreeAligned(pointer, alignment);
}
void operator delete[](void* pointer, std::align_val_t alignment,
                       const std::nothrow_t&) noexcept {
  FreeAligned(pointer, alignment);
}
void operator delete(void* pointer, std::size_t, std::align_val_t alignment) noexcept {
  FreeAligned(pointer, alignment);
}
void operator delete[](void* pointer, std::size_t, std::align_val_t alignment) noexcept {
  FreeAligned(pointer, alignment);
}
