/*
 * Checks two string types: one with a fixed capacity that refuses or cuts what does not fit, and
 * one that moves from a small inline buffer to the heap. For the fixed type, captured debugger
 * output separates refused appends, which report an error, from silent cuts by construction,
 * assignment and formatting. For the growing type, capacities and character addresses show where
 * the text lives and who owns it after copies and moves.
 */
#include "core/text/vrx_string.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>

#include "support/output_capture.h"

namespace vrx_string_test {

namespace {

constexpr const char* kLengthOver = "StaticString length over!!\n\n";

TEST(StaticString, AppendFitsUpToCapacityMinusOne) {
  test::OutputCapture capture;
  vrx::StaticString<8> s;
  EXPECT_TRUE(s.Append("1234567"));
  EXPECT_EQ(s.GetLength(), 7u);
  EXPECT_STREQ(s.CStr(), "1234567");
  EXPECT_EQ(capture.Debugger(), "");

  EXPECT_FALSE(s.Append('8'));
  EXPECT_STREQ(s.CStr(), "1234567");
  EXPECT_EQ(capture.Debugger(), kLengthOver);
  EXPECT_EQ(capture.StandardOutput(), kLengthOver);  // an error: level 3
}

TEST(StaticString, RefusedAppendLeavesTheStringWhole) {
  test::OutputCapture capture;
  vrx::StaticString<8> s("abcd");
  s += "efgh";  // 8 bytes would not leave room for the terminator
  EXPECT_STREQ(s.CStr(), "abcd");
  EXPECT_EQ(s.GetLength(), 4u);
  EXPECT_EQ(capture.Debugger(), kLengthOver);
  // Joining works on a copy: four and three characters fill the seven available, and s keeps its
  // text.
  const vrx::StaticString<8> joined = s + "xyz";
  EXPECT_STREQ(joined.CStr(), "abcdxyz");
  EXPECT_STREQ(s.CStr(), "abcd");
}

TEST(StaticString, SingleCharactersStopOneByteEarlier) {
  test::OutputCapture capture;
  vrx::StaticString<8> s;
  int accepted = 0;
  // Offers ten characters, a to j. Six are taken, although appending a whole text can fill all
  // seven places.
  for (char c = 'a'; c < 'a' + 10; ++c) accepted += s.Append(c) ? 1 : 0;
  EXPECT_EQ(accepted, 6);
  EXPECT_STREQ(s.CStr(), "abcdef");
}

TEST(StaticString, ConstructionAndAssignmentCutSilently) {
  test::OutputCapture capture;
  const std::string forty(40, 'n');
  vrx::StaticString<32> s(forty.c_str());
  EXPECT_EQ(s.GetLength(), 31u);
  EXPECT_EQ(std::string(s.CStr()), forty.substr(0, 31));
  s = "short";
  EXPECT_EQ(s.GetLength(), 5u);
  EXPECT_EQ(capture.Debugger(), "");
}

TEST(StaticString, CutFormatMarksTheLengthAndAppendsNeverOverrun) {
  test::OutputCapture capture;
  // The guard bytes directly follow the string in memory, so a write past its end would change
  // them.
  struct Guarded {
    vrx::StaticString<8> s;
    char after[8] = {'G', 'G', 'G', 'G', 'G', 'G', 'G', 'G'};
  } g;
  g.s.Format("%s", "0123456789");
  EXPECT_STREQ(g.s.CStr(), "0123456");
  // A cut format stores a marker in place of the length. Until the text is replaced, the marker
  // makes appends fail, so it is never used as an offset into the buffer.
  EXPECT_EQ(g.s.GetLength(), vrx::kStaticStringCut);
  EXPECT_EQ(capture.Debugger(), "");  // formatting cuts silently

  EXPECT_FALSE(g.s.Append("x"));
  EXPECT_FALSE(g.s.Append('y'));
  EXPECT_STREQ(g.s.CStr(), "0123456");
  EXPECT_EQ(std::string(g.after, 8), "GGGGGGGG");

  // Formatting something that fits replaces the marker with a real count.
  g.s.Format("%d", 42);
  EXPECT_EQ(g.s.GetLength(), 2u);
  g.s.Format("%s", "abcdefghij");
  ASSERT_EQ(g.s.GetLength(), vrx::kStaticStringCut);
  vrx::StaticString<16> wide;
  wide.Format("%s", "0123456789abcdefXYZ");
  wide = "ab";  // assignment recounts
  EXPECT_TRUE(wide.Append("cd"));
  EXPECT_STREQ(wide.CStr(), "abcd");
}

TEST(StaticString, FormatThatFitsKeepsItsCount) {
  vrx::StaticString<32> s("old");
  s.Format("%s_%03d", "map", 7);
  EXPECT_STREQ(s.CStr(), "map_007");
  EXPECT_EQ(s.GetLength(), 7u);
  EXPECT_TRUE(s.Append(".bin"));
  EXPECT_STREQ(s.CStr(), "map_007.bin");
}

TEST(String, InlineBufferThenHeap) {
  vrx::String s;
  EXPECT_STREQ(s.CStr(), "");
  // Capacity includes the terminator, so an empty string reports 1. Three characters and the
  // terminator fill the four inline bytes; the fourth character forces the heap block.
  EXPECT_EQ(s.GetCapacity(), 1u);
  s.Append("abc");
  EXPECT_STREQ(s.CStr(), "abc");
  EXPECT_EQ(s.GetCapacity(), 4u);  // still inline
  s.Append("d");
  EXPECT_STREQ(s.CStr(), "abcd");
  EXPECT_EQ(s.GetLength(), 4u);
  EXPECT_EQ(s.GetCapacity(), 5u);  // a heap block of five bytes
}

TEST(String, AppendToReleasedStringAndToItself) {
  vrx::String s("abc");
  // Release leaves the string without any buffer, and the next append has to start from nothing.
  s.Release();
  EXPECT_FALSE(s.HasData());
  s.Append("xyz");
  EXPECT_STREQ(s.CStr(), "xyz");
  EXPECT_EQ(s.GetLength(), 3u);

  vrx::String grow("0123456789");
  grow.Append(grow.CStr());  // the source lives in the buffer being replaced
  EXPECT_STREQ(grow.CStr(), "01234567890123456789");
  grow.Append(nullptr);
  EXPECT_EQ(grow.GetLength(), 20u);
}

TEST(String, ResizeReturnsTheBufferToFill) {
  vrx::String s;
  char* buffer = s.Resize(10);
  ASSERT_NE(buffer, nullptr);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(buffer[i], '\0');  // zero-filled
  // Copies ten characters without a terminator; the one that Resize placed after them ends the
  // text.
  std::memcpy(buffer, "0123456789", 10);
  EXPECT_STREQ(s.CStr(), "0123456789");
  EXPECT_EQ(s.Resize(3), buffer);  // shrinking keeps the block
  EXPECT_STREQ(s.CStr(), "012");
}

TEST(String, CopyAndMoveOwnTheirStorage) {
  vrx::String shortText("ab");
  vrx::String longText("a longer text on the heap");
  vrx::String copy(longText);
  EXPECT_NE(copy.CStr(), longText.CStr());
  EXPECT_STREQ(copy.CStr(), longText.CStr());

  copy = shortText;
  EXPECT_STREQ(copy.CStr(), "ab");
  copy = copy;  // self-assignment keeps the text
  EXPECT_STREQ(copy.CStr(), "ab");

  vrx::String movedInline(std::move(shortText));
  // Text in the inline buffer cannot be handed over by pointer, so the new string must hold its
  // own characters. The source ends without data, as it does after a heap move.
  EXPECT_STREQ(movedInline.CStr(), "ab");
  EXPECT_FALSE(shortText.HasData());
  shortText = "reused";  // a moved-from string is still usable
  EXPECT_STREQ(shortText.CStr(), "reused");

  const char* heap = longText.CStr();
  vrx::String movedHeap;
  movedHeap = std::move(longText);
  // The same address shows that the heap block changed owner without being copied.
  EXPECT_EQ(movedHeap.CStr(), heap);
  EXPECT_FALSE(longText.HasData());

  vrx::String empty;
  empty.Release();
  vrx::String fromEmpty(empty);
  // Copying a string without data gives another without data, not an empty text.
  EXPECT_FALSE(fromEmpty.HasData());
}

}  // namespace

}  // namespace vrx_string_test
