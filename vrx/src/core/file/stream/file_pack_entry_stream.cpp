/*
 * Reads one pack entry through the file that the pack's readers share. Open gets the pack and the
 * entry's place in it, reads add that offset to a position counted from the entry's start, and
 * Close hands the pack back. A non-null pack_ is what marks the stream as open.
 */
#include "core/file/stream/file_pack_entry_stream.h"

#include <algorithm>

namespace vrx {

int32_t PackEntryStream::Open(const char* path, int32_t mode, int32_t /*flags*/,
                              uint16_t /*attribute*/) {
  Close();
  PackFileManager* packs = PackFileManager::GetInstance();
  if (packs == nullptr || path == nullptr) return 1;
  uint64_t size = 0;
  uint64_t offset = 0;
  pack_ = packs->FindEntry(path, &size, &offset);
  if (pack_ == nullptr) return 1;
  mode_ = mode;
  size_ = size;
  offset_ = offset;
  position_ = 0;
  return 0;
}

int32_t PackEntryStream::Close() {
  if (pack_ == nullptr) return 1;
  if (PackFileManager* packs = PackFileManager::GetInstance()) packs->ReleaseEntry(pack_);
  pack_ = nullptr;
  // Buffered positions count from the entry's start, so bytes left here would be taken for those
  // of the next entry opened.
  buffer_.Release();
  size_ = 0;
  offset_ = 0;
  position_ = 0;
  return 0;
}

uint64_t PackEntryStream::Read(void* buffer, uint64_t count) {
  if (pack_ == nullptr || buffer == nullptr) return 0;
  return buffer_.Read(pack_->file.GetFile(), offset_, size_, &position_, buffer, count);
}

uint64_t PackEntryStream::ReadAt(void* buffer, uint64_t count, uint64_t offset) const {
  if (pack_ == nullptr || buffer == nullptr || offset >= size_) return 0;
  // With size 100, offset 90 and count 50, this reads 10 bytes; the check above keeps the
  // subtraction from wrapping.
  return pack_->file.ReadAt(buffer, std::min(count, size_ - offset), offset_ + offset);
}

uint64_t PackEntryStream::Write(const void* /*data*/, uint64_t /*count*/) { return 0; }

bool PackEntryStream::Seek(int64_t offset, int32_t origin) {
  if (pack_ == nullptr) return false;
  uint64_t base;
  switch (origin) {
    case kSeekBegin: base = 0; break;
    case kSeekCurrent: base = position_; break;
    case kSeekEnd: base = size_; break;
    default: position_ = 0; return true;
  }
  if (ComputeSeekTarget(base, offset, size_, &position_)) return true;
  // For size 100 the position becomes 101. A later seek by 0 from there is refused again, while
  // one by -1 lands on 100.
  position_ = size_ + 1;
  return false;
}

}  // namespace vrx
