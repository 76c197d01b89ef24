#include "platform/plat_vm.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <link.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace plat_vm_test {

namespace {

// Whether the kernel may read the byte at `address`: a fault comes back as EFAULT here instead
// of a crash.
bool IsReadable(const void* address) {
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) return false;
  const bool readable = write(pipeEnds[1], address, 1) == 1;
  close(pipeEnds[0]);
  close(pipeEnds[1]);
  return readable;
}

constexpr size_t kGiB = size_t{1} << 30;

constexpr uintptr_t kLargePage = uintptr_t{2} << 20;
constexpr size_t kKiB = 1024;
constexpr size_t kMiB = 1024 * kKiB;

uintptr_t LargePageUp(uintptr_t address) { return (address + kLargePage - 1) & ~(kLargePage - 1); }

// A loaded segment of the test program: its addresses, where its bytes start in the file and how
// many of them the file holds.
struct ProgramSegment {
  uintptr_t begin = 0;
  uintptr_t end = 0;
  uint64_t offset = 0;
  uint64_t fileBytes = 0;
  bool writable = false;
};

struct ProgramLayout {
  std::vector<ProgramSegment> segments;
  uintptr_t readOnlyAfterRelocationBegin = 0;  // the range the loader protects once relocated
  uintptr_t readOnlyAfterRelocationEnd = 0;
  // The call slots bound on a function's first call, which the move's own first calls fill in.
  uintptr_t lazyCallSlotsBegin = 0;
  uintptr_t lazyCallSlotsEnd = 0;
};

ProgramLayout TestProgramLayout() {
  ProgramLayout layout;
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* out) {
        auto* program = static_cast<ProgramLayout*>(out);
        for (int i = 0; i < info->dlpi_phnum; ++i) {
          const ElfW(Phdr)& header = info->dlpi_phdr[i];
          const uintptr_t begin = info->dlpi_addr + header.p_vaddr;
          if (header.p_type == PT_LOAD) {
            program->segments.push_back({begin, begin + header.p_memsz, header.p_offset, header.p_filesz,
                                         (header.p_flags & PF_W) != 0});
          } else if (header.p_type == PT_GNU_RELRO) {
            program->readOnlyAfterRelocationBegin = begin;
            program->readOnlyAfterRelocationEnd = begin + header.p_memsz;
          } else if (header.p_type == PT_DYNAMIC) {
            uintptr_t slots = 0;
            size_t relocationBytes = 0;
            for (const auto* entry = reinterpret_cast<const ElfW(Dyn)*>(begin); entry->d_tag != DT_NULL; ++entry) {
              if (entry->d_tag == DT_PLTGOT) slots = entry->d_un.d_ptr;
              if (entry->d_tag == DT_PLTRELSZ) relocationBytes = entry->d_un.d_val;
            }
            // The loader may have relocated the entry in place already.
            if (slots != 0 && slots < info->dlpi_addr) slots += info->dlpi_addr;
            // Three slots of the loader's own, then one for each call relocated lazily.
            program->lazyCallSlotsBegin = slots;
            program->lazyCallSlotsEnd = slots + (3 + relocationBytes / sizeof(ElfW(Rela))) * sizeof(uintptr_t);
          }
        }
        return 1;  // the first object is the program itself
      },
      &layout);
  return layout;
}

// The bytes at [address, address + bytes) of this process as the kernel reads them, which neither
// the address checker's margins around globals nor a missing read permission stop.
std::vector<char> ReadMemory(uintptr_t address, size_t bytes) {
  std::vector<char> out(bytes);
  const int file = open("/proc/self/mem", O_RDONLY | O_CLOEXEC);
  size_t done = 0;
  while (file >= 0 && done < bytes) {
    const ssize_t got = pread(file, out.data() + done, bytes - done, static_cast<off_t>(address + done));
    if (got <= 0) break;
    done += static_cast<size_t>(got);
  }
  if (file >= 0) close(file);
  out.resize(done);
  return out;
}

std::vector<char> ReadProgramFile(uint64_t offset, size_t bytes) {
  std::ifstream file("/proc/self/exe", std::ios::binary);
  std::vector<char> out(bytes);
  file.seekg(static_cast<std::streamoff>(offset));
  if (!file.read(out.data(), static_cast<std::streamsize>(bytes))) out.clear();
  return out;
}

// The mappings of this process: their ranges and access ("r-xp"), in address order.
struct MappingLine {
  uintptr_t begin = 0;
  uintptr_t end = 0;
  std::string access;
};

std::vector<MappingLine> Mappings() {
  std::vector<MappingLine> mappings;
  std::ifstream maps("/proc/self/maps");
  for (std::string line; std::getline(maps, line);) {
    std::istringstream fields(line);
    MappingLine mapping;
    char dash = 0;
    fields >> std::hex >> mapping.begin >> dash >> mapping.end >> mapping.access;
    mappings.push_back(mapping);
  }
  return mappings;
}

// The access of each page of [begin, end), "" for a page nothing maps.
std::vector<std::string> PageAccess(uintptr_t begin, uintptr_t end) {
  const std::vector<MappingLine> mappings = Mappings();
  const uintptr_t page = plat::GetVirtualMemoryPageSize();
  std::vector<std::string> access;
  for (uintptr_t address = begin & ~(page - 1); address < end; address += page) {
    auto after = std::upper_bound(mappings.begin(), mappings.end(), address,
                                  [](uintptr_t a, const MappingLine& m) { return a < m.begin; });
    const bool mapped = after != mappings.begin() && address < std::prev(after)->end;
    access.push_back(mapped ? std::prev(after)->access : std::string());
  }
  return access;
}

// Whether the mappings over [begin, end) leave none of it out and were all advised for large
// pages ("hg" in their VmFlags), as the moved ranges are and nothing the loader maps is.
bool AdvisedForLargePages(uintptr_t begin, uintptr_t end) {
  std::ifstream smaps("/proc/self/smaps");
  size_t covered = 0;
  bool inside = false;
  for (std::string line; std::getline(smaps, line);) {
    uintptr_t first = 0;
    uintptr_t last = 0;
    char dash = 0;
    std::istringstream fields(line);
    if (fields >> std::hex >> first >> dash >> last && dash == '-') {
      inside = first < end && begin < last;
      if (inside) covered += std::min(last, end) - std::max(first, begin);
    } else if (inside && line.rfind("VmFlags:", 0) == 0 && (line + ' ').find(" hg ") == std::string::npos) {
      return false;
    }
  }
  return covered == end - begin;
}

bool SystemHasLargePages() {
  std::ifstream file("/sys/kernel/mm/transparent_hugepage/enabled");
  std::string line;
  return std::getline(file, line) && line.find("[never]") == std::string::npos;
}

int ThreadsOfProcess() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("Threads:", 0) == 0) return std::stoi(line.substr(8));
  }
  return 0;
}

// Writable data of the test program, in .data and in .bss; the latter is large enough to hold a
// whole large page wherever the link puts it. Volatile, so that every access reads the memory.
volatile uint64_t g_initialisedData = 0x0123456789ABCDEF;
volatile unsigned char g_zeroedData[4 * kMiB];

class PlatVm : public testing::Test {
 protected:
  void TearDown() override { plat::FailNextVirtualCommitsForTests(0); }
};

TEST_F(PlatVm, LargeReservationCommitsDecommitsAndRecommitsZeroed) {
  const size_t page = plat::GetVirtualMemoryPageSize();
  const size_t size = 64 * kGiB;
  char* base = static_cast<char*>(plat::ReserveVirtualMemory(size));
  ASSERT_NE(base, nullptr);
  char* middle = base + 32 * kGiB;
  EXPECT_FALSE(IsReadable(middle));

  ASSERT_TRUE(plat::CommitVirtualMemory(middle, page));
  for (size_t i = 0; i < page; ++i) ASSERT_EQ(middle[i], 0) << i;
  std::memset(middle, 0xAB, page);
  // Committing again keeps what is there.
  ASSERT_TRUE(plat::CommitVirtualMemory(middle, page));
  EXPECT_EQ(static_cast<unsigned char>(middle[page - 1]), 0xAB);

  ASSERT_TRUE(plat::DecommitVirtualMemory(middle, page));
  EXPECT_FALSE(IsReadable(middle));
  ASSERT_TRUE(plat::CommitVirtualMemory(middle, page));
  for (size_t i = 0; i < page; ++i) ASSERT_EQ(middle[i], 0) << i;

  EXPECT_TRUE(plat::ReleaseVirtualMemory(base, size));
}

TEST_F(PlatVm, LargePageRangesStartOnALargePageAskForThemAndReadAsZero) {
  EXPECT_EQ(plat::MapLargePageRange(0), nullptr);
  EXPECT_EQ(plat::MapLargePageRange(SIZE_MAX), nullptr);
  auto* range = static_cast<char*>(plat::MapLargePageRange(3 * kMiB));
  if (!SystemHasLargePages() && range == nullptr) GTEST_SKIP() << "no large pages on this system";
  ASSERT_NE(range, nullptr);
  const auto begin = reinterpret_cast<uintptr_t>(range);
  EXPECT_EQ(begin % kLargePage, 0u);
  // Rounded up to two whole large pages, all of them advised.
  EXPECT_TRUE(AdvisedForLargePages(begin, begin + 4 * kMiB));
  EXPECT_EQ(range[0], 0);
  range[4 * kMiB - 1] = 1;
  EXPECT_TRUE(plat::ReleaseVirtualMemory(range, 4 * kMiB));
}

TEST_F(PlatVm, UnalignedRangesCoverEveryPageTheyTouch) {
  const size_t page = plat::GetVirtualMemoryPageSize();
  char* base = static_cast<char*>(plat::ReserveVirtualMemory(4 * page));
  ASSERT_NE(base, nullptr);

  // Two bytes straddling the boundary between pages 1 and 2.
  ASSERT_TRUE(plat::CommitVirtualMemory(base + 2 * page - 1, 2));
  EXPECT_FALSE(IsReadable(base));
  EXPECT_TRUE(IsReadable(base + page));
  EXPECT_TRUE(IsReadable(base + 3 * page - 1));
  EXPECT_FALSE(IsReadable(base + 3 * page));

  ASSERT_TRUE(plat::DecommitVirtualMemory(base + page + 1, page));
  EXPECT_FALSE(IsReadable(base + page));
  EXPECT_FALSE(IsReadable(base + 2 * page));

  EXPECT_TRUE(plat::ReleaseVirtualMemory(base, 4 * page));
}

TEST_F(PlatVm, InjectedCommitFailuresLeaveThePagesUntouched) {
  const size_t page = plat::GetVirtualMemoryPageSize();
  char* base = static_cast<char*>(plat::ReserveVirtualMemory(page));
  ASSERT_NE(base, nullptr);

  plat::FailNextVirtualCommitsForTests(2);
  EXPECT_FALSE(plat::CommitVirtualMemory(base, page));
  EXPECT_FALSE(plat::CommitVirtualMemory(base, page));
  EXPECT_FALSE(IsReadable(base));
  EXPECT_TRUE(plat::CommitVirtualMemory(base, page));
  EXPECT_TRUE(IsReadable(base));

  plat::FailNextVirtualCommitsForTests(5);
  plat::FailNextVirtualCommitsForTests(0);
  EXPECT_TRUE(plat::CommitVirtualMemory(base, page));

  EXPECT_TRUE(plat::ReleaseVirtualMemory(base, page));
}

TEST_F(PlatVm, InvalidRequestsFail) {
  const size_t page = plat::GetVirtualMemoryPageSize();
  EXPECT_EQ(plat::ReserveVirtualMemory(0), nullptr);
  EXPECT_EQ(plat::ReserveVirtualMemory(SIZE_MAX), nullptr);
  EXPECT_EQ(plat::ReserveVirtualMemory(size_t{1} << 62), nullptr);  // beyond the address space

  char* base = static_cast<char*>(plat::ReserveVirtualMemory(page));
  ASSERT_NE(base, nullptr);
  EXPECT_FALSE(plat::CommitVirtualMemory(nullptr, page));
  EXPECT_FALSE(plat::CommitVirtualMemory(base, 0));
  EXPECT_FALSE(plat::DecommitVirtualMemory(nullptr, page));
  EXPECT_FALSE(plat::ReleaseVirtualMemory(nullptr, page));
  EXPECT_FALSE(plat::ReleaseVirtualMemory(base + 1, page));  // not the start of a reservation
  EXPECT_TRUE(plat::ReleaseVirtualMemory(base, page));
}

TEST_F(PlatVm, PrefaultKeepsContentsAndStaysInsideTheWholePagesOfItsRange) {
  const size_t page = plat::GetVirtualMemoryPageSize();
  char* base = static_cast<char*>(plat::ReserveVirtualMemory(8 * page));
  ASSERT_NE(base, nullptr);
  ASSERT_TRUE(plat::CommitVirtualMemory(base, 3 * page));
  std::memset(base, 0x5A, 3 * page);
  // Ends half-way into the reserved page after the committed ones, which must stay untouched.
  plat::PrefaultMemory(base + page / 2, 3 * page);
  plat::PrefaultMemory(nullptr, page);
  plat::PrefaultMemory(base, 0);
  for (size_t i = 0; i < 3 * page; ++i) ASSERT_EQ(base[i], 0x5A) << i;
  EXPECT_FALSE(IsReadable(base + 3 * page));
  EXPECT_TRUE(plat::ReleaseVirtualMemory(base, 8 * page));
}

TEST_F(PlatVm, ProgramMovedOntoLargePagesKeepsItsAddressesBytesAndProtection) {
  const ProgramLayout layout = TestProgramLayout();
  ASSERT_FALSE(layout.segments.empty());
  const size_t page = plat::GetVirtualMemoryPageSize();
  g_initialisedData = 0xFEEDFACECAFEF00D;
  for (size_t i = 0; i < sizeof g_zeroedData; i += page / 2) {
    g_zeroedData[i] = static_cast<unsigned char>(i / page + 1);
  }
  std::vector<std::vector<std::string>> accessBefore;
  for (const ProgramSegment& segment : layout.segments) {
    accessBefore.push_back(PageAccess(segment.begin, segment.end));
  }
  const bool onlyThread = ThreadsOfProcess() == 1;
  // Read right before and after each move, with nothing in between that writes the program's data.
  const auto imageBytes = [&] {
    std::vector<std::vector<char>> bytes;
    for (const ProgramSegment& segment : layout.segments) {
      bytes.push_back(ReadMemory(segment.begin, segment.end - segment.begin));
    }
    return bytes;
  };

  size_t firstMoved = 0;
  // Run again, it moves the same ranges onto fresh pages, and this test's code still returns.
  for (int run = 0; run < 2; ++run) {
    const std::vector<std::vector<char>> before = imageBytes();
    const size_t moved = plat::MoveProgramToLargePages();
    const std::vector<std::vector<char>> after = imageBytes();
    SCOPED_TRACE(testing::Message() << "run " << run);
    if (run == 0) firstMoved = moved;
    EXPECT_EQ(moved, firstMoved);
    EXPECT_EQ(moved % kLargePage, 0u);
    for (size_t i = 0; i < layout.segments.size(); ++i) {
      const ProgramSegment& segment = layout.segments[i];
      SCOPED_TRACE(testing::Message() << "segment at 0x" << std::hex << segment.begin);
      ASSERT_EQ(after[i].size(), segment.end - segment.begin);
      if (segment.writable) {
        std::vector<char> expected = before[i];
        const uintptr_t slotsBegin = std::clamp(layout.lazyCallSlotsBegin, segment.begin, segment.end);
        const uintptr_t slotsEnd = std::clamp(layout.lazyCallSlotsEnd, segment.begin, segment.end);
        std::copy(after[i].begin() + static_cast<ptrdiff_t>(slotsBegin - segment.begin),
                  after[i].begin() + static_cast<ptrdiff_t>(slotsEnd - segment.begin),
                  expected.begin() + static_cast<ptrdiff_t>(slotsBegin - segment.begin));
        EXPECT_TRUE(after[i] == expected);
      } else {
        const std::vector<char> file = ReadProgramFile(segment.offset, segment.fileBytes);
        ASSERT_EQ(file.size(), segment.fileBytes);
        EXPECT_EQ(std::memcmp(after[i].data(), file.data(), file.size()), 0);
      }
      EXPECT_EQ(PageAccess(segment.begin, segment.end), accessBefore[i]);
      // Where the code fills a whole large page, that page has moved.
      const uintptr_t firstWhole = LargePageUp(segment.begin);
      const bool code = !accessBefore[i].empty() && accessBefore[i].front() == "r-xp";
      if (SystemHasLargePages() && code && firstWhole + kLargePage <= segment.end) {
        EXPECT_TRUE(AdvisedForLargePages(firstWhole, firstWhole + kLargePage));
      }
    }
    // What the loader made read-only after relocating stays so.
    for (const std::string& access :
         PageAccess(layout.readOnlyAfterRelocationBegin, layout.readOnlyAfterRelocationEnd)) {
      EXPECT_EQ(access.substr(0, 2), "r-");
    }
    EXPECT_EQ(g_initialisedData, 0xFEEDFACECAFEF00D);
    for (size_t i = 0; i < sizeof g_zeroedData; i += page / 2) {
      ASSERT_EQ(g_zeroedData[i], static_cast<unsigned char>(i / page + 1)) << i;
    }
    // The whole large page inside the zeroed data has moved too, unless other threads were running,
    // which keep writable data where it is.
    const uintptr_t zeroedPage = LargePageUp(reinterpret_cast<uintptr_t>(g_zeroedData));
    EXPECT_EQ(AdvisedForLargePages(zeroedPage, zeroedPage + kLargePage), SystemHasLargePages() && onlyThread);
    if (!SystemHasLargePages()) {
      EXPECT_EQ(moved, 0u);
    }
  }
}

// A made-up neighbourhood of segments, in a reserved range that starts on a large page: each
// piece is [begin, end) in KiB from the start of the range, with its protection. The segments'
// unused addresses in the large pages they meet are left free; the rest of the range stays
// reserved.
struct Piece {
  size_t begin;
  size_t end;
  int protection;
};

struct Neighbourhood {
  const char* name;
  std::vector<std::vector<Piece>> segments;  // one or more pieces each
  std::vector<Piece> others;                 // mappings that belong to no segment
  size_t moved;                              // KiB, with large pages on request
  size_t coveredBegin;                       // KiB: the range then on large pages
  size_t coveredEnd;
};

TEST_F(PlatVm, SegmentsTakeTheLargePagesAroundThemOnlyWhereTheAddressesAreFree) {
  constexpr int kRead = PROT_READ;
  constexpr int kRun = PROT_READ | PROT_EXEC;
  constexpr int kWrite = PROT_READ | PROT_WRITE;
  const Neighbourhood neighbourhoods[] = {
      {"alone in its large page", {{{2056, 2648, kRead}}}, {}, 2048, 2048, 4096},
      {"across large pages", {{{2052, 6244, kRun}}}, {}, 6144, 2048, 8192},
      {"another mapping in its gap", {{{2052, 6244, kRun}}}, {{7168, 7172, kRun}}, 2048, 4096, 6144},
      {"two in one large page", {{{2052, 2112, kRead}}, {{3072, 3136, kRead}}}, {}, 0, 0, 0},
      {"neighbours in large pages of their own", {{{2052, 4092, kRead}}, {{4100, 4160, kRun}}}, {}, 4096, 2048, 6144},
      {"protections that differ", {{{2052, 2112, kRead}, {2112, 2176, kWrite}}}, {}, 0, 0, 0},
      {"protections that differ in one of its large pages", {{{2052, 4200, kRead}, {4200, 8300, kRun}}}, {}, 2048,
       6144, 8192},
  };
  const bool largePages = SystemHasLargePages();
  const size_t page = plat::GetVirtualMemoryPageSize();
  constexpr size_t kRange = 12 * kMiB;
  for (const Neighbourhood& neighbourhood : neighbourhoods) {
    SCOPED_TRACE(neighbourhood.name);
    char* reserved = static_cast<char*>(plat::ReserveVirtualMemory(kRange + kLargePage));
    ASSERT_NE(reserved, nullptr);
    const uintptr_t base = LargePageUp(reinterpret_cast<uintptr_t>(reserved));
    const auto at = [base](size_t kib) { return base + kib * kKiB; };
    std::vector<Piece> pieces = neighbourhood.others;
    std::vector<plat::AddressRange> segments;
    for (const std::vector<Piece>& segment : neighbourhood.segments) {
      pieces.insert(pieces.end(), segment.begin(), segment.end());
      segments.push_back({at(segment.front().begin), at(segment.back().end)});
    }
    // Every piece holds its own addresses, one word in each 256 bytes.
    constexpr size_t kStride = 256;
    for (const Piece& piece : pieces) {
      void* begin = reinterpret_cast<void*>(at(piece.begin));
      const size_t bytes = (piece.end - piece.begin) * kKiB;
      ASSERT_EQ(mmap(begin, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0), begin);
      for (uintptr_t word = at(piece.begin); word < at(piece.end); word += kStride) {
        *reinterpret_cast<uint64_t*>(word) = word;
      }
      ASSERT_EQ(mprotect(begin, bytes, piece.protection), 0);
    }
    const auto inPiece = [&](uintptr_t address) {
      return std::any_of(pieces.begin(), pieces.end(),
                         [&](const Piece& piece) { return address >= at(piece.begin) && address < at(piece.end); });
    };
    for (const plat::AddressRange& segment : segments) {
      for (uintptr_t free = segment.begin & ~(kLargePage - 1); free < LargePageUp(segment.end); free += page) {
        if (!inPiece(free)) {
          ASSERT_EQ(munmap(reinterpret_cast<void*>(free), page), 0);
        }
      }
    }
    const auto piecesAccess = [&] {
      std::vector<std::string> access;
      for (const Piece& piece : pieces) {
        const std::vector<std::string> pages = PageAccess(at(piece.begin), at(piece.end));
        access.insert(access.end(), pages.begin(), pages.end());
      }
      return access;
    };
    const std::vector<std::string> accessBefore = piecesAccess();

    // Run twice: the second finds the first one's large pages as the segments' own.
    for (int run = 0; run < 2; ++run) {
      SCOPED_TRACE(testing::Message() << "run " << run);
      EXPECT_EQ(plat::MoveSegmentsToLargePagesForTests(segments.data(), segments.size()),
                largePages ? neighbourhood.moved * kKiB : 0);
      for (const Piece& piece : pieces) {
        for (uintptr_t word = at(piece.begin); word < at(piece.end); word += kStride) {
          ASSERT_EQ(*reinterpret_cast<const uint64_t*>(word), word);
        }
      }
      EXPECT_EQ(piecesAccess(), accessBefore);
      if (largePages && neighbourhood.coveredEnd > neighbourhood.coveredBegin) {
        EXPECT_TRUE(AdvisedForLargePages(at(neighbourhood.coveredBegin), at(neighbourhood.coveredEnd)));
      }
    }
    EXPECT_TRUE(plat::ReleaseVirtualMemory(reserved, kRange + kLargePage));
  }
}

}  // namespace

}  // namespace plat_vm_test
