// The readable form of a table file and the file writer the program runs.
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <utility>

#include "tools/table_writer/table_writer.h"
#include "tools/tool_text.h"

namespace tools::table {
namespace {

// The value 0-15 of a hexadecimal digit in either case, or -1, which SplitWords tests for before
// it combines two digits.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Splits a line into words; a quoted word keeps its spaces and has its escapes read (\" \\ \n \t
// \xHH; any other escape is an error). A '#' outside quotes ends the line.
bool SplitWords(const std::string& line, std::vector<std::string>* words, std::vector<bool>* quoted,
                std::string* error) {
  size_t i = 0;
  while (i < line.size()) {
    const char c = line[i];
    if (c == ' ' || c == '\t' || c == '\r') {
      ++i;
    } else if (c == '#') {
      break;
    } else if (c == '"') {
      // The word is pushed even when nothing stands between the quotes, so "" counts as an empty
      // value and not as a missing one.
      std::string word;
      ++i;
      for (;;) {
        if (i >= line.size()) {
          *error = "unterminated string";
          return false;
        }
        char ch = line[i++];
        if (ch == '"') break;
        if (ch == '\\') {
          // A backslash that ends the line yields '\0' here and falls through to the bad escape
          // error.
          const char e = i < line.size() ? line[i++] : '\0';
          if (e == 'n') {
            ch = '\n';
          } else if (e == 't') {
            ch = '\t';
          } else if (e == '"' || e == '\\') {
            ch = e;
          } else if (e == 'x' && i + 2 <= line.size() && HexDigit(line[i]) >= 0 && HexDigit(line[i + 1]) >= 0) {
            // Exactly two digits are taken: \x41 gives 4 * 16 + 1 = 65, and in \x414 the last 4 is
            // an ordinary character.
            ch = static_cast<char>(HexDigit(line[i]) * 16 + HexDigit(line[i + 1]));
            i += 2;
          } else {
            *error = std::string("bad escape \\") + (e != '\0' ? std::string(1, e) : std::string());
            return false;
          }
        }
        word.push_back(ch);
      }
      // A quoted word must be followed by a blank, a comment or the end of the line, so "a"b is
      // refused rather than split or joined.
      if (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r' && line[i] != '#') {
        *error = "text after a closing quote";
        return false;
      }
      // Both lists grow together, so quoted[i] belongs to words[i]; ParseLine relies on this to
      // insist on quotes for text values.
      words->push_back(word);
      quoted->push_back(true);
    } else {
      // A bare word runs to the next blank. A '#' or a quote inside it is part of the word: 7#x is
      // one word, while 7 #x is the word 7 and a comment.
      const size_t start = i;
      while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
      words->push_back(line.substr(start, i - start));
      quoted->push_back(false);
    }
  }
  return true;
}

// Base 0 lets the prefix choose: 16 is decimal, 0x10 hexadecimal and 010 octal, which is 8. The
// whole word has to be a number, so 12x fails.
bool Integer(const std::string& word, int64_t* out) {
  if (word.empty()) return false;
  char* end = nullptr;
  // strtoll and strtoull set errno on overflow but do not reset it, so an old error would make a
  // good number fail.
  errno = 0;
  if (word[0] == '-') {
    *out = std::strtoll(word.c_str(), &end, 0);
  } else {
    const unsigned long long value = std::strtoull(word.c_str(), &end, 0);
    // Without this check the cast below would turn 0xFFFFFFFFFFFFFFFF into -1.
    if (value > static_cast<unsigned long long>(INT64_MAX)) return false;
    *out = static_cast<int64_t>(value);
  }
  return errno == 0 && *end == '\0';
}

// The width and range of a number type; false for a name that is none.
struct NumberType {
  // The width is in bytes, and both limits are inclusive. Values travel as int64_t, so u64 ends at
  // INT64_MAX in the table below.
  uint32_t width;
  int64_t min;
  int64_t max;
};
bool FindNumberType(const std::string& name, NumberType* out) {
  static const std::pair<const char*, NumberType> kTypes[] = {
      {"u8", {1, 0, UINT8_MAX}},   {"u16", {2, 0, UINT16_MAX}},        {"u32", {4, 0, UINT32_MAX}},
      {"i32", {4, INT32_MIN, INT32_MAX}}, {"u64", {8, 0, INT64_MAX}},
  };
  for (const auto& [typeName, type] : kTypes) {
    if (name == typeName) {
      *out = type;
      return true;
    }
  }
  return false;
}

// A number of the type: "bad number" for what is none, "out of range" for one the type cannot
// hold.
bool TypedNumber(const std::string& word, const NumberType& type, int64_t* out, std::string* error) {
  if (!Integer(word, out)) {
    *error = "bad number " + word;
    return false;
  }
  if (*out < type.min || *out > type.max) {
    *error = "number out of range " + word;
    return false;
  }
  return true;
}

// The sum is made in 64 bits, so an offset near UINT32_MAX cannot wrap round and pass. In a
// 40-byte row a u16 at 38 fits, since 38 + 2 = 40, but a u32 there does not.
bool FieldFits(const Section& section, uint64_t offset, uint64_t width, std::string* error) {
  if (offset + width <= section.rowSize) return true;
  *error = "field at " + std::to_string(offset) + " outside the " + std::to_string(section.rowSize) + "-byte row";
  return false;
}

// Handles one statement. A row belongs to the last section and a field to the last row, so the
// order in the text is section, row, fields. The word list must not be empty; ParseTableText skips
// blank lines for that reason.
bool ParseLine(const std::vector<std::string>& w, const std::vector<bool>& quoted, std::vector<Section>* sections,
               std::string* error) {
  const std::string& kind = w[0];
  int64_t a = 0;
  int64_t b = 0;
  if (kind == "section") {
    if (w.size() != 3 || !Integer(w[2], &a) || a <= 0 || a > UINT32_MAX) {
      *error = "section NAME ROWSIZE";
      return false;
    }
    if (w[1].size() >= 64) {
      *error = "section name longer than 63 bytes";
      return false;
    }
    sections->push_back(Section{w[1], static_cast<uint32_t>(a), {}, {}});
    return true;
  }
  if (sections->empty()) {
    *error = "no section";
    return false;
  }
  // This reference and the one to the row hold for this call only: a later section or row line may
  // move the vector's elements.
  Section& section = sections->back();
  if (kind == "row") {
    if (w.size() != 1) {
      *error = "row takes nothing";
      return false;
    }
    section.rows.emplace_back();
    return true;
  }
  if (section.rows.empty()) {
    *error = "no row";
    return false;
  }
  Row& row = section.rows.back();
  if (w.size() < 2 || !Integer(w[1], &a) || a < 0 || a > UINT32_MAX) {
    *error = "bad offset";
    return false;
  }
  const auto offset = static_cast<uint32_t>(a);
  NumberType type{};
  // A list statement names the place of the list, the place of its count and then the values:
  // u16[] 8 16 5 6 puts the list of 5 and 6 at 8 and its count at 16. No values at all is a valid,
  // empty list.
  if (kind.size() > 2 && kind.compare(kind.size() - 2, 2, "[]") == 0) {
    // There is no list form of u64, the one type of width 8.
    if (!FindNumberType(kind.substr(0, kind.size() - 2), &type) || type.width == 8) {
      *error = "unknown statement " + kind;
      return false;
    }
    if (w.size() < 3 || !Integer(w[2], &b) || b < 0 || b > UINT32_MAX) {
      *error = "bad count offset";
      return false;
    }
    // In the row itself a list takes 8 bytes at its offset and 4 for the count, however many
    // values it has.
    if (!FieldFits(section, offset, 8, error) || !FieldFits(section, static_cast<uint64_t>(b), 4, error)) return false;
    std::vector<uint64_t> values;
    for (size_t i = 3; i < w.size(); ++i) {
      int64_t v = 0;
      if (!TypedNumber(w[i], type, &v, error)) return false;
      values.push_back(static_cast<uint64_t>(v));
    }
    row.Array(offset, static_cast<uint32_t>(b), type.width, values);
    return true;
  }
  if (w.size() != 3) {
    *error = "TYPE OFFSET VALUE";
    return false;
  }
  // All three kinds take an 8-byte field. str and flags are written alike; raw goes through
  // Unterminated instead.
  if (kind == "str" || kind == "flags" || kind == "raw") {
    if (!quoted[2]) {
      *error = "a quoted text";
      return false;
    }
    if (!FieldFits(section, offset, 8, error)) return false;
    if (kind == "raw") {
      row.Unterminated(offset, w[2]);
    } else {
      row.Str(offset, w[2]);
    }
    return true;
  }
  if (kind == "f32") {
    char* end = nullptr;
    const float value = std::strtof(w[2].c_str(), &end);
    // The end pointer must reach the end of the word, so 1.5x is an error and not 1.5.
    if (w[2].empty() || *end != '\0') {
      *error = "bad float " + w[2];
      return false;
    }
    if (!FieldFits(section, offset, 4, error)) return false;
    row.F32(offset, value);
    return true;
  }
  if (!FindNumberType(kind, &type)) {
    *error = "unknown statement " + kind;
    return false;
  }
  if (!TypedNumber(w[2], type, &b, error) || !FieldFits(section, offset, type.width, error)) return false;
  // A negative i32 keeps its bits: -2 widens to 0xFFFFFFFFFFFFFFFE, and the low four bytes are -2
  // again in 32 bits.
  const uint64_t value = static_cast<uint64_t>(b);
  row.Bytes(offset, &value, type.width);  // little-endian: the low bytes
  return true;
}

}  // namespace

// Sections are gathered in a local list and moved to out at the end, so a failed parse leaves out
// as it was. Blank and comment lines count too, which keeps the number in the error equal to the
// line in the file.
bool ParseTableText(const std::string& text, std::vector<Section>* out, std::string* error) {
  std::istringstream lines(text);
  std::string line;
  std::vector<Section> sections;
  for (int number = 1; std::getline(lines, line); ++number) {
    std::vector<std::string> words;
    std::vector<bool> quoted;
    std::string reason;
    if (!SplitWords(line, &words, &quoted, &reason) ||
        (!words.empty() && !ParseLine(words, quoted, &sections, &reason))) {
      *error = "line " + std::to_string(number) + ": " + reason;
      return false;
    }
  }
  *out = std::move(sections);
  return true;
}

bool WriteTableFile(const std::string& input, const std::string& output, const TableFaults& faults,
                    std::string* error) {
  std::string text;
  if (!ReadTextFile(input, &text)) {
    *error = "cannot read " + input;
    return false;
  }
  std::vector<Section> sections;
  std::vector<uint8_t> bytes;
  if (!ParseTableText(text, &sections, error) || !WriteTable(sections, &bytes, error, faults)) {
    *error = input + ": " + *error;
    return false;
  }
  const std::filesystem::path path(output);
  // A folder that cannot be made is not reported here; the file then fails to open and the check
  // after the write reports it.
  std::error_code ignored;
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ignored);
  std::ofstream file(output, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // A failed open leaves the stream in a failed state through the write, so one check covers both.
  if (!file) {
    *error = "cannot write " + output;
    return false;
  }
  return true;
}

}  // namespace tools::table
