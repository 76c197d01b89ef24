// Reading the readable sources the writer programs turn into binary files: a whole file as text,
// and the words of one line with its '#' comment cut off.
#pragma once

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace tools {

// False when the file cannot be opened.
inline bool ReadTextFile(const std::string& path, std::string* text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::stringstream buffer;
  buffer << in.rdbuf();
  *text = buffer.str();
  return true;
}

// The whitespace-separated words before the first '#'.
inline std::vector<std::string> LineWords(const std::string& line) {
  std::istringstream fields(line.substr(0, line.find('#')));
  std::vector<std::string> words;
  for (std::string word; fields >> word;) words.push_back(word);
  return words;
}

}  // namespace tools
