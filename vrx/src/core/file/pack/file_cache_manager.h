// The whole-file cache: one in-memory copy of a file for as long as at least one stream has it
// open, so that readers of the same file share one read. Entries are found by the name hash of
// the path and then the full path, and every copy ends with a NUL byte past its size so that
// text readers can parse it in place whatever mode loaded it.
#pragma once

#include <cstdint>

#include "core/file/stream/file_allocated.h"
#include "core/file/stream/file_io_stream.h"
#include "core/templates/vrx_array.h"
#include "core/templates/vrx_singleton.h"
#include "core/text/vrx_string.h"
#include "platform/plat_sync.h"

namespace vrx {

class FileCacheManager : public Singleton<FileCacheManager> {
 public:
  struct CachedFile : FileAllocated {
    StaticString<512> path;  // the whole path: a lookup compares it after the hash
    uint32_t hash = 0;
    int32_t openCount = 0;
    uint8_t* data = nullptr;  // size + 1 bytes, the last one NUL
    uint64_t size = 0;        // the file's bytes, without the NUL
  };

  FileCacheManager() = default;
  ~FileCacheManager() override;
  FileCacheManager(const FileCacheManager&) = delete;
  FileCacheManager& operator=(const FileCacheManager&) = delete;

  // The entry for `path` with one more opener. When nobody has it, `reader` (a closed stream)
  // is opened with (path, mode, flags, attribute), read whole and closed again, all under the
  // cache's lock so that two first opens of one file read it once. Null when the reader does
  // not open, the file is empty or cannot be read whole, or no memory is left.
  CachedFile* Load(const char* path, int32_t mode, int32_t flags, uint16_t attribute,
                   IOStream& reader);
  // The entry for `path`, or null; the open count is not changed.
  CachedFile* Find(const char* path);
  // One opener fewer; the last one frees the entry. An entry the cache no longer holds (after
  // Clear) is ignored.
  void Release(CachedFile* entry);
  // Returns a block to the framework allocator under the cache's lock.
  void Free(void* bytes);
  // Frees every entry; run at shut-down once no stream holds a cached file.
  void Clear();

 private:
  // Index of the first entry whose hash is not below `hash`.
  CachedFile* FindLocked(const char* path, uint32_t hash) const;
  bool Insert(CachedFile* entry);
  static void Destroy(CachedFile* entry);

  Array<CachedFile*> entries_;  // sorted by hash
  plat::RecursiveMutex lock_;
};

}  // namespace vrx
