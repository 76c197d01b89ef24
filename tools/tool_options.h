// Command-line helpers shared by the writer programs.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace tools {

// True when `arg` is "<name>=<number>" (decimal or 0x hexadecimal, the whole rest of the argument);
// the number goes to `out`.
inline bool NumberOption(const char* arg, const char* name, uint64_t* out) {
  const size_t length = std::strlen(name);
  if (std::strncmp(arg, name, length) != 0 || arg[length] != '=') return false;
  char* end = nullptr;
  *out = std::strtoull(arg + length + 1, &end, 0);
  return end != arg + length + 1 && *end == '\0';
}

}  // namespace tools
