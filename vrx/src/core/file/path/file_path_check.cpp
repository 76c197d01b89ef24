/*
 * Judges paths and names by their characters alone, without asking the file system whether
 * anything exists there. The Check functions log a refusal, while IsConfinedDataPath answers
 * silently.
 */
#include "core/file/path/file_path_check.h"

#include <cstring>

#include "core/debug/debug_print.h"

namespace vrx {
namespace {

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool IsConfined(const char* path) {
  if (IsSeparator(path[0])) return false;
  // "C:" names a drive on the system the data was made for, so it counts as absolute.
  if (IsLetter(path[0]) && path[1] == ':') return false;
  const char* part = path;
  for (const char* p = path;; ++p) {
    if (*p == '\0' || IsSeparator(*p)) {
      // Only a part of exactly two dots is refused: "a/../b" fails at its second separator, while
      // "a..b" and ".../c" pass, as does an empty path.
      if (p - part == 2 && part[0] == '.' && part[1] == '.') return false;
      if (*p == '\0') return true;
      part = p + 1;
    }
  }
}

}  // namespace

bool IsConfinedDataPath(const char* path) { return path != nullptr && IsConfined(path); }

bool CheckDataPath(const char* path) {
  if (IsConfinedDataPath(path)) return true;
  VRX_LOG(3, "Refused data path(%s)", path != nullptr ? path : "(null)");
  return false;
}

bool CheckBareName(const char* name) {
  bool bare = name != nullptr && name[0] != '\0' && std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0 &&
              !(IsLetter(name[0]) && name[1] == ':');
  // A null name has already made `bare` false, so the loop never reads through it.
  for (const char* p = name; bare && *p != '\0'; ++p) bare = !IsSeparator(*p);
  if (bare) return true;
  VRX_LOG(3, "Refused bare name(%s)", name != nullptr ? name : "(null)");
  return false;
}

}  // namespace vrx
