/*
 * Exercises vrx::MemoryStream, which reads and writes a caller's fixed buffer through one shared
 * position, and IOStream::ReadString on top of it. A stream does nothing until Open returns 0, and
 * Close makes it drop the buffer without touching the bytes. Reads and writes shorten to what
 * fits, while a seek outside the buffer is refused and leaves the position alone.
 */
#include "core/file/stream/file_memory_stream.h"

#include <gtest/gtest.h>

#include <cstring>

#include "core/text/vrx_string.h"

namespace file_memory_stream_test {

namespace {

TEST(MemoryStream, ReadsStopAtTheEndAndSeeksFromTheEnd) {
  uint8_t data[4] = {1, 2, 3, 4};
  vrx::MemoryStream stream(data, sizeof(data));
  ASSERT_EQ(stream.Open("", vrx::kStreamModeReadBinary), 0);
  EXPECT_EQ(stream.GetType(), vrx::kStreamTypeMemory);

  uint8_t out[8] = {};
  EXPECT_EQ(stream.Read(out, 8), 4u);
  EXPECT_EQ(stream.Tell(), 4u);
  EXPECT_EQ(stream.Read(out, 1), 0u);

  // One back from the end of four bytes is position 3, so the next read gets the last byte, 4.
  EXPECT_TRUE(stream.Seek(-1, vrx::kSeekEnd));
  EXPECT_EQ(stream.Tell(), 3u);
  EXPECT_EQ(stream.Read(out, 8), 1u);
  EXPECT_EQ(out[0], 4);
}

TEST(MemoryStream, WritesStopAtTheEndOfTheBuffer) {
  struct Guarded {
    uint8_t buffer[6];
    uint8_t after[4];
  } g{};
  // The marker bytes sit directly behind the buffer, so a write that ran past its six bytes would
  // change them.
  std::memset(g.after, 0xEE, sizeof(g.after));
  vrx::MemoryStream stream(g.buffer, sizeof(g.buffer));
  ASSERT_EQ(stream.Open("", vrx::kStreamModeWriteBinary), 0);

  ASSERT_TRUE(stream.Seek(4, vrx::kSeekBegin));
  // From position 4 of 6 there is room for two bytes, so only "ab" of the six is written.
  EXPECT_EQ(stream.Write("abcdef", 6), 2u);
  EXPECT_EQ(stream.Tell(), 6u);
  EXPECT_EQ(stream.Write("x", 1), 0u);
  EXPECT_EQ(std::memcmp(g.buffer + 4, "ab", 2), 0);
  for (uint8_t byte : g.after) EXPECT_EQ(byte, 0xEE);
}

TEST(MemoryStream, SeeksOutsideTheBufferAreRefused) {
  uint8_t data[10] = {};
  vrx::MemoryStream stream(data, sizeof(data));
  ASSERT_EQ(stream.Open("", vrx::kStreamModeReadBinary), 0);
  ASSERT_TRUE(stream.Seek(5, vrx::kSeekBegin));

  struct Case {
    int64_t offset;
    int32_t origin;
    bool accepted;
    uint64_t position;  // after the seek
  };
  // The rows share one stream and run in order, so each starts where the one before it ended. The
  // row with 10 moves to the end; -11 from there would be -1 and is refused, and -10 then lands
  // exactly on 0. Reordering rows changes the expected positions.
  const Case cases[] = {
      {-1, vrx::kSeekBegin, false, 5},   {11, vrx::kSeekBegin, false, 5},
      {10, vrx::kSeekBegin, true, 10},   {-11, vrx::kSeekCurrent, false, 10},
      {-10, vrx::kSeekCurrent, true, 0}, {1, vrx::kSeekEnd, false, 0},
      {-10, vrx::kSeekEnd, true, 0},     {INT64_MIN, vrx::kSeekEnd, false, 0},
      {INT64_MAX, vrx::kSeekCurrent, false, 0},
      {3, 7, true, 0},  // an unknown origin keeps the position
  };
  for (const Case& c : cases) {
    EXPECT_EQ(stream.Seek(c.offset, c.origin), c.accepted) << c.offset << " from " << c.origin;
    EXPECT_EQ(stream.Tell(), c.position) << c.offset << " from " << c.origin;
  }
}

TEST(MemoryStream, ClosedStreamDoesNothing) {
  uint8_t data[4] = {1, 2, 3, 4};
  // Handing over the buffer is not enough: until Open is called the stream has to behave as
  // closed.
  vrx::MemoryStream stream(data, sizeof(data));
  uint8_t out[4] = {};
  EXPECT_FALSE(stream.IsOpen());
  EXPECT_EQ(stream.Read(out, 4), 0u);
  EXPECT_EQ(stream.Write(out, 4), 0u);
  EXPECT_FALSE(stream.Seek(0, vrx::kSeekBegin));
  EXPECT_EQ(stream.GetMemoryPointer(), nullptr);
  EXPECT_EQ(stream.Close(), 1);

  ASSERT_EQ(stream.Open("", vrx::kStreamModeReadText), 0);
  EXPECT_EQ(stream.GetMode(), vrx::kStreamModeReadText);
  EXPECT_EQ(stream.Close(), 0);
  EXPECT_EQ(stream.GetSize(), 0u);  // the buffer is forgotten
  EXPECT_EQ(stream.Read(out, 4), 0u);
  EXPECT_EQ(data[0], 1);  // and not owned
}

TEST(MemoryStream, MemoryPointerFollowsThePosition) {
  uint8_t data[4] = {1, 2, 3, 4};
  vrx::MemoryStream stream(data, sizeof(data));
  ASSERT_EQ(stream.Open("", vrx::kStreamModeReadBinary), 0);
  EXPECT_EQ(stream.GetMemoryPointer(), data);
  uint8_t out[3];
  stream.Read(out, 3);
  EXPECT_EQ(stream.GetMemoryPointer(), data + 3);
}

TEST(IOStreamReadString, ReadsALengthPrefixedTextUpToItsFirstNul) {
  struct Case {
    std::vector<uint8_t> bytes;
    uint64_t read;
    const char* text;
  };
  // The first byte is the length, and the result counts it as well as the text bytes consumed. {3,
  // 'a', 0, 'c'} therefore reads 1 + 3 = 4 bytes although the text ends at the NUL after "a".
  const Case cases[] = {
      {{3, 'a', 0, 'c'}, 4, "a"},
      {{2, 'h', 'i', 'x'}, 3, "hi"},
      {{0, 'x'}, 1, ""},
      {{5, 'a', 'b'}, 3, "ab"},  // cut short: only what was there
      {{}, 0, "old"},            // nothing to read leaves the string alone
  };
  for (const Case& c : cases) {
    // The table is const, so the stream gets a writable copy. For the empty row data() may be
    // null, and Open must still succeed.
    std::vector<uint8_t> bytes = c.bytes;
    vrx::MemoryStream stream(bytes.data(), bytes.size());
    ASSERT_EQ(stream.Open("", vrx::kStreamModeReadBinary), 0);
    vrx::String text("old");
    EXPECT_EQ(vrx::IOStream::ReadString(stream, text), c.read);
    EXPECT_STREQ(text.CStr(), c.text);
  }
}

}  // namespace

}  // namespace file_memory_stream_test
