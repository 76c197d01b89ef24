// The table writer's readable form: every statement writes what the library calls write (arrays,
// string escapes and the unterminated test text among them), and a bad line is refused with its line number, and its file
// when the program's file writer reads it.
#include "tools/table_writer/table_writer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace table_writer_test {
namespace {

namespace tt = tools::table;

// Both sides of the comparisons go through this writer, so a difference in bytes comes from the
// sections given to it. A failed write is recorded, and the caller gets whatever bytes there are.
std::vector<uint8_t> Written(const std::vector<tt::Section>& sections) {
  std::vector<uint8_t> bytes;
  std::string error;
  EXPECT_TRUE(tt::WriteTable(sections, &bytes, &error)) << error;
  return bytes;
}

// Runs the two stages of the text form, parsing and writing. A parse failure is recorded but does
// not stop the write.
std::vector<uint8_t> FromText(const std::string& text) {
  std::vector<tt::Section> sections;
  std::string error;
  EXPECT_TRUE(tt::ParseTableText(text, &sections, &error)) << error;
  return Written(sections);
}

TEST(TableWriterText, EveryStatementWritesWhatTheLibraryWrites) {
  // A raw string, so the table parser and not the C++ compiler decodes the escapes.
  const char* text = R"(# every kind of statement
section First 48   # a comment after a statement
row
u8 0 255
u16 2 0xFFFF
u32 4 4000000000
i32 8 -2147483648
u64 16 0x123456789
f32 12 -1.5
str 24 "quote \" backslash \\ tab\t line\n hex \x41\xe3\x81\x82 # kept"
flags 32 "AB4"
u16[] 40 36 1 0xFFFF
row
section Second 24
row
i32[] 0 8 -1 2147483647
u32[] 16 12
str 12 ""
section Third 24
row
u8[] 0 8 20 50
raw 16 "open"
)";
  tt::Row first;
  // The u64 at 16 is given before the f32 at 12: fields are placed by their offset, not by the
  // order of statements.
  first.U8(0, 255).U16(2, 0xFFFF).U32(4, 4000000000u).I32(8, INT32_MIN).U64(16, 0x123456789).F32(12, -1.5f);
  // A # inside quotes belongs to the text and starts no comment. The parser turns \x41 into A and
  // the next three escapes into single bytes.
  first.Str(24, "quote \" backslash \\ tab\t line\n hex A\xe3\x81\x82 # kept").Flags(32, "AB4");
  // The two numbers after an array type are both offsets in the row, here 40 and 36; the elements
  // follow.
  first.U16Array(40, 36, {1, 0xFFFF});
  tt::Row second;
  // The i32[] values are passed as 32-bit patterns with an element size of 4, so -1 is 0xFFFFFFFF.
  // The u32[] line names no elements and gives an empty array.
  second.Array(0, 8, 4, {0xFFFFFFFFu, 0x7FFFFFFF}).U32Array(16, 12, {}).Str(12, "");
  tt::Row third;
  third.U8Array(0, 8, {20, 50}).Unterminated(16, "open");
  const std::vector<uint8_t> bytes = FromText(text);
  // The second row statement of First has no fields, yet it still adds a row to the section.
  EXPECT_EQ(bytes, Written({{"First", 48, {first, tt::Row()}, {}},
                            {"Second", 24, {second}, {}},
                            {"Third", 24, {third}, {}}}));
  // The unterminated text comes last of all, after every string, with no NUL after it.
  ASSERT_GE(bytes.size(), 4u);
  EXPECT_EQ(std::string(bytes.end() - 4, bytes.end()), "open");
}

TEST(TableWriterText, ABadLineIsRefusedWithItsNumber) {
  const struct {
    // An owning string, since the last case builds its text at run time; a pointer into that
    // temporary would dangle.
    std::string text;
    const char* error;
  } cases[] = {
      {"row", "line 1: no section"},
      {"section S 8\nu8 0 1", "line 2: no row"},
      {"section S 8\nrow\nstr 0 \"open", "line 3: unterminated string"},
      {"section S 8\nrow\nstr 0 \"a\\qb\"", "line 3: bad escape \\q"},
      {"section S 8\nrow\nstr 0 \"\\x4g\"", "line 3: bad escape \\x"},
      {"section S 8\nrow\nstr 0 \"a\"b", "line 3: text after a closing quote"},
      {"section S 8\nrow\nstr 0 text", "line 3: a quoted text"},
      {"section S 8\nrow\nu8 0 256", "line 3: number out of range 256"},
      {"section S 8\nrow\nu16 0 -1", "line 3: number out of range -1"},
      {"section S 8\nrow\ni32 0 2147483648", "line 3: number out of range 2147483648"},
      {"section S 8\nrow\nu32 0 12ab", "line 3: bad number 12ab"},
      {"section S 8\nrow\nf32 0 one", "line 3: bad float one"},
      {"section S 8\nrow\nu32 6 1", "line 3: field at 6 outside the 8-byte row"},
      {"section S 16\nrow\nu16[] 8 16 1", "line 3: field at 16 outside the 16-byte row"},
      {"section S 16\nrow\nu16[] 0 8 65536", "line 3: number out of range 65536"},
      {"section S 16\nrow\nu64[] 0 8 1", "line 3: unknown statement u64[]"},
      {"section S 16\nrow\nraw 0 text", "line 3: a quoted text"},
      {"section S 8\nrow\ni16 0 1", "line 3: unknown statement i16"},
      {"section S 8\nrow\nu8 0", "line 3: TYPE OFFSET VALUE"},
      {"section S 8\nrow\nu8 -4 1", "line 3: bad offset"},
      {"section S 0", "line 1: section NAME ROWSIZE"},
      {"\n# comment\nsection S 8 9", "line 3: section NAME ROWSIZE"},
      {"section " + std::string(64, 'N') + " 8", "line 1: section name longer than 63 bytes"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<tt::Section> sections;
    std::string error;
    EXPECT_FALSE(tt::ParseTableText(c.text, &sections, &error));
    EXPECT_EQ(error, c.error);
  }
}

TEST(TableWriterText, TheFileWriterNamesTheFileOfABadLine) {
  test::TempDir dir;
  const std::string input = dir.Join("t_bad.txt");
  const std::string output = dir.Join("out/t_bad.tbl");
  std::ofstream(input) << "section S 8\nrow\nu8 0 1\nu8 9 1\n";
  std::string error;
  EXPECT_FALSE(tt::WriteTableFile(input, output, {}, &error));
  EXPECT_EQ(error, input + ": line 4: field at 9 outside the 8-byte row");
  // A refused input must leave no output behind, not even an empty file.
  EXPECT_FALSE(std::filesystem::exists(output));

  EXPECT_FALSE(tt::WriteTableFile(dir.Join("missing.txt"), output, {}, &error));
  EXPECT_EQ(error, "cannot read " + dir.Join("missing.txt"));

  std::ofstream(input) << "section S 8\nrow\nu8 0 7\n";
  // The folder out is not made by the test, so the writer has to create it.
  ASSERT_TRUE(tt::WriteTableFile(input, output, {}, &error)) << error;
  // Binary mode keeps the bytes as written; text mode on Windows would translate line ends.
  std::ifstream written(output, std::ios::binary);
  // The extra parentheses around the first iterator keep this from being read as a function
  // declaration.
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(written)), std::istreambuf_iterator<char>());
  tt::Row row;
  row.U8(0, 7);
  EXPECT_EQ(bytes, Written({{"S", 8, {row}, {}}}));
}

}  // namespace
}  // namespace table_writer_test
