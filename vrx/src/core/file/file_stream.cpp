/*
 * Puts one stream interface over three sources: bytes shared through the cache, a range inside a
 * pack archive, and a loose file. Open picks the source, and from then on `pack_` and `cached_`
 * decide where each call goes, with the loose file as the default when both are null. At most one
 * source is active, because Open closes the old one before it looks for a new one.
 */
#include "core/file/file_stream.h"

namespace vrx {

int32_t FileStream::Open(const char* path, int32_t mode, int32_t flags, uint16_t attribute) {
  // Whatever was open is let go first, so no cache reference or pack reader is left behind.
  Close();
  // Set before any check, so GetOpenFlags reports the latest attempt even when it failed.
  openFlags_ = flags;
  if (path == nullptr) return 1;
  if (mode != kStreamModeReadBinary && mode != kStreamModeReadText &&
      mode != kStreamModeWriteBinary) {
    return 1;
  }
  StaticString<kFilePathCapacity> work;
  // Writes get no path rules.
  if (!BuildOpenPath(path, (flags & kFileOpenRawPath) != 0, mode != kStreamModeWriteBinary,
                     &attribute, &work)) {
    return 1;
  }

  // The cache and the packs are read-only sources.
  if (mode != kStreamModeWriteBinary) {
    // A source that cannot serve the path falls through to the next one. `mode_` changes only once
    // a source has opened.
    if ((flags & kFileOpenUseCache) != 0 && OpenCached(work.CStr(), mode, flags, attribute)) {
      mode_ = mode;
      return 0;
    }
    if ((flags & kFileOpenUsePacks) != 0 && OpenPackEntry(work.CStr())) {
      mode_ = mode;
      return 0;
    }
  }
  if (impl_.Open(work.CStr(), mode, flags, attribute) != 0) return 1;
  mode_ = mode;
  return 0;
}

bool FileStream::OpenCached(const char* path, int32_t mode, int32_t flags, uint16_t attribute) {
  FileCacheManager* cache = FileCacheManager::GetInstance();
  if (cache == nullptr) return false;
  // The cache reads a first open through a stream of its own, from a pack or the loose file.
  FileStream reader;
  // The path has already been through BuildOpenPath, so the raw flag keeps the rules from being
  // applied a second time. Only the pack flag is carried over from the caller.
  cached_ = cache->Load(path, mode, (flags & kFileOpenUsePacks) | kFileOpenRawPath, attribute,
                        reader);
  if (cached_ == nullptr) return false;
  memory_.SetBuffer(cached_->data, cached_->size);
  memory_.Open(path, mode);
  return true;
}

bool FileStream::OpenPackEntry(const char* path) {
  PackFileManager* packs = PackFileManager::GetInstance();
  if (packs == nullptr) return false;
  uint64_t size = 0;
  uint64_t offset = 0;
  const PackFileManager::PackFile* pack = packs->FindEntry(path, &size, &offset);
  if (pack == nullptr) return false;
  pack_ = pack;
  packSize_ = size;
  packOffset_ = offset;
  packPosition_ = 0;
  return true;
}

int32_t FileStream::Close() {
  int32_t result = 1;
  if (IsPackEntry()) {
    // The manager may already be gone; the entry's fields are reset either way.
    if (PackFileManager* packs = PackFileManager::GetInstance()) packs->ReleaseEntry(pack_);
    pack_ = nullptr;
    packSize_ = 0;
    packOffset_ = 0;
    packPosition_ = 0;
    result = 0;
  }
  if (IsCached()) {
    // The memory stream lies over the cached bytes, so it is closed before the reference to them
    // is given back.
    result = memory_.Close();
    if (FileCacheManager* cache = FileCacheManager::GetInstance()) cache->Release(cached_);
    cached_ = nullptr;
    return result;
  }
  return impl_.IsOpen() ? impl_.Close() : result;
}

uint64_t FileStream::GetSize() const {
  if (IsPackEntry()) return packSize_;
  if (IsCached()) return memory_.GetSize();
  return impl_.GetSize();
}

bool FileStream::IsOpen() const {
  if (IsPackEntry()) return true;
  if (IsCached()) return memory_.IsOpen();
  return impl_.IsOpen();
}

uint64_t FileStream::Read(void* buffer, uint64_t count) {
  if (IsPackEntry()) {
    if (packPosition_ >= packSize_) return 0;
    // With a size of 100 and a position of 90, a request for 20 bytes is cut to 10, so a read
    // never runs into the data behind the entry. The test above keeps the subtraction from
    // wrapping when a refused seek left the position at size + 1.
    if (count > packSize_ - packPosition_) count = packSize_ - packPosition_;
    // The position is kept in this stream and added to the entry's offset, so the shared pack file
    // needs no position of its own.
    const uint64_t got = pack_->file.ReadAt(buffer, count, packOffset_ + packPosition_);
    packPosition_ += got;
    return got;
  }
  if (IsCached()) return memory_.Read(buffer, count);
  return impl_.Read(buffer, count);
}

uint64_t FileStream::Write(const void* data, uint64_t count) {
  if (IsPackEntry() || IsCached()) return 0;
  return impl_.Write(data, count);
}

bool FileStream::Seek(int64_t offset, int32_t origin) {
  if (IsPackEntry()) {
    uint64_t base;
    switch (origin) {
      case kSeekBegin: base = 0; break;
      case kSeekCurrent: base = packPosition_; break;
      case kSeekEnd: base = packSize_; break;
      // An unknown origin rewinds a pack entry and counts as success.
      default: packPosition_ = 0; return true;
    }
    if (ComputeSeekTarget(base, offset, packSize_, &packPosition_)) return true;
    packPosition_ = packSize_ + 1;
    return false;
  }
  if (IsCached()) return memory_.Seek(offset, origin);
  return impl_.Seek(offset, origin);
}

uint64_t FileStream::Tell() const {
  if (IsPackEntry()) return packPosition_;
  if (IsCached()) return memory_.Tell();
  return impl_.Tell();
}

const uint8_t* FileStream::GetMemoryPointer() const {
  return IsCached() ? memory_.GetMemoryPointer() : nullptr;
}

}  // namespace vrx
