// The file stream's source for a cached file: a read-only memory stream over one entry of the
// whole-file cache, which holds one opener of the entry while open and gives it back at Close.
#pragma once

#include <cstdint>

#include "core/file/pack/file_cache_manager.h"
#include "core/file/stream/file_memory_stream.h"

namespace vrx {

class CachedFileStream final : public MemoryStream {
 public:
  CachedFileStream() = default;
  ~CachedFileStream() override { Close(); }

  // Opens the view on the cache's entry for `path` (see FileCacheManager::Load, which opens
  // `reader` when nobody has the file). 0 on success; 1 when there is no cache or it has no
  // entry to give.
  int32_t OpenEntry(const char* path, int32_t mode, int32_t flags, uint16_t attribute,
                    IOStream& reader);
  // The memory stream's result; the entry goes back to the cache.
  int32_t Close() override;
  // Always 0: the bytes are shared with every other opener.
  uint64_t Write(const void* data, uint64_t count) override;

 private:
  FileCacheManager::CachedFile* entry_ = nullptr;
};

}  // namespace vrx
