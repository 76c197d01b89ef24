#include "platform/plat_vm.h"

#include <link.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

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

// Whether the system backs ranges advised for large pages with them: a system that never does
// would only get a private copy of the code in small pages.
bool LargePagesOnRequest() {
  std::FILE* file = std::fopen("/sys/kernel/mm/transparent_hugepage/enabled", "r");
  if (file == nullptr) return false;
  char line[128] = {};
  const bool read = std::fgets(line, sizeof line, file) != nullptr;
  std::fclose(file);
  return read && std::strstr(line, "[never]") == nullptr;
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

size_t MoveProgramCodeToLargePages() {
#if defined(MADV_HUGEPAGE) && defined(MREMAP_FIXED)
  constexpr uintptr_t kLarge = uintptr_t{2} << 20;
  // The program's executable segment: the first object the loader lists is the program itself.
  struct Segment {
    uintptr_t begin = 0;
    uintptr_t end = 0;
  } code;
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* out) {
        for (int i = 0; i < info->dlpi_phnum; ++i) {
          const ElfW(Phdr)& header = info->dlpi_phdr[i];
          if (header.p_type == PT_LOAD && (header.p_flags & PF_X) != 0) {
            auto* segment = static_cast<Segment*>(out);
            segment->begin = info->dlpi_addr + header.p_vaddr;
            segment->end = segment->begin + header.p_memsz;
          }
        }
        return 1;
      },
      &code);
  const uintptr_t first = (code.begin + kLarge - 1) & ~(kLarge - 1);
  const uintptr_t last = code.end & ~(kLarge - 1);
  if (code.begin == 0 || last <= first || !LargePagesOnRequest()) return 0;
  const size_t length = last - first;
  // A fresh range aligned to a large page, filled with the code, made executable and then moved
  // over the code in one step, so no instruction is ever fetched from a missing page.
  void* raw = mmap(nullptr, length + kLarge, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) return 0;
  const uintptr_t rawBegin = reinterpret_cast<uintptr_t>(raw);
  const uintptr_t aligned = (rawBegin + kLarge - 1) & ~(kLarge - 1);
  if (aligned > rawBegin) munmap(raw, aligned - rawBegin);
  if (rawBegin + length + kLarge > aligned + length) {
    munmap(reinterpret_cast<void*>(aligned + length), rawBegin + length + kLarge - (aligned + length));
  }
  void* copy = reinterpret_cast<void*>(aligned);
  void* target = reinterpret_cast<void*>(first);
  if (madvise(copy, length, MADV_HUGEPAGE) != 0) {
    munmap(copy, length);
    return 0;
  }
  std::memcpy(copy, target, length);
  if (mprotect(copy, length, PROT_READ | PROT_EXEC) != 0 ||
      mremap(copy, length, length, MREMAP_MAYMOVE | MREMAP_FIXED, target) != target) {
    munmap(copy, length);
    return 0;
  }
  return length;
#else
  return 0;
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
