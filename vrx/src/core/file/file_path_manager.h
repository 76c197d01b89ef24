// Path rules: rewrites language-neutral engine paths to the files of the chosen language or
// platform before a read open looks for them.
#pragma once

#include <cstdint>

#include "core/vrx_singleton.h"
#include "core/vrx_string.h"

namespace vrx {

class FilePathManager : public Singleton<FilePathManager> {
 public:
  static constexpr uint32_t kPathCapacity = 512;

  FilePathManager() = default;
  FilePathManager(const FilePathManager&) = delete;
  FilePathManager& operator=(const FilePathManager&) = delete;

  // Writes the path after the rules to `out` ('\' turned into '/' first when `convert` is set).
  // Returns 1 when no rule applied (out is the path itself). A path that does not fit `out`
  // logs "StaticString length over!!" and returns -1, so that no cut path is ever opened. The
  // attribute word of an applied rule goes to `attribute`.
  int32_t Resolve(StaticString<kPathCapacity>& out, uint16_t& attribute, const char* path,
                  bool convert);
};

}  // namespace vrx
