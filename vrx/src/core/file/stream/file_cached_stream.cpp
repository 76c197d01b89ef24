/*
 * Ties a memory view to a cache entry: OpenEntry takes the entry and points the view at its bytes,
 * and Close gives it back.
 */
#include "core/file/stream/file_cached_stream.h"

namespace vrx {

int32_t CachedFileStream::OpenEntry(const char* path, int32_t mode, int32_t flags,
                                    uint16_t attribute, IOStream& reader) {
  Close();
  FileCacheManager* cache = FileCacheManager::GetInstance();
  if (cache == nullptr) return 1;
  entry_ = cache->Load(path, mode, flags, attribute, reader);
  if (entry_ == nullptr) return 1;
  SetBuffer(entry_->data, entry_->size);
  return Open(path, mode);
}

int32_t CachedFileStream::Close() {
  // The view forgets its pointer before the entry is released, so it never refers to bytes it no
  // longer holds.
  const int32_t result = MemoryStream::Close();
  if (entry_ != nullptr) {
    if (FileCacheManager* cache = FileCacheManager::GetInstance()) cache->Release(entry_);
    entry_ = nullptr;
  }
  return result;
}

uint64_t CachedFileStream::Write(const void* /*data*/, uint64_t /*count*/) { return 0; }

}  // namespace vrx
