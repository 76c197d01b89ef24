// The readable grid of the navigation writer: maps drawn as rows of characters, one per node, so
// that a map's walkable ground can be read and edited beside its scene description.
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tools/navigation_writer/navigation_writer.h"
#include "tools/tool_text.h"

namespace tools::nav {
namespace {

// The largest grid has 8192 x 8192 = 67108864 nodes, which still fits an int32_t. The error text
// for "size" spells the limit out and has to change with it.
constexpr int32_t kMaxSide = 8192;

// Takes the word only if strtof consumed all of it, so "1.5m" fails. The finite test refuses
// "inf", "nan" and numbers too large for a float, such as 1e50. An empty word needs its own test
// because its end pointer would match. On failure *out keeps its value.
bool ReadFloat(const std::string& word, float* out) {
  char* end = nullptr;
  const float value = std::strtof(word.c_str(), &end);
  if (word.empty() || end != word.c_str() + word.size() || !std::isfinite(value)) return false;
  *out = value;
  return true;
}

// strtol clamps a number too long for a long to the type's limits, so overflow also fails the
// range test.
bool ReadSide(const std::string& word, int32_t* out) {
  char* end = nullptr;
  const long value = std::strtol(word.c_str(), &end, 10);
  if (word.empty() || end != word.c_str() + word.size() || value < 1 || value > kMaxSide) return false;
  *out = static_cast<int32_t>(value);
  return true;
}

// One statement; false with the reason.
bool ReadStatement(const std::vector<std::string>& words, Grid* grid, std::map<char, float>* legend,
                   std::vector<std::string>* rows, std::string* reason) {
  // Needs at least one word; ParseGridText skips lines that have none.
  const std::string& key = words[0];
  const size_t arguments = words.size() - 1;
  const auto need = [&](size_t count, const char* form) {
    if (arguments == count) return true;
    *reason = std::string("expected ") + form;
    return false;
  };
  if (key == "size") {
    if (!need(2, "size W D")) return false;
    // A width of 0 means that no size has been read yet. ReadSide accepts nothing below 1, so a
    // stored width marks the statement as seen.
    if (grid->width != 0) {
      *reason = "size given twice";
      return false;
    }
    // The width may already be stored when the depth fails. That does no harm, since the first bad
    // statement ends the parse and its grid is dropped.
    if (!ReadSide(words[1], &grid->width) || !ReadSide(words[2], &grid->depth)) {
      *reason = "size out of 1 to 8192";
      return false;
    }
    return true;
  }
  if (key == "cell") {
    if (!need(1, "cell S")) return false;
    if (!ReadFloat(words[1], &grid->cellSize) || grid->cellSize <= 0.0f) {
      *reason = "cell size must be a number above 0";
      return false;
    }
    return true;
  }
  if (key == "origin") {
    if (!need(2, "origin X Z")) return false;
    if (!ReadFloat(words[1], &grid->originX) || !ReadFloat(words[2], &grid->originZ)) {
      *reason = "bad number";
      return false;
    }
    return true;
  }
  if (key == "max_step") {
    if (!need(1, "max_step H")) return false;
    // 0 is allowed and links only neighbours of equal height.
    if (!ReadFloat(words[1], &grid->maxStep) || grid->maxStep < 0.0f) {
      *reason = "max_step must be a number of at least 0";
      return false;
    }
    return true;
  }
  if (key == "height" || key == "hole") {
    if (!need(key == "height" ? 2 : 1, key == "height" ? "height C H" : "hole C")) return false;
    // The size counts bytes, so a character that takes several bytes in UTF-8 is refused.
    if (words[1].size() != 1) {
      *reason = "a node is one character: " + words[1];
      return false;
    }
    // A hole is a legend entry whose height is kHole, so rows treat holes and heights alike.
    float height = Grid::kHole;
    if (key == "height" && !ReadFloat(words[2], &height)) {
      *reason = "bad number " + words[2];
      return false;
    }
    // emplace keeps an existing entry and reports false. Heights and holes share the legend, so a
    // character cannot be both.
    if (!legend->emplace(words[1][0], height).second) {
      *reason = "character " + words[1] + " given twice";
      return false;
    }
    return true;
  }
  if (key == "row") {
    if (!need(1, "row TEXT")) return false;
    if (grid->width == 0) {
      *reason = "row before size";
      return false;
    }
    // Stops at the first surplus row, so the error names that line. Missing rows can only be
    // noticed at the end of the text.
    if (static_cast<int32_t>(rows->size()) >= grid->depth) {
      *reason = "more than " + std::to_string(grid->depth) + " rows";
      return false;
    }
    const std::string& row = words[1];
    if (static_cast<int32_t>(row.size()) != grid->width) {
      *reason = "row of " + std::to_string(row.size()) + " nodes, not " + std::to_string(grid->width);
      return false;
    }
    // Characters are looked up as the row is read, so their height or hole line has to come before
    // the row. This also guarantees that the legend lookups in ParseGridText find an entry instead
    // of inserting a height of 0.
    for (char c : row) {
      if (legend->count(c) == 0) {
        *reason = std::string("character ") + c + " has no height";
        return false;
      }
    }
    rows->push_back(row);
    return true;
  }
  *reason = "unknown statement " + key;
  return false;
}

}  // namespace

// Fills a local grid and moves it out at the end, so *grid is unchanged when the text is refused.
bool ParseGridText(const std::string& text, Grid* grid, std::string* error) {
  Grid parsed;
  parsed.width = parsed.depth = 0;
  std::map<char, float> legend;
  std::vector<std::string> rows;
  std::istringstream lines(text);
  std::string line;
  int number = 0;
  while (std::getline(lines, line)) {
    // Blank lines count too, so the number matches what an editor shows.
    ++number;
    const std::vector<std::string> words = LineWords(line);
    if (words.empty()) continue;
    std::string reason;
    if (!ReadStatement(words, &parsed, &legend, &rows, &reason)) {
      *error = "line " + std::to_string(number) + ": " + reason;
      return false;
    }
  }
  if (parsed.width == 0 || static_cast<int32_t>(rows.size()) != parsed.depth) {
    *error = "line " + std::to_string(number) + ": " +
             (parsed.width == 0 ? std::string("no size")
                                : std::to_string(rows.size()) + " rows of " + std::to_string(parsed.depth));
    return false;
  }
  parsed.layers.assign(1, std::vector<float>(static_cast<size_t>(parsed.width) * parsed.depth));
  for (int32_t z = 0; z < parsed.depth; ++z) {
    for (int32_t x = 0; x < parsed.width; ++x) {
      // The text is stored row by row along x, but the layer is x-major, so this transposes it. In
      // a grid of width 3 and depth 2, column 2 of row 1 goes to index 2 * 2 + 1 = 5.
      parsed.At(0, x, z) = legend[rows[static_cast<size_t>(z)][static_cast<size_t>(x)]];
    }
  }
  *grid = std::move(parsed);
  return true;
}

bool WriteGridFile(const std::string& input, const std::string& output, std::string* error) {
  std::string text;
  if (!ReadTextFile(input, &text)) {
    *error = input + ": cannot read";
    return false;
  }
  Grid grid;
  if (!ParseGridText(text, &grid, error)) {
    *error = input + ": " + *error;
    return false;
  }
  // The output is opened only after the text has parsed, so a bad map leaves an existing block
  // file as it was.
  const std::vector<uint8_t> bytes = WriteBlock(BuildBlock(grid));
  std::ofstream file(output, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!file) {
    *error = output + ": cannot write";
    return false;
  }
  return true;
}

}  // namespace tools::nav
