// What an open asks of the path rules, kept below every file source: the path to open instead
// of the one asked for. The path manager answers it; the file stream and the pack mounts ask it
// without knowing the manager, which itself reads its rule lists through file streams.
#pragma once

#include <cstdint>

#include "core/text/vrx_string.h"

namespace vrx {

// Capacity of the path buffers of an open; a longer path makes the open fail.
inline constexpr uint32_t kFilePathCapacity = 512;

class FilePathResolver {
 public:
  virtual ~FilePathResolver() = default;
  // Writes the path after the rules to `out`; 1 when no rule applied, 0 or 2 when one did, -1
  // when the result does not fit (nothing may then be opened). An applied rule's attribute
  // word goes to `attribute`.
  virtual int32_t Resolve(StaticString<kFilePathCapacity>& out, uint16_t& attribute,
                          const char* path, bool convert) = 0;
};

// The rules every resolved open passes through, or null when none are published.
FilePathResolver* GetFilePathResolver();
void SetFilePathResolver(FilePathResolver* resolver);

// Copies `path` into `work` as the sources look it up: as given when `raw`, else with every
// '\' turned into '/' and, when `resolve`, rewritten by the published rules (which may set
// `attribute`). False when the path does not fit kFilePathCapacity.
bool BuildOpenPath(const char* path, bool raw, bool resolve, uint16_t* attribute,
                   StaticString<kFilePathCapacity>* work);

}  // namespace vrx
