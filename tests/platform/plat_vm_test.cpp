#include "platform/plat_vm.h"

#include <gtest/gtest.h>
#include <link.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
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

// The test program's executable segment: its addresses and where its bytes start in the file.
struct CodeSegment {
  uintptr_t begin = 0;
  uintptr_t end = 0;
  uint64_t offset = 0;
};

CodeSegment ProgramCode() {
  CodeSegment code;
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* out) {
        for (int i = 0; i < info->dlpi_phnum; ++i) {
          const ElfW(Phdr)& header = info->dlpi_phdr[i];
          if (header.p_type == PT_LOAD && (header.p_flags & PF_X) != 0) {
            auto* segment = static_cast<CodeSegment*>(out);
            segment->begin = info->dlpi_addr + header.p_vaddr;
            segment->end = segment->begin + header.p_memsz;
            segment->offset = header.p_offset;
          }
        }
        return 1;
      },
      &code);
  return code;
}

// The line of /proc/self/maps whose range holds `address`, or an empty string.
std::string MappingOf(uintptr_t address) {
  std::ifstream maps("/proc/self/maps");
  for (std::string line; std::getline(maps, line);) {
    std::istringstream fields(line);
    uintptr_t begin = 0;
    uintptr_t end = 0;
    char dash = 0;
    fields >> std::hex >> begin >> dash >> end;
    if (address >= begin && address < end) return line;
  }
  return {};
}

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

TEST_F(PlatVm, ProgramCodeMovedOntoLargePagesKeepsItsAddressesBytesAndProtection) {
  constexpr uintptr_t kLarge = uintptr_t{2} << 20;
  const CodeSegment code = ProgramCode();
  ASSERT_NE(code.begin, 0u);
  const size_t moved = plat::MoveProgramCodeToLargePages();
  EXPECT_EQ(moved % kLarge, 0u);
  EXPECT_LE(moved, code.end - code.begin);
  // Moved or not, every byte of the code reads as the file holds it.
  std::ifstream file("/proc/self/exe", std::ios::binary);
  std::vector<char> bytes(code.end - code.begin);
  file.seekg(static_cast<std::streamoff>(code.offset));
  ASSERT_TRUE(file.read(bytes.data(), static_cast<std::streamsize>(bytes.size())));
  EXPECT_EQ(std::memcmp(bytes.data(), reinterpret_cast<const void*>(code.begin), bytes.size()), 0);
  if (moved > 0) {
    // The whole large pages inside the segment, in one mapping that runs but cannot be written.
    const uintptr_t first = (code.begin + kLarge - 1) & ~(kLarge - 1);
    const std::string mapping = MappingOf(first);
    EXPECT_NE(mapping.find(" r-xp "), std::string::npos) << mapping;
    EXPECT_EQ(MappingOf(first + moved - 1), mapping);
  }
  // Run again, it moves the same pages onto fresh ones, and this test's code still returns.
  EXPECT_EQ(plat::MoveProgramCodeToLargePages(), moved);
  EXPECT_EQ(std::memcmp(bytes.data(), reinterpret_cast<const void*>(code.begin), bytes.size()), 0);
}

}  // namespace

}  // namespace plat_vm_test
