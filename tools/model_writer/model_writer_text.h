// What the model writers' text forms share: source lines that remember where they came from (a
// line of the file, or of a file it includes), and numbers read strictly, all of the word or
// nothing.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace tools::model {

struct SourceLine {
  std::string text;
  std::string where;  // "line 12", or "line 4 of base.txt" for a line an include brought
};

// The lines of a text, each named "line N".
inline std::vector<SourceLine> NumberedLines(const std::string& text) {
  std::vector<SourceLine> lines;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    if (end == text.size() && start == end) break;
    lines.push_back({text.substr(start, end - start), "line " + std::to_string(lines.size() + 1)});
    start = end + 1;
  }
  return lines;
}

inline bool ParseU32(const std::string& text, uint32_t* value) {
  char* end = nullptr;
  const unsigned long long parsed = std::strtoull(text.c_str(), &end, 0);
  if (text.empty() || *end != '\0' || parsed > 0xFFFFFFFFull || text[0] == '-') return false;
  *value = static_cast<uint32_t>(parsed);
  return true;
}

inline bool ParseI32(const std::string& text, int32_t* value) {
  char* end = nullptr;
  const long long parsed = std::strtoll(text.c_str(), &end, 0);
  if (text.empty() || *end != '\0' || parsed < INT32_MIN || parsed > INT32_MAX) return false;
  *value = static_cast<int32_t>(parsed);
  return true;
}

// A finite number: "nan" and "inf" are refused, as is a value beyond the float range.
inline bool ParseFloat(const std::string& text, float* value) {
  char* end = nullptr;
  *value = std::strtof(text.c_str(), &end);
  return !text.empty() && *end == '\0' && std::isfinite(*value);
}

// Exactly `count` numbers from words[first] to the end of the line.
inline bool ParseFloats(const std::vector<std::string>& words, size_t first, size_t count, float* out) {
  if (words.size() != first + count) return false;
  for (size_t i = 0; i < count; ++i) {
    if (!ParseFloat(words[first + i], &out[i])) return false;
  }
  return true;
}

}  // namespace tools::model
