/*
 * Pins what the debug printing functions send to the debugger and to standard output, and what the
 * formatter returns. Messages go through a restricted printf-style formatter into a fixed buffer,
 * and conversions it does not accept are copied as plain text. Text too long for that buffer is
 * cut, while text too long for the later output conversion is lost whole. The capture object must
 * exist before the call it observes.
 */
#include "core/debug/debug_print.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "core/debug/debug_dump.h"
#include "support/output_capture.h"

namespace debug_print_test {

namespace {

TEST(DebugPrint, LevelsBelowTwoPrintNothing) {
  test::OutputCapture capture;
  for (int level : {-1, 0, 1}) vrx::DebugPrint(level, __FILE__, __LINE__, "quiet %d", level);
  EXPECT_EQ(capture.Debugger(), "");
  EXPECT_EQ(capture.StandardOutput(), "");

  for (int level : {2, 3, 4}) vrx::DebugPrint(level, __FILE__, __LINE__, "level %d", level);
  EXPECT_EQ(capture.Debugger(), "level 2\nlevel 3\nlevel 4\n");
  EXPECT_EQ(capture.StandardOutput(), "level 2\nlevel 3\nlevel 4\n");
}

// FormatDebugString takes a va_list, so this variadic wrapper builds one. The text is copied out
// even when the result is negative, which lets a test look at the part that was kept.
int FormatGuarded(std::string& text, const char* format, ...) {
  char out[vrx::kDebugPrintBufferSize];
  va_list args;
  va_start(args, format);
  const int result = vrx::FormatDebugString(out, format, args);
  va_end(args);
  text = out;
  return result;
}

template <typename... Args>
std::string Printed(const char* format, Args... args) {
  std::string text;
  FormatGuarded(text, format, args...);
  return text;
}

TEST(DebugPrint, PercentSignsThatStartNoConversionPrintLiterally) {
  EXPECT_EQ(Printed("100%"), "100%");
  EXPECT_EQ(Printed("%\xE3\x81\x82"), "%\xE3\x81\x82");  // before a Japanese character
  EXPECT_EQ(Printed("%d%%", 7), "7%");
  EXPECT_EQ(Printed("% d|%d", 7), "% d|7");   // the space flag is literal and takes no argument
  // The only argument, 5, reaches the final %d. Had a rejected conversion consumed an argument,
  // even the star, that %d would read past the list.
  EXPECT_EQ(Printed("%#x %hd %*d|%d", 5), "%#x %hd %*d|5");
  // The first two signs become one literal percent and the third starts %d, giving %3. In the next
  // case the third sign is followed by a space flag, so it stays literal too.
  EXPECT_EQ(Printed("%%%d", 3), "%3");
  EXPECT_EQ(Printed("%%% d", 3), "%% d");
  EXPECT_EQ(Printed("%-5s|%05.1f|%llu|%016llX|%c|%p", "ab", 2.25, 10ull, 255ull, 'z', nullptr),
            "ab   |002.2|10|00000000000000FF|z|(nil)");
}

TEST(DebugPrint, PercentNIsNeverHonoured) {
  // No pointer is passed, so honouring %n would write through whatever happened to lie in the
  // argument list.
  EXPECT_EQ(Printed("a%nb"), "a%nb");
  EXPECT_EQ(Printed("a%5nb|%lln"), "a%5nb|%lln");
}

TEST(DebugPrint, FormatIsCutAtAByteThatCannotStartACharacter) {
  // The literal is split because a hex escape would otherwise swallow the following c and d. The
  // cut comes before %d, so the argument goes unused.
  EXPECT_EQ(Printed("ab\xFF" "cd %d", 1), "ab");
  EXPECT_EQ(Printed("ok\xE3\x81\x82\x80" "x"), "ok\xE3\x81\x82");
  // E3 opens a three-byte character but only two bytes come before the terminator, so the
  // unfinished character is dropped and not printed in part.
  const char cut[] = {'o', 'k', '\xE3', '\x81', '\0'};
  EXPECT_EQ(Printed(cut), "ok");
}

TEST(DebugPrint, LongMessagesAreCutTo2047Bytes) {
  const std::string long_text(3000, 'x');
  test::OutputCapture capture;
  vrx::DebugPrint(3, __FILE__, __LINE__, "%s", long_text.c_str());
  // The newline is added after the cut and does not count towards the 2047 bytes.
  const std::string expected = std::string(2047, 'x') + "\n";
  EXPECT_EQ(capture.Debugger(), expected);
  EXPECT_EQ(capture.StandardOutput(), expected);

  std::string text;
  // A cut message returns a negative number, not the length it would have had, yet the buffer
  // still holds 2047 terminated bytes.
  EXPECT_LT(FormatGuarded(text, "%s", long_text.c_str()), 0);
  EXPECT_EQ(text.size(), 2047u);
  EXPECT_EQ(FormatGuarded(text, "%d", 12345), 5);
}

TEST(DebugPrint, TextThatDoesNotFitTheCodePageBufferIsDropped) {
  test::OutputCapture capture;
  // As many characters as the buffer has bytes leave no room for the terminator. One fewer fits,
  // and the captured size is then one more than the text.
  vrx::OutputDebugText(std::string(vrx::kDebugOutputBufferSize, 'y').c_str(), 3);
  EXPECT_EQ(capture.Debugger(), "");
  vrx::OutputDebugText(std::string(vrx::kDebugOutputBufferSize - 1, 'y').c_str(), 1);
  EXPECT_EQ(capture.Debugger().size(), vrx::kDebugOutputBufferSize);
  EXPECT_EQ(capture.StandardOutput(), "");  // level 1 does not reach standard output
}

TEST(AllocatorLog, WritesToTheDebuggerChannelOnly) {
  test::OutputCapture capture;
  vrx::AllocatorLog("MemoryAllocator: %s", "short");
  EXPECT_EQ(capture.Debugger(), "MemoryAllocator: short\n");
  EXPECT_EQ(capture.StandardOutput(), "");

  capture.Clear();
  vrx::AllocatorLog("%s", std::string(1022, 'z').c_str());
  EXPECT_EQ(capture.Debugger(), std::string(1022, 'z') + "\n");
  capture.Clear();
  vrx::AllocatorLog("%s", std::string(1100, 'z').c_str());  // cut, then too long to convert
  EXPECT_EQ(capture.Debugger(), "");
}

TEST(DebugDump, EchoWithoutFileWritesNothingAndReturnsZero) {
  test::OutputCapture capture;
  vrx::DebugDump dump(nullptr, true);
  EXPECT_EQ(dump.Print("voice %d", 3), 0);
  EXPECT_EQ(capture.Debugger(), "");
  EXPECT_EQ(capture.StandardOutput(), "");

  vrx::DebugDump quiet;
  // Without file or echo the length of the text alone is returned, 3 here. A dump that writes to a
  // file also counts its newline: bank 04 is 7 characters and gives 8.
  EXPECT_EQ(quiet.Print("abc"), 3);
}

TEST(DebugDump, WritesLinesToItsFile) {
  std::FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  vrx::DebugDump dump(file, false);
  EXPECT_EQ(dump.Print("bank %02d", 4), 8);
  // A stream that was just written must be repositioned before it is read.
  std::rewind(file);
  char line[32] = {};
  ASSERT_NE(std::fgets(line, sizeof(line), file), nullptr);
  EXPECT_STREQ(line, "bank 04\n");
  std::fclose(file);
}

}  // namespace

}  // namespace debug_print_test
