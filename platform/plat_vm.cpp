#include "platform/plat_vm.h"

#include <sys/mman.h>
#include <unistd.h>

#include <atomic>

namespace plat {
namespace {

std::atomic<uint32_t> g_commitFailuresToInject{0};

bool TakeInjectedCommitFailure() {
  uint32_t left = g_commitFailuresToInject.load();
  while (left > 0) {
    if (g_commitFailuresToInject.compare_exchange_weak(left, left - 1)) return true;
  }
  return false;
}

// Widens [address, address + bytes) to whole pages; false for an empty or wrapping range.
bool CoveringPages(void* address, size_t bytes, void** start, size_t* length) {
  if (address == nullptr || bytes == 0) return false;
  const uintptr_t pageMask = GetVirtualMemoryPageSize() - 1;
  const uintptr_t begin = reinterpret_cast<uintptr_t>(address);
  if (bytes > UINTPTR_MAX - begin - pageMask) return false;
  const uintptr_t first = begin & ~pageMask;
  const uintptr_t end = (begin + bytes + pageMask) & ~pageMask;
  *start = reinterpret_cast<void*>(first);
  *length = end - first;
  return true;
}

}  // namespace

void* ReserveVirtualMemory(size_t bytes) {
  const size_t pageMask = GetVirtualMemoryPageSize() - 1;
  if (bytes == 0 || bytes > SIZE_MAX - pageMask) return nullptr;
  // NORESERVE: the system must not count the whole range against its commit limit up front;
  // memory is only needed for the pages later committed and touched.
  void* address = mmap(nullptr, (bytes + pageMask) & ~pageMask, PROT_NONE,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  return address == MAP_FAILED ? nullptr : address;
}

bool CommitVirtualMemory(void* address, size_t bytes) {
  void* start;
  size_t length;
  if (!CoveringPages(address, bytes, &start, &length)) return false;
  if (TakeInjectedCommitFailure()) return false;
  return mprotect(start, length, PROT_READ | PROT_WRITE) == 0;
}

bool DecommitVirtualMemory(void* address, size_t bytes) {
  void* start;
  size_t length;
  if (!CoveringPages(address, bytes, &start, &length)) return false;
  // One fresh inaccessible mapping in place drops the pages (the next commit reads zeros) and
  // turns stray accesses into faults in one call. Dropping the pages first with a separate call
  // costs a second flush of the address translations, which with other threads of the process
  // running on other cores is an interrupt to each of them: measured slower with two and more
  // threads allocating large blocks.
  void* replaced = mmap(start, length, PROT_NONE,
                        MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_FIXED, -1, 0);
  return replaced == start;
}

void PrefaultMemory(void* address, size_t bytes) {
#ifdef MADV_POPULATE_WRITE
  const uintptr_t pageMask = GetVirtualMemoryPageSize() - 1;
  const uintptr_t begin = reinterpret_cast<uintptr_t>(address);
  if (address == nullptr || bytes > UINTPTR_MAX - begin) return;
  const uintptr_t first = (begin + pageMask) & ~pageMask;
  const uintptr_t end = (begin + bytes) & ~pageMask;
  if (end > first) (void)madvise(reinterpret_cast<void*>(first), end - first, MADV_POPULATE_WRITE);
#else
  (void)address;
  (void)bytes;
#endif
}

void AdviseLargePages(void* address, size_t bytes) {
#ifdef MADV_HUGEPAGE
  constexpr uintptr_t kLargePageMask = (uintptr_t{2} << 20) - 1;
  const uintptr_t begin = reinterpret_cast<uintptr_t>(address);
  if (address == nullptr || bytes > UINTPTR_MAX - begin - kLargePageMask) return;
  const uintptr_t first = (begin + kLargePageMask) & ~kLargePageMask;
  const uintptr_t end = (begin + bytes) & ~kLargePageMask;
  if (end > first) (void)madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
#else
  (void)address;
  (void)bytes;
#endif
}

bool ReleaseVirtualMemory(void* address, size_t bytes) {
  void* start;
  size_t length;
  if (!CoveringPages(address, bytes, &start, &length) || start != address) return false;
  return munmap(start, length) == 0;
}

size_t GetVirtualMemoryPageSize() {
  static const size_t pageSize = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  return pageSize;
}

void FailNextVirtualCommitsForTests(uint32_t count) { g_commitFailuresToInject.store(count); }

}  // namespace plat
