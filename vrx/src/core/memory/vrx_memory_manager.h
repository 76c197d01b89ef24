// The process's memory manager: one instance owns the framework allocator and a fixed budget of
// address space, and serves all dynamic memory while it exists. Before it exists and after it is
// gone the C heap serves; frees decide per pointer which of the two owns a block.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/templates/vrx_singleton.h"
#include "core/memory/vrx_virtual_allocator.h"

namespace vrx {

class MemoryManager : public Singleton<MemoryManager> {
 public:
  static constexpr uint64_t kDefaultBudget = 0xA0000000;
  static constexpr uint64_t kDefaultWorkAreaSize = 0x80000;

  // Builds the allocator for `budget` bytes; `reservation` 0 reserves ten times the budget.
  // Check IsReady before use.
  explicit MemoryManager(uint64_t budget = kDefaultBudget, uint64_t reservation = 0);
  ~MemoryManager() override;
  MemoryManager(const MemoryManager&) = delete;
  MemoryManager& operator=(const MemoryManager&) = delete;

  // Creates the memory manager (its object from the C heap), sets the single-allocation limit to
  // the budget and publishes it. Null, with a message, when one exists already or the allocator
  // cannot start: start-up must stop then.
  static MemoryManager* Create(uint64_t budget = kDefaultBudget, uint64_t reservation = 0);
  // Clears the published pointer and destroys the memory manager: leak report, then all its
  // address space released. Its blocks that are freed later are ignored (so are those of any
  // memory manager, however published, once it is destroyed).
  static void Destroy();

  bool IsReady() const { return ready_; }
  void* Malloc(size_t size) { return allocator_.Malloc(size); }
  // Frees a block of the allocator or, for any other pointer, of the C heap.
  void Free(void* pointer);
  bool Owns(const void* pointer) const { return allocator_.Contains(pointer); }
  void SetOutOfMemoryHandler(OutOfMemoryHandler handler, void* user) {
    allocator_.SetOutOfMemoryHandler(handler, user);
  }

  VirtualMemoryAllocator& GetAllocator() { return allocator_; }
  const VirtualMemoryAllocator& GetAllocator() const { return allocator_; }
  uint64_t GetBudget() const { return budget_; }

 private:
  VirtualMemoryAllocator allocator_;
  void* workArea_ = nullptr;
  uint64_t budget_;
  uint64_t workAreaSize_ = kDefaultWorkAreaSize;
  bool ready_ = false;
};

// Who owns a pointer handed to FreeMemory.
enum class PointerOwner {
  kCHeap,           // in none of the ranges below
  kMemoryManager,   // in the ranges of the published memory manager
  kReleasedRanges,  // in the ranges of the memory manager destroyed last
};

PointerOwner GetPointerOwner(const void* pointer);
// The C-heap side of AllocateMemory and FreeMemory: a C-heap block handed out inside the released
// ranges is noted, so that GetPointerOwner answers kCHeap for it until it is forgotten at its free.
// Both do nothing for a block outside those ranges.
void NoteHeapBlock(void* pointer);
void ForgetHeapBlock(const void* pointer);

}  // namespace vrx
