/*
 * Presents a caller's buffer as a stream. SetBuffer stores the view, Open makes it usable and
 * Close forgets it, so a closed stream needs SetBuffer again before it can be read. Read, Write
 * and Seek share one position that stays within [0, size], which keeps the subtractions in the
 * clamps from wrapping.
 */
#include "core/file/stream/file_memory_stream.h"

#include <cstring>

namespace vrx {

MemoryStream::~MemoryStream() {
  data_ = nullptr;
  size_ = 0;
}

void MemoryStream::SetBuffer(void* data, uint64_t size) {
  data_ = static_cast<uint8_t*>(data);
  // A null buffer counts as empty, so seeks from the end agree with what can be read.
  size_ = data != nullptr ? size : 0;
  position_ = 0;
}

int32_t MemoryStream::Open(const char* /*path*/, int32_t mode, int32_t /*flags*/,
                           uint16_t /*attribute*/) {
  mode_ = mode;
  position_ = 0;
  open_ = true;
  return 0;
}

int32_t MemoryStream::Close() {
  if (!open_) return 1;
  data_ = nullptr;
  size_ = 0;
  position_ = 0;
  open_ = false;
  return 0;
}

uint64_t MemoryStream::Read(void* buffer, uint64_t count) {
  if (!open_ || data_ == nullptr || buffer == nullptr || position_ >= size_) return 0;
  // With size 10 and position 8, a request for 5 bytes is cut to 2.
  if (count > size_ - position_) count = size_ - position_;
  std::memcpy(buffer, data_ + position_, count);
  position_ += count;
  return count;
}

uint64_t MemoryStream::Write(const void* data, uint64_t count) {
  if (!open_ || data_ == nullptr || data == nullptr || position_ >= size_) return 0;
  if (count > size_ - position_) count = size_ - position_;
  std::memcpy(data_ + position_, data, count);
  position_ += count;
  return count;
}

bool MemoryStream::Seek(int64_t offset, int32_t origin) {
  if (!open_) return false;
  uint64_t base;
  switch (origin) {
    case kSeekBegin: base = 0; break;
    case kSeekCurrent: base = position_; break;
    case kSeekEnd: base = size_; break;
    default: return true;
  }
  return ComputeSeekTarget(base, offset, size_, &position_);
}

uint64_t MemoryStream::ReadAt(void* buffer, uint64_t count, uint64_t offset) const {
  if (!open_ || data_ == nullptr || buffer == nullptr || offset >= size_) return 0;
  if (count > size_ - offset) count = size_ - offset;
  std::memcpy(buffer, data_ + offset, count);
  return count;
}

const uint8_t* MemoryStream::GetMemoryPointer() const {
  // At the end of the data this points one past the last byte, so the caller must bound its
  // parsing by GetSize and Tell.
  return open_ && data_ != nullptr ? data_ + position_ : nullptr;
}

}  // namespace vrx
