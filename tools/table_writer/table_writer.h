// Builds ".tbl" table files: a directory of named sections, each an array of fixed-size rows whose
// fields are numbers, strings, letter strings (flag fields) and arrays, all stored by file offset.
// Tests build every table they load with it; the program of the same name writes the readable
// text form (ParseTableText below) for the sample content. The fault options write the directory
// wrong on purpose, so that the reader's refusals can be tested.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tools::table {

// One row: fields written at byte offsets inside the row. Strings, letters and arrays are stored
// after the rows and their u64 file offset goes into the field.
class Row {
 public:
  Row& U8(uint32_t offset, uint8_t value) { return Bytes(offset, &value, 1); }
  Row& U16(uint32_t offset, uint16_t value) { return Bytes(offset, &value, 2); }
  Row& U32(uint32_t offset, uint32_t value) { return Bytes(offset, &value, 4); }
  Row& I32(uint32_t offset, int32_t value) { return Bytes(offset, &value, 4); }
  Row& U64(uint32_t offset, uint64_t value) { return Bytes(offset, &value, 8); }
  Row& F32(uint32_t offset, float value) { return Bytes(offset, &value, 4); }
  // A string field (the text with its NUL).
  Row& Str(uint32_t offset, const std::string& text);
  // Test-only: a string field whose text has no NUL, stored after everything else, so that it
  // runs to the end of the file.
  Row& Unterminated(uint32_t offset, const std::string& text);
  // A flag field: the letters as a string.
  Row& Flags(uint32_t offset, const std::string& letters) { return Str(offset, letters); }
  // An array field: the elements (each `elementSize` bytes, little-endian) stored aligned to 8,
  // their offset at `offset` and the count as a u32 at `countOffset`.
  Row& Array(uint32_t offset, uint32_t countOffset, uint32_t elementSize, const std::vector<uint64_t>& values);
  Row& U8Array(uint32_t offset, uint32_t countOffset, const std::vector<uint64_t>& values) {
    return Array(offset, countOffset, 1, values);
  }
  Row& U16Array(uint32_t offset, uint32_t countOffset, const std::vector<uint64_t>& values) {
    return Array(offset, countOffset, 2, values);
  }
  Row& U32Array(uint32_t offset, uint32_t countOffset, const std::vector<uint64_t>& values) {
    return Array(offset, countOffset, 4, values);
  }
  Row& Bytes(uint32_t offset, const void* data, uint32_t size);

  struct Field {
    enum class Kind { kBytes, kString, kArray, kUnterminated } kind = Kind::kBytes;
    uint32_t offset = 0;
    std::vector<uint8_t> bytes;  // the raw bytes, the string with its NUL, or the array elements
    uint32_t countOffset = 0;
    uint32_t count = 0;
  };
  const std::vector<Field>& Fields() const { return fields_; }

 private:
  std::vector<Field> fields_;
};

// Test-only: directory fields stored in place of the real ones.
struct SectionFaults {
  std::optional<uint32_t> dataOffset;
  std::optional<uint32_t> rowSize;
  std::optional<uint32_t> rowCount;
  bool unterminatedName = false;  // all 64 name bytes non-zero
};

struct Section {
  std::string name;  // at most 63 bytes
  uint32_t rowSize = 0;
  std::vector<Row> rows;
  SectionFaults faults;
};

// Test-only: a wrong section count and a cut of the file. The strings and arrays are stored last,
// the last string last of all, so cutting one byte leaves that string without its NUL.
struct TableFaults {
  std::optional<uint32_t> sectionCount;
  std::optional<size_t> truncateTo;
};

// Lays out the file: header, directory, the rows of each section in order (each section aligned
// to 8), then the arrays and the strings. False with a reason for a name of 64 bytes or more or a
// field outside its row.
bool WriteTable(const std::vector<Section>& sections, std::vector<uint8_t>* out, std::string* error,
                const TableFaults& faults = {});

// The readable form, one statement a line; '#' starts a comment outside quotes:
//   section NAME ROWSIZE          starts a section (NAME at most 63 bytes)
//   row                           starts a row of the current section
//   TYPE OFFSET VALUE             a field of the current row; TYPE is u8, u16, u32, i32, u64, f32,
//                                 str or flags ("text" with \" \\ \n \t \xHH)
//   TYPE[] OFFSET COUNTOFFSET V.. an array of u8, u16, u32 or i32 elements
//   raw OFFSET "text"             test-only: a string without its NUL, last in the file
// Numbers are decimal or 0x hexadecimal, within their type's range (negative for i32 only); every
// field lies inside its section's row. False with "line N: reason" for the first bad line.
bool ParseTableText(const std::string& text, std::vector<Section>* out, std::string* error);

// Reads the text file at `input`, writes the table to `output` (its folder made). A bad line is
// reported as "<input>: line N: reason".
bool WriteTableFile(const std::string& input, const std::string& output, const TableFaults& faults, std::string* error);

}  // namespace tools::table
