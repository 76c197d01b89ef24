/*
 * Copies a path into a fixed buffer, either whole or character by character with slashes
 * converted; a null path gives an empty `out` and 1.
 */
#include "core/file/file_path_manager.h"

namespace vrx {

int32_t FilePathManager::Resolve(StaticString<kPathCapacity>& out, uint16_t& /*attribute*/,
                                 const char* path, bool convert) {
  out = "";
  if (path == nullptr) return 1;
  if (!convert) return out.Append(path) ? 1 : -1;
  for (const char* p = path; *p != '\0'; ++p) {
    if (!out.Append(*p == '\\' ? '/' : *p)) return -1;
  }
  return 1;
}

}  // namespace vrx
