/*
 * Checks a formatter that takes typed arguments, writes into a buffer of given size, and returns
 * the length written or -1 when the text is cut or the buffer is unusable. A table compares whole
 * outputs, including conversions that are printed literally. Further tests pin the cut at the last
 * byte and the scanner that splits a conversion into flags, width, precision and letter.
 */
#include "core/text/vrx_safe_format.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

namespace vrx_safe_format_test {

namespace {

// Returns the formatted text and fails the test on a negative result, so expected texts must fit
// in 255 characters plus the terminator.
std::string Formatted(const char* format, std::initializer_list<vrx::FormatArg> args) {
  char out[256];
  EXPECT_GE(vrx::SafeFormat(out, sizeof(out), format, args), 0) << format;
  return out;
}

TEST(SafeFormat, InterpretsOnlyItsConversionsAndCopiesTheRestLiterally) {
  const char* const kNull = nullptr;
  struct Case {
    const char* format;
    std::initializer_list<vrx::FormatArg> args;
    const char* expected;
  };
  // Brace initialisation of this aggregate keeps the argument lists alive as long as the table; a
  // constructor on Case taking the list would leave them dangling. In the rows, an int -1 under %u
  // prints as 32 bits, while UINT64_MAX under %d keeps its unsigned value. Zero padding counts the
  // sign: -2.25 under %07.1f gives the seven characters -0002.2.
  const Case cases[] = {
      {"%s", {"text"}, "text"},
      {"%s", {}, ""},  // missing
      {"%s|%s", {kNull, "b"}, "|b"},
      {"a%nb", {1}, "a%nb"},
      {"%", {1}, "%"},
      {"25%", {}, "25%"},
      {"25% off %d", {3}, "25% off 3"},  // "% o" is no conversion: it takes no argument
      {"100%%", {}, "100%"},
      {"%5d|%05d|%05d|%3d", {42, 42, -42, 12345}, "   42|00042|-0042|12345"},
      {"%i|%u|%u|%d", {-7, 7u, -1, UINT64_MAX}, "-7|7|4294967295|18446744073709551615"},
      {"%d", {INT64_MIN}, "-9223372036854775808"},
      {"%.2f|%f|%07.1f|%g|%.3g", {3.14159, 2.5, -2.25, 0.0001, 1234.5}, "3.14|2.500000|-0002.2|0.0001|1.23e+03"},
      {"%.1f|%g", {3, 100000000u}, "3.0|1e+08"},  // integers print as floating point
      // Conversions the formatter does not interpret print literally and take no argument.
      {"%x %c %p %ld %-5d %+d %5s %.2d %1.2.3f|%d", {9}, "%x %c %p %ld %-5d %+d %5s %.2d %1.2.3f|9"},
      {"%5%|%d", {4}, "%5%|4"},
      {"%300d|%.300f|%d", {1, 1.0, 2}, "%300d|%.300f|1"},
      // A missing argument or one of another kind prints the conversion literally; a kind that
      // does not fit is still taken.
      {"%d|%f", {}, "%d|%f"},
      {"%d|%s", {"x", "y"}, "%d|y"},
      {"%s|%d", {5, 6}, "%s|6"},
      {"%05d|%g", {1.5, 2}, "%05d|2"},
      {"\xE3\x81\x82%s\xE3\x81\x84", {"%s%n"}, "\xE3\x81\x82%s%n\xE3\x81\x84"},
  };
  for (const Case& c : cases) EXPECT_EQ(Formatted(c.format, c.args), c.expected) << c.format;
}

TEST(SafeFormat, ATextFormattedWithItselfPrintsItsSignsLiterally) {
  const char* text = "%s: +%d%% %n 25%";
  // The inserted copy is not scanned again. After it, %d has no argument left and stays as
  // written, while %% still becomes one sign.
  EXPECT_EQ(Formatted(text, {text}), "%s: +%d%% %n 25%: +%d% %n 25%");
  EXPECT_EQ(Formatted(nullptr, {1}), "");
}

TEST(SafeFormat, CutsWithinTheSizeAndReportsTheCut) {
  std::vector<char> out(8, 'z');
  // The full text, abc1234def, needs eleven bytes with its terminator, so seven characters remain.
  EXPECT_EQ(vrx::SafeFormat(out.data(), 8, "abc%sdef", {"1234"}), -1);
  EXPECT_STREQ(out.data(), "abc1234");
  EXPECT_EQ(vrx::SafeFormat(out.data(), 8, "%07d", {5}), 7);
  EXPECT_STREQ(out.data(), "0000005");
  EXPECT_EQ(vrx::SafeFormat(out.data(), 8, "%08d", {5}), -1);  // padding is cut too
  EXPECT_STREQ(out.data(), "0000000");
  out.assign(8, 'z');
  // The full text would be 1.500; four bytes hold three characters and the terminator.
  EXPECT_EQ(vrx::SafeFormat(out.data(), 4, "%.3f", {1.5}), -1);
  EXPECT_STREQ(out.data(), "1.5");
  EXPECT_EQ(out[4], 'z');  // nothing written past the size

  char one[1] = {'z'};
  EXPECT_EQ(vrx::SafeFormat(one, 1, "%d", {1}), -1);
  EXPECT_EQ(one[0], '\0');
  EXPECT_EQ(vrx::SafeFormat(one, 1, "", {}), 0);
  EXPECT_EQ(vrx::SafeFormat(one, 0, "x", {}), -1);
  EXPECT_EQ(vrx::SafeFormat(nullptr, 8, "x", {}), -1);
}

TEST(ScanFormatConversion, ReadsFlagsWidthPrecisionAndLetter) {
  // The scanned text starts after the percent sign. The length of 5 covers 05.2f, letter included,
  // and leaves the x unread.
  const vrx::FormatConversion zero = vrx::ScanFormatConversion("05.2fx");
  EXPECT_TRUE(zero.zeroPad && zero.regular);
  EXPECT_EQ(zero.width, 5);
  EXPECT_EQ(zero.precision, 2);
  EXPECT_EQ(zero.letter, 'f');
  EXPECT_EQ(zero.length, 5u);

  const vrx::FormatConversion odd = vrx::ScanFormatConversion("1.2.3-lllu");
  EXPECT_FALSE(odd.regular);
  EXPECT_TRUE(odd.leftAlign);
  EXPECT_EQ(odd.longCount, 2);
  EXPECT_EQ(odd.letter, 'l');  // a third 'l' is the letter

  // Text that ends before a letter yields a zero letter, and the length counts just the two
  // digits.
  const vrx::FormatConversion ended = vrx::ScanFormatConversion("12");
  EXPECT_EQ(ended.letter, '\0');
  EXPECT_EQ(ended.length, 2u);
  // An oversized width stops at a fixed limit instead of overflowing.
  EXPECT_EQ(vrx::ScanFormatConversion("99999999999999d").width, vrx::kFormatFieldSaturation);
}

}  // namespace

}  // namespace vrx_safe_format_test
