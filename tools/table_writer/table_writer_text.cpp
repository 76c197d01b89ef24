// The readable form of a table file and the file writer the program runs.
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tools/table_writer/table_writer.h"
#include "tools/tool_text.h"

namespace tools::table {
namespace {

// Splits a line into words; a quoted word keeps its spaces and has its escapes read. A '#'
// outside quotes ends the line.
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
      std::string word;
      ++i;
      for (;;) {
        if (i >= line.size()) {
          *error = "unterminated string";
          return false;
        }
        char ch = line[i++];
        if (ch == '"') break;
        if (ch == '\\' && i < line.size()) {
          const char e = line[i++];
          if (e == 'n') {
            ch = '\n';
          } else if (e == 't') {
            ch = '\t';
          } else if (e == 'x' && i + 2 <= line.size()) {
            ch = static_cast<char>(std::strtoul(line.substr(i, 2).c_str(), nullptr, 16));
            i += 2;
          } else {
            ch = e;
          }
        }
        word.push_back(ch);
      }
      words->push_back(word);
      quoted->push_back(true);
    } else {
      const size_t start = i;
      while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
      words->push_back(line.substr(start, i - start));
      quoted->push_back(false);
    }
  }
  return true;
}

bool Integer(const std::string& word, int64_t* out) {
  if (word.empty()) return false;
  char* end = nullptr;
  errno = 0;
  if (word[0] == '-') {
    *out = std::strtoll(word.c_str(), &end, 0);
  } else {
    *out = static_cast<int64_t>(std::strtoull(word.c_str(), &end, 0));
  }
  return errno == 0 && *end == '\0';
}

bool ParseLine(const std::vector<std::string>& w, const std::vector<bool>& quoted, std::vector<Section>* sections,
               std::string* error) {
  const std::string& kind = w[0];
  int64_t a = 0;
  int64_t b = 0;
  if (kind == "section") {
    if (w.size() != 3 || !Integer(w[2], &a) || a <= 0) {
      *error = "section NAME ROWSIZE";
      return false;
    }
    sections->push_back(Section{w[1], static_cast<uint32_t>(a), {}, {}});
    return true;
  }
  if (sections->empty()) {
    *error = "no section";
    return false;
  }
  Section& section = sections->back();
  if (kind == "row") {
    section.rows.emplace_back();
    return true;
  }
  if (section.rows.empty()) {
    *error = "no row";
    return false;
  }
  Row& row = section.rows.back();
  if (w.size() < 2 || !Integer(w[1], &a) || a < 0) {
    *error = "bad offset";
    return false;
  }
  const auto offset = static_cast<uint32_t>(a);
  if (kind == "u16[]" || kind == "u32[]" || kind == "i32[]") {
    if (w.size() < 3 || !Integer(w[2], &b) || b < 0) {
      *error = "bad count offset";
      return false;
    }
    std::vector<uint64_t> values;
    for (size_t i = 3; i < w.size(); ++i) {
      int64_t v = 0;
      if (!Integer(w[i], &v)) {
        *error = "bad number " + w[i];
        return false;
      }
      values.push_back(static_cast<uint64_t>(v));
    }
    row.Array(offset, static_cast<uint32_t>(b), kind == "u16[]" ? 2 : 4, values);
    return true;
  }
  if (w.size() != 3) {
    *error = "TYPE OFFSET VALUE";
    return false;
  }
  if (kind == "str" || kind == "flags") {
    if (!quoted[2]) {
      *error = "a quoted text";
      return false;
    }
    row.Str(offset, w[2]);
    return true;
  }
  if (kind == "f32") {
    char* end = nullptr;
    const float value = std::strtof(w[2].c_str(), &end);
    if (*end != '\0') {
      *error = "bad float " + w[2];
      return false;
    }
    row.F32(offset, value);
    return true;
  }
  if (!Integer(w[2], &b)) {
    *error = "bad number " + w[2];
    return false;
  }
  if (kind == "u8") {
    row.U8(offset, static_cast<uint8_t>(b));
  } else if (kind == "u16") {
    row.U16(offset, static_cast<uint16_t>(b));
  } else if (kind == "u32" || kind == "i32") {
    row.U32(offset, static_cast<uint32_t>(b));
  } else if (kind == "u64") {
    row.U64(offset, static_cast<uint64_t>(b));
  } else {
    *error = "unknown statement " + kind;
    return false;
  }
  return true;
}

}  // namespace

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
  std::error_code ignored;
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ignored);
  std::ofstream file(output, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!file) {
    *error = "cannot write " + output;
    return false;
  }
  return true;
}

}  // namespace tools::table
