#include "platform/plat_vm.h"

#include <link.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cinttypes>
#include <cstdio>
#include <cstring>

#include <algorithm>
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
// would only get a private copy of the program's image in small pages.
bool LargePagesOnRequest() {
  std::FILE* file = std::fopen("/sys/kernel/mm/transparent_hugepage/enabled", "r");
  if (file == nullptr) return false;
  char line[128] = {};
  const bool read = std::fgets(line, sizeof line, file) != nullptr;
  std::fclose(file);
  return read && std::strstr(line, "[never]") == nullptr;
}

constexpr uintptr_t kLargePageSize = uintptr_t{2} << 20;

uintptr_t LargePageUp(uintptr_t address) { return (address + kLargePageSize - 1) & ~(kLargePageSize - 1); }

#if defined(MADV_HUGEPAGE) && defined(MREMAP_FIXED)

uintptr_t LargePageDown(uintptr_t address) { return address & ~(kLargePageSize - 1); }

bool RangesOverlap(AddressRange a, AddressRange b) { return a.begin < b.end && b.begin < a.end; }
bool RangeHolds(AddressRange outer, AddressRange inner) {
  return outer.begin <= inner.begin && inner.end <= outer.end;
}
bool RangeHolds(AddressRange range, uintptr_t address) {
  return range.begin <= address && address < range.end;
}

// One mapping of the process, as /proc/self/maps lists it.
struct Mapping {
  AddressRange range;
  int protection;  // PROT_READ, PROT_WRITE, PROT_EXEC
  bool shared;
};

// Calls `visit` with each mapping of the process, in address order; false if the list could not
// be read.
template <typename Visit>
bool ForEachMapping(Visit&& visit) {
  std::FILE* file = std::fopen("/proc/self/maps", "re");
  if (file == nullptr) return false;
  bool parsed = true;
  bool atLineStart = true;
  char line[256];
  while (std::fgets(line, sizeof line, file) != nullptr) {
    // Only the start of a line matters: the rest of a long one (a long path) is passed over.
    const bool lineStart = atLineStart;
    atLineStart = std::strchr(line, '\n') != nullptr;
    if (!lineStart) continue;
    Mapping mapping{};
    char access[5] = {};
    if (std::sscanf(line, "%" SCNxPTR "-%" SCNxPTR " %4s", &mapping.range.begin, &mapping.range.end,
                    access) != 3) {
      parsed = false;
      break;
    }
    mapping.protection = (access[0] == 'r' ? PROT_READ : 0) | (access[1] == 'w' ? PROT_WRITE : 0) |
                         (access[2] == 'x' ? PROT_EXEC : 0);
    mapping.shared = access[3] == 's';
    visit(mapping);
  }
  std::fclose(file);
  return parsed;
}

// Whether the calling thread is the only one of the process.
bool OnlyThreadOfProcess() {
  std::FILE* file = std::fopen("/proc/self/status", "re");
  if (file == nullptr) return false;
  int threads = 0;
  char line[256];
  while (threads == 0 && std::fgets(line, sizeof line, file) != nullptr) {
    if (std::sscanf(line, "Threads: %d", &threads) != 1) threads = 0;
  }
  std::fclose(file);
  return threads == 1;
}

// What a range about to be moved holds now: the mapped pieces to copy, and the one protection
// they share, which the whole range keeps.
struct RangeContents {
  static constexpr int kMostPieces = 32;
  AddressRange pieces[kMostPieces];
  int count = 0;
  int protection = 0;
};

// Whether `range` may be replaced by a copy of what it holds, for the segment `own` (widened to
// whole pages): every mapping in it must be the segment's own (as loaded, or as moved by an
// earlier call: then it lies inside the range), private, readable and of one protection. What
// lies beyond the segment must be free: another mapping or the heap there would be replaced by
// zeros. The program break counts as taken even while the heap is empty, since the heap grows
// from it.
bool ReadContents(AddressRange range, AddressRange own, RangeContents* contents) {
  const uintptr_t programBreak = reinterpret_cast<uintptr_t>(sbrk(0));
  if (RangeHolds(range, programBreak) && !RangeHolds(own, programBreak)) return false;
  contents->count = 0;
  contents->protection = -1;
  bool fits = true;
  const bool read = ForEachMapping([&](const Mapping& mapping) {
    if (!fits || !RangesOverlap(mapping.range, range)) return;
    const bool ours = RangesOverlap(mapping.range, own) &&
                      (RangeHolds(own, mapping.range) || RangeHolds(range, mapping.range));
    if (!ours || mapping.shared || (mapping.protection & PROT_READ) == 0 ||
        contents->count == RangeContents::kMostPieces ||
        (contents->protection >= 0 && mapping.protection != contents->protection)) {
      fits = false;
      return;
    }
    contents->protection = mapping.protection;
    contents->pieces[contents->count++] = {std::max(mapping.range.begin, range.begin),
                                           std::min(mapping.range.end, range.end)};
  });
  return read && fits && contents->count > 0;
}

#if defined(__SANITIZE_ADDRESS__)
#define PLAT_VM_ADDRESS_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PLAT_VM_ADDRESS_CHECKED 1
#endif
#endif

// Copies whole pages of the program's image. The address checker puts poisoned margins around
// each global, which are part of the image too: its checked copy would stop at the first.
#if defined(PLAT_VM_ADDRESS_CHECKED)
__attribute__((no_sanitize_address)) void CopyImage(void* to, const void* from, size_t bytes) {
  auto* out = static_cast<uint64_t*>(to);
  // Volatile, so that the loop does not become a call of the checked copy.
  const volatile uint64_t* in = static_cast<const volatile uint64_t*>(from);
  for (size_t i = 0; i < bytes / sizeof(uint64_t); ++i) out[i] = in[i];
}
#else
void CopyImage(void* to, const void* from, size_t bytes) { std::memcpy(to, from, bytes); }
#endif

// Replaces `range`, whole large pages around or inside the segment `own` (widened to whole
// pages), by a copy of itself on large pages, where ReadContents allows it. Answers the bytes
// moved; on any failure the range stays as it was.
size_t MoveRange(AddressRange range, AddressRange own) {
  const size_t length = range.end - range.begin;
  // Made before the neighbourhood is read, the copy can only show up there as a mapping that is
  // not the segment's, never land in a gap just found free.
  auto* copy = static_cast<uint8_t*>(MapLargePageRange(length));
  if (copy == nullptr) return 0;
  RangeContents contents;
  // What another thread or a signal handler wrote between the copy and the move would be lost:
  // writable data moves only while this thread is the only one, with signals held back.
  if (!ReadContents(range, own, &contents) ||
      ((contents.protection & PROT_WRITE) != 0 && !OnlyThreadOfProcess())) {
    munmap(copy, length);
    return 0;
  }
  const bool writable = (contents.protection & PROT_WRITE) != 0;
  sigset_t held;
  sigset_t before;
  if (writable) {
    sigfillset(&held);
    pthread_sigmask(SIG_SETMASK, &held, &before);
  }
  for (int i = 0; i < contents.count; ++i) {
    const AddressRange piece = contents.pieces[i];
    CopyImage(copy + (piece.begin - range.begin), reinterpret_cast<const void*>(piece.begin),
              piece.end - piece.begin);
  }
  // Over the original in one step, so that no access ever meets a missing page.
  void* destination = reinterpret_cast<void*>(range.begin);
  const bool protectedAsBefore =
      contents.protection == (PROT_READ | PROT_WRITE) || mprotect(copy, length, contents.protection) == 0;
  const bool moved = protectedAsBefore &&
                     mremap(copy, length, length, MREMAP_MAYMOVE | MREMAP_FIXED, destination) == destination;
  if (writable) pthread_sigmask(SIG_SETMASK, &before, nullptr);
  if (!moved) {
    munmap(copy, length);
    return 0;
  }
  return length;
}

// Moves the segment `own` (widened to whole pages) onto large pages: all the large pages it meets
// where what lies around it is free, otherwise each large page wholly inside it that holds one
// protection. Answers the bytes moved.
size_t MoveSegment(AddressRange own) {
  const size_t moved = MoveRange({LargePageDown(own.begin), LargePageUp(own.end)}, own);
  if (moved > 0) return moved;
  size_t movedInside = 0;
  for (uintptr_t page = LargePageUp(own.begin); page + kLargePageSize <= own.end; page += kLargePageSize) {
    movedInside += MoveRange({page, page + kLargePageSize}, own);
  }
  return movedInside;
}

#endif

// Moves each of the segments (widened to whole pages) onto large pages; answers the bytes moved.
size_t MoveSegmentsToLargePages(const AddressRange* segments, size_t count) {
#if defined(MADV_HUGEPAGE) && defined(MREMAP_FIXED)
  if (!LargePagesOnRequest()) return 0;
  size_t moved = 0;
  for (size_t i = 0; i < count; ++i) moved += MoveSegment(segments[i]);
  return moved;
#else
  (void)segments;
  (void)count;
  return 0;
#endif
}

// The most loaded segments of the program looked at; a program has four or five.
constexpr size_t kMostSegments = 16;

AddressRange WholePages(uintptr_t begin, uintptr_t end) {
  const uintptr_t pageMask = GetVirtualMemoryPageSize() - 1;
  return {begin & ~pageMask, (end + pageMask) & ~pageMask};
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

void* MapLargePageRange(size_t bytes) {
#ifdef MADV_HUGEPAGE
  if (bytes == 0 || bytes > SIZE_MAX - 2 * kLargePageSize) return nullptr;
  const size_t length = LargePageUp(bytes);
  // Room to start on a large page; the rest goes back.
  void* raw = mmap(nullptr, length + kLargePageSize, PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (raw == MAP_FAILED) return nullptr;
  const uintptr_t rawBegin = reinterpret_cast<uintptr_t>(raw);
  const uintptr_t begin = LargePageUp(rawBegin);
  if (begin > rawBegin) munmap(raw, begin - rawBegin);
  munmap(reinterpret_cast<void*>(begin + length), rawBegin + kLargePageSize - begin);
  if (madvise(reinterpret_cast<void*>(begin), length, MADV_HUGEPAGE) != 0) {
    munmap(reinterpret_cast<void*>(begin), length);
    return nullptr;
  }
  return reinterpret_cast<void*>(begin);
#else
  (void)bytes;
  return nullptr;
#endif
}

size_t MoveProgramToLargePages() {
  struct Segments {
    AddressRange ranges[kMostSegments];
    size_t count = 0;
  } program;
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* out) {
        auto* segments = static_cast<Segments*>(out);
        for (int i = 0; i < info->dlpi_phnum && segments->count < kMostSegments; ++i) {
          const ElfW(Phdr)& header = info->dlpi_phdr[i];
          if (header.p_type != PT_LOAD || header.p_memsz == 0) continue;
          const uintptr_t begin = info->dlpi_addr + header.p_vaddr;
          segments->ranges[segments->count++] = WholePages(begin, begin + header.p_memsz);
        }
        return 1;  // the first object listed is the program itself
      },
      &program);
  return MoveSegmentsToLargePages(program.ranges, program.count);
}

size_t MoveSegmentsToLargePagesForTests(const AddressRange* segments, size_t count) {
  AddressRange widened[kMostSegments];
  if (count > kMostSegments) return 0;
  for (size_t i = 0; i < count; ++i) widened[i] = WholePages(segments[i].begin, segments[i].end);
  return MoveSegmentsToLargePages(widened, count);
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
