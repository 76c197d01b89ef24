/*
 * Writes DDS files for several encodings and compares header fields at fixed byte offsets with a
 * table of expected values. DataSize is checked on its own against sizes worked out by hand, and
 * the header test then relies on it for the length of the whole file. The last test goes through
 * every damage kind and asks for a distinct name and a changed file.
 */
#include "tools/dds_writer/dds_writer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

namespace dds_writer_test {

namespace {

using namespace tools::dds;

uint32_t U32(const std::vector<uint8_t>& bytes, size_t offset) {
  uint32_t value;
  std::memcpy(&value, bytes.data() + offset, 4);
  return value;
}

// Turns a four-character code into the number U32 reads from the file. Both copy bytes in the same
// order, so the comparison holds whatever the host's byte order. The text needs at least four
// characters.
uint32_t Code(const char* text) {
  uint32_t value;
  std::memcpy(&value, text, 4);
  return value;
}

TEST(DdsWriter, HeadersCarryTheVariantsFields) {
  struct Case {
    Encoding encoding;
    bool cube;
    uint32_t mips;
    uint32_t fourCC, flags, caps, caps2;
    // Bytes before the pixel data: 4 of magic and 124 of header make 128, and the DX10 extension
    // adds 20 for 148.
    size_t dataOffset;
  } cases[] = {
      {Encoding::DXT1, false, 1, Code("DXT1"), 0x81007, 0x1000, 0, 128},
      {Encoding::DXT5, false, 3, Code("DXT5"), 0xA1007, 0x401008, 0, 128},
      {Encoding::BC4U, true, 1, Code("BC4U"), 0x81007, 0x1008, 0xFE00, 128},
      {Encoding::Float16, false, 1, 113, 0x1007 | 0x8, 0x1000, 0, 128},
      {Encoding::Float32, false, 1, 116, 0x1007 | 0x8, 0x1000, 0, 128},
      {Encoding::BC7, false, 2, Code("DX10"), 0xA1007, 0x401008, 0, 148},
      {Encoding::Masked32, false, 1, 0, 0x1007 | 0x8, 0x1000, 0, 128},
  };
  // More than one mip adds 0x20000 to the flags, so 0x81007 becomes 0xA1007, and raises the caps
  // from 0x1000 to 0x401008. The cube alone sets caps2.
  for (const Case& c : cases) {
    Description description;
    description.encoding = c.encoding;
    description.width = 8;
    description.height = 4;
    description.mipCount = c.mips;
    description.cube = c.cube;
    const std::vector<uint8_t> bytes = WriteDDS(description);
    EXPECT_EQ(bytes.size(), c.dataOffset + DataSize(description));
    EXPECT_EQ(std::memcmp(bytes.data(), "DDS ", 4), 0);
    EXPECT_EQ(U32(bytes, 4), 124u);
    EXPECT_EQ(U32(bytes, 8), c.flags);
    // Height comes before width in the header; 8 by 4 is not square, so a swap would be caught.
    EXPECT_EQ(U32(bytes, 12), 4u);
    EXPECT_EQ(U32(bytes, 16), 8u);
    EXPECT_EQ(U32(bytes, 28), c.mips);
    EXPECT_EQ(U32(bytes, 84), c.fourCC);
    EXPECT_EQ(U32(bytes, 108), c.caps);
    EXPECT_EQ(U32(bytes, 112), c.caps2);
    if (c.encoding == Encoding::BC7) {
      EXPECT_EQ(U32(bytes, 128), 98u);
    }
    if (c.encoding == Encoding::Masked32) {
      EXPECT_EQ(U32(bytes, 88), 32u);
      // Red is the lowest byte and alpha the highest.
      EXPECT_EQ(U32(bytes, 92), 0xFFu);
      EXPECT_EQ(U32(bytes, 104), 0xFF000000u);
    }
  }
}

TEST(DdsWriter, DataSizeCountsBlocksFacesAndLevels) {
  Description description;
  description.encoding = Encoding::DXT5;
  description.width = 256;
  description.height = 128;
  description.mipCount = 9;
  // The nine levels hold 2048 + 512 + 128 + 32 + 8 + 2 + 1 + 1 + 1 = 2733 blocks of 16 bytes.
  // Levels smaller than 4 by 4 still take a whole block.
  EXPECT_EQ(DataSize(description), 43728u);
  description.encoding = Encoding::DXT1;
  description.width = description.height = 4;
  description.mipCount = 0;
  description.cube = true;
  // A mip count of 0 is sized as one level: six faces with one 8-byte block each.
  EXPECT_EQ(DataSize(description), 6u * 8u);
}

TEST(DdsWriter, EveryDamageHasItsOwnNameAndChangesTheFile) {
  Description description;
  description.encoding = Encoding::DXT1;
  const std::vector<uint8_t> good = WriteDDS(description);
  std::set<std::string> names;
  for (Damage damage : AllDamages()) {
    // insert reports false for a name already in the set, which catches two damages sharing one.
    EXPECT_TRUE(names.insert(DamageName(damage)).second) << DamageName(damage);
    EXPECT_NE(WriteDDS(description, damage), good) << DamageName(damage);
  }
}

}  // namespace

}  // namespace dds_writer_test
