#include "core/file/stream/file_stream.h"

#include <algorithm>

#include "core/file/stream/file_open_record.h"

namespace vrx {

int32_t FileStream::Open(const char* path, int32_t mode, int32_t flags, uint16_t attribute) {
  // Whatever was open is let go first, so no cache reference or pack reader is left behind.
  Close();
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

  IOStream* source = &file_;
  // The cache and the packs are read-only sources.
  if (mode != kStreamModeWriteBinary) {
    bool refused = false;
    if ((flags & kFileOpenUseCache) != 0 &&
        OpenCached(work.CStr(), mode, flags, attribute, &refused)) {
      source = &cached_;
    } else if (refused) {
      return 1;  // already reported; the path would only be refused again
    } else if ((flags & kFileOpenUsePacks) != 0 && entry_.Open(work.CStr(), mode) == 0) {
      source = &entry_;
    }
  }
  if (source == &file_ && file_.Open(work.CStr(), mode) != 0) return 1;
  source_ = source;
  mode_ = mode;
  path_ = work.CStr();
  // A cached copy was read through a stream of its own, which noted its source.
  if (source == &entry_) {
    NoteFileOpen(entry_.GetPackPath(), entry_.GetOffset(), entry_.GetSize());
  } else if (source == &file_ && mode != kStreamModeWriteBinary) {
    NoteFileOpen(path_.CStr(), 0, file_.GetSize());
  }
  return 0;
}

bool FileStream::OpenCached(const char* path, int32_t mode, int32_t flags, uint16_t attribute,
                            bool* refused) {
  // A first open is read through a stream of its own, from a pack or the loose file.
  FileStream reader;
  if (cached_.OpenEntry(path, mode, (flags & kFileOpenUsePacks) | kFileOpenRawPath, attribute,
                        reader) == 0) {
    return true;
  }
  *refused = reader.file_.GetOpenError() == plat::FileError::NotRegular;
  return false;
}

uint64_t FileStream::ReadAt(void* buffer, uint64_t count, uint64_t offset) const {
  if (buffer == nullptr || !IsOpen()) return 0;
  const uint64_t size = GetSize();
  if (offset >= size) return 0;
  count = std::min(count, size - offset);
  if (source_ == &entry_) return entry_.ReadAt(buffer, count, offset);
  if (source_ == &cached_) return cached_.ReadAt(buffer, count, offset);
  return file_.ReadAt(buffer, count, offset);
}

int32_t FileStream::Close() {
  const int32_t result = source_->Close();
  source_ = &file_;
  path_ = "";
  return result;
}

}  // namespace vrx
