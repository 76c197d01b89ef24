// Helpers shared by the allocator tests: a probe for mapped memory and an allocator over a small
// budget with its own work area.
#pragma once

#include <sys/syscall.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "core/memory/vrx_address_allocator.h"
#include "core/memory/vrx_virtual_allocator.h"
#include "platform/plat_sanitizer.h"
#include "platform/plat_vm.h"

namespace test {

constexpr uint64_t kKiB = 1024;
constexpr uint64_t kMiB = 1024 * kKiB;

// A pointer as the integer address the allocators keep in their records and headers.
inline uint64_t Address(const void* pointer) { return reinterpret_cast<uint64_t>(pointer); }

// Whether the byte at `address` may be read: a fault comes back from the kernel as an error
// instead of a crash. The raw system call keeps the sanitizer out: the byte may be poisoned.
inline bool IsReadable(uint64_t address) {
  int ends[2];
  if (pipe(ends) != 0) return false;
  const bool readable =
      syscall(SYS_write, ends[1], reinterpret_cast<const void*>(address), size_t{1}) == 1;
  close(ends[0]);
  close(ends[1]);
  return readable;
}

// A copy of the header in front of a block, read past the sanitizer: in its build a middle
// block's header is poisoned, as the block's front redzone.
PLAT_NO_SANITIZE_ADDRESS inline vrx::AllocationHeader ReadHeader(uint64_t user) {
  const vrx::AllocationHeader* header = vrx::HeaderOf(user);
  vrx::AllocationHeader copy;
  copy.magic = header->magic;
  copy.recordIndex = header->recordIndex;
  copy.roundedSize = header->roundedSize;
  copy.rangeAddress = header->rangeAddress;
  copy.requestedSize = header->requestedSize;
  copy.userPointer = header->userPointer;
  return copy;
}

// The allocators' report of a refused free: `message` with the pointer and the operation.
inline std::string RefusalText(const void* pointer, const char* operation,
                               const char* message = "MemoryAllocator: not a live block, not freed") {
  char text[256];
  std::snprintf(text, sizeof(text), "%s: 0x%016llX in [%s]\n", message,
                static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(pointer)), operation);
  return text;
}

// The request that fills a pool block of `blockSize` bytes: smaller by the redzone the sanitizer
// build keeps past every pool request (none elsewhere).
constexpr uint64_t FillingRequest(uint64_t blockSize) {
  return blockSize - vrx::VirtualMemoryAllocator::kPoolRedzone;
}

// Small blocks in the callers' hands: those in the threads' caches count as handed out by the
// pools but are not held by anyone.
inline uint64_t HeldPoolBlocks(const vrx::VirtualMemoryAllocator& allocator) {
  return allocator.GetBlockPools().GetLiveCount() - allocator.GetBlockPools().GetCachedCount();
}

// A framework allocator over `budget` bytes, released (leak report included) on destruction.
class SmallAllocator {
 public:
  explicit SmallAllocator(uint64_t budget = 32 * kMiB, uint64_t reservation = 0,
                          uint64_t workAreaSize = 64 * kKiB)
      : workArea_(new uint64_t[workAreaSize / 8]) {
    ready_ = allocator_.Initialize(budget, workArea_.get(), workAreaSize, reservation);
  }
  ~SmallAllocator() {
    allocator_.Finalize();
    plat::FailNextVirtualCommitsForTests(0);
  }

  bool ready() const { return ready_; }
  vrx::VirtualMemoryAllocator* operator->() { return &allocator_; }
  vrx::VirtualMemoryAllocator& get() { return allocator_; }

 private:
  std::unique_ptr<uint64_t[]> workArea_;
  vrx::VirtualMemoryAllocator allocator_;
  bool ready_ = false;
};

}  // namespace test
