/*
 * Wraps the platform's atomic write in a 0 or 1 result, and logs refusals through a helper that
 * the loose file stream also calls when an open fails.
 */
#include "core/file/path/file_replace.h"

#include "core/debug/debug_print.h"

namespace vrx {

void LogFileRefusal(plat::FileError error, const char* path) {
  if (error == plat::FileError::NotRegular) {
    VRX_LOG(3, "Not a regular file(%s)", path);
  } else if (error == plat::FileError::ReadOnly) {
    VRX_LOG(3, "Read-only file left as it is(%s)", path);
  }
}

int32_t ReplaceFile(const char* path, const void* data, uint64_t size) {
  // A null path fails without a message.
  if (path == nullptr) return 1;
  plat::FileError error = plat::FileError::None;
  if (plat::WriteFileAtomically(path, data, static_cast<size_t>(size), &error)) return 0;
  LogFileRefusal(error, path);
  return 1;
}

}  // namespace vrx
