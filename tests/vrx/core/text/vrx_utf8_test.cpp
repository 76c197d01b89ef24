#include "core/text/vrx_utf8.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace vrx_utf8_test {

namespace {

TEST(UTF8, ValidationRejectsMalformedForms) {
  struct Case {
    const char* text;
    bool valid;
  };
  const Case cases[] = {
      {"", true},
      {"plain ascii", true},
      {"\xE3\x81\x82\xE3\x81\x84", true},   // two Japanese characters
      {"\xF0\x9F\x98\x80", true},           // U+1F600
      {"\xC0\xAF", false},                  // overlong "/"
      {"\xE0\x80\xAF", false},              // overlong three-byte form
      {"\x80", false},                      // lone continuation byte
      {"\xED\xA0\x80", false},              // encoded surrogate
      {"\xE3\x81", false},                  // cut by the terminator
      {"\xF4\x90\x80\x80", false},          // above U+10FFFF
      {"\xF8\x88\x80\x80\x80", false},      // five-byte form
      {"\xFF", false},
      {"a\xC3(", false},                    // continuation replaced by ASCII
  };
  for (const Case& c : cases) EXPECT_EQ(vrx::IsValidUTF8(c.text), c.valid) << testing::PrintToString(c.text);
}

TEST(UTF8, CountsAndDisplayWidths) {
  const char* mixed = "\xE3\x81\x82\xE3\x81\x84\xE3\x81\x86" "ab";  // three Japanese + two ASCII
  EXPECT_EQ(vrx::CountUTF8Chars(mixed), 5u);
  EXPECT_EQ(vrx::GetUTF8DisplayWidth(mixed), 8u);

  // A stray byte ends the count; a character cut by the terminator is not counted and nothing
  // past the terminator is read (the buffer ends right after it).
  EXPECT_EQ(vrx::CountUTF8Chars("ab\x80" "cd"), 2u);
  const char cut[] = {'a', '\xE3', '\x81', '\0'};
  EXPECT_EQ(vrx::CountUTF8Chars(cut), 1u);
  EXPECT_EQ(vrx::GetUTF8DisplayWidth(cut), 1u);
}

TEST(UTF8, DecodeKeepsSixteenBits) {
  EXPECT_EQ(vrx::DecodeUTF8Char("A"), 0x41);
  EXPECT_EQ(vrx::DecodeUTF8Char("\xC3\xA9"), 0xE9);
  EXPECT_EQ(vrx::DecodeUTF8Char("\xE3\x81\x82"), 0x3042);
  EXPECT_EQ(vrx::DecodeUTF8Char("\xF0\x9F\x98\x80"), 0xF600);  // U+1F600, low 16 bits
  EXPECT_EQ(vrx::DecodeUTF8Char("\x80"), 0x80);                // not a lead byte: itself
  EXPECT_EQ(vrx::DecodeUTF8Char("\xF8\x88\x80\x80\x80"), 0xFFFD);
  const char cut[] = {'\xE3', '\x81', '\0'};
  EXPECT_EQ(vrx::DecodeUTF8Char(cut), 0xFFFD);
}

TEST(UTF8, EncodeWritesOneToFiveBytes) {
  struct Case {
    uint32_t code;
    const char* bytes;
    int result;
  };
  const Case cases[] = {
      {0, "", 0},
      {0x41, "A", 1},
      {0xE9, "\xC3\xA9", 1},
      {0x3042, "\xE3\x81\x82", 1},
      {0x1F600, "\xF0\x9F\x98\x80", 1},
      {0x200000, "\xF8\x88\x80\x80\x80", 1},
      {0x4000000, "", 1},
  };
  for (const Case& c : cases) {
    char out[7];
    std::memset(out, 'x', sizeof(out));
    EXPECT_EQ(vrx::EncodeUTF8Char(out, c.code), c.result) << std::hex << c.code;
    EXPECT_STREQ(out, c.bytes) << std::hex << c.code;
  }
}

TEST(UTF8, NarrowConversionFailsWhenItDoesNotFit) {
  char out[4];
  EXPECT_TRUE(vrx::ConvertUTF8ToACP(out, sizeof(out), "abc"));
  EXPECT_STREQ(out, "abc");
  std::memcpy(out, "zzz", 4);
  EXPECT_FALSE(vrx::ConvertUTF8ToACP(out, sizeof(out), "abcd"));
  EXPECT_STREQ(out, "zzz");  // untouched
  EXPECT_FALSE(vrx::ConvertUTF8ToACP(nullptr, 4, "a"));
  EXPECT_FALSE(vrx::ConvertUTF8ToACP(out, 0, "a"));
  EXPECT_FALSE(vrx::ConvertUTF8ToACP(out, sizeof(out), nullptr));
}

TEST(UTF8, APrefixNeverEndsInsideACharacter) {
  // "ab", then a three-byte and a four-byte character.
  const char* text = "ab\xE3\x81\x82\xF0\x9F\x98\x80";
  const size_t cases[][2] = {{0, 0}, {2, 2}, {3, 2}, {4, 2}, {5, 5}, {8, 5}, {9, 9}, {40, 9}};
  for (const auto& [maxBytes, expected] : cases) {
    EXPECT_EQ(vrx::GetUTF8PrefixLength(text, maxBytes), expected) << maxBytes;
  }
  EXPECT_EQ(vrx::GetUTF8PrefixLength(nullptr, 4), 0u);
}

TEST(UTF8, WideConversionAlwaysTerminates) {
  char16_t out[8];
  EXPECT_TRUE(vrx::ConvertACPToWide(out, 8, "a\xE3\x81\x82\xF0\x9F\x98\x80"));
  EXPECT_EQ(std::u16string(out), std::u16string(u"a\u3042\U0001F600"));

  // Cut to the room left, never splitting a surrogate pair, and terminated.
  EXPECT_FALSE(vrx::ConvertACPToWide(out, 3, "a\xF0\x9F\x98\x80"));
  EXPECT_EQ(std::u16string(out), std::u16string(u"a"));
  EXPECT_FALSE(vrx::ConvertACPToWide(out, 3, "abcdef"));
  EXPECT_EQ(std::u16string(out), std::u16string(u"ab"));

  EXPECT_TRUE(vrx::ConvertACPToWide(out, 8, "x\xC0\xAFy"));
  EXPECT_EQ(std::u16string(out), std::u16string(u"x\uFFFDy"));  // one replacement per bad sequence
}

TEST(UTF8, FullWidthTable) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {"A1", "\xEF\xBC\xA1\xEF\xBC\x91"},
      {" ", "\xE3\x80\x80"},           // U+3000
      {"!", "\xEF\xBC\x81"},           // U+FF01
      {"\"", "\xE2\x80\x9D"},          // U+201D
      {"'", "\xE2\x80\x99"},           // U+2019
      {"\\", "\xEF\xBF\xA5"},          // U+FFE5
      {"[]~", "\xEF\xBC\xBB\xEF\xBC\xBD\xEF\xBD\x9E"},
      {"z{", "\xEF\xBD\x9A\xEF\xBD\x9B"},
      {"\xE3\x81\x82\t", "\xE3\x81\x82\t"},  // Japanese and controls unchanged
      {"a\x80" "b", "\xEF\xBD\x81\xEF\xBD\x82"},  // stray byte skipped
  };
  for (const Case& c : cases) {
    char out[vrx::kFullWidthBufferSize];
    vrx::ToFullWidth(out, c.in);
    EXPECT_STREQ(out, c.out) << testing::PrintToString(c.in);
  }
}

TEST(UTF8, FullWidthCutsWholeCharactersWithin127Bytes) {
  char out[vrx::kFullWidthBufferSize + 16];
  std::memset(out, 'x', sizeof(out));
  vrx::ToFullWidth(out, std::string(200, '\t').c_str());
  EXPECT_EQ(std::strlen(out), 127u);
  EXPECT_EQ(out[128], 'x');  // nothing written past the buffer

  vrx::ToFullWidth(out, std::string(100, 'A').c_str());
  EXPECT_EQ(std::strlen(out), 126u);  // 42 three-byte characters; the 43rd would not fit
  EXPECT_TRUE(vrx::IsValidUTF8(out));
}

}  // namespace

}  // namespace vrx_utf8_test
