#include "core/text/vrx_hash.h"

#include <gtest/gtest.h>

namespace vrx_hash_test {

namespace {

TEST(NameHash, ReferenceValues) {
  struct Case {
    const char* text;
    uint32_t hash;
  };
  const Case cases[] = {
      {"", 0xFFFFFFFFu},          {"Actor", 0x7A4B8602u},       {"Camera", 0xC34F14CCu},
      {"Script", 0xE4D27DF3u},    {"NavigationPath", 0x8C783807u}, {"default", 0x1CA1FF20u},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(vrx::ComputeNameHash(c.text), c.hash) << c.text;
    EXPECT_EQ(vrx::NameHash(c.text), c.hash) << c.text;
  }
}

TEST(NameHash, ChainsWithoutFinalInversion) {
  EXPECT_EQ(vrx::ComputeNameHash("era", vrx::ComputeNameHash("Cam")), 0xC34F14CCu);
  static_assert(vrx::NameHash("era", vrx::NameHash("Cam")) == 0xC34F14CCu);
}

TEST(NameHash, BytesAboveAsciiAndNullText) {
  // UTF-8 names hash byte by byte; the high bit must not sign-extend into the table index.
  EXPECT_EQ(vrx::ComputeNameHash("\xE3\x81\x82"), vrx::NameHash("\xE3\x81\x82"));
  EXPECT_NE(vrx::ComputeNameHash("\xE3\x81\x82"), vrx::ComputeNameHash("\x63\x01\x02"));
  EXPECT_EQ(vrx::ComputeNameHash(nullptr), 0xFFFFFFFFu);
}

// The run-time hash folds eight bytes a step: every length and alignment around the steps, with
// bytes of all values and a seed carried in, gives the byte-wise hash.
TEST(NameHash, WordStepsAgreeWithTheByteWiseHashAtEveryLengthAndAlignment) {
  char buffer[80];
  for (int offset = 0; offset < 8; ++offset) {
    for (int length = 0; length <= 40; ++length) {
      for (int i = 0; i < length; ++i) buffer[offset + i] = static_cast<char>(1 + (i * 37 + length * 11) % 255);
      buffer[offset + length] = '\0';
      const char* text = buffer + offset;
      ASSERT_EQ(vrx::ComputeNameHash(text), vrx::NameHash(text)) << offset << " " << length;
      ASSERT_EQ(vrx::ComputeNameHash(text, 0x12345678u), vrx::NameHash(text, 0x12345678u)) << offset << " " << length;
    }
  }
}

}  // namespace

}  // namespace vrx_hash_test
